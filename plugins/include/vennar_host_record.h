// The host callback record in its 64-bit form: the block through which
// modules of the older interface see the host. Every field of the published
// record stands here in its order; address, routine and procedure fields are
// 8 bytes wide, so later fields stand further on than in the record's 32-bit
// form. Each field's comment gives its place in that form; unnamed positions
// of the slot range hold 0.
//
// InitHostCallbackRecord (plugins/host_callback_record.h) fills it.
#pragma once

#include <cstddef>
#include <cstdint>

using HostSlotRoutine = std::uintptr_t;

#pragma pack(push, 1)
struct HostCallbackRecord {
    std::uint16_t interfaceVersion;  // 0
    std::uint16_t call2;  // 2
    std::uint32_t call4;  // 4
    std::uintptr_t call8;  // 8
    std::uint32_t call12;  // 12
    std::uint8_t gap16[2];  // 16
    std::uint8_t call18;  // 18
    std::uint8_t call19;  // 19
    std::uint16_t call20;  // 20
    std::uint16_t call22;  // 22
    std::uint16_t call24;  // 24
    std::uint8_t parameters26[40];  // 26
    std::int16_t call66;  // 66
    std::uintptr_t call68;  // 68, m1
    std::uintptr_t m2;  // 72
    std::uintptr_t m3;  // 76
    std::uintptr_t m4;  // 80
    std::uintptr_t m5;  // 84
    std::uintptr_t m6;  // 88
    std::uintptr_t m7;  // 92
    std::uintptr_t m8;  // 96
    std::uintptr_t m9;  // 100
    std::uintptr_t m10;  // 104
    std::uintptr_t m11;  // 108
    std::uintptr_t m12;  // 112
    std::uintptr_t m13;  // 116
    std::uintptr_t m14;  // 120
    std::uintptr_t m15;  // 124
    std::uintptr_t m16;  // 128
    std::uint8_t call132;  // 132
    std::uint8_t call133;  // 133
    std::uintptr_t call134;  // 134
    std::uint16_t call138;  // 138
    std::uint16_t call140;  // 140
    std::uintptr_t address142;  // 142
    std::uintptr_t address146;  // 146
    std::uintptr_t address150;  // 150
    std::uintptr_t address154;  // 154
    std::uintptr_t address158;  // 158
    std::uintptr_t address162;  // 162
    std::uintptr_t address166;  // 166
    std::uintptr_t address170;  // 170
    std::uintptr_t address174;  // 174
    std::uint8_t gap178[4];  // 178
    std::uintptr_t value182;  // 182
    std::uintptr_t address186;  // 186
    std::uint8_t gap190[4];  // 190
    std::uintptr_t address194;  // 194
    std::uintptr_t address198;  // 198
    std::uint16_t cell202;  // 202
    std::uint8_t gap204[6];  // 204
    std::uintptr_t address210;  // 210
    std::uintptr_t value214;  // 214
    std::uintptr_t address218;  // 218
    HostSlotRoutine ParseMeasurement;  // 222, 4 arguments
    HostSlotRoutine FormatMeasurement;  // 226, 4 arguments
    HostSlotRoutine CopyPascalString;  // 230, 2 arguments
    HostSlotRoutine ComparePascalStrings;  // 234, 2 arguments
    HostSlotRoutine AppendPascalString;  // 238, 2 arguments
    HostSlotRoutine CopyBytes;  // 242, 3 arguments
    HostSlotRoutine SetFixedRect;  // 246, 5 arguments
    HostSlotRoutine OffsetFixedRect;  // 250, 3 arguments
    HostSlotRoutine InsetFixedRect;  // 254, 3 arguments
    HostSlotRoutine IntersectFixedRects;  // 258, 3 arguments
    HostSlotRoutine UnionFixedRects;  // 262, 3 arguments
    HostSlotRoutine EqualFixedRects;  // 266, 2 arguments
    HostSlotRoutine IsFixedRectEmpty;  // 270, 1 arguments
    HostSlotRoutine RoundFixedRectToShort;  // 274, 2 arguments
    HostSlotRoutine ConvertShortRectToFixed;  // 278, 2 arguments
    HostSlotRoutine ScaleFixedRect;  // 282, 2 arguments
    HostSlotRoutine RegisterErrorText;  // 286, 1 arguments
    HostSlotRoutine AlertErrorCode;  // 290, 1 arguments
    HostSlotRoutine ClearPendingError;  // 294, 0 arguments
    HostSlotRoutine AlertPendingError;  // 298, 0 arguments
    HostSlotRoutine PostPendingError;  // 302, 2 arguments
    HostSlotRoutine SetMessageParams;  // 306, 5 arguments
    HostSlotRoutine PostPendingErrorIf;  // 310, 3 arguments
    HostSlotRoutine CheckValueInRange;  // 314, 7 arguments
    HostSlotRoutine ParseValueInRange;  // 318, 6 arguments
    HostSlotRoutine CheckIntegerInRange;  // 322, 7 arguments
    HostSlotRoutine ParseIntegerInRange;  // 326, 6 arguments
    HostSlotRoutine ReadItemValueInRange;  // 330, 9 arguments
    HostSlotRoutine GetStorySelection;  // 334, 4 arguments
    HostSlotRoutine GetBoxStorySelection;  // 338, 5 arguments
    HostSlotRoutine UpdateInsertionCharFormat;  // 342, 0 arguments
    HostSlotRoutine GetStyledCharAt;  // 346, 2 arguments
    HostSlotRoutine ReadStoryText;  // 350, 4 arguments
    HostSlotRoutine InsertStoryChar;  // 354, 2 arguments
    HostSlotRoutine InsertStoryText;  // 358, 3 arguments
    HostSlotRoutine DeleteStoryText;  // 362, 3 arguments
    HostSlotRoutine ReadStoryTextString;  // 366, 4 arguments
    HostSlotRoutine NoteTextChange;  // 370, 5 arguments
    HostSlotRoutine ReflowChangedText;  // 374, 1 arguments
    HostSlotRoutine InvertTextRange;  // 378, 3 arguments
    HostSlotRoutine InvertTextSelection;  // 382, 0 arguments
    HostSlotRoutine SelectTextRange;  // 386, 3 arguments
    HostSlotRoutine GetTextRangeBounds;  // 390, 4 arguments
    HostSlotRoutine GetPublishedCharAttribute;  // 394, 4 arguments
    HostSlotRoutine SetSelectionCharAttribute;  // 398, 2 arguments
    HostSlotRoutine GetPublishedParaAttribute;  // 402, 3 arguments
    HostSlotRoutine SetModuleParaAttribute;  // 406, 4 arguments
    HostSlotRoutine GetCharAdvance;  // 410, 1 arguments
    HostSlotRoutine ScrollRectIntoView;  // 414, 2 arguments
    HostSlotRoutine GetCharRunsOfBox;  // 418, 3 arguments
    HostSlotRoutine ComposeBoxLines;  // 422, 5 arguments
    HostSlotRoutine GetParaRunsOfBox;  // 426, 3 arguments
    HostSlotRoutine RefreshPictureDisplay;  // 430, 0 arguments
    HostSlotRoutine SetCurrentPictureScale;  // 434, 2 arguments
    HostSlotRoutine CreateDocumentWindow;  // 438, 2 arguments
    HostSlotRoutine reserved442;  // 442, 2 arguments
    HostSlotRoutine CloseDocWindow;  // 446, 2 arguments
    HostSlotRoutine ShowWindowNormal;  // 450, 2 arguments
    HostSlotRoutine ShowWindowAt;  // 454, 3 arguments
    HostSlotRoutine CloseDialogWindow;  // 458, 2 arguments
    HostSlotRoutine reserved462;  // 462, 1 arguments
    HostSlotRoutine FilterDialogCommand;  // 466, 5 arguments
    HostSlotRoutine SetRadioGroup;  // 470, 4 arguments
    HostSlotRoutine SetCheckBoxState;  // 474, 3 arguments
    HostSlotRoutine GetDialogTextClean;  // 478, 3 arguments
    HostSlotRoutine GetDialogMeasurement;  // 482, 5 arguments
    HostSlotRoutine SetDialogTextIfChanged;  // 486, 3 arguments
    HostSlotRoutine SetDialogMeasurement;  // 490, 5 arguments
    HostSlotRoutine reserved494;  // 494, 2 arguments
    HostSlotRoutine FillComboBoxFromMenu;  // 498, 6 arguments
    HostSlotRoutine FillColorComboBox;  // 502, 2 arguments
    HostSlotRoutine RebuildColorMenu;  // 506, 1 arguments
    HostSlotRoutine reserved510;  // 510, 2 arguments
    HostSlotRoutine reserved514;  // 514, 3 arguments
    HostSlotRoutine DisposeComboBoxItems;  // 518, 2 arguments
    HostSlotRoutine reserved522;  // 522, 0 arguments
    HostSlotRoutine TruncateTextToWidth;  // 526, 3 arguments
    HostSlotRoutine AbbreviatePathToWidth;  // 530, 3 arguments
    HostSlotRoutine RunAlert;  // 534, 3 arguments
    HostSlotRoutine HandleAlertDialogMessage;  // 538, 4 arguments
    std::uintptr_t unnamed542;  // 542
    HostSlotRoutine AllocateNumber200To254;  // 546, 0 arguments
    HostSlotRoutine reserved550;  // 550, 1 arguments
    HostSlotRoutine reserved554;  // 554, 0 arguments
    HostSlotRoutine reserved558;  // 558, 1 arguments
    HostSlotRoutine SetFocusWindow;  // 562, 1 arguments
    HostSlotRoutine UpdatePortWindow;  // 566, 1 arguments
    HostSlotRoutine RunOpenFileDialog;  // 570, 9 arguments
    HostSlotRoutine RunSaveFileDialog;  // 574, 9 arguments
    HostSlotRoutine OpenFileWithFallback;  // 578, 3 arguments
    HostSlotRoutine ExpandPath;  // 582, 4 arguments
    HostSlotRoutine reserved586;  // 586, 1 arguments
    HostSlotRoutine reserved590;  // 590, 1 arguments
    HostSlotRoutine GetDefaultPreferenceBlock;  // 594, 1 arguments
    HostSlotRoutine SetDefaultPreferenceBlock;  // 598, 1 arguments
    HostSlotRoutine CountOpenDocuments;  // 602, 0 arguments
    HostSlotRoutine GetMaxDocuments;  // 606, 0 arguments
    HostSlotRoutine GetOpenDocumentSlot;  // 610, 1 arguments
    HostSlotRoutine GetDocumentPreferenceBlock;  // 614, 1 arguments
    HostSlotRoutine SetDocumentPreferenceBlock;  // 618, 1 arguments
    HostSlotRoutine reserved622;  // 622, 1 arguments
    HostSlotRoutine CountColors;  // 626, 0 arguments
    HostSlotRoutine GetNthColorInfo;  // 630, 2 arguments
    HostSlotRoutine GetColorInfoByName;  // 634, 2 arguments
    HostSlotRoutine GetColorInfo;  // 638, 2 arguments
    HostSlotRoutine ConvertColorModel;  // 642, 2 arguments
    HostSlotRoutine AddColor;  // 646, 1 arguments
    HostSlotRoutine DeleteColor;  // 650, 1 arguments
    HostSlotRoutine SetDrawingColor;  // 654, 3 arguments
    HostSlotRoutine ResetDrawingColor;  // 658, 1 arguments
    HostSlotRoutine CountStyleSheets;  // 662, 0 arguments
    HostSlotRoutine GetStyleSheetReference;  // 666, 3 arguments
    HostSlotRoutine FindStyleSheetByName;  // 670, 4 arguments
    HostSlotRoutine ApplyParaStyleToSelection;  // 674, 1 arguments
    HostSlotRoutine AddStyleSheetFromRecord;  // 678, 2 arguments
    HostSlotRoutine reserved682;  // 682, 1 arguments
    HostSlotRoutine CountCurrentHjSets;  // 686, 0 arguments
    HostSlotRoutine GetHJReference;  // 690, 2 arguments
    HostSlotRoutine FindHJByName;  // 694, 3 arguments
    HostSlotRoutine reserved698;  // 698, 2 arguments
    HostSlotRoutine AddHJSet;  // 702, 2 arguments
    HostSlotRoutine DeleteHJRecord;  // 706, 1 arguments
    HostSlotRoutine HyphenateWord;  // 710, 2 arguments
    HostSlotRoutine GetDocViewRect;  // 714, 1 arguments
    HostSlotRoutine RebuildStyleSheetMenus;  // 718, 1 arguments
    HostSlotRoutine ListUsedFonts;  // 722, 0 arguments
    HostSlotRoutine CheckDocumentFontUse;  // 726, 1 arguments
    HostSlotRoutine CopyFontListEntry;  // 730, 6 arguments
    HostSlotRoutine reserved734;  // 734, 1 arguments
    HostSlotRoutine reserved738;  // 738, 1 arguments
    HostSlotRoutine OpenDocumentFromSpec;  // 742, 68 arguments
    HostSlotRoutine RunPrintCommand;  // 746, 3 arguments
    HostSlotRoutine ScrollToPage;  // 750, 1 arguments
    HostSlotRoutine ScrollItemIntoView;  // 754, 1 arguments
    HostSlotRoutine ShowMasterPage;  // 758, 1 arguments
    HostSlotRoutine IsFacingMasterPage;  // 762, 1 arguments
    HostSlotRoutine SaveDocument;  // 766, 2 arguments
    HostSlotRoutine RequestQuit;  // 770, 0 arguments
    HostSlotRoutine GetItemBoxRecord;  // 774, 3 arguments
    HostSlotRoutine ReplaceItemFromBoxRecord;  // 778, 4 arguments
    HostSlotRoutine GetPictureTransfer;  // 782, 3 arguments
    HostSlotRoutine TestItemPlacement;  // 786, 3 arguments
    HostSlotRoutine TestPathPolygon;  // 790, 2 arguments
    HostSlotRoutine ClassifyPathPolygon;  // 794, 2 arguments
    HostSlotRoutine SetCurrentItem;  // 798, 1 arguments
    HostSlotRoutine SetGuideColor;  // 802, 2 arguments
    HostSlotRoutine CountGuides;  // 806, 3 arguments
    HostSlotRoutine GetPublishedGuideList;  // 810, 2 arguments
    HostSlotRoutine GetPublishedGuide;  // 814, 5 arguments
    HostSlotRoutine SetPublishedGuide;  // 818, 5 arguments
    HostSlotRoutine AddPublishedGuide;  // 822, 4 arguments
    HostSlotRoutine DeleteGuide;  // 826, 4 arguments
    HostSlotRoutine GetPublishedSpread;  // 830, 1 arguments
    HostSlotRoutine GetItemPageLocation;  // 834, 3 arguments
    HostSlotRoutine GetPageLocation;  // 838, 2 arguments
    HostSlotRoutine CountDocumentSpreads;  // 842, 0 arguments
    HostSlotRoutine GetLastPageNumber;  // 846, 0 arguments
    HostSlotRoutine CountMasterSpreads;  // 850, 0 arguments
    HostSlotRoutine GetMasterPageCount;  // 854, 0 arguments
    HostSlotRoutine SpreadPointToPage;  // 858, 2 arguments
    HostSlotRoutine OffsetPointBySpread;  // 862, 3 arguments
    HostSlotRoutine SpreadRectToPage;  // 866, 1 arguments
    HostSlotRoutine OffsetRectBySpread;  // 870, 2 arguments
    HostSlotRoutine GetSpreadPageNumbers;  // 874, 1 arguments
    HostSlotRoutine reserved878;  // 878, 3 arguments
    HostSlotRoutine InsertPages;  // 882, 4 arguments
    HostSlotRoutine NewMasterPage;  // 886, 3 arguments
    HostSlotRoutine DeletePages;  // 890, 3 arguments
    HostSlotRoutine MovePages;  // 894, 4 arguments
    HostSlotRoutine CopyItemToDocument;  // 898, 4 arguments
    HostSlotRoutine ApplyMasterToPages;  // 902, 3 arguments
    HostSlotRoutine GetPageNumberText;  // 906, 1 arguments
    HostSlotRoutine ParsePageNumberText;  // 910, 1 arguments
    HostSlotRoutine RedrawDocument;  // 914, 1 arguments
    HostSlotRoutine reserved918;  // 918, 3 arguments
    HostSlotRoutine GetTaggedData;  // 922, 2 arguments
    HostSlotRoutine SetItemTaggedData;  // 926, 3 arguments
    HostSlotRoutine FindTaggedItem;  // 930, 2 arguments
    HostSlotRoutine GetSpreadFirstItem;  // 934, 2 arguments
    HostSlotRoutine GetNextItem;  // 938, 2 arguments
    HostSlotRoutine GetPreviousItem;  // 942, 2 arguments
    HostSlotRoutine GetSpreadLastItem;  // 946, 2 arguments
    HostSlotRoutine RelinkItemAfter;  // 950, 2 arguments
    HostSlotRoutine GetPrevChainBox;  // 954, 1 arguments
    HostSlotRoutine GetNextChainBox;  // 958, 1 arguments
    HostSlotRoutine LinkTextBoxes;  // 962, 3 arguments
    HostSlotRoutine UnlinkTextBox;  // 966, 3 arguments
    HostSlotRoutine NewGroupItem;  // 970, 1 arguments
    HostSlotRoutine AddItemToGroup;  // 974, 2 arguments
    HostSlotRoutine RemoveItemFromGroup;  // 978, 2 arguments
    HostSlotRoutine UngroupCurrentItem;  // 982, 0 arguments
    HostSlotRoutine CommandSendToBack;  // 986, 0 arguments
    HostSlotRoutine CommandBringToFront;  // 990, 0 arguments
    HostSlotRoutine DissolveGroup;  // 994, 1 arguments
    HostSlotRoutine ToggleGroupConstraint;  // 998, 1 arguments
    HostSlotRoutine CommandSendBackward;  // 1002, 1 arguments
    HostSlotRoutine CommandBringForward;  // 1006, 1 arguments
    HostSlotRoutine GetItemGroup;  // 1010, 1 arguments
    HostSlotRoutine GetGroupMembers;  // 1014, 2 arguments
    HostSlotRoutine FindAnchorOwnerBox;  // 1018, 1 arguments
    HostSlotRoutine GetFirstAnchoredItem;  // 1022, 1 arguments
    HostSlotRoutine FindAnchorOffset;  // 1026, 2 arguments
    HostSlotRoutine FindAnchoredItemAt;  // 1030, 3 arguments
    HostSlotRoutine GetAnchoredItemValue;  // 1034, 3 arguments
    HostSlotRoutine NewAnchoredItemFromRecord;  // 1038, 3 arguments
    HostSlotRoutine NewDocument;  // 1042, 10 arguments
    HostSlotRoutine NewDefaultBoxRecord;  // 1046, 2 arguments
    HostSlotRoutine NewItemFromBoxRecord;  // 1050, 4 arguments
    HostSlotRoutine DisposeBoxRecord;  // 1054, 2 arguments
    HostSlotRoutine DisposeItem;  // 1058, 2 arguments
    HostSlotRoutine ImportIntoCurrentBox;  // 1062, 1 arguments
    HostSlotRoutine SaveTextOfBox;  // 1066, 1 arguments
    HostSlotRoutine RegisterOldModuleIdentity;  // 1070, 2 arguments
    HostSlotRoutine AllocateModuleNumber;  // 1074, 0 arguments
    HostSlotRoutine AllocateMenuCommandId;  // 1078, 0 arguments
    HostSlotRoutine AllocatePopupId;  // 1082, 0 arguments
    HostSlotRoutine RegisterPictureImportFilter;  // 1086, 2 arguments
    HostSlotRoutine GetPictureFormatEntry;  // 1090, 3 arguments
    HostSlotRoutine SetPictureFormatEntry;  // 1094, 3 arguments
    HostSlotRoutine reserved1098;  // 1098, 0 arguments
    HostSlotRoutine RegisterTextImportFilter;  // 1102, 3 arguments
    HostSlotRoutine RegisterTextExportFilter;  // 1106, 3 arguments
    HostSlotRoutine RegisterOlderPluginTool;  // 1110, 5 arguments
    HostSlotRoutine SelectTool;  // 1114, 1 arguments
    HostSlotRoutine GetPublishedToolNumber;  // 1118, 0 arguments
    HostSlotRoutine EndToolState;  // 1122, 1 arguments
    HostSlotRoutine SetCurrentDocumentFromWindow;  // 1126, 2 arguments
    HostSlotRoutine MarkDocumentModified;  // 1130, 0 arguments
    HostSlotRoutine GetStoryFormatChanged;  // 1134, 0 arguments
    HostSlotRoutine SetCursorById;  // 1138, 1 arguments
    HostSlotRoutine ToggleTextCaret;  // 1142, 1 arguments
    HostSlotRoutine CountFontSlots;  // 1146, 1 arguments
    HostSlotRoutine RebuildFontList;  // 1150, 0 arguments
    HostSlotRoutine GetKernTableEntry;  // 1154, 2 arguments
    HostSlotRoutine SetKernTableEntry;  // 1158, 2 arguments
    HostSlotRoutine UpdateDocumentFonts;  // 1162, 1 arguments
    HostSlotRoutine RecomposeAllText;  // 1166, 1 arguments
    HostSlotRoutine ItemWalkService;  // 1170, 4 arguments
    HostSlotRoutine GetOutputDrawingState;  // 1174, 0 arguments
    HostSlotRoutine WritePsLine;  // 1178, 1 arguments
    HostSlotRoutine WritePsText;  // 1182, 1 arguments
    HostSlotRoutine WritePsData;  // 1186, 2 arguments
    HostSlotRoutine GetColorShadeValue;  // 1190, 2 arguments
    HostSlotRoutine GetTrapValue;  // 1194, 3 arguments
    HostSlotRoutine StartEpsPage;  // 1198, 5 arguments
    std::uint8_t cell1202;  // 1202
    std::uint8_t gap1203[1];  // 1203
    HostSlotRoutine SetSpreadOrigin;  // 1204, 1 arguments
    HostSlotRoutine SetCurrentSpreadOrigin;  // 1208, 0 arguments
    HostSlotRoutine ResetViewOrigin;  // 1212, 0 arguments
    std::uintptr_t unnamed1216;  // 1216
    HostSlotRoutine FindItemAtPoint;  // 1220, 2 arguments
    HostSlotRoutine GetCharAfterSpecialGroup;  // 1224, 2 arguments
    HostSlotRoutine ExtractStoryText;  // 1228, 5 arguments
    HostSlotRoutine DeleteTextAndPlaceCaret;  // 1232, 5 arguments
    HostSlotRoutine GetSpecialGroupEnd;  // 1236, 2 arguments
    HostSlotRoutine GetSpecialGroupStart;  // 1240, 2 arguments
    std::uintptr_t unnamed1244;  // 1244
    HostSlotRoutine ConvertColorToRgb;  // 1248, 2 arguments
    HostSlotRoutine ConvertColorModelValues;  // 1252, 2 arguments
    HostSlotRoutine ConvertHsbToRgb;  // 1256, 2 arguments
    HostSlotRoutine ConvertRgbToHsb;  // 1260, 2 arguments
    HostSlotRoutine FindSpecialRun;  // 1264, 6 arguments
    HostSlotRoutine FindSpecialRunBoundary;  // 1268, 4 arguments
    std::uintptr_t unnamed1272;  // 1272
    std::uintptr_t unnamed1276;  // 1276
    std::uintptr_t unnamed1280;  // 1280
    std::uintptr_t unnamed1284;  // 1284
    HostSlotRoutine ShowSelection;  // 1288, 0 arguments
    std::uintptr_t procedure1292;  // 1292, a module procedure for callback 309
    std::uintptr_t unnamed1296;  // 1296
    HostSlotRoutine ReadDocumentBytes;  // 1300, 2 arguments
    HostSlotRoutine WriteDocumentBytes;  // 1304, 2 arguments
    std::uintptr_t procedure1308;  // 1308, a module procedure for callback 312
    HostSlotRoutine reserved1312;  // 1312, 1 arguments
    HostSlotRoutine reserved1316;  // 1316, 0 arguments
    std::uintptr_t unnamed1320;  // 1320
    std::uintptr_t unnamed1324;  // 1324
    HostSlotRoutine ReadRasterPicture;  // 1328, 5 arguments
    HostSlotRoutine ConvertRasterPicture;  // 1332, 4 arguments
    HostSlotRoutine GetRasterPictureInfo;  // 1336, 1 arguments
    HostSlotRoutine ReadPictureHeader;  // 1340, 2 arguments
    HostSlotRoutine ReleaseRasterPicture;  // 1344, 1 arguments
    HostSlotRoutine CloseOpenPictureFile;  // 1348, 0 arguments
    HostSlotRoutine EnterTextBoxContext;  // 1352, 2 arguments
    HostSlotRoutine LeaveTextBoxContext;  // 1356, 0 arguments
    HostSlotRoutine MoveItem;  // 1360, 4 arguments
    HostSlotRoutine UpdateGroupGeometry;  // 1364, 1 arguments
    HostSlotRoutine DrawCurrentSelectionMarks;  // 1368, 1 arguments
    std::uintptr_t address1372;  // 1372
    HostSlotRoutine ResetRasterState;  // 1376, 0 arguments
    HostSlotRoutine HitTestCurrentHandles;  // 1380, 0 arguments
    HostSlotRoutine ScrollDocumentView;  // 1384, 2 arguments
    HostSlotRoutine RenderItemsWithOptions;  // 1388, 9 arguments
    HostSlotRoutine GetPageLabelText;  // 1392, 2 arguments
    HostSlotRoutine ApplyTransformToPoint;  // 1396, 3 arguments
    HostSlotRoutine SetCurrentDocument;  // 1400, 1 arguments
    HostSlotRoutine PlaceItemOnPage;  // 1404, 3 arguments
    HostSlotRoutine DeleteAllItemsOfSpread;  // 1408, 2 arguments
    HostSlotRoutine InsertComboBoxItem;  // 1412, 4 arguments
    HostSlotRoutine DeleteComboBoxItem;  // 1416, 3 arguments
    HostSlotRoutine SendMessageToModule;  // 1420, 4 arguments
    std::uintptr_t address1424;  // 1424
    HostSlotRoutine FindCachedTextPage;  // 1428, 2 arguments
    HostSlotRoutine GetFileInfoRecord;  // 1432, 3 arguments
    HostSlotRoutine StripFolderFromPath;  // 1436, 1 arguments
    HostSlotRoutine CompareLoweredStrings;  // 1440, 2 arguments
    HostSlotRoutine GetItemFormatSummary;  // 1444, 1 arguments
    HostSlotRoutine GetNextStoryBox;  // 1448, 1 arguments
    HostSlotRoutine reserved1452;  // 1452, 4 arguments
    HostSlotRoutine IsFacingMasterSpread;  // 1456, 1 arguments
    HostSlotRoutine AddStringToResource;  // 1460, 4 arguments
    HostSlotRoutine RemoveStringFromResource;  // 1464, 2 arguments
    HostSlotRoutine LoadDocumentTable;  // 1468, 1 arguments
    HostSlotRoutine ReloadDocumentTable;  // 1472, 1 arguments
    HostSlotRoutine ClearBytes;  // 1476, 2 arguments
    std::uint32_t value1480;  // 1480
    std::uint32_t value1484;  // 1484
    std::uint32_t value1488;  // 1488
    std::uintptr_t value1492;  // 1492
    HostSlotRoutine GetKernTable;  // 1496, 1 arguments
    HostSlotRoutine AddKernTable;  // 1500, 2 arguments
    HostSlotRoutine RemoveKernTable;  // 1504, 2 arguments
    HostSlotRoutine LockKernTable;  // 1508, 2 arguments
    HostSlotRoutine UnlockKernTable;  // 1512, 2 arguments
    HostSlotRoutine FixedToViewPixels;  // 1516, 1 arguments
    HostSlotRoutine PrintWithPublishedSettings;  // 1520, 2 arguments
    HostSlotRoutine InsertSpecialCharacter;  // 1524, 6 arguments
    HostSlotRoutine DeleteSpecialCharacter;  // 1528, 4 arguments
    HostSlotRoutine GetTaggedDataOfItem;  // 1532, 3 arguments
    HostSlotRoutine SetTaggedDataOfItem;  // 1536, 4 arguments
    HostSlotRoutine FindTaggedItemOfType;  // 1540, 3 arguments
    HostSlotRoutine LocateTextOffset;  // 1544, 4 arguments
    std::uintptr_t unnamed1548;  // 1548
    HostSlotRoutine GetApplicationPreferenceBlock;  // 1552, 2 arguments
    HostSlotRoutine SetApplicationPreferenceBlock;  // 1556, 2 arguments
    HostSlotRoutine IsItemOffPage;  // 1560, 2 arguments
    HostSlotRoutine GetParaStyleRecord;  // 1564, 3 arguments
    HostSlotRoutine SetParaStyleRecord;  // 1568, 4 arguments
    HostSlotRoutine SetStyleSheetFromPublished;  // 1572, 3 arguments
    HostSlotRoutine ReleaseTextPage;  // 1576, 1 arguments
    HostSlotRoutine GetHJRecordByNumber;  // 1580, 3 arguments
    HostSlotRoutine GetHJRecordByName;  // 1584, 4 arguments
    HostSlotRoutine GetDocumentTable;  // 1588, 2 arguments
    HostSlotRoutine SetDocumentTable;  // 1592, 2 arguments
    HostSlotRoutine RegisterPublishedHyphenationMethod;  // 1596, 7 arguments
    HostSlotRoutine LegacyItemQuery;  // 1600, 6 arguments
    HostSlotRoutine GetPublishedItemTransform;  // 1604, 1 arguments
    HostSlotRoutine GetPublishedItemInverseTransform;  // 1608, 1 arguments
    HostSlotRoutine GetPublishedTextContentTransform;  // 1612, 1 arguments
    HostSlotRoutine GetPublishedTextContentInverseTransform;  // 1616, 1 arguments
    HostSlotRoutine GetPublishedPictureTransform;  // 1620, 1 arguments
    HostSlotRoutine GetPublishedPictureInverseTransform;  // 1624, 1 arguments
    HostSlotRoutine reserved1628;  // 1628, 8 arguments
    HostSlotRoutine ResetPublishedTransform;  // 1632, 1 arguments
    HostSlotRoutine SetTranslateTransform;  // 1636, 3 arguments
    HostSlotRoutine SetRotateTransform;  // 1640, 2 arguments
    HostSlotRoutine SetScaleTransform;  // 1644, 3 arguments
    HostSlotRoutine SetSkewTransform;  // 1648, 3 arguments
    HostSlotRoutine InvertPublishedTransform;  // 1652, 2 arguments
    HostSlotRoutine ConcatPublishedTransforms;  // 1656, 3 arguments
    HostSlotRoutine ApplyTransformToPolygon;  // 1660, 2 arguments
    HostSlotRoutine NewRectPolygon;  // 1664, 5 arguments
    HostSlotRoutine BoundTransformedRect;  // 1668, 6 arguments
    std::uintptr_t unnamed1672;  // 1672
    HostSlotRoutine DrawPictureWithTransform;  // 1676, 9 arguments
    HostSlotRoutine DrawTransformedRaster;  // 1680, 8 arguments
    HostSlotRoutine PenMoveTo;  // 1684, 3 arguments
    HostSlotRoutine PenLineTo;  // 1688, 3 arguments
    HostSlotRoutine PenMoveBy;  // 1692, 3 arguments
    HostSlotRoutine PenLineBy;  // 1696, 3 arguments
    HostSlotRoutine DrawPolygonFigure;  // 1700, 4 arguments
    HostSlotRoutine ScalePointFromView;  // 1704, 2 arguments
    HostSlotRoutine ScalePointToView;  // 1708, 2 arguments
    HostSlotRoutine AutoScrollDuringDrag;  // 1712, 5 arguments
    HostSlotRoutine reserved1716;  // 1716, 2 arguments
    HostSlotRoutine ImportIntoBox;  // 1720, 2 arguments
    HostSlotRoutine ExportTextOfBox;  // 1724, 2 arguments
    HostSlotRoutine LookupFontInList;  // 1728, 4 arguments
    HostSlotRoutine SetSection;  // 1732, 4 arguments
    HostSlotRoutine RedrawItem;  // 1736, 1 arguments
    HostSlotRoutine reserved1740;  // 1740, 4 arguments
    HostSlotRoutine SetDialogItemFont;  // 1744, 3 arguments
    HostSlotRoutine reserved1748;  // 1748, 2 arguments
    HostSlotRoutine reserved1752;  // 1752, 4 arguments
    HostSlotRoutine BlendColors;  // 1756, 4 arguments
    HostSlotRoutine ShrinkFixedRectByTwo;  // 1760, 1 arguments
    HostSlotRoutine GrowFixedRectByTwo;  // 1764, 1 arguments
    HostSlotRoutine DrawOwnerDrawnControl;  // 1768, 3 arguments
    std::uintptr_t unnamed1772;  // 1772
    HostSlotRoutine GetModuleFieldByCreator;  // 1776, 1 arguments
    std::uintptr_t unnamed1780;  // 1780
    HostSlotRoutine BlendStyleEntry;  // 1784, 5 arguments
    HostSlotRoutine CopyItemsBetweenDocuments;  // 1788, 5 arguments
    HostSlotRoutine reserved1792;  // 1792, 3 arguments
    std::uint16_t value1796;  // 1796
    std::uint16_t cell1798;  // 1798
    std::uintptr_t address1800;  // 1800
    std::uintptr_t address1804;  // 1804
    std::uintptr_t address1808;  // 1808
    std::uintptr_t address1812;  // 1812
    std::uintptr_t address1816;  // 1816
    HostSlotRoutine GetDocumentSettingsBlock;  // 1820, 1 arguments
    HostSlotRoutine SetDocumentSettingsBlock;  // 1824, 1 arguments
    HostSlotRoutine reserved1828;  // 1828, 6 arguments
    HostSlotRoutine GetModuleIdentity;  // 1832, 4 arguments
    HostSlotRoutine CollectPageOutputInfo;  // 1836, 5 arguments
    HostSlotRoutine MoveAnchoredItem;  // 1840, 4 arguments
    std::uintptr_t procedure1844;  // 1844, a module procedure for callback 323
    std::uintptr_t procedure1848;  // 1848, a module procedure for callback 322
    std::uintptr_t unnamed1852;  // 1852
    HostSlotRoutine LegacyItemValue;  // 1856, 3 arguments
    HostSlotRoutine LegacyClearOutputs;  // 1860, 4 arguments
    HostSlotRoutine reserved1864;  // 1864, 2 arguments
    HostSlotRoutine AlwaysTrue;  // 1868, 1 arguments
    HostSlotRoutine GetCharFormatRecord;  // 1872, 2 arguments
    HostSlotRoutine GetParaFormatRecord;  // 1876, 3 arguments
    HostSlotRoutine OpenLibraryDialog;  // 1880, 1 arguments
    HostSlotRoutine ClearDocumentChanged;  // 1884, 0 arguments
    std::uintptr_t address1888;  // 1888
    HostSlotRoutine GetBoxSelectionHidden;  // 1892, 1 arguments
    HostSlotRoutine SetBoxSelectionHidden;  // 1896, 2 arguments
    std::uintptr_t procedure1900;  // 1900, a module procedure for callback 318
    HostSlotRoutine GetBoxContentRect;  // 1904, 3 arguments
    std::uintptr_t unnamed1908;  // 1908
    HostSlotRoutine GetPictureLinkInfo;  // 1912, 2 arguments
    HostSlotRoutine GetRunaroundValue;  // 1916, 2 arguments
    HostSlotRoutine GetFontMetric;  // 1920, 3 arguments
    HostSlotRoutine OpenDocumentFromSpecEx;  // 1924, 69 arguments
    HostSlotRoutine GetColorModelOfId;  // 1928, 3 arguments
    HostSlotRoutine RegisterTextImportType;  // 1932, 3 arguments
    HostSlotRoutine GetDocDrawRect;  // 1936, 1 arguments
    HostSlotRoutine LocateSpreadUnderMouse;  // 1940, 1 arguments
    HostSlotRoutine DrawItemShape;  // 1944, 3 arguments
    HostSlotRoutine RegisterTextExportType;  // 1948, 4 arguments
    HostSlotRoutine LegacyItemCheck;  // 1952, 3 arguments
    HostSlotRoutine DisposeOffscreenRecord;  // 1956, 1 arguments
    std::uintptr_t unnamed1960;  // 1960
    std::uintptr_t unnamed1964;  // 1964
    HostSlotRoutine RebuildFontMenus;  // 1968, 1 arguments
    HostSlotRoutine ReadEpsPlates;  // 1972, 5 arguments
    HostSlotRoutine IsPictureLocked;  // 1976, 1 arguments
    HostSlotRoutine SetPictureLinkMark;  // 1980, 2 arguments
    std::uintptr_t procedure1984;  // 1984, a module procedure for callback 326
    HostSlotRoutine SetupRasterSource;  // 1988, 4 arguments
    HostSlotRoutine UpdateProgressBar;  // 1992, 2 arguments
    std::uint32_t value1996;  // 1996
    std::uintptr_t address2000;  // 2000
    std::uintptr_t address2004;  // 2004
    std::uint32_t value2008;  // 2008
    std::uint32_t value2012;  // 2012
    std::uintptr_t address2016;  // 2016
    std::uintptr_t address2020;  // 2020
    std::uintptr_t address2024;  // 2024
    std::uintptr_t value2028;  // 2028
    std::uint8_t cell2032;  // 2032
    std::uint8_t gap2033[1];  // 2033
    std::uintptr_t address2034;  // 2034
    std::uintptr_t address2038;  // 2038
    std::uintptr_t unnamed2042;  // 2042
    std::uintptr_t address2046;  // 2046
    HostSlotRoutine InvalidateItem;  // 2050, 3 arguments
    HostSlotRoutine InvalidateItemFrame;  // 2054, 1 arguments
    HostSlotRoutine ResolveItemCopy;  // 2058, 2 arguments
    HostSlotRoutine NudgeSelection;  // 2062, 2 arguments
    HostSlotRoutine PurgeSpreadItems;  // 2066, 1 arguments
    HostSlotRoutine InvalidateLayoutPalette;  // 2070, 0 arguments
    HostSlotRoutine SetViewScaleTransform;  // 2074, 2 arguments
    HostSlotRoutine FixedPolygonToRegion;  // 2078, 1 arguments
    HostSlotRoutine OffsetPolygon;  // 2082, 3 arguments
    HostSlotRoutine GetPortWindow;  // 2086, 1 arguments
    HostSlotRoutine LockOffscreenBuffer;  // 2090, 2 arguments
    std::uintptr_t unnamed2094;  // 2094
    HostSlotRoutine CollectFilesOfKinds;  // 2098, 1 arguments
    HostSlotRoutine GetFontInfoCopy;  // 2102, 1 arguments
    std::uintptr_t address2106;  // 2106
    std::uintptr_t address2110;  // 2110
    std::uint8_t value2114;  // 2114
    std::uintptr_t unnamed2115;  // 2115
    std::uint8_t gap2119[1];  // 2119
    HostSlotRoutine reserved2120;  // 2120, 3 arguments
    HostSlotRoutine reserved2124;  // 2124, 4 arguments
    HostSlotRoutine GetColorRgbById;  // 2128, 3 arguments
    HostSlotRoutine GetColorIdByRgb;  // 2132, 2 arguments
    HostSlotRoutine FindSpecialRunEnd;  // 2136, 2 arguments
    HostSlotRoutine FindSpecialRunStart;  // 2140, 2 arguments
    std::uintptr_t unnamed2144;  // 2144
    std::uintptr_t unnamed2148;  // 2148
    std::uintptr_t procedure2152;  // 2152, a module procedure for callback 324
    std::uintptr_t address2156;  // 2156
    std::uintptr_t address2160;  // 2160
    std::uintptr_t procedure2164;  // 2164, a module procedure for callback 321
    HostSlotRoutine reserved2168;  // 2168, 3 arguments
    HostSlotRoutine OpenPictureFile;  // 2172, 4 arguments
    HostSlotRoutine ClosePictureFile;  // 2176, 0 arguments
    HostSlotRoutine GetPictureFileName;  // 2180, 2 arguments
    std::uintptr_t address2184;  // 2184
    std::uintptr_t address2188;  // 2188
    HostSlotRoutine RegisterFrameStyle;  // 2192, 4 arguments
    HostSlotRoutine reserved2196;  // 2196, 1 arguments
    HostSlotRoutine RebuildFontListAll;  // 2200, 0 arguments
    std::uintptr_t unnamed2204;  // 2204
    std::uintptr_t unnamed2208;  // 2208
    std::uintptr_t unnamed2212;  // 2212
    std::uintptr_t unnamed2216;  // 2216
    std::uintptr_t unnamed2220;  // 2220
    std::uintptr_t unnamed2224;  // 2224
    std::uintptr_t unnamed2228;  // 2228
    HostSlotRoutine FixedPolygonToShortPolygon;  // 2232, 1 arguments
    HostSlotRoutine CopyFileWithAttributes;  // 2236, 7 arguments
    HostSlotRoutine GetStorySelectionHidden;  // 2240, 2 arguments
    HostSlotRoutine SetStorySelectionHidden;  // 2244, 3 arguments
    HostSlotRoutine DrawItem;  // 2248, 3 arguments
    HostSlotRoutine IsDocumentEditLocked;  // 2252, 0 arguments
    HostSlotRoutine SetDocumentEditLocked;  // 2256, 1 arguments
    HostSlotRoutine GetHyphenationMethodList;  // 2260, 0 arguments
    std::uintptr_t address2264;  // 2264
    HostSlotRoutine GetItemBounds;  // 2268, 4 arguments
    HostSlotRoutine GetDocumentTitle;  // 2272, 0 arguments
    HostSlotRoutine SaveDocumentEx;  // 2276, 3 arguments
    HostSlotRoutine RegisterPictureFilterEx;  // 2280, 3 arguments
    HostSlotRoutine RegisterFileFilterEx;  // 2284, 4 arguments
    HostSlotRoutine SharedTextToMeasurement;  // 2288, 3 arguments
    HostSlotRoutine TextToMeasurement;  // 2292, 4 arguments
    HostSlotRoutine MeasurementToSharedText;  // 2296, 2 arguments
    HostSlotRoutine MeasurementToText;  // 2300, 3 arguments
    HostSlotRoutine DispatchMenuCommand;  // 2304, 1 arguments
    HostSlotRoutine GetItemShapeScreenRect;  // 2308, 3 arguments
    HostSlotRoutine GetFramePixelWidth;  // 2312, 1 arguments
    HostSlotRoutine GetExceptionList;  // 2316, 1 arguments
    HostSlotRoutine ReleaseExceptionList;  // 2320, 1 arguments
    HostSlotRoutine UseExceptionList;  // 2324, 1 arguments
    HostSlotRoutine DisposeOffscreenBuffer;  // 2328, 1 arguments
    HostSlotRoutine UnlockOffscreenBuffer;  // 2332, 1 arguments
    HostSlotRoutine DeleteAnchoredItem;  // 2336, 1 arguments
    HostSlotRoutine RegisterFileType;  // 2340, 3 arguments
    HostSlotRoutine LocatePageOfPoint;  // 2344, 3 arguments
    HostSlotRoutine SetModuleDialogItemText;  // 2348, 3 arguments
    HostSlotRoutine RegisterOldModuleIdentityFromResource;  // 2352, 2 arguments
    HostSlotRoutine InsertPagesNow;  // 2356, 5 arguments
    HostSlotRoutine CopyPathInto;  // 2360, 2 arguments
    HostSlotRoutine DuplicatePath;  // 2364, 1 arguments
    HostSlotRoutine SubtractPaths;  // 2368, 3 arguments
    HostSlotRoutine IntersectPaths;  // 2372, 3 arguments
    HostSlotRoutine UnionPaths;  // 2376, 3 arguments
    HostSlotRoutine ExclusiveOrPaths;  // 2380, 3 arguments
    HostSlotRoutine DisposeHandleAndClear;  // 2384, 1 arguments
    HostSlotRoutine IsPathEmpty;  // 2388, 1 arguments
    HostSlotRoutine PathsEqual;  // 2392, 2 arguments
    HostSlotRoutine reserved2396;  // 2396, 3 arguments
    HostSlotRoutine TranslatePath;  // 2400, 3 arguments
    HostSlotRoutine NewPathHandle;  // 2404, 0 arguments
    HostSlotRoutine IsPointInPath;  // 2408, 3 arguments
    HostSlotRoutine PathIntersectsRect;  // 2412, 2 arguments
    HostSlotRoutine SetPathToRect;  // 2416, 2 arguments
    HostSlotRoutine SetPathToRectCorners;  // 2420, 5 arguments
    HostSlotRoutine ClearPath;  // 2424, 1 arguments
    HostSlotRoutine PathFromPolygonFigure;  // 2428, 4 arguments
    HostSlotRoutine IsPathSingleRect;  // 2432, 1 arguments
    HostSlotRoutine ApplyTransformToPath;  // 2436, 2 arguments
    HostSlotRoutine IsDocumentWindow;  // 2440, 1 arguments
    HostSlotRoutine WriteCollectReport;  // 2444, 1 arguments
    HostSlotRoutine WriteModuleFile;  // 2448, 3 arguments
    HostSlotRoutine GetItemShapedBoxRecord;  // 2452, 3 arguments
    HostSlotRoutine ReplaceItemFromShapedBoxRecord;  // 2456, 4 arguments
    HostSlotRoutine NewDefaultShapedBoxRecord;  // 2460, 3 arguments
    HostSlotRoutine DrawTextWithPublishedTransform;  // 2464, 7 arguments
    HostSlotRoutine reserved2468;  // 2468, 1 arguments
    std::uint16_t call2472;  // 2472
    HostSlotRoutine GetFileTypeEntry;  // 2474, 4 arguments
    HostSlotRoutine GetColorComponents;  // 2478, 4 arguments
    HostSlotRoutine RotateItemAboutPoint;  // 2482, 5 arguments
    HostSlotRoutine WritePsFontText;  // 2486, 6 arguments
    HostSlotRoutine OpenExceptionList;  // 2490, 1 arguments
    HostSlotRoutine CloseExceptionList;  // 2494, 0 arguments
    HostSlotRoutine HyphenateWordEx;  // 2498, 2 arguments
    HostSlotRoutine AddException;  // 2502, 1 arguments
    HostSlotRoutine RemoveException;  // 2506, 1 arguments
    HostSlotRoutine CountExceptions;  // 2510, 0 arguments
    HostSlotRoutine GetException;  // 2514, 2 arguments
    HostSlotRoutine IsTextBox;  // 2518, 1 arguments
    HostSlotRoutine IsPictureBox;  // 2522, 1 arguments
    HostSlotRoutine IsPluginItem;  // 2526, 1 arguments
    HostSlotRoutine IsEmptyBox;  // 2530, 1 arguments
    HostSlotRoutine HasRunaroundPath;  // 2534, 1 arguments
    HostSlotRoutine GetRunaroundSubPathCount;  // 2538, 1 arguments
    HostSlotRoutine IsAnchoredItem;  // 2542, 1 arguments
    HostSlotRoutine IsAnchoredBit1Clear;  // 2546, 1 arguments
    HostSlotRoutine IsAnchoredBit1Set;  // 2550, 1 arguments
    HostSlotRoutine IsAnchoredBit2Set;  // 2554, 1 arguments
    HostSlotRoutine GetAnchoredItemCount;  // 2558, 1 arguments
    std::uintptr_t unnamed2562;  // 2562
    std::uintptr_t unnamed2566;  // 2566
    HostSlotRoutine SendPaletteCallback;  // 2570, 1 arguments
    std::uintptr_t unnamed2574;  // 2574
    std::uintptr_t unnamed2578;  // 2578
    HostSlotRoutine MoveCurrentItemTo;  // 2582, 5 arguments
    HostSlotRoutine LegacyItemBoxQuery;  // 2586, 7 arguments
    std::uintptr_t procedure2590;  // 2590, a module procedure for callback 304
    std::uintptr_t procedure2594;  // 2594, a module procedure for callback 305
    std::uintptr_t procedure2598;  // 2598, a module procedure for callback 306
    std::uintptr_t procedure2602;  // 2602, a module procedure for callback 307
    std::uintptr_t procedure2606;  // 2606, a module procedure for callback 308
    HostSlotRoutine LegacyGetItemLink;  // 2610, 2 arguments
    HostSlotRoutine LegacySetItemLink;  // 2614, 2 arguments
    HostSlotRoutine CompactDocument;  // 2618, 0 arguments
    HostSlotRoutine GetHyphenationMethod;  // 2622, 1 arguments
    HostSlotRoutine SetHyphenationMethod;  // 2626, 2 arguments
    HostSlotRoutine GetBackupFolderCopy;  // 2630, 0 arguments
    HostSlotRoutine SetBackupFolderData;  // 2634, 1 arguments
    HostSlotRoutine CopyFontListRecord;  // 2638, 7 arguments
    HostSlotRoutine AddFontsToDocument;  // 2642, 2 arguments
    HostSlotRoutine GetDocumentFontList;  // 2646, 2 arguments
    HostSlotRoutine RenderItemsOffscreen;  // 2650, 8 arguments
    HostSlotRoutine GetDuplicateOffset;  // 2654, 2 arguments
    HostSlotRoutine SetDuplicateOffset;  // 2658, 2 arguments
    HostSlotRoutine reserved2662;  // 2662, 1 arguments
    HostSlotRoutine GetGuideColorValues;  // 2666, 1 arguments
    HostSlotRoutine SetGuideColorValues;  // 2670, 1 arguments
    HostSlotRoutine AddItemToLibrary;  // 2674, 2 arguments
    HostSlotRoutine CountLibraryEntries;  // 2678, 1 arguments
    HostSlotRoutine GetLibraryEntryLabel;  // 2682, 3 arguments
    HostSlotRoutine SetLibraryEntryLabel;  // 2686, 3 arguments
    HostSlotRoutine GetCurrentLibrary;  // 2690, 0 arguments
    HostSlotRoutine IsLibraryOpen;  // 2694, 1 arguments
    HostSlotRoutine CollectForOutput;  // 2698, 0 arguments
    HostSlotRoutine GetItemTypeCode;  // 2702, 2 arguments
    HostSlotRoutine GetMasterPageName;  // 2706, 2 arguments
    HostSlotRoutine GetDocumentInfo;  // 2710, 4 arguments
    HostSlotRoutine ComposeBoxLinesEx;  // 2714, 5 arguments
    HostSlotRoutine GetCharRunsOfBoxEx;  // 2718, 3 arguments
    HostSlotRoutine GetParaRunsOfBoxEx;  // 2722, 3 arguments
    HostSlotRoutine GetPublishedHJRecord;  // 2726, 3 arguments
    HostSlotRoutine SetHJRecord;  // 2730, 4 arguments
    HostSlotRoutine GetPageMarginRecord;  // 2734, 3 arguments
    HostSlotRoutine CopyHandleData;  // 2738, 2 arguments
    HostSlotRoutine reserved2742;  // 2742, 2 arguments
    HostSlotRoutine IsValidItem;  // 2746, 1 arguments
    HostSlotRoutine IsImportFilterEnabled;  // 2750, 1 arguments
    HostSlotRoutine InvalidatePictureCaches;  // 2754, 2 arguments
    HostSlotRoutine GetGroupMember;  // 2758, 2 arguments
    HostSlotRoutine RebuildGroupMembers;  // 2762, 1 arguments
    HostSlotRoutine GetItemKindAndShape;  // 2766, 2 arguments
    std::uintptr_t unnamed2770;  // 2770
    HostSlotRoutine SelectTextRanges;  // 2774, 7 arguments
    HostSlotRoutine ReflowPictureItem;  // 2778, 1 arguments
    HostSlotRoutine RegionFromPath;  // 2782, 1 arguments
    HostSlotRoutine OutputOptionsBlock;  // 2786, 2 arguments
    HostSlotRoutine reserved2790;  // 2790, 4 arguments
    HostSlotRoutine RunUsageCheck;  // 2794, 0 arguments
    HostSlotRoutine MakeItemArea;  // 2798, 1 arguments
    HostSlotRoutine CopyArea;  // 2802, 2 arguments
    HostSlotRoutine DuplicateArea;  // 2806, 1 arguments
    HostSlotRoutine SubtractAreas;  // 2810, 3 arguments
    HostSlotRoutine IntersectAreas;  // 2814, 3 arguments
    HostSlotRoutine UnionAreas;  // 2818, 3 arguments
    HostSlotRoutine ExclusiveOrAreas;  // 2822, 3 arguments
    HostSlotRoutine DisposeArea;  // 2826, 1 arguments
    HostSlotRoutine IsAreaEmpty;  // 2830, 1 arguments
    HostSlotRoutine AreasEqual;  // 2834, 2 arguments
    HostSlotRoutine InsetArea;  // 2838, 3 arguments
    HostSlotRoutine OffsetArea;  // 2842, 3 arguments
    HostSlotRoutine NewEmptyArea;  // 2846, 0 arguments
    HostSlotRoutine IsPointInArea;  // 2850, 3 arguments
    HostSlotRoutine AreaIntersectsRect;  // 2854, 2 arguments
    HostSlotRoutine SetAreaToRect;  // 2858, 2 arguments
    HostSlotRoutine SetAreaToRectCorners;  // 2862, 5 arguments
    HostSlotRoutine ClearArea;  // 2866, 1 arguments
    HostSlotRoutine MakePolygonArea;  // 2870, 5 arguments
    HostSlotRoutine IsAreaRect;  // 2874, 1 arguments
    HostSlotRoutine TransformArea;  // 2878, 2 arguments
    std::uintptr_t procedure2882;  // 2882, a module procedure for callback 320
    HostSlotRoutine CollectMatchingFiles;  // 2886, 2 arguments
    std::uintptr_t procedure2890;  // 2890, a module procedure for callback 97
    HostSlotRoutine GetActiveWindowHandle;  // 2894, 0 arguments
    std::uintptr_t unnamed2898;  // 2898
    HostSlotRoutine MakeItemViewArea;  // 2902, 2 arguments
    HostSlotRoutine MakeRectPath;  // 2906, 1 arguments
    HostSlotRoutine ScalePath;  // 2910, 2 arguments
    HostSlotRoutine SubPathToPolygonRecord;  // 2914, 1 arguments
    HostSlotRoutine InsetAreaByFixed;  // 2918, 3 arguments
    std::uintptr_t unnamed2922;  // 2922
    HostSlotRoutine reserved2926;  // 2926, 1 arguments
    HostSlotRoutine ScaleArea;  // 2930, 2 arguments
    HostSlotRoutine MakePolygonAreaEx;  // 2934, 4 arguments
    HostSlotRoutine NewRectPathArea;  // 2938, 1 arguments
    HostSlotRoutine GetAreaBounds;  // 2942, 2 arguments
    HostSlotRoutine SetSelectionDisplay;  // 2946, 1 arguments
    std::uintptr_t unnamed2950;  // 2950
    std::uintptr_t procedure2954;  // 2954, a module procedure for callback 313
    HostSlotRoutine OffsetPath;  // 2958, 3 arguments
    std::uint16_t value2962;  // 2962
    HostSlotRoutine FindCharRunAt;  // 2964, 5 arguments
    HostSlotRoutine FindParaRunAt;  // 2968, 4 arguments
    HostSlotRoutine MakeItemShapeArea;  // 2972, 3 arguments
    HostSlotRoutine FindChainBoxAtOffset;  // 2976, 3 arguments
    HostSlotRoutine ScrollTextRangeIntoView;  // 2980, 3 arguments
    std::uintptr_t value2984;  // 2984
    HostSlotRoutine SetCurrentToolNumber;  // 2988, 1 arguments
    std::uintptr_t procedure2992;  // 2992, a module procedure for callback 310
    HostSlotRoutine reserved2996;  // 2996, 2 arguments
    std::uintptr_t unnamed3000;  // 3000
    HostSlotRoutine reserved3004;  // 3004, 2 arguments
    HostSlotRoutine LoadKeyboardShortcut;  // 3008, 3 arguments
    HostSlotRoutine EnableMenuEntry;  // 3012, 3 arguments
    std::uintptr_t unnamed3016;  // 3016
    HostSlotRoutine reserved3020;  // 3020, 1 arguments
    HostSlotRoutine reserved3024;  // 3024, 2 arguments
    HostSlotRoutine AutoSaveDocument;  // 3028, 1 arguments
    std::uintptr_t unnamed3032;  // 3032
    std::uintptr_t unnamed3036;  // 3036
    std::uintptr_t unnamed3040;  // 3040
    std::uintptr_t unnamed3044;  // 3044
    std::uintptr_t unnamed3048;  // 3048
    std::uintptr_t unnamed3052;  // 3052
    std::uintptr_t unnamed3056;  // 3056
    std::uintptr_t unnamed3060;  // 3060
    std::uintptr_t unnamed3064;  // 3064
    std::uintptr_t unnamed3068;  // 3068
    std::uintptr_t unnamed3072;  // 3072
    std::uintptr_t unnamed3076;  // 3076
    std::uintptr_t unnamed3080;  // 3080
    std::uintptr_t unnamed3084;  // 3084
    std::uintptr_t unnamed3088;  // 3088
    std::uintptr_t unnamed3092;  // 3092
    std::uintptr_t unnamed3096;  // 3096
    std::uintptr_t unnamed3100;  // 3100
    std::uintptr_t unnamed3104;  // 3104
    std::uintptr_t unnamed3108;  // 3108
    std::uintptr_t unnamed3112;  // 3112
    std::uintptr_t unnamed3116;  // 3116
    std::uintptr_t unnamed3120;  // 3120
    std::uintptr_t unnamed3124;  // 3124
    std::uintptr_t unnamed3128;  // 3128
    std::uintptr_t unnamed3132;  // 3132
    std::uintptr_t unnamed3136;  // 3136
    std::uintptr_t unnamed3140;  // 3140
    std::uintptr_t unnamed3144;  // 3144
    std::uintptr_t unnamed3148;  // 3148
    std::uintptr_t unnamed3152;  // 3152
    std::uintptr_t unnamed3156;  // 3156
    std::uintptr_t unnamed3160;  // 3160
    std::uintptr_t unnamed3164;  // 3164
    std::uintptr_t unnamed3168;  // 3168
    std::uintptr_t unnamed3172;  // 3172
    std::uintptr_t unnamed3176;  // 3176
    std::uintptr_t unnamed3180;  // 3180
    std::uintptr_t unnamed3184;  // 3184
    std::uintptr_t unnamed3188;  // 3188
    std::uintptr_t unnamed3192;  // 3192
    std::uintptr_t unnamed3196;  // 3196
    std::uintptr_t unnamed3200;  // 3200
    std::uintptr_t unnamed3204;  // 3204
    std::uintptr_t unnamed3208;  // 3208
    std::uintptr_t unnamed3212;  // 3212
    HostSlotRoutine ReadItemTaggedData;  // 3216, 5 arguments
    HostSlotRoutine NewOffscreenBuffer;  // 3220, 8 arguments
    HostSlotRoutine GetItemScreenRect;  // 3224, 4 arguments
    std::uintptr_t procedure3228;  // 3228, a module procedure for callback 303
    HostSlotRoutine ReplaceStoryFromPublishedLines;  // 3232, 3 arguments
    HostSlotRoutine MakeTableGrid;  // 3236, 7 arguments
    HostSlotRoutine LayoutPublishedTableCells;  // 3240, 6 arguments
    HostSlotRoutine GetTableGroup;  // 3244, 1 arguments
    HostSlotRoutine GetTableDims;  // 3248, 3 arguments
    HostSlotRoutine GetTableCellPosition;  // 3252, 3 arguments
    HostSlotRoutine GetTableFirstCell;  // 3256, 1 arguments
    HostSlotRoutine GetTableCell;  // 3260, 3 arguments
    HostSlotRoutine GetTableCellRecord;  // 3264, 2 arguments
    HostSlotRoutine GetTableCellFlag;  // 3268, 1 arguments
    HostSlotRoutine InvertTableCellFrame;  // 3272, 1 arguments
    HostSlotRoutine SetTableCellValue;  // 3276, 2 arguments
    HostSlotRoutine InvertTableCellIfFlagged;  // 3280, 1 arguments
    HostSlotRoutine SplitTableCellRects;  // 3284, 5 arguments
    HostSlotRoutine InsertTableRows;  // 3288, 6 arguments
    HostSlotRoutine InsertTableColumns;  // 3292, 6 arguments
    HostSlotRoutine DeleteTableRows;  // 3296, 3 arguments
    HostSlotRoutine DeleteTableColumns;  // 3300, 3 arguments
    HostSlotRoutine InsertTableRowAt;  // 3304, 4 arguments
    HostSlotRoutine InsertTableColumnAt;  // 3308, 4 arguments
    HostSlotRoutine RelayoutTable;  // 3312, 1 arguments
    HostSlotRoutine RemoveTableCells;  // 3316, 2 arguments
    HostSlotRoutine GetDefaultCellRect;  // 3320, 3 arguments
    HostSlotRoutine RepairTableGroup;  // 3324, 1 arguments
    HostSlotRoutine GetTableCellRects;  // 3328, 3 arguments
    HostSlotRoutine IsTableCellShared;  // 3332, 1 arguments
    std::uintptr_t procedure3336;  // 3336, a module procedure for callback 314
    HostSlotRoutine GetItemOutsetValue;  // 3340, 1 arguments
    HostSlotRoutine SetItemOutsetValue;  // 3344, 2 arguments
    HostSlotRoutine SetItemRunaroundRecord;  // 3348, 2 arguments
    HostSlotRoutine MergeTableCells;  // 3352, 4 arguments
    HostSlotRoutine SelectTableCells;  // 3356, 5 arguments
    HostSlotRoutine RunMissingFontsDialog;  // 3360, 2 arguments
    HostSlotRoutine CheckDocumentFonts;  // 3364, 2 arguments
    std::uintptr_t procedure3368;  // 3368, a module procedure for callback 315
    HostSlotRoutine GetTableSelection;  // 3372, 2 arguments
    HostSlotRoutine SetTableSelection;  // 3376, 2 arguments
    HostSlotRoutine GetTableColumnWidths;  // 3380, 3 arguments
    HostSlotRoutine SetTableColumnWidths;  // 3384, 3 arguments
    HostSlotRoutine GetTableRowRange;  // 3388, 3 arguments
    HostSlotRoutine SetTableRowHeights;  // 3392, 3 arguments
    HostSlotRoutine GetProgramVersion;  // 3396, 1 arguments
    HostSlotRoutine GetTableGridRect;  // 3400, 2 arguments
    HostSlotRoutine SetTableGridRect;  // 3404, 2 arguments
    HostSlotRoutine MarkPictureRecentlyUsed;  // 3408, 1 arguments
    HostSlotRoutine LoadPictureData;  // 3412, 2 arguments
    HostSlotRoutine DocumentOpen;  // 3416, 4 arguments
    HostSlotRoutine ReloadItemContent;  // 3420, 1 arguments
    std::uintptr_t procedure3424;  // 3424, a module procedure for callback 319
    std::uintptr_t unnamed3428;  // 3428
    std::uintptr_t unnamed3432;  // 3432
    std::uintptr_t unnamed3436;  // 3436
    HostSlotRoutine SetItemName;  // 3440, 2 arguments
    HostSlotRoutine GetItemName;  // 3444, 2 arguments
    HostSlotRoutine FindItemByName;  // 3448, 3 arguments
    HostSlotRoutine EnsureItemId;  // 3452, 1 arguments
    HostSlotRoutine SnapCursorToGuides;  // 3456, 1 arguments
    HostSlotRoutine SnapMouseToGuides;  // 3460, 7 arguments
    HostSlotRoutine GetItemOutlinePath;  // 3464, 4 arguments
    HostSlotRoutine BeginOffscreenPort;  // 3468, 5 arguments
    HostSlotRoutine EndOffscreenPort;  // 3472, 0 arguments
    HostSlotRoutine SelectOffscreenBuffer;  // 3476, 2 arguments
    std::uintptr_t unnamed3480;  // 3480
    std::uintptr_t unnamed3484;  // 3484
    std::uintptr_t value3488;  // 3488
    std::uintptr_t value3492;  // 3492
    std::uintptr_t value3496;  // 3496
    HostSlotRoutine NewOffscreenDevice;  // 3500, 3 arguments
    HostSlotRoutine ReleaseOffscreenDevice;  // 3504, 1 arguments
    HostSlotRoutine GetConstantOne;  // 3508, 1 arguments
    std::uintptr_t unnamed3512;  // 3512
    HostSlotRoutine reserved3516;  // 3516, 0 arguments
    std::uintptr_t procedure3520;  // 3520, a module procedure for callback 311
    std::uintptr_t unnamed3524;  // 3524
    HostSlotRoutine reserved3528;  // 3528, 1 arguments
    std::uintptr_t procedure3532;  // 3532, a module procedure for callback 325
    std::uintptr_t unnamed3536;  // 3536
    std::uintptr_t unnamed3540;  // 3540
    std::uintptr_t procedure3544;  // 3544, a module procedure for callback 339
    HostSlotRoutine GetItemId;  // 3548, 2 arguments
    HostSlotRoutine MatchFileTypeFilter;  // 3552, 7 arguments
    std::uint32_t value3556;  // 3556
    HostSlotRoutine GetItemSpreadIndex;  // 3560, 1 arguments
    HostSlotRoutine SetMasterPageView;  // 3564, 2 arguments
    HostSlotRoutine FindItemById;  // 3568, 1 arguments
    HostSlotRoutine SetItemId;  // 3572, 2 arguments
    HostSlotRoutine ZoomDocumentView;  // 3576, 3 arguments
    std::uintptr_t unnamed3580;  // 3580
    std::uintptr_t unnamed3584;  // 3584
    HostSlotRoutine GetComposedLine;  // 3588, 4 arguments
    std::uint32_t value3592;  // 3592
    std::uintptr_t value3596;  // 3596
};
#pragma pack(pop)
constexpr std::size_t kHostCallbackRecordSize = 7068;  // 3600 in the 32-bit form
static_assert(sizeof(HostCallbackRecord) == kHostCallbackRecordSize);
static_assert(offsetof(HostCallbackRecord, interfaceVersion) == 0);
static_assert(offsetof(HostCallbackRecord, call2) == 2);
static_assert(offsetof(HostCallbackRecord, call4) == 4);
static_assert(offsetof(HostCallbackRecord, call8) == 8);
static_assert(offsetof(HostCallbackRecord, call12) == 16);
static_assert(offsetof(HostCallbackRecord, call18) == 22);
static_assert(offsetof(HostCallbackRecord, call19) == 23);
static_assert(offsetof(HostCallbackRecord, call20) == 24);
static_assert(offsetof(HostCallbackRecord, call22) == 26);
static_assert(offsetof(HostCallbackRecord, call24) == 28);
static_assert(offsetof(HostCallbackRecord, parameters26) == 30);
static_assert(offsetof(HostCallbackRecord, call66) == 70);
static_assert(offsetof(HostCallbackRecord, call68) == 72);
static_assert(offsetof(HostCallbackRecord, m2) == 80);
static_assert(offsetof(HostCallbackRecord, m3) == 88);
static_assert(offsetof(HostCallbackRecord, m4) == 96);
static_assert(offsetof(HostCallbackRecord, m5) == 104);
static_assert(offsetof(HostCallbackRecord, m6) == 112);
static_assert(offsetof(HostCallbackRecord, m7) == 120);
static_assert(offsetof(HostCallbackRecord, m8) == 128);
static_assert(offsetof(HostCallbackRecord, m9) == 136);
static_assert(offsetof(HostCallbackRecord, m10) == 144);
static_assert(offsetof(HostCallbackRecord, m11) == 152);
static_assert(offsetof(HostCallbackRecord, m12) == 160);
static_assert(offsetof(HostCallbackRecord, m13) == 168);
static_assert(offsetof(HostCallbackRecord, m14) == 176);
static_assert(offsetof(HostCallbackRecord, m15) == 184);
static_assert(offsetof(HostCallbackRecord, m16) == 192);
static_assert(offsetof(HostCallbackRecord, call132) == 200);
static_assert(offsetof(HostCallbackRecord, call133) == 201);
static_assert(offsetof(HostCallbackRecord, call134) == 202);
static_assert(offsetof(HostCallbackRecord, call138) == 210);
static_assert(offsetof(HostCallbackRecord, call140) == 212);
static_assert(offsetof(HostCallbackRecord, address142) == 214);
static_assert(offsetof(HostCallbackRecord, address146) == 222);
static_assert(offsetof(HostCallbackRecord, address150) == 230);
static_assert(offsetof(HostCallbackRecord, address154) == 238);
static_assert(offsetof(HostCallbackRecord, address158) == 246);
static_assert(offsetof(HostCallbackRecord, address162) == 254);
static_assert(offsetof(HostCallbackRecord, address166) == 262);
static_assert(offsetof(HostCallbackRecord, address170) == 270);
static_assert(offsetof(HostCallbackRecord, address174) == 278);
static_assert(offsetof(HostCallbackRecord, value182) == 290);
static_assert(offsetof(HostCallbackRecord, address186) == 298);
static_assert(offsetof(HostCallbackRecord, address194) == 310);
static_assert(offsetof(HostCallbackRecord, address198) == 318);
static_assert(offsetof(HostCallbackRecord, cell202) == 326);
static_assert(offsetof(HostCallbackRecord, address210) == 334);
static_assert(offsetof(HostCallbackRecord, value214) == 342);
static_assert(offsetof(HostCallbackRecord, address218) == 350);
static_assert(offsetof(HostCallbackRecord, ParseMeasurement) == 358);
static_assert(offsetof(HostCallbackRecord, FormatMeasurement) == 366);
static_assert(offsetof(HostCallbackRecord, CopyPascalString) == 374);
static_assert(offsetof(HostCallbackRecord, ComparePascalStrings) == 382);
static_assert(offsetof(HostCallbackRecord, AppendPascalString) == 390);
static_assert(offsetof(HostCallbackRecord, CopyBytes) == 398);
static_assert(offsetof(HostCallbackRecord, SetFixedRect) == 406);
static_assert(offsetof(HostCallbackRecord, OffsetFixedRect) == 414);
static_assert(offsetof(HostCallbackRecord, InsetFixedRect) == 422);
static_assert(offsetof(HostCallbackRecord, IntersectFixedRects) == 430);
static_assert(offsetof(HostCallbackRecord, UnionFixedRects) == 438);
static_assert(offsetof(HostCallbackRecord, EqualFixedRects) == 446);
static_assert(offsetof(HostCallbackRecord, IsFixedRectEmpty) == 454);
static_assert(offsetof(HostCallbackRecord, RoundFixedRectToShort) == 462);
static_assert(offsetof(HostCallbackRecord, ConvertShortRectToFixed) == 470);
static_assert(offsetof(HostCallbackRecord, ScaleFixedRect) == 478);
static_assert(offsetof(HostCallbackRecord, RegisterErrorText) == 486);
static_assert(offsetof(HostCallbackRecord, AlertErrorCode) == 494);
static_assert(offsetof(HostCallbackRecord, ClearPendingError) == 502);
static_assert(offsetof(HostCallbackRecord, AlertPendingError) == 510);
static_assert(offsetof(HostCallbackRecord, PostPendingError) == 518);
static_assert(offsetof(HostCallbackRecord, SetMessageParams) == 526);
static_assert(offsetof(HostCallbackRecord, PostPendingErrorIf) == 534);
static_assert(offsetof(HostCallbackRecord, CheckValueInRange) == 542);
static_assert(offsetof(HostCallbackRecord, ParseValueInRange) == 550);
static_assert(offsetof(HostCallbackRecord, CheckIntegerInRange) == 558);
static_assert(offsetof(HostCallbackRecord, ParseIntegerInRange) == 566);
static_assert(offsetof(HostCallbackRecord, ReadItemValueInRange) == 574);
static_assert(offsetof(HostCallbackRecord, GetStorySelection) == 582);
static_assert(offsetof(HostCallbackRecord, GetBoxStorySelection) == 590);
static_assert(offsetof(HostCallbackRecord, UpdateInsertionCharFormat) == 598);
static_assert(offsetof(HostCallbackRecord, GetStyledCharAt) == 606);
static_assert(offsetof(HostCallbackRecord, ReadStoryText) == 614);
static_assert(offsetof(HostCallbackRecord, InsertStoryChar) == 622);
static_assert(offsetof(HostCallbackRecord, InsertStoryText) == 630);
static_assert(offsetof(HostCallbackRecord, DeleteStoryText) == 638);
static_assert(offsetof(HostCallbackRecord, ReadStoryTextString) == 646);
static_assert(offsetof(HostCallbackRecord, NoteTextChange) == 654);
static_assert(offsetof(HostCallbackRecord, ReflowChangedText) == 662);
static_assert(offsetof(HostCallbackRecord, InvertTextRange) == 670);
static_assert(offsetof(HostCallbackRecord, InvertTextSelection) == 678);
static_assert(offsetof(HostCallbackRecord, SelectTextRange) == 686);
static_assert(offsetof(HostCallbackRecord, GetTextRangeBounds) == 694);
static_assert(offsetof(HostCallbackRecord, GetPublishedCharAttribute) == 702);
static_assert(offsetof(HostCallbackRecord, SetSelectionCharAttribute) == 710);
static_assert(offsetof(HostCallbackRecord, GetPublishedParaAttribute) == 718);
static_assert(offsetof(HostCallbackRecord, SetModuleParaAttribute) == 726);
static_assert(offsetof(HostCallbackRecord, GetCharAdvance) == 734);
static_assert(offsetof(HostCallbackRecord, ScrollRectIntoView) == 742);
static_assert(offsetof(HostCallbackRecord, GetCharRunsOfBox) == 750);
static_assert(offsetof(HostCallbackRecord, ComposeBoxLines) == 758);
static_assert(offsetof(HostCallbackRecord, GetParaRunsOfBox) == 766);
static_assert(offsetof(HostCallbackRecord, RefreshPictureDisplay) == 774);
static_assert(offsetof(HostCallbackRecord, SetCurrentPictureScale) == 782);
static_assert(offsetof(HostCallbackRecord, CreateDocumentWindow) == 790);
static_assert(offsetof(HostCallbackRecord, reserved442) == 798);
static_assert(offsetof(HostCallbackRecord, CloseDocWindow) == 806);
static_assert(offsetof(HostCallbackRecord, ShowWindowNormal) == 814);
static_assert(offsetof(HostCallbackRecord, ShowWindowAt) == 822);
static_assert(offsetof(HostCallbackRecord, CloseDialogWindow) == 830);
static_assert(offsetof(HostCallbackRecord, reserved462) == 838);
static_assert(offsetof(HostCallbackRecord, FilterDialogCommand) == 846);
static_assert(offsetof(HostCallbackRecord, SetRadioGroup) == 854);
static_assert(offsetof(HostCallbackRecord, SetCheckBoxState) == 862);
static_assert(offsetof(HostCallbackRecord, GetDialogTextClean) == 870);
static_assert(offsetof(HostCallbackRecord, GetDialogMeasurement) == 878);
static_assert(offsetof(HostCallbackRecord, SetDialogTextIfChanged) == 886);
static_assert(offsetof(HostCallbackRecord, SetDialogMeasurement) == 894);
static_assert(offsetof(HostCallbackRecord, reserved494) == 902);
static_assert(offsetof(HostCallbackRecord, FillComboBoxFromMenu) == 910);
static_assert(offsetof(HostCallbackRecord, FillColorComboBox) == 918);
static_assert(offsetof(HostCallbackRecord, RebuildColorMenu) == 926);
static_assert(offsetof(HostCallbackRecord, reserved510) == 934);
static_assert(offsetof(HostCallbackRecord, reserved514) == 942);
static_assert(offsetof(HostCallbackRecord, DisposeComboBoxItems) == 950);
static_assert(offsetof(HostCallbackRecord, reserved522) == 958);
static_assert(offsetof(HostCallbackRecord, TruncateTextToWidth) == 966);
static_assert(offsetof(HostCallbackRecord, AbbreviatePathToWidth) == 974);
static_assert(offsetof(HostCallbackRecord, RunAlert) == 982);
static_assert(offsetof(HostCallbackRecord, HandleAlertDialogMessage) == 990);
static_assert(offsetof(HostCallbackRecord, unnamed542) == 998);
static_assert(offsetof(HostCallbackRecord, AllocateNumber200To254) == 1006);
static_assert(offsetof(HostCallbackRecord, reserved550) == 1014);
static_assert(offsetof(HostCallbackRecord, reserved554) == 1022);
static_assert(offsetof(HostCallbackRecord, reserved558) == 1030);
static_assert(offsetof(HostCallbackRecord, SetFocusWindow) == 1038);
static_assert(offsetof(HostCallbackRecord, UpdatePortWindow) == 1046);
static_assert(offsetof(HostCallbackRecord, RunOpenFileDialog) == 1054);
static_assert(offsetof(HostCallbackRecord, RunSaveFileDialog) == 1062);
static_assert(offsetof(HostCallbackRecord, OpenFileWithFallback) == 1070);
static_assert(offsetof(HostCallbackRecord, ExpandPath) == 1078);
static_assert(offsetof(HostCallbackRecord, reserved586) == 1086);
static_assert(offsetof(HostCallbackRecord, reserved590) == 1094);
static_assert(offsetof(HostCallbackRecord, GetDefaultPreferenceBlock) == 1102);
static_assert(offsetof(HostCallbackRecord, SetDefaultPreferenceBlock) == 1110);
static_assert(offsetof(HostCallbackRecord, CountOpenDocuments) == 1118);
static_assert(offsetof(HostCallbackRecord, GetMaxDocuments) == 1126);
static_assert(offsetof(HostCallbackRecord, GetOpenDocumentSlot) == 1134);
static_assert(offsetof(HostCallbackRecord, GetDocumentPreferenceBlock) == 1142);
static_assert(offsetof(HostCallbackRecord, SetDocumentPreferenceBlock) == 1150);
static_assert(offsetof(HostCallbackRecord, reserved622) == 1158);
static_assert(offsetof(HostCallbackRecord, CountColors) == 1166);
static_assert(offsetof(HostCallbackRecord, GetNthColorInfo) == 1174);
static_assert(offsetof(HostCallbackRecord, GetColorInfoByName) == 1182);
static_assert(offsetof(HostCallbackRecord, GetColorInfo) == 1190);
static_assert(offsetof(HostCallbackRecord, ConvertColorModel) == 1198);
static_assert(offsetof(HostCallbackRecord, AddColor) == 1206);
static_assert(offsetof(HostCallbackRecord, DeleteColor) == 1214);
static_assert(offsetof(HostCallbackRecord, SetDrawingColor) == 1222);
static_assert(offsetof(HostCallbackRecord, ResetDrawingColor) == 1230);
static_assert(offsetof(HostCallbackRecord, CountStyleSheets) == 1238);
static_assert(offsetof(HostCallbackRecord, GetStyleSheetReference) == 1246);
static_assert(offsetof(HostCallbackRecord, FindStyleSheetByName) == 1254);
static_assert(offsetof(HostCallbackRecord, ApplyParaStyleToSelection) == 1262);
static_assert(offsetof(HostCallbackRecord, AddStyleSheetFromRecord) == 1270);
static_assert(offsetof(HostCallbackRecord, reserved682) == 1278);
static_assert(offsetof(HostCallbackRecord, CountCurrentHjSets) == 1286);
static_assert(offsetof(HostCallbackRecord, GetHJReference) == 1294);
static_assert(offsetof(HostCallbackRecord, FindHJByName) == 1302);
static_assert(offsetof(HostCallbackRecord, reserved698) == 1310);
static_assert(offsetof(HostCallbackRecord, AddHJSet) == 1318);
static_assert(offsetof(HostCallbackRecord, DeleteHJRecord) == 1326);
static_assert(offsetof(HostCallbackRecord, HyphenateWord) == 1334);
static_assert(offsetof(HostCallbackRecord, GetDocViewRect) == 1342);
static_assert(offsetof(HostCallbackRecord, RebuildStyleSheetMenus) == 1350);
static_assert(offsetof(HostCallbackRecord, ListUsedFonts) == 1358);
static_assert(offsetof(HostCallbackRecord, CheckDocumentFontUse) == 1366);
static_assert(offsetof(HostCallbackRecord, CopyFontListEntry) == 1374);
static_assert(offsetof(HostCallbackRecord, reserved734) == 1382);
static_assert(offsetof(HostCallbackRecord, reserved738) == 1390);
static_assert(offsetof(HostCallbackRecord, OpenDocumentFromSpec) == 1398);
static_assert(offsetof(HostCallbackRecord, RunPrintCommand) == 1406);
static_assert(offsetof(HostCallbackRecord, ScrollToPage) == 1414);
static_assert(offsetof(HostCallbackRecord, ScrollItemIntoView) == 1422);
static_assert(offsetof(HostCallbackRecord, ShowMasterPage) == 1430);
static_assert(offsetof(HostCallbackRecord, IsFacingMasterPage) == 1438);
static_assert(offsetof(HostCallbackRecord, SaveDocument) == 1446);
static_assert(offsetof(HostCallbackRecord, RequestQuit) == 1454);
static_assert(offsetof(HostCallbackRecord, GetItemBoxRecord) == 1462);
static_assert(offsetof(HostCallbackRecord, ReplaceItemFromBoxRecord) == 1470);
static_assert(offsetof(HostCallbackRecord, GetPictureTransfer) == 1478);
static_assert(offsetof(HostCallbackRecord, TestItemPlacement) == 1486);
static_assert(offsetof(HostCallbackRecord, TestPathPolygon) == 1494);
static_assert(offsetof(HostCallbackRecord, ClassifyPathPolygon) == 1502);
static_assert(offsetof(HostCallbackRecord, SetCurrentItem) == 1510);
static_assert(offsetof(HostCallbackRecord, SetGuideColor) == 1518);
static_assert(offsetof(HostCallbackRecord, CountGuides) == 1526);
static_assert(offsetof(HostCallbackRecord, GetPublishedGuideList) == 1534);
static_assert(offsetof(HostCallbackRecord, GetPublishedGuide) == 1542);
static_assert(offsetof(HostCallbackRecord, SetPublishedGuide) == 1550);
static_assert(offsetof(HostCallbackRecord, AddPublishedGuide) == 1558);
static_assert(offsetof(HostCallbackRecord, DeleteGuide) == 1566);
static_assert(offsetof(HostCallbackRecord, GetPublishedSpread) == 1574);
static_assert(offsetof(HostCallbackRecord, GetItemPageLocation) == 1582);
static_assert(offsetof(HostCallbackRecord, GetPageLocation) == 1590);
static_assert(offsetof(HostCallbackRecord, CountDocumentSpreads) == 1598);
static_assert(offsetof(HostCallbackRecord, GetLastPageNumber) == 1606);
static_assert(offsetof(HostCallbackRecord, CountMasterSpreads) == 1614);
static_assert(offsetof(HostCallbackRecord, GetMasterPageCount) == 1622);
static_assert(offsetof(HostCallbackRecord, SpreadPointToPage) == 1630);
static_assert(offsetof(HostCallbackRecord, OffsetPointBySpread) == 1638);
static_assert(offsetof(HostCallbackRecord, SpreadRectToPage) == 1646);
static_assert(offsetof(HostCallbackRecord, OffsetRectBySpread) == 1654);
static_assert(offsetof(HostCallbackRecord, GetSpreadPageNumbers) == 1662);
static_assert(offsetof(HostCallbackRecord, reserved878) == 1670);
static_assert(offsetof(HostCallbackRecord, InsertPages) == 1678);
static_assert(offsetof(HostCallbackRecord, NewMasterPage) == 1686);
static_assert(offsetof(HostCallbackRecord, DeletePages) == 1694);
static_assert(offsetof(HostCallbackRecord, MovePages) == 1702);
static_assert(offsetof(HostCallbackRecord, CopyItemToDocument) == 1710);
static_assert(offsetof(HostCallbackRecord, ApplyMasterToPages) == 1718);
static_assert(offsetof(HostCallbackRecord, GetPageNumberText) == 1726);
static_assert(offsetof(HostCallbackRecord, ParsePageNumberText) == 1734);
static_assert(offsetof(HostCallbackRecord, RedrawDocument) == 1742);
static_assert(offsetof(HostCallbackRecord, reserved918) == 1750);
static_assert(offsetof(HostCallbackRecord, GetTaggedData) == 1758);
static_assert(offsetof(HostCallbackRecord, SetItemTaggedData) == 1766);
static_assert(offsetof(HostCallbackRecord, FindTaggedItem) == 1774);
static_assert(offsetof(HostCallbackRecord, GetSpreadFirstItem) == 1782);
static_assert(offsetof(HostCallbackRecord, GetNextItem) == 1790);
static_assert(offsetof(HostCallbackRecord, GetPreviousItem) == 1798);
static_assert(offsetof(HostCallbackRecord, GetSpreadLastItem) == 1806);
static_assert(offsetof(HostCallbackRecord, RelinkItemAfter) == 1814);
static_assert(offsetof(HostCallbackRecord, GetPrevChainBox) == 1822);
static_assert(offsetof(HostCallbackRecord, GetNextChainBox) == 1830);
static_assert(offsetof(HostCallbackRecord, LinkTextBoxes) == 1838);
static_assert(offsetof(HostCallbackRecord, UnlinkTextBox) == 1846);
static_assert(offsetof(HostCallbackRecord, NewGroupItem) == 1854);
static_assert(offsetof(HostCallbackRecord, AddItemToGroup) == 1862);
static_assert(offsetof(HostCallbackRecord, RemoveItemFromGroup) == 1870);
static_assert(offsetof(HostCallbackRecord, UngroupCurrentItem) == 1878);
static_assert(offsetof(HostCallbackRecord, CommandSendToBack) == 1886);
static_assert(offsetof(HostCallbackRecord, CommandBringToFront) == 1894);
static_assert(offsetof(HostCallbackRecord, DissolveGroup) == 1902);
static_assert(offsetof(HostCallbackRecord, ToggleGroupConstraint) == 1910);
static_assert(offsetof(HostCallbackRecord, CommandSendBackward) == 1918);
static_assert(offsetof(HostCallbackRecord, CommandBringForward) == 1926);
static_assert(offsetof(HostCallbackRecord, GetItemGroup) == 1934);
static_assert(offsetof(HostCallbackRecord, GetGroupMembers) == 1942);
static_assert(offsetof(HostCallbackRecord, FindAnchorOwnerBox) == 1950);
static_assert(offsetof(HostCallbackRecord, GetFirstAnchoredItem) == 1958);
static_assert(offsetof(HostCallbackRecord, FindAnchorOffset) == 1966);
static_assert(offsetof(HostCallbackRecord, FindAnchoredItemAt) == 1974);
static_assert(offsetof(HostCallbackRecord, GetAnchoredItemValue) == 1982);
static_assert(offsetof(HostCallbackRecord, NewAnchoredItemFromRecord) == 1990);
static_assert(offsetof(HostCallbackRecord, NewDocument) == 1998);
static_assert(offsetof(HostCallbackRecord, NewDefaultBoxRecord) == 2006);
static_assert(offsetof(HostCallbackRecord, NewItemFromBoxRecord) == 2014);
static_assert(offsetof(HostCallbackRecord, DisposeBoxRecord) == 2022);
static_assert(offsetof(HostCallbackRecord, DisposeItem) == 2030);
static_assert(offsetof(HostCallbackRecord, ImportIntoCurrentBox) == 2038);
static_assert(offsetof(HostCallbackRecord, SaveTextOfBox) == 2046);
static_assert(offsetof(HostCallbackRecord, RegisterOldModuleIdentity) == 2054);
static_assert(offsetof(HostCallbackRecord, AllocateModuleNumber) == 2062);
static_assert(offsetof(HostCallbackRecord, AllocateMenuCommandId) == 2070);
static_assert(offsetof(HostCallbackRecord, AllocatePopupId) == 2078);
static_assert(offsetof(HostCallbackRecord, RegisterPictureImportFilter) == 2086);
static_assert(offsetof(HostCallbackRecord, GetPictureFormatEntry) == 2094);
static_assert(offsetof(HostCallbackRecord, SetPictureFormatEntry) == 2102);
static_assert(offsetof(HostCallbackRecord, reserved1098) == 2110);
static_assert(offsetof(HostCallbackRecord, RegisterTextImportFilter) == 2118);
static_assert(offsetof(HostCallbackRecord, RegisterTextExportFilter) == 2126);
static_assert(offsetof(HostCallbackRecord, RegisterOlderPluginTool) == 2134);
static_assert(offsetof(HostCallbackRecord, SelectTool) == 2142);
static_assert(offsetof(HostCallbackRecord, GetPublishedToolNumber) == 2150);
static_assert(offsetof(HostCallbackRecord, EndToolState) == 2158);
static_assert(offsetof(HostCallbackRecord, SetCurrentDocumentFromWindow) == 2166);
static_assert(offsetof(HostCallbackRecord, MarkDocumentModified) == 2174);
static_assert(offsetof(HostCallbackRecord, GetStoryFormatChanged) == 2182);
static_assert(offsetof(HostCallbackRecord, SetCursorById) == 2190);
static_assert(offsetof(HostCallbackRecord, ToggleTextCaret) == 2198);
static_assert(offsetof(HostCallbackRecord, CountFontSlots) == 2206);
static_assert(offsetof(HostCallbackRecord, RebuildFontList) == 2214);
static_assert(offsetof(HostCallbackRecord, GetKernTableEntry) == 2222);
static_assert(offsetof(HostCallbackRecord, SetKernTableEntry) == 2230);
static_assert(offsetof(HostCallbackRecord, UpdateDocumentFonts) == 2238);
static_assert(offsetof(HostCallbackRecord, RecomposeAllText) == 2246);
static_assert(offsetof(HostCallbackRecord, ItemWalkService) == 2254);
static_assert(offsetof(HostCallbackRecord, GetOutputDrawingState) == 2262);
static_assert(offsetof(HostCallbackRecord, WritePsLine) == 2270);
static_assert(offsetof(HostCallbackRecord, WritePsText) == 2278);
static_assert(offsetof(HostCallbackRecord, WritePsData) == 2286);
static_assert(offsetof(HostCallbackRecord, GetColorShadeValue) == 2294);
static_assert(offsetof(HostCallbackRecord, GetTrapValue) == 2302);
static_assert(offsetof(HostCallbackRecord, StartEpsPage) == 2310);
static_assert(offsetof(HostCallbackRecord, cell1202) == 2318);
static_assert(offsetof(HostCallbackRecord, SetSpreadOrigin) == 2320);
static_assert(offsetof(HostCallbackRecord, SetCurrentSpreadOrigin) == 2328);
static_assert(offsetof(HostCallbackRecord, ResetViewOrigin) == 2336);
static_assert(offsetof(HostCallbackRecord, unnamed1216) == 2344);
static_assert(offsetof(HostCallbackRecord, FindItemAtPoint) == 2352);
static_assert(offsetof(HostCallbackRecord, GetCharAfterSpecialGroup) == 2360);
static_assert(offsetof(HostCallbackRecord, ExtractStoryText) == 2368);
static_assert(offsetof(HostCallbackRecord, DeleteTextAndPlaceCaret) == 2376);
static_assert(offsetof(HostCallbackRecord, GetSpecialGroupEnd) == 2384);
static_assert(offsetof(HostCallbackRecord, GetSpecialGroupStart) == 2392);
static_assert(offsetof(HostCallbackRecord, unnamed1244) == 2400);
static_assert(offsetof(HostCallbackRecord, ConvertColorToRgb) == 2408);
static_assert(offsetof(HostCallbackRecord, ConvertColorModelValues) == 2416);
static_assert(offsetof(HostCallbackRecord, ConvertHsbToRgb) == 2424);
static_assert(offsetof(HostCallbackRecord, ConvertRgbToHsb) == 2432);
static_assert(offsetof(HostCallbackRecord, FindSpecialRun) == 2440);
static_assert(offsetof(HostCallbackRecord, FindSpecialRunBoundary) == 2448);
static_assert(offsetof(HostCallbackRecord, unnamed1272) == 2456);
static_assert(offsetof(HostCallbackRecord, unnamed1276) == 2464);
static_assert(offsetof(HostCallbackRecord, unnamed1280) == 2472);
static_assert(offsetof(HostCallbackRecord, unnamed1284) == 2480);
static_assert(offsetof(HostCallbackRecord, ShowSelection) == 2488);
static_assert(offsetof(HostCallbackRecord, procedure1292) == 2496);
static_assert(offsetof(HostCallbackRecord, unnamed1296) == 2504);
static_assert(offsetof(HostCallbackRecord, ReadDocumentBytes) == 2512);
static_assert(offsetof(HostCallbackRecord, WriteDocumentBytes) == 2520);
static_assert(offsetof(HostCallbackRecord, procedure1308) == 2528);
static_assert(offsetof(HostCallbackRecord, reserved1312) == 2536);
static_assert(offsetof(HostCallbackRecord, reserved1316) == 2544);
static_assert(offsetof(HostCallbackRecord, unnamed1320) == 2552);
static_assert(offsetof(HostCallbackRecord, unnamed1324) == 2560);
static_assert(offsetof(HostCallbackRecord, ReadRasterPicture) == 2568);
static_assert(offsetof(HostCallbackRecord, ConvertRasterPicture) == 2576);
static_assert(offsetof(HostCallbackRecord, GetRasterPictureInfo) == 2584);
static_assert(offsetof(HostCallbackRecord, ReadPictureHeader) == 2592);
static_assert(offsetof(HostCallbackRecord, ReleaseRasterPicture) == 2600);
static_assert(offsetof(HostCallbackRecord, CloseOpenPictureFile) == 2608);
static_assert(offsetof(HostCallbackRecord, EnterTextBoxContext) == 2616);
static_assert(offsetof(HostCallbackRecord, LeaveTextBoxContext) == 2624);
static_assert(offsetof(HostCallbackRecord, MoveItem) == 2632);
static_assert(offsetof(HostCallbackRecord, UpdateGroupGeometry) == 2640);
static_assert(offsetof(HostCallbackRecord, DrawCurrentSelectionMarks) == 2648);
static_assert(offsetof(HostCallbackRecord, address1372) == 2656);
static_assert(offsetof(HostCallbackRecord, ResetRasterState) == 2664);
static_assert(offsetof(HostCallbackRecord, HitTestCurrentHandles) == 2672);
static_assert(offsetof(HostCallbackRecord, ScrollDocumentView) == 2680);
static_assert(offsetof(HostCallbackRecord, RenderItemsWithOptions) == 2688);
static_assert(offsetof(HostCallbackRecord, GetPageLabelText) == 2696);
static_assert(offsetof(HostCallbackRecord, ApplyTransformToPoint) == 2704);
static_assert(offsetof(HostCallbackRecord, SetCurrentDocument) == 2712);
static_assert(offsetof(HostCallbackRecord, PlaceItemOnPage) == 2720);
static_assert(offsetof(HostCallbackRecord, DeleteAllItemsOfSpread) == 2728);
static_assert(offsetof(HostCallbackRecord, InsertComboBoxItem) == 2736);
static_assert(offsetof(HostCallbackRecord, DeleteComboBoxItem) == 2744);
static_assert(offsetof(HostCallbackRecord, SendMessageToModule) == 2752);
static_assert(offsetof(HostCallbackRecord, address1424) == 2760);
static_assert(offsetof(HostCallbackRecord, FindCachedTextPage) == 2768);
static_assert(offsetof(HostCallbackRecord, GetFileInfoRecord) == 2776);
static_assert(offsetof(HostCallbackRecord, StripFolderFromPath) == 2784);
static_assert(offsetof(HostCallbackRecord, CompareLoweredStrings) == 2792);
static_assert(offsetof(HostCallbackRecord, GetItemFormatSummary) == 2800);
static_assert(offsetof(HostCallbackRecord, GetNextStoryBox) == 2808);
static_assert(offsetof(HostCallbackRecord, reserved1452) == 2816);
static_assert(offsetof(HostCallbackRecord, IsFacingMasterSpread) == 2824);
static_assert(offsetof(HostCallbackRecord, AddStringToResource) == 2832);
static_assert(offsetof(HostCallbackRecord, RemoveStringFromResource) == 2840);
static_assert(offsetof(HostCallbackRecord, LoadDocumentTable) == 2848);
static_assert(offsetof(HostCallbackRecord, ReloadDocumentTable) == 2856);
static_assert(offsetof(HostCallbackRecord, ClearBytes) == 2864);
static_assert(offsetof(HostCallbackRecord, value1480) == 2872);
static_assert(offsetof(HostCallbackRecord, value1484) == 2876);
static_assert(offsetof(HostCallbackRecord, value1488) == 2880);
static_assert(offsetof(HostCallbackRecord, value1492) == 2884);
static_assert(offsetof(HostCallbackRecord, GetKernTable) == 2892);
static_assert(offsetof(HostCallbackRecord, AddKernTable) == 2900);
static_assert(offsetof(HostCallbackRecord, RemoveKernTable) == 2908);
static_assert(offsetof(HostCallbackRecord, LockKernTable) == 2916);
static_assert(offsetof(HostCallbackRecord, UnlockKernTable) == 2924);
static_assert(offsetof(HostCallbackRecord, FixedToViewPixels) == 2932);
static_assert(offsetof(HostCallbackRecord, PrintWithPublishedSettings) == 2940);
static_assert(offsetof(HostCallbackRecord, InsertSpecialCharacter) == 2948);
static_assert(offsetof(HostCallbackRecord, DeleteSpecialCharacter) == 2956);
static_assert(offsetof(HostCallbackRecord, GetTaggedDataOfItem) == 2964);
static_assert(offsetof(HostCallbackRecord, SetTaggedDataOfItem) == 2972);
static_assert(offsetof(HostCallbackRecord, FindTaggedItemOfType) == 2980);
static_assert(offsetof(HostCallbackRecord, LocateTextOffset) == 2988);
static_assert(offsetof(HostCallbackRecord, unnamed1548) == 2996);
static_assert(offsetof(HostCallbackRecord, GetApplicationPreferenceBlock) == 3004);
static_assert(offsetof(HostCallbackRecord, SetApplicationPreferenceBlock) == 3012);
static_assert(offsetof(HostCallbackRecord, IsItemOffPage) == 3020);
static_assert(offsetof(HostCallbackRecord, GetParaStyleRecord) == 3028);
static_assert(offsetof(HostCallbackRecord, SetParaStyleRecord) == 3036);
static_assert(offsetof(HostCallbackRecord, SetStyleSheetFromPublished) == 3044);
static_assert(offsetof(HostCallbackRecord, ReleaseTextPage) == 3052);
static_assert(offsetof(HostCallbackRecord, GetHJRecordByNumber) == 3060);
static_assert(offsetof(HostCallbackRecord, GetHJRecordByName) == 3068);
static_assert(offsetof(HostCallbackRecord, GetDocumentTable) == 3076);
static_assert(offsetof(HostCallbackRecord, SetDocumentTable) == 3084);
static_assert(offsetof(HostCallbackRecord, RegisterPublishedHyphenationMethod) == 3092);
static_assert(offsetof(HostCallbackRecord, LegacyItemQuery) == 3100);
static_assert(offsetof(HostCallbackRecord, GetPublishedItemTransform) == 3108);
static_assert(offsetof(HostCallbackRecord, GetPublishedItemInverseTransform) == 3116);
static_assert(offsetof(HostCallbackRecord, GetPublishedTextContentTransform) == 3124);
static_assert(offsetof(HostCallbackRecord, GetPublishedTextContentInverseTransform) == 3132);
static_assert(offsetof(HostCallbackRecord, GetPublishedPictureTransform) == 3140);
static_assert(offsetof(HostCallbackRecord, GetPublishedPictureInverseTransform) == 3148);
static_assert(offsetof(HostCallbackRecord, reserved1628) == 3156);
static_assert(offsetof(HostCallbackRecord, ResetPublishedTransform) == 3164);
static_assert(offsetof(HostCallbackRecord, SetTranslateTransform) == 3172);
static_assert(offsetof(HostCallbackRecord, SetRotateTransform) == 3180);
static_assert(offsetof(HostCallbackRecord, SetScaleTransform) == 3188);
static_assert(offsetof(HostCallbackRecord, SetSkewTransform) == 3196);
static_assert(offsetof(HostCallbackRecord, InvertPublishedTransform) == 3204);
static_assert(offsetof(HostCallbackRecord, ConcatPublishedTransforms) == 3212);
static_assert(offsetof(HostCallbackRecord, ApplyTransformToPolygon) == 3220);
static_assert(offsetof(HostCallbackRecord, NewRectPolygon) == 3228);
static_assert(offsetof(HostCallbackRecord, BoundTransformedRect) == 3236);
static_assert(offsetof(HostCallbackRecord, unnamed1672) == 3244);
static_assert(offsetof(HostCallbackRecord, DrawPictureWithTransform) == 3252);
static_assert(offsetof(HostCallbackRecord, DrawTransformedRaster) == 3260);
static_assert(offsetof(HostCallbackRecord, PenMoveTo) == 3268);
static_assert(offsetof(HostCallbackRecord, PenLineTo) == 3276);
static_assert(offsetof(HostCallbackRecord, PenMoveBy) == 3284);
static_assert(offsetof(HostCallbackRecord, PenLineBy) == 3292);
static_assert(offsetof(HostCallbackRecord, DrawPolygonFigure) == 3300);
static_assert(offsetof(HostCallbackRecord, ScalePointFromView) == 3308);
static_assert(offsetof(HostCallbackRecord, ScalePointToView) == 3316);
static_assert(offsetof(HostCallbackRecord, AutoScrollDuringDrag) == 3324);
static_assert(offsetof(HostCallbackRecord, reserved1716) == 3332);
static_assert(offsetof(HostCallbackRecord, ImportIntoBox) == 3340);
static_assert(offsetof(HostCallbackRecord, ExportTextOfBox) == 3348);
static_assert(offsetof(HostCallbackRecord, LookupFontInList) == 3356);
static_assert(offsetof(HostCallbackRecord, SetSection) == 3364);
static_assert(offsetof(HostCallbackRecord, RedrawItem) == 3372);
static_assert(offsetof(HostCallbackRecord, reserved1740) == 3380);
static_assert(offsetof(HostCallbackRecord, SetDialogItemFont) == 3388);
static_assert(offsetof(HostCallbackRecord, reserved1748) == 3396);
static_assert(offsetof(HostCallbackRecord, reserved1752) == 3404);
static_assert(offsetof(HostCallbackRecord, BlendColors) == 3412);
static_assert(offsetof(HostCallbackRecord, ShrinkFixedRectByTwo) == 3420);
static_assert(offsetof(HostCallbackRecord, GrowFixedRectByTwo) == 3428);
static_assert(offsetof(HostCallbackRecord, DrawOwnerDrawnControl) == 3436);
static_assert(offsetof(HostCallbackRecord, unnamed1772) == 3444);
static_assert(offsetof(HostCallbackRecord, GetModuleFieldByCreator) == 3452);
static_assert(offsetof(HostCallbackRecord, unnamed1780) == 3460);
static_assert(offsetof(HostCallbackRecord, BlendStyleEntry) == 3468);
static_assert(offsetof(HostCallbackRecord, CopyItemsBetweenDocuments) == 3476);
static_assert(offsetof(HostCallbackRecord, reserved1792) == 3484);
static_assert(offsetof(HostCallbackRecord, value1796) == 3492);
static_assert(offsetof(HostCallbackRecord, cell1798) == 3494);
static_assert(offsetof(HostCallbackRecord, address1800) == 3496);
static_assert(offsetof(HostCallbackRecord, address1804) == 3504);
static_assert(offsetof(HostCallbackRecord, address1808) == 3512);
static_assert(offsetof(HostCallbackRecord, address1812) == 3520);
static_assert(offsetof(HostCallbackRecord, address1816) == 3528);
static_assert(offsetof(HostCallbackRecord, GetDocumentSettingsBlock) == 3536);
static_assert(offsetof(HostCallbackRecord, SetDocumentSettingsBlock) == 3544);
static_assert(offsetof(HostCallbackRecord, reserved1828) == 3552);
static_assert(offsetof(HostCallbackRecord, GetModuleIdentity) == 3560);
static_assert(offsetof(HostCallbackRecord, CollectPageOutputInfo) == 3568);
static_assert(offsetof(HostCallbackRecord, MoveAnchoredItem) == 3576);
static_assert(offsetof(HostCallbackRecord, procedure1844) == 3584);
static_assert(offsetof(HostCallbackRecord, procedure1848) == 3592);
static_assert(offsetof(HostCallbackRecord, unnamed1852) == 3600);
static_assert(offsetof(HostCallbackRecord, LegacyItemValue) == 3608);
static_assert(offsetof(HostCallbackRecord, LegacyClearOutputs) == 3616);
static_assert(offsetof(HostCallbackRecord, reserved1864) == 3624);
static_assert(offsetof(HostCallbackRecord, AlwaysTrue) == 3632);
static_assert(offsetof(HostCallbackRecord, GetCharFormatRecord) == 3640);
static_assert(offsetof(HostCallbackRecord, GetParaFormatRecord) == 3648);
static_assert(offsetof(HostCallbackRecord, OpenLibraryDialog) == 3656);
static_assert(offsetof(HostCallbackRecord, ClearDocumentChanged) == 3664);
static_assert(offsetof(HostCallbackRecord, address1888) == 3672);
static_assert(offsetof(HostCallbackRecord, GetBoxSelectionHidden) == 3680);
static_assert(offsetof(HostCallbackRecord, SetBoxSelectionHidden) == 3688);
static_assert(offsetof(HostCallbackRecord, procedure1900) == 3696);
static_assert(offsetof(HostCallbackRecord, GetBoxContentRect) == 3704);
static_assert(offsetof(HostCallbackRecord, unnamed1908) == 3712);
static_assert(offsetof(HostCallbackRecord, GetPictureLinkInfo) == 3720);
static_assert(offsetof(HostCallbackRecord, GetRunaroundValue) == 3728);
static_assert(offsetof(HostCallbackRecord, GetFontMetric) == 3736);
static_assert(offsetof(HostCallbackRecord, OpenDocumentFromSpecEx) == 3744);
static_assert(offsetof(HostCallbackRecord, GetColorModelOfId) == 3752);
static_assert(offsetof(HostCallbackRecord, RegisterTextImportType) == 3760);
static_assert(offsetof(HostCallbackRecord, GetDocDrawRect) == 3768);
static_assert(offsetof(HostCallbackRecord, LocateSpreadUnderMouse) == 3776);
static_assert(offsetof(HostCallbackRecord, DrawItemShape) == 3784);
static_assert(offsetof(HostCallbackRecord, RegisterTextExportType) == 3792);
static_assert(offsetof(HostCallbackRecord, LegacyItemCheck) == 3800);
static_assert(offsetof(HostCallbackRecord, DisposeOffscreenRecord) == 3808);
static_assert(offsetof(HostCallbackRecord, unnamed1960) == 3816);
static_assert(offsetof(HostCallbackRecord, unnamed1964) == 3824);
static_assert(offsetof(HostCallbackRecord, RebuildFontMenus) == 3832);
static_assert(offsetof(HostCallbackRecord, ReadEpsPlates) == 3840);
static_assert(offsetof(HostCallbackRecord, IsPictureLocked) == 3848);
static_assert(offsetof(HostCallbackRecord, SetPictureLinkMark) == 3856);
static_assert(offsetof(HostCallbackRecord, procedure1984) == 3864);
static_assert(offsetof(HostCallbackRecord, SetupRasterSource) == 3872);
static_assert(offsetof(HostCallbackRecord, UpdateProgressBar) == 3880);
static_assert(offsetof(HostCallbackRecord, value1996) == 3888);
static_assert(offsetof(HostCallbackRecord, address2000) == 3892);
static_assert(offsetof(HostCallbackRecord, address2004) == 3900);
static_assert(offsetof(HostCallbackRecord, value2008) == 3908);
static_assert(offsetof(HostCallbackRecord, value2012) == 3912);
static_assert(offsetof(HostCallbackRecord, address2016) == 3916);
static_assert(offsetof(HostCallbackRecord, address2020) == 3924);
static_assert(offsetof(HostCallbackRecord, address2024) == 3932);
static_assert(offsetof(HostCallbackRecord, value2028) == 3940);
static_assert(offsetof(HostCallbackRecord, cell2032) == 3948);
static_assert(offsetof(HostCallbackRecord, address2034) == 3950);
static_assert(offsetof(HostCallbackRecord, address2038) == 3958);
static_assert(offsetof(HostCallbackRecord, unnamed2042) == 3966);
static_assert(offsetof(HostCallbackRecord, address2046) == 3974);
static_assert(offsetof(HostCallbackRecord, InvalidateItem) == 3982);
static_assert(offsetof(HostCallbackRecord, InvalidateItemFrame) == 3990);
static_assert(offsetof(HostCallbackRecord, ResolveItemCopy) == 3998);
static_assert(offsetof(HostCallbackRecord, NudgeSelection) == 4006);
static_assert(offsetof(HostCallbackRecord, PurgeSpreadItems) == 4014);
static_assert(offsetof(HostCallbackRecord, InvalidateLayoutPalette) == 4022);
static_assert(offsetof(HostCallbackRecord, SetViewScaleTransform) == 4030);
static_assert(offsetof(HostCallbackRecord, FixedPolygonToRegion) == 4038);
static_assert(offsetof(HostCallbackRecord, OffsetPolygon) == 4046);
static_assert(offsetof(HostCallbackRecord, GetPortWindow) == 4054);
static_assert(offsetof(HostCallbackRecord, LockOffscreenBuffer) == 4062);
static_assert(offsetof(HostCallbackRecord, unnamed2094) == 4070);
static_assert(offsetof(HostCallbackRecord, CollectFilesOfKinds) == 4078);
static_assert(offsetof(HostCallbackRecord, GetFontInfoCopy) == 4086);
static_assert(offsetof(HostCallbackRecord, address2106) == 4094);
static_assert(offsetof(HostCallbackRecord, address2110) == 4102);
static_assert(offsetof(HostCallbackRecord, value2114) == 4110);
static_assert(offsetof(HostCallbackRecord, unnamed2115) == 4111);
static_assert(offsetof(HostCallbackRecord, reserved2120) == 4120);
static_assert(offsetof(HostCallbackRecord, reserved2124) == 4128);
static_assert(offsetof(HostCallbackRecord, GetColorRgbById) == 4136);
static_assert(offsetof(HostCallbackRecord, GetColorIdByRgb) == 4144);
static_assert(offsetof(HostCallbackRecord, FindSpecialRunEnd) == 4152);
static_assert(offsetof(HostCallbackRecord, FindSpecialRunStart) == 4160);
static_assert(offsetof(HostCallbackRecord, unnamed2144) == 4168);
static_assert(offsetof(HostCallbackRecord, unnamed2148) == 4176);
static_assert(offsetof(HostCallbackRecord, procedure2152) == 4184);
static_assert(offsetof(HostCallbackRecord, address2156) == 4192);
static_assert(offsetof(HostCallbackRecord, address2160) == 4200);
static_assert(offsetof(HostCallbackRecord, procedure2164) == 4208);
static_assert(offsetof(HostCallbackRecord, reserved2168) == 4216);
static_assert(offsetof(HostCallbackRecord, OpenPictureFile) == 4224);
static_assert(offsetof(HostCallbackRecord, ClosePictureFile) == 4232);
static_assert(offsetof(HostCallbackRecord, GetPictureFileName) == 4240);
static_assert(offsetof(HostCallbackRecord, address2184) == 4248);
static_assert(offsetof(HostCallbackRecord, address2188) == 4256);
static_assert(offsetof(HostCallbackRecord, RegisterFrameStyle) == 4264);
static_assert(offsetof(HostCallbackRecord, reserved2196) == 4272);
static_assert(offsetof(HostCallbackRecord, RebuildFontListAll) == 4280);
static_assert(offsetof(HostCallbackRecord, unnamed2204) == 4288);
static_assert(offsetof(HostCallbackRecord, unnamed2208) == 4296);
static_assert(offsetof(HostCallbackRecord, unnamed2212) == 4304);
static_assert(offsetof(HostCallbackRecord, unnamed2216) == 4312);
static_assert(offsetof(HostCallbackRecord, unnamed2220) == 4320);
static_assert(offsetof(HostCallbackRecord, unnamed2224) == 4328);
static_assert(offsetof(HostCallbackRecord, unnamed2228) == 4336);
static_assert(offsetof(HostCallbackRecord, FixedPolygonToShortPolygon) == 4344);
static_assert(offsetof(HostCallbackRecord, CopyFileWithAttributes) == 4352);
static_assert(offsetof(HostCallbackRecord, GetStorySelectionHidden) == 4360);
static_assert(offsetof(HostCallbackRecord, SetStorySelectionHidden) == 4368);
static_assert(offsetof(HostCallbackRecord, DrawItem) == 4376);
static_assert(offsetof(HostCallbackRecord, IsDocumentEditLocked) == 4384);
static_assert(offsetof(HostCallbackRecord, SetDocumentEditLocked) == 4392);
static_assert(offsetof(HostCallbackRecord, GetHyphenationMethodList) == 4400);
static_assert(offsetof(HostCallbackRecord, address2264) == 4408);
static_assert(offsetof(HostCallbackRecord, GetItemBounds) == 4416);
static_assert(offsetof(HostCallbackRecord, GetDocumentTitle) == 4424);
static_assert(offsetof(HostCallbackRecord, SaveDocumentEx) == 4432);
static_assert(offsetof(HostCallbackRecord, RegisterPictureFilterEx) == 4440);
static_assert(offsetof(HostCallbackRecord, RegisterFileFilterEx) == 4448);
static_assert(offsetof(HostCallbackRecord, SharedTextToMeasurement) == 4456);
static_assert(offsetof(HostCallbackRecord, TextToMeasurement) == 4464);
static_assert(offsetof(HostCallbackRecord, MeasurementToSharedText) == 4472);
static_assert(offsetof(HostCallbackRecord, MeasurementToText) == 4480);
static_assert(offsetof(HostCallbackRecord, DispatchMenuCommand) == 4488);
static_assert(offsetof(HostCallbackRecord, GetItemShapeScreenRect) == 4496);
static_assert(offsetof(HostCallbackRecord, GetFramePixelWidth) == 4504);
static_assert(offsetof(HostCallbackRecord, GetExceptionList) == 4512);
static_assert(offsetof(HostCallbackRecord, ReleaseExceptionList) == 4520);
static_assert(offsetof(HostCallbackRecord, UseExceptionList) == 4528);
static_assert(offsetof(HostCallbackRecord, DisposeOffscreenBuffer) == 4536);
static_assert(offsetof(HostCallbackRecord, UnlockOffscreenBuffer) == 4544);
static_assert(offsetof(HostCallbackRecord, DeleteAnchoredItem) == 4552);
static_assert(offsetof(HostCallbackRecord, RegisterFileType) == 4560);
static_assert(offsetof(HostCallbackRecord, LocatePageOfPoint) == 4568);
static_assert(offsetof(HostCallbackRecord, SetModuleDialogItemText) == 4576);
static_assert(offsetof(HostCallbackRecord, RegisterOldModuleIdentityFromResource) == 4584);
static_assert(offsetof(HostCallbackRecord, InsertPagesNow) == 4592);
static_assert(offsetof(HostCallbackRecord, CopyPathInto) == 4600);
static_assert(offsetof(HostCallbackRecord, DuplicatePath) == 4608);
static_assert(offsetof(HostCallbackRecord, SubtractPaths) == 4616);
static_assert(offsetof(HostCallbackRecord, IntersectPaths) == 4624);
static_assert(offsetof(HostCallbackRecord, UnionPaths) == 4632);
static_assert(offsetof(HostCallbackRecord, ExclusiveOrPaths) == 4640);
static_assert(offsetof(HostCallbackRecord, DisposeHandleAndClear) == 4648);
static_assert(offsetof(HostCallbackRecord, IsPathEmpty) == 4656);
static_assert(offsetof(HostCallbackRecord, PathsEqual) == 4664);
static_assert(offsetof(HostCallbackRecord, reserved2396) == 4672);
static_assert(offsetof(HostCallbackRecord, TranslatePath) == 4680);
static_assert(offsetof(HostCallbackRecord, NewPathHandle) == 4688);
static_assert(offsetof(HostCallbackRecord, IsPointInPath) == 4696);
static_assert(offsetof(HostCallbackRecord, PathIntersectsRect) == 4704);
static_assert(offsetof(HostCallbackRecord, SetPathToRect) == 4712);
static_assert(offsetof(HostCallbackRecord, SetPathToRectCorners) == 4720);
static_assert(offsetof(HostCallbackRecord, ClearPath) == 4728);
static_assert(offsetof(HostCallbackRecord, PathFromPolygonFigure) == 4736);
static_assert(offsetof(HostCallbackRecord, IsPathSingleRect) == 4744);
static_assert(offsetof(HostCallbackRecord, ApplyTransformToPath) == 4752);
static_assert(offsetof(HostCallbackRecord, IsDocumentWindow) == 4760);
static_assert(offsetof(HostCallbackRecord, WriteCollectReport) == 4768);
static_assert(offsetof(HostCallbackRecord, WriteModuleFile) == 4776);
static_assert(offsetof(HostCallbackRecord, GetItemShapedBoxRecord) == 4784);
static_assert(offsetof(HostCallbackRecord, ReplaceItemFromShapedBoxRecord) == 4792);
static_assert(offsetof(HostCallbackRecord, NewDefaultShapedBoxRecord) == 4800);
static_assert(offsetof(HostCallbackRecord, DrawTextWithPublishedTransform) == 4808);
static_assert(offsetof(HostCallbackRecord, reserved2468) == 4816);
static_assert(offsetof(HostCallbackRecord, call2472) == 4824);
static_assert(offsetof(HostCallbackRecord, GetFileTypeEntry) == 4826);
static_assert(offsetof(HostCallbackRecord, GetColorComponents) == 4834);
static_assert(offsetof(HostCallbackRecord, RotateItemAboutPoint) == 4842);
static_assert(offsetof(HostCallbackRecord, WritePsFontText) == 4850);
static_assert(offsetof(HostCallbackRecord, OpenExceptionList) == 4858);
static_assert(offsetof(HostCallbackRecord, CloseExceptionList) == 4866);
static_assert(offsetof(HostCallbackRecord, HyphenateWordEx) == 4874);
static_assert(offsetof(HostCallbackRecord, AddException) == 4882);
static_assert(offsetof(HostCallbackRecord, RemoveException) == 4890);
static_assert(offsetof(HostCallbackRecord, CountExceptions) == 4898);
static_assert(offsetof(HostCallbackRecord, GetException) == 4906);
static_assert(offsetof(HostCallbackRecord, IsTextBox) == 4914);
static_assert(offsetof(HostCallbackRecord, IsPictureBox) == 4922);
static_assert(offsetof(HostCallbackRecord, IsPluginItem) == 4930);
static_assert(offsetof(HostCallbackRecord, IsEmptyBox) == 4938);
static_assert(offsetof(HostCallbackRecord, HasRunaroundPath) == 4946);
static_assert(offsetof(HostCallbackRecord, GetRunaroundSubPathCount) == 4954);
static_assert(offsetof(HostCallbackRecord, IsAnchoredItem) == 4962);
static_assert(offsetof(HostCallbackRecord, IsAnchoredBit1Clear) == 4970);
static_assert(offsetof(HostCallbackRecord, IsAnchoredBit1Set) == 4978);
static_assert(offsetof(HostCallbackRecord, IsAnchoredBit2Set) == 4986);
static_assert(offsetof(HostCallbackRecord, GetAnchoredItemCount) == 4994);
static_assert(offsetof(HostCallbackRecord, unnamed2562) == 5002);
static_assert(offsetof(HostCallbackRecord, unnamed2566) == 5010);
static_assert(offsetof(HostCallbackRecord, SendPaletteCallback) == 5018);
static_assert(offsetof(HostCallbackRecord, unnamed2574) == 5026);
static_assert(offsetof(HostCallbackRecord, unnamed2578) == 5034);
static_assert(offsetof(HostCallbackRecord, MoveCurrentItemTo) == 5042);
static_assert(offsetof(HostCallbackRecord, LegacyItemBoxQuery) == 5050);
static_assert(offsetof(HostCallbackRecord, procedure2590) == 5058);
static_assert(offsetof(HostCallbackRecord, procedure2594) == 5066);
static_assert(offsetof(HostCallbackRecord, procedure2598) == 5074);
static_assert(offsetof(HostCallbackRecord, procedure2602) == 5082);
static_assert(offsetof(HostCallbackRecord, procedure2606) == 5090);
static_assert(offsetof(HostCallbackRecord, LegacyGetItemLink) == 5098);
static_assert(offsetof(HostCallbackRecord, LegacySetItemLink) == 5106);
static_assert(offsetof(HostCallbackRecord, CompactDocument) == 5114);
static_assert(offsetof(HostCallbackRecord, GetHyphenationMethod) == 5122);
static_assert(offsetof(HostCallbackRecord, SetHyphenationMethod) == 5130);
static_assert(offsetof(HostCallbackRecord, GetBackupFolderCopy) == 5138);
static_assert(offsetof(HostCallbackRecord, SetBackupFolderData) == 5146);
static_assert(offsetof(HostCallbackRecord, CopyFontListRecord) == 5154);
static_assert(offsetof(HostCallbackRecord, AddFontsToDocument) == 5162);
static_assert(offsetof(HostCallbackRecord, GetDocumentFontList) == 5170);
static_assert(offsetof(HostCallbackRecord, RenderItemsOffscreen) == 5178);
static_assert(offsetof(HostCallbackRecord, GetDuplicateOffset) == 5186);
static_assert(offsetof(HostCallbackRecord, SetDuplicateOffset) == 5194);
static_assert(offsetof(HostCallbackRecord, reserved2662) == 5202);
static_assert(offsetof(HostCallbackRecord, GetGuideColorValues) == 5210);
static_assert(offsetof(HostCallbackRecord, SetGuideColorValues) == 5218);
static_assert(offsetof(HostCallbackRecord, AddItemToLibrary) == 5226);
static_assert(offsetof(HostCallbackRecord, CountLibraryEntries) == 5234);
static_assert(offsetof(HostCallbackRecord, GetLibraryEntryLabel) == 5242);
static_assert(offsetof(HostCallbackRecord, SetLibraryEntryLabel) == 5250);
static_assert(offsetof(HostCallbackRecord, GetCurrentLibrary) == 5258);
static_assert(offsetof(HostCallbackRecord, IsLibraryOpen) == 5266);
static_assert(offsetof(HostCallbackRecord, CollectForOutput) == 5274);
static_assert(offsetof(HostCallbackRecord, GetItemTypeCode) == 5282);
static_assert(offsetof(HostCallbackRecord, GetMasterPageName) == 5290);
static_assert(offsetof(HostCallbackRecord, GetDocumentInfo) == 5298);
static_assert(offsetof(HostCallbackRecord, ComposeBoxLinesEx) == 5306);
static_assert(offsetof(HostCallbackRecord, GetCharRunsOfBoxEx) == 5314);
static_assert(offsetof(HostCallbackRecord, GetParaRunsOfBoxEx) == 5322);
static_assert(offsetof(HostCallbackRecord, GetPublishedHJRecord) == 5330);
static_assert(offsetof(HostCallbackRecord, SetHJRecord) == 5338);
static_assert(offsetof(HostCallbackRecord, GetPageMarginRecord) == 5346);
static_assert(offsetof(HostCallbackRecord, CopyHandleData) == 5354);
static_assert(offsetof(HostCallbackRecord, reserved2742) == 5362);
static_assert(offsetof(HostCallbackRecord, IsValidItem) == 5370);
static_assert(offsetof(HostCallbackRecord, IsImportFilterEnabled) == 5378);
static_assert(offsetof(HostCallbackRecord, InvalidatePictureCaches) == 5386);
static_assert(offsetof(HostCallbackRecord, GetGroupMember) == 5394);
static_assert(offsetof(HostCallbackRecord, RebuildGroupMembers) == 5402);
static_assert(offsetof(HostCallbackRecord, GetItemKindAndShape) == 5410);
static_assert(offsetof(HostCallbackRecord, unnamed2770) == 5418);
static_assert(offsetof(HostCallbackRecord, SelectTextRanges) == 5426);
static_assert(offsetof(HostCallbackRecord, ReflowPictureItem) == 5434);
static_assert(offsetof(HostCallbackRecord, RegionFromPath) == 5442);
static_assert(offsetof(HostCallbackRecord, OutputOptionsBlock) == 5450);
static_assert(offsetof(HostCallbackRecord, reserved2790) == 5458);
static_assert(offsetof(HostCallbackRecord, RunUsageCheck) == 5466);
static_assert(offsetof(HostCallbackRecord, MakeItemArea) == 5474);
static_assert(offsetof(HostCallbackRecord, CopyArea) == 5482);
static_assert(offsetof(HostCallbackRecord, DuplicateArea) == 5490);
static_assert(offsetof(HostCallbackRecord, SubtractAreas) == 5498);
static_assert(offsetof(HostCallbackRecord, IntersectAreas) == 5506);
static_assert(offsetof(HostCallbackRecord, UnionAreas) == 5514);
static_assert(offsetof(HostCallbackRecord, ExclusiveOrAreas) == 5522);
static_assert(offsetof(HostCallbackRecord, DisposeArea) == 5530);
static_assert(offsetof(HostCallbackRecord, IsAreaEmpty) == 5538);
static_assert(offsetof(HostCallbackRecord, AreasEqual) == 5546);
static_assert(offsetof(HostCallbackRecord, InsetArea) == 5554);
static_assert(offsetof(HostCallbackRecord, OffsetArea) == 5562);
static_assert(offsetof(HostCallbackRecord, NewEmptyArea) == 5570);
static_assert(offsetof(HostCallbackRecord, IsPointInArea) == 5578);
static_assert(offsetof(HostCallbackRecord, AreaIntersectsRect) == 5586);
static_assert(offsetof(HostCallbackRecord, SetAreaToRect) == 5594);
static_assert(offsetof(HostCallbackRecord, SetAreaToRectCorners) == 5602);
static_assert(offsetof(HostCallbackRecord, ClearArea) == 5610);
static_assert(offsetof(HostCallbackRecord, MakePolygonArea) == 5618);
static_assert(offsetof(HostCallbackRecord, IsAreaRect) == 5626);
static_assert(offsetof(HostCallbackRecord, TransformArea) == 5634);
static_assert(offsetof(HostCallbackRecord, procedure2882) == 5642);
static_assert(offsetof(HostCallbackRecord, CollectMatchingFiles) == 5650);
static_assert(offsetof(HostCallbackRecord, procedure2890) == 5658);
static_assert(offsetof(HostCallbackRecord, GetActiveWindowHandle) == 5666);
static_assert(offsetof(HostCallbackRecord, unnamed2898) == 5674);
static_assert(offsetof(HostCallbackRecord, MakeItemViewArea) == 5682);
static_assert(offsetof(HostCallbackRecord, MakeRectPath) == 5690);
static_assert(offsetof(HostCallbackRecord, ScalePath) == 5698);
static_assert(offsetof(HostCallbackRecord, SubPathToPolygonRecord) == 5706);
static_assert(offsetof(HostCallbackRecord, InsetAreaByFixed) == 5714);
static_assert(offsetof(HostCallbackRecord, unnamed2922) == 5722);
static_assert(offsetof(HostCallbackRecord, reserved2926) == 5730);
static_assert(offsetof(HostCallbackRecord, ScaleArea) == 5738);
static_assert(offsetof(HostCallbackRecord, MakePolygonAreaEx) == 5746);
static_assert(offsetof(HostCallbackRecord, NewRectPathArea) == 5754);
static_assert(offsetof(HostCallbackRecord, GetAreaBounds) == 5762);
static_assert(offsetof(HostCallbackRecord, SetSelectionDisplay) == 5770);
static_assert(offsetof(HostCallbackRecord, unnamed2950) == 5778);
static_assert(offsetof(HostCallbackRecord, procedure2954) == 5786);
static_assert(offsetof(HostCallbackRecord, OffsetPath) == 5794);
static_assert(offsetof(HostCallbackRecord, value2962) == 5802);
static_assert(offsetof(HostCallbackRecord, FindCharRunAt) == 5804);
static_assert(offsetof(HostCallbackRecord, FindParaRunAt) == 5812);
static_assert(offsetof(HostCallbackRecord, MakeItemShapeArea) == 5820);
static_assert(offsetof(HostCallbackRecord, FindChainBoxAtOffset) == 5828);
static_assert(offsetof(HostCallbackRecord, ScrollTextRangeIntoView) == 5836);
static_assert(offsetof(HostCallbackRecord, value2984) == 5844);
static_assert(offsetof(HostCallbackRecord, SetCurrentToolNumber) == 5852);
static_assert(offsetof(HostCallbackRecord, procedure2992) == 5860);
static_assert(offsetof(HostCallbackRecord, reserved2996) == 5868);
static_assert(offsetof(HostCallbackRecord, unnamed3000) == 5876);
static_assert(offsetof(HostCallbackRecord, reserved3004) == 5884);
static_assert(offsetof(HostCallbackRecord, LoadKeyboardShortcut) == 5892);
static_assert(offsetof(HostCallbackRecord, EnableMenuEntry) == 5900);
static_assert(offsetof(HostCallbackRecord, unnamed3016) == 5908);
static_assert(offsetof(HostCallbackRecord, reserved3020) == 5916);
static_assert(offsetof(HostCallbackRecord, reserved3024) == 5924);
static_assert(offsetof(HostCallbackRecord, AutoSaveDocument) == 5932);
static_assert(offsetof(HostCallbackRecord, unnamed3032) == 5940);
static_assert(offsetof(HostCallbackRecord, unnamed3036) == 5948);
static_assert(offsetof(HostCallbackRecord, unnamed3040) == 5956);
static_assert(offsetof(HostCallbackRecord, unnamed3044) == 5964);
static_assert(offsetof(HostCallbackRecord, unnamed3048) == 5972);
static_assert(offsetof(HostCallbackRecord, unnamed3052) == 5980);
static_assert(offsetof(HostCallbackRecord, unnamed3056) == 5988);
static_assert(offsetof(HostCallbackRecord, unnamed3060) == 5996);
static_assert(offsetof(HostCallbackRecord, unnamed3064) == 6004);
static_assert(offsetof(HostCallbackRecord, unnamed3068) == 6012);
static_assert(offsetof(HostCallbackRecord, unnamed3072) == 6020);
static_assert(offsetof(HostCallbackRecord, unnamed3076) == 6028);
static_assert(offsetof(HostCallbackRecord, unnamed3080) == 6036);
static_assert(offsetof(HostCallbackRecord, unnamed3084) == 6044);
static_assert(offsetof(HostCallbackRecord, unnamed3088) == 6052);
static_assert(offsetof(HostCallbackRecord, unnamed3092) == 6060);
static_assert(offsetof(HostCallbackRecord, unnamed3096) == 6068);
static_assert(offsetof(HostCallbackRecord, unnamed3100) == 6076);
static_assert(offsetof(HostCallbackRecord, unnamed3104) == 6084);
static_assert(offsetof(HostCallbackRecord, unnamed3108) == 6092);
static_assert(offsetof(HostCallbackRecord, unnamed3112) == 6100);
static_assert(offsetof(HostCallbackRecord, unnamed3116) == 6108);
static_assert(offsetof(HostCallbackRecord, unnamed3120) == 6116);
static_assert(offsetof(HostCallbackRecord, unnamed3124) == 6124);
static_assert(offsetof(HostCallbackRecord, unnamed3128) == 6132);
static_assert(offsetof(HostCallbackRecord, unnamed3132) == 6140);
static_assert(offsetof(HostCallbackRecord, unnamed3136) == 6148);
static_assert(offsetof(HostCallbackRecord, unnamed3140) == 6156);
static_assert(offsetof(HostCallbackRecord, unnamed3144) == 6164);
static_assert(offsetof(HostCallbackRecord, unnamed3148) == 6172);
static_assert(offsetof(HostCallbackRecord, unnamed3152) == 6180);
static_assert(offsetof(HostCallbackRecord, unnamed3156) == 6188);
static_assert(offsetof(HostCallbackRecord, unnamed3160) == 6196);
static_assert(offsetof(HostCallbackRecord, unnamed3164) == 6204);
static_assert(offsetof(HostCallbackRecord, unnamed3168) == 6212);
static_assert(offsetof(HostCallbackRecord, unnamed3172) == 6220);
static_assert(offsetof(HostCallbackRecord, unnamed3176) == 6228);
static_assert(offsetof(HostCallbackRecord, unnamed3180) == 6236);
static_assert(offsetof(HostCallbackRecord, unnamed3184) == 6244);
static_assert(offsetof(HostCallbackRecord, unnamed3188) == 6252);
static_assert(offsetof(HostCallbackRecord, unnamed3192) == 6260);
static_assert(offsetof(HostCallbackRecord, unnamed3196) == 6268);
static_assert(offsetof(HostCallbackRecord, unnamed3200) == 6276);
static_assert(offsetof(HostCallbackRecord, unnamed3204) == 6284);
static_assert(offsetof(HostCallbackRecord, unnamed3208) == 6292);
static_assert(offsetof(HostCallbackRecord, unnamed3212) == 6300);
static_assert(offsetof(HostCallbackRecord, ReadItemTaggedData) == 6308);
static_assert(offsetof(HostCallbackRecord, NewOffscreenBuffer) == 6316);
static_assert(offsetof(HostCallbackRecord, GetItemScreenRect) == 6324);
static_assert(offsetof(HostCallbackRecord, procedure3228) == 6332);
static_assert(offsetof(HostCallbackRecord, ReplaceStoryFromPublishedLines) == 6340);
static_assert(offsetof(HostCallbackRecord, MakeTableGrid) == 6348);
static_assert(offsetof(HostCallbackRecord, LayoutPublishedTableCells) == 6356);
static_assert(offsetof(HostCallbackRecord, GetTableGroup) == 6364);
static_assert(offsetof(HostCallbackRecord, GetTableDims) == 6372);
static_assert(offsetof(HostCallbackRecord, GetTableCellPosition) == 6380);
static_assert(offsetof(HostCallbackRecord, GetTableFirstCell) == 6388);
static_assert(offsetof(HostCallbackRecord, GetTableCell) == 6396);
static_assert(offsetof(HostCallbackRecord, GetTableCellRecord) == 6404);
static_assert(offsetof(HostCallbackRecord, GetTableCellFlag) == 6412);
static_assert(offsetof(HostCallbackRecord, InvertTableCellFrame) == 6420);
static_assert(offsetof(HostCallbackRecord, SetTableCellValue) == 6428);
static_assert(offsetof(HostCallbackRecord, InvertTableCellIfFlagged) == 6436);
static_assert(offsetof(HostCallbackRecord, SplitTableCellRects) == 6444);
static_assert(offsetof(HostCallbackRecord, InsertTableRows) == 6452);
static_assert(offsetof(HostCallbackRecord, InsertTableColumns) == 6460);
static_assert(offsetof(HostCallbackRecord, DeleteTableRows) == 6468);
static_assert(offsetof(HostCallbackRecord, DeleteTableColumns) == 6476);
static_assert(offsetof(HostCallbackRecord, InsertTableRowAt) == 6484);
static_assert(offsetof(HostCallbackRecord, InsertTableColumnAt) == 6492);
static_assert(offsetof(HostCallbackRecord, RelayoutTable) == 6500);
static_assert(offsetof(HostCallbackRecord, RemoveTableCells) == 6508);
static_assert(offsetof(HostCallbackRecord, GetDefaultCellRect) == 6516);
static_assert(offsetof(HostCallbackRecord, RepairTableGroup) == 6524);
static_assert(offsetof(HostCallbackRecord, GetTableCellRects) == 6532);
static_assert(offsetof(HostCallbackRecord, IsTableCellShared) == 6540);
static_assert(offsetof(HostCallbackRecord, procedure3336) == 6548);
static_assert(offsetof(HostCallbackRecord, GetItemOutsetValue) == 6556);
static_assert(offsetof(HostCallbackRecord, SetItemOutsetValue) == 6564);
static_assert(offsetof(HostCallbackRecord, SetItemRunaroundRecord) == 6572);
static_assert(offsetof(HostCallbackRecord, MergeTableCells) == 6580);
static_assert(offsetof(HostCallbackRecord, SelectTableCells) == 6588);
static_assert(offsetof(HostCallbackRecord, RunMissingFontsDialog) == 6596);
static_assert(offsetof(HostCallbackRecord, CheckDocumentFonts) == 6604);
static_assert(offsetof(HostCallbackRecord, procedure3368) == 6612);
static_assert(offsetof(HostCallbackRecord, GetTableSelection) == 6620);
static_assert(offsetof(HostCallbackRecord, SetTableSelection) == 6628);
static_assert(offsetof(HostCallbackRecord, GetTableColumnWidths) == 6636);
static_assert(offsetof(HostCallbackRecord, SetTableColumnWidths) == 6644);
static_assert(offsetof(HostCallbackRecord, GetTableRowRange) == 6652);
static_assert(offsetof(HostCallbackRecord, SetTableRowHeights) == 6660);
static_assert(offsetof(HostCallbackRecord, GetProgramVersion) == 6668);
static_assert(offsetof(HostCallbackRecord, GetTableGridRect) == 6676);
static_assert(offsetof(HostCallbackRecord, SetTableGridRect) == 6684);
static_assert(offsetof(HostCallbackRecord, MarkPictureRecentlyUsed) == 6692);
static_assert(offsetof(HostCallbackRecord, LoadPictureData) == 6700);
static_assert(offsetof(HostCallbackRecord, DocumentOpen) == 6708);
static_assert(offsetof(HostCallbackRecord, ReloadItemContent) == 6716);
static_assert(offsetof(HostCallbackRecord, procedure3424) == 6724);
static_assert(offsetof(HostCallbackRecord, unnamed3428) == 6732);
static_assert(offsetof(HostCallbackRecord, unnamed3432) == 6740);
static_assert(offsetof(HostCallbackRecord, unnamed3436) == 6748);
static_assert(offsetof(HostCallbackRecord, SetItemName) == 6756);
static_assert(offsetof(HostCallbackRecord, GetItemName) == 6764);
static_assert(offsetof(HostCallbackRecord, FindItemByName) == 6772);
static_assert(offsetof(HostCallbackRecord, EnsureItemId) == 6780);
static_assert(offsetof(HostCallbackRecord, SnapCursorToGuides) == 6788);
static_assert(offsetof(HostCallbackRecord, SnapMouseToGuides) == 6796);
static_assert(offsetof(HostCallbackRecord, GetItemOutlinePath) == 6804);
static_assert(offsetof(HostCallbackRecord, BeginOffscreenPort) == 6812);
static_assert(offsetof(HostCallbackRecord, EndOffscreenPort) == 6820);
static_assert(offsetof(HostCallbackRecord, SelectOffscreenBuffer) == 6828);
static_assert(offsetof(HostCallbackRecord, unnamed3480) == 6836);
static_assert(offsetof(HostCallbackRecord, unnamed3484) == 6844);
static_assert(offsetof(HostCallbackRecord, value3488) == 6852);
static_assert(offsetof(HostCallbackRecord, value3492) == 6860);
static_assert(offsetof(HostCallbackRecord, value3496) == 6868);
static_assert(offsetof(HostCallbackRecord, NewOffscreenDevice) == 6876);
static_assert(offsetof(HostCallbackRecord, ReleaseOffscreenDevice) == 6884);
static_assert(offsetof(HostCallbackRecord, GetConstantOne) == 6892);
static_assert(offsetof(HostCallbackRecord, unnamed3512) == 6900);
static_assert(offsetof(HostCallbackRecord, reserved3516) == 6908);
static_assert(offsetof(HostCallbackRecord, procedure3520) == 6916);
static_assert(offsetof(HostCallbackRecord, unnamed3524) == 6924);
static_assert(offsetof(HostCallbackRecord, reserved3528) == 6932);
static_assert(offsetof(HostCallbackRecord, procedure3532) == 6940);
static_assert(offsetof(HostCallbackRecord, unnamed3536) == 6948);
static_assert(offsetof(HostCallbackRecord, unnamed3540) == 6956);
static_assert(offsetof(HostCallbackRecord, procedure3544) == 6964);
static_assert(offsetof(HostCallbackRecord, GetItemId) == 6972);
static_assert(offsetof(HostCallbackRecord, MatchFileTypeFilter) == 6980);
static_assert(offsetof(HostCallbackRecord, value3556) == 6988);
static_assert(offsetof(HostCallbackRecord, GetItemSpreadIndex) == 6992);
static_assert(offsetof(HostCallbackRecord, SetMasterPageView) == 7000);
static_assert(offsetof(HostCallbackRecord, FindItemById) == 7008);
static_assert(offsetof(HostCallbackRecord, SetItemId) == 7016);
static_assert(offsetof(HostCallbackRecord, ZoomDocumentView) == 7024);
static_assert(offsetof(HostCallbackRecord, unnamed3580) == 7032);
static_assert(offsetof(HostCallbackRecord, unnamed3584) == 7040);
static_assert(offsetof(HostCallbackRecord, GetComposedLine) == 7048);
static_assert(offsetof(HostCallbackRecord, value3592) == 7056);
static_assert(offsetof(HostCallbackRecord, value3596) == 7060);

// The place of each position of the 32-bit form in this one.
struct HostRecordPlace {
    std::uint16_t oldOffset;
    std::uint16_t newOffset;
    std::uint8_t oldWidth;
    std::uint8_t newWidth;
};
inline constexpr HostRecordPlace kHostRecordPlaces[] = {
    {0, 0, 2, 2},
    {2, 2, 2, 2},
    {4, 4, 4, 4},
    {8, 8, 4, 8},
    {12, 16, 4, 4},
    {18, 22, 1, 1},
    {19, 23, 1, 1},
    {20, 24, 2, 2},
    {22, 26, 2, 2},
    {24, 28, 2, 2},
    {26, 30, 40, 40},
    {66, 70, 2, 2},
    {68, 72, 4, 8},
    {72, 80, 4, 8},
    {76, 88, 4, 8},
    {80, 96, 4, 8},
    {84, 104, 4, 8},
    {88, 112, 4, 8},
    {92, 120, 4, 8},
    {96, 128, 4, 8},
    {100, 136, 4, 8},
    {104, 144, 4, 8},
    {108, 152, 4, 8},
    {112, 160, 4, 8},
    {116, 168, 4, 8},
    {120, 176, 4, 8},
    {124, 184, 4, 8},
    {128, 192, 4, 8},
    {132, 200, 1, 1},
    {133, 201, 1, 1},
    {134, 202, 4, 8},
    {138, 210, 2, 2},
    {140, 212, 2, 2},
    {142, 214, 4, 8},
    {146, 222, 4, 8},
    {150, 230, 4, 8},
    {154, 238, 4, 8},
    {158, 246, 4, 8},
    {162, 254, 4, 8},
    {166, 262, 4, 8},
    {170, 270, 4, 8},
    {174, 278, 4, 8},
    {182, 290, 4, 8},
    {186, 298, 4, 8},
    {194, 310, 4, 8},
    {198, 318, 4, 8},
    {202, 326, 2, 2},
    {210, 334, 4, 8},
    {214, 342, 4, 8},
    {218, 350, 4, 8},
    {222, 358, 4, 8},
    {226, 366, 4, 8},
    {230, 374, 4, 8},
    {234, 382, 4, 8},
    {238, 390, 4, 8},
    {242, 398, 4, 8},
    {246, 406, 4, 8},
    {250, 414, 4, 8},
    {254, 422, 4, 8},
    {258, 430, 4, 8},
    {262, 438, 4, 8},
    {266, 446, 4, 8},
    {270, 454, 4, 8},
    {274, 462, 4, 8},
    {278, 470, 4, 8},
    {282, 478, 4, 8},
    {286, 486, 4, 8},
    {290, 494, 4, 8},
    {294, 502, 4, 8},
    {298, 510, 4, 8},
    {302, 518, 4, 8},
    {306, 526, 4, 8},
    {310, 534, 4, 8},
    {314, 542, 4, 8},
    {318, 550, 4, 8},
    {322, 558, 4, 8},
    {326, 566, 4, 8},
    {330, 574, 4, 8},
    {334, 582, 4, 8},
    {338, 590, 4, 8},
    {342, 598, 4, 8},
    {346, 606, 4, 8},
    {350, 614, 4, 8},
    {354, 622, 4, 8},
    {358, 630, 4, 8},
    {362, 638, 4, 8},
    {366, 646, 4, 8},
    {370, 654, 4, 8},
    {374, 662, 4, 8},
    {378, 670, 4, 8},
    {382, 678, 4, 8},
    {386, 686, 4, 8},
    {390, 694, 4, 8},
    {394, 702, 4, 8},
    {398, 710, 4, 8},
    {402, 718, 4, 8},
    {406, 726, 4, 8},
    {410, 734, 4, 8},
    {414, 742, 4, 8},
    {418, 750, 4, 8},
    {422, 758, 4, 8},
    {426, 766, 4, 8},
    {430, 774, 4, 8},
    {434, 782, 4, 8},
    {438, 790, 4, 8},
    {442, 798, 4, 8},
    {446, 806, 4, 8},
    {450, 814, 4, 8},
    {454, 822, 4, 8},
    {458, 830, 4, 8},
    {462, 838, 4, 8},
    {466, 846, 4, 8},
    {470, 854, 4, 8},
    {474, 862, 4, 8},
    {478, 870, 4, 8},
    {482, 878, 4, 8},
    {486, 886, 4, 8},
    {490, 894, 4, 8},
    {494, 902, 4, 8},
    {498, 910, 4, 8},
    {502, 918, 4, 8},
    {506, 926, 4, 8},
    {510, 934, 4, 8},
    {514, 942, 4, 8},
    {518, 950, 4, 8},
    {522, 958, 4, 8},
    {526, 966, 4, 8},
    {530, 974, 4, 8},
    {534, 982, 4, 8},
    {538, 990, 4, 8},
    {542, 998, 4, 8},
    {546, 1006, 4, 8},
    {550, 1014, 4, 8},
    {554, 1022, 4, 8},
    {558, 1030, 4, 8},
    {562, 1038, 4, 8},
    {566, 1046, 4, 8},
    {570, 1054, 4, 8},
    {574, 1062, 4, 8},
    {578, 1070, 4, 8},
    {582, 1078, 4, 8},
    {586, 1086, 4, 8},
    {590, 1094, 4, 8},
    {594, 1102, 4, 8},
    {598, 1110, 4, 8},
    {602, 1118, 4, 8},
    {606, 1126, 4, 8},
    {610, 1134, 4, 8},
    {614, 1142, 4, 8},
    {618, 1150, 4, 8},
    {622, 1158, 4, 8},
    {626, 1166, 4, 8},
    {630, 1174, 4, 8},
    {634, 1182, 4, 8},
    {638, 1190, 4, 8},
    {642, 1198, 4, 8},
    {646, 1206, 4, 8},
    {650, 1214, 4, 8},
    {654, 1222, 4, 8},
    {658, 1230, 4, 8},
    {662, 1238, 4, 8},
    {666, 1246, 4, 8},
    {670, 1254, 4, 8},
    {674, 1262, 4, 8},
    {678, 1270, 4, 8},
    {682, 1278, 4, 8},
    {686, 1286, 4, 8},
    {690, 1294, 4, 8},
    {694, 1302, 4, 8},
    {698, 1310, 4, 8},
    {702, 1318, 4, 8},
    {706, 1326, 4, 8},
    {710, 1334, 4, 8},
    {714, 1342, 4, 8},
    {718, 1350, 4, 8},
    {722, 1358, 4, 8},
    {726, 1366, 4, 8},
    {730, 1374, 4, 8},
    {734, 1382, 4, 8},
    {738, 1390, 4, 8},
    {742, 1398, 4, 8},
    {746, 1406, 4, 8},
    {750, 1414, 4, 8},
    {754, 1422, 4, 8},
    {758, 1430, 4, 8},
    {762, 1438, 4, 8},
    {766, 1446, 4, 8},
    {770, 1454, 4, 8},
    {774, 1462, 4, 8},
    {778, 1470, 4, 8},
    {782, 1478, 4, 8},
    {786, 1486, 4, 8},
    {790, 1494, 4, 8},
    {794, 1502, 4, 8},
    {798, 1510, 4, 8},
    {802, 1518, 4, 8},
    {806, 1526, 4, 8},
    {810, 1534, 4, 8},
    {814, 1542, 4, 8},
    {818, 1550, 4, 8},
    {822, 1558, 4, 8},
    {826, 1566, 4, 8},
    {830, 1574, 4, 8},
    {834, 1582, 4, 8},
    {838, 1590, 4, 8},
    {842, 1598, 4, 8},
    {846, 1606, 4, 8},
    {850, 1614, 4, 8},
    {854, 1622, 4, 8},
    {858, 1630, 4, 8},
    {862, 1638, 4, 8},
    {866, 1646, 4, 8},
    {870, 1654, 4, 8},
    {874, 1662, 4, 8},
    {878, 1670, 4, 8},
    {882, 1678, 4, 8},
    {886, 1686, 4, 8},
    {890, 1694, 4, 8},
    {894, 1702, 4, 8},
    {898, 1710, 4, 8},
    {902, 1718, 4, 8},
    {906, 1726, 4, 8},
    {910, 1734, 4, 8},
    {914, 1742, 4, 8},
    {918, 1750, 4, 8},
    {922, 1758, 4, 8},
    {926, 1766, 4, 8},
    {930, 1774, 4, 8},
    {934, 1782, 4, 8},
    {938, 1790, 4, 8},
    {942, 1798, 4, 8},
    {946, 1806, 4, 8},
    {950, 1814, 4, 8},
    {954, 1822, 4, 8},
    {958, 1830, 4, 8},
    {962, 1838, 4, 8},
    {966, 1846, 4, 8},
    {970, 1854, 4, 8},
    {974, 1862, 4, 8},
    {978, 1870, 4, 8},
    {982, 1878, 4, 8},
    {986, 1886, 4, 8},
    {990, 1894, 4, 8},
    {994, 1902, 4, 8},
    {998, 1910, 4, 8},
    {1002, 1918, 4, 8},
    {1006, 1926, 4, 8},
    {1010, 1934, 4, 8},
    {1014, 1942, 4, 8},
    {1018, 1950, 4, 8},
    {1022, 1958, 4, 8},
    {1026, 1966, 4, 8},
    {1030, 1974, 4, 8},
    {1034, 1982, 4, 8},
    {1038, 1990, 4, 8},
    {1042, 1998, 4, 8},
    {1046, 2006, 4, 8},
    {1050, 2014, 4, 8},
    {1054, 2022, 4, 8},
    {1058, 2030, 4, 8},
    {1062, 2038, 4, 8},
    {1066, 2046, 4, 8},
    {1070, 2054, 4, 8},
    {1074, 2062, 4, 8},
    {1078, 2070, 4, 8},
    {1082, 2078, 4, 8},
    {1086, 2086, 4, 8},
    {1090, 2094, 4, 8},
    {1094, 2102, 4, 8},
    {1098, 2110, 4, 8},
    {1102, 2118, 4, 8},
    {1106, 2126, 4, 8},
    {1110, 2134, 4, 8},
    {1114, 2142, 4, 8},
    {1118, 2150, 4, 8},
    {1122, 2158, 4, 8},
    {1126, 2166, 4, 8},
    {1130, 2174, 4, 8},
    {1134, 2182, 4, 8},
    {1138, 2190, 4, 8},
    {1142, 2198, 4, 8},
    {1146, 2206, 4, 8},
    {1150, 2214, 4, 8},
    {1154, 2222, 4, 8},
    {1158, 2230, 4, 8},
    {1162, 2238, 4, 8},
    {1166, 2246, 4, 8},
    {1170, 2254, 4, 8},
    {1174, 2262, 4, 8},
    {1178, 2270, 4, 8},
    {1182, 2278, 4, 8},
    {1186, 2286, 4, 8},
    {1190, 2294, 4, 8},
    {1194, 2302, 4, 8},
    {1198, 2310, 4, 8},
    {1202, 2318, 1, 1},
    {1204, 2320, 4, 8},
    {1208, 2328, 4, 8},
    {1212, 2336, 4, 8},
    {1216, 2344, 4, 8},
    {1220, 2352, 4, 8},
    {1224, 2360, 4, 8},
    {1228, 2368, 4, 8},
    {1232, 2376, 4, 8},
    {1236, 2384, 4, 8},
    {1240, 2392, 4, 8},
    {1244, 2400, 4, 8},
    {1248, 2408, 4, 8},
    {1252, 2416, 4, 8},
    {1256, 2424, 4, 8},
    {1260, 2432, 4, 8},
    {1264, 2440, 4, 8},
    {1268, 2448, 4, 8},
    {1272, 2456, 4, 8},
    {1276, 2464, 4, 8},
    {1280, 2472, 4, 8},
    {1284, 2480, 4, 8},
    {1288, 2488, 4, 8},
    {1292, 2496, 4, 8},
    {1296, 2504, 4, 8},
    {1300, 2512, 4, 8},
    {1304, 2520, 4, 8},
    {1308, 2528, 4, 8},
    {1312, 2536, 4, 8},
    {1316, 2544, 4, 8},
    {1320, 2552, 4, 8},
    {1324, 2560, 4, 8},
    {1328, 2568, 4, 8},
    {1332, 2576, 4, 8},
    {1336, 2584, 4, 8},
    {1340, 2592, 4, 8},
    {1344, 2600, 4, 8},
    {1348, 2608, 4, 8},
    {1352, 2616, 4, 8},
    {1356, 2624, 4, 8},
    {1360, 2632, 4, 8},
    {1364, 2640, 4, 8},
    {1368, 2648, 4, 8},
    {1372, 2656, 4, 8},
    {1376, 2664, 4, 8},
    {1380, 2672, 4, 8},
    {1384, 2680, 4, 8},
    {1388, 2688, 4, 8},
    {1392, 2696, 4, 8},
    {1396, 2704, 4, 8},
    {1400, 2712, 4, 8},
    {1404, 2720, 4, 8},
    {1408, 2728, 4, 8},
    {1412, 2736, 4, 8},
    {1416, 2744, 4, 8},
    {1420, 2752, 4, 8},
    {1424, 2760, 4, 8},
    {1428, 2768, 4, 8},
    {1432, 2776, 4, 8},
    {1436, 2784, 4, 8},
    {1440, 2792, 4, 8},
    {1444, 2800, 4, 8},
    {1448, 2808, 4, 8},
    {1452, 2816, 4, 8},
    {1456, 2824, 4, 8},
    {1460, 2832, 4, 8},
    {1464, 2840, 4, 8},
    {1468, 2848, 4, 8},
    {1472, 2856, 4, 8},
    {1476, 2864, 4, 8},
    {1480, 2872, 4, 4},
    {1484, 2876, 4, 4},
    {1488, 2880, 4, 4},
    {1492, 2884, 4, 8},
    {1496, 2892, 4, 8},
    {1500, 2900, 4, 8},
    {1504, 2908, 4, 8},
    {1508, 2916, 4, 8},
    {1512, 2924, 4, 8},
    {1516, 2932, 4, 8},
    {1520, 2940, 4, 8},
    {1524, 2948, 4, 8},
    {1528, 2956, 4, 8},
    {1532, 2964, 4, 8},
    {1536, 2972, 4, 8},
    {1540, 2980, 4, 8},
    {1544, 2988, 4, 8},
    {1548, 2996, 4, 8},
    {1552, 3004, 4, 8},
    {1556, 3012, 4, 8},
    {1560, 3020, 4, 8},
    {1564, 3028, 4, 8},
    {1568, 3036, 4, 8},
    {1572, 3044, 4, 8},
    {1576, 3052, 4, 8},
    {1580, 3060, 4, 8},
    {1584, 3068, 4, 8},
    {1588, 3076, 4, 8},
    {1592, 3084, 4, 8},
    {1596, 3092, 4, 8},
    {1600, 3100, 4, 8},
    {1604, 3108, 4, 8},
    {1608, 3116, 4, 8},
    {1612, 3124, 4, 8},
    {1616, 3132, 4, 8},
    {1620, 3140, 4, 8},
    {1624, 3148, 4, 8},
    {1628, 3156, 4, 8},
    {1632, 3164, 4, 8},
    {1636, 3172, 4, 8},
    {1640, 3180, 4, 8},
    {1644, 3188, 4, 8},
    {1648, 3196, 4, 8},
    {1652, 3204, 4, 8},
    {1656, 3212, 4, 8},
    {1660, 3220, 4, 8},
    {1664, 3228, 4, 8},
    {1668, 3236, 4, 8},
    {1672, 3244, 4, 8},
    {1676, 3252, 4, 8},
    {1680, 3260, 4, 8},
    {1684, 3268, 4, 8},
    {1688, 3276, 4, 8},
    {1692, 3284, 4, 8},
    {1696, 3292, 4, 8},
    {1700, 3300, 4, 8},
    {1704, 3308, 4, 8},
    {1708, 3316, 4, 8},
    {1712, 3324, 4, 8},
    {1716, 3332, 4, 8},
    {1720, 3340, 4, 8},
    {1724, 3348, 4, 8},
    {1728, 3356, 4, 8},
    {1732, 3364, 4, 8},
    {1736, 3372, 4, 8},
    {1740, 3380, 4, 8},
    {1744, 3388, 4, 8},
    {1748, 3396, 4, 8},
    {1752, 3404, 4, 8},
    {1756, 3412, 4, 8},
    {1760, 3420, 4, 8},
    {1764, 3428, 4, 8},
    {1768, 3436, 4, 8},
    {1772, 3444, 4, 8},
    {1776, 3452, 4, 8},
    {1780, 3460, 4, 8},
    {1784, 3468, 4, 8},
    {1788, 3476, 4, 8},
    {1792, 3484, 4, 8},
    {1796, 3492, 2, 2},
    {1798, 3494, 2, 2},
    {1800, 3496, 4, 8},
    {1804, 3504, 4, 8},
    {1808, 3512, 4, 8},
    {1812, 3520, 4, 8},
    {1816, 3528, 4, 8},
    {1820, 3536, 4, 8},
    {1824, 3544, 4, 8},
    {1828, 3552, 4, 8},
    {1832, 3560, 4, 8},
    {1836, 3568, 4, 8},
    {1840, 3576, 4, 8},
    {1844, 3584, 4, 8},
    {1848, 3592, 4, 8},
    {1852, 3600, 4, 8},
    {1856, 3608, 4, 8},
    {1860, 3616, 4, 8},
    {1864, 3624, 4, 8},
    {1868, 3632, 4, 8},
    {1872, 3640, 4, 8},
    {1876, 3648, 4, 8},
    {1880, 3656, 4, 8},
    {1884, 3664, 4, 8},
    {1888, 3672, 4, 8},
    {1892, 3680, 4, 8},
    {1896, 3688, 4, 8},
    {1900, 3696, 4, 8},
    {1904, 3704, 4, 8},
    {1908, 3712, 4, 8},
    {1912, 3720, 4, 8},
    {1916, 3728, 4, 8},
    {1920, 3736, 4, 8},
    {1924, 3744, 4, 8},
    {1928, 3752, 4, 8},
    {1932, 3760, 4, 8},
    {1936, 3768, 4, 8},
    {1940, 3776, 4, 8},
    {1944, 3784, 4, 8},
    {1948, 3792, 4, 8},
    {1952, 3800, 4, 8},
    {1956, 3808, 4, 8},
    {1960, 3816, 4, 8},
    {1964, 3824, 4, 8},
    {1968, 3832, 4, 8},
    {1972, 3840, 4, 8},
    {1976, 3848, 4, 8},
    {1980, 3856, 4, 8},
    {1984, 3864, 4, 8},
    {1988, 3872, 4, 8},
    {1992, 3880, 4, 8},
    {1996, 3888, 4, 4},
    {2000, 3892, 4, 8},
    {2004, 3900, 4, 8},
    {2008, 3908, 4, 4},
    {2012, 3912, 4, 4},
    {2016, 3916, 4, 8},
    {2020, 3924, 4, 8},
    {2024, 3932, 4, 8},
    {2028, 3940, 4, 8},
    {2032, 3948, 1, 1},
    {2034, 3950, 4, 8},
    {2038, 3958, 4, 8},
    {2042, 3966, 4, 8},
    {2046, 3974, 4, 8},
    {2050, 3982, 4, 8},
    {2054, 3990, 4, 8},
    {2058, 3998, 4, 8},
    {2062, 4006, 4, 8},
    {2066, 4014, 4, 8},
    {2070, 4022, 4, 8},
    {2074, 4030, 4, 8},
    {2078, 4038, 4, 8},
    {2082, 4046, 4, 8},
    {2086, 4054, 4, 8},
    {2090, 4062, 4, 8},
    {2094, 4070, 4, 8},
    {2098, 4078, 4, 8},
    {2102, 4086, 4, 8},
    {2106, 4094, 4, 8},
    {2110, 4102, 4, 8},
    {2114, 4110, 1, 1},
    {2115, 4111, 4, 8},
    {2120, 4120, 4, 8},
    {2124, 4128, 4, 8},
    {2128, 4136, 4, 8},
    {2132, 4144, 4, 8},
    {2136, 4152, 4, 8},
    {2140, 4160, 4, 8},
    {2144, 4168, 4, 8},
    {2148, 4176, 4, 8},
    {2152, 4184, 4, 8},
    {2156, 4192, 4, 8},
    {2160, 4200, 4, 8},
    {2164, 4208, 4, 8},
    {2168, 4216, 4, 8},
    {2172, 4224, 4, 8},
    {2176, 4232, 4, 8},
    {2180, 4240, 4, 8},
    {2184, 4248, 4, 8},
    {2188, 4256, 4, 8},
    {2192, 4264, 4, 8},
    {2196, 4272, 4, 8},
    {2200, 4280, 4, 8},
    {2204, 4288, 4, 8},
    {2208, 4296, 4, 8},
    {2212, 4304, 4, 8},
    {2216, 4312, 4, 8},
    {2220, 4320, 4, 8},
    {2224, 4328, 4, 8},
    {2228, 4336, 4, 8},
    {2232, 4344, 4, 8},
    {2236, 4352, 4, 8},
    {2240, 4360, 4, 8},
    {2244, 4368, 4, 8},
    {2248, 4376, 4, 8},
    {2252, 4384, 4, 8},
    {2256, 4392, 4, 8},
    {2260, 4400, 4, 8},
    {2264, 4408, 4, 8},
    {2268, 4416, 4, 8},
    {2272, 4424, 4, 8},
    {2276, 4432, 4, 8},
    {2280, 4440, 4, 8},
    {2284, 4448, 4, 8},
    {2288, 4456, 4, 8},
    {2292, 4464, 4, 8},
    {2296, 4472, 4, 8},
    {2300, 4480, 4, 8},
    {2304, 4488, 4, 8},
    {2308, 4496, 4, 8},
    {2312, 4504, 4, 8},
    {2316, 4512, 4, 8},
    {2320, 4520, 4, 8},
    {2324, 4528, 4, 8},
    {2328, 4536, 4, 8},
    {2332, 4544, 4, 8},
    {2336, 4552, 4, 8},
    {2340, 4560, 4, 8},
    {2344, 4568, 4, 8},
    {2348, 4576, 4, 8},
    {2352, 4584, 4, 8},
    {2356, 4592, 4, 8},
    {2360, 4600, 4, 8},
    {2364, 4608, 4, 8},
    {2368, 4616, 4, 8},
    {2372, 4624, 4, 8},
    {2376, 4632, 4, 8},
    {2380, 4640, 4, 8},
    {2384, 4648, 4, 8},
    {2388, 4656, 4, 8},
    {2392, 4664, 4, 8},
    {2396, 4672, 4, 8},
    {2400, 4680, 4, 8},
    {2404, 4688, 4, 8},
    {2408, 4696, 4, 8},
    {2412, 4704, 4, 8},
    {2416, 4712, 4, 8},
    {2420, 4720, 4, 8},
    {2424, 4728, 4, 8},
    {2428, 4736, 4, 8},
    {2432, 4744, 4, 8},
    {2436, 4752, 4, 8},
    {2440, 4760, 4, 8},
    {2444, 4768, 4, 8},
    {2448, 4776, 4, 8},
    {2452, 4784, 4, 8},
    {2456, 4792, 4, 8},
    {2460, 4800, 4, 8},
    {2464, 4808, 4, 8},
    {2468, 4816, 4, 8},
    {2472, 4824, 2, 2},
    {2474, 4826, 4, 8},
    {2478, 4834, 4, 8},
    {2482, 4842, 4, 8},
    {2486, 4850, 4, 8},
    {2490, 4858, 4, 8},
    {2494, 4866, 4, 8},
    {2498, 4874, 4, 8},
    {2502, 4882, 4, 8},
    {2506, 4890, 4, 8},
    {2510, 4898, 4, 8},
    {2514, 4906, 4, 8},
    {2518, 4914, 4, 8},
    {2522, 4922, 4, 8},
    {2526, 4930, 4, 8},
    {2530, 4938, 4, 8},
    {2534, 4946, 4, 8},
    {2538, 4954, 4, 8},
    {2542, 4962, 4, 8},
    {2546, 4970, 4, 8},
    {2550, 4978, 4, 8},
    {2554, 4986, 4, 8},
    {2558, 4994, 4, 8},
    {2562, 5002, 4, 8},
    {2566, 5010, 4, 8},
    {2570, 5018, 4, 8},
    {2574, 5026, 4, 8},
    {2578, 5034, 4, 8},
    {2582, 5042, 4, 8},
    {2586, 5050, 4, 8},
    {2590, 5058, 4, 8},
    {2594, 5066, 4, 8},
    {2598, 5074, 4, 8},
    {2602, 5082, 4, 8},
    {2606, 5090, 4, 8},
    {2610, 5098, 4, 8},
    {2614, 5106, 4, 8},
    {2618, 5114, 4, 8},
    {2622, 5122, 4, 8},
    {2626, 5130, 4, 8},
    {2630, 5138, 4, 8},
    {2634, 5146, 4, 8},
    {2638, 5154, 4, 8},
    {2642, 5162, 4, 8},
    {2646, 5170, 4, 8},
    {2650, 5178, 4, 8},
    {2654, 5186, 4, 8},
    {2658, 5194, 4, 8},
    {2662, 5202, 4, 8},
    {2666, 5210, 4, 8},
    {2670, 5218, 4, 8},
    {2674, 5226, 4, 8},
    {2678, 5234, 4, 8},
    {2682, 5242, 4, 8},
    {2686, 5250, 4, 8},
    {2690, 5258, 4, 8},
    {2694, 5266, 4, 8},
    {2698, 5274, 4, 8},
    {2702, 5282, 4, 8},
    {2706, 5290, 4, 8},
    {2710, 5298, 4, 8},
    {2714, 5306, 4, 8},
    {2718, 5314, 4, 8},
    {2722, 5322, 4, 8},
    {2726, 5330, 4, 8},
    {2730, 5338, 4, 8},
    {2734, 5346, 4, 8},
    {2738, 5354, 4, 8},
    {2742, 5362, 4, 8},
    {2746, 5370, 4, 8},
    {2750, 5378, 4, 8},
    {2754, 5386, 4, 8},
    {2758, 5394, 4, 8},
    {2762, 5402, 4, 8},
    {2766, 5410, 4, 8},
    {2770, 5418, 4, 8},
    {2774, 5426, 4, 8},
    {2778, 5434, 4, 8},
    {2782, 5442, 4, 8},
    {2786, 5450, 4, 8},
    {2790, 5458, 4, 8},
    {2794, 5466, 4, 8},
    {2798, 5474, 4, 8},
    {2802, 5482, 4, 8},
    {2806, 5490, 4, 8},
    {2810, 5498, 4, 8},
    {2814, 5506, 4, 8},
    {2818, 5514, 4, 8},
    {2822, 5522, 4, 8},
    {2826, 5530, 4, 8},
    {2830, 5538, 4, 8},
    {2834, 5546, 4, 8},
    {2838, 5554, 4, 8},
    {2842, 5562, 4, 8},
    {2846, 5570, 4, 8},
    {2850, 5578, 4, 8},
    {2854, 5586, 4, 8},
    {2858, 5594, 4, 8},
    {2862, 5602, 4, 8},
    {2866, 5610, 4, 8},
    {2870, 5618, 4, 8},
    {2874, 5626, 4, 8},
    {2878, 5634, 4, 8},
    {2882, 5642, 4, 8},
    {2886, 5650, 4, 8},
    {2890, 5658, 4, 8},
    {2894, 5666, 4, 8},
    {2898, 5674, 4, 8},
    {2902, 5682, 4, 8},
    {2906, 5690, 4, 8},
    {2910, 5698, 4, 8},
    {2914, 5706, 4, 8},
    {2918, 5714, 4, 8},
    {2922, 5722, 4, 8},
    {2926, 5730, 4, 8},
    {2930, 5738, 4, 8},
    {2934, 5746, 4, 8},
    {2938, 5754, 4, 8},
    {2942, 5762, 4, 8},
    {2946, 5770, 4, 8},
    {2950, 5778, 4, 8},
    {2954, 5786, 4, 8},
    {2958, 5794, 4, 8},
    {2962, 5802, 2, 2},
    {2964, 5804, 4, 8},
    {2968, 5812, 4, 8},
    {2972, 5820, 4, 8},
    {2976, 5828, 4, 8},
    {2980, 5836, 4, 8},
    {2984, 5844, 4, 8},
    {2988, 5852, 4, 8},
    {2992, 5860, 4, 8},
    {2996, 5868, 4, 8},
    {3000, 5876, 4, 8},
    {3004, 5884, 4, 8},
    {3008, 5892, 4, 8},
    {3012, 5900, 4, 8},
    {3016, 5908, 4, 8},
    {3020, 5916, 4, 8},
    {3024, 5924, 4, 8},
    {3028, 5932, 4, 8},
    {3032, 5940, 4, 8},
    {3036, 5948, 4, 8},
    {3040, 5956, 4, 8},
    {3044, 5964, 4, 8},
    {3048, 5972, 4, 8},
    {3052, 5980, 4, 8},
    {3056, 5988, 4, 8},
    {3060, 5996, 4, 8},
    {3064, 6004, 4, 8},
    {3068, 6012, 4, 8},
    {3072, 6020, 4, 8},
    {3076, 6028, 4, 8},
    {3080, 6036, 4, 8},
    {3084, 6044, 4, 8},
    {3088, 6052, 4, 8},
    {3092, 6060, 4, 8},
    {3096, 6068, 4, 8},
    {3100, 6076, 4, 8},
    {3104, 6084, 4, 8},
    {3108, 6092, 4, 8},
    {3112, 6100, 4, 8},
    {3116, 6108, 4, 8},
    {3120, 6116, 4, 8},
    {3124, 6124, 4, 8},
    {3128, 6132, 4, 8},
    {3132, 6140, 4, 8},
    {3136, 6148, 4, 8},
    {3140, 6156, 4, 8},
    {3144, 6164, 4, 8},
    {3148, 6172, 4, 8},
    {3152, 6180, 4, 8},
    {3156, 6188, 4, 8},
    {3160, 6196, 4, 8},
    {3164, 6204, 4, 8},
    {3168, 6212, 4, 8},
    {3172, 6220, 4, 8},
    {3176, 6228, 4, 8},
    {3180, 6236, 4, 8},
    {3184, 6244, 4, 8},
    {3188, 6252, 4, 8},
    {3192, 6260, 4, 8},
    {3196, 6268, 4, 8},
    {3200, 6276, 4, 8},
    {3204, 6284, 4, 8},
    {3208, 6292, 4, 8},
    {3212, 6300, 4, 8},
    {3216, 6308, 4, 8},
    {3220, 6316, 4, 8},
    {3224, 6324, 4, 8},
    {3228, 6332, 4, 8},
    {3232, 6340, 4, 8},
    {3236, 6348, 4, 8},
    {3240, 6356, 4, 8},
    {3244, 6364, 4, 8},
    {3248, 6372, 4, 8},
    {3252, 6380, 4, 8},
    {3256, 6388, 4, 8},
    {3260, 6396, 4, 8},
    {3264, 6404, 4, 8},
    {3268, 6412, 4, 8},
    {3272, 6420, 4, 8},
    {3276, 6428, 4, 8},
    {3280, 6436, 4, 8},
    {3284, 6444, 4, 8},
    {3288, 6452, 4, 8},
    {3292, 6460, 4, 8},
    {3296, 6468, 4, 8},
    {3300, 6476, 4, 8},
    {3304, 6484, 4, 8},
    {3308, 6492, 4, 8},
    {3312, 6500, 4, 8},
    {3316, 6508, 4, 8},
    {3320, 6516, 4, 8},
    {3324, 6524, 4, 8},
    {3328, 6532, 4, 8},
    {3332, 6540, 4, 8},
    {3336, 6548, 4, 8},
    {3340, 6556, 4, 8},
    {3344, 6564, 4, 8},
    {3348, 6572, 4, 8},
    {3352, 6580, 4, 8},
    {3356, 6588, 4, 8},
    {3360, 6596, 4, 8},
    {3364, 6604, 4, 8},
    {3368, 6612, 4, 8},
    {3372, 6620, 4, 8},
    {3376, 6628, 4, 8},
    {3380, 6636, 4, 8},
    {3384, 6644, 4, 8},
    {3388, 6652, 4, 8},
    {3392, 6660, 4, 8},
    {3396, 6668, 4, 8},
    {3400, 6676, 4, 8},
    {3404, 6684, 4, 8},
    {3408, 6692, 4, 8},
    {3412, 6700, 4, 8},
    {3416, 6708, 4, 8},
    {3420, 6716, 4, 8},
    {3424, 6724, 4, 8},
    {3428, 6732, 4, 8},
    {3432, 6740, 4, 8},
    {3436, 6748, 4, 8},
    {3440, 6756, 4, 8},
    {3444, 6764, 4, 8},
    {3448, 6772, 4, 8},
    {3452, 6780, 4, 8},
    {3456, 6788, 4, 8},
    {3460, 6796, 4, 8},
    {3464, 6804, 4, 8},
    {3468, 6812, 4, 8},
    {3472, 6820, 4, 8},
    {3476, 6828, 4, 8},
    {3480, 6836, 4, 8},
    {3484, 6844, 4, 8},
    {3488, 6852, 4, 8},
    {3492, 6860, 4, 8},
    {3496, 6868, 4, 8},
    {3500, 6876, 4, 8},
    {3504, 6884, 4, 8},
    {3508, 6892, 4, 8},
    {3512, 6900, 4, 8},
    {3516, 6908, 4, 8},
    {3520, 6916, 4, 8},
    {3524, 6924, 4, 8},
    {3528, 6932, 4, 8},
    {3532, 6940, 4, 8},
    {3536, 6948, 4, 8},
    {3540, 6956, 4, 8},
    {3544, 6964, 4, 8},
    {3548, 6972, 4, 8},
    {3552, 6980, 4, 8},
    {3556, 6988, 4, 4},
    {3560, 6992, 4, 8},
    {3564, 7000, 4, 8},
    {3568, 7008, 4, 8},
    {3572, 7016, 4, 8},
    {3576, 7024, 4, 8},
    {3580, 7032, 4, 8},
    {3584, 7040, 4, 8},
    {3588, 7048, 4, 8},
    {3592, 7056, 4, 4},
    {3596, 7060, 4, 8},
};

// The positions of the slot range that no field names: each holds 0.
inline constexpr std::uint16_t kHostRecordUnnamed[] = {
998, 2344, 2400, 2456, 2464, 2472, 2480, 2504, 2552, 2560, 2996, 3244, 3444, 3460, 3600, 3712, 3816, 3824, 3966, 4070, 4111, 4168, 4176, 4288, 4296, 4304, 4312, 4320, 4328, 4336, 5002, 5010, 5026, 5034, 5418, 5674, 5722, 5778, 5876, 5908, 5940, 5948, 5956, 5964, 5972, 5980, 5988, 5996, 6004, 6012, 6020, 6028, 6036, 6044, 6052, 6060, 6068, 6076, 6084, 6092, 6100, 6108, 6116, 6124, 6132, 6140, 6148, 6156, 6164, 6172, 6180, 6188, 6196, 6204, 6212, 6220, 6228, 6236, 6244, 6252, 6260, 6268, 6276, 6284, 6292, 6300, 6732, 6740, 6748, 6836, 6844, 6900, 6924, 6948, 6956, 7032, 7040,
};

// The platform table of file, memory, resource and utility operations
// (494 bytes in the 32-bit form).
#pragma pack(push, 1)
struct PlatformTable {
    std::uintptr_t instance;        // 0
    std::uintptr_t frameWindow;     // 4: address of the variable
    std::uintptr_t solidPattern;    // 8
    std::uint32_t zero;             // 12
    std::uint16_t recordSize;       // 16: the host callback record's size
    std::uintptr_t modelessSlots;   // 18
    std::uintptr_t entries[118];    // 22, 26, ... 490
};
#pragma pack(pop)
static_assert(sizeof(PlatformTable) == 4 * 8 + 4 + 2 + 118 * 8);
static_assert(offsetof(PlatformTable, recordSize) == 28 && offsetof(PlatformTable, entries) == 38);


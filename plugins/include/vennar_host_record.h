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
    std::uintptr_t call68;  // 68
    std::uint8_t parameters72[60];  // 72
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
constexpr std::size_t kHostCallbackRecordSize = 7008;  // 3600 in the 32-bit form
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
static_assert(offsetof(HostCallbackRecord, parameters72) == 80);
static_assert(offsetof(HostCallbackRecord, call132) == 140);
static_assert(offsetof(HostCallbackRecord, call133) == 141);
static_assert(offsetof(HostCallbackRecord, call134) == 142);
static_assert(offsetof(HostCallbackRecord, call138) == 150);
static_assert(offsetof(HostCallbackRecord, call140) == 152);
static_assert(offsetof(HostCallbackRecord, address142) == 154);
static_assert(offsetof(HostCallbackRecord, address146) == 162);
static_assert(offsetof(HostCallbackRecord, address150) == 170);
static_assert(offsetof(HostCallbackRecord, address154) == 178);
static_assert(offsetof(HostCallbackRecord, address158) == 186);
static_assert(offsetof(HostCallbackRecord, address162) == 194);
static_assert(offsetof(HostCallbackRecord, address166) == 202);
static_assert(offsetof(HostCallbackRecord, address170) == 210);
static_assert(offsetof(HostCallbackRecord, address174) == 218);
static_assert(offsetof(HostCallbackRecord, value182) == 230);
static_assert(offsetof(HostCallbackRecord, address186) == 238);
static_assert(offsetof(HostCallbackRecord, address194) == 250);
static_assert(offsetof(HostCallbackRecord, address198) == 258);
static_assert(offsetof(HostCallbackRecord, cell202) == 266);
static_assert(offsetof(HostCallbackRecord, address210) == 274);
static_assert(offsetof(HostCallbackRecord, value214) == 282);
static_assert(offsetof(HostCallbackRecord, address218) == 290);
static_assert(offsetof(HostCallbackRecord, ParseMeasurement) == 298);
static_assert(offsetof(HostCallbackRecord, FormatMeasurement) == 306);
static_assert(offsetof(HostCallbackRecord, CopyPascalString) == 314);
static_assert(offsetof(HostCallbackRecord, ComparePascalStrings) == 322);
static_assert(offsetof(HostCallbackRecord, AppendPascalString) == 330);
static_assert(offsetof(HostCallbackRecord, CopyBytes) == 338);
static_assert(offsetof(HostCallbackRecord, SetFixedRect) == 346);
static_assert(offsetof(HostCallbackRecord, OffsetFixedRect) == 354);
static_assert(offsetof(HostCallbackRecord, InsetFixedRect) == 362);
static_assert(offsetof(HostCallbackRecord, IntersectFixedRects) == 370);
static_assert(offsetof(HostCallbackRecord, UnionFixedRects) == 378);
static_assert(offsetof(HostCallbackRecord, EqualFixedRects) == 386);
static_assert(offsetof(HostCallbackRecord, IsFixedRectEmpty) == 394);
static_assert(offsetof(HostCallbackRecord, RoundFixedRectToShort) == 402);
static_assert(offsetof(HostCallbackRecord, ConvertShortRectToFixed) == 410);
static_assert(offsetof(HostCallbackRecord, ScaleFixedRect) == 418);
static_assert(offsetof(HostCallbackRecord, RegisterErrorText) == 426);
static_assert(offsetof(HostCallbackRecord, AlertErrorCode) == 434);
static_assert(offsetof(HostCallbackRecord, ClearPendingError) == 442);
static_assert(offsetof(HostCallbackRecord, AlertPendingError) == 450);
static_assert(offsetof(HostCallbackRecord, PostPendingError) == 458);
static_assert(offsetof(HostCallbackRecord, SetMessageParams) == 466);
static_assert(offsetof(HostCallbackRecord, PostPendingErrorIf) == 474);
static_assert(offsetof(HostCallbackRecord, CheckValueInRange) == 482);
static_assert(offsetof(HostCallbackRecord, ParseValueInRange) == 490);
static_assert(offsetof(HostCallbackRecord, CheckIntegerInRange) == 498);
static_assert(offsetof(HostCallbackRecord, ParseIntegerInRange) == 506);
static_assert(offsetof(HostCallbackRecord, ReadItemValueInRange) == 514);
static_assert(offsetof(HostCallbackRecord, GetStorySelection) == 522);
static_assert(offsetof(HostCallbackRecord, GetBoxStorySelection) == 530);
static_assert(offsetof(HostCallbackRecord, UpdateInsertionCharFormat) == 538);
static_assert(offsetof(HostCallbackRecord, GetStyledCharAt) == 546);
static_assert(offsetof(HostCallbackRecord, ReadStoryText) == 554);
static_assert(offsetof(HostCallbackRecord, InsertStoryChar) == 562);
static_assert(offsetof(HostCallbackRecord, InsertStoryText) == 570);
static_assert(offsetof(HostCallbackRecord, DeleteStoryText) == 578);
static_assert(offsetof(HostCallbackRecord, ReadStoryTextString) == 586);
static_assert(offsetof(HostCallbackRecord, NoteTextChange) == 594);
static_assert(offsetof(HostCallbackRecord, ReflowChangedText) == 602);
static_assert(offsetof(HostCallbackRecord, InvertTextRange) == 610);
static_assert(offsetof(HostCallbackRecord, InvertTextSelection) == 618);
static_assert(offsetof(HostCallbackRecord, SelectTextRange) == 626);
static_assert(offsetof(HostCallbackRecord, GetTextRangeBounds) == 634);
static_assert(offsetof(HostCallbackRecord, GetPublishedCharAttribute) == 642);
static_assert(offsetof(HostCallbackRecord, SetSelectionCharAttribute) == 650);
static_assert(offsetof(HostCallbackRecord, GetPublishedParaAttribute) == 658);
static_assert(offsetof(HostCallbackRecord, SetModuleParaAttribute) == 666);
static_assert(offsetof(HostCallbackRecord, GetCharAdvance) == 674);
static_assert(offsetof(HostCallbackRecord, ScrollRectIntoView) == 682);
static_assert(offsetof(HostCallbackRecord, GetCharRunsOfBox) == 690);
static_assert(offsetof(HostCallbackRecord, ComposeBoxLines) == 698);
static_assert(offsetof(HostCallbackRecord, GetParaRunsOfBox) == 706);
static_assert(offsetof(HostCallbackRecord, RefreshPictureDisplay) == 714);
static_assert(offsetof(HostCallbackRecord, SetCurrentPictureScale) == 722);
static_assert(offsetof(HostCallbackRecord, CreateDocumentWindow) == 730);
static_assert(offsetof(HostCallbackRecord, reserved442) == 738);
static_assert(offsetof(HostCallbackRecord, CloseDocWindow) == 746);
static_assert(offsetof(HostCallbackRecord, ShowWindowNormal) == 754);
static_assert(offsetof(HostCallbackRecord, ShowWindowAt) == 762);
static_assert(offsetof(HostCallbackRecord, CloseDialogWindow) == 770);
static_assert(offsetof(HostCallbackRecord, reserved462) == 778);
static_assert(offsetof(HostCallbackRecord, FilterDialogCommand) == 786);
static_assert(offsetof(HostCallbackRecord, SetRadioGroup) == 794);
static_assert(offsetof(HostCallbackRecord, SetCheckBoxState) == 802);
static_assert(offsetof(HostCallbackRecord, GetDialogTextClean) == 810);
static_assert(offsetof(HostCallbackRecord, GetDialogMeasurement) == 818);
static_assert(offsetof(HostCallbackRecord, SetDialogTextIfChanged) == 826);
static_assert(offsetof(HostCallbackRecord, SetDialogMeasurement) == 834);
static_assert(offsetof(HostCallbackRecord, reserved494) == 842);
static_assert(offsetof(HostCallbackRecord, FillComboBoxFromMenu) == 850);
static_assert(offsetof(HostCallbackRecord, FillColorComboBox) == 858);
static_assert(offsetof(HostCallbackRecord, RebuildColorMenu) == 866);
static_assert(offsetof(HostCallbackRecord, reserved510) == 874);
static_assert(offsetof(HostCallbackRecord, reserved514) == 882);
static_assert(offsetof(HostCallbackRecord, DisposeComboBoxItems) == 890);
static_assert(offsetof(HostCallbackRecord, reserved522) == 898);
static_assert(offsetof(HostCallbackRecord, TruncateTextToWidth) == 906);
static_assert(offsetof(HostCallbackRecord, AbbreviatePathToWidth) == 914);
static_assert(offsetof(HostCallbackRecord, RunAlert) == 922);
static_assert(offsetof(HostCallbackRecord, HandleAlertDialogMessage) == 930);
static_assert(offsetof(HostCallbackRecord, unnamed542) == 938);
static_assert(offsetof(HostCallbackRecord, AllocateNumber200To254) == 946);
static_assert(offsetof(HostCallbackRecord, reserved550) == 954);
static_assert(offsetof(HostCallbackRecord, reserved554) == 962);
static_assert(offsetof(HostCallbackRecord, reserved558) == 970);
static_assert(offsetof(HostCallbackRecord, SetFocusWindow) == 978);
static_assert(offsetof(HostCallbackRecord, UpdatePortWindow) == 986);
static_assert(offsetof(HostCallbackRecord, RunOpenFileDialog) == 994);
static_assert(offsetof(HostCallbackRecord, RunSaveFileDialog) == 1002);
static_assert(offsetof(HostCallbackRecord, OpenFileWithFallback) == 1010);
static_assert(offsetof(HostCallbackRecord, ExpandPath) == 1018);
static_assert(offsetof(HostCallbackRecord, reserved586) == 1026);
static_assert(offsetof(HostCallbackRecord, reserved590) == 1034);
static_assert(offsetof(HostCallbackRecord, GetDefaultPreferenceBlock) == 1042);
static_assert(offsetof(HostCallbackRecord, SetDefaultPreferenceBlock) == 1050);
static_assert(offsetof(HostCallbackRecord, CountOpenDocuments) == 1058);
static_assert(offsetof(HostCallbackRecord, GetMaxDocuments) == 1066);
static_assert(offsetof(HostCallbackRecord, GetOpenDocumentSlot) == 1074);
static_assert(offsetof(HostCallbackRecord, GetDocumentPreferenceBlock) == 1082);
static_assert(offsetof(HostCallbackRecord, SetDocumentPreferenceBlock) == 1090);
static_assert(offsetof(HostCallbackRecord, reserved622) == 1098);
static_assert(offsetof(HostCallbackRecord, CountColors) == 1106);
static_assert(offsetof(HostCallbackRecord, GetNthColorInfo) == 1114);
static_assert(offsetof(HostCallbackRecord, GetColorInfoByName) == 1122);
static_assert(offsetof(HostCallbackRecord, GetColorInfo) == 1130);
static_assert(offsetof(HostCallbackRecord, ConvertColorModel) == 1138);
static_assert(offsetof(HostCallbackRecord, AddColor) == 1146);
static_assert(offsetof(HostCallbackRecord, DeleteColor) == 1154);
static_assert(offsetof(HostCallbackRecord, SetDrawingColor) == 1162);
static_assert(offsetof(HostCallbackRecord, ResetDrawingColor) == 1170);
static_assert(offsetof(HostCallbackRecord, CountStyleSheets) == 1178);
static_assert(offsetof(HostCallbackRecord, GetStyleSheetReference) == 1186);
static_assert(offsetof(HostCallbackRecord, FindStyleSheetByName) == 1194);
static_assert(offsetof(HostCallbackRecord, ApplyParaStyleToSelection) == 1202);
static_assert(offsetof(HostCallbackRecord, AddStyleSheetFromRecord) == 1210);
static_assert(offsetof(HostCallbackRecord, reserved682) == 1218);
static_assert(offsetof(HostCallbackRecord, CountCurrentHjSets) == 1226);
static_assert(offsetof(HostCallbackRecord, GetHJReference) == 1234);
static_assert(offsetof(HostCallbackRecord, FindHJByName) == 1242);
static_assert(offsetof(HostCallbackRecord, reserved698) == 1250);
static_assert(offsetof(HostCallbackRecord, AddHJSet) == 1258);
static_assert(offsetof(HostCallbackRecord, DeleteHJRecord) == 1266);
static_assert(offsetof(HostCallbackRecord, HyphenateWord) == 1274);
static_assert(offsetof(HostCallbackRecord, GetDocViewRect) == 1282);
static_assert(offsetof(HostCallbackRecord, RebuildStyleSheetMenus) == 1290);
static_assert(offsetof(HostCallbackRecord, ListUsedFonts) == 1298);
static_assert(offsetof(HostCallbackRecord, CheckDocumentFontUse) == 1306);
static_assert(offsetof(HostCallbackRecord, CopyFontListEntry) == 1314);
static_assert(offsetof(HostCallbackRecord, reserved734) == 1322);
static_assert(offsetof(HostCallbackRecord, reserved738) == 1330);
static_assert(offsetof(HostCallbackRecord, OpenDocumentFromSpec) == 1338);
static_assert(offsetof(HostCallbackRecord, RunPrintCommand) == 1346);
static_assert(offsetof(HostCallbackRecord, ScrollToPage) == 1354);
static_assert(offsetof(HostCallbackRecord, ScrollItemIntoView) == 1362);
static_assert(offsetof(HostCallbackRecord, ShowMasterPage) == 1370);
static_assert(offsetof(HostCallbackRecord, IsFacingMasterPage) == 1378);
static_assert(offsetof(HostCallbackRecord, SaveDocument) == 1386);
static_assert(offsetof(HostCallbackRecord, RequestQuit) == 1394);
static_assert(offsetof(HostCallbackRecord, GetItemBoxRecord) == 1402);
static_assert(offsetof(HostCallbackRecord, ReplaceItemFromBoxRecord) == 1410);
static_assert(offsetof(HostCallbackRecord, GetPictureTransfer) == 1418);
static_assert(offsetof(HostCallbackRecord, TestItemPlacement) == 1426);
static_assert(offsetof(HostCallbackRecord, TestPathPolygon) == 1434);
static_assert(offsetof(HostCallbackRecord, ClassifyPathPolygon) == 1442);
static_assert(offsetof(HostCallbackRecord, SetCurrentItem) == 1450);
static_assert(offsetof(HostCallbackRecord, SetGuideColor) == 1458);
static_assert(offsetof(HostCallbackRecord, CountGuides) == 1466);
static_assert(offsetof(HostCallbackRecord, GetPublishedGuideList) == 1474);
static_assert(offsetof(HostCallbackRecord, GetPublishedGuide) == 1482);
static_assert(offsetof(HostCallbackRecord, SetPublishedGuide) == 1490);
static_assert(offsetof(HostCallbackRecord, AddPublishedGuide) == 1498);
static_assert(offsetof(HostCallbackRecord, DeleteGuide) == 1506);
static_assert(offsetof(HostCallbackRecord, GetPublishedSpread) == 1514);
static_assert(offsetof(HostCallbackRecord, GetItemPageLocation) == 1522);
static_assert(offsetof(HostCallbackRecord, GetPageLocation) == 1530);
static_assert(offsetof(HostCallbackRecord, CountDocumentSpreads) == 1538);
static_assert(offsetof(HostCallbackRecord, GetLastPageNumber) == 1546);
static_assert(offsetof(HostCallbackRecord, CountMasterSpreads) == 1554);
static_assert(offsetof(HostCallbackRecord, GetMasterPageCount) == 1562);
static_assert(offsetof(HostCallbackRecord, SpreadPointToPage) == 1570);
static_assert(offsetof(HostCallbackRecord, OffsetPointBySpread) == 1578);
static_assert(offsetof(HostCallbackRecord, SpreadRectToPage) == 1586);
static_assert(offsetof(HostCallbackRecord, OffsetRectBySpread) == 1594);
static_assert(offsetof(HostCallbackRecord, GetSpreadPageNumbers) == 1602);
static_assert(offsetof(HostCallbackRecord, reserved878) == 1610);
static_assert(offsetof(HostCallbackRecord, InsertPages) == 1618);
static_assert(offsetof(HostCallbackRecord, NewMasterPage) == 1626);
static_assert(offsetof(HostCallbackRecord, DeletePages) == 1634);
static_assert(offsetof(HostCallbackRecord, MovePages) == 1642);
static_assert(offsetof(HostCallbackRecord, CopyItemToDocument) == 1650);
static_assert(offsetof(HostCallbackRecord, ApplyMasterToPages) == 1658);
static_assert(offsetof(HostCallbackRecord, GetPageNumberText) == 1666);
static_assert(offsetof(HostCallbackRecord, ParsePageNumberText) == 1674);
static_assert(offsetof(HostCallbackRecord, RedrawDocument) == 1682);
static_assert(offsetof(HostCallbackRecord, reserved918) == 1690);
static_assert(offsetof(HostCallbackRecord, GetTaggedData) == 1698);
static_assert(offsetof(HostCallbackRecord, SetItemTaggedData) == 1706);
static_assert(offsetof(HostCallbackRecord, FindTaggedItem) == 1714);
static_assert(offsetof(HostCallbackRecord, GetSpreadFirstItem) == 1722);
static_assert(offsetof(HostCallbackRecord, GetNextItem) == 1730);
static_assert(offsetof(HostCallbackRecord, GetPreviousItem) == 1738);
static_assert(offsetof(HostCallbackRecord, GetSpreadLastItem) == 1746);
static_assert(offsetof(HostCallbackRecord, RelinkItemAfter) == 1754);
static_assert(offsetof(HostCallbackRecord, GetPrevChainBox) == 1762);
static_assert(offsetof(HostCallbackRecord, GetNextChainBox) == 1770);
static_assert(offsetof(HostCallbackRecord, LinkTextBoxes) == 1778);
static_assert(offsetof(HostCallbackRecord, UnlinkTextBox) == 1786);
static_assert(offsetof(HostCallbackRecord, NewGroupItem) == 1794);
static_assert(offsetof(HostCallbackRecord, AddItemToGroup) == 1802);
static_assert(offsetof(HostCallbackRecord, RemoveItemFromGroup) == 1810);
static_assert(offsetof(HostCallbackRecord, UngroupCurrentItem) == 1818);
static_assert(offsetof(HostCallbackRecord, CommandSendToBack) == 1826);
static_assert(offsetof(HostCallbackRecord, CommandBringToFront) == 1834);
static_assert(offsetof(HostCallbackRecord, DissolveGroup) == 1842);
static_assert(offsetof(HostCallbackRecord, ToggleGroupConstraint) == 1850);
static_assert(offsetof(HostCallbackRecord, CommandSendBackward) == 1858);
static_assert(offsetof(HostCallbackRecord, CommandBringForward) == 1866);
static_assert(offsetof(HostCallbackRecord, GetItemGroup) == 1874);
static_assert(offsetof(HostCallbackRecord, GetGroupMembers) == 1882);
static_assert(offsetof(HostCallbackRecord, FindAnchorOwnerBox) == 1890);
static_assert(offsetof(HostCallbackRecord, GetFirstAnchoredItem) == 1898);
static_assert(offsetof(HostCallbackRecord, FindAnchorOffset) == 1906);
static_assert(offsetof(HostCallbackRecord, FindAnchoredItemAt) == 1914);
static_assert(offsetof(HostCallbackRecord, GetAnchoredItemValue) == 1922);
static_assert(offsetof(HostCallbackRecord, NewAnchoredItemFromRecord) == 1930);
static_assert(offsetof(HostCallbackRecord, NewDocument) == 1938);
static_assert(offsetof(HostCallbackRecord, NewDefaultBoxRecord) == 1946);
static_assert(offsetof(HostCallbackRecord, NewItemFromBoxRecord) == 1954);
static_assert(offsetof(HostCallbackRecord, DisposeBoxRecord) == 1962);
static_assert(offsetof(HostCallbackRecord, DisposeItem) == 1970);
static_assert(offsetof(HostCallbackRecord, ImportIntoCurrentBox) == 1978);
static_assert(offsetof(HostCallbackRecord, SaveTextOfBox) == 1986);
static_assert(offsetof(HostCallbackRecord, RegisterOldModuleIdentity) == 1994);
static_assert(offsetof(HostCallbackRecord, AllocateModuleNumber) == 2002);
static_assert(offsetof(HostCallbackRecord, AllocateMenuCommandId) == 2010);
static_assert(offsetof(HostCallbackRecord, AllocatePopupId) == 2018);
static_assert(offsetof(HostCallbackRecord, RegisterPictureImportFilter) == 2026);
static_assert(offsetof(HostCallbackRecord, GetPictureFormatEntry) == 2034);
static_assert(offsetof(HostCallbackRecord, SetPictureFormatEntry) == 2042);
static_assert(offsetof(HostCallbackRecord, reserved1098) == 2050);
static_assert(offsetof(HostCallbackRecord, RegisterTextImportFilter) == 2058);
static_assert(offsetof(HostCallbackRecord, RegisterTextExportFilter) == 2066);
static_assert(offsetof(HostCallbackRecord, RegisterOlderPluginTool) == 2074);
static_assert(offsetof(HostCallbackRecord, SelectTool) == 2082);
static_assert(offsetof(HostCallbackRecord, GetPublishedToolNumber) == 2090);
static_assert(offsetof(HostCallbackRecord, EndToolState) == 2098);
static_assert(offsetof(HostCallbackRecord, SetCurrentDocumentFromWindow) == 2106);
static_assert(offsetof(HostCallbackRecord, MarkDocumentModified) == 2114);
static_assert(offsetof(HostCallbackRecord, GetStoryFormatChanged) == 2122);
static_assert(offsetof(HostCallbackRecord, SetCursorById) == 2130);
static_assert(offsetof(HostCallbackRecord, ToggleTextCaret) == 2138);
static_assert(offsetof(HostCallbackRecord, CountFontSlots) == 2146);
static_assert(offsetof(HostCallbackRecord, RebuildFontList) == 2154);
static_assert(offsetof(HostCallbackRecord, GetKernTableEntry) == 2162);
static_assert(offsetof(HostCallbackRecord, SetKernTableEntry) == 2170);
static_assert(offsetof(HostCallbackRecord, UpdateDocumentFonts) == 2178);
static_assert(offsetof(HostCallbackRecord, RecomposeAllText) == 2186);
static_assert(offsetof(HostCallbackRecord, ItemWalkService) == 2194);
static_assert(offsetof(HostCallbackRecord, GetOutputDrawingState) == 2202);
static_assert(offsetof(HostCallbackRecord, WritePsLine) == 2210);
static_assert(offsetof(HostCallbackRecord, WritePsText) == 2218);
static_assert(offsetof(HostCallbackRecord, WritePsData) == 2226);
static_assert(offsetof(HostCallbackRecord, GetColorShadeValue) == 2234);
static_assert(offsetof(HostCallbackRecord, GetTrapValue) == 2242);
static_assert(offsetof(HostCallbackRecord, StartEpsPage) == 2250);
static_assert(offsetof(HostCallbackRecord, cell1202) == 2258);
static_assert(offsetof(HostCallbackRecord, SetSpreadOrigin) == 2260);
static_assert(offsetof(HostCallbackRecord, SetCurrentSpreadOrigin) == 2268);
static_assert(offsetof(HostCallbackRecord, ResetViewOrigin) == 2276);
static_assert(offsetof(HostCallbackRecord, unnamed1216) == 2284);
static_assert(offsetof(HostCallbackRecord, FindItemAtPoint) == 2292);
static_assert(offsetof(HostCallbackRecord, GetCharAfterSpecialGroup) == 2300);
static_assert(offsetof(HostCallbackRecord, ExtractStoryText) == 2308);
static_assert(offsetof(HostCallbackRecord, DeleteTextAndPlaceCaret) == 2316);
static_assert(offsetof(HostCallbackRecord, GetSpecialGroupEnd) == 2324);
static_assert(offsetof(HostCallbackRecord, GetSpecialGroupStart) == 2332);
static_assert(offsetof(HostCallbackRecord, unnamed1244) == 2340);
static_assert(offsetof(HostCallbackRecord, ConvertColorToRgb) == 2348);
static_assert(offsetof(HostCallbackRecord, ConvertColorModelValues) == 2356);
static_assert(offsetof(HostCallbackRecord, ConvertHsbToRgb) == 2364);
static_assert(offsetof(HostCallbackRecord, ConvertRgbToHsb) == 2372);
static_assert(offsetof(HostCallbackRecord, FindSpecialRun) == 2380);
static_assert(offsetof(HostCallbackRecord, FindSpecialRunBoundary) == 2388);
static_assert(offsetof(HostCallbackRecord, unnamed1272) == 2396);
static_assert(offsetof(HostCallbackRecord, unnamed1276) == 2404);
static_assert(offsetof(HostCallbackRecord, unnamed1280) == 2412);
static_assert(offsetof(HostCallbackRecord, unnamed1284) == 2420);
static_assert(offsetof(HostCallbackRecord, ShowSelection) == 2428);
static_assert(offsetof(HostCallbackRecord, procedure1292) == 2436);
static_assert(offsetof(HostCallbackRecord, unnamed1296) == 2444);
static_assert(offsetof(HostCallbackRecord, ReadDocumentBytes) == 2452);
static_assert(offsetof(HostCallbackRecord, WriteDocumentBytes) == 2460);
static_assert(offsetof(HostCallbackRecord, procedure1308) == 2468);
static_assert(offsetof(HostCallbackRecord, reserved1312) == 2476);
static_assert(offsetof(HostCallbackRecord, reserved1316) == 2484);
static_assert(offsetof(HostCallbackRecord, unnamed1320) == 2492);
static_assert(offsetof(HostCallbackRecord, unnamed1324) == 2500);
static_assert(offsetof(HostCallbackRecord, ReadRasterPicture) == 2508);
static_assert(offsetof(HostCallbackRecord, ConvertRasterPicture) == 2516);
static_assert(offsetof(HostCallbackRecord, GetRasterPictureInfo) == 2524);
static_assert(offsetof(HostCallbackRecord, ReadPictureHeader) == 2532);
static_assert(offsetof(HostCallbackRecord, ReleaseRasterPicture) == 2540);
static_assert(offsetof(HostCallbackRecord, CloseOpenPictureFile) == 2548);
static_assert(offsetof(HostCallbackRecord, EnterTextBoxContext) == 2556);
static_assert(offsetof(HostCallbackRecord, LeaveTextBoxContext) == 2564);
static_assert(offsetof(HostCallbackRecord, MoveItem) == 2572);
static_assert(offsetof(HostCallbackRecord, UpdateGroupGeometry) == 2580);
static_assert(offsetof(HostCallbackRecord, DrawCurrentSelectionMarks) == 2588);
static_assert(offsetof(HostCallbackRecord, address1372) == 2596);
static_assert(offsetof(HostCallbackRecord, ResetRasterState) == 2604);
static_assert(offsetof(HostCallbackRecord, HitTestCurrentHandles) == 2612);
static_assert(offsetof(HostCallbackRecord, ScrollDocumentView) == 2620);
static_assert(offsetof(HostCallbackRecord, RenderItemsWithOptions) == 2628);
static_assert(offsetof(HostCallbackRecord, GetPageLabelText) == 2636);
static_assert(offsetof(HostCallbackRecord, ApplyTransformToPoint) == 2644);
static_assert(offsetof(HostCallbackRecord, SetCurrentDocument) == 2652);
static_assert(offsetof(HostCallbackRecord, PlaceItemOnPage) == 2660);
static_assert(offsetof(HostCallbackRecord, DeleteAllItemsOfSpread) == 2668);
static_assert(offsetof(HostCallbackRecord, InsertComboBoxItem) == 2676);
static_assert(offsetof(HostCallbackRecord, DeleteComboBoxItem) == 2684);
static_assert(offsetof(HostCallbackRecord, SendMessageToModule) == 2692);
static_assert(offsetof(HostCallbackRecord, address1424) == 2700);
static_assert(offsetof(HostCallbackRecord, FindCachedTextPage) == 2708);
static_assert(offsetof(HostCallbackRecord, GetFileInfoRecord) == 2716);
static_assert(offsetof(HostCallbackRecord, StripFolderFromPath) == 2724);
static_assert(offsetof(HostCallbackRecord, CompareLoweredStrings) == 2732);
static_assert(offsetof(HostCallbackRecord, GetItemFormatSummary) == 2740);
static_assert(offsetof(HostCallbackRecord, GetNextStoryBox) == 2748);
static_assert(offsetof(HostCallbackRecord, reserved1452) == 2756);
static_assert(offsetof(HostCallbackRecord, IsFacingMasterSpread) == 2764);
static_assert(offsetof(HostCallbackRecord, AddStringToResource) == 2772);
static_assert(offsetof(HostCallbackRecord, RemoveStringFromResource) == 2780);
static_assert(offsetof(HostCallbackRecord, LoadDocumentTable) == 2788);
static_assert(offsetof(HostCallbackRecord, ReloadDocumentTable) == 2796);
static_assert(offsetof(HostCallbackRecord, ClearBytes) == 2804);
static_assert(offsetof(HostCallbackRecord, value1480) == 2812);
static_assert(offsetof(HostCallbackRecord, value1484) == 2816);
static_assert(offsetof(HostCallbackRecord, value1488) == 2820);
static_assert(offsetof(HostCallbackRecord, value1492) == 2824);
static_assert(offsetof(HostCallbackRecord, GetKernTable) == 2832);
static_assert(offsetof(HostCallbackRecord, AddKernTable) == 2840);
static_assert(offsetof(HostCallbackRecord, RemoveKernTable) == 2848);
static_assert(offsetof(HostCallbackRecord, LockKernTable) == 2856);
static_assert(offsetof(HostCallbackRecord, UnlockKernTable) == 2864);
static_assert(offsetof(HostCallbackRecord, FixedToViewPixels) == 2872);
static_assert(offsetof(HostCallbackRecord, PrintWithPublishedSettings) == 2880);
static_assert(offsetof(HostCallbackRecord, InsertSpecialCharacter) == 2888);
static_assert(offsetof(HostCallbackRecord, DeleteSpecialCharacter) == 2896);
static_assert(offsetof(HostCallbackRecord, GetTaggedDataOfItem) == 2904);
static_assert(offsetof(HostCallbackRecord, SetTaggedDataOfItem) == 2912);
static_assert(offsetof(HostCallbackRecord, FindTaggedItemOfType) == 2920);
static_assert(offsetof(HostCallbackRecord, LocateTextOffset) == 2928);
static_assert(offsetof(HostCallbackRecord, unnamed1548) == 2936);
static_assert(offsetof(HostCallbackRecord, GetApplicationPreferenceBlock) == 2944);
static_assert(offsetof(HostCallbackRecord, SetApplicationPreferenceBlock) == 2952);
static_assert(offsetof(HostCallbackRecord, IsItemOffPage) == 2960);
static_assert(offsetof(HostCallbackRecord, GetParaStyleRecord) == 2968);
static_assert(offsetof(HostCallbackRecord, SetParaStyleRecord) == 2976);
static_assert(offsetof(HostCallbackRecord, SetStyleSheetFromPublished) == 2984);
static_assert(offsetof(HostCallbackRecord, ReleaseTextPage) == 2992);
static_assert(offsetof(HostCallbackRecord, GetHJRecordByNumber) == 3000);
static_assert(offsetof(HostCallbackRecord, GetHJRecordByName) == 3008);
static_assert(offsetof(HostCallbackRecord, GetDocumentTable) == 3016);
static_assert(offsetof(HostCallbackRecord, SetDocumentTable) == 3024);
static_assert(offsetof(HostCallbackRecord, RegisterPublishedHyphenationMethod) == 3032);
static_assert(offsetof(HostCallbackRecord, LegacyItemQuery) == 3040);
static_assert(offsetof(HostCallbackRecord, GetPublishedItemTransform) == 3048);
static_assert(offsetof(HostCallbackRecord, GetPublishedItemInverseTransform) == 3056);
static_assert(offsetof(HostCallbackRecord, GetPublishedTextContentTransform) == 3064);
static_assert(offsetof(HostCallbackRecord, GetPublishedTextContentInverseTransform) == 3072);
static_assert(offsetof(HostCallbackRecord, GetPublishedPictureTransform) == 3080);
static_assert(offsetof(HostCallbackRecord, GetPublishedPictureInverseTransform) == 3088);
static_assert(offsetof(HostCallbackRecord, reserved1628) == 3096);
static_assert(offsetof(HostCallbackRecord, ResetPublishedTransform) == 3104);
static_assert(offsetof(HostCallbackRecord, SetTranslateTransform) == 3112);
static_assert(offsetof(HostCallbackRecord, SetRotateTransform) == 3120);
static_assert(offsetof(HostCallbackRecord, SetScaleTransform) == 3128);
static_assert(offsetof(HostCallbackRecord, SetSkewTransform) == 3136);
static_assert(offsetof(HostCallbackRecord, InvertPublishedTransform) == 3144);
static_assert(offsetof(HostCallbackRecord, ConcatPublishedTransforms) == 3152);
static_assert(offsetof(HostCallbackRecord, ApplyTransformToPolygon) == 3160);
static_assert(offsetof(HostCallbackRecord, NewRectPolygon) == 3168);
static_assert(offsetof(HostCallbackRecord, BoundTransformedRect) == 3176);
static_assert(offsetof(HostCallbackRecord, unnamed1672) == 3184);
static_assert(offsetof(HostCallbackRecord, DrawPictureWithTransform) == 3192);
static_assert(offsetof(HostCallbackRecord, DrawTransformedRaster) == 3200);
static_assert(offsetof(HostCallbackRecord, PenMoveTo) == 3208);
static_assert(offsetof(HostCallbackRecord, PenLineTo) == 3216);
static_assert(offsetof(HostCallbackRecord, PenMoveBy) == 3224);
static_assert(offsetof(HostCallbackRecord, PenLineBy) == 3232);
static_assert(offsetof(HostCallbackRecord, DrawPolygonFigure) == 3240);
static_assert(offsetof(HostCallbackRecord, ScalePointFromView) == 3248);
static_assert(offsetof(HostCallbackRecord, ScalePointToView) == 3256);
static_assert(offsetof(HostCallbackRecord, AutoScrollDuringDrag) == 3264);
static_assert(offsetof(HostCallbackRecord, reserved1716) == 3272);
static_assert(offsetof(HostCallbackRecord, ImportIntoBox) == 3280);
static_assert(offsetof(HostCallbackRecord, ExportTextOfBox) == 3288);
static_assert(offsetof(HostCallbackRecord, LookupFontInList) == 3296);
static_assert(offsetof(HostCallbackRecord, SetSection) == 3304);
static_assert(offsetof(HostCallbackRecord, RedrawItem) == 3312);
static_assert(offsetof(HostCallbackRecord, reserved1740) == 3320);
static_assert(offsetof(HostCallbackRecord, SetDialogItemFont) == 3328);
static_assert(offsetof(HostCallbackRecord, reserved1748) == 3336);
static_assert(offsetof(HostCallbackRecord, reserved1752) == 3344);
static_assert(offsetof(HostCallbackRecord, BlendColors) == 3352);
static_assert(offsetof(HostCallbackRecord, ShrinkFixedRectByTwo) == 3360);
static_assert(offsetof(HostCallbackRecord, GrowFixedRectByTwo) == 3368);
static_assert(offsetof(HostCallbackRecord, DrawOwnerDrawnControl) == 3376);
static_assert(offsetof(HostCallbackRecord, unnamed1772) == 3384);
static_assert(offsetof(HostCallbackRecord, GetModuleFieldByCreator) == 3392);
static_assert(offsetof(HostCallbackRecord, unnamed1780) == 3400);
static_assert(offsetof(HostCallbackRecord, BlendStyleEntry) == 3408);
static_assert(offsetof(HostCallbackRecord, CopyItemsBetweenDocuments) == 3416);
static_assert(offsetof(HostCallbackRecord, reserved1792) == 3424);
static_assert(offsetof(HostCallbackRecord, value1796) == 3432);
static_assert(offsetof(HostCallbackRecord, cell1798) == 3434);
static_assert(offsetof(HostCallbackRecord, address1800) == 3436);
static_assert(offsetof(HostCallbackRecord, address1804) == 3444);
static_assert(offsetof(HostCallbackRecord, address1808) == 3452);
static_assert(offsetof(HostCallbackRecord, address1812) == 3460);
static_assert(offsetof(HostCallbackRecord, address1816) == 3468);
static_assert(offsetof(HostCallbackRecord, GetDocumentSettingsBlock) == 3476);
static_assert(offsetof(HostCallbackRecord, SetDocumentSettingsBlock) == 3484);
static_assert(offsetof(HostCallbackRecord, reserved1828) == 3492);
static_assert(offsetof(HostCallbackRecord, GetModuleIdentity) == 3500);
static_assert(offsetof(HostCallbackRecord, CollectPageOutputInfo) == 3508);
static_assert(offsetof(HostCallbackRecord, MoveAnchoredItem) == 3516);
static_assert(offsetof(HostCallbackRecord, procedure1844) == 3524);
static_assert(offsetof(HostCallbackRecord, procedure1848) == 3532);
static_assert(offsetof(HostCallbackRecord, unnamed1852) == 3540);
static_assert(offsetof(HostCallbackRecord, LegacyItemValue) == 3548);
static_assert(offsetof(HostCallbackRecord, LegacyClearOutputs) == 3556);
static_assert(offsetof(HostCallbackRecord, reserved1864) == 3564);
static_assert(offsetof(HostCallbackRecord, AlwaysTrue) == 3572);
static_assert(offsetof(HostCallbackRecord, GetCharFormatRecord) == 3580);
static_assert(offsetof(HostCallbackRecord, GetParaFormatRecord) == 3588);
static_assert(offsetof(HostCallbackRecord, OpenLibraryDialog) == 3596);
static_assert(offsetof(HostCallbackRecord, ClearDocumentChanged) == 3604);
static_assert(offsetof(HostCallbackRecord, address1888) == 3612);
static_assert(offsetof(HostCallbackRecord, GetBoxSelectionHidden) == 3620);
static_assert(offsetof(HostCallbackRecord, SetBoxSelectionHidden) == 3628);
static_assert(offsetof(HostCallbackRecord, procedure1900) == 3636);
static_assert(offsetof(HostCallbackRecord, GetBoxContentRect) == 3644);
static_assert(offsetof(HostCallbackRecord, unnamed1908) == 3652);
static_assert(offsetof(HostCallbackRecord, GetPictureLinkInfo) == 3660);
static_assert(offsetof(HostCallbackRecord, GetRunaroundValue) == 3668);
static_assert(offsetof(HostCallbackRecord, GetFontMetric) == 3676);
static_assert(offsetof(HostCallbackRecord, OpenDocumentFromSpecEx) == 3684);
static_assert(offsetof(HostCallbackRecord, GetColorModelOfId) == 3692);
static_assert(offsetof(HostCallbackRecord, RegisterTextImportType) == 3700);
static_assert(offsetof(HostCallbackRecord, GetDocDrawRect) == 3708);
static_assert(offsetof(HostCallbackRecord, LocateSpreadUnderMouse) == 3716);
static_assert(offsetof(HostCallbackRecord, DrawItemShape) == 3724);
static_assert(offsetof(HostCallbackRecord, RegisterTextExportType) == 3732);
static_assert(offsetof(HostCallbackRecord, LegacyItemCheck) == 3740);
static_assert(offsetof(HostCallbackRecord, DisposeOffscreenRecord) == 3748);
static_assert(offsetof(HostCallbackRecord, unnamed1960) == 3756);
static_assert(offsetof(HostCallbackRecord, unnamed1964) == 3764);
static_assert(offsetof(HostCallbackRecord, RebuildFontMenus) == 3772);
static_assert(offsetof(HostCallbackRecord, ReadEpsPlates) == 3780);
static_assert(offsetof(HostCallbackRecord, IsPictureLocked) == 3788);
static_assert(offsetof(HostCallbackRecord, SetPictureLinkMark) == 3796);
static_assert(offsetof(HostCallbackRecord, procedure1984) == 3804);
static_assert(offsetof(HostCallbackRecord, SetupRasterSource) == 3812);
static_assert(offsetof(HostCallbackRecord, UpdateProgressBar) == 3820);
static_assert(offsetof(HostCallbackRecord, value1996) == 3828);
static_assert(offsetof(HostCallbackRecord, address2000) == 3832);
static_assert(offsetof(HostCallbackRecord, address2004) == 3840);
static_assert(offsetof(HostCallbackRecord, value2008) == 3848);
static_assert(offsetof(HostCallbackRecord, value2012) == 3852);
static_assert(offsetof(HostCallbackRecord, address2016) == 3856);
static_assert(offsetof(HostCallbackRecord, address2020) == 3864);
static_assert(offsetof(HostCallbackRecord, address2024) == 3872);
static_assert(offsetof(HostCallbackRecord, value2028) == 3880);
static_assert(offsetof(HostCallbackRecord, cell2032) == 3888);
static_assert(offsetof(HostCallbackRecord, address2034) == 3890);
static_assert(offsetof(HostCallbackRecord, address2038) == 3898);
static_assert(offsetof(HostCallbackRecord, unnamed2042) == 3906);
static_assert(offsetof(HostCallbackRecord, address2046) == 3914);
static_assert(offsetof(HostCallbackRecord, InvalidateItem) == 3922);
static_assert(offsetof(HostCallbackRecord, InvalidateItemFrame) == 3930);
static_assert(offsetof(HostCallbackRecord, ResolveItemCopy) == 3938);
static_assert(offsetof(HostCallbackRecord, NudgeSelection) == 3946);
static_assert(offsetof(HostCallbackRecord, PurgeSpreadItems) == 3954);
static_assert(offsetof(HostCallbackRecord, InvalidateLayoutPalette) == 3962);
static_assert(offsetof(HostCallbackRecord, SetViewScaleTransform) == 3970);
static_assert(offsetof(HostCallbackRecord, FixedPolygonToRegion) == 3978);
static_assert(offsetof(HostCallbackRecord, OffsetPolygon) == 3986);
static_assert(offsetof(HostCallbackRecord, GetPortWindow) == 3994);
static_assert(offsetof(HostCallbackRecord, LockOffscreenBuffer) == 4002);
static_assert(offsetof(HostCallbackRecord, unnamed2094) == 4010);
static_assert(offsetof(HostCallbackRecord, CollectFilesOfKinds) == 4018);
static_assert(offsetof(HostCallbackRecord, GetFontInfoCopy) == 4026);
static_assert(offsetof(HostCallbackRecord, address2106) == 4034);
static_assert(offsetof(HostCallbackRecord, address2110) == 4042);
static_assert(offsetof(HostCallbackRecord, value2114) == 4050);
static_assert(offsetof(HostCallbackRecord, unnamed2115) == 4051);
static_assert(offsetof(HostCallbackRecord, reserved2120) == 4060);
static_assert(offsetof(HostCallbackRecord, reserved2124) == 4068);
static_assert(offsetof(HostCallbackRecord, GetColorRgbById) == 4076);
static_assert(offsetof(HostCallbackRecord, GetColorIdByRgb) == 4084);
static_assert(offsetof(HostCallbackRecord, FindSpecialRunEnd) == 4092);
static_assert(offsetof(HostCallbackRecord, FindSpecialRunStart) == 4100);
static_assert(offsetof(HostCallbackRecord, unnamed2144) == 4108);
static_assert(offsetof(HostCallbackRecord, unnamed2148) == 4116);
static_assert(offsetof(HostCallbackRecord, procedure2152) == 4124);
static_assert(offsetof(HostCallbackRecord, address2156) == 4132);
static_assert(offsetof(HostCallbackRecord, address2160) == 4140);
static_assert(offsetof(HostCallbackRecord, procedure2164) == 4148);
static_assert(offsetof(HostCallbackRecord, reserved2168) == 4156);
static_assert(offsetof(HostCallbackRecord, OpenPictureFile) == 4164);
static_assert(offsetof(HostCallbackRecord, ClosePictureFile) == 4172);
static_assert(offsetof(HostCallbackRecord, GetPictureFileName) == 4180);
static_assert(offsetof(HostCallbackRecord, address2184) == 4188);
static_assert(offsetof(HostCallbackRecord, address2188) == 4196);
static_assert(offsetof(HostCallbackRecord, RegisterFrameStyle) == 4204);
static_assert(offsetof(HostCallbackRecord, reserved2196) == 4212);
static_assert(offsetof(HostCallbackRecord, RebuildFontListAll) == 4220);
static_assert(offsetof(HostCallbackRecord, unnamed2204) == 4228);
static_assert(offsetof(HostCallbackRecord, unnamed2208) == 4236);
static_assert(offsetof(HostCallbackRecord, unnamed2212) == 4244);
static_assert(offsetof(HostCallbackRecord, unnamed2216) == 4252);
static_assert(offsetof(HostCallbackRecord, unnamed2220) == 4260);
static_assert(offsetof(HostCallbackRecord, unnamed2224) == 4268);
static_assert(offsetof(HostCallbackRecord, unnamed2228) == 4276);
static_assert(offsetof(HostCallbackRecord, FixedPolygonToShortPolygon) == 4284);
static_assert(offsetof(HostCallbackRecord, CopyFileWithAttributes) == 4292);
static_assert(offsetof(HostCallbackRecord, GetStorySelectionHidden) == 4300);
static_assert(offsetof(HostCallbackRecord, SetStorySelectionHidden) == 4308);
static_assert(offsetof(HostCallbackRecord, DrawItem) == 4316);
static_assert(offsetof(HostCallbackRecord, IsDocumentEditLocked) == 4324);
static_assert(offsetof(HostCallbackRecord, SetDocumentEditLocked) == 4332);
static_assert(offsetof(HostCallbackRecord, GetHyphenationMethodList) == 4340);
static_assert(offsetof(HostCallbackRecord, address2264) == 4348);
static_assert(offsetof(HostCallbackRecord, GetItemBounds) == 4356);
static_assert(offsetof(HostCallbackRecord, GetDocumentTitle) == 4364);
static_assert(offsetof(HostCallbackRecord, SaveDocumentEx) == 4372);
static_assert(offsetof(HostCallbackRecord, RegisterPictureFilterEx) == 4380);
static_assert(offsetof(HostCallbackRecord, RegisterFileFilterEx) == 4388);
static_assert(offsetof(HostCallbackRecord, SharedTextToMeasurement) == 4396);
static_assert(offsetof(HostCallbackRecord, TextToMeasurement) == 4404);
static_assert(offsetof(HostCallbackRecord, MeasurementToSharedText) == 4412);
static_assert(offsetof(HostCallbackRecord, MeasurementToText) == 4420);
static_assert(offsetof(HostCallbackRecord, DispatchMenuCommand) == 4428);
static_assert(offsetof(HostCallbackRecord, GetItemShapeScreenRect) == 4436);
static_assert(offsetof(HostCallbackRecord, GetFramePixelWidth) == 4444);
static_assert(offsetof(HostCallbackRecord, GetExceptionList) == 4452);
static_assert(offsetof(HostCallbackRecord, ReleaseExceptionList) == 4460);
static_assert(offsetof(HostCallbackRecord, UseExceptionList) == 4468);
static_assert(offsetof(HostCallbackRecord, DisposeOffscreenBuffer) == 4476);
static_assert(offsetof(HostCallbackRecord, UnlockOffscreenBuffer) == 4484);
static_assert(offsetof(HostCallbackRecord, DeleteAnchoredItem) == 4492);
static_assert(offsetof(HostCallbackRecord, RegisterFileType) == 4500);
static_assert(offsetof(HostCallbackRecord, LocatePageOfPoint) == 4508);
static_assert(offsetof(HostCallbackRecord, SetModuleDialogItemText) == 4516);
static_assert(offsetof(HostCallbackRecord, RegisterOldModuleIdentityFromResource) == 4524);
static_assert(offsetof(HostCallbackRecord, InsertPagesNow) == 4532);
static_assert(offsetof(HostCallbackRecord, CopyPathInto) == 4540);
static_assert(offsetof(HostCallbackRecord, DuplicatePath) == 4548);
static_assert(offsetof(HostCallbackRecord, SubtractPaths) == 4556);
static_assert(offsetof(HostCallbackRecord, IntersectPaths) == 4564);
static_assert(offsetof(HostCallbackRecord, UnionPaths) == 4572);
static_assert(offsetof(HostCallbackRecord, ExclusiveOrPaths) == 4580);
static_assert(offsetof(HostCallbackRecord, DisposeHandleAndClear) == 4588);
static_assert(offsetof(HostCallbackRecord, IsPathEmpty) == 4596);
static_assert(offsetof(HostCallbackRecord, PathsEqual) == 4604);
static_assert(offsetof(HostCallbackRecord, reserved2396) == 4612);
static_assert(offsetof(HostCallbackRecord, TranslatePath) == 4620);
static_assert(offsetof(HostCallbackRecord, NewPathHandle) == 4628);
static_assert(offsetof(HostCallbackRecord, IsPointInPath) == 4636);
static_assert(offsetof(HostCallbackRecord, PathIntersectsRect) == 4644);
static_assert(offsetof(HostCallbackRecord, SetPathToRect) == 4652);
static_assert(offsetof(HostCallbackRecord, SetPathToRectCorners) == 4660);
static_assert(offsetof(HostCallbackRecord, ClearPath) == 4668);
static_assert(offsetof(HostCallbackRecord, PathFromPolygonFigure) == 4676);
static_assert(offsetof(HostCallbackRecord, IsPathSingleRect) == 4684);
static_assert(offsetof(HostCallbackRecord, ApplyTransformToPath) == 4692);
static_assert(offsetof(HostCallbackRecord, IsDocumentWindow) == 4700);
static_assert(offsetof(HostCallbackRecord, WriteCollectReport) == 4708);
static_assert(offsetof(HostCallbackRecord, WriteModuleFile) == 4716);
static_assert(offsetof(HostCallbackRecord, GetItemShapedBoxRecord) == 4724);
static_assert(offsetof(HostCallbackRecord, ReplaceItemFromShapedBoxRecord) == 4732);
static_assert(offsetof(HostCallbackRecord, NewDefaultShapedBoxRecord) == 4740);
static_assert(offsetof(HostCallbackRecord, DrawTextWithPublishedTransform) == 4748);
static_assert(offsetof(HostCallbackRecord, reserved2468) == 4756);
static_assert(offsetof(HostCallbackRecord, call2472) == 4764);
static_assert(offsetof(HostCallbackRecord, GetFileTypeEntry) == 4766);
static_assert(offsetof(HostCallbackRecord, GetColorComponents) == 4774);
static_assert(offsetof(HostCallbackRecord, RotateItemAboutPoint) == 4782);
static_assert(offsetof(HostCallbackRecord, WritePsFontText) == 4790);
static_assert(offsetof(HostCallbackRecord, OpenExceptionList) == 4798);
static_assert(offsetof(HostCallbackRecord, CloseExceptionList) == 4806);
static_assert(offsetof(HostCallbackRecord, HyphenateWordEx) == 4814);
static_assert(offsetof(HostCallbackRecord, AddException) == 4822);
static_assert(offsetof(HostCallbackRecord, RemoveException) == 4830);
static_assert(offsetof(HostCallbackRecord, CountExceptions) == 4838);
static_assert(offsetof(HostCallbackRecord, GetException) == 4846);
static_assert(offsetof(HostCallbackRecord, IsTextBox) == 4854);
static_assert(offsetof(HostCallbackRecord, IsPictureBox) == 4862);
static_assert(offsetof(HostCallbackRecord, IsPluginItem) == 4870);
static_assert(offsetof(HostCallbackRecord, IsEmptyBox) == 4878);
static_assert(offsetof(HostCallbackRecord, HasRunaroundPath) == 4886);
static_assert(offsetof(HostCallbackRecord, GetRunaroundSubPathCount) == 4894);
static_assert(offsetof(HostCallbackRecord, IsAnchoredItem) == 4902);
static_assert(offsetof(HostCallbackRecord, IsAnchoredBit1Clear) == 4910);
static_assert(offsetof(HostCallbackRecord, IsAnchoredBit1Set) == 4918);
static_assert(offsetof(HostCallbackRecord, IsAnchoredBit2Set) == 4926);
static_assert(offsetof(HostCallbackRecord, GetAnchoredItemCount) == 4934);
static_assert(offsetof(HostCallbackRecord, unnamed2562) == 4942);
static_assert(offsetof(HostCallbackRecord, unnamed2566) == 4950);
static_assert(offsetof(HostCallbackRecord, SendPaletteCallback) == 4958);
static_assert(offsetof(HostCallbackRecord, unnamed2574) == 4966);
static_assert(offsetof(HostCallbackRecord, unnamed2578) == 4974);
static_assert(offsetof(HostCallbackRecord, MoveCurrentItemTo) == 4982);
static_assert(offsetof(HostCallbackRecord, LegacyItemBoxQuery) == 4990);
static_assert(offsetof(HostCallbackRecord, procedure2590) == 4998);
static_assert(offsetof(HostCallbackRecord, procedure2594) == 5006);
static_assert(offsetof(HostCallbackRecord, procedure2598) == 5014);
static_assert(offsetof(HostCallbackRecord, procedure2602) == 5022);
static_assert(offsetof(HostCallbackRecord, procedure2606) == 5030);
static_assert(offsetof(HostCallbackRecord, LegacyGetItemLink) == 5038);
static_assert(offsetof(HostCallbackRecord, LegacySetItemLink) == 5046);
static_assert(offsetof(HostCallbackRecord, CompactDocument) == 5054);
static_assert(offsetof(HostCallbackRecord, GetHyphenationMethod) == 5062);
static_assert(offsetof(HostCallbackRecord, SetHyphenationMethod) == 5070);
static_assert(offsetof(HostCallbackRecord, GetBackupFolderCopy) == 5078);
static_assert(offsetof(HostCallbackRecord, SetBackupFolderData) == 5086);
static_assert(offsetof(HostCallbackRecord, CopyFontListRecord) == 5094);
static_assert(offsetof(HostCallbackRecord, AddFontsToDocument) == 5102);
static_assert(offsetof(HostCallbackRecord, GetDocumentFontList) == 5110);
static_assert(offsetof(HostCallbackRecord, RenderItemsOffscreen) == 5118);
static_assert(offsetof(HostCallbackRecord, GetDuplicateOffset) == 5126);
static_assert(offsetof(HostCallbackRecord, SetDuplicateOffset) == 5134);
static_assert(offsetof(HostCallbackRecord, reserved2662) == 5142);
static_assert(offsetof(HostCallbackRecord, GetGuideColorValues) == 5150);
static_assert(offsetof(HostCallbackRecord, SetGuideColorValues) == 5158);
static_assert(offsetof(HostCallbackRecord, AddItemToLibrary) == 5166);
static_assert(offsetof(HostCallbackRecord, CountLibraryEntries) == 5174);
static_assert(offsetof(HostCallbackRecord, GetLibraryEntryLabel) == 5182);
static_assert(offsetof(HostCallbackRecord, SetLibraryEntryLabel) == 5190);
static_assert(offsetof(HostCallbackRecord, GetCurrentLibrary) == 5198);
static_assert(offsetof(HostCallbackRecord, IsLibraryOpen) == 5206);
static_assert(offsetof(HostCallbackRecord, CollectForOutput) == 5214);
static_assert(offsetof(HostCallbackRecord, GetItemTypeCode) == 5222);
static_assert(offsetof(HostCallbackRecord, GetMasterPageName) == 5230);
static_assert(offsetof(HostCallbackRecord, GetDocumentInfo) == 5238);
static_assert(offsetof(HostCallbackRecord, ComposeBoxLinesEx) == 5246);
static_assert(offsetof(HostCallbackRecord, GetCharRunsOfBoxEx) == 5254);
static_assert(offsetof(HostCallbackRecord, GetParaRunsOfBoxEx) == 5262);
static_assert(offsetof(HostCallbackRecord, GetPublishedHJRecord) == 5270);
static_assert(offsetof(HostCallbackRecord, SetHJRecord) == 5278);
static_assert(offsetof(HostCallbackRecord, GetPageMarginRecord) == 5286);
static_assert(offsetof(HostCallbackRecord, CopyHandleData) == 5294);
static_assert(offsetof(HostCallbackRecord, reserved2742) == 5302);
static_assert(offsetof(HostCallbackRecord, IsValidItem) == 5310);
static_assert(offsetof(HostCallbackRecord, IsImportFilterEnabled) == 5318);
static_assert(offsetof(HostCallbackRecord, InvalidatePictureCaches) == 5326);
static_assert(offsetof(HostCallbackRecord, GetGroupMember) == 5334);
static_assert(offsetof(HostCallbackRecord, RebuildGroupMembers) == 5342);
static_assert(offsetof(HostCallbackRecord, GetItemKindAndShape) == 5350);
static_assert(offsetof(HostCallbackRecord, unnamed2770) == 5358);
static_assert(offsetof(HostCallbackRecord, SelectTextRanges) == 5366);
static_assert(offsetof(HostCallbackRecord, ReflowPictureItem) == 5374);
static_assert(offsetof(HostCallbackRecord, RegionFromPath) == 5382);
static_assert(offsetof(HostCallbackRecord, OutputOptionsBlock) == 5390);
static_assert(offsetof(HostCallbackRecord, reserved2790) == 5398);
static_assert(offsetof(HostCallbackRecord, RunUsageCheck) == 5406);
static_assert(offsetof(HostCallbackRecord, MakeItemArea) == 5414);
static_assert(offsetof(HostCallbackRecord, CopyArea) == 5422);
static_assert(offsetof(HostCallbackRecord, DuplicateArea) == 5430);
static_assert(offsetof(HostCallbackRecord, SubtractAreas) == 5438);
static_assert(offsetof(HostCallbackRecord, IntersectAreas) == 5446);
static_assert(offsetof(HostCallbackRecord, UnionAreas) == 5454);
static_assert(offsetof(HostCallbackRecord, ExclusiveOrAreas) == 5462);
static_assert(offsetof(HostCallbackRecord, DisposeArea) == 5470);
static_assert(offsetof(HostCallbackRecord, IsAreaEmpty) == 5478);
static_assert(offsetof(HostCallbackRecord, AreasEqual) == 5486);
static_assert(offsetof(HostCallbackRecord, InsetArea) == 5494);
static_assert(offsetof(HostCallbackRecord, OffsetArea) == 5502);
static_assert(offsetof(HostCallbackRecord, NewEmptyArea) == 5510);
static_assert(offsetof(HostCallbackRecord, IsPointInArea) == 5518);
static_assert(offsetof(HostCallbackRecord, AreaIntersectsRect) == 5526);
static_assert(offsetof(HostCallbackRecord, SetAreaToRect) == 5534);
static_assert(offsetof(HostCallbackRecord, SetAreaToRectCorners) == 5542);
static_assert(offsetof(HostCallbackRecord, ClearArea) == 5550);
static_assert(offsetof(HostCallbackRecord, MakePolygonArea) == 5558);
static_assert(offsetof(HostCallbackRecord, IsAreaRect) == 5566);
static_assert(offsetof(HostCallbackRecord, TransformArea) == 5574);
static_assert(offsetof(HostCallbackRecord, procedure2882) == 5582);
static_assert(offsetof(HostCallbackRecord, CollectMatchingFiles) == 5590);
static_assert(offsetof(HostCallbackRecord, procedure2890) == 5598);
static_assert(offsetof(HostCallbackRecord, GetActiveWindowHandle) == 5606);
static_assert(offsetof(HostCallbackRecord, unnamed2898) == 5614);
static_assert(offsetof(HostCallbackRecord, MakeItemViewArea) == 5622);
static_assert(offsetof(HostCallbackRecord, MakeRectPath) == 5630);
static_assert(offsetof(HostCallbackRecord, ScalePath) == 5638);
static_assert(offsetof(HostCallbackRecord, SubPathToPolygonRecord) == 5646);
static_assert(offsetof(HostCallbackRecord, InsetAreaByFixed) == 5654);
static_assert(offsetof(HostCallbackRecord, unnamed2922) == 5662);
static_assert(offsetof(HostCallbackRecord, reserved2926) == 5670);
static_assert(offsetof(HostCallbackRecord, ScaleArea) == 5678);
static_assert(offsetof(HostCallbackRecord, MakePolygonAreaEx) == 5686);
static_assert(offsetof(HostCallbackRecord, NewRectPathArea) == 5694);
static_assert(offsetof(HostCallbackRecord, GetAreaBounds) == 5702);
static_assert(offsetof(HostCallbackRecord, SetSelectionDisplay) == 5710);
static_assert(offsetof(HostCallbackRecord, unnamed2950) == 5718);
static_assert(offsetof(HostCallbackRecord, procedure2954) == 5726);
static_assert(offsetof(HostCallbackRecord, OffsetPath) == 5734);
static_assert(offsetof(HostCallbackRecord, value2962) == 5742);
static_assert(offsetof(HostCallbackRecord, FindCharRunAt) == 5744);
static_assert(offsetof(HostCallbackRecord, FindParaRunAt) == 5752);
static_assert(offsetof(HostCallbackRecord, MakeItemShapeArea) == 5760);
static_assert(offsetof(HostCallbackRecord, FindChainBoxAtOffset) == 5768);
static_assert(offsetof(HostCallbackRecord, ScrollTextRangeIntoView) == 5776);
static_assert(offsetof(HostCallbackRecord, value2984) == 5784);
static_assert(offsetof(HostCallbackRecord, SetCurrentToolNumber) == 5792);
static_assert(offsetof(HostCallbackRecord, procedure2992) == 5800);
static_assert(offsetof(HostCallbackRecord, reserved2996) == 5808);
static_assert(offsetof(HostCallbackRecord, unnamed3000) == 5816);
static_assert(offsetof(HostCallbackRecord, reserved3004) == 5824);
static_assert(offsetof(HostCallbackRecord, LoadKeyboardShortcut) == 5832);
static_assert(offsetof(HostCallbackRecord, EnableMenuEntry) == 5840);
static_assert(offsetof(HostCallbackRecord, unnamed3016) == 5848);
static_assert(offsetof(HostCallbackRecord, reserved3020) == 5856);
static_assert(offsetof(HostCallbackRecord, reserved3024) == 5864);
static_assert(offsetof(HostCallbackRecord, AutoSaveDocument) == 5872);
static_assert(offsetof(HostCallbackRecord, unnamed3032) == 5880);
static_assert(offsetof(HostCallbackRecord, unnamed3036) == 5888);
static_assert(offsetof(HostCallbackRecord, unnamed3040) == 5896);
static_assert(offsetof(HostCallbackRecord, unnamed3044) == 5904);
static_assert(offsetof(HostCallbackRecord, unnamed3048) == 5912);
static_assert(offsetof(HostCallbackRecord, unnamed3052) == 5920);
static_assert(offsetof(HostCallbackRecord, unnamed3056) == 5928);
static_assert(offsetof(HostCallbackRecord, unnamed3060) == 5936);
static_assert(offsetof(HostCallbackRecord, unnamed3064) == 5944);
static_assert(offsetof(HostCallbackRecord, unnamed3068) == 5952);
static_assert(offsetof(HostCallbackRecord, unnamed3072) == 5960);
static_assert(offsetof(HostCallbackRecord, unnamed3076) == 5968);
static_assert(offsetof(HostCallbackRecord, unnamed3080) == 5976);
static_assert(offsetof(HostCallbackRecord, unnamed3084) == 5984);
static_assert(offsetof(HostCallbackRecord, unnamed3088) == 5992);
static_assert(offsetof(HostCallbackRecord, unnamed3092) == 6000);
static_assert(offsetof(HostCallbackRecord, unnamed3096) == 6008);
static_assert(offsetof(HostCallbackRecord, unnamed3100) == 6016);
static_assert(offsetof(HostCallbackRecord, unnamed3104) == 6024);
static_assert(offsetof(HostCallbackRecord, unnamed3108) == 6032);
static_assert(offsetof(HostCallbackRecord, unnamed3112) == 6040);
static_assert(offsetof(HostCallbackRecord, unnamed3116) == 6048);
static_assert(offsetof(HostCallbackRecord, unnamed3120) == 6056);
static_assert(offsetof(HostCallbackRecord, unnamed3124) == 6064);
static_assert(offsetof(HostCallbackRecord, unnamed3128) == 6072);
static_assert(offsetof(HostCallbackRecord, unnamed3132) == 6080);
static_assert(offsetof(HostCallbackRecord, unnamed3136) == 6088);
static_assert(offsetof(HostCallbackRecord, unnamed3140) == 6096);
static_assert(offsetof(HostCallbackRecord, unnamed3144) == 6104);
static_assert(offsetof(HostCallbackRecord, unnamed3148) == 6112);
static_assert(offsetof(HostCallbackRecord, unnamed3152) == 6120);
static_assert(offsetof(HostCallbackRecord, unnamed3156) == 6128);
static_assert(offsetof(HostCallbackRecord, unnamed3160) == 6136);
static_assert(offsetof(HostCallbackRecord, unnamed3164) == 6144);
static_assert(offsetof(HostCallbackRecord, unnamed3168) == 6152);
static_assert(offsetof(HostCallbackRecord, unnamed3172) == 6160);
static_assert(offsetof(HostCallbackRecord, unnamed3176) == 6168);
static_assert(offsetof(HostCallbackRecord, unnamed3180) == 6176);
static_assert(offsetof(HostCallbackRecord, unnamed3184) == 6184);
static_assert(offsetof(HostCallbackRecord, unnamed3188) == 6192);
static_assert(offsetof(HostCallbackRecord, unnamed3192) == 6200);
static_assert(offsetof(HostCallbackRecord, unnamed3196) == 6208);
static_assert(offsetof(HostCallbackRecord, unnamed3200) == 6216);
static_assert(offsetof(HostCallbackRecord, unnamed3204) == 6224);
static_assert(offsetof(HostCallbackRecord, unnamed3208) == 6232);
static_assert(offsetof(HostCallbackRecord, unnamed3212) == 6240);
static_assert(offsetof(HostCallbackRecord, ReadItemTaggedData) == 6248);
static_assert(offsetof(HostCallbackRecord, NewOffscreenBuffer) == 6256);
static_assert(offsetof(HostCallbackRecord, GetItemScreenRect) == 6264);
static_assert(offsetof(HostCallbackRecord, procedure3228) == 6272);
static_assert(offsetof(HostCallbackRecord, ReplaceStoryFromPublishedLines) == 6280);
static_assert(offsetof(HostCallbackRecord, MakeTableGrid) == 6288);
static_assert(offsetof(HostCallbackRecord, LayoutPublishedTableCells) == 6296);
static_assert(offsetof(HostCallbackRecord, GetTableGroup) == 6304);
static_assert(offsetof(HostCallbackRecord, GetTableDims) == 6312);
static_assert(offsetof(HostCallbackRecord, GetTableCellPosition) == 6320);
static_assert(offsetof(HostCallbackRecord, GetTableFirstCell) == 6328);
static_assert(offsetof(HostCallbackRecord, GetTableCell) == 6336);
static_assert(offsetof(HostCallbackRecord, GetTableCellRecord) == 6344);
static_assert(offsetof(HostCallbackRecord, GetTableCellFlag) == 6352);
static_assert(offsetof(HostCallbackRecord, InvertTableCellFrame) == 6360);
static_assert(offsetof(HostCallbackRecord, SetTableCellValue) == 6368);
static_assert(offsetof(HostCallbackRecord, InvertTableCellIfFlagged) == 6376);
static_assert(offsetof(HostCallbackRecord, SplitTableCellRects) == 6384);
static_assert(offsetof(HostCallbackRecord, InsertTableRows) == 6392);
static_assert(offsetof(HostCallbackRecord, InsertTableColumns) == 6400);
static_assert(offsetof(HostCallbackRecord, DeleteTableRows) == 6408);
static_assert(offsetof(HostCallbackRecord, DeleteTableColumns) == 6416);
static_assert(offsetof(HostCallbackRecord, InsertTableRowAt) == 6424);
static_assert(offsetof(HostCallbackRecord, InsertTableColumnAt) == 6432);
static_assert(offsetof(HostCallbackRecord, RelayoutTable) == 6440);
static_assert(offsetof(HostCallbackRecord, RemoveTableCells) == 6448);
static_assert(offsetof(HostCallbackRecord, GetDefaultCellRect) == 6456);
static_assert(offsetof(HostCallbackRecord, RepairTableGroup) == 6464);
static_assert(offsetof(HostCallbackRecord, GetTableCellRects) == 6472);
static_assert(offsetof(HostCallbackRecord, IsTableCellShared) == 6480);
static_assert(offsetof(HostCallbackRecord, procedure3336) == 6488);
static_assert(offsetof(HostCallbackRecord, GetItemOutsetValue) == 6496);
static_assert(offsetof(HostCallbackRecord, SetItemOutsetValue) == 6504);
static_assert(offsetof(HostCallbackRecord, SetItemRunaroundRecord) == 6512);
static_assert(offsetof(HostCallbackRecord, MergeTableCells) == 6520);
static_assert(offsetof(HostCallbackRecord, SelectTableCells) == 6528);
static_assert(offsetof(HostCallbackRecord, RunMissingFontsDialog) == 6536);
static_assert(offsetof(HostCallbackRecord, CheckDocumentFonts) == 6544);
static_assert(offsetof(HostCallbackRecord, procedure3368) == 6552);
static_assert(offsetof(HostCallbackRecord, GetTableSelection) == 6560);
static_assert(offsetof(HostCallbackRecord, SetTableSelection) == 6568);
static_assert(offsetof(HostCallbackRecord, GetTableColumnWidths) == 6576);
static_assert(offsetof(HostCallbackRecord, SetTableColumnWidths) == 6584);
static_assert(offsetof(HostCallbackRecord, GetTableRowRange) == 6592);
static_assert(offsetof(HostCallbackRecord, SetTableRowHeights) == 6600);
static_assert(offsetof(HostCallbackRecord, GetProgramVersion) == 6608);
static_assert(offsetof(HostCallbackRecord, GetTableGridRect) == 6616);
static_assert(offsetof(HostCallbackRecord, SetTableGridRect) == 6624);
static_assert(offsetof(HostCallbackRecord, MarkPictureRecentlyUsed) == 6632);
static_assert(offsetof(HostCallbackRecord, LoadPictureData) == 6640);
static_assert(offsetof(HostCallbackRecord, DocumentOpen) == 6648);
static_assert(offsetof(HostCallbackRecord, ReloadItemContent) == 6656);
static_assert(offsetof(HostCallbackRecord, procedure3424) == 6664);
static_assert(offsetof(HostCallbackRecord, unnamed3428) == 6672);
static_assert(offsetof(HostCallbackRecord, unnamed3432) == 6680);
static_assert(offsetof(HostCallbackRecord, unnamed3436) == 6688);
static_assert(offsetof(HostCallbackRecord, SetItemName) == 6696);
static_assert(offsetof(HostCallbackRecord, GetItemName) == 6704);
static_assert(offsetof(HostCallbackRecord, FindItemByName) == 6712);
static_assert(offsetof(HostCallbackRecord, EnsureItemId) == 6720);
static_assert(offsetof(HostCallbackRecord, SnapCursorToGuides) == 6728);
static_assert(offsetof(HostCallbackRecord, SnapMouseToGuides) == 6736);
static_assert(offsetof(HostCallbackRecord, GetItemOutlinePath) == 6744);
static_assert(offsetof(HostCallbackRecord, BeginOffscreenPort) == 6752);
static_assert(offsetof(HostCallbackRecord, EndOffscreenPort) == 6760);
static_assert(offsetof(HostCallbackRecord, SelectOffscreenBuffer) == 6768);
static_assert(offsetof(HostCallbackRecord, unnamed3480) == 6776);
static_assert(offsetof(HostCallbackRecord, unnamed3484) == 6784);
static_assert(offsetof(HostCallbackRecord, value3488) == 6792);
static_assert(offsetof(HostCallbackRecord, value3492) == 6800);
static_assert(offsetof(HostCallbackRecord, value3496) == 6808);
static_assert(offsetof(HostCallbackRecord, NewOffscreenDevice) == 6816);
static_assert(offsetof(HostCallbackRecord, ReleaseOffscreenDevice) == 6824);
static_assert(offsetof(HostCallbackRecord, GetConstantOne) == 6832);
static_assert(offsetof(HostCallbackRecord, unnamed3512) == 6840);
static_assert(offsetof(HostCallbackRecord, reserved3516) == 6848);
static_assert(offsetof(HostCallbackRecord, procedure3520) == 6856);
static_assert(offsetof(HostCallbackRecord, unnamed3524) == 6864);
static_assert(offsetof(HostCallbackRecord, reserved3528) == 6872);
static_assert(offsetof(HostCallbackRecord, procedure3532) == 6880);
static_assert(offsetof(HostCallbackRecord, unnamed3536) == 6888);
static_assert(offsetof(HostCallbackRecord, unnamed3540) == 6896);
static_assert(offsetof(HostCallbackRecord, procedure3544) == 6904);
static_assert(offsetof(HostCallbackRecord, GetItemId) == 6912);
static_assert(offsetof(HostCallbackRecord, MatchFileTypeFilter) == 6920);
static_assert(offsetof(HostCallbackRecord, value3556) == 6928);
static_assert(offsetof(HostCallbackRecord, GetItemSpreadIndex) == 6932);
static_assert(offsetof(HostCallbackRecord, SetMasterPageView) == 6940);
static_assert(offsetof(HostCallbackRecord, FindItemById) == 6948);
static_assert(offsetof(HostCallbackRecord, SetItemId) == 6956);
static_assert(offsetof(HostCallbackRecord, ZoomDocumentView) == 6964);
static_assert(offsetof(HostCallbackRecord, unnamed3580) == 6972);
static_assert(offsetof(HostCallbackRecord, unnamed3584) == 6980);
static_assert(offsetof(HostCallbackRecord, GetComposedLine) == 6988);
static_assert(offsetof(HostCallbackRecord, value3592) == 6996);
static_assert(offsetof(HostCallbackRecord, value3596) == 7000);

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
    {72, 80, 60, 60},
    {132, 140, 1, 1},
    {133, 141, 1, 1},
    {134, 142, 4, 8},
    {138, 150, 2, 2},
    {140, 152, 2, 2},
    {142, 154, 4, 8},
    {146, 162, 4, 8},
    {150, 170, 4, 8},
    {154, 178, 4, 8},
    {158, 186, 4, 8},
    {162, 194, 4, 8},
    {166, 202, 4, 8},
    {170, 210, 4, 8},
    {174, 218, 4, 8},
    {182, 230, 4, 8},
    {186, 238, 4, 8},
    {194, 250, 4, 8},
    {198, 258, 4, 8},
    {202, 266, 2, 2},
    {210, 274, 4, 8},
    {214, 282, 4, 8},
    {218, 290, 4, 8},
    {222, 298, 4, 8},
    {226, 306, 4, 8},
    {230, 314, 4, 8},
    {234, 322, 4, 8},
    {238, 330, 4, 8},
    {242, 338, 4, 8},
    {246, 346, 4, 8},
    {250, 354, 4, 8},
    {254, 362, 4, 8},
    {258, 370, 4, 8},
    {262, 378, 4, 8},
    {266, 386, 4, 8},
    {270, 394, 4, 8},
    {274, 402, 4, 8},
    {278, 410, 4, 8},
    {282, 418, 4, 8},
    {286, 426, 4, 8},
    {290, 434, 4, 8},
    {294, 442, 4, 8},
    {298, 450, 4, 8},
    {302, 458, 4, 8},
    {306, 466, 4, 8},
    {310, 474, 4, 8},
    {314, 482, 4, 8},
    {318, 490, 4, 8},
    {322, 498, 4, 8},
    {326, 506, 4, 8},
    {330, 514, 4, 8},
    {334, 522, 4, 8},
    {338, 530, 4, 8},
    {342, 538, 4, 8},
    {346, 546, 4, 8},
    {350, 554, 4, 8},
    {354, 562, 4, 8},
    {358, 570, 4, 8},
    {362, 578, 4, 8},
    {366, 586, 4, 8},
    {370, 594, 4, 8},
    {374, 602, 4, 8},
    {378, 610, 4, 8},
    {382, 618, 4, 8},
    {386, 626, 4, 8},
    {390, 634, 4, 8},
    {394, 642, 4, 8},
    {398, 650, 4, 8},
    {402, 658, 4, 8},
    {406, 666, 4, 8},
    {410, 674, 4, 8},
    {414, 682, 4, 8},
    {418, 690, 4, 8},
    {422, 698, 4, 8},
    {426, 706, 4, 8},
    {430, 714, 4, 8},
    {434, 722, 4, 8},
    {438, 730, 4, 8},
    {442, 738, 4, 8},
    {446, 746, 4, 8},
    {450, 754, 4, 8},
    {454, 762, 4, 8},
    {458, 770, 4, 8},
    {462, 778, 4, 8},
    {466, 786, 4, 8},
    {470, 794, 4, 8},
    {474, 802, 4, 8},
    {478, 810, 4, 8},
    {482, 818, 4, 8},
    {486, 826, 4, 8},
    {490, 834, 4, 8},
    {494, 842, 4, 8},
    {498, 850, 4, 8},
    {502, 858, 4, 8},
    {506, 866, 4, 8},
    {510, 874, 4, 8},
    {514, 882, 4, 8},
    {518, 890, 4, 8},
    {522, 898, 4, 8},
    {526, 906, 4, 8},
    {530, 914, 4, 8},
    {534, 922, 4, 8},
    {538, 930, 4, 8},
    {542, 938, 4, 8},
    {546, 946, 4, 8},
    {550, 954, 4, 8},
    {554, 962, 4, 8},
    {558, 970, 4, 8},
    {562, 978, 4, 8},
    {566, 986, 4, 8},
    {570, 994, 4, 8},
    {574, 1002, 4, 8},
    {578, 1010, 4, 8},
    {582, 1018, 4, 8},
    {586, 1026, 4, 8},
    {590, 1034, 4, 8},
    {594, 1042, 4, 8},
    {598, 1050, 4, 8},
    {602, 1058, 4, 8},
    {606, 1066, 4, 8},
    {610, 1074, 4, 8},
    {614, 1082, 4, 8},
    {618, 1090, 4, 8},
    {622, 1098, 4, 8},
    {626, 1106, 4, 8},
    {630, 1114, 4, 8},
    {634, 1122, 4, 8},
    {638, 1130, 4, 8},
    {642, 1138, 4, 8},
    {646, 1146, 4, 8},
    {650, 1154, 4, 8},
    {654, 1162, 4, 8},
    {658, 1170, 4, 8},
    {662, 1178, 4, 8},
    {666, 1186, 4, 8},
    {670, 1194, 4, 8},
    {674, 1202, 4, 8},
    {678, 1210, 4, 8},
    {682, 1218, 4, 8},
    {686, 1226, 4, 8},
    {690, 1234, 4, 8},
    {694, 1242, 4, 8},
    {698, 1250, 4, 8},
    {702, 1258, 4, 8},
    {706, 1266, 4, 8},
    {710, 1274, 4, 8},
    {714, 1282, 4, 8},
    {718, 1290, 4, 8},
    {722, 1298, 4, 8},
    {726, 1306, 4, 8},
    {730, 1314, 4, 8},
    {734, 1322, 4, 8},
    {738, 1330, 4, 8},
    {742, 1338, 4, 8},
    {746, 1346, 4, 8},
    {750, 1354, 4, 8},
    {754, 1362, 4, 8},
    {758, 1370, 4, 8},
    {762, 1378, 4, 8},
    {766, 1386, 4, 8},
    {770, 1394, 4, 8},
    {774, 1402, 4, 8},
    {778, 1410, 4, 8},
    {782, 1418, 4, 8},
    {786, 1426, 4, 8},
    {790, 1434, 4, 8},
    {794, 1442, 4, 8},
    {798, 1450, 4, 8},
    {802, 1458, 4, 8},
    {806, 1466, 4, 8},
    {810, 1474, 4, 8},
    {814, 1482, 4, 8},
    {818, 1490, 4, 8},
    {822, 1498, 4, 8},
    {826, 1506, 4, 8},
    {830, 1514, 4, 8},
    {834, 1522, 4, 8},
    {838, 1530, 4, 8},
    {842, 1538, 4, 8},
    {846, 1546, 4, 8},
    {850, 1554, 4, 8},
    {854, 1562, 4, 8},
    {858, 1570, 4, 8},
    {862, 1578, 4, 8},
    {866, 1586, 4, 8},
    {870, 1594, 4, 8},
    {874, 1602, 4, 8},
    {878, 1610, 4, 8},
    {882, 1618, 4, 8},
    {886, 1626, 4, 8},
    {890, 1634, 4, 8},
    {894, 1642, 4, 8},
    {898, 1650, 4, 8},
    {902, 1658, 4, 8},
    {906, 1666, 4, 8},
    {910, 1674, 4, 8},
    {914, 1682, 4, 8},
    {918, 1690, 4, 8},
    {922, 1698, 4, 8},
    {926, 1706, 4, 8},
    {930, 1714, 4, 8},
    {934, 1722, 4, 8},
    {938, 1730, 4, 8},
    {942, 1738, 4, 8},
    {946, 1746, 4, 8},
    {950, 1754, 4, 8},
    {954, 1762, 4, 8},
    {958, 1770, 4, 8},
    {962, 1778, 4, 8},
    {966, 1786, 4, 8},
    {970, 1794, 4, 8},
    {974, 1802, 4, 8},
    {978, 1810, 4, 8},
    {982, 1818, 4, 8},
    {986, 1826, 4, 8},
    {990, 1834, 4, 8},
    {994, 1842, 4, 8},
    {998, 1850, 4, 8},
    {1002, 1858, 4, 8},
    {1006, 1866, 4, 8},
    {1010, 1874, 4, 8},
    {1014, 1882, 4, 8},
    {1018, 1890, 4, 8},
    {1022, 1898, 4, 8},
    {1026, 1906, 4, 8},
    {1030, 1914, 4, 8},
    {1034, 1922, 4, 8},
    {1038, 1930, 4, 8},
    {1042, 1938, 4, 8},
    {1046, 1946, 4, 8},
    {1050, 1954, 4, 8},
    {1054, 1962, 4, 8},
    {1058, 1970, 4, 8},
    {1062, 1978, 4, 8},
    {1066, 1986, 4, 8},
    {1070, 1994, 4, 8},
    {1074, 2002, 4, 8},
    {1078, 2010, 4, 8},
    {1082, 2018, 4, 8},
    {1086, 2026, 4, 8},
    {1090, 2034, 4, 8},
    {1094, 2042, 4, 8},
    {1098, 2050, 4, 8},
    {1102, 2058, 4, 8},
    {1106, 2066, 4, 8},
    {1110, 2074, 4, 8},
    {1114, 2082, 4, 8},
    {1118, 2090, 4, 8},
    {1122, 2098, 4, 8},
    {1126, 2106, 4, 8},
    {1130, 2114, 4, 8},
    {1134, 2122, 4, 8},
    {1138, 2130, 4, 8},
    {1142, 2138, 4, 8},
    {1146, 2146, 4, 8},
    {1150, 2154, 4, 8},
    {1154, 2162, 4, 8},
    {1158, 2170, 4, 8},
    {1162, 2178, 4, 8},
    {1166, 2186, 4, 8},
    {1170, 2194, 4, 8},
    {1174, 2202, 4, 8},
    {1178, 2210, 4, 8},
    {1182, 2218, 4, 8},
    {1186, 2226, 4, 8},
    {1190, 2234, 4, 8},
    {1194, 2242, 4, 8},
    {1198, 2250, 4, 8},
    {1202, 2258, 1, 1},
    {1204, 2260, 4, 8},
    {1208, 2268, 4, 8},
    {1212, 2276, 4, 8},
    {1216, 2284, 4, 8},
    {1220, 2292, 4, 8},
    {1224, 2300, 4, 8},
    {1228, 2308, 4, 8},
    {1232, 2316, 4, 8},
    {1236, 2324, 4, 8},
    {1240, 2332, 4, 8},
    {1244, 2340, 4, 8},
    {1248, 2348, 4, 8},
    {1252, 2356, 4, 8},
    {1256, 2364, 4, 8},
    {1260, 2372, 4, 8},
    {1264, 2380, 4, 8},
    {1268, 2388, 4, 8},
    {1272, 2396, 4, 8},
    {1276, 2404, 4, 8},
    {1280, 2412, 4, 8},
    {1284, 2420, 4, 8},
    {1288, 2428, 4, 8},
    {1292, 2436, 4, 8},
    {1296, 2444, 4, 8},
    {1300, 2452, 4, 8},
    {1304, 2460, 4, 8},
    {1308, 2468, 4, 8},
    {1312, 2476, 4, 8},
    {1316, 2484, 4, 8},
    {1320, 2492, 4, 8},
    {1324, 2500, 4, 8},
    {1328, 2508, 4, 8},
    {1332, 2516, 4, 8},
    {1336, 2524, 4, 8},
    {1340, 2532, 4, 8},
    {1344, 2540, 4, 8},
    {1348, 2548, 4, 8},
    {1352, 2556, 4, 8},
    {1356, 2564, 4, 8},
    {1360, 2572, 4, 8},
    {1364, 2580, 4, 8},
    {1368, 2588, 4, 8},
    {1372, 2596, 4, 8},
    {1376, 2604, 4, 8},
    {1380, 2612, 4, 8},
    {1384, 2620, 4, 8},
    {1388, 2628, 4, 8},
    {1392, 2636, 4, 8},
    {1396, 2644, 4, 8},
    {1400, 2652, 4, 8},
    {1404, 2660, 4, 8},
    {1408, 2668, 4, 8},
    {1412, 2676, 4, 8},
    {1416, 2684, 4, 8},
    {1420, 2692, 4, 8},
    {1424, 2700, 4, 8},
    {1428, 2708, 4, 8},
    {1432, 2716, 4, 8},
    {1436, 2724, 4, 8},
    {1440, 2732, 4, 8},
    {1444, 2740, 4, 8},
    {1448, 2748, 4, 8},
    {1452, 2756, 4, 8},
    {1456, 2764, 4, 8},
    {1460, 2772, 4, 8},
    {1464, 2780, 4, 8},
    {1468, 2788, 4, 8},
    {1472, 2796, 4, 8},
    {1476, 2804, 4, 8},
    {1480, 2812, 4, 4},
    {1484, 2816, 4, 4},
    {1488, 2820, 4, 4},
    {1492, 2824, 4, 8},
    {1496, 2832, 4, 8},
    {1500, 2840, 4, 8},
    {1504, 2848, 4, 8},
    {1508, 2856, 4, 8},
    {1512, 2864, 4, 8},
    {1516, 2872, 4, 8},
    {1520, 2880, 4, 8},
    {1524, 2888, 4, 8},
    {1528, 2896, 4, 8},
    {1532, 2904, 4, 8},
    {1536, 2912, 4, 8},
    {1540, 2920, 4, 8},
    {1544, 2928, 4, 8},
    {1548, 2936, 4, 8},
    {1552, 2944, 4, 8},
    {1556, 2952, 4, 8},
    {1560, 2960, 4, 8},
    {1564, 2968, 4, 8},
    {1568, 2976, 4, 8},
    {1572, 2984, 4, 8},
    {1576, 2992, 4, 8},
    {1580, 3000, 4, 8},
    {1584, 3008, 4, 8},
    {1588, 3016, 4, 8},
    {1592, 3024, 4, 8},
    {1596, 3032, 4, 8},
    {1600, 3040, 4, 8},
    {1604, 3048, 4, 8},
    {1608, 3056, 4, 8},
    {1612, 3064, 4, 8},
    {1616, 3072, 4, 8},
    {1620, 3080, 4, 8},
    {1624, 3088, 4, 8},
    {1628, 3096, 4, 8},
    {1632, 3104, 4, 8},
    {1636, 3112, 4, 8},
    {1640, 3120, 4, 8},
    {1644, 3128, 4, 8},
    {1648, 3136, 4, 8},
    {1652, 3144, 4, 8},
    {1656, 3152, 4, 8},
    {1660, 3160, 4, 8},
    {1664, 3168, 4, 8},
    {1668, 3176, 4, 8},
    {1672, 3184, 4, 8},
    {1676, 3192, 4, 8},
    {1680, 3200, 4, 8},
    {1684, 3208, 4, 8},
    {1688, 3216, 4, 8},
    {1692, 3224, 4, 8},
    {1696, 3232, 4, 8},
    {1700, 3240, 4, 8},
    {1704, 3248, 4, 8},
    {1708, 3256, 4, 8},
    {1712, 3264, 4, 8},
    {1716, 3272, 4, 8},
    {1720, 3280, 4, 8},
    {1724, 3288, 4, 8},
    {1728, 3296, 4, 8},
    {1732, 3304, 4, 8},
    {1736, 3312, 4, 8},
    {1740, 3320, 4, 8},
    {1744, 3328, 4, 8},
    {1748, 3336, 4, 8},
    {1752, 3344, 4, 8},
    {1756, 3352, 4, 8},
    {1760, 3360, 4, 8},
    {1764, 3368, 4, 8},
    {1768, 3376, 4, 8},
    {1772, 3384, 4, 8},
    {1776, 3392, 4, 8},
    {1780, 3400, 4, 8},
    {1784, 3408, 4, 8},
    {1788, 3416, 4, 8},
    {1792, 3424, 4, 8},
    {1796, 3432, 2, 2},
    {1798, 3434, 2, 2},
    {1800, 3436, 4, 8},
    {1804, 3444, 4, 8},
    {1808, 3452, 4, 8},
    {1812, 3460, 4, 8},
    {1816, 3468, 4, 8},
    {1820, 3476, 4, 8},
    {1824, 3484, 4, 8},
    {1828, 3492, 4, 8},
    {1832, 3500, 4, 8},
    {1836, 3508, 4, 8},
    {1840, 3516, 4, 8},
    {1844, 3524, 4, 8},
    {1848, 3532, 4, 8},
    {1852, 3540, 4, 8},
    {1856, 3548, 4, 8},
    {1860, 3556, 4, 8},
    {1864, 3564, 4, 8},
    {1868, 3572, 4, 8},
    {1872, 3580, 4, 8},
    {1876, 3588, 4, 8},
    {1880, 3596, 4, 8},
    {1884, 3604, 4, 8},
    {1888, 3612, 4, 8},
    {1892, 3620, 4, 8},
    {1896, 3628, 4, 8},
    {1900, 3636, 4, 8},
    {1904, 3644, 4, 8},
    {1908, 3652, 4, 8},
    {1912, 3660, 4, 8},
    {1916, 3668, 4, 8},
    {1920, 3676, 4, 8},
    {1924, 3684, 4, 8},
    {1928, 3692, 4, 8},
    {1932, 3700, 4, 8},
    {1936, 3708, 4, 8},
    {1940, 3716, 4, 8},
    {1944, 3724, 4, 8},
    {1948, 3732, 4, 8},
    {1952, 3740, 4, 8},
    {1956, 3748, 4, 8},
    {1960, 3756, 4, 8},
    {1964, 3764, 4, 8},
    {1968, 3772, 4, 8},
    {1972, 3780, 4, 8},
    {1976, 3788, 4, 8},
    {1980, 3796, 4, 8},
    {1984, 3804, 4, 8},
    {1988, 3812, 4, 8},
    {1992, 3820, 4, 8},
    {1996, 3828, 4, 4},
    {2000, 3832, 4, 8},
    {2004, 3840, 4, 8},
    {2008, 3848, 4, 4},
    {2012, 3852, 4, 4},
    {2016, 3856, 4, 8},
    {2020, 3864, 4, 8},
    {2024, 3872, 4, 8},
    {2028, 3880, 4, 8},
    {2032, 3888, 1, 1},
    {2034, 3890, 4, 8},
    {2038, 3898, 4, 8},
    {2042, 3906, 4, 8},
    {2046, 3914, 4, 8},
    {2050, 3922, 4, 8},
    {2054, 3930, 4, 8},
    {2058, 3938, 4, 8},
    {2062, 3946, 4, 8},
    {2066, 3954, 4, 8},
    {2070, 3962, 4, 8},
    {2074, 3970, 4, 8},
    {2078, 3978, 4, 8},
    {2082, 3986, 4, 8},
    {2086, 3994, 4, 8},
    {2090, 4002, 4, 8},
    {2094, 4010, 4, 8},
    {2098, 4018, 4, 8},
    {2102, 4026, 4, 8},
    {2106, 4034, 4, 8},
    {2110, 4042, 4, 8},
    {2114, 4050, 1, 1},
    {2115, 4051, 4, 8},
    {2120, 4060, 4, 8},
    {2124, 4068, 4, 8},
    {2128, 4076, 4, 8},
    {2132, 4084, 4, 8},
    {2136, 4092, 4, 8},
    {2140, 4100, 4, 8},
    {2144, 4108, 4, 8},
    {2148, 4116, 4, 8},
    {2152, 4124, 4, 8},
    {2156, 4132, 4, 8},
    {2160, 4140, 4, 8},
    {2164, 4148, 4, 8},
    {2168, 4156, 4, 8},
    {2172, 4164, 4, 8},
    {2176, 4172, 4, 8},
    {2180, 4180, 4, 8},
    {2184, 4188, 4, 8},
    {2188, 4196, 4, 8},
    {2192, 4204, 4, 8},
    {2196, 4212, 4, 8},
    {2200, 4220, 4, 8},
    {2204, 4228, 4, 8},
    {2208, 4236, 4, 8},
    {2212, 4244, 4, 8},
    {2216, 4252, 4, 8},
    {2220, 4260, 4, 8},
    {2224, 4268, 4, 8},
    {2228, 4276, 4, 8},
    {2232, 4284, 4, 8},
    {2236, 4292, 4, 8},
    {2240, 4300, 4, 8},
    {2244, 4308, 4, 8},
    {2248, 4316, 4, 8},
    {2252, 4324, 4, 8},
    {2256, 4332, 4, 8},
    {2260, 4340, 4, 8},
    {2264, 4348, 4, 8},
    {2268, 4356, 4, 8},
    {2272, 4364, 4, 8},
    {2276, 4372, 4, 8},
    {2280, 4380, 4, 8},
    {2284, 4388, 4, 8},
    {2288, 4396, 4, 8},
    {2292, 4404, 4, 8},
    {2296, 4412, 4, 8},
    {2300, 4420, 4, 8},
    {2304, 4428, 4, 8},
    {2308, 4436, 4, 8},
    {2312, 4444, 4, 8},
    {2316, 4452, 4, 8},
    {2320, 4460, 4, 8},
    {2324, 4468, 4, 8},
    {2328, 4476, 4, 8},
    {2332, 4484, 4, 8},
    {2336, 4492, 4, 8},
    {2340, 4500, 4, 8},
    {2344, 4508, 4, 8},
    {2348, 4516, 4, 8},
    {2352, 4524, 4, 8},
    {2356, 4532, 4, 8},
    {2360, 4540, 4, 8},
    {2364, 4548, 4, 8},
    {2368, 4556, 4, 8},
    {2372, 4564, 4, 8},
    {2376, 4572, 4, 8},
    {2380, 4580, 4, 8},
    {2384, 4588, 4, 8},
    {2388, 4596, 4, 8},
    {2392, 4604, 4, 8},
    {2396, 4612, 4, 8},
    {2400, 4620, 4, 8},
    {2404, 4628, 4, 8},
    {2408, 4636, 4, 8},
    {2412, 4644, 4, 8},
    {2416, 4652, 4, 8},
    {2420, 4660, 4, 8},
    {2424, 4668, 4, 8},
    {2428, 4676, 4, 8},
    {2432, 4684, 4, 8},
    {2436, 4692, 4, 8},
    {2440, 4700, 4, 8},
    {2444, 4708, 4, 8},
    {2448, 4716, 4, 8},
    {2452, 4724, 4, 8},
    {2456, 4732, 4, 8},
    {2460, 4740, 4, 8},
    {2464, 4748, 4, 8},
    {2468, 4756, 4, 8},
    {2472, 4764, 2, 2},
    {2474, 4766, 4, 8},
    {2478, 4774, 4, 8},
    {2482, 4782, 4, 8},
    {2486, 4790, 4, 8},
    {2490, 4798, 4, 8},
    {2494, 4806, 4, 8},
    {2498, 4814, 4, 8},
    {2502, 4822, 4, 8},
    {2506, 4830, 4, 8},
    {2510, 4838, 4, 8},
    {2514, 4846, 4, 8},
    {2518, 4854, 4, 8},
    {2522, 4862, 4, 8},
    {2526, 4870, 4, 8},
    {2530, 4878, 4, 8},
    {2534, 4886, 4, 8},
    {2538, 4894, 4, 8},
    {2542, 4902, 4, 8},
    {2546, 4910, 4, 8},
    {2550, 4918, 4, 8},
    {2554, 4926, 4, 8},
    {2558, 4934, 4, 8},
    {2562, 4942, 4, 8},
    {2566, 4950, 4, 8},
    {2570, 4958, 4, 8},
    {2574, 4966, 4, 8},
    {2578, 4974, 4, 8},
    {2582, 4982, 4, 8},
    {2586, 4990, 4, 8},
    {2590, 4998, 4, 8},
    {2594, 5006, 4, 8},
    {2598, 5014, 4, 8},
    {2602, 5022, 4, 8},
    {2606, 5030, 4, 8},
    {2610, 5038, 4, 8},
    {2614, 5046, 4, 8},
    {2618, 5054, 4, 8},
    {2622, 5062, 4, 8},
    {2626, 5070, 4, 8},
    {2630, 5078, 4, 8},
    {2634, 5086, 4, 8},
    {2638, 5094, 4, 8},
    {2642, 5102, 4, 8},
    {2646, 5110, 4, 8},
    {2650, 5118, 4, 8},
    {2654, 5126, 4, 8},
    {2658, 5134, 4, 8},
    {2662, 5142, 4, 8},
    {2666, 5150, 4, 8},
    {2670, 5158, 4, 8},
    {2674, 5166, 4, 8},
    {2678, 5174, 4, 8},
    {2682, 5182, 4, 8},
    {2686, 5190, 4, 8},
    {2690, 5198, 4, 8},
    {2694, 5206, 4, 8},
    {2698, 5214, 4, 8},
    {2702, 5222, 4, 8},
    {2706, 5230, 4, 8},
    {2710, 5238, 4, 8},
    {2714, 5246, 4, 8},
    {2718, 5254, 4, 8},
    {2722, 5262, 4, 8},
    {2726, 5270, 4, 8},
    {2730, 5278, 4, 8},
    {2734, 5286, 4, 8},
    {2738, 5294, 4, 8},
    {2742, 5302, 4, 8},
    {2746, 5310, 4, 8},
    {2750, 5318, 4, 8},
    {2754, 5326, 4, 8},
    {2758, 5334, 4, 8},
    {2762, 5342, 4, 8},
    {2766, 5350, 4, 8},
    {2770, 5358, 4, 8},
    {2774, 5366, 4, 8},
    {2778, 5374, 4, 8},
    {2782, 5382, 4, 8},
    {2786, 5390, 4, 8},
    {2790, 5398, 4, 8},
    {2794, 5406, 4, 8},
    {2798, 5414, 4, 8},
    {2802, 5422, 4, 8},
    {2806, 5430, 4, 8},
    {2810, 5438, 4, 8},
    {2814, 5446, 4, 8},
    {2818, 5454, 4, 8},
    {2822, 5462, 4, 8},
    {2826, 5470, 4, 8},
    {2830, 5478, 4, 8},
    {2834, 5486, 4, 8},
    {2838, 5494, 4, 8},
    {2842, 5502, 4, 8},
    {2846, 5510, 4, 8},
    {2850, 5518, 4, 8},
    {2854, 5526, 4, 8},
    {2858, 5534, 4, 8},
    {2862, 5542, 4, 8},
    {2866, 5550, 4, 8},
    {2870, 5558, 4, 8},
    {2874, 5566, 4, 8},
    {2878, 5574, 4, 8},
    {2882, 5582, 4, 8},
    {2886, 5590, 4, 8},
    {2890, 5598, 4, 8},
    {2894, 5606, 4, 8},
    {2898, 5614, 4, 8},
    {2902, 5622, 4, 8},
    {2906, 5630, 4, 8},
    {2910, 5638, 4, 8},
    {2914, 5646, 4, 8},
    {2918, 5654, 4, 8},
    {2922, 5662, 4, 8},
    {2926, 5670, 4, 8},
    {2930, 5678, 4, 8},
    {2934, 5686, 4, 8},
    {2938, 5694, 4, 8},
    {2942, 5702, 4, 8},
    {2946, 5710, 4, 8},
    {2950, 5718, 4, 8},
    {2954, 5726, 4, 8},
    {2958, 5734, 4, 8},
    {2962, 5742, 2, 2},
    {2964, 5744, 4, 8},
    {2968, 5752, 4, 8},
    {2972, 5760, 4, 8},
    {2976, 5768, 4, 8},
    {2980, 5776, 4, 8},
    {2984, 5784, 4, 8},
    {2988, 5792, 4, 8},
    {2992, 5800, 4, 8},
    {2996, 5808, 4, 8},
    {3000, 5816, 4, 8},
    {3004, 5824, 4, 8},
    {3008, 5832, 4, 8},
    {3012, 5840, 4, 8},
    {3016, 5848, 4, 8},
    {3020, 5856, 4, 8},
    {3024, 5864, 4, 8},
    {3028, 5872, 4, 8},
    {3032, 5880, 4, 8},
    {3036, 5888, 4, 8},
    {3040, 5896, 4, 8},
    {3044, 5904, 4, 8},
    {3048, 5912, 4, 8},
    {3052, 5920, 4, 8},
    {3056, 5928, 4, 8},
    {3060, 5936, 4, 8},
    {3064, 5944, 4, 8},
    {3068, 5952, 4, 8},
    {3072, 5960, 4, 8},
    {3076, 5968, 4, 8},
    {3080, 5976, 4, 8},
    {3084, 5984, 4, 8},
    {3088, 5992, 4, 8},
    {3092, 6000, 4, 8},
    {3096, 6008, 4, 8},
    {3100, 6016, 4, 8},
    {3104, 6024, 4, 8},
    {3108, 6032, 4, 8},
    {3112, 6040, 4, 8},
    {3116, 6048, 4, 8},
    {3120, 6056, 4, 8},
    {3124, 6064, 4, 8},
    {3128, 6072, 4, 8},
    {3132, 6080, 4, 8},
    {3136, 6088, 4, 8},
    {3140, 6096, 4, 8},
    {3144, 6104, 4, 8},
    {3148, 6112, 4, 8},
    {3152, 6120, 4, 8},
    {3156, 6128, 4, 8},
    {3160, 6136, 4, 8},
    {3164, 6144, 4, 8},
    {3168, 6152, 4, 8},
    {3172, 6160, 4, 8},
    {3176, 6168, 4, 8},
    {3180, 6176, 4, 8},
    {3184, 6184, 4, 8},
    {3188, 6192, 4, 8},
    {3192, 6200, 4, 8},
    {3196, 6208, 4, 8},
    {3200, 6216, 4, 8},
    {3204, 6224, 4, 8},
    {3208, 6232, 4, 8},
    {3212, 6240, 4, 8},
    {3216, 6248, 4, 8},
    {3220, 6256, 4, 8},
    {3224, 6264, 4, 8},
    {3228, 6272, 4, 8},
    {3232, 6280, 4, 8},
    {3236, 6288, 4, 8},
    {3240, 6296, 4, 8},
    {3244, 6304, 4, 8},
    {3248, 6312, 4, 8},
    {3252, 6320, 4, 8},
    {3256, 6328, 4, 8},
    {3260, 6336, 4, 8},
    {3264, 6344, 4, 8},
    {3268, 6352, 4, 8},
    {3272, 6360, 4, 8},
    {3276, 6368, 4, 8},
    {3280, 6376, 4, 8},
    {3284, 6384, 4, 8},
    {3288, 6392, 4, 8},
    {3292, 6400, 4, 8},
    {3296, 6408, 4, 8},
    {3300, 6416, 4, 8},
    {3304, 6424, 4, 8},
    {3308, 6432, 4, 8},
    {3312, 6440, 4, 8},
    {3316, 6448, 4, 8},
    {3320, 6456, 4, 8},
    {3324, 6464, 4, 8},
    {3328, 6472, 4, 8},
    {3332, 6480, 4, 8},
    {3336, 6488, 4, 8},
    {3340, 6496, 4, 8},
    {3344, 6504, 4, 8},
    {3348, 6512, 4, 8},
    {3352, 6520, 4, 8},
    {3356, 6528, 4, 8},
    {3360, 6536, 4, 8},
    {3364, 6544, 4, 8},
    {3368, 6552, 4, 8},
    {3372, 6560, 4, 8},
    {3376, 6568, 4, 8},
    {3380, 6576, 4, 8},
    {3384, 6584, 4, 8},
    {3388, 6592, 4, 8},
    {3392, 6600, 4, 8},
    {3396, 6608, 4, 8},
    {3400, 6616, 4, 8},
    {3404, 6624, 4, 8},
    {3408, 6632, 4, 8},
    {3412, 6640, 4, 8},
    {3416, 6648, 4, 8},
    {3420, 6656, 4, 8},
    {3424, 6664, 4, 8},
    {3428, 6672, 4, 8},
    {3432, 6680, 4, 8},
    {3436, 6688, 4, 8},
    {3440, 6696, 4, 8},
    {3444, 6704, 4, 8},
    {3448, 6712, 4, 8},
    {3452, 6720, 4, 8},
    {3456, 6728, 4, 8},
    {3460, 6736, 4, 8},
    {3464, 6744, 4, 8},
    {3468, 6752, 4, 8},
    {3472, 6760, 4, 8},
    {3476, 6768, 4, 8},
    {3480, 6776, 4, 8},
    {3484, 6784, 4, 8},
    {3488, 6792, 4, 8},
    {3492, 6800, 4, 8},
    {3496, 6808, 4, 8},
    {3500, 6816, 4, 8},
    {3504, 6824, 4, 8},
    {3508, 6832, 4, 8},
    {3512, 6840, 4, 8},
    {3516, 6848, 4, 8},
    {3520, 6856, 4, 8},
    {3524, 6864, 4, 8},
    {3528, 6872, 4, 8},
    {3532, 6880, 4, 8},
    {3536, 6888, 4, 8},
    {3540, 6896, 4, 8},
    {3544, 6904, 4, 8},
    {3548, 6912, 4, 8},
    {3552, 6920, 4, 8},
    {3556, 6928, 4, 4},
    {3560, 6932, 4, 8},
    {3564, 6940, 4, 8},
    {3568, 6948, 4, 8},
    {3572, 6956, 4, 8},
    {3576, 6964, 4, 8},
    {3580, 6972, 4, 8},
    {3584, 6980, 4, 8},
    {3588, 6988, 4, 8},
    {3592, 6996, 4, 4},
    {3596, 7000, 4, 8},
};

// The positions of the slot range that no field names: each holds 0.
inline constexpr std::uint16_t kHostRecordUnnamed[] = {
938, 2284, 2340, 2396, 2404, 2412, 2420, 2444, 2492, 2500, 2936, 3184, 3384, 3400, 3540, 3652, 3756, 3764, 3906, 4010, 4051, 4108, 4116, 4228, 4236, 4244, 4252, 4260, 4268, 4276, 4942, 4950, 4966, 4974, 5358, 5614, 5662, 5718, 5816, 5848, 5880, 5888, 5896, 5904, 5912, 5920, 5928, 5936, 5944, 5952, 5960, 5968, 5976, 5984, 5992, 6000, 6008, 6016, 6024, 6032, 6040, 6048, 6056, 6064, 6072, 6080, 6088, 6096, 6104, 6112, 6120, 6128, 6136, 6144, 6152, 6160, 6168, 6176, 6184, 6192, 6200, 6208, 6216, 6224, 6232, 6240, 6672, 6680, 6688, 6776, 6784, 6840, 6864, 6888, 6896, 6972, 6980,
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


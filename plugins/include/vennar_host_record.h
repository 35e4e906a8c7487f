// The host callback record in its 64-bit form: the block through which
// modules of the older interface see the host. Every field of the published
// record stands here in its order; address, routine and procedure fields are
// 8 bytes wide, so later fields stand further on than in the record's 32-bit
// form. Each field's comment gives its place in that form; unnamed positions
// of the slot range hold 0. Every field stands at a multiple of its own width
// (the `pad` blocks before some of them hold 0), so that a module or the host
// may read any word of the record through a pointer of its type.
//
// InitHostCallbackRecord (plugins/host_callback_record.h) fills it.
#pragma once

#include <cstddef>
#include <cstdint>

using HostSlotRoutine = std::uintptr_t;

// Not packed: the `pad` blocks already put each field where natural
// alignment puts it, and the offsets asserted below hold the layout fixed.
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
    std::uint8_t pad202[6];  // alignment
    std::uintptr_t call134;  // 134
    std::uint16_t call138;  // 138
    std::uint16_t call140;  // 140
    std::uint8_t pad220[4];  // alignment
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
    std::uint8_t pad300[4];  // alignment
    std::uintptr_t value182;  // 182
    std::uintptr_t address186;  // 186
    std::uint8_t gap190[4];  // 190
    std::uint8_t pad324[4];  // alignment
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
    std::uint8_t pad2338[6];  // alignment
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
    std::uint8_t pad2908[4];  // alignment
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
    std::uint8_t pad3524[4];  // alignment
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
    std::uint8_t pad3924[4];  // alignment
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
    std::uint8_t pad3986[6];  // alignment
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
    std::uint8_t pad4153[7];  // alignment
    std::uintptr_t unnamed2115;  // 2115
    std::uint8_t gap2119[1];  // 2119
    std::uint8_t pad4169[7];  // alignment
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
    std::uint8_t pad4882[6];  // alignment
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
    std::uint8_t pad5866[6];  // alignment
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
    std::uint8_t pad7060[4];  // alignment
    HostSlotRoutine GetItemSpreadIndex;  // 3560, 1 arguments
    HostSlotRoutine SetMasterPageView;  // 3564, 2 arguments
    HostSlotRoutine FindItemById;  // 3568, 1 arguments
    HostSlotRoutine SetItemId;  // 3572, 2 arguments
    HostSlotRoutine ZoomDocumentView;  // 3576, 3 arguments
    std::uintptr_t unnamed3580;  // 3580
    std::uintptr_t unnamed3584;  // 3584
    HostSlotRoutine GetComposedLine;  // 3588, 4 arguments
    std::uint32_t value3592;  // 3592
    std::uint8_t pad7132[4];  // alignment
    std::uintptr_t value3596;  // 3596
};
constexpr std::size_t kHostCallbackRecordSize = 7144;  // 3600 in the 32-bit form
static_assert(sizeof(HostCallbackRecord) == kHostCallbackRecordSize);
static_assert(alignof(HostCallbackRecord) == alignof(std::uintptr_t));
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
static_assert(offsetof(HostCallbackRecord, call134) == 208);
static_assert(offsetof(HostCallbackRecord, call138) == 216);
static_assert(offsetof(HostCallbackRecord, call140) == 218);
static_assert(offsetof(HostCallbackRecord, address142) == 224);
static_assert(offsetof(HostCallbackRecord, address146) == 232);
static_assert(offsetof(HostCallbackRecord, address150) == 240);
static_assert(offsetof(HostCallbackRecord, address154) == 248);
static_assert(offsetof(HostCallbackRecord, address158) == 256);
static_assert(offsetof(HostCallbackRecord, address162) == 264);
static_assert(offsetof(HostCallbackRecord, address166) == 272);
static_assert(offsetof(HostCallbackRecord, address170) == 280);
static_assert(offsetof(HostCallbackRecord, address174) == 288);
static_assert(offsetof(HostCallbackRecord, value182) == 304);
static_assert(offsetof(HostCallbackRecord, address186) == 312);
static_assert(offsetof(HostCallbackRecord, address194) == 328);
static_assert(offsetof(HostCallbackRecord, address198) == 336);
static_assert(offsetof(HostCallbackRecord, cell202) == 344);
static_assert(offsetof(HostCallbackRecord, address210) == 352);
static_assert(offsetof(HostCallbackRecord, value214) == 360);
static_assert(offsetof(HostCallbackRecord, address218) == 368);
static_assert(offsetof(HostCallbackRecord, ParseMeasurement) == 376);
static_assert(offsetof(HostCallbackRecord, FormatMeasurement) == 384);
static_assert(offsetof(HostCallbackRecord, CopyPascalString) == 392);
static_assert(offsetof(HostCallbackRecord, ComparePascalStrings) == 400);
static_assert(offsetof(HostCallbackRecord, AppendPascalString) == 408);
static_assert(offsetof(HostCallbackRecord, CopyBytes) == 416);
static_assert(offsetof(HostCallbackRecord, SetFixedRect) == 424);
static_assert(offsetof(HostCallbackRecord, OffsetFixedRect) == 432);
static_assert(offsetof(HostCallbackRecord, InsetFixedRect) == 440);
static_assert(offsetof(HostCallbackRecord, IntersectFixedRects) == 448);
static_assert(offsetof(HostCallbackRecord, UnionFixedRects) == 456);
static_assert(offsetof(HostCallbackRecord, EqualFixedRects) == 464);
static_assert(offsetof(HostCallbackRecord, IsFixedRectEmpty) == 472);
static_assert(offsetof(HostCallbackRecord, RoundFixedRectToShort) == 480);
static_assert(offsetof(HostCallbackRecord, ConvertShortRectToFixed) == 488);
static_assert(offsetof(HostCallbackRecord, ScaleFixedRect) == 496);
static_assert(offsetof(HostCallbackRecord, RegisterErrorText) == 504);
static_assert(offsetof(HostCallbackRecord, AlertErrorCode) == 512);
static_assert(offsetof(HostCallbackRecord, ClearPendingError) == 520);
static_assert(offsetof(HostCallbackRecord, AlertPendingError) == 528);
static_assert(offsetof(HostCallbackRecord, PostPendingError) == 536);
static_assert(offsetof(HostCallbackRecord, SetMessageParams) == 544);
static_assert(offsetof(HostCallbackRecord, PostPendingErrorIf) == 552);
static_assert(offsetof(HostCallbackRecord, CheckValueInRange) == 560);
static_assert(offsetof(HostCallbackRecord, ParseValueInRange) == 568);
static_assert(offsetof(HostCallbackRecord, CheckIntegerInRange) == 576);
static_assert(offsetof(HostCallbackRecord, ParseIntegerInRange) == 584);
static_assert(offsetof(HostCallbackRecord, ReadItemValueInRange) == 592);
static_assert(offsetof(HostCallbackRecord, GetStorySelection) == 600);
static_assert(offsetof(HostCallbackRecord, GetBoxStorySelection) == 608);
static_assert(offsetof(HostCallbackRecord, UpdateInsertionCharFormat) == 616);
static_assert(offsetof(HostCallbackRecord, GetStyledCharAt) == 624);
static_assert(offsetof(HostCallbackRecord, ReadStoryText) == 632);
static_assert(offsetof(HostCallbackRecord, InsertStoryChar) == 640);
static_assert(offsetof(HostCallbackRecord, InsertStoryText) == 648);
static_assert(offsetof(HostCallbackRecord, DeleteStoryText) == 656);
static_assert(offsetof(HostCallbackRecord, ReadStoryTextString) == 664);
static_assert(offsetof(HostCallbackRecord, NoteTextChange) == 672);
static_assert(offsetof(HostCallbackRecord, ReflowChangedText) == 680);
static_assert(offsetof(HostCallbackRecord, InvertTextRange) == 688);
static_assert(offsetof(HostCallbackRecord, InvertTextSelection) == 696);
static_assert(offsetof(HostCallbackRecord, SelectTextRange) == 704);
static_assert(offsetof(HostCallbackRecord, GetTextRangeBounds) == 712);
static_assert(offsetof(HostCallbackRecord, GetPublishedCharAttribute) == 720);
static_assert(offsetof(HostCallbackRecord, SetSelectionCharAttribute) == 728);
static_assert(offsetof(HostCallbackRecord, GetPublishedParaAttribute) == 736);
static_assert(offsetof(HostCallbackRecord, SetModuleParaAttribute) == 744);
static_assert(offsetof(HostCallbackRecord, GetCharAdvance) == 752);
static_assert(offsetof(HostCallbackRecord, ScrollRectIntoView) == 760);
static_assert(offsetof(HostCallbackRecord, GetCharRunsOfBox) == 768);
static_assert(offsetof(HostCallbackRecord, ComposeBoxLines) == 776);
static_assert(offsetof(HostCallbackRecord, GetParaRunsOfBox) == 784);
static_assert(offsetof(HostCallbackRecord, RefreshPictureDisplay) == 792);
static_assert(offsetof(HostCallbackRecord, SetCurrentPictureScale) == 800);
static_assert(offsetof(HostCallbackRecord, CreateDocumentWindow) == 808);
static_assert(offsetof(HostCallbackRecord, reserved442) == 816);
static_assert(offsetof(HostCallbackRecord, CloseDocWindow) == 824);
static_assert(offsetof(HostCallbackRecord, ShowWindowNormal) == 832);
static_assert(offsetof(HostCallbackRecord, ShowWindowAt) == 840);
static_assert(offsetof(HostCallbackRecord, CloseDialogWindow) == 848);
static_assert(offsetof(HostCallbackRecord, reserved462) == 856);
static_assert(offsetof(HostCallbackRecord, FilterDialogCommand) == 864);
static_assert(offsetof(HostCallbackRecord, SetRadioGroup) == 872);
static_assert(offsetof(HostCallbackRecord, SetCheckBoxState) == 880);
static_assert(offsetof(HostCallbackRecord, GetDialogTextClean) == 888);
static_assert(offsetof(HostCallbackRecord, GetDialogMeasurement) == 896);
static_assert(offsetof(HostCallbackRecord, SetDialogTextIfChanged) == 904);
static_assert(offsetof(HostCallbackRecord, SetDialogMeasurement) == 912);
static_assert(offsetof(HostCallbackRecord, reserved494) == 920);
static_assert(offsetof(HostCallbackRecord, FillComboBoxFromMenu) == 928);
static_assert(offsetof(HostCallbackRecord, FillColorComboBox) == 936);
static_assert(offsetof(HostCallbackRecord, RebuildColorMenu) == 944);
static_assert(offsetof(HostCallbackRecord, reserved510) == 952);
static_assert(offsetof(HostCallbackRecord, reserved514) == 960);
static_assert(offsetof(HostCallbackRecord, DisposeComboBoxItems) == 968);
static_assert(offsetof(HostCallbackRecord, reserved522) == 976);
static_assert(offsetof(HostCallbackRecord, TruncateTextToWidth) == 984);
static_assert(offsetof(HostCallbackRecord, AbbreviatePathToWidth) == 992);
static_assert(offsetof(HostCallbackRecord, RunAlert) == 1000);
static_assert(offsetof(HostCallbackRecord, HandleAlertDialogMessage) == 1008);
static_assert(offsetof(HostCallbackRecord, unnamed542) == 1016);
static_assert(offsetof(HostCallbackRecord, AllocateNumber200To254) == 1024);
static_assert(offsetof(HostCallbackRecord, reserved550) == 1032);
static_assert(offsetof(HostCallbackRecord, reserved554) == 1040);
static_assert(offsetof(HostCallbackRecord, reserved558) == 1048);
static_assert(offsetof(HostCallbackRecord, SetFocusWindow) == 1056);
static_assert(offsetof(HostCallbackRecord, UpdatePortWindow) == 1064);
static_assert(offsetof(HostCallbackRecord, RunOpenFileDialog) == 1072);
static_assert(offsetof(HostCallbackRecord, RunSaveFileDialog) == 1080);
static_assert(offsetof(HostCallbackRecord, OpenFileWithFallback) == 1088);
static_assert(offsetof(HostCallbackRecord, ExpandPath) == 1096);
static_assert(offsetof(HostCallbackRecord, reserved586) == 1104);
static_assert(offsetof(HostCallbackRecord, reserved590) == 1112);
static_assert(offsetof(HostCallbackRecord, GetDefaultPreferenceBlock) == 1120);
static_assert(offsetof(HostCallbackRecord, SetDefaultPreferenceBlock) == 1128);
static_assert(offsetof(HostCallbackRecord, CountOpenDocuments) == 1136);
static_assert(offsetof(HostCallbackRecord, GetMaxDocuments) == 1144);
static_assert(offsetof(HostCallbackRecord, GetOpenDocumentSlot) == 1152);
static_assert(offsetof(HostCallbackRecord, GetDocumentPreferenceBlock) == 1160);
static_assert(offsetof(HostCallbackRecord, SetDocumentPreferenceBlock) == 1168);
static_assert(offsetof(HostCallbackRecord, reserved622) == 1176);
static_assert(offsetof(HostCallbackRecord, CountColors) == 1184);
static_assert(offsetof(HostCallbackRecord, GetNthColorInfo) == 1192);
static_assert(offsetof(HostCallbackRecord, GetColorInfoByName) == 1200);
static_assert(offsetof(HostCallbackRecord, GetColorInfo) == 1208);
static_assert(offsetof(HostCallbackRecord, ConvertColorModel) == 1216);
static_assert(offsetof(HostCallbackRecord, AddColor) == 1224);
static_assert(offsetof(HostCallbackRecord, DeleteColor) == 1232);
static_assert(offsetof(HostCallbackRecord, SetDrawingColor) == 1240);
static_assert(offsetof(HostCallbackRecord, ResetDrawingColor) == 1248);
static_assert(offsetof(HostCallbackRecord, CountStyleSheets) == 1256);
static_assert(offsetof(HostCallbackRecord, GetStyleSheetReference) == 1264);
static_assert(offsetof(HostCallbackRecord, FindStyleSheetByName) == 1272);
static_assert(offsetof(HostCallbackRecord, ApplyParaStyleToSelection) == 1280);
static_assert(offsetof(HostCallbackRecord, AddStyleSheetFromRecord) == 1288);
static_assert(offsetof(HostCallbackRecord, reserved682) == 1296);
static_assert(offsetof(HostCallbackRecord, CountCurrentHjSets) == 1304);
static_assert(offsetof(HostCallbackRecord, GetHJReference) == 1312);
static_assert(offsetof(HostCallbackRecord, FindHJByName) == 1320);
static_assert(offsetof(HostCallbackRecord, reserved698) == 1328);
static_assert(offsetof(HostCallbackRecord, AddHJSet) == 1336);
static_assert(offsetof(HostCallbackRecord, DeleteHJRecord) == 1344);
static_assert(offsetof(HostCallbackRecord, HyphenateWord) == 1352);
static_assert(offsetof(HostCallbackRecord, GetDocViewRect) == 1360);
static_assert(offsetof(HostCallbackRecord, RebuildStyleSheetMenus) == 1368);
static_assert(offsetof(HostCallbackRecord, ListUsedFonts) == 1376);
static_assert(offsetof(HostCallbackRecord, CheckDocumentFontUse) == 1384);
static_assert(offsetof(HostCallbackRecord, CopyFontListEntry) == 1392);
static_assert(offsetof(HostCallbackRecord, reserved734) == 1400);
static_assert(offsetof(HostCallbackRecord, reserved738) == 1408);
static_assert(offsetof(HostCallbackRecord, OpenDocumentFromSpec) == 1416);
static_assert(offsetof(HostCallbackRecord, RunPrintCommand) == 1424);
static_assert(offsetof(HostCallbackRecord, ScrollToPage) == 1432);
static_assert(offsetof(HostCallbackRecord, ScrollItemIntoView) == 1440);
static_assert(offsetof(HostCallbackRecord, ShowMasterPage) == 1448);
static_assert(offsetof(HostCallbackRecord, IsFacingMasterPage) == 1456);
static_assert(offsetof(HostCallbackRecord, SaveDocument) == 1464);
static_assert(offsetof(HostCallbackRecord, RequestQuit) == 1472);
static_assert(offsetof(HostCallbackRecord, GetItemBoxRecord) == 1480);
static_assert(offsetof(HostCallbackRecord, ReplaceItemFromBoxRecord) == 1488);
static_assert(offsetof(HostCallbackRecord, GetPictureTransfer) == 1496);
static_assert(offsetof(HostCallbackRecord, TestItemPlacement) == 1504);
static_assert(offsetof(HostCallbackRecord, TestPathPolygon) == 1512);
static_assert(offsetof(HostCallbackRecord, ClassifyPathPolygon) == 1520);
static_assert(offsetof(HostCallbackRecord, SetCurrentItem) == 1528);
static_assert(offsetof(HostCallbackRecord, SetGuideColor) == 1536);
static_assert(offsetof(HostCallbackRecord, CountGuides) == 1544);
static_assert(offsetof(HostCallbackRecord, GetPublishedGuideList) == 1552);
static_assert(offsetof(HostCallbackRecord, GetPublishedGuide) == 1560);
static_assert(offsetof(HostCallbackRecord, SetPublishedGuide) == 1568);
static_assert(offsetof(HostCallbackRecord, AddPublishedGuide) == 1576);
static_assert(offsetof(HostCallbackRecord, DeleteGuide) == 1584);
static_assert(offsetof(HostCallbackRecord, GetPublishedSpread) == 1592);
static_assert(offsetof(HostCallbackRecord, GetItemPageLocation) == 1600);
static_assert(offsetof(HostCallbackRecord, GetPageLocation) == 1608);
static_assert(offsetof(HostCallbackRecord, CountDocumentSpreads) == 1616);
static_assert(offsetof(HostCallbackRecord, GetLastPageNumber) == 1624);
static_assert(offsetof(HostCallbackRecord, CountMasterSpreads) == 1632);
static_assert(offsetof(HostCallbackRecord, GetMasterPageCount) == 1640);
static_assert(offsetof(HostCallbackRecord, SpreadPointToPage) == 1648);
static_assert(offsetof(HostCallbackRecord, OffsetPointBySpread) == 1656);
static_assert(offsetof(HostCallbackRecord, SpreadRectToPage) == 1664);
static_assert(offsetof(HostCallbackRecord, OffsetRectBySpread) == 1672);
static_assert(offsetof(HostCallbackRecord, GetSpreadPageNumbers) == 1680);
static_assert(offsetof(HostCallbackRecord, reserved878) == 1688);
static_assert(offsetof(HostCallbackRecord, InsertPages) == 1696);
static_assert(offsetof(HostCallbackRecord, NewMasterPage) == 1704);
static_assert(offsetof(HostCallbackRecord, DeletePages) == 1712);
static_assert(offsetof(HostCallbackRecord, MovePages) == 1720);
static_assert(offsetof(HostCallbackRecord, CopyItemToDocument) == 1728);
static_assert(offsetof(HostCallbackRecord, ApplyMasterToPages) == 1736);
static_assert(offsetof(HostCallbackRecord, GetPageNumberText) == 1744);
static_assert(offsetof(HostCallbackRecord, ParsePageNumberText) == 1752);
static_assert(offsetof(HostCallbackRecord, RedrawDocument) == 1760);
static_assert(offsetof(HostCallbackRecord, reserved918) == 1768);
static_assert(offsetof(HostCallbackRecord, GetTaggedData) == 1776);
static_assert(offsetof(HostCallbackRecord, SetItemTaggedData) == 1784);
static_assert(offsetof(HostCallbackRecord, FindTaggedItem) == 1792);
static_assert(offsetof(HostCallbackRecord, GetSpreadFirstItem) == 1800);
static_assert(offsetof(HostCallbackRecord, GetNextItem) == 1808);
static_assert(offsetof(HostCallbackRecord, GetPreviousItem) == 1816);
static_assert(offsetof(HostCallbackRecord, GetSpreadLastItem) == 1824);
static_assert(offsetof(HostCallbackRecord, RelinkItemAfter) == 1832);
static_assert(offsetof(HostCallbackRecord, GetPrevChainBox) == 1840);
static_assert(offsetof(HostCallbackRecord, GetNextChainBox) == 1848);
static_assert(offsetof(HostCallbackRecord, LinkTextBoxes) == 1856);
static_assert(offsetof(HostCallbackRecord, UnlinkTextBox) == 1864);
static_assert(offsetof(HostCallbackRecord, NewGroupItem) == 1872);
static_assert(offsetof(HostCallbackRecord, AddItemToGroup) == 1880);
static_assert(offsetof(HostCallbackRecord, RemoveItemFromGroup) == 1888);
static_assert(offsetof(HostCallbackRecord, UngroupCurrentItem) == 1896);
static_assert(offsetof(HostCallbackRecord, CommandSendToBack) == 1904);
static_assert(offsetof(HostCallbackRecord, CommandBringToFront) == 1912);
static_assert(offsetof(HostCallbackRecord, DissolveGroup) == 1920);
static_assert(offsetof(HostCallbackRecord, ToggleGroupConstraint) == 1928);
static_assert(offsetof(HostCallbackRecord, CommandSendBackward) == 1936);
static_assert(offsetof(HostCallbackRecord, CommandBringForward) == 1944);
static_assert(offsetof(HostCallbackRecord, GetItemGroup) == 1952);
static_assert(offsetof(HostCallbackRecord, GetGroupMembers) == 1960);
static_assert(offsetof(HostCallbackRecord, FindAnchorOwnerBox) == 1968);
static_assert(offsetof(HostCallbackRecord, GetFirstAnchoredItem) == 1976);
static_assert(offsetof(HostCallbackRecord, FindAnchorOffset) == 1984);
static_assert(offsetof(HostCallbackRecord, FindAnchoredItemAt) == 1992);
static_assert(offsetof(HostCallbackRecord, GetAnchoredItemValue) == 2000);
static_assert(offsetof(HostCallbackRecord, NewAnchoredItemFromRecord) == 2008);
static_assert(offsetof(HostCallbackRecord, NewDocument) == 2016);
static_assert(offsetof(HostCallbackRecord, NewDefaultBoxRecord) == 2024);
static_assert(offsetof(HostCallbackRecord, NewItemFromBoxRecord) == 2032);
static_assert(offsetof(HostCallbackRecord, DisposeBoxRecord) == 2040);
static_assert(offsetof(HostCallbackRecord, DisposeItem) == 2048);
static_assert(offsetof(HostCallbackRecord, ImportIntoCurrentBox) == 2056);
static_assert(offsetof(HostCallbackRecord, SaveTextOfBox) == 2064);
static_assert(offsetof(HostCallbackRecord, RegisterOldModuleIdentity) == 2072);
static_assert(offsetof(HostCallbackRecord, AllocateModuleNumber) == 2080);
static_assert(offsetof(HostCallbackRecord, AllocateMenuCommandId) == 2088);
static_assert(offsetof(HostCallbackRecord, AllocatePopupId) == 2096);
static_assert(offsetof(HostCallbackRecord, RegisterPictureImportFilter) == 2104);
static_assert(offsetof(HostCallbackRecord, GetPictureFormatEntry) == 2112);
static_assert(offsetof(HostCallbackRecord, SetPictureFormatEntry) == 2120);
static_assert(offsetof(HostCallbackRecord, reserved1098) == 2128);
static_assert(offsetof(HostCallbackRecord, RegisterTextImportFilter) == 2136);
static_assert(offsetof(HostCallbackRecord, RegisterTextExportFilter) == 2144);
static_assert(offsetof(HostCallbackRecord, RegisterOlderPluginTool) == 2152);
static_assert(offsetof(HostCallbackRecord, SelectTool) == 2160);
static_assert(offsetof(HostCallbackRecord, GetPublishedToolNumber) == 2168);
static_assert(offsetof(HostCallbackRecord, EndToolState) == 2176);
static_assert(offsetof(HostCallbackRecord, SetCurrentDocumentFromWindow) == 2184);
static_assert(offsetof(HostCallbackRecord, MarkDocumentModified) == 2192);
static_assert(offsetof(HostCallbackRecord, GetStoryFormatChanged) == 2200);
static_assert(offsetof(HostCallbackRecord, SetCursorById) == 2208);
static_assert(offsetof(HostCallbackRecord, ToggleTextCaret) == 2216);
static_assert(offsetof(HostCallbackRecord, CountFontSlots) == 2224);
static_assert(offsetof(HostCallbackRecord, RebuildFontList) == 2232);
static_assert(offsetof(HostCallbackRecord, GetKernTableEntry) == 2240);
static_assert(offsetof(HostCallbackRecord, SetKernTableEntry) == 2248);
static_assert(offsetof(HostCallbackRecord, UpdateDocumentFonts) == 2256);
static_assert(offsetof(HostCallbackRecord, RecomposeAllText) == 2264);
static_assert(offsetof(HostCallbackRecord, ItemWalkService) == 2272);
static_assert(offsetof(HostCallbackRecord, GetOutputDrawingState) == 2280);
static_assert(offsetof(HostCallbackRecord, WritePsLine) == 2288);
static_assert(offsetof(HostCallbackRecord, WritePsText) == 2296);
static_assert(offsetof(HostCallbackRecord, WritePsData) == 2304);
static_assert(offsetof(HostCallbackRecord, GetColorShadeValue) == 2312);
static_assert(offsetof(HostCallbackRecord, GetTrapValue) == 2320);
static_assert(offsetof(HostCallbackRecord, StartEpsPage) == 2328);
static_assert(offsetof(HostCallbackRecord, cell1202) == 2336);
static_assert(offsetof(HostCallbackRecord, SetSpreadOrigin) == 2344);
static_assert(offsetof(HostCallbackRecord, SetCurrentSpreadOrigin) == 2352);
static_assert(offsetof(HostCallbackRecord, ResetViewOrigin) == 2360);
static_assert(offsetof(HostCallbackRecord, unnamed1216) == 2368);
static_assert(offsetof(HostCallbackRecord, FindItemAtPoint) == 2376);
static_assert(offsetof(HostCallbackRecord, GetCharAfterSpecialGroup) == 2384);
static_assert(offsetof(HostCallbackRecord, ExtractStoryText) == 2392);
static_assert(offsetof(HostCallbackRecord, DeleteTextAndPlaceCaret) == 2400);
static_assert(offsetof(HostCallbackRecord, GetSpecialGroupEnd) == 2408);
static_assert(offsetof(HostCallbackRecord, GetSpecialGroupStart) == 2416);
static_assert(offsetof(HostCallbackRecord, unnamed1244) == 2424);
static_assert(offsetof(HostCallbackRecord, ConvertColorToRgb) == 2432);
static_assert(offsetof(HostCallbackRecord, ConvertColorModelValues) == 2440);
static_assert(offsetof(HostCallbackRecord, ConvertHsbToRgb) == 2448);
static_assert(offsetof(HostCallbackRecord, ConvertRgbToHsb) == 2456);
static_assert(offsetof(HostCallbackRecord, FindSpecialRun) == 2464);
static_assert(offsetof(HostCallbackRecord, FindSpecialRunBoundary) == 2472);
static_assert(offsetof(HostCallbackRecord, unnamed1272) == 2480);
static_assert(offsetof(HostCallbackRecord, unnamed1276) == 2488);
static_assert(offsetof(HostCallbackRecord, unnamed1280) == 2496);
static_assert(offsetof(HostCallbackRecord, unnamed1284) == 2504);
static_assert(offsetof(HostCallbackRecord, ShowSelection) == 2512);
static_assert(offsetof(HostCallbackRecord, procedure1292) == 2520);
static_assert(offsetof(HostCallbackRecord, unnamed1296) == 2528);
static_assert(offsetof(HostCallbackRecord, ReadDocumentBytes) == 2536);
static_assert(offsetof(HostCallbackRecord, WriteDocumentBytes) == 2544);
static_assert(offsetof(HostCallbackRecord, procedure1308) == 2552);
static_assert(offsetof(HostCallbackRecord, reserved1312) == 2560);
static_assert(offsetof(HostCallbackRecord, reserved1316) == 2568);
static_assert(offsetof(HostCallbackRecord, unnamed1320) == 2576);
static_assert(offsetof(HostCallbackRecord, unnamed1324) == 2584);
static_assert(offsetof(HostCallbackRecord, ReadRasterPicture) == 2592);
static_assert(offsetof(HostCallbackRecord, ConvertRasterPicture) == 2600);
static_assert(offsetof(HostCallbackRecord, GetRasterPictureInfo) == 2608);
static_assert(offsetof(HostCallbackRecord, ReadPictureHeader) == 2616);
static_assert(offsetof(HostCallbackRecord, ReleaseRasterPicture) == 2624);
static_assert(offsetof(HostCallbackRecord, CloseOpenPictureFile) == 2632);
static_assert(offsetof(HostCallbackRecord, EnterTextBoxContext) == 2640);
static_assert(offsetof(HostCallbackRecord, LeaveTextBoxContext) == 2648);
static_assert(offsetof(HostCallbackRecord, MoveItem) == 2656);
static_assert(offsetof(HostCallbackRecord, UpdateGroupGeometry) == 2664);
static_assert(offsetof(HostCallbackRecord, DrawCurrentSelectionMarks) == 2672);
static_assert(offsetof(HostCallbackRecord, address1372) == 2680);
static_assert(offsetof(HostCallbackRecord, ResetRasterState) == 2688);
static_assert(offsetof(HostCallbackRecord, HitTestCurrentHandles) == 2696);
static_assert(offsetof(HostCallbackRecord, ScrollDocumentView) == 2704);
static_assert(offsetof(HostCallbackRecord, RenderItemsWithOptions) == 2712);
static_assert(offsetof(HostCallbackRecord, GetPageLabelText) == 2720);
static_assert(offsetof(HostCallbackRecord, ApplyTransformToPoint) == 2728);
static_assert(offsetof(HostCallbackRecord, SetCurrentDocument) == 2736);
static_assert(offsetof(HostCallbackRecord, PlaceItemOnPage) == 2744);
static_assert(offsetof(HostCallbackRecord, DeleteAllItemsOfSpread) == 2752);
static_assert(offsetof(HostCallbackRecord, InsertComboBoxItem) == 2760);
static_assert(offsetof(HostCallbackRecord, DeleteComboBoxItem) == 2768);
static_assert(offsetof(HostCallbackRecord, SendMessageToModule) == 2776);
static_assert(offsetof(HostCallbackRecord, address1424) == 2784);
static_assert(offsetof(HostCallbackRecord, FindCachedTextPage) == 2792);
static_assert(offsetof(HostCallbackRecord, GetFileInfoRecord) == 2800);
static_assert(offsetof(HostCallbackRecord, StripFolderFromPath) == 2808);
static_assert(offsetof(HostCallbackRecord, CompareLoweredStrings) == 2816);
static_assert(offsetof(HostCallbackRecord, GetItemFormatSummary) == 2824);
static_assert(offsetof(HostCallbackRecord, GetNextStoryBox) == 2832);
static_assert(offsetof(HostCallbackRecord, reserved1452) == 2840);
static_assert(offsetof(HostCallbackRecord, IsFacingMasterSpread) == 2848);
static_assert(offsetof(HostCallbackRecord, AddStringToResource) == 2856);
static_assert(offsetof(HostCallbackRecord, RemoveStringFromResource) == 2864);
static_assert(offsetof(HostCallbackRecord, LoadDocumentTable) == 2872);
static_assert(offsetof(HostCallbackRecord, ReloadDocumentTable) == 2880);
static_assert(offsetof(HostCallbackRecord, ClearBytes) == 2888);
static_assert(offsetof(HostCallbackRecord, value1480) == 2896);
static_assert(offsetof(HostCallbackRecord, value1484) == 2900);
static_assert(offsetof(HostCallbackRecord, value1488) == 2904);
static_assert(offsetof(HostCallbackRecord, value1492) == 2912);
static_assert(offsetof(HostCallbackRecord, GetKernTable) == 2920);
static_assert(offsetof(HostCallbackRecord, AddKernTable) == 2928);
static_assert(offsetof(HostCallbackRecord, RemoveKernTable) == 2936);
static_assert(offsetof(HostCallbackRecord, LockKernTable) == 2944);
static_assert(offsetof(HostCallbackRecord, UnlockKernTable) == 2952);
static_assert(offsetof(HostCallbackRecord, FixedToViewPixels) == 2960);
static_assert(offsetof(HostCallbackRecord, PrintWithPublishedSettings) == 2968);
static_assert(offsetof(HostCallbackRecord, InsertSpecialCharacter) == 2976);
static_assert(offsetof(HostCallbackRecord, DeleteSpecialCharacter) == 2984);
static_assert(offsetof(HostCallbackRecord, GetTaggedDataOfItem) == 2992);
static_assert(offsetof(HostCallbackRecord, SetTaggedDataOfItem) == 3000);
static_assert(offsetof(HostCallbackRecord, FindTaggedItemOfType) == 3008);
static_assert(offsetof(HostCallbackRecord, LocateTextOffset) == 3016);
static_assert(offsetof(HostCallbackRecord, unnamed1548) == 3024);
static_assert(offsetof(HostCallbackRecord, GetApplicationPreferenceBlock) == 3032);
static_assert(offsetof(HostCallbackRecord, SetApplicationPreferenceBlock) == 3040);
static_assert(offsetof(HostCallbackRecord, IsItemOffPage) == 3048);
static_assert(offsetof(HostCallbackRecord, GetParaStyleRecord) == 3056);
static_assert(offsetof(HostCallbackRecord, SetParaStyleRecord) == 3064);
static_assert(offsetof(HostCallbackRecord, SetStyleSheetFromPublished) == 3072);
static_assert(offsetof(HostCallbackRecord, ReleaseTextPage) == 3080);
static_assert(offsetof(HostCallbackRecord, GetHJRecordByNumber) == 3088);
static_assert(offsetof(HostCallbackRecord, GetHJRecordByName) == 3096);
static_assert(offsetof(HostCallbackRecord, GetDocumentTable) == 3104);
static_assert(offsetof(HostCallbackRecord, SetDocumentTable) == 3112);
static_assert(offsetof(HostCallbackRecord, RegisterPublishedHyphenationMethod) == 3120);
static_assert(offsetof(HostCallbackRecord, LegacyItemQuery) == 3128);
static_assert(offsetof(HostCallbackRecord, GetPublishedItemTransform) == 3136);
static_assert(offsetof(HostCallbackRecord, GetPublishedItemInverseTransform) == 3144);
static_assert(offsetof(HostCallbackRecord, GetPublishedTextContentTransform) == 3152);
static_assert(offsetof(HostCallbackRecord, GetPublishedTextContentInverseTransform) == 3160);
static_assert(offsetof(HostCallbackRecord, GetPublishedPictureTransform) == 3168);
static_assert(offsetof(HostCallbackRecord, GetPublishedPictureInverseTransform) == 3176);
static_assert(offsetof(HostCallbackRecord, reserved1628) == 3184);
static_assert(offsetof(HostCallbackRecord, ResetPublishedTransform) == 3192);
static_assert(offsetof(HostCallbackRecord, SetTranslateTransform) == 3200);
static_assert(offsetof(HostCallbackRecord, SetRotateTransform) == 3208);
static_assert(offsetof(HostCallbackRecord, SetScaleTransform) == 3216);
static_assert(offsetof(HostCallbackRecord, SetSkewTransform) == 3224);
static_assert(offsetof(HostCallbackRecord, InvertPublishedTransform) == 3232);
static_assert(offsetof(HostCallbackRecord, ConcatPublishedTransforms) == 3240);
static_assert(offsetof(HostCallbackRecord, ApplyTransformToPolygon) == 3248);
static_assert(offsetof(HostCallbackRecord, NewRectPolygon) == 3256);
static_assert(offsetof(HostCallbackRecord, BoundTransformedRect) == 3264);
static_assert(offsetof(HostCallbackRecord, unnamed1672) == 3272);
static_assert(offsetof(HostCallbackRecord, DrawPictureWithTransform) == 3280);
static_assert(offsetof(HostCallbackRecord, DrawTransformedRaster) == 3288);
static_assert(offsetof(HostCallbackRecord, PenMoveTo) == 3296);
static_assert(offsetof(HostCallbackRecord, PenLineTo) == 3304);
static_assert(offsetof(HostCallbackRecord, PenMoveBy) == 3312);
static_assert(offsetof(HostCallbackRecord, PenLineBy) == 3320);
static_assert(offsetof(HostCallbackRecord, DrawPolygonFigure) == 3328);
static_assert(offsetof(HostCallbackRecord, ScalePointFromView) == 3336);
static_assert(offsetof(HostCallbackRecord, ScalePointToView) == 3344);
static_assert(offsetof(HostCallbackRecord, AutoScrollDuringDrag) == 3352);
static_assert(offsetof(HostCallbackRecord, reserved1716) == 3360);
static_assert(offsetof(HostCallbackRecord, ImportIntoBox) == 3368);
static_assert(offsetof(HostCallbackRecord, ExportTextOfBox) == 3376);
static_assert(offsetof(HostCallbackRecord, LookupFontInList) == 3384);
static_assert(offsetof(HostCallbackRecord, SetSection) == 3392);
static_assert(offsetof(HostCallbackRecord, RedrawItem) == 3400);
static_assert(offsetof(HostCallbackRecord, reserved1740) == 3408);
static_assert(offsetof(HostCallbackRecord, SetDialogItemFont) == 3416);
static_assert(offsetof(HostCallbackRecord, reserved1748) == 3424);
static_assert(offsetof(HostCallbackRecord, reserved1752) == 3432);
static_assert(offsetof(HostCallbackRecord, BlendColors) == 3440);
static_assert(offsetof(HostCallbackRecord, ShrinkFixedRectByTwo) == 3448);
static_assert(offsetof(HostCallbackRecord, GrowFixedRectByTwo) == 3456);
static_assert(offsetof(HostCallbackRecord, DrawOwnerDrawnControl) == 3464);
static_assert(offsetof(HostCallbackRecord, unnamed1772) == 3472);
static_assert(offsetof(HostCallbackRecord, GetModuleFieldByCreator) == 3480);
static_assert(offsetof(HostCallbackRecord, unnamed1780) == 3488);
static_assert(offsetof(HostCallbackRecord, BlendStyleEntry) == 3496);
static_assert(offsetof(HostCallbackRecord, CopyItemsBetweenDocuments) == 3504);
static_assert(offsetof(HostCallbackRecord, reserved1792) == 3512);
static_assert(offsetof(HostCallbackRecord, value1796) == 3520);
static_assert(offsetof(HostCallbackRecord, cell1798) == 3522);
static_assert(offsetof(HostCallbackRecord, address1800) == 3528);
static_assert(offsetof(HostCallbackRecord, address1804) == 3536);
static_assert(offsetof(HostCallbackRecord, address1808) == 3544);
static_assert(offsetof(HostCallbackRecord, address1812) == 3552);
static_assert(offsetof(HostCallbackRecord, address1816) == 3560);
static_assert(offsetof(HostCallbackRecord, GetDocumentSettingsBlock) == 3568);
static_assert(offsetof(HostCallbackRecord, SetDocumentSettingsBlock) == 3576);
static_assert(offsetof(HostCallbackRecord, reserved1828) == 3584);
static_assert(offsetof(HostCallbackRecord, GetModuleIdentity) == 3592);
static_assert(offsetof(HostCallbackRecord, CollectPageOutputInfo) == 3600);
static_assert(offsetof(HostCallbackRecord, MoveAnchoredItem) == 3608);
static_assert(offsetof(HostCallbackRecord, procedure1844) == 3616);
static_assert(offsetof(HostCallbackRecord, procedure1848) == 3624);
static_assert(offsetof(HostCallbackRecord, unnamed1852) == 3632);
static_assert(offsetof(HostCallbackRecord, LegacyItemValue) == 3640);
static_assert(offsetof(HostCallbackRecord, LegacyClearOutputs) == 3648);
static_assert(offsetof(HostCallbackRecord, reserved1864) == 3656);
static_assert(offsetof(HostCallbackRecord, AlwaysTrue) == 3664);
static_assert(offsetof(HostCallbackRecord, GetCharFormatRecord) == 3672);
static_assert(offsetof(HostCallbackRecord, GetParaFormatRecord) == 3680);
static_assert(offsetof(HostCallbackRecord, OpenLibraryDialog) == 3688);
static_assert(offsetof(HostCallbackRecord, ClearDocumentChanged) == 3696);
static_assert(offsetof(HostCallbackRecord, address1888) == 3704);
static_assert(offsetof(HostCallbackRecord, GetBoxSelectionHidden) == 3712);
static_assert(offsetof(HostCallbackRecord, SetBoxSelectionHidden) == 3720);
static_assert(offsetof(HostCallbackRecord, procedure1900) == 3728);
static_assert(offsetof(HostCallbackRecord, GetBoxContentRect) == 3736);
static_assert(offsetof(HostCallbackRecord, unnamed1908) == 3744);
static_assert(offsetof(HostCallbackRecord, GetPictureLinkInfo) == 3752);
static_assert(offsetof(HostCallbackRecord, GetRunaroundValue) == 3760);
static_assert(offsetof(HostCallbackRecord, GetFontMetric) == 3768);
static_assert(offsetof(HostCallbackRecord, OpenDocumentFromSpecEx) == 3776);
static_assert(offsetof(HostCallbackRecord, GetColorModelOfId) == 3784);
static_assert(offsetof(HostCallbackRecord, RegisterTextImportType) == 3792);
static_assert(offsetof(HostCallbackRecord, GetDocDrawRect) == 3800);
static_assert(offsetof(HostCallbackRecord, LocateSpreadUnderMouse) == 3808);
static_assert(offsetof(HostCallbackRecord, DrawItemShape) == 3816);
static_assert(offsetof(HostCallbackRecord, RegisterTextExportType) == 3824);
static_assert(offsetof(HostCallbackRecord, LegacyItemCheck) == 3832);
static_assert(offsetof(HostCallbackRecord, DisposeOffscreenRecord) == 3840);
static_assert(offsetof(HostCallbackRecord, unnamed1960) == 3848);
static_assert(offsetof(HostCallbackRecord, unnamed1964) == 3856);
static_assert(offsetof(HostCallbackRecord, RebuildFontMenus) == 3864);
static_assert(offsetof(HostCallbackRecord, ReadEpsPlates) == 3872);
static_assert(offsetof(HostCallbackRecord, IsPictureLocked) == 3880);
static_assert(offsetof(HostCallbackRecord, SetPictureLinkMark) == 3888);
static_assert(offsetof(HostCallbackRecord, procedure1984) == 3896);
static_assert(offsetof(HostCallbackRecord, SetupRasterSource) == 3904);
static_assert(offsetof(HostCallbackRecord, UpdateProgressBar) == 3912);
static_assert(offsetof(HostCallbackRecord, value1996) == 3920);
static_assert(offsetof(HostCallbackRecord, address2000) == 3928);
static_assert(offsetof(HostCallbackRecord, address2004) == 3936);
static_assert(offsetof(HostCallbackRecord, value2008) == 3944);
static_assert(offsetof(HostCallbackRecord, value2012) == 3948);
static_assert(offsetof(HostCallbackRecord, address2016) == 3952);
static_assert(offsetof(HostCallbackRecord, address2020) == 3960);
static_assert(offsetof(HostCallbackRecord, address2024) == 3968);
static_assert(offsetof(HostCallbackRecord, value2028) == 3976);
static_assert(offsetof(HostCallbackRecord, cell2032) == 3984);
static_assert(offsetof(HostCallbackRecord, address2034) == 3992);
static_assert(offsetof(HostCallbackRecord, address2038) == 4000);
static_assert(offsetof(HostCallbackRecord, unnamed2042) == 4008);
static_assert(offsetof(HostCallbackRecord, address2046) == 4016);
static_assert(offsetof(HostCallbackRecord, InvalidateItem) == 4024);
static_assert(offsetof(HostCallbackRecord, InvalidateItemFrame) == 4032);
static_assert(offsetof(HostCallbackRecord, ResolveItemCopy) == 4040);
static_assert(offsetof(HostCallbackRecord, NudgeSelection) == 4048);
static_assert(offsetof(HostCallbackRecord, PurgeSpreadItems) == 4056);
static_assert(offsetof(HostCallbackRecord, InvalidateLayoutPalette) == 4064);
static_assert(offsetof(HostCallbackRecord, SetViewScaleTransform) == 4072);
static_assert(offsetof(HostCallbackRecord, FixedPolygonToRegion) == 4080);
static_assert(offsetof(HostCallbackRecord, OffsetPolygon) == 4088);
static_assert(offsetof(HostCallbackRecord, GetPortWindow) == 4096);
static_assert(offsetof(HostCallbackRecord, LockOffscreenBuffer) == 4104);
static_assert(offsetof(HostCallbackRecord, unnamed2094) == 4112);
static_assert(offsetof(HostCallbackRecord, CollectFilesOfKinds) == 4120);
static_assert(offsetof(HostCallbackRecord, GetFontInfoCopy) == 4128);
static_assert(offsetof(HostCallbackRecord, address2106) == 4136);
static_assert(offsetof(HostCallbackRecord, address2110) == 4144);
static_assert(offsetof(HostCallbackRecord, value2114) == 4152);
static_assert(offsetof(HostCallbackRecord, unnamed2115) == 4160);
static_assert(offsetof(HostCallbackRecord, reserved2120) == 4176);
static_assert(offsetof(HostCallbackRecord, reserved2124) == 4184);
static_assert(offsetof(HostCallbackRecord, GetColorRgbById) == 4192);
static_assert(offsetof(HostCallbackRecord, GetColorIdByRgb) == 4200);
static_assert(offsetof(HostCallbackRecord, FindSpecialRunEnd) == 4208);
static_assert(offsetof(HostCallbackRecord, FindSpecialRunStart) == 4216);
static_assert(offsetof(HostCallbackRecord, unnamed2144) == 4224);
static_assert(offsetof(HostCallbackRecord, unnamed2148) == 4232);
static_assert(offsetof(HostCallbackRecord, procedure2152) == 4240);
static_assert(offsetof(HostCallbackRecord, address2156) == 4248);
static_assert(offsetof(HostCallbackRecord, address2160) == 4256);
static_assert(offsetof(HostCallbackRecord, procedure2164) == 4264);
static_assert(offsetof(HostCallbackRecord, reserved2168) == 4272);
static_assert(offsetof(HostCallbackRecord, OpenPictureFile) == 4280);
static_assert(offsetof(HostCallbackRecord, ClosePictureFile) == 4288);
static_assert(offsetof(HostCallbackRecord, GetPictureFileName) == 4296);
static_assert(offsetof(HostCallbackRecord, address2184) == 4304);
static_assert(offsetof(HostCallbackRecord, address2188) == 4312);
static_assert(offsetof(HostCallbackRecord, RegisterFrameStyle) == 4320);
static_assert(offsetof(HostCallbackRecord, reserved2196) == 4328);
static_assert(offsetof(HostCallbackRecord, RebuildFontListAll) == 4336);
static_assert(offsetof(HostCallbackRecord, unnamed2204) == 4344);
static_assert(offsetof(HostCallbackRecord, unnamed2208) == 4352);
static_assert(offsetof(HostCallbackRecord, unnamed2212) == 4360);
static_assert(offsetof(HostCallbackRecord, unnamed2216) == 4368);
static_assert(offsetof(HostCallbackRecord, unnamed2220) == 4376);
static_assert(offsetof(HostCallbackRecord, unnamed2224) == 4384);
static_assert(offsetof(HostCallbackRecord, unnamed2228) == 4392);
static_assert(offsetof(HostCallbackRecord, FixedPolygonToShortPolygon) == 4400);
static_assert(offsetof(HostCallbackRecord, CopyFileWithAttributes) == 4408);
static_assert(offsetof(HostCallbackRecord, GetStorySelectionHidden) == 4416);
static_assert(offsetof(HostCallbackRecord, SetStorySelectionHidden) == 4424);
static_assert(offsetof(HostCallbackRecord, DrawItem) == 4432);
static_assert(offsetof(HostCallbackRecord, IsDocumentEditLocked) == 4440);
static_assert(offsetof(HostCallbackRecord, SetDocumentEditLocked) == 4448);
static_assert(offsetof(HostCallbackRecord, GetHyphenationMethodList) == 4456);
static_assert(offsetof(HostCallbackRecord, address2264) == 4464);
static_assert(offsetof(HostCallbackRecord, GetItemBounds) == 4472);
static_assert(offsetof(HostCallbackRecord, GetDocumentTitle) == 4480);
static_assert(offsetof(HostCallbackRecord, SaveDocumentEx) == 4488);
static_assert(offsetof(HostCallbackRecord, RegisterPictureFilterEx) == 4496);
static_assert(offsetof(HostCallbackRecord, RegisterFileFilterEx) == 4504);
static_assert(offsetof(HostCallbackRecord, SharedTextToMeasurement) == 4512);
static_assert(offsetof(HostCallbackRecord, TextToMeasurement) == 4520);
static_assert(offsetof(HostCallbackRecord, MeasurementToSharedText) == 4528);
static_assert(offsetof(HostCallbackRecord, MeasurementToText) == 4536);
static_assert(offsetof(HostCallbackRecord, DispatchMenuCommand) == 4544);
static_assert(offsetof(HostCallbackRecord, GetItemShapeScreenRect) == 4552);
static_assert(offsetof(HostCallbackRecord, GetFramePixelWidth) == 4560);
static_assert(offsetof(HostCallbackRecord, GetExceptionList) == 4568);
static_assert(offsetof(HostCallbackRecord, ReleaseExceptionList) == 4576);
static_assert(offsetof(HostCallbackRecord, UseExceptionList) == 4584);
static_assert(offsetof(HostCallbackRecord, DisposeOffscreenBuffer) == 4592);
static_assert(offsetof(HostCallbackRecord, UnlockOffscreenBuffer) == 4600);
static_assert(offsetof(HostCallbackRecord, DeleteAnchoredItem) == 4608);
static_assert(offsetof(HostCallbackRecord, RegisterFileType) == 4616);
static_assert(offsetof(HostCallbackRecord, LocatePageOfPoint) == 4624);
static_assert(offsetof(HostCallbackRecord, SetModuleDialogItemText) == 4632);
static_assert(offsetof(HostCallbackRecord, RegisterOldModuleIdentityFromResource) == 4640);
static_assert(offsetof(HostCallbackRecord, InsertPagesNow) == 4648);
static_assert(offsetof(HostCallbackRecord, CopyPathInto) == 4656);
static_assert(offsetof(HostCallbackRecord, DuplicatePath) == 4664);
static_assert(offsetof(HostCallbackRecord, SubtractPaths) == 4672);
static_assert(offsetof(HostCallbackRecord, IntersectPaths) == 4680);
static_assert(offsetof(HostCallbackRecord, UnionPaths) == 4688);
static_assert(offsetof(HostCallbackRecord, ExclusiveOrPaths) == 4696);
static_assert(offsetof(HostCallbackRecord, DisposeHandleAndClear) == 4704);
static_assert(offsetof(HostCallbackRecord, IsPathEmpty) == 4712);
static_assert(offsetof(HostCallbackRecord, PathsEqual) == 4720);
static_assert(offsetof(HostCallbackRecord, reserved2396) == 4728);
static_assert(offsetof(HostCallbackRecord, TranslatePath) == 4736);
static_assert(offsetof(HostCallbackRecord, NewPathHandle) == 4744);
static_assert(offsetof(HostCallbackRecord, IsPointInPath) == 4752);
static_assert(offsetof(HostCallbackRecord, PathIntersectsRect) == 4760);
static_assert(offsetof(HostCallbackRecord, SetPathToRect) == 4768);
static_assert(offsetof(HostCallbackRecord, SetPathToRectCorners) == 4776);
static_assert(offsetof(HostCallbackRecord, ClearPath) == 4784);
static_assert(offsetof(HostCallbackRecord, PathFromPolygonFigure) == 4792);
static_assert(offsetof(HostCallbackRecord, IsPathSingleRect) == 4800);
static_assert(offsetof(HostCallbackRecord, ApplyTransformToPath) == 4808);
static_assert(offsetof(HostCallbackRecord, IsDocumentWindow) == 4816);
static_assert(offsetof(HostCallbackRecord, WriteCollectReport) == 4824);
static_assert(offsetof(HostCallbackRecord, WriteModuleFile) == 4832);
static_assert(offsetof(HostCallbackRecord, GetItemShapedBoxRecord) == 4840);
static_assert(offsetof(HostCallbackRecord, ReplaceItemFromShapedBoxRecord) == 4848);
static_assert(offsetof(HostCallbackRecord, NewDefaultShapedBoxRecord) == 4856);
static_assert(offsetof(HostCallbackRecord, DrawTextWithPublishedTransform) == 4864);
static_assert(offsetof(HostCallbackRecord, reserved2468) == 4872);
static_assert(offsetof(HostCallbackRecord, call2472) == 4880);
static_assert(offsetof(HostCallbackRecord, GetFileTypeEntry) == 4888);
static_assert(offsetof(HostCallbackRecord, GetColorComponents) == 4896);
static_assert(offsetof(HostCallbackRecord, RotateItemAboutPoint) == 4904);
static_assert(offsetof(HostCallbackRecord, WritePsFontText) == 4912);
static_assert(offsetof(HostCallbackRecord, OpenExceptionList) == 4920);
static_assert(offsetof(HostCallbackRecord, CloseExceptionList) == 4928);
static_assert(offsetof(HostCallbackRecord, HyphenateWordEx) == 4936);
static_assert(offsetof(HostCallbackRecord, AddException) == 4944);
static_assert(offsetof(HostCallbackRecord, RemoveException) == 4952);
static_assert(offsetof(HostCallbackRecord, CountExceptions) == 4960);
static_assert(offsetof(HostCallbackRecord, GetException) == 4968);
static_assert(offsetof(HostCallbackRecord, IsTextBox) == 4976);
static_assert(offsetof(HostCallbackRecord, IsPictureBox) == 4984);
static_assert(offsetof(HostCallbackRecord, IsPluginItem) == 4992);
static_assert(offsetof(HostCallbackRecord, IsEmptyBox) == 5000);
static_assert(offsetof(HostCallbackRecord, HasRunaroundPath) == 5008);
static_assert(offsetof(HostCallbackRecord, GetRunaroundSubPathCount) == 5016);
static_assert(offsetof(HostCallbackRecord, IsAnchoredItem) == 5024);
static_assert(offsetof(HostCallbackRecord, IsAnchoredBit1Clear) == 5032);
static_assert(offsetof(HostCallbackRecord, IsAnchoredBit1Set) == 5040);
static_assert(offsetof(HostCallbackRecord, IsAnchoredBit2Set) == 5048);
static_assert(offsetof(HostCallbackRecord, GetAnchoredItemCount) == 5056);
static_assert(offsetof(HostCallbackRecord, unnamed2562) == 5064);
static_assert(offsetof(HostCallbackRecord, unnamed2566) == 5072);
static_assert(offsetof(HostCallbackRecord, SendPaletteCallback) == 5080);
static_assert(offsetof(HostCallbackRecord, unnamed2574) == 5088);
static_assert(offsetof(HostCallbackRecord, unnamed2578) == 5096);
static_assert(offsetof(HostCallbackRecord, MoveCurrentItemTo) == 5104);
static_assert(offsetof(HostCallbackRecord, LegacyItemBoxQuery) == 5112);
static_assert(offsetof(HostCallbackRecord, procedure2590) == 5120);
static_assert(offsetof(HostCallbackRecord, procedure2594) == 5128);
static_assert(offsetof(HostCallbackRecord, procedure2598) == 5136);
static_assert(offsetof(HostCallbackRecord, procedure2602) == 5144);
static_assert(offsetof(HostCallbackRecord, procedure2606) == 5152);
static_assert(offsetof(HostCallbackRecord, LegacyGetItemLink) == 5160);
static_assert(offsetof(HostCallbackRecord, LegacySetItemLink) == 5168);
static_assert(offsetof(HostCallbackRecord, CompactDocument) == 5176);
static_assert(offsetof(HostCallbackRecord, GetHyphenationMethod) == 5184);
static_assert(offsetof(HostCallbackRecord, SetHyphenationMethod) == 5192);
static_assert(offsetof(HostCallbackRecord, GetBackupFolderCopy) == 5200);
static_assert(offsetof(HostCallbackRecord, SetBackupFolderData) == 5208);
static_assert(offsetof(HostCallbackRecord, CopyFontListRecord) == 5216);
static_assert(offsetof(HostCallbackRecord, AddFontsToDocument) == 5224);
static_assert(offsetof(HostCallbackRecord, GetDocumentFontList) == 5232);
static_assert(offsetof(HostCallbackRecord, RenderItemsOffscreen) == 5240);
static_assert(offsetof(HostCallbackRecord, GetDuplicateOffset) == 5248);
static_assert(offsetof(HostCallbackRecord, SetDuplicateOffset) == 5256);
static_assert(offsetof(HostCallbackRecord, reserved2662) == 5264);
static_assert(offsetof(HostCallbackRecord, GetGuideColorValues) == 5272);
static_assert(offsetof(HostCallbackRecord, SetGuideColorValues) == 5280);
static_assert(offsetof(HostCallbackRecord, AddItemToLibrary) == 5288);
static_assert(offsetof(HostCallbackRecord, CountLibraryEntries) == 5296);
static_assert(offsetof(HostCallbackRecord, GetLibraryEntryLabel) == 5304);
static_assert(offsetof(HostCallbackRecord, SetLibraryEntryLabel) == 5312);
static_assert(offsetof(HostCallbackRecord, GetCurrentLibrary) == 5320);
static_assert(offsetof(HostCallbackRecord, IsLibraryOpen) == 5328);
static_assert(offsetof(HostCallbackRecord, CollectForOutput) == 5336);
static_assert(offsetof(HostCallbackRecord, GetItemTypeCode) == 5344);
static_assert(offsetof(HostCallbackRecord, GetMasterPageName) == 5352);
static_assert(offsetof(HostCallbackRecord, GetDocumentInfo) == 5360);
static_assert(offsetof(HostCallbackRecord, ComposeBoxLinesEx) == 5368);
static_assert(offsetof(HostCallbackRecord, GetCharRunsOfBoxEx) == 5376);
static_assert(offsetof(HostCallbackRecord, GetParaRunsOfBoxEx) == 5384);
static_assert(offsetof(HostCallbackRecord, GetPublishedHJRecord) == 5392);
static_assert(offsetof(HostCallbackRecord, SetHJRecord) == 5400);
static_assert(offsetof(HostCallbackRecord, GetPageMarginRecord) == 5408);
static_assert(offsetof(HostCallbackRecord, CopyHandleData) == 5416);
static_assert(offsetof(HostCallbackRecord, reserved2742) == 5424);
static_assert(offsetof(HostCallbackRecord, IsValidItem) == 5432);
static_assert(offsetof(HostCallbackRecord, IsImportFilterEnabled) == 5440);
static_assert(offsetof(HostCallbackRecord, InvalidatePictureCaches) == 5448);
static_assert(offsetof(HostCallbackRecord, GetGroupMember) == 5456);
static_assert(offsetof(HostCallbackRecord, RebuildGroupMembers) == 5464);
static_assert(offsetof(HostCallbackRecord, GetItemKindAndShape) == 5472);
static_assert(offsetof(HostCallbackRecord, unnamed2770) == 5480);
static_assert(offsetof(HostCallbackRecord, SelectTextRanges) == 5488);
static_assert(offsetof(HostCallbackRecord, ReflowPictureItem) == 5496);
static_assert(offsetof(HostCallbackRecord, RegionFromPath) == 5504);
static_assert(offsetof(HostCallbackRecord, OutputOptionsBlock) == 5512);
static_assert(offsetof(HostCallbackRecord, reserved2790) == 5520);
static_assert(offsetof(HostCallbackRecord, RunUsageCheck) == 5528);
static_assert(offsetof(HostCallbackRecord, MakeItemArea) == 5536);
static_assert(offsetof(HostCallbackRecord, CopyArea) == 5544);
static_assert(offsetof(HostCallbackRecord, DuplicateArea) == 5552);
static_assert(offsetof(HostCallbackRecord, SubtractAreas) == 5560);
static_assert(offsetof(HostCallbackRecord, IntersectAreas) == 5568);
static_assert(offsetof(HostCallbackRecord, UnionAreas) == 5576);
static_assert(offsetof(HostCallbackRecord, ExclusiveOrAreas) == 5584);
static_assert(offsetof(HostCallbackRecord, DisposeArea) == 5592);
static_assert(offsetof(HostCallbackRecord, IsAreaEmpty) == 5600);
static_assert(offsetof(HostCallbackRecord, AreasEqual) == 5608);
static_assert(offsetof(HostCallbackRecord, InsetArea) == 5616);
static_assert(offsetof(HostCallbackRecord, OffsetArea) == 5624);
static_assert(offsetof(HostCallbackRecord, NewEmptyArea) == 5632);
static_assert(offsetof(HostCallbackRecord, IsPointInArea) == 5640);
static_assert(offsetof(HostCallbackRecord, AreaIntersectsRect) == 5648);
static_assert(offsetof(HostCallbackRecord, SetAreaToRect) == 5656);
static_assert(offsetof(HostCallbackRecord, SetAreaToRectCorners) == 5664);
static_assert(offsetof(HostCallbackRecord, ClearArea) == 5672);
static_assert(offsetof(HostCallbackRecord, MakePolygonArea) == 5680);
static_assert(offsetof(HostCallbackRecord, IsAreaRect) == 5688);
static_assert(offsetof(HostCallbackRecord, TransformArea) == 5696);
static_assert(offsetof(HostCallbackRecord, procedure2882) == 5704);
static_assert(offsetof(HostCallbackRecord, CollectMatchingFiles) == 5712);
static_assert(offsetof(HostCallbackRecord, procedure2890) == 5720);
static_assert(offsetof(HostCallbackRecord, GetActiveWindowHandle) == 5728);
static_assert(offsetof(HostCallbackRecord, unnamed2898) == 5736);
static_assert(offsetof(HostCallbackRecord, MakeItemViewArea) == 5744);
static_assert(offsetof(HostCallbackRecord, MakeRectPath) == 5752);
static_assert(offsetof(HostCallbackRecord, ScalePath) == 5760);
static_assert(offsetof(HostCallbackRecord, SubPathToPolygonRecord) == 5768);
static_assert(offsetof(HostCallbackRecord, InsetAreaByFixed) == 5776);
static_assert(offsetof(HostCallbackRecord, unnamed2922) == 5784);
static_assert(offsetof(HostCallbackRecord, reserved2926) == 5792);
static_assert(offsetof(HostCallbackRecord, ScaleArea) == 5800);
static_assert(offsetof(HostCallbackRecord, MakePolygonAreaEx) == 5808);
static_assert(offsetof(HostCallbackRecord, NewRectPathArea) == 5816);
static_assert(offsetof(HostCallbackRecord, GetAreaBounds) == 5824);
static_assert(offsetof(HostCallbackRecord, SetSelectionDisplay) == 5832);
static_assert(offsetof(HostCallbackRecord, unnamed2950) == 5840);
static_assert(offsetof(HostCallbackRecord, procedure2954) == 5848);
static_assert(offsetof(HostCallbackRecord, OffsetPath) == 5856);
static_assert(offsetof(HostCallbackRecord, value2962) == 5864);
static_assert(offsetof(HostCallbackRecord, FindCharRunAt) == 5872);
static_assert(offsetof(HostCallbackRecord, FindParaRunAt) == 5880);
static_assert(offsetof(HostCallbackRecord, MakeItemShapeArea) == 5888);
static_assert(offsetof(HostCallbackRecord, FindChainBoxAtOffset) == 5896);
static_assert(offsetof(HostCallbackRecord, ScrollTextRangeIntoView) == 5904);
static_assert(offsetof(HostCallbackRecord, value2984) == 5912);
static_assert(offsetof(HostCallbackRecord, SetCurrentToolNumber) == 5920);
static_assert(offsetof(HostCallbackRecord, procedure2992) == 5928);
static_assert(offsetof(HostCallbackRecord, reserved2996) == 5936);
static_assert(offsetof(HostCallbackRecord, unnamed3000) == 5944);
static_assert(offsetof(HostCallbackRecord, reserved3004) == 5952);
static_assert(offsetof(HostCallbackRecord, LoadKeyboardShortcut) == 5960);
static_assert(offsetof(HostCallbackRecord, EnableMenuEntry) == 5968);
static_assert(offsetof(HostCallbackRecord, unnamed3016) == 5976);
static_assert(offsetof(HostCallbackRecord, reserved3020) == 5984);
static_assert(offsetof(HostCallbackRecord, reserved3024) == 5992);
static_assert(offsetof(HostCallbackRecord, AutoSaveDocument) == 6000);
static_assert(offsetof(HostCallbackRecord, unnamed3032) == 6008);
static_assert(offsetof(HostCallbackRecord, unnamed3036) == 6016);
static_assert(offsetof(HostCallbackRecord, unnamed3040) == 6024);
static_assert(offsetof(HostCallbackRecord, unnamed3044) == 6032);
static_assert(offsetof(HostCallbackRecord, unnamed3048) == 6040);
static_assert(offsetof(HostCallbackRecord, unnamed3052) == 6048);
static_assert(offsetof(HostCallbackRecord, unnamed3056) == 6056);
static_assert(offsetof(HostCallbackRecord, unnamed3060) == 6064);
static_assert(offsetof(HostCallbackRecord, unnamed3064) == 6072);
static_assert(offsetof(HostCallbackRecord, unnamed3068) == 6080);
static_assert(offsetof(HostCallbackRecord, unnamed3072) == 6088);
static_assert(offsetof(HostCallbackRecord, unnamed3076) == 6096);
static_assert(offsetof(HostCallbackRecord, unnamed3080) == 6104);
static_assert(offsetof(HostCallbackRecord, unnamed3084) == 6112);
static_assert(offsetof(HostCallbackRecord, unnamed3088) == 6120);
static_assert(offsetof(HostCallbackRecord, unnamed3092) == 6128);
static_assert(offsetof(HostCallbackRecord, unnamed3096) == 6136);
static_assert(offsetof(HostCallbackRecord, unnamed3100) == 6144);
static_assert(offsetof(HostCallbackRecord, unnamed3104) == 6152);
static_assert(offsetof(HostCallbackRecord, unnamed3108) == 6160);
static_assert(offsetof(HostCallbackRecord, unnamed3112) == 6168);
static_assert(offsetof(HostCallbackRecord, unnamed3116) == 6176);
static_assert(offsetof(HostCallbackRecord, unnamed3120) == 6184);
static_assert(offsetof(HostCallbackRecord, unnamed3124) == 6192);
static_assert(offsetof(HostCallbackRecord, unnamed3128) == 6200);
static_assert(offsetof(HostCallbackRecord, unnamed3132) == 6208);
static_assert(offsetof(HostCallbackRecord, unnamed3136) == 6216);
static_assert(offsetof(HostCallbackRecord, unnamed3140) == 6224);
static_assert(offsetof(HostCallbackRecord, unnamed3144) == 6232);
static_assert(offsetof(HostCallbackRecord, unnamed3148) == 6240);
static_assert(offsetof(HostCallbackRecord, unnamed3152) == 6248);
static_assert(offsetof(HostCallbackRecord, unnamed3156) == 6256);
static_assert(offsetof(HostCallbackRecord, unnamed3160) == 6264);
static_assert(offsetof(HostCallbackRecord, unnamed3164) == 6272);
static_assert(offsetof(HostCallbackRecord, unnamed3168) == 6280);
static_assert(offsetof(HostCallbackRecord, unnamed3172) == 6288);
static_assert(offsetof(HostCallbackRecord, unnamed3176) == 6296);
static_assert(offsetof(HostCallbackRecord, unnamed3180) == 6304);
static_assert(offsetof(HostCallbackRecord, unnamed3184) == 6312);
static_assert(offsetof(HostCallbackRecord, unnamed3188) == 6320);
static_assert(offsetof(HostCallbackRecord, unnamed3192) == 6328);
static_assert(offsetof(HostCallbackRecord, unnamed3196) == 6336);
static_assert(offsetof(HostCallbackRecord, unnamed3200) == 6344);
static_assert(offsetof(HostCallbackRecord, unnamed3204) == 6352);
static_assert(offsetof(HostCallbackRecord, unnamed3208) == 6360);
static_assert(offsetof(HostCallbackRecord, unnamed3212) == 6368);
static_assert(offsetof(HostCallbackRecord, ReadItemTaggedData) == 6376);
static_assert(offsetof(HostCallbackRecord, NewOffscreenBuffer) == 6384);
static_assert(offsetof(HostCallbackRecord, GetItemScreenRect) == 6392);
static_assert(offsetof(HostCallbackRecord, procedure3228) == 6400);
static_assert(offsetof(HostCallbackRecord, ReplaceStoryFromPublishedLines) == 6408);
static_assert(offsetof(HostCallbackRecord, MakeTableGrid) == 6416);
static_assert(offsetof(HostCallbackRecord, LayoutPublishedTableCells) == 6424);
static_assert(offsetof(HostCallbackRecord, GetTableGroup) == 6432);
static_assert(offsetof(HostCallbackRecord, GetTableDims) == 6440);
static_assert(offsetof(HostCallbackRecord, GetTableCellPosition) == 6448);
static_assert(offsetof(HostCallbackRecord, GetTableFirstCell) == 6456);
static_assert(offsetof(HostCallbackRecord, GetTableCell) == 6464);
static_assert(offsetof(HostCallbackRecord, GetTableCellRecord) == 6472);
static_assert(offsetof(HostCallbackRecord, GetTableCellFlag) == 6480);
static_assert(offsetof(HostCallbackRecord, InvertTableCellFrame) == 6488);
static_assert(offsetof(HostCallbackRecord, SetTableCellValue) == 6496);
static_assert(offsetof(HostCallbackRecord, InvertTableCellIfFlagged) == 6504);
static_assert(offsetof(HostCallbackRecord, SplitTableCellRects) == 6512);
static_assert(offsetof(HostCallbackRecord, InsertTableRows) == 6520);
static_assert(offsetof(HostCallbackRecord, InsertTableColumns) == 6528);
static_assert(offsetof(HostCallbackRecord, DeleteTableRows) == 6536);
static_assert(offsetof(HostCallbackRecord, DeleteTableColumns) == 6544);
static_assert(offsetof(HostCallbackRecord, InsertTableRowAt) == 6552);
static_assert(offsetof(HostCallbackRecord, InsertTableColumnAt) == 6560);
static_assert(offsetof(HostCallbackRecord, RelayoutTable) == 6568);
static_assert(offsetof(HostCallbackRecord, RemoveTableCells) == 6576);
static_assert(offsetof(HostCallbackRecord, GetDefaultCellRect) == 6584);
static_assert(offsetof(HostCallbackRecord, RepairTableGroup) == 6592);
static_assert(offsetof(HostCallbackRecord, GetTableCellRects) == 6600);
static_assert(offsetof(HostCallbackRecord, IsTableCellShared) == 6608);
static_assert(offsetof(HostCallbackRecord, procedure3336) == 6616);
static_assert(offsetof(HostCallbackRecord, GetItemOutsetValue) == 6624);
static_assert(offsetof(HostCallbackRecord, SetItemOutsetValue) == 6632);
static_assert(offsetof(HostCallbackRecord, SetItemRunaroundRecord) == 6640);
static_assert(offsetof(HostCallbackRecord, MergeTableCells) == 6648);
static_assert(offsetof(HostCallbackRecord, SelectTableCells) == 6656);
static_assert(offsetof(HostCallbackRecord, RunMissingFontsDialog) == 6664);
static_assert(offsetof(HostCallbackRecord, CheckDocumentFonts) == 6672);
static_assert(offsetof(HostCallbackRecord, procedure3368) == 6680);
static_assert(offsetof(HostCallbackRecord, GetTableSelection) == 6688);
static_assert(offsetof(HostCallbackRecord, SetTableSelection) == 6696);
static_assert(offsetof(HostCallbackRecord, GetTableColumnWidths) == 6704);
static_assert(offsetof(HostCallbackRecord, SetTableColumnWidths) == 6712);
static_assert(offsetof(HostCallbackRecord, GetTableRowRange) == 6720);
static_assert(offsetof(HostCallbackRecord, SetTableRowHeights) == 6728);
static_assert(offsetof(HostCallbackRecord, GetProgramVersion) == 6736);
static_assert(offsetof(HostCallbackRecord, GetTableGridRect) == 6744);
static_assert(offsetof(HostCallbackRecord, SetTableGridRect) == 6752);
static_assert(offsetof(HostCallbackRecord, MarkPictureRecentlyUsed) == 6760);
static_assert(offsetof(HostCallbackRecord, LoadPictureData) == 6768);
static_assert(offsetof(HostCallbackRecord, DocumentOpen) == 6776);
static_assert(offsetof(HostCallbackRecord, ReloadItemContent) == 6784);
static_assert(offsetof(HostCallbackRecord, procedure3424) == 6792);
static_assert(offsetof(HostCallbackRecord, unnamed3428) == 6800);
static_assert(offsetof(HostCallbackRecord, unnamed3432) == 6808);
static_assert(offsetof(HostCallbackRecord, unnamed3436) == 6816);
static_assert(offsetof(HostCallbackRecord, SetItemName) == 6824);
static_assert(offsetof(HostCallbackRecord, GetItemName) == 6832);
static_assert(offsetof(HostCallbackRecord, FindItemByName) == 6840);
static_assert(offsetof(HostCallbackRecord, EnsureItemId) == 6848);
static_assert(offsetof(HostCallbackRecord, SnapCursorToGuides) == 6856);
static_assert(offsetof(HostCallbackRecord, SnapMouseToGuides) == 6864);
static_assert(offsetof(HostCallbackRecord, GetItemOutlinePath) == 6872);
static_assert(offsetof(HostCallbackRecord, BeginOffscreenPort) == 6880);
static_assert(offsetof(HostCallbackRecord, EndOffscreenPort) == 6888);
static_assert(offsetof(HostCallbackRecord, SelectOffscreenBuffer) == 6896);
static_assert(offsetof(HostCallbackRecord, unnamed3480) == 6904);
static_assert(offsetof(HostCallbackRecord, unnamed3484) == 6912);
static_assert(offsetof(HostCallbackRecord, value3488) == 6920);
static_assert(offsetof(HostCallbackRecord, value3492) == 6928);
static_assert(offsetof(HostCallbackRecord, value3496) == 6936);
static_assert(offsetof(HostCallbackRecord, NewOffscreenDevice) == 6944);
static_assert(offsetof(HostCallbackRecord, ReleaseOffscreenDevice) == 6952);
static_assert(offsetof(HostCallbackRecord, GetConstantOne) == 6960);
static_assert(offsetof(HostCallbackRecord, unnamed3512) == 6968);
static_assert(offsetof(HostCallbackRecord, reserved3516) == 6976);
static_assert(offsetof(HostCallbackRecord, procedure3520) == 6984);
static_assert(offsetof(HostCallbackRecord, unnamed3524) == 6992);
static_assert(offsetof(HostCallbackRecord, reserved3528) == 7000);
static_assert(offsetof(HostCallbackRecord, procedure3532) == 7008);
static_assert(offsetof(HostCallbackRecord, unnamed3536) == 7016);
static_assert(offsetof(HostCallbackRecord, unnamed3540) == 7024);
static_assert(offsetof(HostCallbackRecord, procedure3544) == 7032);
static_assert(offsetof(HostCallbackRecord, GetItemId) == 7040);
static_assert(offsetof(HostCallbackRecord, MatchFileTypeFilter) == 7048);
static_assert(offsetof(HostCallbackRecord, value3556) == 7056);
static_assert(offsetof(HostCallbackRecord, GetItemSpreadIndex) == 7064);
static_assert(offsetof(HostCallbackRecord, SetMasterPageView) == 7072);
static_assert(offsetof(HostCallbackRecord, FindItemById) == 7080);
static_assert(offsetof(HostCallbackRecord, SetItemId) == 7088);
static_assert(offsetof(HostCallbackRecord, ZoomDocumentView) == 7096);
static_assert(offsetof(HostCallbackRecord, unnamed3580) == 7104);
static_assert(offsetof(HostCallbackRecord, unnamed3584) == 7112);
static_assert(offsetof(HostCallbackRecord, GetComposedLine) == 7120);
static_assert(offsetof(HostCallbackRecord, value3592) == 7128);
static_assert(offsetof(HostCallbackRecord, value3596) == 7136);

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
    {134, 208, 4, 8},
    {138, 216, 2, 2},
    {140, 218, 2, 2},
    {142, 224, 4, 8},
    {146, 232, 4, 8},
    {150, 240, 4, 8},
    {154, 248, 4, 8},
    {158, 256, 4, 8},
    {162, 264, 4, 8},
    {166, 272, 4, 8},
    {170, 280, 4, 8},
    {174, 288, 4, 8},
    {182, 304, 4, 8},
    {186, 312, 4, 8},
    {194, 328, 4, 8},
    {198, 336, 4, 8},
    {202, 344, 2, 2},
    {210, 352, 4, 8},
    {214, 360, 4, 8},
    {218, 368, 4, 8},
    {222, 376, 4, 8},
    {226, 384, 4, 8},
    {230, 392, 4, 8},
    {234, 400, 4, 8},
    {238, 408, 4, 8},
    {242, 416, 4, 8},
    {246, 424, 4, 8},
    {250, 432, 4, 8},
    {254, 440, 4, 8},
    {258, 448, 4, 8},
    {262, 456, 4, 8},
    {266, 464, 4, 8},
    {270, 472, 4, 8},
    {274, 480, 4, 8},
    {278, 488, 4, 8},
    {282, 496, 4, 8},
    {286, 504, 4, 8},
    {290, 512, 4, 8},
    {294, 520, 4, 8},
    {298, 528, 4, 8},
    {302, 536, 4, 8},
    {306, 544, 4, 8},
    {310, 552, 4, 8},
    {314, 560, 4, 8},
    {318, 568, 4, 8},
    {322, 576, 4, 8},
    {326, 584, 4, 8},
    {330, 592, 4, 8},
    {334, 600, 4, 8},
    {338, 608, 4, 8},
    {342, 616, 4, 8},
    {346, 624, 4, 8},
    {350, 632, 4, 8},
    {354, 640, 4, 8},
    {358, 648, 4, 8},
    {362, 656, 4, 8},
    {366, 664, 4, 8},
    {370, 672, 4, 8},
    {374, 680, 4, 8},
    {378, 688, 4, 8},
    {382, 696, 4, 8},
    {386, 704, 4, 8},
    {390, 712, 4, 8},
    {394, 720, 4, 8},
    {398, 728, 4, 8},
    {402, 736, 4, 8},
    {406, 744, 4, 8},
    {410, 752, 4, 8},
    {414, 760, 4, 8},
    {418, 768, 4, 8},
    {422, 776, 4, 8},
    {426, 784, 4, 8},
    {430, 792, 4, 8},
    {434, 800, 4, 8},
    {438, 808, 4, 8},
    {442, 816, 4, 8},
    {446, 824, 4, 8},
    {450, 832, 4, 8},
    {454, 840, 4, 8},
    {458, 848, 4, 8},
    {462, 856, 4, 8},
    {466, 864, 4, 8},
    {470, 872, 4, 8},
    {474, 880, 4, 8},
    {478, 888, 4, 8},
    {482, 896, 4, 8},
    {486, 904, 4, 8},
    {490, 912, 4, 8},
    {494, 920, 4, 8},
    {498, 928, 4, 8},
    {502, 936, 4, 8},
    {506, 944, 4, 8},
    {510, 952, 4, 8},
    {514, 960, 4, 8},
    {518, 968, 4, 8},
    {522, 976, 4, 8},
    {526, 984, 4, 8},
    {530, 992, 4, 8},
    {534, 1000, 4, 8},
    {538, 1008, 4, 8},
    {542, 1016, 4, 8},
    {546, 1024, 4, 8},
    {550, 1032, 4, 8},
    {554, 1040, 4, 8},
    {558, 1048, 4, 8},
    {562, 1056, 4, 8},
    {566, 1064, 4, 8},
    {570, 1072, 4, 8},
    {574, 1080, 4, 8},
    {578, 1088, 4, 8},
    {582, 1096, 4, 8},
    {586, 1104, 4, 8},
    {590, 1112, 4, 8},
    {594, 1120, 4, 8},
    {598, 1128, 4, 8},
    {602, 1136, 4, 8},
    {606, 1144, 4, 8},
    {610, 1152, 4, 8},
    {614, 1160, 4, 8},
    {618, 1168, 4, 8},
    {622, 1176, 4, 8},
    {626, 1184, 4, 8},
    {630, 1192, 4, 8},
    {634, 1200, 4, 8},
    {638, 1208, 4, 8},
    {642, 1216, 4, 8},
    {646, 1224, 4, 8},
    {650, 1232, 4, 8},
    {654, 1240, 4, 8},
    {658, 1248, 4, 8},
    {662, 1256, 4, 8},
    {666, 1264, 4, 8},
    {670, 1272, 4, 8},
    {674, 1280, 4, 8},
    {678, 1288, 4, 8},
    {682, 1296, 4, 8},
    {686, 1304, 4, 8},
    {690, 1312, 4, 8},
    {694, 1320, 4, 8},
    {698, 1328, 4, 8},
    {702, 1336, 4, 8},
    {706, 1344, 4, 8},
    {710, 1352, 4, 8},
    {714, 1360, 4, 8},
    {718, 1368, 4, 8},
    {722, 1376, 4, 8},
    {726, 1384, 4, 8},
    {730, 1392, 4, 8},
    {734, 1400, 4, 8},
    {738, 1408, 4, 8},
    {742, 1416, 4, 8},
    {746, 1424, 4, 8},
    {750, 1432, 4, 8},
    {754, 1440, 4, 8},
    {758, 1448, 4, 8},
    {762, 1456, 4, 8},
    {766, 1464, 4, 8},
    {770, 1472, 4, 8},
    {774, 1480, 4, 8},
    {778, 1488, 4, 8},
    {782, 1496, 4, 8},
    {786, 1504, 4, 8},
    {790, 1512, 4, 8},
    {794, 1520, 4, 8},
    {798, 1528, 4, 8},
    {802, 1536, 4, 8},
    {806, 1544, 4, 8},
    {810, 1552, 4, 8},
    {814, 1560, 4, 8},
    {818, 1568, 4, 8},
    {822, 1576, 4, 8},
    {826, 1584, 4, 8},
    {830, 1592, 4, 8},
    {834, 1600, 4, 8},
    {838, 1608, 4, 8},
    {842, 1616, 4, 8},
    {846, 1624, 4, 8},
    {850, 1632, 4, 8},
    {854, 1640, 4, 8},
    {858, 1648, 4, 8},
    {862, 1656, 4, 8},
    {866, 1664, 4, 8},
    {870, 1672, 4, 8},
    {874, 1680, 4, 8},
    {878, 1688, 4, 8},
    {882, 1696, 4, 8},
    {886, 1704, 4, 8},
    {890, 1712, 4, 8},
    {894, 1720, 4, 8},
    {898, 1728, 4, 8},
    {902, 1736, 4, 8},
    {906, 1744, 4, 8},
    {910, 1752, 4, 8},
    {914, 1760, 4, 8},
    {918, 1768, 4, 8},
    {922, 1776, 4, 8},
    {926, 1784, 4, 8},
    {930, 1792, 4, 8},
    {934, 1800, 4, 8},
    {938, 1808, 4, 8},
    {942, 1816, 4, 8},
    {946, 1824, 4, 8},
    {950, 1832, 4, 8},
    {954, 1840, 4, 8},
    {958, 1848, 4, 8},
    {962, 1856, 4, 8},
    {966, 1864, 4, 8},
    {970, 1872, 4, 8},
    {974, 1880, 4, 8},
    {978, 1888, 4, 8},
    {982, 1896, 4, 8},
    {986, 1904, 4, 8},
    {990, 1912, 4, 8},
    {994, 1920, 4, 8},
    {998, 1928, 4, 8},
    {1002, 1936, 4, 8},
    {1006, 1944, 4, 8},
    {1010, 1952, 4, 8},
    {1014, 1960, 4, 8},
    {1018, 1968, 4, 8},
    {1022, 1976, 4, 8},
    {1026, 1984, 4, 8},
    {1030, 1992, 4, 8},
    {1034, 2000, 4, 8},
    {1038, 2008, 4, 8},
    {1042, 2016, 4, 8},
    {1046, 2024, 4, 8},
    {1050, 2032, 4, 8},
    {1054, 2040, 4, 8},
    {1058, 2048, 4, 8},
    {1062, 2056, 4, 8},
    {1066, 2064, 4, 8},
    {1070, 2072, 4, 8},
    {1074, 2080, 4, 8},
    {1078, 2088, 4, 8},
    {1082, 2096, 4, 8},
    {1086, 2104, 4, 8},
    {1090, 2112, 4, 8},
    {1094, 2120, 4, 8},
    {1098, 2128, 4, 8},
    {1102, 2136, 4, 8},
    {1106, 2144, 4, 8},
    {1110, 2152, 4, 8},
    {1114, 2160, 4, 8},
    {1118, 2168, 4, 8},
    {1122, 2176, 4, 8},
    {1126, 2184, 4, 8},
    {1130, 2192, 4, 8},
    {1134, 2200, 4, 8},
    {1138, 2208, 4, 8},
    {1142, 2216, 4, 8},
    {1146, 2224, 4, 8},
    {1150, 2232, 4, 8},
    {1154, 2240, 4, 8},
    {1158, 2248, 4, 8},
    {1162, 2256, 4, 8},
    {1166, 2264, 4, 8},
    {1170, 2272, 4, 8},
    {1174, 2280, 4, 8},
    {1178, 2288, 4, 8},
    {1182, 2296, 4, 8},
    {1186, 2304, 4, 8},
    {1190, 2312, 4, 8},
    {1194, 2320, 4, 8},
    {1198, 2328, 4, 8},
    {1202, 2336, 1, 1},
    {1204, 2344, 4, 8},
    {1208, 2352, 4, 8},
    {1212, 2360, 4, 8},
    {1216, 2368, 4, 8},
    {1220, 2376, 4, 8},
    {1224, 2384, 4, 8},
    {1228, 2392, 4, 8},
    {1232, 2400, 4, 8},
    {1236, 2408, 4, 8},
    {1240, 2416, 4, 8},
    {1244, 2424, 4, 8},
    {1248, 2432, 4, 8},
    {1252, 2440, 4, 8},
    {1256, 2448, 4, 8},
    {1260, 2456, 4, 8},
    {1264, 2464, 4, 8},
    {1268, 2472, 4, 8},
    {1272, 2480, 4, 8},
    {1276, 2488, 4, 8},
    {1280, 2496, 4, 8},
    {1284, 2504, 4, 8},
    {1288, 2512, 4, 8},
    {1292, 2520, 4, 8},
    {1296, 2528, 4, 8},
    {1300, 2536, 4, 8},
    {1304, 2544, 4, 8},
    {1308, 2552, 4, 8},
    {1312, 2560, 4, 8},
    {1316, 2568, 4, 8},
    {1320, 2576, 4, 8},
    {1324, 2584, 4, 8},
    {1328, 2592, 4, 8},
    {1332, 2600, 4, 8},
    {1336, 2608, 4, 8},
    {1340, 2616, 4, 8},
    {1344, 2624, 4, 8},
    {1348, 2632, 4, 8},
    {1352, 2640, 4, 8},
    {1356, 2648, 4, 8},
    {1360, 2656, 4, 8},
    {1364, 2664, 4, 8},
    {1368, 2672, 4, 8},
    {1372, 2680, 4, 8},
    {1376, 2688, 4, 8},
    {1380, 2696, 4, 8},
    {1384, 2704, 4, 8},
    {1388, 2712, 4, 8},
    {1392, 2720, 4, 8},
    {1396, 2728, 4, 8},
    {1400, 2736, 4, 8},
    {1404, 2744, 4, 8},
    {1408, 2752, 4, 8},
    {1412, 2760, 4, 8},
    {1416, 2768, 4, 8},
    {1420, 2776, 4, 8},
    {1424, 2784, 4, 8},
    {1428, 2792, 4, 8},
    {1432, 2800, 4, 8},
    {1436, 2808, 4, 8},
    {1440, 2816, 4, 8},
    {1444, 2824, 4, 8},
    {1448, 2832, 4, 8},
    {1452, 2840, 4, 8},
    {1456, 2848, 4, 8},
    {1460, 2856, 4, 8},
    {1464, 2864, 4, 8},
    {1468, 2872, 4, 8},
    {1472, 2880, 4, 8},
    {1476, 2888, 4, 8},
    {1480, 2896, 4, 4},
    {1484, 2900, 4, 4},
    {1488, 2904, 4, 4},
    {1492, 2912, 4, 8},
    {1496, 2920, 4, 8},
    {1500, 2928, 4, 8},
    {1504, 2936, 4, 8},
    {1508, 2944, 4, 8},
    {1512, 2952, 4, 8},
    {1516, 2960, 4, 8},
    {1520, 2968, 4, 8},
    {1524, 2976, 4, 8},
    {1528, 2984, 4, 8},
    {1532, 2992, 4, 8},
    {1536, 3000, 4, 8},
    {1540, 3008, 4, 8},
    {1544, 3016, 4, 8},
    {1548, 3024, 4, 8},
    {1552, 3032, 4, 8},
    {1556, 3040, 4, 8},
    {1560, 3048, 4, 8},
    {1564, 3056, 4, 8},
    {1568, 3064, 4, 8},
    {1572, 3072, 4, 8},
    {1576, 3080, 4, 8},
    {1580, 3088, 4, 8},
    {1584, 3096, 4, 8},
    {1588, 3104, 4, 8},
    {1592, 3112, 4, 8},
    {1596, 3120, 4, 8},
    {1600, 3128, 4, 8},
    {1604, 3136, 4, 8},
    {1608, 3144, 4, 8},
    {1612, 3152, 4, 8},
    {1616, 3160, 4, 8},
    {1620, 3168, 4, 8},
    {1624, 3176, 4, 8},
    {1628, 3184, 4, 8},
    {1632, 3192, 4, 8},
    {1636, 3200, 4, 8},
    {1640, 3208, 4, 8},
    {1644, 3216, 4, 8},
    {1648, 3224, 4, 8},
    {1652, 3232, 4, 8},
    {1656, 3240, 4, 8},
    {1660, 3248, 4, 8},
    {1664, 3256, 4, 8},
    {1668, 3264, 4, 8},
    {1672, 3272, 4, 8},
    {1676, 3280, 4, 8},
    {1680, 3288, 4, 8},
    {1684, 3296, 4, 8},
    {1688, 3304, 4, 8},
    {1692, 3312, 4, 8},
    {1696, 3320, 4, 8},
    {1700, 3328, 4, 8},
    {1704, 3336, 4, 8},
    {1708, 3344, 4, 8},
    {1712, 3352, 4, 8},
    {1716, 3360, 4, 8},
    {1720, 3368, 4, 8},
    {1724, 3376, 4, 8},
    {1728, 3384, 4, 8},
    {1732, 3392, 4, 8},
    {1736, 3400, 4, 8},
    {1740, 3408, 4, 8},
    {1744, 3416, 4, 8},
    {1748, 3424, 4, 8},
    {1752, 3432, 4, 8},
    {1756, 3440, 4, 8},
    {1760, 3448, 4, 8},
    {1764, 3456, 4, 8},
    {1768, 3464, 4, 8},
    {1772, 3472, 4, 8},
    {1776, 3480, 4, 8},
    {1780, 3488, 4, 8},
    {1784, 3496, 4, 8},
    {1788, 3504, 4, 8},
    {1792, 3512, 4, 8},
    {1796, 3520, 2, 2},
    {1798, 3522, 2, 2},
    {1800, 3528, 4, 8},
    {1804, 3536, 4, 8},
    {1808, 3544, 4, 8},
    {1812, 3552, 4, 8},
    {1816, 3560, 4, 8},
    {1820, 3568, 4, 8},
    {1824, 3576, 4, 8},
    {1828, 3584, 4, 8},
    {1832, 3592, 4, 8},
    {1836, 3600, 4, 8},
    {1840, 3608, 4, 8},
    {1844, 3616, 4, 8},
    {1848, 3624, 4, 8},
    {1852, 3632, 4, 8},
    {1856, 3640, 4, 8},
    {1860, 3648, 4, 8},
    {1864, 3656, 4, 8},
    {1868, 3664, 4, 8},
    {1872, 3672, 4, 8},
    {1876, 3680, 4, 8},
    {1880, 3688, 4, 8},
    {1884, 3696, 4, 8},
    {1888, 3704, 4, 8},
    {1892, 3712, 4, 8},
    {1896, 3720, 4, 8},
    {1900, 3728, 4, 8},
    {1904, 3736, 4, 8},
    {1908, 3744, 4, 8},
    {1912, 3752, 4, 8},
    {1916, 3760, 4, 8},
    {1920, 3768, 4, 8},
    {1924, 3776, 4, 8},
    {1928, 3784, 4, 8},
    {1932, 3792, 4, 8},
    {1936, 3800, 4, 8},
    {1940, 3808, 4, 8},
    {1944, 3816, 4, 8},
    {1948, 3824, 4, 8},
    {1952, 3832, 4, 8},
    {1956, 3840, 4, 8},
    {1960, 3848, 4, 8},
    {1964, 3856, 4, 8},
    {1968, 3864, 4, 8},
    {1972, 3872, 4, 8},
    {1976, 3880, 4, 8},
    {1980, 3888, 4, 8},
    {1984, 3896, 4, 8},
    {1988, 3904, 4, 8},
    {1992, 3912, 4, 8},
    {1996, 3920, 4, 4},
    {2000, 3928, 4, 8},
    {2004, 3936, 4, 8},
    {2008, 3944, 4, 4},
    {2012, 3948, 4, 4},
    {2016, 3952, 4, 8},
    {2020, 3960, 4, 8},
    {2024, 3968, 4, 8},
    {2028, 3976, 4, 8},
    {2032, 3984, 1, 1},
    {2034, 3992, 4, 8},
    {2038, 4000, 4, 8},
    {2042, 4008, 4, 8},
    {2046, 4016, 4, 8},
    {2050, 4024, 4, 8},
    {2054, 4032, 4, 8},
    {2058, 4040, 4, 8},
    {2062, 4048, 4, 8},
    {2066, 4056, 4, 8},
    {2070, 4064, 4, 8},
    {2074, 4072, 4, 8},
    {2078, 4080, 4, 8},
    {2082, 4088, 4, 8},
    {2086, 4096, 4, 8},
    {2090, 4104, 4, 8},
    {2094, 4112, 4, 8},
    {2098, 4120, 4, 8},
    {2102, 4128, 4, 8},
    {2106, 4136, 4, 8},
    {2110, 4144, 4, 8},
    {2114, 4152, 1, 1},
    {2115, 4160, 4, 8},
    {2120, 4176, 4, 8},
    {2124, 4184, 4, 8},
    {2128, 4192, 4, 8},
    {2132, 4200, 4, 8},
    {2136, 4208, 4, 8},
    {2140, 4216, 4, 8},
    {2144, 4224, 4, 8},
    {2148, 4232, 4, 8},
    {2152, 4240, 4, 8},
    {2156, 4248, 4, 8},
    {2160, 4256, 4, 8},
    {2164, 4264, 4, 8},
    {2168, 4272, 4, 8},
    {2172, 4280, 4, 8},
    {2176, 4288, 4, 8},
    {2180, 4296, 4, 8},
    {2184, 4304, 4, 8},
    {2188, 4312, 4, 8},
    {2192, 4320, 4, 8},
    {2196, 4328, 4, 8},
    {2200, 4336, 4, 8},
    {2204, 4344, 4, 8},
    {2208, 4352, 4, 8},
    {2212, 4360, 4, 8},
    {2216, 4368, 4, 8},
    {2220, 4376, 4, 8},
    {2224, 4384, 4, 8},
    {2228, 4392, 4, 8},
    {2232, 4400, 4, 8},
    {2236, 4408, 4, 8},
    {2240, 4416, 4, 8},
    {2244, 4424, 4, 8},
    {2248, 4432, 4, 8},
    {2252, 4440, 4, 8},
    {2256, 4448, 4, 8},
    {2260, 4456, 4, 8},
    {2264, 4464, 4, 8},
    {2268, 4472, 4, 8},
    {2272, 4480, 4, 8},
    {2276, 4488, 4, 8},
    {2280, 4496, 4, 8},
    {2284, 4504, 4, 8},
    {2288, 4512, 4, 8},
    {2292, 4520, 4, 8},
    {2296, 4528, 4, 8},
    {2300, 4536, 4, 8},
    {2304, 4544, 4, 8},
    {2308, 4552, 4, 8},
    {2312, 4560, 4, 8},
    {2316, 4568, 4, 8},
    {2320, 4576, 4, 8},
    {2324, 4584, 4, 8},
    {2328, 4592, 4, 8},
    {2332, 4600, 4, 8},
    {2336, 4608, 4, 8},
    {2340, 4616, 4, 8},
    {2344, 4624, 4, 8},
    {2348, 4632, 4, 8},
    {2352, 4640, 4, 8},
    {2356, 4648, 4, 8},
    {2360, 4656, 4, 8},
    {2364, 4664, 4, 8},
    {2368, 4672, 4, 8},
    {2372, 4680, 4, 8},
    {2376, 4688, 4, 8},
    {2380, 4696, 4, 8},
    {2384, 4704, 4, 8},
    {2388, 4712, 4, 8},
    {2392, 4720, 4, 8},
    {2396, 4728, 4, 8},
    {2400, 4736, 4, 8},
    {2404, 4744, 4, 8},
    {2408, 4752, 4, 8},
    {2412, 4760, 4, 8},
    {2416, 4768, 4, 8},
    {2420, 4776, 4, 8},
    {2424, 4784, 4, 8},
    {2428, 4792, 4, 8},
    {2432, 4800, 4, 8},
    {2436, 4808, 4, 8},
    {2440, 4816, 4, 8},
    {2444, 4824, 4, 8},
    {2448, 4832, 4, 8},
    {2452, 4840, 4, 8},
    {2456, 4848, 4, 8},
    {2460, 4856, 4, 8},
    {2464, 4864, 4, 8},
    {2468, 4872, 4, 8},
    {2472, 4880, 2, 2},
    {2474, 4888, 4, 8},
    {2478, 4896, 4, 8},
    {2482, 4904, 4, 8},
    {2486, 4912, 4, 8},
    {2490, 4920, 4, 8},
    {2494, 4928, 4, 8},
    {2498, 4936, 4, 8},
    {2502, 4944, 4, 8},
    {2506, 4952, 4, 8},
    {2510, 4960, 4, 8},
    {2514, 4968, 4, 8},
    {2518, 4976, 4, 8},
    {2522, 4984, 4, 8},
    {2526, 4992, 4, 8},
    {2530, 5000, 4, 8},
    {2534, 5008, 4, 8},
    {2538, 5016, 4, 8},
    {2542, 5024, 4, 8},
    {2546, 5032, 4, 8},
    {2550, 5040, 4, 8},
    {2554, 5048, 4, 8},
    {2558, 5056, 4, 8},
    {2562, 5064, 4, 8},
    {2566, 5072, 4, 8},
    {2570, 5080, 4, 8},
    {2574, 5088, 4, 8},
    {2578, 5096, 4, 8},
    {2582, 5104, 4, 8},
    {2586, 5112, 4, 8},
    {2590, 5120, 4, 8},
    {2594, 5128, 4, 8},
    {2598, 5136, 4, 8},
    {2602, 5144, 4, 8},
    {2606, 5152, 4, 8},
    {2610, 5160, 4, 8},
    {2614, 5168, 4, 8},
    {2618, 5176, 4, 8},
    {2622, 5184, 4, 8},
    {2626, 5192, 4, 8},
    {2630, 5200, 4, 8},
    {2634, 5208, 4, 8},
    {2638, 5216, 4, 8},
    {2642, 5224, 4, 8},
    {2646, 5232, 4, 8},
    {2650, 5240, 4, 8},
    {2654, 5248, 4, 8},
    {2658, 5256, 4, 8},
    {2662, 5264, 4, 8},
    {2666, 5272, 4, 8},
    {2670, 5280, 4, 8},
    {2674, 5288, 4, 8},
    {2678, 5296, 4, 8},
    {2682, 5304, 4, 8},
    {2686, 5312, 4, 8},
    {2690, 5320, 4, 8},
    {2694, 5328, 4, 8},
    {2698, 5336, 4, 8},
    {2702, 5344, 4, 8},
    {2706, 5352, 4, 8},
    {2710, 5360, 4, 8},
    {2714, 5368, 4, 8},
    {2718, 5376, 4, 8},
    {2722, 5384, 4, 8},
    {2726, 5392, 4, 8},
    {2730, 5400, 4, 8},
    {2734, 5408, 4, 8},
    {2738, 5416, 4, 8},
    {2742, 5424, 4, 8},
    {2746, 5432, 4, 8},
    {2750, 5440, 4, 8},
    {2754, 5448, 4, 8},
    {2758, 5456, 4, 8},
    {2762, 5464, 4, 8},
    {2766, 5472, 4, 8},
    {2770, 5480, 4, 8},
    {2774, 5488, 4, 8},
    {2778, 5496, 4, 8},
    {2782, 5504, 4, 8},
    {2786, 5512, 4, 8},
    {2790, 5520, 4, 8},
    {2794, 5528, 4, 8},
    {2798, 5536, 4, 8},
    {2802, 5544, 4, 8},
    {2806, 5552, 4, 8},
    {2810, 5560, 4, 8},
    {2814, 5568, 4, 8},
    {2818, 5576, 4, 8},
    {2822, 5584, 4, 8},
    {2826, 5592, 4, 8},
    {2830, 5600, 4, 8},
    {2834, 5608, 4, 8},
    {2838, 5616, 4, 8},
    {2842, 5624, 4, 8},
    {2846, 5632, 4, 8},
    {2850, 5640, 4, 8},
    {2854, 5648, 4, 8},
    {2858, 5656, 4, 8},
    {2862, 5664, 4, 8},
    {2866, 5672, 4, 8},
    {2870, 5680, 4, 8},
    {2874, 5688, 4, 8},
    {2878, 5696, 4, 8},
    {2882, 5704, 4, 8},
    {2886, 5712, 4, 8},
    {2890, 5720, 4, 8},
    {2894, 5728, 4, 8},
    {2898, 5736, 4, 8},
    {2902, 5744, 4, 8},
    {2906, 5752, 4, 8},
    {2910, 5760, 4, 8},
    {2914, 5768, 4, 8},
    {2918, 5776, 4, 8},
    {2922, 5784, 4, 8},
    {2926, 5792, 4, 8},
    {2930, 5800, 4, 8},
    {2934, 5808, 4, 8},
    {2938, 5816, 4, 8},
    {2942, 5824, 4, 8},
    {2946, 5832, 4, 8},
    {2950, 5840, 4, 8},
    {2954, 5848, 4, 8},
    {2958, 5856, 4, 8},
    {2962, 5864, 2, 2},
    {2964, 5872, 4, 8},
    {2968, 5880, 4, 8},
    {2972, 5888, 4, 8},
    {2976, 5896, 4, 8},
    {2980, 5904, 4, 8},
    {2984, 5912, 4, 8},
    {2988, 5920, 4, 8},
    {2992, 5928, 4, 8},
    {2996, 5936, 4, 8},
    {3000, 5944, 4, 8},
    {3004, 5952, 4, 8},
    {3008, 5960, 4, 8},
    {3012, 5968, 4, 8},
    {3016, 5976, 4, 8},
    {3020, 5984, 4, 8},
    {3024, 5992, 4, 8},
    {3028, 6000, 4, 8},
    {3032, 6008, 4, 8},
    {3036, 6016, 4, 8},
    {3040, 6024, 4, 8},
    {3044, 6032, 4, 8},
    {3048, 6040, 4, 8},
    {3052, 6048, 4, 8},
    {3056, 6056, 4, 8},
    {3060, 6064, 4, 8},
    {3064, 6072, 4, 8},
    {3068, 6080, 4, 8},
    {3072, 6088, 4, 8},
    {3076, 6096, 4, 8},
    {3080, 6104, 4, 8},
    {3084, 6112, 4, 8},
    {3088, 6120, 4, 8},
    {3092, 6128, 4, 8},
    {3096, 6136, 4, 8},
    {3100, 6144, 4, 8},
    {3104, 6152, 4, 8},
    {3108, 6160, 4, 8},
    {3112, 6168, 4, 8},
    {3116, 6176, 4, 8},
    {3120, 6184, 4, 8},
    {3124, 6192, 4, 8},
    {3128, 6200, 4, 8},
    {3132, 6208, 4, 8},
    {3136, 6216, 4, 8},
    {3140, 6224, 4, 8},
    {3144, 6232, 4, 8},
    {3148, 6240, 4, 8},
    {3152, 6248, 4, 8},
    {3156, 6256, 4, 8},
    {3160, 6264, 4, 8},
    {3164, 6272, 4, 8},
    {3168, 6280, 4, 8},
    {3172, 6288, 4, 8},
    {3176, 6296, 4, 8},
    {3180, 6304, 4, 8},
    {3184, 6312, 4, 8},
    {3188, 6320, 4, 8},
    {3192, 6328, 4, 8},
    {3196, 6336, 4, 8},
    {3200, 6344, 4, 8},
    {3204, 6352, 4, 8},
    {3208, 6360, 4, 8},
    {3212, 6368, 4, 8},
    {3216, 6376, 4, 8},
    {3220, 6384, 4, 8},
    {3224, 6392, 4, 8},
    {3228, 6400, 4, 8},
    {3232, 6408, 4, 8},
    {3236, 6416, 4, 8},
    {3240, 6424, 4, 8},
    {3244, 6432, 4, 8},
    {3248, 6440, 4, 8},
    {3252, 6448, 4, 8},
    {3256, 6456, 4, 8},
    {3260, 6464, 4, 8},
    {3264, 6472, 4, 8},
    {3268, 6480, 4, 8},
    {3272, 6488, 4, 8},
    {3276, 6496, 4, 8},
    {3280, 6504, 4, 8},
    {3284, 6512, 4, 8},
    {3288, 6520, 4, 8},
    {3292, 6528, 4, 8},
    {3296, 6536, 4, 8},
    {3300, 6544, 4, 8},
    {3304, 6552, 4, 8},
    {3308, 6560, 4, 8},
    {3312, 6568, 4, 8},
    {3316, 6576, 4, 8},
    {3320, 6584, 4, 8},
    {3324, 6592, 4, 8},
    {3328, 6600, 4, 8},
    {3332, 6608, 4, 8},
    {3336, 6616, 4, 8},
    {3340, 6624, 4, 8},
    {3344, 6632, 4, 8},
    {3348, 6640, 4, 8},
    {3352, 6648, 4, 8},
    {3356, 6656, 4, 8},
    {3360, 6664, 4, 8},
    {3364, 6672, 4, 8},
    {3368, 6680, 4, 8},
    {3372, 6688, 4, 8},
    {3376, 6696, 4, 8},
    {3380, 6704, 4, 8},
    {3384, 6712, 4, 8},
    {3388, 6720, 4, 8},
    {3392, 6728, 4, 8},
    {3396, 6736, 4, 8},
    {3400, 6744, 4, 8},
    {3404, 6752, 4, 8},
    {3408, 6760, 4, 8},
    {3412, 6768, 4, 8},
    {3416, 6776, 4, 8},
    {3420, 6784, 4, 8},
    {3424, 6792, 4, 8},
    {3428, 6800, 4, 8},
    {3432, 6808, 4, 8},
    {3436, 6816, 4, 8},
    {3440, 6824, 4, 8},
    {3444, 6832, 4, 8},
    {3448, 6840, 4, 8},
    {3452, 6848, 4, 8},
    {3456, 6856, 4, 8},
    {3460, 6864, 4, 8},
    {3464, 6872, 4, 8},
    {3468, 6880, 4, 8},
    {3472, 6888, 4, 8},
    {3476, 6896, 4, 8},
    {3480, 6904, 4, 8},
    {3484, 6912, 4, 8},
    {3488, 6920, 4, 8},
    {3492, 6928, 4, 8},
    {3496, 6936, 4, 8},
    {3500, 6944, 4, 8},
    {3504, 6952, 4, 8},
    {3508, 6960, 4, 8},
    {3512, 6968, 4, 8},
    {3516, 6976, 4, 8},
    {3520, 6984, 4, 8},
    {3524, 6992, 4, 8},
    {3528, 7000, 4, 8},
    {3532, 7008, 4, 8},
    {3536, 7016, 4, 8},
    {3540, 7024, 4, 8},
    {3544, 7032, 4, 8},
    {3548, 7040, 4, 8},
    {3552, 7048, 4, 8},
    {3556, 7056, 4, 4},
    {3560, 7064, 4, 8},
    {3564, 7072, 4, 8},
    {3568, 7080, 4, 8},
    {3572, 7088, 4, 8},
    {3576, 7096, 4, 8},
    {3580, 7104, 4, 8},
    {3584, 7112, 4, 8},
    {3588, 7120, 4, 8},
    {3592, 7128, 4, 4},
    {3596, 7136, 4, 8},
};

// Every position of two, four or eight bytes stands at a multiple of its width.
constexpr bool HostRecordPlacesAligned() {
    for (const HostRecordPlace& place : kHostRecordPlaces) {
        const unsigned width = place.newWidth;
        if ((width == 2 || width == 4 || width == 8) && place.newOffset % width != 0) return false;
    }
    return true;
}
static_assert(HostRecordPlacesAligned());

// The positions of the slot range that no field names: each holds 0.
inline constexpr std::uint16_t kHostRecordUnnamed[] = {
1016, 2368, 2424, 2480, 2488, 2496, 2504, 2528, 2576, 2584, 3024, 3272, 3472, 3488, 3632, 3744, 3848, 3856, 4008, 4112, 4160, 4224, 4232, 4344, 4352, 4360, 4368, 4376, 4384, 4392, 5064, 5072, 5088, 5096, 5480, 5736, 5784, 5840, 5944, 5976, 6008, 6016, 6024, 6032, 6040, 6048, 6056, 6064, 6072, 6080, 6088, 6096, 6104, 6112, 6120, 6128, 6136, 6144, 6152, 6160, 6168, 6176, 6184, 6192, 6200, 6208, 6216, 6224, 6232, 6240, 6248, 6256, 6264, 6272, 6280, 6288, 6296, 6304, 6312, 6320, 6328, 6336, 6344, 6352, 6360, 6368, 6800, 6808, 6816, 6904, 6912, 6968, 6992, 7016, 7024, 7104, 7112,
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


// Numbers of the standard and common controls: class names, styles,
// messages and notifications. Stored templates, the program's dialogs and
// plug-in modules use these values, so they never change.
#pragma once

#include <cstdint>
#include <string>

#include "system/draw/draw.h"
#include "system/window/window.h"

namespace sys {

// ---- Class names (compared without regard to case) -------------------------
constexpr const char* kButtonClass = "Button";
constexpr const char* kEditClass = "Edit";
constexpr const char* kStaticClass = "Static";
constexpr const char* kListBoxClass = "ListBox";
constexpr const char* kComboBoxClass = "ComboBox";
constexpr const char* kComboListClass = "ComboLBox";  // a combo box's drop-down list
constexpr const char* kScrollBarClass = "ScrollBar";
constexpr const char* kDialogClass = "#32770";       // the dialog manager's class, atom kDialogClassAtom
constexpr const char* kTabControlClass = "TabControl";
constexpr const char* kTrackBarClass = "TrackBar";
constexpr const char* kUpDownClass = "UpDown";
constexpr const char* kProgressBarClass = "ProgressBar";
constexpr const char* kToolTipClass = "ToolTip";
constexpr uint16_t kDialogClassAtom = 0x8002;

// A window property that asks an edit, list or combo box to draw its own
// sunken border inside its client area (set by the dialog manager for
// bordered template items).
constexpr const char* kControlBorderProperty = "sys.control.border";

// ---- Messages every control shares ----------------------------------------
constexpr uint32_t kMessageDeleteItem = 0x002D;
constexpr uint32_t kMessageVKeyToItem = 0x002E;
constexpr uint32_t kMessageCharToItem = 0x002F;
constexpr uint32_t kMessageCompareItem = 0x0039;
constexpr uint32_t kMessageNextDialogControl = 0x0028;
constexpr uint32_t kMessageControlColorMessageBox = 0x0132;
constexpr uint32_t kMessageControlColorListBox = 0x0134;
constexpr uint32_t kMessageControlColorButton = 0x0135;
constexpr uint32_t kMessageControlColorDialog = 0x0136;
constexpr uint32_t kMessageControlColorScrollBar = 0x0137;

// Dialog messages.
constexpr uint32_t kDialogGetDefaultId = 0x0400;
constexpr uint32_t kDialogSetDefaultId = 0x0401;
constexpr uint32_t kDialogReposition = 0x0402;
constexpr uint32_t kDialogHasDefaultId = 0x534B;  // high word of the get-default answer

// Answers to the dialog-code query (kMessageGetDialogCode).
constexpr uint32_t kDialogCodeWantArrows = 0x0001;
constexpr uint32_t kDialogCodeWantTab = 0x0002;
constexpr uint32_t kDialogCodeWantAllKeys = 0x0004;
constexpr uint32_t kDialogCodeHasSetSel = 0x0008;
constexpr uint32_t kDialogCodeDefaultPushButton = 0x0010;
constexpr uint32_t kDialogCodeUndefaultPushButton = 0x0020;
constexpr uint32_t kDialogCodeRadioButton = 0x0040;
constexpr uint32_t kDialogCodeWantChars = 0x0080;
constexpr uint32_t kDialogCodeStatic = 0x0100;
constexpr uint32_t kDialogCodeButton = 0x2000;

// Standard dialog command ids.
constexpr uint32_t kIdOk = 1;
constexpr uint32_t kIdCancel = 2;
constexpr uint32_t kIdAbort = 3;
constexpr uint32_t kIdRetry = 4;
constexpr uint32_t kIdIgnore = 5;
constexpr uint32_t kIdYes = 6;
constexpr uint32_t kIdNo = 7;
constexpr uint32_t kIdHelp = 9;
constexpr uint32_t kIdStatic = 0xFFFF;

// Owner-drawn items: control types and actions and states of the records
// that kMessageDrawItem and kMessageMeasureItem carry.
constexpr uint32_t kOwnerDrawMenu = 1;
constexpr uint32_t kOwnerDrawListBox = 2;
constexpr uint32_t kOwnerDrawComboBox = 3;
constexpr uint32_t kOwnerDrawButton = 4;
constexpr uint32_t kOwnerDrawStatic = 5;
constexpr uint32_t kOwnerDrawActionDrawEntire = 0x0001;
constexpr uint32_t kOwnerDrawActionSelect = 0x0002;
constexpr uint32_t kOwnerDrawActionFocus = 0x0004;
constexpr uint32_t kOwnerDrawStateSelected = 0x0001;
constexpr uint32_t kOwnerDrawStateGrayed = 0x0002;
constexpr uint32_t kOwnerDrawStateDisabled = 0x0004;
constexpr uint32_t kOwnerDrawStateChecked = 0x0008;
constexpr uint32_t kOwnerDrawStateFocus = 0x0010;
constexpr uint32_t kOwnerDrawStateDefault = 0x0020;
constexpr uint32_t kOwnerDrawStateComboBoxEdit = 0x1000;

// ---- Buttons ----------------------------------------------------------------
constexpr uint32_t kButtonPush = 0x00;
constexpr uint32_t kButtonDefaultPush = 0x01;
constexpr uint32_t kButtonCheckBox = 0x02;
constexpr uint32_t kButtonAutoCheckBox = 0x03;
constexpr uint32_t kButtonRadio = 0x04;
constexpr uint32_t kButton3State = 0x05;
constexpr uint32_t kButtonAuto3State = 0x06;
constexpr uint32_t kButtonGroupBox = 0x07;
constexpr uint32_t kButtonUser = 0x08;
constexpr uint32_t kButtonAutoRadio = 0x09;
constexpr uint32_t kButtonOwnerDraw = 0x0B;
constexpr uint32_t kButtonTypeMask = 0x0F;
constexpr uint32_t kButtonLeftText = 0x0020;
constexpr uint32_t kButtonIcon = 0x0040;
constexpr uint32_t kButtonBitmap = 0x0080;
constexpr uint32_t kButtonLeft = 0x0100;
constexpr uint32_t kButtonRight = 0x0200;
constexpr uint32_t kButtonCenter = 0x0300;
constexpr uint32_t kButtonTop = 0x0400;
constexpr uint32_t kButtonBottom = 0x0800;
constexpr uint32_t kButtonVCenter = 0x0C00;
constexpr uint32_t kButtonPushLike = 0x1000;
constexpr uint32_t kButtonMultiLine = 0x2000;
constexpr uint32_t kButtonNotify = 0x4000;
constexpr uint32_t kButtonFlat = 0x8000;

constexpr uint32_t kButtonGetCheck = 0x00F0;
constexpr uint32_t kButtonSetCheck = 0x00F1;
constexpr uint32_t kButtonGetState = 0x00F2;
constexpr uint32_t kButtonSetState = 0x00F3;
constexpr uint32_t kButtonSetStyle = 0x00F4;
constexpr uint32_t kButtonClick = 0x00F5;
constexpr uint32_t kButtonGetImage = 0x00F6;
constexpr uint32_t kButtonSetImage = 0x00F7;
constexpr uint32_t kImageBitmap = 0;
constexpr uint32_t kImageIcon = 1;

constexpr uint32_t kCheckUnchecked = 0;
constexpr uint32_t kCheckChecked = 1;
constexpr uint32_t kCheckIndeterminate = 2;
constexpr uint32_t kButtonStatePushed = 0x0004;
constexpr uint32_t kButtonStateFocus = 0x0008;

constexpr uint32_t kButtonClicked = 0;
constexpr uint32_t kButtonHilite = 2;
constexpr uint32_t kButtonUnhilite = 3;
constexpr uint32_t kButtonDisable = 4;
constexpr uint32_t kButtonDoubleClicked = 5;
constexpr uint32_t kButtonSetFocusNote = 6;
constexpr uint32_t kButtonKillFocusNote = 7;

// ---- Statics ------------------------------------------------------------------
constexpr uint32_t kStaticLeft = 0x00;
constexpr uint32_t kStaticCenter = 0x01;
constexpr uint32_t kStaticRight = 0x02;
constexpr uint32_t kStaticIcon = 0x03;
constexpr uint32_t kStaticBlackRect = 0x04;
constexpr uint32_t kStaticGrayRect = 0x05;
constexpr uint32_t kStaticWhiteRect = 0x06;
constexpr uint32_t kStaticBlackFrame = 0x07;
constexpr uint32_t kStaticGrayFrame = 0x08;
constexpr uint32_t kStaticWhiteFrame = 0x09;
constexpr uint32_t kStaticSimple = 0x0B;
constexpr uint32_t kStaticLeftNoWordWrap = 0x0C;
constexpr uint32_t kStaticOwnerDraw = 0x0D;
constexpr uint32_t kStaticBitmap = 0x0E;
constexpr uint32_t kStaticEtchedHorz = 0x10;
constexpr uint32_t kStaticEtchedVert = 0x11;
constexpr uint32_t kStaticEtchedFrame = 0x12;
constexpr uint32_t kStaticTypeMask = 0x1F;
constexpr uint32_t kStaticNoPrefix = 0x0080;
constexpr uint32_t kStaticNotify = 0x0100;
constexpr uint32_t kStaticCenterImage = 0x0200;
constexpr uint32_t kStaticSunken = 0x1000;
constexpr uint32_t kStaticEndEllipsis = 0x4000;
constexpr uint32_t kStaticPathEllipsis = 0x8000;

constexpr uint32_t kStaticSetIcon = 0x0170;
constexpr uint32_t kStaticGetIcon = 0x0171;
constexpr uint32_t kStaticSetImage = 0x0172;
constexpr uint32_t kStaticGetImage = 0x0173;
constexpr uint32_t kStaticClicked = 0;
constexpr uint32_t kStaticDoubleClicked = 1;

// ---- Edits ------------------------------------------------------------------
constexpr uint32_t kEditLeft = 0x0000;
constexpr uint32_t kEditCenter = 0x0001;
constexpr uint32_t kEditRight = 0x0002;
constexpr uint32_t kEditMultiLine = 0x0004;
constexpr uint32_t kEditUpperCase = 0x0008;
constexpr uint32_t kEditLowerCase = 0x0010;
constexpr uint32_t kEditPassword = 0x0020;
constexpr uint32_t kEditAutoVScroll = 0x0040;
constexpr uint32_t kEditAutoHScroll = 0x0080;
constexpr uint32_t kEditNoHideSel = 0x0100;
constexpr uint32_t kEditReadOnly = 0x0800;
constexpr uint32_t kEditWantReturn = 0x1000;
constexpr uint32_t kEditNumber = 0x2000;

constexpr uint32_t kEditGetSel = 0x00B0;
constexpr uint32_t kEditSetSel = 0x00B1;
constexpr uint32_t kEditGetRect = 0x00B2;
constexpr uint32_t kEditSetRect = 0x00B3;
constexpr uint32_t kEditSetRectNoPaint = 0x00B4;
constexpr uint32_t kEditScroll = 0x00B5;
constexpr uint32_t kEditLineScroll = 0x00B6;
constexpr uint32_t kEditScrollCaret = 0x00B7;
constexpr uint32_t kEditGetModify = 0x00B8;
constexpr uint32_t kEditSetModify = 0x00B9;
constexpr uint32_t kEditGetLineCount = 0x00BA;
constexpr uint32_t kEditLineIndex = 0x00BB;
constexpr uint32_t kEditLineLength = 0x00C1;
constexpr uint32_t kEditReplaceSel = 0x00C2;
constexpr uint32_t kEditGetLine = 0x00C4;
constexpr uint32_t kEditLimitText = 0x00C5;
constexpr uint32_t kEditCanUndo = 0x00C6;
constexpr uint32_t kEditUndo = 0x00C7;
constexpr uint32_t kEditLineFromChar = 0x00C9;
constexpr uint32_t kEditSetTabStops = 0x00CB;
constexpr uint32_t kEditSetPasswordChar = 0x00CC;
constexpr uint32_t kEditEmptyUndoBuffer = 0x00CD;
constexpr uint32_t kEditGetFirstVisibleLine = 0x00CE;
constexpr uint32_t kEditSetReadOnly = 0x00CF;
constexpr uint32_t kEditGetPasswordChar = 0x00D2;
constexpr uint32_t kEditSetMargins = 0x00D3;
constexpr uint32_t kEditGetMargins = 0x00D4;
constexpr uint32_t kEditGetLimitText = 0x00D5;
constexpr uint32_t kEditPosFromChar = 0x00D6;
constexpr uint32_t kEditCharFromPos = 0x00D7;

constexpr uint32_t kEditSetFocusNote = 0x0100;
constexpr uint32_t kEditKillFocusNote = 0x0200;
constexpr uint32_t kEditChange = 0x0300;
constexpr uint32_t kEditUpdate = 0x0400;
constexpr uint32_t kEditErrorSpace = 0x0500;
constexpr uint32_t kEditMaxText = 0x0501;
constexpr uint32_t kEditHScrollNote = 0x0601;
constexpr uint32_t kEditVScrollNote = 0x0602;

// ---- List boxes ---------------------------------------------------------------
constexpr uint32_t kListNotify = 0x0001;
constexpr uint32_t kListSort = 0x0002;
constexpr uint32_t kListNoRedraw = 0x0004;
constexpr uint32_t kListMultipleSel = 0x0008;
constexpr uint32_t kListOwnerDrawFixed = 0x0010;
constexpr uint32_t kListOwnerDrawVariable = 0x0020;
constexpr uint32_t kListHasStrings = 0x0040;
constexpr uint32_t kListUseTabStops = 0x0080;
constexpr uint32_t kListNoIntegralHeight = 0x0100;
constexpr uint32_t kListMultiColumn = 0x0200;
constexpr uint32_t kListWantKeyboardInput = 0x0400;
constexpr uint32_t kListExtendedSel = 0x0800;
constexpr uint32_t kListDisableNoScroll = 0x1000;
constexpr uint32_t kListNoSel = 0x4000;

constexpr uint32_t kListAddString = 0x0180;
constexpr uint32_t kListInsertString = 0x0181;
constexpr uint32_t kListDeleteString = 0x0182;
constexpr uint32_t kListSelectItemRangeEx = 0x0183;
constexpr uint32_t kListResetContent = 0x0184;
constexpr uint32_t kListSetSel = 0x0185;
constexpr uint32_t kListSetCurSel = 0x0186;
constexpr uint32_t kListGetSel = 0x0187;
constexpr uint32_t kListGetCurSel = 0x0188;
constexpr uint32_t kListGetText = 0x0189;
constexpr uint32_t kListGetTextLength = 0x018A;
constexpr uint32_t kListGetCount = 0x018B;
constexpr uint32_t kListSelectString = 0x018C;
constexpr uint32_t kListGetTopIndex = 0x018E;
constexpr uint32_t kListFindString = 0x018F;
constexpr uint32_t kListGetSelCount = 0x0190;
constexpr uint32_t kListGetSelItems = 0x0191;
constexpr uint32_t kListSetTabStops = 0x0192;
constexpr uint32_t kListGetHorizontalExtent = 0x0193;
constexpr uint32_t kListSetHorizontalExtent = 0x0194;
constexpr uint32_t kListSetColumnWidth = 0x0195;
constexpr uint32_t kListSetTopIndex = 0x0197;
constexpr uint32_t kListGetItemRect = 0x0198;
constexpr uint32_t kListGetItemData = 0x0199;
constexpr uint32_t kListSetItemData = 0x019A;
constexpr uint32_t kListSelectItemRange = 0x019B;
constexpr uint32_t kListSetAnchorIndex = 0x019C;
constexpr uint32_t kListGetAnchorIndex = 0x019D;
constexpr uint32_t kListSetCaretIndex = 0x019E;
constexpr uint32_t kListGetCaretIndex = 0x019F;
constexpr uint32_t kListSetItemHeight = 0x01A0;
constexpr uint32_t kListGetItemHeight = 0x01A1;
constexpr uint32_t kListFindStringExact = 0x01A2;
constexpr uint32_t kListItemFromPoint = 0x01A9;
constexpr int64_t kListError = -1;
constexpr int64_t kListErrorSpace = -2;

constexpr uint32_t kListSelChange = 1;
constexpr uint32_t kListDoubleClick = 2;
constexpr uint32_t kListSelCancel = 3;
constexpr uint32_t kListSetFocusNote = 4;
constexpr uint32_t kListKillFocusNote = 5;

// ---- Combo boxes --------------------------------------------------------------
constexpr uint32_t kComboSimple = 0x0001;
constexpr uint32_t kComboDropDown = 0x0002;
constexpr uint32_t kComboDropDownList = 0x0003;
constexpr uint32_t kComboTypeMask = 0x0003;
constexpr uint32_t kComboOwnerDrawFixed = 0x0010;
constexpr uint32_t kComboOwnerDrawVariable = 0x0020;
constexpr uint32_t kComboAutoHScroll = 0x0040;
constexpr uint32_t kComboSort = 0x0100;
constexpr uint32_t kComboHasStrings = 0x0200;
constexpr uint32_t kComboNoIntegralHeight = 0x0400;
constexpr uint32_t kComboDisableNoScroll = 0x0800;
constexpr uint32_t kComboUpperCase = 0x2000;
constexpr uint32_t kComboLowerCase = 0x4000;

constexpr uint32_t kComboGetEditSel = 0x0140;
constexpr uint32_t kComboLimitText = 0x0141;
constexpr uint32_t kComboSetEditSel = 0x0142;
constexpr uint32_t kComboAddString = 0x0143;
constexpr uint32_t kComboDeleteString = 0x0144;
constexpr uint32_t kComboGetCount = 0x0146;
constexpr uint32_t kComboGetCurSel = 0x0147;
constexpr uint32_t kComboGetListText = 0x0148;
constexpr uint32_t kComboGetListTextLength = 0x0149;
constexpr uint32_t kComboInsertString = 0x014A;
constexpr uint32_t kComboResetContent = 0x014B;
constexpr uint32_t kComboFindString = 0x014C;
constexpr uint32_t kComboSelectString = 0x014D;
constexpr uint32_t kComboSetCurSel = 0x014E;
constexpr uint32_t kComboShowDropDown = 0x014F;
constexpr uint32_t kComboGetItemData = 0x0150;
constexpr uint32_t kComboSetItemData = 0x0151;
constexpr uint32_t kComboGetDroppedControlRect = 0x0152;
constexpr uint32_t kComboSetItemHeight = 0x0153;
constexpr uint32_t kComboGetItemHeight = 0x0154;
constexpr uint32_t kComboSetExtendedUi = 0x0155;
constexpr uint32_t kComboGetExtendedUi = 0x0156;
constexpr uint32_t kComboGetDroppedState = 0x0157;
constexpr uint32_t kComboFindStringExact = 0x0158;
constexpr uint32_t kComboGetTopIndex = 0x015B;
constexpr uint32_t kComboSetTopIndex = 0x015C;
constexpr uint32_t kComboGetDroppedWidth = 0x015F;
constexpr uint32_t kComboSetDroppedWidth = 0x0160;
constexpr int64_t kComboError = -1;

constexpr uint32_t kComboSelChange = 1;
constexpr uint32_t kComboDoubleClick = 2;
constexpr uint32_t kComboSetFocusNote = 3;
constexpr uint32_t kComboKillFocusNote = 4;
constexpr uint32_t kComboEditChange = 5;
constexpr uint32_t kComboEditUpdate = 6;
constexpr uint32_t kComboDropDownNote = 7;
constexpr uint32_t kComboCloseUp = 8;
constexpr uint32_t kComboSelEndOk = 9;
constexpr uint32_t kComboSelEndCancel = 10;

// ---- Scroll bars ----------------------------------------------------------------
constexpr uint32_t kScrollBarHorizontal = 0x0000;
constexpr uint32_t kScrollBarVertical = 0x0001;
constexpr uint32_t kScrollBarTopAlign = 0x0002;  // also left-aligned, for vertical bars
constexpr uint32_t kScrollBarBottomAlign = 0x0004;  // also right-aligned
constexpr uint32_t kScrollBarSizeBox = 0x0008;
constexpr uint32_t kScrollBarSizeGrip = 0x0010;
constexpr uint32_t kScrollBarSetPos = 0x00E0;
constexpr uint32_t kScrollBarGetPos = 0x00E1;
constexpr uint32_t kScrollBarSetRange = 0x00E2;
constexpr uint32_t kScrollBarGetRange = 0x00E3;
constexpr uint32_t kScrollBarEnableArrows = 0x00E4;
constexpr uint32_t kScrollBarSetRangeRedraw = 0x00E6;
constexpr uint32_t kScrollBarSetScrollInfo = 0x00E9;
constexpr uint32_t kScrollBarGetScrollInfo = 0x00EA;

// Scroll codes (low word of the scroll messages' wParam).
constexpr uint32_t kScrollLineUp = 0;
constexpr uint32_t kScrollLineDown = 1;
constexpr uint32_t kScrollPageUp = 2;
constexpr uint32_t kScrollPageDown = 3;
constexpr uint32_t kScrollThumbPosition = 4;
constexpr uint32_t kScrollThumbTrack = 5;
constexpr uint32_t kScrollTop = 6;
constexpr uint32_t kScrollBottom = 7;
constexpr uint32_t kScrollEnd = 8;

constexpr uint32_t kScrollInfoRange = 0x0001;
constexpr uint32_t kScrollInfoPage = 0x0002;
constexpr uint32_t kScrollInfoPos = 0x0004;
constexpr uint32_t kScrollInfoDisableNoScroll = 0x0008;
constexpr uint32_t kScrollInfoTrackPos = 0x0010;
constexpr uint32_t kScrollInfoAll = 0x0017;

// ---- Common controls: notifications through kMessageNotify ------------------
constexpr int32_t kNotifyClick = -2;
constexpr int32_t kNotifyDoubleClick = -3;
constexpr int32_t kNotifyReturn = -4;
constexpr int32_t kNotifyRightClick = -5;
constexpr int32_t kNotifySetFocus = -7;
constexpr int32_t kNotifyKillFocus = -8;

// Tab controls.
constexpr uint32_t kTabGetImageList = 0x1302;
constexpr uint32_t kTabSetImageList = 0x1303;
constexpr uint32_t kTabGetItemCount = 0x1304;
constexpr uint32_t kTabGetItem = 0x1305;
constexpr uint32_t kTabSetItem = 0x1306;
constexpr uint32_t kTabInsertItem = 0x1307;
constexpr uint32_t kTabDeleteItem = 0x1308;
constexpr uint32_t kTabDeleteAllItems = 0x1309;
constexpr uint32_t kTabGetItemRect = 0x130A;
constexpr uint32_t kTabGetCurSel = 0x130B;
constexpr uint32_t kTabSetCurSel = 0x130C;
constexpr uint32_t kTabHitTest = 0x130D;
constexpr uint32_t kTabAdjustRect = 0x1328;
constexpr uint32_t kTabGetRowCount = 0x132C;
constexpr uint32_t kTabGetCurFocus = 0x132F;
constexpr uint32_t kTabSetCurFocus = 0x1330;
constexpr int32_t kTabKeyDown = -550;
constexpr int32_t kTabSelChange = -551;
constexpr int32_t kTabSelChanging = -552;
constexpr uint32_t kTabItemText = 0x0001;
constexpr uint32_t kTabItemImage = 0x0002;
constexpr uint32_t kTabItemParam = 0x0008;

// Track bars.
constexpr uint32_t kTrackAutoTicks = 0x0001;
constexpr uint32_t kTrackVertical = 0x0002;
constexpr uint32_t kTrackTop = 0x0004;
constexpr uint32_t kTrackBoth = 0x0008;
constexpr uint32_t kTrackNoTicks = 0x0010;
constexpr uint32_t kTrackEnableSelRange = 0x0020;
constexpr uint32_t kTrackNoThumb = 0x0080;
constexpr uint32_t kTrackGetPos = 0x0400;
constexpr uint32_t kTrackGetRangeMin = 0x0401;
constexpr uint32_t kTrackGetRangeMax = 0x0402;
constexpr uint32_t kTrackGetTic = 0x0403;
constexpr uint32_t kTrackSetTic = 0x0404;
constexpr uint32_t kTrackSetPos = 0x0405;
constexpr uint32_t kTrackSetRange = 0x0406;
constexpr uint32_t kTrackSetRangeMin = 0x0407;
constexpr uint32_t kTrackSetRangeMax = 0x0408;
constexpr uint32_t kTrackClearTics = 0x0409;
constexpr uint32_t kTrackSetSel = 0x040A;
constexpr uint32_t kTrackSetSelStart = 0x040B;
constexpr uint32_t kTrackSetSelEnd = 0x040C;
constexpr uint32_t kTrackGetNumTics = 0x0410;
constexpr uint32_t kTrackGetSelStart = 0x0411;
constexpr uint32_t kTrackGetSelEnd = 0x0412;
constexpr uint32_t kTrackClearSel = 0x0413;
constexpr uint32_t kTrackSetTicFreq = 0x0414;
constexpr uint32_t kTrackSetPageSize = 0x0415;
constexpr uint32_t kTrackGetPageSize = 0x0416;
constexpr uint32_t kTrackSetLineSize = 0x0417;
constexpr uint32_t kTrackGetLineSize = 0x0418;
constexpr uint32_t kTrackGetThumbRect = 0x0419;
constexpr uint32_t kTrackGetChannelRect = 0x041A;
// Track bar codes (low word of the scroll messages it sends its parent).
constexpr uint32_t kTrackLineUp = 0;
constexpr uint32_t kTrackLineDown = 1;
constexpr uint32_t kTrackPageUp = 2;
constexpr uint32_t kTrackPageDown = 3;
constexpr uint32_t kTrackThumbPosition = 4;
constexpr uint32_t kTrackThumbTrack = 5;
constexpr uint32_t kTrackTopCode = 6;
constexpr uint32_t kTrackBottomCode = 7;
constexpr uint32_t kTrackEndTrack = 8;

// Up-down controls.
constexpr uint32_t kUpDownWrap = 0x0001;
constexpr uint32_t kUpDownSetBuddyInt = 0x0002;
constexpr uint32_t kUpDownAlignRight = 0x0004;
constexpr uint32_t kUpDownAlignLeft = 0x0008;
constexpr uint32_t kUpDownAutoBuddy = 0x0010;
constexpr uint32_t kUpDownArrowKeys = 0x0020;
constexpr uint32_t kUpDownHorizontal = 0x0040;
constexpr uint32_t kUpDownNoThousands = 0x0080;
constexpr uint32_t kUpDownSetRange = 0x0465;
constexpr uint32_t kUpDownGetRange = 0x0466;
constexpr uint32_t kUpDownSetPos = 0x0467;
constexpr uint32_t kUpDownGetPos = 0x0468;
constexpr uint32_t kUpDownSetBuddy = 0x0469;
constexpr uint32_t kUpDownGetBuddy = 0x046A;
constexpr uint32_t kUpDownSetAccel = 0x046B;
constexpr uint32_t kUpDownGetAccel = 0x046C;
constexpr uint32_t kUpDownSetBase = 0x046D;
constexpr uint32_t kUpDownGetBase = 0x046E;
constexpr uint32_t kUpDownSetRange32 = 0x046F;
constexpr uint32_t kUpDownGetRange32 = 0x0470;
constexpr int32_t kUpDownDeltaPos = -722;

// Progress bars.
constexpr uint32_t kProgressSmooth = 0x0001;
constexpr uint32_t kProgressVertical = 0x0004;
constexpr uint32_t kProgressSetRange = 0x0401;
constexpr uint32_t kProgressSetPos = 0x0402;
constexpr uint32_t kProgressDeltaPos = 0x0403;
constexpr uint32_t kProgressSetStep = 0x0404;
constexpr uint32_t kProgressStepIt = 0x0405;
constexpr uint32_t kProgressSetRange32 = 0x0406;
constexpr uint32_t kProgressGetRange = 0x0407;
constexpr uint32_t kProgressGetPos = 0x0408;

// Tool tips.
constexpr uint32_t kToolTipAlwaysTip = 0x0001;
constexpr uint32_t kToolTipNoPrefix = 0x0002;
constexpr uint32_t kToolTipActivate = 0x0401;
constexpr uint32_t kToolTipSetDelayTime = 0x0403;
constexpr uint32_t kToolTipAddTool = 0x0404;
constexpr uint32_t kToolTipDeleteTool = 0x0405;
constexpr uint32_t kToolTipNewToolRect = 0x0406;
constexpr uint32_t kToolTipRelayEvent = 0x0407;
constexpr uint32_t kToolTipGetToolInfo = 0x0408;
constexpr uint32_t kToolTipSetToolInfo = 0x0409;
constexpr uint32_t kToolTipHitTest = 0x040A;
constexpr uint32_t kToolTipGetText = 0x040B;
constexpr uint32_t kToolTipUpdateTipText = 0x040C;
constexpr uint32_t kToolTipGetToolCount = 0x040D;
constexpr uint32_t kToolTipGetCurrentTool = 0x040F;
constexpr uint32_t kToolTipWindowFromPoint = 0x0410;
constexpr uint32_t kToolTipTrackActivate = 0x0411;
constexpr uint32_t kToolTipTrackPosition = 0x0412;
constexpr uint32_t kToolTipGetDelayTime = 0x0415;
constexpr uint32_t kToolTipPop = 0x041C;
constexpr uint32_t kToolTipUpdate = 0x041D;
constexpr int32_t kToolTipGetDisplayInfo = -520;
constexpr int32_t kToolTipShow = -521;
constexpr int32_t kToolTipPopNote = -522;
constexpr uint32_t kToolIdIsWindow = 0x0001;
constexpr uint32_t kToolCenterTip = 0x0002;
constexpr uint32_t kToolSubclass = 0x0010;
constexpr uint32_t kToolTrack = 0x0020;
constexpr uint32_t kToolAbsolute = 0x0080;
constexpr uint32_t kToolTransparent = 0x0100;

// The records that the owner-draw, comparison and notification messages
// carry (lParam points at them; they never leave memory).
struct DrawItemRecord {
    uint32_t controlType = 0;
    uint32_t controlId = 0;
    uint32_t itemId = 0;
    uint32_t itemAction = 0;
    uint32_t itemState = 0;
    WindowHandle item = 0;  // the control, or the menu for menus
    DeviceContext dc = 0;
    Rect rect;
    uint64_t itemData = 0;
};
struct MeasureItemRecord {
    uint32_t controlType = 0;
    uint32_t controlId = 0;
    uint32_t itemId = 0;
    uint32_t itemWidth = 0;
    uint32_t itemHeight = 0;
    uint64_t itemData = 0;
};
struct CompareItemRecord {
    uint32_t controlType = 0;
    uint32_t controlId = 0;
    WindowHandle item = 0;
    uint32_t itemId1 = 0;
    uint64_t itemData1 = 0;
    uint32_t itemId2 = 0;
    uint64_t itemData2 = 0;
};
struct NotifyHeader {
    WindowHandle from = 0;
    uint64_t idFrom = 0;
    int32_t code = 0;
};

// The record kMessageHelp carries: what F1 was pressed on.
constexpr int32_t kHelpContextWindow = 1;
constexpr int32_t kHelpContextMenuItem = 2;
struct HelpInfo {
    uint32_t size = sizeof(HelpInfo);
    int32_t contextType = kHelpContextWindow;
    int32_t controlId = 0;  // the control's id, or the menu entry's command
    uint64_t item = 0;      // the control's window, or the menu
    uint64_t contextId = 0; // the help id the template gave
    Point mousePosition;
};
// The window property holding a control's help id from its template.
constexpr const char* kHelpIdProperty = "sys.helpid";

// A tab's record for the insert, get and set messages.
struct TabItemRecord {
    uint32_t mask = 0;  // kTabItemText, kTabItemImage, kTabItemParam
    uint32_t state = 0;
    uint32_t stateMask = 0;
    char* text = nullptr;  // UTF-8; the get message copies into it, up to textMax bytes
    int32_t textMax = 0;
    int32_t image = -1;
    int64_t param = 0;
};
// The tab-control hit-test record.
struct TabHitTestRecord {
    Point point;
    uint32_t flags = 0;  // 1 nowhere, 2 on the icon, 4 on the label
};
// The up-down control's notification before it moves.
struct UpDownNotify {
    NotifyHeader header;
    int32_t pos = 0;
    int32_t delta = 0;
};
// A tool of a tool tip.
struct ToolInfo {
    uint32_t flags = 0;     // kTool... bits
    WindowHandle window = 0;  // the window that holds the tool
    uint64_t id = 0;        // the tool's id, or its window with kToolIdIsWindow
    Rect rect;              // in the window's client coordinates
    const char* text = nullptr;  // UTF-8; kToolTextCallback asks the window each time
    int64_t param = 0;
};
inline const char* const kToolTextCallback = reinterpret_cast<const char*>(-1);
// The request for a tool's text (kToolTipGetDisplayInfo).
struct ToolTipDisplayInfo {
    NotifyHeader header;
    std::string text;  // the window fills it in
    uint32_t flags = 0;
    int64_t param = 0;
};

}  // namespace sys

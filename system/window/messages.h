// Window message numbers, style bits, key codes and the other numbers that
// window procedures, stored resources and plug-in modules see. The values are
// fixed: modules compare against them, so they never change.
#pragma once

#include <cstdint>

namespace sys {

// ---- Messages -------------------------------------------------------------
constexpr uint32_t kMessageNull = 0x0000;
constexpr uint32_t kMessageCreate = 0x0001;
constexpr uint32_t kMessageDestroy = 0x0002;
constexpr uint32_t kMessageMove = 0x0003;
constexpr uint32_t kMessageSize = 0x0005;
constexpr uint32_t kMessageActivate = 0x0006;
constexpr uint32_t kMessageSetFocus = 0x0007;
constexpr uint32_t kMessageKillFocus = 0x0008;
constexpr uint32_t kMessageEnable = 0x000A;
constexpr uint32_t kMessageSetRedraw = 0x000B;
constexpr uint32_t kMessageSetText = 0x000C;
constexpr uint32_t kMessageGetText = 0x000D;
constexpr uint32_t kMessageGetTextLength = 0x000E;
constexpr uint32_t kMessagePaint = 0x000F;
constexpr uint32_t kMessageClose = 0x0010;
constexpr uint32_t kMessageQueryEndSession = 0x0011;
constexpr uint32_t kMessageQuit = 0x0012;
constexpr uint32_t kMessageEraseBackground = 0x0014;
constexpr uint32_t kMessageSystemColorChange = 0x0015;
constexpr uint32_t kMessageShowWindow = 0x0018;
constexpr uint32_t kMessageSettingChange = 0x001A;
constexpr uint32_t kMessageActivateApp = 0x001C;
constexpr uint32_t kMessageFontChange = 0x001D;
constexpr uint32_t kMessageSetCursor = 0x0020;
constexpr uint32_t kMessageMouseActivate = 0x0021;
constexpr uint32_t kMessageChildActivate = 0x0022;
constexpr uint32_t kMessageGetMinMaxInfo = 0x0024;
constexpr uint32_t kMessageDrawItem = 0x002B;
constexpr uint32_t kMessageMeasureItem = 0x002C;
constexpr uint32_t kMessageSetFont = 0x0030;
constexpr uint32_t kMessageGetFont = 0x0031;
constexpr uint32_t kMessageWindowPosChanging = 0x0046;
constexpr uint32_t kMessageWindowPosChanged = 0x0047;
constexpr uint32_t kMessageNotify = 0x004E;
constexpr uint32_t kMessageHelp = 0x0053;
constexpr uint32_t kMessageContextMenu = 0x007B;
constexpr uint32_t kMessageDisplayChange = 0x007E;
constexpr uint32_t kMessageNcCreate = 0x0081;
constexpr uint32_t kMessageNcDestroy = 0x0082;
constexpr uint32_t kMessageNcCalcSize = 0x0083;
constexpr uint32_t kMessageNcHitTest = 0x0084;
constexpr uint32_t kMessageNcPaint = 0x0085;
constexpr uint32_t kMessageNcActivate = 0x0086;
constexpr uint32_t kMessageGetDialogCode = 0x0087;
constexpr uint32_t kMessageNcMouseMove = 0x00A0;
constexpr uint32_t kMessageNcLeftButtonDown = 0x00A1;
constexpr uint32_t kMessageNcLeftButtonUp = 0x00A2;
constexpr uint32_t kMessageNcLeftButtonDoubleClick = 0x00A3;
constexpr uint32_t kMessageNcRightButtonDown = 0x00A4;
constexpr uint32_t kMessageNcRightButtonUp = 0x00A5;
constexpr uint32_t kMessageKeyDown = 0x0100;
constexpr uint32_t kMessageKeyUp = 0x0101;
constexpr uint32_t kMessageChar = 0x0102;
constexpr uint32_t kMessageDeadChar = 0x0103;
constexpr uint32_t kMessageSysKeyDown = 0x0104;
constexpr uint32_t kMessageSysKeyUp = 0x0105;
constexpr uint32_t kMessageSysChar = 0x0106;
constexpr uint32_t kMessageInitDialog = 0x0110;
constexpr uint32_t kMessageCommand = 0x0111;
constexpr uint32_t kMessageSysCommand = 0x0112;
constexpr uint32_t kMessageTimer = 0x0113;
constexpr uint32_t kMessageHScroll = 0x0114;
constexpr uint32_t kMessageVScroll = 0x0115;
constexpr uint32_t kMessageInitMenu = 0x0116;
constexpr uint32_t kMessageInitMenuPopup = 0x0117;
constexpr uint32_t kMessageMenuSelect = 0x011F;
constexpr uint32_t kMessageMenuChar = 0x0120;
constexpr uint32_t kMessageEnterIdle = 0x0121;
constexpr uint32_t kMessageControlColorEdit = 0x0133;
constexpr uint32_t kMessageControlColorStatic = 0x0138;
constexpr uint32_t kMessageMouseMove = 0x0200;
constexpr uint32_t kMessageLeftButtonDown = 0x0201;
constexpr uint32_t kMessageLeftButtonUp = 0x0202;
constexpr uint32_t kMessageLeftButtonDoubleClick = 0x0203;
constexpr uint32_t kMessageRightButtonDown = 0x0204;
constexpr uint32_t kMessageRightButtonUp = 0x0205;
constexpr uint32_t kMessageRightButtonDoubleClick = 0x0206;
constexpr uint32_t kMessageMiddleButtonDown = 0x0207;
constexpr uint32_t kMessageMiddleButtonUp = 0x0208;
constexpr uint32_t kMessageMiddleButtonDoubleClick = 0x0209;
constexpr uint32_t kMessageMouseWheel = 0x020A;
constexpr uint32_t kMessageParentNotify = 0x0210;
constexpr uint32_t kMessageCaptureChanged = 0x0215;
constexpr uint32_t kMessageMdiCreate = 0x0220;
constexpr uint32_t kMessageMdiDestroy = 0x0221;
constexpr uint32_t kMessageMdiActivate = 0x0222;
constexpr uint32_t kMessageMdiRestore = 0x0223;
constexpr uint32_t kMessageMdiNext = 0x0224;
constexpr uint32_t kMessageMdiMaximize = 0x0225;
constexpr uint32_t kMessageMdiTile = 0x0226;
constexpr uint32_t kMessageMdiCascade = 0x0227;
constexpr uint32_t kMessageMdiIconArrange = 0x0228;
constexpr uint32_t kMessageMdiGetActive = 0x0229;
constexpr uint32_t kMessageMdiSetMenu = 0x0230;
constexpr uint32_t kMessageDropFiles = 0x0233;
constexpr uint32_t kMessageMdiRefreshMenu = 0x0234;
constexpr uint32_t kMessageCut = 0x0300;
constexpr uint32_t kMessageCopy = 0x0301;
constexpr uint32_t kMessagePaste = 0x0302;
constexpr uint32_t kMessageClear = 0x0303;
constexpr uint32_t kMessageUndo = 0x0304;
constexpr uint32_t kMessageRenderFormat = 0x0305;
constexpr uint32_t kMessageRenderAllFormats = 0x0306;
constexpr uint32_t kMessageDestroyClipboard = 0x0307;
constexpr uint32_t kMessageDrawClipboard = 0x0308;
constexpr uint32_t kMessageChangeClipboardChain = 0x030D;
constexpr uint32_t kMessageQueryNewPalette = 0x030F;
constexpr uint32_t kMessagePaletteIsChanging = 0x0310;
constexpr uint32_t kMessagePaletteChanged = 0x0311;
constexpr uint32_t kMessageUser = 0x0400;
// Private messages of the program's windows live between kMessageUser and
// 0x7FFF; registered messages are handed out from 0xC000 to 0xFFFF.
constexpr uint32_t kMessageRegisteredFirst = 0xC000;
constexpr uint32_t kMessageRegisteredLast = 0xFFFF;
// A command line handed over by a second start of the program.
constexpr uint32_t kMessageCommandLineHandOver = 0x07EF;

// ---- Window styles --------------------------------------------------------
constexpr uint32_t kStyleOverlapped = 0x00000000;
constexpr uint32_t kStylePopup = 0x80000000;
constexpr uint32_t kStyleChild = 0x40000000;
constexpr uint32_t kStyleMinimize = 0x20000000;
constexpr uint32_t kStyleVisible = 0x10000000;
constexpr uint32_t kStyleDisabled = 0x08000000;
constexpr uint32_t kStyleClipSiblings = 0x04000000;
constexpr uint32_t kStyleClipChildren = 0x02000000;
constexpr uint32_t kStyleMaximize = 0x01000000;
constexpr uint32_t kStyleCaption = 0x00C00000;
constexpr uint32_t kStyleBorder = 0x00800000;
constexpr uint32_t kStyleDialogFrame = 0x00400000;
constexpr uint32_t kStyleVScroll = 0x00200000;
constexpr uint32_t kStyleHScroll = 0x00100000;
constexpr uint32_t kStyleSysMenu = 0x00080000;
constexpr uint32_t kStyleThickFrame = 0x00040000;
constexpr uint32_t kStyleGroup = 0x00020000;
constexpr uint32_t kStyleTabStop = 0x00010000;
constexpr uint32_t kStyleMinimizeBox = 0x00020000;
constexpr uint32_t kStyleMaximizeBox = 0x00010000;
constexpr uint32_t kStyleOverlappedWindow = 0x00CF0000;
constexpr uint32_t kStylePopupWindow = 0x80880000;

constexpr uint32_t kExStyleDialogModalFrame = 0x00000001;
constexpr uint32_t kExStyleNoParentNotify = 0x00000004;
constexpr uint32_t kExStyleTopmost = 0x00000008;
constexpr uint32_t kExStyleAcceptFiles = 0x00000010;
constexpr uint32_t kExStyleTransparent = 0x00000020;
constexpr uint32_t kExStyleMdiChild = 0x00000040;
constexpr uint32_t kExStyleToolWindow = 0x00000080;
constexpr uint32_t kExStyleWindowEdge = 0x00000100;
constexpr uint32_t kExStyleClientEdge = 0x00000200;
constexpr uint32_t kExStyleContextHelp = 0x00000400;
// A window whose controls the dialog's keyboard (Tab, mnemonics) reaches as its own.
constexpr uint32_t kExStyleControlParent = 0x00010000;

// ---- Class styles ---------------------------------------------------------
constexpr uint32_t kClassStyleVRedraw = 0x0001;
constexpr uint32_t kClassStyleHRedraw = 0x0002;
constexpr uint32_t kClassStyleDoubleClicks = 0x0008;
constexpr uint32_t kClassStyleOwnDc = 0x0020;
constexpr uint32_t kClassStyleClassDc = 0x0040;
constexpr uint32_t kClassStyleParentDc = 0x0080;
constexpr uint32_t kClassStyleNoClose = 0x0200;
constexpr uint32_t kClassStyleSaveBits = 0x0800;
constexpr uint32_t kClassStyleGlobalClass = 0x4000;

// ---- Show commands and size kinds ----------------------------------------
constexpr int kShowHide = 0;
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;
constexpr int kShowNoActivate = 4;
constexpr int kShow = 5;
constexpr int kShowMinimize = 6;
constexpr int kShowMinNoActive = 7;
constexpr int kShowNa = 8;
constexpr int kShowRestore = 9;
constexpr int kShowDefault = 10;

constexpr uint32_t kSizeRestored = 0;
constexpr uint32_t kSizeMinimized = 1;
constexpr uint32_t kSizeMaximized = 2;

// WM_ACTIVATE's low word, WM_MOUSEACTIVATE's answers.
constexpr uint32_t kActivateInactive = 0;
constexpr uint32_t kActivateActive = 1;
constexpr uint32_t kActivateClick = 2;
constexpr int64_t kMouseActivate = 1;
constexpr int64_t kMouseActivateAndEat = 2;
constexpr int64_t kMouseNoActivate = 3;
constexpr int64_t kMouseNoActivateAndEat = 4;

// Mouse message key flags (wParam of mouse messages).
constexpr uint32_t kMouseKeyLeft = 0x0001;
constexpr uint32_t kMouseKeyRight = 0x0002;
constexpr uint32_t kMouseKeyShift = 0x0004;
constexpr uint32_t kMouseKeyControl = 0x0008;
constexpr uint32_t kMouseKeyMiddle = 0x0010;
constexpr int kWheelDelta = 120;

// Hit-test codes (WM_NCHITTEST answers, low word of WM_SETCURSOR's lParam).
constexpr int kHitError = -2;
constexpr int kHitTransparent = -1;
constexpr int kHitNowhere = 0;
constexpr int kHitClient = 1;
constexpr int kHitCaption = 2;
constexpr int kHitSysMenu = 3;
constexpr int kHitMenu = 5;
constexpr int kHitHScroll = 6;
constexpr int kHitVScroll = 7;
constexpr int kHitMinButton = 8;
constexpr int kHitMaxButton = 9;
constexpr int kHitLeft = 10;
constexpr int kHitRight = 11;
constexpr int kHitTop = 12;
constexpr int kHitTopLeft = 13;
constexpr int kHitTopRight = 14;
constexpr int kHitBottom = 15;
constexpr int kHitBottomLeft = 16;
constexpr int kHitBottomRight = 17;
constexpr int kHitBorder = 18;
constexpr int kHitClose = 20;

// System commands (WM_SYSCOMMAND wParam, low four bits masked off).
constexpr uint32_t kSysCommandSize = 0xF000;
constexpr uint32_t kSysCommandMove = 0xF010;
constexpr uint32_t kSysCommandMinimize = 0xF020;
constexpr uint32_t kSysCommandMaximize = 0xF030;
constexpr uint32_t kSysCommandNextWindow = 0xF040;
constexpr uint32_t kSysCommandPrevWindow = 0xF050;
constexpr uint32_t kSysCommandClose = 0xF060;
constexpr uint32_t kSysCommandKeyMenu = 0xF100;
constexpr uint32_t kSysCommandRestore = 0xF120;
constexpr uint32_t kSysCommandMouseMenu = 0xF090;

// SetWindowPosition flags and insert-after values.
constexpr uint32_t kPosNoSize = 0x0001;
constexpr uint32_t kPosNoMove = 0x0002;
constexpr uint32_t kPosNoZOrder = 0x0004;
constexpr uint32_t kPosNoRedraw = 0x0008;
constexpr uint32_t kPosNoActivate = 0x0010;
constexpr uint32_t kPosFrameChanged = 0x0020;
constexpr uint32_t kPosShowWindow = 0x0040;
constexpr uint32_t kPosHideWindow = 0x0080;
constexpr uint32_t kPosNoOwnerZOrder = 0x0200;
constexpr uint32_t kInsertTop = 0;
constexpr uint32_t kInsertBottom = 1;
constexpr uint32_t kInsertTopmost = 0xFFFFFFFF;
constexpr uint32_t kInsertNoTopmost = 0xFFFFFFFE;

// GetRelatedWindow relations.
constexpr int kRelationFirst = 0;
constexpr int kRelationLast = 1;
constexpr int kRelationNext = 2;
constexpr int kRelationPrevious = 3;
constexpr int kRelationOwner = 4;
constexpr int kRelationChild = 5;

// Window long indices.
constexpr int kLongProcedure = -4;
constexpr int kLongInstance = -6;
constexpr int kLongParent = -8;
constexpr int kLongId = -12;
constexpr int kLongStyle = -16;
constexpr int kLongExStyle = -20;
constexpr int kLongUserData = -21;

// PeekWindowMessage removal flags.
constexpr uint32_t kPeekNoRemove = 0x0000;
constexpr uint32_t kPeekRemove = 0x0001;
constexpr uint32_t kPeekNoYield = 0x0002;

// Queue status kinds.
constexpr uint32_t kQueueKey = 0x0001;
constexpr uint32_t kQueueMouseMove = 0x0002;
constexpr uint32_t kQueueMouseButton = 0x0004;
constexpr uint32_t kQueuePostMessage = 0x0008;
constexpr uint32_t kQueueTimer = 0x0010;
constexpr uint32_t kQueuePaint = 0x0020;
constexpr uint32_t kQueueSendMessage = 0x0040;
constexpr uint32_t kQueueHotKey = 0x0080;
constexpr uint32_t kQueueMouse = kQueueMouseMove | kQueueMouseButton;
constexpr uint32_t kQueueInput = kQueueMouse | kQueueKey;
constexpr uint32_t kQueueAllEvents = kQueueInput | kQueuePostMessage | kQueueTimer | kQueuePaint | kQueueHotKey;

// ---- Virtual keys ---------------------------------------------------------
constexpr uint8_t kKeyLeftButton = 0x01;
constexpr uint8_t kKeyRightButton = 0x02;
constexpr uint8_t kKeyCancel = 0x03;
constexpr uint8_t kKeyMiddleButton = 0x04;
constexpr uint8_t kKeyBack = 0x08;
constexpr uint8_t kKeyTab = 0x09;
constexpr uint8_t kKeyClear = 0x0C;
constexpr uint8_t kKeyReturn = 0x0D;
constexpr uint8_t kKeyShift = 0x10;
constexpr uint8_t kKeyControl = 0x11;
constexpr uint8_t kKeyMenu = 0x12;  // Alt
constexpr uint8_t kKeyPause = 0x13;
constexpr uint8_t kKeyCapital = 0x14;
constexpr uint8_t kKeyEscape = 0x1B;
constexpr uint8_t kKeySpace = 0x20;
constexpr uint8_t kKeyPrior = 0x21;
constexpr uint8_t kKeyNext = 0x22;
constexpr uint8_t kKeyEnd = 0x23;
constexpr uint8_t kKeyHome = 0x24;
constexpr uint8_t kKeyLeft = 0x25;
constexpr uint8_t kKeyUp = 0x26;
constexpr uint8_t kKeyRight = 0x27;
constexpr uint8_t kKeyDown = 0x28;
constexpr uint8_t kKeySnapshot = 0x2C;
constexpr uint8_t kKeyInsert = 0x2D;
constexpr uint8_t kKeyDelete = 0x2E;
constexpr uint8_t kKeyHelp = 0x2F;
// '0'..'9' and 'A'..'Z' are their own codes.
constexpr uint8_t kKeyLeftWindows = 0x5B;
constexpr uint8_t kKeyRightWindows = 0x5C;
constexpr uint8_t kKeyApps = 0x5D;
constexpr uint8_t kKeyNumpad0 = 0x60;
constexpr uint8_t kKeyMultiply = 0x6A;
constexpr uint8_t kKeyAdd = 0x6B;
constexpr uint8_t kKeySeparator = 0x6C;
constexpr uint8_t kKeySubtract = 0x6D;
constexpr uint8_t kKeyDecimal = 0x6E;
constexpr uint8_t kKeyDivide = 0x6F;
constexpr uint8_t kKeyF1 = 0x70;  // F1..F24 follow one another
constexpr uint8_t kKeyF10 = 0x79;
constexpr uint8_t kKeyF24 = 0x87;
constexpr uint8_t kKeyNumLock = 0x90;
constexpr uint8_t kKeyScrollLock = 0x91;
constexpr uint8_t kKeyLeftShift = 0xA0;
constexpr uint8_t kKeyRightShift = 0xA1;
constexpr uint8_t kKeyLeftControl = 0xA2;
constexpr uint8_t kKeyRightControl = 0xA3;
constexpr uint8_t kKeyLeftMenu = 0xA4;
constexpr uint8_t kKeyRightMenu = 0xA5;
constexpr uint8_t kKeyOem1 = 0xBA;       // ;:
constexpr uint8_t kKeyOemPlus = 0xBB;    // =+
constexpr uint8_t kKeyOemComma = 0xBC;   // ,<
constexpr uint8_t kKeyOemMinus = 0xBD;   // -_
constexpr uint8_t kKeyOemPeriod = 0xBE;  // .>
constexpr uint8_t kKeyOem2 = 0xBF;       // /?
constexpr uint8_t kKeyOem3 = 0xC0;       // `~
constexpr uint8_t kKeyOem4 = 0xDB;       // [{
constexpr uint8_t kKeyOem5 = 0xDC;       // \|
constexpr uint8_t kKeyOem6 = 0xDD;       // ]}
constexpr uint8_t kKeyOem7 = 0xDE;       // '"
constexpr uint8_t kKeyOem102 = 0xE2;     // the extra key of European keyboards

// Key message lParam bits.
constexpr uint32_t kKeyDataExtended = 0x01000000;
constexpr uint32_t kKeyDataAltDown = 0x20000000;
constexpr uint32_t kKeyDataPreviousDown = 0x40000000;
constexpr uint32_t kKeyDataReleased = 0x80000000;

// ---- System metrics and colours -------------------------------------------
constexpr int kMetricScreenWidth = 0;
constexpr int kMetricScreenHeight = 1;
constexpr int kMetricVScrollWidth = 2;
constexpr int kMetricHScrollHeight = 3;
constexpr int kMetricCaptionHeight = 4;
constexpr int kMetricBorderWidth = 5;
constexpr int kMetricBorderHeight = 6;
constexpr int kMetricDialogFrameWidth = 7;
constexpr int kMetricDialogFrameHeight = 8;
constexpr int kMetricVThumbHeight = 9;
constexpr int kMetricHThumbWidth = 10;
constexpr int kMetricIconWidth = 11;
constexpr int kMetricIconHeight = 12;
constexpr int kMetricCursorWidth = 13;
constexpr int kMetricCursorHeight = 14;
constexpr int kMetricMenuHeight = 15;
constexpr int kMetricFullScreenWidth = 16;
constexpr int kMetricFullScreenHeight = 17;
constexpr int kMetricVScrollArrowHeight = 20;
constexpr int kMetricHScrollArrowWidth = 21;
constexpr int kMetricMinWidth = 28;
constexpr int kMetricMinHeight = 29;
constexpr int kMetricSizeButtonWidth = 30;
constexpr int kMetricSizeButtonHeight = 31;
constexpr int kMetricFrameWidth = 32;
constexpr int kMetricFrameHeight = 33;
constexpr int kMetricMinTrackWidth = 34;
constexpr int kMetricMinTrackHeight = 35;
constexpr int kMetricDoubleClickWidth = 36;
constexpr int kMetricDoubleClickHeight = 37;
constexpr int kMetricMouseButtons = 43;
constexpr int kMetricEdgeWidth = 45;
constexpr int kMetricEdgeHeight = 46;
constexpr int kMetricSmallIconWidth = 49;
constexpr int kMetricSmallIconHeight = 50;
constexpr int kMetricMaximizedWidth = 61;
constexpr int kMetricMaximizedHeight = 62;
constexpr int kMetricMouseWheelPresent = 75;

constexpr int kColorScrollBar = 0;
constexpr int kColorDesktop = 1;
constexpr int kColorActiveCaption = 2;
constexpr int kColorInactiveCaption = 3;
constexpr int kColorMenu = 4;
constexpr int kColorWindow = 5;
constexpr int kColorWindowFrame = 6;
constexpr int kColorMenuText = 7;
constexpr int kColorWindowText = 8;
constexpr int kColorCaptionText = 9;
constexpr int kColorActiveBorder = 10;
constexpr int kColorInactiveBorder = 11;
constexpr int kColorAppWorkspace = 12;
constexpr int kColorHighlight = 13;
constexpr int kColorHighlightText = 14;
constexpr int kColorButtonFace = 15;
constexpr int kColorButtonShadow = 16;
constexpr int kColorGrayText = 17;
constexpr int kColorButtonText = 18;
constexpr int kColorInactiveCaptionText = 19;
constexpr int kColorButtonHighlight = 20;
constexpr int kColor3dDarkShadow = 21;
constexpr int kColor3dLight = 22;
constexpr int kColorInfoText = 23;
constexpr int kColorInfoBackground = 24;
constexpr int kColorCount = 25;

// ---- Standard cursors -----------------------------------------------------
constexpr uint32_t kCursorArrow = 32512;
constexpr uint32_t kCursorIBeam = 32513;
constexpr uint32_t kCursorWait = 32514;
constexpr uint32_t kCursorCross = 32515;
constexpr uint32_t kCursorUpArrow = 32516;
constexpr uint32_t kCursorSizeNwse = 32642;
constexpr uint32_t kCursorSizeNesw = 32643;
constexpr uint32_t kCursorSizeWe = 32644;
constexpr uint32_t kCursorSizeNs = 32645;
constexpr uint32_t kCursorSizeAll = 32646;
constexpr uint32_t kCursorNo = 32648;
constexpr uint32_t kCursorHand = 32649;
constexpr uint32_t kCursorAppStarting = 32650;
constexpr uint32_t kCursorHelp = 32651;

// ---- Clipboard formats ----------------------------------------------------
constexpr uint32_t kClipboardText = 1;
constexpr uint32_t kClipboardBitmap = 2;
constexpr uint32_t kClipboardMetafilePicture = 3;
constexpr uint32_t kClipboardDib = 8;
constexpr uint32_t kClipboardUnicodeText = 13;
constexpr uint32_t kClipboardEnhancedMetafile = 14;
constexpr uint32_t kClipboardDropFiles = 15;
constexpr uint32_t kClipboardRegisteredFirst = 0xC000;

// ---- Parameter packing ----------------------------------------------------
constexpr uint32_t MakeLong(uint32_t low, uint32_t high) { return (low & 0xFFFF) | ((high & 0xFFFF) << 16); }
constexpr uint16_t LowWord(uint64_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t HighWord(uint64_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
// Points in mouse messages: signed 16-bit horizontal in the low word, vertical in the high.
constexpr int16_t PointXOf(int64_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
constexpr int16_t PointYOf(int64_t lParam) { return static_cast<int16_t>((lParam >> 16) & 0xFFFF); }
constexpr int64_t PackPoint(int x, int y) { return static_cast<int64_t>(MakeLong(static_cast<uint32_t>(x), static_cast<uint32_t>(y))); }

}  // namespace sys

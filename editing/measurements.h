// The Measurements palette: one floating palette per program that shows the
// geometry and content attributes of the current item (or of the item being
// dragged, a guide or the tracking point) and takes typed values.
//
// The View menu's command 715 and the start-up restore open and close it;
// the tools, the tracking loops, the selection and the editing code refresh
// it (UpdateMeasurements) after every change of what it shows; the palette
// framework asks it to commit (2027) and to refresh (2026).
#pragma once

#include <cstdint>
#include <string>

#include "model/item.h"
#include "platform/fixed.h"
#include "system/window/window.h"

constexpr std::uint16_t kCommandMeasurements = 715;
constexpr std::int16_t kMeasurementsTemplate = 175;
constexpr std::int16_t kMeasurementsPlacement = 177;

// Private messages of the palette.
constexpr std::uint32_t kMessageMeasurementsFocus = 0x7E8;  // wParam 29001 or 29002; answers 1
constexpr std::uint16_t kFocusFirstField = 29001;
constexpr std::uint16_t kFocusFontField = 29002;
constexpr std::uint16_t kCommandReselectField = 0x7FFF;

// ---- Layouts ---------------------------------------------------------------------
// Layouts 1 to 10 (0 none) and the point layout; each slot's format code.
constexpr std::int16_t kLayoutNone = 0;
constexpr std::int16_t kLayoutLine = 1;
constexpr std::int16_t kLayoutLineTextPath = 2;
constexpr std::int16_t kLayoutBezierLine = 3;
constexpr std::int16_t kLayoutBezierTextPath = 4;
constexpr std::int16_t kLayoutTextBox = 5;
constexpr std::int16_t kLayoutPictureBox = 6;
constexpr std::int16_t kLayoutOtherItem = 7;
constexpr std::int16_t kLayoutHorizontalGuide = 8;
constexpr std::int16_t kLayoutVerticalGuide = 9;
constexpr std::int16_t kLayoutPoint = 10;
constexpr std::int16_t kLayoutPathPoints = 11;  // the point layout

constexpr std::uint8_t kCodeHorizontal = 115;  // s
constexpr std::uint8_t kCodeVertical = 116;    // t
constexpr std::uint8_t kCodeDegrees = 105;     // i
constexpr std::uint8_t kCodeNumber = 100;      // d
constexpr std::uint8_t kCodePercent = 101;     // e
constexpr std::uint8_t kCodeLineWidth = 108;   // l
constexpr std::uint8_t kCodeFontSize = 109;    // m
constexpr std::uint8_t kCodeEmpty = 0xFC;
constexpr std::uint8_t kCodeLeading = 0xFD;
constexpr std::uint8_t kCodeControl = 0xFE;
constexpr std::uint8_t kCodeFontName = 0xFF;

constexpr int kMeasurementSlots = 14;
constexpr std::int32_t kMeasureMixed = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t kRewriteValue = static_cast<std::int32_t>(0x80000001u);

// The counted code string of a layout (patched in place for the line modes
// and the point layout); null for layout 0.
std::uint8_t* GetMeasurementsLayout(std::int16_t layout);
// The control that shows slot of layout; 0 when the slot has none.
std::int32_t GetSlotControl(std::int16_t layout, std::int32_t slot, bool pointMode, std::int32_t alignment,
                            std::int32_t pointButton, std::int32_t segmentButton);

// ---- The selected path points -------------------------------------------------------
struct PointFieldRecord {
    std::uint16_t flags;
    std::uint8_t valid[6];
    std::int32_t values[6];  // XP, YP, first handle angle and length, second handle angle and length
};
static_assert(sizeof(PointFieldRecord) == 32);
constexpr std::uint16_t kPointsNone = 0x20;
constexpr std::uint16_t kPointCountMask = 0xE0;
inline bool IsPointMode(const PointFieldRecord& record) { return (record.flags & kPointCountMask) != kPointsNone; }

// ---- The palette state ---------------------------------------------------------------
struct MeasurementsPalette {
    sys::WindowHandle window = 0;
    std::int32_t focusedField = 0;   // 0 none
    std::int32_t leavingField = -1;  // the field being left or committed; -1 none
    std::int16_t fieldSet = 6;       // the last box, line or text layout shown (at most 6)
    std::int16_t lastLayout = -99;
    PointFieldRecord lastPoints{kPointsNone, {}, {}};
    PointFieldRecord points{kPointsNone, {}, {}};
    std::uint16_t lastFlags = 0;  // bit 0 style mixture, bit 1 anchored, bit 2 table cell
    std::int32_t lastValues[kMeasurementSlots] = {};
    bool lastTextPart = false;
    std::int16_t lastLeadingMode = 0;
    std::uint32_t styleAll = 0, styleSome = 0;  // type-style bits set in all runs, in some
    bool dropCapSizes = false;
    std::int16_t units[2] = {-1, -1};
    Fixed unitFactors[3] = {};
    Handle placement = kNoHandle;
};
MeasurementsPalette& GetMeasurementsPalette();

// ---- The window ------------------------------------------------------------------
// While a print job or an EPS export draws the pages, they stand moved to
// the output's origin: the palette neither shows nor applies positions.
bool PagesMovedForOutput();
// A text box whose story does not display its selection: the palette shows
// no text part for it.
bool SelectionDisplaySuppressed(ItemRecord* item);
// Command 715: opens the palette (marking it shown in the application
// preferences) or closes it; the View menu entry says what it will do next.
void ToggleMeasurementsPalette();
// At start-up, when the preferences say it was open.
void OpenMeasurementsPaletteAtStartup();
// Installs command 715 and the start-up opener.
void InstallMeasurementsPalette();
// Shows and hides the controls of a layout and sets its labels.
void ShowMeasurementFields(std::int16_t layout, bool textPartShown, bool anchored);
sys::LResult MeasurementsPaletteProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                     sys::LParam lParam);
// Put on the palette window under shells older than version 4, which do not
// ask the palette for its labels' colours; removed when the window goes.
sys::LResult MeasurementsPaletteSubclassProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                             sys::LParam lParam);
// The label texts by index from 1.
constexpr std::int16_t kLabelX = 1, kLabelY = 2, kLabelW = 3, kLabelH = 4, kLabelCols = 5, kLabelX1 = 6,
                       kLabelY1 = 7, kLabelX2 = 8, kLabelY2 = 9, kLabelXC = 10, kLabelYC = 11, kLabelLength = 12,
                       kLabelXScale = 13, kLabelYScale = 14, kLabelXOffset = 15, kLabelYOffset = 16;
void SetPaletteLabel(std::int32_t control, std::int16_t label);
// Writes a field's text with the current port's pen hidden, so that no
// selection marks are drawn meanwhile.
void SetMeasurementText(std::int32_t control, const char* text);
// A field's text in the program's character set, without control characters.
std::string GetMeasurementFieldText(std::int32_t control);
// The field read against the value shown: kMeasureUnreadable, kMeasureUnchanged
// (the text shows the value), kMeasureSameValue (another text for it) or
// kMeasureNewValue (stored into *value). An empty field over a mixed value is unchanged.
std::int16_t ReadMeasurementField(std::int32_t control, std::uint8_t code, Fixed* value);
// The value's text as the palette writes it.
std::string FormatMeasurement(std::uint8_t code, Fixed value);
// The style box's drawn states: each cell set (all runs), mixed (some) or clear.
constexpr const char* kStyleBoxClass = "STYLEBOX";
void SetStyleBoxBits(std::uint32_t all, std::uint32_t some);

// The line style list (64): one row per dash or stripe of the current
// document's list (the program's defaults without one, or when not
// fromDocument), each row's data the style's id.
constexpr std::int32_t kLineStyleRowHeight = 20;
void FillLineStyleList(bool fromDocument);
// The size list (51): the Size menu's sizes, or in a drop cap the
// percentages "25%" to "400%".
void FillSizeList(bool dropCap);
// The horizontal flip button's tip: "Flip Text" while it flips a text path.
void SetFlipButtonTip(bool textPath);

// ---- Refresh -------------------------------------------------------------------------
// UpdateMeasurements and IsMeasurementsPaletteShown are model/measurements_requests's,
// installed from here.
// Ruler coordinates of a pasteboard point, and back.
FixedPoint PasteboardToRulerPoint(FixedPoint point);
FixedPoint RulerToPasteboardPoint(FixedPoint ruler, FixedPoint reference);
// The pointer position the item-creation tools show (pasteboard coordinates).
extern FixedPoint MeasurementsTrackingPoint;
// The line mode (0 Endpoints, 1 First Point, 2 Midpoint, 3 Last Point), in
// bits 13-14 of the application preference word at byte 24.
std::int16_t GetLineMode();
void SetLineMode(std::int16_t mode);

// ---- Input -------------------------------------------------------------------------
// Validates the field being left; false when refused (the error is shown and
// the field has the focus).
bool ValidateMeasurementField(std::int32_t field);
// The line width typed into field 63 ("Hairline" for 0, up to 864 points),
// applied to the item at once; false when refused.
bool ApplyLineWidthText(ItemRecord* item);
// Gives the current item the line width through the line style change (an
// item change for undo), redrawn; false when the placement refused it.
bool SetItemLineWidth(ItemRecord* item, Fixed width);
// The commit the palette framework asks for: 0 committed, 1 a field refused.
sys::LResult CommitMeasurements();

// ---- Typed geometry -----------------------------------------------------------------
void GetItemRulerOrigin(ItemRecord* item, FixedRect* rect, FixedPoint* origin);
void RulerRectToItemRect(ItemRecord* item, const FixedRect& current, FixedPoint origin, FixedRect* inOut);
void MoveResizeItemToRect(ItemRecord* item, const FixedRect& current, const FixedRect& target);
// A typed origin (ruler coordinates) and size {height, width}: the item
// moves and resizes to them; moved and resized tell what changed (nothing
// when the rectangle is the one it has).
void SetItemOriginAndSize(ItemRecord* item, FixedPoint origin, FixedPoint size, bool* moved, bool* resized);
bool SetItemAngleAboutCentre(ItemRecord* item, Fixed* angle);
bool ApplyBoxFields();

// ---- Text --------------------------------------------------------------------------
// Slots 6 to 11 of a text box's selection: leading, tracking (a range) or
// kerning (a caret), type styles (set in all runs, low half; in some, high
// half), font, size and alignment (255 mixed).
void GetTextPartValues(ItemRecord* item, std::int32_t v[kMeasurementSlots], bool* range);
// "auto" for automatic leading, a plus sign for incremental leading.
std::string FormatLeadingField(Fixed leading, bool incremental);
std::string FontNameOf(std::int32_t font);
// The text fields applied to the current text box's selection when they are
// left; false when refused (the message shown, the field selected).
bool ApplyFontField();
bool ApplyFontSizeText();
// The size field's text: empty when mixed; inside a drop cap the size as a
// percentage of the text after the drop cap; otherwise in the size unit.
std::string FormatFontSizeField(Handle story, Fixed size);
bool ApplyLeadingField();
bool ApplyTrackingField();
// A size from the Size menu's list, in points.
void ApplyFontSize(Fixed size);
// The size list's entry (an index into the standard sizes) as the Size menu
// applies it: scaled by the Points/Inch preference's factor.
void ApplyFontSizeMenuItem(std::int32_t index);
// 1 Left to 5 Forced.
void ApplyParagraphAlignment(std::int16_t alignment);
// The current item's content flipped across (horizontal) or up and down, as
// the palette's flip buttons do it, but as an Item Change for undo (the
// Style menu's Flip entries).
void FlipBoxContent(bool horizontal);

// ---- Path points ----------------------------------------------------------------------
// The selected points of the item's edited path (the document's edit mode
// says which path): the flag word and the six values with their validity.
void CollectSelectedPointValues(ItemRecord* item, PointFieldRecord* record);
// Applies a point field (67 to 77) to every selected point; false when
// refused (its message shown, its text selected).
bool ApplyPointField(std::int32_t field);

// ---- Pictures -----------------------------------------------------------------------
// The value a picture field (15, 17, 19, 21, 23, 25) shows: the scale as shown
// (a fraction), the offset, the angle or the skew.
Fixed GetPictureFieldValue(PictureBoxRecord* box, std::int32_t field);
// Checks the field against its limits and applies it to the current picture
// box; false when refused (its message shown, its text selected).
bool ApplyPictureField(std::int32_t field);

// ---- Lines ---------------------------------------------------------------------------
// Slots 0-3 of a mode; true when a given value differs from the line's.
bool LineValuesByMode(ItemRecord* item, std::int16_t mode, Fixed values[4], bool apply);
// The line's own four values of the mode, as the slots show them.
void GetLineValuesByMode(ItemRecord* item, std::int16_t mode, Fixed values[4]);
// The line's eight values: X1, Y1, X2, Y2, XC, YC, length, angle.
void GetLineValues(ItemRecord* item, Fixed out[8], FixedPoint* translation);
bool ApplyLineFields();

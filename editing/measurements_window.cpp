// The Measurements palette window: its layouts, the controls each layout
// shows, the label icons, the style box, and opening and closing.
#include <algorithm>
#include <cstring>
#include <string>

#include "editing/dash_sample.h"
#include "editing/frame_styles.h"
#include "editing/measurements.h"
#include "model/document.h"
#include "model/measurements_requests.h"
#include "model/preference_records.h"
#include "platform/control_resources.h"
#include "platform/graphics_port.h"
#include "platform/measurement.h"
#include "platform/menus.h"
#include "platform/resource_manager.h"
#include "platform/startup.h"
#include "shell/splash_window.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/menu/menu.h"
#include "system/window/messages.h"
#include "ui/command_handlers.h"
#include "ui/menu_handle_table.h"
#include "ui/menu_utilities.h"
#include "ui/modeless_slots.h"
#include "ui/owner_drawn_menus.h"
#include "ui/palette.h"
#include "ui/plain_dialogs.h"
#include "ui/preferences_store.h"
#include "ui/program_frame.h"
#include "ui/tool_tips.h"
#include "ui/window_placement.h"

namespace {

MeasurementsPalette gPalette;

constexpr std::uint16_t kMeasurementsShownBit = 0x20;  // application preferences, word at byte 24
constexpr std::int16_t kShowHideStrings = 500;
constexpr std::int16_t kShowMeasurementsText = 33;  // "Show &Measurements"; 34 hides
constexpr std::int16_t kLineModeMenu = 85;
constexpr std::int16_t kDropCapSizeMenu = 170;  // "25%" to "400%"

constexpr std::uint8_t s = kCodeHorizontal, t = kCodeVertical, i = kCodeDegrees, d = kCodeNumber,
                       e = kCodePercent, l = kCodeLineWidth, m = kCodeFontSize, FC = kCodeEmpty,
                       FD = kCodeLeading, FE = kCodeControl, FF = kCodeFontName;

// Writable: the line modes and the point layout patch their slots.
std::uint8_t gLayouts[12][15] = {
    {0},
    {8, s, t, s, t, FE, FE, l, FE},
    {14, s, t, s, t, FE, FC, FD, d, FE, FF, m, FE, FE, FE},
    {8, s, t, s, t, i, FE, l, FE},
    {14, s, t, s, t, i, FC, FD, d, FE, FF, m, FE, FE, FE},
    {14, s, t, s, t, i, d, FD, d, FE, FF, m, FE, FE, FE},
    {14, s, t, s, t, i, s, e, e, s, t, i, i, FE, FE},
    {5, s, t, s, t, i},
    {2, FC, t},
    {2, s, FC},
    {2, s, t},
    {14, s, t, s, t, i, d, s, t, i, s, i, s, FE, FE},
};

// The label texts: the box labels, the line labels by line mode and the picture labels.
std::string LabelText(std::int16_t index) {
    static const char* const kLabels[] = {"X:",  "Y:",  "W:",  "H:",  "Cols:", "X1:", "Y1:", "X2:",
                                          "Y2:", "XC:", "YC:", " L:", "X%:",   "Y%:", "X+:", "Y+:"};
    return index >= 1 && index <= static_cast<std::int16_t>(std::size(kLabels)) ? kLabels[index - 1] : "";
}

void Show(sys::WindowHandle w, std::int32_t id, bool show) {
    const sys::WindowHandle control = sys::GetDialogItem(w, static_cast<std::uint32_t>(id));
    if (control) sys::ShowWindow(control, show ? sys::kShowNoActivate : sys::kShowHide);
}
void ShowRange(sys::WindowHandle w, std::int32_t first, std::int32_t last, bool show) {
    for (std::int32_t id = first; id <= last; ++id) Show(w, id, show);
}

// The bitmap of an empty label, 0 when the label shows no icon.
std::int16_t IconOf(std::int32_t label) {
    switch (label) {
        case 8: case 12: case 24: case 70: case 74: return 604;
        case 14: return 605;
        case 26: return 606;
        case 61: return static_cast<std::int16_t>(600 + GetLineMode());
        case 72: return 193;
        case 76: return 194;
        default: return 0;
    }
}

// Draws the icon into an empty label and clips the label's own painting away.
sys::LResult PaintLabelIcon(sys::WindowHandle label, sys::DeviceContext dc) {
    const std::int32_t id = sys::GetWindowLongValue(label, sys::kLongId);
    const std::int16_t icon = IconOf(id);
    if (icon == 0 || !sys::GetWindowText(label).empty()) return 0;
    const sys::Rect client = sys::GetClientRect(label);
    const sys::DrawObject white = sys::NewSolidBrush(sys::MakeColorRef(255, 255, 255));
    sys::FillRectWithBrush(dc, {client.left, client.top, client.right, client.bottom}, white);
    sys::DeleteDrawingObject(white);
    if (const sys::DrawObject bitmap = LoadBitmapFromResource(icon)) {
        sys::BitmapInfo info;
        sys::GetBitmapInfo(bitmap, &info);
        const sys::DeviceContext memory = sys::NewMemoryContext(dc);
        const sys::DrawObject old = sys::SelectDrawingObject(memory, bitmap);
        sys::TransferBlock(dc, 0, 0, info.width, info.height, memory, 0, 0, sys::kRopSourceCopy);
        sys::SelectDrawingObject(memory, old);
        sys::DeleteContext(memory);
        sys::DeleteDrawingObject(bitmap);
    }
    const sys::DrawObject empty = sys::NewRectRegion(0, 0, 0, 0);
    sys::SelectClipRegion(dc, empty);
    sys::DeleteDrawingObject(empty);
    // The label fills with this brush inside the empty clip: nothing shows.
    static const sys::DrawObject kWhite = sys::NewSolidBrush(sys::MakeColorRef(255, 255, 255));
    return static_cast<sys::LResult>(kWhite);
}

// ---- The style box ------------------------------------------------------------------
// One cell per type style (plain aside): a set style is drawn dark, a mixed
// one half-toned, a clear one empty.
constexpr const char* kStyleLetters[] = {"B", "I", "U", "W", "/", "O", "S", "K", "k", "2", "\xB2", "s"};
constexpr int kStyleCells = 12;

sys::LResult StyleBoxProc(sys::WindowHandle w, std::uint32_t message, sys::WParam wp, sys::LParam lp) {
    if (message != sys::kMessagePaint) return sys::DefaultWindowProcedure(w, message, wp, lp);
    sys::PaintInfo paint;
    const sys::DeviceContext dc = static_cast<sys::DeviceContext>(sys::BeginPaint(w, &paint));
    const sys::Rect client = sys::GetClientRect(w);
    const int width = client.right - client.left;
    sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
    for (int cell = 0; cell < kStyleCells; ++cell) {
        const sys::DrawRect r{client.left + width * cell / kStyleCells, client.top,
                              client.left + width * (cell + 1) / kStyleCells, client.bottom};
        const std::uint32_t bit = 1u << cell;
        const bool set = gPalette.styleAll & bit, mixed = !set && (gPalette.styleSome & bit);
        const sys::ColorRef fill = set ? sys::MakeColorRef(0, 0, 0)
                                   : mixed ? sys::MakeColorRef(128, 128, 128) : sys::MakeColorRef(255, 255, 255);
        const sys::DrawObject brush = sys::NewSolidBrush(fill);
        sys::FillRectWithBrush(dc, r, brush);
        sys::DeleteDrawingObject(brush);
        const sys::DrawObject frame = sys::NewSolidBrush(sys::MakeColorRef(128, 128, 128));
        sys::FrameRectWithBrush(dc, r, frame);
        sys::DeleteDrawingObject(frame);
        sys::SetTextColor(dc, set || mixed ? sys::MakeColorRef(255, 255, 255) : sys::MakeColorRef(0, 0, 0));
        sys::DrawSize size{};
        const int length = static_cast<int>(std::strlen(kStyleLetters[cell]));
        sys::GetTextExtentOf(dc, kStyleLetters[cell], length, &size);
        sys::DrawTextOut(dc, (r.left + r.right - size.cx) / 2, (r.top + r.bottom - size.cy) / 2, kStyleLetters[cell],
                         length);
    }
    sys::EndPaint(w, paint);
    return 0;
}

void RegisterStyleBox(std::uintptr_t instance) {
    sys::WindowClass existing;
    if (sys::GetWindowClassInfo(kStyleBoxClass, &existing)) return;
    sys::WindowClass c;
    c.name = kStyleBoxClass;
    c.procedure = StyleBoxProc;
    c.instance = instance;
    c.background = sys::ClassBackground::System(sys::kColorWindow);
    sys::RegisterWindowClass(c);
}

void SetButtonBitmap(sys::WindowHandle w, std::int32_t id, std::int16_t bitmap) {
    const sys::DrawObject picture = LoadBitmapFromResource(bitmap);
    if (picture == 0) return;
    const sys::LResult old =
        sys::SendDialogItemMessage(w, static_cast<std::uint32_t>(id), sys::kButtonSetImage, sys::kImageBitmap, picture);
    if (old) sys::DeleteDrawingObject(static_cast<sys::DrawObject>(old));
}

void SetMenuText(bool shown) {
    const sys::MenuHandle bar = GetMainMenuBar();
    if (bar == 0) return;
    sys::MenuItemInfo info;
    info.mask = sys::kMenuInfoText;
    info.text = GetIndexedString(kShowHideStrings, shown ? kShowMeasurementsText + 1 : kShowMeasurementsText);
    sys::SetMenuItemInfo(bar, kCommandMeasurements, false, info);
}

void MarkShown(bool shown) {
    if (ApplicationPreferences* preferences = GetApplicationPreferences())
        preferences->flags24 = static_cast<std::uint16_t>(shown ? preferences->flags24 | kMeasurementsShownBit
                                                                : preferences->flags24 & ~kMeasurementsShownBit);
}

// The default place: at the lower left of the frame window.
void PlacePalette(sys::WindowHandle w) {
    const sys::WindowHandle frame = GetFrameWindow();
    const sys::Rect outer = sys::GetWindowRect(w);
    const sys::Rect client = sys::GetClientRect(w);
    const sys::DialogBaseUnits base = sys::GetDialogBaseUnits(w);
    sys::Rect area = frame ? sys::GetWindowRect(frame) : GetWorkArea();
    const int width = outer.right - outer.left, height = outer.bottom - outer.top;
    const int left = area.left + base.x * 7 / 2 + 4;  // 3.5 horizontal dialog base units and 4 pixels
    const int top = area.bottom - 2 - height;
    SetPlacementResourceFile(GetPreferencesFileReference());
    gPalette.placement = LoadWindowPlacement(kMeasurementsPlacement, sys::Point{left, top},
                                             sys::Point{left + client.right, top + client.bottom}, 0, nullptr);
    if (gPalette.placement != kNoHandle) {
        PlaceSavedWindow(w, gPalette.placement, 0, true);
        // The palette's size is that of its fields: a placement saved by a
        // smaller palette keeps its place but would cut fields off.
        const sys::Rect placed = sys::GetWindowRect(w);
        if (placed.right - placed.left < width || placed.bottom - placed.top < height)
            sys::MoveWindow(w, placed.left, placed.top, std::max(width, placed.right - placed.left),
                            std::max(height, placed.bottom - placed.top), false);
        if (auto* record = DerefHandleAs<WindowPlacementRecord>(gPalette.placement)) record->state = kPlacementSavedState;
    } else {
        sys::MoveWindow(w, left, top, width, height, false);
    }
}

// The current document's dash and stripe list; the program's defaults
// (borrowed: true) without a document or a list of its own.
bool AcquireLineStyles(Handle* list) {
    *list = CurrentDocument ? CurrentDocument->dashStyles : kNoHandle;
    return *list == kNoHandle && AcquireDashStyleList(list);
}

// The rows of the arrowheads list are the Arrowheads menu's entries: each
// row's data is the entry's command, whose picture the menu keeps.
void DrawArrowheadRow(const OwnerDrawItem& item, std::uint64_t data) {
    if (item.draw && item.draw->itemId == static_cast<std::uint32_t>(-1)) {
        const sys::DrawItemRecord& d = *item.draw;
        const sys::DrawObject brush = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorWindow));
        sys::FillRectWithBrush(d.dc, sys::DrawRect{d.rect.left, d.rect.top, d.rect.right, d.rect.bottom}, brush);
        sys::DeleteDrawingObject(brush);
        return;
    }
    DrawBitmapMenuItem(item, data);
}

void FillArrowheadList(sys::WindowHandle w) {
    sys::SendDialogItemMessage(w, 65, sys::kComboResetContent, 0, 0);
    const sys::MenuHandle menu = GetMenuSlot(kMenuSlotArrowheads);
    const int count = menu ? sys::GetMenuItemCount(menu) : 0;
    for (int position = 0; position < count; ++position) {
        const std::int32_t id = sys::GetMenuItemId(menu, position);
        if (id <= 0) continue;
        sys::SendDialogItemMessage(w, 65, sys::kComboAddString, 0, static_cast<sys::LParam>(id));
    }
}

// A list's entries from a menu resource whose entries stand in its one pop-up.
void FillListFromMenu(sys::WindowHandle w, std::int32_t list, std::int16_t resource) {
    const sys::MenuHandle menu = LoadMenuResource(resource);
    if (menu == 0) return;
    const sys::MenuHandle entries = sys::GetSubMenu(menu, 0);
    FillComboBoxFromMenu(w, list, entries ? entries : menu, 0, 0, true);
    sys::DestroyMenu(menu);
}

// The tool tips of the bitmap buttons.
constexpr std::int32_t kTippedButtons[] = {29, 30, 31, 32, 53, 54, 55, 56, 57, 33, 34, 35, 36, 37};

void FillFontList(sys::WindowHandle w) {
    sys::SendDialogItemMessage(w, 50, sys::kComboResetContent, 0, 0);
    FillFontComboBox(sys::GetDialogItem(w, 50), 0, kFillFonts);
}

// The window procedure the palette had before the older shells' subclass,
// and the first of the control-colour messages it takes (0x132 to 0x138).
sys::WindowProcedure gPaletteWindowProcedure = nullptr;
constexpr std::uint32_t kFirstControlColourMessage = 0x0132;

// A control's rectangle in the palette's client area.
sys::Rect ControlRect(sys::WindowHandle w, std::uint32_t id) {
    const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(w, id));
    const sys::Point a = sys::ScreenToClient(w, {r.left, r.top});
    const sys::Point b = sys::ScreenToClient(w, {r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

void MoveControl(sys::WindowHandle w, std::uint32_t id, int left, int top, int width, int height) {
    if (const sys::WindowHandle control = sys::GetDialogItem(w, id)) sys::MoveWindow(control, left, top, width, height, false);
}

// Buttons first to last in a row without gaps, from the first one's place.
void RowWithoutGaps(sys::WindowHandle w, std::uint32_t first, std::uint32_t last) {
    sys::Rect previous = ControlRect(w, first);
    for (std::uint32_t id = first + 1; id <= last; ++id) {
        const sys::Rect r = ControlRect(w, id);
        MoveControl(w, id, previous.right, previous.top, r.right - r.left, r.bottom - r.top);
        previous = ControlRect(w, id);
    }
}

// The shell decides the actual heights of the combo boxes (from their
// font) and so of the rows they stand in: the controls beside and under
// them take their places from the sizes they got.
void ArrangeControls(sys::WindowHandle w) {
    const sys::Rect font = ControlRect(w, 50);
    const sys::Rect size = ControlRect(w, 51);
    MoveControl(w, 51, font.right, font.top, size.right - size.left, size.bottom - size.top);
    const sys::Rect style = ControlRect(w, 52);
    const int below = std::max(font.bottom, font.top + (size.bottom - size.top));
    MoveControl(w, 52, font.left, below, font.right - font.left + size.right - size.left, style.bottom - style.top);
    RowWithoutGaps(w, 53, 57);
    RowWithoutGaps(w, 33, 35);
    RowWithoutGaps(w, 36, 37);
    const sys::Rect ascent = ControlRect(w, 29), baseline = ControlRect(w, 30);
    MoveControl(w, 30, ascent.left, ascent.bottom, baseline.right - baseline.left, baseline.bottom - baseline.top);
    const sys::Rect flipH = ControlRect(w, 31), flipV = ControlRect(w, 32);
    MoveControl(w, 32, flipH.left, flipV.top, flipV.right - flipV.left, flipV.bottom - flipV.top);
}

void InitialisePalette(sys::WindowHandle w) {
    gPalette.window = w;
    // Older shells do not hand the labels' colour requests to the palette.
    if ((GetPlatformFlags() & kPlatformVersion4) == 0)
        gPaletteWindowProcedure = sys::SetWindowProcedure(w, MeasurementsPaletteSubclassProc);
    SubclassPaletteComboBox(sys::GetDialogItem(w, 64));
    // The font box is as tall as the size box beside it, field and rows.
    for (const sys::WParam part : {static_cast<sys::WParam>(-1), static_cast<sys::WParam>(0)}) {
        const sys::LResult height = sys::SendDialogItemMessage(w, 51, sys::kComboGetItemHeight, part, 0);
        if (height > 0) sys::SendDialogItemMessage(w, 50, sys::kComboSetItemHeight, part, height);
    }
    ArrangeControls(w);
    static const std::int16_t kBitmaps[] = {607, 608, 180, 183, 173, 174, 175, 176, 177, 188, 189, 190, 191, 192};
    static const std::int32_t kIds[] = {29, 30, 31, 32, 53, 54, 55, 56, 57, 33, 34, 35, 36, 37};
    for (std::size_t k = 0; k < std::size(kIds); ++k) SetButtonBitmap(w, kIds[k], kBitmaps[k]);
    for (std::int32_t id : kTippedButtons)
        AttachToolTip(sys::GetDialogItem(w, static_cast<std::uint32_t>(id)), kMeasurementsTemplate,
                      static_cast<std::uint16_t>(id));
    FillLineStyleList(false);
    FillArrowheadList(w);
    // The widths are the Width menu's entries after its first ("Other...").
    if (const sys::MenuHandle widths = GetMenuSlot(kMenuSlotWidth)) FillComboBoxFromMenu(w, 63, widths, 2, 0, true);
    // The fonts and the Size menu's sizes.
    if (sys::SendDialogItemMessage(w, 50, sys::kComboGetCount, 0, 0) <= 0) FillFontList(w);
    if (sys::SendDialogItemMessage(w, 51, sys::kComboGetCount, 0, 0) <= 0) FillSizeList(false);
    gPalette.dropCapSizes = false;
    for (std::uint32_t list : {50u, 51u, 60u, 63u, 64u, 65u})
        sys::SendDialogItemMessage(w, list, sys::kComboSetExtendedUi, 1, 0);
    gPalette.focusedField = 0;
    if (CurrentDocument == nullptr || CurrentItem == nullptr) {
        gPalette.fieldSet = 6;
    } else {
        // A text path on a straight line keeps the field set it had.
        const std::uint8_t shape = CurrentItem->shape;
        const bool textPath = CurrentItem->kind == kItemTextBox;
        if (ShapeInMask(shape, kStraightLineMask)) {
            if (!textPath) gPalette.fieldSet = 1;
        } else if (ShapeInMask(shape, kLineShapeMask)) {
            gPalette.fieldSet = textPath ? 4 : 3;
        } else {
            gPalette.fieldSet = textPath ? 5 : 6;
        }
    }
    PlacePalette(w);
    FillListFromMenu(w, 60, kLineModeMenu);
    sys::ShowWindow(w, sys::kShowNoActivate);
    gPalette.lastLayout = -99;
    for (std::int32_t& value : gPalette.lastValues) value = kRewriteValue;
    gPalette.points = gPalette.lastPoints = PointFieldRecord{kPointsNone, {}, {}};
    UpdateMeasurements(kMeasureForcedCurrentItem);
    gPalette.leavingField = -1;
}

void ClosePalette() {
    const sys::WindowHandle w = gPalette.window;
    if (w == 0) return;
    sys::ShowWindow(w, sys::kShowHide);
    if (gPalette.placement != kNoHandle) {
        RecordWindowPlacement(w, gPalette.placement);
        if (auto* record = DerefHandleAs<WindowPlacementRecord>(gPalette.placement)) record->state = kPlacementSavedState;
        SaveWindowPlacement(gPalette.placement);
        DisposeWindowPlacement(gPalette.placement);
        gPalette.placement = kNoHandle;
    }
    gPalette.window = 0;
    sys::DestroyWindow(w);
}

void OpenPalette() {
    if (gPalette.window != 0) return;
    const std::uintptr_t instance = GetProgramInstance();
    RegisterStyleBox(instance);
    RegisterStyleBox(0);
    const sys::WindowHandle w =
        CreatePaletteWindow(instance, kMeasurementsTemplate, GetFrameWindow(), MeasurementsPaletteProc, 3);
    if (w == 0) return;
    InitialisePalette(w);
}

void MeasurementsCommand(std::uint16_t, CommandOutcome* outcome) {
    ToggleMeasurementsPalette();
    outcome->updateBroadcast = false;
}

}  // namespace

MeasurementsPalette& GetMeasurementsPalette() { return gPalette; }

void FillLineStyleList(bool fromDocument) {
    const sys::WindowHandle w = gPalette.window;
    if (w == 0) return;
    sys::SendDialogItemMessage(w, 64, sys::kComboResetContent, 0, 0);
    Handle list = kNoHandle;
    const bool borrowed = fromDocument ? AcquireLineStyles(&list) : AcquireDashStyleList(&list);
    const std::int16_t count = list != kNoHandle ? CountDashStyles(list) : 0;
    for (std::int16_t i = 0; i < count; ++i) {
        DashStyleRecord record{};
        if (GetDashStyleAt(i, &record, list))
            sys::SendDialogItemMessage(w, 64, sys::kComboAddString, 0, static_cast<sys::LParam>(record.id));
    }
    if (borrowed) ReleaseDashStyleList(list);
    sys::SendDialogItemMessage(w, 64, sys::kComboSetItemHeight, 0, kLineStyleRowHeight);
}

void FillSizeList(bool dropCap) {
    const sys::WindowHandle w = gPalette.window;
    if (w == 0) return;
    sys::SendDialogItemMessage(w, 51, sys::kComboResetContent, 0, 0);
    if (dropCap) FillListFromMenu(w, 51, kDropCapSizeMenu);
    else FillFontComboBox(sys::GetDialogItem(w, 51), 0, kFillSizes);
}

void SetFlipButtonTip(bool textPath) {
    if (gPalette.window == 0) return;
    AttachToolTip(sys::GetDialogItem(gPalette.window, 31), kMeasurementsTemplate, textPath ? 131 : 31);
}

std::uint8_t* GetMeasurementsLayout(std::int16_t layout) {
    if (layout <= 0 || layout > kLayoutPathPoints) return nullptr;
    return gLayouts[layout];
}

std::int32_t GetSlotControl(std::int16_t layout, std::int32_t slot, bool pointMode, std::int32_t alignment,
                            std::int32_t pointButton, std::int32_t segmentButton) {
    if (slot < 0 || slot >= kMeasurementSlots) return 0;
    if (slot < 4) return 3 + 2 * slot;
    if (pointMode) {
        static const std::int32_t kPoint[] = {11, 13, 67, 69, 71, 73, 75, 77};
        if (slot < 12) return kPoint[slot - 4];
        return slot == 12 ? (pointButton ? pointButton : 35) : (segmentButton ? segmentButton : 37);
    }
    const bool text = layout == kLayoutLineTextPath || layout == kLayoutBezierTextPath || layout == kLayoutTextBox;
    const bool line = layout == kLayoutLine || layout == kLayoutBezierLine;
    if (slot == 4) return (layout == kLayoutLine || layout == kLayoutLineTextPath) ? 60 : 11;
    if (line) {
        static const std::int32_t kLine[] = {64, 63, 65};
        return slot <= 7 ? kLine[slot - 5] : 0;
    }
    if (text) {
        switch (slot) {
            case 8: return 52;
            case 9: return 50;
            case 10: return 51;
            case 11: return 53 + (alignment >= 0 && alignment <= 4 ? alignment : 0);
            default: break;
        }
    }
    if (slot == 12) return 31;
    if (slot == 13) return 32;
    return 3 + 2 * slot;
}

void SetPaletteLabel(std::int32_t control, std::int16_t label) {
    if (gPalette.window == 0) return;
    const std::string text = label > 0 ? LabelText(label) : std::string();
    const sys::WindowHandle w = sys::GetDialogItem(gPalette.window, static_cast<std::uint32_t>(control));
    if (w && sys::GetWindowText(w) != text) {
        sys::SetWindowText(w, text);
        sys::InvalidateWindowRect(w, nullptr, true);
    }
}

void SetMeasurementText(std::int32_t control, const char* text) {
    if (gPalette.window == 0) return;
    GraphicsPort* port = CurrentPort();
    if (port) --port->penVisibility;
    if (sys::GetDialogItemText(gPalette.window, static_cast<std::uint32_t>(control)) != text)
        sys::SetDialogItemText(gPalette.window, static_cast<std::uint32_t>(control), text);
    if (port) ++port->penVisibility;
}

std::string GetMeasurementFieldText(std::int32_t control) {
    if (gPalette.window == 0) return {};
    const std::string text = sys::GetDialogItemText(gPalette.window, static_cast<std::uint32_t>(control));
    std::string clean;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && clean.size() < 255) clean += c;
    return clean;
}

std::string FormatMeasurement(std::uint8_t code, Fixed value) {
    if (value == kMeasureMixed) return {};
    MeasurementToSharedText(code, value);
    return GetSharedMeasurementText();
}

std::int16_t ReadMeasurementField(std::int32_t control, std::uint8_t code, Fixed* value) {
    const std::string text = GetMeasurementFieldText(control);
    const bool blank = text.find_first_not_of(' ') == std::string::npos;
    if (blank && *value == kMeasureMixed) return kMeasureUnchanged;
    if (!blank && text == FormatMeasurement(code, *value)) return kMeasureUnchanged;
    Fixed parsed = 0;
    if (blank || !TextToMeasurement(code, code == kCodeVertical ? kMeasureVertical : 0, &parsed, text.c_str()))
        return kMeasureUnreadable;
    if (parsed == *value) return kMeasureSameValue;
    *value = parsed;
    return kMeasureNewValue;
}

void SetStyleBoxBits(std::uint32_t all, std::uint32_t some) {
    gPalette.styleAll = all;
    gPalette.styleSome = some;
    if (gPalette.window)
        if (const sys::WindowHandle box = sys::GetDialogItem(gPalette.window, 52))
            sys::InvalidateWindowRect(box, nullptr, true);
}

void ShowMeasurementFields(std::int16_t layout, bool T, bool A) {
    const sys::WindowHandle w = gPalette.window;
    if (w == 0) return;
    const std::int16_t L = layout == kLayoutPathPoints ? kLayoutOtherItem : layout;
    const bool P = IsPointMode(gPalette.points);
    const std::uint16_t f = gPalette.points.flags;
    const bool pointFields = P && L >= 1 && L <= 7;
    // Which groups show; each is hidden first where it fails, then shown.
    struct Group {
        std::int32_t first, last;
        bool shown;
    };
    const bool firstOnly = (f & 0x2000) && !(f & 0x1000) && (f & 0x0E00) == 0x0200;
    const bool lastOnly = (f & 0x2000) && !(f & 0x1000) && (f & 0x0E00) == 0x0800;
    const bool lines = !P && (L == 1 || L == 3 || ((L == 2 || L == 4) && !T));
    const Group groups[] = {
        {3, 6, L >= 1 && L <= 10 && !A},
        {40, 40, L >= 1 && L <= 10 && !A},
        {29, 30, A},
        {7, 10, L >= 1 && L <= 7},
        {41, 42, L >= 1 && L <= 7},
        {11, 12, L >= 3 && L <= 7},
        {13, 14, L == 5},
        {60, 61, L == 1 || L == 2},
        {62, 65, lines},
        {31, 31, !P && T && (L == 2 || L == 4 || L == 5 || L == 6)},
        {43, 43, !P && T && (L == 2 || L == 4 || L == 5 || L == 6)},
        {15, 15, !P && T && (L == 2 || L == 4 || L == 5 || L == 6)},
        {32, 32, !P && T && (L == 5 || L == 6)},
        {50, 58, !P && T && (L == 2 || L == 4 || L == 5)},
        {16, 28, !P && T && L == 6},
        {45, 45, !P && T && L == 6},
        {47, 47, !P && T && L == 6},
        {33, 37, pointFields},
        {66, 69, pointFields},
        {44, 44, pointFields},
        {46, 46, pointFields},
        {48, 48, pointFields},
        {70, 73, pointFields && !firstOnly},
        {74, 77, pointFields && !lastOnly},
    };
    // The text part's fields 15 and 17 (with their spinners) sit among the
    // picture fields: the text groups come last so that they win.
    for (const Group& g : groups)
        if (!g.shown) ShowRange(w, g.first, g.last, false);
    // The tracking spinner goes with the text part (the refresh shows it by
    // the kerning rule only while that part is shown).
    if (!(!P && T && (L == 2 || L == 4 || L == 5))) Show(w, 59, false);
    if (!P && T && (L == 2 || L == 4 || L == 5)) ShowRange(w, 16, 28, false), ShowRange(w, 45, 47, false);
    for (const Group& g : groups)
        if (g.shown) ShowRange(w, g.first, g.last, true);
    if (!P && T && (L == 2 || L == 4 || L == 5)) {
        ShowRange(w, 16, 28, false);
        ShowRange(w, 45, 47, false);
        Show(w, 15, true);
        Show(w, 17, true);
    }
    if (L >= 3 && L <= 7) {
        SetPaletteLabel(4, kLabelX);
        SetPaletteLabel(6, kLabelY);
        SetPaletteLabel(8, kLabelW);
        SetPaletteLabel(10, kLabelH);
        if (L == 5) SetPaletteLabel(14, kLabelCols);
    }
    if (L == kLayoutPoint) {
        SetPaletteLabel(4, kLabelX);
        SetPaletteLabel(6, kLabelY);
    }
    if (L == 6 && T) {
        SetPaletteLabel(16, kLabelXScale);
        SetPaletteLabel(18, kLabelYScale);
        SetPaletteLabel(20, kLabelXOffset);
        SetPaletteLabel(22, kLabelYOffset);
    }
}

sys::LResult MeasurementsPaletteInput(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                      sys::LParam lParam, bool* handled);

sys::LResult MeasurementsPaletteSubclassProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                             sys::LParam lParam) {
    const sys::WindowProcedure old = gPaletteWindowProcedure;
    if (message == sys::kMessageDestroy) {
        if (old) sys::SetWindowProcedure(window, old);
        gPaletteWindowProcedure = nullptr;
    } else if (message >= kFirstControlColourMessage && message <= sys::kMessageControlColorStatic) {
        // Only the empty labels' icons are the palette's own colours.
        if (message == sys::kMessageControlColorStatic)
            if (const sys::LResult brush = PaintLabelIcon(static_cast<sys::WindowHandle>(lParam),
                                                          static_cast<sys::DeviceContext>(wParam)))
                return brush;
    }
    return old ? sys::CallWindowProcedure(old, window, message, wParam, lParam)
               : sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

sys::LResult MeasurementsPaletteProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                     sys::LParam lParam) {
    switch (message) {
        case sys::kMessageControlColorStatic: {
            const sys::LResult brush =
                PaintLabelIcon(static_cast<sys::WindowHandle>(lParam), static_cast<sys::DeviceContext>(wParam));
            if (brush) return brush;
            break;
        }
        case sys::kMessageDrawItem:
        case sys::kMessageMeasureItem: {
            // The font list shows each font's name in that font (entry n is font n + 1).
            if (wParam == 50 && lParam != 0) {
                const bool measure = message == sys::kMessageMeasureItem;
                HandleOwnerDrawItem(reinterpret_cast<void*>(lParam), 0, measure,
                                    [](const OwnerDrawItem& item, std::uint64_t index) {
                                        DrawFontMenuItem(item, kFontMenuFirstId + index);
                                    });
                return 1;
            }
            if ((wParam == 64 || wParam == 65) && lParam != 0) {
                HandleOwnerDrawItem(reinterpret_cast<void*>(lParam), 1, message == sys::kMessageMeasureItem,
                                    wParam == 64 ? HandleFrameStyleOwnerDraw : DrawArrowheadRow);
                return 1;
            }
            break;
        }
        case sys::kMessageFontChange:
            // Fonts came or went: the font list is made anew and every field shown again.
            FillFontList(window);
            UpdateMeasurements(kMeasureForcedCurrentItem);
            return 0;
        case sys::kMessageClose:
            // The close box does what the View command does.
            if (const sys::WindowHandle frame = GetFrameWindow())
                sys::PostWindowMessage(frame, sys::kMessageCommand, kCommandMeasurements, 0);
            return 0;
        case sys::kMessageDestroy:
            for (std::int32_t id : kTippedButtons) RemoveToolTips(sys::GetDialogItem(window, static_cast<std::uint32_t>(id)));
            if (FocusedPaletteWindow() == window) SetFocusedPaletteWindow(0);
            if (gPalette.window == window) {
                if (gPalette.placement != kNoHandle) {
                    RecordWindowPlacement(window, gPalette.placement);
                    if (auto* record = DerefHandleAs<WindowPlacementRecord>(gPalette.placement))
                        record->state = kPlacementSavedState;
                    SaveWindowPlacement(gPalette.placement);
                    DisposeWindowPlacement(gPalette.placement);
                    gPalette.placement = kNoHandle;
                }
                gPalette.window = 0;
            }
            break;
        default: {
            bool handled = false;
            const sys::LResult result = MeasurementsPaletteInput(window, message, wParam, lParam, &handled);
            if (handled) return result;
            break;
        }
    }
    return sys::DefaultDialogProcedure(window, message, wParam, lParam);
}

namespace {

bool PaletteWindowShown() { return gPalette.window != 0; }
const bool gInstalled = [] {
    MeasurementsRequestHooks hooks = GetMeasurementsRequestHooks();
    hooks.isPaletteShown = PaletteWindowShown;
    SetMeasurementsRequestHooks(hooks);
    return true;
}();

}  // namespace

void ToggleMeasurementsPalette() {
    // While the program starts (its splash is up) the palettes are not open
    // yet: the command only records the choice, which the start-up opener
    // follows once the splash goes.
    if (gPalette.window == 0 && GetSplashWindow() != 0) {
        const ApplicationPreferences* preferences = GetApplicationPreferences();
        const bool shown = preferences && (preferences->flags24 & kMeasurementsShownBit);
        MarkShown(!shown);
        SetMenuText(!shown);
        return;
    }
    if (gPalette.window != 0) {
        ClosePalette();
        MarkShown(false);
        SetMenuText(false);
        return;
    }
    OpenPalette();
    MarkShown(gPalette.window != 0);
    SetMenuText(gPalette.window != 0);
}

void OpenMeasurementsPaletteAtStartup() {
    if (gPalette.window != 0) return;
    OpenPalette();
    MarkShown(gPalette.window != 0);
    SetMenuText(gPalette.window != 0);
}

void InstallMeasurementsPalette() {
    RegisterCommandHandler(kCommandMeasurements, kCommandMeasurements, MeasurementsCommand, false, false);
    SetStartupPaletteOpener(kStartupMeasurements, OpenMeasurementsPaletteAtStartup);
}

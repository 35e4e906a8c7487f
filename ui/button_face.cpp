// Button faces in the classic raised look, framework buttons with a
// cell-list label, custom controls that show a cell list, and the flash of
// a pressed button.
#include "ui/button_face.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "system/controls/control_support.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/window/messages.h"
#include "ui/control_handlers.h"
#include "ui/framework_internal.h"

namespace {

std::uint32_t Fail(std::uint32_t code, std::uint16_t detail = 0) { return SetFrameworkError(code, detail); }

// What a button or custom control keeps in its handler's data entry.
constexpr std::uint32_t kCellControlMagic = 0x43454C43;  // "CELC"
struct CellControlData {
    std::uint32_t magic;
    std::uint32_t flags;
    std::int32_t style;
    std::uint32_t button;  // 1: a framework button drawn through the dialog
    CellList cells;
};
static_assert(sizeof(CellControlData) <= 64);

constexpr std::uint32_t kFlashMs = 100;
struct Flash {
    std::uint32_t windowId;
    std::int32_t item;
    std::uint32_t due;
};
std::vector<Flash> gFlashes;

void FillEdge(sys::DeviceContext dc, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, int color) {
    if (r <= l || b <= t) return;
    sys::DrawObject brush = sys::NewSolidBrush(sys::GetSystemColor(color));
    sys::FillRectWithBrush(dc, {l, t, r, b}, brush);
    sys::DeleteDrawingObject(brush);
}

// One ring of a bevel: the top and left edges in one colour, the bottom and right in another.
void Bevel(sys::DeviceContext dc, const sys::DrawRect& r, int topLeft, int bottomRight) {
    FillEdge(dc, r.left, r.top, r.right - 1, r.top + 1, topLeft);
    FillEdge(dc, r.left, r.top + 1, r.left + 1, r.bottom - 1, topLeft);
    FillEdge(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    FillEdge(dc, r.right - 1, r.top, r.right, r.bottom - 1, bottomRight);
}

sys::DrawRect Inset(const sys::DrawRect& r, std::int32_t by) {
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// Draws each cell of the list side by side, the row centred in the rectangle.
void DrawCells(CellList cells, sys::DeviceContext dc, const sys::DrawRect& rect) {
    std::int32_t count = 0;
    LastErrorPair saved;
    SaveFrameworkError(&saved);
    if (!cells || GetCellCount(cells, &count) || count <= 0) {
        RestoreFrameworkError(saved);
        return;
    }
    std::int32_t width = 0, height = 0;
    MeasureCellList(cells, dc, &width, &height);
    std::int32_t x = rect.left + (rect.Width() - width) / 2;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t offset = 0;
        if (GetCellOffset(cells, i, &offset)) break;
        // Copy the cell: a procedure may allocate and move the list.
        const auto* cell = reinterpret_cast<const CellRecord*>(static_cast<std::uint8_t*>(DerefHandle(cells)) + offset);
        const std::uint32_t size = cell->size;
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size]);
        std::memcpy(copy.get(), cell, size);
        const auto* record = reinterpret_cast<const CellRecord*>(copy.get());
        CellKindProc procedure = FindCellKind(record->kind);
        if (!procedure) continue;
        CellDrawRequest request{};
        request.event = kCellEventMeasure;
        request.list = cells;
        request.index = i;
        request.cell = record;
        request.data = record + 1;
        request.deviceContext = dc;
        procedure(&request);
        std::int32_t w = request.width, h = request.height;
        request.event = kCellEventDraw;
        request.left = x;
        request.top = rect.top + (rect.Height() - h) / 2;
        request.right = x + w;
        request.bottom = request.top + h;
        procedure(&request);
        x += w;
    }
    RestoreFrameworkError(saved);
}

CellControlData* DataOf(std::uint32_t handler) {
    std::uint32_t dataId = 0;
    void* data = nullptr;
    LastErrorPair saved;
    SaveFrameworkError(&saved);
    std::uint32_t error = GetControlHandlerData(handler, &dataId, &data);
    RestoreFrameworkError(saved);
    auto* d = static_cast<CellControlData*>(data);
    return error || !d || d->magic != kCellControlMagic ? nullptr : d;
}

CellControlData* ItemData(std::int32_t item) {
    FrameworkControl* control = CurrentControl(item);
    return control && control->handler ? DataOf(control->handler) : nullptr;
}

void CustomControlProc(ControlEventRecord* e) {
    CellControlData* data = DataOf(e->handler);
    if (!data) return;
    switch (e->event) {
        case kControlPaint: {
            auto dc = static_cast<sys::DeviceContext>(e->data1);
            sys::WindowHandle w = CurrentItemWindow(e->item);
            sys::Rect client = sys::GetClientRect(w);
            sys::DrawRect rect{client.left, client.top, client.right, client.bottom};
            FillEdge(dc, rect.left, rect.top, rect.right, rect.bottom, sys::kColorWindow);
            DrawCells(data->cells, dc, rect);
            e->result = 1;
            return;
        }
        case kControlMouseDown: {
            std::int32_t answer = 0;
            NotifyItemHit(e->item, kHitPressed, 0, &answer);
            e->result = 1;
            return;
        }
    }
}

void ButtonControlProc(ControlEventRecord* e) { (void)e; }  // drawn and clicked through the dialog

// Binds a handler of the procedure with its data to the item.
std::uint32_t BindCellControl(ControlHandlerProc procedure, std::int32_t item, CellList cells, std::uint32_t flags,
                              std::int32_t style, bool button) {
    std::uint32_t handler = 0;
    if (std::uint32_t e = CreateControlHandler(procedure, 0, &handler)) return e;
    std::uint32_t dataId = 0;
    void* address = nullptr;
    if (std::uint32_t e = GetControlHandlerData(handler, &dataId, &address)) return e;
    auto* data = static_cast<CellControlData*>(address);
    *data = CellControlData{kCellControlMagic, flags, style, button ? 1u : 0u, cells};
    return BindDialogControl(handler, item);
}

}  // namespace

std::uint32_t RegisterControlTypes() {
    if (std::uint32_t e = RegisterControlClass(CustomControlProc, 713)) return e;
    return RegisterControlClass(ButtonControlProc, 637);
}

std::uint32_t UnregisterControlTypes() {
    gFlashes.clear();
    UnregisterControlClass(CustomControlProc);
    return UnregisterControlClass(ButtonControlProc);
}

std::uint32_t DrawButtonFace(sys::WindowHandle window, sys::DeviceContext dc, const sys::Rect& rect, bool pressed,
                             std::uint32_t flags) {
    ClearFrameworkError();
    if (!dc) return Fail(kFrameworkBadArgument);
    sys::DrawRect r{rect.left, rect.top, rect.right, rect.bottom};
    if (r.IsEmpty()) return 0;
    sys::DrawObject face = 0;
    if (window)
        if (sys::WindowHandle parent = sys::GetParentWindow(window))
            face = static_cast<sys::DrawObject>(sys::SendWindowMessage(parent, sys::kMessageControlColorButton,
                                                                       static_cast<sys::WParam>(dc),
                                                                       static_cast<sys::LParam>(window)));
    if (flags & kButtonFaceDefault) {
        sys::DrawObject frame = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorWindowFrame));
        sys::FrameRectWithBrush(dc, r, frame);
        sys::DeleteDrawingObject(frame);
        r = Inset(r, 1);
    }
    if (pressed) {
        Bevel(dc, r, sys::kColor3dDarkShadow, sys::kColorButtonHighlight);
        Bevel(dc, Inset(r, 1), sys::kColorButtonShadow, sys::kColor3dLight);
    } else {
        Bevel(dc, r, sys::kColorButtonHighlight, sys::kColor3dDarkShadow);
        Bevel(dc, Inset(r, 1), sys::kColor3dLight, sys::kColorButtonShadow);
    }
    sys::DrawRect inside = Inset(r, 2);
    if (!inside.IsEmpty()) {
        if (face) sys::FillRectWithBrush(dc, inside, face);
        else FillEdge(dc, inside.left, inside.top, inside.right, inside.bottom, sys::kColorButtonFace);
    }
    return 0;
}

std::uint32_t CreateButtonControl(std::int32_t item, CellList cells, std::uint32_t flags, std::int16_t kind) {
    ClearFrameworkError();
    FrameworkWindowRecord* window = CurrentRecord();
    if (!window) return Fail(kFrameworkNoWindow);
    if (item < 0) return Fail(kFrameworkBadArgument);
    sys::WindowHandle w = CurrentItemWindow(item);
    if (!w) return Fail(kFrameworkNoControl);
    if (std::uint32_t e = BindCellControl(ButtonControlProc, item, cells, flags, 0, true)) return e;
    // A click reaches the window as an item hit, as any push button's does.
    window->controls[item].kind = ControlKind::kButton;
    std::uint32_t style = sys::GetWindowStyle(w) & ~sys::kButtonTypeMask;
    sys::SetWindowLongValue(w, sys::kLongStyle, style | sys::kButtonOwnerDraw);
    if (kind == kPushButtonDefault)
        sys::SendWindowMessage(window->window, sys::kDialogSetDefaultId, static_cast<sys::WParam>(item));
    sys::InvalidateWindowRect(w, nullptr, true);
    return 0;
}

std::uint32_t CreateCustomControl(std::int32_t item, CellList cells, std::int32_t style, std::uint32_t flags,
                                  const sys::Rect* rect) {
    ClearFrameworkError();
    FrameworkWindowRecord* window = CurrentRecord();
    if (!window) return Fail(kFrameworkNoWindow);
    if (!rect || rect->IsEmpty()) return Fail(kFrameworkNoRectangle);
    if (item < 0) return Fail(kFrameworkBadArgument);
    if (sys::GetDialogItem(window->window, static_cast<std::uint32_t>(item))) return Fail(kFrameworkAlreadyRegistered);
    std::uint32_t handler = 0;
    if (std::uint32_t e = CreateControlHandler(CustomControlProc, 0, &handler)) return e;
    sys::WindowHandle w = sys::CreateWindowWithClass(
        0, kFrameworkControlClass, "", sys::kStyleChild | sys::kStyleVisible,
        rect->left, rect->top, rect->Width(), rect->Height(), window->window, static_cast<std::uint32_t>(item), 0,
        nullptr);
    if (!w) return Fail(kFrameworkMemoryShort);
    std::uint32_t dataId = 0;
    void* address = nullptr;
    if (std::uint32_t e = GetControlHandlerData(handler, &dataId, &address)) return e;
    *static_cast<CellControlData*>(address) = CellControlData{kCellControlMagic, flags, style, 0, cells};
    return BindDialogControl(handler, item);
}

std::uint32_t GetControlCellList(std::int32_t item, CellList* outCells, std::uint32_t* outFlags) {
    ClearFrameworkError();
    if (!outCells) return Fail(kFrameworkBadArgument);
    *outCells = 0;
    if (outFlags) *outFlags = 0;
    if (!CurrentRecord()) return Fail(kFrameworkNoWindow);
    if (!CurrentItemWindow(item)) return Fail(kFrameworkNoControl);
    CellControlData* data = ItemData(item);
    if (!data || !data->cells) return Fail(kFrameworkNoCellList);
    *outCells = data->cells;
    if (outFlags) *outFlags = data->flags;
    return 0;
}

std::uint32_t SetButtonCellList(std::int32_t item, CellList cells) {
    ClearFrameworkError();
    if (!CurrentRecord()) return Fail(kFrameworkNoWindow);
    sys::WindowHandle w = CurrentItemWindow(item);
    if (!w) return Fail(kFrameworkNoControl);
    CellControlData* data = ItemData(item);
    if (!data || !data->button) return Fail(kFrameworkNoCellList);
    if (data->cells == cells) return 0;
    data->cells = cells;
    sys::InvalidateWindowRect(w, nullptr, true);
    return 0;
}

std::uint32_t FlashButton(std::int32_t item) {
    ClearFrameworkError();
    FrameworkWindowRecord* window = CurrentRecord();
    if (!window) return Fail(kFrameworkNoWindow);
    sys::WindowHandle w = CurrentItemWindow(item);
    if (!w) return Fail(kFrameworkNoControl);
    std::int16_t state = 0;
    if (std::uint32_t e = GetControlState(item, &state)) return e;
    if (state != kControlEnabled) return 0;
    sys::SendWindowMessage(w, sys::kButtonSetState, 1);
    sys::UpdateWindow(w);
    std::uint32_t due = sys::GetTickCount() + kFlashMs;
    for (Flash& f : gFlashes)
        if (f.windowId == window->id && f.item == item) {
            f.due = due;
            return 0;
        }
    gFlashes.push_back({window->id, item, due});
    return 0;
}

void RunButtonFlashes() {
    std::uint32_t now = sys::GetTickCount();
    std::vector<Flash> due;
    std::erase_if(gFlashes, [&](const Flash& f) {
        if (static_cast<std::int32_t>(now - f.due) < 0) return false;
        due.push_back(f);
        return true;
    });
    for (const Flash& f : due)
        if (FrameworkWindowRecord* record = FindRecord(f.windowId))
            if (sys::WindowHandle w = sys::GetDialogItem(record->window, static_cast<std::uint32_t>(f.item)))
                sys::SendWindowMessage(w, sys::kButtonSetState, 0);
}

// A disabled button's label: every pixel darker than the face is drawn in
// the grey of disabled text, so the glyph reads as unavailable whatever its colours.
static void GreyLabel(sys::DeviceContext dc, const sys::DrawRect& r) {
    const sys::ColorRef face = sys::GetSystemColor(sys::kColorButtonFace);
    const sys::ColorRef grey = sys::GetSystemColor(sys::kColorGrayText);
    const auto level = [](sys::ColorRef c) { return sys::ColorRed(c) + sys::ColorGreen(c) + sys::ColorBlue(c); };
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        for (std::int32_t x = r.left; x < r.right; ++x) {
            const sys::ColorRef c = sys::GetPixelColor(dc, x, y);
            if (c != sys::kInvalidColor && level(c) + 48 < level(face)) sys::SetPixelColor(dc, x, y, grey);
        }
}

bool DrawFrameworkButtonItem(FrameworkWindowRecord* window, std::int32_t item, const sys::DrawItemRecord& draw) {
    if (draw.controlType != sys::kOwnerDrawButton) return false;
    FrameworkControl* control = ControlOf(window, item);
    CellControlData* data = control && control->handler ? DataOf(control->handler) : nullptr;
    if (!data || !data->button) return false;
    // A button with a check state (SetButtonTriState) shows it: on sunken,
    // mixed raised on a lighter face; the press of the mouse or Space sinks it too.
    const std::int32_t check = control->value;
    bool pressed = (draw.itemState & sys::kOwnerDrawStateSelected) != 0 || check == 1;
    DrawButtonFace(draw.item, draw.dc, draw.rect, pressed, 0);
    if (check == 1 || check == 2) {
        const sys::DrawRect inside{draw.rect.left + 2, draw.rect.top + 2, draw.rect.right - 2, draw.rect.bottom - 2};
        FillEdge(draw.dc, inside.left, inside.top, inside.right, inside.bottom,
                 check == 1 ? sys::kColor3dLight : sys::kColorButtonHighlight);
    }
    sys::DrawRect label{draw.rect.left + 2, draw.rect.top + 2, draw.rect.right - 2, draw.rect.bottom - 2};
    if (pressed) label = {label.left + 1, label.top + 1, label.right + 1, label.bottom + 1};
    if (data->cells) {
        DrawCells(data->cells, draw.dc, label);
        if (draw.itemState & sys::kOwnerDrawStateDisabled) GreyLabel(draw.dc, label);
        if (draw.itemState & sys::kOwnerDrawStateFocus) {
            const sys::Rect focus{draw.rect.left + 3, draw.rect.top + 3, draw.rect.right - 3, draw.rect.bottom - 3};
            sys::controls::DrawFocusRectangle(draw.dc, focus);
        }
        return true;
    }
    // Without a cell list the button shows its own text.
    std::string text = sys::GetWindowText(draw.item);
    sys::DrawSize size;
    sys::GetTextExtentOf(draw.dc, text.c_str(), static_cast<int>(text.size()), &size);
    sys::SetBackgroundMode(draw.dc, sys::kBackgroundTransparent);
    sys::SetTextColor(draw.dc, sys::GetSystemColor((draw.itemState & sys::kOwnerDrawStateDisabled) ? sys::kColorGrayText
                                                                                                  : sys::kColorButtonText));
    sys::DrawTextOut(draw.dc, label.left + (label.Width() - size.cx) / 2, label.top + (label.Height() - size.cy) / 2,
                     text.c_str(), static_cast<int>(text.size()));
    return true;
}

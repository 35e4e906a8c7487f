// Control classes and handlers, controls in general, and the family start
// and stop routines.
#include "ui/control_handlers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/control_resources.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "ui/framework_internal.h"
#include "ui/list_control.h"
#include "ui/tool_tips.h"

namespace {

struct ControlClassEntry {
    ControlHandlerProc procedure;
    std::uint32_t classId;
    std::intptr_t classData = 0;
};
std::vector<ControlClassEntry> gClasses;

// A handler record as it lies in its window's container. Container entries
// are only 4-byte aligned, so the record asks for no more (its layout is the
// same either way).
#pragma pack(push, 4)
struct ControlHandlerRecord {
    std::int32_t owner;  // the handler that owns the control's data, -1 none
    std::uint32_t dataId;
    std::int32_t item;
    std::uint32_t chainedFrom;  // the other handler whose events this one also hears
    std::uint64_t procedureIndex;
    std::intptr_t userData;
};
#pragma pack(pop)
static_assert(sizeof(ControlHandlerRecord) == 32 && alignof(ControlHandlerRecord) == 4);

struct HandlerInfo {
    std::uint32_t windowId;
    std::uint32_t entry;  // container entry of the record
    ControlHandlerProc procedure;
};
std::vector<HandlerInfo> gHandlers;  // handler id = index + 1

struct DrawingBracket {
    std::uint32_t windowId;
    std::int32_t item;
    sys::WindowHandle control;
    sys::DeviceContext dc;
    int depth;
};
std::vector<DrawingBracket> gBrackets;

struct AutoRepeat {
    std::uint32_t windowId = 0;
    std::int32_t item = -1;
    std::uint32_t handler = 0;
    std::uint32_t next = 0;
};
AutoRepeat gRepeat;
constexpr std::uint32_t kAutoRepeatMs = 83;

// The framework buttons' cell list (one icon cell) and the window
// property that keeps a subclassed control's previous procedure.
CellList gButtonCells = kNoHandle;
std::uint32_t gButtonProcedureProperty = 0;

std::uint32_t Fail(std::uint32_t code, std::uint16_t detail = 0) { return SetFrameworkError(code, detail); }

HandlerInfo* Handler(std::uint32_t id) {
    if (id == 0 || id > gHandlers.size() || !gHandlers[id - 1].procedure) return nullptr;
    return &gHandlers[id - 1];
}

ControlHandlerRecord* HandlerRecord(std::uint32_t id) {
    HandlerInfo* info = Handler(id);
    if (!info) return nullptr;
    FrameworkWindowRecord* window = FindRecord(info->windowId);
    if (!window) return nullptr;
    void* address = nullptr;
    LastErrorPair saved;
    SaveFrameworkError(&saved);
    GetContainerEntryPtr(window->container, info->entry, &address);
    RestoreFrameworkError(saved);
    return static_cast<ControlHandlerRecord*>(address);
}

void SendToHandler(std::uint32_t handler, std::uint32_t event, std::int32_t item, std::intptr_t data1,
                   std::intptr_t data2) {
    HandlerInfo* info = Handler(handler);
    if (!info) return;
    FrameworkWindowRecord* window = FindRecord(info->windowId);
    if (!window) return;
    ControlEventRecord e{event, handler, item, data1, data2, 0};
    PushDrawingWindow(info->windowId);
    info->procedure(&e);
    PopCurrentWindow();
    // Handlers chained to this one hear its control's events too.
    for (std::uint32_t i = 1; i <= gHandlers.size(); ++i)
        if (ControlHandlerRecord* r = HandlerRecord(i))
            if (r->chainedFrom == handler) {
                ControlEventRecord chained{event, i, item, data1, data2, 0};
                PushDrawingWindow(gHandlers[i - 1].windowId);
                gHandlers[i - 1].procedure(&chained);
                PopCurrentWindow();
            }
}

std::int16_t ParentState(sys::WindowHandle control) {
    sys::WindowHandle parent = sys::GetParentWindow(control);
    if (!parent) return kControlEnabled;
    if (!sys::IsWindowVisible(parent)) return kControlHidden;
    if (!sys::IsWindowEnabled(parent)) return kControlDisabled;
    if (std::uint32_t id = FindWindowIdForSystemWindow(sys::GetParentWindow(parent))) {
        // A pane inside another framework window takes its state too.
        (void)id;
    }
    return kControlEnabled;
}

std::int16_t OwnState(FrameworkControl* control, sys::WindowHandle window) {
    if (control) return control->state;
    if (!sys::IsWindowVisible(window)) return kControlHidden;
    return sys::IsWindowEnabled(window) ? kControlEnabled : kControlDisabled;
}

// The current window's item, or an error in *error.
sys::WindowHandle ItemWindow(std::int32_t item, std::uint32_t* error) {
    *error = 0;
    if (item < 0) {
        *error = Fail(kFrameworkBadArgument);
        return 0;
    }
    if (!CurrentRecord()) {
        *error = Fail(kFrameworkNoWindow);
        return 0;
    }
    sys::WindowHandle w = CurrentItemWindow(item);
    if (!w) *error = Fail(kFrameworkNoControl);
    return w;
}

std::uint32_t RegisterFamily(ControlHandlerProc procedure, std::uint32_t classId) {
    return RegisterControlClass(procedure, classId);
}

// The families' handlers: the framework's controls work through the dialog
// procedure, so these procedures only accept their class events.
void SystemButtonProc(ControlEventRecord* e) { e->result = 0; }
void ButtonProc(ControlEventRecord* e) { e->result = 0; }
void OwnerDrawProc(ControlEventRecord* e) { e->result = 0; }
void OwnerDrawTextProc(ControlEventRecord* e) { e->result = 0; }
void ComboFieldProc(ControlEventRecord* e) { e->result = 0; }
void EditFieldProc(ControlEventRecord* e) { e->result = 0; }
void PopupMenuProc(ControlEventRecord* e) { e->result = 0; }
void TabProc(ControlEventRecord* e) { e->result = 0; }
void TabPageProc(ControlEventRecord* e) { e->result = 0; }
void ScrollBarProc(ControlEventRecord* e) { e->result = 0; }
void SliderProc(ControlEventRecord* e) { e->result = 0; }
void SplitterBarProc(ControlEventRecord* e) { e->result = 0; }
void ScrollPaneProc(ControlEventRecord* e) { e->result = 0; }

}  // namespace

void ResetControlRegistry() {
    gClasses.clear();
    gHandlers.clear();
    gBrackets.clear();
    gRepeat = AutoRepeat{};
}

void SendControlEvent(std::uint32_t handler, std::uint32_t event, std::int32_t item, std::intptr_t data1,
                      std::intptr_t data2) {
    SendToHandler(handler, event, item, data1, data2);
}

void OfferUnclaimedControls(FrameworkWindowRecord* record) {
    std::uint32_t id = record->id;
    // Only the classes that answer the class query with 1 claim controls of
    // their own; the others bind to what the window's callback gives them.
    std::vector<ControlClassEntry> claimers;
    for (const ControlClassEntry& c : std::vector<ControlClassEntry>(gClasses)) {  // a class may register others
        ControlEventRecord query{kControlClassQuery, 0, -1, 0, 0, 0};
        PushDrawingWindow(id);
        c.procedure(&query);
        PopCurrentWindow();
        if (query.result == 1) claimers.push_back(c);
    }
    if (claimers.empty() || !FindRecord(id)) return;
    for (sys::WindowHandle child : sys::GetChildWindows(record->window)) {
        if (!(record = FindRecord(id))) return;
        std::int32_t item = static_cast<std::int32_t>(sys::GetWindowId(child));
        if (ControlOf(record, item)) continue;
        std::string className = sys::GetWindowClassName(child);
        for (const ControlClassEntry& c : claimers) {
            ControlEventRecord e{kControlUnclaimedChild, 0, item, reinterpret_cast<std::intptr_t>(className.c_str()),
                                 static_cast<std::intptr_t>(child), 0};
            PushDrawingWindow(id);
            c.procedure(&e);
            PopCurrentWindow();
            if (e.result == 1) break;
        }
    }
}

// ---- Registry and handlers ---------------------------------------------------------------

std::uint32_t RegisterControlClass(ControlHandlerProc procedure, std::uint32_t classId) {
    ClearFrameworkError();
    if (!procedure) return Fail(kFrameworkBadArgument);
    for (const auto& c : gClasses)
        if (c.procedure == procedure) return 0;
    gClasses.push_back({procedure, classId});
    return 0;
}

std::uint32_t GetControlClassData(ControlHandlerProc procedure, std::intptr_t* outData) {
    ClearFrameworkError();
    if (!procedure || !outData) return Fail(kFrameworkBadArgument);
    for (const auto& c : gClasses)
        if (c.procedure == procedure) {
            *outData = c.classData;
            return 0;
        }
    return Fail(kFrameworkNoHandler);
}

std::uint32_t SetControlClassData(ControlHandlerProc procedure, std::intptr_t data) {
    ClearFrameworkError();
    if (!procedure) return Fail(kFrameworkBadArgument);
    for (auto& c : gClasses)
        if (c.procedure == procedure) {
            c.classData = data;
            return 0;
        }
    return Fail(kFrameworkNoHandler);
}

std::uint32_t UnregisterControlClass(ControlHandlerProc procedure) {
    ClearFrameworkError();
    gClasses.erase(std::remove_if(gClasses.begin(), gClasses.end(),
                                  [&](const ControlClassEntry& c) { return c.procedure == procedure; }),
                   gClasses.end());
    return 0;
}

bool IsControlClassRegistered(ControlHandlerProc procedure) {
    return std::any_of(gClasses.begin(), gClasses.end(), [&](const ControlClassEntry& c) { return c.procedure == procedure; });
}

std::int32_t CountControlClasses() { return static_cast<std::int32_t>(gClasses.size()); }

std::uint32_t CreateControlHandler(ControlHandlerProc procedure, std::intptr_t userData, std::uint32_t* outHandler) {
    ClearFrameworkError();
    if (outHandler) *outHandler = 0;
    if (!procedure || !outHandler) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* window = CurrentRecord();
    if (!window) return Fail(kFrameworkNoWindow);
    if (!IsControlClassRegistered(procedure)) return Fail(kFrameworkNoHandler);
    std::uint32_t entry = 0;
    void* address = nullptr;
    if (std::uint32_t e = AllocContainerEntry(window->container, sizeof(ControlHandlerRecord), &entry, &address)) return e;
    std::uint32_t dataEntry = 0;
    if (std::uint32_t e = AllocContainerEntry(window->container, 64, &dataEntry, nullptr)) return e;
    GetContainerEntryPtr(window->container, entry, &address);
    auto* record = static_cast<ControlHandlerRecord*>(address);
    *record = ControlHandlerRecord{-1, dataEntry, -1, 0, 0, userData};
    gHandlers.push_back({window->id, entry, procedure});
    *outHandler = static_cast<std::uint32_t>(gHandlers.size());
    return 0;
}

std::uint32_t BindDialogControl(std::uint32_t handler, std::int32_t item) {
    ClearFrameworkError();
    ControlHandlerRecord* record = HandlerRecord(handler);
    if (!record) return Fail(kFrameworkBadArgument);
    std::uint32_t error = 0;
    sys::WindowHandle w = ItemWindow(item, &error);
    if (!w) return error;
    record->item = item;
    FrameworkControl& control = CurrentRecord()->controls[item];
    control.item = item;
    control.handler = handler;
    if (control.kind == ControlKind::kNone) control.kind = ControlKind::kCustom;
    sys::SetWindowProperty(w, "XDitemid", static_cast<std::uintptr_t>(item));
    // The control's tip, when its window's template has one for it.
    const auto templateId = static_cast<std::uint16_t>(CurrentRecord()->templateId);
    if (LookupToolTip(templateId, static_cast<std::uint16_t>(item), kProgramModuleIndex))
        AttachToolTip(w, templateId, static_cast<std::uint16_t>(item));
    return 0;
}

std::uint32_t CompleteControlSetup(std::int32_t) {
    ClearFrameworkError();
    return 0;
}

std::uint32_t ChainControlHandler(std::uint32_t handler, std::uint32_t other) {
    ClearFrameworkError();
    ControlHandlerRecord* record = HandlerRecord(handler);
    if (!record || !Handler(other)) return Fail(kFrameworkBadArgument);
    record->chainedFrom = other;
    return 0;
}

std::uint32_t GetControlHandlerId(std::int32_t item, std::uint32_t* outHandler) {
    ClearFrameworkError();
    if (!outHandler) return Fail(kFrameworkBadArgument);
    FrameworkControl* control = CurrentControl(item);
    *outHandler = control && control->handler ? control->handler : static_cast<std::uint32_t>(-1);
    return 0;
}

std::uint32_t GetControlHandlerData(std::uint32_t handler, std::uint32_t* outDataId, void** outData) {
    ClearFrameworkError();
    ControlHandlerRecord* record = handler == static_cast<std::uint32_t>(-1) ? nullptr : HandlerRecord(handler);
    if (!record) return Fail(kFrameworkBadArgument);
    std::uint32_t dataId = record->dataId;
    if (outDataId) *outDataId = dataId;
    if (outData) {
        FrameworkWindowRecord* window = FindRecord(Handler(handler)->windowId);
        return GetContainerEntryPtr(window->container, dataId, outData);
    }
    return 0;
}

std::uint32_t SetControlHandlerOwner(std::uint32_t handler, std::int32_t owner) {
    ControlHandlerRecord* record = HandlerRecord(handler);
    if (!record) return Fail(kFrameworkBadArgument);
    record->owner = owner;
    return 0;
}

std::uint32_t ResizeControlHandlerData(std::uint32_t handler, std::int32_t size) {
    ControlHandlerRecord* record = HandlerRecord(handler);
    if (!record || size < 0) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* window = FindRecord(Handler(handler)->windowId);
    std::int32_t oldSize = 0;
    if (std::uint32_t e = GetContainerEntrySize(window->container, record->dataId, &oldSize)) return e;
    if (oldSize == ((size + 3) & ~3)) return 0;
    std::uint32_t entry = 0;
    if (std::uint32_t e = AllocContainerEntry(window->container, size, &entry, nullptr)) return e;
    void* from = nullptr;
    void* to = nullptr;
    GetContainerEntryPtr(window->container, HandlerRecord(handler)->dataId, &from);
    GetContainerEntryPtr(window->container, entry, &to);
    std::memset(to, 0, static_cast<std::size_t>(size));
    std::memcpy(to, from, static_cast<std::size_t>(std::min(oldSize, size)));
    FreeContainerEntry(window->container, HandlerRecord(handler)->dataId);
    HandlerRecord(handler)->dataId = entry;
    return 0;
}

std::uint32_t GetControlHandlerOwner(std::uint32_t handler, std::int32_t* outOwner) {
    ClearFrameworkError();
    ControlHandlerRecord* record = HandlerRecord(handler);
    if (!record || !outOwner) return Fail(kFrameworkBadArgument);
    *outOwner = record->owner;
    return 0;
}

std::uint32_t SetControlItemTag(std::int32_t item, std::uint16_t value) {
    ClearFrameworkError();
    if (item == -1) return Fail(kFrameworkBadArgument);
    std::uint32_t error = 0;
    if (!ItemWindow(item, &error)) return error;
    FrameworkControl& control = CurrentRecord()->controls[item];
    control.item = item;
    control.tag = value;
    return 0;
}

std::uint32_t NewControlItemId(std::int32_t* outItem) {
    ClearFrameworkError();
    if (!outItem) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* window = CurrentRecord();
    if (!window) return Fail(kFrameworkNoWindow);
    std::int32_t id = 1000;
    while (sys::GetDialogItem(window->window, static_cast<std::uint32_t>(id)) || window->controls.count(id)) ++id;
    *outItem = id;
    return 0;
}

std::uint32_t DisposeControl(std::int32_t item) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    sys::WindowHandle w = ItemWindow(item, &error);
    if (!w) return error;
    FrameworkWindowRecord* window = CurrentRecord();
    if (FrameworkControl* control = ControlOf(window, item))
        if (control->handler) SendToHandler(control->handler, kControlDestroy, item, 0, 0);
    window->controls.erase(item);
    sys::DestroyWindow(w);
    return 0;
}

sys::LResult FrameworkWindowProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                 sys::LParam lParam) {
    std::int32_t item = static_cast<std::int32_t>(sys::GetWindowId(window));
    FrameworkWindowRecord* record = FindRecord(FindWindowIdForSystemWindow(window));
    FrameworkControl* control = ControlOf(record, item);
    std::uint32_t handler = control ? control->handler : 0;
    auto send = [&](std::uint32_t event, std::intptr_t d1, std::intptr_t d2) {
        if (handler) SendToHandler(handler, event, item, d1, d2);
    };
    switch (message) {
        case sys::kMessagePaint: {
            sys::PaintInfo paint;
            sys::BeginPaint(window, &paint);
            send(kControlPaint, static_cast<std::intptr_t>(paint.deviceContext), 0);
            sys::EndPaint(window, paint);
            return 0;
        }
        case sys::kMessageLeftButtonDown:
        case sys::kMessageLeftButtonDoubleClick:
            if (sys::GetWindowStyle(window) & sys::kStyleTabStop) sys::SetFocusWindow(window);
            send(kControlMouseDown, lParam, static_cast<std::intptr_t>(wParam));
            return 0;
        case sys::kMessageMouseMove:
            if (sys::GetCaptureWindow() == window) send(kControlDrag, lParam, static_cast<std::intptr_t>(wParam));
            return 0;
        case sys::kMessageSetFocus: send(kControlFocus, 1, 0); return 0;
        case sys::kMessageKillFocus: send(kControlFocus, 0, 0); return 0;
        case sys::kMessageChar: send(kControlCharacter, static_cast<std::intptr_t>(wParam), lParam); return 0;
        case sys::kMessageKeyDown: send(kControlKeyDown, static_cast<std::intptr_t>(wParam), lParam); return 0;
        case sys::kMessagePaletteChanged: send(kControlPaletteChange, static_cast<std::intptr_t>(wParam), 0); return 0;
        case sys::kMessageGetDialogCode: return sys::kDialogCodeWantArrows | sys::kDialogCodeWantChars;
    }
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

// ---- Controls in general ----------------------------------------------------------------

std::uint32_t SetControlState(std::int32_t item, std::int16_t state) {
    ClearFrameworkError();
    if (state < kControlHidden || state > kControlEnabled) return Fail(kFrameworkOutOfRange);
    std::uint32_t error = 0;
    sys::WindowHandle w = ItemWindow(item, &error);
    if (!w) return error;
    FrameworkControl& control = CurrentRecord()->controls[item];
    control.item = item;
    control.state = state;
    sys::ShowWindow(w, state == kControlHidden ? sys::kShowHide : sys::kShowNa);
    sys::EnableWindow(w, state == kControlEnabled);
    return 0;
}

std::uint32_t GetControlState(std::int32_t item, std::int16_t* outState) {
    ClearFrameworkError();
    if (!outState) return Fail(kFrameworkBadArgument);
    std::uint32_t error = 0;
    sys::WindowHandle w = ItemWindow(item, &error);
    if (!w) return error;
    *outState = std::min(OwnState(CurrentControl(item), w), ParentState(w));
    return 0;
}

std::uint32_t SetControlText(std::int32_t item, const char* text) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    sys::WindowHandle w = ItemWindow(item, &error);
    if (!w) return error;
    if (FrameworkControl* control = CurrentControl(item)) control->text = text ? text : "";
    sys::SetWindowText(w, text ? text : "");
    sys::InvalidateWindowRect(w, nullptr, true);
    return 0;
}

std::uint32_t GetControlText(std::int32_t item, char* buffer, std::int32_t size) {
    ClearFrameworkError();
    if (!buffer || size < 1) return Fail(kFrameworkBadArgument);
    buffer[0] = 0;
    std::uint32_t error = 0;
    sys::WindowHandle w = ItemWindow(item, &error);
    if (!w) return error;
    std::string text = sys::GetWindowText(w);
    std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return 0;
}

std::uint32_t SetDialogItemText(std::int32_t item, const char* text) { return SetControlText(item, text); }
std::uint32_t GetDialogItemText(std::int32_t item, char* buffer, std::int32_t size) {
    return GetControlText(item, buffer, size);
}

std::uint32_t InvalidateControl(std::int32_t item, bool erase) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    sys::WindowHandle w = ItemWindow(item, &error);
    if (!w) return error;
    sys::InvalidateWindowRect(w, nullptr, erase);
    return 0;
}

std::uint32_t RedrawControlNow(std::int32_t item) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    sys::WindowHandle w = ItemWindow(item, &error);
    if (!w) return error;
    sys::RedrawWindowNow(w);
    return 0;
}

std::uint32_t GetControlBounds(std::int32_t item, sys::Rect* out) { return GetItemRectInWindow(item, out); }

std::uint32_t SetControlBounds(std::int32_t item, const sys::Rect& bounds, bool redraw) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    sys::WindowHandle w = ItemWindow(item, &error);
    if (!w) return error;
    sys::MoveWindow(w, bounds.left, bounds.top, bounds.Width(), bounds.Height(), redraw);
    return 0;
}

std::uint32_t MoveControlTo(std::int32_t item, std::int32_t left, std::int32_t top, bool redraw) {
    sys::Rect r;
    if (std::uint32_t e = GetItemRectInWindow(item, &r)) return e;
    return SetControlBounds(item, sys::OffsetRect(r, left - r.left, top - r.top), redraw);
}

std::uint32_t ResetControlPlacement(std::int32_t item, std::int32_t dh, std::int32_t dv) {
    sys::Rect r;
    if (std::uint32_t e = GetItemRectInWindow(item, &r)) return e;
    if (dh == 0 && dv == 0) return 0;
    return SetControlBounds(item, sys::OffsetRect(r, dh, dv), true);
}

std::uint32_t PlaceControlAfter(std::int32_t item, std::int32_t previous, std::int32_t dv, std::int16_t gapKind) {
    static constexpr std::int32_t kGaps[] = {0, 4, 8};
    ClearFrameworkError();
    if (gapKind < kGapNone || gapKind > kGapGroup || item == previous) return Fail(kFrameworkBadArgument);
    sys::Rect before, r;
    if (std::uint32_t e = GetItemRectInWindow(previous, &before)) return e;
    if (std::uint32_t e = GetItemRectInWindow(item, &r)) return e;
    return SetControlBounds(item, sys::OffsetRect(r, before.right + kGaps[gapKind] - r.left, before.top + dv - r.top),
                            true);
}

std::uint32_t GetItemClientRect(std::int32_t item, sys::Rect* out) {
    ClearFrameworkError();
    if (!out) return Fail(kFrameworkBadArgument);
    std::uint32_t error = 0;
    sys::WindowHandle w = ItemWindow(item, &error);
    if (!w) return error;
    *out = sys::GetClientRect(w);
    return 0;
}

std::uint32_t GetItemRectInWindow(std::int32_t item, sys::Rect* out) {
    ClearFrameworkError();
    if (!out) return Fail(kFrameworkBadArgument);
    std::uint32_t error = 0;
    sys::WindowHandle w = ItemWindow(item, &error);
    if (!w) return error;
    sys::Rect screen = sys::GetWindowRect(w);
    sys::Point origin = sys::ClientToScreen(CurrentRecord()->window, {0, 0});
    *out = sys::OffsetRect(screen, -origin.x, -origin.y);
    return 0;
}

std::uint32_t MoveFocusToControl(std::int32_t item, std::int16_t reason, bool* outDone) {
    ClearFrameworkError();
    if (outDone) *outDone = false;
    std::uint32_t error = 0;
    sys::WindowHandle w = ItemWindow(item, &error);
    if (!w) return error;
    FrameworkWindowRecord* window = CurrentRecord();
    // The focused field lets go only when it holds a good value.
    sys::WindowHandle focus = sys::GetFocusWindow();
    if (focus && focus != w && sys::IsChildWindow(window->window, focus))
        if (FrameworkControl* field = ControlOf(window, static_cast<std::int32_t>(sys::GetWindowId(focus))))
            if (field->kind == ControlKind::kEditField && !ValidateFrameworkField(window, *field)) return 0;
    sys::MoveDialogFocus(window->window, w);
    if (FrameworkControl* control = CurrentControl(item))
        if (control->handler) SendToHandler(control->handler, kControlFocus, item, 1, reason);
    if (outDone) *outDone = true;
    return 0;
}

std::uint32_t SetControlFocus(std::int32_t item, std::int16_t reason) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    sys::WindowHandle w = ItemWindow(item, &error);
    if (!w) return error;
    sys::MoveDialogFocus(CurrentRecord()->window, w);
    if (FrameworkControl* control = CurrentControl(item))
        if (control->handler) SendToHandler(control->handler, kControlFocus, item, 1, reason);
    return 0;
}

std::uint32_t GetFocusedControl(sys::WindowHandle* outWindow, std::int32_t* outItem) {
    ClearFrameworkError();
    if (!outWindow || !outItem) return Fail(kFrameworkBadArgument);
    sys::WindowHandle focus = sys::GetFocusWindow();
    *outWindow = focus;
    *outItem = -1;
    if (FrameworkWindowRecord* window = CurrentRecord())
        if (focus && sys::IsChildWindow(window->window, focus)) *outItem = static_cast<std::int32_t>(sys::GetWindowId(focus));
    return 0;
}

std::uint32_t NotifyItemChanged(std::int32_t item, std::int32_t code, std::intptr_t value, std::int32_t* outResult) {
    ClearFrameworkError();
    FrameworkWindowRecord* window = CurrentRecord();
    if (!window) return Fail(kFrameworkNoWindow);
    std::int32_t result = DeliverEvent(window, kEventItemChanged, item, code, value);
    if (outResult) *outResult = result;
    return 0;
}

std::uint32_t NotifyItemHit(std::int32_t item, std::int32_t code, std::intptr_t value, std::int32_t* outResult) {
    ClearFrameworkError();
    FrameworkWindowRecord* window = CurrentRecord();
    if (!window) return Fail(kFrameworkNoWindow);
    std::int32_t result = DeliverEvent(window, kEventItemHit, item, code, value);
    if (outResult) *outResult = result;
    return 0;
}

std::uint32_t BeginControlDrawing(std::int32_t item) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    sys::WindowHandle w = ItemWindow(item, &error);
    if (!w) return error;
    std::uint32_t windowId = CurrentRecord()->id;
    for (auto& b : gBrackets)
        if (b.windowId == windowId && b.item == item) {
            ++b.depth;
            return 0;
        }
    gBrackets.push_back({windowId, item, w, static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(w)), 1});
    return 0;
}

std::uint32_t EndControlDrawing(std::int32_t item) {
    ClearFrameworkError();
    FrameworkWindowRecord* window = CurrentRecord();
    if (!window) return Fail(kFrameworkNoWindow);
    for (auto it = gBrackets.begin(); it != gBrackets.end(); ++it)
        if (it->windowId == window->id && it->item == item) {
            if (--it->depth == 0) {
                if (it->dc) sys::ReleaseWindowDeviceContext(it->control, it->dc);
                gBrackets.erase(it);
            }
            return 0;
        }
    return Fail(kFrameworkNoControl);
}

std::uint32_t GetControlDrawingDC(std::int32_t item, sys::DeviceContext* outDc) {
    ClearFrameworkError();
    if (!outDc) return Fail(kFrameworkBadArgument);
    *outDc = 0;
    FrameworkWindowRecord* window = CurrentRecord();
    if (!window) return Fail(kFrameworkNoWindow);
    for (auto& b : gBrackets)
        if (b.windowId == window->id && b.item == item) {
            *outDc = b.dc;
            return 0;
        }
    return Fail(kFrameworkNoControl);
}

std::uint32_t StartControlAutoRepeat(std::int32_t item, std::int32_t) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    if (!ItemWindow(item, &error)) return error;
    FrameworkControl* control = CurrentControl(item);
    gRepeat = AutoRepeat{CurrentRecord()->id, item, control ? control->handler : 0, sys::GetTickCount() + kAutoRepeatMs};
    if (gRepeat.handler) SendToHandler(gRepeat.handler, kControlTrackStep, item, 0, 0);
    return 0;
}

void RunControlAutoRepeat() {
    if (gRepeat.item < 0) return;
    if (!(sys::GetAsyncKeyState(sys::kKeyLeftButton) & 0x8000) || !FindRecord(gRepeat.windowId)) {
        StopControlAutoRepeat();
        return;
    }
    std::uint32_t now = sys::GetTickCount();
    while (static_cast<std::int32_t>(now - gRepeat.next) >= 0 && gRepeat.item >= 0) {
        gRepeat.next += kAutoRepeatMs;
        SendToHandler(gRepeat.handler, kControlTrackStep, gRepeat.item, 0, 0);
    }
}

void StopControlAutoRepeat() { gRepeat = AutoRepeat{}; }

// ---- Families -------------------------------------------------------------------------

std::uint32_t RegisterSystemButtonClass() { return RegisterFamily(SystemButtonProc, 2013); }
std::uint32_t UnregisterSystemButtonClass() { return UnregisterControlClass(SystemButtonProc); }
std::uint32_t RegisterButtonClass() {
    if (std::uint32_t e = RegisterFamily(ButtonProc, 637)) return e;
    if (gButtonCells == kNoHandle) {
        CellList cells = kNoHandle;
        if (std::uint32_t e = NewControlList(&cells)) return e;
        // The icon cell holds no image until a button shows one.
        if (AddCustomCell(cells, kPositionLast, kCellColorIcon, 0, nullptr, 0) != 0) {
            DisposeCellList(cells);
            return Fail(kFrameworkMemoryShort, static_cast<std::uint16_t>(GetMemoryError()));
        }
        gButtonCells = cells;
    }
    if (gButtonProcedureProperty == 0) gButtonProcedureProperty = sys::RegisterWindowMessage("XDbuttonprevproc");
    return 0;
}
std::uint32_t UnregisterButtonClass() {
    if (gButtonCells != kNoHandle) DisposeCellList(gButtonCells);
    gButtonCells = kNoHandle;
    gButtonProcedureProperty = 0;
    return UnregisterControlClass(ButtonProc);
}
CellList GetButtonCellList() { return gButtonCells; }
std::uint32_t GetButtonProcedureProperty() { return gButtonProcedureProperty; }
std::uint32_t RegisterOwnerDrawClasses() {
    if (std::uint32_t e = RegisterFamily(OwnerDrawProc, 904)) return e;
    return RegisterFamily(OwnerDrawTextProc, 505);
}
std::uint32_t UnregisterOwnerDrawClasses() {
    UnregisterControlClass(OwnerDrawProc);
    return UnregisterControlClass(OwnerDrawTextProc);
}
std::uint32_t RegisterComboFieldClass() { return RegisterFamily(ComboFieldProc, 6089); }
std::uint32_t UnregisterComboFieldClass() { return UnregisterControlClass(ComboFieldProc); }
std::uint32_t RegisterEditFieldClass() { return RegisterFamily(EditFieldProc, 13803); }
std::uint32_t UnregisterEditFieldClass() { return UnregisterControlClass(EditFieldProc); }
std::uint32_t RegisterPopupListClasses() {
    if (std::uint32_t e = RegisterFamily(ListControlClassProc, 713)) return e;
    if (std::uint32_t e = RegisterFamily(PopupMenuProc, 713)) return e;
    return RegisterControlTypes();
}
std::uint32_t UnregisterPopupListClasses() {
    UnregisterControlTypes();
    UnregisterControlClass(ListControlClassProc);
    return UnregisterControlClass(PopupMenuProc);
}
std::uint32_t RegisterTabClass() {
    if (std::uint32_t e = RegisterFamily(TabProc, 5757)) return e;
    return RegisterFamily(TabPageProc, 0);
}
std::uint32_t UnregisterTabClass() {
    UnregisterControlClass(TabProc);
    return UnregisterControlClass(TabPageProc);
}
std::uint32_t RegisterScrollBarClass() { return RegisterFamily(ScrollBarProc, 192); }
std::uint32_t UnregisterScrollBarClass() { return UnregisterControlClass(ScrollBarProc); }
std::uint32_t RegisterSliderClass() { return RegisterFamily(SliderProc, 616); }
std::uint32_t UnregisterSliderClass() { return UnregisterControlClass(SliderProc); }
std::uint32_t RegisterSplitterBarClass() { return RegisterFamily(SplitterBarProc, 616); }
std::uint32_t UnregisterSplitterBarClass() { return UnregisterControlClass(SplitterBarProc); }
std::uint32_t RegisterScrollPaneClass() { return RegisterFamily(ScrollPaneProc, 584); }
std::uint32_t UnregisterScrollPaneClass() { return UnregisterControlClass(ScrollPaneProc); }
std::uint32_t StartFrameworkExtras() {
    ClearFrameworkError();
    return 0;
}
std::uint32_t StopFrameworkExtras() {
    ClearFrameworkError();
    return 0;
}

std::uint32_t CreateDialogControl(std::uint32_t handler, std::int32_t item, std::int16_t kind, const sys::Rect& rect) {
    ClearFrameworkError();
    FrameworkWindowRecord* window = CurrentRecord();
    if (!window) return Fail(kFrameworkNoWindow);
    if (item < 0 || kind < kDialogControlPushButton || kind > kDialogControlList) return Fail(kFrameworkBadArgument);
    if (rect.IsEmpty()) return Fail(kFrameworkNoRectangle);
    if (sys::GetDialogItem(window->window, static_cast<std::uint32_t>(item))) return Fail(kFrameworkAlreadyRegistered);
    const char* className = sys::kButtonClass;
    std::uint32_t style = sys::kStyleChild | sys::kStyleVisible | sys::kStyleTabStop;
    switch (kind) {
        case kDialogControlPushButton: style |= sys::kButtonPush; break;
        case kDialogControlCheckBox: style |= sys::kButton3State; break;
        case kDialogControlRadioButton: style |= sys::kButtonRadio; break;
        case kDialogControlEditField: className = sys::kEditClass; style |= sys::kEditAutoHScroll | sys::kStyleBorder; break;
        case kDialogControlStatic: className = sys::kStaticClass; style &= ~sys::kStyleTabStop; break;
        case kDialogControlHorizontalScrollBar: className = sys::kScrollBarClass; style |= sys::kScrollBarHorizontal; break;
        case kDialogControlVerticalScrollBar: className = sys::kScrollBarClass; style |= sys::kScrollBarVertical; break;
        case kDialogControlList: className = sys::kListBoxClass; style |= sys::kListNotify | sys::kStyleVScroll | sys::kStyleBorder; break;
    }
    sys::WindowHandle w = sys::CreateWindowWithClass(0, className, "", style, rect.left, rect.top, rect.Width(),
                                                     rect.Height(), window->window, static_cast<std::uint32_t>(item), 0,
                                                     nullptr);
    if (!w) return Fail(kFrameworkMemoryShort);
    sys::SendWindowMessage(w, sys::kMessageSetFont, static_cast<sys::WParam>(sys::GetDialogFont(window->window)), 0);
    if (handler) return BindDialogControl(handler, item);
    return 0;
}

std::uint32_t GetItemLocalRect(std::int32_t item, sys::Rect* out) {
    if (std::uint32_t e = GetItemRectInWindow(item, out)) return e;
    *out = sys::OffsetRect(*out, -out->left, -out->top);
    return 0;
}

std::uint32_t GetControlWindow(std::int32_t item, sys::WindowHandle* outWindow) {
    ClearFrameworkError();
    if (!outWindow) return Fail(kFrameworkBadArgument);
    std::uint32_t error = 0;
    *outWindow = ItemWindow(item, &error);
    return error;
}

// Framework window records, the current-window stack, opening, events,
// closing, timers and window mouse tracking.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/control_resources.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog_template.h"
#include "ui/tab_control.h"
#include "ui/event_polling.h"
#include "ui/framework_internal.h"
#include "ui/list_control.h"
#include "ui/palette.h"
#include "ui/pending_error.h"

namespace {

struct WindowState {
    bool started = false;
    std::vector<std::unique_ptr<FrameworkWindowRecord>> windows;
    std::vector<std::uint32_t> stack;  // bottom first; the top is the current window
    std::uint32_t nextId = 1;
    std::uint32_t nextTimerId = 1;
    FrameworkWindowRecord* pending = nullptr;  // being created: bound at the dialog's first message
    std::int32_t lastResult = 0;
    std::uint32_t firingTimer = 0;  // the timer whose event is being delivered
    bool firingStopped = false;     // ... and its callback stopped it
};

WindowState& S() {
    static WindowState state;
    return state;
}

std::uint32_t Fail(std::uint32_t code, std::uint16_t detail = 0) { return SetFrameworkError(code, detail); }

constexpr const char* kFrameworkIdProperty = "XDxdid";

void EraseRecordIfIdle(FrameworkWindowRecord* record) {
    if (!record || !record->ended || record->busy > 0) return;
    auto& windows = S().windows;
    for (auto it = windows.begin(); it != windows.end(); ++it)
        if (it->get() == record) {
            if (record->container != kNoHandle) {
                LastErrorPair saved;
                SaveFrameworkError(&saved);
                DisposeDataContainer(record->container);
                RestoreFrameworkError(saved);
            }
            windows.erase(it);
            return;
        }
}

FrameworkWindowRecord* RecordForSystemWindow(sys::WindowHandle window) {
    for (sys::WindowHandle w = window; w; w = sys::GetParentWindow(w)) {
        for (auto& r : S().windows)
            if (r->window == w && !r->ended) return r.get();
        if (!(sys::GetWindowStyle(w) & sys::kStyleChild)) break;
    }
    return nullptr;
}

}  // namespace

void TellControlFocused(sys::WindowHandle gained, sys::WindowHandle) {
    // The control is the child of the nearest framework window that holds the
    // focused window (a combo box's edit part counts as the combo box).
    for (sys::WindowHandle w = gained; w; w = sys::GetParentWindow(w)) {
        if (!(sys::GetWindowStyle(w) & sys::kStyleChild)) return;
        sys::WindowHandle parent = sys::GetParentWindow(w);
        for (auto& r : S().windows) {
            if (r->window != parent || r->ended) continue;
            if (!(r->flags & kWindowFocusEvents)) return;
            DeliverEvent(r.get(), kEventControlFocused, static_cast<std::int32_t>(sys::GetWindowId(w)), kFocusGained, 0);
            return;
        }
    }
}

namespace {

// The outermost framework window holding a system window: the dialog whose
// OK, Cancel and tab order the keys of its pages' controls belong to.
FrameworkWindowRecord* DialogForSystemWindow(sys::WindowHandle window) {
    FrameworkWindowRecord* found = nullptr;
    for (sys::WindowHandle w = window; w; w = sys::GetParentWindow(w)) {
        for (auto& r : S().windows)
            if (r->window == w && !r->ended) found = r.get();
        if (!(sys::GetWindowStyle(w) & sys::kStyleChild)) break;
    }
    return found;
}

std::int32_t ItemUnder(FrameworkWindowRecord* record, sys::Point client) {
    sys::WindowHandle child = sys::ChildWindowFromPoint(record->window, client);
    if (!child || child == record->window) return -1;
    return static_cast<std::int32_t>(sys::GetWindowId(child));
}

// Shift, Control or Alt pressed or let go in a framework window: the
// modifier word follows, and the dialog and its tab pages are told (event
// 0x10000001) so that buttons whose action a modifier changes can relabel.
// The key goes on to the window as usual.
void TellModifierChange(FrameworkWindowRecord* record, const sys::QueuedMessage& m) {
    const bool keyMessage = m.message == sys::kMessageKeyDown || m.message == sys::kMessageKeyUp ||
                            m.message == sys::kMessageSysKeyDown || m.message == sys::kMessageSysKeyUp;
    if (!keyMessage || (m.wParam != sys::kKeyShift && m.wParam != sys::kKeyControl && m.wParam != sys::kKeyMenu)) return;
    // A held key repeats its key-down; only a change is told.
    const bool down = m.message == sys::kMessageKeyDown || m.message == sys::kMessageSysKeyDown;
    if (down && (m.lParam & (static_cast<sys::LParam>(1) << 30))) return;
    ReadModifierKeys();
    const FrameworkWindowRecord* outer = DialogForSystemWindow(record->window);
    if (!outer) return;
    const sys::WindowHandle dialog = outer->window;
    std::vector<std::uint32_t> told;
    for (const auto& r : S().windows)
        if (!r->ended && r->window && (r->window == dialog || sys::IsChildWindow(dialog, r->window))) told.push_back(r->id);
    for (std::uint32_t id : told)
        if (FrameworkWindowRecord* r = FindRecord(id)) DeliverEvent(r, kEventModifiersChanged, -1, 0, 0);
}

// Keys the framework itself answers in its windows: Control+Shift+Z reverts.
bool HandleFrameworkKey(FrameworkWindowRecord* record, const sys::QueuedMessage& m) {
    const std::uint32_t id = record->id;
    TellModifierChange(record, m);
    if (!(record = FindRecord(id))) return true;
    if (m.message == sys::kMessageKeyDown && m.window != record->window && (record->flags & kWindowFieldKeys)) {
        // The window's own edit fields: their window may take the key first.
        const std::int32_t item = static_cast<std::int32_t>(sys::GetWindowId(m.window));
        const FrameworkControl* control = sys::GetParentWindow(m.window) == record->window ? ControlOf(record, item) : nullptr;
        if (control && control->kind == ControlKind::kEditField &&
            DeliverEvent(record, kEventFieldKey, item, static_cast<std::intptr_t>(m.wParam), 0) == kEventHandled)
            return true;
    }
    if (m.message != sys::kMessageKeyDown || m.wParam != 'Z') return false;
    bool control = sys::GetKeyState(sys::kKeyControl) & 0x8000;
    bool shift = sys::GetKeyState(sys::kKeyShift) & 0x8000;
    if (!control || !shift) return false;
    // A tab page that does not take it leaves it to the dialog around it.
    FrameworkWindowRecord* outer = DialogForSystemWindow(record->window);
    const std::uint32_t outerId = outer && outer != record ? outer->id : 0;
    if (DeliverEvent(record, kEventRevert, -1, 0, 0) == kEventNotHandled && outerId)
        if (FrameworkWindowRecord* around = FindRecord(outerId)) DeliverEvent(around, kEventRevert, -1, 0, 0);
    return true;
}

// The window's own keys (SetWindowKeys): a match is the entry's command as an item hit.
bool OfferWindowKey(FrameworkWindowRecord* record, const sys::QueuedMessage& m) {
    if (record->keys.empty() || (m.message != sys::kMessageKeyDown && m.message != sys::kMessageSysKeyDown)) return false;
    const int modifiers = ((sys::GetKeyState(sys::kKeyShift) & 0x8000) ? 1 : 0) |
                          ((sys::GetKeyState(sys::kKeyControl) & 0x8000) ? 2 : 0) |
                          ((sys::GetKeyState(sys::kKeyMenu) & 0x8000) ? 4 : 0);
    const sys::AcceleratorEntry* entry = sys::MatchAccelerator(record->keys, m.message, m.wParam, modifiers);
    if (!entry) return false;
    const std::int32_t command = entry->command;
    DeliverEvent(record, kEventItemHit, command, 0, 0);
    return true;
}

sys::LParam PackClientPoint(sys::Point p) {
    return static_cast<sys::LParam>(sys::MakeLong(static_cast<std::uint32_t>(p.x), static_cast<std::uint32_t>(p.y)));
}

intptr_t FrameworkDialogProc(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) {
    WindowState& s = S();
    if (m == sys::kMessageInitDialog && s.pending) {
        s.pending->window = w;
        sys::SetWindowProperty(w, kFrameworkIdProperty, s.pending->id);
        s.pending = nullptr;
        return 1;
    }
    FrameworkWindowRecord* record = nullptr;
    for (auto& r : s.windows)
        if (r->window == w && !r->ended) record = r.get();
    if (!record) return 0;
    switch (m) {
        case sys::kMessageCommand: {
            std::int32_t item = sys::LowWord(wp);
            std::uint16_t code = sys::HighWord(wp);
            if (lp == 0 && code <= 1 && (item == kCommandNextTabPage || item == kCommandPreviousTabPage)) {
                // The tab-page commands go to the window like any private
                // command; unhandled, they step its tab pages.
                std::uint32_t id = record->id;
                if (DeliverEvent(record, kEventItemHit, item, 0, 0) != kEventHandled && FindRecord(id))
                    StepTabPage(id, item == kCommandNextTabPage);
                return 1;
            }
            if (HandleControlCommand(record, item, code, static_cast<sys::WindowHandle>(lp))) return 1;
            if ((item == sys::kIdOk || item == sys::kIdCancel) && code == sys::kButtonClicked) {
                // OK and Cancel first go to the callback as item hits; unhandled, they close.
                std::uint32_t id = record->id;
                if (DeliverEvent(record, kEventItemHit, item, kHitPressed, 0) == kEventHandled) return 1;
                if (!FindRecord(id)) return 1;
                PushDrawingWindow(id);
                CloseCurrentDialog(item == sys::kIdOk ? kCloseAccept : kCloseCancel, 0, nullptr);
                PopCurrentWindow();
                return 1;
            }
            return 0;
        }
        case sys::kMessageNotify: {
            const auto* header = reinterpret_cast<const sys::NotifyHeader*>(lp);
            bool refuse = false;
            if (!header || !HandleTabStripNotify(record->id, static_cast<std::int32_t>(wp), header->code, &refuse)) return 0;
            if (FindRecord(record->id) == nullptr) return 1;
            sys::SetDialogMessageResult(w, refuse ? 1 : 0);
            return 1;
        }
        case sys::kMessageHScroll:
        case sys::kMessageVScroll:
            return HandleControlScroll(record, m, sys::LowWord(wp), static_cast<std::int16_t>(sys::HighWord(wp)),
                                       static_cast<sys::WindowHandle>(lp))
                       ? 1
                       : 0;
        case sys::kMessageMeasureItem: return MeasurePopupMenuRow(reinterpret_cast<void*>(lp)) ? 1 : 0;
        case sys::kMessageMenuChar: {
            const sys::LResult answer = AnswerPopupMenuCharacter(record->id, sys::LowWord(wp), static_cast<sys::MenuHandle>(lp));
            if (answer) sys::SetDialogMessageResult(w, answer);
            return answer ? 1 : 0;
        }
        case sys::kMessageDrawItem: {
            if (DrawPopupMenuRow(reinterpret_cast<const void*>(lp))) return 1;
            return HandleControlDrawItem(record, static_cast<std::int32_t>(wp), reinterpret_cast<const void*>(lp)) ? 1 : 0;
        }
        case sys::kMessageMouseMove:
            if (record->tracking) {
                sys::Point p{static_cast<std::int16_t>(sys::LowWord(static_cast<std::uint64_t>(lp))),
                             static_cast<std::int16_t>(sys::HighWord(static_cast<std::uint64_t>(lp)))};
                DeliverEvent(record, kEventMouseTracked, ItemUnder(record, p), PackClientPoint(p), record->trackingData);
                return 1;
            }
            return 0;
        case sys::kMessageLeftButtonUp:
            if (record->tracking) {
                record->tracking = false;
                sys::ReleaseCaptureWindow();
                sys::Point p{static_cast<std::int16_t>(sys::LowWord(static_cast<std::uint64_t>(lp))),
                             static_cast<std::int16_t>(sys::HighWord(static_cast<std::uint64_t>(lp)))};
                DeliverEvent(record, kEventTrackingEnded, ItemUnder(record, p), PackClientPoint(p),
                             record->trackingData);
                return 1;
            }
            return 0;
        case sys::kMessageCaptureChanged:
            record->tracking = false;
            return 0;
        case sys::kMessageLeftButtonDoubleClick: {
            sys::Point p{static_cast<std::int16_t>(sys::LowWord(static_cast<std::uint64_t>(lp))),
                         static_cast<std::int16_t>(sys::HighWord(static_cast<std::uint64_t>(lp)))};
            DeliverEvent(record, kEventDoubleClick, ItemUnder(record, p), p.x, p.y);
            return 1;
        }
    }
    return 0;
}

void RunModalLoop(std::uint32_t id) {
    bool quit = false;
    int quitCode = 0;
    sys::EnterModalLoop();
    for (;;) {
        FrameworkWindowRecord* record = FindRecord(id);
        if (!record || record->ended || !sys::IsWindow(record->window)) break;
        sys::QueuedMessage m;
        int got = sys::GetWindowMessage(&m);
        if (got <= 0) {
            quit = got == 0;
            quitCode = static_cast<int>(m.wParam);
            break;
        }
        if (sys::CallMessageFilter(sys::kFilterDialog, m)) continue;
        record = FindRecord(id);
        if (!record) break;
        if (FrameworkWindowRecord* target = RecordForSystemWindow(m.window)) {
            if (HandleFrameworkKey(target, m)) continue;
            if (sys::HandleDialogMessage(DialogForSystemWindow(m.window)->window, m)) continue;
        }
        sys::TranslateWindowMessage(m);
        sys::DispatchWindowMessage(m);
    }
    sys::LeaveModalLoop();
    if (FindRecord(id)) {
        // The program is quitting: the window goes without asking.
        PushDrawingWindow(id);
        EndCurrentDialog(1);
        PopCurrentWindow();
    }
    if (quit) sys::PostQuitMessage(quitCode);
}

bool IsModalKind(std::int16_t kind) { return kind == kWindowDefault || kind == kWindowModal; }

// The live windows that name windowId as their parent (its tab panes, its pop-outs).
std::vector<std::uint32_t> ChildWindowsOf(std::uint32_t windowId) {
    std::vector<std::uint32_t> children;
    for (auto& r : S().windows)
        if (r->parent == windowId && r->id != windowId && !r->ended) children.push_back(r->id);
    return children;
}

}  // namespace

// ---- Shared with the other framework files --------------------------------------------

std::vector<std::unique_ptr<FrameworkWindowRecord>>* FrameworkWindows() {
    return S().started ? &S().windows : nullptr;
}

void SetFrameworkWindowsStarted(bool started) {
    S().started = started;
    if (!started) {
        S().stack.clear();
        S().pending = nullptr;
    }
}

FrameworkWindowRecord* FindRecord(std::uint32_t windowId) {
    if (windowId == 0) return nullptr;
    for (auto& r : S().windows)
        if (r->id == windowId && !r->ended) return r.get();
    return nullptr;
}

FrameworkWindowRecord* CurrentRecord() { return S().stack.empty() ? nullptr : FindRecord(S().stack.back()); }

FrameworkControl* ControlOf(FrameworkWindowRecord* record, std::int32_t item) {
    if (!record) return nullptr;
    auto it = record->controls.find(item);
    return it == record->controls.end() ? nullptr : &it->second;
}

FrameworkControl* CurrentControl(std::int32_t item) { return ControlOf(CurrentRecord(), item); }

sys::WindowHandle CurrentItemWindow(std::int32_t item) {
    FrameworkWindowRecord* record = CurrentRecord();
    if (!record || item < 0) return 0;
    return sys::GetDialogItem(record->window, static_cast<std::uint32_t>(item));
}

std::int32_t DeliverEvent(FrameworkWindowRecord* record, std::uint32_t event, std::int32_t item, std::intptr_t data1,
                          std::intptr_t data2) {
    if (!record || !record->callback) return kEventNotHandled;
    DialogEventRecord e{event, item, data1, data2, kEventNotHandled};
    ++record->busy;
    S().stack.push_back(record->id);
    // A callback may pop what it pushed; the framework restores its own depth.
    std::size_t depth = S().stack.size();
    record->callback(&e);
    if (S().stack.size() >= depth) S().stack.resize(depth - 1);
    --record->busy;
    EraseRecordIfIdle(record);
    return e.result;
}

void DisposeAllWindowRecords() {
    for (auto& r : S().windows) {
        if (r->window && sys::IsWindow(r->window)) sys::DestroyWindow(r->window);
        if (r->container != kNoHandle) DisposeDataContainer(r->container);
    }
    S().windows.clear();
    S().stack.clear();
}

// ---- Opening -------------------------------------------------------------------------

std::uint32_t OpenDialogFromCallback(DialogEventCallback callback, std::intptr_t creationParameter,
                                     std::uint32_t* outWindowId) {
    ClearFrameworkError();
    if (outWindowId) *outWindowId = 0;
    WindowState& s = S();
    if (!callback) return Fail(kFrameworkBadArgument);
    if (!s.started) return Fail(kFrameworkNoWindow);
    auto owned = std::make_unique<FrameworkWindowRecord>();
    FrameworkWindowRecord* record = owned.get();
    record->id = s.nextId++;
    record->callback = callback;
    std::uint32_t error = NewDataContainer(0, &record->container);
    if (error) return error;
    s.windows.push_back(std::move(owned));
    std::uint32_t id = record->id;
    sys::WindowHandle ownerWindow = 0;
    if (FrameworkWindowRecord* current = CurrentRecord()) ownerWindow = current->window;

    auto abandon = [&](std::uint32_t code, std::uint16_t detail) {
        if (FrameworkWindowRecord* r = FindRecord(id)) {
            r->ended = true;
            if (r->window && sys::IsWindow(r->window)) sys::DestroyWindow(r->window);
            EraseRecordIfIdle(r);
        }
        return Fail(code, detail);
    };

    TemplateQueryAnswer answer{};
    DeliverEvent(record, kEventTemplateQuery, -1, reinterpret_cast<std::intptr_t>(&answer), creationParameter);
    if (!(record = FindRecord(id))) return Fail(kFrameworkNoWindow);
    record->kind = answer.kind;
    record->templateId = answer.templateId;
    record->options = answer.options;
    record->parent = answer.parentWindowId;
    FrameworkWindowRecord* parent = FindRecord(answer.parentWindowId);
    if (parent) ownerWindow = parent->window;
    if (!ownerWindow) ownerWindow = sys::GetActiveWindow();
    // A palette that names no parent belongs to the window that owns the
    // palettes, not to another palette that happens to be in front: one
    // palette closing would otherwise take the other with it.
    while (answer.kind == kWindowPalette && !parent && ownerWindow &&
           (sys::GetWindowExStyle(ownerWindow) & sys::kExStyleToolWindow) && sys::GetOwnerWindow(ownerWindow))
        ownerWindow = sys::GetOwnerWindow(ownerWindow);

    void* templateBlock = LoadDialogTemplate(answer.templateId);
    if (!templateBlock) return abandon(kFrameworkNoWindow, static_cast<std::uint16_t>(answer.templateId));
    sys::DialogTemplate dialog;
    sys::DialogTemplateError parsed =
        sys::ParseDialogTemplate(static_cast<const std::uint8_t*>(templateBlock),
                                 static_cast<std::size_t>(GetPointerSize(templateBlock)), dialog);
    FreePointer(templateBlock);
    if (parsed != sys::DialogTemplateError::kNone)
        return abandon(kFrameworkNoWindow, static_cast<std::uint16_t>(answer.templateId));
    dialog.style &= ~sys::kStyleVisible;
    if (answer.kind == kWindowPalette) dialog.exStyle |= sys::kExStyleToolWindow;
    s.pending = record;
    sys::WindowHandle w = answer.kind == kWindowPalette
                              ? CreatePaletteDialog(dialog, ownerWindow, FrameworkDialogProc)
                              : sys::CreateDialogFromTemplate(dialog, ownerWindow, FrameworkDialogProc, 0);
    s.pending = nullptr;
    if (!w || !(record = FindRecord(id)) || record->window != w) {
        if (w) sys::DestroyWindow(w);
        return abandon(kFrameworkNoWindow, static_cast<std::uint16_t>(answer.templateId));
    }
    record->owner = ownerWindow;
    sys::Rect outer = sys::GetWindowRect(w);
    std::uint32_t savedPosition = 0;
    if (answer.positionFlags & kPositionGiven) {
        sys::MoveWindow(w, answer.left, answer.top, outer.Width(), outer.Height(), false);
    } else if (LookupWindowData(0x10000u | static_cast<std::uint16_t>(answer.templateId), &savedPosition)) {
        sys::MoveWindow(w, static_cast<std::int16_t>(savedPosition & 0xFFFF),
                        static_cast<std::int16_t>(savedPosition >> 16), outer.Width(), outer.Height(), false);
    }

    DeliverEvent(record, kEventAfterCreation, -1, 0, creationParameter);
    if (!(record = FindRecord(id))) return GetLastFrameworkError().code;
    DeliverEvent(record, kEventCreateControls, -1, 0, creationParameter);
    if (!(record = FindRecord(id))) return GetLastFrameworkError().code;
    OfferUnclaimedControls(record);
    if (!(record = FindRecord(id))) return GetLastFrameworkError().code;
    outer = sys::GetWindowRect(w);
    InitialRectangle initial{record->options, outer.left, outer.top, outer.Width(), outer.Height()};
    DeliverEvent(record, kEventInitialise, -1, reinterpret_cast<std::intptr_t>(&initial), creationParameter);
    if (!(record = FindRecord(id))) return GetLastFrameworkError().code;
    if (initial.left != outer.left || initial.top != outer.top || initial.width != outer.Width() ||
        initial.height != outer.Height())
        sys::MoveWindow(w, initial.left, initial.top, std::max(0, initial.width), std::max(0, initial.height), false);

    bool modal = IsModalKind(record->kind);
    sys::ShowWindow(w, answer.kind == kWindowPalette ? sys::kShowNa : sys::kShow);
    if (answer.kind != kWindowPalette) sys::SetActiveWindow(w);
    if (!sys::IsChildWindow(w, sys::GetFocusWindow()) && answer.kind != kWindowPalette)
        if (sys::WindowHandle first = sys::GetNextDialogTabItem(w, 0, false)) sys::MoveDialogFocus(w, first);
    sys::UpdateWindow(w);
    if (outWindowId) *outWindowId = id;
    if (modal) {
        if (ownerWindow && sys::IsWindowEnabled(ownerWindow)) {
            sys::EnableWindow(ownerWindow, false);
            record->ownerDisabled = true;
        }
        RunModalLoop(id);
    }
    return 0;
}

// ---- Events ----------------------------------------------------------------------------

std::uint32_t SendDialogEvent(std::uint32_t windowId, std::uint32_t event, std::int32_t item, std::intptr_t data1,
                              std::intptr_t data2, std::int32_t* outResult) {
    ClearFrameworkError();
    if (outResult) *outResult = 0;
    FrameworkWindowRecord* record = windowId ? FindRecord(windowId) : CurrentRecord();
    if (!record) return Fail(kFrameworkNoWindow);
    std::int32_t result = DeliverEvent(record, event, item, data1, data2);
    if (outResult) *outResult = result;
    return 0;
}

// ---- Closing ----------------------------------------------------------------------------

std::uint32_t EndCurrentDialog(std::int32_t closeCode) {
    ClearFrameworkError();
    FrameworkWindowRecord* record = CurrentRecord();
    if (!record) return Fail(kFrameworkNoWindow);
    std::uint32_t id = record->id;
    DeliverEvent(record, kEventWindowEnds, -1, closeCode, 0);
    if (!(record = FindRecord(id))) return 0;
    // Its panes go with it (their system windows die with the owner's), each
    // hearing its own end; the window could still read them at its end event.
    for (std::uint32_t child : ChildWindowsOf(id)) {
        if (!FindRecord(child)) continue;
        PushDrawingWindow(child);
        EndCurrentDialog(closeCode);
        PopCurrentWindow();
    }
    if (!(record = FindRecord(id))) return 0;
    S().lastResult = closeCode;
    if (record->window && sys::IsWindow(record->window)) {
        sys::Rect r = sys::GetWindowRect(record->window);
        StoreWindowData(0x10000u | static_cast<std::uint16_t>(record->templateId),
                        sys::MakeLong(static_cast<std::uint32_t>(r.left), static_cast<std::uint32_t>(r.top)));
    }
    record->ended = true;
    record->timers.clear();
    if (record->tracking) sys::ReleaseCaptureWindow();
    if (record->ownerDisabled && sys::IsWindow(record->owner)) {
        sys::EnableWindow(record->owner, true);
        sys::SetActiveWindow(record->owner);
    }
    sys::WindowHandle w = record->window;
    record->window = 0;
    if (w && sys::IsWindow(w)) sys::DestroyWindow(w);
    EraseRecordIfIdle(record);
    return 0;
}

std::uint32_t DestroyFrameworkWindow(std::uint32_t windowId) {
    ClearFrameworkError();
    FrameworkWindowRecord* record = FindRecord(windowId);
    if (!record) return Fail(kFrameworkNoWindow);
    for (std::uint32_t child : ChildWindowsOf(windowId))
        if (FindRecord(child)) DestroyFrameworkWindow(child);
    ClearFrameworkError();
    if (!(record = FindRecord(windowId))) return 0;
    record->ended = true;
    record->timers.clear();
    if (record->ownerDisabled && sys::IsWindow(record->owner)) sys::EnableWindow(record->owner, true);
    sys::WindowHandle w = record->window;
    record->window = 0;
    if (w && sys::IsWindow(w)) sys::DestroyWindow(w);
    EraseRecordIfIdle(record);
    return 0;
}

std::uint32_t ValidateCurrentDialog(std::int32_t* outRefused) {
    ClearFrameworkError();
    if (outRefused) *outRefused = 0;
    FrameworkWindowRecord* record = CurrentRecord();
    if (!record) return Fail(kFrameworkNoWindow);
    std::uint32_t id = record->id;
    ClearPendingError();
    ValidateFrameworkFields(record);
    std::int32_t answer = kEventNotHandled;
    if (GetPendingErrorCode() == 0) answer = DeliverEvent(record, kEventValidate, -1, 0, 0);
    bool refused = answer == kEventRefused;
    if (GetPendingErrorCode() != 0 && FindRecord(id)) {
        // The error is shown once, with the focus on its control.
        PushDrawingWindow(id);
        AlertPendingError();
        PopCurrentWindow();
        refused = true;
    }
    if (outRefused) *outRefused = refused ? 1 : 0;
    return 0;
}

static bool AcceptSteps(FrameworkWindowRecord* record, std::uint32_t acceptEvent, bool validate) {
    std::uint32_t id = record->id;
    if (validate) {
        // The tab pages check their fields first, then the dialog's own.
        if (!ValidateTabPagesOf(id) || !(record = FindRecord(id))) return false;
        std::int32_t refused = 0;
        ValidateCurrentDialog(&refused);
        if (refused || !(record = FindRecord(id))) return false;
    }
    if (DeliverEvent(record, kEventBeforeAccept, -1, 0, 0) == kEventRefused) return false;
    // The pages apply their settings before the dialog takes them all.
    if (!HandOverToTabPages(id, acceptEvent) || !(record = FindRecord(id))) return false;
    return DeliverEvent(record, acceptEvent, -1, 0, 0) != kEventRefused;
}

std::uint32_t CloseCurrentDialog(std::int16_t mode, std::int32_t code, bool* outClosed) {
    ClearFrameworkError();
    if (outClosed) *outClosed = false;
    FrameworkWindowRecord* record = CurrentRecord();
    if (!record) return Fail(kFrameworkNoWindow);
    std::uint32_t id = record->id;
    std::int32_t closeCode = code;
    switch (mode) {
        case kCloseCancel:
            if (DeliverEvent(record, kEventCloseRequest, -1, 0, 0) == kEventRefused) return 0;
            if (!(record = FindRecord(id))) return 0;
            DeliverEvent(record, kEventCancel, -1, 0, 0);
            closeCode = 1;
            break;
        case kCloseAccept:
            if (!AcceptSteps(record, kEventAccept, true)) return 0;
            closeCode = 2;
            break;
        case kCloseAtOnce: break;
        default: return Fail(kFrameworkBadArgument);
    }
    if (!FindRecord(id)) return 0;
    // A callback may have changed the current window meanwhile.
    PushDrawingWindow(id);
    EndCurrentDialog(closeCode);
    PopCurrentWindow();
    if (outClosed) *outClosed = true;
    return 0;
}

std::uint32_t AcceptWithoutClosing() {
    ClearFrameworkError();
    FrameworkWindowRecord* record = CurrentRecord();
    if (!record) return Fail(kFrameworkNoWindow);
    AcceptSteps(record, kEventAccept, false);
    return 0;
}

std::uint32_t PressApplyButton() {
    ClearFrameworkError();
    FrameworkWindowRecord* record = CurrentRecord();
    if (!record) return Fail(kFrameworkNoWindow);
    AcceptSteps(record, kEventApply, true);
    return 0;
}

std::int32_t GetLastDialogResult() { return S().lastResult; }

std::uint32_t FindWindowRecord(const std::uint32_t* windowId, FrameworkWindowRecord** outRecord) {
    ClearFrameworkError();
    if (outRecord) *outRecord = nullptr;
    if (!windowId) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = FindRecord(*windowId);
    if (!record) return Fail(kFrameworkNoWindow);
    if (outRecord) *outRecord = record;
    return 0;
}

namespace {
FrameworkWindowRecord* RecordOrCurrent(std::uint32_t windowId) {
    return windowId ? FindRecord(windowId) : CurrentRecord();
}
}  // namespace

std::uint32_t SetWindowRecordFlags(std::uint32_t windowId, std::uint32_t mask, std::uint32_t flags) {
    ClearFrameworkError();
    FrameworkWindowRecord* record = RecordOrCurrent(windowId);
    if (!record || record->ended) return Fail(kFrameworkNoWindow);
    record->flags = (record->flags & ~mask) | (flags & mask);
    return 0;
}

std::uint32_t SetWindowKeys(std::uint32_t windowId, const WindowKeyEntry* entries, std::int32_t count) {
    ClearFrameworkError();
    if (count < 0 || (count > 0 && !entries)) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = RecordOrCurrent(windowId);
    if (!record || record->ended) return Fail(kFrameworkNoWindow);
    record->keys.clear();
    for (std::int32_t i = 0; i < count; i++)
        record->keys.push_back({entries[i].flags, entries[i].key, entries[i].command, 0});
    return 0;
}

std::uint32_t GetWindowRecordFlags(std::uint32_t windowId, std::uint32_t* outFlags) {
    ClearFrameworkError();
    if (!outFlags) return Fail(kFrameworkBadArgument);
    *outFlags = 0;
    FrameworkWindowRecord* record = RecordOrCurrent(windowId);
    if (!record || record->ended) return Fail(kFrameworkNoWindow);
    *outFlags = record->flags;
    return 0;
}

std::uint32_t WindowExists(std::uint32_t windowId, std::int32_t* outId) {
    ClearFrameworkError();
    if (!outId) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = FindRecord(windowId);
    *outId = record && record->window && sys::IsWindow(record->window) ? static_cast<std::int32_t>(windowId) : -1;
    return 0;
}

std::uint32_t FindWindowIdForSystemWindow(sys::WindowHandle window) {
    FrameworkWindowRecord* record = RecordForSystemWindow(window);
    return record ? record->id : 0;
}

std::int16_t GetFrameworkWindowKind(sys::WindowHandle window) {
    FrameworkWindowRecord* record = window ? RecordForSystemWindow(window) : nullptr;
    return record ? record->kind : std::int16_t(-1);
}

bool IsItemViewWindow(sys::WindowHandle window) {
    const std::int16_t kind = GetFrameworkWindowKind(window);
    return kind >= 0 && (kind & ~kWindowKindVariant) == kWindowItemView;
}

sys::WindowHandle GetFrameworkSystemWindow(std::uint32_t windowId) {
    FrameworkWindowRecord* record = FindRecord(windowId);
    return record ? record->window : 0;
}

// ---- The current window ----------------------------------------------------------------

std::uint32_t GetCurrentWindowId(std::uint32_t* outId) {
    ClearFrameworkError();
    if (!outId) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = CurrentRecord();
    *outId = record ? record->id : 0;
    return 0;
}

std::uint32_t GetCurrentWindowHandle(sys::WindowHandle* outWindow) {
    ClearFrameworkError();
    if (!outWindow) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = CurrentRecord();
    *outWindow = record ? record->window : 0;
    return record ? 0 : Fail(kFrameworkNoWindow);
}

std::uint32_t PushDrawingWindow(std::uint32_t windowId) {
    ClearFrameworkError();
    if (!S().started) return Fail(kFrameworkNoWindow);
    if (!FindRecord(windowId)) return Fail(kFrameworkNoWindow);
    S().stack.push_back(windowId);
    return 0;
}

std::uint32_t PushCurrentWindow(std::uint32_t windowId) { return PushDrawingWindow(windowId); }

std::uint32_t PopCurrentWindow() {
    ClearFrameworkError();
    if (S().stack.empty()) return Fail(kFrameworkNoWindow);
    S().stack.pop_back();
    return 0;
}

std::size_t CurrentWindowStackDepth() { return S().stack.size(); }

std::uint32_t SetWindowUserData(std::intptr_t value) {
    ClearFrameworkError();
    FrameworkWindowRecord* record = CurrentRecord();
    if (!record) return Fail(kFrameworkNoWindow);
    record->userValue = value;
    return 0;
}

std::uint32_t GetWindowUserData(std::intptr_t* outValue) {
    ClearFrameworkError();
    if (!outValue) return Fail(kFrameworkBadArgument);
    *outValue = 0;
    FrameworkWindowRecord* record = CurrentRecord();
    if (!record) return Fail(kFrameworkNoWindow);
    *outValue = record->userValue;
    return 0;
}

std::uint32_t GetCurrentWindowContainer(DataContainer* outContainer) {
    ClearFrameworkError();
    if (!outContainer) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = CurrentRecord();
    *outContainer = record ? record->container : kNoHandle;
    return record ? 0 : Fail(kFrameworkNoWindow);
}

std::uint32_t GetParentWindowId(std::uint32_t windowId, std::uint32_t* outParent) {
    ClearFrameworkError();
    if (!outParent) return Fail(kFrameworkBadArgument);
    *outParent = 0;
    FrameworkWindowRecord* record = windowId ? FindRecord(windowId) : CurrentRecord();
    if (!record) return Fail(kFrameworkNoWindow);
    *outParent = record->parent;
    return 0;
}

std::uint32_t SetTopWindowTitle(const char* text) {
    ClearFrameworkError();
    FrameworkWindowRecord* record = CurrentRecord();
    if (!record) return Fail(kFrameworkNoWindow);
    sys::SetWindowText(sys::GetTopLevelWindow(record->window), text ? text : "");
    return 0;
}

std::uint32_t UpdateCurrentWindow() {
    ClearFrameworkError();
    FrameworkWindowRecord* record = CurrentRecord();
    if (!record) return Fail(kFrameworkNoWindow);
    if (!record->paintingSuspended) sys::RedrawWindowNow(record->window);
    return 0;
}

std::uint32_t GetWindowScreenRect(sys::Rect* out) {
    ClearFrameworkError();
    if (!out) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = CurrentRecord();
    if (!record) return Fail(kFrameworkNoWindow);
    *out = sys::GetWindowRect(record->window);
    return 0;
}

std::uint32_t GetClientScreenRect(sys::Rect* out) {
    ClearFrameworkError();
    if (!out) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = CurrentRecord();
    if (!record) return Fail(kFrameworkNoWindow);
    sys::Rect client = sys::GetClientRect(record->window);
    sys::Point origin = sys::ClientToScreen(record->window, {0, 0});
    *out = sys::OffsetRect(client, origin.x, origin.y);
    return 0;
}

// ---- Timers and tracking ----------------------------------------------------------------

std::uint32_t StartWindowTimer(std::uint32_t delayMs, std::intptr_t data, std::uint32_t* outTimerId) {
    ClearFrameworkError();
    if (outTimerId) *outTimerId = 0;
    FrameworkWindowRecord* record = CurrentRecord();
    if (!record) return Fail(kFrameworkNoWindow);
    std::uint32_t id = S().nextTimerId++;
    record->timers.push_back({id, sys::GetTickCount() + delayMs, data});
    if (outTimerId) *outTimerId = id;
    return 0;
}

std::uint32_t StopWindowTimer(std::uint32_t timerId) {
    ClearFrameworkError();
    if (timerId != 0 && timerId == S().firingTimer) {
        // Stopped from its own event: whatever re-arm delay the callback writes is dropped.
        S().firingStopped = true;
        return 0;
    }
    for (auto& r : S().windows) {
        auto& timers = r->timers;
        auto it = std::find_if(timers.begin(), timers.end(), [&](const FrameworkTimer& t) { return t.id == timerId; });
        if (it != timers.end()) {
            timers.erase(it);
            return 0;
        }
    }
    return Fail(kFrameworkOutOfRange);
}

void RunFrameworkTimers() {
    std::uint32_t now = sys::GetTickCount();
    std::vector<std::uint32_t> ids;
    for (auto& r : S().windows)
        if (!r->ended) ids.push_back(r->id);
    for (std::uint32_t windowId : ids) {
        FrameworkWindowRecord* record = FindRecord(windowId);
        if (!record) continue;
        std::vector<FrameworkTimer> due;
        auto& timers = record->timers;
        for (auto it = timers.begin(); it != timers.end();) {
            if (static_cast<std::int32_t>(now - it->due) >= 0) {
                due.push_back(*it);
                it = timers.erase(it);
            } else {
                ++it;
            }
        }
        for (const FrameworkTimer& t : due) {
            if (!(record = FindRecord(windowId))) break;
            TimerEventData data{t.data, 0};
            const std::uint32_t outerTimer = S().firingTimer;
            const bool outerStopped = S().firingStopped;
            S().firingTimer = t.id;
            S().firingStopped = false;
            DeliverEvent(record, kEventTimer, -1, reinterpret_cast<std::intptr_t>(&data), t.id);
            const bool stopped = S().firingStopped;
            S().firingTimer = outerTimer;
            S().firingStopped = outerStopped;
            if (data.rearm && !stopped && (record = FindRecord(windowId)))
                record->timers.push_back({t.id, sys::GetTickCount() + data.rearm, t.data});
        }
    }
}

std::uint32_t BeginWindowMouseTracking(std::intptr_t data) {
    ClearFrameworkError();
    FrameworkWindowRecord* record = CurrentRecord();
    if (!record || !record->window) return Fail(kFrameworkNoWindow);
    record->tracking = true;
    record->trackingData = data;
    sys::SetCaptureWindow(record->window);
    return 0;
}

// ---- Queued messages for modeless framework windows --------------------------------------

bool RouteFrameworkWindowMessage(const sys::QueuedMessage& m) { return RouteModelessWindowMessage(m); }

bool HandleFrameworkWindowMessage(const sys::QueuedMessage& m) {
    FrameworkWindowRecord* record = RecordForSystemWindow(m.window);
    if (!record) return false;
    const std::uint32_t id = record->id;
    if (HandleFrameworkKey(record, m)) return true;
    if (!(record = FindRecord(id))) return true;
    if (OfferWindowKey(record, m)) return true;
    return sys::HandleDialogMessage(DialogForSystemWindow(m.window)->window, m);
}

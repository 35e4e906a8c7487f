// "ZFPalette" windows and the update broadcast.
#include "ui/palette.h"

#include <map>

#include "callbacks/callback_registry.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/controls/dialog_template.h"
#include "system/window/messages.h"
#include "ui/framework.h"
#include "ui/framework_internal.h"
#include "ui/plain_dialogs.h"

namespace {

struct PaletteState {
    sys::WindowProcedure procedure = nullptr;
    bool dialog = false;  // made from a template: its controls work as a dialog's
    bool committedByClick = false;  // the click already asked; the deactivation does not ask again
};

std::map<sys::WindowHandle, PaletteState> gPalettes;
std::uint16_t gPendingUpdates = 0;
PaletteQuestionProc gQuestion = nullptr;
bool gRegistered = false;
sys::AcceleratorHandle gPaletteTable = 0;
sys::WindowHandle gFocusedPalette = 0;
// The procedure of a palette being made, for the messages of its creation.
sys::WindowProcedure gPendingProcedure = nullptr;
bool gPendingDialog = false;
constexpr std::uint32_t kMessageReactivate = 0x7F8;  // posted to a palette that refused to let go

sys::LResult Forward(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) {
    auto it = gPalettes.find(w);
    if (it == gPalettes.end() && (gPendingProcedure || gPendingDialog)) {
        it = gPalettes.emplace(w, PaletteState{gPendingProcedure, gPendingDialog, false}).first;
        gPendingProcedure = nullptr;
        gPendingDialog = false;
    }
    if (it != gPalettes.end() && it->second.procedure) return it->second.procedure(w, m, wp, lp);
    if (it != gPalettes.end() && it->second.dialog) return sys::DefaultDialogProcedure(w, m, wp, lp);
    return sys::DefaultWindowProcedure(w, m, wp, lp);
}

// 2027 then, unless it refuses, 2026 with 0; true when the palette keeps the activation.
bool AskToCommit(sys::WindowHandle palette) {
    if (sys::SendWindowMessage(palette, kMessagePaletteCommit, 0, 0) != 0) return true;
    sys::SendWindowMessage(palette, kMessagePaletteRefresh, 0, 0);
    return false;
}

// A palette that the active window (a dialog) owns works while the dialog runs.
bool OwnedByActiveWindow(sys::WindowHandle w) {
    const sys::WindowHandle active = sys::GetActiveWindow();
    for (sys::WindowHandle owner = sys::GetOwnerWindow(w); owner; owner = sys::GetOwnerWindow(owner))
        if (owner == active) return true;
    return false;
}

// Commands 1 and 2 are OK and Cancel when a menu or an accelerator sends
// them, when a button or static does, and when Return or Escape presses
// items 1 and 2 whatever they are (the press comes as a click, code 0). A
// list, pop-up or field that is item 1 or 2 of its palette also sends its
// own notifications under that id (codes other than 0): those are not OK
// or Cancel and leave the focus where it is.
bool IsOkOrCancel(sys::WindowHandle sender, std::uint16_t code) {
    if (sender == 0 || code == sys::kButtonClicked) return true;
    const std::string name = sys::GetWindowClassName(sender);
    return name == sys::kButtonClass || name == sys::kStaticClass;
}

sys::LResult PaletteProc(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) {
    switch (m) {
    case sys::kMessageMouseActivate: {
        // A modal dialog or alert owns the activation and the input until it
        // ends: the palettes neither take it nor ask to commit meanwhile.
        if (sys::IsModalLoopRunning() && !OwnedByActiveWindow(w)) return sys::kMouseNoActivateAndEat;
        const sys::WindowHandle previous = sys::GetActiveWindow();
        if (previous != w && previous != 0 && gPalettes.count(previous)) {
            if (AskToCommit(previous)) return sys::kMouseNoActivateAndEat;
            gPalettes[previous].committedByClick = true;
        }
        break;
    }
    case sys::kMessageActivate:
        if (sys::LowWord(wp) == sys::kActivateInactive) {
            PaletteState& state = gPalettes[w];
            const sys::WindowHandle other = static_cast<sys::WindowHandle>(lp);
            if (state.committedByClick) {
                state.committedByClick = false;
            } else if (other != 0 && sys::IsWindowVisible(other) && !sys::IsModalLoopRunning() && AskToCommit(w)) {
                sys::PostWindowMessage(w, kMessageReactivate, 0, 0);
            }
        }
        break;
    case kMessageReactivate:
        if (!sys::IsModalLoopRunning()) sys::SetActiveWindow(w);
        return 0;
    case sys::kMessageCommand: {
        const std::uint16_t command = sys::LowWord(wp);
        const sys::WindowHandle focus = sys::GetFocusWindow();
        if ((command == 1 || command == 2) && IsOkOrCancel(static_cast<sys::WindowHandle>(lp), sys::HighWord(wp)) && focus != 0 &&
            (focus == w || sys::IsChildWindow(w, focus))) {
            // The palette acts on the command first (Escape puts its values
            // back), so that the focus leaving it finds nothing to commit.
            const sys::LResult result = Forward(w, m, wp, lp);
            const sys::WindowHandle parent = sys::GetOwnerWindow(w);
            if (parent) sys::SetFocusWindow(parent);
            return result;
        }
        break;
    }
    case sys::kMessageNcDestroy: {
        const sys::LResult result = Forward(w, m, wp, lp);
        // A template palette's dialog data goes with it whatever its procedure did.
        if (sys::IsDialogWindow(w)) sys::DefaultDialogProcedure(w, m, wp, lp);
        gPalettes.erase(w);
        return result;
    }
    }
    return Forward(w, m, wp, lp);
}

std::vector<sys::WindowHandle> PaletteWindows() {
    std::vector<sys::WindowHandle> palettes;
    for (sys::WindowHandle w : sys::GetTopLevelWindows())
        if (IsFloatingPalette(w)) palettes.push_back(w);
    return palettes;
}

}  // namespace

bool RegisterPaletteClass(std::uintptr_t instance) {
    sys::WindowClass existing;
    if (sys::GetWindowClassInfo(kPaletteClass, &existing)) return true;
    sys::WindowClass c;
    c.name = kPaletteClass;
    c.style = sys::kClassStyleDoubleClicks;
    c.procedure = PaletteProc;
    c.instance = instance;
    c.background = sys::ClassBackground::System(sys::kColorButtonFace);
    gRegistered = sys::RegisterWindowClass(c) != 0;
    return gRegistered;
}

void UnregisterPaletteClass(std::uintptr_t instance) {
    if (gRegistered) sys::UnregisterWindowClass(kPaletteClass, instance);
    gRegistered = false;
}

sys::WindowHandle CreatePaletteDialog(sys::DialogTemplate& dialog, sys::WindowHandle owner,
                                      sys::DialogProcedure procedure) {
    if (dialog.windowClass.IsNone()) {
        if (!RegisterPaletteClass(0)) return 0;
        dialog.windowClass = sys::NameOrOrdinal::Name(kPaletteClass);
    }
    gPendingDialog = true;
    const sys::WindowHandle w = sys::CreateDialogFromTemplate(dialog, owner, procedure, 0);
    gPendingDialog = false;
    if (w != 0 && sys::GetWindowClassName(w) == kPaletteClass) gPalettes[w].dialog = true;
    return w;
}

sys::WindowHandle CreatePaletteWindow(std::uintptr_t instance, std::int32_t templateId, sys::WindowHandle parent,
                                      sys::WindowProcedure procedure, std::int32_t paletteId) {
    if (!RegisterPaletteClass(instance)) return 0;
    sys::DialogTemplate palette;
    if (ReadDialogTemplate(static_cast<std::int16_t>(templateId), &palette)) {
        // The template's caption, size and controls in a window of the palette class.
        palette.windowClass = sys::NameOrOrdinal::Name(kPaletteClass);
        palette.exStyle |= sys::kExStyleToolWindow;
        palette.style = (palette.style & ~sys::kStyleChild) | sys::kStylePopup | sys::kStyleCaption;
        gPendingProcedure = procedure;
        gPendingDialog = true;
        const sys::WindowHandle w = sys::CreateDialogFromTemplate(palette, parent, nullptr, 0, instance);
        gPendingProcedure = nullptr;
        gPendingDialog = false;
        if (w == 0) return 0;
        gPalettes[w].procedure = procedure;
        gPalettes[w].dialog = true;
        sys::SetWindowLongValue(w, sys::kLongId, paletteId);
        return w;
    }
    // Without a template: an empty palette the caller fills.
    gPendingProcedure = procedure;
    const sys::WindowHandle w = sys::CreateWindowWithClass(
        sys::kExStyleToolWindow, kPaletteClass, "", sys::kStylePopup | sys::kStyleCaption | sys::kStyleSysMenu,
        sys::kUseDefault, sys::kUseDefault, 200, 150, parent, 0, instance, nullptr);
    gPendingProcedure = nullptr;
    if (w == 0) return 0;
    gPalettes[w].procedure = procedure;
    sys::SetWindowLongValue(w, sys::kLongId, paletteId);
    return w;
}

void AdjustPaletteFrameRect(sys::WindowHandle window, sys::Rect* rect) {
    if (rect == nullptr) return;
    const sys::Rect frame = sys::GetWindowRect(window);
    const sys::Rect client = sys::GetClientRect(window);
    const sys::Point origin = sys::ClientToScreen(window, {0, 0});
    rect->left -= origin.x - frame.left;
    rect->top -= origin.y - frame.top;
    rect->right += frame.right - (origin.x + client.Width());
    rect->bottom += frame.bottom - (origin.y + client.Height());
}

bool IsFloatingPalette(sys::WindowHandle window) {
    if (window == 0 || !sys::IsWindow(window)) return false;
    const bool answer = sys::GetWindowClassName(window) == kPaletteClass;
    return gQuestion ? gQuestion(window, answer) : answer;
}

void SetPaletteQuestionProc(PaletteQuestionProc procedure) { gQuestion = procedure; }

bool AskModulesWhetherPalette(sys::WindowHandle window, bool answer) {
    PaletteQuestionCallbackRecord record{{0, 0}, window, static_cast<std::int16_t>(answer ? 1 : 0)};
    DispatchModuleCallback(kTargetEveryone, kCallbackPaletteQuestion, &record);
    return record.answer != 0;
}

sys::WindowHandle DeactivateActivePalette() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    if (!IsFloatingPalette(active)) return 0;
    sys::SendWindowMessage(active, sys::kMessageActivate, sys::kActivateInactive, 0);
    return active;
}

void SetFocusedPaletteWindow(sys::WindowHandle palette) { gFocusedPalette = palette; }

sys::WindowHandle FocusedPaletteWindow() {
    // A palette closed with its field focused leaves no target behind.
    if (gFocusedPalette != 0 && !sys::IsWindow(gFocusedPalette)) gFocusedPalette = 0;
    return gFocusedPalette;
}

void SendToPalettes(std::uint32_t message, sys::WParam wParam, sys::LParam lParam, bool post) {
    for (sys::WindowHandle w : PaletteWindows()) {
        if (post) sys::PostWindowMessage(w, message, wParam, lParam);
        else sys::SendWindowMessage(w, message, wParam, lParam);
    }
}

void SetPaletteAcceleratorTable(sys::AcceleratorHandle table) { gPaletteTable = table; }
sys::AcceleratorHandle GetPaletteAcceleratorTable() { return gPaletteTable; }

bool RouteModelessWindowMessage(const sys::QueuedMessage& m) {
    const sys::WindowHandle active = sys::GetActiveWindow();
    if (active == 0 || m.window == 0) return false;
    if (m.window != active && !sys::IsChildWindow(active, m.window)) return false;
    FrameworkWindowRecord* record = nullptr;
    if (IsDialogFrameworkStarted())
        if (const std::uint32_t id = FindWindowIdForSystemWindow(active)) record = FindRecord(id);
    if (record && record->window != active) record = nullptr;
    const bool modeless = record && (record->kind == kWindowModeless || record->kind == kWindowPalette);
    const bool palette = IsFloatingPalette(active);
    if (!palette && !modeless) return false;
    if (palette && gPaletteTable && sys::TranslateAcceleratorMessage(active, gPaletteTable, m)) return true;
    if (record) return HandleFrameworkWindowMessage(m);
    return sys::HandleDialogMessage(active, m);
}

std::uint16_t QueueUpdateBroadcast(std::uint16_t flags) {
    gPendingUpdates |= flags;
    return gPendingUpdates;
}

std::uint16_t GetPendingUpdates() { return gPendingUpdates; }

void BroadcastPendingUpdates() {
    std::uint16_t flags = gPendingUpdates;
    if (flags == 0) return;
    gPendingUpdates = 0;
    // Palettes that test only the general flag still hear of lists and the like.
    if (flags > 7) flags |= kUpdateGeneral;
    for (sys::WindowHandle w : PaletteWindows())
        if (sys::GetWindowClassName(w) == kPaletteClass) sys::SendWindowMessage(w, kMessagePaletteRefresh, flags, 0);
    if (!IsDialogFrameworkStarted()) return;
    std::vector<std::uint32_t> ids;
    if (auto* windows = FrameworkWindows())
        for (const auto& record : *windows)
            if (record && !record->ended) ids.push_back(record->id);
    for (std::uint32_t id : ids) {
        std::int32_t result = 0;
        SendDialogEvent(id, kEventUpdate, -1, flags, 0, &result);
    }
}

void SubclassPaletteComboBox(sys::WindowHandle) {}

#include "shell/palette_shortcuts.h"

#include <cstddef>

#include "editing/current_tool.h"
#include "editing/point_editing.h"
#include "editing/point_types.h"
#include "editing/undo_state.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/marching_outline.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "ui/framework.h"
#include "ui/modeless_slots.h"

namespace {

DialogEventCallback gCallbacks[kShortcutWindowCount] = {};
std::uint32_t gWindowIds[kShortcutWindowCount] = {};

bool IsOpen(ShortcutWindow window) { return GetShortcutWindowId(window) != 0; }

// The window runs the owner's callback through this one, which forgets its
// id when it ends: a later window may be given the same id.
template <ShortcutWindow W>
void Forward(DialogEventRecord* event) {
    if (gCallbacks[W]) gCallbacks[W](event);
    if (event->event == kEventWindowEnds) gWindowIds[W] = 0;
}

constexpr DialogEventCallback kForwarders[kShortcutWindowCount] = {
    Forward<kShortcutToolPalette>,  Forward<kShortcutStyleSheetsPalette>, Forward<kShortcutTrapInfoPalette>,
    Forward<kShortcutListsPalette>, Forward<kShortcutUsageDialog>,        Forward<kShortcutFindChangeDialog>};

bool Open(ShortcutWindow window, std::intptr_t parameter = 0) {
    if (IsOpen(window)) return true;
    if (gCallbacks[window] == nullptr) return false;
    std::uint32_t id = 0;
    if (OpenDialogFromCallback(kForwarders[window], parameter, &id) != kFrameworkOk || id == 0) return false;
    // A modal window has run and ended by now: there is nothing to remember.
    if (GetFrameworkSystemWindow(id) != 0) gWindowIds[window] = id;
    return true;
}

// The window's callback hears the close request (and clears its shown bit)
// before the framework closes it.
void Close(ShortcutWindow window) {
    const std::uint32_t id = GetShortcutWindowId(window);
    if (id == 0 || PushCurrentWindow(id) != kFrameworkOk) return;
    bool closed = false;
    CloseCurrentDialog(kCloseCancel, 0, &closed);
    PopCurrentWindow();
    if (closed) gWindowIds[window] = 0;
}

// Showing opens the window unless it is open; the preference bit alone may
// say shown for a window a start without its palettes never opened.
void Toggle(ShortcutWindow window, bool show) {
    if (!show) Close(window);
    else Open(window);
}

void SendToWindow(ShortcutWindow window, std::uint32_t event, std::intptr_t data1) {
    if (const std::uint32_t id = GetShortcutWindowId(window)) SendDialogEvent(id, event, -1, data1, 0, nullptr);
}

// The start-up opens the palettes the preferences show through the same
// callbacks, so that their windows are known here.
template <ShortcutWindow W>
void OpenAtStartup() {
    Open(W);
}

constexpr StartupPalette StartupPaletteOf(ShortcutWindow window) {
    switch (window) {
        case kShortcutToolPalette: return kStartupToolPalette;
        case kShortcutStyleSheetsPalette: return kStartupStyleSheets;
        case kShortcutTrapInfoPalette: return kStartupTrapInformation;
        case kShortcutListsPalette: return kStartupLists;
        default: return kStartupPaletteCount;
    }
}

constexpr StartupPaletteOpener kStartupOpeners[kShortcutWindowCount] = {
    OpenAtStartup<kShortcutToolPalette>, OpenAtStartup<kShortcutStyleSheetsPalette>,
    OpenAtStartup<kShortcutTrapInfoPalette>, OpenAtStartup<kShortcutListsPalette>, nullptr, nullptr};

// The tool palette is shown; the next press steps through its tools.
std::int32_t StepTool(bool previous) {
    if (!IsOpen(kShortcutToolPalette)) {
        ToggleToolPalette(true);
        return 0;
    }
    SendToWindow(kShortcutToolPalette, kEventBringForward, previous ? 1 : 0);
    return kShortcutUpdate;
}

// F2 and Shift+F2: the Usage dialog opened on that tab; an open dialog
// hears the request (it closes itself when it shows that tab already).
void UsageTab(std::int32_t tab) {
    if (!CurrentDocument || CurrentDocumentSlot < 0) return;
    if (IsOpen(kShortcutUsageDialog)) {
        SendToWindow(kShortcutUsageDialog, kEventTabRequest, tab);
        return;
    }
    const UsageOpening opening{tab, kUsageMenuFlags};
    Open(kShortcutUsageDialog, reinterpret_cast<std::intptr_t>(&opening));
}

// Shift+Ctrl+A: every point of the path being edited on the current item
// (its shape, clipping or runaround path, as the edit mode chooses).
void SelectAllPathPoints() {
    ItemRecord* item = CurrentItem;
    if (!CurrentDocument || CurrentDocumentSlot < 0 || !item) return;
    std::uint8_t kind = 0;
    if (GetEditablePath(item, &kind) == kNoHandle) return;
    PrepareUndo(kUndoNothing);
    SetSpreadOrigin(GetItemSpreadIndex(item));
    SetAllPathPointsSelected(item, 1);
}

}  // namespace

void SetShortcutWindowCallback(ShortcutWindow window, DialogEventCallback callback) {
    if (window < 0 || window >= kShortcutWindowCount) return;
    gCallbacks[window] = callback;
    const StartupPalette palette = StartupPaletteOf(window);
    if (palette != kStartupPaletteCount) SetStartupPaletteOpener(palette, callback ? kStartupOpeners[window] : nullptr);
}

DialogEventCallback GetShortcutWindowCallback(ShortcutWindow window) {
    return window < 0 || window >= kShortcutWindowCount ? nullptr : gCallbacks[window];
}

std::uint32_t GetShortcutWindowId(ShortcutWindow window) {
    if (window < 0 || window >= kShortcutWindowCount) return 0;
    std::uint32_t& id = gWindowIds[window];
    std::int32_t exists = -1;
    if (id != 0 && (WindowExists(id, &exists) != kFrameworkOk || exists != static_cast<std::int32_t>(id))) id = 0;
    return id;
}

bool OpenShortcutWindow(ShortcutWindow window, std::intptr_t parameter) {
    if (window < 0 || window >= kShortcutWindowCount) return false;
    return Open(window, parameter);
}

void ToggleToolPalette(bool show) { Toggle(kShortcutToolPalette, show); }
void ToggleStyleSheetsPalette(bool show) { Toggle(kShortcutStyleSheetsPalette, show); }
void ToggleTrapInfoPalette(bool show) { Toggle(kShortcutTrapInfoPalette, show); }
void ToggleListsPalette(bool show) { Toggle(kShortcutListsPalette, show); }

void ShowFindChange(std::int16_t mode) {
    if (mode < 0) {
        Close(kShortcutFindChangeDialog);
        return;
    }
    if (mode > 0) Open(kShortcutFindChangeDialog);
    SendToWindow(kShortcutFindChangeDialog, kEventBringForward, 0);
}

std::int32_t HandlePaletteShortcut(std::uint16_t command) {
    switch (command) {
        case kCommandToolPalette:
            ToggleToolPalette(!IsOpen(kShortcutToolPalette));
            return 0;
        case kCommandTrapInfoPalette:
            ToggleTrapInfoPalette(!IsOpen(kShortcutTrapInfoPalette));
            return 0;
        case kCommandNextTool: return StepTool(false);
        case kCommandPreviousTool: return StepTool(true);
        case kCommandItemOrContentTool: {
            // The tool's displays on the selection move with it; the link mark stays as it is.
            const bool linkMarked = CurrentDocument && (CurrentDocument->documentFlags & kWindowFlagMarchingOutline);
            SetCurrentTool(CurrentTool == kToolContent ? kToolItem : kToolContent, linkMarked ? 1 : 0);
            ToggleToolPalette(true);
            return kShortcutUpdate;
        }
        case kCommandSelectAllPoints: SelectAllPathPoints(); return kShortcutUpdate;
        case kCommandUsageSecondTab: UsageTab(1); return kShortcutUpdate;
        case kCommandUsageFirstTab: UsageTab(0); return kShortcutUpdate;
        case kCommandCloseFindChange: ShowFindChange(-1); return kShortcutUpdate;
        default: return kShortcutNotHandled;
    }
}

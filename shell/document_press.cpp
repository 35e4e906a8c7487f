#include "shell/document_press.h"

#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_checks.h"
#include "model/layout_thumbnails.h"
#include "model/selection.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "shell/command_dispatch.h"
#include "shell/content_click.h"
#include "shell/cursor_choice.h"
#include "shell/frame_window.h"
#include "shell/item_menu_mask.h"
#include "shell/mouse_location.h"
#include "shell/press_scrolling.h"
#include "shell/scroll_bars.h"
#include "system/menu/menu_tracking.h"
#include "text/story.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/menu_utilities.h"
#include "ui/palette.h"
#include "ui/program_frame.h"

namespace {

sys::MenuHandle gPendingMenu = 0;

// The document's port is current for the time of the press.
class PressPortScope {
public:
    explicit PressPortScope(std::int16_t slot) : previous_(CurrentPort()), port_(GetDocumentPort(slot)) {
        if (port_) SetCurrentPort(port_);
    }
    ~PressPortScope() {
        if (port_) {
            ResetViewOrigin();
            SetCurrentPort(previous_);
        }
    }
    PressPortScope(const PressPortScope&) = delete;
    PressPortScope& operator=(const PressPortScope&) = delete;
    bool open() const { return port_ != nullptr; }

private:
    GraphicsPort* previous_;
    GraphicsPort* port_;
};

bool InThumbnailsView() { return CurrentDocument->settings.displayFlags & kViewThumbnails; }

// The press point in port pixels and whether it lies in the view.
bool PressInView(ShortRect* view) {
    const QueueEventRecord& event = GetCurrentEvent();
    ShortPoint point{event.h, event.v};
    ResetViewOrigin();
    ScreenPointToPort(&point);
    GetDocViewRect(view);
    return IsPointInShortRect(PackShortPoint(point.h, point.v), *view);
}

// The hit lies in the chain of the current item (of each member of a
// current selection group).
bool InCurrentChain(ItemRecord* hit) {
    if (GroupRecord* group = AsGroup(CurrentItem)) {
        for (std::int16_t i = 0; i < group->memberCount; i++)
            if (!IsInSameTextChain(GetGroupMember(group, i), hit)) return false;
        return group->memberCount > 0;
    }
    return IsInSameTextChain(CurrentItem, hit);
}

// The context menu's selection: tools other than the Item tool take the
// item itself; the Item tool (and the Content tool leaving the current
// chain) selects as a press would, Shift toggling the item in the multiple
// selection. True when the hit item was made current directly.
bool SelectForContextMenu(ItemRecord* hit) {
    const bool direct = CurrentTool != kToolItem &&
                        !(CurrentTool == kToolContent && CurrentItem && !InCurrentChain(hit));
    if (direct) {
        SetCurrentItem(hit);
        return true;
    }
    if ((GetCurrentEvent().modifiers & kModifierShift) == 0) {
        if (!CurrentItem || !IsItemInGroup(hit, CurrentItem)) SelectItem(hit);
        return false;
    }
    AddToSelection(hit);
    return false;
}

// With the Content tool a right click in a text box places the caret there
// (a click inside the selection keeps it, for the menu's Cut and Copy).
void PlaceCaretForContextMenu(ItemRecord* hit, bool direct) {
    if (CurrentTool != kToolContent || !AsTextBox(hit)) return;
    const bool caretOnly = IsSelectionEmpty(GetBoxStory(hit));
    if (!direct && !(CurrentItem && CurrentItem->kind != kItemGroup && caretOnly)) return;
    const TextPressHandler press = GetTextPressHandler();
    if (press) press(true);
}

// The item under the point, selected; null when the point is on no item
// of a spread in view.
ItemRecord* SelectUnderPoint(std::int16_t slot, sys::Point screen) {
    if (InThumbnailsView()) return nullptr;
    const PressPortScope port(slot);
    if (!port.open()) return nullptr;
    QueueEventRecord& event = GetCurrentEvent();
    const QueueEventRecord saved = event;
    event.h = static_cast<std::int16_t>(screen.x);
    event.v = static_cast<std::int16_t>(screen.y);
    ItemRecord* hit = nullptr;
    if (LocateSpreadUnderMouse(false) && IsSpreadInView(static_cast<std::int16_t>(MousePageLocation.spreadIndex))) {
        SetSpreadOrigin(static_cast<std::int16_t>(MousePageLocation.spreadIndex));
        hit = FindItemAtPoint(nullptr, true);
        if (hit) PlaceCaretForContextMenu(hit, SelectForContextMenu(hit));
    }
    event = saved;
    return hit;
}

}  // namespace

void HandleDocumentPress(sys::WindowHandle window, std::int16_t slot) {
    if (!CurrentDocument) return;
    const PressPortScope port(slot);
    if (!port.open()) return;
    ShortRect view;
    const bool inView = PressInView(&view);
    const QueueEventRecord& event = GetCurrentEvent();
    // A drag past the view's edge starts with the first line step.
    ResetScrollSteps();
    if (inView && WantsAltGrabber(&event, true)) {
        TrackGrabberPress(window, {event.h, event.v});
    } else if (InThumbnailsView() && !IsDocumentEditingLocked()) {
        if (inView) TrackThumbnailPageDrag(window, {event.h, event.v}, event.modifiers);
    } else {
        sys::SetFocusWindow(window);
        if (inView) {
            if (!LocateSpreadUnderMouse(false)) return;
            SetSpreadOrigin(static_cast<std::int16_t>(MousePageLocation.spreadIndex));
            HandleContentClick(CurrentTool == kToolZoom || WantsSpaceZoom(&event, false) ? kToolZoom : CurrentTool);
            // The Item menu's state follows the selection the press left,
            // whether or not an item is still selected.
            ComputeItemMenuState();
            ResetViewOrigin();
        } else {
            const sys::Point client = sys::ScreenToClient(window, {event.h, event.v});
            HandleRulerPress({static_cast<std::int16_t>(client.x), static_cast<std::int16_t>(client.y)});
        }
    }
    AdjustMenus(0);
    QueueUpdateBroadcast(1);
}

sys::MenuHandle BuildDocumentContextMenu(sys::MenuHandle menuBar, bool itemHit) {
    const sys::MenuHandle menu = sys::NewPopupMenu();
    if (menu == 0) return 0;
    for (std::uint16_t command : kContextMenuCommands) {
        bool found = false;
        std::string text = menuBar != 0 ? sys::GetMenuString(menuBar, command, sys::kMenuByCommand, &found) : "";
        if (!found) {
            sys::AppendMenuItem(menu, sys::kMenuSeparator, 0, "");
            continue;
        }
        std::int32_t flags = sys::GetMenuState(menuBar, command, sys::kMenuByCommand);
        if (flags < 0) flags = 0;
        flags &= ~static_cast<std::int32_t>(sys::kMenuPopup | sys::kMenuHilite | 0xFF00);
        if (command == kCommandModify && !itemHit) flags |= static_cast<std::int32_t>(sys::kMenuGrayed);
        // The shortcut stands right-aligned after a backspace in the bar.
        if (const std::size_t cut = text.find('\b'); cut != std::string::npos) text.resize(cut);
        sys::AppendMenuItem(menu, static_cast<std::uint32_t>(flags), command, text);
    }
    return menu;
}

void ShowDocumentContextMenu(sys::WindowHandle window, std::int16_t slot, sys::Point screen) {
    if (gPendingMenu != 0) {
        sys::DestroyMenu(gPendingMenu);
        gPendingMenu = 0;
    }
    if (GetActiveDocumentWindow() != window) {
        if (sys::WindowHandle client = GetMdiClientWindow())
            sys::SendWindowMessage(client, sys::kMessageMdiActivate, window, 0);
    }
    if (!CurrentDocument) return;
    ItemRecord* hit = SelectUnderPoint(slot, screen);
    AdjustMenus(0);
    const sys::MenuHandle menu = BuildDocumentContextMenu(GetMainMenuBar(), hit != nullptr);
    if (menu == 0) return;
    gPendingMenu = menu;
    sys::TrackPopupMenu(menu, sys::kTrackRightButton, screen.x, screen.y, GetFrameWindow());
    if (gPendingMenu == menu) {
        sys::DestroyMenu(menu);
        gPendingMenu = 0;
    }
}

sys::MenuHandle GetPendingContextMenu() { return gPendingMenu; }

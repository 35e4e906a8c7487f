#include "editing/master_view.h"

#include <array>

#include "editing/current_tool.h"
#include "editing/text_undo.h"
#include "model/document.h"
#include "model/document_view_hooks.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/layout_palette.h"
#include "model/marching_outline.h"
#include "model/master_apply.h"
#include "model/model_strings.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/tool_display.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "system/window/window.h"
#include "text/reflow.h"
#include "ui/busy_cursor.h"
#include "ui/command_handlers.h"
#include "ui/document_windows.h"
#include "ui/pending_error.h"

namespace {

// Bits of the saved view word while a master is shown.
constexpr std::uint16_t kSavedFitInWindow = 0x0001;
constexpr std::uint16_t kSavedThumbnails = 0x0002;

// The item selected on the pages when the master was shown, by slot: a
// master view may not outlive its window, and the item is looked up again
// by reference.
std::array<ItemRef, 64> gSavedSelection{};

ItemRef& SavedSelection() {
    const std::size_t slot = CurrentDocumentSlot >= 0 ? static_cast<std::size_t>(CurrentDocumentSlot) : 0;
    return gSavedSelection[slot % gSavedSelection.size()];
}

DocumentSettings& Settings() { return CurrentDocument->settings; }
bool ViewFlag(std::uint16_t bit) { return (Settings().displayFlags & bit) != 0; }
void SetViewFlag(std::uint16_t bit, bool on) {
    Settings().displayFlags =
        static_cast<std::uint16_t>(on ? Settings().displayFlags | bit : Settings().displayFlags & ~bit);
}

Fixed SavedScale() { return static_cast<Fixed>(CurrentDocument->savedView[0]); }

void ShowMasterError(std::int16_t message) {
    if (message == kMessageGroupAcrossMasterPages) SetCurrentTool(kToolItem, 0);
    if (ItemRecord* culprit = CurrentItem) {
        ShortRect item, view;
        SetSpreadOrigin(GetItemSpreadIndex(culprit));
        GetItemScreenRect(culprit, &item, false, 0);
        ResetViewOrigin();
        GetDocViewRect(&view);
        if (item.right <= view.left || item.left >= view.right || item.bottom <= view.top || item.top >= view.bottom)
            ViewScrollItemIntoView(culprit);
    }
    AlertErrorCode(message);
    GetToolDisplayServices().computeItemMenuState();
    AdjustMenus(1);
}

}  // namespace

std::int16_t SetMasterPageView(std::int16_t master, bool redraw) {
    if (!CurrentDocument) return kMasterViewDone;
    const bool inMaster = CurrentDocument->masterView != 0;
    if (!inMaster && master == 0) return kMasterViewDone;
    PrepareUndo(kUndoNothing);
    // A link being made does not survive the switch.
    CurrentDocument->documentFlags = static_cast<std::uint16_t>(CurrentDocument->documentFlags & ~kWindowFlagMarchingOutline);
    CurrentDocument->outlinedItem = kNoItem;
    std::int16_t result = kMasterViewDone;
    const std::int16_t masters = Settings().masterSpreadCount;
    if (!inMaster) {
        // The view of the pages, kept for the way back.
        const bool thumbnails = ViewFlag(kViewThumbnails);
        CurrentDocument->savedViewWord = static_cast<std::uint16_t>(thumbnails ? kSavedThumbnails : 0);
        SavedSelection() = CurrentDocument->currentItem;
        const std::int32_t scrollV = CurrentDocument->scrollV;
        const std::int16_t scrollH = CurrentDocument->scrollH;
        // Masters are never shown as thumbnails.
        if (thumbnails && SavedScale() > 0) ViewZoom(SavedScale(), kZoomKeepTopLeft, nullptr);
        CurrentDocument->savedView[1] = static_cast<std::uint32_t>(scrollV);
        CurrentDocument->savedView[2] = static_cast<std::uint16_t>(scrollH);
        CurrentDocument->masterSwitchFlag = CurrentDocument->changeFlags;
        SetCurrentItem(nullptr);
        if (ViewFlag(kViewFitInWindow)) CurrentDocument->savedViewWord |= kSavedFitInWindow;
        SetViewFlag(kViewThumbnails, false);
        CurrentDocument->savedView[0] = static_cast<std::uint32_t>(Settings().viewScale);
        CurrentDocument->scrollH = 0;
        CurrentDocument->scrollV = 0;
        const std::uint8_t changes = CurrentDocument->changeFlags;
        const bool entered = EnterMasterView(static_cast<std::uint16_t>(master));
        CurrentDocument->changeFlags = changes;
        if (!entered) return kMasterViewNoReferenceCopy;
        CurrentDocument->currentSpread = static_cast<std::int16_t>(CurrentDocument->currentSpread + masters);
    } else {
        SetCurrentItem(nullptr);
        SetCursorById(-1);
        // The master is checked here, quietly, so that its message comes
        // once and after its culprit is selected and in view.
        NumberMasterItems(GetSpreadListEntry(CurrentDocument->shownMasterPage - 1));
        if (const std::int16_t broken = ValidateMasterPage(false); broken != 0) {
            SetCursorById(kCursorIdArrow);
            ShowMasterError(broken);
            return broken;
        }
        const std::int16_t left = LeaveMasterView();
        if (left == kMessageLinkAcrossMasterPages || left == kMessageGroupAcrossMasterPages) {
            SetCursorById(kCursorIdArrow);
            return left;
        }
        SetCursorById(kCursorIdArrow);
        if (left != 0) {
            // The view goes back all the same; the user learns that some
            // pages did not receive the master's changes.
            AlertErrorCode(left);
            result = kMasterViewPagesNotUpdated;
        }
        // The view of the pages comes back, also on the way to another
        // master: each master is shown as the pages were when the first
        // was, and a master is never shown as thumbnails.
        const std::uint16_t saved = CurrentDocument->savedViewWord;
        const bool thumbnails = (saved & kSavedThumbnails) != 0;
        SetViewFlag(kViewFitInWindow, (saved & kSavedFitInWindow) != 0);
        SetViewFlag(kViewThumbnails, master == 0 && thumbnails);
        const Fixed scale = master == 0 && thumbnails ? kZoomThumbnails : SavedScale();
        if (scale != 0) ViewZoom(scale, kZoomKeepTopLeft, nullptr);
        CurrentDocument->scrollV = static_cast<std::int32_t>(CurrentDocument->savedView[1]);
        CurrentDocument->scrollH = static_cast<std::int16_t>(CurrentDocument->savedView[2] & 0xFFFF);
        if (master != 0) {
            const bool entered = EnterMasterView(static_cast<std::uint16_t>(master));
            if (!entered) {
                // Back on the pages with nothing shown.
                SetViewFlag(kViewThumbnails, thumbnails);
                CurrentDocument->currentSpread = static_cast<std::int16_t>(CurrentDocument->currentSpread - masters);
                master = 0;
                result = kMasterViewNoReferenceCopy;
            }
        } else {
            CurrentDocument->currentSpread = static_cast<std::int16_t>(CurrentDocument->currentSpread - masters);
        }
        ReflowChangedText(0);
    }
    // The whole view, rulers too, shows the other spreads.
    ShortRect view;
    GetDocViewRect(&view);
    const std::int16_t ruler = ViewFlag(kViewRulersShown) ? GetRulerWidth() : 0;
    view.left = static_cast<std::int16_t>(view.left - ruler);
    view.top = static_cast<std::int16_t>(view.top - ruler);
    GraphicsPort* kept = CurrentPort();
    if (GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot)) SetCurrentPort(port);
    if (CurrentPort()) InvalidatePortRect(view);
    SetCurrentPort(kept);
    if (CurrentDocument->masterView) {
        if (SpreadRecord* shown = GetSpreadListEntry(CurrentDocument->shownMasterPage - 1))
            ViewScrollToPage(static_cast<std::int16_t>(-shown->firstPageNumber));
    }
    ViewUpdatePageField(0);
    ViewUpdateScrollBars();
    if (redraw) {
        if (const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot)) sys::UpdateWindow(window);
        if (!CurrentDocument->masterView) {
            ItemRecord* again = ViewFlag(kViewThumbnails) ? nullptr : ItemAt(SavedSelection());
            if (again) SetCurrentItem(again);
        }
    }
    if (!CurrentDocument->masterView) SavedSelection() = kNoItem;
    AdjustMenus(0);
    InvalidateLayoutPalette();
    return result;
}

namespace {

// The Document Layout palette, master page deletion and the dialogs below
// the editing code switch the view through the document model.
const bool gInstalled = [] {
    SetMasterPageViewHooks({SetMasterPageView});
    return true;
}();

}  // namespace

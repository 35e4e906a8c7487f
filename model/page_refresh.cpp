#include "model/page_refresh.h"

#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_painting.h"
#include "model/layout_palette.h"
#include "model/mouse_hits.h"
#include "model/preference_records.h"
#include "model/text_reflow_hooks.h"
#include "model/view_state.h"

namespace {

// The palette's invalidation is the model's own; the other steps are installed.
PageRefreshHooks DefaultHooks() {
    PageRefreshHooks hooks;
    hooks.invalidateLayoutPalette = InvalidateLayoutPalette;
    return hooks;
}

PageRefreshHooks Hooks = DefaultHooks();

}  // namespace

PageRefreshHooks GetPageRefreshHooks() { return Hooks; }
void SetPageRefreshHooks(const PageRefreshHooks& hooks) { Hooks = hooks; }

void ShowPageWorkCursor() {
    if (Hooks.showBusyCursor) Hooks.showBusyCursor();
}

bool IsCurrentItemChained() {
    const TextBoxRecord* box = AsTextBox(CurrentItem);
    return box && (box->previousBox != kNoItem || box->nextBox != kNoItem);
}

void RedrawViewForChains(bool chained) {
    if (!CurrentDocument || !chained || (CurrentTool != kToolLinking && CurrentTool != kToolUnlinking)) return;
    if (CurrentDocument->settings.displayFlags & kViewThumbnails) return;
    if (Hooks.invalidateView) Hooks.invalidateView();
}

void RefreshViewAfterPageChange(bool reflowText) {
    if (!CurrentDocument) return;
    if (Hooks.reshowAnchoredSelection && CurrentItem && CurrentItem->anchorId != 0) Hooks.reshowAnchoredSelection(0);
    if (reflowText) RequestReflowOfAllSpreads();
    if (Hooks.updateScrollBars) Hooks.updateScrollBars();
    if (Hooks.updatePageField) Hooks.updatePageField(0);
    if (!CurrentItem) LastClickedSpread = -1;
}

void RefreshMenusAndLayoutPalette() {
    if (Hooks.computeItemMenuState) Hooks.computeItemMenuState();
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    if (preferences && (preferences->flags24 & kAppFlagsLayoutPaletteShown) && Hooks.invalidateLayoutPalette) {
        Hooks.invalidateLayoutPalette();
    }
}

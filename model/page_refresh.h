// What a page operation (insertion, deletion, move, copy) asks of the rest
// of the program: the busy cursor as it starts and, as it ends, the whole view repainted while a linking tool shows chains that moved,
// the selection of an anchored current item shown again, the text of every
// document spread reflowed, the scroll bars and the page field, the Item
// menu and the Document Layout palette brought up to date. The model decides
// which of them a change needs; the document window, the item editing code,
// the menus and the palette install what each one does, and until they do
// that step does nothing.
#pragma once

#include <cstdint>

struct PageRefreshHooks {
    void (*showBusyCursor)() = nullptr;                           // as the work starts
    void (*invalidateView)() = nullptr;                           // the whole document view
    void (*reshowAnchoredSelection)(std::uint8_t flag) = nullptr;  // anchored current item
    void (*updateScrollBars)() = nullptr;
    void (*updatePageField)(std::uint16_t code) = nullptr;        // 0: the current page
    void (*computeItemMenuState)() = nullptr;
    void (*invalidateLayoutPalette)() = nullptr;
};
// An installer takes the hooks, sets its own and puts them back.
PageRefreshHooks GetPageRefreshHooks();
void SetPageRefreshHooks(const PageRefreshHooks& hooks);

// The busy cursor, shown when a page operation starts (it appears only
// when the work lasts).
void ShowPageWorkCursor();
// Whether the current item is a text box in a chain (the linking tools then
// show the chains, which a page change can move).
bool IsCurrentItemChained();
// The whole view is repainted when a linking tool is current, the view does
// not show thumbnails and a chain was involved.
void RedrawViewForChains(bool chained);
// What a quiet operation leaves to its caller: the anchored selection, the
// text of all document spreads (with reflowText), the scroll bars and the
// page field, and the spread last clicked when no item is current (its
// index may name another spread now).
void RefreshViewAfterPageChange(bool reflowText);
// The Item-menu state, and the Document Layout palette's page icons when the
// palette is shown (the application preference that keeps it up to date).
void RefreshMenusAndLayoutPalette();

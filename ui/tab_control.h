// Tab controls of framework windows: a dialog item whose pages are framework
// windows of their own (children of the dialog, laid over the item), each
// created from its template the first time it is shown. Switching asks the
// page being left to validate; a refusal keeps it.
//
// Used by the Modify, preferences, style sheet, Print and colour dialogs and,
// through the host interface, by modules.
#pragma once

#include <cstdint>

#include "ui/cell_list.h"
#include "ui/framework.h"

// userData kTabsHidden (3): the pages are laid over the item itself, with no
// row of tabs; only the dialog switches them (SelectTabPage).
constexpr std::intptr_t kTabsHidden = 3;
std::uint32_t CreateTabControl(std::int32_t item, std::intptr_t userData);
// position: kPositionFirst (-2), kPositionLast (-3) or the index to insert before.
// The page's title is its template's caption.
std::uint32_t AddTabPage(std::int32_t tabItem, DialogEventCallback callback, std::int32_t position,
                         std::int16_t templateId, std::intptr_t userData);
// Validates the current page (0x10000000, and its fields); a refusal keeps it.
// The new page is created on first use and hears event 22.
std::uint32_t SelectTabPage(std::int32_t tabItem, std::int32_t page);
// The page's framework window id, 0 before the page was created.
std::uint32_t GetTabPageWindow(std::int32_t tabItem, std::int32_t page, std::uint32_t* outWindow);
inline std::uint32_t GetShownTabPageWindow(std::int32_t tabItem, std::int32_t page, std::uint32_t* outWindow) {
    return GetTabPageWindow(tabItem, page, outWindow);
}
std::uint32_t GetCurrentTabPage(std::int32_t tabItem, std::int32_t* outPage, std::uint32_t* outWindow);
std::uint32_t GetTabPageCount(std::int32_t tabItem, std::int32_t* outCount);
// The page's title (its template's caption).
std::uint32_t GetTabPageTitle(std::int32_t tabItem, std::int32_t page, char* buffer, std::int32_t size);
// Gives a page a title of its own: a Box page for a group, or pages made
// from one template.
std::uint32_t SetTabPageTitle(std::int32_t tabItem, std::int32_t page, const char* title);
// selector bit 0: every page with a window; otherwise the pages that have
// been shown. Stops at the first page that answers 2; *outAnswer is that answer.
constexpr std::uint32_t kAllTabPages = 1;
std::uint32_t SendEventToTabPages(std::int32_t tabItem, std::uint32_t selector, std::uint32_t event,
                                  std::int32_t item, std::intptr_t data1, std::intptr_t data2, std::int32_t* outAnswer);

// The dialog's side of accepting (OK, Apply): validates the current page of
// every tab control of the dialog, then (answering true to go on) hands the
// event to the created pages in page order. A page that refuses stops it.
bool ValidateTabPagesOf(std::uint32_t dialogId);
bool HandOverToTabPages(std::uint32_t dialogId, std::uint32_t event);
// A tab strip's notice to its dialog: the user asks to leave the current page
// (a refusal by the page sets *refuse) or has chosen another tab, which is
// then shown. False when the notice is not about a tab control's strip.
bool HandleTabStripNotify(std::uint32_t dialogId, std::int32_t item, std::int32_t code, bool* refuse);
// Control+Tab and Control+Shift+Tab in a dialog: the next or previous page of its first tab control.
bool StepTabPage(std::uint32_t dialogId, bool forward);

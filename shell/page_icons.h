// The page icons pop-up of the page field: a small button at the field's
// right end opens a row of icons, the document's masters and then its
// pages, from which one is chosen to be shown.
#pragma once

#include <cstdint>
#include <functional>

#include <string>
#include <vector>

#include "system/draw/draw.h"
#include "system/window/window.h"

constexpr std::int16_t kNoIconChosen = 2001;
constexpr std::uint32_t kPageIconsButtonId = 4;
constexpr std::uint32_t kPageIconsListId = 4;
constexpr int kPageIconWidth = 30;
constexpr int kPageIconHeight = 36;
constexpr std::int16_t kBitmapFacingLeftPage = 1202;
constexpr std::int16_t kBitmapFacingRightPage = 1203;
constexpr std::int16_t kBitmapSingleMaster = 1204;
constexpr std::int16_t kBitmapFacingMaster = 1205;
constexpr std::int16_t kBitmapSinglePage = 1206;

// 2001 when the pop-up was open (it is closed then); otherwise the icon
// chosen (2001 for none), after showing its page or master.
std::int16_t ShowPageIconsPopup();
// True while the pop-up is open.
bool IsPageIconsPopupOpen();

// The page field's part: the button placed (made on first use) in the part
// of the field right of its formatting rectangle, which is first pulled in
// so that the button is square; and the button's face.
void PlacePageIconsButton(sys::WindowHandle field);
bool DrawPageIconsButton(sys::WindowHandle field, const void* drawItem);

// The label of an icon (a master's prefix, a page's number text with "*"
// for a section start), in the item rectangle inset by 2.
void DrawPageIconLabel(std::int32_t index, const sys::Rect& rect, sys::DeviceContext dc);
// The lines a page label is drawn in: one when narrower than the available
// width; otherwise shortened around "..." when wider than three widths, then
// broken into lines that each take as many characters as fit.
std::vector<std::string> BreakPageIconLabel(const std::string& text, int available,
                                            const std::function<int(const std::string&)>& width);
// A master's label: its name cut at the first prefix separator ("-") found
// within its first five characters; the whole name when there is none.
std::string PageIconMasterPrefix(const std::string& name);
// The bitmap of an icon: 1204/1205 for a single or facing master, 1206 for
// a page of a single-sided master, else 1202 left of the right-page column
// and 1203 at or right of it.
std::int16_t PageIconBitmap(std::int32_t index);
// The icon count: masters 3 up to the master spread count, then the pages.
std::int32_t CountPageIcons();

sys::LResult PageIconsWindowProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                 sys::LParam lParam);
sys::LResult PageIconsListProc(sys::WindowHandle list, std::uint32_t message, sys::WParam wParam, sys::LParam lParam);
sys::LResult PageIconsButtonProc(sys::WindowHandle button, std::uint32_t message, sys::WParam wParam,
                                 sys::LParam lParam);

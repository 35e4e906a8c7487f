// Menus on the screen: pop-up and context menus, the menu bar of a
// top-level window, owner-drawn entries (measured and drawn by the owner
// window), and accelerator translation, which prepares a window's menus as
// opening them would.
//
// Before a menu opens its owner gets kMessageInitMenu (once per tracking)
// and kMessageInitMenuPopup for each pop-up; kMessageMenuSelect follows the
// highlighted entry, kMessageEnterIdle is sent while the menu waits, and a
// chosen entry arrives as kMessageCommand (posted) unless the caller asks
// for the command back. Greyed and disabled entries can be highlighted but
// never chosen.
#pragma once

#include <cstdint>

#include "system/menu/accelerator.h"
#include "system/menu/menu.h"
#include "system/window/window.h"

namespace sys {

constexpr const char* kMenuWindowClass = "#32768";

// Flags of TrackPopupMenu.
constexpr uint32_t kTrackLeftAlign = 0x0000;
constexpr uint32_t kTrackCenterAlign = 0x0004;
constexpr uint32_t kTrackRightAlign = 0x0008;
constexpr uint32_t kTrackTopAlign = 0x0000;
constexpr uint32_t kTrackVCenterAlign = 0x0010;
constexpr uint32_t kTrackBottomAlign = 0x0020;
constexpr uint32_t kTrackRightButton = 0x0002;
constexpr uint32_t kTrackNoNotify = 0x0080;
constexpr uint32_t kTrackReturnCommand = 0x0100;

// Shows a pop-up menu at a screen point and tracks it until an entry is
// chosen or the menu is dismissed. With kTrackReturnCommand the answer is the
// command chosen (0 for none) and nothing is posted; otherwise the answer is
// nonzero when the menu was shown, and a choice is posted to the owner.
int32_t TrackPopupMenu(MenuHandle menu, uint32_t flags, int32_t x, int32_t y, WindowHandle owner);
// The system menu of a top-level window with kStyleSysMenu (0 for other
// windows): Restore, Minimize and Maximize as its boxes allow, and Close,
// each with its system command as its id. Alt+Space opens it; the window
// gets kMessageInitMenuPopup for it, and the entry chosen as
// kMessageSysCommand.
MenuHandle GetSystemMenu(WindowHandle window);
// Closes any menu being tracked (its loop ends as if dismissed).
void EndMenuTracking();
bool IsTrackingMenu();

// The menu bar of a top-level window (its menu set with SetWindowMenu).
// Paints the bar into the window's non-client strip.
void PaintMenuBar(WindowHandle window);
void DrawMenuBar(WindowHandle window);  // repaints it after the menu changed
// Tracks the bar from a press at a screen point, or from the keyboard: key
// 0 highlights the first entry (Alt or F10 alone), a character opens the
// entry with that mnemonic. Answers whether a command was chosen.
bool TrackMenuBar(WindowHandle window, Point screen);
bool TrackMenuBarKey(WindowHandle window, uint32_t key);
// The bar entry at a screen point, -1 none.
int MenuBarItemAt(WindowHandle window, Point screen);
// Where a bar entry is, in screen coordinates.
bool GetMenuBarItemRect(WindowHandle window, int position, Rect* out);

// Height of one entry of a pop-up menu as drawn (text entries).
int MenuItemHeight();

}  // namespace sys

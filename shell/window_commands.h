// The Window menu: tiling and cascading the document windows (with Control
// or Alt held, each is zoomed again afterwards), arranging their icons and
// Close All, which stops at the first window that refuses to close.
#pragma once

#include <cstdint>

#include "system/window/window.h"

// Set when a module quits the program: Close All then closes every window
// without asking to save (the flags 2 of its WM_CLOSE).
extern bool QuitWithoutPrompts;

// The enumeration callback of Close All: a child window with an owner is
// skipped; any other gets WM_CLOSE with flags in the high word of wParam.
// true (its nonzero answer) stops the enumeration.
bool CloseUnownedChild(sys::WindowHandle window, std::uint16_t flags);

void RegisterWindowCommands();

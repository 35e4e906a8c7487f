// A left-button press and the context menu of a document window. A press in
// the view finds the spread under the mouse, sets its origin and hands the
// press to the content click with the tool in effect; a press beside every
// spread, or in the rulers, does nothing. The context menu first selects
// what lies under the mouse as a press would, then offers the view and
// edit commands of the frame's menu bar in their current states.
//
// Called by the document window procedure for its left-button-down and
// context-menu messages, with the window's document current.
#pragma once

#include <cstdint>

#include "system/menu/menu.h"
#include "system/window/window.h"

void HandleDocumentPress(sys::WindowHandle window, std::int16_t slot);

// The commands of the context menu in their order; 202 is no command of the
// menu bar and stands for a separator.
constexpr std::uint16_t kContextMenuCommands[10] = {701, 704, 706, 202, 501, 202, 203, 204, 205, 207};
constexpr std::uint16_t kCommandModify = 501;

// The context menu's entries from the menu bar: the text up to the shortcut,
// the bar entry's state, Modify greyed when the press hit no item.
sys::MenuHandle BuildDocumentContextMenu(sys::MenuHandle menuBar, bool itemHit);
// Selects under the point (screen pixels) and tracks the menu there; the
// chosen command goes to the frame.
void ShowDocumentContextMenu(sys::WindowHandle window, std::int16_t slot, sys::Point screen);
// The context menu while it is tracked, 0 otherwise.
sys::MenuHandle GetPendingContextMenu();

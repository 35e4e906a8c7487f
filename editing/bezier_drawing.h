// Drawing a Bezier box or line anchor by anchor with the polygon and
// polyline tools: the press that starts the item, and its finishing (at the
// release of a finishing press, on a change of tool, or on deletion).
#pragma once

#include <cstdint>

#include "model/item.h"

// Whether the tool draws a Bezier item point by point (tools 18, 24, 36, 37,
// 42, 47, 49, 50, 54, 55), and the item kind and shape it makes.
bool IsBezierDrawingTool(std::int16_t tool);

// Starts a new item of the tool at the current press (a screen point of the
// current event) and handles that press. A text box or text path gets its
// empty story at once.
void BeginBezierItem(std::int16_t tool);

// Ends the drawing of the current item. Too few anchors (or a box of no
// area) give message 82 and delete the item; with finish a box is closed,
// and an item that cannot stand where it is is repaired: a box cut to its
// parent's inner shape inset by 128 units, a line moved 1 pt off the edge.
void FinishBezierDrawing(bool releaseBuffer, bool finish, bool redraw);

// The saved item-editing mode and the parent chosen for the item being drawn.
std::uint8_t& SavedItemEditingMode();
ItemRecord*& NewItemParent();

// Puts FinishBezierDrawing behind the tool change's finishing of a path.
void InstallBezierDrawing();

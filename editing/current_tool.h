// The current tool of the tool palette and what changing it does: the tool
// that item creation returns to, the end of a path still being drawn, and
// the displays that belong to one tool on the selected item (text selection
// and chain box outlines for the Content tool, chain link arrows for the
// linking tools, the editing state of an item drawn by a module).
//
// Called by the tool palette, the tool defaults, the Edit commands and Undo
// (SetCurrentTool); the selection code reads the display services.
#pragma once

#include <cstdint>

#include "geometry/tool_state.h"
#include "model/item.h"
#include "model/tool_display.h"

// Modules hear when a table grid stops being selected because the tool
// changed (callback 124, no record).
constexpr std::int16_t kCallbackTableGridDeselected = 124;

// Makes the tool current, keeps ReturnTool and moves the displays bound to
// a tool from the old one to the new one. linkMarkFlag becomes the
// document's link-source mark (callers pass its present value, or 0).
void SetCurrentTool(std::int32_t tool, std::int16_t linkMarkFlag);

bool IsLinkingTool(std::int32_t tool);

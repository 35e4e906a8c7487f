// The framework's own drawing of button faces and of controls that show a
// cell list: framework buttons with a cell-list label and custom controls.
// The operations that callers use are declared in ui/control_handlers.h;
// this header holds what the framework's other files call.
#pragma once

#include <cstdint>

#include "system/controls/control_messages.h"

struct FrameworkWindowRecord;

// Draws an owner-drawn framework button that the dialog was asked to draw;
// false when the item is not one.
bool DrawFrameworkButtonItem(FrameworkWindowRecord* window, std::int32_t item, const sys::DrawItemRecord& draw);
// Releases the buttons that FlashButton showed pressed once their time is up.
void RunButtonFlashes();

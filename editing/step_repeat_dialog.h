// Item > Step and Repeat: the dialog that asks for a repeat count and the
// horizontal and vertical offset of each copy from the one before, checks
// that the farthest copy can stand where it would go, and hands the work to
// the duplication of the selected item.
#pragma once

#include <cstdint>

#include "system/controls/control_messages.h"
#include "system/window/window.h"

constexpr std::int16_t kStepAndRepeatTemplate = 150;

intptr_t StepAndRepeatDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                                 sys::LParam lParam);
// Runs the dialog for the current item and, on OK, makes the copies with
// the offsets it remembers for the next time. False when cancelled.
bool RunStepAndRepeatDialog();

// The program's frame window, which owns the dialogs, palettes and the
// clipboard data of the program. The shell makes and destroys it and records
// it here for everything that needs an owner window.
#pragma once

#include "system/window/window.h"

sys::WindowHandle GetFrameWindow();  // 0 before it exists and after it is destroyed
void SetFrameWindow(sys::WindowHandle frame);

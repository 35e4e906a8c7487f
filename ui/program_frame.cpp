#include "ui/program_frame.h"

namespace {

sys::WindowHandle gFrame = 0;

}  // namespace

sys::WindowHandle GetFrameWindow() { return gFrame; }

void SetFrameWindow(sys::WindowHandle frame) { gFrame = frame; }

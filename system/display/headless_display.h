// The headless backend: windows live only in memory; input comes from
// system/window/input.h. The screen it reports can be changed for tests.
#pragma once

#include <memory>

#include "system/display/display.h"

namespace sys {

std::unique_ptr<DisplayBackend> MakeHeadlessDisplay();
std::unique_ptr<DisplayBackend> MakeSdlDisplay();  // null when SDL cannot start
void SetHeadlessScreenSize(int32_t width, int32_t height);

}  // namespace sys

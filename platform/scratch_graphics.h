// The scratch graphics port and the offscreen devices of three pixel
// formats, opened once at start-up and closed by the quit clean-up.
#pragma once

#include "platform/graphics_port.h"
#include "platform/memory.h"

constexpr int kScratchDeviceCount = 3;
bool OpenScratchGraphics();
void CloseScratchGraphics();
GraphicsPort* GetScratchPort();
Handle GetScratchDevice(int index);  // 0x1481, 0x1608, 0x1488

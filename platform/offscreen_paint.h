// Painting a window through an off-screen buffer, so that the window shows
// the finished picture at once: the buffer covers the current port's clip
// area while the drawing goes on.
#pragma once

#include <cstdint>

// Mode 0 starts drawing the port's clip area into a buffer, 1 copies it to
// the window and ends, 2 ends without copying. True when a buffer exists
// after mode 0, or none after modes 1 and 2.
bool BeginOffscreenPaint(std::int16_t mode);

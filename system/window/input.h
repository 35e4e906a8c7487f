// Hardware input as the display backends (and tests) deliver it. Events are
// queued raw and turned into window messages when the program takes them
// from the queue, so that capture and focus changes made while handling one
// message decide where the next one goes.
#pragma once

#include <cstdint>

#include "system/window/window.h"

namespace sys {

enum class MouseButton : uint8_t { kLeft, kRight, kMiddle };

// Screen coordinates. Moves are merged with a waiting move.
void InjectMouseMove(Point screen);
void InjectMouseButton(MouseButton button, bool down, Point screen);
void InjectMouseWheel(int delta, Point screen);  // multiples of kWheelDelta
// A key goes down or up. scanCode 0 takes the key's usual scan code and
// extended bit. A held key sends further downs (auto-repeat).
void InjectKey(int virtualKey, bool down, uint32_t scanCode = 0, bool extended = false);
// Press and release in one call, with modifiers held around it (bit 0 Shift,
// 1 Control, 2 Alt).
void InjectKeyStroke(int virtualKey, int modifiers = 0);
// Caps Lock and Num Lock toggles.
void SetKeyToggled(int virtualKey, bool on);

}  // namespace sys

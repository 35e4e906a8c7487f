// The keystrokes that reach a document window: page and scroll keys of the
// view, style sheet equivalents, the keystroke handlers of the current item
// by its kind (text, picture, line, module item), nudging by the arrow keys,
// deletion, and the beep for a keystroke that nothing takes.
//
// Called by the document window procedure for its key-down, character and
// key-up messages, with the window's document current.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "system/window/window.h"
#include "ui/event_polling.h"
#include "ui/item_key_handlers.h"

// The code of a key message: key-downs of virtual keys 0x21 to 0x2E map
// through the key table, everything else keeps its own code.
std::uint16_t MapKeyCode(std::uint32_t message, std::uint32_t key);

// Routes a key message; true when it is finished (answer 0), false when the
// default MDI child procedure is to see it too.
bool RouteDocumentKey(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam);

// Moves the current item (or its selected path points) by one arrow key
// code: the nudge distance of the preferences, a tenth of it with Alt; any
// other modifier refuses. False when the keystroke was not handled.
bool NudgeCurrentItemByKey(std::uint16_t code, std::uint16_t modifiers);
// The distance one arrow key moves by with the modifiers, or 0 when they
// refuse the nudge.
Fixed NudgeDistance(std::uint16_t modifiers);

// The last key press or character that reached a document window, on the
// program's monotonic millisecond clock (0 before the first).
std::uint64_t GetLastKeystrokeMilliseconds();
// True when no keystroke came for more than the milliseconds.
bool IsKeyboardIdleFor(std::uint64_t milliseconds, std::uint64_t now);

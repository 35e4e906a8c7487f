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

// Internal key codes of the keystroke handlers.
constexpr std::uint16_t kKeyCodeHome = 1;
constexpr std::uint16_t kKeyCodeEnd = 4;
constexpr std::uint16_t kKeyCodeBackspace = 8;
constexpr std::uint16_t kKeyCodeTab = 9;
constexpr std::uint16_t kKeyCodePageUp = 11;
constexpr std::uint16_t kKeyCodePageDown = 12;
constexpr std::uint16_t kKeyCodeLeft = 28;
constexpr std::uint16_t kKeyCodeRight = 29;
constexpr std::uint16_t kKeyCodeUp = 30;
constexpr std::uint16_t kKeyCodeDown = 31;
constexpr std::uint16_t kKeyCodeSpace = 32;
constexpr std::uint16_t kKeyCodeDelete = 127;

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

// Keystroke handlers of the item kinds whose owners are built elsewhere;
// each answers whether it took the keystroke. Null members refuse it (the
// program beeps), except the text handler, which is left out.
struct ItemKeyHandlers {
    void (*textKey)(const QueueEventRecord& event);
    bool (*pictureBoxKey)(const QueueEventRecord& event, std::uint16_t code);
    bool (*lineKey)(const QueueEventRecord& event, std::uint16_t code);
    // The selected path points of the current item: moved, or deleted.
    bool (*nudgePathPoints)(Fixed dh, Fixed dv);
    bool (*deleteSelectedPathPoints)();
};
ItemKeyHandlers& GetItemKeyHandlers();

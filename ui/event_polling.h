// The event queue as long operations and tracking loops see it: looking for
// waiting mouse-button and key events of a mask, taking them, waiting for
// them, and the program-wide modifier word.
//
// Used by drag and tracking loops of the shell, the editing tools and the
// palettes, and by long work that watches for Escape.
#pragma once

#include <cstddef>
#include <cstdint>

// The program-wide record of one event.
struct QueueEventRecord {
    std::uint32_t window;
    std::uint16_t message;    // 513 left button down, 514 up; 0 consumed by a module
    std::uint16_t modifiers;  // kModifierShift, kModifierControl, kModifierAlt
    std::uint32_t wParam;
    std::uint32_t lParam;
    std::uint32_t time;  // ticks (1/60 s)
    std::int16_t h;      // the point in screen pixels, horizontal first
    std::int16_t v;
};
static_assert(sizeof(QueueEventRecord) == 24);
static_assert(offsetof(QueueEventRecord, window) == 0 && offsetof(QueueEventRecord, message) == 4 &&
              offsetof(QueueEventRecord, modifiers) == 6 && offsetof(QueueEventRecord, wParam) == 8 &&
              offsetof(QueueEventRecord, lParam) == 12 && offsetof(QueueEventRecord, time) == 16 &&
              offsetof(QueueEventRecord, h) == 20 && offsetof(QueueEventRecord, v) == 22);

constexpr std::uint16_t kModifierShift = 0x04;
constexpr std::uint16_t kModifierControl = 0x08;
constexpr std::uint16_t kModifierAlt = 0x20;

// Event masks.
constexpr std::uint16_t kMaskLeftDown = 2;
constexpr std::uint16_t kMaskLeftUp = 4;
constexpr std::uint16_t kMaskKeyDown = 8;
constexpr std::uint16_t kMaskKeyUp = 16;
constexpr std::uint16_t kMaskAutoKey = 32;
constexpr std::uint16_t kMaskRightDown = 64;
constexpr std::uint16_t kMaskRightUp = 128;
constexpr std::uint16_t kMaskAll = 0xFE;

// Milliseconds as ticks of 1/60 s.
std::uint32_t TicksNow();

// True when an event of the mask waits; the record gets it (left in the
// queue), otherwise a null event with the cursor position and the ticks.
bool PollEventQueue(std::uint16_t mask, QueueEventRecord* out);
// Takes the next event of the mask only when one is already waiting.
bool TakeQueuedEvent(std::uint16_t mask, QueueEventRecord* out);
// Takes the next event of the mask, dispatching everything before it; a key
// gets its character in wParam where it has one. False when the program is quitting.
bool WaitForEvent(std::uint16_t mask, QueueEventRecord* out);
// The message being dispatched by WaitForEvent, 0 otherwise.
std::uint32_t GetMessageBeingDispatched();
// 1 when a key-down waits, 2 when a left-button-down waits (left in the queue), else 0.
std::uint8_t IsUserInterruptPending();

// The program-wide modifier word.
std::uint16_t& ModifierWord();
// The modifier keys of the event being handled (kModifierShift,
// kModifierControl, kModifierAlt of the event record), as the tracking
// loops and the commands read them.
extern std::uint16_t EventModifiers;
// Sets or clears Shift, Control and Alt from the keyboard state of the message being handled.
void ReadModifierKeys();
void CopyModifiersToEvent(QueueEventRecord* event);
std::uint32_t GetModifierKeys(std::uint16_t* outWord);

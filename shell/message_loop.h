// The main message loop of the user-interface thread and the program-wide
// current event it fills. RunApplication runs the loop once the frame is up;
// handlers read GetCurrentEvent() for the window, keys, time and position of
// the message being handled; modules get it with callback 10. The modifier
// word is ui/event_polling's, read by ReadModifierKeys for every message.
#pragma once

#include <cstdint>

#include "system/menu/accelerator.h"
#include "system/window/window.h"
#include "ui/event_polling.h"

constexpr std::int16_t kCallbackEvent = 10;

// What modules receive with callback 10.
struct ModuleEventRecord {
    std::int32_t callback;  // kCallbackEvent
    std::int32_t result;
    QueueEventRecord* event;
};

QueueEventRecord& GetCurrentEvent();
// The current event's time in ticks on a clock that does not wrap: the
// record's 32-bit time comes from a millisecond count that wraps after 49.7
// days, so time spans across the wrap are measured with this one.
std::uint64_t GetCurrentEventTicks64();
// Left-button presses seen by the loop (the drawing tools read it).
std::uint16_t GetMousePressCount();

// Milliseconds to ticks of 1/60 s. The product is taken in 64 bits: in 32
// it overflows after 16.5 days of uptime and the times jump back, which
// misjudged double clicks and idle time.
constexpr std::uint32_t MillisecondsToTicks(std::uint32_t ms) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms) * 3u / 50u);
}
constexpr std::uint64_t MillisecondsToTicks64(std::uint64_t ms) { return ms * 3u / 50u; }
// Now, in ticks on the same clock as GetCurrentEventTicks64.
inline std::uint64_t TicksNow64() { return MillisecondsToTicks64(sys::GetTickCount64()); }

// The windows and tables the loop translates with; set once the frame and
// the accelerator tables exist, cleared at shut-down.
struct MessageLoopTables {
    sys::WindowHandle frame = 0;
    sys::WindowHandle mdiClient = 0;
    sys::AcceleratorHandle main = 0;         // 100 (or 1100) plus the keyboard offset
    sys::AcceleratorHandle style = 0;        // the Style menu's table in the menu bar
    sys::AcceleratorHandle functionKeys = 0; // the 500 series
    std::uint32_t wheelMessage = 0;          // the old wheel driver's message, 0 when none
};
void SetMessageLoopTables(const MessageLoopTables& tables);
const MessageLoopTables& GetMessageLoopTables();

// A style sheet's keyboard equivalent: a key code, a scan code and the
// modifier set (kModifierShift, kModifierControl).
struct StyleSheetKey {
    std::uint16_t keyCode;
    std::uint8_t scanCode;
    std::uint8_t modifiers;
};
// The style sheet subsystem answers the keyboard equivalents of the current
// document's character style sheets, then of its paragraph style sheets;
// without a source no key is a style sheet's.
using StyleSheetKeySource = int (*)(StyleSheetKey* keys, int capacity);
void SetStyleSheetKeySource(StyleSheetKeySource source);
bool IsStyleSheetShortcut(const QueueEventRecord& event);

// Who took a message, in the loop's order.
enum class MessageRoute {
    kWheel,            // turned into standard wheel messages up the focus chain
    kModule,           // a module consumed it
    kModelessWindow,   // the active modeless window or palette took it
    kMainTable,
    kMdiSystemKey,
    kStyleTable,
    kFunctionKeyTable,
    kDispatched,       // translated and dispatched to its window
};
// One message through the loop's stages.
MessageRoute RouteQueuedMessage(const sys::QueuedMessage& message);
// Runs until the quit message or a failed retrieval; answers the quit code.
int RunMessageLoop();

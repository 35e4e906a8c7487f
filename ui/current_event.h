// The program-wide current event: the message loop fills it from every
// message it takes, and handlers read it for the window, keys, time and
// position of the message being handled.
#pragma once

#include <cstdint>

#include "system/window/window.h"
#include "ui/event_polling.h"

QueueEventRecord& GetCurrentEvent();
// The current event's time in ticks on a clock that does not wrap: the
// record's 32-bit time comes from a millisecond count that wraps after 49.7
// days, so time spans across the wrap are measured with this one.
std::uint64_t GetCurrentEventTicks64();
// Takes the message's window, words, time and position and the modifier
// keys as they are now.
void FillCurrentEvent(const sys::QueuedMessage& message);

// Milliseconds to ticks of 1/60 s. The product is taken in 64 bits: in 32
// it overflows after 16.5 days of uptime and the times jump back, which
// misjudged double clicks and idle time.
constexpr std::uint32_t MillisecondsToTicks(std::uint32_t ms) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms) * 3u / 50u);
}
constexpr std::uint64_t MillisecondsToTicks64(std::uint64_t ms) { return ms * 3u / 50u; }
// Now, in ticks on the same clock as GetCurrentEventTicks64.
inline std::uint64_t TicksNow64() { return MillisecondsToTicks64(sys::GetTickCount64()); }

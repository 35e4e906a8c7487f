// Setting the mouse cursor, and the busy cursor that shows only when work
// lasts 2 seconds or more. A busy request arms a one-shot timer of our own;
// any later cursor request disarms it. The timer's thread only changes the
// cursor shape, never the program's data.
#pragma once

#include <cstdint>

#include "system/window/cursor.h"

constexpr std::uint32_t kBusyCursorDelayMs = 2000;

// Sets a cursor; 0 requests the busy cursor.
void SetCursorHandle(sys::CursorHandle cursor);
bool IsBusyTimerPending();

// The one-shot timer the busy request uses: start calls fire once after the
// delay unless cancel comes first. The default runs on a thread of its own;
// tests install one they fire themselves.
struct BusyTimer {
    void (*start)(std::uint32_t delayMs, void (*fire)()) = nullptr;
    void (*cancel)() = nullptr;
};
void SetBusyTimer(const BusyTimer& timer);  // an empty record restores the default
void StopBusyTimer();                       // at shut-down

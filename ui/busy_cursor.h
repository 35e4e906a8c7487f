// Setting the mouse cursor: the program's numbered cursors (a table of 47
// loaded at start-up, which modules may replace through callback 339), and
// the busy cursor that shows only when work lasts 2 seconds or more. A busy request arms a one-shot timer of our own;
// any later cursor request disarms it. The timer's thread only changes the
// cursor shape, never the program's data.
#pragma once

#include <cstdint>

#include "system/window/cursor.h"

constexpr std::uint32_t kBusyCursorDelayMs = 2000;

constexpr int kCursorTableSize = 47;
constexpr std::int16_t kCursorIdArrow = 0;
constexpr std::int16_t kCursorIdWait = 31;
constexpr std::int16_t kCursorIdHelp = 37;
constexpr std::int16_t kCallbackCursorRequest = 339;

// What modules registered for callback 339 receive; a module that sets
// handled has set its own cursor.
struct CursorRequestRecord {
    std::uint32_t header[2];  // filled by the module dispatcher
    std::int16_t cursorId;    // 8
    std::int16_t handled;     // 10
};

// Fills the table: system cursors in slots 0, 1, 2, 31 and 37, the program's
// cursor resources from the resource chain elsewhere. A missing resource
// leaves the arrow in its slot.
void LoadCursorTable();
void FreeCursorTable();
sys::CursorHandle GetTableCursor(std::int16_t id);  // 0 outside the table
// A negative id requests the busy cursor. Nothing happens while the lock is set.
void SetCursorById(std::int16_t id);
// Set during auto-save, drags between windows and framework operations.
void SetCursorLock(bool locked);
bool IsCursorLocked();

// A cursor resource of the resource chain that the table does not hold
// (destroyed by the caller with sys::DestroyCursorShape); 0 when missing.
sys::CursorHandle LoadProgramCursor(std::int16_t id);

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

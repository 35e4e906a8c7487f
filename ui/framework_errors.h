// The framework's error convention: every framework call clears the
// program-wide last-error pair on entry, sets it on failure and returns the
// 32-bit code (0 for success). A failure is offered once to the plug-in
// modules registered for framework errors (callback 381); the pair is put
// back afterwards so that what a module does cannot change what the caller
// reads.
//
// Used by every framework operation, by the offscreen brackets of the
// platform layer and, through the host interface, by modules.
#pragma once

#include <cstdint>

// Framework codes (0x5A framework range and the small argument codes).
constexpr std::uint32_t kFrameworkOk = 0;
constexpr std::uint32_t kFrameworkMemoryShort = 1;      // detail: the memory manager's error
constexpr std::uint32_t kFrameworkBadArgument = 4;      // null out pointer, item -1, no procedure
constexpr std::uint32_t kFrameworkIndexOutOfRange = 5;  // cell, column
constexpr std::uint32_t kFrameworkNullOutput = 6;
constexpr std::uint32_t kFrameworkNoRectangle = 7;
constexpr std::uint32_t kFrameworkBadOrientation = 8;
constexpr std::uint32_t kFrameworkNoHandler = 0x5A00040B;   // no handler took a callback
constexpr std::uint32_t kFrameworkNullResult = 0x5A00040D;  // null result pointer
constexpr std::uint32_t kFrameworkAlreadyRegistered = 0x5A000410;
constexpr std::uint32_t kFrameworkOutOfRange = 0x5A000412;
constexpr std::uint32_t kFrameworkFreeEntry = 0x5A000805;   // a free container entry
constexpr std::uint32_t kFrameworkNoWindow = 0x5A000C00;    // no window record; the timer failed; no data owner
constexpr std::uint32_t kFrameworkNoControl = 0x5A000C02;   // the dialog has no such control
constexpr std::uint32_t kFrameworkNoCellList = 0x5A000C05;
constexpr std::uint32_t kFrameworkRowOutOfRange = 0x5A000C08;
constexpr std::uint32_t kFrameworkSystemList = 0x5A000C10;
constexpr std::uint32_t kFrameworkWrongCellKind = 0x5A001401;

struct LastErrorPair {
    std::uint32_t code;
    std::uint16_t detail;
    std::uint16_t reserved;
};
static_assert(sizeof(LastErrorPair) == 8);

// What modules registered for callback 381 receive.
struct FrameworkErrorCallbackRecord {
    std::uint32_t header[2];  // filled by the module dispatcher
    std::uint32_t code;
    std::uint16_t detail;
    std::uint16_t reserved;
};
static_assert(sizeof(FrameworkErrorCallbackRecord) == 16);

constexpr std::int16_t kCallbackFrameworkError = 381;
constexpr std::int16_t kCallbackShowMessage = 365;

LastErrorPair GetLastFrameworkError();
void ClearFrameworkError();
// Sets the pair, notifies the modules and answers the code (for `return Fail(...)`).
std::uint32_t SetFrameworkError(std::uint32_t code, std::uint16_t detail = 0);
void SaveFrameworkError(LastErrorPair* out);
void RestoreFrameworkError(const LastErrorPair& pair);
// Offers the pair to the modules (callback 381) unless an offer is already
// running, then restores the pair. Does nothing while the pair holds 0.
void NotifyFrameworkError();

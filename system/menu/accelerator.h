// Accelerator tables: keys that stand for menu commands. Tables come from
// accelerator resources (8-byte entries, the last one flagged) or are built
// at run time, and are held as 32-bit handles. The message loop offers each
// key message to TranslateAcceleratorMessage, which turns a match into a
// command message for the window it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sys {

struct QueuedMessage;
using WindowHandle = uint32_t;
using AcceleratorHandle = uint32_t;  // 0 is none

constexpr uint16_t kAcceleratorVirtualKey = 0x01;
constexpr uint16_t kAcceleratorNoInvert = 0x02;
constexpr uint16_t kAcceleratorShift = 0x04;
constexpr uint16_t kAcceleratorControl = 0x08;
constexpr uint16_t kAcceleratorAlt = 0x10;
constexpr uint16_t kAcceleratorLast = 0x80;  // resources: the table's last entry

// One entry as resources store it.
struct AcceleratorEntry {
    uint16_t flags = 0;
    uint16_t key = 0;  // a virtual key with kAcceleratorVirtualKey, else a character code
    uint16_t command = 0;
    uint16_t padding = 0;
};
static_assert(sizeof(AcceleratorEntry) == 8);

// Reads the entries of an accelerator resource up to the one flagged last.
// False when the data is empty, not a multiple of 8 bytes before the last
// entry, or has no last entry.
bool ParseAcceleratorResource(const uint8_t* data, size_t size, std::vector<AcceleratorEntry>& out);

AcceleratorHandle NewAcceleratorTable(const std::vector<AcceleratorEntry>& entries);
AcceleratorHandle LoadAcceleratorTableFromResource(const uint8_t* data, size_t size);  // 0 when malformed
bool DestroyAcceleratorTable(AcceleratorHandle table);
bool IsAcceleratorTable(AcceleratorHandle table);
// The entries of a table (the last-entry flag cleared); empty for a bad handle.
std::vector<AcceleratorEntry> GetAcceleratorEntries(AcceleratorHandle table);

// The entry a key message matches, or null. Virtual-key entries match key
// downs (and system key downs) with exactly their Shift, Control and Alt;
// character entries match character messages, with Alt as their flag says.
// modifiers: bit 0 Shift, 1 Control, 2 Alt.
const AcceleratorEntry* MatchAccelerator(const std::vector<AcceleratorEntry>& entries, uint32_t message,
                                         uint64_t wParam, int modifiers);

// Offers a key message to a table for a window. On a match the window gets
// its menus prepared (the menu-opening messages, as a menu would send them),
// and then the command (wParam: the command id, 1 in the high word) unless the
// window's menu holds the command greyed or disabled. True when the message
// matched, whether or not a command was sent; nothing happens while the mouse
// is captured.
bool TranslateAcceleratorMessage(WindowHandle window, AcceleratorHandle table, const QueuedMessage& message);

size_t CountAcceleratorTables();

}  // namespace sys

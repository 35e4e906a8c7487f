// Keyboard functions without a menu entry (text attributes while typing,
// picture scaling, line widths): KFNC tables of the keyboard language,
// searched for the first entry that matches a keystroke. The keyboard
// language choice (shell/keyboard_language.h) loads them; the text, picture
// and line key handlers look keystrokes up; the quit clean-up frees them.
#pragma once

#include <cstdint>

#include "ui/event_polling.h"

// One entry of a KFNC resource (little-endian, no header).
#pragma pack(push, 1)
struct KeyFunctionEntry {
    std::uint16_t function;  // 0 no function
    std::uint32_t mask;
    std::uint32_t value;
};
#pragma pack(pop)
static_assert(sizeof(KeyFunctionEntry) == 10);

constexpr std::int16_t kTextKeyFunctions = 200;
constexpr std::int16_t kPictureKeyFunctions = 400;
constexpr std::int16_t kLineKeyFunctions = 500;

// The key word an entry is compared with: the virtual-key code with the scan
// code in its high byte above the event's modifier word.
std::uint32_t KeyWordOfEvent(const QueueEventRecord& event);
// The function of the first entry of the table that matches the event; 0
// when none does, the match has function 0, the table is absent or unknown.
std::uint16_t LookupKeyFunction(const QueueEventRecord& event, std::int16_t table);
// Frees the tables held, then takes KFNC 200, 400, 500 and UTIL 10 from the
// resource chain (newest file first), detached so that they outlive the file
// they came from. A missing one stays absent.
void LoadKeyFunctionTables();
// Frees the four tables and forgets them; before loading and at quit.
void FreeKeyFunctionTables();
// UTIL 10: the 13 special characters of Find/Change for this keyboard; null when absent.
const std::uint8_t* GetFindSpecialCharacters();

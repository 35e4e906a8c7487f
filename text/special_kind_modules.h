// The modules that answer for special characters of their own kinds.
//
// A special-kind word whose owner bits (8-31) are not the program's names a
// module by the first three characters of its creator code. The loaded
// plug-in modules of the module table are asked through the callback
// registry; procedures registered here (in-program services) are asked
// first. Text storage asks them through DispatchSpecialKindCallback
// (special_text.h).
#pragma once

#include <cstdint>

#include "platform/memory.h"

// Callbacks sent about special characters.
constexpr std::int16_t kCallbackSpecialKindPresent = 177;  // does a module serve this owner?
constexpr std::int16_t kCallbackSpecialExtract = 182;      // the byte that stands for a group in extracted text
constexpr std::int16_t kCallbackSpecialHit = 183;          // the mouse pressed on a group

// Flags of the record.
constexpr std::uint16_t kSpecialCallbackPassOn = 0x0001;   // set by a module: ask the next one too
constexpr std::uint16_t kSpecialCallbackTookPress = 0x0002;

// The record callbacks 182 and 183 carry; the first two words are the dispatcher's.
struct SpecialKindCallbackRecord {
    std::uint32_t dispatch[2];
    std::uint16_t flags;
    std::uint16_t output;   // preset to 4
    Handle story;
    std::uint32_t offset;
    std::uint32_t word;
};
static_assert(sizeof(SpecialKindCallbackRecord) == 24);

// The record is the callback's own (SpecialKindCallbackRecord for 182 and
// 183, TextLineDrawnRecord for 179); each begins with the dispatcher's two
// words and the 16-bit flag word.
using SpecialKindModuleProc = void (*)(std::int16_t callback, void* record, void* context);

// A module by its four-character creator code (first character in the high
// byte). Registering the same creator and procedure again changes nothing.
// False when memory runs out.
bool RegisterSpecialKindModule(std::uint32_t creator, SpecialKindModuleProc proc, void* context);
void UnregisterSpecialKindModule(std::uint32_t creator, SpecialKindModuleProc proc);
void UnregisterAllSpecialKindModules();

// Gives the callback to each registered procedure, then each loaded module
// of the table, whose creator code's first three characters are the owner
// (bits 8-31 of the word), until one returns with the pass-on flag clear:
// then true. False when no module took it.
bool CallSpecialKindModules(std::uint32_t word, std::int16_t callback, void* record);

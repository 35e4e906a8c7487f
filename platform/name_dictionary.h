// Name dictionaries: sorted, letter-indexed lists of names kept in resource
// handles (hyphenation and font lists keep their names this way). Layout:
// 26 32-bit offsets from the handle's start, one per initial letter A to Z
// (names starting below "A" or above "Z" count as "Z"); 26 16-bit global
// indexes of each letter's first name; a 16-bit total; then the names,
// NUL-terminated and packed, sorted without regard to case within each
// letter. Names compare without regard to case.
#pragma once

#include <cstdint>

#include "platform/memory.h"

constexpr std::uint16_t kNameNotFound = 0xFFFF;
constexpr std::int32_t kNameDictionaryHeaderSize = 26 * 4 + 26 * 2 + 2;

Handle NewNameDictionary();  // an empty dictionary, 0 when out of memory
// The name's global index; 0xFFFF when it is missing and not added, or when
// the dictionary cannot grow. An addition marks the resource changed.
std::uint16_t LookupOrAddName(Handle dictionary, const char* name, bool add, bool* added);
// Removes the name at a global index; the index, or 0xFFFF when there is none.
std::uint16_t RemoveNameAt(Handle dictionary, std::uint16_t index);
std::uint16_t CountNames(Handle dictionary);
// The name at a global index into buffer (size bytes); false when there is none.
bool GetNameAt(Handle dictionary, std::uint16_t index, char* buffer, std::int32_t size);

// Name indexes and sorted pairs.
//
// A FontNameIndex is a handle of names bucketed by first letter: 26 bucket
// byte offsets, 26 first indexes, a count, then the NUL-terminated names
// back to back, each bucket's names in ascending order without regard to
// case. A name's bucket is its first character minus "A" as an unsigned
// byte; values above 25 fall into the last. The font catalogue, the kerning
// tables' font names and a document's copies of them use it. Sorted pairs
// are {signed 16-bit key, 16-bit value} arrays in a handle. Used by the font
// information tables and the kerning and tracking tables.
#pragma once

#include <cstdint>

#include "platform/memory.h"

constexpr std::int32_t kNameIndexBuckets = 26;
constexpr std::int32_t kNameIndexFirstIndexes = 104;
constexpr std::int32_t kNameIndexCount = 156;
constexpr std::int32_t kNameIndexHeaderSize = 158;

// A new index without names (every bucket at offset 158); kNoHandle when
// memory runs out.
Handle NewNameIndex();
// The 0-based index of the name, or -1. With add set a missing name is
// inserted at its sorted place (*added set; a resource is marked changed).
// A damaged index finds nothing and takes nothing.
std::int16_t LookUpNameIndex(Handle index, const char* name, bool add, bool* added);
// Removes the name at the index; false when there is none.
bool RemoveNameIndexEntry(Handle index, std::int16_t entry);
// The number of names, 0 for a damaged index.
std::int16_t CountNameIndexEntries(Handle index);
// True when the header and the packed names agree.
bool IsValidNameIndex(Handle index);

// The index of the pair with the key by binary search, or -1.
std::int16_t FindSortedPairIndex(std::int16_t key, Handle pairs);

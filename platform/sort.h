// In-place sorting and binary search over arrays of fixed-size elements,
// driven by the caller's compare function. Used by keyed tables, name lists,
// font and colour lists.
#pragma once

#include <cstdint>

// Negative when a sorts before b, 0 when equal, positive when after.
using ElementCompare = int (*)(const void* a, const void* b);

// Ascending quicksort. Does nothing when count < 2, an argument is missing, or
// the element size is not 1, 2 or 4 and no temporary element buffer is given.
void SortElements(void* array, std::int32_t count, std::int32_t elementSize, void* temporary,
                  ElementCompare compare);

// The compare function is called as (key, element). Returns the matching
// element or null; *outIndex gets the match, or the index at which key would
// be inserted. Nothing is searched (outIndex untouched) when key, array or
// compare is missing or count is negative.
void* BinarySearchElements(const void* key, const void* array, std::int32_t count, std::int32_t elementSize,
                           ElementCompare compare, std::int32_t* outIndex);

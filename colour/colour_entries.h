// One colour of a colour list: creating, deleting and purging, finding by
// name, names, kinds, flags and attributes, stored values, halftone and trap
// records, descriptions and change notification. Every operation takes the
// list first (0 = the current list), clears the colour error word, and first
// offers itself to the plug-in modules subscribed to its callback id; a module
// that handles it decides the result and the built-in work is skipped.
// Called by the colour dialogs and palettes, drawing, printing, trapping and
// the plug-in host.
#pragma once

#include <cstdint>

#include "colour/colour_list.h"

bool IsColorInList(Handle list, ColorId id);
std::int32_t CountColors(Handle list, std::uint32_t filter);
ColorId GetFirstColorId(Handle list, std::uint32_t filter);
ColorId GetNextColorId(Handle list, std::uint32_t filter, ColorId id);
ColorId GetLastColorId(Handle list, std::uint32_t filter);
ColorId GetPreviousColorId(Handle list, std::uint32_t filter, ColorId id);
ColorId GetHighestColorId(Handle list);
constexpr std::uint32_t kFindNameExactCase = 8;
ColorId FindColorByName(Handle list, const char* name, std::uint32_t flags);
ColorId AddNewColor(Handle list);

// Builds a new list holding exactly the nine default colours.
Handle BuildDefaultColorList();
// Adds default colour index (0 to 8) with that id; false when it could not be made.
bool AddDefaultColor(Handle list, std::int32_t index);

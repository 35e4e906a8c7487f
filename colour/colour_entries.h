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
#include <string>

#include "colour/colour_list.h"

bool IsColorInList(Handle list, ColorId id);
std::int32_t CountColors(Handle list, std::uint32_t filter);
ColorId GetFirstColorId(Handle list, std::uint32_t filter);
ColorId GetNextColorId(Handle list, std::uint32_t filter, ColorId id);
ColorId GetLastColorId(Handle list, std::uint32_t filter);
ColorId GetPreviousColorId(Handle list, std::uint32_t filter, ColorId id);
ColorId GetHighestColorId(Handle list);
// Each colour that passes the filter, in name order, with its display colour
// at full shade and its name (form 0, at most 64 characters): what the walk
// with GetFirstColorId and GetNextColorId, GetColorDisplayRgb and GetColorName
// give, without looking every colour up again. A module answering the walk or
// the names is asked the usual way.
using DisplayColorVisitor = void (*)(void* context, ColorId id, const std::uint16_t* rgb, const char* name);
void ForEachDisplayColor(Handle list, std::uint32_t filter, DisplayColorVisitor visit, void* context);
constexpr std::uint32_t kFindNameExactCase = 8;
ColorId FindColorByName(Handle list, const char* name, std::uint32_t flags);
ColorId AddNewColor(Handle list);

// Builds a new list holding exactly the nine default colours.
Handle BuildDefaultColorList();
// Adds default colour index (0 to 8) with that id; false when it could not be made.
bool AddDefaultColor(Handle list, std::int32_t index);

std::int32_t DeleteColor(Handle list, ColorId id);
std::int32_t PurgeColor(Handle list, ColorId id);
std::int32_t PurgeDeletedColors(Handle list);

// Slot 0 the best value, 1 and 2 the stored values, 3 the measured value;
// the value string buffer holds at least 256 bytes.
constexpr std::int32_t kColorValueSize = 256;
std::int32_t GetColorValue(Handle list, ColorId id, std::int32_t slot, FourCharCode* model, char* value);
std::int32_t SetColorValue(Handle list, ColorId id, std::int32_t slot, FourCharCode model, const char* value);
// Form 0 the name, 1 and 2 the plate names of a process-ink colour.
std::int32_t GetColorName(Handle list, ColorId id, std::int32_t form, std::int32_t bufferSize, char* out);
std::int32_t SetColorName(Handle list, ColorId id, std::int32_t form, const char* name);
std::int32_t GetColorMeasuredValue(Handle list, ColorId id, void* out8);
std::int32_t GetColorTrapRecord(Handle list, ColorId id, ColorTrapRecord* out);
std::int32_t SetColorTrapRecord(Handle list, ColorId id, const ColorTrapRecord* record);
std::int32_t GetColorHalftoneRecord(Handle list, ColorId id, ColorHalftoneRecord* out);
std::int32_t SetColorHalftoneRecord(Handle list, ColorId id, const ColorHalftoneRecord* record);
std::uint32_t GetColorAttribute(Handle list, ColorId id, std::int32_t selector);
std::int32_t SetColorAttribute(Handle list, ColorId id, std::int32_t selector, std::uint32_t value);
std::int32_t GetColorKind(Handle list, ColorId id);
std::int32_t SetColorKind(Handle list, ColorId id, std::int32_t kind);
std::uint32_t GetColorStateFlags(Handle list, ColorId id);

// Change masks.
constexpr std::uint32_t kColorChangedComposition = 2;
constexpr std::uint32_t kColorChangedKind = 3;
constexpr std::uint32_t kColorChangedValue = 4;
constexpr std::uint32_t kColorChangedMeasured = 8;
constexpr std::uint32_t kColorChangedInk = 0x10;
std::int32_t ColorChanged(Handle list, ColorId id, std::uint32_t mask);
std::int32_t ColorsEqual(Handle listA, ColorId idA, Handle listB, ColorId idB);
// A new handle holding a one-line description of the colour; its length.
std::int32_t DescribeColor(Handle list, ColorId id, Handle* out);

struct ProcessInkInfo {
    FourCharCode model;
    std::int32_t component;
    std::uint8_t reserved[16];
};
static_assert(sizeof(ProcessInkInfo) == 24);
std::int32_t GetProcessInkInfo(Handle list, ColorId id, ProcessInkInfo* out);

std::int32_t InitColorEntries();
bool ColorEntriesReady();
// The name of default colour index (0 to 8) in the interface language.
std::string DefaultColorName(std::int32_t index);

// What the Style menu's colour and shade commands tell the modules when the
// current item is one of theirs (ApplyColorToSelection, colour_helpers.h):
// the module draws the item, so the change is its to make.
#pragma once

#include <cstdint>

#include "model/item.h"

constexpr std::int32_t kCallbackModuleItemColor = 162;
constexpr std::int32_t kCallbackModuleItemShade = 163;

// Callbacks 162 and 163: the item and the colour id (162) or the shade
// (163, 16.16) the user chose.
struct ModuleItemColorRecord {
    std::int32_t callback;
    std::int32_t result;
    ItemRecord* item;
    std::int32_t value;
    std::uint32_t reserved;
};
static_assert(sizeof(ModuleItemColorRecord) == 24);

// What modules hear about an item of theirs that is selected: the window
// that holds it activated or deactivated under the Content tool, and each
// tick of that window. The selection and the document windows send them.
#pragma once

#include <cstdint>

struct ItemRecord;

// Every module hears when the window holding its selected item is
// activated (154) or deactivated (155) under the Content tool, and each
// tick while it is selected (156).
constexpr std::int16_t kCallbackModuleItemActivated = 154;
constexpr std::int16_t kCallbackModuleItemDeactivated = 155;
constexpr std::int16_t kCallbackModuleItemTick = 156;
struct ModuleItemWindowRecord {
    std::int32_t callback;
    std::int32_t result;
    ItemRecord* item;
    std::uint32_t reserved[2];
};
static_assert(sizeof(ModuleItemWindowRecord) == 24);
// Tells every module about its item: callback 154 activated, 155 deactivated, 156 a tick.
void SendModuleItemEvent(std::int16_t callback, ItemRecord* item);

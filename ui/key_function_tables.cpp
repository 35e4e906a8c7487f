#include "ui/key_function_tables.h"

#include <cstring>

#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"

namespace {

constexpr FourCharCode kKeyFunctionType = MakeFourCharCode("KFNC");
constexpr FourCharCode kUtilityType = MakeFourCharCode("UTIL");
constexpr std::int16_t kFindSpecialsId = 10;

// Tables 200, 400, 500, then UTIL 10.
Handle gTables[4] = {};

int SlotOf(std::int16_t table) {
    switch (table) {
        case kTextKeyFunctions: return 0;
        case kPictureKeyFunctions: return 1;
        case kLineKeyFunctions: return 2;
        default: return -1;
    }
}

Handle LoadDetached(FourCharCode type, std::int16_t id) {
    Handle handle = LoadResourceByType(type, id);
    if (handle == kNoHandle || GetResourceError() != kResourceOk) return kNoHandle;
    DetachResourceHandle(handle);
    return handle;
}

}  // namespace

std::uint32_t KeyWordOfEvent(const QueueEventRecord& event) {
    const std::uint32_t key = (event.wParam & 0xFFFFu) | (((event.lParam >> 16) & 0xFFu) << 8);
    return (key << 16) | event.modifiers;
}

std::uint16_t LookupKeyFunction(const QueueEventRecord& event, std::int16_t table) {
    const int slot = SlotOf(table);
    if (slot < 0 || gTables[slot] == kNoHandle) return 0;
    const std::uint32_t word = KeyWordOfEvent(event);
    const auto* bytes = DerefHandleAs<const std::uint8_t>(gTables[slot]);
    const std::int32_t count = GetHandleSize(gTables[slot]) / static_cast<std::int32_t>(sizeof(KeyFunctionEntry));
    for (std::int32_t i = 0; i < count; ++i) {
        KeyFunctionEntry entry;
        std::memcpy(&entry, bytes + i * sizeof entry, sizeof entry);
        if ((word & entry.mask) == entry.value) return entry.function;
    }
    return 0;
}

void LoadKeyFunctionTables() {
    FreeKeyFunctionTables();
    gTables[0] = LoadDetached(kKeyFunctionType, kTextKeyFunctions);
    gTables[1] = LoadDetached(kKeyFunctionType, kPictureKeyFunctions);
    gTables[2] = LoadDetached(kKeyFunctionType, kLineKeyFunctions);
    gTables[3] = LoadDetached(kUtilityType, kFindSpecialsId);
}

void FreeKeyFunctionTables() {
    for (Handle& table : gTables) {
        if (table != kNoHandle) FreeHandle(table);
        table = kNoHandle;
    }
}

const std::uint8_t* GetFindSpecialCharacters() {
    return gTables[3] != kNoHandle && GetHandleSize(gTables[3]) >= 13 ? DerefHandleAs<const std::uint8_t>(gTables[3])
                                                                       : nullptr;
}

// Custom trap values as tagged data.
#include "model/custom_trap_data.h"

#include <cstring>

#include "model/tagged_data.h"

namespace {

constexpr std::int16_t kContentSlot = 5;
constexpr Fixed kCustomTrapLimit = 0x240000;

void Place(std::int16_t slot, std::int16_t* kind, std::uint32_t* tag) {
    *tag = MakeTag("VPT1");
    *kind = kTaggedItem;
    if (slot == kContentSlot) *kind = kTaggedContent;
    else *tag += static_cast<std::uint32_t>(static_cast<std::uint8_t>(slot)) << 24;
}

}  // namespace

std::int16_t StoreCustomTrapData(bool remove, std::int16_t slot, ItemRecord* item, Fixed value) {
    std::int16_t kind = 0;
    std::uint32_t tag = 0;
    Place(slot, &kind, &tag);
    if (remove) return SetTaggedData(TaggedItem(item), kind, tag, kNoHandle);
    Handle data = kNoHandle;
    if (CopyBytesToNewHandle(&value, &data, sizeof value) != 0 || data == kNoHandle) return kTaggedNothing;
    const std::int16_t result = SetTaggedData(TaggedItem(item), kind, tag, data);
    FreeHandle(data);
    return result;
}

bool ReadCustomTrapData(std::int16_t slot, ItemRecord* item, Fixed* outValue) {
    std::int16_t kind = 0;
    std::uint32_t tag = 0;
    Place(slot, &kind, &tag);
    Fixed value = 0;
    if (ReadTaggedData(TaggedItem(item), kind, tag, &value, sizeof value) != sizeof value) return false;
    // Data of another size or a distance past 36 points is no custom trap;
    // an overprint typed as the part's value is kept as its code.
    if (value != kCustomTrapOverprint && (value < -kCustomTrapLimit || value > kCustomTrapLimit)) return false;
    if (outValue) *outValue = value;
    return true;
}

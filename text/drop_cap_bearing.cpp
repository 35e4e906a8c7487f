#include "text/drop_cap_bearing.h"

#include "callbacks/callback_registry.h"
#include "platform/byte_order.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "typography/font_info.h"

namespace {
constexpr std::int16_t kSideBearingEntries = 36;
}  // namespace

std::int16_t GetSideBearingEntry(std::uint8_t character) {
    const Handle table = LoadResourceByType(kConversionTableType, 3);
    if (table == kNoHandle || GetHandleSize(table) < 256) return kNoSideBearingEntry;
    const std::uint8_t entry = DerefHandleAs<const std::uint8_t>(table)[character];
    return entry < kSideBearingEntries ? static_cast<std::int16_t>(entry) : kNoSideBearingEntry;
}

Fixed ScaleDropCapBearing(std::int8_t bearing, Fixed effectiveSize, Fixed formatSize, Fixed horizontalScale) {
    Fixed distance = FixedMultiply(static_cast<Fixed>(bearing) << 8, effectiveSize - formatSize);
    if (horizontalScale != 0 && horizontalScale != kFixedOne) distance = FixedMultiply(distance, horizontalScale);
    return distance;
}

Fixed GetDropCapSideBearing(std::int16_t fontId, std::uint8_t character, Fixed effectiveSize, Fixed formatSize,
                            Fixed horizontalScale) {
    const std::int16_t entry = GetSideBearingEntry(character);
    if (entry == kNoSideBearingEntry) return 0;
    const FontInfoRecord* info = GetFontInfoRecord(fontId);
    if (!info) return 0;
    return ScaleDropCapBearing(info->sideBearings[entry], effectiveSize, formatSize, horizontalScale);
}

Fixed AskModuleDropCapBearing(std::int32_t callback, std::uint8_t character) {
    if (callback != kCallbackDropCapSideBearing && callback != kCallbackDropCapRightCorrection) return 0;
    DropCapBearingRecord record{};
    record.header.callbackId = static_cast<std::uint32_t>(callback);
    record.character = character;
    record.distance = 0;
    DispatchModuleCallback(kTargetFirstEligible, callback, &record);
    return static_cast<Fixed>(record.distance);
}

#include "colour/colour_entries.h"

#include <cstring>

#include "colour/colour_callbacks.h"
#include "platform/record_pool.h"

namespace {

constexpr std::int16_t kCallbackCountColors = 241;
constexpr std::int16_t kCallbackStepColors = 242;
constexpr std::int16_t kCallbackFindByName = 243;
constexpr std::int16_t kCallbackAddNewColor = 244;
constexpr std::int16_t kCallbackHighestId = 334;

std::uint32_t P(const void* pointer) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer)); }

}  // namespace

bool IsColorInList(Handle list, ColorId id) {
    ClearColorError();
    list = ResolveColorList(list);
    return list != kNoHandle && LookupColorEntry(list, id) != 0;
}

std::int32_t CountColors(Handle list, std::uint32_t filter) {
    ClearColorError();
    list = ResolveColorList(list);
    if (list == kNoHandle) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCallbackCountColors, list, kNoColorId, 0, &result, {filter}))
        return static_cast<std::int32_t>(result);
    ColorListHeader* header = GetColorListHeader(list);
    if (!header) return 0;
    if (filter & kWalkAll) return static_cast<std::int32_t>(header->count);
    std::int32_t count = 0;
    std::uint16_t record = header->first;
    for (std::uint32_t steps = 0; record != 0 && steps <= header->count; ++steps) {
        ColorEntry* entry = GetColorEntryRecord(list, record);
        if (!entry) break;
        if (ColorPassesFilter(*entry, filter)) ++count;
        record = entry->nextByName;
    }
    return count;
}

static ColorId Step(Handle list, std::uint32_t filter, bool forward, ColorId id) {
    ClearColorError();
    list = ResolveColorList(list);
    if (list == kNoHandle) return kNoColorId;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCallbackStepColors, list, id, kNoColorId, &result, {filter, forward ? 1u : 0u}))
        return static_cast<ColorId>(result & 0xFFFF);
    return StepColorId(list, filter, forward, id);
}

ColorId GetFirstColorId(Handle list, std::uint32_t filter) { return Step(list, filter, true, kNoColorId); }
ColorId GetNextColorId(Handle list, std::uint32_t filter, ColorId id) { return Step(list, filter, true, id); }
ColorId GetLastColorId(Handle list, std::uint32_t filter) { return Step(list, filter, false, kNoColorId); }
ColorId GetPreviousColorId(Handle list, std::uint32_t filter, ColorId id) { return Step(list, filter, false, id); }

ColorId GetHighestColorId(Handle list) {
    ClearColorError();
    list = ResolveColorList(list);
    if (list == kNoHandle) return kNoColorId;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCallbackHighestId, list, kNoColorId, kNoColorId, &result))
        return static_cast<ColorId>(result);
    ColorListHeader* header = GetColorListHeader(list);
    if (!header || header->count == 0) return kNoColorId;
    std::int32_t highest = -1;
    std::uint16_t record = header->first;
    for (std::uint32_t steps = 0; record != 0 && steps <= header->count; ++steps) {
        ColorEntry* entry = GetColorEntryRecord(list, record);
        if (!entry) break;
        if (entry->colorId > highest) highest = entry->colorId;
        record = entry->nextByName;
    }
    return highest < 0 ? kNoColorId : static_cast<ColorId>(highest);
}

// Walks the name chain, which is sorted ignoring case, and stops at the first
// name that sorts after the wanted one.
static ColorId FindByName(Handle list, const char* name, bool exactCase, ColorId* sameNameDeletedOrNot = nullptr) {
    (void)sameNameDeletedOrNot;
    ColorListHeader* header = GetColorListHeader(list);
    if (!header || !name) return kNoColorId;
    std::uint16_t record = header->first;
    for (std::uint32_t steps = 0; record != 0 && steps <= header->count; ++steps) {
        ColorEntry* entry = GetColorEntryRecord(list, record);
        if (!entry) break;
        int order = PoolCompareStringNoCase(list, entry->nameId, name);
        if (order > 0) break;
        if (!(entry->stateFlags & kColorStateDeleted)) {
            bool match = exactCase ? PoolCompareString(list, entry->nameId, name, 0) == 0 : order == 0;
            if (match) return entry->colorId;
        }
        record = entry->nextByName;
    }
    return kNoColorId;
}

ColorId FindColorByName(Handle list, const char* name, std::uint32_t flags) {
    ClearColorError();
    list = ResolveColorList(list);
    if (list == kNoHandle) return kNoColorId;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCallbackFindByName, list, kNoColorId, kNoColorId, &result, {P(name), flags}))
        return static_cast<ColorId>(result);
    return FindByName(list, name, (flags & kFindNameExactCase) != 0);
}

ColorId AddNewColor(Handle list) {
    ClearColorError();
    list = ResolveColorList(list);
    if (list == kNoHandle) return kNoColorId;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCallbackAddNewColor, list, kNoColorId, kNoColorId, &result))
        return static_cast<ColorId>(result);
    ColorId id = FindFreeColorId(list);
    if (id >= kColorIdLimit || AddColorEntryRecord(list, id) == 0) return kNoColorId;
    return id;
}

Handle BuildDefaultColorList() {
    Handle list = NewColorList();
    if (list == kNoHandle) return kNoHandle;
    for (std::int32_t index = 0; index < 9; ++index)
        if (!AddDefaultColor(list, index)) {
            DisposeColorList(list);
            return kNoHandle;
        }
    return list;
}

bool AddDefaultColor(Handle list, std::int32_t index) {
    list = ResolveColorList(list);
    if (list == kNoHandle || index < 0 || index > 8) return false;
    return AddColorEntryRecord(list, static_cast<ColorId>(index)) != 0;
}

#include "colour/colour_entries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "callbacks/callback_registry.h"
#include "colour/colour_callbacks.h"
#include "colour/colour_conversion.h"
#include "colour/colour_models.h"
#include "colour/colour_output.h"
#include "colour/colour_tagged.h"
#include "platform/fixed.h"
#include "platform/measurement.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"

namespace {

constexpr std::int16_t kCallbackCountColors = 241;
constexpr std::int16_t kCallbackStepColors = 242;
constexpr std::int16_t kCallbackFindByName = 243;
constexpr std::int16_t kCallbackAddNewColor = 244;
constexpr std::int16_t kCallbackHighestId = 334;

std::uint32_t P(const void* pointer) { return ColorRequestPointer(pointer); }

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

namespace {

constexpr std::int16_t kCbDelete = 245, kCbPurge = 246, kCbPurgeDeleted = 247, kCbGetValue = 248, kCbSetValue = 249,
                       kCbGetName = 250, kCbSetName = 251, kCbMeasured = 252, kCbGetTrap = 253, kCbSetTrap = 254,
                       kCbGetHalftone = 255, kCbSetHalftone = 256, kCbGetAttribute = 257, kCbSetAttribute = 258,
                       kCbGetKind = 268, kCbSetKind = 269, kCbStateFlags = 284, kCbChanged = 279, kCbEqual = 282,
                       kCbDescribe = 366;
constexpr FourCharCode kModelRgb = MakeFourCharCode("ZRGB");
constexpr FourCharCode kModelCmyk = MakeFourCharCode("ZCMK");
constexpr FourCharCode kModelXyz = MakeFourCharCode("ZXYZ");
constexpr FourCharCode kModelLab = MakeFourCharCode("ZLAB");
constexpr std::int16_t kDescriptionList = 544;

bool gEntriesState = false;

// The usual opening: the list resolved (0 = current) and the entry found.
struct Target {
    Handle list = kNoHandle;
    std::uint16_t record = 0;
    ColorEntry* entry() const { return GetColorEntryRecord(list, record); }
};

std::string PoolString(Handle list, std::uint16_t id) {
    std::int32_t offset = 0;
    std::int32_t size = PoolGetTypedRecordSize(list, id, kPoolStringType, &offset);
    if (size <= 0) return {};
    const char* text = static_cast<const char*>(DerefHandle(list)) + offset;
    return std::string(text, strnlen(text, static_cast<std::size_t>(size)));
}

// Writes a value string for the components of a model (operation 301).
bool EncodeValue(FourCharCode model, const std::uint16_t* components, char* out) {
    return EncodeModelValueString(model, components, out);
}

bool StoreValueSlot(Handle list, std::uint16_t record, std::int32_t slot, FourCharCode model, const char* value) {
    ColorEntry* entry = GetColorEntryRecord(list, record);
    std::uint16_t stringId = slot == 1 ? entry->value1Id : entry->value2Id;
    if (slot == 1) entry->model1 = model; else entry->model2 = model;
    if (model == 0) {
        if (stringId && PoolGetRecordType(list, stringId) == kPoolStringType) PoolDeleteRecord(list, stringId);
        entry = GetColorEntryRecord(list, record);
        if (slot == 1) entry->value1Id = 0; else entry->value2Id = 0;
        return false;
    }
    if (stringId && PoolGetRecordType(list, stringId) != kPoolStringType) stringId = 0;
    std::uint16_t stored = PoolStoreString(list, stringId, value ? value : "");
    if (stored == 0) return SetColorError(kColorErrMemory), false;
    entry = GetColorEntryRecord(list, record);
    if (slot == 1) entry->value1Id = stored; else entry->value2Id = stored;
    return true;
}

}  // namespace

static bool Open(Handle list, ColorId, Target* target) {
    ClearColorError();
    target->list = ResolveColorList(list);
    return target->list != kNoHandle;
}

static bool Find(Target* target, ColorId id) {
    target->record = LookupColorEntry(target->list, id);
    if (target->record == 0) SetColorError(kColorErrUnknownColor);
    return target->record != 0;
}

ColorId AddNewColor(Handle list) {
    Target t;
    if (!Open(list, kNoColorId, &t)) return kNoColorId;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCallbackAddNewColor, t.list, kNoColorId, kNoColorId, &result))
        return static_cast<ColorId>(result);
    ColorId id = FindFreeColorId(t.list);
    if (id >= kColorIdLimit || AddColorEntryRecord(t.list, id) == 0) return kNoColorId;
    SetColorKind(t.list, id, kColorKindModel);
    const std::uint16_t white[3] = {65535, 65535, 65535};
    char value[kColorValueSize];
    if (EncodeValue(kModelRgb, white, value)) SetColorValue(t.list, id, 1, kModelRgb, value);
    ClearColorError();
    return id;
}

std::int32_t DeleteColor(Handle list, ColorId id) {
    Target t;
    if (!Open(list, id, &t)) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbDelete, t.list, id, 1, &result)) return static_cast<std::int32_t>(result);
    if (!Find(&t, id)) return 0;
    std::int64_t limit = CountAllTaggedItems(t.list) + 1;
    for (std::int64_t steps = 0; steps < limit; ++steps) {
        std::uint16_t component = FirstColorUsingInk(t.list, id);
        if (component == 0 || !RemoveMultiInkComponent(t.list, component)) break;
    }
    for (std::int64_t steps = 0; steps < limit; ++steps) {
        std::uint16_t record = FirstTaggedRecordOfColor(t.list, id, 0, 0, -1, nullptr);
        if (record == 0 || !DeleteTaggedRecord(t.list, record)) break;
    }
    ClearColorError();
    if (ColorEntry* entry = GetColorEntryRecord(t.list, LookupColorEntry(t.list, id))) entry->stateFlags |= kColorStateDeleted;
    return 1;
}

std::int32_t PurgeColor(Handle list, ColorId id) {
    Target t;
    if (!Open(list, id, &t)) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbPurge, t.list, id, 1, &result)) return static_cast<std::int32_t>(result);
    if (!Find(&t, id)) return 0;
    if (!(t.entry()->stateFlags & kColorStateDeleted)) return SetColorError(kColorErrNotDeleted), 0;
    std::int64_t limit = CountAllTaggedItems(t.list) + 1;
    for (std::int64_t steps = 0; steps < limit; ++steps) {
        std::uint16_t record = FirstTaggedRecordOfColor(t.list, id, 0, 0, -1, nullptr);
        if (record == 0 || !DeleteTaggedRecord(t.list, record)) break;
    }
    ClearColorError();
    RemoveColorFromNameOrder(t.list, t.record);
    ColorListHeader* header = GetColorListHeader(t.list);
    ColorEntry entry = *t.entry();
    if (ColorEntry* previous = GetColorEntryRecord(t.list, entry.prevInBucket)) {
        previous->nextInBucket = entry.nextInBucket;
    } else {
        for (std::uint16_t& head : header->buckets)
            if (head == t.record) head = entry.nextInBucket;
    }
    if (ColorEntry* next = GetColorEntryRecord(t.list, entry.nextInBucket)) next->prevInBucket = entry.prevInBucket;
    for (std::uint16_t owned : {entry.nameId, entry.value1Id, entry.value2Id})
        if (owned && PoolGetRecordType(t.list, owned) == kPoolStringType) PoolDeleteRecord(t.list, owned);
    if (entry.displayId && PoolGetRecordType(t.list, entry.displayId) == kColorDisplayType)
        PoolDeleteRecord(t.list, entry.displayId);
    PoolDeleteRecord(t.list, t.record);
    header = GetColorListHeader(t.list);
    if (header->count > 0) --header->count;
    return 1;
}

std::int32_t PurgeDeletedColors(Handle list) {
    Target t;
    if (!Open(list, kNoColorId, &t)) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbPurgeDeleted, t.list, kNoColorId, 0, &result)) return static_cast<std::int32_t>(result);
    std::int32_t purged = 0;
    ColorListHeader* header = GetColorListHeader(t.list);
    if (!header) return 0;
    std::uint16_t record = header->first;
    for (std::uint32_t steps = 0; record != 0 && steps <= kMaxColorsInList * 2; ++steps) {
        ColorEntry* entry = GetColorEntryRecord(t.list, record);
        if (!entry) break;
        std::uint16_t next = entry->nextByName;
        if (entry->stateFlags & kColorStateDeleted)
            if (PurgeColor(t.list, entry->colorId)) ++purged;
        record = next;
    }
    return purged;
}

std::int32_t GetColorValue(Handle list, ColorId id, std::int32_t slot, FourCharCode* model, char* value) {
    Target t;
    if (!Open(list, id, &t)) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbGetValue, t.list, id, 0, &result, {static_cast<std::uint32_t>(slot), P(model), P(value)}))
        return static_cast<std::int32_t>(result);
    if (!Find(&t, id)) return 0;
    if (!model || !value) return SetColorError(kColorErrNullOutput), 0;
    ColorEntry entry = *t.entry();
    if (entry.kind == kColorKindMultiInk) slot = 3;
    if (slot == 0) {
        if (entry.model1 && IsColorModelRegistered(entry.model1)) slot = 1;
        else if (entry.model2 && IsColorModelRegistered(entry.model2)) slot = 2;
        else slot = 3;
    }
    if (slot == 1 || slot == 2) {
        *model = slot == 1 ? entry.model1 : entry.model2;
        std::string text = PoolString(t.list, slot == 1 ? entry.value1Id : entry.value2Id);
        if (text.size() >= kColorValueSize) text.resize(kColorValueSize - 1);
        std::memcpy(value, text.c_str(), text.size() + 1);
        return 1;
    }
    if (slot != 3 || (entry.measuredKind != 1 && entry.measuredKind != 2)) return 0;
    *model = entry.measuredKind == 1 ? kModelXyz : kModelLab;
    return EncodeValue(*model, entry.measured, value) ? 1 : 0;
}

std::int32_t SetColorValue(Handle list, ColorId id, std::int32_t slot, FourCharCode model, const char* value) {
    Target t;
    if (!Open(list, id, &t)) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbSetValue, t.list, id, 0, &result,
                           {static_cast<std::uint32_t>(slot), model, P(value)}))
        return static_cast<std::int32_t>(result);
    if (!Find(&t, id)) return 0;
    if (slot < 1 || slot > 3) return 0;
    if (model != 0 && t.entry()->kind == kColorKindMultiInk) return SetColorError(kColorErrMultiInkValue), 0;
    if (slot == 3 && model != kModelXyz && model != kModelLab) return SetColorError(kColorErrMeasuredModel), 0;
    if (slot == 2 && model != 0 && IsColorModelRegistered(model) && !IsNumericModel(model))
        return SetColorError(kColorErrSecondModel), 0;
    if (!value) value = "";
    std::int32_t outcome = 0;
    if (slot == 3) {
        std::uint16_t components[6] = {};
        if (!DecodeModelValueString(model, value, components)) return 0;
        ColorEntry* entry = t.entry();
        entry->measuredKind = model == kModelXyz ? 1 : 2;
        std::memcpy(entry->measured, components, sizeof entry->measured);
        ColorChanged(t.list, id, kColorChangedMeasured);
        return 0;
    }
    outcome = StoreValueSlot(t.list, t.record, slot, model, value) ? 1 : 0;
    ColorChanged(t.list, id, kColorChangedValue);
    return outcome;
}

std::int32_t GetColorName(Handle list, ColorId id, std::int32_t form, std::int32_t bufferSize, char* out) {
    Target t;
    if (!Open(list, id, &t)) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbGetName, t.list, id, 0, &result,
                           {static_cast<std::uint32_t>(form), static_cast<std::uint32_t>(bufferSize), P(out)}))
        return static_cast<std::int32_t>(result);
    if (!Find(&t, id)) return 0;
    if (!out || bufferSize <= 0) return SetColorError(kColorErrNullOutput), 0;
    if (form < 0 || form > 2) return 0;
    ColorEntry entry = *t.entry();
    if (form != 0 && (entry.flags & kColorFlagProcessInk)) {
        out[0] = 0;
        if (!IsColorModelRegistered(entry.model1)) return 0;
        std::string value = PoolString(t.list, entry.value1Id);
        std::int32_t component = GetProcessComponentIndex(entry.model1, value.c_str());
        if (component < 0) return 0;
        ModelComponentName(entry.model1, component, form == 1 ? 1 : 3, bufferSize, out);
        return static_cast<std::int32_t>(std::strlen(out));
    }
    std::string name = PoolString(t.list, entry.nameId);
    std::size_t n = name.size() < static_cast<std::size_t>(bufferSize - 1) ? name.size() : bufferSize - 1;
    std::memcpy(out, name.data(), n);
    out[n] = 0;
    return static_cast<std::int32_t>(n);
}

std::int32_t SetColorName(Handle list, ColorId id, std::int32_t form, const char* name) {
    Target t;
    if (!Open(list, id, &t)) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbSetName, t.list, id, 0, &result, {static_cast<std::uint32_t>(form), P(name)}))
        return static_cast<std::int32_t>(result);
    if (!Find(&t, id)) return 0;
    if (form != 0) return 0;
    if (!name) return SetColorError(kColorErrNullName), 0;
    if (PoolString(t.list, t.entry()->nameId) == name) return 1;
    // Any live colour with the name, ignoring case, refuses it: the colour
    // itself too, so a change of letter case alone is refused.
    ColorListHeader* header = GetColorListHeader(t.list);
    std::uint16_t record = header->first;
    for (std::uint32_t steps = 0; record != 0 && steps <= header->count; ++steps) {
        ColorEntry* other = GetColorEntryRecord(t.list, record);
        if (!other) break;
        if (!(other->stateFlags & kColorStateDeleted) &&
            PoolCompareStringNoCase(t.list, other->nameId, name) == 0)
            return 0;
        record = other->nextByName;
    }
    RemoveColorFromNameOrder(t.list, t.record);
    std::uint16_t nameId = t.entry()->nameId;
    if (nameId && PoolGetRecordType(t.list, nameId) != kPoolStringType) nameId = 0;
    std::uint16_t stored = PoolStoreString(t.list, nameId, name);
    if (stored == 0) {
        InsertColorInNameOrder(t.list, t.record);
        return SetColorError(kColorErrMemory), 0;
    }
    t.entry()->nameId = stored;
    InsertColorInNameOrder(t.list, t.record);
    return 1;
}

std::int32_t GetColorMeasuredValue(Handle list, ColorId id, void* out8) {
    Target t;
    if (!Open(list, id, &t)) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbMeasured, t.list, id, 0, &result, {P(out8)})) return static_cast<std::int32_t>(result);
    if (!Find(&t, id)) return 0;
    if (!out8) return SetColorError(kColorErrNullOutput), 0;
    std::memcpy(out8, &t.entry()->measuredKind, 8);
    return 1;
}

template <typename Record>
static std::int32_t CopyRecord(Handle list, ColorId id, std::int16_t callback, Record* record, bool set,
                               std::size_t offset) {
    Target t;
    if (!Open(list, id, &t)) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(callback, t.list, id, 0, &result, {P(record)})) return static_cast<std::int32_t>(result);
    if (!Find(&t, id)) return 0;
    if (!record) return SetColorError(kColorErrNullOutput), 0;
    auto* field = reinterpret_cast<std::uint8_t*>(t.entry()) + offset;
    if (set) std::memcpy(field, record, sizeof(Record));
    else std::memcpy(static_cast<void*>(record), field, sizeof(Record));
    return 1;
}

std::int32_t GetColorTrapRecord(Handle list, ColorId id, ColorTrapRecord* out) {
    return CopyRecord(list, id, kCbGetTrap, out, false, offsetof(ColorEntry, trap));
}
std::int32_t SetColorTrapRecord(Handle list, ColorId id, const ColorTrapRecord* record) {
    return CopyRecord(list, id, kCbSetTrap, const_cast<ColorTrapRecord*>(record), true, offsetof(ColorEntry, trap));
}
std::int32_t GetColorHalftoneRecord(Handle list, ColorId id, ColorHalftoneRecord* out) {
    return CopyRecord(list, id, kCbGetHalftone, out, false, offsetof(ColorEntry, halftone));
}
std::int32_t SetColorHalftoneRecord(Handle list, ColorId id, const ColorHalftoneRecord* record) {
    return CopyRecord(list, id, kCbSetHalftone, const_cast<ColorHalftoneRecord*>(record), true,
                      offsetof(ColorEntry, halftone));
}

static std::uint32_t Attribute(std::uint32_t f, std::uint32_t state, ColorId id, std::int32_t selector) {
    const bool separated = f & kColorFlagSeparated, fixed = f & kColorFlagFixed, registration = f & kColorFlagRegistration,
               processInk = f & kColorFlagProcessInk, white = id == kColorWhite;
    switch (selector) {
    case 1: return !separated && !white && !registration && !processInk;
    case 2: return separated && !white && !registration && !processInk;
    case 3: return (f & kColorFlagDefaultName) != 0;
    case 5: return (f & kColorFlagMark) != 0;
    case 100: return !fixed;
    case 101: return !fixed && !registration;
    case 102: return !registration;
    case 103: return !registration && !white;
    case 104: return registration;
    case 105: return (f & kColorFlagFree) != 0;
    case 106: return (!separated || processInk) && !white && !registration;
    case 107: return processInk;
    case 108: return (state & kColorStateDeleted) != 0;
    case 109: return (f & kColorFlagApproximate) != 0;
    case 110: return processInk || (!separated && !white && !registration);
    default: return 0;
    }
}

std::uint32_t GetColorAttribute(Handle list, ColorId id, std::int32_t selector) {
    Target t;
    if (!Open(list, id, &t)) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbGetAttribute, t.list, id, 0, &result, {static_cast<std::uint32_t>(selector)})) return result;
    if (!Find(&t, id)) return 0;
    return Attribute(t.entry()->flags, t.entry()->stateFlags, id, selector);
}

std::int32_t SetColorAttribute(Handle list, ColorId id, std::int32_t selector, std::uint32_t value) {
    Target t;
    if (!Open(list, id, &t)) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbSetAttribute, t.list, id, 0, &result, {static_cast<std::uint32_t>(selector), value}))
        return static_cast<std::int32_t>(result);
    if (!Find(&t, id)) return 0;
    std::uint32_t bit;
    bool on = value != 0;
    switch (selector) {
    case 1: bit = kColorFlagSeparated; on = value == 0; break;
    case 3: bit = kColorFlagDefaultName; break;
    case 5: bit = kColorFlagMark; break;
    case 105: bit = kColorFlagFree; break;
    default: return 0;
    }
    ColorEntry* entry = t.entry();
    entry->flags = on ? (entry->flags | bit) : (entry->flags & ~bit);
    return 1;
}

std::int32_t GetColorKind(Handle list, ColorId id) {
    Target t;
    if (!Open(list, id, &t)) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbGetKind, t.list, id, 0, &result)) return static_cast<std::int32_t>(result);
    if (!Find(&t, id)) return 0;
    return t.entry()->kind;
}

std::int32_t SetColorKind(Handle list, ColorId id, std::int32_t kind) {
    Target t;
    if (!Open(list, id, &t)) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbSetKind, t.list, id, 0, &result, {static_cast<std::uint32_t>(kind)}))
        return static_cast<std::int32_t>(result);
    if (!Find(&t, id)) return 0;
    if (t.entry()->kind == kind) return 1;
    std::int64_t limit = CountAllTaggedItems(t.list) + 1;
    if (kind == kColorKindModel) {
        for (std::int64_t steps = 0; steps < limit; ++steps) {
            std::uint16_t component = FirstMultiInkComponent(t.list, id);
            if (component == 0 || !RemoveMultiInkComponent(t.list, component)) break;
        }
        const std::uint16_t white[3] = {65535, 65535, 65535};
        char value[kColorValueSize];
        // The kind is set first so that the white value is not refused as a
        // value on a Multi-Ink colour.
        GetColorEntryRecord(t.list, LookupColorEntry(t.list, id))->kind = static_cast<std::uint16_t>(kind);
        if (EncodeValue(kModelRgb, white, value))
            StoreValueSlot(t.list, LookupColorEntry(t.list, id), 1, kModelRgb, value);
    } else {
        for (std::int64_t steps = 0; steps < limit; ++steps) {
            std::uint16_t component = FirstColorUsingInk(t.list, id);
            if (component == 0 || !RemoveMultiInkComponent(t.list, component)) break;
        }
        GetColorEntryRecord(t.list, LookupColorEntry(t.list, id))->flags |= kColorFlagSeparated;
    }
    ClearColorError();
    GetColorEntryRecord(t.list, LookupColorEntry(t.list, id))->kind = static_cast<std::uint16_t>(kind);
    ColorChanged(t.list, id, kColorChangedKind);
    return 1;
}

std::uint32_t GetColorStateFlags(Handle list, ColorId id) {
    Target t;
    if (!Open(list, id, &t)) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbStateFlags, t.list, id, 0, &result)) return result;
    if (!Find(&t, id)) return 0;
    return t.entry()->stateFlags;
}

std::int32_t ColorChanged(Handle list, ColorId id, std::uint32_t mask) {
    Target t;
    if (!Open(list, id, &t)) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbChanged, t.list, id, 1, &result, {mask})) return static_cast<std::int32_t>(result);
    if (!Find(&t, id)) return 0;
    ++t.entry()->changeCounter;
    ForgetRememberedDisplayColors();
    if (mask & 0x1F) {
        std::uint16_t display = t.entry()->displayId;
        std::int32_t offset = 0;
        // The stamp is the third 32-bit word, after the model and the count.
        if (display && PoolGetTypedRecordSize(t.list, display, kColorDisplayType, &offset) >= 12)
            std::memset(static_cast<std::uint8_t*>(DerefHandle(t.list)) + offset + 8, 0, 4);
        RecomputeColorLab(t.list, id, mask);
    }
    // Multi-Ink colours are never inks, so the news goes one level down; a
    // list from a file that makes a colour its own ink must not recurse forever.
    static std::int32_t depth = 0;
    if ((mask & 0x3F) && depth < 4) {
        ++depth;
        std::int64_t limit = CountAllTaggedItems(t.list), steps = 0;
        for (std::uint16_t c = FirstColorUsingInk(t.list, id); c != 0 && steps++ <= limit; c = NextColorUsingInk(t.list, c)) {
            ColorId user = kNoColorId;
            GetTaggedRecordItem(t.list, c, 0, &user, nullptr);
            if (!(user & kColorIdEndBit)) ColorChanged(t.list, user, kColorChangedInk);
        }
        --depth;
    }
    return 1;
}

std::int32_t ColorsEqual(Handle listA, ColorId idA, Handle listB, ColorId idB) {
    Target a;
    if (!Open(listA, idA, &a)) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbEqual, a.list, idA, 0, &result, {listB, idB})) return static_cast<std::int32_t>(result);
    Handle b = ResolveColorList(listB);
    if (!Find(&a, idA)) return 0;
    ColorEntry* entryB = nullptr;
    if (!b || LookupColorEntry(b, idB, &entryB) == 0) return SetColorError(kColorErrUnknownColor), 0;
    if (a.list == b && idA == idB) return 1;
    ColorEntry ea = *a.entry(), eb = *entryB;
    if (ea.kind != eb.kind) return 0;
    if (ea.kind == kColorKindModel) {
        if (ea.model1 != eb.model1) return 0;
        std::string va = PoolString(a.list, ea.value1Id), vb = PoolString(b, eb.value1Id);
        if (!ModelValuesEqual(ea.model1, va.c_str(), vb.c_str())) return 0;
    } else if (ea.kind == kColorKindMultiInk) {
        if (std::memcmp(&ea.measuredKind, &eb.measuredKind, 8) != 0) return 0;
    }
    return std::memcmp(&ea.trap, &eb.trap, sizeof ea.trap) == 0 &&
           std::memcmp(&ea.halftone, &eb.halftone, sizeof ea.halftone) == 0 && ea.flags == eb.flags;
}

static std::string Replace(std::string text, const std::string& placeholder, const std::string& with) {
    std::size_t at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), with);
    return text;
}

std::int32_t DescribeColor(Handle list, ColorId id, Handle* out) {
    Target t;
    if (out) *out = kNoHandle;
    if (!Open(list, id, &t)) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbDescribe, t.list, id, 0, &result, {P(out)})) return static_cast<std::int32_t>(result);
    if (!Find(&t, id)) return 0;
    if (!out) return SetColorError(kColorErrNullOutput), 0;
    ColorEntry entry = *t.entry();
    auto text = [](std::int16_t index) { return GetIndexedString(kDescriptionList, index); };
    char buffer[kColorValueSize];
    std::string description;
    if (entry.kind == kColorKindModel) {
        if (id == kColorWhite) {
            description = text(10);
        } else if (entry.flags & kColorFlagProcessInk) {
            GetColorName(t.list, id, 1, sizeof buffer, buffer);
            description = Replace(text(7), "^1", buffer);
        } else {
            FourCharCode model = 0;
            char value[kColorValueSize] = {};
            buffer[0] = 0;
            if (GetColorValue(t.list, id, 0, &model, value)) ModelValueText(model, value, 4, 256, buffer);
            std::int16_t which = (entry.flags & kColorFlagRegistration) ? 6 : GetColorAttribute(t.list, id, 1) ? 8 : 9;
            description = Replace(text(which), "^1", buffer);
        }
    } else if (entry.kind == kColorKindMultiInk) {
        std::int32_t count = CountMultiInkComponents(t.list, id);
        if (count == 0) {
            description = text(1);
        } else {
            description = text(2);
            std::int32_t n = 0;
            for (std::uint16_t c = FirstMultiInkComponent(t.list, id); c != 0 && n < count; c = NextMultiInkComponent(t.list, c)) {
                MultiInkComponent component;
                GetMultiInkComponent(t.list, c, &component);
                ++n;
                // Shades count from 0 to 65535 (or more) for full strength.
                const Fixed shade = static_cast<Fixed>(component.shade >= 65535 ? 65535 : component.shade);
                char percent[kMeasurementTextSize];
                MeasurementToText(kUnitPercent, FixedDivide(shade, 65535), percent);
                GetColorName(t.list, component.ink, 1, sizeof buffer, buffer);
                std::int16_t which = n == count ? 5 : n == count - 1 ? 4 : 3;
                description += Replace(Replace(text(which), "^1", percent), "^2", buffer);
            }
        }
    } else {
        return 0;
    }
    std::int32_t size = 4096;
    while (static_cast<std::int32_t>(description.size()) + 1 > size) size += 256;
    Handle handle = AllocateHandleClear(size);
    if (!handle) return SetColorError(kColorErrMemory), 0;
    std::memcpy(DerefHandle(handle), description.c_str(), description.size() + 1);
    *out = handle;
    return static_cast<std::int32_t>(description.size());
}

std::int32_t GetProcessInkInfo(Handle list, ColorId id, ProcessInkInfo* out) {
    Target t;
    if (!Open(list, id, &t)) return 0;
    if (!out) return SetColorError(kColorErrNullOutput), 0;
    std::memset(out, 0, sizeof *out);
    out->component = -1;
    if (!Find(&t, id)) return 0;
    ColorEntry entry = *t.entry();
    if (entry.model1 == 0 || !IsColorModelRegistered(entry.model1) || !ModelHasProcessInks(entry.model1)) return 0;
    std::string value = PoolString(t.list, entry.value1Id);
    out->model = entry.model1;
    out->component = GetProcessComponentIndex(entry.model1, value.c_str());
    return 1;
}

std::int32_t InitColorEntries() {
    ClearColorError();
    if (gEntriesState) return SetColorError(kColorErrInitialisedTwice), 0;
    gEntriesState = true;
    return 1;
}

bool ColorEntriesReady() {
    ClearColorError();
    if (!gEntriesState) return SetColorError(kColorErrNotInitialised), false;
    return true;
}

Handle BuildDefaultColorList() {
    Handle list = NewColorList();
    if (list == kNoHandle) return kNoHandle;
    for (std::int32_t index = 0; index < 9; ++index)
        if (!AddDefaultColor(list, index)) {
            DisposeColorList(list);
            return kNoHandle;
        }
    PoolCompact(list);
    return list;
}

bool AddDefaultColor(Handle list, std::int32_t index) {
    list = ResolveColorList(list);
    if (list == kNoHandle || index < 0 || index > 8) return false;
    ColorId id = static_cast<ColorId>(index);
    std::uint16_t record = AddColorEntryRecord(list, id);
    if (record == 0) return false;
    std::string name = DefaultColorName(index);
    std::uint32_t flags = kColorFlagDefaultName;
    FourCharCode model = kModelRgb;
    std::uint16_t components[4] = {};
    switch (index) {
    case 0: flags |= kColorFlagFixed; components[0] = components[1] = components[2] = 65535; break;
    case 1: case 5: case 6: case 7:
        flags |= kColorFlagSeparated | kColorFlagFixed;
        model = kModelCmyk;
        components[index == 1 ? 3 : index - 5] = 65535;
        break;
    case 2: case 3: case 4: components[index - 2] = 65535; break;
    case 8: flags |= kColorFlagRegistration | kColorFlagSeparated; break;
    }
    ColorEntry* entry = GetColorEntryRecord(list, record);
    entry->flags = flags;
    entry->stateFlags = kColorStateDefault;
    SetColorKind(list, id, kColorKindModel);
    entry = GetColorEntryRecord(list, record);
    ColorHalftoneRecord halftone{};
    halftone.word2 = -1;
    halftone.colorId = (index == 1 || (index >= 5 && index <= 7)) ? static_cast<std::uint32_t>(index) : 1;
    entry->halftone = halftone;
    ColorTrapRecord trap{};
    trap.darkness = 0xFFFFFFFFu;
    entry->trap = trap;
    if (!SetColorName(list, id, 0, name.c_str())) return false;
    char value[kColorValueSize];
    if (!EncodeValue(model, components, value)) return false;
    return SetColorValue(list, id, 1, model, value) == 1;
}

void ForEachDisplayColor(Handle list, std::uint32_t filter, DisplayColorVisitor visit, void* context) {
    ClearColorError();
    list = ResolveColorList(list);
    if (list == kNoHandle || visit == nullptr) return;
    char name[65] = {};
    std::uint16_t rgb[3] = {};
    if (IsCallbackSubscribed(kCallbackStepColors) > 0 || IsCallbackSubscribed(kCbGetName) > 0) {
        for (ColorId id = GetFirstColorId(list, filter); (id & 0x8000) == 0; id = GetNextColorId(list, filter, id)) {
            GetColorDisplayRgb(list, id, kFixedOne, rgb);
            name[0] = 0;
            GetColorName(list, id, 0, sizeof name, name);
            visit(context, id, rgb, name);
        }
        return;
    }
    const ColorListHeader* header = GetColorListHeader(list);
    if (!header) return;
    const std::uint32_t count = header->count;
    std::uint16_t record = header->first;
    // The walk follows the name chain once; a damaged chain ends after as
    // many steps as the list has colours.
    for (std::uint32_t steps = 0; record != 0 && steps <= count; ++steps) {
        const ColorEntry* entry = GetColorEntryRecord(list, record);
        if (!entry) break;
        const std::uint16_t next = entry->nextByName;
        if (ColorPassesFilter(*entry, filter)) {
            const ColorId id = entry->colorId;
            if (id & 0x8000) break;
            if (CachedEntryDisplayRgb(list, *entry, rgb)) {
                ShadeRgb(rgb, kFixedOne);
            } else {
                // Working the colour out stores it, which may move the block.
                GetColorDisplayRgb(list, id, kFixedOne, rgb);
                entry = GetColorEntryRecord(list, record);
                if (!entry) break;
            }
            std::int32_t size = 0;
            const auto* text =
                reinterpret_cast<const char*>(PoolGetTypedRecordData(list, entry->nameId, kPoolStringType, 1, &size));
            const std::size_t length = text ? strnlen(text, std::min<std::size_t>(static_cast<std::size_t>(size), 64)) : 0;
            std::memcpy(name, text ? text : "", length);
            name[length] = 0;
            visit(context, id, rgb, name);
        }
        record = next;
    }
}

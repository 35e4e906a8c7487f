#include "colour/colour_tagged.h"

#include <cstring>

#include "colour/colour_callbacks.h"
#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "platform/record_pool.h"

namespace {

constexpr std::int16_t kCbAddRecord = 261, kCbSetData = 262, kCbSetItem = 263, kCbFindSlot = 264, kCbGetItem = 265,
                       kCbGetData = 266, kCbDelete = 267, kCbGetComponent = 272, kCbSetComponent = 273,
                       kCbAddComponent = 274, kCbRemoveComponent = 275, kCbFindComponent = 276,
                       kCbFirstUsingInk = 277, kCbNextUsingInk = 278, kCbCountComponents = 246,
                       kCbCheckComponent = 335;

std::uint32_t P(const void* pointer) { return ColorRequestPointer(pointer); }

std::uint8_t* Data(Handle list) { return static_cast<std::uint8_t*>(DerefHandle(list)); }

// An entry's first and last references.
struct ChainEnds {
    std::uint16_t* firstRecord;
    std::int16_t* firstIndex;
    std::uint16_t* lastRecord;
    std::int16_t* lastIndex;
};

void UnlinkItem(Handle list, std::uint16_t record, std::int16_t index) {
    ColorTaggedItem* item = GetTaggedItem(list, record, index);
    if (!item || item->entry == 0) return;
    ColorTaggedItem copy = *item;
    ColorEntry* owner = GetColorEntryRecord(list, copy.entry);
    if (ColorTaggedItem* previous = GetTaggedItem(list, copy.prevRecord, copy.prevIndex)) {
        previous->nextRecord = copy.nextRecord;
        previous->nextIndex = copy.nextIndex;
    } else if (owner) {
        owner->firstRefRecord = copy.nextRecord;
        owner->firstRefIndex = copy.nextIndex;
    }
    if (ColorTaggedItem* next = GetTaggedItem(list, copy.nextRecord, copy.nextIndex)) {
        next->prevRecord = copy.prevRecord;
        next->prevIndex = copy.prevIndex;
    } else if (owner) {
        owner->lastRefRecord = copy.prevRecord;
        owner->lastRefIndex = copy.prevIndex;
    }
    item = GetTaggedItem(list, record, index);
    item->entry = 0;
    item->nextRecord = item->prevRecord = 0;
    item->nextIndex = item->prevIndex = 0;
}

void LinkItem(Handle list, std::uint16_t record, std::int16_t index, std::uint16_t entryRecord) {
    ColorEntry* owner = GetColorEntryRecord(list, entryRecord);
    ColorTaggedItem* item = GetTaggedItem(list, record, index);
    if (!owner || !item) return;
    item->entry = entryRecord;
    item->nextRecord = 0;
    item->nextIndex = 0;
    item->prevRecord = owner->lastRefRecord;
    item->prevIndex = owner->lastRefIndex;
    if (ColorTaggedItem* last = GetTaggedItem(list, owner->lastRefRecord, owner->lastRefIndex)) {
        last->nextRecord = record;
        last->nextIndex = index;
    } else {
        owner->firstRefRecord = record;
        owner->firstRefIndex = index;
        item->prevRecord = 0;
        item->prevIndex = 0;
    }
    owner->lastRefRecord = record;
    owner->lastRefIndex = index;
}

ColorId ItemColor(Handle list, std::uint16_t record, std::int16_t index) {
    ColorTaggedItem* item = GetTaggedItem(list, record, index);
    ColorEntry* entry = item ? GetColorEntryRecord(list, item->entry) : nullptr;
    return entry ? entry->colorId : kNoColorId;
}

bool ReadComponent(Handle list, std::uint16_t component, MultiInkComponent* out) {
    std::memset(out, 0, sizeof *out);
    ColorTaggedRecord* record = GetTaggedRecord(list, component);
    if (!record || record->creator != kColorCreatorProgram || record->type != kMultiInkType) return false;
    std::int32_t offset = 0;
    if (PoolGetTypedRecordSize(list, record->dataId, kColorTaggedDataType, &offset) < 28) return false;
    std::memcpy(out, Data(list) + offset, sizeof *out);
    return true;
}

}  // namespace

ColorTaggedRecord* GetTaggedRecord(Handle list, std::uint16_t record) {
    if (list == kNoHandle || record == 0) return nullptr;
    std::int32_t offset = 0;
    std::int32_t size = PoolGetTypedRecordSize(list, record, kColorTaggedType, &offset);
    if (size < static_cast<std::int32_t>(sizeof(ColorTaggedRecord))) return nullptr;
    auto* tagged = reinterpret_cast<ColorTaggedRecord*>(Data(list) + offset);
    if (tagged->itemCount < 0 || size < 16 + 12 * tagged->itemCount) return nullptr;
    return tagged;
}

ColorTaggedItem* GetTaggedItem(Handle list, std::uint16_t record, std::int16_t index) {
    ColorTaggedRecord* tagged = GetTaggedRecord(list, record);
    if (!tagged || index < 0 || index >= tagged->itemCount) return nullptr;
    return reinterpret_cast<ColorTaggedItem*>(reinterpret_cast<std::uint8_t*>(tagged) + 16 + 12 * index);
}

std::int64_t CountAllTaggedItems(Handle list) {
    std::int64_t total = 0;
    for (std::uint16_t id = PoolFirstRecordId(list); id != 0; id = PoolNextRecordId(list, id))
        if (ColorTaggedRecord* tagged = GetTaggedRecord(list, id)) total += tagged->itemCount;
    return total;
}

std::uint16_t AddColorTaggedRecord(Handle list, FourCharCode creator, FourCharCode type, std::int16_t itemCount) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbAddRecord, list, kNoColorId, 0, &result, {creator, type, static_cast<std::uint32_t>(itemCount)}))
        return static_cast<std::uint16_t>(result);
    if (creator == 0) return SetColorError(kColorErrNullCreator), 0;
    if (itemCount < 0) itemCount = 0;
    std::int32_t offset = 0;
    std::uint16_t id = PoolAddTypedRecord(list, 16 + 12 * itemCount, kColorTaggedType, &offset);
    if (id == 0) return SetColorError(kColorErrMemory), 0;
    std::memset(Data(list) + offset, 0, 16 + 12 * itemCount);
    ColorTaggedRecord header{creator, type, 0, itemCount, 0};
    std::memcpy(Data(list) + offset, &header, sizeof header);
    return id;
}

std::int32_t SetTaggedRecordData(Handle list, std::uint16_t record, std::int32_t size, const void* data) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbSetData, list, kNoColorId, 0, &result, {record, static_cast<std::uint32_t>(size), P(data)}))
        return static_cast<std::int32_t>(result);
    ColorTaggedRecord* tagged = GetTaggedRecord(list, record);
    if (!tagged || size < 0) return SetColorError(kColorErrUnknownTagged), 0;
    std::uint16_t dataId = tagged->dataId;
    std::int32_t offset = 0;
    if (dataId != 0 && PoolGetTypedRecordSize(list, dataId, kColorTaggedDataType, &offset) >= 0) {
        offset = PoolResizeRecordData(list, dataId, 0, size);
        if (offset == 0) return SetColorError(kColorErrMemory), 0;
    } else {
        dataId = PoolAddTypedRecord(list, size, kColorTaggedDataType, &offset);
        if (dataId == 0) return SetColorError(kColorErrMemory), 0;
        GetTaggedRecord(list, record)->dataId = dataId;
    }
    if (data && size > 0) std::memcpy(Data(list) + offset, data, size);
    return 1;
}

std::int32_t SetTaggedRecordItem(Handle list, std::uint16_t record, std::int16_t index, ColorId id, std::uint16_t value) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbSetItem, list, id, 0, &result, {record, static_cast<std::uint32_t>(index), value}))
        return static_cast<std::int32_t>(result);
    std::uint16_t entryRecord = 0;
    if (!(id & kColorIdEndBit)) {
        entryRecord = LookupColorEntry(list, id);
        if (entryRecord == 0) return SetColorError(kColorErrUnknownColor), 0;
    }
    ColorTaggedRecord* tagged = GetTaggedRecord(list, record);
    if (!tagged || index < 0 || index > tagged->itemCount) return SetColorError(kColorErrUnknownTagged), 0;
    if (index == tagged->itemCount) {
        std::int32_t count = tagged->itemCount;
        if (count >= 32767) return SetColorError(kColorErrMemory), 0;
        std::int32_t offset = PoolResizeRecordData(list, record, 0, 16 + 12 * (count + 1));
        if (offset == 0) return SetColorError(kColorErrMemory), 0;
        std::memset(Data(list) + offset + 16 + 12 * count, 0, 12);
        GetTaggedRecord(list, record)->itemCount = static_cast<std::int16_t>(count + 1);
    }
    ColorTaggedItem* item = GetTaggedItem(list, record, index);
    if (item->entry != entryRecord) {
        UnlinkItem(list, record, index);
        if (entryRecord != 0) LinkItem(list, record, index, entryRecord);
    }
    GetTaggedItem(list, record, index)->value = value;
    return 0;
}

std::int32_t GetTaggedRecordItem(Handle list, std::uint16_t record, std::int16_t index, ColorId* id, std::uint16_t* value) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbGetItem, list, kNoColorId, 0, &result, {record, static_cast<std::uint32_t>(index), P(id), P(value)}))
        return static_cast<std::int32_t>(result);
    ColorTaggedItem* item = GetTaggedItem(list, record, index);
    if (!item) return SetColorError(kColorErrUnknownTagged), 0;
    std::uint16_t stored = item->value;
    if (id) *id = ItemColor(list, record, index);
    if (value) *value = stored;
    return 1;
}

std::int32_t GetTaggedRecordData(Handle list, std::uint16_t record, std::int32_t bufferSize, void* buffer) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbGetData, list, kNoColorId, 0, &result, {record, static_cast<std::uint32_t>(bufferSize), P(buffer)}))
        return static_cast<std::int32_t>(result);
    ColorTaggedRecord* tagged = GetTaggedRecord(list, record);
    if (!tagged) return SetColorError(kColorErrUnknownTagged), 0;
    std::int32_t offset = 0;
    std::int32_t size = tagged->dataId ? PoolGetTypedRecordSize(list, tagged->dataId, kColorTaggedDataType, &offset) : -1;
    if (size < 0) return 0;
    if (buffer && bufferSize > 0) std::memcpy(buffer, Data(list) + offset, size < bufferSize ? size : bufferSize);
    return size;
}

std::int32_t DeleteTaggedRecord(Handle list, std::uint16_t record) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbDelete, list, kNoColorId, 1, &result, {record}))
        return static_cast<std::int32_t>(result);
    ColorTaggedRecord* tagged = GetTaggedRecord(list, record);
    if (!tagged) return SetColorError(kColorErrUnknownTagged), 0;
    for (std::int16_t index = static_cast<std::int16_t>(tagged->itemCount - 1); index >= 0; --index)
        UnlinkItem(list, record, index);
    std::uint16_t dataId = GetTaggedRecord(list, record)->dataId;
    if (dataId && PoolGetRecordType(list, dataId) == kColorTaggedDataType) PoolDeleteRecord(list, dataId);
    PoolDeleteRecord(list, record);
    return 1;
}

std::uint16_t FindColorDataSlot(Handle list, ColorId id, std::uint16_t startRecord, std::int16_t startSlot,
                                FourCharCode creator, FourCharCode type, std::int32_t slotIndex, std::int16_t* outSlot) {
    if (outSlot) *outSlot = -1;
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbFindSlot, list, id, 0, &result,
                           {startRecord, static_cast<std::uint32_t>(startSlot), creator, type,
                            static_cast<std::uint32_t>(slotIndex), P(outSlot)}))
        return static_cast<std::uint16_t>(result);
    std::uint16_t record;
    std::int16_t index;
    if (startRecord == 0) {
        ColorEntry* entry = nullptr;
        if (LookupColorEntry(list, id, &entry) == 0) return SetColorError(kColorErrUnknownColor), 0;
        record = entry->firstRefRecord;
        index = entry->firstRefIndex;
    } else {
        ColorTaggedItem* item = GetTaggedItem(list, startRecord, startSlot);
        if (!item) return 0;
        record = item->nextRecord;
        index = item->nextIndex;
    }
    // A chain read from a file may loop; it cannot honestly pass more items
    // than exist. Counting them walks every record, so it is done only once
    // a walk has run long: a looping chain repeats items it has passed, so
    // what the walk answers is the same.
    constexpr std::int64_t kCountAfter = 4096;
    std::int64_t limit = -1;
    for (std::int64_t steps = 0; record != 0; ++steps) {
        if (steps == kCountAfter) limit = CountAllTaggedItems(list);
        if (limit >= 0 && steps > limit) break;
        ColorTaggedRecord* tagged = GetTaggedRecord(list, record);
        ColorTaggedItem* item = GetTaggedItem(list, record, index);
        if (!tagged || !item) return 0;
        if ((creator == 0 || tagged->creator == creator) && (type == 0 || tagged->type == type) &&
            (slotIndex < 0 || slotIndex == index)) {
            if (outSlot) *outSlot = index;
            return record;
        }
        record = item->nextRecord;
        index = item->nextIndex;
    }
    return 0;
}

std::uint16_t FirstTaggedRecordOfColor(Handle list, ColorId id, FourCharCode creator, FourCharCode type,
                                       std::int32_t itemIndex, std::int16_t* outIndex) {
    ClearColorError();
    return FindColorDataSlot(list, id, 0, 0, creator, type, itemIndex, outIndex);
}

std::uint16_t NextTaggedRecordOfColor(Handle list, std::uint16_t record, std::int16_t index, FourCharCode creator,
                                      FourCharCode type, std::int32_t itemIndex, std::int16_t* outIndex) {
    ClearColorError();
    if (record == 0) {
        if (outIndex) *outIndex = -1;
        return 0;
    }
    return FindColorDataSlot(list, kNoColorId, record, index, creator, type, itemIndex, outIndex);
}

std::uint16_t FirstMultiInkComponent(Handle list, ColorId id) {
    return FirstTaggedRecordOfColor(list, id, kColorCreatorProgram, kMultiInkType, 0, nullptr);
}

std::uint16_t NextMultiInkComponent(Handle list, std::uint16_t component) {
    ClearColorError();
    if (component == 0) return SetColorError(kColorErrUnknownTagged), 0;
    return FindColorDataSlot(list, kNoColorId, component, 0, kColorCreatorProgram, kMultiInkType, 0, nullptr);
}

std::uint16_t FirstColorUsingInk(Handle list, ColorId ink) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbFirstUsingInk, list, ink, 0, &result)) return static_cast<std::uint16_t>(result);
    return FindColorDataSlot(list, ink, 0, 0, kColorCreatorProgram, kMultiInkType, 1, nullptr);
}

std::uint16_t NextColorUsingInk(Handle list, std::uint16_t component) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbNextUsingInk, list, kNoColorId, 0, &result, {component})) return static_cast<std::uint16_t>(result);
    if (component == 0) return SetColorError(kColorErrUnknownTagged), 0;
    return FindColorDataSlot(list, kNoColorId, component, 1, kColorCreatorProgram, kMultiInkType, 1, nullptr);
}

std::int32_t CountMultiInkComponents(Handle list, ColorId id) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbCountComponents, list, id, 0, &result)) return static_cast<std::int32_t>(result);
    std::int32_t count = 0;
    std::int64_t limit = CountAllTaggedItems(list);
    for (std::uint16_t c = FirstMultiInkComponent(list, id); c != 0 && count <= limit; c = NextMultiInkComponent(list, c))
        ++count;
    return count;
}

std::uint16_t FindMultiInkComponent(Handle list, ColorId id, ColorId ink) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbFindComponent, list, id, 0, &result, {ink})) return static_cast<std::uint16_t>(result);
    std::int64_t limit = CountAllTaggedItems(list), steps = 0;
    for (std::uint16_t c = FirstMultiInkComponent(list, id); c != 0 && steps++ <= limit; c = NextMultiInkComponent(list, c))
        if (ItemColor(list, c, 1) == ink) return c;
    return 0;
}

std::int32_t GetMultiInkComponent(Handle list, std::uint16_t component, MultiInkComponent* out) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbGetComponent, list, kNoColorId, 0, &result, {component, P(out)}))
        return static_cast<std::int32_t>(result);
    if (!out) return SetColorError(kColorErrNullOutput), 0;
    if (!ReadComponent(list, component, out)) return SetColorError(kColorErrUnknownTagged), 0;
    return 1;
}

std::int32_t CheckMultiInkComponent(Handle list, ColorId id, ColorId ink) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 1;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbCheckComponent, list, id, 1, &result, {ink})) return static_cast<std::int32_t>(result);
    ColorEntry* colour = nullptr;
    ColorEntry* inkEntry = nullptr;
    if (LookupColorEntry(list, id, &colour) == 0 || LookupColorEntry(list, ink, &inkEntry) == 0) return 2;
    if (colour->kind != kColorKindMultiInk) return 3;
    if (!GetColorAttribute(list, ink, 110)) return 4;
    bool colourIsProcessInk = (GetColorEntryRecord(list, LookupColorEntry(list, id))->flags & kColorFlagProcessInk) != 0;
    bool inkIsProcessInk = GetColorAttribute(list, ink, 107) != 0;
    ProcessInkInfo colourInfo{}, inkInfo{};
    if (colourIsProcessInk && inkIsProcessInk) {
        GetProcessInkInfo(list, id, &colourInfo);
        GetProcessInkInfo(list, ink, &inkInfo);
    }
    std::int64_t limit = CountAllTaggedItems(list), steps = 0;
    for (std::uint16_t c = FirstMultiInkComponent(list, id); c != 0 && steps++ <= limit; c = NextMultiInkComponent(list, c)) {
        if (ItemColor(list, c, 1) == ink) return 6;
        if (colourIsProcessInk && inkIsProcessInk && colourInfo.model != inkInfo.model) return 5;
    }
    return 0;
}

std::uint16_t AddMultiInkComponent(Handle list, const MultiInkComponent* data) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbAddComponent, list, data ? data->color : kNoColorId, 0, &result, {P(data)}))
        return static_cast<std::uint16_t>(result);
    if (!data) return SetColorError(kColorErrNullOutput), 0;
    MultiInkComponent copy = *data;
    if (CheckMultiInkComponent(list, copy.color, copy.ink) != 0) return SetColorError(kColorErrMultiInkRefused), 0;
    std::uint16_t record = AddColorTaggedRecord(list, kColorCreatorProgram, kMultiInkType, 2);
    if (record == 0) return 0;
    SetTaggedRecordItem(list, record, 0, copy.color, 0);
    SetTaggedRecordItem(list, record, 1, copy.ink, 0);
    if (!SetTaggedRecordData(list, record, sizeof copy, &copy)) {
        DeleteTaggedRecord(list, record);
        SetColorError(kColorErrMemory);
        return 0;
    }
    ColorChanged(list, copy.color, kColorChangedComposition);
    return record;
}

std::int32_t SetMultiInkComponent(Handle list, std::uint16_t component, const MultiInkComponent* data) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbSetComponent, list, data ? data->color : kNoColorId, 0, &result, {component, P(data)}))
        return static_cast<std::int32_t>(result);
    if (!data) return SetColorError(kColorErrNullOutput), 0;
    MultiInkComponent current, copy = *data;
    if (!ReadComponent(list, component, &current)) return SetColorError(kColorErrUnknownTagged), 0;
    if ((copy.color != current.color && !LookupColorEntry(list, copy.color)) ||
        (copy.ink != current.ink && !LookupColorEntry(list, copy.ink)))
        return SetColorError(kColorErrUnknownColor), 0;
    if (copy.color != current.color) SetTaggedRecordItem(list, component, 0, copy.color, 0);
    if (copy.ink != current.ink) SetTaggedRecordItem(list, component, 1, copy.ink, 0);
    SetTaggedRecordData(list, component, sizeof copy, &copy);
    ColorChanged(list, copy.ink, kColorChangedComposition);
    return 1;
}

std::int32_t RemoveMultiInkComponent(Handle list, std::uint16_t component) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 0;
    std::uint32_t result = 0;
    if (OfferColorCallback(kCbRemoveComponent, list, kNoColorId, 0, &result, {component}))
        return static_cast<std::int32_t>(result);
    MultiInkComponent current;
    if (!ReadComponent(list, component, &current)) return SetColorError(kColorErrUnknownTagged), 0;
    DeleteTaggedRecord(list, component);
    ColorChanged(list, current.color, kColorChangedComposition);
    return 1;
}

#include "colour/colour_list.h"

#include <cstring>

#include "colour/colour_output.h"
#include "model/document.h"
#include "platform/fixed.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"

namespace {

std::uint16_t gColorError = 0;

}  // namespace

std::uint16_t GetColorError() { return gColorError; }

std::uint16_t SetColorError(std::uint16_t code) {
    std::uint16_t previous = gColorError;
    gColorError = code;
    return previous;
}

std::uint16_t ClearColorError() { return SetColorError(0); }

ColorListHeader* GetColorListHeader(Handle list) {
    if (list == kNoHandle) return nullptr;
    return reinterpret_cast<ColorListHeader*>(
        PoolGetTypedRecordData(list, kColorListHeaderId, kColorHeaderType, sizeof(ColorListHeader)));
}

ColorEntry* GetColorEntryRecord(Handle list, std::uint16_t recordId) {
    if (list == kNoHandle || recordId == 0) return nullptr;
    return reinterpret_cast<ColorEntry*>(PoolGetTypedRecordData(list, recordId, kColorEntryType, sizeof(ColorEntry)));
}

Handle NewColorList() {
    Handle list = PoolCreate(kColorListTag);
    if (list == kNoHandle) {
        SetColorError(kColorErrMemory);
        return kNoHandle;
    }
    DerefHandleAs<PoolHeader>(list)->ownerWord2 = kColorListVersion;
    std::int32_t offset = 0;
    std::uint16_t id = PoolAddTypedRecord(list, sizeof(ColorListHeader), kColorHeaderType, &offset);
    if (id != kColorListHeaderId) {
        PoolDispose(list);
        SetColorError(kColorErrMemory);
        return kNoHandle;
    }
    ColorListHeader header{};
    header.changeCounter = 1;
    header.bucketCount = kColorBucketCount;
    std::memcpy(static_cast<std::uint8_t*>(DerefHandle(list)) + offset, &header, sizeof header);
    return list;
}

void DisposeColorList(Handle list) {
    if (list != kNoHandle) PoolDispose(list);
}

Handle ResolveColorList(Handle list) { return list != kNoHandle ? list : GetCurrentColorList(); }

static std::int32_t BucketOf(ColorId id, std::uint32_t bucketCount) {
    if (bucketCount == 0) return -1;
    std::int32_t bucket = static_cast<std::int16_t>(id) % static_cast<std::int32_t>(bucketCount);
    if (bucket < 0) bucket += static_cast<std::int32_t>(bucketCount);
    return bucket;
}

std::uint16_t LookupColorEntry(Handle list, ColorId id, ColorEntry** entry) {
    if (entry) *entry = nullptr;
    ColorListHeader* header = GetColorListHeader(list);
    if (!header) return 0;
    std::int32_t bucket = BucketOf(id, header->bucketCount);
    if (bucket < 0 || bucket >= kColorBucketCount) return 0;
    std::uint16_t record = header->buckets[bucket];
    // A damaged chain cannot hold more entries than the list has records.
    for (std::int32_t steps = 0; record != 0 && steps <= kMaxColorsInList * 2; ++steps) {
        ColorEntry* candidate = GetColorEntryRecord(list, record);
        if (!candidate) return 0;
        if (candidate->colorId == id) {
            if (entry) *entry = candidate;
            return record;
        }
        record = candidate->nextInBucket;
    }
    return 0;
}

ColorId FindFreeColorId(Handle list) {
    for (ColorId id = kFirstFreeColorId; id < kColorIdLimit; ++id)
        if (LookupColorEntry(list, id) == 0) return id;
    return kColorIdLimit;
}

static int CompareEntryNames(Handle list, std::uint16_t a, std::uint16_t b) {
    return PoolCompareRecordsNoCase(list, GetColorEntryRecord(list, a)->nameId, GetColorEntryRecord(list, b)->nameId);
}

void InsertColorInNameOrder(Handle list, std::uint16_t recordId) {
    ColorListHeader* header = GetColorListHeader(list);
    if (!header || !GetColorEntryRecord(list, recordId)) return;
    std::uint16_t before = header->first;
    std::int32_t steps = 0;
    while (before != 0 && GetColorEntryRecord(list, before) && steps++ <= kMaxColorsInList * 2) {
        if (CompareEntryNames(list, before, recordId) > 0) break;
        before = GetColorEntryRecord(list, before)->nextByName;
    }
    if (before != 0 && !GetColorEntryRecord(list, before)) before = 0;
    ColorEntry* entry = GetColorEntryRecord(list, recordId);
    header = GetColorListHeader(list);
    if (before == 0) {
        entry->prevByName = header->last;
        entry->nextByName = 0;
        if (ColorEntry* last = GetColorEntryRecord(list, header->last))
            last->nextByName = recordId;
        else
            header->first = recordId;
        header->last = recordId;
        return;
    }
    ColorEntry* next = GetColorEntryRecord(list, before);
    entry->prevByName = next->prevByName;
    entry->nextByName = before;
    if (ColorEntry* previous = GetColorEntryRecord(list, next->prevByName))
        previous->nextByName = recordId;
    else
        header->first = recordId;
    next->prevByName = recordId;
}

void RemoveColorFromNameOrder(Handle list, std::uint16_t recordId) {
    ColorListHeader* header = GetColorListHeader(list);
    ColorEntry* entry = GetColorEntryRecord(list, recordId);
    if (!header || !entry) return;
    if (ColorEntry* previous = GetColorEntryRecord(list, entry->prevByName))
        previous->nextByName = entry->nextByName;
    else if (header->first == recordId)
        header->first = entry->nextByName;
    if (ColorEntry* next = GetColorEntryRecord(list, entry->nextByName))
        next->prevByName = entry->prevByName;
    else if (header->last == recordId)
        header->last = entry->prevByName;
    entry->prevByName = 0;
    entry->nextByName = 0;
}

std::uint16_t AddColorEntryRecord(Handle list, ColorId id) {
    if (!GetColorListHeader(list)) {
        SetColorError(kColorErrNoHeader);
        return 0;
    }
    std::uint16_t nameId = PoolAddString(list, "");
    if (nameId == 0) {
        SetColorError(kColorErrMemory);
        return 0;
    }
    std::int32_t offset = 0;
    std::uint16_t record = PoolAddTypedRecord(list, sizeof(ColorEntry), kColorEntryType, &offset);
    if (record == 0) {
        PoolDeleteRecord(list, nameId);
        SetColorError(kColorErrMemory);
        return 0;
    }
    ColorEntry fresh{};
    fresh.nameId = nameId;
    fresh.colorId = id;
    fresh.kind = kColorKindNew;
    fresh.halftone.selector = 4;
    fresh.trap.darkness = 0xFFFFFFFFu;
    std::memcpy(static_cast<std::uint8_t*>(DerefHandle(list)) + offset, &fresh, sizeof fresh);
    InsertColorInNameOrder(list, record);
    ColorListHeader* header = GetColorListHeader(list);
    std::int32_t bucket = BucketOf(id, header->bucketCount);
    if (bucket >= 0 && bucket < kColorBucketCount) {
        ColorEntry* entry = GetColorEntryRecord(list, record);
        entry->nextInBucket = header->buckets[bucket];
        entry->prevInBucket = 0;
        if (ColorEntry* head = GetColorEntryRecord(list, header->buckets[bucket])) head->prevInBucket = record;
        header->buckets[bucket] = record;
    }
    ++header->count;
    return record;
}

bool ColorPassesFilter(const ColorEntry& entry, std::uint32_t filter) {
    if (filter & kWalkAll) return true;
    bool deleted = (entry.stateFlags & kColorStateDeleted) != 0;
    bool hidden = (entry.flags & kColorFlagHidden) != 0;
    bool processInk = (entry.flags & kColorFlagProcessInk) != 0;
    if (filter & kWalkInvert)
        return ((filter & kWalkDeleted) && deleted) || ((filter & kWalkHidden) && hidden) ||
               ((filter & kWalkProcessInks) && processInk);
    if (deleted && !(filter & kWalkDeleted)) return false;
    if (hidden && !(filter & kWalkHidden)) return false;
    if (processInk && !(filter & kWalkProcessInks)) return false;
    return true;
}

ColorId StepColorId(Handle list, std::uint32_t filter, bool forward, ColorId id) {
    ColorListHeader* header = GetColorListHeader(list);
    if (!header) return kNoColorId;
    std::uint16_t record;
    if (id & kColorIdEndBit) {
        record = forward ? header->first : header->last;
    } else {
        ColorEntry* entry = nullptr;
        if (LookupColorEntry(list, id, &entry) == 0) {
            SetColorError(kColorErrUnknownColor);
            return kNoColorId;
        }
        record = forward ? entry->nextByName : entry->prevByName;
    }
    for (std::uint32_t steps = 0; record != 0 && steps <= header->count; ++steps) {
        ColorEntry* entry = GetColorEntryRecord(list, record);
        if (!entry) break;
        if (ColorPassesFilter(*entry, filter)) return entry->colorId;
        record = forward ? entry->nextByName : entry->prevByName;
    }
    return kNoColorId;
}

std::uint32_t IncrementColorListChangeCount(Handle list, std::uint32_t) {
    ColorListHeader* header = GetColorListHeader(ResolveColorList(list));
    if (!header) {
        SetColorError(kColorErrNoHeader);
        return 0;
    }
    ForgetRememberedDisplayColors();
    return ++header->changeCounter;
}

Handle GetDefaultColorList() { return GetColorList(-1); }

DocumentRecord* CurrentColorDocument() {
    // The clipboard document is current when no window is left; its colours
    // are not the ones the user works on then.
    if (CurrentDocumentSlot < 0 || CurrentDocumentSlot == kClipboardDocumentSlot) return nullptr;
    DocumentRecord* document = GetDocumentRecord(CurrentDocumentSlot);
    return document && document->self && document->colorList ? document : nullptr;
}

Handle GetCurrentColorList() {
    gColorError = 0;
    // CurrentColorDocument's test, here without a call: the list is asked for
    // with every colour drawn and every trap answer.
    if (CurrentDocumentSlot >= 0 && CurrentDocumentSlot != kClipboardDocumentSlot)
        if (const DocumentRecord* document = GetDocumentRecord(CurrentDocumentSlot);
            document && document->self && document->colorList)
            return document->colorList;
    return GetDefaultColorList();
}

std::int32_t ShadeDisplayRgb(std::uint16_t* rgb, std::int32_t shade) {
    if (!rgb) {
        SetColorError(kColorErrNullOutput);
        return kColorErrNullOutput;
    }
    if (shade >= 65535) return 0;
    std::int32_t s = shade > 32767 ? shade - 1 : shade;
    for (int i = 0; i < 3; ++i)
        if (rgb[i] != 65535) rgb[i] = static_cast<std::uint16_t>(FixedMultiply(s, rgb[i]) + (65535 - s));
    return 0;
}

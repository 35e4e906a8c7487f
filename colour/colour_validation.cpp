#include "colour/colour_validation.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/colour_callbacks.h"
#include "colour/colour_copy.h"
#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "colour/colour_tagged.h"
#include "platform/string_utils.h"
#include "ui/framework_errors.h"

namespace {

constexpr std::int16_t kCbValidate = 336;
constexpr std::int16_t kCbSwapTagged = 340;
constexpr FourCharCode kRgb = MakeFourCharCode("ZRGB"), kCmyk = MakeFourCharCode("ZCMK");
constexpr FourCharCode kTextType = MakeFourCharCode("CPYR");
const int kWritingOtherOrder = 0;

std::uint8_t* Base(Handle list) { return static_cast<std::uint8_t*>(DerefHandle(list)); }

std::int32_t RecordSize(Handle list, std::uint16_t id, std::uint16_t type, std::int32_t* offset) {
    std::int32_t at = 0;
    std::int32_t size = id ? PoolGetTypedRecordSize(list, id, type, &at) : -1;
    if (offset) *offset = at;
    return size;
}

bool IsString(Handle list, std::uint16_t id) { return id != 0 && RecordSize(list, id, kPoolStringType, nullptr) >= 0; }

std::string StoredString(Handle list, std::uint16_t id) {
    std::int32_t offset = 0;
    std::int32_t size = RecordSize(list, id, kPoolStringType, &offset);
    if (size <= 0) return {};
    const char* text = reinterpret_cast<const char*>(Base(list) + offset);
    return std::string(text, strnlen(text, static_cast<std::size_t>(size)));
}

std::uint16_t BucketHead(Handle list, std::int32_t bucket) {
    std::int32_t offset = 0;
    RecordSize(list, kColorListHeaderId, kColorHeaderType, &offset);
    std::uint16_t head;
    std::memcpy(&head, Base(list) + offset + 64 + 2 * bucket, 2);
    return head;
}

// Checks the chain of tagged data of one entry; 0 or the failure code.
std::int32_t CheckTaggedChain(Handle list, std::uint16_t entryRecord, std::int64_t limit) {
    ColorEntry entry = *GetColorEntryRecord(list, entryRecord);
    std::uint16_t record = entry.firstRefRecord, previousRecord = 0;
    std::int16_t index = entry.firstRefIndex, previousIndex = 0;
    // A chain cannot pass more slots than the list holds; one that does loops.
    for (std::int64_t steps = 0; record != 0; ++steps) {
        if (steps > limit) return 15;
        std::int32_t offset = 0;
        std::int32_t size = RecordSize(list, record, kColorTaggedType, &offset);
        if (size < 16) return 13;
        ColorTaggedRecord tagged;
        std::memcpy(&tagged, Base(list) + offset, sizeof tagged);
        if (tagged.itemCount < 0 || size != 16 + 12 * tagged.itemCount) return 17;
        if (index < 0 || index >= tagged.itemCount) return 13;
        ColorTaggedItem item;
        std::memcpy(&item, Base(list) + offset + 16 + 12 * index, sizeof item);
        if (item.entry != entryRecord) return 14;
        if (item.prevRecord != previousRecord || (previousRecord != 0 && item.prevIndex != previousIndex)) return 15;
        for (std::int16_t other = 0; other < tagged.itemCount; ++other) {
            if (other == index) continue;
            ColorTaggedItem slot;
            std::memcpy(&slot, Base(list) + offset + 16 + 12 * other, sizeof slot);
            if (slot.entry != 0 && !GetColorEntryRecord(list, slot.entry)) return 16;
        }
        previousRecord = record;
        previousIndex = index;
        record = item.nextRecord;
        index = item.nextIndex;
    }
    return 0;
}

bool ValueIsSingleInk(FourCharCode model, const std::string& value) {
    return GetProcessComponentIndex(model, value.c_str()) >= 0;
}

// Older lists stood the default process colours for the CMYK inks; they
// become ordinary separated colours and their inks become the list's own.
void ConvertOldProcessDefaults(Handle list) {
    const ColorId ids[4] = {kColorCyan, kColorMagenta, kColorYellow, kColorBlack};
    for (std::int32_t component = 0; component < 4; ++component) {
        ColorEntry* entry = nullptr;
        if (LookupColorEntry(list, ids[component], &entry) == 0 || !(entry->flags & kColorFlagProcessInk)) continue;
        entry->flags = (entry->flags & ~kColorFlagProcessInk) | kColorFlagSeparated;
        const std::uint16_t none[4] = {};
        char value[kColorValueSize];
        if (EncodeModelValueString(kCmyk, none, value)) SetColorValue(list, ids[component], 1, kCmyk, value);
        ColorId ink = FindProcessInkColor(list, kCmyk, component, 1);
        if (ink & kColorIdEndBit) continue;
        for (std::int64_t guard = CountAllTaggedItems(list); guard >= 0; --guard) {
            std::uint16_t c = FirstColorUsingInk(list, ids[component]);
            if (c == 0) break;
            MultiInkComponent data;
            if (!GetMultiInkComponent(list, c, &data)) break;
            data.ink = ink;
            if (!SetMultiInkComponent(list, c, &data)) break;
        }
    }
}

}  // namespace

std::int32_t ValidateColorList(Handle list, bool repair) {
    ClearColorError();
    list = ResolveColorList(list);
    if (!list) return 1;
    std::uint32_t offered = 0;
    if (OfferColorCallback(kCbValidate, list, kNoColorId, 0, &offered, {repair ? 1u : 0u}))
        return static_cast<std::int32_t>(offered);
    if (GetHandleSize(list) < static_cast<std::int32_t>(sizeof(PoolHeader)) ||
        DerefHandleAs<PoolHeader>(list)->ownerTag != kColorListTag)
        return 1;
    std::int32_t headerOffset = 0;
    std::int32_t headerSize = RecordSize(list, kColorListHeaderId, kColorHeaderType, &headerOffset);
    if (headerSize < 64) return 1;
    ColorListHeader header{};
    std::memcpy(&header, Base(list) + headerOffset, std::min<std::int32_t>(headerSize, sizeof header));
    std::int32_t repaired = 0;

    // The header.
    if (static_cast<std::int32_t>(header.count) < 0) return 4;
    if (header.count != 0 && (!GetColorEntryRecord(list, header.first) || !GetColorEntryRecord(list, header.last)))
        return 5;
    // Lists have 32 buckets; lookups know no other count.
    if (header.bucketCount != kColorBucketCount ||
        static_cast<std::int64_t>(headerSize) != 64 + 2 * static_cast<std::int64_t>(header.bucketCount))
        return 6;
    bool reservedSet = header.reserved9[0] || header.reserved9[1];
    for (std::uint16_t word : header.reserved16) reservedSet |= word != 0;
    for (std::uint32_t word : header.reserved28) reservedSet |= word != 0;
    if (reservedSet) return 7;

    // The name chain.
    std::vector<std::uint16_t> byName;
    std::uint16_t previous = 0;
    for (std::uint16_t record = header.first; record != 0;) {
        std::int32_t offset = 0;
        std::int32_t size = RecordSize(list, record, kColorEntryType, &offset);
        if (size < 0) return 5;
        if (size != static_cast<std::int32_t>(sizeof(ColorEntry))) return 8;
        if (byName.size() >= static_cast<std::size_t>(kMaxColorsInList)) return 9;
        ColorEntry entry;
        std::memcpy(&entry, Base(list) + offset, sizeof entry);
        if (entry.prevByName != previous) return 5;
        byName.push_back(record);
        previous = record;
        record = entry.nextByName;
    }
    if (byName.size() != header.count) return 4;
    if (previous != header.last) return 5;

    // The hash buckets.
    std::size_t inBuckets = 0;
    for (std::int32_t bucket = 0; bucket < static_cast<std::int32_t>(header.bucketCount); ++bucket) {
        previous = 0;
        for (std::uint16_t record = BucketHead(list, bucket); record != 0;) {
            ColorEntry* entry = GetColorEntryRecord(list, record);
            if (!entry) return 10;
            std::int32_t home = static_cast<std::int16_t>(entry->colorId) % static_cast<std::int32_t>(header.bucketCount);
            if (home < 0) home += static_cast<std::int32_t>(header.bucketCount);
            if (home != bucket) return 11;
            if (entry->prevInBucket != previous) return 10;
            if (++inBuckets > static_cast<std::size_t>(kMaxColorsInList)) return 12;
            previous = record;
            record = entry->nextInBucket;
        }
    }
    if (inBuckets != header.count) return 4;

    // Tagged data.
    const std::int64_t limit = CountAllTaggedItems(list);
    for (std::uint16_t record : byName)
        if (std::int32_t code = CheckTaggedChain(list, record, limit)) return code;

    // The entries themselves.
    std::vector<std::uint16_t> outOfOrder;
    std::string previousName;
    bool first = true;
    for (std::uint16_t record : byName) {
        ColorEntry entry = *GetColorEntryRecord(list, record);
        bool changed = false;
        auto fail = [&](std::int32_t code, auto&& mend) -> bool {
            if (!repair) return true;
            mend();
            changed = true;
            repaired = kColorListRepaired;
            (void)code;
            return false;
        };
        if ((entry.flags & kColorFlagDefaultName) && entry.colorId > 8)
            if (fail(27, [&] { entry.flags &= ~kColorFlagDefaultName; })) return 27;
        if (!IsString(list, entry.nameId)) return 18;
        std::string name = StoredString(list, entry.nameId);
        if (!first) {
            // The same comparison as the one that inserts names in order.
            if (CompareSystemTextNoCase(previousName.c_str(), name.c_str()) > 0) outOfOrder.push_back(record);
            else previousName = name;
        } else {
            previousName = name;
        }
        first = false;
        bool badValue = (entry.value1Id != 0 && !IsString(list, entry.value1Id)) || (entry.value1Id != 0 && entry.model1 == 0);
        if (badValue) {
            if (!repair) return 20;
            repaired = kColorListRepaired;
            changed = true;
            if (entry.value1Id != 0 && IsString(list, entry.value1Id)) PoolDeleteRecord(list, entry.value1Id);
            entry.value1Id = 0;
            entry.model1 = 0;
            if (entry.kind == kColorKindModel) {
                const std::uint16_t white[3] = {65535, 65535, 65535};
                char value[kColorValueSize];
                if (EncodeModelValueString(kRgb, white, value)) {
                    entry.model1 = kRgb;
                    entry.value1Id = PoolAddString(list, value);
                }
            }
        }
        bool badSecond = (entry.value2Id != 0 && !IsString(list, entry.value2Id)) || (entry.value2Id != 0 && entry.model2 == 0);
        if (badSecond) {
            if (!repair) return 21;
            repaired = kColorListRepaired;
            changed = true;
            if (IsString(list, entry.value2Id)) PoolDeleteRecord(list, entry.value2Id);
            entry.value2Id = 0;
            entry.model2 = 0;
        }
        if (entry.kind == kColorKindMultiInk &&
            (!(entry.flags & kColorFlagSeparated) || (entry.flags & (kColorFlagFixed | kColorFlagRegistration | kColorFlagProcessInk))))
            if (fail(22, [&] {
                    entry.flags |= kColorFlagSeparated;
                    entry.flags &= ~(kColorFlagFixed | kColorFlagRegistration | kColorFlagProcessInk);
                }))
                return 22;
        if (entry.flags == kColorFlagInfo && (entry.model1 == 0 || entry.value1Id == 0)) return 23;
        if (entry.flags & kColorFlagProcessInk) {
            if (entry.flags & kColorFlagSeparated)
                if (fail(25, [&] { entry.flags &= ~kColorFlagSeparated; })) return 25;
            if (IsColorModelRegistered(entry.model1) &&
                (!ModelHasProcessInks(entry.model1) || !ValueIsSingleInk(entry.model1, StoredString(list, entry.value1Id))))
                return 24;
        }
        if (changed) *GetColorEntryRecord(list, record) = entry;
    }
    for (std::uint16_t record : outOfOrder) {
        RemoveColorFromNameOrder(list, record);
        InsertColorInNameOrder(list, record);
    }
    ConvertOldProcessDefaults(list);
    return repaired;
}

std::int32_t SwapColorListRecord(const PoolRecordConversion& record) {
    if (!(record.flags & kPoolOtherByteOrder)) return 0;
    std::int32_t offset = 0;
    std::int32_t size = PoolGetRecordSize(record.pool, record.id, &offset);
    if (size < 0) return 1;
    std::uint8_t* data = Base(record.pool) + offset;
    auto swap16 = [&](std::int32_t at) {
        if (at + 2 <= size) std::swap(data[at], data[at + 1]);
    };
    auto swap32 = [&](std::int32_t at) {
        if (at + 4 <= size) {
            std::swap(data[at], data[at + 3]);
            std::swap(data[at + 1], data[at + 2]);
        }
    };
    switch (record.type) {
    case kColorHeaderType:
        swap32(0);
        swap16(12);
        swap16(14);
        swap32(24);
        swap32(60);
        // The bucket heads fill the rest of the record, whichever order it is in.
        for (std::int32_t at = 64; at + 2 <= size; at += 2) swap16(at);
        break;
    case kColorEntryType:
        for (std::int32_t at : {0, 2, 4, 6, 8, 10, 12, 14, 16, 22, 28, 30, 32, 94, 96, 98, 100, 102}) swap16(at);
        for (std::int32_t at : {34, 38, 42, 46, 54, 58, 70}) swap32(at);
        break;
    case kColorTaggedType: {
        if (size < 16) return 1;
        std::uint16_t foreignPayload;
        std::memcpy(&foreignPayload, data + 14, 2);
        swap32(8);
        swap16(12);
        swap16(14);
        for (std::int32_t at = 16; at + 12 <= size; at += 12)
            for (std::int32_t word = 0; word < 12; word += 2) swap16(at + word);
        ColorTaggedRecord tagged;
        std::memcpy(&tagged, data, sizeof tagged);
        // Reading, the payload id is native once swapped; writing, it was native before.
        std::uint16_t payload = record.context == &kWritingOtherOrder ? foreignPayload : tagged.dataId;
        if (tagged.creator != kColorCreatorProgram || payload == 0) break;
        std::int32_t payloadOffset = 0;
        std::int32_t payloadSize = RecordSize(record.pool, payload, kColorTaggedDataType, &payloadOffset);
        if (payloadSize < 0) break;
        std::uint8_t* p = Base(record.pool) + payloadOffset;
        if (tagged.type == kMultiInkType) {
            if (payloadSize < 12) return 1;
            std::swap(p[0], p[1]);
            std::swap(p[2], p[3]);
            std::swap(p[4], p[7]);
            std::swap(p[5], p[6]);
            std::swap(p[8], p[11]);
            std::swap(p[9], p[10]);
        } else if (tagged.type != kTextType && IsCallbackSubscribed(kCbSwapTagged) > 0) {
            PoolLock(record.pool);
            ColorCallbackRecord offer;
            InitColorCallbackRecord(&offer, kCbSwapTagged, record.pool, kNoColorId, 0);
            offer.args[0] = tagged.creator;
            offer.args[1] = tagged.type;
            offer.args[2] = ColorRequestPointer(Base(record.pool) + payloadOffset);
            // The payload's size too, so that a handler swaps only what is there.
            offer.args[3] = static_cast<std::uint32_t>(payloadSize);
            DispatchColorCallback(&offer);
            PoolUnlock(record.pool);
        }
        break;
    }
    case kColorDisplayType:
        swap32(4);
        swap32(8);
        for (std::int32_t at = 12; at <= 26; at += 2) swap16(at);
        break;
    default: break;
    }
    return 0;
}

bool PrepareLoadedColorList(Handle list) {
    ClearColorError();
    if (!list) return false;
    if (!PoolAfterRead(list, kColorListTag, SwapColorListRecord, nullptr)) return false;
    DerefHandleAs<PoolHeader>(list)->ownerTag = kColorListTag;
    std::int32_t code = ValidateColorList(list, true);
    if (code & 0xFFFF) return false;
    ColorListHeader* header = GetColorListHeader(list);
    if (header->changeCounter == 0) header->changeCounter = 1;
    // Older encodings of values become current.
    std::vector<ColorId> ordinary;
    for (ColorId id = StepColorId(list, kWalkAll, true, kNoColorId); !(id & kColorIdEndBit);
         id = StepColorId(list, kWalkAll, true, id)) {
        ColorEntry* entry = nullptr;
        if (LookupColorEntry(list, id, &entry) && entry->kind == kColorKindModel) ordinary.push_back(id);
    }
    for (ColorId id : ordinary)
        for (std::int32_t slot = 1; slot <= 2; ++slot) {
            FourCharCode model = 0;
            char value[kColorValueSize] = {};
            std::uint16_t components[8] = {};
            ColorEntry* entry = nullptr;
            LookupColorEntry(list, id, &entry);
            if (!entry || (slot == 1 ? entry->value1Id : entry->value2Id) == 0) continue;
            if (!GetColorValue(list, id, slot, &model, value) || !IsColorModelRegistered(model)) continue;
            char current[kColorValueSize] = {};
            if (DecodeModelValueString(model, value, components) && EncodeModelValueString(model, components, current) &&
                std::strcmp(current, value) != 0)
                SetColorValue(list, id, slot, model, current);
        }
    for (FourCharCode model = GetFirstColorModel(); model != 0; model = GetNextColorModel(model)) {
        if (!ModelHasProcessInks(model)) continue;
        if (!(FindProcessInkColor(list, model, 0, 0) & kColorIdEndBit)) continue;
        std::int32_t count = GetModelComponentCount(model);
        for (std::int32_t component = 0; component < count; ++component) FindProcessInkColor(list, model, component, 1);
    }
    PoolHeader* pool = DerefHandleAs<PoolHeader>(list);
    if (static_cast<std::int32_t>(pool->ownerWord2) <= 0) {
        for (ColorId id = StepColorId(list, kWalkAll, true, kNoColorId); !(id & kColorIdEndBit);
             id = StepColorId(list, kWalkAll, true, id)) {
            ColorEntry* entry = nullptr;
            if (LookupColorEntry(list, id, &entry) && (entry->flags & kColorFlagProcessInk)) entry->trap.darkness = 0xFFFFFFFFu;
        }
    }
    DerefHandleAs<PoolHeader>(list)->ownerWord2 = kColorListVersion;
    ClearColorError();
    return true;
}

bool ConvertColorListToOtherByteOrder(Handle list) {
    if (!GetColorListHeader(list)) return false;
    for (std::uint16_t id = PoolFirstRecordId(list); id != 0; id = PoolNextRecordId(list, id)) {
        std::int32_t type = PoolGetRecordType(list, id);
        if (type <= 0 || type >= kPoolStringType) continue;
        std::int32_t offset = 0;
        PoolGetRecordSize(list, id, &offset);
        PoolRecordConversion conversion{1, const_cast<int*>(&kWritingOtherOrder), list, id, static_cast<std::uint16_t>(type), offset, 0,
                                        kPoolOtherByteOrder};
        if (SwapColorListRecord(conversion) != 0) return false;
    }
    // The pool's own words and slots.
    PoolHeader* header = DerefHandleAs<PoolHeader>(list);
    const std::uint16_t capacity = header->capacity;
    auto r16 = [](std::uint16_t v) { return static_cast<std::uint16_t>((v >> 8) | (v << 8)); };
    auto r32 = [](std::uint32_t v) { return ReverseFourCharCode(v); };
    std::uint8_t* base = Base(list);
    for (std::uint32_t i = 0; i < capacity; ++i) {
        std::uint32_t slot;
        std::memcpy(&slot, base + 36 + 4 * i, 4);
        if (slot == 0) continue;
        std::uint8_t* record = base + (slot & kPoolSlotOffsetMask);
        std::uint16_t w0, w1;
        std::memcpy(&w0, record, 2);
        std::memcpy(&w1, record + 2, 2);
        w0 = r16(w0);
        if (!(slot & kPoolSlotFreeBit)) w1 = r16(w1);
        std::memcpy(record, &w0, 2);
        std::memcpy(record + 2, &w1, 2);
        slot = r32(slot);
        std::memcpy(base + 36 + 4 * i, &slot, 4);
    }
    header->ownerWord1 = r32(header->ownerWord1);
    header->ownerWord2 = r32(header->ownerWord2);
    header->ownerWord3 = r32(header->ownerWord3);
    header->ownerWord4 = r32(header->ownerWord4);
    header->allocatedSize = r32(header->allocatedSize);
    header->usedSize = r32(header->usedSize);
    header->highestId = r16(header->highestId);
    header->capacity = r16(header->capacity);
    header->firstFreeId = r16(header->firstFreeId);
    header->conversionFlags = kPoolOtherByteOrder;
    return true;
}

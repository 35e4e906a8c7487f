#include "text/text_formats.h"

#include <cstring>
#include <vector>

#include "text/current_format.h"
#include "text/story.h"

namespace {

template <typename Record>
Record* PoolRecords(Handle pool) {
    return DerefHandleAs<Record>(pool);
}

template <typename Record>
std::int32_t PoolCount(Handle pool) {
    return GetHandleSize(pool) / static_cast<std::int32_t>(sizeof(Record));
}

// Equal formats: everything after the use count.
template <typename Record>
bool SameFormat(const Record& a, const Record& b) {
    return std::memcmp(reinterpret_cast<const std::uint8_t*>(&a) + 4, reinterpret_cast<const std::uint8_t*>(&b) + 4,
                       sizeof(Record) - 4) == 0;
}

template <typename Record>
std::int32_t FindOrAdd(Handle* pool, std::uint16_t* freeCount, const Record& format, bool* outAdded) {
    if (outAdded) *outAdded = false;
    const std::int32_t count = PoolCount<Record>(*pool);
    std::int32_t freeSlot = -1;
    for (std::int32_t i = 0; i < count; i++) {
        Record& record = PoolRecords<Record>(*pool)[i];
        if (record.useCount == 0) {
            if (freeSlot < 0) freeSlot = i;
            continue;
        }
        if (SameFormat(record, format)) {
            record.useCount++;
            return i;
        }
    }
    if (freeSlot < 0) {
        if (*pool == kNoHandle) {
            *pool = AllocateHandle(static_cast<std::int32_t>(sizeof(Record)));
            if (*pool == kNoHandle) return -1;
        } else if (!ResizeHandle(*pool, (count + 1) * static_cast<std::int32_t>(sizeof(Record)))) {
            return -1;
        }
        freeSlot = count;
    } else if (*freeCount > 0) {
        (*freeCount)--;
    }
    Record& record = PoolRecords<Record>(*pool)[freeSlot];
    record = format;
    record.useCount = 1;
    if (outAdded) *outAdded = true;
    return freeSlot;
}

struct Remap {
    std::vector<std::int32_t> newIndex;
    bool paragraphs;
};

void RemapStory(Handle story, void* context) {
    const Remap& remap = *static_cast<const Remap*>(context);
    StoryRecord* record = DerefStory(story);
    if (!record) return;
    const Handle runs = remap.paragraphs ? record->paraRuns : record->charRuns;
    const std::int32_t count = remap.paragraphs ? record->paraRunCount : record->charRunCount;
    auto* entries = DerefHandleAs<TextRunEntry>(runs);
    for (std::int32_t i = 0; entries && i < count; i++) {
        const std::int32_t old = entries[i].format;
        if (old >= 0 && old < static_cast<std::int32_t>(remap.newIndex.size())) entries[i].format = remap.newIndex[old];
    }
}

template <typename Record>
void Compact(std::int16_t documentSlot, Handle pool, std::uint16_t* freeCount, bool paragraphs) {
    const std::int32_t count = PoolCount<Record>(pool);
    Remap remap{std::vector<std::int32_t>(static_cast<std::size_t>(count), -1), paragraphs};
    Record* records = PoolRecords<Record>(pool);
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < count; i++) {
        if (records[i].useCount == 0) continue;
        remap.newIndex[static_cast<std::size_t>(i)] = kept;
        if (kept != i) records[kept] = records[i];
        kept++;
    }
    if (pool != kNoHandle) ResizeHandle(pool, kept * static_cast<std::int32_t>(sizeof(Record)));
    *freeCount = 0;
    if (kept != count) ForEachStoryOfDocument(documentSlot, RemapStory, &remap);
}

std::int16_t SlotOf(std::int16_t documentSlot) { return documentSlot < 0 ? CurrentDocumentSlot : documentSlot; }

}  // namespace

DocumentRecord* FormatDocument(std::int16_t documentSlot) { return GetDocumentRecord(SlotOf(documentSlot)); }

std::int32_t FindOrAddCharFormatIn(std::int16_t documentSlot, const CharFormatRecord& format, bool* outAdded) {
    DocumentRecord* document = FormatDocument(documentSlot);
    if (!document) return -1;
    return FindOrAdd(&document->charFormatPool, &document->charFormatFreeCount, format, outAdded);
}

std::int32_t FindOrAddCharFormat(const CharFormatRecord& format, bool* outAdded) {
    return FindOrAddCharFormatIn(-1, format, outAdded);
}

std::int32_t FindOrAddParaFormatIn(std::int16_t documentSlot, const ParaFormatRecord& format, bool* outAdded) {
    DocumentRecord* document = FormatDocument(documentSlot);
    if (!document) return -1;
    bool added = false;
    const std::int32_t index = FindOrAdd(&document->paraFormatPool, &document->paraFormatFreeCount, format, &added);
    if (added) RetainSharedTabListIn(documentSlot, format.attributes.tabList);
    if (outAdded) *outAdded = added;
    return index;
}

void RetainCharFormatIn(std::int16_t documentSlot, std::int32_t index) {
    DocumentRecord* document = FormatDocument(documentSlot);
    if (!document || index < 0 || index >= PoolCount<CharFormatRecord>(document->charFormatPool)) return;
    PoolRecords<CharFormatRecord>(document->charFormatPool)[index].useCount++;
}

void RetainParaFormatIn(std::int16_t documentSlot, std::int32_t index) {
    DocumentRecord* document = FormatDocument(documentSlot);
    if (!document || index < 0 || index >= PoolCount<ParaFormatRecord>(document->paraFormatPool)) return;
    PoolRecords<ParaFormatRecord>(document->paraFormatPool)[index].useCount++;
}

void ReleaseCharFormatIn(std::int16_t documentSlot, std::int32_t index, bool compact) {
    DocumentRecord* document = FormatDocument(documentSlot);
    if (!document || index < 0 || index >= PoolCount<CharFormatRecord>(document->charFormatPool)) return;
    CharFormatRecord& record = PoolRecords<CharFormatRecord>(document->charFormatPool)[index];
    if (record.useCount <= 0) return;
    if (--record.useCount == 0) document->charFormatFreeCount++;
    if (compact && document->charFormatFreeCount >= kFormatCompactionThreshold) CompactCharFormatsIn(documentSlot);
}

void ReleaseCharFormat(std::int32_t index, std::int16_t compact) { ReleaseCharFormatIn(-1, index, compact != 0); }

void ReleaseParaFormatIn(std::int16_t documentSlot, std::int32_t index, bool compact) {
    DocumentRecord* document = FormatDocument(documentSlot);
    if (!document || index < 0 || index >= PoolCount<ParaFormatRecord>(document->paraFormatPool)) return;
    ParaFormatRecord& record = PoolRecords<ParaFormatRecord>(document->paraFormatPool)[index];
    if (record.useCount <= 0) return;
    if (--record.useCount == 0) {
        document->paraFormatFreeCount++;
        ReleaseSharedTabListIn(documentSlot, record.attributes.tabList);
    }
    if (compact && document->paraFormatFreeCount >= kFormatCompactionThreshold) CompactParaFormatsIn(documentSlot);
}

void CompactCharFormatsIn(std::int16_t documentSlot) {
    DocumentRecord* document = FormatDocument(documentSlot);
    if (!document) return;
    Compact<CharFormatRecord>(SlotOf(documentSlot), document->charFormatPool, &document->charFormatFreeCount, false);
}

void CompactParaFormatsIn(std::int16_t documentSlot) {
    DocumentRecord* document = FormatDocument(documentSlot);
    if (!document) return;
    Compact<ParaFormatRecord>(SlotOf(documentSlot), document->paraFormatPool, &document->paraFormatFreeCount, true);
}

void CompactCharFormats(std::int16_t, std::int16_t alsoParagraphs) {
    CompactCharFormatsIn(-1);
    if (alsoParagraphs) CompactParaFormatsIn(-1);
}

void CompactFormatPoolsIfDue(std::int16_t documentSlot) {
    DocumentRecord* document = FormatDocument(documentSlot);
    if (!document) return;
    if (document->charFormatFreeCount >= kFormatCompactionThreshold) CompactCharFormatsIn(documentSlot);
    if (document->paraFormatFreeCount >= kFormatCompactionThreshold) CompactParaFormatsIn(documentSlot);
}

bool GetCharFormatRecord(std::int16_t documentSlot, std::int32_t index, CharFormatRecord* out) {
    DocumentRecord* document = FormatDocument(documentSlot);
    if (!document || index < 0 || index >= PoolCount<CharFormatRecord>(document->charFormatPool)) return false;
    const CharFormatRecord& record = PoolRecords<CharFormatRecord>(document->charFormatPool)[index];
    if (out) *out = record;
    return record.useCount > 0;
}

bool GetParaFormatRecord(std::int16_t documentSlot, std::int32_t index, ParaFormatRecord* out) {
    DocumentRecord* document = FormatDocument(documentSlot);
    if (!document || index < 0 || index >= PoolCount<ParaFormatRecord>(document->paraFormatPool)) return false;
    const ParaFormatRecord& record = PoolRecords<ParaFormatRecord>(document->paraFormatPool)[index];
    if (out) *out = record;
    return record.useCount > 0;
}

std::int32_t CountCharFormats(std::int16_t documentSlot) {
    DocumentRecord* document = FormatDocument(documentSlot);
    return document ? PoolCount<CharFormatRecord>(document->charFormatPool) : 0;
}

std::int32_t CountParaFormats(std::int16_t documentSlot) {
    DocumentRecord* document = FormatDocument(documentSlot);
    return document ? PoolCount<ParaFormatRecord>(document->paraFormatPool) : 0;
}

// --- Tab lists -------------------------------------------------------------------

std::int16_t AddSharedTabListIn(std::int16_t documentSlot, const TabStop* stops, std::int32_t count) {
    DocumentRecord* document = FormatDocument(documentSlot);
    if (!document || !stops || count <= 0) return -1;
    const std::int32_t entries = GetHandleSize(document->tabLists) / static_cast<std::int32_t>(sizeof(TabListEntry));
    // Newer lists are the likelier matches, and free entries are taken from the end.
    std::int32_t freeEntry = -1;
    for (std::int32_t i = entries - 1; i >= 0; i--) {
        TabListEntry& entry = DerefHandleAs<TabListEntry>(document->tabLists)[i];
        if (entry.useCount == 0) {
            if (freeEntry < 0) freeEntry = i;
            continue;
        }
        if (entry.stopCount == count && GetHandleSize(entry.stops) >= count * 8 &&
            std::memcmp(DerefHandle(entry.stops), stops, static_cast<std::size_t>(count) * 8) == 0) {
            if (entry.useCount < 0xFFFF) entry.useCount++;
            return static_cast<std::int16_t>(i);
        }
    }
    if (freeEntry < 0 && entries >= 0x7FFF) return -1;
    Handle copy = kNoHandle;
    if (CopyBytesToNewHandle(stops, &copy, count * 8) != 0) return -1;
    if (freeEntry < 0) {
        const std::int32_t size = (entries + 1) * static_cast<std::int32_t>(sizeof(TabListEntry));
        bool grown = false;
        if (document->tabLists == kNoHandle) {
            document->tabLists = AllocateHandle(size);
            grown = document->tabLists != kNoHandle;
        } else {
            grown = ResizeHandle(document->tabLists, size);
        }
        if (!grown) {
            FreeHandle(copy);
            return -1;
        }
        freeEntry = entries;
    }
    TabListEntry& entry = DerefHandleAs<TabListEntry>(document->tabLists)[freeEntry];
    entry.useCount = 1;
    entry.stopCount = static_cast<std::uint16_t>(count);
    entry.stops = copy;
    return static_cast<std::int16_t>(freeEntry);
}

std::int16_t AddSharedTabList(Handle stops) {
    const std::int32_t size = GetHandleSize(stops);
    return AddSharedTabListIn(-1, DerefHandleAs<TabStop>(stops), size / 8);
}

void RetainSharedTabListIn(std::int16_t documentSlot, std::int16_t index) {
    DocumentRecord* document = FormatDocument(documentSlot);
    if (!document || index < 0) return;
    if (index >= GetHandleSize(document->tabLists) / static_cast<std::int32_t>(sizeof(TabListEntry))) return;
    TabListEntry& entry = DerefHandleAs<TabListEntry>(document->tabLists)[index];
    if (entry.useCount > 0 && entry.useCount < 0xFFFF) entry.useCount++;
}

void ReleaseSharedTabListIn(std::int16_t documentSlot, std::int16_t index) {
    DocumentRecord* document = FormatDocument(documentSlot);
    if (!document || index < 0) return;
    if (index >= GetHandleSize(document->tabLists) / static_cast<std::int32_t>(sizeof(TabListEntry))) return;
    TabListEntry& entry = DerefHandleAs<TabListEntry>(document->tabLists)[index];
    // A saturated count no longer knows its users: the list is kept.
    if (entry.useCount == 0 || entry.useCount == 0xFFFF) return;
    if (--entry.useCount != 0) return;
    DisposeHandleAndClear(&entry.stops);
    entry.stopCount = 0;
    // The index may soon name another list: what was loaded from it is stale.
    if (CurrentTextFormats.tabListIndex == index) CurrentTextFormats.tabListIndex = -1;
    // Free entries at the end are cut off.
    const std::int32_t entries = GetHandleSize(document->tabLists) / static_cast<std::int32_t>(sizeof(TabListEntry));
    std::int32_t used = entries;
    while (used > 0 && DerefHandleAs<TabListEntry>(document->tabLists)[used - 1].useCount == 0) used--;
    if (used < entries) ResizeHandle(document->tabLists, used * static_cast<std::int32_t>(sizeof(TabListEntry)));
}

void ReleaseSharedTabList(std::int16_t index) { ReleaseSharedTabListIn(-1, index); }

const TabListEntry* GetTabListEntry(std::int16_t documentSlot, std::int16_t index) {
    DocumentRecord* document = FormatDocument(documentSlot);
    if (!document || index < 0) return nullptr;
    if (index >= GetHandleSize(document->tabLists) / static_cast<std::int32_t>(sizeof(TabListEntry))) return nullptr;
    const TabListEntry& entry = DerefHandleAs<TabListEntry>(document->tabLists)[index];
    return entry.useCount > 0 ? &entry : nullptr;
}

// --- Defaults --------------------------------------------------------------------


void GetDefaultInsertionFormats(std::int16_t documentSlot, CharAttributeSet* character, std::uint16_t* charStyle,
                                ParaAttributeSet* paragraph, std::uint16_t* paraStyle) {
    // The program's "Normal" style sheets.
    CharAttributeSet c = {};
    c.font = 1;
    c.size = IntToFixed(12);
    c.scale = kFixedOne;
    c.color = 1;
    c.shade = kFixedOne;
    ParaAttributeSet p = {};
    p.flags = 0x0600;
    p.byte2 = 2;
    p.keepStartLines = 2;
    p.keepEndLines = 2;
    p.language = -1;
    p.ruleAbove = {kFixedOne, 0, 1, kFixedOne, 0, 0, 0};
    p.ruleBelow = {kFixedOne, 0, 1, kFixedOne, 0, 0, 0};
    p.tabList = -1;
    std::uint16_t cStyle = 1, pStyle = 1;
    DocumentRecord* document = FormatDocument(documentSlot);
    if (document && GetHandleSize(document->paragraphStyles) >= kParaStyleRecordSize) {
        const auto* style = DerefHandleAs<std::uint8_t>(document->paragraphStyles);
        std::memcpy(&p, style + kParaStyleAttributes, sizeof p);
        p.tabList = -1;
        std::int16_t ownCharStyle = 0;
        std::memcpy(&ownCharStyle, style + kParaStyleCharStyle, 2);
        if (ownCharStyle == -2) {
            std::memcpy(&c, style + kParaStyleOwnChars, sizeof c);
            cStyle = kNoStyleSheet;
        } else if (ownCharStyle > 0 &&
                   GetHandleSize(document->characterStyles) >= ownCharStyle * kCharStyleRecordSize) {
            std::memcpy(&c, DerefHandleAs<std::uint8_t>(document->characterStyles) +
                                (ownCharStyle - 1) * kCharStyleRecordSize + kCharStyleAttributes,
                        sizeof c);
            cStyle = static_cast<std::uint16_t>(ownCharStyle);
        }
    } else if (document && GetHandleSize(document->characterStyles) >= kCharStyleRecordSize) {
        std::memcpy(&c, DerefHandleAs<std::uint8_t>(document->characterStyles) + kCharStyleAttributes, sizeof c);
    }
    c.specialKind = 0;
    if (character) *character = c;
    if (charStyle) *charStyle = cStyle;
    if (paragraph) *paragraph = p;
    if (paraStyle) *paraStyle = pStyle;
}

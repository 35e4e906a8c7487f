// The kerning and tracking tables, application or document copy, whichever
// the current document composes with.
#include "typography/kerning_tables.h"

#include <cstring>
#include <vector>

#include "callbacks/callback_registry.h"
#include "model/block_stream.h"
#include "model/document.h"
#include "model/memory_purge.h"
#include "model/spread.h"
#include "platform/font_name_index.h"
#include "platform/resource_manager.h"
#include "platform/unaligned.h"
#include "typography/exception_list_store.h"
#include "typography/font_info.h"
#include "typography/font_lists.h"
#include "typography/hyphenation_exceptions.h"
#include "typography/hyphenation_word.h"
#include "ui/framework_errors.h"
#include "ui/preferences_store.h"

namespace {

constexpr FourCharCode kKernType = MakeFourCharCode("KERN");

Handle gCurrentTable = kNoHandle;
std::int32_t gCurrentNumber = 0;

using unaligned::Get;

// The current document when it composes with its own tables.
DocumentRecord* CurrentDocumentTables() {
    if (!CurrentDocument || CurrentDocumentSlot < 0) return nullptr;
    return (CurrentDocument->cacheFlags & kDocumentTablesServe) ? CurrentDocument : nullptr;
}

Handle CurrentNames() {
    if (DocumentRecord* d = CurrentDocumentTables()) return DocumentTables(*d).nameIndex;
    return GetKernFontNames();
}
Handle CurrentTracks() {
    if (DocumentRecord* d = CurrentDocumentTables()) return DocumentTables(*d).tracks;
    return GetTrackRecords();
}
Handle CurrentMap() {
    if (DocumentRecord* d = CurrentDocumentTables()) return DocumentTables(*d).map;
    return GetKerningTableMap();
}

Handle CurrentEntries() {
    if (DocumentRecord* d = CurrentDocumentTables()) return DocumentTables(*d).entries;
    return kNoHandle;
}
std::int32_t EntryCount(Handle entries) {
    return entries == kNoHandle ? 0 : GetHandleSize(entries) / static_cast<std::int32_t>(sizeof(KernTableEntry));
}

// The table of a document entry (1-based), read back from the scratch file
// when the memory purge wrote it out; kNoHandle when there is none.
Handle EntryTable(std::int32_t number) {
    const Handle entries = CurrentEntries();
    if (number < 1 || number > EntryCount(entries)) return kNoHandle;
    const KernTableEntry& entry = DerefHandleAs<KernTableEntry>(entries)[number - 1];
    if (entry.flags & kKernEntryFree) return kNoHandle;
    if (entry.table == kNoHandle && entry.scratchPosition != 0 &&
        ReloadDocumentTable(kCacheKerning, number - 1) != 0)
        return kNoHandle;
    return DerefHandleAs<KernTableEntry>(CurrentEntries())[number - 1].table;
}

// The record index of a font in the current tables, or -1.
std::int32_t TrackIndex(std::int16_t fontId) {
    Handle map = CurrentMap();
    const std::int16_t pair = FindSortedPairIndex(fontId, map);
    if (pair < 0) return -1;
    const std::int16_t index = Get<std::int16_t>(DerefHandleAs<const std::uint8_t>(map), pair * 4 + 2);
    if (index < 0 || (index + 1) * kKernTrackRecordSize > GetHandleSize(CurrentTracks())) return -1;
    return index;
}

bool AllZero(const KernTrackRecord& record) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i)
        if (bytes[i]) return false;
    return true;
}

// A style entry of a KERN table at its byte offset: its mask and pair count.
struct StyleEntry {
    std::uint16_t mask;
    std::int16_t count;
};

// Walks the style entries of a table's bytes; visit answers true to stop.
// False when the bytes do not hold what the counts say.
template <typename Visit>
bool WalkStyleEntries(const std::uint8_t* bytes, std::int32_t size, Visit visit) {
    if (size < 2) return false;
    const std::int32_t entries = Get<std::int16_t>(bytes, 0) + 1;
    if (entries < 0) return false;
    std::int32_t at = 2;
    for (std::int32_t i = 0; i < entries; ++i) {
        if (at + 4 > size) return false;
        const StyleEntry entry{Get<std::uint16_t>(bytes, at), Get<std::int16_t>(bytes, at + 2)};
        if (entry.count < 0 || at + 4 + 4 * entry.count > size) return false;
        if (visit(entry, at)) return true;
        at += 4 + 4 * entry.count;
    }
    return true;
}

DocumentRecord* DocumentTablesForEdit() { return CurrentDocumentTables(); }

// The entries and each entry's table.
void DisposeEntries(Handle& entries) {
    for (std::int32_t i = 0; i < EntryCount(entries); ++i) {
        Handle table = DerefHandleAs<KernTableEntry>(entries)[i].table;
        DisposeHandleAndClear(&table);
    }
    DisposeHandleAndClear(&entries);
}

}  // namespace

DocumentKerningTables DocumentTables(DocumentRecord& document) {
    static_assert(kLazyKerningSectionB == kLazyKerningSectionA + 1 && kLazyFurtherHandle == kLazyKerningSectionA + 2);
    Handle* words = document.lazyTables;
    return {words[kLazyKerningSectionA], words[kLazyKerningSectionB], words[kLazyFurtherHandle],
            words[kLazyKerningTables]};
}

bool DocumentUsesOwnTables(std::int16_t slot) {
    const DocumentRecord* document = GetDocumentRecord(slot);
    return document && document->self && (document->cacheFlags & kDocumentTablesServe);
}

void SetDocumentUsesOwnTables(std::int16_t slot, bool own) {
    DocumentRecord* document = GetDocumentRecord(slot);
    if (!document) return;
    document->cacheFlags = static_cast<std::uint16_t>(own ? document->cacheFlags | kDocumentTablesServe
                                                          : document->cacheFlags & ~kDocumentTablesServe);
}

Handle* DocumentKernEntries(std::int16_t slot) {
    DocumentRecord* document = GetDocumentRecord(slot);
    return document ? &document->lazyTables[kLazyKerningTables] : nullptr;
}

void DisposeDocumentKerningTables(std::int16_t slot) {
    DocumentRecord* document = GetDocumentRecord(slot);
    if (!document) return;
    DocumentKerningTables d = DocumentTables(*document);
    DisposeEntries(d.entries);
    for (Handle* h : {&d.nameIndex, &d.tracks, &d.map}) DisposeHandleAndClear(h);
    SetDocumentUsesOwnTables(slot, false);
}

bool IsValidKernTable(Handle table) {
    if (table == kNoHandle) return false;
    return WalkStyleEntries(DerefHandleAs<const std::uint8_t>(table), GetHandleSize(table),
                            [](const StyleEntry&, std::int32_t) { return false; });
}

bool AreValidTrackRecords(Handle nameIndex, Handle tracks) {
    if (!IsValidNameIndex(nameIndex)) return false;
    const std::int32_t size = GetHandleSize(tracks);
    return size % kKernTrackRecordSize == 0 && size / kKernTrackRecordSize == CountNameIndexEntries(nameIndex);
}

bool TrackingOfCurve(const KernTrackRecord& record, Fixed size, Fixed* tracking) {
    const std::uint8_t* s = record.sizes;
    const std::int8_t* t = record.values;
    if (s[0] == 0) return false;
    const std::int32_t points = size >> 16;
    Fixed value;
    if (points <= s[0]) {
        value = static_cast<Fixed>(t[0]) * 65536;
    } else {
        int i = 1;
        while (i < 4 && s[i] != 0 && s[i] < points) ++i;
        if (i == 4 || s[i] == 0) {
            value = static_cast<Fixed>(t[i - 1]) * 65536;
        } else {
            const Fixed slope = FixedDivide((t[i] - t[i - 1]) * 65536, (s[i] - s[i - 1]) * 65536);
            value = t[i - 1] * 65536 + FixedMultiply(slope, size - s[i - 1] * 65536);
        }
    }
    if (tracking) *tracking = value / 100;
    return true;
}

Handle GetKernTableAndTrack(std::int16_t fontId, Fixed size, std::uint16_t styleBits, Fixed* tracking,
                            std::int16_t* value, Handle fond, std::int32_t* entryOffset) {
    styleBits &= kKernSignificantStyles;
    if (entryOffset) *entryOffset = 0;
    if (IsCallbackSubscribed(kCallbackKernTable) > 0) {
        KernTableCallbackRecord record{};
        record.fontId = fontId;
        record.styleBits = styleBits;
        record.size = size;
        record.value = value;
        record.tracking = tracking;
        DispatchModuleCallback(kTargetEveryone, kCallbackKernTable, &record);
        if (record.table != kNoHandle) {
            gCurrentNumber = 0;
            gCurrentTable = record.table;
            return record.table;
        }
    }
    KernTrackRecord track{};
    GetFontTrackRecord(fontId, &track);
    Handle result = kNoHandle;
    if (track.kernTable != 0) {
        Handle table = GetKernTable(static_cast<std::int32_t>(track.kernTable));
        if (table != kNoHandle) {
            std::int32_t exact = -1, fallback = -1;
            WalkStyleEntries(DerefHandleAs<const std::uint8_t>(table), GetHandleSize(table),
                             [&](const StyleEntry& entry, std::int32_t at) {
                                 if ((entry.mask & kKernSignificantStyles) == styleBits) {
                                     exact = at;
                                     return true;
                                 }
                                 if (fallback < 0 && (entry.mask & 0x0003) == styleBits) fallback = at;
                                 return false;
                             });
            bool useFallback = exact < 0 && fallback >= 0;
            if (useFallback && fond != kNoHandle && GetHandleSize(fond) >= 24) {
                // The font's own pairs for the style win over a fallback of the user's.
                const std::uint32_t own = Get<std::uint32_t>(DerefHandleAs<const std::uint8_t>(fond), 20);
                const std::int32_t fondSize = GetHandleSize(fond);
                if (own != 0 && own < static_cast<std::uint32_t>(fondSize)) {
                    bool fontHasStyle = false;
                    WalkStyleEntries(DerefHandleAs<const std::uint8_t>(fond) + own, fondSize - static_cast<std::int32_t>(own),
                                     [&](const StyleEntry& entry, std::int32_t) {
                                         fontHasStyle = (entry.mask & kKernFondStyles) == styleBits;
                                         return fontHasStyle;
                                     });
                    if (fontHasStyle) useFallback = false;
                }
            }
            if (exact >= 0 || useFallback) {
                result = AcquireKernTable(table, static_cast<std::int32_t>(track.kernTable));
                gCurrentTable = result;
                gCurrentNumber = static_cast<std::int32_t>(track.kernTable);
                if (entryOffset) *entryOffset = exact >= 0 ? exact : fallback;
            }
        }
    }
    TrackingOfCurve(track, size, tracking);
    return result;
}

Handle AcquireKernTable(Handle table, std::int32_t number) {
    if (CurrentDocumentTables()) {
        const Handle own = EntryTable(number);
        if (own == kNoHandle) return kNoHandle;
        DerefHandleAs<KernTableEntry>(CurrentEntries())[number - 1].flags |= kKernEntryInUse;
        return own;
    }
    if (table == kNoHandle) table = GetKernTable(number);
    if (table == kNoHandle) return kNoHandle;
    ReloadResourceData(table);
    MakeHandleUnpurgeable(table);
    return table;
}

void ReleaseKernTable(Handle table, std::int32_t number) {
    if (CurrentDocumentTables()) {
        const Handle entries = CurrentEntries();
        if (number >= 1 && number <= EntryCount(entries))
            DerefHandleAs<KernTableEntry>(entries)[number - 1].flags &= static_cast<std::uint16_t>(~kKernEntryInUse);
        return;
    }
    if (table != kNoHandle) MakeHandlePurgeable(table);
}

void ReacquireCurrentKernTable() {
    if (gCurrentNumber != 0) gCurrentTable = AcquireKernTable(kNoHandle, gCurrentNumber);
}

std::int32_t GetCurrentKernTableNumber() { return gCurrentNumber; }

Handle GetKernTable(std::int32_t number) {
    Handle table = kNoHandle;
    if (CurrentDocumentTables()) {
        table = EntryTable(number);
    } else {
        if (number < -32768 || number > 32767) return kNoHandle;
        table = LoadResourceByType(kKernType, static_cast<std::int16_t>(number));
    }
    // A table whose counts run past its bytes is not composed with.
    return IsValidKernTable(table) ? table : kNoHandle;
}

std::int32_t AddKernTable(Handle table, std::int16_t fontId) {
    if (table == kNoHandle) return -1;
    if (DocumentTablesForEdit()) {
        Handle* entries = DocumentKernEntries(CurrentDocumentSlot);
        if (!entries || (*entries == kNoHandle && (*entries = AllocateHandle(0)) == kNoHandle)) return -1;
        const std::int32_t count = EntryCount(*entries);
        std::int32_t at = 0;
        while (at < count && !(DerefHandleAs<KernTableEntry>(*entries)[at].flags & kKernEntryFree)) ++at;
        if (at == count && !ResizeHandle(*entries, (count + 1) * static_cast<std::int32_t>(sizeof(KernTableEntry))))
            return -1;
        DerefHandleAs<KernTableEntry>(*entries)[at] = KernTableEntry{0, table, 0};
        return at + 1;
    }
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0) return -1;
    char family[256] = {};
    FontNameEntry entry;
    if (FindFontEntry(GetInstalledFontNameList(), GetInstalledFontFaceList(), fontId, &entry, nullptr))
        std::memcpy(family, entry.familyName, sizeof family);
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(preferences);
    const std::int16_t id = GetUnusedResourceIdInAllFiles(kKernType);
    AddResource(table, kKernType, id, family);
    const bool added = GetResourceError() == kResourceOk;
    if (added) WriteResourceData(table);
    SetCurrentResourceFile(current);
    return added ? id : -1;
}

std::int16_t ReplaceKernTable(Handle table, std::int32_t number) {
    if (DocumentTablesForEdit()) {
        const Handle entries = CurrentEntries();
        const std::int32_t count = EntryCount(entries);
        if (number < 1 || number > count) return -1;
        KernTableEntry& entry = DerefHandleAs<KernTableEntry>(entries)[number - 1];
        Handle old = entry.table;  // packed: not disposed through its address
        DisposeHandleAndClear(&old);
        entry.table = kNoHandle;
        if (table != kNoHandle) {
            entry.table = table;
            entry.flags |= kKernEntryReplaced;
            return 0;
        }
        // A table the purge wrote out gives its scratch-file blocks back.
        if (entry.scratchPosition > 0) FreeBlockChain(entry.scratchPosition, 1);
        DerefHandleAs<KernTableEntry>(entries)[number - 1].flags = kKernEntryFree;
        DerefHandleAs<KernTableEntry>(entries)[number - 1].scratchPosition = 0;
        std::int32_t keep = count;
        while (keep > 0 && (DerefHandleAs<KernTableEntry>(entries)[keep - 1].flags & kKernEntryFree)) --keep;
        ResizeHandle(entries, keep * static_cast<std::int32_t>(sizeof(KernTableEntry)));
        return 0;
    }
    if (number < -32768 || number > 32767) return -1;
    const std::int16_t preferences = GetPreferencesFileReference();
    const std::int16_t current = GetCurrentResourceFile();
    if (preferences) SetCurrentResourceFile(preferences);
    Handle old = LoadResourceByType(kKernType, static_cast<std::int16_t>(number));
    std::int16_t error = 0;
    if (old == kNoHandle) {
        error = kErrorResourceMissing;
    } else {
        std::string name;
        std::int16_t id = 0;
        GetResourceInfo(old, &id, nullptr, &name);
        RemoveResource(old);
        if (GetResourceError() == kResourceOk) FreeHandle(old);
        if (table != kNoHandle) {
            AddResource(table, kKernType, id, name.c_str());
            if (GetResourceError() == kResourceOk) WriteResourceData(table);
            else error = static_cast<std::int16_t>(GetResourceError());
        }
    }
    SetCurrentResourceFile(current);
    return error;
}

KernTrackRecord* FindFontTrackRecord(std::int16_t fontId) {
    const std::int32_t index = TrackIndex(fontId);
    if (index < 0) return nullptr;
    return reinterpret_cast<KernTrackRecord*>(DerefHandleAs<std::uint8_t>(CurrentTracks()) + index * kKernTrackRecordSize);
}

void GetFontTrackRecord(std::int16_t fontId, KernTrackRecord* record) {
    if (!record) return;
    *record = KernTrackRecord{};
    if (const KernTrackRecord* found = FindFontTrackRecord(fontId)) std::memcpy(record, found, sizeof *record);
}

std::int16_t SetFontTrackRecord(std::int16_t fontId, const KernTrackRecord& record) {
    Handle map = CurrentMap();
    Handle tracks = CurrentTracks();
    Handle names = CurrentNames();
    if (map == kNoHandle || tracks == kNoHandle || names == kNoHandle) return kErrorResourceMissing;
    const std::int16_t pair = FindSortedPairIndex(fontId, map);
    std::int32_t index = TrackIndex(fontId);
    const bool empty = AllZero(record);
    if (index < 0 && empty) return 0;
    const std::int32_t pairs = GetHandleSize(map) / 4;
    auto mapBytes = [&] { return DerefHandleAs<std::uint8_t>(map); };
    auto shiftIndexes = [&](std::int32_t from, std::int16_t by, bool inclusive) {
        for (std::int32_t i = 0; i < GetHandleSize(map) / 4; ++i) {
            std::int16_t v = Get<std::int16_t>(mapBytes(), i * 4 + 2);
            if (v < 0) continue;
            if (v > from || (inclusive && v == from)) {
                v = static_cast<std::int16_t>(v + by);
                std::memcpy(mapBytes() + i * 4 + 2, &v, 2);
            }
        }
    };
    if (index < 0) {
        FontNameEntry entry;
        if (!FindFontEntry(GetInstalledFontNameList(), GetInstalledFontFaceList(), fontId, &entry, nullptr)) return -1;
        const char* name = entry.postScriptName[0] ? entry.postScriptName : entry.familyName;
        const std::int32_t trackSize = GetHandleSize(tracks);
        if (!ResizeHandle(tracks, trackSize + kKernTrackRecordSize)) return -108;
        if (pair < 0 && !ResizeHandle(map, (pairs + 1) * 4)) {
            ResizeHandle(tracks, trackSize);
            return -108;
        }
        bool added = false;
        const std::int16_t at = LookUpNameIndex(names, name, true, &added);
        if (at < 0 || !added) {
            ResizeHandle(tracks, trackSize);
            if (pair < 0) ResizeHandle(map, pairs * 4);
            return at < 0 ? -108 : -1;
        }
        shiftIndexes(at, 1, true);
        if (pair >= 0) std::memcpy(mapBytes() + pair * 4 + 2, &at, 2);
        else InsertSortedPair(map, pairs, fontId, static_cast<std::uint16_t>(at));
        auto* bytes = DerefHandleAs<std::uint8_t>(tracks);
        std::memmove(bytes + (at + 1) * kKernTrackRecordSize, bytes + at * kKernTrackRecordSize,
                     static_cast<std::size_t>(trackSize - at * kKernTrackRecordSize));
        index = at;
    } else if (empty) {
        RemoveNameIndexEntry(names, static_cast<std::int16_t>(index));
        const std::int32_t trackSize = GetHandleSize(tracks);
        auto* bytes = DerefHandleAs<std::uint8_t>(tracks);
        std::memmove(bytes + index * kKernTrackRecordSize, bytes + (index + 1) * kKernTrackRecordSize,
                     static_cast<std::size_t>(trackSize - (index + 1) * kKernTrackRecordSize));
        ResizeHandle(tracks, trackSize - kKernTrackRecordSize);
        shiftIndexes(index, -1, false);
        const std::int16_t none = -1;
        std::memcpy(mapBytes() + pair * 4 + 2, &none, 2);
        index = -1;
    }
    if (index >= 0) std::memcpy(DerefHandleAs<std::uint8_t>(tracks) + index * kKernTrackRecordSize, &record, sizeof record);
    if (!CurrentDocumentTables() && GetResourceHomeFile(tracks) >= 0) MarkResourceChanged(tracks);
    return 0;
}

std::int16_t BuildDocumentKerningMap() {
    if (!CurrentDocument || CurrentDocumentSlot < 0) return 0;
    DocumentKerningTables d = DocumentTables(*CurrentDocument);
    const std::int32_t records = GetHandleSize(d.tracks) / kKernTrackRecordSize;
    if (d.map == kNoHandle && (d.map = AllocateHandle(0)) == kNoHandle) return -108;
    if (!ResizeHandle(d.map, 4 * records)) return -108;
    std::int32_t count = 0;
    const Handle names = GetInstalledFontNameList();
    const Handle faces = GetInstalledFontFaceList();
    FontNameEntry entry;
    FontFaceRecord record;
    std::int32_t offset = kFontFaceListHeaderSize;
    for (std::int16_t i = 0; i < GetFontListCount(names); ++i) {
        if (ReadFontFaceEntry(names, faces, &entry, &record, &offset) != 0) break;
        const std::int16_t found =
            LookUpNameIndex(d.nameIndex, entry.postScriptName[0] ? entry.postScriptName : entry.familyName, false, nullptr);
        if (found < 0) continue;
        if ((count + 1) * 4 > GetHandleSize(d.map) && !ResizeHandle(d.map, (count + 1) * 4)) return -108;
        InsertSortedPair(d.map, count++, entry.id, static_cast<std::uint16_t>(found));
    }
    ResizeHandle(d.map, count * 4);
    return 0;
}

void ComputeDocumentKerningChecksum() {
    if (!CurrentDocument || CurrentDocumentSlot < 0) return;
    const Handle tracks = DocumentTables(*CurrentDocument).tracks;
    const std::uint32_t checksum =
        tracks == kNoHandle ? 0 : KerningChecksumOf(DerefHandleAs<const std::uint8_t>(tracks), GetHandleSize(tracks));
    std::memcpy(reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings) + kKerningStampOffset, &checksum, 4);
}

namespace {

constexpr FourCharCode kFrameListType = MakeFourCharCode("FRAM");
constexpr FourCharCode kFrameElementType = MakeFourCharCode("FRME");
constexpr std::uint8_t kBitmapFrame = 1;

// Appends bytes to a handle; false when it cannot grow.
bool Append(Handle table, const void* bytes, std::int32_t count) {
    const std::int32_t size = GetHandleSize(table);
    if (!ResizeHandle(table, size + count)) return false;
    std::memcpy(DerefHandleAs<std::uint8_t>(table) + size, bytes, static_cast<std::size_t>(count));
    return true;
}

// A detached copy of a resource's data, or the error: -192 when it does not exist.
std::int16_t CopyResource(FourCharCode type, std::int32_t id, Handle* out) {
    *out = kNoHandle;
    if (id < -32768 || id > 32767) return kErrorResourceMissing;
    Handle resource = LoadResourceByType(type, static_cast<std::int16_t>(id));
    if (resource == kNoHandle) {
        const std::int16_t error = static_cast<std::int16_t>(GetResourceError());
        return error != kResourceOk ? error : kErrorResourceMissing;
    }
    ReloadResourceData(resource);
    return CopyBytesToNewHandle(DerefHandle(resource), out, GetHandleSize(resource)) == 0 ? 0 : -108;
}

std::int16_t CollectKerning(DocumentKerningTables d) {
    Handle appNames = GetKernFontNames();
    Handle appTracks = GetTrackRecords();
    const Handle names = CurrentDocument->fontNameTables[0];
    FontNameEntry entry, installed;
    std::int32_t offset = kFontNameListHeaderSize;
    for (std::int16_t i = 0; i < GetFontListCount(names); ++i) {
        if (ReadFontEntry(names, &entry, &offset) != 0) break;
        // A font the document names is set in the installed font of its id,
        // which may stand in under another name; the tables know it, and
        // the map is built, by the installed font's name.
        const bool isInstalled =
            FindFontEntry(GetInstalledFontNameList(), GetInstalledFontFaceList(), entry.id, &installed, nullptr);
        const FontNameEntry& known = isInstalled ? installed : entry;
        const char* name = known.postScriptName[0] ? known.postScriptName : known.familyName;
        const std::int16_t appIndex = LookUpNameIndex(appNames, name, false, nullptr);
        if (appIndex < 0 || (appIndex + 1) * kKernTrackRecordSize > GetHandleSize(appTracks)) continue;
        bool added = false;
        const std::int16_t at = LookUpNameIndex(d.nameIndex, name, true, &added);
        if (at < 0) return -108;
        if (!added) continue;
        KernTrackRecord record;
        std::memcpy(&record, DerefHandleAs<const std::uint8_t>(appTracks) + appIndex * kKernTrackRecordSize, sizeof record);
        if (record.kernTable != 0) {
            Handle copy = kNoHandle;
            if (const std::int16_t error = CopyResource(kKernType, static_cast<std::int32_t>(record.kernTable), &copy))
                return error;
            const std::int32_t count = EntryCount(d.entries);
            const KernTableEntry made{0, copy, 0};
            if (!Append(d.entries, &made, sizeof made)) {
                FreeHandle(copy);
                return -108;
            }
            record.kernTable = static_cast<std::uint32_t>(count + 1);
        }
        const std::int32_t trackSize = GetHandleSize(d.tracks);
        if (!ResizeHandle(d.tracks, trackSize + kKernTrackRecordSize)) return -108;
        auto* bytes = DerefHandleAs<std::uint8_t>(d.tracks);
        std::memmove(bytes + (at + 1) * kKernTrackRecordSize, bytes + at * kKernTrackRecordSize,
                     static_cast<std::size_t>(trackSize - at * kKernTrackRecordSize));
        std::memcpy(bytes + at * kKernTrackRecordSize, &record, sizeof record);
    }
    return 0;
}

// The exception lists the program has loaded, each with its checksum, into
// the document's entries (the document's own lists are not what it carries).
std::int16_t CollectExceptions() {
    DocumentRecord* document = CurrentDocument;
    const std::int32_t tableSize = kExceptionLanguages * static_cast<std::int32_t>(sizeof(DocumentExceptionEntry));
    if (document->hyphenationExceptions == kNoHandle &&
        (document->hyphenationExceptions = AllocateHandleClear(tableSize)) == kNoHandle)
        return -108;
    if (GetHandleSize(document->hyphenationExceptions) < tableSize) {
        const std::int32_t old = GetHandleSize(document->hyphenationExceptions);
        if (!ResizeHandle(document->hyphenationExceptions, tableSize)) return -108;
        std::memset(DerefHandleAs<std::uint8_t>(document->hyphenationExceptions) + old, 0,
                    static_cast<std::size_t>(tableSize - old));
    }
    const std::uint16_t own = document->cacheFlags & kDocumentTablesServe;
    document->cacheFlags = static_cast<std::uint16_t>(document->cacheFlags & ~kDocumentTablesServe);
    std::int16_t error = 0;
    for (int n = 0; n < kExceptionLanguages && error == 0; ++n) {
        const Handle list = GetHyphenationExceptions(n);
        if (list == kNoHandle || GetHandleSize(list) <= 0) continue;
        Handle copy = kNoHandle;
        if (CopyBytesToNewHandle(DerefHandle(list), &copy, GetHandleSize(list)) != 0) {
            error = -108;
            break;
        }
        DocumentExceptionEntry& entry = DerefHandleAs<DocumentExceptionEntry>(document->hyphenationExceptions)[n];
        Handle old = entry.list;
        DisposeHandleAndClear(&old);
        entry.list = copy;
        entry.storedPosition = 0;
        entry.flags = 0;
        entry.checksum = ComputeExceptionChecksum(DerefHandleAs<const std::uint8_t>(copy),
                                                  static_cast<std::size_t>(GetHandleSize(copy)));
    }
    document->cacheFlags |= own;
    return error;
}

bool FrameListed(Handle list, std::uint16_t id) {
    const auto* bytes = DerefHandleAs<const std::uint8_t>(list);
    const std::int32_t size = GetHandleSize(list);
    for (std::int32_t at = 0; at + 4 <= size;) {
        if (Get<std::uint16_t>(bytes, at) == id) return true;
        at += 4 + 2 * Get<std::uint16_t>(bytes, at + 2);
    }
    return false;
}

// One bitmap frame: {id, element count, element numbers} onto the list and
// a copy of each element's FRME onto the elements.
std::int16_t CollectFrame(std::uint16_t id, Handle list, Handle elements) {
    Handle widths = kNoHandle;
    const std::int16_t error = CopyResource(kFrameListType, std::int32_t{id} * 256, &widths);
    if (error == kErrorResourceMissing) return 0;  // not a frame this program has
    if (error) return error;
    const std::int32_t size = GetHandleSize(widths);
    const auto* bytes = DerefHandleAs<const std::uint8_t>(widths);
    const std::uint16_t count = size >= 2 ? Get<std::uint16_t>(bytes, 0) : 0;
    if (size < 2 + 2 * count) {
        FreeHandle(widths);
        return kErrorResourceMissing;
    }
    std::vector<std::uint16_t> numbers(count);
    for (std::uint16_t e = 0; e < count; ++e) numbers[e] = Get<std::uint16_t>(bytes, 2 + 2 * e);
    FreeHandle(widths);
    const std::uint16_t header[2] = {id, count};
    if (!Append(list, header, sizeof header) || (count && !Append(list, numbers.data(), 2 * count))) return -108;
    for (std::uint16_t number : numbers) {
        const std::int32_t resourceId = std::int32_t{id} * 256 + number;
        Handle copy = kNoHandle;
        if (const std::int16_t e = CopyResource(kFrameElementType, resourceId, &copy)) return e;
        const FrameTableEntry entry{static_cast<std::uint16_t>(resourceId), copy, 0};
        if (!Append(elements, &entry, sizeof entry)) {
            FreeHandle(copy);
            return -108;
        }
    }
    return 0;
}

std::int16_t CollectFrames() {
    DocumentRecord* document = CurrentDocument;
    Handle& list = document->lazyTables[kLazyFrameSection];
    Handle& elements = document->lazyTables[kLazyFrameTables];
    if ((list == kNoHandle && (list = AllocateHandle(0)) == kNoHandle) ||
        (elements == kNoHandle && (elements = AllocateHandle(0)) == kNoHandle))
        return -108;
    const std::int32_t spreads =
        document->spreadList ? GetHandleSize(document->spreadList) / static_cast<std::int32_t>(sizeof(ItemRef)) : 0;
    for (std::int32_t s = 0; s < spreads; ++s) {
        ItemRecord* spread = ItemAt(DerefHandleAs<ItemRef>(document->spreadList)[s]);
        if (!spread) continue;
        for (ItemRecord* item = ItemAt(spread->next); item && item != spread; item = ItemAt(item->next)) {
            const bool line = item->shape >= kShapeLine && item->shape <= kShapePathLine;
            if (line || item->frameKind != kBitmapFrame || FrameListed(list, item->frameStyle)) continue;
            if (const std::int16_t error = CollectFrame(item->frameStyle, list, elements)) return error;
        }
    }
    return 0;
}

// Empty tables of the document's own: a name index without names, no
// tracking records and no kerning table entries.
std::int16_t NewDocumentKerning(DocumentKerningTables d) {
    d.nameIndex = NewNameIndex();
    d.tracks = AllocateHandle(0);
    d.entries = AllocateHandle(0);
    return d.nameIndex == kNoHandle || d.tracks == kNoHandle || d.entries == kNoHandle ? -108 : 0;
}

}  // namespace

std::int16_t CollectDocumentTables() {
    if (!CurrentDocument || CurrentDocumentSlot < 0) return 0;
    // Tables collected before go first, with their copies in the scratch file.
    if (CurrentDocument->cacheFlags & kDocumentHoldsTables) PurgeDocumentCaches(true, 0);
    const std::uint16_t own = CurrentDocument->cacheFlags & kDocumentTablesServe;
    DisposeDocumentKerningTables(CurrentDocumentSlot);
    for (int word : {kLazyFrameSection, kLazyFrameTables}) DisposeHandleAndClear(&CurrentDocument->lazyTables[word]);
    CurrentDocument->cacheFlags |= own | kDocumentHoldsTables;
    const DocumentKerningTables d = DocumentTables(*CurrentDocument);
    std::int16_t error = NewDocumentKerning(d);
    if (!error) error = CollectKerning(d);
    if (!error) error = CollectExceptions();
    if (!error) error = CollectFrames();
    return error;
}

void ReleaseCollectedTables() {
    if (!CurrentDocument || CurrentDocumentSlot < 0 || (CurrentDocument->cacheFlags & kDocumentTablesServe)) return;
    PurgeDocumentCaches(true, 0);
    DisposeDocumentKerningTables(CurrentDocumentSlot);
    Handle& exceptions = CurrentDocument->hyphenationExceptions;
    if (exceptions == kNoHandle) return;
    const std::int32_t count = GetHandleSize(exceptions) / static_cast<std::int32_t>(sizeof(DocumentExceptionEntry));
    for (std::int32_t n = 0; n < count; ++n) {
        Handle list = DerefHandleAs<DocumentExceptionEntry>(exceptions)[n].list;
        DisposeHandleAndClear(&list);
    }
    DisposeHandleAndClear(&exceptions);
}

namespace {

// The tables read are whole: the name index, one tracking record for each
// of its names, each record naming a kerning table the document has (or
// none), each table's pairs inside its bytes.
bool OwnKerningIsSound(const DocumentKerningTables& d) {
    if (!AreValidTrackRecords(d.nameIndex, d.tracks)) return false;
    const std::int32_t entries = EntryCount(d.entries);
    for (std::int32_t e = 0; e < entries; ++e) {
        const KernTableEntry entry = DerefHandleAs<KernTableEntry>(d.entries)[e];
        const bool held = !(entry.flags & kKernEntryFree) && entry.table != kNoHandle;
        if (held && !IsValidKernTable(entry.table)) return false;
    }
    const std::int32_t records = GetHandleSize(d.tracks) / kKernTrackRecordSize;
    for (std::int32_t r = 0; r < records; ++r) {
        KernTrackRecord record;
        std::memcpy(&record, DerefHandleAs<const std::uint8_t>(d.tracks) + r * kKernTrackRecordSize, sizeof record);
        if (record.kernTable == 0) continue;
        if (record.kernTable > static_cast<std::uint32_t>(entries)) return false;
        const KernTableEntry entry = DerefHandleAs<KernTableEntry>(d.entries)[record.kernTable - 1];
        if (entry.flags & kKernEntryFree) return false;
    }
    return true;
}

}  // namespace

std::int16_t TakeDocumentOwnKerning() {
    if (!CurrentDocument || CurrentDocumentSlot < 0) return 0;
    DocumentKerningTables d = DocumentTables(*CurrentDocument);
    // A document that carried no tables of its own kerns and tracks nothing.
    const bool none = GetHandleSize(d.nameIndex) <= 0 && GetHandleSize(d.tracks) <= 0 && EntryCount(d.entries) == 0;
    std::int16_t result = 0;
    if (d.entries == kNoHandle && (d.entries = AllocateHandle(0)) == kNoHandle) return -108;
    if (none) {
        DisposeEntries(d.entries);
        for (Handle* h : {&d.nameIndex, &d.tracks}) DisposeHandleAndClear(h);
        if (const std::int16_t error = NewDocumentKerning(d)) return error;
    } else if (!OwnKerningIsSound(d)) {
        DisposeEntries(d.entries);
        for (Handle* h : {&d.nameIndex, &d.tracks, &d.map}) DisposeHandleAndClear(h);
        if (const std::int16_t error = NewDocumentKerning(d)) return error;
        if (const std::int16_t error = CollectKerning(d); error == -108) return error;
        result = kOwnKerningRefused;
    }
    if (const std::int16_t error = BuildDocumentKerningMap()) return error;
    return result;
}

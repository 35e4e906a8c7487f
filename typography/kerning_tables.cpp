// The kerning and tracking tables, application or document copy, whichever
// the current document composes with.
#include "typography/kerning_tables.h"

#include <cstring>

#include "model/document.h"
#include "platform/font_name_index.h"
#include "platform/resource_manager.h"
#include "shell/preferences_file.h"
#include "typography/font_info.h"
#include "typography/font_lists.h"
#include "ui/framework_errors.h"
#include "platform/unaligned.h"
#include "plugins/callback_registry.h"

namespace {

constexpr FourCharCode kKernType = MakeFourCharCode("KERN");

DocumentKerningTables gDocumentTables[kDocumentSlotCount];
Handle gCurrentTable = kNoHandle;
std::int32_t gCurrentNumber = 0;

using unaligned::Get;

DocumentKerningTables* CurrentDocumentTables() {
    if (!CurrentDocument || CurrentDocumentSlot < 0) return nullptr;
    DocumentKerningTables* tables = GetDocumentKerningTables(CurrentDocumentSlot);
    return tables && tables->own ? tables : nullptr;
}

Handle CurrentNames() {
    if (DocumentKerningTables* d = CurrentDocumentTables()) return d->nameIndex;
    return GetKernFontNames();
}
Handle CurrentTracks() {
    if (DocumentKerningTables* d = CurrentDocumentTables()) return d->tracks;
    return GetTrackRecords();
}
Handle CurrentMap() {
    if (DocumentKerningTables* d = CurrentDocumentTables()) return d->map;
    return GetKerningTableMap();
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

DocumentKerningTables* DocumentTablesForEdit() { return CurrentDocumentTables(); }

}  // namespace

DocumentKerningTables* GetDocumentKerningTables(std::int16_t slot) {
    if (slot < 0 || slot >= kDocumentSlotCount) return nullptr;
    return &gDocumentTables[slot];
}

void DisposeDocumentKerningTables(std::int16_t slot) {
    DocumentKerningTables* d = GetDocumentKerningTables(slot);
    if (!d) return;
    if (d->entries != kNoHandle) {
        const std::int32_t count = GetHandleSize(d->entries) / static_cast<std::int32_t>(sizeof(KernTableEntry));
        for (std::int32_t i = 0; i < count; ++i) {
            Handle table = DerefHandleAs<KernTableEntry>(d->entries)[i].table;
            DisposeHandleAndClear(&table);
        }
    }
    for (Handle* h : {&d->nameIndex, &d->tracks, &d->map, &d->entries}) DisposeHandleAndClear(h);
    *d = DocumentKerningTables{};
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
    if (DocumentKerningTables* d = CurrentDocumentTables()) {
        const std::int32_t count = GetHandleSize(d->entries) / static_cast<std::int32_t>(sizeof(KernTableEntry));
        if (number < 1 || number > count) return kNoHandle;
        KernTableEntry& entry = DerefHandleAs<KernTableEntry>(d->entries)[number - 1];
        entry.flags |= kKernEntryInUse;
        return entry.table;
    }
    if (table == kNoHandle) table = GetKernTable(number);
    if (table == kNoHandle) return kNoHandle;
    ReloadResourceData(table);
    MakeHandleUnpurgeable(table);
    return table;
}

void ReleaseKernTable(Handle table, std::int32_t number) {
    if (DocumentKerningTables* d = CurrentDocumentTables()) {
        const std::int32_t count = GetHandleSize(d->entries) / static_cast<std::int32_t>(sizeof(KernTableEntry));
        if (number >= 1 && number <= count)
            DerefHandleAs<KernTableEntry>(d->entries)[number - 1].flags &= static_cast<std::uint16_t>(~kKernEntryInUse);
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
    if (DocumentKerningTables* d = CurrentDocumentTables()) {
        const std::int32_t count = GetHandleSize(d->entries) / static_cast<std::int32_t>(sizeof(KernTableEntry));
        if (number < 1 || number > count) return kNoHandle;
        table = DerefHandleAs<KernTableEntry>(d->entries)[number - 1].table;
    } else {
        if (number < -32768 || number > 32767) return kNoHandle;
        table = LoadResourceByType(kKernType, static_cast<std::int16_t>(number));
    }
    // A table whose counts run past its bytes is not composed with.
    return IsValidKernTable(table) ? table : kNoHandle;
}

std::int32_t AddKernTable(Handle table, std::int16_t fontId) {
    if (table == kNoHandle) return -1;
    if (DocumentKerningTables* d = DocumentTablesForEdit()) {
        if (d->entries == kNoHandle && (d->entries = AllocateHandle(0)) == kNoHandle) return -1;
        const std::int32_t count = GetHandleSize(d->entries) / static_cast<std::int32_t>(sizeof(KernTableEntry));
        std::int32_t at = 0;
        while (at < count && !(DerefHandleAs<KernTableEntry>(d->entries)[at].flags & kKernEntryFree)) ++at;
        if (at == count && !ResizeHandle(d->entries, (count + 1) * static_cast<std::int32_t>(sizeof(KernTableEntry))))
            return -1;
        DerefHandleAs<KernTableEntry>(d->entries)[at] = KernTableEntry{0, table, 0};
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
    if (DocumentKerningTables* d = DocumentTablesForEdit()) {
        const std::int32_t count = GetHandleSize(d->entries) / static_cast<std::int32_t>(sizeof(KernTableEntry));
        if (number < 1 || number > count) return -1;
        KernTableEntry& entry = DerefHandleAs<KernTableEntry>(d->entries)[number - 1];
        Handle old = entry.table;  // packed: not disposed through its address
        DisposeHandleAndClear(&old);
        entry.table = kNoHandle;
        if (table != kNoHandle) {
            entry.table = table;
            entry.flags |= kKernEntryReplaced;
            return 0;
        }
        entry.flags = kKernEntryFree;
        entry.scratchPosition = 0;
        std::int32_t keep = count;
        while (keep > 0 && (DerefHandleAs<KernTableEntry>(d->entries)[keep - 1].flags & kKernEntryFree)) --keep;
        ResizeHandle(d->entries, keep * static_cast<std::int32_t>(sizeof(KernTableEntry)));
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
    if (CurrentDocumentSlot < 0) return 0;
    DocumentKerningTables* d = GetDocumentKerningTables(CurrentDocumentSlot);
    const std::int32_t records = GetHandleSize(d->tracks) / kKernTrackRecordSize;
    if (d->map == kNoHandle && (d->map = AllocateHandle(0)) == kNoHandle) return -108;
    if (!ResizeHandle(d->map, 4 * records)) return -108;
    std::int32_t count = 0;
    const Handle names = GetInstalledFontNameList();
    const Handle faces = GetInstalledFontFaceList();
    FontNameEntry entry;
    FontFaceRecord record;
    std::int32_t offset = kFontFaceListHeaderSize;
    for (std::int16_t i = 0; i < GetFontListCount(names); ++i) {
        if (ReadFontFaceEntry(names, faces, &entry, &record, &offset) != 0) break;
        const std::int16_t found =
            LookUpNameIndex(d->nameIndex, entry.postScriptName[0] ? entry.postScriptName : entry.familyName, false, nullptr);
        if (found < 0) continue;
        if ((count + 1) * 4 > GetHandleSize(d->map) && !ResizeHandle(d->map, (count + 1) * 4)) return -108;
        InsertSortedPair(d->map, count++, entry.id, static_cast<std::uint16_t>(found));
    }
    ResizeHandle(d->map, count * 4);
    return 0;
}

void ComputeDocumentKerningChecksum() {
    if (CurrentDocumentSlot < 0) return;
    DocumentKerningTables* d = GetDocumentKerningTables(CurrentDocumentSlot);
    d->checksum = d->tracks == kNoHandle ? 0
                                         : KerningChecksumOf(DerefHandleAs<const std::uint8_t>(d->tracks), GetHandleSize(d->tracks));
}

std::int16_t CollectDocumentTables() {
    if (!CurrentDocument || CurrentDocumentSlot < 0) return 0;
    DocumentKerningTables* d = GetDocumentKerningTables(CurrentDocumentSlot);
    const bool own = d->own;
    DisposeDocumentKerningTables(CurrentDocumentSlot);
    d->own = own;
    d->collected = true;
    d->nameIndex = NewNameIndex();
    d->tracks = AllocateHandle(0);
    d->entries = AllocateHandle(0);
    if (d->nameIndex == kNoHandle || d->tracks == kNoHandle || d->entries == kNoHandle) return -108;
    Handle appNames = GetKernFontNames();
    Handle appTracks = GetTrackRecords();
    const Handle names = CurrentDocument->fontNameTables[0];
    FontNameEntry entry;
    std::int32_t offset = kFontNameListHeaderSize;
    for (std::int16_t i = 0; i < GetFontListCount(names); ++i) {
        if (ReadFontEntry(names, &entry, &offset) != 0) break;
        const char* name = entry.postScriptName[0] ? entry.postScriptName : entry.familyName;
        const std::int16_t appIndex = LookUpNameIndex(appNames, name, false, nullptr);
        if (appIndex < 0 || (appIndex + 1) * kKernTrackRecordSize > GetHandleSize(appTracks)) continue;
        bool added = false;
        const std::int16_t at = LookUpNameIndex(d->nameIndex, name, true, &added);
        if (at < 0) return -108;
        if (!added) continue;
        KernTrackRecord record;
        std::memcpy(&record, DerefHandleAs<const std::uint8_t>(appTracks) + appIndex * kKernTrackRecordSize, sizeof record);
        if (record.kernTable != 0) {
            Handle table = record.kernTable <= 32767 ? LoadResourceByType(kKernType, static_cast<std::int16_t>(record.kernTable))
                                                     : kNoHandle;
            if (table == kNoHandle) return kErrorResourceMissing;
            Handle copy = kNoHandle;
            if (CopyBytesToNewHandle(DerefHandle(table), &copy, GetHandleSize(table)) != 0) return -108;
            const std::int32_t count = GetHandleSize(d->entries) / static_cast<std::int32_t>(sizeof(KernTableEntry));
            if (!ResizeHandle(d->entries, (count + 1) * static_cast<std::int32_t>(sizeof(KernTableEntry)))) {
                FreeHandle(copy);
                return -108;
            }
            DerefHandleAs<KernTableEntry>(d->entries)[count] = KernTableEntry{0, copy, 0};
            record.kernTable = static_cast<std::uint32_t>(count + 1);
        }
        const std::int32_t trackSize = GetHandleSize(d->tracks);
        if (!ResizeHandle(d->tracks, trackSize + kKernTrackRecordSize)) return -108;
        auto* bytes = DerefHandleAs<std::uint8_t>(d->tracks);
        std::memmove(bytes + (at + 1) * kKernTrackRecordSize, bytes + at * kKernTrackRecordSize,
                     static_cast<std::size_t>(trackSize - at * kKernTrackRecordSize));
        std::memcpy(bytes + at * kKernTrackRecordSize, &record, sizeof record);
    }
    return 0;
}

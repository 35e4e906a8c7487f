// The font information cache and the application's kerning-table map.
#include "typography/font_info.h"

#include <cstring>

#include "platform/font_name_index.h"
#include "platform/resource_manager.h"
#include "platform/unaligned.h"
#include "shell/quit_cleanup.h"
#include "typography/font_lists.h"
#include "ui/pending_error.h"
#include "ui/preferences_store.h"

namespace {

constexpr FourCharCode kFontInfoType = MakeFourCharCode("FINF");
constexpr FourCharCode kKernFontsType = MakeFourCharCode("KTFN");
constexpr FourCharCode kTrackType = MakeFourCharCode("KTRK");

Handle gIdMap = kNoHandle;      // FINF 1
Handle gRecords = kNoHandle;    // FINF 3
Handle gKernFonts = kNoHandle;  // KTFN 0
Handle gTracks = kNoHandle;     // KTRK 0
Handle gKernMap = kNoHandle;
bool gCacheIsResource = false;
std::uint32_t gChecksum = 0xFFFFFFFFu;

using unaligned::Get;
using unaligned::Put;

// FINF 1 or 3 of the preferences file, added empty when it has none; a
// plain handle when no preferences file is open.
Handle CacheResource(std::int16_t id) {
    const std::int16_t preferences = GetPreferencesFileReference();
    if (preferences == 0) {
        gCacheIsResource = false;
        return AllocateHandle(0);
    }
    gCacheIsResource = true;
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(preferences);
    Handle cache = LoadResourceFromCurrentFile(kFontInfoType, id);
    if (cache == kNoHandle) {
        cache = AllocateHandle(0);
        if (cache != kNoHandle) {
            AddResource(cache, kFontInfoType, id, "");
            if (GetResourceError() == kResourceOk) WriteResourceData(cache);
            else DisposeHandleAndClear(&cache);
        }
    }
    SetCurrentResourceFile(current);
    if (cache != kNoHandle) MakeHandleUnpurgeable(cache);
    return cache;
}

void Changed(Handle handle) {
    if (gCacheIsResource) MarkResourceChanged(handle);
}

// The name the tables know a font by: its PostScript name, else its family.
const char* LookupName(const FontNameEntry& entry) {
    return entry.postScriptName[0] ? entry.postScriptName : entry.familyName;
}

}  // namespace

void InsertSortedPair(Handle pairs, std::int32_t count, std::int16_t key, std::uint16_t value) {
    if (pairs == kNoHandle || GetHandleSize(pairs) < (count + 1) * 4) return;
    auto* bytes = DerefHandleAs<std::uint8_t>(pairs);
    std::int32_t at = 0;
    while (at < count && Get<std::int16_t>(bytes, at * 4) < key) ++at;
    std::memmove(bytes + (at + 1) * 4, bytes + at * 4, static_cast<std::size_t>(count - at) * 4);
    Put(bytes, at * 4, key);
    Put(bytes, at * 4 + 2, value);
}

std::int16_t BuildFontInfoTables() {
    Handle catalogueNames = LoadResourceByType(kFontInfoType, 0);
    Handle catalogue = LoadResourceByType(kFontInfoType, 2);
    if (gIdMap == kNoHandle) gIdMap = CacheResource(1);
    if (gRecords == kNoHandle) gRecords = CacheResource(3);
    bool loadedNames = false;
    if (gKernFonts == kNoHandle) {
        gKernFonts = LoadResourceByType(kKernFontsType, 0);
        loadedNames = gKernFonts != kNoHandle;
    }
    if (gTracks == kNoHandle) gTracks = LoadResourceByType(kTrackType, 0);
    if (gKernMap == kNoHandle) gKernMap = AllocateHandle(0);
    if (gKernFonts != kNoHandle) MakeHandleUnpurgeable(gKernFonts);
    if (gTracks != kNoHandle) MakeHandleUnpurgeable(gTracks);
    if (catalogueNames == kNoHandle || catalogue == kNoHandle || gIdMap == kNoHandle || gRecords == kNoHandle ||
        gKernFonts == kNoHandle || gTracks == kNoHandle || gKernMap == kNoHandle) {
        FreeFontInfoTables();
        AlertErrorCode(kMessagePreferencesUnreachable);
        QuitCleanup(0, 2);
        return -192;
    }
    const Handle names = GetInstalledFontNameList();
    const Handle faces = GetInstalledFontFaceList();
    const std::int16_t count = GetFontListCount(names);
    const std::int32_t tracks = GetHandleSize(gTracks) / kKernTrackRecordSize;
    const std::int32_t catalogueCount = GetHandleSize(catalogue) / static_cast<std::int32_t>(sizeof(FontInfoRecord));
    if (!ResizeHandle(gIdMap, 4 * count) || !ResizeHandle(gRecords, count * static_cast<std::int32_t>(sizeof(FontInfoRecord))) ||
        !ResizeHandle(gKernMap, 4 * tracks)) {
        ResizeHandle(gIdMap, 0);
        ResizeHandle(gRecords, 0);
        ResizeHandle(gKernMap, 0);
        return -108;
    }
    std::int32_t mapped = 0;
    FontNameEntry entry;
    FontFaceRecord record;
    std::int32_t offset = kFontFaceListHeaderSize;
    for (std::int16_t i = 0; i < count; ++i) {
        if (ReadFontFaceEntry(names, faces, &entry, &record, &offset) != 0) break;
        const char* name = LookupName(entry);
        FontInfoRecord info{};
        const std::int16_t found = LookUpNameIndex(catalogueNames, name, false, nullptr);
        if (found >= 0 && found < catalogueCount)
            std::memcpy(&info, DerefHandleAs<const std::uint8_t>(catalogue) + found * sizeof(FontInfoRecord), sizeof info);
        info.flags &= kFontInfoCatalogueFlags;
        std::memcpy(DerefHandleAs<std::uint8_t>(gRecords) + i * sizeof(FontInfoRecord), &info, sizeof info);
        InsertSortedPair(gIdMap, i, entry.id, static_cast<std::uint16_t>(i));
        const std::int16_t kerned = LookUpNameIndex(gKernFonts, name, false, nullptr);
        if (kerned >= 0 && mapped < tracks) InsertSortedPair(gKernMap, mapped++, entry.id, static_cast<std::uint16_t>(kerned));
    }
    Changed(gIdMap);
    Changed(gRecords);
    if (gCacheIsResource) {
        WriteResourceData(gIdMap);
        WriteResourceData(gRecords);
        UpdateResourceFile(GetPreferencesFileReference());
    }
    ResizeHandle(gKernMap, 4 * mapped);
    if (loadedNames) gChecksum = ComputeKerningChecksum();
    ReleaseResourceHandle(catalogueNames);
    ReleaseResourceHandle(catalogue);
    return 0;
}

const FontInfoRecord* GetFontInfoRecord(std::int16_t fontId) {
    const std::int16_t at = FindSortedPairIndex(fontId, gIdMap);
    if (at < 0) return nullptr;
    const std::int16_t index = Get<std::int16_t>(DerefHandleAs<const std::uint8_t>(gIdMap), at * 4 + 2);
    if (index < 0 || (index + 1) * static_cast<std::int32_t>(sizeof(FontInfoRecord)) > GetHandleSize(gRecords)) return nullptr;
    return DerefHandleAs<const FontInfoRecord>(gRecords) + index;
}

void MarkLinkedFamily(std::int16_t fontId) {
    const FontInfoRecord* record = GetFontInfoRecord(fontId);
    if (!record) return;
    auto* writable = const_cast<FontInfoRecord*>(record);
    std::uint16_t flags = writable->flags;
    flags |= kFontInfoLinkedFamily;
    writable->flags = flags;
    Changed(gRecords);
}

Handle GetKerningTableMap() { return gKernMap; }

std::uint32_t KerningChecksumOf(const std::uint8_t* records, std::int32_t size) {
    std::uint32_t sum = 0;
    for (std::int32_t at = 0; at + kKernTrackRecordSize <= size; at += kKernTrackRecordSize) {
        std::uint32_t s = 0;
        for (int word : {0, 1, 2, 3, 5}) s += Get<std::uint32_t>(records, at + 4 * word);
        if (s == 0) continue;
        const std::uint32_t before = sum;
        sum += s;
        if (sum < before) sum += 1;  // the carry out of bit 31 comes round again
    }
    return sum;
}

std::uint32_t ComputeKerningChecksum() {
    const std::int16_t current = GetCurrentResourceFile();
    if (const std::int16_t preferences = GetPreferencesFileReference()) SetCurrentResourceFile(preferences);
    Handle tracks = LoadResourceByType(kTrackType, 0);
    Handle names = LoadResourceByType(kKernFontsType, 0);
    SetCurrentResourceFile(current);
    if (tracks == kNoHandle || names == kNoHandle) return 0xFFFFFFFFu;
    return KerningChecksumOf(DerefHandleAs<const std::uint8_t>(tracks), GetHandleSize(tracks));
}

namespace {
Handle LoadApplicationTable(FourCharCode type) {
    const std::int16_t current = GetCurrentResourceFile();
    if (const std::int16_t preferences = GetPreferencesFileReference()) SetCurrentResourceFile(preferences);
    Handle table = LoadResourceByType(type, 0);
    SetCurrentResourceFile(current);
    if (table != kNoHandle) MakeHandleUnpurgeable(table);
    return table;
}
}  // namespace

Handle GetKernFontNames() {
    if (gKernFonts == kNoHandle) gKernFonts = LoadApplicationTable(kKernFontsType);
    return gKernFonts;
}

Handle GetTrackRecords() {
    if (gTracks == kNoHandle) gTracks = LoadApplicationTable(kTrackType);
    return gTracks;
}

std::uint32_t GetKerningChecksum() { return gChecksum; }
void SetKerningChecksum(std::uint32_t value) { gChecksum = value; }

void FreeFontInfoTables() {
    if (!gCacheIsResource) {
        DisposeHandleAndClear(&gIdMap);
        DisposeHandleAndClear(&gRecords);
    }
    gIdMap = gRecords = kNoHandle;
    gKernFonts = gTracks = kNoHandle;
    DisposeHandleAndClear(&gKernMap);
    gChecksum = 0xFFFFFFFFu;
}

// Colour-matching-system libraries and the colour models they serve.
#include "colour/colour_libraries.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/value_encoding.h"
#include "platform/folders.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "platform/string_utils.h"
#include "system/module/module.h"
#include "ui/system_queries.h"

namespace {

constexpr std::int16_t kFolderNamesList = 516;
constexpr std::int16_t kColourFolderEntry = 4;
constexpr std::int16_t kLegacyTextsList = 546;   // 1 the kind label, 2 the name of an empty place
constexpr std::int16_t kEscapeSymbolsList = 551;
constexpr std::int16_t kModelTextsList = 544;
constexpr std::int16_t kModelTextEntry = 18;     // "Model: ^1; Color: ^2"
constexpr std::int32_t kLegacyRecordsStart = 152;
constexpr std::uint8_t kLegacyEmptyPlace = 0xF8;
constexpr std::int32_t kLegacyKeyLength = 2;
constexpr std::int32_t kKeyEntrySize = 8;
constexpr std::int32_t kKeyTextSize = 6;
constexpr std::int32_t kPositionGrowth = 32;
constexpr std::int32_t kSwatchNameAt = offsetof(LibrarySwatchRecord, name);

enum : std::uint8_t { kFormNone = 0, kFormLegacy = 1, kFormBlock = 2 };

struct LibraryEntry {
    std::uint8_t form = kFormNone;
    std::uint16_t useCount = 0;
    Handle block = kNoHandle;
    std::int16_t file = 0;
    std::uint16_t place = 0;  // in the recently-used list, 0 the front
    std::uint8_t next = 0;    // the next library found, 0 at the end
};

struct LibraryTable {
    bool built = false;
    std::int16_t count = 0;
    std::vector<std::uint8_t> recent;  // library ids, most recent first
    std::int16_t first = 0;
    std::int16_t last = 0;
    LibraryEntry entries[kLastLibraryId + 1];
};

LibraryTable gTable;
std::vector<std::int16_t> gLibraryFiles;  // in the order opened

struct LegacyCode {
    std::int16_t id;
    const char code[5];
    std::int16_t inkKind;
};
constexpr LegacyCode kLegacyCodes[] = {
    {3, "PnCo", 1},  {4, "Toy0", 1},  {5, "Dic0", 1},  {6, "Tru0", -1},
    {7, "Foc0", -1}, {8, "PnPr", -1}, {9, "PnPS", -1}, {10, "PnUn", 1},
};

std::uint8_t* Bytes(Handle block) { return DerefHandleAs<std::uint8_t>(block); }

std::uint16_t Read16(const std::uint8_t* at) {
    std::uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
}
void Write16(std::uint8_t* at, std::uint16_t value) { std::memcpy(at, &value, 2); }

// The record's data, or null when the id is no record of the type at least `least` bytes long.
std::uint8_t* RecordData(Handle block, std::uint16_t id, std::uint16_t type, std::int32_t least, std::int32_t* size = nullptr) {
    if (block == kNoHandle || id == 0) return nullptr;
    return PoolGetTypedRecordData(block, id, type, least, size);
}

std::uint16_t HeaderId(Handle block) {
    for (std::uint16_t id = PoolFirstRecordId(block); id != 0; id = PoolNextRecordId(block, id))
        if (PoolGetRecordType(block, id) == kLibraryHeaderRecord) return id;
    return 0;
}

ColorLibraryHeader* HeaderOf(Handle block) {
    return reinterpret_cast<ColorLibraryHeader*>(
        RecordData(block, HeaderId(block), kLibraryHeaderRecord, sizeof(ColorLibraryHeader)));
}

const LibrarySwatchRecord* SwatchOf(Handle block, std::uint16_t id) {
    return reinterpret_cast<const LibrarySwatchRecord*>(RecordData(block, id, kLibrarySwatchRecord, sizeof(LibrarySwatchRecord)));
}

// Chains are walked at most this many steps, so that a looped chain ends.
std::int32_t WalkLimit(Handle block) { return DerefHandleAs<PoolHeader>(block)->highestId; }

std::int32_t PositionCount(Handle block, const ColorLibraryHeader& header, std::uint16_t** list) {
    std::int32_t size = 0;
    auto* data = reinterpret_cast<std::uint16_t*>(RecordData(block, header.positionListId, kLibraryPositionRecord, 0, &size));
    *list = data;
    return data ? std::min<std::int32_t>(header.positionCount, size / 2) : 0;
}

std::int32_t KeyCount(Handle block, const ColorLibraryHeader& header, std::uint8_t** keys) {
    std::int32_t size = 0;
    std::uint8_t* data = RecordData(block, header.keyIndexId, kLibraryKeyRecord, 0, &size);
    *keys = data;
    return data ? std::min<std::int32_t>(header.keyCount, size / kKeyEntrySize) : 0;
}

std::string KeyText(const std::uint8_t* entry) {
    return std::string(reinterpret_cast<const char*>(entry), strnlen(reinterpret_cast<const char*>(entry), kKeyTextSize - 1));
}

std::string BlockString(Handle block, std::uint16_t id) {
    std::int32_t size = 0;
    std::uint8_t* data = RecordData(block, id, kPoolStringType, 0, &size);
    if (!data) return "";
    return std::string(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
}

std::int32_t CountSwatchRecords(Handle block) {
    std::int32_t count = 0;
    for (std::uint16_t id = PoolFirstRecordId(block); id != 0; id = PoolNextRecordId(block, id))
        if (PoolGetRecordType(block, id) == kLibrarySwatchRecord) ++count;
    return count;
}

bool BeginsWithNoCase(const std::string& name, const std::string& text) {
    return name.size() >= text.size() && CompareSystemTextNoCase(name.substr(0, text.size()).c_str(), text.c_str()) == 0;
}

std::string TemplateText(Handle block, const ColorLibraryHeader& header, bool display, std::int32_t index) {
    if (index < 0 || index > 7) return "";
    const std::uint16_t* list = display ? header.displayTemplates : header.valueTemplates;
    for (std::int32_t i = 0; i < index; ++i)
        if (list[i] == 0) return "";
    return list[index] ? ExpandLibraryEscapes(BlockString(block, list[index])) : "";
}

std::string SwatchName(const LibrarySwatchRecord* swatch) { return swatch->name; }

std::string NamedBy(Handle block, std::uint16_t id, bool display) {
    const ColorLibraryHeader* header = HeaderOf(block);
    const LibrarySwatchRecord* swatch = SwatchOf(block, id);
    if (!header || !swatch) return "";
    std::string pattern = TemplateText(block, *header, display, swatch->templateIndex);
    // A value name keeps the name as stored: it is looked up by that name again.
    std::string name = display ? ExpandLibraryEscapes(SwatchName(swatch)) : SwatchName(swatch);
    std::size_t at = pattern.find("%n");
    if (at == std::string::npos) return name;
    return pattern.substr(0, at) + name + pattern.substr(at + 2);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The stem of the name under the template, when the name has its form.
bool MatchNameTemplate(const std::string& pattern, const std::string& name, std::string* stem) {
    std::size_t at = pattern.find("%n");
    if (at == std::string::npos) return false;
    std::string before = pattern.substr(0, at), after = pattern.substr(at + 2);
    while (!before.empty() && IsBlank(before.back())) before.pop_back();
    std::size_t lead = 0;
    while (lead < after.size() && IsBlank(after[lead])) ++lead;
    after.erase(0, lead);
    if (before.size() + after.size() > name.size()) return false;
    if (CompareSystemTextNoCase(name.substr(0, before.size()).c_str(), before.c_str()) != 0) return false;
    if (CompareSystemTextNoCase(name.substr(name.size() - after.size()).c_str(), after.c_str()) != 0) return false;
    std::size_t from = before.size(), to = name.size() - after.size();
    while (from < to && IsBlank(name[from])) ++from;
    while (to > from && IsBlank(name[to - 1])) --to;
    *stem = name.substr(from, to - from);
    return true;
}

// templateIndex -1: any.
std::uint16_t LookupSwatchByName(Handle block, const std::string& text, std::int32_t templateIndex, bool prefix) {
    const ColorLibraryHeader* header = HeaderOf(block);
    if (!header) return 0;
    std::uint8_t* keys = nullptr;
    const std::int32_t count = KeyCount(block, *header, &keys);
    if (count == 0) return 0;
    auto keyAt = [&](std::int32_t i) { return KeyText(keys + i * kKeyEntrySize); };
    // The last key that does not compare greater than the text.
    std::int32_t low = 0, high = count;
    while (low < high) {
        std::int32_t middle = (low + high) / 2;
        if (CompareSystemTextNoCase(keyAt(middle).c_str(), text.c_str()) <= 0) low = middle + 1;
        else high = middle;
    }
    std::int32_t found = low - 1;
    bool keyMatches = found >= 0 && CompareSystemTextNoCase(keyAt(found).c_str(), text.c_str()) == 0;
    // A typed beginning: the key after it may begin with the text.
    if (prefix && !keyMatches && found + 1 < count && BeginsWithNoCase(keyAt(found + 1), text)) {
        ++found;
        keyMatches = true;
    }
    if (found < 0) return 0;
    std::uint16_t first = Read16(keys + found * kKeyEntrySize + kKeyTextSize);
    if (prefix && templateIndex < 0 && keyMatches) return SwatchOf(block, first) ? first : 0;
    std::uint16_t stopped = 0;
    std::int32_t steps = WalkLimit(block);
    for (std::uint16_t id = first; id != 0 && steps-- > 0;) {
        const LibrarySwatchRecord* swatch = SwatchOf(block, id);
        if (!swatch) break;
        int order = CompareSystemTextNoCase(swatch->name, text.c_str());
        if (order == 0 && (templateIndex < 0 || swatch->templateIndex == templateIndex)) return id;
        if (order > 0) {
            stopped = id;
            break;
        }
        id = swatch->nextUnderKey;
    }
    if (prefix && stopped) {
        const LibrarySwatchRecord* swatch = SwatchOf(block, stopped);
        if (BeginsWithNoCase(swatch->name, text) && (templateIndex < 0 || swatch->templateIndex == templateIndex))
            return stopped;
    }
    return 0;
}

std::uint16_t FindIn(Handle block, const char* name, std::uint32_t flags) {
    const ColorLibraryHeader* header = HeaderOf(block);
    if (!header || !name) return 0;
    const bool prefix = flags & kFindPrefix;
    if (flags & kFindAsGiven)
        if (std::uint16_t id = LookupSwatchByName(block, name, -1, prefix)) return id;
    for (bool display : {false, true}) {
        if (!(flags & (display ? kFindDisplayTemplates : kFindValueTemplates))) continue;
        const std::uint16_t* list = display ? header->displayTemplates : header->valueTemplates;
        for (std::int32_t i = 0; i < 8 && list[i] != 0; ++i) {
            std::string stem;
            if (!MatchNameTemplate(ExpandLibraryEscapes(BlockString(block, list[i])), name, &stem)) continue;
            if (std::uint16_t id = LookupSwatchByName(block, stem, i, prefix)) return id;
            header = HeaderOf(block);
        }
    }
    return 0;
}

std::uint16_t SwatchAt(Handle block, std::int32_t position, std::int32_t index) {
    const ColorLibraryHeader* header = HeaderOf(block);
    if (!header || position < 0 || index < 0) return 0;
    std::uint16_t* list = nullptr;
    if (position >= PositionCount(block, *header, &list)) return 0;
    std::uint16_t id = list[position];
    std::int32_t steps = WalkLimit(block);
    for (std::int32_t i = 0; i < index && id != 0 && steps-- > 0; ++i) {
        const LibrarySwatchRecord* swatch = SwatchOf(block, id);
        id = swatch ? swatch->nextAtPosition : 0;
    }
    return SwatchOf(block, id) ? id : 0;
}

bool PlaceOf(Handle block, std::uint16_t id, std::int32_t* position, std::int32_t* index) {
    const LibrarySwatchRecord* swatch = SwatchOf(block, id);
    const ColorLibraryHeader* header = HeaderOf(block);
    if (!swatch || !header) return false;
    std::uint16_t* list = nullptr;
    if (swatch->position >= PositionCount(block, *header, &list)) return false;
    std::int32_t i = 0, steps = WalkLimit(block);
    for (std::uint16_t at = list[swatch->position]; at != 0 && steps-- > 0; ++i) {
        if (at == id) {
            *position = swatch->position;
            *index = i;
            return true;
        }
        const LibrarySwatchRecord* other = SwatchOf(block, at);
        at = other ? other->nextAtPosition : 0;
    }
    return false;
}

std::uint16_t LegacyFind(Handle block, std::int32_t position, std::int32_t index) {
    const ColorLibraryHeader* header = HeaderOf(block);
    if (!header) return 0;
    if (header->flags & kLibraryOwnPositions) return SwatchAt(block, position, index);
    auto carries = [&](std::uint16_t id) {
        const LibrarySwatchRecord* swatch = SwatchOf(block, id);
        return swatch && (swatch->flags & kSwatchLegacyPair) && swatch->legacyPosition == position &&
               swatch->legacyIndex == index;
    };
    if (std::uint16_t id = SwatchAt(block, position, index); id && carries(id)) return id;
    std::uint16_t* list = nullptr;
    const std::int32_t positions = PositionCount(block, *header, &list);
    for (std::int32_t p = 0; p < positions; ++p) {
        std::int32_t steps = WalkLimit(block);
        for (std::uint16_t id = list[p]; id != 0 && steps-- > 0;) {
            if (carries(id)) return id;
            const LibrarySwatchRecord* swatch = SwatchOf(block, id);
            id = swatch ? swatch->nextAtPosition : 0;
        }
    }
    return 0;
}

bool LegacyPlace(Handle block, std::uint16_t id, std::int32_t* position, std::int32_t* index) {
    const ColorLibraryHeader* header = HeaderOf(block);
    const LibrarySwatchRecord* swatch = SwatchOf(block, id);
    if (!header || !swatch) return false;
    if (!(header->flags & kLibraryOwnPositions) && (swatch->flags & kSwatchLegacyPair)) {
        *position = swatch->legacyPosition;
        *index = swatch->legacyIndex;
        return true;
    }
    return PlaceOf(block, id, position, index);
}

bool Encode(Handle block, std::uint16_t id, char* out) {
    if (!out) return false;
    out[0] = 0;
    if (!SwatchOf(block, id)) return false;
    std::string name = NamedBy(block, id, false);
    if (name.size() > kLibraryValueNameLimit) name.resize(kLibraryValueNameLimit);
    std::snprintf(out, kColorValueSize, "NAM=%s", name.c_str());
    return true;
}

std::uint16_t Decode(Handle block, const char* value) {
    if (!value || std::strncmp(value, "NAM=", 4) != 0) {
        SetColorModelError(kModelErrBadValue);
        return 0;
    }
    std::uint16_t id = FindIn(block, value + 4, kFindValueTemplates);
    if (id == 0) SetColorModelError(kModelErrBadValue);
    return id;
}

void ConvertValues(const LibrarySwatchRecord& swatch, std::uint32_t what, LibrarySwatchValues* out) {
    std::memset(out, 0, sizeof *out);
    out->what = what;
    // The stored colour is packed at an odd offset: copied by component.
    const std::uint16_t stored[3] = {swatch.colour[0], swatch.colour[1], swatch.colour[2]};
    std::uint16_t xyz[3] = {}, lab[3] = {}, rgb[3] = {};
    const bool wantRgb = (what & (kSwatchValuesRgb | kSwatchValuesHsb)) != 0;
    if (swatch.flags & kSwatchXyz) {
        xyz[0] = stored[0], xyz[1] = stored[1], xyz[2] = stored[2];
        XyzToRgbAndLab(xyz, wantRgb ? rgb : nullptr, (what & kSwatchValuesLab) ? lab : nullptr);
    } else {
        lab[0] = stored[0], lab[1] = stored[1], lab[2] = stored[2];
        if (wantRgb) LabToRgb(lab, rgb);
        if (what & kSwatchValuesXyz) LabToXyz(lab, xyz);
    }
    auto put = [](std::uint16_t* to, const std::uint16_t* from) { to[0] = from[0], to[1] = from[1], to[2] = from[2]; };
    if (what & kSwatchValuesXyz) put(out->xyz, xyz);
    if (what & kSwatchValuesLab) put(out->lab, lab);
    if (what & kSwatchValuesRgb) put(out->rgb, rgb);
    if (what & kSwatchValuesHsb) RgbToHsb(rgb, out->hsb);
    if (what & kSwatchValuesProcess) std::memcpy(out->process, swatch.process, sizeof out->process);
}

LibraryEntry* EntryOf(std::int16_t libraryId) {
    if (!gTable.built) ScanColorLibraries();
    if (libraryId < kFirstLibraryId || libraryId > kLastLibraryId || libraryId < gTable.first || libraryId > gTable.last)
        return nullptr;
    LibraryEntry& entry = gTable.entries[libraryId];
    return entry.form == kFormNone ? nullptr : &entry;
}

// The block of the most recently used library when it is loaded, its use
// counted; else kNoHandle. Its order and places stay as they are.
[[gnu::always_inline]] inline Handle ReopenMostRecent(std::int16_t libraryId) {
    if (!gTable.built || gTable.recent.empty() || gTable.recent.front() != static_cast<std::uint8_t>(libraryId) ||
        libraryId < kFirstLibraryId || libraryId > kLastLibraryId || libraryId < gTable.first || libraryId > gTable.last)
        return kNoHandle;
    LibraryEntry& entry = gTable.entries[libraryId];
    if (entry.form == kFormNone || entry.block == kNoHandle) return kNoHandle;
    ++entry.useCount;
    return entry.block;
}

[[gnu::always_inline]] inline void ReleaseUse(std::int16_t libraryId) {
    LibraryEntry* entry = EntryOf(libraryId);
    if (entry && entry->useCount > 0) --entry->useCount;
}

// The one-open-one-close pair around every read of a library.
struct OpenLibrary {
    explicit OpenLibrary(std::int16_t libraryId) : id(libraryId), block(ReopenMostRecent(libraryId)) {
        if (block == kNoHandle) block = OpenColorLibrary(libraryId);
    }
    ~OpenLibrary() {
        if (block != kNoHandle) ReleaseUse(id);
    }
    OpenLibrary(const OpenLibrary&) = delete;
    OpenLibrary& operator=(const OpenLibrary&) = delete;
    std::int16_t id;
    Handle block;
};

void RenumberRecent() {
    for (std::size_t i = 0; i < gTable.recent.size(); ++i)
        gTable.entries[gTable.recent[i]].place = static_cast<std::uint16_t>(i);
}

void FreeBlock(LibraryEntry& entry) {
    if (entry.block != kNoHandle) PoolDispose(entry.block);
    entry.block = kNoHandle;
    entry.useCount = 0;
}

// Records are left in the order they were written in.
std::int32_t KeepRecords(const PoolRecordConversion&) { return 0; }

// Loads the library's block from the file that holds it.
Handle LoadBlock(std::int16_t libraryId, const LibraryEntry& entry) {
    const std::int16_t current = GetCurrentResourceFile();
    if (entry.file != 0) SetCurrentResourceFile(entry.file);
    Handle block = kNoHandle;
    if (entry.form == kFormBlock) {
        Handle resource = LoadResourceByType(kLibraryBlockType, libraryId);
        if (resource != kNoHandle && DerefHandle(resource)) {
            DetachResourceHandle(resource);
            MakeHandleUnpurgeable(resource);
            block = resource;
            if (!AcceptLibraryBlock(block)) {
                FreeHandle(block);
                block = kNoHandle;
            }
        }
    } else {
        block = BuildLibraryFromLegacyResource(libraryId);
    }
    SetCurrentResourceFile(current);
    return block;
}

std::string LegacyText(std::int16_t libraryId, std::int16_t index) {
    char buffer[256] = {};
    GetIndexedStringOfType(buffer, sizeof buffer, static_cast<std::int16_t>(libraryId + kLegacyTextsOffset), index,
                           kLegacyLibraryType);
    return buffer;
}

bool SetHeaderString(Handle block, std::uint16_t ColorLibraryHeader::*field, const std::string& text) {
    std::uint16_t id = PoolAddString(block, text.c_str());
    if (id == 0) return false;
    HeaderOf(block)->*field = id;
    return true;
}

std::int32_t CopyOut(const std::string& text, char* buffer, std::int32_t size) {
    if (!buffer || size <= 0) return 0;
    std::int32_t n = std::min<std::int32_t>(static_cast<std::int32_t>(text.size()), size - 1);
    std::memcpy(buffer, text.data(), static_cast<std::size_t>(n));
    buffer[n] = 0;
    return n + 1;
}

}  // namespace

std::string ExpandLibraryEscapes(const std::string& text) {
    static const char* const kEscapes[] = {"CPRT", "REGD", "TDMK", "OPDQ", "CLDQ"};
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 5 < text.size() && text[i + 5] == '\\') {
            bool letters = true;
            for (std::size_t k = 1; k <= 4; ++k)
                letters = letters && std::isalpha(static_cast<unsigned char>(text[i + k]));
            if (letters) {
                const std::string word = text.substr(i + 1, 4);
                for (std::int16_t n = 0; n < 5; ++n)
                    if (word == kEscapes[n]) {
                        std::string symbol = GetIndexedString(kEscapeSymbolsList, static_cast<std::int16_t>(n + 1));
                        if (symbol.size() > 6) symbol.resize(6);
                        out += symbol;
                    }
                i += 5;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

bool AcceptLibraryBlock(Handle block) {
    if (block == kNoHandle || GetHandleSize(block) < static_cast<std::int32_t>(sizeof(PoolHeader))) return false;
    // The pool itself is read in either byte order; its records are not
    // converted, so a header of the other order fails the version test.
    PoolHeader* pool = DerefHandleAs<PoolHeader>(block);
    if (pool->ownerTag == ReverseFourCharCode(kLibraryOwnerTag)) pool->conversionFlags |= kPoolOtherByteOrder;
    if (PoolAfterRead(block, kLibraryOwnerTag, KeepRecords, nullptr) != 1) return false;
    const ColorLibraryHeader* header = HeaderOf(block);
    if (!header || header->version != kLibraryVersion) return false;
    for (std::uint16_t id = PoolFirstRecordId(block); id != 0; id = PoolNextRecordId(block, id)) {
        if (PoolGetRecordType(block, id) != kLibrarySwatchRecord) continue;
        std::int32_t size = 0;
        const std::uint8_t* data = RecordData(block, id, kLibrarySwatchRecord, 0, &size);
        if (!data || size < static_cast<std::int32_t>(sizeof(LibrarySwatchRecord)) ||
            std::memchr(data + kSwatchNameAt, 0, static_cast<std::size_t>(size - kSwatchNameAt)) == nullptr)
            return false;
    }
    return true;
}

Handle BeginLibraryBuild(std::int16_t libraryId, std::uint16_t rowLength) {
    Handle block = PoolCreate(kLibraryOwnerTag);
    if (block == kNoHandle) return kNoHandle;
    std::int32_t offset = 0;
    std::uint16_t headerId = PoolAddTypedRecord(block, sizeof(ColorLibraryHeader), kLibraryHeaderRecord, &offset);
    std::uint16_t listId = headerId ? PoolAddTypedRecord(block, 0, kLibraryPositionRecord, &offset) : 0;
    std::uint16_t keysId = listId ? PoolAddTypedRecord(block, 0, kLibraryKeyRecord, &offset) : 0;
    if (keysId == 0) {
        PoolDispose(block);
        return kNoHandle;
    }
    ColorLibraryHeader* header = HeaderOf(block);
    std::memset(header, 0, sizeof *header);
    header->version = kLibraryVersion;
    header->libraryId = static_cast<std::uint8_t>(libraryId);
    header->rowLength = rowLength;
    header->processCount = 4;
    header->positionListId = listId;
    header->keyIndexId = keysId;
    header->inkKind = 1;
    header->systemCode = MakeFourCharCode("Unk0");
    reinterpret_cast<std::uint8_t*>(&header->systemCode)[0] = static_cast<std::uint8_t>(0x55 + libraryId);
    for (const LegacyCode& legacy : kLegacyCodes)
        if (legacy.id == libraryId) {
            std::memcpy(&header->systemCode, legacy.code, 4);
            header->inkKind = legacy.inkKind;
        }
    header->colourSpace = MakeFourCharCode("CMYK");
    header->processModel = MakeFourCharCode("ZCMK");
    return block;
}

bool AddLibrarySwatch(Handle block, const char* name, const char* code, std::uint16_t position,
                      const std::uint16_t* colour, std::uint8_t flags, const std::uint16_t* process,
                      std::uint8_t templateIndex) {
    if (!HeaderOf(block) || !name) return false;
    const std::int32_t nameLength = static_cast<std::int32_t>(std::strlen(name));
    std::int32_t offset = 0;
    const std::uint16_t id =
        PoolAddTypedRecord(block, static_cast<std::int32_t>(sizeof(LibrarySwatchRecord)) + nameLength, kLibrarySwatchRecord, &offset);
    if (id == 0) return false;
    auto* swatch = reinterpret_cast<LibrarySwatchRecord*>(Bytes(block) + offset);
    std::memset(swatch, 0, sizeof(LibrarySwatchRecord) + nameLength);
    swatch->flags = flags;
    swatch->templateIndex = templateIndex;
    swatch->position = position;
    if (colour) std::copy(colour, colour + 3, swatch->colour);
    if (process) std::copy(process, process + 8, swatch->process);
    if (code) std::strncpy(swatch->code, code, 6);
    std::memcpy(swatch->name, name, static_cast<std::size_t>(nameLength) + 1);

    // Its position's chain; the list grows 32 positions at a time.
    ColorLibraryHeader* header = HeaderOf(block);
    std::int32_t listSize = 0;
    if (!RecordData(block, header->positionListId, kLibraryPositionRecord, 0, &listSize)) return false;
    if (position >= listSize / 2) {
        const std::int32_t grown = (position / kPositionGrowth + 1) * kPositionGrowth;
        std::int32_t at = PoolResizeRecordData(block, header->positionListId, 0, grown * 2);
        if (at == 0) return false;
        std::memset(Bytes(block) + at + listSize, 0, static_cast<std::size_t>(grown * 2 - listSize));
        header = HeaderOf(block);
    }
    auto* list = reinterpret_cast<std::uint16_t*>(RecordData(block, header->positionListId, kLibraryPositionRecord, 0));
    if (list[position] == 0) {
        list[position] = id;
    } else {
        std::uint16_t at = list[position];
        for (;;) {
            auto* other = const_cast<LibrarySwatchRecord*>(SwatchOf(block, at));
            if (other->nextAtPosition == 0) {
                other->nextAtPosition = id;
                break;
            }
            at = other->nextAtPosition;
        }
    }
    if (position >= header->positionCount) header->positionCount = static_cast<std::uint16_t>(position + 1);

    // Its key: the index is kept sorted, the key's chain sorted by name.
    std::string key(name, std::min<std::int32_t>(nameLength, kLegacyKeyLength));
    std::uint8_t* keys = nullptr;
    std::int32_t count = KeyCount(block, *header, &keys);
    std::int32_t low = 0, high = count;
    while (low < high) {
        std::int32_t middle = (low + high) / 2;
        if (CompareSystemTextNoCase(KeyText(keys + middle * kKeyEntrySize).c_str(), key.c_str()) < 0) low = middle + 1;
        else high = middle;
    }
    if (low < count && CompareSystemTextNoCase(KeyText(keys + low * kKeyEntrySize).c_str(), key.c_str()) == 0) {
        std::uint8_t* entry = keys + low * kKeyEntrySize;
        std::uint16_t head = Read16(entry + kKeyTextSize);
        if (CompareSystemTextNoCase(SwatchOf(block, head)->name, name) > 0) {
            const_cast<LibrarySwatchRecord*>(SwatchOf(block, id))->nextUnderKey = head;
            Write16(entry + kKeyTextSize, id);
        } else {
            std::uint16_t at = head;
            for (;;) {
                auto* other = const_cast<LibrarySwatchRecord*>(SwatchOf(block, at));
                if (other->nextUnderKey == 0 || CompareSystemTextNoCase(SwatchOf(block, other->nextUnderKey)->name, name) > 0) {
                    const_cast<LibrarySwatchRecord*>(SwatchOf(block, id))->nextUnderKey = other->nextUnderKey;
                    other->nextUnderKey = id;
                    break;
                }
                at = other->nextUnderKey;
            }
        }
    } else {
        std::int32_t at = PoolResizeRecordData(block, header->keyIndexId, 0, (count + 1) * kKeyEntrySize);
        if (at == 0) return false;
        std::uint8_t* base = Bytes(block) + at;
        std::memmove(base + (low + 1) * kKeyEntrySize, base + low * kKeyEntrySize,
                     static_cast<std::size_t>((count - low) * kKeyEntrySize));
        std::memset(base + low * kKeyEntrySize, 0, kKeyEntrySize);
        std::memcpy(base + low * kKeyEntrySize, key.data(), key.size());
        Write16(base + low * kKeyEntrySize + kKeyTextSize, id);
        header = HeaderOf(block);
        header->keyCount = static_cast<std::uint16_t>(count + 1);
    }
    ++HeaderOf(block)->swatchCount;
    return true;
}

bool EndLibraryBuild(Handle block) {
    ColorLibraryHeader* header = HeaderOf(block);
    if (!header) return false;
    if (PoolResizeRecordData(block, header->positionListId, 0, header->positionCount * 2) == 0 && header->positionCount)
        return false;
    PoolCompact(block);
    return true;
}

Handle BuildLibraryFromLegacyResource(std::int16_t libraryId) {
    Handle swatches = LoadResourceByType(kLegacyLibraryType, static_cast<std::int16_t>(libraryId + kLegacySwatchesOffset));
    if (swatches == kNoHandle || !DerefHandle(swatches)) return kNoHandle;
    const std::int32_t size = GetHandleSize(swatches);
    if (size < 4) return kNoHandle;
    const std::uint16_t rows = Read16(Bytes(swatches)), rowLength = Read16(Bytes(swatches) + 2);
    if (rowLength == 0) return kNoHandle;
    Handle block = BeginLibraryBuild(libraryId, rowLength);
    if (block == kNoHandle) return kNoHandle;
    bool ok = true;
    auto text = [&](std::uint16_t ColorLibraryHeader::*field, const std::string& value) {
        ok = ok && SetHeaderString(block, field, value);
    };
    const std::string before = LegacyText(libraryId, 1), after = LegacyText(libraryId, 2);
    std::uint16_t displayId = PoolAddString(block, (before + "%n" + after).c_str());
    std::uint16_t valueId = displayId ? PoolAddString(block, "%n") : 0;
    ok = valueId != 0;
    if (ok) {
        HeaderOf(block)->displayTemplates[0] = displayId;
        HeaderOf(block)->valueTemplates[0] = valueId;
    }
    std::uint16_t textIds[4] = {};
    const std::int16_t sources[4] = {6, 5, 3, 4};  // texts 0 to 3
    for (int i = 0; i < 4 && ok; ++i) {
        textIds[i] = PoolAddString(block, LegacyText(libraryId, sources[i]).c_str());
        ok = textIds[i] != 0;
    }
    text(&ColorLibraryHeader::kindLabelId, GetIndexedString(kLegacyTextsList, 1));
    if (ok) {
        ColorLibraryHeader* header = HeaderOf(block);
        std::copy(textIds, textIds + 4, header->textIds);
        header->oneCharacterText = LegacyText(libraryId, 7)[0];
    }
    const std::string blank = GetIndexedString(kLegacyTextsList, 2);
    const std::int64_t places = static_cast<std::int64_t>(rows) * rowLength;
    std::int32_t at = kLegacyRecordsStart;
    for (std::int64_t n = 0; n < places && ok; ++n) {
        // A record is the 31 bytes before its name, the name and its NUL, padded to an even length.
        if (at + 31 >= size) break;
        const std::uint8_t* record = Bytes(swatches) + at;
        const void* end = std::memchr(record + 31, 0, static_cast<std::size_t>(size - at - 31));
        if (!end) break;
        const std::int32_t length = static_cast<std::int32_t>(static_cast<const std::uint8_t*>(end) - (record + 31));
        const std::string name(reinterpret_cast<const char*>(record + 31), static_cast<std::size_t>(length));
        const std::int32_t recordLength = 34 + length - length % 2;
        if (record[30] != kLegacyEmptyPlace && name != blank) {
            std::uint16_t rgb[3], xyz[3], cmyk[8] = {};
            for (int i = 0; i < 3; ++i) rgb[i] = Read16(record + 2 * i);
            for (int i = 0; i < 4; ++i) cmyk[i] = Read16(record + 6 + 2 * i);
            char code[7] = {};
            std::memcpy(code, record + 22, 6);
            RgbToXyz(rgb, xyz);
            // AddLibrarySwatch may move the pool, never the resource.
            ok = AddLibrarySwatch(block, name.c_str(), code, static_cast<std::uint16_t>(n / rowLength), xyz, kSwatchXyz,
                                  cmyk, 0);
        }
        at += recordLength;
    }
    if (ok) ok = EndLibraryBuild(block);
    if (!ok) {
        PoolDispose(block);
        return kNoHandle;
    }
    return block;
}

std::int32_t OpenColorLibraryFiles() {
    const std::int16_t current = GetCurrentResourceFile();
    // The folder's name comes from the program's own list, never a language module's.
    SetCurrentResourceFile(GetProgramResourceFile());
    const std::string folderName = GetIndexedString(kFolderNamesList, kColourFolderEntry);
    SetCurrentResourceFile(current);
    if (folderName.empty()) return 0;
    const std::string folder = sys::GetProgramFolder() + "/" + folderName;
    const char* folders[1] = {folder.c_str()};
    Handle folderList = NewFolderList(folders, 1);
    if (folderList == kNoHandle) return 0;
    Handle specs = AllocateHandleClear(4 + sizeof(FileSearchSpec));
    std::int32_t opened = 0;
    if (specs != kNoHandle) {
        const std::uint32_t one = 1;
        std::memcpy(DerefHandle(specs), &one, 4);
        FileSearchSpec search{};
        std::strcpy(search.pattern, "CLB");
        search.flags = kSearchSkipProgramFolder | kSearchKeepFolder | SearchFolderRange(1, 1);
        std::memcpy(Bytes(specs) + 4, &search, sizeof search);
        if (CollectMatchingFiles(specs, folderList) == 0) {
            Handle found = kNoHandle;
            std::memcpy(&found, Bytes(specs) + 4 + offsetof(FileSearchSpec, result), sizeof found);
            if (found != kNoHandle) {
                const std::int32_t foundSize = GetHandleSize(found);
                std::uint32_t count = 0;
                if (foundSize >= 4) std::memcpy(&count, DerefHandle(found), 4);
                std::vector<std::string> paths;
                std::int32_t at = 4;
                for (std::uint32_t i = 0; i < count && at < foundSize; ++i) {
                    const char* name = DerefHandleAs<char>(found) + at;
                    const std::size_t length = strnlen(name, static_cast<std::size_t>(foundSize - at));
                    paths.emplace_back(name, length);
                    at += static_cast<std::int32_t>(length) + 1;
                }
                FreeHandle(found);
                std::sort(paths.begin(), paths.end());
                for (const std::string& path : paths) {
                    const std::int16_t file = OpenResourceFileOnVolume(path.c_str(), 0, kPermissionRead);
                    if (file > 0) {
                        gLibraryFiles.push_back(file);
                        ++opened;
                    }
                }
            }
        }
        FreeHandle(specs);
    }
    FreeHandle(folderList);
    SetCurrentResourceFile(current);
    return opened;
}

void ScanColorLibraries() {
    for (LibraryEntry& entry : gTable.entries) FreeBlock(entry);
    gTable = LibraryTable{};
    gTable.built = true;
    const std::int16_t current = GetCurrentResourceFile();
    // The library files are the newest of the chain: the search starts there.
    if (!gLibraryFiles.empty()) SetCurrentResourceFile(gLibraryFiles.back());
    const bool autoLoad = GetResourceAutoLoad();
    SetResourceAutoLoad(false);
    std::int16_t previous = 0;
    for (std::int16_t id = kFirstLibraryId; id <= kLastLibraryId; ++id) {
        std::uint8_t form = kFormBlock;
        Handle found = LoadResourceByType(kLibraryBlockType, id);
        if (found == kNoHandle) {
            form = kFormLegacy;
            found = LoadResourceByType(kLegacyLibraryType, static_cast<std::int16_t>(id + kLegacySwatchesOffset));
        }
        if (found == kNoHandle) continue;
        LibraryEntry& entry = gTable.entries[id];
        entry.form = form;
        entry.file = GetResourceHomeFile(found);
        if (entry.file < 0) entry.file = 0;
        if (previous) gTable.entries[previous].next = static_cast<std::uint8_t>(id);
        else gTable.first = id;
        gTable.last = id;
        previous = id;
        ++gTable.count;
    }
    SetResourceAutoLoad(autoLoad);
    SetCurrentResourceFile(current);
}

Handle OpenColorLibrary(std::int16_t libraryId) {
    if (Handle block = ReopenMostRecent(libraryId)) return block;
    LibraryEntry* entry = EntryOf(libraryId);
    if (!entry) return kNoHandle;
    auto& recent = gTable.recent;
    if (entry->block != kNoHandle) {
        ++entry->useCount;
        recent.erase(std::remove(recent.begin(), recent.end(), static_cast<std::uint8_t>(libraryId)), recent.end());
        recent.insert(recent.begin(), static_cast<std::uint8_t>(libraryId));
        RenumberRecent();
        return entry->block;
    }
    Handle block = LoadBlock(libraryId, *entry);
    if (block == kNoHandle) return kNoHandle;
    // The least recently used library nobody holds makes room.
    for (std::size_t i = recent.size(); i-- > 0;) {
        LibraryEntry& other = gTable.entries[recent[i]];
        if (other.useCount == 0) {
            FreeBlock(other);
            recent.erase(recent.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    recent.insert(recent.begin(), static_cast<std::uint8_t>(libraryId));
    RenumberRecent();
    entry->block = block;
    entry->useCount = 1;
    return block;
}

void CloseColorLibrary(std::int16_t libraryId) { ReleaseUse(libraryId); }

bool IsColorLibraryLoaded(std::int16_t libraryId) {
    LibraryEntry* entry = EntryOf(libraryId);
    return entry && entry->block != kNoHandle;
}

bool RegisterColorLibraries() {
    OpenColorLibraryFiles();
    ScanColorLibraries();
    bool all = true;
    for (std::int16_t id = GetFirstColorLibraryId(); id != 0; id = GetNextColorLibraryId(id)) {
        OpenLibrary library(id);
        const ColorLibraryHeader* header = HeaderOf(library.block);
        if (!header) continue;  // another byte order, another version, or damaged
        LibraryModelData data{};
        CopyOut(ExpandLibraryEscapes(BlockString(library.block, header->textIds[0])), data.name, sizeof data.name);
        data.libraryId = static_cast<std::uint16_t>(id);
        data.processCount = header->processCount;
        const FourCharCode code = header->systemCode;
        if (IsColorModelRegistered(code)) {
            // Only this library's own model (registered at an earlier start)
            // takes its data again: another model's data is never replaced.
            LibraryModelData held{};
            if (GetColorModelData(code, sizeof held, &held) != static_cast<std::int32_t>(sizeof held) ||
                held.libraryId != static_cast<std::uint16_t>(id)) {
                all = false;
                continue;
            }
        } else if (RegisterColorModelHandler(code, LibraryModelHandler) == 0) {
            all = false;
            continue;
        }
        if (SetColorModelData(code, sizeof data, &data) != static_cast<std::int32_t>(sizeof data)) all = false;
    }
    return all;
}

void ShutDownColorLibraries() {
    for (auto file = gLibraryFiles.rbegin(); file != gLibraryFiles.rend(); ++file) CloseResourceFile(*file);
    gLibraryFiles.clear();
    for (LibraryEntry& entry : gTable.entries) FreeBlock(entry);
    gTable = LibraryTable{};
}

std::int16_t GetFirstColorLibraryId() {
    if (!gTable.built) ScanColorLibraries();
    return gTable.first;
}

std::int16_t GetNextColorLibraryId(std::int16_t libraryId) {
    LibraryEntry* entry = EntryOf(libraryId);
    return entry ? entry->next : 0;
}

std::uint32_t GetColorLibraryInfo(std::int16_t libraryId, std::int32_t selector) {
    OpenLibrary library(libraryId);
    const ColorLibraryHeader* header = HeaderOf(library.block);
    if (!header) return 0;
    switch (selector) {
        case 1: return header->infoWord;
        case 2: return header->colourSpace;
        case 3: return header->systemCode;
        case 4: return header->processModel;
        default: return 0;
    }
}

std::string GetColorLibraryText(std::int16_t libraryId, std::int32_t selector) {
    OpenLibrary library(libraryId);
    const ColorLibraryHeader* header = HeaderOf(library.block);
    if (!header) return "";
    if (selector >= 0 && selector <= 3) return ExpandLibraryEscapes(BlockString(library.block, header->textIds[selector]));
    if (selector == 4) return header->oneCharacterText ? std::string(1, header->oneCharacterText) : "";
    if (selector == 5) return ExpandLibraryEscapes(BlockString(library.block, header->kindLabelId));
    return "";
}

std::int32_t GetLibraryProcessComponentCount(std::int16_t libraryId) {
    OpenLibrary library(libraryId);
    const ColorLibraryHeader* header = HeaderOf(library.block);
    return header ? std::min<std::int32_t>(header->processCount, 8) : 0;
}

std::int32_t GetLibrarySwatchCount(std::int16_t libraryId) {
    OpenLibrary library(libraryId);
    const ColorLibraryHeader* header = HeaderOf(library.block);
    return header ? std::min<std::int32_t>(header->swatchCount, CountSwatchRecords(library.block)) : 0;
}

bool GetLibraryLayout(std::int16_t libraryId, std::int32_t* positions, std::int32_t* rowLength) {
    OpenLibrary library(libraryId);
    const ColorLibraryHeader* header = HeaderOf(library.block);
    if (!header) return false;
    std::uint16_t* list = nullptr;
    if (positions) *positions = PositionCount(library.block, *header, &list);
    if (rowLength) *rowLength = header->rowLength;
    return true;
}

std::int32_t GetLibraryInkKind(std::int16_t libraryId) {
    OpenLibrary library(libraryId);
    const ColorLibraryHeader* header = HeaderOf(library.block);
    return header ? header->inkKind : 0;
}

std::uint16_t GetLibrarySwatchAt(std::int16_t libraryId, std::int32_t position, std::int32_t index) {
    OpenLibrary library(libraryId);
    return SwatchAt(library.block, position, index);
}

std::uint16_t GetLibrarySwatchByNumber(std::int16_t libraryId, std::int32_t number) {
    OpenLibrary library(libraryId);
    const ColorLibraryHeader* header = HeaderOf(library.block);
    if (!header || header->rowLength == 0 || number < 0) return 0;
    return SwatchAt(library.block, number / header->rowLength, number % header->rowLength);
}

std::uint16_t GetNextSwatchAtPosition(std::int16_t libraryId, std::uint16_t swatch) {
    OpenLibrary library(libraryId);
    const LibrarySwatchRecord* record = SwatchOf(library.block, swatch);
    return record && SwatchOf(library.block, record->nextAtPosition) ? record->nextAtPosition : 0;
}

bool GetSwatchPosition(std::int16_t libraryId, std::uint16_t swatch, std::int32_t* position, std::int32_t* index) {
    OpenLibrary library(libraryId);
    std::int32_t p = 0, i = 0;
    if (!PlaceOf(library.block, swatch, &p, &i)) return false;
    if (position) *position = p;
    if (index) *index = i;
    return true;
}

std::uint16_t FindLibrarySwatch(std::int16_t libraryId, const char* name, std::uint32_t flags) {
    OpenLibrary library(libraryId);
    return FindIn(library.block, name, flags);
}

std::string GetSwatchDisplayName(std::int16_t libraryId, std::uint16_t swatch) {
    OpenLibrary library(libraryId);
    return NamedBy(library.block, swatch, true);
}

std::string GetSwatchValueName(std::int16_t libraryId, std::uint16_t swatch) {
    OpenLibrary library(libraryId);
    return NamedBy(library.block, swatch, false);
}

std::string GetSwatchShortName(std::int16_t libraryId, std::uint16_t swatch) {
    OpenLibrary library(libraryId);
    const LibrarySwatchRecord* record = SwatchOf(library.block, swatch);
    return record ? ExpandLibraryEscapes(record->name) : "";
}

std::string GetSwatchCode(std::int16_t libraryId, std::uint16_t swatch) {
    OpenLibrary library(libraryId);
    const LibrarySwatchRecord* record = SwatchOf(library.block, swatch);
    return record ? std::string(record->code, strnlen(record->code, 6)) : "";
}

bool GetSwatchValues(std::int16_t libraryId, std::uint16_t swatch, std::uint32_t what, LibrarySwatchValues* out) {
    OpenLibrary library(libraryId);
    const LibrarySwatchRecord* record = SwatchOf(library.block, swatch);
    if (!record || !out) return false;
    ConvertValues(*record, what, out);
    return true;
}

bool GetSwatchTaggedColor(std::int16_t libraryId, std::uint16_t swatch, TaggedColor* out) {
    OpenLibrary library(libraryId);
    const LibrarySwatchRecord* record = SwatchOf(library.block, swatch);
    if (!record || !out) return false;
    out->kind = (record->flags & kSwatchXyz) ? kTaggedXyz : kTaggedLab;
    std::copy(record->colour, record->colour + 3, out->components);
    return true;
}

bool GetSwatchInfo(std::int16_t libraryId, std::uint16_t swatch, LibrarySwatchRecord* out) {
    OpenLibrary library(libraryId);
    const LibrarySwatchRecord* record = SwatchOf(library.block, swatch);
    if (!record || !out) return false;
    std::memcpy(out, record, kSwatchNameAt);
    out->name[0] = 0;
    return true;
}

bool GetSwatchLegacyPosition(std::int16_t libraryId, std::uint16_t swatch, std::int32_t* position, std::int32_t* index) {
    OpenLibrary library(libraryId);
    std::int32_t p = 0, i = 0;
    if (!LegacyPlace(library.block, swatch, &p, &i)) return false;
    if (position) *position = p;
    if (index) *index = i;
    return true;
}

std::uint16_t FindSwatchByLegacyPosition(std::int16_t libraryId, std::int32_t position, std::int32_t index) {
    OpenLibrary library(libraryId);
    return LegacyFind(library.block, position, index);
}

bool EncodeLibraryValue(std::int16_t libraryId, std::uint16_t swatch, char* out) {
    OpenLibrary library(libraryId);
    return Encode(library.block, swatch, out);
}

std::uint16_t DecodeLibraryValue(std::int16_t libraryId, const char* value) {
    OpenLibrary library(libraryId);
    return Decode(library.block, value);
}

namespace {

std::uint32_t RawArg(const ColorModelRequest* r, int i) { return i == 0 ? r->arg0 : r->args[i - 1]; }
template <typename T>
T* Arg(const ColorModelRequest* r, int i) {
    return static_cast<T*>(ColorRequestAddress(RawArg(r, i)));
}
std::int32_t IntArg(const ColorModelRequest* r, int i) { return static_cast<std::int32_t>(RawArg(r, i)); }

bool TakesValue(std::uint32_t op) {
    switch (op) {
        case 4: case 7: case 8: case 9: case 11: case 16: case 203: case 501: case 503: case 704: case 802: return true;
        default: return false;
    }
}

void PutValue(Handle block, std::uint16_t swatch, char* out) {
    if (!out) return;
    if (!Encode(block, swatch, out)) out[0] = 0;
}

// The answer of a library model; false leaves the request unanswered.
bool Answer(ColorModelRequest* r, std::int16_t libraryId, Handle block, std::uint16_t swatch) {
    const ColorLibraryHeader* header = HeaderOf(block);
    if (!header) return false;
    switch (r->operation) {
        case 1:
        case 2:
            return true;
        case 3: {
            const std::int32_t variant = IntArg(r, 1);
            const std::int32_t text = variant == 1 ? 1 : variant == 3 ? 2 : variant == 4 ? 3 : 0;
            r->result = CopyOut(ExpandLibraryEscapes(BlockString(block, header->textIds[text])), Arg<char>(r, 3), IntArg(r, 2));
            return true;
        }
        case 4:
        case 8: {
            const char* second = Arg<const char>(r, 1);
            r->result = swatch != 0 && second && Decode(block, second) == swatch ? 1 : 0;
            return true;
        }
        case 6: r->result = static_cast<std::int32_t>(MakeFourCharCode("Book")); return true;
        case 7: r->result = swatch != 0 ? 1 : 0; return true;
        case 9: {
            auto* out = Arg<TaggedColor>(r, 1);
            const LibrarySwatchRecord* record = SwatchOf(block, swatch);
            if (out) {
                *out = TaggedColor{kTaggedXyz, {0, 0, 0}};
                if (record) {
                    out->kind = (record->flags & kSwatchXyz) ? kTaggedXyz : kTaggedLab;
                    std::copy(record->colour, record->colour + 3, out->components);
                }
            }
            r->result = record && out ? 1 : 0;
            return true;
        }
        case 10: r->result = header->inkKind; return true;
        case 11: {
            std::string text;
            if (swatch != 0) switch (IntArg(r, 1)) {
                    case 0: text = NamedBy(block, swatch, false); break;
                    case 1: text = NamedBy(block, swatch, true); break;
                    case 2: text = ExpandLibraryEscapes(SwatchOf(block, swatch)->name); break;
                    case 3: text = std::string(SwatchOf(block, swatch)->code, strnlen(SwatchOf(block, swatch)->code, 6)); break;
                    case 4: {
                        char buffer[512];
                        CopyOut(ExpandLibraryEscapes(GetIndexedString(kModelTextsList, kModelTextEntry)), buffer, sizeof buffer);
                        SubstituteCaretParam(buffer, sizeof buffer, '1',
                                             ExpandLibraryEscapes(BlockString(block, header->textIds[0])).c_str());
                        SubstituteCaretParam(buffer, sizeof buffer, '2', NamedBy(block, swatch, false).c_str());
                        text = buffer;
                        break;
                    }
                    default: break;
                }
            r->result = CopyOut(text, Arg<char>(r, 3), IntArg(r, 2));
            return true;
        }
        case 14: r->result = IntArg(r, 1) == 4 && header->inkKind < 1 ? 1 : 0; return true;
        case 16: {
            auto* model = Arg<FourCharCode>(r, 1);
            char* out = Arg<char>(r, 2);
            const LibrarySwatchRecord* record = SwatchOf(block, swatch);
            if (!record) {
                r->result = 0;
                return true;
            }
            std::uint16_t process[8];
            std::copy(record->process, record->process + 8, process);
            if (model) *model = header->processModel;
            r->result = out && EncodeModelValueString(header->processModel, process, out) ? 1 : 0;
            return true;
        }
        case 17: {
            const char* older = Arg<const char>(r, 1);
            char* out = Arg<char>(r, 2);
            r->result = 0;
            if (!older || !out) return true;
            if (std::strncmp(older, "NAM=", 4) == 0) {
                CopyOut(older, out, kColorValueSize);
                r->result = 1;
                return true;
            }
            std::uint16_t pair[2] = {};
            std::int32_t at = 0;
            if (!DecodeWordArray(older, &at, 2, pair, static_cast<std::int32_t>(strnlen(older, kColorValueSize)))) return true;
            std::uint16_t found = LegacyFind(block, pair[0], pair[1]);
            PutValue(block, found, out);
            r->result = found != 0 ? 1 : 0;
            return true;
        }
        case 100: case 200: case 500: case 800: r->result = 1; return true;
        case 101: {
            const char* name = Arg<const char>(r, 1);
            const std::int32_t given = IntArg(r, 2);
            std::uint32_t flags = kFindValueTemplates;
            if (given & 1) flags |= kFindPrefix;
            if (given & 2) flags |= kFindAsGiven;
            if (given & 4) flags |= kFindDisplayTemplates;
            std::uint16_t found = FindIn(block, name, flags);
            PutValue(block, found, Arg<char>(r, 3));
            r->result = found != 0 ? 1 : 0;
            return true;
        }
        case 201: r->result = std::min<std::int32_t>(HeaderOf(block)->swatchCount, CountSwatchRecords(block)); return true;
        case 202: {
            std::uint16_t found = SwatchAt(block, 0, 0);
            PutValue(block, found, Arg<char>(r, 1));
            r->result = found != 0 ? 1 : 0;
            return true;
        }
        case 203: {
            std::uint16_t found = 0;
            if (const LibrarySwatchRecord* record = SwatchOf(block, swatch)) {
                found = SwatchOf(block, record->nextAtPosition) ? record->nextAtPosition : 0;
                if (found == 0) found = SwatchAt(block, record->position + 1, 0);
            }
            PutValue(block, found, Arg<char>(r, 1));
            r->result = found != 0 ? 1 : 0;
            return true;
        }
        case 501: {
            std::int32_t position = 0, index = 0;
            r->result = PlaceOf(block, swatch, &position, &index) ? 1 : 0;
            if (auto* out = Arg<std::int32_t>(r, 1)) *out = position;
            if (auto* out = Arg<std::int32_t>(r, 2)) *out = index;
            return true;
        }
        case 502: case 503: case 504: {
            std::uint16_t found = 0;
            char* out = nullptr;
            if (r->operation == 502) {
                found = SwatchAt(block, IntArg(r, 1), 0);
                out = Arg<char>(r, 2);
            } else if (r->operation == 503) {
                const LibrarySwatchRecord* record = SwatchOf(block, swatch);
                found = record && SwatchOf(block, record->nextAtPosition) ? record->nextAtPosition : 0;
                out = Arg<char>(r, 1);
            } else {
                found = SwatchAt(block, IntArg(r, 1), IntArg(r, 2));
                out = Arg<char>(r, 3);
            }
            PutValue(block, found, out);
            r->result = found != 0 ? 1 : 0;
            return true;
        }
        case 505: {
            std::uint16_t* list = nullptr;
            if (auto* out = Arg<std::int32_t>(r, 1)) *out = PositionCount(block, *header, &list);
            if (auto* out = Arg<std::int32_t>(r, 2)) *out = header->rowLength;
            r->result = 1;
            return true;
        }
        case 700: r->result = header->processModel == MakeFourCharCode("ZCMK") ? 1 : 0; return true;
        case 701: r->result = libraryId; return true;
        case 702: r->result = 0; return true;
        case 703: {
            const auto* record = Arg<const std::uint8_t>(r, 1);
            std::uint16_t found = record ? LegacyFind(block, Read16(record + 30), Read16(record + 32)) : 0;
            PutValue(block, found, Arg<char>(r, 2));
            r->result = found != 0 ? 1 : 0;
            return true;
        }
        case 704: {
            auto* record = Arg<std::uint8_t>(r, 1);
            if (!record) return true;
            std::memset(record + 30, 0, 4);
            std::memset(record + 42, 0, 6);
            record[22] = 0;
            std::int32_t position = 0, index = 0;
            const LibrarySwatchRecord* swatchRecord = SwatchOf(block, swatch);
            if (!swatchRecord || !LegacyPlace(block, swatch, &position, &index)) {
                record[35] = 1;
                r->result = 0;
                return true;
            }
            Write16(record + 30, static_cast<std::uint16_t>(position));
            Write16(record + 32, static_cast<std::uint16_t>(index));
            std::memcpy(record + 42, SwatchOf(block, swatch)->code, 6);
            record[35] = static_cast<std::uint8_t>(libraryId);
            record[22] = 1;
            r->result = 1;
            return true;
        }
        case 801: r->result = static_cast<FourCharCode>(RawArg(r, 1)) == header->processModel ? 1 : 0; return true;
        case 802: {
            // Further arguments: the target model, then the components.
            auto* out = Arg<std::uint16_t>(r, 2);
            const LibrarySwatchRecord* record = SwatchOf(block, swatch);
            if (record && out) std::copy(record->process, record->process + std::min<std::int32_t>(header->processCount, 8), out);
            r->result = record && out ? 1 : 0;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

std::int32_t LibraryModelHandler(ColorModelRequest* request) {
    if (request == nullptr || request->handled != 0) return 0;
    LibraryModelData data{};
    if (GetColorModelData(request->model, sizeof data, &data) != static_cast<std::int32_t>(sizeof data)) return 0;
    OpenLibrary library(static_cast<std::int16_t>(data.libraryId));
    if (library.block == kNoHandle) return 0;
    std::uint16_t swatch = 0;
    if (TakesValue(request->operation) && request->arg0 != 0) {
        swatch = Decode(library.block, Arg<const char>(request, 0));
        if (swatch == 0) return 0;
    }
    if (!Answer(request, library.id, library.block, swatch)) return 0;
    request->handled = 1;
    return 1;
}

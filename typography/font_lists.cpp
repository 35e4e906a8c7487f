// Font name lists: readers that never trust the bytes, appenders that grow a
// handle once per entry, and the installed lists built from the platform
// font table.
#include "typography/font_lists.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/font_cache.h"
#include "platform/font_table.h"
#include "platform/resource_manager.h"
#include "typography/font_info.h"
#include "typography/font_reconcile.h"
#include "text/font_refresh.h"
#include "platform/unaligned.h"

namespace {

Handle gInstalledNames = kNoHandle;
Handle gInstalledFaces = kNoHandle;
std::int16_t gSymbolFont = kSymbolFontAbsent;
std::int16_t gDingbatFont = kDingbatFontAbsent;
std::int16_t gCourierFont = kCourierFontAbsent;

constexpr std::int16_t kDingbatNameList = 503;

// The length of the NUL-terminated name at offset, or -1 when it does not
// end inside the handle or does not fit a name buffer.
std::int32_t NameLength(const std::uint8_t* bytes, std::int32_t size, std::int32_t offset) {
    if (offset < 0 || offset >= size) return -1;
    const std::int32_t limit = std::min(size - offset, kFontNameSize);
    const void* end = std::memchr(bytes + offset, 0, static_cast<std::size_t>(limit));
    if (!end) return -1;
    return static_cast<std::int32_t>(static_cast<const std::uint8_t*>(end) - (bytes + offset));
}

// Copies up to 255 characters and the NUL.
std::int32_t SafeLength(const char* name) { return static_cast<std::int32_t>(strnlen(name, kFontNameSize - 1)); }

using unaligned::Get;
using unaligned::Put;

// Grows the handle by the bytes; 0 or the memory error, nothing changed on failure.
std::int16_t AppendBytes(Handle handle, const std::vector<std::uint8_t>& bytes) {
    const std::int32_t size = GetHandleSize(handle);
    if (handle == kNoHandle) return -109;
    if (!ResizeHandle(handle, size + static_cast<std::int32_t>(bytes.size()))) return -108;
    std::memcpy(DerefHandleAs<std::uint8_t>(handle) + size, bytes.data(), bytes.size());
    return 0;
}

void AppendName(std::vector<std::uint8_t>& out, const char* name) {
    const std::int32_t n = SafeLength(name);
    out.insert(out.end(), name, name + n);
    out.push_back(0);
}

std::vector<std::uint8_t> EntryBytes(const FontNameEntry& entry) {
    std::vector<std::uint8_t> out(4, 0);
    std::memcpy(out.data(), &entry.id, 2);
    out[2] = entry.scriptCode;
    AppendName(out, entry.familyName);
    AppendName(out, entry.postScriptName);
    return out;
}

void CopyName(char* out, const char* name) {
    const std::int32_t n = SafeLength(name);
    std::memcpy(out, name, static_cast<std::size_t>(n));
    out[n] = 0;
}

bool SameName(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

std::int16_t GetFontListCount(Handle nameList) {
    if (GetHandleSize(nameList) < kFontNameListHeaderSize) return 0;
    return Get<std::int16_t>(DerefHandleAs<const std::uint8_t>(nameList), 0);
}

void SetFontListCount(Handle nameList, std::int16_t count) {
    if (GetHandleSize(nameList) < kFontNameListHeaderSize) return;
    Put(DerefHandleAs<std::uint8_t>(nameList), 0, count);
}

std::int16_t ReadFontEntry(Handle nameList, FontNameEntry* entry, std::int32_t* offset) {
    if (!entry || !offset) return kFontListDamaged;
    const std::int32_t size = GetHandleSize(nameList);
    const std::int32_t at = *offset;
    if (at < kFontNameListHeaderSize || at > size - 4) return kFontListDamaged;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(nameList);
    const std::int32_t family = NameLength(bytes, size, at + 4);
    if (family < 0) return kFontListDamaged;
    const std::int32_t plain = NameLength(bytes, size, at + 5 + family);
    if (plain < 0) return kFontListDamaged;
    entry->id = Get<std::int16_t>(bytes, at);
    entry->scriptCode = bytes[at + 2];
    std::memcpy(entry->familyName, bytes + at + 4, static_cast<std::size_t>(family) + 1);
    std::memcpy(entry->postScriptName, bytes + at + 5 + family, static_cast<std::size_t>(plain) + 1);
    *offset = at + 6 + family + plain;
    return 0;
}

std::int16_t AppendFontEntry(Handle nameList, const FontNameEntry& entry) {
    return AppendBytes(nameList, EntryBytes(entry));
}

std::int16_t ReadFontFaceEntry(Handle nameList, Handle faceList, FontNameEntry* entry, FontFaceRecord* record,
                               std::int32_t* faceOffset) {
    if (!entry || !record || !faceOffset) return kFontListDamaged;
    const std::int32_t size = GetHandleSize(faceList);
    const std::int32_t at = *faceOffset;
    if (at < kFontFaceListHeaderSize || at > size - kFontFaceRecordFixedSize) return kFontListDamaged;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(faceList);
    std::int32_t lengths[3];
    std::int32_t next = at + kFontFaceRecordFixedSize;
    for (std::int32_t& length : lengths) {
        length = NameLength(bytes, size, next);
        if (length < 0) return kFontListDamaged;
        next += length + 1;
    }
    const std::uint32_t link = Get<std::uint32_t>(bytes, at + 2);
    if (link > static_cast<std::uint32_t>(GetHandleSize(nameList))) return kFontListDamaged;
    FontNameEntry named;
    std::int32_t entryOffset = static_cast<std::int32_t>(link);
    if (ReadFontEntry(nameList, &named, &entryOffset) != 0) return kFontListDamaged;
    bytes = DerefHandleAs<const std::uint8_t>(faceList);
    record->id = Get<std::int16_t>(bytes, at);
    record->entryOffset = link;
    record->reserved = Get<std::uint32_t>(bytes, at + 6);
    std::memcpy(record->faceCodes, bytes + at + 10, 4);
    std::int32_t from = at + kFontFaceRecordFixedSize;
    for (int i = 0; i < 3; ++i) {
        std::memcpy(record->faceNames[i], bytes + from, static_cast<std::size_t>(lengths[i]) + 1);
        from += lengths[i] + 1;
    }
    *entry = named;
    *faceOffset = next;
    return 0;
}

std::int16_t AppendFontFaceEntry(Handle nameList, Handle faceList, const FontNameEntry& entry,
                                 FontFaceRecord& record) {
    if (nameList == kNoHandle || faceList == kNoHandle) return -109;
    const std::int32_t nameSize = GetHandleSize(nameList);
    record.id = entry.id;
    record.entryOffset = static_cast<std::uint32_t>(nameSize);
    std::vector<std::uint8_t> bytes(kFontFaceRecordFixedSize, 0);
    Put(bytes.data(), 0, record.id);
    Put(bytes.data(), 2, record.entryOffset);
    Put(bytes.data(), 6, record.reserved);
    std::memcpy(bytes.data() + 10, record.faceCodes, 4);
    for (const char* name : record.faceNames) AppendName(bytes, name);
    if (std::int16_t error = AppendFontEntry(nameList, entry)) return error;
    if (std::int16_t error = AppendBytes(faceList, bytes)) {
        ResizeHandle(nameList, nameSize);  // shrinking does not fail
        return error;
    }
    return 0;
}

bool HasFaceRecords(Handle faceList) { return GetHandleSize(faceList) >= kFontFaceListHeaderSize; }

bool FindFontEntry(Handle nameList, Handle faceList, std::int16_t id, FontNameEntry* entry, FontFaceRecord* record) {
    const std::int16_t count = GetFontListCount(nameList);
    FontNameEntry e;
    FontFaceRecord r;
    if (HasFaceRecords(faceList)) {
        std::int32_t offset = kFontFaceListHeaderSize;
        for (std::int16_t i = 0; i < count; ++i) {
            if (ReadFontFaceEntry(nameList, faceList, &e, &r, &offset) != 0) return false;
            if (e.id != id) continue;
            if (entry) *entry = e;
            if (record) *record = r;
            return true;
        }
        return false;
    }
    std::int32_t offset = kFontNameListHeaderSize;
    for (std::int16_t i = 0; i < count; ++i) {
        const std::int32_t at = offset;
        if (ReadFontEntry(nameList, &e, &offset) != 0) return false;
        if (e.id != id) continue;
        if (entry) *entry = e;
        if (record) {
            r = FontFaceRecord{};
            r.id = e.id;
            r.entryOffset = static_cast<std::uint32_t>(at);
            const std::uint8_t code = e.postScriptName[0] ? 1 : 0;
            std::memset(r.faceCodes, code, 4);
            *record = r;
        }
        return true;
    }
    return false;
}

std::int16_t ValidateFontLists(Handle nameList, Handle faceList) {
    const std::int32_t size = GetHandleSize(nameList);
    if (size == 0) return 0;
    if (size < kFontNameListHeaderSize) return kFontListDamaged;
    const std::int16_t count = GetFontListCount(nameList);
    if (count < 0) return kFontListDamaged;
    FontNameEntry e;
    std::int32_t offset = kFontNameListHeaderSize;
    for (std::int16_t i = 0; i < count; ++i)
        if (ReadFontEntry(nameList, &e, &offset) != 0) return kFontListDamaged;
    const std::int32_t faceSize = GetHandleSize(faceList);
    if (faceSize == 0) return 0;
    if (faceSize < kFontFaceListHeaderSize) return kFontListDamaged;
    FontFaceRecord r;
    offset = kFontFaceListHeaderSize;
    for (std::int16_t i = 0; i < count; ++i) {
        if (ReadFontFaceEntry(nameList, faceList, &e, &r, &offset) != 0) return kFontListDamaged;
        if (r.id != e.id) return kFontListDamaged;
    }
    return 0;
}

Handle NewFontNameList() { return AllocateHandleClear(kFontNameListHeaderSize); }
Handle NewFontFaceList() { return AllocateHandleClear(kFontFaceListHeaderSize); }

Handle GetInstalledFontNameList() { return gInstalledNames; }
Handle GetInstalledFontFaceList() { return gInstalledFaces; }

std::int16_t ReplaceInstalledFontList(Handle list, bool faces) {
    if (list == kNoHandle || GetHandleSize(list) < (faces ? kFontFaceListHeaderSize : kFontNameListHeaderSize))
        return kFontListDamaged;
    if (ValidateFontLists(faces ? gInstalledNames : list, faces ? list : gInstalledFaces) != 0) return kFontListDamaged;
    Handle copy = list;
    if (const std::int16_t error = CloneHandleInPlace(&copy)) return error;
    Handle& held = faces ? gInstalledFaces : gInstalledNames;
    DisposeHandleAndClear(&held);
    held = copy;
    return 0;
}

void FreeInstalledFontLists() {
    DisposeHandleAndClear(&gInstalledNames);
    DisposeHandleAndClear(&gInstalledFaces);
}

namespace {

// Resets a list to its empty header, allocating it on first use.
bool ResetList(Handle* list, std::int32_t headerSize) {
    if (*list == kNoHandle) *list = AllocateHandleClear(headerSize);
    if (*list == kNoHandle || !ResizeHandle(*list, headerSize)) return false;
    std::memset(DerefHandle(*list), 0, static_cast<std::size_t>(headerSize));
    return true;
}

struct SingleFace {
    std::int16_t number;
    std::string name;
};

}  // namespace

std::int16_t BuildInstalledFontList() {
    if (!ResetList(&gInstalledNames, kFontNameListHeaderSize) || !ResetList(&gInstalledFaces, kFontFaceListHeaderSize))
        return 0;
    const std::int16_t count = CountFontFamilies();
    std::vector<std::int16_t> linked;
    std::vector<SingleFace> singles;
    std::int16_t built = 0;
    for (std::int16_t k = 1; k <= count; ++k) {
        FontNameEntry entry;
        FontFaceRecord record;
        entry.id = k;
        entry.scriptCode = static_cast<std::uint8_t>(GetFontScriptCode(k));
        char family[kFontFamilyNameSize] = {};
        GetFontNameByNumber(k, family);
        CopyName(entry.familyName, family);
        char names[4][kFontStyleNameSize] = {};
        std::int16_t f[4];
        for (std::int16_t style = 0; style < 4; ++style) f[style] = GetFontStyleFace(k, style, names[style], nullptr);
        if (f[0] == f[2] && f[3] == f[1] && f[0] != f[1]) linked.push_back(k);
        std::uint8_t* codes = record.faceCodes;
        std::uint8_t counter = 0;
        if (names[0][0]) {
            if (f[0] == f[1] && f[1] == f[2] && f[2] == f[3]) singles.push_back({k, names[0]});
            codes[0] = 1;
            counter = 1;
        }
        if (names[1][0]) {
            if (f[1] == f[0]) {
                names[1][0] = 0;
                codes[1] = codes[0];
            } else {
                codes[1] = ++counter;
            }
        }
        if (names[2][0]) {
            if (f[2] == f[0] || f[2] == f[1]) names[2][0] = 0;
            codes[2] = f[2] == f[0] ? codes[0] : f[2] == f[1] ? codes[1] : ++counter;
        }
        if (names[3][0]) {
            if (f[3] == f[0] || f[3] == f[1] || f[3] == f[2]) names[3][0] = 0;
            codes[3] = f[3] == f[0] ? codes[0] : f[3] == f[1] ? codes[1] : f[3] == f[2] ? codes[2] : ++counter;
        }
        CopyName(entry.postScriptName, names[0]);
        for (int i = 0; i < 3; ++i) CopyName(record.faceNames[i], names[i + 1]);
        if (AppendFontFaceEntry(gInstalledNames, gInstalledFaces, entry, record) != 0) break;
        built = k;
    }
    // Entry k must stay font number k: a list that ran out of memory holds
    // the fonts it could take.
    SetFontListCount(gInstalledNames, built);
    if (!singles.empty()) {
        FontNameEntry e;
        FontFaceRecord r;
        std::int32_t offset = kFontFaceListHeaderSize;
        for (std::int16_t i = 0; i < built && !singles.empty(); ++i) {
            if (ReadFontFaceEntry(gInstalledNames, gInstalledFaces, &e, &r, &offset) != 0) break;
            if (r.faceNames[1][0] && r.faceNames[2][0]) continue;
            for (auto it = singles.begin(); it != singles.end();) {
                const bool match = (r.faceNames[1][0] && SameName(it->name.c_str(), r.faceNames[1])) ||
                                   (r.faceNames[2][0] && SameName(it->name.c_str(), r.faceNames[2]));
                if (match) {
                    linked.push_back(it->number);
                    it = singles.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }
    // Without the font information the program has quit already.
    if (const std::int16_t error = BuildFontInfoTables()) return error;
    for (std::int16_t number : linked) MarkLinkedFamily(number);
    RemapPreferenceFonts();
    ResetTextFontCache();
    return 0;
}

void FindBaseFontNumbers() {
    std::int16_t number = 0;
    FindFontNumberByName("Symbol", &number);
    gSymbolFont = number ? number : kSymbolFontAbsent;
    number = 0;
    FindFontNumberByName(GetIndexedString(kDingbatNameList, 1).c_str(), &number);
    gDingbatFont = number ? number : kDingbatFontAbsent;
    number = 0;
    FindFontNumberByName("Courier", &number);
    gCourierFont = number ? number : kCourierFontAbsent;
}

std::int16_t GetSymbolFontNumber() { return gSymbolFont; }
std::int16_t GetDingbatFontNumber() { return gDingbatFont; }
std::int16_t GetCourierFontNumber() { return gCourierFont; }

void LookUpFontNames(Handle, std::int16_t) {
    // Not built: the font name cache and the font rasteriser's own fonts;
    // the installed fonts are read from their lists where a name is needed.
}

// The font table: a handle of record handles kept in byte-wise order of the
// family names.
#include "platform/font_table.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <string>
#include <vector>

#include "platform/font_cache.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "system/font/font.h"

namespace {

Handle gTable = kNoHandle;  // Handle[count]
char gSystemFontName[kFontFamilyNameSize] = "";
std::int16_t gDefaultTextSize = 12;

std::int16_t Count() { return static_cast<std::int16_t>(GetHandleSize(gTable) / static_cast<std::int32_t>(sizeof(Handle))); }
Handle* Entries() { return DerefHandleAs<Handle>(gTable); }
FontFamilyRecord* Record(std::int16_t index) { return DerefHandleAs<FontFamilyRecord>(Entries()[index]); }

void CopyText(char* out, std::size_t size, const std::string& text) {
    std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    std::memset(out + n, 0, size - n);
}

// Binary search; the index of the name, or -(insertion point) - 1.
std::int32_t Search(const char* name) {
    std::int32_t low = 0, high = Count() - 1;
    while (low <= high) {
        std::int32_t mid = (low + high) / 2;
        int order = std::strncmp(Record(static_cast<std::int16_t>(mid))->familyName, name, kFontFamilyNameSize - 1);
        if (order == 0) return mid;
        if (order < 0) low = mid + 1;
        else high = mid - 1;
    }
    return -low - 1;
}

std::uint16_t TechnologyOf(int technology) {
    if (technology == sys::kFontTechnologyTrueType) return kFontTechnologyTrueType;
    if (technology == sys::kFontTechnologyType1) return kFontTechnologyType1;
    return kFontTechnologyOther;
}

// Fills the face name of one style from the face that serves it.
void FillFaceName(FontFamilyRecord& r, int style) {
    r.styles |= static_cast<std::uint16_t>(1 << style);
    char* slot = r.styleNames[style];
    if (slot[0]) return;  // already named
    sys::FontFaceInfo face;
    bool bold = style & 1, italic = style & 2;
    if (!sys::FindFontFace(r.familyName, bold, italic, &face) || face.path.empty()) {
        std::memset(slot, 0, kFontStyleNameSize);
        slot[1] = static_cast<char>(kFontStatusCannotOpen);
        CopyText(slot + 2, kFontStyleNameSize - 2, face.path);
        r.bits |= 1u << (kFontMissingFileShift + style);
        return;
    }
    if (r.technology == kFontTechnologyTrueType && face.unitsPerEm)
        r.bits = (r.bits & ~kFontEmSizeMask) | (face.unitsPerEm & kFontEmSizeMask);
    CopyText(slot, kFontStyleNameSize, face.postScriptName.empty() ? face.family : face.postScriptName);
}

// Type 1 style names kept in the current resource file (the preferences file
// while the table is built), one `TBFN` resource per family named by the
// family: four offsets (0 for a style without a name), then the names.
constexpr FourCharCode kType1NamesType = MakeFourCharCode("TBFN");

bool OtherThanBaseMap() { return GetCurrentResourceFile() > 0; }

std::vector<std::uint8_t> Type1NamesOf(const FontFamilyRecord& r) {
    std::vector<std::uint8_t> data(4, 0);
    for (int style = 0; style < 4; ++style) {
        const char* name = r.styleNames[style];
        if (!(r.styles & (1 << style)) || !name[0]) continue;
        data[static_cast<std::size_t>(style)] = static_cast<std::uint8_t>(data.size());
        std::size_t n = strnlen(name, kFontStyleNameSize);
        data.insert(data.end(), name, name + n);
        data.push_back(0);
        if (data.size() > 255) return std::vector<std::uint8_t>(4, 0);  // offsets are bytes
    }
    return data;
}

void TakeType1Names(FontFamilyRecord& r, const bool present[4]) {
    if (!OtherThanBaseMap()) return;
    Handle names = LoadNamedResourceFromCurrentFile(kType1NamesType, r.familyName);
    std::int32_t size = GetHandleSize(names);
    if (names == kNoHandle || size < 4) return;
    const auto* data = DerefHandleAs<const std::uint8_t>(names);
    for (int style = 0; style < 4; ++style) {
        std::uint8_t at = data[style];
        if (!present[style] || !at || at >= size || r.styleNames[style][0]) continue;
        const void* end = std::memchr(data + at, 0, static_cast<std::size_t>(size - at));
        if (!end) continue;  // a damaged resource names nothing
        std::size_t n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - (data + at));
        CopyText(r.styleNames[style], kFontStyleNameSize, std::string(reinterpret_cast<const char*>(data + at), n));
        r.styles |= static_cast<std::uint16_t>(1 << style);
    }
}

void StoreType1Names(const FontFamilyRecord& r) {
    if (!OtherThanBaseMap()) return;
    if (GetResourceFileAttributes(GetCurrentResourceFile()) & kMapReadOnly) return;
    std::vector<std::uint8_t> wanted = Type1NamesOf(r);
    Handle names = LoadNamedResourceFromCurrentFile(kType1NamesType, r.familyName);
    if (names != kNoHandle) {
        std::int32_t size = GetHandleSize(names);
        if (size == static_cast<std::int32_t>(wanted.size()) && std::memcmp(DerefHandle(names), wanted.data(), wanted.size()) == 0)
            return;  // the same styles: not rewritten
        if (!ResizeHandle(names, static_cast<std::int32_t>(wanted.size()))) return;
        std::memcpy(DerefHandle(names), wanted.data(), wanted.size());
        MarkResourceChanged(names);
        return;
    }
    Handle created = kNoHandle;
    if (CopyBytesToNewHandle(wanted.data(), &created, static_cast<std::int32_t>(wanted.size())) != 0) return;
    AddResource(created, kType1NamesType, GetUnusedResourceId(kType1NamesType), r.familyName);
    if (GetResourceError() != kResourceOk) FreeHandle(created);
}

// Removes the names of families that are no longer installed.
void RemoveStaleType1Names() {
    if (!OtherThanBaseMap()) return;
    for (std::int16_t n = CountResourcesInCurrentFile(kType1NamesType); n >= 1; --n) {
        Handle names = GetNthResourceInCurrentFile(kType1NamesType, n);
        if (names == kNoHandle) continue;
        std::string name;
        GetResourceInfo(names, nullptr, nullptr, &name);
        if (FontNumberOfName(name.c_str())) continue;
        RemoveResource(names);
        if (GetResourceError() == kResourceOk) FreeHandle(names);  // removing leaves the handle to us
    }
}

// Adds or refreshes the record of one family; its index, or -1.
std::int32_t AddFontFamilyRecord(const sys::FontFamilyEntry& entry) {
    if (entry.name.empty()) return -1;
    char name[kFontFamilyNameSize];
    CopyText(name, sizeof name, entry.name);
    std::uint16_t technology = TechnologyOf(entry.technology);
    std::int32_t at = Search(name);
    if (at >= 0 && Record(static_cast<std::int16_t>(at))->styles &&
        Record(static_cast<std::int16_t>(at))->technology >= technology)
        return at;
    if (at < 0) {
        at = -at - 1;
        Handle record = AllocateHandleClear(sizeof(FontFamilyRecord));
        if (record == kNoHandle) return -1;
        std::int16_t count = Count();
        if (count >= 32767 || !ResizeHandle(gTable, (count + 1) * static_cast<std::int32_t>(sizeof(Handle)))) {
            FreeHandle(record);
            return -1;
        }
        Handle* entries = Entries();
        std::memmove(entries + at + 1, entries + at, static_cast<std::size_t>(count - at) * sizeof(Handle));
        entries[at] = record;
        std::memcpy(Record(static_cast<std::int16_t>(at))->familyName, name, sizeof name);
    }
    FontFamilyRecord& r = *Record(static_cast<std::int16_t>(at));
    if (r.technology != technology) std::memset(r.styleNames, 0, sizeof r.styleNames);
    r.technology = technology;
    std::uint32_t charSet = entry.symbol ? sys::kCharSetSymbol : sys::kCharSetAnsi;
    // The class: modern for fixed pitch, decorative for symbol fonts, else
    // the class is not known.
    std::uint32_t familyClass = entry.fixedPitch ? 3 : entry.symbol ? 5 : 0;
    r.bits = (r.bits & (kFontEmSizeMask | kFontAddedByName)) | (charSet << kFontCharSetShift) |
             (familyClass << kFontClassShift);
    bool present[4] = {true, entry.hasBold, entry.hasItalic, entry.hasBoldItalic};
    if (technology == kFontTechnologyType1) {
        r.bits = (r.bits & ~kFontEmSizeMask) | 1000;
        TakeType1Names(r, present);
    }
    for (int style = 0; style < 4; ++style)
        if (present[style]) FillFaceName(*Record(static_cast<std::int16_t>(at)), style);
    FontFamilyRecord& named = *Record(static_cast<std::int16_t>(at));
    // Styles without a name lose their bit.
    for (int style = 0; style < 4; ++style)
        if (!named.styleNames[style][0] && !named.styleNames[style][1])
            named.styles &= static_cast<std::uint16_t>(~(1 << style));
    if (technology == kFontTechnologyType1) StoreType1Names(FontFamilyRecord(named));
    return at;
}

void RemoveEntry(std::int16_t index) {
    FreeHandle(Entries()[index]);
    std::int16_t count = Count();
    std::memmove(Entries() + index, Entries() + index + 1, static_cast<std::size_t>(count - index - 1) * sizeof(Handle));
    ResizeHandle(gTable, (count - 1) * static_cast<std::int32_t>(sizeof(Handle)));
}

bool InTable(std::int16_t number) { return gTable != kNoHandle && number >= 1 && number <= Count(); }

// Ports draw text in the family their font number names; the port deletes
// the font after use.
sys::DrawObject ChoosePortFont(std::uint16_t fontNumber, std::uint16_t face, std::uint16_t size) {
    char name[kFontFamilyNameSize] = {};
    GetFontNameByNumber(static_cast<std::int16_t>(fontNumber), name);
    if (!name[0]) return 0;
    sys::LogicalFont lf;
    lf.height = -std::int32_t(size ? size : 12);
    lf.weight = (face & 1) ? 700 : 400;
    lf.italic = (face & 2) ? 1 : 0;
    CopyText(lf.faceName, sizeof lf.faceName, name);
    return sys::NewFontFromRecord(lf);
}

}  // namespace

bool BuildFontTable(std::uint32_t, bool, const char* systemFontName) {
    EmptyFontCache();  // font numbers may change
    // A rebuild follows a change of the installed fonts: the system's list
    // is read again.
    if (gTable != kNoHandle) sys::ReloadInstalledFonts();
    if (gTable == kNoHandle) {
        gTable = AllocateHandle(0);
        if (gTable == kNoHandle) return false;
    }
    // Families added by name keep their styles; the others are found again.
    for (std::int16_t i = 0; i < Count(); ++i)
        if (!(Record(i)->bits & kFontAddedByName)) Record(i)->styles = 0;
    for (const sys::FontFamilyEntry& entry : sys::ListFontFamilies()) AddFontFamilyRecord(entry);
    for (std::int16_t i = Count() - 1; i >= 0; --i)
        if (Record(i)->styles == 0) RemoveEntry(i);
    RemoveStaleType1Names();
    CopyText(gSystemFontName, sizeof gSystemFontName, systemFontName ? systemFontName : "");
    SetPortFontChooser(ChoosePortFont);
    return Count() > 0;
}

std::int16_t AddFontFamilyByName(const char* familyName) {
    if (!familyName || !*familyName) return 0;
    if (gTable == kNoHandle && (gTable = AllocateHandle(0)) == kNoHandle) return 0;
    std::int32_t at = Search(familyName);
    if (at < 0) {
        if (!sys::IsFontFamilyInstalled(familyName)) return 0;
        for (const sys::FontFamilyEntry& entry : sys::ListFontFamilies()) {
            if (strcasecmp(entry.name.c_str(), familyName) == 0) {
                at = AddFontFamilyRecord(entry);
                break;
            }
        }
        if (at < 0) return 0;
    }
    FontFamilyRecord& r = *Record(static_cast<std::int16_t>(at));
    r.bits |= kFontAddedByName;
    if (!r.styles)
        for (int style = 0; style < 4; ++style) FillFaceName(r, style);
    return static_cast<std::int16_t>(at + 1);
}

std::int16_t RegisterFontFamilyByName(const char* familyName, std::int16_t) {
    if (std::int16_t number = FontNumberOfName(familyName)) return number;
    return AddFontFamilyByName(familyName);
}

bool IsType1ServiceAvailable() { return true; }

std::uint16_t GetType1ServiceVersionWord() {
    return static_cast<std::uint16_t>((kType1RasteriserVersion >> 8) | ((kType1RasteriserVersion & 0xFF) << 8));
}

bool GetType1PostScriptName(const char* familyName, std::int16_t styleFlags, char* name) {
    if (name) name[0] = 0;
    if (!familyName || !*familyName || !name || !sys::IsFontFamilyInstalled(familyName)) return false;
    sys::FontFaceInfo face;
    if (!sys::FindFontFace(familyName, styleFlags & kType1StyleBold, styleFlags & kType1StyleItalic, &face) ||
        face.postScriptName.empty())
        return false;
    CopyText(name, 256, face.postScriptName);
    return true;
}

bool GetType1MenuName(const char* postScriptName, char* familyName, std::int32_t size) {
    if (!familyName || size <= 0) return false;
    familyName[0] = 0;
    if (!postScriptName || !*postScriptName) return false;
    const std::string family = sys::FamilyOfPostScriptName(postScriptName);
    if (family.empty()) return false;
    CopyText(familyName, static_cast<std::size_t>(size), family);
    return true;
}

std::int16_t CountFontFamilies() { return gTable == kNoHandle ? 0 : Count(); }

std::int16_t FontNumberOfName(const char* name) {
    if (!name || !*name || gTable == kNoHandle) return 0;
    std::int32_t at = Search(name);
    return at >= 0 ? static_cast<std::int16_t>(at + 1) : 0;
}

void FindFontNumberByName(const char* name, std::int16_t* number) {
    if (number) *number = FontNumberOfName(name);
}

void GetFontNameByNumber(std::int16_t number, char* name) {
    if (!name) return;
    if (number == 0) {
        CopyText(name, kFontFamilyNameSize, gSystemFontName);
    } else if (InTable(number)) {
        CopyText(name, kFontFamilyNameSize, Record(static_cast<std::int16_t>(number - 1))->familyName);
    } else {
        name[0] = 0;
    }
}

std::uint16_t GetFontTechnology(std::uint16_t numberAndFlag) {
    bool ask = numberAndFlag & 0x8000;
    std::int16_t number = static_cast<std::int16_t>(numberAndFlag & 0x7FFF);
    if (!InTable(number)) return 0;
    const FontFamilyRecord& r = *Record(static_cast<std::int16_t>(number - 1));
    std::uint16_t result = r.technology;
    if (ask && (r.bits >> kFontMissingFileShift)) result |= 0x8000;
    return result;
}

std::int16_t GetDefaultFontNumber() {
    std::int16_t number = FontNumberOfName(gSystemFontName);
    if (number) return number;
    std::string resolved = sys::ResolveFontFamily(gSystemFontName[0] ? gSystemFontName : "Sans");
    number = FontNumberOfName(resolved.c_str());
    if (number) return number;
    for (std::int16_t i = 0; i < CountFontFamilies(); ++i)
        if (Record(i)->familyName[0] != '@') return static_cast<std::int16_t>(i + 1);
    return 0;
}

std::int16_t GetFontStyleName(std::int16_t number, std::int16_t style, char* name, char* path) {
    if (!InTable(number) || style < 0 || style > 3) return -1;
    const FontFamilyRecord r = *Record(static_cast<std::int16_t>(number - 1));
    auto has = [&](int s) { return (r.styles & (1 << s)) != 0; };
    static const int kFallbacks[4][2] = {{1, 2}, {0, 3}, {3, 0}, {2, 1}};
    int used = -1;
    if (has(style)) used = style;
    else if (__builtin_popcount(r.styles & 0xF) == 1) used = __builtin_ctz(r.styles & 0xF);
    else if (has(kFallbacks[style][0])) used = kFallbacks[style][0];
    else if (has(kFallbacks[style][1])) used = kFallbacks[style][1];
    if (used < 0) return -1;
    if (name) {
        const char* face = r.styleNames[used];
        CopyText(name, kFontStyleNameSize, face[0] ? std::string(face, strnlen(face, kFontStyleNameSize)) : r.familyName);
    }
    if (path) {
        path[0] = 0;
        sys::FontFaceInfo info;
        if (sys::FindFontFace(r.familyName, used & 1, used & 2, &info)) CopyText(path, 1024, info.path);
    }
    return static_cast<std::int16_t>(used);
}

std::int16_t GetFontStyleFace(std::int16_t number, std::int16_t style, char* name, char* file) {
    if (name) name[0] = 0;
    if (file) file[0] = 0;
    return GetFontStyleName(number, style, name, file);
}

bool FindFontFilePath(const char* name, std::int16_t, std::int16_t styleBits, char* path) {
    if (!name || !*name || !path) return false;
    path[0] = 0;
    std::string family = name;
    bool bold = styleBits & 1, italic = styleBits & 2;
    if (!FontNumberOfName(name)) {
        // A face name: the family and style that carry it.
        for (std::int16_t i = 0; i < CountFontFamilies(); ++i) {
            for (int s = 0; s < 4; ++s) {
                if (std::strncmp(Record(i)->styleNames[s], name, kFontStyleNameSize) == 0) {
                    family = Record(i)->familyName;
                    bold = s & 1;
                    italic = s & 2;
                }
            }
        }
    }
    sys::FontFaceInfo info;
    if (!sys::FindFontFace(family, bold, italic, &info) || info.path.empty()) return false;
    CopyText(path, 1024, info.path);
    return true;
}

bool GetFontsFolder(char* path, std::int32_t size) {
    if (!path || size <= 0) return false;
    for (const char* folder : {"/usr/share/fonts", "/usr/local/share/fonts"}) {
        std::error_code error;
        if (std::filesystem::is_directory(folder, error)) {
            CopyText(path, static_cast<std::size_t>(size), folder);
            return true;
        }
    }
    path[0] = 0;
    return false;
}

bool GetFontFamilyRecord(std::int16_t number, FontFamilyRecord* record) {
    if (!InTable(number)) return false;
    if (record) *record = *Record(static_cast<std::int16_t>(number - 1));
    return true;
}

std::int16_t GetDefaultTextSize() { return gDefaultTextSize; }
void SetDefaultTextSize(std::int16_t size) {
    if (size > 0) gDefaultTextSize = size;
}

void FreeFontTable() {
    if (gTable == kNoHandle) return;
    for (std::int16_t i = 0; i < Count(); ++i) FreeHandle(Entries()[i]);
    DisposeHandleAndClear(&gTable);
}

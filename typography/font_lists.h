// Font name lists and font ids.
//
// Text names a font by a 16-bit font id: 1 to N an installed family by its
// number in the platform font table when the document's fonts were last
// reconciled, 0 the system font, -2 and down a font that was not installed
// then, -1 no font in a pooled format. A document keeps, for every id its
// text uses, the family name and the PostScript names of its faces: a
// FontNameList (count, then entries {id, script code, 0, family, plain
// PostScript name}) and a FontFaceList (12 zero bytes, then one record per
// entry {id, entry offset, 0, four face codes, bold, italic and bold italic
// names}). The application keeps the same pair for the installed fonts,
// rebuilt at start-up and after every font change. Lists are byte streams in
// handles, little-endian, exactly as documents and FHDL 1 and 2 store them.
// Used by reconciliation, the missing-font report, the font-change handling,
// the kerning tables, style copying and the Usage dialog.
#pragma once

#include <cstdint>

#include "platform/memory.h"

constexpr std::int32_t kFontNameSize = 256;  // a name and its NUL
constexpr std::int32_t kFontNameListHeaderSize = 2;
constexpr std::int32_t kFontFaceListHeaderSize = 12;
constexpr std::int32_t kFontFaceRecordFixedSize = 14;

constexpr std::int16_t kFirstMissingFontId = -2;

constexpr std::int16_t kSymbolFontAbsent = static_cast<std::int16_t>(65535);
constexpr std::int16_t kDingbatFontAbsent = 0;
constexpr std::int16_t kCourierFontAbsent = static_cast<std::int16_t>(65534);

// Errors of the readers: the bytes at the offset are no entry.
constexpr std::int16_t kFontListDamaged = -50;

struct FontNameEntry {
    std::int16_t id = 0;
    std::uint8_t scriptCode = 0;
    char familyName[kFontNameSize] = {};
    char postScriptName[kFontNameSize] = {};
};

struct FontFaceRecord {
    std::int16_t id = 0;
    std::uint32_t entryOffset = 0;
    std::uint32_t reserved = 0;
    std::uint8_t faceCodes[4] = {};  // plain, bold, italic, bold italic
    char faceNames[3][kFontNameSize] = {};  // bold, italic, bold italic
};

// The count word of a name list (0 for an empty handle).
std::int16_t GetFontListCount(Handle nameList);
void SetFontListCount(Handle nameList, std::int16_t count);

// Copies the entry at *offset and moves *offset past it (the first entry is
// at 2). kFontListDamaged when the entry runs past the handle or a name is
// longer than 255 characters; entry and offset are then left alone.
std::int16_t ReadFontEntry(Handle nameList, FontNameEntry* entry, std::int32_t* offset);
// Appends an entry (the count is the caller's); 0 or the memory error.
std::int16_t AppendFontEntry(Handle nameList, const FontNameEntry& entry);
// Reads the face record at *faceOffset (the first is at 12) and the name
// entry it points at; kFontListDamaged for a record or link that does not
// hold, with nothing changed.
std::int16_t ReadFontFaceEntry(Handle nameList, Handle faceList, FontNameEntry* entry, FontFaceRecord* record,
                               std::int32_t* faceOffset);
// Links the record to the entry (id, offset = the name list's size) and
// appends both; 0 or the memory error, with neither list changed.
std::int16_t AppendFontFaceEntry(Handle nameList, Handle faceList, const FontNameEntry& entry,
                                 FontFaceRecord& record);
// Walks the lists by count for the first entry of the id. A list without
// face records gives codes 1,1,1,1 when the plain name is there, else
// 0,0,0,0. False when absent or the lists are damaged.
bool FindFontEntry(Handle nameList, Handle faceList, std::int16_t id, FontNameEntry* entry, FontFaceRecord* record);
// 0 when every entry and face record of the lists, taken by count, reads
// whole; kFontListDamaged otherwise. A reader of stored lists checks them
// before it takes them.
std::int16_t ValidateFontLists(Handle nameList, Handle faceList);
// A list without face records (size below 12) has none.
bool HasFaceRecords(Handle faceList);

// New empty lists: 2 bytes (count 0) and the 12-byte zero header.
Handle NewFontNameList();
Handle NewFontFaceList();

// The installed lists, built by BuildInstalledFontList; entry k is font
// number k. kNoHandle before the first build.
Handle GetInstalledFontNameList();
Handle GetInstalledFontFaceList();
// Rebuilds the installed lists, the font information tables and the
// preferences file's defaults; 0, or the error of font information that
// could not be reached (reported, and the program quit).
std::int16_t BuildInstalledFontList();
// Replaces the installed name list (faces false) or face list (true) with a
// copy of the list given, which its caller keeps: 0, kFontListDamaged when
// the pair it would make does not read whole (nothing changes), or the
// memory error.
std::int16_t ReplaceInstalledFontList(Handle list, bool faces);
// Frees the installed lists (quit and tests).
void FreeInstalledFontLists();

void FindBaseFontNumbers();
std::int16_t GetSymbolFontNumber();
std::int16_t GetDingbatFontNumber();
std::int16_t GetCourierFontNumber();

// Looks the PostScript font names of a block (16-bit count, then the
// NUL-terminated names) up among the installed fonts and the font
// rasteriser's own fonts, refreshing the cache of names it knows; `form`
// says how the block was made.
void LookUpFontNames(Handle names, std::int16_t form);

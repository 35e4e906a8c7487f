// Records that older versions stored in other layouts, converted to the
// current ones: style sheet lists of published records into paragraph and
// character style sheets, H&J lists of variable records into 112-byte H&J
// records, and hyphenation exception tables with 16-bit offsets into tables
// with 32-bit offsets. The document reader and the preferences upgrade call
// them. Each works on handles in place and answers 0 or the memory error; a
// malformed old record changes nothing and answers -1.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "text/current_format.h"  // kHJRecordSize

constexpr std::int32_t kEmptyExceptionTableSize = 116;

// *list: an old style sheet list (published records of 306 bytes plus a
// NUL-terminated name, each padded to even) becomes the list of paragraph
// style sheets, one per old record; *characterStyles receives a list of one
// character style sheet made from the first old record. The first paragraph
// style takes that character style (1); the others keep their own
// attributes. An empty list gives empty lists.
std::int16_t ConvertOldStyleSheets(Handle* list, Handle* characterStyles);

// *list: old H&J records (48 bytes of settings, the name NUL-terminated, each
// padded to even) become 112-byte H&J records with the name at 48.
std::int16_t ConvertOldHJs(Handle* list);

// Old H&J records of versions up to 55 (in the layout ConvertOldHJs takes)
// kept their four 32-bit values at 20, 24, 28 and 32 in another order: they
// move to where later versions keep them (20 from 28, 24 from 20, 28 from
// 32, 32 from 24). In place; -1, with nothing changed, when a record runs
// past the list.
std::int16_t ReorderOldHJValues(Handle list);

// *list: an old font list (a 16-bit count, then per font its 16-bit number
// and two NUL-terminated names) becomes the current one: after each number
// the script code of the font's character set and a zero byte. The count and
// anything after the counted fonts stay. -1, with nothing changed, when a
// font runs past the list.
std::int16_t AddFontScriptCodes(Handle* list);

// A face list (a 12-byte header, then per record a 16-bit value, the 32-bit
// offset of its font in a font list, 8 bytes and three NUL-terminated
// names) whose font list had AddFontScriptCodes insert two bytes per font:
// the offset of each of the first `records` records grows by 2 for every
// record before it. -1, with nothing changed, when a record runs past the list.
std::int16_t ShiftFontListOffsets(Handle list, std::int32_t records);

// *table: an old exception table (a 32-bit count, 28 16-bit offsets of the
// word-length blocks for lengths 5 to 32, each block starting with 26
// big-endian 16-bit offsets of its letter groups) becomes the current table
// (32-bit block offsets, 32-bit big-endian group offsets). A table without
// words becomes 116 zero bytes.
std::int16_t WidenExceptionOffsets(Handle* table);

// An old exception table read from the other byte order, after its count and
// its 28 block offsets were made native: every word of every letter group is
// mapped to this platform's characters and the 32-bit value after it made
// native, each group ending after the entry whose top bit is set. -1, with
// nothing changed, when an offset or a group leaves the table.
std::int16_t TranslateExceptionText(Handle table);

// A picture file record (39 bytes before its path) of a document from the
// other platform: its path, "volume:folder:file", becomes this program's
// form, a backslash after the volume's colon and for each further colon
// ("volume:\folder\file"), and the record is resized to 39 bytes plus
// the path. 0, -108 without memory (the record unchanged), or -1 for a
// record too short to hold a path.
std::int16_t ConvertMacPicturePath(Handle record);

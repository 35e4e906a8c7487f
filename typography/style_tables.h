// Finding, counting, copying and disposing of the style sheet and H&J tables
// of a document, and of the default tables (STYP 1, STYT 1, HJHL 1) that
// apply while no document is current. The composer and text model, the
// style and H&J dialogs and menus, the document reader and the module host
// call these. Lookups never allocate; a record pointer points into its table,
// so a caller that keeps it across an allocation locks the table first.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "text/style_records.h"

struct DocumentRecord;

// Lookup modes of the named tables.
constexpr std::int16_t kLookupByName = 1;    // without regard to case
constexpr std::int16_t kLookupByIndex = 2;   // 0-based
constexpr std::int16_t kLookupByNumber = 3;  // 1-based, the index variable is made 0-based

// Whether two names of a table are the same, without regard to case.
bool SameTableName(const char* a, const char* b);

// A style sheet record of the table (140 or 244 bytes by the first record's
// flags), or null. By name: the index variable gets the record's index, or
// the number of records when none has the name. By index or number: the name
// buffer (64 bytes), when given, receives the record's name.
std::uint8_t* LookupStyleSheet(Handle table, char* name, std::int16_t* index, std::int16_t mode);
// The same for a table whose kind the caller knows.
std::uint8_t* LookupStyleSheetOfKind(Handle table, bool isParagraph, char* name, std::int16_t* index,
                                     std::int16_t mode);
// The record at a 0-based index of the table, or of the current document's
// (the default one with no document) when table is none. A default table
// loaded here stays loaded only when the record was asked for.
bool GetStyleSheetByIndex(std::int16_t index, std::uint8_t** record, Handle table, bool isParagraph);
bool FindStyleSheetByName(const char* name, std::uint8_t** record, std::int16_t* index, Handle table,
                          bool isParagraph);
std::int32_t CountStyleSheets(bool isParagraph);
// Appends a copy of a style sheet record (ParaStyleRecord or CharStyleRecord)
// to the current document's list, or with no document to the defaults,
// which are written back to the preferences file (false when none is open):
// false when a style of the list has the same name (without regard to case)
// or memory runs out. *index receives the new style's 0-based index. A
// next style of 0 becomes its own number (the count + 1), -1 becomes 0; a paragraph
// style's copy gets its own copy of the tab list handle (in the defaults a
// PTAB of its own).
// Called by the RTF reader and the programming interface (host function
// 1840).
bool AddStyleSheet(std::int16_t* index, const void* record, bool isParagraph);
// Whether text (or, for a paragraph style sheet, a list definition) of the
// current document uses the 1-based style sheet; else modules are asked.
bool IsStyleSheetUsed(std::int16_t number, bool isCharacter);

// An H&J record of the table (the current document's when none), or null.
// By name the index variable is left alone when no record has the name.
HJRecord* LookupHJRecord(Handle table, char* name, std::int16_t* index, std::int16_t mode);
// True when no record has the name of the given H&J record (index: the
// count); false with the index of the one that has it.
bool IsHJNameFree(Handle table, Handle hjRecord, std::int16_t* index);
std::int32_t CountCurrentHjSets();
// Sets the document's H&J-hyphenates flag (layout flag 0x80) when any of its
// H&J sets has Auto Hyphenation on, and clears it otherwise: after its H&J
// table is made, read or changed.
constexpr std::uint16_t kLayoutHjHyphenates = 0x0080;
void UpdateHjUseFlag(DocumentRecord* document);

// Gives every record of a paragraph style table a tab-list handle of its own.
// A record whose copy fails is left with no tabs rather than sharing the
// original's handle. The last memory error, 0 when every copy was made.
MemoryError CloneParaStyleTabLists(Handle table);
void DisposeParaStyleList(Handle table);
void DisposeTabListTable(Handle table);

// The callback that asks modules whether a style sheet is in use.
constexpr std::int16_t kCallbackStyleSheetInUse = 82;
struct StyleInUseQuery {
    std::uint32_t header[2];  // filled by the module dispatcher
    std::uint16_t number;
    std::uint8_t isParagraph;
    std::uint8_t answer;  // a module sets it nonzero
};

// Lists at work: the paragraphs of the current document that a list
// definition collects (with their page numbers and levels), and the built
// form of a list in a story, marked with special characters so that a
// later Build finds and replaces it. The Lists palette calls these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/item.h"
#include "platform/memory.h"
#include "typography/list_definitions.h"

// Special kinds of the markers of a built list.
constexpr std::uint32_t kBuiltListStart = 0x43;
constexpr std::uint32_t kBuiltListEnd = 0x23;  // data: the list's name
constexpr std::uint32_t kBuiltEntryStart = 0x5A504641;
constexpr std::uint32_t kBuiltEntryEnd = 0x5A504621;  // data: numbering, page number text

constexpr std::int32_t kEntryTextLimit = 255;
constexpr std::int32_t kPageTextLimit = 31;
// The order key of text on the pasteboard: the page number of its story's
// first box less this.
constexpr std::int32_t kPasteboardKeyOffset = 2000;
constexpr std::int32_t kEntryIndentPixels = 12;  // per level

// The row data of an entry in the palette's entries list (never leaves memory).
struct ListEntryRowData {
    char pageText[32];
    std::int16_t formatAs;
    std::uint8_t numbering;
    std::uint8_t level;
    std::int32_t orderKey;
    std::int32_t storyOffset;
    std::int32_t chapter;
    std::uint32_t itemId;  // of the text box holding the paragraph's start
    ItemRef firstBox;      // the box that starts the story
};

struct ListEntryRow {
    std::string text;
    ListEntryRowData data{};
};

// A book's collected entry, as its entry handle holds them back to back.
struct BookListEntryRecord {
    std::int16_t listIndex;
    std::uint8_t level;
    std::uint8_t spare;
    std::int32_t storyOffset;
    std::int32_t chapter;
    std::uint32_t itemId;
    char pageText[36];
    char text[256];
};
static_assert(sizeof(BookListEntryRecord) == 308);

// What a book keeps of the entries collected from its chapters (the book
// record holds one): the records, and per record what a record does not
// keep, so that rows shown from them build as the chapters' rows would.
struct BookEntryExtra {
    std::int16_t formatAs;  // mapped to the document current before, when asked
    std::uint8_t numbering;
};
struct BookListEntries {
    Handle records = kNoHandle;  // BookListEntryRecord back to back
    std::vector<BookEntryExtra> extras;
    bool collected = false;
};
// Frees the records; nothing is collected any more.
void ClearBookListEntries(BookListEntries* entries);

// The open books as the Lists palette reaches them (the book code sets
// these; a book is opaque here).
struct BookRecord;
struct ListsBookHooks {
    std::vector<BookRecord*> (*openBooks)() = nullptr;  // in opening order
    std::string (*bookName)(BookRecord* book) = nullptr;  // the book file's name
    Handle (*listDefinitions)(BookRecord* book) = nullptr;
    BookListEntries* (*listEntries)(BookRecord* book) = nullptr;
    std::int32_t (*chapterCount)(BookRecord* book) = nullptr;
    std::string (*chapterName)(BookRecord* book, std::int32_t chapter) = nullptr;  // its file name
    // Makes the chapter's document current: collecting opens it hidden and
    // quietly (*openedSlot its slot when opened for this, else -1), else it
    // is opened in view as a chapter open here. 0, 32767 (cancelled) or an
    // error; nothing is shown.
    std::int16_t (*openChapter)(BookRecord* book, std::int32_t chapter, bool collecting,
                                std::int16_t* openedSlot) = nullptr;
    // Closes a chapter document opened for collecting, unsaved.
    void (*closeCollectedChapter)(std::int16_t slot) = nullptr;
};
void SetListsBookHooks(const ListsBookHooks& hooks);
const ListsBookHooks& GetListsBookHooks();
bool IsBookOpen(BookRecord* book);

// The book's list definition at index (from the master chapter); false
// when there is none.
bool BookListDefinition(BookRecord* book, std::int16_t index, ListDefinition* out);
// Empties the book's entries, then opens each chapter in turn and collects
// the entries of the list named as the book's list at listIndex (a chapter
// without it adds nothing; one that cannot be opened shows 144 and is
// passed over). With mapFormatStyles each entry's format-as style sheet
// becomes the one of the same name in the document current before (1,
// Normal, when it has none). That document and its item are current again
// afterwards. The number of records collected.
std::int32_t CollectBookListEntries(BookRecord* book, std::int16_t listIndex, bool mapFormatStyles);
// The rows of the book's records of the list at listIndex, in the order of
// collection (alphabetical for an alphabetical list).
std::vector<ListEntryRow> BookListEntryRows(BookRecord* book, std::int16_t listIndex);
void ShowBookListEntries(std::int32_t list, BookRecord* book, std::int16_t listIndex);

// Where a new row goes among rows already in order: by text without regard
// to case for an alphabetical list, else by order key; equal ones after.
std::size_t EntryRowPosition(const std::vector<ListEntryRow>& rows, const ListEntryRow& row, bool alphabetical);

// The entries of the current document that the definition collects, in
// list order. With a book entry handle, also appends a record per entry in
// that order (listIndex and chapter go into them; the handle grows by 50
// records and is cut to its length at the end); a handle that cannot grow
// ends the collection of this chapter with the rows of the records
// gathered.
std::vector<ListEntryRow> CollectListEntryRows(const ListDefinition& definition, std::int16_t listIndex,
                                               std::int32_t chapter, Handle bookEntries);
// The same into the entries list item: a cell list of a blank level
// indent and the text, with the row data above.
void CollectListEntries(std::int32_t list, std::int16_t listIndex, std::int32_t chapter,
                        const ListDefinition& definition, Handle bookEntries);
// Rows into the list item, and back.
void FillListEntryRows(std::int32_t list, const std::vector<ListEntryRow>& rows);
std::vector<ListEntryRow> ReadListEntryRows(std::int32_t list);

// The name a list-end marker at offset carries: its data run, at most 63
// characters.
std::string BuiltListNameAt(Handle story, std::int32_t endMarker);
// The next built list of that name (without regard to case) from the
// position (fromStart: the first item of spread 1 at offset 0), walking the
// boxes that start their stories spread by spread. *offset becomes the
// offset of its start marker, *endOffset the offset after its end marker.
// A start marker without an end marker in its story is no list.
bool FindBuiltList(std::int16_t* spread, ItemRecord** item, std::int32_t* offset, std::int32_t* endOffset,
                   const char* name, bool fromStart);

// Answers of the question whether an existing list is replaced.
constexpr std::int16_t kBuildReplace = 1;
constexpr std::int16_t kBuildCancel = 2;
constexpr std::int16_t kBuildInsert = 3;
constexpr std::int16_t kListExistsAlert = 541;

// Writes the rows into the current text box as a built list, after asking
// (alert 541) when the document holds one of that name already. False when
// nothing was built.
bool BuildListIntoStory(const std::vector<ListEntryRow>& rows, const char* name);
bool BuildListIntoStory(std::int32_t list, const char* name);

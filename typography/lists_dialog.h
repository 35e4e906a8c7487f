// The Lists dialog (Edit > Lists): the list definitions of the current
// document, or LIST 1 of the preferences file with no document, made,
// edited, duplicated, deleted and appended as rows that Save stores and
// Cancel drops. Its Edit List dialog edits one definition: the name, the
// paragraph style sheets it collects and, per style sheet, the level,
// numbering and format-as style sheet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "typography/list_definitions.h"

struct DialogEventRecord;

constexpr std::int16_t kListsDialogTemplate = 264;
constexpr std::int16_t kEditListTemplate = 266;
constexpr std::uint16_t kCommandLists = 221;
constexpr std::int32_t kMostListDefinitions = 2000;

// Modes of the Edit List dialog.
constexpr std::int16_t kEditListEdit = 1;
constexpr std::int16_t kEditListNew = 4;
constexpr std::int16_t kEditListDuplicate = 5;

// Items of template 264.
constexpr std::int32_t kListsEdit = 1;
constexpr std::int32_t kListsSave = 3;
constexpr std::int32_t kListsNew = 4;
constexpr std::int32_t kListsDuplicate = 5;
constexpr std::int32_t kListsDelete = 6;
constexpr std::int32_t kListsAppend = 7;
constexpr std::int32_t kListsRows = 8;
constexpr std::int32_t kListsDescription = 9;

// Items of template 266.
constexpr std::int32_t kEditListName = 5;
constexpr std::int32_t kEditListAvailable = 7;
constexpr std::int32_t kEditListChosen = 9;
constexpr std::int32_t kEditListMoveIn = 10;
constexpr std::int32_t kEditListMoveOut = 11;
constexpr std::int32_t kEditListLevelHeader = 13;
constexpr std::int32_t kEditListNumberingHeader = 14;
constexpr std::int32_t kEditListFormatHeader = 15;
constexpr std::int32_t kEditListAlphabetical = 17;

// The row data of the style rows of Edit List's two lists.
#pragma pack(push, 1)
struct ListStyleRowData {
    std::int16_t style;
    std::uint8_t level;
    std::uint8_t numbering;
    std::int16_t formatAs;
};
#pragma pack(pop)
static_assert(sizeof(ListStyleRowData) == 6);

// Fills the list item from the table, sorted by name without regard to
// case, giving each definition its working number (its 1-based place).
void FillListRows(std::int32_t list, Handle table);
// Rebuilds *table from the rows, in row order, working numbers 0; with
// allocate a new table when *table is none. The memory error (0 when done);
// a failure leaves the table as it was.
std::int16_t StoreListRows(std::int32_t list, Handle* table, bool allocate);
// The definition of a row of the list item.
bool ListRowDefinition(std::int32_t list, std::int32_t row, ListDefinition* out);
// The description of a row (-1: the one selected row) with the working
// style table, without the name; false when there is no such row.
bool DescribeSelectedList(std::int32_t row, Handle text);

// The name a new or duplicated definition takes: the first of "New List",
// "New List 2"... or "Copy of ^1", "Copy (2) of ^1"... that no name has,
// without regard to case; at most 63 characters.
std::string UniqueListName(std::int16_t mode, const std::string& base, const std::vector<std::string>& names);
// The name typed, as OK takes it: spaces and non-breaking spaces gone from
// both ends, at most 63 characters.
std::string StripListName(const std::string& typed);
// The entries of the styles in their list order, the rest end-marked.
void StoreStyleEntries(const std::vector<ListStyleRowData>& rows, ListDefinition* definition);

void ListsDialogProc(DialogEventRecord* event);
void EditListDialogProc(DialogEventRecord* event);
bool RunListsDialog();
void RegisterListsCommand();

// Append and Compare of the document files, for the dialog's Append
// button; none installed: the button beeps.
struct ListsAppendHooks {
    // Appends lists (and the style sheets they need) from another file into
    // the lists table given (the request takes it). *request is the pending
    // request (null for none; a new one is made and kept there). True when
    // lists were appended: *lists is the table afterwards and *styles a
    // plain copy of the paragraph style table afterwards (both the
    // caller's); a new request that appended nothing is freed.
    bool (*append)(void** request, Handle table, Handle* lists, Handle* styles) = nullptr;
    // Installs what came with a pending request but the lists; frees it.
    void (*commit)(void* request) = nullptr;
    void (*discard)(void* request) = nullptr;
    void (*compare)(const char* name1, const char* name2, Handle description1, Handle description2,
                    const char* kindSingular, const char* kindPlural) = nullptr;
};
void SetListsAppendHooks(const ListsAppendHooks& hooks);

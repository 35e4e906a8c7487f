// The dialogs of Append: the Append dialog with one pane per kind of
// definition (Available and Include lists), the Append Conflict and Rename
// dialogs the merge asks at a name clash, and Compare Items, which the
// definition dialogs show for two rows selected with Alt.
#pragma once

#include <cstdint>

#include "files/append/append_request.h"
#include "system/window/window.h"

// The modal Append dialog for a loaded record: OK includes the
// dependencies, merges and (for the File menu command) commits; Cancel
// frees the source tables.
void RunAppendDialog(TableEditRecord* record);

// The modal Append Conflict dialog: 1, 4, 5, 6 or 7; *repeat set when
// "Repeat For All Conflicts" was ticked.
std::int16_t RunAppendConflictDialog(TableEditRecord* record, const char* kindName, const char* entryName,
                                     Handle existingDescription, Handle newDescription,
                                     const char* otherDifferences, bool* repeat);
// The modal Rename dialog: 6 with the free name typed in nameInOut, or 1.
// The name is tested against the record's conflict block (its table, its
// uniqueness test and its longest name).
std::int16_t RunAppendRenameDialog(TableEditRecord* record, const char* kindName, char* nameInOut, Handle description);

// The modal Compare Items dialog: the two descriptions side by side, the
// parts that differ highlighted.
void ShowCompareItemsDialog(const char* name1, const char* name2, Handle description1, Handle description2,
                            const char* kindSingular, const char* kindPlural, const char* otherDifferences);

// The Style Sheets dialog's Append: style sheets appended into its two
// edit tables (true on OK); the font lists, H&Js, colours and dashes &
// stripes that came with them are installed at once, the first time with
// what they replace saved into *appendUndo (a table set), and the document
// is left unmarked (the dialog's Save marks it). The dialog's Cancel
// installs the saved tables again; its end disposes of them.
bool AppendStyleSheetsInto(Handle* paraTable, Handle* charTable, void** appendUndo);
void UndoStyleSheetsAppend(void* appendUndo);
void DisposeStyleSheetsAppendUndo(void* appendUndo);

// The Lists dialog's Append: lists appended into the given table (the
// request takes it) through a request that stays pending, with the tables
// the lists need, until the dialog's Save commits it (the lists excepted:
// they are the dialog's) or its Cancel discards it. A second Append goes on
// in the pending request. True when lists were appended: *lists and
// *styles are then copies of the lists and paragraph style tables.
bool AppendListsInto(void** pending, Handle table, Handle* lists, Handle* styles);
void CommitListsAppend(void* pending);
void DiscardListsAppend(void* pending);

// Draws a dash or stripe row of the Append dialog as a sample of its
// 252-byte record; installed by the layer that draws dashes (none: the
// rows show their names).
using AppendDashRowDrawer = void (*)(const std::uint8_t* record, std::uintptr_t deviceContext, const sys::Rect& rect,
                                     bool selected);
void SetAppendDashRowDrawer(AppendDashRowDrawer drawer);

// Installs the dialogs above as Append's (the dialog runner and the
// conflict dialogs).
void InstallAppendDialogs();

// The merge of Append: the entries the user included go from the source
// set of a TableEditRecord into its target set, kind by kind, with name
// clashes resolved, references carried over into the target numbering,
// and everything undone when the user cancels at a clash.
#pragma once

#include <cstdint>
#include <string>

#include "files/append/append_request.h"

constexpr std::int32_t kMaxAppendTableEntries = 2000;
constexpr std::int16_t kMessageAppendLimit = 152;
constexpr std::int16_t kMessageNameInUse = 151;

// False when every included entry was appended; true when the user
// cancelled at a clash (the record is then as before, but for names typed
// in the rename dialog, which stay on the source entries).
bool PerformAppend(TableEditRecord* record);

// Carries the trap specifications of the appended colours (the pairs of
// the colour map with a target id) into the target list; the number set.
std::int32_t CopyTrapSpecs(const LongMapEntry* colourMap, std::int32_t count, Handle sourceList, Handle targetList);

// The conflict and rename dialogs (templates 280 and 281) as the merge
// asks them. conflict answers 1, 4, 5, 6 or 7, and sets *repeat when
// "Repeat For All Conflicts" was ticked; rename answers 6 with the name
// typed into nameInOut, or 1. The Append dialog's owner installs the
// modal dialogs; none installed: every clash keeps the existing entry.
struct AppendConflictDialogs {
    std::int16_t (*conflict)(TableEditRecord* record, const char* kindName, const char* entryName,
                             Handle existingDescription, Handle newDescription, const char* otherDifferences,
                             bool* repeat) = nullptr;
    std::int16_t (*rename)(TableEditRecord* record, const char* kindName, char* nameInOut, Handle description) = nullptr;
};
void SetAppendConflictDialogs(const AppendConflictDialogs& dialogs);

// Descriptions of dashes & stripes and of H&Js for the conflict dialog,
// from the layers that own them; none installed: the entry's name.
struct AppendDescriptionHooks {
    bool (*describeDash)(const std::uint8_t* record, Handle text) = nullptr;
    bool (*describeHj)(const std::uint8_t* record, Handle text) = nullptr;
};
void SetAppendDescriptionHooks(const AppendDescriptionHooks& hooks);

// The description of a pane row (a new handle, or none): of the entry in
// the target when an earlier Append of this run kept the existing one.
Handle DescribeAppendRow(TableEditRecord* record, int pane, const AppendRow& row);

// Answers from the repeat flags without a dialog when one is set; else the
// conflict dialog with the other-differences text (STRZ 504).
std::int16_t ShowAppendConflict(TableEditRecord* record, const char* kindName, const char* entryName,
                                Handle existingDescription, Handle newDescription, std::int16_t otherDifferencesIndex);
// True when the conflict dialog must be shown again (a cancelled rename).
bool ResolveAppendConflict(TableEditRecord* record, std::int16_t choice, const char* kindName, Handle description,
                           std::int16_t maxLength, AppendNameTest isNameFree, char* nameInOut, Handle table,
                           bool* useFoundOut);
// "*" in front, cut to maxLength - 1 characters, until isNameFree; a step
// that gives the name it started from varies its last characters instead.
void AutoRenameEntry(char* name, std::int16_t maxLength, AppendNameTest isNameFree, Handle table);

// Names free in a table of each kind (without regard to case).
bool IsHJNameFreeIn(Handle table, const char* name);
bool IsDashNameFreeIn(Handle table, const char* name);
// Whether no entry of the dash and stripe list but the one at ownIndex (-1
// for none) has the name, without regard to case; true for an empty list.
// When another entry has it, its index goes to outIndex (when given).
bool IsDashNameFree(const char* name, Handle list, std::int32_t ownIndex, std::int32_t* outIndex);
bool IsParaStyleNameFreeIn(Handle table, const char* name);
bool IsCharStyleNameFreeIn(Handle table, const char* name);
bool IsListNameFreeIn(Handle table, const char* name);

// The H&Js dialog (Edit > H&Js): lists the H&J sets of the current document,
// or the defaults of the preferences file with no document, and creates,
// edits, duplicates and deletes them in a working copy that Save installs
// (moving every reference of paragraph formats and style sheets along) and
// Cancel discards. The Edit Hyphenation & Justification dialog edits one
// record of the copy for it. The description text is also used by Append.
#pragma once

#include <cstdint>
#include <vector>

#include "model/item.h"
#include "platform/memory.h"
#include "text/style_records.h"

struct DialogEventRecord;

constexpr std::int16_t kHjsTemplate = 211;
constexpr std::int16_t kEditHjTemplate = 154;
constexpr std::int16_t kReplaceHjTemplate = 232;
constexpr std::uint16_t kCommandHjs = 220;
// Sent to the H&Js dialog when the Edit dialog saved; data1 the record's name.
constexpr std::uint32_t kEventHjSaved = 0x20000001;

// Positions of a record being made rather than edited.
constexpr std::int16_t kEditNewHj = -1;
constexpr std::int16_t kEditDuplicateHj = -2;

// Row marks of the H&J list.
constexpr std::uint16_t kHjRowNotEditable = 0x0001;
constexpr std::uint16_t kHjRowNotDeletable = 0x0002;
constexpr std::uint16_t kHjRowNameLocked = 0x0004;
constexpr std::uint16_t kHjRowFirst = 0x0008;

// What the H&Js dialog hands the Edit dialog.
struct HjEditSession {
    Handle table = kNoHandle;  // the working table
    std::int32_t count = 0;
    HJRecord record{};           // the edit record
    std::int16_t position = 0;   // 0-based, or kEditNewHj / kEditDuplicateHj
    bool nameLocked = false;
    std::uint32_t ownerWindow = 0;  // the H&Js dialog
};
HjEditSession& GetHjEditSession();

// Appends the record's description to text (label, space, value, items
// separated); stops at the first item that does not fit. False then.
bool BuildHjDescription(const HJRecord& record, bool withName, Handle text);

void HjsDialogProc(DialogEventRecord* event);
void EditHjProc(DialogEventRecord* event);
void ReplaceHjProc(DialogEventRecord* event);

// Fills the list from the working table in name order with its row marks;
// selects selectName's row (the first when none has it; none for ""). The
// row selected, or -1.
std::int32_t FillHjList(std::int32_t list, const std::vector<std::int16_t>& excludedPositions, const char* selectName);
// mode 1 Edit, 2 Duplicate, 3 New: fills the session's edit record.
bool PrepareHjForEdit(std::int32_t list, std::int16_t mode);
bool ShowHjDescription(std::int32_t list, std::int32_t row, std::int32_t field);
// Moves references to the working table's new positions; true when text
// needs recomposing.
bool CommitHjEdits(const std::vector<std::uint16_t>& deletedIds, const std::vector<std::uint16_t>& replacements);
bool IsHjInUse(std::int16_t position);
void RemapHjIndexes(std::int16_t oldIndex, std::int16_t newIndex, bool closeGap);
// The default H&Js (HJHL 1 of the preferences file) take the table's
// records, without their edit numbers: loaded is HJHL 1 as the resource
// chain gave it (none when there was none); one found only in the
// program's own file gets a copy in the preferences file. False when no
// preferences file is open or it could not be written.
bool StoreDefaultHjs(Handle loaded, Handle table);
void NoteHjChangeInSpread(ItemRecord* spread, std::int16_t position);

bool RunHjsDialog();
void RegisterHjCommands();

// The Append command for H&Js lives with the document files: given the
// working table, it appends into it (the handle may change) and answers
// true when H&Js were appended. None installed: Append beeps.
using HjAppendHook = bool (*)(Handle* table);
void SetHjAppendHook(HjAppendHook hook);
// The Compare Items dialog of the document files: the two names and their
// descriptions side by side. None installed: Compare beeps.
using HjCompareHook = void (*)(const char* name1, const char* name2, Handle description1, Handle description2,
                               const char* kindSingular, const char* kindPlural);
void SetHjCompareHook(HjCompareHook hook);

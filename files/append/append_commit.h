// The end of an Append or of a definition dialog's Append request: the
// edited tables installed into the current document or the defaults, text
// whose style sheet was replaced reformatted, menus and windows refreshed,
// and the record's tables freed.
#pragma once

#include <cstdint>

#include "files/append/append_request.h"

// The shell's side of a commit; none installed: nothing of it.
struct AppendCommitHooks {
    bool (*rebuildStyleSheetMenus)(std::int16_t slot) = nullptr;  // 0xFFFF: the defaults'
    bool (*rebuildLineStyleMenu)(std::int16_t slot) = nullptr;
    bool (*rebuildColorMenu)(std::int16_t slot) = nullptr;
    void (*invalidateDocumentView)() = nullptr;
};
void SetAppendCommitHooks(const AppendCommitHooks& hooks);

constexpr std::int16_t kNoDocumentSlot = static_cast<std::int16_t>(0xFFFF);

// One edited table installed: the document's field takes a duplicate, or
// without a document the defaults' resource of that type and id is
// replaced in the preferences file, written at once.
void InstallAppendedTable(Handle edited, Handle* documentField, const char* type, std::int16_t id);

// The line-style and colour menus built again for the defaults and for
// the current document.
void RebuildLineStyleAndColorMenus();

// With commit, installs the kinds the record's flags say were appended;
// in every case frees the maps, the target set and the source set.
void CommitTableEdits(TableEditRecord* record, bool commit);

// The H&Js dialog's Append: the dialog's working table is the target's H&J
// table; it answers true when H&Js were appended into it (*table follows
// the handle), and releases the rest of the record without installing it.
bool AppendIntoHjTable(Handle* table);

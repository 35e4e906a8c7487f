// The default paragraph style sheets (STYP 1 of the resource chain, the
// preferences file's copy first) with their tab lists (PTAB resources whose
// ids the records hold at offset 88). Code that edits the defaults while no
// document is open loads the table, changes it and releases it, writing it
// back to the preferences file when asked.
#pragma once

#include <cstdint>

#include "platform/memory.h"

constexpr std::int16_t kFirstTabListId = 128;

// STYP 1 (a resource handle, null when there is none). With loadTabs each
// record's PTAB list is loaded into a handle of its own (offsets 90 and 92);
// with clearIds the PTAB ids are set to 0. Without loadTabs no record holds a
// tab handle (whatever the file stored there).
Handle LoadDefaultParaStyles(bool loadTabs, bool clearIds);
// Frees the records' tab handles and releases the table. With writeBack the
// table is written to the preferences file; with withTabs as well, each
// record's tab list goes to its PTAB resource (a new one, id 128 or more,
// when it has none; removed when the record has no tabs any more).
void ReleaseDefaultParaStyles(Handle table, bool writeBack, bool withTabs);
// Removes the PTAB resource of the id from the preferences file (for a
// default style sheet that is deleted); nothing for 0 or a list the
// preferences file does not hold.
void RemoveDefaultTabList(std::int16_t id);

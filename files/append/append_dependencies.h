// What the Append dialog adds before it merges: the definitions that the
// included ones name (the level styles of lists; the next, based-on and
// character styles, H&Js, dashes and colours of style sheets), and the OK
// step that warns about them once and runs the merge.
#pragma once

#include <cstdint>

#include "files/append/append_request.h"

// Moves every definition an included one depends on into its pane's
// Include list (in row order); the number of references met, also of
// those already included.
std::int32_t IncludeAppendDependencies(TableEditRecord* record);

// The dialog's OK: dependencies included, the warning (STRZ 507 entry 34,
// dialog 304) shown unless turned off by its check box (byte 31 bit 3 of
// the application preferences), then the merge. False when the user
// cancelled at a clash: the dialog stays open.
bool ValidateAppendDialog(TableEditRecord* record);

// The order of a pane's rows: style sheets by name without regard to case
// (a paragraph style first on equal names), dashes by kind then name, the
// others by name without regard to case.
bool AppendRowBefore(const TableEditRecord& record, int pane, const AppendRow& a, const AppendRow& b);

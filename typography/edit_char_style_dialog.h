// The Edit Character Style Sheet dialog (template 225): edits charWork of
// the style sheet edit transaction and stores it on OK, appending a new
// style sheet once. True when it ended with OK.
#pragma once

#include <cstdint>

struct DialogEventRecord;

constexpr std::int16_t kEditCharStyleTemplate = 225;

void EditCharStyleDialog(DialogEventRecord* event);
bool RunEditCharStyleDialog();

// Makes a style sheet name field of the current dialog refuse, as they are
// typed, the characters the name table (CONV 7) maps to 0, each reported
// with message 149 "Invalid character".
void FilterStyleNameField(std::int32_t item);

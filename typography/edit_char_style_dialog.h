// The Edit Character Style Sheet dialog (template 225): edits charWork of
// the style sheet edit transaction and stores it on OK, appending a new
// style sheet once. True when it ended with OK.
#pragma once

#include <cstdint>

struct DialogEventRecord;

constexpr std::int16_t kEditCharStyleTemplate = 225;

void EditCharStyleDialog(DialogEventRecord* event);
bool RunEditCharStyleDialog();

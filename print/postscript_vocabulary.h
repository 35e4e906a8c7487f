// The PostScript vocabulary: the words of the program's PostScript output,
// built once at start-up from string lists 800 to 806 so that the output
// code finds them by group and index.
#pragma once

#include "platform/memory.h"

// Seven 32-bit offsets to seven groups built from string lists 800 to 806;
// each group: a 16-bit count, 16-bit offsets of its strings from the group's
// start, the NUL-terminated strings, a pad byte when the list's data is odd.
Handle BuildPsVocabularyTable();
Handle GetPsVocabularyTable();
void FreePsVocabularyTable();

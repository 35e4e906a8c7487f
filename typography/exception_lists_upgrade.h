// The hyphenation exception lists of an older preferences file (HYPH 100 to
// 199, one per language): widened to the current layout, or, when one of
// them cannot be, all reset to empty lists. The preferences upgrade calls
// these with the preferences file current.
#pragma once

// Converts every list of more than 4 bytes in place and writes it; false as
// soon as one conversion fails (the lists converted so far stay converted).
bool UpgradeHyphenationExceptions();
// Every list of more than 4 bytes becomes an empty list (116 zero bytes).
void ResetHyphenationExceptions();

// The upgrade of a preferences file written by an older version: the two
// preference records, the tool defaults, the default colour list, the font
// handling tables, the hyphenation exception lists, the default H&Js and
// the default style sheets are converted, and the program's install list for
// older files brings in what changed since. The version check calls it with
// the preferences file current. A conversion that cannot be done falls back
// to the program's defaults for that table; only a failed install is an error.
#pragma once

#include <cstdint>

// version: the first 16 bits of the file's vers 128 (0x0310 for 3.1). 0, or
// the install error.
std::int16_t UpgradePreferencesFile(std::uint16_t version);
// FHDL 1 gains the two zero bytes after each font id; the links of FHDL 2
// follow the entries to their new places. On failure both are removed; 0, a
// memory or resource error, or -1.
std::int16_t UpgradeFontHandling(std::uint16_t version);
// STYL 1 becomes STYP 1 (with its tab lists) and STYT 1; 3.1 and 3.2 style
// sheets are numbered from 1. 0 or a memory or resource error.
std::int16_t UpgradeStyleSheets(std::uint16_t version);

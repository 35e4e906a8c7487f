// The fonts a print job's pages use, found page by page before the job so
// that the job can define them all once at its start (DefinePsJobFonts):
// the text part of the job's resource survey.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/spread.h"
#include "platform/fixed.h"
#include "platform/memory.h"

// Records the font pairs (font number, style) of every text box of the
// spread that meets the area (page coordinates) and prints, then adds the
// page's pairs to the job font list, each pair once per job. Only for
// PostScript output; boxes that show no characters add nothing.
void CollectPageFonts(SpreadRecord* spread, const FixedRect* area, bool postScript);
// The fonts of a page: mode 0 adds the pair (font number, style) unless it
// is there; mode 1 merges a block of NUL-terminated PostScript names that a
// placed EPS file needs (names already on the page are not added again; at
// most 65,535 are kept); mode 2 turns the names of installed fonts into
// pairs, leaving the others.
void CollectFontUsage(std::int16_t mode, std::uint16_t fontId, std::uint16_t style, Handle names);
constexpr std::size_t kMostFontNames = 65535;

// The installed font with this PostScript name: a plain name gives style
// 0; the name of a bold, italic or bold italic face gives 1, 2 or 3 unless
// a later font has it as a plain name.
bool FindFontByPostScriptName(const char* name, std::uint16_t* fontId, std::uint16_t* style);

// A font name block: a 16-bit count, then the NUL-terminated names.
std::vector<std::string> FontNameBlockNames(Handle block);
bool SetFontNameBlock(Handle block, const std::vector<std::string>& names);

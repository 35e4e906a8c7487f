// The fonts a print job's pages use, found page by page before the job so
// that the job can define them all once at its start (DefinePsJobFonts):
// the text part of the job's resource survey.
#pragma once

#include <cstdint>

#include "model/spread.h"
#include "platform/fixed.h"
#include "platform/memory.h"

// Records the font pairs (font number, style) of every text box of the
// spread that meets the area (page coordinates) and prints, then adds the
// page's pairs to the job font list, each pair once per job. Only for
// PostScript output; boxes that show no characters add nothing.
void CollectPageFonts(SpreadRecord* spread, const FixedRect* area, bool postScript);
// Mode 0 adds the pair (font number, style) to the fonts the page uses,
// unless it is there. The modes of font names that placed EPS files ask for
// (1 merges a block of names, 2 resolves them to installed fonts) come with
// the survey of EPS pictures; they do nothing yet.
void CollectFontUsage(std::int16_t mode, std::uint16_t fontId, std::uint16_t style, Handle names);

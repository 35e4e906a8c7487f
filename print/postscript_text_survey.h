// The fonts a print job's pages use, found page by page before the job so
// that the job can define them all once at its start (DefinePsJobFonts):
// the text part of the job's resource survey.
#pragma once

#include <cstdint>

#include "model/spread.h"
#include "platform/fixed.h"

// Records the font pairs (font number, style) of every text box of the
// spread that meets the area (page coordinates) and prints, then adds the
// page's pairs to the job font list, each pair once per job. Only for
// PostScript output; boxes that show no characters add nothing.
void CollectPageFonts(SpreadRecord* spread, const FixedRect* area, bool postScript);
// Adds a pair to the fonts the page uses, unless it is there.
void AddPageFontPair(std::uint16_t fontNumber, std::uint16_t style);

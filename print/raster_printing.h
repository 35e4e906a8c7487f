// Printing on a printer that takes no PostScript: the page is drawn with the
// system's drawing calls. These set up and put back the state of such a
// job: the view at the printer's resolution, colour dithering, and an
// offscreen device of the printer's depth that pictures are rendered into;
// the printer's compatibility values come from the program's settings under
// "Compatibility\NonPostScript\" and the printer's device name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/memory.h"

// A printer's compatibility value ("Color Depth", "Brush ROPS"): -1 when
// the settings hold none, and then -1 is written for it.
std::int32_t ReadPrinterCompatibilityValue(const std::string& device, const char* name);
// The depth pictures are rendered at for the printer: 1 for black-only
// output; else its "Color Depth" when positive; else the bits per pixel
// times the planes of an information context of the printer; 24 when none
// can be made.
std::int32_t RasterPrintingDepth(Handle printerRecord, bool blackOnly);

// The job's start and end (the document's printer record gives the
// printer). BeginRasterPrinting answers 1.
std::int16_t BeginRasterPrinting();
void EndRasterPrinting();
bool RasterPrintingActive();

// On a port that is not a colour port of at least 4 bits per pixel, sets
// the pen pattern of a 50 % and then of a 100 % shade (when enable is set).
void PreparePrinterPatterns(bool enable);

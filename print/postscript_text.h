// The PostScript text procedure: every string the port draws while a page
// prints to PostScript arrives here (slot 19 of the procedure table) and is
// written as a string shown at the width the screen gives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/fixed.h"
#include "platform/graphics_port.h"

// The system's extended text output: a logical position, options (2 opaque,
// 4 clipped), an optional logical rectangle, the string and the per-character
// advances in logical units (or none).
bool PsExtTextOutProc(std::int32_t h, std::int32_t v, std::uint32_t options, const ShortRect* rect, const char* text,
                      std::int32_t count, const std::int32_t* advances);

// Selects the PostScript font for the following text: the face's PostScript
// name at the two sizes; nothing is written while the same font and sizes
// are in force. True when a font was selected.
bool SetPsFont(std::int16_t fontNumber, std::int16_t face, Fixed hSize, Fixed vSize);
// Forgets the font in force (each page starts without one).
void ForgetPsFont();

// The faces the printer holds for this job. When a face is first selected
// in a printed job the printer's driver is asked to send it (the download
// escape, which sends what the printer's description does not list), and
// its name is kept; an EPS file only keeps the name. Each job starts with
// none.
bool IsResidentPsFont(const std::string& name);
void ForgetResidentPsFonts();
const std::vector<std::string>& ResidentPsFonts();
// The PostScript name the font selection takes for a family and face.
std::string PsFontName(const char* family, std::int16_t face);

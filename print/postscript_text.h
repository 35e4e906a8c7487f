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

// Makes a font current in the PostScript output: a font first used in the
// job is defined in a slot of the job's font table ("dfnt", under the name
// the procedure sets re-encode it as), then selected from its slot at the
// two sizes ("f"); the same font at other sizes is only scaled ("Z").
// Sizes 0 mean 12 points; the trap amount is written doubled. False when
// done; true when the face's PostScript name could not be found for a reason
// other than a missing font (which prints as Courier).
bool SetPsFont(std::int16_t fontNumber, std::int16_t face, Fixed hSize, Fixed vSize, bool ss = false,
               bool trapInUse = false, Fixed trapAmount = 0);
// The same for the text drawers: true when anything was written, so that
// the next text moves in full.
bool SelectPsFont(std::int16_t fontNumber, std::int16_t face, Fixed hSize, Fixed vSize);
// Defines every font of the job font list (the pairs of font number and face
// the pages were found to use) at size 1, in order, so that they keep the
// first table slots for the whole job; then the job's fonts are counted.
// Nothing when the printer's driver supplies the fonts, or when the
// preferences ask for no font table.
void DefinePsJobFonts();
// Whether the job's font list holds fonts that DefinePsJobFonts defines.
bool PsJobFontsToDefine();
// Forgets the font in force (each page starts without one).
void ForgetPsFont();
// Each page forgets the fonts defined after the job's own, and starts with
// the ss flag clear.
void ForgetPsPageFonts();
// The PostScript name of a font's face (style bit 0 bold, bit 1 italic): the
// closest face the family has, with the styles it must fake (2 bold,
// 4 italic). -192 when the family has no PostScript name: "Courier" then.
std::int16_t GetPsFontName(std::int16_t number, std::int16_t style, std::string* name, std::int16_t* synthesis);

// The faces the printer holds for this job. When a face is first selected
// in a printed job the printer's driver is asked to send it (the download
// escape, which sends what the printer's description does not list), and
// its name is kept; an EPS file only keeps the name. Each job starts with
// none.
bool IsResidentFont(const std::string& name);
void ForgetResidentPsFonts();
const std::vector<std::string>& ResidentPsFonts();
// The PostScript name a face the font table does not list goes out under.
std::string PsFontName(const char* family, std::int16_t face);

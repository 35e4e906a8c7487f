// Text runs as PostScript: the lines of a text box, handed over run by run
// (characters of one format) by the text-run drawer, are written as show
// operators spaced as composition set them, with their underline and
// strike-through. The run drawer gives what it knows of each run here.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/transform.h"

// The document's underline or strike-through values.
struct PsLineSettings {
    std::uint16_t flags = 0;  // underline: bit 10 fixed position, 11 absolute offset, 12 absolute thickness
    Fixed offset = 0, third = 0, thickness = 0;
};

struct PsTextRun {
    const char* characters = nullptr;
    std::int32_t count = 0;
    Fixed startH = 0, penH = 0, baseline = 0;
    // The format.
    std::int16_t fontNumber = 0;
    std::uint32_t style = 0;  // 1 bold, 2 italic, 4 underline, 8 outline, 16 shadow, 0x200 strike, 0x1000 word underline
    std::uint16_t colorId = 1;
    Fixed shade = 0x10000;
    // The run drawer marks a colour that is 100 % of all four process inks;
    // separated, such a run is drawn in the plate's EPS colour set-up.
    bool allInkColour = false;
    Fixed hSize = 0, vSize = 0, effectiveVSize = 0, effectiveSize = 0;
    bool plainShowForms = false;  // the font set-up allows widthshow and ashow
    bool smallCaps = false;
    // The word-space options treat 0xA0 as a space: a run that starts with
    // one is that one space.
    bool nbspIsSpace = false;
    // The string drawer gave the piece as a space (a leader fill): such a
    // non-breaking space is written even without underline or strike-through.
    bool markedSpace = false;
    bool onLine = false;  // text on a line
    // Spacing composition gave the run.
    Fixed extraPerSpace = 0, extraPerChar = 0, tracking = 0, outlineShadowExtra = 0;
    std::uint16_t runFlags = 0;  // bit 2 underline over the extra, bit 9 strike-through over it, bit 15
    Fixed extra = 0;
    // What lies behind the text: colour id 0xFFFF or bit 15 for none.
    std::uint16_t behindColorId = 0xFFFF;
    Fixed behindShade = 0x10000;
    PsLineSettings underline;
    // The document's strike-through: the heights above the baseline of up
    // to two lines, as fractions of the reference height (a second height
    // of 0 draws no second line), their thicknesses, scaled with the text
    // unless marked absolute. With the default flag, one line at a third,
    // 1 pt thick.
    bool strikeDefault = true;
    Fixed strikePosition[2] = {0x5555, 0}, strikeThickness[2] = {0x10000, 0x10000};
    bool strikeAbsolute[2] = {true, true};
    Fixed invisiblesHeight = 0;
    Fixed viewScale = 0x10000;
};

// Before and after the lines of one box; the box's text transform is
// written when it is not the identity.
void BeginPsTextBox(const TransformRecord* textTransform);
void EndPsTextBox();
void WritePsTextRun(const PsTextRun& run);

// What the text import code asks of a font before it maps characters.
//
// Used by the text filters (Get Text, Save Text).
#pragma once

#include <cstdint>

// Realises font number fontNumber of the font table in the style (bit 1
// bold, bit 2 italic) and reads its metrics: *outTrueType tells whether it is
// a TrueType font; the answer is false for a decorative family, else true
// exactly when its character set is ANSI. False for a number outside the table.
bool IsAnsiTextFont(std::int16_t fontNumber, std::int16_t style, bool* outTrueType);

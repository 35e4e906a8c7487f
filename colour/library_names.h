// Colour-library names as other programs write them (for example in EPS
// files): the abbreviations of string list 999 expanded to the library's own
// long forms, in the two forms a library colour may be named by.
#pragma once

#include <string>

// False when the name does not begin with the library prefix or is no longer
// than it. outLong is the expanded name; outShort is the same without a final
// "C", and a final "V" gives outLong a "C" after it.
bool ExpandLibraryColorName(const char* name, std::string* outShort, std::string* outLong);

// Least versions of the colour services the lists and entries stand on but do
// not own: the library models. The value encoding, the built-in models and
// the recomputation of measured values are their own files now.
#pragma once

#include <cstdint>

#include "colour/colour_list.h"
#include "colour/colour_output.h"
#include "colour/value_encoding.h"
#include "platform/four_char_code.h"

// The built-in models register themselves (their own file).
bool RegisterColorModels();
bool RegisterLibraryModels();
void ReleaseLibraryModels();

// The measured value and trap darkness of a colour are recomputed by the
// output code (RecomputeColorLab).
// The colour's best value in ZCMK, ZRGB or ZLAB components at full shade;
// false when it cannot be converted.
bool ConvertColorForInfo(Handle list, ColorId id, FourCharCode target, std::uint16_t* components);

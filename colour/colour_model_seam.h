// Least versions of the colour services the lists and entries stand on but do
// not own: the library models, and the recomputation of a colour's measured
// value and trap darkness. The value encoding and the built-in models are
// their own files now.
#pragma once

#include <cstdint>

#include "colour/colour_list.h"
#include "colour/value_encoding.h"
#include "platform/four_char_code.h"

// The built-in models register themselves (their own file).
bool RegisterColorModels();
bool RegisterLibraryModels();
void ReleaseLibraryModels();

// Recomputes the measured value and trap darkness of a colour after a change.
void RecomputeColorLab(Handle list, ColorId id);
// The colour's best value in ZCMK, ZRGB or ZLAB components at full shade;
// false when it cannot be converted.
bool ConvertColorForInfo(Handle list, ColorId id, FourCharCode target, std::uint16_t* components);

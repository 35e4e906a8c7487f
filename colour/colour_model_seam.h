// Least versions of the colour services the lists and entries stand on but do
// not own: the printable 16-bit number encoding of value strings, the
// built-in models' registration with the operations the lists ask of them
// (value strings, component counts, process inks, plate names), the
// library models, and the recomputation of a colour's measured value and trap
// darkness. The conversion and model code replaces this file whole.
#pragma once

#include <cstdint>

#include "colour/colour_list.h"
#include "platform/four_char_code.h"

bool EncodeWordArray(char* text, std::int32_t* position, std::int32_t count, const std::uint16_t* values);
bool DecodeWordArray(const char* text, std::int32_t* position, std::int32_t count, std::uint16_t* values);

bool RegisterColorModels();
bool RegisterLibraryModels();
void ReleaseLibraryModels();

// Recomputes the measured value and trap darkness of a colour after a change.
void RecomputeColorLab(Handle list, ColorId id);
// The colour's best value in ZCMK, ZRGB or ZLAB components at full shade;
// false when it cannot be converted.
bool ConvertColorForInfo(Handle list, ColorId id, FourCharCode target, std::uint16_t* components);

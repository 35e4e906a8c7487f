// Hyphenation methods that modules register (numbers 922 and 923): each
// is appended to the typography's table of registered methods, its
// languages added to the languages modules serve, and its routine handed to
// the hyphenator (typography/hyphenation_word), which finds it by the id.
#pragma once

#include <cstdint>

#include "typography/hyphenation_word.h"

using ModuleHyphenationProcedure = HyphenationRoutine;

// lowerSet and upperSet are 8 bytes each: languages 0 to 63 and 64 to 127,
// little-endian. 1 when registered; 0 when the id is registered already or
// an argument is missing.
std::uint32_t RegisterHyphenationMethod(std::uint32_t id, std::uint32_t lowestVersion, std::uint32_t version,
                                        const char* name, const std::uint8_t* lowerSet, const std::uint8_t* upperSet,
                                        ModuleHyphenationProcedure procedure);
void RegisterHyphenationHostFunctions();

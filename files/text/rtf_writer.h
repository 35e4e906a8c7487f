// The RTF writer: a range of the current text box's story saved as Rich Text
// Format, the subset the RTF reader reads, in the Windows character set.
// Called by Save Text (files/text/get_text) with a file it opened.
#pragma once

#include <cstdint>

// Writes length characters of the current text box's story from start; 0
// or the first file error (the file then holds what was written before).
std::int16_t WriteRtf(std::int16_t reference, std::uint32_t start, std::uint32_t length);

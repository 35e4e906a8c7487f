// Stories read from the other platform, their characters mapped to this
// one's set.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// Maps a story read from the other platform through table 5, leaving alone
// the runs whose bytes are not characters of the set: the fonts "Symbol" and
// the dingbats font (string 1 of list 503), the fonts named in the
// "DoNotTranslate" preference ("," or ";" between names, case ignored), and
// formats marked not to be converted. 0, or the error (then the text is as it
// was when the failure came before any stretch was mapped).
std::int16_t ConvertStoryText(Handle story);

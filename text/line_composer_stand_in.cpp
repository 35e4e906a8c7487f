// Until the per-line composer is in: the values it shares with the box composer.
#include "text/line_composer.h"

std::int32_t LineEndCode = kLineStoryEnd;
Fixed DeepestAnchoredItem = 0;

// The page export to EPS: while it runs its output mode is non-zero, which
// drawing code reads to leave out what an export must not show.
#pragma once

#include <cstdint>

extern std::int16_t EpsOutputMode;

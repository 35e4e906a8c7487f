// Stands in for path outset and inset until the stroking code provides it:
// the real definition replaces this one at link time. Distances below the
// 17-unit tolerance change nothing, as there; any other distance is refused.
#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

__attribute__((weak)) std::int16_t PathOffset(Handle path, Fixed distance, bool, std::int16_t, bool) {
    if (!path) return -109;
    return distance > -17 && distance < 17 ? 0 : -1;
}

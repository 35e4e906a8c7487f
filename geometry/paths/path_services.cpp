// Path area checks.
#include "geometry/paths/path_services.h"

#include "geometry/paths/path_segments.h"

bool IsPathAreaNegligible(Handle path) {
    const std::int64_t high = PathSignedArea(path) >> 32;
    return high >= -1 && high <= 1;
}

bool IsPathNearlyEmpty(Handle path) {
    const std::int64_t area = PathSignedArea(path);
    constexpr std::int64_t kTwoSquarePoints = std::int64_t{2} << 32;
    return area > -kTwoSquarePoints && area < kTwoSquarePoints;
}

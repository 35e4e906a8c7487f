#include "files/point_constraint.h"

#include <cstdlib>

#include "geometry/items/fixed_geometry.h"

namespace {

constexpr std::int64_t kFarthestCandidate = 0x75300000;  // 30,000 points

std::int64_t Magnitude(std::int64_t value) { return value < 0 ? -value : value; }

}  // namespace

FixedPoint ConstrainPoint(FixedPoint anchor, FixedPoint linePoint, FixedPoint point, std::uint16_t flags) {
    if (flags == 0) return point;
    const std::int32_t dv = point.v - anchor.v, dh = point.h - anchor.h;
    const std::int32_t lv = linePoint.v - anchor.v, lh = linePoint.h - anchor.h;
    if (flags & kConstrainAlongAxis) {
        if (lh == 0)
            flags = kConstrainHorizontal;
        else if (lv == 0)
            flags = kConstrainVertical;
        else if (Magnitude(dh) * Magnitude(lv) < Magnitude(lh) * Magnitude(dv))
            return {point.v, anchor.h + MulDivSaturated(dv, lh, lv)};
        else
            return {anchor.v + MulDivSaturated(dh, lv, lh), point.h};
    } else if (flags & kConstrainPerpendicular) {
        return IntersectLines(anchor, linePoint, point, FixedPoint{point.v + lh, point.h - lv});
    }
    const bool wider = Magnitude(dh) > Magnitude(dv);
    std::int64_t best = kFarthestCandidate;
    FixedPoint result = point;
    auto offer = [&](FixedPoint candidate) {
        const std::int64_t distance = Magnitude(std::int64_t(candidate.h) - point.h) +
                                      Magnitude(std::int64_t(candidate.v) - point.v);
        if (distance < best) {
            best = distance;
            result = candidate;
        }
    };
    if (flags & kConstrainDiagonal) offer(wider ? FixedPoint{anchor.v + dh, point.h} : FixedPoint{point.v, anchor.h + dv});
    if (flags & kConstrainVertical) offer({point.v, anchor.h});
    if (flags & kConstrainAntiDiagonal)
        offer(wider ? FixedPoint{anchor.v - dh, point.h} : FixedPoint{point.v, anchor.h - dv});
    if (flags & kConstrainHorizontal) offer({anchor.v, point.h});
    return result;
}

// Snapping a dragged point to a diagonal, a horizontal or vertical line, or
// a given line through an anchor: handle dragging calls it when the user
// constrains a drag.
#pragma once

#include <cstdint>

#include "platform/fixed.h"

constexpr std::uint16_t kConstrainDiagonal = 0x01;
constexpr std::uint16_t kConstrainVertical = 0x02;
constexpr std::uint16_t kConstrainAntiDiagonal = 0x04;
constexpr std::uint16_t kConstrainHorizontal = 0x08;
constexpr std::uint16_t kConstrainAlongAxis = 0x10;
constexpr std::uint16_t kConstrainPerpendicular = 0x20;

// The constrained point; with flags but no candidate within 30,000 points
// (or none of the six bits) the dragged point itself.
FixedPoint ConstrainPoint(FixedPoint anchor, FixedPoint linePoint, FixedPoint point, std::uint16_t flags);

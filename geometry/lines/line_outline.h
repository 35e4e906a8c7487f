// Straight lines with arrowheads and feathers: the outline polygon of a line
// built from width-scaled polygon templates whose tips land exactly on the
// line's end points and whose shaft is exactly the line width.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/transform.h"

// Arrowhead styles: what the start (A) and the end (B) carry.
constexpr int16_t kArrowNone = 0;
constexpr int16_t kArrowAtEnd = 1;
constexpr int16_t kArrowAtStart = 2;
constexpr int16_t kFeathersThenArrow = 3;
constexpr int16_t kArrowThenFeathers = 4;
constexpr int16_t kArrowsAtBothEnds = 5;

// At most 16 template points plus the closing copy.
constexpr int32_t kLineOutlineCapacity = 17;

struct LineOutlineInput {
  FixedPoint start;  // A
  FixedPoint end;    // B
  Fixed width;       // 0 is a hairline
  int16_t style;     // 0 to 5
  const TransformRecord* transform;  // none, or the item's transform when it is not the identity
  Fixed viewScale;
  int16_t outputMode;  // 0 or below: screen, offscreen, system printing; device pixel minimum applies
};

// The template of a style for a width: ids 1 to 12, as stored.
int16_t LineTemplateId(int16_t style, Fixed width);
// Writes the outline in page coordinates; the last point repeats the first.
// Answers the point count (0 for a style outside 0 to 5).
int16_t LineOutlinePolygon(const LineOutlineInput& line, FixedPoint* out);

// Free horizontal spans for text beside the runaround areas of items: once
// per column an edge table of the obstacles is built, and each line asks
// for a stretch at least as wide as it needs over the whole height of its
// band, at its position or lower. Called by the line composer. One wrap
// state exists program-wide and is kept between queries as a cache.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

// The band of every span found for boxes whose text runs through every free
// span of a line.
#pragma pack(push, 2)
struct WrapSpanListHeader {
  std::uint16_t capacity;   // 10 at creation, growing by 10
  std::uint16_t count;
  std::uint16_t nextSpan;   // the span the line's next piece goes into
  Fixed bandHeight;
  Fixed bandTop;
};
struct WrapSpanEntry {
  Fixed left;
  Fixed width;
};
#pragma pack(pop)
static_assert(sizeof(WrapSpanListHeader) == 14);

// Minimum width of a span worth recording in the span list: 12 pt.
constexpr Fixed kWrapMinimumSpan = 0xC0000;

// runaroundKind is a ShapeRegion kind (2: the handle is a path; any other
// kind has no obstacles here). shape is the box shape path or 0.
void BuildWrapEdges(std::uint16_t runaroundKind, Handle runaround, Fixed columnLeft, Fixed columnRight,
                    Fixed columnDepth, Handle shape, Fixed leftIndent, Fixed rightIndent, bool multiSpan);
void DisposeWrapEdges();
// The bytes the kept wrap state holds (its area and shape copies and the
// obstacle path); 0 when none is kept. DisposeWrapEdges frees them.
std::int32_t WrapCacheSize();
// The width of the span found (0 when none); *heightInTopOut passes the band
// height and receives the span's top, *minWidthInLeftOut the minimum width
// and receives its left.
Fixed FindFreeSpan(Fixed top, Fixed* heightInTopOut, Fixed* minWidthInLeftOut, Fixed leftInset, Fixed rightInset,
                   bool insetFlag);
void DisposeWrapSpanList();
// The span list of the last query (0 without multi-span wrapping).
Handle GetWrapSpanList();

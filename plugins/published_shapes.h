// Item outlines, areas and transforms in the published forms of the older
// module interface: polygons of straight figures, areas that are a path or
// a region, transforms with a 32-bit kind.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "platform/memory.h"
#include "platform/transform.h"
#include "vennar_published_records.h"

// A flattened copy of the path as a published polygon in destination: 0,
// the memory error, or -50 for a figure of more points than its 16-bit
// size can count (nothing is made for it; the figures before it stay).
std::int16_t PolygonFromPath(Handle path, Handle destination);
// The published polygon as a path in destination (header flags 0x8020);
// -50 for a polygon whose counts or figure sizes pass their handles, the
// destination then unchanged.
std::int16_t PathFromPolygon(Handle polygon, Handle destination);
// Frees a published polygon and its figures.
void DisposePublishedPolygon(Handle polygon);

// The first figure of the path as a published figure in *out, for polygon
// boxes: a flattened copy of the path has its overlaps resolved (even-odd)
// and its later figures joined into the first, which then outlines the
// whole area. 0, the memory error, or -50 for a figure of more points than
// its 16-bit size counts; *out is left as it was for a path without
// figures, one that is no valid path record, and on every error. The copy
// is freed in every case.
std::int16_t SubPolygonFromPath(Handle path, Handle* out);
// The published polygon as a path copied into the given path handle: the
// errors of PathFromPolygon, the path then unchanged.
std::int16_t CopyPathFromPolygon(Handle polygon, Handle path);
// Exact copies of a path into the destination, the second flattened
// (flatness 1.0); both recompute the bounds. An empty handle takes the
// copy. -50 for a source that is no valid path record or a destination
// that is no handle (the destination then unchanged), or the memory error.
std::int16_t CopyPath(Handle path, Handle destination);
std::int16_t CopyPathFlattened(Handle path, Handle destination);

// A published area is a path handle or a system/draw region. Which one the
// id names is asked of the memory layer and of the drawing layer: a handle
// holding a valid path record whose first word has bit 15 set is a path, a
// region object a region; 0 is an empty path; anything else is refused
// (-50) and the destination left as it was. A destination of no kind takes
// a copy; one of the other kind is refused with -1. A copy memory cannot
// hold answers the memory error.
constexpr std::int16_t kErrorAreaKindMismatch = -1;
std::int16_t AreaFromPublished(std::uint32_t published, ShapeRegion* destination);
// A path area is copied and flattened into the destination handle; a
// region area into the destination region. -50 for a destination of the
// other kind or one the copy cannot go into, nothing then changed.
std::int16_t PublishArea(const ShapeRegion& area, std::uint32_t destination);

// The transform's 16-bit kind is widened to 32 bits; inward the low 16
// bits are taken.
void PublishTransform(const TransformRecord& transform, PublishedTransform* out);
void TransformFromPublished(const PublishedTransform& published, TransformRecord* out);

// The text drawing state as the older interface lends it to modules: the
// transform, then two 32-bit values and a byte.
// Not built: text display's own drawing state block; until text display
// keeps one, the state modules hand back is kept by the older interface.
struct TextDrawingStateBlock {
    TransformRecord transform{};
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::uint8_t flag = 0;
};
void PublishTransformBlock(const TextDrawingStateBlock& block, PublishedTransformBlock* out);
void TransformBlockFromPublished(const PublishedTransformBlock& published, TextDrawingStateBlock* out);

// Draws one figure of a published polygon with the current pen of the
// current port, each point through the transform when one is given. In fixed
// mode the pen moves in page coordinates less 1.0; otherwise a coordinate
// reaching the figure's right or bottom bound is pulled back to 1.0 inside
// it and the point rounded to whole pixels. In segment mode each segment is
// drawn on its own and the pen is left as it was. A handle that holds no
// figure (its size word past the handle, or not 18 + 8 per point) draws
// nothing.
void DrawPublishedPolygon(Handle figure, const TransformRecord* transform, std::int32_t fixedMode,
                          std::int32_t segmentMode);

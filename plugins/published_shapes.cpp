#include "plugins/published_shapes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_join.h"
#include "geometry/paths/path_record.h"
#include "platform/graphics_port.h"
#include "plugins/published_records.h"
#include "system/draw/draw.h"

namespace {

std::int16_t RoundToPoint(Fixed value) { return static_cast<std::int16_t>((static_cast<std::int64_t>(value) + 0x8000) >> 16); }

std::int16_t MemoryErrorOr(std::int16_t fallback) {
    const std::int16_t error = GetMemoryError();
    return error ? error : fallback;
}

// Sizes a handle, empty or not; false when memory ran out.
bool SizeHandle(Handle h, std::int32_t size) {
    if (GetHandleSize(h) <= 0) {
        ReallocateHandleData(h, size);
        return GetHandleSize(h) == size || size == 0;
    }
    return ResizeHandle(h, size);
}

bool IsPathHandle(std::uint32_t id) {
    const std::int32_t size = GetHandleSize(id);
    if (size < kPathHeaderSize) return false;
    std::uint16_t first = 0;
    std::memcpy(&first, DerefHandle(id), 2);
    return (first & 0x8000) != 0 && ValidatePathRecord(id) == 0;
}

}  // namespace

namespace {

// A published figure of one sub-path of a flattened path in a new handle:
// 0, -50 for more points than the figure's 16-bit size counts (nothing is
// made), or the memory error.
std::int16_t NewFigureOfSubPath(Handle flat, std::int16_t index, Handle* out) {
    const SubPathRecord* sub = PathSubPath(flat, index);
    const std::int32_t points = sub ? std::max<std::int16_t>(sub->pointCount, 0) : 0;
    // The figure's size is a signed 16-bit count of bytes.
    if (points > kMostPublishedFigurePoints) return kErrorBadPublishedRecord;
    std::vector<FixedPoint> copied(static_cast<std::size_t>(points));
    FixedRect b = {0x7FFFFFFF, 0x7FFFFFFF, static_cast<Fixed>(0x80000000), static_cast<Fixed>(0x80000000)};
    for (std::int32_t k = 0; k < points; k++) {
        copied[k] = PathGetPoint(flat, index, static_cast<std::int16_t>(k));
        b.top = std::min(b.top, copied[k].v);
        b.left = std::min(b.left, copied[k].h);
        b.bottom = std::max(b.bottom, copied[k].v);
        b.right = std::max(b.right, copied[k].h);
    }
    if (points == 0) b = {0, 0, 0, 0};
    const std::int32_t size = static_cast<std::int32_t>(sizeof(PublishedSubPolygon)) + 8 * points;
    Handle figure = AllocateHandleClear(size);
    if (figure == kNoHandle) return MemoryErrorOr(kMemoryFull);
    auto* header = DerefHandleAs<PublishedSubPolygon>(figure);
    header->size = static_cast<std::int16_t>(size);
    header->bounds[0] = b.top;
    header->bounds[1] = b.left;
    header->bounds[2] = b.bottom;
    header->bounds[3] = b.right;
    if (points) std::memcpy(header + 1, copied.data(), 8 * static_cast<std::size_t>(points));
    *out = figure;
    return 0;
}

}  // namespace

std::int16_t PolygonFromPath(Handle path, Handle destination) {
    Handle flat = NewEmptyPath();
    if (flat == kNoHandle) return MemoryErrorOr(kMemoryFull);
    PathCopyInto(path, flat);
    if (GetPathError() == 0) FlattenPathInPlace(flat);
    if (GetPathError() != 0) {
        FreeHandle(flat);
        return kMemoryFull;
    }
    UpdatePathBounds(flat);
    const PathRecord* record = PathData(flat);
    const std::int16_t count = record ? std::max<std::int16_t>(record->subPathCount, 0) : 0;
    if (!SizeHandle(destination, static_cast<std::int32_t>(sizeof(PublishedPolygon)) + 4 * count)) {
        FreeHandle(flat);
        return MemoryErrorOr(kMemoryFull);
    }
    auto* polygon = DerefHandleAs<PublishedPolygon>(destination);
    std::memset(polygon, 0, sizeof(PublishedPolygon) + 4 * static_cast<std::size_t>(count));
    polygon->count = count;
    if (record) {
        polygon->bounds[0] = RoundToPoint(record->bounds.left);
        polygon->bounds[1] = RoundToPoint(record->bounds.top);
        polygon->bounds[2] = RoundToPoint(record->bounds.right);
        polygon->bounds[3] = RoundToPoint(record->bounds.bottom);
    }
    for (std::int16_t i = 0; i < count; i++) {
        Handle figure = kNoHandle;
        if (const std::int16_t error = NewFigureOfSubPath(flat, i, &figure)) {
            FreeHandle(flat);
            return error;
        }
        auto* handles = reinterpret_cast<std::uint32_t*>(DerefHandleAs<PublishedPolygon>(destination) + 1);
        handles[i] = figure;
    }
    FreeHandle(flat);
    return 0;
}

std::int16_t SubPolygonFromPath(Handle path, Handle* out) {
    if (!out || path == kNoHandle || ValidatePathRecord(path) != 0 || PathData(path)->subPathCount <= 0) return 0;
    Handle work = NewEmptyPath();
    if (work == kNoHandle) return MemoryErrorOr(kMemoryFull);
    PathCopyInto(path, work);
    if (GetPathError() == 0) FlattenPathInPlace(work);
    if (GetPathError() != 0) {
        FreeHandle(work);
        return kMemoryFull;
    }
    // Overlapping figures become one area by the even-odd rule, holes
    // running against their outlines so that the figure fills alike under
    // either fill rule; then the later figures are bridged into the first,
    // which outlines it all.
    std::int16_t error = NormalizePath(&work, kNormalizeEvenOdd, false, true);
    if (error == kMemoryFull) {
        FreeHandle(work);
        return error;
    }
    error = 0;
    if (work != kNoHandle && ValidatePathRecord(work) == 0 && PathData(work)->subPathCount > 0) {
        JoinSubPathsIntoOne(work);
        Handle figure = kNoHandle;
        error = NewFigureOfSubPath(work, 0, &figure);
        if (error == 0) *out = figure;
    }
    if (work != kNoHandle) FreeHandle(work);
    return error;
}

std::int16_t PathFromPolygon(Handle polygon, Handle destination) {
    // Everything the module's handles say is checked against their sizes
    // before the destination is touched.
    const std::int32_t size = GetHandleSize(polygon);
    if (size < static_cast<std::int32_t>(sizeof(PublishedPolygon))) return kErrorBadPublishedRecord;
    const auto* header = DerefHandleAs<const PublishedPolygon>(polygon);
    const std::int32_t count = header->count;
    if (count < 0 || static_cast<std::int32_t>(sizeof(PublishedPolygon)) + 4 * count > size)
        return kErrorBadPublishedRecord;
    const auto* handles = reinterpret_cast<const std::uint32_t*>(header + 1);
    std::vector<std::int32_t> points(static_cast<std::size_t>(count));
    std::int64_t total = 0;
    for (std::int32_t i = 0; i < count; i++) {
        const std::int32_t figureSize = GetHandleSize(handles[i]);
        if (figureSize < static_cast<std::int32_t>(sizeof(PublishedSubPolygon))) return kErrorBadPublishedRecord;
        const std::int32_t declared = DerefHandleAs<const PublishedSubPolygon>(handles[i])->size;
        if (declared < 18 || (declared - 18) % 8 != 0 || declared > figureSize) return kErrorBadPublishedRecord;
        points[i] = (declared - 18) / 8;
        total += points[i];
    }
    const std::int64_t pathSize = kPathHeaderSize + 24 * static_cast<std::int64_t>(count) + 8 * total;
    if (pathSize > 0x7FFFFFFF) return kErrorBadPublishedRecord;
    if (!SizeHandle(destination, static_cast<std::int32_t>(pathSize))) return MemoryErrorOr(kMemoryFull);
    auto* bytes = DerefHandleAs<std::uint8_t>(destination);
    std::memset(bytes, 0, static_cast<std::size_t>(pathSize));
    auto* record = reinterpret_cast<PathRecord*>(bytes);
    record->flags = kPathCreated | kPathClosed;
    record->subPathCount = static_cast<std::int16_t>(count);
    std::uint32_t at = kPathHeaderSize + 4 * static_cast<std::uint32_t>(count);
    for (std::int32_t i = 0; i < count; i++) {
        std::memcpy(bytes + kPathHeaderSize + 4 * i, &at, 4);
        auto* sub = reinterpret_cast<SubPathRecord*>(bytes + at);
        sub->flags = 0;
        sub->pointCount = static_cast<std::int16_t>(points[i]);
        const auto* figure = DerefHandleAs<const PublishedSubPolygon>(handles[i]);
        std::memcpy(sub + 1, figure + 1, 8 * static_cast<std::size_t>(points[i]));
        at += kSubPathHeaderSize + 8 * static_cast<std::uint32_t>(points[i]);
    }
    return 0;
}

void DisposePublishedPolygon(Handle polygon) {
    if (GetHandleSize(polygon) >= static_cast<std::int32_t>(sizeof(PublishedPolygon))) {
        const auto* header = DerefHandleAs<const PublishedPolygon>(polygon);
        const std::int32_t room = (GetHandleSize(polygon) - static_cast<std::int32_t>(sizeof(PublishedPolygon))) / 4;
        const auto* handles = reinterpret_cast<const std::uint32_t*>(header + 1);
        for (std::int32_t i = 0; i < std::min<std::int32_t>(header->count, room); i++) FreeHandle(handles[i]);
    }
    FreeHandle(polygon);
}

std::int16_t CopyPathFromPolygon(Handle polygon, Handle path) {
    if (path == kNoHandle) return kErrorBadPublishedRecord;
    Handle made = NewEmptyPath();
    if (made == kNoHandle) return MemoryErrorOr(kMemoryFull);
    std::int16_t error = PathFromPolygon(polygon, made);
    if (error == 0) error = CopyPath(made, path);
    FreeHandle(made);
    return error;
}

std::int16_t CopyPath(Handle path, Handle destination) {
    if (path == kNoHandle || destination == kNoHandle || ValidatePathRecord(path) != 0)
        return kErrorBadPublishedRecord;
    // An empty or short handle is first made as large as a path header, so
    // that the copy can go in; an id that names no handle is refused.
    if (GetHandleSize(destination) < kPathHeaderSize && !SizeHandle(destination, kPathHeaderSize))
        return GetMemoryError() == kMemoryFull ? kMemoryFull : kErrorBadPublishedRecord;
    PathCopyInto(path, destination);
    // A copy that could not be made leaves the destination empty.
    if (GetPathError() != 0) return kMemoryFull;
    UpdatePathBounds(destination);
    return 0;
}

std::int16_t CopyPathFlattened(Handle path, Handle destination) {
    if (const std::int16_t error = CopyPath(path, destination)) return error;
    FlattenPathInPlace(destination);
    if (GetPathError() != 0) return kMemoryFull;
    UpdatePathBounds(destination);
    return 0;
}

std::int16_t AreaFromPublished(std::uint32_t published, ShapeRegion* destination) {
    if (!destination) return kErrorBadPublishedRecord;
    ShapeRegion source;
    if (published == 0 || IsPathHandle(published)) {
        source.kind = kShapeRegionPath;
    } else if (sys::GetDrawingObjectKind(published) == sys::kObjectRegion) {
        source.kind = kShapeRegionSystem;
    } else {
        return kErrorBadPublishedRecord;
    }
    source.handle = published;
    const std::uint16_t kind = destination->kind & 0xFF;
    if (kind != kShapeRegionNone && kind != source.kind) return kErrorAreaKindMismatch;
    if (published == 0) {
        if (kind == kShapeRegionPath) MakePathEmpty(destination->handle);
        return 0;
    }
    // A copy that memory could not hold is no area.
    if (kind == kShapeRegionNone) {
        *destination = DuplicateShapeRegion(source);
        if ((destination->kind & 0xFF) == kShapeRegionNone) return MemoryErrorOr(kMemoryFull);
    } else {
        CopyShapeRegionInto(source, destination);
        if (source.kind == kShapeRegionPath && GetPathError() != 0) return kMemoryFull;
    }
    if ((destination->kind & 0xFF) == kShapeRegionPath) UpdatePathBounds(destination->handle);
    return 0;
}

std::int16_t PublishArea(const ShapeRegion& area, std::uint32_t destination) {
    // The destination must be of the area's kind: a region object takes a
    // region, a handle (never a region) a path.
    const bool regionDestination = sys::GetDrawingObjectKind(destination) == sys::kObjectRegion;
    if ((area.kind & 0xFF) == kShapeRegionPath) {
        if (regionDestination) return kErrorBadPublishedRecord;
        return CopyPathFlattened(area.handle, destination);
    }
    if ((area.kind & 0xFF) == kShapeRegionSystem) {
        if (!regionDestination) return kErrorBadPublishedRecord;
        if (sys::CombineRegions(destination, area.handle, 0, sys::kCombineCopy) == sys::kRegionError)
            return kErrorBadPublishedRecord;
        return 0;
    }
    return kErrorBadPublishedRecord;
}

void PublishTransform(const TransformRecord& t, PublishedTransform* out) {
    *out = {t.kind, t.a, t.b, t.c, t.d, t.tx, t.ty};
}

void TransformFromPublished(const PublishedTransform& p, TransformRecord* out) {
    *out = {static_cast<std::int16_t>(p.kind & 0xFFFF), p.a, p.b, p.c, p.d, p.tx, p.ty};
}

void PublishTransformBlock(const TextDrawingStateBlock& block, PublishedTransformBlock* out) {
    PublishedTransform transform{};
    PublishTransform(block.transform, &transform);
    PublishedTransformBlock published{};
    std::memcpy(&published, &transform, sizeof transform);
    published.first = block.first;
    published.second = block.second;
    published.flag = block.flag;
    published.padding = 0;
    std::memcpy(out, &published, sizeof published);
}

void TransformBlockFromPublished(const PublishedTransformBlock& published, TextDrawingStateBlock* out) {
    PublishedTransformBlock copy;
    std::memcpy(&copy, &published, sizeof copy);
    PublishedTransform transform;
    std::memcpy(&transform, &copy, sizeof transform);
    TransformFromPublished(transform, &out->transform);
    out->first = copy.first;
    out->second = copy.second;
    out->flag = copy.flag;
}

namespace {

constexpr Fixed kOnePoint = 65536;

std::int16_t ToPixel(Fixed value) { return static_cast<std::int16_t>((static_cast<std::int64_t>(value) + 0x8000) >> 16); }

}  // namespace

void DrawPublishedPolygon(Handle figure, const TransformRecord* transform, std::int32_t fixedMode,
                          std::int32_t segmentMode) {
    constexpr auto kHeader = static_cast<std::int32_t>(sizeof(PublishedSubPolygon));
    if (figure == kNoHandle) return;
    const std::int32_t handleSize = GetHandleSize(figure);
    if (handleSize < kHeader) return;
    PublishedSubPolygon header;
    std::memcpy(&header, DerefHandle(figure), sizeof header);
    if (header.size < kHeader || header.size > handleSize || (header.size - kHeader) % 8 != 0) return;
    const std::int32_t count = (header.size - kHeader) / 8;
    if (count == 0) return;
    const std::uint8_t state = GetHandleState(figure);
    LockHandle(figure);
    const auto* bytes = DerefHandleAs<const std::uint8_t>(figure) + kHeader;
    const Fixed bottom = header.bounds[2], right = header.bounds[3];
    auto pointAt = [&](std::int32_t i) {
        FixedPoint p;
        std::memcpy(&p, bytes + 8 * i, sizeof p);
        if (transform) p = TransformPoint(p.v, p.h, transform);
        return p;
    };
    auto moveTo = [&](FixedPoint p, bool line) {
        if (fixedMode) {
            if (line) DrawLineToFixed(p.h - kOnePoint, p.v - kOnePoint);
            else MovePenToFixed(p.h - kOnePoint, p.v - kOnePoint);
            return;
        }
        if (p.h >= right) p.h = right - kOnePoint;
        if (p.v >= bottom) p.v = bottom - kOnePoint;
        if (line) DrawLineTo(ToPixel(p.h), ToPixel(p.v));
        else MovePenTo(ToPixel(p.h), ToPixel(p.v));
    };
    if (segmentMode) {
        PenState saved;
        GetPenState(&saved);
        for (std::int32_t i = 1; i < count; i++) {
            moveTo(pointAt(i - 1), false);
            moveTo(pointAt(i), true);
        }
        SetPenState(&saved);
    } else {
        moveTo(pointAt(0), false);
        for (std::int32_t i = 1; i < count; i++) moveTo(pointAt(i), true);
    }
    SetHandleState(figure, state);
}

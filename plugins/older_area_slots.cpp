#include "plugins/older_area_slots.h"

#include <cstring>

#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/regions/mask_tracing.h"
#include "geometry/regions/path_regions.h"
#include "geometry/regions/shape_region.h"
#include "geometry/stroke/path_offset.h"
#include "model/item.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_shapes.h"
#include "pictures/transformed_drawing.h"
#include "platform/fixed.h"
#include "platform/fixed_polygon.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "platform/transform.h"
#include "plugins/item_entries.h"
#include "plugins/published_copies.h"
#include "plugins/published_records.h"
#include "plugins/published_shapes.h"
#include "system/draw/draw.h"
#include "vennar_published_records.h"

namespace {

// Modules pass every argument as a full register: each is cut to its width.
using Arg = std::uintptr_t;
Fixed FixedArg(Arg value) { return static_cast<Fixed>(static_cast<std::uint32_t>(value)); }
std::int16_t Short(Arg value) { return static_cast<std::int16_t>(value); }
Handle HandleArg(Arg value) { return static_cast<Handle>(value); }
template <typename T>
T* At(Arg address) {
    return reinterpret_cast<T*>(address);
}
std::uintptr_t Flag(bool value) { return value ? 1 : 0; }
std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Whole pixels of a Fixed value: + 0.5, integer part.
std::int16_t RoundFixed(Fixed value) {
    return static_cast<std::int16_t>((static_cast<std::int64_t>(value) + 0x8000) >> 16);
}

// ---- Paths ---------------------------------------------------------------------

// A working copy of a module's path; 0 for a handle that holds no usable path
// record (nothing is then done with it) or when memory runs out.
Handle WorkingCopy(Handle path) {
    if (path == kNoHandle || ValidatePathRecord(path) != 0) return kNoHandle;
    Handle copy = NewEmptyPath();
    if (copy == kNoHandle) return kNoHandle;
    if (CopyPath(path, copy) != 0) {
        FreeHandle(copy);
        return kNoHandle;
    }
    return copy;
}

// The working path back into the module's handle, without curves.
void WriteBackFlattened(Handle work, Handle destination) { CopyPathFlattened(work, destination); }

// A new path handle holding a flattened copy of the value; 0 when memory
// runs out.
Handle NewFlattenedCopy(Handle value) {
    Handle made = NewEmptyPath();
    if (made == kNoHandle) return kNoHandle;
    WriteBackFlattened(value, made);
    return made;
}

// The empty path record of a module's new path: flags 0x8000, no sub-paths,
// bounds 0, 0, -1, -1.
Handle MakeNewPathHandle() {
    Handle path = AllocateHandle(kPathHeaderSize);
    if (path == kNoHandle) return kNoHandle;
    PathRecord record{};
    record.flags = kPathCreated;
    record.subPathCount = 0;
    record.bounds = FixedRect{0, 0, static_cast<Fixed>(0xFFFFFFFF), static_cast<Fixed>(0xFFFFFFFF)};
    std::memcpy(DerefHandle(path), &record, sizeof record);
    return path;
}

// ---- Transforms ----------------------------------------------------------------

// The module's transform as a local record; null for a null pointer.
const TransformRecord* LocalTransform(Arg published, TransformRecord* local) {
    if (published == 0) return nullptr;
    PublishedTransform copy;
    std::memcpy(&copy, At<const void>(published), sizeof copy);
    TransformFromPublished(copy, local);
    return local;
}

std::uintptr_t StoreTransform(const TransformRecord& transform, Arg published) {
    if (published == 0) return 0;
    PublishedTransform copy;
    PublishTransform(transform, &copy);
    std::memcpy(At<void>(published), &copy, sizeof copy);
    return published;
}

// ---- Published polygons --------------------------------------------------------

// A figure handle whose size word names whole points inside the handle.
bool IsWholeFigure(Handle figure) {
    constexpr auto kHeader = static_cast<std::int32_t>(sizeof(PublishedSubPolygon));
    if (figure == kNoHandle) return false;
    const std::int32_t handleSize = GetHandleSize(figure);
    if (handleSize < kHeader) return false;
    std::int16_t size = 0;
    std::memcpy(&size, DerefHandle(figure), sizeof size);
    return size >= kHeader && size <= handleSize && (size - kHeader) % 8 == 0;
}

// A path made from a figure by the polygon-to-path routine; none for a
// figure whose size passes its handle (the slot then makes nothing).
Handle PathOfFigure(Handle figure, Arg transform, Arg viewScale, Arg mode) {
    if (!IsWholeFigure(figure)) return kNoHandle;
    TransformRecord local;
    return PolygonToPath(figure, LocalTransform(transform, &local), static_cast<std::uint32_t>(viewScale) != 0,
                         static_cast<std::uint32_t>(mode) != 0);
}

// An integer polygon {16-bit size 10 + 4n, left, top, right, bottom, n
// points {h, v}} as a figure of Fixed values; 0 when it passes its handle or
// memory runs out.
Handle FigureOfIntegerPolygon(Handle polygon) {
    if (polygon == kNoHandle) return kNoHandle;
    const std::int32_t handleSize = GetHandleSize(polygon);
    if (handleSize < 10) return kNoHandle;
    const auto* bytes = DerefHandleAs<const std::uint8_t>(polygon);
    std::int16_t words[5];
    std::memcpy(words, bytes, sizeof words);
    const std::int32_t size = words[0];
    if (size < 10 || size > handleSize || (size - 10) % 4 != 0) return kNoHandle;
    const std::int32_t count = (size - 10) / 4;
    const std::int32_t figureSize = static_cast<std::int32_t>(sizeof(PublishedSubPolygon)) + 8 * count;
    if (figureSize > 0x7FFF) return kNoHandle;
    Handle figure = AllocateHandleClear(figureSize);
    if (figure == kNoHandle) return kNoHandle;
    bytes = DerefHandleAs<const std::uint8_t>(polygon);
    auto* out = DerefHandleAs<std::uint8_t>(figure);
    const auto whole = [](std::int16_t value) { return static_cast<Fixed>(static_cast<std::uint32_t>(value) << 16); };
    const std::int16_t header = static_cast<std::int16_t>(figureSize);
    const Fixed bounds[4] = {whole(words[2]), whole(words[1]), whole(words[4]), whole(words[3])};
    std::memcpy(out, &header, 2);
    std::memcpy(out + 2, bounds, sizeof bounds);
    for (std::int32_t i = 0; i < count; i++) {
        std::int16_t hv[2];
        std::memcpy(hv, bytes + 10 + 4 * i, sizeof hv);
        const Fixed point[2] = {whole(hv[1]), whole(hv[0])};
        std::memcpy(out + sizeof(PublishedSubPolygon) + 8 * i, point, sizeof point);
    }
    return figure;
}

// ---- Areas ---------------------------------------------------------------------

// The kind of a module's area: a path for 0 and for a handle whose first
// word has bit 15 set, a region for a region object; 0 for anything else.
std::uint16_t AreaKind(std::uint32_t area) {
    if (area == 0) return kShapeRegionPath;
    if (GetHandleSize(area) >= 2) {
        std::uint16_t first = 0;
        std::memcpy(&first, DerefHandle(area), sizeof first);
        if (first & 0x8000) return kShapeRegionPath;
    }
    if (sys::GetDrawingObjectKind(area) == sys::kObjectRegion) return kShapeRegionSystem;
    return kShapeRegionNone;
}

// A temporary copy of the module's area, owned by the slot; kind 0 when the
// value is no area or memory runs out.
class TemporaryArea {
public:
    explicit TemporaryArea(Arg area) {
        const auto id = static_cast<std::uint32_t>(area);
        if (id == 0) {
            shape_ = ShapeRegion{kShapeRegionPath, 0, NewEmptyPath()};
            if (shape_.handle == kNoHandle) shape_ = {};
            return;
        }
        if (AreaFromPublished(id, &shape_) != 0) DisposeShapeRegion(&shape_);
    }
    // An empty temporary of a kind.
    static TemporaryArea Empty(std::uint16_t kind) {
        TemporaryArea made;
        if (kind == kShapeRegionPath) made.shape_ = ShapeRegion{kShapeRegionPath, 0, NewEmptyPath()};
        else if (kind == kShapeRegionSystem) made.shape_ = ShapeRegion{kShapeRegionSystem, 0, sys::NewRectRegion(0, 0, 0, 0)};
        if (made.shape_.handle == 0) made.shape_ = {};
        return made;
    }
    TemporaryArea(TemporaryArea&& other) noexcept : shape_(other.shape_) { other.shape_ = {}; }
    TemporaryArea& operator=(TemporaryArea&& other) noexcept {
        if (this != &other) Adopt(other.shape_);
        other.shape_ = {};
        return *this;
    }
    TemporaryArea(const TemporaryArea&) = delete;
    TemporaryArea& operator=(const TemporaryArea&) = delete;
    ~TemporaryArea() { DisposeShapeRegion(&shape_); }

    bool valid() const { return ShapeRegionKind(shape_) != kShapeRegionNone; }
    std::uint16_t kind() const { return ShapeRegionKind(shape_); }
    ShapeRegion& shape() { return shape_; }
    // Takes the value over from a host operation that made a new one.
    void Adopt(ShapeRegion made) {
        DisposeShapeRegion(&shape_);
        shape_ = made;
    }

private:
    TemporaryArea() = default;
    ShapeRegion shape_{};
};

// The value into the module's area, which must be of the value's kind (a
// path into a path handle, a region into a region).
bool PublishInto(TemporaryArea& value, Arg area) {
    const auto id = static_cast<std::uint32_t>(area);
    if (!value.valid() || id == 0 || AreaKind(id) != value.kind()) return false;
    return PublishArea(value.shape(), id) == 0;
}

// A region value becomes a path: the region traced into a path (tolerance
// 2.0, smoothing 9.0) and freed.
void RegionValueToPath(TemporaryArea& value) {
    if (value.kind() != kShapeRegionSystem) return;
    const MaskTracingOptions options{2 * kFixedOne, 9 * kFixedOne};
    Handle traced = RegionToPath(value.shape().handle, &options, false);
    if (traced == kNoHandle) traced = NewEmptyPath();
    value.Adopt(traced ? ShapeRegion{kShapeRegionPath, 0, traced} : ShapeRegion{});
}

// A new module area holding the value: an empty path or region (0, 0, 0, 0)
// of the value's kind with the value copied in; 0 when it cannot be made.
std::uintptr_t NewAreaOf(TemporaryArea& value) {
    std::uint32_t made = 0;
    if (value.kind() == kShapeRegionPath) made = MakeNewPathHandle();
    else if (value.kind() == kShapeRegionSystem) made = sys::NewRectRegion(0, 0, 0, 0);
    if (made == 0) return 0;
    if (PublishArea(value.shape(), made) != 0) {
        if (value.kind() == kShapeRegionPath) FreeHandle(made);
        else sys::DeleteDrawingObject(made);
        return 0;
    }
    return made;
}

std::uintptr_t NewEmptyPathArea() {
    TemporaryArea empty = TemporaryArea::Empty(kShapeRegionPath);
    return empty.valid() ? NewAreaOf(empty) : 0;
}

// A set operation: a and b taken as temporaries, the result into a third
// of a's kind, then into the module's result area.
using AreaSetOperation = bool (*)(ShapeRegion*, ShapeRegion*, ShapeRegion*);
template <AreaSetOperation Operation>
std::uintptr_t AreaSetSlot(Arg a, Arg b, Arg result) {
    TemporaryArea first(a), second(b);
    if (!first.valid() || !second.valid()) return 0;
    TemporaryArea out = TemporaryArea::Empty(first.kind());
    if (!out.valid()) return 0;
    const bool any = Operation(&first.shape(), &second.shape(), &out.shape());
    PublishInto(out, result);
    return static_cast<std::uint8_t>(any);
}

std::uintptr_t RegionFromPathSlot(Arg path) {
    Handle work = WorkingCopy(HandleArg(path));
    if (work == kNoHandle) return 0;
    const sys::DrawObject region = CreatePathRegion(work, nullptr, false);
    FreeHandle(work);
    return region;
}

// An item's content area: the area inside its frame; an empty path for
// lines and hidden shapes.
// The item comes through ReferencedItem: a copy's address names its item.
std::uintptr_t MakeItemAreaSlot(Arg reference) {
    ItemRecord* item = ReferencedLiveItem(reference);
    if (!item) return 0;
    const bool skipped = ShapeInMask(item->shape, kLineShapeMask) || item->shape == kShapePathBoxHidden ||
                         item->shape == kShapePathLineHidden;
    TemporaryArea value = TemporaryArea::Empty(kShapeRegionPath);
    if (!skipped) value.Adopt(GetItemInnerShape(item, kShapeWantPath));
    if (!value.valid()) value = TemporaryArea::Empty(kShapeRegionPath);
    RegionValueToPath(value);
    return NewAreaOf(value);
}

std::uintptr_t CopyAreaSlot(Arg source, Arg destination) {
    TemporaryArea value(source);
    PublishInto(value, destination);
    return 0;
}

std::uintptr_t DuplicateAreaSlot(Arg variable) {
    auto* area = At<std::uint32_t>(variable);
    if (!area) return 0;
    std::uint32_t id = 0;
    std::memcpy(&id, area, sizeof id);
    TemporaryArea value(id);
    if (!value.valid()) return 0;
    const auto made = static_cast<std::uint32_t>(NewAreaOf(value));
    if (made != 0) std::memcpy(area, &made, sizeof made);
    return made;
}

std::uintptr_t DisposeAreaSlot(Arg variable) {
    auto* area = At<std::uint32_t>(variable);
    if (!area) return 0;
    std::uint32_t id = 0;
    std::memcpy(&id, area, sizeof id);
    if (id == 0) return 0;
    const std::uint16_t kind = AreaKind(id);
    if (kind == kShapeRegionPath) FreeHandle(id);
    else if (kind == kShapeRegionSystem) sys::DeleteDrawingObject(id);
    else return 0;
    const std::uint32_t cleared = 0;
    std::memcpy(area, &cleared, sizeof cleared);
    return 0;
}

std::uintptr_t IsAreaEmptySlot(Arg area) {
    TemporaryArea value(area);
    return Flag(!value.valid() || IsShapeRegionEmpty(value.shape()));
}

std::uintptr_t AreasEqualSlot(Arg a, Arg b) {
    TemporaryArea first(a), second(b);
    return Flag(first.valid() && second.valid() && ShapeRegionsEqual(first.shape(), second.shape()));
}

// The slots that change the module's area in place: its copy is changed
// and copied back.
template <typename Change>
std::uintptr_t ChangeArea(Arg area, Change change) {
    TemporaryArea value(area);
    if (!value.valid()) return 0;
    change(value.shape());
    PublishInto(value, area);
    return 0;
}

std::uintptr_t InsetAreaSlot(Arg area, Arg distance, Arg flags) {
    return ChangeArea(area, [&](ShapeRegion& s) { ShapeRegionInset(s, Short(distance), static_cast<std::uint16_t>(flags)); });
}
std::uintptr_t InsetAreaByFixedSlot(Arg area, Arg distance, Arg flags) {
    return ChangeArea(area, [&](ShapeRegion& s) {
        ShapeRegionInset(s, RoundFixed(FixedArg(distance)), static_cast<std::uint16_t>(flags));
    });
}
std::uintptr_t OffsetAreaSlot(Arg area, Arg dh, Arg dv) {
    return ChangeArea(area, [&](ShapeRegion& s) { ShapeRegionOffset(s, Short(dh), Short(dv)); });
}
std::uintptr_t ScaleAreaSlot(Arg area, Arg factor) {
    return ChangeArea(area, [&](ShapeRegion& s) { ScaleShapeRegion(s, FixedArg(factor)); });
}
std::uintptr_t SetAreaToRectSlot(Arg area, Arg rect) {
    if (rect == 0) return 0;
    FixedRect r;
    std::memcpy(&r, At<const void>(rect), sizeof r);
    return ChangeArea(area, [&](ShapeRegion& s) { SetShapeRegionFixedRect(s, r); });
}
std::uintptr_t SetAreaToRectCornersSlot(Arg area, Arg left, Arg top, Arg right, Arg bottom) {
    return ChangeArea(area, [&](ShapeRegion& s) {
        SetShapeRegionRect(s, FixedArg(left), FixedArg(top), FixedArg(right), FixedArg(bottom));
    });
}
std::uintptr_t ClearAreaSlot(Arg area) {
    return ChangeArea(area, [](ShapeRegion& s) { SetShapeRegionEmpty(&s); });
}

std::uintptr_t NewEmptyAreaSlot() { return NewEmptyPathArea(); }

std::uintptr_t IsPointInAreaSlot(Arg v, Arg h, Arg area) {
    TemporaryArea value(area);
    return Flag(value.valid() && ShapeRegionContainsPoint(FixedArg(v), FixedArg(h), value.shape()));
}

std::uintptr_t AreaIntersectsRectSlot(Arg rect, Arg area) {
    if (rect == 0) return 0;
    FixedRect r;
    std::memcpy(&r, At<const void>(rect), sizeof r);
    TemporaryArea value(area);
    return Flag(value.valid() && ShapeRegionIntersectsFixedRect(r, value.shape()));
}

// A new path area from a figure; with the view-scale flag the path is in
// view coordinates.
std::uintptr_t PathAreaOfFigure(Handle figure, Arg transform, Arg viewScale, Arg mode) {
    Handle path = PathOfFigure(figure, transform, viewScale, mode);
    if (path == kNoHandle) return 0;
    TemporaryArea value = TemporaryArea::Empty(kShapeRegionNone);
    value.Adopt(ShapeRegion{kShapeRegionPath, 0, path});
    return NewAreaOf(value);
}

std::uintptr_t MakePolygonAreaSlot(Arg figure, Arg transform, Arg viewScale, Arg /*ignored*/, Arg mode) {
    return PathAreaOfFigure(HandleArg(figure), transform, viewScale, mode);
}

std::uintptr_t MakePolygonAreaExSlot(Arg polygon, Arg transform, Arg viewScale, Arg /*ignored*/) {
    Handle figure = FigureOfIntegerPolygon(HandleArg(polygon));
    if (figure == kNoHandle) return 0;
    const std::uintptr_t made = PathAreaOfFigure(figure, transform, viewScale, 1);
    FreeHandle(figure);
    return made;
}

std::uintptr_t IsAreaRectSlot(Arg area) {
    TemporaryArea value(area);
    if (!value.valid()) return 0;
    return Flag(value.kind() == kShapeRegionSystem || IsPathRectangle(value.shape().handle));
}

// A path is mapped through the transform; a region through its inverse,
// and a transform that cannot be inverted gives a new empty region. What is
// published is a path.
std::uintptr_t TransformAreaSlot(Arg area, Arg transform) {
    TemporaryArea value(area);
    if (!value.valid()) return 0;
    TransformRecord local;
    SetIdentityTransform(&local);
    LocalTransform(transform, &local);
    if (value.kind() == kShapeRegionSystem) {
        TransformRecord inverse;
        if (!InvertTransform(&local, &inverse)) {
            TemporaryArea empty = TemporaryArea::Empty(kShapeRegionSystem);
            return empty.valid() ? NewAreaOf(empty) : 0;
        }
    }
    value.Adopt(TransformShapeRegion(value.shape(), local));
    if (!value.valid()) return 0;
    RegionValueToPath(value);
    return NewAreaOf(value);
}

// The item comes through ReferencedItem: a copy's address names its item.
std::uintptr_t MakeItemViewAreaSlot(Arg reference, Arg outset) {
    ItemRecord* item = ReferencedLiveItem(reference);
    if (!item) return 0;
    TemporaryArea value = TemporaryArea::Empty(kShapeRegionNone);
    value.Adopt(MakeItemViewShape(item, static_cast<std::uint32_t>(outset) != 0, kShapeWantPath));
    if (!value.valid()) value = TemporaryArea::Empty(kShapeRegionPath);
    return NewAreaOf(value);
}

std::uintptr_t MakeItemShapeAreaSlot(Arg reference, Arg inset, Arg viewScale) {
    ItemRecord* item = ReferencedLiveItem(reference);
    if (!item) return 0;
    const auto flags = static_cast<std::uint16_t>(kShapeWantPath |
                                                  (static_cast<std::uint32_t>(viewScale) ? kShapeAtViewScale : 0));
    TemporaryArea value = TemporaryArea::Empty(kShapeRegionNone);
    value.Adopt(MakeItemShape(item, FixedArg(inset), flags));
    if (!value.valid()) value = TemporaryArea::Empty(kShapeRegionPath);
    return NewAreaOf(value);
}

std::uintptr_t NewRectPathAreaSlot(Arg rect) {
    if (rect == 0) return 0;
    FixedRect r;
    std::memcpy(&r, At<const void>(rect), sizeof r);
    const Handle path = MakeNewPathHandle();
    if (path == kNoHandle) return 0;
    SetPathToRect(path, r);
    return path;
}

std::uintptr_t GetAreaBoundsSlot(Arg out, Arg area) {
    if (out == 0) return 0;
    TemporaryArea value(area);
    ShortRect pixels{0, 0, 0, 0};
    if (value.valid()) GetShapeRegionBounds(value.shape(), &pixels);
    FixedRect bounds;
    ConvertShortRectToFixed(pixels, bounds);
    std::memcpy(At<void>(out), &bounds, sizeof bounds);
    return out;
}

// ---- Path slots ----------------------------------------------------------------

std::uintptr_t CopyPathIntoSlot(Arg source, Arg destination) {
    if (destination == 0 || ValidatePathRecord(HandleArg(destination)) != 0) return 0;
    Handle work = WorkingCopy(HandleArg(source));
    if (work == kNoHandle) return 0;
    WriteBackFlattened(work, HandleArg(destination));
    FreeHandle(work);
    return 0;
}

std::uintptr_t DuplicatePathSlot(Arg variable) {
    auto* path = At<Handle>(variable);
    if (!path) return 0;
    Handle old = kNoHandle;
    std::memcpy(&old, path, sizeof old);
    Handle work = WorkingCopy(old);
    if (work == kNoHandle) return 0;
    const Handle made = NewFlattenedCopy(work);
    FreeHandle(work);
    if (made != kNoHandle) std::memcpy(path, &made, sizeof made);
    return made;
}

using PathSetOperation = bool (*)(Handle, Handle, Handle);
template <PathSetOperation Operation>
std::uintptr_t PathSetSlot(Arg a, Arg b, Arg result) {
    const Handle destination = HandleArg(result);
    if (destination != kNoHandle && ValidatePathRecord(destination) != 0) return 0;
    Handle first = WorkingCopy(HandleArg(a));
    Handle second = WorkingCopy(HandleArg(b));
    Handle out = destination != kNoHandle ? NewEmptyPath() : kNoHandle;
    bool any = false;
    if (first != kNoHandle && second != kNoHandle && (destination == kNoHandle || out != kNoHandle)) {
        any = Operation(first, second, out);
        if (out != kNoHandle) WriteBackFlattened(out, destination);
    }
    FreeHandle(first);
    FreeHandle(second);
    FreeHandle(out);
    return static_cast<std::uint8_t>(any);
}

std::uintptr_t IsPathEmptySlot(Arg path) {
    const Handle h = HandleArg(path);
    return Flag(IsPathEmpty(&h));
}

std::uintptr_t PathsEqualSlot(Arg a, Arg b) {
    Handle first = WorkingCopy(HandleArg(a)), second = WorkingCopy(HandleArg(b));
    const bool equal = first != kNoHandle && second != kNoHandle && PathsHaveEqualPoints(first, second);
    FreeHandle(first);
    FreeHandle(second);
    return Flag(equal);
}

// A slot that changes the module's path: its working copy is changed and
// written back flattened.
template <typename Change>
std::uintptr_t ChangePath(Arg path, Change change) {
    Handle work = WorkingCopy(HandleArg(path));
    if (work == kNoHandle) return 0;
    change(work);
    WriteBackFlattened(work, HandleArg(path));
    FreeHandle(work);
    return path;
}

std::uintptr_t TranslatePathSlot(Arg path, Arg dh, Arg dv) {
    ChangePath(path, [&](Handle work) { PathTranslate(work, FixedArg(dh), FixedArg(dv)); });
    return 0;
}

std::uintptr_t NewPathHandleSlot() { return MakeNewPathHandle(); }

std::uintptr_t IsPointInPathSlot(Arg v, Arg h, Arg path) {
    Handle work = WorkingCopy(HandleArg(path));
    const bool inside =
        work != kNoHandle && PathContainsPoint(FixedArg(v), FixedArg(h), work, nullptr, nullptr, false);
    FreeHandle(work);
    return Flag(inside);
}

std::uintptr_t PathIntersectsRectSlot(Arg rect, Arg path) {
    if (rect == 0) return 0;
    FixedRect r;
    std::memcpy(&r, At<const void>(rect), sizeof r);
    Handle work = WorkingCopy(HandleArg(path));
    const bool meets = work != kNoHandle && PathIntersectsRect(r, work);
    FreeHandle(work);
    return Flag(meets);
}

std::uintptr_t SetPathToRectSlot(Arg path, Arg rect) {
    if (rect == 0) return 0;
    FixedRect r;
    std::memcpy(&r, At<const void>(rect), sizeof r);
    ChangePath(path, [&](Handle work) { SetPathToRect(work, r); });
    return 0;
}

std::uintptr_t SetPathToRectCornersSlot(Arg path, Arg left, Arg top, Arg right, Arg bottom) {
    ChangePath(path, [&](Handle work) {
        SetPathToRectEdges(work, FixedArg(left), FixedArg(top), FixedArg(right), FixedArg(bottom));
    });
    return 0;
}

std::uintptr_t ClearPathSlot(Arg path) {
    ChangePath(path, [](Handle work) { MakePathEmpty(work); });
    return 0;
}

std::uintptr_t PathFromPolygonFigureSlot(Arg figure, Arg transform, Arg viewScale, Arg mode) {
    Handle path = PathOfFigure(HandleArg(figure), transform, viewScale, mode);
    if (path == kNoHandle) return 0;
    const Handle made = NewFlattenedCopy(path);
    FreeHandle(path);
    return made;
}

// The classified copy is stored back; bit 0 of its flags answers.
std::uintptr_t IsPathSingleRectSlot(Arg path) {
    Handle work = WorkingCopy(HandleArg(path));
    if (work == kNoHandle) return 0;
    InvalidatePathCache(work, -1);
    ClassifyPath(work);
    PathCopyInto(work, HandleArg(path));
    const PathRecord* record = PathData(work);
    const bool single = record && (record->flags & kPathIsRectangle) != 0;
    FreeHandle(work);
    return Flag(single);
}

std::uintptr_t ApplyTransformToPathSlot(Arg path, Arg transform) {
    TransformRecord local;
    const TransformRecord* t = LocalTransform(transform, &local);
    return ChangePath(path, [&](Handle work) {
        if (t) TransformPath(work, t);
    });
}

std::uintptr_t MakeRectPathSlot(Arg rect) {
    if (rect == 0) return 0;
    FixedRect r;
    std::memcpy(&r, At<const void>(rect), sizeof r);
    Handle work = NewEmptyPath();
    if (work == kNoHandle) return 0;
    SetPathToRect(work, r);
    const Handle made = NewFlattenedCopy(work);
    FreeHandle(work);
    return made;
}

std::uintptr_t ScalePathSlot(Arg path, Arg factor) {
    if (ValidatePathRecord(HandleArg(path)) != 0) return 0;
    ScalePath(HandleArg(path), FixedArg(factor));
    return 0;
}

std::uintptr_t SubPathToPolygonRecordSlot(Arg subPath) {
    if (subPath == 0) return 0;
    return SubPathToFixedPolygon(At<const SubPathRecord>(subPath));
}

// The second value is the offset's exact flag; the join style and the
// outer-contours-only flag are 0.
std::uintptr_t OffsetPathSlot(Arg path, Arg distance, Arg exact) {
    ChangePath(path, [&](Handle work) {
        PathOffset(work, FixedArg(distance), static_cast<std::uint32_t>(exact) != 0, 0, false);
    });
    return 0;
}

// ---- Transform slots -----------------------------------------------------------

// The getters' result blocks: one each, cleared at start and kept for the
// run; the next call of a getter overwrites what it gave before.
PublishedTransform gGetterBlocks[6];

using TransformGetter = const TransformRecord* (*)(ItemRecord*);
// The item comes through ReferencedItem: a copy's address names its item.
template <int Block, TransformGetter Getter>
std::uintptr_t TransformGetterSlot(Arg reference) {
    ItemRecord* item = ReferencedLiveItem(reference);
    PublishedTransform* block = &gGetterBlocks[Block];
    if (!item) return Address(block);
    if (const TransformRecord* transform = Getter(item)) {
        TransformRecord copy;
        std::memcpy(&copy, transform, sizeof copy);
        PublishTransform(copy, block);
    }
    return Address(block);
}

std::uintptr_t ResetPublishedTransformSlot(Arg t) {
    TransformRecord local;
    return StoreTransform(*SetIdentityTransform(&local), t);
}
std::uintptr_t SetTranslateTransformSlot(Arg dh, Arg dv, Arg t) {
    TransformRecord local;
    return StoreTransform(*MakeTranslateTransform(FixedArg(dh), FixedArg(dv), &local), t);
}
std::uintptr_t SetRotateTransformSlot(Arg angle, Arg t) {
    TransformRecord local;
    return StoreTransform(*MakeRotateTransform(FixedArg(angle), &local), t);
}
std::uintptr_t SetScaleTransformSlot(Arg sx, Arg sy, Arg t) {
    TransformRecord local;
    return StoreTransform(*MakeScaleTransform(FixedArg(sx), FixedArg(sy), &local), t);
}
std::uintptr_t SetSkewTransformSlot(Arg angle1, Arg angle2, Arg t) {
    TransformRecord local;
    return StoreTransform(*MakeSkewTransform(FixedArg(angle1), FixedArg(angle2), &local), t);
}
std::uintptr_t SetViewScaleTransformSlot(Arg scale, Arg t) {
    TransformRecord local;
    return StoreTransform(*MakeViewScaleTransform(FixedArg(scale), &local), t);
}

// The identity when the source cannot be inverted.
std::uintptr_t InvertPublishedTransformSlot(Arg source, Arg destination) {
    TransformRecord local, inverse;
    SetIdentityTransform(&local);
    LocalTransform(source, &local);
    InvertTransform(&local, &inverse);
    return StoreTransform(inverse, destination);
}

std::uintptr_t ConcatPublishedTransformsSlot(Arg a, Arg b, Arg result) {
    TransformRecord first, second, out;
    SetIdentityTransform(&first);
    SetIdentityTransform(&second);
    LocalTransform(a, &first);
    LocalTransform(b, &second);
    ConcatTransforms(&first, &second, &out);
    return StoreTransform(out, result);
}

std::uintptr_t ApplyTransformToPolygonSlot(Arg figure, Arg transform) {
    if (!IsWholeFigure(HandleArg(figure))) return 0;
    TransformRecord local;
    if (const TransformRecord* t = LocalTransform(transform, &local)) TransformPolygon(HandleArg(figure), t);
    // The bounds follow the points also when the transform moved nothing.
    ComputeFixedPolygonBounds(HandleArg(figure));
    return 0;
}

std::uintptr_t NewRectPolygonSlot(Arg top, Arg left, Arg bottom, Arg right, Arg transform) {
    TransformRecord local;
    return MakeRectPolygon(FixedArg(top), FixedArg(left), FixedArg(bottom), FixedArg(right),
                           LocalTransform(transform, &local));
}

std::uintptr_t BoundTransformedRectSlot(Arg out, Arg top, Arg left, Arg bottom, Arg right, Arg transform) {
    if (out == 0) return 0;
    TransformRecord local;
    FixedRect bounds;
    GetTransformedRectBounds(&bounds, FixedArg(top), FixedArg(left), FixedArg(bottom), FixedArg(right),
                             LocalTransform(transform, &local));
    std::memcpy(At<void>(out), &bounds, sizeof bounds);
    return out;
}

// Raster picture data through the module's transform, by the transformed
// drawing of buffers: into the port (the current one for none), or with
// the produce flag set as a new buffer. The port, screen flag, fill colour,
// clip region, transfer mode, produce flag and format hint pass as the
// module gives them; a null transform draws the picture as it stands.
// A handle that is no live buffer of the program is no picture.
bool IsRasterBuffer(Arg picture) { return IsOffscreenBuffer(HandleArg(picture)); }

std::uintptr_t DrawPictureWithTransformSlot(Arg picture, Arg port, Arg transform, Arg screen, Arg fill, Arg region,
                                            Arg mode, Arg produce, Arg formatHint) {
    if (!IsRasterBuffer(picture)) return 0;
    TransformRecord local;
    SetIdentityTransform(&local);
    LocalTransform(transform, &local);
    return DrawTransformedBuffer(HandleArg(picture), At<GraphicsPort>(port), local,
                                 static_cast<std::uint32_t>(screen) != 0, At<const RGBColor>(fill),
                                 static_cast<sys::DrawObject>(region), Short(mode),
                                 static_cast<std::uint32_t>(produce) != 0, Short(formatHint));
}

// The same for a new raster buffer of a depth (the modules' form of the
// raster transformation); the source is disposed of when the module asks.
std::uintptr_t DrawTransformedRasterSlot(Arg picture, Arg transform, Arg screen, Arg depth, Arg fill, Arg region,
                                         Arg disposeSource, Arg flag) {
    if (!IsRasterBuffer(picture)) return 0;
    TransformRecord local;
    SetIdentityTransform(&local);
    LocalTransform(transform, &local);
    return TransformRasterBufferForModule(HandleArg(picture), local, static_cast<std::uint32_t>(screen) != 0,
                                          Short(depth), At<const RGBColor>(fill), static_cast<sys::DrawObject>(region),
                                          static_cast<std::uint32_t>(disposeSource) != 0, Short(flag));
}

using PenStep = void (*)(Fixed, Fixed, const TransformRecord*);
template <PenStep Step>
std::uintptr_t PenSlot(Arg h, Arg v, Arg transform) {
    TransformRecord local;
    Step(FixedArg(h), FixedArg(v), LocalTransform(transform, &local));
    return 0;
}

std::uintptr_t DrawPolygonFigureSlot(Arg figure, Arg transform, Arg fixedMode, Arg segmentMode) {
    TransformRecord local;
    DrawPublishedPolygon(HandleArg(figure), LocalTransform(transform, &local),
                         static_cast<std::int32_t>(fixedMode), static_cast<std::int32_t>(segmentMode));
    return 0;
}

// The mapped point as one 64-bit answer: v in the low half, h in the high.
std::uint64_t ApplyTransformToPointSlot(Arg v, Arg h, Arg transform) {
    TransformRecord local;
    const FixedPoint p = TransformPoint(FixedArg(v), FixedArg(h), LocalTransform(transform, &local));
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.v)) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.h)) << 32);
}

template <typename F>
HostSlotRoutine Routine(F* function) {
    return reinterpret_cast<HostSlotRoutine>(function);
}

struct AreaSlot {
    const char* name;
    HostSlotRoutine routine;
};

const AreaSlot kAreaSlots[] = {
    {"RegionFromPath", Routine(&RegionFromPathSlot)},
    {"MakeItemArea", Routine(&MakeItemAreaSlot)},
    {"CopyArea", Routine(&CopyAreaSlot)},
    {"DuplicateArea", Routine(&DuplicateAreaSlot)},
    {"SubtractAreas", Routine(&AreaSetSlot<&ShapeRegionSubtract>)},
    {"IntersectAreas", Routine(&AreaSetSlot<&ShapeRegionIntersect>)},
    {"UnionAreas", Routine(&AreaSetSlot<&ShapeRegionUnion>)},
    {"ExclusiveOrAreas", Routine(&AreaSetSlot<&ShapeRegionExclusiveOr>)},
    {"DisposeArea", Routine(&DisposeAreaSlot)},
    {"IsAreaEmpty", Routine(&IsAreaEmptySlot)},
    {"AreasEqual", Routine(&AreasEqualSlot)},
    {"InsetArea", Routine(&InsetAreaSlot)},
    {"OffsetArea", Routine(&OffsetAreaSlot)},
    {"NewEmptyArea", Routine(&NewEmptyAreaSlot)},
    {"IsPointInArea", Routine(&IsPointInAreaSlot)},
    {"AreaIntersectsRect", Routine(&AreaIntersectsRectSlot)},
    {"SetAreaToRect", Routine(&SetAreaToRectSlot)},
    {"SetAreaToRectCorners", Routine(&SetAreaToRectCornersSlot)},
    {"ClearArea", Routine(&ClearAreaSlot)},
    {"MakePolygonArea", Routine(&MakePolygonAreaSlot)},
    {"IsAreaRect", Routine(&IsAreaRectSlot)},
    {"TransformArea", Routine(&TransformAreaSlot)},
    {"MakeItemViewArea", Routine(&MakeItemViewAreaSlot)},
    {"InsetAreaByFixed", Routine(&InsetAreaByFixedSlot)},
    {"ScaleArea", Routine(&ScaleAreaSlot)},
    {"MakePolygonAreaEx", Routine(&MakePolygonAreaExSlot)},
    {"NewRectPathArea", Routine(&NewRectPathAreaSlot)},
    {"GetAreaBounds", Routine(&GetAreaBoundsSlot)},
    {"MakeItemShapeArea", Routine(&MakeItemShapeAreaSlot)},
    {"CopyPathInto", Routine(&CopyPathIntoSlot)},
    {"DuplicatePath", Routine(&DuplicatePathSlot)},
    {"SubtractPaths", Routine(&PathSetSlot<&PathSubtract>)},
    {"IntersectPaths", Routine(&PathSetSlot<&PathIntersect>)},
    {"UnionPaths", Routine(&PathSetSlot<&PathUnion>)},
    {"ExclusiveOrPaths", Routine(&PathSetSlot<&PathExclusiveOr>)},
    {"IsPathEmpty", Routine(&IsPathEmptySlot)},
    {"PathsEqual", Routine(&PathsEqualSlot)},
    {"TranslatePath", Routine(&TranslatePathSlot)},
    {"NewPathHandle", Routine(&NewPathHandleSlot)},
    {"IsPointInPath", Routine(&IsPointInPathSlot)},
    {"PathIntersectsRect", Routine(&PathIntersectsRectSlot)},
    {"SetPathToRect", Routine(&SetPathToRectSlot)},
    {"SetPathToRectCorners", Routine(&SetPathToRectCornersSlot)},
    {"ClearPath", Routine(&ClearPathSlot)},
    {"PathFromPolygonFigure", Routine(&PathFromPolygonFigureSlot)},
    {"IsPathSingleRect", Routine(&IsPathSingleRectSlot)},
    {"ApplyTransformToPath", Routine(&ApplyTransformToPathSlot)},
    {"MakeRectPath", Routine(&MakeRectPathSlot)},
    {"ScalePath", Routine(&ScalePathSlot)},
    {"SubPathToPolygonRecord", Routine(&SubPathToPolygonRecordSlot)},
    {"OffsetPath", Routine(&OffsetPathSlot)},
    {"GetPublishedItemTransform", Routine(&TransformGetterSlot<0, &GetItemTransform>)},
    {"GetPublishedItemInverseTransform", Routine(&TransformGetterSlot<1, &GetItemInverseTransform>)},
    {"GetPublishedTextContentTransform", Routine(&TransformGetterSlot<2, &GetTextContentTransform>)},
    {"GetPublishedTextContentInverseTransform", Routine(&TransformGetterSlot<3, &GetTextContentInverseTransform>)},
    {"GetPublishedPictureTransform", Routine(&TransformGetterSlot<4, &GetPictureTransform>)},
    {"GetPublishedPictureInverseTransform", Routine(&TransformGetterSlot<5, &GetPictureInverseTransform>)},
    {"ResetPublishedTransform", Routine(&ResetPublishedTransformSlot)},
    {"SetTranslateTransform", Routine(&SetTranslateTransformSlot)},
    {"SetRotateTransform", Routine(&SetRotateTransformSlot)},
    {"SetScaleTransform", Routine(&SetScaleTransformSlot)},
    {"SetSkewTransform", Routine(&SetSkewTransformSlot)},
    {"SetViewScaleTransform", Routine(&SetViewScaleTransformSlot)},
    {"InvertPublishedTransform", Routine(&InvertPublishedTransformSlot)},
    {"ConcatPublishedTransforms", Routine(&ConcatPublishedTransformsSlot)},
    {"ApplyTransformToPolygon", Routine(&ApplyTransformToPolygonSlot)},
    {"NewRectPolygon", Routine(&NewRectPolygonSlot)},
    {"BoundTransformedRect", Routine(&BoundTransformedRectSlot)},
    {"DrawPictureWithTransform", Routine(&DrawPictureWithTransformSlot)},
    {"DrawTransformedRaster", Routine(&DrawTransformedRasterSlot)},
    {"PenMoveTo", Routine(&PenSlot<&MovePenToFixedXform>)},
    {"PenLineTo", Routine(&PenSlot<&DrawLineToFixedXform>)},
    {"PenMoveBy", Routine(&PenSlot<&MovePenByFixedXform>)},
    {"PenLineBy", Routine(&PenSlot<&DrawLineByFixedXform>)},
    {"DrawPolygonFigure", Routine(&DrawPolygonFigureSlot)},
    {"ApplyTransformToPoint", Routine(&ApplyTransformToPointSlot)},
};

}  // namespace

HostSlotRoutine AreaSlotRoutine(const char* name) {
    if (!name) return 0;
    for (const AreaSlot& slot : kAreaSlots)
        if (std::strcmp(slot.name, name) == 0) return slot.routine;
    return 0;
}

std::int16_t PathFromPolygonRecord(Handle polygon, Handle path, std::int32_t /*flag1*/, std::int32_t /*flag2*/) {
    if (ValidatePathRecord(path) != 0) return kErrorBadPublishedRecord;
    return PathFromPolygon(polygon, path);
}

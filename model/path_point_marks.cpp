#include "model/path_point_marks.h"

#include <algorithm>
#include <cstring>

#include "geometry/geometry_work.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/items/view_scale.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/regions/path_regions.h"
#include "model/item.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_services.h"
#include "model/thin_paths.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "platform/pixel_map.h"
#include "system/window/window.h"
#include "ui/application_preferences.h"
#include "ui/event_polling.h"

namespace {

constexpr std::uint8_t kHitRunaround = 4, kHitClipping = 8;
constexpr std::int16_t kMarkOutset = 5;  // pixels around marks at view scales up to 1.0

bool gDirectMode = true;
bool gMarksOn = true;
FixedRect gEditBounds = kEmptyFixedRect;
Handle gEditBuffer = kNoHandle;
sys::DrawObject gEditBufferClip = 0;  // the view's clip when the buffer was filled

// The colours of the application preferences: marks, then the unselected
// anchors of runaround and clipping paths.
constexpr std::size_t kMarksColour = 6, kRunaroundAnchorColour = 7, kClippingAnchorColour = 8;
RGBColor PreferenceColor(std::size_t index) {
    const ApplicationPreferences* prefs = GetApplicationPreferences();
    if (!prefs) return RGBColor{0, 0, 0};
    const PreferenceColour& c = prefs->colours[index];
    return RGBColor{c.red, c.green, c.blue};
}
constexpr RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor kBlack{0, 0, 0};

// The mark shapes, centred on (0, 0), and the work polygon each is copied
// into before it is moved to its place.
struct ShapePoints {
    std::int16_t count;
    ShortPoint points[5];
};
constexpr ShapePoints kShapes[] = {
    {5, {{-2, -2}, {2, -2}, {2, 2}, {-2, 2}, {-2, -2}}},
    {5, {{0, -3}, {3, 0}, {0, 3}, {-3, 0}, {0, -3}}},
    {4, {{-3, 3}, {0, -3}, {3, 3}, {-3, 3}}},
};

Handle NewShapePolygon(const ShapePoints& shape) {
    const Handle polygon = AllocateHandleClear(kPolygonHeaderSize + 4 * 5);
    if (!polygon) return kNoHandle;
    auto* record = DerefHandleAs<PolygonRecord>(polygon);
    record->size = static_cast<std::uint16_t>(kPolygonHeaderSize + 4 * shape.count);
    record->bounds = {0, 0, 0, 0};
    for (std::int16_t i = 0; i < shape.count; ++i) {
        record->points[i] = shape.points[i];
        record->bounds.left = std::min(record->bounds.left, shape.points[i].h);
        record->bounds.right = std::max(record->bounds.right, shape.points[i].h);
        record->bounds.top = std::min(record->bounds.top, shape.points[i].v);
        record->bounds.bottom = std::max(record->bounds.bottom, shape.points[i].v);
    }
    return polygon;
}

// The shape as a polygon of its own, moved to (h, v); the caller frees it.
// Made at each use: a polygon kept from one run of the program would not
// outlive the handles of that run.
Handle PlacedShape(MarkShape shape, std::int16_t h, std::int16_t v) {
    const Handle polygon = NewShapePolygon(kShapes[static_cast<int>(shape)]);
    if (polygon) OffsetPolygon(polygon, h, v);
    return polygon;
}

ItemRecord* ItemOf(const HandleHitRecord* hit) { return hit ? ItemAt(hit->item) : nullptr; }

const TransformRecord* MarksTransform(const HandleHitRecord* hit) {
    ItemRecord* item = ItemOf(hit);
    if ((hit->kind == kHitRunaround || hit->kind == kHitClipping) && AsPictureBox(item))
        return GetPictureTransform(item);
    return GetItemTransform(item);
}

FixedPoint ToMarks(const HandleHitRecord* hit, FixedPoint p) { return TransformPoint(p.v, p.h, MarksTransform(hit)); }

ShortPoint ToPixels(FixedPoint marks) {
    const FixedPoint view = ScalePointToView(marks.v, marks.h);
    const std::uint32_t packed = FixedPairToPoint(view.v, view.h);
    return {static_cast<std::int16_t>(packed & 0xFFFF), static_cast<std::int16_t>(packed >> 16)};
}

FixedPoint PointOf(const HandleHitRecord* hit, std::int16_t anchor, std::uint8_t which) {
    if (which == kMarkControlBefore) return PathGetControlBefore(hit->path, hit->subPath, anchor);
    if (which == kMarkControlAfter) return PathGetControlAfter(hit->path, hit->subPath, anchor);
    return PathGetPoint(hit->path, hit->subPath, anchor);
}

std::uint8_t FlagsOf(const HandleHitRecord* hit, std::int16_t anchor) {
    return PathGetPointFlags(hit->path, hit->subPath, anchor);
}

bool IsClosedPath(const HandleHitRecord* hit) { return PathData(hit->path)->flags & kPathClosed; }

// The anchors of the record's sub-path, the repeated closing one not counted.
std::int32_t DistinctAnchors(const HandleHitRecord* hit) { return CountDistinctAnchors(hit->path, hit->subPath); }

bool IsLastOfOpen(const HandleHitRecord* hit, std::int32_t anchor) {
    return !IsClosedPath(hit) && anchor >= DistinctAnchors(hit) - 1;
}
bool HasPrevious(const HandleHitRecord* hit, std::int32_t anchor) { return anchor > 0 || IsClosedPath(hit); }
bool IsBeingDrawn(const HandleHitRecord* hit) {
    const ItemRecord* item = ItemOf(hit);
    return item && (item->itemFlags & kItemAsDrawn);
}

HandleHitRecord AtAnchor(const HandleHitRecord* hit, std::int32_t anchor) {
    HandleHitRecord other = *hit;
    other.pointIndex = static_cast<std::int16_t>(anchor);
    return other;
}

// The view the edit buffer copies: the port's rectangle, as far as the
// pixel map it draws into reaches.
// The port draws in its own coordinates, which move with the drawing origin
// (each spread has its own). The edit buffer is kept in the window's fixed
// coordinates so that it stays right whichever origin is set when it is
// filled or read. A pixel map in memory is read in its own bounds' terms; the
// window's surface (no rows of its own) through the port, in its coordinates.
bool InMemory(const GraphicsPort* port) { return port->pixelMap && PixelMapRowBytes(*port->pixelMap) != 0; }

ShortRect ToBuffer(const GraphicsPort* port, ShortRect local) {
    const ShortRect origin = InMemory(port) ? port->pixelMap->bounds : ShortRect{0, 0, 0, 0};
    OffsetShortRect(&local, static_cast<std::int16_t>(origin.left - port->portRect.left),
                    static_cast<std::int16_t>(origin.top - port->portRect.top));
    return local;
}

ShortRect ScreenSource(const GraphicsPort* port, const ShortRect& local) {
    return InMemory(port) ? ToBuffer(port, local) : local;
}

// The part of the port its pixel map holds, in the port's coordinates.
ShortRect ViewArea(const GraphicsPort* port) {
    ShortRect r = port->portRect;
    if (InMemory(port)) {
        const ShortRect& b = port->pixelMap->bounds;
        const ShortRect held{port->portRect.left, port->portRect.top,
                             static_cast<std::int16_t>(port->portRect.left + (b.right - b.left)),
                             static_cast<std::int16_t>(port->portRect.top + (b.bottom - b.top))};
        if (!IntersectShortRects(r, held, &r)) r = {0, 0, 0, 0};
    }
    return r;
}

// Marks' bounds in view pixels, grown by the marks' outset (5 pixels, more
// above 100 %).
std::int16_t MarkOutset() {
    const Fixed scale = ItemViewScale();
    if (scale <= kFixedOne) return kMarkOutset;
    return static_cast<std::int16_t>(FixedRoundToInt(FixedMultiply(IntToFixed(kMarkOutset), scale)));
}
ShortRect MarksToViewRect(const FixedRect& bounds) {
    const ShortPoint a = ToPixels({bounds.top, bounds.left}), b = ToPixels({bounds.bottom, bounds.right});
    ShortRect r{a.h, a.v, b.h, b.v};
    const std::int16_t outset = MarkOutset();
    InsetShortRect(&r, static_cast<std::int16_t>(-outset), static_cast<std::int16_t>(-outset));
    return r;
}

void Widen(FixedRect* r, FixedPoint p) {
    r->top = std::min(r->top, p.v), r->bottom = std::max(r->bottom, p.v);
    r->left = std::min(r->left, p.h), r->right = std::max(r->right, p.h);
}

// Pen and colours of the current port, kept around drawing.
struct SavedPen {
    SavedPen() {
        GetPenState(&pen);
        if (GraphicsPort* port = CurrentPort()) fore = port->foreColor, back = port->backColor;
    }
    ~SavedPen() {
        SetPenState(&pen);
        if (CurrentPort()) SetForeColorRGB(fore), SetBackColorRGB(back);
    }
    PenState pen{};
    RGBColor fore{0, 0, 0}, back{0xFFFF, 0xFFFF, 0xFFFF};
};

}  // namespace

bool& PathMarksDirectMode() { return gDirectMode; }
bool& PathMarksOn() { return gMarksOn; }
FixedRect& PathEditBounds() { return gEditBounds; }
RGBColor PathMarksColor() { return PreferenceColor(kMarksColour); }

std::uint32_t FixedPairToPoint(Fixed v, Fixed h) {
    const auto round = [](Fixed c) { return static_cast<std::uint16_t>((static_cast<std::int64_t>(c) + 0x8000) >> 16); };
    return std::uint32_t{round(h)} | std::uint32_t{round(v)} << 16;
}

void DrawLineToPoint(std::int16_t h, std::int16_t v) { DrawLineTo(h, v); }

void DrawCurvePolyline(const BezierCurve& curve) {
    FixedPoint* points = GeometryWorkPoints();
    const std::int16_t count = FlattenCurve(curve, kFixedOne, points);
    for (std::int16_t i = 0; i < count; ++i) {
        const std::uint32_t p = FixedPairToPoint(points[i].v, points[i].h);
        const auto h = static_cast<std::int16_t>(p & 0xFFFF), v = static_cast<std::int16_t>(p >> 16);
        if (i == 0) MovePenTo(h, v);
        else DrawLineToPoint(h, v);
    }
}

void DrawSegmentFeedback(const HandleHitRecord* hit) {
    if (!ItemOf(hit) || !hit->path || IsLastOfOpen(hit, hit->pointIndex)) return;
    const FixedPoint* segment = PathGetSegment(hit->path, hit->subPath, hit->pointIndex);
    if (!segment) return;
    FixedPoint p[4];
    const bool unscaled = ItemViewScale() == kFixedOne;
    for (int i = 0; i < 4; ++i) {
        p[i] = ToMarks(hit, segment[i]);
        if (!unscaled) p[i] = ScalePointToView(p[i].v, p[i].h);
    }
    DrawCurvePolyline(BezierCurve{p[0], p[1], p[2], p[3]});
}

void AddPathPointToBounds(const HandleHitRecord* hit, FixedRect* bounds, std::uint8_t which) {
    if (!ItemOf(hit) || !hit->path || !bounds) return;
    Widen(bounds, ToMarks(hit, PointOf(hit, hit->pointIndex, which)));
}

void GetPointEditBounds(const HandleHitRecord* hit, FixedRect* bounds) {
    if (!ItemOf(hit) || !hit->path || !bounds) return;
    const std::int32_t i = hit->pointIndex;
    auto add = [&](std::int32_t anchor, std::uint8_t which) {
        const HandleHitRecord at = AtAnchor(hit, anchor);
        AddPathPointToBounds(&at, bounds, which);
    };
    auto flags = [&](std::int32_t anchor) { return FlagsOf(hit, static_cast<std::int16_t>(anchor)); };
    auto selected = [&](std::int32_t anchor) { return (flags(anchor) & kSelectedPointFlag) != 0; };
    auto smoothStraight = [&](std::int32_t anchor) {
        return (flags(anchor) & (kStraightSegmentFlag | kSmoothPointFlag)) == (kStraightSegmentFlag | kSmoothPointFlag);
    };
    add(i, kMarkAnchor), add(i, kMarkControlBefore), add(i, kMarkControlAfter);
    if (HasPrevious(hit, i) && (!IsBeingDrawn(hit) || DistinctAnchors(hit) >= 2) && !selected(i - 1)) {
        add(i - 1, kMarkAnchor), add(i - 1, kMarkControlAfter);
        if (smoothStraight(i - 1) && HasPrevious(hit, i - 1))
            add(i - 2, kMarkAnchor), add(i - 2, kMarkControlAfter), add(i - 1, kMarkControlBefore);
    }
    if (IsLastOfOpen(hit, i)) return;
    add(i + 1, kMarkAnchor), add(i + 1, kMarkControlBefore);
    if (IsLastOfOpen(hit, i + 1)) return;
    const std::uint8_t next = flags(i + 1);
    if ((flags(i) & kStraightSegmentFlag) && !(next & kSelectedPointFlag) && (next & kSmoothPointFlag)) {
        add(i + 1, kMarkControlAfter), add(i + 2, kMarkAnchor), add(i + 2, kMarkControlBefore);
        if (hit->parameter >= 0 && (next & kStraightSegmentFlag) &&
            (next & (kSmoothPointFlag | kSymmetricalPointFlag))) {
            add(i + 2, kMarkControlAfter);
            if (!IsLastOfOpen(hit, i + 2)) add(i + 3, kMarkAnchor), add(i + 3, kMarkControlBefore);
        }
    }
}

void DrawHandleShape(MarkShape shape, std::int16_t h, std::int16_t v) {
    if (gDirectMode) {
        // A 5 x 5 outline from (h - 2, v - 2) to (h + 2, v + 2), each pixel
        // once so that a second drawing in XOR takes it away.
        FrameShortRect(ShortRect{static_cast<std::int16_t>(h - 2), static_cast<std::int16_t>(v - 2),
                                 static_cast<std::int16_t>(h + 3), static_cast<std::int16_t>(v + 3)});
        return;
    }
    if (const Handle polygon = PlacedShape(shape, h, v)) {
        ErasePolygon(polygon);
        FramePolygon(polygon);
        FreeHandle(polygon);
    }
}

void DrawPointMark(const HandleHitRecord* hit, std::uint8_t which) {
    if (!ItemOf(hit) || !hit->path) return;
    const std::int32_t i = hit->pointIndex;
    const std::uint8_t flags = FlagsOf(hit, hit->pointIndex);
    const FixedPoint anchor = ToMarks(hit, PointOf(hit, hit->pointIndex, kMarkAnchor));
    const ShortPoint a = ToPixels(anchor);
    if (which != kMarkAnchor) {
        const bool straight = which == kMarkControlBefore
                                  ? HasPrevious(hit, i) && (FlagsOf(hit, static_cast<std::int16_t>(i - 1)) & kStraightSegmentFlag)
                                  : (flags & kStraightSegmentFlag) != 0;
        const FixedPoint control = ToMarks(hit, PointOf(hit, hit->pointIndex, which));
        if (straight || control == anchor) return;
        const ShortPoint c = ToPixels(control);
        MovePenTo(a.h, a.v);
        DrawLineToPoint(c.h, c.v);
        DrawHandleShape(which == kMarkControlBefore ? MarkShape::kDiamond : MarkShape::kSquare, c.h, c.v);
        return;
    }
    if (!(flags & kSelectedPointFlag)) {
        // Unselected anchors are filled squares in the colour of their path's kind.
        GraphicsPort* port = CurrentPort();
        const RGBColor fore = port ? port->foreColor : kBlack;
        SetForeColorRGB(hit->kind == kHitRunaround  ? PreferenceColor(kRunaroundAnchorColour)
                        : hit->kind == kHitClipping ? PreferenceColor(kClippingAnchorColour)
                                                    : kBlack);
        if (const Handle polygon = PlacedShape(MarkShape::kSquare, a.h, a.v)) {
            PaintPolygon(polygon);
            FreeHandle(polygon);
        }
        SetForeColorRGB(fore);
        return;
    }
    const MarkShape shape = (flags & kSymmetricalPointFlag) ? MarkShape::kSquare
                            : (flags & kSmoothPointFlag)    ? MarkShape::kDiamond
                                                            : MarkShape::kTriangle;
    DrawHandleShape(shape, a.h, a.v);
}

void DrawPointMarks(const HandleHitRecord* hit) {
    ItemRecord* item = ItemOf(hit);
    GraphicsPort* port = CurrentPort();
    if (!item || !hit->path || !port) return;
    ShortRect clip{-32768, -32768, 32767, 32767};
    if (ItemRecord* spread = ItemAt(item->kind == kItemSpread ? RefOf(item) : item->spread)) {
        ShortRect points;
        GetBoxContentShortRect(spread, &points, false);
        FixedRect page;
        ConvertShortRectToFixed(points, page);
        ItemRectToView(page, &clip);
        InsetShortRect(&clip, -1, -1);
    }
    FixedRect bounds = kEmptyFixedRect;
    for (std::uint8_t which : {kMarkAnchor, kMarkControlBefore, kMarkControlAfter})
        AddPathPointToBounds(hit, &bounds, which);
    const ShortRect marks = MarksToViewRect(bounds);
    ShortRect common;
    if (!IntersectShortRects(marks, clip, &common)) return;
    sys::DrawObject savedClip = 0;
    if (!(common == marks)) {
        savedClip = sys::NewRectRegion(0, 0, 0, 0);
        GetClipRegion(savedClip);
        const sys::DrawObject narrowed = sys::NewRectRegion(common.left, common.top, common.right, common.bottom);
        if (!IsRegionEmpty(savedClip)) sys::CombineRegions(narrowed, narrowed, savedClip, sys::kCombineAnd);
        SetClipRegion(narrowed);
        sys::DeleteDrawingObject(narrowed);
    }
    {
        SavedPen saved;
        ResetPen();
        if (gDirectMode) {
            SetPenMode(10);
        } else {
            SetForeColorRGB(PreferenceColor(kMarksColour));
            SetBackColorRGB(kWhite);
        }
        if (gMarksOn) {
            DrawPointMark(hit, kMarkControlBefore);
            DrawPointMark(hit, kMarkControlAfter);
            DrawPointMark(hit, kMarkAnchor);
        } else {
            // Drawn as if unselected, for the copy of the page under the marks.
            const std::uint8_t flags = FlagsOf(hit, hit->pointIndex);
            PathSetPointFlags(hit->path, hit->subPath, hit->pointIndex, kSelectedPointFlag, kPointFlagsClear);
            DrawPointMark(hit, kMarkAnchor);
            if (flags & kSelectedPointFlag)
                PathSetPointFlags(hit->path, hit->subPath, hit->pointIndex, kSelectedPointFlag, kPointFlagsSet);
        }
    }
    if (savedClip != 0) {
        SetClipRegion(savedClip);
        sys::DeleteDrawingObject(savedClip);
    }
}

namespace {

// The marks of every selected anchor, with the pen as the caller set it.
void DrawSelectedMarks(const HandleHitRecord* hit, bool withNeighbours) {
    const Handle path = hit->path;
    for (std::int16_t s = 0; s < PathData(path)->subPathCount; ++s) {
        HandleHitRecord at = *hit;
        at.subPath = s;
        const std::int32_t anchors = DistinctAnchors(&at);
        for (std::int32_t i = 0; i < anchors; ++i) {
            at.pointIndex = static_cast<std::int16_t>(i);
            if (!(FlagsOf(&at, at.pointIndex) & kSelectedPointFlag)) continue;
            if (withNeighbours && HasPrevious(&at, i) && (!IsBeingDrawn(&at) || DistinctAnchors(&at) > 1) &&
                !(FlagsOf(&at, static_cast<std::int16_t>(i - 1)) & kSelectedPointFlag)) {
                const HandleHitRecord previous = AtAnchor(&at, i - 1);
                DrawSegmentFeedback(&previous);
                DrawPointMark(&previous, kMarkAnchor);
                const std::uint8_t flags = FlagsOf(&previous, previous.pointIndex);
                if ((flags & kStraightSegmentFlag) && (flags & kSmoothPointFlag) && HasPrevious(&previous, i - 1)) {
                    const HandleHitRecord before = AtAnchor(&at, i - 2);
                    DrawSegmentFeedback(&before);
                    DrawPointMark(&previous, kMarkControlBefore);
                }
                if (hit->distance == kNoPointCoordinate) DrawPointMark(&previous, kMarkAnchor);
            }
            if (withNeighbours && !IsLastOfOpen(&at, i)) {
                DrawSegmentFeedback(&at);
                const std::uint8_t next = FlagsOf(&at, static_cast<std::int16_t>(i + 1));
                if ((FlagsOf(&at, at.pointIndex) & kStraightSegmentFlag) && !(next & kSelectedPointFlag) &&
                    (next & kSmoothPointFlag) && !IsLastOfOpen(&at, i + 1)) {
                    const HandleHitRecord after = AtAnchor(&at, i + 1);
                    DrawSegmentFeedback(&after);
                    DrawPointMark(&after, kMarkControlAfter);
                }
            }
            DrawPointMarks(&at);
        }
    }
}

void GatherSelectedAreas(const HandleHitRecord* hit) {
    const Handle path = hit->path;
    for (std::int16_t s = 0; s < PathData(path)->subPathCount; ++s) {
        HandleHitRecord at = *hit;
        at.subPath = s;
        const std::int32_t anchors = DistinctAnchors(&at);
        for (std::int32_t k = 0; k < anchors; ++k) {
            at.pointIndex = static_cast<std::int16_t>(k);
            if (FlagsOf(&at, at.pointIndex) & kSelectedPointFlag) GetPointEditBounds(&at, &gEditBounds);
        }
    }
}

}  // namespace

void DrawPathPointMarks(const HandleHitRecord* hit, bool withNeighbours, bool coloured) {
    GraphicsPort* screen = CurrentPort();
    if (!ItemOf(hit) || !hit->path || !screen) return;
    const Handle buffer = GetEditOffscreen();
    if (buffer) GatherSelectedAreas(hit);
    if (!gMarksOn && buffer && !coloured) return;
    // Over an edit buffer the gathered area is composed offscreen: the page
    // from the buffer, then the marks, and copied onto the screen at once.
    ShortRect area{0, 0, 0, 0};
    Handle composed = kNoHandle;
    if (buffer && screen->pixelMap && gEditBounds.top <= gEditBounds.bottom &&
        IntersectShortRects(MarksToViewRect(gEditBounds), ViewArea(screen), &area)) {
        composed = BeginOffscreenPort(kFormatMarked, kNoHandle, PackPoint(area.left, area.top),
                                      PackPoint(area.right, area.bottom), 1, &kWhite);
        if (composed) {
            PixelMapRecord* target = SelectOffscreenBuffer(composed);
            PixelMapRecord* page = LockOffscreenBuffer(buffer);
            CopyPixelRect(page, target, ToBuffer(screen, area), area, kCopyMode, 0);
            UnlockOffscreenBuffer(buffer);
        } else {
            // No room for the composition: restore the page in place.
            PixelMapRecord* page = LockOffscreenBuffer(buffer);
            CopyPixelRect(page, screen->pixelMap, ToBuffer(screen, area), area, kCopyMode, 0);
            UnlockOffscreenBuffer(buffer);
        }
    }
    {
        SavedPen saved;
        ResetPen();
        if (!composed && !buffer && !coloured) {
            SetPenMode(10);
        } else {
            SetForeColorRGB(PreferenceColor(kMarksColour));
            SetBackColorRGB(kWhite);
        }
        const bool wasDirect = gDirectMode;
        if (coloured) gDirectMode = false;
        DrawSelectedMarks(hit, withNeighbours);
        gDirectMode = wasDirect;
    }
    if (composed) {
        EndOffscreenPort();
        PixelMapRecord* marks = LockOffscreenBuffer(composed);
        CopyPixelRect(marks, screen->pixelMap, area, area, kCopyMode, 0);
        DisposeOffscreenBuffer(composed);
    }
    gEditBounds = kEmptyFixedRect;
}

void GatherPathPointMarks(const HandleHitRecord* hit) {
    const bool wasOn = gMarksOn;
    gMarksOn = false;
    DrawPathPointMarks(hit, true, false);
    gMarksOn = wasOn;
}

void RestorePathEditArea() {
    GraphicsPort* screen = CurrentPort();
    ShortRect area{0, 0, 0, 0};
    if (gEditBuffer && screen && screen->pixelMap && gEditBounds.top <= gEditBounds.bottom &&
        IntersectShortRects(MarksToViewRect(gEditBounds), ViewArea(screen), &area)) {
        PixelMapRecord* page = LockOffscreenBuffer(gEditBuffer);
        CopyPixelRect(page, screen->pixelMap, ToBuffer(screen, area), area, kCopyMode, 0);
        UnlockOffscreenBuffer(gEditBuffer);
    }
    gEditBounds = kEmptyFixedRect;
}

void InvalidatePathEditMarks(const HandleHitRecord* hit) {
    if (!CurrentPort()) return;
    const sys::DrawObject area = MakePathEditMarksRegion(hit);
    if (area) {
        InvalidatePortRegion(area);
        sys::DeleteDrawingObject(area);
    }
}

sys::DrawObject MakePathEditMarksRegion(const HandleHitRecord* hit) {
    ItemRecord* item = ItemOf(hit);
    if (!item || !hit->path) return 0;
    const ApplicationPreferences* prefs = GetApplicationPreferences();
    if (prefs && (prefs->flags26 & kAppFlagsOffscreenDrawing)) {
        // The quick form: the bounds of the path under the marks' transform.
        FixedRect bounds;
        GetPathBounds(hit->path, &bounds);
        FixedRect marks;
        GetTransformedRectBounds(&marks, bounds.top, bounds.left, bounds.bottom, bounds.right, MarksTransform(hit));
        const ShortRect r = MarksToViewRect(marks);
        return sys::NewRectRegion(r.left, r.top, r.right, r.bottom);
    }
    const Fixed scale = ItemViewScale();
    sys::DrawObject area = 0;
    const bool ownPath = hit->kind != kHitRunaround && hit->kind != kHitClipping;
    if (ownPath && (IsBeingDrawn(hit) || ShapeInMask(item->shape, kLineShapeMask))) {
        if (FixedMultiply(item->frameWidth, scale) < 2 * kFixedOne) {
            // A thin frame or line has next to no fill area (none at all
            // for a level or upright edge): the path as drawn in one-pixel
            // lines is what is on the screen.
            area = MakeThinPathRegion(*hit, kThinPathInDrawArea);
            if (area != 0) InsetRegion(area, -1, -1);
        } else if (Handle outline = MakeItemOutlinePath(item, 0, 0, 0, false)) {
            area = CreatePathRegion(outline, nullptr, true);
            FreeHandle(outline);
        }
    } else {
        Handle copy = hit->path;
        if (CloneHandleInPlace(&copy) == kMemoryOk) {
            TransformPath(copy, MarksTransform(hit));
            area = CreatePathRegion(copy, nullptr, true);
            FreeHandle(copy);
        }
    }
    if (area == 0) area = sys::NewRectRegion(0, 0, 0, 0);
    const std::int16_t outset = MarkOutset();
    InsetRegion(area, static_cast<std::int16_t>(-outset), static_cast<std::int16_t>(-outset));
    // The marks of the selected anchors: each shape's square, one pixel
    // larger, and the line to each control point off its anchor.
    for (std::int16_t s = 0; s < PathData(hit->path)->subPathCount; ++s) {
        HandleHitRecord at = *hit;
        at.subPath = s;
        const std::int32_t anchors = DistinctAnchors(&at);
        for (std::int32_t k = 0; k < anchors; ++k) {
            at.pointIndex = static_cast<std::int16_t>(k);
            if (!(FlagsOf(&at, at.pointIndex) & kSelectedPointFlag)) continue;
            const ShortPoint a = ToPixels(ToMarks(&at, PointOf(&at, at.pointIndex, kMarkAnchor)));
            for (std::uint8_t which : {kMarkAnchor, kMarkControlBefore, kMarkControlAfter}) {
                const ShortPoint c = ToPixels(ToMarks(&at, PointOf(&at, at.pointIndex, which)));
                const sys::DrawObject mark = sys::NewRectRegion(c.h - 4, c.v - 4, c.h + 5, c.v + 5);
                sys::CombineRegions(area, area, mark, sys::kCombineOr);
                sys::DeleteDrawingObject(mark);
                if (which == kMarkAnchor || c == a) continue;
                const int dh = c.h - a.h, dv = c.v - a.v;
                // One pixel to either side, across the line's main direction.
                const int sh = std::abs(dv) >= std::abs(dh) ? 1 : 0, sv = 1 - sh;
                const sys::DrawPoint band[4] = {{a.h - sh, a.v - sv}, {c.h - sh, c.v - sv}, {c.h + sh + 1, c.v + sv + 1},
                                                {a.h + sh + 1, a.v + sv + 1}};
                const sys::DrawObject line = sys::NewPolygonRegion(band, 4, 1);
                sys::CombineRegions(area, area, line, sys::kCombineOr);
                sys::DeleteDrawingObject(line);
            }
        }
    }
    return area;
}

Handle GetEditOffscreen() { return gEditBuffer; }

namespace {

bool ClipMatchesBuffer() {
    GraphicsPort* port = CurrentPort();
    if (!port || gEditBufferClip == 0) return false;
    const sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(clip);
    const bool same = sys::RegionsEqual(clip, gEditBufferClip);
    sys::DeleteDrawingObject(clip);
    return same;
}

void SaveBufferClip() {
    if (gEditBufferClip == 0) gEditBufferClip = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(gEditBufferClip);
}

bool MakeViewSizedBuffer() {
    GraphicsPort* port = CurrentPort();
    if (!port) return false;
    if (gEditBuffer) DisposeOffscreenBuffer(gEditBuffer);
    const ShortRect r = ToBuffer(port, ViewArea(port));
    gEditBuffer = NewOffscreenBuffer(kFormatMarked, PackPoint(r.left, r.top), PackPoint(r.right, r.bottom), 1, kNoHandle,
                                     true, 0, &kWhite);
    gDirectMode = gEditBuffer == kNoHandle;
    return gEditBuffer != kNoHandle;
}

}  // namespace

void PrepareEditOffscreen() {
    if (!CurrentPort()) return;
    if (!gEditBuffer || !ClipMatchesBuffer()) {
        if (MakeViewSizedBuffer()) SaveBufferClip();
    }
}

Handle CaptureEditOffscreen(const HandleHitRecord* hit, bool force) {
    GraphicsPort* port = CurrentPort();
    if (!port) return kNoHandle;
    const bool drawnWithControl = IsBeingDrawn(hit) && (EventModifiers & kModifierControl);
    std::int16_t& counter = EditRecaptureCounter();
    if (!drawnWithControl) --counter;
    bool fresh = false;
    if (gEditBuffer && !ClipMatchesBuffer()) ReleaseEditOffscreen();
    if (!gEditBuffer) fresh = MakeViewSizedBuffer();
    if (!gEditBuffer) return kNoHandle;
    const bool capture = fresh || force || counter != 0 || drawnWithControl;
    if ((!IsBeingDrawn(hit) || force || counter != 0) && ItemOf(hit) && hit->path && port->window) {
        // The moved anchors' marks must not be in the copy, or the drag
        // would show them where they stood: their area is painted again
        // with marks off (anchors as plain squares, no control points)
        // before it is copied.
        // A forced capture (the view scrolled under a drag) also paints
        // afresh what the caller gathered: the feedback shown before.
        if (!force) gEditBounds = kEmptyFixedRect;
        GatherSelectedAreas(hit);
        ShortRect area{0, 0, 0, 0};
        if (gEditBounds.top <= gEditBounds.bottom &&
            IntersectShortRects(MarksToViewRect(gEditBounds), ViewArea(port), &area)) {
            const bool wasOn = gMarksOn;
            gMarksOn = false;
            const sys::DrawObject region = sys::NewRectRegion(area.left, area.top, area.right, area.bottom);
            InvalidatePortRegion(region);
            sys::DeleteDrawingObject(region);
            sys::UpdateWindow(port->window);
            gMarksOn = wasOn;
            if (!capture && port->pixelMap) {
                // Only that area changed since the last copy.
                PixelMapRecord* map = LockOffscreenBuffer(gEditBuffer);
                CopyPixelRect(port->pixelMap, map, ScreenSource(port, area), ToBuffer(port, area), kCopyMode, 0);
                UnlockOffscreenBuffer(gEditBuffer);
            }
        }
    }
    if (capture && port->pixelMap) {
        PixelMapRecord* map = LockOffscreenBuffer(gEditBuffer);
        const ShortRect all = ViewArea(port);
        CopyPixelRect(port->pixelMap, map, ScreenSource(port, all), ToBuffer(port, all), kCopyMode, 0);
        UnlockOffscreenBuffer(gEditBuffer);
        SaveBufferClip();
    }
    gEditBounds = kEmptyFixedRect;
    if (!drawnWithControl) counter = 0;
    gDirectMode = false;
    return gEditBuffer;
}

void ReleaseEditOffscreen() {
    if (gEditBuffer) DisposeOffscreenBuffer(gEditBuffer);
    gEditBuffer = kNoHandle;
    gDirectMode = true;
    if (gEditBufferClip != 0) sys::SetRectRegion(gEditBufferClip, 0, 0, 0, 0);
}

void DrawSegmentIntoEditOffscreen(const HandleHitRecord* hit) {
    GraphicsPort* screen = CurrentPort();
    if (!gEditBuffer || !screen || !ItemOf(hit) || !hit->path || hit->pointIndex <= 0) return;
    const HandleHitRecord previous = AtAnchor(hit, hit->pointIndex - 1);
    // The segment lies within its four points.
    FixedRect bounds = kEmptyFixedRect;
    for (std::uint8_t which : {kMarkAnchor, kMarkControlAfter}) AddPathPointToBounds(&previous, &bounds, which);
    for (std::uint8_t which : {kMarkAnchor, kMarkControlBefore}) AddPathPointToBounds(hit, &bounds, which);
    ShortRect area{0, 0, 0, 0};
    if (!IntersectShortRects(MarksToViewRect(bounds), ViewArea(screen), &area)) return;
    // Composed in a port of the area's size, over what the copy holds there.
    const Handle composed = BeginOffscreenPort(kFormatMarked, kNoHandle, PackPoint(area.left, area.top),
                                               PackPoint(area.right, area.bottom), 1, &kWhite);
    if (!composed) return;
    PixelMapRecord* target = SelectOffscreenBuffer(composed);
    PixelMapRecord* page = LockOffscreenBuffer(gEditBuffer);
    CopyPixelRect(page, target, ToBuffer(screen, area), area, kCopyMode, 0);
    UnlockOffscreenBuffer(gEditBuffer);
    {
        SavedPen saved;
        ResetPen();
        SetForeColorRGB(kBlack);
        SetBackColorRGB(kWhite);
        DrawSegmentFeedback(&previous);
        DrawPointMark(&previous, kMarkAnchor);
    }
    EndOffscreenPort();
    PixelMapRecord* drawn = LockOffscreenBuffer(composed);
    page = LockOffscreenBuffer(gEditBuffer);
    CopyPixelRect(drawn, page, area, ToBuffer(screen, area), kCopyMode, 0);
    UnlockOffscreenBuffer(gEditBuffer);
    DisposeOffscreenBuffer(composed);
}

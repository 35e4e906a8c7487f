#include "editing/outline_preview.h"
#include "callbacks/host_function_address.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "callbacks/host_api_table.h"
#include "editing/modify_dialog.h"
#include "editing/outline_panes.h"
#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/stroke/path_offset.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_shapes.h"
#include "model/picture_fields.h"
#include "model/runaround.h"
#include "pictures/picture_box.h"
#include "pictures/picture_render.h"
#include "pictures/picture_trace.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "platform/transform.h"
#include "platform/window_offscreen.h"
#include "system/controls/control_support.h"
#include "system/draw/draw.h"
#include "ui/application_preferences.h"
#include "ui/busy_cursor.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"

namespace {

constexpr std::int32_t kPreview = 1;
constexpr sys::ColorRef kShapeBlue = 0xFF0000;  // red 0, green 0, blue 65535
// The outline colours: the application preferences' runaround-path (+114)
// and clipping-path (+120) colours, magenta and green while none are loaded.
constexpr std::size_t kRunaroundPathColour = 7, kClippingPathColour = 8;
constexpr RGBColor kRunaroundMagenta{0xFFFF, 0, 0xFFFF}, kClippingGreen{0, 0x9999, 0};
sys::ColorRef OutlineColour(bool clipping) {
    RGBColor colour = clipping ? kClippingGreen : kRunaroundMagenta;
    if (const ApplicationPreferences* prefs = GetApplicationPreferences()) {
        const PreferenceColour c = prefs->colours[clipping ? kClippingPathColour : kRunaroundPathColour];
        colour = {c.red, c.green, c.blue};
    }
    bool exact = true;
    return RGBToSystemColor(colour, &exact);
}
constexpr std::int32_t kRowHeight = 8, kBarTop = 3, kBarBottom = 8, kShortestBar = 4, kRunGap = 2;

bool gRebuild = false;
// The finished previews kept as images: [0] the Runaround pane's, [1] the
// Clipping pane's.
Handle gKeptImages[2] = {kNoHandle, kNoHandle};

bool IsLine(const ItemRecord* item) { return item && ShapeInMask(item->shape, kLineShapeMask); }
// A picture box holds a picture when it has its data or the data's place
// in the document (its second content word), loaded when it is drawn.
bool HoldsPicture(const ItemRecord* item) {
    return item && item->kind == kItemPictureBox && (item->content != kNoHandle || item->embeddedObject != 0);
}

// The sub-paths of a flattened path as device points.
std::vector<std::vector<sys::DrawPoint>> Polygons(Handle path) {
    std::vector<std::vector<sys::DrawPoint>> polygons;
    const PathRecord* record = path ? PathData(path) : nullptr;
    for (std::int16_t i = 0; record && i < record->subPathCount; ++i) {
        SubPathRecord* sub = PathSubPath(path, i);
        const FixedPoint* p = SubPathPoints(sub);
        std::vector<sys::DrawPoint> points;
        for (std::int32_t k = 0; k < sub->pointCount; ++k)
            points.push_back({FixedRoundToInt(p[k].h), FixedRoundToInt(p[k].v)});
        if (!points.empty()) polygons.push_back(std::move(points));
    }
    return polygons;
}

sys::DrawObject RegionOf(const std::vector<std::vector<sys::DrawPoint>>& polygons) {
    std::vector<sys::DrawPoint> points;
    std::vector<int> counts;
    for (const auto& polygon : polygons) {
        points.insert(points.end(), polygon.begin(), polygon.end());
        counts.push_back(static_cast<int>(polygon.size()));
    }
    if (counts.empty()) return sys::NewRectRegion(0, 0, 0, 0);
    return sys::NewPolyPolygonRegion(points.data(), counts.data(), static_cast<int>(counts.size()), 1);
}

void Outline(sys::DeviceContext dc, const std::vector<std::vector<sys::DrawPoint>>& polygons, sys::ColorRef colour) {
    const sys::DrawObject pen = sys::NewPen(0, 1, colour);
    const sys::DrawObject previous = sys::SelectDrawingObject(dc, pen);
    for (auto polygon : polygons) {
        if (polygon.size() > 1 && (polygon.front().x != polygon.back().x || polygon.front().y != polygon.back().y))
            polygon.push_back(polygon.front());
        sys::DrawPolyline(dc, polygon.data(), static_cast<int>(polygon.size()));
    }
    sys::SelectDrawingObject(dc, previous);
    sys::DeleteDrawingObject(pen);
}

// A copy of the path mapped from the content rectangle onto the fitted
// one, cleaned and flattened there: the curves are flattened at the size
// they are drawn.
Handle MappedCopy(Handle path, const FixedRect& content, const FixedRect& fitted) {
    if (!path) return kNoHandle;
    Handle copy = NewEmptyPath();
    if (!copy) return kNoHandle;
    PathCopyInto(path, copy);
    MapPathRect(copy, content, fitted);
    RemoveDegenerateSegments(copy);
    FlattenPathInPlace(copy);
    return copy;
}

FixedRect BoundsOf(Handle path) {
    UpdatePathBounds(path);
    return PathData(path)->bounds;
}

// The picture shown in the previews: rendered at 72 dots per inch, as a
// box without background shows it; an upright picture at its own size,
// a turned, skewed or flipped one through its own transform. where is the
// page rectangle a placed image covers: the transformed rendering's, or the
// scan mask's (which stays the tracer's).
constexpr PixelFormat kPreviewFormat = 0x1400 | kFormatDirect | 32;
constexpr PixelFormat kKeptImageFormat = 0x1000;
constexpr std::uint16_t kNoBackgroundFlag = 0x0001;
constexpr std::uint16_t kPreviewPictureColor = 1;
// A path known to be simple: the offset need not make it so again.
constexpr std::uint16_t kKnownSimple = kPathSimplicityValid | kPathSimple;

struct PreviewImage {
    Handle image = kNoHandle;
    bool placed = false;
    bool scanMask = false;
    ShortRect where{};
};

bool PictureTurned(ItemRecord* work) {
    const TransformRecord* t = GetPictureTransform(work);
    return t && (t->b != 0 || t->c != 0 || t->a <= 0 || t->d <= 0);
}

PreviewImage RenderPreviewPicture(PictureBoxRecord* box) {
    PreviewImage out;
    // Drawn in black at full shade on no background, whatever the box sets.
    const std::uint16_t keptBackground = box->backgroundColor, keptFlags = box->flags;
    const std::uint16_t keptColor = GetPictureColor(box);
    const Fixed keptShade = GetPictureField(box, picture_fields::kShade);
    box->backgroundColor = 0;
    box->flags |= kNoBackgroundFlag;
    SetPictureColor(box, kPreviewPictureColor);
    SetPictureField(box, picture_fields::kShade, kFixedOne);
    if (PictureTurned(box)) {
        out.image = BuildPreviewAtScale(box, kPreviewFormat, kFixedOne, 72, kRenderAsShown, kRequestModifyPreview, 0, 0,
                                        2);
        if (out.image) {
            // Measured from the picture's transformed origin: moved to its
            // place on the page.
            const ShortPoint o = TransformedRenderingOrigin(box, kFixedOne);
            const ShortRect b = DerefHandleAs<OffscreenBuffer>(out.image)->map.bounds;
            out.where = {static_cast<std::int16_t>(b.left + o.h), static_cast<std::int16_t>(b.top + o.v),
                         static_cast<std::int16_t>(b.right + o.h), static_cast<std::int16_t>(b.bottom + o.v)};
            out.placed = true;
        }
    } else {
        out.image = RenderRasterPicture(box, kPreviewFormat, 72, kFixedOne, kFixedOne, kRenderAsShown,
                                        kRequestModifyPreview, 2, nullptr, 0);
    }
    box->backgroundColor = keptBackground;
    box->flags = keptFlags;
    SetPictureColor(box, keptColor);
    SetPictureField(box, picture_fields::kShade, keptShade);
    return out;
}

PreviewImage ScanMaskImage(bool clipping) {
    PreviewImage out;
    out.image = GetScanMask(clipping);
    if (!out.image) return out;
    out.where = GetScanMaskPlace(clipping);
    out.placed = out.scanMask = true;
    return out;
}

// Cuts the device context's clipping to a region made in the drawing's own
// coordinates. Clip regions are in device coordinates: the region is moved
// by the viewport origin first (an offscreen bracket moves it).
void IntersectClipWith(sys::DeviceContext dc, sys::DrawObject region) {
    sys::DrawPoint origin{};
    if (!sys::GetViewportOrigin(dc, &origin) || (origin.x == 0 && origin.y == 0)) {
        sys::ExtSelectClipRegion(dc, region, sys::kCombineAnd);
        return;
    }
    const sys::DrawObject moved = sys::NewRectRegion(0, 0, 0, 0);
    sys::CombineRegions(moved, region, 0, sys::kCombineCopy);
    sys::OffsetRegion(moved, origin.x, origin.y);
    sys::ExtSelectClipRegion(dc, moved, sys::kCombineAnd);
    sys::DeleteDrawingObject(moved);
}

// The image stretched into the fitted rectangle within the clip region
// (none: all of it).
void DrawPreviewImage(sys::DeviceContext dc, Handle image, const ShortRect& fitted, sys::DrawObject clip) {
    PixelMapRecord* map = image ? LockOffscreenBuffer(image) : nullptr;
    if (!map) return;
    const sys::DeviceContext source = sys::NewMemoryContext(dc);
    const sys::DrawObject kept = sys::SelectDrawingObject(source, map->systemBitmap);
    // The clip region is cut for the picture and put back after it.
    sys::DrawObject keptClip = 0;
    if (clip) {
        keptClip = sys::NewRectRegion(0, 0, 0, 0);
        if (sys::GetClipRegion(dc, keptClip) != 1) {
            sys::DeleteDrawingObject(keptClip);
            keptClip = 0;
        }
        IntersectClipWith(dc, clip);
    }
    sys::StretchBlock(dc, fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top, source, 0, 0,
                      map->bounds.right - map->bounds.left, map->bounds.bottom - map->bounds.top, sys::kRopSourceCopy);
    if (clip) {
        sys::SelectClipRegion(dc, keptClip);
        if (keptClip) sys::DeleteDrawingObject(keptClip);
    }
    sys::SelectDrawingObject(source, kept);
    sys::DeleteContext(source);
    UnlockOffscreenBuffer(image);
}

// A region of the mapped polygons cut by the shape's region when the
// outline is restricted to the box; 0 for no polygons.
sys::DrawObject ClipOf(const std::vector<std::vector<sys::DrawPoint>>& polygons,
                       const std::vector<std::vector<sys::DrawPoint>>& shape, bool restricted) {
    if (polygons.empty()) return 0;
    sys::DrawObject region = RegionOf(polygons);
    if (restricted && !shape.empty()) {
        const sys::DrawObject box = RegionOf(shape);
        sys::CombineRegions(region, region, box, sys::kCombineAnd);
        sys::DeleteDrawingObject(box);
    }
    return region;
}

FixedRect ToFixed(const ShortRect& r) {
    return {IntToFixed(r.top), IntToFixed(r.left), IntToFixed(r.bottom), IntToFixed(r.right)};
}

bool RegionEmpty(sys::DrawObject region) {
    sys::DrawRect box{};
    return !region || sys::GetRegionBounds(region, &box) <= sys::kRegionNull;
}

// Removes the sub-paths that lie within another one, keeping at least one.
void RemoveInnerSubPaths(Handle path) {
    Handle flat = NewEmptyPath();
    if (!flat) return;
    PathCopyInto(path, flat);
    FlattenPathInPlace(flat);
    const auto polygons = Polygons(flat);
    DisposePathAndClear(&flat);
    if (static_cast<std::int32_t>(polygons.size()) != PathData(path)->subPathCount) return;
    std::vector<bool> inner(polygons.size(), false);
    for (std::size_t j = 0; j < polygons.size(); ++j) {
        const sys::DrawObject region = RegionOf({polygons[j]});
        sys::DrawRect outer{};
        sys::GetRegionBounds(region, &outer);
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            if (i == j || inner[j]) continue;
            bool within = true;
            for (const sys::DrawPoint& p : polygons[i])
                within = within && p.x >= outer.left && p.x <= outer.right && p.y >= outer.top && p.y <= outer.bottom;
            // Inside when its points are within the other's bounds and the
            // middle of its first edge lies in the other.
            const sys::DrawPoint a = polygons[i].front(), b = polygons[i][polygons[i].size() > 1 ? 1 : 0];
            if (within && sys::PointInRegion(region, (a.x + b.x) / 2, (a.y + b.y) / 2)) inner[i] = true;
        }
        sys::DeleteDrawingObject(region);
    }
    for (std::int16_t i = std::int16_t(polygons.size() - 1); i >= 0 && PathData(path)->subPathCount > 1; --i)
        if (inner[i]) PathRemoveSubPath(path, i);
}

// The text area of an Item runaround on a shape other than a rectangle, in
// the shape's coordinates (0: the shape itself), before its outset. Of
// several sub-paths those smaller than 4 points go, and the inner ones under
// Outside Edges Only; a shape that encloses nothing is taken moved out by 1
// point.
constexpr Fixed kSmallestSubPath = 4 * kFixedOne;
Handle ItemTextArea(Handle shape, const OutlineSettings& s) {
    Handle area = shape;
    PathReplaceWithCopy(&area);
    if (!area || area == shape) return kNoHandle;
    if (PathData(area)->subPathCount > 1) {
        std::int16_t kept = 0;
        for (std::int16_t i = 0; i < PathData(area)->subPathCount; ++i) {
            FixedRect b{};
            GetSubPathBounds(PathSubPath(area, i), &b);
            if (std::int64_t{b.right} - b.left >= kSmallestSubPath && std::int64_t{b.bottom} - b.top >= kSmallestSubPath)
                ++kept;
        }
        // Nothing but small sub-paths: the shape is kept whole.
        for (std::int16_t i = std::int16_t(PathData(area)->subPathCount - 1); kept > 0 && i >= 0; --i) {
            FixedRect b{};
            GetSubPathBounds(PathSubPath(area, i), &b);
            if (std::int64_t{b.right} - b.left < kSmallestSubPath || std::int64_t{b.bottom} - b.top < kSmallestSubPath)
                PathRemoveSubPath(area, i);
        }
        if (s.innerEdges == 0) RemoveInnerSubPaths(area);
        InvalidatePathCache(area, -1);
    }
    // The region is judged in whole points, as the shape lies on the page.
    bool empty = true;
    Handle flat = NewEmptyPath();
    if (flat) {
        PathCopyInto(area, flat);
        FlattenPathInPlace(flat);
        const sys::DrawObject region = RegionOf(Polygons(flat));
        empty = RegionEmpty(region);
        sys::DeleteDrawingObject(region);
        DisposePathAndClear(&flat);
    }
    if (empty) PathOffset(area, -kFixedOne, false, 3, false);
    return area;
}

// Grows the text area's region (in preview pixels) by the runaround's outset
// rounded to whole points, as a region grows: square, each edge moved out
// by the outset across and down at the preview's scale. A negative outset
// shrinks it.
void GrowTextArea(sys::DrawObject area, Fixed outset, const FixedRect& content, const FixedRect& fitted) {
    const std::int32_t points = (outset >= 0 ? outset + kFixedOne / 2 : outset - kFixedOne / 2) / kFixedOne;
    const std::int64_t contentWidth = std::int64_t{content.right} - content.left;
    const std::int64_t contentHeight = std::int64_t{content.bottom} - content.top;
    if (!area || points == 0 || contentWidth <= 0 || contentHeight <= 0) return;
    const auto pixels = [points](std::int64_t to, std::int64_t from) {
        const double d = std::round(double(points) * double(to) / double(from));
        return static_cast<std::int16_t>(std::clamp(d, -32767.0, 32767.0));
    };
    InsetRegion(area, static_cast<std::int16_t>(-pixels(std::int64_t{fitted.right} - fitted.left, contentWidth)),
                static_cast<std::int16_t>(-pixels(std::int64_t{fitted.bottom} - fitted.top, contentHeight)));
}

}  // namespace

bool FitPreviewContent(const FixedRect& content, const ShortRect& preview, bool withPicture, ShortRect* out) {
    ShortRect rect{};
    RoundFixedRectToShort(content, rect);
    if (rect.right - rect.left <= 0 || rect.bottom - rect.top <= 0) return false;
    rect = {0, 0, static_cast<std::int16_t>(rect.right - rect.left), static_cast<std::int16_t>(rect.bottom - rect.top)};
    ScaleRectToFit(preview, rect, true);
    const std::int32_t divisor = withPicture ? 8 : 4;
    std::int32_t width = rect.right - rect.left, height = rect.bottom - rect.top;
    width -= width / divisor;
    height -= height / divisor;
    const std::int32_t left = preview.left + (preview.right - preview.left - width) / 2;
    const std::int32_t top = preview.top + (preview.bottom - preview.top - height) / 2;
    *out = {static_cast<std::int16_t>(left), static_cast<std::int16_t>(top), static_cast<std::int16_t>(left + width),
            static_cast<std::int16_t>(top + height)};
    return width > 0 && height > 0;
}

std::vector<sys::DrawRect> SampleTextBars(const ShortRect& rect, sys::DrawObject area) {
    std::vector<sys::DrawRect> bars;
    const std::int32_t rows = (rect.bottom - rect.top) / kRowHeight;
    const auto touched = [&](std::int32_t x, std::int32_t top, std::int32_t bottom) {
        return area && sys::RectInRegion(area, sys::DrawRect{x, top, x + 1, bottom});
    };
    for (std::int32_t row = 0; row < rows; ++row) {
        const std::int32_t top = rect.top + row * kRowHeight + kBarTop;
        const std::int32_t bottom = rect.top + row * kRowHeight + kBarBottom;
        std::int32_t x = rect.left + 1;
        while (x < rect.right) {
            while (x < rect.right && touched(x, top, bottom)) ++x;
            const std::int32_t start = x;
            while (x < rect.right && !touched(x, top, bottom)) ++x;
            if (x - start > kShortestBar) bars.push_back({start, top, x, bottom});
            x += kRunGap;
        }
    }
    return bars;
}

void DrawSampleTextLines(const ShortRect& rect, sys::DrawObject area, sys::DeviceContext dc) {
    const sys::DrawObject grey = sys::GetStockDrawingObject(sys::kStockLightGrayBrush);
    for (const sys::DrawRect& bar : SampleTextBars(rect, area)) sys::FillRectWithBrush(dc, bar, grey);
}

namespace {

// Limits the drawing to the preview rectangle for its time, then puts the
// device context's clipping back.
class PreviewClip {
public:
    PreviewClip(sys::DeviceContext dc, const ShortRect& rect) : dc_(dc) {
        kept_ = sys::NewRectRegion(0, 0, 0, 0);
        if (kept_ && sys::GetClipRegion(dc, kept_) != 1) {
            sys::DeleteDrawingObject(kept_);
            kept_ = 0;
        }
        sys::IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    }
    ~PreviewClip() {
        sys::SelectClipRegion(dc_, kept_);
        if (kept_) sys::DeleteDrawingObject(kept_);
    }
    PreviewClip(const PreviewClip&) = delete;
    PreviewClip& operator=(const PreviewClip&) = delete;

private:
    sys::DeviceContext dc_;
    sys::DrawObject kept_ = 0;
};

// The picture's origin on the page: its point 0, 0 through the picture
// transform.
FixedPoint PictureOrigin(ItemRecord* work) {
    const TransformRecord* transform = GetPictureTransform(work);
    return transform ? TransformPoint(0, 0, transform) : FixedPoint{};
}

// The runaround area of Item on a rectangular box, as the text in the
// document flows round it: the box's shape moved out by the Top, Left,
// Bottom and Right values (turned with the box). 0 when it could not be
// made.
Handle RectangleRunaroundArea(ItemRecord* work) {
    // Same As Clipping with a clipping of Item runs around as Item does.
    const std::uint8_t keptType = work->runaroundType;
    work->runaroundType = kRunaroundItem;
    FreeRunaroundCache(work);
    ShapeRegion area = MakeRunaroundShape(work, false, 0, kWantPath);
    FreeRunaroundCache(work);
    work->runaroundType = keptType;
    if (ShapeRegionKind(area) == kShapeRegionPath) return area.handle;
    DisposeShapeRegion(&area);
    return kNoHandle;
}

}  // namespace

namespace {

// While a trace runs without an outline yet, its scan mask stands in for
// the picture (never for the runaround's Same As Clipping, which traces
// nothing of its own).
bool ShowsScanMask(ItemRecord* work, Handle outline, bool clipping, bool showPicture) {
    if (!showPicture || !HoldsPicture(work)) return false;
    const std::uint8_t paneType = clipping ? GetClippingSettings(work).type : GetRunaroundSettings(work).type;
    return OutlineTraceInProgress() && !outline && paneType > kOutlineItem &&
           (clipping || paneType != kOutlineSameAsClipping);
}

void DrawPreviewInto(ItemRecord* work, Handle outline, const ShortRect& rect, sys::DeviceContext dc, bool clipping,
                     bool showPicture, std::uint16_t flags) {
    const PreviewClip clip(dc, rect);
    if (!(flags & kPreviewUnderlayDrawn))
        sys::FillRectWithBrush(dc, {rect.left, rect.top, rect.right, rect.bottom},
                               sys::GetStockDrawingObject(sys::kStockWhiteBrush));
    if (!work) return;
    // A rebuild draws only the picture.
    if (gRebuild && work->kind != kItemPictureBox) return;
    const bool restricted = flags & kPreviewRestricted;
    // The item's shape, in the coordinates of the outline.
    Handle shape = kNoHandle;
    if (IsLine(work)) {
        // As the line stands on the page: its runaround outline, kept
        // untransformed, is brought through the same transform.
        shape = MakeItemOutlinePath(work, 0, kOutlineTransformed, 0, true);
    } else {
        ShapeRegion region = clipping ? GetItemInnerShape(work, kShapeWantPath) : MakeItemShape(work, 0, kShapeWantPath);
        if (ShapeRegionKind(region) == kShapeRegionPath) shape = region.handle; else DisposeShapeRegion(&region);
    }
    if (!shape) return;
    ClassifyPath(shape);
    // The outline is kept in picture coordinates: it is drawn through the
    // picture transform, as the shape is in page coordinates.
    Handle placed = kNoHandle;
    if (outline) {
        placed = NewEmptyPath();
        if (placed) {
            PathCopyInto(outline, placed);
            const TransformRecord* transform = IsLine(work) ? GetItemTransform(work) : GetPictureTransform(work);
            if (transform) TransformPath(placed, transform);
        }
    }
    const bool withPicture = HoldsPicture(work);
    const std::uint8_t paneType = clipping ? GetClippingSettings(work).type : GetRunaroundSettings(work).type;
    const bool tracing = OutlineTraceInProgress();
    // The Runaround pane renders the picture too, for the rectangle it
    // covers, but leaves it to the Clipping preview's underlay to draw.
    PreviewImage picture;
    if (ShowsScanMask(work, outline, clipping, showPicture))
        picture = ScanMaskImage(clipping);
    else if (showPicture && withPicture && (outline || paneType <= kOutlineItem || !tracing))
        picture = RenderPreviewPicture(static_cast<PictureBoxRecord*>(work));
    // The content: the image's rectangle (a placed image's own, else the
    // picture's frame); without an image (none asked for, or the picture
    // could not be rendered) the outline's bounds (not of a line), else the
    // shape's.
    FixedRect content = (placed && !IsLine(work)) ? BoundsOf(placed) : BoundsOf(shape);
    if (picture.placed) {
        content = ToFixed(picture.where);
    } else if (picture.image) {
        if (Handle frame = NewRectPath(GetPictureLocalRect(static_cast<PictureBoxRecord*>(work)))) {
            if (const TransformRecord* transform = GetPictureTransform(work)) TransformPath(frame, transform);
            content = BoundsOf(frame);
            DisposePathAndClear(&frame);
        }
    }
    ShortRect fitted{};
    // A content rectangle without width or height has no scale: the
    // erased rectangle is all there is to show.
    if (FitPreviewContent(content, rect, withPicture, &fitted)) {
        const FixedRect to = ToFixed(fitted);
        Handle mappedShape = MappedCopy(shape, content, to);
        Handle mappedOutline = MappedCopy(placed, content, to);
        const auto shapePolygons = Polygons(mappedShape);
        const auto outlinePolygons = Polygons(mappedOutline);
        // The Clipping preview of a box without a picture shows the inside
        // of its shape erased.
        if (clipping && !shapePolygons.empty() &&
            (work->kind == kItemTextBox || (work->kind == kItemPictureBox && !withPicture))) {
            const sys::DrawObject inside = RegionOf(shapePolygons);
            sys::FillRegionWithBrush(dc, inside, sys::GetStockDrawingObject(sys::kStockWhiteBrush));
            sys::DeleteDrawingObject(inside);
        }
        if (picture.scanMask) {
            DrawPreviewImage(dc, picture.image, fitted, 0);
        } else if (picture.image) {
            // The Clipping preview shows the picture within its outline
            // (without one, within the box's shape); the Runaround preview
            // has it drawn by the Clipping preview beforehand.
            if (clipping) {
                sys::DrawObject region = ClipOf(outlinePolygons, shapePolygons, restricted);
                if (!region) region = RegionOf(shapePolygons);
                DrawPreviewImage(dc, picture.image, fitted, region);
                sys::DeleteDrawingObject(region);
            }
        }
        if (!clipping) {
            const OutlineSettings s = GetRunaroundSettings(work);
            // For Same As Clipping a clipping of Item counts as Item.
            const std::uint8_t type = s.type == kOutlineSameAsClipping && GetClippingSettings(work).type == kOutlineItem
                                          ? kOutlineItem
                                          : s.type;
            sys::DrawObject area = 0;
            if (type == kOutlineNone) {
                area = sys::NewRectRegion(0, 0, 0, 0);
            } else if (!outlinePolygons.empty()) {
                // A line has no inside to cut the outline at.
                area = ClipOf(outlinePolygons, shapePolygons, restricted && !IsLine(work));
            } else if (type == kOutlineItem && work->shape == kShapeRectangle && work->kind != kItemGroup) {
                Handle itemArea = RectangleRunaroundArea(work);
                // The area is placed from the picture's origin rounded to
                // whole points, the shape from the origin itself: against the
                // shape it lies the origin's fraction over.
                if (itemArea && withPicture) {
                    const FixedPoint o = PictureOrigin(work);
                    PathTranslate(itemArea, o.h - IntToFixed(FixedRoundToInt(o.h)),
                                  o.v - IntToFixed(FixedRoundToInt(o.v)));
                }
                Handle mapped = MappedCopy(itemArea, content, to);
                area = RegionOf(mapped ? Polygons(mapped) : shapePolygons);
                DisposePathAndClear(&mapped);
                DisposePathAndClear(&itemArea);
            } else if (type == kOutlineItem) {
                Handle itemArea = ItemTextArea(shape, s);
                Handle mapped = MappedCopy(itemArea ? itemArea : shape, content, to);
                area = RegionOf(Polygons(mapped));
                GrowTextArea(area, s.outset, content, to);
                DisposePathAndClear(&mapped);
                DisposePathAndClear(&itemArea);
            } else {
                area = RegionOf(shapePolygons);
            }
            DrawSampleTextLines(rect, area, dc);
            if (area) sys::DeleteDrawingObject(area);
        }
        if (!(flags & kPreviewUnderlayCall) && !gRebuild && !outlinePolygons.empty())
            Outline(dc, outlinePolygons, OutlineColour(clipping));
        if (!(flags & kPreviewUnderlayCall) && !OutlineTraceInProgress()) Outline(dc, shapePolygons, kShapeBlue);
        DisposePathAndClear(&mappedShape);
        DisposePathAndClear(&mappedOutline);
    }
    if (!picture.scanMask && picture.image) DisposeOffscreenBuffer(picture.image);
    DisposePathAndClear(&placed);
    DisposePathAndClear(&shape);
}

}  // namespace

void DrawOutlinePreview(Handle outline, const ShortRect& rect, sys::DeviceContext dc, bool clipping, bool showPicture,
                        std::uint16_t flags) {
    ItemRecord* work = ModifyScratchItem();
    // Drawn in an offscreen buffer of the rectangle and shown in one
    // transfer; only the live scan mask of a trace is drawn directly.
    sys::DeviceContext target = dc;
    const LongRect area{rect.left, rect.top, rect.right, rect.bottom};
    const bool offscreen = !ShowsScanMask(work, outline, clipping, showPicture) &&
                           OffscreenBegin(&target, &area, 0, 0) == kOffscreenOk;
    if (!offscreen) target = dc;
    DrawPreviewInto(work, outline, rect, target, clipping, showPicture, flags);
    if (offscreen) OffscreenEnd(&target);
}

namespace {

// Whether the whole rectangle can be drawn: a covered part holds no pixels
// of the preview.
bool ShownWhole(const ShortRect& rect, sys::DeviceContext dc) {
    sys::DrawRect visible{};
    if (sys::GetClipBox(dc, &visible) <= sys::kRegionNull) return false;
    return visible.left <= rect.left && visible.top <= rect.top && visible.right >= rect.right &&
           visible.bottom >= rect.bottom;
}

Handle CapturePreviewImage(const ShortRect& rect, sys::DeviceContext dc) {
    Handle image = NewOffscreenBuffer(kKeptImageFormat, PackPoint(rect.left, rect.top), PackPoint(rect.right, rect.bottom),
                                      0, kNoHandle, false, -1, nullptr);
    PixelMapRecord* map = image ? LockOffscreenBuffer(image) : nullptr;
    if (!map) {
        if (image) DisposeOffscreenBuffer(image);
        return kNoHandle;
    }
    const sys::DeviceContext target = sys::NewMemoryContext(dc);
    const sys::DrawObject kept = sys::SelectDrawingObject(target, map->systemBitmap);
    sys::TransferBlock(target, 0, 0, rect.right - rect.left, rect.bottom - rect.top, dc, rect.left, rect.top,
                       sys::kRopSourceCopy);
    sys::SelectDrawingObject(target, kept);
    sys::DeleteContext(target);
    UnlockOffscreenBuffer(image);
    return image;
}

void BlitPreviewImage(Handle image, sys::DeviceContext dc, const ShortRect& rect) {
    PixelMapRecord* map = LockOffscreenBuffer(image);
    if (!map) return;
    const sys::DeviceContext source = sys::NewMemoryContext(dc);
    const sys::DrawObject kept = sys::SelectDrawingObject(source, map->systemBitmap);
    sys::TransferBlock(dc, rect.left, rect.top, map->bounds.right - map->bounds.left,
                       map->bounds.bottom - map->bounds.top, source, 0, 0, sys::kRopSourceCopy);
    sys::SelectDrawingObject(source, kept);
    sys::DeleteContext(source);
    UnlockOffscreenBuffer(image);
}

}  // namespace

Handle SameAsClippingPreviewOutline(ItemRecord* work) {
    const OutlineSettings clip = GetClippingSettings(work);
    if (clip.type <= kOutlineItem || !clip.path) return kNoHandle;
    Handle copy = clip.path;
    PathReplaceWithCopy(&copy);
    if (!copy || copy == clip.path) return kNoHandle;
    const OutlineSettings s = GetRunaroundSettings(work);
    PathData(copy)->flags |= kKnownSimple;
    RemoveDegenerateSegments(copy);
    FlattenPathInPlace(copy);
    SimplifyPolygonPath(copy, s.smoothness);
    RemoveDegenerateSegments(copy);
    PathData(copy)->flags |= kKnownSimple;
    if (s.outset != 0) {
        SetCursorById(-1);
        PathOffset(copy, -s.outset, false, 3, false);
        SetCursorById(kCursorIdArrow);
    }
    return copy;
}

namespace {

// The Clipping preview; as the Runaround preview's underlay only the
// picture within its clipping, neither kept nor outlined.
void PaintClippingPreview(const ShortRect& rect, sys::DeviceContext dc, bool underlay) {
    ItemRecord* work = ModifyScratchItem();
    Handle& kept = gKeptImages[1];
    if (kept && !underlay) {
        BlitPreviewImage(kept, dc, rect);
        return;
    }
    const OutlineSettings clip = GetClippingSettings(work);
    const OutlineSettings runaround = GetRunaroundSettings(work);
    std::uint8_t& mode = OutlineClippingMode();
    const std::uint8_t keptMode = mode;
    mode = 1;
    std::uint16_t flags = underlay ? kPreviewUnderlayCall : 0;
    // Auto Image traces the clipping and the runaround as one: its own
    // Restrict To Box counts.
    const std::uint16_t restrict = runaround.type == kOutlineAutoImage ? runaround.flags : clip.flags;
    if (!(restrict & kOutlineNotRestricted)) flags |= kPreviewRestricted;
    const bool keep = !underlay && !OutlineTraceInProgress() && !gRebuild && ShownWhole(rect, dc);
    DrawOutlinePreview(clip.path, rect, dc, true, true, flags);
    mode = keptMode;
    if (keep) kept = CapturePreviewImage(rect, dc);
}

void PaintRunaroundPreview(const ShortRect& rect, sys::DeviceContext dc) {
    ItemRecord* work = ModifyScratchItem();
    Handle& kept = gKeptImages[0];
    if (kept) {
        BlitPreviewImage(kept, dc, rect);
        return;
    }
    const OutlineSettings s = GetRunaroundSettings(work);
    std::uint16_t flags = 0;
    // The picture as its clipping shows it, under the text.
    if (HoldsPicture(work) &&
        (s.type == kOutlineNone || s.type == kOutlineItem || s.path || s.type == kOutlineSameAsClipping)) {
        PaintClippingPreview(rect, dc, true);
        flags |= kPreviewUnderlayDrawn;
    }
    std::uint8_t& mode = OutlineClippingMode();
    const std::uint8_t keptMode = mode;
    mode = 0;
    const bool keep = !OutlineTraceInProgress() && !gRebuild && ShownWhole(rect, dc);
    // Same As Clipping has no path of its own: the text flows round the
    // clipping outline as the runaround makes it.
    Handle sameAsClipping = kNoHandle;
    Handle outline = s.path;
    if (s.type == kOutlineSameAsClipping) {
        sameAsClipping = SameAsClippingPreviewOutline(work);
        outline = sameAsClipping;
        if (!(GetClippingSettings(work).flags & kOutlineNotRestricted)) flags |= kPreviewRestricted;
    } else if (!(s.flags & kOutlineNotRestricted) && !IsLine(work)) {
        flags |= kPreviewRestricted;
    }
    if (!gRebuild) DrawOutlinePreview(outline, rect, dc, false, true, flags);
    DisposePathAndClear(&sameAsClipping);
    mode = keptMode;
    if (keep) kept = CapturePreviewImage(rect, dc);
}

}  // namespace

void PaintOutlinePreview(const ShortRect& rect, sys::DeviceContext dc, bool clipping) {
    if (clipping)
        PaintClippingPreview(rect, dc, false);
    else
        PaintRunaroundPreview(rect, dc);
}

namespace {

void PreviewEvent(ControlEventRecord* e, bool clipping) {
    ItemRecord* work = ModifyScratchItem();
    if (e->event == kControlPaint) {
        const auto dc = static_cast<sys::DeviceContext>(e->data1);
        sys::WindowHandle window = 0;
        GetControlWindow(e->item, &window);
        sys::Rect client = window ? sys::GetClientRect(window) : sys::Rect{};
        if (!IsToolDefaultItem(work)) {
            sys::controls::DrawEdge3d(dc, client, true, false);
            client = {client.left + 2, client.top + 2, client.right - 2, client.bottom - 2};
            const ShortRect rect{static_cast<std::int16_t>(client.left), static_cast<std::int16_t>(client.top),
                                 static_cast<std::int16_t>(client.right), static_cast<std::int16_t>(client.bottom)};
            PaintOutlinePreview(rect, dc, clipping);
        }
        e->result = 1;
    } else if (e->event == kControlMouseDown) {
        // A click brings the preview up to date at once.
        OutlinePaneState& pane = clipping ? ClippingPaneState() : RunaroundPaneState();
        if (pane.paneFlags & kPaneRecomputePending) {
            std::int32_t refused = 0;
            if (ValidateCurrentDialog(&refused) == kFrameworkOk && !refused) {
                const std::uint8_t kept = OutlineClippingMode();
                OutlineClippingMode() = clipping ? 1 : 0;
                ReadOutlineFields(&pane);
                RecomputeOutline(&pane, &LastAppliedSettings(clipping), 0, 0);
                OutlineClippingMode() = kept;
            }
        }
        e->result = 1;
    }
}

void ClippingPreviewProc(ControlEventRecord* e) { PreviewEvent(e, true); }
void RunaroundPreviewProc(ControlEventRecord* e) { PreviewEvent(e, false); }

constexpr std::uint32_t kPreviewClassGroups = 0x48;

std::uint32_t InvalidateOutlinePreviewHost(std::uint32_t redraw) {
    InvalidateOutlinePreview(static_cast<std::uint16_t>(redraw));
    return 0;
}

bool PreviewShown() {
    const OutlinePaneState& pane = CurrentOutlinePane();
    return (pane.paneFlags & kPaneControlsCreated) && IsOutlinePaneShown() &&
           !IsToolDefaultItem(ModifyScratchItem());
}

}  // namespace

std::uint32_t BindOutlinePreview(bool clipping) {
    // The tracer shows its scan mask in the preview of the pane it serves.
    SetScanShownProc([] { RefreshOutlinePreview(1); });
    SetPanePreviewShownProc(PreviewShown);
    const ControlHandlerProc procedure = clipping ? ClippingPreviewProc : RunaroundPreviewProc;
    if (!IsControlClassRegistered(procedure))
        if (std::uint32_t e = RegisterControlClass(procedure, kPreviewClassGroups)) return e;
    std::uint32_t handler = 0;
    if (std::uint32_t e = CreateControlHandler(procedure, 0, &handler)) return e;
    if (std::uint32_t e = BindDialogControl(handler, kPreview)) return e;
    return CompleteControlSetup(kPreview);
}

void DiscardPreviewImages() {
    for (Handle& image : gKeptImages) {
        if (image) DisposeOffscreenBuffer(image);
        image = kNoHandle;
    }
}

void RefreshOutlinePreview(std::uint16_t keepImage) {
    if (PreviewShown()) {
        if (keepImage == 1) {
            RedrawControlNow(kPreview);
        } else {
            gRebuild = true;
            DiscardPreviewImages();
            InvalidateControl(kPreview, true);
            RedrawControlNow(kPreview);
            DiscardPreviewImages();
        }
    }
    gRebuild = false;
}

void InvalidateOutlinePreview(std::uint16_t redraw) {
    if (PreviewShown()) {
        DiscardPreviewImages();
        InvalidateControl(kPreview, true);
        if (redraw == 1) RedrawControlNow(kPreview);
    }
    gRebuild = false;
}

void RegisterOutlinePreviewHostFunctions() {
    RegisterHostFunction(1171, HostAddress<&InvalidateOutlinePreviewHost>());
}

#include "print/picture_output.h"

#include "geometry/items/item_bounds.h"
#include "geometry/items/item_caches.h"
#include "geometry/items/item_outline.h"
#include "geometry/items/item_shapes.h"
#include "geometry/regions/shape_region.h"
#include "model/item.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_display.h"
#include "pictures/preview_colour.h"
#include "platform/graphics_port.h"
#include "platform/metafile_playback.h"
#include "print/item_drawing.h"
#include "print/postscript_drawing.h"
#include "print/postscript_stream.h"

namespace {

Fixed ViewScale() { return GetGeometrySettings().viewScale; }

bool HasPictureData(const PictureBoxRecord* box) { return box->content != kNoHandle || box->contentReference != 0; }

// The clipping types past 1 clip to a path computed from the picture, when
// the box holds one (in memory or on disk).
bool HasClippingPath(const PictureBoxRecord* box) {
    return box->clippingType >= 2 && (box->clippingPath != kNoHandle || box->clippingReference != 0);
}

// A clipping path's clip keeps to the box itself unless the path may reach
// past it. A clipping type without an area of its own keeps the picture to
// the box's inside, as the screen does.
bool ClipsToItsPath(PictureBoxRecord* box) {
    return HasClippingPath(box) && ShapeRegionKind(GetPictureClipArea(box, 0)) == kShapeRegionPath;
}

bool IsPictureTransformed(PictureBoxRecord* box) {
    return IsItemTransformed(box) || (box->itemFlags & (kItemFlipHorizontal | kItemFlipVertical)) ||
           GetPictureField(box, picture_fields::kAngle) != 0 || GetPictureField(box, picture_fields::kSkew) != 0;
}

// What the picture holds: 0 records drawn through the port, 1 and above
// pixels (black and white, grey, indexed, direct colour).
std::uint16_t PictureKind(PictureBoxRecord* box) {
    const std::uint16_t kind = GetPictureColorClass(box);
    return kind != 0 ? kind : GetDataColorClass(box->content);
}

// A region's bounds; false when it has none.
bool RegionBounds(sys::DrawObject region, ShortRect* out) {
    sys::DrawRect r{};
    if (!region || sys::GetRegionBounds(region, &r) == 0) return false;
    *out = ShortRect{std::int16_t(r.left), std::int16_t(r.top), std::int16_t(r.right), std::int16_t(r.bottom)};
    return true;
}

// An upright picture of pixels lying wholly inside a plain rectangular box
// needs no clip of the box.
bool LiesInsideBox(PictureBoxRecord* box) {
    if (!IsSimpleLineOrRect(box) || PictureKind(box) == 0 || IsPictureTransformed(box)) return false;
    ShortRect picture{};
    ComputePictureScreenRect(box, &picture, ViewScale());
    ShapeRegion inner = MakeItemInsideFrameShape(box, kShapeWantRegion);
    ShortRect inside{};
    const bool bounded = ShapeRegionKind(inner) == kShapeRegionSystem && RegionBounds(inner.handle, &inside);
    DisposeShapeRegion(&inner);
    return bounded && picture.left >= inside.left && picture.top >= inside.top && picture.right <= inside.right &&
           picture.bottom <= inside.bottom;
}

// The region the port's drawing of the picture keeps to: its clip area,
// or the box's inside; the caller owns it.
sys::DrawObject DrawingRegion(PictureBoxRecord* box) {
    sys::DrawObject out = sys::NewRectRegion(0, 0, 0, 0);
    if (!out) return 0;
    const ShapeRegion area = GetPictureClipArea(box, kWantSystemRegion);
    if (ShapeRegionKind(area) == kShapeRegionSystem) {
        sys::CombineRegions(out, area.handle, area.handle, sys::kCombineCopy);
        return out;
    }
    ShapeRegion inner = MakeItemInsideFrameShape(box, kShapeWantRegion);
    if (ShapeRegionKind(inner) == kShapeRegionSystem) sys::CombineRegions(out, inner.handle, inner.handle, sys::kCombineCopy);
    DisposeShapeRegion(&inner);
    return out;
}

// The picture data drawn through the port, its clip put in force on the
// device context as the drawing procedures expect it (they then write no
// clip of their own).
void DrawPictureThroughPort(PictureBoxRecord* box) {
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    sys::DrawObject saved = sys::NewRectRegion(0, 0, 0, 0);
    sys::DrawObject narrowed = sys::NewRectRegion(0, 0, 0, 0);
    sys::DrawObject region = DrawingRegion(box);
    if (saved && narrowed && region) {
        GetClipRegion(saved);
        sys::CombineRegions(narrowed, saved, region, sys::kCombineAnd);
        SetClipRegion(narrowed);
        ShortRect clip{};
        if (sys::GetClipRegion(port->dc, narrowed) == 1 && RegionBounds(narrowed, &clip)) {
            SetPsPictureClip(box, &clip);
            ShortRect rect{};
            ComputePictureScreenRect(box, &rect, ViewScale());
            DrawPictureData(box->content, rect);
            SetPsPictureClip(nullptr, nullptr);
        }
        SetClipRegion(saved);
    }
    for (sys::DrawObject r : {saved, narrowed, region})
        if (r) sys::DeleteDrawingObject(r);
}

}  // namespace

void WritePictureBoxClip(PictureBoxRecord* box) {
    if (ClipsToItsPath(box) || LiesInsideBox(box)) return;
    const Fixed inset = HasBoxFrame(box) ? box->frameWidth : 0;
    Handle shape = MakeItemOutlinePath(box, inset, kOutlineInView, ComputeCurveSegmentCount(box, inset), false);
    if (!shape) return;
    WritePsOperator(801, 71, kPsSpaceAfter);
    WritePsPath(shape);
    WritePsOperator(801, 72, kPsLineAfter);
    DisposeHandleAndClear(&shape);
}

void WriteClippingPathClip(PictureBoxRecord* box) {
    const ShapeRegion area = GetPictureClipArea(box, 0);
    if (ShapeRegionKind(area) != kShapeRegionPath) return;
    WritePsOperator(801, 71, kPsSpaceAfter);
    WritePsPath(area.handle);
    WritePsOperator(800, 151, kPsSpaceAfter);
    WritePsOperator(801, 97, kPsLineAfter);
}

void WritePictureToPostScript(PictureBoxRecord* box) {
    if (!box || GetPsStreamError() != 0 || !HasPictureData(box)) return;
    if (box->pictureFlags & (kPictureNotDrawn | kPictureNoPrint)) return;
    if (IsPictureTransformed(box)) return;
    if (LoadPictureData(box, 0) != 0 || box->content == kNoHandle) return;
    // The clips hold inside a save of the graphics state; after it the
    // stream holds again what it held before, which its caches must say.
    const bool writing = !PsSurveyDrawing();
    const PsDrawingState before = GetPsDrawingState();
    const std::int16_t grey = PsLastGreyLevel();
    if (writing) {
        WritePsOperator(801, 23, kPsLineAfter);
        WritePictureBoxClip(box);
        if (ClipsToItsPath(box)) WriteClippingPathClip(box);
    }
    PsLastGreyLevel() = -2;
    GetPsDrawingState().lastPenSize = ShortPoint{-1, -1};
    DrawPictureThroughPort(box);
    if (writing) WritePsOperator(801, 24, kPsLineAfter);
    GetPsDrawingState() = before;
    PsLastGreyLevel() = grey;
    InvalidatePsColorCache();
}

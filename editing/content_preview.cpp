#include "editing/content_preview.h"

#include "colour/colour_helpers.h"
#include "editing/content_scaling.h"
#include "editing/drag_feedback.h"
#include "editing/rotation_tool.h"
#include "geometry/regions/shape_region.h"
#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_shapes.h"
#include "model/master_links.h"
#include "model/ruler_marks.h"
#include "pictures/item_offscreen.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_display.h"
#include "pictures/picture_render.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "platform/pixel_map.h"
#include "text/story.h"

namespace {

constexpr Fixed kUnit = 32 << 16;
constexpr std::uint8_t kFrameKindBitmap = 1;
constexpr std::uint16_t kPenPatternXor = 10;
// Not inverted: the preview is copied in XOR, which inverts the window
// under its black.
constexpr std::uint32_t kPreviewRenderOptions = 0x614 & ~kRenderInvert;
// A section, whose pixels can be read to draw them through a turn; one
// bit deep for a picture drawn in its picture colour, which the copy then
// paints in that colour on the box's background.
const PixelFormat kPreviewFormat = ToDibPixelFormat(0x1000);
const PixelFormat kColoredPreviewFormat = ToDibPixelFormat(0x1041);

TransformRecord gTextImageMapping;

Fixed ViewScale() {
    return CurrentDocument && CurrentDocument->settings.viewScale > 0 ? CurrentDocument->settings.viewScale : kFixedOne;
}

FixedRect ContentRectOf(ItemRecord* item) {
    FixedRect r{};
    GetBoxContentRect(item, &r, false);
    return r;
}

// The corners top-left, top-right and bottom-left of the content rectangle
// through the text content transform and the view scale.
void ContentCorners(ItemRecord* box, FixedPoint out[3]) {
    const FixedRect r = ContentRectOf(box);
    TransformRecord toView;
    MakeViewScaleTransform(ViewScale(), &toView);
    TransformRecord through;
    SetIdentityTransform(&through);
    if (const TransformRecord* text = GetTextContentTransform(box)) through = *text;
    ConcatTransforms(&through, &toView, &through);
    out[0] = TransformPoint(r.top, r.left, &through);
    out[1] = TransformPoint(r.top, r.right, &through);
    out[2] = TransformPoint(r.bottom, r.left, &through);
}

Fixed FrameInset(ItemRecord* box) { return box->kind == kItemGroup || box->kind == kItemSpread ? 0 : box->frameWidth; }

// Only the item's own turn, skew and flips move its content off the
// axes of the window; a turned picture or text inside an upright box is
// rendered as it stands and stretched with the content area.
bool IsTurned(const ItemRecord* item) {
    return item->angle != 0 || item->skew != 0 || (item->itemFlags & (kItemFlipHorizontal | kItemFlipVertical));
}

// Window pixels of the unturned content of from -> document points -> the
// content rectangle of to in its own unturned space (the same place when
// to is from) -> through to's turn and skew -> window pixels.
TransformRecord ImageToWindow(ItemRecord* from, ItemRecord* to) {
    TransformRecord view, fromView, stretch, out;
    MakeViewScaleTransform(ViewScale(), &view);
    InvertTransform(&view, &fromView);
    MakeRectMappingTransform(ContentRectOf(from), ContentRectOf(to), &stretch);
    ConcatTransforms(&fromView, &stretch, &out);
    ConcatTransforms(&out, GetItemTransform(to), &out);
    ConcatTransforms(&out, &view, &out);
    return out;
}

// Renders the box as if it were upright: its turn, skew and flips are set
// aside for the rendering and put back after it.
Handle RenderUnturned(ItemRecord* target, ShortRect* content) {
    const Fixed angle = target->angle, skew = target->skew;
    const std::uint16_t flags = target->itemFlags;
    target->angle = target->skew = 0;
    target->itemFlags = static_cast<std::uint16_t>(flags & ~(kItemFlipHorizontal | kItemFlipVertical));
    InvalidateItemCaches(target, kCacheGroupGeometry);
    GetContentPixelRect(target, content, ViewScale());
    Handle image = kNoHandle;
    if (content->right > content->left && content->bottom > content->top)
        image = RenderItemsOffscreen(target, content, ViewScale(), content, kPreviewRenderOptions, kPreviewFormat,
                                     nullptr, nullptr);
    // Over the content on the screen.
    PlaceOffscreenImage(image, content->left, content->top);
    target->angle = angle, target->skew = skew, target->itemFlags = flags;
    InvalidateItemCaches(target, kCacheGroupGeometry);
    return image;
}

// A picture, its data in memory or on disk (purged, or not yet read from the document file).
bool HoldsPicture(const PictureBoxRecord* picture) {
    return picture->pictureRecord != kNoHandle || picture->content != kNoHandle || picture->contentReference != 0;
}

PictureBoxRecord* PictureOf(ItemRecord* item) {
    PictureBoxRecord* picture = AsPictureBox(item);
    return picture && HoldsPicture(picture) ? picture : nullptr;
}

bool IsClippingPathInForce(PictureBoxRecord* box) {
    return box->clippingType > 1 && GetClippingPath(box) != kNoHandle;
}

// Anything that takes the picture off the window's axes: the box's turn,
// skew and flips, or the picture's own angle and skew.
bool IsPictureTurned(PictureBoxRecord* box) {
    return IsTurned(box) || GetPictureField(box, picture_fields::kAngle) != 0 ||
           GetPictureField(box, picture_fields::kSkew) != 0;
}

// Window pixels of target's picture -> its picture space -> the scratch
// item's picture placement -> window pixels.
TransformRecord PictureToPicture(ItemRecord* from, ItemRecord* to) {
    TransformRecord view, fromView, back, out;
    MakeViewScaleTransform(ViewScale(), &view);
    InvertTransform(&view, &fromView);
    InvertTransform(GetPictureTransform(from), &back);
    ConcatTransforms(&fromView, &back, &out);
    ConcatTransforms(&out, GetPictureTransform(to), &out);
    ConcatTransforms(&out, &view, &out);
    return out;
}

bool HasContent(ItemRecord* item) {
    if (PictureBoxRecord* picture = AsPictureBox(item)) return HoldsPicture(picture);
    return AsTextBox(item) && GetBoxStory(item) != kNoHandle;
}

// The scratch item's inside-frame area in window pixels, cut to the view;
// for a picture whose clipping path is in force, what of the picture shows
// through that path (cut by the box unless the path may reach past it).
sys::DrawObject VisibleArea(ItemRecord* scratch, bool clipped) {
    sys::DrawObject area = sys::NewRectRegion(0, 0, 0, 0);
    bool made = false;
    if (PictureBoxRecord* box = clipped ? AsPictureBox(scratch) : nullptr) {
        // The scratch item's kept area is that of its last geometry.
        FreePictureRenderCache(box);
        const ShapeRegion clip = GetPictureClipArea(box, kWantSystemRegion);
        if (ShapeRegionKind(clip) == kShapeRegionSystem) {
            sys::CombineRegions(area, clip.handle, 0, sys::kCombineCopy);
            made = true;
        }
    }
    if (!made) {
        ShapeRegion shape = MakeItemInsideFrameShape(scratch, kWantSystemRegion);
        if (ShapeRegionKind(shape) == kShapeRegionSystem) sys::CombineRegions(area, shape.handle, 0, sys::kCombineCopy);
        DisposeShapeRegion(&shape);
    }
    if (GraphicsPort* port = CurrentPort(); port && port->visibleRegion)
        sys::CombineRegions(area, area, port->visibleRegion, sys::kCombineAnd);
    return area;
}

// The image drawn in XOR from all its pixels to the destination, within
// the region when one is given; a coloured picture in its picture colour
// on the box's background.
void DrawImage(const ContentPreview* preview, Handle image, const ShortRect& destination, sys::DrawObject within) {
    GraphicsPort* port = CurrentPort();
    if (!port || !port->pixelMap || !image) return;
    PictureBoxRecord* box = preview->colored ? AsPictureBox(preview->target) : nullptr;
    const bool background = box && !GetOneBitTargetFlag();
    if (box) {
        SetDrawingColor(0, GetPictureColor(box), kFixedOne);
        if (background) SetDrawingColor(1, box->backgroundColor, static_cast<Fixed>(box->backgroundShade));
    }
    if (PixelMapRecord* map = LockOffscreenBuffer(image)) {
        CopyPixelRect(map, port->pixelMap, map->bounds, destination, kXorMode, within);
        UnlockOffscreenBuffer(image);
    }
    if (box) {
        ResetDrawingColor(0);
        if (background) ResetDrawingColor(1);
    }
}

ShortRect BoundsOf(Handle image) {
    ShortRect r{};
    if (PixelMapRecord* map = LockOffscreenBuffer(image)) {
        r = map->bounds;
        UnlockOffscreenBuffer(image);
    }
    return r;
}

// Where the image last drawn goes, stretched or turned for the scratch
// item with Control, where the content began without.
void PlaceImage(ContentPreview* preview, ItemRecord* scratch, bool control, Handle* image, ShortRect* destination) {
    if (preview->picture) {
        // The picture where the scratch item's picture values put it.
        *image = preview->image;
        *destination = preview->initial;
        if (!control) return;
        if (!preview->turned) {
            if (PictureBoxRecord* box = AsPictureBox(scratch)) ComputePictureScreenRect(box, destination, ViewScale());
            return;
        }
        const TransformRecord forward = PictureToPicture(preview->target, scratch);
        if (Handle made = TransformImage(preview->image, &forward)) *image = made;
        *destination = BoundsOf(*image);
        return;
    }
    if (!preview->turned) {
        *image = preview->image;
        *destination = preview->initial;
        if (control) GetContentPixelRect(scratch, destination, ViewScale());
        return;
    }
    *image = preview->startImage;
    if (control) {
        const TransformRecord forward = ImageToWindow(preview->target, scratch);
        if (Handle made = TransformImage(preview->image, &forward)) *image = made;
    }
    *destination = BoundsOf(*image);
}

void ForgetLastImage(ContentPreview* preview) {
    if (preview->lastImage && preview->lastImage != preview->image && preview->lastImage != preview->startImage)
        DisposeOffscreenBuffer(preview->lastImage);
    preview->lastImage = kNoHandle;
}

}  // namespace

void GetContentPixelRect(ItemRecord* box, ShortRect* out, Fixed viewScale) {
    const FixedRect r = ContentRectOf(box);
    auto pixel = [viewScale](Fixed edge) {
        return static_cast<std::int16_t>((FixedMultiply(edge - kFixedOne, viewScale) + 0x18000) >> 16);
    };
    *out = {pixel(r.left), pixel(r.top), pixel(r.right), pixel(r.bottom)};
}

const TransformRecord* MapTextImageToContent(const FixedPoint reference[3]) {
    FixedPoint corners[3] = {reference[0], reference[1], reference[2]};
    if (ToolScratchItem) ContentCorners(ToolScratchItem, corners);
    MakeThreePointTransform(reference, corners, &gTextImageMapping);
    return &gTextImageMapping;
}

FixedPoint FitPictureToBoxChange(ItemRecord* box, const FixedPoint reference[3], const FixedRect& start,
                                 const FixedRect& fresh, bool keepFrame) {
    FixedRect s = start, n = fresh;
    if (!keepFrame) {
        const Fixed frame = box->frameWidth;
        s = {s.top + frame, s.left + frame, s.bottom - frame, s.right - frame};
        n = {n.top + frame, n.left + frame, n.bottom - frame, n.right - frame};
    }
    const Fixed sw = s.right - s.left, sh = s.bottom - s.top;
    FixedPoint p[3];
    for (int i = 0; i < 3; i++) {
        p[i].h = sw ? MulDivSaturated(reference[i].h, n.right - n.left, sw) : reference[i].h;
        p[i].v = sh ? MulDivSaturated(reference[i].v, n.bottom - n.top, sh) : reference[i].v;
    }
    if (PictureBoxRecord* picture = AsPictureBox(box)) {
        const Fixed angle = VectorAngle(p[0].v, p[0].h, p[1].v, p[1].h);
        const Fixed skew = SkewFromVectors(p[0].v, p[0].h, p[2].v, p[2].h, angle);
        SetPictureField(picture, picture_fields::kAngle, angle);
        SetPictureField(picture, picture_fields::kSkew, skew);
        SetPictureField(picture, picture_fields::kScaleH,
                        ScaleFromVector(p[0].v, p[0].h, p[1].v, p[1].h, GetPictureResolutionFactor(picture, false)));
        SetPictureField(picture, picture_fields::kScaleV,
                        SkewedScaleFromVector(p[0].v, p[0].h, p[2].v, p[2].h, skew,
                                              GetPictureResolutionFactor(picture, true)));
        box->cacheFlags = static_cast<std::uint16_t>(box->cacheFlags & ~kCacheContentTransform);
    }
    return TransformPoint(p[0].v + n.top, p[0].h + n.left, GetItemTransform(box));
}

void GetPictureReferencePoints(ItemRecord* box, const FixedRect& start, FixedPoint out[3]) {
    TransformRecord through;
    SetIdentityTransform(&through);
    ComputePictureTransform(box, &through, true);
    TransformRecord inverse;
    InvertTransform(GetItemTransform(box), &inverse);
    ConcatTransforms(&through, &inverse, &through);
    const Fixed inset = FrameInset(box);
    const FixedPoint unit[3] = {{0, 0}, {0, kUnit}, {kUnit, 0}};
    for (int i = 0; i < 3; i++) {
        const FixedPoint p = TransformPoint(unit[i].v, unit[i].h, &through);
        out[i] = {p.v - (start.top + inset), p.h - (start.left + inset)};
    }
}

void GetTextReferencePoints(ItemRecord* box, FixedPoint out[3]) { ContentCorners(box, out); }

FixedPoint GetPictureOrigin(ItemRecord* box) {
    TransformRecord through;
    SetIdentityTransform(&through);
    ComputePictureTransform(box, &through, true);
    return TransformPoint(0, 0, &through);
}

FixedPoint FollowPictureWhileResizing(ItemRecord* scratch, ItemRecord* target, const FixedPoint reference[3],
                                      const FixedRect& start, const FixedRect& fresh, bool control,
                                      FixedPoint startOrigin) {
    PictureBoxRecord* to = AsPictureBox(scratch);
    PictureBoxRecord* from = AsPictureBox(target);
    if (!to || !from) return startOrigin;
    SetPictureField(to, picture_fields::kAngle, GetPictureField(from, picture_fields::kAngle));
    SetPictureField(to, picture_fields::kSkew, GetPictureField(from, picture_fields::kSkew));
    if (control) return FitPictureToBoxChange(scratch, reference, start, fresh, false);
    SetPictureField(to, picture_fields::kScaleH, GetPictureField(from, picture_fields::kScaleH));
    SetPictureField(to, picture_fields::kScaleV, GetPictureField(from, picture_fields::kScaleV));
    scratch->cacheFlags = static_cast<std::uint16_t>(scratch->cacheFlags & ~kCacheContentTransform);
    return startOrigin;
}

void PlaceScratchPictureAt(ItemRecord* scratch, FixedPoint target) {
    PictureBoxRecord* picture = AsPictureBox(scratch);
    if (!picture) return;
    TransformRecord inverse;
    InvertTransform(GetItemTransform(scratch), &inverse);
    const FixedPoint own = GetPictureOrigin(scratch);
    const FixedPoint is = TransformPoint(own.v, own.h, &inverse);
    const FixedPoint wanted = TransformPoint(target.v, target.h, &inverse);
    scratch->cacheFlags = static_cast<std::uint16_t>(scratch->cacheFlags & ~kCacheContentTransform);
    OffsetPictureInBox(picture, wanted.h - is.h, wanted.v - is.v);
    scratch->cacheFlags = static_cast<std::uint16_t>(scratch->cacheFlags & ~kCacheContentTransform);
}

namespace {

// The frame drawing choice of the track: a frame that shows at the view
// scale is drawn by its edges, and a bitmap frame as a plain one.
void ChooseFrameDrawing(ContentPreview* preview, ItemRecord* scratch) {
    preview->frameEdges = HasBoxFrame(scratch) && GetFramePixelWidth(scratch) != 0;
    if (preview->frameEdges && scratch->frameKind == kFrameKindBitmap) {
        preview->plainFrame = true;
        preview->frameKind = scratch->frameKind;
        preview->frameStyle = scratch->frameStyle;
        scratch->frameKind = 0;
        scratch->frameStyle = 0;
    }
}

bool MakePicturePreview(ContentPreview* preview, PictureBoxRecord* target, ItemRecord* scratch, bool control) {
    const bool colored = IsColoredPicture(target);
    ShortRect where{};
    Handle image = RenderPictureForView(target, colored ? kColoredPreviewFormat : kPreviewFormat, ViewScale(), &where);
    if (!image) return false;
    preview->target = target;
    preview->scratch = scratch;
    preview->picture = true;
    preview->colored = colored;
    preview->clipped = IsClippingPathInForce(target);
    preview->image = preview->startImage = image;
    preview->turned = IsPictureTurned(target);
    preview->source = BoundsOf(image);
    preview->initial = preview->last = where;
    preview->controlBefore = control;
    preview->oldArea = sys::NewRectRegion(0, 0, 0, 0);
    ChooseFrameDrawing(preview, scratch);
    return true;
}

}  // namespace

bool MakeContentPreview(ContentPreview* preview, ItemRecord* target, ItemRecord* scratch, bool control) {
    *preview = ContentPreview{};
    if (!target || !scratch || !HasContent(target)) return false;
    if (PictureBoxRecord* picture = PictureOf(target)) return MakePicturePreview(preview, picture, scratch, control);
    ShortRect content{};
    const bool turned = IsTurned(target);
    // The content alone: the frame is drawn as feedback of its own.
    Handle image = RenderUnturned(target, &content);
    if (!image) return false;
    Handle startImage = image;
    if (turned) {
        // Drawn through the box's own turn wherever the content stays put.
        const TransformRecord forward = ImageToWindow(target, target);
        startImage = TransformImage(image, &forward);
        if (!startImage) {
            DisposeOffscreenBuffer(image);
            return false;
        }
    }
    preview->target = target;
    preview->scratch = scratch;
    preview->image = image;
    preview->startImage = startImage;
    preview->turned = turned;
    preview->source = content;
    preview->initial = preview->last = BoundsOf(startImage);
    preview->controlBefore = control;
    preview->oldArea = sys::NewRectRegion(0, 0, 0, 0);
    ChooseFrameDrawing(preview, scratch);
    return true;
}

void DrawContentPreview(ContentPreview* preview, ItemRecord* scratch, bool control) {
    if (!preview->image || !scratch) return;
    sys::DrawObject fresh = VisibleArea(scratch, preview->clipped);
    const bool scaled = control || preview->controlBefore;
    if (preview->drawn && control == preview->controlBefore) {
        // Nothing changed visibility: no image is drawn in this step.
        sys::DrawObject change = sys::NewRectRegion(0, 0, 0, 0);
        sys::CombineRegions(change, preview->oldArea, fresh, sys::kCombineXor);
        sys::DrawRect bounds{};
        const bool empty = sys::GetRegionBounds(change, &bounds) <= sys::kRegionNull;
        sys::DeleteDrawingObject(change);
        if (empty) {
            sys::DeleteDrawingObject(fresh);
            return;
        }
    }
    if (scaled) {
        // The stretched image moves with the content area: the last one goes first.
        if (preview->drawn) DrawImage(preview, preview->lastImage, preview->last, preview->oldArea);
        Handle image = kNoHandle;
        ShortRect destination{};
        PlaceImage(preview, scratch, control, &image, &destination);
        DrawImage(preview, image, destination, fresh);
        if (image != preview->lastImage) ForgetLastImage(preview);
        preview->lastImage = image;
        preview->last = destination;
    } else if (!preview->drawn) {
        DrawImage(preview, preview->startImage, preview->initial, fresh);
        preview->lastImage = preview->startImage;
        preview->last = preview->initial;
    } else {
        // The content stays on the page: only what changed visibility is drawn.
        sys::DrawObject change = sys::NewRectRegion(0, 0, 0, 0);
        sys::CombineRegions(change, preview->oldArea, fresh, sys::kCombineXor);
        sys::DrawRect bounds{};
        if (sys::GetRegionBounds(change, &bounds) > sys::kRegionNull)
            DrawImage(preview, preview->startImage, preview->initial, change);
        sys::DeleteDrawingObject(change);
    }
    sys::CombineRegions(preview->oldArea, fresh, 0, sys::kCombineCopy);
    sys::DeleteDrawingObject(fresh);
    preview->controlBefore = control;
    preview->drawn = true;
}

void HideContentPreview(ContentPreview* preview) {
    if (!preview->drawn) return;
    DrawImage(preview, preview->lastImage, preview->last, preview->oldArea);
    preview->drawn = false;
}

void EndContentPreview(ContentPreview* preview) {
    if (preview->drawn) DrawImage(preview, preview->lastImage, preview->last, preview->oldArea);
    if (preview->plainFrame && preview->scratch) {
        preview->scratch->frameKind = preview->frameKind;
        preview->scratch->frameStyle = preview->frameStyle;
    }
    // The clip areas the scratch item made for the preview are its own.
    if (preview->clipped && preview->scratch) FreePictureRenderCache(preview->scratch);
    ForgetLastImage(preview);
    if (preview->startImage && preview->startImage != preview->image) DisposeOffscreenBuffer(preview->startImage);
    if (preview->image) DisposeOffscreenBuffer(preview->image);
    if (preview->oldArea) sys::DeleteDrawingObject(preview->oldArea);
    *preview = ContentPreview{};
}

void DrawContentPreviewFrame(const ContentPreview* preview, ItemRecord* scratch, sys::DrawObject viewClip,
                             sys::DrawObject rulerClip) {
    if (!scratch || !CurrentPort()) return;
    PenState pen;
    GetPenState(&pen);
    sys::DrawObject saved = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(saved);
    if (viewClip) SetClipRegion(viewClip);
    SetPenMode(kPenPatternXor);
    SetPenSize(1, 1);
    SetPenPattern(StandardPatternBits(StandardPattern::Black));
    if (preview->frameEdges) DrawItemFrameOutline(scratch);
    else DrawItemShape(kFrameVerb, scratch, -kFixedOne);
    if (rulerClip) SetClipRegion(rulerClip);
    if (!ViewScrolling) DrawRulerItemMarks();
    SetClipRegion(saved);
    sys::DeleteDrawingObject(saved);
    SetPenState(&pen);
}

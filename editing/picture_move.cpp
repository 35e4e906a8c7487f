#include "editing/picture_move.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "colour/colour_helpers.h"
#include "editing/current_tool.h"
#include "editing/item_redraw.h"
#include "editing/measurements.h"
#include "editing/selection_marks.h"
#include "editing/snap_hooks.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "geometry/items/view_flags.h"
#include "geometry/regions/masked_image.h"
#include "geometry/regions/shape_region.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_checks.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_painting.h"
#include "model/item_rewrap.h"
#include "model/item_shapes.h"
#include "model/measurements_requests.h"
#include "model/mouse_drag.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "editing/item_drag.h"
#include "model/item_regions.h"
#include "model/mouse_hits.h"
#include "model/picture_fields.h"
#include "pictures/item_offscreen.h"
#include "pictures/mask_procs.h"
#include "pictures/ole/ole_commands.h"
#include "pictures/picture_render.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_display.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "platform/transform.h"
#include "system/window/window.h"
#include "ui/busy_cursor.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"

std::uint64_t PictureLastClickTime = 0;
PictureBoxRecord* ArmedPictureBox = nullptr;
bool ArmedPictureMovesPreference = false;
Fixed PictureDragViewScale = kFixedOne;
ShortRect PreviousPictureRect = {0, 0, 0, 0};
bool PictureColourised = false;
bool PictureMoveInProgress = false;
bool UpdateSuppression = true;

namespace {

// The images of a composed drag are offscreen buffers drawn as on screen.
constexpr std::uint32_t kDragRenderOptions = kRenderReturnBuffer | kRenderScreenMode;

constexpr std::int16_t kCursorGrabber = 3;
constexpr std::uint16_t kNoBackgroundFlag = 0x0001;  // the item's first flag byte
constexpr std::uint16_t kPictureCacheBits = 0x001C;  // transform, content transform and bounds valid
constexpr PixelFormat kMaskFormat = 0x1041;          // one bit
constexpr std::uint16_t kInsideFrameFlags = 0x81;
constexpr std::uint16_t kClipItemsInFrontFlags = 0x10;
constexpr std::uint16_t kInvalidateWholeItem = 0x10;
constexpr std::int32_t kCoarsestDragPreviewLevel = 7;
constexpr std::int16_t kRequestPictureDrag = 3;  // the preview's request code, as modules are told

// Whether the picture of the box being moved shows through its interior
// only (read by UpdatePictureMoveArea).
bool PictureAreaSimple = true;

bool Empty(const ShortRect& r) { return r.right <= r.left || r.bottom <= r.top; }

ShortRect Union(const ShortRect& a, const ShortRect& b) {
    if (Empty(a)) return b;
    if (Empty(b)) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

ShortRect PreviewRect(PictureBoxRecord* box) {
    ShortRect r{};
    GetPreviewScreenRect(box, &r);
    return r;
}

FixedPoint InBox(PictureBoxRecord* box, ShortPoint screen) {
    const FixedPoint page = ScreenPointToPage(screen);
    const TransformRecord* transform = GetItemTransform(box);
    if (!transform || transform->kind == 0) return page;
    TransformRecord inverse;
    if (!InvertTransform(transform, &inverse)) return page;
    return TransformPoint(page.v, page.h, &inverse);
}

std::uint64_t DoubleClickTicks() { return MillisecondsToTicks(sys::GetDoubleClickTime()); }

bool HasActiveClippingPath(PictureBoxRecord* box) {
    return box->clippingType >= 2 && (box->clippingPath != kNoHandle || box->clippingReference != 0);
}

// The preview's own shape: a region in the preview's pixels, or none.
ShapeRegion PreviewMask(Handle preview) {
    ShapeRegion mask{};
    if (preview == kNoHandle || GetHandleSize(preview) < std::int32_t(sizeof(OffscreenBuffer))) return mask;
    const OffscreenBuffer* b = DerefHandleAs<const OffscreenBuffer>(preview);
    if ((b->format & kFormatMaskSlot) && b->maskPointer) std::memcpy(&mask, b->maskSlot, sizeof mask);
    return mask;
}

// The clipping path's region on screen at the current offsets, a copy the
// caller disposes of; none without one.
ShapeRegion ClippingRegion(PictureBoxRecord* box) {
    const ShapeRegion cached = GetPictureClipArea(box, kWantSystemRegion);
    if (ShapeRegionKind(cached) != kShapeRegionSystem) return ShapeRegion{};
    return DuplicateShapeRegion(cached);
}

bool IsPlainOpaqueBox(ItemRecord* item) {
    if ((item->flags & kNoBackgroundFlag) || ShapeInMask(item->shape, kLineShapeMask)) return false;
    PictureBoxRecord* picture = AsPictureBox(item);
    return !picture || IsClippingRestrictedToBox(picture);
}

// Marks (or unmarks) the shown items behind the box, which the mask leaves out.
void MarkItemsBehind(PictureBoxRecord* box, std::int16_t on) {
    for (ItemRecord* item = GetNextItem(box, false); item; item = GetNextItem(item, false))
        if (item->kind != kItemGroup && (on == 0 || IsItemShown(item))) SetItemDragMark(item, on);
}

// Marks (or unmarks) the shown items in front of the box that overlap the area.
void MarkItemsInFront(PictureBoxRecord* box, const ShortRect& area, std::int16_t on) {
    ItemRecord* spread = ItemAt(box->spread);
    if (!spread) return;
    for (ItemRecord* item = GetNextItem(spread, false); item && item != box; item = GetNextItem(item, false)) {
        if (IsItemInGroup(box, item) || item->kind == kItemGroup) continue;
        if (on == 0) {
            SetItemDragMark(item, 0);
            continue;
        }
        ShortRect r, meet;
        GetItemScreenRect(item, &r, false, 0);
        if (IsItemShown(item) && IntersectShortRects(r, area, &meet)) SetItemDragMark(item, 1);
    }
}

// The area a picture whose visible area is not simply the box's interior
// may reach: the content rectangle grown by a point and the larger of the
// picture's extent and its displayed size, turned with the box, with the
// preview's rectangle.
ShortRect WideDragArea(PictureBoxRecord* box, const ShortRect& preview) {
    FixedRect content;
    GetBoxContentRect(box, &content, false);
    ShortRect unit{};
    GetPictureScreenBounds(box, &unit, kFixedOne);
    const Fixed extent = IntToFixed(std::max(unit.right - unit.left, unit.bottom - unit.top));
    const Fixed scale = PictureDragViewScale > 0 ? PictureDragViewScale : kFixedOne;
    const Fixed shown = FixedDivide(IntToFixed(std::max(preview.right - preview.left, preview.bottom - preview.top)), scale);
    const Fixed grow = kFixedOne + std::max(extent, shown);
    content.left -= grow, content.top -= grow, content.right += grow, content.bottom += grow;
    FixedRect bounds = content;
    if (const TransformRecord* t = GetItemTransform(box); t && t->kind != 0) {
        const FixedPoint corners[4] = {TransformPoint(content.top, content.left, t),
                                       TransformPoint(content.top, content.right, t),
                                       TransformPoint(content.bottom, content.left, t),
                                       TransformPoint(content.bottom, content.right, t)};
        bounds = {corners[0].v, corners[0].h, corners[0].v, corners[0].h};
        for (const FixedPoint& c : corners) {
            bounds.top = std::min(bounds.top, c.v), bounds.bottom = std::max(bounds.bottom, c.v);
            bounds.left = std::min(bounds.left, c.h), bounds.right = std::max(bounds.right, c.h);
        }
    }
    ShortRect area{};
    MapFixedRectToView(bounds, area);
    return Union(area, preview);
}

// The transfer mode the preview is drawn with in a composed drag.
std::int16_t ComposedTransferMode(PictureBoxRecord* box, Handle preview, bool composition) {
    const std::uint16_t depthKind = (PreviewFlags(box) & kPreviewClassMask) >> 4;
    const OffscreenBuffer* b = DerefHandleAs<const OffscreenBuffer>(preview);
    if (depthKind <= 1) {
        if (ShapeRegionKind(PreviewMask(preview)) != kShapeRegionNone) return kImageMaskedCopy;
        if (b->map.pixelSize == 1 && (composition || (box->flags & kNoBackgroundFlag))) return kImageOr;
        return kImageCopy;
    }
    return RasterDisplayPreferred() || IsDirectBuffer(preview) ? kDitherCopyMode : kImageCopy;
}

RGBColor BoxColour(PictureBoxRecord* box) {
    std::uint16_t rgb[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    GetColorRgbById(rgb, box->backgroundColor, std::int32_t(box->backgroundShade));
    return RGBColor{rgb[0], rgb[1], rgb[2]};
}

}  // namespace

FixedPoint DraggedPictureOffsets(FixedPoint start, FixedPoint moved, const PictureOffsetLimits& limits) {
    const Fixed h = std::clamp<Fixed>(start.h + moved.h, limits.minimumH, std::max(limits.minimumH, limits.maximumH));
    const Fixed v = std::clamp<Fixed>(start.v + moved.v, limits.minimumV, std::max(limits.minimumV, limits.maximumV));
    return {v, h};
}

PictureInFront ItemsInFrontOfPicture(PictureBoxRecord* box, const ShortRect& area) {
    PictureInFront result;
    ItemRecord* spread = ItemAt(box->spread);
    if (!spread) return result;
    for (ItemRecord* item = GetNextItem(spread, false); item && item != box; item = GetNextItem(item, false)) {
        if (IsItemInGroup(box, item) || item->kind == kItemGroup || !IsItemShown(item)) continue;
        if (item->kind == kItemTextBox) result.textBox = true;
        ShortRect r;
        GetItemScreenRect(item, &r, false, 0);
        ShortRect meet;
        if (!IntersectShortRects(r, area, &meet)) continue;
        result.overlap = true;
        if (!IsPlainOpaqueBox(item)) result.allPlainOpaque = false;
    }
    return result;
}

bool UpdatePictureMoveArea(PictureBoxRecord* box, const ShortRect& newRect, bool invalidate, ShapeRegion* clip) {
    const ShortRect previous = PreviousPictureRect;
    const Handle preview = static_cast<Handle>(box->renderOffscreen);
    const bool hasPreview = HasScreenPreview(box);
    const ShapeRegion previewMask = hasPreview ? PreviewMask(preview) : ShapeRegion{};
    sys::DrawObject area = 0;
    if (clip && ShapeRegionKind(*clip) == kShapeRegionSystem) {
        // The clip shape moved with the picture: what it no longer covers.
        area = sys::NewRectRegion(0, 0, 0, 0);
        sys::CombineRegions(area, clip->handle, clip->handle, sys::kCombineCopy);
        sys::OffsetRegion(area, previous.left - newRect.left, previous.top - newRect.top);
        sys::CombineRegions(area, area, clip->handle, invalidate ? sys::kCombineOr : sys::kCombineDiff);
    } else if (ShapeRegionKind(previewMask) != kShapeRegionSystem) {
        area = sys::NewRectRegion(previous.left, previous.top, previous.right, previous.bottom);
        if (PictureAreaSimple && hasPreview && !PictureColourised && !Empty(newRect)) {
            sys::DrawObject next = sys::NewRectRegion(newRect.left, newRect.top, newRect.right, newRect.bottom);
            sys::CombineRegions(area, area, next, sys::kCombineDiff);
            sys::DeleteDrawingObject(next);
        }
        // A turned box or picture draws past its rectangle's pixels.
        const bool turned = box->angle != 0 || box->skew != 0 || (box->itemFlags & (kItemFlipHorizontal | kItemFlipVertical)) ||
                            GetPictureField(box, picture_fields::kAngle) != 0 ||
                            GetPictureField(box, picture_fields::kSkew) != 0;
        if (turned) InsetRegion(area, -2, -2);
        if (invalidate) {
            sys::DrawObject next = sys::NewRectRegion(newRect.left, newRect.top, newRect.right, newRect.bottom);
            sys::CombineRegions(area, area, next, sys::kCombineOr);
            sys::DeleteDrawingObject(next);
        }
    } else {
        // A masked preview covers its mask only, at either place.
        const ShortRect bounds = DerefHandleAs<const OffscreenBuffer>(preview)->map.bounds;
        auto placed = [&](const ShortRect& at) {
            sys::DrawObject r = sys::NewRectRegion(0, 0, 0, 0);
            sys::CombineRegions(r, previewMask.handle, previewMask.handle, sys::kCombineCopy);
            MapRegionToRect(r, bounds, at);
            if (at.right - at.left != bounds.right - bounds.left || at.bottom - at.top != bounds.bottom - bounds.top)
                InsetRegion(r, -1, -1);
            return r;
        };
        area = placed(previous);
        sys::DrawObject next = placed(newRect);
        sys::CombineRegions(area, area, next, invalidate ? sys::kCombineOr : sys::kCombineDiff);
        sys::DeleteDrawingObject(next);
    }
    PreviousPictureRect = newRect;
    bool painted = false;
    if (!invalidate) {
        SetDrawingColor(0, box->backgroundColor, static_cast<Fixed>(box->backgroundShade));
        PaintRegion(area);
        ResetDrawingColor(0);
        painted = true;
    } else {
        sys::DrawObject portClip = sys::NewRectRegion(0, 0, 0, 0);
        GetClipRegion(portClip);
        if (!IsRegionEmpty(portClip)) sys::CombineRegions(area, area, portClip, sys::kCombineAnd);
        sys::DeleteDrawingObject(portClip);
        InvalidatePortRegion(area);
        UpdateDocumentWindowNow();
    }
    sys::DeleteDrawingObject(area);
    return painted;
}

void TrackItemDrag() {
    PictureBoxRecord* box = AsPictureBox(CurrentItem);
    if (!box || IsItemLocked(box)) return;
    SnapCursor(false);
    const QueueEventRecord event = GetCurrentEvent();
    const std::uint64_t pressTicks = GetCurrentEventTicks64();
    if (PictureLastClickTime != 0 && pressTicks - PictureLastClickTime < DoubleClickTicks()) {
        // A box holding an object opens it in its server.
        PictureLastClickTime = 0;
        if (OpenObjectOnDoubleClick(box)) return;
        ClearPendingError();
        AlertPendingError();
        return;
    }
    PictureLastClickTime = pressTicks;
    UpdateDocumentWindowNow();
    if (ArmedPictureMovesPreference) {
        if (ArmedPictureBox && ArmedPictureBox != box) ArmedPictureBox = nullptr;
        if ((ArmedPictureBox != box || (event.modifiers & kModifierControl)) && (event.modifiers & kModifierAlt)) {
            ArmedPictureBox = box;
            return;
        }
    } else {
        ArmedPictureBox = nullptr;
    }
    const ShortPoint press{event.h, event.v};
    if (ArmedPictureBox != box && !WaitForDragStart(0, 0)) return;
    PictureLastClickTime = 0;
    bool direct = ArmedPictureBox == box;
    PictureDragViewScale = CurrentDocument ? CurrentDocument->settings.viewScale : kFixedOne;
    const bool hadPreview = HasScreenPreview(box);
    // A preview up to the coarsest level will do for the drag; one coarser
    // than the view asks is marked so and kept for this drag only.
    if (!BuildScreenPreview(box, GetPreviewFormat(box), -1, kCoarsestDragPreviewLevel, kRequestPictureDrag, 1) &&
        LoadPictureData(box, 0) != 0)
        return;
    // The preview is in use while the picture moves: purges leave it alone.
    const bool previewShown = HasScreenPreview(box);
    const std::uint16_t inUseBefore = PreviewFlags(box) & kPreviewKept;
    Handle preview = kNoHandle;
    if (!previewShown) direct = true;
    else {
        PreviewFlags(box) |= kPreviewKept;
        preview = static_cast<Handle>(box->renderOffscreen);
    }
    const bool simple = direct || IsClippingRestrictedToBox(box);
    PictureAreaSimple = simple;

    const ShortRect startRect = PreviewRect(box);
    ShortRect area{};
    if (simple) GetBoxContentScreenRect(box, &area, false);
    else area = WideDragArea(box, startRect);
    ClipRectToDrawRect(&area);

    // The clipping path's region, moving with the picture.
    ShapeRegion clipShape{};
    if (!direct && HasActiveClippingPath(box)) {
        clipShape = ClippingRegion(box);
        const ShapeRegion own = PreviewMask(preview);
        if (ShapeRegionKind(clipShape) == kShapeRegionSystem && ShapeRegionKind(own) == kShapeRegionSystem) {
            sys::DrawObject placed = sys::NewRectRegion(0, 0, 0, 0);
            sys::CombineRegions(placed, own.handle, own.handle, sys::kCombineCopy);
            MapRegionToRect(placed, DerefHandleAs<const OffscreenBuffer>(preview)->map.bounds, startRect);
            sys::CombineRegions(clipShape.handle, clipShape.handle, placed, sys::kCombineAnd);
            sys::DeleteDrawingObject(placed);
        }
    }

    PictureInFront inFront = ItemsInFrontOfPicture(box, area);
    if (CurrentDocument && (CurrentDocument->settings.preferenceFlags & kPreferenceGuidesInFront) &&
        (CurrentDocument->settings.displayFlags & (kViewGuidesShown | kViewBaselineGrid)))
        inFront.overlap = true;
    const bool needsBackground = (box->flags & kNoBackgroundFlag) || IsItemBlendActive(box) || !simple;

    // The images of a composed drag.
    Handle mask = kNoHandle, background = kNoHandle, composition = kNoHandle;
    const PixelFormat screen = GetScreenPixelFormat();
    if (!direct && inFront.overlap && !inFront.allPlainOpaque) {
        // What hides the picture: the items in front in black.
        MarkItemsBehind(box, 1);
        const bool boxMarked = simple || IsSimpleLineOrRect(box);
        if (boxMarked) SetItemDragMark(box, 1);
        DrawingProcs* procs = NewMaskDrawingProcs();
        if (procs)
            mask = RenderItemsOffscreen(ItemAt(box->spread), &area, PictureDragViewScale, &area, kDragRenderOptions, kMaskFormat, procs,
                                        MaskItemCallback);
        PlaceOffscreenImage(mask, area.left, area.top);
        if (procs) DisposeMaskDrawingProcs(procs);
        if (boxMarked) SetItemDragMark(box, 0);
        MarkItemsBehind(box, 0);
    }
    if (!direct && needsBackground) {
        // The spread as it looks without the picture and the items in front.
        MarkItemsInFront(box, area, 1);
        const std::uint16_t pictureFlags = box->pictureFlags;
        box->pictureFlags |= kPictureNotDrawn;
        ItemRecord* from = simple && !(box->flags & kNoBackgroundFlag) ? static_cast<ItemRecord*>(box) : ItemAt(box->spread);
        background = RenderItemsOffscreen(from, &area, PictureDragViewScale, &area, kDragRenderOptions, screen, nullptr, nullptr);
        PlaceOffscreenImage(background, area.left, area.top);
        box->pictureFlags = pictureFlags;
        MarkItemsInFront(box, area, 0);
    }
    if (mask || background) {
        const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
        composition = NewOffscreenBuffer(screen, PackPoint(area.left, area.top), PackPoint(area.right, area.bottom), 1,
                                         kNoHandle, true, 0, &white);
        if (!composition) {
            if (mask) DisposeOffscreenBuffer(mask);
            if (background) DisposeOffscreenBuffer(background);
            mask = background = kNoHandle;
            direct = true;
            DisposeShapeRegion(&clipShape);
        }
    }
    const RGBColor boxColour = BoxColour(box);

    GraphicsPort* const keptPort = CurrentPort();
    UseCurrentDocumentPort();
    SetSpreadOrigin(GetItemSpreadIndex(box));
    PrepareUndo(kUndoItemChange);
    KeepUndoGeometryOf(box);
    DrawSelectionMarks(nullptr, 0);
    sys::DrawObject keptClip = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(keptClip);
    ShapeRegion inside{};
    if ((direct || inFront.overlap || simple) && !mask) {
        // The picture shows through the box's inside, under the items in front.
        inside = simple ? MakeItemInsideFrameShape(box, kInsideFrameFlags) : NewRectShapeRegion(area, kWantSystemRegion);
        ClipShapeByItemsInFront(&inside, box, kClipItemsInFrontFlags);
        if (ShapeRegionKind(inside) == kShapeRegionSystem) {
            sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
            sys::CombineRegions(clip, keptClip, inside.handle, sys::kCombineAnd);
            SetClipRegion(clip);
            sys::DeleteDrawingObject(clip);
        }
    }
    // How the preview is drawn.
    std::int16_t mode = kImageCopy;
    if (!direct && preview) mode = ComposedTransferMode(box, preview, composition != kNoHandle);
    PictureColourised = ColouriseColoursApply(box);
    if (PictureColourised) mode = kImageOr;

    ShapeRegion oldArea{};
    if (inFront.textBox) GetItemUpdateRegion(box, &oldArea);
    const PictureOffsetLimits limits = GetPictureOffsetLimits(box, true);
    const FixedPoint start = {GetPictureField(box, picture_fields::kOffsetV), GetPictureField(box, picture_fields::kOffsetH)};
    const FixedPoint pressed = InBox(box, press);
    PreviousPictureRect = startRect;
    SetCursorById(kCursorGrabber);
    PictureMoveInProgress = true;
    UpdateSuppression = false;
    bool changed = false;
    {
        std::optional<TrackCapture> capture(std::in_place);
        TrackEvent step{};
        ShortPoint last = press;
        while (NextTrackEvent(&step)) {
            if (step.point.h != last.h || step.point.v != last.v) {
                last = step.point;
                const FixedPoint at = InBox(box, step.point);
                const FixedPoint offsets = DraggedPictureOffsets(start, {at.v - pressed.v, at.h - pressed.h}, limits);
                if (offsets.h != GetPictureField(box, picture_fields::kOffsetH) ||
                    offsets.v != GetPictureField(box, picture_fields::kOffsetV)) {
                    SetPictureField(box, picture_fields::kOffsetH, offsets.h);
                    SetPictureField(box, picture_fields::kOffsetV, offsets.v);
                    box->cacheFlags &= static_cast<std::uint16_t>(~kCacheContentTransform);
                    changed = true;
                    if (IsMeasurementsPaletteShown()) UpdateMeasurements(kMeasureCurrentItem);
                    if (!direct) {
                        ShortRect old = PreviousPictureRect;
                        if (ShapeRegionKind(clipShape) == kShapeRegionSystem) GetShapeRegionBounds(clipShape, &old);
                        const ShortRect next = PreviewRect(box);
                        ShapeRegionOffset(clipShape, std::int16_t(next.left - PreviousPictureRect.left),
                                          std::int16_t(next.top - PreviousPictureRect.top));
                        ShortRect refresh{};
                        if (!IntersectShortRects(Union(old, next), area, &refresh)) refresh = {0, 0, 0, 0};
                        GraphicsPort* port = CurrentPort();
                        PixelMapRecord* target = port ? port->pixelMap : nullptr;
                        if (!composition) {
                            UpdatePictureMoveArea(box, next, false, &clipShape);
                        } else {
                            PixelMapRecord* work = LockOffscreenBuffer(composition);
                            if (!background) {
                                FillOffscreenBuffer(work, 0, boxColour);
                            } else if (!Empty(refresh)) {
                                PixelMapRecord* ground = LockOffscreenBuffer(background);
                                CopyPixelRect(ground, work, refresh, refresh, kCopyMode, 0);
                                UnlockOffscreenBuffer(background);
                            }
                            target = work;
                            // The composition is drawn afresh each step: where
                            // the preview was last is part of what is copied.
                            PreviousPictureRect = next;
                        }
                        PixelMapRecord* image = LockOffscreenBuffer(preview);
                        if (image && target) {
                            if (PictureColourised) SetColouriseColours(box);
                            DrawMaskedImage(image, PreviewMask(preview), target, image->bounds, image->bounds, next, mode,
                                            ShapeRegionKind(clipShape), clipShape.handle);
                            if (PictureColourised) ResetColouriseColours();
                        }
                        UnlockOffscreenBuffer(preview);
                        if (composition) {
                            if (!Empty(refresh) && port) {
                                if (mask) {
                                    PixelMapRecord* cover = LockOffscreenBuffer(mask);
                                    CopyMaskedPixels(target, cover, port->pixelMap, refresh, refresh, refresh);
                                    UnlockOffscreenBuffer(mask);
                                } else {
                                    CopyPixelRect(target, port->pixelMap, refresh, refresh, kCopyMode, 0);
                                }
                            }
                            UnlockOffscreenBuffer(composition);
                        }
                    } else {
                        // Redrawn in place at every step.
                        // A clipping path's area is cached at the offsets it
                        // was made for: it is made again at the new ones.
                        ShapeRegion stepClip{};
                        if (HasActiveClippingPath(box)) {
                            FreePictureRenderCache(box);
                            stepClip = ClippingRegion(box);
                        }
                        if (UpdatePictureMoveArea(box, PreviewRect(box), needsBackground || inFront.overlap,
                                                  ShapeRegionKind(stepClip) ? &stepClip : nullptr))
                            DrawPictureBoxContent(box, 1, false);
                        DisposeShapeRegion(&stepClip);
                        // Guides in front of the items are drawn over the picture again.
                        RepaintPageOfItemIfNeeded(box);
                    }
                }
            }
            if (step.release) break;
        }
    }
    UpdateSuppression = true;
    PictureMoveInProgress = false;
    SetClipRegion(keptClip);
    sys::DeleteDrawingObject(keptClip);
    if (keptPort) SetCurrentPort(keptPort);
    DisposeShapeRegion(&inside);
    DisposeShapeRegion(&clipShape);
    if (previewShown)
        PreviewFlags(box) = static_cast<std::uint16_t>((PreviewFlags(box) & ~kPreviewKept) | inUseBefore);
    if (mask) DisposeOffscreenBuffer(mask);
    if (background) DisposeOffscreenBuffer(background);
    if (composition) DisposeOffscreenBuffer(composition);
    box->cacheFlags &= static_cast<std::uint16_t>(~kPictureCacheBits);
    if (changed) MarkDocumentModified();
    // A preview made only for this drag, or one too coarse to keep, goes.
    const bool oneUse = (PreviewFlags(box) & kPreviewCoarser) != 0;
    if (!hadPreview || oneUse) {
        DisposeScreenPreview(box);
        PreviewFlags(box) &= static_cast<std::uint16_t>(~(kPreviewLevelMask | kPreviewCoarser));
    }
    // The steps drew the picture exactly unless a background was wanted and
    // not made, or items in front that do not simply hide it went unmasked.
    const bool redraw = (needsBackground && !background && !direct) ||
                        (inFront.overlap && !inFront.allPlainOpaque && (direct || !mask)) || (!hadPreview && oneUse);
    if (redraw) {
        if (!direct || simple) InvalidateItem(box, kInvalidateWholeItem, false);
        else InvalidatePortRect(area);
    }
    FreePictureRenderCache(box);
    FreeRunaroundCache(box);
    DrawSelectionMarks(nullptr, 1);
    // Text running around the picture is composed again at once.
    InvalidateItemAndWrap(box, ShapeRegionKind(oldArea) ? &oldArea : nullptr, true);
    DisposeShapeRegion(&oldArea);
    PictureAreaSimple = true;
    PictureColourised = false;
    SetCursorById(kCursorIdArrow);
}

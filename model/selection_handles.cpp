#include "model/item_regions.h"

#include <algorithm>
#include <cstring>

#include "geometry/items/fixed_geometry.h"
#include "model/document.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_handles.h"
#include "model/item_outline.h"
#include "model/item_regions_internal.h"
#include "model/item_services.h"
#include "model/path_point_marks.h"
#include "platform/graphics_port.h"
#include "ui/event_polling.h"

using namespace item_regions;

void GetHandleScreenRect(const HandleHitRecord* hit, std::int16_t size, ShortRect* out) {
    if (!hit || !out) return;
    ItemRecord* item = ItemAt(hit->item);
    if (!item) return;
    FixedPoint p;
    if (hit->kind != 1 || IsLineShape(item)) {
        const HandleHit h{item, hit->path, hit->subPath, hit->pointIndex, std::int8_t(hit->part),
                          std::int8_t(hit->kind)};
        p = GetItemHandlePoint(h);
    } else {
        const Fixed scale = ItemViewScale();
        Fixed o = kFixedOne;
        if (const TextBoxRecord* text = AsTextBox(item)) {
            Fixed t = text->frameWidth;
            if (text->shape == kShapeRectangle) {
                t += std::max({text->textInsets[0], text->textInsets[1], text->textInsets[2], text->textInsets[3]});
                t = std::max<Fixed>(t, 0);
            } else {
                t += text->textInsets[0];
            }
            if (scale != kFixedOne) t = FixedMultiply(t, scale);
            if (IsItemTransformed(item)) t -= kFixedOne;
            if (t < kFixedOne) o = 2 * kFixedOne;
        }
        if (scale != kFixedOne) o = FixedDivide(o, scale);
        FixedRect r;
        GetItemShapeRect(item, &r, false);
        const int n = hit->pointIndex;
        p.v = n <= 3 ? r.top - o : n <= 5 ? r.top + (r.bottom - r.top) / 2 : r.bottom + o;
        const int m = (n < 5 ? n - 1 : n) % 3;
        p.h = m == 0 ? r.left - o : m == 1 ? r.left + (r.right - r.left) / 2 : r.right + o;
        if (IsItemTransformed(item)) p = TransformPoint(p.v, p.h, GetItemTransform(item));
    }
    const std::int16_t h = ItemCoordToView(p.h), v = ItemCoordToView(p.v);
    out->left = std::int16_t(h - 2 - size);
    out->top = std::int16_t(v - 2 - size);
    out->right = std::int16_t(out->left + 2 * size + 4);
    out->bottom = std::int16_t(out->top + 2 * size + 4);
}

void DrawHandle(const HandleHitRecord* hit) {
    if (!hit) return;
    ItemRecord* item = ItemAt(hit->item);
    if (!item) return;
    if (hit->kind > 1 && hit->path) {
        const SubPathRecord* sp = PathSubPath(hit->path, hit->subPath);
        if (!sp) return;
        if (PathGetPointFlags(hit->path, hit->subPath, hit->pointIndex) & kSelectedPointFlag) {
            DrawPointMarks(hit);
            return;
        }
        if (ShapeInMask(item->shape, kOwnPathShapeMask) && (item->itemFlags & kItemAsDrawn)) {
            if (hit->pointIndex < CountDistinctAnchors(hit->path, hit->subPath)) return;
        }
    }
    ShortRect r;
    GetHandleScreenRect(hit, 0, &r);
    FixedRect drawable;
    if (GetItemGeometryHooks().docDrawRect && GetItemGeometryHooks().docDrawRect(&drawable)) {
        ShortRect view;
        ItemRectToView(drawable, &view);
        if (!IntersectShortRects(r, view, &r)) return;
    }
    ShortRect spread;
    GetFirstSpreadScreenRect(&spread);
    if (spread.right > spread.left && !IntersectShortRects(r, spread, &r)) return;
    PaintShortRect(r);
}

namespace {

constexpr std::uint16_t kItemNoHandles = 0x0010;   // item flags: the item shows no marks
constexpr std::uint16_t kBoxHandlesBit = 0x0010;   // editing word: box handles while editing shapes
constexpr std::uint16_t kEditShapes = 0x0020, kEditRunaround = 0x0040, kEditClipping = 0x0080;
constexpr std::uint8_t kHitBox = 1, kHitOwnPath = 2, kHitRunaround = 4, kHitClipping = 8;
constexpr int kPictureResolutionOffset = 24;  // in the picture settings, after angle, skew, offsets and scales

std::int16_t DocumentHandleSize() { return CurrentDocument ? CurrentDocument->settings.hitBytes[0] : 0; }
std::int16_t DocumentPathHitDistance() { return CurrentDocument ? CurrentDocument->settings.hitBytes[1] : 0; }
std::uint16_t DocumentEditingWord() { return CurrentDocument ? CurrentDocument->settings.editFlags : 0; }

void InitHitRecord(HandleHitRecord* hit, ItemRecord* item) {
    *hit = HandleHitRecord{};
    hit->item = RefOf(item);
    hit->subPath = -1;
    hit->pointIndex = -1;
    hit->parameter = kNoHitParameter;
    hit->distance = kNoHitDistance;
}

// Which of its paths the item shows points of in the editing mode; none
// means its box handles.
Handle EditedPath(ItemRecord* item, std::uint16_t mode, std::uint8_t* kind) {
    const bool lineOrBox = IsLineShape(item) || item->kind == kItemPlain || item->kind == kItemTextBox ||
                           item->kind == kItemPictureBox || item->kind == kItemModule;
    if ((mode & kEditRunaround) && lineOrBox && item->runaroundType > 1 && item->runaroundType != 7 &&
        (item->runaroundPath || item->runaroundReference)) {
        *kind = kHitRunaround;
        return item->runaroundPath;
    }
    if (PictureBoxRecord* box = AsPictureBox(item); box && (mode & kEditClipping) && box->clippingType >= 2 &&
                                                    (box->clippingPath || box->clippingReference) &&
                                                    item->runaroundType != 8) {
        *kind = kHitClipping;
        return box->clippingPath;
    }
    if ((mode & kEditShapes) && ShapeInMask(item->shape, kOwnPathShapeMask)) {
        *kind = kHitOwnPath;
        return GetItemPath(item);
    }
    *kind = 0;
    return kNoHandle;
}

// The runaround and clipping paths of a picture box live in its picture's
// coordinates; every other path (a line's or a box's runaround too) in the
// item's.
bool InPictureCoordinates(ItemRecord* item, std::uint8_t kind) {
    return (kind == kHitRunaround || kind == kHitClipping) && AsPictureBox(item);
}
const TransformRecord* PathInverseTransform(ItemRecord* item, std::uint8_t kind) {
    return InPictureCoordinates(item, kind) ? GetPictureInverseTransform(item) : GetItemInverseTransform(item);
}

// The horizontal resolution factor of a picture box's placement (0 when
// never set, which means full resolution).
Fixed PictureResolutionFactor(ItemRecord* item) {
    const PictureBoxRecord* box = AsPictureBox(item);
    if (!box) return kFixedOne;
    Fixed factor;
    std::memcpy(&factor, box->pictureSettings + kPictureResolutionOffset, sizeof factor);
    return factor;
}

std::int16_t BoxHandleCount(const ItemRecord* item) { return ShapeInMask(item->shape, kStraightLineMask) ? 2 : 8; }

}  // namespace

bool HitTestPathPoint(HandleHitRecord* hit) {
    ItemRecord* item = hit ? ItemAt(hit->item) : nullptr;
    if (!item || !hit->path) return false;
    const std::uint32_t packed = Services().currentEventPoint();
    const FixedPoint inView = PackedPointToFixed(packed);
    const FixedPoint onPage = ScalePointFromView(inView.v, inView.h);
    const FixedPoint p = TransformPoint(onPage.v, onPage.h, PathInverseTransform(item, hit->kind));
    const Fixed scale = ItemViewScale();
    if (hit->kind == kHitOwnPath && (item->itemFlags & kItemAsDrawn) && !(EventModifiers & kModifierControl)) {
        // A path being drawn: only its first and last anchors can be taken up again.
        const Fixed tolerance = FixedDivide(IntToFixed(DocumentPathHitDistance()), scale);
        const SubPathRecord* sp = PathSubPath(hit->path, 0);
        if (!sp || sp->pointCount == 0) return false;
        hit->subPath = 0;
        hit->part = 2;
        hit->kind = kHitOwnPath;
        hit->parameter = kNoHitParameter;
        const std::int32_t anchors = SubPathAnchorCount(sp);
        const FixedPoint last = PathGetPoint(hit->path, 0, std::int16_t(anchors - 1));
        const FixedPoint first = PathGetPoint(hit->path, 0, 0);
        hit->pointIndex = std::int16_t(anchors - 1);
        hit->distance = ApproximateDistance(p.v, p.h, last.v, last.h, false);
        const Fixed toFirst = ApproximateDistance(p.v, p.h, first.v, first.h, false);
        if (toFirst < hit->distance) hit->distance = toFirst, hit->pointIndex = 0;
        if (hit->distance > tolerance) {
            // Farther than both: the press starts a new point after the last.
            hit->part = 1;
            hit->pointIndex = std::int16_t(anchors);
            hit->distance = kNoPointCoordinate;
        }
        return hit->distance <= tolerance;
    }
    Fixed tolerance = FixedDivide(IntToFixed(DocumentHandleSize()), scale);
    if (hit->kind == kHitRunaround || hit->kind == kHitClipping) {
        // The picture's own coordinates are finer by its resolution factor.
        const Fixed resolution = PictureResolutionFactor(item);
        if (resolution > kFixedOne) tolerance = FixedMultiply(tolerance, resolution);
    }
    HitTestPathPart(hit, p.v, p.h, tolerance);
    return hit->path != kNoHandle && hit->distance <= tolerance;
}

bool HitTestItemHandles(ItemRecord* item, HandleHitRecord* hit) {
    if (!hit) return false;
    InitHitRecord(hit, item);
    if (!item || !CurrentDocument || !Services().isCurrentDocumentActive() || (item->itemFlags & kItemNoHandles))
        return false;
    if (item->kind != kItemGroup)
        if (GroupRecord* group = AsOneGroupOf(item)) item = group;
    hit->item = RefOf(item);
    const std::uint16_t mode = DocumentEditingModeBits();
    std::uint8_t kind = 0;
    const Handle path = EditedPath(item, mode, &kind);
    bool boxHandles = true;
    if (kind != 0) {
        hit->path = path;
        hit->kind = kind;
        if (path && HitTestPathPoint(hit)) return true;
        boxHandles = kind != kHitOwnPath || (DocumentEditingWord() & kBoxHandlesBit);
        InitHitRecord(hit, item);
    }
    if (!boxHandles) return false;
    const std::uint32_t point = Services().currentEventPoint();
    for (std::int16_t n = 1; n <= BoxHandleCount(item); ++n) {
        hit->kind = kHitBox;
        hit->path = kNoHandle;
        hit->subPath = -1;
        hit->pointIndex = n;
        ShortRect r;
        GetHandleScreenRect(hit, DocumentHandleSize(), &r);
        if (IsPointInShortRect(point, r)) return true;
    }
    InitHitRecord(hit, item);
    return false;
}

void DrawItemHandles(const HandleHitRecord* drag, bool /*show: the marks are drawn in XOR*/) {
    ItemRecord* item = DocumentCurrentItem();
    GraphicsPort* port = CurrentPort();
    if (!item || !port || (item->itemFlags & kItemNoHandles)) return;
    const std::uint16_t mode = DocumentEditingModeBits();
    std::uint8_t kind = 0;
    const Handle path = EditedPath(item, mode, &kind);
    const std::uint16_t boundsFlags = kind == kHitRunaround ? 1 : kind == kHitClipping ? 2 : kind == kHitOwnPath ? 4 : 0;
    ShortRect screen;
    GetItemScreenRect(item, &screen, true, boundsFlags);
    InsetShortRect(&screen, -4, -4);
    sys::DrawRect clipBox;
    sys::GetClipBox(port->dc, &clipBox);
    const ShortRect clip{std::int16_t(clipBox.left), std::int16_t(clipBox.top), std::int16_t(clipBox.right),
                         std::int16_t(clipBox.bottom)};
    ShortRect common;
    if (!IntersectShortRects(screen, clip, &common)) return;

    const sys::DrawObject savedClip = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(savedClip);
    ShapeRegion marksClip = Services().makeDrawRectShape(kWantSystemRegion);
    if (ShapeRegionKind(marksClip) == kShapeRegionSystem && !IsRegionEmpty(savedClip))
        sys::CombineRegions(marksClip.handle, marksClip.handle, savedClip, sys::kCombineAnd);
    if (ShapeRegionKind(marksClip) == kShapeRegionSystem && !IsRegionEmpty(marksClip.handle)) SetClipRegion(marksClip.handle);
    PenState pen;
    GetPenState(&pen);
    SetPenMode(10);

    HandleHitRecord hit{};
    InitHitRecord(&hit, item);
    if (drag && drag->path) {
        const TransformRecord* t = InPictureCoordinates(item, drag->kind) ? GetPictureTransform(item)
                                                                          : GetItemTransform(item);
        GraphicsPort* port = CurrentPort();
        const RGBColor fore = port->foreColor;
        SetForeColorRGB(PathMarksColor());
        DrawPathOutline(drag->path, t, kOutlineThroughView);
        SetForeColorRGB(fore);
    } else if (kind != 0 && path) {
        // A runaround or clipping path is not drawn with the item: its
        // outline shows with its points.
        if (kind != kHitOwnPath)
            DrawPathOutline(path, InPictureCoordinates(item, kind) ? GetPictureTransform(item) : GetItemTransform(item),
                            kOutlineThroughView);
        hit.path = path;
        hit.kind = kind;
        hit.part = 2;
        for (std::int16_t s = 0; s < PathData(path)->subPathCount; ++s) {
            hit.subPath = s;
            // The closing repeat of a closed sub-path would XOR its first anchor away.
            const std::int32_t anchors = CountDistinctAnchors(path, s);
            for (std::int32_t a = 0; a < anchors; ++a) {
                hit.pointIndex = std::int16_t(a);
                DrawHandle(&hit);
            }
        }
        if (kind == kHitOwnPath && (DocumentEditingWord() & kBoxHandlesBit)) kind = 0;
    }
    if (!(drag && drag->path) && (kind == 0 || !path)) {
        hit = HandleHitRecord{};
        InitHitRecord(&hit, item);
        hit.kind = kHitBox;
        for (std::int16_t n = 1; n <= BoxHandleCount(item); ++n) {
            hit.pointIndex = n;
            DrawHandle(&hit);
        }
    }
    SetPenState(&pen);
    SetClipRegion(savedClip);
    sys::DeleteDrawingObject(savedClip);
    DisposeShapeRegion(&marksClip);
}

bool SelectionMarksRedrawing = false;

void RedrawSelectionMarks(std::int16_t mode) {
    SelectionMarksRedrawing = true;
    if (auto draw = Services().drawSelectionMarks) draw(mode, true);
    SelectionMarksRedrawing = false;
}

#include "shell/mouse_location.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "callbacks/callback_registry.h"
#include "geometry/items/fixed_geometry.h"
#include "geometry/items/view_scale.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "model/item_region_services.h"
#include "model/item_services.h"
#include "model/item_shapes.h"
#include "model/mouse_drag.h"
#include "model/runaround.h"
#include "model/selection.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/transform.h"
#include "shell/spread_painting.h"
#include "text/first_line.h"
#include "ui/event_polling.h"
#include "ui/framework_errors.h"

namespace {

constexpr std::uint16_t kAllThree = kModifierShift | kModifierControl | kModifierAlt;

// Flag bits read here: the background is None (flags) and the outline is
// not drawn with the guides.
constexpr std::uint16_t kNoBackground = 0x0001;
constexpr std::uint16_t kAnchoredApart = 0x0002;
constexpr std::uint16_t kOutlineHidden = 0x0020;
// Clipping flag: the clipping path may reach beyond the box.
constexpr std::uint8_t kClipBeyondBox = 0x04;
// A text box's runaround flag of older documents (kind 5 runaround).
constexpr std::uint8_t kRunaroundFirstOption = 0x01;
constexpr std::uint16_t kOlderRunaroundVersion = 10;

// Samples along each edge of a text path's text area.
constexpr int kTextAreaSamples = 32;
constexpr Fixed kUnknownLineSize = 12 * kFixedOne;

DocumentSettings& Settings() { return CurrentDocument->settings; }

bool IsLine(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }
bool IsTextPath(const ItemRecord* item) { return item->kind == kItemTextBox && IsLine(item); }
bool IsTemporaryGroup(const ItemRecord* item) {
    return item && item->kind == kItemGroup && (static_cast<const GroupRecord*>(item)->groupFlags & kGroupTemporary);
}
GroupRecord* ConstrainedParent(const ItemRecord* item) {
    GroupRecord* parent = GroupAt(item->group);
    return parent && (parent->groupFlags & kGroupConstrained) ? parent : nullptr;
}
bool SameStory(const ItemRecord* a, const ItemRecord* b) {
    return a && b && a->kind == kItemTextBox && b->kind == kItemTextBox && a->content != kNoHandle &&
           a->content == b->content;
}
bool InCurrentGroup(const ItemRecord* item) {
    return CurrentItem && CurrentItem->kind == kItemGroup && IsItemInGroup(item, CurrentItem);
}

Fixed ViewScale() { return Settings().viewScale > 0 ? Settings().viewScale : kFixedOne; }

// The document's hit tolerance: a signed byte of whole points.
Fixed HitTolerance() { return IntToFixed(static_cast<std::int8_t>(Settings().hitBytes[0])); }

std::int32_t RowHeight() {
    DocumentViewState view = GetDocumentViewState(CurrentDocument);
    if (view.spreadRowHeight <= 0) SetDocViewScale(ViewScale());
    return std::max<std::int32_t>(1, view.spreadRowHeight);
}

void FillNoPage(PageLocation* out) { out->column = out->pageIndex = out->pageNumber = out->sectionNumber = kOnNoPage; }

// The event point in the coordinates of the port as its origin stands.
ShortPoint EventPointInPort() {
    ShortPoint point = CurrentPressPoint();
    if (CurrentPort()) ScreenPointToPort(&point);
    return point;
}

// The row of spreads under the event point, counted from 1 and kept to the
// spreads there are; the origin is left reset.
std::int16_t RowUnderMouse() {
    if (CurrentDocument->masterView) return static_cast<std::int16_t>(CurrentDocument->shownMasterPage);
    ResetViewOrigin();
    const ShortPoint point = EventPointInPort();
    const GraphicsPort* port = CurrentPort();
    const std::int64_t v = static_cast<std::int64_t>(CurrentDocument->scrollV) -
                           GetDocumentViewState(CurrentDocument).topInset - (port ? port->portRect.top : 0) + point.v -
                           (AreRulersShown() ? GetRulerWidth() : 0);
    const std::int64_t height = RowHeight();
    const std::int64_t row = (v >= 0 ? v / height : -((-v + height - 1) / height)) + 1;
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(row, 1, std::max<std::int16_t>(1, CountViewSpreads())));
}

// The page of the row's spread under the event point (a point's nearness
// counts); the caller has saved the view state.
void FindPageUnderMouse(std::int16_t row, PageLocation* out) {
    out->spreadIndex = static_cast<std::uint16_t>(row);
    FillNoPage(out);
    SpreadRecord* spread = row >= 1 && row <= CountViewSpreads() ? GetSpreadByIndex(row) : nullptr;
    if (!spread) return;
    SetSpreadOrigin(row);
    const ShortPoint pixels = EventPointInPort();
    const FixedPoint p = ScalePointFromView(IntToFixed(pixels.v), IntToFixed(pixels.h));
    for (std::int32_t i = CountSpreadPages(spread) - 1; i >= 0; i--) {
        const PageEntry* page = GetPageEntry(spread, i);
        const FixedRect near{page->rect.top - kFixedOne, page->rect.left - kFixedOne, page->rect.bottom + kFixedOne,
                             page->rect.right + kFixedOne};
        if (!IsPointInFixedRect(p.v, p.h, near)) continue;
        out->pageIndex = static_cast<std::uint16_t>(i);
        out->pageNumber = static_cast<std::uint16_t>(spread->firstPageNumber + i);
        out->column = static_cast<std::uint16_t>(PageColumn(p.h));
        // The last field carries the page's applied master here.
        out->sectionNumber = page->master;
        return;
    }
}

}  // namespace


// --- Spreads and pages ------------------------------------------------------------

void LocatePageAtMouse(PageLocation* out) {
    *out = PageLocation{};
    if (!CurrentDocument) return;
    ViewStateRecord saved;
    SaveViewState(&saved);
    FindPageUnderMouse(RowUnderMouse(), out);
    RestoreViewState(saved);
}

void LocatePageInSpreadAtMouse(PageLocation* out) {
    *out = PageLocation{};
    if (!CurrentDocument) return;
    ViewStateRecord saved;
    SaveViewState(&saved);
    const std::int16_t row = RowUnderMouse();
    SetSpreadOrigin(row);
    ShortRect spread;
    GetFirstSpreadScreenRect(&spread);
    const ShortPoint point = EventPointInPort();
    const bool inside = point.h >= spread.left && point.h <= spread.right + 1 && point.v >= spread.top &&
                        point.v <= spread.bottom + 1;
    if (inside) {
        FindPageUnderMouse(row, out);
    } else {
        out->spreadIndex = static_cast<std::uint16_t>(CountViewSpreads() + 1);
        FillNoPage(out);
    }
    RestoreViewState(saved);
}

bool LocateSpreadUnderMouse(bool wholeRow) {
    if (!CurrentDocument) return false;
    PageLocation location;
    if (wholeRow) LocatePageAtMouse(&location);
    else LocatePageInSpreadAtMouse(&location);
    MousePageLocation = location;
    const bool exists = location.spreadIndex >= 1 && location.spreadIndex <= CountViewSpreads();
    if (exists && !CurrentItem) LastClickedSpread = static_cast<std::int16_t>(location.spreadIndex);
    return exists;
}

// --- Shape tests --------------------------------------------------------------------

void MakeLineBandRect(FixedPoint first, FixedPoint second, Fixed width, Fixed outset, FixedRect* out) {
    const Fixed half = width / 2;
    *out = {std::min(first.v, second.v), std::min(first.h, second.h), std::max(first.v, second.v),
            std::max(first.h, second.h)};
    if (first.v == second.v) {
        out->top -= half;
        out->bottom += half;
    } else {
        out->left -= half;
        out->right += half;
    }
    out->top -= outset;
    out->left -= outset;
    out->bottom += outset;
    out->right += outset;
}

namespace {

bool PlainLine(const ItemRecord* item) { return ((item->lineFlags >> 2) & 0x0F) == 0 && item->frameStyle == 0; }

double ToDouble(Fixed f) { return f / 65536.0; }
Fixed ToFixed(double d) { return static_cast<Fixed>(std::lround(std::clamp(d, -32767.0, 32767.0) * 65536.0)); }

std::int16_t QuickLine(ItemRecord* item, FixedPoint p, Fixed t) {
    const FixedPoint a = item->geometry.ends[0], b = item->geometry.ends[1];
    FixedRect band;
    if (item->shape == kShapeOrthogonalLine) {
        MakeLineBandRect(a, b, item->frameWidth, t, &band);
        return IsPointInFixedRect(p.v, p.h, band) ? kQuickHit : kQuickMiss;
    }
    // Turned about its first end until the line runs along the horizontal.
    const double dh = ToDouble(b.h - a.h), dv = ToDouble(b.v - a.v);
    const double length = std::hypot(dh, dv);
    const double ph = ToDouble(p.h - a.h), pv = ToDouble(p.v - a.v);
    const double along = length > 0 ? (ph * dh + pv * dv) / length : ph;
    const double across = length > 0 ? (pv * dh - ph * dv) / length : pv;
    MakeLineBandRect({0, 0}, {0, ToFixed(length)}, item->frameWidth, t, &band);
    return IsPointInFixedRect(ToFixed(across), ToFixed(along), band) ? kQuickHit : kQuickMiss;
}

// Corner shapes are symmetric about the centre: the point is reflected into
// the top-right quarter.
std::int16_t QuickCorner(const ItemRecord* item, const FixedRect& r, FixedPoint p) {
    const double top = ToDouble(r.top), right = ToDouble(r.right);
    const double centreV = (ToDouble(r.top) + ToDouble(r.bottom)) / 2, centreH = (ToDouble(r.left) + right) / 2;
    double v = ToDouble(p.v), h = ToDouble(p.h);
    if (h < centreH) h = 2 * centreH - h;
    if (v > centreV) v = 2 * centreV - v;
    const double side = std::min(ToDouble(r.right - r.left), ToDouble(r.bottom - r.top));
    const double radius = std::min(ToDouble(item->cornerRadius), side) / 2;
    switch (item->shape) {
    case kShapeRoundedRect:
        if (h >= right - radius && v <= top + radius &&
            std::hypot(h - (right - radius), v - (top + radius)) > radius)
            return kQuickMiss;
        return kQuickHit;
    case kShapeConcaveRect:
        return std::hypot(h - right, v - top) >= radius - ToDouble(item->frameWidth) ? kQuickHit : kQuickMiss;
    default:  // bevelled: inside the cut from (top, right - r) to (top + r, right)
        return (right - h) + (v - top) >= radius ? kQuickHit : kQuickMiss;
    }
}

}  // namespace

std::int16_t HitTestShapeQuick(ItemRecord* item, FixedPoint p, Fixed t) {
    if (!item) return kQuickMiss;
    if (ShapeInMask(item->shape, kStraightLineMask)) return PlainLine(item) ? QuickLine(item, p, t) : kQuickUndecided;
    if (IsLine(item) || item->shape < kShapeRectangle || item->shape > kShapeOval) return kQuickUndecided;
    FixedRect r;
    GetItemShapeRect(item, &r, false);
    r = {r.top - t, r.left - t, r.bottom + t, r.right + t};
    if (!IsPointInFixedRect(p.v, p.h, r)) return kQuickMiss;
    if (item->shape == kShapeRectangle) return kQuickHit;
    if (item->shape == kShapeOval) {
        const double width = ToDouble(r.right - r.left), height = ToDouble(r.bottom - r.top);
        if (width <= 0 || height <= 0) return kQuickMiss;
        const double dh = (ToDouble(p.h) - (ToDouble(r.left) + width / 2)) * height / width;
        const double dv = ToDouble(p.v) - (ToDouble(r.top) + height / 2);
        return std::hypot(dh, dv) <= height / 2 ? kQuickHit : kQuickMiss;
    }
    return QuickCorner(item, r, p);
}

bool HitTestItemShape(ItemRecord* item, FixedPoint p, Fixed t) {
    if (!item) return false;
    const FixedPoint local = TransformPoint(p.v, p.h, GetItemInverseTransform(item));
    switch (HitTestShapeQuick(item, local, t)) {
    case kQuickMiss: return false;
    case kQuickHit: return true;
    default: break;
    }
    Handle path = kNoHandle;
    if (ShapeInMask(item->shape, kOwnPathShapeMask) && t > 0) {
        // Near the drawn path itself, not its outline.
        if (Handle own = GetItemPath(item)) {
            path = NewEmptyPath();
            if (path) {
                PathCopyInto(own, path);
                TransformPath(path, GetItemTransform(item));
            }
        }
    } else {
        path = MakeItemOutlinePath(item, 0, kOutlineTransformed, 0, false);
    }
    if (path == kNoHandle) return false;
    const bool hit = t > 0 ? IsPointNearPath(p.v, p.h, t, path, 0) : PathContainsPoint(p.v, p.h, path, nullptr, nullptr, false);
    FreeHandle(path);
    return hit;
}

bool IsItemOutlineShown(ItemRecord* item) {
    if (!item || !CurrentDocument || item->kind == kItemSpread || IsLine(item)) return false;
    if (GroupRecord* parent = ConstrainedParent(item); parent && GetGroupMember(parent, 0) != item) return false;
    if (item->cacheFlags & kCacheHiddenWhileDragged) return false;
    if ((Settings().displayFlags & kViewGuidesShown) && !(item->itemFlags & kOutlineHidden)) return true;
    if (item == CurrentItem || InCurrentGroup(item)) return true;
    const bool textTool = CurrentTool == kToolContent || CurrentTool == kToolLinking || CurrentTool == kToolUnlinking;
    return textTool && SameStory(item, CurrentItem);
}

// --- The item under the mouse -------------------------------------------------------------

namespace {

// The search of one press: its page point and its modifier keys.
struct Press {
    FixedPoint point;
    std::uint16_t modifiers;
    bool select;
    bool AllThree() const { return (modifiers & kAllThree) == kAllThree; }
};

// Text paths and clipped pictures reach their text or picture beyond their
// outline; their bounds say so.
std::uint16_t BoundsFlags(const ItemRecord* item) {
    if (IsTextPath(item)) return kBoundsWithTextOrClip;
    if (const auto* box = item->kind == kItemPictureBox ? static_cast<const PictureBoxRecord*>(item) : nullptr;
        box && box->clippingType >= 2 && box->clippingPath != kNoHandle)
        return kBoundsWithTextOrClip;
    return 0;
}

FixedRect BoundsOf(const ItemRecord* item) {
    FixedRect b;
    GetItemBounds(item, &b, false, BoundsFlags(item));
    return b;
}

bool Meet(const FixedRect& a, const FixedRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool HasPicture(const ItemRecord* item) {
    return item->kind == kItemPictureBox && static_cast<const PictureBoxRecord*>(item)->pictureRecord != kNoHandle;
}

// A picture box whose clipping is the box itself or a path kept inside it.
bool WithoutActiveClippingPath(const ItemRecord* item) {
    if (item->kind != kItemPictureBox) return false;
    const auto* box = static_cast<const PictureBoxRecord*>(item);
    if (box->clippingType == 0) return true;
    return box->clippingType >= 2 &&
           ((box->clippingPath == kNoHandle && item->runaroundPath == kNoHandle) || (box->clipOptions & kClipBeyondBox));
}

// A picture box that shows what lies behind it where its picture does not
// reach.
bool IsSeeThroughPicture(ItemRecord* item) {
    if (!HasPicture(item) || IsItemBlendActive(item)) return false;
    if (item->runaroundType == kRunaroundItem && !((item->flags & kNoBackground) && CurrentItem)) return false;
    return item != CurrentItem && !InCurrentGroup(item);
}

// The strip along a text path where its first line's text stands, as a
// closed path on the page; made once and kept in the item's shape cache,
// which a change of the path or its text frees.
Handle TextPathArea(ItemRecord* item) {
    ItemHandleCaches* caches = HandleCachesOf(item);
    if (caches->innerOutlinePath) return caches->innerOutlinePath;
    Fixed size = GetFirstLineLargestSize(item);
    if (size <= 0) size = kUnknownLineSize;
    const Fixed ascent = size - size / 4, descent = size / 4;
    FixedRect strip;
    GetTextPathContentRect(item, &strip);
    std::vector<FixedPoint> points;
    points.reserve(2 * (kTextAreaSamples + 1) + 1);
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i <= kTextAreaSamples; i++) {
            const int step = pass == 0 ? i : kTextAreaSamples - i;
            const Fixed d = static_cast<Fixed>(static_cast<std::int64_t>(strip.right) * step / kTextAreaSamples);
            TransformRecord placement;
            GetItemGeometryHooks().textPathTransform(item, d, &placement);
            points.push_back(TransformPoint(pass == 0 ? -ascent : descent, d, &placement));
        }
    }
    points.push_back(points.front());
    Handle area = NewEmptyPath();
    if (!area) return kNoHandle;
    if (PathAddSubPathWithPoints(area, points.data(), static_cast<std::int16_t>(points.size()),
                                 static_cast<std::int16_t>(points.size()), 0, 0) != 0) {
        FreeHandle(area);
        return kNoHandle;
    }
    PathData(area)->flags |= kPathClosed;
    caches->innerOutlinePath = area;
    return area;
}

bool TextAreaHolds(ItemRecord* item, FixedPoint p) {
    Handle area = TextPathArea(item);
    return area && PathContainsPoint(p.v, p.h, area, nullptr, nullptr, false);
}

// The picture's visible area at the view scale (the box's caches own it);
// a box without a picture answers with its runaround area, which stands in
// for the picture code's own until it has one.
bool VisibleAreaHolds(ItemRecord* item, FixedPoint p) {
    if (!HasPicture(item)) {
        if (item->runaroundType == kRunaroundItem && !(item->flags & kNoBackground)) return false;
        ShapeRegion area = MakeRunaroundShape(item, false, 0, kWantPath);
        const bool hit = ShapeRegionContainsPoint(p.v, p.h, area);
        DisposeShapeRegion(&area);
        return hit;
    }
    const FixedPoint view = ScalePointToView(p.v, p.h);
    if (auto clipArea = GetItemRegionServices().getPictureClipArea) {
        for (std::uint16_t kind : {kWantSystemRegion, kWantPath}) {
            const ShapeRegion area = clipArea(item, kind);
            if (ShapeRegionKind(area) != kShapeRegionNone) return ShapeRegionContainsPoint(view.v, view.h, area);
        }
    }
    // Without a clip area from the picture code, a picture with a clipping
    // path of its own is not hit; any other shows inside the frame at least.
    if (static_cast<const PictureBoxRecord*>(item)->clippingType > 1) return false;
    ShapeRegion inside = MakeItemInsideFrameShape(item, kWantSystemRegion);
    const bool hit = ShapeRegionContainsPoint(view.v, view.h, inside);
    DisposeShapeRegion(&inside);
    return hit;
}

// Whether the press hits the item, and whether it is a see-through picture.
bool IsHit(ItemRecord* item, const Press& press, bool* seeThrough) {
    const FixedPoint p = press.point;
    const bool line = IsLine(item);
    const bool framedOnly = item->kind == kItemPlain && item->shape >= kShapeRectangle && item->shape <= kShapeOval &&
                            (item->flags & kNoBackground);
    const Fixed t = line || framedOnly ? std::max<Fixed>(0, HitTolerance() - std::max<Fixed>(item->frameWidth, kFixedOne)) : 0;
    const Fixed grow = FixedDivide(t + (IsItemOutlineShown(item) ? kFixedOne : 0), ViewScale());
    const FixedRect b = BoundsOf(item);
    if (!IsPointInFixedRect(p.v, p.h, {b.top - grow, b.left - grow, b.bottom + grow, b.right + grow})) return false;
    if (!IsItemShown(item)) return false;
    *seeThrough = IsSeeThroughPicture(item);
    const bool unclipped = WithoutActiveClippingPath(item);
    bool hit;
    if (IsSimpleLineOrRect(item) && !line && !*seeThrough && !unclipped) {
        hit = true;
    } else {
        hit = HitTestItemShape(item, p, t);
        if (!hit && IsTextPath(item) && SameStory(item, CurrentItem)) hit = TextAreaHolds(item, p);
        if (!hit && unclipped) hit = VisibleAreaHolds(item, p);
    }
    if (*seeThrough && hit) {
        // Off its frame, a see-through picture is hit only where its picture shows.
        hit = !HitTestItemShape(item, p, item->frameWidth) || VisibleAreaHolds(item, p);
    }
    return hit;
}

ItemRecord* Walk(ItemRecord* start, const Press& press);

// With the Content tool a press that falls through an item onto the current
// text box (or its story) keeps to the text.
ItemRecord* PreferCurrentText(ItemRecord* hit, const Press& press) {
    ItemRecord* current = CurrentItem;
    if (!current || !hit || hit == current || CurrentTool != kToolContent || press.AllThree()) return hit;
    const bool currentText = current->kind == kItemTextBox;
    const std::uint8_t runaround = hit->runaroundType;
    const bool passes =
        runaround == kRunaroundNone ||
        (runaround >= 2 && HitTestItemShape(hit, press.point, 0)) ||
        (Settings().documentVersion < kOlderRunaroundVersion && runaround == 5 &&
         (hit->runaroundFlags & kRunaroundFirstOption) && currentText) ||
        (runaround == kRunaroundItem && current->kind == kItemModule);
    const bool wanted = (currentText && !SameStory(hit, current)) ||
                        (current->kind == kItemModule && (hit->flags & kNoBackground));
    if (!passes || !wanted) return hit;
    ItemRecord* behind = Walk(hit, press);
    if (!behind || !(behind == current || SameStory(behind, current))) return hit;
    if (runaround > kRunaroundItem && currentText) {
        ShapeRegion area = MakeRunaroundShape(hit, false, 0, kWantPath);
        const bool inArea = ShapeRegionContainsPoint(press.point.v, press.point.h, area);
        DisposeShapeRegion(&area);
        if (inArea) return hit;
    }
    return behind;
}

// The walk front to back from after start (or from the front of the spread
// of the mouse page location).
ItemRecord* Walk(ItemRecord* start, const Press& press) {
    if (!press.select && !CurrentItem) return nullptr;
    if (start && start->kind == kItemGroup) return nullptr;
    ItemRecord* from = start;
    if (!from) {
        const std::int16_t index = static_cast<std::int16_t>(MousePageLocation.spreadIndex);
        if (index < 1 || index > CountViewSpreads()) return nullptr;
        from = GetSpreadByIndex(index);
    }
    for (ItemRecord* item = from ? GetNextItem(from, false) : nullptr; item; item = GetNextItem(item, false)) {
        if (item->anchorId != 0 && (item->flags & kAnchoredApart)) continue;
        if (!press.select && (item == CurrentItem || !SameStory(item, CurrentItem))) continue;
        bool seeThrough = false;
        if (IsHit(item, press, &seeThrough)) return item;
        if (seeThrough && item->runaroundType == kRunaroundItem) {
            Press released = press;
            released.modifiers &= static_cast<std::uint16_t>(~kModifierShift);
            ItemRecord* behind = Walk(item, released);
            if (behind && behind == CurrentItem) return behind;
        }
    }
    return nullptr;
}

// Shift, Control and Alt: the next item behind the current one that
// overlaps it under the press.
ItemRecord* FindItemBehindCurrent(const Press& press) {
    ItemRecord* current = CurrentItem;
    const bool fromGroup = current->kind == kItemGroup && !IsTemporaryGroup(current);
    ItemRecord* from = current;
    if (fromGroup) {
        SpreadRecord* spread = SpreadAt(current->spread);
        from = spread ? GetNextItem(spread, true) : nullptr;
        while (from && !IsItemInGroup(from, current)) from = GetNextItem(from, true);
    }
    const FixedRect currentBounds = BoundsOf(current);
    for (ItemRecord* item = from ? GetNextItem(from, true) : nullptr; item; item = GetNextItem(item, true)) {
        if (fromGroup && IsItemInGroup(item, current)) continue;
        const FixedRect b = BoundsOf(item);
        if (!Meet(b, currentBounds) || !IsPointInFixedRect(press.point.v, press.point.h, b)) continue;
        return CurrentTool == kToolItem ? GetOutermostGroupBelowSelection(item) : item;
    }
    return nullptr;
}

bool IsPointEditing(const ItemRecord* item) {
    return item && ShapeInMask(item->shape, kOwnPathShapeMask) && (item->itemFlags & kItemBusy);
}

}  // namespace

ItemRecord* FindItemAtPoint(ItemRecord* start, bool select) {
    if (!CurrentDocument) return nullptr;
    if (IsPointEditing(CurrentItem)) return CurrentItem;
    const Press press{ScreenPointToPage(CurrentPressPoint()), static_cast<std::uint16_t>(CurrentPressModifiers() & kAllThree),
                      select};
    ItemRecord* found = nullptr;
    const bool behind = select && press.AllThree() && CurrentItem;
    if (behind) found = FindItemBehindCurrent(press);
    if (!found) {
        // Nothing behind the current item: the ordinary search from the front.
        // The Content tool looks behind the item hit once, not through
        // every item stacked over the current text.
        found = PreferCurrentText(Walk(behind ? nullptr : start, press), press);
    }
    {
        // Whichever search found it, the Item tool (without Control alone)
        // and the Rotation tool with Shift and Control take its outermost
        // group. Control alone is Control without Alt; Shift may be held.
        const bool controlAlone = (press.modifiers & kModifierControl) && !(press.modifiers & kModifierAlt);
        const bool shiftControl =
            (press.modifiers & (kModifierShift | kModifierControl)) == (kModifierShift | kModifierControl);
        if (found && select &&
            ((CurrentTool == kToolItem && !controlAlone) || (CurrentTool == kToolRotation && shiftControl)))
            found = GetOutermostGroupBelowSelection(found);
    }
    if (found && IsLine(found) && ConstrainedParent(found)) {
        // A line that a box constrains is taken with its group or not at all.
        if (IsCallbackSubscribed(kCallbackConstrainedLineHit)) {
            ConstrainedLineCallbackRecord record{kCallbackConstrainedLineHit, 0, found};
            DispatchModuleCallback(kTargetFirstEligible, kCallbackConstrainedLineHit, &record);
        }
        return nullptr;
    }
    return found;
}

void InstallMouseHitHooks() {
    MouseHitHooks hooks = GetMouseHitHooks();
    hooks.locatePageAtMouse = LocatePageAtMouse;
    hooks.locateSpreadUnderMouse = LocateSpreadUnderMouse;
    hooks.findItemAtPoint = FindItemAtPoint;
    hooks.hitTestItemShape = HitTestItemShape;
    SetMouseHitHooks(hooks);
}

#include "model/item_regions.h"

#include <algorithm>
#include <vector>

#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "geometry/regions/path_regions.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_region_services.h"
#include "model/item_regions_internal.h"
#include "model/item_services.h"
#include "model/item_shapes.h"
#include "model/runaround.h"
#include "model/spread.h"
#include "platform/graphics_port.h"


using namespace item_regions;

namespace {

// The stripes of the item's frame style (1 for dashes and solid frames).
int StripeCount(const ItemRecord* item) {
    DashStyleRecord style;
    if (item->frameKind != 0 || !GetItemStyleRecord(item, &style) || style.kind != kStripeKind) return 1;
    return (style.count + 1) / 2;
}

std::uint16_t KindFlagOf(const ShapeRegion& shape) {
    switch (ShapeRegionKind(shape)) {
        case kShapeRegionSystem: return kWantSystemRegion;
        case kShapeRegionPath: return kWantPath;
        case kShapeRegionMask: return kWantMask;
        default: return 0;
    }
}

// area = area - part, with the part disposed.
void RemoveAndDispose(ShapeRegion* area, ShapeRegion* part) {
    if (ShapeRegionKind(*part) != kShapeRegionNone) ShapeRegionSubtract(area, part, area);
    DisposeShapeRegion(part);
}

// The box's inside of the frame removed from `area` when both hold something.
void RemoveInsideOfFrame(ItemRecord* item, ShapeRegion* area, std::uint16_t kind) {
    if (IsShapeRegionEmpty(*area)) return;
    ShapeRegion inside = MakeItemInsideFrameShape(item, kind);
    RemoveAndDispose(area, &inside);
}

// The union of the obstacles' runaround paths (front-most first), each
// united with the union of those before it; the pieces are disposed. A
// union that only adds a piece's sub-paths after the others' (a piece far
// from everything before it) is noted rather than made, and the noted
// pieces are joined in one pass when the next union needs the path or at
// the end, so that a page of many separate obstacles does not copy the
// growing union once per obstacle. The result is the one the unions one
// after another give.
ShapeRegion JoinObstacles(std::vector<ShapeRegion>& pieces) {
    if (pieces.empty()) return NewShapeRegion(kWantPath);
    std::vector<Handle> joined{pieces[0].handle};
    std::vector<std::size_t> owners{0};
    JoinedPathBounds noted;
    noted.Start(pieces[0].handle);
    // The noted pieces as one path: itself when there is one.
    auto join = [&]() -> ShapeRegion {
        if (owners.size() == 1) return pieces[owners[0]];
        ShapeRegion path = NewShapeRegion(kWantPath);
        if (ShapeRegionKind(path) == kShapeRegionPath &&
            ConcatenatePathList(joined.data(), static_cast<std::int32_t>(joined.size()), path.handle)) {
            PathData(path.handle)->flags |= kPathSimple | kPathSimplicityValid;
            for (const std::size_t i : owners) DisposeShapeRegion(&pieces[i]);
            return path;
        }
        // Without the memory for one pass, one union after another.
        DisposeShapeRegion(&path);
        ShapeRegion united = pieces[owners[0]];
        for (std::size_t k = 1; k < owners.size(); ++k) {
            ShapeRegionUnion(&united, &pieces[owners[k]], &united);
            DisposeShapeRegion(&pieces[owners[k]]);
        }
        return united;
    };
    for (std::size_t k = 1; k < pieces.size(); ++k) {
        if (PathUnionOnlyJoins(noted, pieces[k].handle)) {
            joined.push_back(pieces[k].handle);
            owners.push_back(k);
            noted.Join(pieces[k].handle);
            continue;
        }
        ShapeRegion united = join();
        ShapeRegionUnion(&united, &pieces[k], &united);
        DisposeShapeRegion(&pieces[k]);
        pieces[k] = united;
        joined.assign(1, united.handle);
        owners.assign(1, k);
        noted.Start(united.handle);
    }
    return join();
}

}  // namespace

// ---------------------------------------------------------------------------
// Text wrap

ShapeRegion CollectWrapObstacles(ItemRecord* box) {
    if (!box || !IsItemShown(box)) return NewShapeRegion(kWantPath);
    FixedRect r;
    GetBoxContentRect(box, &r, true);
    if (!IsLineShape(box) && IsTextTransformed(box))
        GetTransformedRectBounds(&r, r.top, r.left, r.bottom, r.right, GetTextContentTransform(box));
    // All members of a group that stands as one see the same items in front.
    ItemRecord* reference = box;
    if (GroupRecord* group = AsOneGroupOf(box); group && GetGroupMember(group, 0) != box)
        if (ItemRecord* last = GetGroupMember(group, std::int16_t(CountGroupMembers(group) - 1))) reference = last;

    std::vector<ShapeRegion> pieces;
    ShapeRegion rectPath{};
    for (ItemRecord* f = FirstInFront(reference); f && f != reference; f = NextInFront(f)) {
        if (f->anchorId != 0 || f->kind == kItemGroup) continue;
        if (f->runaroundType == 0) {
            // Such a group's runaround is carried by its first member: when its
            // second member stands directly before the first, go on from there.
            GroupRecord* group = AsOneGroupOf(f);
            ItemRecord* first = group ? GetGroupMember(group, 0) : nullptr;
            ItemRecord* second = group ? GetGroupMember(group, 1) : nullptr;
            if (first && second && first != f && NextInFront(second) == first)
                for (ItemRecord* g = NextInFront(f); g && g != reference; g = NextInFront(g))
                    if (g == second) {
                        f = second;
                        break;
                    }
            continue;
        }
        FixedRect bounds;
        GetItemBounds(f, &bounds, true, kBoundsWithRunaround);
        if (!IntersectFixedRects(bounds, r, nullptr) || !IsItemShown(f)) continue;
        ShapeRegion area = MakeRunaroundShape(f, false, 0, kWantPath);
        if (ShapeRegionKind(area) != kShapeRegionPath) {
            DisposeShapeRegion(&area);
            continue;
        }
        if (ShapeRegionKind(rectPath) == kShapeRegionNone) rectPath = NewFixedRectShapeRegion(r, kWantPath);
        if (!ShapeRegionIntersect(&area, &rectPath, &area)) {
            DisposeShapeRegion(&area);
            continue;
        }
        pieces.push_back(area);
    }
    DisposeShapeRegion(&rectPath);
    return JoinObstacles(pieces);
}

ShapeRegion GetTextBoxWrapRegion(ItemRecord* item) {
    // Plug-in modules may hand any item: only text boxes have a wrap area.
    TextBoxRecord* box = AsTextBox(item);
    if (!box || !IsItemShown(box) || IsLineShape(box) || (box->itemFlags & kNoWrapAreaFlag))
        return NewShapeRegion(kWantPath);
    if (box->wrapAreaFlags[kWrapAreaComputed]) {
        if (!box->wrapAreaFlags[kWrapAreaNotEmpty]) return NewShapeRegion(kWantPath);
        if (box->wrapAreaPath) {
            ShapeRegion copy = ShapeRegionFromPath(box->wrapAreaPath);
            ReplaceShapeRegionWithCopy(&copy);
            return copy;
        }
    }
    const bool transformed = IsTextTransformed(box);
    ShapeRegion area = CollectWrapObstacles(box);
    if (ShapeRegionKind(area) != kShapeRegionPath) return area;
    if (transformed) TransformPath(area.handle, GetTextContentInverseTransform(box));

    if (box->textAngle != 0 || box->textSkew != 0 || box->shape != kShapeRectangle) {
        // Everything outside the text area, out to well beyond the box.
        const bool pathBox = box->shape == kShapePathBox || box->shape == kShapePathBoxHidden;
        ShapeRegion inside =
            MakeItemShape(box, pathBox ? box->frameWidth : box->frameWidth + box->textInsets[0], kWantPath);
        if (pathBox) ShapeRegionInsetFixed(inside, box->textInsets[0], 0);
        if (ShapeRegionKind(inside) == kShapeRegionPath && transformed)
            TransformPath(inside.handle, GetTextContentInverseTransform(box));
        FixedRect outer;
        GetItemBounds(box, &outer, true, 0);
        // Taken in 64 bits: a box may span most of the coordinate range, and
        // the widened rectangle stays within what the set operations work in.
        std::int64_t g = std::max(std::int64_t(outer.right) - outer.left, std::int64_t(outer.bottom) - outer.top) * 3 / 2;
        if (box->textSkew > 3276800) g += g >> 2;
        constexpr std::int64_t kReach = 0x7FFF0000;
        outer.left = Fixed(std::max(std::int64_t(outer.left) - g, -kReach));
        outer.top = Fixed(std::max(std::int64_t(outer.top) - g, -kReach));
        outer.right = Fixed(std::min(std::int64_t(outer.right) + g, kReach));
        outer.bottom = Fixed(std::min(std::int64_t(outer.bottom) + g, kReach));
        ShapeRegion outside = NewFixedRectShapeRegion(outer, kWantPath);
        if (ShapeRegionKind(inside) == kShapeRegionPath) ShapeRegionSubtract(&outside, &inside, &outside);
        if (ShapeRegionKind(outside) == kShapeRegionPath) ShapeRegionUnion(&area, &outside, &area);
        DisposeShapeRegion(&inside);
        DisposeShapeRegion(&outside);
    }

    box->wrapAreaFlags[kWrapAreaComputed] = 1;
    if (IsShapeRegionEmpty(area)) {
        box->wrapAreaFlags[kWrapAreaNotEmpty] = 0;
        DisposeHandleAndClear(&box->wrapAreaPath);
    } else {
        box->wrapAreaFlags[kWrapAreaNotEmpty] = 1;
        ShapeRegion kept = area;
        ReplaceShapeRegionWithCopy(&kept);
        DisposeHandleAndClear(&box->wrapAreaPath);
        box->wrapAreaPath = ShapeRegionKind(kept) == kShapeRegionPath ? kept.handle : kNoHandle;
    }
    return area;
}

// ---------------------------------------------------------------------------
// Opacity and visibility

sys::DrawObject GetItemOpaqueRegion(ItemRecord* item, std::uint16_t) {
    if (!item || !IsItemShown(item) || IsHidden(item)) return sys::NewRectRegion(0, 0, 0, 0);
    if (!HasBackground(item)) {
        if (item->kind == kItemPictureBox) {
            ShapeRegion visible = Services().getPictureClipArea(item, kWantSystemRegion);
            if (ShapeRegionKind(visible) == kShapeRegionSystem) {
                ReplaceShapeRegionWithCopy(&visible);
                return visible.handle;
            }
        }
        return sys::NewRectRegion(0, 0, 0, 0);
    }
    ShapeRegion area = MakeItemViewShape(item, ShowsBackgroundOutset(item), kWantSystemRegion);
    if (ShapeRegionKind(area) == kShapeRegionSystem) return area.handle;
    DisposeShapeRegion(&area);
    return 0;
}

namespace {

// The area an item in front hides, in the shape's kind; `exact` becomes
// false where the item hides only part of it.
ShapeRegion OpaqueAreaInFront(ItemRecord* f, std::uint16_t kind, std::uint16_t flags, bool* exact) {
    const bool asOpaque = flags & kClipPartlyOpaqueAsOpaque;
    if (IsLineShape(f)) {
        if (f->kind == kItemTextBox || Services().isFrameComplex(f)) {
            *exact = false;
            if (!asOpaque) return {};
        }
        return MakeItemViewShape(f, false, kind);
    }
    ShapeRegion o;
    if (!Services().isFrameComplex(f) || asOpaque) {
        o = MakeItemViewShape(f, ShowsBackgroundOutset(f), kind);
    } else {
        o = HasBackground(f) ? MakeItemInsideFrameShape(f, kind) : NewShapeRegion(kind);
        const std::uint8_t frameBits = f->lineFlags;
        const bool leaveFrame = (frameBits & 0x01) && ((frameBits & 0x02) || StripeCount(f) < 2);
        ShapeRegion frame{};
        if (!leaveFrame && f->frameKind == 0 && (kind == kWantSystemRegion || kind == kWantPath)) {
            Handle framePath = MakeItemFramePath(f, kOutlineInView, kNoHandle);
            if (framePath && kind == kWantSystemRegion) {
                frame = ShapeRegion{kShapeRegionSystem, 0, CreatePathRegion(framePath, nullptr, false)};
                DisposeHandleAndClear(&framePath);
                if (!frame.handle) frame = {};
            } else if (framePath) {
                frame = ShapeRegion{kShapeRegionPath, 0, framePath};
            }
            if (ShapeRegionKind(frame) != kShapeRegionNone) {
                ShapeRegion area = MakeItemViewShape(f, false, kind);
                if (ShapeRegionKind(area) == ShapeRegionKind(frame)) ShapeRegionIntersect(&frame, &area, &frame);
                DisposeShapeRegion(&area);
            }
        } else if (!leaveFrame && f->frameKind == 2) {
            frame = Services().moduleFrameArea(f, kind);
        }
        if (ShapeRegionKind(frame) != kShapeRegionNone && ShapeRegionKind(o) == ShapeRegionKind(frame))
            ShapeRegionUnion(&o, &frame, &o);
        DisposeShapeRegion(&frame);
    }
    if (ShapeRegionKind(o) == kShapeRegionNone) return o;

    if (f->kind == kItemPictureBox) {
        if (!HasPicture(f)) {
            if (!HasBackground(f)) {
                *exact = false;
                if (!asOpaque) RemoveInsideOfFrame(f, &o, kind);
            }
        } else if (!(HasBackground(f) && ClippingExact(f))) {
            if (!HasBackground(f)) RemoveInsideOfFrame(f, &o, kind);
            ShapeRegion visible = Services().getPictureClipArea(f, kind);
            if (ShapeRegionKind(visible) == ShapeRegionKind(o)) {
                if (PictureCovers(f)) {
                    ShapeRegionUnion(&o, &visible, &o);
                } else if (PictureMasked(f)) {
                    PictureCacheState cache = Services().getPictureCache(f);
                    ShapeRegion part = DuplicateShapeRegion(visible);
                    if (ShapeRegionKind(cache.mask) == ShapeRegionKind(part)) {
                        ShortRect screen{};
                        Services().getPictureScreenRect(f, &screen);
                        const std::int16_t dh = std::int16_t(screen.left - cache.bounds.left);
                        const std::int16_t dv = std::int16_t(screen.top - cache.bounds.top);
                        ShapeRegionOffset(cache.mask, dh, dv);
                        ShapeRegionIntersect(&part, &cache.mask, &part);
                        ShapeRegionOffset(cache.mask, std::int16_t(-dh), std::int16_t(-dv));
                        ShapeRegionUnion(&o, &part, &o);
                    }
                    DisposeShapeRegion(&part);
                } else {
                    if (asOpaque) ShapeRegionUnion(&o, &visible, &o);
                    *exact = false;
                }
            } else if (!PictureCovers(f)) {
                *exact = false;
            }
        }
    } else if (!HasBackground(f) && f->kind != kItemModule && !(f->kind == kItemTextBox && asOpaque)) {
        if (!IsShapeRegionEmpty(o)) {
            RemoveInsideOfFrame(f, &o, kind);
            if (f->kind == kItemTextBox) *exact = false;
        }
    }
    return o;
}

}  // namespace

bool ClipShapeByItemsInFront(ShapeRegion* shape, ItemRecord* item, std::uint16_t flags) {
    if (!shape || !item || item == ToolScratchItem) return false;
    bool exact = true;
    const std::uint16_t kind = KindFlagOf(*shape);
    ShapeRegion entry{};
    if (flags & kClipKeepRemovedPart) entry = DuplicateShapeRegion(*shape);
    if (!(flags & kClipNoWalk) && kind != 0) {
        if ((flags & kClipOwnPicture) && item->kind == kItemPictureBox && AsPictureBox(item)->clippingType != 1 &&
            !ClippingExact(item)) {
            ShapeRegion visible = Services().getPictureClipArea(item, kind);
            const bool covers = PictureCovers(item);
            if (!covers) exact = false;
            if ((covers || (flags & kClipOwnPictureAlways)) && ShapeRegionKind(visible) == ShapeRegionKind(*shape))
                ShapeRegionSubtract(shape, &visible, shape);
        }
        GroupRecord* constraining = nullptr;
        if ((flags & kClipSkipConstrainingGroup) && !HasBackground(item))
            if (GroupRecord* group = GroupAt(item->group); group && (group->groupFlags & kGroupConstrained) &&
                                                            GetGroupMember(group, 0) == item)
                constraining = group;
        const Fixed viewScale = ItemViewScale();
        for (ItemRecord* f = FirstInFront(item); f && f != item; f = NextInFront(f)) {
            if ((flags & kClipKeepRemovedPart) && !exact) break;
            if (!IsItemShown(f) || IsHidden(f) || f->anchorId != 0 || IsCarriedMember(f)) continue;
            if (IsLineShape(f) && !(flags & kClipThinLines) && FixedMultiply(f->frameWidth, viewScale) < 2 * kFixedOne)
                continue;
            if (constraining && f != item && IsItemInGroup(f, constraining)) continue;
            ShortRect screen;
            GetItemScreenRect(f, &screen, ShowsBackgroundOutset(f), 2);
            InsetShortRect(&screen, -1, -1);
            if (!ShapeRegionIntersectsShortRect(screen, *shape)) continue;
            ShapeRegion o = OpaqueAreaInFront(f, kind, flags, &exact);
            if (ShapeRegionKind(o) == ShapeRegionKind(*shape)) ShapeRegionSubtract(shape, &o, shape);
            DisposeShapeRegion(&o);
        }
    }
    if (flags & kClipKeepRemovedPart) {
        if (exact && ShapeRegionKind(entry) == ShapeRegionKind(*shape)) {
            // The shape becomes what the walk removed.
            ShapeRegionSubtract(&entry, shape, shape);
        } else if (ShapeRegionKind(entry) == ShapeRegionKind(*shape)) {
            CopyShapeRegionInto(entry, shape);
        }
        DisposeShapeRegion(&entry);
    }
    return exact;
}

ShapeRegion MakeItemVisibleArea(ItemRecord* item, bool insideFrame, std::uint16_t kindFlags) {
    if (!item || !IsItemShown(item)) return NewShapeRegion(kindFlags);
    ShapeRegion area = item->kind == kItemTextBox && IsLineShape(item) ? Services().makeDrawRectShape(kindFlags)
                       : insideFrame                                    ? MakeItemInsideFrameShape(item, kindFlags)
                                                                        : MakeItemViewShape(item, false, kindFlags);
    if (ShapeRegionKind(area) == kShapeRegionNone) return area;
    if (!ClipShapeByItemsInFront(&area, item, kClipThinLines)) area.kind |= kShapeRegionInexact;
    ShortRect b{};
    GetShapeRegionBounds(area, &b);
    const bool textBox = item->kind == kItemTextBox;
    for (ItemRecord* f = FirstInFront(item); f && f != item; f = NextInFront(f)) {
        if (!IsItemShown(f) || f->anchorId != 0 || IsCarriedMember(f)) continue;
        if (textBox) {
            if (f->runaroundType == 0) continue;
            if (f->kind == kItemPictureBox && PictureCovers(f) && ClippingExact(f)) {
                const PictureBoxRecord* p = AsPictureBox(f);
                const bool runaroundOption = (f->runaroundFlags & 0x04) && f->runaroundType > 1;
                if (!runaroundOption && (p->clippingType == 1 || f->runaroundType == 7 ||
                                         (p->clippingType == 2 && f->runaroundType > 1 && f->runaroundType != 6)))
                    continue;
            }
        }
        ShortRect screen;
        GetItemScreenRect(f, &screen, true, 3);
        ShortRect common;
        if (!IntersectShortRects(screen, b, &common)) continue;
        sys::DrawObject opaque = GetItemOpaqueRegion(f, 0);
        if (!opaque) {
            DisposeShapeRegion(&area);
            return area;
        }
        ShapeRegion o{kShapeRegionSystem, 0, opaque};
        if (ShapeRegionKind(area) == kShapeRegionSystem) ShapeRegionSubtract(&area, &o, &area);
        DisposeShapeRegion(&o);
        GetShapeRegionBounds(area, &b);
    }
    return area;
}


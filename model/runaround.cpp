#include "model/runaround.h"

#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/regions/path_regions.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_services.h"
#include "platform/transform.h"

std::int16_t RunaroundShapeMode = 0;

namespace {

PictureRunaroundHook PictureRunaround = nullptr;

constexpr Fixed kOnePoint = kFixedOne;

std::uint16_t DocumentVersion() { return CurrentDocument ? CurrentDocument->settings.documentVersion : 10; }

ShapeRegion EmptyOfKind(std::uint16_t kindFlags) { return NewShapeRegion(kindFlags); }

// A path as the kind asked: the path itself, a region made from it, or
// (for lines whose region cannot be made) a mask. The path is taken over.
ShapeRegion FromPath(Handle path, std::uint16_t kindFlags, bool maskFallback) {
    if (path == kNoHandle) return {};
    if ((kindFlags & kWantSystemRegion) || !(kindFlags & kWantPath)) {
        if (kindFlags & kWantSystemRegion) {
            sys::DrawObject region = ConvertPathToRegion(path, nullptr, false);
            if (region) {
                FreeHandle(path);
                return {kShapeRegionSystem, 0, region};
            }
        }
        if (maskFallback && (kindFlags & kWantMask)) {
            Handle mask = PathToMask(path, nullptr, false, false);
            FreeHandle(path);
            return mask != kNoHandle ? ShapeRegion{kShapeRegionMask, 0, mask} : ShapeRegion{};
        }
        if (!(kindFlags & kWantPath)) {
            FreeHandle(path);
            return {};
        }
    }
    return {kShapeRegionPath, 0, path};
}

bool OutsetsAllEqual(const ItemRecord* item) {
    const Fixed* o = item->runaroundOutsets;
    return o[0] == o[1] && o[1] == o[2] && o[2] == o[3];
}

// Item runaround of one item that is no group.
ShapeRegion ItemRunaround(ItemRecord* item, bool atViewScale, std::uint16_t kindFlags) {
    const Fixed scale = atViewScale ? ItemViewScale() : kFixedOne;
    Fixed outset = item->runaroundOutsets[0];
    if (atViewScale) outset = FixedMultiply(outset, scale);
    const std::int16_t outlineMode = atViewScale ? kOutlineInView : kOutlineTransformed;
    if (item->shape == kShapeRectangle && !OutsetsAllEqual(item)) {
        // A plain rectangle grown by its four outsets.
        FixedRect rect;
        GetItemShapeRect(item, &rect, false);
        rect.top -= item->runaroundOutsets[0];
        rect.left -= item->runaroundOutsets[1];
        rect.bottom += item->runaroundOutsets[2];
        rect.right += item->runaroundOutsets[3];
        if (rect.bottom <= rect.top || rect.right <= rect.left) return EmptyOfKind(kindFlags);
        const TransformRecord* transform = IsItemTransformed(item) ? GetItemTransform(item) : nullptr;
        const bool older = DocumentVersion() < 5;
        if (older) OffsetFixedRect(rect, -kOnePoint, -kOnePoint);
        if (!(kindFlags & kWantSystemRegion) && (kindFlags & kWantPath)) {
            Handle path = NewRectPath(rect);
            if (path == kNoHandle) return {};
            if (transform) {
                Handle moved = TransformPath(path, transform);
                if (moved != path) {
                    FreeHandle(path);
                    path = moved;
                }
            }
            if (older && path != kNoHandle) PathTranslate(path, kOnePoint, kOnePoint);
            if (path != kNoHandle && atViewScale) ScalePathToView(path);
            return path != kNoHandle ? ShapeRegion{kShapeRegionPath, 0, path} : ShapeRegion{};
        }
        if (older) OffsetFixedRect(rect, kOnePoint, kOnePoint);
        sys::DrawObject region = MakeTransformedRectRegion(rect, transform, atViewScale, 0);
        return region ? ShapeRegion{kShapeRegionSystem, 0, region} : ShapeRegion{};
    }
    const bool line = ShapeInMask(item->shape, kLineShapeMask);
    const bool pathLine = ShapeInMask(item->shape, kLineShapeMask) && !ShapeInMask(item->shape, kStraightLineMask);
    if (line && (DocumentVersion() >= 10 || pathLine)) {
        // The stroked outline of the line, offset outwards.
        Handle path = MakeItemOutlinePath(item, 0, outlineMode, 0, false);
        if (path == kNoHandle) return {};
        const Fixed distance = atViewScale ? outset + kOnePoint : outset;
        if (distance != 0 && !OffsetItemPath(path, -distance, 0)) {
            FreeHandle(path);
            return {};
        }
        return FromPath(path, kindFlags, true);
    }
    // The outline grown by the outset.
    return FromPath(MakeItemOutlinePath(item, -outset, outlineMode, 0, false), kindFlags, false);
}

ShapeRegion CustomRunaround(ItemRecord* item, bool atViewScale, std::uint16_t kindFlags) {
    if (ShapeInMask(item->shape, kLineShapeMask) || item->runaroundPath == kNoHandle) {
        return ItemRunaround(item, atViewScale, kindFlags);
    }
    const TransformRecord* transform = IsItemTransformed(item) ? GetItemTransform(item) : nullptr;
    if (kindFlags & kWantSystemRegion) {
        sys::DrawObject region = ConvertPathToRegion(item->runaroundPath, transform, atViewScale);
        if (region) return {kShapeRegionSystem, 0, region};
    }
    Handle path = item->runaroundPath;
    if (CloneHandleInPlace(&path) != 0) return {};
    if (transform) {
        Handle moved = TransformPath(path, transform);
        if (moved != path) {
            FreeHandle(path);
            path = moved;
        }
    }
    if (path != kNoHandle && atViewScale) ScalePathToView(path);
    return path != kNoHandle ? ShapeRegion{kShapeRegionPath, 0, path} : ShapeRegion{};
}

// Keeps a document-scale shape in the cache and answers a copy of it.
ShapeRegion Cache(ItemRecord* item, ShapeRegion shape) {
    ItemHandleCaches* caches = HandleCachesOf(item);
    if (ShapeRegionKind(shape) == kShapeRegionSystem) {
        caches->runaroundRegion = shape.handle;
    } else if (ShapeRegionKind(shape) == kShapeRegionPath) {
        caches->runaroundPath = shape.handle;
    } else {
        return shape;  // masks are not kept
    }
    return DuplicateShapeRegion(shape);
}

ShapeRegion UnionInto(ShapeRegion total, ShapeRegion part) {
    if (ShapeRegionKind(total) == kShapeRegionNone) return part;
    if (ShapeRegionKind(part) != ShapeRegionKind(total)) {
        DisposeShapeRegion(&part);
        return total;
    }
    ShapeRegion result = NewShapeRegion(ShapeRegionKind(total) == kShapeRegionSystem ? kWantSystemRegion : kWantPath);
    if (ShapeRegionKind(result) == kShapeRegionNone) {
        DisposeShapeRegion(&part);
        return total;
    }
    ShapeRegionUnion(&total, &part, &result);
    DisposeShapeRegion(&total);
    DisposeShapeRegion(&part);
    return result;
}

// The picture's own area of its type, at the scale and of the kind asked;
// kind 0 when the picture code gives none.
ShapeRegion PictureAreaRunaround(PictureBoxRecord* box, std::uint8_t type, bool atViewScale, std::uint16_t kindFlags) {
    if (!PictureRunaround) return {};
    ShapeRegion area = PictureRunaround(box, type);
    if (ShapeRegionKind(area) != kShapeRegionPath) {
        DisposeShapeRegion(&area);
        return {};
    }
    if ((kindFlags & kWantSystemRegion) || !(kindFlags & kWantPath)) {
        sys::DrawObject region = (kindFlags & kWantSystemRegion) ? ConvertPathToRegion(area.handle, nullptr, atViewScale) : 0;
        DisposeShapeRegion(&area);
        return region ? ShapeRegion{kShapeRegionSystem, 0, region} : ShapeRegion{};
    }
    if (atViewScale) ScalePathToView(area.handle);
    return area;
}

}  // namespace

void SetPictureRunaroundHook(PictureRunaroundHook hook) { PictureRunaround = hook; }

bool HasCachedRunaround(ItemRecord* item) {
    if (!item) return false;
    const ItemHandleCaches* caches = HandleCachesOf(item);
    return caches->runaroundPath != kNoHandle || caches->runaroundRegion != 0;
}

ShapeRegion GetCachedRunaround(ItemRecord* item, std::uint16_t kindFlags) {
    if (!item) return {};
    ItemHandleCaches* caches = HandleCachesOf(item);
    if (kindFlags & kWantPath) {
        if (caches->runaroundPath == kNoHandle) return {};
        return DuplicateShapeRegion(ShapeRegion{kShapeRegionPath, 0, caches->runaroundPath});
    }
    if (kindFlags & kWantSystemRegion) {
        if (caches->runaroundRegion != 0) {
            return DuplicateShapeRegion(ShapeRegion{kShapeRegionSystem, 0, caches->runaroundRegion});
        }
        if (caches->runaroundPath == kNoHandle) return {};
        sys::DrawObject region = ConvertPathToRegion(caches->runaroundPath, nullptr, false);
        return region ? ShapeRegion{kShapeRegionSystem, 0, region} : ShapeRegion{};
    }
    if ((kindFlags & kWantMask) && caches->runaroundPath != kNoHandle) {
        Handle mask = PathToMask(caches->runaroundPath, nullptr, false, false);
        return mask != kNoHandle ? ShapeRegion{kShapeRegionMask, 0, mask} : ShapeRegion{};
    }
    return {};
}

ShapeRegion MakeRunaroundShape(ItemRecord* item, bool atViewScale, std::int16_t mode, std::uint16_t kindFlags) {
    if (!item) return {};
    const std::int16_t savedMode = RunaroundShapeMode;
    RunaroundShapeMode = mode;
    struct Restore {
        std::int16_t mode;
        ~Restore() { RunaroundShapeMode = mode; }
    } restore{savedMode};
    if (GroupRecord* group = AsGroup(item)) {
        if (item->itemFlags & kItemTableFlag) {
            ItemRecord* first = GetGroupMember(group, 0);
            return first ? MakeRunaroundShape(first, atViewScale, mode, kindFlags) : EmptyOfKind(kindFlags);
        }
        // The union of the members' runarounds; the first member that gives
        // some area fixes the kind.
        ShapeRegion total{};
        std::uint16_t flags = kindFlags;
        for (std::int16_t i = static_cast<std::int16_t>(group->memberCount - 1); i >= 0; i--) {
            ItemRecord* member = GetGroupMember(group, i);
            if (!member) continue;
            if ((member->itemFlags & kItemTableFlag) && member->kind != kItemGroup && i != 0) continue;
            ShapeRegion part = MakeRunaroundShape(member, atViewScale, mode, flags);
            if (ShapeRegionKind(part) == kShapeRegionNone || IsShapeRegionEmpty(part)) {
                DisposeShapeRegion(&part);
                continue;
            }
            if (ShapeRegionKind(total) == kShapeRegionNone) {
                flags = ShapeRegionKind(part) == kShapeRegionSystem ? kWantSystemRegion : kWantPath;
            }
            total = UnionInto(total, part);
        }
        return ShapeRegionKind(total) != kShapeRegionNone ? total : EmptyOfKind(kindFlags);
    }
    std::uint8_t type = item->runaroundType;
    if (PictureBoxRecord* picture = AsPictureBox(item); picture && type == kRunaroundPictureBounds && picture->clippingType == 1) {
        type = kRunaroundItem;
    }
    if (!IsItemShown(item) || type == kRunaroundNone) return EmptyOfKind(kindFlags);
    const bool cacheable = !atViewScale || ItemViewScale() == kFixedOne;
    if (type == kRunaroundItem || type == kRunaroundCustomPath || !AsPictureBox(item)) {
        if (!atViewScale) {
            ShapeRegion cached = GetCachedRunaround(item, kindFlags);
            if (ShapeRegionKind(cached) != kShapeRegionNone) return cached;
            FreeRunaroundCache(item);
        }
        ShapeRegion shape = type == kRunaroundCustomPath ? CustomRunaround(item, atViewScale, kindFlags)
                                                         : ItemRunaround(item, atViewScale, kindFlags);
        return cacheable ? Cache(item, shape) : shape;
    }
    ShapeRegion area = PictureAreaRunaround(AsPictureBox(item), type, atViewScale, kindFlags);
    if (ShapeRegionKind(area) != kShapeRegionNone) return area;
    return ItemRunaround(item, atViewScale, kindFlags);
}

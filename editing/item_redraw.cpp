#include "editing/item_redraw.h"

#include "editing/selection_marks.h"
#include "geometry/regions/path_regions.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item_bounds.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_regions.h"
#include "model/item_rewrap.h"
#include "model/item_services.h"
#include "model/item_shapes.h"
#include "model/runaround.h"
#include "model/view_state.h"
#include "pictures/picture_clip.h"
#include "platform/graphics_port.h"
#include "system/window/window.h"
#include "text/reflow.h"
#include "text/special_text.h"
#include "ui/document_windows.h"

bool SelectionMarksOnPaint = true;

namespace {

constexpr std::uint32_t kInsideFrameOnly = 16;
constexpr std::uint16_t kViewCoordinates = 0x80;
constexpr std::uint16_t kCacheDragMarkBit = 0x20;
constexpr std::uint16_t kPathUnderConstruction = 0x0800;
constexpr std::uint8_t kClipNotRestrictedToBox = 0x04;
constexpr std::int16_t kCurrentItemScreenFlags = 6;  // 5 pixels round the handles
constexpr std::int16_t kOtherItemScreenFlags = 2;

bool IsLine(const ItemRecord* item) { return ShapeInMask(item->shape, kLineShapeMask); }

bool HasWrapArea(const ShapeRegion* area) { return area && ShapeRegionKind(*area) != kShapeRegionNone; }

// The runaround area made into a region: a region when one can hold it
// (grown by 1 unit), else the path grown by 1 point and converted; kind 0
// when neither can be made.
ShapeRegion RunaroundAsRegion(ItemRecord* item) {
    ShapeRegion area = MakeRunaroundShape(item, false, 0, kWantSystemRegion);
    if (ShapeRegionKind(area) != kShapeRegionNone && (item->runaroundType == 0 || !IsShapeRegionEmpty(area))) {
        ShapeRegionInset(area, -1, 0);
        return area;
    }
    DisposeShapeRegion(&area);
    ShapeRegion path = MakeRunaroundShape(item, false, 0, kWantPath);
    ShapeRegion region;
    if (ShapeRegionKind(path) == kShapeRegionPath) {
        ShapeRegionInset(path, -1, 0);
        if (const sys::DrawObject made = CreatePathRegion(path.handle, nullptr, false)) {
            region.kind = kShapeRegionSystem;
            region.handle = made;
        }
    }
    DisposeShapeRegion(&path);
    return region;
}

// A path area as a region of its own (the caller disposes of it); kind 0
// when the conversion fails.
ShapeRegion PathAsRegion(const ShapeRegion& path) {
    ShapeRegion region;
    if (ShapeRegionKind(path) != kShapeRegionPath) return region;
    if (const sys::DrawObject made = CreatePathRegion(path.handle, nullptr, false)) {
        region.kind = kShapeRegionSystem;
        region.handle = made;
    }
    return region;
}

// The line that holds an anchored item is composed again.
void NoteAnchorLineChanged(ItemRecord* item) {
    item->itemFlags |= kItemAwaitingPlacement;
    ItemRecord* owner = FindAnchorOwnerBox(item);
    TextBoxRecord* box = AsTextBox(owner);
    if (!box || box == item) return;
    const std::int32_t offset = box->content != kNoHandle ? FindAnchorOffset(box->content, item) : -1;
    if (offset >= 0) NoteTextChange(box, offset, 1, 0, kChangeRestyle);
}

}  // namespace

ShapeRegion GetItemVisibleShape(ItemRecord* item, std::uint32_t flags, std::uint32_t kinds) {
    std::uint16_t want = static_cast<std::uint16_t>(kinds);
    if (!item || (item->cacheFlags & kCacheDragMarkBit) || !IsItemShown(item)) return NewShapeRegion(want);
    want |= kViewCoordinates;
    for (;;) {
        ShapeRegion shape;
        if (item->kind == kItemTextBox && IsLine(item)) {
            ShortRect rect;
            GetItemScreenRect(item, &rect, true, item == CurrentItem ? kCurrentItemScreenFlags : kOtherItemScreenFlags);
            shape = NewRectShapeRegion(rect, want);
        } else if ((flags & kInsideFrameOnly) && item->kind != kItemSpread) {
            shape = MakeItemInsideFrameShape(item, want);
        } else {
            shape = MakeItemViewShape(item, true, want);
            // Hair lines are grown by a pixel so that none is missed.
            if (IsLine(item) && ShapeRegionKind(shape) == kShapeRegionSystem &&
                FixedMultiply(item->frameWidth, ItemViewScale()) <
                    IntToFixed(2)) {
                InsetRegion(shape.handle, -1, -1);
            }
        }
        if (PictureBoxRecord* picture = AsPictureBox(item);
            picture && picture->clippingType > 1 &&
            (picture->clippingPath != kNoHandle || picture->clippingReference != 0) &&
            (picture->clipOptions & kClipNotRestrictedToBox) && ShapeRegionKind(shape) != kShapeRegionNone) {
            ShapeRegion clip = GetPictureClipArea(picture, want);
            if (ShapeRegionKind(clip) == ShapeRegionKind(shape)) {
                ShapeRegion joined = NewShapeRegion(want);
                if (ShapeRegionKind(joined) == ShapeRegionKind(shape)) {
                    ShapeRegionUnion(&shape, &clip, &joined);
                    DisposeShapeRegion(&shape);
                    shape = joined;
                } else {
                    DisposeShapeRegion(&joined);
                }
            }
        }
        if (!IsShapeRegionEmpty(shape) && ClipShapeByItemsInFront(&shape, item, static_cast<std::uint16_t>(flags)) &&
            !IsShapeRegionEmpty(shape)) {
            return shape;
        }
        if ((want & kWantSystemRegion) && (want & kWantMask)) {
            // A mask can hold what a region cannot.
            want = static_cast<std::uint16_t>(want & ~kWantSystemRegion);
            DisposeShapeRegion(&shape);
            continue;
        }
        return shape;
    }
}

namespace {

void RewrapAroundItem(ItemRecord* item, const ShapeRegion* oldArea, bool reflowNow) {
    if (!item || OpenDocumentWindowCount == 0) return;
    const bool haveOld = HasWrapArea(oldArea);
    const bool underConstruction = (item->itemFlags & kPathUnderConstruction) != 0;
    if (underConstruction && !haveOld) return;
    if (item->anchorId != 0 && item->kind != kItemSpread) {
        NoteAnchorLineChanged(item);
    } else if (AffectsTextWrap(item) || haveOld) {
        const std::uint16_t kind = haveOld ? static_cast<std::uint16_t>(1u << (ShapeRegionKind(*oldArea) - 1))
                                           : kWantSystemRegion;
        ShapeRegion now;
        if (item->kind == kItemSpread || underConstruction) {
            now = NewShapeRegion(kind);
        } else if (kind == kWantSystemRegion) {
            now = RunaroundAsRegion(item);
        } else {
            now = MakeRunaroundShape(item, false, 0, kind);
        }
        ShapeRegion changed;
        bool have = false;
        // Whether the changed area holds all that changed: the old and the new area both known.
        bool bounded = false;
        if (!haveOld) {
            changed = now;
            now = {};
            have = ShapeRegionKind(changed) != kShapeRegionNone;
        } else if (ShapeRegionKind(*oldArea) == kShapeRegionPath && ShapeRegionKind(now) == kShapeRegionSystem) {
            ShapeRegion converted = PathAsRegion(*oldArea);
            if (ShapeRegionKind(converted) == kShapeRegionSystem) {
                changed = NewShapeRegion(kWantSystemRegion);
                if (ShapeRegionKind(changed) == kShapeRegionSystem) {
                    ShapeRegionExclusiveOr(&converted, &now, &changed);
                    ShapeRegionInset(changed, -1, 0);
                    have = bounded = true;
                }
            }
            DisposeShapeRegion(&converted);
        } else if (ShapeRegionKind(now) == ShapeRegionKind(*oldArea)) {
            changed = NewShapeRegion(kind);
            if (ShapeRegionKind(changed) == ShapeRegionKind(now)) {
                ShapeRegion old = *oldArea;  // read only: the combination leaves its operands alone
                ShapeRegionExclusiveOr(&old, &now, &changed);
                have = bounded = true;
            }
        } else if (ShapeRegionKind(now) == kShapeRegionNone) {
            // Nothing could be made of the new area: what the old one covered is rewrapped.
            changed = DuplicateShapeRegion(*oldArea);
            have = ShapeRegionKind(changed) != kShapeRegionNone;
        }
        if (have) RewrapTextInRegion(item, &changed, true, reflowNow, bounded);
        DisposeShapeRegion(&changed);
        DisposeShapeRegion(&now);
    }
    if (reflowNow) ReflowChangedText(0);
}

// The item and page operations rewrap the text round an item through the
// document model.
const bool gInstalled = [] {
    SetItemRewrapHooks({RewrapAroundItem});
    return true;
}();

}  // namespace

void RedrawChangedItem(ItemRecord* item, std::uint16_t flags, const ShapeRegion* oldArea, bool reflowNow) {
    if (!item) return;
    GraphicsPort* kept = CurrentPort();
    if (GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot)) SetCurrentPort(port);
    InvalidateItem(item, flags, reflowNow);
    if ((flags != kInsideFrameOnly && AffectsTextWrap(item)) || HasWrapArea(oldArea)) {
        InvalidateItemAndWrap(item, oldArea, true);
    } else if (reflowNow) {
        ReflowChangedText(0);
    }
    SelectionMarksOnPaint = false;
    if (reflowNow && item == CurrentItem && item->anchorId != 0) {
        FollowAnchoredItem(1);
    } else if (const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot)) {
        sys::UpdateWindow(window);
    }
    MarkDocumentModified();
    SetSpreadOrigin(GetItemSpreadIndex(item));
    SelectionMarksOnPaint = true;
    SetCurrentPort(kept);
}

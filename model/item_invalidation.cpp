#include "model/item_invalidation.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/item_placement.h"
#include "model/item_services.h"
#include "model/runaround.h"
#include "model/spread.h"
#include "model/text_reflow_hooks.h"
#include "system/window/window.h"

bool DeferComposition = false;
bool DisposingGroup = false;

namespace {

ScreenInvalidationHooks Hooks;

}  // namespace

std::int16_t VisibleSpreadOf(ItemRecord* item) {
    if (!item || !Hooks.isSpreadInView || !Hooks.invalidateArea) return 0;
    const std::int16_t index = GetItemSpreadIndex(item->kind == kItemSpread ? item : GetOutermostGroup(item));
    return index > 0 && Hooks.isSpreadInView(index) ? index : 0;
}

namespace {

void Invalidate(std::int16_t spread, const ShortRect& area) {
    if (spread > 0 && area.left < area.right && area.top < area.bottom) Hooks.invalidateArea(spread, area);
}

// The document's editing modes: runaround or clipping path handles shown.
constexpr std::uint16_t kShowRunaroundHandles = 0x0040;
constexpr std::uint16_t kShowClippingHandles = 0x0080;
std::uint16_t PathHandleDisplay() { return DocumentEditingModeBits(); }

bool PathHasSelection(Handle path) {
    const auto* record = path != kNoHandle ? DerefHandleAs<PathRecord>(path) : nullptr;
    return record && (record->flags & kPathHasSelection);
}

void MarkForReflow(TextBoxRecord* box) {
    if (!box) return;
    box->recomposeState = box->previousBox != kNoItem ? kRecomposeContinuing : kRecomposeWhole;
    box->compositionFlags &= static_cast<std::uint16_t>(~1);
    box->lineCount = 0;
}

}  // namespace

void MarkTextBoxForRecompose(TextBoxRecord* box) {
    if (!box) return;
    if (TextBoxRecord* next = TextBoxAt(box->nextBox); next && GetStoryLength(next->content) > 0) MarkForReflow(next);
    if (TextBoxRecord* previous = TextBoxAt(box->previousBox); previous && GetStoryLength(previous->content) > 0) {
        MarkForReflow(previous);
    }
    // Its text shape is made again, from the box and what now stands in front of it.
    box->wrapAreaFlags[kWrapAreaComputed] = 0;
    DisposeHandleAndClear(&box->wrapAreaPath);
    MarkForReflow(box);
    // Its whole text is recorded as changed, so that the reflow shows the new lines.
    RequestBoxReflow(box);
}

namespace {

// An item, or each member of a group (the last first, member groups
// likewise); table cells other than a table's first stand for nothing.
void InvalidateOne(ItemRecord* item, std::uint16_t flags, bool recompose) {
    if (GroupRecord* group = AsGroup(item)) {
        const GroupMembers members(group);
        for (std::int16_t i = static_cast<std::int16_t>(members.Count() - 1); i >= 0; i--) {
            ItemRecord* member = members[i];
            if (!member || ((member->itemFlags & kItemTableFlag) && i != 0 && member->kind != kItemGroup)) continue;
            InvalidateOne(member, flags, recompose);
        }
        return;
    }
    InvalidateItemRegion(item, flags);
    InvalidateItemPathHandles(item);
    if (recompose) MarkTextBoxForRecompose(AsTextBox(item));
}

bool HasClippingPath(ItemRecord* item) {
    PictureBoxRecord* picture = AsPictureBox(item);
    return picture && picture->clippingType > 1 && picture->clippingPath != kNoHandle;
}

}  // namespace

void SetScreenInvalidationHooks(const ScreenInvalidationHooks& hooks) { Hooks = hooks; }

void InvalidateItemRegion(ItemRecord* item, std::uint16_t) {
    const std::int16_t spread = VisibleSpreadOf(item);
    if (!spread) return;
    ShortRect area;
    GetItemScreenRect(item, &area, true, kBoundsWithTextOrClip);
    Invalidate(spread, area);
}

void InvalidateItemPathHandles(ItemRecord* item) {
    const std::int16_t spread = VisibleSpreadOf(item);
    if (!spread) return;
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = 0; i < group->memberCount; i++) {
            ItemRecord* member = GetGroupMember(group, i);
            if (member && ShapeInMask(member->shape, kOwnPathShapeMask) && PathHasSelection(member->geometry.path)) {
                ShortRect area;
                GetItemScreenRect(member, &area, true, kBoundsWithEditedPath);
                Invalidate(spread, area);
            }
        }
        return;
    }
    ShortRect area;
    const std::uint16_t shown = PathHandleDisplay();
    const bool current = item == CurrentItem;
    if (current && (shown & kShowClippingHandles) && HasClippingPath(item)) {
        GetItemScreenRect(item, &area, true, kBoundsWithTextOrClip | kBoundsWithEditedPath);
        Invalidate(spread, area);
    } else if (current && (shown & kShowRunaroundHandles) && item->runaroundType > 1 &&
               item->runaroundPath != kNoHandle &&
               (ShapeInMask(item->shape, kLineShapeMask) || item->kind == kItemPlain || item->kind == kItemTextBox ||
                item->kind == kItemPictureBox || item->kind == kItemModule)) {
        GetItemScreenRect(item, &area, true, kBoundsWithRunaround | kBoundsWithEditedPath);
        Invalidate(spread, area);
    }
    // The picture's visible area follows its clipping path.
    if (HasClippingPath(item) && !(current && (shown & kShowClippingHandles))) {
        GetItemScreenRect(item, &area, false, kBoundsWithTextOrClip);
        Invalidate(spread, area);
    }
    if (ShapeInMask(item->shape, kOwnPathShapeMask) && PathHasSelection(item->geometry.path)) {
        GetItemScreenRect(item, &area, true, kBoundsWithEditedPath);
        Invalidate(spread, area);
    }
}

void InvalidateItemFrame(ItemRecord* item) {
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = 0; i < group->memberCount; i++) InvalidateItemFrame(GetGroupMember(group, i));
        return;
    }
    const std::int16_t spread = VisibleSpreadOf(item);
    if (!spread || !HasBoxFrame(item) || item->frameWidth <= 0) return;
    ShortRect outer, inner;
    GetItemScreenRect(item, &outer, true, 0);
    if (!IsSimpleLineOrRect(item)) {
        // The band of any other shape lies within its bounds.
        Invalidate(spread, outer);
        return;
    }
    // A plain rectangle: the four bands between its outline and the inside of its frame.
    GetBoxContentScreenRect(item, &inner, false);
    Invalidate(spread, {outer.left, outer.top, outer.right, inner.top});
    Invalidate(spread, {outer.left, inner.bottom, outer.right, outer.bottom});
    Invalidate(spread, {outer.left, inner.top, inner.left, inner.bottom});
    Invalidate(spread, {inner.right, inner.top, outer.right, inner.bottom});
}

void InvalidateOverlapsBehind(ItemRecord* item) {
    const std::int16_t spread = VisibleSpreadOf(item);
    if (!spread) return;
    const std::uint16_t shown = PathHandleDisplay();
    const bool editing = item == CurrentItem && (shown & (kShowRunaroundHandles | kShowClippingHandles));
    ShortRect front;
    GetItemScreenRect(item, &front, true, editing ? kBoundsWithRunaround | kBoundsWithTextOrClip | kBoundsWithEditedPath
                                                  : kBoundsWithTextOrClip);
    // The stacking list runs from the front to the back.
    for (ItemRecord* behind = GetNextItem(item, true); behind; behind = GetNextItem(behind, true)) {
        ShortRect back;
        GetItemScreenRect(behind, &back, true, kBoundsWithTextOrClip);
        const ShortRect overlap{std::max(front.left, back.left), std::max(front.top, back.top),
                                std::min(front.right, back.right), std::min(front.bottom, back.bottom)};
        Invalidate(spread, overlap);
    }
}

void InvalidateItem(ItemRecord* item, std::uint16_t flags, bool recompose) {
    if (!item) return;
    if (GroupRecord* parent = GroupAt(item->group); (flags & 1) && !(item->flags & 1) && parent &&
                                                     (parent->groupFlags & kGroupConstrained) &&
                                                     GetGroupMember(parent, 0) == item) {
        item = parent;  // a constraining box stands for its whole constrained group
    }
    InvalidateOne(item, flags, recompose);
}

void InvalidateSpreadArea(std::int16_t spreadIndex, const ShortRect& area) {
    if (!Hooks.isSpreadInView || !Hooks.invalidateArea || !Hooks.isSpreadInView(spreadIndex)) return;
    Invalidate(spreadIndex, area);
}

bool InvalidateSpread(std::int16_t spreadIndex) {
    SpreadRecord* spread = GetSpreadByIndex(spreadIndex);
    if (!spread || !Hooks.isSpreadInView || !Hooks.invalidateArea || !Hooks.isSpreadInView(spreadIndex)) return false;
    ShortRect area;
    GetItemScreenRect(spread, &area, false, 0);
    area = {static_cast<std::int16_t>(area.left - 2), static_cast<std::int16_t>(area.top - 2),
            static_cast<std::int16_t>(area.right + 2), static_cast<std::int16_t>(area.bottom + 2)};
    // With rulers shown the band under the vertical ruler is repainted too.
    if (CurrentDocument->settings.displayFlags & 0x0004) {
        area.left = static_cast<std::int16_t>(area.left - sys::GetSystemMetric(sys::kMetricMenuHeight));
    }
    Invalidate(spreadIndex, area);
    return true;
}

ItemRecord* RewrapTextInRegion(ItemRecord* item, ShapeRegion* region, bool passedOnly, bool recomposeNow,
                               bool regionHoldsChange) {
    if (!item || !region) return nullptr;
    SpreadRecord* spread = SpreadAt(GetOutermostGroup(item)->spread);
    if (!spread) return nullptr;
    const bool wrapsAll = item->kind == kItemTextBox || item->kind == kItemGroup || passedOnly;
    // Every box of a spread stands behind the spread itself.
    bool passed = !passedOnly || item->kind == kItemSpread;
    ItemRecord* last = nullptr;
    for (ItemRecord* cursor = GetNextItem(spread, true); cursor; cursor = GetNextItem(cursor, true)) {
        if (IsShapeRegionEmpty(*region)) break;
        last = cursor;
        if (cursor == item || IsItemInGroup(cursor, item)) {
            passed = true;
            continue;
        }
        TextBoxRecord* box = AsTextBox(cursor);
        const bool loneHead = box && box->previousBox == kNoItem && GetStoryLength(box->content) > 0;
        if (box && (passed || (loneHead && wrapsAll))) {
            FixedRect bounds;
            GetItemBounds(box, &bounds, true, 0);
            if (ShapeRegionIntersectsFixedRect(bounds, *region)) {
                // Its text shape is made again from the new obstacles.
                box->wrapAreaFlags[kWrapAreaComputed] = 0;
                DisposeHandleAndClear(&box->wrapAreaPath);
                if (!RequestUnlinkedBoxRecompose(box, recomposeNow, regionHoldsChange ? region : nullptr))
                    MarkTextBoxForRecompose(box);
            }
        }
        // Text behind a simple item with item runaround is hidden by it.
        if (IsItemShown(cursor) && cursor->runaroundType == 1 && IsSimpleLineOrRect(cursor)) {
            FixedRect bounds;
            GetItemBounds(cursor, &bounds, true, 0);
            if (!ShapeRegionIntersectsFixedRect(bounds, *region)) continue;
            const std::uint16_t kind = ShapeRegionKind(*region) == kShapeRegionSystem ? kWantSystemRegion : kWantPath;
            ShapeRegion area = MakeRunaroundShape(cursor, false, 0, kind);
            ShapeRegion rest = NewShapeRegion(kind);
            if (ShapeRegionKind(area) == ShapeRegionKind(*region) && ShapeRegionKind(rest) == ShapeRegionKind(*region)) {
                ShapeRegionSubtract(region, &area, &rest);
                DisposeShapeRegion(region);
                *region = rest;
            } else {
                DisposeShapeRegion(&rest);
            }
            DisposeShapeRegion(&area);
        }
    }
    return last;
}

void RecomposeAllText(bool now) {
    if (!CurrentDocument) return;
    for (std::int32_t k = 0; k < CountSpreadListEntries(); k++) {
        SpreadRecord* spread = GetSpreadListEntry(k);
        for (ItemRecord* cursor = ItemAt(spread->next); cursor; cursor = ItemAt(cursor->next)) {
            TextBoxRecord* box = AsTextBox(cursor);
            if (!box) continue;
            MarkForReflow(box);
            // Done now, the boxes in view are repainted with their new lines.
            if (now) InvalidateItemRegion(box, 16);
        }
    }
    RequestTextReflow(0);
    if (now) MarkDocumentModified();
    else MarkDocumentChangedNoPrompt();
}

bool HasTextBoxBehind(ItemRecord* item) {
    if (!item) return false;
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = 0; i < group->memberCount; i++) {
            if (HasTextBoxBehind(GetGroupMember(group, i))) return true;
        }
        return false;
    }
    if (item->kind == kItemSpread || (item->flags & kItemFlagUnlinked) || !SpreadAt(item->spread)) return false;
    FixedRect bounds;
    GetItemBounds(item, &bounds, true, 0);
    for (ItemRecord* cursor = GetNextItem(item, true); cursor; cursor = GetNextItem(cursor, true)) {
        if (cursor->kind != kItemTextBox) continue;
        FixedRect other;
        GetItemBounds(cursor, &other, true, 0);
        if (other.left < bounds.right && bounds.left < other.right && other.top < bounds.bottom && bounds.top < other.bottom) {
            return true;
        }
    }
    return false;
}

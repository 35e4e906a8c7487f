#include "model/item_invalidation.h"

#include "geometry/items/item_caches.h"
#include "geometry/model_services_geometry.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_placement.h"
#include "model/runaround.h"
#include "shell/model_services_shell.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/spread.h"
#include "text/model_services_text.h"

bool DeferComposition = false;
bool DisposingGroup = false;

namespace {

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
    MarkForReflow(box);
}

namespace {

// An item, or each member of a group (the last first, member groups
// likewise); table cells other than a table's first stand for nothing.
void InvalidateOne(ItemRecord* item, std::uint16_t flags, bool recompose) {
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = static_cast<std::int16_t>(group->memberCount - 1); i >= 0; i--) {
            ItemRecord* member = GetGroupMember(group, i);
            if (!member || ((member->itemFlags & kItemTableFlag) && i != 0 && member->kind != kItemGroup)) continue;
            InvalidateOne(member, flags, recompose);
        }
        return;
    }
    if (recompose) MarkTextBoxForRecompose(AsTextBox(item));
}

}  // namespace

void InvalidateItem(ItemRecord* item, std::uint16_t flags, bool recompose) {
    if (!item) return;
    // No document window shows the spreads yet, so only the reflow marks
    // have an effect.
    if (GroupRecord* parent = GroupAt(item->group); (flags & 1) && !(item->flags & 1) && parent &&
                                                     (parent->groupFlags & kGroupConstrained) &&
                                                     GetGroupMember(parent, 0) == item) {
        item = parent;  // a constraining box stands for its whole constrained group
    }
    InvalidateOne(item, flags, recompose);
}

bool InvalidateSpread(std::int16_t) { return false; }

ItemRecord* RewrapTextInRegion(ItemRecord* item, ShapeRegion* region, bool passedOnly, bool recomposeNow) {
    if (!item || !region) return nullptr;
    SpreadRecord* spread = SpreadAt(GetOutermostGroup(item)->spread);
    if (!spread) return nullptr;
    const bool wrapsAll = item->kind == kItemTextBox || item->kind == kItemGroup || passedOnly;
    bool passed = !passedOnly;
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
            GetModelItemBounds(box, &bounds, false, 0);
            if (ShapeRegionIntersectsFixedRect(bounds, *region)) {
                // Its text shape is made again from the new obstacles.
                box->wrapAreaFlags[kWrapAreaComputed] = 0;
                DisposeHandleAndClear(&box->wrapAreaPath);
                // Nothing composes lines yet: a box recomposed at once is
                // marked like one left for the next reflow.
                (void)recomposeNow;
                MarkTextBoxForRecompose(box);
            }
        }
        // Text behind a simple item with item runaround is hidden by it.
        if (IsItemShown(cursor) && cursor->runaroundType == 1 && IsSimpleLineOrRect(cursor)) {
            FixedRect bounds;
            GetModelItemBounds(cursor, &bounds, false, 0);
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
            MarkForReflow(AsTextBox(cursor));
        }
    }
    ReflowChangedText(0);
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
    GetModelItemBounds(item, &bounds, false, 0);
    for (ItemRecord* cursor = GetNextItem(item, true); cursor; cursor = GetNextItem(cursor, true)) {
        if (cursor->kind != kItemTextBox) continue;
        FixedRect other;
        GetModelItemBounds(cursor, &other, false, 0);
        if (other.left < bounds.right && bounds.left < other.right && other.top < bounds.bottom && bounds.top < other.bottom) {
            return true;
        }
    }
    return false;
}

ShapeRegion TakeWrapArea(ItemRecord* item) {
    if (!item || item->runaroundType == 0 || !HasTextBoxBehind(item)) return {};
    return MakeRunaroundShape(item, false, 0, kWantPath);
}

void InvalidateItemAndWrap(ItemRecord* item, ShapeRegion* oldArea) {
    if (!item) return;
    InvalidateItem(item, 16, true);
    if (oldArea && ShapeRegionKind(*oldArea) != kShapeRegionNone) {
        RewrapTextInRegion(item, oldArea, true, false);
        DisposeShapeRegion(oldArea);
    }
    ShapeRegion now = TakeWrapArea(item);
    if (ShapeRegionKind(now) != kShapeRegionNone) {
        RewrapTextInRegion(item, &now, true, false);
        DisposeShapeRegion(&now);
    }
}

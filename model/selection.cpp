#include "model/selection.h"

#include <vector>

#include "geometry/items/item_outline.h"
#include "geometry/model_services_geometry.h"
#include "geometry/regions/shape_region.h"
#include "model/item_placement.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "shell/model_services_shell.h"

namespace {

bool IsTemporaryGroup(const ItemRecord* item) {
    return item && item->kind == kItemGroup && (static_cast<const GroupRecord*>(item)->groupFlags & kGroupTemporary);
}

bool InPermanentGroup(const ItemRecord* item) {
    GroupRecord* parent = GroupAt(item->group);
    return parent && !(parent->groupFlags & kGroupTemporary);
}

void Choose(std::vector<ItemRecord*>& chosen, SpreadRecord* spread) {
    if (chosen.empty()) return;
    if (chosen.size() == 1) {
        SetCurrentItem(chosen[0]);
        return;
    }
    GroupRecord* selection = NewGroupItem(spread);
    if (!selection) return;
    for (ItemRecord* item : chosen) AddItemToGroup(item, false);
    UpdateGroupGeometry(selection);
}

void ClearSelection() {
    if (IsTemporaryGroup(CurrentItem)) DissolveCurrentSelection();
    else SetCurrentItem(nullptr);
}

bool IsTextPath(const ItemRecord* item) {
    return item && item->kind == kItemTextBox && ShapeInMask(item->shape, kLineShapeMask);
}

void NotifyTextPath(std::int16_t callback, ItemRecord* item) {
    TextPathCallbackRecord record{};
    record.item = item;
    SendModuleCallback(callback, &record);
}

// A simple line or rectangle by its outline's corners, any other item by
// its shape.
bool MarqueeTouches(ItemRecord* item, const FixedRect& rect) {
    if (!ItemShapeMeetsRect(item, rect)) return false;
    if (IsSimpleLineOrRect(item) || item->kind == kItemGroup) return true;
    Handle outline = MakeItemOutlinePath(item, 0, kOutlineTransformed, 0, false);
    if (outline == kNoHandle) return true;
    ShapeRegion shape{kShapeRegionPath, 0, outline};
    const bool meets = ShapeRegionIntersectsFixedRect(rect, shape);
    DisposeShapeRegion(&shape);
    return meets;
}

}  // namespace

bool SelectItem(ItemRecord* item) {
    if (item == CurrentItem) return true;
    ItemRecord* chosen = item;
    if (item) {
        switch (CurrentTool) {
            case kToolItem: chosen = GetOutermostGroup(item); break;
            case kToolContent: chosen = item->kind == kItemGroup ? GetOutermostGroup(item) : item; break;
            case kToolRotation: break;
            default:
                if (item->kind == kItemGroup) return false;
                break;
        }
    }
    // Modules hear when a text path stops or starts being edited with the Content tool.
    if (IsTextPath(CurrentItem) && CurrentTool == kToolContent) NotifyTextPath(kCallbackTextPathDeselected, CurrentItem);
    ClearSelection();
    if (chosen && CurrentDocument) CurrentDocument->currentSpread = GetItemSpreadIndex(chosen);
    SetCurrentItem(chosen);
    if (IsTextPath(chosen) && CurrentTool == kToolContent) NotifyTextPath(kCallbackTextPathSelected, chosen);
    return true;
}

void AddToSelection(ItemRecord* item) {
    if (!item || item->kind == kItemSpread || IsTemporaryGroup(item) || InPermanentGroup(item) || item->anchorId != 0) {
        return;
    }
    GroupRecord* selection = IsTemporaryGroup(CurrentItem) ? AsGroup(CurrentItem) : nullptr;
    if (selection && item->group == RefOf(selection)) {
        RemoveItemFromGroup(item, true);  // a selection of one becomes that item
        return;
    }
    if (item == CurrentItem) {
        SetCurrentItem(nullptr);
        return;
    }
    if (!CurrentItem) {
        SetCurrentItem(item);
        return;
    }
    if (!selection) {
        ItemRecord* old = CurrentItem;
        selection = NewGroupItem(SpreadAt(old->spread));
        if (!selection) return;
        AddItemToGroup(old, false);
    }
    AddItemToGroup(item, true);
}

void SelectAllItems(std::int16_t spreadIndex) {
    SpreadRecord* spread = GetSpreadByIndex(spreadIndex);
    if (!spread) return;
    ClearSelection();
    CurrentDocument->currentSpread = spreadIndex;
    std::vector<ItemRecord*> chosen;
    for (ItemRecord* item = GetNextItem(spread, true); item; item = GetNextItem(item, true)) {
        if (item->group == kNoItem && IsItemShown(item)) chosen.push_back(item);
    }
    for (ItemRecord* group = ItemAt(spread->firstGroup); group; group = ItemAt(group->next)) {
        if (group->group == kNoItem && !IsTemporaryGroup(group)) chosen.push_back(group);
    }
    Choose(chosen, spread);
}

void SelectItemsInRect(std::int16_t spreadIndex, const FixedRect& rect) {
    SpreadRecord* spread = GetSpreadByIndex(spreadIndex);
    if (!spread) return;
    ClearSelection();
    std::vector<ItemRecord*> chosen;
    for (ItemRecord* item = GetNextItem(spread, true); item; item = GetNextItem(item, true)) {
        if (!IsItemShown(item) || !MarqueeTouches(item, rect)) continue;
        if (InPermanentGroup(item)) {
            // A member marks its outermost permanent group instead.
            AsGroup(GetOutermostGroup(item))->groupFlags |= kGroupMarqueeMark;
            continue;
        }
        chosen.push_back(item);
    }
    for (ItemRecord* g = ItemAt(spread->firstGroup); g; g = ItemAt(g->next)) {
        GroupRecord* group = AsGroup(g);
        if (group->groupFlags & kGroupMarqueeMark) {
            group->groupFlags &= static_cast<std::uint16_t>(~kGroupMarqueeMark);
            chosen.push_back(group);
        }
    }
    Choose(chosen, spread);
}

void GetSelectionKinds(ItemRecord* item, bool* allBoxes, bool* allLines, std::uint8_t* commonKind) {
    *allBoxes = *allLines = false;
    *commonKind = 0;
    if (!item) return;
    std::vector<ItemRecord*> members;
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = 0; i < group->memberCount; i++) {
            if (ItemRecord* member = GetGroupMember(group, i)) members.push_back(member);
        }
    } else {
        members.push_back(item);
    }
    if (members.empty()) return;
    auto isBox = [](const ItemRecord* member) {
        return member->shape >= kShapeRectangle && member->kind != kItemSpread && member->kind != kItemGroup;
    };
    *allLines = ShapeInMask(members[0]->shape, kLineShapeMask);
    *allBoxes = isBox(members[0]);
    *commonKind = members[0]->kind;
    for (std::size_t i = 1; i < members.size(); i++) {
        ItemRecord* member = members[i];
        if (member->kind != *commonKind) *commonKind = 0;
        if (*allLines && !ShapeInMask(member->shape, kLineShapeMask)) {
            // A text path and a text box are not of one kind.
            *allLines = false;
            if (*commonKind == kItemTextBox) *commonKind = 0;
        }
        if (!isBox(member)) *allBoxes = false;
    }
}

ItemRecord* GetFrontMember(GroupRecord* group) {
    if (!group) return nullptr;
    for (ItemRecord* item = GetNextItem(SpreadAt(group->spread), false); item; item = GetNextItem(item, false)) {
        if (IsItemInGroup(item, group)) return item;
    }
    return nullptr;
}

#include "editing/selection_marks.h"

#include "editing/current_tool.h"
#include "editing/track_record.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/item_region_services.h"
#include "model/item_regions.h"
#include "model/item_shapes.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/text_records.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "text/special_text.h"
#include "text/story.h"
#include "ui/event_polling.h"

namespace {

bool IsTemporarySelection(const ItemRecord* item) {
    return item && item->kind == kItemGroup && (static_cast<const GroupRecord*>(item)->groupFlags & kGroupTemporary);
}
bool IsTableGrid(const ItemRecord* item) { return item && (item->itemFlags & kItemTableFlag); }

ItemRecord* SelectedItem() { return CurrentDocument ? ItemAt(CurrentDocument->currentItem) : nullptr; }
void SetSelectedItem(ItemRecord* item) {
    if (CurrentDocument) CurrentDocument->currentItem = RefOf(item);
}

bool PenHidden() {
    const GraphicsPort* port = CurrentPort();
    return !port || port->penVisibility < 0;
}

// The member of the group that lies furthest back on its spread.
ItemRecord* BackMostMember(ItemRecord* group) {
    ItemRecord* last = nullptr;
    for (ItemRecord* item = GetNextItem(SpreadAt(group->spread), true); item; item = GetNextItem(item, true)) {
        if (IsItemInGroup(item, group)) last = item;
    }
    return last;
}

// The dashed outline of a permanent group, where no item in front hides it;
// false when nothing of it can show (the group then shows no handles either).
bool DrawGroupOutline(ItemRecord* group) {
    ShapeRegion area = MakeDrawRectShape(kWantSystemRegion);
    if (ShapeRegionKind(area) != kShapeRegionSystem) {
        DisposeShapeRegion(&area);
        return true;
    }
    const sys::DrawObject savedClip = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(savedClip);
    sys::CombineRegions(area.handle, area.handle, savedClip, sys::kCombineAnd);
    if (ItemRecord* back = BackMostMember(group)) {
        ItemRecord* behind = GetNextItem(back, true);
        ClipShapeByItemsInFront(&area, behind ? behind : SpreadAt(group->spread), 0);
    }
    const bool visible = ShapeRegionKind(area) == kShapeRegionSystem && !IsShapeRegionEmpty(area);
    if (visible) {
        SetClipRegion(area.handle);
        PenState pen;
        GetPenState(&pen);
        ResetPen();
        SetPenMode(10);
        SetPenPatternResource(GroupOutlinePatternForAngle(GetItemEffectiveAngle(group)));
        DrawItemShape(0, group, -kFixedOne);
        SetPenState(&pen);
    }
    SetClipRegion(savedClip);
    sys::DeleteDrawingObject(savedClip);
    DisposeShapeRegion(&area);
    return visible;
}

}  // namespace

std::int16_t GroupOutlinePatternForAngle(Fixed angle) {
    // Whole degrees, rounded, brought into 0 to 359.
    std::int32_t degrees = (angle + kFixedOne / 2) / kFixedOne;
    degrees %= 360;
    if (degrees < 0) degrees += 360;
    const std::int32_t r = degrees % 90;
    return r < 23 || r > 68 ? kGroupOutlinePatternAxis : kGroupOutlinePatternDiagonal;
}

ItemRecord* GetActiveMember(const GroupRecord* selection) {
    ItemRecord* member = selection ? ItemAt(selection->activeMember) : nullptr;
    return member && member->group == RefOf(selection) ? member : nullptr;
}

void DrawSelectionMarks(const HandleHitRecord* hit, std::int16_t show) {
    ItemRecord* selected = SelectedItem();
    if (!selected || PenHidden()) return;
    if (IsTemporarySelection(selected)) {
        GroupRecord* selection = AsGroup(selected);
        if (!hit) {
            for (std::int16_t i = 0; i < selection->memberCount; i++) {
                if (ItemRecord* member = GetGroupMember(selection, i)) {
                    SetSelectedItem(member);
                    DrawSelectionMarks(nullptr, show);
                }
            }
        } else if (ItemRecord* member = GetActiveMember(selection)) {
            SetSelectedItem(member);
            DrawItemHandles(hit, show != 0);
        }
        SetSelectedItem(selected);
        return;
    }
    if (selected->kind == kItemGroup && !IsTableGrid(selected) && !DrawGroupOutline(selected)) return;
    DrawItemHandles(hit, show != 0);
    // Removed marks leave no point selected; a track that takes away only
    // the mark it names keeps the selection it moves.
    if (show == 0 && !hit) DeselectItemPathPoints(selected);
}

bool HitTestSelectionHandles(ItemRecord* item, HandleHitRecord* hit) {
    if (!hit) return false;
    if (CurrentTool == kToolRotation && !(EventModifiers & kModifierControl)) {
        InitTrackRecord(hit);
        return false;
    }
    if (!item) return false;
    if (IsTemporarySelection(item)) {
        GroupRecord* selection = AsGroup(item);
        for (std::int16_t i = 0; i < selection->memberCount; i++) {
            ItemRecord* member = GetGroupMember(selection, i);
            if (!member) continue;
            hit->item = RefOf(member);
            if (HitTestSelectionHandles(member, hit)) {
                selection->activeMember = RefOf(member);
                return true;
            }
        }
        return false;
    }
    return HitTestItemHandles(item, hit);
}

void SetItemLocked(ItemRecord* item, std::int16_t lock) {
    if (!item) return;
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = 0; i < group->memberCount; i++) SetItemLocked(GetGroupMember(group, i), lock);
    }
    item->flags = static_cast<std::uint16_t>(lock ? item->flags | kItemFlagLocked : item->flags & ~kItemFlagLocked);
    if (CurrentTool == kToolContent) {
        // A group is locked while any of its own members is.
        for (GroupRecord* parent = GroupAt(item->group); parent; parent = GroupAt(parent->group)) {
            bool anyLocked = false;
            for (std::int16_t i = 0; i < parent->memberCount && !anyLocked; i++) {
                const ItemRecord* member = GetGroupMember(parent, i);
                anyLocked = member && (member->flags & kItemFlagLocked);
            }
            parent->flags = static_cast<std::uint16_t>(anyLocked ? parent->flags | kItemFlagLocked
                                                                 : parent->flags & ~kItemFlagLocked);
        }
    }
    if (item == CurrentItem) {
        GetToolDisplayServices().computeItemMenuState();
        MarkDocumentModified();
    }
}

void ToggleItemLock(ItemRecord* item, std::int16_t lock) {
    if (!item) return;
    if (IsTableGrid(item) && item->kind != kItemGroup) {
        if (GroupRecord* grid = GroupAt(item->group)) item = grid;
    }
    if (item == SelectedItem()) {
        // The marks show the selected points: they go and come back without them.
        DrawSelectionMarks(nullptr, 0);
        const bool changed = DeselectItemPathPoints(item);
        DrawSelectionMarks(nullptr, 1);
        if (changed) UpdateDocumentWindowNow();
    } else if (DeselectItemPathPoints(item)) {
        UpdateDocumentWindowNow();
    }
    SetItemLocked(item, lock);
}

void FollowAnchoredItem(std::int16_t scroll) {
    ItemRecord* item = CurrentItem;
    if (!item || item->anchorId == 0) return;
    ToolDisplayServices& services = GetToolDisplayServices();
    ItemRecord* owner = FindAnchorOwnerBox(item);
    const Handle story = owner ? GetBoxStory(owner) : kNoHandle;
    const std::int32_t offset = story != kNoHandle ? FindAnchorOffset(story, item) : -1;
    if (owner && offset >= 0) {
        if (scroll) services.scrollTextRangeIntoView(owner, offset, offset + 1);
        else services.findChainBoxAtOffset(owner, offset);
    }
    if (item->itemFlags & kItemAwaitingPlacement) {
        // The anchor stands in overset text: the item cannot stay selected.
        // The text selection shown on the box's own story is the one taken
        // down, so that each story's shows and hides stay paired.
        if (item->kind == kItemTextBox && CurrentTool == kToolContent) {
            services.showTextSelection(item, false);
            TextCaretShown = false;
        }
        SetCurrentItem(nullptr);
    }
    if (CurrentItem && CurrentDocument) CurrentDocument->currentSpread = GetItemSpreadIndex(CurrentItem);
}

namespace {

// The document window's paint, the ruler marks and the selection changes of
// the document model draw the marks through the item regions' services.
void DrawCurrentItemMarks(std::int16_t, bool show) { DrawSelectionMarks(nullptr, show ? 1 : 0); }
const bool gInstalled = [] {
    GetItemRegionServices().drawSelectionMarks = DrawCurrentItemMarks;
    GetItemRegionServices().updateWindowWithoutMarks = UpdateWindowWithoutMarks;
    return true;
}();

}  // namespace

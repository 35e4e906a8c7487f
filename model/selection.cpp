#include "model/selection.h"

#include <vector>

#include "callbacks/callback_registry.h"
#include "geometry/paths/path_record.h"
#include "geometry/regions/shape_region.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_outline.h"
#include "model/item_painting.h"
#include "model/item_placement.h"
#include "model/item_region_services.h"
#include "model/marching_outline.h"
#include "model/module_item_events.h"
#include "model/spread.h"
#include "model/text_records.h"
#include "model/tool_display.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"

namespace {

SelectionDrawingHooks DrawingHooks;

void DrawTextChainLinks(ItemRecord* box) {
    if (DrawingHooks.drawTextChainLinks) DrawingHooks.drawTextChainLinks(box);
}

// The marks of the current item, as the editing code draws them (XOR).
void DrawCurrentSelectionMarks(bool show) {
    if (auto draw = GetItemRegionServices().drawSelectionMarks) draw(0, show);
}

bool DeselectPathPoints(Handle path) {
    if (path == kNoHandle || !PathData(path) || !(PathData(path)->flags & kPathHasSelection)) return false;
    bool changed = false;
    for (std::int16_t s = 0; s < PathData(path)->subPathCount; s++) {
        const std::int32_t anchors = SubPathAnchorCount(PathSubPath(path, s));
        for (std::int32_t a = 0; a < anchors; a++) {
            if (!(PathGetPointFlags(path, s, std::int16_t(a)) & kSelectedPointFlag)) continue;
            PathSetPointFlags(path, s, std::int16_t(a), kSelectedPointFlag, kPointFlagsClear);
            changed = true;
        }
    }
    return changed;
}

bool IsTemporaryGroup(const ItemRecord* item) {
    return item && item->kind == kItemGroup && (static_cast<const GroupRecord*>(item)->groupFlags & kGroupTemporary);
}

bool InPermanentGroup(const ItemRecord* item) {
    GroupRecord* parent = GroupAt(item->group);
    return parent && !(parent->groupFlags & kGroupTemporary);
}

// Both cells (or grids) of one table grid: changing between them leaves the
// selection marks alone.
bool InSameTable(const ItemRecord* a, const ItemRecord* b) {
    if (!a || !b || !(a->itemFlags & kItemTableFlag) || !(b->itemFlags & kItemTableFlag)) return false;
    auto table = [](const ItemRecord* item) { return item->kind == kItemGroup ? RefOf(item) : item->group; };
    return table(a) == table(b);
}

// Whether the display steps of a selection change can draw: there is a
// port to draw in (model operations also select without a window).
bool CanDraw() { return CurrentPort() != nullptr && CurrentDocument != nullptr; }

// Draws in the coordinates of the item's spread while it lives, when the
// document's own port is the one drawn in (others keep the origin they set).
class ItemSpreadOrigin {
public:
    explicit ItemSpreadOrigin(const ItemRecord* item)
        : set_(item && CurrentDocumentSlot >= 0 && GetDocumentPort(CurrentDocumentSlot) == CurrentPort()) {
        if (!set_) return;
        SaveViewState(&saved_);
        SetSpreadOrigin(GetItemSpreadIndex(item));
    }
    ~ItemSpreadOrigin() {
        if (set_) RestoreViewState(saved_);
    }
    ItemSpreadOrigin(const ItemSpreadOrigin&) = delete;
    ItemSpreadOrigin& operator=(const ItemSpreadOrigin&) = delete;

private:
    bool set_;
    ViewStateRecord saved_{};
};

constexpr std::uint8_t kPictureDisplayGreeked = 0x10;  // the box shows its picture simplified

// Greeked pictures are shown in full while their box is selected: the box is
// drawn again when it gains or loses the selection.
bool ShowsPictureWhenSelected(const ItemRecord* item) {
    const PictureBoxRecord* box = item && item->kind == kItemPictureBox ? static_cast<const PictureBoxRecord*>(item) : nullptr;
    if (!box || !CurrentDocument) return false;
    return (box->pictureDisplay[0] & kPictureDisplayGreeked) || (CurrentDocument->settings.displayFlags & kViewGreekPictures);
}

Handle StoryOf(const ItemRecord* item) { return item && item->kind == kItemTextBox ? GetBoxStory(item) : kNoHandle; }

// The text display of a newly selected text box under the Content tool.
void ShowTextState(ItemRecord* item) {
    if (!CanDraw() || CurrentTool != kToolContent || !item || item->kind != kItemTextBox) return;
    GetToolDisplayServices().showTextSelection(item, true);
    PaintChainOutlines(true);
}

void Choose(std::vector<ItemRecord*>& chosen, SpreadRecord* spread) {
    if (chosen.empty()) return;
    for (ItemRecord* item : chosen) MarkSelectedItem(item, true);
    if (chosen.size() == 1) {
        SetCurrentItem(chosen[0]);
    } else {
        GroupRecord* selection = NewGroupItem(spread);
        if (!selection) return;
        for (ItemRecord* item : chosen) AddItemToGroup(item, false);
        UpdateGroupGeometry(selection);
    }
    if (ShowsPictureWhenSelected(CurrentItem)) InvalidateItem(CurrentItem, 16, false);
    ShowTextState(CurrentItem);
}

void ClearSelection() { SelectItem(nullptr); }

bool IsTextPath(const ItemRecord* item) {
    return item && item->kind == kItemTextBox && ShapeInMask(item->shape, kLineShapeMask);
}

void NotifyTextPath(std::int16_t callback, ItemRecord* item) {
    TextPathCallbackRecord record{};
    record.item = item;
    DispatchModuleCallback(kTargetEveryone, callback, &record);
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
    UseCurrentDocumentPort();
    if (item == CurrentItem) return true;
    ItemRecord* old = CurrentItem;
    const bool sameTable = InSameTable(item, old);
    const bool draws = CanDraw();
    const bool linking = CurrentTool == kToolLinking || CurrentTool == kToolUnlinking;
    const bool textTool = CurrentTool == kToolContent || linking;
    const Handle oldStory = StoryOf(old);
    const Handle newStory = StoryOf(item);
    if (old) {
        ItemSpreadOrigin origin(old);
        const bool otherStory = old->kind == kItemTextBox && oldStory != newStory;
        if (draws && linking && otherStory) DrawTextChainLinks(old);
        if (draws && !sameTable) DrawCurrentSelectionMarks(false);
        DeselectItemPathPoints(old);
        if (draws && otherStory && CurrentTool == kToolContent) {
            GetToolDisplayServices().showTextSelection(old, false);
            PaintChainOutlines(false);
        }
        // A module's item leaves the Content tool's editing.
        if (CurrentTool == kToolContent && old->kind == kItemModule) SendModuleItemEvent(kCallbackModuleItemDeactivated, old);
        // Modules hear when a text path stops or starts being edited with the Content tool.
        if (IsTextPath(old) && CurrentTool == kToolContent) NotifyTextPath(kCallbackTextPathDeselected, old);
        if (ShowsPictureWhenSelected(old)) InvalidateItem(old, 16, false);
        if (draws && !(CurrentTool == kToolContent && newStory != kNoHandle && newStory == oldStory)) PaintItemOutline(false, old);
        SetCurrentItem(nullptr);
        if (draws && (CurrentDocument->documentFlags & kWindowFlagMarchingOutline))
            DrawMarchingOutline(false, false, GetMarchingOutlineItem());
        if (IsTemporaryGroup(old)) DissolveGroup(AsGroup(old));
    }
    if (item) {
        DeselectItemPathPoints(item);
        ItemRecord* chosen = item;
        switch (CurrentTool) {
            case kToolItem: chosen = GetOutermostGroup(item); break;
            case kToolContent: chosen = item->kind == kItemGroup ? GetOutermostGroup(item) : item; break;
            case kToolRotation: break;
            default:
                if (item->kind == kItemGroup) {
                    GetToolDisplayServices().computeItemMenuState();
                    return false;
                }
                break;
        }
        if (CurrentDocument) CurrentDocument->currentSpread = GetItemSpreadIndex(chosen);
        SetCurrentItem(chosen);
        ItemSpreadOrigin origin(chosen);
        if (draws) PaintItemOutline(true, chosen);
        if (ShowsPictureWhenSelected(chosen)) InvalidateItem(chosen, 16, false);
        const bool otherStory = chosen->kind == kItemTextBox && StoryOf(chosen) != oldStory;
        if (textTool && otherStory) ShowTextState(chosen);
        if (CurrentTool == kToolContent && chosen->kind == kItemModule) SendModuleItemEvent(kCallbackModuleItemActivated, chosen);
        if (IsTextPath(chosen) && CurrentTool == kToolContent) NotifyTextPath(kCallbackTextPathSelected, chosen);
        if (draws && !sameTable) DrawCurrentSelectionMarks(true);
        if (draws && linking && otherStory) DrawTextChainLinks(chosen);
    }
    GetToolDisplayServices().computeItemMenuState();
    return true;
}

void AddToSelection(ItemRecord* item) {
    if (!item || item->kind == kItemSpread || IsTemporaryGroup(item) || InPermanentGroup(item) || item->anchorId != 0) {
        return;
    }
    GroupRecord* selection = IsTemporaryGroup(CurrentItem) ? AsGroup(CurrentItem) : nullptr;
    if (selection && item->group == RefOf(selection)) {
        RemoveFromSelection(item);
        return;
    }
    if (item == CurrentItem) {
        MarkSelectedItem(item, false);
        SetCurrentItem(nullptr);
        return;
    }
    MarkSelectedItem(item, true);
    if (!CurrentItem) {
        SetCurrentItem(item);
        return;
    }
    if (!selection) {
        ItemRecord* old = CurrentItem;
        // The item joins a selection of several: its text or picture state goes.
        if (CanDraw() && CurrentTool == kToolContent && old->kind == kItemTextBox) {
            GetToolDisplayServices().showTextSelection(old, false);
            PaintChainOutlines(false);
        }
        if (ShowsPictureWhenSelected(old)) InvalidateItem(old, 16, false);
        selection = NewGroupItem(SpreadAt(old->spread));
        if (!selection) return;
        AddItemToGroup(old, false);
    }
    AddItemToGroup(item, true);
}

void RemoveFromSelection(ItemRecord* member) {
    GroupRecord* selection = IsTemporaryGroup(CurrentItem) ? AsGroup(CurrentItem) : nullptr;
    if (!member || !selection || member->group != RefOf(selection)) return;
    MarkSelectedItem(member, false);
    RemoveItemFromGroup(member, true);  // a selection of one becomes that item
    if (CurrentItem && !IsTemporaryGroup(CurrentItem)) {
        if (ShowsPictureWhenSelected(CurrentItem)) InvalidateItem(CurrentItem, 16, false);
        ShowTextState(CurrentItem);
    }
}

void MarkSelectedItem(ItemRecord* item, bool show) {
    if (!CanDraw() || !item) return;
    const ItemRef selected = CurrentDocument->currentItem;
    CurrentDocument->currentItem = RefOf(item);
    ItemSpreadOrigin origin(item);
    if (show) {
        PaintItemOutline(true, item);
        DrawCurrentSelectionMarks(true);
    } else {
        DrawCurrentSelectionMarks(false);
        PaintItemOutline(false, item);
    }
    CurrentDocument->currentItem = selected;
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
    GetToolDisplayServices().computeItemMenuState();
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
    *allBoxes = isBox(members[0]);
    *commonKind = members[0]->kind;
    bool anyLine = false, anyOther = false;
    for (std::size_t i = 0; i < members.size(); i++) {
        ItemRecord* member = members[i];
        if (member->kind != *commonKind) *commonKind = 0;
        (ShapeInMask(member->shape, kLineShapeMask) ? anyLine : anyOther) = true;
        if (!isBox(member)) *allBoxes = false;
    }
    *allLines = anyLine && !anyOther;
    // A text path and a text box are not of one kind, whichever comes first.
    if (anyLine && anyOther && *commonKind == kItemTextBox) *commonKind = 0;
}

ItemRecord* GetFrontMember(GroupRecord* group) {
    if (!group) return nullptr;
    for (ItemRecord* item = GetNextItem(SpreadAt(group->spread), false); item; item = GetNextItem(item, false)) {
        if (IsItemInGroup(item, group)) return item;
    }
    return nullptr;
}

bool DeselectItemPathPoints(ItemRecord* item) {
    if (!item) return false;
    bool changed = false;
    if (ShapeInMask(item->shape, kOwnPathShapeMask)) changed |= DeselectPathPoints(GetItemPath(item));
    changed |= DeselectPathPoints(item->runaroundPath);
    if (PictureBoxRecord* box = AsPictureBox(item)) changed |= DeselectPathPoints(box->clippingPath);
    return changed;
}

void SetSelectionDrawingHooks(const SelectionDrawingHooks& hooks) { DrawingHooks = hooks; }

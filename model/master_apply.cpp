#include "model/master_apply.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "model/document_dispose.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_transfer.h"
#include "model/item_rewrap.h"
#include "model/layout_palette.h"
#include "model/master_chains.h"
#include "model/master_compare.h"
#include "model/master_links.h"
#include "model/master_pages.h"
#include "model/memory_purge.h"
#include "model/model_strings.h"
#include "model/new_document.h"
#include "model/page_numbering.h"
#include "model/page_operations.h"
#include "model/scratch_file.h"
#include "model/spread_layout.h"
#include "model/stacking_order.h"
#include "model/tagged_data.h"
#include "model/text_reflow_hooks.h"
#include "text/text_chain.h"

bool MasterPageItemsChanged = false;

namespace {

constexpr Fixed kSpreadSlack = kFixedOne * 5 / 2;

DocumentSettings& Settings() { return CurrentDocument->settings; }
std::int32_t MasterCount() { return Settings().masterSpreadCount; }
SpreadRecord* MasterSpread(std::int32_t master) {
    return master >= 1 && master <= MasterCount() ? GetSpreadListEntry(master - 1) : nullptr;
}
Fixed PageWidth() { return Settings().pageSize[0]; }
bool DeleteChanges() { return (Settings().preferenceFlags & kPreferenceDeleteChanges) != 0; }

struct PageRef {
    SpreadRecord* spread = nullptr;
    std::int16_t index = 0;
    std::int16_t number = 0;
    std::int32_t column = 0;
};

std::vector<PageRef> DocumentPages() {
    std::vector<PageRef> pages;
    for (std::int32_t s = 1; s <= Settings().documentSpreadCount; s++) {
        SpreadRecord* spread = GetSpreadListEntry(MasterCount() + s - 1);
        for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) {
            pages.push_back({spread, static_cast<std::int16_t>(i), static_cast<std::int16_t>(spread->firstPageNumber + i),
                             PageColumn(GetPageEntry(spread, i)->rect.left)});
        }
    }
    return pages;
}

PageEntry* EntryOf(const PageRef& ref) { return GetPageEntry(ref.spread, ref.index); }

// The master page (0 left, 1 right) that applies to a page in that column.
std::int16_t SideFor(SpreadRecord* master, std::int32_t column) {
    return CountSpreadPages(master) > 1 && column >= Settings().facing ? 1 : 0;
}

// The master page an item of a master spread stands on; -1 on the pasteboard.
std::int16_t MasterItemSide(ItemRecord* item) {
    PageLocation location;
    LocateItemPage(&location, item, true);
    return location.pageNumber < kOnNoPage ? static_cast<std::int16_t>(location.pageIndex) : -1;
}

Fixed ColumnOffset(const PageRef& page, SpreadRecord* master, std::int16_t side) {
    return (page.column - PageColumn(GetPageEntry(master, side)->rect.left)) * PageWidth();
}

// A master item duplicated behind `after` (an item or a spread) within the
// document, its chain links kept for the caller to drop or follow; the
// items anchored in its text are copied by the caller, under their master
// item numbers.
ItemRecord* DuplicateMasterItemAfter(ItemRecord* item, ItemRecord* after) {
    const std::int16_t slot = CurrentDocumentSlot;
    return TransferItemThroughHooks(slot, item, slot, after, false, true, true);
}

bool InGroupWithLocalMembers(ItemRecord* item) {
    GroupRecord* parent = GroupAt(item->group);
    if (!parent) return false;
    if (item->kind == kItemGroup && item->masterItemNumber == 0) return true;
    for (std::int16_t i = 0; i < parent->memberCount; i++) {
        if (ItemRecord* member = GetGroupMember(parent, i); member && member->masterItemNumber == 0) return true;
    }
    return false;
}

void RemoveCopy(ItemRecord* copy) {
    if (GroupRecord* group = AsGroup(copy)) {
        if (group->group != kNoItem) MergeGroupIntoParent(group);
        else DissolveGroup(group);
    } else {
        if (copy == CurrentItem) SetCurrentItem(nullptr);
        DisposeItem(copy, true);
    }
    MasterPageItemsChanged = true;
}

SpreadRecord* Snapshot() { return SpreadAt(CurrentDocument->masterViewState); }
ItemRecord* AutomaticBoxOf(std::uint16_t masterIndex, std::int16_t side);

// A copy of a master spread and all its items, outside the spread list.
SpreadRecord* CopyMasterSpread(SpreadRecord* master) {
    ItemRecord* record = nullptr;
    if (DuplicateItemRecord(CurrentDocumentSlot, CurrentDocumentSlot, master, &record) != 0) return nullptr;
    SpreadRecord* copy = AsSpread(record);
    std::map<ItemRecord*, ItemRecord*> copies;
    if (!CopyPageItems(CurrentDocumentSlot, master, -1, CurrentDocumentSlot, copy, 0, copies)) {
        DisposeSpreadRecord(copy);
        return nullptr;
    }
    LinkCopiesAsTheirSources(copies, CurrentDocumentSlot);
    return copy;
}

// The copies on the page of a master group's members join a copy of the
// group, as the group's members on the master.
void CollectPageGroupMembers(GroupRecord* copy, GroupRecord* master, const PageRef& page) {
    for (std::int16_t i = 0; i < copy->memberCount; i++) {
        if (ItemRecord* member = GetGroupMember(copy, i); member && member->group == RefOf(copy)) member->group = kNoItem;
    }
    copy->memberCount = 0;
    ResizeHandle(copy->content, 0);
    ItemRecord* saved = CurrentItem;
    SetCurrentItem(copy);
    for (std::int16_t i = 0; i < master->memberCount; i++) {
        ItemRecord* member = GetGroupMember(master, i);
        ItemRecord* found = member ? FindItemByMasterNumber(page.spread, member->masterItemNumber, page.index, 2) : nullptr;
        // A copy the user grouped on the page stays in that group.
        if (found && found != copy && found->group == kNoItem) AddItemToGroup(found, false);
    }
    SetCurrentItem(saved);
    const bool constrain = (master->groupFlags & kGroupConstrained) != 0;
    copy->groupFlags &= static_cast<std::uint16_t>(~kGroupConstrained);
    if (constrain && CanConstrainGroup(copy)) ToggleGroupConstraint(copy);
    UpdateGroupGeometry(copy);
}

// A new master group reaches a page only where at least two of its members
// already stand as copies of their own.
void CopyMasterGroupToPage(GroupRecord* master, const PageRef& page) {
    std::int32_t loose = 0;
    for (std::int16_t i = 0; i < master->memberCount; i++) {
        ItemRecord* member = GetGroupMember(master, i);
        ItemRecord* found = member ? FindItemByMasterNumber(page.spread, member->masterItemNumber, page.index, 2) : nullptr;
        if (found && found->group == kNoItem) loose++;
    }
    if (loose < 2) return;
    ItemRecord* record = nullptr;
    if (DuplicateItemRecord(CurrentDocumentSlot, CurrentDocumentSlot, master, &record) != 0) return;
    GroupRecord* copy = AsGroup(record);
    copy->spread = RefOf(page.spread);
    RelinkItemAfter(copy, page.spread);
    CollectPageGroupMembers(copy, master, page);
    MasterPageItemsChanged = true;
}

bool IsConstrainingBoxOfParent(ItemRecord* item) {
    GroupRecord* parent = GroupAt(item->group);
    return parent && (parent->groupFlags & kGroupConstrained) && GetGroupMember(parent, 0) == item;
}

// In a constrained group: the item has a constraining box, or it is the
// constraining box (first member) of its constrained parent.
bool InConstrainedGroup(ItemRecord* item) { return GetConstrainingBox(item) || IsConstrainingBoxOfParent(item); }

// The page copy of a constrained master group takes the master's new
// geometry: members unchanged on the page take the master's attributes, the
// others keep theirs and move with the box's bottom-right corner.
void UpdateConstrainedGroupFromMaster(GroupRecord* pageGroup, GroupRecord* masterGroup, Fixed columnOffset, Fixed dh,
                                      Fixed dv) {
    for (std::int16_t i = 0; i < pageGroup->memberCount; i++) {
        ItemRecord* member = GetGroupMember(pageGroup, i);
        if (!member) continue;
        if (member->kind != kItemGroup && !HasMark(member, kMarkUnchanged)) {
            OffsetItem(member, dh + columnOffset, dv, false);
            continue;
        }
        ItemRecord* match = nullptr;
        for (std::int16_t j = 0; j < masterGroup->memberCount && !match; j++) {
            ItemRecord* candidate = GetGroupMember(masterGroup, j);
            if (candidate && candidate->masterItemNumber == member->masterItemNumber) match = candidate;
        }
        if (match) {
            if (GroupRecord* inner = AsGroup(member); inner && AsGroup(match)) {
                UpdateConstrainedGroupFromMaster(inner, AsGroup(match), columnOffset, dh, dv);
            } else {
                CopyMasterAttributes(member, match, ItemPageColumn(member));
                InvalidateItem(member, 16, true);
            }
        }
        SetMark(member, kMarkUnchanged, false);
    }
}

std::int16_t PropagateMasterItem(ItemRecord* fresh, SpreadRecord* master, SpreadRecord* snapshot,
                                 const std::vector<PageRef>& pages, std::uint16_t masterIndex) {
    if (!fresh || fresh->anchorId != 0) return 0;
    const std::uint16_t n = fresh->masterItemNumber;
    ItemRecord* old = FindItemByMasterNumber(snapshot, n, -1, 2);
    // A constrained member is always looked at: its group may have moved it.
    const bool attributesSame = old && MasterAttributesEqual(old, fresh) && !InConstrainedGroup(fresh);
    // A box that continues a chain holds no text of its own.
    const bool contentSame = (AsTextBox(fresh) && AsTextBox(fresh)->previousBox != kNoItem) ||
                             (old && MasterContentEqual(old, fresh, false));
    if (old && attributesSame && contentSame) return 0;
    const std::int16_t side = MasterItemSide(fresh);
    const std::int16_t oldSide = old ? MasterItemSide(old) : side;
    for (const PageRef& page : pages) {
        if (EntryOf(page)->master != masterIndex) continue;
        const std::int16_t pageSide = SideFor(master, page.column);
        if (!old && fresh->kind == kItemGroup) {
            if (side >= 0 && side == pageSide) CopyMasterGroupToPage(AsGroup(fresh), page);
            continue;
        }
        if (!old) {
            // A new master item on a master page reaches every page of its side.
            if (side < 0 || side != pageSide) continue;
            if (!CheckScratchSpace(EstimateItemDataSize(fresh, true, true, false))) return kMemoryFull;
            ItemRecord* last = GetSpreadLastItem(page.spread, 0);
            ItemRecord* copy = DuplicateMasterItemAfter(fresh, last ? last : page.spread);
            if (!copy) return kMemoryFull;
            if (TextBoxRecord* box = AsTextBox(copy)) {
                if (box->previousBox != kNoItem) {
                    box->previousBox = kNoItem;
                    box->content = kNoHandle;
                    DisposeHandleAndClear(&box->lineTable);
                    CreateBoxStory(box, 0);
                }
                box->nextBox = kNoItem;
                if (AsTextBox(fresh)->autoTextFlags & 0x0002) box->autoTextFlags = static_cast<std::uint16_t>((box->autoTextFlags & 1) | 4);
            }
            OffsetItem(copy, ColumnOffset(page, master, side), 0, false);
            if (TextBoxRecord* box = AsTextBox(copy)) {
                CopyAnchoredItemsInto(box, AsTextBox(fresh));
                SetMark(box, kMarkChainKept, false);
                LinkLikeMasterChain(box, AsTextBox(fresh), false);
            }
            MasterPageItemsChanged = true;
            continue;
        }
        if (oldSide >= 0 && oldSide != pageSide) continue;
        ItemRecord* copy = FindItemByMasterNumber(page.spread, n, page.index, 2);
        if (!copy) continue;
        // Text that wrapped around the copy's old shape is rewrapped at the end.
        ShapeRegion wrapped;
        GetItemUpdateRegion(copy, &wrapped);
        if (!attributesSame) {
            bool unchanged = !InGroupWithLocalMembers(copy) && MasterAttributesEqual(old, copy);
            if (InConstrainedGroup(copy)) {
                SetMark(copy, kMarkUnchanged, unchanged);
                // Only the constraining box carries its group along; the members
                // wait for it with their marks.
                unchanged = unchanged && IsConstrainingBoxOfParent(copy) && !GetConstrainingBox(copy);
            }
            if (unchanged && side >= 0) {
                if (IsConstrainingBoxOfParent(copy) && IsConstrainingBoxOfParent(fresh)) {
                    FixedRect now, there;
                    GetModelItemShapeRect(fresh, &now, true);
                    GetModelItemShapeRect(copy, &there, true);
                    GroupRecord* pageGroup = GroupAt(copy->group);
                    UpdateConstrainedGroupFromMaster(pageGroup, GroupAt(fresh->group), ColumnOffset(page, master, side),
                                                     now.right - there.right, now.bottom - there.bottom);
                    UpdateGroupGeometry(pageGroup);
                } else {
                    CopyMasterAttributes(copy, fresh, page.column);
                    InvalidateItem(copy, 16, true);
                }
                MasterPageItemsChanged = true;
            } else if (unchanged) {
                DisposeShapeRegion(&wrapped);
                RemoveCopy(copy);  // moved to the pasteboard of the master
                continue;
            } else if (side < 0) {
                ClearMasterItemLink(copy);
            }
        }
        // A chain head cut for rebuilding takes the master's text at once.
        TextBoxRecord* box = AsTextBox(copy);
        const bool rebuilt = box && !HasMark(box, kMarkChainKept) && box->previousBox == kNoItem;
        if (!contentSame && (rebuilt || MasterContentEqual(old, copy, true))) {
            CopyMasterContent(copy, fresh);
            InvalidateItemCaches(copy, 9);
            MasterPageItemsChanged = true;
        }
        InvalidateItem(copy, 16, true);
        InvalidateItemAndWrap(copy, &wrapped, false);
        DisposeShapeRegion(&wrapped);
    }
    return 0;
}

void RemoveDeletedMasterItems(SpreadRecord* master, SpreadRecord* snapshot, const std::vector<PageRef>& pages,
                              std::uint16_t masterIndex) {
    for (std::uint16_t n = 1; n <= master->masterItemCounter; n++) {
        ItemRecord* old = FindItemByMasterNumber(snapshot, n, -1, 2);
        if (!old || old->anchorId != 0) continue;
        const bool gone = FindItemByMasterNumber(master, n, -1, 2) == nullptr;
        SetMark(old, kMarkDeletedFromMaster, gone);
        if (!gone) continue;
        const std::int16_t oldSide = MasterItemSide(old);
        for (const PageRef& page : pages) {
            if (EntryOf(page)->master != masterIndex) continue;
            if (CountSpreadPages(master) > 1 && oldSide >= 0 && oldSide != SideFor(master, page.column)) continue;
            ItemRecord* copy = FindItemByMasterNumber(page.spread, n, page.index, 2);
            if (!copy) continue;
            // A box whose chain was given up for rebuilding goes with its master box.
            const bool looseBox = AsTextBox(copy) && !HasMark(copy, kMarkChainKept);
            const bool unchanged = copy->kind == kItemGroup ||
                                   (!InGroupWithLocalMembers(copy) &&
                                    (looseBox || (MasterContentEqual(old, copy, true) && MasterAttributesEqual(old, copy))));
            if (unchanged) RemoveCopy(copy);
            else ClearMasterItemLink(copy);
        }
    }
}

// On that page of its spread; with -1 on any of them.
bool OnPageIndex(ItemRecord* item, std::int16_t pageIndex) {
    PageLocation location;
    LocateItemPage(&location, item, true);
    return location.pageNumber < kOnNoPage && (pageIndex < 0 || location.pageIndex == pageIndex);
}

// The master items of the side, front first (anchored ones travel with their text).
std::vector<ItemRecord*> SideItems(SpreadRecord* master, std::int16_t side, SpreadRecord* present) {
    std::vector<ItemRecord*> items;
    for (ItemRecord* item = GetNextItem(master, true); item; item = GetNextItem(item, true)) {
        if (item->masterItemNumber == 0 || MasterItemSide(item) != side) continue;
        // Items deleted from the master no longer count in the old order.
        if (present && !FindItemByMasterNumber(present, item->masterItemNumber, -1, 0)) continue;
        items.push_back(item);
    }
    return items;
}

bool PreviousMasterItemIs(ItemRecord* copy, std::uint16_t number, std::int16_t pageIndex) {
    for (ItemRecord* item = GetPreviousItem(copy, true); item; item = GetPreviousItem(item, true)) {
        if (item->masterItemNumber != 0 && OnPageIndex(item, pageIndex)) return item->masterItemNumber == number;
    }
    return false;
}

bool PageHoldsMasterItemsInOrder(const PageRef& page, const std::vector<ItemRecord*>& order) {
    std::uint16_t previous = 0;
    for (ItemRecord* item : order) {
        ItemRecord* copy = FindItemByMasterNumber(page.spread, item->masterItemNumber, page.index, 0);
        if (!copy) return false;
        if (previous != 0 && !PreviousMasterItemIs(copy, previous, page.index)) return false;
        previous = item->masterItemNumber;
    }
    return true;
}

bool CountsOnPage(ItemRecord* item, std::int16_t pageIndex) {
    return item->anchorId == 0 && item->masterItemNumber != 0 && OnPageIndex(item, pageIndex);
}

// How many numbered items of the page stand from the front of the list up
// to and including the item.
std::int32_t MasterItemOrdinal(ItemRecord* item, std::int16_t pageIndex) {
    std::int32_t ordinal = 0;
    for (ItemRecord* cursor = GetNextItem(SpreadAt(item->spread), true); cursor; cursor = GetNextItem(cursor, true)) {
        if (CountsOnPage(cursor, pageIndex)) ordinal++;
        if (cursor == item) break;
    }
    return ordinal;
}

// The item in front of the page's ordinal-th numbered item (the spread when
// that one stands first).
ItemRecord* ItemBeforeMasterOrdinal(std::int32_t ordinal, ItemRecord* item, std::int16_t pageIndex) {
    SpreadRecord* spread = SpreadAt(item->spread);
    std::int32_t seen = 0;
    for (ItemRecord* cursor = GetNextItem(spread, true); cursor; cursor = GetNextItem(cursor, true)) {
        if (CountsOnPage(cursor, pageIndex) && ++seen == ordinal) {
            ItemRecord* before = GetPreviousItem(cursor, true);
            return before ? before : spread;
        }
    }
    return nullptr;
}

// The page's copies take the master's order among the page's numbered
// items: the n-th master item's copy goes where the n-th numbered item stands.
void RestoreMasterStackingOrder(const PageRef& page, SpreadRecord* master) {
    std::int32_t counter = 1;
    for (ItemRecord* item = GetNextItem(master, true); item; item = GetNextItem(item, true)) {
        ItemRecord* copy = FindItemByMasterNumber(page.spread, item->masterItemNumber, page.index, 0);
        if (!copy || copy->anchorId != 0) continue;
        if (MasterItemOrdinal(copy, page.index) != counter) {
            ItemRecord* after = ItemBeforeMasterOrdinal(counter, copy, page.index);
            if (after && after != copy) {
                RestackItemAfter(copy, after);
                InvalidateItem(copy, 16, true);
            }
        }
        counter++;
    }
}

// Before the items: each page's chains are kept or cut for rebuilding and
// relinked like the master's, and its margins follow the master's where they
// still were the old master's.
void ApplyMasterMarginsAndChains(SpreadRecord* master, SpreadRecord* snapshot, const std::vector<PageRef>& pages,
                                 std::uint16_t masterIndex) {
    for (const PageRef& page : pages) {
        PageEntry* entry = EntryOf(page);
        if (entry->master != masterIndex) continue;
        const std::int16_t side = SideFor(master, page.column);
        DecideChainRebuild(master, snapshot, page.spread, page.index, side, AutomaticBoxOf(masterIndex, side));
        RelinkPageChains(master, page.spread, page.index);
        entry = EntryOf(page);
        const PageEntry* now = GetPageEntry(master, side);
        const PageEntry* before = GetPageEntry(snapshot, side);
        if (!MarginsEqual(now, entry) && MarginsEqual(before, entry)) CopyMargins(entry, now);
    }
}

void ApplyMasterPageSettings(SpreadRecord* master, SpreadRecord* snapshot, const std::vector<PageRef>& pages,
                             std::uint16_t masterIndex) {
    const bool facingMaster = CountSpreadPages(master) > 1;
    bool pairDone = false;
    for (std::size_t i = 0; i < pages.size(); i++) {
        const PageRef& page = pages[i];
        PageEntry* entry = EntryOf(page);
        if (entry->master != masterIndex) continue;
        const std::int16_t side = SideFor(master, page.column);
        const PageEntry* now = GetPageEntry(master, side);
        const PageEntry* before = GetPageEntry(snapshot, side);
        // Only what the page still has from the old master follows the new one.
        const Fixed offset = ColumnOffset(page, master, side);
        if (!MasterGuidesEqual(entry, now, offset) && MasterGuidesEqual(entry, before, offset)) {
            CopyMasterGuides(entry, now, offset);
        }
        if (!PageDataEqual(entry, now) && PageDataEqual(entry, before)) CopyMasterPageData(entry, now);
        // The master's new stacking order, where the page kept the old one.
        if (pairDone) {
            pairDone = false;  // reordered with the left page before it
            continue;
        }
        const std::vector<ItemRecord*> order = SideItems(master, side, nullptr);
        if (!PageHoldsMasterItemsInOrder(page, order) && PageHoldsMasterItemsInOrder(page, SideItems(snapshot, side, master))) {
            // The left page beside the spine and its right-hand neighbour on
            // the same master are put in order together, as one spread.
            PageRef whole = page;
            if (facingMaster && page.column == Settings().facing - 1 && i + 1 < pages.size()) {
                const PageRef& next = pages[i + 1];
                if (next.spread == page.spread && EntryOf(next)->master == masterIndex &&
                    PageHoldsMasterItemsInOrder(next, SideItems(snapshot, SideFor(master, next.column), master))) {
                    whole.index = -1;
                    pairDone = true;
                }
            }
            RestoreMasterStackingOrder(whole, master);
            MasterPageItemsChanged = true;
        }
    }
}

ItemRecord* AutomaticBoxOf(std::uint16_t masterIndex, std::int16_t side) {
    SpreadRecord* master = MasterSpread(masterIndex);
    if (!master) return nullptr;
    const std::int32_t slot = master->firstPageNumber + side - 1;
    if (slot < 0 || slot >= GetHandleSize(CurrentDocument->masterTextBoxes) / 4) return nullptr;
    return ItemAt(DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[slot]);
}

constexpr std::uint16_t kAutomaticCopyFlag = 0x0004;

// The box, or a box its chain reaches without leaving the page, is the
// page's copy of an automatic text box.
bool ChainHasAutomaticBox(TextBoxRecord* box) {
    if (!box) return false;
    if (box->autoTextFlags & kAutomaticCopyFlag) return true;
    PageLocation home;
    LocateItemPage(&home, box, true);
    auto samePage = [&](TextBoxRecord* other) {
        PageLocation location;
        LocateItemPage(&location, other, true);
        return location.pageNumber == home.pageNumber;
    };
    for (TextBoxRecord* next = TextBoxAt(box->nextBox); next && samePage(next); next = TextBoxAt(next->nextBox)) {
        if (next->autoTextFlags & kAutomaticCopyFlag) return true;
    }
    for (TextBoxRecord* previous = TextBoxAt(box->previousBox); previous && samePage(previous);
         previous = TextBoxAt(previous->previousBox)) {
        if (previous->autoTextFlags & kAutomaticCopyFlag) return true;
    }
    return false;
}

// Before a master copy leaves its group, the group's members are pushed
// against an edge of the item's page: those that start inside the page (a
// point of slack) to just inside its right edge, the others to just inside
// its left edge, so that what stays of the group still stands on that page.
void PushGroupMembersToPageEdges(GroupRecord* group, ItemRecord* item) {
    PageLocation location;
    LocateItemPage(&location, item, true);
    SpreadRecord* spread = SpreadAt(GetOutermostGroup(item)->spread);
    const PageEntry* page = spread && location.pageNumber < kOnNoPage ? GetPageEntry(spread, location.pageIndex) : nullptr;
    if (!page) return;
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        ItemRecord* member = GetGroupMember(group, i);
        if (!member) continue;
        InvalidateItem(member, 16, true);
        FixedRect bounds;
        GetItemGeometryBounds(member, &bounds);
        const Fixed target = bounds.left - kFixedOne > page->rect.left ? page->rect.right - kFixedOne - 1
                                                                        : page->rect.left + 1;
        MoveItemWithGroup(member, target - bounds.left, 0, true);
    }
}

// The item's own data goes and its record waits, out of every list, to be
// taken again for a copy of a master item of the same kind on the page.
void StripItemForReuse(ItemRecord* item) {
    // The item ends here, whatever its record is taken for next: the undo
    // of its last change must not write into it.
    ForgetItemGeometryForUndo(item);
    item->anchorId = 0;
    if (GroupRecord* group = GroupAt(item->group)) {
        if (DeleteChanges()) PushGroupMembersToPageEdges(group, item);
        if (group->memberCount < 3 && group->group == kNoItem) {
            DissolveGroup(group);
        } else {
            if (group->memberCount < 3) MergeGroupIntoParent(group);
            if (GroupAt(item->group)) RemoveItemFromGroup(item, true);
        }
    }
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = 0; i < group->memberCount; i++) {
            if (ItemRecord* member = GetGroupMember(group, i)) member->group = kNoItem;
        }
        group->memberCount = 0;
        ResizeHandle(group->content, 0);
        group->groupFlags &= static_cast<std::uint16_t>(~kGroupConstrained);
    } else if (TextBoxRecord* box = AsTextBox(item)) {
        ReleaseBoxStory(box);
        box->content = kNoHandle;
        box->autoTextFlags &= static_cast<std::uint16_t>(~kAutomaticCopyFlag);
        DisposeHandleAndClear(&box->lineTable);
        box->lineCount = 0;
    } else if (PictureBoxRecord* picture = AsPictureBox(item)) {
        // Disk copies go with their data: a record taken again must not
        // read the old picture or path back, and one freed bare leaves none.
        DisposeHandleAndClear(&picture->content);
        FreeItemDiskCopy(picture, kItemPictureData);
        DisposeHandleAndClear(&picture->pictureRecord);
        DisposeHandleAndClear(&picture->clippingPath);
        FreeItemDiskCopy(picture, kItemClippingPath);
        DisposeHandleAndClear(&picture->contentTaggedData);
        picture->runaroundType = 1;
    } else if (item->kind == kItemModule) {
        ReleaseModuleContent(item);
    }
    InvalidateItemCaches(item, 0x81FF);
    FreeRunaroundCache(item);
    // A record taken again gets the master's runaround path; one that is not
    // is freed as a bare record, so its own path goes now.
    DisposeHandleAndClear(&item->runaroundPath);
    FreeItemDiskCopy(item, kItemRunaroundPath);
    if (ShapeInMask(item->shape, kOwnPathShapeMask)) DisposeItemPath(item);
    std::memset(&item->geometry, 0, sizeof item->geometry);
    if (item->kind == kItemPictureBox) item->shape = kShapeRectangle;
    SetTaggedData(TaggedItem(item), kTaggedItem, 0, kNoHandle);
    item->itemNumber = ++Settings().itemCounter;
    if (!(item->flags & kItemFlagUnlinked)) UnlinkItem(item);
    item->flags |= kItemFlagUnlinked;
    item->masterItemNumber = 0;
    item->group = kNoItem;
}

// Records parked while a master is applied, by page.
using ReuseEntry = std::vector<ItemRecord*>;

void FreeParkedRecords(ReuseEntry& parked) {
    for (ItemRecord* item : parked) {
        if (item == CurrentItem) SetCurrentItem(nullptr);
        FreeItemRecord(item);
    }
    parked.clear();
}

// A copy leaves its page: into the reuse table when there is one, else deleted.
void RemovePageCopy(ItemRecord* copy, ReuseEntry* parked) {
    if (TextBoxRecord* box = AsTextBox(copy); box && (box->autoTextFlags & kAutomaticCopyFlag)) {
        // Its chain neighbours on the page take over as the automatic copy.
        const std::uint16_t page = static_cast<std::uint16_t>(ItemPageColumn(box));
        for (TextBoxRecord* other : {TextBoxAt(box->nextBox), TextBoxAt(box->previousBox)}) {
            if (other && static_cast<std::uint16_t>(ItemPageColumn(other)) == page) other->autoTextFlags |= kAutomaticCopyFlag;
        }
    }
    if (!parked || copy->kind == kItemGroup) {
        RemoveCopy(copy);
        return;
    }
    if (copy == CurrentItem) SetCurrentItem(nullptr);
    InvalidateItem(copy, 16, true);
    StripItemForReuse(copy);
    parked->push_back(copy);
    MasterPageItemsChanged = true;
}

TextBoxRecord* RemoveMasterItemsFromPage(const PageRef& page, bool sideChanged, ReuseEntry* parked) {
    const std::uint16_t oldIndex = EntryOf(page)->master;
    SpreadRecord* old = MasterSpread(oldIndex);
    if (!old || oldIndex < 1) return nullptr;
    const bool saved = DeferComposition;
    DeferComposition = true;
    std::int16_t side = SideFor(old, page.column);
    if (sideChanged && CountSpreadPages(old) > 1) side = static_cast<std::int16_t>(1 - side);
    ItemRecord* autoBox = AutomaticBoxOf(oldIndex, side);
    TextBoxRecord* kept = nullptr;
    std::vector<ItemRecord*> masterItems;
    for (ItemRecord* item = ItemAt(old->next); item; item = ItemAt(item->next)) masterItems.push_back(item);
    for (ItemRecord* item : masterItems) {
        ItemRecord* copy = FindItemByMasterNumber(page.spread, item->masterItemNumber, page.index, 2);
        if (!copy || copy->anchorId != 0) continue;
        const bool equal = MasterAttributesEqual(item, copy);
        if (!kept && autoBox && item == autoBox && AsTextBox(copy) && (DeleteChanges() || equal)) {
            // The automatic text box copy stays with its text.
            copy->masterItemNumber = 0;
            kept = AsTextBox(copy);
            InvalidateItem(copy, 16, true);
            continue;
        }
        if (!DeleteChanges() &&
            !(equal && (ChainHasAutomaticBox(AsTextBox(copy)) || MasterContentEqual(item, copy, false)))) {
            ClearMasterItemLink(copy);  // changed on its page: it stays as a local item
            continue;
        }
        RemovePageCopy(copy, parked);
    }
    DeferComposition = saved;
    return kept;
}

// A record of that kind from the page's parked records (the last first).
ItemRecord* TakeParked(ReuseEntry* parked, std::uint8_t kind, ItemRecord* last) {
    if (!parked) return nullptr;
    for (std::size_t i = parked->size(); i-- > 0;) {
        ItemRecord* candidate = (*parked)[i];
        if (candidate->kind != kind || candidate == last) continue;
        parked->erase(parked->begin() + static_cast<std::ptrdiff_t>(i));
        return candidate;
    }
    return nullptr;
}

void PlaceMasterGroupOnPage(const PageRef& page, GroupRecord* masterGroup, SpreadRecord* master, std::int16_t side) {
    for (std::int16_t i = 0; i < masterGroup->memberCount; i++) {
        if (GroupRecord* inner = AsGroup(GetGroupMember(masterGroup, i))) PlaceMasterGroupOnPage(page, inner, master, side);
    }
    ItemRecord* record = nullptr;
    if (DuplicateItemRecord(CurrentDocumentSlot, CurrentDocumentSlot, masterGroup, &record) != 0) return;
    GroupRecord* copy = AsGroup(record);
    OffsetItemGeometry(copy, EntryOf(page)->rect.left - GetPageEntry(master, side)->rect.left, 0, false);
    copy->group = kNoItem;
    copy->spread = RefOf(page.spread);
    RelinkItemAfter(copy, page.spread);
    CollectPageGroupMembers(copy, masterGroup, page);
}

bool PlaceMasterItemsOnPage(const PageRef& page, std::uint16_t targetIndex, TextBoxRecord* kept, ReuseEntry* parked) {
    SpreadRecord* master = MasterSpread(targetIndex);
    if (!master) return false;
    const std::int16_t side = SideFor(master, page.column);
    ItemRecord* autoMaster = AutomaticBoxOf(targetIndex, side);
    if (kept && !autoMaster) {
        if (!DeleteChanges() && GetStoryLength(kept->content) > 0) {
            ClearMasterItemLink(kept);
        } else {
            if (kept == CurrentItem) SetCurrentItem(nullptr);
            DisposeItem(kept, true);
        }
        kept = nullptr;
    }
    std::vector<ItemRecord*> items;
    std::int32_t needed = 0;
    for (ItemRecord* item = GetNextItem(master, true); item; item = GetNextItem(item, true)) {
        if (MasterItemSide(item) != side) continue;
        items.push_back(item);
        needed += EstimateItemDataSize(item, true, false, false);
    }
    if (!CheckScratchSpace(needed)) return false;
    const Fixed distance = EntryOf(page)->rect.left - GetPageEntry(master, side)->rect.left;
    ItemRecord* last = GetSpreadLastItem(page.spread, 0);
    if (!last) last = page.spread;
    for (ItemRecord* item : items) {
        ItemRecord* placed = nullptr;
        bool reused = false;
        if (item == autoMaster && kept) {
            placed = kept;
            if (placed != last) RelinkItemAfter(placed, last);
            reused = true;
        } else if ((placed = TakeParked(parked, item->kind, last)) != nullptr) {
            placed->shape = item->shape;
            if (TextBoxRecord* box = AsTextBox(placed)) CreateBoxStory(box, 0);
            placed->spread = RefOf(page.spread);
            RelinkItemAfter(placed, last);
            reused = true;
        } else {
            if (!(placed = DuplicateMasterItemAfter(item, last))) return false;
            if (TextBoxRecord* box = AsTextBox(placed)) {
                if (box->previousBox != kNoItem) {
                    // Its text comes through the chain.
                    box->content = kNoHandle;
                    DisposeHandleAndClear(&box->lineTable);
                    CreateBoxStory(box, 0);
                }
                box->previousBox = box->nextBox = kNoItem;
            }
            OffsetItem(placed, distance, 0, false);
            CopyAnchoredItemsInto(AsTextBox(placed), AsTextBox(item));
        }
        placed->group = kNoItem;
        placed->masterItemNumber = item->masterItemNumber;
        last = placed;
        if (reused) CopyMasterAttributes(placed, item, page.column);
        if (TextBoxRecord* box = AsTextBox(placed)) {
            SetMark(box, kMarkChainKept, false);
            LinkLikeMasterChain(box, AsTextBox(item), placed == kept);
            if (item != autoMaster) {
                if (reused && box->previousBox == kNoItem) CopyMasterContent(box, item);
            } else {
                box->autoTextFlags |= kAutomaticCopyFlag;
                if (box->previousBox == kNoItem && box->nextBox == kNoItem && GetStoryLength(box->content) == 0) {
                    CopyMasterContent(box, item);
                }
            }
        } else if (reused) {
            PictureDiffers = true;  // a record reused from another item holds another picture
            CopyMasterContent(placed, item);
            InvalidateItemCaches(placed, 9);
        }
        InvalidateItem(placed, 16, true);
    }
    for (ItemRecord* group = ItemAt(master->firstGroup); group; group = ItemAt(group->next)) {
        if (group->group == kNoItem && MasterItemSide(group) == side) PlaceMasterGroupOnPage(page, AsGroup(group), master, side);
    }
    MasterPageItemsChanged = true;
    return true;
}

// Where an item of the shown master stands: its master page (0 or 1), or
// -1 on the pasteboard.
std::int16_t ItemSideOf(ItemRecord* item) {
    PageLocation location;
    LocateItemPage(&location, item, false);
    return location.pageNumber < kOnNoPage ? static_cast<std::int16_t>(location.pageIndex) : -1;
}

// The side every leaf member of a group stands on; -2 when they differ.
std::int16_t GroupSide(GroupRecord* group) {
    std::int16_t side = -3;
    for (std::int16_t i = 0; i < group->memberCount; i++) {
        ItemRecord* member = GetGroupMember(group, i);
        if (!member) continue;
        const std::int16_t own = AsGroup(member) ? GroupSide(AsGroup(member)) : ItemSideOf(member);
        if (own == -2 || (side != -3 && own != side)) return -2;
        side = own;
    }
    return side;
}

}  // namespace

std::int16_t ValidateMasterPage(bool showAlert) {
    SpreadRecord* master = MasterSpread(CurrentDocument ? CurrentDocument->shownMasterPage : 0);
    if (!master) return 0;
    ItemRecord* offender = nullptr;
    std::int16_t message = 0;
    // Each master page's automatic text box stands on that page.
    for (std::int16_t side = 0; side < CountSpreadPages(master) && !offender; side++) {
        ItemRecord* box = AutomaticBoxOf(CurrentDocument->shownMasterPage, side);
        if (box && ItemSideOf(box) != side) offender = box;
    }
    // A chain stays on one master page.
    for (ItemRecord* item = ItemAt(master->next); item && !offender; item = ItemAt(item->next)) {
        TextBoxRecord* head = AsTextBox(item);
        if (!head || head->previousBox != kNoItem || head->nextBox == kNoItem) continue;
        const std::int16_t side = ItemSideOf(head);
        for (TextBoxRecord* box = head; box && !offender; box = TextBoxAt(box->nextBox)) {
            if (side < 0 || ItemSideOf(box) != side) offender = box;
        }
    }
    if (offender) message = kMessageLinkAcrossMasterPages;
    // A group keeps its members on one master page.
    for (ItemRecord* item = ItemAt(master->firstGroup); item && !offender; item = ItemAt(item->next)) {
        GroupRecord* group = AsGroup(item);
        if (group && group->group == kNoItem && GroupSide(group) == -2) {
            offender = group;
            message = kMessageGroupAcrossMasterPages;
        }
    }
    if (!offender) return 0;
    if (message == kMessageGroupAcrossMasterPages) SetCurrentItem(nullptr);
    SetCurrentItem(message == kMessageGroupAcrossMasterPages ? GetOutermostGroup(offender) : offender);
    if (showAlert) ReportModelMessage(message);
    return message;
}

void NumberMasterItems(SpreadRecord* master) {
    if (!master) return;
    // A selection of several items is no group of the master: it goes
    // before it could be numbered and carried to the pages.
    for (ItemRecord* group = ItemAt(master->firstGroup); group;) {
        ItemRecord* next = ItemAt(group->next);
        if (AsGroup(group)->groupFlags & kGroupTemporary) {
            if (group == CurrentItem) SetCurrentItem(nullptr);
            DissolveGroup(AsGroup(group));
            next = ItemAt(master->firstGroup);  // the list may have changed ahead of us
        }
        group = next;
    }
    for (ItemRecord* item = ItemAt(master->next); item; item = ItemAt(item->next)) {
        if (item->masterItemNumber == 0) item->masterItemNumber = ++master->masterItemCounter;
    }
    for (ItemRecord* group = ItemAt(master->firstGroup); group; group = ItemAt(group->next)) {
        if (group->masterItemNumber == 0) group->masterItemNumber = ++master->masterItemCounter;
    }
}

bool EnterMasterView(std::uint16_t masterIndex) {
    SpreadRecord* master = MasterSpread(masterIndex);
    if (!master || CurrentDocument->masterView) return false;
    NumberMasterItems(master);
    SpreadRecord* snapshot = CopyMasterSpread(master);
    if (!snapshot) return false;
    CurrentDocument->masterViewState = RefOf(snapshot);
    CurrentDocument->shownMasterPage = masterIndex;
    CurrentDocument->masterView = 1;
    return true;
}

std::int16_t LeaveMasterView() {
    if (!CurrentDocument || !CurrentDocument->masterView) return 0;
    const std::uint16_t masterIndex = CurrentDocument->shownMasterPage;
    SpreadRecord* master = MasterSpread(masterIndex);
    SpreadRecord* snapshot = Snapshot();
    SetCurrentItem(nullptr);
    NumberMasterItems(master);
    // A master whose chains or groups straddle its pages stays in master view.
    if (const std::int16_t message = ValidateMasterPage(true); message != 0) return message;
    CurrentDocument->masterView = 0;
    MasterPageItemsChanged = false;
    std::int16_t result = 0;
    if (master && snapshot) {
        MarkMasterTextBoxes(masterIndex);
        const std::vector<PageRef> pages = DocumentPages();
        ApplyMasterMarginsAndChains(master, snapshot, pages, masterIndex);
        RemoveDeletedMasterItems(master, snapshot, pages, masterIndex);
        std::vector<ItemRecord*> items;
        for (ItemRecord* item = ItemAt(master->next); item; item = ItemAt(item->next)) items.push_back(item);
        for (ItemRecord* item : items) {
            result = PropagateMasterItem(item, master, snapshot, pages, masterIndex);
            if (result != 0) break;
        }
        // Groups after their members, inner groups before the groups holding them.
        std::vector<ItemRecord*> groups;
        for (ItemRecord* group = ItemAt(master->firstGroup); group; group = ItemAt(group->next)) groups.push_back(group);
        std::sort(groups.begin(), groups.end(), [](ItemRecord* a, ItemRecord* b) {
            auto depth = [](ItemRecord* item) {
                int d = 0;
                for (ItemRecord* g = ItemAt(item->group); g; g = ItemAt(g->group)) d++;
                return d;
            };
            return depth(a) > depth(b);
        });
        for (ItemRecord* group : groups) {
            if (result != 0) break;
            result = PropagateMasterItem(group, master, snapshot, pages, masterIndex);
        }
        ApplyMasterPageSettings(master, snapshot, pages, masterIndex);
    }
    // The working marks end with the run.
    for (std::int32_t k = 0; k < CountSpreadListEntries(); k++) {
        for (ItemRecord* item = ItemAt(GetSpreadListEntry(k)->next); item; item = ItemAt(item->next)) {
            SetMark(item, kMarkChainKept | kMarkDeletedFromMaster | kMarkUnchanged, false);
        }
    }
    CurrentDocument->masterViewState = 0;
    CurrentDocument->shownMasterPage = 0;
    if (snapshot) DisposeSpreadRecord(snapshot);
    RequestTextReflow(0);
    return result;
}

bool ApplyMasterToPages(std::int16_t master, std::int16_t firstPage, std::int16_t lastPage, std::int16_t count) {
    if (!CurrentDocument) return false;
    const bool recompose = master < 0;
    const std::int16_t target = static_cast<std::int16_t>(recompose ? -master : master);
    const bool reapply = count < 0;
    if (target > MasterCount()) return false;
    const bool saved = DeferComposition;
    DeferComposition = !recompose;
    bool ok = true;
    std::int32_t firstMaster = -1;
    ReuseEntry reuse;
    for (std::int16_t p = firstPage; p <= lastPage; p++) {
        PageRef page;
        for (const PageRef& ref : DocumentPages()) {
            if (ref.number == p) page = ref;
        }
        if (!page.spread) continue;
        PageEntry* entry = EntryOf(page);
        if (reapply && !(entry->pageFlags & kPageSideChanged)) continue;
        const std::uint16_t old = entry->master;
        std::uint16_t wanted = static_cast<std::uint16_t>(target);
        if (target == 0) {
            if (firstMaster < 0) firstMaster = old;
            if (old != firstMaster) continue;
            wanted = IsFacingMasterSpread(old) ? kMasterBlankFacing : kMasterBlankSingle;
        } else if (reapply) {
            wanted = old;
        }
        TextBoxRecord* kept = nullptr;
        ReuseEntry* parked = target != 0 ? &reuse : nullptr;
        if (old > kMasterBlankFacing || target == 0) kept = RemoveMasterItemsFromPage(page, reapply, parked);
        std::uint16_t now = wanted;
        if (target != 0) {
            if (!PlaceMasterItemsOnPage(page, wanted, kept, parked)) {
                now = old;
                ok = false;  // no scratch room: the page keeps its master
            }
        } else if (kept) {
            if (kept == CurrentItem) SetCurrentItem(nullptr);
            DisposeItem(kept, true);
        }
        entry = EntryOf(page);
        if (SpreadRecord* spread = MasterSpread(now)) {
            const std::int16_t side = SideFor(spread, page.column);
            const PageEntry* masterPage = GetPageEntry(spread, side);
            CopyMasterGuides(entry, masterPage, ColumnOffset(page, spread, side));
            if (!MarginsEqual(entry, masterPage)) {
                CopyMargins(entry, masterPage);
                InvalidateSpread(GetItemSpreadIndex(page.spread));  // its margin guides move
            }
            CopyMasterPageData(entry, masterPage);
        }
        entry->master = now;
        entry->pageFlags &= static_cast<std::uint16_t>(~kPageSideChanged);
        // Records no copy took on this page are let go.
        FreeParkedRecords(reuse);
    }
    UpdatePageSideFlags();
    DeferComposition = saved;
    if (recompose) RequestTextReflow(0);
    return ok;
}

bool AddMasterPage(bool withAutomaticTextBox) {
    if (!CurrentDocument || MasterCount() >= kMaxMasterSpreads) return false;
    const auto base = static_cast<std::int16_t>(Settings().newPageMaster);
    SpreadRecord* baseSpread = base >= 1 ? MasterSpread(base) : nullptr;
    if (base >= 1 && !baseSpread) return false;
    if (!CheckScratchSpace(baseSpread ? EstimateItemDataSize(baseSpread, true, true, false) : 324)) return false;
    const bool facing = baseSpread ? CountSpreadPages(baseSpread) > 1 : base == -2;
    const std::int32_t position = MasterCount();
    const std::int32_t total = CountSpreadListEntries();
    const std::int32_t pages = facing ? 2 : 1;
    const std::int32_t boxes = Settings().masterPageCount;
    if (!ResizeHandle(CurrentDocument->spreadList, (total + 1) * static_cast<std::int32_t>(sizeof(ItemRef)))) return false;
    if (!ResizeHandle(CurrentDocument->masterTextBoxes, (boxes + pages) * static_cast<std::int32_t>(sizeof(ItemRef)))) {
        ResizeHandle(CurrentDocument->spreadList, total * static_cast<std::int32_t>(sizeof(ItemRef)));
        return false;
    }
    std::memset(DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes) + boxes, 0,
                static_cast<std::size_t>(pages) * sizeof(ItemRef));
    Settings().masterSpreadCount++;
    SpreadRecord* spread = nullptr;
    TextBoxRecord* automatic[2] = {nullptr, nullptr};
    if (baseSpread) {
        // A duplicate is copied as spreads are copied between documents:
        // its chains are held as numbers and relinked among the copies.
        ItemRecord* record = nullptr;
        if (DuplicateItemRecord(CurrentDocumentSlot, CurrentDocumentSlot, baseSpread, &record) == 0) spread = AsSpread(record);
        if (spread && !CopySpreadItems(CurrentDocumentSlot, baseSpread, CurrentDocumentSlot, spread, &automatic[0],
                                       &automatic[1])) {
            DisposeSpreadRecord(spread);
            spread = nullptr;
        }
    } else {
        const Fixed width = 2 * Settings().pageOffset[0] + pages * PageWidth() + kSpreadSlack;
        spread = NewSpreadRecord(Settings().spreadHeight, width, static_cast<std::int16_t>(position), facing, false);
    }
    if (!spread) {
        Settings().masterSpreadCount--;
        ResizeHandle(CurrentDocument->spreadList, total * static_cast<std::int32_t>(sizeof(ItemRef)));
        ResizeHandle(CurrentDocument->masterTextBoxes, boxes * static_cast<std::int32_t>(sizeof(ItemRef)));
        return false;
    }
    auto* list = DerefHandleAs<ItemRef>(CurrentDocument->spreadList);
    std::memmove(list + position + 1, list + position, static_cast<std::size_t>(total - position) * sizeof(ItemRef));
    list[position] = RefOf(spread);
    for (std::int32_t i = 0; i < CountSpreadPages(spread); i++) GetPageEntry(spread, i)->master = kMasterSpreadPage;
    Settings().masterPageCount = static_cast<std::uint16_t>(boxes + pages);
    PageArrayHeader* header = GetPageArrayHeader(spread);
    header->masterOrdinal = static_cast<std::uint8_t>(MasterCount() - 2);
    header->prefixNumber = 0;
    header->prefixNumber = NextFreeMasterPrefixNumber();
    const std::uint8_t savedView = CurrentDocument->masterView;
    CurrentDocument->masterView = 0;
    RenumberPages();
    CurrentDocument->masterView = savedView;
    if (baseSpread) {
        // The duplicates of the base's automatic text boxes are the new master's.
        for (std::int16_t side = 0; side < pages; side++) {
            TextBoxRecord* box = automatic[side];
            if (!box) continue;
            box->autoTextFlags = static_cast<std::uint16_t>((box->autoTextFlags & ~0x0003) | 0x0002 | (side == 1 ? 0x0001 : 0));
            DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[spread->firstPageNumber + side - 1] = RefOf(box);
        }
    } else if (withAutomaticTextBox) {
        for (std::int16_t side = 0; side < pages; side++) {
            MakeAutomaticTextBox(spread, spread->firstPageNumber, static_cast<std::int16_t>(position), side, facing,
                                 Settings().columns, Settings().gutter);
        }
        RequestTextReflow(0);
    }
    FillMasterPageMenu(-1);
    InvalidateLayoutPalette();
    // Renumbering counted the current item's spread as outside master view;
    // a master spread's index in master view is that plus the master count.
    if (CurrentItem && CurrentDocument->currentSpread <= 0) {
        CurrentDocument->currentSpread = static_cast<std::int16_t>(CurrentDocument->currentSpread + MasterCount());
    }
    MarkDocumentModified();
    return true;
}

bool DeleteMasterPage(std::int16_t masterArgument) {
    if (!CurrentDocument) return false;
    const bool recompose = masterArgument < 0;
    const std::int16_t master = static_cast<std::int16_t>(recompose ? -masterArgument : masterArgument);
    // The blank masters stay, whoever asks: every page can fall back on them.
    if (master <= kMasterBlankFacing || master > MasterCount()) return false;
    SpreadRecord* spread = MasterSpread(master);
    const bool facing = CountSpreadPages(spread) > 1;
    const std::uint8_t savedView = CurrentDocument->masterView;
    CurrentDocument->masterView = 0;
    std::int16_t first = 0, last = 0, count = 0;
    for (const PageRef& page : DocumentPages()) {
        if (EntryOf(page)->master != master) continue;
        if (first == 0) first = page.number;
        last = page.number;
        count++;
    }
    if (count > 0) ApplyMasterToPages(0, first, last, count);
    const std::int32_t pages = CountSpreadPages(spread);
    const std::int32_t firstBox = spread->firstPageNumber - 1;
    const bool saved = DeferComposition;
    DeferComposition = true;
    if (CurrentItem && CurrentItem->spread == RefOf(spread)) SetCurrentItem(nullptr);
    DisposeItem(spread, true);
    DeferComposition = saved;
    auto* boxes = DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes);
    const std::int32_t boxCount = GetHandleSize(CurrentDocument->masterTextBoxes) / 4;
    if (boxes && firstBox + pages <= boxCount) {
        std::memmove(boxes + firstBox, boxes + firstBox + pages,
                     static_cast<std::size_t>(boxCount - firstBox - pages) * sizeof(ItemRef));
        ResizeHandle(CurrentDocument->masterTextBoxes, (boxCount - pages) * 4);
    }
    const std::int32_t total = CountSpreadListEntries();
    auto* list = DerefHandleAs<ItemRef>(CurrentDocument->spreadList);
    std::memmove(list + master - 1, list + master, static_cast<std::size_t>(total - master) * sizeof(ItemRef));
    ResizeHandle(CurrentDocument->spreadList, (total - 1) * static_cast<std::int32_t>(sizeof(ItemRef)));
    Settings().masterSpreadCount--;
    Settings().masterPageCount = static_cast<std::uint16_t>(Settings().masterPageCount - pages);
    for (const PageRef& page : DocumentPages()) {
        PageEntry* entry = EntryOf(page);
        if (entry->master == master) entry->master = facing ? kMasterBlankFacing : kMasterBlankSingle;
        else if (entry->master > master && entry->master != kMasterSpreadPage) entry->master--;
    }
    // Later masters move up one: their ordinals follow.
    for (std::int32_t m = master; m <= MasterCount(); m++) {
        PageArrayHeader* header = GetPageArrayHeader(MasterSpread(m));
        if (header && header->masterOrdinal > 0) header->masterOrdinal = static_cast<std::uint8_t>(m - 2);
    }
    if (static_cast<std::int16_t>(Settings().newPageMaster) >= master) Settings().newPageMaster--;
    if (CurrentDocument->shownMasterPage >= master && CurrentDocument->shownMasterPage > 0) {
        CurrentDocument->shownMasterPage--;
    }
    RenumberPages();
    CurrentDocument->masterView = savedView;
    FillMasterPageMenu(-1);
    InvalidateLayoutPalette();
    if (recompose) RequestTextReflow(0);
    MarkDocumentModified();
    return true;
}

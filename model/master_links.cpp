#include "model/master_links.h"

#include "model/document.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/item_placement.h"
#include "model/item_rewrap.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/text_records.h"
#include "ui/pending_error.h"

bool ItemReachesLeftOfPage(ItemRecord* item, std::uint16_t pageNumber) {
    if (!item || !CurrentDocument) return false;
    PageLocation location;
    const PageEntry* page = nullptr;
    if (pageNumber == 0) {
        LocateItemPage(&location, item, true);
        if (location.pageNumber == 0 || location.pageNumber >= kOnNoPage) return false;
        page = GetPageEntry(SpreadAt(item->spread), location.pageIndex);
    } else {
        if (pageNumber >= kOnNoPage) return false;
        page = FindPageEntry(static_cast<std::int16_t>(pageNumber), false);
    }
    if (!page) return false;
    FixedRect bounds;
    GetItemGeometryBounds(item, &bounds);
    OffsetFixedRect(bounds, -kFixedOne, -kFixedOne);
    return page->rect.left > bounds.left;
}

void UpdateMasterItemEdgeFlag(ItemRecord* item, std::uint16_t pageNumber) {
    if (!item || !CurrentDocument) return;
    if (item->masterItemNumber != 0 || CurrentDocument->masterView) {
        const bool reaches = pageNumber < kOnNoPage && ItemReachesLeftOfPage(item, pageNumber);
        item->flags = static_cast<std::uint16_t>(reaches ? item->flags | kItemFlagMasterLeftEdge
                                                         : item->flags & ~kItemFlagMasterLeftEdge);
    }
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = 0; i < group->memberCount; i++) UpdateMasterItemEdgeFlag(GetGroupMember(group, i), pageNumber);
    }
}

void ClearMasterItemLink(ItemRecord* item) {
    if (!item) return;
    item->masterItemNumber = 0;
    item->flags &= static_cast<std::uint16_t>(~kItemFlagMasterLeftEdge);
    if (TextBoxRecord* box = AsTextBox(item)) {
        ItemRecord* cursor = GetPreviousItem(box, false);
        for (int i = 0; i < box->anchoredCount && cursor; i++) {
            ItemRecord* before = GetPreviousItem(cursor, true);
            if (cursor->anchorId != 0) ClearMasterItemLink(cursor);
            cursor = before;
        }
    }
    if (GroupRecord* group = AsGroup(item)) {
        const GroupMembers members(group);
        for (std::int16_t i = 0; i < members.Count(); i++) ClearMasterItemLink(members[i]);
    }
}

bool IsItemOffPage(ItemRecord* item, std::uint16_t pageNumber) {
    if (!item || pageNumber < 1 || pageNumber > kMaxDocumentPages) return true;
    PageLocation location;
    LocatePage(&location, static_cast<std::int16_t>(pageNumber), false);
    if (location.pageNumber != pageNumber || GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex)) !=
                                                 SpreadAt(item->spread)) {
        return true;
    }
    const PageEntry* page = GetPageEntry(SpreadAt(item->spread), location.pageIndex);
    FixedRect bounds;
    GetItemGeometryBounds(item, &bounds);
    OffsetFixedRect(bounds, -kFixedOne, -kFixedOne);
    return !IntersectFixedRects(bounds, page->rect, nullptr);
}

std::int32_t GetFramePixelWidth(const ItemRecord* item) {
    if (!item) return 0;
    const bool userDocument = CurrentDocument && CurrentDocument != ClipboardDocument;
    const Fixed scale = userDocument ? CurrentDocument->settings.viewScale : kFixedOne;
    const std::int64_t width = scale != kFixedOne && scale != 0
                                   ? (static_cast<std::int64_t>(item->frameWidth) * scale) >> 16
                                   : item->frameWidth;
    return static_cast<std::int32_t>((width + kFixedHalf) >> 16);
}

bool NudgeCurrentItem(Fixed dh, Fixed dv) { return MoveItemOnPage(CurrentItem, dh, dv); }

bool MoveItemOnPage(ItemRecord* item, Fixed dh, Fixed dv) {
    if (!item) return false;
    const bool selected = item == CurrentItem;
    PageLocation before;
    LocateItemPage(&before, item, true);
    SaveItemGeometry(item, true);
    MoveItemWithGroup(item, dh, dv, true);
    PlacementCheck check;
    BeginPlacementCheck(item, kPlacementMove, &check, nullptr);
    const std::uint16_t result = CheckItemPlacement(item, &check, false);
    EndPlacementCheck(&check);
    RestoreItemGeometry();
    FreeItemGeometrySnapshot();
    if (result != 0) {
        SystemBeep();
        return false;
    }
    SaveItemGeometry(item, true);
    KeepGeometrySnapshotForUndo(true);
    FreeItemGeometrySnapshot();
    ShapeRegion wrapped;
    GetItemUpdateRegion(item, &wrapped);
    // The highlight and marks are taken away where the item stood and
    // drawn where it goes.
    if (selected) MarkSelectedItem(item, false);
    InvalidateItem(item, 3, false);
    MoveItemWithGroup(item, dh, dv, true);
    if (TextBoxRecord* box = AsTextBox(item)) MoveAllAnchoredItemsBy(box, dh, dv);
    FollowMasterLinkAfterChange(item, before.pageNumber);
    InvalidateItem(item, 16, true);
    InvalidateItemAndWrap(item, &wrapped, false);
    DisposeShapeRegion(&wrapped);
    if (selected) MarkSelectedItem(item, true);
    MarkDocumentModified();
    return true;
}

namespace {

std::int32_t ItemDataSize(ItemRecord* item, bool wholePages, bool continuingBoxes) {
    if (PictureBoxRecord* picture = AsPictureBox(item)) {
        const std::int32_t size = GetHandleSize(LoadPictureData(picture));
        return size > 0 ? (size + 255) / 252 * 256 : 0;
    }
    if (TextBoxRecord* box = AsTextBox(item)) {
        if (box->previousBox != kNoItem && !continuingBoxes) return 0;
        const StoryRecord* story = DerefStory(box->content);
        if (!story) return 0;
        // The text, as whole pages of the file or as the story's own pages,
        // and its character and paragraph runs.
        const std::int32_t text = wholePages ? (story->length + kTextPageSize - 1) / kTextPageSize * kTextPageSize
                                             : story->pageCount * kTextPageSize;
        return text + GetHandleSize(story->charRuns) + GetHandleSize(story->paraRuns);
    }
    if (GroupRecord* group = AsGroup(item)) {
        std::int32_t total = 0;
        for (std::int16_t i = 0; i < group->memberCount; i++) {
            total += ItemDataSize(GetGroupMember(group, i), wholePages, continuingBoxes);
        }
        return total;
    }
    return 0;
}

}  // namespace

std::int32_t EstimateItemDataSize(ItemRecord* item, bool wholePages, bool descend, bool continuingBoxes) {
    if (!item) return 0;
    if (SpreadRecord* spread = AsSpread(item); spread && descend) {
        std::int32_t total = 0;
        for (ItemRecord* cursor = GetNextItem(spread, true); cursor; cursor = GetNextItem(cursor, true)) {
            total += ItemDataSize(cursor, wholePages, continuingBoxes);
        }
        return total;
    }
    if (item->kind == kItemGroup && !descend) return 0;
    return ItemDataSize(item, wholePages, continuingBoxes);
}

void OffsetLineEndPoints(ItemRecord* line, Fixed dh, Fixed dv) {
    if (!line || !ShapeInMask(line->shape, kStraightLineMask)) return;
    for (FixedPoint& end : line->geometry.ends) {
        end.h += dh;
        end.v += dv;
    }
    InvalidateItemCaches(line, 0x0100);
}

void GetLineViewRect(const ItemRecord* line, ShortPoint* topLeft, ShortPoint* bottomRight) {
    if (!line) return;
    const FixedRect rect = {line->geometry.ends[0].v, line->geometry.ends[0].h, line->geometry.ends[1].v,
                            line->geometry.ends[1].h};
    ShortRect view;
    MapFixedRectToView(rect, view);
    *topLeft = {view.left, view.top};
    *bottomRight = {view.right, view.bottom};
}

void FollowMasterLinkAfterChange(ItemRecord* item, std::uint16_t pageBefore) {
    PageLocation after;
    LocateItemPage(&after, item, true);
    ItemRecord* outer = GetOutermostGroup(item);
    if (after.pageNumber != pageBefore && IsItemOffPage(outer, pageBefore)) {
        ClearMasterItemLink(outer);
    } else {
        UpdateMasterItemEdgeFlag(outer, pageBefore);
    }
}

namespace {

Handle gMasterPageLists[2] = {};
std::int16_t gMasterPageListIndex = -1;

}  // namespace

void InitMasterPageLists() {
    FreeMasterPageLists();
    for (Handle& list : gMasterPageLists) list = AllocateHandle(0);
    gMasterPageListIndex = -1;
}

Handle GetMasterPageList(int which) { return which == 0 || which == 1 ? gMasterPageLists[which] : kNoHandle; }
std::int16_t GetMasterPageListIndex() { return gMasterPageListIndex; }

void FreeMasterPageLists() {
    for (Handle& list : gMasterPageLists) DisposeHandleAndClear(&list);
    gMasterPageListIndex = -1;
}

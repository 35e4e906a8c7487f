#include "model/master_links.h"

#include "geometry/model_services_geometry.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/spread.h"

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
    GetItemBounds(item, &bounds, false, 0);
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
        for (std::int16_t i = 0; i < group->memberCount; i++) ClearMasterItemLink(GetGroupMember(group, i));
    }
}

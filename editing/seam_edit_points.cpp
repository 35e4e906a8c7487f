#include "editing/seam_edit_points.h"

#include "editing/track_record.h"
#include "model/geometry_snapshot.h"

#include "geometry/items/fixed_geometry.h"
#include "geometry/items/item_caches.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/group.h"

#include <cstring>

void DiscardRunaroundPath(ItemRecord* item) {
    if (!item) return;
    DisposePathAndClear(&item->runaroundPath);
    FreeRunaroundCache(item);
}

bool PlaceNewItem(ItemRecord* scratch, ItemRecord* current) {
    (void)current;
    if (!scratch || !CurrentDocument) return false;
    ItemRecord* spread = ItemAt(scratch->spread);
    if (!spread) return false;
    ItemRecord* item = AllocItemRecord(scratch->kind, true);
    if (!item) return false;
    // The new item takes the scratch item's record and the data it owns;
    // the caches are let go first, so that the two share none.
    FreeItemShapeCaches(scratch);
    FreeRunaroundCache(scratch);
    InvalidateItemCaches(scratch, 0x81FF);
    std::memcpy(static_cast<void*>(item), scratch, static_cast<std::size_t>(kItemRecordSize[scratch->kind]));
    scratch->geometry.path = kNoHandle;
    scratch->runaroundPath = kNoHandle;
    if (PictureBoxRecord* box = AsPictureBox(scratch)) box->clippingPath = kNoHandle;
    item->next = kNoItem;
    // In no list yet, whatever the scratch item's flags said.
    item->flags |= kItemFlagUnlinked;
    item->itemNumber = ++CurrentDocument->settings.itemCounter;
    item->itemFlags &= static_cast<std::uint16_t>(~kItemBusy);
    RelinkItemAfter(item, spread);
    InvalidateItemCaches(item, 0x81FF);
    if (scratch == ToolScratchItem) DisposeItemCopy();
    SetCurrentItem(item);
    InvalidateItem(item, 0, true);
    return true;
}

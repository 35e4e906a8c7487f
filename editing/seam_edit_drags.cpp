#include "editing/seam_edit_drags.h"

#include "geometry/items/item_bounds.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_invalidation.h"
#include "model/item_transfer.h"
#include "model/selection.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "files/item_rendering.h"
#include "shell/spread_painting.h"

Handle FeedbackImage = kNoHandle;
bool ItemImageRendering = false;
bool PasteAtDropPoint = false;
FixedPoint PasteDropPoint{0, 0};

void PasteItemsFromSpread(std::int16_t sourceSlot, std::int16_t, ItemRecord* item) {
    const bool atDrop = PasteAtDropPoint;
    PasteAtDropPoint = false;
    ItemRecord* spread = CurrentItem;
    if (!item || !spread || spread->kind != kItemSpread || CurrentDocumentSlot < 0) return;
    ItemRecord* copy = CopyItemToDocument(sourceSlot, item, CurrentDocumentSlot, spread);
    if (!copy) return;
    if (atDrop) {
        // The copy's bounds take their top-left corner one point in from
        // the drop point, where the other document's feedback showed it.
        FixedRect bounds;
        GetItemBounds(copy, &bounds, false, 0);
        MoveItemWithGroup(copy, PasteDropPoint.h + kFixedOne - bounds.left, PasteDropPoint.v + kFixedOne - bounds.top, true);
    }
    CurrentItem = nullptr;
    SelectItem(copy);
    InvalidateItem(copy, 1, true);
}

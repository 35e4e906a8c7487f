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

Handle RenderItemsOffscreen(ItemRecord* item, const void*, Fixed, const void*, std::uint32_t, std::uint32_t) {
    GraphicsPort* port = CurrentPort();
    if (!item || !port || !port->pixelMap) return kNoHandle;
    ShortRect rect;
    GetItemScreenRect(item, &rect, true, kBoundsWithTextOrClip);
    if (rect.right <= rect.left || rect.bottom <= rect.top) return kNoHandle;
    Handle buffer = NewOffscreenBuffer(kFormatMarked, PackPoint(rect.left, rect.top), PackPoint(rect.right, rect.bottom), 2,
                                       kNoHandle, false, 0, nullptr);
    if (buffer == kNoHandle) return kNoHandle;
    PixelMapRecord* const saved = port->pixelMap;
    sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(clip);
    SetPortPixelMap(LockOffscreenBuffer(buffer));
    ClipToShortRect(rect);
    EraseShortRect(rect);
    const bool was = ItemImageRendering;
    ItemImageRendering = true;
    DrawItemsInArea(item, rect, 0, nullptr);
    ItemImageRendering = was;
    SetPortPixelMap(port->ownPixelMap && saved == DerefHandleAs<PixelMapRecord>(port->ownPixelMap) ? nullptr : saved);
    SetClipRegion(clip);
    sys::DeleteDrawingObject(clip);
    UnlockOffscreenBuffer(buffer);
    return buffer;
}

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

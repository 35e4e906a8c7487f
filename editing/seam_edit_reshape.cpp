#include "editing/seam_edit_reshape.h"

#include "editing/content_scaling.h"
#include "files/item_rendering.h"
#include "model/group.h"
#include "model/item_invalidation.h"
#include "text/reflow.h"

namespace {
ItemRecord* gUndoItemCopy = nullptr;
}  // namespace

void KeepUndoItemCopy(ItemRecord* item) {
    DropUndoItemCopy();
    gUndoItemCopy = NewContentReference(item);
}

ItemRecord* GetUndoItemCopy() { return gUndoItemCopy; }

void DropUndoItemCopy() {
    DisposeContentReference(gUndoItemCopy);
    gUndoItemCopy = nullptr;
}

void GetItemUpdateRegion(ItemRecord* item, ShapeRegion* out) {
    if (out) *out = TakeWrapArea(item);
}

void RedrawChangedItem(ItemRecord* item, std::uint16_t, const ShapeRegion* oldArea, bool reflowNow) {
    if (!item) return;
    InvalidateItem(item, 0, item->kind == kItemTextBox || item->kind == kItemGroup);
    // The rewrap disposes of the area it is given: it gets a copy.
    ShapeRegion old = oldArea ? DuplicateShapeRegion(*oldArea) : ShapeRegion{};
    InvalidateItemAndWrap(item, &old);
    DisposeShapeRegion(&old);
    if (reflowNow) ReflowChangedText(0);
}

void SetItemDragMark(ItemRecord* item, std::int16_t mark) {
    if (!item) return;
    if (mark) item->cacheFlags |= kCacheDragMark;
    else item->cacheFlags = static_cast<std::uint16_t>(item->cacheFlags & ~kCacheDragMark);
    if (GroupRecord* group = AsGroup(item)) {
        for (std::int16_t i = 0; i < group->memberCount; i++) SetItemDragMark(GetGroupMember(group, i), mark);
    }
}

void UpdateMeasurements(std::int16_t) {}

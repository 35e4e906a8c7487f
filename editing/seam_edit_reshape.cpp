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


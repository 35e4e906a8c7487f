#include "editing/seam_edit_reshape.h"

#include "editing/content_scaling.h"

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

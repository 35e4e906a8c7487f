#include "editing/seam_edit_undo.h"

#include "editing/undo_state.h"
#include "model/undo_recording.h"
#include "text/undo_record.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_delete.h"
#include "platform/memory.h"
#include "text/story.h"

#include <utility>

// The item is recorded for Item Deletion undo while it still stands; its
// content goes to the undo state (a lone text box's story with the copy, a
// picture or a module item's content into the content slots) so that the
// document model's deletion does not free it. A refused deletion gives the
// content back and drops the state.
bool DeleteItemWithUndoRecord(ItemRecord* item) {
    if (!item) return false;
    if (item != CurrentItem) SetCurrentItem(item);
    PrepareUndo(kUndoItemDeletion);
    auto* copy = DerefHandleAs<ItemRecord>(UndoState.itemCopy);
    if (!copy) return DeleteItem(item);
    TextBoxRecord* box = AsTextBox(item);
    const bool loneBox = box && box->nextBox == kNoItem && box->previousBox == kNoItem;
    if (loneBox) item->content = NewStory(CurrentDocumentSlot);
    if (PictureBoxRecord* picture = AsPictureBox(item)) {
        UndoState.contentSlots[0] = std::exchange(picture->content, kNoHandle);
        UndoState.contentSlots[1] = std::exchange(picture->pictureRecord, kNoHandle);
        UndoState.contentSlots[2] = std::exchange(picture->contentTaggedData, kNoHandle);
    } else if (item->kind == kItemModule) {
        UndoState.contentSlots[0] = std::exchange(item->content, kNoHandle);
    }
    if (DeleteItem(item)) return true;
    copy = DerefHandleAs<ItemRecord>(UndoState.itemCopy);
    if (loneBox) {
        DisposeStory(item->content);
        item->content = std::exchange(copy->content, kNoHandle);
    }
    if (PictureBoxRecord* picture = AsPictureBox(item)) {
        picture->content = std::exchange(UndoState.contentSlots[0], kNoHandle);
        picture->pictureRecord = std::exchange(UndoState.contentSlots[1], kNoHandle);
        picture->contentTaggedData = std::exchange(UndoState.contentSlots[2], kNoHandle);
    } else if (item->kind == kItemModule) {
        item->content = std::exchange(UndoState.contentSlots[0], kNoHandle);
    }
    PrepareUndo(kUndoNothing);
    return false;
}

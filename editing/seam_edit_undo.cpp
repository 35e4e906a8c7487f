#include "editing/seam_edit_undo.h"

#include "editing/undo_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_delete.h"

// The commands below belong to the Edit and Item menus; until they exist,
// Redo of their kinds leaves the document as it is.
void CutCommand() {}
void DeleteCommand() {}
void PasteItemsIntoText() {}
void PasteItemsFromSpread(std::int16_t, std::int16_t, ItemRecord*) {}
void PasteContentFromClipboard() {}
void DoMergeCommand(std::int16_t) {}
void DoSplitCommand(std::int16_t) {}
void DuplicateSelectedItems(ItemRecord*, std::int16_t) {}
void TextToBezierBox(bool) {}

// The item is recorded for Item Deletion undo while it still stands, then
// deleted by the document model (which keeps the copy and the deletion
// record that Undo puts back); a refused deletion drops the state.
void DeleteItemWithUndoRecord(ItemRecord* item) {
    if (!item) return;
    if (item != CurrentItem) SetCurrentItem(item);
    PrepareUndo(kUndoItemDeletion);
    if (!DeleteItem(item)) PrepareUndo(kUndoNothing);
}

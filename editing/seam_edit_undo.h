// Least versions of the Edit commands and item commands that Redo repeats,
// until the commands themselves are built: each does the least that lets
// Undo and Redo run (see the .cpp).
#pragma once

#include <cstdint>

#include "model/item.h"

// Edit > Cut and Edit > Delete of the current selection.
void CutCommand();
void DeleteCommand();
// Paste again: the clipboard's items anchored in text, the items of a
// spread of a document pasted into the current one, or the clipboard's
// content pasted into the current box.
void PasteItemsIntoText();
void PasteItemsFromSpread(std::int16_t sourceSlot, std::int16_t spreadIndex, ItemRecord* item);
void PasteContentFromClipboard();
// Deletes the item with Item Deletion undo.
void DeleteItemWithUndoRecord(ItemRecord* item);
void DoMergeCommand(std::int16_t parameter);
void DoSplitCommand(std::int16_t parameter);
void DuplicateSelectedItems(ItemRecord* item, std::int16_t count);
void TextToBezierBox(bool anchored);

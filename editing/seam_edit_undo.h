// Least versions of the Edit commands and item commands that Redo repeats,
// until the commands themselves are built: each does the least that lets
// Undo and Redo run (see the .cpp).
#pragma once

#include <cstdint>

#include "editing/clipboard_document.h"
#include "editing/duplicate.h"
#include "editing/edit_commands.h"
#include "editing/seam_edit_clip.h"
#include "model/item.h"

// Deletes the item with Item Deletion undo.
void DeleteItemWithUndoRecord(ItemRecord* item);
void DoMergeCommand(std::int16_t parameter);
void DoSplitCommand(std::int16_t parameter);
void TextToBezierBox(bool anchored);

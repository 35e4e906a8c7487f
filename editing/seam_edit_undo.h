// The deletion of an item with its undo record.
#pragma once

#include <cstdint>

#include "editing/clipboard_document.h"
#include "editing/duplicate.h"
#include "editing/edit_commands.h"
#include "editing/seam_edit_clip.h"
#include "model/item.h"

// Deletes the item with Item Deletion undo; false when the deletion was
// refused (by the user or a module) and nothing changed.
bool DeleteItemWithUndoRecord(ItemRecord* item);

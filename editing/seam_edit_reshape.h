// The least of the undo state that reshaping needs until undo keeps its own
// copy of the item: the undo copy, the current item as it was when its
// geometry change was recorded. Content scaling derives from it and
// restoring content copies from it.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "model/item.h"

// Takes the copy of the item (the previous copy goes); called right after
// the undo state of a geometry change is recorded.
void KeepUndoItemCopy(ItemRecord* item);
// The copy, or null when none was taken or memory ran out.
ItemRecord* GetUndoItemCopy();
// Lets the copy go.
void DropUndoItemCopy();

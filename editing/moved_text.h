// Whether moving an item changes the composition of text: the drag of the
// selection asks it after a move to decide whether the text it touched is
// recomposed at once.
#pragma once

#include "model/item.h"

// True when the item is, or holds, a text box whose text depends on where
// the box stands: chained boxes, page numbers, anchored items, paragraphs
// placed by position, or an item with runaround in front of it.
bool DoesMoveAffectText(ItemRecord* item);
// True when a shown item with runaround lies in front of the text box and
// overlaps its content area.
bool HasRunaroundItemInFront(ItemRecord* box);

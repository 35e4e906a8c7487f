// Copying one item, or a group with everything inside it, from one open
// document into a spread of another (or the same) document: the clipboard,
// the undo copy of a deletion, dragging between windows and Duplicate use it.
#pragma once

#include <cstdint>

#include "model/item.h"

// target: a spread (the copy goes to its front) or an item of the target
// spread behind which the copy goes. The copy, or nullptr when there was no
// scratch room or memory (nothing is copied then).
ItemRecord* CopyItemToDocument(std::int16_t sourceSlot, ItemRecord* item, std::int16_t targetSlot, ItemRecord* target);

// Copying one item into a spread of an open document, with the chain-link
// marks, show-mode mark and merging of colours and styles that the item
// editing layer adds to the record copy. That layer installs it at start-up;
// page insertion and master page application copy their items through it.
// insertAfter: the item behind which the copy goes, or a spread (its front).
// keepChain: a text box keeps its chain links (held as numbers by the
// caller) for the caller to relink. The copy, or nullptr when none was made.
struct ItemTransferHooks {
    ItemRecord* (*transferItemToDocument)(std::int16_t sourceSlot, ItemRecord* item, std::int16_t targetSlot,
                                          ItemRecord* insertAfter, bool withDefaults, bool keepChain);
};
void SetItemTransferHooks(const ItemTransferHooks& hooks);
// Until the table is installed no item is copied (nullptr). textAlone: a
// text box's copy takes its text without the items anchored in it, which
// the caller copies itself (CopyAnchoredItemsInto).
ItemRecord* TransferItemThroughHooks(std::int16_t sourceSlot, ItemRecord* item, std::int16_t targetSlot,
                                     ItemRecord* insertAfter, bool withDefaults, bool keepChain,
                                     bool textAlone = false);

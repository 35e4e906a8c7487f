// New items as the creating tools make them, for the code below the tools
// that makes an item itself: a record filled from a tool's default (a kind
// change, a table's cells, a conversion), the settings of the text box tool
// for an automatic text box, and a finished scratch item added to the
// current document. The tools (shell/new_items.h) install what each one
// does; until they do, records are left as they are and nothing is added.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"

struct NewItemHooks {
    // Fills an item record for a tool at a point, and its first geometry.
    void (*initItemFromToolDefaults)(ItemRecord* item, Fixed v, Fixed h, std::int16_t tool) = nullptr;
    // The text box tool's settings on a box made without it; its kind and shape stay.
    void (*applyTextBoxToolDefaults)(TextBoxRecord* box) = nullptr;
    // The scratch item becomes a selected item of the current document; false
    // when it could not.
    bool (*addNewItemToDocument)(ItemRecord* item, ItemRecord* parent) = nullptr;
};
// An installer takes the hooks, sets its own and puts them back.
NewItemHooks GetNewItemHooks();
void SetNewItemHooks(const NewItemHooks& hooks);

// The requests, each through its hook.
void InitItemForTool(ItemRecord* item, Fixed v, Fixed h, std::int16_t tool);
void ApplyTextBoxToolSettings(TextBoxRecord* box);
bool AddScratchItemToDocument(ItemRecord* item, ItemRecord* parent);

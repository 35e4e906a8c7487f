#include "model/new_item_hooks.h"

namespace {
NewItemHooks Hooks;
}  // namespace

NewItemHooks GetNewItemHooks() { return Hooks; }
void SetNewItemHooks(const NewItemHooks& hooks) { Hooks = hooks; }

void InitItemForTool(ItemRecord* item, Fixed v, Fixed h, std::int16_t tool) {
    if (Hooks.initItemFromToolDefaults) Hooks.initItemFromToolDefaults(item, v, h, tool);
}

void ApplyTextBoxToolSettings(TextBoxRecord* box) {
    if (Hooks.applyTextBoxToolDefaults) Hooks.applyTextBoxToolDefaults(box);
}

bool AddScratchItemToDocument(ItemRecord* item, ItemRecord* parent) {
    return Hooks.addNewItemToDocument && Hooks.addNewItemToDocument(item, parent);
}

#include "model/module_item_events.h"

#include "callbacks/callback_registry.h"

void SendModuleItemEvent(std::int16_t callback, ItemRecord* item) {
    ModuleItemWindowRecord record{callback, 0, item, {0, 0}};
    DispatchModuleCallback(kTargetEveryone, callback, &record);
}

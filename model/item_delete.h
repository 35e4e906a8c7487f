// Item > Delete: deleting an item (a table cell stands for its table) after
// the confirmation the deletion needs.
#pragma once

#include "model/item.h"
#include "platform/fixed.h"

constexpr std::int16_t kCallbackDeleteItemVeto = 62;
constexpr std::int16_t kAlertCaution = 513;

// true when the item was deleted; false when a module vetoed or the user
// cancelled (nothing is changed then, chain links included).
bool DeleteItem(ItemRecord* item);

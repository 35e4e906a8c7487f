// Item > Delete and the marquee selection: deleting the current item (a
// table cell stands for its table) after the confirmation the deletion
// needs, and selecting what a marquee rectangle touches (a permanent group
// once, however many of its members it touches).
#pragma once

#include "model/item.h"
#include "platform/fixed.h"

constexpr std::int16_t kCallbackDeleteItemVeto = 62;
constexpr std::int16_t kAlertCaution = 513;

// true when the item was deleted; false when a module vetoed or the user
// cancelled (nothing is changed then, chain links included).
bool DeleteItem(ItemRecord* item);
// Selects the top-level items of the spread that the rectangle touches;
// the current item becomes the one item or a temporary selection group.
void SelectItemsInRect(std::int16_t spreadIndex, const FixedRect& rect);

// Small tests on items that the tools and the content clicks share.
#pragma once

#include "model/item.h"

bool IsItemLocked(const ItemRecord* item);
// Both are text boxes and other is box itself or lies on box's chain,
// following the links forwards or backwards.
bool IsInSameTextChain(const ItemRecord* box, const ItemRecord* other);

// The least of the new-item services that point editing, picture moves and
// freehand drawing use until their own code lands: the runaround path
// dropped, and a drawn item placed in its spread.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "model/item.h"
#include "platform/fixed.h"
#include "platform/transform.h"

// Drops the item's runaround path so that it is made again from the
// clipping path it follows.
void DiscardRunaroundPath(ItemRecord* item);
// Makes the scratch item a new item of the current spread, in front of the
// others, and the current item; false when memory is out.
bool PlaceNewItem(ItemRecord* scratch, ItemRecord* current);

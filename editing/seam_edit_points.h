// The least of the picture services that point editing and picture moves
// use until their own code lands: the runaround path dropped.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "model/item.h"
#include "platform/fixed.h"
#include "platform/transform.h"

// Drops the item's runaround path so that it is made again from the
// clipping path it follows.
void DiscardRunaroundPath(ItemRecord* item);

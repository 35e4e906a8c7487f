// The first line of a text box as item geometry asks for it: the largest
// character size in it, and the ascent and descent it is set with, which
// give a text path's strip its height.
#pragma once

#include "model/item.h"
#include "platform/fixed.h"

// The largest character size of the box's first line; 0 without text.
Fixed GetFirstLineLargestSize(ItemRecord* box);
// The composed first line's ascent and descent; a box not composed yet takes
// them from the largest size in it (12 points when that is not known):
// three quarters above the baseline, one quarter below. False when the
// box's story is empty.
bool GetFirstLineExtent(ItemRecord* box, Fixed* ascent, Fixed* descent);

// Fills item geometry's first-line entries (geometry/items/item_services.h);
// done as the program loads.
void InstallFirstLineHooks();

// How items on a spread meet through their areas: the area a text box's
// text must avoid, what an item hides on screen and what of it the items in
// front leave visible, whether a change to an item can move text, and the
// selection handles of the current item. The stacking list starts with the
// frontmost item; anchored items are passed over in every walk here.
// Called by composition (wrap areas), item and text drawing, screen update
// and the editing tools.
#pragma once

#include <cstdint>

#include "geometry/paths/path_hit_test.h"
#include "geometry/regions/shape_region.h"
#include "model/item.h"

// Whether a change to the item can change the wrap of some text.
bool AffectsTextWrap(ItemRecord* item);
// Whether the item hides everything behind its area.
bool IsItemOpaque(ItemRecord* item);

// Selection handles.
void GetHandleScreenRect(const HandleHitRecord* hit, std::int16_t handleSize, ShortRect* out);
void DrawHandle(const HandleHitRecord* hit);

// Where a text link arrow leaves a box (atEnd false) or arrives at it.
void GetItemLinkPoint(ItemRecord* box, bool atEnd, FixedPoint* out);

// Items that modules ask to have anchored in text: the item made for a
// module is put on the text box's spread, before the box, and anchored at a
// text offset. Called by the numbered host functions.
#pragma once

#include <cstdint>

#include "model/item.h"

// The item made from a module's copy record anchored in the text box (null:
// the current text box) at the offset; null when refused: a group, a text
// box holding anchored items, a copy already anchored, a target that is no
// text box or is itself anchored, or text that cannot take the anchor.
ItemRecord* CreateAnchoredItemFromCopy(ItemRecord* made, TextBoxRecord* box, std::int32_t offset);

// Least versions of services the Edit commands call whose owners are not
// built yet: anchoring the item clipboard in text, pasting a picture from
// the system clipboard into a box and taking an anchored item out of its
// text.
#pragma once

#include <cstdint>

#include "model/item.h"

// Paste with items on the clipboard and the Content tool in a text box:
// records Paste undo and refuses (37, 46, 40) an item that cannot be
// anchored, dropping the undo state. The anchoring itself is the text's.
void PasteItemsIntoText();
// The picture paste of a picture box: the settings of a picture record on
// the system clipboard, when a valid one is there, go into the box.
void PastePictureFromClipboard(PictureBoxRecord* box);
// Removes an anchored item together with its anchor character.
void DeleteAnchoredItemFromText(ItemRecord* item);

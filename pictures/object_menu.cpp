#include "pictures/object_menu.h"

#include "model/document.h"
#include "model/item.h"
#include "ui/menu_utilities.h"

void AdjustObjectMenuEntries(sys::WindowHandle, sys::MenuHandle bar) {
    if (!bar) return;
    const bool pictureBox = CurrentDocumentSlot >= 0 && AsPictureBox(CurrentItem) != nullptr;
    EnableMenuEntry(bar, kCommandInsertObject, pictureBox);
    if (!pictureBox) EnableMenuEntry(bar, kCommandPasteSpecial, false);
    // No document holds a linked object, and no object has verbs.
    EnableMenuEntry(bar, kCommandLinks, false);
    EnableMenuEntry(bar, kCommandObject, false);
}

#include "pictures/object_menu.h"

#include "model/document.h"
#include "model/item.h"
#include "pictures/ole/ole_commands.h"
#include "pictures/ole/ole_objects.h"
#include "ui/menu_utilities.h"

void AdjustOleMenuItems(sys::WindowHandle, sys::MenuHandle bar) {
    if (!bar) return;
    const bool document = CurrentDocumentSlot >= 0 && CurrentDocument;
    PictureBoxRecord* box = document ? AsPictureBox(CurrentItem) : nullptr;
    if (!box) {
        EnableMenuEntry(bar, kCommandInsertObject, false);
        EnableMenuEntry(bar, kCommandPasteSpecial, false);
    } else {
        bool canPaste = false, canPasteSpecial = false, canLink = false;
        GetOleClipboardState(&canPaste, &canPasteSpecial, &canLink);
        if (canPaste) EnableMenuEntry(bar, kCommandPaste, true);
        EnableMenuEntry(bar, kCommandPasteSpecial, canPasteSpecial);
        EnableMenuEntry(bar, kCommandInsertObject, true);
    }
    // Not built: the verb menu of the current object; the entry stays greyed.
    EnableMenuEntry(bar, kCommandObject, false);
    EnableMenuEntry(bar, kCommandLinks, document && DocumentHasLinks(CurrentDocumentSlot));
}

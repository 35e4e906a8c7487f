#include "ui/menu_handle_table.h"

namespace {

sys::MenuHandle gSlots[kMenuSlotCount] = {};

// Only a sub-menu entry is taken out; the entry goes, the sub-menu stays.
void DetachSubMenuAt(sys::MenuHandle menu, int position) {
    if (menu != 0 && sys::GetSubMenu(menu, position) != 0)
        sys::RemoveMenuItem(menu, static_cast<std::uint32_t>(position), sys::kMenuByPosition);
}

}  // namespace

sys::MenuHandle GetMenuSlot(int slot) { return slot >= 0 && slot < kMenuSlotCount ? gSlots[slot] : 0; }

sys::MenuHandle* GetMenuSlotTable() { return gSlots; }

void SetMenuSlot(sys::MenuHandle menu, int position, int slot) {
    if (slot < 0 || slot >= kMenuSlotCount) return;
    gSlots[slot] = position < 0 ? menu : sys::GetSubMenu(menu, position);
}

void FreeStyleMenus() {
    const sys::MenuHandle popups = gSlots[kMenuSlotStylePopups];
    if (popups == 0 || !sys::IsMenu(popups)) return;
    const sys::MenuHandle picture = gSlots[kMenuSlotPictureStyle];
    const sys::MenuHandle line = gSlots[kMenuSlotLineStyle];
    DetachSubMenuAt(picture, 1);
    DetachSubMenuAt(picture, 0);
    DetachSubMenuAt(line, 4);
    DetachSubMenuAt(line, 3);
    sys::DestroyMenu(popups);
    gSlots[kMenuSlotStylePopups] = gSlots[kMenuSlotPictureStyle] = gSlots[kMenuSlotLineStyle] = 0;
}

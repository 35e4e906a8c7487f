// The menu handle table: one handle per menu-bar menu, per Style menu (text,
// picture, line) and per sub-menu, filled when the menus are built and read
// by menu adjustment, the command dispatcher and the host functions that
// hand menus to modules.
#pragma once

#include <cstdint>

#include "system/menu/menu.h"

enum MenuSlot : int {
    kMenuSlotStylePopups = 0,  // menu resource 2, holding the picture and line Style menus
    kMenuSlotFile = 1,
    kMenuSlotEdit = 2,
    kMenuSlotTextStyle = 3,
    kMenuSlotItem = 4,
    kMenuSlotPage = 5,
    kMenuSlotView = 6,
    kMenuSlotUtilities = 7,
    kMenuSlotWindow = 8,
    kMenuSlotHelp = 9,
    kMenuSlotPictureStyle = 10,
    kMenuSlotLineStyle = 11,
    kMenuSlotFont = 12,
    kMenuSlotColor = 13,  // shared by the three Style menus
    kMenuSlotShade = 14,  // likewise
    kMenuSlotSize = 15,
    kMenuSlotTypeStyle = 16,
    kMenuSlotAlignment = 17,
    kMenuSlotProgramLanguage = 18,
    kMenuSlotWidth = 20,
    kMenuSlotParagraphStyleSheet = 21,
    kMenuSlotLineStyleList = 22,
    kMenuSlotArrowheads = 23,
    kMenuSlotDisplay = 24,
    kMenuSlotShape = 25,
    kMenuSlotItemEdit = 26,
    kMenuSlotMerge = 27,
    kMenuSlotSplit = 28,
    kMenuSlotPointSegmentType = 29,
    kMenuSlotContent = 30,
    kMenuSlotPreferences = 31,
    kMenuSlotCheckSpelling = 32,
    kMenuSlotNew = 34,
    kMenuSlotCharacterStyleSheet = 35,
    kMenuSlotCount = 36,
};

sys::MenuHandle GetMenuSlot(int slot);  // 0 for an empty or unknown slot
// The table itself (kMenuSlotCount handles), which modules may read.
sys::MenuHandle* GetMenuSlotTable();
// Stores the sub-menu at the 0-based position of the menu in the slot, or the
// menu itself when the position is negative.
void SetMenuSlot(sys::MenuHandle menu, int position, int slot);

// Takes the shared Color and Shade sub-menus out of the picture Style menu
// (positions 1 and 0) and the line Style menu (positions 4 and 3) without
// destroying them, then destroys menu resource 2 with both Style menus and
// forgets the three slots. Nothing happens without the pop-up menu.
void FreeStyleMenus();

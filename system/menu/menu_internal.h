// The menu records behind the handles, shared by the menu files.
#pragma once

#include <string>
#include <vector>

#include "system/menu/menu.h"

namespace sys {

struct MenuEntry {
    uint32_t type = 0;   // kMenuType... bits
    uint32_t state = 0;  // kMenuGrayed, kMenuDisabled, kMenuChecked, kMenuHilite, kMenuDefault
    uint32_t id = 0;
    MenuHandle subMenu = 0;
    uint64_t itemData = 0;
    std::string text;
};

struct MenuRecord {
    bool popup = false;
    std::vector<MenuEntry> entries;
};

MenuRecord* FindMenuRecord(MenuHandle menu);

}  // namespace sys

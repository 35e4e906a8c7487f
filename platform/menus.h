// Menus: the menu bar and pop-up menus of the shell and the dialog
// framework, loaded from menu resources of the resource chain (so that the
// interface language module's menus win), and entry operations that address
// an entry by its command id or by its 1-based position. Entry texts are code
// page 1252. Offered unchanged to plug-in modules.
#pragma once

#include <cstdint>

#include "system/menu/menu.h"

constexpr int kMenuEntryTextSize = 256;

// The menu of resource type 4 with that id, or 0 when the resource is missing.
sys::MenuHandle LoadMenuResource(std::int16_t menuId);
// With byPosition set, item is a 1-based position (0 addresses nothing);
// otherwise a command id (sub-menus are searched too).
void CheckMenuEntry(sys::MenuHandle menu, std::int32_t item, bool checked, bool byPosition);
void GetMenuEntryText(sys::MenuHandle menu, std::int32_t item, char* text, bool byPosition);
// By position, an entry without a command id (a sub-menu) is left unchanged.
void SetMenuEntryText(sys::MenuHandle menu, std::int32_t item, const char* text, bool byPosition);
bool DeleteMenuEntry(sys::MenuHandle menu, std::int32_t item, bool byPosition);
// Item 0 by position: every entry of the menu, from the last to the first.
void EnableMenuEntries(sys::MenuHandle menu, std::int32_t item, bool enable, bool byPosition);
std::int32_t CountMenuEntries(sys::MenuHandle menu);  // 0 for an invalid menu, at most 32767

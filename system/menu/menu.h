// Menus: menu bars and pop-up menus as 32-bit handles, built at run time or
// from menu templates, with entries addressed by command id (searching
// sub-menus too) or by 0-based position.
//
// Called by the program's platform layer (loading menus, entry operations),
// the shell (menu bar, context menus) and the framework's pop-up controls.
// Tracking (opening menus on screen) lives in menu_tracking.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

using MenuHandle = uint32_t;  // 0 is none

// Entry flags as the legacy entry calls take them and menu templates store them.
constexpr uint32_t kMenuByCommand = 0x0000;
constexpr uint32_t kMenuString = 0x0000;
constexpr uint32_t kMenuEnabled = 0x0000;
constexpr uint32_t kMenuUnchecked = 0x0000;
constexpr uint32_t kMenuGrayed = 0x0001;
constexpr uint32_t kMenuDisabled = 0x0002;
constexpr uint32_t kMenuBitmap = 0x0004;
constexpr uint32_t kMenuChecked = 0x0008;
constexpr uint32_t kMenuPopup = 0x0010;
constexpr uint32_t kMenuBarBreak = 0x0020;
constexpr uint32_t kMenuBreak = 0x0040;
constexpr uint32_t kMenuHilite = 0x0080;
constexpr uint32_t kMenuEnd = 0x0080;  // templates: the last entry of its level
constexpr uint32_t kMenuOwnerDraw = 0x0100;
constexpr uint32_t kMenuByPosition = 0x0400;
constexpr uint32_t kMenuSeparator = 0x0800;
constexpr uint32_t kMenuDefault = 0x1000;
constexpr uint32_t kMenuHelp = 0x4000;  // right-justified in a menu bar

// Extended entry records: which fields a call reads or writes.
constexpr uint32_t kMenuInfoState = 0x0001;
constexpr uint32_t kMenuInfoId = 0x0002;
constexpr uint32_t kMenuInfoSubMenu = 0x0004;
constexpr uint32_t kMenuInfoData = 0x0020;
constexpr uint32_t kMenuInfoType = 0x0010;
constexpr uint32_t kMenuInfoText = 0x0040;  // the text alone (the type stays)

// Types of the extended record (the type bits of the legacy flags).
constexpr uint32_t kMenuTypeString = 0x0000;
constexpr uint32_t kMenuTypeBitmap = kMenuBitmap;
constexpr uint32_t kMenuTypeMenuBarBreak = kMenuBarBreak;
constexpr uint32_t kMenuTypeMenuBreak = kMenuBreak;
constexpr uint32_t kMenuTypeOwnerDraw = kMenuOwnerDraw;
constexpr uint32_t kMenuTypeSeparator = kMenuSeparator;
constexpr uint32_t kMenuTypeRightJustify = kMenuHelp;
// States of the extended record.
constexpr uint32_t kMenuStateGrayed = 0x0003;  // greyed and disabled
constexpr uint32_t kMenuStateDisabled = kMenuStateGrayed;
constexpr uint32_t kMenuStateChecked = kMenuChecked;
constexpr uint32_t kMenuStateHilite = kMenuHilite;
constexpr uint32_t kMenuStateDefault = kMenuDefault;

struct MenuItemInfo {
    uint32_t mask = 0;
    uint32_t type = 0;   // kMenuType... bits
    uint32_t state = 0;  // kMenuGrayed, kMenuDisabled, kMenuChecked, kMenuHilite, kMenuDefault
    uint32_t id = 0;
    MenuHandle subMenu = 0;
    uint64_t itemData = 0;  // owner-drawn entries' data
    std::string text;       // UTF-8; "&" marks the mnemonic, a tab or 0x08 the shortcut part
};

// ---- Creation ---------------------------------------------------------------
MenuHandle NewMenuBar();
MenuHandle NewPopupMenu();
// Destroys the menu and every sub-menu it holds.
bool DestroyMenu(MenuHandle menu);
bool IsMenu(MenuHandle menu);
bool IsPopupMenu(MenuHandle menu);

// ---- Legacy entry calls (flags as above) ------------------------------------
// idOrSubMenu: the command id, or the sub-menu with kMenuPopup. Owner-drawn
// entries keep itemData; the others keep text.
bool AppendMenuItem(MenuHandle menu, uint32_t flags, uint64_t idOrSubMenu, std::string_view text,
                    uint64_t itemData = 0);
// Inserts before the entry named by item (a command id, or a position with
// kMenuByPosition; a position past the end, or -1, appends).
bool InsertMenuItem(MenuHandle menu, uint32_t item, uint32_t flags, uint64_t idOrSubMenu, std::string_view text,
                    uint64_t itemData = 0);
bool ModifyMenuItem(MenuHandle menu, uint32_t item, uint32_t flags, uint64_t idOrSubMenu, std::string_view text,
                    uint64_t itemData = 0);
bool DeleteMenuItem(MenuHandle menu, uint32_t item, uint32_t flags);  // destroys a sub-menu
bool RemoveMenuItem(MenuHandle menu, uint32_t item, uint32_t flags);  // keeps a sub-menu
// Previous state (kMenuGrayed, kMenuDisabled bits), or -1 when there is no such entry.
int32_t EnableMenuItem(MenuHandle menu, uint32_t item, uint32_t flags);
// Previous checked state (kMenuChecked or 0), or -1.
int32_t CheckMenuItem(MenuHandle menu, uint32_t item, uint32_t flags);
// The state and type flags; a pop-up entry adds its sub-menu's entry count in
// bits 8-15. -1 when there is no such entry.
int32_t GetMenuState(MenuHandle menu, uint32_t item, uint32_t flags);
// -1 for a sub-menu entry or an invalid position.
int32_t GetMenuItemId(MenuHandle menu, int position);
MenuHandle GetSubMenu(MenuHandle menu, int position);
int GetMenuItemCount(MenuHandle menu);  // -1 for an invalid menu
// The text; empty when there is no such entry. found tells the two apart.
std::string GetMenuString(MenuHandle menu, uint32_t item, uint32_t flags, bool* found = nullptr);

// ---- Extended entry calls ---------------------------------------------------
bool GetMenuItemInfo(MenuHandle menu, uint32_t item, bool byPosition, MenuItemInfo& info);
bool SetMenuItemInfo(MenuHandle menu, uint32_t item, bool byPosition, const MenuItemInfo& info);
bool InsertMenuItemInfo(MenuHandle menu, uint32_t item, bool byPosition, const MenuItemInfo& info);

// Finds the menu and position of an entry: by command id (searching sub-menus
// depth first) or by position.
bool FindMenuItem(MenuHandle menu, uint32_t item, uint32_t flags, MenuHandle* owner, int* position);

// ---- Templates --------------------------------------------------------------
// A menu from a template (version 0 header, entries with the pop-up and
// last-entry flags). 0 when the template is malformed; nothing is leaked.
// asPopup makes the top level a pop-up menu (for context menus).
MenuHandle LoadMenuFromTemplate(const uint8_t* data, size_t size, bool asPopup = false);

// The mnemonic of an entry text: the character after the first single "&",
// folded to upper case; 0 when none.
char32_t MenuMnemonic(std::string_view text);
// The text split at the first tab or 0x08 into the label and the shortcut part.
void SplitMenuText(std::string_view text, std::string* label, std::string* shortcut, bool* rightAligned = nullptr);

// Live menus, for leak checks in tests.
size_t CountMenus();
// Destroys every menu (tests and shut-down).
void ResetMenus();

}  // namespace sys

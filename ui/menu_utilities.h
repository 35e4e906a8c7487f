// Menu utilities of the shell and the dialogs: entries enabled by command id
// or position, entry states, sub-menu ids cleared, menus too tall for the
// screen split into columns, owner-drawn entries, and ampersands.
//
// Used by the shell's menu bar and context menus, the Font, Style and
// Display menus, and by modules (EnableMenuEntry, SplitOverlongMenu).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/menu/menu.h"
#include "system/window/window.h"

// The frame's menu bar, in which command ids of 100 and up are looked up.
void SetMainMenuBar(sys::MenuHandle menu);
sys::MenuHandle GetMainMenuBar();

// entry >= 100: a command id in the main menu bar; 1 to 99: a 1-based
// position in menu; 0: every entry of menu.
void EnableMenuEntry(sys::MenuHandle menu, std::int32_t entry, bool enable);
// The state flags (0x01 greyed, 0x02 disabled, 0x08 checked), or -1 when the
// menu has no such entry. byPosition: item is a 1-based position.
std::int32_t GetMenuEntryFlags(sys::MenuHandle menu, std::int32_t item, bool byPosition);
// Either greyed bit makes an entry unavailable.
bool IsMenuEntryAvailable(std::int32_t flags);

// Clears the command id of every entry that opens a sub-menu, from the last
// entry to the first, at every depth.
void ClearPopupItemIds(sys::MenuHandle menu);
// Entries from firstPosition (0-based) on that would not fit the screen's
// height move into further columns. Answers the number of columns.
std::int32_t SplitOverlongMenu(sys::MenuHandle menu, std::int32_t firstPosition);
// The entries one column holds on this screen.
std::int32_t MenuEntriesPerColumn();

// text: the entry's text, or for owner-drawn entries (0x100) its data.
constexpr std::uint32_t kMenuEntryOwnerDrawn = 0x100;
constexpr std::uint32_t kMenuEntryOwnerDrawnByPosition = 0x500;
bool AppendMenuEntry(sys::MenuHandle menu, std::uint32_t flags, std::uint64_t id, const char* text,
                     std::uint64_t itemData = 0);
// position: 0-based; past the end appends.
bool InsertMenuEntry(sys::MenuHandle menu, std::int32_t position, std::uint32_t flags, std::uint64_t idOrSubMenu,
                     const char* text, std::uint64_t itemData = 0);
bool ModifyMenuEntry(sys::MenuHandle menu, std::int32_t position, std::uint32_t flags, std::uint64_t id,
                     const char* text, std::uint64_t itemData = 0);

// strip false doubles every "&", true removes every single one ("&&" keeps one).
std::string ConvertMenuAmpersands(const std::string& text, bool strip);

// Adds the text entries at 1-based positions first to last of a menu (the
// handle when isHandle, else the menu resource with that id) to the combo box
// comboId of dialog, without mnemonics or shortcuts; each row's data is the
// entry's command id. first below 1 starts at the top, last 0 or past the end
// runs to the end; separators, sub-menus and owner-drawn entries are passed
// over. False when the combo box or the menu is missing, or a row could not
// be added (the rows added before it stay).
bool FillComboBoxFromMenu(sys::WindowHandle dialog, std::int32_t comboId, std::uint32_t menu, std::int32_t first,
                          std::int32_t last, bool isHandle);

// The rows of the frame menus' submenu whose first row is the command (the
// Size, Shade or Width menu's "Other...", found by command so that every
// interface language finds it) without that row, each label without its
// mnemonic marks.
constexpr std::int32_t kShadeOtherCommand = 2101;
constexpr std::int32_t kSizeOtherCommand = 2201;
constexpr std::int32_t kWidthOtherCommand = 1201;
std::vector<std::string> SubmenuLabelsAfter(std::int32_t firstCommand);
// That submenu itself, loaded with its menu (menu 1, else 2) into *root,
// which the caller destroys; 0 when no submenu starts with the command.
sys::MenuHandle LoadSubmenuStartingWith(std::int32_t firstCommand, sys::MenuHandle* root);

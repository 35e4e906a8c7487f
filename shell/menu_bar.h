// The frame's menus: menu 1 (the bar) and menu 2 (the picture and line Style
// menus) of the interface language, filed in the menu handle table, with the
// Shape and Arrowheads pictures, the Size and Width presets read from their
// entries, the Font and Program Language lists, one Color and one Shade
// sub-menu shared by the three Style menus, and each command's shortcut
// written behind its entry. The accelerator tables come from the program
// for its keyboard languages and otherwise from the keyboard's language module.
//
// The language switch builds the bar; the keyboard choice loads the tables
// and writes the shortcuts; menu adjustment reads the presets, the tables
// and the Type Style count.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fixed.h"
#include "system/menu/accelerator.h"
#include "system/menu/menu.h"

// Builds the menus from the interface language's resources. The first build
// in the program's own language keeps the menu 1 the frame was made with.
void BuildMenuBar();
// Forgets the builds (the quit clean-up and tests): the next build is a first.
void ResetMenuBar();

// Presets by 1-based entry position of the Size and Width menus (16.16
// points; 0 where the entry's text is no measurement); 0 outside the menu.
Fixed GetSizePreset(int position);
Fixed GetWidthPreset(int position);
// Entries of the Type Style menu at the last build.
int GetTypeStyleEntryCount();

// The six tables for keyboard language k: from the program (k added to each
// base, 1000 to the main one with "MacKBCommands"), else all six from the
// keyboard module with the plain bases; the tables held before go. True when
// all six loaded; false leaves none. keyboardFile is the module's resource
// file, 0 or negative when the program is the keyboard module.
bool LoadAcceleratorTables(std::int16_t k, std::int16_t keyboardFile = 0);
void FreeAcceleratorTables();
// The tables in use (0 when missing).
enum class AcceleratorTable { kMain, kTextStyle, kLineStyle, kPictureStyle, kFunctionKeys, kPalette };
sys::AcceleratorHandle GetAcceleratorTable(AcceleratorTable table);
// Makes the table of a Style menu the message loop's Style table (the Style
// menu standing in the bar changed).
void UseStyleAcceleratorTable(AcceleratorTable table);

// Writes each shortcut of the loaded tables behind its menu entry: the main
// table (and with "ShowFKeysInMenu" the function keys) into the bar, the
// Style tables into their Style menus. Entries no menu holds are skipped.
void AddShortcutsToMenus(std::int16_t k);
// "Ctrl+", "Alt+", "Shift+" as the entry has them, then the key's character
// or its name.
std::string KeyNameText(const sys::AcceleratorEntry& entry);

// The text of the entry at 0-based index of menu resource id (empty when
// either is missing).
std::string GetMenuResourceEntryText(std::int16_t menuId, int index);

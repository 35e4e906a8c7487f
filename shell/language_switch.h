// Switching the interface language: the module of the language becomes the
// newest resource file, and the string tables, the file-type lists, the menu
// bar and the palettes are rebuilt from it; modules hear of it through
// callbacks 6 (language changed) and 7 (menus rebuilt). The first switch,
// during start-up, loads the initial language the same way.
//
// Called by main initialisation and by the Program Language commands.
#pragma once

#include <cstdint>
#include <string>

#include "shell/menu_bar.h"
#include "system/menu/menu.h"

constexpr std::int16_t kCallbackLanguageChanged = 6;
constexpr std::int16_t kCallbackMenusRebuilt = 7;

// Callback 6: the new language and the loaded module (0 while the program's
// own resources serve).
struct LanguageChangedRecord {
    std::uint32_t header[2];
    std::uint16_t language;
    std::uint16_t reserved;
    std::uint32_t module;
    std::uint32_t unused;
};
static_assert(sizeof(LanguageChangedRecord) == 20);

// Callback 7: the handles of the program's menus, for modules to put their
// entries back into.
struct MenusRebuiltRecord {
    std::uint32_t header[2];
    sys::MenuHandle utilities, typeStyle, view, page, preferences, style, color, shade, size, item;
    sys::MenuHandle pictureStyle, lineStyle, newMenu, edit, file, reserved, font, help, window;
};
static_assert(sizeof(MenusRebuiltRecord) == 84);

// Callback 7 with the program's menus; the Utilities menu is tidied after it.
// Sent after a language switch and once the modules have started.
void SendMenusToModules();

// Makes the language current. With renameDefaults the built-in default names
// take the language's words as well.
void SwitchInterfaceLanguage(std::int16_t language, bool renameDefaults = false);

// Filled by the module layer at start-up: what a switch drops of the
// modules' own, for them to give again after callback 6.
struct LanguageSwitchHooks {
    void (*forgetModuleErrorTexts)() = nullptr;
};
void SetLanguageSwitchHooks(const LanguageSwitchHooks& hooks);

// Stores the language as the user's choice, LANG 1 of the preferences file.
void StoreInterfaceLanguage(std::int16_t language);

// The 1-based position of the language's entry in Edit > Program Language, 0
// when it is not offered; its commands (225 + the registration index) switch
// to their language.
std::uint8_t GetLanguageMenuPosition(std::int16_t language);

// Fills the pop-up menu with the languages that can be hyphenated (patterns
// held, or a method registered for them), alphabetically by name, command id
// code + 1; codes gets each entry's language by position and -1 after the
// last (100 entries). Without any, the interface language stands in, greyed.
// The answer is the 1-based position to select: with findCurrent the
// interface language's, else U.S. English's, else 1.
constexpr int kLanguagePopupCodes = 100;
int BuildLanguagePopup(sys::MenuHandle menu, std::int16_t codes[kLanguagePopupCodes], bool findCurrent);

// UTIL 5 of the current language (16 bytes, held locked); null before the
// first switch. Byte 12 tells whether its Utilities menu has the spelling entries.
const std::uint8_t* GetLanguageCharacterRecord();
// The help file of the current language, in the program folder.
const std::string& GetHelpFilePath();
// Forgets what the switches held (the quit clean-up).
void ResetLanguageSwitch();

// Menu adjustment: before the user sees a menu, every menu of the frame is
// brought into line with the program's state: which menu-bar menus are
// available, which entries are greyed or checked, and the entries whose text
// depends on the state (Show/Hide, Lock/Unlock, Undo, Kern/Track).
//
// AdjustMenus (shell/command_dispatch.h) runs the installed procedure; this
// file installs it. The procedure reads the front window, the current
// document, item and tool, the clipboard and the open-window counts, and
// writes nothing but menu state, its caches and the current document slot.
#pragma once

#include <cstdint>
#include <string>

#include "system/menu/accelerator.h"
#include "system/menu/menu.h"

// The menu-bar mask: bit i-1 governs bar menu i (File to Window), bit 8 Help,
// bit 9 the picture Style menu, bit 10 the line Style menu.
constexpr std::uint32_t kBarFile = 0x001;
constexpr std::uint32_t kBarEdit = 0x002;
constexpr std::uint32_t kBarTextStyle = 0x004;
constexpr std::uint32_t kBarItem = 0x008;
constexpr std::uint32_t kBarPage = 0x010;
constexpr std::uint32_t kBarView = 0x020;
constexpr std::uint32_t kBarUtilities = 0x040;
constexpr std::uint32_t kBarWindow = 0x080;
constexpr std::uint32_t kBarHelp = 0x100;
constexpr std::uint32_t kBarPictureStyle = 0x200;
constexpr std::uint32_t kBarLineStyle = 0x400;
constexpr std::uint32_t kBarColourShade = 0x604;

// Which Style menu stands in the bar: text, line, picture, or a module's.
constexpr std::int16_t kStyleMenuText = 0;
constexpr std::int16_t kStyleMenuLine = 1;
constexpr std::int16_t kStyleMenuPicture = 2;
constexpr std::int16_t kStyleMenuModule = -1;

constexpr std::int32_t kCallbackMenusAdjusted = 8;
constexpr std::int32_t kCallbackModuleStyleMenu = 161;

// Module callback 8: the redraw flag and the mask a module may change.
struct MenusAdjustedRecord {
    std::uint32_t header[2];
    std::uint16_t redraw;
    std::int16_t font;
    std::uint32_t mask;
};
static_assert(sizeof(MenusAdjustedRecord) == 16);

// Module callback 161: request 0 asks (answer nonzero: the module has a Style
// menu for the current item), -1 removes the module's menu, 5 inserts it.
struct ModuleStyleMenuRecord {
    std::uint32_t header[2];
    std::int32_t request;
    std::uint8_t answer;
    std::uint8_t spare[3];
};
static_assert(sizeof(ModuleStyleMenuRecord) == 16);

// What the rules read from outside the menus. GatherMenuFacts reads the
// running program; tests hand the rules their own.
struct MenuFacts {
    // D counts the clipboard document; L the libraries, B the books open.
    std::int16_t documents = 1;
    std::int16_t libraries = 0;
    std::int16_t books = 0;
    // The document whose window is in front (-1: none is current).
    std::int16_t documentSlot = -1;
    // The front window is a window at all, the clipboard window, a palette;
    // a palette window had the focus last.
    bool frontWindow = false;
    bool frontIsClipboard = false;
    bool frontIsPalette = false;
    bool activePalette = false;
    bool clipboardWindowShown = false;
    // The library palette's selected entry: none, or one with its number.
    bool libraryEntrySelected = false;
    bool libraryEntryNegative = false;
    std::int16_t clipboardKind = 0;
    // The interface's Utilities menu has the spelling entries at 1-4.
    bool spellingEntries = true;
    bool applicationAuxiliaryDictionary = false;
    // The palette flags of the application preferences (offsets 24, 30, 174).
    std::uint16_t paletteFlags24 = 0, paletteFlags30 = 0, paletteFlags174 = 0;
    // The first menu of the bar is a maximised window's system menu.
    bool barOffset = false;
    bool maximisedChild = false;
    // With a document: the page shown and the view's last page.
    std::int16_t page = 1;
    std::int16_t lastPage = 1;
    bool autoSaved = false;
    // Language modules are registered; the Program Language entry of the
    // interface language (0: none).
    bool languageModules = false;
    int languageMenuPosition = 0;
};
MenuFacts GatherMenuFacts();

// The whole procedure on the given facts.
void AdjustMenusWith(const MenuFacts& facts, std::int16_t redraw);
// The procedure on the running program: what AdjustMenus runs unless
// another adjustment was installed in front of it.
void RunMenuAdjustment(std::int16_t redraw);

// Entry addressing: below 100 a 1-based position of the menu, from 100 a
// command id; 0 every entry of the menu.
void EnableEntry(sys::MenuHandle menu, std::int32_t entry, bool enable);
void CheckEntry(sys::MenuHandle menu, std::int32_t entry, bool checked);
void EnableMenuEntriesByMask(sys::MenuHandle menu, std::uint32_t mask);
void DisableMenuEntriesByMask(sys::MenuHandle menu, std::uint32_t mask);
void EnableMenuRange(sys::MenuHandle menu, std::int32_t first, std::int32_t last);
void DisableMenuRange(sys::MenuHandle menu, std::int32_t first, std::int32_t last);
// Checks chosen and unchecks the others of first..last (0 unchecks all).
void CheckMenuRadio(sys::MenuHandle menu, std::int32_t first, std::int32_t last, std::int32_t chosen);
// Sets the text, cut at its first tab or 0x08, and appends the shortcut of
// the first accelerator of the menu's table that runs the command and is
// shown (no no-invert flag), right-aligned after 0x08.
void SetMenuTextWithShortcut(sys::MenuHandle menu, std::int32_t entry, const std::string& text);
// True when neither of the program's private clipboard formats is on the
// system clipboard (another program took it).
bool OwnClipboardDataAbsent();
// The key name an accelerator shows; the menu-bar construction installs it
// (none: texts are set as given, with the shortcut they were written with).
using ShortcutKeyNamer = std::string (*)(const sys::AcceleratorEntry& entry);
void SetShortcutKeyNamer(ShortcutKeyNamer namer);

// The caches kept between runs.
std::int16_t GetStyleMenuKind();
std::uint32_t GetLastAppliedMenuMask();
// How often the bar was re-applied and redrawn.
std::uint32_t GetMenuBarRedrawCount();
// Forgets the font, type-style and size check marks (the menus were rebuilt).
void ResetMenuCheckCaches();
// Back to the start: nothing applied, the text Style menu in the bar.
void ResetMenuAdjustment();

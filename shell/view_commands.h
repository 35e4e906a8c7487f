// The View menu commands the shell runs besides the zoom (view_zoom.h), the
// guides and rulers (editing/rulers.h) and the palette toggles served before
// the command table (palette_shortcuts.h): Snap to Guides, Show Invisibles
// and the palettes shown from the menu. And the Utilities menu.
#pragma once

#include <cstdint>

constexpr std::uint16_t kCommandSnapToGuides = 710;
constexpr std::uint16_t kCommandShowInvisibles = 712;
constexpr std::uint16_t kCommandDocumentLayoutPalette = 716;
constexpr std::uint16_t kCommandStyleSheetsPalette = 717;
constexpr std::uint16_t kCommandColorsPalette = 718;
constexpr std::uint16_t kCommandListsPalette = 720;

// Utilities: Check Spelling > Word, Story, Document; the auxiliary
// dictionary; hyphenation; Usage; the module and PPD managers.
constexpr std::uint16_t kCommandCheckWord = 2001;
constexpr std::uint16_t kCommandCheckStory = 2002;
constexpr std::uint16_t kCommandCheckDocument = 2003;
constexpr std::uint16_t kCommandAuxiliaryDictionary = 802;
constexpr std::uint16_t kCommandEditAuxiliary = 803;
constexpr std::uint16_t kCommandHyphenationExceptions = 806;
constexpr std::uint16_t kCommandUsage = 808;
constexpr std::uint16_t kCommandModulesManager = 810;
constexpr std::uint16_t kCommandPpdManager = 811;
// Offered to the first module that takes it before the program checks spelling.
constexpr std::int32_t kCallbackSpellingCommand = 312;

void RegisterViewCommands();

// Main initialisation: everything the program builds once after the frame
// exists and before it is shown (the splash, the dialog framework, the
// character, cursor and pattern tables, the preferences file, the scratch
// files, the font list, the document table, the modules). The entry routine
// calls AppStartup once; a nonzero answer ends the program (the user has
// been told why and the quit clean-up has run).
#pragma once

#include <cstdint>

#include "ui/program_languages.h"

// Messages of lists 501 and 502 that start-up shows.
constexpr std::int16_t kMessageProgramDamaged = 2;
constexpr std::int16_t kErrorOutOfMemory = -108;

std::int16_t AppStartup();

// The work records start-up allocates once, before anything reads them: the
// EPS export record, the per-language table block and the chained
// text-drawing work records (whatever was allocated before is freed first,
// with everything FreeStartupRecords frees).
void AllocateStartupRecords();

// String lists whose counts start-up checks (500, 501, 510: 527, 28, 17
// strings): a wrong count shows message 2 and start-up goes on. Answers
// whether all counts were right.
bool LoadStringTables();

// Keeps LANG 1 in the preferences file and valid: -1 (none chosen) becomes
// the system's language, and a language without a module the program's.
void UpdateLanguagePreference();
// Gives each default paragraph style sheet without a language (0xFF) the
// interface language, writing the defaults back when one changed.
void SetDefaultStyleLanguages();
// The program and interface languages: ui/program_languages.h.
// The language of the keyboard layout, which chooses the accelerator and key tables.
std::int32_t GetKeyboardLanguage();

// Start-up time, seconds since 1 January 1904.
std::uint32_t GetStartupTime();

// The font list builder start-up uses; tests install one that finds no
// fonts. Answers whether the list holds a font.
using FontListBuilder = bool (*)();
void SetFontListBuilder(FontListBuilder builder);

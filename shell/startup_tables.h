// Program-wide tables and values that main initialisation builds once and
// the rest of the program reads for the whole run: the screen's properties,
// the picture memory budget, the hyphenation and frame style signatures and
// the shade patterns. It also builds the version text (ui/program_version.h)
// and the PostScript vocabulary table (print/postscript_vocabulary.h).
#pragma once

#include <cstdint>
#include <string>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "print/postscript_vocabulary.h"
#include "ui/program_version.h"

// ---- The screen, read once at start-up ---------------------------------------------
struct ScreenProperties {
    std::int16_t depth;          // bits per pixel times planes
    std::int16_t pixelsPerInch;  // horizontal
    bool paletteDevice;
};
void ReadScreenDevice();
const ScreenProperties& GetScreenProperties();
bool IsMonochromeScreen();

// The display factor in use (display resolution / 72).
Fixed GetDisplayFactor();
void SetDisplayFactor(Fixed factor);
// Lets the framework's two-argument SetDisplayFactor store the factor here
// and walk the open document windows (each made current in turn).
void InstallDisplayFactorHooks();

// ---- Picture memory budget ---------------------------------------------------------
// From the low 16 bits of "MaxTempPicKB" (signed) and the machine's memory.
std::uint32_t ComputePictureMemoryBudget(std::uint32_t setting, std::uint64_t physicalMemory);
std::uint32_t GetPictureMemoryBudget();
void SetPictureMemoryBudget(std::uint32_t bytes);

// ---- Signatures --------------------------------------------------------------------
// Rotate the 32-bit sum left by one bit, then add the next value.
std::uint32_t RotateAddSum(const std::uint8_t* bytes, std::size_t count);
std::uint32_t RotateAddWords(const std::uint32_t* words, std::size_t count);
// Of the preferences file (the current resource file): the checksums of the
// hyphenation exception lists HYPH 100 + n, computed and stored as
// HYPH 200 + n where missing, and their signature.
std::uint32_t ComputeHyphenationSignature(bool upgraded, std::uint32_t enabledMethods[4]);
// After the modules started (the preferences file is the current resource
// file): the methods modules registered get exception lists where they lack
// them, with checksum 0; HYPH 500, the list of module methods in use, loses
// the entries no module serves any more (clearing or, where the program has
// its own patterns, setting the method's bit of the enabled set), has
// versions outside a method's range corrected, and gains an entry for each
// registered method the program cannot serve itself.
void ReconcileModuleHyphenationMethods(std::uint32_t enabledMethods[4]);
// The FRME and FRAM resources of the current file.
std::uint32_t ComputeFrameStyleSignature();

// ---- Shade patterns: white to black, seven 8 x 8 patterns ------------------------
const std::uint8_t (*GetShadePatterns())[8];
void LoadShadePatterns();

// ---- Character tables ----------------------------------------------------------------
// Class bits of a character.
constexpr std::uint8_t kCharDigit = 0x02;
constexpr std::uint8_t kCharLetter = 0x04;      // CONV 1 maps it to something
constexpr std::uint8_t kCharAlphanumeric = 0x08;
constexpr std::uint8_t kCharLowerCase = 0x10;   // CONV 1 maps it to itself
constexpr std::uint8_t kCharUpperCase = 0x20;   // CONV 13 maps it to itself
// The per-language lists, indexed by language code 0 to 99.
enum class LanguageTable { kUpperCase, kSecond, kThird, kFourth, kClasses, kDelimiters };
// From CONV 1, 13, 12, 2, 3 and DLMT 0 (language 0) and CONV 100 to 499 + L
// of the other languages; the conversion tables' 0 entries become identity.
void BuildCharacterTables();
void FreeCharacterTables();
// The 1,280-byte block: classes, two copies of CONV 1, two identity tables.
const std::uint8_t* GetCharacterTableBlock();
// A language's table, or language 0's where the language has none; null
// before the tables are built.
const std::uint8_t* GetLanguageTable(LanguageTable table, int language);

// The font table: one record per installed font family, sorted by family
// name (byte-wise), whose 1-based position is the font number; font number
// 0 stands for the system interface font. Families come from system/font
// (fontconfig and FreeType); each record keeps the family's technology,
// character set and class, its four styles and each style's face name (the
// PostScript name). Font numbers are valid until the next BuildFontTable.
// Used by text composition and drawing, the font menus and lists, printing
// and plug-in modules.
#pragma once

#include <cstdint>

#include "platform/memory.h"

constexpr std::uint16_t kFontTechnologyOther = 0;
constexpr std::uint16_t kFontTechnologyType1 = 1;
constexpr std::uint16_t kFontTechnologyTrueType = 2;

// Style bits of FontFamilyRecord::styles; style numbers are bold + 2 × italic.
constexpr std::uint16_t kFontStyleRegular = 1;
constexpr std::uint16_t kFontStyleBold = 2;
constexpr std::uint16_t kFontStyleItalic = 4;
constexpr std::uint16_t kFontStyleBoldItalic = 8;

// Bits of FontFamilyRecord::bits.
constexpr std::uint32_t kFontEmSizeMask = 0x3FFF;
constexpr std::uint32_t kFontAddedByName = 0x4000;
constexpr std::uint32_t kFontFoundByAlias = 0x8000;
constexpr int kFontCharSetShift = 16;
constexpr int kFontClassShift = 24;
constexpr std::uint32_t kFontMissingFileShift = 28;  // one bit per style

// Status bytes kept in a style name slot whose file was not found.
constexpr std::uint8_t kFontStatusNoRasteriserPath = 1;
constexpr std::uint8_t kFontStatusNoProfilePath = 2;
constexpr std::uint8_t kFontStatusCannotOpen = 3;
constexpr std::uint8_t kFontStatusCannotRead = 4;
constexpr std::uint8_t kFontStatusCannotMeasure = 5;

constexpr int kFontFamilyNameSize = 32;
constexpr int kFontStyleNameSize = 64;

struct FontFamilyRecord {
    std::uint32_t bits;
    std::uint16_t technology;
    std::uint16_t styles;
    char familyName[kFontFamilyNameSize];
    char styleNames[4][kFontStyleNameSize];
};
static_assert(sizeof(FontFamilyRecord) == 296);

// The version the Type 1 rasteriser reports: FreeType reads Type 1 fonts, so
// the service is always there.
constexpr std::uint16_t kType1RasteriserVersion = 0x0400;

// The Type 1 font service, answered from the installed fonts. Its version
// word has the major version in the low byte, the minor in the high byte.
// Style flags of its name requests.
constexpr std::int16_t kType1StyleItalic = 1;
constexpr std::int16_t kType1StyleBold = 2;
bool IsType1ServiceAvailable();
std::uint16_t GetType1ServiceVersionWord();
// The PostScript name of a family's face in a style (request kind 4); false
// when the family is not installed. name holds 256 bytes.
bool GetType1PostScriptName(const char* familyName, std::int16_t styleFlags, char* name);
// The family (menu) name of a PostScript name; false when no face has it.
bool GetType1MenuName(const char* postScriptName, char* familyName, std::int32_t size);

// Builds or rebuilds the table; true when it is not empty.
bool BuildFontTable(std::uint32_t progressWindow, bool useFontsFolder, const char* systemFontName);
// Adds an installed family that the table lacks; its number, 0 when no such
// family is installed. Families added by name survive rebuilding.
std::int16_t AddFontFamilyByName(const char* familyName);
// The same for a family that the system can make an outline face of; its
// number (the existing one when listed), 0 when it cannot.
std::int16_t RegisterFontFamilyByName(const char* familyName, std::int16_t flags);
std::int16_t CountFontFamilies();
// 0 when absent or empty.
void FindFontNumberByName(const char* name, std::int16_t* number);
std::int16_t FontNumberOfName(const char* name);
// 0 gives the system font name; numbers outside the table an empty name.
// name holds kFontFamilyNameSize bytes.
void GetFontNameByNumber(std::int16_t number, char* name);
// The technology; with the top bit asked, 0x8000 is added when a style's
// font file was not found.
std::uint16_t GetFontTechnology(std::uint16_t numberAndFlag);
std::int16_t GetDefaultFontNumber();
// The style used (its own, or the nearest existing one), or -1. name holds
// kFontStyleNameSize bytes, path 1024.
std::int16_t GetFontStyleName(std::int16_t number, std::int16_t style, char* name, char* path);
// The style slot (0 to 3) of the face that serves a style (0 plain, 1 bold,
// 2 italic, 3 bold italic), or -1; name (kFontStyleNameSize bytes, emptied
// first) receives its PostScript name or the family name, file (1024) its
// font file.
std::int16_t GetFontStyleFace(std::int16_t number, std::int16_t style, char* name, char* file);
// By a family or face name; style bits 1 bold, 2 italic.
bool FindFontFilePath(const char* name, std::int16_t kind, std::int16_t styleBits, char* path);
bool GetFontsFolder(char* path, std::int32_t size);
// The record of a font number (a copy), false outside the table.
bool GetFontFamilyRecord(std::int16_t number, FontFamilyRecord* record);
std::int16_t GetDefaultTextSize();
void SetDefaultTextSize(std::int16_t size);
// Frees the table (platform shut-down).
void FreeFontTable();

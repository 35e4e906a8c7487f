// Resource tables that start-up takes once for the rest of the run: the
// Find/Change escape tables, the standard page sizes, the line composer's
// adjustments, the bit-count table, the straight-line outline templates and
// the per-language hyphenation tables of the language block. The resources
// stay owned by their files; what is held here are their handles.
//
// Main initialisation calls TakeTextResourceTables and then
// TakeHyphenationResourceTables; Find/Change, the New Document dialog, line
// composition, picture sampling, line drawing and hyphenation read them.
#pragma once

#include <cstdint>

#include "platform/memory.h"

// ---- Text tables (UTIL 8, 9, 12 and ITAD 0, locked) -----------------------------------
constexpr std::int32_t kEscapeTableSize = 13;
void TakeTextResourceTables();
// The 13 escape letters and the codes they stand for; null when missing or short.
const std::uint8_t* GetEscapeLetters();
const std::uint8_t* GetEscapeCodes();
// The standard page sizes at byte 0 (five Fixed widths) and 20 (five
// heights), and the further parts at bytes 40 and 52; null for a part the
// resource is too short to hold.
const std::uint8_t* GetPageSizeTablePart(int part);  // 0 to 3
// ITAD 0, the line composer's adjustment of each character code; null when missing.
const std::uint8_t* GetCompositionAdjustments();
std::int32_t GetCompositionAdjustmentsSize();

// The range the text drawing code last drew: two values 0 and two limits
// 0x80000000 (none) after the reset at start-up.
struct TextDrawingRange {
    std::int32_t first, last;
    std::int32_t lowLimit, highLimit;
};
constexpr std::int32_t kNoDrawingLimit = static_cast<std::int32_t>(0x80000000u);
TextDrawingRange& GetTextDrawingRange();

// ---- Command and selection tables (UTIL 11 and UTIL 3, locked) -----------------------
constexpr std::int32_t kSpecialCharacterCount = 11;
void TakeCommandResourceTables();
// The characters of the keyboard-only commands 29007 to 29017; null when missing or short.
const std::uint8_t* GetSpecialCharacterCommands();
// UTIL 3's count and the values after it; 0 and null when missing. The count
// never reaches past the resource.
std::uint16_t GetSelectionValueCount();
const std::uint16_t* GetSelectionValues();

// ---- Hyphenation and item tables --------------------------------------------------------
// With resource loading off, slot n (0 to 99) of the language block's arrays
// takes HYPH 300 + n, HYPH 400 + n, HYSP 1000 + n and HCNV 300 + n, their data
// read on first use; then UTIL 100 and, loading on again, POLY 1 to 12.
void TakeHyphenationResourceTables();
constexpr int kHyphenationLanguageCount = 100;
enum class HyphenationTable { kStandardPatterns, kEnhancedPatterns, kSpecialRules, kConversion };
// The handle in the block's slot (its data may still be on disk), kNoHandle
// for none or before start-up.
Handle GetHyphenationTable(HyphenationTable table, int language);
// Puts a table of the program's own making into a slot (kNoHandle empties it).
void SetHyphenationTable(HyphenationTable table, int language, Handle handle);
// The handle with its data read and made unpurgeable, kNoHandle for none.
Handle LoadHyphenationTable(HyphenationTable table, int language);
// UTIL 100: the number of set bits of each byte value; null when missing.
const std::uint8_t* GetBitCountTable();
// POLY 1 to 12 by index 0 to 11: locked polygon templates, kNoHandle when missing.
constexpr int kLineTemplateCount = 12;
Handle GetLineTemplate(int index);

// Forgets every handle (the quit clean-up, before the resource files close).
void ForgetResourceTables();

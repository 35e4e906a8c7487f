// The typographer's quote style in the character tables: the current style's
// curly quotes fold to the straight ones (in the class table and in the
// quote-folding pair, the first case-folding and first exact tables, that
// Find/Change uses with typographer's quotes on); the previous style's
// characters get their own class and mapping back. The second case-folding
// and second exact tables are never changed: they are the plain pair.
#pragma once

#include <cstdint>

// The character-table block the styles work on (1,280 bytes: the class table,
// two case-folding tables, two exact tables). Start-up installs it once the
// tables are built, before the first SetQuoteStyle; its classes at that
// moment are the characters' own. Null uninstalls it.
constexpr std::int32_t kQuoteTableBlockSize = 1280;
// Byte offsets of the block's five tables.
constexpr std::int32_t kCharacterClassTable = 0;
constexpr std::int32_t kQuoteCaseFoldingTable = 256;
constexpr std::int32_t kPlainCaseFoldingTable = 512;
constexpr std::int32_t kQuoteExactTable = 768;
constexpr std::int32_t kPlainExactTable = 1024;
void InstallQuoteTables(std::uint8_t* block);

// The styles of UTIL 17: five entries of opening and closing double quote,
// opening and closing single quote.
constexpr std::int16_t kQuoteStyleCount = 5;
struct QuoteCharacters {
    std::uint8_t openDouble, closeDouble, openSingle, closeSingle;
};

// Makes a style (0 to 4) current. False, changing nothing, for a style out of
// range or when UTIL 17 is missing or short; without installed tables only
// the current style changes.
bool SetQuoteStyle(std::int16_t style);
// The current style (-1 before the first) and its characters.
std::int16_t GetQuoteStyle();
QuoteCharacters GetQuoteCharacters();

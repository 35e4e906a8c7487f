// String utilities: length-prefixed strings (a length byte, at most 255
// characters) and NUL-terminated strings side by side, bounded copies, caret
// placeholders ("^1", "^2") in interface texts, default and duplicate names,
// path text, case matching of a replacement word, the current language's
// character tables, and a compact text encoding of a 32-bit value.
#pragma once

#include <cstdint>

// The system's text comparison (as the Windows character set orders words):
// negative, 0 or positive. The NoCase form ignores letter case, including the
// accented letters of the character set.
int CompareSystemText(const char* a, const char* b);
int CompareSystemTextNoCase(const char* a, const char* b);
// Letter case in the Windows character set (code page 1252).
std::uint8_t LowerCaseChar(std::uint8_t c);
std::uint8_t UpperCaseChar(std::uint8_t c);

// Length-prefixed strings.
bool EqualPascalStrings(const std::uint8_t* a, const std::uint8_t* b);
int ComparePascalStrings(const std::uint8_t* a, const std::uint8_t* b);  // -1, 0 or 1
int ComparePascalPrefix(const std::uint8_t* a, const std::uint8_t* b, std::int32_t limit);
std::uint8_t* CopyPascalString(std::uint8_t* destination, const std::uint8_t* source);  // address after the copy
void CopyPascalStringMax(std::uint8_t* destination, const std::uint8_t* source, std::int32_t limit);
void AppendPascalString(std::uint8_t* destination, const std::uint8_t* source);  // as much as fits in 255
void PascalToCInPlace(std::uint8_t* string);
void CToPascalInPlace(std::uint8_t* string);  // at most 255 characters kept
char* CopyPascalToCString(char* destination, const std::uint8_t* source);          // after the last character
std::uint8_t* CopyCToPascalString(std::uint8_t* destination, const char* source);  // after the last character

// NUL-terminated strings.
const char* SkipPastString(const char* string);
void AppendCharToString(char* string, char character);
int CompareLoweredStrings(char* a, char* b);  // lowers both in place
// Bytes copied including the terminator, cut to size - 1 characters; without
// a destination or with a size below 1, the size needed.
std::int32_t CopyStringBounded(const char* source, std::int32_t size, char* destination);
int CompareTextSpans(const char* a, std::int32_t lengthA, const char* b, std::int32_t lengthB);
// Skips spaces and tabs, an optional sign, then digits; no digit gives 0.
std::int32_t ParseDecimalInteger(const char* text, std::int32_t* value);
// Gives word (length-prefixed) the case pattern of model: all upper, all
// lower, or capitalised; any other model leaves the word as it is.
void MatchCasePattern(std::uint8_t* word, const std::uint8_t* model);

// The current language's six character tables (lower case, upper case, the
// class table with 0x04 for letters and 0x20 for upper case, and three more
// of the typography code). Languages without tables of their own use the
// first registered (default) ones; before any registration, code page 1252.
struct LanguageCharTables {
    const std::uint8_t* table[6];
};
enum CharTable { kLowerCaseTable = 0, kUpperCaseTable = 1, kCharClassTable = 2 };
constexpr std::uint8_t kCharClassLetter = 0x04;
constexpr std::uint8_t kCharClassUpper = 0x20;
void RegisterLanguageCharTables(std::int16_t language, const LanguageCharTables& tables);
// Script 0 takes the script of the font (-1: the current font) from the font
// services' reader; a font of script 6 uses language 20.
using FontScriptReader = std::int16_t (*)(std::int16_t font);
void SetFontScriptReader(FontScriptReader reader);
void SelectLanguageCharTables(std::int16_t font, std::int16_t language, std::int16_t script);
const std::uint8_t* GetCurrentCharTable(int which);

// Caret placeholders: every "^" followed by digit becomes replacement, in
// place in a buffer of bufferSize bytes. Returns the new length + 1.
std::int32_t SubstituteCaretParam(char* text, std::int32_t bufferSize, char digit, const char* replacement);
// The same, first cutting an overlong replacement and ending it with "...".
std::int32_t SubstituteCaretParamTruncated(char* text, std::int32_t bufferSize, char digit, const char* replacement);

// Names from `STRZ` 545. Kinds: 0 document, 1 colour, 2 style sheet, 3 H&J,
// 4 print style, 5 list, 6 dash, 7 stripe.
std::int32_t MakeNewItemName(std::int16_t kind, std::int32_t number, char* buffer, std::int32_t size);
std::int32_t MakeCopyName(const char* name, std::int32_t copyNumber, char* buffer, std::int32_t size);
std::int32_t GetCopyNameBase(const char* name, char* buffer, std::int32_t size);

// Path text. Folders end at "/", "\" or ":" (paths from other systems keep theirs).
void StripFolderFromPath(char* path);
void CopyFileNamePart(const char* path, char* buffer);
std::int32_t TruncateToFolderPath(char* path);  // the new length; the separator stays

// A 32-bit value as 8 characters, most significant 4 bits first, each "0"
// plus the 4-bit value ("0" to "?"), in a shared buffer.
const char* EncodeWordAsText(std::uint32_t value);
void DecodeWordFromText(std::uint32_t* value);

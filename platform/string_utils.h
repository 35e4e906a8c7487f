// String utilities: length-prefixed and NUL-terminated strings side by side,
// bounded copies, caret placeholders, names built from string lists, path
// text, case matching and a compact text encoding of a 32-bit value.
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

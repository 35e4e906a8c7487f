// The keyboard language: the region code of the keyboard layout, read from
// the system at start-up and whenever the layout changes, and the tables of
// that language it loads (accelerators, keyboard functions, shortcut texts).
#pragma once

#include <cstdint>

// Whether the program supports a keyboard language: 0 when LANG 3 lists the
// code (or holds 0xFF, any language), -2 when it does not, -3 without LANG 3;
// a negative code comes back unchanged.
std::int32_t CheckKeyboardLanguage(std::int32_t code);

// The keyboard language held: the region code of the layout last read.
std::int16_t GetHeldKeyboardLanguage();
// Reads the keyboard's language from the system; when it changed (always
// without compare) the tables of that language are loaded: the accelerator
// tables, the keyboard functions and the shortcut texts, from the program
// when it supports the language, else from the language's module, read as
// data; a language the program does not support loads the program's own.
void ChooseKeyboardModule(bool compare);
void ResetKeyboardModule();  // forgets the language held (quit, tests)

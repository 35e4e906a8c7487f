// The commands that exist only as keys: the accelerator and keyboard
// function tables send them and no menu shows them. Typing a special
// character or choosing the font of the next one, stepping through the
// fonts, Fit in Window as with Alt, the line styles of the keyboard tables
// and the menu commands of plug-in modules. DispatchMenuCommand runs them
// from its table; the palette shortcuts among them are served before it
// (palette_shortcuts.h).
#pragma once

#include <cstdint>

constexpr std::uint16_t kCommandMeasurementsFirstField = 29001;
constexpr std::uint16_t kCommandMeasurementsFontField = 29002;
// The next typed character in the font "Symbol" (29005) or the dingbats font
// named by string 1 of list 503 (29006).
constexpr std::uint16_t kCommandNextCharSymbol = 29005;
constexpr std::uint16_t kCommandNextCharDingbats = 29006;
// Types character id - 29007 of UTIL 11: quotes, bullet, pilcrow, section,
// trade mark, dagger, registered and copyright signs.
constexpr std::uint16_t kCommandFirstTypographicChar = 29007;
constexpr std::uint16_t kCommandLastTypographicChar = 29017;
constexpr std::uint16_t kCommandDocumentPreferencesTab1 = 29020;
constexpr std::uint16_t kCommandDocumentPreferencesTab4 = 29021;
constexpr std::uint16_t kCommandFitAsWithAlt = 29031;
constexpr std::uint16_t kCommandNextFont = 29034;
constexpr std::uint16_t kCommandPreviousFont = 29035;
// The keyboard tables' line styles: style id - 30000 of the published numbering.
constexpr std::uint16_t kCommandFirstKeyLineStyle = 30000;
constexpr std::uint16_t kCommandLastKeyLineStyle = 30010;
constexpr std::uint16_t kFirstModuleCommand = 23000;
constexpr std::uint16_t kLastModuleCommand = 28000;
constexpr std::int32_t kCallbackModuleMenuCommand = 9;

// UTIL 11: the characters of 29007 to 29017, in the Windows ANSI code page.
constexpr std::int16_t kTypographicCharsId = 11;

// Next (29034) and previous (29035) font become the font command of the
// neighbouring font of the insertion point; 0 when there is none (no text
// content, or the end of the font list).
std::uint16_t FontCommandForStep(std::uint16_t command);

// Whether the special font (0 Symbol, 1 the dingbats font) is installed,
// under its own name or a family the font configuration gives it as an
// equivalent; its font number, or a negative number when it is not.
std::int16_t FindSpecialFontNumber(std::uint8_t choice);

void RegisterKeyboardCommands();

// The keyboard side of text editing: a keystroke in the current text box
// (Content tool) typed, deleted or turned into a caret move or a selection
// extension, and the key commands that step attributes. The document
// window calls HandleTextKey for character messages, for key-downs of the
// navigation keys and Delete, and for every key with Ctrl held; the menu
// dispatcher calls it to type a character chosen from a menu.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "ui/event_polling.h"

// The event the handler works on (the program's current event record).
extern QueueEventRecord CurrentTextKeyEvent;

// Handles CurrentTextKeyEvent in the current text box; refusals beep.
void HandleTextKey();
// Composes what changed and redraws the story's changed lines on the screen.
void ReflowAndRedrawText(Handle story);
// Ends the current typing run, so that the next keystroke starts a new one
// from where the selection now is (caret moves, clicks, attribute steps).
void EndTextToolState();

// Program-wide typing state.
extern std::uint32_t TypedCharacterCount;   // every inserted character
extern std::int32_t NextCharFontCountdown;  // the next-character font applies at 0
extern std::uint8_t NextCharFontChoice;     // 0 Symbol, 1 Zapf Dingbats
extern std::int16_t SymbolFontId;           // negative when not installed
extern std::int16_t DingbatsFontId;
extern std::uint16_t TypingRedrawMode;

// Keystroke messages the handler reads (the window message numbers).
constexpr std::uint16_t kMessageKeyDown = 0x0100;
constexpr std::uint16_t kMessageKeyUp = 0x0101;
constexpr std::uint16_t kMessageChar = 0x0102;
constexpr std::uint16_t kMessageSysKeyDown = 0x0104;
constexpr std::uint16_t kMessageSysChar = 0x0106;

// The internal key code of a key-down of a virtual key (0x21 to 0x2E), or -1
// when the key is not one of them.
std::int32_t TranslateNavigationKey(std::uint32_t virtualKey);

// The quote that replaces a typed straight quote c after the character
// before it, by the Quotes preference.
std::uint8_t ApplySmartQuote(std::uint8_t previous, std::uint8_t c);
// After a paragraph break typed at offset: the paragraph there takes its
// style sheet's Next Style.
void ApplyNextStyleAfterBreak(Handle story, std::int32_t offset);

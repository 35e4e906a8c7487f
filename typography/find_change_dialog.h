// The Find/Change window (template 156): a floating window that stays open
// while the user works, collecting what to find (text, style sheet, font,
// size, type style) and what to change it to, the scope and the options,
// and driving the Find/Change engine with its four buttons. Its settings
// live for the running program.
//
// Opened by Edit > Find/Change (command 216) through the palette shortcuts.
#pragma once

#include <cstdint>
#include <string>

struct DialogEventRecord;

constexpr std::int16_t kFindChangeTemplate = 156;

// Items of template 156.
constexpr std::int32_t kFindNextButton = 1;
constexpr std::int32_t kChangeThenFindButton = 2;
constexpr std::int32_t kChangeButton = 3;
constexpr std::int32_t kChangeAllButton = 4;
constexpr std::int32_t kFindTextBox = 48, kFindTextField = 49;
constexpr std::int32_t kChangeTextBox = 44, kChangeTextField = 61;
constexpr std::int32_t kFindSheetBox = 43, kFindSheetPopup = 41;
constexpr std::int32_t kChangeSheetBox = 42, kChangeSheetPopup = 66;
constexpr std::int32_t kFindFontBox = 59, kFindFontPopup = 57;
constexpr std::int32_t kChangeFontBox = 51, kChangeFontPopup = 63;
constexpr std::int32_t kFindSizeBox = 60, kFindSizePopup = 58;
constexpr std::int32_t kChangeSizeBox = 5, kChangeSizePopup = 6;
constexpr std::int32_t kFindStyleBox = 7, kFindFirstStyleButton = 11;
constexpr std::int32_t kChangeStyleBox = 55, kChangeFirstStyleButton = 26;
constexpr std::int32_t kScopeBox = 54, kWholeWordBox = 9, kIgnoreCaseBox = 8, kIgnoreAttributesBox = 10;
constexpr std::int32_t kFindWhatGroup = 45, kChangeToGroup = 46;

// Keyboard commands a field of the window takes.
constexpr std::int32_t kCommandFirstSpecialChar = 29007;  // to 29017
constexpr std::int32_t kCommandLastSpecialChar = 29017;
constexpr std::int32_t kCommandCloseWindow = 29018;
constexpr std::int32_t kCommandTabEscape = 29022;
constexpr std::int32_t kCommandParagraphEscape = 29024;
constexpr std::int32_t kCommandNewLineEscape = 29025;
constexpr std::int32_t kCommandPressFindNext = 29026;

// The bits of the saved criterion check boxes.
constexpr std::uint16_t kMaskFindText = 1, kMaskChangeText = 2, kMaskFindSheet = 4, kMaskChangeSheet = 8,
                        kMaskFindFont = 16, kMaskChangeFont = 32, kMaskFindSize = 64, kMaskChangeSize = 128,
                        kMaskFindStyle = 256, kMaskChangeStyle = 512;

void FindChangeDialogProc(DialogEventRecord* event);
// Installs the window with the palette shortcuts.
void InstallFindChangeDialog();

// ---- The window's rules, also for its callers --------------------------------------

// Whether the four buttons may be pressed: Find Next, and the three change
// buttons together.
struct FindChangeButtonInputs {
    bool layoutWindow = false;     // a document's layout window is current
    bool ignoreAttributes = false;
    std::uint16_t mask = 0;        // the criterion check boxes that are on
    bool findTextEmpty = true;
    bool found = false;            // the engine's found flag
    bool selectionIsMatch = false; // the selection is the found range and not empty
};
struct FindChangeButtonStates {
    bool findNext = false;
    bool change = false;
};
FindChangeButtonStates DecideFindChangeButtons(const FindChangeButtonInputs& in);

// A click on the type style button index (0 Plain to 12 Superior) of one
// group; states 0 clear, 1 set, 2 either.
constexpr std::int32_t kFindStyleCount = 13;
void ClickFindStyleButton(std::uint8_t states[kFindStyleCount], std::int32_t index);
// The engine's tri-states of one group: 1 stays 1, 2 becomes 255 (either),
// 0 stays 0; all 0 when the group's Type Style box is off or attributes are
// ignored.
void TriStatesOfGroup(const std::uint8_t states[kFindStyleCount], bool groupOn, bool ignoreAttributes,
                      std::uint8_t out[kFindStyleCount]);
// A group's button states from the selection's styles: set in every run
// (shared) 1, in some (either) 2, in none 0; Plain 1 when no style is 1.
void StyleStatesFromSelection(std::uint16_t shared, std::uint16_t either, std::uint8_t states[kFindStyleCount]);

// What a character stands for in a field: its escape sequence when it has
// one, nothing for another character below 0x15, else itself.
std::string EncodeCharForField(std::uint8_t c);
// A pasted text entered character by character as EncodeCharForField has it,
// at most 254 characters.
std::string NormalisePastedFindText(const std::string& pasted);
// The text a copy or cut of a field puts on the clipboard: escapes expanded
// and the wildcard code shown as the first wildcard letter.
std::string FieldTextForClipboard(const std::string& field);
// The Change To text without its wildcard escapes; true when any was there.
bool CheckChangeTextForWildcards(std::string* text);

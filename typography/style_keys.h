// Keyboard equivalents of style sheets: which keys may be one, how one is
// captured in a keyboard-equivalent field of the style sheet dialogs, how it
// is named there and in the Style Sheets palette, and the keystrokes of the
// message loop that apply the style sheet holding it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/memory.h"
#include "text/style_records.h"
#include "ui/cell_list.h"

// Modifier bits of the low byte of the modifier word; the high byte holds
// the key's scan code. A modifier word with bit 0x0080 is no equivalent.
constexpr std::uint8_t kKeyShift = 0x04;
constexpr std::uint8_t kKeyControl = 0x08;
constexpr std::uint8_t kKeyAlt = 0x20;
constexpr std::uint16_t kKeyNoEquivalent = 0x0080;

bool IsAllowedStyleKey(std::uint16_t keyWord, std::uint8_t modifierByte);
// One text cell per piece of the name; the cell list belongs to the caller.
// The result's low byte is 1 when the key is allowed.
std::int32_t BuildKeyName(std::uint16_t keyWord, std::uint8_t modifierByte, bool forPalette, CellList* outCellList);
// The dialog name joined into one text; false (and empty) when there is none.
bool KeyEquivalentText(std::uint16_t keyWord, std::uint16_t modifierWord, std::string* textOut);

// The record's equivalent: the key word at 64 and the modifier word at 66.
std::uint16_t StyleKeyWord(const StyleSheetHeader& header);
std::uint16_t StyleModifierWord(const StyleSheetHeader& header);

// One keyboard message of a keyboard-equivalent field (fieldId of the
// current framework window): 256 key-down, 258 character, 260 system
// key-down. True when the record's equivalent was set or cleared;
// outHandled tells whether the dialog's usual handling is to be skipped.
bool CaptureKeyEquivalent(StyleSheetHeader* record, std::uint32_t message, std::uint16_t modifiers,
                          std::uint32_t key, std::uint32_t keyData, std::int32_t fieldId, bool* outHandled);

// Makes a text field of the current framework window a keyboard-equivalent
// field: its keys go to CaptureKeyEquivalent with the record that record()
// gives, and changed() runs after each capture. One field at a time.
void AttachKeyEquivalentField(std::int32_t fieldId, StyleSheetHeader* (*record)(), void (*changed)());
void DetachKeyEquivalentField();

// The edit transaction's list of equivalents in use.
bool IsKeyEquivalentInUse(std::uint16_t keyWord, std::uint16_t modifierWord);
void AddKeyEquivalentInUse(std::uint16_t keyWord, std::uint16_t modifierWord);
void RemoveKeyEquivalentInUse(std::uint16_t keyWord, std::uint16_t modifierWord);

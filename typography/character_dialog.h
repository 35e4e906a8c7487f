// The Character Attributes dialog (template 226): edits a set of character
// attributes, either of a style sheet (the Edit Character Style Sheet dialog
// embeds it as a tab page; the General pane of the paragraph style sheet
// editor opens it titled with the style sheet's name) or of the selected
// text.
#pragma once

#include <cstdint>
#include <vector>
#include <utility>
#include <string>

#include "model/text_records.h"
#include "platform/fixed.h"
#include "platform/memory.h"
#include "ui/menu_utilities.h"

struct DialogEventRecord;

constexpr std::int16_t kCharacterAttributesTemplate = 226;
constexpr std::int16_t kCharacterAttributesPage = 227;  // the same as a tab page

struct CharDialogParameters {
    CharAttributeSet* target = nullptr;  // none: the current selection
    std::int32_t focusItem = 0;
    std::uint8_t focusGiven = 0;
    std::uint8_t embedded = 0;
    std::int16_t mode = 0;  // 0 standalone, 1 embedded with OK and Cancel, 2 embedded pressing the owner's Apply
    std::uint8_t titled = 0;
    char name[64] = {};
};

// The page event that gives the panel a new set of attributes (data1: 56 bytes).
constexpr std::uint32_t kEventReloadAttributes = 0x28000002;
// What the panel tells its owner after each change.
constexpr std::uint32_t kEventAttributesChanged = 0x20000006;

void CharacterAttributesPanel(DialogEventRecord* event);
// Runs the dialog modally on its own; true when it ended with OK.
bool RunCharacterAttributesDialog(const CharDialogParameters& parameters);

// The dialog over the selected text of the text box that the Content tool
// edits (its insertion format at a caret); focusItem, when not 0, takes the
// keyboard focus (10 scale, 11 kern or track, 12 baseline shift, 6 size,
// 8 shade). False when no text is being edited.
bool OpenCharacterAttributesDialog(std::int32_t focusItem);

// Filled by the layers above at start-up: Undo of the last text change
// (Cancel after Apply, the undo toggle), the emptying of the scratch box
// that text undo records into, and the size drop cap characters are shown
// against (0 outside a drop cap).
struct CharacterDialogHooks {
    void (*undoLastChange)() = nullptr;
    void (*resetTextUndoScratch)() = nullptr;
    Fixed (*dropCapReferenceSize)(Handle story) = nullptr;
};
void SetCharacterDialogHooks(const CharacterDialogHooks& hooks);

// One row per installed font, numbered 1 to the font count. With icons each
// row shows its font's technology before the name: icon 178 for a font the
// Type 1 rasteriser serves, 179 for any other (the pop-up draws its rows).
constexpr std::int16_t kType1FontIcon = 178, kOtherFontIcon = 179;
void FillFontPopup(std::int32_t item, bool withIcons);

// The rows of the Size and Shade pop-ups: the Style menu's Size or Shade
// submenu (named by the command of its first, "Other...", row) without that
// row, each label without its mnemonic marks, with its size or shade.
std::vector<std::pair<std::string, Fixed>> StyleMenuRows(std::int32_t firstCommand);

// The 13 type style check boxes (items 13 to 25): their bits, and the
// state rules of a click. States: 0 off, 1 on, 2 mixed; found: the states
// when the values were loaded.
constexpr std::int32_t kTypeStyleCount = 13;
extern const std::uint16_t kTypeStyleBits[kTypeStyleCount];
void ClickTypeStyle(std::uint8_t states[kTypeStyleCount], const std::uint8_t found[kTypeStyleCount], std::int32_t index);
// The states of a type style word (0xFFFF: every style mixed).
void TypeStyleStates(std::uint16_t style, std::uint8_t states[kTypeStyleCount]);
// The style word of the states: 0xFFFF when any is mixed.
std::uint16_t TypeStyleWord(const std::uint8_t states[kTypeStyleCount]);
// Three times the size: the largest baseline shift either way. A mixed size
// with a story: three times the smallest size among its selected runs
// (continuation runs of special characters skipped).
Fixed LargestBaselineShift(Fixed size);
Fixed LargestBaselineShift(Fixed size, Handle story);
// The type style states of a story's selection: a bit every run has is on,
// one some runs have is mixed; Plain is on when no run has a style, mixed
// when some have none. At a caret, the insertion format's.
void SelectionTypeStyleStates(Handle story, std::uint8_t states[kTypeStyleCount]);

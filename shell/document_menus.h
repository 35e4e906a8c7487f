// The menus that list things of the current document: Line Style (its dash
// and stripe records), Color (its colours), and the Paragraph and Character
// Style Sheet menus. The frame rebuilds them before a menu opens, each only
// when the document changed since it was last built; the dispatcher turns
// their entries back into records through the tables kept here.
//
// Also the small text routines several menus, dialogs and palettes share:
// a style sheet's shortcut text, a leading value's text, the n-th name of a
// name list, and the master page of a Page > Display entry.
#pragma once

#include <cstdint>
#include <string>

#include "model/item.h"
#include "platform/fixed.h"
#include "platform/memory.h"
#include "system/menu/menu.h"

// Slot -2 builds from the program's defaults and is never remembered.
constexpr std::int16_t kDefaultsSlot = -2;

constexpr std::uint16_t kCommandFirstLineStyle = 9100;
constexpr std::uint16_t kCommandFirstColor = 7000;
constexpr std::uint16_t kCommandFirstParagraphStyleSheet = 2800;
constexpr std::uint16_t kCommandFirstCharacterStyleSheet = 4900;
// The Color menu's None entry.
constexpr std::int16_t kColorNoneId = -3;

// Each answers true when it rebuilt its menu, false when it was built for
// the slot already.
bool RebuildLineStyleMenu(std::int16_t slot);
bool RebuildColorMenu(std::int16_t slot);
bool RebuildStyleSheetMenus(std::int16_t slot);
// Page > Display: "Document", then each user master by name; a negative
// slot leaves "Document" alone.
bool RebuildDisplayMenu(std::int16_t slot);
// The frame's menu opening: the four menus and Page > Display for the
// current document.
void RebuildDocumentMenus();

// The Color menu's colour ids in menu order (entry k is command 7000 + k).
std::int32_t ColorMenuEntryCount();
std::int16_t ColorMenuIdAt(std::int32_t k);  // kColorNoneId for None; 0 out of range
// Measures or draws a Color menu entry (an OwnerDrawRoutine): data is the
// entry's item data, the colour id (kColorNoneId for None); the entry shows
// the colour's swatch and its name.
struct OwnerDrawItem;
void DrawColorMenuItem(const OwnerDrawItem& item, std::uint64_t data);
// A style sheet menu's style sheet number at a 0-based position (0: No Style).
std::int16_t StyleSheetAtMenuPosition(bool paragraph, std::int32_t position);

// Adds the records of a style sheet list to the menu, sorted by name without
// regard to case, each with the id base + its 1-based number in the list
// (base: the menu's first entry's id); answers the number added.
std::int32_t AddStyleSheetMenuEntries(sys::MenuHandle menu, Handle list);

// Checks the style sheet entries of the story's current paragraph and
// character style sheets (an entry's number is its id less the menu's base).
void CheckStyleSheetMenuItems(Handle story);

// The type styles of the current item's text selection (which 0; otherwise,
// or with a caret, the given bits stand): common the bits every run has,
// mixed the bits some runs have and others lack, hasPlain when a run has
// none. Bit 0x80 is ignored; special runs do not count.
struct SelectionTypeStyles {
    std::uint16_t mixed = 0, common = 0;
    bool hasPlain = false;
};
SelectionTypeStyles GetSelectionTypeStyles(std::int16_t which, std::uint16_t given);

// The text of a style sheet's shortcut (modifiers 0x04 Shift, 0x08 Control,
// 0x20 Alt, 0x80 none): true when the key has one.
bool FormatShortcutText(std::uint16_t virtualKey, std::uint16_t modifiers, std::string* out);

// "auto" for non-incremental 0, a measurement otherwise ("+" in front of an
// incremental value that is not negative); empty for the indeterminate value
// or incremental -1.
std::string FormatLeadingText(Fixed leading, std::int16_t incremental);

// The index-th (1-based) name of a name list (a 4-byte header, then
// NUL-terminated names), into the shared name buffer; an index the list does
// not reach leaves it empty.
const char* CopyListedName(Handle list, std::int32_t index);
const char* GetSharedNameBuffer();

// The text after the first tab or backspace (null when none); the text is
// cut there.
char* SplitAtTabOrBackspace(char* text);

// The master page number a Page > Display entry shows: 0 for "Document"
// (11200) or an id that no master has.
std::uint16_t MasterIndexOfDisplayEntry(std::uint32_t command);

// Forgets what the menus were built for (tests, a rebuilt menu bar).
void ResetDocumentMenus();
// Forgets the menus built for the slot, whose tables changed underneath
// them: the next rebuild for it builds them again.
void ForgetDocumentMenus(std::int16_t slot);

// Check Spelling > Word: the word at the insertion point with the
// suggestions of the main and the auxiliary dictionary, replaced in the
// text or added to the auxiliary dictionary. The list-follows-typing rule
// and the shared pieces of the suggestion list are also used by the Check
// Story dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "system/window/window.h"

constexpr std::int16_t kCheckWordDialog = 137;

// Controls shared by the Check Word and Check Story templates.
constexpr std::uint32_t kSpellItemReplace = 1;
constexpr std::uint32_t kSpellItemClose = 2;
constexpr std::uint32_t kSpellItemAdd = 5;
constexpr std::uint32_t kSpellItemSuspect = 6;
constexpr std::uint32_t kSpellItemSuspectLabel = 7;
constexpr std::uint32_t kSpellItemList = 8;
constexpr std::uint32_t kSpellItemNoWords = 9;
constexpr std::uint32_t kSpellItemReplaceLabel = 10;
constexpr std::uint32_t kSpellItemField = 11;

// Longest word of the spelling dialogs.
constexpr std::int32_t kSpellDialogWordLimit = 128;

// The entry the list selects for the typed text: the first that begins
// with it (lower case both); otherwise, at the first entry sorting after
// it (entries padded with spaces to 128 characters), the entry before that
// one when it shares at least as long a beginning, else that one; the last
// entry when none sorts after. -1 for an empty list.
std::int32_t SuggestionFollowingText(const std::vector<std::string>& entries, const std::string& typed);

// Whether a story's selection is kept from view, as the spelling dialogs
// see it (their caret then goes to the story's start).
bool SelectionSuppressed(Handle story);
// Sets a story's selection with the highlight moved along.
void SelectAndRedraw(Handle story, std::int32_t start, std::int32_t end);

// Whether the Edit Auxiliary menu entry is available: without it words
// cannot be added.
bool CanEditAuxiliaryDictionary();

// The suggestion list control of a spelling dialog: the search's
// inserter fills it.
void InsertSuggestionRow(void* dialog, std::int16_t position, const char* text);
// The text shortened to the width of the dialog's item (less a width in
// pixels) in the dialog's font.
std::string FitTextToItem(sys::WindowHandle dialog, std::uint32_t item, const std::string& text,
                          const std::string& less);

intptr_t CheckWordDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam);
// Command 2001.
void CheckWordCommand();

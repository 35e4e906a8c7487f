// Labels of library entries: one menu command id per distinct label text
// (210 up; 209 is "Unlabeled", also the id of every entry without a label,
// 208 "All"), the palette's Labels menu kept sorted after its separator,
// and the filter its check marks make.
//
// Each operation names a library slot and works on that library's entries
// and on the Labels menu of its window record. Used by the library palette
// and its "Library Entry" dialog.
#pragma once

#include <cstdint>
#include <string>

#include "platform/memory.h"
#include "system/menu/menu.h"

constexpr std::int32_t kMostLabelCharacters = 255;

// A fresh Labels menu: "All" (208) and "Unlabeled" (209), unchecked until
// RebuildLabelsMenu checks them from the entries (All when none is).
sys::MenuHandle MakeLabelsMenu(const char* allText, const char* unlabeledText);
// The menu text of a label: every ampersand doubled.
std::string LabelMenuText(const std::string& label);
// The order of the menu: the text without its ampersand markers (a doubled
// one counts as one), by letter before case.
int CompareLabelTexts(const std::string& a, const std::string& b);

// Gives entry a label (empty removes it); the entry record handle, or 0
// when the entry number is above the count. Texts past 255 characters are
// cut.
Handle SetEntryLabel(std::int16_t slot, std::int16_t entry, const std::string& text);
std::string GetEntryLabel(std::int16_t slot, std::int16_t entry);
// Makes the entry unlabelled in the menu (id 209, shown bit kept, checked
// bit cleared) and drops the label's menu entry when no other entry uses
// it; the label text handle is the caller's.
void ClearEntryLabel(std::int16_t slot, std::int16_t entry);
void RebuildLabelsMenu(std::int16_t slot, std::uint16_t removedId, bool remove);
void RefreshLabelChecks(std::int16_t slot);
void ApplyLabelFilter(std::int16_t slot);
// A command of the Labels menu (208 and up): the check marks change as
// the user chose, the filter is applied and the library marked changed.
void ChooseLabelsMenuEntry(std::int16_t slot, std::uint16_t id);
// Whether the entry is shown under the menu's current check marks.
bool IsEntryShownByLabels(std::int16_t slot, std::int16_t entry);

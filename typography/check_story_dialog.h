// Check Spelling > Story and > Document: the Word Count dialog runs the
// check engine over the current story (or every story of the document, or
// of its master pages in master view) and shows its counts; then the Check
// Story dialog visits the suspect words in the order of their first
// occurrence, each selected in the text, to be looked up, replaced in
// every instance, skipped or added to the auxiliary dictionary.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "system/window/window.h"

constexpr std::int16_t kWordCountDialog = 141;
constexpr std::int16_t kCheckStoryDialog = 1137;

// Controls of the Check Story template beyond the Check Word ones.
constexpr std::uint32_t kStoryItemLookup = 3;
constexpr std::uint32_t kStoryItemSkip = 4;
constexpr std::uint32_t kStoryItemInstancesLabel = 12;
constexpr std::uint32_t kStoryItemInstances = 13;
// Controls of the Word Count template.
constexpr std::uint32_t kCountItemTotal = 2;
constexpr std::uint32_t kCountItemUnique = 3;
constexpr std::uint32_t kCountItemSuspect = 4;

// Commands 2002 (false) and 2003 (true).
void CheckStoryCommand(bool documentMode);
intptr_t CheckStoryDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam);
intptr_t WordCountDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam);
void ShowWordCounts(sys::WindowHandle dialog);
// Makes a text box current (none: no current item), first showing its
// master spread when master pages are shown and it lies on another one.
void SelectStoryBox(ItemRecord* item);

// The Page menu commands the shell runs: Previous, Next, First and Last
// page and Page > Display, whose keys (Shift+F4, Shift+Ctrl+F4,
// Shift+Ctrl+F3) switch between the document pages and their master and
// step through the master pages. Insert, Delete, Move and Section are the
// document model's (page_dialogs.h), Master Guides the document setup's,
// Go to the dialog's (go_to_page_dialog.h).
#pragma once

#include <cstdint>

constexpr std::uint16_t kCommandPreviousPage = 608;
constexpr std::uint16_t kCommandNextPage = 609;
constexpr std::uint16_t kCommandFirstPage = 610;
constexpr std::uint16_t kCommandLastPage = 611;
// Page > Display: 11200 the document pages, 11200 + k the k-th master entry.
constexpr std::uint16_t kCommandFirstDisplayEntry = 11200;
constexpr std::uint16_t kCommandLastDisplayEntry = 11455;

void RegisterPageCommands();

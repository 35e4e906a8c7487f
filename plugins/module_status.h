// What the manager's lists and dialogs say about a module: its status word
// (list 390), its status message (list 392, with its number on request), the
// status cells of a list row, the information strings it supplies from its
// own resources, and its About dialog.
#pragma once

#include <cstdint>
#include <string>

#include "ui/cell_list.h"
#include "vennar_plugin.h"

// The index of the status word in list 390.
std::int16_t GetModuleStatusIndex(const ModuleRecord* module);
// The status message; with withNumber the code (and detail) in brackets.
// outKind and outExtra receive a remedy text of the kill list (kind 21).
std::string GetModuleStatusText(const ModuleRecord* module, bool withNumber, std::uint16_t* outKind = nullptr,
                                std::string* outExtra = nullptr);
// The status word as a text cell (with punctuation "." and a blank), then
// the warning icon 390 for a module in trouble.
std::uint32_t AddModuleStatusCells(const ModuleRecord* module, CellList cells, bool punctuation);
// Information string n (1 description, 2 company, 3 support, 4 updates,
// 10 to 19 custom pairs), at most 255 characters.
std::string GetModuleInfoString(const ModuleRecord* module, std::int16_t n);
void ShowModuleAbout(ModuleRecord* module);

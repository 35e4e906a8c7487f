// The master list of the Document Layout palette: the listed masters'
// positions and prefixes, duplicating, replacing and reordering masters,
// and the names typed into the palette's rename field.
#pragma once

#include <cstdint>
#include <string>

// The separator between a master's prefix and its name ("-").
std::string MasterNameSeparator();
// The 0-based spread-list index of the master in row r (0-based), 65535 none.
std::uint16_t MasterSpreadForRow(std::int32_t row);
// Adds delta (+1 or -1) to the position of every listed master whose
// position lies in from..to.
void ShiftMasterRowNumbers(std::int32_t from, std::int32_t to, std::int32_t delta);
// A copy of master source (1 and 2: the blank masters) listed at position
// (1-based). false, with the list as it was, when the copy could not be
// made or the document already has 129 master spreads.
bool DuplicateMaster(std::uint16_t source, std::int32_t position);
// Master target (0-based index) becomes a copy of master source (0-based
// index), keeping its position, prefix and name and its pages. false, with
// nothing changed, when the copy could not be made.
bool ReplaceMasterWithCopy(std::int32_t sourceIndex, std::int32_t targetIndex);
// Moves the masters at positions first..last before position target.
void MoveMasterRows(std::int32_t first, std::int32_t last, std::int32_t target);
// The name a typed text gives a master with the prefix letters: before the
// separator "-" at most 3 non-blank characters; without a separator the
// prefix and "-" go in front; at most 63 characters.
std::string ComposeMasterRename(const std::string& typed, const std::string& prefixLetters);

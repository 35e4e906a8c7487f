// Master page names and numbers: prefix letters, full and short display
// names, look-up by ordinal and the next free prefix number. Master 1 is the
// blank single master, 2 the blank facing master, 3 on the user's masters.
#pragma once

#include <cstdint>
#include <string>

// 1 to 26 give "A" to "Z"; above, two letters (27 "AA", 52 "AZ", 53 "BA").
std::string MasterPrefixLetters(std::uint32_t number);
std::string GetMasterPageName(std::uint16_t master);
std::string GetMasterPageShortName(std::uint16_t master);
// The master (its number) whose ordinal is given; 0 when none.
std::uint16_t FindMasterByOrdinal(std::uint8_t ordinal);
std::uint8_t NextFreeMasterPrefixNumber();
// The master's name as stored (a NUL-terminated string in its name handle).
std::string GetMasterSpreadName(std::uint16_t master);
bool SetMasterSpreadName(std::uint16_t master, const char* name);

// The Page > Display submenu whose entries after the first ("Document",
// command 11200) list the user masters; the shell hands it over once it
// has built its menus.
constexpr std::uint32_t kCommandDisplayDocument = 11200;
constexpr std::uint32_t kCommandDisplayFirstMaster = 11201;
void SetMasterPageDisplayMenu(std::uint32_t menu);
// Rebuilds the master entries for the document of the slot (-1: none) unless
// they were last built for it; true when it rebuilt them.
bool FillMasterPageMenu(std::int16_t slot);
// Every "&" doubled, so that a name shows as it is in a menu.
std::string ConvertMenuAmpersands(const std::string& text);

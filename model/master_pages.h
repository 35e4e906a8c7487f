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

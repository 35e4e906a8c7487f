// The kill list: entries of type "VKIL" anywhere in the resource chain, each
// naming a module that must not run (or runs with a warning) with this
// version of the program, with the reason and remedy told to the user.
// Identity registration checks a module against it; the plug-in manager and
// the About dialog make its texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr std::uint16_t kKillMayRun = 0x1;
constexpr std::uint16_t kKillThreeCharacters = 0x2;
constexpr std::uint16_t kKillEveryVersion = 0x4;
constexpr std::int16_t kKillReasonList = 394;
constexpr std::int16_t kKillRemedyList = 395;
constexpr std::int16_t kKillContactMessage = 11;

struct KillListEntry {
    std::uint32_t creator = 0;
    std::int16_t highestVersion = 0;
    std::uint16_t reason = 0;
    std::uint16_t remedy = 0;
    std::uint16_t flags = 0;
    std::string name;
    std::string parameter;
    std::string contact;
};

// Reads one entry's bytes; false when they are too short for the fixed
// fields. A string without its NUL ends with the resource.
bool ParseKillListEntry(const std::uint8_t* bytes, std::size_t size, KillListEntry* entry);
// The n-th entry of the chain (1-based), in the resource manager's counting.
bool GetKillListEntry(std::int16_t n, KillListEntry* entry);
// True when the current module must not run; an obsolete module gets
// status 7, the entry's number as detail and flag 0x10 from the entry.
bool IsInKillList(std::uint32_t creator);

// The texts of an entry: the reason (empty for reason 0) and, when asked,
// the remedy; *updates tells whether the "Updates" row has a text.
struct KillListTexts {
    std::string reason;
    std::string remedy;
    bool updates = false;
};
KillListTexts MakeKillListTexts(const KillListEntry& entry);

// The program's version as its texts show it, built at start-up from the
// program's version resource.
#pragma once

#include <cstdint>
#include <string>

// vers 1: packed major, minor and revision, stage, pre-release.
struct VersionText {
    std::string text;         // "4.0", "4.0 Beta 12"
    std::uint16_t patchLevel; // the pre-release byte of a release
};
VersionText BuildVersionText(const std::uint8_t version[4]);
const VersionText& GetProgramVersionText();
void SetProgramVersionText(const VersionText& version);

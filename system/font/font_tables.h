// The tables of sfnt font files (TrueType, OpenType) as stored, for readers
// that need what the face objects do not give, such as the name table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sys {

// A table tag from its four characters ('n', 'a', 'm', 'e').
constexpr uint32_t MakeFontTableTag(char a, char b, char c, char d) {
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) | uint8_t(d);
}

// The bytes of one table of the face that serves (family, bold, italic);
// false when no face serves it, or it is no sfnt face or has no such table.
bool ReadFontTable(const std::string& family, bool bold, bool italic, uint32_t tag, std::vector<uint8_t>& out);

}  // namespace sys

// Four-character codes (resource types, file types, tags): four characters in
// reading order in memory and in files alike, so as a 32-bit value on this
// little-endian machine the first character is the low byte.
#pragma once

#include <cstdint>
#include <string>

using FourCharCode = std::uint32_t;

constexpr FourCharCode MakeFourCharCode(const char (&text)[5]) {
    return static_cast<FourCharCode>(static_cast<std::uint8_t>(text[0])) |
           static_cast<FourCharCode>(static_cast<std::uint8_t>(text[1])) << 8 |
           static_cast<FourCharCode>(static_cast<std::uint8_t>(text[2])) << 16 |
           static_cast<FourCharCode>(static_cast<std::uint8_t>(text[3])) << 24;
}

// The code with its characters in reverse order.
constexpr FourCharCode ReverseFourCharCode(FourCharCode code) {
    return (code >> 24) | ((code >> 8) & 0xFF00u) | ((code << 8) & 0xFF0000u) | (code << 24);
}

inline std::string FourCharCodeToString(FourCharCode code) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((code >> (8 * i)) & 0xFF);
    return text;
}

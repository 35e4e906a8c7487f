// String utilities.
#include "platform/string_utils.h"

std::uint8_t LowerCaseChar(std::uint8_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<std::uint8_t>(c + 0x20);
    switch (c) {
        case 0x8A: return 0x9A;
        case 0x8C: return 0x9C;
        case 0x8E: return 0x9E;
        case 0x9F: return 0xFF;
        default: return c;
    }
}

std::uint8_t UpperCaseChar(std::uint8_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<std::uint8_t>(c - 0x20);
    switch (c) {
        case 0x9A: return 0x8A;
        case 0x9C: return 0x8C;
        case 0x9E: return 0x8E;
        case 0xFF: return 0x9F;
        default: return c;
    }
}

int CompareSystemText(const char* a, const char* b) {
    auto* x = reinterpret_cast<const std::uint8_t*>(a);
    auto* y = reinterpret_cast<const std::uint8_t*>(b);
    while (*x && *x == *y) ++x, ++y;
    return (*x > *y) - (*x < *y);
}

int CompareSystemTextNoCase(const char* a, const char* b) {
    auto* x = reinterpret_cast<const std::uint8_t*>(a);
    auto* y = reinterpret_cast<const std::uint8_t*>(b);
    while (*x && LowerCaseChar(*x) == LowerCaseChar(*y)) ++x, ++y;
    std::uint8_t cx = LowerCaseChar(*x), cy = LowerCaseChar(*y);
    return (cx > cy) - (cx < cy);
}

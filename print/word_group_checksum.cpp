#include "print/word_group_checksum.h"

#include <cstring>

std::uint32_t ChecksumWordGroups(const void* list) {
    if (!list) return 0;
    const auto* at = static_cast<const std::uint8_t*>(list);
    std::int16_t count = 0;
    std::memcpy(&count, at, 2);
    at += 2;
    std::uint32_t sum = 0;
    for (std::int32_t group = 0; group <= count; ++group) {
        std::uint32_t first = 0;
        std::memcpy(&first, at, 4);
        const auto length = static_cast<std::int16_t>(first >> 16);
        // A negative length adds nothing and does not move on, so every
        // group after it reads the same word again: nothing more is added.
        if (length < 0) break;
        for (std::int32_t i = 0; i <= length; ++i) {
            std::uint32_t word = 0;
            std::memcpy(&word, at + 4 * i, 4);
            sum += word;
            sum = (sum << 1) | (sum >> 31);
        }
        at += 4 * (length + 1);
    }
    return sum;
}

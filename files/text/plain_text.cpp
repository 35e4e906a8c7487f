#include "files/text/plain_text.h"

#include <algorithm>
#include <cstring>

#include "text/text_keys.h"

bool IsKeptPlainTextByte(std::uint8_t byte) {
    return byte >= 31 || byte == 7 || byte == 9 || byte == 11 || byte == 12 || byte == 13;
}

std::int32_t KeepPlainTextBytes(std::uint8_t* bytes, std::int32_t count) {
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < count; ++i)
        if (IsKeptPlainTextByte(bytes[i])) bytes[kept++] = bytes[i];
    return kept;
}

std::int32_t ConvertImportedQuotes(std::uint8_t* bytes, std::int32_t count, std::uint8_t* previous,
                                   bool* joinsInserted, std::int32_t* lastSet) {
    if (joinsInserted) *joinsInserted = false;
    std::int32_t out = 0;
    std::int32_t setAt = -1;  // where the previous character stands in this chunk
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint8_t c = bytes[i];
        if (c == 0x27 || c == 0x22) {
            c = ApplySmartQuote(*previous, c);
        } else if (c == '-' && *previous == '-') {
            if (setAt >= 0) {
                // The hyphen before it in this chunk becomes the dash.
                bytes[setAt] = kImportEmDash;
                *previous = kImportEmDash;
                continue;
            }
            c = kImportEmDash;
            if (joinsInserted) *joinsInserted = true;
        }
        bytes[out] = c;
        // Codes 21 to 31 (optional hyphens, markers) leave the context alone.
        if (c < 21 || c > 31) {
            *previous = c;
            setAt = out;
        }
        ++out;
    }
    if (lastSet) *lastSet = setAt;
    return out;
}

void ExpandLineEnds(std::uint8_t* buffer, std::int32_t* count, std::uint8_t* overflow, std::int32_t* overflowCount) {
    std::uint8_t expanded[512];
    std::int32_t n = 0;
    const std::int32_t in = std::min<std::int32_t>(*count, 256);
    for (std::int32_t i = 0; i < in; ++i) {
        expanded[n++] = buffer[i];
        if (buffer[i] == 13) expanded[n++] = 10;
    }
    const std::int32_t first = std::min<std::int32_t>(n, 255);
    std::memcpy(buffer, expanded, static_cast<size_t>(first));
    *count = first;
    *overflowCount = n - first;
    if (*overflowCount > 0) std::memcpy(overflow, expanded + first, static_cast<size_t>(*overflowCount));
}

std::uint32_t TextFileSizeInK(std::uint32_t size) {
    const std::uint64_t k = (static_cast<std::uint64_t>(size) + 512) / 1024;
    return static_cast<std::uint32_t>(std::max<std::uint64_t>(k, 1));
}

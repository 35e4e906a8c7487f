// Colour value strings and library numbers as records store them: the three
// decoders read a count of numbers from bytes that need not end in a NUL, and
// must stay within them; the first byte chooses the width and the count.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "colour/value_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int width = data[0] % 3;
    const std::int32_t count = data[0] / 3 % 16;
    // The text is exactly the rest of the input, with no NUL after it.
    std::vector<char> text(data + 1, data + size);
    const auto length = static_cast<std::int32_t>(text.size());
    if (length == 0) return 0;
    std::int32_t position = 0;
    switch (width) {
        case 0: {
            std::int32_t values[16];
            DecodeLongArray(text.data(), &position, count, values, length);
            break;
        }
        case 1: {
            std::uint16_t values[16];
            DecodeWordArray(text.data(), &position, count, values, length);
            break;
        }
        default: {
            std::uint8_t values[16];
            DecodeByteArray(text.data(), &position, count, values, length);
            break;
        }
    }
    if (position < 0 || position > length) __builtin_trap();
    return 0;
}

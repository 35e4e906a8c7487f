#include "colour/value_encoding.h"

namespace {

constexpr char kZero = '!';
constexpr char kAllOnes = '#';
constexpr char kPositiveEnd = '$';
constexpr char kNegativeEnd = '%';
constexpr char kFirstDigit = '?';
constexpr char kLastDigit = '~';

char Digit(std::uint32_t sixBits) { return static_cast<char>((sixBits & 63) + kFirstDigit); }

bool IsDigit(unsigned char c) { return c >= kFirstDigit && c <= kLastDigit; }

// Writes the top digits of a raw value, `digits` of them.
void PutDigits(char* text, std::int32_t* position, std::uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) text[(*position)++] = Digit(value >> (6 * i));
}

// One number of `fullDigits` digits at most, `bits` wide. The text ends at a
// NUL or at `length`. Returns false on a malformed number; `consumeBad`
// says whether a bad character inside a run is consumed.
bool DecodeOne(const char* text, std::int32_t* position, std::int32_t length, int fullDigits, int bits,
               bool consumeBad, std::uint32_t* out) {
    auto at = [&](std::int32_t i) -> unsigned char {
        if (length >= 0 && i >= length) return 0;
        return static_cast<unsigned char>(text[i]);
    };
    const std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    unsigned char c = at(*position);
    if (c == 0) return false;
    if (c == kZero) {
        ++*position;
        *out = 0;
        return true;
    }
    if (c == kAllOnes) {
        ++*position;
        *out = mask;
        return true;
    }
    if (!IsDigit(c)) {
        if (c < kFirstDigit) {  // not consumed: reads as 0
            *out = 0;
            return true;
        }
        if (consumeBad) ++*position;
        return false;
    }
    std::uint32_t value = 0;
    for (int digits = 0;;) {
        c = at(*position);
        if (IsDigit(c)) {
            value = (value << 6) | static_cast<std::uint32_t>(c - kFirstDigit);
            ++*position;
            if (++digits == fullDigits) {
                *out = value & mask;
                return true;
            }
            continue;
        }
        if (c == kPositiveEnd) {
            ++*position;
            *out = value & mask;
            return true;
        }
        if (c == kNegativeEnd) {
            ++*position;
            *out = value == 0 ? (1u << (bits - 1)) : (0u - value) & mask;
            return true;
        }
        if (c != 0 && consumeBad) ++*position;
        return false;
    }
}

template <typename T>
bool DecodeArray(const char* text, std::int32_t* position, std::int32_t count, T* values, std::int32_t length,
                 int fullDigits, int bits, bool consumeBad) {
    if (count < 0) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t value;
        if (!DecodeOne(text, position, length, fullDigits, bits, consumeBad, &value)) return false;
        values[i] = static_cast<T>(value);
    }
    return true;
}

}  // namespace

bool EncodeLongArray(char* text, std::int32_t* position, std::int32_t count, const std::int32_t* values) {
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t v = values[i];
        const std::uint32_t raw = static_cast<std::uint32_t>(v);
        if (v == 0) {
            text[(*position)++] = kZero;
        } else if (v == -1) {
            text[(*position)++] = kAllOnes;
        } else if (raw == 0x80000000u) {
            text[(*position)++] = kFirstDigit;
            text[(*position)++] = kNegativeEnd;
        } else {
            const std::uint32_t m = v < 0 ? 0u - raw : raw;
            const char end = v < 0 ? kNegativeEnd : kPositiveEnd;
            int digits = 0;
            if (m < 64)
                digits = 1;
            else if (m < 4096)
                digits = 2;
            else if (m < 262144)
                digits = 3;
            else if (m <= 0xFFFFFF)
                digits = 4;
            if (digits > 0) {
                PutDigits(text, position, m, digits);
                text[(*position)++] = end;
            } else {
                text[(*position)++] = Digit(raw >> 30);
                PutDigits(text, position, raw, 5);
            }
        }
    }
    text[*position] = 0;
    return count >= 0;
}

bool EncodeWordArray(char* text, std::int32_t* position, std::int32_t count, const std::uint16_t* values) {
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint16_t v = values[i];
        if (v == 0) {
            text[(*position)++] = kZero;
            continue;
        }
        if (v == 65535) {
            text[(*position)++] = kAllOnes;
            continue;
        }
        const auto s = static_cast<std::int16_t>(v);
        // The magnitude is taken in 16 bits, so 0x8000 stays negative and
        // writes as a short number with no digits: "?%".
        const auto m = static_cast<std::int16_t>(s < 0 ? -s : s);
        if (m < 64) {
            text[(*position)++] = Digit(static_cast<std::uint16_t>(m));
            text[(*position)++] = s < 0 ? kNegativeEnd : kPositiveEnd;
        } else {
            PutDigits(text, position, v, 3);
        }
    }
    text[*position] = 0;
    return count >= 0;
}

bool EncodeByteArray(char* text, std::int32_t* position, std::int32_t count, const std::uint8_t* values) {
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t v = values[i];
        if (v == 0)
            text[(*position)++] = kZero;
        else if (v == 255)
            text[(*position)++] = kAllOnes;
        else
            PutDigits(text, position, v, 2);
    }
    text[*position] = 0;
    return count >= 0;
}

bool DecodeLongArray(const char* text, std::int32_t* position, std::int32_t count, std::int32_t* values,
                     std::int32_t length) {
    return DecodeArray(text, position, count, values, length, 6, 32, true);
}

bool DecodeWordArray(const char* text, std::int32_t* position, std::int32_t count, std::uint16_t* values,
                     std::int32_t length) {
    return DecodeArray(text, position, count, values, length, 3, 16, false);
}

bool DecodeByteArray(const char* text, std::int32_t* position, std::int32_t count, std::uint8_t* values,
                     std::int32_t length) {
    return DecodeArray(text, position, count, values, length, 2, 8, false);
}

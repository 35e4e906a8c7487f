#include "text/character_classes.h"

#include <array>
#include <cstring>

namespace {

using Table = std::array<std::uint8_t, 256>;

// Pairs of upper and lower case letters of code page 1252 beyond ASCII.
constexpr std::uint8_t kCasePairs[][2] = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
// Lower-case letters that have no upper case in the character set.
constexpr std::uint8_t kLowerOnly[] = {0x83, 0xAA, 0xB5, 0xBA, 0xDF};

// The two case tables as the resources hold them: 0 for characters without a case.
void RawCaseTables(Table& lower, Table& upper) {
    lower.fill(0);
    upper.fill(0);
    auto pair = [&](std::uint8_t capital, std::uint8_t small) {
        lower[capital] = lower[small] = small;
        upper[capital] = upper[small] = capital;
    };
    for (int c = 'A'; c <= 'Z'; c++) pair(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c + 32));
    for (int c = 0xC0; c <= 0xDE; c++)
        if (c != 0xD7) pair(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c + 32));
    for (const auto& p : kCasePairs) pair(p[0], p[1]);
    for (std::uint8_t c : kLowerOnly) lower[c] = c;
}

struct Tables {
    Table classes, lower, upper, delimiters;
};

Tables MadeFromCharacterSet() {
    Tables t;
    Table rawLower, rawUpper;
    RawCaseTables(rawLower, rawUpper);
    BuildCharacterClassTable(rawLower.data(), rawUpper.data(), t.classes.data());
    for (int c = 0; c < 256; c++) {
        t.lower[c] = rawLower[c] ? rawLower[c] : static_cast<std::uint8_t>(c);
        t.upper[c] = rawUpper[c] ? rawUpper[c] : static_cast<std::uint8_t>(c);
        t.delimiters[c] = (t.classes[c] & kClassWordChar) ? 0 : 1;
    }
    // Inside a word these do not end it.
    for (std::uint8_t c : {std::uint8_t{'\''}, std::uint8_t{0x92}, std::uint8_t{0x1F}}) t.delimiters[c] = 0;
    return t;
}

Tables& Current() {
    static Tables tables = MadeFromCharacterSet();
    return tables;
}

}  // namespace

void BuildCharacterClassTable(const std::uint8_t lower[256], const std::uint8_t upper[256], std::uint8_t out[256]) {
    for (int c = 0; c < 256; c++) {
        std::uint8_t bits = 0;
        if (c >= '0' && c <= '9') bits |= kClassDigit;
        if (lower[c] != 0) bits |= kClassLetter;
        if (bits & (kClassDigit | kClassLetter)) bits |= kClassWordChar;
        if (lower[c] == c) bits |= kClassLowerSelf;
        if (upper[c] == c) bits |= kClassUpperSelf;
        out[c] = bits;
    }
}

const std::uint8_t* GetCharacterClassTable() { return Current().classes.data(); }
const std::uint8_t* GetLowerCaseTable() { return Current().lower.data(); }
const std::uint8_t* GetUpperCaseTable() { return Current().upper.data(); }
const std::uint8_t* GetWordDelimiterTable() { return Current().delimiters.data(); }

void SetCharacterTables(const std::uint8_t* classes, const std::uint8_t* lower, const std::uint8_t* upper,
                        const std::uint8_t* delimiters) {
    Tables& t = Current();
    if (classes) std::memcpy(t.classes.data(), classes, 256);
    if (lower) std::memcpy(t.lower.data(), lower, 256);
    if (upper) std::memcpy(t.upper.data(), upper, 256);
    if (delimiters) std::memcpy(t.delimiters.data(), delimiters, 256);
}

void ResetCharacterTables() { Current() = MadeFromCharacterSet(); }

namespace {

struct LanguageTables {
    std::array<const std::uint8_t*, kCharacterTableLanguages> classes{};
    std::array<const std::uint8_t*, kCharacterTableLanguages> lower{};
};
LanguageTables& Languages() {
    static LanguageTables tables;
    return tables;
}

}  // namespace

void SetLanguageCharacterTables(int language, const std::uint8_t* classes, const std::uint8_t* lower) {
    if (language < 0 || language >= kCharacterTableLanguages) return;
    Languages().classes[static_cast<std::size_t>(language)] = classes;
    Languages().lower[static_cast<std::size_t>(language)] = lower;
}

const std::uint8_t* GetLanguageClassTable(int language) {
    return language < 0 || language >= kCharacterTableLanguages ? nullptr
                                                                 : Languages().classes[static_cast<std::size_t>(language)];
}
const std::uint8_t* GetLanguageLowerCaseTable(int language) {
    return language < 0 || language >= kCharacterTableLanguages ? nullptr
                                                                 : Languages().lower[static_cast<std::size_t>(language)];
}

LanguageCharacterTables::LanguageCharacterTables(int language) {
    const std::uint8_t* classes = GetLanguageClassTable(language);
    const std::uint8_t* lower = GetLanguageLowerCaseTable(language);
    swapped_ = classes != nullptr || lower != nullptr;
    if (!swapped_) return;
    std::memcpy(classes_, GetCharacterClassTable(), 256);
    std::memcpy(lower_, GetLowerCaseTable(), 256);
    SetCharacterTables(classes, lower, nullptr, nullptr);
}

LanguageCharacterTables::~LanguageCharacterTables() {
    if (swapped_) SetCharacterTables(classes_, lower_, nullptr, nullptr);
}

bool IsCharClass(std::uint8_t c, std::int32_t classBit) {
    switch (classBit) {
        case 2:
        case 4:
        case 8:
        case 16:
        case 32: return (GetCharacterClassTable()[c] & classBit) != 0;
        default: return false;
    }
}

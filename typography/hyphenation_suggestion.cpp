#include "typography/hyphenation_suggestion.h"

#include <cstring>

#include "typography/hyphenation_word.h"

HyphenationSuggestion SuggestHyphenation(const std::string& word) {
    HyphenationSuggestion out;
    const int n = static_cast<int>(word.size() < 70 ? word.size() : 70);
    std::uint8_t* buffer = GetHyphenationBuffer();
    std::memset(buffer, 0, kHyphenationBufferSize);
    buffer[0] = static_cast<std::uint8_t>(n);
    std::memcpy(buffer + 1, word.data(), static_cast<std::size_t>(n));
    std::uint32_t hyphens = 0, special = 0;
    LookupHyphenationWord(kNoHandle, 0, 0, &hyphens, &special);
    if (hyphens == 0) {
        out.text = word.substr(0, static_cast<std::size_t>(n));
        return out;
    }
    // The mask's bit for the break before letter 1 goes to bit 31. For words
    // of more than 30 letters that is a shift to the right: a negative shift
    // count would be undefined.
    if (special != 0) special = n <= 30 ? special << (30 - n) : special >> (n - 30);
    const int before = CurrentHyphenationSettings().minimumBefore;
    for (int i = 1; i <= n; ++i) {
        const bool top = (special & 0x80000000u) != 0;
        if (top && i > before) {
            std::uint8_t kind = 0;
            const std::uint8_t character = GetSpecialHyphenChange(special, &kind);
            if (kind == 1 || kind == 2 || kind == 3) {
                if (out.markCount < kMostSuggestionMarks)
                    out.marks[out.markCount++] = {static_cast<int>(out.text.size()), kind, kind == 2 ? std::uint8_t{0} : character};
                out.text.push_back('-');
            }
        } else if ((buffer[i] & 1) && i > before) {
            out.text.push_back('-');
        }
        out.text.push_back(word[static_cast<std::size_t>(i - 1)]);
        special <<= 1;
    }
    return out;
}

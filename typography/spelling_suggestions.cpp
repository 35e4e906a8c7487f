#include "typography/spelling_suggestions.h"

#include <cstring>

#include "model/document.h"
#include "text/character_classes.h"
#include "typography/spelling_auxiliary.h"
#include "typography/spelling_dictionary.h"
#include "ui/busy_cursor.h"

SuggestionListState Suggestions;

namespace {

constexpr std::uint8_t kRightQuote = 0x92;
SuggestionListInserter gInserter = nullptr;

void AddSuggestion(const std::uint8_t* out) {
    const std::string text(reinterpret_cast<const char*>(out + 1), out[0]);
    Suggestions.entries.insert(Suggestions.entries.begin() + Suggestions.count, text);
    if (gInserter != nullptr) gInserter(Suggestions.dialog, Suggestions.count, text.c_str());
    Suggestions.count++;
}

// Tests a candidate of length bytes against the word; a suggestion goes
// into the list.
void Offer(const std::uint8_t* written, const std::uint8_t* folded, const std::uint8_t* bytes, std::int32_t length) {
    if (length > 255 || length < folded[0] - 1 || length > folded[0] + 1) return;
    std::uint8_t candidate[256], out[256];
    candidate[0] = static_cast<std::uint8_t>(length);
    std::memcpy(candidate + 1, bytes, static_cast<std::size_t>(length));
    if (TestSuggestion(written, folded, candidate, out) != kSuggestionNone) AddSuggestion(out);
}

bool HasAuxiliaryRecord() {
    const bool document = CurrentDocument != nullptr && CurrentDocumentSlot >= 0 &&
                          CurrentDocumentSlot != kClipboardDocumentSlot;
    return document && CurrentDocument->auxiliaryDictionary != kNoHandle;
}

}  // namespace

void SetSuggestionListInserter(SuggestionListInserter inserter) { gInserter = inserter; }

std::int16_t TestSuggestion(const std::uint8_t* written, const std::uint8_t* folded, std::uint8_t* candidate,
                            std::uint8_t* out) {
    const std::uint8_t* lower = GetLowerCaseTable();
    const std::uint8_t* upper = GetUpperCaseTable();
    const std::uint8_t* W = folded;  // 1-based through the length byte
    std::uint8_t* D = candidate;
    for (int i = 1; i <= D[0]; ++i) D[i] = D[i] == kRightQuote ? '\'' : lower[D[i]];
    const int n = W[0], m = D[0];
    std::int16_t kind = kSuggestionNone;
    if (m == n - 1) {
        int j = 1;
        for (int i = 1; i <= n; ++i)
            if (j <= m && D[j] == W[i]) ++j;
        if (j - 1 == n - 1) kind = kSuggestionExtraChar;
    } else if (m == n) {
        int differences = 0, last = 0;
        for (int i = 1; i <= n; ++i)
            if (W[i] != D[i]) ++differences, last = i;
        if (differences == 0) {
            kind = kSuggestionChangedChar;
            Suggestions.exactMatch = Suggestions.count;
        } else if (differences == 1) {
            kind = kSuggestionChangedChar;
        } else if (differences == 2 && last >= 2 && W[last - 1] == D[last] && D[last - 1] == W[last]) {
            kind = kSuggestionSwapped;
        }
    } else if (m == n + 1) {
        int j = 1;
        for (int k = 1; k <= m; ++k)
            if (j <= n && D[k] == W[j]) ++j;
        if (j - 1 == n) kind = kSuggestionMissingChar;
    }
    if (kind == kSuggestionNone) return kind;

    std::memcpy(out, D, static_cast<std::size_t>(m) + 1);
    const std::uint8_t* O = written;
    const auto raise = [&](int at) {
        if (at >= 1 && at <= m) out[at] = upper[out[at]];
    };
    const auto d = [&](int at) { return at >= 1 && at <= m ? D[at] : -1; };
    bool straight = false, curly = false;
    int k = 1;
    for (int i = 1; i <= O[0]; ++i, ++k) {
        const std::uint8_t c = O[i];
        if (c == '\'') {
            straight = true;
        } else if (c == kRightQuote) {
            curly = true;
        } else if (c >= 0x61) {
        } else if (d(k) == W[i]) {
            raise(k);
        } else if (kind == kSuggestionExtraChar) {
            if (d(k - 1) == W[i]) raise(--k);
        } else if (kind == kSuggestionMissingChar) {
            raise(k);
            raise(k + 1);
            ++k;
        } else if (kind == kSuggestionChangedChar) {
            raise(k);
        } else {
            raise(k);
            raise(k + 1);
            ++i;
            ++k;
        }
    }
    if (O[0] < m && O[0] > 0 && O[O[0]] < 0x61 && O[O[0]] != '\'') raise(k);
    if (curly || (Suggestions.typographerQuotes && !straight))
        for (int i = 1; i <= m; ++i)
            if (out[i] == '\'') out[i] = kRightQuote;
    return kind;
}

void TransferCapitalization(const std::uint8_t* textWord, const std::uint8_t* foldedTextWord,
                            const std::uint8_t* replacement, std::uint8_t* out) {
    std::uint8_t candidate[256], result[256];
    std::memcpy(candidate, replacement, static_cast<std::size_t>(replacement[0]) + 1);
    const std::int16_t exact = Suggestions.exactMatch;
    const std::int16_t kind = TestSuggestion(textWord, foldedTextWord, candidate, result);
    Suggestions.exactMatch = exact;
    if (kind != kSuggestionNone) {
        std::memcpy(out, result, static_cast<std::size_t>(result[0]) + 1);
        return;
    }
    const std::uint8_t* upper = GetUpperCaseTable();
    const std::uint8_t* lower = GetLowerCaseTable();
    const int t = textWord[0], r = out[0];
    for (int i = std::min(t, r); i >= 1; --i)
        if (upper[textWord[i]] == textWord[i]) out[i] = upper[out[i]];
    for (int back = 0; back < r - t && back < t; ++back) {
        const std::uint8_t tc = textWord[t - back];
        std::uint8_t& oc = out[r - back];
        if (upper[tc] == tc && lower[oc] == oc) oc = upper[oc];
    }
}

std::int16_t FindSuggestions(const std::uint8_t* word, void* dialog) {
    Suggestions.dialog = dialog;
    Suggestions.entries.clear();
    Suggestions.count = 0;
    Suggestions.exactMatch = -1;
    SetCursorById(-1);
    const std::uint8_t* lower = GetLowerCaseTable();
    std::uint8_t folded[256];
    folded[0] = word[0];
    for (int i = 1; i <= word[0]; ++i) folded[i] = word[i] == kRightQuote ? '\'' : lower[word[i]];
    std::int16_t error = 0;
    const auto inRange = [](std::uint8_t c) { return c >= 'a' && c <= 'z'; };
    const bool secondOther = folded[0] >= 2 && folded[2] != '\'' && !inRange(folded[2]) &&
                             (GetCharacterClassTable()[folded[2]] & kClassLetter) != 0;
    if (folded[0] >= 1 && inRange(folded[1]) && !secondOther) {
        if (!IsMainDictionaryOpen()) error = OpenMainDictionary();
        if (error == 0) error = ReadDictionaryBlock(folded[1], kSuggestionLookAhead);
        std::uint8_t entry[kDictionaryLongestWord + 1];
        std::int32_t length = 0;
        while (error == 0) {
            const std::int16_t r = DecodeDictionaryEntry(entry, &length);
            if (r != 1) {
                if (r != 0) error = r;
                break;
            }
            if (entry[0] != folded[1]) break;
            Offer(word, folded, entry, length);
        }
    }
    if (error == 0 && HasAuxiliaryRecord()) error = FindAuxiliarySuggestions(word);
    SetCursorById(0);
    return error;
}

std::int16_t FindAuxiliarySuggestions(const std::uint8_t* word) {
    std::int16_t error = IsAuxiliaryDictionaryOpen() ? 0 : OpenAuxiliaryDictionary();
    if (error == 0) error = RewindAuxiliaryWords();
    if (error != 0) return error;
    // Through the lower-case table only: a right single quote stays as it is.
    const std::uint8_t* lower = GetLowerCaseTable();
    std::uint8_t folded[256];
    folded[0] = word[0];
    for (int i = 1; i <= word[0]; ++i) folded[i] = lower[word[i]];
    std::uint8_t a[kAuxiliaryLineLimit + 2];
    for (;;) {
        const std::int16_t r = NextAuxiliaryWord(a);
        if (r != 1) return r == 0 ? 0 : r;
        if (a[0] == 0xFF) return 0;
        Offer(word, folded, a, static_cast<std::int32_t>(std::strlen(reinterpret_cast<char*>(a))));
    }
}

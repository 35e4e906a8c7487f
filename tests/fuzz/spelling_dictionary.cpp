// The main spelling dictionary reader on arbitrary bytes: opening checks the
// header and its tables, and every letter block decodes or ends with an
// error, never reading outside what the file gave. The same bytes go
// through the auxiliary word-list folding.
#include <vector>

#include "fuzz_support.h"
#include "typography/spelling_auxiliary.h"
#include "typography/spelling_dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz::OpenProgramResources()) return 0;
    static const std::string path = fuzz::ScratchPath("dct");
    if (!fuzz::WriteFile(path, data, size)) return 0;
    if (OpenMainDictionaryFile(path.c_str()) == 0) {
        std::uint8_t word[kDictionaryLongestWord + 1];
        std::int32_t length = 0;
        for (std::uint8_t letter = 'a'; letter <= 'z'; ++letter) {
            const std::int32_t lookAhead = letter % 2 ? kCheckLookAhead : kSuggestionLookAhead;
            if (ReadDictionaryBlock(letter, lookAhead) != 0) continue;
            for (int n = 0; n < 100000; ++n) {
                if (n % 3 == 2 && SkipDictionaryEntriesSharingMore(n % 5) != 0) break;
                if (DecodeDictionaryEntry(word, &length) != 1) break;
            }
        }
    }
    CloseMainDictionary();
    std::vector<std::uint8_t> text(data, data + size);
    text.resize(size + 6);
    std::int32_t length = static_cast<std::int32_t>(size);
    PrepareAuxiliaryText(text.data(), &length, true);
    return 0;
}

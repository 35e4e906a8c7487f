// Arbitrary bytes as the default auxiliary dictionary read by the spelling
// check: the file is validated, opened, read word by word to its end marker,
// searched for suggestions and, when it passed, given a word in its sorted
// place; no word is ever longer than a line may be.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "platform/memory.h"
#include "typography/spelling_auxiliary.h"
#include "typography/spelling_suggestions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::OverlayResources overlay;
    static const std::string path = fuzz::ScratchPath("auxwords");
    static const bool recorded = [] {
        const Handle record = NewAuxiliaryDictionaryRecord(path.c_str(), 0, 0);
        if (record == kNoHandle) return false;
        const bool ok = overlay.Set(MakeFourCharCode("DAUX"), 2, static_cast<const std::uint8_t*>(DerefHandle(record)),
                                    static_cast<std::size_t>(GetHandleSize(record)));
        FreeHandle(record);
        return ok;
    }();
    if (!recorded || !fuzz::WriteFile(path, data, size)) return 0;
    const std::int16_t valid = ValidateAuxiliaryDictionary(0, 0, path.c_str());
    if (OpenAuxiliaryDictionary() == 0) {
        std::uint8_t word[kAuxiliaryLineLimit + 8];
        if (RewindAuxiliaryWords() == 0) {
            for (std::size_t n = 0; n <= size + 1; ++n) {
                std::memset(word, 0xAA, sizeof word);
                const std::int16_t r = NextAuxiliaryWord(word);
                if (r != 1) break;
                if (std::memchr(word, 0, kAuxiliaryLineLimit + 2) == nullptr) std::abort();
                if (word[0] == 0xFF) break;
            }
        }
        // A suspect word made of the first bytes.
        std::uint8_t suspect[16] = {0};
        suspect[0] = static_cast<std::uint8_t>(size < 12 ? size : 12);
        if (suspect[0] > 0) std::memcpy(suspect + 1, data, suspect[0]);
        FindAuxiliarySuggestions(suspect);
        if (valid == 0) AddWordsToAuxiliaryDictionary(GetAuxiliaryDictionaryFile(), {"zzqx"});
    }
    CloseAuxiliaryDictionary();
    Suggestions = SuggestionListState{};
    return 0;
}

// Arbitrary bytes as the default auxiliary dictionary opened by the word
// list editor: loading tests every block and counts the words, and words are
// then fetched in an order the bytes choose (forward, backward, jumps), as
// drawing and sorted insertion fetch them, never reading outside the file.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "platform/memory.h"
#include "print/aux_dictionary_editor.h"
#include "typography/spelling_auxiliary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::OverlayResources overlay;
    static const std::string path = fuzz::ScratchPath("aux");
    static const bool recorded = [] {
        // The default record (used without a document) names the scratch file.
        const Handle record = NewAuxiliaryDictionaryRecord(path.c_str(), 0, 0);
        if (record == kNoHandle) return false;
        const bool ok = overlay.Set(MakeFourCharCode("DAUX"), 2, static_cast<const std::uint8_t*>(DerefHandle(record)),
                                    static_cast<std::size_t>(GetHandleSize(record)));
        FreeHandle(record);
        return ok;
    }();
    if (!recorded || !fuzz::WriteFile(path, data, size)) return 0;
    if (LoadAuxDictionary() == 0) {
        const std::int32_t count = CountAuxWords();
        char word[kAuxWordBufferSize];
        for (std::int32_t row = 0; row < count; ++row)
            if (!GetAuxWord(word, row) || std::strlen(word) > static_cast<std::size_t>(kAuxWordLimit)) std::abort();
        std::int32_t row = count;
        for (std::size_t i = 0; i < size && i < 512; ++i) {
            row = count > 0 ? (row + data[i] * 131) % (count + 2) - 1 : data[i] % 3 - 1;
            const bool exists = GetAuxWord(word, row);
            if (exists != (row >= 0 && row < count)) std::abort();
            if (exists) SelectNearestAuxWord(word);
        }
    }
    CloseAuxDictionaryDialog(0, 0);
    return 0;
}

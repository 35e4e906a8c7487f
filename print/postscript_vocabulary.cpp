#include "print/postscript_vocabulary.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/resource_manager.h"

namespace {

Handle gPsVocabulary = kNoHandle;

}  // namespace

Handle BuildPsVocabularyTable() {
    FreePsVocabularyTable();
    std::vector<std::uint8_t> table(28, 0);
    for (int group = 0; group < 7; ++group) {
        const std::uint32_t start = static_cast<std::uint32_t>(table.size());
        std::memcpy(table.data() + 4 * group, &start, 4);
        const std::int16_t count = CountIndexedStrings(static_cast<std::int16_t>(800 + group));
        std::vector<std::string> strings;
        std::size_t dataSize = 2;
        // A group's offsets are 16-bit: a list too long for them keeps the strings that fit,
        // and the count runs in a wider type so that a list of 32767 strings still ends.
        std::size_t groupSize = 2;
        for (int i = 1; i <= count; ++i) {
            std::string s = GetIndexedString(static_cast<std::int16_t>(800 + group), static_cast<std::int16_t>(i));
            if (groupSize + 2 + s.size() + 1 > 0xFFFF) break;
            groupSize += 2 + s.size() + 1;
            dataSize += s.size() + 1;
            strings.push_back(std::move(s));
        }
        const std::uint16_t n = static_cast<std::uint16_t>(strings.size());
        table.insert(table.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)});
        std::uint16_t at = static_cast<std::uint16_t>(2 + 2 * n);
        for (const std::string& s : strings) {
            table.insert(table.end(), {static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(at >> 8)});
            at = static_cast<std::uint16_t>(at + s.size() + 1);
        }
        for (const std::string& s : strings) table.insert(table.end(), s.c_str(), s.c_str() + s.size() + 1);
        if (dataSize % 2 != 0) table.push_back(0);
    }
    gPsVocabulary = AllocateHandle(static_cast<std::int32_t>(table.size()));
    if (gPsVocabulary != kNoHandle) std::memcpy(DerefHandle(gPsVocabulary), table.data(), table.size());
    return gPsVocabulary;
}

Handle GetPsVocabularyTable() { return gPsVocabulary; }

void FreePsVocabularyTable() {
    if (gPsVocabulary != kNoHandle) FreeHandle(gPsVocabulary);
    gPsVocabulary = kNoHandle;
}

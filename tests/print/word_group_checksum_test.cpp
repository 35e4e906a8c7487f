// The rotating checksum over groups of words, on unaligned blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "print/word_group_checksum.h"

namespace {

// A block with the count, then the words, starting one byte into the storage
// so that nothing is aligned.
std::uint32_t Checksum(std::int16_t count, const std::vector<std::uint32_t>& words) {
    std::vector<std::uint8_t> storage(1 + 2 + 4 * words.size());
    std::memcpy(storage.data() + 1, &count, 2);
    if (!words.empty()) std::memcpy(storage.data() + 3, words.data(), 4 * words.size());
    return ChecksumWordGroups(storage.data() + 1);
}

TEST(WordGroupChecksum, RotatesAfterEveryAddedWord) {
    struct { std::int16_t count; std::vector<std::uint32_t> words; std::uint32_t sum; } cases[] = {
        {-1, {}, 0},
        {0, {0x00000001}, 0x00000002},
        {0, {0x00010005, 0x80000000}, 0x00040015},
        {1, {0x00000007, 0x00010000, 0x00000003}, 0x0004003E},
    };
    for (const auto& c : cases) EXPECT_EQ(Checksum(c.count, c.words), c.sum) << c.count;
}

TEST(WordGroupChecksum, ANegativeLengthEndsTheSumming) {
    // Two groups and then one whose first word has a negative upper half:
    // the count asks for more groups, but none after it is read or added.
    const std::uint32_t before = Checksum(1, {0x00000007, 0x00010000, 0x00000003});
    EXPECT_EQ(Checksum(5, {0x00000007, 0x00010000, 0x00000003, 0xFFFF0001}), before);
    EXPECT_EQ(Checksum(3, {0x80000000}), 0u);
}

}  // namespace

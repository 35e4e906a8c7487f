// The fax code tables the reader walks (DTFT 256 white, 257 black): every
// code of the fax recommendation's modified Huffman lists decodes to its
// run and takes exactly its bits, whatever follows; an end of line after
// any number of eleven or more zeros; every other bit string is invalid.
// And the bit-reversal table (DTFT 258).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "pictures/fax_decoding.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"

namespace {

struct Code {
    const char* bits;
    std::int32_t run;
};

// The codes of the recommendation, as its tables give them.
constexpr Code kWhite[] = {
    {"00110101", 0}, {"000111", 1}, {"0111", 2}, {"1000", 3}, {"1011", 4}, {"1100", 5}, {"1110", 6},
    {"1111", 7}, {"10011", 8}, {"10100", 9}, {"00111", 10}, {"01000", 11}, {"001000", 12}, {"000011", 13},
    {"110100", 14}, {"110101", 15}, {"101010", 16}, {"101011", 17}, {"0100111", 18}, {"0001100", 19},
    {"0001000", 20}, {"0010111", 21}, {"0000011", 22}, {"0000100", 23}, {"0101000", 24}, {"0101011", 25},
    {"0010011", 26}, {"0100100", 27}, {"0011000", 28}, {"00000010", 29}, {"00000011", 30}, {"00011010", 31},
    {"00011011", 32}, {"00010010", 33}, {"00010011", 34}, {"00010100", 35}, {"00010101", 36},
    {"00010110", 37}, {"00010111", 38}, {"00101000", 39}, {"00101001", 40}, {"00101010", 41},
    {"00101011", 42}, {"00101100", 43}, {"00101101", 44}, {"00000100", 45}, {"00000101", 46},
    {"00001010", 47}, {"00001011", 48}, {"01010010", 49}, {"01010011", 50}, {"01010100", 51},
    {"01010101", 52}, {"00100100", 53}, {"00100101", 54}, {"01011000", 55}, {"01011001", 56},
    {"01011010", 57}, {"01011011", 58}, {"01001010", 59}, {"01001011", 60}, {"00110010", 61},
    {"00110011", 62}, {"00110100", 63},
    {"11011", 64}, {"10010", 128}, {"010111", 192}, {"0110111", 256}, {"00110110", 320}, {"00110111", 384},
    {"01100100", 448}, {"01100101", 512}, {"01101000", 576}, {"01100111", 640}, {"011001100", 704},
    {"011001101", 768}, {"011010010", 832}, {"011010011", 896}, {"011010100", 960}, {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280},
    {"011011010", 1344}, {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536},
    {"010011010", 1600}, {"011000", 1664}, {"010011011", 1728},
};

constexpr Code kBlack[] = {
    {"0000110111", 0}, {"010", 1}, {"11", 2}, {"10", 3}, {"011", 4}, {"0011", 5}, {"0010", 6}, {"00011", 7},
    {"000101", 8}, {"000100", 9}, {"0000100", 10}, {"0000101", 11}, {"0000111", 12}, {"00000100", 13},
    {"00000111", 14}, {"000011000", 15}, {"0000010111", 16}, {"0000011000", 17}, {"0000001000", 18},
    {"00001100111", 19}, {"00001101000", 20}, {"00001101100", 21}, {"00000110111", 22},
    {"00000101000", 23}, {"00000010111", 24}, {"00000011000", 25}, {"000011001010", 26},
    {"000011001011", 27}, {"000011001100", 28}, {"000011001101", 29}, {"000001101000", 30},
    {"000001101001", 31}, {"000001101010", 32}, {"000001101011", 33}, {"000011010010", 34},
    {"000011010011", 35}, {"000011010100", 36}, {"000011010101", 37}, {"000011010110", 38},
    {"000011010111", 39}, {"000001101100", 40}, {"000001101101", 41}, {"000011011010", 42},
    {"000011011011", 43}, {"000001010100", 44}, {"000001010101", 45}, {"000001010110", 46},
    {"000001010111", 47}, {"000001100100", 48}, {"000001100101", 49}, {"000001010010", 50},
    {"000001010011", 51}, {"000000100100", 52}, {"000000110111", 53}, {"000000111000", 54},
    {"000000100111", 55}, {"000000101000", 56}, {"000001011000", 57}, {"000001011001", 58},
    {"000000101011", 59}, {"000000101100", 60}, {"000001011010", 61}, {"000001100110", 62},
    {"000001100111", 63},
    {"0000001111", 64}, {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256},
    {"000000110011", 320}, {"000000110100", 384}, {"000000110101", 448}, {"0000001101100", 512},
    {"0000001101101", 576}, {"0000001001010", 640}, {"0000001001011", 704}, {"0000001001100", 768},
    {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960}, {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216}, {"0000001010010", 1280},
    {"0000001010011", 1344}, {"0000001010100", 1408}, {"0000001010101", 1472}, {"0000001011010", 1536},
    {"0000001011011", 1600}, {"0000001100100", 1664}, {"0000001100101", 1728},
};

// The extended make-up codes, the same for both colours.
constexpr Code kExtended[] = {
    {"00000001000", 1792}, {"00000001100", 1856}, {"00000001101", 1920}, {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560}, {"000000001111", kFaxUncompressedCode},
};

struct Table {
    const std::uint16_t* entries = nullptr;
    std::int32_t count = 0;
};

Table LoadTable(std::int16_t id) {
    const Handle h = LoadResourceByType(MakeFourCharCode("DTFT"), id);
    if (!h) return {};
    return {static_cast<const std::uint16_t*>(DerefHandle(h)), GetHandleSize(h) / 2};
}

std::int32_t Walk(const Table& t, const std::string& bits, std::int32_t* used) {
    return FaxDecoder::WalkRunTable(t.entries, t.count, bits.c_str(), used);
}

TEST(FaxTables, EveryCodeDecodesToItsRunAndTakesItsBits) {
    const Table white = LoadTable(256), black = LoadTable(257);
    ASSERT_NE(white.entries, nullptr);
    ASSERT_NE(black.entries, nullptr);
    EXPECT_EQ(white.count, 186);
    EXPECT_EQ(black.count, 184);
    struct Colour {
        const char* name;
        Table table;
        const Code* codes;
        std::size_t count;
    } colours[] = {{"white", white, kWhite, std::size(kWhite)}, {"black", black, kBlack, std::size(kBlack)}};
    for (const Colour& colour : colours) {
        SCOPED_TRACE(colour.name);
        auto check = [&](const Code& c) {
            for (const char* tail : {"", "0", "1", "01", "10", "111", "0000", "1111"}) {
                std::int32_t used = -1;
                EXPECT_EQ(Walk(colour.table, std::string(c.bits) + tail, &used), c.run) << c.bits << " " << tail;
                EXPECT_EQ(used, std::int32_t(std::string(c.bits).size())) << c.bits << " " << tail;
            }
        };
        for (std::size_t i = 0; i < colour.count; ++i) check(colour.codes[i]);
        for (const Code& c : kExtended) check(c);
        // The end of line: eleven or more zeros, then a 1.
        for (int zeros = 11; zeros <= 40; ++zeros) {
            std::int32_t used = -1;
            EXPECT_EQ(Walk(colour.table, std::string(std::size_t(zeros), '0') + "1" + "0110", &used), kFaxEolCode)
                << zeros;
            EXPECT_EQ(used, zeros + 1);
        }
        for (const char* invalid : {"00000000001", "000000001000", "000000001110", "0000000000101"})
            EXPECT_EQ(Walk(colour.table, invalid, nullptr), kFaxInvalidCode) << invalid;
    }
}

TEST(FaxTables, TheBitReversalTableTurnsEachByteRound) {
    const Handle h = LoadResourceByType(MakeFourCharCode("DTFT"), 258);
    ASSERT_NE(h, kNoHandle);
    ASSERT_EQ(GetHandleSize(h), 256);
    const auto* table = static_cast<const std::uint8_t*>(DerefHandle(h));
    for (int i = 0; i < 256; ++i) {
        int reversed = 0;
        for (int bit = 0; bit < 8; ++bit) reversed |= ((i >> bit) & 1) << (7 - bit);
        EXPECT_EQ(table[i], reversed) << i;
    }
}

}  // namespace

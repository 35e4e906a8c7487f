#include "colour/value_encoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::string Words(std::vector<std::uint16_t> values) {
    char text[64];
    std::int32_t position = 0;
    EXPECT_TRUE(EncodeWordArray(text, &position, static_cast<std::int32_t>(values.size()), values.data()));
    EXPECT_EQ(position, static_cast<std::int32_t>(std::strlen(text)));
    return text;
}

std::string Long(std::int32_t value) {
    char text[16];
    std::int32_t position = 0;
    EncodeLongArray(text, &position, 1, &value);
    return text;
}

TEST(ValueEncoding, WritesTheShortAndFullForms) {
    EXPECT_EQ(Words({0, 65535, 65535, 0}), "!##!");
    EXPECT_EQ(Words({65535, 0, 0}), "#!!");
    EXPECT_EQ(Words({5}), "D$");
    EXPECT_EQ(Words({1000}), "?Ng");
    EXPECT_EQ(Words({0x8000}), "?%");
    EXPECT_EQ(Words({65531}), "D%");  // -5
    EXPECT_EQ(Long(-1), "#");
    EXPECT_EQ(Long(-5), "D%");
    EXPECT_EQ(Long(static_cast<std::int32_t>(0x80000000u)), "?%");
    EXPECT_EQ(Long(0x12345678), "?QLDXw");
    EXPECT_EQ(Long(0xFFFFFF), "~~~~$");
    const std::uint8_t bytes[] = {0, 255, 100};
    char text[16];
    std::int32_t position = 0;
    EncodeByteArray(text, &position, 3, bytes);
    EXPECT_STREQ(text, "!#@c");
}

TEST(ValueEncoding, EveryWidthRoundTrips) {
    const std::int32_t longs[] = {0, 1, -1, 63, -64, 4095, 262143, 0xFFFFFF, 0x1000000, -0x1000000, 0x7FFFFFFF,
                                  static_cast<std::int32_t>(0x80000000u), -123456};
    char text[256];
    std::int32_t position = 0;
    ASSERT_TRUE(EncodeLongArray(text, &position, 13, longs));
    std::int32_t back[13], read = 0;
    ASSERT_TRUE(DecodeLongArray(text, &read, 13, back));
    EXPECT_EQ(read, position);
    for (int i = 0; i < 13; ++i) EXPECT_EQ(back[i], longs[i]) << i;
    for (std::uint32_t v = 0; v <= 65535; v += 7) {
        const auto w = static_cast<std::uint16_t>(v);
        std::int32_t p = 0, q = 0;
        std::uint16_t out = 1;
        EncodeWordArray(text, &p, 1, &w);
        ASSERT_TRUE(DecodeWordArray(text, &q, 1, &out));
        ASSERT_EQ(out, w);
        ASSERT_EQ(p, q);
    }
}

TEST(ValueEncoding, DecodingStopsAtTheEndOfTheText) {
    struct Case {
        const char* text;
        std::int32_t count;
        bool ok;
        std::int32_t position;
    };
    const Case cases[] = {
        {"!!", 3, false, 2},  // two numbers, then the NUL
        {"!!", 0, true, 0},
        {"!!", -1, false, 0},
        {"?N", 1, false, 2},   // a NUL inside a run
        {"DD$", 1, true, 3},   // a digit without terminator runs on into the next
        {"$!", 2, true, 0},    // a mark at the start reads 0 and stays
        {"D\x7f", 1, false, 1},  // a bad character stays unconsumed
    };
    for (const Case& c : cases) {
        std::uint16_t values[4] = {};
        std::int32_t position = 0;
        EXPECT_EQ(DecodeWordArray(c.text, &position, c.count, values), c.ok) << c.text;
        EXPECT_EQ(position, c.position) << c.text;
    }
    std::int32_t value, position = 0;
    std::uint16_t values16[2] = {};
    EXPECT_FALSE(DecodeLongArray("D\x7f", &position, 1, &value));
    EXPECT_EQ(position, 2);  // the 32-bit decoder consumes it
    // So it does with a bad character where a number starts.
    position = 0;
    EXPECT_FALSE(DecodeLongArray("\x7f!", &position, 2, &value));
    EXPECT_EQ(position, 1);
    position = 0;
    EXPECT_FALSE(DecodeWordArray("\x7f!", &position, 2, values16));
    EXPECT_EQ(position, 0);
    std::uint16_t dd;
    position = 0;
    ASSERT_TRUE(DecodeWordArray("DD$", &position, 1, &dd));
    EXPECT_EQ(dd, 5 * 64 + 5);
}

// A value stored in a fixed record has no NUL of its own when it fills the
// record: the decoder must stop at the record's end, not read what follows.
TEST(ValueEncoding, StoredValuesAreReadWithinTheirRecord) {
    const char record[] = {'D', '$', 'E', '$', '?', 'N', 'g', 0};  // only the first four bytes are the value
    std::uint16_t values[3] = {};
    std::int32_t position = 0;
    EXPECT_FALSE(DecodeWordArray(record, &position, 3, values, 4));
    EXPECT_EQ(position, 4);
    EXPECT_EQ(values[0], 5);
    EXPECT_EQ(values[1], 6);
    std::int32_t longs[2];
    position = 0;
    EXPECT_FALSE(DecodeLongArray("?QLDXw", &position, 1, longs, 3));
    std::uint8_t bytes[2];
    position = 0;
    EXPECT_TRUE(DecodeByteArray("@c!", &position, 2, bytes, 3));
    EXPECT_EQ(bytes[0], 100);
}

}  // namespace

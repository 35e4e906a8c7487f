// Rows and colour tables of converted bitmaps: unpacking every depth and
// run-length form, reading rows from the top, writing processed rows back,
// the colour table in its forms, and damaged data read without overrun.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pictures/bitmap_rows.h"
#include "pictures/picture_file.h"
#include "platform/memory.h"
#include "system/draw/draw.h"

namespace {

// Converted data of a bitmap whose rows (bottom row first) are given.
Handle Bitmap(std::int32_t width, std::int32_t height, int bits, const std::vector<std::uint8_t>& rows,
              std::uint32_t compression = sys::kCompressionRgb, std::uint32_t greenMask = 0) {
    ConvertedBitmapLayout layout;
    const std::int32_t colours = bits <= 8 ? 1 << bits : 0;
    EXPECT_TRUE(LayoutConvertedBitmap(width, height, bits, colours, &layout));
    if (compression == sys::kCompressionBitFields) layout.totalSize += 12;
    layout.totalSize = std::max<std::int64_t>(layout.totalSize, layout.offsetOfBits + kBitmapFileHeaderOffset +
                                                                     static_cast<std::int64_t>(rows.size()));
    Handle data = NewConvertedBitmap(layout, 2835, 2835);
    auto* bytes = static_cast<std::uint8_t*>(DerefHandle(data));
    std::memcpy(bytes + kBitmapInfoOffset + 16, &compression, 4);
    std::int32_t offBits = layout.offsetOfBits;
    if (compression == sys::kCompressionBitFields) {
        const std::uint32_t masks[3] = {greenMask == 0x07E0 ? 0xF800u : 0x7C00u, greenMask, 0x001Fu};
        std::memcpy(bytes + kBitmapInfoOffset + 40, masks, 12);
        offBits = 14 + 40 + 12;
        std::memcpy(bytes + kBitmapFileHeaderOffset + 10, &offBits, 4);
    }
    std::memcpy(bytes + kBitmapFileHeaderOffset + offBits, rows.data(), rows.size());
    return data;
}

std::vector<std::uint8_t> ReadRow(Handle data, std::int32_t* position, std::int32_t first = 0, std::int32_t count = -1) {
    std::vector<std::uint8_t> out(64 * 3, 0xEE);
    const std::int32_t n = ReadBitmapRow(data, position, first, count, out.data());
    BitmapRowLayout layout;
    GetBitmapRowLayout(data, &layout);
    out.resize(static_cast<std::size_t>(n) * (layout.bits > 8 ? 3 : 1));
    return out;
}

TEST(BitmapRows, OneBitRowsStartAtAnyPixelAndSkipWholeBytes) {
    // Pixel 13 is bit 5 of byte 1: the row starts with that byte's three lowest bits.
    const std::uint8_t row[4] = {0xFF, 0b00000101, 0x00, 0xFF};
    std::vector<std::uint8_t> out(19);
    UnpackBitmapRow(row, out.data(), 13, 19, 1, kRowsPlain);
    const std::vector<std::uint8_t> expected = {1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(out, expected);
}

TEST(BitmapRows, FourAndEightBitRowsPlainAndRunLength) {
    const std::uint8_t nibbles[2] = {0x12, 0x34};
    std::vector<std::uint8_t> out(3);
    UnpackBitmapRow(nibbles, out.data(), 1, 3, 4, kRowsPlain);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{2, 3, 4})) << "an odd first pixel starts with the low nibble";
    // RLE8: a run of two 7s, a literal run of three (one pad byte), a run of 9, end of row.
    const std::uint8_t rle8[] = {2, 7, 0, 3, 1, 2, 3, 0, 1, 9, 0, 0};
    out.assign(6, 0xEE);
    UnpackBitmapRow(rle8, out.data(), 0, 6, 8, kRowsRle8, sizeof rle8);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{7, 7, 1, 2, 3, 9}));
    out.assign(3, 0xEE);
    UnpackBitmapRow(rle8, out.data(), 1, 3, 8, kRowsRle8, sizeof rle8);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{7, 1, 2})) << "pixels before the first are skipped, in runs too";
    // RLE4: three pixels alternating the nibbles of 0xAB, a literal run of three nibbles.
    const std::uint8_t rle4[] = {3, 0xAB, 0, 3, 0x12, 0x30, 0, 0};
    out.assign(6, 0xEE);
    UnpackBitmapRow(rle4, out.data(), 0, 6, 4, kRowsRle4, sizeof rle4);
    EXPECT_EQ(out, (std::vector<std::uint8_t>{0xA, 0xB, 0xA, 1, 2, 3}));
}

TEST(BitmapRows, DirectColourRowsBecomeRedGreenBlue) {
    struct Case {
        std::int16_t bits, format;
        std::vector<std::uint8_t> row;
        std::vector<std::uint8_t> rgb;
    };
    const std::vector<Case> cases = {
        {16, kRows555, {0xFF, 0x7F}, {255, 255, 255}},
        {16, kRows555, {0x21, 0x04}, {8, 8, 8}},
        {16, kRows565, {0xFF, 0xFF}, {255, 255, 255}},
        {16, kRows565, {0x20, 0x08}, {8, 4, 0}},
        {24, kRowsPlain, {1, 2, 3}, {3, 2, 1}},
        {32, kRows32Masked, {1, 2, 3, 4}, {3, 2, 1}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> out(3);
        UnpackBitmapRow(c.row.data(), out.data(), 0, 1, c.bits, c.format);
        EXPECT_EQ(out, c.rgb) << c.bits << " bits, format " << c.format;
    }
}

TEST(BitmapRows, PlainRowsAreReadFromTheTopAndWrittenBack) {
    // Two 24-bit rows of two pixels (rows padded to 8 bytes), bottom row first.
    Handle data = Bitmap(2, 2, 24, {1, 2, 3, 4, 5, 6, 0, 0, 10, 20, 30, 40, 50, 60, 0, 0});
    BitmapRowLayout layout;
    ASSERT_TRUE(GetBitmapRowLayout(data, &layout));
    std::int32_t position = FirstBitmapRowPosition(layout);
    EXPECT_EQ(ReadRow(data, &position), (std::vector<std::uint8_t>{30, 20, 10, 60, 50, 40})) << "the top row";
    const std::int32_t top = position;
    EXPECT_EQ(ReadRow(data, &position, 1, 1), (std::vector<std::uint8_t>{6, 5, 4}));
    EXPECT_TRUE(ReadRow(data, &position).empty()) << "past the last row";
    const std::uint8_t grey[6] = {9, 9, 9, 7, 7, 7};
    EXPECT_EQ(WriteBitmapRow(grey, data, top), 2);
    position = FirstBitmapRowPosition(layout);
    EXPECT_EQ(ReadRow(data, &position), (std::vector<std::uint8_t>{9, 9, 9, 7, 7, 7}));
    FreeHandle(data);

    // A 32-bit bitmap without masks has the 8-8-8 layout: written, its
    // fourth byte kept.
    data = Bitmap(1, 1, 32, {1, 2, 3, 4});
    ASSERT_TRUE(GetBitmapRowLayout(data, &layout));
    EXPECT_EQ(layout.format, kRows32Masked);
    EXPECT_EQ(WriteBitmapRow(grey, data, layout.pixelOffset), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(DerefHandleAs<std::uint8_t>(data) + layout.pixelOffset,
                                        DerefHandleAs<std::uint8_t>(data) + layout.pixelOffset + 4),
              (std::vector<std::uint8_t>{9, 9, 9, 4}));
    FreeHandle(data);

    // 5-5-5 with masks, written and read back through the 5-bit fields.
    data = Bitmap(2, 1, 16, {0, 0, 0, 0}, sys::kCompressionBitFields, 0x03E0);
    ASSERT_TRUE(GetBitmapRowLayout(data, &layout));
    EXPECT_EQ(layout.format, kRows555);
    const std::uint8_t colours[6] = {255, 0, 0, 0, 8, 255};
    EXPECT_EQ(WriteBitmapRow(colours, data, layout.pixelOffset), 2);
    position = FirstBitmapRowPosition(layout);
    EXPECT_EQ(ReadRow(data, &position), (std::vector<std::uint8_t>{255, 0, 0, 0, 8, 255}));
    FreeHandle(data);
}

TEST(BitmapRows, RunLengthRowsAreFoundByTheirEndOfRowEscapes) {
    // Row 1: a literal run of three (padded); row 2: a run; then the end of the bitmap.
    Handle data = Bitmap(3, 2, 8, {0, 3, 1, 2, 3, 0, 0, 0, 3, 5, 0, 0, 0, 1}, sys::kCompressionRle8);
    BitmapRowLayout layout;
    ASSERT_TRUE(GetBitmapRowLayout(data, &layout));
    std::int32_t position = FirstBitmapRowPosition(layout);
    EXPECT_EQ(ReadRow(data, &position), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(ReadRow(data, &position), (std::vector<std::uint8_t>{5, 5, 5}));
    FreeHandle(data);
}

TEST(BitmapRows, ColourTablesInEveryForm) {
    Handle data = Bitmap(1, 1, 1, {0x80, 0, 0, 0});
    BitmapRowLayout layout;
    ASSERT_TRUE(GetBitmapRowLayout(data, &layout));
    ASSERT_EQ(layout.colors, 2);
    const std::uint8_t rgb[6] = {10, 20, 30, 250, 240, 230};
    RgbToPictureTable(rgb, data);
    std::uint8_t back[6] = {};
    PictureTableToRgb(data, back);
    EXPECT_EQ(std::vector<std::uint8_t>(back, back + 6), std::vector<std::uint8_t>(rgb, rgb + 6));
    std::uint8_t grey[2] = {};
    PictureTableToGrey(data, grey);
    EXPECT_EQ(grey[0], 255 - 30);
    EXPECT_EQ(grey[1], 255 - 230);
    const std::uint16_t present[3] = {0xFAFF, 0xF000, 0xE600}, absent[3] = {0xFB00, 0xF000, 0xE600};
    EXPECT_TRUE(PictureTableContains(data, present));
    EXPECT_FALSE(PictureTableContains(data, absent));
    Handle table = DuplicateColorTable(kNoHandle, data, layout.headerOffset);
    ASSERT_NE(table, kNoHandle);
    ASSERT_EQ(GetHandleSize(table), 8 + 2 * 8);
    ColorTableHeader header{};
    ColorTableEntry second{};
    std::memcpy(&header, DerefHandle(table), sizeof header);
    std::memcpy(&second, static_cast<std::uint8_t*>(DerefHandle(table)) + 16, sizeof second);
    EXPECT_EQ(header.lastEntry, 1);
    EXPECT_EQ(second.value, 1);
    EXPECT_EQ(second.red, 250 * 257);
    Handle copy = DuplicateColorTable(table, data, layout.headerOffset);
    ASSERT_NE(copy, kNoHandle);
    EXPECT_EQ(std::memcmp(DerefHandle(copy), DerefHandle(table), 24), 0);
    FreeHandle(copy);
    FreeHandle(table);
    FreeHandle(data);
    Handle deep = Bitmap(1, 1, 24, {1, 2, 3, 0});
    EXPECT_EQ(DuplicateColorTable(kNoHandle, deep, kBitmapInfoOffset), kNoHandle) << "no table for direct colour";
    FreeHandle(deep);
}

TEST(BitmapRows, PackBitsRowsOnlyForEightBits) {
    std::vector<std::uint8_t> row(300, 7), packed(400);
    std::int32_t length = -1;
    PackBitsRow(row.data(), 300, packed.data(), &length, 8);
    EXPECT_GT(length, 0);
    EXPECT_LT(length, 20);
    PackBitsRow(row.data(), 300, packed.data(), &length, 4);
    EXPECT_EQ(length, 0);
}

TEST(BitmapRows, DamagedDataIsNotReadPastItsEnd) {
    Handle data = Bitmap(4, 4, 8, std::vector<std::uint8_t>(16, 1));
    BitmapRowLayout layout;
    ASSERT_TRUE(GetBitmapRowLayout(data, &layout));
    // The header now claims more rows than the data holds.
    const std::int32_t tall = 4000;
    std::memcpy(static_cast<std::uint8_t*>(DerefHandle(data)) + kBitmapInfoOffset + 8, &tall, 4);
    EXPECT_FALSE(GetBitmapRowLayout(data, &layout));
    std::int32_t position = 1 << 20;
    EXPECT_TRUE(ReadRow(data, &position).empty());
    FreeHandle(data);
    // A run-length row whose literal run runs off the end stops there.
    const std::uint8_t cut[] = {0, 200, 1, 2};
    std::vector<std::uint8_t> out(8, 0xEE);
    UnpackBitmapRow(cut, out.data(), 0, 8, 8, kRowsRle8, sizeof cut);
    EXPECT_EQ(out[0], 0xEE);
}

}  // namespace

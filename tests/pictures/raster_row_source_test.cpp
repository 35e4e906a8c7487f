#include "pictures/raster_row_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "pictures/raster_reader.h"
#include "open_raster_read.h"
#include "referee.h"
#include "tiff_builder.h"

namespace {

// An uncompressed picture whose rows start at 1000.
TiffBuilder Picture(std::uint32_t width, std::uint32_t height, std::uint32_t bits, std::uint32_t photometric,
                    std::uint32_t samples, std::vector<std::uint8_t> data) {
    TiffBuilder b;
    b.Long(256, width).Long(257, height).Add(258, 3, std::vector<std::uint32_t>(samples, bits)).Short(262, photometric);
    b.Short(277, samples).Long(273, 1000).Long(279, std::uint32_t(data.size())).Data(1000, std::move(data));
    return b;
}

// Every cell row of the read, reduced by the factors.
std::vector<std::vector<std::uint16_t>> CellRows(std::uint32_t cw, std::uint32_t cl, bool summed, std::uint32_t rows) {
    SetRasterRowSource(PrepareRasterRowSource(cw, cl, summed));
    std::vector<std::vector<std::uint16_t>> out;
    for (std::uint32_t y = 0; y < rows; ++y) {
        std::vector<std::uint16_t> sums(GetRasterRowSource().valuesPerRow, 0xEEEE);
        EXPECT_EQ(ReadRasterCellRow(sums.data()), 0) << "cell row " << y;
        out.push_back(sums);
    }
    return out;
}

using Rows = std::vector<std::vector<std::uint16_t>>;

TEST(RasterRowSource, LineArtCountsTheSetBitsOfEachCell) {
    // WhiteIsZero: a set bit is black, counted as it stands.
    {
        OpenRead read(Picture(24, 1, 1, 0, 1, {0xFF, 0x81, 0x10}).Build());
        ASSERT_EQ(read.error, 0);
        EXPECT_EQ(CellRows(8, 1, true, 1), (Rows{{8, 2, 1}}));
    }
    {
        // 3 x 2 cells with rows summed: 101|110 over 111|000.
        OpenRead read(Picture(6, 2, 1, 0, 1, {0b10111000, 0b11100000}).Build());
        ASSERT_EQ(read.error, 0);
        EXPECT_EQ(CellRows(3, 2, true, 1), (Rows{{5, 2}}));
    }
    {
        // Nibble cells, and BlackIsZero counts the clear bits.
        OpenRead read(Picture(8, 1, 1, 1, 1, {0xF1}).Build());
        ASSERT_EQ(read.error, 0);
        EXPECT_EQ(CellRows(4, 1, true, 1), (Rows{{0, 3}}));
    }
}

TEST(RasterRowSource, RowsNotSummedTakeEachCellsFirstRowAndConsumeTheRest) {
    // Grey rows 10, 20, ..., 80, two pixels each; a cell of 1 x 4.
    std::vector<std::uint8_t> data;
    for (int y = 1; y <= 8; ++y) data.insert(data.end(), {std::uint8_t(10 * y), std::uint8_t(10 * y + 1)});
    OpenRead read(Picture(2, 8, 8, 0, 1, data).Build());
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(CellRows(1, 4, false, 2), (Rows{{10, 11}, {50, 51}}));
    EXPECT_EQ(GetRasterRowSource().rowsDelivered, 2u);
    // Nothing is left: a third cell row reads past the picture.
    std::vector<std::uint16_t> sums(2);
    EXPECT_NE(ReadRasterCellRow(sums.data()), 0);
}

TEST(RasterRowSource, SumsFollowThePicturesLayout) {
    {
        // 8-bit grey copied straight through, 1 x 2 cells summed.
        OpenRead read(Picture(2, 2, 8, 0, 1, {1, 2, 100, 200}).Build());
        ASSERT_EQ(read.error, 0);
        EXPECT_TRUE(PrepareRasterRowSource(1, 2).flags & kStraightBytes);
        EXPECT_EQ(CellRows(1, 2, true, 1), (Rows{{101, 202}}));
    }
    {
        // 16-bit grey: the high byte of each sample (little-endian file).
        OpenRead read(Picture(2, 1, 16, 0, 1, {0x34, 0x12, 0xFF, 0xAB}).Build());
        ASSERT_EQ(read.error, 0);
        EXPECT_EQ(CellRows(2, 1, true, 1), (Rows{{0x12 + 0xAB}}));
    }
    {
        // RGB with an associated alpha, 2 x 1 cells: colours summed, alpha ORed.
        TiffBuilder b = Picture(2, 1, 8, 2, 4, {10, 20, 30, 0x0F, 1, 2, 3, 0xF0});
        b.Short(338, 1);
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0);
        EXPECT_EQ(CellRows(2, 1, true, 1), (Rows{{11, 22, 33, 0xFF}}));
        SetRasterRowSource(PrepareRasterRowSource(2, 1));
        ResetRasterStrips();
        std::uint8_t alpha = 0;
        EXPECT_EQ(ReadRasterChannelRow(&alpha), 0);
        EXPECT_EQ(alpha, 0xFF);
    }
    {
        // CIELab: a neutral a and b (0 in the file's signed form, 0x80 as
        // delivered) give sums of 0.
        OpenRead read(Picture(1, 1, 8, 8, 3, {200, 0, 0}).Build());
        ASSERT_EQ(read.error, 0);
        EXPECT_EQ(CellRows(1, 1, true, 1), (Rows{{200, 0, 0}}));
    }
}

TEST(RasterRowSource, WithoutSumsTheRowsAreReadAndDropped) {
    OpenRead read(Picture(1, 4, 8, 0, 1, {1, 2, 3, 4}).Build());
    ASSERT_EQ(read.error, 0);
    SetRasterRowSource(PrepareRasterRowSource(1, 2));
    EXPECT_EQ(ReadRasterCellRow(nullptr), 0);
    std::vector<std::uint16_t> sums(1);
    EXPECT_EQ(ReadRasterCellRow(sums.data()), 0);
    EXPECT_EQ(sums[0], 3 + 4);
}

}  // namespace

// Masks of raster pictures: the reduction factors the pipeline chooses, the
// byte threshold, and the mask bits of grey, line-art and extra-channel
// pictures, refereed by ImageMagick's reading of the same file.
#include "pictures/picture_mask.h"

#include <gtest/gtest.h>

#include <vector>

#include "pictures/raster_reader.h"
#include "pictures/raster_row_source.h"
#include "platform/offscreen.h"
#include "open_raster_read.h"
#include "referee.h"
#include "tiff_builder.h"

namespace {

// The mask's bits, top row first, one byte a pixel.
std::vector<std::uint8_t> MaskBits(Handle mask, int* width = nullptr, bool* setIsBlack = nullptr) {
    std::vector<std::uint8_t> bits;
    PixelMapRecord* map = LockOffscreenBuffer(mask);
    if (!map || !map->baseAddress || !map->bitmapDescription) return bits;
    const int w = map->bounds.right - map->bounds.left, h = map->bounds.bottom - map->bounds.top;
    const std::ptrdiff_t rowBytes = std::ptrdiff_t(sys::DibRowBytes(w, 1));
    const bool bottomUp = map->bitmapDescription->height > 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = map->baseAddress + rowBytes * (bottomUp ? h - 1 - y : y);
        for (int x = 0; x < w; ++x) bits.push_back((row[x >> 3] >> (7 - (x & 7))) & 1);
    }
    const auto* quads = reinterpret_cast<const sys::RgbQuad*>(map->bitmapDescription + 1);
    if (width) *width = w;
    if (setIsBlack) *setIsBlack = quads[1].red == 0 && quads[0].red == 255;
    UnlockOffscreenBuffer(mask);
    return bits;
}

TEST(PictureMask, ReductionFactorsComeNearestTheTargetOrKeepIt) {
    struct Case {
        int resolution, target, cell;
        bool keep;
        std::uint32_t factor;
    } cases[] = {
        {300, 72, 1, false, 4},  // 300, 150, 100, 75, 60: nearest at 75
        {300, 72, 1, true, 4},   // 60 would fall below the target
        {72, 300, 1, false, 1},  {72, 300, 1, true, 1},  // a target above the resolution
        {300, 150, 1, false, 2}, {300, 72, 2, false, 4},  // in steps of whole cells
        {300, 0, 1, false, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseReductionFactor(IntToFixed(c.resolution), IntToFixed(c.target), std::uint32_t(c.cell), c.keep),
                  c.factor)
            << c.resolution << " to " << c.target << " by " << c.cell << (c.keep ? " keeping" : "");
}

TEST(PictureMask, ThresholdsGiveTheirByteValues) {
    EXPECT_EQ(MaskByteThreshold(0), 255);
    EXPECT_EQ(MaskByteThreshold(kFixedOne / 2), 128);
    EXPECT_EQ(MaskByteThreshold(kFixedOne), 0);
    EXPECT_EQ(MaskByteThreshold(2 * kFixedOne), 0);
}

// A grey picture at full resolution: a bit is set exactly where
// ImageMagick's grey value lies below the threshold's byte, and set bits
// show black.
TEST(PictureMask, GreyPixelsBelowTheThresholdAreSet) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(referee::Run("convert -size 37x23 -seed 3 plasma: -colorspace Gray -depth 8 -density 72 "
                             "-units PixelsPerInch -compress None maskgrey.tif"));
    const std::vector<std::uint8_t> grey = referee::Pixels("maskgrey.tif", "gray");
    ASSERT_EQ(grey.size(), 37u * 23u);
    OpenRead read(referee::ReadBytes("maskgrey.tif"));
    ASSERT_EQ(read.error, 0);
    for (const Fixed threshold : {Fixed(0), kFixedOne / 2, kFixedOne / 4, kFixedOne}) {
        SCOPED_TRACE(threshold);
        std::int16_t error = 1;
        Handle mask = BuildPictureMask(threshold, 0, 2, kFixedOne, nullptr, &error);
        ASSERT_NE(mask, kNoHandle);
        EXPECT_EQ(error, 0);
        int width = 0;
        bool setIsBlack = false;
        const std::vector<std::uint8_t> bits = MaskBits(mask, &width, &setIsBlack);
        EXPECT_EQ(width, 37);
        EXPECT_TRUE(setIsBlack);
        const int t = MaskByteThreshold(threshold);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < grey.size() && i < bits.size(); ++i) wrong += bits[i] != (grey[i] < t ? 1 : 0);
        EXPECT_EQ(bits.size(), grey.size());
        EXPECT_EQ(wrong, 0u);
        DisposeOffscreenBuffer(mask);
    }
    EXPECT_EQ(GetRasterTagValue(kTagCellWidth), GetRasterTagValue(kTagCellLength)) << "the cell tags are put back";
}

// Line art reduced 2 x 2 by a divisor of 2: a cell is set when at least two
// of its four pixels are black; the padding past the width stays clear.
TEST(PictureMask, LineArtCellsOfMostlyBlackAreSet) {
    // WhiteIsZero, 6 x 2: cells 11|10|00 over 11|00|01 -> 4, 1, 1 black.
    TiffBuilder b;
    b.Long(256, 6).Long(257, 2).Short(258, 1).Short(262, 0).Short(277, 1);
    b.Add(282, 5, {72, 1}).Add(283, 5, {72, 1}).Short(296, 2);
    b.Long(273, 1000).Long(279, 2).Data(1000, {0b11100000, 0b11000100});
    OpenRead read(b.Build());
    ASSERT_EQ(read.error, 0);
    std::int16_t error = 1;
    Handle mask = BuildPictureMask(kFixedOne / 2, 0, 1, 2 * kFixedOne, nullptr, &error);
    ASSERT_NE(mask, kNoHandle);
    EXPECT_EQ(error, 0);
    int width = 0;
    EXPECT_EQ(MaskBits(mask, &width), (std::vector<std::uint8_t>{1, 0, 0}));
    EXPECT_EQ(width, 3);
    PixelMapRecord* map = LockOffscreenBuffer(mask);
    EXPECT_EQ(map->baseAddress[0], 0x80) << "bits past the width are clear";
    UnlockOffscreenBuffer(mask);
    DisposeOffscreenBuffer(mask);
}

// An extra channel: set where its value lies below the threshold (set bits
// white); a channel the picture lacks gives no mask and no error; a cancel
// by the progress callback gives none and no error.
TEST(PictureMask, ExtraChannelsAndCancelling) {
    TiffBuilder b;
    b.Long(256, 4).Long(257, 2).Add(258, 3, {8, 8}).Short(262, 1).Short(277, 2).Short(338, 2);
    b.Long(273, 1000).Long(279, 16).Data(1000, {9, 0, 9, 127, 9, 128, 9, 255, 0, 200, 0, 10, 0, 128, 0, 0});
    OpenRead read(b.Build());
    ASSERT_EQ(read.error, 0);
    std::int16_t error = 1;
    Handle mask = BuildPictureMask(kFixedOne / 2, 1, 2, kFixedOne, nullptr, &error);
    ASSERT_NE(mask, kNoHandle);
    EXPECT_EQ(error, 0);
    bool setIsBlack = true;
    EXPECT_EQ(MaskBits(mask, nullptr, &setIsBlack), (std::vector<std::uint8_t>{1, 1, 0, 0, 0, 1, 0, 1}));
    EXPECT_FALSE(setIsBlack);
    DisposeOffscreenBuffer(mask);
    // The grey pixels themselves: 9 and 0 are dark at any threshold but 1.0.
    mask = BuildPictureMask(0, 0, 2, kFixedOne, nullptr, &error);
    ASSERT_NE(mask, kNoHandle);
    EXPECT_EQ(MaskBits(mask), std::vector<std::uint8_t>(8, 1));
    DisposeOffscreenBuffer(mask);

    error = 1;
    EXPECT_EQ(BuildPictureMask(kFixedOne / 2, 2, 2, kFixedOne, nullptr, &error), kNoHandle);
    EXPECT_EQ(error, 0);

    static std::vector<std::pair<int, int>> calls;
    calls.clear();
    auto record = [](std::int32_t done, std::int32_t total) {
        calls.emplace_back(done, total);
        return 0;
    };
    mask = BuildPictureMask(kFixedOne / 2, 0, 2, kFixedOne, record, &error);
    ASSERT_NE(mask, kNoHandle);
    DisposeOffscreenBuffer(mask);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {1, 1}}));
    auto cancel = [](std::int32_t done, std::int32_t) { return done > 0 ? 1 : 0; };
    error = 1;
    EXPECT_EQ(BuildPictureMask(kFixedOne / 2, 0, 2, kFixedOne, cancel, &error), kNoHandle);
    EXPECT_EQ(error, 0);
}

TEST(PictureMask, AChannelOfAPictureWithoutExtraSamplesGivesNone) {
    TiffBuilder b;
    b.Long(256, 2).Long(257, 1).Short(258, 8).Short(262, 1).Short(277, 1).Long(273, 1000).Long(279, 2);
    b.Data(1000, {0, 255});
    OpenRead read(b.Build());
    ASSERT_EQ(read.error, 0);
    std::int16_t error = 1;
    EXPECT_EQ(BuildPictureMask(kFixedOne / 2, 1, 2, kFixedOne, nullptr, &error), kNoHandle);
    EXPECT_EQ(error, 0);
    Handle mask = BuildPictureMask(kFixedOne / 2, 0, 2, kFixedOne, nullptr, &error);
    ASSERT_NE(mask, kNoHandle);
    EXPECT_EQ(MaskBits(mask), (std::vector<std::uint8_t>{1, 0}));
    DisposeOffscreenBuffer(mask);
}

}  // namespace

#include "pictures/raster_pipeline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "colour/builtin_models.h"
#include "pictures/raster_reader.h"
#include "pictures/raster_row_source.h"
#include "../callback_subscriber.h"
#include "model/preference_records.h"
#include "open_raster_read.h"
#include "referee.h"
#include "ui/application_preferences.h"
#include "tiff_builder.h"

namespace {

// An uncompressed picture whose rows start at 1000, at the resolution given
// (pixels per inch).
TiffBuilder Picture(std::uint32_t width, std::uint32_t height, std::uint32_t bits, std::uint32_t photometric,
                    std::uint32_t samples, std::vector<std::uint8_t> data, std::uint32_t ppi = 72) {
    TiffBuilder b;
    b.Long(256, width).Long(257, height).Add(258, 3, std::vector<std::uint32_t>(samples, bits)).Short(262, photometric);
    b.Short(277, samples).Long(273, 1000).Long(279, std::uint32_t(data.size())).Data(1000, std::move(data));
    b.Add(282, 5, {ppi, 1}).Add(283, 5, {ppi, 1}).Short(296, 2);
    return b;
}

std::vector<std::uint8_t> Ramp(std::size_t n, int step = 1) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t(i * step);
    return v;
}

// A request for the screen of the kind given.
PipelineRequest ScreenRequest(std::int16_t kind, Fixed target) {
    PipelineRequest r{};
    r.resolutionH = r.resolutionV = target;
    r.destination = kPipelineDestinationScreen;
    const bool grey = kind <= kPipelineGrey;
    r.model = grey ? kModelGray : kModelRgb;
    r.layout.bits = kind == kPipelineLineArt ? 1 : 8;
    r.layout.inverted = grey ? 1 : 0;
    r.layout.leadingPad = grey ? 0 : 1;
    r.kind = kind;
    return r;
}

// Every row the pipeline hands out, one band at a time.
std::vector<std::vector<std::uint8_t>> AllRows() {
    std::vector<std::vector<std::uint8_t>> rows;
    for (;;) {
        RasterBandRequest band{};
        EXPECT_EQ(ReadRasterBand(&band), 0);
        if (band.rows == 0) break;
        const PixelLayout& l = GetRasterPipelineState().job->current;
        const auto* bytes = DerefHandleAs<std::uint8_t>(band.band);
        for (std::uint32_t y = 0; y < band.rows; ++y)
            rows.emplace_back(bytes + std::size_t(y) * l.rowBytes, bytes + std::size_t(y + 1) * l.rowBytes);
    }
    return rows;
}


const std::uint8_t* TableBytes() { return DerefHandleAs<std::uint8_t>(GetRasterPipelineState().table); }

TEST(RasterPipeline, ReductionFactors) {
    struct Case {
        double resolution, target;
        bool keep;
        std::uint32_t factor;
    };
    // 300 ppi to 72: 300, 150, 100, 75, 60 for factors 1 to 5; 75 is the
    // nearest and 75 the last that keeps 72. A target above the resolution
    // keeps 1 in both modes.
    for (const Case& c : {Case{300, 72, false, 4}, Case{300, 72, true, 4}, Case{72, 300, false, 1},
                          Case{72, 300, true, 1}, Case{144, 72, false, 2}}) {
        SCOPED_TRACE(c.resolution);
        EXPECT_EQ(ChooseReductionFactor(Fixed(c.resolution * 65536), Fixed(c.target * 65536), 1, c.keep), c.factor);
    }
    struct Limit {
        std::uint32_t largest, h, v, wantH, wantV;
    };
    // A block sum fits in 16 bits: 16-bit samples are never reduced, also
    // when only one factor exceeds 1; 8-bit samples keep what fits.
    for (const Limit& l : {Limit{65535, 2, 2, 1, 1}, Limit{65535, 2, 1, 1, 1}, Limit{255, 1, 300, 1, 257},
                           Limit{255, 20, 20, 16, 16}, Limit{255, 4, 4, 4, 4}}) {
        SCOPED_TRACE(testing::Message() << l.largest << " " << l.h << "x" << l.v);
        std::uint32_t h = l.h, v = l.v;
        LimitReductionFactors(l.largest, &h, &v);
        EXPECT_EQ(h, l.wantH);
        EXPECT_EQ(v, l.wantV);
    }
}

TEST(RasterPipeline, LineArtFactorsAreCappedAndThresholded) {
    // 1440 ppi to 72 asks for 20 x 20: line art takes 16 x 16 cells, and a
    // cell is set when at least half its pixels are.
    std::vector<std::uint8_t> data(4 * 32, 0);
    for (int y = 0; y < 32; ++y) data[y * 4] = 0xFF, data[y * 4 + 1] = 0x80;  // 9 of the first 16 dark
    OpenRead read(Picture(32, 32, 1, 0, 1, data, 1440).Build());
    ASSERT_EQ(read.error, 0);
    ASSERT_EQ(PicturePipeline(ScreenRequest(kPipelineLineArt, IntToFixed(72))), 0);
    const RasterPipelineState& s = GetRasterPipelineState();
    EXPECT_EQ(s.factorH, 16u);
    EXPECT_EQ(s.factorV, 16u);
    EXPECT_EQ(s.threshold, 128u + 1 - 1);  // (256 + 1) / 2
    const auto rows = AllRows();
    ASSERT_EQ(rows.size(), 2u);
    // Inverted rows: the dark cell clear, the light cell set, and the
    // padding bits inverted with them.
    EXPECT_EQ(rows[0][0], 0x7F);
}

TEST(RasterPipeline, LineArtRowsArePackedFromTheTop) {
    // 13 pixels: two bytes a row, the second holding five pixels.
    OpenRead read(Picture(13, 1, 1, 0, 1, {0xA5, 0xF8}).Build());
    ASSERT_EQ(read.error, 0);
    PipelineRequest r = ScreenRequest(kPipelineLineArt, IntToFixed(72));
    r.layout.inverted = 0;
    ASSERT_EQ(PicturePipeline(r), 0);
    const auto rows = AllRows();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 2u);
    EXPECT_EQ(rows[0][0], 0xA5);
    EXPECT_EQ(rows[0][1], 0xF8);
}

TEST(RasterPipeline, DensitiesBecomeLevels) {
    struct Case {
        std::uint32_t density, unit, m, level;
    };
    // Hundredths of a density; 1.00 lets a tenth through: 255 - 25.
    for (const Case& c : {Case{0, 2, 255, 0}, Case{100, 2, 255, 230}, Case{300, 2, 255, 255}, Case{450, 2, 255, 255},
                          Case{10, 1, 255, 230}, Case{1000, 3, 255, 230}, Case{200, 2, 255, 253}}) {
        SCOPED_TRACE(testing::Message() << c.density << " unit " << c.unit);
        EXPECT_EQ(DensityToLevel(c.density, c.unit, c.m), c.level);
    }
}

TEST(RasterPipeline, GreyResponseCurvesOfTheRightLengthOnly) {
    ASSERT_TRUE(LoadApplicationPreferences());
    GetApplicationPreferences()->flags26 |= kAppFlagsGreyResponseCurves;
    for (const std::uint32_t entries : {256u, 255u}) {
        SCOPED_TRACE(entries);
        TiffBuilder b = Picture(2, 1, 8, 0, 1, {0, 1});
        std::vector<std::uint32_t> curve(entries, 0);
        curve[1] = 100;  // sample 1 has density 1.00
        b.Add(291, 3, curve).Short(290, 2);
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0);
        ASSERT_EQ(PicturePipeline(ScreenRequest(kPipelineGrey, IntToFixed(72))), 0);
        bool isHandle = false;
        std::uint32_t value = 0;
        const bool kept = GetRasterTag(291, &isHandle, &value) && isHandle && value != 0;
        EXPECT_EQ(kept, entries == 256);
        const auto rows = AllRows();
        ASSERT_EQ(rows.size(), 1u);
        // The curve makes sample 1 a level of 230: dark grey, where without
        // it sample 1 is nearly white.
        if (entries == 256) EXPECT_EQ(GetRasterTagValue(291, 1), 230u);
        EXPECT_EQ(rows[0][1] < 128, entries == 256);
    }
    ForgetPreferenceRecords();
}

TEST(RasterPipeline, ReductionTables) {
    {
        // DotRange 10 and 245 with S = 255, in the picture's own space.
        TiffBuilder b = Picture(1, 1, 8, 0, 1, {0});
        b.Add(336, 3, {10, 245});
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0);
        PipelineRequest r = ScreenRequest(kPipelineGrey, IntToFixed(72));
        r.destination = kPipelineDestinationOwnSpace;
        ASSERT_EQ(PicturePipeline(r), 0);
        const std::uint8_t* t = TableBytes();
        for (int i = 0; i <= 10; ++i) EXPECT_EQ(t[i], 0) << i;
        EXPECT_EQ(t[245], 255);
        EXPECT_EQ(t[246], 255);
        EXPECT_EQ(t[128], 118 * 255 / 235);
        EXPECT_EQ(t[128], 128);
    }
    {
        // Grey for the screen: no entry is 0; 16-bit destinations ramp to 65,535.
        OpenRead read(Picture(4, 4, 8, 0, 1, std::vector<std::uint8_t>(16, 0), 144).Build());
        ASSERT_EQ(read.error, 0);
        ASSERT_EQ(PicturePipeline(ScreenRequest(kPipelineGrey, IntToFixed(72))), 0);
        const RasterPipelineState& s = GetRasterPipelineState();
        // S = 255 x 4 = 1020, halved once to 510.
        EXPECT_EQ(s.shift, 1u);
        EXPECT_EQ(GetHandleSize(s.table), 511);
        EXPECT_EQ(TableBytes()[0], 1);
        EXPECT_EQ(TableBytes()[510], 255);
        PipelineRequest r = ScreenRequest(kPipelineGrey, IntToFixed(72));
        r.layout.bits = 16;
        r.sixteenBit = 1;
        ASSERT_EQ(PicturePipeline(r), 0);
        EXPECT_EQ(GetHandleSize(s.table), 2 * 511);
        const auto* wide = DerefHandleAs<std::uint16_t>(s.table);
        EXPECT_EQ(wide[0], 0);
        EXPECT_EQ(wide[255], 255 * 65535 / 510);
        EXPECT_EQ(wide[510], 65535);
    }
}

TEST(RasterPipeline, GreyZeroIsWhite) {
    // Samples 0 and 255 of a WhiteIsZero picture: white, and black as 0.
    OpenRead read(Picture(3, 1, 8, 0, 1, {0, 255, 1}).Build());
    ASSERT_EQ(read.error, 0);
    ASSERT_EQ(PicturePipeline(ScreenRequest(kPipelineGrey, IntToFixed(72))), 0);
    const auto rows = AllRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], 0xFF);
    EXPECT_EQ(rows[0][1], 0x00);
    EXPECT_EQ(rows[0][2], 0xFE);
}

TEST(RasterPipeline, ReadWindows) {
    // Grey rows y x 10 + x, 4 x 6.
    std::vector<std::uint8_t> data;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) data.push_back(std::uint8_t(y * 10 + x));
    struct Case {
        std::int32_t left, top, width, height;
        bool scratch;
        std::uint32_t rows, width0;
        std::uint8_t first;
    };
    // The whole width needs no scratch row; any window off column 0 or
    // narrower makes one, an empty one too. Rows above the top are consumed;
    // a bottom past the picture stops at its last row; a negative size is 0.
    for (const Case& c : {Case{0, 0, 4, 6, false, 6, 4, 0}, Case{1, 2, 2, 2, true, 2, 2, 21},
                          Case{0, 4, 4, 10, false, 2, 4, 40}, Case{0, 0, 0, 6, true, 0, 0, 0},
                          Case{-3, 1, 9, 1, false, 1, 4, 10}, Case{0, 0, -5, -1, true, 0, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.width << "x" << c.height);
        OpenRead read(Picture(4, 6, 8, 0, 1, data).Build());
        ASSERT_EQ(read.error, 0);
        PipelineRequest r = ScreenRequest(kPipelineGrey, IntToFixed(72));
        r.destination = kPipelineDestinationOwnSpace;
        r.layout.inverted = 0;
        ASSERT_EQ(PicturePipeline(r), 0);
        ASSERT_EQ(SetReadWindow(c.left, c.top, c.width, c.height), 0);
        const RasterPipelineState& s = GetRasterPipelineState();
        EXPECT_EQ(s.scratch != nullptr, c.scratch);
        EXPECT_EQ(s.width, c.width0);
        if (c.width0 == 0) continue;
        const auto rows = AllRows();
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rows[0].size(), c.width0);
        EXPECT_EQ(rows[0][0], c.first);
    }
}

TEST(RasterPipeline, BandsHoldWhatTheBudgetAllows) {
    OpenRead read(Picture(4, 10, 8, 0, 1, Ramp(40)).Build());
    ASSERT_EQ(read.error, 0);
    PipelineRequest r = ScreenRequest(kPipelineGrey, IntToFixed(72));
    r.budget = 3;  // below one row (4 x 2 + 2 bytes): still one
    ASSERT_EQ(PicturePipeline(r), 0);
    EXPECT_EQ(GetRasterPipelineState().capacity, 1u);
    r.budget = 1000;  // rows for the budget, also past the picture's ten
    ASSERT_EQ(PicturePipeline(r), 0);
    EXPECT_EQ(GetRasterPipelineState().capacity, 100u);
    r.budget = 4 * 10;  // four rows
    ASSERT_EQ(PicturePipeline(r), 0);
    EXPECT_EQ(GetRasterPipelineState().capacity, 4u);
    std::vector<std::uint32_t> sizes;
    for (;;) {
        RasterBandRequest band{};
        ASSERT_EQ(ReadRasterBand(&band), 0);
        if (band.rows == 0) break;
        sizes.push_back(band.rows);
    }
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{4, 4, 2}));
}

TEST(RasterPipeline, WithoutAReadNothingIsSetUp) {
    EXPECT_FALSE(IsRasterReadOpen());
    EXPECT_EQ(PicturePipeline(ScreenRequest(kPipelineGrey, IntToFixed(72))), -108);
    RasterBandRequest band{};
    EXPECT_EQ(ReadRasterBand(&band), -108);
    EXPECT_EQ(ReadRasterBand(nullptr), -108);
    EXPECT_EQ(GetPipelineSourceModel(), 0u);
    // A read ended without a pipeline is freed all the same.
    const std::vector<std::uint8_t> bytes = Picture(1, 1, 8, 0, 1, {0}).Build();
    MemoryPictureStream stream(bytes.data(), bytes.size());
    ASSERT_EQ(ReadRasterPicture(stream, 0, 0, kPictureTypeTiff), 0);
    EXPECT_EQ(EndRasterRead(), 0);
    EXPECT_FALSE(IsRasterReadOpen());
}

// Modules: one performs step 7 with factors of its own; one reports an
// error after step 12.
std::vector<std::uint32_t> gSteps;
std::int16_t gFailAfter = 0;
void StepModule(std::int16_t callback, void* record) {
    auto* r = static_cast<PipelineStepRecord*>(record);
    if (callback == kCallbackPipelineStepBefore) {
        gSteps.push_back(r->step);
        if (r->step == kStepReductionFactors) {
            SetRasterTag(kTagCellWidth, false, 3);
            SetRasterTag(kTagCellLength, false, 2);
            r->handled = 1;
        }
    } else if (gFailAfter != 0 && r->step == kStepReductionTable) {
        r->result = gFailAfter;
    }
}

TEST(RasterPipeline, ModulesTakeOverOrFailSteps) {
    test_callbacks::Listen({kCallbackPipelineStepBefore, kCallbackPipelineStepAfter}, StepModule);
    gSteps.clear();
    gFailAfter = 0;
    {
        OpenRead read(Picture(6, 4, 8, 0, 1, Ramp(24)).Build());
        ASSERT_EQ(read.error, 0);
        ASSERT_EQ(PicturePipeline(ScreenRequest(kPipelineGrey, IntToFixed(72))), 0);
        EXPECT_EQ(gSteps, (std::vector<std::uint32_t>{3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
        // The module's factors: its cells hold 3 x 2 pixels.
        EXPECT_EQ(GetRasterPipelineState().reducedWidth, 2u);
        EXPECT_EQ(GetRasterPipelineState().reducedHeight, 2u);
    }
    gFailAfter = -39;
    {
        OpenRead read(Picture(6, 4, 8, 0, 1, Ramp(24)).Build());
        ASSERT_EQ(read.error, 0);
        EXPECT_EQ(PicturePipeline(ScreenRequest(kPipelineGrey, IntToFixed(72))), -39);
    }
    test_callbacks::StopHost();
}

// A strip cut short in the middle of a band: the read's error comes back,
// and ending the read leaves no handle behind.
TEST(RasterPipeline, ACutStripReturnsItsError) {
    const std::int32_t before = CountLiveHandles();
    {
        std::vector<std::uint8_t> bytes = Picture(4, 8, 8, 0, 1, Ramp(32)).Build();
        bytes.resize(1000 + 12);  // rows 3 to 7 missing
        OpenRead read(bytes);
        ASSERT_EQ(read.error, 0);
        PipelineRequest r = ScreenRequest(kPipelineGrey, IntToFixed(72));
        r.budget = 1000;
        ASSERT_EQ(PicturePipeline(r), 0);
        RasterBandRequest band{};
        EXPECT_NE(ReadRasterBand(&band), 0);
        EXPECT_EQ(band.rows, 0u);
    }
    EXPECT_EQ(CountLiveHandles(), before);
}

// Reductions by 2, 3 and 4 of RGB, grey and CMYK pictures in their own
// space, against ImageMagick's box reduction.
TEST(RasterPipeline, ReductionsMatchTheBoxReferee) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(referee::MakeSources());
    struct Model {
        const char* name;
        const char* colorspace;
        FourCharCode model;
        std::int16_t kind;
        const char* raw;
    };
    for (const Model& m : {Model{"rgb", "sRGB", kModelRgb, 5, "rgb"}, Model{"grey", "Gray", kModelGray, 2, "gray"},
                           Model{"cmyk", "CMYK", kModelCmyk, 5, "cmyk"}}) {
        for (const int f : {2, 3, 4}) {
            SCOPED_TRACE(testing::Message() << m.name << " by " << f);
            const std::string tif = std::string("box_") + m.name + std::to_string(f) + ".tif";
            const std::string ref = std::string("box_") + m.name + std::to_string(f) + "_ref.tif";
            ASSERT_TRUE(referee::Run(std::string("convert src.png -crop 36x12+0+0 +repage -colorspace ") + m.colorspace +
                                     " -density " + std::to_string(72 * f) + " -units PixelsPerInch -depth 8 -compress None " + tif +
                                     " && convert " + tif + " -scale " + std::to_string(100 / double(f)) + "% " + ref));
            std::vector<std::uint8_t> expected = referee::Pixels(ref, m.raw);
            OpenRead read(referee::ReadBytes(tif));
            ASSERT_EQ(read.error, 0);
            PipelineRequest r{};
            r.resolutionH = r.resolutionV = IntToFixed(72);
            r.destination = kPipelineDestinationOwnSpace;
            r.model = m.model;
            r.layout.bits = 8;
            r.layout.inverted = m.model == kModelGray ? 1 : 0;  // grey as light, as the referee gives it
            r.kind = m.kind;
            r.budget = 1 << 16;
            ASSERT_EQ(PicturePipeline(r), 0);
            EXPECT_EQ(GetRasterPipelineState().factorH, std::uint32_t(f));
            std::vector<std::uint8_t> got;
            for (const auto& row : AllRows()) got.insert(got.end(), row.begin(), row.end());
            ASSERT_EQ(got.size(), expected.size());
            int worst = 0;
            for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(int(got[i]) - int(expected[i])));
            // S = 255 x 9 is halved three times into the table, which costs
            // a level more.
            EXPECT_LE(worst, f == 3 ? 2 : 1);
        }
    }
}

}  // namespace

TEST(RasterPipeline, GreyZeroIsWhiteThroughTheEngineToo) {
    // Fast paths forbidden: an empty cell is still white, and black black.
    OpenRead read(Picture(3, 1, 8, 0, 1, {0, 255, 1}).Build());
    ASSERT_EQ(read.error, 0);
    PipelineRequest r = ScreenRequest(kPipelineGrey, IntToFixed(72));
    r.options |= kPipelineNoFastPaths;
    ASSERT_EQ(PicturePipeline(r), 0);
    const auto rows = AllRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], 0xFF);
    EXPECT_EQ(rows[0][1], 0x00);
    // The table's entries stay as modules see them.
    EXPECT_EQ(TableBytes()[0], 1);
}

TEST(RasterPipeline, InvertedLineArtInvertsEveryByte) {
    OpenRead read(Picture(13, 1, 1, 0, 1, {0xA5, 0xF8}).Build());
    ASSERT_EQ(read.error, 0);
    PipelineRequest r = ScreenRequest(kPipelineLineArt, IntToFixed(72));
    r.layout.inverted = 1;
    ASSERT_EQ(PicturePipeline(r), 0);
    const auto rows = AllRows();
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 2u);
    EXPECT_EQ(rows[0][0], 0x5A);
    EXPECT_EQ(rows[0][1], 0x07);  // the padding zeros inverted with the rest
}

TEST(RasterPipeline, OneChannelKeptInEveryBand) {
    // RGB 2 x 3, one row a band: each band keeps green, the second one too.
    OpenRead read(Picture(2, 3, 8, 2, 3, {10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33, 14, 24, 34, 15, 25, 35}).Build());
    ASSERT_EQ(read.error, 0);
    PipelineRequest r{};
    r.resolutionH = r.resolutionV = IntToFixed(72);
    r.destination = kPipelineDestinationOwnSpace;
    r.model = kModelRgb;
    r.layout.bits = 8;
    r.kind = 3;
    r.options = kPipelineOneChannel;
    r.channel = 1;
    ASSERT_EQ(PicturePipeline(r), 0);
    const auto rows = AllRows();
    ASSERT_EQ(rows.size(), 3u);
    for (int y = 0; y < 3; ++y) {
        SCOPED_TRACE(y);
        ASSERT_GE(rows[y].size(), 2u);
        EXPECT_NEAR(rows[y][0], 20 + 2 * y, 1);
        EXPECT_NEAR(rows[y][1], 21 + 2 * y, 1);
    }
}

TEST(RasterPipeline, DecoderChunksOnlyWellOverARow) {
    struct Case {
        std::uint32_t width;
        bool chunked;
    };
    // Rows summed four at a time: 4 x 20,000 bytes is a chunk; 4 x 10,000
    // is within 32,768 of a row, and 4 x 4 too.
    for (const Case& c : {Case{20000, true}, Case{10000, false}, Case{4, false}}) {
        SCOPED_TRACE(c.width);
        OpenRead read(Picture(c.width, 8, 8, 1, 1, std::vector<std::uint8_t>(std::size_t(c.width) * 8, 7), 288).Build());
        ASSERT_EQ(read.error, 0);
        ASSERT_EQ(PicturePipeline(ScreenRequest(kPipelineGrey, IntToFixed(72))), 0);
        const RasterPipelineState& s = GetRasterPipelineState();
        ASSERT_GE(s.factorV, 4u);
        EXPECT_EQ(s.chunkSize, c.chunked ? s.factorV * c.width : 0u);
        if (!c.chunked) continue;
        // The read buffer is refilled in whole chunks, and the rows still come.
        EXPECT_EQ(GetRasterReadBufferSize() % std::int32_t(s.chunkSize), 0);
        const auto rows = AllRows();
        ASSERT_EQ(rows.size(), 8u / s.factorV);
        EXPECT_EQ(rows.back()[0], 7);
    }
}

TEST(RasterPipeline, ConversionChainAndSkippedRows) {
    // RGB 2 x 3 for a grey screen: an inserted step goes before the last,
    // and the chain is finished with a grey conversion in front of all.
    OpenRead read(Picture(2, 3, 8, 2, 3, Ramp(18, 10)).Build());
    ASSERT_EQ(read.error, 0);
    ASSERT_EQ(PicturePipeline(ScreenRequest(kPipelineGrey, IntToFixed(72))), 0);
    PixelStep inserted{};
    inserted.kind = 1;
    inserted.purpose = kPipelineDestinationOwnSpace;
    inserted.model = kModelRgb;
    ASSERT_EQ(InsertConversionStep(inserted), 0);
    RasterBandRequest skip{};
    skip.flags = kBandSkipRow;
    ASSERT_EQ(ReadRasterBand(&skip), 0);
    EXPECT_EQ(skip.rows, 1u);
    EXPECT_EQ(skip.band, kNoHandle);
    const PixelJob& job = *GetRasterPipelineState().job;
    ASSERT_EQ(job.stepCount, 3);
    EXPECT_EQ(job.steps[0].model, kModelGray);
    EXPECT_EQ(job.steps[0].purpose, kPipelineDestinationOwnSpace);
    EXPECT_EQ(job.steps[1].model, kModelRgb);
    EXPECT_EQ(job.steps[2].model, kModelGray);
    EXPECT_EQ(job.steps[2].purpose, kPipelineDestinationScreen);
    // The skipped row is counted: two rows are left.
    EXPECT_EQ(AllRows().size(), 2u);
}

namespace {

// The bench's picture pattern (smooth bands with some noise) at a size that
// leaves cells cut at the right and bottom edges.
std::vector<std::uint8_t> NoisyBands(std::uint32_t width, std::uint32_t height, std::uint32_t samples) {
    std::vector<std::uint8_t> data(std::size_t(width) * height * samples);
    std::uint32_t noise = 1;
    const std::size_t rowBytes = std::size_t(width) * samples;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::size_t i = 0; i < rowBytes; ++i) {
            noise = noise * 1103515245u + 12345u;
            data[y * rowBytes + i] = std::uint8_t((i / 64 + y / 64) * 7 + ((noise >> 28) & 3));
        }
    return data;
}

std::uint64_t Fnv1a(const std::vector<std::vector<std::uint8_t>>& rows) {
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const auto& row : rows)
        for (const std::uint8_t b : row) h = (h ^ b) * 0x100000001B3ull;
    return h;
}

}  // namespace

// Every byte of whole reductions, pinned: grey of both photometric forms,
// RGB and CMYK at 300 ppi by factors 1, 2, 3, 4 and 8, in their own space
// and for the screen, the last with the rows of a cell not summed. The fast
// paths give the conversion engine's bytes.
TEST(RasterPipeline, WholeReductionsKeepEveryByte) {
    struct Case {
        const char* name;
        std::uint32_t photometric, samples;
        FourCharCode model;
        int dpi;
        bool screen, coarse;
        std::uint64_t hash;
        bool light = false;  // own-space rows inverted
    };
    const Case cases[] = {
        {"grey", 1, 1, kModelGray, 300, false, false, 0x431E6C505AB25A93ull},
        {"grey", 1, 1, kModelGray, 72, false, false, 0x17522D5A8B20362ull},
        {"grey", 1, 1, kModelGray, 300, false, false, 0x8645593603376AA5ull, true},
        {"white-is-zero", 0, 1, kModelGray, 150, false, false, 0x907F1A116CEBA0Dull},
        {"white-is-zero", 0, 1, kModelGray, 72, true, false, 0xC8E9D737F71F2941ull},
        {"rgb", 2, 3, kModelRgb, 300, false, false, 0x38B0E29AC4C05BBBull},
        {"rgb", 2, 3, kModelRgb, 150, false, false, 0xF7EE3354AEE4688Dull},
        {"rgb", 2, 3, kModelRgb, 100, false, false, 0xCDBE4DA2F4B1B3FDull},
        {"rgb", 2, 3, kModelRgb, 72, false, false, 0x47D3CFBE4A5BF984ull},
        {"rgb", 2, 3, kModelRgb, 37, false, false, 0x30026F430CD1811Dull},
        {"rgb", 2, 3, kModelRgb, 72, true, false, 0x69A3AEBACE77F108ull},
        {"rgb", 2, 3, kModelRgb, 72, false, true, 0xCC1032A19FF022ull},
        {"cmyk", 5, 4, kModelCmyk, 300, false, false, 0x6218CECCD056E941ull},
        {"cmyk", 5, 4, kModelCmyk, 100, false, false, 0x51DDB754D447D03Aull},
        {"cmyk", 5, 4, kModelCmyk, 72, false, false, 0xB59E87549975F82Dull},
        {"cmyk", 5, 4, kModelCmyk, 37, false, false, 0x6F4115FAFDE88956ull},
    };
    ASSERT_TRUE(LoadApplicationPreferences());
    constexpr std::uint32_t kWidth = 1003, kHeight = 70;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " to " << c.dpi << (c.screen ? " for the screen" : "")
                                        << (c.coarse ? " coarse" : ""));
        if (c.coarse) GetApplicationPreferences()->flags26 |= kAppFlagsCoarseVerticalReduction;
        else GetApplicationPreferences()->flags26 &= std::uint16_t(~kAppFlagsCoarseVerticalReduction);
        OpenRead read(Picture(kWidth, kHeight, 8, c.photometric, c.samples, NoisyBands(kWidth, kHeight, c.samples), 300)
                          .Build());
        ASSERT_EQ(read.error, 0);
        PipelineRequest r{};
        if (c.screen) {
            r = ScreenRequest(c.model == kModelGray ? kPipelineGrey : 5, IntToFixed(c.dpi));
        } else {
            r.resolutionH = r.resolutionV = IntToFixed(c.dpi);
            r.destination = kPipelineDestinationOwnSpace;
            r.model = c.model;
            r.layout.bits = 8;
            r.layout.alignment = 1;
            r.kind = 5;
        }
        r.layout.inverted = c.light ? 1 : r.layout.inverted;
        r.budget = 1 << 14;  // several bands
        ASSERT_EQ(PicturePipeline(r), 0);
        const auto rows = AllRows();
        EXPECT_EQ(rows.size(), kHeight / GetRasterPipelineState().factorV);
        EXPECT_EQ(Fnv1a(rows), c.hash) << std::hex << "0x" << Fnv1a(rows);
        ResetRasterStrips();
        r.options |= kPipelineNoFastPaths;
        ASSERT_EQ(PicturePipeline(r), 0);
        EXPECT_TRUE(AllRows() == rows) << "through the engine";
    }
    ForgetPreferenceRecords();
}

namespace {

// The 8-bit own-space value of a cell's sum, from the largest sum S as the
// reduction table is built: S halved to 511 or less, then k x 255 / S.
std::uint8_t OwnSpaceValue(std::uint32_t sum, std::uint32_t largest) {
    std::uint32_t shift = 0;
    while ((largest >> shift) > 511) ++shift;
    const std::uint32_t top = largest >> shift, index = sum >> shift;
    return index >= top ? 255 : std::uint8_t(index * 255 / top);
}

int gPixelJobsSeen = 0;
void WatchPixelJobs(std::int16_t, void*) { ++gPixelJobsSeen; }

}  // namespace

// Each factor from 1 to 8 on a picture whose width is no multiple of 16 nor
// of most factors (the odd last cell is dropped): every byte is the table's
// value of its cell's sum, also while a module watches the pixel jobs, which
// then run through the engine.
TEST(RasterPipeline, EveryFactorGivesEachCellsTableValue) {
    struct Model {
        const char* name;
        std::uint32_t photometric, samples;
        FourCharCode model;
    };
    constexpr std::uint32_t kWidth = 37, kHeight = 23;
    const int dpis[] = {300, 150, 100, 75, 60, 50, 43, 37};
    for (const bool watched : {false, true}) {
        if (watched) test_callbacks::Listen({kCallbackPixelJob}, WatchPixelJobs);
        for (const Model& m : {Model{"rgb", 2, 3, kModelRgb}, Model{"cmyk", 5, 4, kModelCmyk}}) {
            std::vector<std::uint8_t> data(std::size_t(kWidth) * kHeight * m.samples);
            std::uint32_t noise = 7;
            for (auto& b : data) b = std::uint8_t((noise = noise * 1103515245u + 12345u) >> 24);
            for (std::uint32_t f = 1; f <= 8; ++f) {
                SCOPED_TRACE(testing::Message() << m.name << " by " << f << (watched ? " watched" : ""));
                OpenRead read(Picture(kWidth, kHeight, 8, m.photometric, m.samples, data, 300).Build());
                ASSERT_EQ(read.error, 0);
                PipelineRequest r{};
                r.resolutionH = r.resolutionV = IntToFixed(dpis[f - 1]);
                r.destination = kPipelineDestinationOwnSpace;
                r.model = m.model;
                r.layout.bits = 8;
                r.layout.alignment = 1;
                r.kind = 5;
                r.budget = 200;  // bands of a few rows
                gPixelJobsSeen = 0;
                ASSERT_EQ(PicturePipeline(r), 0);
                ASSERT_EQ(GetRasterPipelineState().factorH, f);
                ASSERT_EQ(GetRasterPipelineState().factorV, f);
                const auto rows = AllRows();
                const std::uint32_t cells = kWidth / f;
                ASSERT_EQ(rows.size(), kHeight / f);
                bool same = true;
                for (std::uint32_t y = 0; y < rows.size() && same; ++y) {
                    ASSERT_GE(rows[y].size(), std::size_t(cells) * m.samples);
                    for (std::uint32_t x = 0; x < cells && same; ++x)
                        for (std::uint32_t c = 0; c < m.samples; ++c) {
                            std::uint32_t sum = 0;
                            for (std::uint32_t dy = 0; dy < f; ++dy)
                                for (std::uint32_t dx = 0; dx < f; ++dx)
                                    sum += data[(std::size_t(y * f + dy) * kWidth + x * f + dx) * m.samples + c];
                            const std::uint8_t want = OwnSpaceValue(sum, 255 * f * f);
                            const std::uint8_t got = rows[y][std::size_t(x) * m.samples + c];
                            if (got != want) {
                                ADD_FAILURE() << "cell " << x << "," << y << " channel " << c << ": " << int(got)
                                              << " for " << int(want);
                                same = false;
                                break;
                            }
                        }
                }
                if (watched) EXPECT_GT(gPixelJobsSeen, 0) << "the module saw no pixel job";
            }
        }
        if (watched) test_callbacks::StopHost();
    }
}

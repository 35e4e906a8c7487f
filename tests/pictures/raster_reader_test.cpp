#include "pictures/raster_reader.h"

#include <gtest/gtest.h>

#include "model/preference_records.h"

#include <algorithm>
#include <cstring>

#include "colour/colour_models.h"
#include "colour/context_stack.h"
#include "model/item.h"
#include "referee.h"
#include "tests/callback_subscriber.h"
#include "tiff_builder.h"
#include "ui/pending_error.h"

namespace {

struct OpenRead {
    std::vector<std::uint8_t> bytes;
    MemoryPictureStream stream;
    std::int16_t error;
    explicit OpenRead(std::vector<std::uint8_t> b, Fixed target = 0)
        : bytes(std::move(b)), stream(bytes.data(), bytes.size()),
          error(ReadRasterPicture(stream, 0, target, kPictureTypeTiff)) {}
    ~OpenRead() { EndRasterRead(); }
};

// Every row of the open read, turned into the referee's raw form.
std::vector<std::uint8_t> DecodeAs(const std::string& format, int depth, std::int16_t* error) {
    const RasterReadSummary s = GetRasterReadSummary();
    std::vector<std::uint8_t> row(std::size_t(s.totalRowBytes) + 16), out;
    ResetRasterStrips();
    for (std::uint32_t y = 0; y < s.height; ++y) {
        *error = ReadRasterFileRow(row.data(), true);
        if (*error != 0) return out;
        for (std::uint32_t x = 0; x < s.width; ++x) {
            if (s.photometric == 3 && s.bitsPerSample == 4) {
                for (int k = 0; k < 3; ++k) {
                    const std::uint32_t bit = x * 12 + std::uint32_t(k) * 4;
                    out.push_back(std::uint8_t(((row[bit / 8] >> (4 - bit % 8)) & 15) * 17));
                }
            } else if (s.colorModel == kColorModelGrey && s.bitsPerSample < 8) {
                const std::uint32_t b = s.bitsPerSample, bit = x * b;
                std::uint32_t v = (row[bit / 8] >> (8 - b - bit % 8)) & ((1u << b) - 1);
                if (s.photometric == 0) v = (1u << b) - 1 - v;
                out.push_back(std::uint8_t(v * 255 / ((1u << b) - 1)));
            } else {
                const std::uint32_t n = s.photometric == 3 ? 3 + s.extraSamples : s.samplesPerPixel + s.extraSamples;
                const std::uint32_t bytes = s.bitsPerSample / 8;
                for (std::uint32_t k = 0; k < n * bytes; ++k) {
                    std::uint8_t v = row[x * n * bytes + k];
                    if (s.photometric == 0) v = std::uint8_t(255 - v);
                    out.push_back(v);
                }
            }
        }
    }
    (void)format;
    (void)depth;
    return out;
}

struct RefereeCase {
    const char* name;
    const char* make;    // shell command writing <name>.tif
    const char* format;  // the referee's raw form
    int depth;
};

class TiffReferee : public ::testing::TestWithParam<RefereeCase> {};

TEST_P(TiffReferee, RowsEqualImageMagicksPixels) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick or libtiff-tools missing";
    ASSERT_TRUE(referee::MakeSources());
    const RefereeCase& c = GetParam();
    const std::string file = std::string(c.name) + ".tif";
    ASSERT_TRUE(referee::Run(c.make)) << c.make;
    const std::vector<std::uint8_t> expected = referee::Pixels(file, c.format, c.depth);
    ASSERT_FALSE(expected.empty());
    OpenRead read(referee::ReadBytes(file));
    std::uint16_t tag = 0;
    std::uint32_t value = 0;
    GetRasterRejection(&tag, &value);
    ASSERT_EQ(read.error, 0) << "tag " << tag << " value " << value;
    std::int16_t error = 0;
    const std::vector<std::uint8_t> got = DecodeAs(c.format, c.depth, &error);
    ASSERT_EQ(error, 0);
    EXPECT_TRUE(got == expected) << c.name << ": " << got.size() << " vs " << expected.size() << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, TiffReferee,
    ::testing::Values(
        RefereeCase{"rgb_ii", "convert src.png -compress None -define tiff:rows-per-strip=4 rgb_ii.tif", "rgb", 8},
        RefereeCase{"rgb_mm", "convert src.png -compress None -endian MSB -define tiff:rows-per-strip=5 rgb_mm.tif",
                    "rgb", 8},
        RefereeCase{"rgb_one_row_strips", "convert src.png -compress None -define tiff:rows-per-strip=1 rgb_one_row_strips.tif",
                    "rgb", 8},
        RefereeCase{"rgb_packbits", "convert src.png -compress None rgb_n.tif && tiffcp -c packbits -r 3 rgb_n.tif rgb_packbits.tif",
                    "rgb", 8},
        RefereeCase{"rgb_packbits_mm", "convert src.png -compress None rgb_n2.tif && tiffcp -B -c packbits rgb_n2.tif rgb_packbits_mm.tif",
                    "rgb", 8},
        RefereeCase{"rgb_planar", "convert src.png -compress None -interlace plane -define tiff:rows-per-strip=6 rgb_planar.tif",
                    "rgb", 8},
        RefereeCase{"grey8", "convert src.png -colorspace Gray -compress None grey8.tif", "gray", 8},
        RefereeCase{"grey8_white_is_zero", "convert src.png -colorspace Gray -compress None -define quantum:polarity=min-is-white grey8_white_is_zero.tif", "gray", 8},
        RefereeCase{"grey4", "convert src.png -colorspace Gray -depth 4 -compress None grey4.tif", "gray", 8},
        RefereeCase{"grey1", "convert src.png -monochrome -type Bilevel -depth 1 -compress None grey1.tif", "gray", 8},
        RefereeCase{"g3_1d", "convert src.png -monochrome -type Bilevel -depth 1 -compress None -define quantum:polarity=min-is-white m1.tif && tiffcp -c g3:1d -r 7 m1.tif g3_1d.tif",
                    "gray", 8},
        RefereeCase{"g3_2d_fill", "convert src.png -monochrome -type Bilevel -depth 1 -compress None -define quantum:polarity=min-is-white m2.tif && tiffcp -c g3:2d:fill -r 9 m2.tif g3_2d_fill.tif",
                    "gray", 8},
        RefereeCase{"g3_fill_order_2", "convert src.png -monochrome -type Bilevel -depth 1 -compress None -define quantum:polarity=min-is-white m3.tif && tiffcp -c g3:2d -f lsb2msb m3.tif g3_fill_order_2.tif",
                    "gray", 8},
        RefereeCase{"g4", "convert src.png -monochrome -type Bilevel -depth 1 -compress None -define quantum:polarity=min-is-white m4.tif && tiffcp -c g4 m4.tif g4.tif", "gray", 8},
        RefereeCase{"g4_strips", "convert src.png -monochrome -type Bilevel -depth 1 -compress None -define quantum:polarity=min-is-white m5.tif && tiffcp -c g4 -r 4 m5.tif g4_strips.tif",
                    "gray", 8},
        // Runs beyond 2560 pixels need the extended make-up codes.
        RefereeCase{"fax_long_runs",
                    "convert -size 2700x6 xc:white -fill black -draw 'rectangle 2600,0 2650,5' -draw 'rectangle 0,3 2599,3' "
                    "-draw 'rectangle 5,1 1900,1' -monochrome -type Bilevel -depth 1 -compress None -define quantum:polarity=min-is-white lr.tif && tiffcp -c g3:2d lr.tif fax_long_runs.tif",
                    "gray", 8},
        RefereeCase{"fax_long_runs_g4",
                    "convert -size 2700x6 xc:white -fill black -draw 'rectangle 2600,0 2650,5' -draw 'rectangle 0,3 2599,3' "
                    "-draw 'rectangle 5,1 1900,1' -monochrome -type Bilevel -depth 1 -compress None -define quantum:polarity=min-is-white lr4.tif && tiffcp -c g4 lr4.tif fax_long_runs_g4.tif",
                    "gray", 8},
        // Dithered noise: a change every few pixels, every mode and offset.
        RefereeCase{"g4_noise",
                    "convert -seed 7 -size 301x40 xc:gray50 +noise Random -monochrome -type Bilevel -depth 1 -compress None "
                    "-define quantum:polarity=min-is-white gn.tif && tiffcp -c g4 -r 13 gn.tif g4_noise.tif",
                    "gray", 8},
        RefereeCase{"grey16_mm", "convert src16.png -depth 16 -endian MSB -compress None grey16_mm.tif", "gray", 16},
        RefereeCase{"grey16_ii", "convert src16.png -depth 16 -endian LSB -compress None -define tiff:rows-per-strip=7 grey16_ii.tif",
                    "gray", 16},
        RefereeCase{"palette8", "convert src.png -colors 200 -depth 8 -type Palette -compress None palette8.tif", "rgb", 8},
        RefereeCase{"palette4", "convert src.png -colors 14 -depth 4 -type Palette -compress None palette4.tif", "rgb", 8},
        RefereeCase{"cmyk", "convert src.png -colorspace CMYK -compress None cmyk.tif", "cmyk", 8},
        RefereeCase{"rgba", "convert src.png \\( +clone -colorspace gray \\) -alpha off -compose CopyOpacity -composite -compress None rgba.tif",
                    "rgba", 8},
        // The alpha plane of a planar file comes interleaved like the others.
        RefereeCase{"rgba_planar", "convert src.png \\( +clone -colorspace gray \\) -alpha off -compose CopyOpacity -composite -compress None "
                    "-interlace plane -define tiff:rows-per-strip=6 rgba_planar.tif", "rgba", 8}),
    [](const auto& info) { return std::string(info.param.name); });

// A grey picture with an alpha plane: one colour sample, yet stored in
// planes. (The referee misreads such planes, so it reads the chunky twin.)
TEST(TiffPlanes, AGreyPictureWithAnAlphaPlaneReadsAsItsChunkyTwin) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick or libtiff-tools missing";
    ASSERT_TRUE(referee::MakeSources());
    ASSERT_TRUE(referee::Run("convert src.png -colorspace Gray \\( src.png -colorspace gray -negate \\) -alpha off "
                             "-compose CopyOpacity -composite -compress None ga.tif && tiffcp -p separate -r 5 ga.tif ga_planes.tif"));
    const std::vector<std::uint8_t> expected = referee::Pixels("ga.tif", "graya", 8);
    ASSERT_EQ(expected.size(), std::size_t(37 * 23 * 2));
    OpenRead read(referee::ReadBytes("ga_planes.tif"));
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(GetRasterReadSummary().planar, 2u);
    std::int16_t error = 0;
    const std::vector<std::uint8_t> got = DecodeAs("graya", 8, &error);
    ASSERT_EQ(error, 0);
    EXPECT_TRUE(got == expected);
}

struct RefusalCase {
    const char* name;
    const char* make;
    std::int16_t error;
    std::uint16_t tag;
    std::uint32_t value;
};

class TiffRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(TiffRefusal, GivesTheTagAndValueAtFault) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick or libtiff-tools missing";
    ASSERT_TRUE(referee::MakeSources());
    const RefusalCase& c = GetParam();
    ASSERT_TRUE(referee::Run(c.make)) << c.make;
    const std::int32_t handles = CountLiveHandles();
    {
        OpenRead read(referee::ReadBytes(std::string(c.name) + ".tif"));
        EXPECT_EQ(read.error, c.error);
        std::uint16_t tag = 0;
        std::uint32_t value = 0;
        GetRasterRejection(&tag, &value);
        EXPECT_EQ(tag, c.tag);
        EXPECT_EQ(value, c.value);
        EXPECT_FALSE(IsRasterReadOpen());
    }
    EXPECT_EQ(CountLiveHandles(), handles);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, TiffRefusal,
    ::testing::Values(
        RefusalCase{"lzw", "convert src.png -compress LZW lzw.tif", kRasterNeedsModule, 259, 5},
        RefusalCase{"jpeg", "convert src.png -compress JPEG jpeg.tif", kRasterRejected, 259, 7},
        RefusalCase{"deflate", "convert src.png -compress Zip deflate.tif", kRasterRejected, 259, 8},
        RefusalCase{"planar_cmyk16", "convert src16.png -colorspace CMYK -depth 16 -compress None c16.tif && (tiffcp -p separate c16.tif planar_cmyk16.tif; test -s planar_cmyk16.tif)",
                    kRasterRejected, 284, 2},
        RefusalCase{"tiled", "convert src.png -compress None t.tif && tiffcp -t -w 16 -l 16 t.tif tiled.tif",
                    kRasterRejected, 322, 16},
        RefusalCase{"mi", "convert src.png -compress None mi.tif && printf 'MI' | dd of=mi.tif bs=1 seek=0 conv=notrunc",
                    kRasterRejected, 253, 18765}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TiffRejection, MessagesNameTagAndValue) {
    TiffBuilder b;
    b.Long(256, 4).Long(257, 1).Short(259, 5).Short(262, 1).Long(273, 200).Data(200, {0, 0, 0, 0});
    OpenRead read(b.Build());
    EXPECT_EQ(read.error, kRasterNeedsModule);
    EXPECT_EQ(RasterRejectionMessage(read.error),
              "This file requires Vennmods software to be read properly (#259,5).");
    EXPECT_EQ(RasterRejectionMessage(kRasterRejected), "Cannot read a TIFF file with this format (#259,5).");
    // The alert of the code shows the same numbers.
    EXPECT_STREQ(GetErrorMessageText(read.error), "This file requires Vennmods software to be read properly (#259,5).");
}

// A one-row grey picture of `width` pixels with its data at 1000.
TiffBuilder Grey(std::uint32_t width, std::uint32_t height = 1) {
    TiffBuilder b;
    b.Long(256, width).Long(257, height).Short(258, 8).Short(262, 1).Long(273, 1000);
    return b;
}

TEST(TiffTags, OnlyThirtyTwoOtherTagsAreRecorded) {
    TiffBuilder b = Grey(2);
    for (std::uint16_t i = 0; i < 40; ++i) b.Short(std::uint16_t(40000 + i), i);
    b.Data(1000, {1, 2});
    OpenRead read(b.Build());
    ASSERT_EQ(read.error, 0);
    bool isHandle = false;
    std::uint32_t value = 0;
    EXPECT_TRUE(GetRasterTag(40031, &isHandle, &value));
    EXPECT_EQ(value, 31u);
    EXPECT_FALSE(GetRasterTag(40032, &isHandle, &value));
    EXPECT_FALSE(SetRasterTag(50000, false, 1));
}

struct ResolutionCase {
    const char* name;
    std::uint32_t width, height;
    std::vector<TiffBuilder::Entry> entries;
    Fixed target;
    Fixed expectedX, expectedY;
};

TEST(TiffTags, ResolutionRules) {
    const Fixed dpi = 0x10000;
    const std::vector<ResolutionCase> cases = {
        {"two LONG values", 100, 10, {{282, 4, {300, 1}}, {283, 5, {300, 1}}}, 0, 300 * dpi, 300 * dpi},
        {"huge rational halves", 40, 10, {{282, 5, {0x80000000u, 0x80000000u}}, {283, 5, {72, 1}}}, 0, dpi, 72 * dpi},
        {"no unit: 4 inches", 2000, 1000, {{296, 3, {1}}}, 0, 500 * dpi, 500 * dpi},
        {"no unit with a target", 2000, 1000, {{296, 3, {1}}}, 144 * dpi, 1000 * dpi, 1000 * dpi},
        {"wider than 48 inches", 4000, 10, {{282, 5, {72, 1}}, {283, 5, {72, 1}}}, 0, 1000 * dpi, 1000 * dpi},
        // 2.54 as the 16.16 constant 0x28A3D.
        {"centimetres", 100, 10, {{282, 5, {100, 1}}, {283, 5, {100, 1}}, {296, 3, {3}}}, 0, 100 * 0x28A3D, 100 * 0x28A3D},
        {"one given", 100, 10, {{283, 5, {150, 1}}}, 0, 150 * dpi, 150 * dpi},
    };
    for (const ResolutionCase& c : cases) {
        TiffBuilder b = Grey(c.width, c.height);
        b.Long(278, 1);
        for (const auto& e : c.entries) b.Add(e.tag, e.type, e.values);
        std::vector<std::uint32_t> offsets(c.height, 1000);
        b.Add(273, 4, offsets).Data(1000, std::vector<std::uint8_t>(c.width, 0));
        OpenRead read(b.Build(), c.target);
        ASSERT_EQ(read.error, 0) << c.name;
        EXPECT_NEAR(GetRasterReadSummary().xResolution, c.expectedX, 2) << c.name;
        EXPECT_NEAR(GetRasterReadSummary().yResolution, c.expectedY, 2) << c.name;
    }
}

TEST(TiffTags, ShortPaletteIsFilledWithWhite) {
    TiffBuilder b;
    b.Long(256, 12).Long(257, 1).Short(258, 8).Short(262, 3).Long(273, 2000);
    std::vector<std::uint32_t> map(30);
    for (std::uint32_t i = 0; i < 10; ++i) {
        map[i] = i * 0x1111;          // red
        map[10 + i] = 0x2222;         // green
        map[20 + i] = 0x0303;         // blue
    }
    b.Add(320, 3, map).Data(2000, {0, 1, 9, 10, 11, 255, 0, 0, 0, 0, 0, 0});
    OpenRead read(b.Build());
    ASSERT_EQ(read.error, 0);
    std::vector<std::uint8_t> row(64);
    ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0);
    const std::vector<std::uint8_t> expected = {0x00, 0x22, 0x03, 0x11, 0x22, 0x03, 0x99, 0x22, 0x03,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(std::vector<std::uint8_t>(row.begin(), row.begin() + 18), expected);
}

// Scanners whose Make has "DATACOPY" from its second character on write
// their grey as white-is-zero whatever the file says.
TEST(TiffTags, DatacopyScannersAreReadAsWhiteIsZero) {
    struct Case {
        const char* make;
        std::uint32_t photometric;
    } const cases[] = {{" DATACOPY", 0}, {"xDATACOPY 730", 0}, {"DATACOPY", 1}, {" DATACOP", 1}, {" datacopy", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.make);
        TiffBuilder b;
        b.Long(256, 8).Long(257, 1).Short(258, 8).Short(262, 1).Long(273, 2000).Data(2000, std::vector<std::uint8_t>(8, 0x10));
        std::vector<std::uint32_t> text(c.make, c.make + std::strlen(c.make));
        text.push_back(0);
        b.Add(271, 2, text);
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0);
        EXPECT_EQ(GetRasterReadSummary().photometric, c.photometric);
    }
    // A Make given as numbers that spell the name without ending it is no text.
    {
        TiffBuilder b;
        b.Long(256, 8).Long(257, 1).Short(258, 8).Short(262, 1).Long(273, 2000).Data(2000, std::vector<std::uint8_t>(8, 0x10));
        // " DATACOPY!!!" in three LONG values, with no zero byte.
        b.Add(271, 4, {0x54414420u, 0x504F4341u, 0x21212159u});
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0);
        EXPECT_EQ(GetRasterReadSummary().photometric, 1u);
    }
    // The preference bit switches the rule off: the file's own photometry holds.
    ASSERT_TRUE(LoadApplicationPreferences());
    GetApplicationPreferences()->flags26 |= kAppFlagsNoDatacopyRule;
    TiffBuilder b;
    b.Long(256, 8).Long(257, 1).Short(258, 8).Short(262, 1).Long(273, 2000).Data(2000, std::vector<std::uint8_t>(8, 0x10));
    b.Add(271, 2, {' ', 'D', 'A', 'T', 'A', 'C', 'O', 'P', 'Y', 0});
    {
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0);
        EXPECT_EQ(GetRasterReadSummary().photometric, 1u);
    }
    GetApplicationPreferences()->flags26 &= std::uint16_t(~kAppFlagsNoDatacopyRule);
    OpenRead read(b.Build());
    EXPECT_EQ(GetRasterReadSummary().photometric, 0u);
    ForgetPreferenceRecords();
}

TEST(TiffTags, OneBitPaletteBecomesGrey) {
    TiffBuilder b;
    b.Long(256, 8).Long(257, 1).Short(258, 1).Short(262, 3).Long(273, 2000);
    b.Add(320, 3, {65535, 0, 65535, 0, 65535, 0}).Data(2000, {0xF0});
    OpenRead read(b.Build());
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(GetRasterReadSummary().photometric, 0u);
    EXPECT_EQ(GetRasterReadSummary().colorModel, kColorModelGrey);
}

// A photometric value or an ink set of no built-in model goes to the first
// registered model that accepts it, which also gives the component count;
// with none the file is refused with tag 262.
constexpr FourCharCode kInkModel = MakeFourCharCode("tINK");
std::int32_t InkModel(ColorModelRequest* request) {
    std::int32_t result = 0;
    if (request->operation == 310) result = request->args[0] == 32844 ? 1 : 0;
    if (request->operation == 311)
        result = request->args[0] == 4 &&
                 std::strcmp(static_cast<const char*>(ColorRequestAddress(request->args[1])), "Red") == 0;
    if (request->operation == 304) result = 3;
    request->handled = 1;
    request->result = result;
    return result;
}

TEST(TiffTags, OtherColourKindsAreReadByTheModelThatAcceptsThem) {
    InitColorModelRegistry();
    if (!IsColorModelRegistered(kInkModel)) ASSERT_EQ(RegisterColorModelHandler(kInkModel, InkModel), 1);
    struct Case {
        std::uint32_t photometric, inkSet, samples;
        std::vector<std::uint32_t> names;
        FourCharCode model;
    };
    const std::vector<Case> cases = {
        {32844, 0, 3, {}, kInkModel},
        {5, 2, 4, {'R', 'e', 'd', 0}, kInkModel},
        {5, 2, 4, {'B', 'l', 'u', 'e', 0}, 0},
        {5, 2, 4, {}, 0},
        {6, 0, 3, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.photometric);
        TiffBuilder b;
        b.Long(256, 1).Long(257, 1).Add(258, 3, std::vector<std::uint32_t>(c.samples, 8)).Short(262, c.photometric);
        b.Short(277, c.samples).Long(273, 2000).Data(2000, {1, 2, 3, 4});
        if (c.inkSet) b.Short(332, c.inkSet);
        if (!c.names.empty()) b.Add(333, 2, c.names);
        OpenRead read(b.Build());
        if (c.model == 0) {
            EXPECT_EQ(read.error, kRasterRejected);
            std::uint16_t tag = 0;
            std::uint32_t value = 0;
            GetRasterRejection(&tag, &value);
            EXPECT_EQ(tag, 262);
            EXPECT_EQ(value, c.photometric);
            continue;
        }
        ASSERT_EQ(read.error, 0);
        EXPECT_EQ(GetRasterReadSummary().colorModel, c.model);
        EXPECT_EQ(GetRasterReadSummary().components, 3u);
    }
}

TEST(TiffTags, FourSamplesWithoutExtraSamplesAreRgbWithOneExtra) {
    TiffBuilder b;
    b.Long(256, 1).Long(257, 1).Add(258, 3, {8, 8, 8, 8}).Short(262, 2).Short(277, 4).Long(273, 2000);
    b.Data(2000, {1, 2, 3, 4});
    OpenRead read(b.Build());
    ASSERT_EQ(read.error, 0);
    EXPECT_EQ(GetRasterReadSummary().samplesPerPixel, 3u);
    EXPECT_EQ(GetRasterReadSummary().extraSamples, 1u);
    EXPECT_EQ(GetRasterReadSummary().alphaIndex, 0u);
}

// The private colour codings decode three planes a row: a file that says
// it has other samples is refused rather than overrunning its rows.
TEST(TiffTags, PrivateColourCodingsNeedThreeSamples) {
    for (const std::uint32_t samples : {1u, 3u, 4u}) {
        TiffBuilder b;
        b.Long(256, 4).Long(257, 1).Short(258, 8).Long(259, kRasterCodingRgb).Short(262, samples == 1 ? 1 : 2);
        b.Short(277, samples).Long(273, 2000).Long(279, 13).Data(2000, {11, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        OpenRead read(b.Build());
        if (samples != 3) {
            EXPECT_EQ(read.error, kRasterRejected) << samples;
            std::uint16_t tag = 0;
            std::uint32_t value = 0;
            GetRasterRejection(&tag, &value);
            EXPECT_EQ(tag, kTagSamplesPerPixel);
            EXPECT_EQ(value, samples);
            continue;
        }
        ASSERT_EQ(read.error, 0);
        std::uint8_t row[12] = {};
        ASSERT_EQ(ReadRasterFileRow(row, true), 0);
        EXPECT_EQ(std::vector<std::uint8_t>(row, row + 6), (std::vector<std::uint8_t>{1, 5, 9, 2, 6, 10}));
    }
}

TEST(TiffTags, SizeProductsBeyondThirtyTwoBitsAreRefused) {
    TiffBuilder b;
    b.Long(256, 0x40000000).Long(257, 1).Short(258, 16).Short(262, 2).Short(277, 3).Long(273, 2000);
    OpenRead read(b.Build());
    EXPECT_EQ(read.error, kRasterRejected);
}

TEST(TiffTags, ExtraChannelsAreNamedFromTheImageResources) {
    // Resource 1005 (skipped by its size), then 1006: "Alpha 1", an empty name.
    std::vector<std::uint32_t> resources = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 3, 9, 9, 9,
                                            '8', 'B', 'I', 'M', 0x03, 0xEE, 0, 0, 0, 0, 0, 9,
                                            7, 'A', 'l', 'p', 'h', 'a', ' ', '1', 0};
    auto rgb = [](std::uint32_t samples) {
        TiffBuilder b;
        b.Long(256, 1).Long(257, 1).Add(258, 3, std::vector<std::uint32_t>(samples, 8)).Short(262, 2);
        b.Short(277, samples).Long(273, 2000).Data(2000, std::vector<std::uint8_t>(samples, 0));
        return b;
    };
    {
        TiffBuilder b = rgb(6);
        b.Add(338, 3, {2, 0, 0}).Add(34377, 1, resources);
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0);
        std::uint32_t start = 0, end = 0;
        ASSERT_TRUE(FindAlphaChannelNames(&start, &end));
        EXPECT_EQ(end - start, 9u);
        std::string name;
        const std::vector<std::string> expected = {"Alpha 1", "#5", "#6"};
        for (std::uint32_t n = 0; n < 3; ++n) {
            ASSERT_TRUE(GetExtraChannelName(n, &name));
            EXPECT_EQ(name, expected[n]) << n;
        }
    }
    {
        // Resources without 1006: the channels keep their numbers.
        TiffBuilder b = rgb(4);
        b.Add(34377, 1, {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 0});
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0);
        std::uint32_t start = 0, end = 0;
        EXPECT_FALSE(FindAlphaChannelNames(&start, &end));
        std::string name;
        ASSERT_TRUE(GetExtraChannelName(0, &name));
        EXPECT_EQ(name, "#4");
    }
    {
        // No resources, or no extra samples: no names at all.
        OpenRead plain(rgb(4).Build());
        std::string name;
        EXPECT_FALSE(GetExtraChannelName(0, &name));
        TiffBuilder b = rgb(3);
        b.Add(34377, 1, resources);
        OpenRead without(b.Build());
        ASSERT_EQ(without.error, 0);
        EXPECT_FALSE(GetExtraChannelName(0, &name));
    }
}

TEST(TiffStrips, NeighboursWithinSixtyFourBytesAreReadTogether) {
    for (const auto& [gap, reads] : {std::pair{64, 1}, std::pair{65, 2}}) {
        TiffBuilder b = Grey(10, 2);
        const std::uint32_t second = 1000 + 10 + std::uint32_t(gap);
        b.Long(278, 1).Add(273, 4, {1000, second}).Add(279, 4, {10, 10});
        b.Data(1000, std::vector<std::uint8_t>(10, 7)).Data(second, std::vector<std::uint8_t>(10, 9));
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0);
        std::uint8_t row[16];
        ASSERT_EQ(ReadRasterFileRow(row, true), 0);
        EXPECT_EQ(row[0], 7);
        ASSERT_EQ(ReadRasterFileRow(row, true), 0);
        EXPECT_EQ(row[9], 9);
        EXPECT_EQ(RasterFileReadCount(), reads) << "gap " << gap;
    }
    // Fifty contiguous strips take one read per buffer-full.
    TiffBuilder b = Grey(100, 50);
    std::vector<std::uint32_t> offsets, counts;
    std::vector<std::uint8_t> data;
    for (std::uint32_t i = 0; i < 50; ++i) {
        offsets.push_back(1000 + i * 100);
        counts.push_back(100);
        data.insert(data.end(), 100, std::uint8_t(i));
    }
    b.Long(278, 1).Add(273, 4, offsets).Add(279, 4, counts).Data(1000, data);
    for (const auto& [limit, reads] : {std::pair{0, 1}, std::pair{1000, 5}}) {
        SetRasterBufferLimit(limit);
        OpenRead read(b.Build());
        SetRasterBufferLimit(0);
        ASSERT_EQ(read.error, 0);
        std::vector<std::uint8_t> row(128);
        for (int y = 0; y < 50; ++y) {
            ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0);
            ASSERT_EQ(row[99], y);
        }
        EXPECT_EQ(RasterFileReadCount(), reads) << "buffer limit " << limit;
    }
}

// Placement reads through a 64 KB buffer: a strip several times its size
// comes in pieces, every row whole, the last one ending at the file's end.
TEST(TiffStrips, AStripLargerThanTheReadBufferIsReadInPieces) {
    constexpr std::uint32_t kWidth = 1000, kHeight = 300;
    std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = std::uint8_t(i * 7 / 3 + i / kWidth);
    TiffBuilder b = Grey(kWidth, kHeight);
    b.Long(278, kHeight).Long(279, std::uint32_t(pixels.size())).Data(1000, pixels);
    SetRasterBufferLimit(0x10000);
    OpenRead read(b.Build());
    SetRasterBufferLimit(0);
    ASSERT_EQ(read.error, 0);
    std::vector<std::uint8_t> row(kWidth + 16);
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0) << y;
        ASSERT_TRUE(std::equal(row.begin(), row.begin() + kWidth, pixels.begin() + std::ptrdiff_t(y) * kWidth)) << y;
    }
    EXPECT_GE(RasterFileReadCount(), 5);
}

TEST(TiffStrips, ZeroByteCountAndShortFileGiveTheirCodes) {
    {
        TiffBuilder b = Grey(10, 2);
        b.Long(278, 1).Add(273, 4, {1000, 1010}).Add(279, 4, {10, 0}).Data(1000, std::vector<std::uint8_t>(20, 1));
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0);
        std::uint8_t row[16];
        EXPECT_EQ(ReadRasterFileRow(row, true), 0);
        EXPECT_EQ(ReadRasterFileRow(row, true), kRasterEmptyStrip);
    }
    {
        TiffBuilder b = Grey(10, 2);
        b.Data(1000, std::vector<std::uint8_t>(5, 1));
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0);
        std::uint8_t row[16];
        EXPECT_EQ(ReadRasterFileRow(row, true), kErrorEndOfFile);
    }
}

// Rows of 32771 are padded to an even length; a single byte count of 0 for
// uncompressed rows is replaced by the size the rows take.
TEST(TiffStrips, PaddedRowsAndAZeroByteCount) {
    {
        TiffBuilder b = Grey(5, 2);
        b.Short(259, 32771).Long(279, 12).Data(1000, {1, 2, 3, 4, 5, 99, 6, 7, 8, 9, 10, 99});
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0);
        std::uint8_t row[16] = {};
        ASSERT_EQ(ReadRasterFileRow(row, true), 0);
        EXPECT_EQ(row[4], 5);
        ASSERT_EQ(ReadRasterFileRow(row, true), 0);
        EXPECT_EQ(row[0], 6);
        EXPECT_EQ(row[4], 10);
    }
    {
        TiffBuilder b = Grey(4, 2);
        b.Long(279, 0).Data(1000, {1, 2, 3, 4, 5, 6, 7, 8});
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0);
        std::uint8_t row[16] = {};
        ASSERT_EQ(ReadRasterFileRow(row, true), 0);
        ASSERT_EQ(ReadRasterFileRow(row, true), 0);
        EXPECT_EQ(row[3], 8);
    }
}

TEST(TiffPackBits, MinusOneTwentyEightIsARunOf129) {
    for (const auto& [width, ok] : {std::pair{129u, true}, std::pair{128u, false}}) {
        TiffBuilder b = Grey(width);
        b.Short(259, 32773).Long(279, 2).Data(1000, {0x80, 0x55});
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0);
        std::vector<std::uint8_t> row(200, 0);
        const std::int16_t e = ReadRasterFileRow(row.data(), true);
        if (ok) {
            ASSERT_EQ(e, 0);
            EXPECT_EQ(std::count(row.begin(), row.end(), 0x55), 129);
        } else {
            EXPECT_EQ(e, kRasterRejected);
        }
    }
}

TEST(TiffThunderScan, DeltasWrapAtTheLargestSample) {
    TiffBuilder b = Grey(3);
    b.Short(258, 4).Short(259, 32809).Long(279, 1).Data(1000, {0x7F});
    OpenRead read(b.Build());
    ASSERT_EQ(read.error, 0);
    // ThunderScan rows are delivered one byte a pixel; the largest sample of
    // the 4-bit file is 15.
    std::uint8_t row[8] = {};
    ASSERT_EQ(ReadRasterFileRow(row, true), 0);
    EXPECT_EQ(row[0], 15);
    EXPECT_EQ(row[1], 14);
    EXPECT_EQ(row[2], 13);
}

}  // namespace

namespace {

std::vector<std::uint8_t> Bits(const std::string& s) {
    std::vector<std::uint8_t> out((s.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '1') out[i / 8] |= std::uint8_t(0x80 >> (i % 8));
    return out;
}

// Sets the value of a SHORT or LONG tag of a little-endian file in place.
void PatchTag(std::vector<std::uint8_t>& b, std::uint16_t tag, std::uint32_t value) {
    const std::uint32_t ifd = b[4] | b[5] << 8 | b[6] << 16 | std::uint32_t(b[7]) << 24;
    const std::uint16_t n = std::uint16_t(b[ifd] | b[ifd + 1] << 8);
    for (std::uint16_t i = 0; i < n; ++i) {
        std::uint8_t* e = b.data() + ifd + 2 + 12 * i;
        if ((e[0] | e[1] << 8) != tag) continue;
        const bool isShort = (e[2] | e[3] << 8) == 3;
        e[8] = std::uint8_t(value);
        e[9] = std::uint8_t(value >> 8);
        if (!isShort) {
            e[10] = std::uint8_t(value >> 16);
            e[11] = std::uint8_t(value >> 24);
        }
    }
}

bool PixelBlack(const std::vector<std::uint8_t>& row, std::uint32_t x) { return (row[x / 8] >> (7 - x % 8)) & 1; }

TEST(TiffFax, ModifiedHuffmanRowsStartOnAByteAndTakeExtendedRuns) {
    struct Case {
        const char* name;
        std::uint32_t width;
        std::vector<std::string> rows;  // the codes of each row, byte-aligned
        std::vector<std::pair<std::uint32_t, std::uint32_t>> blackSpans;  // of the first row
    };
    const std::vector<Case> cases = {
        {"row ends inside a byte", 10, {"1000" "00011", "00111"}, {{3, 10}}},
        {"white 2560 + 10, black 10", 2580, {"000000011111" "00111" "0000100"}, {{2570, 2580}}},
        {"black 2560 + 10", 2571, {"000111" "000000011111" "0000100"}, {{1, 2571}}},
        {"row starting black", 4, {"00110101" "011"}, {{0, 4}}},
        {"a run past the row's end ends the row", 8, {"1000" "0000100", "10011"}, {{3, 8}}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> data;
        for (const std::string& r : c.rows) {
            const std::vector<std::uint8_t> b = Bits(r);
            data.insert(data.end(), b.begin(), b.end());
        }
        TiffBuilder b;
        b.Long(256, c.width).Long(257, std::uint32_t(c.rows.size())).Short(259, 2).Short(262, 0).Long(273, 4000);
        b.Long(279, std::uint32_t(data.size())).Data(4000, data);
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0) << c.name;
        std::vector<std::uint8_t> row((c.width + 7) / 8 + 8, 0xAA);
        ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0) << c.name;
        for (std::uint32_t x = 0; x < c.width; ++x) {
            bool black = false;
            for (const auto& [from, to] : c.blackSpans) black = black || (x >= from && x < to);
            ASSERT_EQ(PixelBlack(row, x), black) << c.name << " pixel " << x;
        }
        for (std::size_t r = 1; r < c.rows.size(); ++r) {
            ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0) << c.name;
            for (std::uint32_t x = 0; x < c.width; ++x) ASSERT_FALSE(PixelBlack(row, x)) << c.name << " row " << r;
        }
    }
}

TEST(TiffFax, GroupFourRowsAfterTheEndAreBlankOnceThenUntouched) {
    if (!referee::HaveTools()) GTEST_SKIP() << "libtiff-tools missing";
    ASSERT_TRUE(referee::MakeSources());
    ASSERT_TRUE(referee::Run("convert src.png -monochrome -type Bilevel -depth 1 -compress None "
                             "-define quantum:polarity=min-is-white e.tif && tiffcp -c g4 e.tif end.tif"));
    // Three rows more than the coded ones.
    std::vector<std::uint8_t> bytes = referee::ReadBytes("end.tif");
    PatchTag(bytes, 257, 26);
    PatchTag(bytes, 278, 26);
    OpenRead read(bytes);
    ASSERT_EQ(read.error, 0);
    std::vector<std::uint8_t> row(16, 0);
    for (int y = 0; y < 23; ++y) ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0) << y;
    // The row that meets the end-of-facsimile block comes out cleared, the
    // first one after it blank, and the rest untouched.
    for (int y = 23; y < 25; ++y) {
        std::fill(row.begin(), row.end(), 0xAA);
        ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0);
        EXPECT_EQ(std::count(row.begin(), row.begin() + 5, 0), 5) << y;
    }
    std::fill(row.begin(), row.end(), 0xAA);
    ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0);
    EXPECT_EQ(std::count(row.begin(), row.begin() + 5, 0xAA), 5);
}

// Empty runs in horizontal mode change nothing: the next row, coded
// against this one, must find the changing elements of the pixels alone.
TEST(TiffFax, EmptyHorizontalRunsLeaveNoChangeInTheReferenceLine) {
    const std::string row1 = "001" "1011" "011"            // white 4, black 4
                             "001" "00110101" "0000110111"  // white 0, black 0
                             "001" "0111" "11"              // white 2, black 2
                             "1";                           // V0 to the end
    // White 5 and black 1 leave a0 at 6 on white; V0 then finds the change
    // to black at 10, not at 8 where the empty runs were.
    const std::string row2 = "001" "1100" "010" "1" "1" "1";
    const std::vector<std::uint8_t> data = Bits(row1 + row2 + "000000000001" "000000000001");
    TiffBuilder b;
    b.Long(256, 16).Long(257, 2).Short(259, 4).Short(262, 0).Long(273, 4000).Long(279, std::uint32_t(data.size()));
    b.Data(4000, data);
    OpenRead read(b.Build());
    ASSERT_EQ(read.error, 0);
    std::uint8_t row[8] = {};
    ASSERT_EQ(ReadRasterFileRow(row, true), 0);
    EXPECT_EQ(row[0], 0x0F);
    EXPECT_EQ(row[1], 0x30);
    ASSERT_EQ(ReadRasterFileRow(row, true), 0);
    EXPECT_EQ(row[0], 0x04);
    EXPECT_EQ(row[1], 0x30);
}

// An invalid run code is a bad file (70); the code that enters the
// uncompressed mode names a mode the reader does not take (69).
TEST(TiffFax, InvalidCodesGive70AndTheUncompressedMode69) {
    const struct {
        const char* name;
        const char* bits;
        std::int16_t error;
    } cases[] = {
        // Eleven zeros and a 1 would be an end of line; nine zeros and a 1 are no code.
        {"nine zeros and a 1", "000111" "0000000001100000", 70},
        {"uncompressed mode", "000000001111" "0000", 69},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> data = Bits(c.bits);
        TiffBuilder b;
        b.Long(256, 8).Long(257, 1).Short(259, 2).Short(262, 0).Long(273, 4000).Long(279, std::uint32_t(data.size()));
        b.Data(4000, data);
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0);
        std::vector<std::uint8_t> row(8, 0);
        EXPECT_EQ(ReadRasterFileRow(row.data(), true), c.error) << c.name;
    }
}

// Fax files whose zero is black come complemented; Modified Huffman files
// saying so are read as white-is-zero, so they are not.
TEST(TiffFax, PhotometricOneComplementsAllButModifiedHuffman) {
    const std::string eol = "000000000001";
    const struct {
        std::uint32_t compression;
        std::string bits;
        std::uint8_t first;
    } cases[] = {
        {3, eol + "1000" "0011" + eol + eol + eol + eol + eol + eol, 0xE0},
        {2, "1000" "0011", 0x1F},
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> data = Bits(c.bits);
        TiffBuilder b;
        b.Long(256, 8).Long(257, 1).Short(259, c.compression).Short(262, 1).Long(273, 1000);
        b.Long(279, std::uint32_t(data.size())).Data(1000, data);
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0);
        std::uint8_t row[8] = {};
        ASSERT_EQ(ReadRasterFileRow(row, true), 0) << c.compression;
        EXPECT_EQ(row[0], c.first) << c.compression;
    }
}

// The last row of a strip may be passed over without being kept; the rows of
// the strips after it still come out as a full read gives them, Group 3
// rows included (the end of line between rows ties each to the one before).
TEST(TiffFax, RowsPassedOverAtStripEndsLeaveTheNextStripsIntact) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick or libtiff-tools missing";
    ASSERT_TRUE(referee::MakeSources());
    ASSERT_TRUE(referee::Run("convert src.png -monochrome -type Bilevel -depth 1 -compress None "
                             "-define quantum:polarity=min-is-white over.tif && tiffcp -c g3:1d -r 3 over.tif over_g3.tif && "
                             "tiffcp -c g3:2d -r 3 over.tif over_g3_2d.tif && tiffcp -c g4 -r 3 over.tif over_g4.tif"));
    for (const char* file : {"over_g3.tif", "over_g3_2d.tif", "over_g4.tif"}) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> bytes = referee::ReadBytes(file);
        std::vector<std::vector<std::uint8_t>> full;
        {
            OpenRead read(bytes);
            ASSERT_EQ(read.error, 0);
            for (std::uint32_t y = 0; y < GetRasterReadSummary().height; ++y) {
                std::vector<std::uint8_t> row(16, 0);
                ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0) << y;
                full.push_back(row);
            }
        }
        OpenRead read(bytes);
        ASSERT_EQ(read.error, 0);
        for (std::uint32_t y = 0; y < full.size(); ++y) {
            std::vector<std::uint8_t> row(16, 0);
            const bool keep = y % 3 != 2;
            ASSERT_EQ(ReadRasterFileRow(row.data(), keep), 0) << y;
            if (keep) { EXPECT_TRUE(row == full[y]) << "row " << y; }
        }
    }
}

// The first value of a SHORT or LONG tag of a little-endian file.
std::uint32_t TagValue(const std::vector<std::uint8_t>& f, std::uint16_t tag) {
    auto u16 = [&](std::size_t at) { return std::uint32_t(f[at] | f[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    const std::size_t ifd = u32(4);
    for (std::uint32_t i = 0; i < u16(ifd); ++i) {
        const std::size_t e = ifd + 2 + i * 12;
        if (u16(e) == tag) return u16(e + 2) == 3 ? u16(e + 8) : u32(e + 8);
    }
    return 0;
}

// Each Group 4 strip is coded on its own: one whose data ends before its
// last row (its rows after the end come out blank) does not end the next.
TEST(TiffFax, AGroupFourStripEndingEarlyLeavesTheNextStripReadable) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick or libtiff-tools missing";
    ASSERT_TRUE(referee::MakeSources());
    std::vector<std::vector<std::uint8_t>> strips, coded;
    for (const char* crop : {"37x5+0+0", "37x5+0+10"}) {
        ASSERT_TRUE(referee::Run(std::string("convert src.png -crop ") + crop + " +repage -monochrome -type Bilevel -depth 1 "
                                 "-compress None -define quantum:polarity=min-is-white part.tif && tiffcp -c g4 part.tif part_g4.tif"));
        const std::vector<std::uint8_t> f = referee::ReadBytes("part_g4.tif");
        const std::uint32_t at = TagValue(f, 273), n = TagValue(f, 279);
        ASSERT_LE(std::size_t(at) + n, f.size());
        strips.emplace_back(f.begin() + at, f.begin() + at + n);
        OpenRead read(f);
        ASSERT_EQ(read.error, 0);
        for (int y = 0; y < 5; ++y) {
            std::vector<std::uint8_t> row(8, 0);
            ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0);
            coded.push_back(row);
        }
    }
    // Two strips of 7 rows, each coding 5.
    TiffBuilder b;
    b.Long(256, 37).Long(257, 14).Short(259, 4).Short(262, 0).Long(278, 7);
    b.Add(273, 4, {4000, 8000}).Add(279, 4, {std::uint32_t(strips[0].size()), std::uint32_t(strips[1].size())});
    b.Data(4000, strips[0]).Data(8000, strips[1]);
    OpenRead read(b.Build());
    ASSERT_EQ(read.error, 0);
    for (std::size_t y = 0; y < 14; ++y) {
        std::vector<std::uint8_t> row(8, 0xAA);
        ASSERT_EQ(ReadRasterFileRow(row.data(), true), 0) << y;
        const auto same = [&](std::size_t k) { return std::equal(row.begin(), row.begin() + 5, coded[k].begin()); };
        if (y < 5) { EXPECT_TRUE(same(y)) << "row " << y; }
        if (y == 5) { EXPECT_EQ(std::count(row.begin(), row.begin() + 5, 0), 5); }
        if (y >= 7 && y < 12) { EXPECT_TRUE(same(y - 2)) << "row " << y; }
    }
}

// A two-dimensional Group 3 row cut short by an end of line: its tag bit is
// read once and it counts once, so the rows after it are still decoded.
TEST(TiffFax, ARowCutShortByAnEndOfLineLeavesTheNextRowsReadable) {
    const std::string eol1d = "000000000001" "1", eol2d = "000000000001" "0";
    std::string rtc;
    for (int i = 0; i < 6; ++i) rtc += eol1d;
    struct Case {
        const char* name;
        std::string bits;
        std::uint8_t second, third;
    };
    const Case cases[] = {
        // white 2, EOL | white 8 | white 3, black 5
        {"one-dimensional", eol1d + "0111" + eol1d + "10011" + eol1d + "1000" "0011" + eol1d + rtc, 0x00, 0x1F},
        // white 8 | horizontal: white 3, black 2, EOL | white 3, black 5
        {"two-dimensional", eol1d + "10011" + eol2d + "001" "1000" "11" + eol1d + "1000" "0011" + eol1d + rtc, 0x18, 0x1F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> data = Bits(c.bits);
        TiffBuilder b;
        b.Long(256, 8).Long(257, 3).Short(259, 3).Long(292, 1).Short(262, 0).Long(273, 4000);
        b.Long(279, std::uint32_t(data.size())).Data(4000, data);
        OpenRead read(b.Build());
        ASSERT_EQ(read.error, 0);
        std::uint8_t rows[3][4] = {};
        for (auto& row : rows) ASSERT_EQ(ReadRasterFileRow(row, true), 0);
        EXPECT_EQ(rows[0][0] & 0xC0, 0);
        EXPECT_EQ(rows[1][0], c.second);
        EXPECT_EQ(rows[2][0], c.third);
    }
}

// An open read keeps one raster-read context about its box on the colour
// context stack; its release, and every failure, leaves the stack as it was,
// and a read whose push a full stack refused pops nobody else's entry.
TEST(TiffColourContext, PushedWhileTheReadIsOpenAndPoppedOnEveryWayOut) {
    ASSERT_EQ(InitColorContextStack(), 0);
    TiffBuilder b;
    b.Long(256, 2).Long(257, 1).Short(258, 8).Short(262, 1).Long(273, 1000).Long(279, 2).Data(1000, {0, 255});
    const std::vector<std::uint8_t> good = b.Build();
    PictureBoxRecord box{};
    {
        MemoryPictureStream stream(good.data(), good.size());
        ASSERT_EQ(ReadRasterPicture(stream, 0, 0, kPictureTypeTiff, &box), 0);
        ASSERT_EQ(ColorContextDepth(), 1);
        ColorContextEntry top{};
        ASSERT_EQ(AccessColorContextStack(kContextGetTop, &top), 1);
        EXPECT_EQ(top.kind, 3u);
        EXPECT_EQ(top.code, 0u);
        EXPECT_EQ(top.subjectCode, 0x5A424F58u);
        EXPECT_EQ(ColorRequestAddress(top.subject), &box);
        EndRasterRead();
        EXPECT_EQ(ColorContextDepth(), 0);
        EndRasterRead();
        EXPECT_EQ(ColorContextDepth(), 0);
    }
    {
        // About no box: the subject is none.
        OpenRead r(good);
        ASSERT_EQ(r.error, 0);
        ColorContextEntry top{};
        ASSERT_EQ(AccessColorContextStack(kContextGetTop, &top), 1);
        EXPECT_EQ(top.subjectCode, 0u);
        EXPECT_EQ(top.subject, 0u);
    }
    EXPECT_EQ(ColorContextDepth(), 0);
    // A new read releases the one open before it, and its context with it.
    {
        OpenRead first(good);
        OpenRead second(good);
        EXPECT_EQ(ColorContextDepth(), 1);
    }
    EXPECT_EQ(ColorContextDepth(), 0);
    std::vector<std::uint8_t> badOrder = good, cut(good.begin(), good.begin() + 20);
    badOrder[0] = 'X';
    TiffBuilder lzw;
    lzw.Long(256, 2).Long(257, 1).Short(258, 8).Short(259, 5).Short(262, 1).Long(273, 1000).Long(279, 2).Data(1000, {0, 255});
    for (const auto& bytes : {badOrder, cut, lzw.Build()}) {
        OpenRead r(bytes);
        EXPECT_NE(r.error, 0);
        EXPECT_EQ(ColorContextDepth(), 0);
    }
    ColorContextEntry entry{};
    entry.size = sizeof entry;
    for (int i = 0; i < kColorContextDepth; ++i) AccessColorContextStack(kContextPush, &entry);
    {
        OpenRead r(good);
        EXPECT_EQ(r.error, 0);
    }
    EXPECT_EQ(ColorContextDepth(), kColorContextDepth);
    for (int i = 0; i < kColorContextDepth; ++i) AccessColorContextStack(kContextPop, nullptr);
}

// A type that is neither TIFF nor read by a module keeps the defaults, which
// describe no picture: the read is refused and nothing stays open.
TEST(TiffModuleTypes, ATypeNoModuleReadsIsRefused) {
    TiffBuilder b;
    b.Long(256, 2).Long(257, 1).Short(258, 8).Short(262, 1).Long(273, 1000).Long(279, 2).Data(1000, {0, 255});
    const std::vector<std::uint8_t> bytes = b.Build();
    MemoryPictureStream stream(bytes.data(), bytes.size());
    EXPECT_NE(ReadRasterPicture(stream, 0, 0, MakeFourCharCode("XMUP")), 0);
    EXPECT_FALSE(IsRasterReadOpen());
}

// Once the directory is read, modules are told and may change the tags
// before they are checked: what they set is what the rules see.
TEST(TiffModuleTypes, ModulesMayChangeTheTagsBeforeTheChecks) {
    static int heard = 0;
    heard = 0;
    test_callbacks::Listen({kCallbackRasterTagsRead}, [](std::int16_t, void*) {
        ++heard;
        bool isHandle = true;
        std::uint32_t value = 0;
        EXPECT_TRUE(GetRasterTag(kTagPhotometric, &isHandle, &value));
        EXPECT_EQ(value, 1u);
        SetRasterTag(kTagPhotometric, false, 0);
    });
    {
        OpenRead read(Grey(2).Data(1000, {0, 255}).Build());
        ASSERT_EQ(read.error, 0);
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(GetRasterReadSummary().photometric, 0u);
        EXPECT_EQ(GetRasterReadSummary().readingFlags & kRasterInvertSamples, 0u);
    }
    test_callbacks::StopHost();
}

}  // namespace

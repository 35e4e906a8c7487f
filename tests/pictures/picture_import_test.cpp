#include "pictures/picture_import.h"
#include <cmath>
#include "../model/model_fixture.h"
#include "model/document.h"
#include "platform/graphics_device.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <cstdlib>

#include "colour/builtin_models.h"
#include "colour/colour_models.h"
#include "converted_pixels.h"
#include "model/preference_records.h"
#include "pictures/raster_preview.h"
#include "pictures/raster_reader.h"
#include "pictures/raster_source.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "referee.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "tiff_builder.h"
#include "ui/event_polling.h"

namespace {

TEST(PictureSniffing, FirstBytesAndExtensionDecide) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint32_t extension;
        bool module;
        PictureCategory category;
    };
    std::vector<std::uint8_t> pict(530, 0);
    pict[522] = 0x11;
    pict[523] = 0x01;
    std::vector<std::uint8_t> pict2(530, 0);
    pict2[522] = 0x00;
    pict2[523] = 0x11;
    pict2[524] = 0x02;
    pict2[525] = 0xFF;
    const std::vector<Case> cases = {
        {"3 bytes", {'B', 'M', 0}, 0, false, kCategoryUnreadable},
        {"bitmap", {'B', 'M', 0, 0}, 0, false, kCategoryBitmap},
        {"bitmap with a Scitex extension", {'B', 'M', 0, 0}, kPictureTypeScitex, false, kCategoryBitmap},
        {"anything with a Scitex extension", {'I', 'I', 42, 0}, kPictureTypeScitex, false, kCategoryScitex},
        {"placeable metafile", {0xD7, 0xCD, 0xC6, 0x9A}, 0, false, kCategoryMetafile},
        {"GIF", {'G', 'I', 'F', '8'}, 0, false, kCategoryGif},
        {"TIFF II", {'I', 'I', 42, 0}, 0, false, kCategoryTiff},
        {"TIFF MM", {'M', 'M', 0, 42}, 0, false, kCategoryTiff},
        {"a module's raster type", {1, 2, 3, 4}, 0, true, kCategoryTiff},
        {"PostScript", {'%', '!', 'P', 'S'}, 0, false, kCategoryEps},
        {"binary EPS", {0xC5, 0xD0, 0xD3, 0xC6}, 0, false, kCategoryEps},
        {"PCX 3.0", {10, 5, 1, 8}, 0, false, kCategoryPcx},
        {"PCX version 1", {10, 1, 1, 8}, 0, false, kCategoryUnknown},
        {"PCX version 4", {10, 4, 1, 8}, 0, false, kCategoryUnknown},
        {"plain metafile named WMF", {1, 0, 9, 0}, kPictureTypeWmf, false, kCategoryMetafile},
        {"plain metafile of another name", {1, 0, 9, 0}, 0, false, kCategoryUnknown},
        {"named PICT", {0, 0, 0, 0}, kPictureTypePict, false, kCategoryPict},
        {"PICT behind 512 bytes (version 1)", pict, 0, false, kCategoryPict},
        {"PICT behind 512 bytes (version 2)", pict2, 0, false, kCategoryPict},
        {"short of the PICT test", {0, 0, 0, 0, 0}, 0, false, kCategoryUnknown},
    };
    for (const Case& c : cases) {
        MemoryPictureStream stream(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(SniffPictureStream(stream, c.extension, c.module), c.category) << c.name;
    }
    EXPECT_EQ(PictureCategoryFileType(kCategoryEps, 0), kPictureTypeEpsp);
    EXPECT_EQ(PictureCategoryFileType(kCategoryUnknown, kPictureTypeBmp), kPictureTypeUnknown);
    EXPECT_EQ(PictureCategoryFileType(kCategoryUnknown, 0), 0u);
}

// The colour models name the kinds of TIFF pictures.
void EnsureColourModels() {
    if (ColorModelRegistryExists()) return;
    // Models that need the callback host are left out; the built-in names
    // are there.
    InitColorModelRegistry();
    RegisterColorModels();
}

FileSpec FileInFolder(const std::string& name) {
    FileSpec spec{};
    // A missing file still gets its file record (and -43).
    const FileError e = MakeFileSpec(0, 0, (referee::Folder() + "/" + name).c_str(), &spec);
    EXPECT_TRUE(e == kFileOk || e == kErrorFileNotFound);
    return spec;
}

TEST(PictureImport, DispatchesByContentAndExplainsFailures) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(referee::MakeSources());
    ASSERT_TRUE(referee::Run("convert src.png BMP3:road.bmp && convert src.png road.gif && printf 'BM!' > three.bmp && "
                             "printf '%%!PS-Adobe-3.0 EPSF-3.0\\n' > road.eps && convert src.png -compress None road.tif && "
                             "head -c 300 road.bmp > cut.bmp"));
    struct Case {
        const char* file;
        std::int16_t result;
        std::uint32_t type;
        const char* format;
        bool data;
    };
    const std::vector<Case> cases = {
        {"road.bmp", kPictureOk, kPictureTypeBmp, "Windows DIB", true},
        {"road.gif", kPictureOk, kPictureTypeGif, "GIF Version 89a", true},
        {"road.tif", kPictureOk, kPictureTypeTiff, "RGB TIFF", true},
        {"three.bmp", kPictureCannotOpen, 0, "", false},
        {"missing.bmp", kPictureCannotOpen, 0, "", false},
        {"road.eps", kPictureUnreadable, kPictureTypeEpsf, "Unreadable EPSF", false},
        {"cut.bmp", kPictureShortData, kPictureTypeBmp, "Unreadable BMP", false},
    };
    EnsureColourModels();
    // The string lists of the texts, once loaded, stay loaded.
    {
        PictureFileInfo first{};
        ImportPictureFile(FileInFolder("road.tif"), 0, &first, kImportDescribe);
        GetIndexedString(500, 394);
    }
    const std::int32_t handles = CountLiveHandles();
    for (const Case& c : cases) {
        PictureFileInfo info{};
        const std::uint16_t mode = kImportReadData | kImportDescribe;
        EXPECT_EQ(ImportPictureFile(FileInFolder(c.file), 0, &info, mode), c.result) << c.file;
        EXPECT_EQ(info.fileType, c.type) << c.file;
        EXPECT_STREQ(info.format, c.format) << c.file;
        EXPECT_EQ(info.data != kNoHandle, c.data) << c.file;
        EXPECT_STREQ(info.name, c.file);
        // Every file that is there has a date (its own, or when it was changed).
        const bool exists = std::filesystem::exists(referee::Folder() + "/" + c.file);
        EXPECT_EQ(info.date[0] != 0, exists) << c.file << ": " << info.date;
        DisposeHandleAndClear(&info.data);
    }
    EXPECT_EQ(CountLiveHandles(), handles);
    EXPECT_EQ(GetPictureFileType((referee::Folder() + "/road.eps").c_str()), kPictureTypeEpsp);
    EXPECT_EQ(GetPictureFileType((referee::Folder() + "/road.tif").c_str()), kPictureTypeTiff);
}

// The describer's texts by the file's colour class and depth, in the
// document's units; what a reader left in memory is freed unless asked for.
TEST(PictureImport, DescriptionsGiveTheTextsOfTheFile) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(test_resources::ReopenProgramResources());
    ASSERT_TRUE(referee::Run(
        "convert -size 144x72 xc:red -units PixelsPerInch -density 100 BMP3:true.bmp && "
        "convert -size 64x4 gradient:black-white -type Palette BMP3:grey.bmp && "
        "convert -size 16x16 pattern:checkerboard -monochrome -units PixelsPerInch -density 100 BMP3:mono.bmp && "
        "convert -size 32x32 plasma:fractal -colors 200 palette.gif && printf 'BM!' > three.bmp && "
        "printf '%%!PS-Adobe-3.0 EPSF-3.0\\n' > road.eps && "
        "convert -size 16x16 plasma:fractal -units PixelsPerInch -density 100 PCX:true.pcx && "
        "convert -size 16x16 plasma:fractal -colors 100 -type Palette -units PixelsPerInch -density 100 PCX:palette.pcx"));
    SetMeasurementSettingsReader([] {
        MeasurementSettings s{};
        s.horizontalUnit = kUnitPoints;
        s.verticalUnit = kUnitPicas;
        s.pointsPerInchRatio = s.cicerosRatio = s.agateRatio = 0x10000;
        return s;
    });
    struct Case {
        const char* file;
        std::uint16_t flags;
        const char* format;
        const char* size;
        const char* dimensions;
        const char* resolution;
        const char* depth;
    };
    const std::vector<Case> cases = {
        // 54 + 144 x 72 x 3 bytes; 144 and 72 pixels at 100 dpi.
        {"true.bmp", kDescribeResolutionAt, "Windows DIB", "30", "103.68 pt \xD7 4p3.84", " at 100 dpi", "True Color"},
        {"true.bmp", 0, "Windows DIB", "30", "103.68 pt \xD7 4p3.84", "100 dpi", "True Color"},
        // Four greys in 4 bits: the depth tells what the bits can hold.
        {"grey.bmp", 0, "Windows DIB", "", "", "", "16 Grays"},
        {"mono.bmp", 0, "Windows DIB", "1", "11.52 pt \xD7 p11.52", "100 dpi", "Line Art"},
        {"true.pcx", 0, "PCX Version 3.0", "", "11.52 pt \xD7 p11.52", "100 dpi", "True Color"},
        {"palette.pcx", 0, "PCX Version 3.0", "", "11.52 pt \xD7 p11.52", "100 dpi", "256 Colors"},
        {"palette.gif", kDescribeReadData, "GIF Version 89a", "", "", "", "256 Colors"},
    };
    // Resources read on first use stay loaded: the second round counts.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            const std::int32_t handles = CountLiveHandles();
            std::string format, size, date, dimensions, resolution, depth;
            ASSERT_EQ(DescribePictureFile(c.flags, FileInFolder(c.file), 0, &format, &size, &date, &dimensions, &resolution, depth,
                                          nullptr, nullptr),
                      0)
                << c.file;
            EXPECT_EQ(format, c.format) << c.file;
            if (*c.size) { EXPECT_EQ(size, c.size) << c.file; }
            if (*c.dimensions) { EXPECT_EQ(dimensions, c.dimensions) << c.file; }
            else { EXPECT_NE(dimensions.find(" \xD7 "), std::string::npos) << c.file; }
            if (*c.resolution) { EXPECT_EQ(resolution, c.resolution) << c.file; }
            EXPECT_EQ(depth, c.depth) << c.file;
            EXPECT_FALSE(date.empty()) << c.file;
            // The GIF reader decodes whatever the mode: without a place to put
            // it, the picture is not kept.
            if (round == 1) { EXPECT_EQ(CountLiveHandles(), handles) << c.file; }
        }
    }
    SetMeasurementSettingsReader(nullptr);
    // Asked for, the data is the caller's; only the colour depth is required.
    for (const char* file : {"true.bmp", "palette.gif"}) {
        Handle data = kNoHandle;
        std::string depth;
        ASSERT_EQ(DescribePictureFile(kDescribeReadData, FileInFolder(file), 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      depth, &data, nullptr),
                  0)
            << file;
        ASSERT_NE(data, kNoHandle) << file;
        EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(data)->kind, kPictureKindBitmap) << file;
        DisposeHandleAndClear(&data);
    }
    // Files that cannot be read as pictures.
    for (const char* file : {"three.bmp", "missing.bmp", "road.eps"}) {
        std::string format = "kept", depth;
        Handle data = kNoHandle;
        EXPECT_EQ(DescribePictureFile(kDescribeReadData, FileInFolder(file), 0, &format, nullptr, nullptr, nullptr, nullptr, depth,
                                      &data, nullptr),
                  kErrorFileNotFound)
            << file;
        EXPECT_EQ(format, "kept") << file;
        EXPECT_EQ(data, kNoHandle) << file;
    }
}

}  // namespace

// A TIFF picture is shown from a bitmap made of its rows: the same pixels as
// the referee reads, whatever the file's coding and depth.
// A TIFF's format text: bilevel, colour-mapped or its colour model's own
// name, the type, then the compression.
TEST(PictureImport, TiffFormatTextsNameTheKindAndTheCompression) {
    auto tiff = [](std::uint32_t bits, std::uint32_t samples, std::uint32_t photometric, std::uint32_t compression) {
        TiffBuilder b;
        b.Long(256, 4).Long(257, 2).Short(259, compression).Short(262, photometric).Short(277, samples);
        if (samples == 1) b.Short(258, bits);
        else b.Add(258, 3, std::vector<std::uint32_t>(samples, bits));
        if (photometric == 3) b.Add(320, 3, std::vector<std::uint32_t>(3u << bits, 0));
        b.Long(273, 1000).Long(279, 64).Data(1000, std::vector<std::uint8_t>(64, 0));
        return b.Build();
    };
    const struct Case {
        const char* file;
        std::vector<std::uint8_t> bytes;
        const char* format;
    } cases[] = {
        {"grey.tif", tiff(8, 1, 1, 1), "Gray TIFF"},
        {"grey_packbits.tif", tiff(8, 1, 1, 32773), "Gray TIFF (PackBits)"},
        {"fax.tif", tiff(1, 1, 0, 4), "Bilevel TIFF (Fax4)"},
        {"mapped.tif", tiff(8, 1, 3, 1), "Colormapped TIFF"},
        {"rgb.tif", tiff(8, 3, 2, 1), "RGB TIFF"},
        {"cmyk.tif", tiff(8, 4, 5, 1), "CMYK TIFF"},
        {"lab.tif", tiff(8, 3, 8, 1), "LAB TIFF"},
    };
    EnsureColourModels();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        referee::WriteBytes(c.file, c.bytes);
        PictureFileInfo info{};
        ASSERT_EQ(ImportPictureFile(FileInFolder(c.file), 0, &info, kImportDescribe), kPictureOk);
        EXPECT_STREQ(info.format, c.format);
    }
}

// A one-bit picture its file says is dithered is placed as the greys of its
// dither cells; a plain one-bit picture as line art.
TEST(PictureImport, ADitheredOneBitPictureIsPlacedAsGrey) {
    const struct Case {
        const char* file;
        std::uint32_t threshholding;
        std::uint16_t colourClass;
    } cases[] = {{"plain.tif", 1, 1}, {"dithered.tif", 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TiffBuilder b;
        b.Long(256, 16).Long(257, 16).Short(258, 1).Short(262, 0).Short(263, c.threshholding);
        b.Add(282, 5, {144, 1}).Add(283, 5, {144, 1}).Long(273, 1000).Long(279, 32);
        b.Data(1000, std::vector<std::uint8_t>(32, 0xAA));
        referee::WriteBytes(c.file, b.Build());
        PictureFileInfo info{};
        ASSERT_EQ(ImportPictureFile(FileInFolder(c.file), 0, &info, kImportReadData | kImportInteractive), kPictureOk);
        EXPECT_EQ(info.colorClass, c.colourClass);
        ASSERT_NE(info.data, kNoHandle);
        SetupRasterSource(info.data, kRasterSourceDescribe, 0, nullptr);
        EXPECT_EQ(GetRasterSourceState().colorClass, c.colourClass) << "the preview is of that class";
        DisposeHandleAndClear(&info.data);
    }
}

// Rows that cannot be read leave their error for the caller to report, as a
// rejected file does, and no data.
TEST(PictureImport, ATiffWhoseRowsCannotBeReadLeavesItsFileError) {
    auto grey = [](std::vector<std::uint32_t> offsets, std::vector<std::uint32_t> counts, std::size_t bytes) {
        TiffBuilder b;
        b.Long(256, 10).Long(257, 4).Short(258, 8).Short(262, 1).Long(278, std::uint32_t(4 / offsets.size()));
        b.Add(273, 4, std::move(offsets)).Add(279, 4, std::move(counts)).Data(1000, std::vector<std::uint8_t>(bytes, 7));
        return b.Build();
    };
    struct Case {
        const char* file;
        std::vector<std::uint8_t> bytes;
        FileError error;
    };
    const Case cases[] = {
        {"rows_cut.tif", grey({1000}, {40}, 15), kErrorEndOfFile},
        {"strip_of_no_bytes.tif", grey({1000, 1020}, {20, 0}, 40), kRasterEmptyStrip},
    };
    // The string list of the failures' texts, once loaded, stays loaded.
    GetIndexedString(500, 395);
    const std::int32_t handles = CountLiveHandles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        referee::WriteBytes(c.file, c.bytes);
        PictureFileInfo info{};
        EXPECT_EQ(ImportPictureFile(FileInFolder(c.file), 0, &info, kImportReadData), kPictureUnreadable);
        EXPECT_EQ(GetPictureFileError(), c.error);
        EXPECT_EQ(info.data, kNoHandle);
    }
    EXPECT_EQ(CountLiveHandles(), handles);
}

TEST(PictureImport, TiffPicturesBecomeBitmapsOfTheirPixels) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick or libtiff-tools missing";
    ASSERT_TRUE(referee::MakeSources());
    struct Case {
        const char* name;
        const char* make;
        int bits;
        int tolerance;  // 16-bit samples keep their high byte; the referee rounds
    };
    const Case cases[] = {
        {"rgb", "convert src.png -density 72 -units PixelsPerInch -compress None prev_rgb.tif", 24, 0},
        {"packbits_mm", "convert src.png -density 72 -units PixelsPerInch -endian MSB -compress RLE prev_packbits_mm.tif", 24, 0},
        {"grey", "convert src.png -density 72 -units PixelsPerInch -colorspace Gray -compress None prev_grey.tif", 8, 0},
        {"grey16", "convert src16.png -density 72 -units PixelsPerInch -depth 16 -compress None prev_grey16.tif", 8, 1},
        // Samples of 12 bits lie in one bit stream whatever the byte order.
        // 12-bit sums are halved three times into the reduction table, whose
        // levels are truncated.
        {"grey12", "convert src16.png -density 72 -units PixelsPerInch -depth 12 -compress None prev_grey12.tif", 8, 2},
        {"grey12_mm", "convert src16.png -density 72 -units PixelsPerInch -depth 12 -compress None g12.tif && tiffcp -B g12.tif prev_grey12_mm.tif", 8, 2},
        {"rgba_planar", "convert src.png \\( +clone -colorspace gray \\) -alpha off -compose CopyOpacity -composite -density 72 "
                        "-units PixelsPerInch -interlace plane -compress None prev_rgba_planar.tif", 24, 0},
        // Palette pictures keep their own colours as 8-bit indexes.
        {"palette", "convert src.png -density 72 -units PixelsPerInch -colors 200 -depth 8 -type Palette -compress None prev_palette.tif", 8, 0},
        {"palette4", "convert src.png -density 72 -units PixelsPerInch -colors 16 -depth 4 -type Palette -compress None prev_palette4.tif", 8, 0},
        {"cmyk", "convert src.png -density 72 -units PixelsPerInch -colorspace CMYK -compress None prev_cmyk.tif", 24, -1},
        {"g4", "convert src.png -density 72 -units PixelsPerInch -monochrome -type Bilevel -depth 1 -compress None -define quantum:polarity=min-is-white "
               "pm.tif && tiffcp -c g4 pm.tif prev_g4.tif", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(referee::Run(c.make)) << c.make;
        const std::string file = std::string("prev_") + c.name + ".tif";
        PictureFileInfo info{};
        ASSERT_EQ(ImportPictureFile(FileInFolder(file), 0, &info, kImportReadData), kPictureOk);
        ASSERT_NE(info.data, kNoHandle);
        const auto* bitmap = DerefHandleAs<const std::uint8_t>(info.data) + kBitmapInfoOffset;
        std::uint16_t bitCount = 0;
        std::memcpy(&bitCount, bitmap + 14, sizeof bitCount);
        EXPECT_EQ(bitCount, c.bits);
        // 72 pixels per inch in pixels per metre (72 x 3937 / 100), both ways.
        std::int32_t pixelsPerMetre[2] = {};
        std::memcpy(pixelsPerMetre, bitmap + 24, sizeof pixelsPerMetre);
        EXPECT_EQ(pixelsPerMetre[0], 2834);
        EXPECT_EQ(pixelsPerMetre[1], 2834);
        const std::vector<std::uint8_t> got = ConvertedRgb(info.data);
        ASSERT_EQ(got.size(), std::size_t(37 * 23 * 3));
        // CMYK is shown through a plain conversion of its own, not the referee's profile.
        if (c.tolerance >= 0) {
            const std::vector<std::uint8_t> expected = referee::Pixels(file, "rgb");
            ASSERT_EQ(expected.size(), got.size());
            int worst = 0;
            for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(int(got[i]) - int(expected[i])));
            EXPECT_LE(worst, c.tolerance);
        }
        // A picture of 72 pixels per inch is as many points wide as it has
        // pixels, and the resolution factors take those points to the pixels.
        EXPECT_NEAR(FixedToDouble(info.boundsRight), 37.0, 0.01);
        EXPECT_NEAR(FixedToDouble(info.boundsBottom), 23.0, 0.01);
        EXPECT_NEAR(FixedToDouble(FixedMultiply(info.boundsRight, info.horizontalScale)), 37.0, 0.01);
        DisposeHandleAndClear(&info.data);
    }
}

// Without full grey a grey picture is previewed in 16 levels, its error
// carried along the row from the row's own starting error: an even grey of
// 128 alternates between the levels 136 and 119 (the second row, starting
// one below, settles into the same alternation after two pixels).
TEST(PictureImport, GreyPreviewsOfSixteenLevelsDiffuseTheError) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(referee::Run("convert -size 8x2 xc:'#808080' -colorspace Gray -depth 8 -compress None grey128.tif"));
    const std::vector<std::uint8_t> bytes = referee::ReadBytes("grey128.tif");
    MemoryPictureStream stream(bytes.data(), bytes.size());
    ASSERT_EQ(ReadRasterPicture(stream, 0, 0, kPictureTypeTiff), 0);
    PictureFileInfo info{};
    Fixed h = 0, v = 0;
    ASSERT_EQ(BuildRasterPreview(IntToFixed(72), &h, &v, &info.data, kPreviewGrey, true, false), 0);
    EXPECT_FALSE(IsRasterReadOpen());
    const std::vector<std::uint8_t> rgb = ConvertedRgb(info.data);
    ASSERT_EQ(rgb.size(), 8u * 2 * 3);
    const std::vector<int> rows[2] = {{136, 119, 136, 119, 136, 119, 136, 119}, {119, 136, 136, 119, 136, 119, 136, 119}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(rgb[static_cast<std::size_t>((y * 8 + x) * 3)], rows[y][x]) << x << "," << y;
    DisposeHandleAndClear(&info.data);
}

namespace {

// A placed picture's colour class: Control makes a colour picture grey, and
// a one-sample picture line art; Alt makes a one-sample picture grey; colour
// deeper than 8 bits a pixel stays direct, a palette picture indexed.
TEST(PictureImport, ModifierKeysChooseTheColourClassOfAPlacedPicture) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(referee::MakeSources());
    ASSERT_TRUE(referee::Run("convert src.png -compress None class_rgb.tif && "
                             "convert src.png -colors 50 -type Palette -compress None class_palette.tif && "
                             "convert src.png -colorspace Gray -compress None class_grey.tif"));
    struct Case {
        const char* file;
        std::uint16_t modifiers;
        std::uint16_t colorClass;
        int bits;
    };
    const Case cases[] = {
        {"class_rgb.tif", 0, 5, 24},
        {"class_rgb.tif", kModifierControl, 2, 8},
        {"class_rgb.tif", kModifierControl | kModifierAlt, 5, 24},
        {"class_palette.tif", 0, 3, 8},
        {"class_grey.tif", 0, 2, 8},
        {"class_grey.tif", kModifierAlt, 2, 8},
        {"class_grey.tif", kModifierControl, 1, 1},
    };
    const std::uint16_t saved = ModifierWord();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.modifiers));
        ModifierWord() = c.modifiers;
        PictureFileInfo info{};
        ASSERT_EQ(ImportPictureFile(FileInFolder(c.file), 0, &info, kImportReadData | kImportInteractive), kPictureOk);
        EXPECT_EQ(info.colorClass, c.colorClass);
        std::uint16_t bitCount = 0;
        std::memcpy(&bitCount, DerefHandleAs<const std::uint8_t>(info.data) + kBitmapInfoOffset + 14, 2);
        EXPECT_EQ(bitCount, c.bits);
        DisposeHandleAndClear(&info.data);
    }
    ModifierWord() = saved;
}

// The preferences choose the previews of placed TIFF pictures: colour deeper
// than 8 bits in 24 bits or in the screen's colours, grey in 256 levels or
// in 16; Control held at placing keeps the 256 levels.
TEST(PictureImport, PreferencesChooseHowDeepAPlacedTiffIsShown) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(referee::MakeSources());
    ASSERT_TRUE(referee::Run("convert src.png -compress None depth_rgb.tif && "
                             "convert src.png -colorspace Gray -compress None depth_grey.tif"));
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* preferences = GetApplicationPreferences();
    const ApplicationPreferences defaults = *preferences;
    struct Case {
        const char* name;
        const char* file;
        std::int16_t colourDepth;
        bool greyLevels;
        std::uint16_t modifiers;
        std::uint16_t colorClass;
        int bits;
    };
    const Case cases[] = {
        {"colour, 8-bit colour TIFFs", "depth_rgb.tif", 0, false, 0, 3, 8},
        {"colour, 24-bit colour TIFFs", "depth_rgb.tif", 1, false, 0, 5, 24},
        {"grey, 16 levels", "depth_grey.tif", 0, false, 0, 2, 4},
        {"grey, 256 levels", "depth_grey.tif", 0, true, 0, 2, 8},
        {"colour made grey with Control", "depth_rgb.tif", 0, false, kModifierControl, 2, 8},
    };
    const std::uint16_t saved = ModifierWord();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preferences->colourTiffDepth = c.colourDepth;
        preferences->flags24 = c.greyLevels ? defaults.flags24 | kAppFlagsGreyTiffLevels
                                            : defaults.flags24 & ~kAppFlagsGreyTiffLevels;
        ModifierWord() = c.modifiers;
        PictureFileInfo info{};
        ASSERT_EQ(ImportPictureFile(FileInFolder(c.file), 0, &info, kImportReadData | kImportInteractive), kPictureOk);
        EXPECT_EQ(info.colorClass, c.colorClass);
        std::uint16_t bitCount = 0;
        std::memcpy(&bitCount, DerefHandleAs<const std::uint8_t>(info.data) + kBitmapInfoOffset + 14, 2);
        EXPECT_EQ(bitCount, c.bits);
        DisposeHandleAndClear(&info.data);
    }
    ModifierWord() = saved;
    ForgetPreferenceRecords();
}

}  // namespace

namespace {

class PlacedPreviews : public ModelTest {};

// A placed TIFF is previewed as the preferences say: at the screen's
// resolution (half of it reduced) or at the two resolutions the application
// keeps (72 and 36 dpi); full unless neither the application nor the
// document asks for full previews, Shift choosing the other kind; line art
// always full. Without preferences the picture keeps its own resolution.
// The document may ask for grey in all its levels.
TEST_F(PlacedPreviews, PreferencesChooseTheResolutionOfAPlacedTiffsPreview) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    // 288 dpi: every resolution asked for is a whole reduction of it.
    ASSERT_TRUE(referee::Run("convert -size 288x144 gradient:red-blue -depth 8 -density 288 -units PixelsPerInch "
                             "-compress None dpi_rgb.tif && "
                             "convert -size 288x144 pattern:checkerboard -monochrome -depth 1 -density 288 "
                             "-units PixelsPerInch -compress None dpi_bw.tif && "
                             "convert -size 288x144 gradient: -colorspace Gray -depth 8 -density 288 "
                             "-units PixelsPerInch -compress None dpi_grey.tif"));
    const double screen = GetScreenResolution();
    ASSERT_EQ(288 % static_cast<int>(screen / 2), 0) << "a screen resolution the picture's divides";
    const Fixed full = kAppFlagsFullPreviews, onScreen = kAppFlagsScreenPreviews;
    struct Case {
        const char* name;
        const char* file;
        bool preferences;
        std::uint16_t appFlags, docFlags, modifiers;
        double dpi;
    };
    const Case cases[] = {
        {"no preferences: its own resolution", "dpi_rgb.tif", false, 0, 0, 0, 288},
        {"full at 72 dpi", "dpi_rgb.tif", true, std::uint16_t(full), 0, 0, 72},
        {"reduced at 36 dpi", "dpi_rgb.tif", true, 0, 0, 0, 36},
        {"Shift: full at 72 dpi", "dpi_rgb.tif", true, 0, 0, kModifierShift, 72},
        {"Shift of full: reduced", "dpi_rgb.tif", true, std::uint16_t(full), 0, kModifierShift, 36},
        {"the document asks for full", "dpi_rgb.tif", true, 0, kDocFlagsFullPreviews, 0, 72},
        {"full at the screen's resolution", "dpi_rgb.tif", true, std::uint16_t(full | onScreen), 0, 0, screen},
        {"reduced at half of it", "dpi_rgb.tif", true, std::uint16_t(onScreen), 0, 0, std::floor(screen / 2)},
        {"line art is full", "dpi_bw.tif", true, 0, 0, 0, 72},
    };
    const std::uint16_t saved = ModifierWord();
    ASSERT_GE(NewDocument(false), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.preferences) {
            ASSERT_TRUE(LoadApplicationPreferences());
            ApplicationPreferences* preferences = GetApplicationPreferences();
            preferences->flags24 = static_cast<std::uint16_t>(
                (preferences->flags24 & ~(kAppFlagsFullPreviews | kAppFlagsScreenPreviews)) | c.appFlags);
        } else {
            ForgetPreferenceRecords();
        }
        CurrentDocument->settings.preferenceFlags = c.docFlags;
        ModifierWord() = c.modifiers;
        PictureFileInfo info{};
        ASSERT_EQ(ImportPictureFile(FileInFolder(c.file), 0, &info, kImportReadData | kImportInteractive), kPictureOk);
        // The factor is the preview's pixels to the point.
        EXPECT_NEAR(FixedToDouble(info.horizontalScale), c.dpi / 72, 0.02);
        DisposeHandleAndClear(&info.data);
    }
    // Grey in 256 levels for the document alone.
    ASSERT_TRUE(LoadApplicationPreferences());
    GetApplicationPreferences()->flags24 &= static_cast<std::uint16_t>(~kAppFlagsGreyTiffLevels);
    for (const bool all : {false, true}) {
        CurrentDocument->settings.preferenceFlags = all ? kDocFlagsAllGreyLevels : 0;
        ModifierWord() = 0;
        PictureFileInfo info{};
        ASSERT_EQ(ImportPictureFile(FileInFolder("dpi_grey.tif"), 0, &info, kImportReadData | kImportInteractive),
                  kPictureOk);
        std::uint16_t bitCount = 0;
        std::memcpy(&bitCount, DerefHandleAs<const std::uint8_t>(info.data) + kBitmapInfoOffset + 14, 2);
        EXPECT_EQ(bitCount, all ? 8 : 4) << (all ? "the document's 256 levels" : "16 levels");
        DisposeHandleAndClear(&info.data);
    }
    ModifierWord() = saved;
    ForgetPreferenceRecords();
}

}  // namespace

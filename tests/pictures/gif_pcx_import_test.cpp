#include <gtest/gtest.h>

#include "converted_pixels.h"
#include "pictures/picture_readers.h"
#include "referee.h"

namespace {

using Reader = std::int16_t (*)(PictureStream&, PictureFileInfo*, std::uint16_t);

struct Imported {
    PictureFileInfo info{};
    std::int16_t result;
    Imported(Reader reader, const std::vector<std::uint8_t>& bytes,
             std::uint16_t mode = kImportReadData | kImportDescribe) {
        MemoryPictureStream stream(bytes.data(), bytes.size());
        ClearPictureFileInfo(&info, mode);
        result = reader(stream, &info, mode);
    }
    ~Imported() { DisposeHandleAndClear(&info.data); }
};

struct RefereeCase {
    const char* name;
    Reader reader;
    const char* make;      // writes the file <name>
    const char* expected;  // the picture ImageMagick shows for it, made from the file
};

class RasterReferee : public ::testing::TestWithParam<RefereeCase> {};

TEST_P(RasterReferee, PixelsEqualImageMagicks) {
    if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    ASSERT_TRUE(referee::MakeSources());
    const RefereeCase& c = GetParam();
    ASSERT_TRUE(referee::Run(c.make)) << c.make;
    std::string shown = c.name;
    if (*c.expected) {
        ASSERT_TRUE(referee::Run(c.expected)) << c.expected;
        shown = std::string(c.name) + ".png";
    }
    const std::vector<std::uint8_t> expected = referee::Pixels(shown, "rgb");
    ASSERT_FALSE(expected.empty());
    Imported imported(c.reader, referee::ReadBytes(c.name));
    ASSERT_EQ(imported.result, kPictureOk);
    EXPECT_TRUE(ConvertedRgb(imported.info.data) == expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RasterReferee,
    ::testing::Values(
        RefereeCase{"plain.gif", ImportGifFile, "convert src.png plain.gif", ""},
        RefereeCase{"interlaced.gif", ImportGifFile, "convert src.png -interlace GIF interlaced.gif", ""},
        // Larger pictures of long and short codes, rows of odd widths, a
        // table of four entries (codes of three bits to start with).
        RefereeCase{"plasma.gif", ImportGifFile, "convert -seed 7 -size 317x211 plasma: -colors 256 plasma.gif", ""},
        RefereeCase{"plasma_interlaced.gif", ImportGifFile,
                    "convert -seed 7 -size 317x211 plasma: -colors 256 -interlace GIF plasma_interlaced.gif", ""},
        RefereeCase{"four.gif", ImportGifFile, "convert -seed 3 -size 301x97 plasma: -colors 4 four.gif", ""},
        // Bands of one colour: codes of long stretches, many of them
        // running on from one row into the next.
        RefereeCase{"bands.gif", ImportGifFile, "convert -size 53x97 gradient:red-blue -colors 6 bands.gif", ""},
        // Later frames over earlier ones, one partly outside the screen, one
        // with transparent pixels that let the earlier frames show.
        RefereeCase{"animated.gif", ImportGifFile,
                    "convert src.png \\( src.png -flop -crop 20x10+0+0 +repage -repage +25+15 \\) "
                    "\\( src.png -crop 12x12+0+0 +repage -fill none -draw 'rectangle 0,0 5,5' -repage +3+3 \\) "
                    "-set dispose none +map -loop 0 animated.gif",
                    "convert animated.gif -coalesce -delete 0--2 +repage animated.gif.png"},
        RefereeCase{"bits24.pcx", ImportPcxFile, "convert src.png bits24.pcx", ""},
        RefereeCase{"bits8.pcx", ImportPcxFile, "convert src.png -colors 200 bits8.pcx", ""},
        RefereeCase{"bits1.pcx", ImportPcxFile, "convert src.png -monochrome bits1.pcx", ""}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (ch == '.') ch = '_';
        return n;
    });

TEST(GifImport, DescriptionAndBackgroundOnlyFile) {
    // A screen of 3 x 2 with a two-entry table and background index 1, and
    // no image at all.
    const std::vector<std::uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0, 0x80, 1, 0,
                                             0, 0, 0, 0xFF, 0, 0, 0x3B};
    Imported imported(ImportGifFile, bytes, kImportDescribe);
    ASSERT_EQ(imported.result, kPictureOk);
    EXPECT_STREQ(imported.info.format, "GIF Version 89a");
    // The GIF reader reads the picture whatever the mode.
    ASSERT_NE(imported.info.data, kNoHandle);
    const std::vector<std::uint8_t> red = {0xFF, 0, 0};
    const std::vector<std::uint8_t> rgb = ConvertedRgb(imported.info.data);
    ASSERT_EQ(rgb.size(), 18u);
    for (std::size_t i = 0; i < rgb.size(); i += 3) EXPECT_EQ(std::vector<std::uint8_t>(rgb.begin() + i, rgb.begin() + i + 3), red);
    EXPECT_EQ(imported.info.dataComplete, 1);
}

TEST(GifImport, FailuresGiveTheirCodesAndLeaveNoData) {
    const std::vector<std::uint8_t> head = {'G', 'I', 'F', '8', '7', 'a', 2, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0, 1, 1, 1};
    ASSERT_EQ(head.size(), 20u);
    auto with = [&](std::vector<std::uint8_t> tail) {
        std::vector<std::uint8_t> b = head;
        b.insert(b.end(), tail.begin(), tail.end());
        return b;
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::int16_t result;
    };
    const std::vector<Case> cases = {
        {"not a GIF", {'G', 'I', 'X', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, kPictureUnreadable},
        {"short screen descriptor", {'G', 'I', 'F', '8'}, kPictureUnreadable},
        {"truncated descriptor", with({0x2C, 0, 0}), kPictureShortData},
        {"data ends after the clear code", with({0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 7, 1, 0x80}), kPictureCorruptData},
        {"data ends inside the image", with({0x2C, 0, 0, 0, 0, 2, 0, 1, 0, 0, 2, 1, 0x44}), kPictureShortData},
        {"truncated extension", with({0x21, 0xF9, 4}), kPictureShortData},
    };
    const std::int32_t handles = CountLiveHandles();
    for (const Case& c : cases) {
        Imported imported(ImportGifFile, c.bytes);
        EXPECT_EQ(imported.result, c.result) << c.name;
        EXPECT_EQ(imported.info.data, kNoHandle) << c.name;
    }
    EXPECT_EQ(CountLiveHandles(), handles);
}

// A GIF of one image, width x 1 on a screen as large, of a global table of
// four colours (codes of three bits to start with), whose image data are
// the codes given, each of the number of bits given, packed least
// significant bit first.
std::vector<std::uint8_t> GifOfCodes(int width, const std::vector<std::pair<int, int>>& codes) {
    std::vector<std::uint8_t> b = {'G', 'I', 'F', '8', '9', 'a', std::uint8_t(width), 0, 1, 0, 0x81, 0, 0};
    for (int i = 0; i < 12; ++i) b.push_back(std::uint8_t(i * 20));
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, std::uint8_t(width), 0, 1, 0, 0, 2});
    std::vector<std::uint8_t> data;
    std::uint32_t bits = 0;
    int count = 0;
    for (const auto& [code, size] : codes) {
        bits |= std::uint32_t(code) << count;
        count += size;
        for (; count >= 8; count -= 8, bits >>= 8) data.push_back(std::uint8_t(bits));
    }
    if (count > 0) data.push_back(std::uint8_t(bits));
    b.push_back(std::uint8_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    b.insert(b.end(), {0, 0x3B});
    return b;
}

TEST(GifImport, CodesTakeTheirPixelsWhereverTheTableWasLastCleared) {
    // Clear (4), end (5), then entries from 6 on: 6 = 0 0 and 7 = 0 0 0
    // before the clear (the codes grow to four bits after 7), 6 = 1 2 after.
    auto pixels = [](const Imported& imported) {
        std::vector<std::uint8_t> indices;
        const std::vector<std::uint8_t> rgb = ConvertedRgb(imported.info.data);
        for (std::size_t i = 0; i < rgb.size(); i += 3) indices.push_back(std::uint8_t(rgb[i] / 60));
        return indices;
    };
    {
        const std::vector<std::pair<int, int>> codes = {{4, 3}, {0, 3}, {6, 3}, {0, 3}, {7, 4}, {2, 4},
                                                        {4, 4}, {1, 3}, {2, 3}, {6, 3}, {5, 3}};
        Imported imported(ImportGifFile, GifOfCodes(12, codes));
        ASSERT_EQ(imported.result, kPictureOk);
        EXPECT_EQ(pixels(imported), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 2, 1, 2, 1, 2}));
    }
    {
        // A damaged file: the first code after the clear is 7, of the table
        // before it, which leaves entry 6 leading to 7 and 7 to 6. Decoding
        // 6 then walks round for ever: the picture is refused, and nothing
        // is written outside it.
        std::vector<std::pair<int, int>> codes = {{4, 3}, {0, 3}, {6, 3}, {0, 3}, {4, 4}, {7, 3}, {6, 3}, {6, 3}, {5, 3}};
        Imported imported(ImportGifFile, GifOfCodes(64, codes));
        EXPECT_EQ(imported.result, kPictureNoTable);
        EXPECT_EQ(imported.info.data, kNoHandle);
    }
}

// A PCX header of `width` x 1 pixels.
std::vector<std::uint8_t> PcxHeader(int version, int bitsPerPlane, int planes, int width) {
    std::vector<std::uint8_t> h(128, 0);
    h[0] = 10;
    h[1] = std::uint8_t(version);
    h[2] = 1;
    h[3] = std::uint8_t(bitsPerPlane);
    h[8] = std::uint8_t(width - 1);
    h[12] = h[14] = 72;
    h[65] = std::uint8_t(planes);
    h[66] = std::uint8_t((width * bitsPerPlane + 7) / 8);
    return h;
}

TEST(PcxImport, PalettesResolutionAndDescription) {
    // Version 5, 256 colours, but the byte before the palette is not 12: the
    // 16 header entries are used.
    std::vector<std::uint8_t> b = PcxHeader(5, 8, 1, 2);
    b[16] = 10;
    b[17] = 20;
    b[18] = 30;
    b.insert(b.end(), {0, 0});
    b.insert(b.end(), 769, 0);
    b[b.size() - 769] = 11;
    Imported imported(ImportPcxFile, b);
    ASSERT_EQ(imported.result, kPictureOk);
    EXPECT_EQ(ConvertedRgb(imported.info.data), (std::vector<std::uint8_t>{10, 20, 30, 10, 20, 30}));
    EXPECT_STREQ(imported.info.format, "PCX Version 3.0");
    EXPECT_EQ(imported.info.resolution, 71);  // 72 dpi through pixels per metre
    // 400 dpi is not believed: the screen's resolution stands.
    std::vector<std::uint8_t> fine = PcxHeader(3, 1, 1, 8);
    fine[12] = fine[14] = 0x90;
    fine[13] = fine[15] = 1;
    fine.push_back(0xAA);
    Imported screen(ImportPcxFile, fine);
    ASSERT_EQ(screen.result, kPictureOk);
    EXPECT_EQ(screen.info.resolution, std::int16_t(ScreenPixelsPerMetre() * 100 / 3937));
    EXPECT_STREQ(screen.info.format, "PCX Version 2.8");
    // Description alone builds no data.
    Imported described(ImportPcxFile, fine, kImportDescribe);
    EXPECT_EQ(described.result, kPictureOk);
    EXPECT_EQ(described.info.data, kNoHandle);
    EXPECT_EQ(described.info.bitsPerPixel, 1);
}

// Three planes of two bits make an 8-bit bitmap: one byte a pixel, the
// planes read as one bit each giving the bits of its index.
TEST(PcxImport, PlanesOfTwoBitsGiveOneIndexAPixel) {
    std::vector<std::uint8_t> b = PcxHeader(3, 2, 3, 8);
    const std::uint8_t lines[] = {0xC1, 0xFF, 0x00, 0x00, 0x00, 0xAA, 0x00};
    b.insert(b.end(), lines, lines + sizeof lines);
    Imported imported(ImportPcxFile, b);
    ASSERT_EQ(imported.result, kPictureOk);
    // Index 5 (planes 0 and 2) and 1 (plane 0) of the default 16 colours.
    std::vector<std::uint8_t> expected;
    for (int x = 0; x < 8; ++x) {
        const std::vector<std::uint8_t> pixel = x % 2 == 0 ? std::vector<std::uint8_t>{0x80, 0, 0x80}
                                                           : std::vector<std::uint8_t>{0, 0, 0x80};
        expected.insert(expected.end(), pixel.begin(), pixel.end());
    }
    EXPECT_EQ(ConvertedRgb(imported.info.data), expected);
}

TEST(PcxImport, FailuresGiveTheirCodesAndLeaveNoData) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::int16_t result;
    };
    std::vector<std::uint8_t> negative = PcxHeader(5, 8, 1, 2);
    negative[4] = 9;  // xmin beyond xmax
    std::vector<std::uint8_t> huge = PcxHeader(5, 8, 3, 1);
    huge[8] = huge[9] = huge[10] = huge[11] = 0xFF;  // 65536 x 65536 x 24 bits
    // 4000 x 4000 pixels of 8 bits, but lines of 2 bytes: enough data for
    // the lines it claims, none for the picture.
    std::vector<std::uint8_t> narrowLines = PcxHeader(5, 8, 1, 2);
    narrowLines[8] = narrowLines[10] = 0x9F;
    narrowLines[9] = 0x0F;
    narrowLines[11] = 0x0F;
    narrowLines[66] = 2;
    narrowLines[67] = 0;
    narrowLines.insert(narrowLines.end(), 300, 0);
    const std::vector<Case> cases = {
        {"short header", std::vector<std::uint8_t>(100, 10), kPictureCorruptData},
        {"version 6", PcxHeader(6, 8, 1, 2), kPictureUnsupported},
        {"negative width", negative, kPictureCorruptData},
        {"two-bit single plane", PcxHeader(5, 2, 1, 4), kPictureUnsupported},
        {"no pixel data", PcxHeader(5, 8, 1, 2), kPictureShortData},
        {"size product beyond 32 bits", huge, kPictureNoTable},
        {"lines shorter than the width", narrowLines, kPictureCorruptData},
    };
    const std::int32_t handles = CountLiveHandles();
    for (const Case& c : cases) {
        Imported imported(ImportPcxFile, c.bytes);
        EXPECT_EQ(imported.result, c.result) << c.name;
        EXPECT_EQ(imported.info.data, kNoHandle) << c.name;
    }
    EXPECT_EQ(CountLiveHandles(), handles);
}

}  // namespace

// PICT data written from pixels and from the pictures of boxes, read back
// by the referee, ImageMagick: indexed and direct pixel maps of widths on
// both sides of the packing limits, and grey, colour, one-bit, run-length
// and drawn pictures placed in a box.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "../model/model_fixture.h"
#include "../platform/metafile_builder.h"
#include "model/item_services.h"
#include "pictures/bitmap_rows.h"
#include "pictures/get_picture.h"
#include "pictures/pict_conversion.h"
#include "pictures/pict_encoder.h"
#include "pictures/picture_render.h"
#include "pictures/picture_box.h"
#include "referee.h"
#include "system/draw/draw.h"
#include "system/draw/metafile.h"

namespace {

// The referee's reading of PICT data saved as a file (behind 512 zero
// bytes), as RGB bytes; empty when it cannot read it. The size it reads
// in *width and *height.
std::vector<std::uint8_t> RefereeRgb(const std::vector<std::uint8_t>& pict, int* width = nullptr,
                                     int* height = nullptr) {
    std::vector<std::uint8_t> file(512, 0);
    file.insert(file.end(), pict.begin(), pict.end());
    referee::WriteBytes("out.pict", file);
    if (width && height) {
        referee::Run("identify -format '%w %h' out.pict > out.size");
        const std::vector<std::uint8_t> size = referee::ReadBytes("out.size");
        *width = *height = 0;
        std::sscanf(std::string(size.begin(), size.end()).c_str(), "%d %d", width, height);
    }
    return referee::Pixels("out.pict", "rgb");
}

// Pixels with runs and with changes from pixel to pixel, so that PackBits
// writes both kinds of piece.
std::uint32_t Pattern(int x, int y) {
    if ((x / 7 + y) % 3 == 0) return 0x102030u * std::uint32_t(y % 5);
    return std::uint32_t((x * 37 + y * 101) * 2654435761u) & 0xFFFFFFu;
}

std::vector<std::uint8_t> Rgb(const std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t p : pixels) out.insert(out.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
    return out;
}

// The program's own PICT reader, which reads row counts by the row bytes
// as the format has them: the pixels of the converted picture.
std::vector<std::uint32_t> OwnReading(const std::vector<std::uint8_t>& pict, int width, int height) {
    Handle source = AllocateHandleClear(std::int32_t(pict.size()));
    std::memcpy(DerefHandle(source), pict.data(), pict.size());
    Handle converted = kNoHandle;
    const std::uint16_t code = ConvertPictHandleCode(source, 0, &converted);
    FreeHandle(source);
    std::vector<std::uint32_t> pixels;
    if (code != 0 || converted == kNoHandle) return pixels;
    Handle buffer = RenderPictureDataOnWhite(converted, width, height);
    std::int32_t w = 0, h = 0;
    if (buffer) ReadOffscreenPixels(buffer, &w, &h, &pixels);
    DisposeOffscreenBuffer(buffer);
    FreeHandle(converted);
    return pixels;
}

class PictEncoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
    }
};

// Rows under 8 bytes are stored as they are; packed rows have a count byte
// up to 250 row bytes and a count word past it. A column of 600 colours
// needs more than one colour table.
TEST_F(PictEncoderTest, DirectPixelsReadBackAtEveryRowLength) {
    const std::pair<int, int> sizes[] = {{1, 3}, {2, 3}, {5, 3}, {62, 3}, {63, 3}, {66, 2}, {70, 3}, {1, 600}, {2, 300}};
    for (const auto& [width, height] : sizes) {
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels.push_back(Pattern(x, y));
        std::vector<std::uint8_t> pict;
        ASSERT_TRUE(EncodeDirectPict(width, height, pixels.data(), &pict)) << width;
        EXPECT_EQ(pict.size() % 2, 0u) << width;
        EXPECT_EQ(pict[0] << 8 | pict[1], int(pict.size() & 0xFFFF)) << width;
        int w = 0, h = 0;
        EXPECT_EQ(RefereeRgb(pict, &w, &h), Rgb(pixels)) << width;
        EXPECT_EQ(w, width);
        EXPECT_EQ(h, height);
        EXPECT_EQ(OwnReading(pict, width, height), pixels) << width << " x " << height;
    }
}

TEST_F(PictEncoderTest, IndexedPixelsReadBackWithTheirColourTable) {
    struct Case {
        std::int16_t bits;
        int width;
    };
    // 1 bit: rows of 2, 10 and 264 bytes; 2 bits: 4 and 20; 4 bits: 4 and 36;
    // 8 bits: 6, 100, 300.
    const Case cases[] = {{1, 3}, {1, 70}, {1, 2100}, {2, 9}, {2, 77}, {4, 7}, {4, 71}, {8, 5}, {8, 100}, {8, 300}};
    for (const Case& c : cases) {
        const int colors = 1 << c.bits;
        std::vector<std::uint8_t> palette;
        for (int i = 0; i < colors; ++i) {
            const std::uint32_t p = Pattern(i, 1);
            palette.insert(palette.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
        }
        const int height = 4;
        std::vector<std::uint8_t> indexes;
        std::vector<std::uint8_t> expected;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::uint8_t index = std::uint8_t(Pattern(x, y) % std::uint32_t(colors));
                indexes.push_back(index);
                expected.insert(expected.end(), palette.begin() + 3 * index, palette.begin() + 3 * index + 3);
            }
        std::vector<std::uint8_t> pict;
        ASSERT_TRUE(EncodeIndexedPict(c.width, height, c.bits, indexes.data(), palette.data(), colors, &pict));
        EXPECT_EQ(RefereeRgb(pict), expected) << c.bits << " bits, " << c.width << " wide";
        EXPECT_EQ(Rgb(OwnReading(pict, c.width, height)), expected) << c.bits << " bits, " << c.width << " wide";
    }
}

// The pixel maps of PICT data as the encoder writes them, walked opcode by
// opcode to the end: each map's row bytes field and left and right bounds.
struct MapFields {
    std::uint16_t rowBytesField;
    int left, right;
};
bool WalkMaps(const std::vector<std::uint8_t>& pict, std::vector<MapFields>* maps) {
    std::size_t at = 52;  // the size word, frame, version, header and clip region
    auto u16 = [&](std::size_t i) { return i + 1 < pict.size() ? pict[i] << 8 | pict[i + 1] : -1; };
    while (at + 1 < pict.size()) {
        const int op = u16(at);
        at += 2;
        if (op == 0x00FF) return at == pict.size();
        if (op != 0x0090 && op != 0x0098 && op != 0x009A) return false;
        if (op == 0x009A) at += 4;
        const std::uint16_t field = std::uint16_t(u16(at));
        const int rowBytes = field & 0x3FFF, top = u16(at + 2), left = u16(at + 4), bottom = u16(at + 6);
        maps->push_back({field, left, u16(at + 8)});
        at += 10 + 36;
        if (op != 0x009A) at += 8 + 8 * std::size_t(u16(at + 6) + 1);
        at += 18;
        for (int y = top; y < bottom; ++y) {
            if (rowBytes < 8) {
                at += std::size_t(rowBytes);
            } else if (rowBytes > 250) {
                at += 2 + std::size_t(u16(at));
            } else {
                at += 1 + std::size_t(at < pict.size() ? pict[at] : 0);
            }
        }
        at += at & 1;
    }
    return false;
}

// A row's byte count keeps its two high bits for flags, so rows past 0x3FFE
// bytes (direct pixels wider than 4095, 8-bit indexes wider than 16382) are
// written as bands of columns that together make the whole width.
TEST_F(PictEncoderTest, RowsPastTheRowByteLimitAreWrittenInBands) {
    const int directWidth = 4100, indexedWidth = 16400;
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < directWidth; ++x) pixels.push_back(Pattern(x, y));
    std::vector<std::uint8_t> direct, indexed;
    ASSERT_TRUE(EncodeDirectPict(directWidth, 2, pixels.data(), &direct));
    EXPECT_EQ(RefereeRgb(direct), Rgb(pixels));
    const std::uint8_t palette[] = {0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 200, 0};
    std::vector<std::uint8_t> indexes;
    for (int x = 0; x < indexedWidth; ++x) indexes.push_back(std::uint8_t((x / 3 + x / 1000) % 4));
    ASSERT_TRUE(EncodeIndexedPict(indexedWidth, 1, 8, indexes.data(), palette, 4, &indexed));
    for (const auto& [pict, width] : {std::pair{&direct, directWidth}, std::pair{&indexed, indexedWidth}}) {
        std::vector<MapFields> maps;
        ASSERT_TRUE(WalkMaps(*pict, &maps)) << width;
        int covered = 0;
        for (const MapFields& map : maps) {
            EXPECT_EQ(map.rowBytesField & 0xC000, 0x8000) << width;
            EXPECT_LE(map.rowBytesField & 0x3FFF, 0x3FFE) << width;
            EXPECT_EQ(map.left, covered) << width;
            covered = map.right;
        }
        EXPECT_EQ(covered, width);
    }
}

TEST_F(PictEncoderTest, SizesAndDepthsPictCannotHoldAreRefused) {
    const std::uint32_t pixel = 0;
    const std::uint8_t index = 0, palette[6] = {};
    std::vector<std::uint8_t> pict(3, 1);
    EXPECT_FALSE(EncodeDirectPict(0, 1, &pixel, &pict));
    EXPECT_TRUE(pict.empty());
    EXPECT_FALSE(EncodeDirectPict(32768, 1, &pixel, &pict));
    EXPECT_FALSE(EncodeIndexedPict(1, 1, 3, &index, palette, 2, &pict));
    EXPECT_FALSE(EncodeIndexedPict(1, 1, 1, &index, palette, 3, &pict));
    EXPECT_TRUE(EncodeIndexedPict(1, 1, 1, &index, palette, 2, &pict));
}

class BoxPictTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        if (!referee::HaveTools() || !referee::MakeSources()) GTEST_SKIP() << "ImageMagick missing";
        ASSERT_GE(NewDocument(false), 0);
        box = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(50), Pt(50), Pt(600), Pt(600)}));
        SetCurrentItem(box);
    }
    void TearDown() override {
        SetCurrentItem(nullptr);
        ModelTest::TearDown();
    }
    PictureBoxRecord* box = nullptr;
};

// Raster pictures come out at their own pixel size with their own pixels.
TEST_F(BoxPictTest, RasterPicturesKeepTheirPixels) {
    struct Case {
        const char* file;
        const char* options;  // made from src.png with these
        const char* prefix;
        std::int16_t bits, format;  // of the data the box keeps
    };
    const Case cases[] = {
        {"grey.tif", "-colorspace Gray -depth 8 -compress None", "", 8, kRowsPlain},
        {"rgb.tif", "-depth 8 -compress None", "", 24, kRowsPlain},
        {"bilevel.tif", "-colorspace Gray -threshold 50% -type Bilevel -compress Group4", "", 1, kRowsPlain},
        {"indexed.bmp", "-colors 12 -type Palette -compress RLE", "BMP3:", 8, kRowsRle8},
        {"sixteen.bmp", "-colors 9 -type Palette -depth 4", "BMP3:", 4, kRowsPlain},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(referee::Run(std::string("convert src.png ") + c.options + " " + c.prefix + c.file)) << c.file;
        ASSERT_EQ(GetPictureCommand((referee::Folder() + "/" + c.file).c_str()), 0) << c.file;
        BitmapRowLayout layout;
        ASSERT_TRUE(GetBitmapRowLayout(box->content, &layout)) << c.file;
        EXPECT_EQ(layout.bits, c.bits) << c.file;
        EXPECT_EQ(layout.format, c.format) << c.file;
        std::vector<std::uint8_t> pict;
        ASSERT_EQ(BuildPictureBoxPict(box, &pict), 0) << c.file;
        int w = 0, h = 0;
        EXPECT_EQ(RefereeRgb(pict, &w, &h), referee::Pixels(c.file, "rgb")) << c.file;
        EXPECT_EQ(w, 37) << c.file;
        EXPECT_EQ(h, 23) << c.file;
    }
}

// A drawing is rendered on white at its bounds at 72 dots per inch.
TEST_F(BoxPictTest, DrawnPicturesAreRenderedAtTheirBounds) {
    MetafileBuilder m;
    m.objects = 2;
    m.Brush(sys::MakeColorRef(255, 0, 0)).Select(0);
    m.Pen(sys::MakeColorRef(255, 0, 0)).Select(1);
    m.Rectangle(250, 100, 750, 400);
    box->content = MakeMetafilePicture(m.Bytes(), ShortRect{0, 0, 1000, 500});
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeWmf;
    head.boundsBottom = IntToFixed(50);
    head.boundsRight = IntToFixed(100);
    box->pictureRecord = NewPictureFileRecord(head, "/p/drawn.wmf");
    ResetPictureFieldsForImport(box);
    std::vector<std::uint8_t> pict;
    ASSERT_EQ(BuildPictureBoxPict(box, &pict), 0);
    int w = 0, h = 0;
    const std::vector<std::uint8_t> rgb = RefereeRgb(pict, &w, &h);
    ASSERT_EQ(w, 100);
    ASSERT_EQ(h, 50);
    ASSERT_EQ(rgb.size(), 100u * 50 * 3);
    auto at = [&](int x, int y) {
        const std::size_t i = (std::size_t(y) * 100 + std::size_t(x)) * 3;
        return std::uint32_t(rgb[i]) << 16 | std::uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    };
    EXPECT_EQ(at(50, 25), 0xFF0000u);
    EXPECT_EQ(at(30, 15), 0xFF0000u);
    EXPECT_EQ(at(5, 5), 0xFFFFFFu);
    EXPECT_EQ(at(95, 45), 0xFFFFFFu);
    EXPECT_EQ(at(20, 25), 0xFFFFFFu);
}

TEST_F(BoxPictTest, ABoxWithoutPictureDataHasNoPict) {
    std::vector<std::uint8_t> pict(4, 1);
    EXPECT_EQ(BuildPictureBoxPict(box, &pict), 70);
    EXPECT_TRUE(pict.empty());
    EXPECT_EQ(BuildPictureBoxPict(nullptr, &pict), 70);
}

}  // namespace

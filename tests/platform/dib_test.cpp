#include "platform/dib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/graphics_device.h"
#include "platform/offscreen_world.h"

namespace {

TEST(DibServices, Sizes) {
    std::int32_t w = 10, h = 3, row = 0;
    EXPECT_EQ(GetDibSize(&w, &h, 5, nullptr, &row), 1100);
    EXPECT_EQ(row, 12);
    w = 7, h = 2;
    EXPECT_EQ(GetDibSize(&w, &h, 24, nullptr, &row), 40 + 2 * 24);
    TransformRecord swap{kTransformQuarterTurn, 0, -65536, 65536, 0, 0, 0};
    w = 10, h = 4;
    GetDibSize(&w, &h, 8, &swap, &row);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 10);
    sys::BitmapInfoHeader header;
    FillDibHeader(&header, 10, 3, 5, 2835);
    EXPECT_EQ(header.bitCount, 8);
    EXPECT_EQ(header.sizeImage, 36u);
    EXPECT_EQ(RoundDibDepth(12), 16);
    EXPECT_EQ(RoundDibDepth(3), 4);
}

TEST(DibServices, RunLengthStreams) {
    sys::BitmapInfoHeader h;
    h.width = 4, h.height = 2, h.bitCount = 8, h.compression = sys::kCompressionRle8;
    const std::uint8_t good[] = {4, 7, 0, 0, 4, 9, 0, 0, 0, 1};
    EXPECT_EQ(CheckRleStream(&h, good, sizeof good), 2);
    EXPECT_EQ(h.sizeImage, 10u);
    const std::uint8_t endsAfterLastRow[] = {4, 7, 0, 0, 4, 9, 0, 1};
    EXPECT_EQ(CheckRleStream(&h, endsAfterLastRow, sizeof endsAfterLastRow), 2);
    h.height = 4;
    EXPECT_EQ(CheckRleStream(&h, good, sizeof good), 0);  // two rows early
    h.height = 2;
    const std::uint8_t delta[] = {4, 7, 0, 0, 0, 2, 1, 0, 4, 9, 0, 1};
    EXPECT_EQ(CheckRleStream(&h, delta, sizeof delta), 1);
    const std::uint8_t cut[] = {0, 5, 1, 2};  // an absolute run without its data
    EXPECT_EQ(CheckRleStream(&h, cut, sizeof cut), 0);
    std::vector<std::uint8_t> rows;
    EXPECT_EQ(DecodeRleRows(h, delta, sizeof delta, rows), 1);  // the rows before the delta
    EXPECT_EQ(DecodeRleRows(h, good, sizeof good, rows), 2);
    EXPECT_EQ(rows[0], 7);
    EXPECT_EQ(rows[4], 9);
}

TEST(DibServices, CompressionRoundTrips) {
    sys::BitmapInfoHeader h;
    h.width = 300, h.height = 1, h.bitCount = 8;
    std::vector<std::uint8_t> pixels(300, 5);
    std::vector<std::uint8_t> out(1000);
    std::uint32_t compression = 0;
    const std::int32_t n = CompressDibRle(pixels.data(), h, out.data(), std::int32_t(out.size()), &compression);
    ASSERT_GT(n, 0);
    EXPECT_EQ(compression, sys::kCompressionRle8);
    const std::uint8_t want[] = {254, 5, 46, 5, 0, 0, 0, 1};
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + n), std::vector<std::uint8_t>(want, want + 8));
    EXPECT_EQ(CompressDibRle(pixels.data(), h, out.data(), 5, &compression), 0);  // would overflow
    // Mixed rows decode back to what was encoded.
    struct Case {
        int width, depth;
    } cases[] = {{37, 8}, {37, 4}, {8, 8}, {3, 8}, {2, 4}, {1, 8}};
    for (const Case& c : cases) {
        sys::BitmapInfoHeader mh;
        mh.width = c.width, mh.height = 3, mh.bitCount = std::uint16_t(c.depth);
        const std::size_t rowBytes = sys::DibRowBytes(c.width, c.depth);
        std::vector<std::uint8_t> src(rowBytes * 3, 0);
        for (std::size_t i = 0; i < src.size(); ++i) src[i] = std::uint8_t((i * 7 / 3) % 11 + (i % 5 == 0) * 40);
        if (c.depth == 4 && (c.width & 1))
            for (int y = 0; y < 3; ++y) src[y * rowBytes + c.width / 2] &= 0xF0;
        for (int y = 0; y < 3; ++y)
            for (std::size_t x = std::size_t((c.width * c.depth + 7) / 8); x < rowBytes; ++x) src[y * rowBytes + x] = 0;
        std::vector<std::uint8_t> encoded(4096);
        const std::int32_t len = CompressDibRle(src.data(), mh, encoded.data(), 4096, &compression);
        ASSERT_GT(len, 0) << c.width;
        mh.compression = compression;
        EXPECT_GT(CheckRleStream(&mh, encoded.data(), len), 0) << c.width << "/" << c.depth;
        std::vector<std::uint8_t> decoded;
        EXPECT_EQ(DecodeRleRows(mh, encoded.data(), std::size_t(len), decoded), 3);
        EXPECT_EQ(decoded, src) << c.width << "/" << c.depth;
    }
}

TEST(DibServices, ColourIndexesAndFills) {
    const sys::RgbQuad table[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    EXPECT_EQ(FindDibColorIndex(table, 1, 0xF0F0F0), 1u);
    EXPECT_EQ(FindDibColorIndex(nullptr, 24, 0x123456), 0x123456u);
    std::uint8_t rows[12] = {};
    FillRowsWithColor(rows, 2, 6, 0x112233);
    EXPECT_EQ(rows[0], 0x33);
    EXPECT_EQ(rows[2], 0x11);
    EXPECT_EQ(rows[9], 0x33);
    // A bitmap of another format than the context becomes a light-grey section.
    sys::DrawObject mono = sys::NewBitmap(4, 4, 1, 1, nullptr);
    Handle dib = NewDibFromBitmap(0, mono, 0);
    ASSERT_NE(dib, kNoHandle);
    EXPECT_EQ(DerefHandleAs<DibRecord>(dib)->header.bitCount, 1);
    DisposeDibHandle(dib);
    sys::DeleteDrawingObject(mono);
}

TEST(DepthConverters, Selection) {
    InitGraphics();
    PixelConversionState s;
    sys::RgbQuad four[16];
    GetStandardColorTable(4, four);
    EXPECT_EQ(SelectPixelConverter(s, 4, four, 16, 4, four, 16, 4, false, false, false, false), PixelConverter::Copy4);
    const sys::RgbQuad whiteFirst[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    const sys::RgbQuad blackFirst[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    EXPECT_EQ(SelectPixelConverter(s, 1, whiteFirst, 2, 1, blackFirst, 2, 1, false, false, false, false),
              PixelConverter::Map1To1);
    EXPECT_EQ(s.indexMap[0], 1);
    EXPECT_EQ(SelectPixelConverter(s, 24, nullptr, 0, 8, nullptr, 0, 8, false, false, false, false),
              PixelConverter::Map24ToIndexed);
    EXPECT_EQ(SelectPixelConverter(s, 24, nullptr, 0, 8, nullptr, 0, 8, false, true, false, false),
              PixelConverter::Dither24);
    EXPECT_EQ(SelectPixelConverter(s, 8, blackFirst, 2, 8, nullptr, 0, 32, false, false, false, false),
              PixelConverter::Copy8);
}

TEST(DepthConverters, OutputShallowerThanAnIndexedDeviceKeepsTheSourceColours) {
    InitGraphics();
    const Handle saved = GetCurrentDevice();
    const Handle device = NewWorldDevice(8, ShortRect{0, 0, 8, 8}, kNoHandle);
    ASSERT_NE(device, kNoHandle);
    SetCurrentDevice(device);
    sys::RgbQuad palette[256];
    GetStandardColorTable(8, palette);
    // A red-and-blue one-bit image on an 8-bit device: no conversion, the
    // colours become the device palette's nearest, not black and white.
    const sys::RgbQuad redBlue[2] = {{0, 0, 255, 0}, {255, 0, 0, 0}};
    PixelConversionState s;
    EXPECT_EQ(SelectPixelConverter(s, 1, redBlue, 2, 1, nullptr, 0, 8, false, false, false, false),
              PixelConverter::Copy1);
    ASSERT_EQ(s.outputColors.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const sys::RgbQuad nearest = palette[FindNearestColor(palette, 256, redBlue[i])];
        EXPECT_EQ(s.outputColors[i].red, nearest.red) << i;
        EXPECT_EQ(s.outputColors[i].green, nearest.green) << i;
        EXPECT_EQ(s.outputColors[i].blue, nearest.blue) << i;
    }
    EXPECT_EQ(s.outputColors[0].red, 255);
    // Dithering is not asked of a 4-bit image that the device can show as it is.
    sys::RgbQuad four[16];
    for (int i = 0; i < 16; ++i) four[i] = {std::uint8_t(i * 16), std::uint8_t(255 - i * 16), std::uint8_t(i * 8), 0};
    EXPECT_EQ(SelectPixelConverter(s, 4, four, 16, 4, nullptr, 0, 8, false, true, false, false), PixelConverter::Copy4);
    SetCurrentDevice(saved);
    DisposeGraphicsDevice(device);
}

// An 8-bit and a 1-bit bitmap in memory: header, colours, pixels.
struct MemoryDib {
    std::vector<std::uint8_t> description;
    std::vector<std::uint8_t> pixels;
    MemoryDib(int width, int height, int depth, const sys::RgbQuad* colors, int count) {
        description.assign(40 + 4 * count, 0);
        sys::BitmapInfoHeader h;
        h.width = width, h.height = -height, h.bitCount = std::uint16_t(depth), h.clrUsed = std::uint32_t(count);
        std::memcpy(description.data(), &h, 40);
        if (count) std::memcpy(description.data() + 40, colors, 4 * count);
        pixels.assign(sys::DibRowBytes(width, depth) * height, 0);
    }
    const sys::BitmapInfoHeader* Header() const { return reinterpret_cast<const sys::BitmapInfoHeader*>(description.data()); }
};

TEST(DepthConverters, OneBitWithSwappedColoursIsComplemented) {
    const sys::RgbQuad whiteFirst[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    const sys::RgbQuad blackFirst[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    MemoryDib src(16, 1, 1, whiteFirst, 2), dst(16, 1, 1, blackFirst, 2);
    src.pixels[0] = 0xA5, src.pixels[1] = 0x0F;
    ConvertDibPixels(src.pixels.data(), src.Header(), src.pixels.size(), dst.pixels.data(), dst.Header(), nullptr, nullptr,
                     nullptr, false);
    EXPECT_EQ(dst.pixels[0], 0x5A);
    EXPECT_EQ(dst.pixels[1], 0xF0);
}

TEST(DepthConverters, SourcesShortOfTheirHeaderAreNotRead) {
    InitGraphics();
    const sys::RgbQuad blackFirst[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    MemoryDib dst(8, 4, 8, blackFirst, 2);
    std::fill(dst.pixels.begin(), dst.pixels.end(), std::uint8_t(0xAA));
    const std::vector<std::uint8_t> untouched = dst.pixels;
    // Uncompressed rows that the data does not hold.
    MemoryDib plain(8, 4, 8, blackFirst, 2);
    ConvertDibPixels(plain.pixels.data(), plain.Header(), 8, dst.pixels.data(), dst.Header(), nullptr, nullptr, nullptr,
                     false);
    EXPECT_EQ(dst.pixels, untouched);
    // An 8-bit run-length stream whose header claims 24-bit rows.
    MemoryDib deep(8, 4, 24, nullptr, 0);
    auto* h = reinterpret_cast<sys::BitmapInfoHeader*>(deep.description.data());
    h->compression = sys::kCompressionRle8;
    const std::uint8_t stream[] = {8, 1, 0, 0, 8, 1, 0, 0, 8, 1, 0, 0, 8, 1, 0, 1};
    ConvertDibPixels(stream, deep.Header(), sizeof stream, dst.pixels.data(), dst.Header(), nullptr, nullptr, nullptr,
                     false);
    EXPECT_EQ(dst.pixels, untouched);
}

TEST(DepthConverters, EnlargingRepeatsConvertedRows) {
    InitGraphics();
    sys::RgbQuad grey[256];
    for (int i = 0; i < 256; ++i) grey[i] = {std::uint8_t(255 - i), std::uint8_t(255 - i), std::uint8_t(255 - i), 0};
    PixelConversionState s;
    sys::RgbQuad standard[256];
    GetStandardColorTable(8, standard);
    const PixelConverter c = SelectPixelConverter(s, 8, grey, 256, 8, standard, 256, 8, false, false, false, false);
    ASSERT_EQ(c, PixelConverter::Map8To8);
    std::uint8_t source[2 * 4] = {0, 1, 2, 3, 250, 251, 252, 253};
    std::uint8_t out[6 * 4] = {};
    s.sourceRow = source, s.sourceRowBytes = 4, s.sourceWidth = 4, s.sourceDepth = 8;
    s.output = out, s.outputRowBytes = 4, s.pixelCount = 4, s.rows = 6;
    s.horizontalStep = 0x10000, s.verticalStep = (0x10000 + 2) / 3, s.repeatLength = 4;
    RunPixelConverter(c, s);
    EXPECT_EQ(s.rowsConverted, 2);
    EXPECT_EQ(s.rowsRepeated, 4);
    EXPECT_EQ(std::memcmp(out, out + 4, 4), 0);
    EXPECT_EQ(std::memcmp(out + 12, out + 20, 4), 0);
    EXPECT_EQ(out[0], 255);  // white in the standard palette
}

TEST(DepthConverters, DitheringAClipGivesTheWholeImagesPixels) {
    InitGraphics();
    const int w = 40, h = 12;
    sys::RgbQuad standard[256];
    GetStandardColorTable(8, standard);
    MemoryDib src(w, h, 24, nullptr, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = src.pixels.data() + y * sys::DibRowBytes(w, 24) + 3 * x;
            p[0] = std::uint8_t(x * 6), p[1] = std::uint8_t(100 + y * 9), p[2] = std::uint8_t(255 - x * 5);
        }
    MemoryDib whole(w, h, 8, standard, 256), part(w, h, 8, standard, 256);
    ConvertDibPixels(src.pixels.data(), src.Header(), src.pixels.size(), whole.pixels.data(), whole.Header(), nullptr,
                     nullptr, nullptr, true);
    const ShortRect clip{7, 3, 31, 12};  // cut left, right and top
    ConvertDibPixels(src.pixels.data(), src.Header(), src.pixels.size(), part.pixels.data(), part.Header(), nullptr,
                     nullptr, &clip, true);
    int differences = 0, dithered = 0;
    for (int y = clip.top; y < clip.bottom; ++y)
        for (int x = clip.left; x < clip.right; ++x) {
            differences += whole.pixels[y * w + x] != part.pixels[y * w + x];
            dithered += whole.pixels[y * w + x] != whole.pixels[y * w + x + 1];
        }
    EXPECT_EQ(differences, 0);
    EXPECT_GT(dithered, 0);
    EXPECT_EQ(part.pixels[0], 0);  // outside the clip nothing is written
}

}  // namespace

#include "platform/dib.h"
#include "port_fixture.h"

namespace {

TEST(CopyBitsAlignment, ScaledCopiesStartOnWholeUnits) {
    struct Case {
        ShortRect src, dst, clip, wantSrc, wantDst;
    } cases[] = {
        // Enlarging twice, clip starting on an odd pixel: one pixel further left.
        {{0, 0, 10, 1}, {0, 0, 20, 1}, {5, 0, 20, 1}, {2, 0, 10, 1}, {4, 0, 20, 1}},
        // Reducing 6 to 4: units of 3 source and 2 destination pixels.
        {{0, 0, 6, 1}, {0, 0, 4, 1}, {1, 0, 4, 1}, {0, 0, 6, 1}, {0, 0, 4, 1}},
        // 7 to 5 has no common divisor: the whole rectangle, cut by the clip.
        {{0, 0, 7, 1}, {0, 0, 5, 1}, {2, 0, 5, 1}, {0, 0, 7, 1}, {0, 0, 5, 1}},
        // Unscaled: the source follows the clip.
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {22, 23, 30, 30}, {2, 3, 10, 10}, {22, 23, 30, 30}},
    };
    for (const Case& c : cases) {
        ShortRect s, d;
        AlignStretchRects(c.src, c.dst, c.clip, s, d);
        EXPECT_EQ(s, c.wantSrc);
        EXPECT_EQ(d, c.wantDst);
    }
}

TEST_F(PortTest, ModesOfAOneBitSource) {
    // Columns 0-3 black (0), 4-7 white (1).
    TestMap source(8, 1, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}});
    source.bits[0] = 0x0F;
    struct Case {
        std::int16_t mode;
        std::uint32_t fore, back, start, wantBlack, wantWhite;
    } cases[] = {
        {0, 0x000000, 0xFFFFFF, 0x00FF00, 0x000000, 0xFFFFFF},   // copy in the port colours
        {36, 0x000000, 0xFFFFFF, 0x00FF00, 0x000000, 0xFFFFFF},  // 36 is copy
        {0, 0xFF0000, 0x0000FF, 0x00FF00, 0xFF0000, 0x0000FF},
        {1, 0xFF0000, 0xFFFFFF, 0x00FF00, 0xFF0000, 0x00FF00},   // or: paint red where black
        {1, 0x000000, 0xFFFFFF, 0x00FF00, 0x000000, 0x00FF00},
        {3, 0x000000, 0xFFFFFF, 0x00FF00, 0xFFFFFF, 0x00FF00},   // bic: white where black
    };
    for (const Case& c : cases) {
        surface->Fill(c.start);
        SetForeColorRGB(RGBColor{std::uint16_t((c.fore >> 16) * 257), std::uint16_t(((c.fore >> 8) & 0xFF) * 257),
                                 std::uint16_t((c.fore & 0xFF) * 257)});
        SetBackColorRGB(RGBColor{std::uint16_t((c.back >> 16) * 257), std::uint16_t(((c.back >> 8) & 0xFF) * 257),
                                 std::uint16_t((c.back & 0xFF) * 257)});
        CopyPixelRect(&source.map, &surface->map, ShortRect{0, 0, 8, 1}, ShortRect{0, 0, 8, 1}, c.mode, 0);
        EXPECT_EQ(Pixel(1, 0), c.wantBlack) << "mode " << c.mode;
        EXPECT_EQ(Pixel(6, 0), c.wantWhite) << "mode " << c.mode;
        EXPECT_EQ(Pixel(9, 0), c.start);
    }
    // The source's stored colours are unchanged afterwards.
    const auto* colors = reinterpret_cast<const sys::RgbQuad*>(source.map.bitmapDescription + 1);
    EXPECT_EQ(colors[0], (sys::RgbQuad{0, 0, 0, 0}));
    EXPECT_EQ(colors[1], (sys::RgbQuad{255, 255, 255, 0}));
}

TEST_F(PortTest, PrinterWithoutBrushRopsGivesTheSamePixels) {
    TestMap source(8, 1, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}});
    source.bits[0] = 0x0F;
    SetForeColorFromCode(205);
    surface->Fill(0x00FF00);
    CopyPixelRect(&source.map, &surface->map, ShortRect{0, 0, 8, 1}, ShortRect{0, 0, 8, 1}, 1, 0);
    const std::uint32_t a = Pixel(1, 0), b = Pixel(6, 0);
    surface->Fill(0x00FF00);
    SetDeviceAttribute(GetCurrentDevice(), kPrinterDeviceAttribute, true);
    CopyPixelRect(&source.map, &surface->map, ShortRect{0, 0, 8, 1}, ShortRect{0, 0, 8, 1}, 1, 0);
    SetDeviceAttribute(GetCurrentDevice(), kPrinterDeviceAttribute, false);
    EXPECT_EQ(Pixel(1, 0), a);
    EXPECT_EQ(Pixel(6, 0), b);
    EXPECT_EQ(a, 0xFF0000u);
}

TEST_F(PortTest, MasksLimitTheCopyAndBandsGiveTheSameResult) {
    TestMap source(16, 16, 32);
    source.Fill(0xFF0000);
    TestMap mask(16, 16, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}});
    for (int y = 0; y < 16; ++y) mask.bits[y * mask.stride] = y < 8 ? 0xFF : 0x00;  // left 8 of the top half white
    const ShortRect r{0, 0, 16, 16};
    CopyMaskedPixels(&source.map, &mask.map, &surface->map, r, r, r);
    EXPECT_EQ(CountPixels(0xFF0000), 64);
    std::vector<std::uint32_t> whole;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) whole.push_back(Pixel(x, y));
    // A mask rectangle one pixel narrower than the source draws nothing.
    surface->Fill(0xFFFFFF);
    const ShortRect narrow{0, 0, 15, 16};
    CopyMaskedPixels(&source.map, &mask.map, &surface->map, r, narrow, r);
    EXPECT_EQ(CountPixels(0xFF0000), 0);
    // A work bitmap refused at full height: bands of the same pixels.
    surface->Fill(0xFFFFFF);
    SetWorkBitmapByteLimit(16 * 4 * 4);
    CopyMaskedPixels(&source.map, &mask.map, &surface->map, r, r, r);
    std::vector<std::uint32_t> banded;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) banded.push_back(Pixel(x, y));
    EXPECT_EQ(banded, whole);
    // Below two rows the copy gives up without drawing.
    surface->Fill(0xFFFFFF);
    SetWorkBitmapByteLimit(16 * 4);
    CopyMaskedPixels(&source.map, &mask.map, &surface->map, r, r, r);
    EXPECT_EQ(CountPixels(0xFF0000), 0);
}

// A copy through a mask region, plain, transparent (36) or transparent and
// dithered (36 + 64), copies the source's pixels where the region is.
TEST_F(PortTest, MaskRegionClipsUnscaledCopies) {
    TestMap source(8, 8, 32);
    source.Fill(0x0000FF);
    CopyPixelRect(&source.map, &surface->map, ShortRect{0, 0, 8, 8}, ShortRect{10, 10, 18, 18}, 0, 0);
    EXPECT_EQ(CountPixels(0x0000FF), 64);
    for (const std::int16_t mode : {kCopyMode, kTransparentMode, std::int16_t(kTransparentMode | kDitherCopyMode)}) {
        surface->Fill(0xFFFFFF);
        sys::DrawObject region = sys::NewRectRegion(10, 10, 14, 14);  // destination coordinates
        CopyPixelRect(&source.map, &surface->map, ShortRect{0, 0, 8, 8}, ShortRect{10, 10, 18, 18}, mode, region);
        EXPECT_EQ(CountPixels(0x0000FF), 16) << mode;
        EXPECT_EQ(Pixel(10, 10), 0x0000FFu) << mode;
        EXPECT_EQ(Pixel(14, 14), 0xFFFFFFu) << mode;
        sys::DeleteDrawingObject(region);
    }
}

TEST_F(PortTest, ScaledCopyOfIndexedSource) {
    TestMap source(2, 2, 8, {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {0, 0, 0, 0}});
    source.bits[0] = 0, source.bits[1] = 1, source.bits[source.stride] = 2, source.bits[source.stride + 1] = 3;
    CopyPixelRect(&source.map, &surface->map, ShortRect{0, 0, 2, 2}, ShortRect{0, 0, 6, 6}, 0, 0);
    EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(2, 2), 0xFF0000u);
    EXPECT_EQ(Pixel(3, 0), 0x00FF00u);
    EXPECT_EQ(Pixel(0, 3), 0x0000FFu);
    EXPECT_EQ(Pixel(5, 5), 0x000000u);
}

TEST_F(PortTest, DepthConversionOnASimulatedIndexedScreen) {
    SetSimulatedScreenFormat(8, true);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    // A 24-bit source into an 8-bit device at the same size is converted by
    // the program through the inverse table.
    TestMap source(4, 1, 24);
    std::uint8_t* p = source.bits;
    p[0] = 0, p[1] = 0, p[2] = 255;      // red
    p[3] = 255, p[4] = 0, p[5] = 0;      // blue
    p[6] = 10, p[7] = 200, p[8] = 30;    // near green
    p[9] = 255, p[10] = 255, p[11] = 255;
    TestMap indexed(4, 1, 8, std::vector<sys::RgbQuad>(GetStandardColorTable(8, nullptr), GetStandardColorTable(8, nullptr) + 256));
    CopyPixelRect(&source.map, &indexed.map, ShortRect{0, 0, 4, 1}, ShortRect{0, 0, 4, 1}, 0, 0);
    EXPECT_FALSE(LastDibOutputWasDirect());
    const sys::RgbQuad* table = GetStandardColorTable(8, nullptr);
    auto color = [&](int x) {
        const sys::RgbQuad c = table[indexed.Value(x, 0)];
        return std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue;
    };
    EXPECT_EQ(color(0), 0xFF0000u);
    EXPECT_EQ(color(1), 0x0000FFu);
    EXPECT_EQ(color(3), 0xFFFFFFu);
    // An 8-bit source whose colours are the device palette goes to the system.
    TestMap same(4, 1, 8, std::vector<sys::RgbQuad>(table, table + 256));
    CopyPixelRect(&same.map, &indexed.map, ShortRect{0, 0, 4, 1}, ShortRect{0, 0, 4, 1}, 0, 0);
    EXPECT_TRUE(LastDibOutputWasDirect());
}

}  // namespace

namespace {

TEST_F(PortTest, WholeEnlargementsGoToTheSystemAndDeltasEndRunLengthRows) {
    SetSimulatedScreenFormat(8, true);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    const sys::RgbQuad* table = GetStandardColorTable(8, nullptr);
    TestMap source(4, 2, 8, std::vector<sys::RgbQuad>(table, table + 256));
    CopyPixelRect(&source.map, &surface->map, ShortRect{0, 0, 4, 2}, ShortRect{0, 0, 12, 6}, 0, 0);
    EXPECT_TRUE(LastDibOutputWasDirect());
    // A run-length source drawn by the program (dithering asked): a delta
    // escape ends the stream, only the rows before it are drawn.
    std::vector<std::uint8_t> image(40 + 1024 + 12, 0);
    sys::BitmapInfoHeader h;
    h.width = 4, h.height = 2, h.bitCount = 8, h.compression = sys::kCompressionRle8, h.clrUsed = 256;
    const std::uint8_t stream[] = {4, 249, 0, 0, 0, 2, 1, 0, 4, 249, 0, 1};  // bottom row, delta, top row
    h.sizeImage = sizeof stream;
    std::memcpy(image.data(), &h, 40);
    std::memcpy(image.data() + 40, table, 1024);
    std::memcpy(image.data() + 1064, stream, sizeof stream);
    PixelMapRecord rle{};
    rle.baseAddress = image.data() + 1064;
    rle.rowBytes = 4 | kPixelMapFlag;
    rle.bounds = ShortRect{0, 0, 4, 2};
    rle.pixelSize = 8;
    rle.bitmapDescription = reinterpret_cast<sys::BitmapInfoHeader*>(image.data());
    surface->Fill(0xFFFFFF);
    CopyPixelRect(&rle, &surface->map, ShortRect{0, 0, 4, 2}, ShortRect{20, 20, 24, 22}, kDitherCopyMode, 0);
    EXPECT_FALSE(LastDibOutputWasDirect());
    const sys::RgbQuad c = table[249];
    const std::uint32_t want = std::uint32_t(c.red) << 16 | std::uint32_t(c.green) << 8 | c.blue;
    EXPECT_EQ(Pixel(20, 21), want);        // the bottom row
    EXPECT_EQ(Pixel(20, 20), 0xFFFFFFu);   // after the delta: not drawn
}

TEST_F(PortTest, MasksFollowOffsetBoundsAndScaledCopies) {
    TestMap source(8, 8, 32, {}, ShortRect{50, 50, 58, 58});
    source.Fill(0xFF0000);
    TestMap dest(16, 16, 32, {}, ShortRect{100, 100, 116, 116});
    dest.Fill(0xFFFFFF);
    TestMap mask(8, 8, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}}, ShortRect{200, 200, 208, 208});
    for (int y = 0; y < 8; ++y) mask.bits[y * mask.stride] = y < 4 ? 0xF0 : 0x00;  // top-left 4x4 white
    CopyMaskedPixels(&source.map, &mask.map, &dest.map, ShortRect{50, 50, 58, 58}, ShortRect{200, 200, 208, 208},
                     ShortRect{104, 104, 112, 112});
    int red = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) red += dest.Pixel(x, y) == 0xFF0000;
    EXPECT_EQ(red, 16);
    EXPECT_EQ(dest.Pixel(4, 4), 0xFF0000u);
    EXPECT_EQ(dest.Pixel(7, 7), 0xFF0000u);
    EXPECT_EQ(dest.Pixel(8, 8), 0xFFFFFFu);
    // Scaled twice with a mask region in source coordinates.
    dest.Fill(0xFFFFFF);
    sys::DrawObject region = sys::NewRectRegion(50, 50, 54, 54);
    CopyPixelRect(&source.map, &dest.map, ShortRect{50, 50, 58, 58}, ShortRect{100, 100, 116, 116}, 0, 0);
    red = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) red += dest.Pixel(x, y) == 0xFF0000;
    EXPECT_EQ(red, 256);
    dest.Fill(0xFFFFFF);
    TransferPixels(&source.map, &dest.map, ShortRect{50, 50, 58, 58}, ShortRect{100, 100, 116, 116}, nullptr, nullptr,
                   region, 0, nullptr, 0);
    red = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) red += dest.Pixel(x, y) == 0xFF0000;
    EXPECT_EQ(red, 64);
    EXPECT_EQ(dest.Pixel(7, 7), 0xFF0000u);
    EXPECT_EQ(dest.Pixel(8, 8), 0xFFFFFFu);
    // XOR through a mask: only where the mask is white.
    dest.Fill(0x00FF00);
    CopyMaskedPixelsWithMode(&source.map, &mask.map, &dest.map, ShortRect{50, 50, 58, 58},
                             ShortRect{200, 200, 208, 208}, ShortRect{104, 104, 112, 112}, 2, 0);
    EXPECT_EQ(dest.Pixel(5, 5), 0x00FF00u ^ 0xFF0000u ^ 0xFFFFFFu) << std::hex << dest.Pixel(5, 5);
    EXPECT_EQ(dest.Pixel(9, 9), 0x00FF00u);
    sys::DeleteDrawingObject(region);
}

}  // namespace

#include "pictures/transformed_drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "pictures/picture_render.h"
#include "platform/dib.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/startup.h"

namespace {

constexpr PixelFormat kDirect32 = kFormatMarked | kFormatSection | kFormatDirect | 32;

Handle Solid(std::int16_t width, std::int16_t height, const RGBColor& colour, PixelFormat format = kDirect32) {
    return NewOffscreenBuffer(format, PackPoint(0, 0), PackPoint(width, height), 0, kNoHandle, true, -1, &colour);
}

std::vector<std::uint32_t> Pixels(Handle buffer) {
    std::int32_t w = 0, h = 0;
    std::vector<std::uint32_t> out;
    ReadOffscreenPixels(buffer, &w, &h, &out);
    return out;
}

// A port drawing into a destination buffer for the length of a test.
struct DestinationPort {
    Handle buffer;
    GraphicsPort port{};
    GraphicsPort* saved = CurrentPort();
    explicit DestinationPort(Handle b) : buffer(b) {
        OpenGraphicsPort(&port);
        SetPortPixelMap(LockOffscreenBuffer(buffer));
        const ShortRect bounds = port.pixelMap->bounds;
        port.portRect = bounds;
        sys::DeleteDrawingObject(port.visibleRegion);
        port.visibleRegion = sys::NewRectRegion(bounds.left, bounds.top, bounds.right, bounds.bottom);
    }
    ~DestinationPort() {
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port);
        SetCurrentPort(saved);
        UnlockOffscreenBuffer(buffer);
    }
};

TransformRecord Affine(double a, double b, double c, double d, double tx, double ty) {
    PixelAffine t;
    t.a = a, t.b = b, t.c = c, t.d = d, t.tx = tx, t.ty = ty;
    return PixelAffineRecord(t, ShortRect{0, 0, 0, 0});
}

constexpr RGBColor kRed{0xFFFF, 0, 0}, kBlue{0, 0, 0xFFFF}, kGreen{0, 0xFFFF, 0}, kWhite{0xFFFF, 0xFFFF, 0xFFFF};

TEST(TransformedDrawing, DestinationRectangles) {
    // 100 x 50 turned 90 degrees: 50 x 100.
    const ShortRect turned = TransformedDestinationRect(ShortRect{0, 0, 100, 50}, Affine(0, 1, -1, 0, 50, 0));
    EXPECT_EQ(turned.right - turned.left, 50);
    EXPECT_EQ(turned.bottom - turned.top, 100);
    // Far past 16 bits the corners are limited, never wrapped.
    const ShortRect far = TransformedDestinationRect(ShortRect{0, 0, 100, 50}, Affine(400, 0, 0, -1000, 30000, 0));
    EXPECT_EQ(far.left, 30000);
    EXPECT_EQ(far.right, 32767);
    EXPECT_EQ(far.top, -32767);
    EXPECT_EQ(far.bottom, 0);
}

TEST(TransformedDrawing, BandHeightsHalve) {
    std::vector<std::int32_t> heights = {1000};
    while (heights.back() > 1) heights.push_back(NextBandHeight(heights.back()));
    EXPECT_EQ(heights, (std::vector<std::int32_t>{1000, 500, 250, 125, 63, 32, 16, 8, 4, 2, 1}));
}

// A 500 x 1000 picture of 32 bits drawn directly: bands of at most 100,000
// bytes (32 rows of 2,000), meeting without a seam.
TEST(TransformedDrawing, DirectDrawingGoesInBandsUnderTheLoweredLimit) {
    Handle source = Solid(500, 1000, kWhite);
    {
        PixelMapRecord* map = LockOffscreenBuffer(source);
        for (int y = 0; y < 1000; ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(map->baseAddress + std::size_t(y) * PixelMapRowBytes(*map));
            for (int x = 0; x < 500; ++x) row[x] = std::uint32_t((x * 7 + y * 13) & 0xFFFFFF);
        }
        UnlockOffscreenBuffer(source);
    }
    Handle destination = Solid(500, 1000, kBlue);
    const std::int64_t limit = GetOffscreenMemoryLimit();
    {
        DestinationPort port(destination);
        DrawTransformedBuffer(source, &port.port, Affine(1, 0, 0, 1, 0, 0), false, nullptr, 0, kCopyMode, false, 0);
    }
    const TransformedBandInfo& bands = GetLastTransformedBands();
    EXPECT_TRUE(bands.direct);
    EXPECT_TRUE(bands.limitLowered);
    EXPECT_EQ(bands.bandHeight, 32);
    EXPECT_EQ(GetOffscreenMemoryLimit(), limit) << "the limit is restored";
    EXPECT_EQ(Pixels(destination), Pixels(source));
    EXPECT_EQ(bands.bandsDrawn, (1000 + 31) / 32);
    // A port showing only its top 100 rows draws only the bands there: the
    // lowest band reaches the bottom, so the rectangle itself is not cut.
    Handle second = Solid(500, 1000, kBlue);
    {
        DestinationPort port(second);
        sys::DeleteDrawingObject(port.port.visibleRegion);
        port.port.visibleRegion = sys::NewRectRegion(0, 0, 500, 100);
        sys::DrawObject bottom = sys::NewRectRegion(0, 999, 500, 1000);
        sys::CombineRegions(port.port.visibleRegion, port.port.visibleRegion, bottom, sys::kCombineOr);
        sys::DeleteDrawingObject(bottom);
        DrawTransformedBuffer(source, &port.port, Affine(1, 0, 0, 1, 0, 0), false, nullptr, 0, kCopyMode, false, 0);
    }
    EXPECT_EQ(GetLastTransformedBands().bandsDrawn, 4 + 1) << "rows 0 to 100 in four bands, and the lowest";
    DisposeOffscreenBuffer(second);
    DisposeOffscreenBuffer(source);
    DisposeOffscreenBuffer(destination);
}

// Turned 45 degrees, the corners of the destination rectangle lie outside
// the picture: drawing keeps what was there, producing paints the
// background.
TEST(TransformedDrawing, TurnedCornersKeepTheDestinationOrGetTheBackground) {
    Handle source = Solid(20, 20, kRed);
    DerefHandleAs<OffscreenBuffer>(source)->fillColor = kGreen;
    const double r = 0.70710678;
    const TransformRecord turn = Affine(r, r, -r, r, 20, 0);
    Handle destination = Solid(40, 40, kBlue);
    {
        DestinationPort port(destination);
        DrawTransformedBuffer(source, &port.port, turn, false, nullptr, 0, kCopyMode, false, 0);
    }
    const std::vector<std::uint32_t> drawn = Pixels(destination);
    EXPECT_EQ(drawn[0], 0x0000FFu) << "a corner keeps the destination";
    EXPECT_EQ(drawn[std::size_t(14) * 40 + 20], 0xFF0000u) << "the middle is the picture";
    Handle produced = TransformRasterBufferInRegion(source, turn, false, kDirect32, nullptr, 0, false, 2);
    ASSERT_NE(produced, kNoHandle);
    const ShortRect b = DerefHandleAs<OffscreenBuffer>(produced)->map.bounds;
    EXPECT_EQ(b.right - b.left, 28);
    const std::vector<std::uint32_t> made = Pixels(produced);
    EXPECT_EQ(made[0], 0x00FF00u) << "a corner gets the background";
    EXPECT_EQ(made[std::size_t(14) * 28 + 14], 0xFF0000u);
    DisposeOffscreenBuffer(produced);
    DisposeOffscreenBuffer(source);
    DisposeOffscreenBuffer(destination);
}

// A turned indexed source whose own colour table lacks its background gets
// the background painted outside the picture, also when a direct format is
// asked for.
TEST(TransformedDrawing, AColourTableWithoutTheBackgroundGetsTheBackgroundPass) {
    const sys::RgbQuad quads[2] = {{0, 0, 0xFF, 0}, {0xFF, 0, 0, 0}};  // red, blue
    Handle table = NewColorTableFromQuads(quads, 2, 0, 0);
    ASSERT_NE(table, kNoHandle);
    Handle source = NewOffscreenBuffer(PixelFormat(kFormatMarked | kFormatSection | kFormatIndexed | 8), PackPoint(0, 0),
                                       PackPoint(20, 20), 0, table, true, 0, &kRed);
    ASSERT_NE(source, kNoHandle);
    ASSERT_TRUE(DerefHandleAs<OffscreenBuffer>(source)->ownsColorTable);
    DerefHandleAs<OffscreenBuffer>(source)->fillColor = kGreen;
    const double r = 0.70710678;
    Handle produced = TransformRasterBufferInRegion(source, Affine(r, r, -r, r, 20, 0), false,
                                                    PixelFormat(kFormatMarked | kFormatDirect | 32), nullptr, 0, true, 2);
    ASSERT_NE(produced, kNoHandle);
    const std::vector<std::uint32_t> made = Pixels(produced);
    EXPECT_EQ(made[0], 0x00FF00u) << "a corner gets the background";
    EXPECT_EQ(made[std::size_t(14) * 28 + 14], 0xFF0000u);
    DisposeOffscreenBuffer(produced);
}

// Whether a turned picture gets the background pass: the screen's nearest
// colour to the background, the colour dithering setting and whether the
// source's colours are exact decide it; the pass paints the background
// (as the palette shows it while dithering is on) where the fill was.
TEST(TransformedDrawing, TheBackgroundPassFollowsTheScreenAndTheDitheringSetting) {
    // A background no standard palette entry holds, and its nearest one.
    const RGBColor odd{0x1200, 0x3400, 0x5600};
    sys::RgbQuad standard[256] = {};
    GetStandardColorTable(8, standard);
    const int n = FindNearestColor(standard, 256, sys::RgbQuad{0x56, 0x34, 0x12, 0});
    const std::uint32_t nearest = std::uint32_t(standard[n].red) << 16 | std::uint32_t(standard[n].green) << 8 | standard[n].blue;
    ASSERT_NE(nearest, 0x123456u);
    // An entry the palette shows as that nearest colour, but not the same.
    const sys::RgbQuad nearby{std::uint8_t(standard[n].blue ^ 1), standard[n].green, standard[n].red, 0};
    const PixelFormat direct32 = kFormatMarked | kFormatDirect | 32;
    const PixelFormat indexed8 = kFormatMarked | kFormatIndexed | 8;
    struct Case {
        const char* name;
        bool paletteScreen, dithering, exact, ownTable;
        PixelFormat format;
        std::uint32_t corner;
    };
    const std::uint32_t kFill = 0x0000FFu;
    const Case cases[] = {
        {"true-colour screen: shown as it is", false, false, false, false, indexed8, kFill},
        {"palette screen: the pass", true, false, false, false, direct32 & ~kFormatDirect, 0x123456u},
        {"dithering shows inexact colours anyway", true, true, false, false, direct32 & ~kFormatDirect, kFill},
        {"exact colours under dithering: the pass, in the palette's colour", true, true, true, false,
         direct32 & ~kFormatDirect, nearest},
        {"a direct format drops it", true, false, false, false, direct32, kFill},
        // (the blue fill in that table's nearest entry)
        {"a table that shows the nearest colour drops it", true, true, false, true, direct32, nearest ^ 1},
        {"a table whose entries are exact lacks it: the pass", true, true, true, true, direct32, nearest},
    };
    const bool palette = (GetPlatformFlags() & kPlatformPaletteScreen) != 0;
    const bool dithering = GetColorDithering();
    const double r = 0.70710678;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPlatformFlag(kPlatformPaletteScreen, c.paletteScreen);
        SetColorDithering(c.dithering);
        Handle source = kNoHandle;
        if (c.ownTable) {
            const sys::RgbQuad quads[2] = {{0, 0, 0xFF, 0}, nearby};
            source = NewOffscreenBuffer(PixelFormat(kFormatMarked | kFormatSection | kFormatIndexed | 8), PackPoint(0, 0),
                                        PackPoint(20, 20), 0,
                                        NewColorTableFromQuads(quads, 2, 0, 0), true, 0, &kRed);
        } else {
            source = Solid(20, 20, kRed, PixelFormat(kFormatMarked | kFormatDirect | 32));
        }
        ASSERT_NE(source, kNoHandle);
        ASSERT_EQ(DerefHandleAs<OffscreenBuffer>(source)->map.colorTable != kNoHandle, c.ownTable);
        DerefHandleAs<OffscreenBuffer>(source)->fillColor = odd;
        DerefHandleAs<OffscreenBuffer>(source)->carried = c.exact ? 1 : 0;
        Handle produced =
            TransformRasterBufferInRegion(source, Affine(r, r, -r, r, 20, 0), false, c.format, &kBlue, 0, true, 2);
        ASSERT_NE(produced, kNoHandle);
        const std::vector<std::uint32_t> made = Pixels(produced);
        if (c.format == indexed8) EXPECT_EQ(made[0] & 0xF0F0F0u, kFill & 0xF0F0F0u);
        else EXPECT_EQ(made[0], c.corner) << std::hex << made[0];
        DisposeOffscreenBuffer(produced);
    }
    SetPlatformFlag(kPlatformPaletteScreen, palette);
    SetColorDithering(dithering);
}

// Produced in a format of fewer colours, a buffer whose colours are exact is
// dithered into it and one whose colours are not is copied as it is (each
// pixel the nearest colour); neither result is marked exact.
TEST(TransformedDrawing, AConvertedResultIsDitheredOnlyFromExactColours) {
    const RGBColor odd{0x1200, 0x3400, 0x5600};
    const PixelFormat indexed8 = kFormatMarked | kFormatSection | kFormatIndexed | 8;
    for (const bool exact : {false, true}) {
        SCOPED_TRACE(exact ? "exact colours" : "colours not exact");
        Handle source = Solid(16, 16, odd, PixelFormat(kFormatMarked | kFormatSection | kFormatDirect | 24));
        ASSERT_NE(source, kNoHandle);
        DerefHandleAs<OffscreenBuffer>(source)->carried = exact ? 1 : 0;
        Handle produced = TransformRasterBufferInRegion(source, Affine(2, 0, 0, 2, 0, 0), false, indexed8, nullptr, 0,
                                                        true, 2);
        ASSERT_NE(produced, kNoHandle);
        EXPECT_EQ(DerefHandleAs<OffscreenBuffer>(produced)->map.pixelSize, 8);
        EXPECT_FALSE(IsDirectBuffer(produced));
        const std::vector<std::uint32_t> made = Pixels(produced);
        std::vector<std::uint32_t> distinct(made.begin(), made.end());
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        if (exact) EXPECT_GT(distinct.size(), 1u) << "dithered";
        else EXPECT_EQ(distinct.size(), 1u) << "the nearest colour throughout";
        DisposeOffscreenBuffer(produced);
    }
}

// With a clip region and no mask, the clip limits the drawing.
TEST(TransformedDrawing, AClipRegionLimitsTheDrawing) {
    Handle source = Solid(10, 10, kRed);
    Handle destination = Solid(10, 10, kBlue);
    const sys::DrawObject left = sys::NewRectRegion(0, 0, 5, 10);
    {
        DestinationPort port(destination);
        DrawTransformedBuffer(source, &port.port, Affine(1, 0, 0, 1, 0, 0), false, nullptr, left, kCopyMode, false, 0);
    }
    const std::vector<std::uint32_t> drawn = Pixels(destination);
    EXPECT_EQ(drawn[4], 0xFF0000u);
    EXPECT_EQ(drawn[5], 0x0000FFu);
    sys::DeleteDrawingObject(left);
    // The port's own clip limits it too.
    Handle again = Solid(10, 10, kBlue);
    {
        DestinationPort port(again);
        const sys::DrawObject top = sys::NewRectRegion(0, 0, 10, 3);
        SetClipRegion(top);
        sys::DeleteDrawingObject(top);
        DrawTransformedBuffer(source, &port.port, Affine(1, 0, 0, 1, 0, 0), false, nullptr, 0, kCopyMode, false, 0);
    }
    const std::vector<std::uint32_t> clipped = Pixels(again);
    EXPECT_EQ(clipped[2 * 10 + 5], 0xFF0000u);
    EXPECT_EQ(clipped[3 * 10 + 5], 0x0000FFu) << "outside the port's clip";
    DisposeOffscreenBuffer(again);
    // No inverse: nothing drawn, nothing made.
    EXPECT_EQ(TransformRasterBufferInRegion(source, Affine(0, 0, 0, 0, 0, 0), false, kDirect32, nullptr, 0, false, 2),
              kNoHandle);
    DisposeOffscreenBuffer(source);
    DisposeOffscreenBuffer(destination);
}

// On a palette device an 8-bit destination asked for a dithered copy is
// not drawn directly (and so not under the lowered limit); a true-colour
// one always is.
TEST(TransformedDrawing, PaletteDevicesDrawDitheredCopiesIndirectly) {
    Handle source = Solid(8, 8, kRed);
    const PixelFormat indexed8 = kFormatMarked | kFormatSection | kFormatIndexed | 8;
    Handle eight = Solid(8, 8, kBlue, indexed8);
    ASSERT_NE(eight, kNoHandle);
    const bool palette = (GetPlatformFlags() & kPlatformPaletteScreen) != 0;
    for (const bool paletteScreen : {true, false}) {
        SCOPED_TRACE(paletteScreen);
        SetPlatformFlag(kPlatformPaletteScreen, paletteScreen);
        DestinationPort port(eight);
        DrawTransformedBuffer(source, &port.port, Affine(1, 0, 0, 1, 0, 0), false, nullptr, 0, kDitherCopyMode, false, 0);
        EXPECT_EQ(GetLastTransformedBands().direct, !paletteScreen);
        EXPECT_FALSE(GetLastTransformedBands().limitLowered && paletteScreen);
        EXPECT_EQ(GetLastTransformedBands().bandHeight, 8);
    }
    SetPlatformFlag(kPlatformPaletteScreen, palette);
    const std::vector<std::uint32_t> drawn = Pixels(eight);
    EXPECT_EQ(drawn[0] & 0xF00000u, 0xF00000u) << "red reached the 8-bit destination";
    DisposeOffscreenBuffer(source);
    DisposeOffscreenBuffer(eight);
}

}  // namespace

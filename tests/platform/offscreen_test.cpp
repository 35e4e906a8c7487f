#include "platform/offscreen.h"

#include "port_fixture.h"

namespace {

TEST_F(PortTest, SectionDepthsAreRaisedAndRowsLimited) {
    struct Case {
        int depth, width;
        int wantDepth;
        bool made;
    } cases[] = {{3, 10, 4, true}, {12, 10, 16, true}, {32, 8191, 32, true}, {32, 8192, 32, false}, {1, 9, 1, true}};
    for (const Case& c : cases) {
        Handle b = NewOffscreenBuffer(PixelFormat(kFormatSection | c.depth), PackPoint(0, 0), PackPoint(std::int16_t(c.width), 2),
                                      0, kNoHandle, true, -1, nullptr);
        EXPECT_EQ(b != kNoHandle, c.made) << c.depth << " " << c.width;
        if (!b) continue;
        PixelMapRecord* map = LockOffscreenBuffer(b);
        EXPECT_EQ(map->pixelSize, c.wantDepth);
        EXPECT_EQ(PixelMapRowBytes(*map) % 4, 0);
        if (c.wantDepth == 16) {
            const auto* masks = reinterpret_cast<const std::uint32_t*>(map->bitmapDescription + 1);
            EXPECT_EQ(map->bitmapDescription->compression, sys::kCompressionBitFields);
            EXPECT_EQ(masks[0], 0xF800u);
            EXPECT_EQ(masks[1], 0x07E0u);
            EXPECT_EQ(masks[2], 0x001Fu);
        }
        UnlockOffscreenBuffer(b);
        DisposeOffscreenBuffer(b);
    }
    EXPECT_EQ(NewOffscreenBuffer(0x1420, PackPoint(10, 0), PackPoint(5, 5), 0, kNoHandle, false, -1, nullptr), kNoHandle);
}

TEST_F(PortTest, OnlyLiveBuffersOfThisLayerAreBuffers) {
    Handle buffer = NewOffscreenBuffer(0x1420, PackPoint(0, 0), PackPoint(8, 8), 0, kNoHandle, false, -1, nullptr);
    ASSERT_NE(buffer, kNoHandle);
    EXPECT_TRUE(IsOffscreenBuffer(buffer));
    Handle clone = CloneOffscreenBuffer(buffer, PackPoint(0, 0), PackPoint(4, 4), 0, false);
    EXPECT_TRUE(IsOffscreenBuffer(clone));
    // A copy of a buffer's bytes in another handle is none.
    Handle copy = buffer;
    ASSERT_EQ(CloneHandleInPlace(&copy), kMemoryOk);
    EXPECT_FALSE(IsOffscreenBuffer(copy));
    FreeHandle(copy);
    DisposeOffscreenBuffer(buffer);
    EXPECT_FALSE(IsOffscreenBuffer(buffer));
    EXPECT_FALSE(IsOffscreenBuffer(kNoHandle));
    // A buffer freed as a plain handle is none either.
    sys::DrawObject bitmap = LockOffscreenBuffer(clone)->systemBitmap;
    UnlockOffscreenBuffer(clone);
    FreeHandle(clone);
    EXPECT_FALSE(IsOffscreenBuffer(clone));
    sys::DeleteDrawingObject(bitmap);
}

TEST_F(PortTest, FormatWords) {
    EXPECT_EQ(GetScreenPixelFormat(), 0x1000 | 0x40 | 32);
    EXPECT_EQ(ToDibPixelFormat(0x0003), 0x1404);
    EXPECT_EQ(ToDibPixelFormat(0x000C), 0x1450);
    EXPECT_EQ(ToDibPixelFormat(0x0001), 0x1441);
    EXPECT_EQ(ToDibPixelFormat(0x0000), 0x0400);
}

TEST_F(PortTest, OffscreenPortRedirectsDrawingOnceAtATime) {
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    Handle buffer = BeginOffscreenPort(0x1420, kNoHandle, PackPoint(10, 10), PackPoint(30, 30), 0, &white);
    ASSERT_NE(buffer, kNoHandle);
    EXPECT_EQ(BeginOffscreenPort(0x1420, kNoHandle, PackPoint(0, 0), PackPoint(5, 5), 0, &white), kNoHandle);
    PixelMapRecord* map = SelectOffscreenBuffer(buffer);
    ASSERT_NE(map, nullptr);
    PaintShortRect(ShortRect{0, 0, 15, 15});  // clipped to the buffer's bounds (10..30)
    EndOffscreenPort();
    EXPECT_EQ(CurrentPort(), &port);
    const int stride = PixelMapRowBytes(*map);
    // Rows of the section run bottom-up; row of v=10 is the last one.
    auto pixel = [&](int h, int v) {
        const std::uint8_t* p = map->baseAddress + (19 - (v - 10)) * stride + 4 * (h - 10);
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    };
    EXPECT_EQ(pixel(10, 10), 0u);
    EXPECT_EQ(pixel(14, 14), 0u);
    EXPECT_EQ(pixel(15, 15), 0xFFFFFFu);
    EXPECT_EQ(CountPixels(0), 0);  // the caller's port was not touched
    UnlockOffscreenBuffer(buffer);
    DisposeOffscreenBuffer(buffer);
    Handle again = BeginOffscreenPort(0x1420, kNoHandle, PackPoint(0, 0), PackPoint(4, 4), 0, nullptr);
    EXPECT_NE(again, kNoHandle);
    EndOffscreenPort();
    DisposeOffscreenBuffer(again);
}

// A copy into an offscreen port whose bounds do not start at the origin,
// limited by a region in the port's coordinates: only the region's pixels
// change, whether the copy is stretched or not.
TEST_F(PortTest, AMaskRegionLimitsACopyIntoAnOffscreenPort) {
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, red{0xFFFF, 0, 0};
    Handle source = NewOffscreenBuffer(0x1420, PackPoint(0, 0), PackPoint(10, 10), 0, kNoHandle, true, -1, &red);
    ASSERT_NE(source, kNoHandle);
    for (const int size : {10, 20}) {
        Handle buffer = BeginOffscreenPort(0x1420, kNoHandle, PackPoint(100, 100), PackPoint(140, 140), 0, &white);
        ASSERT_NE(buffer, kNoHandle);
        PixelMapRecord* map = SelectOffscreenBuffer(buffer);
        ASSERT_NE(map, nullptr);
        PixelMapRecord* from = LockOffscreenBuffer(source);
        sys::DrawObject region = sys::NewRectRegion(105, 105, 110, 108);
        CopyPixelRect(from, map, from->bounds, ShortRect{100, 100, std::int16_t(100 + size), std::int16_t(100 + size)},
                      kCopyMode, region);
        sys::DeleteDrawingObject(region);
        UnlockOffscreenBuffer(source);
        EndOffscreenPort();
        const int stride = PixelMapRowBytes(*map);
        int changed = 0;
        for (int v = 100; v < 140; ++v)
            for (int h = 100; h < 140; ++h) {
                const std::uint8_t* p = map->baseAddress + (39 - (v - 100)) * stride + 4 * (h - 100);
                const bool isRed = p[2] == 0xFF && p[1] == 0 && p[0] == 0;
                changed += p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF;
                if (h >= 105 && h < 110 && v >= 105 && v < 108) { EXPECT_TRUE(isRed) << size << ": " << h << ", " << v; }
            }
        EXPECT_EQ(changed, 15) << size;
        UnlockOffscreenBuffer(buffer);
        DisposeOffscreenBuffer(buffer);
    }
    DisposeOffscreenBuffer(source);
}

TEST_F(PortTest, ScaleKeepsTheHandle) {
    Handle b = NewOffscreenBuffer(0x1420, PackPoint(1, 1), PackPoint(11, 11), 0, kNoHandle, true, -1, nullptr);
    ASSERT_NE(b, kNoHandle);
    ScaleOffscreenBuffer(b, 2 << 16);
    PixelMapRecord* map = LockOffscreenBuffer(b);
    EXPECT_EQ(map->bounds, (ShortRect{1, 1, 21, 21}));
    UnlockOffscreenBuffer(b);
    // The handle comes back in the lock state it went in with.
    ScaleOffscreenBuffer(b, 1 << 15);
    EXPECT_EQ(GetHandleState(b) & kHandleLockedBit, 0);
    EXPECT_EQ(DerefHandleAs<OffscreenBuffer>(b)->locked, 0);
    map = LockOffscreenBuffer(b);
    ScaleOffscreenBuffer(b, 2 << 16);
    EXPECT_NE(GetHandleState(b) & kHandleLockedBit, 0);
    EXPECT_EQ(DerefHandleAs<OffscreenBuffer>(b)->locked, 1);
    UnlockOffscreenBuffer(b);
    EXPECT_EQ(GetHandleState(b) & kHandleLockedBit, 0);
    DisposeOffscreenBuffer(b);
}

TEST_F(PortTest, CachedDeviceStaysWhileStartUpHoldsIt) {
    Handle first = NewOffscreenDevice(0x1488, kNoHandle);
    Handle second = NewOffscreenDevice(0x1488, kNoHandle);
    EXPECT_EQ(first, second);
    EXPECT_EQ(DeviceRecord(first)->useCount, 2);
    ReleaseOffscreenDevice(second);
    EXPECT_EQ(DeviceRecord(first)->useCount, 1);
    EXPECT_EQ(DeviceRecord(first)->type, kIndexedWithPalette);
    ReleaseOffscreenDevice(first);
}

// A device-dependent buffer of the screen's format is as deep as the screen,
// whatever the current port draws into: a fresh port's own context holds
// only a one-bit placeholder bitmap. A buffer of the port's own depth is
// made like the port's bitmap. Colours drawn through the offscreen port
// into a screen-format buffer keep their colour.
TEST_F(PortTest, DeviceBuffersTakeTheirDepthFromTheScreenUnlessThePortHasIt) {
    TestMap oneBit(16, 16, 1), indexed(16, 16, 8);
    struct Case {
        const char* portDraws;
        PixelMapRecord* map;
        PixelFormat format;
        int depth;
    } cases[] = {{"nowhere (its own context)", nullptr, GetScreenPixelFormat(), 32},
                 {"into a one-bit map", &oneBit.map, GetScreenPixelFormat(), 32},
                 {"into a 32-bit map", &surface->map, GetScreenPixelFormat(), 32},
                 {"into an 8-bit map, 8 bits asked", &indexed.map, PixelFormat(kFormatMarked | kFormatIndexed | 8), 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.portDraws);
        SetPortPixelMap(c.map);
        Handle b = NewOffscreenBuffer(c.format, PackPoint(0, 0), PackPoint(8, 8), 0, kNoHandle, true, -1, nullptr);
        ASSERT_NE(b, kNoHandle);
        EXPECT_EQ(LockOffscreenBuffer(b)->pixelSize, c.depth);
        DisposeOffscreenBuffer(b);
        if (c.depth != 32) continue;
        const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
        Handle framed = BeginOffscreenPort(c.format, kNoHandle, PackPoint(0, 0), PackPoint(20, 20), 0, &white);
        ASSERT_NE(framed, kNoHandle);
        PixelMapRecord* map = SelectOffscreenBuffer(framed);
        SetForeColorRGB(RGBColor{0xFFFF, 0, 0});
        FrameShortRect(ShortRect{2, 2, 18, 18});
        EndOffscreenPort();
        EXPECT_EQ(map->pixelSize, 32);
        const sys::DeviceContext dc = sys::NewMemoryContext(0);
        const sys::DrawObject kept = sys::SelectDrawingObject(dc, map->systemBitmap);
        EXPECT_EQ(sys::GetPixelColor(dc, 2, 10), sys::MakeColorRef(0xFF, 0, 0)) << "the frame";
        EXPECT_EQ(sys::GetPixelColor(dc, 10, 10), sys::MakeColorRef(0xFF, 0xFF, 0xFF)) << "inside it";
        sys::SelectDrawingObject(dc, kept);
        sys::DeleteContext(dc);
        DisposeOffscreenBuffer(framed);
    }
    SetPortPixelMap(&surface->map);
}

}  // namespace

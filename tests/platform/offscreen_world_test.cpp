#include "platform/offscreen_world.h"

#include "port_fixture.h"

namespace {

std::uint32_t WorldPixel(const OffscreenWorld* w, int x, int y) {
    const PixelMapRecord* m = w->pixelMap;
    const int height = m->bounds.bottom - m->bounds.top;
    const std::uint8_t* p = m->baseAddress + (height - 1 - y) * PixelMapRowBytes(*m) + 4 * x;  // rows bottom-up
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

TEST_F(PortTest, WorldDepthsAndTheirColours) {
    OffscreenWorld* world = nullptr;
    EXPECT_EQ(NewOffscreenWorld(&world, 3, ShortRect{0, 0, 8, 8}, kNoHandle, kNoHandle, 0), kWorldBadDepth);
    EXPECT_EQ(world, nullptr);
    EXPECT_EQ(NewOffscreenWorld(nullptr, 8, ShortRect{0, 0, 8, 8}, kNoHandle, kNoHandle, 0), kWorldBadArgument);
    ASSERT_EQ(NewOffscreenWorld(&world, 8, ShortRect{0, 0, 10, 4}, kNoHandle, kNoHandle, 0), 0);
    EXPECT_EQ(world->flags & kPortKindMask, kWorldPort);
    EXPECT_EQ(CurrentPort(), &port);  // the caller's port and device are back
    const PixelMapRecord* map = world->pixelMap;
    EXPECT_EQ(map->pixelSize, 8);
    EXPECT_EQ(map->baseAddress[0], 255);
    EXPECT_EQ(map->baseAddress[PixelMapRowBytes(*map) * 3 + 9], 255);
    const auto* colors = reinterpret_cast<const sys::RgbQuad*>(map->bitmapDescription + 1);
    const sys::RgbQuad* standard = GetStandardColorTable(8, nullptr);
    EXPECT_EQ(std::memcmp(colors, standard, 1024), 0);
    std::int32_t same = UpdateOffscreenWorld(&world, 3, nullptr, kNoHandle, kNoHandle, kWorldScalePicture);
    EXPECT_EQ(same, kWorldBadDepth);
    DisposeOffscreenWorld(world);
}

TEST_F(PortTest, DrawingIntoAWorldAndCopyingOut) {
    OffscreenWorld* world = nullptr;
    ASSERT_EQ(NewOffscreenWorld(&world, 32, ShortRect{0, 0, 16, 16}, kNoHandle, kNoHandle, 0), 0);
    SetOffscreenWorld(world, kNoHandle);
    EXPECT_EQ(GetCurrentDevice(), world->paletteTable);
    SetForeColorFromCode(205);
    PaintShortRect(ShortRect{0, 0, 8, 8});
    EXPECT_EQ(WorldPixel(world, 2, 2), 0xFF0000u);
    EXPECT_EQ(WorldPixel(world, 12, 12), 0xFFFFFFu);
    SetOffscreenWorld(&port, GetMainDevice());
    CopyPixelRect(world->pixelMap, &surface->map, ShortRect{0, 0, 16, 16}, ShortRect{20, 20, 36, 36}, 0, 0);
    EXPECT_EQ(Pixel(22, 22), 0xFF0000u);
    EXPECT_EQ(Pixel(30, 30), 0xFFFFFFu);
    // Update to larger bounds: scaled, or kept in place with the new area white.
    OffscreenWorld* kept = world;
    const ShortRect doubled{0, 0, 32, 32};
    const std::int32_t scaled =
        UpdateOffscreenWorld(&world, 32, &doubled, kNoHandle, kNoHandle, kWorldScalePicture);
    EXPECT_TRUE(scaled & 0x00100000);
    EXPECT_TRUE(scaled & kWorldScalePicture);
    EXPECT_NE(world, kept);
    EXPECT_EQ(WorldPixel(world, 14, 14), 0xFF0000u);
    EXPECT_EQ(WorldPixel(world, 20, 20), 0xFFFFFFu);
    const ShortRect bigger{0, 0, 48, 48};
    const std::int32_t placed = UpdateOffscreenWorld(&world, 32, &bigger, kNoHandle, kNoHandle, kWorldKeepPositions);
    EXPECT_TRUE(placed & kWorldKeepPositions);
    EXPECT_EQ(WorldPixel(world, 14, 14), 0xFF0000u);
    EXPECT_EQ(WorldPixel(world, 40, 40), 0xFFFFFFu);
    EXPECT_EQ(CurrentPort(), &port);
    DisposeOffscreenWorld(world);
}

TEST_F(PortTest, UpdatingWithTheSameTableKeepsTheWorld) {
    Handle table = NewColorTable(8);
    OffscreenWorld* world = nullptr;
    ASSERT_EQ(NewOffscreenWorld(&world, 8, ShortRect{0, 0, 8, 8}, table, kNoHandle, 0), 0);
    OffscreenWorld* before = world;
    EXPECT_EQ(UpdateOffscreenWorld(&world, 8, nullptr, table, kNoHandle, kWorldScalePicture), 0);
    EXPECT_EQ(world, before);
    DisposeOffscreenWorld(world);
    // A direct-colour world has a one-entry empty table; a 256-colour table
    // does not match it even though both begin with black.
    ASSERT_EQ(NewOffscreenWorld(&world, 32, ShortRect{0, 0, 8, 8}, kNoHandle, kNoHandle, 0), 0);
    before = world;
    EXPECT_EQ(UpdateOffscreenWorld(&world, 32, nullptr, table, kNoHandle, kWorldScalePicture), 0x00100000 | 0x10000000);
    EXPECT_NE(world, before);
    DisposeOffscreenWorld(world);
    DisposeColorTable(table);
}

TEST_F(PortTest, AWorldOnACallersDeviceLeavesItAlive) {
    Handle device = NewWorldDevice(8, ShortRect{0, 0, 8, 8}, kNoHandle);
    ASSERT_NE(device, kNoHandle);
    OffscreenWorld* world = nullptr;
    EXPECT_EQ(NewOffscreenWorld(&world, 8, ShortRect{0, 0, 8, 8}, kNoHandle, kNoHandle, kWorldUseDevice), kWorldBadArgument);
    ASSERT_EQ(NewOffscreenWorld(&world, 8, ShortRect{0, 0, 8, 8}, kNoHandle, device, kWorldUseDevice), 0);
    EXPECT_EQ(GetWorldDevice(world), device);
    DisposeOffscreenWorld(world);
    const std::uint32_t depth = DeviceRecord(device)->depth;  // copied out of the packed record
    EXPECT_EQ(depth, 8u);
    DisposeGraphicsDevice(device);
}

}  // namespace

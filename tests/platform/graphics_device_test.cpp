#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(ColorTables, GreyAndStandardTables) {
    Handle grey16 = NewColorTable(36);
    ASSERT_NE(grey16, kNoHandle);
    EXPECT_EQ(ColorTableCount(grey16), 16);
    EXPECT_EQ(ColorTableRecord(grey16)->entries[15].red, 61680);
    Handle bw = NewColorTable(33);
    EXPECT_EQ(ColorTableCount(bw), 2);
    EXPECT_EQ(ColorTableRecord(bw)->entries[0].red, 0);
    EXPECT_EQ(ColorTableRecord(bw)->entries[1].red, 65535);
    Handle reduced = NewColorTable(36 + 64);  // depths above 64 lose 64
    EXPECT_EQ(ColorTableCount(reduced), 16);
    DisposeColorTable(reduced);
    Handle eight = NewColorTable(8);
    EXPECT_EQ(ColorTableCount(eight), 256);
    EXPECT_EQ(ColorTableRecord(eight)->seed, 8u);
    EXPECT_EQ(NewColorTable(16), kNoHandle);
    EXPECT_EQ(GetStandardColorTable(16, nullptr), nullptr);
    EXPECT_NE(GetStandardColorTable(4, nullptr), nullptr);
    for (Handle h : {grey16, bw, eight}) DisposeColorTable(h);
}

TEST(ColorTables, NearestColourIndex) {
    const ColorSpec specs[] = {
        {0, 0xFFFF, 0, 0}, {1, 0x8000, 0x8000, 0x8000}, {2, 0xFFFF, 0, 0}, {3, 0, 0, 0xFFFF}};
    EXPECT_EQ(FindNearestColorIndex(specs, 4, 0xFFFF, 0, 0), 2);  // present twice: the higher index
    EXPECT_EQ(FindNearestColorIndex(specs, 4, 0x1000, 0x1000, 0x1000), 1);  // greys match greys
    EXPECT_EQ(FindNearestColorIndex(specs, 4, 0, 0, 0xE000), 3);
    const ColorSpec colours[] = {{0, 0xFFFF, 0, 0}, {1, 0, 0xFFFF, 0}, {2, 0, 0, 0xFFFF}};
    EXPECT_EQ(FindNearestColorIndex(colours, 3, 0x4000, 0x4000, 0x4000), 2);  // no grey: the last index
}

TEST(ProgramPalette, StaticColoursOnceAndAnInverseTable) {
    InitGraphics();
    const sys::RgbQuad* table = GetStandardColorTable(8, nullptr);
    ASSERT_NE(table, nullptr);
    int blacks = 0, whites = 0;
    for (int i = 0; i < 256; ++i) {
        blacks += table[i].red == 0 && table[i].green == 0 && table[i].blue == 0;
        whites += table[i].red == 255 && table[i].green == 255 && table[i].blue == 255;
    }
    EXPECT_EQ(blacks, 1);
    EXPECT_EQ(whites, 1);
    EXPECT_EQ(table[0], (sys::RgbQuad{0, 0, 0, 0}));
    EXPECT_EQ(table[255], (sys::RgbQuad{255, 255, 255, 0}));
    const std::uint8_t* inverse = GetProgramInverseTable();
    ASSERT_NE(inverse, nullptr);
    EXPECT_EQ(inverse[0xFFF], 255);
    EXPECT_EQ(inverse[0x000], 0);
    const sys::RgbQuad red = table[inverse[0xF00]];
    EXPECT_EQ(red, (sys::RgbQuad{0, 0, 255, 0}));
    EXPECT_FALSE(BuildProgramPalette());  // unchanged
    const std::uint32_t seed = NextColorTableSeed();
    EXPECT_GE(seed, 1025u);
    EXPECT_EQ(NextColorTableSeed(), seed + 1);
}

TEST(Devices, SimulatedIndexedScreen) {
    SetSimulatedScreenFormat(8, true);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    const GraphicsDevice* d = DeviceRecord(GetMainDevice());
    EXPECT_EQ(d->type, kIndexedWithPalette);
    const std::uint32_t depth = d->depth;  // copied out of the packed record
    EXPECT_EQ(depth, 8u);
    EXPECT_EQ(d->attributes, kDeviceAttributesAtSetUp);
    EXPECT_EQ(ColorTableCount(DevicePixelMap(GetMainDevice())->colorTable), 256);
    EXPECT_TRUE(GetPlatformFlags() & kPlatformPaletteScreen);
    SetSimulatedScreenFormat(4, false);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(DeviceRecord(GetMainDevice())->type, kIndexedDevice);
    SetSimulatedScreenFormat(32, false);
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(DeviceRecord(GetMainDevice())->type, kDirectDevice);
    EXPECT_FALSE(GetPlatformFlags() & kPlatformPaletteScreen);
    Handle palette = NewPaletteFromColorTable(DevicePixelMap(GetMainDevice())->colorTable);
    EXPECT_NE(palette, kNoHandle);
    DisposePaletteHandle(palette);
}

}  // namespace

namespace {

TEST(Devices, WindowPaletteBecomesThePaletteSource) {
    GraphicsPort port{};
    OpenGraphicsPort(&port);
    const Handle original = GetPaletteSource();
    std::vector<std::uint8_t> saved(std::size_t(GetHandleSize(original)));
    std::memcpy(saved.data(), DerefHandle(original), saved.size());
    // A table of one colour that the default source lacks: it enters the program palette.
    const sys::RgbQuad odd{7, 77, 177, 0};
    Handle table = NewColorTableFromQuads(&odd, 1, 0, 0);
    SetWindowPalette(&port, table, false);
    EXPECT_EQ(GetWindowPaletteTable(&port), table);
    EXPECT_EQ(port.paletteFlags, 0x8000);
    const sys::RgbQuad* standard = GetStandardColorTable(8, nullptr);
    EXPECT_EQ(standard[10], odd);
    Handle source = NewColorTable(8);
    SetWindowPalette(&port, source, true);
    EXPECT_EQ(port.paletteFlags, 0xE000);
    CloseGraphicsPort(&port);
    DisposeColorTable(table);
    DisposeColorTable(source);
    // Back to the default source for whatever runs next.
    const Handle now = GetPaletteSource();
    ResizeHandle(now, std::int32_t(saved.size()));
    std::memcpy(DerefHandle(now), saved.data(), saved.size());
    RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(GetStandardColorTable(8, nullptr)[10], odd);
}


TEST(Devices, PatternsAndThePaletteSourceComeFromTheResourceChain) {
    ShutdownGraphics();
    CloseAllResourceFiles();
    InitFileManager();
    std::int16_t reference = 0;
    ASSERT_EQ(OpenResourceFileWithRef(0, 0, PLATFORM_MENU_MODULE, kPermissionRead, &reference), kResourceOk);
    InitGraphics();
    const std::uint8_t grey[8] = {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33};
    EXPECT_EQ(std::memcmp(StandardPatternBits(StandardPattern::Grey), grey, 8), 0);
    EXPECT_EQ(std::memcmp(PatternRecordOf(SharedPatternRecord(StandardPattern::Grey))->bits, grey, 8), 0);
    EXPECT_EQ(StandardPatternBits(StandardPattern::Black)[0], 0xFF) << "the chain's own PAT 1";
    ASSERT_EQ(GetHandleSize(GetPaletteSource()), 4 + 2 * 4);
    sys::PaletteEntry e{};
    ASSERT_EQ(sys::GetPaletteEntries(GetProgramPalette(), 10, 1, &e), 1);
    EXPECT_EQ(e.red, 10);
    EXPECT_EQ(e.blue, 30);
    ASSERT_EQ(sys::GetPaletteEntries(GetProgramPalette(), 11, 1, &e), 1);
    EXPECT_EQ(e.green, 50);
    CloseAllResourceFiles();
    EXPECT_EQ(GetHandleSize(GetPaletteSource()), 4 + 2 * 4) << "detached from the file";
    // Without the resources the built-in tables stand in.
    ShutdownGraphics();
    InitGraphics();
    EXPECT_EQ(StandardPatternBits(StandardPattern::Grey)[0], 0xAA);
    EXPECT_EQ(GetHandleSize(GetPaletteSource()), 4 + 256 * 4);
    CloseAllFiles();
}

}  // namespace

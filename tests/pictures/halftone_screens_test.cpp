#include "pictures/halftone_screens.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "model/item.h"
#include "model/item_services.h"
#include "model/picture_fields.h"
#include "pictures/picture_render.h"
#include "referee.h"

namespace {

constexpr PixelFormat kDirect32 = kFormatMarked | kFormatSection | kFormatDirect | 32;

// A picture box whose picture carries its own screen.
std::unique_ptr<PictureBoxRecord> ScreenedBox(double lpi, double degrees, std::int16_t shape) {
    auto box = std::make_unique<PictureBoxRecord>();
    std::memset(box->pictureSettings, 0, sizeof box->pictureSettings);
    box->content = kNoHandle;
    box->pictureSettings[picture_fields::kHalftoneFlags] = 7;
    box->pictureSettings[picture_fields::kHalftoneFunction] = std::uint8_t(shape);
    SetPictureField(box.get(), picture_fields::kScreenFrequency, Fixed(lpi * 65536));
    SetPictureField(box.get(), picture_fields::kScreenAngle, Fixed(degrees * 65536));
    return box;
}

// Output as for PostScript printing, where the picture's own screen holds.
struct PrintingOutput {
    std::int16_t saved = GetOutputMode();
    PrintingOutput() { SetOutputMode(kOutputPostScript); }
    ~PrintingOutput() {
        SetOutputMode(saved);
        FreeHalftoneScreens();
    }
};

TEST(HalftoneScreens, TileGeometry) {
    struct Case {
        double lpi, degrees;
        std::int16_t resolution, shape;
        std::int32_t a, b, height, levels, width, shift;
    };
    // 600 ppi at 60 lines, 45 degrees: p = 10; angle 0 is a square grid;
    // ordered dither is the 8 x 8 matrix.
    for (const Case& c : {Case{60, 45, 600, kScreenDot, 7, -7, 7, 98, 14, 7},
                          Case{60, 0, 600, kScreenDot, 10, 0, 10, 100, 10, 0},
                          Case{60, 180, 600, kScreenLine, -10, 0, 10, 100, 10, 0},
                          Case{12, 0, 96, kScreenOrderedDither, 0, 0, 8, 64, 8, 0}}) {
        SCOPED_TRACE(testing::Message() << c.lpi << " lpi at " << c.degrees);
        const HalftoneGeometry g = ComputeHalftoneGeometry(Fixed(c.degrees * 65536), Fixed(c.lpi * 65536), c.resolution, c.shape);
        EXPECT_EQ(g.a, c.a);
        EXPECT_EQ(g.b, c.b);
        EXPECT_EQ(g.height, c.height);
        EXPECT_EQ(g.levels, c.levels);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.shift, c.shift);
    }
}

TEST(HalftoneScreens, SettingsAndTheDefaultScreen) {
    Fixed frequency = 0, angle = 0;
    std::int16_t shape = 0;
    // On screen: ordered dither at resolution / 8, halved while above 80.
    EXPECT_EQ(GetPictureScreenSettings(nullptr, 96, &frequency, &angle, &shape), 7);
    EXPECT_EQ(frequency, IntToFixed(12));
    EXPECT_EQ(shape, kScreenOrderedDither);
    GetPictureScreenSettings(nullptr, 1200, &frequency, &angle, &shape);
    EXPECT_EQ(frequency, IntToFixed(75));
    PrintingOutput printing;
    const auto box = ScreenedBox(300, 30, kScreenEllipse);
    // The picture's own, its frequency at most half the resolution.
    EXPECT_EQ(GetPictureScreenSettings(box.get(), 300, &frequency, &angle, &shape), 7);
    EXPECT_EQ(frequency, IntToFixed(150));
    EXPECT_EQ(angle, IntToFixed(30));
    EXPECT_EQ(shape, kScreenEllipse);
    // A frequency of 0 from a document gives the default screen.
    const auto zero = ScreenedBox(0, 30, kScreenDot);
    EXPECT_EQ(GetPictureScreenSettings(zero.get(), 300, &frequency, &angle, &shape), 7);
    EXPECT_EQ(shape, kScreenOrderedDither);
    ASSERT_TRUE(PrepareHalftoneScreen(zero.get(), kNoHandle, 24, 300));
    EXPECT_GT(GetPreparedHalftoneScreen().tile.levels, 0);
    ReleaseHalftoneScreen();
}

// The screen built is the one the settings give, on screen as in print:
// the frequency is only capped at the resolution.
TEST(HalftoneScreens, PreparedScreensAreTheSettingsAtTheResolution) {
    struct Case {
        std::int16_t mode, resolution;
        double lpi, degrees;
        std::int32_t frequency, width, height, levels, shift;
    };
    // The default screen on screen (8 x 8 dither; its patterns twice as
    // wide), and the picture's own 60 lines at 45 degrees at 600 ppi while
    // printing: a 7, b -7, H 7, L 98, W 14 (doubled to 28), S 7.
    for (const Case& c : {Case{0, 96, 60, 45, 12, 16, 8, 64, 0}, Case{0, 1200, 60, 45, 75, 16, 8, 64, 0},
                          Case{kOutputPostScript, 600, 60, 45, 60, 28, 7, 98, 7},
                          Case{kOutputPostScript, 100, 60, 0, 50, 4, 2, 4, 0}}) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.resolution);
        const std::int16_t saved = GetOutputMode();
        SetOutputMode(c.mode);
        const auto box = ScreenedBox(c.lpi, c.degrees, kScreenDot);
        ASSERT_TRUE(PrepareHalftoneScreen(box.get(), kNoHandle, 24, c.resolution));
        const PreparedScreen s = GetPreparedHalftoneScreen();
        ReleaseHalftoneScreen();
        SetOutputMode(saved);
        FreeHalftoneScreens();
        EXPECT_EQ(s.frequency, IntToFixed(c.frequency));
        EXPECT_EQ(s.tile.width, c.width);
        EXPECT_EQ(s.tile.height, c.height);
        EXPECT_EQ(s.tile.levels, c.levels);
        EXPECT_EQ(s.tile.shift, c.shift);
    }
}

TEST(HalftoneScreens, LevelsAndTheCache) {
    PrintingOutput printing;
    // 600 ppi at 30 lines, angle 0: a cell of 400 pixels, levels capped at 255.
    const auto box = ScreenedBox(30, 0, kScreenDot);
    ASSERT_TRUE(PrepareHalftoneScreen(box.get(), kNoHandle, 24, 600));
    const PreparedScreen s = GetPreparedHalftoneScreen();
    EXPECT_EQ(s.tile.levels, 255);
    EXPECT_EQ(s.tile.width, 40) << "the patterns are twice as wide";
    auto inked = [&](std::int32_t level) {
        int n = 0;
        for (int y = 0; y < s.tile.height; ++y)
            for (int x = 0; x < 20; ++x) n += HalftoneTileInk(level, x, y);
        return n;
    };
    EXPECT_EQ(inked(0), 0);
    EXPECT_EQ(inked(255), 254 * 401 / 256 + 1);
    EXPECT_LT(inked(100), inked(200));
    // Both halves of the doubled tile are the same.
    for (int y = 0; y < s.tile.height; ++y)
        for (int x = 0; x < 20; ++x) EXPECT_EQ(HalftoneTileInk(128, x, y), HalftoneTileInk(128, x + 20, y));
    ReleaseHalftoneScreen();
    EXPECT_EQ(CountHalftoneScreens(), 1);
    ASSERT_TRUE(PrepareHalftoneScreen(box.get(), kNoHandle, 24, 600));
    ReleaseHalftoneScreen();
    EXPECT_EQ(CountHalftoneScreens(), 1) << "found again";
    ASSERT_TRUE(PrepareHalftoneScreen(box.get(), kNoHandle, 24, 300));
    ReleaseHalftoneScreen();
    EXPECT_EQ(CountHalftoneScreens(), 2) << "another resolution, another screen";
}

// A grey ramp screened whole, and in two bands whose tiles line up.
Handle Ramp(std::int16_t width, std::int16_t height, std::int16_t top) {
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    Handle b = NewOffscreenBuffer(kDirect32, PackPoint(0, top), PackPoint(width, std::int16_t(top + height)), 0, kNoHandle,
                                  true, -1, &white);
    PixelMapRecord* map = LockOffscreenBuffer(b);
    const bool bottomUp = map->bitmapDescription && map->bitmapDescription->height > 0;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(map->baseAddress +
                                                     std::size_t(bottomUp ? height - 1 - y : y) * PixelMapRowBytes(*map));
        for (int x = 0; x < width; ++x) {
            const std::uint32_t g = std::uint32_t(x * 255 / (width - 1));
            row[x] = g << 16 | g << 8 | g;
        }
    }
    UnlockOffscreenBuffer(b);
    return b;
}

std::vector<std::uint32_t> Screened(Handle source) {
    const ShortRect b = DerefHandleAs<OffscreenBuffer>(source)->map.bounds;
    Handle out = ScreenOffscreenBuffer(nullptr, source, ShortPoint{std::int16_t(b.right - b.left), std::int16_t(b.bottom - b.top)},
                                       300, nullptr);
    EXPECT_NE(out, kNoHandle);
    std::int32_t w = 0, h = 0;
    std::vector<std::uint32_t> px;
    ReadOffscreenPixels(out, &w, &h, &px);
    DisposeOffscreenBuffer(out);
    return px;
}

// A screened image against its golden one, a binary PBM kept beside the
// tests (VENNAR_UPDATE_GOLDENS=1 writes them anew).
void CheckGoldenRamp(const std::string& name, const std::vector<std::uint32_t>& pixels, int width, int height) {
    const std::string header = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
    std::string bytes = header;
    const int rowBytes = (width + 7) / 8;
    for (int y = 0; y < height; ++y) {
        std::string row(std::size_t(rowBytes), '\0');
        for (int x = 0; x < width; ++x)
            if (pixels[std::size_t(y) * width + x] == 0) row[std::size_t(x / 8)] |= char(0x80 >> (x % 8));
        bytes += row;
    }
    const std::filesystem::path golden = std::filesystem::path(VENNAR_TEST_FIXTURES_DIR) / (name + ".pbm");
    if (std::getenv("VENNAR_UPDATE_GOLDENS")) {
        std::ofstream(golden, std::ios::binary) << bytes;
        return;
    }
    std::ifstream file(golden, std::ios::binary);
    ASSERT_TRUE(file) << "no golden image " << golden;
    const std::string kept((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(kept == bytes) << name << " differs from its golden image";
}

TEST(HalftoneScreens, GreyRampsInEachShapeMeetAcrossBands) {
    PrintingOutput printing;
    const std::int16_t width = 128, height = 48;
    for (const std::int16_t shape : {kScreenDot, kScreenLine, kScreenEllipse, kScreenSquare}) {
        SCOPED_TRACE(shape);
        const auto box = ScreenedBox(30, 45, shape);
        ASSERT_TRUE(PrepareHalftoneScreen(box.get(), kNoHandle, 32, 300));
        Handle whole = Ramp(width, height, 0), top = Ramp(width, 20, 0), bottom = Ramp(width, height - 20, 20);
        const std::vector<std::uint32_t> all = Screened(whole), upper = Screened(top), lower = Screened(bottom);
        ReleaseHalftoneScreen();
        std::vector<std::uint32_t> joined = upper;
        joined.insert(joined.end(), lower.begin(), lower.end());
        EXPECT_EQ(joined, all) << "no seam between the bands";
        // Black on the left, white on the right: less ink as the ramp lightens.
        auto inkIn = [&](int x0) {
            int n = 0;
            for (int y = 0; y < height; ++y)
                for (int x = x0; x < x0 + 16; ++x) n += all[std::size_t(y) * width + x] == 0;
            return n;
        };
        EXPECT_GT(inkIn(0), inkIn(64));
        EXPECT_GT(inkIn(64), inkIn(112));
        CheckGoldenRamp("halftone_ramp" + std::to_string(shape), all, width, height);
        if (referee::HaveTools()) {
            // For a look: the ramp as a PNG in the fixture folder.
            std::string pbm = "P1\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
            for (std::uint32_t p : all) pbm += p == 0 ? "1 " : "0 ";
            const std::string name = "ramp" + std::to_string(shape);
            referee::WriteBytes(name + ".pbm", std::vector<std::uint8_t>(pbm.begin(), pbm.end()));
            EXPECT_TRUE(referee::Run("convert " + name + ".pbm " + name + ".png"));
        }
        DisposeOffscreenBuffer(whole);
        DisposeOffscreenBuffer(top);
        DisposeOffscreenBuffer(bottom);
    }
}

}  // namespace

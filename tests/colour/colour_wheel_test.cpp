#include "colour/colour_wheel.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "colour/colour_conversion.h"
#include "colour/colour_swatches.h"
#include "platform/graphics_device.h"
#include "system/window/messages.h"
#include "tests/ui/framework_support.h"

namespace {

struct ColourWheelTest : FrameworkTest {
    void SetUp() override {
        FrameworkTest::SetUp();
        loadedCurves = !ColorCurvesLoaded();
        if (loadedCurves) ASSERT_EQ(LoadColorCurves(), 0);
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        if (image != kNoHandle) DisposeWheelImage(image);
        if (const Handle palette = GetWheelPalette(); palette != kNoHandle) {
            SetWheelPalette(kNoHandle);
            RemoveSwatchPalette(palette);
            DisposeSwatchPalette(palette);
        }
        EndPaletteEdit();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        // Other tests of the program run without the curves.
        if (loadedCurves) FreeColorCurves();
        FrameworkTest::TearDown();
    }
    std::uint32_t Pixel(std::int32_t x, std::int32_t y) { return GetWheelImagePixel(image, x, y); }
    // A palette screen with the wheel's swatch palette installed, as the
    // colour editor sets it up.
    void UsePaletteScreen() {
        SetSimulatedScreenFormat(8, true);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        BeginPaletteEdit();
        const Handle palette = NewSwatchPalette(kWheelPaletteSize);
        ASSERT_NE(palette, kNoHandle);
        for (std::int32_t i = 0; i < kWheelPaletteSize; ++i) SetSwatchPaletteColor(palette, i, GetWheelBaseColors() + i * 3);
        SetWheelPalette(palette);
        ASSERT_FALSE(IsWheelPaletteActive());  // made, not yet installed
        ASSERT_EQ(InstallSwatchPalette(palette), kWheelPaletteSize);
        ASSERT_TRUE(IsWheelPaletteActive());
    }
    Handle image = kNoHandle;
    bool loadedCurves = false;
};

std::uint32_t Rgb8(const std::uint16_t* rgb) { return (rgb[0] >> 8) << 16 | (rgb[1] >> 8) << 8 | (rgb[2] >> 8); }

TEST_F(ColourWheelTest, APointerPicksHueBySideAndSaturationByDistance) {
    struct Case {
        std::int32_t dx, dy;
        std::uint16_t hue, saturation;
    };
    const std::int32_t R = 40;
    const Case cases[] = {
        {10, 0, 0, 10 * 65535 / R},          // 3 o'clock
        {0, -20, 90 * 65535 / 360, 20 * 65535 / R},  // 12 o'clock
        {-40, 0, 180 * 65535 / 360, 65535},
        {0, 5, 270 * 65535 / 360, 5 * 65535 / R},
        {300, 0, 0, 65535},                  // outside: the rim in that direction
        {0, 0, 90 * 65535 / 360, 0},         // the centre
    };
    for (const Case& c : cases) {
        HsbValue out{};
        ASSERT_TRUE(ColorWheelPointColor(c.dx, c.dy, R, 0x1234, &out));
        EXPECT_EQ(out.hue, c.hue) << c.dx << "," << c.dy;
        EXPECT_EQ(out.saturation, c.saturation) << c.dx << "," << c.dy;
        EXPECT_EQ(out.brightness, 0x1234);
    }
    // A wheel of radius 0 (a control 4 pixels wide) is not tracked.
    HsbValue out{};
    EXPECT_EQ(ColorWheelRadius(4, 9), 0);
    EXPECT_FALSE(ColorWheelPointColor(1, 1, 0, 0, &out));
    EXPECT_EQ(ColorWheelRadius(3, 50), -1);
    EXPECT_EQ(DrawColorWheel(0, kNoHandle, 3, 50, HsbValue{0, 0, 0xFFFF}), kNoHandle);

    // Nor does it carry a marker: its image stays button face, and no marker
    // pixel lands outside an image narrower than the marker.
    image = DrawColorWheel(0, kNoHandle, 100, 100, HsbValue{0, 0, 0xFFFF});
    const std::uint32_t face = Pixel(0, 0);
    for (auto [w, h] : {std::pair{4, 4}, std::pair{4, 30}, std::pair{30, 5}}) {
        Handle tiny = DrawColorWheel(0, kNoHandle, w, h, HsbValue{0x4000, 0xFFFF, 0xFFFF});
        ASSERT_NE(tiny, kNoHandle) << w << "x" << h;
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) EXPECT_EQ(GetWheelImagePixel(tiny, x, y), face) << w << "x" << h << " " << x << "," << y;
        DisposeWheelImage(tiny);
    }
}

TEST_F(ColourWheelTest, HueRunsCounterClockwiseFromThreeOClock) {
    // The marker at the centre leaves the wheel's rim untouched.
    image = DrawColorWheel(0, kNoHandle, 100, 100, HsbValue{0, 0, 0xFFFF});
    ASSERT_NE(image, kNoHandle);
    const std::uint32_t face = GetWheelImagePixel(image, 0, 0);
    auto at = [&](double degrees, double fraction) {
        const double r = 48 * fraction, angle = degrees * M_PI / 180;
        return Pixel(static_cast<std::int32_t>(50 + r * std::cos(angle)), static_cast<std::int32_t>(50 - r * std::sin(angle)));
    };
    for (double degrees : {2.0, 45.0, 92.0, 135.0, 182.0, 272.0, 315.0}) {
        // The pixel's hue is the wheel's angle (sectors of 2.5 degrees).
        const std::uint32_t p = at(degrees, 0.9);
        const std::uint16_t rgb[3] = {std::uint16_t((p >> 16) * 257), std::uint16_t((p >> 8 & 0xFF) * 257),
                                      std::uint16_t((p & 0xFF) * 257)};
        std::uint16_t hsb[3];
        RgbToHsb(rgb, hsb);
        EXPECT_NEAR(hsb[0] * 360.0 / 65536, degrees, 3.0) << degrees;
        EXPECT_GT(hsb[1], 0xD000) << degrees;
    }
    EXPECT_EQ(Pixel(50, 1), face);  // outside the circle (R = 48)
    EXPECT_EQ(Pixel(99, 99), face);

    // Hue 0x4000 puts the marker at 12 o'clock: its pixels are inverted.
    Handle other = DrawColorWheel(0, kNoHandle, 100, 100, HsbValue{0x4000, 0xFFFF, 0xFFFF});
    const std::uint32_t markerTop = GetWheelImagePixel(other, 50, 3), plainTop = Pixel(50, 3);
    EXPECT_EQ(markerTop, ~plainTop & 0xFFFFFFu);
    EXPECT_EQ(GetWheelImagePixel(other, 97, 50), Pixel(97, 50));
    DisposeWheelImage(other);
}

TEST_F(ColourWheelTest, BrightnessRescalesTheCachedColours) {
    image = DrawColorWheel(0, kNoHandle, 60, 60, HsbValue{0, 0, 0xFFFF});
    const std::uint32_t full = Pixel(45, 20);
    Handle same = DrawColorWheel(0, image, 60, 60, HsbValue{0, 0, 0x8000});
    EXPECT_EQ(same, image);  // no rebuild for a brightness change
    const std::uint32_t half = Pixel(45, 20);
    for (int shift : {0, 8, 16}) {
        const std::uint32_t c = (full >> shift) & 0xFF, h = (half >> shift) & 0xFF;
        EXPECT_NEAR(static_cast<double>(h), c * 0x8001 / 65536.0, 1.0) << shift;
    }
    image = DrawColorWheel(0, image, 61, 60, HsbValue{0, 0, 0xFFFF});  // resized: a new image
    EXPECT_EQ(Pixel(60, 30), GetWheelImagePixel(image, 0, 0));  // the extra column is button face
}

// Outside referee: ImageMagick's hsb() at each ring and sector of the wheel.
TEST_F(ColourWheelTest, PixelsAgreeWithImageMagickHsb) {
    if (std::system("convert -version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no ImageMagick";
    image = DrawColorWheel(0, kNoHandle, 200, 200, HsbValue{0, 0, 0xFFFF});
    const std::int32_t R = ColorWheelRadius(200, 200);
    struct Probe {
        std::int32_t a, b;  // right and up of the centre, 1-based
    };
    for (const Probe& p : {Probe{80, 10}, Probe{40, 40}, Probe{5, 60}, Probe{30, 2}, Probe{3, 3}, Probe{60, 60}}) {
        // The point's ring and sector as the wheel defines them (16.16 tangents).
        const std::int64_t d2 = std::int64_t(p.a) * p.a + std::int64_t(p.b) * p.b;
        int k = 1;
        while (k < 64 && std::int64_t(k * R / 64) * (k * R / 64) < d2) ++k;
        int s = 0;
        while (s < 35 && std::int64_t(p.a) * 65536 > std::llround(std::tan((s + 1) * 2.5 * M_PI / 180) * 65536) * p.b) ++s;
        const double hueDegrees = (35 - s) * 2.5, saturation = k * 100.0 / 64;
        char command[160];
        std::snprintf(command, sizeof command, "convert 'xc:hsb(%.4f,%.4f%%,100%%)' -depth 8 -format '%%[hex:p{0,0}]' info:",
                      hueDegrees, saturation);
        FILE* pipe = popen(command, "r");
        ASSERT_NE(pipe, nullptr);
        char hex[32] = {};
        ASSERT_NE(std::fgets(hex, sizeof hex, pipe), nullptr);
        pclose(pipe);
        const std::uint32_t reference = std::stoul(std::string(hex).substr(0, 6), nullptr, 16);
        const std::uint32_t ours = Pixel(100 + p.a - 1, 100 - p.b);
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(double((ours >> shift) & 0xFF), double((reference >> shift) & 0xFF), 2.0)
                << p.a << "," << p.b << " " << hex;
    }
}

TEST_F(ColourWheelTest, APaletteDisplayGetsRingAndSectorIndices) {
    UsePaletteScreen();
    image = DrawColorWheel(0, kNoHandle, 100, 100, HsbValue{0, 0, 0xFFFF});
    ASSERT_NE(image, kNoHandle);
    struct Case {
        std::int32_t x, y;
        std::uint32_t index;
    };
    const Case cases[] = {
        {50, 50, kWheelWhiteIndex}, {0, 0, kWheelFaceIndex}, {95, 49, 0},  {95, 50, 35},  {4, 49, 17},
        {4, 50, 18},                {50, 3, 8},              {49, 3, 9},   {50, 96, 27},  {68, 49, 108 + 0},
        {74, 49, 72},               {81, 49, 36},
    };
    for (const Case& c : cases) EXPECT_EQ(Pixel(c.x, c.y), c.index) << c.x << "," << c.y;
    // The base colours: ring 0 at 5 degrees, white, and a brightness that scales all but the face.
    const std::uint16_t* base = GetWheelBaseColors();
    std::uint16_t hsb[3] = {910, 0xFFFC, 0xFFFF}, rgb[3];
    HsbToRgb(hsb, rgb);
    EXPECT_EQ(Rgb8(base), Rgb8(rgb));
    EXPECT_EQ(base[kWheelWhiteIndex * 3], 0xFFFF);
    // The image's colour table names the program palette's entries the
    // swatch palette took.
    const WheelImage* record = DerefHandleAs<WheelImage>(image);
    for (std::int32_t i = 0; i < kWheelPaletteSize; ++i)
        EXPECT_EQ(record->colourTable[i], GetSwatchPaletteIndex(GetWheelPalette(), i)) << i;
    ScaleWheelPalette(GetWheelPalette(), 0x8000);
    std::uint16_t white[3], face[3];
    CopySwatchPaletteColors(GetWheelPalette(), kWheelWhiteIndex, 1, white);
    CopySwatchPaletteColors(GetWheelPalette(), kWheelFaceIndex, 1, face);
    EXPECT_EQ(white[0] >> 8, 0x80);
    EXPECT_EQ(face[0], base[kWheelFaceIndex * 3]);
    // ... and are animated into the program palette.
    sys::PaletteEntry program[256];
    ASSERT_EQ(sys::GetPaletteEntries(GetProgramPalette(), 0, 256, program), 256);
    EXPECT_EQ(program[GetSwatchPaletteIndex(GetWheelPalette(), kWheelWhiteIndex)].red, 0x80);
}

// The control in a dialog: a drag picks the colour (an item hit), the
// dialog's own setting is an item change; the palette marker follows the brightness.
TEST_F(ColourWheelTest, TheControlTracksThePointerAndNotifiesTheDialog) {
    Rec().answer = [](DialogEventRecord* e) {
        if (e->event == kEventCreateControls) EXPECT_EQ(CreateColorWheelControl(20), 0u);
        return -1;
    };
    const std::uint32_t id = OpenModeless();
    sys::WindowHandle control = sys::GetDialogItem(GetFrameworkSystemWindow(id), 20);
    ASSERT_NE(control, 0);
    PushCurrentWindow(id);
    const sys::Rect client = sys::GetClientRect(control);
    const std::int32_t width = client.right - client.left, height = client.bottom - client.top;
    const std::int32_t R = ColorWheelRadius(width, height);
    ASSERT_GT(R, 4);
    HsbValue set{0, 0, 0xC000};
    Rec().events.clear();
    SetColorWheelColor(20, &set);
    ASSERT_FALSE(Rec().events.empty());
    EXPECT_EQ(Rec().events.back().event, kEventItemChanged);

    // A press right of the centre, beyond the rim.
    const sys::Point centre = sys::ClientToScreen(control, sys::Point{width / 2, height / 2});
    const sys::Point right{centre.x + R + 1, centre.y};
    Rec().events.clear();
    sys::InjectMouseMove(right);
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, right);
    Pump();
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, right);
    Pump();
    HsbValue got{};
    ASSERT_TRUE(GetColorWheelColor(20, &got));
    EXPECT_EQ(got.hue, 0);
    EXPECT_EQ(got.saturation, 0xFFFF);
    EXPECT_EQ(got.brightness, 0xC000);
    bool hit = false;
    for (const EventSeen& e : Rec().events) hit = hit || (e.event == kEventItemHit && e.item == 20);
    EXPECT_TRUE(hit);
    RedrawControlNow(20);
    PopCurrentWindow();
}

TEST_F(ColourWheelTest, APaletteWheelsMarkerIsBlackOnBrightAndWhiteOnDark) {
    UsePaletteScreen();
    Rec().answer = [](DialogEventRecord* e) {
        if (e->event == kEventCreateControls) EXPECT_EQ(CreateColorWheelControl(20), 0u);
        return -1;
    };
    const std::uint32_t id = OpenModeless();
    sys::WindowHandle control = sys::GetDialogItem(GetFrameworkSystemWindow(id), 20);
    ASSERT_NE(control, 0);
    PushCurrentWindow(id);
    const sys::Rect client = sys::GetClientRect(control);
    const std::int32_t cx = (client.right - client.left) / 2, cy = (client.bottom - client.top) / 2;
    RedrawControlNow(20);
    // The marker at the centre, repainted alone, in the colour the brightness asks for.
    for (auto [brightness, colour] : {std::pair{0xC000, 0x000000u}, std::pair{0xBFFF, 0xFFFFFFu}, std::pair{0xFFFF, 0x000000u}}) {
        HsbValue set{0, 0, static_cast<std::uint16_t>(brightness)};
        SetColorWheelColor(20, &set);
        RedrawControlNow(20);
        SetColorWheelColor(20, nullptr);
        ASSERT_EQ(BeginControlDrawing(20), 0u);
        sys::DeviceContext dc = 0;
        ASSERT_EQ(GetControlDrawingDC(20, &dc), 0u);
        EXPECT_EQ(sys::GetPixelColor(dc, cx, cy) & 0xFFFFFFu, colour) << std::hex << brightness;
        EXPECT_EQ(sys::GetPixelColor(dc, cx + 2, cy - 2) & 0xFFFFFFu, colour) << std::hex << brightness;
        // Beside the marker, the wheel's white centre at the brightness, through the program palette.
        const std::uint32_t scale = brightness > 0x7FFF ? brightness + 1u : static_cast<std::uint32_t>(brightness);
        const std::uint32_t grey = (0xFFFFu * scale) >> 24;
        EXPECT_EQ(sys::GetPixelColor(dc, cx + 3, cy) & 0xFFFFFFu, grey << 16 | grey << 8 | grey) << std::hex << brightness;
        EndControlDrawing(20);
    }
    PopCurrentWindow();
}

}  // namespace

// The real program draws a box in Red at 50 % with a Cyan frame: on screen
// in the colours of the document's colour list, and on a monochrome printer
// (output to a one-bit port that is not PostScript) in grey patterns. Both
// pictures are kept beside the test output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "colour/colour_conversion.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/item_services.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/pixel_map.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/spread_painting.h"
#include "system/display/png_writer.h"
#include "system/draw/draw.h"

namespace e2e {
namespace {

std::string OutputPath(const char* name) {
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "colour_drawing";
    fs::create_directories(folder);
    return (folder / name).string();
}

bool Near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -1 || d > 1) return false;
    }
    return true;
}

constexpr Fixed Pt(int points) { return IntToFixed(points); }

class ColourDrawingTest : public ScriptedProgramTest {};

TEST_F(ColourDrawingTest, RedAtHalfWithACyanFrameOnScreenAndOnAMonochromePrinter) {
    ItemRecord* box = nullptr;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([&box] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        ASSERT_NE(window, 0u);
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        box = AllocItemRecord(kItemPlain, true);
        ASSERT_NE(box, nullptr);
        box->kind = kItemPlain;
        box->shape = kShapeRectangle;
        box->geometry.box = {page.top + Pt(72), page.left + Pt(72), page.top + Pt(216), page.left + Pt(288)};
        box->itemNumber = ++CurrentDocument->settings.itemCounter;
        box->backgroundColor = 2;  // Red
        box->backgroundShade = 0x8000;
        box->frameColor = 5;  // Cyan
        box->frameShade = static_cast<std::uint32_t>(kFixedOne);
        box->frameWidth = Pt(8);
        RelinkItemAfter(box, spread);
        sys::InvalidateWindowRect(window, nullptr, false);
        sys::UpdateWindow(window);
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("screen.png")));
    });
    steps.push_back([&box] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        const std::uint16_t cyanInk[4] = {65535, 0, 0, 0};
        std::uint16_t cyan16[3];
        CmykToRgb(cyanInk, cyan16);
        const std::uint32_t halfRed = 0xFF8080;
        const std::uint32_t cyan = static_cast<std::uint32_t>(cyan16[0] >> 8) << 16 |
                                   static_cast<std::uint32_t>(cyan16[1] >> 8) << 8 | (cyan16[2] >> 8);
        sys::Rect client = sys::GetClientRect(window);
        int left = client.right, right = -1, top = client.bottom, bottom = -1, reds = 0, cyans = 0;
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x) {
                const std::uint32_t p = Pixel(window, x, y);
                if (Near(p, halfRed)) {
                    ++reds;
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                } else if (Near(p, cyan)) {
                    ++cyans;
                }
            }
        ASSERT_GT(reds, 100 * 100) << "the box's background in Red at 50 %";
        EXPECT_GT(cyans, 4 * 100) << "its frame in the Cyan of the colour list";
        EXPECT_TRUE(Near(Pixel(window, left - 3, (top + bottom) / 2), cyan)) << "the frame rings the background";

        // The same box on a monochrome printer: a one-bit port, output mode
        // of a printer that is not PostScript.
        ASSERT_TRUE(UseCurrentDocumentPort());
        GraphicsPort* windowPort = CurrentPort();
        ASSERT_NE(windowPort, nullptr);
        GraphicsPort printer{};
        OpenGraphicsPort(&printer);
        const int width = client.right, height = client.bottom;
        sys::BitmapInfoHeader header{};
        header.width = width;
        header.height = -height;
        header.bitCount = 1;
        header.clrUsed = 2;
        sys::RgbQuad colours[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        std::uint8_t* bits = nullptr;
        PixelMapRecord map{};
        map.systemBitmap = sys::NewDibSection(header, colours, sys::kDibRgbColors, nullptr, &bits);
        ASSERT_NE(bits, nullptr);
        const int stride = static_cast<int>(sys::DibRowBytes(width, 1));
        std::memset(bits, 0xFF, static_cast<std::size_t>(stride * height));
        map.baseAddress = bits;
        map.rowBytes = static_cast<std::uint16_t>(stride | kPixelMapFlag);
        map.bounds = {0, 0, static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)};
        map.hResolution = map.vResolution = 72 << 16;
        map.pixelSize = 1;
        map.bitmapDescription = &header;
        SetPortPixelMap(&map);
        SetOutputMode(kOutputSystemPrinting);
        DrawItem(box, false, 0);
        SetOutputMode(kOutputScreen);
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&printer);
        SetCurrentPort(windowPort);
        auto ink = [&](int x, int y) { return ((bits[y * stride + x / 8] >> (7 - x % 8)) & 1) == 0; };
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                std::memset(&rgb[static_cast<std::size_t>((y * width + x) * 3)], ink(x, y) ? 0 : 255, 3);
        EXPECT_TRUE(sys::WritePngRgb(OutputPath("monochrome_printer.png"), rgb.data(), width, height));
        // The printer's page has its own origin: find the box by its ink.
        int l = width, r = -1, t = height, b = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (ink(x, y)) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
        EXPECT_NEAR(r - l, right - left + 16, 4) << "the box and its frame, as wide as on screen";
        EXPECT_NEAR(b - t, bottom - top + 16, 4);
        int inked = 0, inside = 0;
        for (int y = t + 12; y <= b - 12; ++y)
            for (int x = l + 12; x <= r - 12; ++x, ++inside) inked += ink(x, y);
        ASSERT_GT(inside, 0);
        // Half red is a grey of darkness one half: a dither, neither white nor solid.
        EXPECT_GT(inked * 100, inside * 25);
        EXPECT_LT(inked * 100, inside * 75);
        // The full Cyan frame is solid black on the grey ladder.
        for (int x = l + 2; x <= r - 2; ++x)
            for (int y = t; y < t + 6; ++y) ASSERT_TRUE(ink(x, y)) << x << "," << y;
        sys::DeleteDrawingObject(map.systemBitmap);
    });
    RunScript(std::move(steps));
    EXPECT_TRUE(Rec().boxes.empty()) << Rec().boxes.front();
}

}  // namespace
}  // namespace e2e

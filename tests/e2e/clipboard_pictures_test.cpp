// The clipboard window shows another program's picture: a metafile picture
// at 2, 2 in its extent at the screen's resolution (ahead of the other
// formats), a packed bitmap at 2, 2 at its own size (a 24-bit one has no
// colour table), a bitmap at 0, 0; data that cannot be read draws nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "model/view_state.h"
#include "pictures/metafile_import.h"
#include "program_fixture.h"
#include "shell/clipboard_window.h"
#include "shell/command_dispatch.h"
#include "shell/frame_window.h"
#include "system/clipboard/clipboard.h"
#include "system/display/surface.h"
#include "system/draw/draw.h"
#include "system/draw/metafile.h"

namespace e2e {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

std::uint32_t Pixel(sys::WindowHandle window, int x, int y) {
    sys::WindowSurface surface;
    sys::Point origin{};
    if (!sys::GetWindowSurface(window, &surface, &origin)) return 0xFFFFFFFF;
    return sys::GetSurfacePixel(sys::GetTopLevelWindow(window), origin.x + x, origin.y + y);
}

// A packed 24-bit bitmap of one colour, rows bottom-up, no colour table.
std::vector<std::uint8_t> SolidDib(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    sys::BitmapInfoHeader header;
    header.width = width;
    header.height = height;
    header.bitCount = 24;
    const std::uint32_t row = sys::DibRowBytes(width, 24);
    std::vector<std::uint8_t> data(sizeof header + row * height, 0);
    std::memcpy(data.data(), &header, sizeof header);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            std::uint8_t* p = data.data() + sizeof header + y * row + x * 3;
            p[0] = b, p[1] = g, p[2] = r;
        }
    return data;
}

// A metafile picture of a blue rectangle filling its extent, in twips.
std::vector<std::uint8_t> BlueMetafilePicture(std::int32_t width, std::int32_t height) {
    sys::DeviceContext dc = sys::NewMetafileContext();
    const sys::DrawObject brush = sys::NewSolidBrush(0xFF0000);  // blue in the context's byte order
    sys::SelectDrawingObject(dc, brush);
    sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockNullPen));
    sys::DrawRectangle(dc, 0, 0, width + 1, height + 1);
    const std::vector<std::uint8_t> metafile = sys::CloseMetafileContext(dc);
    sys::DeleteDrawingObject(brush);
    ClipboardMetafilePicture head{kMapModeTwips, width, height, 0};
    std::vector<std::uint8_t> data(sizeof head + metafile.size());
    std::memcpy(data.data(), &head, sizeof head);
    std::copy(metafile.begin(), metafile.end(), data.begin() + sizeof head);
    return data;
}

std::string OutputPath(const char* name) {
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "clipboard_pictures";
    fs::create_directories(folder);
    return (folder / name).string();
}

void Offer(std::initializer_list<std::pair<std::uint32_t, std::vector<std::uint8_t>>> formats) {
    ASSERT_TRUE(sys::OpenClipboard(0));
    sys::EmptyClipboard();
    for (const auto& [format, data] : formats) sys::SetClipboardData(format, data.data(), data.size());
    sys::CloseClipboard();
}

class ClipboardPicturesTest : public ProgramTest {};

TEST_F(ClipboardPicturesTest, PicturesOfOtherProgramsAreShown) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        ShowClipboardWindow();
        const sys::WindowHandle shown = GetClipboardWindow();
        ASSERT_NE(shown, 0u);
        const double dpi = static_cast<double>(GetScreenRatio()) / 65536.0 * 72.0;
        auto paint = [&] {
            sys::UpdateWindow(shown);
            EXPECT_EQ(ClipboardContentState, 0) << "another program's copy";
        };

        // A packed bitmap at 2, 2 at its own size.
        Offer({{sys::kClipboardDib, SolidDib(30, 12, 255, 0, 0)}});
        paint();
        EXPECT_EQ(Pixel(shown, 2, 2), kRed);
        EXPECT_EQ(Pixel(shown, 31, 13), kRed);
        EXPECT_EQ(Pixel(shown, 32, 8), kWhite);
        EXPECT_EQ(Pixel(shown, 1, 8), kWhite);
        EXPECT_EQ(Pixel(shown, 10, 14), kWhite);
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("dib.png"));

        // A metafile picture comes first: one inch by half an inch.
        Offer({{sys::kClipboardDib, SolidDib(30, 12, 255, 0, 0)}, {sys::kClipboardMetafilePicture, BlueMetafilePicture(1440, 720)}});
        paint();
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("metafile.png"));
        const int w = static_cast<int>(dpi + 0.5), h = static_cast<int>(dpi / 2 + 0.5);
        EXPECT_EQ(Pixel(shown, 2 + w / 2, 2 + h / 2), kBlue);
        EXPECT_EQ(Pixel(shown, 4, 4), kBlue);
        EXPECT_EQ(Pixel(shown, 2 + w - 2, 2 + h - 2), kBlue);
        EXPECT_EQ(Pixel(shown, 2 + w + 2, 2 + h / 2), kWhite) << "no wider than its extent";
        EXPECT_EQ(Pixel(shown, 2 + w / 2, 2 + h + 2), kWhite);

        // A bitmap at 0, 0.
        sys::BitmapInfoHeader header;
        header.width = 16;
        header.height = 8;
        header.bitCount = 32;
        std::uint8_t* bits = nullptr;
        sys::DrawObject bitmap = sys::NewDibSection(header, nullptr, 0, nullptr, &bits);
        ASSERT_NE(bitmap, 0u);
        ASSERT_NE(bits, nullptr);
        for (int i = 0; i < 16 * 8; i++) std::memcpy(bits + 4 * i, "\x00\xFF\x00\x00", 4);
        std::vector<std::uint8_t> handle(sizeof bitmap);
        std::memcpy(handle.data(), &bitmap, sizeof bitmap);
        Offer({{sys::kClipboardBitmap, handle}});
        paint();
        EXPECT_EQ(Pixel(shown, 0, 0), kGreen);
        EXPECT_EQ(Pixel(shown, 15, 7), kGreen);
        EXPECT_EQ(Pixel(shown, 16, 4), kWhite);

        // Data that cannot be read draws nothing.
        Offer({{sys::kClipboardMetafilePicture, std::vector<std::uint8_t>(40, 0xEE)},
               {sys::kClipboardDib, SolidDib(30, 12, 255, 0, 0)}});
        paint();
        EXPECT_EQ(Pixel(shown, 4, 4), kWhite);
        std::vector<std::uint8_t> shortDib = SolidDib(30, 12, 255, 0, 0);
        shortDib.resize(60);
        Offer({{sys::kClipboardDib, shortDib}});
        paint();
        EXPECT_EQ(Pixel(shown, 4, 4), kWhite);
        Offer({{sys::kClipboardBitmap, std::vector<std::uint8_t>{1, 2}}});
        paint();
        EXPECT_EQ(Pixel(shown, 4, 4), kWhite);
        sys::DeleteDrawingObject(bitmap);
    });
    Rec().onTick = [&steps](int tick) {
        if (static_cast<std::size_t>(tick) <= steps.size()) steps[static_cast<std::size_t>(tick) - 1]();
        else if (static_cast<std::size_t>(tick) == steps.size() + 1)
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    EXPECT_EQ(Run(), 0);
    Rec().onTick = nullptr;
}

// Units per inch by mapping mode; the scalable modes settle their extents.
TEST(MetafileUnits, ByMappingModeWithScalableExtents) {
    struct Case {
        std::int32_t mode, width, height, units, outWidth, outHeight;
    } cases[] = {
        {kMapModeLoMetric, 10, 20, 254, 10, 20},     {kMapModeHiMetric, 10, 20, 2540, 10, 20},
        {kMapModeLoEnglish, 10, 20, 100, 10, 20},    {kMapModeHiEnglish, 10, 20, 1000, 10, 20},
        {kMapModeTwips, 10, 20, 1440, 10, 20},       {kMapModeAnisotropic, 0, 20, 2540, 2540, 2540},
        {kMapModeIsotropic, -100, 50, 2540, 2540, 1270}, {kMapModeAnisotropic, 300, 400, 2540, 300, 400},
    };
    for (const Case& c : cases) {
        std::int32_t w = c.width, h = c.height;
        EXPECT_EQ(MetafileUnitsPerInch(c.mode, &w, &h), c.units) << c.mode;
        EXPECT_EQ(w, c.outWidth) << c.mode;
        EXPECT_EQ(h, c.outHeight) << c.mode;
    }
    EXPECT_EQ(ImportMetafilePicture(nullptr, 0, 1440, 10, 10), kNoHandle);
    const std::uint8_t garbage[30] = {1, 2, 3};
    EXPECT_EQ(ImportMetafilePicture(garbage, sizeof garbage, 1440, 10, 10), kNoHandle);
}

}  // namespace
}  // namespace e2e

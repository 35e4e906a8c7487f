#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics_port.h"
#include "tests/ui/lists/window_fixture.h"
#include "ui/text_utilities.h"

namespace {

class TextUtilitiesTest : public HeadlessWindowTest {
protected:
    void SetUp() override {
        HeadlessWindowTest::SetUp();
        dc_ = sys::NewMemoryContext(0);
        ASSERT_NE(dc_, 0u);
        ASSERT_GT(MeasureTextWidth("...", dc_), 0) << "the context has no font";
    }
    void TearDown() override {
        sys::DeleteContext(dc_);
        HeadlessWindowTest::TearDown();
    }
    std::int32_t W(const char* text) { return MeasureTextWidth(text, dc_); }
    sys::DeviceContext dc_ = 0;
};

TEST_F(TextUtilitiesTest, TruncationFitsEachWidth) {
    const char* text = "Paragraph Style Sheets";
    struct Case {
        std::int32_t width;
        const char* expected;
    } cases[] = {
        {W(text), "Paragraph Style Sheets"},
        {W(text) + 50, "Paragraph Style Sheets"},
        {W("Paragraph ..."), "Paragraph..."},  // no blank before the dots
        {W("P..."), "P..."},
        {W("..."), "..."},
        {W("...") - 1, ""},  // narrower than the ellipsis
        {0, ""},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::strcpy(buffer, text);
        const std::int32_t width = TruncateTextToWidth(buffer, c.width, dc_);
        EXPECT_STREQ(buffer, c.expected) << c.width;
        EXPECT_EQ(width, W(buffer)) << c.width;
        EXPECT_LE(width, c.width);
    }
    // Every width below the full one keeps the longest start that fits.
    const std::string full(text);
    for (std::int32_t width = W("..."); width < W(text); width += 7) {
        char buffer[64];
        std::strcpy(buffer, text);
        TruncateTextToWidth(buffer, width, dc_);
        std::string kept(buffer);
        ASSERT_GE(kept.size(), 3u);
        ASSERT_EQ(kept.substr(kept.size() - 3), "...") << width;
        kept.resize(kept.size() - 3);
        ASSERT_EQ(full.compare(0, kept.size(), kept), 0) << width;
        std::size_t next = kept.size() + 1;
        while (next < full.size() && full[next - 1] == ' ') ++next;
        EXPECT_GT(W((full.substr(0, next) + "...").c_str()), width) << width << " " << buffer;
    }
}

TEST_F(TextUtilitiesTest, PathsLoseLeadingFoldersFirst) {
    const char* path = "/home/anna/Projects/Spring catalogue/cover.vdoc";
    struct Case {
        std::int32_t width;
        const char* expected;
    } cases[] = {
        {W(path), "/home/anna/Projects/Spring catalogue/cover.vdoc"},
        {W(".../anna/Projects/Spring catalogue/cover.vdoc"), ".../anna/Projects/Spring catalogue/cover.vdoc"},
        {W(".../Spring catalogue/cover.vdoc") + 1, ".../Spring catalogue/cover.vdoc"},
        {W(".../cover.vdoc"), ".../cover.vdoc"},
        {W("cover.vdoc"), "cover.vdoc"},
        {W("cove..."), "cove..."},
        {W("...") - 1, ""},
    };
    for (const Case& c : cases) {
        char buffer[128];
        std::strcpy(buffer, path);
        AbbreviatePathToWidth(buffer, c.width, dc_);
        EXPECT_STREQ(buffer, c.expected) << c.width;
    }
}

TEST_F(TextUtilitiesTest, FocusFrameDrawnTwiceLeavesNothingAndRestoresColours) {
    const sys::WindowHandle w = window_;
    const auto dc = static_cast<sys::DeviceContext>(sys::GetWindowDeviceContext(w));
    ASSERT_NE(dc, 0u);
    sys::SetTextColor(dc, 0x0000FF);
    sys::SetBackgroundColor(dc, 0x00FF00);
    const sys::ColorRef before = sys::GetPixelColor(dc, 10, 10);
    DrawXorFocusRect(dc, {10, 10, 60, 40});
    EXPECT_NE(sys::GetPixelColor(dc, 10, 10), before);
    DrawXorFocusRect(dc, {10, 10, 60, 40});
    EXPECT_EQ(sys::GetPixelColor(dc, 10, 10), before);
    EXPECT_EQ(sys::GetTextColor(dc), 0x0000FFu);
    EXPECT_EQ(sys::GetBackgroundColor(dc), 0x00FF00u);
    sys::ReleaseWindowDeviceContext(w, dc);
}

TEST(RectangleUtilities, OffsetAndInset) {
    std::int16_t r[4] = {10, 20, 30, 40};
    EXPECT_EQ(OffsetRectangle(r, 5, -5), 0u);
    EXPECT_EQ(r[0], 15);
    EXPECT_EQ(r[1], 15);
    EXPECT_EQ(r[2], 35);
    EXPECT_EQ(r[3], 35);
    EXPECT_EQ(OffsetRectangle(nullptr, 1, 1), 4u);
    sys::Rect rect{0, 0, 100, 50};
    InsetRectBy(&rect, 10, 5);
    EXPECT_EQ(rect, (sys::Rect{10, 5, 90, 45}));
}

// A bitmap of four black and four white pixels drawn in each transfer mode
// over a background: what each pixel becomes.
TEST_F(TextUtilitiesTest, BitmapsDrawInTheirTransferModes) {
    const std::uint8_t bits[2] = {0x0F, 0x00};  // black, black, black, black, white, ...
    const sys::DrawObject bitmap = sys::NewBitmap(8, 1, 1, 1, bits);
    ASSERT_NE(bitmap, 0u);
    constexpr sys::ColorRef kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0x0000FF;
    struct Case {
        std::int16_t mode;
        sys::ColorRef background, black, white;
    };
    const Case cases[] = {{kTransferCopy, kRed, kBlack, kWhite},
                          {kTransferOr, kRed, kBlack, kRed},
                          {kTransferXor, kWhite, kBlack, kWhite},
                          {kTransferBic, kBlack, kWhite, kBlack}};
    GraphicsPort* previous = CurrentPort();
    for (const Case& c : cases) {
        std::vector<std::uint32_t> pixels(8, 0);
        sys::DeviceContext dc =
            sys::NewSurfaceContext(sys::PixelSurface{reinterpret_cast<std::uint8_t*>(pixels.data()), 8, 1, 32});
        const sys::DrawObject brush = sys::NewSolidBrush(c.background);
        sys::FillRectWithBrush(dc, {0, 0, 8, 1}, brush);
        sys::DeleteDrawingObject(brush);
        GraphicsPort port{};
        port.dc = dc;
        SetCurrentPort(&port);
        EXPECT_EQ(DrawBitmapInRect(sys::Rect{0, 0, 8, 1}, bitmap, c.mode), bitmap);
        EXPECT_EQ(sys::GetPixelColor(dc, 1, 0), c.black) << c.mode;
        EXPECT_EQ(sys::GetPixelColor(dc, 6, 0), c.white) << c.mode;
        if (c.mode == kTransferXor) {
            DrawBitmapInRect(sys::Rect{0, 0, 8, 1}, bitmap, c.mode);  // drawn again: gone
            EXPECT_EQ(sys::GetPixelColor(dc, 1, 0), kWhite);
        }
        SetCurrentPort(previous);
        sys::DeleteContext(dc);
    }
    sys::DeleteDrawingObject(bitmap);
}

}  // namespace

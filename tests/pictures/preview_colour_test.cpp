// A picture's negative, contrast and colour settings on what is drawn: grey
// pictures in the picture colour and shade on the box background, negatives
// of grey, indexed and direct-colour pictures, the high-contrast,
// posterized and custom curves, and the data put back after each drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "../model/model_fixture.h"
#include "colour/builtin_models.h"
#include "colour/colour_list.h"
#include "model/document.h"
#include "model/item_bounds.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_display.h"
#include "pictures/picture_render.h"
#include "pictures/preview_colour.h"
#include "platform/graphics_port.h"
#include "screen_device.h"

namespace {

constexpr PixelFormat kDirect32 = 0x1400 | kFormatDirect | 32;

// A packed 8-bit DIB of one row: pixel x has index `indexes[x]` into the
// table `palette` (0x00RRGGBB entries).
std::vector<std::uint8_t> IndexedDib(const std::vector<std::uint8_t>& indexes, const std::vector<std::uint32_t>& palette) {
    const int width = int(indexes.size());
    const int rowBytes = (width + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + 256 * 4 + std::size_t(rowBytes), 0);
    const std::int32_t fields[] = {40, width, 1};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 8};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint32_t c = i < palette.size() ? palette[i] : 0;
        dib[40 + i * 4] = std::uint8_t(c), dib[41 + i * 4] = std::uint8_t(c >> 8), dib[42 + i * 4] = std::uint8_t(c >> 16);
    }
    std::memcpy(dib.data() + 40 + 1024, indexes.data(), indexes.size());
    return dib;
}

std::vector<std::uint32_t> GreyRamp() {
    std::vector<std::uint32_t> p(256);
    for (std::uint32_t i = 0; i < 256; ++i) p[i] = i * 0x010101u;
    return p;
}

// A packed 24-bit DIB of one row.
std::vector<std::uint8_t> DirectDib(const std::vector<std::uint32_t>& pixels) {
    const int width = int(pixels.size());
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + std::size_t(rowBytes), 0);
    const std::int32_t fields[] = {40, width, 1};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    for (int x = 0; x < width; ++x) {
        std::uint8_t* p = dib.data() + 40 + x * 3;
        p[0] = std::uint8_t(pixels[std::size_t(x)]), p[1] = std::uint8_t(pixels[std::size_t(x)] >> 8),
        p[2] = std::uint8_t(pixels[std::size_t(x)] >> 16);
    }
    return dib;
}

// A packed one-bit DIB whose left half is black and right half white.
std::vector<std::uint8_t> LineArtDib(int width, int height) {
    const int rowBytes = (width + 31) / 32 * 4;
    std::vector<std::uint8_t> dib(40 + 8 + std::size_t(rowBytes * height), 0);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 1};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    dib[44] = dib[45] = dib[46] = 0xFF;  // entry 1 white
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x) dib[48 + std::size_t(y * rowBytes + x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    return dib;
}

std::vector<std::uint8_t> Bytes(Handle h) {
    const auto* p = DerefHandleAs<const std::uint8_t>(h);
    return std::vector<std::uint8_t>(p, p + GetHandleSize(h));
}

class PreviewColourTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
    }
    void TearDown() override {
        for (Handle h : buffers) DisposeOffscreenBuffer(h);
        ModelTest::TearDown();
    }
    PictureBoxRecord* BoxWith(const std::vector<std::uint8_t>& dib, int width, int height = 1) {
        PictureBoxRecord* box =
            AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(100), Pt(100), Pt(400), Pt(400)}));
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeBmp;
        head.boundsBottom = IntToFixed(height);
        head.boundsRight = IntToFixed(width);
        box->pictureRecord = NewPictureFileRecord(head, "/p/colour.bmp");
        ResetPictureFieldsForImport(box);
        box->flags &= static_cast<std::uint16_t>(~0x0001);  // a white background
        box->backgroundColor = kColorWhite;
        box->backgroundShade = std::uint32_t(kFixedOne);
        LoadPictureData(box, 0);
        return box;
    }
    // The picture rendered as shown, one row of 0x00RRGGBB pixels; the data
    // must come out of the drawing as it went in.
    std::vector<std::uint32_t> Shown(PictureBoxRecord* box) {
        const std::vector<std::uint8_t> before = Bytes(box->content);
        Handle buffer = RenderRasterPicture(box, kDirect32, 72, kFixedOne, kFixedOne, kRenderAsShown,
                                            kRequestScreenPreview, 2, nullptr, 0);
        EXPECT_NE(buffer, kNoHandle);
        if (!buffer) return {};
        buffers.push_back(buffer);
        std::int32_t w = 0, h = 0;
        std::vector<std::uint32_t> out;
        EXPECT_TRUE(ReadOffscreenPixels(buffer, &w, &h, &out));
        EXPECT_EQ(Bytes(box->content), before) << "the data is put back after drawing";
        EXPECT_FALSE(IsPreviewColorProcessingApplied());
        return out;
    }
    SpreadRecord* spread = nullptr;
    std::vector<Handle> buffers;
};

TEST_F(PreviewColourTest, AGreyPictureShowsInThePictureColourAndShadeOnTheBackground) {
    const std::vector<std::uint8_t> levels = {0, 64, 128, 255};
    struct Case {
        const char* what;
        ColorId color;
        Fixed shade;
        ColorId background;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        // Black at 100 % on white: the picture as it is.
        {"black on white", kColorBlack, kFixedOne, kColorWhite, {0x000000, 0x404040, 0x808080, 0xFFFFFF}},
        // Red: the darkest level is pure red, white stays white.
        {"red on white", kColorRed, kFixedOne, kColorWhite, {0xFF0000, 0xFF4040, 0xFF8080, 0xFFFFFF}},
        // Black at 50 %: black shows mid grey.
        {"half black", kColorBlack, kFixedOne / 2, kColorWhite, {0x7F7F7F, 0x9F9F9F, 0xBFBFBF, 0xFFFFFF}},
        // On a black background white shows black and black stays black.
        {"black on black", kColorBlack, kFixedOne, kColorBlack, {0x000000, 0x000000, 0x000000, 0x000000}},
    };
    for (const Case& c : cases) {
        PictureBoxRecord* box = BoxWith(IndexedDib(levels, GreyRamp()), 4);
        SetPictureColor(box, c.color);
        SetPictureField(box, picture_fields::kShade, c.shade);
        box->backgroundColor = c.background;
        const std::vector<std::uint32_t> shown = Shown(box);
        ASSERT_EQ(shown.size(), 4u) << c.what;
        for (std::size_t i = 0; i < 4; ++i) {
            // Within one step of 8-bit rounding of the mixed colours.
            for (int shift : {16, 8, 0}) {
                const int got = int((shown[i] >> shift) & 0xFF), want = int((c.expected[i] >> shift) & 0xFF);
                EXPECT_NEAR(got, want, 1) << c.what << " level " << int(levels[i]);
            }
        }
    }
}

TEST_F(PreviewColourTest, NegativesAndContrastCurvesChangeWhatIsShown) {
    const std::vector<std::uint8_t> levels = {0, 100, 200, 255};
    // The picture's own curve, kept at the end of its data: ink v shows 255 - v.
    std::vector<std::uint8_t> custom(256);
    for (int v = 0; v < 256; ++v) custom[std::size_t(v)] = std::uint8_t(255 - v);
    struct Case {
        const char* what;
        bool negative;
        std::uint8_t contrast;
        bool ownCurve;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"negative", true, 0, false, {0xFFFFFF, 0x9B9B9B, 0x373737, 0x000000}},
        // High contrast on ink: ink 0-75 none, 76-255 full (grey 200 has ink 55).
        {"high contrast", false, 1, false, {0x000000, 0x000000, 0xFFFFFF, 0xFFFFFF}},
        // Posterized: ink 255 -> 255, 155 -> 152, 55 -> 50, 0 -> 0.
        {"posterized", false, 2, false, {0x000000, 0x676767, 0xCDCDCD, 0xFFFFFF}},
        {"its own curve", false, 3, true, {0xFFFFFF, 0x9B9B9B, 0x373737, 0x000000}},
    };
    for (const Case& c : cases) {
        PictureBoxRecord* box = BoxWith(IndexedDib(levels, GreyRamp()), 4);
        if (c.ownCurve) {
            std::vector<std::uint8_t> data = Bytes(box->content);
            data.insert(data.end(), custom.begin(), custom.end());
            FreeHandle(box->content);
            ASSERT_EQ(CopyBytesToNewHandle(data.data(), &box->content, std::int32_t(data.size())), 0);
        }
        if (c.negative) box->pictureFlags |= kPictureNegative;
        box->pictureSettings[picture_fields::kContrastKind] = c.contrast;
        const std::vector<std::uint32_t> shown = Shown(box);
        ASSERT_EQ(shown.size(), 4u) << c.what;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(int(shown[i] & 0xFF), int(c.expected[i] & 0xFF), 1) << c.what << " level " << int(levels[i]);
    }
}

TEST_F(PreviewColourTest, ColourPicturesGoNegativeAndTakeCurvesThroughTheirTableOrTheirPixels) {
    const std::vector<std::uint32_t> colours = {0xFF0000, 0x00FF80, 0x204060};
    // Indexed colour: the colour table is processed.
    PictureBoxRecord* indexed = BoxWith(IndexedDib({0, 1, 2}, colours), 3);
    indexed->pictureFlags |= kPictureNegative;
    std::vector<std::uint32_t> shown = Shown(indexed);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], 0x00FFFFu);
    EXPECT_EQ(shown[1], 0xFF007Fu);
    EXPECT_EQ(shown[2], 0xDFBF9Fu);
    // Direct colour: every row is processed and the data put back.
    PictureBoxRecord* direct = BoxWith(DirectDib(colours), 3);
    direct->pictureFlags |= kPictureNegative;
    shown = Shown(direct);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], 0x00FFFFu);
    EXPECT_EQ(shown[2], 0xDFBF9Fu);
    // High contrast on red, green and blue: each component 0 or 255.
    PictureBoxRecord* curves = BoxWith(DirectDib(colours), 3);
    curves->pictureSettings[picture_fields::kContrastKind] = 1;
    curves->pictureSettings[picture_fields::kContrastModel] = 1;
    shown = Shown(curves);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1], 0x00FFFFu);
    EXPECT_EQ(shown[2], 0x0000FFu) << "0x20 and 0x40 are below 76, 0x60 is 96";
    // On hue, saturation and brightness (the colour pictures' default):
    // pure red keeps its hue and stays full.
    curves->pictureSettings[picture_fields::kContrastModel] = 0;
    shown = Shown(curves);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], 0xFF0000u);
    // Curves given on cyan, magenta and yellow act on the inks.
    curves->pictureSettings[picture_fields::kContrastModel] = 2;
    shown = Shown(curves);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1], 0x00FF00u) << "only green has no ink";
    EXPECT_EQ(shown[2], 0x000000u) << "inks 0xDF, 0xBF and 0x9F are all above 75: full ink";
}

TEST_F(PreviewColourTest, TheStepTablesFollowTheirRules) {
    // The colourise table of red on white: level 0 white, level 255 red.
    const std::uint16_t red[3] = {0xFFFF, 0, 0}, white[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    PixelStep step{};
    ASSERT_EQ(BuildColorizeStep(kModelRgb, red, white, true, &step), 0);
    const auto* t = DerefHandleAs<const std::uint8_t>(step.table);
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[1], 255);
    EXPECT_EQ(t[2], 255);
    EXPECT_EQ(t[255 * 3], 255);
    EXPECT_EQ(t[255 * 3 + 1], 0);
    EXPECT_EQ(t[255 * 3 + 2], 0);
    FreeHandle(step.table);
    ASSERT_EQ(BuildColorizeStep(kModelRgb, red, white, false, &step), 0);
    EXPECT_EQ(DerefHandleAs<const std::uint8_t>(step.table)[1], 0) << "not inverted: the picture colour first";
    FreeHandle(step.table);

    PictureBoxRecord* box = BoxWith(IndexedDib({0}, GreyRamp()), 1);
    EXPECT_EQ(BuildContrastTable(box, &step), -192) << "no contrast";
    EXPECT_EQ(AddNegativeStep(box, &step), -192);
    box->pictureSettings[picture_fields::kContrastKind] = 2;
    ASSERT_EQ(BuildContrastTable(box, &step), 0);
    EXPECT_EQ(step.model, kModelGray);
    t = DerefHandleAs<const std::uint8_t>(step.table);
    const int posterized[][2] = {{25, 0}, {26, 50}, {75, 50}, {76, 102}, {127, 102}, {128, 152}, {178, 204}, {228, 255}};
    for (const auto& p : posterized) EXPECT_EQ(t[p[0]], p[1]) << p[0];
    FreeHandle(step.table);
    box->pictureFlags |= kPictureNegative;
    EXPECT_EQ(AddNegativeStep(box, &step), 0);
    EXPECT_EQ(step.kind, 4u);
}

TEST_F(PreviewColourTest, AGreyPictureOnScreenShowsItsPictureColour) {
    PictureBoxRecord* box = BoxWith(IndexedDib({0, 0, 0, 0}, GreyRamp()), 4);
    SetPictureColor(box, kColorRed);
    ShortRect r;
    ComputePictureScreenRect(box, &r, CurrentDocument->settings.viewScale);
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    Handle buffer = BeginOffscreenPort(kDirect32, kNoHandle, PackPoint(std::int16_t(r.left), std::int16_t(r.top)),
                                       PackPoint(std::int16_t(r.right), std::int16_t(r.bottom)), 0, &white);
    ASSERT_NE(buffer, kNoHandle);
    buffers.push_back(buffer);
    SelectOffscreenBuffer(buffer);
    DrawOnScreen(box);
    EndOffscreenPort();
    std::int32_t w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(ReadOffscreenPixels(buffer, &w, &h, &pixels));
    ASSERT_GT(w * h, 0);
    EXPECT_EQ(pixels[std::size_t(w) / 2], 0xFF0000u) << "black in the picture shows red";
}

TEST_F(PreviewColourTest, LineArtShowsInThePictureColourAndItsWhiteShowsWhatIsBelow) {
    struct Case {
        const char* what;
        int width, height;
        bool preview;  // shown from a screen preview
        bool turned;
    } cases[] = {{"from its preview", 16, 4, true, false},
                 // Line art is previewed in one bit, no larger than its data.
                 {"from its one-bit preview", 400, 200, true, false},
                 {"flipped, from its turned preview", 16, 4, true, true}};
    for (const Case& c : cases) {
        PictureBoxRecord* box = BoxWith(LineArtDib(c.width, c.height), c.width, c.height);
        SetPictureFrameField(box, ShortRect{0, 0, std::int16_t(c.width), std::int16_t(c.height)});
        if (c.turned) {
            // Flipped about its origin: moved into the box.
            box->itemFlags |= kItemFlipHorizontal;
            SetPictureField(box, picture_fields::kOffsetH, IntToFixed(50));
        }
        // The second row of the box's first 300 pixels and the 50 before
        // them, drawn over green.
        auto row = [&]() {
            ShortRect r;
            GetBoxContentScreenRect(box, &r, false);
            const RGBColor green{0, 0xFFFF, 0};
            Handle buffer = BeginOffscreenPort(kDirect32, kNoHandle, PackPoint(std::int16_t(r.left - 50), r.top),
                                               PackPoint(std::int16_t(r.left + 300), std::int16_t(r.top + 4)), 0, &green);
            EXPECT_NE(buffer, kNoHandle);
            if (!buffer) return std::vector<std::uint32_t>(350);
            buffers.push_back(buffer);
            SelectOffscreenBuffer(buffer);
            const std::vector<std::uint8_t> before = Bytes(box->content);
            DrawOnScreen(box);
            EndOffscreenPort();
            EXPECT_EQ(Bytes(box->content), before) << c.what << ": the data is left as it was";
            std::int32_t w = 0, h = 0;
            std::vector<std::uint32_t> pixels;
            EXPECT_TRUE(ReadOffscreenPixels(buffer, &w, &h, &pixels));
            return std::vector<std::uint32_t>(pixels.begin() + w, pixels.begin() + 2 * w);
        };
        auto count = [](const std::vector<std::uint32_t>& pixels, std::uint32_t colour) {
            return std::count(pixels.begin(), pixels.end(), colour);
        };
        const int blackHalf = std::min(c.width, 300) - std::max(0, std::min(c.width, 300) - c.width / 2);
        SetPictureColor(box, kColorRed);
        std::vector<std::uint32_t> shown = row();
        EXPECT_EQ(HasScreenPreview(box), c.preview) << c.what;
        EXPECT_EQ(count(shown, 0xFF0000u), blackHalf) << c.what << ": black shows red";
        EXPECT_EQ(count(shown, 0x00FF00u), 350 - blackHalf) << c.what << ": white shows what lies below";
        if (!c.turned) {
            EXPECT_EQ(shown[51], 0xFF0000u) << c.what << ": the black half on the left";
        }
        // A new colour shows at once, the preview kept as it is.
        SetPictureColor(box, kColorBlue);
        InvalidatePictureCaches(box, kPictureChangeColor);
        EXPECT_EQ(count(row(), 0x0000FFu), blackHalf) << c.what;
    }
}

}  // namespace

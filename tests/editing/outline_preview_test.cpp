// The outline panes' preview: where the content is fitted, and the bars of
// sample text that flow around the runaround area.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../model/item_document_test.h"
#include "editing/outline_preview.h"
#include "model/geometry_snapshot.h"
#include "model/outline_settings.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "platform/offscreen.h"
#include "system/draw/draw.h"

namespace {

constexpr ShortRect kPreview{0, 0, 100, 40};  // left, top, right, bottom

TEST(OutlinePreviewBars, NoAreaGivesFullWidthBarsInEveryWholeRow) {
    const std::vector<sys::DrawRect> bars = SampleTextBars(kPreview, 0);
    ASSERT_EQ(bars.size(), 5u);  // 40 / 8 rows
    for (std::size_t row = 0; row < bars.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(bars[row].left, 1);
        EXPECT_EQ(bars[row].right, 100);
        EXPECT_EQ(bars[row].top, std::int32_t(row * 8 + 3));
        EXPECT_EQ(bars[row].bottom, std::int32_t(row * 8 + 8));
    }
    EXPECT_EQ(SampleTextBars({0, 0, 100, 7}, 0).size(), 0u) << "a row shorter than 8 pixels has no bar";
}

TEST(OutlinePreviewBars, BarsStopAtTheAreaAndRunsOfFourPixelsStayEmpty) {
    struct Case {
        std::int32_t areaLeft, areaRight;
        std::vector<std::pair<std::int32_t, std::int32_t>> bars;  // left, right of the first row's bars
    };
    const Case cases[] = {
        // A free run of 4 pixels (1 to 4) is left empty.
        {5, 50, {{50, 100}}},
        // 5 pixels (1 to 5) are filled.
        {6, 50, {{1, 6}, {50, 100}}},
        // The next run starts 2 pixels after a run ends, past a thin area.
        {20, 21, {{1, 20}, {22, 100}}},
        // Up to the right edge: nothing after the area.
        {30, 100, {{1, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.areaLeft);
        const sys::DrawObject area = sys::NewRectRegion(c.areaLeft, 0, c.areaRight, 8);
        std::vector<std::pair<std::int32_t, std::int32_t>> first;
        for (const sys::DrawRect& bar : SampleTextBars(kPreview, area))
            if (bar.top == 3) first.push_back({bar.left, bar.right});
        EXPECT_EQ(first, c.bars);
        sys::DeleteDrawingObject(area);
    }
}

TEST(OutlinePreviewFit, ContentIsScaledCentredAndGivenItsMargin) {
    ShortRect out{};
    // 50 x 20 content in 100 x 40: scale 2, less a quarter: 75 x 30.
    ASSERT_TRUE(FitPreviewContent({0, 0, IntToFixed(20), IntToFixed(50)}, kPreview, false, &out));
    EXPECT_EQ(out, (ShortRect{12, 5, 87, 35}));
    // With a picture, an eighth: 88 x 35.
    ASSERT_TRUE(FitPreviewContent({0, 0, IntToFixed(20), IntToFixed(50)}, kPreview, true, &out));
    EXPECT_EQ(out.right - out.left, 88);
    EXPECT_EQ(out.bottom - out.top, 35);
}

TEST(OutlinePreviewFit, ContentWithoutWidthOrHeightHasNoFit) {
    ShortRect out{};
    EXPECT_FALSE(FitPreviewContent({0, 0, IntToFixed(20), 0}, kPreview, false, &out));
    EXPECT_FALSE(FitPreviewContent({IntToFixed(5), 0, IntToFixed(5), IntToFixed(30)}, kPreview, false, &out));
}

// A picture box holding a 100 x 50 picture, red on the left, blue on the
// right, as the Modify dialog's scratch item.
class OutlinePreviewPictureTest : public ItemDocumentTest {
protected:
    void SetUp() override {
        ItemDocumentTest::SetUp();
        box = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(100), Pt(100), Pt(150), Pt(200)}));
        constexpr int kWidth = 100, kHeight = 50, kRowBytes = kWidth * 3;
        std::vector<std::uint8_t> dib(40 + kRowBytes * kHeight, 0);
        const std::int32_t fields[] = {40, kWidth, kHeight};
        std::memcpy(dib.data(), fields, sizeof fields);
        const std::uint16_t planesBits[] = {1, 24};
        std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) dib[40 + y * kRowBytes + x * 3 + (x < kWidth / 2 ? 2 : 0)] = 0xFF;
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeBmp;
        head.boundsBottom = IntToFixed(kHeight);
        head.boundsRight = IntToFixed(kWidth);
        box->pictureRecord = NewPictureFileRecord(head, "/p/halves.bmp");
        ResetPictureFieldsForImport(box);
        LoadPictureData(box, 0);
        ToolScratchItem = box;
    }
    void TearDown() override {
        ToolScratchItem = nullptr;
        ItemDocumentTest::TearDown();
    }
    // The preview drawn into a 120 x 80 white surface.
    std::vector<sys::ColorRef> Draw(bool clipping) {
        Handle surface = NewOffscreenBuffer(0x1400 | kFormatDirect | 32, PackPoint(0, 0), PackPoint(120, 80), 0, kNoHandle,
                                            true, -1, nullptr);
        PixelMapRecord* map = LockOffscreenBuffer(surface);
        sys::DeviceContext dc = sys::NewMemoryContext(0);
        const sys::DrawObject previous = sys::SelectDrawingObject(dc, map->systemBitmap);
        DrawOutlinePreview(kNoHandle, {0, 0, 120, 80}, dc, clipping);
        std::vector<sys::ColorRef> row;
        for (int x = 0; x < 120; ++x) row.push_back(sys::GetPixelColor(dc, x, 40));
        sys::SelectDrawingObject(dc, previous);
        sys::DeleteContext(dc);
        UnlockOffscreenBuffer(surface);
        DisposeOffscreenBuffer(surface);
        return row;
    }
    PictureBoxRecord* box = nullptr;
};

TEST_F(OutlinePreviewPictureTest, TheClippingPreviewShowsThePictureInItsFittedRectangle) {
    OutlineSettings clip = GetClippingSettings(box);
    clip.type = kOutlineItem;
    SetClippingSettings(box, clip);
    const std::vector<sys::ColorRef> row = Draw(true);
    // 100 x 50 in 120 x 80: scale 1.2, less an eighth, 105 wide, centred.
    constexpr sys::ColorRef kRed = 0x0000FF, kBlue = 0xFF0000;
    EXPECT_EQ(row[30], kRed);
    EXPECT_EQ(row[90], kBlue);
    EXPECT_NE(row[3], kRed) << "outside the fitted rectangle";
    EXPECT_NE(row[116], kBlue);
}

}  // namespace

namespace {

TEST_F(OutlinePreviewPictureTest, TheRunaroundPreviewShowsThePictureWithinItsClippingUnderTheText) {
    // Clipped to the picture's left half: the blue half is not shown.
    OutlineSettings clip = GetClippingSettings(box);
    clip.type = kOutlinePictureBounds;
    clip.path = NewRectPath({0, 0, IntToFixed(50), IntToFixed(50)});
    SetClippingSettings(box, clip);
    OutlineSettings runaround = GetRunaroundSettings(box);
    runaround.type = kOutlineItem;
    SetRunaroundSettings(box, runaround);
    const std::vector<sys::ColorRef> row = Draw(false);
    constexpr sys::ColorRef kRed = 0x0000FF, kBlue = 0xFF0000;
    EXPECT_EQ(row[30], kRed);
    EXPECT_NE(row[90], kBlue) << "outside the clipping";
}

}  // namespace

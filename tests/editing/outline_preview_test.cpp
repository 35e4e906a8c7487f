// The outline panes' preview: where the content is fitted, and the bars of
// sample text that flow around the runaround area.
#include <gtest/gtest.h>

#include <vector>

#include "editing/outline_preview.h"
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

}  // namespace

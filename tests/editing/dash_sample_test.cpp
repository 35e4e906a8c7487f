// The samples of the dash and stripe styles that the line style lists show:
// a solid line, a dash pattern cut into pieces, a pattern whose gaps are too
// narrow to see drawn solid, and stripes as bands of their shares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/program_resources.h"
#include "editing/dash_sample.h"
#include "geometry/stroke/dash_stripe.h"
#include "platform/memory.h"
#include "system/draw/draw.h"

namespace {

constexpr int kWidth = 200, kHeight = 20;

struct Canvas {
    sys::DeviceContext dc = 0;
    sys::DrawObject bitmap = 0, old = 0;
    std::uint8_t* bits = nullptr;
    Canvas() {
        dc = sys::NewMemoryContext(0);
        sys::BitmapInfoHeader header;
        header.width = kWidth;
        header.height = -kHeight;
        header.bitCount = 32;
        bitmap = sys::NewDibSection(header, nullptr, sys::kDibRgbColors, nullptr, &bits);
        old = sys::SelectDrawingObject(dc, bitmap);
        // Grey, so that the sample's own white background shows.
        const sys::DrawObject grey = sys::NewSolidBrush(sys::MakeColorRef(128, 128, 128));
        sys::FillRectWithBrush(dc, {0, 0, kWidth, kHeight}, grey);
        sys::DeleteDrawingObject(grey);
    }
    ~Canvas() {
        sys::SelectDrawingObject(dc, old);
        sys::DeleteContext(dc);
        sys::DeleteDrawingObject(bitmap);
    }
    bool Black(int x, int y) const { return sys::GetPixelColor(dc, x, y) == 0; }
    // A row or a column as text, '#' for black.
    std::string Row(int y) const {
        std::string row;
        for (int x = 0; x < kWidth; ++x) row += Black(x, y) ? '#' : '.';
        return row;
    }
    std::string Column(int x) const {
        std::string column;
        for (int y = 0; y < kHeight; ++y) column += Black(x, y) ? '#' : '.';
        return column;
    }
};

// The runs of black in a line of pixels.
int BlackRuns(const std::string& line) {
    int runs = 0;
    for (std::size_t i = 0; i < line.size(); ++i) runs += line[i] == '#' && (i == 0 || line[i - 1] != '#');
    return runs;
}

DashStyleRecord DefaultStyle(const char* name) {
    DashStyleRecord found{};
    const Handle list = test_resources::DefaultDashStyles();
    for (int i = 0; i < CountDashStyles(list); ++i) {
        DashStyleRecord record{};
        if (GetDashStyleAt(i, &record, list) && std::string(record.name) == name) found = record;
    }
    FreeHandle(list);
    EXPECT_EQ(std::string(found.name), name);
    return found;
}

TEST(DashSampleTest, DashesAreCutIntoPiecesAlongTheMiddleAndNarrowGapsDrawSolid) {
    const struct {
        DashStyleRecord record;
        int runs;  // black runs along the middle; 1 is solid
        const char* what;
    } cases[] = {
        {DefaultStyle("Solid"), 1, "solid"},
        {DefaultStyle("Dotted"), 8, "15 pt of ink, 10 pt of gap at 5 pt: 190 pixels hold 7.6 patterns"},
        {DefaultStyle("Dash Dot"), 7, "30 pt dash, 10 pt gap, 5 pt dot, 10 pt gap: three patterns and a dash"},
    };
    for (const auto& c : cases) {
        Canvas canvas;
        DrawDashStyleSample(canvas.dc, {0, 0, kWidth, kHeight}, c.record, kDashSampleWidth);
        const std::string middle = canvas.Row(kHeight / 2);
        SCOPED_TRACE(std::string(c.what) + "\n" + middle);
        EXPECT_FALSE(canvas.Black(2, kHeight / 2)) << "5 pixels are left at either end";
        EXPECT_FALSE(canvas.Black(kWidth - 3, kHeight / 2));
        EXPECT_TRUE(canvas.Black(6, kHeight / 2)) << "the first piece is ink";
        EXPECT_EQ(canvas.Column(8), std::string(8, '.') + "#####" + std::string(7, '.')) << "5 points wide, centred";
        EXPECT_EQ(sys::GetPixelColor(canvas.dc, 0, 0), sys::MakeColorRef(255, 255, 255)) << "on white";
        EXPECT_EQ(BlackRuns(middle), c.runs);
    }
    // The same pattern with gaps under 1.5 points is one line.
    DashStyleRecord fine = DefaultStyle("Dotted");
    fine.proportional = 0;
    fine.patternLength = 2 * kFixedOne;
    fine.segments[0] = fine.segments[1] = kFixedOne;
    Canvas canvas;
    DrawDashStyleSample(canvas.dc, {0, 0, kWidth, kHeight}, fine, kDashSampleWidth);
    EXPECT_EQ(BlackRuns(canvas.Row(kHeight / 2)), 1) << canvas.Row(kHeight / 2);
}

TEST(DashSampleTest, StripesAreBandsOfTheirSharesOfTheWidth) {
    const struct {
        const char* name;
        std::string column;  // x = 100, top to bottom
    } cases[] = {
        // 10 pixels centred in 20: shares of a third each.
        {"Double", ".....###....###....."},
        // The innermost (last) share is the lowest band.
        {"Thin-Thick", ".....##...#####....."},
        {"Thick-Thin", ".....#####...##....."},
    };
    for (const auto& c : cases) {
        Canvas canvas;
        DrawDashStyleSample(canvas.dc, {0, 0, kWidth, kHeight}, DefaultStyle(c.name), 10 * kFixedOne);
        EXPECT_EQ(canvas.Column(100), c.column) << c.name;
        EXPECT_FALSE(canvas.Black(1, kHeight / 2)) << c.name << ": inset by 3 pixels";
        EXPECT_TRUE(canvas.Black(3, 13)) << c.name;
    }
}

}  // namespace

// Marker glyphs in list cells: the arrows with their marks, the half
// triangles, and the "tarr" cell that draws and measures them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editing/marker_glyphs.h"
#include "system/draw/draw.h"
#include "ui/cell_list.h"
#include "ui/framework_errors.h"

namespace {

struct Canvas {
    sys::DeviceContext dc = 0;
    sys::DrawObject bitmap = 0, old = 0, oldPen = 0;
    std::uint8_t* bits = nullptr;
    int w, h;
    Canvas(int width, int height) : w(width), h(height) {
        dc = sys::NewMemoryContext(0);
        sys::BitmapInfoHeader header;
        header.width = w;
        header.height = -h;
        header.bitCount = 32;
        bitmap = sys::NewDibSection(header, nullptr, sys::kDibRgbColors, nullptr, &bits);
        old = sys::SelectDrawingObject(dc, bitmap);
        sys::FillRectWithBrush(dc, {0, 0, w, h}, sys::GetStockDrawingObject(sys::kStockWhiteBrush));
        oldPen = sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockBlackPen));
    }
    ~Canvas() {
        sys::SelectDrawingObject(dc, oldPen);
        sys::SelectDrawingObject(dc, old);
        sys::DeleteContext(dc);
        sys::DeleteDrawingObject(bitmap);
    }
    bool Black(int x, int y) const { return sys::GetPixelColor(dc, x, y) == 0; }
    int CountBlack() const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) n += Black(x, y);
        return n;
    }
    // The rows as text, '#' for black, for readable failures.
    std::string Picture() const {
        std::string out;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) out += Black(x, y) ? '#' : '.';
            out += '\n';
        }
        return out;
    }
};

TEST(MarkerGlyphs, ArrowsCarryTheirMarks) {
    // A 10-pixel cell: u = 1, so the shaft runs from row 1 to row 7 at
    // column 4 and the mark row is 1.
    struct Case {
        std::int16_t kind, variant;
        std::vector<std::pair<int, int>> marked, clear;
    };
    const Case cases[] = {
        {0, 0, {{5, 1}, {6, 1}}, {{2, 1}, {3, 1}}},
        {1, 0, {}, {{5, 1}, {6, 1}, {2, 1}, {3, 1}}},
        {2, 0, {{3, 1}, {2, 1}}, {{5, 1}, {6, 1}}},
        {3, 1, {{7, 1}}, {{5, 1}, {6, 1}}},
        {3, 0, {{7, 1}}, {{7, 2}}},           // variant below 1: the dot
        {4, 0, {{7, 1}, {7, 2}, {6, 3}}, {}},  // the comma
        {5, 0, {{6, 1}, {8, 3}, {6, 3}}, {}},  // the slash with its dots
    };
    for (const Case& c : cases) {
        Canvas canvas(12, 10);
        DrawMarkerGlyph(canvas.dc, 0, 0, 12, 10, c.kind, c.variant);
        SCOPED_TRACE("kind " + std::to_string(c.kind) + "\n" + canvas.Picture());
        for (int y = 1; y < 8; ++y) EXPECT_TRUE(canvas.Black(4, y)) << "shaft row " << y;
        for (auto [x, y] : c.marked) EXPECT_TRUE(canvas.Black(x, y)) << x << "," << y;
        for (auto [x, y] : c.clear) EXPECT_FALSE(canvas.Black(x, y)) << x << "," << y;
    }
}

TEST(MarkerGlyphs, TrianglesAndUnknownKinds) {
    // A 9-pixel-high cell: n = 4 rows in each half.
    Canvas lower(20, 9);
    DrawMarkerGlyph(lower.dc, 0, 0, 20, 9, 100, 0);
    EXPECT_EQ(lower.CountBlack(), 4 + 3 + 2 + 1) << lower.Picture();
    EXPECT_TRUE(lower.Black(16, 5));
    EXPECT_TRUE(lower.Black(19, 5));
    EXPECT_TRUE(lower.Black(16, 8));
    EXPECT_FALSE(lower.Black(17, 8));

    Canvas upper(20, 9);
    DrawMarkerGlyph(upper.dc, 0, 0, 20, 9, 101, 0);
    EXPECT_EQ(upper.CountBlack(), 1 + 2 + 3 + 4) << upper.Picture();
    EXPECT_TRUE(upper.Black(16, 0));
    EXPECT_FALSE(upper.Black(17, 0));

    Canvas left(20, 9);
    DrawMarkerGlyph(left.dc, 0, 0, 20, 9, 102, 0);
    EXPECT_TRUE(left.Black(0, 4)) << "the point of the triangle\n" << left.Picture();
    EXPECT_TRUE(left.Black(3, 1));
    EXPECT_FALSE(left.Black(2, 1));
    EXPECT_TRUE(left.Black(3, 7));
    EXPECT_EQ(left.CountBlack(), (1 + 2 + 3) + 4 + (3 + 2 + 1));

    for (std::int16_t kind : {6, 99, 103, -1}) {
        Canvas none(20, 10);
        DrawMarkerGlyph(none.dc, 0, 0, 20, 10, kind, 0);
        EXPECT_EQ(none.CountBlack(), 0) << "kind " << kind;
    }
}

TEST(MarkerGlyphs, TheCellMeasuresTenByTenAndDrawsItsKind) {
    ASSERT_EQ(InitCellLists(), kFrameworkOk);
    ASSERT_EQ(RegisterMarkerGlyphCells(), kFrameworkOk);
    EXPECT_EQ(FindCellKind(kCellLineSample), &MarkerGlyphCellProc);

    CellList cells = kNoHandle;
    ASSERT_EQ(NewControlList(&cells), kFrameworkOk);
    const std::int16_t kind = 0;
    ASSERT_EQ(AddCustomCell(cells, kPositionLast, kCellLineSample, 0, &kind, sizeof kind), kFrameworkOk);
    std::int32_t width = 0, height = 0;
    ASSERT_EQ(MeasureCellList(cells, 0, &width, &height), kFrameworkOk);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 10);

    const std::int16_t nothing = 50;
    ASSERT_EQ(SetCustomCellData(cells, 0, &nothing, sizeof nothing), kFrameworkOk);
    {
        Canvas canvas(10, 10);
        ASSERT_EQ(DrawCellList(cells, canvas.dc, 0, 0, 10, 10), kFrameworkOk);
        EXPECT_EQ(canvas.CountBlack(), 0) << "kind 50 draws nothing";
    }
    const std::int16_t bar = 0;
    ASSERT_EQ(SetCustomCellData(cells, 0, &bar, sizeof bar), kFrameworkOk);
    {
        Canvas canvas(10, 10);
        ASSERT_EQ(DrawCellList(cells, canvas.dc, 0, 0, 10, 10), kFrameworkOk);
        EXPECT_GT(canvas.CountBlack(), 0) << canvas.Picture();
    }
    const std::uint8_t tooMuch[16] = {};
    EXPECT_EQ(SetCustomCellData(cells, 0, tooMuch, sizeof tooMuch), kFrameworkBadArgument)
        << "a cell's data keeps its size";
    EXPECT_EQ(SetCustomCellData(cells, 1, &bar, sizeof bar), kFrameworkIndexOutOfRange);
    DisposeCellList(cells);
    DisposeCellLists();
}

}  // namespace

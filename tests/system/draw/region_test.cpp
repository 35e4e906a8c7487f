// Regions: combinations and their kinds, queries, the stored form, and
// painting and clipping through them.
#include <vector>

#include "draw_fixture.h"

using namespace drawtest;
using namespace sys;

namespace {

struct CombineCase {
    int mode;
    int kind;
    std::vector<DrawRect> rects;
};

TEST(Regions, CombinationsGiveTheirAreasAndKinds) {
    const std::vector<CombineCase> cases = {
        {kCombineAnd, kRegionSimple, {{5, 5, 10, 10}}},
        {kCombineOr, kRegionComplex, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
        {kCombineXor, kRegionComplex, {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}},
        {kCombineDiff, kRegionComplex, {{0, 0, 10, 5}, {0, 5, 5, 10}}},
        {kCombineCopy, kRegionSimple, {{0, 0, 10, 10}}},
    };
    for (const auto& c : cases) {
        DrawObject a = NewRectRegion(0, 0, 10, 10), b = NewRectRegion(5, 5, 15, 15), d = NewRectRegion(0, 0, 0, 0);
        EXPECT_EQ(CombineRegions(d, a, b, c.mode), c.kind) << "mode " << c.mode;
        EXPECT_EQ(RegionRectangles(d), c.rects) << "mode " << c.mode;
        DeleteDrawingObject(a);
        DeleteDrawingObject(b);
        DeleteDrawingObject(d);
    }
}

TEST(Regions, EmptyResultsAndErrors) {
    DrawObject a = NewRectRegion(0, 0, 10, 10), b = NewRectRegion(20, 20, 30, 30), d = NewRectRegion(0, 0, 1, 1);
    EXPECT_EQ(CombineRegions(d, a, b, kCombineAnd), kRegionNull);
    EXPECT_EQ(CombineRegions(d, a, a, kCombineDiff), kRegionNull);
    EXPECT_EQ(CombineRegions(d, a, 0, kCombineOr), kRegionError);
    EXPECT_EQ(CombineRegions(d, a, b, 9), kRegionError);
    EXPECT_EQ(CombineRegions(d, a, 0, kCombineCopy), kRegionSimple);
    DrawRect r;
    EXPECT_EQ(GetRegionBounds(0, &r), kRegionError);
    DeleteDrawingObject(a);
    DeleteDrawingObject(b);
    DeleteDrawingObject(d);
}

TEST(Regions, CombiningTouchingPiecesCoalescesBands) {
    DrawObject a = NewRectRegion(0, 0, 10, 5), b = NewRectRegion(0, 5, 10, 10), c = NewRectRegion(10, 0, 20, 10);
    DrawObject d = NewRectRegion(0, 0, 0, 0);
    CombineRegions(d, a, b, kCombineOr);
    CombineRegions(d, d, c, kCombineOr);
    EXPECT_EQ(RegionRectangles(d), std::vector<DrawRect>({{0, 0, 20, 10}}));
    DrawObject whole = NewRectRegion(0, 0, 20, 10);
    EXPECT_TRUE(RegionsEqual(d, whole));
    for (DrawObject o : {a, b, c, d, whole}) DeleteDrawingObject(o);
}

TEST(Regions, QueriesAndOffset) {
    const DrawPoint tri[] = {{0, 0}, {10, 0}, {0, 10}};
    DrawObject r = NewPolygonRegion(tri, 3, kFillAlternate);
    EXPECT_TRUE(PointInRegion(r, 1, 1));
    EXPECT_FALSE(PointInRegion(r, 9, 9));
    EXPECT_TRUE(RectInRegion(r, {8, 8, 2, 2}));  // corners in either order
    EXPECT_FALSE(RectInRegion(r, {7, 7, 10, 10}));
    EXPECT_EQ(OffsetRegion(r, 100, 50), kRegionComplex);
    DrawRect b;
    GetRegionBounds(r, &b);
    EXPECT_EQ(b, (DrawRect{100, 50, 109, 59}));  // pixel centres inside
    DeleteDrawingObject(r);
}

TEST(Regions, RegionDataRoundTripsThroughRectangles) {
    DrawObject e = NewEllipticRegion(0, 0, 30, 20);
    const auto data = GetRegionData(e);
    ASSERT_GE(data.size(), 32u);
    uint32_t count;
    std::memcpy(&count, data.data() + 8, 4);
    EXPECT_EQ(data.size(), 32 + count * 16);
    DrawObject back = NewRegionFromData(data.data(), data.size());
    EXPECT_TRUE(RegionsEqual(e, back));
    // Overlapping rectangles in any order make the same region.
    const DrawRect rects[] = {{5, 5, 15, 15}, {0, 0, 10, 10}};
    DrawObject fromRects = NewRegionFromRects(rects, 2);
    DrawObject a = NewRectRegion(0, 0, 10, 10), b = NewRectRegion(5, 5, 15, 15), u = NewRectRegion(0, 0, 0, 0);
    CombineRegions(u, a, b, kCombineOr);
    EXPECT_TRUE(RegionsEqual(fromRects, u));
    // Malformed data: short, wrong type, more rectangles than bytes.
    EXPECT_EQ(NewRegionFromData(data.data(), 16), 0u);
    auto bad = data;
    bad[4] = 7;
    EXPECT_EQ(NewRegionFromData(bad.data(), bad.size()), 0u);
    bad = data;
    bad[8] = 0xFF;
    bad[9] = 0xFF;
    EXPECT_EQ(NewRegionFromData(bad.data(), bad.size()), 0u);
    for (DrawObject o : {e, back, fromRects, a, b, u}) DeleteDrawingObject(o);
}

// Lists of many rectangles made again (as each paint of a view makes them)
// give their own region every time: the same list the same region, a list
// that differs in one rectangle or in its length the region of that list,
// whichever lists were made before.
TEST(Regions, ManyRectanglesMadeAgainGiveTheRegionOfTheirList) {
    std::vector<DrawRect> grid;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 6; ++column)
            grid.push_back({column * 10, row * 8, column * 10 + 6, row * 8 + 5});
    // Each list's region built rectangle by rectangle.
    auto united = [](const std::vector<DrawRect>& rects) {
        DrawObject u = NewRectRegion(0, 0, 0, 0);
        for (const DrawRect& r : rects) {
            DrawObject one = NewRectRegion(r.left, r.top, r.right, r.bottom);
            CombineRegions(u, u, one, kCombineOr);
            DeleteDrawingObject(one);
        }
        return u;
    };
    std::vector<DrawRect> moved = grid, shorter = grid, longer = grid;
    moved[13].right += 7;  // joins its neighbour
    shorter.pop_back();
    longer.push_back({0, 40, 3, 42});
    const std::vector<DrawRect>* lists[] = {&grid, &moved, &grid, &shorter, &longer, &grid, &moved};
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < std::size(lists); ++i) {
            const std::vector<DrawRect>& rects = *lists[i];
            DrawObject made = NewRegionFromRects(rects.data(), rects.size());
            DrawObject expected = united(rects);
            EXPECT_TRUE(RegionsEqual(made, expected)) << "list " << i << " in round " << round;
            DeleteDrawingObject(expected);
            DeleteDrawingObject(made);
        }
}

TEST(Regions, FillFrameInvertAndPaint) {
    Canvas cv(8, 8);
    DrawObject r = NewRectRegion(1, 1, 7, 7);
    FrameRegionWithBrush(cv.dc, r, GetStockDrawingObject(kStockBlackBrush), 1, 1);
    EXPECT_EQ(cv.Art(), Rows({"........", ".######.", ".#....#.", ".#....#.", ".#....#.", ".#....#.", ".######.",
                              "........"}));
    InvertRegionPixels(cv.dc, r);
    EXPECT_EQ(cv.At(1, 1), kWhite);
    EXPECT_EQ(cv.At(3, 3), kBlack);
    SelectDrawingObject(cv.dc, GetStockDrawingObject(kStockWhiteBrush));
    SetRop2(cv.dc, kRop2CopyPen);
    PaintRegionWithBrush(cv.dc, r);
    EXPECT_EQ(cv.At(3, 3), kWhite);
    DrawObject red = NewSolidBrush(kRed);
    FillRegionWithBrush(cv.dc, r, red);
    EXPECT_EQ(cv.At(1, 1), kRed);
    EXPECT_EQ(cv.At(7, 7), kWhite);
    DeleteDrawingObject(red);
    DeleteDrawingObject(r);
}

TEST(Clipping, DrawingStaysInsideTheClipRegion) {
    Canvas cv(10, 10);
    DrawObject clip = NewRectRegion(2, 2, 5, 5);
    EXPECT_EQ(SelectClipRegion(cv.dc, clip), kRegionSimple);
    cv.Fill(kBlack);
    EXPECT_EQ(cv.At(2, 2), kBlack);
    EXPECT_EQ(cv.At(1, 1), kInvalidColor);  // outside the clip
    DrawRect box;
    EXPECT_EQ(GetClipBox(cv.dc, &box), kRegionSimple);
    EXPECT_EQ(box, (DrawRect{2, 2, 5, 5}));
    EXPECT_EQ(ExcludeClipRect(cv.dc, 3, 3, 4, 4), kRegionComplex);
    EXPECT_FALSE(IsPointVisible(cv.dc, 3, 3));
    EXPECT_TRUE(IsRectVisible(cv.dc, {0, 0, 3, 3}));
    DrawObject got = NewRectRegion(0, 0, 0, 0);
    EXPECT_EQ(GetClipRegion(cv.dc, got), 1);
    EXPECT_TRUE(PointInRegion(got, 2, 2));
    EXPECT_EQ(SelectClipRegion(cv.dc, 0), kRegionSimple);
    EXPECT_EQ(GetClipRegion(cv.dc, got), 0);
    EXPECT_EQ(cv.At(5, 5), kWhite);
    EXPECT_EQ(cv.At(4, 4), kBlack);
    DeleteDrawingObject(got);
    DeleteDrawingObject(clip);
}

TEST(Clipping, ClipFollowsSaveAndRestore) {
    Canvas cv(10, 10);
    const int level = SaveContext(cv.dc);
    IntersectClipRect(cv.dc, 0, 0, 3, 3);
    SetTextColor(cv.dc, kRed);
    EXPECT_FALSE(IsPointVisible(cv.dc, 5, 5));
    EXPECT_TRUE(RestoreContext(cv.dc, level));
    EXPECT_TRUE(IsPointVisible(cv.dc, 5, 5));
    EXPECT_EQ(GetTextColor(cv.dc), kBlack);
    EXPECT_FALSE(RestoreContext(cv.dc, -1));
}

TEST(Paths, RecordedFiguresBecomeARegion) {
    Canvas cv(20, 20);
    BeginContextPath(cv.dc);
    DrawRectangle(cv.dc, 2, 2, 8, 8);
    MoveTo(cv.dc, 10, 10);
    LineTo(cv.dc, 18, 10);
    LineTo(cv.dc, 18, 18);
    CloseContextFigure(cv.dc);
    EndContextPath(cv.dc);
    EXPECT_EQ(cv.At(3, 3), kWhite);  // nothing drawn while recording
    DrawObject r = PathToRegion(cv.dc);
    ASSERT_NE(r, 0u);
    EXPECT_TRUE(PointInRegion(r, 2, 2));
    EXPECT_FALSE(PointInRegion(r, 8, 8));
    EXPECT_TRUE(PointInRegion(r, 17, 11));
    EXPECT_FALSE(PointInRegion(r, 11, 17));
    EXPECT_EQ(PathToRegion(cv.dc), 0u);  // the path is consumed
    DeleteDrawingObject(r);
}

}  // namespace

namespace {

// An L of two wide XOR segments, drawn as separate lines or as one path.
std::string XorCorner(bool asPath) {
    Canvas cv(16, 16);
    DrawObject pen = NewPen(kPenSolid, 3, kWhite);  // white XOR white is black
    DrawObject old = SelectDrawingObject(cv.dc, pen);
    SetRop2(cv.dc, kRop2XorPen);
    if (asPath) BeginContextPath(cv.dc);
    MoveTo(cv.dc, 3, 3);
    LineTo(cv.dc, 12, 3);
    LineTo(cv.dc, 12, 12);
    if (asPath) {
        EndContextPath(cv.dc);
        EXPECT_EQ(cv.At(8, 3), kWhite);  // nothing drawn while recording
        EXPECT_TRUE(StrokeContextPath(cv.dc));
        EXPECT_FALSE(StrokeContextPath(cv.dc));  // consumed
    }
    SelectDrawingObject(cv.dc, old);
    DeleteDrawingObject(pen);
    return cv.Art();
}

}  // namespace

TEST(Paths, AStrokedPathPaintsEachPixelOnceWhereSeparateLinesCancelAtTheJoint) {
    const std::string lines = XorCorner(false), path = XorCorner(true);
    const size_t joint = 3 * 17 + 12;  // (12, 3): rows of 16 pixels and a newline
    EXPECT_EQ(lines[joint], '.') << lines;  // inverted twice
    EXPECT_EQ(path[joint], '#') << path;
    // Away from the joint both paint the same pixels.
    EXPECT_EQ(lines[3 * 17 + 7], '#');
    EXPECT_EQ(path[3 * 17 + 7], '#');
    EXPECT_EQ(path[8 * 17 + 12], '#');
}

TEST(Paths, AFilledPathPaintsItsClosedFiguresWithTheBrush) {
    Canvas cv(12, 12);
    DrawObject brush = NewSolidBrush(kRed);
    DrawObject old = SelectDrawingObject(cv.dc, brush);
    BeginContextPath(cv.dc);
    MoveTo(cv.dc, 2, 2);
    LineTo(cv.dc, 10, 2);
    LineTo(cv.dc, 10, 10);
    LineTo(cv.dc, 2, 10);
    CloseContextFigure(cv.dc);
    EndContextPath(cv.dc);
    EXPECT_TRUE(FillContextPath(cv.dc));
    EXPECT_EQ(cv.At(5, 5), kRed);
    EXPECT_EQ(cv.At(1, 5), kWhite);
    EXPECT_FALSE(FillContextPath(cv.dc));
    SelectDrawingObject(cv.dc, old);
    DeleteDrawingObject(brush);
}

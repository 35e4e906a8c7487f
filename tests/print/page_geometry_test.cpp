// Page geometry: centring, margins, automatic tiling and its overlaps, mark
// rectangles, and the thumbnail cell layout.
#include "print/page_geometry.h"

#include <gtest/gtest.h>

namespace {

PageGeometryInputs Letter(std::int32_t pageW, std::int32_t pageH) {
    PageGeometryInputs in;
    in.pageWidth = IntToFixed(pageW);
    in.pageHeight = IntToFixed(pageH);
    in.paper = ShortRect{0, 0, 612, 792};
    in.printable = ShortRect{18, 18, 594, 774};
    in.markOffsetPoints = 6;
    in.markLengthPoints = 24;
    return in;
}

TEST(PageGeometry, CentringIsOnThePaperNotThePrintableArea) {
    struct { std::int16_t positioning; std::int16_t h, v; } cases[] = {
        {1, 56, 46}, {2, 56, 18}, {3, 18, 46}, {0, 18, 18}};
    for (const auto& c : cases) {
        PageGeometryInputs in = Letter(500, 700);
        in.positioning = c.positioning;
        PrintPageGeometry g;
        ASSERT_TRUE(ComputePageGeometry(in, &g, 1));
        EXPECT_EQ(g.originH, c.h) << c.positioning;
        EXPECT_EQ(g.originV, c.v) << c.positioning;
        EXPECT_EQ(g.columns * g.rows, 1);
    }
    // A PostScript page set-up translates one point up and left of it.
    PageGeometryInputs in = Letter(500, 700);
    in.positioning = 1;
    in.postScript = true;
    PrintPageGeometry g;
    ComputePageGeometry(in, &g, 1);
    EXPECT_EQ(g.originH, 55);
    EXPECT_EQ(g.originV, 45);
    // One tile without bleed: the page grown by a point, moved a point in.
    EXPECT_EQ(g.pageRect, (ShortRect{0, 0, 502, 702}));
}

TEST(PageGeometry, AutomaticTiling) {
    struct {
        const char* what;
        std::int32_t pageW, pageH, overlap;
        bool absolute;
        std::int16_t columns, rows, overlapH, stepH;
    } cases[] = {
        // page + 2 x 12 margin fits: one tile
        {"narrow page", 588, 768, 0, false, 1, 1, 0, 0},
        // the margins make a page as wide as the paper too wide for it
        {"paper-wide page", 612, 768, 0, false, 2, 1, 564, 24},
        {"tabloid", 792, 1224, 18, false, 2, 2, 384, 204},
        {"absolute 18", 792, 1224, 18, true, 2, 2, 18, 570},
        {"two by three", 1000, 1700, 18, false, 2, 3, 176, 412},
    };
    for (const auto& c : cases) {
        PageGeometryInputs in = Letter(c.pageW, c.pageH);
        in.tiling = 2;
        in.overlap = IntToFixed(c.overlap);
        in.absoluteOverlap = c.absolute;
        PrintPageGeometry g;
        ASSERT_TRUE(ComputePageGeometry(in, &g, 1)) << c.what;
        EXPECT_EQ(g.columns, c.columns) << c.what;
        EXPECT_EQ(g.rows, c.rows) << c.what;
        EXPECT_EQ(g.overlapH, c.overlapH) << c.what;
        EXPECT_EQ(g.stepH, c.stepH) << c.what;
        if (g.columns > 1) {
            EXPECT_GE(g.overlapH, c.overlap) << c.what;
            // Neighbouring tiles cover the page with exactly their overlap.
            EXPECT_EQ(g.stepH + g.overlapH, 612 - 2 * 12) << c.what;
            EXPECT_EQ(g.pageRect, (ShortRect{12, 12, 600, 780})) << c.what;
            EXPECT_EQ(g.originH, 12 + 18) << c.what;
        }
    }
}

TEST(PageGeometry, TilingThatCannotBeMetEndsWithOneTile) {
    struct { const char* what; ShortRect paper; std::int32_t overlap; } cases[] = {
        {"overlap as wide as a tile", {0, 0, 612, 792}, 588},
        {"overlap wider than a tile", {0, 0, 612, 792}, 1000},
        {"no paper", {0, 0, 0, 0}, 0},
        {"paper inside its margins", {0, 0, 20, 20}, 0},
    };
    for (const auto& c : cases) {
        PageGeometryInputs in = Letter(1500, 1500);
        in.paper = c.paper;
        in.tiling = 2;
        in.overlap = IntToFixed(c.overlap);
        PrintPageGeometry g;
        EXPECT_FALSE(ComputePageGeometry(in, &g, 1)) << c.what;
        EXPECT_EQ(g.columns, 1) << c.what;
        EXPECT_EQ(g.rows, 1) << c.what;
    }
}

TEST(PageGeometry, RegistrationMarksTakeTheMarkZone) {
    PageGeometryInputs in = Letter(400, 600);
    in.registration = 1;
    PrintPageGeometry g;
    ComputePageGeometry(in, &g, 1);
    EXPECT_EQ(g.markZone, 30);
    EXPECT_EQ(g.markLength, 24);
    EXPECT_EQ(g.originH, 18 + 30);
    EXPECT_EQ(g.originV, 18 + 30);
    // In page coordinates the crop marks start at the page and the marks
    // end a mark zone outside it.
    EXPECT_EQ(g.innerMarkRect, (ShortRect{0, 0, 400, 600}));
    EXPECT_EQ(g.outerMarkRect, (ShortRect{-30, -30, 430, 630}));

    // Spreads of two pages and a bleed, at 50 % (stored scale 2): marks
    // keep their size on paper, the bleed lies between page and marks.
    in.scale = IntToFixed(2);
    in.bleed = IntToFixed(9);
    ComputePageGeometry(in, &g, 2);
    EXPECT_EQ(g.markZone, 60);
    EXPECT_EQ(g.mark12, 24);
    EXPECT_EQ(g.originH, 18 + 60 + 18);
    EXPECT_EQ(g.pageRect, (ShortRect{-17, -17, 819, 619}));
    EXPECT_EQ(g.innerMarkRect, (ShortRect{0, 0, 800, 600}));
    EXPECT_EQ(g.outerMarkRect, (ShortRect{-78, -78, 878, 678}));
}

TEST(CellLayout, DivisorGrowsOnlyForPagesThatNeedIt) {
    struct { std::int32_t pageW, pageH, widest; std::int32_t divisor; std::int16_t rows; } cases[] = {
        {612, 792, 1, 8, 6},
        {612, 792, 2, 8, 6},
        {612, 792, 12, 13, 8},
        {1000, 7000, 1, 9, 1},
    };
    for (const auto& c : cases) {
        ThumbnailInputs in;
        in.pageWidth = IntToFixed(c.pageW);
        in.pageHeight = IntToFixed(c.pageH);
        in.paperWidth = 612;
        in.paperHeight = 792;
        in.widestRow = c.widest;
        CellLayout L;
        std::int32_t d = 0;
        ASSERT_TRUE(ComputeCellLayout(in, &L, &d));
        EXPECT_EQ(d, c.divisor) << c.pageW << " x " << c.widest;
        EXPECT_EQ(L.rowCount, c.rows) << c.pageW << " x " << c.widest;
        EXPECT_EQ(L.rowGap, 36 * d);
        EXPECT_EQ(L.cellWidth, c.pageW + 4);
        // The rows counted fit on the paper at the scale 1/d.
        EXPECT_LE(L.rowCount * L.cellHeight + (L.rowCount - 1) * L.rowGap, 792 * d - 80);
    }
    ThumbnailInputs none;
    none.pageWidth = IntToFixed(612);
    none.pageHeight = IntToFixed(792);
    CellLayout L;
    std::int32_t d = 0;
    EXPECT_FALSE(ComputeCellLayout(none, &L, &d));
    EXPECT_EQ(d, 8);
    EXPECT_EQ(L.rowCount, 1);
}

}  // namespace

// Clipping paths traced from the non-white area of pictures placed from real
// files (made by ImageMagick, whose reading of the pixels is the referee):
// the outline follows the dark pixels where the box shows them, keeps to the
// box's inside, follows the picture when it moves, and a box without a
// picture keeps its own inside.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../model/model_fixture.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_segments.h"
#include "geometry/paths/path_set_operations.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_shapes.h"
#include "model/runaround.h"
#include "model/selection.h"
#include "pictures/get_picture.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_display.h"
#include "pictures/picture_trace.h"
#include "referee.h"

namespace {

// The dark pixels of a picture file as ImageMagick reads them: per row the
// first dark pixel and one past the last (-1, -1 for a row without any).
struct DarkRows {
    int width = 0, height = 0;
    std::vector<std::pair<int, int>> spans;
};

DarkRows ReadDarkRows(const std::string& name, int width, int height) {
    DarkRows d{width, height, {}};
    const std::vector<std::uint8_t> grey = referee::Pixels(name, "gray");
    if (grey.size() != std::size_t(width) * std::size_t(height)) return d;
    for (int y = 0; y < height; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x)
            if (grey[std::size_t(y) * width + x] < 255) {
                if (first < 0) first = x;
                last = x;
            }
        d.spans.push_back(first < 0 ? std::pair{-1, -1} : std::pair{first, last + 1});
    }
    return d;
}

double Area(Handle path) { return std::fabs(double(PathSignedArea(path)) / 4294967296.0); }

bool Inside(Handle path, double h, double v) {
    bool any = false;
    return PathContainsPoint(Fixed(std::lround(v * 65536)), Fixed(std::lround(h * 65536)), path, nullptr, &any, false);
}

class PictureTraceMaskTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        if (!referee::HaveTools()) GTEST_SKIP() << "ImageMagick missing";
        InstallPictureDisplay();
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
    }
    void TearDown() override {
        SetCurrentItem(nullptr);
        ModelTest::TearDown();
    }
    PictureBoxRecord* Place(const std::string& file, FixedRect rect) {
        auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, rect));
        SetCurrentItem(box);
        EXPECT_EQ(GetPictureCommand((referee::Folder() + "/" + file).c_str()), 0) << file;
        EXPECT_NE(box->content, kNoHandle);
        return box;
    }
    // Where the picture stands on the page at 100 %, in points.
    static ShortRect PictureRect(PictureBoxRecord* box) {
        ShortRect r;
        ComputePictureScreenRect(box, &r, kFixedOne);
        return r;
    }
    SpreadRecord* spread = nullptr;
};

// A dark ellipse on white, 120 x 80 pixels at 72 dots per inch, as a
// 24-bit BMP and as an 8-bit grey TIFF.
TEST_F(PictureTraceMaskTest, TheTraceFollowsThePicturesDarkPixels) {
    const std::string draw = "-size 120x80 xc:white +antialias -fill '#102040' -draw 'ellipse 60,40 45,28 0,360' "
                             "-density 72 -units PixelsPerInch ";
    ASSERT_TRUE(referee::Run("convert " + draw + "BMP3:blob.bmp"));
    ASSERT_TRUE(referee::Run("convert " + draw + "-colorspace Gray -depth 8 -compress None blob.tif"));
    struct Case {
        const char* file;
        double moveH, moveV;  // the picture moved in its box
    } cases[] = {{"blob.bmp", 0, 0}, {"blob.tif", 0, 0}, {"blob.tif", 17, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " moved " + std::to_string(c.moveH));
        const DarkRows dark = ReadDarkRows(c.file, 120, 80);
        ASSERT_EQ(dark.spans.size(), 80u);
        PictureBoxRecord* box = Place(c.file, FixedRect{Pt(100), Pt(50), Pt(300), Pt(250)});
        if (c.moveH || c.moveV) {
            OffsetPictureInBox(box, Pt(c.moveH), Pt(c.moveV));
            InvalidatePictureCaches(box, kPictureChangeOffset);
        }
        // The file's pixels as the box shows them: a BMP's resolution is
        // stored per metre, 71 whole dots per inch for 72, so it shows a
        // little larger than its pixels.
        const ShortRect shown = PictureRect(box);
        const ShortPoint at{shown.left, shown.top};
        const double sx = (shown.right - shown.left) / 120.0, sy = (shown.bottom - shown.top) / 80.0;
        ASSERT_NEAR(sx, 1, 0.03);
        Handle path = TraceNonWhiteOutline(box);
        ASSERT_NE(path, kNoHandle);
        ASSERT_FALSE(IsPathRectangle(path)) << "a trace, not the box";
        double expected = 0;
        int top = -1, bottom = -1, left = 1000, right = -1;
        for (int y = 0; y < 80; ++y) {
            const auto [first, end] = dark.spans[std::size_t(y)];
            if (first < 0) continue;
            expected += (end - first) * sx * sy;
            if (top < 0) top = y;
            bottom = y + 1;
            left = std::min(left, first), right = std::max(right, end);
        }
        // Inside along each row's dark pixels, outside beyond them (the
        // first and last rows may fall either way of a stretched pixel).
        for (int y = top + 1; y < bottom - 1; ++y) {
            const auto [first, end] = dark.spans[std::size_t(y)];
            const double v = at.v + (y + 0.5) * sy;
            EXPECT_TRUE(Inside(path, at.h + (first + end) / 2.0 * sx, v)) << "row " << y;
            if (first >= 3) { EXPECT_FALSE(Inside(path, at.h + first * sx - 2.5, v)) << "row " << y; }
            if (end <= 117) { EXPECT_FALSE(Inside(path, at.h + end * sx + 2.5, v)) << "row " << y; }
        }
        ASSERT_GT(expected, 3000);
        EXPECT_NEAR(Area(path), expected, expected * 0.03);
        FixedRect b;
        GetPathBounds(path, &b);
        EXPECT_NEAR(FixedToDouble(b.left), at.h + left * sx, 1.5);
        EXPECT_NEAR(FixedToDouble(b.right), at.h + right * sx, 1.5);
        EXPECT_NEAR(FixedToDouble(b.top), at.v + top * sy, 1.5);
        EXPECT_NEAR(FixedToDouble(b.bottom), at.v + bottom * sy, 1.5);
        FreeHandle(path);
    }
}

// A picture turned a quarter in its box: the trace turns with it, the
// ellipse standing upright where the box shows it.
TEST_F(PictureTraceMaskTest, ATurnedPictureGivesATurnedTrace) {
    ASSERT_TRUE(referee::Run("convert -size 120x80 xc:white +antialias -fill black -draw 'ellipse 60,40 45,28 0,360' "
                             "-density 72 -units PixelsPerInch -colorspace Gray -depth 8 -compress None turn.tif"));
    PictureBoxRecord* box = Place("turn.tif", FixedRect{Pt(100), Pt(50), Pt(300), Pt(250)});
    SetPictureField(box, picture_fields::kAngle, IntToFixed(90));
    InvalidatePictureCaches(box, kPictureChangeScale);
    // Well inside the box, however the turn places it.
    ShapeRegion area = GetPictureAreaShape(box, kFixedOne, 2);
    ASSERT_EQ(ShapeRegionKind(area), kShapeRegionPath);
    FixedRect a;
    GetPathBounds(area.handle, &a);
    DisposeShapeRegion(&area);
    OffsetPictureInBox(box, Pt(150) - (a.left + a.right) / 2, Pt(200) - (a.top + a.bottom) / 2);
    InvalidatePictureCaches(box, kPictureChangeOffset);
    area = GetPictureAreaShape(box, kFixedOne, 2);
    GetPathBounds(area.handle, &a);
    DisposeShapeRegion(&area);
    Handle path = TraceNonWhiteOutline(box);
    ASSERT_NE(path, kNoHandle);
    ASSERT_FALSE(IsPathRectangle(path));
    FixedRect b;
    GetPathBounds(path, &b);
    EXPECT_NEAR(FixedToDouble(b.right - b.left), 57, 2) << "the ellipse's height now runs across";
    EXPECT_NEAR(FixedToDouble(b.bottom - b.top), 91, 2);
    double dark = 0;
    for (const auto& [first, end] : ReadDarkRows("turn.tif", 120, 80).spans) dark += first < 0 ? 0 : end - first;
    EXPECT_NEAR(Area(path), dark, dark * 0.03);
    // Within the box's inside.
    EXPECT_GE(FixedToDouble(b.left), 50);
    EXPECT_GE(FixedToDouble(b.top), 100);
    EXPECT_LE(FixedToDouble(b.right), 250);
    EXPECT_LE(FixedToDouble(b.bottom), 300);
    // The picture's own rectangle turned on the page holds the trace.
    EXPECT_NEAR(FixedToDouble(a.right - a.left), 80, 2);
    EXPECT_GE(b.left, a.left - kFixedOne);
    EXPECT_LE(b.right, a.right + kFixedOne);
    EXPECT_GE(b.top, a.top - kFixedOne);
    EXPECT_LE(b.bottom, a.bottom + kFixedOne);
    FreeHandle(path);
}

TEST_F(PictureTraceMaskTest, TheTraceKeepsToTheBoxAndABoxWithoutAPictureKeepsItsInside) {
    // An all-dark picture larger than the box: the trace is the box's
    // inside (within its frame's inset).
    ASSERT_TRUE(referee::Run("convert -size 300x200 xc:black -density 72 -units PixelsPerInch BMP3:dark.bmp"));
    PictureBoxRecord* box = Place("dark.bmp", FixedRect{Pt(100), Pt(50), Pt(180), Pt(170)});
    ShapeRegion inner = GetItemInnerShape(box, 2);
    ASSERT_EQ(ShapeRegionKind(inner), kShapeRegionPath);
    const double inside = Area(inner.handle);
    DisposeShapeRegion(&inner);
    EXPECT_GT(inside, 110 * 70);
    Handle path = TraceNonWhiteOutline(box);
    ASSERT_NE(path, kNoHandle);
    EXPECT_NEAR(Area(path), inside, inside * 0.01);
    FixedRect b;
    GetPathBounds(path, &b);
    EXPECT_NEAR(FixedToDouble(b.left), 50, 1.01);
    EXPECT_NEAR(FixedToDouble(b.bottom), 180, 1.01);
    FreeHandle(path);

    // An oval box cuts the rendering to its oval.
    PictureBoxRecord* oval = Place("dark.bmp", FixedRect{Pt(300), Pt(50), Pt(400), Pt(250)});
    oval->shape = kShapeOval;
    InvalidateItemCaches(oval, 0xFFFF);
    Handle cut = TraceNonWhiteOutline(oval);
    ASSERT_NE(cut, kNoHandle);
    const double ellipse = 3.14159265 * 100 * 50;
    EXPECT_NEAR(Area(cut), ellipse, ellipse * 0.03);
    EXPECT_FALSE(Inside(cut, 52, 302)) << "the oval's corner is cut";
    EXPECT_TRUE(Inside(cut, 150, 350));
    FreeHandle(cut);

    // No picture: the box's inside, whatever renderer is installed.
    auto* empty = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(400), Pt(50), Pt(460), Pt(130)}));
    ShapeRegion shape = TracePictureClipShape(empty, 2);
    ShapeRegion emptyInside = GetItemInnerShape(empty, 2);
    ASSERT_EQ(ShapeRegionKind(shape), kShapeRegionPath);
    EXPECT_TRUE(IsPathRectangle(shape.handle));
    EXPECT_NEAR(Area(shape.handle), Area(emptyInside.handle), 0.01);
    EXPECT_GT(Area(shape.handle), 55 * 75);
    DisposeShapeRegion(&shape);
    DisposeShapeRegion(&emptyInside);
}

// A runaround marked to be traced when it is needed, and without a path,
// takes the outline of the picture's dark pixels as its runaround path, in
// picture coordinates.
TEST_F(PictureTraceMaskTest, ARunaroundTracedOnDemandTakesThePicturesOutline) {
    ASSERT_TRUE(referee::Run("convert -size 120x80 xc:white -fill black -draw 'rectangle 20,10 59,49' "
                             "-density 72 -units PixelsPerInch BMP3:square.bmp"));
    PictureBoxRecord* box = Place("square.bmp", FixedRect{Pt(100), Pt(50), Pt(300), Pt(250)});
    box->runaroundType = 5;
    DisposeHandleAndClear(&box->runaroundPath);
    box->runaroundReference = 0;
    box->runaroundFlags |= 0x08;
    FreeRunaroundCache(box);
    ShapeRegion area = MakeRunaroundShape(box, false, 0, kWantPath);
    DisposeShapeRegion(&area);
    ASSERT_NE(box->runaroundPath, kNoHandle);
    FixedRect b{};
    GetPathBounds(box->runaroundPath, &b);
    EXPECT_NEAR(FixedToDouble(b.left), 20, 1.5);
    EXPECT_NEAR(FixedToDouble(b.top), 10, 1.5);
    EXPECT_NEAR(FixedToDouble(b.right), 60, 1.5);
    EXPECT_NEAR(FixedToDouble(b.bottom), 50, 1.5);
    // Inverted: the box's outline less the picture's dark square.
    DisposeHandleAndClear(&box->runaroundPath);
    box->runaroundBytes[1] = 1;
    FreeRunaroundCache(box);
    area = MakeRunaroundShape(box, false, 0, kWantPath);
    DisposeShapeRegion(&area);
    ASSERT_NE(box->runaroundPath, kNoHandle);
    EXPECT_FALSE(Inside(box->runaroundPath, 40, 30)) << "the square is taken out";
    EXPECT_TRUE(Inside(box->runaroundPath, 150, 150)) << "the rest of the box stays";
}

}  // namespace

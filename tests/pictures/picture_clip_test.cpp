// The visible area of a picture (its clip area): the box's inside for the
// Item type, the clipping path for the path types, cut by the box unless the
// path may reach past it and always by the picture's own area; the caches of
// each kind, the view scale and the picture transform; and the runaround
// that text takes from the picture's paths.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../model/model_fixture.h"
#include "geometry/clip/path_normalize.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/paths/path_record.h"
#include "geometry/regions/path_regions.h"
#include "geometry/regions/shape_region.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_operations.h"
#include "model/item_outline.h"
#include "model/item_shapes.h"
#include "model/memory_purge.h"
#include "model/selection.h"
#include "model/runaround.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_display.h"
#include "pictures/picture_render.h"
#include "platform/offscreen.h"
#include "shell/spread_painting.h"

namespace {

constexpr PixelFormat kDirect32 = 0x1400 | kFormatDirect | 32;
constexpr std::uint32_t kRed = 0xFF0000;

// A packed 24-bit DIB of one colour.
std::vector<std::uint8_t> SolidDib(int width, int height, std::uint32_t rgb) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(rowBytes * height), 0);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = dib.data() + 40 + y * rowBytes + x * 3;
            p[0] = std::uint8_t(rgb), p[1] = std::uint8_t(rgb >> 8), p[2] = std::uint8_t(rgb >> 16);
        }
    return dib;
}

// A closed polygon path through the points (h, v) in points.
Handle PolygonPath(std::initializer_list<std::pair<double, double>> corners) {
    std::vector<FixedPoint> points;
    for (const auto& [h, v] : corners) points.push_back(FixedPoint{Pt(v), Pt(h)});
    points.push_back(points.front());
    return PointsToPath(points.data(), static_cast<std::int32_t>(points.size()));
}

sys::DrawRect RegionBounds(const ShapeRegion& shape) {
    sys::DrawRect r{};
    EXPECT_EQ(ShapeRegionKind(shape), kShapeRegionSystem);
    if (ShapeRegionKind(shape) == kShapeRegionSystem) sys::GetRegionBounds(shape.handle, &r);
    return r;
}

FixedRect PathBounds(const ShapeRegion& shape) {
    FixedRect r{};
    EXPECT_EQ(ShapeRegionKind(shape), kShapeRegionPath);
    if (ShapeRegionKind(shape) == kShapeRegionPath) GetPathBounds(shape.handle, &r);
    return r;
}

class PictureClipTest : public ModelTest {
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
    // A 200 x 200 pt box at (100, 100) showing a red picture of the given
    // size in pixels (one point each); the box's inside and the picture
    // begin at (101, 101), its inside ends at (299, 299).
    PictureBoxRecord* RedBox(int width = 200, int height = 200) {
        auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(100), Pt(100), Pt(300), Pt(300)}));
        const std::vector<std::uint8_t> dib = SolidDib(width, height, kRed);
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeBmp;
        head.boundsBottom = IntToFixed(height);
        head.boundsRight = IntToFixed(width);
        box->pictureRecord = NewPictureFileRecord(head, "/p/clip.bmp");
        ResetPictureFieldsForImport(box);
        LoadPictureData(box, 0);
        return box;
    }
    // Gives the box a clipping path of the type (picture coordinates).
    static void Clip(PictureBoxRecord* box, Handle path, std::uint8_t type = 3, bool mayExtend = false) {
        DisposeHandleAndClear(&box->clippingPath);
        box->clippingPath = path;
        box->clippingType = type;
        box->clipOptions = mayExtend ? 0x04 : 0;
        FreePictureRenderCache(box);
    }
    // The box drawn on white through its clip; pixels of the page area
    // (0, 0) to (400, 400) at the view scale.
    std::vector<std::uint32_t> Drawn(PictureBoxRecord* box, std::int32_t* width) {
        const sys::DrawPoint far = {400, 400};
        const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
        Handle buffer = BeginOffscreenPort(kDirect32, kNoHandle, PackPoint(0, 0),
                                           PackPoint(std::int16_t(far.x), std::int16_t(far.y)), 0, &white);
        EXPECT_NE(buffer, kNoHandle);
        if (!buffer) return {};
        buffers.push_back(buffer);
        SelectOffscreenBuffer(buffer);
        DrawPictureBoxContent(box, 0, false);
        EndOffscreenPort();
        std::vector<std::uint32_t> out;
        std::int32_t h = 0;
        EXPECT_TRUE(ReadOffscreenPixels(buffer, width, &h, &out));
        return out;
    }
    SpreadRecord* spread = nullptr;
    std::vector<Handle> buffers;
};

// On screen the picture shows exactly where its clipping path lies: a
// triangle inside the box, and one reaching past the box's right edge,
// which the box cuts unless the path may extend beyond it (the picture
// reaches past the box there, so the path shows past it too).
TEST_F(PictureClipTest, ThePictureIsDrawnOnlyInsideItsClippingPath) {
    struct Case {
        const char* name;
        bool wide, mayExtend;
    } cases[] = {{"inside", false, false}, {"cut by the box", true, false}, {"past the box", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = RedBox(c.wide ? 300 : 200, 200);
        // Picture coordinates: the box's top left is (0, 0).
        Handle path = c.wide ? PolygonPath({{20, 20}, {260, 100}, {20, 180}}) : PolygonPath({{20, 20}, {180, 100}, {20, 180}});
        ASSERT_NE(path, kNoHandle);
        Clip(box, path, 3, c.mayExtend);
        // The referee: the path's own region where the picture stands, cut
        // to the box's inside.
        sys::DrawObject expected = CreatePathRegion(path, GetPictureTransform(box), false);
        ASSERT_NE(expected, 0u);
        if (!c.mayExtend) {
            ShapeRegion inside = MakeItemInsideFrameShape(box, kShapeWantRegion);
            ASSERT_EQ(ShapeRegionKind(inside), kShapeRegionSystem);
            sys::CombineRegions(expected, expected, inside.handle, sys::kCombineAnd);
            DisposeShapeRegion(&inside);
        }
        std::int32_t w = 0;
        const std::vector<std::uint32_t> p = Drawn(box, &w);
        ASSERT_EQ(p.size(), std::size_t(400 * 400));
        int wrong = 0, red = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < w; ++x) {
                const bool isRed = (p[std::size_t(y) * std::size_t(w) + std::size_t(x)] & 0xFFFFFF) == kRed;
                red += isRed;
                if (isRed != sys::PointInRegion(expected, x, y)) ++wrong;
            }
        sys::DeleteDrawingObject(expected);
        EXPECT_GT(red, 10000);
        EXPECT_EQ(wrong, 0) << "pixels drawn outside the path or left out inside it";
        // Far right of the box, outside the triangle: nothing drawn.
        EXPECT_NE(p[std::size_t(110) * std::size_t(w) + 290] & 0xFFFFFF, kRed);
        // Past the box's right edge on the triangle's axis: only where the path may extend.
        EXPECT_EQ((p[std::size_t(200) * std::size_t(w) + 320] & 0xFFFFFF) == kRed, c.wide && c.mayExtend);
        DisposeItem(box, false);
    }
}

// Item drawing lets a picture whose clipping path may extend past its box
// show there too: the area it draws in is the picture's, not the box's.
TEST_F(PictureClipTest, ItemDrawingShowsAPictureWhereItsPathReachesPastTheBox) {
    for (const bool mayExtend : {false, true}) {
        PictureBoxRecord* box = RedBox(300, 200);
        Clip(box, PolygonPath({{20, 20}, {260, 100}, {20, 180}}), 3, mayExtend);
        const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
        Handle buffer = BeginOffscreenPort(kDirect32, kNoHandle, PackPoint(0, 0), PackPoint(400, 400), 0, &white);
        ASSERT_NE(buffer, kNoHandle);
        buffers.push_back(buffer);
        SelectOffscreenBuffer(buffer);
        const sys::DrawObject area = sys::NewRectRegion(0, 0, 400, 400);
        DrawItemTree(box, area);
        sys::DeleteDrawingObject(area);
        EndOffscreenPort();
        std::vector<std::uint32_t> p;
        std::int32_t w = 0, h = 0;
        ASSERT_TRUE(ReadOffscreenPixels(buffer, &w, &h, &p));
        EXPECT_EQ((p[std::size_t(200) * std::size_t(w) + 320] & 0xFFFFFF) == kRed, mayExtend) << mayExtend;
        EXPECT_EQ(p[std::size_t(200) * std::size_t(w) + 150] & 0xFFFFFF, kRed) << "inside the box";
        DisposeItem(box, false);
    }
}

// The area in each kind for each clipping type: the Item type is the box's
// inside cut to the picture, the path types follow their path, the types
// without a clipping of their own and a path type whose path is missing
// have no area (drawing falls back to the box's inside).
TEST_F(PictureClipTest, EachClippingTypeGivesItsAreaInRegionAndPathForm) {
    struct Case {
        const char* name;
        std::uint8_t type;
        bool withPath, mayExtend;
        int pictureWidth;
        sys::DrawRect region;  // all zero: kind 0
    } cases[] = {
        {"item", 1, false, false, 200, {101, 101, 299, 299}},
        {"item, a smaller picture", 1, false, false, 120, {101, 101, 221, 299}},
        {"none clips like item", 0, false, false, 200, {101, 101, 299, 299}},
        {"embedded path", 3, true, false, 400, {111, 121, 299, 171}},
        {"module path", 9, true, false, 400, {111, 121, 299, 171}},
        {"path past the box", 3, true, true, 400, {111, 121, 351, 171}},
        {"path past the picture", 3, true, true, 220, {111, 121, 321, 171}},
        {"older auto image type", 6, true, false, 400, {}},
        {"same as clipping is runaround only", 7, true, false, 400, {}},
        {"path type without its path", 2, false, false, 400, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = RedBox(c.pictureWidth, 200);
        Clip(box, c.withPath ? PolygonPath({{10, 20}, {250, 20}, {250, 70}, {10, 70}}) : kNoHandle, c.type, c.mayExtend);
        const ShapeRegion region = GetPictureClipArea(box, kWantSystemRegion);
        const ShapeRegion path = GetPictureClipArea(box, kWantPath);
        if (c.region.right == 0) {
            EXPECT_EQ(ShapeRegionKind(region), kShapeRegionNone);
            EXPECT_EQ(ShapeRegionKind(path), kShapeRegionNone);
        } else {
            const sys::DrawRect r = RegionBounds(region);
            EXPECT_EQ(r.left, c.region.left);
            EXPECT_EQ(r.top, c.region.top);
            EXPECT_EQ(r.right, c.region.right);
            EXPECT_EQ(r.bottom, c.region.bottom);
            const FixedRect b = PathBounds(path);
            EXPECT_EQ(b.left, IntToFixed(c.region.left));
            EXPECT_EQ(b.top, IntToFixed(c.region.top));
            EXPECT_EQ(b.right, IntToFixed(c.region.right));
            EXPECT_EQ(b.bottom, IntToFixed(c.region.bottom));
        }
        DisposeItem(box, false);
    }
    // A path wholly outside a box that holds it to itself leaves nothing.
    PictureBoxRecord* box = RedBox(400, 200);
    Clip(box, PolygonPath({{250, 20}, {300, 20}, {300, 70}, {250, 70}}));
    EXPECT_EQ(ShapeRegionKind(GetPictureClipArea(box, kWantPath)), kShapeRegionNone);
}

// The area is kept per kind until the view scale changes; a mask is made
// from the kept path; the path follows the picture transform, then the
// view scale.
TEST_F(PictureClipTest, AreasAreKeptPerKindAndFollowTheViewScaleAndThePicture) {
    PictureBoxRecord* box = RedBox(200, 200);
    Clip(box, PolygonPath({{10, 20}, {150, 20}, {150, 70}, {10, 70}}));
    const ShapeRegion region = GetPictureClipArea(box, kWantSystemRegion);
    const ShapeRegion path = GetPictureClipArea(box, kWantPath);
    EXPECT_EQ(GetPictureClipArea(box, kWantSystemRegion).handle, region.handle) << "kept";
    EXPECT_EQ(GetPictureClipArea(box, kWantPath).handle, path.handle) << "kept";
    const ShapeRegion mask = GetPictureClipArea(box, kWantMask);
    ASSERT_EQ(ShapeRegionKind(mask), kShapeRegionMask);
    EXPECT_EQ(box->visibleCaches[2], mask.handle);
    ShortRect maskBounds{};
    ASSERT_TRUE(GetShapeRegionBounds(mask, &maskBounds));
    EXPECT_LE(maskBounds.left, 111);
    EXPECT_GE(maskBounds.right, 251);

    // Twice the view scale: made again about the view's origin (1, 1).
    CurrentDocument->settings.viewScale = 2 * kFixedOne;
    const sys::DrawRect twice = RegionBounds(GetPictureClipArea(box, kWantSystemRegion));
    EXPECT_EQ(twice.left, 2 * 111 - 1);
    EXPECT_EQ(twice.top, 2 * 121 - 1);
    EXPECT_EQ(twice.right, 2 * 251 - 1);
    EXPECT_EQ(twice.bottom, 2 * 171 - 1);
    EXPECT_EQ(box->visibleCaches[0], kNoHandle) << "the path of the other scale went";
    CurrentDocument->settings.viewScale = kFixedOne;

    // The picture moved 30 pt right within the box: its path moves with it.
    SetPictureField(box, picture_fields::kOffsetH, GetPictureField(box, picture_fields::kOffsetH) + Pt(30));
    InvalidatePictureCaches(box, kPictureChangeOffset);
    const FixedRect moved = PathBounds(GetPictureClipArea(box, kWantPath));
    EXPECT_EQ(moved.left, Pt(141));
    EXPECT_EQ(moved.right, Pt(281));
    // Rotated a quarter turn, the band stands upright (let past the box,
    // where the turn may carry it).
    box->clipOptions = 0x04;
    SetPictureField(box, picture_fields::kAngle, IntToFixed(90));
    InvalidatePictureCaches(box, kPictureChangeScale);
    const FixedRect turned = PathBounds(GetPictureClipArea(box, kWantPath));
    EXPECT_NEAR(FixedToDouble(turned.bottom - turned.top), 140, 1);
    EXPECT_NEAR(FixedToDouble(turned.right - turned.left), 50, 1);
}

// Text runs round the area of a picture's runaround path: a path that
// crosses itself and may reach past the box (so no cut by the box makes it
// simple) is made simple before text sees it, with both lobes kept.
TEST_F(PictureClipTest, ARunaroundPathCrossingItselfGivesTextASimpleArea) {
    InstallPictureClipServices();
    PictureBoxRecord* box = RedBox(200, 200);
    box->runaroundType = 3;
    box->runaroundFlags |= 0x04;
    // A square whose two right corners trade places: a bow tie.
    box->runaroundPath = PolygonPath({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    ASSERT_NE(box->runaroundPath, kNoHandle);
    PathSetPoint(box->runaroundPath, 0, 1, Pt(100), Pt(100));
    PathSetPoint(box->runaroundPath, 0, 2, 0, Pt(100));
    ASSERT_FALSE(IsPathSimple(box->runaroundPath));
    FreeRunaroundCache(box);
    ShapeRegion area = MakeRunaroundShape(box, false, 0, kWantPath);
    ASSERT_EQ(ShapeRegionKind(area), kShapeRegionPath);
    EXPECT_TRUE(IsPathSimple(area.handle));
    FixedRect b{};
    GetPathBounds(area.handle, &b);
    EXPECT_EQ(b.left, Pt(101));
    EXPECT_EQ(b.right, Pt(201));
    EXPECT_EQ(b.bottom, Pt(201));
    DisposeShapeRegion(&area);
    SetPictureRunaroundHook(nullptr);
}

// Same As Clipping: text keeps the runaround distance from the clipping
// path; a runaround path of the box's own is followed instead.
TEST_F(PictureClipTest, SameAsClippingKeepsTheRunaroundDistanceFromTheClippingPath) {
    InstallPictureClipServices();
    struct Case {
        const char* name;
        Fixed outset;
        bool ownPath;
        FixedRect bounds;  // top, left, bottom, right
    } cases[] = {
        {"no distance", 0, false, {Pt(141), Pt(131), Pt(191), Pt(171)}},
        {"6 pt", Pt(6), false, {Pt(135), Pt(125), Pt(197), Pt(177)}},
        {"its own path", Pt(6), true, {Pt(111), Pt(111), Pt(121), Pt(121)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = RedBox(200, 200);
        Clip(box, PolygonPath({{30, 40}, {70, 40}, {70, 90}, {30, 90}}));
        box->runaroundType = 7;
        box->runaroundOutsets[0] = c.outset;
        if (c.ownPath) box->runaroundPath = PolygonPath({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
        FreeRunaroundCache(box);
        ShapeRegion area = MakeRunaroundShape(box, false, 0, kWantPath);
        ASSERT_EQ(ShapeRegionKind(area), kShapeRegionPath);
        FixedRect b{};
        GetPathBounds(area.handle, &b);
        EXPECT_NEAR(FixedToDouble(b.top), FixedToDouble(c.bounds.top), 0.01);
        EXPECT_NEAR(FixedToDouble(b.left), FixedToDouble(c.bounds.left), 0.01);
        EXPECT_NEAR(FixedToDouble(b.bottom), FixedToDouble(c.bounds.bottom), 0.01);
        EXPECT_NEAR(FixedToDouble(b.right), FixedToDouble(c.bounds.right), 0.01);
        DisposeShapeRegion(&area);
        DisposeItem(box, false);
    }
    SetPictureRunaroundHook(nullptr);
}

// Same As Clipping without a path of its own takes a copy of the clipping
// path as its runaround path; a long one (over 200 points) is thinned.
TEST_F(PictureClipTest, SameAsClippingKeepsACopyOfTheClippingPathAsItsRunaroundPath) {
    InstallPictureClipServices();
    for (const int corners : {3, 400}) {
        SCOPED_TRACE(corners);
        PictureBoxRecord* box = RedBox(200, 200);
        // A triangle with many points along its slanted edge.
        std::vector<FixedPoint> points;
        for (int i = 0; i < corners - 1; ++i) {
            const double t = double(i) / (corners - 2);
            points.push_back({Pt(40 + 50 * t), Pt(30 + 40 * t)});
        }
        points.push_back({Pt(90), Pt(30)});
        points.push_back(points.front());
        Clip(box, PointsToPath(points.data(), static_cast<std::int32_t>(points.size())));
        box->runaroundType = 7;
        box->runaroundWord = static_cast<std::uint32_t>(Pt(2));
        FreeRunaroundCache(box);
        ShapeRegion area = MakeRunaroundShape(box, false, 0, kWantPath);
        DisposeShapeRegion(&area);
        ASSERT_NE(box->runaroundPath, kNoHandle);
        EXPECT_NE(box->runaroundPath, box->clippingPath);
        std::int32_t kept = 0;
        for (std::int16_t i = 0; i < PathData(box->runaroundPath)->subPathCount; ++i)
            kept += PathSubPath(box->runaroundPath, i)->pointCount;
        if (corners > 200) EXPECT_LT(kept, 50);
        else EXPECT_EQ(kept, PathSubPath(box->clippingPath, 0)->pointCount);
        FixedRect b{};
        GetPathBounds(box->runaroundPath, &b);
        EXPECT_NEAR(FixedToDouble(b.left), 30, 2.5);
        EXPECT_NEAR(FixedToDouble(b.bottom), 90, 2.5);
        DisposeItem(box, false);
    }
    SetPictureRunaroundHook(nullptr);
}

// Discarding a runaround path: the type falls back to Item unless it is
// None or Same As Clipping; the path, its copy on disk and the cached area go.
TEST_F(PictureClipTest, DiscardingARunaroundPathFallsBackToTheItemType) {
    const struct {
        std::uint8_t type, after;
    } cases[] = {{0, 0}, {1, 1}, {5, 1}, {7, 7}, {8, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        PictureBoxRecord* box = RedBox();
        box->runaroundType = c.type;
        box->runaroundPath = PolygonPath({{10, 10}, {20, 10}, {20, 20}});
        if (c.type > 1) ASSERT_EQ(PurgeItemData(box, kItemRunaroundPath), 0);
        DiscardRunaroundPath(box);
        EXPECT_EQ(box->runaroundType, c.after);
        if (c.type > 1) {
            EXPECT_EQ(box->runaroundPath, kNoHandle);
            EXPECT_EQ(box->runaroundReference, 0) << "the disk copy is released";
        }
        DisposeHandleAndClear(&box->runaroundPath);
        DisposeItem(box, false);
    }
}

// The box whose clipping path was fetched last keeps it through a purge:
// its caller holds the handle it was given.
TEST_F(PictureClipTest, APurgeSparesTheClippingPathJustFetched) {
    PictureBoxRecord* box = RedBox();
    Clip(box, PolygonPath({{30, 40}, {70, 40}, {70, 90}}));
    // The picture used last is spared for its own sake: another one is.
    PictureBoxRecord* other = RedBox();
    SetCurrentItem(nullptr);
    const Handle fetched = GetClippingPath(box);
    ASSERT_NE(fetched, kNoHandle);
    PurgePictureData(0x7FFFFFF);
    EXPECT_EQ(box->clippingPath, fetched);
    EXPECT_NE(GetHandleSize(fetched), 0);
    ClearLastPathBox();
    DisposeItem(box, false);
    DisposeItem(other, false);
}

}  // namespace

// Whether an opaque picture hides its box's background: it must be a raster
// of more than one bit, drawn over the background, without a clipping path,
// upright or quarter-turned, and cover the box's content rectangle as far as
// the port's clip lets either show.
TEST_F(PictureClipTest, AnOpaquePictureCoveringItsBoxHidesTheBackground) {
    const auto hides = [&](PictureBoxRecord* box, const ShortRect* clip) {
        const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
        Handle buffer = BeginOffscreenPort(kDirect32, kNoHandle, PackPoint(0, 0), PackPoint(400, 400), 0, &white);
        EXPECT_NE(buffer, kNoHandle);
        if (!buffer) return false;
        buffers.push_back(buffer);
        SelectOffscreenBuffer(buffer);
        if (clip) ClipToShortRect(*clip);
        const bool result = PictureHidesBoxBackground(box);
        EndOffscreenPort();
        return result;
    };
    const ShortRect corner{100, 100, 240, 240};  // top, left, bottom, right
    struct Case {
        const char* name;
        int size;
        std::uint8_t colourClass;
        std::uint16_t pictureFlags;
        std::uint8_t clippingType;
        double angle;
        const ShortRect* clip;
        bool hides;
    } cases[] = {
        {"colour picture filling the box", 200, 5, 0, 0, 0, nullptr, true},
        {"greyscale picture", 200, 2, 0, 0, 0, nullptr, true},
        {"one-bit picture shows the background through", 200, 1, 0, 0, 0, nullptr, false},
        {"unclassified: its 24-bit data says colour", 200, 0, 0, 0, 0, nullptr, true},
        {"smaller than the box", 150, 5, 0, 0, 0, nullptr, false},
        {"smaller, but the clip shows only what it covers", 150, 5, 0, 0, 0, &corner, true},
        {"keeps the background under it (bit 13)", 200, 5, 0x2000, 0, 0, nullptr, false},
        {"a clipping path", 200, 5, 0, 2, 0, nullptr, false},
        {"turned a quarter", 200, 5, 0, 0, 90, nullptr, true},
        {"turned freely", 200, 5, 0, 0, 30, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = RedBox(c.size, c.size);
        box->pictureContentType = c.colourClass;
        // The class as placed, not as the data would give it.
        PreviewFlags(box) &= static_cast<std::uint16_t>(~kPreviewClassValid);
        GetPictureColorClass(box);
        box->pictureFlags = static_cast<std::uint16_t>(box->pictureFlags | c.pictureFlags);
        box->clippingType = c.clippingType;
        box->angle = Pt(c.angle);
        InvalidateItemCaches(box, 0xFFFF);
        EXPECT_EQ(hides(box, c.clip), c.hides);
        box->clippingType = 0;
        DisposeItem(box, false);
    }
    // Until the picture's class is known its state word says nothing.
    PictureBoxRecord* box = RedBox();
    box->pictureContentType = 5;
    PreviewFlags(box) &= static_cast<std::uint16_t>(~kPreviewClassValid);
    EXPECT_FALSE(hides(box, nullptr));
    DisposeItem(box, false);
}

// Picture boxes on a PostScript page: the picture prints where the screen
// shows it, inside the box, and with a clipping path only inside the path
// (cut by the box unless the path may reach past it). Ghostscript renders
// each job.
#include <cstring>
#include <vector>

#include "geometry/items/item_caches.h"
#include "geometry/items/item_outline.h"
#include "geometry/items/item_shapes.h"
#include "geometry/paths/path_conversions.h"
#include "geometry/regions/path_regions.h"
#include "model/item_operations.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "pictures/picture_render.h"
#include "print/item_drawing.h"
#include "print/picture_output.h"
#include "tests/geometry/items/item_document_test.h"
#include "tests/print/ps_drawing_port.h"
#include "tests/print/ps_job_fixture.h"

namespace {

// A packed 24-bit DIB of black pixels.
std::vector<std::uint8_t> BlackDib(int width, int height) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(rowBytes * height), 0);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    return dib;
}

// A closed polygon through the points (h, v), in points.
Handle PolygonPath(std::initializer_list<std::pair<double, double>> corners) {
    std::vector<FixedPoint> points;
    for (const auto& [h, v] : corners) points.push_back(FixedPoint{Pt(v), Pt(h)});
    points.push_back(points.front());
    return PointsToPath(points.data(), static_cast<std::int32_t>(points.size()));
}

class PsPictures : public psjob::PsJobOn<ItemDocumentTest> {
protected:
    void TearDown() override {
        PrintDeviceKind() = kDeviceScreen;
        psjob::PsJobOn<ItemDocumentTest>::TearDown();
    }
    // A 100 x 100 pt box at (10, 10) holding a black picture of the given
    // size in pixels (one point each) at its inside's top left.
    PictureBoxRecord* BlackBox(int width, int height) {
        auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, FixedRect{Pt(10), Pt(10), Pt(110), Pt(110)}));
        const std::vector<std::uint8_t> dib = BlackDib(width, height);
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeBmp;
        head.boundsBottom = IntToFixed(height);
        head.boundsRight = IntToFixed(width);
        box->pictureRecord = NewPictureFileRecord(head, "/p/print.bmp");
        ResetPictureFieldsForImport(box);
        LoadPictureData(box, 0);
        box->flags |= 0x0001;  // no background: only the picture inks
        return box;
    }
    static void Clip(PictureBoxRecord* box, Handle path, bool mayExtend, std::uint8_t type = 3) {
        DisposeHandleAndClear(&box->clippingPath);
        box->clippingPath = path;
        box->clippingType = type;
        box->clipOptions = mayExtend ? 0x04 : 0;
        FreePictureRenderCache(box);
    }
    // The box printed alone on a page, rendered in grey.
    psjob::Rendered Print(PictureBoxRecord* box, const char* keepAs) {
        Take();
        PrintOnPage(std::vector<ItemRecord*>{box});
        job = Take();
        return psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, keepAs);
    }
    std::string job;
};

// The printed picture inks exactly the clip area the screen draws it
// through: a plain box's inside, a clipping path inside the box, one cut
// by the box, and one that may reach past it where the picture does.
TEST_F(PsPictures, APicturePrintsOnlyInsideItsClipArea) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    struct Case {
        const char* name;
        bool path, wide, mayExtend;
        std::uint8_t type = 3;
    } cases[] = {{"no clipping path", false, false, false},
                 {"no clipping path, a picture wider than the box", false, true, false},
                 {"a path inside the box", true, false, false},
                 {"a path cut by the box", true, true, false},
                 {"a path past the box", true, true, true},
                 // Same As Clipping is a runaround: the box's inside stands in.
                 {"a path of a type without a clip area", false, true, true, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureBoxRecord* box = BlackBox(c.wide ? 170 : 100, 100);
        // Picture coordinates: the picture's top left is (0, 0).
        Handle path = c.wide ? PolygonPath({{10, 10}, {160, 50}, {10, 90}}) : PolygonPath({{10, 10}, {90, 50}, {10, 90}});
        ASSERT_NE(path, kNoHandle);
        if (c.path) Clip(box, path, c.mayExtend, c.type);
        else if (c.type != 3) Clip(box, PolygonPath({{10, 10}, {160, 50}, {10, 90}}), c.mayExtend, c.type);
        // The referee: the area the screen keeps the picture to.
        sys::DrawObject expected = 0;
        if (c.path) {
            expected = CreatePathRegion(path, GetPictureTransform(box), false);
        } else {
            ShapeRegion inside = MakeItemInsideFrameShape(box, kShapeWantRegion);
            ASSERT_EQ(ShapeRegionKind(inside), kShapeRegionSystem);
            expected = sys::NewRectRegion(0, 0, 0, 0);
            sys::CombineRegions(expected, inside.handle, inside.handle, sys::kCombineCopy);
            DisposeShapeRegion(&inside);
            DisposeHandleAndClear(&path);
        }
        ASSERT_NE(expected, 0u);
        if (c.path && !c.mayExtend) {
            ShapeRegion inside = MakeItemInsideFrameShape(box, kShapeWantRegion);
            ASSERT_EQ(ShapeRegionKind(inside), kShapeRegionSystem);
            sys::CombineRegions(expected, expected, inside.handle, sys::kCombineAnd);
            DisposeShapeRegion(&inside);
        }
        const psjob::Rendered r = Print(box, "picture_clip");
        ASSERT_EQ(r.status, 0) << r.messages;
        ASSERT_EQ(r.width, kWidth);
        int wrong = 0, inked = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool dark = r.At(x, y) < 128;
                inked += dark;
                // Edge pixels may fall either way; PostScript paints every
                // pixel a path touches, which the narrow tip of a triangle
                // takes a pixel further.
                bool matches = false;
                for (int dy = -2; dy <= 2 && !matches; ++dy)
                    for (int dx = -2; dx <= 2 && !matches; ++dx)
                        matches = dark == bool(sys::PointInRegion(expected, x + dx, y + dy));
                wrong += !matches;
            }
        sys::DeleteDrawingObject(expected);
        EXPECT_GT(inked, 2500) << "the picture prints";
        EXPECT_EQ(wrong, 0) << "inked outside the clip area or left out inside it; see test-output/picture_clip.ps";
        // Inside the box, outside the triangle: nothing printed there with a path.
        EXPECT_EQ(r.At(95, 95) < 128, !c.path);
        // Past the box's right edge on the triangle's axis: only where the path may extend.
        EXPECT_EQ(r.At(125, 60) < 128, c.path && c.mayExtend);
        psjob::ExpectRefereed(job, kWidth, kHeight);
        DisposeItem(box, false);
    }
}

// An upright picture lying wholly inside its plain box needs no clip; one
// reaching past it is clipped to the box's inside.
TEST_F(PsPictures, OnlyAPictureReachingPastItsBoxIsClippedToIt) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    PictureBoxRecord* small = BlackBox(50, 50);
    const psjob::Rendered inside = Print(small, "");
    ASSERT_EQ(inside.status, 0) << inside.messages;
    EXPECT_LT(inside.At(40, 40), 64) << "the picture prints";
    EXPECT_EQ(job.find("u np mif"), std::string::npos) << job.substr(job.rfind("vpbpg"));
    PictureBoxRecord* wide = BlackBox(150, 50);
    const psjob::Rendered r = Print(wide, "");
    EXPECT_NE(job.find("u np mif"), std::string::npos);
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_LT(r.At(100, 30), 64);
    EXPECT_GT(r.At(120, 30), 192) << "the picture stops at the box";
}

// The clips hold inside a save of the graphics state: what the page draws
// after the picture is neither clipped by it nor painted in its settings.
TEST_F(PsPictures, AfterThePictureThePageIsNeitherClippedNorRecoloured) {
    if (!psjob::HaveGhostscript()) GTEST_SKIP() << "no Ghostscript";
    PictureBoxRecord* box = BlackBox(100, 100);
    Clip(box, PolygonPath({{10, 10}, {90, 50}, {10, 90}}), false);
    ItemRecord* after = AddBox(spread, kItemPlain, FixedRect{Pt(20), Pt(130), Pt(100), Pt(190)});
    after->backgroundColor = 1;  // black
    after->backgroundShade = static_cast<std::uint32_t>(Pt(0.5));
    Take();
    PrintOnPage(std::vector<ItemRecord*>{box, after});
    job = Take();
    const psjob::Rendered r = psjob::RunGhostscript(job, "pgmraw", kWidth, kHeight, "picture_then_box");
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_LT(r.At(30, 50), 64) << "the picture inside its path";
    EXPECT_GT(r.At(95, 95), 192) << "nothing outside it";
    const int grey = r.At(160, 60);
    EXPECT_GT(grey, 100) << "the box after it in its own 50 %";
    EXPECT_LT(grey, 156);
    psjob::ExpectRefereed(job, kWidth, kHeight);
}

}  // namespace

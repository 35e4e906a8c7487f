// Path bounds that reach the handles of selected points, and the region of
// a thin path with its point marks, refereed by Ghostscript's own rendering
// of the same path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "../geometry/path_test_support.h"
#include "geometry/paths/path_record.h"
#include "model/item.h"
#include "model/thin_paths.h"
#include "model_fixture.h"

namespace {

class ThinPathsTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(NewDocument(false), 0);
        CurrentDocument->settings.viewScale = kFixedOne;
    }
    void TearDown() override {
        for (Handle p : paths_) FreeHandle(p);
        ModelTest::TearDown();
    }
    Handle Keep(Handle path) {
        paths_.push_back(path);
        return path;
    }
    HandleHitRecord HitOn(Handle path) {
        ItemRecord* item = AddBox(GetSpreadByIndex(1), kItemPlain, {});
        item->shape = kShapePathLine;
        HandleHitRecord hit{};
        hit.item = RefOf(item);
        hit.path = path;
        hit.subPath = 0;
        hit.pointIndex = -1;
        hit.kind = 2;
        return hit;
    }
    std::vector<Handle> paths_;
};

FixedPoint P(double h, double v) { return {Pt(v), Pt(h)}; }

TEST_F(ThinPathsTest, BoundsGrowByFivePointsOrFiveTimesTheViewScale) {
    Handle path = Keep(NewOpenChainPath({P(100, 100), P(100, 100), P(200, 50), P(300, 100), P(300, 100)}));
    UpdatePathBounds(path);
    FixedRect plain{};
    GetPathBounds(path, &plain);
    struct Case {
        double scale, margin;
    };
    for (const Case c : {Case{0.5, 5}, Case{1, 5}, Case{4, 20}, Case{1.5, 8}}) {
        SCOPED_TRACE(c.scale);
        CurrentDocument->settings.viewScale = Pt(c.scale);
        FixedRect r{};
        EXPECT_EQ(GetPathBoundsTransformed(&r, path, nullptr), &r);
        EXPECT_EQ(r.left, plain.left - Pt(c.margin));
        EXPECT_EQ(r.bottom, plain.bottom + Pt(c.margin));
    }
}

TEST_F(ThinPathsTest, SelectedAnchorsReachTheirHandlesThroughTheTransform) {
    // The middle anchor's handles stand far out to the left and right.
    Handle path = Keep(NewEmptyPath());
    const FixedPoint stored[] = {P(100, 100), P(100, 100), P(100, 100), P(0, 50), P(200, 50), P(400, 50),
                                 P(300, 100), P(300, 100), P(300, 100)};
    ASSERT_EQ(PathAddSubPathWithPoints(path, stored, 9, 9, 0, kSubPathBezier | kSubPathHasFlags), 0);
    UpdatePathBounds(path);
    FixedRect r{};
    GetPathBoundsTransformed(&r, path, nullptr);
    EXPECT_GT(r.left, Pt(0) - Pt(5));  // unselected, the handles stand outside the bounds
    PathSetPointFlags(path, 0, 1, kSelectedPointFlag, kPointFlagsSet);
    PathData(path)->flags |= kPathHasSelection;
    GetPathBoundsTransformed(&r, path, nullptr);
    EXPECT_EQ(r.left, Pt(0) - Pt(5));
    EXPECT_EQ(r.right, Pt(400) + Pt(5));
    TransformRecord shift;
    MakeTranslateTransform(Pt(10), Pt(20), &shift);
    GetPathBoundsTransformed(&r, path, &shift);
    EXPECT_EQ(r.left, Pt(10) - Pt(5));
    EXPECT_EQ(r.right, Pt(410) + Pt(5));
}

TEST_F(ThinPathsTest, SegmentControlBoundsHoldAllFourPoints) {
    const FixedPoint segment[4] = {P(10, 10), P(0, 40), P(50, -5), P(30, 20)};
    FixedRect r{};
    GetSegmentControlBounds(segment, &r);
    EXPECT_EQ(r, (FixedRect{Pt(-5), Pt(0), Pt(40), Pt(50)}));
}

// Ghostscript's pixels for the first sub-path stroked as a thin line, in
// window pixels (the centre of pixel n is n + 0.5).
std::vector<std::pair<int, int>> GhostscriptInk(Handle path, int width, int height, const std::string& name, double scale) {
    const std::string folder = std::filesystem::temp_directory_path().string();
    const std::string ps = folder + "/thin-" + name + "-" + std::to_string(getpid()) + ".ps";
    const std::string png = ps + ".png", pgm = ps + ".pgm";
    std::ostringstream s;
    // The view scales about (1, 1).
    s << "%!PS\n0 " << height << " translate 1 -1 scale 0.5 0.5 translate 0 setlinewidth 0.1 setflat\n"
      << "1 1 translate " << scale << " dup scale -1 -1 translate\n";
    const SubPathRecord* sub = PathSubPath(path, 0);
    const FixedPoint* p = SubPathPoints(sub);
    // Stored as outer control, then (anchor, control after, control before) triples.
    const int count = sub->pointCount;
    s << FixedToDouble(p[1].h) << " " << FixedToDouble(p[1].v) << " moveto\n";
    for (int i = 1; i + 3 < count; i += 3)
        s << FixedToDouble(p[i + 1].h) << " " << FixedToDouble(p[i + 1].v) << " " << FixedToDouble(p[i + 2].h) << " "
          << FixedToDouble(p[i + 2].v) << " " << FixedToDouble(p[i + 3].h) << " " << FixedToDouble(p[i + 3].v)
          << " curveto\n";
    s << "stroke showpage\n";
    std::ofstream(ps) << s.str();
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pngmono -r72 -g" + std::to_string(width) + "x" +
                                std::to_string(height) + " -sOutputFile='" + png + "' '" + ps + "' && convert '" + png +
                                "' -depth 8 '" + pgm + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(pgm, std::ios::binary);
    auto field = [&in] {
        std::string token;
        while (in >> token && token[0] == '#') std::getline(in, token);
        return token;
    };
    EXPECT_EQ(field(), "P5");
    const int w = std::atoi(field().c_str()), h = std::atoi(field().c_str());
    field();
    in.get();
    std::vector<char> bytes(static_cast<size_t>(w) * h);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    std::vector<std::pair<int, int>> ink;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (static_cast<std::uint8_t>(bytes[static_cast<size_t>(y) * w + x]) < 128) ink.push_back({x, y});
    std::remove(ps.c_str()), std::remove(png.c_str()), std::remove(pgm.c_str());
    return ink;
}

TEST_F(ThinPathsTest, TheRegionCoversEveryPixelGhostscriptInksForThePath) {
    if (std::system("command -v gs > /dev/null && command -v convert > /dev/null") != 0) GTEST_SKIP() << "no gs or convert";
    struct Case {
        const char* name;
        std::vector<FixedPoint> chain;
        bool closed;
        double scale = 1;
    };
    const std::vector<Case> cases = {
        {"arch", {P(20, 150), P(60, 10), P(240, 10), P(280, 150)}, false},
        {"s-curve", {P(30, 30), P(300, 40), P(10, 160), P(280, 170)}, false},
        {"straight", {P(15, 20), P(15, 20), P(290, 177), P(290, 177)}, false},
        {"two curves", {P(10, 100), P(60, 0), P(100, 0), P(150, 100), P(200, 200), P(250, 190), P(300, 20)}, false},
        {"loop",
         {P(50, 50), P(150, 0), P(250, 20), P(250, 50), P(250, 120), P(250, 180), P(150, 180), P(100, 180), P(50, 120),
          P(50, 50)},
         true},
        {"arch-at-twice", {P(20, 80), P(40, 10), P(120, 10), P(150, 80)}, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Handle path = Keep(c.closed ? NewClosedChainPath(c.chain) : NewOpenChainPath(c.chain));
        if (c.closed) PathData(path)->flags |= kPathClosed;
        UpdatePathBounds(path);
        CurrentDocument->settings.viewScale = Pt(c.scale);
        sys::DrawObject region = MakeThinPathRegion(HitOn(path), 0);
        ASSERT_NE(region, 0u);
        const auto ink = GhostscriptInk(path, 320, 200, c.name, c.scale);
        EXPECT_GT(ink.size(), 100u);
        int missed = 0;
        for (const auto& [x, y] : ink) missed += !sys::PointInRegion(region, x, y);
        EXPECT_EQ(missed, 0);
        // The region hugs the line: far from it nothing is covered.
        sys::DrawRect bounds{};
        sys::GetRegionBounds(region, &bounds);
        EXPECT_LT(static_cast<double>(ink.size()), (bounds.right - bounds.left) * (bounds.bottom - bounds.top) / 4.0);
        sys::DeleteDrawingObject(region);
    }
}

TEST_F(ThinPathsTest, OnlyTheFirstSubPathCounts) {
    Handle path = Keep(NewOpenChainPath({P(20, 20), P(20, 20), P(100, 20), P(100, 20)}));
    const FixedPoint second[] = {P(20, 300), P(20, 300), P(20, 300), P(100, 300), P(100, 300), P(100, 300)};
    ASSERT_EQ(PathAddSubPathWithPoints(path, second, 6, 6, 0, kSubPathBezier), 0);
    UpdatePathBounds(path);
    sys::DrawObject region = MakeThinPathRegion(HitOn(path), 0);
    EXPECT_TRUE(sys::PointInRegion(region, 60, 20));
    EXPECT_FALSE(sys::PointInRegion(region, 60, 300));
    sys::DeleteDrawingObject(region);
}

}  // namespace

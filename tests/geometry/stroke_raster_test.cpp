// Strokes rendered by the program and by Ghostscript from the equivalent
// PostScript must agree within one pixel along every edge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/curves/bezier.h"
#include "geometry/stroke/offset_run.h"
#include "geometry/stroke/stroke_style.h"
#include "path_test_support.h"
#include "system/draw/draw.h"

namespace {

constexpr int kWidth = 480, kHeight = 320;
constexpr double kScale = 4.0;  // pixels per point

struct Image {
  std::vector<uint8_t> ink = std::vector<uint8_t>(kWidth * kHeight, 0);
  bool At(int x, int y) const { return x >= 0 && y >= 0 && x < kWidth && y < kHeight && ink[y * kWidth + x]; }
};

// Our rendering: the outline's sub-paths flattened into one polygon set,
// scan-converted as a winding-rule region.
Image RenderOutline(Handle outline) {
  std::vector<sys::DrawPoint> points;
  std::vector<int> counts;
  for (int16_t i = 0; i < PathData(outline)->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(outline, i);
    const FixedPoint* p = SubPathPoints(sp) + 1;
    int cubics = (sp->pointCount - 3) / 3;
    if (cubics < 1) continue;
    int before = static_cast<int>(points.size());
    for (int c = 0; c < cubics; ++c) {
      BezierCurve curve = {p[3 * c], p[3 * c + 1], p[3 * c + 2], p[3 * c + 3]};
      for (int k = 0; k < 32; ++k) {
        FixedPoint q = GetCurvePointAt(curve, k * 2048);
        points.push_back({static_cast<int32_t>(std::lround(FixedToDouble(q.h) * kScale)),
                          static_cast<int32_t>(std::lround(FixedToDouble(q.v) * kScale))});
      }
    }
    counts.push_back(static_cast<int>(points.size()) - before);
  }
  Image image;
  sys::DrawObject region = sys::NewPolyPolygonRegion(points.data(), counts.data(), static_cast<int>(counts.size()),
                                                     sys::kFillWinding);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) image.ink[y * kWidth + x] = sys::PointInRegion(region, x, y) ? 1 : 0;
  sys::DeleteDrawingObject(region);
  return image;
}

std::string TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "stroke-raster-XXXXXX").string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Ghostscript's rendering of a PostScript stroke drawn in points with v
// growing downwards, without antialiasing.
Image RenderWithGhostscript(const std::string& folder, const std::string& name, const std::string& stroke) {
  std::string ps = folder + "/" + name + ".ps", pgm = folder + "/" + name + ".pgm";
  {
    std::ofstream out(ps);
    out << "%!PS\n0 0 .setfilladjust2 0.05 setflat\n0 " << kHeight << " translate 1 -1 scale " << kScale << " dup scale\n" << stroke << "\nshowpage\n";
  }
  std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=pgmraw -r72 -g" + std::to_string(kWidth) + "x" +
                        std::to_string(kHeight) + " -sOutputFile='" + pgm + "' '" + ps + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  Image image;
  std::ifstream in(pgm, std::ios::binary);
  // The header's fields, past any comment lines.
  auto field = [&in] {
    std::string token;
    while (in >> token && token[0] == '#') std::getline(in, token);
    return token;
  };
  std::string magic = field();
  int w = std::atoi(field().c_str()), h = std::atoi(field().c_str());
  field();
  in.get();
  EXPECT_EQ(magic, "P5");
  EXPECT_EQ(w, kWidth);
  EXPECT_EQ(h, kHeight);
  std::vector<char> bytes(static_cast<size_t>(kWidth) * kHeight);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  for (size_t i = 0; i < bytes.size(); ++i) image.ink[i] = static_cast<uint8_t>(bytes[i]) < 128 ? 1 : 0;
  return image;
}

void SaveForPeople(const Image& ours, const Image& theirs, const std::string& name) {
  std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "stroke_raster";
  std::filesystem::create_directories(folder);
  // Grey: both; black: only ours; light: only Ghostscript's.
  std::ofstream out(folder / (name + ".pgm"), std::ios::binary);
  out << "P5\n" << kWidth << " " << kHeight << "\n255\n";
  for (int i = 0; i < kWidth * kHeight; ++i)
    out.put(static_cast<char>(ours.ink[i] && theirs.ink[i] ? 128 : ours.ink[i] ? 0 : theirs.ink[i] ? 200 : 255));
}

// Pixels inked in one image with no inked pixel of the other within one pixel.
int Strays(const Image& a, const Image& b) {
  int strays = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (!a.At(x, y)) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) near = b.At(x + dx, y + dy);
      strays += near ? 0 : 1;
    }
  return strays;
}

// The path's Bezier sub-paths as PostScript path construction, in points.
std::string PostScriptPath(Handle path) {
  std::ostringstream ps;
  ps.precision(10);
  for (int16_t i = 0; i < PathData(path)->subPathCount; ++i) {
    SubPathRecord* sp = PathSubPath(path, i);
    const FixedPoint* p = SubPathPoints(sp) + 1;
    auto at = [&ps](const FixedPoint& q) { ps << FixedToDouble(q.h) << " " << FixedToDouble(q.v) << " "; };
    at(p[0]);
    ps << "moveto ";
    for (int c = 0; 3 * c + 3 <= sp->pointCount - 3; ++c) {
      at(p[3 * c + 1]);
      at(p[3 * c + 2]);
      at(p[3 * c + 3]);
      ps << "curveto ";
    }
  }
  return ps.str();
}

struct RasterCase {
  const char* name;
  std::vector<FixedPoint> chain;  // anchors and controls from the first anchor to the last
  int width;
  uint16_t cap, join;
  bool dotted;  // "Dotted": 3-width dashes with 2-width gaps
};

TEST(StrokeRasterTest, AgreesWithGhostscriptAlongTheEdges) {
  std::string folder = TempFolder();
  ASSERT_FALSE(folder.empty());
  const RasterCase cases[] = {
      {"miter_butt",
       StraightChain({{Pt(20), Pt(10)}, {Pt(20), Pt(60)}, {Pt(60), Pt(30)}, {Pt(70), Pt(100)}}),
       6, kButtedCap, 0, false},
      {"round_round_curve",
       {{Pt(60), Pt(10)}, {Pt(0), Pt(40)}, {Pt(100), Pt(70)}, {Pt(40), Pt(110)}},
       8, kRoundCap, 1, false},
      {"bevel_projecting",
       StraightChain({{Pt(70), Pt(10)}, {Pt(20), Pt(40)}, {Pt(70), Pt(70)}}),
       5, kProjectingCap, 2, false},
      {"dotted_curve",
       {{Pt(20), Pt(20)}, {Pt(60), Pt(60)}, {Pt(0), Pt(80)}, {Pt(60), Pt(110)}},
       2, kButtedCap, 0, true},
  };
  for (const RasterCase& c : cases) {
    Handle path = NewOpenChainPath(c.chain);
    DashStyleRecord style = DefaultDashStyle(c.dotted ? 1 : 0);
    style.stretchToCorners = 0;
    Handle outline = NewEmptyPath();
    ASSERT_EQ(StrokePathWithStyle(path, 0, Pt(c.width), style, c.cap, static_cast<int16_t>(c.join), 0, outline, 0,
                                  false, false),
              0)
        << c.name;
    Image ours = RenderOutline(outline);
    // Drawn dashes carry the display widening of 1 + w/32 on each side.
    double lineWidth = c.dotted ? c.width + 2 * (1 + c.width / 32.0) : c.width;
    std::ostringstream ps;
    ps << lineWidth << " setlinewidth " << c.cap << " setlinecap " << c.join << " setlinejoin 20 setmiterlimit ";
    if (c.dotted) ps << "[" << 3 * c.width << " " << 2 * c.width << "] 0 setdash ";
    ps << PostScriptPath(path) << " stroke";
    Image theirs = RenderWithGhostscript(folder, c.name, ps.str());
    SaveForPeople(ours, theirs, c.name);
    int inked = 0;
    for (uint8_t v : ours.ink) inked += v;
    EXPECT_GT(inked, 1000) << c.name;
    EXPECT_EQ(Strays(ours, theirs), 0) << c.name;
    EXPECT_EQ(Strays(theirs, ours), 0) << c.name;
    FreeHandle(outline);
    FreeHandle(path);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace

// Tracing the non-white area of one-bit pictures (fixtures made with netpbm,
// see fixtures/make_trace_fixtures.sh), checked against potrace's outline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../model/item_document_test.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_segments.h"
#include "model/item_shapes.h"
#include "pictures/picture_trace.h"
#include "pictures/trace_panes.h"
#include "platform/offscreen.h"
#include "system/draw/draw.h"

namespace {

constexpr Fixed Pt(double points) { return static_cast<Fixed>(points * 65536); }

struct Pbm {
  int width = 0, height = 0;
  std::vector<uint8_t> rows;  // packed, 1 for black, rows padded to bytes
};

Pbm ReadPbm(const std::string& name) {
  std::ifstream in(std::string(VENNAR_TEST_FIXTURES_DIR) + "/" + name, std::ios::binary);
  Pbm pbm;
  std::string magic;
  in >> magic >> pbm.width >> pbm.height;
  in.get();
  EXPECT_EQ(magic, "P4") << name;
  pbm.rows.resize(size_t((pbm.width + 7) / 8) * pbm.height);
  in.read(reinterpret_cast<char*>(pbm.rows.data()), std::streamsize(pbm.rows.size()));
  return pbm;
}

// A one-bit offscreen buffer holding the picture with its top left corner at (left, top).
Handle MaskFromPbm(const Pbm& pbm, int16_t left, int16_t top) {
  Handle buffer = NewOffscreenBuffer(0x1441, PackPoint(left, top), PackPoint(int16_t(left + pbm.width), int16_t(top + pbm.height)),
                                     0, kNoHandle, true, -1, nullptr);
  if (!buffer) return kNoHandle;
  PixelMapRecord* map = LockOffscreenBuffer(buffer);
  uint32_t rowBytes = sys::DibRowBytes(pbm.width, 1);
  std::vector<uint8_t> rows(size_t(rowBytes) * pbm.height, 0xFF);
  const size_t pbmRow = size_t((pbm.width + 7) / 8);
  for (int y = 0; y < pbm.height; ++y)
    for (size_t x = 0; x < pbmRow; ++x) rows[y * rowBytes + x] = uint8_t(~pbm.rows[y * pbmRow + x]);
  sys::DibDescription dib = sys::OneBitTopDownDib(pbm.width, pbm.height);
  sys::DeviceContext dc = sys::NewMemoryContext(0);
  sys::SetDibPixels(dc, map->systemBitmap, 0, uint32_t(pbm.height), rows.data(), rows.size(), dib, sys::kDibRgbColors);
  sys::DeleteContext(dc);
  UnlockOffscreenBuffer(buffer);
  return buffer;
}

double Area(Handle path) { return std::fabs(static_cast<double>(PathSignedArea(path)) / 4294967296.0); }

// Corners of a contour: points where the direction changes.
int Corners(Handle path, int16_t index) {
  SubPathRecord* sp = PathSubPath(path, index);
  const FixedPoint* p = SubPathPoints(sp);
  int n = sp->pointCount - 1, corners = 0;
  for (int i = 0; i < n; ++i) {
    const FixedPoint &a = p[(i + n - 1) % n], &b = p[i], &c = p[(i + 1) % n];
    int64_t cross = int64_t(b.h - a.h) * (c.v - b.v) - int64_t(b.v - a.v) * (c.h - b.h);
    if (cross != 0) ++corners;
  }
  return corners;
}

Handle Trace(const std::string& name) {
  Pbm pbm = ReadPbm(name);
  Handle mask = MaskFromPbm(pbm, 0, 0);
  EXPECT_NE(mask, kNoHandle);
  Handle list = ScanRowSpans(mask, nullptr, true, false);
  Handle path = RowSpansToPath(list);
  FreeHandle(list);
  DisposeOffscreenBuffer(mask);
  return path;
}

struct TraceCase {
  const char* fixture;
  int contours;
  double area;  // square points
};

TEST(TraceRowSpans, ContoursOfTheFixtures) {
  const TraceCase cases[] = {
      {"trace_rectangle.pbm", 1, 200},
      {"trace_above.pbm", 2, 96 + 200},
      // Side by side on the same rows: one contour around both.
      {"trace_side_by_side.pbm", 1, -1},
      {"trace_white.pbm", 0, 0},
  };
  for (const TraceCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    Handle path = Trace(c.fixture);
    ASSERT_NE(path, kNoHandle);
    EXPECT_EQ(PathData(path)->subPathCount, c.contours);
    if (c.area >= 0) {
      EXPECT_NEAR(Area(path), c.area, 0.01);
    }
    FreeHandle(path);
  }
}

TEST(TraceRowSpans, ARectangleIsOneFourSidedContourAlongThePixelEdges) {
  Handle path = Trace("trace_rectangle.pbm");
  ASSERT_EQ(PathData(path)->subPathCount, 1);
  EXPECT_EQ(Corners(path, 0), 4);
  FixedRect b;
  GetPathBounds(path, &b);
  EXPECT_TRUE(EqualFixedRects(b, FixedRect{Pt(15), Pt(10), Pt(25), Pt(30)}));
  // Right ends going down first: the first two points share the right edge.
  SubPathRecord* sp = PathSubPath(path, 0);
  EXPECT_EQ(SubPathPoints(sp)[0].h, Pt(30));
  EXPECT_EQ(SubPathPoints(sp)[1].h, Pt(30));
  FreeHandle(path);
}

TEST(TraceRowSpans, SpanListLimitsAndClearing) {
  Pbm pbm = ReadPbm("trace_rectangle.pbm");
  Handle mask = MaskFromPbm(pbm, 100, 200);
  // Limited to part of the block; coordinates are page pixels.
  ShortRect limit = {115, 218, 200, 221};
  Handle list = ScanRowSpans(mask, &limit, true, false);
  ASSERT_NE(list, kNoHandle);
  RowSpanHeader header;
  std::memcpy(&header, DerefHandle(list), sizeof header);
  EXPECT_EQ(header.bounds.left, 115);
  EXPECT_EQ(header.bounds.top, 218);
  EXPECT_EQ(header.bounds.right, 130);
  EXPECT_EQ(header.bounds.bottom, 221);
  EXPECT_EQ(RowSpanCount(list), 3);
  FreeHandle(list);
  // Clearing leaves the outline, and every row of a rectangle is the same.
  list = ScanRowSpans(mask, nullptr, true, true);
  std::memcpy(&header, DerefHandle(list), sizeof header);
  EXPECT_EQ(header.sameSpans, 1);
  Handle rect = RowSpansToPath(list);
  EXPECT_TRUE(IsPathRectangle(rect));
  FreeHandle(list);
  FreeHandle(rect);
  Handle again = ScanRowSpans(mask, nullptr, true, false);
  RowSpan* spans = RowSpans(again);
  EXPECT_EQ(spans[0].left, 110);
  EXPECT_EQ(spans[0].right, 130);
  FreeHandle(again);
  DisposeOffscreenBuffer(mask);
}

// Clearing keeps a row's first and last non-white pixels: a row of three
// loses its middle one, a row of two keeps both.
TEST(TraceRowSpans, ClearingEmptiesEveryRowWiderThanTwoPixels) {
  Pbm pbm;
  pbm.width = 8;
  pbm.height = 3;
  pbm.rows = {0xE0, 0xC0, 0xF0};  // pixels 0-2, 0-1 and 0-3 black
  Handle mask = MaskFromPbm(pbm, 0, 0);
  ASSERT_NE(mask, kNoHandle);
  EXPECT_EQ(ScanRowSpans(mask, nullptr, false, true), kNoHandle);
  PixelMapRecord* map = LockOffscreenBuffer(mask);
  const uint32_t rowBytes = sys::DibRowBytes(8, 1);
  std::vector<uint8_t> rows(size_t(rowBytes) * 3, 0);
  sys::DibDescription dib = sys::OneBitTopDownDib(8, 3);
  sys::DeviceContext dc = sys::NewMemoryContext(0);
  ASSERT_EQ(sys::GetDibPixels(dc, map->systemBitmap, 0, 3, rows.data(), dib, sys::kDibRgbColors), 3);
  sys::DeleteContext(dc);
  UnlockOffscreenBuffer(mask);
  // Set bits are white here.
  EXPECT_EQ(rows[0] & 0xE0, 0x40);
  EXPECT_EQ(rows[rowBytes] & 0xC0, 0x00);
  EXPECT_EQ(rows[2 * rowBytes] & 0xF0, 0x60);
  DisposeOffscreenBuffer(mask);
}

// The area inside potrace's outline of the same picture.
double PotraceArea(const std::string& fixture) {
  std::string command = "potrace -b geojson -o - '" + std::string(VENNAR_TEST_FIXTURES_DIR) + "/" + fixture + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string json;
  char buf[4096];
  size_t got;
  while ((got = fread(buf, 1, sizeof buf, pipe)) > 0) json.append(buf, got);
  if (pclose(pipe) != 0) return -1;
  // Rings: the first of each polygon is its outline, the others its holes.
  double total = 0;
  size_t at = 0;
  while ((at = json.find("\"coordinates\"", at)) != std::string::npos) {
    size_t end = json.find("}", at);
    std::string body = json.substr(at, end - at);
    int ring = 0;
    size_t r = body.find("[[", 0);
    while (r != std::string::npos) {
      size_t close = body.find("] ]", r);
      if (close == std::string::npos) close = body.find("]]", r);
      std::string pts = body.substr(r, close - r);
      for (char& ch : pts)
        if (ch == '[' || ch == ']' || ch == ',') ch = ' ';
      std::vector<std::pair<double, double>> p;
      std::istringstream s(pts);
      double x, y;
      while (s >> x >> y) p.push_back({x, y});
      double a = 0;
      for (size_t i = 0; i + 1 < p.size(); ++i) a += p[i].first * p[i + 1].second - p[i + 1].first * p[i].second;
      total += (ring == 0 ? 1 : -1) * std::fabs(a) / 2;
      ++ring;
      r = body.find("[[", close);
    }
    at = end;
  }
  return total;
}

TEST(TraceRowSpans, AreaAgreesWithPotrace) {
  double reference = PotraceArea("trace_ellipse.pbm");
  ASSERT_GT(reference, 0) << "potrace (scripts/packages.txt) is needed";
  Handle path = Trace("trace_ellipse.pbm");
  EXPECT_NEAR(Area(path), reference, reference * 0.01);
  FreeHandle(path);
}

class TracePictureTest : public ItemDocumentTest {
 protected:
  void TearDown() override {
    SetPictureMaskRenderer(nullptr);
    ItemDocumentTest::TearDown();
  }
};

TEST_F(TracePictureTest, TheBoxShapeStandsWhenThereIsNothingToTrace) {
  ItemRecord* box = AddBox(spread, kItemPictureBox, {Pt(0), Pt(0), Pt(40), Pt(60)});
  // No picture at all.
  ShapeRegion shape = TracePictureClipShape(box, 2);
  EXPECT_NE(ShapeRegionKind(shape), kShapeRegionNone);
  DisposeShapeRegion(&shape);
  // An all-white picture.
  SetPictureMaskRenderer([](ItemRecord*, const ShapeRegion&, uint16_t) { return MaskFromPbm(ReadPbm("trace_white.pbm"), 0, 0); });
  ShapeRegion white = TracePictureClipShape(box, 2);
  ShapeRegion inner = GetItemInnerShape(box, 2);
  EXPECT_EQ(white.kind, inner.kind);
  DisposeShapeRegion(&white);
  DisposeShapeRegion(&inner);
}

TEST_F(TracePictureTest, APictureGivesTheOutlineOfItsNonWhiteArea) {
  ItemRecord* box = AddBox(spread, kItemPictureBox, {Pt(0), Pt(0), Pt(40), Pt(60)});
  SetPictureMaskRenderer([](ItemRecord*, const ShapeRegion&, uint16_t) { return MaskFromPbm(ReadPbm("trace_above.pbm"), 0, 0); });
  ShapeRegion shape = TracePictureClipShape(box, 2);
  ASSERT_EQ(ShapeRegionKind(shape), kShapeRegionPath);
  EXPECT_EQ(PathData(shape.handle)->subPathCount, 2);
  EXPECT_NEAR(Area(shape.handle), 296, 0.01);
  DisposeShapeRegion(&shape);
}

TEST(PruneSubPaths, NoiseAndInnerContours) {
  Handle path = Trace("trace_above.pbm");  // 12 x 8 above 20 x 10
  PruneSubPaths(&path, Pt(9), false);
  ASSERT_EQ(PathData(path)->subPathCount, 1);
  EXPECT_NEAR(Area(path), 200, 0.01);
  // Pruning everything leaves the picture rectangle grown by the outset.
  CurrentTracePanes().pictureBounds = {Pt(0), Pt(0), Pt(40), Pt(60)};
  SelectClippingScan();
  ClippingPaneState().settings.outset = Pt(2);
  PruneSubPaths(&path, Pt(50), false);
  ASSERT_TRUE(IsPathRectangle(path));
  EXPECT_NEAR(Area(path), 44 * 64, 0.01);
  ClippingPaneState().settings.outset = 0;
  FreeHandle(path);
}

TEST(PruneSubPaths, OutsideEdgesOnlyKeepsALoneHole) {
  Handle path = Trace("trace_rectangle.pbm");
  ReverseSubPath(path, 0);  // now it runs the way of a hole
  InvalidatePathCache(path, -1);
  PruneSubPaths(&path, 0, true);
  EXPECT_EQ(PathData(path)->subPathCount, 1);
  FreeHandle(path);
}

TEST(ScalePathXY, ScalesBothAxes) {
  Handle path = Trace("trace_rectangle.pbm");
  ScalePathXY(&path, Pt(2), Pt(0.5));
  FixedRect b;
  GetPathBounds(path, &b);
  EXPECT_TRUE(EqualFixedRects(b, FixedRect{Pt(7.5), Pt(20), Pt(12.5), Pt(60)}));
  FreeHandle(path);
}

TEST(EmbeddedPathNames, NamesAreReadWithinTheirHandle) {
  // "Path 1" (padded to 8), 8 bytes, "Clip" (padded to 6), 8 bytes, then a
  // third entry cut off by the end of the handle.
  std::vector<char> bytes;
  auto add = [&](const std::string& name, bool whole) {
    std::string padded = name + '\0';
    if (padded.size() % 2) padded += '\0';
    bytes.insert(bytes.end(), padded.begin(), padded.end());
    if (whole) bytes.insert(bytes.end(), 8, '\x01');
  };
  add("Path 1", true);
  int32_t clipOffset = int32_t(bytes.size());
  add("Clip", true);
  add("Cut", false);
  Handle names = AllocateHandle(int32_t(bytes.size()));
  std::memcpy(DerefHandle(names), bytes.data(), bytes.size());
  std::vector<std::string> seen;
  auto visit = [](const char* name, int32_t, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(name); };
  EXPECT_EQ(WalkEmbeddedPathNames(names, 3, clipOffset, visit, &seen), 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"Path 1", "Clip"}));
  // A name without its NUL at the end of the handle, and offsets outside it.
  std::memset(DerefHandle(names), 'x', bytes.size());
  seen.clear();
  EXPECT_EQ(WalkEmbeddedPathNames(names, 3, 4000, visit, &seen), 0);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(WalkEmbeddedPathNames(names, 3, -5, visit, &seen), 0);
  FreeHandle(names);
}

}  // namespace

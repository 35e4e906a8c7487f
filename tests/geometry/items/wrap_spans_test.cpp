// Free spans beside obstacles in a column.
#include <gtest/gtest.h>

#include <vector>

#include "../../model/item_document_test.h"
#include "geometry/items/wrap_spans.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_record.h"
#include "platform/fixed.h"

namespace {


std::int16_t gVersion = 10;
// As the document table reads them: the version, and the document's option.
GeometrySettings Settings() {
  const bool keep = CurrentDocument && (CurrentDocument->settings.compatibilityFlags & kCompatibilityNewerWrapEdges);
  return {gVersion, kFixedOne, 0, keep};
}

class WrapSpansTest : public ItemDocumentTest {
 protected:
  void SetUp() override {
    ItemDocumentTest::SetUp();
    gVersion = 10;
    SetGeometrySettingsReader(Settings);
  }
  void TearDown() override {
    DisposeWrapEdges();
    DisposeWrapSpanList();
    DisposeHandleAndClear(&area);
    SetGeometrySettingsReader(nullptr);
    ItemDocumentTest::TearDown();
  }
  // Obstacles as closed polygons {v, h}.
  void Obstacles(const std::vector<std::vector<FixedPoint>>& polygons) {
    DisposeHandleAndClear(&area);
    area = NewEmptyPath();
    for (auto points : polygons) {
      points.push_back(points.front());
      PathAddSubPathWithPoints(area, points.data(), static_cast<std::int16_t>(points.size()),
                               static_cast<std::int16_t>(points.size()), 0, 0);
    }
    PathData(area)->flags |= kPathClosed;
    UpdatePathBounds(area);
  }
  static std::vector<FixedPoint> Rect(double top, double left, double bottom, double right) {
    return {{Pt(top), Pt(left)}, {Pt(top), Pt(right)}, {Pt(bottom), Pt(right)}, {Pt(bottom), Pt(left)}};
  }
  struct Found {
    Fixed width, top, left;
  };
  Found Query(double top, double height, double minimum) {
    Fixed h = Pt(height), w = Pt(minimum);
    const Fixed width = FindFreeSpan(Pt(top), &h, &w, 0, 0, false);
    return {width, h, w};
  }
  std::vector<WrapSpanEntry> Spans() {
    std::vector<WrapSpanEntry> out;
    Handle list = GetWrapSpanList();
    auto* header = DerefHandleAs<WrapSpanListHeader>(list);
    auto* entries = reinterpret_cast<WrapSpanEntry*>(reinterpret_cast<std::uint8_t*>(header) + sizeof *header);
    for (int i = 0; i < header->count; ++i) out.push_back(entries[i]);
    return out;
  }
  Handle area = kNoHandle;
};

TEST_F(WrapSpansTest, AnEmptyColumnAndARectangleInTheMiddle) {
  BuildWrapEdges(0, kNoHandle, 0, Pt(200), Pt(500), kNoHandle, 0, 0, false);
  Found f = Query(30, 12, 50);
  EXPECT_EQ(f.width, Pt(200));
  EXPECT_EQ(f.top, Pt(30));

  Obstacles({Rect(100, 60, 200, 200)});
  BuildWrapEdges(2, area, 0, Pt(200), Pt(500), kNoHandle, 0, 0, false);
  f = Query(120, 12, 50);  // the 60-pt side is wide enough
  EXPECT_EQ(f.width, Pt(60));
  EXPECT_EQ(f.left, 0);
  f = Query(120, 12, 80);  // it is not: below the item
  EXPECT_EQ(f.top, Pt(200));
  EXPECT_EQ(f.width, Pt(200));
  EXPECT_EQ(Query(490, 12, 50).width, 0);  // no room above the depth
}

TEST_F(WrapSpansTest, TheWidestGapWinsAndTheSpanListKeepsThoseOfTwelvePoints) {
  // Gaps of 20, 10 and 30 pt between three obstacles.
  Obstacles({Rect(0, 0, 100, 40), Rect(0, 60, 100, 150), Rect(0, 160, 100, 170)});
  BuildWrapEdges(2, area, 0, Pt(200), Pt(500), kNoHandle, 0, 0, true);
  const Found f = Query(20, 12, 15);
  EXPECT_EQ(f.width, Pt(30));
  EXPECT_EQ(f.left, Pt(170));
  EXPECT_EQ(f.top, Pt(20));
  const auto spans = Spans();
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0].left, Pt(40));
  EXPECT_EQ(spans[0].width, Pt(20));
  EXPECT_EQ(spans[1].left, Pt(170));
  // A query higher up starts the scan again and still sees the obstacles.
  EXPECT_EQ(Query(5, 12, 15).left, Pt(170));
}

TEST_F(WrapSpansTest, ADiagonalEdgeGivesTheTopWhereTheGapFirstReachesTheMinimum) {
  // The triangle left of the line from (0, 100) to (100, 0): at depth y the
  // free stretch is 100 + y wide.
  Obstacles({{{0, 0}, {0, Pt(100)}, {Pt(100), 0}}});
  BuildWrapEdges(2, area, 0, Pt(200), Pt(500), kNoHandle, 0, 0, false);
  const Found f = Query(0, 12, 150);
  EXPECT_NEAR(f.top, Pt(50), 4);
  EXPECT_NEAR(f.left, Pt(50), 4);
  EXPECT_GE(f.width, Pt(150) - 4);
}

TEST_F(WrapSpansTest, OlderDocumentsIgnoreHorizontalEdgesUnlessTheyKeepThem) {
  // A thin obstacle wholly inside the band: only its horizontal edges keep
  // the text out of it.
  Obstacles({Rect(50, 80, 52, 120), Rect(300, 0, 310, 10)});
  // The document option keeps them in older documents.
  struct Case {
    std::int16_t version;
    bool option;
    std::size_t spans;
  };
  for (const Case& c : {Case{10, false, 2}, Case{9, false, 2}, Case{8, false, 3}, Case{8, true, 2},
                        Case{5, true, 2}, Case{10, true, 2}}) {
    gVersion = c.version;
    CurrentDocument->settings.compatibilityFlags = c.option ? kCompatibilityNewerWrapEdges : 0;
    DisposeWrapEdges();
    BuildWrapEdges(2, area, 0, Pt(200), Pt(500), kNoHandle, 0, 0, true);
    ASSERT_GT(Query(45, 12, 30).width, 0);
    EXPECT_EQ(Spans().size(), c.spans) << "version " << c.version << " option " << c.option;
  }
}

TEST_F(WrapSpansTest, IndentsFollowTheShapeOfTheBox) {
  // A box shaped as a rectangle from 20 to 180 inside the column.
  Handle shape = NewEmptyPath();
  std::vector<FixedPoint> r = Rect(0, 20, 400, 180);
  r.push_back(r.front());
  PathAddSubPathWithPoints(shape, r.data(), 5, 5, 0, 0);
  PathData(shape)->flags = kPathCreated | kPathClosed;
  UpdatePathBounds(shape);
  BuildWrapEdges(0, kNoHandle, 0, Pt(200), Pt(500), shape, Pt(10), Pt(5), false);
  const Found f = Query(100, 12, 50);
  EXPECT_EQ(f.left, Pt(30));
  EXPECT_EQ(f.width, Pt(145));
  DisposeHandleAndClear(&shape);
}

}  // namespace

#include <gtest/gtest.h>

#include "geometry/paths/path_record.h"
#include "geometry/paths/path_segments.h"
#include "path_test_support.h"
#include "platform/memory.h"

namespace {

struct PathHolder {
  Handle h;
  explicit PathHolder(Handle handle) : h(handle) {}
  ~PathHolder() {
    if (h) FreeHandle(h);
  }
  operator Handle() const { return h; }
};

TEST(PathRecordLayout, EmptyPathIsTwentyBytes) {
  PathHolder path(NewEmptyPath());
  ASSERT_TRUE(path.h);
  EXPECT_EQ(GetHandleSize(path), 20);
  PathRecord* r = PathData(path);
  EXPECT_EQ(r->flags, 0x96E0);
  EXPECT_EQ(r->subPathCount, 0);
  EXPECT_EQ(r->bounds.top, 0x7FFFFFFF);
  EXPECT_EQ(r->bounds.left, 0x7FFFFFFF);
  EXPECT_EQ(r->bounds.bottom, static_cast<Fixed>(0x80000000));
  EXPECT_EQ(r->bounds.right, static_cast<Fixed>(0x80000000));
  Handle variable = path;
  EXPECT_TRUE(IsPathEmpty(&variable));
}

TEST(PathRecordLayout, RectanglePathBytes) {
  PathHolder path(NewRectPath(FixedRect{10, 20, 30, 40}));
  ASSERT_EQ(GetHandleSize(path), 84);
  PathRecord* r = PathData(path);
  EXPECT_EQ(r->flags, 0x96E1);
  EXPECT_EQ(r->subPathCount, 1);
  EXPECT_EQ(OffsetOf(path, 0), 24u);
  SubPathRecord* sp = PathSubPath(path, 0);
  EXPECT_EQ(sp->flags, 0x030A);
  ASSERT_EQ(sp->pointCount, 5);
  const FixedPoint expected[5] = {{30, 20}, {10, 20}, {10, 40}, {30, 40}, {30, 20}};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SubPathPoints(sp)[i], expected[i]) << i;
  EXPECT_EQ(sp->bounds, (FixedRect{10, 20, 30, 40}));
  EXPECT_EQ(r->bounds, (FixedRect{10, 20, 30, 40}));
  EXPECT_TRUE(IsSubPathRectangle(sp));
  EXPECT_EQ(PathByteSize(path), 84);
  EXPECT_EQ(PathSignedArea(path), 400);  // raw units of the tiny rectangle
}

TEST(PathRecordLayout, EmptyRectangleMakesEmptyPath) {
  PathHolder path(NewRectPath(FixedRect{10, 20, 30, 40}));
  SetPathToRect(path, FixedRect{10, 40, 30, 40});
  EXPECT_EQ(GetHandleSize(path), 20);
  EXPECT_EQ(PathData(path)->flags, 0x96E0);
}

TEST(PathRecordLayout, PolygonPathHeader) {
  PathHolder path(NewPolygonPath(3));
  ASSERT_EQ(GetHandleSize(path), 44 + 24);
  EXPECT_EQ(PathData(path)->flags, 0x8080);
  EXPECT_EQ(PathSubPath(path, 0)->pointCount, 3);
  EXPECT_EQ(PathSubPath(path, 0)->flags, 0);
}

TEST(PathRecordEditing, InsertingAnAnchorMovesLaterSubPaths) {
  PathHolder path(NewOpenPath());
  FixedPoint a{Pt(0), Pt(0)}, b{Pt(0), Pt(10)}, c{Pt(10), Pt(10)}, d{Pt(10), Pt(0)};
  AddBezierSubPath(path, {a, a, a, b, b, b, c, c, c, d, d, d}, true);
  AddPolygonSubPath(path, {a, b, c});
  SubPathRecord* first = PathSubPath(path, 0);
  EXPECT_EQ(SubPathSize(first), 20 + 96 + 4);
  uint32_t before = OffsetOf(path, 1);
  EXPECT_EQ(before, 20u + 8u + 120u);
  FixedPoint e{Pt(5), Pt(-5)};
  EXPECT_EQ(PathInsertPoint(path, 0, 2, 0x02, e.v, e.h, e.v, e.h, e.v, e.h), 2);
  EXPECT_EQ(SubPathSize(PathSubPath(path, 0)), 148);
  EXPECT_EQ(OffsetOf(path, 1), before + 28);
  EXPECT_EQ(PathGetPoint(path, 0, 2), e);
  EXPECT_EQ(PathGetPoint(path, 0, 3), c);
  EXPECT_EQ(PathGetPointFlags(path, 0, 2), 0x02);
  EXPECT_EQ(PathGetPointFlags(path, 0, 3), kStraightSegmentFlag);
  EXPECT_EQ(PathGetPoint(path, 1, 2), c);  // the moved sub-path kept its points
  EXPECT_EQ(ValidatePathRecord(path), 0);
}

TEST(PathRecordEditing, RemovingSubPathsLeavesAFreeSlot) {
  PathHolder path(NewOpenPath());
  FixedPoint a{Pt(1), Pt(1)}, b{Pt(2), Pt(2)};
  AddPolygonSubPath(path, {a, b});
  AddPolygonSubPath(path, {b, a, b});
  AddPolygonSubPath(path, {a});
  uint32_t third = OffsetOf(path, 2);
  PathRemoveSubPath(path, 0);
  EXPECT_EQ(PathData(path)->subPathCount, 2);
  EXPECT_EQ(OffsetOf(path, 0), 20u + 12u);  // after the old three-slot table
  EXPECT_EQ(OffsetOf(path, 1), third - (20 + 16));
  EXPECT_EQ(PathGetPoint(path, 1, 0), a);
  EXPECT_EQ(GetHandleSize(path), SubPathEnd(path, 1));
  // The copy is packed.
  PathHolder copy(NewEmptyPath());
  PathCopyInto(path, copy);
  EXPECT_EQ(GetHandleSize(copy), PathByteSize(path));
  EXPECT_EQ(OffsetOf(copy, 0), 28u);
  EXPECT_TRUE(PathsHaveEqualPoints(path, copy));
}

// Packing in place leaves the bytes a copy would have: spare offset slots,
// a gap left by a dropped sub-path and a tail go, in offset order or not.
TEST(PathRecordEditing, PackingInPlaceGivesTheBytesOfACopy) {
  FixedPoint a{Pt(1), Pt(1)}, b{Pt(2), Pt(3)}, c{Pt(5), Pt(4)};
  auto built = [&] {
    PathBuilder builder;
    EXPECT_TRUE(PathBuilderCreate(&builder, 6, 40));
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(PathBuilderBeginSubPath(&builder, 4), 0);
      for (const FixedPoint& q : {a, b, c, a}) EXPECT_EQ(PathBuilderAddPoint(&builder, q), 0);
      if (k == 1) PathBuilderForgetSubPath(&builder);
    }
    Handle path = builder.path;
    UnlockHandle(path);  // the tail stays: no Finish
    return path;
  };
  struct Case {
    const char* name;
    bool swapOffsets;
  };
  for (Case t : {Case{"in order", false}, Case{"offsets out of order", true}}) {
    PathHolder path(built());
    if (t.swapOffsets) std::swap(PathOffsets(PathData(path))[0], PathOffsets(PathData(path))[1]);
    PathSubPath(path, 1)->pointCount = 3;  // the sub-paths differ
    PathHolder copy(NewEmptyPath());
    PathCopyInto(path, copy);
    ASSERT_LT(GetHandleSize(copy), GetHandleSize(path)) << t.name;
    PathPackInPlace(path);
    EXPECT_EQ(PathBytes(path), PathBytes(copy)) << t.name;
    EXPECT_EQ(ValidatePathRecord(path), 0) << t.name;
    EXPECT_EQ(GetPathError(), 0) << t.name;
  }
}

TEST(PathRecordEditing, ClosedPathIndexesWrap) {
  PathHolder path(NewEmptyPath());  // closed
  FixedPoint p[4] = {{Pt(0), Pt(0)}, {Pt(0), Pt(9)}, {Pt(9), Pt(9)}, {Pt(9), Pt(0)}};
  AddPolygonSubPath(path, {p[0], p[1], p[2], p[3], p[0]});
  EXPECT_EQ(PathGetPoint(path, 0, -1), p[3]);
  EXPECT_EQ(PathGetPoint(path, 0, 4), p[0]);
  EXPECT_EQ(PathGetPoint(path, 0, 5), p[1]);
  PathSetPoint(path, 0, 0, Pt(-1), Pt(-1));
  EXPECT_EQ(SubPathPoints(PathSubPath(path, 0))[4], (FixedPoint{Pt(-1), Pt(-1)}));
  PathRemovePoint(path, 0, 0);
  SubPathRecord* sp = PathSubPath(path, 0);
  EXPECT_EQ(sp->pointCount, 4);
  EXPECT_EQ(SubPathPoints(sp)[3], p[1]);  // the new first point is copied onto the closing point
}

TEST(PathRecordEditing, PointFlags) {
  PathHolder path(NewEmptyPath());
  FixedPoint a{Pt(0), Pt(0)}, b{Pt(0), Pt(10)};
  AddBezierSubPath(path, {a, a, a, b, b, b}, true);
  PathSetPointFlags(path, 0, 0, 0x05, kPointFlagsAssign);
  PathSetPointFlags(path, 0, 0, 0x02, kPointFlagsSet);
  EXPECT_EQ(PathGetPointFlags(path, 0, 0), 0x03);
  PathSetPointFlags(path, 0, 1, kSelectedPointFlag, kPointFlagsSet);
  EXPECT_TRUE(PathData(path)->flags & kPathHasSelection);
  PathSetPointFlags(path, 0, 1, kSelectedPointFlag, kPointFlagsClear);
  EXPECT_FALSE(PathData(path)->flags & kPathHasSelection);

  PathHolder polygon(NewOpenPath());
  AddPolygonSubPath(polygon, {a, b});
  PathSetPointFlags(polygon, 0, 0, 0x04, kPointFlagsAssign);
  EXPECT_EQ(PathGetPointFlags(polygon, 0, 0), 1);
}

TEST(PathRecordEditing, ScaleAndTranslate) {
  PathHolder path(NewOpenPath());
  AddPolygonSubPath(path, {{Pt(1), Pt(1)}, {Pt(2), Pt(3)}});
  ScalePath(path, Pt(2));
  EXPECT_EQ(PathGetPoint(path, 0, 0), (FixedPoint{Pt(1), Pt(1)}));
  EXPECT_EQ(PathGetPoint(path, 0, 1), (FixedPoint{Pt(3), Pt(5)}));
  PathTranslate(path, Pt(1), Pt(-1));
  EXPECT_EQ(PathGetPoint(path, 0, 1), (FixedPoint{Pt(2), Pt(6)}));
  FixedRect bounds;
  GetPathBounds(path, &bounds);
  EXPECT_EQ(bounds, (FixedRect{Pt(0), Pt(2), Pt(2), Pt(6)}));
}

TEST(PathRecordEditing, RectangleTestNeedsClockwiseTracing) {
  PathHolder path(NewOpenPath());
  AddPolygonSubPath(path, {{Pt(30), Pt(20)}, {Pt(30), Pt(40)}, {Pt(10), Pt(40)}, {Pt(10), Pt(20)}, {Pt(30), Pt(20)}});
  EXPECT_FALSE(IsSubPathRectangle(PathSubPath(path, 0)));
  PathHolder rect(NewRectPath(FixedRect{Pt(10), Pt(20), Pt(30), Pt(40)}));
  EXPECT_TRUE(IsPathRectangle(rect));
  EXPECT_EQ(SubPathHoleTest(PathSubPath(rect, 0)), -1);
  EXPECT_EQ(SubPathHoleTest(PathSubPath(path, 0)), 1);
}

TEST(PathRecordEditing, EqualPointsIgnoreFlagsAndCaches) {
  FixedPoint a{Pt(0), Pt(0)}, b{Pt(3), Pt(4)};
  PathHolder x(NewOpenPath()), y(NewEmptyPath());
  AddBezierSubPath(x, {a, a, a, b, b, b}, true);
  AddBezierSubPath(y, {a, a, a, b, b, b}, false);
  FixedRect ignored;
  GetPathBounds(x, &ignored);
  EXPECT_TRUE(PathsHaveEqualPoints(x, y));
  PathSetPoint(y, 0, 1, 1, 1);
  EXPECT_FALSE(PathsHaveEqualPoints(x, y));
}

// Plug-in modules call these with whatever indexes they like.
TEST(PathRecordIndexes, OutOfRangeIsRefusedWithAnError) {
  PathHolder path(NewOpenPath());
  FixedPoint a{Pt(0), Pt(0)}, b{Pt(0), Pt(10)};
  PathRecord* r;
  AddBezierSubPath(path, {a, a, a, b, b, b}, true);
  std::vector<uint8_t> before = PathBytes(path);
  struct Case {
    const char* name;
    void (*call)(Handle);
  } cases[] = {
      {"get point", [](Handle p) { PathGetPoint(p, 0, 7); }},
      {"get control before", [](Handle p) { PathGetControlBefore(p, 1, 0); }},
      {"get control after", [](Handle p) { PathGetControlAfter(p, -1, 0); }},
      {"get segment", [](Handle p) { EXPECT_EQ(PathGetSegment(p, 0, 1), nullptr); }},
      {"set point", [](Handle p) { PathSetPoint(p, 0, -5, 1, 1); }},
      {"set control", [](Handle p) { PathSetControlAfter(p, 3, 0, 1, 1); }},
      {"insert", [](Handle p) { EXPECT_EQ(PathInsertPoint(p, 0, 9, 0, 0, 0, 0, 0, 0, 0), -1); }},
      {"remove point", [](Handle p) { PathRemovePoint(p, 0, 2); }},
      {"remove sub-path", [](Handle p) { PathRemoveSubPath(p, 1); }},
      {"flags", [](Handle p) { PathSetPointFlags(p, 0, 9, 1, 1); }},
      {"classify", [](Handle p) { ClassifySubPath(p, 4); }},
      {"copy sub-path", [](Handle p) {
         uint8_t buffer[64];
         CopySubPathInto(p, 2, buffer);
       }},
  };
  for (const Case& c : cases) {
    c.call(path);
    EXPECT_EQ(GetPathError(), kPathIndexOutOfRange) << c.name;
    EXPECT_EQ(PathBytes(path), before) << c.name;
  }
  PathGetPoint(path, 0, 1);
  EXPECT_EQ(GetPathError(), 0);
  r = PathData(path);
  EXPECT_EQ(r->subPathCount, 1);
}

TEST(PathRecordMemory, FailedGrowthReportsAndKeepsThePath) {
  PathHolder path(NewEmptyPath());
  FixedPoint a{Pt(0), Pt(0)};
  AddPolygonSubPath(path, {a, a, a});
  // Fill up the handle's block so that the next growth needs a new one.
  while (GetHandleSize(path) + 8 <= HandleBlockSize(GetHandleSize(path)) - kHandleBlockHeader)
    PathInsertPoint(path, 0, -1, 0, 0, 0, 1, 1, 0, 0);
  std::vector<uint8_t> before = PathBytes(path);
  FailAllocationsAfter(0);
  int16_t inserted = PathInsertPoint(path, 0, 0, 0, 0, 0, 2, 2, 0, 0);
  int16_t added = PathAddSubPath(path, 0);
  StopFailingAllocations();
  EXPECT_EQ(inserted, kMemoryFull);
  EXPECT_EQ(added, -1);
  EXPECT_EQ(PathBytes(path), before);
}

}  // namespace

#include <gtest/gtest.h>

#include "geometry/paths/path_builder.h"
#include "path_test_support.h"

namespace {

TEST(PathBuilder, CreateSizesAndFirstSubPath) {
  PathBuilder b;
  ASSERT_TRUE(PathBuilderCreate(&b, 20, 200));
  EXPECT_EQ(GetHandleSize(b.path), 2336);
  EXPECT_EQ(b.freeSlots, 20);
  ASSERT_EQ(PathBuilderBeginSubPath(&b, 10), 0);
  EXPECT_EQ(OffsetOf(b.path, 0), 100u);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(PathBuilderAddPoint(&b, {Pt(i), Pt(i)}), 0);
  PathBuilderFinish(&b);
  EXPECT_EQ(GetHandleSize(b.path), 100 + 20 + 40);
  EXPECT_EQ(PathSubPath(b.path, 0)->pointCount, 5);
  EXPECT_EQ(ValidatePathRecord(b.path), 0);
  FreeHandle(b.path);
}

TEST(PathBuilder, AttachingAPackedPathReservesSlots) {
  Handle path = NewOpenPath();
  AddPolygonSubPath(path, {{0, 0}, {Pt(1), Pt(1)}});
  AddPolygonSubPath(path, {{0, 0}});
  uint32_t first = OffsetOf(path, 0), second = OffsetOf(path, 1);
  PathBuilder b;
  PathBuilderAttach(&b, path);
  EXPECT_EQ(b.freeSlots, 0);
  ASSERT_EQ(PathBuilderBeginSubPath(&b, 2), 0);
  EXPECT_EQ(OffsetOf(path, 0), first + 80);
  EXPECT_EQ(OffsetOf(path, 1), second + 80);
  EXPECT_EQ(PathGetPoint(path, 0, 1), (FixedPoint{Pt(1), Pt(1)}));
  PathBuilderFinish(&b);
  FreeHandle(path);
}

TEST(PathBuilder, AddingPastTheLimitReservesFiveHundredPoints) {
  PathBuilder b;
  ASSERT_TRUE(PathBuilderCreate(&b, 1, 0));
  ASSERT_EQ(PathBuilderBeginSubPath(&b, 0), 0);
  while (b.write <= b.limit) ASSERT_EQ(PathBuilderAddPoint(&b, {1, 1}), 0);
  int32_t before = b.allocated;
  ASSERT_EQ(PathBuilderAddPoint(&b, {2, 2}), 0);
  EXPECT_EQ(b.allocated, before + 4000);
  std::vector<FixedPoint> many(3000, FixedPoint{3, 3});
  ASSERT_EQ(PathBuilderAppendPoints(&b, many.data(), 3000), 0);
  PathBuilderFinish(&b);
  EXPECT_EQ(ValidatePathRecord(b.path), 0);
  FreeHandle(b.path);
}

TEST(PathBuilder, FailedReserveLeavesTheBuilder) {
  PathBuilder b;
  ASSERT_TRUE(PathBuilderCreate(&b, 1, 0));
  ASSERT_EQ(PathBuilderBeginSubPath(&b, 0), 0);
  PathBuilder saved = b;
  FailAllocationsAfter(0);
  int16_t error = PathBuilderReserve(&b, 0, 100000);
  StopFailingAllocations();
  EXPECT_EQ(error, kMemoryFull);
  EXPECT_EQ(b.allocated, saved.allocated);
  EXPECT_EQ(b.write, saved.write);
  PathBuilderFinish(&b);
  FreeHandle(b.path);
}

TEST(PathBuilder, FailedSubPathAppendLeavesThePathByteIdentical) {
  // The new sub-path's slot and header fit in the handle's block, its points
  // do not: the growth that fails is the one for the points.
  std::vector<FixedPoint> points(99, FixedPoint{Pt(1), Pt(2)});
  for (bool withSubPaths : {false, true}) {
    Handle path = NewOpenPath();
    if (withSubPaths) {
      AddPolygonSubPath(path, {{0, 0}, {Pt(1), Pt(1)}});
      AddPolygonSubPath(path, {{0, 0}, {Pt(2), Pt(1)}});
    }
    while (HandleBlockSize(GetHandleSize(path)) - kHandleBlockHeader - GetHandleSize(path) < 24)
      PathInsertPoint(path, 0, -1, 0, 0, 0, 1, 1, 0, 0);
    std::vector<uint8_t> before = PathBytes(path);
    FailAllocationsAfter(0);
    int16_t error = PathAddSubPathWithPoints(path, points.data(), 99, 99, 0, kSubPathBezier);
    StopFailingAllocations();
    EXPECT_EQ(error, kMemoryFull) << withSubPaths;
    EXPECT_EQ(PathBytes(path), before) << withSubPaths;
    ASSERT_EQ(PathAddSubPathWithPoints(path, points.data(), 99, 99, 0, kSubPathBezier), 0);
    EXPECT_EQ(ValidatePathRecord(path), 0);
    EXPECT_EQ(SubPathPoints(PathSubPath(path, static_cast<int16_t>(PathData(path)->subPathCount - 1)))[98], points[98]);
    FreeHandle(path);
  }
}

TEST(PathReversal, FlagBytesAndRectangles) {
  Handle path = NewOpenPath();
  FixedPoint a{0, 0}, m{0, Pt(5)}, z{0, Pt(9)};
  AddBezierSubPath(path, {a, a, a, m, m, m, z, z, z}, true);
  PathSetPointFlags(path, 0, 0, 0x01, kPointFlagsAssign);
  PathSetPointFlags(path, 0, 1, 0x00, kPointFlagsAssign);
  PathSetPointFlags(path, 0, 2, 0x01, kPointFlagsAssign);
  ReverseSubPath(path, 0);
  EXPECT_EQ(PathGetPointFlags(path, 0, 0), 0x00);
  EXPECT_EQ(PathGetPointFlags(path, 0, 1), 0x01);
  EXPECT_EQ(PathGetPointFlags(path, 0, 2), 0x01);
  EXPECT_EQ(PathGetPoint(path, 0, 0), z);
  FreeHandle(path);

  Handle rect = NewRectPath(FixedRect{Pt(1), Pt(2), Pt(3), Pt(4)});
  uint16_t before = PathSubPath(rect, 0)->flags;
  EXPECT_FALSE(ReverseSubPath(rect, 0));
  uint16_t after = PathSubPath(rect, 0)->flags;
  EXPECT_FALSE(after & kSubPathRectangle);
  EXPECT_NE(after & kSubPathHole, before & kSubPathHole);
  EXPECT_EQ(OrientSubPathClockwise(rect, 0), 1);  // reversed back: a rectangle again
  EXPECT_TRUE(PathSubPath(rect, 0)->flags & kSubPathRectangle);
  FreeHandle(rect);
}

TEST(PathReversal, AppendSubPathCopy) {
  Handle rect = NewRectPath(FixedRect{Pt(1), Pt(2), Pt(3), Pt(4)});
  Handle target = NewEmptyPath();
  EXPECT_EQ(PathAppendSubPathCopy(target, rect, 0), 0);
  EXPECT_EQ(PathAppendSubPathCopy(target, target, 0), 0);
  EXPECT_EQ(PathData(target)->subPathCount, 2);
  EXPECT_EQ(PathGetPoint(target, 1, 2), (FixedPoint{Pt(1), Pt(4)}));
  EXPECT_EQ(ValidatePathRecord(target), 0);
  EXPECT_EQ(PathAppendSubPathCopy(target, rect, 3), -1);
  FreeHandle(rect);
  FreeHandle(target);
}

}  // namespace

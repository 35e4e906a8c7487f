// Item areas as regions and paths, frame regions, and the line style
// helpers that need no drawing.
#include <gtest/gtest.h>

#include <vector>

#include "editing/item_redraw.h"
#include "geometry/paths/path_builder.h"
#include "geometry/paths/path_record.h"
#include "item_document_test.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/item_outline.h"
#include "model/item_rewrap.h"
#include "model/item_services.h"
#include "model/item_shapes.h"
#include "model/line_drawing.h"
#include "model/runaround.h"
#include "system/draw/draw.h"
#include "text/text_chain.h"

namespace {

class ItemShapesTest : public ItemDocumentTest {
 protected:
  // A box whose inner rectangle is the one given.
  ItemRecord* Box(std::uint8_t shape, double top, double left, double bottom, double right) {
    ItemRecord* item = AddBox(spread, kItemPlain, {Pt(top - 1), Pt(left - 1), Pt(bottom + 1), Pt(right + 1)});
    item->shape = shape;
    return item;
  }
  static sys::DrawRect Bounds(sys::DrawObject region) {
    sys::DrawRect r{};
    sys::GetRegionBounds(region, &r);
    return r;
  }
};

TEST_F(ItemShapesTest, ARectangleAsARegionInPointsOrPixelsAndAsAPath) {
  ItemRecord* box = Box(kShapeRectangle, 10, 10, 50, 100);
  ScopedItemViewScale scale(2 * kFixedOne);
  ShapeRegion points = MakeItemShape(box, 0, kShapeWantRegion | kShapeWantPath);
  ASSERT_EQ(ShapeRegionKind(points), kShapeRegionSystem);
  EXPECT_EQ(Bounds(points.handle), (sys::DrawRect{10, 10, 100, 50}));  // at 1.0 whatever the view
  ShapeRegion pixels = MakeItemShape(box, 0, kShapeWantRegion | kShapeAtViewScale);
  ASSERT_EQ(ShapeRegionKind(pixels), kShapeRegionSystem);
  EXPECT_EQ(Bounds(pixels.handle), (sys::DrawRect{19, 19, 199, 99}));
  SetItemAngle(box, IntToFixed(90));
  ShapeRegion path = MakeItemShape(box, 0, kShapeWantPath);
  ASSERT_EQ(ShapeRegionKind(path), kShapeRegionPath);
  FixedRect r;
  GetPathBounds(path.handle, &r);
  EXPECT_NEAR(r.left, Pt(35), 8);  // the transformed outline, standing upright
  EXPECT_NEAR(r.top, Pt(-15), 8);
  DisposeShapeRegion(&points), DisposeShapeRegion(&pixels), DisposeShapeRegion(&path);
}

TEST_F(ItemShapesTest, OnePixelOutsideAGroupsUnionAndTheRingOfAFrame) {
  ItemRecord* rotated = Box(kShapeRectangle, 100, 100, 140, 200);
  SetItemAngle(rotated, IntToFixed(30));
  sys::DrawObject exact = MakeItemRegion(rotated, 0, kShapeWantRegion);
  sys::DrawObject outside = MakeItemRegion(rotated, -kFixedOne, kShapeWantRegion);
  const sys::DrawRect a = Bounds(exact), b = Bounds(outside);
  EXPECT_EQ(b.left, a.left - 1);
  EXPECT_EQ(b.right, a.right + 1);
  EXPECT_EQ(b.top, a.top - 1);
  sys::DeleteDrawingObject(exact), sys::DeleteDrawingObject(outside);

  ItemRecord* one = Box(kShapeRectangle, 10, 10, 20, 20);
  ItemRecord* two = Box(kShapeOval, 10, 40, 30, 60);
  ItemRecord* three = Box(kShapeBevelledRect, 50, 10, 60, 60);
  GroupRecord* group = NewGroupItem(spread);
  ASSERT_TRUE(AddItemToGroup(one, false));
  ASSERT_TRUE(AddItemToGroup(two, false));
  ASSERT_TRUE(AddItemToGroup(three, true));
  sys::DrawObject all = MakeItemRegion(group, 0, kShapeWantRegion);
  ASSERT_NE(all, 0u);
  EXPECT_EQ(Bounds(all), (sys::DrawRect{10, 10, 60, 60}));
  EXPECT_TRUE(sys::PointInRegion(all, 15, 15));
  EXPECT_TRUE(sys::PointInRegion(all, 50, 20));
  EXPECT_FALSE(sys::PointInRegion(all, 30, 40));
  sys::DeleteDrawingObject(all);
  GroupRecord empty{};
  empty.kind = kItemGroup;
  EXPECT_EQ(MakeItemRegion(&empty, 0, kShapeWantRegion), 0u);

  ItemRecord* framed = Box(kShapeRectangle, 10, 100, 50, 200);
  framed->frameWidth = Pt(2);
  sys::DrawObject ring = MakeItemFrameRegion(framed, nullptr);
  ASSERT_NE(ring, 0u);
  EXPECT_TRUE(sys::PointInRegion(ring, 150, 10));
  EXPECT_TRUE(sys::PointInRegion(ring, 150, 11));
  EXPECT_FALSE(sys::PointInRegion(ring, 150, 12));
  EXPECT_TRUE(sys::PointInRegion(ring, 101, 30));
  EXPECT_FALSE(sys::PointInRegion(ring, 150, 30));
  sys::DeleteDrawingObject(ring);
}

TEST_F(ItemShapesTest, HairlinesAtHalfScaleUseTheLinesScreenPolygon) {
  ItemRecord* hairline = AddBox(spread, kItemPlain, {});
  hairline->shape = kShapeLine;
  hairline->geometry.ends[0] = {Pt(20), Pt(10)}, hairline->geometry.ends[1] = {Pt(20), Pt(110)};
  ItemRecord* thick = AddBox(spread, kItemPlain, {});
  thick->shape = kShapeLine;
  thick->geometry.ends[0] = {Pt(40), Pt(10)}, thick->geometry.ends[1] = {Pt(40), Pt(110)};
  thick->frameWidth = Pt(8);
  ScopedItemViewScale half(kFixedHalf);
  sys::DrawObject thin = MakeItemRegion(hairline, 0, kShapeWantRegion | kShapeAtViewScale);
  sys::DrawObject wide = MakeItemRegion(thick, 0, kShapeWantRegion | kShapeAtViewScale);
  EXPECT_NE(HandleCachesOf(hairline)->linePolygon, kNoHandle);
  EXPECT_EQ(HandleCachesOf(thick)->linePolygon, kNoHandle);
  EXPECT_NE(HandleCachesOf(thick)->outlinePath, kNoHandle);
  const sys::DrawRect t = Bounds(thin), w = Bounds(wide);
  EXPECT_EQ(t.left, 6);  // round(0.5 * 9) + 1 at half scale
  EXPECT_LE(t.bottom - t.top, 2);
  EXPECT_GE(w.bottom - w.top, 4);
  sys::DeleteDrawingObject(thin), sys::DeleteDrawingObject(wide);
}

TEST_F(ItemShapesTest, ThinPathLinesAreTheirPolylinesOnScreen) {
  ItemRecord* line = AddBox(spread, kItemPlain, {});
  line->shape = kShapePathLine;
  Handle path = NewEmptyPath();
  const FixedPoint points[] = {{Pt(100), Pt(100)}, {Pt(130), Pt(200)}, {Pt(100), Pt(300)}};
  ASSERT_EQ(PathAddSubPathWithPoints(path, points, 3, 3, 0, 0), 0);
  PathData(path)->flags &= ~kPathClosed;
  UpdatePathBounds(path);
  SetItemPath(line, path);
  // A hairline and a line of one point: neither is as wide as two pixels.
  for (double width : {0.0, 1.0}) {
    line->frameWidth = Pt(width);
    InvalidateItemCaches(line, kChangeAll);
    sys::DrawObject region = MakeItemRegion(line, 0, kShapeWantRegion | kShapeAtViewScale);
    ASSERT_NE(region, 0u);
    SCOPED_TRACE(width);
    EXPECT_EQ(Bounds(region), (sys::DrawRect{99, 99, 302, 132}));
    for (const sys::DrawPoint& on : {sys::DrawPoint{100, 100}, sys::DrawPoint{150, 115}, sys::DrawPoint{200, 130},
                                     sys::DrawPoint{299, 100}})
      EXPECT_TRUE(sys::PointInRegion(region, on.x, on.y)) << on.x << "," << on.y;
    EXPECT_FALSE(sys::PointInRegion(region, 200, 110));  // between the two legs
    sys::DeleteDrawingObject(region);
    sys::DrawObject outside = MakeItemRegion(line, -kFixedOne, kShapeWantRegion | kShapeAtViewScale);
    EXPECT_EQ(Bounds(outside), (sys::DrawRect{98, 98, 303, 133}));
    sys::DeleteDrawingObject(outside);
  }
}

// A thin open path line through the points (v, h in points).
ItemRecord* ThinPathLine(SpreadRecord* spread, const std::vector<FixedPoint>& points) {
  ItemRecord* line = AddBox(spread, kItemPlain, {});
  line->shape = kShapePathLine;
  Handle path = NewEmptyPath();
  const auto count = static_cast<std::int16_t>(points.size());
  EXPECT_EQ(PathAddSubPathWithPoints(path, points.data(), count, count, 0, 0), 0);
  PathData(path)->flags &= ~kPathClosed;
  UpdatePathBounds(path);
  SetItemPath(line, path);
  return line;
}

// Drawn a tile at a time, a thin path's region is the one a single mask
// over its whole bounds gives: segments across tile edges, along them,
// level, upright, steep and doubling back, and a path of one point.
TEST_F(ItemShapesTest, ThinPathRegionsDrawnInTilesAreThoseOfOneMask) {
  const std::vector<std::vector<FixedPoint>> paths = {
      {{Pt(10), Pt(10)}, {Pt(600), Pt(700)}, {Pt(20), Pt(900)}, {Pt(20), Pt(300)}, {Pt(800), Pt(300)},
       {Pt(801), Pt(1200)}, {Pt(5), Pt(1190)}},
      {{Pt(265), Pt(40)}, {Pt(265), Pt(1000)}, {Pt(266), Pt(40)}},  // along a tile's edge, back and forth
      {{Pt(300.4), Pt(299.6)}},
  };
  for (const auto& points : paths) {
    ItemRecord* line = ThinPathLine(spread, points);
    SCOPED_TRACE(points.size());
    SetThinPathMaskTile(1 << 15);
    sys::DrawObject whole = MakeItemRegion(line, 0, kShapeWantRegion | kShapeAtViewScale);
    ASSERT_NE(whole, 0u);
    for (std::int32_t side : {0, 7}) {
      SetThinPathMaskTile(side);
      sys::DrawObject tiled = MakeItemRegion(line, 0, kShapeWantRegion | kShapeAtViewScale);
      ASSERT_NE(tiled, 0u);
      EXPECT_TRUE(sys::RegionsEqual(tiled, whole)) << "tile " << side;
      sys::DeleteDrawingObject(tiled);
    }
    sys::DeleteDrawingObject(whole);
  }
  SetThinPathMaskTile(0);
}

// A hairline across the whole pasteboard at three times its size is
// 27,000 pixels square: only the tiles along it are drawn, not a mask of
// its bounds (some 730 million pixels).
TEST_F(ItemShapesTest, ALongThinPathDrawsOnlyTheMasksAlongIt) {
  ItemRecord* line = ThinPathLine(spread, {{-Pt(3000), -Pt(3000)}, {Pt(6000), Pt(6000)}});
  ScopedItemViewScale three(3 * kFixedOne);
  ThinPathMaskCounts() = {};
  sys::DrawObject region = MakeItemRegion(line, 0, kShapeWantRegion | kShapeAtViewScale);
  ASSERT_NE(region, 0u);
  EXPECT_EQ(Bounds(region), (sys::DrawRect{-9003, -9003, 18000, 18000}));
  for (std::int32_t at : {-9002, 0, 4567, 17998}) EXPECT_TRUE(sys::PointInRegion(region, at, at)) << at;
  EXPECT_FALSE(sys::PointInRegion(region, 0, 10));
  EXPECT_FALSE(sys::PointInRegion(region, 17000, 1000));
  const ThinPathMaskWork work = ThinPathMaskCounts();
  EXPECT_GT(work.masks, 0);
  // At most four tiles of 256 pixels for every 256 pixels of the line.
  EXPECT_LT(work.pixels, std::int64_t{4} * 256 * 27000);
  sys::DeleteDrawingObject(region);
}

TEST_F(ItemShapesTest, CapsFoldIntoDashesAndGapsTooSmallMergeThem) {
  struct Case {
    std::uint16_t cap;
    double width;
    std::vector<double> in, out;
  };
  const Case cases[] = {
      {kRoundCap, 1, {3, 2}, {4, 1}},
      {kProjectingCap, 3, {3, 2}, {5, 2}},         // the last gap is used up: the dash gives it back
      {kRoundCap, 2, {3, 1, 2, 4}, {6, 4}},        // the gap closes: dash + gap + next dash
      {kRoundCap, 1, {3, 4, 1}, {4, 2, 2}},        // odd count: the last dash runs into the next repeat
      {kRoundCap, 1, {3, 2, 1}, {6}},              // and merges when its gap is used up
      {kButtedCap, 2, {3, 1}, {3, 1}},
  };
  for (const Case& c : cases) {
    DashStyleRecord r{};
    r.kind = kDashKind;
    r.endcapStyle = c.cap;
    r.count = static_cast<std::int16_t>(c.in.size());
    for (std::size_t i = 0; i < c.in.size(); ++i) r.segments[i] = Pt(c.in[i]);
    AdjustDashesForCaps(&r, Pt(c.width));
    ASSERT_EQ(r.count, static_cast<std::int16_t>(c.out.size())) << c.cap << " " << c.width;
    for (std::size_t i = 0; i < c.out.size(); ++i) EXPECT_EQ(r.segments[i], Pt(c.out[i])) << i;
    EXPECT_EQ(r.endcapStyle, kButtedCap);
  }
  DashStyleRecord stripe{};
  stripe.kind = kStripeKind;
  stripe.endcapStyle = kRoundCap;
  stripe.count = 2;
  AdjustDashesForCaps(&stripe, Pt(2));
  EXPECT_EQ(stripe.endcapStyle, kRoundCap);
}

TEST_F(ItemShapesTest, SelectedLinesAreSolidUnlessOneHasAStyle) {
  ItemRecord* box = Box(kShapeRectangle, 10, 10, 20, 20);
  ItemRecord* solid = AddBox(spread, kItemPlain, {});
  solid->shape = kShapeLine;
  ItemRecord* dashed = AddBox(spread, kItemPlain, {});
  dashed->shape = kShapeLine;
  dashed->frameStyle = 3;
  EXPECT_TRUE(AreSelectedLinesSolid(box));
  EXPECT_TRUE(AreSelectedLinesSolid(solid));
  EXPECT_FALSE(AreSelectedLinesSolid(dashed));
  GroupRecord* group = NewGroupItem(spread);
  ASSERT_TRUE(AddItemToGroup(box, false));
  ASSERT_TRUE(AddItemToGroup(solid, true));
  EXPECT_TRUE(AreSelectedLinesSolid(group));
  ASSERT_TRUE(AddItemToGroup(dashed, true));
  EXPECT_FALSE(AreSelectedLinesSolid(group));
}

TEST_F(ItemShapesTest, WidthKeysStepThroughPresetsAndWholePoints) {
  const Fixed presets[] = {0, Pt(1), Pt(2), Pt(4), Pt(6), Pt(8), Pt(12)};
  struct Case {
    double width;
    std::int16_t key;
    bool steps;
    double result;
  };
  const Case cases[] = {
      {3, kWidthKeySmallerPreset, true, 2},   {0, kWidthKeySmallerPreset, false, 0},
      {3, kWidthKeyLargerPreset, true, 4},    {12, kWidthKeyLargerPreset, false, 0},
      {2.5, kWidthKeyPointLess, true, 1},     {3, kWidthKeyPointLess, true, 2},
      {0.5, kWidthKeyPointLess, false, 0},    {1, kWidthKeyPointLess, true, 0},
      {2.5, kWidthKeyPointMore, true, 3},     {863.5, kWidthKeyPointMore, true, 864},
      {864, kWidthKeyPointMore, false, 0},
  };
  for (const Case& c : cases) {
    Fixed out = 0;
    EXPECT_EQ(StepLineWidth(Pt(c.width), c.key, presets, 7, &out), c.steps) << c.width << " key " << c.key;
    if (c.steps) { EXPECT_EQ(out, Pt(c.result)) << c.width << " key " << c.key; }
  }
  ItemRecord* line = AddBox(spread, kItemPlain, {});
  line->shape = kShapeLine;
  line->frameWidth = Pt(2);
  CurrentDocument->currentItem = RefOf(line);
  GetLineWidthKeyHooks().currentKeyFunction = [] { return kWidthKeyLargerPreset; };
  EXPECT_TRUE(StepCurrentLineWidth());
  EXPECT_EQ(line->frameWidth, Pt(4));
  GetLineWidthKeyHooks().currentKeyFunction = [] { return std::int16_t{0}; };
  EXPECT_FALSE(StepCurrentLineWidth());
  SetCurrentLineDashStyle(3);
  EXPECT_EQ(line->frameStyle, 3);
}


TEST_F(ItemShapesTest, TheDashStyleCommandEndsTheToolStateAndRewrapsTheTextAroundTheLine) {
  ItemRecord* line = AddBox(spread, kItemPlain, {});
  line->shape = kShapeLine;
  line->geometry.ends[0] = {Pt(50), Pt(20)};
  line->geometry.ends[1] = {Pt(50), Pt(180)};
  line->frameWidth = Pt(4);
  line->runaroundType = kRunaroundItem;
  line->lineFlags = kLineColorNone;
  line->frameColor = 0;
  auto* behind = AsTextBox(AddBox(spread, kItemTextBox, {Pt(0), Pt(0), Pt(100), Pt(200)}, line));
  ASSERT_EQ(CreateBoxStory(behind, 0), 0);
  auto* apart = AsTextBox(AddBox(spread, kItemTextBox, {Pt(300), Pt(0), Pt(400), Pt(200)}, behind));
  ASSERT_EQ(CreateBoxStory(apart, 0), 0);
  CurrentDocument->currentItem = RefOf(line);
  HandleCachesOf(line)->hairlinePath = NewEmptyPath();

  static std::vector<std::int16_t> modes;
  static std::vector<std::uint16_t> styleWhenTaken;
  modes.clear();
  styleWhenTaken.clear();
  const LineStyleCommandHooks saved = GetLineStyleCommandHooks();
  GetLineStyleCommandHooks().endToolState = [](std::int16_t mode) { modes.push_back(mode); };
  GetLineStyleCommandHooks().itemUpdateRegion = [](ItemRecord* item) {
    styleWhenTaken.push_back(item->frameStyle);
    ShapeRegion area;
    GetItemUpdateRegion(item, &area);
    return area;
  };
  for (int pass = 0; pass < 2; ++pass) {
    behind->recomposeState = 0;
    apart->recomposeState = 0;
    SetCurrentLineDashStyle(3);  // the second time the line has it already
  }
  GetLineStyleCommandHooks() = saved;
  EXPECT_EQ(modes, std::vector<std::int16_t>{8});
  EXPECT_EQ(styleWhenTaken, std::vector<std::uint16_t>{0});
  EXPECT_EQ(line->frameStyle, 3);
  EXPECT_FALSE(line->lineFlags & kLineColorNone);
  EXPECT_EQ(line->frameColor, 1) << "the line is given colour 1";
  EXPECT_EQ(HandleCachesOf(line)->hairlinePath, kNoHandle);
  // Only the first call rewrapped, and only the text the line runs over.
  EXPECT_EQ(behind->recomposeState, 0);
  behind->recomposeState = 0;
  SetCurrentLineDashStyle(1);
  // Only where the wrap area moved is text rewrapped, and a style leaves the
  // line's runaround as it was.
  EXPECT_EQ(behind->recomposeState, 0);
  EXPECT_EQ(apart->recomposeState, 0);
}

}  // namespace

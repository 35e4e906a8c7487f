// Item transforms and caches, outlines and bounds, on items of a real
// document.
#include <gtest/gtest.h>

#include "geometry/paths/path_record.h"
#include "geometry/paths/path_set_operations.h"
#include "item_document_test.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_outline.h"
#include "model/item_services.h"
#include "model/master_apply.h"
#include "model/picture_fields.h"
#include "model/spread.h"
#include "platform/memory.h"
#include "text/first_line.h"
#include "text/story.h"
#include "text/text_formats.h"

namespace {

class ItemBoundsTest : public ItemDocumentTest {
 protected:
  void TearDown() override {
    StopFailingAllocations();
    SetOutputMode(kOutputScreen);
    ItemDocumentTest::TearDown();
  }
  ItemRecord* Box(std::uint8_t shape, FixedRect stored, std::uint8_t kind = kItemPlain) {
    ItemRecord* item = AddBox(spread, kind, stored);
    item->shape = shape;
    return item;
  }
  static void Prime(ItemRecord* item) {
    GetItemTransform(item);
    FixedRect bounds;
    GetItemBounds(item, &bounds, true, 0);
    Handle copy = MakeItemOutlinePath(item, 0, kOutlineUntransformed, 0, true);
    DisposeHandleAndClear(&copy);
  }
  static bool Inside(Handle path, double v, double h) {
    return PathContainsPoint(Pt(v), Pt(h), path, nullptr, nullptr, false);
  }
};

TEST_F(ItemBoundsTest, InvalidationClearsWhatEachChangeGroupAffects) {
  struct Case {
    std::uint16_t flags;
    bool transformValid, contentValid, boundsValid, outlineKept;
  };
  const Case cases[] = {
      {0x0020, true, true, true, true},    // runaround settings alone
      {0x0040, true, true, true, true},
      {0x0008, true, false, true, true},   // content settings
      {0x0001, true, false, true, true},
      {0x0080, false, false, false, false},  // defining points
      {0x0100, false, false, false, false},  // angle or own path
      {0x01FF, false, false, false, false},
  };
  for (const Case& c : cases) {
    ItemRecord* box = Box(kShapeRectangle, {Pt(10), Pt(10), Pt(110), Pt(210)}, kItemTextBox);
    box->angle = IntToFixed(30);
    Prime(box);
    GetTextContentTransform(box);
    ASSERT_NE(HandleCachesOf(box)->outlinePath, kNoHandle);
    InvalidateItemCaches(box, c.flags);
    SCOPED_TRACE(c.flags);
    EXPECT_EQ((box->cacheFlags & kCacheTransform) != 0, c.transformValid);
    EXPECT_EQ((box->cacheFlags & kCacheContentTransform) != 0, c.contentValid);
    EXPECT_EQ((box->cacheFlags & kCacheBounds) != 0, c.boundsValid);
    EXPECT_EQ(HandleCachesOf(box)->outlinePath != kNoHandle, c.outlineKept);
  }
}

TEST_F(ItemBoundsTest, MembersAndAnchoredItemsAreReachedOnlyWithTheReachBit) {
  ItemRecord* a = Box(kShapeRectangle, {Pt(100), Pt(100), Pt(150), Pt(150)});
  ItemRecord* b = Box(kShapeOval, {Pt(100), Pt(200), Pt(150), Pt(250)});
  GroupRecord* group = NewGroupItem(spread);
  ASSERT_TRUE(AddItemToGroup(a, false));
  ASSERT_TRUE(AddItemToGroup(b, true));
  Prime(a), Prime(b);
  InvalidateItemCaches(group, 0x0100);
  EXPECT_TRUE(a->cacheFlags & kCacheBounds);
  EXPECT_NE(HandleCachesOf(b)->outlinePath, kNoHandle);
  InvalidateItemCaches(group, 0x8100);
  EXPECT_FALSE(a->cacheFlags & kCacheBounds);
  EXPECT_EQ(HandleCachesOf(b)->outlinePath, kNoHandle);

  auto* text = static_cast<TextBoxRecord*>(Box(kShapeRectangle, {Pt(300), Pt(100), Pt(400), Pt(300)}, kItemTextBox));
  ItemRecord* anchored = AddAnchored(text, {Pt(300), Pt(100), Pt(320), Pt(120)});
  Prime(anchored);
  // A content change that reaches further invalidates what is anchored in
  // the box as a shape change, whatever groups the box itself got.
  InvalidateItemCaches(text, 0x8008);
  EXPECT_FALSE(anchored->cacheFlags & kCacheTransform);
  EXPECT_EQ(HandleCachesOf(anchored)->outlinePath, kNoHandle);
}

TEST_F(ItemBoundsTest, AComputationThatRanOutOfMemoryIsNotKeptAsValid) {
  ItemRecord* path = Box(kShapePathBox, {0, 0, 0, 0});
  SetItemPath(path, NewRectPath({Pt(100), Pt(100), Pt(200), Pt(300)}));
  path->angle = IntToFixed(90);
  FailAllocationsAfter(0);
  GetItemTransform(path);
  FixedRect bounds;
  GetItemBounds(path, &bounds, true, 0);
  StopFailingAllocations();
  EXPECT_FALSE(path->cacheFlags & kCacheTransform);
  EXPECT_FALSE(path->cacheFlags & kCacheBounds);
  // The next call computes the real values: a quarter turn about the centre.
  const TransformRecord* t = GetItemTransform(path);
  EXPECT_TRUE(path->cacheFlags & kCacheTransform);
  const FixedPoint corner = TransformPoint(Pt(100), Pt(100), t);
  EXPECT_NEAR(corner.v, Pt(250), 2);
  EXPECT_NEAR(corner.h, Pt(150), 2);
  GetItemBounds(path, &bounds, true, 0);
  EXPECT_TRUE(path->cacheFlags & kCacheBounds);
  EXPECT_NEAR(bounds.top, Pt(49), 4);
  EXPECT_NEAR(bounds.right, Pt(251), 4);
}

// The bounds of an item with nothing to bound lie at the ends of the range
// (an inverted rectangle); turning them into view pixels at any scale keeps
// to the range instead of overflowing it (the sanitized run traps it).
TEST_F(ItemBoundsTest, EmptyBoundsMapToTheViewAtAnyScale) {
  for (const Fixed scale : {kFixedOne, kFixedOne / 4, 8 * kFixedOne}) {
    ScopedItemViewScale at(scale);
    ShortRect r{};
    ItemRectToView(FixedRect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN}, &r);
    ItemRectToView(FixedRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, &r);
  }
}

TEST_F(ItemBoundsTest, EffectiveAnglesStayWithinAFullTurn) {
  struct Case {
    double angle, expected;
  };
  for (const Case& c : {Case{370, 10}, Case{-30, -30}, Case{-360, 0}, Case{-400, -40}, Case{720, 0}, Case{359, 359}})
    EXPECT_EQ(NormalizeItemAngle(Pt(c.angle)), Pt(c.expected)) << c.angle;

  auto* text = static_cast<TextBoxRecord*>(Box(kShapeRectangle, {Pt(300), Pt(100), Pt(400), Pt(300)}, kItemTextBox));
  text->angle = IntToFixed(10);
  ItemRecord* anchored = AddAnchored(text, {Pt(300), Pt(100), Pt(320), Pt(120)});
  anchored->angle = IntToFixed(30);
  EXPECT_EQ(GetItemEffectiveAngle(anchored), IntToFixed(40));
  SetItemAngle(anchored, IntToFixed(40));
  EXPECT_EQ(anchored->angle, IntToFixed(30));
}

TEST_F(ItemBoundsTest, SkewComesBeforeRotationAndFlipsMirrorOnlyTheText) {
  // Inner box (10, 10) to (110, 210), centre (60, 110).
  ItemRecord* box = Box(kShapeRectangle, {Pt(9), Pt(9), Pt(111), Pt(211)}, kItemTextBox);
  box->angle = IntToFixed(90);
  box->skew = IntToFixed(45);
  const TransformRecord* t = GetItemTransform(box);
  // The top middle is skewed 50 pt to the right, then turned a quarter.
  FixedPoint p = TransformPoint(Pt(10), Pt(110), t);
  EXPECT_NEAR(p.v, Pt(10), 8);
  EXPECT_NEAR(p.h, Pt(60), 8);
  p = TransformPoint(Pt(60), Pt(210), t);
  EXPECT_NEAR(p.v, Pt(-40), 8);
  EXPECT_NEAR(p.h, Pt(110), 8);

  box->angle = box->skew = 0;
  box->itemFlags |= kItemFlipHorizontal;
  InvalidateItemCaches(box, kChangeShape);
  TransformRecord plain;
  ComputeTextContentTransform(box, &plain, false);
  EXPECT_EQ(plain.kind, GetItemTransform(box)->kind);
  p = TransformPoint(Pt(20), Pt(20), GetTextContentTransform(box));
  EXPECT_EQ(p.v, Pt(20));
  EXPECT_EQ(p.h, Pt(200));  // mirrored about the centre
}

TEST_F(ItemBoundsTest, BoundsInnerAndOuterRotatedGroupedAndOnScreen) {
  ItemRecord* box = Box(kShapeRectangle, {Pt(10), Pt(10), Pt(110), Pt(210)});
  FixedRect r;
  GetItemBounds(box, &r, false, 0);
  EXPECT_EQ(r, (FixedRect{Pt(11), Pt(11), Pt(109), Pt(209)}));
  GetItemBounds(box, &r, true, 0);
  EXPECT_EQ(r, (FixedRect{Pt(10), Pt(10), Pt(110), Pt(210)}));
  EXPECT_FALSE(IsItemTransformed(box));
  EXPECT_TRUE(IsSimpleLineOrRect(box));

  SetItemBoxRect(box, {Pt(20), Pt(20), Pt(120), Pt(220)}, false);
  GetItemShapeRect(box, &r, false);
  EXPECT_EQ(r, (FixedRect{Pt(20), Pt(20), Pt(120), Pt(220)}));

  // Rotated by 90 degrees the box (inner 98 x 198 about (60, 110)) stands
  // upright; the outer bounds are 1 pt larger than the outline's.
  ItemRecord* rotated = Box(kShapeRectangle, {Pt(10), Pt(10), Pt(110), Pt(210)});
  SetItemAngle(rotated, IntToFixed(90));
  GetItemBounds(rotated, &r, true, 0);
  EXPECT_NEAR(r.left, Pt(61) - Pt(1), 8);
  EXPECT_NEAR(r.right, Pt(159) + Pt(1), 8);
  EXPECT_NEAR(r.top, Pt(-39) - Pt(1), 8);
  SetItemAngle(rotated, IntToFixed(30));
  EXPECT_FALSE(IsSimpleLineOrRect(rotated));

  GroupRecord* group = NewGroupItem(spread);
  ASSERT_TRUE(AddItemToGroup(box, false));
  ASSERT_TRUE(AddItemToGroup(rotated, true));
  group->itemFlags |= kItemGroupAsOne;
  FixedRect first, whole;
  GetItemBounds(box, &first, true, 0);
  GetItemBounds(group, &whole, true, 0);
  EXPECT_EQ(whole, first);

  ShortRect plain, grown;
  GetItemScreenRect(box, &plain, false, 0);
  GetItemScreenRect(box, &grown, true, kBoundsWithEditedPath);
  EXPECT_EQ(grown.left, plain.left - 5);
  EXPECT_EQ(grown.bottom, plain.bottom + 5);
}

TEST_F(ItemBoundsTest, LinesQualifyForTheRectangleShortcutOnlyWhenStraightAndPlain) {
  struct Case {
    std::uint8_t shape;
    FixedPoint a, b;
    std::uint8_t lineFlags;
    bool simple;
  };
  const Case cases[] = {
      {kShapeLine, {Pt(50), Pt(10)}, {Pt(50), Pt(90)}, 0, true},
      {kShapeLine, {Pt(50), Pt(10)}, {Pt(90), Pt(90)}, 0, false},       // diagonal
      {kShapeLine, {Pt(50), Pt(10)}, {Pt(50), Pt(90)}, 1 << 2, false},  // arrowhead
      {kShapeOrthogonalLine, {Pt(50), Pt(10)}, {Pt(90), Pt(90)}, 0, true},
  };
  for (const Case& c : cases) {
    ItemRecord* line = Box(c.shape, {});
    line->geometry.ends[0] = c.a, line->geometry.ends[1] = c.b;
    line->lineFlags = c.lineFlags;
    line->frameWidth = IntToFixed(1);
    EXPECT_EQ(IsSimpleLineOrRect(line), c.simple) << int(c.shape) << " " << int(c.lineFlags);
  }
  ItemRecord* path = Box(kShapeLine, {});
  path->geometry.ends[0] = {0, 0}, path->geometry.ends[1] = {Pt(40), Pt(30)};
  FixedRect strip;
  GetTextPathContentRect(path, &strip);
  EXPECT_EQ(strip, (FixedRect{0, 0, 0x0FFFFFFF, Pt(50)}));
}

TEST_F(ItemBoundsTest, CornerShapesKeepTheFormOfTheirFileVersion) {
  // A 100 x 50 box with radius 10; points near the top-left corner, in
  // points from the box's own corner.
  struct Case {
    std::uint8_t shape;
    std::int16_t version;
    double dv, dh;
    bool inside;
  };
  const Case cases[] = {
      {kShapeBevelledRect, 10, 2, 2, false}, {kShapeBevelledRect, 10, 3, 3, true},
      {kShapeBevelledRect, 4, 2, 2, false},  {kShapeRoundedRect, 10, 1, 1, false},
      {kShapeRoundedRect, 10, 1.5, 1.5, true}, {kShapeRoundedRect, 9, 1, 1, false},
      {kShapeRoundedRect, 9, 1.5, 1.5, true}, {kShapeConcaveRect, 10, 1.5, 1.5, false},
      {kShapeConcaveRect, 10, 4.5, 4.5, true}, {kShapeConcaveRect, 9, 1.5, 1.5, false},
      {kShapeConcaveRect, 9, 4.5, 4.5, true}, {kShapeConcaveRect, 10, 0.5, 30, true},
  };
  for (const Case& c : cases) {
    CurrentDocument->settings.documentVersion = static_cast<std::uint16_t>(c.version);
    ItemRecord* box = Box(c.shape, {Pt(99), Pt(99), Pt(151), Pt(201)});  // inner 100 x 50 at (100, 100)
    box->cornerRadius = IntToFixed(10);
    Handle outline = MakeItemOutlinePath(box, 0, kOutlineUntransformed, 0, false);
    ASSERT_NE(outline, kNoHandle);
    EXPECT_EQ(Inside(outline, 100 + c.dv, 100 + c.dh), c.inside)
        << int(c.shape) << " v" << c.version << " at " << c.dv << "," << c.dh;
    EXPECT_TRUE(Inside(outline, 125, 150));
    FixedRect bounds;
    GetPathBounds(outline, &bounds);
    EXPECT_NEAR(bounds.bottom, Pt(150), 64);
    EXPECT_NEAR(bounds.right, Pt(200), 64);
    DisposeHandleAndClear(&outline);
  }
  // The bevel cuts 5 pt along each edge at every corner: an octagon.
  ItemRecord* bevel = Box(kShapeBevelledRect, {Pt(99), Pt(99), Pt(151), Pt(201)});
  bevel->cornerRadius = IntToFixed(10);
  CurrentDocument->settings.documentVersion = 10;
  Handle octagon = MakeItemOutlinePath(bevel, 0, kOutlineUntransformed, 0, false);
  ASSERT_EQ(PathSubPath(octagon, 0)->pointCount, 9);
  EXPECT_EQ(PathGetPoint(octagon, 0, 0), (FixedPoint{Pt(150), Pt(105)}));
  EXPECT_EQ(PathGetPoint(octagon, 0, 1), (FixedPoint{Pt(145), Pt(100)}));
  DisposeHandleAndClear(&octagon);
}

TEST_F(ItemBoundsTest, TallAndWideOvalsAreEllipsesInTheirRectangles) {
  ItemRecord* wide = Box(kShapeOval, {Pt(99), Pt(99), Pt(151), Pt(201)});
  ItemRecord* tall = Box(kShapeOval, {Pt(99), Pt(99), Pt(201), Pt(151)});
  Handle w = MakeItemOutlinePath(wide, 0, kOutlineUntransformed, 0, false);
  Handle t = MakeItemOutlinePath(tall, 0, kOutlineUntransformed, 0, false);
  ASSERT_NE(w, kNoHandle);
  ASSERT_NE(t, kNoHandle);
  EXPECT_EQ(PathSubPath(w, 0)->pointCount, 27);
  FixedRect bw, bt;
  GetPathBounds(w, &bw), GetPathBounds(t, &bt);
  EXPECT_NEAR(bw.left, Pt(100), 64);
  EXPECT_NEAR(bw.right, Pt(200), 64);
  EXPECT_NEAR(bw.bottom, Pt(150), 64);
  EXPECT_NEAR(bt.left, Pt(100), 64);
  EXPECT_NEAR(bt.right, Pt(150), 64);
  EXPECT_NEAR(bt.bottom, Pt(200), 64);
  EXPECT_TRUE(Inside(w, 125, 196));
  EXPECT_FALSE(Inside(w, 102, 102));
  EXPECT_TRUE(Inside(t, 196, 125));
  EXPECT_FALSE(Inside(t, 102, 102));
  DisposeHandleAndClear(&w);
  DisposeHandleAndClear(&t);
}

TEST_F(ItemBoundsTest, CurveSegmentCountsStayWithinTheirLimits) {
  struct Case {
    std::uint8_t shape;
    double radius, scale;
    std::int16_t output;
    int expected;
  };
  const Case cases[] = {
      {kShapeRoundedRect, 10, 1, kOutputScreen, 16},   // small corners never below 16
      {kShapeRoundedRect, 50, 1, kOutputScreen, 50},
      {kShapeRoundedRect, 100, 4, kOutputScreen, 60},  // large on screen: the limit
      {kShapeRoundedRect, 100, 4, kOutputPostScript, 240},
      {kShapeRoundedRect, 100, 1, kOutputPostScript, 100},
      {kShapeConcaveRect, 0, 1, kOutputScreen, 16},
      {kShapeRectangle, 50, 1, kOutputScreen, 0},
  };
  for (const Case& c : cases) {
    ItemRecord* box = Box(c.shape, {Pt(0), Pt(0), Pt(300), Pt(300)});
    box->cornerRadius = Pt(c.radius);
    SetOutputMode(c.output);
    ScopedItemViewScale scale(Pt(c.scale));
    EXPECT_EQ(ComputeCurveSegmentCount(box, 0), c.expected) << c.radius << " at " << c.scale;
  }
  ItemRecord* oval = Box(kShapeOval, {Pt(0), Pt(0), Pt(1000), Pt(1000)});
  for (std::int16_t output : {kOutputScreen, kOutputSystemPrinting}) {
    SetOutputMode(output);
    for (double s : {0.1, 1.0, 8.0}) {
      ScopedItemViewScale scale(Pt(s));
      const int n = ComputeCurveSegmentCount(oval, 0);
      EXPECT_GE(n, 16);
      EXPECT_LE(n, output == kOutputScreen ? 60 : 240);
    }
  }
}

TEST_F(ItemBoundsTest, OutlinesOfBoxesLinesAndEmptyPaths) {
  ItemRecord* box = Box(kShapeRectangle, {Pt(10), Pt(10), Pt(110), Pt(210)});
  Handle outline = MakeItemOutlinePath(box, 0, kOutlineUntransformed, 0, true);
  ASSERT_NE(outline, kNoHandle);
  EXPECT_EQ(PathSubPath(outline, 0)->pointCount, 5);
  FixedRect r;
  GetPathBounds(outline, &r);
  EXPECT_EQ(r, (FixedRect{Pt(11), Pt(11), Pt(109), Pt(209)}));
  // The second call copies the cached outline.
  const Handle cached = HandleCachesOf(box)->outlinePath;
  Handle again = MakeItemOutlinePath(box, 0, kOutlineUntransformed, 0, true);
  EXPECT_EQ(HandleCachesOf(box)->outlinePath, cached);
  EXPECT_TRUE(PathsHaveEqualPoints(outline, again));
  DisposeHandleAndClear(&outline);
  DisposeHandleAndClear(&again);

  ItemRecord* hairline = Box(kShapeLine, {});
  hairline->geometry.ends[0] = {Pt(50), Pt(10)}, hairline->geometry.ends[1] = {Pt(50), Pt(90)};
  Handle stroke = MakeItemOutlinePath(hairline, 0, kOutlineUntransformed, 0, false);
  ASSERT_NE(stroke, kNoHandle);
  GetPathBounds(stroke, &r);
  EXPECT_NEAR(r.bottom - r.top, Pt(0.25), 64);

  ItemRecord* empty = Box(kShapePathBox, {});
  SetItemPath(empty, NewEmptyPath());
  for (std::int16_t mode : {kOutlineUntransformed, kOutlineTransformed, kOutlineInView}) {
    Handle p = MakeItemOutlinePath(empty, 0, mode, 0, true);
    ASSERT_NE(p, kNoHandle);
    EXPECT_EQ(PathData(p)->subPathCount, 0);
    DisposeHandleAndClear(&p);
  }
  EXPECT_EQ(MakeItemOutlinePath(Box(kShapeModuleRect, {Pt(0), Pt(0), Pt(10), Pt(10)}), 0, 0, 0, true), kNoHandle);
}

TEST_F(ItemBoundsTest, MovesFlipsContentRectanglesAndUncomposedTextPaths) {
  ItemRecord* box = Box(kShapeRectangle, {Pt(10), Pt(10), Pt(110), Pt(210)}, kItemTextBox);
  Prime(box);
  MoveItemGeometry(box, 0, 0, true);
  EXPECT_TRUE(box->cacheFlags & kCacheBounds);
  EXPECT_NE(HandleCachesOf(box)->outlinePath, kNoHandle);
  MoveItemGeometry(box, Pt(5), Pt(-5), true);
  EXPECT_FALSE(box->cacheFlags & kCacheBounds);
  EXPECT_EQ(box->geometry.box, (FixedRect{Pt(5), Pt(15), Pt(105), Pt(215)}));

  // A horizontal flip mirrors the text only when flips are asked for.
  box->itemFlags |= kItemFlipHorizontal;
  InvalidateItemCaches(box, 0x0008);
  TransformRecord plain;
  ComputeTextContentTransform(box, &plain, false);
  EXPECT_EQ(plain, *GetItemTransform(box));
  const FixedPoint mirrored = TransformPoint(Pt(50), Pt(16), GetTextContentTransform(box));
  EXPECT_EQ(mirrored.h, Pt(214));  // about the centre at 115

  auto* text = static_cast<TextBoxRecord*>(box);
  box->frameWidth = Pt(2);
  for (Fixed& inset : text->textInsets) inset = Pt(3);
  FixedRect content;
  GetBoxContentRect(box, &content, true);
  EXPECT_EQ(content, (FixedRect{Pt(11), Pt(21), Pt(99), Pt(209)}));
  GetBoxContentRect(box, &content, false);
  EXPECT_EQ(content, (FixedRect{Pt(8), Pt(18), Pt(102), Pt(212)}));

  ItemRecord* onPath = Box(kShapeLine, {}, kItemTextBox);
  onPath->geometry.ends[0] = {Pt(100), Pt(100)}, onPath->geometry.ends[1] = {Pt(100), Pt(200)};
  onPath->frameWidth = Pt(1);
  FixedRect plainBounds, withText;
  GetItemBounds(onPath, &plainBounds, true, 0);
  GetItemBounds(onPath, &withText, true, kBoundsWithTextOrClip);
  EXPECT_EQ(withText.top, plainBounds.top - Pt(36));
  EXPECT_EQ(withText.right, plainBounds.right + Pt(36));
  EXPECT_EQ(GetTextContentTransform(onPath), nullptr);
}

TEST_F(ItemBoundsTest, TheBaselineOfTextOnAPathFollowsItsFirstLinesLargestSize) {
  auto* box = static_cast<TextBoxRecord*>(Box(kShapeLine, {}, kItemTextBox));
  box->geometry.ends[0] = {Pt(100), Pt(100)}, box->geometry.ends[1] = {Pt(100), Pt(200)};
  Handle story = NewStory(-1);
  ASSERT_NE(story, kNoHandle);
  box->content = story;
  const char text[] = "Headline\rBody text";
  ASSERT_EQ(InsertStoryBytes(story, 0, text, sizeof text - 1), 0);
  auto formatOfSize = [&](Fixed size) {
    StoryRecord* s = DerefStory(story);
    CharFormatRecord record = {0, s->insertionCharStyle, 0, s->insertionChar};
    record.attributes.size = size;
    return FindOrAddCharFormatIn(CurrentDocumentSlot, record, nullptr);
  };
  ASSERT_EQ(SetCharRunFormat(story, 0, 4, formatOfSize(Pt(9))), 0);
  ASSERT_EQ(SetCharRunFormat(story, 4, 8, formatOfSize(Pt(12))), 0);
  ASSERT_EQ(SetCharRunFormat(story, 9, 18, formatOfSize(Pt(30))), 0);  // after the break
  EXPECT_EQ(GetFirstLineLargestSize(box), Pt(12));
  // Centred text (1) hanging below a 2-pt line (line alignment 2).
  box->frameWidth = Pt(2);
  box->textPathTextAlignment = 1;
  box->textPathLineAlignment = 2;
  EXPECT_EQ(GetTextPathBaselineOffset(box), -Pt(1));
  box->firstCharOffset = 100;
  EXPECT_EQ(GetFirstLineLargestSize(box), 0);
  box->content = kNoHandle;
  DisposeStory(story);
}

// A runaround that follows the clipping of a rectangular picture box clipped
// to the item grows by the clipping's four edge values and the runaround's
// own outset; the picture's frame and colour beside them play no part.
TEST_F(ItemBoundsTest, ARunaroundSameAsTheItemClippingTakesTheClippingEdges) {
  auto* box = static_cast<PictureBoxRecord*>(Box(kShapeRectangle, {Pt(100), Pt(100), Pt(200), Pt(300)}, kItemPictureBox));
  box->runaroundType = 7;
  box->runaroundOutsets[0] = Pt(1);
  box->clippingType = 1;
  box->clipOutsets[0] = Pt(2), box->clipOutsets[1] = Pt(3), box->clipOutsets[2] = Pt(4), box->clipOutsets[3] = Pt(5);
  SetPictureFrameField(box, {7, 7, 7, 7});
  SetPictureColor(box, 9);
  InvalidateItemCaches(box, kChangeAll);
  FixedRect shape, bounds;
  GetItemShapeRect(box, &shape, false);
  GetItemBounds(box, &bounds, true, kBoundsWithRunaround);
  EXPECT_EQ(bounds, (FixedRect{shape.top - Pt(3), shape.left - Pt(4), shape.bottom + Pt(5), shape.right + Pt(6)}));
}

int gPlacements = 0;
void PlaceFarRight(ItemRecord*, Fixed distance, TransformRecord* out) {
  ++gPlacements;
  MakeTranslateTransform(Pt(1000), 0, out);
  (void)distance;
}

TEST_F(ItemBoundsTest, ComposedTextOnAPathBoundsItsLineAlongThePath) {
  auto* box = static_cast<TextBoxRecord*>(Box(kShapeLine, {}, kItemTextBox));
  box->geometry.ends[0] = {Pt(100), Pt(100)}, box->geometry.ends[1] = {Pt(100), Pt(200)};
  box->compositionFlags = 0x0001;  // composed, nothing pending
  FixedRect bounds;
  // No text: a point of room.
  FixedRect plain;
  GetItemBounds(box, &plain, true, 0);
  GetItemBounds(box, &bounds, true, kBoundsWithTextOrClip);
  EXPECT_EQ(bounds.top, plain.top - Pt(1));

  Handle story = NewStory(-1);
  ASSERT_NE(story, kNoHandle);
  box->content = story;
  ASSERT_EQ(InsertStoryBytes(story, 0, "Along", 5), 0);
  StoryRecord* s = DerefStory(story);
  CharFormatRecord record = {0, s->insertionCharStyle, 0, s->insertionChar};
  record.attributes.size = Pt(16);
  ASSERT_EQ(SetCharRunFormat(story, 0, 5, FindOrAddCharFormatIn(CurrentDocumentSlot, record, nullptr)), 0);
  InvalidateItemCaches(box, kChangeAll);
  // 16-pt text: 12 above the line and 4 below, and a margin of 16/8 + 2.
  GetItemBounds(box, &bounds, true, kBoundsWithTextOrClip);
  EXPECT_NEAR(bounds.top, Pt(100 - 12 - 4), 0x100);
  EXPECT_NEAR(bounds.bottom, Pt(100 + 4 + 4), 0x100);
  EXPECT_NEAR(bounds.left, Pt(96), 0x100);
  EXPECT_NEAR(bounds.right, Pt(204), 0x100);

  // The placement comes from the text-path hook, and its answer is kept.
  const ItemGeometryHooks saved = GetItemGeometryHooks();
  GetItemGeometryHooks().textPathTransform = PlaceFarRight;
  gPlacements = 0;
  InvalidateItemCaches(box, kChangeAll);
  GetItemBounds(box, &bounds, true, kBoundsWithTextOrClip);
  EXPECT_GT(gPlacements, 0);
  EXPECT_NEAR(bounds.right, Pt(1000 + 100 + 4), 0x100);  // the strip runs 100 pt along
  const int placed = gPlacements;
  GetItemBounds(box, &bounds, true, kBoundsWithTextOrClip);
  EXPECT_EQ(gPlacements, placed);
  GetItemGeometryHooks() = saved;
  box->content = kNoHandle;
  DisposeStory(story);
}

// In master view the view shows the master being edited, whatever master
// spreads come before it in the list.
class MasterViewGeometryTest : public ModelTest {};

TEST_F(MasterViewGeometryTest, TheSpreadOfTheViewIsTheShownMaster) {
  ASSERT_EQ(NewDocument(true), 0);
  const std::uint16_t master = CurrentDocument->settings.masterSpreadCount;
  ASSERT_TRUE(IsFacingMasterSpread(master));
  ASSERT_FALSE(IsFacingMasterSpread(1));
  ASSERT_TRUE(EnterMasterView(master));
  ItemRecord* shown = GetSpreadByIndex(static_cast<std::int16_t>(master));
  // Spreads share their extent; a shown master of its own extent tells them apart.
  shown->geometry.box.right += Pt(300);
  FixedRect bounds;
  GetItemBounds(shown, &bounds, true, 0);
  ShortRect expected, r;
  RoundFixedRectToShort(bounds, expected);
  GetFirstSpreadScreenRect(&r);
  EXPECT_EQ(r, expected);
  ShortRect ofNull, ofShown;
  GetItemScreenRect(nullptr, &ofNull, true, 0);
  GetItemScreenRect(shown, &ofShown, true, 0);
  EXPECT_EQ(ofNull, ofShown);
  GetItemShapeScreenRect(nullptr, &ofNull, false);
  GetItemShapeScreenRect(shown, &ofShown, false);
  EXPECT_EQ(ofNull, ofShown);
  EXPECT_EQ(LeaveMasterView(), 0);
}

}  // namespace

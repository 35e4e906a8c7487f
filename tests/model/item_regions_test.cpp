// Wrap areas, opaque and visible areas of items in a real document.
#include <gtest/gtest.h>

#include "geometry/paths/path_record.h"
#include "geometry/regions/shape_region.h"
#include "item_document_test.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_regions.h"
#include "model/item_services.h"
#include "model/runaround.h"
#include "platform/graphics_port.h"

namespace {


class ItemRegionsTest : public ItemDocumentTest {
protected:
    void TearDown() override {
        for (ShapeRegion& s : made) DisposeShapeRegion(&s);
        ItemDocumentTest::TearDown();
    }
    // Each new item stands in front of those made before it.
    ItemRecord* Box(std::uint8_t kind, FixedRect stored, std::uint8_t shape = kShapeRectangle) {
        ItemRecord* item = AddBox(spread, kind, stored);
        item->shape = shape;
        return item;
    }
    ShapeRegion Keep(ShapeRegion s) {
        made.push_back(s);
        return s;
    }
    static bool Inside(const ShapeRegion& s, double v, double h) {
        return ShapeRegionContainsPoint(Fixed(v * 65536), Fixed(h * 65536), s);
    }
    std::vector<ShapeRegion> made;
};

TEST_F(ItemRegionsTest, RectangleWithNothingInFrontHasAnEmptyCachedWrapArea) {
    TextBoxRecord* text = AsTextBox(Box(kItemTextBox, {Pt(100), Pt(100), Pt(200), Pt(300)}));
    ShapeRegion wrap = Keep(GetTextBoxWrapRegion(text));
    EXPECT_EQ(wrap.kind, kShapeRegionPath);
    EXPECT_TRUE(IsShapeRegionEmpty(wrap));
    EXPECT_TRUE(text->wrapAreaFlags[kWrapAreaComputed]);
    EXPECT_FALSE(text->wrapAreaFlags[kWrapAreaNotEmpty]);
    EXPECT_EQ(text->wrapAreaPath, kNoHandle);
    ShapeRegion again = Keep(GetTextBoxWrapRegion(text));
    EXPECT_TRUE(IsShapeRegionEmpty(again));
}

// The wrap cache's flags must not share bits with the box flag word: an
// automatic text box stays automatic, and its options stay as they were,
// through computing and dropping its wrap area.
TEST_F(ItemRegionsTest, WrapCacheLeavesTheBoxFlagWordAlone) {
    for (std::uint16_t flags : {std::uint16_t(0x0000), std::uint16_t(0x0004), std::uint16_t(0x001C), std::uint16_t(0x00FC)}) {
        TextBoxRecord* text = AsTextBox(Box(kItemTextBox, {Pt(100), Pt(100), Pt(200), Pt(300)}, kShapeOval));
        text->boxFlags = flags;
        ShapeRegion wrap = Keep(GetTextBoxWrapRegion(text));
        EXPECT_FALSE(IsShapeRegionEmpty(wrap)) << flags;  // computed, not taken for an empty cache
        EXPECT_EQ(text->boxFlags, flags);
        InvalidateItemCaches(text, 0x0109);
        EXPECT_FALSE(text->wrapAreaFlags[kWrapAreaComputed]);
        EXPECT_EQ(text->boxFlags, flags);
    }
}

// A box spanning most of the coordinate range: the margin around it is
// widened in 64 bits and held within the range, so that the outside of the
// oval is still avoided right up to the box.
TEST_F(ItemRegionsTest, AVeryLargeOvalStillAvoidsItsOutside) {
    TextBoxRecord* text = AsTextBox(Box(kItemTextBox, {Pt(-16000), Pt(-16000), Pt(16000), Pt(16000)}, kShapeOval));
    ShapeRegion wrap = Keep(GetTextBoxWrapRegion(text));
    ASSERT_EQ(wrap.kind, kShapeRegionPath);
    EXPECT_FALSE(Inside(wrap, 0, 0));
    EXPECT_TRUE(Inside(wrap, -15990, -15990));  // a corner of the box, outside the oval
    EXPECT_TRUE(Inside(wrap, -16005, 0));       // just beyond the box
    EXPECT_TRUE(Inside(wrap, -32700, 0));       // and out to the edge of the range
}

TEST_F(ItemRegionsTest, OvalAvoidsTheOutsideOfItsTextArea) {
    TextBoxRecord* text = AsTextBox(Box(kItemTextBox, {Pt(100), Pt(100), Pt(200), Pt(300)}, kShapeOval));
    ShapeRegion wrap = Keep(GetTextBoxWrapRegion(text));
    ASSERT_EQ(wrap.kind, kShapeRegionPath);
    EXPECT_FALSE(Inside(wrap, 150, 200));  // the middle of the oval is free
    EXPECT_TRUE(Inside(wrap, 102, 102));   // its corners are not
    EXPECT_TRUE(Inside(wrap, 90, 90));     // nor is anything outside the box
    EXPECT_TRUE(text->wrapAreaFlags[kWrapAreaComputed]);
    EXPECT_TRUE(text->wrapAreaFlags[kWrapAreaNotEmpty]);
    ASSERT_NE(text->wrapAreaPath, kNoHandle);
    EXPECT_NE(text->wrapAreaPath, wrap.handle);  // the cache keeps its own copy
    ShapeRegion cached = Keep(GetTextBoxWrapRegion(text));
    EXPECT_TRUE(ShapeRegionsEqual(cached, wrap));
}

TEST_F(ItemRegionsTest, TheOutsideReachesFurtherForSteeplySkewedText) {
    // The outside runs 1.5 times the box's larger side beyond it, and a
    // quarter more for text skewed beyond 50 degrees.
    struct Case {
        int skew;
        int reach;
    } cases[] = {{30, 300}, {-60, 300}, {60, 375}};
    for (const Case& c : cases) {
        TextBoxRecord* text = AsTextBox(Box(kItemTextBox, {Pt(100), Pt(100), Pt(200), Pt(300)}));
        text->textSkew = IntToFixed(c.skew);
        ShapeRegion wrap = Keep(GetTextBoxWrapRegion(text));
        ShortRect b{};
        GetShapeRegionBounds(wrap, &b);
        EXPECT_EQ(b, (ShortRect{std::int16_t(100 - c.reach), std::int16_t(100 - c.reach),
                                std::int16_t(300 + c.reach), std::int16_t(200 + c.reach)}))
            << c.skew;
    }
}

TEST_F(ItemRegionsTest, ItemsInFrontContributeTheirPartInsideTheContentRect) {
    ItemRecord* behind = Box(kItemPictureBox, {Pt(110), Pt(110), Pt(130), Pt(130)});
    behind->runaroundType = 1;
    TextBoxRecord* text = AsTextBox(Box(kItemTextBox, {Pt(100), Pt(100), Pt(200), Pt(300)}));
    ItemRecord* overlapping = Box(kItemPictureBox, {Pt(150), Pt(250), Pt(250), Pt(400)});
    overlapping->runaroundType = 1;
    ItemRecord* away = Box(kItemPictureBox, {Pt(400), Pt(400), Pt(450), Pt(450)});
    away->runaroundType = 1;
    ShapeRegion wrap = Keep(GetTextBoxWrapRegion(text));
    ASSERT_EQ(wrap.kind, kShapeRegionPath);
    ShortRect b{};
    GetShapeRegionBounds(wrap, &b);
    EXPECT_EQ(b, (ShortRect{251, 151, 299, 199}));  // the content rectangle ends 1 pt inside the stored box
    EXPECT_FALSE(Inside(wrap, 120, 120));            // behind the box: no obstacle
    overlapping->runaroundType = 0;
    InvalidateItemCaches(text, kChangeAll);
    EXPECT_TRUE(IsShapeRegionEmpty(Keep(GetTextBoxWrapRegion(text))));
}

// Many obstacles in front of one text box: their union is the one a
// union of each with the next gives, whether they stand apart (joined in
// one pass) or two of them overlap.
TEST_F(ItemRegionsTest, TheObstaclesUnionIsTheOneAUnionOfEachWithTheNextGives) {
    TextBoxRecord* text = AsTextBox(Box(kItemTextBox, {Pt(100), Pt(100), Pt(500), Pt(500)}));
    std::vector<ItemRecord*> obstacles;
    for (int i = 0; i < 24; i++) {
        const double left = 110 + (i % 6) * 60, top = 110 + (i / 6) * 90;
        obstacles.push_back(Box(kItemPictureBox, {Pt(top), Pt(left), Pt(top + 40), Pt(left + 30)},
                                i % 3 == 1 ? kShapeOval : kShapeRectangle));
        obstacles.back()->runaroundType = 1;
    }
    FixedRect r;
    GetBoxContentRect(text, &r, true);
    ShapeRegion rect = Keep(NewFixedRectShapeRegion(r, kWantPath));
    for (const bool overlapping : {false, true}) {
        SCOPED_TRACE(overlapping ? "two overlapping" : "apart");
        if (overlapping) {
            obstacles[7]->geometry.box.right = obstacles[8]->geometry.box.left + Pt(10);
            FreeRunaroundCache(obstacles[7]);
        }
        ShapeRegion joined = Keep(CollectWrapObstacles(text));
        ASSERT_EQ(joined.kind, kShapeRegionPath);
        // The same pieces, front-most first, united one after another.
        ShapeRegion folded{};
        for (auto it = obstacles.rbegin(); it != obstacles.rend(); ++it) {
            ShapeRegion area = MakeRunaroundShape(*it, false, 0, kWantPath);
            ASSERT_TRUE(ShapeRegionIntersect(&area, &rect, &area));
            if (folded.kind == kShapeRegionNone) {
                folded = area;
                continue;
            }
            ShapeRegionUnion(&folded, &area, &folded);
            DisposeShapeRegion(&area);
        }
        Keep(folded);
        EXPECT_EQ(PathData(joined.handle)->subPathCount, PathData(folded.handle)->subPathCount);
        EXPECT_TRUE(PathsHaveEqualPoints(joined.handle, folded.handle));
        constexpr std::uint16_t kSimple = kPathSimple | kPathSimplicityValid;
        EXPECT_EQ(PathData(joined.handle)->flags & kSimple, PathData(folded.handle)->flags & kSimple);
        EXPECT_TRUE(Inside(joined, 130, 125));
        EXPECT_FALSE(Inside(joined, 130, 155)) << "between two obstacles";
        EXPECT_EQ(Inside(joined, 220, 215), overlapping) << "the widened oval";
    }
}

TEST_F(ItemRegionsTest, OnlyTextBoxesHaveAWrapArea) {
    // Plug-in modules may ask for any item: others get an empty path and keep their records.
    ItemRecord* picture = Box(kItemPictureBox, {Pt(100), Pt(100), Pt(200), Pt(300)}, kShapeOval);
    const ItemRecord before = *picture;
    ShapeRegion wrap = Keep(GetTextBoxWrapRegion(picture));
    EXPECT_EQ(wrap.kind, kShapeRegionPath);
    EXPECT_TRUE(IsShapeRegionEmpty(wrap));
    EXPECT_EQ(std::memcmp(&before, picture, sizeof before), 0);
    EXPECT_EQ(GetTextBoxWrapRegion(nullptr).kind, kShapeRegionPath);
}

TEST_F(ItemRegionsTest, TransparentBoxInFrontRemovesOnlyItsFrame) {
    ItemRecord* back = Box(kItemPlain, {Pt(100), Pt(100), Pt(200), Pt(200)});
    ItemRecord* text = Box(kItemTextBox, {Pt(120), Pt(120), Pt(180), Pt(180)});
    text->flags |= 0x0001;  // no background
    text->frameWidth = Pt(4);
    text->frameStyle = 1;  // a styled frame, drawn with the extended drawing
    for (auto [flags, exact, centreCovered] : std::vector<std::tuple<std::uint16_t, bool, bool>>{
             {0, false, false}, {kClipPartlyOpaqueAsOpaque, true, true}}) {
        ShapeRegion area = Keep(NewRectShapeRegion(ShortRect{100, 100, 200, 200}, kWantSystemRegion));
        EXPECT_EQ(ClipShapeByItemsInFront(&area, back, flags), exact) << flags;
        EXPECT_EQ(!sys::PointInRegion(area.handle, 150, 150), centreCovered) << flags;
        EXPECT_FALSE(sys::PointInRegion(area.handle, 121, 140)) << flags;  // a dot of the frame
        EXPECT_TRUE(sys::PointInRegion(area.handle, 110, 110)) << flags;
    }
}

TEST_F(ItemRegionsTest, KeepingTheRemovedPart) {
    ItemRecord* back = Box(kItemPlain, {Pt(100), Pt(100), Pt(200), Pt(200)});
    Box(kItemPlain, {Pt(90), Pt(90), Pt(150), Pt(150)});  // opaque, covers the top-left quarter
    // With guides shown the box in front also hides the ring of its outline
    // just outside it.
    auto& display = CurrentDocument->settings.displayFlags;
    const std::uint16_t shown = display;
    for (const bool guides : {false, true}) {
        SCOPED_TRACE(guides ? "guides shown" : "guides hidden");
        display = static_cast<std::uint16_t>(guides ? display | 0x0040 : display & ~0x0040);
        ShapeRegion area = Keep(NewRectShapeRegion(ShortRect{100, 100, 200, 200}, kWantSystemRegion));
        EXPECT_TRUE(ClipShapeByItemsInFront(&area, back, kClipKeepRemovedPart));
        ShortRect b{};
        GetShapeRegionBounds(area, &b);
        const std::int16_t edge = guides ? 150 : 149;
        EXPECT_EQ(b, (ShortRect{100, 100, edge, edge}));
    }
    display = shown;

    ItemRecord* glass = Box(kItemTextBox, {Pt(160), Pt(160), Pt(190), Pt(190)});
    glass->flags |= 0x0001;
    ShapeRegion whole = Keep(NewRectShapeRegion(ShortRect{100, 100, 200, 200}, kWantSystemRegion));
    EXPECT_FALSE(ClipShapeByItemsInFront(&whole, back, kClipKeepRemovedPart));
    ShortRect b{};
    GetShapeRegionBounds(whole, &b);
    EXPECT_EQ(b, (ShortRect{100, 100, 200, 200}));  // left as it was on entry
}

TEST_F(ItemRegionsTest, VisibleAreaLosesWhatOpaqueItemsInFrontHide) {
    ItemRecord* back = Box(kItemPlain, {Pt(100), Pt(100), Pt(200), Pt(200)});
    ItemRecord* front = Box(kItemPlain, {Pt(140), Pt(90), Pt(160), Pt(210)});
    ShapeRegion visible = Keep(MakeItemVisibleArea(back, false, kWantSystemRegion));
    ASSERT_EQ(ShapeRegionKind(visible), kShapeRegionSystem);
    EXPECT_EQ(visible.kind & kShapeRegionInexact, 0);
    EXPECT_TRUE(sys::PointInRegion(visible.handle, 120, 120));
    EXPECT_FALSE(sys::PointInRegion(visible.handle, 150, 150));
    EXPECT_TRUE(sys::PointInRegion(visible.handle, 150, 170));
    front->cacheFlags |= 0x0020;  // hidden items hide nothing
    sys::DrawObject none = GetItemOpaqueRegion(front, 0);
    EXPECT_TRUE(IsRegionEmpty(none));
    sys::DeleteDrawingObject(none);
}

}  // namespace

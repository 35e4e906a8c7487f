// Box content that follows a box resized with Control: type sizes, leading,
// character scales, gutter and insets of text, and the scale and place of a
// picture, always derived from the box as it was before the change.
#include <gtest/gtest.h>

#include <vector>

#include "../callback_subscriber.h"
#include "../text/text_editing_fixture.h"
#include "editing/content_scaling.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "pictures/picture_box.h"
#include "platform/transform.h"
#include "text/text_attributes.h"

namespace {

class ContentScalingTest : public EditingTest {
protected:
    void TearDown() override {
        DisposeContentReference(reference_);
        EditingTest::TearDown();
    }
    CharAttributeSet RunAt(std::int32_t offset) {
        std::int32_t index = 0, start = 0;
        CharFormatRecord record{};
        EXPECT_TRUE(GetCharFormatRecord(slot_, FindCharRunAt(story_, offset, &index, &start, true), &record));
        return record.attributes;
    }
    Fixed LeadingAt(std::int32_t offset) {
        std::int32_t index = 0, start = 0;
        ParaFormatRecord record{};
        EXPECT_TRUE(GetParaFormatRecord(slot_, FindParaRunAt(story_, offset, &index, &start), &record));
        return record.attributes.leading;
    }
    // The box's rectangle grown about its top-left corner so that its
    // content rectangle grows by those factors.
    static void Resize(ItemRecord* box, const FixedRect& start, double across, double down) {
        box->geometry.box = start;
        InvalidateItemCaches(box, 0x8080);
        FixedRect content{};
        GetBoxContentRect(box, &content, false);
        const Fixed height = content.bottom - content.top, width = content.right - content.left;
        box->geometry.box.bottom += Fixed(height * (down - 1));
        box->geometry.box.right += Fixed(width * (across - 1));
        InvalidateItemCaches(box, 0x8080);
    }
    ItemRecord* reference_ = nullptr;
};

TEST_F(ContentScalingTest, TextFollowsTheBoxWithinTheLimits) {
    struct Case {
        const char* name;
        double across, down;
        double size, scale;  // start values; scale in percent
        bool vertical;
        double leading;
        double wantSize, wantScale, wantLeading;
    };
    const std::vector<Case> cases = {
        {"twice both ways", 2, 2, 12, 100, false, 14, 24, 100, 28},
        {"sizes stop at 720 pt, leading at 1080", 2, 2, 400, 100, false, 600, 720, 100, 1080},
        {"automatic leading stays automatic", 2, 2, 12, 100, false, 0, 24, 100, 0},
        {"twice as wide keeps the size", 2, 1, 12, 100, false, 14, 12, 200, 14},
        {"horizontal scale stops at 400 %", 2, 1, 12, 300, false, 14, 12, 400, 14},
        {"vertical scale: size up, scale down", 2, 1, 12, 80, true, 14, 24, 40, 14},
        {"half as high", 1, 0.5, 12, 100, false, 14, 6, 200, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextBoxRecord* box = EditBox("Scaled text");
        Chars(0, 11, [&](CharAttributeSet& a) {
            a.size = Pt(c.size);
            a.scale = Pt(c.scale / 100);
            if (c.vertical) a.flags |= kCharScaleVertical;
        });
        SetStorySelection(story_, 0, 11);
        SetParaAttribute(story_, 29, Pt(c.leading), nullptr);
        box->gutter = Pt(12);
        box->textInsets[0] = Pt(4);
        const FixedRect start = box->geometry.box;
        reference_ = NewContentReference(box);
        ASSERT_NE(reference_, nullptr);
        Resize(box, start, c.across, c.down);
        ScaleContentWithBox(reference_, box);
        const CharAttributeSet a = RunAt(3);
        EXPECT_EQ(a.size, Pt(c.wantSize));
        EXPECT_EQ(a.scale, Pt(c.wantScale / 100));
        EXPECT_EQ(LeadingAt(3), Pt(c.wantLeading));
        EXPECT_EQ(box->gutter, Pt(12 * c.across));
        EXPECT_EQ(box->textInsets[0], Pt(4 * c.down));
        EXPECT_EQ(box->textInsets[1], 0);
        DisposeContentReference(reference_);
        reference_ = nullptr;
    }
}

TEST_F(ContentScalingTest, GutterStopsAt288Points) {
    TextBoxRecord* box = EditBox("Columns");
    box->gutter = Pt(200);
    const FixedRect start = box->geometry.box;
    reference_ = NewContentReference(box);
    Resize(box, start, 2, 2);
    ScaleContentWithBox(reference_, box);
    EXPECT_EQ(box->gutter, Pt(288));
}

TEST_F(ContentScalingTest, StepsDeriveFromTheReferenceAndTheStartSizeRestoresIt) {
    TextBoxRecord* box = EditBox("One two three");
    Chars(0, 4, [&](CharAttributeSet& a) { a.size = Pt(10); });
    const FixedRect start = box->geometry.box;
    reference_ = NewContentReference(box);
    Resize(box, start, 2, 2);
    ScaleContentWithBox(reference_, box);
    Resize(box, start, 3, 3);
    ScaleContentWithBox(reference_, box);
    story_ = GetBoxStory(box);
    EXPECT_EQ(RunAt(0).size, Pt(30));
    EXPECT_EQ(RunAt(6).size, Pt(36));
    Resize(box, start, 1, 1);
    ScaleContentWithBox(reference_, box);
    story_ = GetBoxStory(box);
    EXPECT_EQ(DerefStory(story_)->length, 13);
    EXPECT_EQ(RunAt(0).size, Pt(10));
    EXPECT_EQ(RunAt(6).size, Pt(12));
    EXPECT_EQ(RunAt(6).scale, kFixedOne);
}

TEST_F(ContentScalingTest, PictureStretchesWithTheBoxInteriorWithinItsLimits) {
    struct Case {
        const char* name;
        double across, down, startScale, wantAcross, wantDown;
    };
    const std::vector<Case> cases = {
        {"twice as wide", 2, 1, 1, 2, 1},
        {"half as high", 1, 0.5, 1, 1, 0.5},
        {"never past 1000 %", 2, 2, 8, 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
        ASSERT_NE(item, nullptr);
        item->kind = kItemPictureBox;
        auto* box = AsPictureBox(item);
        box->shape = kShapeRectangle;
        RelinkItemAfter(box, GetSpreadByIndex(1));
        box->geometry.box = {Pt(100), Pt(100), Pt(200), Pt(300)};
        SetPictureField(box, picture_fields::kScaleH, Pt(c.startScale));
        SetPictureField(box, picture_fields::kScaleV, Pt(c.startScale));
        SetPictureField(box, picture_fields::kOffsetH, Pt(10));
        SetPictureField(box, picture_fields::kOffsetV, Pt(20));
        InvalidateItemCaches(box, 0x8080);
        const FixedRect start = box->geometry.box;
        reference_ = NewContentReference(box);
        const FixedPoint before = TransformPoint(0, 0, GetPictureTransform(box));
        Resize(box, start, c.across, c.down);
        ScaleContentWithBox(reference_, box);
        EXPECT_NEAR(FixedToDouble(GetPictureField(box, picture_fields::kScaleH)), c.wantAcross, 1e-3);
        EXPECT_NEAR(FixedToDouble(GetPictureField(box, picture_fields::kScaleV)), c.wantDown, 1e-3);
        EXPECT_EQ(GetPictureField(box, picture_fields::kAngle), 0);
        // The picture's origin keeps its place relative to the stretched interior.
        FixedRect was{}, is{};
        GetBoxContentRect(reference_, &was, false);
        GetBoxContentRect(box, &is, false);
        const FixedPoint after = TransformPoint(0, 0, GetPictureTransform(box));
        EXPECT_NEAR(FixedToDouble(after.h - is.left), FixedToDouble(before.h - was.left) * c.across, 0.01);
        EXPECT_NEAR(FixedToDouble(after.v - is.top), FixedToDouble(before.v - was.top) * c.down, 0.01);
        DisposeContentReference(reference_);
        reference_ = nullptr;
    }
}

TEST_F(ContentScalingTest, AModulesItemIsToldWithBothItemsAndBothContentRectangles) {
    static std::vector<std::vector<void*>> heard;
    heard.clear();
    test_callbacks::Listen({385}, [](std::int16_t, void* record) {
        void** words = static_cast<void**>(record);
        heard.push_back({words[1], words[2], words[3], words[4]});
    });
    ItemRecord* item = AllocItemRecord(kItemModule, true);
    ASSERT_NE(item, nullptr);
    item->kind = kItemModule;
    item->shape = kShapeRectangle;
    item->geometry.box = {Pt(100), Pt(100), Pt(150), Pt(200)};
    RelinkItemAfter(item, GetSpreadByIndex(1));
    reference_ = NewContentReference(item);
    ASSERT_NE(reference_, nullptr);
    Resize(item, item->geometry.box, 2, 2);
    ScaleContentWithBox(reference_, item);
    ScaleContentWithBox(item, item);  // the same item: nothing to scale
    test_callbacks::StopHost();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0][0], reference_);
    EXPECT_EQ(heard[0][1], item);
    EXPECT_NE(heard[0][2], nullptr);
    EXPECT_NE(heard[0][3], nullptr);
}

TEST(ContentScalingVectors, AnglesSkewsAndScalesOfTheUnitFrame) {
    // {v, h} pairs; angles grow counter-clockwise with v pointing down.
    EXPECT_EQ(VectorAngle(0, 0, 0, Pt(32)), 0);
    EXPECT_NEAR(FixedToDouble(VectorAngle(0, 0, -Pt(32), 0)), 90, 1e-3);
    EXPECT_NEAR(FixedToDouble(VectorAngle(0, 0, 0, -Pt(32))), 180, 1e-3);
    EXPECT_NEAR(FixedToDouble(VectorAngle(0, 0, Pt(32), 0)), -90, 1e-3);
    // An axis straight down from a level frame has no skew; leaning far
    // over it stops at 75 degrees.
    EXPECT_EQ(SkewFromVectors(0, 0, Pt(32), 0, 0), 0);
    EXPECT_NEAR(FixedToDouble(SkewFromVectors(0, 0, Pt(32), Pt(32), 0)), -45, 1e-3);
    EXPECT_EQ(SkewFromVectors(0, 0, Pt(1), Pt(32), 0), -0x4B0000);
    EXPECT_EQ(ScaleFromVector(0, 0, 0, Pt(64), kFixedOne), 2 * kFixedOne);
    EXPECT_EQ(ScaleFromVector(0, 0, 0, Pt(640), kFixedOne), 10 * kFixedOne);
    EXPECT_EQ(ScaleFromVector(0, 0, 0, Pt(1), kFixedOne), 6553);
    EXPECT_NEAR(FixedToDouble(SkewedScaleFromVector(0, 0, Pt(64), Pt(64), Pt(45), kFixedOne)), 2, 1e-3);
}

}  // namespace

namespace {

TEST_F(ContentScalingTest, AChainedBoxKeepsTheChainsStoryAndTakesTheReferenceValuesBack) {
    std::vector<TextBoxRecord*> chain = Chain(2, 200, 100, "Chained text");
    TextBoxRecord* box = chain[0];
    story_ = box->content;
    const Handle shared = GetBoxStory(chain[1]);
    ASSERT_EQ(GetBoxStory(box), shared);
    const FixedRect start = box->geometry.box;
    reference_ = NewContentReference(box);
    ASSERT_NE(reference_, nullptr);
    const Fixed size = RunAt(0).size;
    Resize(box, start, 2, 2);
    ScaleContentWithBox(reference_, box);
    EXPECT_GT(RunAt(0).size, size);
    // Back at the start size the story stays the chain's, with its sizes back.
    Resize(box, start, 1, 1);
    ScaleContentWithBox(reference_, box);
    EXPECT_EQ(GetBoxStory(box), shared);
    EXPECT_EQ(GetBoxStory(chain[1]), shared);
    ASSERT_NE(DerefStory(shared), nullptr);
    EXPECT_EQ(RunAt(0).size, size);
}

}  // namespace

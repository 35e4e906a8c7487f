// Moving a picture in its box: the offsets stop at their limits, and the
// part of the old picture area that the picture left is painted in the box
// colour or invalidated.
#include <gtest/gtest.h>

#include "../model/model_fixture.h"
#include "../platform/port_fixture.h"
#include "editing/picture_move.h"
#include "model/item_bounds.h"
#include "model/picture_fields.h"
#include "platform/offscreen.h"
#include "platform/graphics_device.h"

namespace {

TEST(PictureMove, OffsetsFollowThePointerWithinTheirLimits) {
    const PictureOffsetLimits limits{Pt(-50), Pt(20), Pt(-10), Pt(30)};
    struct Case {
        const char* what;
        double dh, dv, h, v;
    };
    const Case cases[] = {
        {"inside", 5, 5, 5, 5},
        {"beyond the right edge", 500, 0, 20, 0},
        {"beyond the top", 0, -500, 0, -10},
        {"both beyond", -900, 900, -50, 30},
    };
    for (const Case& c : cases) {
        const FixedPoint got = DraggedPictureOffsets({0, 0}, {Pt(c.dv), Pt(c.dh)}, limits);
        EXPECT_EQ(got.h, Pt(c.h)) << c.what;
        EXPECT_EQ(got.v, Pt(c.v)) << c.what;
    }
}

class PictureMoveAreaTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        SetSimulatedScreenFormat(32, false);
        RefreshDevices(nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_GE(NewDocument(false), 0);
        OpenGraphicsPort(&port);
        surface = std::make_unique<TestMap>(100, 80, 32);
        surface->Fill(0xFFFFFF);
        SetPortPixelMap(&surface->map);
        box = AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(0), Pt(0), Pt(80), Pt(100)}));
        box->backgroundColor = 2;  // black in the default list, easy to see on white
        box->backgroundShade = 0x10000;
    }
    void TearDown() override {
        SetCurrentPort(&port);
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port);
        surface.reset();
        ModelTest::TearDown();
    }
    int PaintedIn(int left, int top, int right, int bottom) const {
        int n = 0;
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++) n += surface->Pixel(x, y) != 0xFFFFFF;
        return n;
    }
    GraphicsPort port{};
    std::unique_ptr<TestMap> surface;
    PictureBoxRecord* box = nullptr;
};

// With a preview only the strip the picture left is painted (the preview
// is drawn over the rest); without one the whole old rectangle is painted,
// for the picture is drawn again in full.
TEST_F(PictureMoveAreaTest, TheUncoveredPartIsPaintedInTheBoxColour) {
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    const Handle preview = NewOffscreenBuffer(GetScreenPixelFormat(), PackPoint(0, 0), PackPoint(40, 40), 0, kNoHandle,
                                              true, 0, &white);
    ASSERT_NE(preview, kNoHandle);
    for (const bool withPreview : {true, false}) {
        SCOPED_TRACE(withPreview ? "a preview" : "no preview");
        box->renderOffscreen = withPreview ? static_cast<std::uint32_t>(preview) : 0;
        surface->Fill(0xFFFFFF);
        PreviousPictureRect = {10, 10, 50, 50};
        EXPECT_TRUE(UpdatePictureMoveArea(box, {20, 10, 60, 50}, false, nullptr));
        EXPECT_EQ(PaintedIn(10, 10, 20, 50), 10 * 40) << "the strip the picture left";
        EXPECT_EQ(PaintedIn(20, 10, 100, 80), withPreview ? 0 : 30 * 40) << "where the picture now is";
        EXPECT_EQ(PreviousPictureRect.left, 20);
    }
    box->renderOffscreen = 0;
    DisposeOffscreenBuffer(preview);
    // With invalidate nothing is painted.
    surface->Fill(0xFFFFFF);
    EXPECT_FALSE(UpdatePictureMoveArea(box, {30, 10, 70, 50}, true, nullptr));
    EXPECT_EQ(PaintedIn(0, 0, 100, 80), 0);
    EXPECT_EQ(PreviousPictureRect.left, 30);
}

// A clip shape that moved with the picture: only what it no longer covers.
TEST_F(PictureMoveAreaTest, AClipShapeLimitsThePaintingToWhatItUncovered) {
    ShapeRegion clip = NewRectShapeRegion({25, 10, 65, 50}, kWantSystemRegion);  // already at the new place
    ASSERT_EQ(ShapeRegionKind(clip), kShapeRegionSystem);
    PreviousPictureRect = {10, 10, 50, 50};
    EXPECT_TRUE(UpdatePictureMoveArea(box, {25, 10, 65, 50}, false, &clip));
    EXPECT_EQ(PaintedIn(10, 10, 25, 50), 15 * 40);
    EXPECT_EQ(PaintedIn(25, 0, 100, 80), 0);
    DisposeShapeRegion(&clip);
}

// A turned or skewed picture in an upright box leaves its edges' pixels
// outside its rectangle: the painted strip reaches 2 pixels further.
TEST_F(PictureMoveAreaTest, ATurnedPictureWidensThePaintedStrip) {
    for (const int field : {picture_fields::kAngle, picture_fields::kSkew}) {
        SCOPED_TRACE(field);
        SetPictureField(box, picture_fields::kAngle, 0);
        SetPictureField(box, picture_fields::kSkew, 0);
        SetPictureField(box, field, IntToFixed(10));
        surface->Fill(0xFFFFFF);
        PreviousPictureRect = {10, 10, 50, 50};
        EXPECT_TRUE(UpdatePictureMoveArea(box, {20, 10, 60, 50}, false, nullptr));
        EXPECT_EQ(PaintedIn(8, 10, 10, 50), 2 * 40) << "left of the old rectangle";
        EXPECT_EQ(PaintedIn(10, 8, 20, 10), 10 * 2) << "above it";
    }
}

TEST_F(PictureMoveAreaTest, ItemsInFrontThatOverlapTheAreaAreNoticed) {
    SpreadRecord* spread = GetSpreadByIndex(1);
    ShortRect area;
    GetBoxContentScreenRect(box, &area, false);
    EXPECT_FALSE(ItemsInFrontOfPicture(box, area).overlap);
    // Behind the box: no matter. In front and apart: no matter either.
    AddBox(spread, kItemPlain, {Pt(10), Pt(10), Pt(20), Pt(20)}, box);
    AddBox(spread, kItemPlain, {Pt(200), Pt(200), Pt(220), Pt(220)});
    PictureInFront got = ItemsInFrontOfPicture(box, area);
    EXPECT_FALSE(got.overlap);
    EXPECT_FALSE(got.textBox);
    // In front and over a corner of it: a transparent text box.
    ItemRecord* text = AddBox(spread, kItemTextBox, {Pt(70), Pt(90), Pt(120), Pt(150)});
    text->flags |= 0x0001;
    got = ItemsInFrontOfPicture(box, area);
    EXPECT_TRUE(got.overlap);
    EXPECT_TRUE(got.textBox);
    EXPECT_FALSE(got.allPlainOpaque);
    text->flags &= std::uint16_t(~0x0001);
    EXPECT_TRUE(ItemsInFrontOfPicture(box, area).allPlainOpaque) << "with a background it hides what it covers";
}

}  // namespace

// Moving a picture in its box: the offsets stop at their limits, and the
// part of the old picture area that the picture left is painted in the box
// colour or invalidated.
#include <gtest/gtest.h>

#include "../model/model_fixture.h"
#include "../platform/port_fixture.h"
#include "editing/picture_move.h"
#include "model/picture_fields.h"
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

TEST_F(PictureMoveAreaTest, TheUncoveredPartIsPaintedInTheBoxColour) {
    PreviousPictureRect = {10, 10, 50, 50};
    EXPECT_TRUE(UpdatePictureMoveArea(box, {20, 10, 60, 50}, false, nullptr));
    EXPECT_EQ(PaintedIn(10, 10, 20, 50), 10 * 40) << "the strip the picture left";
    EXPECT_EQ(PaintedIn(20, 10, 100, 80), 0) << "nothing where the picture now is";
    EXPECT_EQ(PreviousPictureRect.left, 20);
    // With invalidate nothing is painted.
    surface->Fill(0xFFFFFF);
    EXPECT_FALSE(UpdatePictureMoveArea(box, {30, 10, 70, 50}, true, nullptr));
    EXPECT_EQ(PaintedIn(0, 0, 100, 80), 0);
    EXPECT_EQ(PreviousPictureRect.left, 30);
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

TEST_F(PictureMoveAreaTest, ItemsInFrontThatOverlapTheBoxAreNoticed) {
    SpreadRecord* spread = GetSpreadByIndex(1);
    EXPECT_FALSE(ItemsInFrontOverlap(box));
    // Behind the box: no matter. In front and apart: no matter either.
    AddBox(spread, kItemPlain, {Pt(10), Pt(10), Pt(20), Pt(20)}, box);
    AddBox(spread, kItemPlain, {Pt(200), Pt(200), Pt(220), Pt(220)});
    EXPECT_FALSE(ItemsInFrontOverlap(box));
    // In front and over a corner of it.
    AddBox(spread, kItemTextBox, {Pt(70), Pt(90), Pt(120), Pt(150)});
    EXPECT_TRUE(ItemsInFrontOverlap(box));
}

}  // namespace

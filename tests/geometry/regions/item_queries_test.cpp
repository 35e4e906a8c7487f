// Opacity, text-wrap influence, handle rectangles and link points of items
// in a real document.
#include <gtest/gtest.h>

#include <cmath>

#include "../../model/model_fixture.h"
#include "geometry/items/item_caches.h"
#include "geometry/items/item_services.h"
#include "geometry/regions/item_regions.h"
#include "model/group.h"

namespace {

class ItemQueriesTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
        CurrentDocument->settings.documentVersion = 10;
    }
    ItemRecord* Box(std::uint8_t kind, std::uint8_t shape = kShapeRectangle,
                    FixedRect rect = {Pt(100), Pt(100), Pt(150), Pt(200)}) {
        ItemRecord* item = AddBox(spread, kind, rect);
        item->shape = shape;
        return item;
    }
    SpreadRecord* spread = nullptr;
};

TEST_F(ItemQueriesTest, WhatHidesEverythingBehindIt) {
    struct Case {
        const char* what;
        std::uint8_t kind, shape;
        bool noBackground, picture, coversByDisplay;
        Fixed frameWidth;
        std::uint8_t frameKind;
        bool opaque;
    } cases[] = {
        {"box with a background", kItemPlain, kShapeRectangle, false, false, false, 0, 0, true},
        {"box without background", kItemTextBox, kShapeOval, true, false, false, 0, 0, false},
        {"module item", kItemModule, kShapeModuleRect, true, false, false, 0, 0, true},
        {"straight line", kItemPlain, kShapeLine, false, false, false, Pt(1), 0, true},
        {"line with a bitmap frame", kItemPlain, kShapeOrthogonalLine, false, false, false, Pt(1), 1, false},
        {"path line", kItemPlain, kShapePathLine, false, false, false, Pt(1), 0, false},
        {"text path", kItemTextBox, kShapeLine, false, false, false, Pt(1), 0, false},
        {"transparent picture box", kItemPictureBox, kShapeRectangle, true, true, false, 0, 0, false},
        {"transparent box, covering picture", kItemPictureBox, kShapeRectangle, true, true, true, 0, 0, true},
        {"transparent box, no picture", kItemPictureBox, kShapeRectangle, true, false, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        ItemRecord* item = Box(c.kind, c.shape);
        if (c.noBackground) item->flags |= 0x0001;
        item->frameWidth = c.frameWidth;
        item->frameKind = c.frameKind;
        if (PictureBoxRecord* box = AsPictureBox(item)) {
            box->pictureRecord = c.picture ? AllocateHandle(4) : kNoHandle;
            box->pictureDisplay[1] = c.coversByDisplay ? 2 : 0;
        }
        EXPECT_EQ(IsItemOpaque(item), c.opaque) << c.what;
    }
}

TEST_F(ItemQueriesTest, RunaroundMattersOnlyWithTextOnTheSpread) {
    ItemRecord* picture = Box(kItemPictureBox);
    picture->runaroundType = 1;
    EXPECT_FALSE(AffectsTextWrap(picture));
    ItemRecord* text = Box(kItemTextBox, kShapeRectangle, {Pt(300), Pt(100), Pt(400), Pt(200)});
    EXPECT_TRUE(AffectsTextWrap(picture));  // a text box in front counts
    RelinkItemAfter(text, GetSpreadLastItem(spread, 1));
    EXPECT_TRUE(AffectsTextWrap(picture));  // and one behind
    EXPECT_FALSE(AffectsTextWrap(text));    // no text box other than itself
    picture->runaroundType = 0;
    EXPECT_FALSE(AffectsTextWrap(picture));
    ItemRecord* drawn = Box(kItemPlain, kShapePathLine);
    drawn->runaroundType = 1;
    drawn->itemFlags |= kItemAsDrawn;
    EXPECT_FALSE(AffectsTextWrap(drawn));
    drawn->itemFlags &= ~kItemAsDrawn;
    EXPECT_TRUE(AffectsTextWrap(drawn));
}

TEST_F(ItemQueriesTest, HandlesStandOutsideTheBoxAtEightPlaces) {
    // The stored box is 1 pt larger than its shape rectangle {101, 101, 149, 199}.
    ItemRecord* box = Box(kItemPlain);
    struct Case {
        std::int16_t handle;
        std::int16_t h, v;
    } cases[] = {{1, 100, 100}, {2, 150, 100}, {3, 200, 100}, {4, 100, 125},
                 {5, 200, 125}, {6, 100, 150}, {7, 150, 150}, {8, 200, 150}};
    for (const Case& c : cases) {
        HandleHitRecord hit{};
        hit.item = RefOf(box);
        hit.pointIndex = c.handle;
        hit.kind = 1;
        ShortRect r{};
        GetHandleScreenRect(&hit, 3, &r);
        EXPECT_EQ(r, (ShortRect{std::int16_t(c.h - 5), std::int16_t(c.v - 5), std::int16_t(c.h + 5),
                                std::int16_t(c.v + 5)}))
            << "handle " << c.handle;
    }
    // A text box with little room between frame and text keeps its handles 2 pt out.
    ItemRecord* text = Box(kItemTextBox);
    HandleHitRecord hit{};
    hit.item = RefOf(text);
    hit.pointIndex = 1;
    hit.kind = 1;
    ShortRect r{};
    GetHandleScreenRect(&hit, 0, &r);
    EXPECT_EQ(r, (ShortRect{97, 97, 101, 101}));
}

TEST_F(ItemQueriesTest, LinkArrowsMeetBoxesOutsideTheirCorners) {
    ItemRecord* box = Box(kItemTextBox);
    FixedPoint start{}, end{};
    GetItemLinkPoint(box, false, &start);
    GetItemLinkPoint(box, true, &end);
    EXPECT_EQ(start, (FixedPoint{Pt(92), Pt(92)}));
    EXPECT_EQ(end, (FixedPoint{Pt(158), Pt(208)}));

    ItemRecord* line = Box(kItemPlain, kShapeLine);
    line->geometry.ends[0] = {Pt(10), Pt(20)};
    line->geometry.ends[1] = {Pt(30), Pt(40)};
    GetItemLinkPoint(line, true, &end);
    EXPECT_EQ(end, (FixedPoint{Pt(30), Pt(40)}));

    // An oval: beyond its top-left, a little more than 8 pt from its outline.
    ItemRecord* oval = Box(kItemTextBox, kShapeOval, {Pt(100), Pt(100), Pt(200), Pt(200)});
    GetItemLinkPoint(oval, false, &start);
    const double dv = start.v / 65536.0 - 150, dh = start.h / 65536.0 - 150;
    const double fromCentre = std::sqrt(dv * dv + dh * dh);
    EXPECT_LT(dv, 0);
    EXPECT_LT(dh, 0);
    EXPECT_GT(fromCentre, 49 + 7.5);
    EXPECT_LT(fromCentre, 49 + 9);
}

}  // namespace

// Ruler guide lists and hits, and the rulers' zero point: a guide is hit
// within 1 pixel, lists stay sorted without duplicates and hold at most 250
// guides of an orientation, pasteboard positions become page positions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../model/model_fixture.h"
#include "editing/ruler_guides.h"
#include "editing/rulers.h"
#include "model/view_state.h"
#include "system/window/window.h"

namespace {

class RulerGuidesTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
        ASSERT_NE(spread, nullptr);
    }
    static GuideRecord Guide(Fixed position, std::uint16_t flags = 0) {
        GuideRecord guide{};
        guide.position = position;
        guide.flags = flags;
        return guide;
    }
    // The positions of one orientation's guides in a list, in order.
    static std::vector<Fixed> Positions(Handle list, std::int16_t orientation) {
        std::vector<Fixed> out;
        GuideListHeader header;
        std::memcpy(&header, DerefHandle(list), sizeof header);
        const std::int16_t first = orientation == kGuideVertical ? 0 : header.verticalCount;
        const std::int16_t count = orientation == kGuideVertical ? header.verticalCount : header.horizontalCount;
        for (std::int16_t i = 0; i < count; i++) {
            GuideRecord guide;
            std::memcpy(&guide, DerefHandleAs<std::uint8_t>(list) + sizeof header + (first + i) * sizeof guide,
                        sizeof guide);
            out.push_back(guide.position);
        }
        return out;
    }
    SpreadRecord* spread = nullptr;
};

TEST_F(RulerGuidesTest, AGuideIsHitOnePixelAwayButNotTwo) {
    const Fixed scale = kFixedOne;
    AddRulerGuide(kGuideVertical, spread, 0, Guide(Pt(100)));
    AddRulerGuide(kGuideHorizontal, spread, 0, Guide(Pt(200)));
    const Handle list = GetGuideList(spread, 0);
    const std::int16_t column = GuidePixel(Pt(100), scale);
    const std::int16_t row = GuidePixel(Pt(200), scale);
    EXPECT_EQ(column, 100) << "(position - 1 point) x scale + 1.5, rounded down";
    struct Case {
        int dh, dv;
        std::int16_t orientation;
    };
    const Case cases[] = {
        {0, 50, kGuideVertical},   {1, 50, kGuideVertical},    {-1, 50, kGuideVertical}, {2, 50, 0},  {-2, 50, 0},
        {50, 1, kGuideHorizontal}, {50, -1, kGuideHorizontal}, {50, 2, 0},
    };
    for (const Case& c : cases) {
        const bool vertical = c.dv == 50;
        const std::int16_t h = static_cast<std::int16_t>(vertical ? column + c.dh : column + 50);
        const std::int16_t v = static_cast<std::int16_t>(vertical ? row + 50 : row + c.dv);
        EXPECT_EQ(FindGuideHit(list, h, v, scale).orientation, c.orientation) << c.dh << "," << c.dv;
    }
    // At 200 % the pixel follows the scale.
    EXPECT_EQ(GuidePixel(Pt(100), 2 * kFixedOne), 199);
    EXPECT_EQ(GuidePixel(Pt(100) + kFixedHalf / 2, kFixedOne), 100) << "99.25 + 1.5 rounds down";
    EXPECT_EQ(GuidePixel(Pt(100) + kFixedHalf, kFixedOne), 101) << "99.5 + 1.5 is 101";
}

TEST_F(RulerGuidesTest, OfTwoGuidesAtTheSameDistanceTheLaterWinsOnlyWhenItCanMove) {
    const Fixed scale = kFixedOne;
    AddRulerGuide(kGuideVertical, spread, 0, Guide(Pt(100)));
    AddRulerGuide(kGuideVertical, spread, 0, Guide(Pt(102)));
    const Handle list = GetGuideList(spread, 0);
    // Half way between them (pixels 100 and 102): the later one.
    EXPECT_EQ(FindGuideHit(list, 101, 0, scale).index, 1);
    // A later guide that cannot move does not take the earlier one's place.
    AddRulerGuide(kGuideVertical, spread, 0, Guide(Pt(300)));
    AddRulerGuide(kGuideVertical, spread, 0, Guide(Pt(302), kGuideCannotMove));
    EXPECT_EQ(FindGuideHit(list, 301, 0, scale).index, 2);
}

TEST_F(RulerGuidesTest, GuidesAreKeptInOrderWithoutDuplicatesAndTheTwoHundredFifthFirstBeeps) {
    AddRulerGuide(kGuideVertical, spread, 0, Guide(Pt(300)));
    AddRulerGuide(kGuideVertical, spread, 0, Guide(Pt(100)));
    AddRulerGuide(kGuideHorizontal, spread, 0, Guide(Pt(50)));
    AddRulerGuide(kGuideVertical, spread, 0, Guide(Pt(200)));
    AddRulerGuide(kGuideVertical, spread, 0, Guide(Pt(200)));  // taken: ignored
    AddRulerGuide(kGuideVertical, spread, 0, Guide(-Pt(5)));   // negative: ignored
    const Handle list = GetGuideList(spread, 0);
    EXPECT_EQ(Positions(list, kGuideVertical), (std::vector<Fixed>{Pt(100), Pt(200), Pt(300)}));
    EXPECT_EQ(Positions(list, kGuideHorizontal), (std::vector<Fixed>{Pt(50)}));
    EXPECT_EQ(GetHandleSize(list), 4 + 14 * 4);
    // The pasteboard keeps a list of its own.
    AddRulerGuide(kGuideHorizontal, spread, kPasteboardPage, Guide(Pt(10)));
    EXPECT_EQ(CountGuides(spread->spreadGuides), 1);

    for (int i = 1; i < kMaxGuidesPerOrientation; i++) AddRulerGuide(kGuideHorizontal, spread, 0, Guide(Pt(100 + i)));
    ASSERT_EQ(Positions(list, kGuideHorizontal).size(), 250u);
    const std::uint32_t beeps = sys::GetMessageBeepCount();
    AddRulerGuide(kGuideHorizontal, spread, 0, Guide(Pt(20)));
    EXPECT_EQ(sys::GetMessageBeepCount(), beeps + 1);
    EXPECT_EQ(Positions(list, kGuideHorizontal).size(), 250u);
    EXPECT_EQ(Positions(list, kGuideVertical).size(), 3u) << "the other orientation has room still";

    RemoveRulerGuide(list, kGuideVertical, 1);
    EXPECT_EQ(Positions(list, kGuideVertical), (std::vector<Fixed>{Pt(100), Pt(300)}));
    EXPECT_EQ(Positions(list, kGuideHorizontal).front(), Pt(50));
}

TEST_F(RulerGuidesTest, PasteboardPositionsBecomePagePositions) {
    DocumentSettings& s = CurrentDocument->settings;
    const Fixed width = s.pageSize[0];
    Fixed h = s.pageOffset[0] + width * 2 + width / 2;
    Fixed v = s.pageOffset[1] + Pt(30);
    PasteboardToPagePoint(&h, &v);
    EXPECT_EQ(h, width / 2);
    EXPECT_EQ(v, Pt(30));
    h = s.pageOffset[0] - Pt(10);
    v = s.pageOffset[1] - Pt(4);
    PasteboardToPagePoint(&h, &v);
    EXPECT_EQ(h, -Pt(10)) << "negative values stay";
    EXPECT_EQ(v, -Pt(4));
}

TEST_F(RulerGuidesTest, TheZeroPointIsClampedAndTheSpreadOriginIsItsFirstPage) {
    DocumentSettings& s = CurrentDocument->settings;
    // Item Coordinates Page: a point left of and above the page becomes 0.
    s.displayFlags &= static_cast<std::uint16_t>(~kViewSpreadRulers);
    Fixed point[2] = {s.pageOffset[1] + Pt(20), s.pageOffset[0] - Pt(5)};
    SetRulerZeroPoint(point);
    EXPECT_EQ(s.pageZeroPoint[0], Pt(20));
    EXPECT_EQ(s.pageZeroPoint[1], 0);
    // Spread: (0, 0) is the position of the spread's first page.
    s.displayFlags |= kViewSpreadRulers;
    Fixed origin[2] = {0, 0};
    SetRulerZeroPoint(origin);
    EXPECT_EQ(s.zeroPoint[0], s.pageOffset[1]);
    EXPECT_EQ(s.zeroPoint[1], s.pageOffset[0]);
    Fixed other[2] = {Pt(7), -Pt(3)};
    SetRulerZeroPoint(other);
    EXPECT_EQ(s.zeroPoint[0], Pt(7));
    EXPECT_EQ(s.zeroPoint[1], 0);
}

}  // namespace

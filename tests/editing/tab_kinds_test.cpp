// Tab alignments and the tab kind buttons map both ways; ruler distances
// become view pixels.
#include <gtest/gtest.h>

#include "../model/model_fixture.h"
#include "editing/tab_kinds.h"

namespace {

TEST(TabKinds, AlignmentsMapToButtonsAndBack) {
    struct Case {
        std::uint8_t alignment, kind, index;
    };
    const Case toIndex[] = {
        {0, 0, 0}, {1, 7, 1}, {2, 0, 2}, {3, 1, 3}, {3, 2, 4}, {3, 0, 5}, {3, 3, 5}, {3, 200, 5},
    };
    for (const Case& c : toIndex) EXPECT_EQ(TabAlignToKindIndex(c.alignment, c.kind), c.index) << int(c.alignment) << "/" << int(c.kind);

    struct Back {
        std::uint8_t index, alignment, kindAfter;
    };
    // The kind starts as 9 (a character of the tab's own): only Decimal and Comma replace it.
    const Back toAlign[] = {{0, 0, 9}, {1, 1, 9}, {2, 2, 9}, {3, 3, 1}, {4, 3, 2}, {5, 3, 9}, {6, 3, 9}};
    for (const Back& c : toAlign) {
        std::uint8_t kind = 9;
        EXPECT_EQ(TabKindIndexToAlign(c.index, &kind), c.alignment) << int(c.index);
        EXPECT_EQ(kind, c.kindAfter) << int(c.index);
    }
    EXPECT_EQ(TabKindIndexToAlign(4, nullptr), 3);
}

class TabPixelsTest : public ModelTest {};

TEST_F(TabPixelsTest, DistancesAreScaledByTheViewAndRoundedHalvesUp) {
    ASSERT_EQ(NewDocument(false), 0);
    CurrentDocument->settings.viewScale = 2 * kFixedOne;
    EXPECT_EQ(FixedToViewPixels(Pt(10.5), true), 21);
    EXPECT_EQ(FixedToViewPixels(Pt(10.5), false), 11);
    EXPECT_EQ(FixedToViewPixels(Pt(10.25), true), 21);
}

}  // namespace

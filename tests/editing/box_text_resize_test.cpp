// A text box resized at its bottom handle keeps its composed lines while all
// its text still fits above the new bottom; any other change of the box, or
// a bottom that cuts into the text, composes it again.
#include <gtest/gtest.h>

#include "../text/composition_fixture.h"
#include "editing/box_tracking.h"
#include "text/composed_lines.h"
#include "text/story.h"

namespace {

class BoxTextResizeTest : public CompositionTest {};

TEST_F(BoxTextResizeTest, OnlyABottomHandleThatStillHoldsTheTextKeepsTheLines) {
    // Three lines (6, 12 and 9 points deep) in a box 100 points deep.
    TextBoxRecord* box = Box(200, 100, Words(3) + "\r" + Words(3) + "\r" + Words(3));
    Compose(box);
    ASSERT_EQ(box->recomposeState, kStateComposed);
    const std::int32_t last = GetLastTextLineBefore(box, 65535);
    ASSERT_GE(last, 0);
    const LineRecord& line = GetBoxLines(box)[last];
    // Where the last line ends, from the box's top (the text frame lies 1 pt inside).
    const Fixed textBottom = box->geometry.box.top + kFixedOne + line.baseline + line.descent;
    const FixedRect& r = box->geometry.box;
    struct Case {
        const char* what;
        std::int16_t handle;
        bool shift, scaling;
        Fixed bottom;
        bool recompose;
    };
    const Case cases[] = {
        {"taller", 7, false, false, r.bottom + Pt(50), false},
        {"shorter, the text still fits", 7, false, false, textBottom + Pt(3), false},
        {"shorter than the text", 7, false, false, textBottom, true},
        {"with Shift", 7, true, false, r.bottom + Pt(50), true},
        {"with the text scaled", 7, false, true, r.bottom + Pt(50), true},
        {"by the corner", 8, false, false, r.bottom + Pt(50), true},
    };
    for (const Case& c : cases) {
        FixedRect to = r;
        to.bottom = c.bottom;
        EXPECT_EQ(TextNeedsRecomposition(box, c.handle, c.shift, c.scaling, to), c.recompose) << c.what;
    }
    box->verticalAlignment = 1;
    FixedRect taller = r;
    taller.bottom += Pt(50);
    EXPECT_TRUE(TextNeedsRecomposition(box, 7, false, false, taller)) << "centred text moves with the bottom";
}

TEST_F(BoxTextResizeTest, TextWhoseDisplayIsSuppressedIsNotScaled) {
    TextBoxRecord* box = Box(200, 100, Words(3));
    EXPECT_TRUE(IsTextScalable(box));
    StoryRecord* story = DerefStory(box->content);
    ASSERT_NE(story, nullptr);
    story->flagsWord |= kStoryHiddenBySuppression;
    EXPECT_FALSE(IsTextScalable(box));
}

}  // namespace

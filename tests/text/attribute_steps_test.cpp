// Attribute steps by key command on a composed story: tracking and kerning,
// size by presets and by points, scale, baseline shift and leading, each
// from the run's own value, and the limits that refuse with a beep.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "text/attribute_steps.h"
#include "text/text_attributes.h"
#include "text_editing_fixture.h"

namespace {

class AttributeStepsTest : public EditingTest {
protected:
    CharAttributeSet RunAt(std::int32_t offset) {
        std::int32_t index = 0, start = 0;
        CharFormatRecord record{};
        EXPECT_TRUE(GetCharFormatRecord(slot_, FindCharRunAt(story_, offset, &index, &start, true), &record));
        return record.attributes;
    }
    ParaAttributeSet ParaAt(std::int32_t offset) {
        std::int32_t index = 0, start = 0;
        ParaFormatRecord record{};
        EXPECT_TRUE(GetParaFormatRecord(slot_, FindParaRunAt(story_, offset, &index, &start), &record));
        return record.attributes;
    }
    // Steps the range [0, 5) of "Steps" from a starting value; the values
    // after each step and the beeps.
    template <typename Set, typename Get>
    std::vector<double> Steps(std::int16_t command, int count, Set set, Get get, int* beeps) {
        TextBoxRecord* box = EditBox("Steps");
        Chars(0, 5, set);
        Recompose(box);
        SetStorySelection(story_, 0, 5);
        std::vector<double> values;
        const std::int32_t before = CountSystemBeeps();
        for (int i = 0; i < count; i++) {
            StepCharAttributeByKey(box, command);
            values.push_back(get(RunAt(0)));
        }
        *beeps = CountSystemBeeps() - before;
        return values;
    }
};

TEST_F(AttributeStepsTest, CharacterAttributesStepFromTheirValueWithinTheLimits) {
    struct Case {
        const char* name;
        std::int16_t command;
        int count;
        double start;
        std::vector<double> values;
        int beeps;
        int attribute;  // 9 tracking, 3 size, 4 scale
    };
    const std::vector<Case> cases = {
        {"tracking down", 1, 2, 37, {30, 20}, 0, 9},
        {"tracking up", 2, 1, 37, {40}, 0, 9},
        {"tracking up to the limit", 2, 2, 495, {500, 500}, 1, 9},
        {"tracking down, negative", 1, 1, -37, {-40}, 0, 9},
        {"tracking in small steps", 4, 2, 37, {38, 39}, 0, 9},
        {"tracking in small steps at the limit", 3, 1, -500, {-500}, 1, 9},
        {"size down through the presets", 5, 1, 13, {12}, 0, 3},
        {"size up through the presets", 6, 1, 13, {14}, 0, 3},
        {"size above the largest preset", 6, 1, 72, {72}, 1, 3},
        {"size down a point from a fraction", 7, 1, 12.5, {12}, 0, 3},
        {"size down a point at 2 pt", 7, 1, 2, {2}, 1, 3},
        {"size up a point at 720 pt", 8, 1, 720, {720}, 1, 3},
        {"scale down by 5 %", 9, 5, 100, {95, 90, 85, 80, 75}, 0, 4},
        {"scale down at 25 %", 9, 1, 25, {25}, 1, 4},
        {"scale up by 5 % from 97 %", 10, 1, 97, {100}, 0, 4},
        {"scale up at 400 %", 10, 1, 400, {400}, 1, 4},
        {"scale down by 1 %", 13, 2, 100, {99, 98}, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int beeps = 0;
        const auto values = Steps(
            c.command, c.count,
            [&](CharAttributeSet& a) {
                if (c.attribute == 9) a.track = Pt(c.start);
                if (c.attribute == 3) a.size = Pt(c.start);
                if (c.attribute == 4) a.scale = Pt(c.start / 100);
            },
            [&](const CharAttributeSet& a) {
                if (c.attribute == 9) return FixedToDouble(a.track);
                if (c.attribute == 3) return FixedToDouble(a.size);
                return std::round(FixedToDouble(a.scale) * 100);
            },
            &beeps);
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(beeps, c.beeps);
    }
}

TEST_F(AttributeStepsTest, EachRunStepsFromItsOwnValue) {
    TextBoxRecord* box = EditBox("small LARGE");
    Chars(6, 11, [](CharAttributeSet& a) { a.size = Pt(24); });
    Recompose(box);
    SetStorySelection(story_, 0, 11);
    StepCharAttributeByKey(box, 8);
    EXPECT_EQ(RunAt(0).size, Pt(13));
    EXPECT_EQ(RunAt(7).size, Pt(25));
}

TEST_F(AttributeStepsTest, KerningNeedsACharacterBeforeTheCaret) {
    TextBoxRecord* box = EditBox("AV");
    SetStorySelection(story_, 0, 0);
    const std::int32_t beeps = CountSystemBeeps();
    StepCharAttributeByKey(box, 2);
    EXPECT_EQ(CountSystemBeeps() - beeps, 1);
    EXPECT_EQ(Rec()->insertionChar.kern, 0);
    SetStorySelection(story_, 1, 1);
    StepCharAttributeByKey(box, 1);
    EXPECT_EQ(Rec()->insertionChar.kern, Pt(-10)) << "a caret steps the kerning of what is typed next";
    EXPECT_EQ(CountSystemBeeps() - beeps, 1);
}

TEST_F(AttributeStepsTest, BaselineShiftStepsWholePointsWithinThreeTimesTheSize) {
    TextBoxRecord* box = EditBox("shift");
    Chars(0, 5, [](CharAttributeSet& a) { a.size = Pt(10); });
    Recompose(box);
    SetStorySelection(story_, 0, 5);
    auto points = [&] { return -FixedToDouble(RunAt(0).baselineShift) * 10; };
    StepCharAttributeByKey(box, 12);
    EXPECT_NEAR(points(), 1, 1e-3);
    StepCharAttributeByKey(box, 11);
    StepCharAttributeByKey(box, 11);
    EXPECT_NEAR(points(), -1, 1e-3);
    Chars(0, 5, [](CharAttributeSet& a) { a.baselineShift = -Pt(3); });  // 30 pt up: the limit
    SetStorySelection(story_, 0, 5);
    const std::int32_t beeps = CountSystemBeeps();
    StepCharAttributeByKey(box, 12);
    EXPECT_EQ(CountSystemBeeps() - beeps, 1);
    EXPECT_NEAR(points(), 30, 1e-3);
}

TEST_F(AttributeStepsTest, LeadingStepsByPointsAndTenthsWithinItsLimits) {
    struct Case {
        const char* name;
        std::int16_t command;
        double leading;
        bool relative;
        double expected;
        bool beep;
    };
    const std::vector<Case> cases = {
        {"a tenth up", 4, 12.35, false, 12.4, false},
        {"a tenth down", 3, 12.35, false, 12.3, false},
        {"a point up from a fraction", 2, 12.35, false, 13, false},
        {"a point down", 1, 12, false, 11, false},
        {"the absolute floor", 1, 1, false, 1, true},
        {"the ceiling", 2, 1080, false, 1080, true},
        {"relative leading below zero", 1, 0, true, -1, false},
        {"a point down drops the fraction", 1, 0.5, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditBox("Leading");
        Paras([&](ParaAttributeSet& p) {
            p.leading = Pt(c.leading);
            if (c.relative) p.flags |= kParaIncrementalLeading;
        });
        SetStorySelection(story_, 2, 2);
        const std::int32_t beeps = CountSystemBeeps();
        StepLeadingByKey(story_, c.command);
        EXPECT_NEAR(FixedToDouble(ParaAt(0).leading), c.expected, 1e-4);
        EXPECT_EQ(CountSystemBeeps() - beeps, c.beep ? 1 : 0);
    }
}

TEST_F(AttributeStepsTest, AutoLeadingIsReplacedByItsNumberBeforeTheStep) {
    EditBox("Auto leading");
    GetDocumentRecord(slot_)->settings.preferenceFlags |= 0x0010;  // auto leading as a percentage
    GetDocumentRecord(slot_)->settings.autoLeading = Pt(0.2);
    SetStorySelection(story_, 0, 0);
    StepLeadingByKey(story_, 4);
    // 12 pt text: 14.4 pt, a tenth up.
    EXPECT_NEAR(FixedToDouble(ParaAt(0).leading), 14.5, 1e-4);
    EXPECT_FALSE(ParaAt(0).flags & kParaIncrementalLeading);
}

}  // namespace

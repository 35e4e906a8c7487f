// How the Formats pane reads the leading, cycles its mixed check boxes,
// bounds the first-line indent and carries a style sheet's flags through the
// working record.
#include <gtest/gtest.h>

#include <string>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "typography/paragraph_panes.h"

namespace {

constexpr Fixed Pt(int points) { return IntToFixed(points); }

TEST(ParagraphFormats, TheLeadingTextSaysAutoIncrementalOrAbsolute) {
    const std::string kAuto = "auto";
    struct {
        const char* text;
        Fixed parsed;
        Fixed expected;
    } cases[] = {
        {"+2", Pt(2), Pt(2) | 1},       // a sign makes it incremental
        {"-2 pt", Pt(-2), Pt(-2) | 1},  // ...downwards too
        {"12", Pt(12), Pt(12)},         // absolute
        {"AuTo", 0, 0},                 // the auto word in any capitals
        {"", 0, static_cast<Fixed>(0x80000000)},
        {"   ", 0, static_cast<Fixed>(0x80000000)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadLeadingText(c.text, "14 pt", Pt(14), c.parsed, kAuto), c.expected) << c.text;
    // The text it was shown with keeps the value exactly, incremental bit included.
    EXPECT_EQ(ReadLeadingText("+2 pt", "+2 pt", Pt(2) | 1, Pt(5), kAuto), Pt(2) | 1);
    // An absolute value typed over an incremental one loses the bit.
    EXPECT_EQ(ReadLeadingText("13", "+2 pt", Pt(2) | 1, Pt(13) | 1, kAuto), Pt(13));
}

TEST(ParagraphFormats, CheckBoxesMixedOnLoadingCycleOnOffMixed) {
    EXPECT_EQ(NextCheckBoxValue(kSwitchMixed, true), 1);
    EXPECT_EQ(NextCheckBoxValue(1, true), 0);
    EXPECT_EQ(NextCheckBoxValue(0, true), kSwitchMixed);
    EXPECT_EQ(NextCheckBoxValue(0, false), 1);
    EXPECT_EQ(NextCheckBoxValue(1, false), 0);
}

TEST(ParagraphFormats, FirstLineBoundsFollowTheLeftIndent) {
    // A left indent of 10 points: -10 to the largest indent minus 10.
    const FixedBounds b = FirstLineBounds(Pt(10), 0, 0, Pt(300));
    EXPECT_EQ(b.low, Pt(-10));
    EXPECT_EQ(b.high, Pt(290));
    // Mixed: the selection's smallest and largest left indents.
    const FixedBounds m = FirstLineBounds(static_cast<Fixed>(0x80000000), Pt(4), Pt(20), Pt(300));
    EXPECT_EQ(m.low, Pt(-4));
    EXPECT_EQ(m.high, Pt(280));
}

// Which indents validation checks, and against what, over a selection whose
// left indents run from 4 to 20 points and first lines from -6 to 8.
TEST(ParagraphFormats, IndentRangesOverMixedSelections) {
    constexpr Fixed kMixed = static_cast<Fixed>(0x80000000);
    const ParaIndentExtremes e{Pt(4), Pt(20), Pt(-6), Pt(8), 0, 0};
    struct {
        const char* what;
        Fixed left, first, foundLeft, foundFirst;
        bool checkLeft, checkFirst;
        Fixed leftLow, leftHigh, firstLow, firstHigh;
    } cases[] = {
        {"a first line typed under mixed left indents", kMixed, Pt(-10), kMixed, kMixed, false, true, 0, 0, Pt(-4), Pt(280)},
        {"both mixed and left so", kMixed, kMixed, kMixed, kMixed, false, false, 0, 0, 0, 0},
        {"a left indent typed, first lines still mixed", Pt(30), kMixed, kMixed, kMixed, true, false, Pt(6), Pt(292), 0, 0},
        {"the left indent alone changed", Pt(30), Pt(-5), Pt(10), Pt(-5), true, true, Pt(5), Pt(300), Pt(-30), Pt(270)},
        {"both changed", Pt(30), Pt(12), Pt(10), Pt(-5), true, true, 0, Pt(300), Pt(-30), Pt(270)},
    };
    for (const auto& c : cases) {
        const ParaIndentRanges r = GetParaIndentRanges(c.left, c.first, c.foundLeft, c.foundFirst, e, Pt(300));
        EXPECT_EQ(r.checkLeft, c.checkLeft) << c.what;
        EXPECT_EQ(r.checkFirst, c.checkFirst) << c.what;
        if (c.checkLeft) {
            EXPECT_EQ(r.left.low, c.leftLow) << c.what;
            EXPECT_EQ(r.left.high, c.leftHigh) << c.what;
        }
        if (c.checkFirst) {
            EXPECT_EQ(r.first.low, c.firstLow) << c.what;
            EXPECT_EQ(r.first.high, c.firstHigh) << c.what;
        }
    }
}

TEST(ParagraphFormats, AStyleSheetsFlagsTravelThroughTheSwitches) {
    ParaDialogWork work{};
    ParaAttributeSet& a = work.record.paragraph;
    a.flags = ParaFlagBit(2) | ParaFlagBit(3) | ParaFlagBit(4) | ParaFlagBit(6);
    a.leading = Pt(2);
    a.dropCapLines = 0;
    a.dropCapChars = 2;
    DeriveParaSwitches(&work);
    EXPECT_EQ(work.switches[kSwitchDropCaps], 1) << "either count not 0";
    EXPECT_EQ(work.switches[kSwitchKeepWithNext], 0);
    EXPECT_EQ(work.switches[kSwitchLockToGrid], 1);
    EXPECT_EQ(work.switches[kSwitchKeepTogether], 1);
    EXPECT_EQ(work.switches[kSwitchAllLines], 0);
    EXPECT_EQ(work.switches[kSwitchRuleAbove], 1);
    EXPECT_EQ(a.leading, Pt(2) | 1) << "incremental leading rides in the low bit";

    // The pane's values back into a style: the leading loses its low bit
    // into flag 3, and flags the pane does not own stay.
    work.switches[kSwitchKeepWithNext] = 1;
    work.switches[kSwitchKeepTogether] = 0;
    a.leading = Pt(14);
    ParaStyleRecord style{};
    style.paragraph.flags = ParaFlagBit(3) | ParaFlagBit(6) | ParaFlagBit(7);
    StoreFormatsIntoStyle(work, &style);
    EXPECT_EQ(style.paragraph.flags, ParaFlagBit(1) | ParaFlagBit(2) | ParaFlagBit(6) | ParaFlagBit(7));
    EXPECT_EQ(style.paragraph.leading, Pt(14));
    EXPECT_EQ(style.paragraph.dropCapChars, 2);
}

}  // namespace

namespace {

struct Tabs {
    ParaDialogWork work{};
    ~Tabs() { DisposeHandleAndClear(&work.record.tabs); }
    std::string Shown() {
        std::string text;
        const TabStop* stops = work.record.tabs ? DerefHandleAs<TabStop>(work.record.tabs) : nullptr;
        for (int i = 0; i < work.record.tabCount; i++)
            text += std::to_string(stops[i].kind) + "@" + std::to_string(stops[i].position / 0x8000 / 2.0).substr(0, 4) + " ";
        return text;
    }
};

TEST(ParagraphTabs, StopsStaySortedAndOnePointApartIsAnotherStop) {
    Tabs t;
    ASSERT_TRUE(SetTabStop(&t.work, 0, 0x20, '.', Pt(36)));
    ASSERT_TRUE(SetTabStop(&t.work, 2, 0x20, '.', Pt(12)));
    EXPECT_EQ(t.Shown(), "2@12.0 0@36.0 ");
    // Half a point away replaces the kind and keeps the position.
    ASSERT_TRUE(SetTabStop(&t.work, 1, '*', '.', Pt(36) + 0x8000));
    EXPECT_EQ(t.Shown(), "2@12.0 1@36.0 ");
    EXPECT_EQ(DerefHandleAs<TabStop>(t.work.record.tabs)[1].fill, '*');
    // One point away is a second stop.
    ASSERT_TRUE(SetTabStop(&t.work, 3, 0x20, 1, Pt(37)));
    EXPECT_EQ(t.Shown(), "2@12.0 1@36.0 3@37.0 ");
    // Removal by exact position, or by index with the mixed position.
    EXPECT_FALSE(RemoveTabStop(&t.work, Pt(36) + 0x8000, 0));
    EXPECT_TRUE(RemoveTabStop(&t.work, Pt(36), 0));
    EXPECT_TRUE(RemoveTabStop(&t.work, static_cast<Fixed>(0x80000000), 0));
    EXPECT_EQ(t.Shown(), "3@37.0 ");
    bool handled = true;
    ClearAllTabStops(&t.work, 13, &handled);
    EXPECT_FALSE(handled);
    ClearAllTabStops(&t.work, 32, &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(t.work.record.tabCount, 0);

    // Into a style record: a copy of its own, freed when the list is empty.
    ParaStyleRecord style{};
    ASSERT_TRUE(SetTabStop(&t.work, 0, 0x20, '.', Pt(5)));
    ASSERT_TRUE(StoreTabsIntoStyle(t.work, &style));
    ASSERT_NE(style.tabs, kNoHandle);
    EXPECT_NE(style.tabs, t.work.record.tabs);
    EXPECT_EQ(style.tabCount, 1);
    ClearAllTabStops(&t.work, 32, nullptr);
    ASSERT_TRUE(StoreTabsIntoStyle(t.work, &style));
    EXPECT_EQ(style.tabs, kNoHandle);
    EXPECT_EQ(style.tabCount, 0);
}

TEST(ParagraphTabs, FillAndAlignOnCharacters) {
    struct {
        const char* text;
        std::uint16_t stored;
        const char* shown;
    } cases[] = {
        {"", ' ', " "}, {"\x01", ' ', " "}, {"*", '*', "*"}, {"-.", '-' * 256 + '.', "-."}, {"abc", 'a' * 256 + 'b', "ab"},
    };
    for (const auto& c : cases) {
        std::string shown;
        EXPECT_EQ(FillCharactersFromText(c.text, &shown), c.stored) << c.text;
        EXPECT_EQ(shown, c.shown);
    }
    EXPECT_EQ(AlignOnFromText("", ','), ',');
    EXPECT_EQ(AlignOnFromText("\t", '.'), '.');
    EXPECT_EQ(AlignOnFromText("xy", '.'), 'x');
}

}  // namespace

namespace {

TEST(ParagraphRules, OffsetBoundsAndTheTypedUnit) {
    // A 12-point rule: from -6 points to 1074 points.
    const FixedBounds b = RuleOffsetBounds(Pt(12));
    EXPECT_EQ(b.low, Pt(-6));
    EXPECT_EQ(b.high, Pt(1074));
    EXPECT_LT(Pt(-7), b.low) << "-7 points is refused";
    // A mixed width counts as 1080 points.
    EXPECT_EQ(RuleOffsetBounds(static_cast<Fixed>(0x80000000)).low, Pt(-540));
    struct {
        const char* text;
        int kind;
    } cases[] = {{"50%", 1}, {"50 %", 1}, {"6", 0}, {"-1,5", 0}, {"+2.5", 0}, {"6 pt", -1}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(OffsetTextKind(c.text), c.kind) << c.text;
}

}  // namespace

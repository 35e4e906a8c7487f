// Vertical alignment of a finished box: the shift each setting gives the
// lines of a column, columns it leaves alone, and the offsets a module may
// supply (callback 23) when they fit the box.
#include "composition_fixture.h"

#include "callbacks/callback_registry.h"
#include "plugins/module_table.h"
#include "text/vertical_alignment.h"

namespace {

class VerticalAlignmentTest : public CompositionTest {
protected:
    static std::vector<double> Baselines(TextBoxRecord* box) {
        std::vector<double> baselines;
        for (const LineRecord& r : Lines(box))
            if (!IsLineSentinel(r.kind)) baselines.push_back(r.baseline / 65536.0);
        return baselines;
    }
};

TEST_F(VerticalAlignmentTest, EachSettingPlacesTheColumnsLines) {
    // Three lines, ink down to 36 pt, in a column 100 pt deep: 64 pt free.
    struct Case {
        const char* what;
        std::uint8_t alignment;
        Fixed interParagraphMax;
        std::string text;
        std::vector<double> baselines;
    };
    const Case cases[] = {
        {"top", 0, 0, "aaaaa bbbbb ccccc", {9, 21, 33}},
        {"centred", 1, 0, "aaaaa bbbbb ccccc", {41, 53, 65}},
        {"bottom", 2, 0, "aaaaa bbbbb ccccc", {73, 85, 97}},
        {"justified: the space goes between the lines", 3, 0, "aaaaa bbbbb ccccc", {9, 53, 97}},
        {"justified, one line: nothing moves", 3, 0, "aaaaa", {9}},
        {"justified with a paragraph gap under its maximum", 3, Pt(100), "aaaaa\rbbbbb ccccc", {9, 85, 97}},
        {"justified with a gap above its maximum of 0", 3, 0, "aaaaa\rbbbbb ccccc", {9, 53, 97}},
        {"justified with a gap above its maximum of 10", 3, Pt(10), "aaaaa\rbbbbb ccccc", {9, 58, 97}},
    };
    for (const Case& c : cases) {
        TextBoxRecord* box = Box(60, 100, c.text);
        box->verticalAlignment = c.alignment;
        box->interParagraphMax = c.interParagraphMax;
        Compose(box);
        EXPECT_EQ(Baselines(box), c.baselines) << c.what;
        for (const LineRecord& r : Lines(box)) {
            if (IsLineSentinel(r.kind)) continue;
            EXPECT_GE(r.top, 0) << c.what << ": clamped to the column";
            EXPECT_LE(r.bottom, Pt(100)) << c.what;
        }
        // Composed again, an aligned box ends where it was.
        box->recomposeState = kStateChainStart;
        Compose(box);
        EXPECT_EQ(Baselines(box), c.baselines) << c.what << ", composed again";
    }
}

TEST_F(VerticalAlignmentTest, AColumnThatIsNoPlainRectangleIsNeverShifted) {
    TextBoxRecord* box = Box(60, 100, "aaaaa bbbbb");
    Compose(box);
    LineRecord* lines = GetBoxLines(box);
    lines[box->lineCount - 1].alignmentShift = 0;  // the column's free area had runaround in it
    box->verticalAlignment = 2;
    AlignBoxVertically(box);
    EXPECT_EQ(Baselines(box), (std::vector<double>{9, 21}));
}

TEST_F(VerticalAlignmentTest, CentredGridLinesMoveByWholeGridSteps) {
    // 64 pt free, taken down to whole steps (60), half of it 30: three steps
    // of 10; or two steps of 12 and 6 left over, which is not more than half a step.
    struct Case {
        double grid;
        std::vector<double> baselines;
    };
    for (const Case& c : {Case{10, {9 + 30.0, 21 + 30.0, 33 + 30.0}}, Case{12, {9 + 24.0, 21 + 24.0, 33 + 24.0}}}) {
        TextBoxRecord* box = Box(60, 100, "aaaaa bbbbb ccccc");
        Compose(box);
        CurrentDocument->settings.baselineGridIncrement = Pt(c.grid);
        for (std::int32_t i = 0; i < 3; ++i) GetBoxLines(box)[i].flags |= kLineGridLocked;
        box->verticalAlignment = 1;
        AlignBoxVertically(box);
        EXPECT_EQ(Baselines(box), c.baselines) << c.grid << " pt grid";
        CurrentDocument->settings.baselineGridIncrement = 0;
    }
}

TEST_F(VerticalAlignmentTest, OnlyARectangleReachesIntoItsOwnBottomInset) {
    // A column reaching the frame's bottom may take the bottom inset up to
    // one pixel from the frame; a shape that is no rectangle has one inset,
    // the first, and ignores what the fourth word holds.
    struct Case {
        ItemShape shape;
        double bottom;
    };
    // The rectangle's text area ends 5 pt above the frame: its lines may go
    // 4 pt deeper (one pixel is 1 pt here); the rounded box has no inset.
    for (const Case c : {Case{kShapeRectangle, 92 + 4}, Case{kShapeRoundedRect, 97}}) {
        TextBoxRecord* box = Box(60, 100, "aaaaa bbbbb ccccc");
        box->shape = c.shape;
        box->textInsets[3] = Pt(5);
        box->verticalAlignment = 2;
        Compose(box);
        EXPECT_EQ(Baselines(box).back(), c.bottom) << static_cast<int>(c.shape);
    }
}

TEST_F(VerticalAlignmentTest, BottomGridLinesSitOnTheGridAndTheLinesAfterThemOnTheBottom) {
    // 64 pt free; the first two lines are on a 10 pt grid and move 60 pt,
    // the last one, not grid-locked, takes the 4 pt left over as well.
    TextBoxRecord* box = Box(60, 100, "aaaaa bbbbb ccccc");
    Compose(box);
    CurrentDocument->settings.baselineGridIncrement = Pt(10);
    for (std::int32_t i = 0; i < 2; ++i) GetBoxLines(box)[i].flags |= kLineGridLocked;
    box->verticalAlignment = 2;
    AlignBoxVertically(box);
    EXPECT_EQ(Baselines(box), (std::vector<double>{69, 81, 97}));
    CurrentDocument->settings.baselineGridIncrement = 0;
}

TEST_F(VerticalAlignmentTest, JustifiedRulesKeepTheirPlaceBetweenTheLines) {
    // Two paragraphs of one line each and a rule record between them; the
    // 76 pt left under the second line go into the gap: an absolute rule
    // above moves with the line below it, an absolute rule below stays with
    // the line above, a relative one takes its share of the gap.
    struct Case {
        const char* what;
        std::uint16_t flags;
        Fixed fraction;
        double ruleShift;
    };
    const Case cases[] = {
        {"absolute rule above", kRuleAbsoluteOffset, 0, 76},
        {"absolute rule below", kRuleBelow | kRuleAbsoluteOffset, 0, 0},
        {"relative rule above, a quarter", 0, kFixedOne / 4, 57},
        {"relative rule below, a quarter", kRuleBelow, kFixedOne / 4, 19},
    };
    // The box of the text with a rule record put between its first two lines.
    auto withRule = [&](const std::string& text, std::uint16_t flags, Fixed fraction) {
        TextBoxRecord* box = Box(60, 100, text);
        Compose(box);
        const std::int32_t count = box->lineCount;
        EXPECT_TRUE(ResizeHandle(box->lineTable, (count + 1) * static_cast<std::int32_t>(sizeof(LineRecord))));
        LineRecord* lines = GetBoxLines(box);
        for (std::int32_t i = count; i > 1; --i) lines[i] = lines[i - 1];
        LineRecord rule{};
        rule.start = lines[2].start;
        rule.kind = rule.advance = kLineRule;
        rule.flags = flags;
        rule.wordSpace = fraction;
        rule.inkDepth = Pt(0.5);
        rule.baseline = Pt(12);
        rule.top = Pt(11);
        rule.bottom = Pt(13);
        lines[1] = rule;
        box->lineCount = count + 1;
        box->verticalAlignment = 3;
        return box;
    };
    for (const Case& c : cases) {
        TextBoxRecord* box = withRule("aaaaa\rbbbbb", c.flags, c.fraction);
        box->interParagraphMax = Pt(200);
        AlignBoxVertically(box);
        EXPECT_EQ(GetBoxLines(box)[1].baseline, Pt(12 + c.ruleShift)) << c.what;
        EXPECT_EQ(Baselines(box), (std::vector<double>{9, 21 + 76})) << c.what;
    }
    // The rule record does not hide the paragraph gap: the gap takes its
    // maximum of 10 pt, the lines share the rest, as without the rule.
    TextBoxRecord* box = withRule("aaaaa\rbbbbb ccccc", kRuleAbsoluteOffset, 0);
    box->interParagraphMax = Pt(10);
    AlignBoxVertically(box);
    EXPECT_EQ(Baselines(box), (std::vector<double>{9, 58, 97}));
}

std::int32_t gOffsetCount = 0;
std::uint32_t AnswerOffsets(void* record) {
    auto* r = static_cast<VerticalOffsetsCallbackRecord*>(record);
    r->offsets = AllocateHandleClear(gOffsetCount * 4);
    for (std::int32_t i = 0; i < gOffsetCount; ++i) DerefHandleAs<Fixed>(r->offsets)[i] = Pt(5);
    return 0;
}

TEST_F(VerticalAlignmentTest, ModuleOffsetsApplyOnlyWhenThereIsOneForEachRecord) {
    struct Case {
        std::int32_t offsets;
        std::vector<double> baselines;
    };
    // The box holds three records: two lines and the story end.
    for (const Case& c : {Case{3, {14, 26}}, Case{2, {9, 21}}, Case{4, {9, 21}}, Case{0, {9, 21}}}) {
        gOffsetCount = c.offsets;
        TextBoxRecord* box = Box(60, 100, "aaaaa bbbbb");
        Compose(box);
        Listen(kCallbackVerticalOffsets, AnswerOffsets);
        const std::int32_t handles = CountLiveHandles();
        AlignBoxVertically(box);
        DisposeModuleTable();
        EXPECT_EQ(Baselines(box), c.baselines) << c.offsets << " offsets";
        EXPECT_EQ(CountLiveHandles(), handles) << "the answer is disposed";
    }
}

}  // namespace

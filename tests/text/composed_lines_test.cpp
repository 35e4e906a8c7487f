// The line table a composed box keeps: its records for text, empty lines,
// box ends and story ends, its growth, and a table that cannot grow.
#include "composition_fixture.h"

#include "model/document_slots.h"
#include "model/item_bounds.h"

namespace {

class ComposedLinesTest : public CompositionTest {};

std::uint16_t gLastFlags = 0;
std::int32_t RecordingComposer(TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers) {
    const std::int32_t after = ComposeFixedWidthLine(box, offset, state, buffers);
    gLastFlags = state->flags;
    return after;
}

TEST_F(ComposedLinesTest, GoldenRecordTables) {
    constexpr std::int32_t T = 0;  // a text line
    struct Case {
        const char* what;
        std::string text;
        double depth;
        bool lineShape;
        bool chained;  // a next box follows
        std::vector<std::int32_t> kinds;
        std::vector<std::int32_t> starts;
    };
    const Case cases[] = {
        {"an empty story", "", 100, false, false, {kLineStoryEnd}, {0}},
        {"a final return", "abc\r", 100, false, false, {T, T, kLineStoryEnd}, {0, 4, 4}},
        {"two lines", "aaaaa bbbbb", 100, false, false, {T, T, kLineStoryEnd}, {0, 6, 11}},
        {"a line-shaped box", "aaaaa bbbbb", 100, true, true, {T, kLineBoxEnd}, {0, 6}},
        {"a line deeper than the frame", "aaaaa", 10, false, true, {kLineBoxEnd}, {0}},
        {"a full box", "aaaaa bbbbb ccccc", 24, false, true, {T, T, kLineBoxEnd}, {0, 6, 12}},
    };
    for (const Case& c : cases) {
        TextBoxRecord* box = Box(60, c.depth, c.text);
        if (c.lineShape) {
            box->shape = kShapeLine;
            box->geometry.ends[0] = {Pt(100), Pt(72)};
            box->geometry.ends[1] = {Pt(100), Pt(132)};
        }
        if (c.chained) Box(60, 100, "", box);
        SetLineComposer(RecordingComposer);
        EXPECT_EQ(Compose(box), 0) << c.what;
        EXPECT_EQ(Kinds(box), c.kinds) << c.what;
        EXPECT_EQ(Starts(box), c.starts) << c.what;
        EXPECT_EQ(box->recomposeState, kStateComposed) << c.what;
        EXPECT_TRUE(box->compositionFlags & kLinesValid) << c.what;
        const LineRecord last = Lines(box).back();
        EXPECT_EQ(last.descent, last.kind) << c.what << ": the sentinel is repeated";
        EXPECT_EQ(last.advance, last.kind) << c.what;
    }
    // The line that fits no column of its box is not produced: the per-line
    // composer reports the end of the box.
    TextBoxRecord* shallow = Box(60, 10, "aaaaa");
    Box(60, 100, "", shallow);
    ComposeLines(shallow, true, 0, nullptr, 0, kNoChangeEnd, nullptr);
    EXPECT_TRUE(gLastFlags & kComposeEndsColumn);
    EXPECT_FALSE(gLastFlags & kComposeMadeText);
}

TEST_F(ComposedLinesTest, TextLinesStackByTheirAdvanceFromTheColumnTop) {
    TextBoxRecord* box = Box(60, 100, "aaaaa bbbbb ccccc");
    Compose(box);
    const std::vector<LineRecord> lines = Lines(box);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].baseline, Pt(9));
    EXPECT_EQ(lines[1].baseline, Pt(21));
    EXPECT_EQ(lines[2].baseline, Pt(33));
    EXPECT_EQ(lines[2].right - lines[2].left, Pt(30));
    EXPECT_EQ(lines[3].baseline, Pt(45)) << "the story end is where the next line would start";
    EXPECT_EQ(lines[3].bottom, Pt(100));
}

TEST_F(ComposedLinesTest, ATableGrowsByThirtyEightRecordsAndStopsWhenItCannot) {
    Handle table = AllocateHandleClear(2 * static_cast<std::int32_t>(sizeof(LineRecord)));
    std::int32_t capacity = 2;
    LineRecord record{};
    record.kind = Pt(9);
    ASSERT_EQ(StoreLineRecord(table, 1, &capacity, record), 0);
    EXPECT_EQ(capacity, 2);
    ASSERT_EQ(StoreLineRecord(table, 2, &capacity, record), 0);
    EXPECT_EQ(capacity, 40);
    EXPECT_EQ(GetHandleSize(table), 40 * 64);
    // At the capacity with no memory: nothing is written past the table.
    for (std::int32_t i = 3; i < 40; ++i) ASSERT_EQ(StoreLineRecord(table, i, &capacity, record), 0);
    FailAllocationsAfter(0);
    EXPECT_EQ(StoreLineRecord(table, 40, &capacity, record), kLineTableMemoryError);
    StopFailingAllocations();
    EXPECT_EQ(capacity, 40);
    EXPECT_EQ(GetHandleSize(table), 40 * 64);
    FreeHandle(table);

    // A box whose table cannot grow stops with the memory error.
    TextBoxRecord* box = Box(60, 1000, Words(30));
    FailAllocationsAfter(2);
    Compose(box);
    StopFailingAllocations();
    EXPECT_EQ(CompositionError, kLineTableMemoryError);
    EXPECT_LE(box->lineCount, GetHandleSize(box->lineTable) / 64);
}

TEST_F(ComposedLinesTest, ATextPathsBoundsFollowItsComposedFirstLine) {
    auto bounds = [this](double ascent, double descent) {
        FixedWidthLines.ascent = Pt(ascent);
        FixedWidthLines.descent = Pt(descent);
        TextBoxRecord* box = Box(60, 100, "aaaaa");
        box->shape = kShapeLine;
        box->geometry.ends[0] = {Pt(100), Pt(72)};
        box->geometry.ends[1] = {Pt(100), Pt(272)};
        Compose(box);
        EXPECT_EQ(Lines(box)[0].kind, Pt(ascent));
        FixedRect r{};
        EXPECT_TRUE(ComposedTextPathBounds(box, &r));
        return r;
    };
    const FixedRect low = bounds(9, 3), high = bounds(30, 3), deep = bounds(9, 20);
    EXPECT_LT(high.top, low.top) << "a taller first line reaches higher";
    EXPECT_GT(deep.bottom, low.bottom) << "a deeper one reaches lower";
}

// Fixed-width lines with a rule above every paragraph and a rule below it,
// measured from the paragraph (relative) or at a fixed offset (absolute).
bool gAbsoluteRules = false;
std::int32_t RuledComposer(TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers) {
    const bool first = offset == state->paragraphStart;
    const std::int32_t after = ComposeFixedWidthLine(box, offset, state, buffers);
    if (!(state->flags & kComposeMadeText)) return after;
    LineRecord rule{};
    rule.kind = rule.descent = rule.advance = kLineRule;
    rule.baseline = buffers->text.top;
    if (first) {
        rule.start = buffers->text.start;
        buffers->ruleAbove = rule;
        state->flags |= kComposeMadeRuleAbove;
    }
    if (buffers->text.flags & kLineEndsParagraph || after >= state->storyLength) {
        rule.start = after - state->boxStart;
        rule.flags = static_cast<std::uint16_t>(kRuleBelow | (gAbsoluteRules ? kRuleAbsoluteOffset : 0));
        buffers->ruleBelow = rule;
        state->flags |= kComposeMadeRuleBelow;
    }
    return after;
}

TEST_F(ComposedLinesTest, RulesStandAroundTheirParagraphsAndARelativeRuleBelowWaitsForTheNextLine) {
    constexpr std::int32_t T = 0, R = kLineRule;
    struct Case {
        bool absolute;
        std::vector<std::int32_t> kinds;
        std::vector<std::int32_t> starts;
    };
    for (const Case& c : {Case{true, {R, T, R, R, T, T, R, kLineStoryEnd}, {0, 0, 5, 5, 5, 11, 16, 16}},
                          Case{false, {R, T, R, R, T, T, R, kLineStoryEnd}, {0, 0, 5, 5, 5, 11, 16, 16}}}) {
        gAbsoluteRules = c.absolute;
        SetLineComposer(RuledComposer);
        TextBoxRecord* box = Box(60, 200, "aaaa\rbbbbb ccccc");
        Compose(box);
        EXPECT_EQ(Kinds(box), c.kinds) << (c.absolute ? "absolute" : "relative");
        EXPECT_EQ(Starts(box), c.starts) << (c.absolute ? "absolute" : "relative");
    }
}

// A per-line composer whose trial lines stand 30 pt lower than plain ones,
// so that a trial which does not stand shows if it is kept; a trial stands
// only when gTrialStands says so.
bool gTrialStands = false;
std::vector<bool> gTrialCalls;  // per call: whether it was a trial
std::int32_t TrialComposer(TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers) {
    const bool trial = (state->flags & kComposeTrialJustify) != 0;
    gTrialCalls.push_back(trial);
    if (trial) state->nextReference += Pt(30);
    const std::int32_t after = ComposeFixedWidthLine(box, offset, state, buffers);
    if (trial && gTrialStands) state->flags |= kComposeTrialKept;
    return after;
}

TEST_F(ComposedLinesTest, AJustifiedLineOfADocumentInTrialModeIsSetOnTrialFirst) {
    struct Case {
        const char* what;
        std::uint16_t mode;  // the preference word's two-bit typographic mode
        std::uint8_t alignment;
        bool stands;
        std::vector<bool> calls;  // trial or not, per call, for the two lines
        double firstBaseline;
    };
    const Case cases[] = {
        {"no trial mode", 0, 3, false, {false, false}, 9},
        {"trial mode, left aligned", 0x4000, 0, false, {false, false}, 9},
        {"trial mode, forced", 0x4000, 4, false, {false, false}, 9},
        {"a trial that stands", 0x8000, 3, true, {true, true}, 39},
        {"a trial that does not stand is set again plainly", 0xC000, 3, false, {true, false, true, false}, 9},
    };
    SetLineComposer(TrialComposer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DocumentSettings& settings = CurrentDocument->settings;
        settings.preferenceFlags = static_cast<std::uint16_t>((settings.preferenceFlags & 0x3FFF) | c.mode);
        TextBoxRecord* box = Box(60, 200, "aaaaa bbbbb");
        ParaFormatRecord format{};
        ASSERT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(box->content)[0].format, &format));
        format.useCount = 0;
        format.attributes.alignment = c.alignment;
        const std::int32_t index = FindOrAddParaFormatIn(slot_, format, nullptr);
        ASSERT_GE(index, 0);
        ASSERT_EQ(SetParaRunFormat(box->content, 0, 11, index), 0);
        gTrialStands = c.stands;
        gTrialCalls.clear();
        Compose(box);
        EXPECT_EQ(gTrialCalls, c.calls);
        EXPECT_EQ(Kinds(box), (std::vector<std::int32_t>{0, 0, kLineStoryEnd}));
        EXPECT_EQ(Lines(box)[0].baseline, Pt(c.firstBaseline));
    }
    CurrentDocument->settings.preferenceFlags &= 0x3FFF;
}

std::vector<std::uint16_t> gEntryFlags;
std::int32_t EntryFlagsComposer(TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers) {
    gEntryFlags.push_back(state->flags);
    return ComposeFixedWidthLine(box, offset, state, buffers);
}

TEST_F(ComposedLinesTest, EveryColumnHandsTheComposerBoxFlagBitsThreeAndFour) {
    SetLineComposer(EntryFlagsComposer);
    for (const std::uint16_t boxFlags : {0x0000, 0x0008, 0x0010, 0x0018, 0x00C0}) {
        // Two columns of two lines each: the copies are made at every column start.
        TextBoxRecord* box = Box(130, 24, Words(4));
        box->columnCount = 2;
        box->gutter = Pt(10);
        box->boxFlags = boxFlags;
        gEntryFlags.clear();
        Compose(box);
        ASSERT_EQ(Kinds(box), (std::vector<std::int32_t>{0, 0, kLineColumnEnd, 0, 0, kLineStoryEnd})) << boxFlags;
        for (const std::uint16_t flags : gEntryFlags)
            EXPECT_EQ(flags & (kComposeBoxFlag3 | kComposeBoxFlag4), (boxFlags & 0x0018) << 3) << boxFlags;
    }
}

// A box that runs out of memory part way, at whichever allocation of its
// pass, shows no lines and is not taken as composed: the lines it stored
// end nowhere. The next pass composes it whole.
TEST_F(ComposedLinesTest, ABoxThatRunsOutOfMemoryIsLeftToBeComposedAgain) {
    TextBoxRecord* box = Box(60, 2000, Words(100));
    const auto pass = [this, box] {
        MarkTextForRecompose(box, 1);
        DisposeHandleAndClear(&box->lineTable);  // the table grows again as the lines are stored
        Compose(box);
    };
    const std::int64_t before = GetAllocationCount();
    pass();
    const std::int64_t allocations = GetAllocationCount() - before;
    ASSERT_EQ(CompositionError, 0);
    ASSERT_GT(box->lineCount, 100);
    const std::vector<std::int32_t> starts = Starts(box), kinds = Kinds(box);
    int failed = 0;
    for (std::int64_t n = 0; n < allocations; n++) {
        FailAllocationsAfter(n, 1);
        pass();
        StopFailingAllocations();
        if (CompositionError == 0) continue;
        failed++;
        EXPECT_EQ(GetBoxLines(box), nullptr) << n;
        EXPECT_NE(box->recomposeState, kStateComposed) << n;
        Compose(box);
        EXPECT_EQ(CompositionError, 0) << n;
        EXPECT_EQ(Starts(box), starts) << n;
        EXPECT_EQ(Kinds(box), kinds) << n;
    }
    EXPECT_GT(failed, 1);
}

// A document closed takes its boxes' composed lines with it.
TEST_F(ComposedLinesTest, ADocumentClosedFreesItsBoxesLines) {
    DisposeDocument(GetDocumentRecord(slot_));
    const std::int32_t handles = CountLiveHandles();
    slot_ = NewDocument();
    ASSERT_GE(slot_, 0);
    const std::vector<TextBoxRecord*> chain = Chain(3, 120, 40, Words(60));
    Compose(chain[0]);
    for (TextBoxRecord* box : chain) ASSERT_NE(box->lineTable, kNoHandle);
    // The boxes are the document's to free now.
    chainBoxes_.clear();
    boxes_.clear();
    DisposeDocument(GetDocumentRecord(slot_));
    EXPECT_EQ(CountLiveHandles(), handles);
}

TEST_F(ComposedLinesTest, SameLineRecordComparesTheFirstTwelveWords) {
    LineRecord a{};
    a.start = 3;
    a.kind = Pt(9);
    a.baseline = Pt(21);
    LineRecord b = a;
    b.baseline = Pt(33);
    b.top = Pt(1);
    Fixed shift = 0;
    EXPECT_EQ(SameLineRecord(a, b, &shift), 0);
    EXPECT_EQ(shift, Pt(-12));
    b.endHyphenChange = 1;
    EXPECT_EQ(SameLineRecord(a, b, &shift), 1);
}

}  // namespace

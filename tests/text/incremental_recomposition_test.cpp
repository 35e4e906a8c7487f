// Incremental recomposition: an edit composes from the line before it up to
// the first new line that is an old one again; the old lines after it stay,
// moved when the edit added or removed a line, unless the baseline grid
// holds them.
#include "composition_fixture.h"

#include "text/style_records.h"

namespace {

class IncrementalRecompositionTest : public CompositionTest {
protected:
    // The records a composition from the top gives the same text.
    std::vector<LineRecord> FromTheTop(const std::string& text, double depth) {
        TextBoxRecord* fresh = Box(60, depth, text);
        Compose(fresh);
        return Lines(fresh);
    }
    static void ExpectSame(const std::vector<LineRecord>& a, const std::vector<LineRecord>& b, const char* what) {
        ASSERT_EQ(a.size(), b.size()) << what;
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(LineRecord)), 0)
                << what << ": record " << i << " start " << a[i].start << "/" << b[i].start << " baseline "
                << a[i].baseline / 65536.0 << "/" << b[i].baseline / 65536.0 << " flags " << a[i].flags << "/" << b[i].flags
                << " right " << a[i].right / 65536.0 << "/" << b[i].right / 65536.0 << " top " << a[i].top / 65536.0 << "/"
                << b[i].top / 65536.0;
        }
    }
};

TEST_F(IncrementalRecompositionTest, AKeystrokeComposesUpToTheLineThatMatches) {
    // One word a line: the word typed into grows by one letter.
    TextBoxRecord* box = Box(60, 600, Words(40));
    Compose(box);
    EditedStory = box->content;
    FixedWidthLineCalls = 0;
    ASSERT_EQ(InsertStoryBytes(box->content, 5 * 6 + 2, "x", 1), 0);
    ReflowChangedText(1);
    EXPECT_EQ(FixedWidthLineCalls, 3) << "the line before, the changed line and the first that matches";
    EXPECT_EQ(FirstChangedLine.box, box);
    EXPECT_EQ(FirstChangedLine.line, 5) << "the first line that differs is redrawn first";
    std::string text = Words(40);
    text.insert(32, "x");
    ExpectSame(Lines(box), FromTheTop(text, 600), "typed");
}

struct LayoutAnswer {
    std::int16_t answer;
    std::int16_t callAfter;
} gLayoutAnswer{};
std::uint32_t AnswerLayoutModule(void* record) {
    auto* layout = static_cast<LayoutModuleCallbackRecord*>(record);
    if (layout->mode == 1) {
        layout->answer = gLayoutAnswer.answer;
        layout->callAfter[0] = gLayoutAnswer.callAfter;
    }
    return 0;
}

TEST_F(IncrementalRecompositionTest, NoOldLineStandsInWhereALayoutModuleTakesPart) {
    Listen(kCallbackLayoutModule, AnswerLayoutModule);
    struct Case {
        const char* what;
        LayoutAnswer answer;
        std::int32_t calls;  // from the line before the change to the first that matches, or to the box's end
    };
    for (const Case c : {Case{"the module lifts nothing", {0, 0}, 3}, Case{"the depth is lifted", {2, 0}, 36},
                         Case{"the module hears the result", {0, 3}, 36}}) {
        gLayoutAnswer = c.answer;
        TextBoxRecord* box = Box(60, 600, Words(40));
        box->itemFlags |= kItemLayoutModule;
        Compose(box);
        EditedStory = box->content;
        FixedWidthLineCalls = 0;
        ASSERT_EQ(InsertStoryBytes(box->content, 5 * 6 + 2, "x", 1), 0) << c.what;
        ReflowChangedText(1);
        EXPECT_EQ(FixedWidthLineCalls, c.calls) << c.what;
        std::string text = Words(40);
        text.insert(32, "x");
        TextBoxRecord* fresh = Box(60, 600, text);
        fresh->itemFlags |= kItemLayoutModule;
        Compose(fresh);
        ExpectSame(Lines(box), Lines(fresh), c.what);
        EditedStory = kNoHandle;
    }
}

TEST_F(IncrementalRecompositionTest, ALineAddedMovesTheRestUnlessTheGridHoldsThem) {
    struct Case {
        const char* what;
        double grid;
        std::int32_t calls;  // lines composed: the new line and the first that matches, then any stop
    };
    for (const Case c : {Case{"no grid", 0, 2}, Case{"whole grid steps", 12, 2}, Case{"a shift of no whole step", 8, 3}}) {
        // Three paragraphs: one line, three lines, and twenty lines locked to the grid.
        const std::string second = Words(3) + "\r" + Words(20);
        const std::string text = "aaaaa\r" + second;
        TextBoxRecord* box = Box(60, 600, text);
        CurrentDocument->settings.baselineGridIncrement = Pt(c.grid);
        if (c.grid > 0) {
            ParaFormatRecord format{};
            ASSERT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(box->content)[2].format, &format));
            format.useCount = 0;
            format.attributes.flags |= 0x0002;  // lock to baseline grid
            ASSERT_EQ(SetParaRunFormat(box->content, 25, 26, FindOrAddParaFormatIn(slot_, format, nullptr)), 0);
        }
        Compose(box);
        EditedStory = box->content;
        FixedWidthLineCalls = 0;
        ASSERT_EQ(InsertStoryBytes(box->content, 0, "bbbbb ", 6), 0);
        ReflowChangedText(1);
        // Off the grid the moving stops at the first grid-locked line, which
        // is composed again (and lands on the grid).
        EXPECT_EQ(FixedWidthLineCalls, c.calls) << c.what;
        const std::vector<LineRecord> lines = Lines(box);
        ASSERT_GE(lines.size(), 3u) << c.what;
        EXPECT_EQ(lines[2].start, 12) << c.what << ": the second paragraph follows the new line";
        // Composed from the top, the box is the same.
        TextBoxRecord* fresh = Box(60, 600, "bbbbb aaaaa\r" + second);
        if (c.grid > 0) {
            ParaFormatRecord format{};
            ASSERT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(box->content)[2].format, &format));
            format.useCount = 0;
            ASSERT_EQ(SetParaRunFormat(fresh->content, 31, 32, FindOrAddParaFormatIn(slot_, format, nullptr)), 0);
        }
        Compose(fresh);
        ExpectSame(lines, Lines(fresh), c.what);
        EditedStory = kNoHandle;
    }
}

// Old lines that only moved stand in for new ones only where nothing
// beside them depends on their place: past a paragraph's drop cap lines,
// and in a column whose old end left no keep open.
TEST_F(IncrementalRecompositionTest, MovedOldLinesStandInOnlyPastDropCapsAndOpenKeeps) {
    struct Case {
        const char* what;
        std::uint8_t dropCapLines;
        bool keepAtEnd;       // the last paragraph is kept together past the box's end
        std::int32_t calls;  // lines composed in the edited box
    };
    const Case cases[] = {
        {"no drop cap", 0, false, 2},
        {"a drop cap of five lines: its lines are composed", 5, false, 6},
        // Twelve lines fit: all of them and the one that does not are composed.
        {"a keep open at the column end: composed to it", 0, true, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A paragraph of ten lines, one word each; with the keep, a second
        // one that runs past the box's end.
        const std::string text = Words(10) + (c.keepAtEnd ? "\r" + Words(5) : std::string());
        TextBoxRecord* box = Box(60, c.keepAtEnd ? 144 : 600, text);
        TextBoxRecord* next = c.keepAtEnd ? Box(60, 600, "", box) : nullptr;
        ParaFormatRecord format{};
        ASSERT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(box->content)[0].format, &format));
        format.useCount = 0;
        format.attributes.dropCapChars = c.dropCapLines ? 1 : 0;
        format.attributes.dropCapLines = c.dropCapLines;
        ASSERT_EQ(SetParaRunFormat(box->content, 0, 0, FindOrAddParaFormatIn(slot_, format, nullptr)), 0);
        if (c.keepAtEnd) {
            ParaFormatRecord kept{};
            ASSERT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(box->content)[1].format, &kept));
            kept.useCount = 0;
            kept.attributes.flags |= 0x0008;  // keep lines together
            kept.attributes.keepStartLines = 1;
            kept.attributes.keepEndLines = 2;
            const std::int32_t at = static_cast<std::int32_t>(Words(10).size()) + 1;
            ASSERT_EQ(SetParaRunFormat(box->content, at, at, FindOrAddParaFormatIn(slot_, kept, nullptr)), 0);
        }
        Compose(box);
        if (c.keepAtEnd) ASSERT_EQ(Lines(box).back().indentCountdown, 1) << "the keep is open at the box's end";
        EditedStory = box->content;
        FixedWidthLineCalls = 0;
        ASSERT_EQ(InsertStoryBytes(box->content, 0, "bbbbb ", 6), 0);
        ReflowChangedText(1);
        EXPECT_EQ(FixedWidthLineCalls - (next ? static_cast<std::int32_t>(Lines(next).size()) - 1 : 0), c.calls);
        EXPECT_EQ(Lines(box)[1].start, 6) << "the first word follows the new line";
        EditedStory = kNoHandle;
    }
}

// Fixed-width lines where a line starting with "H" holds an indent-here
// character; each line keeps the indent in force for it.
std::int32_t IndentHereLines(TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers) {
    const std::int32_t after = ComposeFixedWidthLine(box, offset, state, buffers);
    if (!(state->flags & kComposeMadeText)) return after;
    std::uint8_t c = 0;
    if (ReadStoryText(state->story, offset, 1, &c) == 1 && c == 'H') {
        state->indentCountdown = kIndentHereInLine;
        state->hangingIndent = Pt(12);
    }
    buffers->text.indentCountdown = static_cast<std::uint8_t>(state->indentCountdown);
    buffers->text.indent = static_cast<std::int16_t>(state->hangingIndent / 8192);
    return after;
}

// A keystroke early in a box whose last line runs on with an indent-here
// indent: the old lines end the box, and the box still hands the indent on.
TEST_F(IncrementalRecompositionTest, OldLinesThatEndTheBoxHandOnTheirIndent) {
    SetLineComposer(IndentHereLines);
    std::vector<TextBoxRecord*> boxes = Chain(2, 60, 60, "aaaaa bbbbb\rccccc Hdddd eeeee fffff ggggg");
    Compose(boxes[0]);
    ASSERT_EQ(boxes[1]->firstCharOffset, 30);
    ASSERT_EQ(boxes[1]->carriedIndent, 96);
    EditedStory = boxes[0]->content;
    FixedWidthLineCalls = 0;
    ASSERT_EQ(InsertStoryBytes(boxes[0]->content, 1, "x", 1), 0);
    ReflowChangedText(1);
    EXPECT_EQ(Lines(boxes[0])[1].start, 7) << "the second line stays";
    EXPECT_EQ(boxes[1]->carriedIndent, 96);
    EditedStory = kNoHandle;
}

// Fixed-width lines where a line ending in "-" ends with a hyphen; each
// line keeps in its indent field the hyphens in a row it was still allowed.
std::int32_t HyphenatedLines(TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers) {
    const std::int16_t allowance = state->hyphenAllowance;
    const std::int32_t after = ComposeFixedWidthLine(box, offset, state, buffers);
    if (!(state->flags & kComposeMadeText)) return after;
    std::int32_t at = after - 1;
    std::uint8_t c = ' ';
    while (at > offset && ReadStoryText(state->story, at, 1, &c) == 1 && c == ' ') --at;
    if (c == '-') buffers->text.flags |= kLineHyphenA;
    buffers->text.indent = allowance;
    return after;
}

// An edit after hyphenated lines resumes with the hyphens in a row they
// used: the lines after it see the allowance a composition from the top
// gives them.
TEST_F(IncrementalRecompositionTest, ResumingAfterHyphenatedLinesKeepsTheirCount) {
    SetLineComposer(HyphenatedLines);
    HJRecord hj{};
    hj.hyphensInRow = 3;
    DocumentRecord* document = GetDocumentRecord(slot_);
    if (document->hjList == kNoHandle) document->hjList = AllocateHandle(sizeof hj);
    ASSERT_TRUE(ResizeHandle(document->hjList, sizeof hj));
    std::memcpy(DerefHandle(document->hjList), &hj, sizeof hj);
    ResetCurrentFormats();
    const std::string text = "aaaa- bbbb- cccc dddd eeee ffff";
    TextBoxRecord* box = Box(30, 600, text);
    Compose(box);
    ASSERT_EQ(Lines(box)[2].indent, 1) << "two hyphens in a row used";
    EditedStory = box->content;
    ASSERT_EQ(InsertStoryBytes(box->content, 13, "x", 1), 0);
    ReflowChangedText(1);
    std::string edited = text;
    edited.insert(13, "x");
    TextBoxRecord* fresh = Box(30, 600, edited);
    Compose(fresh);
    ExpectSame(Lines(box), Lines(fresh), "resumed");
    EditedStory = kNoHandle;
}

// Fixed-width lines with a rule above every paragraph and a rule below it,
// relative to the paragraph or at an absolute offset.
bool gAbsoluteRules = false;
std::int32_t RuledLines(TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers) {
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

TEST_F(IncrementalRecompositionTest, AnEditKeepsTheRulesOfTheParagraphsAroundIt) {
    SetLineComposer(RuledLines);
    struct Case {
        const char* what;
        std::int32_t at;  // where a letter is typed
    };
    const std::string text = "aaaaa bbbbb\rccccc ddddd eeeee\rfffff";
    for (const bool absolute : {false, true}) {
        gAbsoluteRules = absolute;
        for (const Case c : {Case{"in the first paragraph", 2}, Case{"in a paragraph's second line", 20},
                             Case{"in a paragraph's third line", 26}}) {
            TextBoxRecord* box = Box(60, 600, text);
            Compose(box);
            EditedStory = box->content;
            ASSERT_EQ(InsertStoryBytes(box->content, c.at, "x", 1), 0);
            ReflowChangedText(1);
            std::string typed = text;
            typed.insert(static_cast<std::size_t>(c.at), "x");
            TextBoxRecord* fresh = Box(60, 600, typed);
            Compose(fresh);
            ExpectSame(Lines(box), Lines(fresh), (std::string(c.what) + (absolute ? ", absolute" : ", relative")).c_str());
            EditedStory = kNoHandle;
        }
    }
}

TEST_F(IncrementalRecompositionTest, AnEditAfterANewColumnCharacterStaysInTheNextColumn) {
    // Two columns; a new-column character ends the first after one line.
    const std::string text = "aaaaa\x0B" "bbbbb ccccc ddddd eeeee";
    struct Case {
        const char* what;
        std::int32_t at;
    };
    for (const Case c : {Case{"the next column's first line", 8}, Case{"its second line", 14}, Case{"its third line", 20}}) {
        auto make = [this](const std::string& t) {
            TextBoxRecord* box = Box(130, 600, t);
            box->columnCount = 2;
            box->gutter = Pt(10);
            return box;
        };
        TextBoxRecord* box = make(text);
        Compose(box);
        ASSERT_EQ(Kinds(box), (std::vector<std::int32_t>{0, kLineColumnEnd, 0, 0, 0, 0, kLineStoryEnd}));
        EditedStory = box->content;
        ASSERT_EQ(InsertStoryBytes(box->content, c.at, "x", 1), 0);
        ReflowChangedText(1);
        std::string typed = text;
        typed.insert(static_cast<std::size_t>(c.at), "x");
        TextBoxRecord* fresh = make(typed);
        Compose(fresh);
        ExpectSame(Lines(box), Lines(fresh), c.what);
        EditedStory = kNoHandle;
    }
}

TEST_F(IncrementalRecompositionTest, TheOverflowMarkStaysBesideItsLineWhenTheOldLinesMove) {
    // Keep With Next leaves room at the box's foot; a word typed into the
    // second paragraph adds a line and the lines after it move down a
    // whole grid step, the overflow record with them.
    const std::string text = "n\raaaaaaa uu qqq zz vv\rf llllll qqqqqqq\rrrrr hhhhhhhh\rccc zzzzz w eeeee\rv\rppp ";
    auto make = [this](const std::string& t) {
        TextBoxRecord* box = Box(60, 84, t);
        ParaFormatRecord format{};
        EXPECT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(box->content)[0].format, &format));
        format.useCount = 0;
        format.attributes.flags |= 0x0001;  // keep with next
        EXPECT_EQ(SetParaRunFormat(box->content, 0, GetStoryLength(box->content), FindOrAddParaFormatIn(slot_, format, nullptr)), 0);
        return box;
    };
    CurrentDocument->settings.baselineGridIncrement = Pt(12);
    TextBoxRecord* box = make(text);
    Compose(box);
    ASSERT_EQ(Lines(box).back().kind, kLineOverflow);
    EditedStory = box->content;
    ASSERT_EQ(InsertStoryBytes(box->content, 28, " xxxxxxx", 8), 0);
    ReflowChangedText(1);
    std::string typed = text;
    typed.insert(28, " xxxxxxx");
    TextBoxRecord* fresh = make(typed);
    Compose(fresh);
    ExpectSame(Lines(box), Lines(fresh), "typed");
    EXPECT_EQ(Lines(box).back().indent, box->lineCount - 2) << "beside the last line";
}

TEST_F(IncrementalRecompositionTest, AParagraphKeptTogetherThatNoLongerStartsTheBoxMovesOn) {
    // Six lines a box, every paragraph's lines kept together; a return typed
    // into the third line makes the rest a paragraph that does not start
    // the box: it goes to the next box whole, though its fifth line is an
    // old line in its old place.
    const std::string text = "aaaaa bbbbbbb cccccc dddd eeeee ffffff gggggg hhhhh iiiii";
    auto make = [this](const std::string& t) {
        std::vector<TextBoxRecord*> boxes = Chain(2, 60, 72, t);
        ParaFormatRecord format{};
        EXPECT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(boxes[0]->content)[0].format, &format));
        format.useCount = 0;
        format.attributes.flags |= 0x0018;  // keep lines together, all lines
        EXPECT_EQ(SetParaRunFormat(boxes[0]->content, 0, GetStoryLength(boxes[0]->content),
                                   FindOrAddParaFormatIn(slot_, format, nullptr)),
                  0);
        return boxes;
    };
    std::vector<TextBoxRecord*> boxes = make(text);
    Compose(boxes[0]);
    ASSERT_EQ(Starts(boxes[0]), (std::vector<std::int32_t>{0, 6, 14, 21, 32, 39, 46}));
    EditedStory = boxes[0]->content;
    ASSERT_EQ(InsertStoryBytes(boxes[0]->content, 15, "\r", 1), 0);
    ReflowChangedText(1);
    std::string typed = text;
    typed.insert(15, "\r");
    std::vector<TextBoxRecord*> fresh = make(typed);
    Compose(fresh[0]);
    EXPECT_EQ(Starts(fresh[0]), (std::vector<std::int32_t>{0, 6, 16}));
    for (std::size_t b = 0; b < boxes.size(); ++b) ExpectSame(Lines(boxes[b]), Lines(fresh[b]), b ? "second box" : "first box");
    EditedStory = kNoHandle;
}

TEST_F(IncrementalRecompositionTest, AStoryEndingWithAReturnKeepsItsEmptyLastLine) {
    // Boxes of two columns of two lines; the letter removed lets the lines
    // after it move up, and the box is composed again from its last line.
    const std::string text = "ddddddd p\rmmmmmmm\ryyy zzzzzzz vvvvvv aaaaaaa rr\rsssss qqq vvv\r";
    auto make = [this](const std::string& t) {
        std::vector<TextBoxRecord*> boxes{Box(132, 24, t)};
        for (int b = 1; b < 3; ++b) boxes.push_back(Box(132, 24, "", boxes.back()));
        for (TextBoxRecord* box : boxes) {
            box->columnCount = 2;
            box->gutter = Pt(12);
        }
        return boxes;
    };
    std::vector<TextBoxRecord*> boxes = make(text);
    Compose(boxes[0]);
    EditedStory = boxes[0]->content;
    ASSERT_EQ(DeleteStoryRange(boxes[0]->content, 21, 22), 0);
    ReflowChangedText(1);
    std::string typed = text;
    typed.erase(21, 1);
    std::vector<TextBoxRecord*> fresh = make(typed);
    Compose(fresh[0]);
    EXPECT_EQ(Kinds(fresh[1]), (std::vector<std::int32_t>{0, 0, kLineColumnEnd, 0, 0, kLineStoryEnd}));
    for (std::size_t b = 0; b < boxes.size(); ++b) ExpectSame(Lines(boxes[b]), Lines(fresh[b]), "box");
    EditedStory = kNoHandle;
}

TEST_F(IncrementalRecompositionTest, ALineRemovedBeforeARelativeRuleBelowAtTheBoxEndSetsTheRuleAgain) {
    // Four lines a box: the first paragraph fills the first box and its
    // rule below waits before the box end; a line removed moves its lines up.
    SetLineComposer(RuledLines);
    gAbsoluteRules = false;
    const std::string text = "aaaaa bbbbb ccccc ddddd\reeeee fffff";
    std::vector<TextBoxRecord*> boxes = Chain(2, 60, 48, text);
    Compose(boxes[0]);
    ASSERT_EQ(Kinds(boxes[0]), (std::vector<std::int32_t>{kLineRule, 0, 0, 0, 0, kLineRule, kLineBoxEnd}));
    EditedStory = boxes[0]->content;
    ASSERT_EQ(DeleteStoryRange(boxes[0]->content, 6, 12), 0);
    ReflowChangedText(1);
    std::string typed = text;
    typed.erase(6, 6);
    std::vector<TextBoxRecord*> fresh = Chain(2, 60, 48, typed);
    Compose(fresh[0]);
    for (std::size_t b = 0; b < boxes.size(); ++b) ExpectSame(Lines(boxes[b]), Lines(fresh[b]), b ? "second box" : "first box");
    EditedStory = kNoHandle;
}

TEST_F(IncrementalRecompositionTest, AnEditAfterAParagraphKeepsItsSpaceAfter) {
    // The edit is in the second paragraph's second line: the first paragraph
    // is taken as it stands, with its space after.
    const std::string text = "aaaaa\rbbbbb ccccc ddddd";
    auto make = [&](const std::string& t) {
        TextBoxRecord* box = Box(60, 600, t);
        ParaFormatRecord format{};
        EXPECT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(box->content)[0].format, &format));
        format.useCount = 0;
        format.attributes.spaceAfter = Pt(6);
        EXPECT_EQ(SetParaRunFormat(box->content, 0, 1, FindOrAddParaFormatIn(slot_, format, nullptr)), 0);
        return box;
    };
    TextBoxRecord* box = make(text);
    Compose(box);
    EditedStory = box->content;
    ASSERT_EQ(InsertStoryBytes(box->content, 14, "x", 1), 0);
    ReflowChangedText(1);
    std::string typed = text;
    typed.insert(14, "x");
    TextBoxRecord* fresh = make(typed);
    Compose(fresh);
    ExpectSame(Lines(box), Lines(fresh), "typed");
}

TEST_F(IncrementalRecompositionTest, AnEditedBoxLeavesASummaryOfItsOldLines) {
    TextBoxRecord* box = Box(60, 600, "aaaaa bbbbb ccccc ddddd");
    Compose(box);
    const std::vector<LineRecord> old(GetBoxLines(box), GetBoxLines(box) + box->lineCount);
    ASSERT_GE(old.size(), 2u);
    EditedStory = box->content;
    ASSERT_EQ(InsertStoryBytes(box->content, 3, "x", 1), 0);
    ReflowChangedText(1);
    const std::int32_t at = FindLineSummary(box);
    ASSERT_GE(at, 0);
    const LineSummaryEntry* e = DerefHandleAs<LineSummaryEntry>(LineSummaryTable) + at;
    EXPECT_EQ(e[0].kind, kSummaryHeader);
    ASSERT_EQ(e[0].lineCount, static_cast<std::int16_t>(old.size()));
    for (std::size_t k = 0; k < old.size(); ++k) {
        const bool text = old[k].kind < kLineSkip;
        EXPECT_EQ(e[1 + k].kind, text ? kSummaryLine : kSummaryEnd) << k;
        if (text) EXPECT_EQ(std::make_pair(e[1 + k].top, e[1 + k].bottom), std::make_pair(old[k].top, old[k].bottom)) << k;
    }
    EXPECT_EQ(LineSummaryCount, at + 1 + static_cast<std::int32_t>(old.size())) << "summarised once";
    ResetRedrawMarks();
    EXPECT_EQ(FindLineSummary(box), -1) << "a new composition starts an empty table";
    EditedStory = kNoHandle;
}

TEST_F(IncrementalRecompositionTest, TheBoxWhereTheChangeIsFoundDisposesWhatEarlierBoxesSaved) {
    // Both boxes hold saved copies of their old lines; the second box's
    // differ from its new ones at its second line. That is where redrawing
    // starts: the first box's copy goes, and finishing the first box (left
    // pending) no longer moves the mark back to the second box's top.
    std::vector<TextBoxRecord*> boxes = Chain(2, 60, 36, Words(6));
    Compose(boxes[0]);
    auto save = [](TextBoxRecord* box, std::int32_t changedAt) {
        Handle copy = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(GetBoxLines(box), &copy, box->lineCount * static_cast<std::int32_t>(sizeof(LineRecord))), 0);
        if (changedAt >= 0) DerefHandleAs<LineRecord>(copy)[changedAt].right += Pt(6);
        box->savedLines = copy;
        box->savedLineCount = static_cast<std::uint16_t>(box->lineCount);
        box->savedFirstIndex = 0;
    };
    save(boxes[0], -1);
    save(boxes[1], 1);
    boxes[0]->recomposeState = kStatePending;
    ResetRedrawMarks();
    MarkFirstChangedLine(boxes[1]);
    EXPECT_EQ(boxes[1]->savedLines, kNoHandle);
    EXPECT_EQ(boxes[0]->savedLines, kNoHandle) << "the earlier box's copy is disposed";
    EXPECT_EQ(FirstChangedLine.box, boxes[1]);
    EXPECT_EQ(FirstChangedLine.line, 1);
    FinishComposedBoxes(boxes[0]);
    EXPECT_EQ(FirstChangedLine.box, boxes[1]);
    EXPECT_EQ(FirstChangedLine.line, 1) << "the mark stays where the change is";
}

// The fixed-width lines with the nesting level of bracketed special runs
// at their start, as the per-line composer records it.
std::int32_t NestedFixedWidthLine(TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers) {
    const std::int32_t after = ComposeFixedWidthLine(box, offset, state, buffers);
    if ((state->flags & kComposeMadeText) && state->nestingLevel != kNestingNotComputed)
        buffers->text.flags2 = static_cast<std::uint16_t>((state->nestingLevel << kLine2NestingShift) & kLine2NestingMask);
    return after;
}

TEST_F(IncrementalRecompositionTest, ABoxWhoseStartStaysIsComposedAgainWhenTheNestingLevelThereChanges) {
    // Two lines a box; the second box holds "eee fff)". An opening marker
    // (of no width) put into the first box's last line leaves every line
    // break where it was, but the second box's lines now start inside the
    // bracketed run.
    SetLineComposer(NestedFixedWidthLine);
    constexpr std::uint32_t kOpen = 0x41424340, kClose = 0x41424320;
    auto make = [this](bool opened) {
        std::vector<TextBoxRecord*> boxes = Chain(2, 60, 24, "aaa bbb ccc ddd eee fff");
        EXPECT_EQ(InsertSpecialRun(boxes[0]->content, 23, kClose, 0, nullptr, nullptr), 0);
        if (opened) {
            EXPECT_EQ(InsertSpecialRun(boxes[0]->content, 9, kOpen, 0, nullptr, nullptr), 0);
        }
        return boxes;
    };
    std::vector<TextBoxRecord*> boxes = make(false);
    Compose(boxes[0]);
    ASSERT_EQ(boxes[1]->firstCharOffset, 16);
    EditedStory = boxes[0]->content;
    ASSERT_EQ(InsertSpecialRun(boxes[0]->content, 9, kOpen, 0, nullptr, nullptr), 0);
    ReflowChangedText(1);
    std::vector<TextBoxRecord*> fresh = make(true);
    Compose(fresh[0]);
    ASSERT_EQ(fresh[1]->firstCharOffset, 17);
    EXPECT_EQ((Lines(fresh[1])[0].flags2 & kLine2NestingMask) >> kLine2NestingShift, 1);
    for (std::size_t b = 0; b < boxes.size(); ++b) ExpectSame(Lines(boxes[b]), Lines(fresh[b]), b ? "second box" : "first box");
    EditedStory = kNoHandle;
}

}  // namespace

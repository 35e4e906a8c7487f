// Keep rules: which lines move on at a column or box end, where a keep
// group starts, how many lines widow control takes back, and a paragraph
// continued from a pending box taking a line back from it.
#include "composition_fixture.h"

#include "text/keep_rules.h"

namespace {

class KeepRulesTest : public CompositionTest {
protected:
    // Gives the paragraphs touching [start, end] keep settings.
    void SetKeep(Handle story, std::int32_t start, std::int32_t end, std::uint16_t flags, std::uint8_t n, std::uint8_t m) {
        ParaFormatRecord format{};
        std::int32_t run = 0, runStart = 0;
        ASSERT_GE(FindParaRunAt(story, start, &run, &runStart), 0);
        ASSERT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(story)[run].format, &format));
        format.useCount = 0;
        format.attributes.flags |= flags;
        format.attributes.keepStartLines = n;
        format.attributes.keepEndLines = m;
        const std::int32_t index = FindOrAddParaFormatIn(slot_, format, nullptr);
        ASSERT_GE(index, 0);
        ASSERT_EQ(SetParaRunFormat(story, start, end, index), 0);
    }
};

constexpr std::uint16_t kTogether = 0x0008, kAll = 0x0010;

TEST_F(KeepRulesTest, LinesMoveOnAtAColumnEndOnlyWhenTheRulesAsk) {
    struct Case {
        const char* what;
        KeepBook book;  // next L, paragraph P, column C, group G
        KeepParagraph keep;
        std::int32_t restart;
    };
    const KeepParagraph none{}, all{false, true, true, 2, 2, 0}, counts{false, true, false, 2, 2, 0};
    const KeepParagraph dropCap{false, false, false, 0, 0, 3};
    // After a paragraph end the group starts at the next line (G = P) unless
    // Keep With Next tied earlier lines to it; a column start closes it (-1).
    const Case cases[] = {
        {"no keep: nothing moves", {5, 2, 0, 2}, none, -1},
        {"the group starts at the line that did not fit", {5, 5, 0, 5}, none, -1},
        {"all lines together moves the paragraph", {5, 2, 0, 2}, all, 2},
        {"all lines together, starting the column: it stays", {5, 0, 0, -1}, all, -1},
        {"start 2: one line at the bottom moves", {5, 4, 0, 4}, counts, 4},
        {"start 2: two lines stay", {5, 3, 0, 3}, counts, -1},
        {"keep with next, the next paragraph does not fit: both move", {5, 5, 0, 3}, none, 3},
        {"a group that starts the column stays", {5, 4, 0, 0}, none, -1},
        {"a drop cap of three lines with one here", {5, 4, 0, 4}, dropCap, 4},
        {"a drop cap whose indent has ended", {5, 4, 0, 4}, dropCap, -2},
        {"start 2: one line at the top of a column moves", {1, 0, 0, -1}, counts, 0},
        {"a drop cap of three lines with two at the top of a column", {2, 0, 0, -1}, dropCap, 0},
        {"nothing in the column: nothing to move", {0, 0, 0, -1}, dropCap, -1},
    };
    for (const Case& c : cases) {
        const bool running = c.restart != -2;
        EXPECT_EQ(RestartIndexAtColumnEnd(c.book, c.keep, 0, running, false, 10), running ? c.restart : -1) << c.what;
    }
    EXPECT_EQ(RestartIndexAtColumnEnd({5, 4, 0, 4}, dropCap, 0, false, false, 9), 4) << "before version 10 always";
}

TEST_F(KeepRulesTest, KeepGroupsAndLinesTakenBack) {
    const KeepParagraph withNext{true, false, false, 0, 0, 0}, togetherNext{true, true, false, 2, 2, 0};
    // L, P, C, G
    EXPECT_EQ(NextKeepGroup({7, 4, 0, -1}, withNext, false), 7) << "keep with next: from the last line";
    EXPECT_EQ(NextKeepGroup({7, 4, 0, -1}, withNext, true), 8) << "a new-column character cancels it";
    EXPECT_EQ(NextKeepGroup({7, 5, 0, -1}, togetherNext, false), 5) << "fewer than N + M lines: the whole paragraph";
    EXPECT_EQ(NextKeepGroup({9, 2, 0, -1}, togetherNext, false), 8) << "otherwise its last M lines";
    EXPECT_EQ(NextKeepGroup({7, 7, 0, 3}, withNext, false), 3) << "a one-line paragraph keeps the open group";
    EXPECT_EQ(NextKeepGroup({7, 4, 0, 4}, KeepParagraph{}, false), 8) << "no Keep With Next: the next line";
    // Documents before file version 8.
    EXPECT_EQ(NextKeepGroup({7, 4, 0, -1}, withNext, false, 7), 7) << "keep with next: from the last line";
    EXPECT_EQ(NextKeepGroup({7, 4, 7, -1}, withNext, false, 7), 8) << "a column that starts at the line: none";
    EXPECT_EQ(NextKeepGroup({7, 5, 0, -1}, togetherNext, false, 7), 8) << "fewer than N + M lines: none";
    EXPECT_EQ(NextKeepGroup({9, 2, 0, -1}, togetherNext, false, 7), 8) << "otherwise its last M lines";
    EXPECT_EQ(NextKeepGroup({7, 7, 0, 3}, withNext, false, 7), 7) << "a one-line paragraph starts a group of its own";
    struct Case {
        std::int32_t a, b, n, aAfter, bAfter;
    };
    const KeepParagraph counts{false, true, false, 2, 2, 0};
    for (const Case c : {Case{2, 1, 1, 1, 0}, Case{0, 3, 3, 0, 0}, Case{0, 0, 0, 0, 0}}) {
        KeepBook book{0, 0, 0, -1};
        book.pendingFromPrevious = true;
        std::int32_t a = c.a, b = c.b;
        EXPECT_EQ(LinesToTakeBack(book, counts, &a, &b), c.n);
        EXPECT_EQ(a, c.aAfter);
        EXPECT_EQ(b, c.bAfter);
    }
    KeepBook enough{1, 0, 0, -1};
    enough.pendingFromPrevious = true;
    std::int32_t a = 1, b = 0;
    EXPECT_EQ(LinesToTakeBack(enough, counts, &a, &b), 0) << "two lines arrived: nothing taken back";
}

TEST_F(KeepRulesTest, AParagraphContinuedWithOneLineTakesOneBackFromThePendingBox) {
    // A one-line paragraph, then one of four lines kept together 2 and 2.
    const std::string text = "zzzzz\raaaaa bbbbb ccccc ddddd";
    std::vector<TextBoxRecord*> boxes = Chain(2, 60, 48, text);
    SetKeep(boxes[0]->content, 6, 6, kTogether, 2, 2);
    ASSERT_EQ(Compose(boxes[0]), 0);
    EXPECT_EQ(Kinds(boxes[0]), (std::vector<std::int32_t>{0, 0, 0, kLineBoxEnd}));
    EXPECT_EQ(Starts(boxes[0]).back(), 18) << "the box end moved up with the line taken back";
    EXPECT_EQ(boxes[1]->firstCharOffset, 18);
    EXPECT_EQ(Kinds(boxes[1]), (std::vector<std::int32_t>{0, 0, kLineStoryEnd}));
    EXPECT_EQ(boxes[1]->pulledLineCount, 1);
    EXPECT_EQ(boxes[0]->recomposeState, kStateComposed);
    EXPECT_EQ(boxes[1]->recomposeState, kStateComposed);
    EXPECT_EQ(Lines(boxes[0]).back().dropCapChars, 1) << "one line moved away before the end record";
}

TEST_F(KeepRulesTest, AParagraphContinuedInTheNextColumnTakesALineBackFromTheColumnBefore) {
    // One box of two columns, four lines each; the second paragraph keeps
    // its lines together 2 and 2.
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::int32_t> kinds, starts;
    };
    const Case cases[] = {
        {"one line arrives: one comes back from the first column",
         "zzzzz\raaaaa bbbbb ccccc ddddd",
         {0, 0, 0, kLineColumnEnd, 0, 0, kLineStoryEnd},
         {0, 6, 12, 18, 18, 24, 29}},
        {"two lines arrive: nothing moves",
         "zzzzz\raaaaa bbbbb ccccc ddddd eeeee",
         {0, 0, 0, 0, kLineColumnEnd, 0, 0, kLineStoryEnd},
         {0, 6, 12, 18, 24, 24, 30, 35}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TextBoxRecord* box = Box(132, 48, c.text);
        box->columnCount = 2;
        box->gutter = Pt(12);
        SetKeep(box->content, 6, 6, kTogether, 2, 2);
        ASSERT_EQ(Compose(box), 0);
        EXPECT_EQ(Kinds(box), c.kinds);
        EXPECT_EQ(Starts(box), c.starts);
        const std::vector<LineRecord> lines = Lines(box);
        const std::size_t end = std::find(c.kinds.begin(), c.kinds.end(), kLineColumnEnd) - c.kinds.begin();
        EXPECT_EQ(lines[end].dropCapChars, c.kinds.size() == 7 ? 1 : 0) << "lines moved away before the column end";
        EXPECT_EQ(lines[end + 1].left, lines[0].left + Pt(72)) << "the next line stands in the second column";
        EXPECT_EQ(lines[end + 1].baseline, lines[0].baseline) << "at the column's top";
        EXPECT_EQ(box->recomposeState, kStateComposed);
    }
}

// An edit composes from the line before it, after the old lines before that
// are taken as they stand: the keep state they left must be the one a
// composition from the top leaves there.
TEST_F(KeepRulesTest, AnEditAfterTheFirstLinesKeepsTheRulesAsAFullComposition) {
    struct Case {
        const char* what;
        int columns;  // one box of two columns, or two boxes of one
        std::string text;
        std::int32_t at;
        std::string typed;       // inserted at `at`
        std::int32_t removed;    // or this many bytes removed there
        std::uint16_t flags;
        std::uint8_t n, m;
    };
    const Case cases[] = {
        {"all lines together grows past the box: it moves whole", 1, "yyyyy zzzzz\raaaaa bbbbb", 23, " ccccc", 0,
         kTogether | kAll, 0, 0},
        {"all lines together grows past the column: it moves whole", 2, "yyyyy zzzzz\raaaaa bbbbb", 23, " ccccc", 0,
         kTogether | kAll, 0, 0},
        {"a line removed in the next column: it takes one back", 2, "zzzzz\raaaaa bbbbb ccccc ddddd eeeee fffff ggggg", 42,
         "", 5, kTogether, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string edited = c.text;
        edited.erase(static_cast<std::size_t>(c.at), static_cast<std::size_t>(c.removed));
        edited.insert(static_cast<std::size_t>(c.at), c.typed);
        auto make = [&](const std::string& text) {
            std::vector<TextBoxRecord*> boxes;
            if (c.columns == 2) {
                boxes.push_back(Box(132, 48, text));
                boxes[0]->columnCount = 2;
                boxes[0]->gutter = Pt(12);
            } else {
                boxes = Chain(2, 60, 48, text);
            }
            const std::int32_t second = static_cast<std::int32_t>(text.find('\r')) + 1;
            SetKeep(boxes[0]->content, second, second, c.flags, c.n, c.m);
            return boxes;
        };
        std::vector<TextBoxRecord*> fresh = make(edited);
        ASSERT_EQ(Compose(fresh[0]), 0);
        std::vector<TextBoxRecord*> boxes = make(c.text);
        ASSERT_EQ(Compose(boxes[0]), 0);
        EditedStory = boxes[0]->content;
        if (c.removed > 0) ASSERT_EQ(DeleteStoryRange(boxes[0]->content, c.at, c.at + c.removed), 0);
        else ASSERT_EQ(InsertStoryBytes(boxes[0]->content, c.at, c.typed.data(), static_cast<std::int32_t>(c.typed.size())), 0);
        ReflowChangedText(1);
        for (std::size_t b = 0; b < fresh.size(); ++b) {
            EXPECT_EQ(Kinds(boxes[b]), Kinds(fresh[b])) << "box " << b;
            EXPECT_EQ(Starts(boxes[b]), Starts(fresh[b])) << "box " << b;
        }
        EditedStory = kNoHandle;
    }
}

TEST_F(KeepRulesTest, AParagraphSentOnByAKeepRuleComesBackWhenAnEditLetsItFit) {
    // Seven lines in the first box; the second paragraph, kept together, is
    // too long for what is left of it. A return typed into it makes a
    // paragraph of two lines, which fits after the first.
    const std::string text = "www\raaaaa bbbbb ccccc ddddd eeeee fffff ggggg hhhhh";
    auto make = [this](const std::string& t) {
        TextBoxRecord* first = Box(60, 84, t);
        TextBoxRecord* second = Box(60, 200, "", first);
        SetKeep(first->content, 0, static_cast<std::int32_t>(t.size()), kTogether | kAll, 0, 0);
        return std::vector<TextBoxRecord*>{first, second};
    };
    std::vector<TextBoxRecord*> boxes = make(text);
    ASSERT_EQ(Compose(boxes[0]), 0);
    ASSERT_EQ(Starts(boxes[0]), (std::vector<std::int32_t>{0, 4}));
    EditedStory = boxes[0]->content;
    ASSERT_EQ(InsertStoryBytes(boxes[0]->content, 16, "\r", 1), 0);
    ReflowChangedText(1);
    std::string edited = text;
    edited.insert(16, "\r");
    std::vector<TextBoxRecord*> fresh = make(edited);
    ASSERT_EQ(Compose(fresh[0]), 0);
    EXPECT_EQ(Starts(fresh[0]), (std::vector<std::int32_t>{0, 4, 10, 17}));
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        EXPECT_EQ(Kinds(boxes[b]), Kinds(fresh[b])) << "box " << b;
        EXPECT_EQ(Starts(boxes[b]), Starts(fresh[b])) << "box " << b;
    }
    EditedStory = kNoHandle;
}

TEST_F(KeepRulesTest, AKeepGroupThatStartsABoxIsNotTakenBackWhole) {
    // Every paragraph kept with the next and its lines kept together (two
    // at the start, three at the end): one keep group through the whole
    // story, taller than a box. Each box keeps what it holds; none is
    // emptied into the next.
    const std::string text = "y yyy ii pppp iiii\ruuuuu hhhh vvvvvvvv mmmmmm yyyyyyy\rddddd jjjj vvvv\rd yyyyyy oooooooo\r"
                             "ffffffff xx f d jjj ddddddd\rttttt yy oo fffff\r";
    std::vector<TextBoxRecord*> boxes = Chain(3, 60, 60, text);
    SetKeep(boxes[0]->content, 0, static_cast<std::int32_t>(text.size()), kTogether | 0x0001, 2, 3);
    ASSERT_EQ(Compose(boxes[0]), 0);
    // Widow control takes lines back from a box, never all of them.
    EXPECT_EQ(Kinds(boxes[0]), (std::vector<std::int32_t>{0, 0, 0, 0, kLineBoxEnd}));
    EXPECT_EQ(Kinds(boxes[1]), (std::vector<std::int32_t>{0, 0, 0, 0, 0, kLineBoxEnd}));
    EXPECT_EQ(Kinds(boxes[2]).back(), kLineOverflow);
    for (TextBoxRecord* box : boxes) EXPECT_EQ(box->recomposeState, kStateComposed);
}

TEST_F(KeepRulesTest, AllLinesTogetherMovesAParagraphToTheNextBox) {
    const std::string text = "zzzzz\raaaaa bbbbb ccccc";
    std::vector<TextBoxRecord*> boxes = Chain(2, 60, 36, text);
    SetKeep(boxes[0]->content, 6, 6, kTogether | kAll, 0, 0);
    ASSERT_EQ(Compose(boxes[0]), 0);
    EXPECT_EQ(Kinds(boxes[0]), (std::vector<std::int32_t>{0, kLineBoxEnd}));
    EXPECT_EQ(boxes[1]->firstCharOffset, 6);
    EXPECT_EQ(Kinds(boxes[1]), (std::vector<std::int32_t>{0, 0, 0, kLineStoryEnd}));
}

}  // namespace

namespace {

// An edit in a chain whose paragraphs carry keep settings: what composition
// resumed after the edit gives must be what composing the edited text from
// the top gives, line for line, in every box.
TEST_F(KeepRulesTest, AnEditThroughKeptParagraphsGivesWhatComposingFromTheTopGives) {
    struct Case {
        const char* what;
        std::string text;  // '|' stands for a return
        int columns, boxes;
        double depth;
        std::uint16_t flags;
        std::uint8_t n, m;
        bool spaceAfter;  // 6 pt after every paragraph
        std::int32_t at;
        std::string typed;
    };
    const Case cases[] = {
        {"a keep left open by the previous column takes lines back though the line matches an old one",
         "vvvvv mmmmm ffff u bbbbb yyyyyyy dddd xxxxx vvv s|xxxxxx ", 2, 1, 60, kTogether, 3, 3, true, 5, "x"},
        {"a paragraph the keep rules sent to the next column comes back when it fits",
         "ttt|ddddd nnnn wwwww zzzzz qqq gggg ff bbbbbbbb|ssssss p llll ttttt yyy ll wwwwww gggggg|xxxx j ssssss a|"
         "jjjjjjjj ooooooo sssss rrrrrr|hhhh|xxxxxxx o|pppppppp uu sssss ii ",
         2, 2, 48, kTogether | kAll, 1, 1, true, 25, "|"},
        {"the empty line after the closing return stays in the paragraph kept with it",
         "aaaaaa kkkkk wwww|iiii xxx s p uuuuuuu|qq oooo ccccc fffffff zzzzzzzz sss iiiii jj|hhhh|rr lll bbbbbb|", 1, 3, 84,
         0x0001, 1, 2, false, 89, "|"},
        {"a box left pending has the next box take its lines back though that box's start stays",
         "gggggggg oooo bbbbb jjj f|s wwwwwwww xxxxxxxx yy|eeeee|nnnnnnnn uuuuu|xx qqqqqq yyy ttttt ooooooo ll|fffff ", 2, 3,
         36, kTogether | 0x0001, 3, 3, true, 0, "|"},
        {"paragraphs kept with the next that a box end sent on come back when a later one grows",
         "ccccc zzzz bbbbb hhh|eeeee|cccccc|eeeeee vvv|ttt kkkkkk lllll ttttttt vvvvvv ttt|ffff|ggg dd|", 1, 2, 60, 0x0001, 2,
         1, true, 33, " xxxxxxx"},
        {"a paragraph kept together through three boxes, ended early in the third, takes a line back from the first",
         "hhh|aaaaa k iii dddd xxxx cccccc ", 1, 3, 24, kTogether, 1, 3, false, 25, "|"},
        {"a paragraph kept together that grows in the third box comes back into the first",
         "hhhh ggg|nnnnnnnn iiiiiiii ffffff ssss yyyyy|eeeeeeee|nnnn|aaaaaaa aaaaaaa wwwwwww|vvvvvvvv jjjjjjj sssss rrr ", 1,
         3, 36, kTogether, 2, 3, false, 37, " xxxxxxx"},
        {"the last paragraph, kept with its empty line, still keeps it when old lines move down to it",
         "ooooo fffffff vvvv qq tt yy vvvvvvvv uuuuuuuu|ffff|", 1, 2, 48, kTogether | 0x0001, 2, 1, false, 43, " xxxxxxx"},
        {"a box after the story's end is composed when the text reaches it again",
         "eee ffffffff bbbbb aaaa gggggggg uuuuu ccc t qqqqqq ddddddd pppppppp vvvvvv zz|", 2, 3, 60, 0, 1, 1, false, 22, "x"},
    };
    auto returns = [](std::string text) {
        std::replace(text.begin(), text.end(), '|', '\r');
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = returns(c.text), typed = returns(c.typed);
        std::string edited = text;
        edited.insert(static_cast<std::size_t>(c.at), typed);
        auto make = [&](const std::string& t) {
            std::vector<TextBoxRecord*> boxes;
            const double width = c.columns == 2 ? 132 : 60;
            boxes.push_back(Box(width, c.depth, t));
            for (int b = 1; b < c.boxes; ++b) boxes.push_back(Box(width, c.depth, "", boxes.back()));
            for (TextBoxRecord* b : boxes) {
                b->columnCount = static_cast<std::uint8_t>(c.columns);
                b->gutter = Pt(12);
            }
            Handle story = boxes[0]->content;
            ParaFormatRecord format{};
            EXPECT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(story)[0].format, &format));
            format.useCount = 0;
            format.attributes.flags |= c.flags;
            format.attributes.keepStartLines = c.n;
            format.attributes.keepEndLines = c.m;
            format.attributes.spaceAfter = c.spaceAfter ? Pt(6) : 0;
            const std::int32_t index = FindOrAddParaFormatIn(slot_, format, nullptr);
            EXPECT_GE(index, 0);
            EXPECT_EQ(SetParaRunFormat(story, 0, GetStoryLength(story), index), 0);
            return boxes;
        };
        std::vector<TextBoxRecord*> fresh = make(edited);
        ASSERT_EQ(Compose(fresh[0]), 0);
        std::vector<TextBoxRecord*> boxes = make(text);
        ASSERT_EQ(Compose(boxes[0]), 0);
        EditedStory = boxes[0]->content;
        ASSERT_EQ(InsertStoryBytes(boxes[0]->content, c.at, typed.data(), static_cast<std::int32_t>(typed.size())), 0);
        ReflowChangedText(1);
        for (std::size_t b = 0; b < fresh.size(); ++b) {
            EXPECT_EQ(boxes[b]->firstCharOffset, fresh[b]->firstCharOffset) << "box " << b;
            EXPECT_EQ(Kinds(boxes[b]), Kinds(fresh[b])) << "box " << b;
            EXPECT_EQ(Starts(boxes[b]), Starts(fresh[b])) << "box " << b;
            std::vector<Fixed> got, expected;
            for (const LineRecord& r : Lines(boxes[b])) got.push_back(r.baseline);
            for (const LineRecord& r : Lines(fresh[b])) expected.push_back(r.baseline);
            if (fresh[b]->lineCount > 1) {
                EXPECT_EQ(got, expected) << "box " << b;
            }
            // Every record whole (an end record's keep byte aside, which
            // tells only that a keep rule was open there).
            std::vector<LineRecord> x = Lines(boxes[b]), y = Lines(fresh[b]);
            for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
                if (x[i].kind >= kLineColumnEnd) x[i].indentCountdown = y[i].indentCountdown;
                EXPECT_EQ(std::memcmp(&x[i], &y[i], sizeof(LineRecord)), 0) << "box " << b << " record " << i;
            }
        }
        EditedStory = kNoHandle;
    }
}

}  // namespace

namespace {

// A first box one line deep before a deep one: a paragraph that needs two
// lines together at its start (keep-start 2, or a drop cap of two lines in
// a document that sets drop caps as before version 10) leaves the first box
// with its box end alone; one without such a rule leaves its first line.
TEST_F(KeepRulesTest, AParagraphStartingABoxWhoseStartDoesNotFitMovesOn) {
    struct Case {
        const char* what;
        std::uint16_t flags;
        std::uint8_t n, m, dropCapLines;
        std::int16_t version;
        std::vector<std::int32_t> firstBox;
    };
    const Case cases[] = {
        {"keep-start 2", kTogether, 2, 1, 0, 10, {kLineBoxEnd}},
        {"drop cap of two lines", 0, 0, 0, 2, 9, {kLineBoxEnd}},
        {"no keep", 0, 0, 0, 0, 10, {0, kLineBoxEnd}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentDocument->settings.documentVersion = static_cast<std::uint16_t>(c.version);
        TextBoxRecord* first = Box(60, 12, "aaaaa bbbbb ccccc ddddd");
        TextBoxRecord* second = Box(60, 120, "", first);
        Handle story = first->content;
        SetKeep(story, 0, 0, c.flags, c.n, c.m);
        if (c.dropCapLines) {
            ParaFormatRecord format{};
            std::int32_t run = 0, runStart = 0;
            ASSERT_GE(FindParaRunAt(story, 0, &run, &runStart), 0);
            ASSERT_TRUE(GetParaFormatRecord(slot_, GetParaRuns(story)[run].format, &format));
            format.useCount = 0;
            format.attributes.dropCapChars = 1;
            format.attributes.dropCapLines = c.dropCapLines;
            const std::int32_t index = FindOrAddParaFormatIn(slot_, format, nullptr);
            ASSERT_GE(index, 0);
            ASSERT_EQ(SetParaRunFormat(story, 0, 0, index), 0);
        }
        ASSERT_EQ(Compose(first), 0);
        EXPECT_EQ(Kinds(first), c.firstBox);
        EXPECT_EQ(Kinds(second).back(), kLineStoryEnd);
        EXPECT_EQ(second->firstCharOffset, c.firstBox.size() == 1 ? 0 : 6);
    }
}

// A paragraph continued from a pending box with enough lines here takes
// nothing back, and the count of lines pulled into the box stays known.
TEST_F(KeepRulesTest, EnoughLinesContinuedKeepThePulledCountKnown) {
    std::vector<TextBoxRecord*> boxes = Chain(2, 60, 36, "aaaaa bbbbb ccccc ddddd eeeee fffff");
    SetKeep(boxes[0]->content, 0, 0, kTogether, 1, 2);
    ASSERT_EQ(Compose(boxes[0]), 0);
    EXPECT_EQ(Kinds(boxes[0]), (std::vector<std::int32_t>{0, 0, 0, kLineBoxEnd}));
    EXPECT_EQ(Kinds(boxes[1]), (std::vector<std::int32_t>{0, 0, 0, kLineStoryEnd}));
    EXPECT_EQ(boxes[0]->recomposeState, kStateComposed);
    EXPECT_EQ(boxes[1]->pulledLineCount, 0);
    EXPECT_NE(boxes[1]->boxFlags & kBoxPulledCountKnown, 0);
}

}  // namespace

namespace {

// Fixed-width lines where a line starting with "H" holds an indent-here
// character: the lines after it hang by 12 pt.
std::int32_t ComposeIndentHereLine(TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers) {
    const std::int32_t after = ComposeFixedWidthLine(box, offset, state, buffers);
    std::uint8_t c = 0;
    if ((state->flags & kComposeMadeText) && ReadStoryText(state->story, offset, 1, &c) == 1 && c == 'H') {
        state->indentCountdown = kIndentHereInLine;
        state->hangingIndent = Pt(12);
    }
    return after;
}

// A paragraph kept whole that moves on to the next box takes its indent
// along with its lines: the box it leaves hands on no indent of its own.
TEST_F(KeepRulesTest, LinesMovedOnTakeTheirIndentAlong) {
    SetLineComposer(ComposeIndentHereLine);
    std::vector<TextBoxRecord*> boxes = Chain(2, 60, 36, "aaaaa\rbbbbb\rHcccc ddddd eeeee");
    SetKeep(boxes[0]->content, 12, 12, kTogether | kAll, 0, 0);
    ASSERT_EQ(Compose(boxes[0]), 0);
    EXPECT_EQ(Kinds(boxes[0]), (std::vector<std::int32_t>{0, 0, kLineBoxEnd}));
    EXPECT_EQ(boxes[1]->firstCharOffset, 12);
    EXPECT_EQ(boxes[1]->carriedIndent, 0) << "the indent starts again with its paragraph";
}

}  // namespace

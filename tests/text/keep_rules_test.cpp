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

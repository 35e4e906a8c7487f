// Chains of text boxes composed box after box: the recompose states an
// edit leaves, boxes after the story's end, overflow and pages added at the
// chain's end, the Escape check, links and unlinks.
#include "composition_fixture.h"

#include <cstring>

#include "model/item_operations.h"
#include "model/page_operations.h"
#include "text/anchored_items.h"
#include "text/special_text.h"
#include "text/text_formats.h"

namespace {

class TextChainTest : public CompositionTest {};

std::vector<std::uint8_t> States(const std::vector<TextBoxRecord*>& boxes) {
    std::vector<std::uint8_t> states;
    for (TextBoxRecord* box : boxes) states.push_back(box->recomposeState);
    return states;
}
std::vector<std::int32_t> FirstOffsets(const std::vector<TextBoxRecord*>& boxes) {
    std::vector<std::int32_t> offsets;
    for (TextBoxRecord* box : boxes) offsets.push_back(box->firstCharOffset);
    return offsets;
}

TEST_F(TextChainTest, AnEditMarksItsBoxTheBoxesInsideItAndThoseAfterIt) {
    // Two one-word lines a box: boxes start at 0, 12 and 24.
    struct Case {
        const char* what;
        std::int32_t at;
        std::vector<std::uint8_t> states;
        std::vector<std::int32_t> offsets;  // first offsets once composed again
    };
    const Case cases[] = {
        {"in the first box", 2, {4, 2, 2}, {0, 13, 25}},
        {"in the second box", 14, {0, 4, 2}, {0, 12, 25}},
        {"in the third box", 26, {0, 0, 4}, {0, 12, 24}},
    };
    for (const Case& c : cases) {
        std::vector<TextBoxRecord*> boxes = Chain(3, 60, 24, Words(5));
        ASSERT_EQ(Compose(boxes[0]), 0);
        ASSERT_EQ(FirstOffsets(boxes), (std::vector<std::int32_t>{0, 12, 24})) << c.what;
        ASSERT_EQ(States(boxes), (std::vector<std::uint8_t>{0, 0, 0})) << c.what;
        ASSERT_EQ(InsertStoryBytes(boxes[0]->content, c.at, "x", 1), 0);
        EXPECT_EQ(States(boxes), c.states) << c.what;
        ReflowChangedText(0);
        EXPECT_EQ(States(boxes), (std::vector<std::uint8_t>{0, 0, 0})) << c.what;
        EXPECT_EQ(FirstOffsets(boxes), c.offsets) << c.what;
        EXPECT_EQ(Lines(boxes[2]).back().kind, kLineStoryEnd) << c.what;
    }
}

TEST_F(TextChainTest, AnEditAtABoxBoundaryGivesWhatComposingFromTheTopGives) {
    // Two one-word lines a box.
    struct Case {
        const char* what;
        std::string text;
        std::int32_t at;
        std::int32_t removed;
        const char* typed;
    };
    const Case cases[] = {
        // "bbbbb c" fits the first box's last line.
        {"a space typed into the next box's first word", "aaaaa bbbbb ccccccc ddddd", 13, 0, " "},
        {"a space typed after the next box's first letter", "aaaaa bbbbb ccccccc ddddd", 12, 0, "c "},
        // The next box starts two words later: its old lines do not name its new text.
        {"a line removed before the next box", "aaaaa bbbbb ccccc ddddd eeeee", 6, 6, ""},
        {"a word joining the line before", "aaaaa bbbbb cc ddddd eeeee fffff", 5, 1, ""},
        {"the next box's first letter removed", "aaaaa bbbbb ccccccc ddddd eeeee", 12, 1, ""},
    };
    for (const Case& c : cases) {
        std::string edited = c.text;
        edited.erase(static_cast<std::size_t>(c.at), static_cast<std::size_t>(c.removed));
        edited.insert(static_cast<std::size_t>(c.at), c.typed);
        std::vector<TextBoxRecord*> fresh = Chain(2, 60, 24, edited);
        Box(60, 100, "", fresh.back());
        fresh.push_back(TextBoxAt(fresh.back()->nextBox));
        ASSERT_EQ(Compose(fresh[0]), 0);
        std::vector<TextBoxRecord*> boxes = Chain(2, 60, 24, c.text);
        Box(60, 100, "", boxes.back());
        boxes.push_back(TextBoxAt(boxes.back()->nextBox));
        ASSERT_EQ(Compose(boxes[0]), 0);
        EditedStory = boxes[0]->content;
        if (c.removed > 0) { ASSERT_EQ(DeleteStoryRange(boxes[0]->content, c.at, c.at + c.removed), 0) << c.what; }
        if (*c.typed) { ASSERT_EQ(InsertStoryBytes(boxes[0]->content, c.at, c.typed, static_cast<std::int32_t>(std::strlen(c.typed))), 0); }
        ReflowChangedText(1);
        EXPECT_EQ(FirstOffsets(boxes), FirstOffsets(fresh)) << c.what;
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            EXPECT_EQ(Kinds(boxes[b]), Kinds(fresh[b])) << c.what << ": box " << b;
            EXPECT_EQ(Starts(boxes[b]), Starts(fresh[b])) << c.what << ": box " << b;
        }
        EditedStory = kNoHandle;
    }
}

// A story whose final return ends the first box exactly: the empty line
// after the return is the next box's (or column's), and the caret after the
// return goes there, whether the chain is composed from the top or edited.
TEST_F(TextChainTest, AFinalReturnThatEndsABoxGivesTheNextBoxItsEmptyLine) {
    const std::string text = "aaaaa bbbbb\r";
    const std::int32_t end = static_cast<std::int32_t>(text.size());
    auto expectEmptyLineInSecondBox = [&](const std::vector<TextBoxRecord*>& boxes, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(Kinds(boxes[0]), (std::vector<std::int32_t>{0, 0, kLineBoxEnd}));
        EXPECT_EQ(boxes[1]->firstCharOffset, end);
        EXPECT_EQ(Kinds(boxes[1]), (std::vector<std::int32_t>{0, kLineStoryEnd}));
        EXPECT_EQ(Starts(boxes[1]), (std::vector<std::int32_t>{0, 0}));
        EXPECT_EQ(Lines(boxes[1])[0].baseline, Pt(9)) << "the empty line heads the box";
        EXPECT_EQ(Kinds(boxes[2]), (std::vector<std::int32_t>{kLineStoryEnd})) << "only one empty line";
        LocateTextLine(nullptr, 0, false, nullptr, nullptr);
        std::int32_t line = -1;
        EXPECT_EQ(LocateTextLine(boxes[0], end, false, &line, nullptr), boxes[1]);
        EXPECT_EQ(line, 0);
        LocateTextLine(nullptr, 0, false, nullptr, nullptr);
    };
    std::vector<TextBoxRecord*> fresh = Chain(3, 60, 24, text);
    ASSERT_EQ(Compose(fresh[0]), 0);
    expectEmptyLineInSecondBox(fresh, "composed from the top");

    struct Edit {
        const char* what;
        std::string before;
        std::int32_t at;
        std::int32_t removed;
        const char* typed;
    };
    const Edit edits[] = {
        {"the return typed", "aaaaa bbbbb", 11, 0, "\r"},
        {"the next box's text removed", "aaaaa bbbbb\rccccc", 12, 5, ""},
        {"a word removed from the first box", "aaaaa bbbbb\rccccc\r", 12, 6, ""},
    };
    for (const Edit& e : edits) {
        std::vector<TextBoxRecord*> boxes = Chain(3, 60, 24, e.before);
        ASSERT_EQ(Compose(boxes[0]), 0) << e.what;
        EditedStory = boxes[0]->content;
        if (e.removed > 0) { ASSERT_EQ(DeleteStoryRange(boxes[0]->content, e.at, e.at + e.removed), 0) << e.what; }
        if (*e.typed) { ASSERT_EQ(InsertStoryBytes(boxes[0]->content, e.at, e.typed, 1), 0) << e.what; }
        ReflowChangedText(1);
        expectEmptyLineInSecondBox(boxes, e.what);
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            const std::vector<LineRecord> got = Lines(boxes[b]), want = Lines(fresh[b]);
            ASSERT_EQ(got.size(), want.size()) << e.what << ": box " << b;
            EXPECT_EQ(std::memcmp(got.data(), want.data(), want.size() * sizeof(LineRecord)), 0) << e.what << ": box " << b;
        }
        EditedStory = kNoHandle;
    }

    // So too in a box of two columns, the return ending the first.
    auto twoColumns = [this](const std::string& t) {
        TextBoxRecord* box = Box(132, 24, t);
        box->columnCount = 2;
        box->gutter = Pt(12);
        return box;
    };
    TextBoxRecord* columns = twoColumns(text);
    ASSERT_EQ(Compose(columns), 0);
    EXPECT_EQ(Kinds(columns), (std::vector<std::int32_t>{0, 0, kLineColumnEnd, 0, kLineStoryEnd}));
    EXPECT_EQ(Starts(columns), (std::vector<std::int32_t>{0, 6, 12, 12, 12}));
    EXPECT_EQ(Lines(columns)[3].baseline, Pt(9));
    LocateTextLine(nullptr, 0, false, nullptr, nullptr);
    std::int32_t line = -1;
    EXPECT_EQ(LocateTextLine(columns, end, false, &line, nullptr), columns);
    EXPECT_EQ(line, 3);
    LocateTextLine(nullptr, 0, false, nullptr, nullptr);
    TextBoxRecord* typed = twoColumns("aaaaa bbbbb");
    ASSERT_EQ(Compose(typed), 0);
    EditedStory = typed->content;
    ASSERT_EQ(InsertStoryBytes(typed->content, 11, "\r", 1), 0);
    ReflowChangedText(1);
    EXPECT_EQ(Kinds(typed), Kinds(columns));
    EXPECT_EQ(Starts(typed), Starts(columns));
    EditedStory = kNoHandle;

    // With no next box or column the empty line overflows, as before.
    TextBoxRecord* alone = Box(60, 24, text);
    ASSERT_EQ(Compose(alone), 0);
    EXPECT_EQ(Kinds(alone), (std::vector<std::int32_t>{0, 0, kLineOverflow}));
}

TEST_F(TextChainTest, AStoryEndingInTheFirstBoxEmptiesTheRest) {
    std::vector<TextBoxRecord*> boxes = Chain(4, 60, 24, Words(2));
    // The third box already holds its one empty-box record: the walk stops there.
    LineRecord empty{};
    empty.kind = empty.descent = empty.advance = kLineStoryEnd;
    boxes[2]->lineTable = AllocateHandleClear(64);
    *DerefHandleAs<LineRecord>(boxes[2]->lineTable) = empty;
    boxes[2]->lineCount = 1;
    boxes[2]->recomposeState = boxes[3]->recomposeState = 0;
    boxes[3]->firstCharOffset = 5;
    boxes[1]->recomposeState = kStateCompose;
    ASSERT_EQ(Compose(boxes[0]), 0);
    EXPECT_EQ(Kinds(boxes[0]).back(), kLineStoryEnd);
    for (TextBoxRecord* later : {boxes[1], boxes[2]}) {
        const std::vector<LineRecord> lines = Lines(later);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(std::memcmp(&lines[0], &empty, sizeof empty), 0) << "only the kind and words 8 and 10 are set";
        EXPECT_EQ(later->firstCharOffset, 12);
        EXPECT_EQ(later->recomposeState, kStateComposed);
        EXPECT_TRUE(later->boxFlags & kBoxPulledCountKnown);
    }
    EXPECT_EQ(boxes[3]->firstCharOffset, 5) << "boxes after the one that was already empty are left alone";
}

TEST_F(TextChainTest, OverflowShowsItsMarkBesideTheLastLine) {
    TextBoxRecord* box = Box(60, 24, "aaaaa bbbbb ccccc");
    ASSERT_EQ(Compose(box), 0);
    const std::vector<LineRecord> lines = Lines(box);
    ASSERT_EQ(lines.size(), 3u);
    const LineRecord& overflow = lines[2];
    EXPECT_EQ(overflow.kind, kLineOverflow);
    EXPECT_EQ(overflow.start, 12);
    EXPECT_EQ(overflow.indent, 1) << "beside the second line";
    EXPECT_EQ(overflow.left, lines[1].right) << "after its text, where the column leaves 8 pt";
    EXPECT_EQ(overflow.baseline, lines[1].bottom - Pt(8));
    // A last line that fills its column puts the mark against the column edge.
    TextBoxRecord* full = Box(30, 12, "aaaaa bbbbb");
    ASSERT_EQ(Compose(full), 0);
    EXPECT_EQ(Lines(full).back().kind, kLineOverflow);
    EXPECT_EQ(Lines(full).back().left, Pt(30 - 8));
}

// Where the last line leaves no 8 pt beside its text, the mark goes 8 pt
// lower while the column has room there; a start less than 1 pt is the top.
TEST_F(TextChainTest, TheOverflowMarkGoesBelowAFullLineAndStartsAtTheTop) {
    struct Case {
        const char* what;
        double width, depth, leading;
        const char* text;
        std::int16_t beside;
        double left, top, bottom;  // the mark, and the bottom of the line beside it
    };
    const Case cases[] = {
        {"a full last line with 10 pt below it", 30, 34, 12, "aaaaa bbbbb ccccc", 1, 22, 24, 32},
        {"a full last line with no room below", 30, 24, 12, "aaaaa bbbbb ccccc", 1, 22, 16, 24},
        {"a line 8.5 pt deep", 60, 9, 8.5, "aaaaa bbbbbbbbb", 0, 30, 0, 8.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixedWidthLines = {Pt(6), Pt(c.leading), Pt(c.leading) - Pt(c.leading) / 4, Pt(c.leading) / 4};
        TextBoxRecord* box = Box(c.width, c.depth, c.text);
        ASSERT_EQ(Compose(box), 0);
        const std::vector<LineRecord> lines = Lines(box);
        const LineRecord& overflow = lines.back();
        ASSERT_EQ(overflow.kind, kLineOverflow);
        EXPECT_EQ(overflow.indent, c.beside);
        EXPECT_EQ(overflow.left, Pt(c.left));
        EXPECT_EQ(overflow.baseline, Pt(c.top));
        EXPECT_EQ(lines[static_cast<std::size_t>(c.beside)].bottom, Pt(c.bottom));
    }
}

struct FakeClock {
    static inline std::uint32_t now = 0;
    static inline std::int32_t polls = 0;
    static inline bool escape = false;
    static std::uint32_t Ticks() { return now += 20; }
    static bool Escape() {
        ++polls;
        return escape;
    }
};

TEST_F(TextChainTest, EscapeIsPolledAtMostOnceASecondAndLeavesTheRestForLater) {
    std::vector<TextBoxRecord*> boxes = Chain(12, 60, 24, Words(24));
    const ChainDriverHooks hooks{FakeClock::Ticks, FakeClock::Escape};
    SetChainDriverHooks(&hooks);
    FakeClock::now = 0;
    FakeClock::polls = 0;
    FakeClock::escape = false;
    ASSERT_EQ(ComposeTextChain(boxes[0], 0, kNoChangeEnd, false, true), 0);
    // 20 ticks pass per box: one poll every third box.
    EXPECT_EQ(FakeClock::polls, 3);
    EXPECT_LE(FakeClock::polls, static_cast<std::int32_t>(FakeClock::now / 60) + 1);
    for (TextBoxRecord* box : boxes) box->recomposeState = box == boxes[0] ? kStateChainStart : kStateCompose;
    FakeClock::escape = true;
    FakeClock::polls = 0;
    EXPECT_EQ(ComposeTextChain(boxes[0], 0, kNoChangeEnd, false, true), 1);
    EXPECT_EQ(FakeClock::polls, 1);
    EXPECT_EQ(boxes[2]->recomposeState, kStateComposed);
    EXPECT_EQ(boxes[3]->recomposeState, kStateCompose) << "left for a later reflow";
    EXPECT_EQ(ComposeTextChain(boxes[0], 0, kNoChangeEnd, false, false), 0);
    for (TextBoxRecord* box : boxes) EXPECT_EQ(box->recomposeState, kStateComposed);
    EXPECT_EQ(Kinds(boxes[11]).back(), kLineStoryEnd);
}

TEST_F(TextChainTest, LinkingKeepsTheSecondBoxsTextAfterTheFirstsAndUnlinkingSplitsTheStory) {
    TextBoxRecord* first = Box(60, 24, "aaaaa ");
    TextBoxRecord* second = Box(60, 24, "bbbbb ccccc");
    const Handle story = first->content;
    ASSERT_TRUE(LinkTextBoxes(first, second));
    EXPECT_EQ(second->content, story);
    EXPECT_EQ(Text(story), "aaaaa bbbbb ccccc");
    EXPECT_TRUE(StoryProblems(story).empty());
    EXPECT_FALSE(LinkTextBoxes(first, second)) << "the first box has a next box already";
    EXPECT_FALSE(LinkTextBoxes(second, first)) << "the two are one chain";
    ReflowChangedText(0);
    EXPECT_EQ(second->firstCharOffset, 12);
    EXPECT_EQ(Kinds(second).back(), kLineStoryEnd);
    UnlinkTextBox(first, 2, true);
    EXPECT_EQ(first->nextBox, kNoItem);
    EXPECT_EQ(second->previousBox, kNoItem);
    EXPECT_NE(second->content, story);
    EXPECT_EQ(Text(second->content), "");
    EXPECT_EQ(Text(story), "aaaaa bbbbb ccccc") << "the text stays with the first part";
    ReflowChangedText(0);
    EXPECT_EQ(Kinds(first).back(), kLineOverflow);
    DisposeStory(second->content);
    second->content = kNoHandle;
}

// A chain's last box links to the first box of another chain, whichever of
// the two is longer, and never to its own first box.
TEST_F(TextChainTest, LinkingJoinsTwoChainsOfAnyLengthsAndRefusesALoop) {
    const struct {
        int first, second;  // boxes in each chain
    } cases[] = {{1, 1}, {5, 1}, {1, 5}, {3, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " and " + std::to_string(c.second) + " boxes");
        std::vector<TextBoxRecord*> a = Chain(c.first, 60, 24, "aaaaa ");
        std::vector<TextBoxRecord*> b = Chain(c.second, 60, 24, "bbbbb");
        EXPECT_FALSE(LinkTextBoxes(a.back(), a.front())) << "a chain cannot run into its own start";
        EXPECT_FALSE(LinkTextBoxes(b.back(), b.front())) << "a chain cannot run into its own start";
        ASSERT_TRUE(LinkTextBoxes(a.back(), b.front()));
        EXPECT_EQ(Text(a.front()->content), "aaaaa bbbbb");
        for (TextBoxRecord* box : b) EXPECT_EQ(box->content, a.front()->content);
        EXPECT_FALSE(LinkTextBoxes(b.back(), a.front())) << "the joined chain cannot run into its own start";
        EXPECT_EQ(b.back()->nextBox, kNoItem);
        EXPECT_EQ(a.front()->previousBox, kNoItem);
    }
}

// Linking appends the second story whole: its character formats go with
// its text, and its anchored items with their anchors, which take ids of
// the joined story (each story counts its own).
TEST_F(TextChainTest, LinkingCarriesTheSecondStorysFormatsAndAnchoredItemsAlong) {
    TextBoxRecord* first = Box(60, 48, "aaaaa ");
    TextBoxRecord* second = Box(60, 48, "bbbbb ccccc");
    std::uint16_t firstId = 0, secondId = 0;
    ASSERT_EQ(InsertAnchorGroup(first->content, 0, &firstId), 0);
    ItemRecord* kept = AddAnchored(first, firstId);
    ASSERT_EQ(InsertAnchorGroup(second->content, 6, &secondId), 0);
    ItemRecord* moved = AddAnchored(second, secondId);
    ASSERT_EQ(firstId, secondId);
    // "ccccc" in 20 pt.
    const auto sizeAt = [this](Handle story, std::int32_t offset) {
        std::int32_t index = 0, runStart = 0;
        CharFormatRecord record{};
        EXPECT_TRUE(GetCharFormatRecord(slot_, FindCharRunAt(story, offset, &index, &runStart, true), &record));
        return record;
    };
    CharFormatRecord large = sizeAt(second->content, 9);
    large.attributes.size = Pt(20);
    bool added = false;
    const std::int32_t format = FindOrAddCharFormatIn(slot_, large, &added);
    ASSERT_EQ(SetCharRunFormat(second->content, 9, 14, format), 0);
    ReleaseCharFormatIn(slot_, format, false);
    const Fixed plainSize = sizeAt(second->content, 0).attributes.size;
    ASSERT_NE(plainSize, Pt(20));

    const Handle story = first->content;
    const std::int32_t joinAt = GetStoryLength(story);
    ASSERT_TRUE(LinkTextBoxes(first, second));
    EXPECT_TRUE(StoryProblems(story).empty());
    EXPECT_TRUE(PoolProblems(slot_).empty());
    ASSERT_EQ(GetStoryLength(story), joinAt + 14);
    EXPECT_EQ(Text(story).substr(static_cast<std::size_t>(joinAt)).substr(9), "ccccc");
    EXPECT_EQ(sizeAt(story, joinAt).attributes.size, plainSize);
    EXPECT_EQ(sizeAt(story, joinAt + 9).attributes.size, Pt(20)) << "the run goes with its text";
    EXPECT_EQ(sizeAt(story, joinAt + 13).attributes.size, Pt(20));
    EXPECT_EQ(kept->anchorId, firstId);
    EXPECT_NE(moved->anchorId, firstId) << "the joined anchor takes an id of its own";
    EXPECT_EQ(FindAnchorOffset(story, kept), 0);
    EXPECT_EQ(FindAnchorOffset(story, moved), joinAt + 6);
    EXPECT_EQ(GetAnchorIdAt(story, joinAt + 6), moved->anchorId);
    ReflowChangedText(0);
    EXPECT_EQ(Kinds(second).back(), kLineStoryEnd);
    EXPECT_FALSE(moved->itemFlags & kAnchorHidden);
    EXPECT_FALSE(kept->itemFlags & kAnchorHidden);
}

// Unlinking from the previous box (mode 1) makes the box and those after it
// a chain of their own; mode 0 takes the box out on both sides, so the
// boxes after it stand apart too. The text stays with the boxes before,
// the parts cut off get new empty stories, and everything composes again.
TEST_F(TextChainTest, UnlinkingFromThePreviousBoxOrBothSidesLeavesTheTextBefore) {
    struct Case {
        std::int16_t mode;
        bool restJoined;  // the third box still continues the second
    };
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.mode);
        std::vector<TextBoxRecord*> boxes = Chain(3, 60, 24, Words(6));
        ASSERT_EQ(Compose(boxes[0]), 0);
        ASSERT_EQ(Kinds(boxes[2]).back(), kLineStoryEnd);
        const Handle story = boxes[0]->content;
        const std::string text = Text(story);
        UnlinkTextBox(boxes[1], c.mode, true);
        EXPECT_EQ(boxes[0]->nextBox, kNoItem);
        EXPECT_EQ(boxes[1]->previousBox, kNoItem);
        EXPECT_EQ(boxes[1]->nextBox == RefOf(boxes[2]), c.restJoined);
        EXPECT_EQ(boxes[2]->previousBox == RefOf(boxes[1]), c.restJoined);
        EXPECT_EQ(Text(story), text) << "the text stays with the first box";
        EXPECT_NE(boxes[1]->content, story);
        EXPECT_NE(boxes[2]->content, story);
        EXPECT_EQ(boxes[1]->content == boxes[2]->content, c.restJoined);
        EXPECT_EQ(Text(boxes[1]->content), "");
        EXPECT_EQ(Text(boxes[2]->content), "");
        EXPECT_EQ(boxes[1]->recomposeState, kStateChainStart);
        EXPECT_EQ(boxes[2]->recomposeState, c.restJoined ? kStateCompose : kStateChainStart);
        ReflowChangedText(0);
        EXPECT_EQ(Kinds(boxes[0]).back(), kLineOverflow) << "what the cut boxes showed is overflow now";
        EXPECT_EQ(Starts(boxes[0]).back(), 12);
        for (TextBoxRecord* box : {boxes[1], boxes[2]}) {
            EXPECT_EQ(box->recomposeState, kStateComposed);
            EXPECT_EQ(box->firstCharOffset, 0);
            EXPECT_EQ(Kinds(box).back(), kLineStoryEnd);
        }
        // The boxes after the first are heads now, or continue one: the
        // fixture's tear-down disposes their stories.
    }
}

// The overflow mark needs 8 pt beside a line: where no column is that wide
// the overflow record says there is no mark (0x7FFFFFFF), under the next
// line's place.
TEST_F(TextChainTest, AnOverflowWithNoRoomForTheMarkBesideAnyLineHasNone) {
    struct Case {
        const char* what;
        double width;
        std::uint8_t columns;
    };
    for (const Case c : {Case{"a column narrower than the mark", 7, 1}, Case{"three columns of 7 pt", 25, 3}}) {
        SCOPED_TRACE(c.what);
        TextBoxRecord* box = Box(c.width, 24, "a b c d e f g h i j k l m n o p");
        box->columnCount = c.columns;
        box->gutter = Pt(2);
        ASSERT_EQ(Compose(box), 0);
        const std::vector<LineRecord> lines = Lines(box);
        ASSERT_GE(lines.size(), 3u);
        const LineRecord& overflow = lines.back();
        ASSERT_EQ(overflow.kind, kLineOverflow);
        EXPECT_EQ(overflow.left, kOverflowMarkNoRoom);
        EXPECT_EQ(overflow.indent, 0);
        std::size_t last = lines.size() - 2;
        while (last > 0 && IsLineSentinel(lines[last].kind)) --last;
        EXPECT_EQ(overflow.baseline, lines[last].baseline + Pt(12));
        for (const LineRecord& line : lines)
            if (!IsLineSentinel(line.kind)) { EXPECT_LE(line.right - line.left, Pt(7)); }
    }
}

TEST_F(TextChainTest, FindsTheBoxAndTheLineOfAnOffset) {
    std::vector<TextBoxRecord*> boxes = Chain(3, 60, 24, Words(5));
    Compose(boxes[0]);
    struct Case {
        std::int32_t offset;
        int box;
        std::int32_t line;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{7, 0, 1}, Case{12, 1, 0}, Case{23, 1, 1}, Case{29, 2, 0}, Case{30, 2, 0}}) {
        EXPECT_EQ(FindChainBoxAtOffset(boxes[1], c.offset, false), boxes[static_cast<std::size_t>(c.box)]) << c.offset;
        std::int32_t line = -1;
        EXPECT_EQ(LocateTextLine(boxes[2], c.offset, false, &line, nullptr), boxes[static_cast<std::size_t>(c.box)])
            << c.offset;
        EXPECT_EQ(line, c.line) << c.offset;
    }
    LocateTextLine(nullptr, 0, false, nullptr, nullptr);
}


// Searches and marks started from any box of a chain, the one typed into
// among them, come out as from its head: a box typed into far down a long
// chain does not walk it from the head, and must not answer differently.
TEST_F(TextChainTest, EveryBoxOfAChainLocatesAndMarksAsItsHeadDoes) {
    std::vector<TextBoxRecord*> boxes = Chain(5, 60, 24, Words(9));
    ASSERT_EQ(Compose(boxes[0]), 0);
    const std::int32_t length = GetStoryLength(boxes[0]->content);
    auto located = [](TextBoxRecord* from, std::int32_t offset, bool atLineEnd) {
        LocateTextLine(nullptr, 0, false, nullptr, nullptr);
        std::int32_t line = -1;
        TextBoxRecord* box = LocateTextLine(from, offset, atLineEnd, &line, nullptr);
        return std::make_pair(box, line);
    };
    // The second box's lines go stale (its successor not composed), so the
    // search looks into it before reaching the later boxes.
    for (const bool stale : {false, true}) {
        if (stale) boxes[2]->compositionFlags &= static_cast<std::uint16_t>(~kLinesValid);
        for (std::int32_t offset = 0; offset <= length; ++offset)
            for (const bool atLineEnd : {false, true})
                for (std::size_t k = 1; k < boxes.size(); ++k)
                    EXPECT_EQ(located(boxes[k], offset, atLineEnd), located(boxes[0], offset, atLineEnd))
                        << "from box " << k << " at " << offset << (atLineEnd ? " at a line end" : "")
                        << (stale ? " with stale lines" : "");
    }
    LocateTextLine(nullptr, 0, false, nullptr, nullptr);

    for (const std::int32_t at : {2, 12, 26, 40}) {
        std::vector<std::uint8_t> states;
        std::vector<std::int32_t> offsets;
        // First with no box typed into: the chain is found from its story.
        for (int k = -1; k < 5; ++k) {
            std::vector<TextBoxRecord*> chain = Chain(5, 60, 24, Words(9));
            ASSERT_EQ(Compose(chain[0]), 0);
            CurrentTextBox = k < 0 ? nullptr : chain[static_cast<std::size_t>(k)];
            ASSERT_EQ(InsertStoryBytes(chain[0]->content, at, "x", 1), 0);
            CurrentTextBox = nullptr;
            if (k < 0) {
                states = States(chain);
                offsets = FirstOffsets(chain);
            } else {
                EXPECT_EQ(States(chain), states) << "typed into box " << k << " at " << at;
                EXPECT_EQ(FirstOffsets(chain), offsets) << "typed into box " << k << " at " << at;
            }
            ReflowChangedText(0);
        }
    }
}

}  // namespace

namespace {

// The tab ruler lies over rectangular boxes that are neither turned, skewed nor flipped.
TEST(RulerOverBox, OnlyUprightRectangularBoxesTakeIt) {
    struct Case {
        const char* what;
        std::uint8_t shape;
        Fixed angle, skew;
        std::uint16_t itemFlags;
        bool allowed;
    };
    const Case cases[] = {
        {"rectangle", kShapeRectangle, 0, 0, 0, true},
        {"bevelled corners", kShapeBevelledRect, 0, 0, 0, true},
        {"oval", kShapeOval, 0, 0, 0, false},
        {"own path", kShapePathBox, 0, 0, 0, false},
        {"text path", kShapePathLine, 0, 0, 0, false},
        {"turned", kShapeRectangle, IntToFixed(5), 0, 0, false},
        {"skewed", kShapeRectangle, 0, IntToFixed(10), 0, false},
        {"flipped", kShapeRectangle, 0, 0, kItemFlipHorizontal, false},
    };
    for (const Case& c : cases) {
        TextBoxRecord box{};
        box.shape = c.shape;
        box.angle = c.angle;
        box.skew = c.skew;
        box.itemFlags = c.itemFlags;
        EXPECT_EQ(AllowsRulerOverBox(&box), c.allowed) << c.what;
    }
    EXPECT_FALSE(AllowsRulerOverBox(nullptr));
}

}  // namespace

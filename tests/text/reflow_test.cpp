// The reflow bookkeeping: what a removal, a restyle and a recompose mark do
// to the boxes of a chain and to the pending list; and the boxes composed
// with the program's own per-line composer.
#include "composition_fixture.h"

#include <stdexcept>

#include "editing/current_tool.h"
#include "platform/memory.h"
#include "ui/alert_answers.h"

namespace {

class ReflowTest : public CompositionTest {};

std::vector<std::uint8_t> States(const std::vector<TextBoxRecord*>& boxes) {
    std::vector<std::uint8_t> states;
    for (TextBoxRecord* box : boxes) states.push_back(box->recomposeState);
    return states;
}

TEST_F(ReflowTest, RemovalsAndRestylesMarkTheChain) {
    struct Case {
        const char* what;
        std::int32_t start, length;
        std::int16_t kind;
        std::vector<std::uint8_t> states;
        std::vector<std::int32_t> offsets;  // before composing
    };
    // Boxes start at 0, 12 and 24 (30 characters).
    const Case cases[] = {
        {"removing text of the first box", 2, -3, kChangeText, {4, 2, 2}, {0, 9, 21}},
        {"removing across the first two boxes", 8, -8, kChangeText, {4, 3, 2}, {0, 8, 16}},
        {"restyling the second box", 14, 4, kChangeRestyle, {0, 4, 2}, {0, 12, 24}},
        {"restyling from the first box into the third", 6, 20, kChangeRestyle, {4, 3, 3}, {0, 12, 24}},
    };
    for (const Case& c : cases) {
        std::vector<TextBoxRecord*> boxes = Chain(3, 60, 24, Words(5));
        Compose(boxes[0]);
        NoteTextChange(boxes[1], c.start, c.length, 0, c.kind);
        EXPECT_EQ(States(boxes), c.states) << c.what;
        EXPECT_EQ((std::vector<std::int32_t>{boxes[0]->firstCharOffset, boxes[1]->firstCharOffset, boxes[2]->firstCharOffset}),
                  c.offsets)
            << c.what;
        EXPECT_FALSE(boxes[1]->boxFlags & kBoxPulledCountKnown) << c.what;
        DropPendingReflow(boxes[2]);
        for (std::int32_t i = 0; i < CountPendingReflows(); ++i) EXPECT_NE(GetPendingReflow(i)->story, boxes[0]->content);
    }
}

// A change to a story noted without a box (no box is being typed into)
// goes to the box that heads the story's chain on the document's spreads,
// found again once the box that headed it has left its spread.
TEST_F(ReflowTest, AStorysChangeIsNotedOnTheBoxThatHeadsItsChainNow) {
    std::vector<TextBoxRecord*> boxes = Chain(3, 60, 24, Words(5));
    Compose(boxes[0]);
    const Handle story = boxes[0]->content;
    CurrentTextBox = nullptr;
    NoteStoryTextChange(story, 2, 1, kChangeRestyle);
    EXPECT_EQ(States(boxes), (std::vector<std::uint8_t>{4, 2, 2}));
    Compose(boxes[0]);
    ASSERT_EQ(States(boxes), (std::vector<std::uint8_t>{0, 0, 0}));
    // The head leaves its spread; the second box heads the chain now.
    ASSERT_TRUE(UnlinkItem(boxes[0]));
    boxes[0]->nextBox = kNoItem;
    boxes[1]->previousBox = kNoItem;
    NoteStoryTextChange(story, 14, 1, kChangeRestyle);
    EXPECT_EQ(States(boxes), (std::vector<std::uint8_t>{0, 4, 2})) << "not on the box that left";
    DropStoryReflow(story);
    boxes[0]->content = kNoHandle;
    RelinkItemAfter(boxes[0], GetSpreadByIndex(1));
}

// Restyles held for a story and noted together leave the chain marked and
// the list entry as wide as noting each at once does, however the ranges
// lie; a text change of the story in between first notes those held.
TEST_F(ReflowTest, HeldRestylesMarkTheChainAsEachNotedAtOnce) {
    struct Change {
        std::int32_t start, length;
        std::int16_t kind;
    };
    struct Case {
        const char* what;
        std::vector<Change> changes;
        bool staleOffset;  // the fourth box's first offset left behind its predecessor's
    };
    // Boxes start at 0, 12, 24, 36 and 48 (60 characters).
    const Case cases[] = {
        {"paragraphs in the first and the fourth box", {{2, 3, kChangeRestyle}, {40, 3, kChangeRestyle}}, false},
        {"one across boxes after one inside a box", {{30, 20, kChangeRestyle}, {5, 3, kChangeRestyle}}, false},
        {"an empty range at a box's start", {{24, 0, kChangeRestyle}, {50, 2, kChangeRestyle}}, false},
        {"offsets out of order", {{14, 2, kChangeRestyle}, {40, 2, kChangeRestyle}}, true},
        {"text typed between restyles", {{40, 3, kChangeRestyle}, {2, 6, kChangeText}, {20, 3, kChangeRestyle}}, false},
    };
    std::vector<TextBoxRecord*> boxes = Chain(5, 60, 24, Words(10));
    const Handle story = boxes[0]->content;
    CurrentTextBox = nullptr;
    const std::string text = Words(10);
    for (const Case& c : cases) {
        std::vector<std::uint8_t> states[2];
        std::pair<std::int32_t, std::int32_t> entry[2];
        std::vector<std::int32_t> offsets[2];
        for (int held = 0; held < 2; ++held) {
            ASSERT_EQ(DeleteStoryRange(story, 0, GetStoryLength(story)), 0);
            ASSERT_EQ(InsertStoryBytes(story, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
            Compose(boxes[0]);
            ASSERT_EQ(boxes[3]->firstCharOffset, 36) << c.what;
            if (c.staleOffset) boxes[3]->firstCharOffset = 6;
            if (held) BeginStoryRestyles(story);
            for (const Change& change : c.changes) {
                if (change.kind == kChangeText)
                    ASSERT_EQ(InsertStoryBytes(story, change.start, "xxxxxx", change.length), 0);
                else
                    NoteStoryTextChange(story, change.start, change.length, change.kind);
            }
            if (held) EndStoryRestyles();
            states[held] = States(boxes);
            for (TextBoxRecord* box : boxes) offsets[held].push_back(box->firstCharOffset);
            ASSERT_EQ(CountPendingReflows(), 1) << c.what;
            entry[held] = {GetPendingReflow(0)->start, GetPendingReflow(0)->end};
            DropStoryReflow(story);
        }
        EXPECT_EQ(states[1], states[0]) << c.what;
        EXPECT_EQ(entry[1], entry[0]) << c.what;
        EXPECT_EQ(offsets[1], offsets[0]) << c.what;
    }
    EXPECT_EQ(States(boxes), (std::vector<std::uint8_t>{4, 4, 2, 4, 2})) << "the last case's marks";
}

// Restyles held for one story while other things touch the reflow marks
// and the list: another story's changes, a recompose mark, a read of the
// list, a nested hold for another story. Held or noted at once, every box
// and the whole list in its order come out the same.
TEST_F(ReflowTest, HeldRestylesLeaveTheMarksAndListAsNotedAtOnceAmongOtherChanges) {
    enum Op { RestyleA, RestyleB, HoldA, HoldB, End, MarkA, Count };
    struct Step {
        Op op;
        std::int32_t start = 0, length = 0;  // a restyle's range; a mark's box
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    // Each story's boxes start at 0, 12 and 24 (30 characters).
    const Case cases[] = {
        {"another story restyled in between", {{HoldA}, {RestyleA, 2, 3}, {RestyleB, 14, 2}, {End}}},
        {"the box where a restyle starts marked after it", {{HoldA}, {RestyleA, 14, 2}, {MarkA, 1}, {End}}},
        {"the list read while held", {{HoldA}, {RestyleA, 2, 3}, {Count}, {RestyleA, 20, 2}, {Count}, {End}}},
        {"a hold for another story inside", {{HoldA}, {RestyleA, 14, 2}, {HoldB}, {RestyleB, 2, 2}, {RestyleA, 2, 1},
                                             {End}, {RestyleB, 26, 1}, {End}}},
    };
    std::vector<TextBoxRecord*> a = Chain(3, 60, 24, Words(5));
    std::vector<TextBoxRecord*> b = Chain(3, 60, 24, Words(5));
    const Handle storyA = a[0]->content, storyB = b[0]->content;
    CurrentTextBox = nullptr;
    for (const Case& c : cases) {
        std::vector<std::uint8_t> states[2];
        std::vector<std::int32_t> list[2];  // story, start and end of each entry, in order, and the counts read
        for (int held = 0; held < 2; ++held) {
            Compose(a[0]);
            Compose(b[0]);
            DropStoryReflow(storyA);
            DropStoryReflow(storyB);
            for (const Step& step : c.steps) {
                switch (step.op) {
                    case RestyleA: NoteStoryTextChange(storyA, step.start, step.length, kChangeRestyle); break;
                    case RestyleB: NoteStoryTextChange(storyB, step.start, step.length, kChangeRestyle); break;
                    case HoldA: if (held) BeginStoryRestyles(storyA); break;
                    case HoldB: if (held) BeginStoryRestyles(storyB); break;
                    case End: if (held) EndStoryRestyles(); break;
                    case MarkA: MarkTextForRecompose(a[static_cast<std::size_t>(step.start)], 1); break;
                    case Count: list[held].push_back(CountPendingReflows()); break;
                }
            }
            states[held] = States(a);
            for (std::uint8_t state : States(b)) states[held].push_back(state);
            for (std::int32_t i = 0; i < CountPendingReflows(); ++i) {
                const PendingReflow entry = *GetPendingReflow(i);
                list[held].insert(list[held].end(), {entry.story == storyA ? 1 : 2, entry.start, entry.end});
            }
        }
        EXPECT_EQ(states[1], states[0]) << c.what;
        EXPECT_EQ(list[1], list[0]) << c.what;
    }
    DropStoryReflow(storyA);
    DropStoryReflow(storyB);
}

// A hold left by an exception is ended: the restyle held is noted, and a
// later one is noted at once.
TEST_F(ReflowTest, AHoldLeftByAnExceptionNotesItsRestyles) {
    std::vector<TextBoxRecord*> boxes = Chain(3, 60, 24, Words(5));
    const Handle story = boxes[0]->content;
    CurrentTextBox = nullptr;
    Compose(boxes[0]);
    try {
        const StoryRestylesHeld held(story);
        NoteStoryTextChange(story, 14, 2, kChangeRestyle);
        throw std::runtime_error("left");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(States(boxes), (std::vector<std::uint8_t>{0, 4, 2}));
    Compose(boxes[0]);
    NoteStoryTextChange(story, 2, 1, kChangeRestyle);
    EXPECT_EQ(States(boxes), (std::vector<std::uint8_t>{4, 2, 2}));
    DropStoryReflow(story);
}

TEST_F(ReflowTest, MarkedBoxesAndSpreadsAreComposedByTheNextReflow) {
    std::vector<TextBoxRecord*> boxes = Chain(2, 60, 24, Words(3));
    TextBoxRecord* empty = Box(60, 24, "");
    Compose(boxes[0]);
    Compose(empty);
    TakeRecomposeMarkCount();
    MarkTextForRecompose(GetSpreadByIndex(1), 3);
    EXPECT_EQ(TakeRecomposeMarkCount(), 2) << "mode 3 leaves the box whose story is empty";
    EXPECT_EQ(States(boxes), (std::vector<std::uint8_t>{4, 3}));
    EXPECT_EQ(boxes[0]->lineCount, 0);
    ReflowChangedText(0);
    EXPECT_EQ(States(boxes), (std::vector<std::uint8_t>{0, 0}));
    EXPECT_EQ(Kinds(boxes[1]).back(), kLineStoryEnd);
    MarkBoxForReflow(boxes[1]);
    EXPECT_EQ(boxes[1]->recomposeState, kStateChainStart);
    ReflowChangedText(0);
    EXPECT_EQ(boxes[1]->recomposeState, kStateComposed);
    EXPECT_EQ(CountPendingReflows(), 0);
    // The tools find the box that shows an offset through their services.
    EXPECT_EQ(GetToolDisplayServices().findChainBoxAtOffset(boxes[0], 13), boxes[1]);
}

TEST_F(ReflowTest, TheProgramsComposerGivesTheGoldenTables) {
    SetLineComposer(nullptr);
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::int32_t> kinds;
    };
    for (const Case& c : {Case{"an empty story", "", {kLineStoryEnd}}, Case{"a final return", "abc\r", {0, 0, kLineStoryEnd}},
                          Case{"more lines than the box holds", "a\rb\rc\rd\re\rf", {}}}) {
        TextBoxRecord* box = Box(60, 24, c.text);
        ASSERT_EQ(Compose(box), 0) << c.what;
        if (!c.kinds.empty()) {
            EXPECT_EQ(Kinds(box), c.kinds) << c.what;
        } else {
            EXPECT_EQ(Kinds(box).back(), kLineOverflow) << c.what << " " << ::testing::PrintToString(Starts(box));
            EXPECT_GE(Lines(box).size(), 2u) << c.what;
        }
    }
}

// A reflow whose composition runs out of memory tells the user so, once,
// with the memory message; its boxes wait for the next reflow, which
// composes them and tells nothing.
TEST_F(ReflowTest, AReflowThatRunsOutOfMemoryReportsIt) {
    static std::vector<std::int16_t> alerts;
    const AlertAnswerHook previous = SetAlertAnswerHook([](const AlertQuestion& question) -> std::int16_t {
        alerts.push_back(question.code);
        return 1;
    });
    std::vector<TextBoxRecord*> boxes = Chain(3, 60, 24, Words(30));
    int failed = 0;
    for (std::int64_t period = 1; period < 400; period++) {
        MarkTextForRecompose(GetSpreadByIndex(1), 1);
        alerts.clear();
        FailEveryNthAllocation(period);
        ReflowChangedText(0);
        StopFailingAllocations();
        bool composed = true;
        for (TextBoxRecord* box : boxes) composed = composed && box->recomposeState == kStateComposed;
        if (!composed) {
            failed++;
            EXPECT_EQ(alerts, (std::vector<std::int16_t>{kMemoryFull})) << "every " << period << "th allocation failing";
            alerts.clear();
            ReflowChangedText(0);
            EXPECT_EQ(States(boxes), (std::vector<std::uint8_t>{0, 0, 0})) << period;
        }
        EXPECT_TRUE(alerts.empty()) << "every " << period << "th allocation failing";
    }
    EXPECT_GT(failed, 0);
    SetAlertAnswerHook(previous);
}

}  // namespace

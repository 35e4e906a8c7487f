// Compositions that do not fit the story (as a damaged or foreign document
// holds them) are composed anew and the user is told (message 20); module
// answers out of their range change nothing.
#include "composition_fixture.h"

#include "callbacks/callback_registry.h"
#include "plugins/module_table.h"

namespace {

class StoredCompositionTest : public CompositionTest {
protected:
    static bool Notice() { return (CurrentDocument->settings.layoutFlags & kReflowNoticeBit) != 0; }
};

TEST_F(StoredCompositionTest, LinesAndStatesThatDoNotFitTheStoryAreComposedAnew) {
    struct Case {
        const char* what;
        void (*damage)(std::vector<TextBoxRecord*>&);
        bool notice;
    };
    const Case cases[] = {
        {"a next box that starts elsewhere", [](std::vector<TextBoxRecord*>& b) { b[1]->firstCharOffset = 5; }, true},
        {"a start beyond the story", [](std::vector<TextBoxRecord*>& b) { b[1]->firstCharOffset = 999; }, true},
        {"more lines than the table holds", [](std::vector<TextBoxRecord*>& b) { b[0]->lineCount = 400; }, false},
        {"records naming text beyond the story",
         [](std::vector<TextBoxRecord*>& b) {
             for (std::int32_t i = 0; i < b[0]->lineCount; ++i) GetBoxLines(b[0])[i].start += 500;
         },
         false},
    };
    for (const Case& c : cases) {
        std::vector<TextBoxRecord*> boxes = Chain(3, 60, 24, Words(5));
        Compose(boxes[0]);
        const std::vector<LineRecord> good0 = Lines(boxes[0]), good1 = Lines(boxes[1]);
        CurrentDocument->settings.layoutFlags &= static_cast<std::uint16_t>(~kReflowNoticeBit);
        c.damage(boxes);
        boxes[0]->recomposeState = kStateChainStart;
        ASSERT_EQ(ComposeTextChain(boxes[0], 10, kNoChangeEnd, false, false), 0) << c.what;
        EXPECT_EQ(Notice(), c.notice) << c.what;
        EXPECT_EQ(boxes[1]->firstCharOffset, 12) << c.what;
        EXPECT_EQ(Starts(boxes[0]), (std::vector<std::int32_t>{0, 6, 12})) << c.what;
        EXPECT_EQ(Kinds(boxes[1]), (std::vector<std::int32_t>{0, 0, kLineBoxEnd})) << c.what;
        EXPECT_EQ(Kinds(boxes[2]).back(), kLineStoryEnd) << c.what;
    }
}

std::int16_t gAnswer = 0;
std::uint32_t AnswerLayout(void* record) {
    static_cast<LayoutModuleCallbackRecord*>(record)->answer = gAnswer;
    return 0;
}

TEST_F(StoredCompositionTest, ALayoutModuleLiftsLimitsOnlyWithAnswersItMayGive) {
    Listen(kCallbackLayoutModule, AnswerLayout);
    struct Case {
        std::int16_t answer;
        std::int32_t records;  // two lines and the overflow; five lines lifted; one line widened
    };
    for (const Case c : {Case{2, 6}, Case{3, 2}, Case{1, 2}, Case{0, 3}, Case{6, 3}, Case{-1, 3}, Case{0x4002, 3}}) {
        gAnswer = c.answer;
        TextBoxRecord* box = Box(60, 24, Words(5));
        box->itemFlags |= kItemLayoutModule;
        Compose(box);
        EXPECT_EQ(box->lineCount, c.records) << "answer " << c.answer;
    }
}

struct LayoutCalls {
    int mode2 = 0;
    int relayouts = 0;  // how many times mode 2 asks for a new layout
    Fixed usedDepth = 0;
    Fixed widestLine = 0;
} gLayout;
std::uint32_t LayoutAfterComposing(void* record) {
    auto* layout = static_cast<LayoutModuleCallbackRecord*>(record);
    if (layout->mode == 1) {
        layout->answer = 1;  // lift the width
        layout->callAfter[1] = 3;
    } else if (layout->mode == 2) {
        ++gLayout.mode2;
        gLayout.usedDepth = layout->usedDepth;
        gLayout.widestLine = layout->widestLine;
        if (gLayout.relayouts > 0) {
            --gLayout.relayouts;
            layout->relayout = 1;
        }
    }
    return 0;
}

TEST_F(StoredCompositionTest, ALayoutModuleHearsTheDepthAndWidthAfterComposingAndMayAskAgain) {
    Listen(kCallbackLayoutModule, LayoutAfterComposing);
    struct Case {
        int relayouts;  // asked for by the module
        int mode2;      // calls after composing
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{100, 9}}) {
        gLayout = LayoutCalls{};
        gLayout.relayouts = c.relayouts;
        TextBoxRecord* box = Box(60, 100, "aaaaa bbbbb ccccc\rdd");
        box->itemFlags |= kItemLayoutModule;
        FixedWidthLineCalls = 0;
        Compose(box);
        EXPECT_EQ(gLayout.mode2, c.mode2) << c.relayouts;
        EXPECT_EQ(FixedWidthLineCalls, 2 * c.mode2) << "each layout composes the box again from the top";
        const std::vector<LineRecord> lines = Lines(box);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(gLayout.usedDepth, lines[1].baseline + lines[1].descent);
        EXPECT_EQ(gLayout.widestLine, lines[0].right) << "the widest line, from the column's left";
    }
}

std::vector<TextBoxWorkCallbackRecord> gWork;
std::uint32_t NoteTextBoxWork(void* record) {
    gWork.push_back(*static_cast<TextBoxWorkCallbackRecord*>(record));
    return 0;
}

TEST_F(StoredCompositionTest, ModulesHearWhenWorkOnABoxsTextBeginsAndEnds) {
    Listen(kCallbackTextBoxWork, NoteTextBoxWork);
    std::vector<TextBoxRecord*> boxes = Chain(2, 60, 12, Words(3));
    gWork.clear();
    Compose(boxes[0]);
    ASSERT_EQ(gWork.size(), 4u) << "one begin and one end for each box";
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(gWork[2 * i].box, boxes[i]);
        EXPECT_EQ(gWork[2 * i].starting, 1);
        EXPECT_EQ(gWork[2 * i].mode, 0) << "composing, not drawing";
        EXPECT_EQ(gWork[2 * i + 1].box, nullptr);
        EXPECT_EQ(gWork[2 * i + 1].starting, 0);
    }
    // Nested work tells the modules once.
    gWork.clear();
    EnterTextBoxContext(boxes[0], 1);
    EnterTextBoxContext(boxes[1]);
    LeaveTextBoxContext();
    LeaveTextBoxContext();
    ASSERT_EQ(gWork.size(), 2u);
    EXPECT_EQ(gWork[0].mode, 1);
    EXPECT_EQ(gWork[0].box, boxes[0]);
}

}  // namespace

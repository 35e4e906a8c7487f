// Compositions that do not fit the story (as a damaged or foreign document
// holds them) are composed anew and the user is told (message 20); module
// answers out of their range change nothing.
#include "composition_fixture.h"

#include "plugins/callback_registry.h"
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

}  // namespace

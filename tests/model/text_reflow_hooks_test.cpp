#include "model/text_reflow_hooks.h"

#include <gtest/gtest.h>

#include "model/item_invalidation.h"
#include "model_fixture.h"
#include "text/reflow.h"

namespace {

class TextReflowHooksTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(NewDocument(false), 0);
        box = AsTextBox(AddStoryBox(GetSpreadByIndex(1), {Pt(100), Pt(50), Pt(200), Pt(150)}));
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override {
        InstallTextReflowHooks();
        ModelTest::TearDown();
    }
    TextBoxRecord* box = nullptr;
};

// Without a composer an item change keeps its reflow marks and composes
// nothing: the box is not composed at once, and no change is left pending.
TEST_F(TextReflowHooksTest, AnEmptyTableOnlyKeepsTheMarks) {
    SetTextReflowHooks({});
    const std::int32_t pending = CountPendingReflows();
    RequestBoxReflow(box);
    RequestTextReflow(0);
    RequestReflowOfAllSpreads();
    EXPECT_FALSE(RequestUnlinkedBoxRecompose(box, true, nullptr));
    EXPECT_FALSE(TextCompositionUnderWay());
    EXPECT_EQ(CountPendingReflows(), pending);
    MarkTextBoxForRecompose(box);
    EXPECT_EQ(box->recomposeState, kRecomposeWhole);
    EXPECT_EQ(CountPendingReflows(), pending);
}

// The composer's table, filled as the program loads, records the change.
TEST_F(TextReflowHooksTest, TheComposerRecordsTheChangedBox) {
    const std::int32_t pending = CountPendingReflows();
    RequestBoxReflow(box);
    EXPECT_EQ(CountPendingReflows(), pending + 1);
    RequestTextReflow(0);
    EXPECT_EQ(CountPendingReflows(), 0);
}

}  // namespace

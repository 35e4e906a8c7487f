// The start of a drag after a press held past the drag delay.
#include <gtest/gtest.h>

#include "../text/text_editing_fixture.h"
#include "editing/current_tool.h"
#include "editing/item_drag.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "system/window/cursor.h"
#include "system/window/messages.h"
#include "tests/program_resources.h"
#include "text/text_selection_display.h"

namespace {

// A press held past the drag delay makes the image of the current item:
// the caret of a text box under the Content tool goes first, so that it is
// neither carried in the image nor left blinking where the box was.
class DelayedDragTest : public EditingTest {
protected:
    void SetUp() override {
        EditingTest::SetUp();
        ASSERT_TRUE(test_resources::ReopenProgramResources());
        ASSERT_TRUE(LoadApplicationPreferences());
        GetApplicationPreferences()->dragDelay = 0;  // every press is held long enough at once
    }
    void TearDown() override {
        CurrentItem = nullptr;
        CurrentTool = kToolItem;
        ForgetPreferenceRecords();
        CloseAllResourceFiles();
        EditingTest::TearDown();
    }
};

TEST_F(DelayedDragTest, AHeldPressTakesTheCaretOfTheTextBoxAwayBeforeItsImageIsMade) {
    TextBoxRecord* box = EditBox("The caret stands here");
    CurrentTool = kToolContent;
    CurrentItem = box;
    SetTextCaretShown(true);
    ASSERT_TRUE(TextCaretVisible);
    // The button is up at once: the held press ends without a drag.
    EXPECT_FALSE(WaitForDragStart(0, 1));
    EXPECT_FALSE(TextCaretVisible) << "the caret stayed while the image was made";
    // A press that may not wait leaves it alone.
    SetTextCaretShown(true);
    EXPECT_FALSE(WaitForDragStart(0, 0));
    EXPECT_TRUE(TextCaretVisible);
}

// Show Contents shows the wait cursor only while the image is made: the
// cursor the press began with comes back, whatever it was.
TEST_F(DelayedDragTest, AShowContentsStartPutsThePressCursorBack) {
    TextBoxRecord* box = EditBox("Held");
    CurrentTool = kToolItem;
    CurrentItem = box;
    GetApplicationPreferences()->flags30 &= static_cast<decltype(GetApplicationPreferences()->flags30)>(~kAppFlagsLiveRefresh);
    const sys::CursorHandle hand = sys::LoadStandardCursor(sys::kCursorHand);
    ASSERT_NE(hand, sys::CursorHandle{});
    sys::SetCursorShape(hand);
    EXPECT_FALSE(WaitForDragStart(0, 1));
    EXPECT_EQ(sys::GetCursorShape(), hand);
}

}  // namespace

// Page > Go to driven as a user drives it: a page the document has closes
// the dialog, one it lacks is named in an alert and the dialog stays.
#include <gtest/gtest.h>

#include "../model/dialog_driver.h"
#include "shell/go_to_page_dialog.h"
#include "ui/framework.h"

namespace {

constexpr std::uint32_t kPageField = 4;

class GoToPageTest : public DialogDriverTest {
protected:
    void SetUp() override {
        DialogDriverTest::SetUp();
        ASSERT_EQ(InitWindowDataTable(), 0u);
        ASSERT_EQ(StartDialogFramework(), 0u);
        ASSERT_GE(NewDocument(false), 0);
    }
    void TearDown() override {
        StopDialogFramework();
        DisposeWindowDataTable();
        DialogDriverTest::TearDown();
    }
};

TEST_F(GoToPageTest, APageTheDocumentLacksIsRefusedAndOneItHasIsTaken) {
    std::string shownEmpty;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        shownEmpty = Text(dialog, kPageField).empty() ? "empty" : Text(dialog, kPageField);
        Type({{kPageField, "9"}})(dialog);
    });
    std::string focus;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        Type({{kPageField, "+0"}})(dialog);
        focus = gFocusAfterAlert;
    });
    gSteps.push_back(Type({{kPageField, "1"}}));
    EXPECT_TRUE(RunGoToPageDialog());
    EXPECT_EQ(shownEmpty, "empty");
    ASSERT_EQ(gAlerts.size(), 2u);
    EXPECT_EQ(gAlerts[0], "This page does not exist.");
    EXPECT_EQ(gAlerts[1], "Number must be between 1 and 1.");
    EXPECT_EQ(focus, "4") << "the field takes the focus back";

    // Cancel goes nowhere.
    gSteps.clear();
    gNextStep = 0;
    gSteps.push_back([](sys::WindowHandle dialog) { PressButton(dialog, sys::kIdCancel); });
    EXPECT_FALSE(RunGoToPageDialog());
}

}  // namespace

// Page > Go to driven as a user drives it: a page the document has closes
// the dialog, one it lacks is named in an alert and the dialog stays.
#include <gtest/gtest.h>

#include "../model/dialog_driver.h"
#include "model/page_numbering.h"
#include "model/spread.h"
#include "print/printer_setup.h"
#include "shell/go_to_page_dialog.h"
#include "shell/page_field.h"
#include "ui/framework.h"
#include "ui/pending_error.h"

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

// The Print dialog's page ranges read their pages as the page field does:
// by the numbers the pages print as, and "end".
TEST_F(GoToPageTest, PrintRangesNameThePagesAsTheyAreNumbered) {
    for (int i = 0; i < 4; ++i) ASSERT_NE(AppendDocumentSpread(), nullptr);
    PageEntry* first = FindPageEntry(1, false);
    ASSERT_NE(first, nullptr);
    first->numberFormat = 1;
    first->sectionNumber = 2;
    RenumberPages();
    InstallViewFieldUpdates();
    ClearPendingError();
    Handle list = NewPageRangeList();
    ASSERT_EQ(ParsePageRangeText(list, "3-end,2", '-', ','), 0);
    ASSERT_EQ(CountPageRanges(list), 2);
    std::int16_t index = 0, from = 0, to = 0;
    StepPageRange(list, &from, &to, false, &index);
    EXPECT_EQ(std::make_pair(from, to), std::make_pair(std::int16_t(2), std::int16_t(5))) << "page \"3\" is the second";
    StepPageRange(list, &from, &to, false, &index);
    EXPECT_EQ(std::make_pair(from, to), std::make_pair(std::int16_t(1), std::int16_t(1)));
    EXPECT_EQ(AddPageRangeEntry(list, "9", false, 1), kErrorNoSuchPage) << "the pending error's code";
    EXPECT_EQ(CountPageRanges(list), 2);
    ClearPendingError();
    FreeHandle(list);
}

}  // namespace

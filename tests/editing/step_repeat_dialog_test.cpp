// Item > Step and Repeat driven as a user drives it: the offsets shown in
// the document's units, the copies OK makes, each refusal (the alert shown,
// the field in fault focused, the dialog left open, nothing copied) and
// Cancel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../model/dialog_driver.h"
#include "editing/duplicate.h"
#include "editing/step_repeat_dialog.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "platform/measurement.h"
#include "shell/command_dispatch.h"

namespace {

constexpr std::uint32_t kCount = 3, kHorizontal = 4, kVertical = 5;

const char* const kTooMany = "You cannot make that many duplicates using these offsets.";
const char* const kCountRange = "Number must be between 1 and 99.";
const char* const kImproper = "Improper number or measurement.";

class StepAndRepeatDialogTest : public DialogDriverTest {
protected:
    void SetUp() override {
        DialogDriverTest::SetUp();
        NewDocument(false);
        CurrentDocument->settings.measures[0] = CurrentDocument->settings.measures[1] = kUnitPoints;
        DuplicateOffsets = {Pt(18), Pt(18)};
        spread = GetSpreadByIndex(1);
        box = AddBox(spread, kItemPictureBox, {Pt(100), Pt(100), Pt(150), Pt(150)});
        SetCurrentItem(box);
        CurrentDocument->changeFlags = 0;
    }
    void TearDown() override {
        DuplicateOffsets = {Pt(18), Pt(18)};
        DialogDriverTest::TearDown();
    }
    std::size_t ItemCount() const {
        std::size_t n = 0;
        for (ItemRecord* at = GetNextItem(spread, true); at; at = GetNextItem(at, true)) ++n;
        return n;
    }
    static Fixed Left(ItemRecord* item) {
        FixedRect r;
        GetItemBounds(item, &r, false, 0);
        return r.left;
    }
    SpreadRecord* spread = nullptr;
    ItemRecord* box = nullptr;
};

TEST_F(StepAndRepeatDialogTest, OkMakesTheCopiesAndTheOffsetsAreOfferedNextTime) {
    std::string shownCount, shownHorizontal, shownVertical;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        shownCount = Text(dialog, kCount);
        shownHorizontal = Text(dialog, kHorizontal);
        shownVertical = Text(dialog, kVertical);
        Type({{kCount, "3"}, {kHorizontal, "10"}, {kVertical, "0"}})(dialog);
    });
    ASSERT_TRUE(RunStepAndRepeatDialog());
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(shownCount, "1");
    EXPECT_EQ(shownHorizontal, MeasurementToText(kUnitDocumentHorizontal, Pt(18), nullptr));
    EXPECT_EQ(shownVertical, MeasurementToText(kUnitDocumentVertical, Pt(18), nullptr));
    ASSERT_EQ(ItemCount(), 4u);
    EXPECT_EQ(Left(CurrentItem) - Left(box), Pt(30)) << "the farthest copy is selected";
    EXPECT_EQ(DuplicateOffsets.h, Pt(10));
    EXPECT_EQ(DuplicateOffsets.v, 0);
    EXPECT_NE(CurrentDocument->changeFlags, 0);

    // The next opening offers what was accepted, in each direction's unit.
    CurrentDocument->settings.measures[0] = kUnitMillimetres;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        shownCount = Text(dialog, kCount);
        shownHorizontal = Text(dialog, kHorizontal);
        shownVertical = Text(dialog, kVertical);
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(RunStepAndRepeatDialog());
    EXPECT_EQ(shownCount, "1");
    EXPECT_EQ(shownHorizontal, MeasurementToText(kUnitMillimetres, Pt(10), nullptr));
    EXPECT_EQ(shownVertical, MeasurementToText(kUnitPoints, 0, nullptr));
    ExpectConsistent();
}

TEST_F(StepAndRepeatDialogTest, EachRefusalKeepsTheDialogOpenOnItsFieldAndCopiesNothing) {
    struct Case {
        const char* what;
        const char* count;
        const char* horizontal;
        const char* vertical;
        const char* alert;
        std::uint32_t field;
    };
    const std::vector<Case> cases = {
        {"no copies", "0", "10", "0", kCountRange, kCount},
        {"a hundred copies", "100", "10", "0", kCountRange, kCount},
        {"unreadable count", "x", "10", "0", nullptr, kCount},
        {"unreadable offset", "3", "ten", "0", kImproper, kHorizontal},
        {"horizontal past 1,728 pt", "1", "1729", "0", "Value must be between ^", kHorizontal},
        {"vertical past -1,728 pt", "1", "0", "-1729", "Value must be between ^", kVertical},
        {"99 x 166 pt across", "99", "166", "0", kTooMany, kHorizontal},
        {"99 x 166 pt down", "99", "0", "-166", kTooMany, kVertical},
        // 131,076 pt in all: a trial moved that far would wrap round to 4 pt
        // and pass, so only the total test can refuse it.
        {"99 x 1,324 pt across", "99", "1324", "0", kTooMany, kHorizontal},
        {"off the pasteboard to the right", "10", "500", "0", kTooMany, kHorizontal},
        {"off the pasteboard below", "10", "0", "500", kTooMany, kVertical},
        {"off the pasteboard above", "10", "0", "-500", kTooMany, kVertical},
        // Every check runs; the refusal on the lowest field is the one shown.
        {"too far across, vertical unreadable", "99", "166", "x", kTooMany, kHorizontal},
        {"off the pasteboard to the right, vertical unreadable", "10", "500", "x", kTooMany, kHorizontal},
        {"too far down, horizontal unreadable", "99", "x", "166", kImproper, kHorizontal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gSteps.clear();
        gNextStep = 0;
        gAlerts.clear();
        bool stillOpen = false;
        std::string focus;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            Type({{kCount, c.count}, {kHorizontal, c.horizontal}, {kVertical, c.vertical}})(dialog);
            focus = gFocusAfterAlert;
            stillOpen = sys::IsWindow(dialog);
        });
        EXPECT_FALSE(RunStepAndRepeatDialog()) << "cancelled after the refusal";
        ASSERT_EQ(gAlerts.size(), 1u);
        if (c.alert) {
            const std::string alert = c.alert;
            const std::size_t caret = alert.find('^');
            EXPECT_EQ(gAlerts[0].substr(0, caret), alert.substr(0, caret));
        }
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(focus, std::to_string(c.field));
        EXPECT_EQ(ItemCount(), 1u);
        EXPECT_EQ(CurrentItem, box);
        EXPECT_EQ(DuplicateOffsets.h, Pt(18)) << "a refused trial keeps the offsets";
        EXPECT_EQ(CurrentDocument->changeFlags, 0);
    }
    ExpectConsistent();
}

TEST_F(StepAndRepeatDialogTest, AConstrainedItemMayNotBeRepeatedOutOfItsBox) {
    ItemRecord* frame = AddBox(spread, kItemPlain, {Pt(300), Pt(300), Pt(400), Pt(400)});
    ItemRecord* inner = AddBox(spread, kItemPlain, {Pt(320), Pt(320), Pt(340), Pt(340)});
    ConstrainItemInBox(inner, frame);
    const std::size_t items = ItemCount();
    struct Case {
        const char* horizontal;
        const char* vertical;
        std::uint32_t field;
    };
    for (const Case& c : {Case{"30", "0", kHorizontal}, Case{"0", "30", kVertical}}) {
        SCOPED_TRACE(c.field);
        SetCurrentItem(inner);
        gSteps.clear();
        gNextStep = 0;
        gAlerts.clear();
        std::string focus;
        gSteps.push_back([&](sys::WindowHandle dialog) {
            Type({{kCount, "3"}, {kHorizontal, c.horizontal}, {kVertical, c.vertical}})(dialog);
            focus = gFocusAfterAlert;
        });
        EXPECT_FALSE(RunStepAndRepeatDialog());
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], kTooMany);
        EXPECT_EQ(focus, std::to_string(c.field));
        EXPECT_EQ(ItemCount(), items) << "nothing copied";
    }
    ExpectConsistent();
}

TEST_F(StepAndRepeatDialogTest, ZeroOffsetsStackTheCopies) {
    gSteps.push_back(Type({{kCount, "2"}, {kHorizontal, "0"}, {kVertical, "0"}}));
    ASSERT_TRUE(RunStepAndRepeatDialog());
    ASSERT_EQ(ItemCount(), 3u);
    EXPECT_EQ(CurrentItem->geometry.box.left, box->geometry.box.left);
    EXPECT_EQ(CurrentItem->geometry.box.top, box->geometry.box.top);
}

TEST_F(StepAndRepeatDialogTest, CancelChangesNothing) {
    gSteps.push_back([](sys::WindowHandle dialog) {
        sys::SetDialogItemText(dialog, kCount, "5");
        sys::SetDialogItemText(dialog, kHorizontal, "40");
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(RunStepAndRepeatDialog());
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(ItemCount(), 1u);
    EXPECT_EQ(DuplicateOffsets.h, Pt(18));
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
}

}  // namespace

// Space/Align: the order along an axis, the moves of each spacing mode and
// Between choice, and the dialog driven as a user drives it (Cancel after
// Apply, OK as one undo step, two items without Distribute).
#include "editing/space_align.h"

#include <gtest/gtest.h>

#include <vector>

#include "../model/dialog_driver.h"
#include "editing/undo_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/undo_recording.h"
#include "platform/measurement.h"
#include "platform/memory.h"
#include "ui/framework.h"

namespace {

std::vector<AxisExtent> Boxes(std::initializer_list<double> lefts, double width = 50) {
    std::vector<AxisExtent> out;
    for (double left : lefts) out.push_back({Pt(left), Pt(left + width)});
    return out;
}

std::vector<Fixed> Lefts(const std::vector<AxisExtent>& boxes, const std::vector<Fixed>& moves) {
    std::vector<Fixed> out;
    for (std::size_t i = 0; i < boxes.size(); ++i) out.push_back(boxes[i].lo + moves[i]);
    return out;
}

TEST(SpacingMoves, EachModeAndBetweenChoice) {
    const std::vector<AxisExtent> boxes = Boxes({0, 100, 400});
    const AxisExtent end = boxes.back();
    struct Case {
        const char* what;
        std::int16_t between;
        SpacingMode mode;
        Fixed space;
        std::vector<double> lefts;
    };
    const Case cases[] = {
        {"10 pt between items", kSpaceBetweenItems, SpacingMode::kMeasure, Pt(10), {0, 60, 120}},
        {"distributed gaps", kSpaceBetweenItems, SpacingMode::kDistribute, 0, {0, 200, 400}},
        {"half the gaps", kSpaceBetweenItems, SpacingMode::kPercentage, kFixedOne / 2, {0, 75, 250}},
        {"100 pt between left edges", kSpaceBetweenLeading, SpacingMode::kMeasure, Pt(100), {0, 100, 200}},
        {"distributed left edges", kSpaceBetweenLeading, SpacingMode::kDistribute, 0, {0, 200, 400}},
        {"distributed centres", kSpaceBetweenCentres, SpacingMode::kDistribute, 0, {0, 200, 400}},
        {"20 pt between right edges", kSpaceBetweenTrailing, SpacingMode::kMeasure, Pt(20), {0, 20, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Fixed> lefts = Lefts(boxes, SpacingMoves(boxes, end, c.between, c.mode, c.space));
        std::vector<Fixed> expected;
        for (double l : c.lefts) expected.push_back(Pt(l));
        EXPECT_EQ(lefts, expected);
    }
    // Halved twice: the second application measures the gaps as they now are.
    std::vector<AxisExtent> once = boxes;
    const std::vector<Fixed> first = SpacingMoves(once, end, kSpaceBetweenItems, SpacingMode::kPercentage, kFixedOne / 2);
    for (std::size_t i = 0; i < once.size(); ++i) once[i] = {once[i].lo + first[i], once[i].hi + first[i]};
    EXPECT_EQ(Lefts(once, SpacingMoves(once, once.back(), kSpaceBetweenItems, SpacingMode::kPercentage, kFixedOne / 2)),
              (std::vector<Fixed>{0, Pt(62.5), Pt(175)}));
}

TEST(SpacingMoves, TheEndItemIsTheOneReachingFurthest) {
    // The wide middle box reaches furthest right: distributing left edges
    // ends at its left edge, not at the rightmost left edge.
    const std::vector<AxisExtent> boxes = {{Pt(0), Pt(50)}, {Pt(100), Pt(600)}, {Pt(300), Pt(350)}};
    const std::vector<Fixed> moves = SpacingMoves(boxes, boxes[1], kSpaceBetweenLeading, SpacingMode::kDistribute, 0);
    EXPECT_EQ(Lefts(boxes, moves), (std::vector<Fixed>{0, Pt(50), Pt(100)}));
}

TEST(SpacingOrder, ByLeadingEdgeThenTheOtherAxisLaterMemberFirst) {
    const std::vector<AxisExtent> along = {{Pt(100), 0}, {Pt(0), 0}, {Pt(100), 0}, {Pt(100), 0}};
    const std::vector<AxisExtent> across = {{Pt(50), 0}, {Pt(0), 0}, {Pt(10), 0}, {Pt(50), 0}};
    EXPECT_EQ(SpacingOrder(along, across), (std::vector<std::size_t>{1, 2, 3, 0}));
}

class SpaceAlignDialogTest : public DialogDriverTest {
protected:
    void SetUp() override {
        DialogDriverTest::SetUp();
        ASSERT_EQ(InitWindowDataTable(), 0u);
        ASSERT_EQ(StartDialogFramework(), 0u);
        NewDocument(false);
        spread = GetSpreadByIndex(1);
        PrepareUndo(kUndoNothing);
        CurrentDocument->changeFlags = 0;
        KeptSpaceAlignSettings() = {};
        KeptSpaceAlignSettings().side[0] = {false, 5, kSpaceBetweenItems, kUnitDocumentHorizontal, 0};
        KeptSpaceAlignSettings().side[1] = {false, 10, kSpaceBetweenItems, kUnitDocumentVertical, 0};
    }
    void TearDown() override {
        StopDialogFramework();
        DisposeWindowDataTable();
        DialogDriverTest::TearDown();
    }
    void Select(std::initializer_list<double> lefts) {
        const Fixed pageLeft = GetPageEntry(spread, 0)->rect.left;
        bool first = true;
        for (double left : lefts) {
            ItemRecord* box = AddBox(spread, kItemPlain, {Pt(72), pageLeft + Pt(left), Pt(122), pageLeft + Pt(left + 50)});
            box->frameWidth = 0;  // the bounds are the box's own
            InvalidateItemCaches(box, 0x1FF);
            items.push_back(box);
            if (first) SelectItem(box), first = false;
            else AddToSelection(box);
        }
    }
    std::vector<double> Lefts() const {
        const Fixed pageLeft = GetPageEntry(spread, 0)->rect.left;
        std::vector<double> out;
        for (ItemRecord* item : items) {
            FixedRect r{};
            GetItemBounds(item, &r, true, 0);
            out.push_back((r.left - pageLeft) / 65536.0);
        }
        return out;
    }
    static void Horizontal(sys::WindowHandle dialog, const char* space) {
        PressButton(dialog, 4);
        sys::SetDialogItemText(dialog, 7, space);
    }
    SpreadRecord* spread = nullptr;
    std::vector<ItemRecord*> items;
};

TEST_F(SpaceAlignDialogTest, CancelAfterApplyRestoresEveryPosition) {
    Select({0, 100, 400});
    std::vector<double> applied;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        Horizontal(dialog, "10 pt");
        PressButton(dialog, 3);
        applied = Lefts();
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(RunSpaceAlignDialog());
    EXPECT_EQ(applied, (std::vector<double>{0, 60, 120}));
    EXPECT_EQ(Lefts(), (std::vector<double>{0, 100, 400}));
    EXPECT_EQ(UndoState.recorded, kUndoNothing) << "Cancel records no undo";
}

TEST_F(SpaceAlignDialogTest, OkAfterApplyIsOneUndoStepBackToTheOpening) {
    Select({0, 100, 400});
    gSteps.push_back([&](sys::WindowHandle dialog) {
        Horizontal(dialog, "50%");
        PressButton(dialog, 3);
        PressButton(dialog, 3);  // halved again
        PressOk(dialog);
    });
    EXPECT_TRUE(RunSpaceAlignDialog());
    EXPECT_EQ(Lefts(), (std::vector<double>{0, 62.5, 175}));
    EXPECT_NE(CurrentDocument->changeFlags, 0);
    EXPECT_EQ(UndoState.recorded, kUndoItemChange);
    UndoLastOperation();
    EXPECT_EQ(Lefts(), (std::vector<double>{0, 100, 400}));
}

TEST_F(SpaceAlignDialogTest, TwoItemsOfferNoDistributeAndAKeptDistributeOpensAsSpace) {
    Select({0, 300});
    KeptSpaceAlignSettings().side[0] = {true, 6, kSpaceBetweenItems, kUnitDocumentHorizontal, 0};
    bool distributeEnabled = true;
    std::uint32_t spaceChecked = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        distributeEnabled = sys::IsWindowEnabled(sys::GetDialogItem(dialog, 6));
        spaceChecked = sys::IsDialogButtonChecked(dialog, 5);
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(RunSpaceAlignDialog());
    EXPECT_FALSE(distributeEnabled);
    EXPECT_EQ(spaceChecked, 1u);
}

TEST_F(SpaceAlignDialogTest, ARefusedVerticalMoveTakesBothPassesBackAndSelectsTheVerticalSpace) {
    Select({0, 100, 400});
    std::vector<double> afterRefusal;
    std::uint32_t focus = 0;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        Horizontal(dialog, "10 pt");
        PressButton(dialog, 9);
        sys::SetDialogItemText(dialog, 12, "720 pt");  // the last box ends far below the pasteboard
        PressButton(dialog, 3);
        afterRefusal = Lefts();
        const sys::WindowHandle focused = sys::GetFocusWindow();
        focus = focused ? sys::GetWindowId(focused) : 0;
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(RunSpaceAlignDialog());
    ASSERT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(afterRefusal, (std::vector<double>{0, 100, 400})) << "the horizontal moves are taken back too";
    EXPECT_EQ(focus, 12u) << "the refused side's field";
}

// Typing a space while Distribute Evenly is chosen switches the side to
// Space; a measure applied twice moves nothing the second time.
TEST_F(SpaceAlignDialogTest, TypingInTheSpaceFieldLeavesDistributeForSpace) {
    Select({0, 100, 400});
    KeptSpaceAlignSettings().side[0] = {true, 6, kSpaceBetweenItems, kUnitDocumentHorizontal, 0};
    std::uint32_t spaceChecked = 0, distributeChecked = 1;
    std::vector<double> once, twice;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        sys::SetDialogItemText(dialog, 7, "10 pt");
        spaceChecked = sys::IsDialogButtonChecked(dialog, 5);
        distributeChecked = sys::IsDialogButtonChecked(dialog, 6);
        PressButton(dialog, 3);
        once = Lefts();
        PressButton(dialog, 3);
        twice = Lefts();
        PressOk(dialog);
    });
    EXPECT_TRUE(RunSpaceAlignDialog());
    EXPECT_EQ(spaceChecked, 1u);
    EXPECT_EQ(distributeChecked, 0u);
    EXPECT_EQ(once, (std::vector<double>{0, 60, 120})) << "spaced, not distributed";
    EXPECT_EQ(twice, once) << "the space written back rounded still reads as the space applied";
    EXPECT_EQ(KeptSpaceAlignSettings().side[0].mode, 5) << "kept as Space with a measure";
    EXPECT_EQ(KeptSpaceAlignSettings().side[0].space, Pt(10));
}

// Moved text boxes, also inside a member group, lose the wrap area cached
// at their old place and are marked for reflow.
TEST_F(SpaceAlignDialogTest, MovedTextBoxesDropTheirCachedWrapArea) {
    const Fixed pageLeft = GetPageEntry(spread, 0)->rect.left;
    std::vector<TextBoxRecord*> boxes;
    for (double left : {0.0, 100.0}) {
        auto* box = static_cast<TextBoxRecord*>(
            AddBox(spread, kItemTextBox, {Pt(72), pageLeft + Pt(left), Pt(122), pageLeft + Pt(left + 50)}));
        box->wrapAreaFlags[kWrapAreaComputed] = 1;
        box->wrapAreaPath = AllocateHandleClear(16);
        boxes.push_back(box);
    }
    SelectItem(boxes[0]);
    AddToSelection(boxes[1]);
    GroupSelection();
    GroupRecord* inner = AsGroup(CurrentItem);
    ASSERT_NE(inner, nullptr);
    SelectItem(inner);
    AddToSelection(AddBox(spread, kItemPlain, {Pt(300), pageLeft, Pt(350), pageLeft + Pt(50)}));
    GroupRecord* selection = AsGroup(CurrentItem);
    ASSERT_NE(selection, nullptr);
    MarkMovedTextBoxesForReflow(selection);
    for (TextBoxRecord* box : boxes) {
        EXPECT_EQ(box->wrapAreaFlags[kWrapAreaComputed], 0);
        EXPECT_EQ(box->wrapAreaPath, kNoHandle);
    }
}

// A group selected alone is no multiple selection: the dialog does not
// open, and the group's members stay where they are.
TEST_F(SpaceAlignDialogTest, AGroupSelectedAloneIsNotSpaced) {
    Select({0, 100, 400});
    GroupSelection();
    ASSERT_NE(AsGroup(CurrentItem), nullptr);
    bool opened = false;
    gSteps.push_back([&](sys::WindowHandle dialog) {
        opened = true;
        PressButton(dialog, sys::kIdCancel);
    });
    EXPECT_FALSE(RunSpaceAlignDialog());
    EXPECT_FALSE(opened);
    EXPECT_EQ(Lefts(), (std::vector<double>{0, 100, 400}));
}

}  // namespace

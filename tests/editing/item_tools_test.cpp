// The pieces of the item tools that the mouse tracks rely on: the current
// line's width and arrowheads (with what they leave of the undo state), the
// Rotation tool's lever and the angles the placement rules allow, and the
// turning over of a new box drawn against the press point's side.
#include <gtest/gtest.h>

#include "../model/model_fixture.h"
#include "editing/box_tracking.h"
#include "editing/line_width.h"
#include "editing/rotation_tool.h"
#include "editing/track_record.h"
#include "editing/undo_state.h"
#include "model/geometry_snapshot.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_placement.h"
#include "model/line_drawing.h"
#include "model/undo_recording.h"
#include "tests/callback_subscriber.h"
#include "text/undo_record.h"
#include "ui/event_polling.h"
#include "ui/framework_errors.h"
#include "ui/pending_error.h"

namespace {

class ItemToolsTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
        page = GetPageEntry(spread, 0)->rect;
        // Messages are taken as a module would take them, and noted.
        test_callbacks::Listen({kCallbackShowMessage}, [](std::int16_t, void* record) -> bool {
            LastAlert() = static_cast<std::int16_t>(reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(record) + 8)[0]);
            auto* words = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(record) + 8);
            words[2] = words[3] = 1;
            return true;
        });
        LastAlert() = 0;
        ResetUndoState();
    }
    void TearDown() override {
        DisposeItemCopy();
        FreeItemGeometrySnapshot();
        ResetUndoState();
        test_callbacks::StopHost();
        ModelTest::TearDown();
    }
    static std::int16_t& LastAlert() {
        static std::int16_t entry = 0;
        return entry;
    }
    ItemRecord* AddLine(Fixed v, Fixed h1, Fixed h2) {
        ItemRecord* line = AllocItemRecord(kItemPlain, true);
        line->kind = kItemPlain;
        line->shape = kShapeLine;
        line->frameWidth = Pt(1);
        line->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(line, spread);
        SetItemBoundPoints(line, {v, h1}, {v, h2}, true);
        return line;
    }
    // The page's top-left corner moved by (h, v) points.
    FixedRect OnPage(double left, double top, double right, double bottom) const {
        return {page.top + Pt(top), page.left + Pt(left), page.top + Pt(bottom), page.left + Pt(right)};
    }
    SpreadRecord* spread = nullptr;
    FixedRect page{};
};

TEST_F(ItemToolsTest, LineStyleChangesOnlyWhatDiffersAndLeavesUndoAloneOtherwise) {
    ItemRecord* other = AddBox(spread, kItemPlain, OnPage(10, 10, 50, 50));
    ItemRecord* line = AddLine(page.top + Pt(100), page.left + Pt(100), page.left + Pt(200));
    line->lineFlags = 0x03 | (2 << kArrowheadShift);  // both colour-none bits, arrowheads 2
    // Undo holds a change of the other item.
    SetCurrentItem(other);
    PrepareUndo(kUndoItemChange);
    const Handle otherCopy = UndoState.itemCopy;
    SetCurrentItem(line);
    struct Case {
        Fixed width;
        std::int16_t arrowheads;
    };
    for (const Case c : {Case{-1, -1}, Case{Pt(1), -1}, Case{-1, 2}, Case{Pt(1), 2}}) {
        CurrentDocument->changeFlags = 0;
        EXPECT_TRUE(SetCurrentLineStyle(c.width, c.arrowheads)) << c.width << " " << c.arrowheads;
        EXPECT_EQ(UndoState.undoItem, other) << "nothing to change keeps Undo as it was";
        EXPECT_EQ(UndoState.itemCopy, otherCopy);
        EXPECT_EQ(CurrentDocument->changeFlags, 0);
    }
    // The same width with other arrowheads changes the arrowheads alone.
    EXPECT_TRUE(SetCurrentLineStyle(Pt(1), 5));
    EXPECT_EQ(UndoState.recorded, kUndoItemChange);
    EXPECT_EQ(UndoState.undoItem, line);
    EXPECT_EQ(line->lineFlags, 0x03 | (5 << kArrowheadShift)) << "the colour-none bits keep their values";
    EXPECT_EQ(line->frameWidth, Pt(1));
    line->cacheFlags |= kCachePicture;
    EXPECT_TRUE(SetCurrentLineStyle(Pt(4), -1));
    EXPECT_EQ(line->frameWidth, Pt(4));
    EXPECT_NE(line->cacheFlags & kCachePicture, 0) << "a new width drops the outline's caches, not the content's";
    EXPECT_EQ(line->lineFlags, 0x03 | (5 << kArrowheadShift));
    EXPECT_EQ(LastAlert(), 0);
}

TEST_F(ItemToolsTest, ARefusedLineStyleKeepsTheLineTheUndoStateAndTheDocumentUnchanged) {
    // A line standing above the pasteboard's top edge: no placement takes it.
    const Fixed edge = spread->geometry.box.top;
    ItemRecord* line = AddLine(edge - Pt(4), page.left + Pt(100), page.left + Pt(200));
    line->lineFlags = 1 << kArrowheadShift;
    ItemRecord* other = AddBox(spread, kItemPlain, OnPage(10, 10, 50, 50));
    SetCurrentItem(other);
    PrepareUndo(kUndoItemChange);
    SetCurrentItem(line);
    CurrentDocument->changeFlags = 0;
    for (const Fixed width : {Pt(12), Fixed{-1}}) {
        LastAlert() = 0;
        line->cacheFlags |= kCachePicture;
        EXPECT_FALSE(SetCurrentLineStyle(width, 4));
        EXPECT_NE(line->cacheFlags & kCachePicture, 0) << "the trial drops the outline's caches, not the content's";
        EXPECT_EQ(line->frameWidth, Pt(1));
        EXPECT_EQ(line->lineFlags, 1 << kArrowheadShift);
        EXPECT_EQ(UndoState.undoItem, other) << "Undo still takes back what it took back before";
        EXPECT_EQ(CurrentDocument->changeFlags, 0);
        EXPECT_NE(LastAlert(), 0) << "the placement message is shown";
    }
}

// The width keys step through the program's width list and set the width
// as the Width entries do: an Item Change for undo.
TEST_F(ItemToolsTest, AWidthKeyIsALineStyleChange) {
    const LineWidthKeyHooks original = GetLineWidthKeyHooks();
    InstallLineStyleCommands();
    ItemRecord* line = AddLine(page.top + Pt(100), page.left + Pt(100), page.left + Pt(200));
    SetCurrentItem(line);
    GetLineWidthKeyHooks().currentKeyFunction = [] { return kWidthKeyLargerPreset; };
    SetLineWidthListEntry(2, Pt(3));  // a width list read from other menu texts
    EXPECT_TRUE(StepCurrentLineWidth());
    SetLineWidthListEntry(2, Pt(2));
    GetLineWidthKeyHooks() = original;
    EXPECT_EQ(line->frameWidth, Pt(3)) << "the next entry of the program's width list";
    EXPECT_EQ(UndoState.recorded, kUndoItemChange);
    EXPECT_EQ(UndoState.undoItem, line);
}

TEST_F(ItemToolsTest, TheLeverActsBeyondTenViewPixelsAndPointsByItsAngle) {
    const FixedPoint c{Pt(300), Pt(300)};
    struct Case {
        double dh, dv;
        Fixed scale;
        bool active;
    };
    for (const Case t : {Case{10, 0, kFixedOne, false}, Case{0, -10, kFixedOne, false}, Case{10.5, 3, kFixedOne, true},
                         Case{0, 11, kFixedOne, true}, Case{6, 0, 2 * kFixedOne, true}, Case{19, 19, kFixedOne / 2, false}})
        EXPECT_EQ(IsLeverActive(c, {c.v + Pt(t.dv), c.h + Pt(t.dh)}, t.scale), t.active) << t.dh << "," << t.dv;
    struct Angle {
        double dh, dv;
        int degrees;
    };
    for (const Angle t : {Angle{20, 0, 0}, Angle{0, -20, 90}, Angle{-20, 0, 180}, Angle{0, 20, -90}, Angle{20, -20, 45}})
        EXPECT_EQ(LeverAngle(c, {c.v + Pt(t.dv), c.h + Pt(t.dh)}), IntToFixed(t.degrees)) << t.dh << "," << t.dv;
}

TEST_F(ItemToolsTest, ShiftTurnsToTheNearestFortyFiveDegreesAndARefusedAngleStopsAtTheLastValidOne) {
    ItemRecord* box = AddBox(spread, kItemPlain, OnPage(200, 200, 300, 250));
    ItemRecord* scratch = CopyItemRecord(box);
    ASSERT_NE(scratch, nullptr);
    SaveItemGeometry(scratch, true);
    PlacementCheck check;
    BeginPlacementCheck(scratch, kPlacementMove, &check, nullptr);
    const Fixed v = page.top + Pt(225), h = page.left + Pt(250);
    struct Case {
        double asked;
        std::uint16_t modifiers;
        double given;
    };
    for (const Case t : {Case{100, kModifierShift, 90}, Case{112.5, kModifierShift, 135}, Case{-30, kModifierShift, -45},
                         Case{200, kModifierShift, 180}, Case{33, 0, 33}}) {
        const Fixed a = FindAllowedAngle(Pt(t.asked), v, h, 0, &check, t.modifiers);
        EXPECT_EQ(a, Pt(t.given)) << t.asked;
        EXPECT_EQ(GetItemEffectiveAngle(scratch), a) << "the scratch item stands at the answer";
    }
    RotateItemAboutPoint(scratch, 0, v, h, true);
    EndPlacementCheck(&check);
    DisposeItemCopy();
    FreeItemGeometrySnapshot();

    // A long bar 20 points below the pasteboard's top edge turns about its
    // centre only until its corner reaches the edge.
    BeginPlacementCheck(box, kPlacementMove, &check, nullptr);
    const Fixed edge = check.limitRect.top;
    EndPlacementCheck(&check);
    box->geometry.box = {edge + Pt(20), page.left + Pt(100), edge + Pt(30), page.left + Pt(300)};
    InvalidateItemCaches(box, 0x0180);
    scratch = CopyItemRecord(box);
    SaveItemGeometry(scratch, true);
    BeginPlacementCheck(scratch, kPlacementMove, &check, nullptr);
    const Fixed cv = edge + Pt(25), ch = page.left + Pt(200);
    const Fixed stop = FindAllowedAngle(Pt(30), cv, ch, 0, &check, 0);
    EXPECT_GT(stop, Pt(5));
    EXPECT_LT(stop, Pt(20));
    RotateItemAboutPoint(scratch, stop, cv, ch, true);
    EXPECT_EQ(CheckItemPlacement(scratch, &check, true), 0) << "the answer is allowed";
    RotateItemAboutPoint(scratch, stop + 2, cv, ch, true);
    EXPECT_NE(CheckItemPlacement(scratch, &check, true), 0) << "and a little further is not";
    // With Shift it stays at the present angle: 45 degrees is refused.
    RotateItemAboutPoint(scratch, 0, cv, ch, true);
    EXPECT_EQ(FindAllowedAngle(Pt(40), cv, ch, 0, &check, kModifierShift), 0);
    EndPlacementCheck(&check);
}

TEST_F(ItemToolsTest, ANewBoxDrawnLeftOfThePressTurnsOverButNotAtThePasteboardEdge) {
    // A text box: its insets give it a size below which it cannot shrink.
    ItemRecord* record = AllocItemRecord(kItemTextBox, true);
    ASSERT_NE(record, nullptr);
    record->kind = kItemTextBox;
    TextBoxRecord* box = AsTextBox(record);
    box->shape = kShapeRectangle;
    box->columnCount = 1;
    for (Fixed& inset : box->textInsets) inset = Pt(1);
    box->spread = RefOf(spread);
    PlacementCheck check;
    BeginPlacementCheck(box, kPlacementResize, &check, nullptr);
    const FixedRect limit = check.limitRect;
    struct Case {
        Fixed left;           // the press point's horizontal position
        std::int16_t handle;  // the dragged handle after the pointer went left
    };
    for (const Case c : {Case{page.left + Pt(200), 6}, Case{limit.left, 8}}) {
        const Fixed top = page.top + Pt(200);
        box->geometry.box = {top, c.left, top + Pt(10), c.left + Pt(10)};
        InvalidateItemCaches(box, 0x0180);
        SaveItemGeometry(box, true);
        HandleHitRecord hit{};
        InitTrackRecord(&hit);
        MakeBoxHandleHit(&hit, box, 8);
        FlipNewBoxHandle({top + Pt(5), c.left - Pt(50)}, &hit, &check);
        EXPECT_EQ(hit.pointIndex, c.handle);
        if (c.handle == 6) EXPECT_EQ(box->geometry.box.right, c.left) << "the box turned over to the left of the press";
        else EXPECT_EQ(box->geometry.box.left, c.left) << "at the edge the box stays on its side";
        FreeItemGeometrySnapshot();
    }
    EndPlacementCheck(&check);
    FreeItemRecord(box);
}

TEST_F(ItemToolsTest, ALineTurnsAboutTheCentreToTheAngleShiftGives) {
    ItemRecord* line = AddLine(page.top + Pt(200), page.left + Pt(100), page.left + Pt(200));
    ItemRecord* scratch = CopyItemRecord(line);
    ASSERT_NE(scratch, nullptr);
    SaveItemGeometry(scratch, true);
    PlacementCheck check;
    BeginPlacementCheck(scratch, kPlacementMove, &check, nullptr);
    const Fixed v = page.top + Pt(200), h = page.left + Pt(150);
    EXPECT_EQ(FindAllowedAngle(Pt(100), v, h, 0, &check, kModifierShift), Pt(90));
    // The ends stay; the line's turn stands upright through its transform.
    FixedRect bounds;
    GetItemGeometryBounds(scratch, &bounds);
    EXPECT_NEAR(bounds.bottom - bounds.top, Pt(100), Pt(0.5)) << "the line stands upright, as long as before";
    EXPECT_LT(bounds.right - bounds.left, Pt(2));
    EXPECT_NEAR((bounds.left + bounds.right) / 2, h, Pt(0.5));
    EndPlacementCheck(&check);
}

}  // namespace

// Content clicks on the headless display: a Content-tool press that selects
// a picture box leaves the picture where it is and starts the box's
// double-click time, a press on one of its handles is the handle's alone,
// an Alt press on a point of the current item drags the point, and each
// document keeps its own Linking-tool outline, which steps on the clock
// the events are timed by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../../callback_subscriber.h"
#include "../../model/view_window_fixture.h"
#include "editing/bezier_drawing.h"
#include "editing/picture_move.h"
#include "editing/ruler_guides.h"
#include "editing/text_undo.h"
#include "geometry/items/view_scale.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/marching_outline.h"
#include "model/page_operations.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/table_grid.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "pictures/picture_placement.h"
#include "platform/resource_manager.h"
#include "shell/command_dispatch.h"
#include "shell/content_click.h"
#include "shell/cursor_choice.h"
#include "shell/message_loop.h"
#include "shell/mouse_location.h"
#include "shell/tools.h"
#include "system/controls/dialog.h"
#include "system/module/module.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "tests/program_resources.h"
#include "text/text_chain.h"
#include "text/undo_record.h"
#include "ui/busy_cursor.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/menu_utilities.h"
#include "ui/pending_error.h"

namespace {

std::vector<std::uint8_t> GreyDib(int width, int height) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    std::vector<std::uint8_t> dib(40 + static_cast<std::size_t>(rowBytes * height), 0x80);
    std::memset(dib.data(), 0, 40);
    const std::int32_t fields[] = {40, width, height};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    return dib;
}

class ContentClickTest : public ViewWindowTest {
protected:
    void SetUp() override {
        OpenView("ContentClickWindow", 400, 400);
        if (HasFatalFailure()) return;
        SetSpreadOrigin(1);
        // A 200-point box holding a 40 by 30 picture at its top left.
        box = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(100), pageLeft + Pt(100), Pt(300), pageLeft + Pt(300)}));
        const std::vector<std::uint8_t> dib = GreyDib(40, 30);
        box->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
        PictureFileRecordHead head{};
        head.fileType = kPictureTypeBmp;
        head.boundsBottom = IntToFixed(30);
        head.boundsRight = IntToFixed(40);
        box->pictureRecord = NewPictureFileRecord(head, "/nowhere/grey.bmp");
        ResetPictureFieldsForImport(box);
        CurrentTool = kToolContent;
        PictureLastClickTime = 0;
        ArmedPictureMovesPreference = false;
        PrepareUndo(kUndoTyping);
        Drain();
    }
    void TearDown() override {
        PrepareUndo(0);
        GetCurrentEvent() = QueueEventRecord{};
        PictureLastClickTime = 0;
        CurrentTool = kToolItem;
        CloseView();
    }
    // A press of the tool (with the modifier keys) at (h, v) of the view,
    // dragged by (dh, dv) and released, `after` ticks after the one before;
    // the press passes the message loop, which times it.
    void Press(int h, int v, int dh, int dv, std::uint32_t after, std::int16_t tool = kToolContent,
               std::uint16_t modifiers = 0) {
        sys::AdvanceManualClock((after * 50 + 2) / 3);
        sys::QueuedMessage message;
        message.time = sys::GetTickCount();
        RouteQueuedMessage(message);
        ModifierWord() = modifiers;
        QueueEventRecord& event = GetCurrentEvent();
        event = QueueEventRecord{};
        event.message = 513;
        event.window = window;
        event.h = std::int16_t(h);
        event.v = std::int16_t(v);
        event.time = message.time;
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {h, v});
        if (dh || dv) {
            sys::InjectMouseMove({h + dh / 2, v + dv / 2});
            sys::InjectMouseMove({h + dh, v + dv});
        }
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {h + dh, v + dv});
        ASSERT_TRUE(LocateSpreadUnderMouse(false));
        SetSpreadOrigin(static_cast<std::int16_t>(MousePageLocation.spreadIndex));
        HandleContentClick(tool);
        ModifierWord() = 0;
        ResetViewOrigin();
        SetSpreadOrigin(1);
        Drain();  // what the press left of the mouse's messages
    }
    // A view pixel of the box: its middle, or its bottom-right corner.
    ShortPoint BoxPixel(bool corner) {
        ShortRect r;
        GetItemScreenRect(box, &r, false, 0);
        ShortPoint origin;
        GetSpreadOrigin(1, &origin);
        if (corner) return {std::int16_t(r.right + origin.h), std::int16_t(r.bottom + origin.v)};
        return {std::int16_t((r.left + r.right) / 2 + origin.h), std::int16_t((r.top + r.bottom) / 2 + origin.v)};
    }
    // The view pixel of a point of the first spread.
    static ShortPoint ViewPixel(FixedPoint p) {
        SetSpreadOrigin(1);
        const FixedPoint view = ScalePointToView(p.v, p.h);
        ShortPoint q{std::int16_t(FixedRoundToInt(view.h)), std::int16_t(FixedRoundToInt(view.v))};
        PortPointToScreen(&q);
        return q;
    }
    FixedPoint Offsets() const {
        return {GetPictureField(box, picture_fields::kOffsetV), GetPictureField(box, picture_fields::kOffsetH)};
    }
    PictureBoxRecord* box = nullptr;
};

TEST_F(ContentClickTest, APressThatSelectsAPictureBoxOnlyStartsItsDoubleClickTime) {
    const std::uint32_t limit = MillisecondsToTicks(sys::GetDoubleClickTime());
    const FixedPoint start = Offsets();
    const ShortPoint in = BoxPixel(false);
    Press(in.h, in.v, 30, 20, 1000);
    ASSERT_EQ(CurrentItem, box);
    EXPECT_EQ(Offsets(), start) << "the press that selects does not move the picture";
    EXPECT_EQ(PictureLastClickTime, GetCurrentEventTicks64());
    // Soon after, the press is the second of a double click: nothing moves.
    Press(in.h, in.v, 30, 20, limit / 2);
    EXPECT_EQ(Offsets(), start) << "a double click";
    // Once the time is over, a press on the selected box moves its picture.
    Press(in.h, in.v, 30, 20, limit + 1);
    EXPECT_NE(Offsets(), start);
    EXPECT_EQ(UndoState.recorded, kUndoItemChange);
}

// The second press of a double click on a box holding an embedded object
// would open the object; with none to open here it changes nothing: the
// picture stays, Undo keeps what it had, no error is left to show and the
// document is not marked changed.
TEST_F(ContentClickTest, ADoubleClickOnAnEmbeddedObjectOpensNothingAndChangesNothing) {
    box->embeddedObject = 1;
    const std::uint32_t limit = MillisecondsToTicks(sys::GetDoubleClickTime());
    const FixedPoint start = Offsets();
    const ShortPoint in = BoxPixel(false);
    Press(in.h, in.v, 0, 0, 1000);
    ASSERT_EQ(CurrentItem, box);
    CurrentDocument->changeFlags = 0;
    Press(in.h, in.v, 30, 20, limit / 2);
    EXPECT_EQ(CurrentItem, box);
    EXPECT_EQ(Offsets(), start);
    EXPECT_EQ(UndoState.recorded, kUndoTyping);
    EXPECT_EQ(GetPendingErrorPriority(), kNoPendingError);
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
    const sys::WindowHandle active = sys::GetActiveWindow();
    EXPECT_FALSE(active && sys::IsDialogWindow(active)) << "no alert";
}

TEST_F(ContentClickTest, APressOnAHandleOfTheSelectedPictureBoxIsTheHandlesAlone) {
    SelectItem(box);
    Drain();
    const FixedPoint start = Offsets();
    // The bottom-right handle, dragged outwards.
    const ShortPoint corner = BoxPixel(true);
    Press(corner.h, corner.v, 20, 20, 1000);
    ASSERT_EQ(CurrentItem, box);
    EXPECT_GT(box->geometry.box.right, pageLeft + Pt(300)) << "the handle's drag made the box wider";
    EXPECT_EQ(Offsets(), start);
    EXPECT_EQ(PictureLastClickTime, 0u) << "the handle's press is no first click on the picture";
}

// Alt zooms, except on a point of the current item: there the press is the
// point's, with either tool.
TEST_F(ContentClickTest, AnAltPressOnAPointOfTheCurrentItemDragsThePoint) {
    CurrentDocument->settings.hitBytes[0] = 3;
    CurrentDocument->settings.editFlags |= 0x0020;  // editing shapes
    for (const std::int16_t tool : {kToolItem, kToolContent}) {
        SCOPED_TRACE(tool);
        ItemRecord* polygon = AddPathBox(spread, {Pt(20), pageLeft + Pt(20), Pt(80), pageLeft + Pt(80)});
        SelectItem(polygon);
        CurrentTool = tool;
        Drain();
        const FixedPoint corner = PathGetPoint(polygon->geometry.path, 0, 0);
        const ShortPoint at = ViewPixel(corner);
        const Fixed scale = CurrentDocument->settings.viewScale;
        Press(at.h, at.v, 15, 10, 1000, tool, kModifierAlt);
        EXPECT_EQ(CurrentDocument->settings.viewScale, scale) << "no zoom";
        EXPECT_EQ(CurrentItem, polygon);
        EXPECT_NE(PathGetPoint(polygon->geometry.path, 0, 0), corner) << "the point followed the drag";
        // Away from the item's points Alt is the zoom's: nothing is dragged.
        const FixedPoint moved = PathGetPoint(polygon->geometry.path, 0, 0);
        const FixedRect bounds = polygon->geometry.box;
        Press(at.h + 200, at.v + 150, 15, 10, 1000, tool, kModifierAlt);
        EXPECT_EQ(PathGetPoint(polygon->geometry.path, 0, 0), moved);
        EXPECT_EQ(polygon->geometry.box, bounds);
        SelectItem(nullptr);
    }
}

// Alt on a point of a member of a multiple selection drags the point, as on
// a point of a single current item.
TEST_F(ContentClickTest, AltOnAPointOfAMemberOfTheSelectionDragsThePoint) {
    CurrentDocument->settings.hitBytes[0] = 3;
    CurrentDocument->settings.editFlags |= 0x0020;  // editing shapes
    ItemRecord* a = AddPathBox(spread, {Pt(20), pageLeft + Pt(20), Pt(80), pageLeft + Pt(80)});
    ItemRecord* b = AddPathBox(spread, {Pt(20), pageLeft + Pt(120), Pt(80), pageLeft + Pt(180)});
    SelectItem(a);
    AddToSelection(b);
    ASSERT_NE(CurrentItem, nullptr);
    ASSERT_EQ(CurrentItem->kind, kItemGroup);
    CurrentTool = kToolItem;
    Drain();
    const FixedPoint corner = PathGetPoint(b->geometry.path, 0, 0);
    const ShortPoint at = ViewPixel(corner);
    Press(at.h, at.v, 15, 10, 1000, kToolItem, kModifierAlt);
    EXPECT_NE(PathGetPoint(b->geometry.path, 0, 0), corner) << "the member's point followed the drag";

    SelectItem(nullptr);
}

TEST_F(ContentClickTest, EachDocumentKeepsItsOwnLinkingOutline) {
    const std::int16_t first = CurrentDocumentSlot;
    ItemRecord* a = AddBox(spread, kItemTextBox, {Pt(10), pageLeft + Pt(10), Pt(60), pageLeft + Pt(60)});
    const std::int16_t second = NewDocument(false);
    ASSERT_GE(second, 0);
    SetCurrentDocument(second);
    EXPECT_EQ(GetMarchingOutlineItem(), nullptr) << "a new document outlines nothing";
    EXPECT_EQ(GetMarchingOutlinePage(), 0);
    EXPECT_EQ(GetMarchingOutlineSpread(), 0);

    SetCurrentDocument(first);
    SetMarchingOutlineTarget(a, 0, 1, ShortRect{0, 0, 0, 0});
    CurrentDocument->documentFlags |= kWindowFlagMarchingOutline;
    // The other document outlines the automatic text box of its second page.
    SetCurrentDocument(second);
    EXPECT_EQ(GetMarchingOutlineItem(), nullptr) << "the first document's box is not outlined here";
    SetMarchingOutlineTarget(nullptr, 1, 1, ShortRect{10, 10, 40, 40});
    CurrentDocument->documentFlags |= kWindowFlagMarchingOutline;

    SetCurrentDocument(first);
    EXPECT_EQ(GetMarchingOutlineItem(), a) << "a link here still starts from its own box";
    EXPECT_EQ(GetMarchingOutlinePage(), 0);
    SetCurrentDocument(second);
    EXPECT_EQ(GetMarchingOutlineItem(), nullptr);
    EXPECT_EQ(GetMarchingOutlinePage(), 1);
    EXPECT_EQ(GetMarchingOutlineSpread(), 1);
    SetCurrentDocument(first);
}

// The outline steps once at least two ticks have passed since its last
// step, by the clock the events are timed by.
TEST_F(ContentClickTest, TheMarchingOutlineStepsEveryTwoTicksOfTheEventClock) {
    ItemRecord* a = AddBox(spread, kItemTextBox, {Pt(10), pageLeft + Pt(10), Pt(60), pageLeft + Pt(60)});
    SetMarchingOutlineTarget(a, 0, 1, ShortRect{0, 0, 0, 0});
    CurrentDocument->documentFlags |= kWindowFlagMarchingOutline;
    // On a whole tick (50 ms are 3 ticks), so that 17 ms later is one tick on.
    sys::AdvanceManualClock(static_cast<std::uint32_t>(50 - sys::GetTickCount64() % 50));
    DrawMarchingOutline(true, false, a);
    EXPECT_EQ(GetMarchingPhase(), 1);
    DrawMarchingOutline(true, true, a);
    EXPECT_EQ(GetMarchingPhase(), 3) << "the first step comes at once";
    const std::int16_t expected[] = {3, 5, 5, 7, 7, 1};
    for (const std::int16_t phase : expected) {
        sys::AdvanceManualClock(17);  // one tick
        DrawMarchingOutline(true, true, a);
        EXPECT_EQ(GetMarchingPhase(), phase);
    }
    DrawMarchingOutline(false, false, a);
    CurrentDocument->documentFlags = static_cast<std::uint16_t>(CurrentDocument->documentFlags & ~kWindowFlagMarchingOutline);
}

int gModifyRuns = 0;
std::vector<std::int16_t> gCursorIds;

// Presses of the Item tool (and of a creating tool) on plain boxes, with an
// Item menu whose Modify counts the double clicks.
class SelectingPressTest : public ContentClickTest {
protected:
    void SetUp() override {
        ContentClickTest::SetUp();
        if (HasFatalFailure()) return;
        bar = sys::NewMenuBar();
        sys::MenuHandle item = sys::NewPopupMenu();
        sys::AppendMenuItem(item, sys::kMenuString, kCommandModifyItem, "&Modify...");
        sys::AppendMenuItem(bar, sys::kMenuPopup, item, "&Item");
        SetMainMenuBar(bar);
        RegisterCommandHandler(kCommandModifyItem, kCommandModifyItem, [](std::uint16_t, CommandOutcome*) { gModifyRuns++; },
                               false, false);
        gModifyRuns = 0;
        HandleItemDoubleClick(true);
        CurrentTool = kToolItem;
        // Two 50-point boxes a point apart, left of the picture box.
        left = AddBox(spread, kItemPlain, {Pt(20), pageLeft + Pt(20), Pt(70), pageLeft + Pt(70)});
        right = AddBox(spread, kItemPlain, {Pt(20), pageLeft + Pt(71), Pt(70), pageLeft + Pt(121)});
        Drain();
    }
    void TearDown() override {
        HandleItemDoubleClick(true);
        test_callbacks::StopHost();
        SetMainMenuBar(0);
        sys::DestroyMenu(bar);
        ContentClickTest::TearDown();
    }
    static ShortPoint PixelOf(const ItemRecord* item, double h, double v) {
        return ViewPixel({item->geometry.box.top + Pt(v), item->geometry.box.left + Pt(h)});
    }
    sys::MenuHandle bar = 0;
    ItemRecord* left = nullptr;
    ItemRecord* right = nullptr;
};

// A press that selects may be the second of a double click begun on a
// neighbour; a press that dragged what it selected begins none.
TEST_F(SelectingPressTest, APressThatSelectsCompletesADoubleClickUnlessTheFirstDragged) {
    const std::uint32_t soon = MillisecondsToTicks(sys::GetDoubleClickTime()) / 4;
    // The left box's right edge, then the right box's left edge: a pixel or two apart.
    const ShortPoint a = PixelOf(left, 49, 10), b = PixelOf(right, 0.4, 10);
    ASSERT_LT(std::abs(b.h - a.h), sys::GetSystemMetric(sys::kMetricDoubleClickWidth));
    Press(a.h, a.v, 0, 0, 1000, kToolItem);
    ASSERT_EQ(CurrentItem, left);
    Press(b.h, b.v, 0, 0, soon, kToolItem);
    EXPECT_EQ(CurrentItem, right);
    EXPECT_EQ(gModifyRuns, 1) << "the second press opened Item > Modify for the box it selected";

    // Selected and dragged at once: the press after it is a first click.
    SelectItem(nullptr);
    gModifyRuns = 0;
    const FixedRect before = left->geometry.box;
    const ShortPoint in = PixelOf(left, 25, 25);
    Press(in.h, in.v, 0, 30, 1000, kToolItem);
    ASSERT_EQ(CurrentItem, left);
    ASSERT_NE(left->geometry.box, before) << "the press dragged the box";
    const ShortPoint moved = PixelOf(left, 25, 25);
    Press(moved.h, moved.v, 0, 0, soon, kToolItem);
    EXPECT_EQ(gModifyRuns, 0) << "a drag is no first click";
    Press(moved.h, moved.v, 0, 0, soon, kToolItem);
    EXPECT_EQ(gModifyRuns, 1) << "two clicks on the selection are a double click";
}

// A selected group takes any press of the Content tool as a possible double click.
TEST_F(SelectingPressTest, ASelectedGroupGetsItsDoubleClickUnderTheContentTool) {
    GroupRecord* group = MakePermanentGroup(spread, {left, right});
    SelectItem(group);
    CurrentTool = kToolContent;
    Drain();
    const std::uint32_t soon = MillisecondsToTicks(sys::GetDoubleClickTime()) / 4;
    const ShortPoint in = PixelOf(left, 25, 25);
    Press(in.h, in.v, 0, 0, 1000, kToolContent);
    EXPECT_EQ(CurrentItem, group);
    EXPECT_EQ(gModifyRuns, 0);
    Press(in.h, in.v, 0, 0, soon, kToolContent);
    EXPECT_EQ(gModifyRuns, 1);
    EXPECT_EQ(CurrentItem, group);
}

// A press that selects a box on one of its handles reshapes it only once
// the mouse moves the double-click distance.
TEST_F(SelectingPressTest, AHandleOfTheBoxAPressSelectsMovesOnlyOnceDragged) {
    const int width = sys::GetSystemMetric(sys::kMetricDoubleClickWidth);
    ASSERT_GT(width, 1);
    const FixedRect before = left->geometry.box;
    const ShortPoint corner = PixelOf(left, 49.5, 49.5);  // on the bottom-right handle, inside the box
    Press(corner.h, corner.v, width - 1, 0, 1000, kToolItem);
    ASSERT_EQ(CurrentItem, left);
    EXPECT_EQ(left->geometry.box, before) << "a click on the handle that does not become a drag";
    SelectItem(nullptr);
    Drain();
    Press(corner.h, corner.v, 20, 20, 1000, kToolItem);
    ASSERT_EQ(CurrentItem, left);
    EXPECT_GT(left->geometry.box.right, before.right) << "dragged, the handle reshapes";
    EXPECT_EQ(left->geometry.box.left, before.left);
}

// The Item tool shows what a press on an item may do with it.
TEST_F(SelectingPressTest, TheItemToolsPressSetsTheCursorOfTheItemItSelects) {
    test_callbacks::Listen({kCallbackCursorRequest}, [](std::int16_t, void* record) {
        gCursorIds.push_back(static_cast<CursorRequestRecord*>(record)->cursorId);
    });
    right->flags |= kItemFlagLocked;
    for (const auto& [item, cursor] : {std::pair{left, kCursorMove}, std::pair{right, kCursorLocked}}) {
        SelectItem(nullptr);
        Drain();
        gCursorIds.clear();
        const ShortPoint in = PixelOf(item, 25, 25);
        Press(in.h, in.v, 0, 0, 1000, kToolItem);
        EXPECT_EQ(CurrentItem, item);
        EXPECT_NE(std::find(gCursorIds.begin(), gCursorIds.end(), cursor), gCursorIds.end()) << cursor;
    }
}

// A box handle of the current item takes the press before anything else
// does: with Control alone (which otherwise selects through the items) the
// box is reshaped, not moved; with a creating tool no new item is begun.
TEST_F(SelectingPressTest, ABoxHandleOfTheCurrentItemTakesThePress) {
    struct Case {
        std::int16_t tool;
        std::uint16_t modifiers;
    };
    for (const Case c : {Case{kToolItem, kModifierControl}, Case{kToolRectanglePictureBox, 0}}) {
        SelectItem(left);
        Drain();
        const FixedRect before = left->geometry.box;
        const ShortPoint corner = PixelOf(left, 49.5, 49.5);
        Press(corner.h, corner.v, 20, 20, 1000, c.tool, c.modifiers);
        EXPECT_EQ(CurrentItem, left) << c.tool;
        EXPECT_GT(left->geometry.box.right, before.right) << c.tool;
        EXPECT_EQ(left->geometry.box.left, before.left) << c.tool << ": the handle's press, not the item's drag";
        EXPECT_EQ(left->geometry.box.top, before.top) << c.tool;
        left->geometry.box = before;
    }
}

// The Rotation tool turns the current item, with Shift in 45-degree steps
// (Shift does not take the item from the selection, and with nothing
// selected the press selects the item and turns it); a locked item stays.
TEST_F(SelectingPressTest, TheRotationToolTurnsInStepsWithShiftAndLeavesALockedItem) {
    struct Case {
        ItemRecord* item;
        bool selected;
        std::uint16_t modifiers;
        bool locked;
        Fixed angle;
    };
    for (const Case c : {Case{left, true, 0, true, 0}, Case{left, true, kModifierShift, false, IntToFixed(45)},
                         Case{right, false, kModifierShift, false, IntToFixed(45)}}) {
        SCOPED_TRACE(c.selected ? "selected" : "not selected");
        c.item->flags = c.locked ? std::uint16_t(c.item->flags | kItemFlagLocked) : std::uint16_t(c.item->flags & ~kItemFlagLocked);
        SelectItem(c.selected ? c.item : nullptr);
        CurrentTool = kToolRotation;
        Drain();
        const ShortPoint in = PixelOf(c.item, 25, 25);
        // The turn follows the keys held while the lever moves.
        if (c.modifiers) sys::InjectKey(sys::kKeyShift, true);
        Press(in.h, in.v, 40, -36, 1000, kToolRotation, c.modifiers);
        if (c.modifiers) sys::InjectKey(sys::kKeyShift, false);
        ASSERT_EQ(CurrentItem, c.item) << c.modifiers;
        EXPECT_EQ(GetItemEffectiveAngle(c.item), c.angle) << c.modifiers;
    }
}

}  // namespace

namespace {

// The Linking and Unlinking tools leave a handle of the current box to the
// handle: the box is reshaped, no link is begun or cut.
TEST_F(SelectingPressTest, TheLinkingToolsLeaveAHandleOfTheCurrentBoxToTheHandle) {
    ItemRecord* text = AddBox(spread, kItemTextBox, {Pt(100), pageLeft + Pt(20), Pt(150), pageLeft + Pt(70)});
    for (const std::int16_t tool : {kToolLinking, kToolUnlinking}) {
        SCOPED_TRACE(tool);
        SelectItem(text);
        CurrentTool = tool;
        Drain();
        const FixedRect before = text->geometry.box;
        const ShortPoint corner = PixelOf(text, 49.5, 49.5);
        Press(corner.h, corner.v, 20, 20, 1000, tool);
        EXPECT_EQ(CurrentItem, text);
        EXPECT_GT(text->geometry.box.right, before.right) << "the handle's drag made the box wider";
        EXPECT_EQ(text->geometry.box.left, before.left);
        EXPECT_EQ(CurrentDocument->documentFlags & kWindowFlagMarchingOutline, 0) << "no link begun";
        text->geometry.box = before;
    }
}

// With a linking tool chosen, Control makes the press the Item tool's, but
// a handle of the box it selects is not the handle's: the box moves whole.
TEST_F(SelectingPressTest, AControlPressOfALinkingToolOnANewBoxsHandleMovesTheBox) {
    ItemRecord* text = AddBox(spread, kItemTextBox, {Pt(100), pageLeft + Pt(20), Pt(150), pageLeft + Pt(70)});
    for (const std::int16_t tool : {kToolLinking, kToolUnlinking}) {
        SCOPED_TRACE(tool);
        SelectItem(nullptr);
        CurrentTool = tool;
        Drain();
        const FixedRect before = text->geometry.box;
        const ShortPoint corner = PixelOf(text, 49.5, 49.5);
        Press(corner.h, corner.v, 20, 20, 1000, tool, kModifierControl);
        ASSERT_EQ(CurrentItem, text);
        EXPECT_GT(text->geometry.box.left, before.left) << "the whole box moved";
        EXPECT_EQ(text->geometry.box.right - text->geometry.box.left, before.right - before.left);
        EXPECT_EQ(text->geometry.box.bottom - text->geometry.box.top, before.bottom - before.top);
        text->geometry.box = before;
    }
}

// An anchored item is not held fast by the Item tool: a press that drags
// it is no first click of a double click.
TEST_F(SelectingPressTest, AnAnchoredItemsDraggedPressBeginsNoDoubleClick) {
    const std::uint32_t soon = MillisecondsToTicks(sys::GetDoubleClickTime()) / 4;
    left->anchorId = 1;
    const FixedRect before = left->geometry.box;
    const ShortPoint in = PixelOf(left, 25, 25);
    Press(in.h, in.v, 0, 30, 1000, kToolItem);
    ASSERT_EQ(CurrentItem, left);
    EXPECT_EQ(left->geometry.box, before) << "an anchored item moves only with its text";
    Press(in.h, in.v, 0, 0, soon, kToolItem);
    EXPECT_EQ(gModifyRuns, 0) << "the drag was no first click";
    Press(in.h, in.v, 0, 0, soon, kToolItem);
    EXPECT_EQ(gModifyRuns, 1) << "two clicks on it are a double click";
    left->anchorId = 0;
}

// Control on a group's member selects the whole group and only moves it:
// that press is never a first click of a double click.
TEST_F(SelectingPressTest, AControlPressThatTakesTheGroupAsksNoDoubleClick) {
    const std::uint32_t soon = MillisecondsToTicks(sys::GetDoubleClickTime()) / 4;
    GroupRecord* group = MakePermanentGroup(spread, {left, right});
    Drain();
    const ShortPoint in = PixelOf(left, 25, 25);
    Press(in.h, in.v, 0, 0, 1000, kToolItem, kModifierControl);
    ASSERT_EQ(CurrentItem, group);
    Press(in.h, in.v, 0, 0, soon, kToolItem, kModifierControl);
    EXPECT_EQ(gModifyRuns, 0) << "the press that took the group began no double click";
    EXPECT_EQ(CurrentItem, group);
    Press(in.h, in.v, 0, 0, soon, kToolItem, kModifierControl);
    EXPECT_EQ(gModifyRuns, 1);
}

std::vector<Fixed> VerticalGuidesOfFirstPage(std::int16_t spreadIndex = 1) {
    std::vector<Fixed> out;
    const Handle list = GetPageEntry(GetSpreadByIndex(spreadIndex), 0)->guides;
    if (list == kNoHandle) return out;
    GuideListHeader header;
    std::memcpy(&header, DerefHandle(list), sizeof header);
    for (std::int16_t i = 0; i < header.verticalCount; i++) {
        GuideRecord guide;
        std::memcpy(&guide, DerefHandleAs<std::uint8_t>(list) + sizeof header + i * sizeof guide, sizeof guide);
        out.push_back(guide.position);
    }
    return out;
}

// A guide in front that crosses a handle of the current item leaves the
// press to the handle; over an item that is not current it takes the drag.
TEST_F(SelectingPressTest, AHandleOfTheCurrentItemTakesThePressFromAGuideInFront) {
    CurrentDocument->settings.preferenceFlags |= kPreferenceGuidesInFront;
    CurrentDocument->settings.displayFlags |= kViewGuidesShown;
    // Guides are tracked in the document's own port of the window.
    GraphicsPort* const drawing = CurrentPort();
    ASSERT_NE(OpenDocumentPort(CurrentDocumentSlot, window), nullptr);
    SetCurrentPort(drawing);
    // On the pixel column of the press (the corner pixel rounds outwards).
    const Fixed edge = left->geometry.box.right + Pt(1);
    GuideRecord guide{};
    guide.position = edge;
    AddRulerGuide(kGuideVertical, GetSpreadByIndex(1), 0, guide);
    ASSERT_EQ(VerticalGuidesOfFirstPage(), std::vector<Fixed>{edge});
    const FixedRect before = left->geometry.box;
    const ShortPoint corner = PixelOf(left, 49.5, 49.5);  // the guide over the bottom-right handle

    SelectItem(left);
    Drain();
    Press(corner.h, corner.v, 20, 20, 1000, kToolItem);
    EXPECT_EQ(VerticalGuidesOfFirstPage(), std::vector<Fixed>{edge}) << "the guide stayed";
    EXPECT_GT(left->geometry.box.right, before.right) << "the handle's drag made the box wider";
    EXPECT_EQ(left->geometry.box.left, before.left);

    left->geometry.box = before;
    SelectItem(nullptr);
    Drain();
    Press(corner.h, corner.v, 20, 20, 1000, kToolItem);
    EXPECT_EQ(left->geometry.box, before);
    const std::vector<Fixed> moved = VerticalGuidesOfFirstPage();
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_GT(moved[0], edge) << "with no handle under it the guide took the drag";
    CloseDocumentPort(CurrentDocumentSlot);
    SetCurrentPort(drawing);
}

int gTextPresses = 0;

// A handle of the current item is the handle's before anything else the
// tool does with the press: the Content tool's text of the box, the Rotation
// tool's turn (it reaches handles only with Control, here with Shift and
// Alt too, which neither zoom nor extend the selection).
TEST_F(SelectingPressTest, AHandleOfTheCurrentItemComesBeforeItsTextAndItsRotation) {
    TextBoxRecord* story = AddStoryBox(spread, {Pt(150), pageLeft + Pt(20), Pt(200), pageLeft + Pt(70)});
    struct Case {
        std::int16_t tool;
        ItemRecord* item;
        std::uint16_t modifiers;
    };
    const TextPressHandler saved = GetTextPressHandler();
    SetTextPressHandler([](bool) { gTextPresses++; });
    for (const Case c : {Case{kToolContent, story, 0}, Case{kToolRotation, left, kModifierShift | kModifierControl | kModifierAlt}}) {
        SCOPED_TRACE(c.tool);
        gTextPresses = 0;
        SelectItem(c.item);
        CurrentTool = c.tool;
        Drain();
        const FixedRect before = c.item->geometry.box;
        const ShortPoint corner = PixelOf(c.item, 49.5, 49.5);  // on the bottom-right handle, inside the box
        Press(corner.h, corner.v, 20, 20, 1000, c.tool, c.modifiers);
        EXPECT_EQ(CurrentItem, c.item);
        EXPECT_GT(c.item->geometry.box.right, before.right) << "the handle's drag made the box wider";
        EXPECT_EQ(c.item->geometry.box.left, before.left);
        EXPECT_EQ(GetItemEffectiveAngle(c.item), 0) << "not turned";
        EXPECT_EQ(gTextPresses, 0) << "no text selection";
        c.item->geometry.box = before;
    }
    SetTextPressHandler(saved);
}

// The Content tool's press that selects a line moves it once dragged, with
// the wait of an item drag: held past the delay it enters Live Refresh.
TEST_F(SelectingPressTest, AContentToolPressThatSelectsALineDragsItAsAnItemDrag) {
    constexpr std::int16_t kCursorLiveRefreshDrag = 45;
    ASSERT_TRUE(test_resources::ReopenProgramResources());
    ASSERT_TRUE(LoadApplicationPreferences());
    ApplicationPreferences* preferences = GetApplicationPreferences();
    preferences->dragDelay = 0;  // every press is held long enough at once
    preferences->flags30 |= kAppFlagsLiveRefresh;
    test_callbacks::Listen({kCallbackCursorRequest}, [](std::int16_t, void* record) {
        gCursorIds.push_back(static_cast<CursorRequestRecord*>(record)->cursorId);
    });
    ItemRecord* line = AddBox(spread, kItemPlain, {Pt(250), pageLeft + Pt(20), Pt(320), pageLeft + Pt(90)});
    line->shape = kShapeLine;
    line->frameWidth = Pt(2);
    line->geometry.ends[0] = {Pt(250), pageLeft + Pt(20)};
    line->geometry.ends[1] = {Pt(320), pageLeft + Pt(90)};
    InvalidateItemCaches(line, kChangeAll);
    SelectItem(nullptr);
    CurrentTool = kToolContent;
    Drain();
    gCursorIds.clear();
    const FixedPoint start = line->geometry.ends[0];
    const ShortPoint middle = ViewPixel({Pt(285), pageLeft + Pt(55)});
    Press(middle.h, middle.v, 0, 30, 1000, kToolContent);
    ASSERT_EQ(CurrentItem, line);
    EXPECT_NE(line->geometry.ends[0], start) << "the line followed the drag";
    EXPECT_NE(std::find(gCursorIds.begin(), gCursorIds.end(), kCursorLiveRefreshDrag), gCursorIds.end())
        << "the held press entered Live Refresh";
    ForgetPreferenceRecords();
    CloseAllResourceFiles();
}

// The Linking tool outlines a text box to link from, but not a text cell of
// a table: the press only selects the cell.
TEST_F(SelectingPressTest, TheLinkingToolLinksNoCellOfATable) {
    ItemRecord* cellTemplate = AddStoryBox(spread, {Pt(380), pageLeft + Pt(350), Pt(390), pageLeft + Pt(360)});
    ItemRecord* table = AddBox(spread, kItemPlain, {Pt(320), pageLeft + Pt(20), Pt(360), pageLeft + Pt(90)});
    std::int16_t error = 0;
    const GridLineLook rule{Pt(1), 0, 1, 0};
    CurrentTool = kToolContent;
    GroupRecord* cells = CreateTable(table, cellTemplate, 2, 1, rule, rule, nullptr, &error);
    ASSERT_NE(cells, nullptr) << error;
    ItemRecord* cell = GetTableCell(cells, 1, 0);
    ASSERT_TRUE(AsTextBox(cell));
    ItemRecord* text = AddStoryBox(spread, {Pt(150), pageLeft + Pt(20), Pt(200), pageLeft + Pt(70)});
    for (const auto& [item, outlines] : {std::pair{cell, false}, std::pair{text, true}}) {
        SCOPED_TRACE(outlines ? "text box" : "cell");
        SelectItem(nullptr);
        CurrentTool = kToolLinking;
        CurrentDocument->documentFlags = static_cast<std::uint16_t>(CurrentDocument->documentFlags & ~kWindowFlagMarchingOutline);
        SetMarchingOutlineTarget(nullptr, 0, 0, ShortRect{0, 0, 0, 0});
        Drain();
        const ShortPoint in = PixelOf(item, 10, 10);
        Press(in.h, in.v, 0, 0, 1000, kToolLinking);
        EXPECT_EQ(CurrentItem, item);
        EXPECT_EQ((CurrentDocument->documentFlags & kWindowFlagMarchingOutline) != 0, outlines);
        EXPECT_EQ(GetMarchingOutlineItem() == item, outlines);
    }
    if (CurrentDocument->documentFlags & kWindowFlagMarchingOutline) DrawMarchingOutline(false, false, text);
    CurrentDocument->documentFlags = static_cast<std::uint16_t>(CurrentDocument->documentFlags & ~kWindowFlagMarchingOutline);
}

// The Rotation tool keeps the current item for presses on its own spread
// only: on another spread the press selects what lies under it there (and
// turns that), and the item left behind stays as it was; a guide there over
// nothing takes the press and the selection stays.
TEST_F(SelectingPressTest, ARotationToolPressOnAnotherSpreadLeavesTheCurrentItem) {
    ASSERT_TRUE(InsertPages(1, 1, kInsertApplyMaster, nullptr));
    const std::int16_t other = GetSpreadByIndex(1) == spread ? 2 : 1;
    SpreadRecord* second = GetSpreadByIndex(other);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, spread);
    const FixedRect page = GetPageEntry(second, 0)->rect;
    ItemRecord* there = AddBox(second, kItemPlain, {page.top + Pt(20), page.left + Pt(20), page.top + Pt(70), page.left + Pt(70)});
    // The other spread's page in view, 100 pixels down.
    auto pixel = [&](Fixed v, Fixed h) {
        SetSpreadOrigin(other);
        const FixedPoint view = ScalePointToView(v, h);
        ShortPoint q{std::int16_t(FixedRoundToInt(view.h)), std::int16_t(FixedRoundToInt(view.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        return q;
    };
    CurrentDocument->scrollV = static_cast<std::int16_t>(CurrentDocument->scrollV + pixel(page.top, page.left).v - 100);
    ResetViewOrigin();
    // Guides are tracked in the document's own port of the window.
    CurrentDocument->settings.displayFlags |= kViewGuidesShown;
    GraphicsPort* const drawing = CurrentPort();
    ASSERT_NE(OpenDocumentPort(CurrentDocumentSlot, window), nullptr);
    SetCurrentPort(drawing);
    // A guide there over nothing is moved; the current item stays as it is.
    const Fixed position = page.left + Pt(150);
    GuideRecord guide{};
    guide.position = position;
    AddRulerGuide(kGuideVertical, second, 0, guide);
    SelectItem(left);
    CurrentDocument->currentSpread = GetItemSpreadIndex(left);
    CurrentTool = kToolRotation;
    Drain();
    const ShortPoint onGuide = pixel(page.top + Pt(150), position);
    Press(onGuide.h, onGuide.v, 30, 0, 1000, kToolRotation);
    const std::vector<Fixed> moved = VerticalGuidesOfFirstPage(other);
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_GT(moved[0], position) << "the guide followed the drag";
    EXPECT_EQ(CurrentItem, left);
    EXPECT_EQ(GetItemEffectiveAngle(left), 0);
    CloseDocumentPort(CurrentDocumentSlot);
    SetCurrentPort(drawing);
    CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewGuidesShown);
    for (const bool onItem : {true, false}) {
        SCOPED_TRACE(onItem ? "on an item" : "on the page");
        SelectItem(left);
        CurrentDocument->currentSpread = GetItemSpreadIndex(left);
        CurrentTool = kToolRotation;
        Drain();
        const ShortPoint at = onItem ? pixel(page.top + Pt(45), page.left + Pt(45)) : pixel(page.top + Pt(200), page.left + Pt(200));
        Press(at.h, at.v, 40, -36, 1000, kToolRotation);
        EXPECT_EQ(GetItemEffectiveAngle(left), 0) << "the item of the other spread is not turned";
        EXPECT_EQ(CurrentItem, onItem ? there : nullptr);
        EXPECT_EQ(CurrentDocument->currentSpread, other);
        if (onItem) { EXPECT_NE(GetItemEffectiveAngle(there), 0) << "what the press selected turned"; }
    }
}

}  // namespace

namespace {

int gCreationOffers = 0;

bool TakeCreationPress(std::int16_t, void* record) {
    gCreationOffers++;
    static_cast<CreationPressRecord*>(record)->taken = 1;
    return true;
}

// Every creating tool, a module's and the point-by-point drawing tools too,
// leaves a handle of the current item to the handle and offers any other
// press to the modules before it makes anything.
TEST_F(SelectingPressTest, EveryCreatingToolLeavesAHandleToItAndOffersThePressToModulesFirst) {
    test_callbacks::Listen({kCallbackCreationPress}, TakeCreationPress);
    for (const std::int16_t tool : {kToolFirstUserBox, kToolPolygonTextBox, kToolRectanglePictureBox}) {
        SCOPED_TRACE(tool);
        ASSERT_TRUE(IsItemCreatingTool(tool));
        CurrentTool = tool;
        SelectItem(left);
        Drain();
        const FixedRect before = left->geometry.box;
        const ShortPoint corner = PixelOf(left, 49.5, 49.5);
        gCreationOffers = 0;
        Press(corner.h, corner.v, 20, 20, 1000, tool);
        EXPECT_EQ(CurrentItem, left);
        EXPECT_GT(left->geometry.box.right, before.right) << "the handle's drag made the box wider";
        EXPECT_EQ(gCreationOffers, 0) << "the handle's press is no creation";
        left->geometry.box = before;

        // Away from the item the press is offered; the module takes it.
        const ItemRecord* front = ItemAt(spread->next);
        const ShortPoint empty = PixelOf(left, 20, 250);
        Press(empty.h, empty.v, 30, 30, 1000, tool);
        EXPECT_EQ(gCreationOffers, 1);
        EXPECT_EQ(ItemAt(spread->next), front) << "no item of the program's";
        EXPECT_FALSE(CurrentItem && (CurrentItem->itemFlags & kItemAsDrawn)) << "no drawing begun";
        if (CurrentItem && (CurrentItem->itemFlags & kItemAsDrawn)) FinishBezierDrawing(true, false, true);
    }
}

// A press that makes an item current on one of its handles is the handle's
// (dragged, it reshapes the box; a click does nothing more): so for a
// Content-tool press on another box of the story being edited, which does
// not go to the text, and for a creating tool's press under auto-constrain,
// which begins no item.
TEST_F(SelectingPressTest, AHandleOfTheItemAPressSelectsIsTheHandlesAlone) {
    TextBoxRecord* first = AddStoryBox(spread, {Pt(150), pageLeft + Pt(20), Pt(200), pageLeft + Pt(70)});
    TextBoxRecord* second = AddStoryBox(spread, {Pt(150), pageLeft + Pt(80), Pt(200), pageLeft + Pt(130)});
    ASSERT_TRUE(LinkTextBoxes(first, second));
    const TextPressHandler saved = GetTextPressHandler();
    SetTextPressHandler([](bool) { gTextPresses++; });
    struct Case {
        std::int16_t tool;
        ItemRecord* current;
        ItemRecord* target;
        bool autoConstrain;
    };
    for (const Case c : {Case{kToolContent, first, second, false}, Case{kToolRectanglePictureBox, nullptr, left, true}}) {
        SCOPED_TRACE(c.tool);
        if (c.autoConstrain) CurrentDocument->settings.layoutFlags |= kLayoutAutoConstrain;
        const FixedRect before = c.target->geometry.box;
        const ShortPoint corner = PixelOf(c.target, 49.5, 49.5);  // on the bottom-right handle, inside the box
        for (const int drag : {0, 20}) {
            SelectItem(c.current);
            CurrentTool = c.tool;
            Drain();
            gTextPresses = 0;
            const ItemRecord* front = ItemAt(spread->next);
            Press(corner.h, corner.v, drag, drag, 1000, c.tool);
            EXPECT_EQ(CurrentItem, c.target) << drag;
            EXPECT_EQ(c.target->geometry.box.right > before.right, drag != 0) << drag;
            EXPECT_EQ(c.target->geometry.box.left, before.left) << drag;
            EXPECT_EQ(gTextPresses, 0) << drag << ": no text selection";
            EXPECT_EQ(ItemAt(spread->next), front) << drag << ": no new item";
            c.target->geometry.box = before;
            InvalidateItemCaches(c.target, kChangeAll);
        }
        CurrentDocument->settings.layoutFlags = static_cast<std::uint16_t>(CurrentDocument->settings.layoutFlags & ~kLayoutAutoConstrain);
    }
    SetTextPressHandler(saved);
}

// With a box selected, the Linking and Unlinking tools leave a press on a
// guide over nothing to the guide: it moves, and the box stays selected.
TEST_F(SelectingPressTest, TheLinkingToolsLeaveAGuideOverNothingToTheGuide) {
    CurrentDocument->settings.displayFlags |= kViewGuidesShown;
    GraphicsPort* const drawing = CurrentPort();
    ASSERT_NE(OpenDocumentPort(CurrentDocumentSlot, window), nullptr);
    SetCurrentPort(drawing);
    ItemRecord* text = AddStoryBox(spread, {Pt(100), pageLeft + Pt(20), Pt(150), pageLeft + Pt(70)});
    const Fixed position = pageLeft + Pt(400);  // right of every item
    GuideRecord guide{};
    guide.position = position;
    AddRulerGuide(kGuideVertical, GetSpreadByIndex(1), 0, guide);
    for (const std::int16_t tool : {kToolLinking, kToolUnlinking}) {
        SCOPED_TRACE(tool);
        SelectItem(text);
        CurrentTool = tool;
        Drain();
        const std::vector<Fixed> before = VerticalGuidesOfFirstPage();
        ASSERT_EQ(before.size(), 1u);
        const ShortPoint at = ViewPixel({Pt(50), before[0]});
        Press(at.h, at.v, 30, 0, 1000, tool);
        const std::vector<Fixed> after = VerticalGuidesOfFirstPage();
        ASSERT_EQ(after.size(), 1u);
        EXPECT_GT(after[0], before[0]) << "the guide followed the drag";
        EXPECT_EQ(CurrentItem, text);
    }
    SelectItem(nullptr);
    CloseDocumentPort(CurrentDocumentSlot);
    SetCurrentPort(drawing);
}

// An item is in point-editing mode while its path is being drawn: a finished
// polygon that is current while shapes are edited keeps no creating tool
// from drawing.
TEST_F(SelectingPressTest, AFinishedPathInShapeEditingIsNotInPointEditingMode) {
    CurrentDocument->settings.hitBytes[0] = 3;
    CurrentDocument->settings.editFlags |= 0x0020;  // editing shapes
    ItemRecord* polygon = AddPathBox(spread, {Pt(200), pageLeft + Pt(20), Pt(260), pageLeft + Pt(80)});
    ASSERT_FALSE(polygon->itemFlags & kItemAsDrawn);
    // New items are tracked in the document's own port of the window.
    GraphicsPort* const drawing = CurrentPort();
    ASSERT_NE(OpenDocumentPort(CurrentDocumentSlot, window), nullptr);
    SetCurrentPort(drawing);
    SelectItem(polygon);
    CurrentTool = kToolRectanglePictureBox;
    Drain();
    const ItemRecord* front = ItemAt(spread->next);
    const ShortPoint empty = PixelOf(left, 250, 20);
    Press(empty.h, empty.v, 30, 30, 1000, kToolRectanglePictureBox);
    ASSERT_NE(ItemAt(spread->next), front) << "a new box was drawn";
    EXPECT_EQ(ItemAt(spread->next)->kind, kItemPictureBox);

    SelectItem(nullptr);
    CloseDocumentPort(CurrentDocumentSlot);
    SetCurrentPort(drawing);
}

// With Shift, Control and Alt all held the Rotation tool does not keep the
// current item: the press reaches the item behind it and turns that.
TEST_F(SelectingPressTest, TheRotationToolWithAllThreeModifiersTurnsTheItemBehind) {
    ItemRecord* behind = AddBox(spread, kItemPlain, {Pt(10), pageLeft + Pt(10), Pt(60), pageLeft + Pt(60)}, left);
    SelectItem(left);
    CurrentTool = kToolRotation;
    Drain();
    const ShortPoint in = PixelOf(left, 20, 20);
    Press(in.h, in.v, 40, -36, 1000, kToolRotation, kModifierShift | kModifierControl | kModifierAlt);
    EXPECT_EQ(CurrentItem, behind);
    EXPECT_EQ(GetItemEffectiveAngle(left), 0) << "the item in front is not turned";
    EXPECT_NE(GetItemEffectiveAngle(behind), 0);
}

// Guides in front take the Item tool's press, not the Content tool's on a
// box it moves as the Item tool would, nor a Shift press that extends the
// selection.
TEST_F(SelectingPressTest, GuidesInFrontTakeNeitherTheContentToolsMoveNorAShiftPress) {
    CurrentDocument->settings.preferenceFlags |= kPreferenceGuidesInFront;
    CurrentDocument->settings.displayFlags |= kViewGuidesShown;
    GraphicsPort* const drawing = CurrentPort();
    ASSERT_NE(OpenDocumentPort(CurrentDocumentSlot, window), nullptr);
    SetCurrentPort(drawing);
    // Down the middle of the left box.
    const Fixed middle = left->geometry.box.left + Pt(25);
    GuideRecord guide{};
    guide.position = middle;
    AddRulerGuide(kGuideVertical, GetSpreadByIndex(1), 0, guide);
    ASSERT_EQ(VerticalGuidesOfFirstPage(), std::vector<Fixed>{middle});
    const ShortPoint on = PixelOf(left, 25, 25);

    // The Content tool moves the current plain box.
    SelectItem(left);
    CurrentTool = kToolContent;
    Drain();
    const FixedRect before = left->geometry.box;
    Press(on.h, on.v, 30, 30, 1000, kToolContent);
    EXPECT_EQ(VerticalGuidesOfFirstPage(), std::vector<Fixed>{middle}) << "the guide stayed";
    EXPECT_GT(left->geometry.box.top, before.top) << "the box moved";
    left->geometry.box = before;
    InvalidateItemCaches(left, kChangeAll);

    // Shift with the Item tool adds the box to the selection.
    SelectItem(right);
    CurrentTool = kToolItem;
    Drain();
    Press(on.h, on.v, 30, 0, 1000, kToolItem, kModifierShift);
    EXPECT_EQ(VerticalGuidesOfFirstPage(), std::vector<Fixed>{middle}) << "the guide stayed";
    ASSERT_NE(CurrentItem, nullptr);
    EXPECT_EQ(CurrentItem->kind, kItemGroup) << "both boxes selected";
    SelectItem(nullptr);
    CloseDocumentPort(CurrentDocumentSlot);
    SetCurrentPort(drawing);
}

}  // namespace

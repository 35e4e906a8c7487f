// Content clicks on the headless display: a Content-tool press that selects
// a picture box leaves the picture where it is and starts the box's
// double-click time, a press on one of its handles is the handle's alone,
// an Alt press on a point of the current item drags the point, and each
// document keeps its own Linking-tool outline, which steps on the clock
// the events are timed by.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../../model/view_window_fixture.h"
#include "editing/picture_move.h"
#include "editing/text_undo.h"
#include "geometry/items/item_bounds.h"
#include "geometry/items/view_scale.h"
#include "geometry/paths/path_record.h"
#include "model/selection.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_file.h"
#include "pictures/picture_placement.h"
#include "shell/content_click.h"
#include "shell/message_loop.h"
#include "shell/model_services_shell.h"
#include "shell/mouse_location.h"
#include "shell/ruler_marks.h"
#include "shell/view_state.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "ui/event_polling.h"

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

}  // namespace

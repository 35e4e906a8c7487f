// The Content tool's drag of a picture in its box with the real mouse loop
// on the headless display: the offsets follow the pointer, stop at their
// limits, and the drag records an item change; a locked box does nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../model/view_window_fixture.h"
#include "../platform/port_fixture.h"
#include "editing/picture_move.h"
#include "editing/text_undo.h"
#include "editing/track_record.h"
#include "geometry/tool_state.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_invalidation.h"
#include "model/item_painting.h"
#include "model/selection.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/picture_box.h"
#include "pictures/picture_display.h"
#include "pictures/picture_file.h"
#include "pictures/picture_placement.h"
#include "platform/graphics_device.h"
#include "shell/spread_painting.h"
#include "system/display/display.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/composed_lines.h"
#include "text/reflow.h"
#include "text/undo_record.h"
#include "ui/current_event.h"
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

class PictureDragTest : public ViewWindowTest {
protected:
    void SetUp() override {
        OpenView("PictureDragWindow", 400, 400);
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
        SetCurrentItem(box);
        CurrentTool = kToolContent;
        PictureLastClickTime = 0;
        PrepareUndo(kUndoTyping);
        Drain();
    }
    void TearDown() override {
        PrepareUndo(0);
        GetCurrentEvent() = QueueEventRecord{};
        CurrentTool = kToolItem;
        CloseView();
    }
    // A press at (h, v) of the page (pixels at 100 %) dragged by (dh, dv).
    void Drag(int h, int v, int dh, int dv) {
        QueueEventRecord& event = GetCurrentEvent();
        event = QueueEventRecord{};
        event.message = 513;
        event.h = std::int16_t(h);
        event.v = std::int16_t(v);
        event.time = 1000;
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {h, v});
        sys::InjectMouseMove({h + dh, v + dv});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {h + dh, v + dv});
        TrackItemDrag();
        Drain();
    }
    FixedPoint Offsets() const {
        return {GetPictureField(box, picture_fields::kOffsetV), GetPictureField(box, picture_fields::kOffsetH)};
    }
    PictureBoxRecord* box = nullptr;
};

TEST_F(PictureDragTest, ThePictureFollowsThePointerWithinItsLimits) {
    const FixedPoint start = Offsets();
    const PictureOffsetLimits limits = GetPictureOffsetLimits(box, true);
    Drag(150, 150, 30, 20);
    EXPECT_EQ(Offsets().h, std::min(start.h + Pt(30), limits.maximumH));
    EXPECT_EQ(Offsets().v, std::min(start.v + Pt(20), limits.maximumV));
    EXPECT_EQ(UndoState.recorded, kUndoItemChange);
    EXPECT_FALSE(PictureMoveInProgress);
    // Far beyond the box's edge: the offsets stop at their limits.
    PictureLastClickTime = 0;
    Drag(150, 150, 500, 340);
    EXPECT_EQ(Offsets().h, limits.maximumH);
    EXPECT_EQ(Offsets().v, limits.maximumV);
    ExpectConsistent();
}

// Each step of the drag redraws the page when guides stand in front, with
// the box's preview marked in use; a preview made only for the drag goes
// when it ends, one the box had stays, no longer marked in use.
std::vector<std::uint16_t> gInUseAtStep;
PictureBoxRecord* gDragged = nullptr;
void NoteStep(ItemRecord* item) {
    if (item == gDragged) gInUseAtStep.push_back(PreviewFlags(gDragged) & kPreviewKept);
}

TEST_F(PictureDragTest, EachStepRedrawsThePageAndAPreviewMadeForTheDragGoesWithIt) {
    const ItemPaintingHooks kept = GetItemPaintingHooks();
    ItemPaintingHooks hooks = kept;
    hooks.redrawPageOfItemIfNeeded = NoteStep;
    SetItemPaintingHooks(hooks);
    gDragged = box;
    for (const bool before : {false, true}) {
        SCOPED_TRACE(before ? "a preview before the drag" : "no preview before the drag");
        if (before) ASSERT_TRUE(BuildScreenPreview(box));
        else DisposeScreenPreview(box);
        PreviewFlags(box) &= static_cast<std::uint16_t>(~kPreviewKept);
        gInUseAtStep.clear();
        PictureLastClickTime = 0;
        QueueEventRecord& event = GetCurrentEvent();
        event = QueueEventRecord{};
        event.message = 513;
        event.h = 150;
        event.v = 150;
        event.time = 1000;
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {150, 150});
        sys::InjectMouseMove({170, 160});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {170, 160});
        TrackItemDrag();
        ASSERT_FALSE(gInUseAtStep.empty()) << "no step redrew the page";
        EXPECT_EQ(gInUseAtStep.front(), kPreviewKept) << "the preview is in use while it moves";
        EXPECT_EQ(PreviewFlags(box) & kPreviewKept, 0) << "and no longer once the drag ends";
        EXPECT_EQ(HasScreenPreview(box), before);
        Drain();
    }
    SetItemPaintingHooks(kept);
    gDragged = nullptr;
}

TEST_F(PictureDragTest, TextRunningAroundTheBoxIsComposedWhenTheDragEnds) {
    // A text box under the picture box, waiting to be composed around it.
    TextBoxRecord* text = AddStoryBox(spread, {Pt(80), pageLeft + Pt(80), Pt(320), pageLeft + Pt(320)}, box);
    ASSERT_NE(text, nullptr);
    box->runaroundType = 1;
    MarkTextForRecompose(text, 1);
    ASSERT_NE(text->recomposeState, kStateComposed);
    Drag(150, 150, 30, 20);
    EXPECT_EQ(text->recomposeState, kStateComposed) << "the wrap is not left for a later edit to compose";
}

// The part of the picture's old place that it left is painted over in the
// box's colour at every step: no trail of the picture stays behind.
TEST_F(PictureDragTest, ThePlaceThePictureLeftIsPaintedOver) {
    box->backgroundColor = 0;  // White
    box->backgroundShade = std::uint32_t(kFixedOne);
    box->flags &= std::uint16_t(~0x0001);  // it has a background
    SetCurrentPort(&port);
    DrawPictureBoxContent(box, 0, false);
    ShortRect before;
    GetPictureScreenBounds(box, &before, CurrentDocument->settings.viewScale);
    // Port coordinates on the surface.
    const int dx = -port.portRect.left, dy = -port.portRect.top;
    const int x = before.left + 5 + dx, y = before.top + 5 + dy;
    ASSERT_EQ(surface->Pixel(x, y), 0x808080u) << "the picture is drawn";
    Drag(150, 150, 30, 20);
    ShortRect after;
    GetPictureScreenBounds(box, &after, CurrentDocument->settings.viewScale);
    ASSERT_GT(after.left + dx, x);
    EXPECT_EQ(surface->Pixel(x, y), 0xFFFFFFu) << "the old place shows the box's white";
    EXPECT_EQ(surface->Pixel(after.left + 5 + dx, after.top + 5 + dy), 0x808080u) << "the picture at its new place";
}

// An opaque box in front of the picture box hides the moving picture:
// the picture goes behind it, the box stays as it was drawn, and the old
// place is still painted over.
TEST_F(PictureDragTest, ThePictureMovesBehindABoxInFront) {
    box->backgroundColor = 0;  // White
    box->backgroundShade = std::uint32_t(kFixedOne);
    box->flags &= std::uint16_t(~0x0001);
    ItemRecord* front = AddBox(spread, kItemPlain, {Pt(125), pageLeft + Pt(140), Pt(140), pageLeft + Pt(160)});
    front->backgroundColor = 7;  // Yellow
    front->backgroundShade = std::uint32_t(kFixedOne);
    front->flags &= std::uint16_t(~0x0001);
    SetCurrentPort(&port);
    DrawPictureBoxContent(box, 0, false);
    DrawItem(front, false, 0);
    const int dx = -port.portRect.left, dy = -port.portRect.top;
    ShortRect before, hider;
    GetPictureScreenBounds(box, &before, CurrentDocument->settings.viewScale);
    GetItemShapeScreenRect(front, &hider, false);
    const int hx = (hider.left + hider.right) / 2 + dx, hy = (hider.top + hider.bottom) / 2 + dy;
    ASSERT_EQ(surface->Pixel(hx, hy), 0xFFFF00u);
    Drag(150, 150, 30, 20);
    ShortRect after;
    GetPictureScreenBounds(box, &after, CurrentDocument->settings.viewScale);
    ASSERT_TRUE(hx > after.left + dx && hx < after.right + dx && hy > after.top + dy && hy < after.bottom + dy)
        << "the picture moved under the box in front";
    EXPECT_EQ(surface->Pixel(hx, hy), 0xFFFF00u) << "the box in front stays on top";
    EXPECT_EQ(surface->Pixel(after.right - 3 + dx, after.bottom - 3 + dy), 0x808080u) << "the picture beside it";
    EXPECT_EQ(surface->Pixel(before.left + 5 + dx, before.top + 5 + dy), 0xFFFFFFu) << "its old place painted over";
}

// At the end of the drag the whole box is drawn again only when an item in
// front overlaps it and is not a plain opaque box.
int gInvalidations = 0;
bool AnySpreadInView(std::int16_t) { return true; }
void CountInvalidation(std::int16_t, const ShortRect&) { ++gInvalidations; }

TEST_F(PictureDragTest, TheBoxIsDrawnAgainAfterTheDragOnlyUnderItemsThatDoNotHideIt) {
    box->backgroundColor = 0;  // White
    box->backgroundShade = std::uint32_t(kFixedOne);
    box->flags &= std::uint16_t(~0x0001);
    ItemRecord* front = AddBox(spread, kItemPlain, {Pt(125), pageLeft + Pt(140), Pt(140), pageLeft + Pt(160)});
    front->backgroundColor = 7;
    front->backgroundShade = std::uint32_t(kFixedOne);
    struct Case {
        const char* what;
        bool opaque;
        bool redrawn;
    } cases[] = {{"an opaque box in front", true, false}, {"a transparent box in front", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.opaque) front->flags &= std::uint16_t(~0x0001);
        else front->flags |= 0x0001;
        ASSERT_EQ(InFrontAllPlainOpaque(box), c.opaque);
        Drain();
        PictureLastClickTime = 0;
        QueueEventRecord& event = GetCurrentEvent();
        event = QueueEventRecord{};
        event.message = 513;
        event.h = 150;
        event.v = 150;
        event.time = 1000;
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {150, 150});
        sys::InjectMouseMove({160, 155});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {160, 155});
        // Only the end of the drag is counted: the release comes first.
        gInvalidations = 0;
        SetScreenInvalidationHooks({AnySpreadInView, CountInvalidation});
        TrackItemDrag();
        SetScreenInvalidationHooks({});
        EXPECT_EQ(gInvalidations > 0, c.redrawn) << gInvalidations;
        Drain();
    }
}

TEST_F(PictureDragTest, ALockedBoxKeepsItsPicture) {
    box->flags |= kItemFlagLocked;
    const FixedPoint start = Offsets();
    Drag(150, 150, 30, 20);
    EXPECT_EQ(Offsets(), start);
    EXPECT_EQ(UndoState.recorded, kUndoTyping);
}

}  // namespace

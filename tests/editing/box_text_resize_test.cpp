// A text box resized at its bottom handle keeps its composed lines while all
// its text still fits above the new bottom; any other change of the box, or
// a bottom that cuts into the text, composes it again.
#include <gtest/gtest.h>

#include "../platform/port_fixture.h"
#include "../text/composition_fixture.h"
#include "editing/box_tracking.h"
#include "editing/track_record.h"
#include "editing/undo_state.h"
#include "model/spread.h"
#include "pictures/picture_box.h"
#include "model/undo_recording.h"
#include "platform/graphics_port.h"
#include "system/display/display.h"
#include "system/window/window.h"
#include "text/composed_lines.h"
#include "text/story.h"

namespace {

class BoxTextResizeTest : public CompositionTest {};

TEST_F(BoxTextResizeTest, OnlyABottomHandleThatStillHoldsTheTextKeepsTheLines) {
    // Three lines (6, 12 and 9 points deep) in a box 100 points deep.
    TextBoxRecord* box = Box(200, 100, Words(3) + "\r" + Words(3) + "\r" + Words(3));
    Compose(box);
    ASSERT_EQ(box->recomposeState, kStateComposed);
    const std::int32_t last = GetLastTextLineBefore(box, 65535);
    ASSERT_GE(last, 0);
    const LineRecord& line = GetBoxLines(box)[last];
    // Where the last line ends, from the box's top (the text frame lies 1 pt inside).
    const Fixed textBottom = box->geometry.box.top + kFixedOne + line.baseline + line.descent;
    const FixedRect& r = box->geometry.box;
    struct Case {
        const char* what;
        std::int16_t handle;
        bool shift, scaling;
        Fixed bottom;
        bool recompose;
    };
    const Case cases[] = {
        {"taller", 7, false, false, r.bottom + Pt(50), false},
        {"shorter, the text still fits", 7, false, false, textBottom + Pt(3), false},
        {"shorter than the text", 7, false, false, textBottom, true},
        {"with Shift", 7, true, false, r.bottom + Pt(50), true},
        {"with the text scaled", 7, false, true, r.bottom + Pt(50), true},
        {"by the corner", 8, false, false, r.bottom + Pt(50), true},
    };
    for (const Case& c : cases) {
        FixedRect to = r;
        to.bottom = c.bottom;
        EXPECT_EQ(TextNeedsRecomposition(box, c.handle, c.shift, c.scaling, to), c.recompose) << c.what;
    }
    box->verticalAlignment = 1;
    FixedRect taller = r;
    taller.bottom += Pt(50);
    EXPECT_TRUE(TextNeedsRecomposition(box, 7, false, false, taller)) << "centred text moves with the bottom";
}

// The resize itself composes the text only where the test above asks for it:
// a mark left in the first line record survives a bottom handle that keeps
// all the text, and goes with a corner handle.
TEST_F(BoxTextResizeTest, AResizeThatKeepsTheTextLeavesItsLinesAlone) {
    for (const std::int16_t handle : {std::int16_t(7), std::int16_t(8)}) {
        SCOPED_TRACE(handle);
        TextBoxRecord* box = Box(200, 100, Words(3) + "\r" + Words(3));
        Compose(box);
        ASSERT_EQ(box->recomposeState, kStateComposed);
        ASSERT_GT(box->lineCount, 0);
        constexpr Fixed kMark = 0x12345;
        GetBoxLines(box)[0].right = kMark;
        CurrentItem = box;
        const FixedRect start = box->geometry.box;
        FixedRect to = start;
        to.bottom += Pt(50);
        if (handle == 8) to.right += Pt(20);
        HandleHitRecord hit{};
        MakeBoxHandleHit(&hit, box, handle);
        PageLocation page{};
        LocateItemPage(&page, box, true);
        const FixedPoint p = handle == 7 ? FixedPoint{to.bottom, (to.left + to.right) / 2} : FixedPoint{to.bottom, to.right};
        ApplyBoxResize(box, hit, p, 0, false, false, page, to, false, 0, 0);
        EXPECT_EQ(box->geometry.box.bottom, to.bottom);
        const LineRecord* lines = GetBoxLines(box);
        ASSERT_NE(lines, nullptr);
        EXPECT_EQ(lines[0].right == kMark, handle == 7) << "composed again only when the text must move";
        CurrentItem = nullptr;
        PrepareUndo(kUndoNothing);
    }
}

// With Control a picture box's picture is scaled with the box, also when
// its data is on disk only (purged, or not yet read from the document
// file) and it has no file record (a pasted picture).
TEST_F(BoxTextResizeTest, APictureOnDiskOnlyIsScaledWithItsBox) {
    ItemRecord* item = AllocItemRecord(kItemPictureBox, true);
    ASSERT_NE(item, nullptr);
    item->kind = kItemPictureBox;
    auto* box = AsPictureBox(item);
    box->shape = kShapeRectangle;
    box->geometry.box = {Pt(100), Pt(100), Pt(200), Pt(200)};
    RelinkItemAfter(box, GetSpreadByIndex(1));
    box->contentReference = 5;
    SetPictureField(box, picture_fields::kScaleH, kFixedOne);
    SetPictureField(box, picture_fields::kScaleV, kFixedOne);
    CurrentItem = box;
    FixedRect to = box->geometry.box;
    to.bottom = Pt(300);
    to.right = Pt(300);
    HandleHitRecord hit{};
    MakeBoxHandleHit(&hit, box, 8);
    PageLocation page{};
    LocateItemPage(&page, box, true);
    ApplyBoxResize(box, hit, {to.bottom, to.right}, 0, true, false, page, to, false, 0, 0);
    EXPECT_EQ(box->geometry.box.right, to.right);
    // The content rectangles (inside the frame) grow about twofold.
    EXPECT_NEAR(GetPictureScale(box, false) / 65536.0, 2.0, 0.05);
    EXPECT_NEAR(GetPictureScale(box, true) / 65536.0, 2.0, 0.05);
    CurrentItem = nullptr;
    PrepareUndo(kUndoNothing);
    box->contentReference = 0;
}

// Where text that stays put showed before the resize and shows after it,
// the window is not painted again; text composed again is painted whole.
TEST_F(BoxTextResizeTest, TheTextAreaThatStaysIsNotPaintedAgain) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::WindowClass c;
    c.name = "BoxTextResizeWindow";
    c.procedure = sys::DefaultWindowProcedure;
    sys::RegisterWindowClass(c);
    const sys::WindowHandle window = sys::CreateWindowWithClass(0, "BoxTextResizeWindow", "view", sys::kStylePopup | sys::kStyleVisible,
                                                                0, 0, 800, 800, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    GraphicsPort port{};
    OpenGraphicsPort(&port);
    TestMap surface(800, 800, 32);
    SetPortPixelMap(&surface.map);
    port.window = window;
    auto paintedArea = [&] {
        long area = 0;
        for (const sys::Rect& r : sys::GetUpdateRects(window)) area += long(r.right - r.left) * (r.bottom - r.top);
        return area;
    };
    for (const std::int16_t handle : {std::int16_t(7), std::int16_t(8)}) {
        SCOPED_TRACE(handle);
        TextBoxRecord* box = Box(200, 100, Words(3));
        Compose(box);
        CurrentItem = box;
        FixedRect to = box->geometry.box;
        to.bottom += Pt(50);
        if (handle == 8) to.right += Pt(20);
        HandleHitRecord hit{};
        MakeBoxHandleHit(&hit, box, handle);
        PageLocation page{};
        LocateItemPage(&page, box, true);
        const FixedPoint p = handle == 7 ? FixedPoint{to.bottom, (to.left + to.right) / 2} : FixedPoint{to.bottom, to.right};
        sys::InvalidateWindowRect(window, nullptr, false);
        const long whole = paintedArea();
        ApplyBoxResize(box, hit, p, 0, false, false, page, to, false, 0, 0);
        if (handle == 7) EXPECT_LT(paintedArea(), whole);
        else EXPECT_EQ(paintedArea(), whole);
        CurrentItem = nullptr;
        PrepareUndo(kUndoNothing);
    }
    SetPortPixelMap(nullptr);
    CloseGraphicsPort(&port);
    sys::DestroyWindow(window);
}

TEST_F(BoxTextResizeTest, TextWhoseDisplayIsSuppressedIsNotScaled) {
    TextBoxRecord* box = Box(200, 100, Words(3));
    EXPECT_TRUE(IsTextScalable(box));
    StoryRecord* story = DerefStory(box->content);
    ASSERT_NE(story, nullptr);
    story->flagsWord |= kStoryHiddenBySuppression;
    EXPECT_FALSE(IsTextScalable(box));
    // Nor in a document opened only for reading.
    story->flagsWord &= static_cast<std::uint16_t>(~kStoryHiddenBySuppression);
    SetDocumentAccessHooks({[](std::int16_t) { return true; }});
    EXPECT_FALSE(IsTextScalable(box));
    SetDocumentAccessHooks({});
    EXPECT_TRUE(IsTextScalable(box));
}

}  // namespace

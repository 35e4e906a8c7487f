// The item tools in the real program, driven by the mouse as a new user
// drives them: each box and line tool draws its item from a drag (a box
// drawn up and left turns over to that side), a handle resizes the box, a
// Shift-click on a handle squares it while a plain click changes nothing,
// and the Rotation tool turns it; the resize and the turn go back with
// Undo and come again with Redo. Held presses track with the item's image
// or live, and every track leaves the window as a fresh paint would show
// it. Each step leaves a picture of the window in the test output folder
// (item_tools_*.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/current_tool.h"
#include "editing/drag_feedback.h"
#include "editing/measurements.h"
#include "editing/track_record.h"
#include "editing/undo_state.h"
#include "geometry/items/view_scale.h"
#include "geometry/tool_state.h"
#include "input_feed.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_caches.h"
#include "model/item_delete.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/table_grid.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "platform/graphics_port.h"
#include "platform/transform.h"
#include "scripted_program.h"
#include "shell/command_dispatch.h"
#include "shell/frame_window.h"
#include "shell/spread_painting.h"
#include "shell/view_scrolling.h"
#include "system/display/png_writer.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "text/story.h"
#include "text/text_selection_display.h"
#include "text/undo_record.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::int16_t kRectangleBoxTool = 15, kOvalPictureBoxTool = 23, kRectangleTextBoxTool = 4;
constexpr std::int16_t kRectanglePictureBoxTool = 21;
constexpr std::int16_t kLineTool = 27, kOrthogonalLineTool = 26;

class ItemToolsTest : public ScriptedProgramTest {
protected:
    // The screen pixel of a point (points from the first page's top-left corner).
    static sys::Point OnPage(int h, int v) {
        EXPECT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(1);
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        const FixedPoint p = ScalePointToView(page.top + IntToFixed(v), page.left + IntToFixed(h));
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        return {q.h, q.v};
    }
    // A rectangle in points from the page's top-left corner.
    static FixedRect OnPageRect(const FixedRect& r) {
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        return {r.top - page.top, r.left - page.left, r.bottom - page.top, r.right - page.left};
    }
    static void Drag(sys::Point from, std::vector<sys::Point> path) {
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::Point last = from;
        for (sys::Point p : path) sys::InjectMouseMove(last = p);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, last);
    }
    static void Keep(const char* name) {
        const sys::WindowHandle frame = GetFrameWindow();
        const sys::Rect r = sys::GetWindowRect(frame);
        const int w = r.right - r.left, h = r.bottom - r.top;
        std::vector<std::uint8_t> rgb;
        rgb.reserve(static_cast<std::size_t>(w * h * 3));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = sys::GetSurfacePixel(frame, x, y);
                rgb.push_back(static_cast<std::uint8_t>(p >> 16));
                rgb.push_back(static_cast<std::uint8_t>(p >> 8));
                rgb.push_back(static_cast<std::uint8_t>(p));
            }
        const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "e2e_screens";
        fs::create_directories(folder);
        EXPECT_TRUE(sys::WritePngRgb((folder / name).string(), rgb.data(), w, h));
    }
    // The document window's pixels now, and after it was painted afresh.
    static std::vector<std::uint32_t> ClientPixels() {
        std::vector<std::uint32_t> pixels;
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::WindowSurface surface;
        sys::Point origin{};
        if (!sys::GetWindowSurface(window, &surface, &origin)) return pixels;
        const sys::Rect client = sys::GetClientRect(window);
        const sys::WindowHandle top = sys::GetTopLevelWindow(window);
        for (int y = 0; y < client.bottom - client.top; ++y)
            for (int x = 0; x < client.right - client.left; ++x)
                pixels.push_back(sys::GetSurfacePixel(top, origin.x + x, origin.y + y));
        return pixels;
    }
    static void PaintAfresh() {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::InvalidateWindowRect(window, nullptr, true);
        sys::UpdateWindow(window);
    }
    // Whether a track left the window as a fresh paint shows it: nothing
    // of its feedback or of the item's marks drawn once too often.
    static bool LooksRepainted(const std::string& name) {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::UpdateWindow(window);
        const std::vector<std::uint32_t> left = ClientPixels();
        Keep(("item_tools_" + name + "_left.png").c_str());
        PaintAfresh();
        if (!left.empty() && left == ClientPixels()) return true;
        // Both pictures stay for a look at what differs.
        Keep(("item_tools_" + name + "_repainted.png").c_str());
        return false;
    }
    static Fixed Width(const FixedRect& r) { return r.right - r.left; }
    static Fixed Height(const FixedRect& r) { return r.bottom - r.top; }
    static void Undo() { DispatchMenuCommand(kCommandUndo); }
};

// One point at 100 % is one pixel: the view shows the page at actual size.
constexpr Fixed kPixel = kFixedOne;

TEST_F(ItemToolsTest, ToolsDrawHandlesResizeAndTheRotationToolTurnsWithUndoAndRedo) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    FixedRect drawn{}, resized{};
    steps.push_back([] {
        DispatchMenuCommand(704);  // View > Actual Size
        ReturnTool = kToolItem;
        SetCurrentTool(kRectangleBoxTool, 0);
        Drag(OnPage(300, 300), {{OnPage(310, 305)}, {OnPage(350, 330)}, {OnPage(400, 360)}});
    });
    steps.push_back([&] {
        box = CurrentItem;
        ASSERT_NE(box, nullptr) << "the box tool drew a box";
        EXPECT_EQ(box->kind, kItemPlain);
        EXPECT_EQ(box->shape, kShapeRectangle);
        drawn = OnPageRect(box->geometry.box);
        EXPECT_NEAR(drawn.left, IntToFixed(300), kPixel);
        EXPECT_NEAR(drawn.top, IntToFixed(300), kPixel);
        EXPECT_NEAR(drawn.right, IntToFixed(400), kPixel);
        EXPECT_NEAR(drawn.bottom, IntToFixed(360), kPixel);
        EXPECT_EQ(CurrentTool, kToolItem) << "the tool gives way to the tool to return to";
        Keep("item_tools_drawn.png");
        EXPECT_TRUE(LooksRepainted("drawn")) << "the new box shows its outline with its handles";
        // The bottom-right handle, dragged 30 across and 20 down.
        Drag(OnPage(400, 360), {{OnPage(410, 365)}, {OnPage(430, 380)}});
    });
    steps.push_back([&] {
        resized = OnPageRect(box->geometry.box);
        EXPECT_EQ(resized.left, drawn.left);
        EXPECT_NEAR(resized.right, IntToFixed(430), kPixel);
        EXPECT_NEAR(resized.bottom, IntToFixed(380), kPixel);
        EXPECT_EQ(GetUndoMenuText(), "&Undo Item Change\tCtrl+Z");
        Keep("item_tools_resized.png");
        Undo();
    });
    steps.push_back([&] {
        EXPECT_EQ(OnPageRect(CurrentItem->geometry.box), drawn) << "Undo gives the box its size back";
        Keep("item_tools_resize_undone.png");
        EXPECT_TRUE(LooksRepainted("resize_undone")) << "Undo shows the box with its outline and handles";
        Undo();
    });
    steps.push_back([&] {
        box = CurrentItem;
        EXPECT_EQ(OnPageRect(box->geometry.box), resized) << "Redo resizes it again";
        EXPECT_TRUE(LooksRepainted("resize_redone")) << "Redo shows the box with its outline and handles";
        // The lever from the box's centre to the right, then straight up: 90 degrees.
        SetCurrentTool(kToolRotation, 0);
        ReturnTool = kToolItem;
        Drag(OnPage(365, 340), {{OnPage(370, 340)}, {OnPage(420, 340)}, {OnPage(365, 320)}, {OnPage(365, 290)}});
    });
    steps.push_back([&] {
        box = CurrentItem;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(GetItemEffectiveAngle(box), IntToFixed(90)) << "the lever pointing up turns the box to 90 degrees";
        EXPECT_EQ(CurrentTool, kToolItem) << "the Rotation tool is used once";
        Keep("item_tools_rotated.png");
        Undo();
    });
    steps.push_back([&] {
        EXPECT_EQ(GetItemEffectiveAngle(CurrentItem), 0) << "Undo turns it back";
        Keep("item_tools_rotation_undone.png");
        Undo();
    });
    steps.push_back([&] {
        EXPECT_EQ(GetItemEffectiveAngle(CurrentItem), IntToFixed(90)) << "Redo turns it again";
        Keep("item_tools_rotation_redone.png");
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// A new item ends the change that was open before it: Undo no longer
// reaches back past the item just drawn.
TEST_F(ItemToolsTest, DrawingAnItemEndsTheOpenChange) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        DispatchMenuCommand(704);  // View > Actual Size
        ReturnTool = kToolItem;
        SetCurrentTool(kRectangleBoxTool, 0);
        Drag(OnPage(300, 300), {{OnPage(310, 305)}, {OnPage(400, 360)}});
    });
    steps.push_back([] {
        ASSERT_NE(CurrentItem, nullptr);
        PrepareUndo(kUndoItemChange);  // a change of the first box, open
        ASSERT_EQ(UndoState.recorded, kUndoItemChange);
        SetCurrentTool(kRectangleBoxTool, 0);
        Drag(OnPage(100, 100), {{OnPage(110, 105)}, {OnPage(200, 160)}});
    });
    steps.push_back([] {
        ASSERT_NE(CurrentItem, nullptr);
        EXPECT_EQ(UndoState.recorded, kUndoNothing) << "the new item ended the open change";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(ItemToolsTest, EachToolDrawsItsKindAndShapeAndAnUpLeftDragTurnsTheBoxOver) {
    struct Case {
        std::int16_t tool;
        std::uint8_t kind, shape;
        int toH, toV;  // the release, from a press at (200, 200)
    };
    const std::vector<Case> cases = {
        {kRectangleTextBoxTool, kItemTextBox, kShapeRectangle, 300, 260},
        {kOvalPictureBoxTool, kItemPictureBox, kShapeOval, 280, 290},
        {kRectangleBoxTool, kItemPlain, kShapeRectangle, 120, 150},  // up and left of the press
        {kLineTool, kItemPlain, kShapeLine, 300, 250},
        {kOrthogonalLineTool, kItemPlain, kShapeOrthogonalLine, 300, 210},
    };
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { DispatchMenuCommand(704); });
    for (std::size_t i = 0; i < cases.size(); i++) {
        const Case c = cases[i];
        // Each item on its own row, clear of the others.
        const int dv = static_cast<int>(i) * 150;
        steps.push_back([c, dv] {
            SelectItem(nullptr);
            ReturnTool = kToolItem;
            SetCurrentTool(c.tool, 0);
            Drag(OnPage(200, 200 + dv), {{OnPage(205, 204 + dv)}, {OnPage(c.toH, c.toV + dv)}});
        });
        steps.push_back([c, dv, i] {
            ItemRecord* item = CurrentItem;
            ASSERT_NE(item, nullptr) << "tool " << c.tool << " drew nothing";
            EXPECT_EQ(item->kind, c.kind) << "tool " << c.tool;
            EXPECT_EQ(item->shape, c.shape) << "tool " << c.tool;
            if (c.shape == kShapeLine || c.shape == kShapeOrthogonalLine) {
                const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
                const FixedPoint end = item->geometry.ends[1];
                EXPECT_NEAR(end.h - page.left, IntToFixed(c.toH), kPixel) << "tool " << c.tool;
                // The orthogonal line stays level whatever the pointer's height.
                const int v = c.shape == kShapeOrthogonalLine ? 200 : c.toV;
                EXPECT_NEAR(end.v - page.top, IntToFixed(v + dv), kPixel) << "tool " << c.tool;
            } else {
                const FixedRect r = OnPageRect(item->geometry.box);
                EXPECT_NEAR(std::min(r.left, r.right), IntToFixed(std::min(200, c.toH)), kPixel) << "tool " << c.tool;
                EXPECT_NEAR(r.right, IntToFixed(std::max(200, c.toH)), kPixel) << "tool " << c.tool;
                EXPECT_NEAR(r.top, IntToFixed(std::min(200, c.toV) + dv), kPixel) << "tool " << c.tool;
                EXPECT_NEAR(r.bottom, IntToFixed(std::max(200, c.toV) + dv), kPixel) << "tool " << c.tool;
            }
            Keep(("item_tools_tool_" + std::to_string(c.tool) + ".png").c_str());
            (void)i;
        });
    }
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(std::move(steps));
}

// The mouse held below the view while a box or a line is drawn, or a box's
// handle is dragged, scrolls the view down, and the item reaches past what
// the view showed when the track began.
TEST_F(ItemToolsTest, ABoxOrLineTrackHeldBelowTheViewScrollsIt) {
    enum class Track { kNewBox, kNewLine, kBoxHandle };
    struct Case {
        const char* what;
        Track track;
    };
    const Case cases[] = {{"drawing a box", Track::kNewBox}, {"drawing a line", Track::kNewLine},
                          {"resizing a box", Track::kBoxHandle}};
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    // 200 %: the page reaches beyond the view.
    steps.push_back([] { DispatchMenuCommand(705); });
    static std::int32_t scrollBefore = 0;
    static Fixed visibleBottom = 0;
    for (const Case& c : cases) {
        steps.push_back([c] {
            // The view at the top of the page, its left edge 40 pixels in.
            ASSERT_TRUE(UseCurrentDocumentPort());
            ShortRect view;
            GetDocViewRect(&view);
            ShortPoint corner{view.left, view.top};
            PortPointToScreen(&corner);
            ScrollViewTo(CurrentDocument->scrollH + (OnPage(0, 0).x - corner.h) - 40, 0);
            // Painted afresh, so that what follows shows what the track left.
            PaintAfresh();
            sys::AdvanceManualClock(sys::GetDoubleClickTime() + 1);
            ReturnTool = kToolItem;
            scrollBefore = CurrentDocument->scrollV;
            // The view's bottom edge on the screen, and the page point it shows.
            ASSERT_TRUE(UseCurrentDocumentPort());
            ShortPoint edge{static_cast<std::int16_t>((view.left + view.right) / 2), view.bottom};
            PortPointToScreen(&edge);
            const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
            const sys::Point from = OnPage(100, 100);
            const sys::Point below{from.x + 40, edge.v + 2};
            visibleBottom = 0;
            for (int v = 100; v < 792; v++)
                if (OnPage(100, v).y < edge.v) visibleBottom = page.top + IntToFixed(v);
            ASSERT_GT(visibleBottom, 0);
            switch (c.track) {
            case Track::kNewBox:
                SelectItem(nullptr);
                SetCurrentTool(kRectangleBoxTool, 0);
                break;
            case Track::kNewLine:
                SelectItem(nullptr);
                SetCurrentTool(kLineTool, 0);
                break;
            case Track::kBoxHandle: {
                ItemRecord* box = AllocItemRecord(kItemPlain, true);
                box->kind = kItemPlain;
                box->shape = kShapeRectangle;
                box->geometry.box = {page.top + IntToFixed(60), page.left + IntToFixed(60), page.top + IntToFixed(100),
                                     page.left + IntToFixed(100)};
                box->itemNumber = ++CurrentDocument->settings.itemCounter;
                RelinkItemAfter(box, GetSpreadByIndex(1));
                SetCurrentTool(kToolItem, 0);
                SelectItem(box);
                break;
            }
            }
            // Held there for a few waits of the track before the release.
            std::deque<std::function<void()>> input{[from] { sys::InjectMouseMove({from.x + 10, from.y + 10}); },
                                                    [below] { sys::InjectMouseMove(below); }};
            for (int i = 0; i < 6; i++) input.push_back([] {});
            input.push_back([below] { sys::InjectMouseButton(sys::MouseButton::kLeft, false, below); });
            FeedInputOneAtATime(std::move(input));
            sys::InjectMouseMove(from);
            sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        });
        steps.push_back([c] {
            EXPECT_TRUE(StopFeedingInput()) << c.what;
            ItemRecord* item = CurrentItem;
            ASSERT_NE(item, nullptr) << c.what;
            EXPECT_GT(CurrentDocument->scrollV, scrollBefore) << c.what << ": the view scrolled down";
            const Fixed bottom = c.track == Track::kNewLine ? item->geometry.ends[1].v : item->geometry.box.bottom;
            EXPECT_GT(bottom, visibleBottom) << c.what << ": the item reaches past what the view showed";
            Keep((std::string("item_tools_scrolled_") + std::to_string(static_cast<int>(c.track)) + ".png").c_str());
            EXPECT_TRUE(LooksRepainted(std::string("scrolled_") + std::to_string(static_cast<int>(c.track))))
                << c.what << ": the scroll left the page drawn over the rulers";
        });
    }
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(std::move(steps));
}

// With the Content tool, the caret of the current text path goes while the
// end of its line is dragged, so that the feedback never crosses it.
TEST_F(ItemToolsTest, DraggingATextPathsEndHidesItsCaretForTheTrack) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static TextBoxRecord* path = nullptr;
    static std::vector<bool> shown;
    steps.push_back([] {
        DispatchMenuCommand(704);
        // A text path drawn with the Line Text-Path tool; the Content tool
        // comes back with its caret.
        ReturnTool = kToolContent;
        SetCurrentTool(53, 0);
        Drag(OnPage(100, 500), {{OnPage(110, 500)}, {OnPage(300, 520)}});
    });
    steps.push_back([] {
        path = AsTextBox(CurrentItem);
        ASSERT_NE(path, nullptr);
        ASSERT_EQ(path->shape, kShapeLine);
        ASSERT_EQ(CurrentTool, kToolContent);
        // A click on the path puts the caret there.
        sys::AdvanceManualClock(sys::GetDoubleClickTime() + 1);
        const sys::Point on = OnPage(200, 510);
        sys::InjectMouseMove(on);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, on);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, on);
    });
    steps.push_back([] {
        ASSERT_EQ(CurrentTextBox, path) << "the caret stands in the text path";
        if (!TextCaretVisible) SetTextCaretShown(true);
        ASSERT_TRUE(TextCaretVisible);
        shown.clear();
        // Whether the caret shows is noted at each wait of the track.
        const sys::Point from = OnPage(300, 520), mid = OnPage(320, 540), to = OnPage(340, 560);
        FeedInputOneAtATime({[from] { sys::InjectMouseMove({from.x + 5, from.y + 5}); },
                             [mid] {
                                 shown.push_back(TextCaretVisible);
                                 sys::InjectMouseMove(mid);
                             },
                             [to] {
                                 shown.push_back(TextCaretVisible);
                                 sys::InjectMouseMove(to);
                             },
                             [to] {
                                 shown.push_back(TextCaretVisible);
                                 sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
                             }});
        sys::AdvanceManualClock(sys::GetDoubleClickTime() + 1);
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
    });
    steps.push_back([] {
        EXPECT_TRUE(StopFeedingInput());
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        EXPECT_NEAR(FixedToDouble(path->geometry.ends[1].h - page.left), 340, 1.0) << "the end was dragged";
        ASSERT_EQ(shown.size(), 3u);
        // The hold test comes first: from the track's first step on, no caret.
        EXPECT_FALSE(shown[1]) << "the caret showed during the track";
        EXPECT_FALSE(shown[2]) << "the caret showed during the track";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(ItemToolsTest, AShiftClickOnAHandleSquaresTheBoxAndAPlainClickRecordsNothing) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        DispatchMenuCommand(704);
        ReturnTool = kToolItem;
        SetCurrentTool(kRectangleBoxTool, 0);
        Drag(OnPage(300, 300), {{OnPage(310, 305)}, {OnPage(400, 340)}});
    });
    steps.push_back([] {
        ASSERT_NE(CurrentItem, nullptr);
        PrepareUndo(kUndoNothing);
        // A plain click on the bottom-right handle.
        Drag(OnPage(400, 340), {});
    });
    steps.push_back([] {
        EXPECT_EQ(UndoState.recorded, kUndoNothing) << "a plain click on a handle records no undo";
        EXPECT_EQ(GetUndoMenuText(), "Can't Undo");
        // Shift stays down until the click has been handled.
        sys::InjectKey(sys::kKeyShift, true);
        Drag(OnPage(400, 340), {});
    });
    steps.push_back([] {
        sys::InjectKey(sys::kKeyShift, false);
        const FixedRect r = CurrentItem->geometry.box;
        EXPECT_EQ(r.right - r.left, r.bottom - r.top) << "the Shift-click squares the box";
        EXPECT_EQ(UndoState.recorded, kUndoItemChange);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The Rotation tool grabs no handle: a press that selects an item on its
// corner handle turns the item about the press and keeps its size.
TEST_F(ItemToolsTest, ARotationToolPressThatSelectsOnAHandleTurnsTheItem) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        DispatchMenuCommand(704);
        ReturnTool = kToolItem;
        SetCurrentTool(kRectangleBoxTool, 0);
        Drag(OnPage(300, 300), {{OnPage(310, 305)}, {OnPage(400, 360)}});
    });
    FixedRect drawn{};
    steps.push_back([&drawn] {
        ASSERT_NE(CurrentItem, nullptr);
        drawn = CurrentItem->geometry.box;
        SelectItem(nullptr);
        SetCurrentTool(kToolRotation, 0);
        Drag(OnPage(399, 359), {{OnPage(405, 365)}, {OnPage(420, 380)}, {OnPage(430, 390)}});
    });
    steps.push_back([&drawn] {
        ASSERT_NE(CurrentItem, nullptr);
        EXPECT_NE(GetItemEffectiveAngle(CurrentItem), 0) << "the press turned the item it selected";
        EXPECT_EQ(Width(CurrentItem->geometry.box), Width(drawn)) << "no handle was dragged";
        EXPECT_EQ(Height(CurrentItem->geometry.box), Height(drawn));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// With auto-constrain on, a press in a turned box that the margin guide
// snaps out past the box's edge starts the new item inside the box.
TEST_F(ItemToolsTest, ASnappedPressInATurnedBoxStartsInsideIt) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* parent = nullptr;
    steps.push_back([] {
        DispatchMenuCommand(704);
        CurrentDocument->settings.layoutFlags |= kLayoutAutoConstrain;
        CurrentDocument->settings.snapDistance = 6;
        ReturnTool = kToolItem;
        SetCurrentTool(kRectangleBoxTool, 0);
        const int margin = FixedRoundToInt(CurrentDocument->settings.margins[0]);
        Drag(OnPage(100, margin - 20), {{OnPage(110, margin - 10)}, {OnPage(500, margin + 100)}});
    });
    sys::Point press{};
    steps.push_back([&parent, &press] {
        parent = CurrentItem;
        ASSERT_NE(parent, nullptr);
        Fixed angle = IntToFixed(10);
        ASSERT_TRUE(SetItemAngleAboutCentre(parent, &angle));
        InvalidateItemCaches(parent, 0x81FF);
        PaintAfresh();
        // A point 1.5 points inside the turned top edge that lies 3 to 4.5
        // points below the margin guide: the guide pulls it out of the box.
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        const Fixed guide = page.top + CurrentDocument->settings.margins[0] + kFixedOne;
        const FixedRect r = parent->geometry.box;
        bool found = false;
        for (Fixed h = r.left + IntToFixed(10); h < r.right - IntToFixed(10) && !found; h += kFixedOne) {
            const FixedPoint p = TransformPoint(r.top + 3 * kFixedOne / 2, h, GetItemTransform(parent));
            if (p.v - guide >= 3 * kFixedOne && p.v - guide <= 9 * kFixedOne / 2) {
                press = OnPage(FixedRoundToInt(p.h - page.left), FixedRoundToInt(p.v - page.top));
                found = true;
            }
        }
        ASSERT_TRUE(found);
        SetCurrentTool(kRectangleBoxTool, 0);
        Drag(press, {sys::Point{press.x + 8, press.y + 8}, sys::Point{press.x + 40, press.y + 30}});
    });
    steps.push_back([&parent] {
        CurrentDocument->changeFlags = 0;
        ASSERT_NE(CurrentItem, nullptr);
        // The new item stands in front of the spread's items (the current
        // item is the constraint group that holds both).
        ItemRecord* made = ItemAt(GetSpreadByIndex(1)->next);
        ASSERT_NE(made, nullptr);
        ASSERT_NE(made, parent) << "a new item was drawn";
        ASSERT_NE(made->kind, kItemGroup);
        // The corner it was drawn from (the press), in the turned box's own
        // frame, lies in the box's rectangle.
        const FixedRect r = parent->geometry.box;
        const FixedRect n = made->geometry.box;
        const FixedPoint local = TransformPoint(n.top, n.left, GetItemInverseTransform(parent));
        EXPECT_GE(local.v, r.top - kFixedOne / 4) << "the new item starts inside the turned box";
        EXPECT_GE(local.h, r.left);
        EXPECT_LE(local.h, r.right);
    });
    RunScript(std::move(steps));
}

TEST_F(ItemToolsTest, ALeverWithinTenPixelsTurnsNothingAndTheWidthMenuSetsTheLine) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* line = nullptr;
    steps.push_back([] {
        DispatchMenuCommand(704);
        ReturnTool = kToolItem;
        SetCurrentTool(kRectangleBoxTool, 0);
        Drag(OnPage(300, 300), {{OnPage(310, 305)}, {OnPage(400, 360)}});
    });
    steps.push_back([] {
        ASSERT_NE(CurrentItem, nullptr);
        PrepareUndo(kUndoNothing);
        SetCurrentTool(kToolRotation, 0);
        // Out to 10 pixels and back: the lever never acts.
        Drag(OnPage(350, 330), {{OnPage(355, 330)}, {OnPage(360, 320)}, {OnPage(356, 332)}});
    });
    steps.push_back([&line] {
        EXPECT_EQ(GetItemEffectiveAngle(CurrentItem), 0) << "no turn within 10 pixels";
        EXPECT_EQ(UndoState.recorded, kUndoNothing);
        EXPECT_EQ(CurrentTool, kToolRotation) << "a press that turned nothing keeps the tool";
        ReturnTool = kToolItem;
        SetCurrentTool(kLineTool, 0);
        SelectItem(nullptr);
        Drag(OnPage(100, 500), {{OnPage(110, 500)}, {OnPage(300, 500)}});
    });
    steps.push_back([&line] {
        line = CurrentItem;
        ASSERT_NE(line, nullptr);
        // Both new items stand in the spread's stacking order, in front.
        SpreadRecord* spread = GetSpreadByIndex(1);
        std::vector<ItemRecord*> order;
        for (ItemRecord* c = ItemAt(spread->next); c; c = ItemAt(c->next)) order.push_back(c);
        ASSERT_GE(order.size(), 3u);
        EXPECT_EQ(order[0], line) << "the line is not in the stacking order";
        EXPECT_EQ(order[1]->kind, kItemPlain) << "the box is not in the stacking order";
        const Fixed width = line->frameWidth;
        // The Style menu opens for the line first.
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
        DispatchMenuCommand(1205);  // Style > Width > 4 pt
        EXPECT_EQ(line->frameWidth, IntToFixed(4));
        DispatchMenuCommand(2503);  // the fourth arrowheads picture
        EXPECT_EQ((line->lineFlags >> 2) & 0x0F, 3);
        EXPECT_EQ(GetUndoMenuText(), "&Undo Item Change\tCtrl+Z");
        Keep("item_tools_line_styled.png");
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);  // the Edit menu opens
        Undo();
        EXPECT_EQ(CurrentItem->frameWidth, IntToFixed(4)) << "Undo takes back the arrowheads alone";
        EXPECT_EQ((CurrentItem->lineFlags >> 2) & 0x0F, 0);
        (void)width;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(ItemToolsTest, AHeldPressResizesEndsAndTurnsWithTheItemsImageOrLiveAndUndoTakesEachBack) {
    enum class Mode { kOutline, kShowContents, kLiveRefresh };
    const Mode modes[] = {Mode::kOutline, Mode::kShowContents, Mode::kLiveRefresh};
    const char* names[] = {"outline", "show_contents", "live_refresh"};
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    ItemRecord* line = nullptr;
    FixedRect drawn{};
    FixedPoint end{};
    for (int i = 0; i < 3; ++i) {
        const int dv = i * 200;
        steps.push_back([&, i, dv] {
            ApplicationPreferences* preferences = GetApplicationPreferences();
            ASSERT_NE(preferences, nullptr);
            // A delay of 0 holds every press at once; a long one never.
            preferences->dragDelay = modes[i] == Mode::kOutline ? 30000 : 0;
            if (modes[i] == Mode::kLiveRefresh) preferences->flags30 |= kAppFlagsLiveRefresh;
            else preferences->flags30 &= static_cast<std::uint16_t>(~kAppFlagsLiveRefresh);
            DispatchMenuCommand(704);
            SelectItem(nullptr);
            ReturnTool = kToolItem;
            SetCurrentTool(kRectangleBoxTool, 0);
            Drag(OnPage(300, 100 + dv), {{OnPage(310, 105 + dv)}, {OnPage(400, 160 + dv)}});
        });
        steps.push_back([&, i, dv] {
            box = CurrentItem;
            ASSERT_NE(box, nullptr) << names[i];
            drawn = OnPageRect(box->geometry.box);
            // The bottom-right handle, held and dragged 30 across and 20 down.
            Drag(OnPage(400, 160 + dv), {{OnPage(410, 165 + dv)}, {OnPage(430, 180 + dv)}});
        });
        steps.push_back([&, i] {
            const FixedRect r = OnPageRect(box->geometry.box);
            EXPECT_NEAR(r.right, drawn.right + IntToFixed(30), kPixel) << names[i];
            EXPECT_NEAR(r.bottom, drawn.bottom + IntToFixed(20), kPixel) << names[i];
            EXPECT_FALSE(box->cacheFlags & kCacheHiddenWhileDragged) << names[i] << ": the box is drawn again";
            EXPECT_FALSE(ShowContentsTracking) << names[i];
            EXPECT_TRUE(LooksRepainted(std::string("held_resize_") + names[i])) << names[i] << ": the resize left feedback behind";
            EXPECT_EQ(GetUndoMenuText(), "&Undo Item Change\tCtrl+Z") << names[i];
            Keep((std::string("item_tools_held_resize_") + names[i] + ".png").c_str());
            Undo();
        });
        steps.push_back([&, i, dv] {
            EXPECT_EQ(OnPageRect(box->geometry.box), drawn) << names[i] << ": Undo gives the box its size back";
            PaintAfresh();  // what Undo's redraw leaves is not this test's
            // The lever from the box's centre to the right, then straight up.
            SetCurrentTool(kToolRotation, 0);
            ReturnTool = kToolItem;
            Drag(OnPage(350, 130 + dv),
                 {{OnPage(355, 130 + dv)}, {OnPage(400, 130 + dv)}, {OnPage(350, 110 + dv)}, {OnPage(350, 80 + dv)}});
        });
        steps.push_back([&, i] {
            ASSERT_EQ(CurrentItem, box) << names[i];
            EXPECT_EQ(GetItemEffectiveAngle(box), IntToFixed(90)) << names[i];
            EXPECT_FALSE(box->cacheFlags & kCacheHiddenWhileDragged) << names[i] << ": the box is drawn again";
            EXPECT_TRUE(LooksRepainted(std::string("held_turn_") + names[i])) << names[i] << ": the turn left feedback behind";
            EXPECT_EQ(CurrentTool, kToolItem) << names[i];
            Keep((std::string("item_tools_held_turn_") + names[i] + ".png").c_str());
            Undo();
        });
        steps.push_back([&, i, dv] {
            EXPECT_EQ(GetItemEffectiveAngle(CurrentItem), 0) << names[i] << ": Undo turns it back";
            PaintAfresh();
            EXPECT_EQ(OnPageRect(CurrentItem->geometry.box), drawn) << names[i];
            // Letting go of the frameless box leaves no outline that a
            // repaint would not draw.
            SelectItem(nullptr);
            EXPECT_TRUE(LooksRepainted(std::string("deselected_") + names[i])) << names[i];
            ReturnTool = kToolItem;
            SetCurrentTool(kLineTool, 0);
            Drag(OnPage(100, 100 + dv), {{OnPage(110, 100 + dv)}, {OnPage(200, 100 + dv)}});
        });
        steps.push_back([&, i, dv] {
            line = CurrentItem;
            ASSERT_NE(line, nullptr) << names[i];
            end = line->geometry.ends[1];
            // The line's far end, held and dragged 40 across and 30 down.
            Drag(OnPage(200, 100 + dv), {{OnPage(210, 110 + dv)}, {OnPage(240, 130 + dv)}});
        });
        steps.push_back([&, i, dv] {
            const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
            EXPECT_NEAR(line->geometry.ends[1].h - page.left, IntToFixed(240), kPixel) << names[i];
            EXPECT_NEAR(line->geometry.ends[1].v - page.top, IntToFixed(130 + dv), kPixel) << names[i];
            EXPECT_FALSE(line->cacheFlags & kCacheHiddenWhileDragged) << names[i] << ": the line is drawn again";
            EXPECT_TRUE(LooksRepainted(std::string("held_end_") + names[i])) << names[i] << ": the end's drag left feedback behind";
            Undo();
            EXPECT_EQ(CurrentItem->geometry.ends[1], end) << names[i] << ": Undo takes the end back";
            PaintAfresh();
        });
    }
    steps.push_back([] {
        ApplicationPreferences* preferences = GetApplicationPreferences();
        preferences->dragDelay = 30;
        preferences->flags30 &= static_cast<std::uint16_t>(~kAppFlagsLiveRefresh);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(ItemToolsTest, AHeldResizeOfAPictureBoxShowsItsContentAndLeavesNothingBehind) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    FixedRect drawn{};
    FixedPoint origin{};
    steps.push_back([] {
        ApplicationPreferences* preferences = GetApplicationPreferences();
        ASSERT_NE(preferences, nullptr);
        preferences->dragDelay = 0;  // every press is held at once
        preferences->flags30 &= static_cast<std::uint16_t>(~kAppFlagsLiveRefresh);
        DispatchMenuCommand(704);
        SelectItem(nullptr);
        ReturnTool = kToolItem;
        SetCurrentTool(kRectanglePictureBoxTool, 0);
        Drag(OnPage(300, 300), {{OnPage(310, 305)}, {OnPage(400, 360)}});
    });
    steps.push_back([&] {
        box = CurrentItem;
        ASSERT_NE(AsPictureBox(box), nullptr);
        // A picture record makes the box one that holds a picture.
        AsPictureBox(box)->pictureRecord = NewPictureFileRecord(PictureFileRecordHead{}, "missing.tif");
        ASSERT_NE(AsPictureBox(box)->pictureRecord, kNoHandle);
        InvalidateItemCaches(box, 0x8080);
        InvalidateItem(box, 0, false);
        PaintAfresh();
        drawn = OnPageRect(box->geometry.box);
        origin = TransformPoint(0, 0, GetPictureTransform(box));
        // Out past its right edge and down, then back in: the preview adds
        // and takes away the picture's parts as they come and go.
        Drag(OnPage(400, 360), {{OnPage(410, 370)}, {OnPage(460, 420)}, {OnPage(380, 340)}, {OnPage(440, 390)}});
    });
    steps.push_back([&] {
        const FixedRect r = OnPageRect(box->geometry.box);
        EXPECT_NEAR(r.right, IntToFixed(440), kPixel);
        EXPECT_NEAR(r.bottom, IntToFixed(390), kPixel);
        const FixedPoint now = TransformPoint(0, 0, GetPictureTransform(box));
        EXPECT_EQ(now, origin) << "the picture keeps its place on the page";
        EXPECT_FALSE(box->cacheFlags & kCacheHiddenWhileDragged) << "the box is drawn again";
        EXPECT_FALSE(ShowContentsTracking);
        EXPECT_TRUE(LooksRepainted("held_picture_preview")) << "the preview left its image or outline behind";
        Undo();
    });
    steps.push_back([&] {
        EXPECT_EQ(OnPageRect(CurrentItem->geometry.box), drawn) << "Undo gives the box its size back";
        GetApplicationPreferences()->dragDelay = 30;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}


TEST_F(ItemToolsTest, ASelectedTableCellKeepsItsHighlightThroughARepaint) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        DispatchMenuCommand(704);
        SelectItem(nullptr);
        ReturnTool = kToolItem;
        SetCurrentTool(kRectangleBoxTool, 0);
        Drag(OnPage(300, 300), {{OnPage(310, 305)}, {OnPage(480, 400)}});
    });
    steps.push_back([] {
        ItemRecord* box = CurrentItem;
        ASSERT_NE(box, nullptr);
        SelectItem(nullptr);
        std::int16_t error = 0;
        const GridLineLook line{IntToFixed(1), 0, 1, 0};
        GroupRecord* table = CreateTable(box, nullptr, 3, 2, line, line, nullptr, &error);
        ASSERT_NE(table, nullptr) << error;
        PaintAfresh();
        const std::vector<std::uint32_t> plain = ClientPixels();
        ItemRecord* cell = GetTableCell(table, 1, 0);
        SetCellSelected(cell, true);
        const std::vector<std::uint32_t> highlighted = ClientPixels();
        ASSERT_NE(highlighted, plain) << "selecting the cell shows its highlight";
        PaintAfresh();
        EXPECT_EQ(ClientPixels(), highlighted) << "a repaint draws the highlight again";
        SetCellSelected(cell, false);
        EXPECT_EQ(ClientPixels(), plain) << "deselecting it after the repaint leaves nothing";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e


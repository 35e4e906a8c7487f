// Drawing a Bezier box with the polygon tool in the real program: three
// clicks on the page and a click on the first anchor make a closed
// three-cornered box; a Bezier text box drawn the same way takes typed text;
// screenshots of the steps are kept for a person.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/click_selection.h"
#include "editing/current_tool.h"
#include "editing/point_types.h"
#include "geometry/items/view_scale.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/mouse_location.h"
#include "system/display/png_writer.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "text/story.h"

namespace e2e {
namespace {

std::string OutputPath(const char* name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "bezier_drawing";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

class BezierDrawingE2eTest : public ScriptedProgramTest {
protected:
    // The screen pixel of a page point (points from the first page's top left).
    static sys::Point ScreenOfPage(int h, int v) {
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        EXPECT_TRUE(UseCurrentDocumentPort());
        SetSpreadOrigin(1);
        const FixedPoint p = ScalePointToView(page.top + IntToFixed(v), page.left + IntToFixed(h));
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        return {q.h, q.v};
    }
    static void Click(sys::Point at) {
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
    }
    // The dark pixels of the document window (text, not the guides or the
    // grey of a selected text path's line) inside a rectangle of page points.
    static int InkBetween(int left, int top, int right, int bottom) {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::UpdateWindow(window);
        const sys::Point a = sys::ScreenToClient(window, ScreenOfPage(left, top));
        const sys::Point b = sys::ScreenToClient(window, ScreenOfPage(right, bottom));
        int ink = 0;
        for (int y = a.y; y < b.y; ++y)
            for (int x = a.x; x < b.x; ++x) {
                const std::uint32_t p = Pixel(window, x, y);
                ink += (p & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80 && ((p >> 16) & 0xFF) < 0x80;
            }
        return ink;
    }
};

TEST_F(BezierDrawingE2eTest, APolygonToolDrawsAClosedBox) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    steps.push_back([] {
        CurrentTool = 18;  // Polygon Box Tool
        Click(ScreenOfPage(72, 72));
    });
    steps.push_back([&box] {
        box = CurrentItem;
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->itemFlags & kItemAsDrawn);
        Click(ScreenOfPage(216, 72));
    });
    steps.push_back([] { Click(ScreenOfPage(144, 180)); });
    steps.push_back([] {
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("polygon_drawn.png"));
        Click(ScreenOfPage(72, 72));  // on the first anchor: closes the box
    });
    steps.push_back([&box] {
        ASSERT_EQ(CurrentItem, box);
        EXPECT_FALSE(box->itemFlags & kItemAsDrawn);
        const Handle path = box->geometry.path;
        ASSERT_NE(path, kNoHandle);
        EXPECT_TRUE(PathData(path)->flags & kPathClosed);
        EXPECT_EQ(CountDistinctAnchors(path, 0), 3);
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("polygon_closed.png"));
        CurrentTool = kToolItem;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(BezierDrawingE2eTest, ABezierTextBoxTakesTypedText) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    int emptyInk = 0;
    steps.push_back([] {
        // From the Content tool to the Polygon Text Box Tool, as the palette chooses them.
        SetCurrentTool(kToolContent, 0);
        SetCurrentTool(36, 0);
        Click(ScreenOfPage(72, 72));
    });
    steps.push_back([&box] {
        box = CurrentItem;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->kind, kItemTextBox);
        EXPECT_TRUE(box->itemFlags & kItemAsDrawn);
        Click(ScreenOfPage(288, 72));
    });
    steps.push_back([] { Click(ScreenOfPage(288, 216)); });
    steps.push_back([] { Click(ScreenOfPage(72, 216)); });
    steps.push_back([] { Click(ScreenOfPage(72, 72)); });  // closes the box
    steps.push_back([&box, &emptyInk] {
        ASSERT_EQ(CurrentItem, box);
        EXPECT_FALSE(box->itemFlags & kItemAsDrawn);
        EXPECT_TRUE(PathData(box->geometry.path)->flags & kPathClosed);
        EXPECT_EQ(CurrentTool, kToolContent) << "the tool to return to takes the finished box";
        emptyInk = InkBetween(75, 75, 285, 213);
        sys::SetFocusWindow(GetActiveDocumentWindow());
        for (int key : std::initializer_list<int>{'H', 'E', 'L', 'L', 'O', sys::kKeySpace, 'W', 'O', 'R', 'L', 'D'}) sys::InjectKeyStroke(key);
    });
    steps.push_back([&box, &emptyInk] {
        ASSERT_EQ(CurrentItem, box);
        std::uint8_t text[256] = {};
        ReadStoryTextString(AsTextBox(box)->content, 0, 255, text);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "hello world");
        EXPECT_GT(InkBetween(75, 75, 285, 213), emptyInk + 20) << "the typed text shows in the box";
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("bezier_text_box_typed.png"));
        CurrentTool = kToolItem;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(BezierDrawingE2eTest, ABezierTextPathTakesTypedTextAlongItsLine) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* path = nullptr;
    steps.push_back([] {
        SetCurrentTool(kToolContent, 0);
        SetCurrentTool(54, 0);  // Polyline Text Tool
        Click(ScreenOfPage(72, 300));
    });
    steps.push_back([&path] {
        path = CurrentItem;
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->kind, kItemTextBox);
        Click(ScreenOfPage(200, 260));
    });
    steps.push_back([] {
        // A double click on the last point finishes the line.
        Click(ScreenOfPage(330, 300));
        Click(ScreenOfPage(330, 300));
    });
    std::int32_t scrollH = 0, scrollV = 0;
    int inkBefore = 0;
    steps.push_back([&path, &scrollH, &scrollV, &inkBefore] {
        ASSERT_EQ(CurrentItem, path);
        scrollH = CurrentDocument->scrollH;
        scrollV = CurrentDocument->scrollV;
        inkBefore = InkBetween(72, 250, 200, 305);
        EXPECT_FALSE(path->itemFlags & kItemAsDrawn);
        EXPECT_FALSE(PathData(path->geometry.path)->flags & kPathClosed) << "a text path stays open";
        EXPECT_EQ(CurrentTool, kToolContent);
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("bezier_text_path_drawn.png"));
        sys::SetFocusWindow(GetActiveDocumentWindow());
        for (int key : std::initializer_list<int>{'A', 'L', 'O', 'N', 'G', sys::kKeySpace, 'T', 'H', 'E', sys::kKeySpace,
                                                  'L', 'I', 'N', 'E'})
            sys::InjectKeyStroke(key);
    });
    steps.push_back([&path, &scrollH, &scrollV, &inkBefore] {
        std::uint8_t text[256] = {};
        ReadStoryTextString(AsTextBox(path)->content, 0, 255, text);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), "along the line");
        // The caret stayed in sight all along: the view did not move, and the
        // text stands in it above the line's first stretch.
        EXPECT_EQ(CurrentDocument->scrollH, scrollH);
        EXPECT_EQ(CurrentDocument->scrollV, scrollV);
        const sys::WindowHandle window = GetActiveDocumentWindow();
        const sys::Rect client = sys::GetClientRect(window);
        for (const sys::Point corner : {ScreenOfPage(72, 250), ScreenOfPage(200, 305)}) {
            const sys::Point c = sys::ScreenToClient(window, corner);
            EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x < client.right && c.y < client.bottom);
        }
        EXPECT_GT(InkBetween(72, 250, 200, 305), inkBefore + 100) << "the typed text shows along the line";
        // The screenshot shows the text running along the line.
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("bezier_text_path_typed.png"));
        CurrentTool = kToolItem;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// With the space bar held, the points of a box's path are dragged one press
// after another; the box is drawn again once the bar comes up.
TEST_F(BezierDrawingE2eTest, PointsAreDraggedOneAfterAnotherWhileTheSpaceBarIsHeld) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* box = nullptr;
    steps.push_back([] {
        CurrentTool = 18;  // Polygon Box Tool
        Click(ScreenOfPage(72, 72));
    });
    steps.push_back([] { Click(ScreenOfPage(216, 72)); });
    steps.push_back([] { Click(ScreenOfPage(144, 180)); });
    steps.push_back([] { Click(ScreenOfPage(72, 72)); });
    auto drag = [](sys::Point from, sys::Point to) {
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({(from.x + to.x) / 2, (from.y + to.y) / 2});
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    };
    steps.push_back([&box, drag] {
        box = CurrentItem;
        ASSERT_NE(box, nullptr);
        ASSERT_FALSE(box->itemFlags & kItemAsDrawn);
        CurrentTool = kToolItem;
        CurrentDocument->settings.editFlags = kEditModeShape;
        sys::InjectKey(sys::kKeySpace, true);
        drag(ScreenOfPage(216, 72), ScreenOfPage(236, 72));
        // A press on no point while the bar is held keeps the box selected.
        Click(ScreenOfPage(400, 400));
        drag(ScreenOfPage(144, 180), ScreenOfPage(144, 200));
        sys::InjectKey(sys::kKeySpace, false);
    });
    steps.push_back([&box] {
        ASSERT_EQ(CurrentItem, box);
        EXPECT_FALSE(IsMultiPointEditing()) << "the bar came up";
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        FixedRect r{};
        GetItemGeometryBounds(box, &r);
        EXPECT_NEAR(r.right - page.left, IntToFixed(236), IntToFixed(1)) << "the first point moved";
        EXPECT_NEAR(r.bottom - page.top, IntToFixed(200), IntToFixed(1)) << "and the second after it";
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("points_while_space_held.png"));
        CurrentDocument->settings.editFlags = 0;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

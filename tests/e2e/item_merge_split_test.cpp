// A new user draws two overlapping boxes with the box tool, selects both
// (a click, then a Shift-click) and merges them by the Item menu's commands:
// Union makes one box of both, Undo brings both back, Exclusive Or leaves
// the overlap out, Split > All Paths makes an item of each part, and Shape
// turns a part into an oval. Each step leaves a picture of the window in
// the test output folder (item_merge_split/*.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/current_tool.h"
#include "editing/undo_state.h"
#include "geometry/items/view_scale.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "scripted_program.h"
#include "shell/command_dispatch.h"
#include "shell/frame_window.h"
#include "shell/item_merge.h"
#include "shell/item_shape.h"
#include "shell/item_split.h"
#include "shell/spread_painting.h"
#include "system/display/png_writer.h"
#include "system/window/input.h"
#include "system/window/window.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr std::int16_t kRectangleBoxTool = 15;

class ItemMergeSplitTest : public ScriptedProgramTest {
protected:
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
    static void Click(sys::Point at) {
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
    }
    static void Drag(sys::Point from, sys::Point to) {
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 5, from.y + 4});
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    }
    static void Keep(const char* name) {
        const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "item_merge_split";
        fs::create_directories(folder);
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::InvalidateWindowRect(window, nullptr, true);
        sys::UpdateWindow(window);
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), (folder / name).string()));
    }
    static std::uint32_t ScreenPixel(sys::Point at) {
        const sys::WindowHandle frame = GetFrameWindow();
        const sys::Rect r = sys::GetWindowRect(frame);
        return sys::GetSurfacePixel(frame, at.x - r.left, at.y - r.top);
    }
    static void DrawBox(int left, int top, int right, int bottom) {
        SelectItem(nullptr);
        ReturnTool = kToolItem;
        SetCurrentTool(kRectangleBoxTool, 0);
        Drag(OnPage(left, top), OnPage(right, bottom));
    }
    // The box just drawn, given a colour so that the pictures show it.
    static ItemRecord* Drawn(std::uint16_t colour) {
        ItemRecord* box = CurrentItem;
        EXPECT_NE(box, nullptr) << "the box tool drew a box";
        if (!box) return nullptr;
        box->backgroundColor = colour;
        box->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        return box;
    }
    // The boxes the user drew and what became of them (the page's automatic
    // text box not counted).
    static std::int32_t ItemCount() {
        std::int32_t n = 0;
        for (ItemRecord* i = GetNextItem(GetSpreadByIndex(1), false); i; i = GetNextItem(i, false))
            if (i->kind == kItemPlain) n++;
        return n;
    }
};

TEST_F(ItemMergeSplitTest, UserMergesSplitsAndReshapesThroughTheItemCommands) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    ItemRecord* first = nullptr;
    ItemRecord* second = nullptr;
    steps.push_back([&] {
        DispatchMenuCommand(704);  // View > Actual Size
        DrawBox(200, 200, 320, 300);
    });
    steps.push_back([&] {
        first = Drawn(2);
        DrawBox(260, 250, 380, 350);
    });
    steps.push_back([&] {
        second = Drawn(3);
        Keep("drawn.png");
        // The Item tool: a click on the first box, a Shift-click on the second.
        SetCurrentTool(kToolItem, 0);
        Click(OnPage(220, 220));
    });
    steps.push_back([&] {
        EXPECT_EQ(CurrentItem, first);
        sys::InjectKey(sys::kKeyShift, true);
        Click(OnPage(360, 330));
    });
    steps.push_back([&] {
        sys::InjectKey(sys::kKeyShift, false);
        GroupRecord* selection = AsGroup(CurrentItem);
        ASSERT_NE(selection, nullptr) << "the Shift-click makes a multiple selection";
        EXPECT_EQ(selection->memberCount, 2);
        DispatchMenuCommand(kCommandMergeUnion);
    });
    steps.push_back([&] {
        ASSERT_EQ(CurrentItem, first) << "the backmost box survives the merge";
        EXPECT_EQ(first->shape, kShapePathBox);
        EXPECT_EQ(first->backgroundColor, 2);
        EXPECT_EQ(ItemCount(), 1);
        EXPECT_EQ(GetUndoMenuText(), "&Undo Merge\tCtrl+Z");
        Keep("union.png");
        DispatchMenuCommand(kCommandUndo);
    });
    steps.push_back([&] {
        EXPECT_EQ(ItemCount(), 2) << "Undo brings the other box back";
        EXPECT_EQ(first->shape, kShapeRectangle);
        ASSERT_NE(AsGroup(CurrentItem), nullptr);
        Keep("union_undone.png");
        DispatchMenuCommand(kCommandMergeExclusiveOr);
    });
    steps.push_back([&] {
        ASSERT_EQ(CurrentItem, first);
        EXPECT_EQ(first->shape, kShapePathBox);
        Keep("exclusive_or.png");
        EXPECT_EQ(ScreenPixel(OnPage(290, 275)) & 0xFFFFFF, 0xFFFFFFu) << "the overlap is left out";
        DispatchMenuCommand(kCommandSplitAllPaths);
    });
    steps.push_back([&] {
        EXPECT_EQ(CurrentItem, first);
        EXPECT_GE(ItemCount(), 2) << "each part of the exclusive or is an item of its own";
        EXPECT_EQ(PathData(GetItemPath(first))->subPathCount, 1);
        EXPECT_EQ(GetUndoMenuText(), "&Undo Split Box");
        Keep("split.png");
        // The overlap, a hole of the exclusive or, is now an item filled in the box's colour.
        EXPECT_EQ(ScreenPixel(OnPage(290, 275)) & 0xFFFFFF, 0xFF0000u);
        DispatchMenuCommand(1305);  // Item > Shape > oval
    });
    steps.push_back([&] {
        EXPECT_EQ(CurrentItem, first);
        EXPECT_EQ(first->shape, kShapeOval);
        Keep("oval.png");
        DispatchMenuCommand(kCommandUndo);
    });
    steps.push_back([&] {
        EXPECT_EQ(first->shape, kShapePathBox) << "Undo gives the part its path back";
        CurrentDocument->changeFlags = 0;
        (void)second;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

// The tool defaults in the real program: with no document open a default
// stored by the tools goes into the preferences file at once; a new
// document takes its copy of them, so that the items its tools draw start
// from them; the next start finds them again.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editing/current_tool.h"
#include "geometry/items/view_scale.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "platform/transform.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/tool_defaults.h"
#include "system/window/input.h"

namespace e2e {
namespace {

class ToolDefaultsProgramTest : public ScriptedProgramTest {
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
    static void Drag(std::vector<sys::Point> path) {
        sys::InjectMouseMove(path.front());
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, path.front());
        for (std::size_t i = 1; i < path.size(); i++) sys::InjectMouseMove(path[i]);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, path.back());
    }
    static void DrawWith(std::int16_t tool, std::vector<sys::Point> path) {
        SelectItem(nullptr);
        ReturnTool = kToolItem;
        SetCurrentTool(tool, 0);
        Drag(std::move(path));
    }
};

TEST_F(ToolDefaultsProgramTest, AStoredDefaultShapesTheNewDocumentsItems) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        // No document: the application's defaults, in the preferences file.
        ASSERT_LT(OpenDocumentWindowCount, 2);
        auto* line = static_cast<ItemRecord*>(GetToolDefaultsRecord(27));
        ASSERT_NE(line, nullptr);
        line->frameWidth = 4 * kFixedOne;
        ASSERT_EQ(SaveToolDefaults(line, 27, true), 0);
        auto* box = static_cast<TextBoxRecord*>(GetToolDefaultsRecord(4));
        ASSERT_NE(box, nullptr);
        box->columnCount = 2;
        ASSERT_EQ(SaveToolDefaults(box, 4, true), 0);
    });
    NewDocumentSteps(steps);
    steps.push_back([] { DispatchMenuCommand(704); });
    steps.push_back([] { DrawWith(27, {OnPage(200, 200), OnPage(205, 204), OnPage(300, 250)}); });
    steps.push_back([] {
        ASSERT_NE(CurrentItem, nullptr);
        EXPECT_EQ(CurrentItem->shape, kShapeLine);
        EXPECT_EQ(CurrentItem->frameWidth, 4 * kFixedOne) << "the stored Line tool default";
    });
    steps.push_back([] { DrawWith(4, {OnPage(200, 300), OnPage(205, 305), OnPage(400, 400)}); });
    steps.push_back([] {
        TextBoxRecord* box = AsTextBox(CurrentItem);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->columnCount, 2);
        EXPECT_NE(box->content, kNoHandle) << "a story of its own";
    });
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(std::move(steps));

    // The next start finds them in the preferences file.
    Rec() = Recorded{};
    Fixed width = 0;
    Rec().onTick = [&](int) {
        if (auto* line = static_cast<ItemRecord*>(GetToolDefaultsRecord(27))) {
            width = line->frameWidth;
            FreePointer(line);
        }
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
    };
    EXPECT_EQ(Run(), 0);
    Rec().onTick = nullptr;
    EXPECT_EQ(width, 4 * kFixedOne);
}

}  // namespace
}  // namespace e2e

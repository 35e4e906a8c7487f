// The automatic text link icon of a master page while the Linking tool's
// marching outline is on it: a repaint of the window frames the icon again,
// in the outline's pattern and where the outline draws it; without the
// outline the repaint leaves the icon unframed.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "editing/current_tool.h"
#include "editing/master_view.h"
#include "geometry/items/view_scale.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/marching_outline.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/spread_painting.h"
#include "system/window/input.h"
#include "text_steps.h"

namespace e2e {
namespace {

// The client point of a point of the shown master spread.
sys::Point OnMaster(int h, int v) {
    EXPECT_TRUE(UseCurrentDocumentPort());
    SetSpreadOrigin(1);
    const FixedPoint p = ScalePointToView(IntToFixed(v), IntToFixed(h));
    ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
    PortPointToScreen(&q);
    ResetViewOrigin();
    return sys::ScreenToClient(GetActiveDocumentWindow(), {q.h, q.v});
}

// The icon's corner in points of the master spread, 5 points inside the page.
sys::Point IconCorner() {
    const DocumentSettings& d = CurrentDocument->settings;
    return {FixedRoundToInt(d.pageOffset[0]) + 5, FixedRoundToInt(d.pageOffset[1]) + 5};
}

std::uint32_t ScreenPixel(sys::WindowHandle window, int x, int y) {
    sys::WindowSurface surface;
    sys::Point origin{};
    if (!sys::GetWindowSurface(window, &surface, &origin)) return 0xFFFFFFFF;
    return sys::GetSurfacePixel(sys::GetTopLevelWindow(window), origin.x + x, origin.y + y);
}

// The window's pixels along the 32-point icon's top and left edges, 2
// pixels to either side (the link arrow leaves the icon lower down).
std::vector<std::uint32_t> IconPixels() {
    const sys::WindowHandle window = GetActiveDocumentWindow();
    const sys::Point corner = IconCorner();
    const sys::Point a = OnMaster(corner.x, corner.y), b = OnMaster(corner.x + 32, corner.y + 32);
    std::vector<std::uint32_t> pixels;
    for (int d = -2; d <= 2; d++) {
        for (int x = a.x - 2; x <= b.x + 2; x++) pixels.push_back(ScreenPixel(window, x, a.y + d) & 0xFFFFFF);
        for (int y = a.y - 2; y <= b.y + 2; y++) pixels.push_back(ScreenPixel(window, a.x + d, y) & 0xFFFFFF);
    }
    return pixels;
}

void Repaint() {
    sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, false);
    sys::UpdateWindow(GetActiveDocumentWindow());
}

using MasterIconOutlineTest = ScriptedProgramTest;

TEST_F(MasterIconOutlineTest, ARepaintFramesTheOutlinedIconAsTheOutlineDoes) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        // The first two spreads are the blank masters; A-Master A is the third.
        ASSERT_EQ(SetMasterPageView(3, true), 0);
        SetCurrentItem(nullptr);
        CurrentTool = ReturnTool = kToolLinking;
        const sys::Point corner = IconCorner();
        const sys::Point at = OnMaster(corner.x + 16, corner.y + 16);
        Press(sys::ClientToScreen(GetActiveDocumentWindow(), at));
    });
    steps.push_back([] {
        ASSERT_TRUE(CurrentDocument->documentFlags & kWindowFlagMarchingOutline) << "the press outlined the icon";
        ASSERT_EQ(GetMarchingOutlineItem(), nullptr);
        // Restarted, the outline stands in its first pattern; a repaint
        // draws the icon with the frame in that pattern.
        ASSERT_TRUE(UseCurrentDocumentPort());
        DrawMarchingOutline(true, false, nullptr);
        Repaint();
        const std::vector<std::uint32_t> repainted = IconPixels();
        // The same window without the outline, and the outline drawn on it.
        CurrentDocument->documentFlags &= static_cast<std::uint16_t>(~kWindowFlagMarchingOutline);
        Repaint();
        const std::vector<std::uint32_t> plain = IconPixels();
        ASSERT_TRUE(UseCurrentDocumentPort());
        DrawMarchingOutline(true, false, nullptr);
        const std::vector<std::uint32_t> outlined = IconPixels();
        EXPECT_NE(outlined, plain) << "the outline shows on the icon";
        EXPECT_EQ(repainted, outlined) << "the repaint frames the icon where and as the outline does";
        // Another pattern of the outline is the one a repaint uses.
        DrawMarchingOutline(false, true, nullptr);
        const std::int16_t phase = GetMarchingPhase();
        const std::vector<std::uint32_t> stepped = IconPixels();
        Repaint();
        EXPECT_EQ(GetMarchingPhase(), phase);
        EXPECT_EQ(IconPixels(), stepped) << "phase " << phase;

        DrawMarchingOutline(false, false, nullptr);
        SetCurrentTool(kToolItem, 0);
        EXPECT_EQ(SetMasterPageView(0, true), 0);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

// Ruler guides in the real program: a guide pulled out of the vertical
// ruler lands where it is released and is drawn there; a press 1 pixel
// from it moves it, one 2 pixels away does not; dragged out of the view it
// is deleted and the window is as it was; Alt in the ruler removes the
// page's vertical guides but those that survive it. Each step is saved as
// a PNG.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "editing/ruler_guides.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/scroll_bars.h"
#include "shell/view_scrolling.h"
#include "shell/view_zoom.h"
#include "system/controls/control_messages.h"
#include "system/window/input.h"

namespace e2e {
namespace {

constexpr Fixed Pt(int points) { return IntToFixed(points); }

std::string OutputPath(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "ruler_guides";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<Fixed> VerticalGuides(Handle list) {
    std::vector<Fixed> out;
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

Handle PageGuides() { return GetPageEntry(GetSpreadByIndex(1), 0)->guides; }

// The screen point of a point of spread 1 (points).
sys::Point SpreadPointOnScreen(Fixed h, Fixed v) {
    EXPECT_TRUE(UseCurrentDocumentPort());
    SetSpreadOrigin(1);
    ShortPoint p{MapFixedCoordToView(h), MapFixedCoordToView(v)};
    PortPointToScreen(&p);
    ResetViewOrigin();
    return {p.h, p.v};
}

// The screen point of a guide's pixel column at a height of spread 1.
sys::Point GuideOnScreen(Fixed position, Fixed v) {
    EXPECT_TRUE(UseCurrentDocumentPort());
    SetSpreadOrigin(1);
    ShortPoint p{GuidePixel(position, CurrentDocument->settings.viewScale), MapFixedCoordToView(v)};
    PortPointToScreen(&p);
    ResetViewOrigin();
    return {p.h, p.v};
}

void Drag(sys::Point from, sys::Point to) {
    sys::InjectMouseMove(from);
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
    sys::InjectMouseMove({(from.x + to.x) / 2, (from.y + to.y) / 2});
    sys::InjectMouseMove(to);
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
}

using RulerGuidesTest = ScriptedProgramTest;

TEST_F(RulerGuidesTest, AGuidePulledMovedAndDraggedAway) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static Fixed pageLeft = 0, height = 0;
    steps.push_back([] {
        DispatchMenuCommand(kCommandActualSize);
        // The guides lie over the automatic text box: in front, they take
        // the Item tool's presses (the Content tool's go to the text).
        CurrentTool = kToolItem;
        CurrentDocument->settings.displayFlags |= kViewGuidesShown | kViewRulersShown;
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        pageLeft = page.left;
        height = page.top + Pt(200);
        sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, false);
    });
    steps.push_back([] { EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("1_before.png"))); });
    // Out of the vertical ruler onto the page, 100 pt from its left edge.
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        const sys::Point target = SpreadPointOnScreen(pageLeft + Pt(100), height);
        const sys::Point ruler = sys::ClientToScreen(window, {GetRulerWidth() / 2, sys::ScreenToClient(window, target).y});
        Drag(ruler, target);
    });
    steps.push_back([] {
        const std::vector<Fixed> guides = VerticalGuides(PageGuides());
        ASSERT_EQ(guides.size(), 1u);
        EXPECT_EQ(guides[0], pageLeft + Pt(100));
        const sys::WindowHandle window = GetActiveDocumentWindow();
        const sys::Point column = sys::ScreenToClient(window, GuideOnScreen(guides[0], height + Pt(40)));
        EXPECT_NE(Pixel(window, column.x, column.y) & 0xFFFFFF, 0xFFFFFFu) << "the guide is drawn on the page";
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("2_pulled.png")));
    });
    // A press 1 pixel right of it takes it; it goes where the pointer is let
    // go, 41 pixels right of its own column.
    steps.push_back([] {
        const sys::Point at = GuideOnScreen(VerticalGuides(PageGuides())[0], height);
        Drag({at.x + 1, at.y}, {at.x + 41, at.y});
    });
    steps.push_back([] {
        EXPECT_EQ(VerticalGuides(PageGuides()), std::vector<Fixed>{pageLeft + Pt(141)});
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("3_moved.png")));
    });
    // Dropped in the ruler, outside the view, the guide is deleted.
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        const sys::Point at = GuideOnScreen(VerticalGuides(PageGuides())[0], height);
        Drag(at, sys::ClientToScreen(window, {GetRulerWidth() / 2, sys::ScreenToClient(window, at).y}));
    });
    steps.push_back([] {
        EXPECT_TRUE(VerticalGuides(PageGuides()).empty());
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("4_removed.png")));
        EXPECT_TRUE(FileBytes(OutputPath("4_removed.png")) == FileBytes(OutputPath("1_before.png")))
            << "without its guide the window is as it was";
        GuideRecord guide{};
        guide.position = pageLeft + Pt(140);
        AddRulerGuide(kGuideVertical, GetSpreadByIndex(1), 0, guide);
    });
    // A press 2 pixels away is no press on the guide (the click goes to
    // what lies under it).
    steps.push_back([] {
        const sys::Point at = GuideOnScreen(VerticalGuides(PageGuides())[0], height);
        Drag({at.x + 2, at.y}, {at.x + 42, at.y});
    });
    steps.push_back([] {
        EXPECT_EQ(VerticalGuides(PageGuides()), std::vector<Fixed>{pageLeft + Pt(140)});
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// A drag from where a guide runs over the automatic text box: guides in
// front give it to the guide with the Item tool only; guides behind leave
// it to the box.
TEST_F(RulerGuidesTest, AGuideTakesADragOverABoxOnlyInFrontAndWithTheItemTool) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static ItemRecord* box = nullptr;
    static Fixed guideAt = 0, height = 0;
    static FixedRect boxAt{};
    struct Case { const char* what; bool inFront; std::int16_t tool; bool guideMoves; };
    static const Case cases[] = {
        {"behind, Item tool", false, kToolItem, false},
        {"behind, Content tool", false, kToolContent, false},
        {"in front, Item tool", true, kToolItem, true},
        {"in front, Content tool", true, kToolContent, false},
    };
    steps.push_back([] {
        DispatchMenuCommand(kCommandActualSize);
        CurrentDocument->settings.displayFlags |= kViewGuidesShown;
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        guideAt = page.left + Pt(140);
        height = page.top + Pt(200);
        box = GetSpreadLastItem(spread, 1);
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(box->kind, kItemTextBox) << "the automatic text box";
        boxAt = box->geometry.box;
        ASSERT_LT(boxAt.left, guideAt);
        ASSERT_GT(boxAt.right, guideAt);
    });
    for (const Case& c : cases) {
        steps.push_back([c] {
            while (!VerticalGuides(PageGuides()).empty()) RemoveRulerGuide(PageGuides(), kGuideVertical, 0);
            GuideRecord guide{};
            guide.position = guideAt;
            AddRulerGuide(kGuideVertical, GetSpreadByIndex(1), 0, guide);
            box->geometry.box = boxAt;
            std::uint16_t& flags = CurrentDocument->settings.preferenceFlags;
            flags = static_cast<std::uint16_t>(c.inFront ? flags | kPreferenceGuidesInFront : flags & ~kPreferenceGuidesInFront);
            CurrentTool = c.tool;
            SetCurrentItem(nullptr);
            sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, false);
            sys::UpdateWindow(GetActiveDocumentWindow());
            const sys::Point at = GuideOnScreen(guideAt, height);
            Drag(at, {at.x + 40, at.y});
        });
        steps.push_back([c] {
            const bool moved = VerticalGuides(PageGuides()) != std::vector<Fixed>{guideAt};
            EXPECT_EQ(moved, c.guideMoves) << c.what;
            EXPECT_EQ(CurrentItem == box, !c.guideMoves) << c.what;
        });
    }
    steps.push_back([] {
        box->geometry.box = boxAt;
        CurrentTool = kToolItem;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(RulerGuidesTest, AltInTheVerticalRulerRemovesThePagesVerticalGuidesButTheProtectedOnes) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static Fixed pageLeft = 0, height = 0;
    steps.push_back([] {
        DispatchMenuCommand(kCommandActualSize);
        CurrentDocument->settings.displayFlags |= kViewGuidesShown | kViewRulersShown;
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        pageLeft = page.left;
        height = page.top + Pt(200);
        const std::uint16_t flags[] = {0, kGuideSurvivesRemoval, 0};
        for (int n = 0; n < 3; n++) {
            GuideRecord guide{};
            guide.position = pageLeft + Pt(100 + 50 * n);
            guide.flags = flags[n];
            AddRulerGuide(kGuideVertical, spread, 0, guide);
        }
        GuideRecord across{};
        across.position = page.top + Pt(300);
        AddRulerGuide(kGuideHorizontal, spread, 0, across);
    });
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        const sys::Point level = SpreadPointOnScreen(pageLeft + Pt(10), height);
        const sys::Point ruler = sys::ClientToScreen(window, {GetRulerWidth() / 2, sys::ScreenToClient(window, level).y});
        sys::InjectKey(sys::kKeyMenu, true);
        sys::InjectMouseMove(ruler);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, ruler);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, ruler);
        sys::InjectKey(sys::kKeyMenu, false);
    });
    steps.push_back([] {
        EXPECT_EQ(VerticalGuides(PageGuides()), std::vector<Fixed>{pageLeft + Pt(150)});
        GuideListHeader header;
        std::memcpy(&header, DerefHandle(PageGuides()), sizeof header);
        EXPECT_EQ(header.horizontalCount, 1) << "the horizontal guides stay";
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("5_alt_removed.png")));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

std::uint32_t PixelOf(sys::WindowHandle window, int x, int y) {
    sys::WindowSurface surface;
    sys::Point origin{};
    if (!sys::GetWindowSurface(window, &surface, &origin)) return 0xFFFFFFFF;
    return sys::GetSurfacePixel(sys::GetTopLevelWindow(window), origin.x + x, origin.y + y);
}

// The vertical ruler's pixels, top to bottom, down its middle column.
std::vector<std::uint32_t> VerticalRulerColumn(sys::WindowHandle window, int x) {
    std::vector<std::uint32_t> column;
    const sys::Rect client = sys::GetClientRect(window);
    for (int y = 0; y < client.bottom - sys::GetSystemMetric(sys::kMetricHScrollHeight); y++)
        column.push_back(PixelOf(window, x, y) & 0xFFFFFF);
    return column;
}

// After the arrows scroll the view, the rulers are what a full repaint
// draws: no strip of either is left blank.
TEST_F(RulerGuidesTest, TheRulersAfterAnArrowScrollAreThoseOfAFullRepaint) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static std::vector<std::uint32_t> scrolled[2];
    steps.push_back([] {
        DispatchMenuCommand(705);
        CurrentDocument->settings.displayFlags |= kViewRulersShown;
        ScrollViewTo(100, 300);
    });
    for (std::uint32_t part : {sys::kScrollLineDown, sys::kScrollLineUp, sys::kScrollLineUp}) {
        steps.push_back([part] {
            const sys::WindowHandle window = GetActiveDocumentWindow();
            sys::SendWindowMessage(window, sys::kMessageVScroll, part,
                                   static_cast<sys::LParam>(GetDocumentScrollBar(window, true)));
        });
    }
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        scrolled[0] = VerticalRulerColumn(window, GetRulerWidth() / 2);
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("6_arrow_scrolled.png")));
        sys::InvalidateWindowRect(window, nullptr, true);
        sys::UpdateWindow(window);
        scrolled[1] = VerticalRulerColumn(window, GetRulerWidth() / 2);
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("7_repainted.png")));
        EXPECT_TRUE(scrolled[0] == scrolled[1]) << "the vertical ruler after the arrows is not that of a full repaint";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// View > Hide Rulers moves the content up and left by the rulers'
// thickness and Show Rulers moves it back; Hide Guides takes the guides off
// the page and Show Guides puts them back.
TEST_F(RulerGuidesTest, TheViewMenuSwitchesTheRulersAndTheGuides) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static std::vector<std::uint32_t> row;
    static sys::Point guideAt;
    steps.push_back([] {
        DispatchMenuCommand(kCommandActualSize);
        CurrentDocument->settings.displayFlags |= kViewGuidesShown | kViewRulersShown;
        SpreadRecord* spread = GetSpreadByIndex(1);
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        GuideRecord guide{};
        guide.position = page.left + Pt(100);
        AddRulerGuide(kGuideVertical, spread, 0, guide);
        guideAt = sys::ScreenToClient(GetActiveDocumentWindow(), GuideOnScreen(guide.position, page.top + Pt(200)));
        sys::UpdateWindow(GetActiveDocumentWindow());
    });
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        row.clear();
        for (int x = 0; x < 200; x++) row.push_back(PixelOf(window, guideAt.x - 40 + x, guideAt.y) & 0xFFFFFF);
        EXPECT_NE(row[40], 0xFFFFFFu) << "the guide is drawn";
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("8_rulers_shown.png")));
        DispatchMenuCommand(711);
        EXPECT_FALSE(CurrentDocument->settings.displayFlags & kViewRulersShown);
    });
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        const int ruler = GetRulerWidth();
        std::vector<std::uint32_t> moved;
        for (int x = 0; x < 200; x++)
            moved.push_back(PixelOf(window, guideAt.x - 40 + x - ruler, guideAt.y - ruler) & 0xFFFFFF);
        EXPECT_TRUE(moved == row) << "the content moved up and left by the rulers' thickness";
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("8_rulers_hidden.png")));
        DispatchMenuCommand(711);
    });
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        EXPECT_TRUE(CurrentDocument->settings.displayFlags & kViewRulersShown);
        EXPECT_EQ(PixelOf(window, guideAt.x, guideAt.y) & 0xFFFFFF, row[40]);
        DispatchMenuCommand(708);
        sys::UpdateWindow(window);
        EXPECT_FALSE(CurrentDocument->settings.displayFlags & kViewGuidesShown);
        EXPECT_EQ(PixelOf(window, guideAt.x, guideAt.y) & 0xFFFFFF, 0xFFFFFFu) << "the guide is hidden";
        DispatchMenuCommand(708);
        sys::UpdateWindow(window);
        EXPECT_EQ(PixelOf(window, guideAt.x, guideAt.y) & 0xFFFFFF, row[40]) << "and shown again";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// A drag out of the corner box puts the zero point where it is released
// (1 point back, as the rulers count it); a click in the corner box puts
// it back on the page's corner.
TEST_F(RulerGuidesTest, TheZeroPointIsDraggedOutOfTheCornerBox) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static Fixed pageLeft = 0, pageTop = 0;
    steps.push_back([] {
        DispatchMenuCommand(kCommandActualSize);
        CurrentDocument->settings.displayFlags |= kViewRulersShown;
        CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~(kViewSnapToGuides | kViewSpreadRulers));
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        pageLeft = page.left;
        pageTop = page.top;
    });
    steps.push_back([] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        const int ruler = GetRulerWidth();
        Drag(sys::ClientToScreen(window, {ruler / 2, ruler / 2}), SpreadPointOnScreen(pageLeft + Pt(101), pageTop + Pt(201)));
    });
    steps.push_back([] {
        EXPECT_EQ(CurrentDocument->settings.pageZeroPoint[1], Pt(100));
        EXPECT_EQ(CurrentDocument->settings.pageZeroPoint[0], Pt(200));
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("9_zero_point.png")));
        const sys::Point corner = sys::ClientToScreen(GetActiveDocumentWindow(), {GetRulerWidth() / 2, GetRulerWidth() / 2});
        sys::InjectMouseMove(corner);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, corner);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, corner);
    });
    steps.push_back([] {
        EXPECT_EQ(CurrentDocument->settings.pageZeroPoint[0], 0);
        EXPECT_EQ(CurrentDocument->settings.pageZeroPoint[1], 0);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

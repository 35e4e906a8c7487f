// The tool palette in the running program: Show Tools opens a column of
// icon buttons that Ctrl and a double click on the caption turn into a
// row; a press on a button with a pop-out opens the pop-out at once in the
// quarter nearest its mark or on the selected tool, else after the
// double-click time; a pop-out near the screen's edge opens on the other
// side; a tool chosen in a pop-out takes the main button (or not, with the
// no-exchange preference); the Linking tool's animation steps; a new user
// draws each creating tool's item after clicking its button; and a damaged
// stored layout gives way to the default one. Pictures of the palette and
// of a pop-out go to the test output folder (tool_palette/).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/current_tool.h"
#include "editing/point_types.h"
#include "geometry/items/view_scale.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item.h"
#include "model/marching_outline.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/resource_manager.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/palette_layouts.h"
#include "shell/palette_shortcuts.h"
#include "shell/spread_painting.h"
#include "shell/tool_palette.h"
#include "system/display/png_writer.h"
#include "tests/callback_subscriber.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/framework.h"
#include "ui/menu_handle_table.h"
#include "ui/menu_utilities.h"
#include "ui/preferences_store.h"
#include "ui/tab_control.h"
#include "ui/tool_tips.h"

namespace e2e {
namespace {

// Fields of the packed layout records are compared by value: a reference to
// one would stand at an address of the wrong alignment.
template <typename T>
T Copy(T value) {
    return value;
}


namespace fs = std::filesystem;

std::string OutputPath(const std::string& name) {
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "tool_palette";
    fs::create_directories(folder);
    return (folder / name).string();
}

std::uint32_t MainPalette() { return GetShortcutWindowId(kShortcutToolPalette); }

// The layout of a palette window, read inside it.
template <typename F>
void InPalette(std::uint32_t window, F f) {
    ASSERT_NE(window, 0u);
    ASSERT_EQ(PushCurrentWindow(window), kFrameworkOk);
    Handle layout = GetPaletteLayout();
    EXPECT_NE(layout, kNoHandle);
    if (layout != kNoHandle) f(layout);
    PopCurrentWindow();
}

std::vector<std::int32_t> Tools(Handle layout) {
    std::vector<std::int32_t> tools;
    for (std::int32_t i = 0; i < LayoutHeader(layout)->count; i++) tools.push_back(+LayoutButtons(layout)[i].tool);
    return tools;
}

std::int32_t IndexOfTool(std::uint32_t window, std::int32_t tool) {
    std::int32_t index = -1;
    InPalette(window, [&](Handle l) { index = FindPaletteButtonByTool(l, tool, nullptr, false); });
    return index;
}

// A point of a button of the palette on the screen (dx, dy from its top-left).
sys::Point OnButton(std::uint32_t window, std::int32_t index, int dx = 15, int dy = 10) {
    sys::Point p{};
    InPalette(window, [&](Handle l) {
        sys::Rect client{};
        GetClientScreenRect(&client);
        p = {client.left + LayoutButtons(l)[index].left + dx, client.top + LayoutButtons(l)[index].top + dy};
    });
    return p;
}

// Events as the framework sends them while the mouse is tracked.
std::intptr_t Packed(sys::Point client) {
    return static_cast<std::intptr_t>(
        sys::MakeLong(static_cast<std::uint32_t>(client.x), static_cast<std::uint32_t>(client.y)));
}
sys::Point ClientOf(std::uint32_t window, sys::Point screen) {
    sys::Rect client{};
    if (PushCurrentWindow(window) == kFrameworkOk) {
        GetClientScreenRect(&client);
        PopCurrentWindow();
    }
    return {screen.x - client.left, screen.y - client.top};
}
void Press(std::uint32_t window, std::int32_t index, int dx = 15, int dy = 10) {
    std::int32_t item = -1;
    InPalette(window, [&](Handle l) { item = LayoutButtons(l)[index].itemId; });
    SendDialogEvent(window, kEventItemHit, item, kHitButtonPressed, Packed({dx, dy}), nullptr);
}
void Move(std::uint32_t window, sys::Point screen) {
    SendDialogEvent(window, kEventMouseTracked, -1, Packed(ClientOf(window, screen)), 0, nullptr);
}
void Release(std::uint32_t window, sys::Point screen) {
    SendDialogEvent(window, kEventTrackingEnded, -1, Packed(ClientOf(window, screen)), 0, nullptr);
    // A real release ends the framework's tracking too.
    sys::ReleaseCaptureWindow();
}

std::uint32_t OpenPopOutOf(std::uint32_t window) {
    std::uint32_t popOut = 0;
    InPalette(window, [&](Handle l) { popOut = LayoutHeader(l)->popOutWindow; });
    return popOut;
}

void SavePicture(std::uint32_t window, const std::string& name) {
    const sys::WindowHandle w = GetFrameworkSystemWindow(window);
    sys::UpdateWindow(w);
    EXPECT_TRUE(sys::SaveWindowAsPng(w, OutputPath(name)));
}

std::uint16_t& PaletteOptions() {
    static std::uint16_t none = 0;
    ApplicationPreferences* p = GetApplicationPreferences();
    return p ? p->flags224 : none;
}
constexpr std::uint16_t kNoExchange = 1 << 12;

// A drag on the first page with the current tool, from (h, v) points of the
// page's corner to 120 by 30 points further, as the mouse does it.
void DragOnFirstPage(int h, int v) {
    ASSERT_TRUE(UseCurrentDocumentPort());
    SetSpreadOrigin(1);
    const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
    auto screen = [&](int x, int y) {
        const FixedPoint p = ScalePointToView(page.top + IntToFixed(y), page.left + IntToFixed(x));
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        return sys::Point{q.h, q.v};
    };
    const sys::Point from = screen(h, v), to = screen(h + 120, v + 30);
    ResetViewOrigin();
    sys::InjectMouseMove(from);
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
    sys::InjectMouseMove({from.x + 10, from.y + 5});
    sys::InjectMouseMove(to);
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
}

class ToolPaletteTest : public ScriptedProgramTest {
protected:
    // A fresh main palette from the default layouts.
    static void OpenFresh() {
        ToggleToolPalette(false);
        RemoveStoredLayouts();
        HideTools();
        DispatchMenuCommand(kCommandToolPalette);
        ASSERT_NE(MainPalette(), 0u);
    }
    // Closed, and not marked shown (the preferences may mark it so before the splash closed).
    static void HideTools() {
        ToggleToolPalette(false);
        if (auto* record = reinterpret_cast<std::uint8_t*>(GetApplicationPreferences())) record[24] &= 0xEF;
    }
    static void RemoveStoredLayouts() {
        const std::int16_t kept = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        for (std::int16_t id = kMainPaletteLayout; id <= kModuleToolsLayout; id++)
            if (Handle old = LoadResourceFromCurrentFile(kPaletteLayoutType, id); old != kNoHandle) {
                RemoveResource(old);
                FreeHandle(old);
            }
        SetCurrentResourceFile(kept);
    }
};

TEST_F(ToolPaletteTest, TheMainPaletteIsAColumnThatCtrlAndACaptionDoubleClickTurnIntoARow) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        OpenFresh();
        const std::uint32_t palette = MainPalette();
        EXPECT_EQ(CurrentTool, kToolContent) << "the palette opens with the Content tool";
        InPalette(palette, [](Handle l) {
            EXPECT_NE(Copy(LayoutHeader(l)->vertical), 0);
            EXPECT_EQ(Tools(l), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 21, 39, 23, 24, 27, 26, 53, 30, 31}));
            std::vector<std::int32_t> tops;
            for (std::int32_t i = 0; i < 7; i++) tops.push_back(Copy(LayoutButtons(l)[i].top));
            EXPECT_EQ(tops, (std::vector<std::int32_t>{0, 21, 42, 63, 86, 109, 130}));
            EXPECT_EQ(Copy(LayoutHeader(l)->selectedIndex), 1) << "the Content tool's button is selected";
            // Every button has its control and tool tip; the pop-outs' layouts are loaded.
            for (std::int32_t i = 0; i < LayoutHeader(l)->count; i++) EXPECT_GE(Copy(LayoutButtons(l)[i].itemId), 0);
            const Handle textBoxes = static_cast<Handle>(LayoutButtons(l)[4].popOutLayout);
            ASSERT_TRUE(IsValidPaletteLayout(textBoxes));
            EXPECT_EQ(Tools(textBoxes), (std::vector<std::int32_t>{32, 33, 34, 35, 36, 38}));
        });
        EXPECT_STREQ(LookupToolTip(kToolPaletteTips, 4, kProgramModuleIndex), "Rectangle Text Box tool");
        EXPECT_STREQ(LookupToolTip(kToolPaletteTips, 56, kProgramModuleIndex), "Freehand Text-Path tool");
        SavePicture(palette, "main_column.png");
        // A first palette stands at the corner of the frame's client area.
        const sys::Rect outer = sys::GetWindowRect(GetFrameworkSystemWindow(palette));
        const sys::Point corner = sys::ClientToScreen(GetFrameWindow(), sys::Point{0, 0});
        EXPECT_EQ(outer.left, corner.x);
        EXPECT_EQ(outer.top, corner.y);

        // A double click inside the buttons turns nothing, even with Ctrl.
        sys::InjectKey(sys::kKeyControl, true);
    });
    steps.push_back([] {
        const std::uint32_t palette = MainPalette();
        SendDialogEvent(palette, kEventDoubleClick, -1, 10, 10, nullptr);
        InPalette(palette, [](Handle l) { EXPECT_NE(Copy(LayoutHeader(l)->vertical), 0); });
        sys::InjectKey(sys::kKeyControl, false);
    });
    steps.push_back([] {
        const std::uint32_t palette = MainPalette();
        SendDialogEvent(palette, kEventDoubleClick, -1, 10, -8, nullptr);
        InPalette(palette, [](Handle l) { EXPECT_NE(Copy(LayoutHeader(l)->vertical), 0) << "not without Ctrl"; });
        sys::InjectKey(sys::kKeyControl, true);
    });
    steps.push_back([] {
        const std::uint32_t palette = MainPalette();
        SendDialogEvent(palette, kEventDoubleClick, -1, 10, -8, nullptr);
        sys::InjectKey(sys::kKeyControl, false);
        InPalette(palette, [](Handle l) {
            EXPECT_EQ(Copy(LayoutHeader(l)->vertical), 0);
            std::vector<std::int32_t> lefts;
            for (std::int32_t i = 0; i < 6; i++) lefts.push_back(Copy(LayoutButtons(l)[i].left));
            EXPECT_EQ(lefts, (std::vector<std::int32_t>{0, 30, 60, 90, 122, 154}));
        });
        sys::Rect client{};
        ASSERT_EQ(PushCurrentWindow(palette), kFrameworkOk);
        GetClientScreenRect(&client);
        PopCurrentWindow();
        EXPECT_EQ(client.Height(), 21);
        EXPECT_EQ(client.Width(), 14 * 30 + 5 * 2);
        SavePicture(palette, "main_row.png");

        // Closed and opened again, the palette keeps its row.
        DispatchMenuCommand(kCommandToolPalette);
        EXPECT_EQ(MainPalette(), 0u);
        DispatchMenuCommand(kCommandToolPalette);
        InPalette(MainPalette(), [](Handle l) { EXPECT_EQ(Copy(LayoutHeader(l)->vertical), 0); });
    });
    RunScript(std::move(steps));
}

TEST_F(ToolPaletteTest, PopOutsOpenAtOnceInTheQuarterNearTheirMarkOrAfterTheDoubleClickTime) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        OpenFresh();
        const std::uint32_t palette = MainPalette();
        const std::int32_t textBox = IndexOfTool(palette, 4);
        // The lower left half of a column's button: the pop-out waits.
        Press(palette, textBox, 5, 15);
        RunFrameworkTimers();
        EXPECT_EQ(OpenPopOutOf(palette), 0u);
        sys::AdvanceManualClock(sys::GetDoubleClickTime() + 30);
        RunFrameworkTimers();
        const std::uint32_t popOut = OpenPopOutOf(palette);
        ASSERT_NE(popOut, 0u) << "opened after the double-click time";
        // It starts just right of the button.
        sys::Rect client{};
        ASSERT_EQ(PushCurrentWindow(popOut), kFrameworkOk);
        GetClientScreenRect(&client);
        PopCurrentWindow();
        const sys::Point button = OnButton(palette, textBox, 0, 0);
        EXPECT_EQ(client.left, button.x + 30);
        EXPECT_EQ(client.top, button.y + 1);
        InPalette(popOut, [](Handle l) {
            EXPECT_EQ(Copy(LayoutHeader(l)->vertical), 0) << "a column's pop-out is a row";
            EXPECT_EQ(Tools(l), (std::vector<std::int32_t>{32, 33, 34, 35, 36, 38}));
        });
        SavePicture(palette, "pop_out_owner.png");
        SavePicture(popOut, "pop_out.png");

        // Moving on to a neighbour closes it and starts the delay again.
        Move(palette, OnButton(palette, textBox + 1, 5, 15));
        EXPECT_EQ(OpenPopOutOf(palette), 0u);
        RunFrameworkTimers();
        EXPECT_EQ(OpenPopOutOf(palette), 0u);
        // Let go away from the buttons: nothing is chosen.
        Release(palette, OnButton(palette, 0, -60, -60));
        EXPECT_EQ(CurrentTool, kToolContent);
        // A press in the upper right quarter opens it at the next tick.
        Press(palette, textBox + 1, 20, 3);
        RunFrameworkTimers();
        const std::uint32_t pictures = OpenPopOutOf(palette);
        ASSERT_NE(pictures, 0u);
        InPalette(pictures, [](Handle l) { EXPECT_EQ(Tools(l), (std::vector<std::int32_t>{40, 41, 43})); });

        // Choosing Concave-corner Picture Box in the pop-out: it takes the main
        // button, whose Rectangle Picture Box goes where it was.
        const sys::Point concave = OnButton(pictures, 0);
        Move(palette, concave);
        Release(palette, concave);
        EXPECT_EQ(OpenPopOutOf(palette), 0u);
        EXPECT_EQ(CurrentTool, 40);
        InPalette(palette, [&](Handle l) {
            EXPECT_EQ(Copy(LayoutButtons(l)[textBox + 1].tool), 40);
            EXPECT_EQ(Copy(LayoutButtons(l)[textBox + 1].iconId), 8416);
            EXPECT_EQ(Copy(LayoutHeader(l)->selectedIndex), textBox + 1);
            const Handle popOut = static_cast<Handle>(LayoutButtons(l)[textBox + 1].popOutLayout);
            EXPECT_EQ(Tools(popOut), (std::vector<std::int32_t>{21, 41, 43}));
            EXPECT_EQ(Copy(LayoutButtons(popOut)[0].iconId), 8404);
        });

        // A press on the selected tool opens its pop-out at once.
        Press(palette, textBox + 1, 5, 15);
        RunFrameworkTimers();
        EXPECT_NE(OpenPopOutOf(palette), 0u);
        Release(palette, OnButton(palette, textBox + 1, 5, 15));
        EXPECT_EQ(CurrentTool, 40);
    });
    steps.push_back([] {
        // With the no-exchange preference the pop-out keeps the chosen tool.
        PaletteOptions() |= kNoExchange;
        OpenFresh();
        const std::uint32_t palette = MainPalette();
        const std::int32_t pictureBox = IndexOfTool(palette, 21);
        Press(palette, pictureBox, 20, 3);
        RunFrameworkTimers();
        const std::uint32_t pictures = OpenPopOutOf(palette);
        ASSERT_NE(pictures, 0u);
        const std::int32_t concave = IndexOfTool(pictures, 40);
        ASSERT_GE(concave, 0);
        Move(palette, OnButton(pictures, concave));
        Release(palette, OnButton(pictures, concave));
        InPalette(palette, [&](Handle l) {
            EXPECT_EQ(Copy(LayoutButtons(l)[pictureBox].tool), 40);
            const Handle popOut = static_cast<Handle>(LayoutButtons(l)[pictureBox].popOutLayout);
            EXPECT_EQ(FindPaletteButtonByTool(popOut, 40, nullptr, false), concave);
            EXPECT_EQ(FindPaletteButtonByTool(popOut, 21, nullptr, false), 0) << "21 heads its pop-out";
        });
        PaletteOptions() &= static_cast<std::uint16_t>(~kNoExchange);
        ToggleToolPalette(false);
    });
    RunScript(std::move(steps));
}

TEST_F(ToolPaletteTest, APopOutNearTheScreensRightEdgeOpensLeftOfThePalette) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        OpenFresh();
        const std::uint32_t palette = MainPalette();
        const sys::WindowHandle w = GetFrameworkSystemWindow(palette);
        const sys::Rect outer = sys::GetWindowRect(w);
        const sys::Rect screen = sys::GetWindowRect(sys::GetDesktopWindowHandle());
        sys::MoveWindow(w, screen.right - outer.Width(), 100, outer.Width(), outer.Height(), true);
        const std::int32_t textBox = IndexOfTool(palette, 4);
        Press(palette, textBox, 20, 3);
        RunFrameworkTimers();
        const std::uint32_t popOut = OpenPopOutOf(palette);
        ASSERT_NE(popOut, 0u);
        const sys::Rect opened = sys::GetWindowRect(GetFrameworkSystemWindow(popOut));
        EXPECT_LE(opened.right, screen.right - outer.Width() + 1) << "left of the palette";
        EXPECT_GE(opened.left, screen.left);
        Release(palette, OnButton(palette, textBox, 20, 3));
        ToggleToolPalette(false);
    });
    RunScript(std::move(steps));
}

TEST_F(ToolPaletteTest, TheLinkingToolsAnimationStepsItsFramesAndPauses) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        OpenFresh();
        const std::uint32_t palette = MainPalette();
        const std::int32_t linking = IndexOfTool(palette, kToolLinking);
        ASSERT_EQ(PushCurrentWindow(palette), kFrameworkOk);
        ChooseTool(kToolLinking);
        // The linking has begun (its source is marked): the update starts the animation.
        CurrentDocument->documentFlags |= kWindowFlagMarchingOutline;
        LayoutHeader(GetPaletteLayout())->selectedIndex = -1;
        ShowToolInPalette(kToolLinking);
        EXPECT_EQ(Copy(LayoutHeader(GetPaletteLayout())->linkingFrame), kLinkingFirstFrame);
        std::vector<std::uint32_t> rearms;
        std::vector<std::int32_t> shown;
        for (int i = 0; i < 11; i++) {
            TimerEventData timer{kTimerLinking, 0};
            SendDialogEvent(0, kEventTimer, -1, reinterpret_cast<std::intptr_t>(&timer), 0, nullptr);
            rearms.push_back(timer.rearm);
            shown.push_back(Copy(LayoutHeader(GetPaletteLayout())->linkingFrame));
        }
        EXPECT_EQ(rearms, (std::vector<std::uint32_t>{100, 100, 100, 100, 100, 100, 100, 100, 100, 1000, 100}));
        EXPECT_EQ(shown, (std::vector<std::int32_t>{8431, 8432, 8433, 8434, 8435, 8436, 8437, 8438, 8439, 8430, 8431}));
        PopCurrentWindow();
        SavePicture(palette, "linking_frame.png");
        ASSERT_EQ(PushCurrentWindow(palette), kFrameworkOk);
        // Another tool stops it; the next tick puts the Linking icon back and no more.
        ChooseTool(kToolContent);
        EXPECT_EQ(Copy(LayoutHeader(GetPaletteLayout())->linkingFrame), 0);
        TimerEventData timer{kTimerLinking, 0};
        SendDialogEvent(0, kEventTimer, -1, reinterpret_cast<std::intptr_t>(&timer), 0, nullptr);
        EXPECT_EQ(timer.rearm, 0u);
        EXPECT_EQ(Copy(LayoutButtons(GetPaletteLayout())[linking].iconId), kLinkingToolIcon);
        PopCurrentWindow();
    });
    RunScript(std::move(steps));
}

TEST_F(ToolPaletteTest, TheKeysStepThroughTheToolsAndDoubleClicksBeepOnTheSelectingTools) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        OpenFresh();
        const std::uint32_t palette = MainPalette();
        DispatchMenuCommand(kCommandPreviousTool);
        EXPECT_EQ(CurrentTool, kToolItem);
        DispatchMenuCommand(kCommandPreviousTool);
        EXPECT_EQ(CurrentTool, kToolUnlinking) << "from the first to the last";
        DispatchMenuCommand(kCommandNextTool);
        EXPECT_EQ(CurrentTool, kToolItem) << "and back";
        // The keys hold Alt; the tool stepped to is still no tool to return to.
        InPalette(palette, [](Handle) { ChooseTool(kToolZoom); });
        GetCurrentEvent().modifiers |= kModifierAlt;
        EventModifiers |= kModifierAlt;
        DispatchMenuCommand(kCommandNextTool);
        EXPECT_EQ(CurrentTool, 4);
        EXPECT_EQ(ReturnTool, kToolContent);
        EXPECT_EQ(EventModifiers & kModifierAlt, 0);
        InPalette(palette, [](Handle) { ChooseTool(kToolItem); });
        // With no button selected the keys choose nothing.
        InPalette(palette, [](Handle l) { LayoutHeader(l)->selectedIndex = -1; });
        DispatchMenuCommand(kCommandNextTool);
        EXPECT_EQ(CurrentTool, kToolItem);
        InPalette(palette, [](Handle) { ChooseTool(kToolItem); });
        const std::uint32_t beeps = sys::GetMessageBeepCount();
        std::int32_t item = -1;
        InPalette(palette, [&](Handle l) { item = LayoutButtons(l)[0].itemId; });
        SendDialogEvent(palette, kEventItemHit, item, kHitButtonDoubleClicked, 0, nullptr);
        EXPECT_EQ(sys::GetMessageBeepCount(), beeps + 1);
    });
    RunScript(std::move(steps));
}

// Each creating tool of the default palette and its pop-outs is chosen by
// a click on its button (through its pop-out when it lives in one); the
// first, the Rectangle Text Box tool, then draws its box by a drag.
TEST_F(ToolPaletteTest, ANewUserChoosesEachToolFromThePaletteAndDrawsABox) {
    static const std::int32_t kTools[] = {4, 32, 33, 34, 35, 21, 39, 23, 40, 41, 27, 26, 53, 52};
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { OpenFresh(); });
    for (const std::int32_t tool : kTools) {
        steps.push_back([tool] {
            // A pause since the last click: this is no double click.
            sys::AdvanceManualClock(sys::GetDoubleClickTime() + 1);
            const std::uint32_t palette = MainPalette();
            std::int32_t owner = -1;
            InPalette(palette, [&](Handle l) { owner = FindPaletteButtonByTool(l, tool, nullptr, true); });
            ASSERT_GE(owner, 0) << tool;
            // In the quarter nearest the pop-out mark: a pop-out opens at once.
            const sys::Point at = OnButton(palette, owner, 20, 3);
            sys::InjectMouseMove(at);
            sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        });
        steps.push_back([tool] {
            const std::uint32_t palette = MainPalette();
            const std::int32_t onMain = IndexOfTool(palette, tool);
            if (onMain >= 0) {
                sys::InjectMouseButton(sys::MouseButton::kLeft, false, OnButton(palette, onMain, 20, 3));
                return;
            }
            RunFrameworkTimers();
            const std::uint32_t popOut = OpenPopOutOf(palette);
            ASSERT_NE(popOut, 0u) << tool;
            const sys::Point at = OnButton(popOut, IndexOfTool(popOut, tool));
            sys::InjectMouseMove(at);
            sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
        });
        steps.push_back([tool] {
            EXPECT_EQ(CurrentTool, tool);
            EXPECT_EQ(OpenPopOutOf(MainPalette()), 0u) << "the pop-out went with the release";
            InPalette(MainPalette(), [&](Handle l) {
                const std::int32_t selected = LayoutHeader(l)->selectedIndex;
                ASSERT_GE(selected, 0);
                EXPECT_EQ(Copy(LayoutButtons(l)[selected].tool), tool) << "its main button shows it";
            });
        });
        if (tool != 4) continue;
        steps.push_back([] { DragOnFirstPage(40, 40); });
        steps.push_back([] {
            ItemRecord* item = CurrentItem;
            ASSERT_NE(item, nullptr) << "the tool chosen in the palette drew its box";
            EXPECT_EQ(+item->kind, 3);
            EXPECT_EQ(+item->shape, 5);
            const sys::WindowHandle frame = GetFrameWindow();
            sys::UpdateWindow(frame);
            EXPECT_TRUE(sys::SaveWindowAsPng(frame, OutputPath("drawn_box.png")));
        });
    }
    steps.push_back([] {
        SavePicture(MainPalette(), "after_choosing.png");
        // Closes without asking to save.
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(ToolPaletteTest, ADamagedStoredLayoutGivesWayToTheDefaultAndNothingElseIsLost) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        HideTools();
        RemoveStoredLayouts();
        // A stored main layout one byte too long, beside another stored layout.
        const std::int16_t kept = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        Handle damaged = AllocateHandleClear(70 + 48 * 3 + 1);
        LayoutHeader(damaged)->version = GetPaletteLayoutVersion();
        LayoutHeader(damaged)->count = 3;
        AddResource(damaged, kPaletteLayoutType, kMainPaletteLayout, "");
        WriteResourceData(damaged);
        ReleaseResourceHandle(damaged);
        SetCurrentResourceFile(kept);
        EXPECT_EQ(SavePreferencesFile(), 0);
        DispatchMenuCommand(kCommandToolPalette);
        InPalette(MainPalette(), [](Handle l) {
            EXPECT_EQ(Tools(l), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 21, 39, 23, 24, 27, 26, 53, 30, 31}));
        });
        ASSERT_NE(GetApplicationPreferences(), nullptr) << "the preferences stay";
        // Closing writes the good layout over the damaged one.
        ToggleToolPalette(false);
        SetCurrentResourceFile(GetPreferencesFileReference());
        Handle stored = LoadResourceFromCurrentFile(kPaletteLayoutType, kMainPaletteLayout);
        SetCurrentResourceFile(kept);
        ASSERT_NE(stored, kNoHandle);
        EXPECT_TRUE(IsValidPaletteLayout(stored));
        EXPECT_EQ(Copy(LayoutHeader(stored)->count), 14);
        EXPECT_EQ(Copy(LayoutHeader(stored)->self), 0u);
        for (std::int32_t i = 0; i < LayoutHeader(stored)->count; i++) {
            const PaletteButtonRecord& b = LayoutButtons(stored)[i];
            EXPECT_EQ(b.cellList | b.popOutLayout, 0u) << "no handles of this run are stored";
        }
        ReleaseResourceHandle(stored);
        bool valid = false;
        Handle textBoxes = ReadPaletteLayout(kTextBoxToolsLayout, kNoHandle, &valid);
        EXPECT_TRUE(valid) << "the pop-outs' layouts are stored too";
        if (textBoxes != kNoHandle) FreeHandle(textBoxes);
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The box just drawn stays current; the next drag with a creation tool draws
// another beside it (the document's edit mode leaves a plain box alone).
TEST_F(ToolPaletteTest, ASecondBoxIsDrawnAfterTheFirst) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    auto drag = [](int h, int v) {
        return [h, v] {
            ChooseTool(4);
            DragOnFirstPage(h, v);
        };
    };
    static int items = 0;
    auto count = [] {
        int n = 0;
        SpreadRecord* spread = GetSpreadByIndex(1);
        for (ItemRecord* item = ItemAt(spread->next); item && item->kind != kItemSpread; item = ItemAt(item->next)) n++;
        return n;
    };
    steps.push_back([&] { items = count(); });
    steps.push_back(drag(40, 40));
    steps.push_back([&] {
        EXPECT_EQ(count(), items + 1);
        ASSERT_NE(CurrentItem, nullptr);
        CurrentDocument->settings.editFlags |= kEditModeShape;  // Item > Edit > Shape on
    });
    steps.push_back(drag(40, 140));
    steps.push_back([&] {
        EXPECT_EQ(count(), items + 2) << "the second drag drew a box too";
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// Two clicks of the mouse on a box tool's button open the Tool tab of the
// Document Preferences dialog on that tool; while Document Preferences is
// greyed they only beep.
TEST_F(ToolPaletteTest, ADoubleClickOnABoxToolsButtonOpensTheToolTab) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        OpenFresh();
        sys::AdvanceManualClock(sys::GetDoubleClickTime() + 1);
        const sys::Point at = OnButton(MainPalette(), IndexOfTool(MainPalette(), 4), 5, 15);
        sys::InjectMouseMove(at);
        for (int i = 0; i < 2; i++) {
            sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
            sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
        }
    });
    steps.push_back([] {
        EXPECT_EQ(CurrentTool, 4) << "the first click chose the tool";
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Default Document Preferences");
        std::int32_t tab = -1;
        std::uint32_t pane = 0;
        ASSERT_EQ(PushCurrentWindow(FindWindowIdForSystemWindow(dialog)), kFrameworkOk);
        GetCurrentTabPage(4, &tab, &pane);
        PopCurrentWindow();
        EXPECT_EQ(tab, 3);
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("tool_tab_from_palette.png")));
        sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked),
                               sys::GetDialogItem(dialog, sys::kIdCancel));
    });
    steps.push_back([] {
        EXPECT_NE(sys::GetWindowText(sys::GetActiveWindow()), "Default Document Preferences");
        const sys::MenuHandle preferences = GetMenuSlot(kMenuSlotPreferences);
        ASSERT_NE(preferences, 0u);
        EnableMenuEntry(preferences, 2, false);
        const std::uint32_t beeps = sys::GetMessageBeepCount();
        std::int32_t item = -1;
        InPalette(MainPalette(), [&](Handle l) { item = LayoutButtons(l)[IndexOfTool(MainPalette(), 4)].itemId; });
        SendDialogEvent(MainPalette(), kEventItemHit, item, kHitButtonDoubleClicked, 0, nullptr);
        EXPECT_EQ(sys::GetMessageBeepCount(), beeps + 1);
        EXPECT_NE(sys::GetWindowText(sys::GetActiveWindow()), "Default Document Preferences");
        EnableMenuEntry(preferences, 2, true);
        ToggleToolPalette(false);
    });
    RunScript(std::move(steps));
}

// Registered plug-in tools: their buttons follow the main palette's, the
// first opens the temporary palette of all of them, and a palette closed and
// opened again shows each once.
std::int32_t TwoModuleTools(PaletteModuleTool* out, std::int32_t capacity) {
    if (capacity < 2) return 0;
    out[0] = {5, kNoHandle};
    out[1] = {6, kNoHandle};
    return 2;
}

TEST_F(ToolPaletteTest, PlugInToolsStandOnceInTheMainPaletteAndInTheirPopOut) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        SetPaletteModuleToolSource(TwoModuleTools);
        OpenFresh();
        for (int round = 0; round < 2; round++) {
            InPalette(MainPalette(), [&](Handle l) {
                const std::vector<std::int32_t> tools = Tools(l);
                ASSERT_EQ(tools.size(), 16u) << "round " << round;
                EXPECT_EQ(tools[14], 5);
                EXPECT_EQ(tools[15], 6);
                const PaletteButtonRecord first = LayoutButtons(l)[14];
                EXPECT_NE(first.hasPopOut, 0);
                EXPECT_NE(first.gap, 0);
                EXPECT_EQ(first.popOutId, kModuleToolsLayout);
                EXPECT_EQ(Copy(LayoutButtons(l)[15].hasPopOut), 0);
                const Handle popOut = static_cast<Handle>(first.popOutLayout);
                ASSERT_TRUE(IsValidPaletteLayout(popOut));
                EXPECT_EQ(Tools(popOut), (std::vector<std::int32_t>{5, 6})) << "round " << round;
            });
            ToggleToolPalette(false);
            DispatchMenuCommand(kCommandToolPalette);
        }
        ToggleToolPalette(false);
        SetPaletteModuleToolSource(nullptr);
        RemoveStoredLayouts();
    });
    RunScript(std::move(steps));
}

// A double click on a plug-in tool's button asks the module that registered
// the tool's item type, and that module alone; unanswered, it beeps.
std::int32_t ToolsOfTwoModules(PaletteModuleTool* out, std::int32_t capacity) {
    if (capacity < 2) return 0;
    out[0] = {5, kNoHandle, 1};
    out[1] = {6, kNoHandle, 0};
    return 2;
}

TEST_F(ToolPaletteTest, ADoubleClickOnAPlugInToolAsksTheModuleOfItsType) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        SetPaletteModuleToolSource(ToolsOfTwoModules);
        OpenFresh();
        static std::vector<std::int32_t> asked;
        asked.clear();
        // The host's slot stands for the module of tool 6 and takes every call.
        test_callbacks::Subscribe(167, [](void* record) -> std::uint32_t {
            auto* bytes = static_cast<std::uint8_t*>(record);
            std::int32_t tool = 0;
            std::memcpy(&tool, bytes + 8, sizeof tool);
            asked.push_back(tool);
            EXPECT_EQ(test_callbacks::RunningTarget(), 0);
            bytes[12] = 1;
            return 0;
        });
        const std::uint32_t palette = MainPalette();
        for (const std::int32_t tool : {5, 6}) {
            InPalette(palette, [&](Handle) { ChooseTool(tool); });
            std::int32_t item = -1;
            InPalette(palette, [&](Handle l) { item = LayoutButtons(l)[IndexOfTool(palette, tool)].itemId; });
            const std::uint32_t beeps = sys::GetMessageBeepCount();
            SendDialogEvent(palette, kEventItemHit, item, kHitButtonDoubleClicked, 0, nullptr);
            EXPECT_EQ(sys::GetMessageBeepCount(), beeps + (tool == 5 ? 1 : 0)) << "tool " << tool;
        }
        EXPECT_EQ(asked, (std::vector<std::int32_t>{6}));
        DeactivateSubscriptions(167, 0, 0xFFFF);
        InPalette(palette, [](Handle) { ChooseTool(kToolItem); });
        ToggleToolPalette(false);
        SetPaletteModuleToolSource(nullptr);
        RemoveStoredLayouts();
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// While the user moves buttons with the no-exchange preference on, the main
// palette's own buttons show no press; a button with a pop-out does, so that
// its pop-out can open.
TEST_F(ToolPaletteTest, CustomisingWithNoExchangePressesOnlyButtonsWithAPopOut) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        PaletteOptions() |= kNoExchange;
        OpenFresh();
        sys::InjectKey(sys::kKeyControl, true);
    });
    steps.push_back([] {
        const std::uint32_t palette = MainPalette();
        const std::int32_t item = IndexOfTool(palette, 0);
        const std::int32_t owner = IndexOfTool(palette, 21);
        ASSERT_GE(item, 0);
        ASSERT_GE(owner, 0);
        Press(palette, item);
        Move(palette, OnButton(palette, item));
        InPalette(palette, [&](Handle l) {
            EXPECT_EQ(Copy(LayoutHeader(l)->customising), 1);
            EXPECT_EQ(Copy(LayoutHeader(l)->pressedIndex), -1) << "the Item tool's button shows no press";
        });
        Move(palette, OnButton(palette, owner, 5, 10));
        InPalette(palette, [&](Handle l) { EXPECT_EQ(Copy(LayoutHeader(l)->pressedIndex), owner); });
        Release(palette, OnButton(palette, owner, 5, 10));
    });
    steps.push_back([] {
        sys::InjectKey(sys::kKeyControl, false);
        PaletteOptions() &= static_cast<std::uint16_t>(~kNoExchange);
        ToggleToolPalette(false);
        RemoveStoredLayouts();
    });
    RunScript(std::move(steps));
}

// Ctrl and a press on a pop-out's button: without the no-exchange preference
// the button moves into the main palette behind its owner, and Ctrl and a
// press there move it back to the front of its pop-out; with the preference
// it is copied and the pop-out keeps it.
TEST_F(ToolPaletteTest, CtrlMovesAPopOutsButtonIntoTheMainPaletteAndBack) {
    std::vector<std::function<void()>> steps;
    for (const bool noExchange : {false, true}) {
        steps.push_back([noExchange] {
            if (noExchange) PaletteOptions() |= kNoExchange;
            OpenFresh();
            sys::InjectKey(sys::kKeyControl, true);
        });
        steps.push_back([noExchange] {
            const std::uint32_t palette = MainPalette();
            const std::int32_t owner = IndexOfTool(palette, 21);
            Press(palette, owner, 20, 3);
            RunFrameworkTimers();
            const std::uint32_t pictures = OpenPopOutOf(palette);
            ASSERT_NE(pictures, 0u);
            const sys::Point concave = OnButton(pictures, IndexOfTool(pictures, 40));
            Move(palette, concave);
            Release(palette, concave);
            EXPECT_EQ(CurrentTool, 40);
            InPalette(palette, [&](Handle l) {
                EXPECT_EQ(Copy(LayoutButtons(l)[owner + 1].tool), 40) << "behind its owner";
                EXPECT_EQ(Copy(LayoutButtons(l)[owner].tool), 21) << "the owner keeps its tool";
                EXPECT_EQ(Copy(LayoutHeader(l)->selectedIndex), owner + 1);
                EXPECT_EQ(Copy(LayoutHeader(l)->customising), 0);
                const Handle popOut = static_cast<Handle>(LayoutButtons(l)[owner].popOutLayout);
                EXPECT_EQ(FindPaletteButtonByTool(popOut, 40, nullptr, false) >= 0, noExchange);
            });
            SavePicture(palette, noExchange ? "customised_copy.png" : "customised_move.png");
            if (noExchange) return;
            // Back again: Ctrl and a press on the moved button in the main palette.
            Press(palette, owner + 1);
            Release(palette, OnButton(palette, owner + 1));
            EXPECT_EQ(CurrentTool, 21) << "the moved tool was current: its owner's is";
            InPalette(palette, [&](Handle l) {
                EXPECT_EQ(Copy(LayoutButtons(l)[owner + 1].tool), 39);
                const Handle popOut = static_cast<Handle>(LayoutButtons(l)[owner].popOutLayout);
                EXPECT_EQ(Tools(popOut), (std::vector<std::int32_t>{40, 41, 43})) << "at the front";
            });
        });
        steps.push_back([noExchange] {
            sys::InjectKey(sys::kKeyControl, false);
            if (noExchange) PaletteOptions() &= static_cast<std::uint16_t>(~kNoExchange);
            ToggleToolPalette(false);
            RemoveStoredLayouts();
        });
    }
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A damaged stored layout whose button's pop-out, or further palette, is the
// layout itself: the palette opens once, without that pop-out or window.
TEST_F(ToolPaletteTest, AStoredLayoutThatIsItsOwnPopOutOpensOnce) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        HideTools();
        RemoveStoredLayouts();
        const std::int16_t kept = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        Handle layout = AllocateHandleClear(70);
        LayoutHeader(layout)->version = GetPaletteLayoutVersion();
        ASSERT_TRUE(InsertPaletteButton(layout, -1, 8400, 0, kMainPaletteLayout, false, false));
        ASSERT_TRUE(InsertPaletteButton(layout, -1, 8405, 4, kMainPaletteLayout, true, true));
        ASSERT_TRUE(InsertPaletteButton(layout, -1, 8401, 1, kMainPaletteLayout, false, false));
        LayoutButtons(layout)[2].reserved = 1;  // a further palette of its own layout
        LayoutHeader(layout)->layoutId = kMainPaletteLayout;
        AddResource(layout, kPaletteLayoutType, kMainPaletteLayout, "");
        WriteResourceData(layout);
        ReleaseResourceHandle(layout);
        SetCurrentResourceFile(kept);
        EXPECT_EQ(SavePreferencesFile(), 0);
        DispatchMenuCommand(kCommandToolPalette);
        InPalette(MainPalette(), [](Handle l) {
            EXPECT_EQ(Tools(l), (std::vector<std::int32_t>{0, 4, 1}));
            const Handle popOut = static_cast<Handle>(LayoutButtons(l)[1].popOutLayout);
            EXPECT_LE(popOut == kNoHandle ? 0 : GetHandleSize(popOut), 0) << "no pop-out of itself";
            EXPECT_EQ(Copy(LayoutButtons(l)[2].reserved), 0) << "nor a further palette of itself";
        });
        ToggleToolPalette(false);
        RemoveStoredLayouts();
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

// Zooming and scrolling a document window of the real program: the View
// menu's scales, Fit in Window and Thumbnails (saved as PNG at 50, 200 and
// 800 %, fit and thumbnails), the scroll bars following the view, the
// wheel with and without Control, a thumb dragged with and without live
// scrolling, the grabber hand and the presses in the rulers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/page_operations.h"
#include "model/preference_records.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/transform.h"
#include "scripted_program.h"
#include "shell/command_dispatch.h"
#include "shell/frame_window.h"
#include "shell/page_field.h"
#include "shell/press_scrolling.h"
#include "shell/scroll_bars.h"
#include "shell/view_scrolling.h"
#include "shell/view_zoom.h"
#include "system/controls/control_messages.h"
#include "system/controls/scroll_bars.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "text_steps.h"
#include "text/composed_lines.h"
#include "text/reflow.h"
#include "text/story.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"

namespace e2e {
namespace {

int Percent(Fixed scale) { return static_cast<int>((static_cast<std::int64_t>(scale) * 100 + 0x8000) >> 16); }

std::string OutputPath(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "view_zoom";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

sys::ScrollInfo BarInfo(bool vertical) {
    sys::ScrollInfo info;
    info.mask = sys::kScrollInfoAll;
    sys::GetWindowScrollInfo(GetDocumentScrollBar(GetActiveDocumentWindow(), vertical), sys::kScrollBarControlItself,
                             &info);
    return info;
}

// A screen point in the middle of the document view.
sys::Point ViewCentre() {
    EXPECT_TRUE(UseCurrentDocumentPort());
    ResetViewOrigin();
    ShortRect view;
    GetDocViewRect(&view);
    ShortPoint p{static_cast<std::int16_t>((view.left + view.right) / 2), static_cast<std::int16_t>((view.top + view.bottom) / 2)};
    PortPointToScreen(&p);
    return {p.h, p.v};
}

// A screen point a third of the way into the view, and the point of the
// column of spreads (in points) it shows.
struct Spot {
    sys::Point at;
    double h, v;
};
Spot UnderMouse() {
    EXPECT_TRUE(UseCurrentDocumentPort());
    ResetViewOrigin();
    ShortRect view;
    GetDocViewRect(&view);
    ShortPoint p{static_cast<std::int16_t>(view.left + (view.right - view.left) / 3),
                 static_cast<std::int16_t>(view.top + (view.bottom - view.top) / 3)};
    const double s = static_cast<double>(CurrentDocument->settings.viewScale) / 65536.0;
    Spot spot{{}, (p.h - view.left + CurrentDocument->scrollH) / s, (p.v - view.top + CurrentDocument->scrollV) / s};
    PortPointToScreen(&p);
    spot.at = {p.h, p.v};
    return spot;
}

using ViewZoomScrollTest = ScriptedProgramTest;

TEST_F(ViewZoomScrollTest, ViewMenuScalesFitAndThumbnailsWithTheirPictures) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    // Some text in the automatic box and a box of colour, for the pictures.
    steps.push_back([] {
        SpreadRecord* spread = GetSpreadByIndex(1);
        ASSERT_NE(spread, nullptr);
        for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false))
            if (TextBoxRecord* box = AsTextBox(item); box && (box->boxFlags & kBoxAutomatic)) {
                std::string text;
                for (int word = 0; word < 200; ++word) text += "lorem ipsum ";
                CurrentTextBox = box;
                ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
                ReflowChangedText(1);
                CurrentTextBox = nullptr;
                break;
            }
        const FixedRect page = GetPageEntry(spread, 0)->rect;
        ItemRecord* item = AllocItemRecord(kItemPlain, true);
        ASSERT_NE(item, nullptr);
        item->kind = kItemPlain;
        item->shape = kShapeRectangle;
        const Fixed top = (page.top + page.bottom) / 2, left = (page.left + page.right) / 2;
        item->geometry.box = {top - IntToFixed(30), left - IntToFixed(30), top + IntToFixed(30), left + IntToFixed(30)};
        item->itemNumber = ++CurrentDocument->settings.itemCounter;
        item->backgroundColor = 3;
        item->backgroundShade = static_cast<std::uint32_t>(kFixedOne);
        RelinkItemAfter(item, spread);
    });
    auto zoomTo = [&](std::uint16_t command, int percent, const char* picture) {
        steps.push_back([command] { DispatchMenuCommand(command); });
        steps.push_back([percent, picture] {
            if (percent > 0) {
                EXPECT_EQ(Percent(GetDisplayScale(CurrentDocument)), percent) << picture;
            }
            sys::UpdateWindow(GetActiveDocumentWindow());
            EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath(picture)));
        });
    };
    zoomTo(702, 50, "zoom_50.png");
    zoomTo(705, 200, "zoom_200.png");
    steps.push_back([] {
        ZoomDocumentView(FixedMultiply(8 * kFixedOne, GetScreenRatio()), kZoomCentreCurrent, nullptr);
        EXPECT_EQ(Percent(GetDisplayScale(CurrentDocument)), 800);
        sys::UpdateWindow(GetActiveDocumentWindow());
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("zoom_800.png")));
        // The bars follow: at 800 % the page is far wider and taller than the view.
        const sys::ScrollInfo h = BarInfo(false), v = BarInfo(true);
        EXPECT_EQ(h.pos, CurrentDocument->scrollH);
        EXPECT_GT(h.max + 1 - static_cast<int>(h.page), 0);
        EXPECT_EQ(v.pos, CurrentDocument->scrollV >> GetDocumentViewState(CurrentDocument).verticalScrollShift);
    });
    zoomTo(kCommandFitInWindow, 0, "fit.png");
    steps.push_back([] {
        EXPECT_TRUE(CurrentDocument->settings.displayFlags & kViewFitInWindow);
        EXPECT_EQ(GetChosenZoom(CurrentDocumentSlot), 0);
    });
    zoomTo(kCommandThumbnails, 0, "thumbnails.png");
    steps.push_back([] {
        EXPECT_TRUE(CurrentDocument->settings.displayFlags & kViewThumbnails);
        EXPECT_EQ(Percent(CurrentDocument->settings.viewScale), 12) << "a letter page's thumbnails";
        // The spread is narrower than the view now: its bar cannot scroll it.
        ScrollViewTo(0, CurrentDocument->scrollV);
        UpdateDocScrollBars();
        const sys::ScrollInfo h = BarInfo(false);
        EXPECT_EQ(CurrentDocument->scrollHMax, 0);
        EXPECT_LE(h.max - h.min + 1, static_cast<int>(h.page)) << "the horizontal bar is disabled";
        DispatchMenuCommand(kCommandActualSize);
        EXPECT_EQ(Percent(GetDisplayScale(CurrentDocument)), 100);
        EXPECT_FALSE(CurrentDocument->settings.displayFlags & (kViewThumbnails | kViewFitInWindow));
        EXPECT_EQ(GetChosenZoom(CurrentDocumentSlot), kFixedOne);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(ViewZoomScrollTest, TheWheelScrollsLinesAndWithControlZoomsAboutTheMouse) {
    Spot spot{};
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        DispatchMenuCommand(705);  // 200 %: room to scroll down
        ScrollViewTo(0, 0);
        sys::SetFocusWindow(GetActiveDocumentWindow());
        sys::InjectMouseWheel(-sys::kWheelDelta, ViewCentre());
    });
    steps.push_back([] {
        EXPECT_EQ(CurrentDocument->scrollV, 3 * 18) << "three lines of the initial step";
        // The user's setting of lines per notch is read at every notch.
        sys::SetWheelScrollLines(1);
        sys::InjectMouseWheel(-sys::kWheelDelta, ViewCentre());
    });
    steps.push_back([] {
        sys::SetWheelScrollLines(3);
        EXPECT_EQ(CurrentDocument->scrollV, 4 * 18) << "one line more with the setting at 1";
        sys::InjectMouseWheel(sys::kWheelDelta, ViewCentre());
    });
    steps.push_back([] {
        EXPECT_EQ(CurrentDocument->scrollV, 18) << "three lines back up";
        sys::InjectKey(sys::kKeyShift, true);
        sys::InjectMouseWheel(-sys::kWheelDelta, ViewCentre());
        sys::InjectKey(sys::kKeyShift, false);
    });
    steps.push_back([&spot] {
        spot = UnderMouse();
        EXPECT_EQ(CurrentDocument->scrollV, 18) << "Shift leaves the wheel to the system";
        sys::InjectKey(sys::kKeyControl, true);
        sys::InjectMouseWheel(sys::kWheelDelta, UnderMouse().at);
        sys::InjectKey(sys::kKeyControl, false);
    });
    std::int32_t before = 0;
    steps.push_back([&before, &spot] {
        EXPECT_EQ(Percent(GetDisplayScale(CurrentDocument)), 225) << "one Zoom tool step in";
        // The page point under the mouse stayed under it.
        const Spot now = UnderMouse();
        EXPECT_NEAR(now.h, spot.h, 1.5);
        EXPECT_NEAR(now.v, spot.v, 1.5);
        // A wheel set to scroll pages posts one page per notch.
        sys::SetWheelScrollLines(sys::kWheelPageScroll);
        // 400 %: more than a page to go.
        ZoomDocumentView(FixedMultiply(4 * kFixedOne, GetScreenRatio()), kZoomKeepTopLeft, nullptr);
        ScrollViewTo(0, 0);
        before = CurrentDocument->scrollV;
        sys::InjectMouseWheel(-sys::kWheelDelta, ViewCentre());
    });
    steps.push_back([&before] {
        sys::SetWheelScrollLines(3);
        ShortRect view;
        ASSERT_TRUE(UseCurrentDocumentPort());
        ResetViewOrigin();
        GetDocViewRect(&view);
        ASSERT_GT(CurrentDocument->scrollVMax, view.bottom - view.top);
        EXPECT_EQ(CurrentDocument->scrollV - before, view.bottom - view.top - 15);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Dragging the thumb scrolls while it moves only with live scrolling:
// with Live Scroll off Alt turns it on, with Live Scroll on Alt turns it off.
TEST_F(ViewZoomScrollTest, LiveScrollAgainstAltAndTheThumbsRelease) {
    struct Case {
        bool liveScroll, alt, scrollsWhileTracking;
    } cases[] = {{false, false, false}, {false, true, true}, {true, false, true}, {true, true, false}};
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { DispatchMenuCommand(705); });
    for (const Case& c : cases) {
        steps.push_back([c] {
            ApplicationPreferences* prefs = GetApplicationPreferences();
            ASSERT_NE(prefs, nullptr);
            prefs->flags26 = static_cast<std::uint16_t>(c.liveScroll ? prefs->flags26 | 1 : prefs->flags26 & ~1);
            ScrollViewTo(0, 0);
            if (c.alt) sys::InjectKey(sys::kKeyMenu, true);
        });
        steps.push_back([c] {
            const sys::WindowHandle window = GetActiveDocumentWindow();
            const sys::LParam bar = static_cast<sys::LParam>(GetDocumentScrollBar(window, true));
            const std::int32_t target = 100;
            GetCurrentEvent().modifiers = 0;
            sys::SendWindowMessage(window, sys::kMessageVScroll, sys::kScrollThumbTrack | (target << 16), bar);
            EXPECT_EQ((GetCurrentEvent().modifiers & kModifierAlt) != 0, c.alt) << "the scroll copies the keys held";
            const std::int32_t pixels = target << GetDocumentViewState(CurrentDocument).verticalScrollShift;
            EXPECT_EQ(CurrentDocument->scrollV, c.scrollsWhileTracking ? pixels : 0)
                << "live " << c.liveScroll << " alt " << c.alt;
            sys::SendWindowMessage(window, sys::kMessageVScroll, sys::kScrollThumbPosition | (target << 16), bar);
            sys::SendWindowMessage(window, sys::kMessageVScroll, sys::kScrollEnd, bar);
            EXPECT_EQ(CurrentDocument->scrollV, pixels) << "the release scrolls to the thumb either way";
            if (c.alt) sys::InjectKey(sys::kKeyMenu, false);
        });
    }
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(std::move(steps));
}

// With Live Scroll the view follows the thumb dragged along its bar: the
// track messages that a newer one follows are dropped, the last is not.
TEST_F(ViewZoomScrollTest, ADraggedThumbScrollsLiveAlongTheBar) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    std::int32_t startV = 0;
    std::uint16_t flags = 0;
    steps.push_back([&] {
        ApplicationPreferences* prefs = GetApplicationPreferences();
        ASSERT_NE(prefs, nullptr);
        flags = prefs->flags26;
        prefs->flags26 = static_cast<std::uint16_t>(prefs->flags26 | 1);
        DispatchMenuCommand(705);
        ScrollViewTo(0, 0);
        startV = CurrentDocument->scrollV;
        const sys::WindowHandle control = GetDocumentScrollBar(GetActiveDocumentWindow(), true);
        const sys::Rect bar = sys::GetWindowRect(control);
        sys::ScrollInfo info;
        info.mask = sys::kScrollInfoAll;
        sys::GetWindowScrollInfo(control, sys::kScrollBarControlItself, &info);
        // The thumb's middle, from the bar's range, page and position.
        const int x = (bar.left + bar.right) / 2, arrow = bar.right - bar.left;
        const int track = bar.bottom - bar.top - 2 * arrow, range = info.max - info.min + 1;
        const int thumb = std::max(8, track * static_cast<int>(info.page) / std::max(1, range));
        const int travel = range - static_cast<int>(info.page);
        const int y = bar.top + arrow + (track - thumb) * (info.pos - info.min) / std::max(1, travel) + thumb / 2;
        sys::InjectMouseMove({x, y});
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, {x, y});
        sys::InjectMouseMove({x, y + 20});
        sys::InjectMouseMove({x, y + 60});
    });
    steps.push_back([&] {
        EXPECT_GT(CurrentDocument->scrollV, startV + 40) << "the view followed the thumb before the release";
        const sys::Point at = sys::GetCursorPosition();
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
    });
    steps.push_back([&] {
        GetApplicationPreferences()->flags26 = flags;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(ViewZoomScrollTest, TheGrabberDragsTheViewAndRulerPressesReachTheirDrags) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    std::int32_t startV = 0;
    std::int16_t startH = 0;
    steps.push_back([&] {
        DispatchMenuCommand(705);
        ScrollViewTo(200, 200);
        startH = CurrentDocument->scrollH;
        startV = CurrentDocument->scrollV;
        const sys::Point at = ViewCentre();
        sys::InjectKey(sys::kKeyMenu, true);
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseMove({at.x + 10, at.y + 10});
        sys::InjectMouseMove({at.x + 40, at.y + 30});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {at.x + 40, at.y + 30});
        sys::InjectKey(sys::kKeyMenu, false);
    });
    steps.push_back([&] {
        EXPECT_EQ(CurrentDocument->scrollH, startH - 40) << "the content follows the hand";
        EXPECT_EQ(CurrentDocument->scrollV, startV - 30);
        // The corner box, then each ruler strip: a click in the corner box
        // puts the zero point back on the page's corner, a click in a ruler
        // pulls out no guide (it is released outside the view).
        CurrentDocument->settings.pageZeroPoint[0] = 20 << 16;
        CurrentDocument->settings.pageZeroPoint[1] = 30 << 16;
        const sys::WindowHandle window = GetActiveDocumentWindow();
        const int ruler = GetRulerWidth();
        for (sys::Point client : {sys::Point{ruler / 2, ruler / 2}, sys::Point{ruler / 2, 200}, sys::Point{200, ruler / 2}}) {
            const sys::Point at = sys::ClientToScreen(window, client);
            sys::InjectMouseMove(at);
            sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
            sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
        }
    });
    steps.push_back([] {
        EXPECT_EQ(CurrentDocument->settings.pageZeroPoint[0], 0);
        EXPECT_EQ(CurrentDocument->settings.pageZeroPoint[1], 0);
        SpreadRecord* spread = GetSpreadByIndex(1);
        EXPECT_EQ(CountGuides(GetPageEntry(spread, 0)->guides), 0);
        EXPECT_EQ(CountGuides(spread->spreadGuides), 0);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The view-percent field's update, which the zoom marquee calls while it
// follows the mouse: here it also lets another window take the mouse.
bool gTakeCapture = false;
void TakeCaptureWhileShowingPercent(Fixed displayScale) {
    ResetViewField(displayScale);
    if (gTakeCapture) sys::SetCaptureWindow(GetFrameWindow());
}

// A release that another window took (a focus change sends it elsewhere)
// ends the grabber's and the zoom marquee's loops where the mouse got to;
// a capture taken away mid-drag ends the marquee's with the button down.
TEST_F(ViewZoomScrollTest, PressLoopsEndWhenTheMouseGoesElsewhere) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    auto press = [](sys::Point at, sys::Point to) {
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseMove({(at.x + to.x) / 2, (at.y + to.y) / 2});
        sys::InjectMouseMove(to);
        QueueEventRecord& event = GetCurrentEvent();
        event.h = static_cast<std::int16_t>(at.x);
        event.v = static_cast<std::int16_t>(at.y);
        event.modifiers = 0;
    };
    auto release = [](sys::Point at) {
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
        sys::QueuedMessage m;
        ASSERT_TRUE(sys::PeekWindowMessage(&m, 0, sys::kMessageLeftButtonUp, sys::kMessageLeftButtonUp, sys::kPeekRemove));
    };
    steps.push_back([&] {
        DispatchMenuCommand(705);
        ScrollViewTo(200, 200);
        const std::int16_t h = CurrentDocument->scrollH;
        const std::int32_t v = CurrentDocument->scrollV;
        const sys::Point at = ViewCentre();
        const sys::WindowHandle window = GetActiveDocumentWindow();
        press(at, {at.x + 40, at.y + 30});
        release({at.x + 40, at.y + 30});
        EXPECT_TRUE(TrackGrabberPress(window, {static_cast<std::int16_t>(at.x), static_cast<std::int16_t>(at.y)}));
        EXPECT_EQ(CurrentDocument->scrollH, h - 40) << "the hand followed the mouse as far as it went";
        EXPECT_EQ(CurrentDocument->scrollV, v - 30);
        EXPECT_NE(sys::GetCaptureWindow(), window);

        // The marquee as dragged zooms when its release went elsewhere.
        DispatchMenuCommand(kCommandActualSize);
        const sys::Point corner = ViewCentre();
        press(corner, {corner.x + 60, corner.y + 60});
        release({corner.x + 60, corner.y + 60});
        TrackZoomMarquee();
        EXPECT_GT(Percent(GetDisplayScale(CurrentDocument)), 100);
        EXPECT_NE(sys::GetCaptureWindow(), window);

        DispatchMenuCommand(kCommandActualSize);
        const sys::Point from = ViewCentre();
        press(from, {from.x + 1, from.y + 1});
        SetViewPercentShow(TakeCaptureWhileShowingPercent);
        gTakeCapture = true;
        TrackZoomMarquee();
        gTakeCapture = false;
        SetViewPercentShow(ResetViewField);
        EXPECT_NE(sys::GetCaptureWindow(), window);
        sys::ReleaseCaptureWindow();
        release({from.x + 1, from.y + 1});
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The Zoom tool's press: a click steps in (Alt out), a marquee of the
// double-click size zooms to it, a line of that width does nothing.
TEST_F(ViewZoomScrollTest, ZoomToolClicksStepAndMarqueesZoom) {
    struct Case {
        int dx, dy;
        bool alt;
        int percent;  // the scale after the press, 0: larger than 100 %
        const char* what;
    };
    const int w = sys::GetSystemMetric(sys::kMetricDoubleClickWidth), h = sys::GetSystemMetric(sys::kMetricDoubleClickHeight);
    const std::vector<Case> cases = {{0, 0, false, 125, "a click steps in"},
                                     {0, 0, true, 75, "an Alt click steps out"},
                                     {w, 1, false, 100, "a line as wide as a double click"},
                                     {1, h, false, 100, "a line as tall as a double click"},
                                     {w, h, false, 0, "a marquee of the double-click size"}};
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    for (const Case& c : cases) {
        steps.push_back([c] {
            DispatchMenuCommand(kCommandActualSize);
            const sys::Point at = ViewCentre();
            const sys::Point to{at.x + c.dx, at.y + c.dy};
            sys::InjectMouseMove(at);
            sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
            if (c.dx != 0 || c.dy != 0) sys::InjectMouseMove(to);
            sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
            QueueEventRecord& event = GetCurrentEvent();
            event.h = static_cast<std::int16_t>(at.x);
            event.v = static_cast<std::int16_t>(at.y);
            event.modifiers = c.alt ? kModifierAlt : 0;
            TrackZoomMarquee();
            event.modifiers = 0;
            const int now = Percent(GetDisplayScale(CurrentDocument));
            if (c.percent != 0) {
                EXPECT_EQ(now, c.percent) << c.what;
            } else {
                EXPECT_GT(now, 100) << c.what;
            }
        });
    }
    // A release that went elsewhere (taken from the queue by someone else)
    // ends the marquee all the same: the press is a click.
    steps.push_back([] {
        DispatchMenuCommand(kCommandActualSize);
        const sys::Point at = ViewCentre();
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
        sys::QueuedMessage m;
        while (sys::PeekWindowMessage(&m, 0, sys::kMessageMouseMove, sys::kMessageLeftButtonUp, sys::kPeekRemove)) {
        }
        QueueEventRecord& event = GetCurrentEvent();
        event.h = static_cast<std::int16_t>(at.x);
        event.v = static_cast<std::int16_t>(at.y);
        TrackZoomMarquee();
        EXPECT_EQ(Percent(GetDisplayScale(CurrentDocument)), 125);
        EXPECT_EQ(sys::GetCaptureWindow(), 0u) << "the mouse is given back";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A scroll moves the pixels that stay in view and paints what it uncovers:
// afterwards the view shows what a full repaint at the new position shows,
// also when the scroll asks to go past the start and stops there.
TEST_F(ViewZoomScrollTest, AScrollLeavesTheViewAsAFullRepaintDrawsIt) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    // The pixels of the document view (the rulers left out).
    auto pixels = [] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::UpdateWindow(window);
        EXPECT_TRUE(UseCurrentDocumentPort());
        ResetViewOrigin();
        ShortRect view;
        GetDocViewRect(&view);
        std::vector<std::uint32_t> all;
        for (int y = view.top; y < view.bottom; y++)
            for (int x = view.left; x < view.right; x++) all.push_back(Pixel(window, x, y));
        return all;
    };
    struct Move {
        int fromH, fromV, dh, dv;
    };
    const Move moves[] = {
        {400, 300, 350, 0}, {400, 300, 0, 60}, {400, 300, 350, 60}, {400, 300, -350, -60},
        {40, 30, 350, 60},  // past the start: the position stops at 0, 0
        {40, 300, 350, -60},
    };
    for (const Move m : moves) {
        steps.push_back([m, pixels] {
            SCOPED_TRACE(testing::Message() << "from " << m.fromH << ", " << m.fromV << " by " << m.dh << ", " << m.dv);
            ScrollViewTo(m.fromH, m.fromV);
            pixels();
            ScrollDocView(m.dh, m.dv);
            const std::vector<std::uint32_t> scrolled = pixels();
            sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
            const std::vector<std::uint32_t> repainted = pixels();
            ASSERT_EQ(scrolled.size(), repainted.size());
            std::size_t differ = 0;
            for (std::size_t i = 0; i < scrolled.size(); ++i) differ += scrolled[i] != repainted[i];
            EXPECT_EQ(differ, 0u);
            EXPECT_EQ(CurrentDocument->scrollH, std::max(0, m.fromH - m.dh));
            EXPECT_EQ(CurrentDocument->scrollV, std::max(0, m.fromV - m.dv));
        });
    }
    RunScript(std::move(steps));
}

// The rulers after a scroll at 200 %: every pixel of both strips, their
// corner and edges, as a full repaint at the new position draws them.
TEST_F(ViewZoomScrollTest, AScrollLeavesTheRulersAsAFullRepaintDrawsThem) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { DispatchMenuCommand(705); });
    // The strips as (x, y, pixel), the origin at the port's corner.
    struct Sample {
        int x, y;
        std::uint32_t pixel;
    };
    auto rulers = [] {
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::UpdateWindow(window);
        EXPECT_TRUE(UseCurrentDocumentPort());
        ResetViewOrigin();
        const GraphicsPort* port = CurrentPort();
        const int ruler = GetRulerWidth();
        const int right = port->portRect.right - sys::GetSystemMetric(sys::kMetricVScrollWidth);
        const int bottom = port->portRect.bottom - sys::GetSystemMetric(sys::kMetricHScrollHeight);
        std::vector<Sample> all;
        for (int y = port->portRect.top; y < bottom; y++)
            for (int x = port->portRect.left; x < right; x++)
                if (y < port->portRect.top + ruler || x < port->portRect.left + ruler) all.push_back({x, y, Pixel(window, x, y)});
        return all;
    };
    struct Move {
        int fromH, toH, v;
    };
    const Move moves[] = {{0, 300, 0}, {300, 700, 200}, {700, 650, 200}, {650, 0, 0}};
    for (const Move m : moves) {
        steps.push_back([m, rulers] {
            SCOPED_TRACE(testing::Message() << "from " << m.fromH << " to " << m.toH << " at " << m.v);
            ASSERT_EQ(Percent(GetDisplayScale(CurrentDocument)), 200);
            ASSERT_TRUE(AreRulersShown());
            ScrollViewTo(m.fromH, m.v);
            rulers();
            ScrollViewTo(m.toH, m.v);
            const std::vector<Sample> scrolled = rulers();
            sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
            const std::vector<Sample> repainted = rulers();
            ASSERT_EQ(scrolled.size(), repainted.size());
            std::size_t differ = 0;
            for (std::size_t i = 0; i < scrolled.size(); ++i)
                if (scrolled[i].pixel != repainted[i].pixel && differ++ < 5)
                    ADD_FAILURE() << "at " << scrolled[i].x << ", " << scrolled[i].y << ": " << std::hex << scrolled[i].pixel
                                  << " against " << repainted[i].pixel;
            EXPECT_EQ(differ, 0u);
            EXPECT_EQ(CurrentDocument->scrollH, m.toH);
        });
    }
    RunScript(std::move(steps));
}

// A zoom that centres on the current item brings a turned text box's
// insertion point to the view's centre, where the box shows it: the caret
// at the start of a box turned a quarter lies near one of its corners, far
// from the box's middle.
TEST_F(ViewZoomScrollTest, AZoomCentresTheInsertionPointOfATurnedBox) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord* box = nullptr;
    FixedPoint caret{};
    steps.push_back([&] {
        box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        const std::string text = "lorem ipsum dolor sit amet ";
        CurrentTextBox = box;
        ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
        ReflowChangedText(1);
        box->angle = IntToFixed(90);
        InvalidateItemCaches(box, 0xFFFF);
        StoryRecord* story = DerefStory(box->content);
        ASSERT_NE(story, nullptr);
        story->selectionStart = story->selectionEnd = 0;
        CurrentTool = kToolContent;
        SetCurrentItem(box);
        DispatchMenuCommand(kCommandActualSize);
        ASSERT_TRUE(ScrollToPage(1));
        // The caret's line, through the box's turn, on the page.
        std::int32_t line = 0;
        Fixed h = 0;
        TextBoxRecord* found = LocateTextLine(box, 0, false, &line, &h);
        ASSERT_EQ(found, box);
        ASSERT_NE(GetBoxLines(found), nullptr);
        TextColumns columns{};
        SetupTextColumns(found, &columns);
        const LineRecord& r = GetBoxLines(found)[line];
        caret = TransformPoint(columns.frame.top + (r.top + r.bottom) / 2, columns.frame.left + h,
                               GetTextContentTransform(found));
    });
    steps.push_back([&] {
        ZoomDocumentView(FixedMultiply(4 * kFixedOne, GetScreenRatio()), kZoomCentreCurrent, nullptr);
        // The zoom composes the lines anew for its scale.
        const sys::Point shown = ScreenOfPage(box, caret), centre = ViewCentre();
        const int tolerance = 4 * 14;  // a line's height at 400 %
        EXPECT_LE(std::abs(shown.x - centre.x), tolerance) << shown.x << " against " << centre.x;
        EXPECT_LE(std::abs(shown.y - centre.y), tolerance) << shown.y << " against " << centre.y;
        sys::UpdateWindow(GetActiveDocumentWindow());
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("turned_caret_centred.png")));
        SetCurrentItem(nullptr);
        CurrentTextBox = nullptr;
        CurrentTool = kToolItem;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

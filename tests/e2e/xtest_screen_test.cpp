// The real program on an X server of its own (Xvfb) with the SDL backend,
// driven as a person drives it: keys and clicks typed through the X server
// (XTEST), and what the person sees read back from the server's screen.
// Each case keeps pictures of the screens it checks in the test output
// folder (e2e_screens). Skipped where Xvfb is not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/program_resources.h"
#include "editing/current_tool.h"
#include "editing/undo_state.h"
#include "geometry/items/view_scale.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/picture_fields.h"
#include "model/item_list.h"
#include "model/page_operations.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/measurement.h"
#include "program_fixture.h"
#include "shell/command_dispatch.h"
#include "shell/frame_window.h"
#include "shell/page_field.h"
#include "shell/scroll_bars.h"
#include "shell/snapping.h"
#include "shell/view_scrolling.h"
#include "system/controls/control_messages.h"
#include "system/controls/scroll_bars.h"
#include "system/display/png_writer.h"
#include "system/display/surface.h"
#include "system/menu/menu_tracking.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "ui/menu_handle_table.h"
#include "x_server.h"
#include <cmath>
#include "editing/measurements.h"
#include "editing/system_clipboard.h"
#include "geometry/paths/path_record.h"
#include "geometry/stroke/dash_stripe.h"
#include "model/layout_palette_state.h"
#include "model/layout_palette_window.h"
#include "model/measurements_requests.h"
#include "page_points.h"
#include "pictures/picture_box.h"
#include "shell/item_merge.h"
#include "shell/item_split.h"
#include "shell/palette_layouts.h"
#include "shell/palette_shortcuts.h"
#include "shell/tool_palette.h"
#include "system/menu/menu.h"
#include "ui/framework.h"
#include "ui/menu_utilities.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "shell/document_menus.h"
#include "ui/palette.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

extern char** environ;

namespace e2e {
namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;
constexpr std::uint32_t kFacingBox = 11, kWidthField = 9;

// What the X server shows: 0x00RRGGBB pixels, rows top first.
struct Screen {
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0xFFFFFFFF;
        return pixels[static_cast<std::size_t>(y) * kScreenWidth + x];
    }
    // Pixels of a rectangle that have the colour.
    int Count(const sys::Rect& r, std::uint32_t color) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += At(x, y) == color;
        return n;
    }
    // Pixels of a rectangle that differ from another screen's.
    int Differences(const Screen& other, const sys::Rect& r) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += At(x, y) != other.At(x, y);
        return n;
    }
};

// One step of a scenario: what the person does, then what must show before
// the next step (asked at every tick until it holds).
struct Step {
    std::string what;
    std::function<void()> act;
    std::function<bool()> shows;
};

class XtestScreen : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (FindProgramOnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is missing: the screen is not tested here";
        display_ = server_.Start(kScreenWidth, kScreenHeight);
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
        x_ = XOpenDisplay(display_.c_str());
        ASSERT_NE(x_, nullptr);
        int eventBase, errorBase, major, minor;
        ASSERT_TRUE(XTestQueryExtension(x_, &eventBase, &errorBase, &major, &minor)) << "no XTEST on the server";
        ASSERT_TRUE(sys::SelectDisplay("sdl")) << "SDL cannot reach the X server";
        // The pointer starts out of the way, over nothing of the program's.
        Move(kScreenWidth - 2, kScreenHeight - 2);
    }
    void TearDown() override {
        sys::SelectDisplay("headless");
        if (x_) XCloseDisplay(x_);
        server_.Stop();
        ProgramTest::TearDown();
    }

    // ---- The person's hands ----
    void Move(int x, int y) {
        XTestFakeMotionEvent(x_, -1, x, y, CurrentTime);
        XSync(x_, False);
    }
    void Click(sys::Point p) {
        Move(p.x, p.y);
        XTestFakeButtonEvent(x_, 1, True, CurrentTime);
        XTestFakeButtonEvent(x_, 1, False, CurrentTime);
        XSync(x_, False);
    }
    void Button(bool down) {
        XTestFakeButtonEvent(x_, 1, down ? True : False, CurrentTime);
        XSync(x_, False);
    }
    // One notch of the wheel: X's buttons 4 (up) and 5 (down).
    void Wheel(bool down) {
        XTestFakeButtonEvent(x_, down ? 5 : 4, True, CurrentTime);
        XTestFakeButtonEvent(x_, down ? 5 : 4, False, CurrentTime);
        XSync(x_, False);
    }
    void AltKey(bool down) {
        XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Alt_L), down ? True : False, CurrentTime);
        XSync(x_, False);
    }
    void Key(KeySym key, bool alt = false) {
        const KeyCode altKey = XKeysymToKeycode(x_, XK_Alt_L), code = XKeysymToKeycode(x_, key);
        if (alt) XTestFakeKeyEvent(x_, altKey, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, False, CurrentTime);
        if (alt) XTestFakeKeyEvent(x_, altKey, False, CurrentTime);
        XSync(x_, False);
    }

    // A drag along the points, the button held from the first to the last.
    void Drag(const std::vector<sys::Point>& path) {
        Move(path[0].x, path[0].y);
        Button(true);
        for (std::size_t i = 1; i < path.size(); i++) Move(path[i].x, path[i].y);
        Button(false);
    }
    // A click on the tool's button of the tool palette (open with the program).
    void PickTool(std::int16_t tool) {
        const std::uint32_t palette = GetShortcutWindowId(kShortcutToolPalette);
        ASSERT_NE(palette, 0u) << "the tool palette is open";
        ASSERT_EQ(PushCurrentWindow(palette), kFrameworkOk);
        const Handle layout = GetPaletteLayout();
        const std::int32_t index = layout != kNoHandle ? FindPaletteButtonByTool(layout, tool, nullptr, false) : -1;
        sys::Rect client{};
        GetClientScreenRect(&client);
        sys::Point at{};
        if (index >= 0) {
            const PaletteButtonRecord button = LayoutButtons(layout)[index];
            at = {client.left + button.left + 8, client.top + button.top + 12};
        }
        PopCurrentWindow();
        ASSERT_GE(index, 0);
        Click(at);
    }
    // The screen pixel of a point given in points from the first page's top-left corner.
    static sys::Point OnFirstPage(int h, int v) {
        UseCurrentDocumentPort();
        SetSpreadOrigin(1);
        const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
        const FixedPoint p = ScalePointToView(page.top + IntToFixed(v), page.left + IntToFixed(h));
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        return sys::Point{q.h, q.v};
    }

    // ---- The person's eyes ----
    Screen Look() {
        Screen s;
        s.pixels.assign(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
        XImage* image = XGetImage(x_, DefaultRootWindow(x_), 0, 0, kScreenWidth, kScreenHeight, AllPlanes, ZPixmap);
        if (!image) return s;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
                s.pixels[static_cast<std::size_t>(y) * kScreenWidth + x] =
                    static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return s;
    }
    // Keeps a part of the screen for a person to look at.
    void Keep(const Screen& s, const char* name, sys::Rect r) {
        r = sys::IntersectRects(r, sys::Rect{0, 0, kScreenWidth, kScreenHeight});
        std::vector<std::uint8_t> rgb;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const std::uint32_t p = s.At(x, y);
                rgb.push_back(static_cast<std::uint8_t>(p >> 16));
                rgb.push_back(static_cast<std::uint8_t>(p >> 8));
                rgb.push_back(static_cast<std::uint8_t>(p));
            }
        const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "e2e_screens";
        fs::create_directories(folder);
        EXPECT_TRUE(sys::WritePngRgb((folder / name).string(), rgb.data(), r.Width(), r.Height()));
    }

    // Runs the program through the steps, then closes it.
    void Play(std::vector<Step> steps) {
        using Clock = std::chrono::steady_clock;
        std::size_t at = 0;
        bool acted = false;
        int waited = 0;
        Clock::time_point since{};
        bool closing = false;
        int closingTicks = 0;
        // Asks the program to close: menus end, a dialog is cancelled, the
        // frame window is closed.
        auto askToClose = [] {
            sys::EndMenuTracking();
            const sys::WindowHandle active = sys::GetActiveWindow();
            if (active && sys::IsDialogWindow(active))
                sys::PostWindowMessage(active, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked), 0);
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
        };
        Rec().onTick = [&](int) {
            if (closing) {
                // A close swallowed by a modal loop, or a question it raised,
                // is asked again rather than left waiting for the test's timeout.
                if (++closingTicks % 500 == 0) askToClose();
                return;
            }
            // The X server and SDL deliver what was typed a moment later.
            usleep(4000);
            if (at < steps.size()) {
                Step& step = steps[at];
                if (!acted) {
                    acted = true;
                    waited = 0;
                    since = Clock::now();
                    if (step.act) step.act();
                    return;
                }
                if (step.shows && !step.shows()) {
                    // A loaded machine (sanitizers, parallel tests) can take
                    // seconds for one step: the wait is counted in ticks and time.
                    if (++waited < 600 || Clock::now() - since < std::chrono::seconds(30)) return;
                    ADD_FAILURE() << "after \"" << step.what << "\" the screen did not show what it should";
                    Keep(Look(), (::testing::UnitTest::GetInstance()->current_test_info()->name() + std::string("_failed.png")).c_str(),
                         sys::Rect{0, 0, kScreenWidth, kScreenHeight});
                    at = steps.size();
                } else {
                    ++at;
                    acted = false;
                    return;
                }
            }
            // Nothing is to be saved (typed text counts as a change): the
            // close must not stop to ask.
            for (std::int16_t slot = 0; slot < kDocumentSlotCount; slot++)
                if (DocumentRecord* document = GetDocumentRecord(slot); document && document->self)
                    document->changeFlags = 0;
            closing = true;
            askToClose();
        };
        EXPECT_EQ(Run(), 0);
        Rec().onTick = nullptr;
    }

    // The active dialog with the title, 0 for none.
    static sys::WindowHandle DialogTitled(const char* title) {
        const sys::WindowHandle active = sys::GetActiveWindow();
        return active && sys::IsDialogWindow(active) && sys::GetWindowText(active) == title ? active : 0;
    }
    static sys::Point Centre(sys::WindowHandle w) {
        const sys::Rect r = sys::GetWindowRect(w);
        return sys::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // File > New > Document with the keys, as a person finds it in the menus.
    std::vector<Step> NewDocumentByKeys() {
        return {
            {"Alt+F", [this] { Key(XK_f, true); }, [] { return sys::IsTrackingMenu(); }},
            {"N", [this] { Key(XK_n); }, nullptr},
            {"D", [this] { Key(XK_d); }, [] { return DialogTitled("New Document") != 0; }},
        };
    }

    XServer server_;
    std::string display_;
    Display* x_ = nullptr;
};

// Controls inside a group box take clicks, Return presses OK wherever the
// focus is but on a push button, and the new document window's caption
// shows its title.
TEST_F(XtestScreen, NewDocumentTakesClicksInGroupBoxesAndReturnOpensTheDocument) {
    Screen unchecked;
    sys::Rect facingRect{}, dialogRect{};
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"look at the dialog", [&] {
                         const sys::WindowHandle d = DialogTitled("New Document");
                         facingRect = sys::GetWindowRect(sys::GetDialogItem(d, kFacingBox));
                         dialogRect = sys::GetWindowRect(d);
                         unchecked = Look();
                     },
                     nullptr});
    steps.push_back({"click Facing Pages, inside the Margin Guides box",
                     [&] { Click(sys::Point{facingRect.left + 6, (facingRect.top + facingRect.bottom) / 2}); }, [&] {
                         const sys::WindowHandle d = DialogTitled("New Document");
                         return d && sys::IsDialogButtonChecked(d, kFacingBox) == sys::kCheckChecked &&
                                Look().Differences(unchecked, facingRect) > 10;
                     }});
    steps.push_back({"keep the dialog",
                     [&] {
                         const Screen s = Look();
                         Keep(s, "new_document_facing_clicked.png", dialogRect);
                         // The tick of the check box shows in the window text colour.
                         EXPECT_GT(s.Count(sys::Rect{facingRect.left, facingRect.top, facingRect.left + 14,
                                                     facingRect.bottom},
                                           0x000000),
                                   unchecked.Count(sys::Rect{facingRect.left, facingRect.top, facingRect.left + 14,
                                                             facingRect.bottom},
                                                   0x000000));
                     },
                     nullptr});
    steps.push_back({"click the Width field, inside the Page box",
                     [&] { Click(Centre(sys::GetDialogItem(DialogTitled("New Document"), kWidthField))); }, [&] {
                         const sys::WindowHandle d = DialogTitled("New Document");
                         return d && sys::GetFocusWindow() == sys::GetDialogItem(d, kWidthField);
                     }});
    steps.push_back({"click Facing Pages again",
                     [&] { Click(sys::Point{facingRect.left + 6, (facingRect.top + facingRect.bottom) / 2}); },
                     [&] {
                         const sys::WindowHandle d = DialogTitled("New Document");
                         return d && sys::GetFocusWindow() == sys::GetDialogItem(d, kFacingBox) &&
                                sys::IsDialogButtonChecked(d, kFacingBox) == sys::kCheckUnchecked;
                     }});
    int facing = -1;
    steps.push_back({"Return with the focus on Facing Pages", [&] { Key(XK_Return); }, [&] {
                         const sys::WindowHandle w = GetActiveDocumentWindow();
                         if (DialogTitled("New Document") != 0 || w == 0 || !sys::IsWindowVisible(w) || !CurrentDocument)
                             return false;
                         facing = (CurrentDocument->settings.layoutFlags & kLayoutFacingPages) != 0;
                         return true;
                     }});
    steps.push_back({"the caption shows the title", nullptr, [&] {
                         const sys::WindowHandle w = GetActiveDocumentWindow();
                         const sys::Rect r = sys::GetWindowRect(w);
                         const sys::Point client = sys::ClientToScreen(w, sys::Point{0, 0});
                         const sys::Rect caption{r.left + 4, r.top + 4, r.left + 200, client.y - 2};
                         const Screen s = Look();
                         // White letters on the active caption's blue.
                         if (s.Count(caption, 0xFFFFFF) < 30 || s.Count(caption, 0x000080) < 200) return false;
                         Keep(s, "document_caption.png", sys::Rect{r.left, r.top, r.left + 400, client.y + 40});
                         return true;
                     }});
    Play(std::move(steps));
    EXPECT_EQ(facing, 0) << "the document opened single-sided: Return pressed OK and left Facing Pages alone";
}

// The visible pop-up menus, first opened first.
std::vector<sys::WindowHandle> OpenMenus() {
    std::vector<sys::WindowHandle> open;
    for (sys::WindowHandle w : sys::GetTopLevelWindows())
        if (sys::GetWindowClassName(w) == sys::kMenuWindowClass && sys::IsWindowVisible(w)) open.insert(open.begin(), w);
    return open;
}

// The screen shows a pop-up menu where its window is: its background fills
// most of it.
bool ShowsMenu(const Screen& s, sys::WindowHandle menu) {
    const sys::Rect r = sys::GetWindowRect(menu);
    return s.Count(r, 0xF0F0F0) > r.Width() * r.Height() / 2;
}

// With a menu open the mouse opens the others along the bar and the
// sub-menus it rests on; Alt and a letter open a menu and Alt closes it;
// the keys keep reaching the program after its dialogs close, so Escape
// closes Document Setup.
TEST_F(XtestScreen, MenusFollowTheMouseAndTheKeys) {
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    auto entry = [](int position) {
        sys::Rect r{};
        sys::GetMenuBarItemRect(GetFrameWindow(), position, &r);
        return sys::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    steps.push_back({"click File", [&] { Click(entry(0)); }, [] { return OpenMenus().size() == 1; }});
    steps.push_back({"move over Edit on the bar", [&] { Move(entry(1).x, entry(1).y); }, [&] {
                         const std::vector<sys::WindowHandle> open = OpenMenus();
                         sys::Rect edit{};
                         sys::GetMenuBarItemRect(GetFrameWindow(), 1, &edit);
                         return open.size() == 1 && sys::GetWindowRect(open[0]).left == edit.left && ShowsMenu(Look(), open[0]);
                     }});
    steps.push_back({"rest on Preferences, an entry with a sub-menu",
                     [&] {
                         // The first entry of the Edit menu with a sub-menu, found row by row
                         // (text entries one menu row high, separators 8 pixels).
                         const sys::Rect menu = sys::GetWindowRect(OpenMenus()[0]);
                         const sys::MenuHandle edit =
                             sys::GetSubMenu(static_cast<sys::MenuHandle>(sys::GetWindowMenu(GetFrameWindow())), 1);
                         int y = menu.top + 2;
                         for (int i = 0; i < sys::GetMenuItemCount(edit); ++i) {
                             const std::int32_t state =
                                 sys::GetMenuState(edit, static_cast<std::uint32_t>(i), sys::kMenuByPosition);
                             const int height = (state & sys::kMenuSeparator) ? 8 : sys::MenuItemHeight();
                             if (sys::GetSubMenu(edit, i)) {
                                 Move(menu.left + 30, y + height / 2);
                                 return;
                             }
                             y += height;
                         }
                         ADD_FAILURE() << "the Edit menu has no sub-menu";
                     },
                     [&] {
                         const std::vector<sys::WindowHandle> open = OpenMenus();
                         if (open.size() != 2) return false;
                         const Screen s = Look();
                         if (!ShowsMenu(s, open[1])) return false;
                         const sys::Rect a = sys::GetWindowRect(open[0]), b = sys::GetWindowRect(open[1]);
                         Keep(s, "menu_sub_menu_by_hover.png", sys::Rect{0, 0, std::max(a.right, b.right) + 20, std::max(a.bottom, b.bottom) + 20});
                         return true;
                     }});
    steps.push_back({"Escape, Escape, Escape", [&] {
                         Key(XK_Escape);
                         Key(XK_Escape);
                         Key(XK_Escape);
                     },
                     [] { return !sys::IsTrackingMenu(); }});
    steps.push_back({"Alt+E", [&] { Key(XK_e, true); }, [&] {
                         const std::vector<sys::WindowHandle> open = OpenMenus();
                         if (open.size() != 1) return false;
                         const Screen s = Look();
                         if (!ShowsMenu(s, open[0])) return false;
                         const sys::Rect r = sys::GetWindowRect(open[0]);
                         Keep(s, "menu_by_alt_letter.png", sys::Rect{0, 0, r.right + 20, r.bottom + 20});
                         return true;
                     }});
    sys::Rect shown{};
    steps.push_back({"Alt",
                     [&] {
                         shown = sys::GetWindowRect(OpenMenus()[0]);
                         Key(XK_Alt_L);
                     },
                     [&] {
                         // Closed: the document shows again where the menu was.
                         return !sys::IsTrackingMenu() && OpenMenus().empty() &&
                                Look().Count(shown, 0xF0F0F0) < shown.Width() * shown.Height() / 4;
                     }});
    steps.push_back({"Alt+F, U: Document Setup", [&] {
                         Key(XK_f, true);
                         Key(XK_u);
                     },
                     [] { return DialogTitled("Document Setup") != 0; }});
    steps.push_back({"Escape", [&] { Key(XK_Escape); }, [] { return DialogTitled("Document Setup") == 0 && !sys::IsTrackingMenu(); }});
    Play(std::move(steps));
}

// Selecting an item draws its handles outside any paint: they reach the
// screen at once, and deselecting gives the screen back as it was.
TEST_F(XtestScreen, SelectionHandlesComeAndGoOnTheScreen) {
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    Screen before;
    sys::Rect around{};
    sys::Point inBox{}, onPasteboard{};
    steps.push_back({"find the page", nullptr, [&] {
                         // Along a row of the view: the blue margin guide where the
                         // automatic text box begins, and the page's black edges.
                         const sys::WindowHandle w = GetActiveDocumentWindow();
                         const sys::Point o = sys::ClientToScreen(w, sys::Point{0, 0});
                         const sys::Rect c = sys::GetClientRect(w);
                         before = Look();
                         const int y = o.y + c.bottom / 3, left = o.x + 24, right = o.x + c.right - 24;
                         int guide = -1, firstBlack = -1, lastBlack = -1;
                         for (int x = left; x < right; ++x) {
                             const std::uint32_t p = before.At(x, y);
                             if (p == 0x000000) {
                                 if (firstBlack < 0) firstBlack = x;
                                 lastBlack = x;
                             }
                             if (guide < 0 && (p & 0xFFFF00) == 0 && (p & 0xFF) > 0x80) guide = x;
                         }
                         if (guide < 0 || lastBlack < 0) return false;
                         inBox = sys::Point{guide + 30, y};
                         if (lastBlack > guide && lastBlack + 30 < right) onPasteboard = sys::Point{lastBlack + 30, y};
                         else if (firstBlack >= 0 && firstBlack < guide && firstBlack - 15 > left)
                             onPasteboard = sys::Point{firstBlack - 15, y};
                         else return false;
                         around = sys::IntersectRects(sys::Rect{guide - 40, o.y + 25, guide + 460, y + 100},
                                                      sys::Rect{left, o.y + 20, right, o.y + c.bottom - 20});
                         return true;
                     }});
    Screen selected;
    steps.push_back({"click in the text box", [&] { Click(inBox); }, [&] {
                         selected = Look();
                         if (selected.Differences(before, around) < 20) return false;
                         Keep(selected, "selection_handles.png", sys::GetWindowRect(GetActiveDocumentWindow()));
                         return true;
                     }});
    steps.push_back({"click on the pasteboard", [&] { Click(onPasteboard); }, [&] {
                         // The handles leave the screen, which shows what the window holds.
                         const Screen s = Look();
                         if (s.Differences(selected, around) < 20) return false;
                         const sys::Rect frame = sys::GetWindowRect(GetFrameWindow());
                         for (int y = around.top; y < around.bottom; ++y)
                             for (int x = around.left; x < around.right; ++x)
                                 if (s.At(x, y) != sys::GetSurfacePixel(GetFrameWindow(), x - frame.left, y - frame.top))
                                     return false;
                         Keep(s, "selection_cleared.png", sys::GetWindowRect(GetActiveDocumentWindow()));
                         return true;
                     }});
    Play(std::move(steps));
}

// A person selects a picture box, chooses File > Get Picture with the keys,
// types the file's path into the Open dialog and presses Return: the
// picture shows on the screen in its colours.
TEST_F(XtestScreen, GetPictureByTheKeysShowsThePicture) {
    const std::string folder = "/tmp/vennar-xtest-" + std::to_string(getpid());
    const std::string path = folder + "/pic.bmp";
    ASSERT_EQ(std::system(("mkdir -p " + folder + " && convert -size 60x40 xc:red \\( -size 60x40 xc:blue \\) "
                           "+append -density 72 -units PixelsPerInch BMP3:" + path + " 2>/dev/null").c_str()),
              0)
        << "ImageMagick missing";
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    // Item creation with the tools comes with the tool palette: the box
    // stands where a person would have drawn it, selected.
    steps.push_back({"a selected picture box", [] {
                         SpreadRecord* spread = GetSpreadByIndex(1);
                         const FixedRect page = GetPageEntry(spread, 0)->rect;
                         ItemRecord* box = AllocItemRecord(kItemPictureBox, true);
                         box->kind = kItemPictureBox;
                         box->shape = kShapeRectangle;
                         box->geometry.box = {page.top + IntToFixed(90), page.left + IntToFixed(90),
                                              page.top + IntToFixed(250), page.left + IntToFixed(300)};
                         box->itemNumber = ++CurrentDocument->settings.itemCounter;
                         AsPictureBox(box)->clippingType = 1;
                         box->runaroundType = 1;
                         RelinkItemAfter(box, spread);
                         SetCurrentItem(box);
                         sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, false);
                     },
                     nullptr});
    steps.push_back({"Alt+F, G: Get Picture", [this] {
                         Key(XK_f, true);
                         Key(XK_g);
                     },
                     [] { return DialogTitled("Get Picture") != 0; }});
    steps.push_back({"type the path and Return", [this, path] {
                         for (const char c : path) {
                             const KeySym key = c == '/' ? XK_slash : c == '.' ? XK_period : c == '-' ? XK_minus
                                                                                    : XStringToKeysym(std::string(1, c).c_str());
                             Key(key);
                         }
                         Key(XK_Return);
                     },
                     [this] {
                         if (DialogTitled("Get Picture") != 0) return false;
                         const sys::WindowHandle w = GetActiveDocumentWindow();
                         const sys::Rect r = sys::GetWindowRect(w);
                         const Screen s = Look();
                         if (s.Count(r, 0xFF0000) < 55 * 35 || s.Count(r, 0x0000FF) < 55 * 35) return false;
                         Keep(s, "get_picture.png", r);
                         return true;
                     }});
    Play(std::move(steps));
    std::system(("rm -rf " + folder).c_str());
}

// A placed picture, red on the left and blue on the right, is turned by a
// quarter: the screen shows it drawn in bands under the turn, the two halves
// one above the other, and the box's corners outside the picture as they were.
TEST_F(XtestScreen, ATurnedPictureShowsTurned) {
    const std::string folder = "/tmp/vennar-xtest-" + std::to_string(getpid());
    const std::string path = folder + "/turn.bmp";
    ASSERT_EQ(std::system(("mkdir -p " + folder + " && convert -size 60x40 xc:red \\( -size 60x40 xc:blue \\) "
                           "+append -density 72 -units PixelsPerInch BMP3:" + path + " 2>/dev/null").c_str()),
              0)
        << "ImageMagick missing";
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    PictureBoxRecord* placed = nullptr;
    steps.push_back({"a selected picture box", [&placed] {
                         SpreadRecord* spread = GetSpreadByIndex(1);
                         const FixedRect page = GetPageEntry(spread, 0)->rect;
                         ItemRecord* box = AllocItemRecord(kItemPictureBox, true);
                         box->kind = kItemPictureBox;
                         box->shape = kShapeRectangle;
                         box->geometry.box = {page.top + IntToFixed(90), page.left + IntToFixed(90),
                                              page.top + IntToFixed(250), page.left + IntToFixed(300)};
                         box->itemNumber = ++CurrentDocument->settings.itemCounter;
                         AsPictureBox(box)->clippingType = 1;
                         box->runaroundType = 1;
                         RelinkItemAfter(box, spread);
                         SetCurrentItem(box);
                         placed = AsPictureBox(box);
                         sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, false);
                     },
                     nullptr});
    steps.push_back({"Alt+F, G: Get Picture", [this] {
                         Key(XK_f, true);
                         Key(XK_g);
                     },
                     [] { return DialogTitled("Get Picture") != 0; }});
    steps.push_back({"type the path and Return", [this, path] {
                         for (const char c : path) {
                             const KeySym key = c == '/' ? XK_slash : c == '.' ? XK_period : c == '-' ? XK_minus
                                                                                    : XStringToKeysym(std::string(1, c).c_str());
                             Key(key);
                         }
                         Key(XK_Return);
                     },
                     [this] {
                         if (DialogTitled("Get Picture") != 0) return false;
                         const Screen s = Look();
                         const sys::Rect r = sys::GetWindowRect(GetActiveDocumentWindow());
                         return s.Count(r, 0xFF0000) >= 55 * 35 && s.Count(r, 0x0000FF) >= 55 * 35;
                     }});
    // Turned by 90 degrees (the picture angle of Item > Modify), offset so
    // that it stays in the box.
    steps.push_back({"the picture turned by a quarter", [&placed] {
                         SetPictureField(placed, picture_fields::kAngle, IntToFixed(90));
                         SetPictureField(placed, picture_fields::kOffsetH, IntToFixed(40));
                         SetPictureField(placed, picture_fields::kOffsetV, IntToFixed(45));
                         InvalidatePictureCaches(placed, kPictureChangeScale);
                         sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, false);
                     },
                     [this] {
                         const Screen s = Look();
                         const sys::Rect r = sys::GetWindowRect(GetActiveDocumentWindow());
                         // Where the red half lies now, and the blue rows
                         // across its columns (not the long guide lines).
                         int rx0 = r.right, rx1 = r.left;
                         long redY = 0, red = 0;
                         for (int y = r.top; y < r.bottom; ++y)
                             for (int x = r.left; x < r.right; ++x)
                                 if (s.At(x, y) == 0xFF0000) rx0 = std::min(rx0, x), rx1 = std::max(rx1, x), redY += y, ++red;
                         if (red < 55 * 35) return false;
                         long blueY = 0, blue = 0;
                         for (int y = r.top; y < r.bottom; ++y) {
                             int inner = 0, whole = 0;
                             for (int x = r.left; x < r.right; ++x)
                                 if (s.At(x, y) == 0x0000FF) ++whole, inner += x >= rx0 && x <= rx1;
                             if (inner >= 30 && whole <= inner + 5) blueY += long(y) * inner, blue += inner;
                         }
                         // Turned, the halves stand one above the other, as wide as the picture was high.
                         if (blue < 55 * 35 || std::labs(redY / red - blueY / blue) < 40 || rx1 - rx0 > 45) return false;
                         Keep(s, "turned_picture.png", r);
                         return true;
                     }});
    Play(std::move(steps));
    std::system(("rm -rf " + folder).c_str());
}

// The same with a PICT file of the other platform: it is converted and shown.
TEST_F(XtestScreen, GetPictureByTheKeysShowsAPictPicture) {
    const std::string folder = "/tmp/vennar-xtest-" + std::to_string(getpid());
    const std::string path = folder + "/pic.pict";
    ASSERT_EQ(std::system(("mkdir -p " + folder + " && convert -size 60x40 xc:red \\( -size 60x40 xc:blue \\) "
                           "+append -type TrueColor PICT:" + path + " 2>/dev/null").c_str()),
              0)
        << "ImageMagick missing";
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    // Item creation with the tools comes with the tool palette: the box
    // stands where a person would have drawn it, selected.
    steps.push_back({"a selected picture box", [] {
                         SpreadRecord* spread = GetSpreadByIndex(1);
                         const FixedRect page = GetPageEntry(spread, 0)->rect;
                         ItemRecord* box = AllocItemRecord(kItemPictureBox, true);
                         box->kind = kItemPictureBox;
                         box->shape = kShapeRectangle;
                         box->geometry.box = {page.top + IntToFixed(90), page.left + IntToFixed(90),
                                              page.top + IntToFixed(250), page.left + IntToFixed(300)};
                         box->itemNumber = ++CurrentDocument->settings.itemCounter;
                         AsPictureBox(box)->clippingType = 1;
                         box->runaroundType = 1;
                         RelinkItemAfter(box, spread);
                         SetCurrentItem(box);
                         sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, false);
                     },
                     nullptr});
    steps.push_back({"Alt+F, G: Get Picture", [this] {
                         Key(XK_f, true);
                         Key(XK_g);
                     },
                     [] { return DialogTitled("Get Picture") != 0; }});
    steps.push_back({"type the path and Return", [this, path] {
                         for (const char c : path) {
                             const KeySym key = c == '/' ? XK_slash : c == '.' ? XK_period : c == '-' ? XK_minus
                                                                                    : XStringToKeysym(std::string(1, c).c_str());
                             Key(key);
                         }
                         Key(XK_Return);
                     },
                     [this] {
                         if (DialogTitled("Get Picture") != 0) return false;
                         const sys::WindowHandle w = GetActiveDocumentWindow();
                         const sys::Rect r = sys::GetWindowRect(w);
                         const Screen s = Look();
                         if (s.Count(r, 0xFF0000) < 55 * 35 || s.Count(r, 0x0000FF) < 55 * 35) return false;
                         Keep(s, "get_picture_pict.png", r);
                         return true;
                     }});
    Play(std::move(steps));
    std::system(("rm -rf " + folder).c_str());
}

// A person places a text EPS that declares a custom colour with File > Get
// Picture by the keys, draws a line and opens Style > Color by the keys:
// the colour joined the document, and its name shows in the Color
// sub-menu among the document's colours.
TEST_F(XtestScreen, GetPictureOfAnEpsBringsItsCustomColourIntoTheColorMenu) {
    const std::string folder = "/tmp/vennar-xtest-" + std::to_string(getpid());
    const std::string path = folder + "/harbour.eps";
    ASSERT_EQ(std::system(("mkdir -p " + folder).c_str()), 0);
    std::ofstream(path, std::ios::binary) << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 64 40\n%%Title: Harbour plan\n"
                                             "%%DocumentCustomColors: (Harbour Blue)\n"
                                             "%%CMYKCustomColor: 1 0.5 0 0 (Harbour Blue)\n"
                                             "%%EndComments\n0 0 moveto 64 40 lineto stroke\n";
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    // Item creation with the tools comes with the tool palette: the box
    // stands where a person would have drawn it, selected.
    steps.push_back({"a selected picture box", [] {
                         SpreadRecord* spread = GetSpreadByIndex(1);
                         const FixedRect page = GetPageEntry(spread, 0)->rect;
                         ItemRecord* box = AllocItemRecord(kItemPictureBox, true);
                         box->kind = kItemPictureBox;
                         box->shape = kShapeRectangle;
                         box->geometry.box = {page.top + IntToFixed(90), page.left + IntToFixed(90),
                                              page.top + IntToFixed(250), page.left + IntToFixed(300)};
                         box->itemNumber = ++CurrentDocument->settings.itemCounter;
                         AsPictureBox(box)->clippingType = 1;
                         box->runaroundType = 1;
                         RelinkItemAfter(box, spread);
                         SetCurrentItem(box);
                         sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, false);
                     },
                     [] { return FindColorByPlateName("Harbour Blue") == kNoColorId; }});
    steps.push_back({"Alt+F, G: Get Picture", [this] {
                         Key(XK_f, true);
                         Key(XK_g);
                     },
                     [] { return DialogTitled("Get Picture") != 0; }});
    steps.push_back({"type the path and Return", [this, path] {
                         for (const char c : path) {
                             const KeySym key = c == '/' ? XK_slash : c == '.' ? XK_period : c == '-' ? XK_minus
                                                                                    : XStringToKeysym(std::string(1, c).c_str());
                             Key(key);
                         }
                         Key(XK_Return);
                     },
                     [] {
                         return DialogTitled("Get Picture") == 0 && !sys::IsTrackingMenu() &&
                                FindColorByPlateName("Harbour Blue") != kNoColorId;
                     }});
    // An EPS takes no colour of the program's: with the box current the
    // Color sub-menu is greyed, so the person draws a line to colour.
    constexpr std::int16_t kLineTool = 27;
    steps.push_back({"the Line tool's button", [&] {
                         ReturnTool = kToolItem;
                         PickTool(kLineTool);
                     },
                     [] { return CurrentTool == kLineTool; }});
    steps.push_back({"drag a line below the box",
                     [&] { Drag({OnFirstPage(100, 300), OnFirstPage(120, 300), OnFirstPage(250, 300)}); },
                     [&] { return CurrentItem && CurrentItem->shape == kShapeLine && CurrentTool != kLineTool; }});
    steps.push_back({"Alt+S, C: Style > Color", [this] {
                         Key(XK_s, true);
                         Key(XK_c);
                     },
                     [&] {
                         const std::vector<sys::WindowHandle> open = OpenMenus();
                         if (open.size() != 2) return false;
                         const Screen s = Look();
                         if (!ShowsMenu(s, open[0]) || !ShowsMenu(s, open[1])) return false;
                         // Its entries drawn: a swatch and a name each, black ink among them.
                         const sys::Rect sub = sys::GetWindowRect(open[1]);
                         if (s.Count(sub, 0x000000) < ColorMenuEntryCount() * 20) return false;
                         // The open sub-menu is the Color menu, the new colour one of its entries.
                         const std::uint32_t id = FindColorByPlateName("Harbour Blue");
                         bool listed = false;
                         for (std::int32_t k = 0; k < ColorMenuEntryCount(); ++k)
                             listed |= ColorMenuIdAt(k) == std::int16_t(id);
                         EXPECT_TRUE(listed) << "the Color menu lists the new colour";
                         const sys::Rect a = sys::GetWindowRect(open[0]), b = sys::GetWindowRect(open[1]);
                         Keep(s, "eps_custom_colour_menu.png",
                              sys::Rect{std::min(a.left, b.left) - 20, 0, std::max(a.right, b.right) + 20,
                                        std::max(a.bottom, b.bottom) + 20});
                         return true;
                     }});
    // One Escape leaves the sub-menu, one the Style menu, one the bar.
    steps.push_back({"Escape, Escape, Escape", [&] {
                         Key(XK_Escape);
                         Key(XK_Escape);
                         Key(XK_Escape);
                     },
                     [] { return !sys::IsTrackingMenu() && OpenMenus().empty(); }});
    Play(std::move(steps));
    std::system(("rm -rf " + folder).c_str());
}

// A person types a page number into the page field and presses Return:
// the view goes to that page. Then, with the Linking tool, a click on one
// text box and a click on another links them, and the link arrow shows.
TEST_F(XtestScreen, ATypedPageNumberGoesThereAndTwoClicksLinkBoxes) {
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    steps.push_back({"three more pages", [] { InsertPages(1, 3, 0, nullptr); }, nullptr});
    steps.push_back({"click in the page field", [this] { Click(Centre(GetPageField(GetActiveDocumentWindow()))); },
                     [] { return sys::GetFocusWindow() == GetPageField(GetActiveDocumentWindow()); }});
    steps.push_back({"type 3 and Return",
                     [this] {
                         sys::SetWindowText(GetPageField(GetActiveDocumentWindow()), "");
                         Key(XK_3);
                         Key(XK_Return);
                     },
                     [] { return GetCurrentPageIndex() == 3; }});
    steps.push_back({"the field shows the page", nullptr, [this] {
                         if (sys::GetWindowText(GetPageField(GetActiveDocumentWindow())) != "3") return false;
                         Keep(Look(), "page_field_typed.png", sys::GetWindowRect(GetActiveDocumentWindow()));
                         return true;
                     }});
    TextBoxRecord* boxes[2] = {};
    auto centreOf = [](TextBoxRecord* box) {
        UseCurrentDocumentPort();
        SetSpreadOrigin(GetItemSpreadIndex(box));
        const FixedRect& r = box->geometry.box;
        const FixedPoint p = ScalePointToView((r.top + r.bottom) / 2, (r.left + r.right) / 2);
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        return sys::Point{q.h, q.v};
    };
    steps.push_back({"two text boxes on page 1, the Linking tool", [&] {
                         ScrollToPage(-1);
                         SpreadRecord* spread = GetSpreadByIndex(1);
                         const FixedRect page = GetPageEntry(spread, 0)->rect;
                         for (int i = 0; i < 2; i++) {
                             ItemRecord* item = AllocItemRecord(kItemTextBox, true);
                             item->kind = kItemTextBox;
                             item->shape = kShapeRectangle;
                             const Fixed l = page.left + IntToFixed(60 + 200 * i), t = page.top + IntToFixed(80);
                             item->geometry.box = {t, l, t + IntToFixed(120), l + IntToFixed(120)};
                             item->itemNumber = ++CurrentDocument->settings.itemCounter;
                             RelinkItemAfter(item, spread);
                             boxes[i] = AsTextBox(item);
                             CreateBoxStory(boxes[i], 0);
                         }
                         CurrentTool = ReturnTool = 30;
                         sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, false);
                     }, nullptr});
    steps.push_back({"click the first box", [&] { Click(centreOf(boxes[0])); },
                     [] { return (CurrentDocument->documentFlags & 0x0008) != 0; }});
    steps.push_back({"click the second box", [&] { Click(centreOf(boxes[1])); },
                     [&] { return boxes[0]->nextBox == RefOf(boxes[1]); }});
    int waited = 0;
    steps.push_back({"the arrow shows", nullptr, [&] {
                         // The window repaints the chain with its arrow a moment later.
                         if (++waited < 30) return false;
                         Keep(Look(), "link_arrows.png", sys::GetWindowRect(GetActiveDocumentWindow()));
                         CurrentDocument->changeFlags = 0;
                         CurrentTool = ReturnTool = 0;
                         return true;
                     }});
    Play(std::move(steps));
}

// The wheel, the scroll bar's thumb and the grabber hand move the view
// as the person moves them, and the screen follows.
TEST_F(XtestScreen, WheelThumbAndGrabberScrollTheView) {
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    std::int32_t startV = 0;
    std::int16_t startH = 0;
    sys::Point middle{};
    Screen before;
    steps.push_back({"200 %", [&] {
                         DispatchMenuCommand(705);
                         ScrollViewTo(0, 0);
                     },
                     [&] {
                         const sys::WindowHandle w = GetActiveDocumentWindow();
                         middle = Centre(w);
                         before = Look();
                         return CurrentDocument && CurrentDocument->scrollVMax > 400;
                     }});
    steps.push_back({"the wheel one notch down", [&] {
                         Move(middle.x, middle.y);
                         Wheel(true);
                     },
                     [&] { return CurrentDocument->scrollV == 3 * 18; }});
    steps.push_back({"drag the thumb down", [&] {
                         const sys::WindowHandle control = GetDocumentScrollBar(GetActiveDocumentWindow(), true);
                         const sys::Rect bar = sys::GetWindowRect(control);
                         sys::ScrollInfo info;
                         info.mask = sys::kScrollInfoAll;
                         sys::GetWindowScrollInfo(control, sys::kScrollBarControlItself, &info);
                         startV = CurrentDocument->scrollV;
                         // The thumb's middle, from the bar's range, page and position.
                         const int x = (bar.left + bar.right) / 2, arrow = bar.right - bar.left;
                         const int track = bar.bottom - bar.top - 2 * arrow, range = info.max - info.min + 1;
                         const int thumb = std::max(8, track * static_cast<int>(info.page) / std::max(1, range));
                         const int travel = range - static_cast<int>(info.page);
                         const int y = bar.top + arrow + (track - thumb) * (info.pos - info.min) / std::max(1, travel) + thumb / 2;
                         Move(x, y);
                         Button(true);
                         Move(x, y + 20);
                         Move(x, y + 60);
                         Button(false);
                     },
                     [&] { return CurrentDocument->scrollV > startV + 40; }});
    steps.push_back({"Alt and drag the view", [&] {
                         startH = CurrentDocument->scrollH;
                         startV = CurrentDocument->scrollV;
                         AltKey(true);
                         Move(middle.x, middle.y);
                         Button(true);
                         Move(middle.x - 10, middle.y - 10);
                         Move(middle.x - 60, middle.y - 50);
                         Button(false);
                         AltKey(false);
                     },
                     [&] {
                         if (CurrentDocument->scrollV != startV + 50 || CurrentDocument->scrollH != startH + 60) return false;
                         const Screen after = Look();
                         Keep(after, "grabber_scrolled.png", sys::GetWindowRect(GetActiveDocumentWindow()));
                         return after.Differences(before, sys::GetWindowRect(GetActiveDocumentWindow())) > 100;
                     }});
    steps.push_back({"done", [] { CurrentDocument->changeFlags = 0; }, nullptr});
    Play(std::move(steps));
}

// Near a page's top margin with Snap to Guides on, the X server's pointer is
// moved onto the margin, straight up or down: its horizontal place stays.
TEST_F(XtestScreen, ThePointerIsMovedOntoTheGuideItSnapsTo) {
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    sys::Point near{}, onGuide{};
    auto screenOf = [](FixedPoint p) {
        UseCurrentDocumentPort();
        SetSpreadOrigin(1);
        const FixedPoint view = ScalePointToView(p.v, p.h);
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(view.h)), static_cast<std::int16_t>(FixedRoundToInt(view.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        return sys::Point{q.h, q.v};
    };
    steps.push_back({"near the top margin", [&] {
                         CurrentDocument->settings.displayFlags |= kViewSnapToGuides;
                         ScrollViewTo(0, 0);
                         SpreadRecord* spread = GetSpreadByIndex(1);
                         const FixedRect page = GetPageEntry(spread, 0)->rect;
                         PageLocation location{1, static_cast<std::uint16_t>(PageColumn(page.left)), 0, 0, 0};
                         FixedRect margins;
                         GetPageMarginRect(spread, &margins, location);
                         const Fixed guide = margins.top + kFixedOne, h = (margins.left + margins.right) / 2 + IntToFixed(7);
                         near = screenOf({guide + IntToFixed(3), h});
                         onGuide = screenOf({guide, h});
                         EXPECT_NE(near.y, onGuide.y);
                         ResetCursorTarget();
                         Move(near.x, near.y);
                     },
                     [&] {
                         SnapCursorToGuides(true);
                         XSync(x_, False);
                         Window root, child;
                         int x = 0, y = 0, wx, wy;
                         unsigned mask;
                         XQueryPointer(x_, DefaultRootWindow(x_), &root, &child, &x, &y, &wx, &wy, &mask);
                         return x == near.x && y == onGuide.y;
                     }});
    steps.push_back({"done", [] { CurrentDocument->changeFlags = 0; }, nullptr});
    Play(std::move(steps));
}


namespace e2e {
namespace {

// Black text on white paper: every channel dark (a blue guide is not ink).
bool IsInk(std::uint32_t p) { return (p >> 16 & 0xFF) < 0x60 && (p >> 8 & 0xFF) < 0x60 && (p & 0xFF) < 0x60; }

// A person clicks into the automatic text box with the Content tool and
// types through the X server: the story holds the keys, Shift gives a
// capital and double quotes, typographer's by the default preference.
TEST_F(XtestScreen, TypingIntoTheAutomaticTextBoxThroughTheXServer) {
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    Screen before;
    sys::Point inBox{};
    steps.push_back({"find the automatic text box", nullptr, [&] {
                         const sys::WindowHandle w = GetActiveDocumentWindow();
                         const sys::Point o = sys::ClientToScreen(w, sys::Point{0, 0});
                         const sys::Rect c = sys::GetClientRect(w);
                         before = Look();
                         const int y = o.y + c.bottom / 4;
                         for (int x = o.x + 24; x < o.x + c.right - 24; ++x) {
                             const std::uint32_t p = before.At(x, y);
                             if ((p & 0xFFFF00) == 0 && (p & 0xFF) > 0x80) {
                                 inBox = sys::Point{x + 30, y};
                                 return true;
                             }
                         }
                         return false;
                     }});
    steps.push_back({"the Content tool", [] { CurrentTool = kToolContent; }, nullptr});
    steps.push_back({"click in the box", [&] { Click(inBox); },
                     [] { return CurrentItem && CurrentItem->kind == kItemTextBox; }});
    Screen clicked;
    steps.push_back({"look before typing", nullptr, [&] {
                         clicked = Look();
                         return true;
                     }});
    steps.push_back({"type", [&] {
                         const KeyCode shift = XKeysymToKeycode(x_, XK_Shift_L);
                         auto press = [&](KeySym key, bool shifted) {
                             if (shifted) XTestFakeKeyEvent(x_, shift, True, CurrentTime);
                             const KeyCode code = XKeysymToKeycode(x_, key);
                             XTestFakeKeyEvent(x_, code, True, CurrentTime);
                             XTestFakeKeyEvent(x_, code, False, CurrentTime);
                             if (shifted) XTestFakeKeyEvent(x_, shift, False, CurrentTime);
                         };
                         press(XK_h, true);
                         for (KeySym k : {XK_e, XK_l, XK_l, XK_o, XK_space}) press(k, false);
                         press(XK_apostrophe, true);
                         for (KeySym k : {XK_w, XK_o, XK_r, XK_l, XK_d}) press(k, false);
                         press(XK_apostrophe, true);
                         XSync(x_, False);
                     },
                     [] {
                         const Handle story = CurrentItem ? CurrentItem->content : kNoHandle;
                         const StoryRecord* s = DerefStory(story);
                         if (!s || s->length < 13) return false;
                         std::string text(static_cast<std::size_t>(s->length), '\0');
                         ReadStoryText(story, 0, s->length, text.data());
                         EXPECT_EQ(text, "Hello \x93world\x94");
                         return true;
                     }});
    // What was typed reaches the window as it is typed, without a redraw of
    // the whole view: text pixels appear at the top of the box (a blinking
    // caret alone is far fewer).
    steps.push_back({"the typed text is on the screen", nullptr, [&] {
                         const Screen now = Look();
                         const int top = sys::ClientToScreen(GetActiveDocumentWindow(), sys::Point{0, 0}).y + 30;
                         int dark = 0;
                         for (int y = top; y < inBox.y; ++y)
                             for (int x = inBox.x - 25; x < inBox.x + 250; ++x)
                                 if (IsInk(now.At(x, y)) && !IsInk(clicked.At(x, y))) ++dark;
                         return dark > 40;
                     }});
    steps.push_back({"keep the screen", [&] {
                         Keep(Look(), "typed_through_x.png", sys::GetWindowRect(GetActiveDocumentWindow()));
                     },
                     nullptr});
    Play(std::move(steps));
}

// A person picks the picture box tool and drags out a box, drags its
// corner handle to enlarge it and turns it with the Rotation tool, taking
// each change back with Edit > Undo and doing it again with Edit > Redo
// (the keys of the Edit menu); the screen shows every step.
TEST_F(XtestScreen, ToolsDrawResizeAndTurnABoxWithUndoAndRedo) {
    constexpr std::int16_t kRectanglePictureBoxTool = 21;
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    auto onPage = OnFirstPage;
    auto drag = [this](std::vector<sys::Point> path) { Drag(path); };
    auto keepWindow = [this](const char* name) { Keep(Look(), name, sys::GetWindowRect(GetActiveDocumentWindow())); };
    // The person presses the letter the Edit menu underlines in its Undo entry.
    auto undoEntry = [this] {
        const std::string text = sys::GetMenuString(GetMainMenuBar(), 201, sys::kMenuByCommand);
        const std::size_t amp = text.find('&');
        const char letter = amp != std::string::npos && amp + 1 < text.size() ? text[amp + 1] : 'U';
        Key(static_cast<KeySym>(XK_a + (std::tolower(static_cast<unsigned char>(letter)) - 'a')));
    };
    ItemRecord* box = nullptr;
    FixedRect drawn{}, resized{};
    Screen before;
    // The tool palette opened with the program (the preferences show it):
    // the person clicks the picture box tool's button.
    steps.push_back({"the picture box tool's button", [this] {
                         ScrollToPage(-1);
                         ReturnTool = kToolItem;
                         PickTool(kRectanglePictureBoxTool);
                     },
                     [] { return CurrentTool == kRectanglePictureBoxTool; }});
    steps.push_back({"drag out a box", [&] { before = Look(); drag({onPage(80, 100), onPage(90, 110), onPage(200, 180)}); },
                     [&] {
                         box = CurrentItem;
                         if (!box || box->kind != kItemPictureBox || CurrentTool != kToolItem) return false;
                         const sys::Rect r = sys::GetWindowRect(GetActiveDocumentWindow());
                         const Screen now = Look();
                         if (now.Differences(before, r) < 50) return false;
                         drawn = box->geometry.box;
                         keepWindow("tools_box_drawn.png");
                         return true;
                     }});
    steps.push_back({"drag the corner handle", [&] { drag({onPage(200, 180), onPage(210, 190), onPage(240, 220)}); },
                     [&] {
                         if (box->geometry.box.right - drawn.right < IntToFixed(30)) return false;
                         resized = box->geometry.box;
                         keepWindow("tools_box_resized.png");
                         return true;
                     }});
    steps.push_back({"Alt+E", [this] { Key(XK_e, true); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"Undo undoes the resize", undoEntry, [&] {
                         if (CurrentItem == nullptr || CurrentItem->geometry.box != drawn) return false;
                         box = CurrentItem;
                         keepWindow("tools_resize_undone.png");
                         return true;
                     }});
    // "&Redo" shares its letter with "P&references", so the letter only
    // moves between them: the person chooses the first entry with Return.
    steps.push_back({"Alt+E", [this] { Key(XK_e, true); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"Redo resizes it again", [this] { Key(XK_Return); }, [&] {
                         if (CurrentItem == nullptr || CurrentItem->geometry.box != resized) return false;
                         box = CurrentItem;
                         keepWindow("tools_resize_redone.png");
                         return true;
                     }});
    steps.push_back({"the Rotation tool", [] { SetCurrentTool(kToolRotation, 0); ReturnTool = kToolItem; }, nullptr});
    steps.push_back({"a lever from the centre, right then up",
                     [&] { drag({onPage(160, 160), onPage(200, 160), onPage(230, 160), onPage(160, 120), onPage(160, 90)}); },
                     [&] {
                         if (!CurrentItem || GetItemEffectiveAngle(CurrentItem) != IntToFixed(90)) return false;
                         keepWindow("tools_box_turned.png");
                         return true;
                     }});
    steps.push_back({"Alt+E", [this] { Key(XK_e, true); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"Undo turns it back", undoEntry, [&] {
                         if (!CurrentItem || GetItemEffectiveAngle(CurrentItem) != 0) return false;
                         keepWindow("tools_turn_undone.png");
                         return true;
                     }});
    steps.push_back({"Alt+E", [this] { Key(XK_e, true); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"Redo turns it again", [this] { Key(XK_Return); }, [&] {
                         if (!CurrentItem || GetItemEffectiveAngle(CurrentItem) != IntToFixed(90)) return false;
                         keepWindow("tools_turn_redone.png");
                         CurrentDocument->changeFlags = 0;
                         return true;
                     }});
    Play(std::move(steps));
}

// A new user chooses each tool by clicking its button in the tool palette:
// the Rectangle Text Box, Rectangle Picture Box and Line tools each draw
// their item; the Item tool moves the text box and the Content tool moves
// a picture in its box. Each move is undone and redone through the Edit
// menu, and the screen after Undo is the screen before the move, the
// screen after Redo the one after it.
TEST_F(XtestScreen, PaletteToolsDrawAndTheItemAndContentToolsMoveWithUndoAndRedo) {
    constexpr std::int16_t kTextBoxTool = 4, kPictureBoxTool = 21, kLineTool = 27;
    const std::string folder = "/tmp/vennar-xtest-walk-" + std::to_string(getpid());
    const std::string path = folder + "/pic.bmp";
    ASSERT_EQ(std::system(("mkdir -p " + folder + " && convert -size 40x30 xc:red \\( -size 40x30 xc:blue \\) "
                           "+append -density 72 -units PixelsPerInch BMP3:" + path + " 2>/dev/null").c_str()),
              0)
        << "ImageMagick missing";
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    auto onPage = OnFirstPage;
    auto window = [] { return sys::GetWindowRect(GetActiveDocumentWindow()); };
    auto undoEntry = [this] {
        const std::string text = sys::GetMenuString(GetMainMenuBar(), 201, sys::kMenuByCommand);
        const std::size_t amp = text.find('&');
        const char letter = amp != std::string::npos && amp + 1 < text.size() ? text[amp + 1] : 'U';
        Key(static_cast<KeySym>(XK_a + (std::tolower(static_cast<unsigned char>(letter)) - 'a')));
    };
    // The window once it stops changing from one tick to the next.
    Screen last;
    auto settled = [this, &last, window] {
        const Screen now = Look();
        const bool same = !last.pixels.empty() && now.Differences(last, window()) == 0;
        last = now;
        return same;
    };
    // A wait longer than a double click, so that the next press starts anew.
    auto pause = [](std::vector<Step>& list, const char* what) {
        auto since = std::make_shared<std::chrono::steady_clock::time_point>();
        list.push_back({what, [since] { *since = std::chrono::steady_clock::now(); },
                        [since] { return std::chrono::steady_clock::now() - *since > std::chrono::milliseconds(900); }});
    };
    auto countItems = [] {
        int n = 0;
        for (ItemRecord* item = GetSpreadFirstItem(1, false); item; item = GetNextItem(item, false)) n++;
        return n;
    };
    int before = 0;
    ItemRecord* text = nullptr;
    ItemRecord* picture = nullptr;
    struct Drawn {
        const char* what;
        std::int16_t tool;
        int fromH, fromV, toH, toV;
        std::uint8_t kind, shape;
    };
    static const Drawn kDrawn[] = {
        {"text box", kTextBoxTool, 60, 60, 200, 130, kItemTextBox, kShapeRectangle},
        {"picture box", kPictureBoxTool, 60, 180, 220, 300, kItemPictureBox, kShapeRectangle},
        {"line", kLineTool, 260, 200, 380, 260, kItemPlain, kShapeLine},
    };
    steps.push_back({"the first page in view", [&] {
                         ScrollToPage(-1);
                         ReturnTool = kToolItem;
                         CurrentDocument->settings.displayFlags &= static_cast<std::uint16_t>(~kViewSnapToGuides);
                         before = countItems();
                     },
                     nullptr});
    const auto drawnScreen = std::make_shared<Screen>();
    for (const Drawn& d : kDrawn) {
        steps.push_back({std::string("the ") + d.what + " tool's button", [this, &d] { PickTool(d.tool); },
                         [&d] { return CurrentTool == d.tool; }});
        steps.push_back({std::string("drag out a ") + d.what,
                         [this, &d, onPage] {
                             Drag({onPage(d.fromH, d.fromV), onPage(d.fromH + 10, d.fromV + 8), onPage(d.toH, d.toV)});
                         },
                         [&, d] {
                             ItemRecord* item = CurrentItem;
                             if (!item || item->kind != d.kind || item->shape != d.shape || CurrentTool != kToolItem)
                                 return false;
                             if (!settled()) return false;
                             if (d.tool == kTextBoxTool) text = item;
                             if (d.tool == kPictureBoxTool) picture = item;
                             Keep(last, (std::string("walk_drawn_") + std::to_string(d.tool) + ".png").c_str(), window());
                             *drawnScreen = last;
                             last = Screen{};
                             return true;
                         }});
        // The new item shows its outline and handles as a fresh paint does.
        steps.push_back({std::string("paint the window with the new ") + d.what + " afresh",
                         [] {
                             sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, true);
                             sys::UpdateWindow(GetActiveDocumentWindow());
                         },
                         [&, d, drawnScreen] {
                             if (!settled()) return false;
                             EXPECT_EQ(last.Differences(*drawnScreen, window()), 0)
                                 << "the " << d.what << " as drawn differs from a fresh paint";
                             last = Screen{};
                             return true;
                         }});
        pause(steps, "a pause");
    }
    steps.push_back({"three items drawn", nullptr, [&] {
                         EXPECT_EQ(countItems(), before + 3);
                         return true;
                     }});

    // The Item tool moves the text box.
    Screen beforeMove, afterMove;
    FixedRect placed{}, moved{};
    // Pixels of the window that differ between two screens: a box made
    // current again by Undo or Redo shows its outline with its handles, as
    // it did before.
    auto differing = [window](const Screen& a, const Screen& b) { return a.Differences(b, window()); };
    auto undoRedo = [&](const char* name, std::function<bool()> undone, std::function<bool()> redone, Screen* screenBefore,
                        Screen* screenAfter) {
        steps.push_back({"Alt+E", [this] { Key(XK_e, true); }, [] { return sys::IsTrackingMenu(); }});
        steps.push_back({std::string("Undo the ") + name, undoEntry, [&, name, undone, screenBefore] {
                             if (sys::IsTrackingMenu() || !undone() || !settled()) return false;
                             Keep(last, (std::string("walk_") + name + "_undone.png").c_str(), window());
                             EXPECT_EQ(differing(last, *screenBefore), 0)
                                 << "after Undo the screen is as before the " << name;
                             last = Screen{};
                             return true;
                         }});
        steps.push_back({"Alt+E", [this] { Key(XK_e, true); }, [] { return sys::IsTrackingMenu(); }});
        steps.push_back({std::string("Redo the ") + name, [this] { Key(XK_Return); }, [&, name, redone, screenAfter] {
                             if (sys::IsTrackingMenu() || !redone() || !settled()) return false;
                             Keep(last, (std::string("walk_") + name + "_redone.png").c_str(), window());
                             EXPECT_EQ(differing(last, *screenAfter), 0)
                                 << "after Redo the screen is as after the " << name;
                             last = Screen{};
                             return true;
                         }});
    };
    steps.push_back({"the Item tool's button", [this] { PickTool(kToolItem); }, [] { return CurrentTool == kToolItem; }});
    steps.push_back({"click the text box", [&] {
                         const FixedRect r = text->geometry.box;
                         const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
                         Click(onPage(FixedRoundToInt(r.left - page.left) + 30, FixedRoundToInt(r.top - page.top) + 30));
                     },
                     [&] { return CurrentItem == text; }});
    pause(steps, "a pause after the click");
    steps.push_back({"the screen before the move", nullptr, [&] {
                         if (!settled()) return false;
                         beforeMove = last;
                         placed = text->geometry.box;
                         Keep(beforeMove, "walk_move_before.png", window());
                         last = Screen{};
                         return true;
                     }});
    steps.push_back({"drag the text box", [&] {
                         const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
                         const int h = FixedRoundToInt(placed.left - page.left) + 30, v = FixedRoundToInt(placed.top - page.top) + 30;
                         Drag({onPage(h, v), onPage(h + 10, v + 6), onPage(h + 60, v + 40)});
                     },
                     [&] {
                         if (!CurrentItem || CurrentItem->geometry.box == placed || !settled()) return false;
                         text = CurrentItem;
                         moved = text->geometry.box;
                         afterMove = last;
                         Keep(afterMove, "walk_move_after.png", window());
                         last = Screen{};
                         EXPECT_GT(moved.left, placed.left) << "right";
                         EXPECT_GT(moved.top, placed.top) << "and down";
                         EXPECT_EQ(moved.right - moved.left, placed.right - placed.left) << "the same size";
                         return true;
                     }});
    undoRedo("move", [&] { return CurrentItem && CurrentItem->geometry.box == placed; },
             [&] { return CurrentItem && CurrentItem->geometry.box == moved; }, &beforeMove, &afterMove);
    pause(steps, "a pause after Redo");

    // A picture for the picture box, then the Content tool moves it.
    steps.push_back({"click the picture box", [&] {
                         const FixedRect r = picture->geometry.box;
                         const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
                         Click(onPage(FixedRoundToInt(r.left - page.left) + 60, FixedRoundToInt(r.top - page.top) + 50));
                     },
                     [&] { return CurrentItem == picture; }});
    steps.push_back({"Alt+F, G: Get Picture", [this] {
                         Key(XK_f, true);
                         Key(XK_g);
                     },
                     [] { return DialogTitled("Get Picture") != 0; }});
    steps.push_back({"type the path and Return", [this, path] {
                         for (const char c : path) {
                             const KeySym key = c == '/' ? XK_slash : c == '.' ? XK_period : c == '-' ? XK_minus
                                                                                    : XStringToKeysym(std::string(1, c).c_str());
                             Key(key);
                         }
                         Key(XK_Return);
                     },
                     [&] {
                         if (DialogTitled("Get Picture") != 0) return false;
                         PictureBoxRecord* box = AsPictureBox(CurrentItem);
                         return box && box->content != kNoHandle && Look().Count(window(), 0xFF0000) > 30 * 20;
                     }});
    steps.push_back({"the Content tool's button", [this] { PickTool(kToolContent); },
                     [] { return CurrentTool == kToolContent; }});
    pause(steps, "a pause before the picture's drag");
    FixedPoint offsets{}, movedOffsets{};
    auto offsetsOf = [] {
        const PictureBoxRecord* box = AsPictureBox(CurrentItem);
        return box ? FixedPoint{GetPictureField(box, picture_fields::kOffsetV), GetPictureField(box, picture_fields::kOffsetH)}
                   : FixedPoint{};
    };
    Screen beforePicture, afterPicture;
    FixedRect pictureBox{};
    steps.push_back({"the screen before the picture moves", nullptr, [&] {
                         if (!settled()) return false;
                         beforePicture = last;
                         offsets = offsetsOf();
                         pictureBox = picture->geometry.box;
                         Keep(beforePicture, "walk_picture_before.png", window());
                         last = Screen{};
                         return true;
                     }});
    steps.push_back({"drag the picture", [&] {
                         const FixedRect r = picture->geometry.box;
                         const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
                         const int h = FixedRoundToInt(r.left - page.left) + 20, v = FixedRoundToInt(r.top - page.top) + 15;
                         Drag({onPage(h, v), onPage(h + 8, v + 6), onPage(h + 40, v + 30)});
                     },
                     [&] {
                         if (CurrentItem != picture || offsetsOf() == offsets || !settled()) return false;
                         movedOffsets = offsetsOf();
                         afterPicture = last;
                         Keep(afterPicture, "walk_picture_after.png", window());
                         last = Screen{};
                         EXPECT_EQ(picture->geometry.box, pictureBox) << "the box stays where it was";
                         return true;
                     }});
    undoRedo("picture_move", [&] { return CurrentItem == picture && offsetsOf() == offsets; },
             [&] { return CurrentItem == picture && offsetsOf() == movedOffsets; }, &beforePicture, &afterPicture);
    steps.push_back({"done", [] { CurrentDocument->changeFlags = 0; }, nullptr});
    Play(std::move(steps));
    std::system(("rm -rf " + folder).c_str());
}

// A person draws two overlapping boxes with the tool palette's picture box
// tool, selects both with Shift, combines them with Item > Merge > Combine
// and breaks the result apart again with Item > Split > All Paths, choosing
// each entry with the mouse in the menu bar and its sub-menus.
TEST_F(XtestScreen, TwoBoxesFromThePaletteAreMergedAndSplitThroughTheMenus) {
    constexpr std::int16_t kRectanglePictureBoxTool = 21;
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    auto onPage = OnFirstPage;
    auto drag = [this](std::vector<sys::Point> path) { Drag(path); };
    auto pickTool = [this](std::int16_t tool) { PickTool(tool); };
    auto countItems = [] {
        int n = 0;
        for (ItemRecord* item = GetSpreadFirstItem(1, false); item; item = GetNextItem(item, false)) n++;
        return n;
    };
    // The screen point of a menu entry: the row of the first entry the test
    // accepts, counted row by row (text entries one menu row high,
    // separators 8 pixels).
    auto rowOf = [](sys::WindowHandle window, sys::MenuHandle menu, const std::function<bool(int)>& wanted) {
        const sys::Rect r = sys::GetWindowRect(window);
        int y = r.top + 2;
        for (int i = 0; i < sys::GetMenuItemCount(menu); ++i) {
            const std::int32_t state = sys::GetMenuState(menu, static_cast<std::uint32_t>(i), sys::kMenuByPosition);
            const int height = (state & sys::kMenuSeparator) ? 8 : sys::MenuItemHeight();
            if (wanted(i)) return sys::Point{r.left + 30, y + height / 2};
            y += height;
        }
        ADD_FAILURE() << "no such entry";
        return sys::Point{r.left + 30, r.top + 2};
    };
    auto itemMenu = [] { return sys::GetSubMenu(static_cast<sys::MenuHandle>(sys::GetWindowMenu(GetFrameWindow())), 3); };
    // The entry of the Item menu whose sub-menu holds the command.
    auto holding = [](std::int32_t command) {
        return [command](sys::MenuHandle menu) {
            return [menu, command](int i) {
                const sys::MenuHandle sub = sys::GetSubMenu(menu, i);
                if (!sub) return false;
                for (int k = 0; k < sys::GetMenuItemCount(sub); ++k)
                    if (sys::GetMenuItemId(sub, k) == command) return true;
                return false;
            };
        };
    };
    auto choose = [&](std::int32_t command, const char* name) {
        steps.push_back({std::string("click Item for ") + name, [&] {
                             sys::Rect bar{};
                             sys::GetMenuBarItemRect(GetFrameWindow(), 3, &bar);
                             Click({(bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2});
                         },
                         [] { return OpenMenus().size() == 1; }});
        steps.push_back({std::string("rest on the entry holding ") + name, [&, command] {
                             Move(rowOf(OpenMenus()[0], itemMenu(), holding(command)(itemMenu())).x,
                                  rowOf(OpenMenus()[0], itemMenu(), holding(command)(itemMenu())).y);
                         },
                         [] { return OpenMenus().size() == 2; }});
        steps.push_back({std::string("click ") + name, [&, command] {
                             const sys::MenuHandle menu = itemMenu();
                             sys::MenuHandle sub = 0;
                             for (int i = 0; i < sys::GetMenuItemCount(menu) && !sub; ++i)
                                 if (holding(command)(menu)(i)) sub = sys::GetSubMenu(menu, i);
                             ASSERT_NE(sub, 0u);
                             const sys::Point at =
                                 rowOf(OpenMenus()[1], sub, [sub, command](int k) { return sys::GetMenuItemId(sub, k) == command; });
                             Move(at.x, at.y);
                             Click(at);
                         },
                         [] { return !sys::IsTrackingMenu(); }});
    };
    int before = 0;
    steps.push_back({"the picture box tool's button", [&] {
                         ScrollToPage(-1);
                         ReturnTool = kToolItem;
                         before = countItems();
                         pickTool(kRectanglePictureBoxTool);
                     },
                     [] { return CurrentTool == kRectanglePictureBoxTool; }});
    steps.push_back({"drag out the first box", [&] { drag({onPage(80, 100), onPage(90, 110), onPage(200, 180)}); },
                     [&] { return countItems() == before + 1 && CurrentTool == kToolItem; }});
    steps.push_back({"the tool again", [&] { pickTool(kRectanglePictureBoxTool); },
                     [] { return CurrentTool == kRectanglePictureBoxTool; }});
    steps.push_back({"drag out the second box over it", [&] { drag({onPage(150, 140), onPage(160, 150), onPage(260, 230)}); },
                     [&] { return countItems() == before + 2 && CurrentTool == kToolItem; }});
    steps.push_back({"Shift-click the first box", [&] {
                         const KeyCode shift = XKeysymToKeycode(x_, XK_Shift_L);
                         XTestFakeKeyEvent(x_, shift, True, CurrentTime);
                         Click(onPage(100, 120));
                         XTestFakeKeyEvent(x_, shift, False, CurrentTime);
                         XSync(x_, False);
                     },
                     [] { return CurrentItem && CurrentItem->kind == kItemGroup; }});
    choose(kCommandMergeCombine, "Merge > Combine");
    // The screen is kept once it stops changing from one tick to the next.
    Screen last;
    auto settled = [&] {
        const Screen now = Look();
        const bool same = !last.pixels.empty() && now.Differences(last, sys::GetWindowRect(GetActiveDocumentWindow())) == 0;
        last = now;
        return same;
    };
    steps.push_back({"one box of both outlines", nullptr, [&] {
                         if (countItems() != before + 1 || !CurrentItem || CurrentItem->kind != kItemPictureBox) return false;
                         if (!settled()) return false;
                         Keep(last, "tools_combined.png", sys::GetWindowRect(GetActiveDocumentWindow()));
                         last = Screen{};
                         return true;
                     }});
    choose(kCommandSplitAllPaths, "Split > All Paths");
    steps.push_back({"two boxes again", nullptr, [&] {
                         if (countItems() != before + 2) return false;
                         if (!settled()) return false;
                         Keep(last, "tools_split.png", sys::GetWindowRect(GetActiveDocumentWindow()));
                         CurrentDocument->changeFlags = 0;
                         return true;
                     }});
    Play(std::move(steps));
}

// Style > Arrowheads shows its six pictures, and choosing one with the
// mouse gives the selected line those arrowheads.
TEST_F(XtestScreen, TheArrowheadsMenuShowsItsPicturesAndSetsTheLine) {
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    ItemRecord* line = nullptr;
    steps.push_back({"a line on the page, selected", [&] {
                         ScrollToPage(-1);
                         SpreadRecord* spread = GetSpreadByIndex(1);
                         const FixedRect page = GetPageEntry(spread, 0)->rect;
                         line = AllocItemRecord(kItemPlain, true);
                         line->kind = kItemPlain;
                         line->shape = kShapeLine;
                         line->frameWidth = IntToFixed(2);
                         line->itemNumber = ++CurrentDocument->settings.itemCounter;
                         RelinkItemAfter(line, spread);
                         SetItemBoundPoints(line, {page.top + IntToFixed(150), page.left + IntToFixed(80)},
                                            {page.top + IntToFixed(150), page.left + IntToFixed(300)}, true);
                         SelectItem(line);
                         sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, false);
                     }, nullptr});
    // The line Style menu (menu 2's second), opened under the bar's Style
    // entry; its own loop runs the next steps.
    steps.push_back({"the line Style menu", [] {
                         sys::Rect style{};
                         sys::GetMenuBarItemRect(GetFrameWindow(), 2, &style);
                         sys::TrackPopupMenu(GetMenuSlot(kMenuSlotLineStyle), sys::kTrackLeftAlign, style.left,
                                             style.bottom, GetFrameWindow());
                     }, nullptr});
    steps.push_back({"it shows", nullptr, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"A opens Arrowheads", [this] { Key(XK_a); }, nullptr});
    sys::Point fourth{};
    int waited = 0;
    steps.push_back({"the pictures show", nullptr, [&] {
                         if (++waited < 20) return false;
                         const Screen s = Look();
                         // The submenu: the rightmost column of black pixels in the menu area.
                         const sys::Rect frame = sys::GetWindowRect(GetFrameWindow());
                         Keep(s, "arrowheads_menu.png", sys::Rect{frame.left, frame.top, frame.left + 700, frame.top + 500});
                         // The entries stand one under another right of the Style menu;
                         // find the sixth picture's arrow by its black pixels.
                         int lowest = -1, column = -1;
                         for (int y = frame.top + 30; y < frame.top + 500; ++y)
                             for (int x = frame.left + 150; x < frame.left + 600; ++x)
                                 if (s.At(x, y) == 0x000000 && s.At(x + 1, y) == 0x000000 && s.At(x + 40, y) == 0x000000) {
                                     lowest = y;
                                     column = x + 20;
                                     break;
                                 }
                         if (lowest < 0) return false;
                         fourth = sys::Point{column, lowest};
                         return true;
                     }});
    steps.push_back({"click the last picture", [&] { Click(fourth); }, [&] { return ((line->lineFlags >> 2) & 0x0F) != 0; }});
    steps.push_back({"the line has arrowheads", nullptr, [&] {
                         EXPECT_EQ((line->lineFlags >> 2) & 0x0F, 5) << "the lowest entry is arrows at both ends";
                         Keep(Look(), "arrowheads_line.png", sys::GetWindowRect(GetActiveDocumentWindow()));
                         CurrentDocument->changeFlags = 0;
                         return true;
                     }});
    Play(std::move(steps));
}

// View > Show Document Layout, chosen with the keys, opens the palette on a
// facing document; a page icon dragged by the mouse to the right of another
// spread moves the page there.
TEST_F(XtestScreen, TheDocumentLayoutPaletteMovesADraggedPage) {
    sys::Rect facingRect{};
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Facing Pages", [&] {
                         facingRect = sys::GetWindowRect(sys::GetDialogItem(DialogTitled("New Document"), kFacingBox));
                         Click(sys::Point{facingRect.left + 6, (facingRect.top + facingRect.bottom) / 2});
                     }, [&] {
                         const sys::WindowHandle d = DialogTitled("New Document");
                         return d && sys::IsDialogButtonChecked(d, kFacingBox) == sys::kCheckChecked;
                     }});
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    steps.push_back({"seven pages", [] {
                         ASSERT_TRUE(InsertPages(1, 6, 0, nullptr));
                         for (std::int16_t p = 1; p <= 7; p++) FindPageEntry(p, true)->reserved2 = static_cast<std::uint32_t>(p);
                     }, nullptr});
    steps.push_back({"Alt+V", [this] { Key(XK_v, true); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"D opens the palette", [this] { Key(XK_d); }, [] { return GetDocumentLayoutPalette() != 0; }});
    int waited = 0;
    sys::Point from{}, to{};
    steps.push_back({"the palette shows the pages", nullptr, [&] {
                         if (waited == 0) {
                             const sys::Rect frame = sys::GetWindowRect(GetFrameWindow());
                             sys::MoveWindow(GetDocumentLayoutPalette(), frame.right - 260, frame.top + 80, 220, 480, true);
                         }
                         if (++waited < 20) return false;
                         const sys::WindowHandle area = GetLayoutPageArea();
                         if (!area || !sys::IsWindowEnabled(area)) return false;
                         const sys::Rect seven = GetPageIconRect(7), three = GetPageIconRect(3);
                         from = sys::ClientToScreen(area, {seven.left + 10, seven.top + 12});
                         to = sys::ClientToScreen(area, {three.right + 14, three.top + 14});
                         Keep(Look(), "layout_palette_open.png", sys::GetWindowRect(GetDocumentLayoutPalette()));
                         return true;
                     }});
    steps.push_back({"press on page 7", [&] { Move(from.x, from.y); Button(true); }, nullptr});
    steps.push_back({"drag", [&] { Move(from.x + 6, from.y + 6); }, nullptr});
    steps.push_back({"over the drop", [&] { Move((from.x + to.x) / 2, (from.y + to.y) / 2); }, nullptr});
    steps.push_back({"beside page 3", [&] { Move(to.x, to.y); }, nullptr});
    waited = 0;
    steps.push_back({"the outline shows", nullptr, [&] {
                         if (++waited < 10) return false;
                         Keep(Look(), "layout_palette_dragging.png", sys::GetWindowRect(GetDocumentLayoutPalette()));
                         return true;
                     }});
    steps.push_back({"release", [&] { Button(false); }, [] { return FindPageEntry(4, true)->reserved2 == 7; }});
    steps.push_back({"the page moved", nullptr, [&] {
                         std::string order;
                         for (std::int16_t p = 1; p <= 7; p++) order += std::to_string(FindPageEntry(p, true)->reserved2);
                         EXPECT_EQ(order, "1237456");
                         sys::UpdateWindow(GetDocumentLayoutPalette());
                         Keep(Look(), "layout_palette_moved.png", sys::GetWindowRect(GetDocumentLayoutPalette()));
                         CurrentDocument->changeFlags = 0;
                         return true;
                     }});
    Play(std::move(steps));
}

// The Measurements palette on a line: its line style list dropped by a
// click shows the styles' samples and a click on one gives it to the line;
// a click into X makes the palette the Edit commands' target.
TEST_F(XtestScreen, TheMeasurementsPalettesLineStyleListSetsTheLine) {
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    ItemRecord* line = nullptr;
    steps.push_back({"a line on the page, selected", [&] {
                         ScrollToPage(-1);
                         if (CurrentDocument->dashStyles != kNoHandle) FreeHandle(CurrentDocument->dashStyles);
                         CurrentDocument->dashStyles = test_resources::DefaultDashStyles();
                         SpreadRecord* spread = GetSpreadByIndex(1);
                         const FixedRect page = GetPageEntry(spread, 0)->rect;
                         line = AllocItemRecord(kItemPlain, true);
                         line->kind = kItemPlain;
                         line->shape = kShapeLine;
                         line->frameWidth = IntToFixed(2);
                         line->itemNumber = ++CurrentDocument->settings.itemCounter;
                         RelinkItemAfter(line, spread);
                         SetItemBoundPoints(line, {page.top + IntToFixed(150), page.left + IntToFixed(80)},
                                            {page.top + IntToFixed(150), page.left + IntToFixed(300)}, true);
                         SelectItem(line);
                         sys::InvalidateWindowRect(GetActiveDocumentWindow(), nullptr, false);
                     }, nullptr});
    const auto list = [] { return sys::GetDialogItem(GetMeasurementsPalette().window, 64); };
    steps.push_back({"F9 shows the palette (unless it opened with the program)",
                     [this] {
                         if (!IsMeasurementsPaletteShown()) Key(XK_F9);
                         else UpdateMeasurements(kMeasureCurrentItem);
                     },
                     [&] { return IsMeasurementsPaletteShown() && sys::IsWindowVisible(list()); }});
    steps.push_back({"a click on the style list's arrow",
                     [&] {
                         UpdateMeasurements(kMeasureCurrentItem);
                         const sys::Rect r = sys::GetWindowRect(list());
                         Click({r.right - 6, (r.top + r.bottom) / 2});
                     },
                     [&] { return sys::SendWindowMessage(list(), sys::kComboGetDroppedState, 0, 0) != 0; }});
    std::uint32_t wanted = 0;
    int waited = 0;
    steps.push_back({"the samples show; a click on the fourth",
                     [] {},
                     [&] {
                         if (++waited < 10) return false;
                         // The dropped rows: the visible window just above or below the list's field.
                         const sys::Rect field = sys::GetWindowRect(list());
                         sys::Rect dropped{};
                         for (sys::WindowHandle w : sys::GetTopLevelWindows()) {
                             const sys::Rect r = sys::GetWindowRect(w);
                             if (sys::IsWindowVisible(w) && r.left == field.left && (r.bottom == field.top || r.top == field.bottom))
                                 dropped = r;
                         }
                         EXPECT_GT(dropped.Height(), kLineStyleRowHeight) << "the list is dropped";
                         const sys::Rect palette = sys::GetWindowRect(GetMeasurementsPalette().window);
                         const Screen s = Look();
                         Keep(s, "measurements_line_styles.png",
                              sys::Rect{palette.left, std::min(palette.top, dropped.top) - 4, palette.right,
                                        std::max(palette.bottom, dropped.bottom) + 4});
                         // Black ink in the rows of the list: the samples.
                         int black = 0;
                         for (int y = dropped.top; y < dropped.bottom; ++y)
                             for (int x = dropped.left; x < dropped.right; ++x) black += s.At(x, y) == 0;
                         EXPECT_GT(black, 200) << "samples in the dropped list";
                         wanted = static_cast<std::uint32_t>(sys::SendWindowMessage(list(), sys::kComboGetItemData, 3, 0));
                         Click({dropped.left + 30, dropped.top + 1 + 3 * kLineStyleRowHeight + kLineStyleRowHeight / 2});
                         return true;
                     }});
    steps.push_back({"the line takes the style", nullptr, [&] { return line->frameStyle == wanted && wanted != 0; }});
    const auto field = [] { return sys::GetDialogItem(GetMeasurementsPalette().window, 3); };
    steps.push_back({"a click into X", [&] {
                         const sys::Rect r = sys::GetWindowRect(field());
                         Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                     },
                     [&] { return sys::GetFocusWindow() == field(); }});
    steps.push_back({"the field holds the Edit commands", nullptr, [&] {
                         EXPECT_EQ(FocusedPaletteWindow(), GetMeasurementsPalette().window);
                         Keep(Look(), "measurements_line_chosen.png", sys::GetWindowRect(GetMeasurementsPalette().window));
                         CurrentDocument->changeFlags = 0;
                         return true;
                     }});
    Play(std::move(steps));
}

// A person draws a box, clicks the Item tool in the tool palette and,
// without clicking the document, cuts the box with Ctrl+X and pastes it
// back with Ctrl+V: the palette leaves the keys and the menus to the
// document, the cut box takes all of its handles with it and the pasted
// one shows them whole.
TEST_F(XtestScreen, AfterAToolClickTheKeysCutAndPasteTheBoxWithItsHandles) {
    constexpr std::int16_t kRectanglePictureBoxTool = 21;
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    auto onPage = OnFirstPage;
    const auto control = [this](KeySym key) {
        const KeyCode ctrl = XKeysymToKeycode(x_, XK_Control_L), code = XKeysymToKeycode(x_, key);
        XTestFakeKeyEvent(x_, ctrl, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, False, CurrentTime);
        XTestFakeKeyEvent(x_, ctrl, False, CurrentTime);
        XSync(x_, False);
    };
    // The screen pixel of a spread point, moved by whole pixels.
    const auto onScreen = [](Fixed v, Fixed h, int dx, int dy) {
        UseCurrentDocumentPort();
        SetSpreadOrigin(1);
        const FixedPoint p = ScalePointToView(v, h);
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h) + dx),
                     static_cast<std::int16_t>(FixedRoundToInt(p.v) + dy)};
        PortPointToScreen(&q);
        ResetViewOrigin();
        return sys::Point{q.h, q.v};
    };
    // Just outside each corner, where half of a corner handle stands.
    const auto outerHalves = [onScreen](const FixedRect& r) {
        return std::vector<sys::Point>{onScreen(r.top, r.left, -2, -2), onScreen(r.top, r.right, 1, -2),
                                       onScreen(r.bottom, r.left, -2, 1)};
    };
    const auto itemMenuGreyed = [] {
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
        const sys::MenuHandle bar = GetMainMenuBar();
        for (int i = 0; i < sys::GetMenuItemCount(bar); ++i)
            if (sys::GetSubMenu(bar, i) == GetMenuSlot(kMenuSlotItem))
                return (sys::GetMenuState(bar, static_cast<std::uint32_t>(i), sys::kMenuByPosition) & sys::kMenuGrayed) != 0;
        return true;
    };
    auto keepWindow = [this](const char* name) { Keep(Look(), name, sys::GetWindowRect(GetActiveDocumentWindow())); };
    Screen before;
    FixedRect drawn{};
    steps.push_back({"the picture box tool's button", [this] {
                         ScrollToPage(-1);
                         ReturnTool = kToolItem;
                         PickTool(kRectanglePictureBoxTool);
                     },
                     [] { return CurrentTool == kRectanglePictureBoxTool; }});
    steps.push_back({"drag out a box",
                     [&] {
                         before = Look();
                         Drag({onPage(80, 100), onPage(90, 110), onPage(200, 180)});
                     },
                     [&] {
                         if (!CurrentItem || CurrentItem->kind != kItemPictureBox || CurrentTool != kToolItem) return false;
                         drawn = CurrentItem->geometry.box;
                         const Screen now = Look();
                         for (const sys::Point p : outerHalves(drawn))
                             if (now.At(p.x, p.y) != 0x000000) return false;
                         return true;
                     }});
    steps.push_back({"the Item tool's button", [this] { PickTool(kToolItem); }, [&] {
                         if (CurrentTool != kToolItem || sys::GetFocusWindow() == 0) return false;
                         const sys::WindowHandle document = GetActiveDocumentWindow();
                         const sys::WindowHandle focus = sys::GetFocusWindow();
                         EXPECT_TRUE(focus == document || sys::IsChildWindow(document, focus))
                             << "the document keeps the keys";
                         EXPECT_FALSE(itemMenuGreyed()) << "the Item menu stays on offer";
                         keepWindow("tool_click_box_selected.png");
                         return true;
                     }});
    steps.push_back({"Ctrl+X", [&] { control(XK_x); }, [&] {
                         if (CurrentItem != nullptr || GetClipboardKind() != kClipboardItems) return false;
                         const Screen now = Look();
                         for (const sys::Point p : outerHalves(drawn))
                             if (now.At(p.x, p.y) != before.At(p.x, p.y)) return false;
                         keepWindow("tool_click_box_cut.png");
                         return true;
                     }});
    steps.push_back({"Ctrl+V", [&] { control(XK_v); }, [&] {
                         if (!CurrentItem || CurrentItem->kind != kItemPictureBox) return false;
                         const Screen now = Look();
                         for (const sys::Point p : outerHalves(CurrentItem->geometry.box))
                             if (now.At(p.x, p.y) != 0x000000) return false;
                         keepWindow("tool_click_box_pasted.png");
                         CurrentDocument->changeFlags = 0;
                         return true;
                     }});
    Play(std::move(steps));
}

// A person draws a three-cornered box with the polygon picture box tool, a
// click at each corner and a last one on the first corner to close it; then
// types a word into the automatic text box, selects it with Ctrl+A and turns
// it into a box of its outlines with Style > Text to Box (Alt+S, X). The
// screen shows the open box's edges, the closed box, and the
// new box under the line.
TEST_F(XtestScreen, APolygonBoxIsDrawnPointByPointAndAWordBecomesABox) {
    constexpr std::int16_t kPolygonPictureBoxTool = 24;
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    auto window = [] { return sys::GetWindowRect(GetActiveDocumentWindow()); };
    auto keepWindow = [this, window](const char* name) { Keep(Look(), name, window()); };
    // A wait longer than a double click, so that the next click starts anew.
    auto pause = [](std::vector<Step>& list, const char* what) {
        auto since = std::make_shared<std::chrono::steady_clock::time_point>();
        list.push_back({what, [since] { *since = std::chrono::steady_clock::now(); },
                        [since] { return std::chrono::steady_clock::now() - *since > std::chrono::milliseconds(900); }});
    };
    // Ink between two page points that was not there before: an edge drawn
    // (in black, or in the marks' colour while the box is being drawn).
    auto edgeDrawn = [this](const Screen& before, sys::Point a, sys::Point b) {
        auto drawnOver = [](std::uint32_t now, std::uint32_t was) {
            const bool pale = (now >> 16 & 0xFF) > 0xC0 && (now >> 8 & 0xFF) > 0xC0 && (now & 0xFF) > 0xC0;
            return now != was && !pale;
        };
        const Screen now = Look();
        int ink = 0;
        for (int i = 1; i < 20; ++i) {
            const int x = a.x + (b.x - a.x) * i / 20, y = a.y + (b.y - a.y) * i / 20;
            bool found = false;
            for (int dy = -2; dy <= 2 && !found; ++dy)
                for (int dx = -2; dx <= 2 && !found; ++dx)
                    found = drawnOver(now.At(x + dx, y + dy), before.At(x + dx, y + dy));
            ink += found;
        }
        return ink >= 15;
    };
    const int corners[3][2] = {{120, 420}, {320, 420}, {220, 560}};
    Screen empty;
    ItemRecord* polygon = nullptr;
    steps.push_back({"the polygon picture box tool", [&] {
                         empty = Look();
                         CurrentTool = kPolygonPictureBoxTool;
                     },
                     nullptr});
    steps.push_back({"click the first corner", [&] { Click(OnFirstPage(corners[0][0], corners[0][1])); }, [&] {
                         polygon = CurrentItem;
                         return polygon && polygon->kind == kItemPictureBox && polygon->geometry.path != kNoHandle;
                     }});
    for (int i = 1; i < 3; ++i) {
        pause(steps, "a pause");
        steps.push_back({"click the next corner", [&, i] {
                             const sys::Point at = OnFirstPage(corners[i][0], corners[i][1]);
                             Click(at);
                             // On towards the next corner, as a hand goes.
                             Move(at.x + 12, at.y + 9);
                         },
                         [&, i] {
                             if (CountDistinctAnchors(polygon->geometry.path, 0) < i + 1) return false;
                             // Each click leaves the edges drawn so far on the screen.
                             for (int k = 1; k <= i; ++k)
                                 if (!edgeDrawn(empty, OnFirstPage(corners[k - 1][0], corners[k - 1][1]),
                                                OnFirstPage(corners[k][0], corners[k][1])))
                                     return false;
                             if (i == 1) keepWindow("xtest_polygon_second_corner.png");
                             return true;
                         }});
    }
    steps.push_back({"keep the open polygon", [&] { keepWindow("xtest_polygon_open.png"); }, nullptr});
    pause(steps, "a pause");
    steps.push_back({"click the first corner again", [&] { Click(OnFirstPage(corners[0][0], corners[0][1])); }, [&] {
                         if (CurrentItem != polygon || !(PathData(polygon->geometry.path)->flags & kPathClosed)) return false;
                         EXPECT_EQ(CountDistinctAnchors(polygon->geometry.path, 0), 3);
                         EXPECT_EQ(polygon->shape, kShapePathBox);
                         // The closing edge shows too.
                         return edgeDrawn(empty, OnFirstPage(corners[2][0], corners[2][1]),
                                          OnFirstPage(corners[0][0], corners[0][1]));
                     }});
    steps.push_back({"keep the closed polygon", [&] { keepWindow("xtest_polygon_closed.png"); }, nullptr});

    // Text to Box.
    ItemRecord* text = nullptr;
    steps.push_back({"the Content tool", [] { CurrentTool = kToolContent; }, nullptr});
    pause(steps, "a pause");
    steps.push_back({"click into the automatic text box", [&] { Click(OnFirstPage(120, 80)); }, [&] {
                         text = CurrentItem;
                         return text && text->kind == kItemTextBox;
                     }});
    Screen typed;
    steps.push_back({"type a word", [&] {
                         const KeyCode shift = XKeysymToKeycode(x_, XK_Shift_L);
                         XTestFakeKeyEvent(x_, shift, True, CurrentTime);
                         Key(XK_b);
                         XTestFakeKeyEvent(x_, shift, False, CurrentTime);
                         for (KeySym k : {XK_o, XK_x, XK_e, XK_s}) Key(k);
                     },
                     [&] {
                         const StoryRecord* s = DerefStory(text->content);
                         return s && s->length >= 5;
                     }});
    steps.push_back({"Ctrl+A", [&] {
                         const KeyCode control = XKeysymToKeycode(x_, XK_Control_L);
                         XTestFakeKeyEvent(x_, control, True, CurrentTime);
                         Key(XK_a);
                         XTestFakeKeyEvent(x_, control, False, CurrentTime);
                         XSync(x_, False);
                     },
                     [&] {
                         const StoryRecord* s = DerefStory(text->content);
                         if (!s || s->selectionStart != 0 || s->selectionEnd != s->length) return false;
                         typed = Look();
                         return true;
                     }});
    steps.push_back({"keep the selected word", [&] { keepWindow("xtest_word_selected.png"); }, nullptr});
    steps.push_back({"Alt+S", [this] { Key(XK_s, true); }, [] { return sys::IsTrackingMenu(); }});
    ItemRecord* made = nullptr;
    steps.push_back({"X: Text to Box", [this] { Key(XK_x); }, [&] {
                         if (sys::IsTrackingMenu() || CurrentItem == text || !CurrentItem) return false;
                         made = CurrentItem;
                         return true;
                     }});
    steps.push_back({"the new box shows", nullptr, [&] {
                         EXPECT_EQ(made->kind, kItemPictureBox);
                         EXPECT_EQ(made->shape, kShapePathBox);
                         // B, o, x, e and s with their counters.
                         EXPECT_GE(PathData(made->geometry.path)->subPathCount, 7);
                         FixedRect b;
                         GetPathBounds(made->geometry.path, &b);
                         const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
                         const sys::Point a = OnFirstPage(FixedRoundToInt(b.left - page.left), FixedRoundToInt(b.top - page.top));
                         const sys::Point z =
                             OnFirstPage(FixedRoundToInt(b.right - page.left), FixedRoundToInt(b.bottom - page.top));
                         const Screen now = Look();
                         int changed = 0;
                         for (int y = a.y - 1; y <= z.y + 1; ++y)
                             for (int x = a.x - 1; x <= z.x + 1; ++x) changed += now.At(x, y) != typed.At(x, y);
                         // The box's outline around the letters' shapes.
                         return changed > 40;
                     }});
    steps.push_back({"keep the converted word", [&] {
                         keepWindow("xtest_text_to_box.png");
                         for (std::int16_t slot = 0; slot < kDocumentSlotCount; slot++)
                             if (DocumentRecord* document = GetDocumentRecord(slot); document && document->self)
                                 document->changeFlags = 0;
                     },
                     nullptr});
    Play(std::move(steps));
}

// A person types a word into the automatic text box, selects it with Ctrl+A
// and cuts it with Ctrl+X: the Edit menu offers "Undo Cut"; each Ctrl+Z
// turns it into "Redo Cut" and back, the word coming back and going again.
// Then the person draws a picture box, cuts it with the Item tool, scrolls
// the page part way out of the window with the wheel and pastes with
// Ctrl+V: the box comes back centred in the part of the spread in view.
TEST_F(XtestScreen, TheKeysCutUndoAndRedoTextAndPasteABoxIntoTheSpreadInView) {
    constexpr std::int16_t kRectanglePictureBoxTool = 21;
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    const auto control = [this](KeySym key) {
        const KeyCode ctrl = XKeysymToKeycode(x_, XK_Control_L), code = XKeysymToKeycode(x_, key);
        XTestFakeKeyEvent(x_, ctrl, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, False, CurrentTime);
        XTestFakeKeyEvent(x_, ctrl, False, CurrentTime);
        XSync(x_, False);
    };
    // The Undo entry as the Edit menu shows it when it opens.
    const auto undoEntry = [] {
        AdjustMenus(0);
        return sys::GetMenuString(GetMainMenuBar(), kCommandUndo, 0);
    };
    const auto keepWindow = [this](const char* name) { Keep(Look(), name, sys::GetWindowRect(GetActiveDocumentWindow())); };
    TextBoxRecord* text = nullptr;
    const auto storyText = [&] {
        const StoryRecord* s = text ? DerefStory(text->content) : nullptr;
        if (!s) return std::string("?");
        std::string t(static_cast<std::size_t>(s->length), '\0');
        ReadStoryText(text->content, 0, s->length, t.data());
        return t;
    };
    steps.push_back({"the Content tool, a click in the automatic box",
                     [&] {
                         text = FirstAutomaticBox();
                         ASSERT_NE(text, nullptr);
                         CurrentTool = kToolContent;
                         const FixedRect& r = text->geometry.box;
                         const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
                         Click(OnFirstPage(FixedRoundToInt(r.left - page.left) + 30, FixedRoundToInt(r.top - page.top) + 30));
                     },
                     [&] { return CurrentItem == text; }});
    steps.push_back({"a second click places the caret",
                     [&] {
                         const FixedRect& r = text->geometry.box;
                         const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
                         Click(OnFirstPage(FixedRoundToInt(r.left - page.left) + 30, FixedRoundToInt(r.top - page.top) + 30));
                     },
                     [&] { return CurrentTextBox == text; }});
    steps.push_back({"type a word", [&] { for (KeySym k : {XK_c, XK_u, XK_t, XK_m, XK_e}) Key(k); },
                     [&] { return storyText() == "cutme"; }});
    steps.push_back({"Ctrl+A", [&] { control(XK_a); }, [&] {
                         const StoryRecord* s = DerefStory(text->content);
                         return s && s->selectionStart == 0 && s->selectionEnd == 5;
                     }});
    steps.push_back({"Ctrl+X", [&] { control(XK_x); }, [&] {
                         if (storyText() != "") return false;
                         EXPECT_EQ(undoEntry(), "&Undo Cut\bCtrl+Z");
                         return true;
                     }});
    steps.push_back({"open the Edit menu", [this] { Key(XK_e, true); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"keep it", [&] { Keep(Look(), "xtest_cut_edit_menu.png", sys::Rect{0, 0, kScreenWidth, kScreenHeight / 2}); },
                     nullptr});
    steps.push_back({"Escape", [this] { Key(XK_Escape); Key(XK_Escape); }, [] { return !sys::IsTrackingMenu(); }});
    for (int round = 0; round < 2; ++round) {
        steps.push_back({"Ctrl+Z undoes the cut", [&] { control(XK_z); }, [&] {
                             if (storyText() != "cutme") return false;
                             EXPECT_EQ(undoEntry(), "&Redo Cut\bCtrl+Z");
                             return true;
                         }});
        if (round == 0) {
            steps.push_back({"open the Edit menu", [this] { Key(XK_e, true); }, [] { return sys::IsTrackingMenu(); }});
            steps.push_back({"keep it", [&] { Keep(Look(), "xtest_redo_edit_menu.png", sys::Rect{0, 0, kScreenWidth, kScreenHeight / 2}); },
                             nullptr});
            steps.push_back({"Escape", [this] { Key(XK_Escape); Key(XK_Escape); }, [] { return !sys::IsTrackingMenu(); }});
        }
        steps.push_back({"Ctrl+Z cuts it again", [&] { control(XK_z); }, [&] {
                             if (storyText() != "") return false;
                             EXPECT_EQ(undoEntry(), "&Undo Cut\bCtrl+Z");
                             return true;
                         }});
    }

    FixedRect drawn{};
    steps.push_back({"the picture box tool's button", [this] {
                         ReturnTool = kToolItem;
                         PickTool(kRectanglePictureBoxTool);
                     },
                     [] { return CurrentTool == kRectanglePictureBoxTool; }});
    steps.push_back({"drag out a box", [&] { Drag({OnFirstPage(300, 300), OnFirstPage(310, 310), OnFirstPage(420, 380)}); },
                     [&] {
                         if (!CurrentItem || CurrentItem->kind != kItemPictureBox || CurrentTool != kToolItem) return false;
                         drawn = CurrentItem->geometry.box;
                         return true;
                     }});
    steps.push_back({"Ctrl+X", [&] { control(XK_x); }, [] { return CurrentItem == nullptr; }});
    std::int32_t scrolled = 0;
    steps.push_back({"the wheel scrolls the page up", [&] {
                         scrolled = CurrentDocument->scrollV;
                         const sys::Point middle = Centre(GetActiveDocumentWindow());
                         Move(middle.x, middle.y);
                         for (int i = 0; i < 6; ++i) Wheel(true);
                     },
                     [&] { return CurrentDocument->scrollV > scrolled; }});
    steps.push_back({"Ctrl+V", [&] { control(XK_v); }, [&] {
                         ItemRecord* pasted = CurrentItem;
                         if (!pasted || pasted->kind != kItemPictureBox) return false;
                         // The part of the spread in view, on the screen.
                         UseCurrentDocumentPort();
                         SetSpreadOrigin(1);
                         ShortRect view{};
                         GetDocViewRect(&view);
                         const auto screen = [](Fixed v, Fixed h) {
                             const FixedPoint p = ScalePointToView(v, h);
                             ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)),
                                          static_cast<std::int16_t>(FixedRoundToInt(p.v))};
                             PortPointToScreen(&q);
                             return sys::Point{q.h, q.v};
                         };
                         ShortPoint viewTopLeft{view.left, view.top}, viewBottomRight{view.right, view.bottom};
                         PortPointToScreen(&viewTopLeft);
                         PortPointToScreen(&viewBottomRight);
                         const FixedRect& area = GetSpreadByIndex(1)->geometry.box;
                         const sys::Point a = screen(area.top, area.left), z = screen(area.bottom, area.right);
                         const sys::Rect seen = sys::IntersectRects(sys::Rect{a.x, a.y, z.x, z.y},
                                                                    sys::Rect{viewTopLeft.h, viewTopLeft.v, viewBottomRight.h, viewBottomRight.v});
                         const FixedRect& b = pasted->geometry.box;
                         const sys::Point p = screen(b.top, b.left), q = screen(b.bottom, b.right);
                         ResetViewOrigin();
                         EXPECT_LT(a.y, seen.top) << "the spread's top is out of view";
                         EXPECT_NEAR((p.x + q.x) / 2, (seen.left + seen.right) / 2, 2);
                         EXPECT_NEAR((p.y + q.y) / 2, (seen.top + seen.bottom) / 2, 2);
                         EXPECT_EQ(b.right - b.left, drawn.right - drawn.left);
                         EXPECT_EQ(b.bottom - b.top, drawn.bottom - drawn.top);
                         EXPECT_EQ(undoEntry(), "Can't Undo\bCtrl+Z") << "a paste of items cannot be undone";
                         keepWindow("xtest_pasted_in_view.png");
                         for (std::int16_t slot = 0; slot < kDocumentSlotCount; slot++)
                             if (DocumentRecord* document = GetDocumentRecord(slot); document && document->self)
                                 document->changeFlags = 0;
                         return true;
                     }});
    Play(std::move(steps));
}

// On a facing document the person draws a line with the Line tool from the
// right-hand page of a spread to the left-hand one. The line belongs to the
// spread and lies on the page of its left-hand end, shows on both pages,
// and the Measurements palette measures both ends from that page; the
// shown values typed back leave the line where it is.
TEST_F(XtestScreen, ALineDrawnAcrossTwoFacingPagesShowsOnBothAndIsMeasuredFromTheLeftPage) {
    constexpr std::int16_t kLineTool = 27;
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Facing Pages", [&] {
                         const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(DialogTitled("New Document"), kFacingBox));
                         Click(sys::Point{r.left + 6, (r.top + r.bottom) / 2});
                     }, [&] {
                         const sys::WindowHandle d = DialogTitled("New Document");
                         return d && sys::IsDialogButtonChecked(d, kFacingBox) == sys::kCheckChecked;
                     }});
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    // A point given in points from the top-left corner of a page of spread 2.
    const auto onSpreadPage = [](int page, double h, double v) {
        UseCurrentDocumentPort();
        SetSpreadOrigin(2);
        const FixedRect r = GetPageEntry(GetSpreadByIndex(2), page)->rect;
        const FixedPoint p = ScalePointToView(r.top + static_cast<Fixed>(std::lround((v) * 65536.0)), r.left + static_cast<Fixed>(std::lround((h) * 65536.0)));
        ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
        PortPointToScreen(&q);
        ResetViewOrigin();
        return sys::Point{q.h, q.v};
    };
    steps.push_back({"three pages, the spread of pages 2 and 3 in view", [] {
                         ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));
                         ASSERT_EQ(CountSpreadPages(GetSpreadByIndex(2)), 2);
                         ScrollToPage(2);
                         if (!IsMeasurementsPaletteShown()) DispatchMenuCommand(kCommandMeasurements);
                     },
                     [] { return IsMeasurementsPaletteShown(); }});
    Screen before;
    const double width = 612;  // a letter page
    steps.push_back({"the Line tool's button", [&] {
                         before = Look();
                         ReturnTool = kToolItem;
                         PickTool(kLineTool);
                     },
                     [] { return CurrentTool == kLineTool; }});
    steps.push_back({"drag from the right-hand page to the left-hand one",
                     [&] {
                         Drag({onSpreadPage(1, 120, 200), onSpreadPage(1, 100, 200), onSpreadPage(0, width - 40, 200),
                               onSpreadPage(0, width - 150, 200)});
                     },
                     [&] { return CurrentItem && CurrentItem->shape == kShapeLine && CurrentTool != kLineTool; }});
    ItemRecord* line = nullptr;
    steps.push_back({"the line shows on both pages", nullptr, [&] {
                         line = CurrentItem;
                         const Screen now = Look();
                         const auto inked = [&](int page, double from, double to) {
                             const sys::Point a = onSpreadPage(page, from, 200), z = onSpreadPage(page, to, 200);
                             int n = 0;
                             for (int x = a.x; x <= z.x; ++x)
                                 for (int y = a.y - 1; y <= a.y + 1; ++y) n += IsInk(now.At(x, y)) && !IsInk(before.At(x, y));
                             return n;
                         };
                         if (inked(0, width - 140, width - 10) < 60 || inked(1, 10, 110) < 50) return false;
                         Keep(now, "xtest_line_across_pages.png", sys::GetWindowRect(GetActiveDocumentWindow()));
                         return true;
                     }});
    steps.push_back({"where the line belongs and how it is measured", nullptr, [&] {
                         EXPECT_EQ(GetItemSpreadIndex(line), 2) << "on the spread";
                         PageLocation location{};
                         LocateItemPage(&location, line, true);
                         EXPECT_EQ(location.pageNumber, 2) << "on the page of its left-hand end";
                         SetLineMode(0);
                         UpdateMeasurements(kMeasureForcedCurrentItem);
                         const FixedRect left = GetPageEntry(GetSpreadByIndex(2), 0)->rect;
                         const auto shown = [](std::int32_t field) {
                             Fixed value = 0;
                             EXPECT_TRUE(TextToMeasurement(kCodeHorizontal, 0, &value, GetMeasurementFieldText(field).c_str()));
                             return value;
                         };
                         // X1 is the end where the drag began, on the right-hand page;
                         // ruler positions stand 1 pt left of the pasteboard's.
                         const Fixed origin = left.left + IntToFixed(1);
                         EXPECT_NEAR(shown(3), line->geometry.ends[0].h - origin, IntToFixed(1) / 10);
                         EXPECT_GT(shown(3), static_cast<Fixed>(std::lround((width) * 65536.0))) << "measured from the left-hand page";
                         EXPECT_NEAR(shown(7), line->geometry.ends[1].h - origin, IntToFixed(1) / 10);
                         Keep(Look(), "xtest_line_across_pages_palette.png",
                              sys::GetWindowRect(GetMeasurementsPalette().window));
                         // The shown values typed back.
                         const sys::WindowHandle palette = GetMeasurementsPalette().window;
                         const FixedPoint ends[2] = {line->geometry.ends[0], line->geometry.ends[1]};
                         for (std::uint32_t id : {3u, 5u, 7u, 9u}) {
                             const std::string text = GetMeasurementFieldText(static_cast<std::int32_t>(id));
                             const sys::WindowHandle field = sys::GetDialogItem(palette, id);
                             sys::SetFocusWindow(field);
                             sys::SendWindowMessage(palette, sys::kMessageCommand,
                                                    sys::MakeLong(static_cast<std::uint16_t>(id), sys::kEditSetFocusNote),
                                                    static_cast<sys::LParam>(field));
                             sys::SetDialogItemText(palette, id, text.c_str());
                         }
                         EXPECT_EQ(sys::SendWindowMessage(palette, kMessagePaletteCommit, 0, 0), 0);
                         EXPECT_EQ(line->geometry.ends[0], ends[0]);
                         EXPECT_EQ(line->geometry.ends[1], ends[1]);
                         LocateItemPage(&location, line, true);
                         EXPECT_EQ(location.pageNumber, 2);
                         CurrentDocument->changeFlags = 0;
                         return true;
                     }});
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e

// A person draws a box and a polygon box of curve points (which leaves an
// item change to undo), selects both and groups them with Ctrl+G: Group
// cannot be undone and drops that state, so Ctrl+Z afterwards leaves the
// polygon as it was drawn and the Edit menu offers no Undo.
TEST_F(XtestScreen, UndoAfterGroupingLeavesTheDrawnPolygonAsItWas) {
    constexpr std::int16_t kRectanglePictureBoxTool = 21;
    constexpr std::int16_t kPolygonPictureBoxTool = 24;
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0; }});
    auto window = [] { return sys::GetWindowRect(GetActiveDocumentWindow()); };
    auto keepWindow = [this, window](const char* name) { Keep(Look(), name, window()); };
    auto pause = [](std::vector<Step>& list, const char* what) {
        auto since = std::make_shared<std::chrono::steady_clock::time_point>();
        list.push_back({what, [since] { *since = std::chrono::steady_clock::now(); },
                        [since] { return std::chrono::steady_clock::now() - *since > std::chrono::milliseconds(900); }});
    };
    const auto control = [this](KeySym key) {
        const KeyCode ctrl = XKeysymToKeycode(x_, XK_Control_L), code = XKeysymToKeycode(x_, key);
        XTestFakeKeyEvent(x_, ctrl, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, False, CurrentTime);
        XTestFakeKeyEvent(x_, ctrl, False, CurrentTime);
        XSync(x_, False);
    };
    ItemRecord* box = nullptr;
    ItemRecord* polygon = nullptr;
    FixedRect drawn{};
    auto pathBounds = [&] {
        FixedRect r{};
        if (polygon && polygon->geometry.path) GetPathBounds(polygon->geometry.path, &r);
        return r;
    };
    steps.push_back({"the picture box tool's button", [this] {
                         ScrollToPage(-1);
                         ReturnTool = kToolItem;
                         PickTool(kRectanglePictureBoxTool);
                     },
                     [] { return CurrentTool == kRectanglePictureBoxTool; }});
    steps.push_back({"drag out a box", [&] { Drag({OnFirstPage(80, 100), OnFirstPage(90, 110), OnFirstPage(200, 180)}); },
                     [&] {
                         box = CurrentItem;
                         return box && box->kind == kItemPictureBox && CurrentTool == kToolItem;
                     }});
    const int corners[4][2] = {{120, 420}, {320, 420}, {220, 560}, {120, 420}};
    steps.push_back({"the polygon picture box tool", [] { CurrentTool = kPolygonPictureBoxTool; }, nullptr});
    for (int i = 0; i < 4; ++i) {
        pause(steps, "a pause");
        // Each corner is pulled out into a curve point; the last click closes the box.
        steps.push_back({"a corner", [&, i] {
                             const sys::Point at = OnFirstPage(corners[i][0], corners[i][1]);
                             if (i == 3) Click(at);
                             else Drag({at, {at.x + 6, at.y + 4}, {at.x + 20, at.y + 12}});
                         },
                         [&, i] {
                             if (i == 0) polygon = CurrentItem != box ? CurrentItem : nullptr;
                             if (!polygon || !polygon->geometry.path) return false;
                             if (i < 3) return CountDistinctAnchors(polygon->geometry.path, 0) >= i + 1;
                             return (PathData(polygon->geometry.path)->flags & kPathClosed) != 0;
                         }});
    }
    steps.push_back({"note the polygon", [&] {
                         CurrentTool = kToolItem;
                         drawn = pathBounds();
                         ASSERT_GT(drawn.right - drawn.left, IntToFixed(100));
                         keepWindow("xtest_group_polygon_drawn.png");
                     },
                     nullptr});
    pause(steps, "a pause");
    steps.push_back({"Shift-click the box", [&] {
                         const KeyCode shift = XKeysymToKeycode(x_, XK_Shift_L);
                         XTestFakeKeyEvent(x_, shift, True, CurrentTime);
                         Click(OnFirstPage(140, 140));
                         XTestFakeKeyEvent(x_, shift, False, CurrentTime);
                         XSync(x_, False);
                     },
                     [] { return CurrentItem && CurrentItem->kind == kItemGroup; }});
    steps.push_back({"Ctrl+G", [&] { control(XK_g); }, [] {
                         const GroupRecord* group = AsGroup(CurrentItem);
                         return group && !(group->groupFlags & kGroupTemporary);
                     }});
    steps.push_back({"Ctrl+Z, then Alt+E", [&] {
                         control(XK_z);
                         Key(XK_e, true);
                     },
                     [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"the Edit menu", nullptr, [&] {
                         const std::string undo = sys::GetMenuString(GetMainMenuBar(), kCommandUndo, 0);
                         EXPECT_EQ(undo.substr(0, undo.find('\b')), "Can't Undo");
                         EXPECT_EQ(pathBounds(), drawn) << "the polygon keeps the size it was drawn with";
                         EXPECT_TRUE(PathData(polygon->geometry.path)->flags & kPathClosed);
                         EXPECT_EQ(CountDistinctAnchors(polygon->geometry.path, 0), 3);
                         const GroupRecord* group = AsGroup(CurrentItem);
                         EXPECT_TRUE(group && !(group->groupFlags & kGroupTemporary)) << "the group stays";
                         keepWindow("xtest_group_undo_menu.png");
                         return true;
                     }});
    steps.push_back({"Escape twice", [this] {
                         Key(XK_Escape);
                         Key(XK_Escape);
                     },
                     [] { return !sys::IsTrackingMenu(); }});
    steps.push_back({"the page", nullptr, [&] {
                         keepWindow("xtest_group_after_undo.png");
                         CurrentDocument->changeFlags = 0;
                         return true;
                     }});
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e

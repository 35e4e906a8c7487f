// The real program on an X server of its own (Xvfb, SDL backend): keys typed
// through the server (XTEST) reach their commands by the accelerator tables,
// the server's keyboard layout (setxkbmap) chooses the tables, and each menu
// of the bar and both Style menus of menu 2 are kept as pictures, opened
// with no document and with a text box, a picture box and a line current
// (test output folder, menu_screens). Skipped where Xvfb is not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/group.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/font_table.h"
#include "program_fixture.h"
#include "shell/command_dispatch.h"
#include "shell/frame_window.h"
#include "shell/keyboard_language.h"
#include "shell/menu_bar.h"
#include "shell/message_loop.h"
#include "system/display/png_writer.h"
#include "system/keyboard/keyboard_layout.h"
#include "system/menu/menu_tracking.h"
#include "ui/menu_handle_table.h"
#include "ui/menu_utilities.h"
#include "x_server.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

constexpr int kScreenWidth = 1280, kScreenHeight = 1024;

struct Step {
    std::string what;
    std::function<void()> act;
    std::function<bool()> shows;
};

class MenuKeys : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (FindProgramOnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is missing: the keys are not tested here";
        display_ = server_.Start(kScreenWidth, kScreenHeight);
        ASSERT_FALSE(display_.empty()) << "Xvfb did not start";
        x_ = XOpenDisplay(display_.c_str());
        ASSERT_NE(x_, nullptr);
        int eventBase, errorBase, major, minor;
        ASSERT_TRUE(XTestQueryExtension(x_, &eventBase, &errorBase, &major, &minor)) << "no XTEST on the server";
        ASSERT_TRUE(sys::SelectDisplay("sdl")) << "SDL cannot reach the X server";
        XTestFakeMotionEvent(x_, -1, kScreenWidth - 2, kScreenHeight - 2, CurrentTime);
        XSync(x_, False);
    }
    void TearDown() override {
        sys::SelectDisplay("headless");
        if (x_) XCloseDisplay(x_);
        server_.Stop();
        ProgramTest::TearDown();
    }
    // The layout of the X server's keyboard, as a user sets it. Where the
    // server refuses the new keymap (Xvfb here keeps its own and leaves the
    // names alone, setxkbmap answering 0 all the same) the test writes the
    // rules names that setxkbmap would have written, which is all the
    // program reads of the layout.
    bool SetLayout(const char* layout) {
        const std::string setxkbmap = FindProgramOnPath("setxkbmap");
        if (setxkbmap.empty() || RunProgramAndWait({setxkbmap, "-display", display_, layout}) != 0) return false;
        if (sys::ReadXkbLayout() == layout) return true;
        const Atom names = XInternAtom(x_, "_XKB_RULES_NAMES", False);
        const std::string value = std::string("evdev") + '\0' + "pc105" + '\0' + layout + '\0' + '\0' + '\0';
        XChangeProperty(x_, DefaultRootWindow(x_), names, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(value.data()), static_cast<int>(value.size()));
        XSync(x_, False);
        return sys::ReadXkbLayout() == layout;
    }
    // A key with the modifiers held: XK_Control_L, XK_Alt_L, XK_Shift_L.
    void Key(KeySym key, std::vector<KeySym> modifiers = {}) {
        for (KeySym m : modifiers) XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, m), True, CurrentTime);
        const KeyCode code = XKeysymToKeycode(x_, key);
        XTestFakeKeyEvent(x_, code, True, CurrentTime);
        XTestFakeKeyEvent(x_, code, False, CurrentTime);
        for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
            XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, *m), False, CurrentTime);
        XSync(x_, False);
    }
    // Keeps a part of the X server's screen as a picture.
    void Keep(const std::string& name, sys::Rect r) {
        r = sys::IntersectRects(r, sys::Rect{0, 0, kScreenWidth, kScreenHeight});
        if (r.Width() <= 0 || r.Height() <= 0) return;
        XImage* image = XGetImage(x_, DefaultRootWindow(x_), r.left, r.top, static_cast<unsigned>(r.Width()),
                                  static_cast<unsigned>(r.Height()), AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        std::vector<std::uint8_t> rgb;
        for (int y = 0; y < r.Height(); ++y)
            for (int x = 0; x < r.Width(); ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                rgb.push_back(static_cast<std::uint8_t>(p >> 16));
                rgb.push_back(static_cast<std::uint8_t>(p >> 8));
                rgb.push_back(static_cast<std::uint8_t>(p));
            }
        XDestroyImage(image);
        const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "menu_screens";
        fs::create_directories(folder);
        EXPECT_TRUE(sys::WritePngRgb((folder / name).string(), rgb.data(), r.Width(), r.Height()));
    }
    // Runs the program through the steps (each waits until what it shows
    // holds), then closes it.
    void Play(std::vector<Step> steps) {
        std::size_t at = 0;
        bool acted = false, closing = false;
        int waited = 0;
        std::chrono::steady_clock::time_point since{};
        Rec().onTick = [&](int) {
            if (closing) return;
            usleep(4000);  // the X server and SDL deliver what was typed a moment later
            if (at < steps.size()) {
                Step& step = steps[at];
                if (!acted) {
                    acted = true;
                    waited = 0;
                    since = std::chrono::steady_clock::now();
                    if (step.act) step.act();
                    return;
                }
                if (step.shows && !step.shows()) {
                    // A loaded machine can take seconds for a step: ticks and time both count.
                    if (++waited < 600 || std::chrono::steady_clock::now() - since < std::chrono::seconds(30)) return;
                    ADD_FAILURE() << "after \"" << step.what << "\" the program did not show what it should"
                                  << " (active " << sys::GetActiveWindow() << ", frame " << GetFrameWindow() << ", focus "
                                  << sys::GetFocusWindow() << ", capture " << sys::GetCaptureWindow() << ", tracking "
                                  << sys::IsTrackingMenu() << ")";
                    at = steps.size();
                } else {
                    ++at;
                    acted = false;
                    return;
                }
            }
            closing = true;
            sys::EndMenuTracking();
            const sys::WindowHandle active = sys::GetActiveWindow();
            if (active && sys::IsDialogWindow(active))
                sys::PostWindowMessage(active, sys::kMessageCommand, sys::MakeLong(sys::kIdCancel, sys::kButtonClicked), 0);
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageClose, 0, 0);
        };
        EXPECT_EQ(Run(), 0);
        Rec().onTick = nullptr;
    }
    static sys::WindowHandle DialogTitled(const char* title) {
        const sys::WindowHandle active = sys::GetActiveWindow();
        return active && sys::IsDialogWindow(active) && sys::GetWindowText(active) == title ? active : 0;
    }
    static std::vector<sys::WindowHandle> OpenMenus() {
        std::vector<sys::WindowHandle> open;
        for (sys::WindowHandle w : sys::GetTopLevelWindows())
            if (sys::GetWindowClassName(w) == sys::kMenuWindowClass && sys::IsWindowVisible(w))
                open.insert(open.begin(), w);  // first opened first
        return open;
    }
    static std::uint16_t ViewFlags() { return CurrentDocument ? CurrentDocument->settings.displayFlags : 0; }
    // Ctrl+N and Return: a document by the main table's key.
    std::vector<Step> NewDocumentByShortcut() {
        static int waited = 0;
        waited = 0;
        return {
            {"the frame is up", nullptr, [] { return ++waited > 20 && sys::GetActiveWindow() == GetFrameWindow(); }},
            {"Ctrl+N", [this] { Key(XK_n, {XK_Control_L}); }, [] { return DialogTitled("New Document") != 0; }},
            {"Return", [this] { Key(XK_Return); }, [] { return GetActiveDocumentWindow() != 0 && CurrentDocument; }},
        };
    }

    XServer server_;
    std::string display_;
    Display* x_ = nullptr;
};

// The main table (Ctrl+N, Ctrl+R) and the function-key table (F7) carry
// their keys to their commands; the shortcuts stand behind the entries.
TEST_F(MenuKeys, KeysTypedOnTheServerReachTheirCommands) {
    std::vector<Step> steps = NewDocumentByShortcut();
    std::uint16_t before = 0;
    steps.push_back({"Ctrl+R", [&] { before = ViewFlags(); Key(XK_r, {XK_Control_L}); },
                     [&] { return ((ViewFlags() ^ before) & kViewRulersShown) != 0; }});
    steps.push_back({"F7", [&] { before = ViewFlags(); Key(XK_F7); },
                     [&] { return ((ViewFlags() ^ before) & kViewGuidesShown) != 0; }});
    steps.push_back({"the shortcut texts", nullptr, [] {
                         EXPECT_EQ(sys::GetMenuString(GetMainMenuBar(), 2301, sys::kMenuByCommand), "&Document...\bCtrl+N");
                         EXPECT_EQ(GetHeldKeyboardLanguage(), 0) << "Xvfb starts with the U.S. layout";
                         return true;
                     }});
    Play(std::move(steps));
}

// With the Canadian French layout the program's tables 111 to 611 serve.
TEST_F(MenuKeys, TheCanadianFrenchLayoutTakesTheProgramsTablesForIt) {
    if (!SetLayout("ca")) GTEST_SKIP() << "setxkbmap is missing or refused the layout";
    std::vector<Step> steps;
    for (Step& s : NewDocumentByShortcut()) steps.push_back(s);
    steps.push_back({"the tables of the layout", nullptr, [] {
                         EXPECT_EQ(GetHeldKeyboardLanguage(), 11);
                         EXPECT_EQ(sys::GetAcceleratorEntries(GetMessageLoopTables().main).size(),
                                   sys::GetAcceleratorEntries(GetAcceleratorTable(AcceleratorTable::kMain)).size());
                         return true;
                     }});
    Play(std::move(steps));
}

// Each menu of the bar, opened by Alt and its letter, and both Style menus of
// menu 2, kept as pictures in each of four states.
TEST_F(MenuKeys, EachMenuOpensAndIsKeptAsAPicture) {
    struct Opened {
        const char* name;
        KeySym letter;
    };
    const Opened bar[] = {{"file", XK_f}, {"edit", XK_e},      {"style", XK_s},  {"item", XK_i},
                          {"page", XK_p}, {"view", XK_v},      {"utilities", XK_u}, {"window", XK_w},
                          {"help", XK_h}};
    std::vector<Step> steps;
    // The bar's menus, then menu 2's two Style menus as pop-ups of their own
    // (the bar shows one of them only while its kind of item is current).
    const auto keepMenus = [&](const std::string* named) {
        for (int position = 0; position < static_cast<int>(std::size(bar)); ++position) {
            const Opened menu = bar[position];
            steps.push_back({std::string("Alt+") + menu.name, [this, menu] { Key(menu.letter, {XK_Alt_L}); },
                             [this, menu, named, position] {
                                 const std::vector<sys::WindowHandle> open = OpenMenus();
                                 // A greyed menu (the picture Style menu of a box without a
                                 // picture) does not open: the bar is kept instead.
                                 const sys::MenuHandle bar = GetMainMenuBar();
                                 const bool greyed = (sys::GetMenuState(bar, static_cast<std::uint32_t>(position),
                                                                        sys::kMenuByPosition) & sys::kMenuGrayed) != 0;
                                 if (greyed && sys::IsTrackingMenu() && open.empty()) {
                                     sys::Rect entry{};
                                     sys::GetMenuBarItemRect(GetFrameWindow(), position, &entry);
                                     Keep(*named + "_" + menu.name + "_greyed.png",
                                          sys::Rect{entry.left - 80, entry.top, entry.right + 200, entry.bottom});
                                     return true;
                                 }
                                 if (open.size() != 1) return false;
                                 Keep(*named + "_" + menu.name + ".png", sys::GetWindowRect(open[0]));
                                 return true;
                             }});
            steps.push_back({"Escape", [this] { Key(XK_Escape); Key(XK_Escape); },
                             [] { return OpenMenus().empty() && !sys::IsTrackingMenu(); }});
        }
        for (int slot : {kMenuSlotPictureStyle, kMenuSlotLineStyle}) {
            const std::string which = slot == kMenuSlotPictureStyle ? "picture_style" : "line_style";
            // The pop-up runs its own loop; the next steps run inside it.
            steps.push_back({which, [slot] {
                                 const sys::Rect frame = sys::GetWindowRect(GetFrameWindow());
                                 sys::TrackPopupMenu(GetMenuSlot(slot), sys::kTrackLeftAlign, frame.left + 200,
                                                     frame.top + 80, GetFrameWindow());
                             },
                             nullptr});
            steps.push_back({which + " shown", nullptr, [this, named, which] {
                                 const std::vector<sys::WindowHandle> open = OpenMenus();
                                 if (open.size() != 1) return false;
                                 Keep(*named + "_" + which + ".png", sys::GetWindowRect(open[0]));
                                 return true;
                             }});
            steps.push_back({"Escape", [this] { Key(XK_Escape); }, [] { return OpenMenus().empty(); }});
        }
    };
    static std::string names[4] = {"no_document", "text_box", "picture_box", "line"};
    keepMenus(&names[0]);
    for (Step& s : NewDocumentByShortcut()) steps.push_back(s);
    struct Current { int kind; int shape; };
    const Current currents[] = {{kItemTextBox, kShapeRectangle}, {kItemPictureBox, kShapeRectangle},
                                {kItemPlain, kShapeLine}};
    for (int i = 0; i < 3; ++i) {
        const Current current = currents[i];
        steps.push_back({std::string("make ") + names[i + 1] + " current",
                         [current] {
                             SpreadRecord* spread = GetSpreadByIndex(1);
                             ItemRecord* item = AllocItemRecord(static_cast<std::uint8_t>(current.kind), true);
                             item->kind = static_cast<ItemKind>(current.kind);
                             item->shape = static_cast<ItemShape>(current.shape);
                             const Fixed left = GetPageEntry(spread, 0)->rect.left;
                             item->geometry.box = {IntToFixed(72), left + IntToFixed(72), IntToFixed(144),
                                                   left + IntToFixed(216)};
                             item->itemNumber = ++CurrentDocument->settings.itemCounter;
                             RelinkItemAfter(item, spread);
                             SetCurrentItem(item);
                         },
                         [] { return CurrentItem != nullptr; }});
        // The Style menu in the bar brings its own keys.
        const AcceleratorTable keys[] = {AcceleratorTable::kTextStyle, AcceleratorTable::kPictureStyle,
                                         AcceleratorTable::kLineStyle};
        steps.push_back({"its Style keys", nullptr, [table = keys[i]] {
                             AdjustMenus(0);
                             EXPECT_EQ(GetMessageLoopTables().style, GetAcceleratorTable(table));
                             return true;
                         }});
        keepMenus(&names[i + 1]);
    }
    // The Font sub-menu lists every installed font, in columns (opened as a
    // pop-up of its own: the bar's Style menu is the line's now).
    steps.push_back({"the Font menu", [] {
                         const sys::Rect frame = sys::GetWindowRect(GetFrameWindow());
                         sys::TrackPopupMenu(GetMenuSlot(kMenuSlotFont), sys::kTrackLeftAlign, frame.left + 200,
                                             frame.top + 40, GetFrameWindow());
                     },
                     nullptr});
    steps.push_back({"it shows", nullptr, [this] {
                         const std::vector<sys::WindowHandle> open = OpenMenus();
                         if (open.size() != 1) return false;
                         const sys::MenuHandle fonts = GetMenuSlot(kMenuSlotFont);
                         EXPECT_EQ(sys::GetMenuItemCount(fonts), CountFontFamilies());
                         EXPECT_GT(CountFontFamilies(), 1);
                         const sys::Rect r = sys::GetWindowRect(open[0]);
                         Keep("font_menu.png", r);
                         // A list taller than the screen goes on in further columns.
                         int breaks = 0;
                         for (int i = 0; i < sys::GetMenuItemCount(fonts); ++i)
                             breaks += (sys::GetMenuState(fonts, static_cast<std::uint32_t>(i), sys::kMenuByPosition) &
                                        (sys::kMenuBreak | sys::kMenuBarBreak)) != 0;
                         EXPECT_EQ(breaks, (CountFontFamilies() - 1) / MenuEntriesPerColumn());
                         EXPECT_LE(r.bottom, kScreenHeight);
                         return true;
                     }});
    steps.push_back({"Escape", [this] { Key(XK_Escape); }, [] { return OpenMenus().empty(); }});
    // Page > Display shows its document entry, drawn by the program.
    steps.push_back({"Alt+P, Y", [this] { Key(XK_p, {XK_Alt_L}); Key(XK_y); }, [this] {
                         const std::vector<sys::WindowHandle> open = OpenMenus();
                         if (open.size() != 2) return false;
                         Keep("display_menu.png", sys::GetWindowRect(open[1]));
                         return true;
                     }});
    steps.push_back({"Escape", [this] { Key(XK_Escape); Key(XK_Escape); Key(XK_Escape); },
                     [] { return OpenMenus().empty() && !sys::IsTrackingMenu(); }});
    // Item > Shape draws its nine pictures.
    steps.push_back({"Alt+I, H", [this] { Key(XK_i, {XK_Alt_L}); Key(XK_h); }, [this] {
                         const std::vector<sys::WindowHandle> open = OpenMenus();
                         if (open.size() != 2) return false;
                         Keep("shape_menu.png", sys::GetWindowRect(open[1]));
                         return true;
                     }});
    steps.push_back({"Escape", [this] { Key(XK_Escape); Key(XK_Escape); Key(XK_Escape); },
                     [] { return OpenMenus().empty() && !sys::IsTrackingMenu(); }});
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e

// A person works the Document Layout palette, the Page > Display submenu
// and the keys of the real program on an X server of its own (Xvfb) with
// the SDL backend and XTEST input: the palette's questions show their
// text, the submenu lists the masters, the palette opens beside the Tools
// palette and is moved by its title bar, and the document's keys work
// after a menu or a dialog was closed. Each stage is kept as a picture
// (test output folder e2e_layout_palette). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>

#include "editing/measurements.h"
#include "model/document.h"
#include "model/layout_masters.h"
#include "model/layout_palette.h"
#include "model/layout_palette_state.h"
#include "model/layout_palette_window.h"
#include "model/master_pages.h"
#include "model/measurements_requests.h"
#include "model/page_operations.h"
#include "model/view_state.h"
#include "program_fixture.h"
#include "shell/command_dispatch.h"
#include "shell/palette_shortcuts.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/menu/menu.h"
#include "system/menu/menu_tracking.h"
#include "system/window/window.h"
#include "ui/framework.h"
#include "ui/menu_handle_table.h"
#include "ui/palette.h"
#include "ui/program_frame.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

using Step = XtestStep;

sys::WindowHandle Palette() { return GetDocumentLayoutPalette(); }
sys::WindowHandle PaletteItem(std::uint32_t id) { return sys::GetDialogItem(Palette(), id); }
sys::Point MiddleOf(sys::WindowHandle w) {
    const sys::Rect r = sys::GetWindowRect(w);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
sys::WindowHandle ActiveDialog() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) && !IsFloatingPalette(active) ? active : 0;
}
std::string AlertText() {
    const sys::WindowHandle d = ActiveDialog();
    return d ? sys::GetDialogItemText(d, sys::kIdStatic) : "";
}
sys::WindowHandle ToolsPalette() { return GetFrameworkSystemWindow(GetShortcutWindowId(kShortcutToolPalette)); }
bool Shown(sys::WindowHandle w) { return w && sys::IsWindowVisible(w); }
// A point on master row r of the palette's master area (x from the row's left).
sys::Point OnMasterRow(std::int32_t row, int x) {
    return sys::ClientToScreen(PaletteItem(15), {2 + x, 2 + 16 * row + 8});
}

class XtestLayoutPalette : public XtestProgramTest {
protected:
    XtestLayoutPalette() : XtestProgramTest("e2e_layout_palette") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        // The questions here are answered by the person's clicks.
        sys::SetIdleHook(nullptr, nullptr);
    }
    // A new document by the keys with four pages and a second user master,
    // the palette shown.
    std::vector<Step> DocumentWithPalette() {
        std::vector<Step> steps = NewDocumentByKeys();
        steps.push_back({"four pages and master B",
                         [] {
                             ASSERT_TRUE(InsertPages(1, 3, 0, nullptr));
                             ASSERT_TRUE(DuplicateMaster(1, CurrentDocument->settings.masterSpreadCount - 1));
                             if (!IsDocumentLayoutPaletteShown()) ToggleDocumentLayoutPalette();
                         },
                         [] { return Shown(Palette()); }});
        return steps;
    }
    void DoubleClick(sys::Point p) {
        sys::AdvanceManualClock(sys::GetDoubleClickTime() + 1);
        Click(p);
        Click(p);
    }
    // Drags with the left button from one screen point to another.
    void Drag(sys::Point from, sys::Point to) {
        Move(from);
        XTestFakeButtonEvent(x_, 1, True, CurrentTime);
        XSync(x_, False);
        for (int i = 1; i <= 4; ++i) Move({from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4});
        XTestFakeButtonEvent(x_, 1, False, CurrentTime);
        XSync(x_, False);
    }
};

// Delete with one page selected asks its question in words; Cancel keeps
// the page. The question about a master in use names the master.
TEST_F(XtestLayoutPalette, TheDeleteQuestionsShowTheirText) {
    std::vector<Step> steps = DocumentWithPalette();
    steps.push_back({"a click on page 1's icon",
                     [this] {
                         const sys::Rect r = GetPageIconRect(1);
                         Click(sys::ClientToScreen(GetLayoutPageArea(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
                     },
                     [] { return LayoutPalette.selectedPageCount == 1 && IsPageSelected(1); }});
    steps.push_back({"Delete clicked", [this] { Click(MiddleOf(PaletteItem(19))); }, [] { return ActiveDialog() != 0; }});
    steps.push_back({"the question", [this] { KeepScreen("delete_page_question.png"); },
                     [] { return AlertText() == "Are you sure you want to remove this page?"; }});
    steps.push_back({"Cancel",
                     [this] { Click(MiddleOf(sys::GetDialogItem(ActiveDialog(), sys::kIdCancel))); },
                     [] { return ActiveDialog() == 0 && GetLastPageNumber() == 4; }});
    steps.push_back({"a click on master A's icon (A is on every page)", [this] { Click(OnMasterRow(0, 8)); },
                     [] { return IsMasterRowSelected(0) && LayoutPalette.selectedPageCount == 0; }});
    steps.push_back({"Delete clicked", [this] { Click(MiddleOf(PaletteItem(19))); }, [] { return ActiveDialog() != 0; }});
    steps.push_back({"the question names it", [this] { KeepScreen("delete_used_master_question.png"); },
                     [] { return AlertText() == "OK to delete \"A-Master A\" which is currently in use?"; }});
    steps.push_back({"Cancel",
                     [this] { Click(MiddleOf(sys::GetDialogItem(ActiveDialog(), sys::kIdCancel))); },
                     [] { return ActiveDialog() == 0 && CurrentDocument->settings.masterSpreadCount == 4; }});
    Play(std::move(steps));
}

// Page > Display lists the document and then each master by name; its
// entry shows the master, and so does a double click on the master's icon
// in the palette.
TEST_F(XtestLayoutPalette, TheDisplaySubmenuListsTheMastersAndTheyAreShownFromItAndFromThePalette) {
    std::vector<Step> steps = DocumentWithPalette();
    const auto entries = [] {
        std::vector<std::string> texts;
        const sys::MenuHandle display = GetMenuSlot(kMenuSlotDisplay);
        for (int i = 0; i < sys::GetMenuItemCount(display); ++i)
            texts.push_back(sys::GetMenuString(display, static_cast<std::uint32_t>(i), sys::kMenuByPosition));
        return texts;
    };
    steps.push_back({"Alt+P, Y", [this] {
                         Key(XK_p, {XK_Alt_L});
                         Key(XK_y);
                     },
                     [entries] { return entries().size() == 3; }});
    steps.push_back({"the submenu", [this] { KeepScreen("display_submenu.png"); }, nullptr});
    steps.push_back({"its entries", [entries] {
                         EXPECT_EQ(entries(), (std::vector<std::string>{"Document", "A-Master A", "B-Master B"}));
                     },
                     nullptr});
    steps.push_back({"Down twice, Return: master B shows", [this] {
                         Key(XK_Down);
                         Key(XK_Down);
                         Key(XK_Return);
                     },
                     [] {
                         return !sys::IsTrackingMenu() && CurrentDocument->masterView &&
                                GetMasterPageName(CurrentDocument->shownMasterPage) == "B-Master B";
                     }});
    steps.push_back({"a double click on master A's icon", [this] { DoubleClick(OnMasterRow(0, 8)); },
                     [] {
                         return CurrentDocument->masterView &&
                                GetMasterPageName(CurrentDocument->shownMasterPage) == "A-Master A";
                     }});
    steps.push_back({"master A shown", [this] { KeepScreen("master_shown_by_double_click.png"); }, nullptr});
    Play(std::move(steps));
}

// The palette opens clear of the Tools palette, follows its title bar when
// dragged, and opens again where it was left.
TEST_F(XtestLayoutPalette, ThePaletteOpensBesideTheToolsAndIsMovedByItsTitleBar) {
    std::vector<Step> steps = DocumentWithPalette();
    sys::Rect before{};
    steps.push_back({"the two palettes", [this, &before] {
                         KeepScreen("palettes_opened.png");
                         ASSERT_TRUE(Shown(ToolsPalette()));
                         before = sys::GetWindowRect(Palette());
                         const sys::Rect tools = sys::GetWindowRect(ToolsPalette());
                         EXPECT_TRUE(sys::IntersectRects(before, tools).IsEmpty())
                             << "the palette covers the tools";
                         // The template's place: the top of the frame's client area,
                         // where the first document window's title bar also starts.
                         EXPECT_EQ(before.top, sys::ClientToScreen(GetFrameWindow(), {0, 0}).y);
                     },
                     nullptr});
    steps.push_back({"dragged by its title bar 120 pixels right and 80 down",
                     [this, &before] {
                         const sys::Point from{(before.left + before.right) / 2, before.top + 6};
                         Drag(from, {from.x + 120, from.y + 80});
                     },
                     [&before] {
                         const sys::Rect now = sys::GetWindowRect(Palette());
                         return now.left == before.left + 120 && now.top == before.top + 80;
                     }});
    steps.push_back({"moved", [this] { KeepScreen("palette_moved.png"); }, nullptr});
    steps.push_back({"hidden and shown again", [] {
                         ToggleDocumentLayoutPalette();
                         ToggleDocumentLayoutPalette();
                     },
                     [] { return Shown(Palette()); }});
    steps.push_back({"where it was left", [&before] {
                         const sys::Rect now = sys::GetWindowRect(Palette());
                         EXPECT_EQ(now.left, before.left + 120);
                         EXPECT_EQ(now.top, before.top + 80);
                     },
                     nullptr});
    Play(std::move(steps));
}

// The three palettes keep their order, front to back, through a modal
// dialog opened and closed over them.
TEST_F(XtestLayoutPalette, ThePalettesKeepTheirOrderAfterADialog) {
    std::vector<Step> steps = DocumentWithPalette();
    const auto order = [] {
        const sys::WindowHandle palettes[] = {Palette(), ToolsPalette(), GetMeasurementsPalette().window};
        std::vector<sys::WindowHandle> found;
        for (sys::WindowHandle t : sys::GetTopLevelWindows())
            if (std::find(std::begin(palettes), std::end(palettes), t) != std::end(palettes)) found.push_back(t);
        return found;
    };
    std::vector<sys::WindowHandle> before;
    steps.push_back({"the Measurements palette too", [] {
                         if (!IsMeasurementsPaletteShown()) DispatchMenuCommand(kCommandMeasurements);
                     },
                     [] { return Shown(GetMeasurementsPalette().window) && Shown(ToolsPalette()); }});
    steps.push_back({"their order", [this, &before, order] {
                         KeepScreen("palettes_before_dialogs.png");
                         before = order();
                         ASSERT_EQ(before.size(), 3u);
                     },
                     nullptr});
    for (int round = 0; round < 2; ++round) {
        steps.push_back({"Ctrl+J opens Go to", [this] { Key(XK_j, {XK_Control_L}); },
                         [] { return IsActiveDialogTitled("Go to Page"); }});
        steps.push_back({"Escape closes it", [this] { Key(XK_Escape); }, [] { return ActiveDialog() == 0; }});
        steps.push_back({"the same order", [this, &before, order, round] {
                             KeepScreen(round == 0 ? "palettes_after_one_dialog.png" : "palettes_after_two_dialogs.png");
                             EXPECT_EQ(order(), before) << "after dialog " << round + 1;
                         },
                         nullptr});
    }
    Play(std::move(steps));
}

// Ctrl+0 (Fit in Window), Ctrl+J (Go to) and the view's keys reach the
// document after Escape closed a menu and after the Print dialog was
// cancelled.
TEST_F(XtestLayoutPalette, TheDocumentsKeysWorkAfterAMenuAndAfterADialog) {
    std::vector<Step> steps = NewDocumentByKeys();
    const auto scaleIsFit = [] { return CurrentDocument && CurrentDocument->settings.viewScale != IntToFixed(1); };
    steps.push_back({"the View menu opened by a click", [this] {
                         sys::Rect r{};
                         ASSERT_TRUE(sys::GetMenuBarItemRect(GetFrameWindow(), 5, &r));
                         Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                     },
                     [] { return sys::IsTrackingMenu(); }});
    // The first Escape closes the menu and leaves its bar entry chosen, the
    // second leaves the menu bar.
    steps.push_back({"closed by Escape twice", [this] {
                         Key(XK_Escape);
                         Key(XK_Escape);
                     },
                     [] { return !sys::IsTrackingMenu(); }});
    steps.push_back({"Ctrl+0 fits the page in the window", [this] { Key(XK_0, {XK_Control_L}); }, scaleIsFit});
    steps.push_back({"Ctrl+1 back to actual size", [this] { Key(XK_1, {XK_Control_L}); },
                     [] { return CurrentDocument->settings.viewScale == IntToFixed(1); }});
    // Shift+F4 goes from the page to its master and back.
    steps.push_back({"Shift+F4 shows the page's master", [this] { Key(XK_F4, {XK_Shift_L}); },
                     [] { return CurrentDocument->masterView; }});
    steps.push_back({"Shift+F4 shows the pages again", [this] { Key(XK_F4, {XK_Shift_L}); },
                     [] { return !CurrentDocument->masterView; }});
    steps.push_back({"Ctrl+P, Escape", [this] { Key(XK_p, {XK_Control_L}); }, [] { return ActiveDialog() != 0; }});
    steps.push_back({"the Print dialog", [this] {
                         KeepScreen("print_dialog.png");
                         Key(XK_Escape);
                     },
                     [] { return ActiveDialog() == 0; }});
    steps.push_back({"Shift+F4 after the dialog shows the master", [this] { Key(XK_F4, {XK_Shift_L}); },
                     [] { return CurrentDocument->masterView; }});
    steps.push_back({"the master, then Shift+F4 back", [this] {
                         KeepScreen("master_after_print.png");
                         Key(XK_F4, {XK_Shift_L});
                     },
                     [] { return !CurrentDocument->masterView; }});
    steps.push_back({"Ctrl+0 fits the page again", [this] { Key(XK_0, {XK_Control_L}); }, scaleIsFit});
    steps.push_back({"Ctrl+J opens Go to", [this] { Key(XK_j, {XK_Control_L}); },
                     [] { return IsActiveDialogTitled("Go to Page"); }});
    steps.push_back({"Go to", [this] {
                         KeepScreen("go_to_after_print.png");
                         Key(XK_Escape);
                     },
                     [] { return ActiveDialog() == 0; }});
    Play(std::move(steps));
}

// Facing Pages turned on in File > Document Setup: the palette shows the
// pages paired about the spine at once, as a fresh paint of it shows them.
TEST_F(XtestLayoutPalette, DocumentSetupRedrawsThePalette) {
    std::vector<Step> steps = DocumentWithPalette();
    steps.push_back({"the palette where it can be seen whole",
                     [] { sys::MoveWindow(Palette(), 700, 200, 240, 360, true); },
                     [] { return sys::GetWindowRect(Palette()).left == 700; }});
    steps.push_back({"Ctrl+Alt+Shift+P", [this] { Key(XK_p, {XK_Control_L, XK_Alt_L, XK_Shift_L}); },
                     [] { return IsActiveDialogTitled("Document Setup"); }});
    steps.push_back({"Facing Pages clicked, Return",
                     [this] {
                         Click(MiddleOf(sys::GetDialogItem(ActiveDialog(), 11)));
                         Key(XK_Return);
                     },
                     [] { return ActiveDialog() == 0 && (CurrentDocument->settings.layoutFlags & kLayoutFacingPages); }});
    ScreenPixels after;
    steps.push_back({"the palette after the change", [this, &after] {
                         after = Look();
                         Keep(after, "palette_after_setup.png", sys::GetWindowRect(Palette()));
                     },
                     nullptr});
    steps.push_back({"painted afresh", [] {
                         sys::InvalidateWindowRect(Palette(), nullptr, true);
                         for (std::uint32_t id : {15u, 16u}) sys::InvalidateWindowRect(PaletteItem(id), nullptr, true);
                     },
                     nullptr});
    steps.push_back({"shows the same", nullptr, [this, &after] {
                         const ScreenPixels fresh = Look();
                         const sys::Rect r = sys::GetWindowRect(Palette());
                         if (fresh.Differences(after, r) == 0) return true;
                         Keep(fresh, "palette_painted_afresh.png", r);
                         return false;
                     }});
    Play(std::move(steps));
}

// The palette resized is painted whole: the blank-master
// icons stay in front of the frame behind them, and the screen shows what a
// fresh paint of the palette shows.
TEST_F(XtestLayoutPalette, AResizedPaletteIsPaintedWhole) {
    std::vector<Step> steps = DocumentWithPalette();
    sys::Rect before{};
    steps.push_back({"made 60 wider and 80 taller, as its sizing border does",
                     [&before] {
                         before = sys::GetWindowRect(Palette());
                         sys::MoveWindow(Palette(), before.left, before.top, before.Width() + 60, before.Height() + 80,
                                         true);
                     },
                     [&before] { return sys::GetWindowRect(Palette()).Width() == before.Width() + 60; }});
    ScreenPixels resized;
    steps.push_back({"resized", [this, &resized] {
                         resized = Look();
                         Keep(resized, "palette_resized.png", sys::GetWindowRect(Palette()));
                         // The blank single-page master's icon: more than one colour.
                         const sys::Rect icon = sys::GetWindowRect(PaletteItem(20));
                         const std::uint32_t first = resized.At(icon.left, icon.top);
                         int others = 0;
                         for (int y = icon.top; y < icon.bottom; ++y)
                             for (int x = icon.left; x < icon.right; ++x) others += resized.At(x, y) != first;
                         EXPECT_GT(others, 10) << "the blank master's icon is drawn";
                     },
                     nullptr});
    steps.push_back({"painted afresh", [] {
                         sys::InvalidateWindowRect(Palette(), nullptr, true);
                         for (std::uint32_t id : {15u, 16u, 17u, 18u, 19u, 20u, 21u, 24u})
                             sys::InvalidateWindowRect(PaletteItem(id), nullptr, true);
                     },
                     nullptr});
    steps.push_back({"shows the same", nullptr, [this, &resized] {
                         const ScreenPixels fresh = Look();
                         const sys::Rect r = sys::GetWindowRect(Palette());
                         if (fresh.Differences(resized, r) == 0) return true;
                         Keep(fresh, "palette_resized_painted_afresh.png", r);
                         return false;
                     }});
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e

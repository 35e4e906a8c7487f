// A person works Edit > Print Styles of the real program on an X server of
// its own (Xvfb, SDL backend, XTEST input): New by its mnemonic and a name
// typed, two rows picked by click and Control+click, Alt held over Import
// turns it into Compare and a click compares the two styles, a click on
// Delete removes the new style and keeps the default, and Alt+S saves.
// Each stage is kept as a picture (test output folder e2e_print_styles).
// Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "colour/print_settings.h"
#include "print/print_styles.h"
#include "print/print_styles_dialog.h"
#include "system/controls/dialog.h"
#include "system/window/window.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/tab_control.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

using Step = XtestStep;

std::function<bool()> After(int ticks) {
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

sys::WindowHandle ActiveDialog() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) ? active : 0;
}

std::string ItemText(std::uint32_t item) {
    const sys::WindowHandle dialog = ActiveDialog();
    return dialog ? sys::GetWindowText(sys::GetDialogItem(dialog, item)) : "";
}

bool ItemEnabled(std::uint32_t item) {
    const sys::WindowHandle dialog = ActiveDialog();
    return dialog && sys::IsWindowEnabled(sys::GetDialogItem(dialog, item));
}

std::int32_t CurrentPage() {
    std::int32_t page = -1;
    std::uint32_t window = 0;
    PushCurrentWindow(FindWindowIdForSystemWindow(ActiveDialog()));
    GetCurrentTabPage(5, &page, &window);
    PopCurrentWindow();
    return page;
}

std::int32_t WorkingCount() { return CountPrintStyles(GetPrintStylesWorkingList()); }

std::int32_t SavedCount() {
    Handle saved = LoadPrintStyleList();
    const std::int32_t count = CountPrintStyles(saved);
    if (saved != kNoHandle) FreeHandle(saved);
    return count;
}

class XtestPrintStyles : public XtestProgramTest {
protected:
    XtestPrintStyles() : XtestProgramTest("e2e_print_styles") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        sys::SetIdleHook(nullptr, nullptr);
    }
    sys::Point CentreOf(std::uint32_t item) {
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(ActiveDialog(), item));
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    sys::Point Row(int row) {
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(ActiveDialog(), 10));
        return {r.left + 30, r.top + row * kListRowHeight + kListRowHeight / 2};
    }
    // The centre of an item of a tab page of the Edit Print Style dialog.
    sys::Point PaneCentre(std::int32_t page, std::uint32_t item) {
        std::uint32_t pane = 0;
        PushCurrentWindow(FindWindowIdForSystemWindow(ActiveDialog()));
        GetTabPageWindow(5, page, &pane);
        PopCurrentWindow();
        sys::WindowHandle window = 0;
        PushCurrentWindow(pane);
        GetCurrentWindowHandle(&window);
        PopCurrentWindow();
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(window, item));
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Hold(KeySym key, bool down) {
        XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, key), down ? True : False, CurrentTime);
        XSync(x_, False);
    }
};

TEST_F(XtestPrintStyles, StylesAreMadeComparedDeletedAndSavedByMouseAndKeyboard) {
    std::vector<Step> steps;
    steps.push_back({"Edit > Print Styles",
                     [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrintStyles, 0); },
                     [] { return IsActiveDialogTitled("Print Styles"); }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the dialog", nullptr, [this] {
                         KeepScreen("print_styles.png");
                         EXPECT_FALSE(ItemEnabled(5)) << "the default cannot be deleted";
                         return true;
                     }});
    steps.push_back({"Alt+N makes a new one", [this] { Key(XK_n, {XK_Alt_L}); },
                     [] { return IsActiveDialogTitled("Edit Print Style") && ItemText(4) == "New Print Style"; }});
    steps.push_back({"the name typed", [this] { Type("Proof"); }, [] { return ItemText(4) == "Proof"; }});
    steps.push_back({"a moment for the paint", nullptr, After(10)});
    steps.push_back({"the Edit dialog", nullptr, [this] {
                         KeepScreen("edit_print_style.png");
                         return true;
                     }});
    steps.push_back({"Alt+S: Separations on the Document pane", [this] { Key(XK_s, {XK_Alt_L}); },
                     [] { return (PrintSettings()->jobFlags & kJobSeparations) != 0; }});
    steps.push_back({"Alt+T, Down, Down: Tiling Automatic", [this] {
                         Key(XK_t, {XK_Alt_L});
                         Key(XK_Down);
                         Key(XK_Down);
                     },
                     [] { return ((PrintSettings()->jobFlags & kJobTilingMask) >> kJobTilingShift) == 2; }});
    steps.push_back({"a moment for the paint", nullptr, After(10)});
    steps.push_back({"the Document pane", nullptr, [this] {
                         KeepScreen("pane_document.png");
                         return true;
                     }});
    steps.push_back({"Control+Tab: the Setup pane", [this] { Key(XK_Tab, {XK_Control_L}); },
                     [] { return CurrentPage() == 1; }});
    steps.push_back({"a moment for the paint", nullptr, After(10)});
    steps.push_back({"the Setup pane", nullptr, [this] {
                         KeepScreen("pane_setup.png");
                         return true;
                     }});
    steps.push_back({"Control+Tab: the Output pane", [this] { Key(XK_Tab, {XK_Control_L}); },
                     [] { return CurrentPage() == 2; }});
    steps.push_back({"a moment for the paint", nullptr, After(10)});
    steps.push_back({"the Output pane with separations", nullptr, [this] {
                         KeepScreen("pane_output.png");
                         return true;
                     }});
    steps.push_back({"Control+Tab: the Options pane", [this] { Key(XK_Tab, {XK_Control_L}); },
                     [] { return CurrentPage() == 3; }});
    steps.push_back({"a click on Negative Print", [this] { Click(PaneCentre(3, 15)); },
                     [] { return (PrintSettings()->jobFlags & kJobNegative) != 0; }});
    steps.push_back({"a moment for the paint", nullptr, After(10)});
    steps.push_back({"the Options pane", nullptr, [this] {
                         KeepScreen("pane_options.png");
                         return true;
                     }});
    steps.push_back({"Return keeps it", [this] { Key(XK_Return); },
                     [] { return IsActiveDialogTitled("Print Styles") && WorkingCount() == 2; }});
    steps.push_back({"the style holds the panes' choices", nullptr, [] {
                         const Handle list = GetPrintStylesWorkingList();
                         const std::uint32_t flags = GetPrintStyle(list, 1)->settings.jobFlags;
                         EXPECT_TRUE(flags & kJobSeparations);
                         EXPECT_TRUE(flags & kJobNegative);
                         EXPECT_EQ((flags & kJobTilingMask) >> kJobTilingShift, 2u);
                         return true;
                     }});
    steps.push_back({"a click on the first row", [this] { Click(Row(0)); },
                     [] { return ItemText(9).rfind("Printer Description: ", 0) == 0 && !ItemEnabled(5); }});
    steps.push_back({"Control+click takes the second too", [this] {
                         Hold(XK_Control_L, true);
                         Click(Row(1));
                         Hold(XK_Control_L, false);
                     },
                     [] { return !ItemEnabled(1) && !ItemEnabled(4) && ItemEnabled(5) && ItemEnabled(8); }});
    steps.push_back({"Alt held: Import reads Compare", [this] { Hold(XK_Alt_L, true); },
                     [] { return ItemText(7) == "Compare"; }});
    steps.push_back({"the relabelled button", nullptr, [this] {
                         KeepScreen("print_styles_compare_button.png");
                         return true;
                     }});
    steps.push_back({"a click on Compare", [this] {
                         Click(CentreOf(7));
                         Hold(XK_Alt_L, false);
                     },
                     [] { return ActiveDialog() && sys::GetWindowText(ActiveDialog()).find("Compare") == 0; }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the comparison", nullptr, [this] {
                         KeepScreen("compare_print_styles.png");
                         return true;
                     }});
    steps.push_back({"Return closes it", [this] { Key(XK_Return); },
                     [] { return IsActiveDialogTitled("Print Styles") && ItemText(7) == "&Import..."; }});
    steps.push_back({"a click on Delete", [this] { Click(CentreOf(5)); }, [] { return WorkingCount() == 1; }});
    steps.push_back({"a moment for the paint", nullptr, After(10)});
    steps.push_back({"the default is kept", nullptr, [this] {
                         KeepScreen("print_styles_after_delete.png");
                         return true;
                     }});
    steps.push_back({"Alt+N again, Return", [this] { Key(XK_n, {XK_Alt_L}); },
                     [] { return IsActiveDialogTitled("Edit Print Style"); }});
    steps.push_back({"Return keeps New Print Style", [this] { Key(XK_Return); },
                     [] { return IsActiveDialogTitled("Print Styles") && WorkingCount() == 2; }});
    steps.push_back({"Alt+S saves", [this] { Key(XK_s, {XK_Alt_L}); }, [] { return !ActiveDialog(); }});
    steps.push_back({"the preferences hold both", nullptr, [] {
                         EXPECT_EQ(SavedCount(), 2);
                         return true;
                     }});
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e

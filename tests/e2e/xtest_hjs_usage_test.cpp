// A person works Edit > H&Js, Utilities > Hyphenation Exceptions and
// Utilities > Usage of the real program on an X server of its own (Xvfb,
// SDL backend, XTEST input). H&Js: New by its mnemonic, a name typed and
// Auto Hyphenation switched off by Space, two rows picked by click and
// Control+click, Alt held over Append turns it into Compare and a click compares them,
// Save by Alt+S marks the document changed. Exceptions: a word typed with
// its break, added by Return, the language pop-up opened by the keyboard,
// Escape cancelling. Usage: the Fonts page of typed text, Replace... by
// Alt+R, the replacement font list dropped with its icons. Each stage is
// kept as a picture (test output folder e2e_hjs_usage). Skipped where Xvfb
// is missing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item.h"
#include "model/selection.h"
#include "page_points.h"
#include "shell/palette_shortcuts.h"
#include "shell/view_commands.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/window/window.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text_steps.h"
#include "typography/hjs_dialog.h"
#include "typography/hyphenation_exceptions.h"
#include "typography/hyphenation_word.h"
#include "typography/usage_dialog.h"
#include "ui/framework.h"
#include "ui/list_control.h"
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

bool ActiveTitleStarts(const std::string& start) {
    const sys::WindowHandle dialog = ActiveDialog();
    return dialog && sys::GetWindowText(dialog).rfind(start, 0) == 0;
}

std::string ItemText(std::uint32_t item) {
    const sys::WindowHandle dialog = ActiveDialog();
    return dialog ? sys::GetWindowText(sys::GetDialogItem(dialog, item)) : "";
}

bool ItemEnabled(std::uint32_t item) {
    const sys::WindowHandle dialog = ActiveDialog();
    return dialog && sys::IsWindowEnabled(sys::GetDialogItem(dialog, item));
}

sys::WindowHandle DroppedList() {
    for (sys::WindowHandle w : sys::GetTopLevelWindows())
        if (sys::IsWindowVisible(w) && sys::GetWindowClassName(w) == "ComboLBox") return w;
    return 0;
}

std::int32_t HjCount() {
    return CurrentDocument ? GetHandleSize(CurrentDocument->hjList) / static_cast<std::int32_t>(sizeof(HJRecord)) : 0;
}

class XtestHjsUsage : public XtestProgramTest {
protected:
    XtestHjsUsage() : XtestProgramTest("e2e_hjs_usage") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        sys::SetIdleHook(nullptr, nullptr);
    }
    sys::Point CentreOf(std::uint32_t item) {
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(ActiveDialog(), item));
        return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Hold(KeySym key, bool down) {
        XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, key), down ? True : False, CurrentTime);
        XSync(x_, False);
    }
};

TEST_F(XtestHjsUsage, HjsAreMadeComparedAndSavedAndTheOtherDialogsAnswerTheKeyboard) {
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Edit > H&Js", [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandHjs, 0); },
                     [] { return ActiveTitleStarts("H&Js for "); }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the dialog", nullptr, [this] {
                         KeepScreen("hjs.png");
                         return true;
                     }});
    steps.push_back({"Alt+N makes a new one", [this] { Key(XK_n, {XK_Alt_L}); },
                     [] { return IsActiveDialogTitled("Edit Hyphenation & Justification"); }});
    steps.push_back({"the name typed", [this] { Type("Loose"); }, [] { return ItemText(3) == "Loose"; }});
    steps.push_back({"Tab, Space: Auto Hyphenation off", [this] {
                         Key(XK_Tab);
                         Key(XK_space);
                     },
                     [] { return !ItemEnabled(5) && !ItemEnabled(6) && !ItemEnabled(7) && !ItemEnabled(8); }});
    steps.push_back({"a moment for the paint", nullptr, After(10)});
    steps.push_back({"the Edit dialog", nullptr, [this] {
                         KeepScreen("edit_hj.png");
                         return true;
                     }});
    steps.push_back({"Return saves it into the list", [this] { Key(XK_Return); },
                     [] { return ActiveTitleStarts("H&Js for ") && ItemText(9).find("Disabled") != std::string::npos; }});
    steps.push_back({"a click on the first row", [this] {
                         const sys::WindowHandle list = sys::GetDialogItem(ActiveDialog(), 8);
                         const sys::Rect r = sys::GetWindowRect(list);
                         const int row = kListRowHeight;
                         Click({r.left + 30, r.top + row / 2});
                     },
                     [] { return ItemText(9).find("Disabled") != std::string::npos; }});
    steps.push_back({"Control+click takes the second too", [this] {
                         const sys::WindowHandle list = sys::GetDialogItem(ActiveDialog(), 8);
                         const sys::Rect r = sys::GetWindowRect(list);
                         const int row = kListRowHeight;
                         Hold(XK_Control_L, true);
                         Click({r.left + 30, r.top + row + row / 2});
                         Hold(XK_Control_L, false);
                     },
                     [] { return ItemText(9).empty() && !ItemEnabled(1) && !ItemEnabled(4); }});
    steps.push_back({"Alt held: Append reads Compare", [this] { Hold(XK_Alt_L, true); },
                     [] { return ItemText(7) == "Compare"; }});
    steps.push_back({"the relabelled button", nullptr, [this] {
                         KeepScreen("hjs_compare_button.png");
                         return true;
                     }});
    steps.push_back({"a click on Compare", [this] {
                         Click(CentreOf(7));
                         Hold(XK_Alt_L, false);
                     },
                     [] { return IsActiveDialogTitled("Compare H&Js"); }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the comparison", nullptr, [this] {
                         KeepScreen("compare_hjs.png");
                         return true;
                     }});
    steps.push_back({"Return closes it", [this] { Key(XK_Return); },
                     [] { return ActiveTitleStarts("H&Js for ") && ItemText(7) == "&Append..."; }});
    steps.push_back({"Alt+S saves", [this] {
                         CurrentDocument->changeFlags = 0;
                         Key(XK_s, {XK_Alt_L});
                     },
                     [] { return !ActiveDialog() && HjCount() == 2; }});
    steps.push_back({"the document is marked changed", nullptr, [] {
                         EXPECT_NE(CurrentDocument->changeFlags, 0);
                         return true;
                     }});

    // Hyphenation Exceptions by the keyboard.
    steps.push_back({"Utilities > Hyphenation Exceptions",
                     [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandHyphenationExceptions, 0); },
                     [] { return IsActiveDialogTitled("Hyphenation Exceptions"); }});
    steps.push_back({"print-er typed", [this] {
                         Type("print");
                         Key(XK_minus);
                         Type("er");
                     },
                     [] { return ItemText(5) == "print-er" && ItemEnabled(1); }});
    steps.push_back({"Return adds it", [this] { Key(XK_Return); },
                     [] { return ItemText(5).empty() && !ItemEnabled(1) && ItemEnabled(4); }});
    steps.push_back({"a moment for the paint", nullptr, After(10)});
    steps.push_back({"the list", nullptr, [this] {
                         KeepScreen("exceptions.png");
                         return true;
                     }});
    steps.push_back({"Alt+L, Alt+Down drops the languages", [this] {
                         Key(XK_l, {XK_Alt_L});
                         Key(XK_Down, {XK_Alt_L});
                     },
                     [] { return DroppedList() != 0; }});
    steps.push_back({"the languages", nullptr, [this] {
                         KeepScreen("exception_languages.png");
                         return true;
                     }});
    steps.push_back({"Escape closes the list, Escape cancels", [this] {
                         Key(XK_Escape);
                         Key(XK_Escape);
                     },
                     [] { return !ActiveDialog(); }});
    steps.push_back({"nothing was kept", nullptr, [] {
                         std::string stored;
                         EXPECT_FALSE(FindExceptionWord(GetHyphenationExceptions(0), "printer", &stored));
                         return true;
                     }});

    // Usage: the Fonts page of typed text and the Replace Font dialog.
    TextBoxRecord* box = nullptr;
    steps.push_back({"a click into the automatic text box", [&] {
                         CurrentTool = kToolContent;
                         box = FirstAutomaticBox();
                         ASSERT_NE(box, nullptr);
                         const FixedRect& r = box->geometry.box;
                         Click(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
                     },
                     [&] { return box && CurrentTextBox == box; }});
    steps.push_back({"words typed", [this] { Type("Some words"); },
                     [&] { return StoryText(box->content).size() >= 10; }});
    steps.push_back({"Utilities > Usage",
                     [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandUsage, 0); },
                     [] { return GetShortcutWindowId(kShortcutUsageDialog) != 0 && ItemText(1) == "&Replace..."; }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the Fonts page", nullptr, [this] {
                         KeepScreen("usage_fonts.png");
                         return true;
                     }});
    steps.push_back({"Alt+R opens Replace Font", [this] { Key(XK_r, {XK_Alt_L}); },
                     [] { return ActiveDialog() && sys::GetDialogItem(ActiveDialog(), 4) && ItemText(5) == "Current Font:"; }});
    steps.push_back({"Alt+Down drops the fonts", [this] { Key(XK_Down, {XK_Alt_L}); },
                     [] { return DroppedList() != 0; }});
    steps.push_back({"a moment for the paint", nullptr, After(10)});
    steps.push_back({"the fonts with their icons", nullptr, [this] {
                         const ScreenPixels screen = Look();
                         Keep(screen, "replace_font.png");
                         // The technology icons (a red 1 on a page, a blue A) before the names.
                         const sys::Rect r = sys::GetWindowRect(DroppedList());
                         int inked = 0;
                         for (int y = r.top; y < r.bottom; y++)
                             for (int x = r.left; x < r.left + 24; x++) {
                                 const std::uint32_t p = screen.At(x, y);
                                 inked += p == 0x0000A0 || p == 0xC00000;
                             }
                         EXPECT_GT(inked, 20) << "icons before the font names";
                         return true;
                     }});
    steps.push_back({"Escape, Escape", [this] {
                         Key(XK_Escape);
                         Key(XK_Escape);
                     },
                     [] { return DroppedList() == 0 && ItemText(1) == "&Replace..."; }});
    Play(std::move(steps));
}

}  // namespace
}  // namespace e2e

// A person works the Find/Change window of the real program on an X server
// of its own (Xvfb, SDL backend, XTEST input): typed text with its second
// word made bold, Control+F opens the window, a click turns Type Style on,
// two clicks on the Bold icon make it either and then set, Find Next
// selects the bold word, Space on the focused Bold button clears it again,
// and Escape closes the window without changing the text; and Change All
// taken back by Edit > Undo and given back by Edit > Redo, by the mouse. Each
// stage is kept as a picture (test output folder e2e_find_change). Skipped
// where Xvfb is missing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/tool_state.h"
#include "editing/undo_state.h"
#include "model/document.h"
#include "shell/frame_window.h"
#include "model/item.h"
#include "model/selection.h"
#include "page_points.h"
#include "shell/palette_shortcuts.h"
#include "system/controls/dialog.h"
#include "system/menu/menu_tracking.h"
#include "system/window/window.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "text_steps.h"
#include "typography/find_change_dialog.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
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

std::uint32_t Window() { return GetShortcutWindowId(kShortcutFindChangeDialog); }
sys::WindowHandle SystemWindow() { return Window() ? GetFrameworkSystemWindow(Window()) : 0; }

sys::Point CentreOf(std::int32_t item) {
    const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(SystemWindow(), static_cast<std::uint32_t>(item)));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::int16_t StyleState(std::int32_t item) {
    std::int16_t value = -1;
    if (!Window()) return value;
    PushCurrentWindow(Window());
    GetButtonTriState(item, &value);
    PopCurrentWindow();
    return value;
}

std::int16_t Checked(std::int32_t item) {
    std::int16_t value = -1;
    if (!Window()) return value;
    PushCurrentWindow(Window());
    GetCheckBoxValue(item, &value);
    PopCurrentWindow();
    return value;
}

std::pair<std::int32_t, std::int32_t> SelectionOf(Handle story) {
    const StoryRecord* record = DerefStory(story);
    return record ? std::pair{record->selectionStart, record->selectionEnd} : std::pair{-1, -1};
}

// The open pop-up menus, and the middle of the bar entry and of the first
// pop-up's text entry (entries of MenuItemHeight each).
int OpenMenus() {
    int n = 0;
    for (sys::WindowHandle w : sys::GetTopLevelWindows())
        n += sys::IsWindowVisible(w) && sys::GetWindowClassName(w) == sys::kMenuWindowClass;
    return n;
}
sys::Point BarEntry(int position) {
    sys::Rect r{};
    EXPECT_TRUE(sys::GetMenuBarItemRect(GetFrameWindow(), position, &r));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}
sys::Point FirstPopupEntry() {
    for (sys::WindowHandle w : sys::GetTopLevelWindows())
        if (sys::IsWindowVisible(w) && sys::GetWindowClassName(w) == sys::kMenuWindowClass) {
            const sys::Rect r = sys::GetWindowRect(w);
            return {r.left + 30, r.top + 2 + sys::MenuItemHeight() / 2};
        }
    return {0, 0};
}

class XtestFindChange : public XtestProgramTest {
protected:
    XtestFindChange() : XtestProgramTest("e2e_find_change") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        sys::SetIdleHook(nullptr, nullptr);
    }
};

TEST_F(XtestFindChange, TypeStyleIconsFindTheBoldWordAndEscapeCloses) {
    TextBoxRecord* box = nullptr;
    auto story = [&] { return box ? box->content : kNoHandle; };
    const std::int32_t bold = kFindFirstStyleButton + 1;
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"click into the automatic text box", [&] {
                         CurrentTool = kToolContent;
                         box = FirstAutomaticBox();
                         ASSERT_NE(box, nullptr);
                         const FixedRect& r = box->geometry.box;
                         Click(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
                     },
                     [&] { return CurrentItem == box && CurrentTextBox == box; }});
    steps.push_back({"two words typed", [&] { Type("plain bold"); }, [&] { return StoryText(story()).size() >= 10; }});
    steps.push_back({"the second made bold, Control+Shift+B", [&] {
                         SetStorySelection(story(), 6, 10);
                         Key(XK_b, {XK_Control_L, XK_Shift_L});
                     },
                     [&] {
                         std::int32_t index = 0, start = 0;
                         CharFormatRecord format{};
                         GetCharFormatRecord(GetStoryDocument(story()), FindCharRunAt(story(), 7, &index, &start, true),
                                             &format);
                         return (format.attributes.style & 1) == 1;
                     }});
    steps.push_back({"the caret at the start, Control+F", [&] {
                         SetStorySelection(story(), 0, 0);
                         UpdateInsertionCharFormat(story());
                         Key(XK_f, {XK_Control_L});
                     },
                     [] { return SystemWindow() != 0 && sys::IsWindowVisible(SystemWindow()); }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"opened", nullptr, [this] {
                         KeepScreen("opened.png");
                         return true;
                     }});
    steps.push_back({"Ignore Attributes off by a click", [this] {
                         if (Checked(kIgnoreAttributesBox) != 0) Click(CentreOf(kIgnoreAttributesBox));
                     },
                     [] {
                         return Checked(kIgnoreAttributesBox) == 0 &&
                                sys::IsWindowVisible(sys::GetDialogItem(SystemWindow(), kFindStyleBox));
                     }});
    steps.push_back({"a click on Type Style", [this] {
                         if (Checked(kFindStyleBox) != 1) Click(CentreOf(kFindStyleBox));
                     },
                     [] { return Checked(kFindStyleBox) == 1; }});
    steps.push_back({"Plain set for the plain caret", nullptr, [&] {
                         EXPECT_EQ(StyleState(kFindFirstStyleButton), 1);
                         EXPECT_EQ(StyleState(bold), 0);
                         return true;
                     }});
    steps.push_back({"a click on Bold: either", [this] { Click(CentreOf(bold)); }, [&] { return StyleState(bold) == 2; }});
    steps.push_back({"a moment for the paint", nullptr, After(15)});
    steps.push_back({"Bold either, dotted", nullptr, [this] {
                         KeepScreen("bold_either.png");
                         Keep(Look(), "bold_either_window.png", sys::GetWindowRect(SystemWindow()));
                         return true;
                     }});
    steps.push_back({"another click: set", [this] { Click(CentreOf(bold)); }, [&] { return StyleState(bold) == 1; }});
    steps.push_back({"a moment for the paint", nullptr, After(15)});
    steps.push_back({"Bold set, Plain off", nullptr, [this] {
                         KeepScreen("bold_set.png");
                         EXPECT_EQ(StyleState(kFindFirstStyleButton), 0);
                         return true;
                     }});
    steps.push_back({"a click on Find Next", [this] { Click(CentreOf(kFindNextButton)); },
                     [&] { return SelectionOf(story()) == std::pair<std::int32_t, std::int32_t>{6, 10}; }});
    steps.push_back({"Space on the focused Bold button", [this] {
                         PushCurrentWindow(Window());
                         SetControlFocus(bold, 0);
                         PopCurrentWindow();
                         Key(XK_space);
                     },
                     [&] { return StyleState(bold) == 0 && StyleState(kFindFirstStyleButton) == 1; }});
    steps.push_back({"a moment for the paint", nullptr, After(15)});
    steps.push_back({"Bold clear, Plain on again", nullptr, [this] {
                         KeepScreen("bold_clear.png");
                         return true;
                     }});
    steps.push_back({"Escape", [this] { Key(XK_Escape); }, [] { return Window() == 0; }});
    steps.push_back({"closed, the text as it was", nullptr, [&] {
                         EXPECT_EQ(StoryText(story()), "plain bold");
                         return true;
                     }});
    Play(steps);
}

TEST_F(XtestFindChange, EditUndoTakesBackAWholeChangeAllAndRedoGivesItBack) {
    TextBoxRecord* box = nullptr;
    auto story = [&] { return box ? box->content : kNoHandle; };
    auto field = [](std::int32_t item) { return sys::GetDialogItemText(SystemWindow(), static_cast<std::uint32_t>(item)); };
    auto focus = [](std::int32_t item) {
        PushCurrentWindow(Window());
        SetControlFocus(item, 0);
        PopCurrentWindow();
    };
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"click into the automatic text box", [&] {
                         CurrentTool = kToolContent;
                         box = FirstAutomaticBox();
                         ASSERT_NE(box, nullptr);
                         const FixedRect& r = box->geometry.box;
                         Click(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
                     },
                     [&] { return CurrentItem == box && CurrentTextBox == box; }});
    steps.push_back({"a cat twice", [&] { Type("a cat and a cat"); },
                     [&] { return StoryText(story()) == "a cat and a cat"; }});
    steps.push_back({"the caret at the start, Control+F", [&] {
                         SetStorySelection(story(), 0, 0);
                         Key(XK_f, {XK_Control_L});
                     },
                     [] { return SystemWindow() != 0 && sys::IsWindowVisible(SystemWindow()); }});
    steps.push_back({"Ignore Attributes on by a click", [this] {
                         if (Checked(kIgnoreAttributesBox) != 1) Click(CentreOf(kIgnoreAttributesBox));
                     },
                     [] { return Checked(kIgnoreAttributesBox) == 1; }});
    steps.push_back({"cat typed into Find What", [&] {
                         focus(kFindTextField);
                         Key(XK_a, {XK_Control_L});
                         Type("cat");
                     },
                     [&] { return field(kFindTextField) == "cat"; }});
    steps.push_back({"dog typed into Change To", [&] {
                         focus(kChangeTextField);
                         Key(XK_a, {XK_Control_L});
                         Type("dog");
                     },
                     [&] { return field(kChangeTextField) == "dog"; }});
    steps.push_back({"Return: Find Next selects the first cat", [this] { Key(XK_Return); },
                     [&] { return SelectionOf(story()) == std::pair<std::int32_t, std::int32_t>{2, 5}; }});
    steps.push_back({"a click on Change All", [this] { Click(CentreOf(kChangeAllButton)); },
                     [&] { return StoryText(story()) == "a dog and a dog"; }});
    steps.push_back({"a moment for the message", nullptr, After(20)});
    sys::WindowHandle message = 0;
    steps.push_back({"the count shown", nullptr, [&] {
                         KeepScreen("change_all_count.png");
                         message = sys::GetActiveWindow();
                         EXPECT_NE(message, SystemWindow()) << "the message box is in front";
                         return true;
                     }});
    steps.push_back({"Return closes the message", [this] { Key(XK_Return); },
                     [&] { return !sys::IsWindow(message) || !sys::IsWindowVisible(message); }});
    steps.push_back({"a moment for the paint", nullptr, After(15)});
    steps.push_back({"both changed, Edit > Undo offered", nullptr, [this] {
                         KeepScreen("changed_all.png");
                         EXPECT_EQ(GetUndoMenuText(), "&Undo Typing\tCtrl+Z");
                         CurrentDocument->changeFlags = 0;
                         return true;
                     }});
    // Edit > Undo by the mouse: the Edit menu names the change.
    steps.push_back({"a click on Edit", [this] { Click(BarEntry(1)); }, [] { return OpenMenus() == 1; }});
    steps.push_back({"a moment for the paint", nullptr, After(15)});
    steps.push_back({"the Edit menu offers Undo Typing", nullptr, [this] {
                         KeepScreen("edit_menu_undo.png");
                         return true;
                     }});
    steps.push_back({"a click on Undo Typing", [this] { Click(FirstPopupEntry()); },
                     [&] { return OpenMenus() == 0 && StoryText(story()) == "a cat and a cat"; }});
    steps.push_back({"a moment for the paint", nullptr, After(15)});
    steps.push_back({"both cats back, the document changed", nullptr, [&] {
                         KeepScreen("undone.png");
                         EXPECT_NE(CurrentDocument->changeFlags, 0) << "the document is marked changed";
                         EXPECT_EQ(GetUndoMenuText(), "&Redo Typing\tCtrl+Z");
                         EXPECT_EQ(SelectionOf(story()), (std::pair<std::int32_t, std::int32_t>{2, 5}))
                             << "the first match selected again";
                         return true;
                     }});
    steps.push_back({"Edit > Redo Typing", [this] { Click(BarEntry(1)); }, [] { return OpenMenus() == 1; }});
    steps.push_back({"a moment for the paint", nullptr, After(15)});
    steps.push_back({"a click on Redo Typing", [this] { Click(FirstPopupEntry()); },
                     [&] { return OpenMenus() == 0 && StoryText(story()) == "a dog and a dog"; }});
    steps.push_back({"a moment for the paint", nullptr, After(15)});
    steps.push_back({"redone", nullptr, [this] {
                         KeepScreen("redone.png");
                         return true;
                     }});
    steps.push_back({"a click on the window's caption", [this] {
                         const sys::Rect r = sys::GetWindowRect(SystemWindow());
                         Click({(r.left + r.right) / 2, r.top + 4});
                     },
                     [] { return sys::GetActiveWindow() == SystemWindow(); }});
    steps.push_back({"Escape", [this] { Key(XK_Escape); }, [] { return Window() == 0; }});
    Play(steps);
}

}  // namespace
}  // namespace e2e

// A person works the Character Attributes dialog of the real program by the
// keyboard on an X server of its own (Xvfb, SDL backend, XTEST input):
// typed text, its first word made bold, all of it selected, Control+Shift+D
// opens the dialog with Bold and Plain mixed; a size and a baseline shift
// are typed, Apply sets them and leaves Bold mixed, Space on Bold makes it
// bold everywhere, Control+Shift+Z takes that back, and OK keeps the rest.
// Each stage is kept as a picture (test output folder
// e2e_character_attributes). Skipped where Xvfb is missing.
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
#include "shell/frame_window.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "text_steps.h"
#include "typography/character_dialog.h"
#include "ui/menu_utilities.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

using Step = XtestStep;

constexpr Fixed Pt(int points) { return IntToFixed(points); }

sys::WindowHandle ActiveDialog() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) ? active : 0;
}

std::function<bool()> After(int ticks) {
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

std::uint32_t FocusedItem() {
    sys::WindowHandle w = sys::GetFocusWindow();
    for (int up = 0; w && up < 2; up++, w = sys::GetParentWindow(w))
        if (sys::GetWindowId(w) >= 1 && sys::GetWindowId(w) < 100) return sys::GetWindowId(w);
    return 0;
}

std::string AlertText() {
    const sys::WindowHandle d = ActiveDialog();
    return d ? sys::GetDialogItemText(d, sys::kIdStatic) : "";
}

sys::Point MiddleOf(sys::WindowHandle w) {
    const sys::Rect r = sys::GetWindowRect(w);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::intptr_t CheckOf(std::uint32_t item) {
    return sys::SendDialogItemMessage(ActiveDialog(), item, sys::kButtonGetCheck, 0, 0);
}

CharAttributeSet At(Handle story, std::int32_t offset) {
    std::int32_t index = 0, start = 0;
    CharFormatRecord format{};
    GetCharFormatRecord(GetStoryDocument(story), FindCharRunAt(story, offset, &index, &start, true), &format);
    return format.attributes;
}

class XtestCharacterAttributes : public XtestProgramTest {
protected:
    XtestCharacterAttributes() : XtestProgramTest("e2e_character_attributes") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        sys::SetIdleHook(nullptr, nullptr);
    }
    // Tab, a moment for it to arrive, again, until the item has the focus.
    Step TabTo(std::uint32_t item) {
        auto wait = std::make_shared<int>(0);
        return {"Tab to item " + std::to_string(item), nullptr, [this, item, wait] {
                    if (FocusedItem() == item) return true;
                    if (--*wait <= 0) {
                        Key(XK_Tab);
                        *wait = 8;
                    }
                    return false;
                }};
    }
};

TEST_F(XtestCharacterAttributes, AMixedSelectionIsEditedByTheKeyboard) {
    TextBoxRecord* box = nullptr;
    auto story = [&] { return box ? box->content : kNoHandle; };
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"click into the automatic text box", [&] {
                         CurrentTool = kToolContent;
                         box = FirstAutomaticBox();
                         ASSERT_NE(box, nullptr);
                         const FixedRect& r = box->geometry.box;
                         Click(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
                     },
                     [&] { return CurrentItem == box && CurrentTextBox == box; }});
    steps.push_back({"two words typed", [&] { Type("Bold plain"); }, [&] { return StoryText(story()).size() >= 10; }});
    steps.push_back({"the first made bold, Control+Shift+B", [&] {
                         SetStorySelection(story(), 0, 4);
                         Key(XK_b, {XK_Control_L, XK_Shift_L});
                     },
                     [&] { return (At(story(), 0).style & 1) == 1; }});
    steps.push_back({"all selected, Control+Shift+D", [&] {
                         SetStorySelection(story(), 0, 10);
                         CurrentDocument->changeFlags = 0;
                         Key(XK_d, {XK_Control_L, XK_Shift_L});
                     },
                     [] { return IsActiveDialogTitled("Character Attributes"); }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"Bold and Plain mixed", nullptr, [this] {
                         KeepScreen("mixed.png");
                         EXPECT_EQ(CheckOf(14), sys::kCheckIndeterminate);
                         EXPECT_EQ(CheckOf(13), sys::kCheckIndeterminate);
                         EXPECT_EQ(sys::GetDialogItemText(ActiveDialog(), 33), "Track A&mount:");
                         return true;
                     }});
    steps.push_back({"Alt+Z: 18 typed as the size", [this] {
                         Key(XK_z, {XK_Alt_L});
                         Key(XK_a, {XK_Control_L});
                         Type("18");
                     },
                     [] { return FocusedItem() == 6; }});
    steps.push_back(TabTo(12));
    steps.push_back({"4 typed as the baseline shift", [this] {
                         Key(XK_a, {XK_Control_L});
                         Type("4");
                     }, After(5)});
    steps.push_back(TabTo(3));
    steps.push_back({"Space on Apply", [this] { Key(XK_space); }, [&] { return At(story(), 6).size == Pt(18); }});
    steps.push_back({"a moment for the paint", nullptr, After(15)});
    steps.push_back({"applied: the size and shift set, Bold still each word's", nullptr, [&] {
                         KeepScreen("applied.png");
                         EXPECT_NEAR(GetSelectionBaselineShift(story()), Pt(4), 0x100);
                         EXPECT_EQ(At(story(), 0).style & 1, 1);
                         EXPECT_EQ(At(story(), 6).style & 1, 0);
                         EXPECT_NE(CurrentDocument->changeFlags, 0) << "marked changed";
                         return true;
                     }});
    steps.push_back(TabTo(14));
    steps.push_back({"Space on Bold", [this] { Key(XK_space); }, [] { return CheckOf(14) == sys::kCheckChecked; }});
    steps.push_back(TabTo(3));
    steps.push_back({"Space on Apply", [this] { Key(XK_space); }, [&] { return (At(story(), 6).style & 1) == 1; }});
    steps.push_back({"a moment for the paint", nullptr, After(15)});
    steps.push_back({"all bold", nullptr, [this] {
                         KeepScreen("bold.png");
                         EXPECT_EQ(CheckOf(14), sys::kCheckChecked);
                         return true;
                     }});
    steps.push_back({"Control+Shift+Z", [this] { Key(XK_z, {XK_Control_L, XK_Shift_L}); },
                     [&] { return (At(story(), 6).style & 1) == 0; }});
    steps.push_back({"a moment for the paint", nullptr, After(15)});
    steps.push_back({"the values from before that Apply", nullptr, [&] {
                         KeepScreen("undo_toggle.png");
                         EXPECT_EQ(CheckOf(14), sys::kCheckIndeterminate);
                         EXPECT_EQ(At(story(), 6).size, Pt(18)) << "the first Apply stays";
                         return true;
                     }});
    steps.push_back({"Alt+Z back to the size", [this] { Key(XK_z, {XK_Alt_L}); }, [] { return FocusedItem() == 6; }});
    steps.push_back({"Return: OK", [this] { Key(XK_Return); },
                     [] { return !IsActiveDialogTitled("Character Attributes"); }});
    steps.push_back({"a moment for the paint", nullptr, After(15)});
    steps.push_back({"the text keeps the size and shift, each word its Bold", nullptr, [&] {
                         KeepScreen("closed.png");
                         EXPECT_EQ(At(story(), 0).size, Pt(18));
                         EXPECT_NEAR(GetSelectionBaselineShift(story()), Pt(4), 0x100);
                         EXPECT_EQ(At(story(), 0).style & 1, 1);
                         EXPECT_EQ(At(story(), 6).style & 1, 0);
                         return true;
                     }});
    Play(steps);
}

// A font name no installed font has is refused as the Font field is left
// by Tab, and the focus stays there; with continuous apply on (Alt+A), the
// Down key in the Size field, and a click on a row of its list, change the
// text's size at once.
TEST_F(XtestCharacterAttributes, AnUnknownFontIsRefusedOnLeavingAndSizeRowsApplyAtOnce) {
    TextBoxRecord* box = nullptr;
    auto story = [&] { return box ? box->content : kNoHandle; };
    // The Size rows, once the program has its menus.
    auto sizeRow = [](std::size_t i) {
        const std::vector<std::pair<std::string, Fixed>> rows = StyleMenuRows(kSizeOtherCommand);
        return i < rows.size() ? rows[i].second : Fixed{-1};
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
    steps.push_back({"words typed", [&] { Type("Some words"); }, [&] { return StoryText(story()).size() >= 10; }});
    steps.push_back({"all selected, Control+Shift+D", [&] {
                         SetStorySelection(story(), 0, 10);
                         Key(XK_d, {XK_Control_L, XK_Shift_L});
                     },
                     [] { return IsActiveDialogTitled("Character Attributes"); }});
    steps.push_back({"Alt+F: a font name typed", [this] {
                         Key(XK_f, {XK_Alt_L});
                         Key(XK_a, {XK_Control_L});
                         Type("Nofont");
                     },
                     [] { return FocusedItem() == 4; }});
    steps.push_back({"Tab: refused", [this] { Key(XK_Tab); },
                     [] { return AlertText() == "This font does not exist."; }});
    steps.push_back({"the message", [this] { KeepScreen("unknown_font.png"); }, After(5)});
    steps.push_back({"Return closes the message, the focus stays", [this] { Key(XK_Return); },
                     [] { return IsActiveDialogTitled("Character Attributes") && FocusedItem() == 4; }});
    steps.push_back({"the name taken out", [this] {
                         Key(XK_a, {XK_Control_L});
                         Key(XK_BackSpace);
                     }, After(5)});
    steps.push_back({"Alt+A: continuous apply", [this] { Key(XK_a, {XK_Alt_L}); }, After(10)});
    // The text's 12 points show as their row of the list: Down takes the next.
    steps.push_back({"Alt+Z, then Down: the size row after 12", [this] {
                         Key(XK_z, {XK_Alt_L});
                         Key(XK_Down);
                     },
                     [&] { return At(story(), 0).size == sizeRow(4); }});
    steps.push_back({"a moment for the paint", nullptr, After(15)});
    steps.push_back({"applied without Apply", [this] { KeepScreen("size_row_by_key.png"); }, After(1)});
    steps.push_back({"the Size list opened by a click on its arrow", [this] {
                         const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(ActiveDialog(), 6));
                         Click({r.right - 6, (r.top + r.bottom) / 2});
                     }, After(10)});
    steps.push_back({"the list", [this] { KeepScreen("size_list.png"); }, After(2)});
    steps.push_back({"a click on the third row of the list", [this] {
                         const sys::WindowHandle combo = sys::GetDialogItem(ActiveDialog(), 6);
                         const sys::Rect r = sys::GetWindowRect(combo);
                         const int row = static_cast<int>(sys::SendWindowMessage(combo, sys::kComboGetItemHeight, 0, 0));
                         // The list opens scrolled to show the chosen row.
                         const int shown = 2 - static_cast<int>(sys::SendWindowMessage(combo, sys::kComboGetTopIndex, 0, 0));
                         ASSERT_GE(shown, 0);
                         Click({r.left + 12, r.bottom + 2 + row * shown + row / 2});
                     },
                     [&] { return At(story(), 0).size == sizeRow(2); }});
    steps.push_back({"Escape: Cancel takes it all back", [this] { Key(XK_Escape); },
                     [&] { return !IsActiveDialogTitled("Character Attributes") && At(story(), 0).size == IntToFixed(12); }});
    steps.push_back({"a moment for the paint", nullptr, After(15)});
    steps.push_back({"closed", [this] { KeepScreen("size_cancelled.png"); }, After(1)});
    Play(steps);
}

}  // namespace
}  // namespace e2e

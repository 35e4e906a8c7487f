// A person opens Style > Leading... of the real program over typed text on
// an X server of its own (Xvfb, SDL backend, XTEST input): the Paragraph
// Attributes dialog opens on its Formats page with the leading field
// focused, a typed "+2" is applied to the paragraph as an incremental
// leading, Control+Shift+Z shows the values from before that Apply, Cancel
// takes every Apply back in one step (continuous apply's changes among
// them), and Rules... and Tabs... show their pages; paragraphs that differ
// keep their own values through OK. Each stage is kept as a picture (test output folder
// e2e_paragraph_attributes). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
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
#include "platform/memory.h"
#include "text/story.h"
#include "text/style_records.h"
#include "text/text_attributes.h"
#include "text_steps.h"
#include "typography/paragraph_dialog.h"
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

constexpr Fixed Pt(int points) { return IntToFixed(points); }

sys::WindowHandle ActiveDialog() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) ? active : 0;
}

std::function<bool()> After(int ticks) {
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

// The item id of the control that holds the keyboard focus, or of the
// control whose edit part holds it.
std::uint32_t FocusedItem() {
    sys::WindowHandle w = sys::GetFocusWindow();
    for (int up = 0; w && up < 2; up++, w = sys::GetParentWindow(w))
        if (sys::GetWindowId(w) >= 1 && sys::GetWindowId(w) < 100) return sys::GetWindowId(w);
    return 0;
}

// The visible page of the dialog that shows a control with this label.
bool PageShowsLabel(const char* label) {
    const sys::WindowHandle dialog = ActiveDialog();
    if (!dialog) return false;
    std::function<bool(sys::WindowHandle)> search = [&](sys::WindowHandle parent) {
        for (sys::WindowHandle child : sys::GetChildWindows(parent))
            if ((sys::IsWindowVisible(child) && sys::GetWindowText(child) == label) || search(child)) return true;
        return false;
    };
    return search(dialog);
}

// An item of the page shown; a second item tells the pages apart.
sys::WindowHandle PageItem(std::uint32_t item, std::uint32_t alsoThere) {
    const sys::WindowHandle dialog = ActiveDialog();
    if (!dialog) return 0;
    for (sys::WindowHandle page : sys::GetChildWindows(dialog))
        if (sys::IsWindowVisible(page) && sys::GetDialogItem(page, item) && sys::GetDialogItem(page, alsoThere))
            return sys::GetDialogItem(page, item);
    return 0;
}
// The Formats page's Left Indent field (its label is item 30).
sys::WindowHandle LeftIndentField() { return PageItem(4, 30); }
sys::Point Middle(sys::WindowHandle w) {
    const sys::Rect r = sys::GetWindowRect(w);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class XtestParagraphAttributes : public XtestProgramTest {
protected:
    XtestParagraphAttributes() : XtestProgramTest("e2e_paragraph_attributes") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        sys::SetIdleHook(nullptr, nullptr);
    }
    void ClickItem(std::uint32_t item) {
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(ActiveDialog(), item));
        Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
};

TEST_F(XtestParagraphAttributes, LeadingIsAppliedTakenBackAndCancelled) {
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
    steps.push_back({"two paragraphs", [&] { Type("One\rTwo"); }, [&] { return StoryText(story()).size() >= 7; }});
    steps.push_back({"Style > Leading...", [&] {
                         EXPECT_EQ(GetParaAttribute(story(), 29, nullptr), 0) << "auto leading";
                         CurrentDocument->changeFlags = 0;
                         sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 314, 0);
                     },
                     [] { return IsActiveDialogTitled("Paragraph Attributes"); }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the Formats page, the leading focused", nullptr, [this] {
                         KeepScreen("formats.png");
                         EXPECT_TRUE(PageShowsLabel("Left &Indent:"));
                         EXPECT_EQ(FocusedItem(), 7u);
                         return true;
                     }});
    steps.push_back({"+2 typed over the leading", [this] {
                         Key(XK_a, {XK_Control_L});
                         Key(XK_KP_Add);
                         Type("2");
                         Key(XK_Tab);
                     }, After(10)});
    steps.push_back({"Apply", [this] { ClickItem(3); },
                     [&] { return GetParaAttribute(story(), 29, nullptr) == Pt(2); }});
    steps.push_back({"the paragraph's leading is 2 points more", nullptr, [&] {
                         EXPECT_EQ(GetParaAttribute(story(), 3, nullptr), 1) << "incremental";
                         EXPECT_NE(CurrentDocument->changeFlags, 0) << "marked changed";
                         EXPECT_EQ(FocusedItem(), 7u) << "the refresh after Apply focuses the leading again";
                         KeepScreen("applied.png");
                         return true;
                     }});
    steps.push_back({"Control+Shift+Z", [this] { Key(XK_z, {XK_Control_L, XK_Shift_L}); }, After(15)});
    steps.push_back({"the values from before the Apply", nullptr, [&] {
                         KeepScreen("undo_toggle.png");
                         EXPECT_EQ(GetParaAttribute(story(), 29, nullptr), 0) << "the text follows the toggle";
                         EXPECT_EQ(FocusedItem(), 7u) << "and the leading keeps the focus";
                         return true;
                     }});
    steps.push_back({"Control+Shift+Z again", [this] { Key(XK_z, {XK_Control_L, XK_Shift_L}); },
                     [&] { return GetParaAttribute(story(), 29, nullptr) == Pt(2); }});
    steps.push_back({"Style > Rules... shows the Rules page", [] {
                         sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 317, 0);
                     },
                     [] { return PageShowsLabel("Rule &Above"); }});
    steps.push_back({"a moment for the paint", nullptr, After(15)});
    steps.push_back({"the Rules page", nullptr, [this] {
                         KeepScreen("rules.png");
                         return true;
                     }});
    // Rule Above is item 4, its Style pop-up item 10 (Rule Below's 26 and 32).
    steps.push_back({"Rule Above turned on", [this] { Click(Middle(PageItem(4, 26))); },
                     [] { return sys::IsWindowEnabled(PageItem(10, 32)); }});
    steps.push_back({"its Style pop-up opened", [this] { Click(Middle(PageItem(10, 32))); }, After(15)});
    steps.push_back({"the line samples", nullptr, [this] {
                         KeepScreen("rule_styles.png");
                         return true;
                     }});
    steps.push_back({"Down twice moves past the first row", [this] {
                         Key(XK_Down);
                         Key(XK_Down);
                     }, After(10)});
    steps.push_back({"the row the keys reached is framed", nullptr, [this] {
                         KeepScreen("rule_styles_down.png");
                         return true;
                     }});
    // A letter typed in the dropped rows goes to the line style starting
    // with it (one whose letter no other style has); Return chooses it.
    auto styleRows = std::make_shared<std::vector<std::string>>();
    auto wanted = std::make_shared<std::int32_t>(-1);
    auto inPage = [](const std::function<void()>& then) {
        const sys::WindowHandle popup = PageItem(10, 32);
        ASSERT_NE(popup, 0u);
        ASSERT_EQ(PushCurrentWindow(FindWindowIdForSystemWindow(sys::GetParentWindow(popup))), kFrameworkOk);
        then();
        PopCurrentWindow();
    };
    steps.push_back({"a letter of one line style typed", [=, this] {
                         inPage([&] {
                             std::int32_t count = 0;
                             GetListRowCount(10, &count);
                             for (std::int32_t row = 0; row < count; row++) {
                                 char text[256] = {};
                                 GetListRowDisplayText(10, row, text);
                                 styleRows->push_back(text);
                             }
                         });
                         auto letter = [](const std::string& t) { return t.empty() ? 0 : std::tolower(static_cast<unsigned char>(t[0])); };
                         for (std::size_t r = styleRows->size(); r-- > 1 && *wanted < 0;) {
                             int same = 0;
                             for (const std::string& other : *styleRows) same += letter(other) == letter((*styleRows)[r]);
                             if (same == 1 && std::isalpha(letter((*styleRows)[r]))) *wanted = static_cast<std::int32_t>(r);
                         }
                         ASSERT_GE(*wanted, 0) << "a line style of a letter of its own";
                         const char typed[2] = {static_cast<char>(letter((*styleRows)[static_cast<std::size_t>(*wanted)])), 0};
                         Key(XStringToKeysym(typed));
                     }, After(10)});
    steps.push_back({"the typed letter's row is framed", nullptr, [this] {
                         KeepScreen("rule_styles_typed.png");
                         return true;
                     }});
    steps.push_back({"Return chooses it", [this] { Key(XK_Return); }, After(10)});
    steps.push_back({"the Style pop-up shows it", nullptr, [=] {
                         std::int32_t row = -2;
                         inPage([&] { GetListSelection(10, &row); });
                         EXPECT_EQ(row, *wanted);
                         return true;
                     }});
    steps.push_back({"Style > Tabs... shows the Tabs page", [] {
                         sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 316, 0);
                     },
                     [] { return PageShowsLabel("&Clear All"); }});
    steps.push_back({"a moment for the paint", nullptr, After(15)});
    steps.push_back({"the Tabs page", nullptr, [this] {
                         KeepScreen("tabs.png");
                         return true;
                     }});
    steps.push_back({"Alt held", [this] {
                         XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Alt_L), True, CurrentTime);
                         XSync(x_, False);
                     }, After(5)});
    steps.push_back({"a click on Apply: continuous apply", [this] { ClickItem(3); }, [] { return IsContinuousApplyOn(); }});
    steps.push_back({"Alt let go", [this] {
                         XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Alt_L), False, CurrentTime);
                         XSync(x_, False);
                     }, After(5)});
    steps.push_back({"Style > Formats...", [] {
                         sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 315, 0);
                     },
                     [] { return PageShowsLabel("Left &Indent:"); }});
    steps.push_back({"a left indent typed and left", [this] {
                         const sys::WindowHandle field = LeftIndentField();
                         ASSERT_NE(field, 0u);
                         const sys::Rect r = sys::GetWindowRect(field);
                         Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                         Key(XK_a, {XK_Control_L});
                         Type("10");
                         Key(XK_Tab);
                     },
                     [&] { return GetParaAttribute(story(), 26, nullptr) > 0; }});
    steps.push_back({"the text changed without Apply", nullptr, [this] {
                         const sys::WindowHandle apply = sys::GetDialogItem(ActiveDialog(), 3);
                         EXPECT_TRUE(sys::SendWindowMessage(apply, sys::kButtonGetState, 0) & sys::kButtonStatePushed)
                             << "Apply stays pressed while continuous apply is on";
                         KeepScreen("continuous.png");
                         return true;
                     }});
    steps.push_back({"Cancel", [this] { ClickItem(2); }, [] { return !IsActiveDialogTitled("Paragraph Attributes"); }});
    steps.push_back({"every Apply is taken back", nullptr, [&] {
                         EXPECT_EQ(GetParaAttribute(story(), 29, nullptr), 0);
                         EXPECT_EQ(GetParaAttribute(story(), 3, nullptr), 0);
                         EXPECT_EQ(GetParaAttribute(story(), 26, nullptr), 0) << "the continuous change too";
                         KeepScreen("cancelled.png");
                         return true;
                     }});
    Play(steps);
}

// Paragraphs that differ open as mixed; OK without touching those values
// leaves each paragraph its own (an empty drop cap count among them), while
// a value typed is set on all.
TEST_F(XtestParagraphAttributes, MixedValuesStayEachParagraphsOwn) {
    TextBoxRecord* box = nullptr;
    auto story = [&] { return box ? box->content : kNoHandle; };
    auto alignmentAt = [&](std::int32_t offset) {
        SetStorySelection(story(), offset, offset);
        return GetParaAttribute(story(), 18, nullptr);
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
    steps.push_back({"two paragraphs", [&] { Type("One\rTwo"); }, [&] { return StoryText(story()).size() >= 7; }});
    steps.push_back({"the second centred", [] {
                         sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 1102, 0);
                     },
                     [&] { return GetParaAttribute(story(), 18, nullptr) == 1; }});
    steps.push_back({"drop caps of 1 and 2 characters", [&] {
                         SetStorySelection(story(), 0, 0);
                         SetParaAttribute(story(), 20, 1, nullptr);
                         SetParaAttribute(story(), 19, 3, nullptr);
                         SetStorySelection(story(), 5, 5);
                         SetParaAttribute(story(), 20, 2, nullptr);
                         SetParaAttribute(story(), 19, 3, nullptr);
                     },
                     [&] { return GetParaAttribute(story(), 20, nullptr) == 2; }});
    steps.push_back({"both selected, Style > Formats...", [&] {
                         SetStorySelection(story(), 0, 7);
                         sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 315, 0);
                     },
                     [] { return IsActiveDialogTitled("Paragraph Attributes"); }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"Mixed Alignments shown (the picture)", nullptr, [this] {
                         KeepScreen("mixed.png");
                         return true;
                     }});
    steps.push_back({"a space before typed", [this] {
                         Click(Middle(PageItem(8, 30)));
                         Key(XK_a, {XK_Control_L});
                         Type("3");
                     }, After(5)});
    steps.push_back({"OK", [this] { ClickItem(1); }, [] { return !IsActiveDialogTitled("Paragraph Attributes"); }});
    steps.push_back({"each keeps its alignment, both get the space", nullptr, [&] {
                         EXPECT_EQ(GetParaAttribute(story(), 30, nullptr) != kMixedValue, true) << "one space for both";
                         EXPECT_GT(GetParaAttribute(story(), 30, nullptr), 0);
                         EXPECT_EQ(alignmentAt(0), 0);
                         EXPECT_EQ(alignmentAt(5), 1);
                         // The empty character count of drop caps already on was no error.
                         EXPECT_EQ(GetParaAttribute(story(), 20, nullptr), 2);
                         SetStorySelection(story(), 0, 0);
                         EXPECT_EQ(GetParaAttribute(story(), 20, nullptr), 1);
                         return true;
                     }});
    Play(steps);
}


// Paragraphs of two H&Js open with "Mixed H&Js"; a row chosen by the keyboard
// and the mixed row chosen again leave each paragraph its own H&J at OK.
TEST_F(XtestParagraphAttributes, TheMixedRowChosenAgainKeepsEachParagraphsHj) {
    TextBoxRecord* box = nullptr;
    auto story = [&] { return box ? box->content : kNoHandle; };
    auto hjAt = [&](std::int32_t offset) {
        SetStorySelection(story(), offset, offset);
        return GetParaAttribute(story(), 24, nullptr);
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
    steps.push_back({"two paragraphs", [&] { Type("One\rTwo"); }, [&] { return StoryText(story()).size() >= 7; }});
    steps.push_back({"a second H&J for the second paragraph", [&] {
                         Handle& list = CurrentDocument->hjList;
                         ASSERT_EQ(GetHandleSize(list), kHJBytes);
                         HJRecord tight = DerefHandleAs<HJRecord>(list)[0];
                         std::memset(tight.name, 0, sizeof tight.name);
                         std::strcpy(tight.name, "Tight");
                         ASSERT_TRUE(ResizeHandle(list, 2 * kHJBytes));
                         DerefHandleAs<HJRecord>(list)[1] = tight;
                         SetStorySelection(story(), 5, 5);
                         SetParaAttribute(story(), 24, 1, nullptr);
                         SetStorySelection(story(), 0, 7);
                         sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 315, 0);
                     },
                     [] { return IsActiveDialogTitled("Paragraph Attributes"); }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    // Continuous apply (program-wide, perhaps left on) would apply the row at once.
    steps.push_back({"Alt held", [this] {
                         XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Alt_L), True, CurrentTime);
                         XSync(x_, False);
                     }, After(5)});
    steps.push_back({"Alt+Apply while continuous apply is on", [this] {
                         if (IsContinuousApplyOn()) ClickItem(3);
                     }, [] { return !IsContinuousApplyOn(); }});
    steps.push_back({"Alt let go", [this] {
                         XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, XK_Alt_L), False, CurrentTime);
                         XSync(x_, False);
                     }, After(5)});
    // The Formats page's H&J pop-up (23), told apart by its Left Indent label (30).
    auto hjRow = [] {
        const sys::WindowHandle popup = PageItem(23, 30);
        std::int32_t row = -2;
        if (!popup || PushCurrentWindow(FindWindowIdForSystemWindow(sys::GetParentWindow(popup))) != kFrameworkOk) return row;
        GetListSelection(23, &row);
        PopCurrentWindow();
        return row;
    };
    steps.push_back({"Alt+H, then Down: a row of its own", [&] {
                         EXPECT_EQ(hjRow(), 0) << "Mixed H&Js";
                         Key(XK_h, {XK_Alt_L});
                         Key(XK_Down);
                     }, [&] { return hjRow() == 1; }});
    steps.push_back({"Home: the mixed row again", [this] { Key(XK_Home); }, [&] { return hjRow() == 0; }});
    steps.push_back({"OK", [this] { ClickItem(1); }, [] { return !IsActiveDialogTitled("Paragraph Attributes"); }});
    steps.push_back({"each paragraph keeps its H&J", nullptr, [&] {
                         EXPECT_EQ(hjAt(0), 0);
                         EXPECT_EQ(hjAt(5), 1);
                         return true;
                     }});
    Play(steps);
}


// The Formats page by the keyboard alone: its check boxes by their letters
// (Drop Caps showing 1 character and 3 lines, Keep Lines Together, then
// "Start:" by its letter showing 2 and 2), the alignment pop-up by Down, Space Before
// typed, and Return for OK: the paragraph takes them all and the document
// is marked changed.
TEST_F(XtestParagraphAttributes, TheFormatsPageByTheKeyboardAlone) {
    TextBoxRecord* box = nullptr;
    auto story = [&] { return box ? box->content : kNoHandle; };
    auto text = [](std::uint32_t item) {
        const sys::WindowHandle w = PageItem(item, 30);
        return w ? sys::GetWindowText(w) : std::string("no field");
    };
    auto checked = [](std::uint32_t item) {
        const sys::WindowHandle w = PageItem(item, 30);
        return w ? static_cast<int>(sys::SendWindowMessage(w, sys::kButtonGetCheck, 0, 0)) : -1;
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
    steps.push_back({"a paragraph", [&] { Type("One two"); }, [&] { return StoryText(story()).size() >= 7; }});
    steps.push_back({"Style > Formats...", [&] {
                         CurrentDocument->changeFlags = 0;
                         sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 315, 0);
                     },
                     [] { return IsActiveDialogTitled("Paragraph Attributes"); }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"Alt+D: drop caps", [this] { Key(XK_d, {XK_Alt_L}); }, [&] { return checked(15) == 1; }});
    steps.push_back({"1 character and 3 lines", nullptr, [&] {
                         EXPECT_EQ(text(10), "1");
                         EXPECT_EQ(text(11), "3");
                         return true;
                     }});
    steps.push_back({"Alt+T: keep lines together", [this] { Key(XK_t, {XK_Alt_L}); }, [&] { return checked(17) == 1; }});
    steps.push_back({"Alt+S: Start:", [this] { Key(XK_s, {XK_Alt_L}); }, [&] { return checked(19) == 1; }});
    steps.push_back({"2 and 2", nullptr, [&] {
                         EXPECT_EQ(checked(18), 0);
                         EXPECT_EQ(text(12), "2");
                         EXPECT_EQ(text(13), "2");
                         return true;
                     }});
    steps.push_back({"Alt+K and Alt+G", [this] {
                         Key(XK_k, {XK_Alt_L});
                         Key(XK_g, {XK_Alt_L});
                     }, [&] { return checked(16) == 1 && checked(14) == 1; }});
    steps.push_back({"Alt+M, Down: Centered", [this] {
                         Key(XK_m, {XK_Alt_L});
                         Key(XK_Down);
                     }, After(5)});
    steps.push_back({"Alt+B: 6pt before", [this] {
                         Key(XK_b, {XK_Alt_L});
                         Type("6pt");
                     }, [&] { return text(8) == "6pt"; }});
    steps.push_back({"the page set by the keyboard", nullptr, [this] {
                         KeepScreen("formats_keyboard.png");
                         return true;
                     }});
    steps.push_back({"Return: OK", [this] { Key(XK_Return); }, [] { return !IsActiveDialogTitled("Paragraph Attributes"); }});
    steps.push_back({"the paragraph has them", nullptr, [&] {
                         SetStorySelection(story(), 0, 0);
                         EXPECT_EQ(GetParaAttribute(story(), 20, nullptr), 1) << "drop cap characters";
                         EXPECT_EQ(GetParaAttribute(story(), 19, nullptr), 3) << "drop cap lines";
                         EXPECT_EQ(GetParaAttribute(story(), 4, nullptr), 1) << "keep together";
                         EXPECT_EQ(GetParaAttribute(story(), 5, nullptr), 0) << "start and end counts";
                         EXPECT_EQ(GetParaAttribute(story(), 21, nullptr), 2);
                         EXPECT_EQ(GetParaAttribute(story(), 22, nullptr), 2);
                         EXPECT_EQ(GetParaAttribute(story(), 1, nullptr), 1) << "keep with next";
                         EXPECT_EQ(GetParaAttribute(story(), 2, nullptr), 1) << "lock to grid";
                         EXPECT_EQ(GetParaAttribute(story(), 18, nullptr), 1) << "centred";
                         EXPECT_EQ(GetParaAttribute(story(), 30, nullptr), Pt(6)) << "space before";
                         EXPECT_NE(CurrentDocument->changeFlags, 0) << "marked changed";
                         return true;
                     }});
    Play(steps);
}

}  // namespace
}  // namespace e2e

// A person works Edit > Style Sheets of the real program on an X server of
// its own (Xvfb) with the SDL backend and XTEST input: the dialog lists the
// document's style sheets with their description, the Show pop-up filters
// them, New makes a character style sheet, Delete takes it away again and
// Save marks the document changed. Each stage is kept as a picture (test
// output folder e2e_style_sheets). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editing/colour_cycling.h"
#include "geometry/stroke/dash_stripe.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/item.h"
#include "model/selection.h"
#include "page_points.h"
#include "text/story.h"
#include "text/style_records.h"
#include "typography/paragraph_dialog.h"
#include "typography/style_edit.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "system/menu/menu_tracking.h"
#include "shell/frame_window.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "ui/control_handlers.h"
#include "xtest_session.h"

// X's headers last: their macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace e2e {
namespace {

using Step = XtestStep;

sys::WindowHandle ActiveDialog() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) ? active : 0;
}

class XtestStyleSheets : public XtestProgramTest {
protected:
    XtestStyleSheets() : XtestProgramTest("e2e_style_sheets") {}
    void SetUp() override {
        XtestProgramTest::SetUp();
        sys::SetIdleHook(nullptr, nullptr);
    }
    // A click in the middle of an item of the active dialog.
    void ClickItem(std::uint32_t item) {
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(ActiveDialog(), item));
        Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
};

bool StyleSheetsShown() {
    const sys::WindowHandle dialog = ActiveDialog();
    return dialog && sys::GetWindowText(dialog).rfind("Style Sheets for ", 0) == 0;
}

std::function<bool()> After(int ticks) {
    auto left = std::make_shared<int>(ticks);
    return [left] { return --*left <= 0; };
}

TEST_F(XtestStyleSheets, TheDialogListsFiltersAndSaves) {
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Edit > Style Sheets", [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 218, 0); },
                     StyleSheetsShown});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the dialog", nullptr, [this] {
                         KeepScreen("style_sheets.png");
                         return true;
                     }});
    steps.push_back({"a click on the character Normal", [this] {
                         const sys::WindowHandle list = sys::GetDialogItem(ActiveDialog(), 9);
                         const sys::Rect r = sys::GetWindowRect(list);
                         Click({r.left + 40, r.top + 8 + 16});
                     }, After(10)});
    steps.push_back({"its description", nullptr, [this] {
                         KeepScreen("character_normal.png");
                         return true;
                     }});
    steps.push_back({"a click on New", [this] { ClickItem(3); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"the New menu", nullptr, [this] {
                         KeepScreen("new_menu.png");
                         return true;
                     }});
    steps.push_back({"Down", [this] { Key(XK_Down); }, After(5)});
    steps.push_back({"Down to Character...", [this] { Key(XK_Down); }, After(5)});
    steps.push_back({"Return opens the editor", [this] { Key(XK_Return); },
                     [] { return IsActiveDialogTitled("Edit Character Style Sheet"); }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the editor", nullptr, [this] {
                         KeepScreen("edit_character_style.png");
                         return true;
                     }});
    steps.push_back({"a name", [this] {
                         Key(XK_a, {XK_Control_L});
                         Type("Emphasis");
                     }, After(10)});
    steps.push_back({"Tab to the key field", [this] { Key(XK_Tab); }, After(5)});
    steps.push_back({"F1 alone is refused", [this] { Key(XK_F1); }, After(5)});
    steps.push_back({"Shift+F5", [this] { Key(XK_F5, {XK_Shift_L}); }, [] {
                         const sys::WindowHandle d = ActiveDialog();
                         return d && sys::GetWindowText(sys::GetDialogItem(d, 7)) == "Shift+F5";
                     }});
    steps.push_back({"the named style sheet", nullptr, [this] {
                         KeepScreen("edit_character_named.png");
                         return true;
                     }});
    // The undo toggle shows the opening values; a change made there is
    // stored at the next toggle, and OK then stores in the same place.
    steps.push_back({"Ctrl+Shift+Z shows the opening values", [this] { Key(XK_z, {XK_Control_L, XK_Shift_L}); }, [] {
                         const sys::WindowHandle d = ActiveDialog();
                         return d && sys::GetWindowText(sys::GetDialogItem(d, 5)) == "New Style Sheet";
                     }});
    steps.push_back({"F6 there", [this] { Key(XK_F6); }, After(5)});
    steps.push_back({"Ctrl+Shift+Z stores and shows the opening values", [this] { Key(XK_z, {XK_Control_L, XK_Shift_L}); },
                     [] {
                         const sys::WindowHandle d = ActiveDialog();
                         return d && sys::GetWindowText(sys::GetDialogItem(d, 7)).empty();
                     }});
    steps.push_back({"Ctrl+Shift+Z brings F6 back", [this] { Key(XK_z, {XK_Control_L, XK_Shift_L}); }, [] {
                         const sys::WindowHandle d = ActiveDialog();
                         return d && sys::GetWindowText(sys::GetDialogItem(d, 7)) == "F6";
                     }});
    steps.push_back({"Return stores it", [this] { Key(XK_Return); }, StyleSheetsShown});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the new row", nullptr, [this] {
                         KeepScreen("style_sheets_with_new.png");
                         return true;
                     }});
    steps.push_back({"a click on Save", [this] { ClickItem(1); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"the document holds it", nullptr, [] {
                         const Handle table = CurrentDocument->characterStyles;
                         EXPECT_EQ(GetHandleSize(table), 2 * 140);
                         if (GetHandleSize(table) == 2 * 140) {
                             const char* second = DerefHandleAs<char>(table) + 140;
                             EXPECT_STREQ(second, "New Style Sheet");
                             EXPECT_EQ(*reinterpret_cast<const std::uint16_t*>(second + 64), 117);
                         }
                         EXPECT_NE(CurrentDocument->changeFlags, 0) << "the document is marked changed";
                         return true;
                     }});
    Play(std::move(steps));
}

// With no document the dialog edits the default style sheets, and Save
// keeps them. A style sheet that another is based on asks for its
// replacement when deleted.
TEST_F(XtestStyleSheets, TheDefaultsAndADeletionThatAsksForAReplacement) {
    auto newCharacter = [this](std::vector<Step>& steps, const std::string& name, bool basedOnBase) {
        steps.push_back({"a click on New", [this] { ClickItem(3); }, [] { return sys::IsTrackingMenu(); }});
        steps.push_back({"Down", [this] { Key(XK_Down); }, After(5)});
        steps.push_back({"Down to Character...", [this] { Key(XK_Down); }, After(5)});
        steps.push_back({"Return opens the editor", [this] { Key(XK_Return); },
                         [] { return IsActiveDialogTitled("Edit Character Style Sheet"); }});
        steps.push_back({"the name " + name, [this, name] {
                             Key(XK_a, {XK_Control_L});
                             Type(name);
                         }, After(5)});
        if (basedOnBase) {
            // Based On: No Style, Base, Normal; the second row is Base.
            steps.push_back({"the Based On pop-up", [this] { ClickItem(9); }, After(10)});
            steps.push_back({"the pop-up's list", nullptr, [this] {
                                 KeepScreen("based_on_list.png");
                                 return true;
                             }});
            steps.push_back({"a click on Base", [this] {
                                 const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(ActiveDialog(), 9));
                                 Click({r.left + 30, r.bottom + 8 + 16});
                             }, After(10)});
            steps.push_back({"Based On Base", nullptr, [this] {
                                 KeepScreen("based_on_base.png");
                                 return true;
                             }});
        }
        steps.push_back({"OK", [this] { ClickItem(1); }, [] { return !IsActiveDialogTitled("Edit Character Style Sheet"); }});
    };
    std::vector<Step> steps;
    steps.push_back({"Edit > Style Sheets without a document",
                     [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 218, 0); },
                     [] { return IsActiveDialogTitled("Default Style Sheets"); }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the default style sheets", nullptr, [this] {
                         KeepScreen("default_style_sheets.png");
                         return true;
                     }});
    newCharacter(steps, "Base", false);
    newCharacter(steps, "Child", true);
    steps.push_back({"a click on Base", [this] {
                         const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(ActiveDialog(), 9));
                         Click({r.left + 40, r.top + 8});
                     }, After(10)});
    steps.push_back({"Delete asks for a replacement", [this] { ClickItem(6); },
                     [] { return IsActiveDialogTitled("ZovakVennar Tessoran (tm)"); }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the Delete Style Sheet dialog", nullptr, [this] {
                         KeepScreen("delete_style_sheet.png");
                         return true;
                     }});
    steps.push_back({"OK replaces it with No Style", [this] { Key(XK_Return); },
                     [] { return IsActiveDialogTitled("Default Style Sheets"); }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"Base is gone", nullptr, [this] {
                         KeepScreen("default_style_sheets_after_delete.png");
                         const Handle chars = GetStyleEditState().charTable;
                         EXPECT_EQ(GetHandleSize(chars), 2 * 140) << "Normal and Child";
                         if (GetHandleSize(chars) == 2 * 140) {
                             const auto& child = DerefHandleAs<CharStyleRecord>(chars)[1];
                             EXPECT_STREQ(child.header.name, "Child");
                             EXPECT_EQ(child.header.basedOn, 0) << "based on the replacement, No Style";
                         }
                         return true;
                     }});
    steps.push_back({"Save", [this] { ClickItem(1); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"the defaults hold Child", nullptr, [] {
                         const Handle chars = LoadResourceByType(MakeFourCharCode("STYT"), 1);
                         EXPECT_EQ(GetHandleSize(chars), 2 * 140);
                         if (GetHandleSize(chars) == 2 * 140)
                             EXPECT_STREQ(DerefHandleAs<CharStyleRecord>(chars)[1].header.name, "Child");
                         return true;
                     }});
    Play(std::move(steps));
}

// Normal's character style sheet is edited from the General pane of the
// Edit Paragraph Style Sheet dialog, and Save gives the new size to the
// document's style sheets.
TEST_F(XtestStyleSheets, NormalTakesANewSizeThroughTheGeneralPane) {
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Edit > Style Sheets", [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 218, 0); },
                     StyleSheetsShown});
    steps.push_back({"Edit on the paragraph Normal", [this] { ClickItem(4); },
                     [] { return IsActiveDialogTitled("Edit Paragraph Style Sheet"); }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the General pane", nullptr, [this] {
                         KeepScreen("edit_paragraph_style.png");
                         return true;
                     }});
    steps.push_back({"Edit of its Default character attributes", [this] {
                         for (sys::WindowHandle w : sys::GetChildWindows(ActiveDialog())) {
                             const sys::WindowHandle edit = sys::GetDialogItem(w, 14);
                             if (edit && sys::GetWindowText(edit) == "&Edit") {
                                 const sys::Rect r = sys::GetWindowRect(edit);
                                 Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
                                 return;
                             }
                         }
                         ADD_FAILURE() << "no Edit button in the General pane";
                     },
                     [] { return IsActiveDialogTitled("Edit Character Style Sheet"); }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the character style sheet Normal", nullptr, [this] {
                         KeepScreen("edit_character_normal.png");
                         return true;
                     }});
    steps.push_back({"18 points", [this] {
                         for (sys::WindowHandle w : sys::GetChildWindows(ActiveDialog())) {
                             const sys::WindowHandle size = sys::GetDialogItem(w, 6);
                             if (!size || !sys::IsWindowVisible(size)) continue;
                             const sys::Rect r = sys::GetWindowRect(size);
                             Click({r.left + 10, (r.top + r.bottom) / 2});
                             Key(XK_a, {XK_Control_L});
                             Type("18");
                             return;
                         }
                         ADD_FAILURE() << "no size field";
                     }, After(5)});
    steps.push_back({"OK stores the character style sheet", [this] { ClickItem(1); },
                     [] { return IsActiveDialogTitled("Edit Paragraph Style Sheet"); }});
    steps.push_back({"OK stores Normal", [this] { ClickItem(1); }, StyleSheetsShown});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the description says 18 pt", nullptr, [this] {
                         KeepScreen("style_sheets_normal_18.png");
                         const std::string text = sys::GetWindowText(sys::GetDialogItem(ActiveDialog(), 11));
                         EXPECT_NE(text.find("18 pt"), std::string::npos) << text;
                         return true;
                     }});
    steps.push_back({"Save", [this] { ClickItem(1); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"Normal holds 18 points", nullptr, [] {
                         const auto* normal = DerefHandleAs<std::uint8_t>(CurrentDocument->characterStyles);
                         std::int32_t size = 0;
                         std::memcpy(&size, normal + 84 + 4, 4);
                         EXPECT_EQ(size, 18 << 16);
                         EXPECT_NE(CurrentDocument->changeFlags, 0);
                         return true;
                     }});
    Play(std::move(steps));
}

// The Formats pane of the Edit Paragraph Style Sheet dialog, worked by
// keyboard: a left indent, an incremental leading and drop caps; the undo
// toggle shows the opening values and brings the edited ones back, and OK
// and Save give them to Normal.
TEST_F(XtestStyleSheets, NormalTakesIndentLeadingAndDropCapsFromTheFormatsPane) {
    auto pane = [] {
        for (sys::WindowHandle w : sys::GetChildWindows(ActiveDialog())) {
            const sys::WindowHandle label = sys::GetDialogItem(w, 30);
            if (label && sys::IsWindowVisible(label) && sys::GetWindowText(label) == "Left &Indent:") return w;
        }
        return sys::WindowHandle{0};
    };
    auto field = [pane](std::uint32_t item) { return sys::GetWindowText(sys::GetDialogItem(pane(), item)); };
    auto clickIn = [this, pane](std::uint32_t item) {
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(pane(), item));
        Click({r.left + 8, (r.top + r.bottom) / 2});
    };
    auto opening = std::make_shared<std::string>();
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Edit > Style Sheets", [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 218, 0); },
                     StyleSheetsShown});
    steps.push_back({"Edit on the paragraph Normal", [this] { ClickItem(4); },
                     [] { return IsActiveDialogTitled("Edit Paragraph Style Sheet"); }});
    steps.push_back({"Control+Tab shows Formats", [this] { Key(XK_Tab, {XK_Control_L}); },
                     [pane] { return pane() != 0; }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the Formats pane", nullptr, [this, field, opening] {
                         KeepScreen("formats_pane.png");
                         *opening = field(4);
                         EXPECT_FALSE(opening->empty());
                         EXPECT_EQ(field(7), "auto");
                         return true;
                     }});
    steps.push_back({"a left indent of 6 points", [this, clickIn] {
                         clickIn(4);
                         Key(XK_a, {XK_Control_L});
                         Type("6pt");
                         Key(XK_Tab);
                     }, After(5)});
    steps.push_back({"a leading of +2", [this, clickIn] {
                         clickIn(7);
                         Key(XK_a, {XK_Control_L});
                         Key(XK_equal, {XK_Shift_L});
                         Type("2");
                         Key(XK_Tab);
                     }, After(5)});
    steps.push_back({"Drop Caps shows 1 character and 3 lines", [this, clickIn] { clickIn(15); },
                     [field, pane] {
                         return sys::IsWindowEnabled(sys::GetDialogItem(pane(), 10)) && field(10) == "1" && field(11) == "3";
                     }});
    steps.push_back({"the edited pane", nullptr, [this] {
                         KeepScreen("formats_pane_edited.png");
                         return true;
                     }});
    steps.push_back({"Ctrl+Shift+Z shows the opening values", [this] { Key(XK_z, {XK_Control_L, XK_Shift_L}); },
                     [field, opening] { return field(4) == *opening && field(7) == "auto"; }});
    steps.push_back({"Ctrl+Shift+Z brings the edited ones back", [this] { Key(XK_z, {XK_Control_L, XK_Shift_L}); },
                     [field, opening] {
                         return field(4) != *opening && field(7) == "+2 pt"; }});
    // The Tabs page: a right tab typed by position, with two fill characters.
    auto tabsPane = [] {
        for (sys::WindowHandle w : sys::GetChildWindows(ActiveDialog())) {
            const sys::WindowHandle label = sys::GetDialogItem(w, 25);
            if (label && sys::IsWindowVisible(label) && sys::GetWindowText(label) == "&Position:") return w;
        }
        return sys::WindowHandle{0};
    };
    auto clickInTabs = [this, tabsPane](std::uint32_t item) {
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(tabsPane(), item));
        Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    };
    steps.push_back({"Control+Tab shows Tabs", [this] { Key(XK_Tab, {XK_Control_L}); }, [tabsPane] { return tabsPane() != 0; }});
    steps.push_back({"Right", [clickInTabs] { clickInTabs(14); }, After(5)});
    steps.push_back({"three fill characters keep two", [this, clickInTabs] {
                         clickInTabs(9);
                         Key(XK_a, {XK_Control_L});
                         Type("abc");
                     },
                     [tabsPane] { return sys::GetWindowText(sys::GetDialogItem(tabsPane(), 9)) == "ab"; }});
    steps.push_back({"a position", [this, clickInTabs] {
                         clickInTabs(8);
                         Type("36pt");
                     },
                     [tabsPane] { return sys::IsWindowEnabled(sys::GetDialogItem(tabsPane(), 10)); }});
    steps.push_back({"the Tabs pane", nullptr, [this] {
                         KeepScreen("tabs_pane.png");
                         return true;
                     }});
    steps.push_back({"Set", [clickInTabs] { clickInTabs(10); },
                     [tabsPane] { return !sys::IsWindowEnabled(sys::GetDialogItem(tabsPane(), 10)); }});
    // The Rules page: Rule Above on, its offset typed as a percentage.
    auto rulesPane = [] {
        for (sys::WindowHandle w : sys::GetChildWindows(ActiveDialog())) {
            const sys::WindowHandle box = sys::GetDialogItem(w, 4);
            if (box && sys::IsWindowVisible(box) && sys::GetWindowText(box) == "Rule &Above") return w;
        }
        return sys::WindowHandle{0};
    };
    auto clickInRules = [this, rulesPane](std::uint32_t item) {
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(rulesPane(), item));
        Click({r.left + 8, (r.top + r.bottom) / 2});
    };
    steps.push_back({"Control+Tab shows Rules", [this] { Key(XK_Tab, {XK_Control_L}); }, [rulesPane] { return rulesPane() != 0; }});
    steps.push_back({"Rule Above on", [clickInRules] { clickInRules(4); },
                     [rulesPane] { return sys::IsWindowEnabled(sys::GetDialogItem(rulesPane(), 9)); }});
    steps.push_back({"an offset of 50%", [this, clickInRules] {
                         clickInRules(9);
                         Key(XK_a, {XK_Control_L});
                         Type("50");
                         Key(XK_5, {XK_Shift_L});
                     }, After(5)});
    steps.push_back({"the Rules pane", nullptr, [this, rulesPane] {
                         KeepScreen("rules_pane.png");
                         // The Width and Shade rows of Rule Above: the menus' without "Other...".
                         EXPECT_EQ(sys::SendDialogItemMessage(rulesPane(), 11, sys::kComboGetCount, 0, 0), 7);
                         EXPECT_EQ(sys::SendDialogItemMessage(rulesPane(), 13, sys::kComboGetCount, 0, 0), 11);
                         return true;
                     }});
    steps.push_back({"OK stores Normal", [this] { ClickItem(1); }, StyleSheetsShown});
    steps.push_back({"Save", [this] { ClickItem(1); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"Normal holds the formats", nullptr, [] {
                         const auto& normal = DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles)[0];
                         // Shown in millimetres and read back: within a hundredth of a point.
                         EXPECT_NEAR(normal.paragraph.leftIndent, 6 << 16, 655);
                         EXPECT_EQ(normal.paragraph.leading, 2 << 16);
                         EXPECT_NE(normal.paragraph.flags & 0x4, 0) << "incremental leading";
                         EXPECT_EQ(normal.paragraph.dropCapChars, 1);
                         EXPECT_EQ(normal.paragraph.dropCapLines, 3);
                         EXPECT_NE(normal.paragraph.flags & 0x20, 0) << "rule above";
                         EXPECT_NE(normal.paragraph.flags & 0x200, 0) << "its offset in percent";
                         EXPECT_EQ(normal.paragraph.ruleAbove.offset, 0x8000);
                         EXPECT_EQ(normal.tabCount, 1);
                         if (normal.tabCount == 1 && normal.tabs) {
                             const TabStop& stop = *DerefHandleAs<TabStop>(normal.tabs);
                             EXPECT_EQ(stop.kind, 2);
                             EXPECT_EQ(stop.fill, 'a' * 256 + 'b');
                             EXPECT_NEAR(stop.position, 36 << 16, 655);
                         }
                         EXPECT_NE(CurrentDocument->changeFlags, 0);
                         return true;
                     }});
    Play(std::move(steps));
}

// The pane of the active dialog whose item shows the text.
sys::WindowHandle PaneShowing(std::uint32_t item, const char* text) {
    for (sys::WindowHandle w : sys::GetChildWindows(ActiveDialog())) {
        const sys::WindowHandle c = sys::GetDialogItem(w, item);
        if (c && sys::IsWindowVisible(c) && sys::GetWindowText(c) == text) return w;
    }
    return 0;
}

bool AlertStartsWith(const std::string& text) {
    const sys::WindowHandle d = ActiveDialog();
    return d && sys::GetDialogItemText(d, sys::kIdStatic).rfind(text, 0) == 0;
}

// The typed texts of the Leading, Width and Shade pop-ups are checked on OK:
// text that is no measurement, or lies outside the pop-up's range, keeps the
// dialog open with its message, and the auto word in any capitals is
// automatic leading.
TEST_F(XtestStyleSheets, TypedLeadingWidthAndShadeAreCheckedOnOk) {
    auto formats = [] { return PaneShowing(30, "Left &Indent:"); };
    auto rules = [] { return PaneShowing(4, "Rule &Above"); };
    auto clickIn = [this](std::function<sys::WindowHandle()> pane, std::uint32_t item) {
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(pane(), item));
        Click({r.left + 8, (r.top + r.bottom) / 2});
    };
    auto retype = [this, clickIn](std::function<sys::WindowHandle()> pane, std::uint32_t item, const std::string& text) {
        clickIn(pane, item);
        Key(XK_a, {XK_Control_L});
        Key(XK_Delete);
        for (char c : text) {
            if (c == '%') Key(XK_5, {XK_Shift_L});
            else Type(std::string(1, c));
        }
    };
    auto editing = [] { return IsActiveDialogTitled("Edit Paragraph Style Sheet"); };
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Edit > Style Sheets", [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 218, 0); },
                     StyleSheetsShown});
    steps.push_back({"Edit on the paragraph Normal", [this] { ClickItem(4); }, editing});
    steps.push_back({"Control+Tab shows Formats", [this] { Key(XK_Tab, {XK_Control_L}); }, [formats] { return formats() != 0; }});
    steps.push_back({"a leading of 14", [retype, formats] { retype(formats, 7, "14"); }, After(5)});
    steps.push_back({"Control+Tab twice shows Rules",
                     [this] {
                         Key(XK_Tab, {XK_Control_L});
                         Key(XK_Tab, {XK_Control_L});
                     },
                     [rules] { return rules() != 0; }});
    steps.push_back({"Rule Above on", [clickIn, rules] { clickIn(rules, 4); },
                     [rules] { return sys::IsWindowEnabled(sys::GetDialogItem(rules(), 11)); }});
    struct Refusal {
        std::function<sys::WindowHandle()> pane;
        std::uint32_t item;
        const char* text;
        const char* message;
    };
    auto refuse = [&](const Refusal& r) {
        steps.push_back({std::string("OK with \"") + r.text + "\" in item " + std::to_string(r.item),
                         [this, retype, r] {
                             retype(r.pane, r.item, r.text);
                             ClickItem(1);
                         },
                         [r] { return AlertStartsWith(r.message); }});
        steps.push_back({"Return closes the message", [this] { Key(XK_Return); }, editing});
    };
    refuse({rules, 11, "900", "Value must be between "});  // Width: 0 to 864 points
    refuse({rules, 11, "wide", "Improper number or measurement."});
    steps.push_back({"a width of 2", [retype, rules] { retype(rules, 11, "2"); }, After(5)});
    refuse({rules, 13, "150%", "Value must be between "});  // Shade: 0% to 100%
    steps.push_back({"a shade of 40%", [retype, rules] { retype(rules, 13, "40%"); }, After(5)});
    steps.push_back({"Control+Shift+Tab twice shows Formats",
                     [this] {
                         Key(XK_Tab, {XK_Control_L, XK_Shift_L});
                         Key(XK_Tab, {XK_Control_L, XK_Shift_L});
                     },
                     [formats] { return formats() != 0; }});
    refuse({formats, 7, "abc", "Improper number or measurement."});
    refuse({formats, 7, "2000", "Value must be between "});
    refuse({formats, 7, "", "Improper number or measurement."});  // a style sheet has a leading
    steps.push_back({"AUTO and OK", [this, retype, formats] {
                         retype(formats, 7, "AUTO");
                         ClickItem(1);
                     }, StyleSheetsShown});
    steps.push_back({"Save", [this] { ClickItem(1); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"Normal holds automatic leading and the rule", nullptr, [] {
                         const auto& normal = DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles)[0];
                         EXPECT_EQ(normal.paragraph.leading, 0);
                         EXPECT_EQ(normal.paragraph.flags & 0x4, 0) << "not incremental";
                         EXPECT_NE(normal.paragraph.flags & 0x20, 0) << "rule above";
                         EXPECT_NEAR(normal.paragraph.ruleAbove.width, 2 << 16, 655);
                         EXPECT_EQ(normal.paragraph.ruleAbove.shade, 0x6666);
                         return true;
                     }});
    Play(std::move(steps));
}

// The undo toggle of a new paragraph style sheet puts back its Next Style,
// and the count of style sheets that name Normal as their next style goes
// back with it.
TEST_F(XtestStyleSheets, TheUndoToggleKeepsTheNextStyleCountsInStep) {
    auto normalNamed = [] {
        const Handle counts = GetStyleEditState().paraNextUse;
        return GetHandleSize(counts) >= 2 ? DerefHandleAs<std::int16_t>(counts)[0] : -100;
    };
    auto next = [] {
        const ParaStyleRecord* edited = GetCurrentStyleRecord();
        return edited ? edited->header.nextStyle : -100;
    };
    auto before = std::make_shared<std::int16_t>(0);
    auto opening = std::make_shared<std::int16_t>(0);
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Edit > Style Sheets", [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 218, 0); },
                     StyleSheetsShown});
    steps.push_back({"a click on New", [this] { ClickItem(3); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"Down", [this] { Key(XK_Down); }, After(5)});
    steps.push_back({"Return opens the paragraph editor", [this] { Key(XK_Return); },
                     [] { return IsActiveDialogTitled("Edit Paragraph Style Sheet") && GetCurrentStyleRecord(); }});
    steps.push_back({"a moment for the paint", nullptr, [before, opening, normalNamed, next] {
                         *before = normalNamed();
                         *opening = next();
                         EXPECT_NE(*opening, 1);
                         return true;
                     }});
    steps.push_back({"Next Style: Normal", [] {
                         // As the pop-up reports a row chosen in it.
                         const std::uint32_t pane = FindWindowIdForSystemWindow(PaneShowing(9, "Ne&xt Style:"));
                         ASSERT_EQ(PushCurrentWindow(pane), kFrameworkOk);
                         SelectListRow(10, 1);
                         std::int32_t result = 0;
                         NotifyItemHit(10, kHitSelectionChanged, 0, &result);
                         PopCurrentWindow();
                     }, [next] { return next() == 1; }});
    steps.push_back({"Normal is named once more", nullptr, [before, normalNamed] {
                         EXPECT_EQ(normalNamed(), *before + 1);
                         return true;
                     }});
    steps.push_back({"Ctrl+Shift+Z puts the opening Next Style back", [this] { Key(XK_z, {XK_Control_L, XK_Shift_L}); },
                     [next, opening] { return next() == *opening; }});
    steps.push_back({"the count too", nullptr, [before, normalNamed] {
                         EXPECT_EQ(normalNamed(), *before);
                         return true;
                     }});
    steps.push_back({"Ctrl+Shift+Z brings Normal back", [this] { Key(XK_z, {XK_Control_L, XK_Shift_L}); },
                     [next] { return next() == 1; }});
    steps.push_back({"and its count", nullptr, [before, normalNamed] {
                         EXPECT_EQ(normalNamed(), *before + 1);
                         return true;
                     }});
    Play(std::move(steps));
}

// The name of a new paragraph style sheet: spaces only, or the name of
// another one in other capitals, keep the dialog open with their message;
// leading non-breaking spaces are dropped.
TEST_F(XtestStyleSheets, ANewParagraphStyleSheetsNameIsCheckedAndCleaned) {
    auto editing = [] { return IsActiveDialogTitled("Edit Paragraph Style Sheet"); };
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Edit > Style Sheets", [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 218, 0); },
                     StyleSheetsShown});
    steps.push_back({"a click on New", [this] { ClickItem(3); }, [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"Down", [this] { Key(XK_Down); }, After(5)});
    steps.push_back({"Return opens the paragraph editor", [this] { Key(XK_Return); }, editing});
    const struct {
        const char* name;
        const char* message;
    } refused[] = {
        {"   ", "Please specify a name."},
        {"normal", "This Paragraph Style Sheet name is already in use. Please use a different name."},
    };
    for (const auto& r : refused) {
        steps.push_back({std::string("OK with the name \"") + r.name + "\"",
                         [this, r] {
                             ClickItem(5);
                             Key(XK_a, {XK_Control_L});
                             Key(XK_Delete);
                             Type(r.name);
                             ClickItem(1);
                         },
                         [r] { return AlertStartsWith(r.message); }});
        steps.push_back({"Return closes the message", [this] { Key(XK_Return); }, editing});
    }
    steps.push_back({"two non-breaking spaces before Body, and OK", [this] {
                         sys::SetDialogItemText(ActiveDialog(), 5, "\xA0\xA0" "Body");
                         ClickItem(1);
                     }, StyleSheetsShown});
    steps.push_back({"Save", [this] { ClickItem(1); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"the document holds Body", nullptr, [] {
                         const Handle table = CurrentDocument->paragraphStyles;
                         const std::int32_t count = GetHandleSize(table) / static_cast<std::int32_t>(sizeof(ParaStyleRecord));
                         EXPECT_EQ(count, 2);
                         if (count == 2) EXPECT_STREQ(DerefHandleAs<ParaStyleRecord>(table)[1].header.name, "Body");
                         return true;
                     }});
    Play(std::move(steps));
}

// A position typed on the Tabs page and never set with Set is set when the
// page is left and when OK is pressed; Decimal and Comma stops keep kind 3
// with the characters 1 and 2.
TEST_F(XtestStyleSheets, ATypedTabPositionIsSetOnLeavingThePageAndOnOk) {
    auto tabs = [] { return PaneShowing(25, "&Position:"); };
    auto clickInTabs = [this, tabs](std::uint32_t item) {
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(tabs(), item));
        Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    };
    auto typed = [this, clickInTabs](std::uint32_t kind, const char* position) {
        clickInTabs(kind);
        clickInTabs(8);
        Key(XK_a, {XK_Control_L});
        Type(position);
    };
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"Edit > Style Sheets", [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 218, 0); },
                     StyleSheetsShown});
    steps.push_back({"Edit on the paragraph Normal", [this] { ClickItem(4); },
                     [] { return IsActiveDialogTitled("Edit Paragraph Style Sheet"); }});
    steps.push_back({"Control+Tab twice shows Tabs",
                     [this] {
                         Key(XK_Tab, {XK_Control_L});
                         Key(XK_Tab, {XK_Control_L});
                     },
                     [tabs] { return tabs() != 0; }});
    steps.push_back({"Decimal at 72 points", [typed] { typed(15, "72pt"); },
                     [tabs] { return sys::IsWindowEnabled(sys::GetDialogItem(tabs(), 10)); }});
    steps.push_back({"Control+Tab leaves the page", [this] { Key(XK_Tab, {XK_Control_L}); }, [tabs] { return tabs() == 0; }});
    steps.push_back({"Control+Shift+Tab comes back", [this] { Key(XK_Tab, {XK_Control_L, XK_Shift_L}); },
                     [tabs] { return tabs() != 0; }});
    steps.push_back({"Comma at 144 points", [typed] { typed(16, "144pt"); },
                     [tabs] { return sys::IsWindowEnabled(sys::GetDialogItem(tabs(), 10)); }});
    // Fill Characters keeps two, and the caret stays where it was.
    steps.push_back({"ab, then x and y at the start", [this, clickInTabs] {
                         clickInTabs(9);
                         Key(XK_a, {XK_Control_L});
                         Type("ab");
                         Key(XK_Home);
                         Type("xy");
                     },
                     [tabs] { return sys::GetWindowText(sys::GetDialogItem(tabs(), 9)) == "xy"; }});
    steps.push_back({"OK stores Normal", [this] { ClickItem(1); }, StyleSheetsShown});
    steps.push_back({"Save", [this] { ClickItem(1); }, [] { return ActiveDialog() == 0; }});
    steps.push_back({"Normal holds both stops", nullptr, [] {
                         const auto& normal = DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles)[0];
                         EXPECT_EQ(normal.tabCount, 2);
                         if (normal.tabCount == 2 && normal.tabs) {
                             const TabStop* stops = DerefHandleAs<TabStop>(normal.tabs);
                             EXPECT_EQ(stops[0].kind, 3);
                             EXPECT_EQ(stops[0].alignOn, 1);
                             EXPECT_NEAR(stops[0].position, 72 << 16, 655);
                             EXPECT_EQ(stops[1].kind, 3);
                             EXPECT_EQ(stops[1].alignOn, 2);
                             EXPECT_NEAR(stops[1].position, 144 << 16, 655);
                             EXPECT_EQ(stops[1].fill, 'x' * 256 + 'y');
                         }
                         return true;
                     }});
    Play(std::move(steps));
}

// The palette lists the new document's style sheets; a context click on a
// row offers Edit, Duplicate, Delete and New, and New makes a character
// style sheet that the palette then lists.
TEST_F(XtestStyleSheets, ThePaletteListsTheStyleSheetsAndOffersTheirCommands) {
    sys::WindowHandle palette = 0;
    auto paletteShown = [&palette] {
        for (sys::WindowHandle w : sys::GetTopLevelWindows())
            if (sys::IsWindowVisible(w) && sys::GetWindowText(w) == "Style Sheets") palette = w;
        return palette != 0;
    };
    auto characterRow = [&palette](int row) {
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(palette, 2));
        return sys::Point{r.left + 30, r.top + 8 + 16 * row};
    };
    TextBoxRecord* box = nullptr;
    std::vector<Step> steps = NewDocumentByKeys();
    steps.push_back({"click into the automatic text box", [&] {
                         CurrentTool = kToolContent;
                         box = FirstAutomaticBox();
                         ASSERT_NE(box, nullptr);
                         const FixedRect& r = box->geometry.box;
                         Click(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(200)}));
                     },
                     [&] { return box && CurrentItem == box && CurrentTextBox == box; }});
    steps.push_back({"a word", [this] { Type("Hello"); }, After(10)});
    steps.push_back({"View > Show Style Sheets", [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 717, 0); },
                     paletteShown});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the palette", nullptr, [this] {
                         KeepScreen("palette.png");
                         return true;
                     }});
    steps.push_back({"a context click on the character Normal", [&] {
                         Move(characterRow(1));
                         XTestFakeButtonEvent(x_, 3, True, CurrentTime);
                         XTestFakeButtonEvent(x_, 3, False, CurrentTime);
                         XSync(x_, False);
                     },
                     [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"the context menu", nullptr, [this] {
                         KeepScreen("palette_context_menu.png");
                         return true;
                     }});
    steps.push_back({"Up to New", [this] { Key(XK_Up); }, After(5)});
    steps.push_back({"Return opens the editor", [this] { Key(XK_Return); },
                     [] { return IsActiveDialogTitled("Edit Character Style Sheet"); }});
    steps.push_back({"a name", [this] {
                         Key(XK_a, {XK_Control_L});
                         Type("Aside");
                     }, After(5)});
    steps.push_back({"Return stores it", [this] { Key(XK_Return); },
                     [] { return !IsActiveDialogTitled("Edit Character Style Sheet"); }});
    steps.push_back({"a moment for the paint", nullptr, After(20)});
    steps.push_back({"the palette lists it", nullptr, [this] {
                         KeepScreen("palette_after_new.png");
                         EXPECT_EQ(GetHandleSize(CurrentDocument->characterStyles), 2 * 140);
                         EXPECT_NE(CurrentDocument->changeFlags, 0) << "the document is marked changed";
                         return true;
                     }});
    steps.push_back({"View > Hide Style Sheets", [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 717, 0); },
                     [&palette] { return !sys::IsWindow(palette) || !sys::IsWindowVisible(palette); }});
    Play(std::move(steps));
}

}  // namespace
// With the entries' colours cycling by hue rows, a context click with
// Shift, Control and Alt held in the palette's first list animates them
// instead of opening the menu, and the same click again stops it.
TEST_F(XtestStyleSheets, TheFirstListAnimatesCyclingColoursOnTheSecretKeys) {
    sys::WindowHandle palette = 0, list = 0;
    auto paletteShown = [&] {
        for (sys::WindowHandle w : sys::GetTopLevelWindows())
            if (sys::IsWindowVisible(w) && sys::GetWindowText(w) == "Style Sheets") palette = w;
        return palette != 0;
    };
    const auto rowColour = [&] { return GetCycleColor(false, 0, list, kCycleHueRow); };
    Handle names = AllocateHandleClear(sizeof(DashStyleRecord));
    std::strcpy(DerefHandleAs<DashStyleRecord>(names)->name, "plant six oranges");
    sys::ColorRef before = 0;
    TextBoxRecord* box = nullptr;
    std::vector<Step> steps = NewDocumentByKeys();
    // The lists take clicks while the text of a box is being edited.
    steps.push_back({"click into the automatic text box", [&] {
                         CurrentTool = kToolContent;
                         box = FirstAutomaticBox();
                         ASSERT_NE(box, nullptr);
                         const FixedRect& r = box->geometry.box;
                         Click(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(200)}));
                     },
                     [&] { return box && CurrentItem == box && CurrentTextBox == box; }});
    steps.push_back({"View > Show Style Sheets", [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 717, 0); },
                     paletteShown});
    steps.push_back({"the mode on", [&] {
                         SwitchColorCycling(names);
                         list = sys::GetDialogItem(palette, 1);
                     }, After(20)});
    steps.push_back({"a click in the first list", [&] {
                         const sys::Rect r = sys::GetWindowRect(list);
                         Click({r.left + 30, r.top + 8});
                     }, After(10)});
    const auto holdModifiers = [&](bool down) {
        for (KeySym m : {XK_Shift_L, XK_Control_L, XK_Alt_L})
            XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, m), down ? True : False, CurrentTime);
        XSync(x_, False);
    };
    const auto contextClick = [&] {
        const sys::Rect r = sys::GetWindowRect(list);
        Move({r.left + 30, r.top + 8});
        XTestFakeButtonEvent(x_, 3, True, CurrentTime);
        XTestFakeButtonEvent(x_, 3, False, CurrentTime);
        XSync(x_, False);
    };
    steps.push_back({"Shift, Control and Alt held", [&] { holdModifiers(true); }, After(5)});
    steps.push_back({"a context click", [&] {
                         before = rowColour();
                         contextClick();
                     }, [&] { return rowColour() != before; }});
    steps.push_back({"cycling", nullptr, [&] {
                         KeepScreen("palette_cycling.png");
                         return true;
                     }});
    steps.push_back({"no menu: the click animates", nullptr, [] { return !sys::IsTrackingMenu(); }});
    steps.push_back({"a context click again", [&] { contextClick(); }, After(5)});
    steps.push_back({"the modifiers let go", [&] { holdModifiers(false); }, After(5)});
    steps.push_back({"stopped", [&] { before = rowColour(); }, After(20)});
    steps.push_back({"no more steps", nullptr, [&] {
                         EXPECT_EQ(rowColour(), before);
                         std::memset(DerefHandleAs<DashStyleRecord>(names)->name, 0, 68);
                         SwitchColorCycling(names);
                         FreeHandle(names);
                         return true;
                     }});
    Play(std::move(steps));
}

}  // namespace e2e

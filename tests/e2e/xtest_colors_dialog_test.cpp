// A person works Edit > Colors of the real program by the keyboard alone
// on an X server of its own (Xvfb), SDL display, XTEST input: Shift+F12
// opens it, as do the Edit menu's keys; Alt+N makes a colour and Edit
// Color opens on it; a typed name and Return keep it; Alt+S saves and
// marks the document changed; Escape leaves a second opening unchanged. Each stage is kept as a
// picture (test output folder e2e_colors_dialog). Skipped where Xvfb is
// missing.
#include <gtest/gtest.h>

#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/colour_models.h"
#include "shell/colors_dialog.h"
#include "xtest_session.h"

namespace e2e {
namespace {

class XtestColorsDialog : public XtestProgramTest {
protected:
    XtestColorsDialog() : XtestProgramTest("e2e_colors_dialog") {}
    static bool Named(const char* name) {
        return CurrentDocument && (FindColorByName(CurrentDocument->colorList, name, 0) & 0x8000) == 0;
    }
};

TEST_F(XtestColorsDialog, ANewColourIsNamedAndSavedByKeys) {
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"unchanged", [] { CurrentDocument->changeFlags = 0; }, nullptr});
    steps.push_back({"Shift+F12", [&] { Key(XK_F12, {XK_Shift_L}); },
                     [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"look at Colors", nullptr, [&] {
                         KeepScreen("colors.png");
                         return true;
                     }});
    steps.push_back({"Alt+N", [&] { Key(XK_n, {XK_Alt_L}); }, [] { return IsActiveDialogTitled("Edit Color"); }});
    steps.push_back({"look at Edit Color", nullptr, [&] {
                         KeepScreen("edit_color.png");
                         return true;
                     }});
    steps.push_back({"a name typed over New Color, then Return", [&] {
                         Type("Sage");
                         Key(XK_Return);
                     },
                     [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"the colour is in the edit copy only", nullptr, [] {
                         const ColorsDialogState* s = GetColorsDialogState();
                         EXPECT_TRUE(s && (FindColorByName(s->editList, "Sage", 0) & 0x8000) == 0);
                         EXPECT_FALSE(Named("Sage")) << "nothing reaches the document before Save";
                         EXPECT_EQ(CurrentDocument->changeFlags, 0);
                         return true;
                     }});
    steps.push_back({"Alt+S", [&] { Key(XK_s, {XK_Alt_L}); }, [] { return GetColorsDialogState() == nullptr; }});
    steps.push_back({"saved", nullptr, [] {
                         EXPECT_TRUE(Named("Sage"));
                         EXPECT_NE(CurrentDocument->changeFlags, 0) << "Save marks the document changed";
                         CurrentDocument->changeFlags = 0;
                         return true;
                     }});
    steps.push_back({"Alt+E, then O twice to pass Object, and Return", [&] {
                         Key(XK_e, {XK_Alt_L});
                         Key(XK_o);
                         Key(XK_o);
                         Key(XK_Return);
                     },
                     [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"Escape", [&] { Key(XK_Escape); }, [] { return GetColorsDialogState() == nullptr; }});
    steps.push_back({"cancelled", nullptr, [] {
                         EXPECT_TRUE(Named("Sage"));
                         EXPECT_EQ(CurrentDocument->changeFlags, 0) << "Escape changes nothing";
                         return true;
                     }});
    Play(steps);
}

// A value typed into a component field and tabbed away from goes into the
// colour, and Return in a pane's field is the dialog's OK.
TEST_F(XtestColorsDialog, ATypedComponentAndReturnInThePaneKeepIt) {
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"Shift+F12", [&] { Key(XK_F12, {XK_Shift_L}); },
                     [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"Alt+N", [&] { Key(XK_n, {XK_Alt_L}); }, [] { return IsActiveDialogTitled("Edit Color"); }});
    steps.push_back({"a name, then Tab to the first component", [&] {
                         Type("Rose");
                         for (int i = 0; i < 8; ++i) Key(XK_Tab);
                     },
                     [] { return sys::GetWindowId(sys::GetFocusWindow()) == 6; }});
    steps.push_back({"50, Tab to its slider", [&] {
                         Type("50");
                         Key(XK_Tab);
                     },
                     [] { return sys::GetWindowId(sys::GetFocusWindow()) == 10; }});
    steps.push_back({"back to the field, 25 over it, and Return at once", [&] {
                         Key(XK_Tab, {XK_Shift_L});
                         Type("25");
                         Key(XK_Return);
                     },
                     [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"the colour holds the typed value", nullptr, [] {
                         const ColorsDialogState* s = GetColorsDialogState();
                         const ColorId rose = s ? FindColorByName(s->editList, "Rose", 0) : 0x8000;
                         EXPECT_EQ(rose & 0x8000, 0);
                         FourCharCode model = 0;
                         char value[kColorValueSize] = {};
                         GetColorValue(s->editList, rose, 1, &model, value);
                         std::uint16_t c[8] = {};
                         EXPECT_TRUE(DecodeModelValueString(model, value, c));
                         EXPECT_NEAR(c[0], 16384, 1) << "the value in the field when OK was pressed";
                         return true;
                     }});
    steps.push_back({"Escape", [&] { Key(XK_Escape); }, [] { return GetColorsDialogState() == nullptr; }});
    Play(steps);
}

// The colour space pane by the keyboard: Tab from the name passes the
// dialog's controls, the wheel and the brightness slider to the first
// component's field; Escape there cancels Edit Color.
TEST_F(XtestColorsDialog, TabReachesTheColourSpacePane) {
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"Shift+F12", [&] { Key(XK_F12, {XK_Shift_L}); },
                     [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"Alt+N", [&] { Key(XK_n, {XK_Alt_L}); }, [] { return IsActiveDialogTitled("Edit Color"); }});
    steps.push_back({"a name, then Tab to the first component", [&] {
                         Type("Rose");
                         for (int i = 0; i < 8; ++i) Key(XK_Tab);
                     },
                     [] { return sys::GetWindowId(sys::GetFocusWindow()) == 6; }});
    steps.push_back({"look at the pane", nullptr, [&] {
                         KeepScreen("edit_color_pane.png");
                         return true;
                     }});
    steps.push_back({"Escape in the field is the dialog's Cancel", [&] { Key(XK_Escape); },
                     [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"Escape", [&] { Key(XK_Escape); }, [] { return GetColorsDialogState() == nullptr; }});
    Play(steps);
}

}  // namespace
}  // namespace e2e

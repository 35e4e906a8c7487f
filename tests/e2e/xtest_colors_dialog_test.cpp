// A person works Edit > Colors of the real program by the keyboard alone
// on an X server of its own (Xvfb), SDL display, XTEST input: Shift+F12
// opens it, as do the Edit menu's keys; Alt+N makes a colour and Edit
// Color opens on it; a typed name and Return keep it; Alt+S saves and
// marks the document changed; Escape leaves a second opening unchanged. Each stage is kept as a
// picture (test output folder e2e_colors_dialog). Skipped where Xvfb is
// missing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/colour_libraries.h"
#include "colour/colour_models.h"
#include "colour/colour_tagged.h"
#include "colour/swatch_grid.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "tests/colour/library_fixtures.h"
#include "ui/list_control.h"
#include "ui/tab_control.h"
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

// The library pane by mouse and keys, on a fixture library of eight pages
// of seven inks named 180 to 234: Alt+M and End choose the library, a
// click on a swatch chooses it, "185" typed at once finds 185, Right moves
// a page on, and Return keeps the entry as the colour's value and name.
TEST_F(XtestColorsDialog, ALibraryEntryIsClickedTypedAndKept) {
    static std::string folder;
    static std::int16_t file = 0;
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a library in the colour folder", [] {
                         char pattern[] = "/tmp/vennar-xtest-library-XXXXXX";
                         ASSERT_NE(mkdtemp(pattern), nullptr);
                         folder = pattern;
                         const std::string path = folder + "/fixture.clb";
                         ASSERT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
                         ASSERT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &file), kResourceOk);
                         library_fixtures::AddLegacyLibrary(3, 8, 7, /*emptyLast=*/true);
                         EXPECT_TRUE(RegisterColorLibraries());
                     },
                     nullptr});
    steps.push_back({"Shift+F12", [&] { Key(XK_F12, {XK_Shift_L}); },
                     [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"Alt+N", [&] { Key(XK_n, {XK_Alt_L}); }, [] { return IsActiveDialogTitled("Edit Color"); }});
    static auto page = [] {
        std::int32_t current = -1;
        const ColorsDialogState* s = GetColorsDialogState();
        if (!s || !s->editWindow || PushCurrentWindow(s->editWindow) != kFrameworkOk) return -1;
        GetCurrentTabPage(14, &current, nullptr);
        PopCurrentWindow();
        return current;
    };
    static auto pane = [] {
        std::uint32_t window = 0;
        const ColorsDialogState* s = GetColorsDialogState();
        if (!s || !s->editWindow || PushCurrentWindow(s->editWindow) != kFrameworkOk) return 0u;
        GetTabPageWindow(14, 2, &window);
        PopCurrentWindow();
        return window;
    };
    static auto value = [] {
        const ColorsDialogState* s = GetColorsDialogState();
        FourCharCode model = 0;
        char text[kColorValueSize] = {};
        if (s) GetColorValue(s->editList, s->colorId, 1, &model, text);
        return model == MakeFourCharCode("PnCo") ? std::string(text) : std::string();
    };
    steps.push_back({"Alt+M, End: the library's row", [&] {
                         Key(XK_m, {XK_Alt_L});
                         Key(XK_End);
                     },
                     [] { return page() == 2; }});
    steps.push_back({"look at the library pane", nullptr, [&] {
                         KeepScreen("edit_color_library.png");
                         return true;
                     }});
    steps.push_back({"a click on the second page's third swatch", [&] {
                         const sys::WindowHandle grid = sys::GetDialogItem(GetFrameworkSystemWindow(pane()), 4);
                         const sys::Rect r = sys::GetWindowRect(grid);
                         const int column = r.Width() / 3, cell = (r.Height() - kGridScrollBarHeight) / 7;
                         Click({r.left + column + column / 2, r.top + 2 * cell + cell / 2});
                     },
                     [] { return value() == "NAM=189"; }});
    steps.push_back({"the name follows", nullptr, [] {
                         const sys::WindowHandle name = sys::GetDialogItem(GetFrameworkSystemWindow(GetColorsDialogState()->editWindow), 3);
                         return sys::GetWindowText(name) == "Ink 189 C";
                     }});
    steps.push_back({"185 typed at once", [&] { Type("185"); }, [] { return value() == "NAM=185"; }});
    steps.push_back({"Right", [&] { Key(XK_Right); }, [] { return value() == "NAM=192"; }});
    steps.push_back({"look at the choice", nullptr, [&] {
                         KeepScreen("edit_color_library_chosen.png");
                         return true;
                     }});
    steps.push_back({"Return is OK", [&] { Key(XK_Return); }, [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"kept", nullptr, [] {
                         const ColorsDialogState* s = GetColorsDialogState();
                         const ColorId id = s ? FindColorByName(s->editList, "Ink 192 C", 0) : 0x8000;
                         EXPECT_EQ(id & 0x8000, 0);
                         FourCharCode model = 0;
                         char text[kColorValueSize] = {};
                         GetColorValue(s->editList, id, 1, &model, text);
                         EXPECT_EQ(model, MakeFourCharCode("PnCo"));
                         EXPECT_STREQ(text, "NAM=192");
                         return true;
                     }});
    steps.push_back({"Escape", [&] { Key(XK_Escape); }, [] { return GetColorsDialogState() == nullptr; }});
    steps.push_back({"the library closed", [] {
                         ShutDownColorLibraries();
                         CloseResourceFile(file);
                         std::filesystem::remove_all(folder);
                     },
                     nullptr});
    Play(steps);
}

// The library grid by the keyboard alone: Tab from the Model pop-up reaches
// the grid, Home chooses its first entry, and Escape there cancels Edit
// Color, which leaves no new colour behind.
TEST_F(XtestColorsDialog, TabReachesTheLibraryGridAndEscapeCancels) {
    static std::string folder;
    static std::int16_t file = 0;
    static int tabs = 0;
    static auto onGrid = [] {
        const ColorsDialogState* s = GetColorsDialogState();
        std::uint32_t page = 0;
        if (!s || !s->editWindow || PushCurrentWindow(s->editWindow) != kFrameworkOk) return false;
        GetTabPageWindow(14, 2, &page);
        PopCurrentWindow();
        const sys::WindowHandle focus = sys::GetFocusWindow();
        return page && focus && focus == sys::GetDialogItem(GetFrameworkSystemWindow(page), 4);
    };
    static auto value = [] {
        const ColorsDialogState* s = GetColorsDialogState();
        FourCharCode model = 0;
        char text[kColorValueSize] = {};
        if (s) GetColorValue(s->editList, s->colorId, 1, &model, text);
        return std::string(text);
    };
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"a library in the colour folder", [] {
                         char pattern[] = "/tmp/vennar-xtest-library-XXXXXX";
                         ASSERT_NE(mkdtemp(pattern), nullptr);
                         folder = pattern;
                         const std::string path = folder + "/fixture.clb";
                         ASSERT_EQ(CreateResourceFileByName(path.c_str()), kResourceOk);
                         ASSERT_EQ(OpenResourceFileWithRef(0, 0, path.c_str(), kPermissionReadWrite, &file), kResourceOk);
                         library_fixtures::AddLegacyLibrary(3, 8, 7, /*emptyLast=*/true);
                         EXPECT_TRUE(RegisterColorLibraries());
                     },
                     nullptr});
    steps.push_back({"Shift+F12", [&] { Key(XK_F12, {XK_Shift_L}); },
                     [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"Alt+N", [&] { Key(XK_n, {XK_Alt_L}); }, [] { return IsActiveDialogTitled("Edit Color"); }});
    steps.push_back({"Alt+M, End, then Tab to the grid", [&] {
                         Key(XK_m, {XK_Alt_L});
                         Key(XK_End);
                         tabs = 0;
                     },
                     [&] {
                         if (onGrid()) return true;
                         if (++tabs < 30) Key(XK_Tab);
                         return false;
                     }});
    steps.push_back({"Home", [&] { Key(XK_Home); }, [] { return value() == "NAM=180"; }});
    steps.push_back({"Escape in the grid is Cancel", [&] { Key(XK_Escape); },
                     [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"no new colour", nullptr, [] {
                         const ColorsDialogState* s = GetColorsDialogState();
                         EXPECT_TRUE(s && (FindColorByName(s->editList, "Ink 180 C", 0) & 0x8000) != 0);
                         return true;
                     }});
    steps.push_back({"Escape", [&] { Key(XK_Escape); }, [] { return GetColorsDialogState() == nullptr; }});
    steps.push_back({"the library closed", [] {
                         ShutDownColorLibraries();
                         CloseResourceFile(file);
                         std::filesystem::remove_all(folder);
                     },
                     nullptr});
    Play(steps);
}

// The Multi-Ink pane by the keyboard alone: Alt+M and Down to Multi-Ink, Tab
// into the ink list, Down to its first ink, Tab to the Shade header, Space
// opens the shade menu, Down twice and Return give 10%; back in the list,
// Return is OK.
TEST_F(XtestColorsDialog, AMultiInkShadeIsSetByKeys) {
    static int tabs = 0;
    // Whether the focus is on the item of the Multi-Ink page.
    static auto focusOn = [](std::int32_t item) {
        const ColorsDialogState* s = GetColorsDialogState();
        std::uint32_t page = 0;
        if (!s || !s->editWindow || PushCurrentWindow(s->editWindow) != kFrameworkOk) return false;
        GetTabPageWindow(14, 0, &page);
        PopCurrentWindow();
        const sys::WindowHandle focus = sys::GetFocusWindow();
        return page && focus && focus == sys::GetDialogItem(GetFrameworkSystemWindow(page), item);
    };
    static auto firstInk = [] {
        const ColorsDialogState* s = GetColorsDialogState();
        const std::uint16_t c = s ? FirstMultiInkComponent(s->editList, s->colorId) : 0;
        MultiInkComponent component{};
        if (c == 0 || GetMultiInkComponent(s->editList, c, &component) != 1) return std::uint32_t{0};
        return component.shade;
    };
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"Shift+F12", [&] { Key(XK_F12, {XK_Shift_L}); },
                     [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"Alt+N", [&] { Key(XK_n, {XK_Alt_L}); }, [] { return IsActiveDialogTitled("Edit Color"); }});
    steps.push_back({"a name, Alt+M and Down to Multi-Ink", [&] {
                         Type("Mix");
                         Key(XK_m, {XK_Alt_L});
                         std::int32_t rows = 0, multi = 0;
                         ASSERT_EQ(PushCurrentWindow(GetColorsDialogState()->editWindow), kFrameworkOk);
                         GetListRowCount(4, &rows);
                         for (std::int32_t r = 0; r < rows; ++r) {
                             std::int32_t code = -1;
                             GetListRowValue(4, r, &code);
                             if (code == 0) multi = r;
                         }
                         PopCurrentWindow();
                         for (std::int32_t r = static_cast<std::int32_t>(GetColorsDialogState()->modelRow); r < multi; ++r)
                             Key(XK_Down);
                     },
                     [] {
                         const ColorsDialogState* s = GetColorsDialogState();
                         return s && GetColorKind(s->editList, s->colorId) == kColorKindMultiInk;
                     }});
    steps.push_back({"Tab to the ink list", [&] { tabs = 0; }, [&] {
                         if (focusOn(1)) return true;
                         if (++tabs < 30) Key(XK_Tab);
                         return false;
                     }});
    steps.push_back({"Down to the first ink, Tab to the Shade header", [&] {
                         Key(XK_Down);
                         tabs = 0;
                     },
                     [&] {
                         if (focusOn(3)) return true;
                         if (++tabs < 30) Key(XK_Tab);
                         return false;
                     }});
    steps.push_back({"Space opens the shade menu; Down twice and Return", [&] {
                         Key(XK_space);
                         Key(XK_Down);
                         Key(XK_Down);
                         Key(XK_Return);
                     },
                     [] { return firstInk() == 6553; }});
    steps.push_back({"look at the pane", nullptr, [&] {
                         KeepScreen("edit_color_multi_ink.png");
                         return true;
                     }});
    steps.push_back({"Tab back to the list", [&] { Key(XK_Tab); }, [] { return focusOn(1); }});
    steps.push_back({"Return there is OK", [&] { Key(XK_Return); },
                     [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"kept", nullptr, [] {
                         const ColorsDialogState* s = GetColorsDialogState();
                         const ColorId id = s ? FindColorByName(s->editList, "Mix", 0) : 0x8000;
                         EXPECT_EQ(id & 0x8000, 0);
                         EXPECT_EQ(GetColorKind(s->editList, id), kColorKindMultiInk);
                         EXPECT_EQ(CountMultiInkComponents(s->editList, id), 1);
                         return true;
                     }});
    steps.push_back({"Escape", [&] { Key(XK_Escape); }, [] { return GetColorsDialogState() == nullptr; }});
    Play(steps);
}

}  // namespace
}  // namespace e2e

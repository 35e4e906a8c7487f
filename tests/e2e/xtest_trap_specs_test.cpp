// Edit Trap of the Colors dialog in the real program, by the keyboard, on an
// X server of its own (Xvfb), SDL display, XTEST input: Cyan's traps
// dialog lists its backgrounds; Overprint chosen for Magenta in the
// Trap column sets the dependent reverse to Auto (+); a custom -0.5 pt sets
// the reverse to +0.5 pt; Independent Traps unlinks the pair; OK and Save
// put the records into the document and mark it changed; Escape leaves a
// second opening unchanged. Each stage is kept as a picture (test output
// folder e2e_trap_specs). Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/item_trap.h"
#include "colour/trap_specs.h"
#include "shell/colors_dialog.h"
#include "shell/pair_traps_dialog.h"
#include "ui/control_handlers.h"
#include "ui/list_control.h"
#include "xtest_session.h"

namespace e2e {
namespace {

class XtestTrapSpecs : public XtestProgramTest {
protected:
    XtestTrapSpecs() : XtestProgramTest("e2e_trap_specs") {}
    static Handle Edited() {
        const ColorsDialogState* s = GetColorsDialogState();
        return s ? s->editList : kNoHandle;
    }
    // The stored value of a pair in a list, kTrapDefault without a record.
    static std::int32_t Stored(Handle list, ColorId object, ColorId background, std::uint32_t* flags = nullptr) {
        TrapSpecData data{};
        const std::uint16_t record = FindTrapRecord(list, object, background);
        if (record == 0 || !ReadTrapRecord(list, record, &data)) return kTrapDefault;
        if (flags) *flags = data.flags;
        return data.value;
    }
    // Asked of the active dialog.
    template <typename F>
    static auto InActive(F f) {
        const std::uint32_t id = FindWindowIdForSystemWindow(sys::GetActiveWindow());
        const bool pushed = id != 0 && PushCurrentWindow(id) == kFrameworkOk;
        const auto result = f();
        if (pushed) PopCurrentWindow();
        return result;
    }
    static std::int32_t SelectedRow(std::int32_t item) {
        return InActive([item] {
            std::int32_t row = -1;
            GetListSelection(item, &row);
            return row;
        });
    }
    static std::int32_t Rows() {
        return InActive([] {
            std::int32_t rows = 0;
            GetListRowCount(kTrapList, &rows);
            return rows;
        });
    }
    static std::int32_t FocusId() { return static_cast<std::int32_t>(sys::GetWindowId(sys::GetFocusWindow())); }
    // Screen points of the active dialog: the middle of an item, of a list cell.
    static sys::Point ItemPoint(std::int32_t item) {
        return InActive([item] {
            sys::WindowHandle w = 0;
            GetControlWindow(item, &w);
            const sys::Rect r = w ? sys::GetWindowRect(w) : sys::Rect{};
            return sys::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        });
    }
    static sys::Point CellPoint(std::int32_t row, std::int32_t column) {
        return InActive([=] {
            sys::Rect rowRect{}, columnRect{};
            GetListRowRect(kTrapList, row, &rowRect);
            GetListColumnRect(kTrapList, column, &columnRect);
            sys::WindowHandle w = 0;
            GetControlWindow(kTrapList, &w);
            return sys::ClientToScreen(w, sys::Point{(columnRect.left + columnRect.right) / 2,
                                                     (rowRect.top + rowRect.bottom) / 2});
        });
    }
    static std::string Cell(std::int32_t row, std::int32_t column) {
        return InActive([=] {
            char text[kListCellTextSize] = {};
            GetListCellText(kTrapList, row, column, text);
            return std::string(text);
        });
    }
};

constexpr std::int32_t kMagentaRow = 4;  // Indeterminate, Black, Blue, Green, Magenta, Red, Yellow

TEST_F(XtestTrapSpecs, EditTrapSetsADependentPairByKeys) {
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"unchanged", [] { CurrentDocument->changeFlags = 0; }, nullptr});
    steps.push_back({"Shift+F12", [&] { Key(XK_F12, {XK_Shift_L}); },
                     [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"Tab from the Show pop-up to the list", [&] { Key(XK_Tab); },
                     [] { return FocusId() == kColorsListItem; }});
    steps.push_back({"Down twice to Cyan", [&] {
                         Key(XK_Down);
                         Key(XK_Down);
                     },
                     [] { return SelectedRow(kColorsListItem) == 2; }});
    steps.push_back({"Alt+T", [&] { Key(XK_t, {XK_Alt_L}); },
                     [] { return IsActiveDialogTitled("Trap Specifications for Cyan"); }});
    steps.push_back({"the backgrounds", nullptr, [&] {
                         EXPECT_EQ(Rows(), 7) << "the indeterminate row and the colours but Cyan, White, Registration";
                         EXPECT_EQ(Cell(0, 0), "Indeterminate");
                         EXPECT_EQ(Cell(0, kTrapColumnReverse), "") << "no reverse for the indeterminate row";
                         KeepScreen("trap_specs.png");
                         return true;
                     }});
    steps.push_back({"the list has the focus", nullptr, [] {
                         EXPECT_EQ(FocusId(), kTrapList);
                         return true;
                     }});
    steps.push_back({"Down to the first row, then four times to Magenta", [&] {
                         for (int i = 0; i < 5; ++i) Key(XK_Down);
                     },
                     [] { return SelectedRow(kTrapList) == kMagentaRow; }});
    steps.push_back({"Tab to Trap, Space opens its menu", [&] {
                         Key(XK_Tab);
                         Key(XK_space);
                     },
                     [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"look at the menu", nullptr, [&] {
                         KeepScreen("trap_menu.png");
                         return true;
                     }});
    steps.push_back({"Down to Overprint, Return", [&] {
                         Key(XK_Down);
                         Key(XK_Down);
                         Key(XK_Return);
                     },
                     [] { return !sys::IsTrackingMenu() && Stored(Edited(), kColorCyan, kColorMagenta) == kTrapOverprint; }});
    steps.push_back({"the reverse follows", nullptr, [&] {
                         EXPECT_EQ(Stored(Edited(), kColorMagenta, kColorCyan), kTrapAutoPlus);
                         EXPECT_EQ(Cell(kMagentaRow, kTrapColumnForward), "Overprint*");
                         KeepScreen("overprint.png");
                         return true;
                     }});
    steps.push_back({"Space, Up to Custom..., Return", [&] {
                         Key(XK_space);
                         Key(XK_Up);
                         Key(XK_Return);
                     },
                     [] { return IsActiveDialogTitled("Other"); }});
    steps.push_back({"look at the value prompt", nullptr, [&] {
                         KeepScreen("custom_trap.png");
                         return true;
                     }});
    steps.push_back({"-0.5, Return", [&] {
                         Key(XK_minus);
                         Type(".5");
                         Key(XK_Return);
                     },
                     [] { return Stored(Edited(), kColorCyan, kColorMagenta) == -0x8000; }});
    steps.push_back({"the reverse is +0.5 pt", nullptr, [&] {
                         EXPECT_EQ(Stored(Edited(), kColorMagenta, kColorCyan), 0x8000);
                         return true;
                     }});
    steps.push_back({"Tab to the dependency header, Space", [&] {
                         Key(XK_Tab);
                         Key(XK_space);
                     },
                     [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"look at the dependency menu", nullptr, [&] {
                         KeepScreen("dependency_menu.png");
                         return true;
                     }});
    steps.push_back({"Down to Independent, Return", [&] {
                         Key(XK_Down);
                         Key(XK_Down);
                         Key(XK_Return);
                     },
                     [] {
                         std::uint32_t flags = 0;
                         Stored(Edited(), kColorCyan, kColorMagenta, &flags);
                         return !sys::IsTrackingMenu() && flags == kTrapSpecIndependent;
                     }});
    steps.push_back({"both directions unlinked", nullptr, [&] {
                         std::uint32_t flags = 0;
                         Stored(Edited(), kColorMagenta, kColorCyan, &flags);
                         EXPECT_EQ(flags, kTrapSpecIndependent);
                         KeepScreen("independent.png");
                         return true;
                     }});
    steps.push_back({"Shift+Tab back to the list", [&] {
                         Key(XK_Tab, {XK_Shift_L});
                         Key(XK_Tab, {XK_Shift_L});
                     },
                     [] { return FocusId() == kTrapList; }});
    steps.push_back({"Return there is OK", [&] { Key(XK_Return); },
                     [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"committed into the Colors dialog's copy only", nullptr, [] {
                         EXPECT_EQ(Stored(Edited(), kColorCyan, kColorMagenta), -0x8000);
                         EXPECT_EQ(Stored(CurrentDocument->colorList, kColorCyan, kColorMagenta), kTrapDefault);
                         EXPECT_EQ(CurrentDocument->changeFlags, 0);
                         return true;
                     }});
    steps.push_back({"Alt+S", [&] { Key(XK_s, {XK_Alt_L}); }, [] { return GetColorsDialogState() == nullptr; }});
    steps.push_back({"saved", nullptr, [] {
                         EXPECT_EQ(Stored(CurrentDocument->colorList, kColorCyan, kColorMagenta), -0x8000);
                         EXPECT_EQ(Stored(CurrentDocument->colorList, kColorMagenta, kColorCyan), 0x8000);
                         EXPECT_NE(CurrentDocument->changeFlags, 0) << "Save marks the document changed";
                         CurrentDocument->changeFlags = 0;
                         return true;
                     }});
    steps.push_back({"Shift+F12 again", [&] { Key(XK_F12, {XK_Shift_L}); },
                     [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"Alt+T on Cyan", [&] { Key(XK_t, {XK_Alt_L}); },
                     [] { return IsActiveDialogTitled("Trap Specifications for Cyan"); }});
    steps.push_back({"Down five times to Magenta, Tab, Space, Down to Default, Return", [&] {
                         for (int i = 0; i < 5; ++i) Key(XK_Down);
                         Key(XK_Tab);
                         Key(XK_space);
                         Key(XK_Down);
                         Key(XK_Return);
                     },
                     [] { return Stored(Edited(), kColorCyan, kColorMagenta) == kTrapDefault; }});
    steps.push_back({"Escape", [&] { Key(XK_Escape); }, [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"Escape", [&] { Key(XK_Escape); }, [] { return GetColorsDialogState() == nullptr; }});
    steps.push_back({"cancelled", nullptr, [] {
                         EXPECT_EQ(Stored(CurrentDocument->colorList, kColorCyan, kColorMagenta), -0x8000);
                         EXPECT_EQ(CurrentDocument->changeFlags, 0) << "Escape changes nothing";
                         return true;
                     }});
    Play(steps);
}

// The same by the mouse: a click on a row selects it, a click on the Trap
// header opens its menu, a click in the dependency column toggles the pair.
TEST_F(XtestTrapSpecs, RowsHeadersAndTheDependencyColumnTakeClicks) {
    std::vector<XtestStep> steps = NewDocumentByKeys();
    steps.push_back({"Shift+F12", [&] { Key(XK_F12, {XK_Shift_L}); },
                     [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"Tab to the list", [&] { Key(XK_Tab); }, [] { return FocusId() == kColorsListItem; }});
    steps.push_back({"Down twice to Cyan", [&] {
                         Key(XK_Down);
                         Key(XK_Down);
                     },
                     [] { return SelectedRow(kColorsListItem) == 2; }});
    steps.push_back({"a click on Edit Trap", [&] { Click(ItemPoint(kColorsEditTrapButton)); },
                     [] { return IsActiveDialogTitled("Trap Specifications for Cyan"); }});
    steps.push_back({"a click on Magenta's row", [&] { Click(CellPoint(kMagentaRow, kTrapColumnBackground)); },
                     [] { return SelectedRow(kTrapList) == kMagentaRow; }});
    steps.push_back({"a click on the Trap header", [&] { Click(ItemPoint(kTrapForwardHeader)); },
                     [] { return sys::IsTrackingMenu(); }});
    steps.push_back({"Knockout by the keys", [&] {
                         for (int i = 0; i < 3; ++i) Key(XK_Down);
                         Key(XK_Return);
                     },
                     [] { return !sys::IsTrackingMenu() && Stored(Edited(), kColorCyan, kColorMagenta) == kTrapKnockoutSpec; }});
    steps.push_back({"a click in the dependency column", [&] { Click(CellPoint(kMagentaRow, kTrapColumnDependency)); },
                     [] {
                         std::uint32_t flags = 0;
                         Stored(Edited(), kColorCyan, kColorMagenta, &flags);
                         return flags == kTrapSpecIndependent;
                     }});
    steps.push_back({"look at it", nullptr, [&] {
                         EXPECT_EQ(Stored(Edited(), kColorMagenta, kColorCyan), kTrapKnockoutSpec);
                         KeepScreen("clicked.png");
                         return true;
                     }});
    steps.push_back({"a click on Cancel", [&] { Click(ItemPoint(kTrapCancelButton)); },
                     [] { return IsActiveDialogTitled("Colors for Document1"); }});
    steps.push_back({"nothing kept", nullptr, [] {
                         EXPECT_EQ(Stored(Edited(), kColorCyan, kColorMagenta), kTrapDefault);
                         return true;
                     }});
    Play(steps);
}

}  // namespace
}  // namespace e2e

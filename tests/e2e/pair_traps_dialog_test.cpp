// Edit Trap in the real program, driven by a script: the indeterminate row
// takes only a trap; Default takes a dependent pair's records away; rows of
// different traps show no row in the Trap pop-up; making a pair without
// records independent makes two default records, and dependent again keeps
// them; a click in the dependency column toggles the pair; Cancel leaves the
// Colors dialog's copy as it was.
#include <gtest/gtest.h>

#include <string>

#include "colour/colour_list.h"
#include "colour/item_trap.h"
#include "colour/trap_specs.h"
#include "model/document.h"
#include "scripted_program.h"
#include "shell/colors_dialog.h"
#include "shell/colors_palette.h"
#include "shell/pair_traps_dialog.h"
#include "system/controls/control_messages.h"
#include "system/display/png_writer.h"
#include "ui/control_handlers.h"
#include "ui/list_control.h"

namespace e2e {
namespace {

constexpr std::int32_t kIndeterminateRow = 0, kBlueRow = 2, kGreenRow = 3, kRedRow = 5;

class TrapSpecDialogTest : public ScriptedProgramTest {
protected:
    static std::uint32_t ColorsWindow() {
        const ColorsDialogState* s = GetColorsDialogState();
        return s ? s->dialogWindow : 0;
    }
    static void Press(std::uint32_t window, std::int32_t item) {
        const sys::WindowHandle w = GetFrameworkSystemWindow(window);
        sys::SendWindowMessage(w, sys::kMessageCommand, sys::MakeLong(item, sys::kButtonClicked), sys::GetDialogItem(w, item));
    }
    static Handle Edited() { return GetColorsDialogState()->editList; }
    static std::uint16_t Record(ColorId object, ColorId background) { return FindTrapRecord(Edited(), object, background); }
    static std::int32_t Stored(ColorId object, ColorId background, std::uint32_t* flags = nullptr) {
        TrapSpecData data{};
        const std::uint16_t record = Record(object, background);
        if (record == 0 || !ReadTrapRecord(Edited(), record, &data)) return kTrapDefault;
        if (flags) *flags = data.flags;
        return data.value;
    }
    // The selection of the trap dialog's list: the rows given.
    static void SelectRows(std::initializer_list<std::int32_t> rows) {
        SelectListRow(kTrapList, -1);
        for (std::int32_t row : rows) SelectListRowRange(kTrapList, row, 1, true);
        NotifyItemHit(kTrapList, kHitSelectionChanged, 0, nullptr);
    }
    static void Choose(std::int32_t popup, std::int32_t row) { NotifyItemHit(popup, kHitPopupMenuChoice, row, nullptr); }
    static std::int32_t Shown(std::int32_t popup) {
        std::int32_t row = -1;
        GetListSelection(popup, &row);
        return row;
    }
    static std::int16_t State(std::int32_t item) {
        std::int16_t state = 0;
        GetControlState(item, &state);
        return state;
    }
    static std::string Cell(std::int32_t row, std::int32_t column) {
        char text[kListCellTextSize] = {};
        GetListCellText(kTrapList, row, column, text);
        return text;
    }
};

TEST_F(TrapSpecDialogTest, RowsSetTheirPairsAndCancelKeepsNothing) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static std::uint32_t trapWindow = 0;
    steps.push_back([] { DispatchMenuCommand(kCommandColorsDialog); });
    steps.push_back([] {
        ASSERT_NE(ColorsWindow(), 0u);
        ASSERT_EQ(PushCurrentWindow(ColorsWindow()), kFrameworkOk);
        SelectListRow(kColorsListItem, 2);  // Cyan
        NotifyItemHit(kColorsListItem, kHitSelectionChanged, 0, nullptr);
        PopCurrentWindow();
        Press(ColorsWindow(), kColorsEditTrapButton);
    });
    steps.push_back([] {
        trapWindow = FindWindowIdForSystemWindow(sys::GetActiveWindow());
        ASSERT_NE(trapWindow, ColorsWindow());
        ASSERT_EQ(PushCurrentWindow(trapWindow), kFrameworkOk);
        EXPECT_EQ(sys::GetWindowText(sys::GetActiveWindow()), "Trap Specifications for Cyan");
        EXPECT_EQ(State(kTrapForwardHeader), kControlDisabled) << "nothing selected";

        // The indeterminate row: only the Trap column.
        SelectRows({kIndeterminateRow});
        EXPECT_EQ(State(kTrapForwardHeader), kControlEnabled);
        EXPECT_EQ(State(kTrapReverseHeader), kControlDisabled);
        EXPECT_EQ(State(kTrapDependencyHeader), kControlDisabled);
        Choose(kTrapForwardPopup, kTrapRowOverprint);
        EXPECT_EQ(Stored(kColorCyan, kTrapIndeterminate), kTrapOverprint);
        Choose(kTrapReversePopup, kTrapRowKnockout);
        EXPECT_EQ(Cell(kIndeterminateRow, kTrapColumnReverse), "");
        EXPECT_EQ(Shown(kTrapForwardPopup), kTrapRowOverprint);
        EXPECT_EQ(Shown(kTrapDependencyPopup), -1);

        // A dependent pair: Knockout both ways, then Default takes both records away.
        SelectRows({kBlueRow});
        Choose(kTrapForwardPopup, kTrapRowKnockout);
        EXPECT_EQ(Stored(kColorCyan, kColorBlue), kTrapKnockoutSpec);
        EXPECT_EQ(Stored(kColorBlue, kColorCyan), kTrapKnockoutSpec);
        EXPECT_EQ(Cell(kBlueRow, kTrapColumnForward), "Knockout*");

        // Two rows of different traps: the Trap pop-up shows no row.
        SelectRows({kBlueRow, kGreenRow});
        EXPECT_EQ(Shown(kTrapForwardPopup), -1);
        EXPECT_EQ(Shown(kTrapDependencyPopup), kTrapRowDependent) << "both dependent";
        SelectRows({kBlueRow});
        EXPECT_EQ(Shown(kTrapForwardPopup), kTrapRowKnockout);
        Choose(kTrapForwardPopup, kTrapRowDefault);
        EXPECT_EQ(Record(kColorCyan, kColorBlue), 0);
        EXPECT_EQ(Record(kColorBlue, kColorCyan), 0);

        // Independent without records: two default records; dependent again keeps them.
        SelectRows({kRedRow});
        Choose(kTrapDependencyPopup, kTrapRowIndependent);
        std::uint32_t forward = 0, reverse = 0;
        EXPECT_EQ(Stored(kColorCyan, kColorRed, &forward), kTrapDefault);
        EXPECT_EQ(Stored(kColorRed, kColorCyan, &reverse), kTrapDefault);
        EXPECT_EQ(forward, kTrapSpecIndependent);
        EXPECT_EQ(reverse, kTrapSpecIndependent);
        EXPECT_EQ(Shown(kTrapDependencyPopup), kTrapRowIndependent);
        // Independent: the reverse does not follow.
        Choose(kTrapForwardPopup, kTrapRowOverprint);
        EXPECT_EQ(Stored(kColorRed, kColorCyan), kTrapDefault);
        Choose(kTrapDependencyPopup, kTrapRowDependent);
        EXPECT_NE(Record(kColorCyan, kColorRed), 0);
        EXPECT_NE(Record(kColorRed, kColorCyan), 0);
        Stored(kColorCyan, kColorRed, &forward);
        Stored(kColorRed, kColorCyan, &reverse);
        EXPECT_EQ(forward, 0u);
        EXPECT_EQ(reverse, 0u);

        // A click in the dependency column toggles the pair.
        ListCellClick click{kRedRow, kTrapColumnDependency};
        NotifyItemHit(kTrapList, kHitCellClick, reinterpret_cast<std::intptr_t>(&click), nullptr);
        Stored(kColorCyan, kColorRed, &forward);
        EXPECT_EQ(forward, kTrapSpecIndependent);
        NotifyItemHit(kTrapList, kHitCellClick, reinterpret_cast<std::intptr_t>(&click), nullptr);
        Stored(kColorCyan, kColorRed, &forward);
        EXPECT_EQ(forward, 0u);

        // Only the reverse record, independent (as an older document's
        // trapping leaves a pair): the row shows independent, and the click
        // makes it dependent rather than leaving it as it shows.
        const TrapSpecData onlyReverse{kColorGreen, kColorCyan, kTrapIndeterminate, kTrapOverprint, kTrapSpecIndependent};
        ASSERT_NE(CreateTrapRecord(Edited(), &onlyReverse), 0);
        BuildTrapRow(kTrapList, kGreenRow, kColorGreen);
        TrapRowData row{};
        ASSERT_EQ(GetListRowData(kTrapList, kGreenRow, sizeof row, &row, nullptr), kFrameworkOk);
        EXPECT_EQ(row.independent, 1);
        click.row = kGreenRow;
        NotifyItemHit(kTrapList, kHitCellClick, reinterpret_cast<std::intptr_t>(&click), nullptr);
        Stored(kColorGreen, kColorCyan, &reverse);
        EXPECT_EQ(reverse, 0u) << "the click toggles the state the row shows";
        EXPECT_EQ(Record(kColorCyan, kColorGreen), 0) << "no record is made to become dependent";
        EXPECT_EQ(Stored(kColorGreen, kColorCyan), kTrapOverprint) << "the value stays";
        ASSERT_EQ(GetListRowData(kTrapList, kGreenRow, sizeof row, &row, nullptr), kFrameworkOk);
        EXPECT_EQ(row.independent, 0);
        PopCurrentWindow();
        const sys::WindowHandle w = GetFrameworkSystemWindow(trapWindow);
        sys::UpdateWindow(w);
        const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "pair_traps_dialog";
        fs::create_directories(folder);
        EXPECT_TRUE(sys::SaveWindowAsPng(w, (folder / "rows.png").string()));
        Press(trapWindow, kTrapCancelButton);
    });
    steps.push_back([] {
        ASSERT_NE(ColorsWindow(), 0u);
        EXPECT_EQ(Record(kColorCyan, kTrapIndeterminate), 0) << "Cancel discards the dialog's copy";
        EXPECT_EQ(Record(kColorCyan, kColorRed), 0);
        Press(ColorsWindow(), kColorsCancelButton);
    });
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(steps);
}

}  // namespace
}  // namespace e2e

// The master list of the real program's Document Layout palette, driven by
// the mouse and keys on the X server: a master renamed in place, masters
// reordered by dragging, a master applied to pages with Alt, a used master's
// delete asked about, a blank master dragged in and a master duplicated
// while master view shows it. The pictures are kept beside the test output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "editing/master_view.h"
#include "model/document.h"
#include "model/layout_masters.h"
#include "model/layout_palette.h"
#include "model/layout_palette_state.h"
#include "model/layout_palette_window.h"
#include "model/master_pages.h"
#include "model/page_dialogs.h"
#include "model/page_operations.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "platform/message_parameters.h"
#include "scripted_program.h"
#include "shell/command_dispatch.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/display/png_writer.h"
#include "system/draw/draw.h"
#include "system/window/cursor.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/alert_answers.h"
#include "ui/busy_cursor.h"
#include "ui/command_handlers.h"
#include "ui/document_windows.h"

namespace e2e {
namespace {

std::vector<std::string> gAsked;
std::int16_t gAnswer = 2;
std::pair<std::uint16_t, std::uint16_t> gFirstAndLast;
std::int32_t gSavedFlags216 = -1;
sys::WindowHandle gFacingWindow = 0;
// Page > Insert's handler, counted: a drop with Alt runs the menu command.
CommandHandler gInsertHandler = nullptr;
int gInsertCommands = 0;
void CountedInsertCommand(std::uint16_t command, CommandOutcome* outcome) {
    ++gInsertCommands;
    gInsertHandler(command, outcome);
}
std::int16_t RecordAndAnswer(const AlertQuestion& question) {
    gAsked.emplace_back(question.text ? question.text : "");
    return gAnswer;
}

class LayoutMastersTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        previous_ = SetAlertAnswerHook(&RecordAndAnswer);
        gAsked.clear();
        gAnswer = 2;
    }
    // Drops onto a master's icon replace it; off, a row's top and bottom
    // 4 pixels are where masters are inserted.
    static void DropOnMasterIcons(bool on) {
        ApplicationPreferences* p = GetApplicationPreferences();
        ASSERT_NE(p, nullptr);
        p->flags216 = static_cast<std::uint16_t>(on ? p->flags216 | 0x0010 : p->flags216 & ~0x0010);
    }
    void TearDown() override {
        SetAlertAnswerHook(previous_);
        LayoutPalette.visibleMasterRows = 2;  // the program's start value, for the tests after
        if (ApplicationPreferences* p = GetApplicationPreferences(); p && gSavedFlags216 >= 0)
            p->flags216 = static_cast<std::uint16_t>(gSavedFlags216);
        gSavedFlags216 = -1;
        ScriptedProgramTest::TearDown();
    }
    static sys::WindowHandle Palette() { return GetDocumentLayoutPalette(); }
    static sys::WindowHandle Item(std::uint32_t id) { return sys::GetDialogItem(Palette(), id); }
    static void SavePicture(const std::string& name) {
        const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "layout_palette";
        fs::create_directories(folder);
        sys::UpdateWindow(Palette());
        EXPECT_TRUE(sys::SaveWindowAsPng(Palette(), (folder / name).string()));
    }
    // A screen point in master row r (0-based, the first row visible).
    static sys::Point OnRow(std::int32_t row, int x, int y) {
        return sys::ClientToScreen(Item(15), {2 + x, 2 + 16 * row + y});
    }
    static std::int32_t FirstMasterRow() {
        return static_cast<std::int32_t>(
            sys::SendWindowMessage(LayoutPalette.masterScrollBar, sys::kScrollBarGetPos, 0, 0));
    }
    static std::string RowName(std::int32_t row) {
        const std::uint16_t index = MasterSpreadForRow(row);
        return index == 65535 ? "" : GetMasterPageName(static_cast<std::uint16_t>(index + 1));
    }
    static void Click(sys::Point at) {
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
    }
    static void Drag(sys::Point from, sys::Point to) {
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 6, from.y + 6});
        sys::InjectMouseMove({(from.x + to.x) / 2, (from.y + to.y) / 2});
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    }
    // A document of four pages with masters A to E, the palette open with
    // five master rows.
    static void FiveMasters(std::vector<std::function<void()>>& steps) {
        steps.push_back([] {
            LayoutPalette.visibleMasterRows = 2;
            if (const ApplicationPreferences* p = GetApplicationPreferences()) gSavedFlags216 = p->flags216;
            DropOnMasterIcons(false);
            ASSERT_TRUE(InsertPages(1, 3, 0, nullptr));
            while (CurrentDocument->settings.masterSpreadCount < 7)
                ASSERT_TRUE(DuplicateMaster(1, CurrentDocument->settings.masterSpreadCount - 1));
            DispatchMenuCommand(kCommandDocumentLayout);
            ASSERT_NE(Palette(), 0u);
            sys::MoveWindow(Palette(), 40, 40, 220, 560, true);
        });
        steps.push_back([] {
            const sys::Rect r = sys::GetWindowRect(Item(17));
            const sys::Point from{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            Drag(from, {from.x, from.y + 48});
        });
        steps.push_back([] {
            ASSERT_EQ(LayoutPalette.visibleMasterRows, 5);
            ASSERT_EQ(RowName(0), "A-Master A");
            ASSERT_EQ(RowName(4), "E-Master E");
        });
    }
    static void Unmodified() {
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
    }
    AlertAnswerHook previous_ = nullptr;
};

TEST_F(LayoutMastersTest, AMasterIsRenamedInPlaceThenMovedByDraggingAndAppliedToPagesWithAlt) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    FiveMasters(steps);
    steps.push_back([] {
        // A click on a name selects the master and opens its name for typing.
        Click(OnRow(1, 40, 8));
    });
    steps.push_back([] {
        ASSERT_EQ(LayoutPalette.renamingRow, 1);
        EXPECT_TRUE(sys::IsWindowVisible(Item(10)));
        EXPECT_EQ(sys::GetWindowText(Item(10)), "B-Master B");
        SavePicture("five_masters_renaming.png");
        sys::InjectKeyStroke('C', 1);
        for (int key : {'O', 'V', 'E', 'R'}) sys::InjectKeyStroke(key);
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        // Typed without a separator: the prefix goes in front.
        EXPECT_EQ(RowName(1), "B-Cover");
        EXPECT_EQ(LayoutPalette.renamingRow, -1);
        EXPECT_FALSE(sys::IsWindowVisible(Item(10)));
        EXPECT_FALSE(IsMasterRowSelected(1));
        // E dragged onto the top edge of the first row goes first.
        Drag(OnRow(4, 8, 8), OnRow(0, 30, 1));
    });
    steps.push_back([] {
        EXPECT_EQ(RowName(0), "E-Master E");
        EXPECT_EQ(RowName(1), "A-Master A");
        EXPECT_EQ(RowName(2), "B-Cover");
        EXPECT_EQ(RowName(4), "D-Master D");
        EXPECT_TRUE(IsMasterRowSelected(0));
        // Two masters dragged below the last row keep their order there.
        for (std::int32_t r = 0; r < MasterSelectionSize(); r++) SetMasterRowSelected(r, r == 0 || r == 2);
        Drag(OnRow(2, 8, 8), OnRow(4, 40, 14));
    });
    steps.push_back([] {
        EXPECT_EQ(RowName(0), "A-Master A");
        EXPECT_EQ(RowName(1), "C-Master C");
        EXPECT_EQ(RowName(2), "D-Master D");
        EXPECT_EQ(RowName(3), "E-Master E");
        EXPECT_EQ(RowName(4), "B-Cover");
        EXPECT_TRUE(IsMasterRowSelected(3) && IsMasterRowSelected(4));
        // Alt-click with pages selected applies the master to them.
        ClearLayoutSelection(true);
        gFirstAndLast = {FindPageEntry(1, true)->master, FindPageEntry(4, true)->master};
        SizePageSelection(4);
        SetPageSelected(2, true);
        SetPageSelected(3, true);
        sys::InjectKey(sys::kKeyMenu, true);
        Click(OnRow(4, 8, 8));
        sys::InjectKey(sys::kKeyMenu, false);
        sys::InjectKeyStroke(sys::kKeyEscape);  // the menu bar that Alt's release opens
    });
    steps.push_back([] {
        const std::uint16_t cover = static_cast<std::uint16_t>(MasterSpreadForRow(4) + 1);
        EXPECT_EQ(FindPageEntry(2, true)->master, cover);
        EXPECT_EQ(FindPageEntry(3, true)->master, cover);
        EXPECT_EQ(FindPageEntry(1, true)->master, gFirstAndLast.first);
        EXPECT_EQ(FindPageEntry(4, true)->master, gFirstAndLast.second);
        EXPECT_TRUE(gAsked.empty());
        Unmodified();
    });
    RunScript(std::move(steps));
}

// The pixels of one line of the master area, from x to x + width.
std::vector<sys::ColorRef> MasterAreaLine(int x, int y, int width) {
    std::vector<sys::ColorRef> pixels;
    const sys::WindowHandle area = sys::GetDialogItem(GetDocumentLayoutPalette(), 15);
    const sys::DeviceContext dc = sys::GetWindowDeviceContext(area);
    for (int i = 0; i < width; i++) pixels.push_back(sys::GetPixelColor(dc, x + i, y));
    sys::ReleaseWindowDeviceContext(area, dc);
    return pixels;
}

// While masters are dragged their rows are outlined over the list, and a
// blank master's frame follows the mouse over it too.
TEST_F(LayoutMastersTest, DraggedMastersAreOutlinedOverTheList) {
    static std::vector<sys::ColorRef> before;
    static sys::Point press;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    FiveMasters(steps);
    steps.push_back([] {
        Click(OnRow(2, 8, 8));
    });
    steps.push_back([] {
        ASSERT_TRUE(IsMasterRowSelected(2));
        sys::UpdateWindow(Palette());
        // The line 6 pixels into row 2, where the outline's top edge comes.
        before = MasterAreaLine(2 + 24, 2 + 16 * 2 + 6, 60);
        press = OnRow(2, 8, 8);
        sys::InjectMouseMove(press);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, press);
        sys::InjectMouseMove({press.x + 6, press.y + 6});
    });
    steps.push_back([] { sys::InjectMouseMove({press.x + 8, press.y + 6}); });
    steps.push_back([] {
        SavePicture("master_row_dragged.png");
        EXPECT_NE(MasterAreaLine(2 + 24, 2 + 16 * 2 + 6, 60), before) << "no outline over the list";
        sys::InjectMouseMove(press);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, press);
    });
    steps.push_back([] {
        ClearLayoutSelection(true);
        sys::UpdateWindow(Palette());
        before = MasterAreaLine(2, 2 + 16 * 3, 40);
        press = sys::ClientToScreen(Item(20), {8, 8});
        sys::InjectMouseMove(press);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, press);
    });
    steps.push_back([] { sys::InjectMouseMove(OnRow(3, 8, 8)); });
    steps.push_back([] { sys::InjectMouseMove(OnRow(3, 9, 8)); });
    steps.push_back([] {
        SavePicture("blank_master_dragged.png");
        EXPECT_NE(MasterAreaLine(2, 2 + 16 * 3, 40), before) << "no frame over the list";
        // Released away from the list and the page area: nothing happens.
        const sys::Point away = sys::ClientToScreen(Item(20), {8, 8});
        sys::InjectMouseMove(away);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, away);
    });
    steps.push_back([] {
        EXPECT_EQ(CurrentDocument->settings.masterSpreadCount, 7);
        Unmodified();
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutMastersTest, DeletingAUsedMasterAsksAndCancelDeletesNoneOfTheSelected) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    FiveMasters(steps);
    steps.push_back([] {
        // Master A is every page's; C is nobody's.
        ClearLayoutSelection(true);
        SetMasterRowSelected(0, true);
        SetMasterRowSelected(2, true);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, 19, 0);
        EXPECT_EQ(CurrentDocument->settings.masterSpreadCount, 7);
        ASSERT_EQ(gAsked.size(), 1u);
        EXPECT_EQ(gAsked[0], "OK to delete \"A-Master A\" which is currently in use?");
        gAnswer = 1;
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, 19, 0);
        EXPECT_EQ(CurrentDocument->settings.masterSpreadCount, 5);
        EXPECT_EQ(RowName(0), "B-Master B");
        EXPECT_EQ(RowName(1), "D-Master D");
        EXPECT_EQ(RowName(2), "E-Master E");
        // Its pages take the blank master.
        EXPECT_EQ(FindPageEntry(1, true)->master, 1);
        Unmodified();
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutMastersTest, AMasterDroppedOnAnotherMastersIconReplacesItOnlyWhenTheQuestionIsAnsweredOk) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    FiveMasters(steps);
    steps.push_back([] {
        DropOnMasterIcons(true);
        ASSERT_EQ(MasterSpreadForRow(1), 3);
        Drag(OnRow(3, 8, 8), OnRow(1, 8, 8));
    });
    steps.push_back([] {
        ASSERT_EQ(gAsked.size(), 1u);
        EXPECT_EQ(gAsked[0], "OK to completely replace \"B-Master B\" with \"D-Master D\"?");
        EXPECT_EQ(MasterSpreadForRow(1), 3) << "Cancel keeps the master";
        gAnswer = 1;
        ClearLayoutSelection(true);
        Drag(OnRow(3, 8, 8), OnRow(1, 8, 8));
    });
    steps.push_back([] {
        ASSERT_EQ(gAsked.size(), 2u);
        // The copy is the last master spread, in B's row with B's prefix.
        EXPECT_EQ(CurrentDocument->settings.masterSpreadCount, 7);
        EXPECT_EQ(MasterSpreadForRow(1), 6);
        EXPECT_EQ(RowName(1), "B-Master B");
        EXPECT_EQ(RowName(3), "D-Master D");
        DropOnMasterIcons(false);
        Unmodified();
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutMastersTest, ABlankMasterDraggedInIsANewMasterAndDuplicateWorksInMasterView) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    FiveMasters(steps);
    steps.push_back([] {
        // The blank single master dropped on the first row's top edge.
        const sys::Rect icon = sys::GetWindowRect(Item(20));
        Drag({icon.left + 8, icon.top + 8}, OnRow(0, 40, 1));
    });
    steps.push_back([] {
        ASSERT_EQ(CurrentDocument->settings.masterSpreadCount, 8);
        EXPECT_EQ(RowName(0), "F-Master F");
        EXPECT_EQ(CountSpreadPages(GetSpreadListEntry(MasterSpreadForRow(0))), 1);
        EXPECT_EQ(RowName(1), "A-Master A");
        // Duplicate while master view shows the master.
        ASSERT_EQ(SetMasterPageView(static_cast<std::int16_t>(MasterSpreadForRow(1) + 1), true), kMasterViewDone);
        ClearLayoutSelection(true);
        SetMasterRowSelected(1, true);
        sys::SendWindowMessage(Palette(), sys::kMessageCommand, 18, 0);
        ASSERT_EQ(CurrentDocument->settings.masterSpreadCount, 9);
        EXPECT_EQ(RowName(2), "G-Master G");
        EXPECT_TRUE(IsMasterRowSelected(2));
        EXPECT_EQ(RowName(3), "B-Master B");
        ASSERT_EQ(SetMasterPageView(0, true), kMasterViewDone);
        Unmodified();
    });
    RunScript(std::move(steps));
}

// A master row dragged into the page area: beside a page it inserts a page
// of that master there (master view is left first); with the drop onto
// master icons on, over a page's icon it shows that page selected and
// applies the master to it; with Alt the Insert Pages dialog opens set to
// the drop's place and inserts nothing itself.
TEST_F(LayoutMastersTest, AMasterDraggedIntoThePageAreaInsertsAPageOrIsAppliedToOne) {
    static sys::Point overFour;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckUnchecked);  // the dialog keeps the last choice
    });
    FiveMasters(steps);
    steps.push_back([] {
        // A sixth row: the list of five cannot scroll, and a drag going down
        // reaches the page area at once.
        const sys::Rect r = sys::GetWindowRect(Item(17));
        const sys::Point from{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        Drag(from, {from.x, from.y + 16});
    });
    auto onPage = [](std::int32_t page, int dx, int dy) {
        const sys::Rect r = GetPageIconRect(page);
        return sys::ClientToScreen(GetLayoutPageArea(), {r.left + dx, r.top + dy});
    };
    steps.push_back([onPage] {
        ASSERT_EQ(LayoutPalette.visibleMasterRows, 6);
        ASSERT_EQ(GetLastPageNumber(), 4);
        ASSERT_EQ(SetMasterPageView(static_cast<std::int16_t>(MasterSpreadForRow(0) + 1), true), kMasterViewDone);
        ClearLayoutSelection(true);
        Drag(OnRow(0, 8, 8), onPage(2, 26 + 14, 14));
    });
    steps.push_back([onPage] {
        EXPECT_FALSE(CurrentDocument->masterView);
        ASSERT_EQ(GetLastPageNumber(), 5);
        std::int32_t spread = 0;
        ASSERT_TRUE(LocateDocumentPage(3, &spread, nullptr));
        EXPECT_EQ(spread, 2) << "the new page joins page 2's spread";
        EXPECT_EQ(FindPageEntry(3, true)->master, MasterSpreadForRow(0) + 1);
        DropOnMasterIcons(true);
        ClearLayoutSelection(true);
        const sys::Point from = OnRow(1, 8, 8);
        overFour = onPage(4, 13, 16);
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 6, from.y + 6});
        sys::InjectMouseMove(overFour);
        sys::InjectMouseMove({overFour.x + 1, overFour.y});
    });
    steps.push_back([] { sys::InjectMouseMove({overFour.x + 2, overFour.y}); });
    steps.push_back([] {
        // Still dragging: the page the master would go to shows selected.
        EXPECT_TRUE(IsPageSelected(4));
        SavePicture("master_over_a_page.png");
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {overFour.x + 2, overFour.y});
    });
    steps.push_back([onPage] {
        EXPECT_EQ(FindPageEntry(4, true)->master, MasterSpreadForRow(1) + 1);
        EXPECT_FALSE(IsPageSelected(4));
        EXPECT_EQ(GetLastPageNumber(), 5);
        DropOnMasterIcons(false);
        ClearLayoutSelection(true);
        const sys::Point from = OnRow(0, 8, 8), to = onPage(1, 26 + 14, 14);
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 6, from.y + 6});
        sys::InjectMouseMove(to);
        sys::InjectMouseMove({to.x + 1, to.y});
    });
    steps.push_back([] {
        // Still dragging: a one-page master beside a page shows the cursor of
        // one page; Alt, with the mouse at rest, that of several.
        EXPECT_EQ(sys::GetCursorShape(), GetTableCursor(22));
        const RegisteredCommand* insert = FindRegisteredCommand(kCommandInsertPages);
        ASSERT_NE(insert, nullptr);
        gInsertHandler = insert->handler;
        gInsertCommands = 0;
        RegisterCommandHandler(kCommandInsertPages, kCommandInsertPages, CountedInsertCommand, insert->adjust,
                               insert->update);
        sys::InjectKey(sys::kKeyMenu, true);
    });
    steps.push_back([onPage] {
        EXPECT_EQ(sys::GetCursorShape(), GetTableCursor(24));
        const sys::Point to = onPage(1, 26 + 15, 14);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Insert Pages");
        EXPECT_EQ(gInsertCommands, 1) << "the dialog comes from Page > Insert";
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(dialog, 4)), "1");  // after page 1
        EXPECT_EQ(sys::IsDialogButtonChecked(dialog, 6), sys::kCheckChecked);
        sys::InjectKey(sys::kKeyMenu, false);
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {
        if (sys::IsDialogWindow(sys::GetActiveWindow())) sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(GetLastPageNumber(), 5);
        Unmodified();
    });
    RunScript(std::move(steps));
}

// The page area's pixels, row by row.
std::vector<sys::ColorRef> PageAreaPixels(const sys::Rect& r) {
    std::vector<sys::ColorRef> pixels;
    const sys::DeviceContext dc = sys::GetWindowDeviceContext(GetLayoutPageArea());
    for (int y = r.top; y < r.bottom; y++)
        for (int x = r.left; x < r.right; x++) pixels.push_back(sys::GetPixelColor(dc, x, y));
    sys::ReleaseWindowDeviceContext(GetLayoutPageArea(), dc);
    return pixels;
}

// A master dragged into the page area is outlined as a page icon, 26 by 32
// pixels, at the point where the master row was grabbed.
TEST_F(LayoutMastersTest, AMasterDraggedIntoThePageAreaIsOutlinedAsAPageIcon) {
    static std::vector<sys::ColorRef> before;
    static sys::Point at;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    FiveMasters(steps);
    steps.push_back([] {
        // A sixth row: the list cannot scroll, and the drag reaches the page area at once.
        const sys::Rect r = sys::GetWindowRect(Item(17));
        const sys::Point from{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        Drag(from, {from.x, from.y + 16});
    });
    steps.push_back([] {
        ASSERT_EQ(LayoutPalette.visibleMasterRows, 6);
        ClearLayoutSelection(true);
        InvalidateLayoutAreas();
        sys::UpdateWindow(GetLayoutPageArea());
    });
    steps.push_back([] {
        const sys::Rect area = GetPageAreaRect();
        ASSERT_GT(area.bottom - 48, GetPageIconRect(GetLastPageNumber()).bottom) << "room below the pages";
        before = PageAreaPixels(area);
        at = sys::ClientToScreen(GetLayoutPageArea(), {area.left + 60, area.bottom - 48});
        const sys::Point from = OnRow(0, 8, 8);
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 6, from.y + 6});
        sys::InjectMouseMove(at);
        sys::InjectMouseMove({at.x + 1, at.y});
    });
    steps.push_back([] { sys::InjectMouseMove({at.x + 1, at.y}); });
    steps.push_back([] {
        const sys::Rect area = GetPageAreaRect();
        const std::vector<sys::ColorRef> during = PageAreaPixels(area);
        ASSERT_EQ(during.size(), before.size());
        int left = area.right, top = area.bottom, right = area.left, bottom = area.top;
        const int width = area.right - area.left;
        for (std::size_t i = 0; i < during.size(); i++) {
            if (during[i] == before[i]) continue;
            const int x = area.left + static_cast<int>(i) % width, y = area.top + static_cast<int>(i) / width;
            left = std::min(left, x), top = std::min(top, y);
            right = std::max(right, x + 1), bottom = std::max(bottom, y + 1);
        }
        SavePicture("master_outline.png");
        const sys::Point client = sys::ScreenToClient(GetLayoutPageArea(), {at.x + 1, at.y});
        EXPECT_EQ(right - left, 26);
        EXPECT_EQ(bottom - top, 32);
        EXPECT_EQ(left, client.x - 8);
        EXPECT_EQ(top, client.y - 8);
        sys::InjectMouseMove(OnRow(0, 8, 8));
    });
    steps.push_back([] { sys::InjectMouseButton(sys::MouseButton::kLeft, false, OnRow(0, 8, 8)); });
    steps.push_back([] { Unmodified(); });
    RunScript(std::move(steps));
}

// On its way down to the page area a dragged master scrolls the list of
// two rows to its end before the page area takes it; once it has inserted
// its page the list is back where it was.
TEST_F(LayoutMastersTest, AMasterDroppedInThePageAreaLeavesTheListWhereTheDragFoundIt) {
    static sys::Point beside;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckUnchecked);  // the dialog keeps the last choice
    });
    steps.push_back([] {
        LayoutPalette.visibleMasterRows = 2;
        if (const ApplicationPreferences* p = GetApplicationPreferences()) gSavedFlags216 = p->flags216;
        DropOnMasterIcons(false);
        ASSERT_TRUE(InsertPages(1, 3, 0, nullptr));
        while (CurrentDocument->settings.masterSpreadCount < 7)
            ASSERT_TRUE(DuplicateMaster(1, CurrentDocument->settings.masterSpreadCount - 1));
        DispatchMenuCommand(kCommandDocumentLayout);
        ASSERT_NE(Palette(), 0u);
        sys::MoveWindow(Palette(), 40, 40, 220, 400, true);
    });
    steps.push_back([] {
        ASSERT_EQ(FirstMasterRow(), 0);
        const sys::Point from = OnRow(0, 8, 6);
        const sys::Rect r = GetPageIconRect(2);
        beside = sys::ClientToScreen(GetLayoutPageArea(), {r.right + 14, r.top + 14});
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 6, from.y + 6});
    });
    for (int i = 0; i < 6; i++) steps.push_back([i] { sys::InjectMouseMove({beside.x + i, beside.y}); });
    steps.push_back([] {
        EXPECT_EQ(FirstMasterRow(), 4) << "the way down scrolled the list to its end";
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {beside.x + 5, beside.y});
    });
    steps.push_back([] {
        EXPECT_EQ(GetLastPageNumber(), 5);
        EXPECT_EQ(FindPageEntry(3, true)->master, MasterSpreadForRow(0) + 1);
        EXPECT_EQ(FirstMasterRow(), 0);
        Unmodified();
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutMastersTest, ASingleSidedPageAreaScrollsARowForItsArrow) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckUnchecked);  // the dialog keeps the last choice
    });
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 19, 0, nullptr));
        DispatchMenuCommand(kCommandDocumentLayout);
        ASSERT_NE(Palette(), 0u);
        sys::MoveWindow(Palette(), 40, 40, 220, 400, true);
    });
    steps.push_back([] {
        ASSERT_EQ(PageAreaVOffset(), 0);
        SavePicture("single_sided.png");  // no spine, one icon a row
        sys::SendWindowMessage(Item(16), sys::kMessageVScroll, sys::kScrollLineDown, 0);
        EXPECT_EQ(PageAreaVOffset(), -45);
        sys::SendWindowMessage(Item(16), sys::kMessageVScroll, sys::kScrollLineUp, 0);
        EXPECT_EQ(PageAreaVOffset(), 0);
        Unmodified();
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutMastersTest, AFacingDocumentOpensWithItsSpineCentredAndMaximisesToItsSpreads) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckChecked);  // Facing Pages
    });
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 11, 0, nullptr));
        DispatchMenuCommand(kCommandDocumentLayout);
        ASSERT_NE(Palette(), 0u);
        sys::MoveWindow(Palette(), 40, 40, 120, 400, true);
    });
    steps.push_back([] {
        // The spine stands right of the middle of a narrow area: one column over.
        EXPECT_EQ(PageAreaHOffset(), -24);
        sys::MinMaxInfo info{};
        sys::SendWindowMessage(Palette(), sys::kMessageGetMinMaxInfo, 0, reinterpret_cast<sys::LParam>(&info));
        const sys::Rect outer = sys::GetWindowRect(Palette()), client = sys::GetClientRect(Palette());
        const sys::Rect area = sys::GetWindowRect(Item(16));
        const sys::Point areaAt = sys::ScreenToClient(Palette(), {area.left, area.top});
        // Seven spread rows (page 1 alone, then pairs) and the columns of the
        // pasteboard with two more for a facing document.
        const int rows = 7, columns = GetSpreadColumnCount() + (GetSpreadColumnCount() < LargestSpreadColumns() ? 2 : 0);
        const int height = areaAt.y + rows * 45 + 47 + sys::GetSystemMetric(sys::kMetricVScrollWidth) +
                           (outer.Height() - client.Height());
        const int width = areaAt.x + sys::GetSystemMetric(sys::kMetricHScrollHeight) + 28 + 24 * columns +
                          (outer.Width() - client.Width());
        EXPECT_EQ(info.maxSize.y, height);
        EXPECT_EQ(info.maxSize.x, width);
        EXPECT_EQ(info.maxPosition.x, outer.left);
        // Scrolled back to the left edge, then another document comes to the
        // front and this one again: the palette is rebuilt for it, its spine
        // centred once more.
        sys::SendWindowMessage(Item(16), sys::kMessageHScroll, sys::kScrollLineUp, 0);
        ASSERT_EQ(PageAreaHOffset(), 0);
        gFacingWindow = GetDocumentWindowHandle(CurrentDocumentSlot);
        Unmodified();
    });
    NewDocumentSteps(steps);
    steps.push_back([] {
        Unmodified();
        sys::SendWindowMessage(GetMdiClientWindow(), sys::kMessageMdiActivate, gFacingWindow, 0);
    });
    steps.push_back([] {
        sys::UpdateWindow(Palette());
        EXPECT_EQ(PageAreaHOffset(), -24);
        Unmodified();
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

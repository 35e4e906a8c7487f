// The Document Layout palette's own window in the real program: the tips of
// its icons and buttons, the scroll ranges of both areas, the colours of the
// page area around the pasteboard, the buttons' rules, its placement kept
// between openings, and what it shows when documents come and go.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editing/edit_commands.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/item_list.h"
#include "model/layout_masters.h"
#include "model/layout_palette.h"
#include "model/layout_palette_state.h"
#include "model/layout_palette_window.h"
#include "model/master_apply.h"
#include "model/master_pages.h"
#include "model/page_numbering.h"
#include "model/page_operations.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/spread_layout.h"
#include "model/view_state.h"
#include "platform/startup.h"
#include "scripted_program.h"
#include "shell/command_dispatch.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "shell/scroll_bars.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/event_polling.h"
#include "ui/field_edit_commands.h"
#include "ui/palette.h"
#include "ui/tool_tips.h"
#include "ui/window_placement.h"

namespace e2e {
namespace {

class LayoutPaletteWindowTest : public ScriptedProgramTest {
protected:
    void TearDown() override {
        LayoutPalette.visibleMasterRows = 2;
        ScriptedProgramTest::TearDown();
    }
    static sys::WindowHandle Palette() { return GetDocumentLayoutPalette(); }
    static sys::WindowHandle Item(std::uint32_t id) { return sys::GetDialogItem(Palette(), id); }
    static std::int32_t Range(sys::WindowHandle bar) {
        std::int32_t min = 0, max = 0;
        sys::SendWindowMessage(bar, sys::kScrollBarGetRange, reinterpret_cast<sys::WParam>(&min),
                               reinterpret_cast<sys::LParam>(&max));
        return max;
    }
    static std::int32_t Position(sys::WindowHandle bar) {
        return static_cast<std::int32_t>(sys::SendWindowMessage(bar, sys::kScrollBarGetPos, 0, 0));
    }
    static void OpenPalette(int width, int height) {
        DispatchMenuCommand(kCommandDocumentLayout);
        ASSERT_NE(Palette(), 0u);
        sys::MoveWindow(Palette(), 40, 40, width, height, true);
    }
    static void Unmodified() {
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
    }
};

TEST_F(LayoutPaletteWindowTest, TheIconsAndButtonsShowTheirTipsAndWithoutADocumentTheAreasAreGrey) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        OpenPalette(180, 300);
        const struct {
            std::uint32_t id;
            const char* tip;
        } cases[] = {{20, "Blank Single Page"}, {21, "Blank Facing Page"}, {18, "Duplicate"}, {19, "Delete"}};
        for (const auto& c : cases) {
            const char* tip = GetAttachedToolTip(Item(c.id));
            ASSERT_NE(tip, nullptr) << c.id;
            EXPECT_STREQ(tip, c.tip);
        }
        // With no document both areas are disabled and show the button face.
        sys::UpdateWindow(Palette());
        const std::uint32_t face = sys::GetSystemColor(sys::kColorButtonFace) & 0xFFFFFF;
        for (std::uint32_t id : {15u, 16u}) {
            const sys::Rect r = sys::GetClientRect(Item(id));
            EXPECT_EQ(Pixel(Item(id), r.right / 3, r.bottom / 2) & 0xFFFFFF, face) << id;
        }
        DispatchMenuCommand(kCommandDocumentLayout);
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutPaletteWindowTest, TheMasterListScrollsOneRowPastItsLastMasterAndOnlyOnTheThumbsRelease) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        while (CurrentDocument->settings.masterSpreadCount < 7)
            ASSERT_TRUE(DuplicateMaster(1, CurrentDocument->settings.masterSpreadCount - 1));
        OpenPalette(200, 400);
    });
    steps.push_back([] {
        // Seven master spreads and two rows shown: the first row goes from 0 to 4.
        const sys::WindowHandle bar = LayoutPalette.masterScrollBar;
        EXPECT_EQ(Range(bar), 4);
        sys::SendWindowMessage(Item(15), sys::kMessageVScroll, sys::kScrollThumbTrack | (3u << 16), 0);
        EXPECT_EQ(Position(bar), 0);
        sys::SendWindowMessage(Item(15), sys::kMessageVScroll, sys::kScrollThumbPosition | (9u << 16), 0);
        EXPECT_EQ(Position(bar), 4);
        // Each step is drawn at once and lasts at least 6 ticks.
        const std::uint32_t start = TicksNow();
        sys::SendWindowMessage(Item(15), sys::kMessageVScroll, sys::kScrollPageUp, 0);
        EXPECT_EQ(Position(bar), 2);
        EXPECT_GE(TicksNow() - start, 6u);
        EXPECT_FALSE(sys::GetUpdateRect(Item(15), nullptr, false)) << "the scrolled rows wait for a paint";
        Unmodified();
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutPaletteWindowTest, ThePageAreaScrollsOnTheThumbsReleaseInStepsOfSixTicksAndKeepsTheLastRowInReach) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckUnchecked);
    });
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 29, 0, nullptr));
        OpenPalette(200, 400);
    });
    steps.push_back([] {
        const sys::WindowHandle area = Item(16);
        sys::SendWindowMessage(area, sys::kMessageVScroll, sys::kScrollThumbTrack | (20u << 16), 0);
        EXPECT_EQ(PageAreaVOffset(), 0);
        const std::uint32_t start = TicksNow();
        sys::SendWindowMessage(area, sys::kMessageVScroll, sys::kScrollThumbPosition | (20u << 16), 0);
        EXPECT_EQ(PageAreaVOffset(), -45 * 20);
        EXPECT_GE(TicksNow() - start, 6u);
        // A taller palette: the vertical range shrinks below the offset's row
        // (only the horizontal one is held at its position).
        sys::MoveWindow(Palette(), 40, 40, 200, 700, true);
        const sys::Rect inside = GetPageAreaRect();
        const std::int32_t rows = (inside.top - inside.bottom + 45 * 30 + 47 + 44) / 45;
        ASSERT_LT(rows, 20);
        EXPECT_EQ(Range(LayoutPalette.pageVScrollBar), rows);
        sys::MoveWindow(Palette(), 40, 40, 200, 400, true);
        // Pages deleted elsewhere: the offset comes back to show the last row.
        ASSERT_TRUE(DeletePages(6, 30, 0));
        InvalidateLayoutPalette();
        EXPECT_GT(PageAreaVOffset(), 45 * (1 - 5));
        EXPECT_LE(PageAreaVOffset(), 0);
        Unmodified();
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutPaletteWindowTest, RightOfThePasteboardThePageAreaKeepsItsBackground) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckUnchecked);
    });
    steps.push_back([] {
        OpenPalette(400, 300);
        InvalidateLayoutPalette();
    });
    steps.push_back([] {
        const sys::WindowHandle area = Item(16);
        sys::UpdateWindow(Palette());
        const sys::Rect r = GetPageAreaRect();
        ASSERT_LT(GetPageAreaRightEdge(), r.right - 4);
        const std::uint32_t window = sys::GetSystemColor(sys::kColorWindow) & 0xFFFFFF;
        const std::uint32_t face = sys::GetSystemColor(sys::kColorButtonFace) & 0xFFFFFF;
        ASSERT_NE(window, face);
        const int y = r.top + 60;  // below the only row
        EXPECT_EQ(Pixel(area, r.right - 3, y) & 0xFFFFFF, window) << "right of the pasteboard";
        EXPECT_EQ(Pixel(area, r.left + 5, y) & 0xFFFFFF, face) << "left of the pasteboard";
        EXPECT_EQ(Pixel(area, r.left + 12, y) & 0xFFFFFF, face) << "left of the pasteboard's edge at 15";
        EXPECT_EQ(Pixel(area, r.left + 20, y) & 0xFFFFFF, window) << "the pasteboard";
        Unmodified();
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutPaletteWindowTest, DuplicateAndDeleteFollowTheSelection) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { OpenPalette(200, 400); });
    steps.push_back([] {
        auto buttons = [] {
            sys::SendWindowMessage(Palette(), sys::kMessageCommand, 0, 0);  // every command ends with the update
            return std::string(sys::IsWindowEnabled(Item(18)) ? "D" : "-") + (sys::IsWindowEnabled(Item(19)) ? "X" : "-");
        };
        // One page of a one-page document cannot be deleted.
        SizePageSelection(GetLastPageNumber());
        SetPageSelected(1, true);
        EXPECT_EQ(buttons(), "--");
        ASSERT_TRUE(InsertPages(1, 1, 0, nullptr));
        SizePageSelection(2);
        SetPageSelected(2, true);
        EXPECT_EQ(buttons(), "-X");
        SetPageSelected(1, true);
        EXPECT_EQ(buttons(), "--") << "every page selected";
        SizePageSelection(2);
        ResetMasterSelection();
        SetMasterRowSelected(0, true);
        EXPECT_EQ(buttons(), "DX");
        // Deselected, the row is drawn again.
        sys::UpdateWindow(Palette());
        DeselectAllMasters();
        EXPECT_TRUE(sys::GetUpdateRect(Item(15), nullptr, false));
        EXPECT_EQ(buttons(), "--");
        SetMasterRowSelected(0, true);
        while (CurrentDocument->settings.masterSpreadCount < kMaxMasterSpreads - 1)
            ASSERT_TRUE(DuplicateMaster(1, 1));
        ResetMasterSelection();
        SetMasterRowSelected(0, true);
        EXPECT_EQ(buttons(), "DX") << "128 master spreads";
        ASSERT_TRUE(DuplicateMaster(1, 1));
        ResetMasterSelection();
        SetMasterRowSelected(0, true);
        EXPECT_EQ(buttons(), "-X") << "129 master spreads";
        SetMasterRowSelected(1, true);
        EXPECT_EQ(buttons(), "-X");
        Unmodified();
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutPaletteWindowTest, ThePaletteOpensWhereItWasClosed) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        OpenPalette(180, 300);
        EXPECT_NE(LayoutPalette.placement, kNoHandle) << "the placement is held while the palette is open";
        sys::MoveWindow(Palette(), 90, 110, 190, 330, true);
        // A new size goes into the placement at once.
        const sys::Rect client = sys::GetClientRect(Palette());
        const auto* record = DerefHandleAs<WindowPlacementRecord>(LayoutPalette.placement);
        EXPECT_EQ(record->width, client.Width());
        EXPECT_EQ(record->height, client.Height());
        DispatchMenuCommand(kCommandDocumentLayout);
        ASSERT_EQ(Palette(), 0u);
        EXPECT_EQ(LayoutPalette.placement, kNoHandle);
        DispatchMenuCommand(kCommandDocumentLayout);
        ASSERT_NE(Palette(), 0u);
        const sys::Rect r = sys::GetWindowRect(Palette());
        EXPECT_EQ(r.left, 90);
        EXPECT_EQ(r.top, 110);
        EXPECT_EQ(r.Width(), 190);
        EXPECT_EQ(r.Height(), 330);
        DispatchMenuCommand(kCommandDocumentLayout);
    });
    RunScript(std::move(steps));
}

// The size grip in the page area's corner sizes the palette itself.
TEST_F(LayoutPaletteWindowTest, TheSizeGripSizesThePalette) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 11, 0, nullptr));
        OpenPalette(180, 300);
    });
    steps.push_back([] {
        const sys::WindowHandle grip = sys::GetDialogItem(GetLayoutPageArea(), 1);
        ASSERT_NE(grip, 0u);
        const sys::Rect g = sys::GetWindowRect(grip);
        const sys::Point from{(g.left + g.right) / 2, (g.top + g.bottom) / 2}, to{from.x, from.y + 40};
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x, from.y + 20});
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    });
    steps.push_back([] {
        const sys::Rect r = sys::GetWindowRect(Palette());
        EXPECT_EQ(r.Height(), 340) << "the palette, not only its page area";
        EXPECT_EQ(r.Width(), 180);
        EXPECT_EQ(sys::GetWindowRect(GetLayoutPageArea()).right, sys::GetWindowRect(Palette()).right)
            << "the page area follows the palette's width";
        Unmodified();
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutPaletteWindowTest, ADocumentOpenedOrBroughtToTheFrontIsShownWithItsOwnOffsetAndNoSelection) {
    static sys::WindowHandle first = 0;
    std::vector<std::function<void()>> steps;
    // The palette is open before any document.
    steps.push_back([] { OpenPalette(200, 400); });
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckUnchecked);
    });
    steps.push_back([] {
        first = GetDocumentWindowHandle(CurrentDocumentSlot);
        ASSERT_TRUE(InsertPages(1, 19, 0, nullptr));
        InvalidateLayoutPalette();
    });
    steps.push_back([] {
        EXPECT_TRUE(sys::IsWindowEnabled(Item(16))) << "the document opened after the palette is shown";
        EXPECT_EQ(sys::GetWindowText(LayoutPalette.pageField), "20 Pages");
        sys::SendWindowMessage(Item(16), sys::kMessageVScroll, sys::kScrollLineDown, 0);
        ASSERT_EQ(PageAreaVOffset(), -45);
        SizePageSelection(20);
        SetPageSelected(3, true);
    });
    NewDocumentSteps(steps);
    steps.push_back([] { InvalidateLayoutPalette(); });
    steps.push_back([] {
        EXPECT_EQ(PageAreaVOffset(), 0);
        EXPECT_EQ(LayoutPalette.selectedPageCount, 0);
        EXPECT_EQ(sys::GetWindowText(LayoutPalette.pageField), "1 Page");
        Unmodified();
        sys::SendWindowMessage(GetMdiClientWindow(), sys::kMessageMdiActivate, first, 0);
    });
    steps.push_back([] {
        EXPECT_EQ(PageAreaVOffset(), -45);
        EXPECT_EQ(LayoutPalette.shownSlot, CurrentDocumentSlot);
        sys::UpdateWindow(Item(16));
        EXPECT_EQ(LayoutPalette.selectedPageCount, 0);
        EXPECT_FALSE(IsPageSelected(3));
        EXPECT_EQ(sys::GetWindowText(LayoutPalette.pageField), "20 Pages");
        Unmodified();
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutPaletteWindowTest, ThePageFieldNamesAPageItsSectionOrThePageCount) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 11, 0, nullptr));
        PageEntry* start = FindPageEntry(4, true);
        std::memcpy(start->sectionPrefix, "A-\0\0", 4);
        start->numberFormat = 3;  // lower-case roman
        start->sectionNumber = 4;
        RenumberPages();
        OpenPalette(200, 400);
    });
    steps.push_back([] {
        SizePageSelection(12);
        LayoutPalette.absoluteNumbering = 0;
        EXPECT_EQ(LayoutPageFieldText(3), "Page A-iv*");
        EXPECT_EQ(LayoutPageFieldText(5), "Page A-vi");
        EXPECT_EQ(LayoutPageFieldText(0), "Page 1");
        // After a page drag with Alt: the absolute number.
        LayoutPalette.absoluteNumbering = 1;
        EXPECT_EQ(LayoutPageFieldText(11), "Page +12");
        EXPECT_EQ(LayoutPageFieldText(3), "Page +4*");
        LayoutPalette.absoluteNumbering = 0;
        // No page: the count while nothing is selected, else nothing.
        EXPECT_EQ(LayoutPageFieldText(-1), "12 Pages");
        SetPageSelected(2, true);
        EXPECT_EQ(LayoutPageFieldText(-1), "");
        ASSERT_TRUE(DeletePages(2, 12, 0));
        SizePageSelection(1);
        EXPECT_EQ(LayoutPageFieldText(-1), "1 Page");
        Unmodified();
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutPaletteWindowTest, ThePageFieldOpensTheSectionDialogForOneSelectedPageOnly) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));
        OpenPalette(200, 400);
    });
    steps.push_back([] {
        SizePageSelection(3);
        SetPageSelected(2, true);
        SetPageSelected(3, true);
        sys::PostWindowMessage(Item(16), sys::kMessageCommand, 23, 0);
    });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow())) << "two pages selected";
        SetPageSelected(2, false);
        Unmodified();
        sys::PostWindowMessage(Item(16), sys::kMessageCommand, 23, 0);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Section");
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_NE(CurrentDocument->changeFlags, 0) << "the document is marked modified after the dialog";
        Unmodified();
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutPaletteWindowTest, ANumberLabelJumpsToItsPageOnlyWhenReleasedOnIt) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckUnchecked);
    });
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 9, 0, nullptr));
        OpenPalette(200, 600);
    });
    auto onLabel = [](std::int32_t page) {
        const sys::Rect r = GetPageIconRect(page);
        return sys::ClientToScreen(Item(16), {r.left + 13, r.bottom + 5});
    };
    steps.push_back([onLabel] {
        ASSERT_EQ(GetCurrentPageIndex(), 1);
        const sys::Point at = onLabel(6);
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
    });
    steps.push_back([onLabel] {
        EXPECT_EQ(GetCurrentPageIndex(), 6);
        const sys::Point from = onLabel(3), to = onLabel(5);
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    });
    steps.push_back([] {
        EXPECT_EQ(GetCurrentPageIndex(), 6) << "released on another label";
        Unmodified();
    });
    RunScript(std::move(steps));
}

// While a scroll thumb is dragged the palette marks the page the view would
// show, before the view itself moves; the mark follows the view again after.
TEST_F(LayoutPaletteWindowTest, TheCurrentPageMarkFollowsTheScrollThumb) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckUnchecked);
    });
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 9, 0, nullptr));
        OpenPalette(200, 600);
    });
    static std::int32_t thumb = 0;
    steps.push_back([] {
        ASSERT_EQ(GetCurrentPageIndex(), 1);
        ASSERT_FALSE(GetScrollPreferences().liveScroll);
        const DocumentViewState& view = GetDocumentViewState(CurrentDocument);
        thumb = (view.spreadRowHeight * 5 + 10) >> view.verticalScrollShift;
        const sys::WindowHandle window = GetActiveDocumentWindow();
        sys::SendWindowMessage(window, sys::kMessageVScroll, sys::MakeLong(sys::kScrollThumbTrack, thumb), 0);
        EXPECT_EQ(GetCurrentPageIndex(), 1) << "the view waits for the thumb's release";
        EXPECT_EQ(GetLayoutPaletteMarkedPage(), 6) << "the palette marks the page under the thumb";
        sys::SendWindowMessage(window, sys::kMessageVScroll, sys::MakeLong(sys::kScrollThumbPosition, thumb), 0);
        sys::SendWindowMessage(window, sys::kMessageVScroll, sys::kScrollEnd, 0);
    });
    steps.push_back([] {
        EXPECT_EQ(GetCurrentPageIndex(), 6);
        EXPECT_EQ(GetLayoutPaletteMarkedPage(), 6);
        // Any message to the palette brings its record of the view's page along.
        sys::SendWindowMessage(Palette(), sys::kMessageNull, 0, 0);
        EXPECT_EQ(LayoutPalette.currentPage, 6);
        // The page area's paint keeps what the view showed when it drew.
        sys::InvalidateWindowRect(GetLayoutPageArea(), nullptr, false);
        sys::UpdateWindow(GetLayoutPageArea());
        EXPECT_EQ(LayoutPalette.cachedCurrentPage, 6);
        EXPECT_EQ(LayoutPalette.cachedShownMaster, static_cast<std::int16_t>(CurrentDocument->shownMasterPage));
        EXPECT_EQ(LayoutPalette.cachedMasterViewOfPages, 0);
        Unmodified();
    });
    RunScript(std::move(steps));
}

// The master area's paint settles the buttons by itself, and with no
// document left it forgets the slot it drew.
TEST_F(LayoutPaletteWindowTest, TheMasterAreaPaintUpdatesTheButtonsAndForgetsItsSlotWithoutADocument) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { OpenPalette(200, 400); });
    steps.push_back([] {
        sys::UpdateWindow(Palette());
        ASSERT_GE(CurrentDocument->settings.masterSpreadCount, 3);
        ASSERT_FALSE(sys::IsWindowEnabled(Item(18)));
        ASSERT_EQ(LayoutPalette.paintedSlot, static_cast<std::uint16_t>(CurrentDocumentSlot));
        SetMasterRowSelected(0, true);
        sys::InvalidateWindowRect(Item(15), nullptr, false);
        sys::UpdateWindow(Item(15));
        EXPECT_TRUE(sys::IsWindowEnabled(Item(18))) << "one master selected: Duplicate";
        EXPECT_TRUE(sys::IsWindowEnabled(Item(19)));
        Unmodified();
        const sys::WindowHandle window = GetActiveDocumentWindow();
        DispatchMenuCommand(kCommandClose);
        ASSERT_FALSE(sys::IsWindow(window));
    });
    steps.push_back([] {
        ASSERT_FALSE(sys::IsWindowEnabled(Item(15))) << "no document: the area is disabled";
        sys::InvalidateWindowRect(Item(15), nullptr, false);
        sys::UpdateWindow(Item(15));
        EXPECT_EQ(LayoutPalette.paintedSlot, kLayoutNoSlot);
    });
    RunScript(std::move(steps));
}

// The splitter is a raised bar from side to side: edges at its top and
// bottom, the face between them and at its ends.
TEST_F(LayoutPaletteWindowTest, TheSplitterHasARaisedEdgeOnlyAlongItsTopAndBottom) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        OpenPalette(180, 300);
        const sys::WindowHandle splitter = Item(17);
        sys::UpdateWindow(Palette());
        const sys::Rect r = sys::GetClientRect(splitter);
        ASSERT_EQ(r.Height(), 5);
        const auto colour = [](int index) { return sys::GetSystemColor(index) & 0xFFFFFF; };
        const int middle = r.right / 2;
        const struct {
            int x, y, colour;
        } cases[] = {{middle, 0, sys::kColor3dLight},         {middle, 1, sys::kColorButtonHighlight},
                     {middle, 2, sys::kColorButtonFace},       {middle, 3, sys::kColorButtonShadow},
                     {middle, 4, sys::kColor3dDarkShadow},     {0, 2, sys::kColorButtonFace},
                     {r.right - 1, 2, sys::kColorButtonFace}};
        for (const auto& c : cases)
            EXPECT_EQ(Pixel(splitter, c.x, c.y) & 0xFFFFFF, colour(c.colour)) << c.x << "," << c.y;
        DispatchMenuCommand(kCommandDocumentLayout);
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutPaletteWindowTest, TheSplitterStopsWhereThePageAreaKeepsItsLeastHeight) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { OpenPalette(200, 400); });
    steps.push_back([] {
        const sys::Rect r = sys::GetWindowRect(Item(17));
        const sys::Point from{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x, from.y + 1000});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {from.x, from.y + 1000});
    });
    steps.push_back([] {
        const sys::Rect masters = sys::GetWindowRect(Item(15));
        const sys::Point top = sys::ScreenToClient(Palette(), {masters.left, masters.top});
        const std::int32_t yMin = top.y + 34;
        const std::int32_t yMax = sys::GetClientRect(Palette()).bottom - (sys::GetSystemMetric(sys::kMetricHScrollHeight) + 92);
        EXPECT_EQ(LayoutPalette.visibleMasterRows, 2 + (yMax - yMin) / 16);
        Unmodified();
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutPaletteWindowTest, TheRenameFieldHasABlackFrameAndItsNameIsKeptWhenThePaletteIsHidden) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { OpenPalette(200, 400); });
    steps.push_back([] {
        // A click on the name of the only master opens it for typing.
        const sys::Point at = sys::ClientToScreen(Item(15), {2 + 40, 2 + 8});
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
    });
    steps.push_back([] {
        const sys::WindowHandle field = Item(10);
        ASSERT_TRUE(sys::IsWindowVisible(field));
        sys::UpdateWindow(field);
        const sys::Rect r = sys::GetClientRect(field);
        for (const sys::Point p : {sys::Point{0, 0}, sys::Point{r.right - 1, r.bottom / 2}, sys::Point{r.right / 2, r.bottom - 1},
                                   sys::Point{0, r.bottom - 1}})
            EXPECT_EQ(Pixel(field, p.x, p.y) & 0xFFFFFF, 0u) << p.x << "," << p.y;
        EXPECT_EQ(Pixel(field, r.right - 3, r.bottom / 2) & 0xFFFFFF, sys::GetSystemColor(sys::kColorWindow) & 0xFFFFFF);
        for (int key : {'B', 'O', 'D', 'Y'}) sys::InjectKeyStroke(key);
    });
    steps.push_back([] {
        // Hidden from the View menu while the name is typed: the name is kept.
        DispatchMenuCommand(kCommandDocumentLayout);
        ASSERT_EQ(Palette(), 0u);
        EXPECT_EQ(GetMasterPageName(static_cast<std::uint16_t>(MasterSpreadForRow(0) + 1)), "A-body");
        Unmodified();
    });
    RunScript(std::move(steps));
}

// An ended rename gives the keyboard back to the frame; one ended because the
// user went to another window keeps the name and leaves the focus there.
TEST_F(LayoutPaletteWindowTest, AnEndedRenameReturnsTheKeysToTheFrameUnlessTheUserWentToAnotherWindow) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { OpenPalette(200, 400); });
    steps.push_back([] {
        const sys::Point at = sys::ClientToScreen(Item(15), {2 + 40, 2 + 8});
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
    });
    steps.push_back([] {
        ASSERT_TRUE(sys::IsWindowVisible(Item(10)));
        ASSERT_EQ(sys::GetFocusWindow(), Item(10));
        sys::SetWindowText(Item(10), "A-Cover");
        // The user went on to type into a field of another window.
        const sys::WindowHandle other =
            sys::CreateWindowWithClass(0, sys::kEditClass, "", sys::kStylePopup | sys::kStyleVisible, 300, 300, 120,
                                       20, GetFrameWindow(), 0, GetProgramInstance(), nullptr);
        ASSERT_NE(other, 0u);
        // Its activation deactivates the palette, which ends the rename.
        sys::SetFocusWindow(other);
        EXPECT_FALSE(sys::IsWindowVisible(Item(10)));
        EXPECT_EQ(GetMasterPageName(static_cast<std::uint16_t>(MasterSpreadForRow(0) + 1)), "A-Cover");
        EXPECT_EQ(sys::GetFocusWindow(), other) << "the focus stays where the user put it";
        EXPECT_EQ(sys::GetActiveWindow(), other) << "and so does the activation";
        sys::DestroyWindow(other);
        Unmodified();
    });
    steps.push_back([] {
        // A rename ended by scrolling the list while the palette itself had the
        // keyboard: the keys go back to the program's frame.
        const sys::Point at = sys::ClientToScreen(Item(15), {2 + 40, 2 + 8});
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
    });
    steps.push_back([] {
        ASSERT_TRUE(sys::IsWindowVisible(Item(10)));
        sys::SetFocusWindow(Palette());
        ASSERT_EQ(sys::GetFocusWindow(), Palette());
        ASSERT_TRUE(sys::IsWindowVisible(Item(10)));
        sys::SendWindowMessage(Item(15), sys::kMessageVScroll, sys::kScrollLineDown, 0);
        EXPECT_FALSE(sys::IsWindowVisible(Item(10)));
        EXPECT_NE(sys::GetFocusWindow(), Palette());
        EXPECT_EQ(sys::GetTopLevelWindow(sys::GetFocusWindow()), GetFrameWindow());
        Unmodified();
    });
    RunScript(std::move(steps));
}

// The Edit menu while a master's name is typed: its commands work on the
// name and leave the document's selected box alone; once the name is entered
// they reach the document again.
TEST_F(LayoutPaletteWindowTest, WhileAMasterIsRenamedTheEditMenuWorksOnTheNameAndNotOnTheDocument) {
    static ItemRecord* box = nullptr;
    static std::string name;
    static int before = 0;
    static auto onDocument = [] {
        int count = 0;
        for (ItemRecord* item = GetNextItem(GetSpreadByIndex(1), false); item; item = GetNextItem(item, false)) count++;
        return count;
    };
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { OpenPalette(200, 400); });
    steps.push_back([] {
        // A plain box on the first page, selected with the Item tool.
        SpreadRecord* spread = GetSpreadByIndex(1);
        box = AllocItemRecord(kItemPlain, true);
        box->kind = kItemPlain;
        box->shape = kShapeRectangle;
        const Fixed left = GetPageEntry(spread, 0)->rect.left;
        box->geometry.box = {IntToFixed(72), left + IntToFixed(72), IntToFixed(144), left + IntToFixed(180)};
        box->itemNumber = ++CurrentDocument->settings.itemCounter;
        RelinkItemAfter(box, spread);
        CurrentTool = kToolItem;
        SetCurrentItem(box);
        const sys::Point at = sys::ClientToScreen(Item(15), {2 + 40, 2 + 8});
        sys::InjectMouseMove(at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
    });
    steps.push_back([] {
        const sys::WindowHandle field = Item(10);
        ASSERT_EQ(LayoutPalette.renamingRow, 0);
        ASSERT_EQ(sys::GetFocusWindow(), field);
        EXPECT_EQ(FocusedPaletteWindow(), Palette());
        name = sys::GetWindowText(field);
        ASSERT_FALSE(name.empty());
        before = onDocument();
        // Each as the user chooses it: the menus adjusted as they open, then the command.
        const struct {
            std::uint16_t command;
            bool selectAll;
            const char* field;  // nullptr: the name typed at first
        } cases[] = {
            {kCommandCopy, false, nullptr},   // the whole name was selected
            {kCommandDelete, false, ""},      // clears the selected name
            {kCommandPaste, false, nullptr},  // brings the copied name back
            {kCommandCut, true, ""},
            {kCommandPaste, false, nullptr},
        };
        for (const auto& c : cases) {
            if (c.selectAll) sys::SendWindowMessage(field, sys::kEditSetSel, 0, -1);
            sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
            sys::SendWindowMessage(GetFrameWindow(), sys::kMessageCommand, c.command, 0);
            EXPECT_EQ(sys::GetWindowText(field), c.field ? std::string(c.field) : name) << c.command;
            EXPECT_EQ(onDocument(), before) << c.command;
            EXPECT_EQ(CurrentItem, box) << c.command;
            EXPECT_EQ(LayoutPalette.renamingRow, 0) << c.command;
        }
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        // The name entered, Delete is the document's again.
        EXPECT_EQ(LayoutPalette.renamingRow, -1);
        EXPECT_EQ(FocusedPaletteWindow(), 0u);
        EXPECT_EQ(GetMasterPageName(static_cast<std::uint16_t>(MasterSpreadForRow(0) + 1)), name);
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
        sys::SendWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandDelete, 0);
        EXPECT_EQ(onDocument(), before - 1);
        Unmodified();
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

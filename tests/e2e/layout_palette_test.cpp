// The real program's Document Layout palette: View > Show Document Layout
// opens it with every control disabled while no document is open; with a
// document it shows one icon per page; a page icon dragged beside another
// spread moves the page there, and a release on its own icon is a click.
// The pictures are kept beside the test output for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/layout_palette.h"
#include "model/layout_palette_state.h"
#include "model/layout_palette_window.h"
#include "model/layout_thumbnails.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "scripted_program.h"
#include "shell/command_dispatch.h"
#include "system/controls/dialog.h"
#include "system/display/png_writer.h"
#include "system/window/cursor.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "ui/alert_answers.h"
#include "ui/busy_cursor.h"

namespace e2e {
namespace {

std::string OutputPath(const std::string& name) {
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "layout_palette";
    fs::create_directories(folder);
    return (folder / name).string();
}

class LayoutPaletteTest : public ScriptedProgramTest {
protected:
    static sys::WindowHandle Palette() { return GetDocumentLayoutPalette(); }
    static void SavePicture(const std::string& name) {
        sys::UpdateWindow(Palette());
        EXPECT_TRUE(sys::SaveWindowAsPng(Palette(), OutputPath(name)));
    }
    // The screen point of a page icon's client point.
    static sys::Point OnIcon(std::int32_t page, int dx, int dy) {
        const sys::Rect r = GetPageIconRect(page);
        return sys::ClientToScreen(GetLayoutPageArea(), {r.left + dx, r.top + dy});
    }
    static void Drag(sys::Point from, sys::Point to) {
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 4, from.y + 4});
        sys::InjectMouseMove({(from.x + to.x) / 2, (from.y + to.y) / 2});
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    }
    static std::string Order() {
        std::string order;
        for (std::int16_t p = 1; p <= GetLastPageNumber(); p++)
            order += std::to_string(FindPageEntry(p, true)->reserved2) + " ";
        return order;
    }
    static void Unmodified() {
        if (CurrentDocument) CurrentDocument->changeFlags = 0;
    }
};

TEST_F(LayoutPaletteTest, WithoutADocumentEveryControlIsDisabled) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        DispatchMenuCommand(kCommandDocumentLayout);
        ASSERT_NE(Palette(), 0u);
        EXPECT_EQ(sys::GetWindowText(Palette()), "Document Layout");
        for (std::uint32_t id : {15u, 16u, 17u, 18u, 19u, 20u, 21u})
            EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(Palette(), id))) << id;
        EXPECT_EQ(sys::GetWindowText(LayoutPalette.pageField), "");
        SavePicture("no_document.png");
        DispatchMenuCommand(kCommandDocumentLayout);
        EXPECT_EQ(Palette(), 0u);
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutPaletteTest, PageIconsDraggedBesideASpreadMoveTheirPage) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 5, 0, nullptr));
        for (std::int16_t p = 1; p <= 6; p++) FindPageEntry(p, true)->reserved2 = static_cast<std::uint32_t>(p);
        DispatchMenuCommand(kCommandDocumentLayout);
        ASSERT_NE(Palette(), 0u);
        sys::MoveWindow(Palette(), 40, 40, 180, 420, true);
        InvalidateLayoutPalette();
    });
    steps.push_back([] {
        EXPECT_TRUE(sys::IsWindowEnabled(sys::GetDialogItem(Palette(), 16)));
        EXPECT_EQ(sys::GetWindowText(LayoutPalette.pageField), "6 Pages");
        SavePicture("six_pages.png");
        // Page 6 beside page 2 joins its spread after it.
        Drag(OnIcon(6, 10, 12), OnIcon(2, 26 + 14, 14));
    });
    steps.push_back([] {
        EXPECT_EQ(Order(), "1 2 6 3 4 5 ");
        EXPECT_TRUE(IsPageSelected(3));
        EXPECT_EQ(sys::GetWindowText(LayoutPalette.pageField), "Page 3");
        SavePicture("after_drag.png");
        // A release on the icon it was pressed on moves nothing.
        Drag(OnIcon(4, 8, 8), OnIcon(4, 14, 16));
    });
    steps.push_back([] {
        EXPECT_EQ(Order(), "1 2 6 3 4 5 ");
        EXPECT_TRUE(IsPageSelected(4));
        EXPECT_EQ(sys::GetWindowText(LayoutPalette.pageField), "Page 4");
        Unmodified();
    });
    RunScript(std::move(steps));
}

TEST_F(LayoutPaletteTest, InThumbnailsAMarkedPageDraggedAboveTheFirstMovesThere) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 3, 0, nullptr));
        for (std::int16_t p = 1; p <= 4; p++) FindPageEntry(p, true)->reserved2 = static_cast<std::uint32_t>(p);
        DispatchMenuCommand(706);  // View > Thumbnails
    });
    steps.push_back([] {
        ASSERT_TRUE(CurrentDocument->settings.displayFlags & kViewThumbnails);
        ASSERT_TRUE(UseCurrentDocumentPort());
        const sys::Rect three = GetThumbnailPageRect(3), one = GetThumbnailPageRect(1);
        ASSERT_FALSE(three.IsEmpty());
        const sys::Point from{three.left + three.Width() / 2, three.top + three.Height() / 2};
        const sys::Point to{one.left + one.Width() / 2, one.top + 2};
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 6, from.y + 6});
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    });
    steps.push_back([] {
        EXPECT_EQ(Order(), "3 1 2 4 ");
        EXPECT_TRUE(IsPageMarked(1));
        EXPECT_FALSE(IsPageMarked(4));
        Unmodified();
    });
    RunScript(std::move(steps));
}

// A page dragged below the page area and held there goes on scrolling it
// a row at a time; released outside the area it moves nowhere.
TEST_F(LayoutPaletteTest, APageHeldBelowThePageAreaGoesOnScrollingIt) {
    static sys::Point below;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckUnchecked);  // the dialog keeps the last choice
    });
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 19, 0, nullptr));
        for (std::int16_t p = 1; p <= 20; p++) FindPageEntry(p, true)->reserved2 = static_cast<std::uint32_t>(p);
        DispatchMenuCommand(kCommandDocumentLayout);
        ASSERT_NE(Palette(), 0u);
        sys::MoveWindow(Palette(), 40, 40, 220, 400, true);
    });
    steps.push_back([] {
        ASSERT_EQ(PageAreaVOffset(), 0);
        const sys::Rect area = GetPageAreaRect();
        below = sys::ClientToScreen(GetLayoutPageArea(), {area.left + 30, area.bottom + 2});
        const sys::Point from = OnIcon(1, 10, 12), beside = OnIcon(3, 26 + 14, 14);
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 6, from.y + 6});
        sys::InjectMouseMove(beside);
        sys::InjectMouseMove({beside.x + 1, beside.y});
    });
    steps.push_back([] {
        // Beside page 3: its outline there, and the cursor of one page.
        EXPECT_EQ(sys::GetCursorShape(), GetTableCursor(22));
        SavePicture("page_drag.png");
        sys::InjectMouseMove(below);
    });
    steps.push_back([] {});
    steps.push_back([] {
        // Still dragging, the mouse at rest: more than the one row of the move.
        EXPECT_LT(PageAreaVOffset(), -45);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, below);
    });
    steps.push_back([] {
        EXPECT_EQ(FindPageEntry(1, true)->reserved2, 1u);
        EXPECT_EQ(GetLastPageNumber(), 20);
        Unmodified();
    });
    RunScript(std::move(steps));
}

// Each new point of a page drag takes at least 2 ticks, in the palette
// and in Thumbnails: a run of motion events (each its own, a key between
// them) keeps the clock moving past the next tick of the script. Released
// on its own icon or page the page stays.
TEST_F(LayoutPaletteTest, PageDragsStepNoFasterThanTwoTicks) {
    static std::uint32_t started = 0;
    static sys::Point from;
    constexpr int kMoves = 24;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckUnchecked);  // the dialog keeps the last choice
    });
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 5, 0, nullptr));
        for (std::int16_t p = 1; p <= 6; p++) FindPageEntry(p, true)->reserved2 = static_cast<std::uint32_t>(p);
        DispatchMenuCommand(kCommandDocumentLayout);
        ASSERT_NE(Palette(), 0u);
        sys::MoveWindow(Palette(), 40, 40, 220, 400, true);
    });
    steps.push_back([] {
        from = OnIcon(1, 10, 12);
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 6, from.y + 6});
    });
    steps.push_back([] {
        // In the drag: the moves are taken one by one, after the keys.
        started = sys::GetTickCount();
        for (int i = 0; i < kMoves; i++) {
            sys::InjectMouseMove({from.x + 8 + 3 * i, from.y + 20});
            sys::InjectKey(sys::kKeyShift, i % 2 == 0);
        }
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, from);
    });
    steps.push_back([] {
        // 2 ticks are at least 17 ms; without the wait the script's next
        // tick came 200 ms after the last.
        EXPECT_GE(sys::GetTickCount() - started, kMoves * 17u);
        EXPECT_EQ(Order(), "1 2 3 4 5 6 ");
        EXPECT_TRUE(IsPageSelected(1));
        sys::MoveWindow(Palette(), 1500, 40, 220, 400, true);  // clear of the pages
        DispatchMenuCommand(706);  // View > Thumbnails
    });
    steps.push_back([] {
        ASSERT_TRUE(UseCurrentDocumentPort());
        const sys::Rect two = GetThumbnailPageRect(2);
        from = {two.left + two.Width() / 2, two.top + two.Height() / 2};
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 6, from.y + 6});
    });
    steps.push_back([] {
        started = sys::GetTickCount();
        for (int i = 0; i < kMoves; i++) {
            sys::InjectMouseMove({from.x + 8 + i, from.y + 8});
            sys::InjectKey(sys::kKeyShift, i % 2 == 0);
        }
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, from);
    });
    steps.push_back([] {
        EXPECT_GE(sys::GetTickCount() - started, kMoves * 17u);
        EXPECT_EQ(Order(), "1 2 3 4 5 6 ");
        EXPECT_TRUE(IsPageMarked(2));
        Unmodified();
    });
    RunScript(std::move(steps));
}

// The right end of a facing spread dragged to its right shifts across the
// spine by a column instead of moving, and stays selected.
TEST_F(LayoutPaletteTest, ASpreadsRightEndDraggedRightShiftsAcrossTheSpine) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckChecked);  // Facing Pages
    });
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 5, 0, nullptr));
        for (std::int16_t p = 1; p <= 6; p++) FindPageEntry(p, true)->reserved2 = static_cast<std::uint32_t>(p);
        DispatchMenuCommand(kCommandDocumentLayout);
        ASSERT_NE(Palette(), 0u);
        sys::MoveWindow(Palette(), 40, 40, 240, 420, true);
    });
    steps.push_back([] {
        std::int32_t left = 0, right = 0;
        ASSERT_TRUE(LocateDocumentPage(2, nullptr, &left));
        ASSERT_TRUE(LocateDocumentPage(3, nullptr, &right));
        ASSERT_EQ(left + 1, right);
        ASSERT_EQ(left, CurrentDocument->settings.facing - 1);
        SizePageSelection(6);
        SetPageSelected(2, true);
        SetPageSelected(3, true);
        sys::InvalidateWindowRect(GetLayoutPageArea(), nullptr, false);
        Drag(OnIcon(3, 10, 12), OnIcon(3, 26 + 10, 12));
    });
    steps.push_back([] {
        EXPECT_EQ(Order(), "1 2 3 4 5 6 ");
        std::int32_t spread = 0, column = 0;
        ASSERT_TRUE(LocateDocumentPage(2, &spread, &column));
        EXPECT_EQ(spread, 2);
        EXPECT_EQ(column, CurrentDocument->settings.facing) << "page 2 now stands right of the spine";
        EXPECT_TRUE(IsPageSelected(2) && IsPageSelected(3));
        EXPECT_EQ(LayoutPalette.selectedPageCount, 2);
        Unmodified();
    });
    RunScript(std::move(steps));
}

sys::Point gThumbnailDrop;

// Marks travel with their pages: after the last run has moved, the runs
// left are found where they now stand.
TEST_F(LayoutPaletteTest, InThumbnailsTwoMarkedRunsDraggedAboveTheFirstKeepTheirOrder) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 5, 0, nullptr));
        for (std::int16_t p = 1; p <= 6; p++) FindPageEntry(p, true)->reserved2 = static_cast<std::uint32_t>(p);
        // Entering Thumbnails clears the marks: they are set in its view.
        DispatchMenuCommand(706);  // View > Thumbnails
        for (std::int16_t p : {3, 5}) FindPageEntry(p, true)->pageFlags |= 0x0080;
    });
    steps.push_back([] {
        ASSERT_TRUE(UseCurrentDocumentPort());
        const sys::Rect three = GetThumbnailPageRect(3), one = GetThumbnailPageRect(1);
        const sys::Point from{three.left + three.Width() / 2, three.top + three.Height() / 2};
        const sys::Point to{one.left + one.Width() / 2, one.top + 2};
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 6, from.y + 6});
        sys::InjectMouseMove(to);
        gThumbnailDrop = to;
    });
    steps.push_back([] { sys::InjectMouseMove({gThumbnailDrop.x + 1, gThumbnailDrop.y}); });
    steps.push_back([] {
        // Still dragging: an outline for each marked page.
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("thumbnails_drag.png")));
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {gThumbnailDrop.x + 1, gThumbnailDrop.y});
    });
    steps.push_back([] {
        EXPECT_EQ(Order(), "3 5 1 2 4 6 ");
        std::string marks;
        for (std::int16_t p = 1; p <= 6; p++) marks += IsPageMarked(p) ? '1' : '0';
        EXPECT_EQ(marks, "110000");
        Unmodified();
    });
    RunScript(std::move(steps));
}

std::vector<std::string> gAlerts;
std::int16_t AnswerCancel(const AlertQuestion& question) {
    gAlerts.emplace_back(question.text ? question.text : "");
    return 2;
}

TEST_F(LayoutPaletteTest, DeletingSelectedPagesAsksUnlessAltIsHeldAndKeepsOnePage) {
    const AlertAnswerHook previous = SetAlertAnswerHook(&AnswerCancel);
    gAlerts.clear();
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));
        DispatchMenuCommand(kCommandDocumentLayout);
        ASSERT_NE(Palette(), 0u);
    });
    steps.push_back([] {
        SizePageSelection(5);
        for (std::int32_t p : {2, 3, 5}) SetPageSelected(p, true);
        // Cancel keeps the pages.
        DeleteSelectedPages(1, false);
        EXPECT_EQ(GetLastPageNumber(), 5);
        ASSERT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(gAlerts[0], "Are you sure you want to remove these pages?");
        // With Alt nothing is asked.
        DeleteSelectedPages(1, true);
        EXPECT_EQ(gAlerts.size(), 1u);
        EXPECT_EQ(GetLastPageNumber(), 2);
        EXPECT_EQ(LayoutPalette.selectedPageCount, 0);
        // Every page selected: the message, and nothing deleted.
        SizePageSelection(2);
        SetPageSelected(1, true);
        SetPageSelected(2, true);
        DeleteSelectedPages(0, true);
        EXPECT_EQ(GetLastPageNumber(), 2);
        ASSERT_EQ(gAlerts.size(), 2u);
        EXPECT_EQ(gAlerts[1], "You cannot delete all pages in a document.");
        Unmodified();
    });
    RunScript(std::move(steps));
    SetAlertAnswerHook(previous);
}

TEST_F(LayoutPaletteTest, AFacingDocumentShowsItsSpineSectionsAndSelectionAndTheSplitterMovesByRows) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckChecked);  // Facing Pages
    });
    steps.push_back([] {
        ASSERT_TRUE(CurrentDocument->settings.layoutFlags & kLayoutFacingPages);
        ASSERT_TRUE(InsertPages(1, 11, 0, nullptr));
        PageEntry* five = FindPageEntry(5, true);
        five->numberFormat = 1;  // page 5 starts a section
        DispatchMenuCommand(kCommandDocumentLayout);
        ASSERT_NE(Palette(), 0u);
        sys::MoveWindow(Palette(), 40, 40, 200, 560, true);
    });
    steps.push_back([] {
        SizePageSelection(12);
        SetPageSelected(4, true);
        SetPageSelected(5, true);
        InvalidateLayoutPalette();
        sys::InvalidateWindowRect(GetLayoutPageArea(), nullptr, false);
    });
    steps.push_back([] {
        // The spine: a black line over the page area's height.
        const sys::WindowHandle area = GetLayoutPageArea();
        const std::int32_t x = PageAreaSpineX();
        EXPECT_EQ(Pixel(area, x, GetPageAreaRect().bottom - 3) & 0xFFFFFF, 0u);
        SavePicture("facing_twelve_pages.png");
        // The splitter: two rows at least, whole rows of 16 pixels.
        const sys::WindowHandle splitter = sys::GetDialogItem(Palette(), 17);
        const sys::Rect r = sys::GetWindowRect(splitter);
        const sys::Point from{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        // 24 pixels below the lowest place: one row, the 8 over it rounded down.
        sys::InjectMouseMove({from.x, from.y + 20});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {from.x, from.y + 20});
    });
    steps.push_back([] {
        EXPECT_EQ(LayoutPalette.visibleMasterRows, 3);
        const sys::WindowHandle splitter = sys::GetDialogItem(Palette(), 17);
        const sys::Rect r = sys::GetWindowRect(splitter);
        const sys::Point from{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x, from.y - 200});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {from.x, from.y - 200});
    });
    steps.push_back([] {
        EXPECT_EQ(LayoutPalette.visibleMasterRows, 2);
        Unmodified();
    });
    RunScript(std::move(steps));
}

// A move the page operations refuse (a document of 2,000 pages has no room
// for the page while it moves) leaves the selection on the page that stayed.
TEST_F(LayoutPaletteTest, ARefusedMoveLeavesThePageSelectedWhereItStayed) {
    const AlertAnswerHook previous = SetAlertAnswerHook(&AnswerCancel);
    gAlerts.clear();
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckUnchecked);  // the dialog keeps the last choice
    });
    steps.push_back([] {
        ASSERT_TRUE(InsertPages(1, 1999, 0, nullptr));
        for (std::int16_t p = 1; p <= 6; p++) FindPageEntry(p, true)->reserved2 = static_cast<std::uint32_t>(p);
        DispatchMenuCommand(kCommandDocumentLayout);
        ASSERT_NE(Palette(), 0u);
        sys::MoveWindow(Palette(), 40, 40, 180, 420, true);
    });
    steps.push_back([] { Drag(OnIcon(6, 10, 12), OnIcon(2, 26 + 14, 14)); });
    steps.push_back([] {
        EXPECT_EQ(Order().substr(0, 12), "1 2 3 4 5 6 ");
        EXPECT_FALSE(gAlerts.empty()) << "the refusal is reported";
        EXPECT_TRUE(IsPageSelected(6));
        EXPECT_FALSE(IsPageSelected(3));
        EXPECT_EQ(LayoutPalette.anchorPage, 6);
        Unmodified();
    });
    RunScript(std::move(steps));
    SetAlertAnswerHook(previous);
}

}  // namespace
}  // namespace e2e

// Marked pages dragged from one Thumbnails window into another document's
// Thumbnails window on the X server: they are copied there after the page
// the drop names, the source keeps its pages, and the next press clears
// the marks left behind; a target with smaller pages takes nothing and
// says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "model/document.h"
#include "model/document_slots.h"
#include "model/layout_drop.h"
#include "model/layout_thumbnails.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "scripted_program.h"
#include "shell/command_dispatch.h"
#include "shell/document_window.h"
#include "system/controls/dialog.h"
#include "system/display/png_writer.h"
#include "system/window/cursor.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "ui/alert_answers.h"
#include "ui/busy_cursor.h"

namespace e2e {
namespace {

std::vector<std::int16_t> gCodes;
std::int16_t RecordCode(const AlertQuestion& question) {
    gCodes.push_back(question.code);
    return 1;
}

std::int16_t gFirst = -1, gSecond = -1;
sys::Point gFrom, gTo;

class ThumbnailCopiesTest : public ScriptedProgramTest {};

// The screen points of a press on a page of the first document and a drop
// below the last spread of the second.
void AimAt(std::int32_t page = 2) {
    SetCurrentDocument(gFirst);
    ASSERT_TRUE(UseCurrentDocumentPort());
    const sys::Rect two = GetThumbnailPageRect(page);
    gFrom = {(two.left + two.right) / 2, (two.top + two.bottom) / 2};
    SetCurrentDocument(gSecond);
    ASSERT_TRUE(UseCurrentDocumentPort());
    const sys::Rect one = GetThumbnailPageRect(1);
    gTo = {(one.left + one.right) / 2, one.bottom + 12};  // below the last spread
    SetCurrentDocument(gFirst);
    ASSERT_TRUE(UseCurrentDocumentPort());
}

void DragAcross() {
    sys::InjectMouseMove(gFrom);
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, gFrom);
    sys::InjectMouseMove({gFrom.x + 6, gFrom.y + 6});
    sys::InjectMouseMove({(gFrom.x + gTo.x) / 2, gTo.y});
    sys::InjectMouseMove(gTo);
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, gTo);
}

TEST_F(ThumbnailCopiesTest, MarkedPagesDraggedIntoAnotherWindowAreCopiedThereOrRefusedWithAReason) {
    const AlertAnswerHook previous = SetAlertAnswerHook(&RecordCode);
    gCodes.clear();
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckUnchecked);  // the dialog keeps the last choice
    });
    steps.push_back([] {
        gFirst = CurrentDocumentSlot;
        ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));
        for (std::int16_t p = 1; p <= 3; p++) FindPageEntry(p, true)->reserved2 = static_cast<std::uint32_t>(p);
        DispatchMenuCommand(706);  // View > Thumbnails
    });
    NewDocumentSteps(steps);
    steps.push_back([] {
        gSecond = CurrentDocumentSlot;
        ASSERT_NE(gSecond, gFirst);
        FindPageEntry(1, true)->reserved2 = 100;
        DispatchMenuCommand(706);
        // Side by side.
        sys::MoveWindow(GetDocumentWindowHandle(gFirst), 0, 0, 380, 460, true);
        sys::MoveWindow(GetDocumentWindowHandle(gSecond), 390, 0, 380, 460, true);
    });
    steps.push_back([] {
        AimAt();
        DragAcross();
    });
    steps.push_back([] {
        SetCurrentDocument(gSecond);
        ASSERT_EQ(GetLastPageNumber(), 2);
        EXPECT_EQ(FindPageEntry(1, true)->reserved2, 100u);
        EXPECT_EQ(FindPageEntry(2, true)->reserved2, 2u);
        EXPECT_TRUE(IsPageMarked(2)) << "the copy came with its mark";
        CurrentDocument->changeFlags = 0;
        SetCurrentDocument(gFirst);
        EXPECT_EQ(GetLastPageNumber(), 3);
        EXPECT_FALSE(IsPageMarked(2));
        EXPECT_TRUE(ThumbnailDrag.otherMarksPending);
        EXPECT_TRUE(gCodes.empty());
        const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "layout_palette";
        fs::create_directories(folder);
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), (folder / "thumbnails_copied.png").string()));
        // The second document's pages are made smaller: nothing goes there.
        GetDocumentRecord(gSecond)->settings.pageSize[0] -= 0x10000;
        AimAt();
        DragAcross();
    });
    steps.push_back([] {
        ASSERT_EQ(gCodes.size(), 1u);
        EXPECT_EQ(gCodes[0], 29);
        SetCurrentDocument(gSecond);
        EXPECT_EQ(GetLastPageNumber(), 2);
        EXPECT_FALSE(IsPageMarked(2)) << "the next press cleared the other document's marks";
        GetDocumentRecord(gSecond)->settings.pageSize[0] += 0x10000;
        CurrentDocument->changeFlags = 0;
        SetCurrentDocument(gFirst);
        EXPECT_EQ(CurrentDocumentSlot, gFirst);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
    SetAlertAnswerHook(previous);
}

TEST_F(ThumbnailCopiesTest, APageWithAFacingMasterIsNotCopiedIntoASingleSidedDocument) {
    const AlertAnswerHook previous = SetAlertAnswerHook(&RecordCode);
    gCodes.clear();
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckChecked);  // Facing Pages
    });
    steps.push_back([] {
        gFirst = CurrentDocumentSlot;
        ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));
        DispatchMenuCommand(706);
    });
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckUnchecked);  // the dialog keeps the last choice
    });
    steps.push_back([] {
        gSecond = CurrentDocumentSlot;
        ASSERT_FALSE(CurrentDocument->settings.layoutFlags & kLayoutFacingPages);
        DispatchMenuCommand(706);
        sys::MoveWindow(GetDocumentWindowHandle(gFirst), 0, 0, 380, 460, true);
        sys::MoveWindow(GetDocumentWindowHandle(gSecond), 390, 0, 380, 460, true);
    });
    steps.push_back([] {
        AimAt(3);  // a right page, the blank facing master's
        DragAcross();
    });
    steps.push_back([] {
        ASSERT_EQ(gCodes.size(), 1u);
        EXPECT_EQ(gCodes[0], 30);
        EXPECT_EQ(CurrentDocumentSlot, gFirst);
        SetCurrentDocument(gSecond);
        EXPECT_EQ(GetLastPageNumber(), 1);
        CurrentDocument->changeFlags = 0;
        SetCurrentDocument(gFirst);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
    SetAlertAnswerHook(previous);
}

// A target that would pass 2,000 pages takes no drop, shows no drop cursor
// and says nothing; one page fewer and the copy fills it to 2,000.
TEST_F(ThumbnailCopiesTest, ADocumentThatWouldPassTwoThousandPagesTakesNothing) {
    const AlertAnswerHook previous = SetAlertAnswerHook(&RecordCode);
    gCodes.clear();
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckUnchecked);
    });
    steps.push_back([] {
        gFirst = CurrentDocumentSlot;
        ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));
        // Entering Thumbnails clears the marks: they are set in its view.
        DispatchMenuCommand(706);
        for (std::int16_t p : {2, 3}) FindPageEntry(p, true)->pageFlags |= kPageThumbnailMark;
    });
    NewDocumentSteps(steps);
    steps.push_back([] {
        gSecond = CurrentDocumentSlot;
        ASSERT_TRUE(InsertPages(1, 1998, 0, nullptr));
        ASSERT_EQ(GetLastPageNumber(), 1999);
        DispatchMenuCommand(706);
        sys::MoveWindow(GetDocumentWindowHandle(gFirst), 0, 0, 380, 460, true);
        sys::MoveWindow(GetDocumentWindowHandle(gSecond), 390, 0, 380, 460, true);
    });
    steps.push_back([] {
        AimAt();
        sys::InjectMouseMove(gFrom);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, gFrom);
        sys::InjectMouseMove({gFrom.x + 6, gFrom.y + 6});
        sys::InjectMouseMove(gTo);
        sys::InjectMouseMove({gTo.x + 1, gTo.y});
    });
    steps.push_back([] {
        // Over the full document, still dragging: the arrow.
        EXPECT_EQ(sys::GetCursorShape(), GetTableCursor(0));
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {gTo.x + 1, gTo.y});
    });
    steps.push_back([] {
        EXPECT_TRUE(gCodes.empty());
        EXPECT_EQ(GetDocumentRecord(gSecond)->settings.documentSpreadCount, 1999);
        SetCurrentDocument(gFirst);
        FindPageEntry(3, true)->pageFlags &= ~kPageThumbnailMark;
        AimAt();
        DragAcross();
    });
    steps.push_back([] {
        SetCurrentDocument(gSecond);
        ASSERT_EQ(GetLastPageNumber(), 2000);
        // Within the long document itself a page moves too: its far pages do
        // not seem to stand everywhere.
        ASSERT_TRUE(UseCurrentDocumentPort());
        for (std::int16_t p = 1; p <= 3; p++) FindPageEntry(p, true)->reserved2 = static_cast<std::uint32_t>(p);
        const sys::Rect three = GetThumbnailPageRect(3), one = GetThumbnailPageRect(1);
        const sys::Point from{(three.left + three.right) / 2, (three.top + three.bottom) / 2};
        const sys::Point to{(one.left + one.right) / 2, one.top + 2};
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 6, from.y + 6});
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    });
    steps.push_back([] {
        SetCurrentDocument(gSecond);
        EXPECT_EQ(FindPageEntry(1, true)->reserved2, 3u);
        EXPECT_EQ(FindPageEntry(2, true)->reserved2, 1u);
        // Page 3 beside page 1 would join its spread, which at 2,000 pages
        // the page operations refuse: the mark stays on the page that stayed.
        ASSERT_TRUE(UseCurrentDocumentPort());
        gCodes.clear();
        const sys::Rect three = GetThumbnailPageRect(3), one = GetThumbnailPageRect(1);
        const sys::Point from{(three.left + three.right) / 2, (three.top + three.bottom) / 2};
        const sys::Point to{one.right + one.Width() / 3, (one.top + one.bottom) / 2};
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 6, from.y + 6});
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    });
    steps.push_back([] {
        SetCurrentDocument(gSecond);
        EXPECT_FALSE(gCodes.empty()) << "the refusal is reported";
        EXPECT_EQ(FindPageEntry(3, true)->reserved2, 2u);
        EXPECT_TRUE(IsPageMarked(3));
        EXPECT_FALSE(IsPageMarked(2));
        CurrentDocument->changeFlags = 0;
        SetCurrentDocument(gFirst);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
    SetAlertAnswerHook(previous);
}

// The pages pass over another window, which scrolls while the pointer is
// below its view, and come back to a place of their own window that takes
// no drop: that window is put back as it was, and nothing moves.
TEST_F(ThumbnailCopiesTest, AWindowScrolledOnTheWayIsPutBackWhenTheDropGoesNowhere) {
    static std::int32_t scrolledFrom = 0;
    static sys::Point below, nowhere;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) {
        sys::CheckDialogButton(dialog, 11, sys::kCheckUnchecked);
    });
    steps.push_back([] {
        gFirst = CurrentDocumentSlot;
        ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));
        for (std::int16_t p = 1; p <= 3; p++) FindPageEntry(p, true)->reserved2 = static_cast<std::uint32_t>(p);
        DispatchMenuCommand(706);
    });
    NewDocumentSteps(steps);
    steps.push_back([] {
        gSecond = CurrentDocumentSlot;
        ASSERT_TRUE(InsertPages(1, 29, 0, nullptr));
        DispatchMenuCommand(706);
        sys::MoveWindow(GetDocumentWindowHandle(gFirst), 0, 0, 380, 460, true);
        sys::MoveWindow(GetDocumentWindowHandle(gSecond), 390, 0, 380, 460, true);
    });
    steps.push_back([] {
        AimAt();
        SetCurrentDocument(gSecond);
        ASSERT_TRUE(UseCurrentDocumentPort());
        scrolledFrom = CurrentDocument->scrollV;
        ShortRect view{};
        GetDocViewRect(&view);
        ShortPoint a{static_cast<std::int16_t>((view.left + view.right) / 2), static_cast<std::int16_t>(view.bottom + 3)};
        PortPointToScreen(&a);
        below = {a.h, a.v};
        SetCurrentDocument(gFirst);
        ASSERT_TRUE(UseCurrentDocumentPort());
        GetDocViewRect(&view);
        ShortPoint b{static_cast<std::int16_t>(view.right - 6), static_cast<std::int16_t>(view.bottom - 6)};
        PortPointToScreen(&b);
        nowhere = {b.h, b.v};
        sys::InjectMouseMove(gFrom);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, gFrom);
        sys::InjectMouseMove({gFrom.x + 6, gFrom.y + 6});
        sys::InjectMouseMove(gTo);
        for (int i = 0; i < 4; i++) sys::InjectMouseMove({below.x + i, below.y});
    });
    steps.push_back([] {
        // Still dragging (the drag lets the program's timer run).
        EXPECT_NE(GetDocumentRecord(gSecond)->scrollV, scrolledFrom) << "the window under the pointer scrolled";
        sys::InjectMouseMove(nowhere);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, nowhere);
    });
    steps.push_back([] {
        EXPECT_EQ(CurrentDocumentSlot, gFirst);
        std::string order;
        for (std::int16_t p = 1; p <= 3; p++) order += std::to_string(FindPageEntry(p, true)->reserved2) + " ";
        EXPECT_EQ(order, "1 2 3 ");
        EXPECT_EQ(GetDocumentRecord(gSecond)->scrollV, scrolledFrom);
        for (std::int16_t slot : {gFirst, gSecond}) GetDocumentRecord(slot)->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

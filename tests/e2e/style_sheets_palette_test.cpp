// The Style Sheets palette of the running program: its divider dragged a
// row at a time gives rows from one list to the other, each list keeping
// three; the palette resized by the user takes whole rows, the change going
// to the character list.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/group.h"
#include "model/selection.h"
#include "model/text_records.h"
#include "scripted_program.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/text_selection_display.h"
#include "text_steps.h"
#include "typography/apply_style_sheet.h"
#include "typography/style_sheets_dialog.h"
#include "ui/palette.h"
#include "shell/frame_window.h"
#include "ui/cell_list.h"
#include "ui/framework.h"
#include "ui/list_control.h"
#include "shell/view_commands.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace e2e {
namespace {

sys::WindowHandle Palette() {
    for (sys::WindowHandle w : sys::GetTopLevelWindows())
        if (sys::IsWindowVisible(w) && sys::GetWindowText(w) == "Style Sheets") return w;
    return 0;
}
int ListHeight(int item) { return sys::GetClientRect(sys::GetDialogItem(Palette(), static_cast<std::uint32_t>(item))).Height(); }

class StyleSheetsPaletteTest : public ScriptedProgramTest {};

TEST_F(StyleSheetsPaletteTest, TheDividerAndAResizeMoveWholeRows) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    int rowHeight = 0, firstRows = 0, secondRows = 0;
    steps.push_back([] {
        if (!Palette()) sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandStyleSheetsPalette, 0);
    });
    steps.push_back([&] {
        ASSERT_NE(Palette(), 0u);
        const int first = ListHeight(1), second = ListHeight(2);
        // Both lists show whole rows of one height.
        ASSERT_EQ(PushCurrentWindow(FindWindowIdForSystemWindow(Palette())), kFrameworkOk);
        std::int32_t height = 0;
        EXPECT_EQ(GetListRowHeight(1, 0, &height), kFrameworkOk);
        PopCurrentWindow();
        rowHeight = height;
        ASSERT_GT(rowHeight, 0);
        firstRows = first / rowHeight;
        secondRows = second / rowHeight;
        EXPECT_EQ(first % rowHeight, 0) << "whole rows";
        EXPECT_GE(firstRows, 3);
        EXPECT_GE(secondRows, 3);
        // The palette is made taller by two and a half rows: it keeps two.
        const sys::Rect outer = sys::GetWindowRect(Palette());
        sys::SetWindowPosition(Palette(), 0, 0, 0, outer.Width() + 40, outer.Height() + rowHeight * 5 / 2,
                               sys::kPosNoMove | sys::kPosNoZOrder);
    });
    steps.push_back([&] {
        EXPECT_EQ(ListHeight(1) / rowHeight, firstRows) << "the paragraph list keeps its rows";
        EXPECT_EQ(ListHeight(2) / rowHeight, secondRows + 2) << "the character list takes the growth";
        EXPECT_EQ(ListHeight(2) % rowHeight, 0);
        secondRows += 2;
        // The divider dragged down by two rows and a bit.
        const sys::Rect bar = sys::GetWindowRect(sys::GetDialogItem(Palette(), 3));
        const sys::Point from{(bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2};
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        for (int dy = 4; dy <= rowHeight * 2 + 3; dy += 4) sys::InjectMouseMove({from.x, from.y + dy});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {from.x, from.y + rowHeight * 2 + 3});
    });
    steps.push_back([&] {
        EXPECT_EQ(ListHeight(1) / rowHeight, firstRows + 2);
        EXPECT_EQ(ListHeight(2) / rowHeight, secondRows - 2);
        // Dragged far up, the first list keeps three rows.
        const sys::Rect bar = sys::GetWindowRect(sys::GetDialogItem(Palette(), 3));
        const sys::Point from{(bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2};
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        for (int dy = 4; dy <= 400; dy += 8) sys::InjectMouseMove({from.x, from.y - dy});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {from.x, from.y - 400});
    });
    steps.push_back([&] {
        EXPECT_EQ(ListHeight(1) / rowHeight, 3);
        EXPECT_EQ(ListHeight(2) / rowHeight, firstRows + secondRows - 3);
        // The least size holds six rows.
        sys::MinMaxInfo info{};
        sys::SendWindowMessage(Palette(), sys::kMessageGetMinMaxInfo, 0, reinterpret_cast<sys::LParam>(&info));
        EXPECT_EQ(info.minTrackSize.x, 160);
        const sys::Rect outer = sys::GetWindowRect(Palette());
        EXPECT_EQ(info.minTrackSize.y, outer.Height() - (firstRows + secondRows - 6) * rowHeight);
        const std::string dir = std::string(VENNAR_TEST_OUTPUT_DIR) + "/style_sheets_palette_e2e";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(sys::SaveWindowAsPng(Palette(), dir + "/resized.png"));
    });
    RunScript(std::move(steps));
}

// The row selected in a list of the palette, -1 none.
std::int32_t SelectedRow(std::int32_t list) {
    std::int32_t row = -2;
    if (PushCurrentWindow(FindWindowIdForSystemWindow(Palette())) != kFrameworkOk) return row;
    GetListSelection(list, &row);
    PopCurrentWindow();
    return row;
}

// The caret goes from a paragraph of Normal to one of no style sheet and
// back: the palette shows Normal, nothing, then Normal again.
TEST_F(StyleSheetsPaletteTest, TheSelectedRowFollowsTheCaretThroughAParagraphOfNoStyle) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord* box = nullptr;
    auto caretAt = [&](std::int32_t offset) {
        SetStorySelection(box->content, offset, offset);
        QueueUpdateBroadcast(kUpdateGeneral);
        BroadcastPendingUpdates();
    };
    steps.push_back([] {
        if (!Palette()) sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandStyleSheetsPalette, 0);
    });
    steps.push_back([&] {
        ASSERT_NE(Palette(), 0u);
        box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        CurrentTool = kToolContent;
        SetCurrentItem(box);
        CurrentTextBox = box;
        SetStorySelection(box->content, 0, 0);
        InsertStoryText(0, 7, "One\rTwo");
        SetStorySelection(box->content, 5, 5);
        ApplyParaStyleSheet(kNoStyleSheet, true, true);
        ASSERT_EQ(static_cast<std::int16_t>(GetParaAttribute(box->content, 55, nullptr)), -2) << "no style sheet";
        ShowTextSelection(box);
        ASSERT_NE(DerefStory(box->content)->selectionDisplayCount, 0) << "the caret shown";
        caretAt(1);
    });
    steps.push_back([&] {
        EXPECT_EQ(SelectedRow(1), 1) << "Normal";
        caretAt(5);
    });
    steps.push_back([&] {
        EXPECT_EQ(SelectedRow(1), -1) << "no style sheet: no row";
        caretAt(1);
    });
    steps.push_back([&] {
        EXPECT_EQ(SelectedRow(1), 1) << "Normal again";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Alt-click on the row already selected applies its style sheet again
// without the local formatting; the click gives the focus back.
TEST_F(StyleSheetsPaletteTest, AnAltClickOnTheSelectedRowTakesTheLocalFormattingAway) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord* box = nullptr;
    auto boldAt = [&](std::int32_t offset) {
        SetStorySelection(box->content, offset, offset + 1);
        return (GetCharAttribute(box->content, 2, nullptr, false) & 1) != 0;
    };
    steps.push_back([] {
        if (!Palette()) sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandStyleSheetsPalette, 0);
    });
    steps.push_back([&] {
        ASSERT_NE(Palette(), 0u);
        box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        CurrentTool = kToolContent;
        SetCurrentItem(box);
        CurrentTextBox = box;
        SetStorySelection(box->content, 0, 0);
        InsertStoryText(0, 7, "One\rTwo");
        SetStorySelection(box->content, 0, 3);
        SetSelectionCharAttribute(2, 1);  // "One" bold, locally
        ASSERT_TRUE(boldAt(0));
        SetStorySelection(box->content, 1, 1);
        ShowTextSelection(box);
        QueueUpdateBroadcast(kUpdateGeneral);
        BroadcastPendingUpdates();
    });
    steps.push_back([&] {
        ASSERT_EQ(SelectedRow(1), 1) << "Normal";
        ASSERT_EQ(PushCurrentWindow(FindWindowIdForSystemWindow(Palette())), kFrameworkOk);
        sys::Rect r{};
        GetListRowRect(1, 1, &r);
        PopCurrentWindow();
        const sys::Point at = sys::ClientToScreen(sys::GetDialogItem(Palette(), 1), {r.left + 20, (r.top + r.bottom) / 2});
        sys::InjectMouseMove(at);
        sys::InjectKey(sys::kKeyMenu, true);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
        sys::InjectKey(sys::kKeyMenu, false);
    });
    steps.push_back([] {});
    steps.push_back([&] {
        EXPECT_FALSE(boldAt(0)) << "Normal again, without the local bold";
        EXPECT_EQ(SelectedRow(1), 1);
        const sys::WindowHandle focus = sys::GetFocusWindow();
        EXPECT_FALSE(focus == Palette() || sys::IsChildWindow(Palette(), focus)) << "the focus went back";
        EXPECT_TRUE(sys::IsWindowVisible(Palette()));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The context menu's entries, each as its cells' texts with a "~" before a
// greyed cell, after a context click on the given row of the paragraph list.
std::vector<std::vector<std::string>> ContextEntriesAt(std::int32_t row) {
    std::vector<std::vector<std::string>> entries;
    const std::uint32_t id = FindWindowIdForSystemWindow(Palette());
    if (PushCurrentWindow(id) != kFrameworkOk) return entries;
    sys::Rect r{};
    GetListRowRect(1, row, &r);
    const sys::WindowHandle list = sys::GetDialogItem(Palette(), 1);
    PopCurrentWindow();
    sys::SetCursorPosition(sys::ClientToScreen(list, {r.left + 20, (r.top + r.bottom) / 2}));
    sys::InjectKeyStroke(sys::kKeyEscape);  // the menu closes without a choice
    sys::SendWindowMessage(list, sys::kMessageRightButtonDown, 0, 0);
    if (PushCurrentWindow(id) != kFrameworkOk) return entries;
    std::int32_t count = 0;
    GetListRowCount(4, &count);
    for (std::int32_t at = 0; at < count; at++) {
        std::vector<std::string> entry;
        CellList cells = kNoHandle;
        std::int32_t cellCount = 0;
        if (GetListRowCellList(4, at, &cells) == kFrameworkOk && cells != kNoHandle) GetCellCount(cells, &cellCount);
        for (std::int32_t i = 0; i < cellCount; i++) {
            char text[kListCellTextSize] = {};
            GetTextCell(cells, i, sizeof text, nullptr, text);
            std::uint32_t offset = 0;
            GetCellOffset(cells, i, &offset);
            CellRecord record{};
            std::memcpy(&record, DerefHandleAs<std::uint8_t>(cells) + offset, sizeof record);
            entry.push_back(((record.flags & kCellGreyed) ? "~" : "") + std::string(text));
        }
        entries.push_back(entry);
    }
    PopCurrentWindow();
    return entries;
}

// The context menu names the row's style sheet in a cell after the word;
// on "No Style" the name cell is greyed and only New is offered.
TEST_F(StyleSheetsPaletteTest, TheContextMenuShowsTheWordAndTheNameAsTwoCells) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        if (!Palette()) sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandStyleSheetsPalette, 0);
    });
    steps.push_back([] {
        ASSERT_NE(Palette(), 0u);
        TextBoxRecord* box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        CurrentTool = kToolContent;
        SetCurrentItem(box);
        CurrentTextBox = box;
        SetStorySelection(box->content, 0, 0);
        QueueUpdateBroadcast(kUpdateGeneral);
        BroadcastPendingUpdates();
    });
    steps.push_back([] {
        using Entries = std::vector<std::vector<std::string>>;
        EXPECT_EQ(ContextEntriesAt(1),
                  (Entries{{"Edit ", "Normal..."}, {"Duplicate ", "Normal..."}, {"Delete ", "Normal"}, {"-"}, {"New..."}}));
        EXPECT_EQ(ContextEntriesAt(0), (Entries{{"Edit ", "~No Style..."},
                                                {"Duplicate ", "~No Style..."},
                                                {"Delete ", "~No Style"},
                                                {"-"},
                                                {"New..."}}));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The kind icon a row of a palette list shows (the style icon set's kind),
// -1 when it is none of them.
std::int16_t RowIcon(std::int32_t list, std::int32_t row) {
    std::int16_t kind = -1;
    if (PushCurrentWindow(FindWindowIdForSystemWindow(Palette())) != kFrameworkOk) return kind;
    CellList cells = kNoHandle;
    std::uint32_t offset = 0;
    if (GetListRowCellList(list, row, &cells) == kFrameworkOk && cells != kNoHandle &&
        GetCellOffset(cells, 0, &offset) == kFrameworkOk) {
        CellRecord record{};
        std::memcpy(&record, DerefHandleAs<std::uint8_t>(cells) + offset, sizeof record);
        const Handle shown = GetCellImageData(record.image);
        for (std::int16_t k = 0; k < 6 && shown != kNoHandle; k++) {
            const Handle icon = GetStyleIconImage(k);
            if (icon != kNoHandle && GetHandleSize(icon) == GetHandleSize(shown) &&
                std::memcmp(DerefHandle(icon), DerefHandle(shown), GetHandleSize(icon)) == 0) {
                kind = k;
                break;
            }
        }
    }
    PopCurrentWindow();
    return kind;
}

// A selection over paragraphs of Normal and of no style sheet marks both
// rows with the dotted icon and selects none; a caret puts the solid icons back.
TEST_F(StyleSheetsPaletteTest, AMixedSelectionDotsTheStyleSheetsItUses) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord* box = nullptr;
    auto select = [&](std::int32_t start, std::int32_t end) {
        SetStorySelection(box->content, start, end);
        QueueUpdateBroadcast(kUpdateGeneral);
        BroadcastPendingUpdates();
    };
    steps.push_back([] {
        if (!Palette()) sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandStyleSheetsPalette, 0);
    });
    steps.push_back([&] {
        ASSERT_NE(Palette(), 0u);
        box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        CurrentTool = kToolContent;
        SetCurrentItem(box);
        CurrentTextBox = box;
        SetStorySelection(box->content, 0, 0);
        InsertStoryText(0, 7, "One\rTwo");
        SetStorySelection(box->content, 5, 5);
        ApplyParaStyleSheet(kNoStyleSheet, true, true);
        ShowTextSelection(box);
        select(1, 1);
    });
    steps.push_back([&] {
        ASSERT_EQ(SelectedRow(1), 1);
        EXPECT_EQ(RowIcon(1, 0), kIconParagraph);
        EXPECT_EQ(RowIcon(1, 1), kIconParagraph);
        select(0, 7);
    });
    steps.push_back([&] {
        EXPECT_EQ(SelectedRow(1), -1) << "mixed: no row";
        EXPECT_EQ(RowIcon(1, 0), kIconParagraphMixed) << "No Style";
        EXPECT_EQ(RowIcon(1, 1), kIconParagraphMixed) << "Normal";
        EXPECT_EQ(RowIcon(2, 1), kIconCharacter) << "one character style sheet throughout";
        select(1, 1);
    });
    steps.push_back([&] {
        EXPECT_EQ(SelectedRow(1), 1);
        EXPECT_EQ(RowIcon(1, 0), kIconParagraph);
        EXPECT_EQ(RowIcon(1, 1), kIconParagraph);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The rows the divider gives each list are kept when the palette is closed
// and shown again.
TEST_F(StyleSheetsPaletteTest, TheDividedRowsAreKeptAcrossAClose) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    int rowHeight = 0, firstRows = 0, secondRows = 0;
    steps.push_back([] {
        if (!Palette()) sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandStyleSheetsPalette, 0);
    });
    steps.push_back([] {});
    steps.push_back([&] {
        ASSERT_NE(Palette(), 0u);
        ASSERT_EQ(PushCurrentWindow(FindWindowIdForSystemWindow(Palette())), kFrameworkOk);
        std::int32_t height = 0;
        EXPECT_EQ(GetListRowHeight(1, 0, &height), kFrameworkOk);
        PopCurrentWindow();
        rowHeight = height;
        ASSERT_GT(rowHeight, 0);
        // Made two rows taller, which the character list takes.
        const sys::Rect outer = sys::GetWindowRect(Palette());
        sys::SetWindowPosition(Palette(), 0, 0, 0, outer.Width(), outer.Height() + rowHeight * 2,
                               sys::kPosNoMove | sys::kPosNoZOrder);
    });
    steps.push_back([&] {
        firstRows = ListHeight(1) / rowHeight;
        secondRows = ListHeight(2) / rowHeight;
        ASSERT_GE(secondRows, 5) << "two rows to give";
        // The divider dragged down by two rows and a bit.
        const sys::Rect bar = sys::GetWindowRect(sys::GetDialogItem(Palette(), 3));
        const sys::Point from{(bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2};
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        for (int dy = 4; dy <= rowHeight * 2 + 3; dy += 4) sys::InjectMouseMove({from.x, from.y + dy});
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, {from.x, from.y + rowHeight * 2 + 3});
    });
    steps.push_back([] {});
    steps.push_back([&] {
        ASSERT_EQ(ListHeight(1) / rowHeight, firstRows + 2);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandStyleSheetsPalette, 0);  // hidden
    });
    steps.push_back([] {});
    steps.push_back([&] {
        EXPECT_EQ(Palette(), 0u);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandStyleSheetsPalette, 0);  // shown again
    });
    steps.push_back([] {});
    steps.push_back([&] {
        ASSERT_NE(Palette(), 0u);
        EXPECT_EQ(ListHeight(1) / rowHeight, firstRows + 2);
        EXPECT_EQ(ListHeight(2) / rowHeight, secondRows - 2);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

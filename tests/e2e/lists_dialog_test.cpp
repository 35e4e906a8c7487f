// Edit > Lists in the running program: forty style sheets moved into an
// empty list stop at thirty-two, the two-thousandth definition disables
// New and Duplicate, and a rename to another list's name in other case is
// refused with message 151. The screens are kept as PNGs.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/selection.h"
#include "text/story.h"
#include "scripted_program.h"
#include "text_steps.h"
#include "shell/palette_shortcuts.h"
#include "shell/frame_window.h"
#include "system/controls/dialog.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "text/style_records.h"
#include "typography/lists_dialog.h"
#include "typography/lists_palette.h"
#include "ui/alert_answers.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"

namespace e2e {
namespace {

std::string OutputPath(const char* name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "lists_dialog_e2e";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

void Type(const std::string& text) {
    for (char c : text) {
        if (std::isupper(static_cast<unsigned char>(c))) sys::InjectKeyStroke(c, 1);
        else sys::InjectKeyStroke(std::toupper(static_cast<unsigned char>(c)));
    }
}

std::vector<std::string> Rows(sys::WindowHandle dialog, std::int32_t list) {
    std::vector<std::string> rows;
    if (PushCurrentWindow(FindWindowIdForSystemWindow(dialog)) != kFrameworkOk) return rows;
    std::int32_t count = 0;
    GetListRowCount(list, &count);
    for (std::int32_t r = 0; r < count; r++) {
        char text[256] = {};
        GetListRowText(list, r, sizeof text, text, nullptr);
        rows.emplace_back(text);
    }
    PopCurrentWindow();
    return rows;
}

std::string Numbered(const char* prefix, int n, int width) {
    char text[64] = {};
    std::snprintf(text, sizeof text, "%s%0*d", prefix, width, n);
    return text;
}

std::vector<std::string> gMessages;
std::int16_t RecordMessage(const AlertQuestion& question) {
    if (question.code == 0) return -1;
    gMessages.emplace_back(question.text);
    return 1;
}

class ListsDialogE2eTest : public ScriptedProgramTest {};

TEST_F(ListsDialogE2eTest, FortyStyleSheetsMovedIntoAnEmptyListStopAtThirtyTwo) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_NE(CurrentDocument, nullptr);
        const ParaStyleRecord normal = DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles)[0];
        const std::int32_t count = GetHandleSize(CurrentDocument->paragraphStyles) / kParaStyleBytes;
        ASSERT_TRUE(SetTableSize(&CurrentDocument->paragraphStyles, (count + 40) * kParaStyleBytes));
        for (int n = 40; n >= 1; n--) {  // made in reverse: the rows go by name
            ParaStyleRecord record = normal;
            std::memset(record.header.name, 0, sizeof record.header.name);
            std::strcpy(record.header.name, Numbered("Style ", n, 2).c_str());
            record.header.flags = 0;
            record.tabs = kNoHandle;
            DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles)[count + 40 - n] = record;
        }
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandLists, 0);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog).rfind("Lists for ", 0), 0u) << sys::GetWindowText(dialog);
        sys::InjectKeyStroke('N', 4);  // Alt+N: New
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_EQ(sys::GetWindowText(dialog), "Edit List");
        ASSERT_EQ(Rows(dialog, kEditListAvailable).size(), 41u);
        // Every style sheet but Normal (the first row) selected, then ">".
        ASSERT_EQ(PushCurrentWindow(FindWindowIdForSystemWindow(dialog)), kFrameworkOk);
        SelectListRowRange(kEditListAvailable, 1, 40, true);
        PopCurrentWindow();
        sys::PostWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(kEditListMoveIn, sys::kButtonClicked), 0);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        std::vector<std::string> moved, left = {"Normal"};
        for (int n = 1; n <= 32; n++) moved.push_back(Numbered("Style ", n, 2));
        for (int n = 33; n <= 40; n++) left.push_back(Numbered("Style ", n, 2));
        EXPECT_EQ(Rows(dialog, kEditListChosen), moved);
        EXPECT_EQ(Rows(dialog, kEditListAvailable), left);
        EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(dialog, kEditListMoveIn))) << "the list is full";
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("thirty_two.png")));
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(sys::GetWindowText(dialog).rfind("Lists for ", 0), 0u);
        EXPECT_TRUE(Rows(dialog, kListsRows).empty()) << "Cancel in Edit List adds nothing";
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_LE(GetHandleSize(CurrentDocument->listStyles), 0) << "Cancel stores nothing";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(ListsDialogE2eTest, TheTwoThousandthListDisablesNewAndARenameInOtherCaseIsRefused) {
    const AlertAnswerHook previous = SetAlertAnswerHook(&RecordMessage);
    gMessages.clear();
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_NE(CurrentDocument, nullptr);
        std::vector<ListDefinition> lists(kMostListDefinitions - 1);
        for (std::size_t i = 0; i < lists.size(); i++) {
            const std::string name = i == 0 ? "Contents" : i == 1 ? "Figures" : Numbered("List ", static_cast<int>(i), 4);
            std::strcpy(lists[i].name, name.c_str());
            for (ListEntry& entry : lists[i].entries) entry = {-1, 0, 0, 0, -1};
        }
        const std::int32_t size = static_cast<std::int32_t>(lists.size()) * kListDefinitionSize;
        ASSERT_TRUE(SetTableSize(&CurrentDocument->listStyles, size));
        std::memcpy(DerefHandle(CurrentDocument->listStyles), lists.data(), static_cast<std::size_t>(size));
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandLists, 0);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_TRUE(sys::IsWindowEnabled(sys::GetDialogItem(dialog, kListsNew)));
        sys::InjectKeyStroke('N', 4);  // Alt+N: New
    });
    steps.push_back([] {
        ASSERT_EQ(sys::GetWindowText(sys::GetActiveWindow()), "Edit List");
        sys::InjectKeyStroke(sys::kKeyReturn);  // OK with "New List"
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_EQ(sys::GetWindowText(dialog).rfind("Lists for ", 0), 0u);
        const std::vector<std::string> rows = Rows(dialog, kListsRows);
        EXPECT_EQ(rows.size(), static_cast<std::size_t>(kMostListDefinitions));
        EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(dialog, kListsNew)));
        EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(dialog, kListsDuplicate)));
        EXPECT_TRUE(sys::IsWindowEnabled(sys::GetDialogItem(dialog, kListsEdit)));
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("two_thousand.png")));
        // Figures selected, then Edit.
        ASSERT_EQ(PushCurrentWindow(FindWindowIdForSystemWindow(dialog)), kFrameworkOk);
        for (std::size_t r = 0; r < rows.size(); r++)
            if (rows[r] == "Figures") SelectListRow(kListsRows, static_cast<std::int32_t>(r));
        PopCurrentWindow();
        sys::InjectKeyStroke('E', 4);  // Alt+E: Edit
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_EQ(sys::GetWindowText(dialog), "Edit List");
        EXPECT_EQ(sys::GetDialogItemText(dialog, kEditListName), "Figures");
        Type("contents");  // over the selected name
    });
    steps.push_back([] {
        EXPECT_EQ(sys::GetDialogItemText(sys::GetActiveWindow(), kEditListName), "contents");
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        EXPECT_EQ(gMessages, std::vector<std::string>{"This List name is already in use. Please use a different name."});
        EXPECT_EQ(sys::GetWindowText(sys::GetActiveWindow()), "Edit List") << "the dialog stays";
        Type("Figures");
        sys::InjectKeyStroke(sys::kKeyReturn);  // its own name is free
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_EQ(sys::GetWindowText(dialog).rfind("Lists for ", 0), 0u);
        EXPECT_EQ(Rows(dialog, kListsRows).size(), static_cast<std::size_t>(kMostListDefinitions));
        sys::InjectKeyStroke('S', 4);  // Alt+S: Save
    });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(GetHandleSize(CurrentDocument->listStyles), kMostListDefinitions * kListDefinitionSize);
        // Saved in name order.
        EXPECT_STREQ(DerefHandleAs<ListDefinition>(CurrentDocument->listStyles)[0].name, "Contents");
        EXPECT_STREQ(DerefHandleAs<ListDefinition>(CurrentDocument->listStyles)[1].name, "Figures");
        EXPECT_NE(CurrentDocument->changeFlags, 0) << "the document is marked changed";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
    SetAlertAnswerHook(previous);
}

std::int16_t gAlpha = 0, gZeta = 0;

// Selects the row of that name in a list of the active dialog.
void SelectNamed(sys::WindowHandle dialog, std::int32_t list, const char* name) {
    const std::vector<std::string> rows = Rows(dialog, list);
    ASSERT_EQ(PushCurrentWindow(FindWindowIdForSystemWindow(dialog)), kFrameworkOk);
    SelectListRow(list, -1);
    for (std::size_t r = 0; r < rows.size(); r++)
        if (rows[r] == name) SelectListRow(list, static_cast<std::int32_t>(r));
    PopCurrentWindow();
}

std::vector<std::string> PaletteNames() {
    const sys::WindowHandle palette = GetFrameworkSystemWindow(GetShortcutWindowId(kShortcutListsPalette));
    return palette ? Rows(palette, kListsPaletteNames) : std::vector<std::string>{};
}

TEST_F(ListsDialogE2eTest, EntriesAreSavedInNameOrderAndDeletingEveryListLeavesNoLists) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_NE(CurrentDocument, nullptr);
        const ParaStyleRecord normal = DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles)[0];
        const std::int32_t count = GetHandleSize(CurrentDocument->paragraphStyles) / kParaStyleBytes;
        ASSERT_TRUE(SetTableSize(&CurrentDocument->paragraphStyles, (count + 2) * kParaStyleBytes));
        const char* names[] = {"Zeta", "Alpha"};
        for (int k = 0; k < 2; k++) {
            ParaStyleRecord record = normal;
            std::memset(record.header.name, 0, sizeof record.header.name);
            std::strcpy(record.header.name, names[k]);
            record.header.flags = 0;
            record.tabs = kNoHandle;
            DerefHandleAs<ParaStyleRecord>(CurrentDocument->paragraphStyles)[count + k] = record;
        }
        gZeta = static_cast<std::int16_t>(count + 1);
        gAlpha = static_cast<std::int16_t>(count + 2);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 720, 0);  // View > Show Lists
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandLists, 0);
    });
    steps.push_back([] {
        ASSERT_NE(GetShortcutWindowId(kShortcutListsPalette), 0u);
        EXPECT_EQ(PaletteNames(), std::vector<std::string>{"No Lists"});
        sys::InjectKeyStroke('N', 4);  // Alt+N: New
    });
    // Zeta moved in first, then Alpha.
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_EQ(sys::GetWindowText(dialog), "Edit List");
        SelectNamed(dialog, kEditListAvailable, "Zeta");
        sys::PostWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(kEditListMoveIn, sys::kButtonClicked), 0);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        SelectNamed(dialog, kEditListAvailable, "Alpha");
        sys::PostWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(kEditListMoveIn, sys::kButtonClicked), 0);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(Rows(dialog, kEditListChosen), (std::vector<std::string>{"Alpha", "Zeta"}));
        sys::InjectKeyStroke(sys::kKeyReturn);  // OK
    });
    steps.push_back([] {
        ASSERT_EQ(sys::GetWindowText(sys::GetActiveWindow()).rfind("Lists for ", 0), 0u);
        sys::InjectKeyStroke('S', 4);  // Alt+S: Save
    });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        ASSERT_EQ(GetHandleSize(CurrentDocument->listStyles), kListDefinitionSize);
        const ListDefinition saved = DerefHandleAs<ListDefinition>(CurrentDocument->listStyles)[0];
        EXPECT_STREQ(saved.name, "New List");
        EXPECT_EQ(saved.entries[0].style, gAlpha);
        EXPECT_EQ(saved.entries[1].style, gZeta);
        EXPECT_EQ(saved.entries[2].style, -1);
        EXPECT_EQ(PaletteNames(), std::vector<std::string>{"New List"});
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandLists, 0);
    });
    // Every definition deleted, then Save.
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_EQ(sys::GetWindowText(dialog).rfind("Lists for ", 0), 0u);
        SelectNamed(dialog, kListsRows, "New List");
        sys::PostWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(kListsDelete, sys::kButtonClicked), 0);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_TRUE(Rows(dialog, kListsRows).empty());
        EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(dialog, kListsEdit)));
        sys::InjectKeyStroke('S', 4);
    });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(GetHandleSize(CurrentDocument->listStyles), 0);
        EXPECT_EQ(PaletteNames(), std::vector<std::string>{"No Lists"});
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// A double click on a row of the palette's entries list, by the mouse.
void DoubleClickEntry(std::int32_t row) {
    const std::uint32_t id = GetShortcutWindowId(kShortcutListsPalette);
    ASSERT_EQ(PushCurrentWindow(id), kFrameworkOk);
    sys::Rect r{};
    sys::WindowHandle list = 0;
    GetListRowRect(kListsPaletteEntries, row, &r);
    GetControlWindow(kListsPaletteEntries, &list);
    PopCurrentWindow();
    ASSERT_NE(list, 0u);
    const sys::Point at = sys::ClientToScreen(list, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    for (int k = 0; k < 2; k++) {
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
    }
}

TEST_F(ListsDialogE2eTest, ADoubleClickedEntryIsSelectedInItsBoxAndShownOnce) {
    static TextBoxRecord* box = nullptr;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { PressIntoAutomaticBox(&box); });
    steps.push_back([] {
        ASSERT_EQ(CurrentTextBox, box);
        ASSERT_EQ(InsertStoryBytes(box->content, 0, "First\rSecond", 12), 0);
        ListDefinition list{};
        std::strcpy(list.name, "Contents");
        for (ListEntry& entry : list.entries) entry = {-1, 0, 0, 0, -1};
        list.entries[0] = {1, 0, 0, 0, 1};  // Normal
        ASSERT_TRUE(SetTableSize(&CurrentDocument->listStyles, kListDefinitionSize));
        DerefHandleAs<ListDefinition>(CurrentDocument->listStyles)[0] = list;
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, 720, 0);  // View > Show Lists
    });
    steps.push_back([] {
        const sys::WindowHandle palette = GetFrameworkSystemWindow(GetShortcutWindowId(kShortcutListsPalette));
        ASSERT_NE(palette, 0u);
        ASSERT_EQ(Rows(palette, kListsPaletteEntries), (std::vector<std::string>{"First", "Second"}));
        // The entries show the system font at the list's row height.
        ASSERT_EQ(PushCurrentWindow(FindWindowIdForSystemWindow(palette)), 0u);
        sys::WindowHandle list = 0;
        std::int32_t rowHeight = 0;
        GetControlWindow(kListsPaletteEntries, &list);
        GetListRowHeight(kListsPaletteEntries, 0, &rowHeight);
        PopCurrentWindow();
        sys::LogicalFont font{}, system{};
        ASSERT_TRUE(sys::GetFontRecord(static_cast<sys::DrawObject>(sys::SendWindowMessage(list, sys::kMessageGetFont, 0, 0)), &font));
        ASSERT_TRUE(sys::GetFontRecord(sys::GetStockDrawingObject(sys::kStockSystemFont), &system));
        EXPECT_EQ(font.height, rowHeight);
        EXPECT_STREQ(font.faceName, system.faceName);
        DoubleClickEntry(1);
    });
    steps.push_back([] {
        const StoryRecord* story = DerefStory(box->content);
        EXPECT_EQ(CurrentTextBox, box);
        EXPECT_EQ(CurrentItem, reinterpret_cast<ItemRecord*>(box));
        EXPECT_EQ(story->selectionStart, 6);
        EXPECT_EQ(story->selectionEnd, 12);
        EXPECT_EQ(story->selectionDisplayCount, 1) << "the selection is shown once";
        DoubleClickEntry(0);
    });
    steps.push_back([] {
        const StoryRecord* story = DerefStory(box->content);
        EXPECT_EQ(story->selectionStart, 0);
        EXPECT_EQ(story->selectionEnd, 5);
        EXPECT_EQ(story->selectionDisplayCount, 1) << "the selection is shown once";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

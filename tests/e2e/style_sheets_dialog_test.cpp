// Edit > Style Sheets of the running program: the Show pop-up's filters.
// "Style Sheets Not Used" lists a style sheet made in this opening and none
// that the text uses; "Style Sheets In Use" the other way round; "All Style
// Sheets" both kinds, interleaved by name. With Alt held and two style
// sheets of one kind selected, Append reads "Compare".
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "model/document.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "text/style_records.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "typography/style_sheets_dialog.h"
#include "ui/framework.h"
#include "ui/list_control.h"

namespace e2e {
namespace {

constexpr std::int32_t kShow = 8, kList = 9, kNew = 3, kAppend = 10;

sys::WindowHandle Dialog() {
    const sys::WindowHandle active = sys::GetActiveWindow();
    return active && sys::IsDialogWindow(active) ? active : 0;
}

// The rows of the dialog's list: the name, with "(c)" after a character style sheet's.
std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    if (PushCurrentWindow(FindWindowIdForSystemWindow(Dialog())) != kFrameworkOk) return rows;
    std::int32_t count = 0;
    GetListRowCount(kList, &count);
    for (std::int32_t row = 0; row < count; row++) {
        char name[256] = {};
        bool isCharacter = false;
        GetStyleRowInfo(kList, row, name, sizeof name, &isCharacter);
        rows.push_back(std::string(name) + (isCharacter ? " (c)" : ""));
    }
    PopCurrentWindow();
    return rows;
}

void Show(std::int32_t row) {
    ASSERT_EQ(PushCurrentWindow(FindWindowIdForSystemWindow(Dialog())), kFrameworkOk);
    SelectListRow(kShow, row);
    PopCurrentWindow();
}

class StyleSheetsDialogTest : public ScriptedProgramTest {};

TEST_F(StyleSheetsDialogTest, TheShowFiltersTellUsedFromUnusedAndNew) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        // Runs until the dialog ends; the next steps act in it.
        RunStyleSheetsDialog(true, nullptr);
    });
    steps.push_back([] {
        ASSERT_TRUE(Dialog());
        EXPECT_EQ(sys::GetWindowText(Dialog()).rfind("Style Sheets for ", 0), 0u) << sys::GetWindowText(Dialog());
        // New > Paragraph...: its editor opens; the next step stores it.
        sys::InjectKeyStroke(sys::kKeyDown);
        sys::InjectKeyStroke(sys::kKeyReturn);
        sys::SendDialogItemMessage(Dialog(), kNew, sys::kButtonClick, 0, 0);
    });
    steps.push_back([] {
        ASSERT_TRUE(Dialog());
        ASSERT_EQ(sys::GetWindowText(Dialog()), "Edit Paragraph Style Sheet");
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        ASSERT_TRUE(Dialog());
        EXPECT_EQ(Rows(), (std::vector<std::string>{"New Style Sheet", "Normal", "Normal (c)"})) << "all, by name";
        Show(4);  // Style Sheets Not Used
        const std::vector<std::string> unused = Rows();
        EXPECT_NE(std::find(unused.begin(), unused.end(), "New Style Sheet"), unused.end()) << "made in this opening";
        EXPECT_EQ(std::find(unused.begin(), unused.end(), "Normal"), unused.end()) << "the text's paragraphs use it";
        Show(3);  // Style Sheets In Use
        const std::vector<std::string> used = Rows();
        EXPECT_EQ(std::find(used.begin(), used.end(), "New Style Sheet"), used.end());
        EXPECT_NE(std::find(used.begin(), used.end(), "Normal"), used.end());
        Show(2);  // Character Style Sheets
        EXPECT_EQ(Rows(), (std::vector<std::string>{"Normal (c)"}));
        Show(0);
        // Two paragraph style sheets selected with Alt held: Append reads Compare.
        ASSERT_EQ(PushCurrentWindow(FindWindowIdForSystemWindow(Dialog())), kFrameworkOk);
        SelectListRowRange(kList, 0, 2, true);
        PopCurrentWindow();
        sys::InjectKey(sys::kKeyMenu, true);
    });
    for (int tick = 0; tick < 20; tick++) steps.push_back([] {});
    steps.push_back([] {
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(Dialog(), kAppend)), "Compare");
        // A paragraph and a character style sheet: Append stays.
        ASSERT_EQ(PushCurrentWindow(FindWindowIdForSystemWindow(Dialog())), kFrameworkOk);
        SelectListRow(kList, -1);
        SelectListRowRange(kList, 1, 2, true);
        PopCurrentWindow();
    });
    // The dialog's timer (200 ms) brings the button up to date.
    steps.push_back([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
    for (int tick = 0; tick < 5; tick++) steps.push_back([] {});
    steps.push_back([] {
        EXPECT_EQ(sys::GetWindowText(sys::GetDialogItem(Dialog(), kAppend)), "&Append...");
        // Another key while Alt is down: its release is no lone Alt for the menus.
        sys::InjectKey(sys::kKeyShift, true);
        sys::InjectKey(sys::kKeyShift, false);
        sys::InjectKey(sys::kKeyMenu, false);
    });
    steps.push_back([] { sys::InjectKeyStroke(sys::kKeyEscape); });
    steps.push_back([] {
        EXPECT_FALSE(Dialog());
        EXPECT_EQ(GetHandleSize(CurrentDocument->paragraphStyles) / kParaStyleBytes, 1) << "Cancel stored nothing";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// Fills a style table to count entries, each a copy of the first under a
// name of its own.
void FillStyleTable(Handle table, std::int32_t recordSize, std::int32_t count, char prefix) {
    ASSERT_TRUE(ResizeHandle(table, recordSize * count));
    auto* bytes = DerefHandleAs<std::uint8_t>(table);
    for (std::int32_t i = 1; i < count; i++) {
        std::memcpy(bytes + i * recordSize, bytes, recordSize);
        auto* header = reinterpret_cast<StyleSheetHeader*>(bytes + i * recordSize);
        std::snprintf(header->name, sizeof header->name, "%c%04d", prefix, i);
    }
}

bool Enabled(std::int32_t item) { return sys::IsWindowEnabled(sys::GetDialogItem(Dialog(), static_cast<std::uint32_t>(item))); }

// 1999 entries of a kind is the most: New offers only the kind below it and
// Duplicate is refused for the full kind; with both kinds full New and Append
// are off.
TEST_F(StyleSheetsDialogTest, NineteenNinetyNineEntriesOfAKindAreTheMost) {
    constexpr std::int32_t kDuplicate = 5, kNewMenuControl = 12;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    auto newRows = [] {
        std::vector<bool> rows;
        if (PushCurrentWindow(FindWindowIdForSystemWindow(Dialog())) != kFrameworkOk) return rows;
        for (std::int32_t row = 0; row < 2; row++) {
            bool enabled = false;
            IsListRowEnabled(kNewMenuControl, row, &enabled);
            rows.push_back(enabled);
        }
        PopCurrentWindow();
        return rows;
    };
    auto selectByName = [](const std::string& wanted) {
        ASSERT_EQ(PushCurrentWindow(FindWindowIdForSystemWindow(Dialog())), kFrameworkOk);
        std::int32_t count = 0;
        GetListRowCount(kList, &count);
        for (std::int32_t row = 0; row < count; row++) {
            char name[256] = {};
            GetStyleRowInfo(kList, row, name, sizeof name, nullptr);
            if (wanted == name) {
                SelectListRow(kList, -1);
                SelectListRow(kList, row);
                break;
            }
        }
        PopCurrentWindow();
    };
    steps.push_back([] {
        FillStyleTable(CurrentDocument->paragraphStyles, kParaStyleBytes, 1999, 'P');
        FillStyleTable(CurrentDocument->characterStyles, kCharStyleBytes, 1998, 'C');
        RunStyleSheetsDialog(true, nullptr);
    });
    steps.push_back([&] {
        ASSERT_TRUE(Dialog());
        EXPECT_TRUE(Enabled(kNew)) << "one kind still has room";
        EXPECT_TRUE(Enabled(kAppend));
        EXPECT_EQ(newRows(), (std::vector<bool>{false, true})) << "Paragraph... off, Character... on";
        selectByName("P0005");
    });
    steps.push_back([&] {
        EXPECT_FALSE(Enabled(kDuplicate)) << "1999 paragraph style sheets";
        selectByName("C0005");
    });
    steps.push_back([&] {
        EXPECT_TRUE(Enabled(kDuplicate)) << "1998 character style sheets";
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {});
    steps.push_back([] {
        ASSERT_FALSE(Dialog());
        FillStyleTable(CurrentDocument->characterStyles, kCharStyleBytes, 1999, 'C');
        RunStyleSheetsDialog(true, nullptr);
    });
    steps.push_back([&] {
        ASSERT_TRUE(Dialog());
        EXPECT_FALSE(Enabled(kNew)) << "both kinds full";
        EXPECT_FALSE(Enabled(kAppend));
        EXPECT_EQ(newRows(), (std::vector<bool>{false, false}));
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {});
    steps.push_back([] {
        EXPECT_FALSE(Dialog());
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

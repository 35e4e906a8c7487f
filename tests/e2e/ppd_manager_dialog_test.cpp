// Utilities > PPD Manager in the running program over three of the system's
// PPD files: the rows and their Include states, the Include pop-up's common
// state and its "Yes" for every selected row, a click on the check column
// toggling a row where a click on the name only selects it, a typed missing
// folder refused or created, and Cancel undoing an Update. The screens are
// kept as PNGs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "print/description_table.h"
#include "print/ppd_manager.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/view_commands.h"
#include "system/controls/dialog.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "ui/alert_answers.h"
#include "ui/control_handlers.h"
#include "ui/list_control.h"
#include "platform/resource_manager.h"
#include "ui/pending_error.h"
#include "ui/preferences_store.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::vector<AlertQuestion> gAlerts;
std::vector<std::string> gAlertTexts;
std::int16_t gAnswer = kAlertButtonNo;
std::int16_t Answer(const AlertQuestion& question) {
    gAlerts.push_back(question);
    gAlertTexts.emplace_back(question.text ? question.text : "");
    return question.code != 0 ? kAlertButtonOk : gAnswer;
}

std::string OutputPath(const char* name) {
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "ppd_manager";
    fs::create_directories(folder);
    return (folder / name).string();
}

const char* const kPpds[] = {"/usr/share/ppd/cupsfilters/pxlmono.ppd", "/usr/share/ppd/cupsfilters/pxlcolor.ppd",
                             "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"};

// The description table is kept in the preferences file.
struct PreferencesCurrent {
    std::int16_t saved = GetCurrentResourceFile();
    PreferencesCurrent() { SetCurrentResourceFile(GetPreferencesFileReference()); }
    ~PreferencesCurrent() { SetCurrentResourceFile(saved); }
};

// Runs a callback with the dialog's framework window current.
template <typename F>
void InDialog(sys::WindowHandle dialog, F f) {
    const std::uint32_t id = FindWindowIdForSystemWindow(dialog);
    ASSERT_NE(id, 0u);
    PushCurrentWindow(id);
    f();
    PopCurrentWindow();
}

struct RowView {
    std::string name;
    bool checked;
};

std::vector<RowView> Rows(sys::WindowHandle dialog) {
    std::vector<RowView> rows;
    InDialog(dialog, [&] {
        std::int32_t count = 0;
        GetListRowCount(kPpdList, &count);
        for (std::int32_t r = 0; r < count; ++r) {
            char name[kListCellTextSize] = {};
            GetListCellText(kPpdList, r, 1, name);
            CellList cells = kNoHandle;
            std::int32_t n = 0;
            GetListColumnCellList(kPpdList, r, 0, &cells);
            if (cells != kNoHandle) GetCellCount(cells, &n);
            rows.push_back({name, n > 0});
        }
    });
    return rows;
}

// A click on a row of the list, in the given column, as the mouse gives it.
void ClickRow(sys::WindowHandle dialog, std::int32_t row, std::int32_t column) {
    sys::Rect line{}, cell{};
    sys::WindowHandle list = 0;
    InDialog(dialog, [&] {
        GetListRowRect(kPpdList, row, &line);
        GetListColumnRect(kPpdList, column, &cell);
        GetControlWindow(kPpdList, &list);
    });
    const sys::Point at = sys::ClientToScreen(list, {(cell.left + cell.right) / 2, (line.top + line.bottom) / 2});
    sys::InjectMouseMove(at);
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
}

void TypeInto(sys::WindowHandle dialog, std::int32_t item, const std::string& text) {
    sys::SetFocusWindow(sys::GetDialogItem(dialog, item));
    sys::SetDialogItemText(dialog, item, text.c_str());
}

class PpdManagerDialogTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        for (const char* p : kPpds)
            if (!fs::exists(p)) GTEST_SKIP() << p << " is not installed";
        ScriptedProgramTest::SetUp();
        previous_ = SetAlertAnswerHook(Answer);
        gAlerts.clear();
        gAlertTexts.clear();
        folder_ = root / "ppds";
        fs::create_directories(folder_);
        for (const char* p : kPpds) fs::copy_file(p, folder_ / fs::path(p).filename());
    }
    void TearDown() override {
        SetAlertAnswerHook(previous_);
        ScriptedProgramTest::TearDown();
    }
    // The folder scanned, the first description (by name) included and the
    // others not, then the command.
    void OpenManager(std::vector<std::function<void()>>& steps) {
        steps.push_back([this] {
            const PreferencesCurrent preferences;
            ASSERT_GE(BeginDescriptionEdit(), 0);
            SetPpdFolder(kSystemPpdFolder, folder_.string());
            ScanPpdFolders();
            bool first = true;
            for (std::uint16_t e = FirstDescriptionEntry(kDescriptionWalkHidden); e;
                 e = NextDescriptionEntry(e, kDescriptionWalkHidden)) {
                if (GetDescriptionEntryFlags(e) & kEntryBuiltIn) continue;
                SetDescriptionShown(e, first);
                first = false;
            }
            EndDescriptionEdit(true);
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPpdManager, 0);
        });
    }
    // What the table holds, read in a level of its own.
    static std::vector<bool> Shown() {
        std::vector<bool> shown;
        const PreferencesCurrent preferences;
        BeginDescriptionEdit();
        for (std::uint16_t e = FirstDescriptionEntry(kDescriptionWalkHidden); e;
             e = NextDescriptionEntry(e, kDescriptionWalkHidden))
            if (!(GetDescriptionEntryFlags(e) & kEntryBuiltIn)) shown.push_back(GetDescriptionEntryFlags(e) & kEntryShown);
        EndDescriptionEdit(false);
        return shown;
    }
    static std::string SystemFolder() {
        const PreferencesCurrent preferences;
        BeginDescriptionEdit();
        std::string folder = GetPpdFolder(kSystemPpdFolder);
        EndDescriptionEdit(false);
        return folder;
    }
    fs::path folder_;
    AlertAnswerHook previous_ = nullptr;
};

TEST_F(PpdManagerDialogTest, IncludeStatesByPopupAndByTheCheckColumn) {
    std::vector<std::function<void()>> steps;
    OpenManager(steps);
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "PPD Manager");
        const std::vector<RowView> rows = Rows(dialog);
        ASSERT_EQ(rows.size(), 3u) << "the built-in descriptions are never listed";
        EXPECT_TRUE(rows[0].checked);
        EXPECT_FALSE(rows[1].checked);
        EXPECT_FALSE(rows[2].checked);
        EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(dialog, kPpdIncludeHeader))) << "nothing selected";
        EXPECT_EQ(sys::GetDialogItemText(dialog, kPpdLocation), "");
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("opened.png")));
        ClickRow(dialog, 1, 1);  // the name column only selects
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("selected.png")));
        EXPECT_FALSE(Rows(dialog)[1].checked);
        EXPECT_TRUE(sys::IsWindowEnabled(sys::GetDialogItem(dialog, kPpdIncludeHeader)));
        EXPECT_EQ(sys::GetDialogItemText(dialog, kPpdLocation), "System PPD Folder");
        EXPECT_NE(sys::GetDialogItemText(dialog, kPpdFileName).find(".ppd"), std::string::npos);
        EXPECT_EQ(sys::GetDialogItemText(dialog, kPpdFileName).find('/'), std::string::npos) << "no folder";
        ClickRow(dialog, 0, 0);  // the check column toggles the included row off
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_FALSE(Rows(dialog)[0].checked);
        ClickRow(dialog, 0, 0);  // and on again, by a click quick enough to be a double click
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_TRUE(Rows(dialog)[0].checked);
        InDialog(dialog, [] {
            std::int32_t choices = 0;
            GetListRowCount(kPpdIncludePopup, &choices);
            EXPECT_EQ(choices, 2) << "Yes and No";
            SelectListRowRange(kPpdList, 0, 3, true);
            EXPECT_EQ(ShowIncludeState(), -1) << "one of three included shows no item";
            SetPpdIncluded(kIncludeSelected, 0);  // "Yes"
            EXPECT_EQ(ShowIncludeState(), 0);
        });
        for (const RowView& row : Rows(dialog)) EXPECT_TRUE(row.checked) << row.name;
        EXPECT_EQ(sys::GetDialogItemText(dialog, kPpdLocation), "") << "several rows selected";
        sys::UpdateWindow(dialog);
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("all_included.png")));
        sys::InjectKeyStroke(sys::kKeyReturn);  // OK
    });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(Shown(), (std::vector<bool>{true, true, true})) << "OK kept the changes";
    });
    RunScript(std::move(steps));
}

TEST_F(PpdManagerDialogTest, AMissingFolderIsRefusedOrCreatedAndCancelUndoesAnUpdate) {
    std::vector<std::function<void()>> steps;
    const std::string missing = (root / "no such folder").string();
    const std::string deep = (root / std::string(200, 'd') / std::string(100, 'e')).string();
    fs::create_directories(deep);
    OpenManager(steps);
    steps.push_back([missing] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        gAnswer = kAlertButtonNo;
        TypeInto(dialog, kPpdFolderField, missing);
        sys::InjectKeyStroke('U', 4);  // Alt+U: Update
    });
    steps.push_back([this, missing] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        ASSERT_GE(gAlerts.size(), 2u);
        EXPECT_EQ(gAlertTexts[0], "Do you want to create folder \"" + missing + "\"?");
        EXPECT_EQ(gAlerts[1].code, kMessageCannotCreatePpdFolder);
        EXPECT_FALSE(fs::exists(missing));
        EXPECT_EQ(GetPpdFolder(kSystemPpdFolder), folder_.string()) << "the old folder is kept";
        EXPECT_EQ(sys::GetFocusWindow(), sys::GetDialogItem(dialog, kPpdFolderField));
        EXPECT_EQ(Rows(dialog).size(), 3u);
        gAlerts.clear();
        gAlertTexts.clear();
        gAnswer = kAlertButtonOk;
        sys::InjectKeyStroke('U', 4);
    });
    steps.push_back([missing, deep] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(gAlerts.size(), 1u) << "only the question";
        EXPECT_TRUE(fs::is_directory(missing));
        EXPECT_EQ(GetPpdFolder(kSystemPpdFolder), missing);
        EXPECT_TRUE(Rows(dialog).empty()) << "the new folder holds no files";
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("empty_folder.png")));
        // A folder path longer than 255 characters is stored whole.
        TypeInto(dialog, kPpdFolderField, deep);
        gAlerts.clear();
        sys::InjectKeyStroke('U', 4);
    });
    steps.push_back([deep] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_TRUE(gAlerts.empty()) << "the folder exists";
        EXPECT_EQ(GetPpdFolder(kSystemPpdFolder), deep);
        sys::InjectKeyStroke(sys::kKeyEscape);  // Cancel
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(SystemFolder(), folder_.string()) << "Cancel restored the folder";
        EXPECT_EQ(Shown(), (std::vector<bool>{true, false, false})) << "and the descriptions";
    });
    RunScript(std::move(steps));
}

TEST_F(PpdManagerDialogTest, TheFolderBrowserHoldsTheManagerBackWhileItIsUp) {
    std::vector<std::function<void()>> steps;
    static sys::WindowHandle manager = 0;
    OpenManager(steps);
    steps.push_back([] {
        manager = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(manager));
        sys::InjectKeyStroke('B', 4);  // Alt+B: Browse...
    });
    steps.push_back([] {
        const sys::WindowHandle browser = sys::GetActiveWindow();
        EXPECT_NE(browser, manager);
        EXPECT_EQ(sys::GetWindowText(browser), "System PPD Folder");
        EXPECT_FALSE(sys::IsWindowEnabled(manager)) << "the manager takes no input under its browser";
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {
        EXPECT_EQ(sys::GetActiveWindow(), manager);
        EXPECT_TRUE(sys::IsWindowEnabled(manager));
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

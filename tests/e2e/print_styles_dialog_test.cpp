// Edit > Print Styles in the running program, by the keyboard: a new style
// named, a New cancelled, a duplicate refused the reserved name, a style
// exported, deleted and imported again, and Save writing PJOB 1 of the
// preferences file. The screens are kept as PNGs.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/resource_manager.h"
#include "print/print_styles.h"
#include "print/print_styles_dialog.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "system/controls/dialog.h"
#include "system/dialogs/file_dialog.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "ui/alert_answers.h"
#include "ui/preferences_store.h"

namespace e2e {
namespace {

std::string OutputPath(const char* name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "print_styles_e2e";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

void Type(const std::string& text) {
    for (char c : text) {
        if (std::isupper(static_cast<unsigned char>(c))) sys::InjectKeyStroke(c, 1);
        else sys::InjectKeyStroke(std::toupper(static_cast<unsigned char>(c)));
    }
}

std::vector<std::string> Names(Handle list) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < CountPrintStyles(list); i++) names.push_back(PrintStyleName(*GetPrintStyle(list, i)));
    return names;
}

std::vector<std::string> WorkingNames() { return Names(GetPrintStylesWorkingList()); }

// The names of PJOB 1 as the preferences file holds it.
std::vector<std::string> SavedNames() {
    Handle saved = LoadPrintStyleList();
    std::vector<std::string> names = Names(saved);
    if (saved != kNoHandle) FreeHandle(saved);
    return names;
}

std::vector<std::string> gAlerts;

std::int16_t RecordAlert(const AlertQuestion& question) {
    gAlerts.emplace_back(question.text ? question.text : "");
    return 1;
}

class PrintStylesDialogE2eTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        gAlerts.clear();
        previous_ = SetAlertAnswerHook(&RecordAlert);
    }
    void TearDown() override {
        SetAlertAnswerHook(previous_);
        ScriptedProgramTest::TearDown();
    }
    AlertAnswerHook previous_ = nullptr;
};

TEST_F(PrintStylesDialogE2eTest, StylesAreMadeRefusedExportedImportedAndSavedByTheKeyboard) {
    const std::string exported = OutputPath("proof.zpj");
    std::filesystem::remove(exported);
    std::vector<std::function<void()>> steps;
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandPrintStyles, 0); });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Print Styles");
        EXPECT_EQ(WorkingNames(), (std::vector<std::string>{"Default"}));
        EXPECT_EQ(sys::GetDialogItemText(dialog, 9).rfind("Printer Description: Generic B&W;   Media: ", 0), 0u)
            << sys::GetDialogItemText(dialog, 9);
        EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(dialog, 5))) << "the default cannot be deleted";
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("print_styles.png")));
        sys::InjectKeyStroke('N', 4);  // Alt+N: New
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Edit Print Style");
        EXPECT_EQ(sys::GetDialogItemText(dialog, 4), "New Print Style");
        Type("Proof");  // replaces the selected name
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(sys::GetDialogItemText(dialog, 4), "Proof");
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("edit_print_style.png")));
        sys::InjectKeyStroke(sys::kKeyReturn);  // OK
    });
    steps.push_back([] {
        EXPECT_EQ(sys::GetWindowText(sys::GetActiveWindow()), "Print Styles");
        EXPECT_EQ(WorkingNames(), (std::vector<std::string>{"Default", "Proof"}));
        sys::InjectKeyStroke('N', 4);
    });
    steps.push_back([] {
        EXPECT_EQ(sys::GetDialogItemText(sys::GetActiveWindow(), 4), "New Print Style");
        sys::InjectKeyStroke(sys::kKeyEscape);  // a cancelled New leaves the list as it was
    });
    steps.push_back([] {
        EXPECT_EQ(WorkingNames(), (std::vector<std::string>{"Default", "Proof"}));
        sys::InjectKeyStroke('U', 4);  // Alt+U: Duplicate the selected Proof
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(sys::GetDialogItemText(dialog, 4), "Copy of Proof");
        Type("DOCUMENT");
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(sys::GetWindowText(dialog), "Edit Print Style") << "the refused name keeps the dialog open";
        EXPECT_EQ(gAlerts, (std::vector<std::string>{"This Print Style name is already in use. Please use a different name."}));
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("name_refused.png")));
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {
        EXPECT_EQ(WorkingNames(), (std::vector<std::string>{"Default", "Proof"}));
        sys::InjectKeyStroke('X', 4);  // Alt+X: Export the selected Proof
    });
    steps.push_back([exported] {
        const sys::WindowHandle files = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(files));
        EXPECT_EQ(sys::GetWindowText(files), "Export Print Style");
        sys::SetDialogItemText(files, sys::kFileNameEditId, exported);
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([exported] {
        ASSERT_TRUE(std::filesystem::exists(exported));
        EXPECT_EQ(std::filesystem::file_size(exported), 446u);
        sys::InjectKeyStroke('D', 4);  // Alt+D: Delete Proof
    });
    steps.push_back([] {
        EXPECT_EQ(WorkingNames(), (std::vector<std::string>{"Default"}));
        sys::InjectKeyStroke('I', 4);  // Alt+I: Import
    });
    steps.push_back([exported] {
        const sys::WindowHandle files = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(files));
        EXPECT_EQ(sys::GetWindowText(files), "Import Print Styles");
        sys::SetDialogItemText(files, sys::kFileNameEditId, exported);
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(WorkingNames(), (std::vector<std::string>{"Default", "Proof"}));
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("print_styles_imported.png")));
        sys::InjectKeyStroke('S', 4);  // Alt+S: Save
    });
    steps.push_back([] {
        EXPECT_NE(sys::GetWindowText(sys::GetActiveWindow()), "Print Styles") << "Save closed it";
        EXPECT_EQ(SavedNames(), (std::vector<std::string>{"Default", "Proof"}));
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

// Edit > H&Js in the running program, by the keyboard: a new H&J named and
// saved through the Edit dialog, a duplicate cancelled, and Save installing
// the table in the document. The screens are kept as PNGs.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "model/document.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "system/controls/dialog.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "typography/hjs_dialog.h"
#include "ui/alert_answers.h"
#include "ui/command_handlers.h"

namespace e2e {
namespace {

std::string OutputPath(const char* name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "hjs_dialog_e2e";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

void Type(const std::string& text) {
    for (char c : text) {
        if (std::isupper(static_cast<unsigned char>(c))) sys::InjectKeyStroke(c, 1);
        else sys::InjectKeyStroke(std::toupper(static_cast<unsigned char>(c)));
    }
}

std::vector<std::string> Names() {
    std::vector<std::string> names;
    const Handle table = CurrentDocument->hjList;
    for (std::int32_t i = 0; i < GetHandleSize(table) / 112; i++) names.emplace_back(DerefHandleAs<HJRecord>(table)[i].name);
    return names;
}

class HjsDialogE2eTest : public ScriptedProgramTest {};

TEST_F(HjsDialogE2eTest, ANewHjIsNamedAndSavedByTheKeyboard) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_NE(CurrentDocument, nullptr);
        CurrentDocument->changeFlags = 0;
        AdjustMenus(0);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandHjs, 0);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog).rfind("H&Js for ", 0), 0u) << sys::GetWindowText(dialog);
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("hjs.png")));
        sys::InjectKeyStroke('N', 4);  // Alt+N: New
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Edit Hyphenation & Justification");
        EXPECT_EQ(sys::GetDialogItemText(dialog, 3), "New H&J");
        Type("Tight");  // replaces the selected name
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(sys::GetDialogItemText(dialog, 3), "Tight");
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("edit_hj.png")));
        sys::InjectKeyStroke(sys::kKeyReturn);  // OK
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog).rfind("H&Js for ", 0), 0u);
        sys::InjectKeyStroke('U', 4);  // Alt+U: Duplicate the selected Tight
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(sys::GetDialogItemText(dialog, 3), "Copy of Tight");
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("hjs_after_new.png")));
        sys::InjectKeyStroke('S', 4);  // Alt+S: Save
    });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow())) << "Save closed it";
        EXPECT_EQ(Names(), (std::vector<std::string>{"Standard", "Tight"}));
        EXPECT_NE(CurrentDocument->changeFlags, 0) << "the document is marked changed";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

// Utilities > Edit Auxiliary in the running program, by the keyboard: the
// document's dictionary listed, a word typed (and lowered), added with
// Return, deleted with its button's mnemonic and the list saved back; a
// damaged dictionary refused with its message. The screens are kept as PNGs.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/document.h"
#include "print/aux_dictionary_editor.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/view_commands.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "typography/spelling_auxiliary.h"
#include "ui/command_handlers.h"
#include "ui/alert_answers.h"

namespace e2e {
namespace {

std::vector<std::int16_t> gAlerts;
std::int16_t Answer(const AlertQuestion& question) {
    gAlerts.push_back(question.code);
    return 1;
}

std::string OutputPath(const char* name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "aux_dictionary";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

// Letters typed into the focused control, upper case with Shift.
void Type(const std::string& text) {
    for (char c : text) {
        if (std::isupper(static_cast<unsigned char>(c))) sys::InjectKeyStroke(c, 1);
        else if (c == '\'') sys::InjectKeyStroke(sys::kKeyOem7);
        else sys::InjectKeyStroke(std::toupper(static_cast<unsigned char>(c)));
    }
}

bool Enabled(sys::WindowHandle dialog, std::uint32_t item) { return sys::IsWindowEnabled(sys::GetDialogItem(dialog, item)); }
bool Visible(sys::WindowHandle dialog, std::uint32_t item) { return sys::IsWindowVisible(sys::GetDialogItem(dialog, item)); }
std::int64_t Rows(sys::WindowHandle dialog) { return sys::SendDialogItemMessage(dialog, kAuxItemList, sys::kListGetCount); }

class AuxDictionaryDialogTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        previous_ = SetAlertAnswerHook(Answer);
        gAlerts.clear();
    }
    void TearDown() override {
        SetAlertAnswerHook(previous_);
        ScriptedProgramTest::TearDown();
    }
    // File > New, the document given a dictionary of the text, then the command.
    void OpenEditor(std::vector<std::function<void()>>& steps, const std::string& text) {
        path_ = (root / "words.zdt").string();
        std::ofstream(path_, std::ios::binary) << text;
        NewDocumentSteps(steps);
        steps.push_back([this] {
            ASSERT_NE(CurrentDocument, nullptr);
            DisposeHandleAndClear(&CurrentDocument->auxiliaryDictionary);
            CurrentDocument->auxiliaryDictionary = NewAuxiliaryDictionaryRecord(path_.c_str(), 0, 0);
            AdjustMenus(0);  // as when the Utilities menu opens
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandEditAuxiliary, 0);
        });
    }
    std::string File() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string path_;
    AlertAnswerHook previous_ = nullptr;
};

TEST_F(AuxDictionaryDialogTest, AWordTypedAddedDeletedAndSavedByTheKeyboard) {
    std::vector<std::function<void()>> steps;
    OpenEditor(steps, "bear\rdeer\rgnu\r");
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog)) << gAlerts.size() << " " << (gAlerts.empty() ? 0 : gAlerts[0]) << " " << sys::GetWindowText(dialog);
        EXPECT_EQ(sys::GetWindowText(dialog), "Edit Auxiliary Dictionary");
        EXPECT_EQ(Rows(dialog), 3);
        EXPECT_TRUE(Visible(dialog, kAuxItemList));
        EXPECT_FALSE(Visible(dialog, kAuxItemLanguage));
        EXPECT_FALSE(Visible(dialog, kAuxItemLanguageLabel));
        EXPECT_FALSE(Enabled(dialog, kAuxItemAdd));
        EXPECT_FALSE(Enabled(dialog, kAuxItemDelete));
        EXPECT_FALSE(Enabled(dialog, kAuxItemSave));
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("opened.png")));
        Type("Cat");
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(sys::GetDialogItemText(dialog, kAuxItemWord), "cat");
        EXPECT_TRUE(Enabled(dialog, kAuxItemAdd));
        EXPECT_EQ(sys::SendDialogItemMessage(dialog, kAuxItemList, sys::kListGetCurSel), 1) << "the row where it goes";
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(Rows(dialog), 4);
        EXPECT_EQ(sys::SendDialogItemMessage(dialog, kAuxItemList, sys::kListGetCurSel), 1);
        EXPECT_FALSE(Enabled(dialog, kAuxItemAdd));
        EXPECT_TRUE(Enabled(dialog, kAuxItemSave));
        // A one-letter word never enables Add.
        sys::SetFocusWindow(sys::GetDialogItem(dialog, kAuxItemWord));
        sys::SendDialogItemMessage(dialog, kAuxItemWord, sys::kEditSetSel, 0, -1);
        Type("g");
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(sys::GetDialogItemText(dialog, kAuxItemWord), "g");
        EXPECT_FALSE(Enabled(dialog, kAuxItemAdd));
        Type("nu");  // the row of "gnu" is chosen
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(sys::SendDialogItemMessage(dialog, kAuxItemList, sys::kListGetCurSel), 3);
        EXPECT_FALSE(Enabled(dialog, kAuxItemAdd)) << "the word is already there";
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("typed.png")));
        sys::InjectKeyStroke('D', 4);  // Alt+D: Delete
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(Rows(dialog), 3);
        EXPECT_EQ(sys::SendDialogItemMessage(dialog, kAuxItemList, sys::kListGetCurSel), 2) << "the last row, now";
        EXPECT_EQ(sys::GetDialogItemText(dialog, kAuxItemWord), "deer");
        sys::InjectKeyStroke('S', 4);  // Alt+S: Save
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow())) << "Save closed it";
        EXPECT_EQ(File(), "bear\rcat\rdeer\r");
        EXPECT_TRUE(gAlerts.empty());
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(AuxDictionaryDialogTest, DeletingEveryWordShowsNoWordsAndCancelWritesNothing) {
    std::vector<std::function<void()>> steps;
    OpenEditor(steps, "owl\r");
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        Type("owl");
    });
    steps.push_back([] { sys::InjectKeyStroke('D', 4); });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_FALSE(Visible(dialog, kAuxItemList));
        EXPECT_TRUE(Visible(dialog, kAuxItemNoWords));
        EXPECT_EQ(sys::GetDialogItemText(dialog, kAuxItemNoWords), "No words.");
        EXPECT_FALSE(Enabled(dialog, kAuxItemDelete));
        EXPECT_TRUE(Enabled(dialog, kAuxItemSave));
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("no_words.png")));
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(File(), "owl\r");
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(AuxDictionaryDialogTest, ADamagedDictionaryIsRefusedWithItsMessage) {
    std::vector<std::function<void()>> steps;
    OpenEditor(steps, "bear\rde3r\r");
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(gAlerts, std::vector<std::int16_t>{kSpellMessageAuxiliaryDamaged});
        EXPECT_EQ(File(), "bear\rde3r\r");
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

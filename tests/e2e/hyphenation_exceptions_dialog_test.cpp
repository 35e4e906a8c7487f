// Utilities > Hyphenation Exceptions in the running program, by the
// keyboard: a word typed with its break (and lowered), added with Return,
// typed again with another break to replace it, refused words beeped with
// their faults selected and Save committing the list; a language code from
// a document beyond the dialog's changed marks is offered but cannot be chosen.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>

#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/view_commands.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "typography/exception_list_store.h"
#include "typography/hyphenation_exceptions.h"
#include "typography/hyphenation_exceptions_dialog.h"
#include "typography/hyphenation_word.h"
#include "ui/command_handlers.h"
#include "ui/pending_error.h"

namespace e2e {
namespace {

std::string OutputPath(const char* name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "hyphenation_exceptions";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

void Type(const std::string& text) {
    for (char c : text) {
        if (c == '-') sys::InjectKeyStroke(sys::kKeyOemMinus);
        else if (c == '\'') sys::InjectKeyStroke(sys::kKeyOem7);
        else if (std::isupper(static_cast<unsigned char>(c))) sys::InjectKeyStroke(c, 1);
        else sys::InjectKeyStroke(std::toupper(static_cast<unsigned char>(c)));
    }
}

// The field emptied and the text typed.
void Retype(const std::string& text) {
    const sys::WindowHandle dialog = sys::GetActiveWindow();
    sys::SetFocusWindow(sys::GetDialogItem(dialog, 5));
    sys::SendDialogItemMessage(dialog, 5, sys::kEditSetSel, 0, -1);
    sys::InjectKeyStroke(sys::kKeyBack);
    Type(text);
}

std::int64_t Rows(sys::WindowHandle dialog) { return sys::SendDialogItemMessage(dialog, 6, sys::kListGetCount); }
std::string Row(sys::WindowHandle dialog, int row) {
    char text[64] = {};
    sys::SendDialogItemMessage(dialog, 6, sys::kListGetText, static_cast<sys::WParam>(row), reinterpret_cast<sys::LParam>(text));
    return text;
}
std::pair<std::int64_t, std::int64_t> Selection(sys::WindowHandle dialog) {
    std::uint32_t start = 0, end = 0;
    sys::SendDialogItemMessage(dialog, 5, sys::kEditGetSel, reinterpret_cast<sys::WParam>(&start),
                               reinterpret_cast<sys::LParam>(&end));
    return {start, end};
}

class HyphenationExceptionsE2eTest : public ScriptedProgramTest {};

TEST_F(HyphenationExceptionsE2eTest, WordsAddedReplacedRefusedAndSavedByTheKeyboard) {
    std::vector<std::function<void()>> steps;
    std::int32_t beeps = 0;
    steps.push_back([] {
        AdjustMenus(0);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandHyphenationExceptions, 0);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog)) << "the language has a list";
        EXPECT_EQ(sys::GetWindowText(dialog), "Hyphenation Exceptions");
        EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(dialog, 1)));
        Type("Print-er");
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(sys::GetDialogItemText(dialog, 5), "print-er") << "the field lowers what is typed";
        EXPECT_EQ(sys::GetDialogItemText(dialog, 1), "&Add");
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("typed.png")));
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    std::int16_t language = -1;
    steps.push_back([&] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        language = ExceptionEdit.language;
        std::string stored;
        EXPECT_TRUE(FindExceptionWord(ExceptionEdit.working, "printer", &stored));
        EXPECT_EQ(stored, "print-er") << "stored with its break";
        EXPECT_NE(sys::SendDialogItemMessage(dialog, 6, sys::kListFindStringExact, static_cast<sys::WParam>(-1),
                                             reinterpret_cast<sys::LParam>("print-er")),
                  -1);
        EXPECT_EQ(sys::GetDialogItemText(dialog, 5), "");
        Retype("prin-ter");
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(sys::GetDialogItemText(dialog, 1), "&Replace") << "the word is there with other breaks";
        sys::InjectKeyStroke(sys::kKeyReturn);
    });
    steps.push_back([&] {
        std::string stored;
        EXPECT_TRUE(FindExceptionWord(ExceptionEdit.working, "printer", &stored));
        EXPECT_EQ(stored, "prin-ter");
        beeps = CountSystemBeeps();
        Retype("abc--de");
    });
    steps.push_back([] { sys::InjectKeyStroke(sys::kKeyReturn); });
    steps.push_back([&] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(CountSystemBeeps(), beeps + 1);
        EXPECT_EQ(Selection(dialog), (std::pair<std::int64_t, std::int64_t>{3, 5})) << "the two breaks";
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("refused.png")));
        Retype("-abcde");
    });
    steps.push_back([] { sys::InjectKeyStroke(sys::kKeyReturn); });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(Selection(dialog), (std::pair<std::int64_t, std::int64_t>{0, 1}));
        sys::InjectKeyStroke('S', 4);  // Alt+S: Save
    });
    steps.push_back([&] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow())) << "Save closed it";
        std::string stored;
        EXPECT_TRUE(FindExceptionWord(GetHyphenationExceptions(language), "printer", &stored));
        EXPECT_EQ(stored, "prin-ter") << "Save committed the list";
    });
    RunScript(std::move(steps));
}

// The last word deleted shows "No exceptions."; Cancel leaves the list as it was.
TEST_F(HyphenationExceptionsE2eTest, DeletingTheLastWordShowsNoExceptionsAndCancelKeepsTheList) {
    std::vector<std::function<void()>> steps;
    std::int16_t language = -1;
    steps.push_back([] {
        AdjustMenus(0);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandHyphenationExceptions, 0);
    });
    steps.push_back([&] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        language = ExceptionEdit.language;
        ASSERT_EQ(Rows(dialog), 0) << "a fresh list";
        EXPECT_TRUE(sys::IsWindowVisible(sys::GetDialogItem(dialog, 8)));
        Type("wonder-ful");
    });
    steps.push_back([] { sys::InjectKeyStroke(sys::kKeyReturn); });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(Rows(dialog), 1);
        EXPECT_FALSE(sys::IsWindowVisible(sys::GetDialogItem(dialog, 8)));
        sys::InjectKeyStroke('D', 4);  // Alt+D: Delete the selected row
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_FALSE(sys::IsWindowVisible(sys::GetDialogItem(dialog, 6)));
        EXPECT_TRUE(sys::IsWindowVisible(sys::GetDialogItem(dialog, 8)));
        EXPECT_EQ(sys::GetDialogItemText(dialog, 8), "No exceptions.");
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("no_exceptions.png")));
        Type("marvel-lous");
    });
    steps.push_back([] { sys::InjectKeyStroke(sys::kKeyReturn); });
    steps.push_back([] { sys::InjectKeyStroke(sys::kKeyEscape); });
    steps.push_back([&] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        std::string stored;
        EXPECT_FALSE(FindExceptionWord(GetHyphenationExceptions(language), "marvellous", &stored)) << "Cancel kept nothing";
    });
    RunScript(std::move(steps));
}

std::vector<ExceptionLanguage> WithFarLanguage(std::int32_t* defaultRow) {
    *defaultRow = 1;
    return {{120, "Far"}, {0, "U.S. English"}};
}

TEST_F(HyphenationExceptionsE2eTest, ALanguageBeyondTheChangedMarksCannotBeChosen) {
    std::vector<std::function<void()>> steps;
    std::int32_t beeps = 0;
    steps.push_back([] {
        SetExceptionDialogHooks({WithFarLanguage});  // once the program has installed its own
        AdjustMenus(0);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandHyphenationExceptions, 0);
    });
    steps.push_back([&] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(ExceptionEdit.language, 0);
        beeps = CountSystemBeeps();
        sys::SendDialogItemMessage(dialog, 10, sys::kComboSetCurSel, 0);
        sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(10, sys::kComboSelChange),
                               sys::GetDialogItem(dialog, 10));
        EXPECT_EQ(CountSystemBeeps(), beeps + 1);
        EXPECT_EQ(ExceptionEdit.language, 0) << "the shown language stays";
        EXPECT_EQ(sys::SendDialogItemMessage(dialog, 10, sys::kComboGetCurSel), 1);
        EXPECT_EQ(sys::SendDialogItemMessage(dialog, 10, sys::kComboGetExtendedUi), 1);
        sys::SendDialogItemMessage(dialog, 10, sys::kComboShowDropDown, 1);
    });
    steps.push_back([] {
        // The dropped list shows the language that cannot be chosen in grey.
        sys::WindowHandle list = 0;
        for (sys::WindowHandle w : sys::GetTopLevelWindows())
            if (sys::IsWindowVisible(w) && sys::GetWindowClassName(w) == "ComboLBox") list = w;
        ASSERT_NE(list, 0u) << "the list is down";
        sys::UpdateWindow(list);
        EXPECT_TRUE(sys::SaveWindowAsPng(list, OutputPath("languages.png")));
        sys::WindowSurface surface;
        sys::Point origin{};
        ASSERT_TRUE(sys::GetWindowSurface(list, &surface, &origin));
        const auto rowHeight = static_cast<int>(sys::SendWindowMessage(list, sys::kListGetItemHeight, 0, 0));
        const sys::Rect r = sys::GetClientRect(list);
        auto inks = [&](int row) {
            std::map<std::uint32_t, int> counts;
            for (int y = r.top + row * rowHeight; y < r.top + (row + 1) * rowHeight && y < r.bottom; y++)
                for (int x = r.left; x < r.right; x++)
                    counts[sys::GetSurfacePixel(sys::GetTopLevelWindow(list), origin.x + x, origin.y + y) & 0xFFFFFF]++;
            return counts;
        };
        const std::map<std::uint32_t, int> far = inks(0);
        EXPECT_EQ(far.count(0x000000), 0u) << "no row text in the window text colour";
        EXPECT_GE(far.size(), 2u) << "the name is drawn";
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        sys::SendDialogItemMessage(dialog, 10, sys::kComboShowDropDown, 0);
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] { EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow())); });
    RunScript(std::move(steps));
}

std::vector<ExceptionLanguage> TwoLanguages(std::int32_t* defaultRow) {
    *defaultRow = 0;
    return {{0, "U.S. English"}, {1, "Second"}};
}

// The dialog's own way of choosing a language row.
void ChooseLanguageRow(sys::WindowHandle dialog, int row) {
    sys::SendDialogItemMessage(dialog, 10, sys::kComboSetCurSel, static_cast<sys::WParam>(row));
    sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(10, sys::kComboSelChange),
                           sys::GetDialogItem(dialog, 10));
}

// Edits of a language left for another are kept while the dialog is open
// and shown again on coming back; Cancel then leaves every list as it was.
TEST_F(HyphenationExceptionsE2eTest, EditsOfEachLanguageOutliveASwitchAndCancelDropsThemAll) {
    std::vector<std::function<void()>> steps;
    Handle second = kNoHandle;
    steps.push_back([&] {
        SetExceptionDialogHooks({TwoLanguages});
        second = GetHyphenationExceptions(0);
        ASSERT_NE(second, kNoHandle);
        ASSERT_EQ(CloneHandleInPlace(&second), 0);
        SetHyphenationExceptions(1, second);
        AdjustMenus(0);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandHyphenationExceptions, 0);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        ASSERT_EQ(ExceptionEdit.language, 0);
        ASSERT_EQ(Rows(dialog), 0);
        Type("wonder-ful");
    });
    steps.push_back([] { sys::InjectKeyStroke(sys::kKeyReturn); });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_EQ(Rows(dialog), 1);
        ChooseLanguageRow(dialog, 1);
        EXPECT_EQ(ExceptionEdit.language, 1);
        EXPECT_EQ(Rows(dialog), 0) << "the second language's own list";
        Retype("marvel-lous");
    });
    steps.push_back([] { sys::InjectKeyStroke(sys::kKeyReturn); });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_EQ(Rows(dialog), 1);
        ChooseLanguageRow(dialog, 0);
        ASSERT_EQ(Rows(dialog), 1) << "the first language's edit was kept";
        EXPECT_EQ(Row(dialog, 0), "wonder-ful");
        ChooseLanguageRow(dialog, 1);
        ASSERT_EQ(Rows(dialog), 1) << "and so was the second's";
        EXPECT_EQ(Row(dialog, 0), "marvel-lous");
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([&] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        std::string stored;
        EXPECT_FALSE(FindExceptionWord(GetHyphenationExceptions(0), "wonderful", &stored));
        EXPECT_FALSE(FindExceptionWord(GetHyphenationExceptions(1), "marvellous", &stored));
        EXPECT_TRUE(ListExceptionWords(GetHyphenationExceptions(1)).empty());
        SetHyphenationExceptions(1, kNoHandle);
        FreeHandle(second);
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

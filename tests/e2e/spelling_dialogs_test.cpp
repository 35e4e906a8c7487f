// Check Spelling in the running program, by the keyboard: the word at the
// caret with its suggestions, the list following typed text, Replace and
// its undo, Add into the document's auxiliary dictionary. The screens are
// kept as PNGs.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editing/master_view.h"
#include "editing/undo_state.h"
#include "typography/spelling_check.h"
#include "model/document.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/view_commands.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "text_steps.h"
#include "typography/aux_dictionary_command.h"
#include "typography/check_story_dialog.h"
#include "typography/check_word_dialog.h"
#include "typography/spelling_auxiliary.h"
#include "typography/language_block.h"
#include "ui/alert_answers.h"
#include "ui/pending_error.h"
#include "ui/menu_utilities.h"
#include "system/dialogs/file_dialog.h"
#include "ui/command_handlers.h"
#include "callbacks/callback_registry.h"
#include "editing/current_tool.h"
#include "geometry/items/view_scale.h"
#include "model/group.h"
#include "model/layout_masters.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/file_manager.h"
#include "platform/folders.h"
#include "platform/graphics_port.h"
#include "shell/command_dispatch.h"

namespace e2e {
namespace {

std::vector<std::int16_t> gAlerts;
std::int16_t gAnswer = 1;
std::string gAlertText;
// Messages are recorded by their code, alerts by their number.
std::int16_t Answer(const AlertQuestion& question) {
    gAlerts.push_back(question.code != 0 ? question.code : question.alertId);
    gAlertText = question.text ? question.text : "";
    return gAnswer;
}

std::string OutputPath(const char* name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "spelling_dialogs";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

// Letters typed into the focused control, upper case with Shift.
void Type(const std::string& text) {
    for (char c : text) {
        if (std::isupper(static_cast<unsigned char>(c))) sys::InjectKeyStroke(c, 1);
        else if (c == ' ') sys::InjectKeyStroke(sys::kKeySpace);
        else sys::InjectKeyStroke(std::toupper(static_cast<unsigned char>(c)));
    }
}

bool Enabled(sys::WindowHandle dialog, std::uint32_t item) { return sys::IsWindowEnabled(sys::GetDialogItem(dialog, item)); }
bool Visible(sys::WindowHandle dialog, std::uint32_t item) { return sys::IsWindowVisible(sys::GetDialogItem(dialog, item)); }
std::int64_t Selected(sys::WindowHandle dialog) { return sys::SendDialogItemMessage(dialog, kSpellItemList, sys::kListGetCurSel); }
std::string Row(sys::WindowHandle dialog, std::int64_t row) {
    char text[256] = {};
    sys::SendDialogItemMessage(dialog, kSpellItemList, sys::kListGetText, static_cast<sys::WParam>(row),
                               reinterpret_cast<sys::LParam>(text));
    return text;
}
std::vector<std::string> Rows(sys::WindowHandle dialog) {
    std::vector<std::string> rows;
    const auto n = sys::SendDialogItemMessage(dialog, kSpellItemList, sys::kListGetCount);
    for (std::int64_t i = 0; i < n; i++) rows.push_back(Row(dialog, i));
    return rows;
}
// Focus into the replacement field with its text selected, so typing replaces it.
void IntoField(sys::WindowHandle dialog) {
    sys::SetFocusWindow(sys::GetDialogItem(dialog, kSpellItemField));
    sys::SendDialogItemMessage(dialog, kSpellItemField, sys::kEditSetSel, 0, -1);
}

class SpellingDialogsTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        previous_ = SetAlertAnswerHook(Answer);
        gAlerts.clear();
        gAnswer = 1;
    }
    void TearDown() override {
        SetAlertAnswerHook(previous_);
        ScriptedProgramTest::TearDown();
    }
    // File > New, the text typed into the automatic box, the caret put at
    // the offset, and the command posted; with a word list the document is
    // given it as its auxiliary dictionary.
    void TypeThenCommand(std::vector<std::function<void()>>& steps, const std::string& text, std::int32_t caret,
                         std::uint16_t command, const char* words = nullptr) {
        if (words) {
            aux_ = (root / "words.zdt").string();
            std::ofstream(aux_, std::ios::binary) << words;
        }
        NewDocumentSteps(steps);
        steps.push_back([this] { PressIntoAutomaticBox(&box_); });
        steps.push_back([this, text] {
            ASSERT_EQ(CurrentTextBox, box_);
            TypeKeys(text);
        });
        steps.push_back([this, text, caret, command, words] {
            ASSERT_EQ(StoryText(box_->content), text);
            SetStorySelection(box_->content, caret, caret);
            if (words) {
                DisposeHandleAndClear(&CurrentDocument->auxiliaryDictionary);
                CurrentDocument->auxiliaryDictionary = NewAuxiliaryDictionaryRecord(aux_.c_str(), 0, 0);
            }
            CurrentDocument->changeFlags = 0;
            AdjustMenus(0);  // as when the Utilities menu opens
            if (command != 0) sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, command, 0);
        });
    }
    std::string Aux() const {
        std::ifstream in(aux_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    TextBoxRecord* box_ = nullptr;
    std::string aux_;
    AlertAnswerHook previous_ = nullptr;
};

std::vector<std::uint32_t> gTaken;
std::uint32_t TakeSpellingCommand(void* record) {
    auto* bytes = static_cast<std::uint8_t*>(record);
    std::uint32_t command = 0;
    std::memcpy(&command, bytes + 8, 4);
    gTaken.push_back(command);
    bytes[12] = 1;  // handled
    return 0;
}

TEST_F(SpellingDialogsTest, AModuleThatTakesASpellingCommandStopsIt) {
    std::vector<std::function<void()>> steps;
    steps.push_back([] {
        ASSERT_TRUE(CallbackRegistryExists());
        SetCurrentModuleIndex(0);
        std::uint16_t tag = 0;
        ASSERT_EQ(RegisterCallback(kCallbackSpellingCommand, TakeSpellingCommand, kSubscriptionActive, 100, &tag), 0u);
        SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
        gTaken.clear();
        const std::int32_t beeps = CountSystemBeeps();
        // Without a text box each of them would beep or open its dialog.
        for (std::uint16_t command : {kCommandCheckWord, kCommandCheckStory, kCommandCheckDocument,
                                      kCommandAuxiliaryDictionary})
            DispatchMenuCommand(command);
        EXPECT_EQ(gTaken, (std::vector<std::uint32_t>{kCommandCheckWord, kCommandCheckStory, kCommandCheckDocument,
                                                      kCommandAuxiliaryDictionary}));
        EXPECT_EQ(CountSystemBeeps(), beeps);
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        WithdrawModuleSubscriptions(0);
        DispatchMenuCommand(kCommandCheckWord);
        EXPECT_EQ(CountSystemBeeps(), beeps + 1) << "without the module the command runs";
    });
    RunScript(std::move(steps));
}

TEST_F(SpellingDialogsTest, CheckWordReplacesTheWordAtTheCaretAndUndoBringsItBack) {
    std::vector<std::function<void()>> steps;
    TypeThenCommand(steps, "We recieve it", 5, kCommandCheckWord);
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog)) << gAlerts.size() << " " << (gAlerts.empty() ? 0 : gAlerts[0]);
        EXPECT_EQ(sys::GetWindowText(dialog), "Check Word");
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemSuspect), "recieve");
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemField), "recieve");
        const std::vector<std::string> rows = Rows(dialog);
        EXPECT_NE(std::find(rows.begin(), rows.end(), "receive"), rows.end());
        EXPECT_FALSE(Visible(dialog, kSpellItemNoWords));
        EXPECT_FALSE(Enabled(dialog, kSpellItemAdd)) << "no auxiliary dictionary";
        EXPECT_FALSE(Enabled(dialog, kSpellItemReplace));
        EXPECT_EQ(Selected(dialog), -1) << "no exact match";
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("check_word.png")));
        IntoField(dialog);
        Type("rec");
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemField), "rec");
        ASSERT_GE(Selected(dialog), 0);
        EXPECT_EQ(Row(dialog, Selected(dialog)).substr(0, 3), "rec") << "the list follows the typed text";
        EXPECT_TRUE(Enabled(dialog, kSpellItemReplace));
        Type("eive");
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(Row(dialog, Selected(dialog)), "receive");
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("check_word_typed.png")));
        sys::InjectKeyStroke('R', 4);  // Alt+R: Replace
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(StoryText(box_->content), "We receive it");
        const StoryRecord* story = DerefStory(box_->content);
        EXPECT_EQ(story->selectionStart, 10);
        EXPECT_EQ(story->selectionEnd, 10);
        EXPECT_NE(CurrentDocument->changeFlags, 0) << "the document is marked changed";
        EXPECT_TRUE(gAlerts.empty());
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandUndo, 0);
    });
    steps.push_back([this] {
        EXPECT_EQ(StoryText(box_->content), "We recieve it") << "Edit > Undo";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SpellingDialogsTest, InAStoryWhoseSelectionIsNotShownCheckWordLeavesTheTextAlone) {
    std::vector<std::function<void()>> steps;
    TypeThenCommand(steps, "We recieve it", 5, 0);
    steps.push_back([this] {
        DerefStory(box_->content)->flagsWord |= kStoryHiddenBySuppression;
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCheckWord, 0);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemSuspect), "recieve");
        IntoField(dialog);
        Type("receive");
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_FALSE(Enabled(dialog, kSpellItemReplace)) << "typing cannot replace";
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(StoryText(box_->content), "We recieve it");
        const StoryRecord* story = DerefStory(box_->content);
        EXPECT_EQ(story->selectionStart, 0) << "Close puts the selection at the start";
        EXPECT_EQ(story->selectionEnd, 0);
        DerefStory(box_->content)->flagsWord &= ~kStoryHiddenBySuppression;
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SpellingDialogsTest, CheckWordReplacesAWordHoldingADiscretionaryHyphenWhole) {
    std::vector<std::function<void()>> steps;
    TypeThenCommand(steps, "We recieve it", 0, 0);
    steps.push_back([this] {
        ASSERT_EQ(InsertStoryText(7, 1, "\x1f"), 0);  // "We reci-eve it"
        ASSERT_EQ(DerefStory(box_->content)->length, 14);
        SetStorySelection(box_->content, 4, 4);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCheckWord, 0);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemSuspect), "recieve");
        IntoField(dialog);
        Type("receive");
    });
    steps.push_back([] { sys::InjectKeyStroke('R', 4); });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(StoryText(box_->content), "We receive it");
        EXPECT_EQ(DerefStory(box_->content)->selectionStart, 10);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SpellingDialogsTest, AddWritesTheWordAndAFoundWordCannotBeAdded) {
    std::vector<std::function<void()>> steps;
    TypeThenCommand(steps, "Zorbly goes", 2, kCommandCheckWord, "apple\rzebra\r");
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog)) << gAlerts.size() << " " << (gAlerts.empty() ? 0 : gAlerts[0]);
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemSuspect), "Zorbly");
        EXPECT_TRUE(Visible(dialog, kSpellItemNoWords));
        EXPECT_FALSE(Enabled(dialog, kSpellItemList));
        EXPECT_TRUE(Enabled(dialog, kSpellItemAdd));
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("check_word_none.png")));
        sys::InjectKeyStroke('A', 4);  // Alt+A: Add
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_TRUE(gAlerts.empty()) << (gAlerts.empty() ? 0 : gAlerts[0]);
        EXPECT_EQ(Aux(), "apple\rzebra\rzorbly\r") << "folded to lower case, in its sorted place";
        EXPECT_EQ(StoryText(box_->content), "Zorbly goes");
        // The word is now found: it is listed, selected, and Add is disabled.
        SetStorySelection(box_->content, 1, 1);
        AdjustMenus(0);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCheckWord, 0);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        ASSERT_GE(Selected(dialog), 0);
        EXPECT_EQ(Row(dialog, Selected(dialog)), "Zorbly");
        EXPECT_FALSE(Enabled(dialog, kSpellItemAdd));
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(Aux(), "apple\rzebra\rzorbly\r");
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SpellingDialogsTest, DoubleClickingASuggestionReplacesAtOnceAndTheDialogReopensWhereItWas) {
    std::vector<std::function<void()>> steps;
    sys::Rect moved{};
    TypeThenCommand(steps, "the wrod", 6, kCommandCheckWord);
    steps.push_back([&moved] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        const std::vector<std::string> rows = Rows(dialog);
        const auto word = std::find(rows.begin(), rows.end(), "word");
        ASSERT_NE(word, rows.end());
        const sys::Rect r = sys::GetWindowRect(dialog);
        sys::MoveWindow(dialog, r.left + 40, r.top + 30, r.Width(), r.Height(), true);
        moved = sys::GetWindowRect(dialog);
        sys::SendDialogItemMessage(dialog, kSpellItemList, sys::kListSetCurSel,
                                   static_cast<sys::WParam>(word - rows.begin()));
        sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(kSpellItemList, sys::kListDoubleClick),
                               static_cast<sys::LParam>(sys::GetDialogItem(dialog, kSpellItemList)));
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(StoryText(box_->content), "the word");
        SetStorySelection(box_->content, 1, 1);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCheckWord, 0);
    });
    steps.push_back([&moved] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowRect(dialog).left, moved.left);
        EXPECT_EQ(sys::GetWindowRect(dialog).top, moved.top);
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] { CurrentDocument->changeFlags = 0; });
    RunScript(std::move(steps));
}

// The page the Open dialog shows below its list: the child that holds the item.
sys::WindowHandle PageWith(std::uint32_t item) {
    for (sys::WindowHandle child : sys::GetChildWindows(sys::GetActiveWindow()))
        if (sys::GetDialogItem(child, item)) return child;
    return 0;
}
void ChooseInFileDialog(const std::string& path) {
    const sys::WindowHandle dialog = sys::GetActiveWindow();
    sys::SetDialogItemText(dialog, sys::kFileNameEditId, path);
    sys::SetFocusWindow(sys::GetDialogItem(dialog, sys::kFileNameEditId));
    sys::InjectKeyStroke(sys::kKeyReturn);
}
std::string RecordPath(Handle record) {
    if (record == kNoHandle || GetHandleSize(record) <= 20) return {};
    return DerefHandleAs<const char>(record) + 20;
}

TEST_F(SpellingDialogsTest, AuxiliaryDictionaryAttachesAndClosesTheDocumentsDictionary) {
    std::vector<std::function<void()>> steps;
    const std::string words = (root / "mine.zdt").string();
    std::ofstream(words, std::ios::binary) << "gnu\r";
    NewDocumentSteps(steps);
    steps.push_back([] {
        CurrentDocument->changeFlags = 0;
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandAuxiliaryDictionary, 0);
    });
    steps.push_back([words] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Auxiliary Dictionary");
        const sys::WindowHandle page = PageWith(1093);
        ASSERT_NE(page, 0u);
        EXPECT_EQ(sys::GetDialogItemText(page, 1092), "Current Auxiliary Dictionary");
        EXPECT_EQ(sys::GetDialogItemText(page, 1093), "<None>");
        EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(page, 1035))) << "nothing to close";
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("auxiliary_dictionary.png")));
        ChooseInFileDialog(words);
    });
    steps.push_back([words] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(RecordPath(CurrentDocument->auxiliaryDictionary), words);
        EXPECT_NE(CurrentDocument->changeFlags, 0);
        EXPECT_TRUE(gAlerts.empty());
        CurrentDocument->changeFlags = 0;
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandAuxiliaryDictionary, 0);
    });
    steps.push_back([] {
        const sys::WindowHandle page = PageWith(1093);
        ASSERT_NE(page, 0u);
        EXPECT_EQ(sys::GetDialogItemText(page, 1093), "mine.zdt");
        EXPECT_TRUE(sys::IsWindowEnabled(sys::GetDialogItem(page, 1035)));
        EXPECT_TRUE(sys::SaveWindowAsPng(sys::GetActiveWindow(), OutputPath("auxiliary_dictionary_attached.png")));
        sys::SetFocusWindow(sys::GetDialogItem(page, 1035));
        sys::InjectKeyStroke(sys::kKeySpace);  // Close
    });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(CurrentDocument->auxiliaryDictionary, kNoHandle);
        EXPECT_NE(CurrentDocument->changeFlags, 0);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SpellingDialogsTest, TheDialogStartsInTheFolderOfTheAttachedDictionary) {
    std::vector<std::function<void()>> steps;
    const std::filesystem::path folder = root / "dictionaries";
    std::filesystem::create_directories(folder);
    const std::string words = (folder / "mine.zdt").string();
    std::ofstream(words, std::ios::binary) << "gnu\r";
    std::string before;
    NewDocumentSteps(steps);
    steps.push_back([words, &before] {
        CurrentDocument->auxiliaryDictionary = NewAuxiliaryDictionaryRecord(words.c_str(), 0, 0);
        std::int16_t volume = 0;
        std::int32_t directory = 0;
        ASSERT_EQ(GetCurrentDirectoryRef(&before, &volume, &directory), kFileOk);
        ASSERT_NE(std::filesystem::path(before), std::filesystem::path(words).parent_path());
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandAuxiliaryDictionary, 0);
    });
    steps.push_back([folder] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        char shown[1024] = {};
        sys::SendWindowMessage(dialog, sys::kFileDialogGetFolderPath, sizeof shown, reinterpret_cast<sys::LParam>(shown));
        EXPECT_EQ(std::filesystem::path(shown), folder);
        EXPECT_EQ(sys::GetDialogItemText(PageWith(1093), 1093), "mine.zdt");
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([&before] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        std::string after;
        std::int16_t volume = 0;
        std::int32_t directory = 0;
        ASSERT_EQ(GetCurrentDirectoryRef(&after, &volume, &directory), kFileOk);
        EXPECT_EQ(after, before) << "the folder current before the command";
        EXPECT_EQ(CurrentDocument->changeFlags, 0) << "nothing changed";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SpellingDialogsTest, NewOverAFileAsksAndADamagedFileIsRefused) {
    std::vector<std::function<void()>> steps;
    const std::string old = (root / "old.zdt").string(), damaged = (root / "bad.zdt").string();
    std::ofstream(old, std::ios::binary) << "owl\r";
    std::ofstream(damaged, std::ios::binary) << std::string("ow\0l\r", 5);
    NewDocumentSteps(steps);
    const auto open = [] {
        CurrentDocument->changeFlags = 0;
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandAuxiliaryDictionary, 0);
    };
    steps.push_back(open);
    steps.push_back([damaged] { ChooseInFileDialog(damaged); });
    steps.push_back([open] {
        EXPECT_EQ(gAlerts, std::vector<std::int16_t>{kSpellMessageAuxiliaryDamaged});
        EXPECT_EQ(CurrentDocument->auxiliaryDictionary, kNoHandle) << "nothing attached";
        EXPECT_EQ(CurrentDocument->changeFlags, 0);
        gAlerts.clear();
        gAnswer = kAlertButtonNo;
        open();
    });
    steps.push_back([old] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        sys::SetDialogItemText(dialog, sys::kFileNameEditId, old);
        sys::SendWindowMessage(PageWith(1034), sys::kMessageCommand, sys::MakeLong(1034, sys::kButtonClicked),
                               static_cast<sys::LParam>(sys::GetDialogItem(PageWith(1034), 1034)));
    });
    steps.push_back([old, this] {
        EXPECT_EQ(gAlerts, std::vector<std::int16_t>{kAlertOverwriteFile});
        EXPECT_EQ(gAlertText, "Overwrite existing file " + old + "?");
        EXPECT_TRUE(sys::IsDialogWindow(sys::GetActiveWindow())) << "No leaves the dialog open";
        gAlerts.clear();
        gAnswer = 1;
        aux_ = old;
        sys::SendWindowMessage(PageWith(1034), sys::kMessageCommand, sys::MakeLong(1034, sys::kButtonClicked),
                               static_cast<sys::LParam>(sys::GetDialogItem(PageWith(1034), 1034)));
    });
    steps.push_back([old, this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(gAlerts, std::vector<std::int16_t>{kAlertOverwriteFile});
        EXPECT_EQ(Aux(), "") << "replaced by an empty dictionary";
        EXPECT_EQ(RecordPath(CurrentDocument->auxiliaryDictionary), old);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SpellingDialogsTest, WithNoDocumentTheChoiceIsTheDefaultOfNewDocuments) {
    std::vector<std::function<void()>> steps;
    const std::string words = (root / "default.zdt").string();
    std::ofstream(words, std::ios::binary) << "gnu\r";
    steps.push_back([] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandAuxiliaryDictionary, 0); });
    steps.push_back([words] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Default Auxiliary Dictionary");
        EXPECT_EQ(sys::GetDialogItemText(PageWith(1092), 1092), "Current Default Aux Dictionary:");
        ChooseInFileDialog(words);
    });
    NewDocumentSteps(steps);
    steps.push_back([words] {
        EXPECT_TRUE(gAlerts.empty());
        ASSERT_NE(CurrentDocument, nullptr);
        EXPECT_EQ(RecordPath(CurrentDocument->auxiliaryDictionary), words) << "taken over by the new document";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SpellingDialogsTest, CloseWithNoDocumentClearsTheDefault) {
    std::vector<std::function<void()>> steps;
    const std::string words = (root / "default.zdt").string();
    std::ofstream(words, std::ios::binary) << "gnu\r";
    const auto open = [] { sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandAuxiliaryDictionary, 0); };
    steps.push_back(open);
    steps.push_back([words] { ChooseInFileDialog(words); });
    steps.push_back(open);
    steps.push_back([] {
        const sys::WindowHandle page = PageWith(1093);
        ASSERT_NE(page, 0u);
        EXPECT_EQ(sys::GetDialogItemText(page, 1093), "default.zdt");
        ASSERT_TRUE(sys::IsWindowEnabled(sys::GetDialogItem(page, 1035)));
        sys::SetFocusWindow(sys::GetDialogItem(page, 1035));
        sys::InjectKeyStroke(sys::kKeySpace);  // Close
    });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(GetAuxiliaryDictionarySetting(), 0);
    });
    steps.push_back(open);
    steps.push_back([] {
        const sys::WindowHandle page = PageWith(1093);
        ASSERT_NE(page, 0u);
        EXPECT_EQ(sys::GetDialogItemText(page, 1093), "<None>");
        EXPECT_FALSE(sys::IsWindowEnabled(sys::GetDialogItem(page, 1035)));
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    NewDocumentSteps(steps);
    steps.push_back([] {
        EXPECT_TRUE(gAlerts.empty());
        ASSERT_NE(CurrentDocument, nullptr);
        EXPECT_EQ(CurrentDocument->auxiliaryDictionary, kNoHandle) << "no default to take over";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The Word Count dialog: its counts, then OK by the keyboard.
void CountsThenOk(const char* total, const char* unique, const char* suspect, const char* screen = nullptr) {
    const sys::WindowHandle dialog = sys::GetActiveWindow();
    ASSERT_TRUE(sys::IsDialogWindow(dialog));
    EXPECT_EQ(sys::GetWindowText(dialog), "Word Count");
    EXPECT_EQ(sys::GetDialogItemText(dialog, kCountItemTotal), total);
    EXPECT_EQ(sys::GetDialogItemText(dialog, kCountItemUnique), unique);
    EXPECT_EQ(sys::GetDialogItemText(dialog, kCountItemSuspect), suspect);
    if (screen) EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath(screen)));
    sys::InjectKeyStroke(sys::kKeyReturn);
}

TEST_F(SpellingDialogsTest, CheckDocumentShowsSuspectsInTextOrderAndReplacesEveryInstance) {
    std::vector<std::function<void()>> steps;
    const std::string text = "Zorbly saw recieve and recieve recieve recieve recieve";
    TypeThenCommand(steps, text, 0, kCommandCheckDocument);
    steps.push_back([] { CountsThenOk("8", "4", "2", "word_count.png"); });
    steps.push_back([this] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog)) << gAlerts.size();
        EXPECT_EQ(sys::GetWindowText(dialog), "Check Document");
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemSuspect), "Zorbly") << "first in the text, not in the alphabet";
        EXPECT_EQ(sys::GetDialogItemText(dialog, kStoryItemInstances), "1");
        EXPECT_FALSE(Enabled(dialog, kSpellItemAdd)) << "no auxiliary dictionary";
        EXPECT_TRUE(Enabled(dialog, kStoryItemLookup));
        const StoryRecord* story = DerefStory(box_->content);
        EXPECT_EQ(story->selectionStart, 0);
        EXPECT_EQ(story->selectionEnd, 6) << "the word is selected in the text";
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("check_document.png")));
        sys::InjectKeyStroke('S', 4);  // Alt+S: Skip
    });
    steps.push_back([this] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemSuspect), "recieve");
        EXPECT_EQ(sys::GetDialogItemText(dialog, kStoryItemInstances), "5");
        EXPECT_EQ(DerefStory(box_->content)->selectionStart, 11);
        sys::InjectKeyStroke('L', 4);  // Alt+L: Lookup
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        const std::vector<std::string> rows = Rows(dialog);
        EXPECT_NE(std::find(rows.begin(), rows.end(), "receive"), rows.end());
        EXPECT_FALSE(Enabled(dialog, kStoryItemLookup)) << "until the next word";
        IntoField(dialog);
        Type("receive");
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(Row(dialog, Selected(dialog)), "receive");
        EXPECT_TRUE(Enabled(dialog, kSpellItemReplace));
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("check_document_lookup.png")));
        sys::InjectKeyStroke('R', 4);  // Alt+R: Replace
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow())) << "no further suspect word";
        EXPECT_EQ(StoryText(box_->content), "Zorbly saw receive and receive receive receive receive");
        EXPECT_NE(CurrentDocument->changeFlags, 0);
        EXPECT_TRUE(gAlerts.empty());
        CurrentDocument->changeFlags = 0;
        EXPECT_EQ(GetUndoMenuText(), "&Undo Typing\tCtrl+Z") << "the Replace is the operation to undo";
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandUndo, 0);
    });
    steps.push_back([this, text] {
        EXPECT_EQ(StoryText(box_->content), text) << "Edit > Undo takes back all five";
        EXPECT_NE(CurrentDocument->changeFlags, 0) << "the document is marked changed";
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandUndo, 0);
    });
    steps.push_back([this] {
        EXPECT_EQ(StoryText(box_->content), "Zorbly saw receive and receive receive receive receive") << "and Redo";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SpellingDialogsTest, CheckStoryAddsWhatAddAndShiftAltCloseMarked) {
    std::vector<std::function<void()>> steps;
    TypeThenCommand(steps, "Zorbly glorp vrrk saw glorp", 0, kCommandCheckStory, "apple\r");
    steps.push_back([] { CountsThenOk("5", "4", "3"); });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog)) << gAlerts.size();
        EXPECT_EQ(sys::GetWindowText(dialog), "Check Story");
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemSuspect), "Zorbly");
        EXPECT_TRUE(Enabled(dialog, kSpellItemAdd));
        sys::InjectKeyStroke('A', 4);  // Alt+A: Add
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemSuspect), "glorp");
        EXPECT_EQ(sys::GetDialogItemText(dialog, kStoryItemInstances), "2");
        sys::InjectKey(sys::kKeyShift, true);
        sys::InjectKey(sys::kKeyMenu, true);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(kSpellItemClose, sys::kButtonClicked),
                               static_cast<sys::LParam>(sys::GetDialogItem(dialog, kSpellItemClose)));
        sys::InjectKey(sys::kKeyMenu, false);
        sys::InjectKey(sys::kKeyShift, false);
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_TRUE(gAlerts.empty()) << (gAlerts.empty() ? 0 : gAlerts[0]);
        EXPECT_EQ(Aux(), "apple\rglorp\rvrrk\rzorbly\r") << "Add's word, the current one and those not visited";
        // All found now: Suspect 0, and the command ends after OK.
        AdjustMenus(0);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCheckStory, 0);
    });
    steps.push_back([] { CountsThenOk("5", "4", "0"); });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_TRUE(gAlerts.empty());
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SpellingDialogsTest, WithEditAuxiliaryUnavailableShiftAltCloseReportsNoAuxiliary) {
    std::vector<std::function<void()>> steps;
    TypeThenCommand(steps, "Zorbly glorp", 0, 0, "apple\r");
    steps.push_back([] {
        EnableMenuEntry(GetMainMenuBar(), 803, false);  // Utilities > Edit Auxiliary greyed
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCheckStory, 0);
    });
    steps.push_back([] { CountsThenOk("2", "2", "2"); });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_FALSE(Enabled(dialog, kSpellItemAdd)) << "words cannot be added";
        sys::InjectKey(sys::kKeyShift, true);
        sys::InjectKey(sys::kKeyMenu, true);
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        sys::SendWindowMessage(dialog, sys::kMessageCommand, sys::MakeLong(kSpellItemClose, sys::kButtonClicked),
                               static_cast<sys::LParam>(sys::GetDialogItem(dialog, kSpellItemClose)));
        sys::InjectKey(sys::kKeyMenu, false);
        sys::InjectKey(sys::kKeyShift, false);
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(gAlerts, std::vector<std::int16_t>{kSpellMessageNoAuxiliary});
        EXPECT_EQ(Aux(), "apple\r");
        AdjustMenus(0);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SpellingDialogsTest, AWordWithARightQuoteIsAddedWithAnApostrophe) {
    std::vector<std::function<void()>> steps;
    TypeThenCommand(steps, "Zorblys saw", 0, 0, "apple\r");
    steps.push_back([] {
        ASSERT_EQ(InsertStoryText(6, 1, "\x92"), 0);  // "Zorbly's saw" with a right single quote
        AdjustMenus(0);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCheckStory, 0);
    });
    steps.push_back([] { CountsThenOk("2", "2", "1"); });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemSuspect), "Zorbly\x92s") << "as the text has it";
        EXPECT_TRUE(Enabled(dialog, kSpellItemAdd)) << "letters and a right single quote";
        sys::InjectKeyStroke('A', 4);
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_TRUE(gAlerts.empty());
        EXPECT_EQ(Aux(), "apple\rzorbly's\r");
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SpellingDialogsTest, PlainCloseAddsOnlyTheWordsAdded) {
    std::vector<std::function<void()>> steps;
    TypeThenCommand(steps, "Zorbly glorp vrrk", 0, kCommandCheckStory, "apple\r");
    steps.push_back([] { CountsThenOk("3", "3", "3"); });
    steps.push_back([] { sys::InjectKeyStroke('S', 4); });  // Skip Zorbly
    steps.push_back([] { sys::InjectKeyStroke('A', 4); });  // Add glorp
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemSuspect), "vrrk");
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(Aux(), "apple\rglorp\r");
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SpellingDialogsTest, ClosingByTheSystemMenuAddsOnlyTheWordsAdded) {
    std::vector<std::function<void()>> steps;
    TypeThenCommand(steps, "Zorbly glorp vrrk", 0, kCommandCheckStory, "apple\r");
    steps.push_back([] { CountsThenOk("3", "3", "3"); });
    steps.push_back([] { sys::InjectKeyStroke('A', 4); });  // Add Zorbly
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemSuspect), "glorp");
        sys::PostWindowMessage(dialog, sys::kMessageClose, 0, 0);
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(Aux(), "apple\rzorbly\r") << "not the words still to be visited";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SpellingDialogsTest, AWordHoldingADigitCannotBeAddedAndAPressOnTheWordTakesIt) {
    std::vector<std::function<void()>> steps;
    TypeThenCommand(steps, "glorpx saw", 0, 0, "apple\r");
    steps.push_back([this] {
        ASSERT_EQ(InsertStoryText(5, 1, "3"), 0);  // "glorp3x saw"
        AdjustMenus(0);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCheckStory, 0);
    });
    steps.push_back([] { CountsThenOk("3", "3", "1"); });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemSuspect), "glorp3x");
        EXPECT_FALSE(Enabled(dialog, kSpellItemAdd)) << "a digit in the word as the text has it";
        IntoField(dialog);
        Type("xy");
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_TRUE(Enabled(dialog, kSpellItemReplace));
        // A press on the suspect word puts the word back into the field, selected.
        const sys::Rect r = sys::GetWindowRect(sys::GetDialogItem(dialog, kSpellItemSuspect));
        Press({r.left + 4, (r.top + r.bottom) / 2});
    });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemField), "glorp3x");
        EXPECT_FALSE(Enabled(dialog, kSpellItemReplace));
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([this] {
        EXPECT_EQ(Aux(), "apple\r") << "plain Close adds nothing";
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SpellingDialogsTest, CheckDocumentInMasterViewChecksTheMasters) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_EQ(SetMasterPageView(1, true), 0);
        TextBoxRecord* box = NextStoryBox(nullptr);
        ASSERT_NE(box, nullptr) << "the master's automatic text box";
        CurrentTextBox = box;
        ASSERT_EQ(InsertStoryText(0, 6, "Zorbly"), 0);
        CurrentTextBox = nullptr;
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCheckDocument, 0);
    });
    steps.push_back([] { CountsThenOk("1", "1", "1"); });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetWindowText(dialog), "Check Masters");
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemSuspect), "Zorbly");
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, OutputPath("check_masters.png")));
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(CurrentItem, nullptr) << "the item current before the command";
        SetMasterPageView(0, true);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

TEST_F(SpellingDialogsTest, CheckMastersShowsTheMasterOfTheSuspectWord) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_EQ(SetMasterPageView(1, true), 0);
        ASSERT_TRUE(DuplicateMaster(1, 2));
        ASSERT_GE(CountViewSpreads(), 2);
        TextBoxRecord* other = nullptr;
        for (TextBoxRecord* box = NextStoryBox(nullptr); box; box = NextStoryBox(box))
            if (SpreadAt(box->spread) != GetSpreadByIndex(1)) other = box;
        ASSERT_NE(other, nullptr) << "a story on the second master";
        CurrentTextBox = other;
        ASSERT_EQ(InsertStoryText(0, 6, "Zorbly"), 0);
        CurrentTextBox = nullptr;
        ASSERT_EQ(CurrentDocument->shownMasterPage, 1);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCheckDocument, 0);
    });
    steps.push_back([] { CountsThenOk("1", "1", "1"); });
    steps.push_back([] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemSuspect), "Zorbly");
        ASSERT_NE(CurrentTextBox, nullptr);
        EXPECT_EQ(GetSpreadByIndex(static_cast<std::int16_t>(CurrentDocument->shownMasterPage)),
                  SpreadAt(CurrentTextBox->spread)) << "the view shows the master of the word";
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        SetMasterPageView(0, true);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The screen pixel of a point (points from the first page's top-left corner).
sys::Point OnFirstPage(int h, int v) {
    EXPECT_TRUE(UseCurrentDocumentPort());
    SetSpreadOrigin(1);
    const FixedRect page = GetPageEntry(GetSpreadByIndex(1), 0)->rect;
    const FixedPoint p = ScalePointToView(page.top + IntToFixed(v), page.left + IntToFixed(h));
    ShortPoint q{static_cast<std::int16_t>(FixedRoundToInt(p.h)), static_cast<std::int16_t>(FixedRoundToInt(p.v))};
    PortPointToScreen(&q);
    ResetViewOrigin();
    return {q.h, q.v};
}

TEST_F(SpellingDialogsTest, CheckDocumentWalksOnIntoTheNextStoryAfterALongerReplacement) {
    std::vector<std::function<void()>> steps;
    TextBoxRecord* second = nullptr;
    // The drawn box comes first in the walk, the automatic box after it.
    TypeThenCommand(steps, "vrrk and glorp", 0, 0);
    steps.push_back([] {
        DispatchMenuCommand(704);  // View > Actual Size
        SetCurrentTool(4, 0);      // the rectangular text box tool
        const sys::Point from = OnFirstPage(300, 400), to = OnFirstPage(500, 460);
        sys::InjectMouseMove(from);
        sys::InjectMouseButton(sys::MouseButton::kLeft, true, from);
        sys::InjectMouseMove({from.x + 10, from.y + 5});
        sys::InjectMouseMove(to);
        sys::InjectMouseButton(sys::MouseButton::kLeft, false, to);
    });
    steps.push_back([this, &second] {
        second = AsTextBox(CurrentItem);
        ASSERT_NE(second, nullptr);
        ASSERT_NE(second, box_);
        CurrentTextBox = second;
        ASSERT_EQ(InsertStoryText(0, 16, "Zorbly saw glorp"), 0);
        SetCurrentItem(reinterpret_cast<ItemRecord*>(box_));
        CurrentTextBox = box_;
        CurrentTool = kToolContent;
        ASSERT_EQ(NextStoryBox(nullptr), second);
        ASSERT_EQ(NextStoryBox(second), box_);
        sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandCheckDocument, 0);
    });
    steps.push_back([] { CountsThenOk("6", "5", "3"); });
    steps.push_back([] { sys::InjectKeyStroke('S', 4); });  // Skip Zorbly
    steps.push_back([&second] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemSuspect), "glorp");
        EXPECT_EQ(sys::GetDialogItemText(dialog, kStoryItemInstances), "2") << "one in each story";
        EXPECT_EQ(CurrentTextBox, second);
        IntoField(dialog);
        Type("glowing");
    });
    steps.push_back([] { sys::InjectKeyStroke('R', 4); });  // Alt+R: Replace
    steps.push_back([this, &second] {
        const sys::WindowHandle dialog = sys::GetActiveWindow();
        ASSERT_TRUE(sys::IsDialogWindow(dialog));
        EXPECT_EQ(StoryText(second->content), "Zorbly saw glowing");
        EXPECT_EQ(StoryText(box_->content), "vrrk and glowing");
        EXPECT_EQ(sys::GetDialogItemText(dialog, kSpellItemSuspect), "vrrk");
        EXPECT_EQ(CurrentTextBox, box_) << "the walk moved on into the next story";
        const StoryRecord* story = DerefStory(box_->content);
        EXPECT_EQ(story->selectionStart, 0);
        EXPECT_EQ(story->selectionEnd, 4) << "the word selected at its place in its own story";
        const StoryRecord* left = DerefStory(second->content);
        EXPECT_EQ(left->selectionStart, left->selectionEnd) << "the story left behind: a caret";
        sys::InjectKeyStroke(sys::kKeyEscape);
    });
    steps.push_back([this] {
        EXPECT_FALSE(sys::IsDialogWindow(sys::GetActiveWindow()));
        EXPECT_EQ(CurrentItem, reinterpret_cast<ItemRecord*>(box_)) << "the item current before the command";
        EXPECT_TRUE(gAlerts.empty());
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

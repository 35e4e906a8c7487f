// Typing undone in the real program: a long run typed at the start of a
// story and taken back by Edit > Undo Typing leaves the story's lines where
// they stood before it, from the top of the first column, on the screen
// too; Redo brings the run back. The screens are kept beside the test
// output.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/undo_state.h"
#include "files/document_opening.h"
#include "files/document_saving.h"
#include "model/document.h"
#include "model/item_operations.h"
#include "model/selection.h"
#include "scripted_program.h"
#include "shell/command_dispatch.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "text/composed_lines.h"
#include "text/composition_records.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text_steps.h"
#include "ui/alert_answers.h"
#include "ui/file_dialogs.h"
#include "ui/menu_utilities.h"

namespace e2e {
namespace {

std::string OutputPath(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "typing_undo";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

struct LinePlace {
    std::int32_t start;
    Fixed top;
    bool operator==(const LinePlace&) const = default;
};
// The text lines of the box: where each starts and its top.
std::vector<LinePlace> TextLines(TextBoxRecord* box) {
    std::vector<LinePlace> lines;
    const LineRecord* table = GetBoxLines(box);
    for (int i = 0; table && i < box->lineCount; i++)
        if (!IsLineSentinel(table[i].kind)) lines.push_back({table[i].start, table[i].top});
    return lines;
}

std::vector<std::string> gAlerts;
std::int16_t RecordAlert(const AlertQuestion& question) {
    gAlerts.emplace_back(question.text ? question.text : "");
    return 1;
}

class TypingUndoTest : public ScriptedProgramTest {
protected:
    void SetUp() override {
        ScriptedProgramTest::SetUp();
        gAlerts.clear();
        previous_ = SetAlertAnswerHook(RecordAlert);
    }
    void TearDown() override {
        SetAlertAnswerHook(previous_);
        ScriptedProgramTest::TearDown();
    }
    AlertAnswerHook previous_ = nullptr;
};

TEST_F(TypingUndoTest, UndoingALongRunTypedAtTheStartLeavesTheLinesWhereTheyWere) {
    const std::string body = "The body text of the flyer runs here. It fills a few lines.\rA second paragraph.";
    std::string run;
    while (run.size() < 300) run += "typed at the start ";
    run.resize(300);
    static TextBoxRecord* box = nullptr;
    static std::vector<LinePlace> before;
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] { PressIntoAutomaticBox(&box); });
    steps.push_back([&] { TypeKeys(body); });
    steps.push_back([] {
        SetStorySelection(box->content, 0, 0);
        before = TextLines(box);
        ASSERT_GE(before.size(), 2u);
    });
    steps.push_back([&] { TypeKeys(run); });
    steps.push_back([&] {
        ASSERT_EQ(StoryText(box->content), run + body);
        AdjustMenus(0);
        EXPECT_EQ(sys::GetMenuString(GetMainMenuBar(), kCommandUndo, 0), "&Undo Typing\bCtrl+Z");
        DispatchMenuCommand(kCommandUndo);
    });
    steps.push_back([&] {
        EXPECT_EQ(StoryText(box->content), body);
        EXPECT_EQ(TextLines(box), before) << "the lines stand where they stood before the typing";
        sys::UpdateWindow(GetActiveDocumentWindow());
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("undone.png")));
        AdjustMenus(0);
        DispatchMenuCommand(kCommandUndo);
    });
    steps.push_back([&] {
        EXPECT_EQ(StoryText(box->content), run + body) << "redone";
        ASSERT_FALSE(TextLines(box).empty());
        EXPECT_EQ(TextLines(box)[0], before[0]);
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

// The two-column document typed into, undone and saved opens again without
// an alert: nothing in it was composed with other fonts.
TEST_F(TypingUndoTest, ADocumentTypedIntoAndUndoneOpensAgainWithoutAnAlert) {
    const std::filesystem::path path = root / "flyer.zvd";
    static TextBoxRecord* box = nullptr;
    std::string body;
    while (body.size() < 9000) body += "Body text of the flyer, in two columns of the first page. ";
    std::string run;
    while (run.size() < 300) run += "typed at the start ";
    run.resize(300);
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps, [](sys::WindowHandle dialog) { sys::SetDialogItemText(dialog, 12, "2"); });
    steps.push_back([] { PressIntoAutomaticBox(&box); });
    steps.push_back([&] {
        InsertStoryText(0, static_cast<std::int32_t>(body.size()), body.c_str());
        ReflowChangedText(0);
        SetStorySelection(box->content, 0, 0);
        TypeKeys(run);
    });
    steps.push_back([&] {
        ASSERT_EQ(StoryText(box->content), run + body);
        AdjustMenus(0);
        DispatchMenuCommand(kCommandUndo);
    });
    steps.push_back([&] {
        EXPECT_EQ(StoryText(box->content), body);
        ASSERT_EQ(SaveDocumentToPath(path.string()), 0);
        sys::SendWindowMessage(GetActiveDocumentWindow(), sys::kMessageClose, 0, 0);
    });
    steps.push_back([&] {
        FileDialogReply reply{};
        ASSERT_TRUE(FillFileDialogReply(&reply, path.c_str(), nullptr));
        ASSERT_EQ(OpenDocumentWindow(reply, 2), 0);
    });
    steps.push_back([] { EXPECT_NE(GetActiveDocumentWindow(), 0u); });
    steps.push_back([] {
        sys::UpdateWindow(GetActiveDocumentWindow());
        EXPECT_TRUE(sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("reopened.png")));
    });
    RunScript(std::move(steps));
    EXPECT_EQ(gAlerts, std::vector<std::string>{});
}

}  // namespace
}  // namespace e2e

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
#include "model/document.h"
#include "model/item_operations.h"
#include "model/selection.h"
#include "scripted_program.h"
#include "shell/command_dispatch.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "text/composed_lines.h"
#include "text/composition_records.h"
#include "text/story.h"
#include "text_steps.h"
#include "ui/menu_utilities.h"

namespace e2e {
namespace {

std::string OutputPath(const std::string& name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "typing_undo";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

std::string StoryText(Handle story) {
    std::string text(static_cast<std::size_t>(GetStoryLength(story)), '\0');
    ReadStoryText(story, 0, static_cast<std::int32_t>(text.size()), text.data());
    return text;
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

using TypingUndoTest = ScriptedProgramTest;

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

}  // namespace
}  // namespace e2e

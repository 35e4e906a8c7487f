// Style > Text to Box in the real program: a word typed into the automatic
// text box, selected with a double click and chosen from the menu, becomes
// a picture box of its glyph outlines below the line; screenshots of the
// steps are kept for a person to look at.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editing/current_tool.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/item.h"
#include "model/selection.h"
#include "page_points.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "shell/model_services_shell.h"
#include "shell/style_commands.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "text/composed_lines.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/text_drawing.h"

namespace e2e {
namespace {

constexpr int kShift = 1;

std::string OutputPath(const char* name) {
    const std::filesystem::path folder = std::filesystem::path(VENNAR_TEST_OUTPUT_DIR) / "text_to_box";
    std::filesystem::create_directories(folder);
    return (folder / name).string();
}

sys::Point ScreenOfOffset(TextBoxRecord* box, std::int32_t offset) {
    std::int32_t line = 0;
    Fixed h = 0;
    TextBoxRecord* found = LocateTextLine(box, offset, false, &line, &h);
    EXPECT_NE(found, nullptr);
    if (!found) return {0, 0};
    TextColumns columns{};
    SetupTextColumns(found, &columns);
    const LineRecord& r = GetBoxLines(found)[line];
    return ScreenOfPage(found, {columns.frame.top + r.baseline - IntToFixed(3), columns.frame.left + h + IntToFixed(2)});
}

void Press(sys::Point at) {
    sys::InjectMouseMove(at);
    sys::InjectMouseButton(sys::MouseButton::kLeft, true, at);
    sys::InjectMouseButton(sys::MouseButton::kLeft, false, at);
}

void TypeKeys(const std::string& text) {
    sys::SetFocusWindow(GetActiveDocumentWindow());
    for (char c : text) {
        if (std::islower(static_cast<unsigned char>(c))) sys::InjectKeyStroke(std::toupper(c));
        else if (std::isupper(static_cast<unsigned char>(c))) sys::InjectKeyStroke(c, kShift);
        else if (c == ' ') sys::InjectKeyStroke(sys::kKeySpace);
    }
}

// As the user chooses it: the menus are adjusted as they open, then the command runs.
void Command(std::uint16_t id) {
    sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
    sys::SendWindowMessage(GetFrameWindow(), sys::kMessageCommand, id, 0);
}

class TextToBoxE2eTest : public ScriptedProgramTest {};

TEST_F(TextToBoxE2eTest, ASelectedWordBecomesABoxOfItsOutlines) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    TextBoxRecord* box = nullptr;
    steps.push_back([&] {
        box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        CurrentTool = kToolContent;
        const FixedRect& r = box->geometry.box;
        Press(ScreenOfPage(box, {r.top + IntToFixed(20), r.left + IntToFixed(20)}));
    });
    steps.push_back([&] {
        ASSERT_EQ(CurrentTextBox, box);
        TypeKeys("Hello world");
    });
    steps.push_back([&] {
        const sys::Point word = ScreenOfOffset(box, 1);
        Press(word);
        Press(word);
    });
    steps.push_back([&] {
        const StoryRecord* s = DerefStory(box->content);
        ASSERT_EQ(s->selectionStart, 0);
        ASSERT_EQ(s->selectionEnd, 5) << "the word";
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("word_selected.png"));
        Command(kCommandTextToBox);
    });
    steps.push_back([&] {
        ItemRecord* made = CurrentItem;
        ASSERT_NE(made, nullptr);
        ASSERT_NE(made, box);
        EXPECT_EQ(made->kind, kItemPictureBox);
        EXPECT_EQ(made->shape, kShapePathBox);
        // Five letters: H, e, l, l and o with its counter, and e's counter.
        EXPECT_GE(PathData(made->geometry.path)->subPathCount, 7);
        const StoryRecord* s = DerefStory(box->content);
        EXPECT_EQ(s->selectionEnd, 5) << "the word stays selected";
        sys::SaveWindowAsPng(GetFrameWindow(), OutputPath("converted.png"));
        CurrentDocument->changeFlags = 0;
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

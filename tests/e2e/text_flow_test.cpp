// The real program on the headless backend: text put into a new document's
// automatic text box flows on through pages added at the end of its chain.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editing/edit_commands.h"
#include "model/document.h"
#include "model/item_list.h"
#include "model/item_operations.h"
#include "model/selection.h"
#include "model/spread.h"
#include "page_points.h"
#include "scripted_program.h"
#include "shell/frame_window.h"
#include "system/clipboard/clipboard.h"
#include "system/window/window.h"
#include "text/composed_lines.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text_steps.h"
#include "ui/field_edit_commands.h"

namespace e2e {
namespace {

class TextFlowProgramTest : public ScriptedProgramTest {};

// As the user chooses it: the menus are adjusted as they open, then the command runs.
void Command(std::uint16_t id) {
    sys::SendWindowMessage(GetFrameWindow(), sys::kMessageInitMenu, 0, 0);
    sys::SendWindowMessage(GetFrameWindow(), sys::kMessageCommand, id, 0);
}

// Forty pages of text copied from another program are pasted into the
// automatic text box, and a closing sentence is typed after them: pages
// are added until the last box ends the story.
TEST_F(TextFlowProgramTest, FortyPagesOfTextAddPagesUntilTheLastBoxEndsTheStory) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    static TextBoxRecord* box = nullptr;
    static std::int32_t pasted = 0;
    steps.push_back([] {
        ASSERT_NE(CurrentDocument, nullptr);
        EXPECT_EQ(CurrentDocument->settings.autoPageInsertion, 1) << "Auto Page Insertion: End of Story";
        PressIntoAutomaticBox(&box);
    });
    steps.push_back([] {
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(CurrentTextBox, box) << "the press put the caret in the automatic box";
        std::string text;
        for (int paragraph = 0; text.size() < 50u * 60 * 90; ++paragraph) {
            for (int word = 0; word < 120; ++word) text += "lorem ipsum ";
            text += "\r\n";
        }
        ASSERT_TRUE(sys::OpenClipboard(0));
        sys::EmptyClipboard();
        sys::SetClipboardData(sys::kClipboardText, text.c_str(), text.size() + 1);
        sys::CloseClipboard();
        Command(kCommandPaste);
        pasted = GetStoryLength(box->content);
        EXPECT_GT(pasted, 50 * 60 * 80) << "the copied text is in the story";
        TypeKeys("The end.");
    });
    steps.push_back([] {
        ReflowChangedText(1);
        EXPECT_EQ(GetStoryLength(box->content), pasted + 8) << "the typed sentence follows the pasted text";
        EXPECT_GE(GetLastPageNumber(), 40);
        TextBoxRecord* last = box;
        std::int32_t boxes = 1;
        while (last->nextBox != kNoItem) {
            EXPECT_EQ(GetBoxLines(last)[last->lineCount - 1].kind, kLineBoxEnd);
            last = TextBoxAt(last->nextBox);
            ++boxes;
        }
        EXPECT_EQ(boxes, GetLastPageNumber()) << "one automatic box a page";
        ASSERT_GT(last->lineCount, 0);
        const LineRecord& end = GetBoxLines(last)[last->lineCount - 1];
        EXPECT_EQ(end.kind, kLineStoryEnd);
        EXPECT_EQ(end.start + last->firstCharOffset, GetStoryLength(box->content));
        std::string tail(8, '\0');
        ReadStoryText(box->content, GetStoryLength(box->content) - 8, 8, tail.data());
        EXPECT_EQ(tail, "The end.");
        EXPECT_GT(last->lineCount, 1) << "the last page holds text";
        CurrentTextBox = nullptr;
        CurrentDocument->changeFlags = 0;  // closed at the end without a save prompt
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

// The real program on the headless backend: text put into a new document's
// automatic text box flows on through pages added at the end of its chain.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/item_list.h"
#include "model/spread.h"
#include "page_points.h"
#include "scripted_program.h"
#include "text/composed_lines.h"
#include "text/reflow.h"
#include "text/story.h"

namespace e2e {
namespace {

class TextFlowProgramTest : public ScriptedProgramTest {};

TEST_F(TextFlowProgramTest, FortyPagesOfTextAddPagesUntilTheLastBoxEndsTheStory) {
    std::vector<std::function<void()>> steps;
    NewDocumentSteps(steps);
    steps.push_back([] {
        ASSERT_NE(CurrentDocument, nullptr);
        EXPECT_EQ(CurrentDocument->settings.autoPageInsertion, 1) << "Auto Page Insertion: End of Story";
        TextBoxRecord* box = FirstAutomaticBox();
        ASSERT_NE(box, nullptr);
        // Lines of the composer in use until font measurement: about forty pages.
        std::string text;
        for (int paragraph = 0; text.size() < 40u * 60 * 90; ++paragraph) {
            for (int word = 0; word < 120; ++word) text += "lorem ipsum ";
            text += '\r';
        }
        CurrentTextBox = box;
        ASSERT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
        ReflowChangedText(1);
        EXPECT_GE(GetLastPageNumber(), 30);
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
        EXPECT_EQ(end.start + last->firstCharOffset, static_cast<std::int32_t>(text.size()));
        EXPECT_GT(last->lineCount, 1) << "the last page holds text";
        CurrentTextBox = nullptr;
        CurrentDocument->changeFlags = 0;  // closed at the end without a save prompt
    });
    RunScript(std::move(steps));
}

}  // namespace
}  // namespace e2e

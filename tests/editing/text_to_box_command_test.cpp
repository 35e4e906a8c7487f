// Style > Text to Box through the dispatcher on composed text: the refusals
// and their alerts, the caution for styles outlines cannot show, the new
// box below the line, and the anchored box that Undo takes back out of the
// text and Redo puts in again.
#include "editing/text_to_box_command.h"

#include <cstring>

#include "edit_fixture.h"
#include "editing/undo_state.h"
#include "geometry/paths/path_record.h"
#include "platform/font_table.h"
#include "shell/command_dispatch.h"
#include "shell/style_commands.h"
#include "text/composed_lines.h"
#include "text/special_text.h"
#include "text/text_attributes.h"
#include "text/text_chain.h"
#include "text/text_records.h"
#include "ui/pending_error.h"

namespace {

class TextToBoxCommandTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
        InstallUndoCommand();
        RegisterStyleCommands();
        answer_ = kAlertButtonOk;
        SetAlertAnswerHook([](const AlertQuestion& q) -> std::int16_t {
            Alerts().push_back(q.code != 0 ? q.code : q.alertId);
            return answer_;
        });
        EventModifiers = 0;
    }
    void TearDown() override {
        EventModifiers = 0;
        EditTest::TearDown();
    }
    TextBoxRecord* TextBox(const char* text, double top = 100, double height = 100) {
        TextBoxRecord* box = AddStoryBox(spread_, OnPage(100, top, 300, height));
        EXPECT_EQ(InsertStoryBytes(box->content, 0, text, static_cast<std::int32_t>(strlen(text))), 0);
        Compose(box);
        return box;
    }
    static void Compose(TextBoxRecord* box) { ComposeTextChain(box, 0, kNoChangeEnd, false, false); }
    void Select(TextBoxRecord* box, std::int32_t start, std::int32_t end) {
        SetCurrentItem(box);
        CurrentTextBox = box;
        CurrentTool = kToolContent;
        SetStorySelection(box->content, start, end);
    }
    static std::int16_t answer_;
};
std::int16_t TextToBoxCommandTest::answer_ = kAlertButtonOk;

TEST_F(TextToBoxCommandTest, SelectionsThatCannotBecomeOneBoxAlertAndChangeNothing) {
    TextBoxRecord* lines = TextBox("Hello world\rSecond line");
    TextBoxRecord* first = TextBox("Linked\rtext runs on", 250, 24);
    TextBoxRecord* second = TextBox("", 300, 100);
    ASSERT_TRUE(LinkTextBoxes(first, second));
    Compose(first);
    ASSERT_GT(second->lineCount, 0);
    TextBoxRecord* small = TextBox("Far too much text for so small a box to show all of it", 400, 16);
    struct Case {
        const char* name;
        TextBoxRecord* box;
        std::int32_t start, end;
        std::int16_t alert;
    } cases[] = {
        {"two lines", lines, 6, 15, 154},
        {"only spaces", lines, 5, 6, 159},
        {"two boxes", first, 0, 12, 155},
        {"the end in overflow text", small, 0, 50, 158},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Alerts().clear();
        Select(c.box, c.start, c.end);
        const std::size_t before = ItemsOf(spread_).size();
        DispatchMenuCommand(kCommandTextToBox);
        EXPECT_EQ(Alerts(), std::vector<std::int16_t>{c.alert});
        EXPECT_EQ(ItemsOf(spread_).size(), before);
        EXPECT_EQ(CurrentItem, c.box);
    }
}

TEST_F(TextToBoxCommandTest, TheLineBecomesABoxBelowItUnlessTheCautionIsCancelled) {
    TextBoxRecord* box = TextBox("  Hello world");
    Select(box, 0, 7);  // the leading spaces are left out
    DispatchMenuCommand(kCommandTextToBox);
    EXPECT_TRUE(Alerts().empty());
    ItemRecord* made = CurrentItem;
    ASSERT_NE(made, box);
    ASSERT_EQ(made->kind, kItemPictureBox);
    EXPECT_EQ(made->shape, kShapePathBox);
    EXPECT_EQ(DerefStory(box->content)->selectionStart, 2);
    EXPECT_EQ(DerefStory(box->content)->selectionEnd, 7);
    FixedRect b;
    GetPathBounds(made->geometry.path, &b);
    const FixedRect text = Bounds(box);
    // Five letters of the box's text, moved down by the size of the type.
    EXPECT_GT(b.left, text.left);
    EXPECT_LT(b.right, text.left + Pt(100));
    EXPECT_GT(b.right - b.left, Pt(15));
    EXPECT_GT(b.bottom, text.top + Pt(12));
    EXPECT_EQ(UndoState.recorded, kUndoNothing);

    // Underlined text cannot be shown by outlines: asked first.
    Select(box, 8, 13);
    SetSelectionCharAttribute(2, kStyleUnderline);
    Compose(box);
    const std::size_t before = ItemsOf(spread_).size();
    Alerts().clear();
    answer_ = kAlertButtonCancel;
    DispatchMenuCommand(kCommandTextToBox);
    EXPECT_EQ(Alerts(), std::vector<std::int16_t>{513});
    EXPECT_EQ(ItemsOf(spread_).size(), before) << "cancelling makes no box";
    EXPECT_EQ(CurrentItem, box);
    Alerts().clear();
    answer_ = kAlertButtonOk;
    DispatchMenuCommand(kCommandTextToBox);
    EXPECT_EQ(Alerts(), std::vector<std::int16_t>{513});
    EXPECT_EQ(ItemsOf(spread_).size(), before + 1);
}

TEST_F(TextToBoxCommandTest, AnAnchoredBoxTakesTheTextsPlaceUntilUndoAndComesBackWithRedo) {
    TextBoxRecord* box = TextBox("one Hello two");
    Select(box, 4, 9);
    EventModifiers = kModifierAlt;
    DispatchMenuCommand(kCommandTextToBox);
    EventModifiers = 0;
    EXPECT_TRUE(Alerts().empty());
    auto anchored = [&]() -> ItemRecord* {
        const std::string text = Text(box->content);
        const std::size_t at = text.find('\x04');
        return at == std::string::npos ? nullptr
                                       : FindStoryAnchoredItem(box->content, static_cast<std::int32_t>(at));
    };
    ItemRecord* item = anchored();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kind, kItemPictureBox);
    EXPECT_EQ(Text(box->content).substr(0, 4), "one ");
    EXPECT_EQ(Text(box->content).find("Hello"), std::string::npos);
    EXPECT_EQ(UndoState.recorded, kUndoTextToBox);
    EXPECT_EQ(box->anchoredCount, 1);

    DispatchMenuCommand(kCommandUndo);
    EXPECT_EQ(Text(box->content), "one Hello two");
    EXPECT_EQ(anchored(), nullptr);
    EXPECT_EQ(box->anchoredCount, 0);
    EXPECT_EQ(ItemsOf(spread_).size(), 1u) << "the box is gone";

    DispatchMenuCommand(kCommandUndo);  // Redo
    ASSERT_NE(anchored(), nullptr);
    EXPECT_EQ(Text(box->content).find("Hello"), std::string::npos);
    EXPECT_EQ(UndoState.recorded, kUndoTextToBox);
    ExpectConsistent();
}

}  // namespace

// Edit > Cut, Copy, Paste and Delete through the dispatcher: items through
// the item clipboard, text through the text clipboard and the desktop's,
// a module item's content kept for Undo, and the refusals that change
// nothing.
#include "editing/edit_commands.h"

#include "edit_fixture.h"
#include "editing/seam_edit_clip.h"
#include "editing/thin_paths.h"
#include "geometry/items/item_caches.h"
#include "geometry/paths/path_record.h"
#include "pictures/picture_box.h"
#include "model/item_operations.h"
#include "shell/command_dispatch.h"
#include "ui/pending_error.h"
#include "text/anchored_items.h"

namespace {

class EditCommandsTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        InstallUndoCommand();
        InstallEditCommands();
    }
    TextBoxRecord* TextBox(const char* text) {
        TextBoxRecord* box = AddStoryBox(spread_, OnPage(100, 100, 200, 100));
        EXPECT_EQ(InsertStoryBytes(box->content, 0, text, static_cast<std::int32_t>(strlen(text))), 0);
        SetCurrentItem(box);
        CurrentTextBox = box;
        CurrentTool = kToolContent;
        return box;
    }
    static void Select(TextBoxRecord* box, std::int32_t start, std::int32_t end) { SetStorySelection(box->content, start, end); }
};

TEST_F(EditCommandsTest, CutThenPasteMovesTheBoxToTheMiddleOfTheSpreadAndLeavesNoUndo) {
    ItemRecord* box = Box(20, 30, 40, 30);
    SetCurrentItem(box);
    DispatchMenuCommand(kCommandCut);
    EXPECT_EQ(ItemsOf(spread_).size(), 0u);
    EXPECT_EQ(UndoState.recorded, kUndoItemDeletion);
    EXPECT_EQ(GetClipboardKind(), kClipboardItems);

    DispatchMenuCommand(kCommandPaste);
    ASSERT_EQ(ItemsOf(spread_).size(), 1u);
    ItemRecord* pasted = ItemsOf(spread_).front();
    EXPECT_EQ(CurrentItem, pasted);
    const FixedRect r = Bounds(pasted), area = spread_->geometry.box;
    EXPECT_NEAR(r.left + r.right, area.left + area.right, 2);
    EXPECT_NEAR(r.top + r.bottom, area.top + area.bottom, 2);
    EXPECT_EQ(r.right - r.left, Pt(40));
    EXPECT_EQ(UndoState.recorded, kUndoNothing) << "Can't Undo after an item paste";
    ExpectConsistent();
}

TEST_F(EditCommandsTest, CopyItemsKeepsTheItemAndCopyWithTheContentToolEmptiesTheItemClipboard) {
    ItemRecord* box = Box(20, 30, 40, 30);
    SetCurrentItem(box);
    DispatchMenuCommand(kCommandCopyItems);
    EXPECT_EQ(ItemsOf(spread_).size(), 1u);
    ASSERT_NE(GetScratchSpreadItem(kClipboardDocumentSlot, kItemClipboardSpread), nullptr);

    TextBoxRecord* text = TextBox("alpha beta");
    Select(text, 0, 5);
    DispatchMenuCommand(kCommandCopy);
    EXPECT_EQ(Text(text->content), "alpha beta");
    EXPECT_EQ(GetClipboardKind(), kClipboardText);
    EXPECT_EQ(SystemText(), "alpha");
    // Only the holder's text box is left in the item clipboard's spread.
    ItemRecord* held = GetScratchSpreadItem(kClipboardDocumentSlot, kItemClipboardSpread);
    EXPECT_TRUE(held == nullptr || held->kind == kItemTextBox);
}

TEST_F(EditCommandsTest, TextGoesToTheDesktopAndComesBackFromIt) {
    TextBoxRecord* box = TextBox("one two three");
    Select(box, 4, 8);
    DispatchMenuCommand(kCommandCut);
    EXPECT_EQ(Text(box->content), "one three");
    EXPECT_EQ(UndoState.recorded, kUndoCut);
    EXPECT_EQ(SystemText(), "two ");
    EXPECT_EQ(GetClipboardKind(), kClipboardText);

    // Another program's copy replaces the program's own text.
    PutSystemText("desktop\nline");
    AdjustMenus(0);
    EXPECT_EQ(ClipboardKind, kClipboardNothing);
    EXPECT_EQ(UndoState.recorded, kUndoNothing) << "the Cut's undo needs the clipboard it lost";
    Select(box, 0, 0);
    DispatchMenuCommand(kCommandPaste);
    EXPECT_EQ(Text(box->content), "desktop\rlineone three");
    EXPECT_EQ(UndoState.recorded, kUndoPaste);
}

TEST_F(EditCommandsTest, LongTextReachesTheSystemClipboardCutAtItsLimit) {
    std::string text(kMostClipboardText + 10, 'x');
    TextBoxRecord* box = TextBox(text.c_str());
    Select(box, 0, static_cast<std::int32_t>(text.size()));
    DispatchMenuCommand(kCommandCopy);
    EXPECT_EQ(SystemText().size(), static_cast<std::size_t>(kMostClipboardText));
}

TEST_F(EditCommandsTest, CopyAfterACutDropsTheCutsUndo) {
    TextBoxRecord* box = TextBox("one two");
    Select(box, 0, 3);
    DispatchMenuCommand(kCommandCut);
    ASSERT_EQ(UndoState.recorded, kUndoCut);
    Select(box, 0, 2);
    DispatchMenuCommand(kCommandCopy);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
}

TEST_F(EditCommandsTest, CuttingAModuleItemsContentKeepsItForUndo) {
    ItemRecord* item = AddBox(spread_, kItemModule, OnPage(20, 20, 40, 40));
    const Handle content = AllocateHandleClear(16);
    item->content = content;
    SetCurrentItem(item);
    CurrentTool = kToolContent;
    CutCommand();
    EXPECT_EQ(UndoState.recorded, kUndoCut);
    EXPECT_EQ(UndoState.contentSlots[0], content);
    EXPECT_EQ(GetHandleSize(content), 16) << "the content lives on in the undo state";
    EXPECT_EQ(item->content, kNoHandle);
    EXPECT_EQ(ItemsOf(spread_).size(), 1u) << "the item stays";
}

TEST_F(EditCommandsTest, AnchoringRefusalsChangeNothing) {
    struct Case {
        const char* name;
        bool group;
        bool anchoredTarget;
        std::int16_t message;
    };
    for (const Case c : {Case{"several items", true, false, kMessageCannotAnchor},
                         Case{"an anchored box", false, true, kMessageNestedAnchor}}) {
        SCOPED_TRACE(c.name);
        CurrentTool = kToolItem;
        ItemRecord* a = Box(20, 20, 20, 20);
        ItemRecord* b = Box(50, 20, 20, 20);
        ItemRecord* copied = a;
        if (c.group) copied = MakePermanentGroup(spread_, {a, b});
        SetCurrentItem(copied);
        DispatchMenuCommand(kCommandCopyItems);
        TextBoxRecord* box = TextBox("text");
        if (c.anchoredTarget) box->anchorId = 1;
        Select(box, 2, 2);
        Alerts().clear();
        DispatchMenuCommand(kCommandPaste);
        box->anchorId = 0;
        EXPECT_EQ(Alerts(), std::vector<std::int16_t>{c.message});
        EXPECT_EQ(Text(box->content), "text");
        EXPECT_EQ(UndoState.recorded, kUndoNothing);
    }
}

TEST_F(EditCommandsTest, DeletingAPictureWithItsOwnRunaroundAsksFirstAndCancelChangesNothing) {
    auto* box = AsPictureBox(AddBox(spread_, kItemPictureBox, OnPage(20, 20, 80, 80)));
    box->runaroundType = 3;
    box->runaroundBytes[0] = 1;
    box->runaroundPath = AllocateHandleClear(8);
    box->content = AllocateHandleClear(64);
    SetCurrentItem(box);
    CurrentTool = kToolContent;
    static std::vector<std::int16_t> asked;
    asked.clear();
    const AlertAnswerHook previous = SetAlertAnswerHook([](const AlertQuestion& q) -> std::int16_t {
        asked.push_back(q.alertId);
        return 2;
    });
    EXPECT_EQ(DeleteCommand(), kMessageUserCancelled);
    SetAlertAnswerHook(previous);
    EXPECT_EQ(asked, std::vector<std::int16_t>{kAlertDeleteRunaround});
    EXPECT_NE(box->content, kNoHandle);
    EXPECT_EQ(box->runaroundType, 3);
}

TEST_F(EditCommandsTest, AnsweringNoKeepsThePicturesRunaroundWhereItWasAsTheBoxsOwn) {
    auto* box = AsPictureBox(AddBox(spread_, kItemPictureBox, OnPage(20, 20, 80, 80)));
    box->content = AllocateHandleClear(64);
    SetPictureField(box, picture_fields::kOffsetH, Pt(7));
    SetPictureField(box, picture_fields::kOffsetV, Pt(3));
    box->runaroundType = 3;
    box->runaroundBytes[0] = 1;
    box->runaroundOutsets[0] = Pt(2);
    box->runaroundPath = NewRectPath({Pt(5), Pt(5), Pt(30), Pt(40)});
    InvalidateItemCaches(box, kChangeAll);
    FixedRect before;
    GetPathBoundsTransformed(&before, box->runaroundPath, GetPictureTransform(box));
    SetCurrentItem(box);
    CurrentTool = kToolContent;
    const AlertAnswerHook previous =
        SetAlertAnswerHook([](const AlertQuestion&) -> std::int16_t { return kAlertButtonNo; });
    EXPECT_EQ(DeleteCommand(), 0);
    SetAlertAnswerHook(previous);
    EXPECT_EQ(box->content, kNoHandle) << "the picture went";
    ASSERT_NE(box->runaroundPath, kNoHandle) << "the runaround stayed";
    EXPECT_EQ(box->runaroundType, 3);
    EXPECT_EQ(box->runaroundOutsets[0], Pt(2));
    EXPECT_EQ(UndoState.recorded, kUndoDeletion);
    FixedRect after;
    GetPathBoundsTransformed(&after, box->runaroundPath, GetPictureTransform(box));
    for (const auto& [was, is] : {std::pair{before.top, after.top}, std::pair{before.left, after.left},
                                  std::pair{before.bottom, after.bottom}, std::pair{before.right, after.right}})
        EXPECT_NEAR(is, was, 2) << "the path stands where it stood on the page";
}

}  // namespace

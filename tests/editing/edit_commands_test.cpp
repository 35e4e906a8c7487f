// Edit > Cut, Copy, Paste and Delete through the dispatcher: items through
// the item clipboard, text through the text clipboard and the desktop's,
// a module item's content kept for Undo, and the refusals that change
// nothing.
#include "editing/edit_commands.h"
#include "ui/field_edit_commands.h"

#include "colour/colour_entries.h"
#include "edit_fixture.h"
#include "editing/clipboard_document.h"
#include "editing/system_clipboard.h"
#include "geometry/paths/path_record.h"
#include "model/document.h"
#include "model/item_caches.h"
#include "model/item_operations.h"
#include "model/tagged_data.h"
#include "model/thin_paths.h"
#include "pictures/clipboard_pictures.h"
#include "pictures/ole/ole_commands.h"
#include "pictures/ole/ole_objects.h"
#include "pictures/picture_box.h"
#include "shell/command_dispatch.h"
#include "system/clipboard/clipboard.h"
#include "system/draw/draw.h"
#include "text/anchored_items.h"
#include "text/special_text.h"
#include "text/text_chain.h"
#include "text/composed_lines.h"
#include "ui/pending_error.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <tuple>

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

// The cut-items key cuts the box itself even with the content tool, which
// it leaves in force.
TEST_F(EditCommandsTest, CutItemsWithTheContentToolInATextBoxCutsTheBox) {
    TextBoxRecord* box = TextBox("some words");
    Select(box, 0, 4);
    DispatchMenuCommand(kCommandCutItems);
    EXPECT_EQ(ItemsOf(spread_).size(), 0u);
    EXPECT_EQ(GetClipboardKind(), kClipboardItems);
    EXPECT_EQ(UndoState.recorded, kUndoItemDeletion);
    EXPECT_EQ(CurrentTool, kToolContent);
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

// Cut, Delete and Paste of text leave the box composed when they return,
// not waiting for the next paint.
TEST_F(EditCommandsTest, TextCommandsComposeTheBoxBeforeTheyReturn) {
    for (std::int16_t command : {kCommandCut, kCommandDelete, kCommandPaste}) {
        TextBoxRecord* box = TextBox("one two three four");
        ComposeTextChain(box, 0, kNoChangeEnd, false, false);
        ASSERT_TRUE(box->compositionFlags & kLinesValid);
        if (command == kCommandPaste) {
            Select(box, 0, 4);
            DispatchMenuCommand(kCommandCopy);
            Select(box, 8, 8);
        } else {
            Select(box, 4, 8);
        }
        DispatchMenuCommand(command);
        EXPECT_TRUE(box->compositionFlags & kLinesValid) << command;
        EXPECT_NE(box->recomposeState, kStateChainStart) << command;
        EXPECT_NE(box->recomposeState, kStateCompose) << command;
    }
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

// The clipboard's item pasted with the Content tool into text: a copy is
// anchored where the selection stood, Undo takes it out and puts the
// replaced text back, Redo anchors a copy again.
TEST_F(EditCommandsTest, PastingAnItemIntoTextAnchorsACopyInPlaceOfTheSelection) {
    ItemRecord* original = Box(20, 20, 20, 20);
    SetCurrentItem(original);
    DispatchMenuCommand(kCommandCopyItems);
    TextBoxRecord* box = TextBox("text");
    const Handle story = box->content;
    for (const auto& [start, end, kept] : {std::tuple{1, 3, "tt"}, std::tuple{2, 2, "text"}}) {
        SCOPED_TRACE(std::string("selection ") + std::to_string(start) + "-" + std::to_string(end));
        Select(box, start, end);
        Alerts().clear();
        const std::size_t itemsBefore = ItemsOf(spread_).size();
        for (int round = 0; round < 2; round++) {
            if (round == 0) DispatchMenuCommand(kCommandPaste);
            else RedoLastOperation();
            EXPECT_TRUE(Alerts().empty()) << round;
            EXPECT_EQ(UndoState.recorded, kUndoPaste) << round;
            EXPECT_EQ(DerefStory(story)->length, static_cast<std::int32_t>(std::strlen(kept)) + 3) << round;
            const std::uint16_t id = GetAnchorIdAt(story, start);
            ASSERT_NE(id, 0) << "an anchor group at the insertion point, round " << round;
            ItemRecord* copy = FindAnchoredItemAt(story, start, box);
            ASSERT_NE(copy, nullptr) << round;
            EXPECT_NE(copy, original);
            EXPECT_EQ(copy->anchorId, id);
            EXPECT_EQ(copy->runaroundType, 1);
            EXPECT_EQ(copy->runaroundOutsets[0], Pt(1)) << "an item without runaround keeps the text 1 pt away";
            EXPECT_EQ(box->anchoredCount, 1) << round;
            EXPECT_EQ(FindAnchorOwnerBox(copy), box);
            EXPECT_EQ(ItemsOf(spread_).size(), itemsBefore + 1) << round;
            EXPECT_EQ(DerefStory(story)->selectionStart, start + 3) << "the caret follows the item";
            EXPECT_EQ(original->anchorId, 0) << "the clipboard's source stays where it was";
            ExpectConsistent();
            UndoLastOperation();
            EXPECT_EQ(Text(story), "text") << round;
            EXPECT_EQ(box->anchoredCount, 0) << round;
            EXPECT_EQ(ItemsOf(spread_).size(), itemsBefore) << round;
            EXPECT_EQ(UndoState.undone, kUndoPaste) << round;
            ExpectConsistent();
        }
        PrepareUndo(kUndoNothing);
    }
}

// The anchored copy's colours are the document's own, as an item pasted
// beside the text gets them: the clipboard numbers its colours after its
// own list.
TEST_F(EditCommandsTest, AnItemPastedIntoTextKeepsItsColoursByName) {
    DocumentRecord* doc = CurrentDocument;
    doc->colorList = BuildDefaultColorList();
    for (const char* n : {"Rust", "Moss", "Teal"}) SetColorName(doc->colorList, AddNewColor(doc->colorList), 0, n);
    const ColorId teal = FindColorByName(doc->colorList, "Teal", 0);
    ItemRecord* original = Box(20, 20, 20, 20);
    original->frameColor = teal;
    original->backgroundColor = teal;
    SetCurrentItem(original);
    DispatchMenuCommand(kCommandCopyItems);
    TextBoxRecord* box = TextBox("text");
    Select(box, 2, 2);
    DispatchMenuCommand(kCommandPaste);
    ItemRecord* copy = FindAnchoredItemAt(box->content, 2, box);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->frameColor, teal);
    EXPECT_EQ(copy->backgroundColor, teal);
    ExpectConsistent();
}

// An item with a runaround of its own keeps its outsets once anchored, none
// below 0; a document before version 10 keeps the first for every side.
TEST_F(EditCommandsTest, AnAnchoredPasteRunsTheTextAroundTheItemWithItsOwnOutsets) {
    struct Case {
        std::uint16_t version;
        Fixed expected[4];
    } cases[] = {{10, {0, Pt(3), Pt(4), Pt(5)}}, {9, {0, 0, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CurrentTool = kToolItem;
        ItemRecord* original = Box(20, 20, 20, 20);
        original->runaroundType = 3;
        const Fixed outsets[4] = {-Pt(2), Pt(3), Pt(4), Pt(5)};
        std::memcpy(original->runaroundOutsets, outsets, sizeof outsets);
        SetCurrentItem(original);
        DispatchMenuCommand(kCommandCopyItems);
        TextBoxRecord* box = TextBox("text");
        CurrentDocument->settings.documentVersion = c.version;
        Select(box, 1, 1);
        DispatchMenuCommand(kCommandPaste);
        CurrentDocument->settings.documentVersion = 10;
        ItemRecord* copy = FindAnchoredItemAt(box->content, 1, box);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->runaroundType, 1);
        EXPECT_EQ(copy->runaroundPath, kNoHandle);
        for (int side = 0; side < 4; side++) EXPECT_EQ(copy->runaroundOutsets[side], c.expected[side]) << side;
        ExpectConsistent();
        PrepareUndo(kUndoNothing);
    }
}

// A master page's automatic text box takes no text, an anchored item neither.
TEST_F(EditCommandsTest, PastingAnItemIntoAMastersAutomaticTextBoxIsRefused) {
    ItemRecord* original = Box(20, 20, 20, 20);
    SetCurrentItem(original);
    DispatchMenuCommand(kCommandCopyItems);
    ASSERT_GE(NewDocument(false, true), 0);
    const std::int32_t slot = ShowMasterWithAutomaticTextBox();
    ASSERT_GE(slot, 0) << "a master with an automatic text box, shown";
    TextBoxRecord* box = AsTextBox(ItemAt(DerefHandleAs<ItemRef>(CurrentDocument->masterTextBoxes)[slot]));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(GetBoxStory(box), kNoHandle);
    SetCurrentItem(box);
    CurrentTextBox = box;
    CurrentTool = kToolContent;
    const std::int32_t length = DerefStory(GetBoxStory(box))->length;
    Alerts().clear();
    DispatchMenuCommand(kCommandPaste);
    EXPECT_EQ(Alerts(), std::vector<std::int16_t>{kMessageAutomaticMasterBox});
    EXPECT_EQ(DerefStory(GetBoxStory(box))->length, length);
    EXPECT_EQ(box->anchoredCount, 0);
    EXPECT_NE(UndoState.recorded, kUndoPaste);
    CurrentDocument->masterView = 0;
}

TEST_F(EditCommandsTest, DeletingAPictureWithItsOwnRunaroundAsksFirstAndCancelChangesNothing) {
    auto* box = AsPictureBox(AddBox(spread_, kItemPictureBox, OnPage(20, 20, 80, 80)));
    box->runaroundType = 3;
    box->runaroundFlags = 1;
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
    box->runaroundFlags = 1;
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

namespace {

// A picture copied from one box and pasted into an empty one: the picture
// itself comes, with the settings and the file link of the copy.
TEST_F(EditCommandsTest, APictureCopiedFromOneBoxIsPastedIntoAnother) {
    auto* from = AsPictureBox(AddBox(spread_, kItemPictureBox, OnPage(20, 20, 80, 80)));
    std::vector<std::uint8_t> dib(40 + 4 * 12, 0x80);
    std::memset(dib.data(), 0, 40);
    const std::int32_t fields[] = {40, 4, 4};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    from->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    ASSERT_NE(from->content, kNoHandle);
    SetPictureFrameField(from, ShortRect{0, 0, 4, 4});
    PictureFileRecordHead head{};
    head.fileType = kPictureTypeBmp;
    head.boundsBottom = head.boundsRight = Pt(4);
    from->pictureRecord = NewPictureFileRecord(head, "/pictures/grey.bmp");
    SetPictureField(from, picture_fields::kOffsetH, Pt(6));
    from->clippingType = 3;
    from->clipOptions = 0x04;
    from->clipOutsets[0] = Pt(2);
    from->clippingPath = NewRectPath(FixedRect{Pt(1), Pt(1), Pt(3), Pt(2)});
    Handle tagged = AllocateHandleClear(6);
    ASSERT_EQ(SetTaggedData(TaggedItem(from), kTaggedContent, MakeTag("QTST"), tagged), kTaggedDone);
    FreeHandle(tagged);
    SetCurrentItem(from);
    CurrentTool = kToolContent;
    DispatchMenuCommand(kCommandCopy);

    auto* to = AsPictureBox(AddBox(spread_, kItemPictureBox, OnPage(120, 20, 80, 80)));
    // The box held a picture of its own, which Undo brings back.
    std::vector<std::uint8_t> other = dib;
    other[4] = 2;
    to->content = MakePictureDataFromPackedDib(other.data(), other.size());
    ASSERT_NE(to->content, kNoHandle);
    SetPictureFrameField(to, ShortRect{0, 0, 2, 4});
    SetCurrentItem(to);
    DispatchMenuCommand(kCommandPaste);
    ASSERT_NE(to->content, kNoHandle) << "the picture itself is pasted";
    EXPECT_EQ(GetPictureFrameField(to).right, 4);
    EXPECT_EQ(GetPictureField(to, picture_fields::kOffsetH), Pt(6));
    EXPECT_STREQ(GetPictureFileRecordPath(to->pictureRecord), "/pictures/grey.bmp");
    EXPECT_EQ(to->clippingType, 3) << "the clipping path comes with its settings";
    EXPECT_EQ(to->clipOptions, 0x04);
    EXPECT_EQ(to->clipOutsets[0], Pt(2));
    ASSERT_NE(to->clippingPath, kNoHandle);
    EXPECT_NE(to->clippingPath, from->clippingPath);
    EXPECT_TRUE(PathsHaveEqualPoints(to->clippingPath, from->clippingPath));
    EXPECT_TRUE(HasTaggedData(TaggedItem(to), kTaggedContent, MakeTag("QTST"))) << "and the content's tagged data";
    EXPECT_NE(to->contentTaggedData, from->contentTaggedData);
    EXPECT_EQ(from->content != kNoHandle, true) << "the copy leaves its box as it was";
    UndoLastOperation();
    ASSERT_NE(to->content, kNoHandle);
    EXPECT_EQ(GetPictureFrameField(to).right, 2) << "Undo puts the box's own picture back";
}

}  // namespace

namespace {

// In a document before version 10 a Non-White Areas runaround path drawn
// for the box stays across a paste and follows the pasted picture's
// placement: the copy's picture stands 6 points further right, so in the
// picture's coordinates the path lies 6 points further left.
TEST_F(EditCommandsTest, APastedPictureTakesAnOldDocumentsRunaroundPathIntoItsCoordinates) {
    const std::uint16_t savedVersion = CurrentDocument->settings.documentVersion;
    CurrentDocument->settings.documentVersion = 9;
    std::vector<std::uint8_t> dib(40 + 4 * 12, 0x80);
    std::memset(dib.data(), 0, 40);
    const std::int32_t fields[] = {40, 4, 4};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    auto* from = AsPictureBox(AddBox(spread_, kItemPictureBox, OnPage(20, 20, 80, 80)));
    from->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    ASSERT_NE(from->content, kNoHandle);
    SetPictureFrameField(from, ShortRect{0, 0, 4, 4});
    SetPictureField(from, picture_fields::kOffsetH, Pt(6));
    SetCurrentItem(from);
    CurrentTool = kToolContent;
    DispatchMenuCommand(kCommandCopy);

    auto* to = AsPictureBox(AddBox(spread_, kItemPictureBox, OnPage(120, 20, 80, 80)));
    to->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    SetPictureFrameField(to, ShortRect{0, 0, 4, 4});
    to->runaroundType = 5;
    to->runaroundFlags = 0x01;
    to->runaroundPath = NewRectPath(FixedRect{Pt(10), Pt(10), Pt(20), Pt(40)});
    FixedRect before{}, after{};
    GetPathBoundsTransformed(&before, to->runaroundPath, GetPictureTransform(to));
    SetCurrentItem(to);
    DispatchMenuCommand(kCommandPaste);
    ASSERT_EQ(GetPictureField(to, picture_fields::kOffsetH), Pt(6));
    ASSERT_NE(to->runaroundPath, kNoHandle);
    EXPECT_EQ(to->runaroundType, 5);
    to->cacheFlags &= static_cast<std::uint16_t>(~kCacheContentTransform);
    GetPathBoundsTransformed(&after, to->runaroundPath, GetPictureTransform(to));
    EXPECT_NEAR(FixedToDouble(after.left), FixedToDouble(before.left), 0.01) << "the path stays where it was";
    EXPECT_NEAR(FixedToDouble(after.right), FixedToDouble(before.right), 0.01);
    EXPECT_NEAR(FixedToDouble(after.top), FixedToDouble(before.top), 0.01);
    EXPECT_NEAR(FixedToDouble(after.bottom), FixedToDouble(before.bottom), 0.01);
    CurrentDocument->settings.documentVersion = savedVersion;
}

// Another program's bitmap object on the clipboard is pasted as its pixels.
TEST_F(EditCommandsTest, ABitmapOfAnotherProgramIsPastedIntoAPictureBox) {
    sys::BitmapInfoHeader header;
    header.width = 4;
    header.height = 3;
    header.bitCount = 32;
    std::uint8_t* bits = nullptr;
    const sys::DrawObject bitmap = sys::NewDibSection(header, nullptr, 0, nullptr, &bits);
    ASSERT_NE(bitmap, 0u);
    for (int i = 0; i < 12; ++i) {
        bits[4 * i] = 0;         // blue
        bits[4 * i + 1] = 0;     // green
        bits[4 * i + 2] = 0xFF;  // red
    }
    ASSERT_TRUE(sys::OpenClipboard(0));
    sys::EmptyClipboard();
    sys::SetClipboardData(kSystemBitmap, &bitmap, sizeof bitmap);
    sys::CloseClipboard();
    auto* box = AsPictureBox(AddBox(spread_, kItemPictureBox, OnPage(20, 20, 80, 80)));
    SetCurrentItem(box);
    CurrentTool = kToolContent;
    DispatchMenuCommand(kCommandPaste);
    ASSERT_NE(box->content, kNoHandle);
    EXPECT_EQ(GetPictureFrameField(box).right, 4);
    EXPECT_EQ(GetPictureFrameField(box).bottom, 3);
    const auto* data = DerefHandleAs<const std::uint8_t>(box->content);
    sys::BitmapInfoHeader pasted;
    std::memcpy(&pasted, data + kBitmapInfoOffset, sizeof pasted);
    EXPECT_EQ(pasted.bitCount, 24);
    std::uint32_t offBits = 0;
    std::memcpy(&offBits, data + kBitmapFileHeaderOffset + 10, 4);
    const std::uint8_t* pixel = data + kBitmapFileHeaderOffset + offBits;
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[2], 0xFF) << "red";
    sys::DeleteDrawingObject(bitmap);
}

// Cut takes an object out of its box onto the object clipboard; Undo puts
// the same object back, not only its picture.
TEST_F(EditCommandsTest, UndoOfACutObjectPutsTheObjectBack) {
    char path[] = "/tmp/vennar-cut-object-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        std::vector<std::uint8_t> f(54 + 4 * 2, 0x40);
        const std::uint8_t head[54] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0,
                                       1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0};
        std::memcpy(f.data(), head, sizeof head);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
    }
    auto* box = AsPictureBox(AddBox(spread_, kItemPictureBox, OnPage(20, 20, 80, 80)));
    ASSERT_NE(NewOleObjectRecord(box), kNoHandle);
    InsertObjectRequest request;
    request.flags = kInsertCreateFromFile;
    std::snprintf(request.fileName, sizeof request.fileName, "%s", path);
    ASSERT_TRUE(InsertOleObject(box, request));
    const std::string storage = OleRecordOf(box)->storageName;
    SetCurrentItem(box);
    CurrentTool = kToolContent;
    CutCommand();
    EXPECT_EQ(+box->embeddedObject, kNoHandle);
    EXPECT_EQ(+box->content, kNoHandle);
    UndoLastOperation();
    ASSERT_NE(OleRecordOf(box), nullptr) << "the object came back with its picture";
    EXPECT_EQ(OleRecordOf(box)->storageName, storage);
    EXPECT_NE(+box->content, kNoHandle);
    PrepareUndo(kUndoNothing);
    DisposeOleObject(box);
    std::remove(path);
}

}  // namespace

#include "pictures/ole/item_data_object.h"

namespace {

// The picture settings a paste restores come from the system clipboard;
// when it has none, from the picture data the object clipboard holds.
TEST_F(EditCommandsTest, APastedPictureTakesItsSettingsFromTheObjectClipboardWhenTheSystemsHasNone) {
    auto* from = AsPictureBox(AddBox(spread_, kItemPictureBox, OnPage(20, 20, 80, 80)));
    std::vector<std::uint8_t> dib(40 + 4 * 12, 0x80);
    std::memset(dib.data(), 0, 40);
    const std::int32_t fields[] = {40, 4, 4};
    std::memcpy(dib.data(), fields, sizeof fields);
    const std::uint16_t planesBits[] = {1, 24};
    std::memcpy(dib.data() + 12, planesBits, sizeof planesBits);
    from->content = MakePictureDataFromPackedDib(dib.data(), dib.size());
    ASSERT_NE(from->content, kNoHandle);
    SetPictureFrameField(from, ShortRect{0, 0, 4, 4});
    SetCurrentItem(from);
    CurrentTool = kToolContent;
    auto copiedRecord = [&](Fixed offset) {
        SetPictureField(from, picture_fields::kOffsetH, offset);
        DispatchMenuCommand(kCommandCopy);
        Handle h = AllocateHandle(0);
        const std::int32_t size = ReadSystemClipboard(h, PictureRecordFormat);
        std::vector<std::uint8_t> bytes;
        if (size > 0) bytes.assign(DerefHandleAs<std::uint8_t>(h), DerefHandleAs<std::uint8_t>(h) + size);
        FreeHandle(h);
        return bytes;
    };
    const std::vector<std::uint8_t> six = copiedRecord(Pt(6));
    ASSERT_FALSE(six.empty());
    const std::vector<std::uint8_t> nine = copiedRecord(Pt(9));
    ASSERT_FALSE(nine.empty());
    auto offerOnObjectClipboard = [](const std::vector<std::uint8_t>& record) {
        static OleObjectRecord none{};
        auto* data = new ItemDataObject(&none);
        const sys::FormatDesc f{PictureRecordFormat, nullptr, sys::kAspectContent, -1, sys::kMediumGlobal};
        sys::StorageMedium m;
        m.medium = sys::kMediumGlobal;
        m.global = sys::GlobalFromBytes(record.data(), record.size());
        EXPECT_EQ(data->SetData(&f, &m, true), sys::kResultOk);
        sys::OleSetClipboard(data);
    };
    auto* to = AsPictureBox(AddBox(spread_, kItemPictureBox, OnPage(120, 20, 80, 80)));
    auto pastedOffset = [&] {
        SetCurrentItem(to);
        DispatchMenuCommand(kCommandPaste);
        EXPECT_NE(to->content, kNoHandle);
        return GetPictureField(to, picture_fields::kOffsetH);
    };

    // Both hold picture data: the system clipboard's is taken.
    offerOnObjectClipboard(six);
    EXPECT_EQ(pastedOffset(), Pt(9));

    // The system clipboard holds the picture alone.
    ASSERT_TRUE(sys::OpenClipboard(0));
    sys::EmptyClipboard();
    sys::SetClipboardData(sys::kFormatDib, dib.data(), dib.size());
    sys::CloseClipboard();
    offerOnObjectClipboard(six);
    EXPECT_EQ(pastedOffset(), Pt(6)) << "the object clipboard's picture data";

    // Neither: the picture comes without settings.
    sys::OleSetClipboard(nullptr);
    SetPictureField(to, picture_fields::kOffsetH, Pt(3));
    EXPECT_EQ(pastedOffset(), 0);
}

}  // namespace

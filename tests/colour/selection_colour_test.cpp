// The Style menu's colour and shade on the selected text (one Undo for a
// run of such changes), on a picture whose runaround follows its picture,
// and on an item a module draws.
#include "colour/colour_helpers.h"
#include "colour/selection_colour.h"

#include "editing/undo_state.h"
#include "geometry/paths/path_record.h"
#include "geometry/tool_state.h"
#include "model/item_caches.h"
#include "model/item_invalidation.h"
#include "model/runaround.h"
#include "model/selection.h"
#include "model/undo_recording.h"
#include "pictures/picture_box.h"
#include "tests/callback_subscriber.h"
#include "tests/model/model_fixture.h"
#include "text/story.h"
#include "text/text_attributes.h"
#include "text/undo_record.h"

namespace {

struct SelectionColourTest : ModelTest {
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        // The text kinds of undo keep their copies in the clipboard document's holders.
        DocumentRecord* saved = CurrentDocument;
        const std::int16_t savedSlot = CurrentDocumentSlot;
        CurrentDocument = GetDocumentRecord(kClipboardDocumentSlot);
        CurrentDocumentSlot = kClipboardDocumentSlot;
        ASSERT_TRUE(BuildInitialSpreads(7, true, 1, Pt(12), false));
        CurrentDocument = saved;
        CurrentDocumentSlot = savedSlot;
        spread = AppendDocumentSpread();
        savedTool = CurrentTool;
    }
    void TearDown() override {
        PrepareUndo(kUndoNothing);
        CurrentTextBox = nullptr;
        CurrentTool = savedTool;
        ModelTest::TearDown();
    }
    // A text box being edited with "Hello world" in it, the first word selected.
    TextBoxRecord* EditedText() {
        TextBoxRecord* text = AddStoryBox(spread, {Pt(120), Pt(10), Pt(300), Pt(200)});
        EXPECT_EQ(InsertStoryBytes(text->content, 0, "Hello world", 11), 0);
        DerefStory(text->content)->selectionStart = 0;
        DerefStory(text->content)->selectionEnd = 5;
        SetCurrentItem(text);
        CurrentTool = kToolContent;
        CurrentTextBox = text;
        return text;
    }
    static std::int32_t Attribute(Handle story, std::int16_t which, std::int32_t from, std::int32_t to) {
        DerefStory(story)->selectionStart = from;
        DerefStory(story)->selectionEnd = to;
        CharAttributeSet set{};
        return GetCharAttribute(story, which, &set, false);
    }
    SpreadRecord* spread = nullptr;
    std::int16_t savedTool = 0;
};

TEST_F(SelectionColourTest, AColourAndAShadeGivenToTheSameTextAreTakenBackByOneUndo) {
    TextBoxRecord* text = EditedText();
    const Handle story = text->content;
    const std::int32_t colour = Attribute(story, 5, 0, 5), shade = Attribute(story, 7, 0, 5);
    ASSERT_NE(colour, 3);
    ASSERT_NE(shade, 0x8000);
    ApplyColorToSelection(story, 3, 0, true);
    ApplyColorToSelection(story, 0, 0x8000, false);
    EXPECT_EQ(UndoState.recorded, kUndoStyleChange);
    EXPECT_EQ(Attribute(story, 5, 0, 5), 3);
    EXPECT_EQ(Attribute(story, 7, 0, 5), 0x8000);
    EXPECT_EQ(Attribute(story, 5, 6, 11), colour) << "the rest of the text keeps its colour";
    DerefStory(story)->selectionStart = 0;
    DerefStory(story)->selectionEnd = 5;

    UndoLastOperation();
    EXPECT_EQ(Attribute(story, 5, 0, 5), colour);
    EXPECT_EQ(Attribute(story, 7, 0, 5), shade) << "both changes went with the one Undo";
    RedoLastOperation();
    EXPECT_EQ(Attribute(story, 5, 0, 5), 3);
    EXPECT_EQ(Attribute(story, 7, 0, 5), 0x8000);

    // The colour the text has already changes nothing, not even the undo state.
    PrepareUndo(kUndoNothing);
    ApplyColorToSelection(story, 3, 0, true);
    ApplyColorToSelection(story, 0, 0x8000, false);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
}

// A square at the picture's top left stands for the area computed from the picture.
ShapeRegion SquareOfThePicture(PictureBoxRecord* box, std::uint8_t) {
    const FixedRect& r = box->geometry.box;
    return {kShapeRegionPath, 0, NewRectPath({r.top, r.left, r.top + Pt(30), r.left + Pt(30)})};
}

TEST_F(SelectionColourTest, TextRunningAroundAnAreaComputedFromThePictureIsRewrappedWhenItsColourChanges) {
    SetPictureRunaroundHook(SquareOfThePicture);
    const std::int32_t windows = OpenDocumentWindowCount;
    OpenDocumentWindowCount = 1;  // text is rewrapped only where a window shows it
    struct Case {
        std::uint8_t runaround;
        bool rewrapped;
    };
    for (const Case c : {Case{2, true}, Case{5, true}, Case{7, true}, Case{kRunaroundCustomPath, false},
                         Case{kRunaroundItem, false}}) {
        SCOPED_TRACE(static_cast<int>(c.runaround));
        TextBoxRecord* behind = AddStoryBox(spread, {Pt(100), Pt(100), Pt(300), Pt(300)});
        behind->wrapAreaFlags[kWrapAreaComputed] = 1;
        PictureBoxRecord* picture = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(150), Pt(150), Pt(250), Pt(250)}));
        picture->runaroundType = c.runaround;
        SetPictureColor(picture, 1);
        SetCurrentItem(picture);
        ApplyColorToSelection(kNoHandle, 4, 0, true);
        EXPECT_EQ(GetPictureColor(picture), 4);
        EXPECT_EQ(UndoState.recorded, kUndoItemChange);
        EXPECT_FALSE(HasCachedRunaround(picture));
        EXPECT_EQ(behind->recomposeState == kRecomposeWhole, c.rewrapped);
        EXPECT_EQ(behind->wrapAreaFlags[kWrapAreaComputed] == 0, c.rewrapped);
    }
    OpenDocumentWindowCount = windows;
    SetPictureRunaroundHook(nullptr);
}

struct Heard {
    std::int16_t callback = 0;
    ItemRecord* item = nullptr;
    std::int32_t value = 0;
    int count = 0;
} gHeard;

TEST_F(SelectionColourTest, AModulesItemIsLeftToItsModuleWithTheColourOrTheShade) {
    ItemRecord* item = AddBox(spread, kItemModule, {Pt(10), Pt(10), Pt(100), Pt(100)});
    item->frameColor = 2;
    item->backgroundColor = 2;
    SetCurrentItem(item);
    gHeard = {};
    test_callbacks::Listen({kCallbackModuleItemColor, kCallbackModuleItemShade}, [](std::int16_t id, void* record) {
        const auto* r = static_cast<const ModuleItemColorRecord*>(record);
        gHeard = {id, r->item, r->value, gHeard.count + 1};
    });
    ApplyColorToSelection(kNoHandle, 6, 0, true);
    EXPECT_EQ(gHeard.callback, kCallbackModuleItemColor);
    EXPECT_EQ(gHeard.item, item);
    EXPECT_EQ(gHeard.value, 6);
    ApplyColorToSelection(kNoHandle, 0, 0x4000, false);
    EXPECT_EQ(gHeard.callback, kCallbackModuleItemShade);
    EXPECT_EQ(gHeard.value, 0x4000);
    EXPECT_EQ(gHeard.count, 2);
    EXPECT_EQ(item->frameColor, 2) << "the module draws the item: the program changes nothing";
    EXPECT_EQ(item->backgroundColor, 2);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
    test_callbacks::StopHost();
}

}  // namespace

// What text changes record for undo: the typing context kept in the undo
// holder while a typing run deletes, the formats kept before a baseline
// shift, refusal without scratch space; the holders by their spreads.
#include "colour/colour_list.h"
#include "editing/edit_commands.h"
#include "editing/text_undo.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/scratch_file.h"
#include "model/selection.h"
#include "model/undo_recording.h"
#include "platform/record_pool.h"
#include "shell/document_menus.h"
#include "system/menu/menu.h"
#include "text/font_measure.h"
#include "text/special_text.h"
#include "text/story_copy.h"
#include "text/text_attributes.h"
#include "text/text_formats.h"
#include "text/undo_record.h"
#include "ui/busy_cursor.h"
#include "ui/menu_handle_table.h"
#include "ui/palette.h"
#include <algorithm>
#include <cstring>
#include "text_fixture.h"

namespace {

bool NoScratchRoom(std::int64_t* bytes) {
    *bytes = 1024;
    return true;
}

class TextUndoTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        MakeHolders();
        box_ = AddTextBox(slot_);
        box_->content = NewStory(slot_);
        CurrentTextBox = box_;
    }
    Handle Story() const { return box_->content; }
    // A story of count characters spelling their offsets' last digits.
    void Fill(std::int32_t count) {
        std::string text;
        for (std::int32_t i = 0; i < count; i++) text += static_cast<char>('a' + i % 26);
        ASSERT_EQ(InsertStoryBytes(Story(), 0, text.data(), count), 0);
        original_ = text;
    }
    std::int32_t Caret() const { return DerefStory(Story())->selectionStart; }
    TextBoxRecord* box_ = nullptr;
    std::string original_;
};

TEST_F(TextUndoTest, ATypingRunThatDeletesKeepsEveryDeletedCharacterInTheUndoHolder) {
    Fill(400);
    SetStorySelection(Story(), 250, 250);
    // Backspace 150 times, then forward delete 130 times: both beyond the
    // first 100 characters of context on either side.
    for (int i = 0; i < 150; i++) ASSERT_FALSE(DeleteTextAndPlaceCaret(Story(), Caret() - 1, Caret(), true, false));
    for (int i = 0; i < 130; i++) ASSERT_FALSE(DeleteTextAndPlaceCaret(Story(), Caret(), Caret() + 1, true, false));
    EXPECT_EQ(UndoState.recorded, kUndoTyping);
    EXPECT_EQ(UndoState.deletedBefore, 150);
    EXPECT_EQ(UndoState.deletedAfter, 130);
    EXPECT_EQ(Text(Story()), original_.substr(0, 100) + original_.substr(380));
    // The holder paste of a typing undo puts back just the deleted slice.
    ASSERT_FALSE(PasteTextFromHolder(kUndoTextHolder));
    EXPECT_EQ(PastedTextCount, 280);
    EXPECT_EQ(Text(Story()), original_);
    ExpectSound(Story());
    ExpectSound(GetHolderStory(kUndoTextHolder));
}

// Characters typed in the run stand between the kept context and the
// caret: a deletion that takes them and reaches past the context widens it
// from where the context really starts.
TEST_F(TextUndoTest, DeletingTypedAndOlderTextBeyondTheContextKeepsEachCharacterOnce) {
    Fill(400);
    SetStorySelection(Story(), 250, 250);
    ASSERT_TRUE(PrepareTextUndo(kUndoTyping));  // context 150..350
    ASSERT_EQ(InsertStoryBytes(Story(), 250, "VWXYZ", 5), 0);
    SetStorySelection(Story(), 255, 255);
    TypedBefore = 5;
    // The five typed characters and 105 older ones, 5 more than the context keeps.
    ASSERT_FALSE(DeleteTextAndPlaceCaret(Story(), 145, 255, true, false));
    EXPECT_EQ(UndoState.recorded, kUndoTyping);
    EXPECT_EQ(UndoState.deletedBefore, 105);
    EXPECT_EQ(TypedBefore, 0);
    EXPECT_EQ(Text(Story()), original_.substr(0, 145) + original_.substr(250));
    ASSERT_FALSE(PasteTextFromHolder(kUndoTextHolder));
    EXPECT_EQ(Text(Story()), original_);
    ExpectSound(GetHolderStory(kUndoTextHolder));
}

}  // namespace

namespace {

int gRoomyChecks = 0;
// Room for the first checks, then none.
bool RoomForAFewChecks(std::int64_t* bytes) {
    *bytes = gRoomyChecks-- > 0 ? 1 << 30 : 1024;
    return true;
}

// When the wider context cannot be kept, the deletion is refused and the
// typing state dropped: an undo one character short would lose text.
TEST_F(TextUndoTest, ADeletionWhoseWiderContextCannotBeKeptIsRefused) {
    Fill(400);
    SetStorySelection(Story(), 250, 250);
    ASSERT_TRUE(PrepareTextUndo(kUndoTyping));
    gRoomyChecks = 1;  // the deletion's own check passes, the widening's fails
    SetScratchFreeSpaceSource(RoomForAFewChecks);
    EXPECT_TRUE(DeleteTextAndPlaceCaret(Story(), 140, 250, true, false));
    SetScratchFreeSpaceSource(nullptr);
    EXPECT_EQ(Text(Story()), original_);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
    EXPECT_EQ(TakeTextStorageError(), kErrorScratchSpace);
}

TEST_F(TextUndoTest, BackspacingOverABreakKeepsTheFormatOfTheParagraphItJoins) {
    ASSERT_EQ(InsertStoryBytes(Story(), 0, "one\rtwo", 7), 0);
    SetStorySelection(Story(), 5, 5);
    SetParaAttribute(Story(), 18, 1, nullptr);  // "two" centred
    SetStorySelection(Story(), 4, 4);
    ASSERT_FALSE(DeleteTextAndPlaceCaret(Story(), 3, 4, true, false));
    EXPECT_EQ(Text(Story()), "onetwo");
    EXPECT_EQ(GetParaAttribute(Story(), 18, nullptr), 0) << "joined into the left-aligned paragraph";
    ASSERT_FALSE(PasteTextFromHolder(kUndoTextHolder));
    EXPECT_EQ(Text(Story()), "one\rtwo");
    SetStorySelection(Story(), 5, 5);
    EXPECT_EQ(GetParaAttribute(Story(), 18, nullptr), 1) << "the kept format is put back";
    SetStorySelection(Story(), 1, 1);
    EXPECT_EQ(GetParaAttribute(Story(), 18, nullptr), 0);
    ExpectSound(Story());
}

// Redo of a typing run that joined two paragraphs keeps the joined
// paragraph's format for the next Undo, as the first Undo had it.
TEST_F(TextUndoTest, EachUndoOfABackspaceOverABreakGivesTheParagraphItsFormatBack) {
    ASSERT_EQ(InsertStoryBytes(Story(), 0, "one\rtwo", 7), 0);
    SetStorySelection(Story(), 5, 5);
    SetParaAttribute(Story(), 18, 1, nullptr);  // "two" centred
    SetStorySelection(Story(), 4, 4);
    ASSERT_FALSE(DeleteTextAndPlaceCaret(Story(), 3, 4, true, false));
    for (int round = 0; round < 2; round++) {
        UndoLastOperation();
        ASSERT_EQ(Text(Story()), "one\rtwo") << round;
        SetStorySelection(Story(), 5, 5);
        EXPECT_EQ(GetParaAttribute(Story(), 18, nullptr), 1) << round;
        SetStorySelection(Story(), 4, 4);
        RedoLastOperation();
        ASSERT_EQ(Text(Story()), "onetwo") << round;
    }
    PrepareUndo(kUndoNothing);
    ExpectSound(Story());
}

// Two forward deletions over breaks in one typing run: only one paragraph
// format is kept, applied to its paragraph's index once the text is back.
// The first joined paragraph's is kept; a later one's would land on the
// first paragraph's index and give it the wrong format.
TEST_F(TextUndoTest, ForwardDeletionsOverBreaksGiveTheFirstJoinedParagraphItsFormatBack) {
    ASSERT_EQ(InsertStoryBytes(Story(), 0, "one\r\rthree", 10), 0);
    SetStorySelection(Story(), 4, 4);
    SetParaAttribute(Story(), 18, 1, nullptr);  // the empty paragraph centred
    SetStorySelection(Story(), 6, 6);
    SetParaAttribute(Story(), 18, 2, nullptr);  // "three" right-aligned
    SetStorySelection(Story(), 3, 3);
    for (const char* left : {"one\rthree", "onethree"}) {
        ASSERT_FALSE(DeleteTextAndPlaceCaret(Story(), 3, 4, true, false));
        ASSERT_EQ(Text(Story()), left);
    }
    UndoLastOperation();
    ASSERT_EQ(Text(Story()), "one\r\rthree");
    SetStorySelection(Story(), 4, 4);
    EXPECT_EQ(GetParaAttribute(Story(), 18, nullptr), 1) << "the empty paragraph is centred again";
    PrepareUndo(kUndoNothing);
    ExpectSound(Story());
}

// A cut or deletion that takes a paragraph's break joins the paragraph into
// the next one; Undo gives it back its own format.
TEST_F(TextUndoTest, UndoOfACutOrDeletionEndingInABreakGivesTheParagraphItsFormatBack) {
    struct Case {
        std::int16_t kind;
        std::int16_t holder;
    } cases[] = {{kUndoCut, kClipboardTextHolder}, {kUndoDeletion, kUndoTextHolder}};
    for (const Case& c : cases) {
        if (DerefStory(Story())->length > 0)
            DeleteTextAndPlaceCaret(Story(), 0, DerefStory(Story())->length, false, false);
        ASSERT_EQ(InsertStoryBytes(Story(), 0, "one\rtwo", 7), 0);
        SetStorySelection(Story(), 1, 1);
        SetParaAttribute(Story(), 18, 1, nullptr);  // "one" centred
        SetStorySelection(Story(), 5, 5);
        SetParaAttribute(Story(), 18, 0, nullptr);
        SetStorySelection(Story(), 2, 4);  // "e\r"
        PrepareUndo(c.kind);
        ASSERT_FALSE(CutTextToHolder(0, c.holder));
        EXPECT_EQ(Text(Story()), "ontwo");
        UndoLastOperation();
        EXPECT_EQ(Text(Story()), "one\rtwo") << c.kind;
        SetStorySelection(Story(), 1, 1);
        EXPECT_EQ(GetParaAttribute(Story(), 18, nullptr), 1) << c.kind;
        SetStorySelection(Story(), 5, 5);
        EXPECT_EQ(GetParaAttribute(Story(), 18, nullptr), 0) << c.kind;
        PrepareUndo(kUndoNothing);
    }
    ExpectSound(Story());
}

TEST_F(TextUndoTest, ADeletionWithUndoIsRefusedWithoutScratchRoom) {
    Fill(50);
    SetStorySelection(Story(), 20, 30);
    SetScratchFreeSpaceSource(NoScratchRoom);
    EXPECT_TRUE(DeleteTextAndPlaceCaret(Story(), 20, 30, true, false));
    EXPECT_EQ(Text(Story()), original_);
    EXPECT_EQ(UndoState.recorded, kUndoNothing);
    EXPECT_EQ(TakeTextStorageError(), kErrorScratchSpace);
    // Without undo the same deletion needs no room.
    EXPECT_FALSE(DeleteTextAndPlaceCaret(Story(), 20, 30, false, false));
    EXPECT_EQ(DerefStory(Story())->length, 40);
}

TEST_F(TextUndoTest, ABaselineShiftKeepsTheOldFormatsForUndo) {
    Fill(30);
    SetStorySelection(Story(), 10, 20);
    SetCharAttribute(Story(), 3, Pt(20), nullptr, false);  // sizes 12 | 20 | 12
    SetStorySelection(Story(), 5, 25);
    SetBaselineShift(Story(), Pt(4));
    EXPECT_EQ(UndoState.recorded, kUndoStyleChange);
    EXPECT_NEAR(GetSelectionBaselineShift(Story()), Pt(4), 8) << "stored as a fraction of each size";
    RestoreTextFormatsForUndo(2);
    EXPECT_EQ(GetSelectionBaselineShift(Story()), 0);
    SetStorySelection(Story(), 10, 20);
    EXPECT_EQ(GetCharAttribute(Story(), 3, nullptr, false), Pt(20));
    SetStorySelection(Story(), 5, 25);
    EXPECT_EQ(GetCharAttribute(Story(), 3, nullptr, false), kMixedValue);
    ExpectSound(Story());
    // Without room for the saved formats the shift is not made.
    PrepareUndo(kUndoNothing);
    SetScratchFreeSpaceSource(NoScratchRoom);
    SetBaselineShift(Story(), Pt(2));
    EXPECT_EQ(GetSelectionBaselineShift(Story()), 0);
}

TEST_F(TextUndoTest, HoldersByTheirSpreads) {
    ASSERT_EQ(InsertStoryBytes(Story(), 0, "one two three", 13), 0);
    SetStorySelection(Story(), 4, 8);
    ASSERT_FALSE(CutTextToHolder(0, kClipboardTextHolder));
    EXPECT_EQ(Text(Story()), "one three");
    EXPECT_EQ(Text(GetHolderStory(kClipboardTextHolder)), "two ");
    // A paste recorded for undo keeps the text it replaces in the undo holder.
    SetStorySelection(Story(), 0, 4);
    PrepareUndo(kUndoPaste);
    ASSERT_FALSE(PasteTextFromHolder(kClipboardTextHolder));
    EXPECT_EQ(Text(Story()), "two three");
    EXPECT_EQ(Text(GetHolderStory(kUndoTextHolder)), "one ");
    EXPECT_EQ(PastedTextCount, 4);
    // A dry run checks room and changes nothing.
    HolderDryRun = true;
    SetStorySelection(Story(), 0, 3);
    EXPECT_FALSE(CopyTextToHolder(kRedoTextHolder));
    EXPECT_EQ(Text(GetHolderStory(kRedoTextHolder)), "");
    HolderDryRun = false;
    EXPECT_FALSE(CopyTextToHolder(kRedoTextHolder));
    EXPECT_EQ(Text(GetHolderStory(kRedoTextHolder)), "two");
    // Holder -1 only deletes.
    ASSERT_FALSE(DeleteSelectedText(0, -1));
    EXPECT_EQ(Text(Story()), " three");
    EXPECT_EQ(Caret(), 0);
    EXPECT_TRUE(CopyTextToHolder(40)) << "no such holder";
    ExpectSound(Story());
}

TEST_F(TextUndoTest, AnchoredItemsTravelWithTheirTextThroughAHolder) {
    ASSERT_EQ(InsertStoryBytes(Story(), 0, "ab cd", 5), 0);
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(Story(), 3, &id), 0);  // ab [anchor] cd
    ItemRecord* item = AddAnchored(box_, id);
    const FixedRect geometry = item->geometry.box;
    SetStorySelection(Story(), 2, 6);
    ASSERT_FALSE(CutTextToHolder(0, kClipboardTextHolder));
    EXPECT_EQ(Text(Story()), "abcd");
    EXPECT_EQ(box_->anchoredCount, 0) << "the item went with its anchor";
    TextBoxRecord* holder = GetHolderTextBox(kClipboardTextHolder);
    const Handle held = GetHolderStory(kClipboardTextHolder);
    ItemRecord* kept = FindAnchoredItemAt(held, 1, holder);
    ASSERT_NE(kept, nullptr) << "the holder keeps a copy";
    EXPECT_EQ(kept->geometry.box, geometry);
    // Pasted twice: each paste anchors an item of its own.
    SetStorySelection(Story(), 4, 4);
    ASSERT_FALSE(PasteTextFromHolder(kClipboardTextHolder));
    ASSERT_FALSE(PasteTextFromHolder(kClipboardTextHolder));
    EXPECT_EQ(box_->anchoredCount, 2);
    ItemRecord* first = FindAnchoredItemAt(Story(), 5, box_);
    ItemRecord* second = FindAnchoredItemAt(Story(), 9, box_);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->geometry.box, geometry);
    EXPECT_EQ(holder->anchoredCount, 1);
    // Emptying the holder for a new copy lets its copy go.
    SetStorySelection(Story(), 0, 1);
    ASSERT_FALSE(CopyTextToHolder(kClipboardTextHolder));
    EXPECT_EQ(holder->anchoredCount, 0);
    ExpectSound(Story());
}

// --- Undo and Redo of text -------------------------------------------------------

// Typing as the keystroke handler does it: the selection deleted with undo,
// then each character inserted and counted as typed.
void TypeOver(Handle story, const std::string& text) {
    const StoryRecord* s = DerefStory(story);
    const std::int32_t start = s->selectionStart, end = s->selectionEnd;
    if (end > start) {
        ASSERT_FALSE(DeleteTextAndPlaceCaret(story, start, end, true, true));
    }
    ASSERT_TRUE(PrepareTextUndo(kUndoTyping));
    for (char c : text) {
        const std::int32_t at = DerefStory(story)->selectionStart;
        ASSERT_EQ(InsertStoryBytes(story, at, &c, 1), 0);
        TypedBefore++;
        SetStorySelection(story, at + 1, at + 1);
    }
}

TEST_F(TextUndoTest, AWordTypedOverComesBackSelectedAndRedoTypesTheLettersAgain) {
    ASSERT_EQ(InsertStoryBytes(Story(), 0, "the quick brown fox", 19), 0);
    SetStorySelection(Story(), 10, 15);
    TypeOver(Story(), "red");
    ASSERT_EQ(Text(Story()), "the quick red fox");
    for (int round = 0; round < 2; round++) {
        UndoLastOperation();
        EXPECT_EQ(Text(Story()), "the quick brown fox") << round;
        EXPECT_EQ(DerefStory(Story())->selectionStart, 10) << round;
        EXPECT_EQ(DerefStory(Story())->selectionEnd, 15) << "the word is selected again";
        EXPECT_EQ(UndoState.undone, kUndoTyping);
        RedoLastOperation();
        EXPECT_EQ(Text(Story()), "the quick red fox") << round;
        EXPECT_EQ(Caret(), 13) << "the caret after the letters, where typing left it";
        EXPECT_EQ(UndoState.recorded, kUndoTyping);
    }
    ExpectSound(Story());
}

// Redo of typing over a double-clicked word takes the spaces after the word
// out; Undo then brings the word back with those spaces, picked as a double
// click picks it, so that Undo and Redo keep alternating the same two texts.
TEST_F(TextUndoTest, TypingRedoneOverADoubleClickedWordIsUndoneWithTheWordsSpaces) {
    ASSERT_EQ(InsertStoryBytes(Story(), 0, "the quick brown  fox", 20), 0);
    SetStorySelection(Story(), 10, 15);
    TypeOver(Story(), "red");
    ASSERT_EQ(Text(Story()), "the quick red  fox");
    UndoLastOperation();
    ASSERT_EQ(Text(Story()), "the quick brown  fox");
    DerefStory(Story())->flagsWord |= kStoryWordSelection;  // the word double-clicked
    for (int round = 0; round < 2; round++) {
        RedoLastOperation();
        EXPECT_EQ(Text(Story()), "the quick redfox") << "the redo took the spaces with the word, round " << round;
        ASSERT_EQ(UndoState.smartSpaceMode, kSmartSpaceRemoved);
        UndoLastOperation();
        EXPECT_EQ(Text(Story()), "the quick brown  fox") << round;
        EXPECT_EQ(DerefStory(Story())->selectionStart, 10) << round;
        EXPECT_EQ(DerefStory(Story())->selectionEnd, 15) << round;
        EXPECT_TRUE(DerefStory(Story())->flagsWord & kStoryWordSelection) << "picked as a word again, round " << round;
    }
    DerefStory(Story())->flagsWord &= static_cast<std::uint16_t>(~kStoryWordSelection);
    UndoState.smartSpaceMode = kSmartSpaceNone;
    ExpectSound(Story());
}

TEST_F(TextUndoTest, UndoOf150BackspacesPutsBackEveryOne) {
    Fill(400);
    SetStorySelection(Story(), 250, 250);
    for (int i = 0; i < 150; i++) ASSERT_FALSE(DeleteTextAndPlaceCaret(Story(), Caret() - 1, Caret(), true, false));
    ASSERT_EQ(DerefStory(Story())->length, 250);
    UndoLastOperation();
    EXPECT_EQ(Text(Story()), original_);
    EXPECT_EQ(Caret(), 250);
    RedoLastOperation();
    EXPECT_EQ(Text(Story()), original_.substr(0, 100) + original_.substr(250));
    UndoLastOperation();
    EXPECT_EQ(Text(Story()), original_);
    ExpectSound(Story());
}

TEST_F(TextUndoTest, CuttingADoubleClickedWordTakesItsSpacesAndUndoPutsBothBack) {
    ASSERT_EQ(InsertStoryBytes(Story(), 0, "alpha beta \tgamma", 17), 0);
    struct Case {
        bool wordSelection;
        const char* afterCut;
    } cases[] = {{true, "alpha gamma"}, {false, "alpha  \tgamma"}};
    for (const Case& c : cases) {
        SetStorySelection(Story(), 6, 10);
        if (c.wordSelection) DerefStory(Story())->flagsWord |= kStoryWordSelection;
        else DerefStory(Story())->flagsWord &= static_cast<std::uint16_t>(~kStoryWordSelection);
        PrepareUndo(kUndoCut);
        SaveSpacesAfterSelection(true);
        ASSERT_FALSE(CutTextToHolder(0, kClipboardTextHolder));
        EXPECT_EQ(Text(Story()), c.afterCut);
        UndoLastOperation();
        EXPECT_EQ(Text(Story()), "alpha beta \tgamma") << c.wordSelection;
        EXPECT_EQ(DerefStory(Story())->selectionStart, 6);
        EXPECT_EQ(DerefStory(Story())->selectionEnd, 10) << "the word is selected";
        UndoState.smartSpaceMode = kSmartSpaceNone;
    }
    ExpectSound(Story());
}

// The spaces a word's Cut took out go back only with that Cut: a later
// operation's undo leaves them out.
TEST_F(TextUndoTest, SpacesKeptByAWordCutStayOutOfLaterUndos) {
    enum Later { kTyping, kDeletion, kPlainCut };
    for (Later later : {kTyping, kDeletion, kPlainCut}) {
        if (DerefStory(Story())->length > 0) DeleteTextAndPlaceCaret(Story(), 0, DerefStory(Story())->length, false, false);
        ASSERT_EQ(InsertStoryBytes(Story(), 0, "alpha beta \tgamma delta", 23), 0);
        SetStorySelection(Story(), 6, 10);
        DerefStory(Story())->flagsWord |= kStoryWordSelection;
        PrepareUndo(kUndoCut);
        SaveSpacesAfterSelection(true);
        ASSERT_FALSE(CutTextToHolder(0, kClipboardTextHolder));
        ASSERT_EQ(Text(Story()), "alpha gamma delta");
        DerefStory(Story())->flagsWord &= static_cast<std::uint16_t>(~kStoryWordSelection);
        if (later == kTyping) {
            SetStorySelection(Story(), 17, 17);
            TypeOver(Story(), " xyz");
            ASSERT_EQ(Text(Story()), "alpha gamma delta xyz");
        } else {
            SetStorySelection(Story(), 12, 17);  // "delta", drag-selected
            const std::int16_t kind = later == kDeletion ? kUndoDeletion : kUndoCut;
            PrepareUndo(kind);
            SaveSpacesAfterSelection(false);
            ASSERT_FALSE(CutTextToHolder(0, later == kDeletion ? kUndoTextHolder : kClipboardTextHolder));
            ASSERT_EQ(Text(Story()), "alpha gamma ");
        }
        UndoLastOperation();
        EXPECT_EQ(Text(Story()), "alpha gamma delta") << later;
    }
    ExpectSound(Story());
}

// Typing over a double-clicked word, undone and redone in rounds: the word
// comes back where it stood whether the typed text begins with a space or
// with a letter.
TEST_F(TextUndoTest, RoundsOfUndoAndRedoOfTypingOverAWordKeepTheWordInPlace) {
    for (const char* typed : {" red", "red"}) {
        if (DerefStory(Story())->length > 0) DeleteTextAndPlaceCaret(Story(), 0, DerefStory(Story())->length, false, false);
        ASSERT_EQ(InsertStoryBytes(Story(), 0, "the quick brown fox", 19), 0);
        SetStorySelection(Story(), 10, 15);
        DerefStory(Story())->flagsWord |= kStoryWordSelection;
        TypeOver(Story(), typed);
        const std::string typedText = Text(Story());
        for (int round = 0; round < 3; round++) {
            UndoLastOperation();
            EXPECT_EQ(Text(Story()), "the quick brown fox") << typed << " round " << round;
            EXPECT_EQ(DerefStory(Story())->selectionStart, 10) << typed << " round " << round;
            EXPECT_EQ(DerefStory(Story())->selectionEnd, 15) << typed << " round " << round;
            DerefStory(Story())->flagsWord |= kStoryWordSelection;
            RedoLastOperation();
            EXPECT_EQ(Text(Story()).find("brow"), std::string::npos) << typed << " round " << round;
        }
        UndoLastOperation();
        EXPECT_EQ(Text(Story()), "the quick brown fox") << typed;
        DerefStory(Story())->flagsWord &= static_cast<std::uint16_t>(~kStoryWordSelection);
    }
    ExpectSound(Story());
}

// The special spaces count as spaces after a word only while the word-space
// options leave them word spaces; a tab always does.
TEST_F(TextUndoTest, TheSpacesAfterADoubleClickedWordFollowTheWordSpaceOptions) {
    const std::string text = "alpha beta\xA0\x10\x0F\tgamma";
    struct Case {
        std::uint8_t options;
        std::int32_t kept;
        const char* after;
    } cases[] = {
        {0x00, 4, "alpha betagamma"},
        {0x03, 0, "alpha beta\xA0\x10\x0F\tgamma"},
        {0x04, 1, "alpha beta\x10\x0F\tgamma"},
        {0x08, 2, "alpha beta\x0F\tgamma"},
    };
    for (const Case& c : cases) {
        if (DerefStory(Story())->length > 0) DeleteTextAndPlaceCaret(Story(), 0, DerefStory(Story())->length, false, false);
        ASSERT_EQ(InsertStoryBytes(Story(), 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
        WordSpaceOptions = c.options;
        SetStorySelection(Story(), 6, 10);
        DerefStory(Story())->flagsWord |= kStoryWordSelection;
        SaveSpacesAfterSelection(true);
        WordSpaceOptions = 0;
        EXPECT_EQ(Text(Story()), c.after) << int(c.options);
        EXPECT_EQ(UndoState.smartSpaceMode, c.kept ? kSmartSpaceRemoved : kSmartSpaceNone) << int(c.options);
        UndoState.smartSpaceMode = kSmartSpaceNone;
    }
    ExpectSound(Story());
}

// The Undo entry names Undo Cut while the cut is recorded and Redo Cut while
// it is undone.
TEST_F(TextUndoTest, UndoAndRedoOfATextCutAlternate) {
    ASSERT_EQ(InsertStoryBytes(Story(), 0, "one two three", 13), 0);
    const std::int16_t savedTool = CurrentTool;
    ItemRecord* savedItem = CurrentItem;
    CurrentTool = kToolContent;
    CurrentItem = box_;
    SetStorySelection(Story(), 4, 8);  // "two "
    CutCommand();
    EXPECT_EQ(Text(Story()), "one three");
    struct Step {
        bool redo;
        const char* text;
        bool undone;
    } steps[] = {{false, "", false}, {false, "one two three", true}, {true, "one three", false},
                 {false, "one two three", true}};
    for (const Step& step : steps) {
        if (*step.text) {
            if (step.redo) RedoLastOperation();
            else UndoLastOperation();
            EXPECT_EQ(Text(Story()), step.text);
        }
        EXPECT_TRUE(CanUndoOrRedo()) << step.text;
        EXPECT_EQ(UndoState.undone, step.undone ? kUndoCut : 0) << step.text;
        if (!step.undone) { EXPECT_EQ(UndoState.recorded, kUndoCut) << step.text; }
    }
    EXPECT_EQ(DerefStory(Story())->selectionStart, 4);
    EXPECT_EQ(DerefStory(Story())->selectionEnd, 8) << "the text that came back is selected";
    PrepareUndo(kUndoNothing);
    CurrentItem = savedItem;
    CurrentTool = savedTool;
    ExpectSound(Story());
}

TEST_F(TextUndoTest, UndoOfAPasteTakesThePastedTextOutAndPutsTheReplacedTextBack) {
    ASSERT_EQ(InsertStoryBytes(Story(), 0, "one two", 7), 0);
    SetStorySelection(Story(), 4, 7);
    ASSERT_FALSE(CopyTextToHolder(kClipboardTextHolder));  // "two"
    struct Case {
        std::int32_t start, end;
        const char* pasted;
    } cases[] = {{0, 3, "two two"}, {3, 3, "onetwo two"}};
    for (const Case& c : cases) {
        SetStorySelection(Story(), c.start, c.end);
        PrepareUndo(kUndoPaste);
        ASSERT_FALSE(PasteTextFromHolder(kClipboardTextHolder));
        EXPECT_EQ(Text(Story()), c.pasted);
        UndoLastOperation();
        EXPECT_EQ(Text(Story()), "one two");
    }
    ExpectSound(Story());
}

TEST_F(TextUndoTest, UndoAndRedoOfAFormatChangeSwapTheOldAndNewFormats) {
    Fill(30);
    SetStorySelection(Story(), 10, 20);
    ASSERT_TRUE(PrepareTextUndo(kUndoFontChange));
    SetCharAttribute(Story(), 3, Pt(20), nullptr, false);
    for (int round = 0; round < 2; round++) {
        UndoLastOperation();
        SetStorySelection(Story(), 10, 20);
        EXPECT_NE(GetCharAttribute(Story(), 3, nullptr, false), Pt(20)) << round;
        RedoLastOperation();
        SetStorySelection(Story(), 10, 20);
        EXPECT_EQ(GetCharAttribute(Story(), 3, nullptr, false), Pt(20)) << round;
        EXPECT_EQ(UndoState.recorded, kUndoFontChange);
    }
    ExpectSound(Story());
}

TEST(TextFormatSteps, ARunsStepEndsInsideTheRange) {
    struct Case {
        std::int32_t at, runEnd, rangeEnd, step;
    } cases[] = {
        {0, 10, 20, 10},   // the whole run lies inside
        {5, 30, 20, 15},   // the run goes past the range end
        {20, 30, 20, 0},   // starts at the range end
        {25, 30, 20, 0},   // starts past it
    };
    for (const Case& c : cases) EXPECT_EQ(ClipRunToRange(c.at, c.runEnd, c.rangeEnd), c.step) << c.at << " " << c.runEnd;
}

// A saved run longer than what is left of the story formats up to its end.
TEST_F(TextUndoTest, ASavedCharacterFormatGoesOnAsFarAsTheStoryReaches) {
    Fill(30);
    SetStorySelection(Story(), 0, 5);
    SetCharAttribute(Story(), 3, Pt(20), nullptr, false);
    const std::int32_t big = FindCharRunAt(Story(), 0, nullptr, nullptr, true);
    ApplySavedCharFormat(Story(), 25, 100, big);
    ApplySavedCharFormat(Story(), 30, 4, big);  // nothing is there
    ApplySavedCharFormat(Story(), 10, 0, big);
    SetStorySelection(Story(), 25, 30);
    EXPECT_EQ(GetCharAttribute(Story(), 3, nullptr, false), Pt(20));
    SetStorySelection(Story(), 5, 25);
    EXPECT_NE(GetCharAttribute(Story(), 3, nullptr, false), Pt(20));
    ExpectSound(Story());
}

// Saving and restoring the formats of many runs takes a while: both ask for the busy cursor.
TEST_F(TextUndoTest, SavingAndRestoringFormatsShowTheBusyCursor) {
    Fill(30);
    SetStorySelection(Story(), 10, 20);
    static int starts = 0;
    const BusyTimer counting{[](std::uint32_t, void (*)()) { ++starts; }, [] {}};
    SetBusyTimer(counting);
    SaveTextFormatsForUndo(2);
    EXPECT_EQ(starts, 1);
    SetBusyTimer(counting);
    RestoreTextFormatsForUndo(2);
    EXPECT_EQ(starts, 2);
    SetBusyTimer({});
    StopBusyTimer();
}

// A style change that also sets paragraph styles keeps whole paragraphs:
// the characters of the selection's paragraphs beyond it come back too.
TEST_F(TextUndoTest, FormatsOfAStyleChangeWithParagraphStylesCoverWholeParagraphs) {
    const std::string text = "aaaaa\rbbbbb\rccccc";
    ASSERT_EQ(InsertStoryBytes(Story(), 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
    const auto sizeAt = [this](std::int32_t at) {
        SetStorySelection(Story(), at, at + 1);
        return GetCharAttribute(Story(), 3, nullptr, false);
    };
    const Fixed before = sizeAt(0);
    ASSERT_NE(before, Pt(20));
    for (const std::int32_t end : {8, 12}) {  // inside the second paragraph, and just after its break
        SCOPED_TRACE(end);
        SetStorySelection(Story(), 2, end);
        SaveTextFormatsForUndo(3);
        SetStorySelection(Story(), 0, static_cast<std::int32_t>(text.size()));
        SetCharAttribute(Story(), 3, Pt(20), nullptr, false);
        SetStorySelection(Story(), 2, end);
        RestoreTextFormatsForUndo(3);
        EXPECT_EQ(sizeAt(0), before) << "the first paragraph from its start";
        EXPECT_EQ(sizeAt(10), before) << "the second paragraph to its end";
        EXPECT_EQ(sizeAt(14), Pt(20)) << "the third paragraph is not the selection's";
        SetStorySelection(Story(), 0, static_cast<std::int32_t>(text.size()));
        SetCharAttribute(Story(), 3, before, nullptr, false);
    }
    ExpectSound(Story());
}

// A style change that also applies paragraph style sheets is recorded with
// whole paragraphs, their formats included; a plain one only with the
// selection's characters.
TEST_F(TextUndoTest, AStyleChangeWithParagraphStylesIsUndoneOverWholeParagraphs) {
    const std::string text = "aaaaa\rbbbbb\rccccc";
    ASSERT_EQ(InsertStoryBytes(Story(), 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
    const auto sizeAt = [this](std::int32_t at) {
        SetStorySelection(Story(), at, at + 1);
        return GetCharAttribute(Story(), 3, nullptr, false);
    };
    const auto alignmentAt = [this](std::int32_t at) {
        SetStorySelection(Story(), at, at);
        return GetParaAttribute(Story(), 18, nullptr);
    };
    const Fixed before = sizeAt(0);
    for (const bool paragraphs : {true, false}) {
        SCOPED_TRACE(paragraphs);
        SetStorySelection(Story(), 2, 8);
        StyleChangeAppliesParagraphStyles = paragraphs;
        ASSERT_TRUE(PrepareTextUndo(kUndoStyleChange));
        EXPECT_FALSE(StyleChangeAppliesParagraphStyles) << "recording takes the request over";
        SetStorySelection(Story(), 0, 11);
        SetCharAttribute(Story(), 3, Pt(20), nullptr, false);
        SetParaAttribute(Story(), 18, 1, nullptr);
        SetStorySelection(Story(), 2, 8);
        UndoLastOperation();
        EXPECT_EQ(sizeAt(0) == before, paragraphs) << "the paragraph's characters before the selection";
        EXPECT_EQ(sizeAt(4), before);
        EXPECT_EQ(alignmentAt(7) == 0, paragraphs) << "the paragraph formats";
        SetStorySelection(Story(), 2, 8);
        RedoLastOperation();
        EXPECT_EQ(sizeAt(4), Pt(20)) << "Redo applies the change again";
        EXPECT_EQ(alignmentAt(7), 1);
        EXPECT_EQ(UndoState.recorded, kUndoStyleChange);
        PrepareUndo(kUndoNothing);
        SetStorySelection(Story(), 0, static_cast<std::int32_t>(text.size()));
        SetCharAttribute(Story(), 3, before, nullptr, false);
        SetParaAttribute(Story(), 18, 0, nullptr);
    }
    ExpectSound(Story());
}

TEST_F(TextUndoTest, UndoOfAPasteTakesAwayTheStyleSheetsAndColoursItBrought) {
    ASSERT_EQ(InsertStoryBytes(Story(), 0, "one", 3), 0);
    SetStorySelection(Story(), 0, 3);
    ASSERT_FALSE(CopyTextToHolder(kClipboardTextHolder));
    DocumentRecord* document = CurrentDocument;
    auto grow = [](Handle* table, std::int32_t size) {
        const std::int32_t now = std::max(0, GetHandleSize(*table));
        if (*table == kNoHandle) *table = AllocateHandleClear(size);
        else ASSERT_TRUE(ResizeHandle(*table, now + size));
        std::memset(DerefHandleAs<std::uint8_t>(*table) + now, 0, static_cast<std::size_t>(size));
    };
    grow(&document->paragraphStyles, kParaStyleRecordSize);  // one the document had
    const std::int32_t paragraphs = GetHandleSize(document->paragraphStyles);
    const std::int32_t characters = std::max(0, GetHandleSize(document->characterStyles));
    if (document->colorList == kNoHandle) document->colorList = NewColorList();
    const std::int32_t colours = GetHandleSize(document->colorList);
    SetStorySelection(Story(), 3, 3);
    PrepareUndo(kUndoPaste);
    // The paste brings a paragraph style, a character style and a colour.
    ASSERT_FALSE(PasteTextFromHolder(kClipboardTextHolder));
    grow(&document->paragraphStyles, kParaStyleRecordSize);
    grow(&document->characterStyles, kCharStyleRecordSize);
    std::int32_t offset = 0;
    ASSERT_NE(PoolAddRecord(document->colorList, 64, &offset), 0);
    // The Paragraph Style Sheets menu as the paste left it: No Style and both style sheets.
    const sys::MenuHandle menu = sys::NewPopupMenu();
    sys::AppendMenuItem(menu, 0, kCommandFirstParagraphStyleSheet, "No Style");
    SetMenuSlot(menu, -1, kMenuSlotParagraphStyleSheet);
    ForgetDocumentMenus(CurrentDocumentSlot);
    RebuildStyleSheetMenus(CurrentDocumentSlot);
    // Earlier tests may have left style sheets in the document: the menu
    // lists No Style and every one of them.
    EXPECT_EQ(sys::GetMenuItemCount(menu), 1 + GetHandleSize(document->paragraphStyles) / kParaStyleRecordSize);
    while (GetPendingUpdates() != 0) BroadcastPendingUpdates();
    UndoLastOperation();
    EXPECT_EQ(Text(Story()), "one");
    EXPECT_EQ(GetHandleSize(document->paragraphStyles), paragraphs);
    EXPECT_EQ(std::max(0, GetHandleSize(document->characterStyles)), characters);
    EXPECT_EQ(GetHandleSize(document->colorList), colours);
    EXPECT_EQ(sys::GetMenuItemCount(menu), 1 + paragraphs / kParaStyleRecordSize)
        << "the menu lists no style sheet that went";
    EXPECT_NE(GetPendingUpdates() & kUpdateStyleSheets, 0) << "the palettes are told";
    SetMenuSlot(0, -1, kMenuSlotParagraphStyleSheet);
    sys::DestroyMenu(menu);
    ResetDocumentMenus();
}

}  // namespace

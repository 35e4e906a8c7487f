// The style sheet edit transaction over a document: names of new and
// duplicated style sheets, deletion with replacements, Based On choices and
// the commit that renumbers and re-formats the text.
#include "typography/style_edit.h"

#include <cstring>
#include <string>
#include <vector>

#include "tests/callback_subscriber.h"
#include "../text/composition_fixture.h"
#include "text/text_attributes.h"
#include "typography/edit_char_style_dialog.h"
#include "typography/list_definitions.h"
#include "typography/style_keys.h"
#include "typography/style_tables.h"
#include "typography_fixture.h"
#include "ui/framework.h"

namespace {

constexpr std::int16_t kParaStyleNumber = 55;  // the paragraph attribute of the style sheet number

struct DialogCall {
    bool isCharacter;
    std::vector<std::int16_t> positions;
};
std::vector<DialogCall> gDialogCalls;
std::int16_t gAnswer = 0;

std::int16_t Answer(bool isCharacter, const std::int16_t* positions, std::int32_t count) {
    gDialogCalls.push_back({isCharacter, std::vector<std::int16_t>(positions, positions + count)});
    return gAnswer;
}

class StyleEdit : public TypographyTest {
protected:
    void SetUp() override {
        TypographyTest::SetUp();
        document_ = GetDocumentRecord(slot_);
        CurrentDocument = document_;
        CurrentDocumentSlot = slot_;
        gDialogCalls.clear();
        gAnswer = 0;
        SetDeleteStyleAnswerHook(Answer);
        // Three paragraph style sheets A, B, C and two character style sheets.
        SetParas({"A", "B", "C"});
        SetChars({"X", "Y"});
    }
    void TearDown() override {
        if (GetStyleEditState().paraWork != kNoHandle) EndStyleEdit();
        StyleEditState& state = GetStyleEditState();
        if (state.paraTable != kNoHandle) DisposeParaStyleList(state.paraTable);
        DisposeHandleAndClear(&state.charTable);
        state = StyleEditState{};
        SetDeleteStyleAnswerHook(nullptr);
        CurrentTextBox = nullptr;
        TypographyTest::TearDown();
    }
    void SetParas(std::initializer_list<const char*> names) {
        ParaStyleRecord first = DerefHandleAs<ParaStyleRecord>(document_->paragraphStyles)[0];
        first.tabs = kNoHandle;
        first.tabCount = 0;
        first.header = {};
        first.header.nextStyle = -1;
        first.charStyle = kOwnCharStyle;
        DisposeParaStyleList(document_->paragraphStyles);
        document_->paragraphStyles = AllocateHandle(0);
        for (const char* name : names) {
            ParaStyleRecord record = first;
            std::strcpy(record.header.name, name);
            const std::int32_t n = GetHandleSize(document_->paragraphStyles) / kParaStyleBytes;
            ASSERT_TRUE(SetTableSize(&document_->paragraphStyles, (n + 1) * kParaStyleBytes));
            DerefHandleAs<ParaStyleRecord>(document_->paragraphStyles)[n] = record;
        }
    }
    void SetChars(std::initializer_list<const char*> names) {
        CharStyleRecord first{};
        std::memcpy(&first, DerefHandle(document_->characterStyles), sizeof first);
        first.header = {};
        first.header.flags = kSheetIsCharacter;
        first.header.nextStyle = -1;
        DisposeHandleAndClear(&document_->characterStyles);
        document_->characterStyles = AllocateHandle(0);
        for (const char* name : names) {
            CharStyleRecord record = first;
            std::strcpy(record.header.name, name);
            const std::int32_t n = GetHandleSize(document_->characterStyles) / kCharStyleBytes;
            ASSERT_TRUE(SetTableSize(&document_->characterStyles, (n + 1) * kCharStyleBytes));
            DerefHandleAs<CharStyleRecord>(document_->characterStyles)[n] = record;
        }
    }
    static ParaStyleRecord& EditPara(std::int32_t i) { return DerefHandleAs<ParaStyleRecord>(GetStyleEditState().paraTable)[i]; }
    static ParaStyleRecord& DocPara(DocumentRecord* d, std::int32_t i) { return DerefHandleAs<ParaStyleRecord>(d->paragraphStyles)[i]; }
    static std::vector<std::string> EditNames(bool isCharacter) {
        const Handle table = isCharacter ? GetStyleEditState().charTable : GetStyleEditState().paraTable;
        const std::int32_t size = isCharacter ? kCharStyleBytes : kParaStyleBytes;
        std::vector<std::string> names;
        for (std::int32_t i = 0; i < GetHandleSize(table) / size; i++) names.emplace_back(DerefHandleAs<char>(table) + i * size);
        return names;
    }
    static std::string WorkName(bool isCharacter) {
        return DerefHandleAs<char>(isCharacter ? GetStyleEditState().charWork : GetStyleEditState().paraWork);
    }
    // Stores the paragraph working record (a new one is appended).
    static void StoreWork() {
        ParaStyleRecord record = *DerefHandleAs<ParaStyleRecord>(GetStyleEditState().paraWork);
        StoreParaStyleEdit(&record);
    }
    static Handle Positions(std::initializer_list<std::int16_t> positions) {
        Handle h = kNoHandle;
        std::vector<std::int16_t> v(positions);
        CopyBytesToNewHandle(v.data(), &h, static_cast<std::int32_t>(v.size() * 2));
        return h;
    }
    // A text box whose paragraphs use the given paragraph style sheets.
    Handle StoryWithParagraphs(std::initializer_list<std::uint16_t> styles) {
        TextBoxRecord* box = AddTextBox(slot_);
        box->content = NewStory(slot_);
        std::string text;
        for (std::size_t i = 0; i < styles.size(); i++) text += i ? "\rp" : "p";
        EXPECT_EQ(InsertStoryBytes(box->content, 0, text.data(), static_cast<std::int32_t>(text.size())), 0);
        std::int32_t at = 0;
        for (std::uint16_t style : styles) {
            SetStorySelection(box->content, at, at);
            SetParaAttribute(box->content, kParaStyleNumber, style, nullptr);
            at += 2;
        }
        return box->content;
    }
    static std::int32_t ParaStyleAt(Handle story, std::int32_t at) {
        SetStorySelection(story, at, at);
        return GetParaAttribute(story, kParaStyleNumber, nullptr);
    }
    DocumentRecord* document_ = nullptr;
};

TEST_F(StyleEdit, NewAndDuplicateNames) {
    BeginStyleEdit();
    PrepareStyleWorkRecord(kPrepareNew, nullptr, false);
    EXPECT_EQ(WorkName(false), "New Style Sheet");
    EXPECT_EQ(GetStyleEditState().paraEditIndex, -1);
    StoreWork();
    PrepareStyleWorkRecord(kPrepareNew, nullptr, false);
    EXPECT_EQ(WorkName(false), "New Style Sheet 2");
    EXPECT_EQ(GetStyleEditState().paraCount, 4);

    // Duplicates of B, then of a name of 60 characters.
    PrepareStyleWorkRecord(kPrepareDuplicate, "b", false);
    EXPECT_EQ(WorkName(false), "Copy of B");
    EXPECT_EQ(GetStyleEditState().paraEditIndex, -2);
    StoreWork();
    PrepareStyleWorkRecord(kPrepareDuplicate, "B", false);
    EXPECT_EQ(WorkName(false), "Copy (2) of B");
    const std::string sixty(60, 'n');
    std::strcpy(EditPara(2).header.name, sixty.c_str());
    PrepareStyleWorkRecord(kPrepareDuplicate, sixty.c_str(), false);
    EXPECT_EQ(WorkName(false), ("Copy of " + sixty).substr(0, 63));
    // A character duplicate has no next style and no key.
    DerefHandleAs<CharStyleRecord>(GetStyleEditState().charTable)[0].header.keyCode = 113;
    PrepareStyleWorkRecord(kPrepareDuplicate, "X", true);
    EXPECT_EQ(WorkName(true), "Copy of X");
    EXPECT_EQ(DerefHandleAs<CharStyleRecord>(GetStyleEditState().charWork)->header.keyCode, 0);
    EXPECT_EQ(DerefHandleAs<CharStyleRecord>(GetStyleEditState().charWork)->header.nextStyle, -1);
}

TEST_F(StyleEdit, ADuplicateKeepsItsNextStyle) {
    DocPara(document_, 1).header.nextStyle = 0;  // B: No Style
    DocPara(document_, 2).header.nextStyle = 3;  // C: itself
    BeginStyleEdit();
    struct {
        const char* name;
        std::int16_t next;
        std::int16_t nextUseOfC;
    } cases[] = {
        {"A", -1, 0},  // Self stays Self
        {"B", 0, 0},   // No Style stays No Style
        {"C", 3, 1},   // the copy of a self-following style sheet follows the original
    };
    for (const auto& c : cases) {
        PrepareStyleWorkRecord(kPrepareDuplicate, c.name, false);
        EXPECT_EQ(DerefHandleAs<ParaStyleRecord>(GetStyleEditState().paraWork)->header.nextStyle, c.next) << c.name;
        EXPECT_EQ(StyleUseCount(GetStyleEditState().paraNextUse, 2), c.nextUseOfC) << c.name;
    }
}

TEST_F(StyleEdit, NamesAreTrimmedAndUniqueWithoutRegardToCase) {
    BeginStyleEdit();
    PrepareStyleWorkRecord(kPrepareEdit, "A", false);
    struct {
        const char* typed;
        bool valid;
        const char* stored;
    } cases[] = {
        {"a", true, "a"},             // its own name in another case
        {"b", false, "b"},            // another's name in any case
        {"  Body \xA0", true, "Body"},  // spaces and no-break spaces go
        {" C ", false, "C"},
    };
    for (const auto& c : cases) {
        char name[512] = {};
        std::strcpy(name, c.typed);
        EXPECT_EQ(ValidateEditedStyleName(name, false), c.valid) << c.typed;
        EXPECT_STREQ(name, c.stored);
    }
    char longName[512];
    std::memset(longName, 'z', 100);
    longName[100] = 0;
    EXPECT_TRUE(ValidateEditedStyleName(longName, false));
    EXPECT_EQ(std::strlen(longName), 63u);
}

TEST_F(StyleEdit, DeletionAsksOnceAndOnlyForStyleSheetsInUse) {
    BeginStyleEdit();
    // None in use: nothing is asked.
    Handle all = Positions({2, 0, 1});
    EXPECT_TRUE(DeleteStyleSheets(GetStyleEditState().paraTable, all, 0, true, true));
    FreeHandle(all);
    EXPECT_TRUE(gDialogCalls.empty());
    EXPECT_EQ(GetHandleSize(GetStyleEditState().paraTable), 0);
    EndStyleEdit();
    DisposeParaStyleList(GetStyleEditState().paraTable);
    GetStyleEditState().paraTable = kNoHandle;
    DisposeHandleAndClear(&GetStyleEditState().charTable);

    // B is in use in the text: deleting A and B asks once for both.
    const Handle story = StoryWithParagraphs({2});
    BeginStyleEdit();
    Handle two = Positions({0, 1});
    gAnswer = 3;
    EXPECT_TRUE(DeleteStyleSheets(GetStyleEditState().paraTable, two, 0, true, true));
    FreeHandle(two);
    ASSERT_EQ(gDialogCalls.size(), 1u);
    EXPECT_EQ(gDialogCalls[0].positions, (std::vector<std::int16_t>{0, 1}));
    EXPECT_EQ(EditNames(false), std::vector<std::string>{"C"});
    // B (working number 2) is replaced by C, now the first.
    ASSERT_EQ(GetHandleSize(GetStyleEditState().deletedParaNumbers), 2);
    EXPECT_EQ(DerefHandleAs<std::int16_t>(GetStyleEditState().deletedParaNumbers)[0], 2);
    EXPECT_EQ(DerefHandleAs<std::int16_t>(GetStyleEditState().paraReplacements)[0], 1);
    CommitStyleEdit();
    EXPECT_EQ(ParaStyleAt(story, 0), 1);
    // Cancel deletes nothing.
    EndStyleEdit();
    BeginStyleEdit();
    gAnswer = -1;
    EXPECT_FALSE(DeleteStyleSheetAt(0, true));
    EXPECT_EQ(EditNames(false), std::vector<std::string>{"C"});
}

TEST_F(StyleEdit, AReplacementCountsAsInUseAndItsChoiceFollows) {
    SetParas({"A", "B", "C", "D"});
    const Handle story = StoryWithParagraphs({1, 4});
    BeginStyleEdit();
    gAnswer = 2;  // A goes, B takes its place
    EXPECT_TRUE(DeleteStyleSheetAt(0, true));
    EXPECT_EQ(GetReplacementChoice(), 1);  // B is first now
    // B is not in the text but replaces A: deleting it asks again.
    gAnswer = 2;  // C, second of B C D
    EXPECT_TRUE(DeleteStyleSheetAt(0, true));
    EXPECT_EQ(gDialogCalls.size(), 2u);
    EXPECT_EQ(EditNames(false), (std::vector<std::string>{"C", "D"}));
    ASSERT_EQ(GetHandleSize(GetStyleEditState().paraReplacements), 2);
    EXPECT_EQ(DerefHandleAs<std::int16_t>(GetStyleEditState().paraReplacements)[0], 1);  // A's follows to C
    CommitStyleEdit();
    EXPECT_EQ(ParaStyleAt(story, 0), 1);  // A's paragraph is C's now
    EXPECT_EQ(ParaStyleAt(story, 2), 2);  // D moved from 4 to 2
}

TEST_F(StyleEdit, AnUnusedStyleSheetDeletedBeforeTheReplacementMovesIt) {
    SetParas({"A", "B", "C", "D", "E"});
    const Handle story = StoryWithParagraphs({1, 5});
    BeginStyleEdit();
    gAnswer = 5;  // E replaces A; B, not in use, goes too
    Handle two = Positions({0, 1});
    EXPECT_TRUE(DeleteStyleSheets(GetStyleEditState().paraTable, two, 0, true, true));
    FreeHandle(two);
    EXPECT_EQ(EditNames(false), (std::vector<std::string>{"C", "D", "E"}));
    ASSERT_EQ(GetHandleSize(GetStyleEditState().paraReplacements), 2);
    EXPECT_EQ(DerefHandleAs<std::int16_t>(GetStyleEditState().paraReplacements)[0], 3);
    CommitStyleEdit();
    EXPECT_EQ(ParaStyleAt(story, 0), 3);  // A's paragraph is E's
    EXPECT_EQ(ParaStyleAt(story, 2), 3);
}

TEST_F(StyleEdit, BasedOnFollowsTheReplacementExceptTheReplacementItself) {
    SetParas({"A", "B", "C"});
    DocPara(document_, 1).header.basedOn = 1;
    DocPara(document_, 2).header.basedOn = 1;
    DocPara(document_, 2).header.nextStyle = 1;
    BeginStyleEdit();
    EXPECT_EQ(StyleUseCount(GetStyleEditState().paraBasedOnUse, 0), 2);
    EXPECT_EQ(StyleUseCount(GetStyleEditState().paraNextUse, 0), 1);
    gAnswer = 3;  // C replaces A
    EXPECT_TRUE(DeleteStyleSheetAt(0, true));
    EXPECT_EQ(EditPara(0).header.basedOn, 2);  // B: based on C
    EXPECT_EQ(EditPara(1).header.basedOn, 0);  // C itself: on nothing
    EXPECT_EQ(EditPara(1).header.nextStyle, 2);
    EXPECT_EQ(StyleUseCount(GetStyleEditState().paraBasedOnUse, 1), 1);
    EXPECT_EQ(StyleUseCount(GetStyleEditState().paraNextUse, 1), 1);
    EXPECT_EQ(GetHandleSize(GetStyleEditState().paraBasedOnUse), 4);
}

TEST_F(StyleEdit, BasedOnCannotMakeACycle) {
    SetParas({"A", "B", "C"});
    DocPara(document_, 1).header.basedOn = 1;  // B on A
    DocPara(document_, 2).header.basedOn = 2;  // C on B
    DocPara(document_, 0).paragraph.leftIndent = Pt(10);
    BeginStyleEdit();
    PrepareStyleWorkRecord(kPrepareEdit, "A", false);
    Handle bases = AllocateEmptyHandle();
    SetExcludedBases(bases);
    PruneBasedOnChoices(0, false, 0);
    bases = GetExcludedBases();
    ASSERT_EQ(GetHandleSize(bases), 6);
    auto* record = DerefHandleAs<std::uint8_t>(GetStyleEditState().paraWork);
    ChangeBasedOn("C", record);
    EXPECT_EQ(reinterpret_cast<ParaStyleRecord*>(record)->header.basedOn, 0);
    // A style sheet of none takes its new base whole (a dialog of its own).
    ResizeHandle(bases, 0);
    PrepareStyleWorkRecord(kPrepareEdit, "C", false);
    record = DerefHandleAs<std::uint8_t>(GetStyleEditState().paraWork);
    reinterpret_cast<ParaStyleRecord*>(record)->header.basedOn = 0;
    ChangeBasedOn("a", record);
    EXPECT_EQ(reinterpret_cast<ParaStyleRecord*>(record)->header.basedOn, 1);
    EXPECT_EQ(reinterpret_cast<ParaStyleRecord*>(record)->paragraph.leftIndent, Pt(10));
    DisposeHandleAndClear(&bases);
    SetExcludedBases(kNoHandle);
}

TEST_F(StyleEdit, NoStyleReplacementClearsTextListsAndCharacterStyles) {
    DocPara(document_, 0).charStyle = 2;  // A uses Y
    const Handle story = StoryWithParagraphs({3});
    ListDefinition list{};
    std::strcpy(list.name, "Contents");
    list.entries[0] = {3, 0, 0, 0, 1};
    list.entries[1] = {1, 0, 0, 0, 3};
    list.entries[2].style = -1;
    DisposeHandleAndClear(&document_->listStyles);
    CopyBytesToNewHandle(&list, &document_->listStyles, sizeof list);
    BeginStyleEdit();
    gAnswer = 0;
    EXPECT_TRUE(DeleteStyleSheetAt(2, true));  // C, in the text and the list
    EXPECT_TRUE(DeleteStyleSheetAt(1, false));  // Y, A's character style
    CommitStyleEdit();
    EXPECT_EQ(ParaStyleAt(story, 0), 0);
    EXPECT_EQ(DocPara(document_, 0).charStyle, kOwnCharStyle);
    const ListDefinition& after = *DerefHandleAs<ListDefinition>(document_->listStyles);
    EXPECT_EQ(after.entries[0].style, 1);
    EXPECT_EQ(after.entries[0].formatAs, 0);
    EXPECT_EQ(after.entries[1].style, -1);
    EXPECT_EQ(document_->changeFlags & kChangedPrompt, kChangedPrompt);
}

TEST_F(StyleEdit, AChangedStyleSheetReformatsItsText) {
    const Handle story = StoryWithParagraphs({1, 2});
    BeginStyleEdit();
    PrepareStyleWorkRecord(kPrepareEdit, "A", false);
    ParaStyleRecord edited = *DerefHandleAs<ParaStyleRecord>(GetStyleEditState().paraWork);
    edited.ownChars.size = Pt(31);
    edited.paragraph.alignment = 2;
    PropagateParaStyleEdit(&edited);
    StoreParaStyleEdit(&edited);
    EXPECT_TRUE(EditPara(0).header.flags & kSheetChangedInEdit);
    CommitStyleEdit();
    SetStorySelection(story, 0, 1);
    EXPECT_EQ(GetCharAttribute(story, 3, nullptr, false), Pt(31));
    EXPECT_EQ(GetParaAttribute(story, 18, nullptr), 2);
    SetStorySelection(story, 2, 3);
    EXPECT_NE(GetCharAttribute(story, 3, nullptr, false), Pt(31));
    EXPECT_EQ(GetParaAttribute(story, 18, nullptr), 0);
    EXPECT_EQ(DocPara(document_, 0).header.flags & kSheetChangedInEdit, 0);
    EXPECT_EQ(DocPara(document_, 0).header.workingNumber, 0);
    ExpectSound(story);
}

// A chain of boxes two fixed-width lines deep, one two-line paragraph in
// each, of style sheets A, B, A, B; the boxes each line was composed in.
class StyleEditChain : public StyleEdit {
protected:
    void SetUp() override {
        StyleEdit::SetUp();
        SetLineComposer([](TextBoxRecord* box, std::int32_t offset, CompositionState* state, LineBuffers* buffers) {
            composedIn_.push_back(box);
            return ComposeFixedWidthLine(box, offset, state, buffers);
        });
        FixedWidthLines = {Pt(6), Pt(12), Pt(9), Pt(3)};
        const char* const paragraphs[] = {"aaaaa bbbbb\r", "ccccc ddddd\r", "eeeee fffff\r", "ggggg hhhhh"};
        for (int i = 0; i < 4; i++) {
            TextBoxRecord* box = AddTextBox(slot_);
            box->geometry.box = {Pt(72), Pt(72), Pt(98), Pt(134)};  // a 60 x 24 pt frame 1 pt inside
            box->columnCount = 1;
            for (Fixed& inset : box->textInsets) inset = 0;
            box->frameWidth = 0;
            if (i == 0) {
                box->content = NewStory(slot_);
            } else {
                box->content = boxes_[0]->content;
                boxes_[i - 1]->nextBox = RefOf(box);
                box->previousBox = RefOf(boxes_[i - 1]);
            }
            boxes_.push_back(box);
        }
        story_ = boxes_[0]->content;
        std::int32_t at = 0;
        for (int i = 0; i < 4; i++) {
            const std::int32_t n = static_cast<std::int32_t>(std::strlen(paragraphs[i]));
            ASSERT_EQ(InsertStoryBytes(story_, at, paragraphs[i], n), 0);
            SetStorySelection(story_, at, at);
            SetParaAttribute(story_, kParaStyleNumber, i % 2 ? 2 : 1, nullptr);
            at += n;
        }
        MarkTextForRecompose(boxes_[0], 1);
        ReflowChangedText(0);
        composedIn_.clear();
    }
    void TearDown() override {
        SetLineComposer(nullptr);
        for (TextBoxRecord* box : boxes_) {
            DisposeHandleAndClear(&box->lineTable);
            DisposeHandleAndClear(&box->savedLines);
        }
        for (std::size_t i = 1; i < boxes_.size(); i++) boxes_[i]->content = kNoHandle;
        boxes_.clear();
        DisposeStory(story_);
        StyleEdit::TearDown();
    }
    static void CommitA(void (*edit)(ParaStyleRecord*)) {
        BeginStyleEdit();
        PrepareStyleWorkRecord(kPrepareEdit, "A", false);
        ParaStyleRecord edited = *DerefHandleAs<ParaStyleRecord>(GetStyleEditState().paraWork);
        edit(&edited);
        PropagateParaStyleEdit(&edited);
        StoreParaStyleEdit(&edited);
        CommitStyleEdit();
    }
    std::vector<std::vector<std::int32_t>> LineStarts() const {
        std::vector<std::vector<std::int32_t>> starts;
        for (TextBoxRecord* box : boxes_) {
            starts.emplace_back();
            const LineRecord* lines = GetBoxLines(box);
            for (std::int32_t i = 0; lines && i < box->lineCount; i++)
                starts.back().push_back(lines[i].start + box->firstCharOffset);
        }
        return starts;
    }
    std::vector<TextBoxRecord*> boxes_;
    Handle story_ = kNoHandle;
    static inline std::vector<TextBoxRecord*> composedIn_;
};

// A changed style sheet composes the text from its first paragraph to its
// last again, and not the boxes after, where nothing moved; what it
// composes is what composing everything gives.
TEST_F(StyleEditChain, AChangedStyleSheetComposesTheTextItReformatsAndNoMore) {
    const auto before = LineStarts();
    ASSERT_EQ(before, (std::vector<std::vector<std::int32_t>>{{0, 6, 12}, {12, 18, 24}, {24, 30, 36}, {36, 42, 47}}));
    CommitA([](ParaStyleRecord* a) { a->paragraph.alignment = 2; });
    std::vector<TextBoxRecord*> composed = composedIn_;
    composed.erase(std::unique(composed.begin(), composed.end()), composed.end());
    EXPECT_EQ(composed, (std::vector<TextBoxRecord*>{boxes_[0], boxes_[1], boxes_[2]}));
    EXPECT_EQ(LineStarts(), before);
    // A leading that moves the text on: every box after the first changes.
    CommitA([](ParaStyleRecord* a) { a->paragraph.leading = Pt(20); });
    const auto committed = LineStarts();
    EXPECT_NE(committed, before);
    MarkTextForRecompose(boxes_[0], 1);
    for (std::size_t i = 1; i < boxes_.size(); i++) MarkTextForRecompose(boxes_[i], 1);
    ReflowChangedText(0);
    EXPECT_EQ(committed, LineStarts());
}

TEST_F(StyleEdit, ADeletedStyleSheetReplacedByANewOne) {
    const Handle story = StoryWithParagraphs({2, 3});
    BeginStyleEdit();
    PrepareStyleWorkRecord(kPrepareNew, nullptr, false);
    ParaStyleRecord fresh = *DerefHandleAs<ParaStyleRecord>(GetStyleEditState().paraWork);
    fresh.paragraph.alignment = 1;
    StoreParaStyleEdit(&fresh);
    gAnswer = 4;  // the new one
    EXPECT_TRUE(DeleteStyleSheetAt(1, true));
    CommitStyleEdit();
    EXPECT_EQ(ParaStyleAt(story, 0), 3);  // the new one, third of A C New
    EXPECT_EQ(GetParaAttribute(story, 18, nullptr), 1);
    EXPECT_EQ(ParaStyleAt(story, 2), 2);  // C from 3 to 2
    ExpectSound(story);
}

// A commit after an edit dialog was cancelled leaves the tables as they were
// and still marks the document changed.
TEST_F(StyleEdit, ACommitAfterACancelledEditChangesNothingButMarksTheDocument) {
    const Handle story = StoryWithParagraphs({1, 2, 3});
    document_->changeFlags = 0;
    BeginStyleEdit();
    PrepareStyleWorkRecord(kPrepareEdit, "B", false);  // the dialog opened, then cancelled: nothing stored
    CommitStyleEdit();
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < GetHandleSize(document_->paragraphStyles) / kParaStyleBytes; i++)
        names.emplace_back(DocPara(document_, i).header.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    for (std::int32_t at : {0, 2, 4}) EXPECT_EQ(ParaStyleAt(story, at), at / 2 + 1) << at;
    EXPECT_EQ(DocPara(document_, 1).header.workingNumber, 0);
    EXPECT_EQ(document_->changeFlags & kChangedPrompt, kChangedPrompt);
}

// Modules hear the commit before anything is installed: words 3 to 8 of the
// record hold the two edit copies and their deletion and replacement arrays.
TEST_F(StyleEdit, TheCommitTellsModulesTheSixHandles) {
    static StyleEditCommitRecord heard;
    static std::vector<std::int16_t> deleted, replacements;
    heard = {};
    deleted.clear();
    replacements.clear();
    StoryWithParagraphs({2});
    BeginStyleEdit();
    gAnswer = 1;  // A for B
    EXPECT_TRUE(DeleteStyleSheetAt(1, true));
    const StyleEditState state = GetStyleEditState();
    test_callbacks::Listen({kCallbackStyleEditCommit}, [](std::int16_t, void* record) {
        std::memcpy(&heard, record, sizeof heard);
        auto values = [](Handle h) {
            const std::int16_t* v = h != kNoHandle ? DerefHandleAs<std::int16_t>(h) : nullptr;
            return v ? std::vector<std::int16_t>(v, v + GetHandleSize(h) / 2) : std::vector<std::int16_t>{};
        };
        deleted = values(heard.deletedParaNumbers);
        replacements = values(heard.paraReplacements);
    });
    CommitStyleEdit();
    test_callbacks::StopHost();
    const std::uint32_t* words = reinterpret_cast<const std::uint32_t*>(&heard);
    const Handle expected[6] = {state.paraTable, state.deletedParaNumbers, state.paraReplacements,
                                state.charTable, state.deletedCharNumbers, state.charReplacements};
    for (int k = 0; k < 6; k++) {
        EXPECT_NE(expected[k], kNoHandle) << k;
        EXPECT_EQ(words[2 + k], static_cast<std::uint32_t>(expected[k])) << "word " << k + 3;
    }
    EXPECT_EQ(deleted, std::vector<std::int16_t>{2}) << "B's working number";
    EXPECT_EQ(replacements, std::vector<std::int16_t>{1}) << "A";
}

TEST_F(StyleEdit, ACancelledCharacterEditorKeepsItsEquivalentTaken) {
    CharStyleRecord& x = DerefHandleAs<CharStyleRecord>(document_->characterStyles)[0];
    x.header.keyCode = 116;  // F5
    x.header.keyScanCode = 0x3F;
    const std::uint16_t word = StyleModifierWord(x.header);
    BeginStyleEdit();
    PrepareStyleWorkRecord(kPrepareEdit, "X", true);
    ASSERT_TRUE(IsKeyEquivalentInUse(116, word));
    DialogEventRecord event{kEventAfterCreation, -1, 0, 0, 0};
    EditCharStyleDialog(&event);
    // Backspace in the key field frees the equivalent at once.
    StyleSheetHeader shown = x.header;
    bool handled = false;
    EXPECT_TRUE(CaptureKeyEquivalent(&shown, 256, 0, 8, 0, 7, &handled));
    EXPECT_FALSE(IsKeyEquivalentInUse(116, word));
    for (std::uint32_t e : {kEventCancel, kEventWindowEnds}) {
        event = {e, -1, 0, 0, 0};
        EditCharStyleDialog(&event);
    }
    // X still has F5, so no other style sheet may take it.
    EXPECT_EQ(DerefHandleAs<CharStyleRecord>(GetStyleEditState().charTable)[0].header.keyCode, 116);
    EXPECT_TRUE(IsKeyEquivalentInUse(116, word));
}

TEST_F(StyleEdit, NumbersPastTheTablesEditSafely) {
    DocPara(document_, 0).header.basedOn = 40;
    DocPara(document_, 1).header.nextStyle = 300;
    DocPara(document_, 2).charStyle = 77;
    BeginStyleEdit();
    for (Handle counters : {GetStyleEditState().paraBasedOnUse, GetStyleEditState().paraNextUse,
                            GetStyleEditState().charStyleUse}) {
        const std::int32_t n = GetHandleSize(counters) / 2;
        for (std::int32_t i = 0; i < n; i++) EXPECT_EQ(StyleUseCount(counters, i), 0);
    }
    PrepareStyleWorkRecord(kPrepareDuplicate, "C", false);
    PrepareStyleWorkRecord(kPrepareEdit, "A", false);
    ChangeBasedOn("B", DerefHandleAs<std::uint8_t>(GetStyleEditState().paraWork));
    EXPECT_TRUE(DeleteStyleSheetAt(2, true));
    EXPECT_TRUE(DeleteStyleSheetAt(0, true));
    CommitStyleEdit();
    EXPECT_EQ(GetHandleSize(document_->paragraphStyles), kParaStyleBytes);
}

}  // namespace

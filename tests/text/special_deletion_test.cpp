// Deleting text that holds special characters: unpaired module markers kept
// and put back, anchored items deleted with their anchors, marker pairs
// removed; module kinds asked through their handlers.
#include "callbacks/callback_registry.h"
#include "text/special_kind_modules.h"
#include "text/special_text.h"
#include "text/text_attributes.h"
#include "text_fixture.h"

namespace {

constexpr std::uint32_t kCreator = 0x546D6F64;  // 'Tmod'
constexpr std::uint32_t kOwner = kCreator & 0xFFFFFF00u;
constexpr std::uint32_t kOpen = kOwner | 3 | kSpecialOpening;
constexpr std::uint32_t kClose = kOwner | 3 | kSpecialClosing;

class SpecialDeletionTest : public TextTest {
protected:
    // "ab" [open] "cd" [close] "ef": offsets a0 b1 (2) c3 d4 (5) e6 f7.
    Handle MarkedStory() {
        Handle story = MakeStory("abcdef");
        EXPECT_EQ(InsertSpecialRun(story, 4, kClose, 0, nullptr, nullptr), 0);
        EXPECT_EQ(InsertSpecialRun(story, 2, kOpen, 0, nullptr, nullptr), 0);
        return story;
    }
    // The story as text with markers spelt [ and ].
    static std::string Marked(Handle story) {
        std::string text = Text(story);
        for (std::size_t i = 0; i < text.size(); i++) {
            const std::uint32_t word = GetSpecialKindAt(story, static_cast<std::int32_t>(i));
            if (word == kOpen) text[i] = '[';
            if (word == kClose) text[i] = ']';
        }
        return text;
    }
};

TEST_F(SpecialDeletionTest, UnpairedMarkersSurviveADeletionAndTheCaretPassesTheClosingOnes) {
    struct Case {
        std::int32_t start, end;
        bool keep;
        const char* after;
        std::int32_t caret;
    };
    const Case cases[] = {
        {4, 6, true, "ab[c]ef", 5},   // only the closing marker (with "d"): it comes back, the caret after it
        {4, 6, false, "ab[cef", 4},   // without keeping, it goes
        {1, 3, true, "a[cd]ef", 1},   // only the opening marker: put back, the caret stays before it
        {1, 7, true, "af", 1},        // the whole pair goes with the range
        {1, 6, true, "aef", 1},       // a pair inside the range goes too
        {2, 2, true, "ab[cd]ef", -1}, // an empty range changes nothing
    };
    for (const Case& c : cases) {
        Handle story = MarkedStory();
        EXPECT_FALSE(DeleteTextAndPlaceCaret(story, c.start, c.end, false, c.keep)) << c.start << "-" << c.end;
        EXPECT_EQ(Marked(story), c.after) << c.start << "-" << c.end;
        if (c.caret >= 0) {
            EXPECT_EQ(DerefStory(story)->selectionStart, c.caret) << c.start << "-" << c.end;
            EXPECT_EQ(DerefStory(story)->selectionEnd, c.caret);
        }
        ExpectSound(story);
    }
}

TEST_F(SpecialDeletionTest, MarkersWithDataComeBackWholeInTheirOrder) {
    Handle story = MakeStory("xyz");
    CharAttributeSet data = DerefStory(story)->insertionChar;
    data.size = Pt(7);
    ASSERT_EQ(InsertSpecialRun(story, 1, kClose, 2, "12", &data), 0);   // x ]12 y z
    ASSERT_EQ(InsertSpecialRun(story, 0, kClose | 1, 0, nullptr, nullptr), 0);  // another kind first, unpaired
    // [close1] x [close 1 2] y z: delete everything but "z".
    ASSERT_FALSE(DeleteTextAndPlaceCaret(story, 0, 6, false, true));
    EXPECT_EQ(Text(story), std::string("\x04\x04" "12z"));
    EXPECT_EQ(GetSpecialKindAt(story, 0), kClose | 1);
    EXPECT_EQ(GetSpecialKindAt(story, 1), kClose);
    EXPECT_EQ(GetSpecialKindAt(story, 2), kSpecialContinuation);
    CharFormatRecord format;
    ASSERT_TRUE(GetCharFormatRecord(slot_, FindCharRunAt(story, 2, nullptr, nullptr, true), &format));
    EXPECT_EQ(format.attributes.size, Pt(7)) << "the data keeps its attributes";
    EXPECT_EQ(FindGroupEnd(story, 1), 4);
    EXPECT_EQ(DerefStory(story)->selectionStart, 4) << "after both closing markers";
    EXPECT_EQ(TypedBefore, 4) << "the markers passed count as typed";
    ExpectSound(story);
}

TEST_F(SpecialDeletionTest, SavedMarkersGoBackWhereTheyStood) {
    Handle story = MarkedStory();
    std::int32_t end = 7;
    ASSERT_FALSE(RemoveSpecialRunsInRange(story, 4, &end, true, false));
    EXPECT_EQ(end, 6) << "the closing marker left the range";
    EXPECT_EQ(Marked(story), "ab[cdef");
    EXPECT_EQ(ReinsertSavedMarkers(story, 0, true), 1);
    EXPECT_EQ(Marked(story), "ab[cd]ef");
}

TEST_F(SpecialDeletionTest, AMarkerThatCannotBeSavedStopsTheDeletion) {
    Handle story = MakeStory("abc");
    ASSERT_EQ(InsertSpecialRun(story, 2, kClose, 1, "9", nullptr), 0);
    FailAllocationsAfter(0);
    const bool failed = DeleteTextAndPlaceCaret(story, 1, 4, false, true);
    StopFailingAllocations();
    EXPECT_TRUE(failed);
    EXPECT_EQ(DerefStory(story)->length, 5) << "nothing was deleted";
}

TEST_F(SpecialDeletionTest, AMarkerThatCannotBeSavedLeavesTheAnchoredItemsBeforeIt) {
    TextBoxRecord* box = AddTextBox(slot_);
    box->content = NewStory(slot_);
    Handle story = box->content;
    ASSERT_EQ(InsertStoryBytes(story, 0, "abcd", 4), 0);
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(story, 1, &id), 0);            // a [anchor] bcd
    ItemRecord* item = AddAnchored(box, id);
    ASSERT_EQ(InsertSpecialRun(story, 5, kClose, 1, "9", nullptr), 0);  // a [anchor] bc ]9 d
    const std::int32_t length = DerefStory(story)->length;
    FailAllocationsAfter(0);
    const bool failed = DeleteTextAndPlaceCaret(story, 0, length - 1, false, true);
    StopFailingAllocations();
    EXPECT_TRUE(failed);
    EXPECT_EQ(DerefStory(story)->length, length) << "nothing was deleted";
    EXPECT_EQ(FindStoryAnchoredItem(story, 1), item) << "the anchored item is still there";
    EXPECT_EQ(box->anchoredCount, 1);
    EXPECT_EQ(CountSavedMarkers(), 0);
    ExpectSound(story);
}

TEST_F(SpecialDeletionTest, RemovingMarkerPairsAroundAndInsideARange) {
    // ab [ cd ] ef [ gh ] ij: a range inside the first pair reaching into the second.
    Handle story = MakeStory("abcdefghij");
    ASSERT_EQ(InsertSpecialRun(story, 8, kClose, 0, nullptr, nullptr), 0);
    ASSERT_EQ(InsertSpecialRun(story, 6, kOpen, 0, nullptr, nullptr), 0);
    ASSERT_EQ(InsertSpecialRun(story, 4, kClose, 0, nullptr, nullptr), 0);
    ASSERT_EQ(InsertSpecialRun(story, 2, kOpen, 0, nullptr, nullptr), 0);
    ASSERT_EQ(Marked(story), "ab[cd]ef[gh]ij");
    std::int32_t start = 4, end = 10;  // "d]ef[g"
    RemoveMarkerPairs(story, &start, &end, kOpen);
    EXPECT_EQ(Text(story), "abcdefghij");
    EXPECT_EQ(start, 3);
    EXPECT_EQ(end, 7);
    ExpectSound(story);
}

TEST_F(SpecialDeletionTest, DeletingAnAnchorDeletesItsItem) {
    TextBoxRecord* box = AddTextBox(slot_);
    box->content = NewStory(slot_);
    Handle story = box->content;
    ASSERT_EQ(InsertStoryBytes(story, 0, "abcd", 4), 0);
    std::uint16_t id = 0;
    ASSERT_EQ(InsertAnchorGroup(story, 2, &id), 0);
    ItemRecord* item = AddAnchored(box, id);
    ASSERT_EQ(FindStoryAnchoredItem(story, 2), item);
    ASSERT_FALSE(DeleteTextAndPlaceCaret(story, 1, 6, false, false));
    EXPECT_EQ(Text(story), "ad");
    EXPECT_EQ(box->anchoredCount, 0);
    bool listed = false;
    for (ItemRecord* at = ItemAt(ItemAt(box->spread)->next); at; at = ItemAt(at->next)) listed |= at == item;
    EXPECT_FALSE(listed) << "the item went with its anchor";
    ExpectSound(story);
}

TEST_F(SpecialDeletionTest, TheFirstDeletedCharacterGivesTheInsertionFormat) {
    Handle story = MakeStory("plain BIG plain");
    SetStorySelection(story, 6, 9);
    SetCharAttribute(story, 3, Pt(30), nullptr, false);
    SetStorySelection(story, 0, 0);
    ASSERT_FALSE(DeleteTextAndPlaceCaret(story, 6, 9, false, false));
    EXPECT_EQ(DerefStory(story)->insertionChar.size, Pt(30));
    EXPECT_EQ(DerefStory(story)->selectionStart, 6);
}

TEST_F(SpecialDeletionTest, InsertingASpecialCharacterTakesTheInsertionFormatFromTheSelection) {
    // A format chosen for the caret does not outlive a special character
    // put in elsewhere: the selection gives the insertion format again.
    Handle story = MakeStory("plain BIG plain");
    SetStorySelection(story, 6, 9);
    SetCharAttribute(story, 3, Pt(30), nullptr, false);
    SetStorySelection(story, 9, 9);
    UpdateInsertionCharFormat(story);
    DerefStory(story)->insertionChar.size = Pt(7);
    ASSERT_EQ(InsertSpecialRun(story, 0, kSpecialPageNumber, 0, nullptr, nullptr), 0);
    EXPECT_EQ(DerefStory(story)->insertionChar.size, Pt(30)) << "the character before the caret's";
    EXPECT_EQ(DerefStory(story)->selectionStart, 9) << "a character that is no marker leaves the selection";
}

struct ModuleLog {
    std::vector<std::uint32_t> words;
    std::uint8_t output = 0;
    bool passOn = false;
};

void TestModule(std::int16_t callback, void* raw, void* context) {
    auto* record = static_cast<SpecialKindCallbackRecord*>(raw);
    auto* log = static_cast<ModuleLog*>(context);
    if (callback != kCallbackSpecialExtract) return;
    log->words.push_back(record->word);
    if (log->output) record->output = log->output;
    if (log->passOn) record->flags |= kSpecialCallbackPassOn;
}

void OtherModule(std::int16_t callback, void* raw, void* context) {
    if (callback != kCallbackSpecialExtract) return;
    auto* record = static_cast<SpecialKindCallbackRecord*>(raw);
    static_cast<ModuleLog*>(context)->words.push_back(record->word);
    record->output = '*';
}

TEST_F(SpecialDeletionTest, ModuleCharactersAreExtractedAsTheirModuleSays) {
    Handle story = MakeStory("ab");
    const std::uint32_t word = kOwner | 2;
    ASSERT_EQ(InsertSpecialRun(story, 1, word, 1, "x", nullptr), 0);  // a [4 x] b
    char out[8] = {};
    // Without a module for the owner the group is the byte 4.
    ASSERT_EQ(ExtractStoryText(story, 0, 4, out, false), 3);
    EXPECT_EQ(std::string(out, 3), "a\x04" "b");
    EXPECT_FALSE(IsSpecialCharacterHandled(word, kCallbackSpecialKindPresent, nullptr));
    ModuleLog first, second;
    first.output = '@';
    ASSERT_TRUE(RegisterSpecialKindModule(kCreator, TestModule, &first));
    ASSERT_TRUE(RegisterSpecialKindModule(0x12345678, OtherModule, &second));  // another owner
    ASSERT_EQ(ExtractStoryText(story, 0, 4, out, false), 3);
    EXPECT_EQ(std::string(out, 3), "a@b");
    EXPECT_EQ(first.words, std::vector<std::uint32_t>{word});
    EXPECT_TRUE(second.words.empty()) << "only the owner's module is asked";
    EXPECT_TRUE(IsSpecialCharacterHandled(word, kCallbackSpecialKindPresent, nullptr));
    // A module that passes the callback on lets the next one with the same creator answer.
    first.passOn = true;
    ASSERT_TRUE(RegisterSpecialKindModule(kCreator, OtherModule, &second));
    ASSERT_EQ(ExtractStoryText(story, 0, 4, out, false), 3);
    EXPECT_EQ(std::string(out, 3), "a*b");
    EXPECT_EQ(second.words.size(), 1u);
    // The program's own kinds never reach a module.
    EXPECT_FALSE(IsSpecialCharacterHandled(kSpecialPageNumber, kCallbackSpecialKindPresent, nullptr));
    UnregisterSpecialKindModule(kCreator, TestModule);
    UnregisterSpecialKindModule(kCreator, OtherModule);
    ASSERT_EQ(ExtractStoryText(story, 0, 4, out, false), 3);
    EXPECT_EQ(out[1], kCharSpecial);
}

// A loaded plug-in module of the owner's creator hears the callback through
// the registry; one that is not loaded, or of another creator, is not asked.
ModuleRecord gModules[3] = {};
int gPluginCalls = 0;
std::int16_t TableCount() { return 3; }
ModuleRecord* TableRecord(std::int16_t i) { return i >= 0 && i < 3 ? &gModules[i] : nullptr; }
std::uint32_t TableCreator(std::int16_t i) { return i == 1 ? 0x12345678 : i == 2 ? kCreator : 0; }
std::uint32_t PluginExtract(void* raw) {
    ++gPluginCalls;
    static_cast<SpecialKindCallbackRecord*>(raw)->output = '#';
    return 0;
}

TEST_F(SpecialDeletionTest, LoadedModulesOfTheOwnerAnswerThroughTheRegistry) {
    Handle story = MakeStory("ab");
    ASSERT_EQ(InsertSpecialRun(story, 1, kOwner | 2, 1, "x", nullptr), 0);
    int instance = 0;
    for (ModuleRecord& m : gModules) m.order = 100;
    gModules[2].instance = &instance;
    ModuleTableHooks hooks;
    hooks.moduleCount = TableCount;
    hooks.moduleRecord = TableRecord;
    hooks.moduleCreator = TableCreator;
    SetModuleTableHooks(hooks);
    ASSERT_TRUE(CreateCallbackRegistry());
    std::uint16_t tag = 0;
    for (std::int16_t slot : {1, 2}) {
        SetCurrentModuleIndex(slot);
        ASSERT_EQ(RegisterCallback(kCallbackSpecialExtract, PluginExtract, kSubscriptionActive, 100, &tag), 0u);
    }
    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    char out[8] = {};
    gPluginCalls = 0;
    ASSERT_EQ(ExtractStoryText(story, 0, 4, out, false), 3);
    EXPECT_EQ(std::string(out, 3), "a#b");
    EXPECT_EQ(gPluginCalls, 1) << "the other creator's module is not asked";
    gModules[2].instance = nullptr;  // not loaded
    ASSERT_EQ(ExtractStoryText(story, 0, 4, out, false), 3);
    EXPECT_EQ(out[1], kCharSpecial);
    EXPECT_EQ(gPluginCalls, 1);
    DisposeCallbackRegistry();
    SetModuleTableHooks({});
}

}  // namespace

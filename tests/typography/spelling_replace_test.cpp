// Replacing the instances of a suspect word: each keeps its capitalisation,
// only whole instances are replaced, soft characters inside one do not hide
// it, and the suspect words still to come keep their places.
#include "typography/spelling_replace.h"

#include <gtest/gtest.h>

#include "editing/undo_state.h"
#include "model/text_records.h"
#include "text/text_formats.h"
#include "text/undo_record.h"
#include "spelling_fixture.h"

namespace {

class SpellingReplaceTest : public SpellingTest {
protected:
    void SetUp() override {
        SpellingTest::SetUp();
        SpellCheck.wordTable = AllocateHandleClear(kSpellBucketCount * 4);
        CheckStory = {};
    }
    void TearDown() override {
        ReleaseSpellCheck();
        FreeHandle(SpellCheck.wordTable);
        SpellCheck.wordTable = kNoHandle;
        SpellCheck.documentMode = false;
        SetStoryBoxWalk(nullptr);
        CheckStory = {};
        SpellingTest::TearDown();
    }
    // Checks the current story and makes the first suspect word current.
    void CheckAndTake(const std::vector<std::string>& dictionary, const std::string& word) {
        ASSERT_EQ(OpenWords(dictionary), 0);
        ASSERT_EQ(ScanAndCheckWords(nullptr), 0);
        ResetWordWalk();
        std::uint8_t buffer[140];
        while (NextUniqueWord(buffer))
            if (word == reinterpret_cast<char*>(buffer)) break;
        ASSERT_EQ(word, reinterpret_cast<char*>(buffer));
        const UniqueWordNode* node = CurrentWalkNode();
        CheckStory.suspect = word;
        CheckStory.offset = node->offset;
        CheckStory.instances = node->count;
        for (SpellNodeRef n = FirstOccurrenceNode(); n != kNoSpellNode; n = NextOccurrenceNode(n))
            if (DerefSpellNode(n) == node) CheckStory.walk = n;
    }
    static std::map<std::string, std::int32_t> LaterOffsets() {
        std::map<std::string, std::int32_t> offsets;
        ResetWordWalk();
        std::uint8_t buffer[140];
        while (NextUniqueWord(buffer)) offsets[reinterpret_cast<char*>(buffer)] = CurrentWalkNode()->offset;
        return offsets;
    }
};

TEST_F(SpellingReplaceTest, EachInstanceKeepsItsCapitalisation) {
    Handle story = CurrentStory("Teh cat, teh dog; TEH end.");
    CheckAndTake({"cat", "dog", "end"}, "teh");
    EXPECT_EQ(CheckStory.instances, 3);
    CheckStory.replacement = CheckStory.selectedSuggestion = "the";
    ReplaceAllInstances();
    EXPECT_EQ(Text(story), "The cat, the dog; THE end.");
    EXPECT_EQ(CheckStory.instances, 0);
    ExpectSound(story);
    // Not a suggestion: all capitals, all lower case or capitalised.
    story = CurrentStory("Teh teh TEH tEh");
    CheckAndTake({"cat"}, "teh");
    CheckStory.replacement = "xyzzy";
    ReplaceAllInstances();
    EXPECT_EQ(Text(story), "Xyzzy xyzzy XYZZY xyzzy");
}

TEST_F(SpellingReplaceTest, OnlyWholeInstancesAreReplaced) {
    Handle story = CurrentStory("teh's teh' x te\x1Fh tehx teh");
    CheckAndTake({"x"}, "teh");
    EXPECT_EQ(CheckStory.instances, 3) << "teh' and te-h and the last, as the scan counted them";
    CheckStory.replacement = CheckStory.selectedSuggestion = "the";
    ReplaceAllInstances();
    EXPECT_EQ(Text(story), "teh's the' x the tehx the");
}

TEST_F(SpellingReplaceTest, ASoftCharacterAfterTheWordDoesNotEndIt) {
    // "teh\x1Fs" is the word "tehs" (the scan keeps it whole): replacing it
    // as "teh" would lose its "s" and use up the real instance's count.
    Handle story = CurrentStory("teh teh\x1Fs teh");
    CheckAndTake({"x"}, "teh");
    EXPECT_EQ(CheckStory.instances, 2);
    CheckStory.replacement = CheckStory.selectedSuggestion = "the";
    ReplaceAllInstances();
    EXPECT_EQ(Text(story), "the teh\x1Fs the");
    EXPECT_EQ(CheckStory.instances, 0);
}

TEST_F(SpellingReplaceTest, LaterSuspectWordsKeepTheirPlaces) {
    //                           0123456789012345
    Handle story = CurrentStory("teh cat teh dgo");
    CheckAndTake({"zebra"}, "teh");
    CheckStory.replacement = "three";
    ReplaceAllInstances();
    EXPECT_EQ(Text(story), "three cat three dgo");
    const auto offsets = LaterOffsets();
    EXPECT_EQ(offsets.at("cat"), 6);
    EXPECT_EQ(offsets.at("dgo"), 16);
    EXPECT_EQ(offsets.at("teh"), 0);  // the current word is behind the walk
    EXPECT_EQ(DerefStory(story)->selectionStart, 15);
}

TEST_F(SpellingReplaceTest, AHiddenStoryIsOnlyCountedDown) {
    Handle story = CurrentStory("teh and teh");
    CheckAndTake({"and"}, "teh");
    DerefStory(story)->flagsWord |= kStoryHiddenBySuppression;
    CheckStory.replacement = "the";
    ReplaceAllInstances();
    EXPECT_EQ(Text(story), "teh and teh");
    EXPECT_EQ(CheckStory.instances, 0);
}

TEST_F(SpellingReplaceTest, DocumentModeGoesOnThroughTheFollowingStories) {
    Handle first = CurrentStory("teh one");
    TextBoxRecord* firstBox = CurrentTextBox;
    Handle second = CurrentStory("two teh xq teh");
    static std::vector<TextBoxRecord*> order;
    order = {firstBox, CurrentTextBox};
    SetStoryBoxWalk([](TextBoxRecord* previous) -> TextBoxRecord* {
        if (previous == nullptr) return order[0];
        return previous == order[0] ? order[1] : nullptr;
    });
    SpellCheck.documentMode = true;
    CurrentTextBox = firstBox;
    CheckAndTake({"one", "two"}, "teh");
    EXPECT_EQ(CheckStory.instances, 3);
    CheckStory.replacement = "thee";
    ReplaceAllInstances();
    EXPECT_EQ(Text(first), "thee one");
    EXPECT_EQ(Text(second), "two thee xq thee");
    EXPECT_EQ(CurrentTextBox, firstBox);
    // "xq" was at 7 + 8 in the document's numbering; two instances before it grew.
    EXPECT_EQ(LaterOffsets().at("xq"), 7 + 8 + 2);
}

// Replace in document mode changes instances in two stories; one Undo
// takes every one back, with the formats of the words it replaced, and Redo
// replaces them again.
TEST_F(SpellingReplaceTest, OneUndoTakesBackEveryInstanceInEveryStory) {
    MakeHolders();
    Handle first = CurrentStory("teh one");
    TextBoxRecord* firstBox = CurrentTextBox;
    Handle second = CurrentStory("two Teh xq teh");
    static std::vector<TextBoxRecord*> order;
    order = {firstBox, CurrentTextBox};
    SetStoryBoxWalk([](TextBoxRecord* previous) -> TextBoxRecord* {
        if (previous == nullptr) return order[0];
        return previous == order[0] ? order[1] : nullptr;
    });
    // The second story's first instance is bold.
    CharFormatRecord bold;
    ASSERT_TRUE(GetCharFormatRecord(slot_, GetCharRuns(second)[0].format, &bold));
    bold.useCount = 0;
    bold.attributes.style = kStyleBold;
    const std::int32_t index = FindOrAddCharFormatIn(slot_, bold, nullptr);
    ASSERT_EQ(SetCharRunFormat(second, 4, 7, index), 0);
    ReleaseCharFormatIn(slot_, index, false);
    auto styleAt = [&](Handle story, std::int32_t at) {
        CharFormatRecord f;
        EXPECT_TRUE(GetCharFormatRecord(slot_, FindCharRunAt(story, at, nullptr, nullptr, true), &f));
        return f.attributes.style;
    };
    SpellCheck.documentMode = true;
    CurrentTextBox = firstBox;
    CheckAndTake({"one", "two"}, "teh");
    CheckStory.replacement = "thee";
    ReplaceAllInstances();
    ASSERT_EQ(Text(first), "thee one");
    ASSERT_EQ(Text(second), "two Thee xq thee");
    EXPECT_EQ(UndoState.recorded, kUndoTyping);
    for (int round = 0; round < 2; round++) {
        UndoLastOperation();
        EXPECT_EQ(Text(first), "teh one") << round;
        EXPECT_EQ(Text(second), "two Teh xq teh") << round;
        EXPECT_EQ(styleAt(second, 5), kStyleBold) << "the word comes back bold";
        EXPECT_EQ(styleAt(second, 12), 0);
        RedoLastOperation();
        EXPECT_EQ(Text(first), "thee one") << round;
        EXPECT_EQ(Text(second), "two Thee xq thee") << round;
    }
    ExpectSound(first);
    ExpectSound(second);
    ResetUndoState();
}

}  // namespace

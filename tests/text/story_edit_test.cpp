// Edits seen from the selection, the insertion formats and the runs.
#include "text/reflow.h"
#include "text/text_attributes.h"
#include "text_fixture.h"

namespace {

class StoryEditTest : public TextTest {};

TEST_F(StoryEditTest, TheSelectionMovesWithTheText) {
    struct Case {
        const char* what;
        std::int32_t start, end;  // selection before
        bool insert;
        std::int32_t at, count;   // inserted count, or deleted [at, at + count)
        std::int32_t newStart, newEnd;
    };
    const Case cases[] = {
        {"typing at the caret", 4, 4, true, 4, 2, 6, 6},
        {"before a range", 4, 8, true, 1, 2, 6, 10},
        {"at a range's start", 4, 8, true, 4, 2, 4, 10},
        {"at a range's end", 4, 8, true, 8, 2, 4, 8},
        {"after it", 4, 8, true, 9, 2, 4, 8},
        {"deleting before", 4, 8, false, 0, 2, 2, 6},
        {"deleting across its start", 4, 8, false, 2, 4, 2, 4},
        {"deleting inside", 4, 8, false, 5, 2, 4, 6},
        {"deleting all of it", 4, 8, false, 3, 6, 3, 3},
        {"deleting after", 4, 8, false, 9, 2, 4, 8},
    };
    for (const Case& c : cases) {
        Handle story = MakeStory("0123456789AB");
        SetStorySelection(story, c.start, c.end);
        if (c.insert) ASSERT_EQ(InsertStoryBytes(story, c.at, "xxxxxx", c.count), 0) << c.what;
        else ASSERT_EQ(DeleteStoryRange(story, c.at, c.at + c.count), 0) << c.what;
        EXPECT_EQ(DerefStory(story)->selectionStart, c.newStart) << c.what;
        EXPECT_EQ(DerefStory(story)->selectionEnd, c.newEnd) << c.what;
    }
}

TEST_F(StoryEditTest, InsertedTextJoinsTheRunBeforeItWhenTheFormatsAgree) {
    Handle story = MakeStory("abc");
    DerefStory(story)->insertionChar.size = Pt(20);
    ASSERT_EQ(InsertStoryBytes(story, 3, "DEF", 3), 0);
    EXPECT_EQ(DerefStory(story)->charRunCount, 2);
    // At the boundary the earlier run's format is taken when it matches.
    DerefStory(story)->insertionChar.size = Pt(12);
    ASSERT_EQ(InsertStoryBytes(story, 3, "x", 1), 0);
    EXPECT_EQ(DerefStory(story)->charRunCount, 2);
    EXPECT_EQ(GetCharRuns(story)[0].length, 4);
    // Inside a run of another format the run splits around the text.
    DerefStory(story)->insertionChar.size = Pt(30);
    ASSERT_EQ(InsertStoryBytes(story, 1, "y", 1), 0);
    EXPECT_EQ(DerefStory(story)->charRunCount, 4);
    // Deleting the odd one out joins its neighbours again.
    ASSERT_EQ(DeleteStoryRange(story, 1, 2), 0);
    EXPECT_EQ(DerefStory(story)->charRunCount, 2);
    EXPECT_EQ(Text(story), "abcxDEF");
    ExpectSound(story);
}

TEST_F(StoryEditTest, AnEmptiedStoryKeepsOneRunThatFollowsTheInsertionFormat) {
    Handle story = MakeStory("a\rb");
    ASSERT_EQ(DeleteStoryRange(story, 0, 3), 0);
    EXPECT_EQ(DerefStory(story)->charRunCount, 1);
    EXPECT_EQ(DerefStory(story)->paraRunCount, 1);
    ExpectSound(story);
    DerefStory(story)->insertionChar.size = Pt(48);
    SyncEmptyStoryRuns(story);
    CharFormatRecord record;
    ASSERT_TRUE(GetCharFormatRecord(slot_, GetCharRuns(story)[0].format, &record));
    EXPECT_EQ(record.attributes.size, Pt(48));
    ExpectSound(story);
    ASSERT_EQ(ClearStory(MakeStory("text\r")), 0);
    // A story ending in a break has an empty last paragraph.
    Handle ended = MakeStory("one\r");
    EXPECT_EQ(DerefStory(ended)->paraRunCount, 2);
    EXPECT_EQ(GetParaRuns(ended)[1].length, 0);
    ExpectSound(ended);
}

// The one pending reflow entry of a story, or null.
const PendingReflow* PendingOf(Handle story) {
    const PendingReflow* found = nullptr;
    for (std::int32_t i = 0; i < CountPendingReflows(); i++) {
        if (GetPendingReflow(i)->story != story) continue;
        if (found) return nullptr;
        found = GetPendingReflow(i);
    }
    return found;
}

TEST_F(StoryEditTest, RecordedChangesFollowLaterEditsOfTheirStory) {
    struct Case {
        const char* what;
        bool insert;
        std::int32_t at, count;    // inserted count, or deleted [at, at + count)
        std::int32_t start, end;   // the change reflow is to see
    };
    // A change of [4, 8) recorded first, then another edit.
    const Case cases[] = {
        {"typing before it", true, 0, 3, 0, 11},
        {"typing inside it", true, 5, 3, 4, 11},
        {"typing after it", true, 10, 2, 4, 12},
        {"deleting before it", false, 0, 2, 0, 6},
        {"deleting its end and beyond", false, 6, 6, 4, 6},
        {"deleting all of it", false, 2, 8, 2, 2},
    };
    for (const Case& c : cases) {
        Handle story = MakeStory("0123456789AB");
        DropStoryReflow(story);
        NoteStoryTextChange(story, 4, 4, kChangeRestyle);
        if (c.insert) ASSERT_EQ(InsertStoryBytes(story, c.at, "xxx", c.count), 0) << c.what;
        else ASSERT_EQ(DeleteStoryRange(story, c.at, c.at + c.count), 0) << c.what;
        const PendingReflow* change = PendingOf(story);
        ASSERT_NE(change, nullptr) << c.what;
        EXPECT_EQ(change->start, c.start) << c.what;
        EXPECT_EQ(change->end, c.end) << c.what;
        EXPECT_LE(change->end, DerefStory(story)->length) << c.what;
    }
    // Emptying a story leaves a change at its start only.
    Handle story = MakeStory("0123456789AB");
    DropStoryReflow(story);
    NoteStoryTextChange(story, 4, 4, kChangeRestyle);
    ASSERT_EQ(ClearStory(story), 0);
    const PendingReflow* change = PendingOf(story);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->start, 0);
    EXPECT_EQ(change->end, 0);
}

TEST_F(StoryEditTest, AFatalFileErrorClosesTheFilesAndIsReported) {
    const std::string path = temp_ + "/doc.vnd";
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fputs("x", out);
    std::fclose(out);
    std::int16_t reference = 0;
    ASSERT_EQ(OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionRead, &reference), kFileOk);
    GetDocumentRecord(slot_)->documentFileRef = static_cast<std::uint16_t>(reference);
    // A second document opened from a template works on a temporary copy, and has a second file open.
    const std::int16_t other = NewDocument();
    ASSERT_GE(other, 0);
    const std::string copy = temp_ + "/Document1";
    std::filesystem::copy_file(path, copy);
    std::int16_t copyReference = 0, secondReference = 0;
    ASSERT_EQ(OpenFileReference(0, kRootDirectoryId, copy.c_str(), kPermissionRead, &copyReference), kFileOk);
    ASSERT_EQ(OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionRead, &secondReference), kFileOk);
    GetDocumentRecord(other)->documentFileRef = static_cast<std::uint16_t>(copyReference);
    GetDocumentRecord(other)->secondFileOpen = 1;
    GetDocumentRecord(other)->secondFileRef = static_cast<std::uint16_t>(secondReference);
    NoteTemporaryDocumentCopy(other, copy);
    AbortOnFileError(kErrorIO);
    EXPECT_EQ(TakeTextStorageError(), kErrorIO);
    EXPECT_EQ(GetDocumentRecord(slot_)->documentFileRef, 0);
    EXPECT_FALSE(IsFileReferenceOpen(reference, nullptr));
    EXPECT_FALSE(IsFileReferenceOpen(copyReference, nullptr));
    EXPECT_FALSE(IsFileReferenceOpen(secondReference, nullptr));
    EXPECT_FALSE(std::filesystem::exists(copy)) << "the temporary copy is deleted";
    EXPECT_TRUE(std::filesystem::exists(path)) << "a document's own file is kept";
    EXPECT_EQ(StoryScratchFile, 0);
}

}  // namespace

// Edits seen from the selection, the insertion formats and the runs.
#include <algorithm>
#include <random>

#include "model/text_pages.h"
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


// Reads, page lookups and run lookups remember where the last one was and
// start from there after an edit that left what lies before it alone:
// typing, breaks, other formats and removals near and far from the last
// read, each followed by reads and lookups checked against the text and
// against a walk of the tables from their start. What they remember of the
// story outlives edits of other stories (their text written, read, purged
// from the page cache, the stories disposed of and made anew).
TEST_F(StoryEditTest, LookupsNearTheLastReadFollowEveryEdit) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += std::string(30 + (i * 37) % 90, static_cast<char>('a' + i % 26)) + '\r';
    Handle story = MakeStory(text);
    std::mt19937 random(32);
    auto pick = [&random](std::int32_t n) { return n > 0 ? static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(n)) : 0; };
    Handle other = kNoHandle;
    std::int32_t last = 0;       // where the last read was
    std::vector<std::int32_t> edges;  // the page and run bounds it found
    auto check = [&](std::int32_t offset, const char* what) {
        const std::int32_t length = static_cast<std::int32_t>(text.size());
        if (length == 0) return;
        offset = std::clamp(offset, 0, length - 1);
        char buffer[64] = {};
        const std::int32_t n = ReadStoryText(story, offset, 40, buffer);
        ASSERT_EQ(std::string(buffer, static_cast<std::size_t>(n)), text.substr(static_cast<std::size_t>(offset), 40))
            << what << " at " << offset;
        last = offset;
        std::int32_t start = -1, count = -1;
        const Handle page = FindCachedTextPage(story, offset, &start, &count);
        ASSERT_NE(page, kNoHandle) << what;
        EXPECT_TRUE(start <= offset && offset < start + count) << what << " at " << offset;
        edges = {start, start + count};
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(DerefHandleAs<TextPageRecord>(page)->data),
                              static_cast<std::size_t>(count)),
                  text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)))
            << what << " at " << offset;
        ReleaseTextPage(page);
        const StoryRecord* s = DerefStory(story);
        for (const bool para : {false, true}) {
            const TextRunEntry* runs = para ? GetParaRuns(story) : GetCharRuns(story);
            const std::int32_t runCount = para ? s->paraRunCount : s->charRunCount;
            std::int32_t i = 0, runStart = 0;
            for (; i < runCount - 1 && offset >= runStart + runs[i].length; i++) runStart += runs[i].length;
            std::int32_t index = -1, found = -1;
            const std::int32_t format =
                para ? FindParaRunAt(story, offset, &index, &found) : FindCharRunAt(story, offset, &index, &found, false);
            EXPECT_EQ(format, runs[i].format) << what << (para ? " paragraph" : " character") << " run at " << offset;
            EXPECT_EQ(index, i) << what << (para ? " paragraph" : " character") << " run at " << offset;
            EXPECT_EQ(found, runStart) << what << (para ? " paragraph" : " character") << " run at " << offset;
            edges.push_back(found);
        }
    };
    for (int step = 0; step < 600 && !HasFailure(); ++step) {
        const std::int32_t length = static_cast<std::int32_t>(text.size());
        // Mostly near the last read, before or after it, or just at the
        // bounds of its page and runs; now and then anywhere.
        std::int32_t at = step % 5 == 0 ? pick(length + 1) : last - 300 + pick(600);
        if (step % 2 == 1 && !edges.empty()) at = edges[static_cast<std::size_t>(pick(static_cast<std::int32_t>(edges.size())))] - 1 + pick(3);
        at = std::clamp(at, 0, length);
        const char* what = "typing";
        switch (pick(6)) {
            case 0: {
                what = "a removal";
                const std::int32_t end = std::min(length, at + 1 + pick(400));
                ASSERT_EQ(DeleteStoryRange(story, at, end), 0);
                text.erase(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at));
                break;
            }
            case 1: {
                what = "a paragraph break";
                ASSERT_EQ(InsertStoryBytes(story, at, "\r", 1), 0);
                text.insert(static_cast<std::size_t>(at), "\r");
                break;
            }
            case 2: {
                what = "text in another size";
                DerefStory(story)->insertionChar.size = (9 + pick(4)) << 16;
                const std::string more(1 + static_cast<std::size_t>(pick(300)), 'Q');
                ASSERT_EQ(InsertStoryBytes(story, at, more.data(), static_cast<std::int32_t>(more.size())), 0);
                text.insert(static_cast<std::size_t>(at), more);
                break;
            }
            default: {
                ASSERT_EQ(InsertStoryBytes(story, at, "x", 1), 0);
                text.insert(static_cast<std::size_t>(at), "x");
            }
        }
        ASSERT_EQ(GetStoryLength(story), static_cast<std::int32_t>(text.size()));
        if (step % 7 == 3) {
            // Another story's turn, between the edit and the reads.
            what = "another story's edit";
            if (other == kNoHandle) other = MakeStory();
            const std::string more(1 + static_cast<std::size_t>(pick(2000)), static_cast<char>('0' + step % 10));
            ASSERT_EQ(InsertStoryBytes(other, pick(GetStoryLength(other) + 1), more.data(),
                                       static_cast<std::int32_t>(more.size())), 0);
            char bytes[16];
            if (step % 2 == 1) ReadStoryText(other, pick(GetStoryLength(other)), sizeof bytes, bytes);
            ASSERT_EQ(DeleteStoryRange(other, 0, pick(GetStoryLength(other))), 0);
            if (step % 3 == 0) PurgeTextPageCache(0x7FFFFFFF);
            if (step % 3 == 1) ResetTextPageCache(true);
            if (step % 2 == 0) {
                DisposeStory(other);
                Forget(other);
                other = kNoHandle;
            }
        }
        check(last, what);
        check(at - 1, what);
        check(at, what);
        check(pick(static_cast<std::int32_t>(text.size())), what);
    }
}

}  // namespace

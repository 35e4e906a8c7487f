// Memory and file failures in the middle of edits: the story stays exactly
// as it was, and the edit can be made once the failure has passed.
#include <cerrno>

#include "text_fixture.h"

namespace {

class FailureTest : public TextTest {
protected:
    struct Snapshot {
        std::string text;
        std::vector<TextRunEntry> charRuns, paraRuns;
        std::int32_t selectionStart, selectionEnd;
        bool operator==(const Snapshot& other) const {
            auto same = [](const std::vector<TextRunEntry>& a, const std::vector<TextRunEntry>& b) {
                return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto x, auto y) {
                           return x.format == y.format && x.length == y.length;
                       });
            };
            return text == other.text && same(charRuns, other.charRuns) && same(paraRuns, other.paraRuns) &&
                   selectionStart == other.selectionStart && selectionEnd == other.selectionEnd;
        }
    };
    static Snapshot Take(Handle story) {
        const StoryRecord* s = DerefStory(story);
        Snapshot snapshot{Text(story), {}, {}, s->selectionStart, s->selectionEnd};
        snapshot.charRuns.assign(GetCharRuns(story), GetCharRuns(story) + s->charRunCount);
        snapshot.paraRuns.assign(GetParaRuns(story), GetParaRuns(story) + s->paraRunCount);
        return snapshot;
    }
};

TEST_F(FailureTest, AnInsertionThatRunsOutOfMemoryChangesNothing) {
    std::string base;
    for (int i = 0; i < 40; i++) base += "para " + std::to_string(i) + "\r";
    Handle story = MakeStory(base);
    SetStorySelection(story, 100, 100);
    DerefStory(story)->insertionChar.size = Pt(15);
    const std::string insert(900, 'q');
    int failures = 0;
    for (std::int64_t n = 0;; n++) {
        const Snapshot before = Take(story);
        FailAllocationsAfter(n, 1);
        const std::int16_t error = InsertStoryBytes(story, 100, insert.data(), static_cast<std::int32_t>(insert.size()));
        StopFailingAllocations();
        if (error == 0) break;
        failures++;
        EXPECT_EQ(error, kMemoryFull) << n;
        EXPECT_TRUE(Take(story) == before) << "allocation " << n;
        ExpectSound(story);
        ASSERT_LT(n, 200);
    }
    EXPECT_GT(failures, 2) << "the insertion allocates more than twice";
    EXPECT_EQ(Text(story), base.substr(0, 100) + insert + base.substr(100));
    ExpectSound(story);
}

TEST_F(FailureTest, ANewStoryThatRunsOutOfMemoryLeavesNoHandles) {
    // A first story makes the document's format pools, which stay.
    Handle first = NewStory(0);
    ASSERT_NE(first, kNoHandle);
    int failures = 0;
    for (std::int64_t n = 0;; n++) {
        const std::int32_t handles = CountLiveHandles();
        FailAllocationsAfter(n, 1);
        Handle story = NewStory(0);
        StopFailingAllocations();
        if (story != kNoHandle) {
            DisposeStory(story);
            FreeHandle(story);
            break;
        }
        failures++;
        EXPECT_EQ(CountLiveHandles(), handles) << "allocation " << n;
        ASSERT_LT(n, 50);
    }
    EXPECT_GT(failures, 1);
    DisposeStory(first);
    FreeHandle(first);
}

TEST_F(FailureTest, AFileErrorWhileCopyingAPageOnWriteChangesNothing) {
    std::string text(3000, 'k');
    Handle story = MakeStory(text);
    const Snapshot before = Take(story);
    ResetTextPageCache(true);  // every page now lives only in the scratch file
    EXPECT_EQ(CountCachedTextPages(), 0);
    FailFileTransfersAfter(0, 1000, EIO);
    EXPECT_NE(InsertStoryBytes(story, 1500, "zz", 2), 0);
    EXPECT_NE(DeleteStoryRange(story, 100, 2000), 0);
    FailFileTransfersAfter(0, 0, 0);
    EXPECT_TRUE(Take(story) == before);
    ASSERT_EQ(InsertStoryBytes(story, 1500, "zz", 2), 0);
    text.insert(1500, "zz");
    EXPECT_EQ(Text(story), text);
    ExpectSound(story);
}

}  // namespace

namespace {

TEST_F(FailureTest, AStoryFreedElsewhereIsNoLongerOneOfTheDocuments) {
    Handle story = MakeStory("gone");
    Forget(story);
    const std::int32_t before = CountLiveStories();
    // Freed the way a bare story record is, its handle then reused for other data.
    FreeHandle(story);
    Handle other = AllocateHandleClear(sizeof(StoryRecord));
    EXPECT_EQ(CountLiveStories(), before - 1);
    std::int32_t visited = 0;
    ForEachStoryOfDocument(slot_, [](Handle, void* count) { ++*static_cast<std::int32_t*>(count); }, &visited);
    EXPECT_EQ(visited, 0);
    FreeHandle(other);
}

}  // namespace

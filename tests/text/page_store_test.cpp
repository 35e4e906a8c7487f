// Pages of a saved story read lazily from its file, copied on write to the
// scratch file, purged and read back; scratch blocks and scratch space.
#include <cerrno>
#include <cstring>
#include <random>

#include "text_fixture.h"

namespace {

class PageStoreTest : public TextTest {
protected:
    // A document file whose blocks 3.. hold pageCount pages of text, open as
    // the document's file, and a story over them as the reader leaves it.
    Handle SavedStory(std::int32_t pageCount, std::string* text, bool adopt = true) {
        const std::string path = temp_ + "/saved.vnd";
        std::vector<std::uint8_t> file(static_cast<std::size_t>((pageCount + 2) * kTextPageSize), 0xEE);
        std::vector<TextPageEntry> pages;
        std::mt19937 random(7);
        for (std::int32_t i = 0; i < pageCount; i++) {
            const std::int32_t count = 200 + static_cast<std::int32_t>(random() % 57);
            for (std::int32_t j = 0; j < count; j++) {
                const char c = static_cast<char>('a' + (i + j) % 26);
                file[static_cast<std::size_t>((i + 2) * kTextPageSize + j)] = static_cast<std::uint8_t>(c);
                *text += c;
            }
            pages.push_back({i + 3, count});
        }
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
        std::int16_t reference = 0;
        EXPECT_EQ(OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionRead, &reference), kFileOk);
        GetDocumentRecord(slot_)->documentFileRef = static_cast<std::uint16_t>(reference);
        fileImage_ = file;

        Handle story = AllocateHandleClear(sizeof(StoryRecord));
        StoryRecord* s = DerefStory(story);
        CharAttributeSet c;
        ParaAttributeSet p;
        GetDefaultInsertionFormats(slot_, &c, &s->insertionCharStyle, &p, &s->insertionParaStyle);
        s->insertionChar = c;
        s->insertionPara = p;
        CharFormatRecord cf = {0, 1, 0, c};
        ParaFormatRecord pf = {0, 1, 0, p};
        const TextRunEntry charRun = {FindOrAddCharFormatIn(slot_, cf, nullptr), static_cast<std::int32_t>(text->size())};
        const TextRunEntry paraRun = {FindOrAddParaFormatIn(slot_, pf, nullptr), static_cast<std::int32_t>(text->size())};
        CopyBytesToNewHandle(pages.data(), &s->pageTable, pageCount * 8);
        s = DerefStory(story);
        CopyBytesToNewHandle(&charRun, &s->charRuns, 8);
        s = DerefStory(story);
        CopyBytesToNewHandle(&paraRun, &s->paraRuns, 8);
        s = DerefStory(story);
        s->pageCount = pageCount;
        s->charRunCount = s->paraRunCount = 1;
        s->length = static_cast<std::int32_t>(text->size());
        if (!adopt) return story;
        EXPECT_EQ(AdoptStory(story, slot_), 0);
        stories_.push_back(story);
        return story;
    }

    static std::int32_t LargestBucket() {
        std::int32_t largest = 0;
        for (const TextCacheBucket& bucket : TextPageCache.buckets) largest = std::max<std::int32_t>(largest, bucket.count);
        return largest;
    }

    std::string FileNow() const {
        std::string bytes;
        FILE* in = std::fopen((temp_ + "/saved.vnd").c_str(), "rb");
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) bytes.append(buffer, n);
        std::fclose(in);
        return bytes;
    }

    std::vector<std::uint8_t> fileImage_;
};

TEST_F(PageStoreTest, ASavedStoryIsReadLazilyEditedPurgedAndReadBackUnchanged) {
    std::string model;
    Handle story = SavedStory(400, &model);
    EXPECT_EQ(CountCachedTextPages(), 0);
    char piece[10] = {};
    ASSERT_EQ(ReadStoryText(story, 30000, 10, piece), 10);
    EXPECT_EQ(std::string(piece, 10), model.substr(30000, 10));
    EXPECT_EQ(CountCachedTextPages(), 1) << "only the page that was read";

    std::mt19937 random(11);
    for (int i = 0; i < 300; i++) {
        const std::size_t at = random() % (model.size() + 1);
        if (random() % 3 == 0) {
            const std::size_t end = std::min(model.size(), at + random() % 400);
            ASSERT_EQ(DeleteStoryRange(story, static_cast<std::int32_t>(at), static_cast<std::int32_t>(end)), 0);
            model.erase(at, end - at);
        } else {
            const std::string bytes(1 + random() % 300, static_cast<char>('A' + i % 26));
            ASSERT_EQ(InsertStoryBytes(story, static_cast<std::int32_t>(at), bytes.data(),
                                       static_cast<std::int32_t>(bytes.size())), 0);
            model.insert(at, bytes);
        }
    }
    ExpectSound(story);
    ASSERT_EQ(Text(story), model);
    ASSERT_GT(LargestBucket(), kTextCacheKeptPages);

    EXPECT_GT(PurgeTextPageCache(0), 0) << "counting frees nothing";
    EXPECT_GT(LargestBucket(), kTextCacheKeptPages);
    EXPECT_GT(PurgeTextPageCache(0x7FFFFFFF), 0);
    EXPECT_EQ(LargestBucket(), kTextCacheKeptPages);
    EXPECT_EQ(CountDirtyTextPages() <= 16 * kTextCacheKeptPages, true);
    EXPECT_EQ(Text(story), model) << "pages come back from the file and the scratch file";
    ExpectSound(story);
    // Changed pages went to the scratch file: the saved file is untouched.
    EXPECT_EQ(FileNow(), std::string(fileImage_.begin(), fileImage_.end()));
}

// The dirty count is kept as pages change; it must stay what a walk of the
// buckets finds through edits, reads, partial and full purges, failed writes
// and dropped pages.
TEST_F(PageStoreTest, TheDirtyCountStaysWhatTheBucketsHold) {
    auto walked = [] {
        std::int32_t dirty = 0;
        for (const TextCacheBucket& bucket : TextPageCache.buckets)
            for (Handle h = bucket.first; h != kNoHandle; h = DerefHandleAs<TextPageRecord>(h)->next)
                dirty += DerefHandleAs<TextPageRecord>(h)->dirty != 0;
        return dirty;
    };
    std::string model;
    Handle story = SavedStory(400, &model);
    Handle scratch = MakeStory(std::string(30000, 'q'));
    std::mt19937 random(23);
    for (int i = 0; i < 600; i++) {
        const std::size_t at = random() % (model.size() + 1);
        char piece[64];
        switch (random() % 8) {
            case 0: ReadStoryText(story, static_cast<std::int32_t>(at), sizeof piece, piece); break;
            case 1: PurgeTextPageCache(static_cast<std::int32_t>(random() % 40000)); break;
            case 2:
                // Some writes fail: those pages stay dirty.
                FailFileTransfersAfter(static_cast<std::int32_t>(random() % 4), 100000, ENOSPC);
                PurgeTextPageCache(0x7FFFFFFF);
                FailFileTransfersAfter(0, 0, 0);
                TakeTextStorageError();
                break;
            case 3: {
                const std::size_t end = std::min(model.size(), at + random() % 900);
                ASSERT_EQ(DeleteStoryRange(story, static_cast<std::int32_t>(at), static_cast<std::int32_t>(end)), 0);
                model.erase(at, end - at);
                break;
            }
            case 4: ASSERT_EQ(InsertStoryBytes(scratch, 0, "abc", 3), 0); break;
            default: {
                const std::string bytes(1 + random() % 700, static_cast<char>('A' + i % 26));
                ASSERT_EQ(InsertStoryBytes(story, static_cast<std::int32_t>(at), bytes.data(),
                                           static_cast<std::int32_t>(bytes.size())), 0);
                model.insert(at, bytes);
            }
        }
        ASSERT_EQ(CountDirtyTextPages(), walked()) << "after step " << i;
    }
    ASSERT_GT(CountDirtyTextPages(), 0);
    EXPECT_EQ(Text(story), model);
    DisposeStory(scratch);
    Forget(scratch);
    EXPECT_EQ(CountDirtyTextPages(), walked()) << "a story's pages dropped with it";
    ResetTextPageCache(true);
    EXPECT_EQ(CountDirtyTextPages(), 0);
    EXPECT_EQ(Text(story), model);
    EXPECT_EQ(CountDirtyTextPages(), walked());
}

TEST_F(PageStoreTest, ADamagedStoryRecordIsRefusedAndLeftAsItWas) {
    using Damage = void (*)(StoryRecord*);
    const struct {
        const char* what;
        Damage damage;
    } cases[] = {
        {"length beyond the pages", [](StoryRecord* s) { s->length += 1; }},
        {"negative length", [](StoryRecord* s) { s->length = -1; }},
        {"more pages than the table holds", [](StoryRecord* s) { s->pageCount += 1; }},
        {"a page over 256 bytes", [](StoryRecord* s) { DerefHandleAs<TextPageEntry>(s->pageTable)[1].count = 300; }},
        {"a page without a place", [](StoryRecord* s) { DerefHandleAs<TextPageEntry>(s->pageTable)[2].page = 0; }},
        {"runs short of the length", [](StoryRecord* s) { DerefHandleAs<TextRunEntry>(s->charRuns)[0].length -= 1; }},
        {"a run of a missing format", [](StoryRecord* s) { DerefHandleAs<TextRunEntry>(s->paraRuns)[0].format = 99; }},
        {"no character runs", [](StoryRecord* s) { s->charRunCount = 0; }},
        {"two entries of one block", [](StoryRecord* s) {
             auto* pages = DerefHandleAs<TextPageEntry>(s->pageTable);
             pages[3].page = pages[1].page;
         }},
        {"a scratch page never handed out", [](StoryRecord* s) { DerefHandleAs<TextPageEntry>(s->pageTable)[0].page = -5000; }},
        {"a block beyond any file", [](StoryRecord* s) { DerefHandleAs<TextPageEntry>(s->pageTable)[0].page = 0x7FFFFFFF; }},
    };
    for (const auto& c : cases) {
        std::string text;
        Handle story = SavedStory(4, &text, false);
        c.damage(DerefStory(story));
        std::vector<std::uint8_t> before(sizeof(StoryRecord));
        std::memcpy(before.data(), DerefStory(story), before.size());
        const std::int32_t live = CountLiveStories();
        EXPECT_EQ(AdoptStory(story, slot_), kTextErrorDamagedStory) << c.what;
        EXPECT_EQ(CountLiveStories(), live) << c.what;
        EXPECT_EQ(std::memcmp(before.data(), DerefStory(story), before.size()), 0) << c.what;
        // The test frees what the reader would have.
        StoryRecord* s = DerefStory(story);
        DisposeHandleAndClear(&s->pageTable);
        DisposeHandleAndClear(&s->charRuns);
        DisposeHandleAndClear(&s->paraRuns);
        FreeHandle(story);
        CloseFileReference(static_cast<std::int16_t>(GetDocumentRecord(slot_)->documentFileRef));
        GetDocumentRecord(slot_)->documentFileRef = 0;
    }
}

TEST_F(PageStoreTest, AScratchWriteThatFailsKeepsThePageInMemory) {
    std::string model(80000, 'x');
    for (std::size_t i = 0; i < model.size(); i++) model[i] = static_cast<char>('a' + i % 23);
    Handle story = MakeStory(model);
    const std::int32_t dirty = CountDirtyTextPages();
    ASSERT_GT(dirty, 16 * kTextCacheKeptPages);
    FailFileTransfersAfter(0, 100000, ENOSPC);
    PurgeTextPageCache(0x7FFFFFFF);
    EXPECT_EQ(CountDirtyTextPages(), dirty) << "nothing unwritten was dropped";
    EXPECT_NE(TakeTextStorageError(), 0) << "the failure is reported";
    FailFileTransfersAfter(0, 0, 0);
    EXPECT_EQ(Text(story), model);
    PurgeTextPageCache(0x7FFFFFFF);
    EXPECT_EQ(LargestBucket(), kTextCacheKeptPages);
    EXPECT_EQ(Text(story), model);
}

TEST_F(PageStoreTest, APageHeldByAModuleSurvivesPurging) {
    std::string model;
    Handle story = SavedStory(300, &model);
    ASSERT_EQ(Text(story), model);
    std::int32_t start = 0, count = 0;
    Handle page = FindCachedTextPage(story, 5000, &start, &count);
    ASSERT_NE(page, kNoHandle);
    EXPECT_LE(start, 5000);
    EXPECT_GT(start + count, 5000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(DerefHandleAs<TextPageRecord>(page)->data), count),
              model.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(count)));
    PurgeTextPageCache(0x7FFFFFFF);
    EXPECT_EQ(GetHandleSize(page), static_cast<std::int32_t>(sizeof(TextPageRecord))) << "still there";
    ReleaseTextPage(page);
    EXPECT_FALSE(IsHandleLocked(page));
    EXPECT_EQ(FindCachedTextPage(story, static_cast<std::int32_t>(model.size()), nullptr, nullptr), kNoHandle);
}

TEST_F(PageStoreTest, APurgeGrowsItsRequestForACrowdedBucketAndStopsOnceMet) {
    // Ticks 4: the walk starts at bucket 5. It holds 160 clean pages, the next one 13.
    SetTextTickSource([]() -> std::uint32_t { return 4; });
    for (std::int32_t bucket : {5, 6}) {
        for (std::int32_t i = 0; i < (bucket == 5 ? 160 : 13); i++) {
            Handle page = kNoHandle;
            ASSERT_EQ(NewCachedTextPage(-(bucket + 16 * i), &page), 0);
            SetTextPageDirty(page, false);
        }
    }
    ASSERT_EQ(TextPageCache.buckets[5].count, 160);
    EXPECT_EQ(PurgeTextPageCache(0), (148 + 1) * kTextCachePageCost) << "counting only";
    // 1,000 bytes grow by 160 / 8 pages to 6,520: 24 pages go, and the walk ends.
    EXPECT_EQ(PurgeTextPageCache(1000), 24 * kTextCachePageCost);
    EXPECT_EQ(TextPageCache.buckets[5].count, 136);
    EXPECT_EQ(TextPageCache.buckets[6].count, 13);
    SetTextTickSource(nullptr);
}

TEST_F(PageStoreTest, EachBucketIsAskedForTheWholeRequest) {
    // Ticks 15: the walk starts at bucket 0, 15 pages (3 above the kept
    // twelve), then bucket 1, 30 pages. Ten pages are wanted: bucket 0 gives
    // its 3, bucket 1 is asked for ten again, not for the seven left.
    SetTextTickSource([]() -> std::uint32_t { return 15; });
    for (std::int32_t bucket : {0, 1}) {
        for (std::int32_t i = 0; i < (bucket == 0 ? 15 : 30); i++) {
            Handle page = kNoHandle;
            ASSERT_EQ(NewCachedTextPage(-(bucket + 16 * (i + 1)), &page), 0);
            SetTextPageDirty(page, false);
        }
    }
    EXPECT_EQ(PurgeTextPageCache(10 * kTextCachePageCost), 13 * kTextCachePageCost);
    EXPECT_EQ(TextPageCache.buckets[0].count, kTextCacheKeptPages);
    EXPECT_EQ(TextPageCache.buckets[1].count, 20);
    SetTextTickSource(nullptr);
}

TEST_F(PageStoreTest, DetachingCopiesEveryFilePageToTheScratchFile) {
    std::string model;
    Handle story = SavedStory(20, &model);
    ASSERT_EQ(DetachStoryFromFile(story), 0);
    const StoryRecord* s = DerefStory(story);
    for (std::int32_t i = 0; i < s->pageCount; i++) EXPECT_LT(DerefHandleAs<TextPageEntry>(s->pageTable)[i].page, 0);
    EXPECT_NE(s->flagsWord & kStoryConverted, 0);
    CloseFileReference(static_cast<std::int16_t>(GetDocumentRecord(slot_)->documentFileRef));
    GetDocumentRecord(slot_)->documentFileRef = 0;
    PurgeTextPageCache(0x7FFFFFFF);
    EXPECT_EQ(Text(story), model) << "the file is no longer needed";
}

TEST_F(PageStoreTest, ScratchBlocksAreReusedAndTheFreeTailIsCut) {
    std::vector<std::int32_t> blocks;
    for (int i = 0; i < 80; i++) {
        std::int32_t first = 0, count = 1;
        ASSERT_EQ(AllocateScratchBlocks(&first, false, &count), 0);
        EXPECT_LT(first, 0);
        blocks.push_back(first);
    }
    EXPECT_EQ(blocks[0], -1);
    EXPECT_EQ(blocks[79], -80);
    EXPECT_EQ(CountScratchBlocks(), 5 * (1 + kScratchGrowthBlocks)) << "grown 16 blocks beyond each need";
    std::int32_t length = 0;
    GetFileLength(StoryScratchFile, &length);
    EXPECT_EQ(length, CountScratchBlocks() * 256);
    FreeScratchBlocks(blocks[10], 1);
    std::int32_t again = 0, one = 1;
    ASSERT_EQ(AllocateScratchBlocks(&again, false, &one), 0);
    EXPECT_EQ(again, blocks[10]) << "a freed block is taken first";
    // A run of three needs consecutive blocks.
    std::int32_t run = 0, three = 3;
    ASSERT_EQ(AllocateScratchBlocks(&run, false, &three), 0);
    EXPECT_EQ(run, -81);
    for (int i = 30; i < 80; i++) FreeScratchBlocks(blocks[static_cast<std::size_t>(i)], 1);
    FreeScratchBlocks(run, 3);
    // 50 free blocks below the three and the growth at the end: cut.
    EXPECT_EQ(CountScratchBlocks(), 30);
    GetFileLength(StoryScratchFile, &length);
    EXPECT_EQ(length, 30 * 256);
}

TEST_F(PageStoreTest, BothScratchFilesAreGoneOnceClosed) {
    EXPECT_NE(StoryScratchFile, 0);
    EXPECT_NE(TemporaryResourceFile, 0);
    EXPECT_TRUE(std::filesystem::is_empty(temp_)) << "deleted while open, so nothing is left behind";
    CloseScratchFiles();
    EXPECT_EQ(StoryScratchFile, 0);
    EXPECT_EQ(TemporaryResourceFile, 0);
    EXPECT_TRUE(std::filesystem::is_empty(temp_));
}

std::int64_t gFreeBytes = 0;

TEST_F(PageStoreTest, ScratchSpaceCountsCharactersAt252AndKeepsASpare) {
    SetScratchFreeSpaceSource([](std::int64_t* bytes) {
        *bytes = gFreeBytes;
        return true;
    });
    struct Case {
        std::int64_t free;
        std::int32_t amount;
        bool room;
    };
    const Case cases[] = {
        {5120 + 256, 256, true},    {5120 + 255, 256, false}, {5120 + 256, -252, true},
        {5120 + 256, -253, false},  {5120 + 512, -253, true}, {5120, 0, true},
        {5119, 0, false},
    };
    for (const Case& c : cases) {
        gFreeBytes = c.free;
        TakeTextStorageError();
        EXPECT_EQ(CheckScratchSpace(c.amount), c.room) << c.free << " " << c.amount;
        EXPECT_EQ(TakeTextStorageError(), c.room ? 0 : kErrorScratchSpace);
    }
    // Dirty pages not yet written are reserved as well.
    Handle story = MakeStory(std::string(256, 'a'));
    (void)story;
    gFreeBytes = 5120 + 256;
    EXPECT_FALSE(CheckScratchSpace(256));
    // The real source asks the volume of the temporary folder.
    SetScratchFreeSpaceSource(nullptr);
    TakeTextStorageError();
    EXPECT_TRUE(CheckScratchSpace(1));
}

}  // namespace

namespace {

class DocumentBlocksTest : public PageStoreTest {
protected:
    void SetUp() override {
        PageStoreTest::SetUp();
        const std::string path = temp_ + "/blocks.vnd";
        std::vector<std::uint8_t> file(20 * 256, 0xAB);
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
        std::int16_t reference = 0;
        ASSERT_EQ(OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionReadWrite, &reference), kFileOk);
        GetDocumentRecord(slot_)->documentFileRef = static_cast<std::uint16_t>(reference);
        state_ = GetDocumentBlockState(slot_);
        state_->blockCount = 20;
    }
    void TearDown() override {
        ReleaseDocumentBlockState(slot_);
        PageStoreTest::TearDown();
    }
    std::vector<std::int32_t> FreeList() const {
        std::vector<std::int32_t> list(static_cast<std::size_t>(GetHandleSize(state_->freeList) / 4));
        if (!list.empty()) std::memcpy(list.data(), DerefHandle(state_->freeList), list.size() * 4);
        return list;
    }
    DocumentBlockState* state_ = nullptr;
};

TEST_F(DocumentBlocksTest, BlocksComeFromTheSmallEndOfTheFreeListOrTheFileEnd) {
    FreeDocumentBlocks(18, 3);  // 18, 19, 20: the file's last blocks
    FreeDocumentBlocks(5, 2);
    FreeDocumentBlocks(9, 1);
    FreeDocumentBlocks(6, 1);   // already free
    EXPECT_EQ(FreeList(), (std::vector<std::int32_t>{20, 19, 18, 9, 6, 5}));
    struct Case {
        std::int32_t wanted, first, granted;
        std::vector<std::int32_t> left;
        std::int32_t blocks;
    };
    const Case cases[] = {
        {3, 5, 2, {20, 19, 18, 9}, 20},     // only 5 and 6 are consecutive: fewer are granted
        {1, 9, 0, {20, 19, 18}, 20},        // a single block reports 0
        {5, 18, 5, {}, 22},                 // 18-20 end the file: it grows by the missing two
        {2, 23, 2, {}, 24},                 // none free: from the end
    };
    for (const Case& c : cases) {
        std::int32_t first = 0, count = c.wanted;
        ASSERT_EQ(AllocateDocumentBlocks(&first, &count), 0) << c.wanted;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(count, c.granted);
        EXPECT_EQ(FreeList(), c.left);
        EXPECT_EQ(state_->blockCount, c.blocks);
    }
    std::int32_t length = 0;
    GetFileLength(static_cast<std::int16_t>(GetDocumentRecord(slot_)->documentFileRef), &length);
    EXPECT_EQ(length, 24 * 256);
    // The last block of a grant ends with a zero link.
    FILE* in = std::fopen((temp_ + "/blocks.vnd").c_str(), "rb");
    std::vector<std::uint8_t> file(24 * 256);
    ASSERT_EQ(std::fread(file.data(), 1, file.size(), in), file.size());
    std::fclose(in);
    for (std::int32_t last : {6, 9, 22, 24})
        EXPECT_EQ(file[static_cast<std::size_t>(last * 256 - 4)] | file[static_cast<std::size_t>(last * 256 - 1)], 0) << last;
    EXPECT_EQ(file[5 * 256 - 4], 0xAB) << "inside a run only its last block is touched";
}

}  // namespace

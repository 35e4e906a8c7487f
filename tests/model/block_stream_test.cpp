// Block streams over a document file and the scratch file: links, runs,
// the chain's end, the free-block list, the memory copy and scratch copies.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "model/block_stream.h"
#include "model/document.h"
#include "model/memory_purge.h"
#include "model/scratch_file.h"
#include "platform/file_manager.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class BlockStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = "/tmp/vennar-blocks-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        setenv("TMPDIR", folder_.c_str(), 1);
        InitDocumentTable();
        ASSERT_EQ(CreateScratchFiles(), 0);
        DocumentByteOrder = kByteOrderIntel;
        DocumentLinkWidth = 4;
        ResetBlockStreams();
    }
    void TearDown() override {
        ReleaseDocumentMemoryCopy(false);
        SetMemoryAvailableSource(nullptr);
        if (CurrentDocumentFile) CloseFileReference(CurrentDocumentFile);
        CurrentDocumentFile = 0;
        DocumentByteOrder = kByteOrderIntel;
        DocumentLinkWidth = 4;
        CloseScratchFiles();
        // The slot's blocks and free list go with the test's file.
        if (CurrentDocumentSlot >= 0) ReleaseDocumentBlockState(CurrentDocumentSlot);
        ShutDownDocumentTable();
        std::filesystem::remove_all(folder_);
    }
    // A document file of these bytes, current for streams 0 and 1.
    void UseDocumentFile(const Bytes& bytes) {
        const std::string path = folder_ + "/doc.zvd";
        FILE* file = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        ASSERT_EQ(OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionReadWrite, &CurrentDocumentFile), 0);
    }
    std::string folder_;
};

Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; i++) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

TEST_F(BlockStreamTest, ARecordLargerThanABlockGetsARunSizedForTheRestOfItsTransfer) {
    ChainWriteMark mark{};
    std::int32_t reference = 0;
    ASSERT_EQ(BeginChainWrite(kPurgeStream, &mark, &reference), 0);
    const std::int32_t first = -reference;
    const Bytes record = Pattern(600, 3);
    const Bytes tail = Pattern(10, 99);
    ASSERT_EQ(WriteBlockStream(kPurgeStream, 600, record.data()), 0);
    // 252 bytes fill the first block; 348 more ask for (348 + 255) / 256 = 2 blocks.
    EXPECT_EQ(BlockStreams[kPurgeStream].currentBlock, first + 2);
    EXPECT_EQ(BlockStreams[kPurgeStream].offset, (348 + 2) % 256);
    ASSERT_EQ(WriteBlockStream(kPurgeStream, 10, tail.data()), 0);
    ASSERT_EQ(EndChainWrite(kPurgeStream, mark), 0);

    std::uint8_t block[256];
    ASSERT_EQ(ReadScratchBlock(first, block), 0);
    std::int32_t link = 0;
    std::memcpy(&link, block + 252, 4);
    EXPECT_EQ(link, -(first + 1));
    ASSERT_EQ(ReadScratchBlock(first + 1, block), 0);
    EXPECT_EQ(block[0] | block[1] << 8, 2);

    ASSERT_EQ(SeekBlockStream(kPurgeStream, first), 0);
    Bytes back(600), tailBack(10);
    ASSERT_EQ(ReadBlockStream(kPurgeStream, 600, back.data()), 0);
    EXPECT_EQ(BlockStreams[kPurgeStream].offset, 94);
    ASSERT_EQ(ReadBlockStream(kPurgeStream, 10, tailBack.data()), 0);
    EXPECT_EQ(back, record);
    EXPECT_EQ(tailBack, tail);
    EXPECT_EQ(FreeBlockChain(first, 1), 0);
    EXPECT_FALSE(IsScratchBlockInUse(first));
    EXPECT_FALSE(IsScratchBlockInUse(first + 2));
}

TEST_F(BlockStreamTest, ReadingPastAChainsEndFailsInBothFilesAndTakesNoBlock) {
    ChainWriteMark mark{};
    std::int32_t reference = 0;
    ASSERT_EQ(BeginChainWrite(kPurgeStream, &mark, &reference), 0);
    const Bytes data = Pattern(252, 1);  // exactly one block's worth
    ASSERT_EQ(WriteBlockStream(kPurgeStream, 252, data.data()), 0);
    EXPECT_EQ(BlockStreams[kPurgeStream].offset, 252);
    ASSERT_EQ(EndChainWrite(kPurgeStream, mark), 0);

    ASSERT_EQ(SeekBlockStream(kPurgeStream, -reference), 0);
    Bytes back(253);
    const std::int32_t blocks = CountScratchBlocks();
    const std::int32_t free = CountFreeScratchBlocks();
    EXPECT_EQ(ReadBlockStream(kPurgeStream, 253, back.data()), kErrorIO);
    EXPECT_EQ(BlockStreamError, kErrorIO);
    EXPECT_EQ(CountScratchBlocks(), blocks);
    EXPECT_EQ(CountFreeScratchBlocks(), free);
    // The stream stays where it was: the whole block still reads.
    EXPECT_EQ(ReadBlockStream(kPurgeStream, 252, back.data()), 0);
    // The used-up block: the next transfer reads the zero link first.
    EXPECT_EQ(ReadBlockStream(kPurgeStream, 1, back.data()), kErrorIO);

    Bytes file(3 * 256);  // block 3 ends with a zero link
    UseDocumentFile(file);
    ASSERT_EQ(SeekBlockStream(kDocumentStream, 3), 0);
    EXPECT_EQ(ReadBlockStream(kDocumentStream, 300, back.data()), kErrorIO);
    // A link of the most negative value names no run.
    EXPECT_EQ(SeekBlockStream(kDocumentStream, INT32_MIN), kErrorIO);
}

TEST_F(BlockStreamTest, BigEndianTwoByteLinksNameBlocksAndRuns) {
    DocumentByteOrder = kByteOrderMotorola;
    DocumentLinkWidth = 2;
    Bytes file(8 * 256);
    // Block 3: 254 bytes of 0x33, link 0x00 0x05 to block 5.
    std::memset(&file[2 * 256], 0x33, 254);
    file[3 * 256 - 2] = 0x00;
    file[3 * 256 - 1] = 0x05;
    // Block 5: 254 bytes of 0x55, link 0xFF 0xFB: the run at block 5... of 2 blocks at 6.
    std::memset(&file[4 * 256], 0x55, 254);
    file[5 * 256 - 2] = 0xFF;
    file[5 * 256 - 1] = 0xFA;  // -6
    // Run at 6, 2 blocks: count 0x00 0x02, then 256 * 2 - 4 data bytes.
    file[5 * 256] = 0x00;
    file[5 * 256 + 1] = 0x02;
    std::memset(&file[5 * 256 + 2], 0x66, 508);
    UseDocumentFile(file);
    ASSERT_EQ(SeekBlockStream(kDocumentStream, 3), 0);
    Bytes back(254 + 254 + 508);
    ASSERT_EQ(ReadBlockStream(kDocumentStream, static_cast<std::int32_t>(back.size()), back.data()), 0);
    EXPECT_EQ(back[253], 0x33);
    EXPECT_EQ(back[254], 0x55);
    EXPECT_EQ(back[508], 0x66);
    EXPECT_EQ(back.back(), 0x66);
    // 0xFF 0xFB is a run from block 5: its first two bytes are its count.
    file[4 * 256] = 0x00;
    file[4 * 256 + 1] = 0x01;
    CloseFileReference(CurrentDocumentFile);
    UseDocumentFile(file);
    ASSERT_EQ(SeekBlockStream(kDocumentStream, -5), 0);
    EXPECT_EQ(BlockStreams[kDocumentStream].currentBlock, 5);
    EXPECT_EQ(BlockStreams[kDocumentStream].bytesLeft, 256 - 2 - 2);
}

void PutLink(Bytes& file, std::size_t at, std::int32_t value) { std::memcpy(&file[at], &value, 4); }

TEST_F(BlockStreamTest, TheFreeBlockListEndsAtZeroOrAnEntryNotSmallerThanTheOneBefore) {
    struct Case {
        std::vector<std::int32_t> stored;
        std::vector<std::int32_t> read;
    };
    const Case cases[] = {
        {{40, 31, 30, 7, 0}, {40, 31, 30, 7}},
        {{40, 31, 35}, {40, 31}},
    };
    for (const Case& c : cases) {
        Bytes file(40 * 256);
        PutLink(file, 512 - 4, 10);
        for (std::size_t i = 0; i < c.stored.size(); i++) PutLink(file, 9 * 256 + i * 4, c.stored[i]);
        UseDocumentFile(file);
        ASSERT_EQ(ReadFreeBlockList(), 0);
        DocumentBlockState* state = GetDocumentBlockState(CurrentDocumentSlot);
        const auto* list = DerefHandleAs<std::int32_t>(state->freeList);
        EXPECT_EQ(std::vector<std::int32_t>(list, list + GetHandleSize(state->freeList) / 4), c.read);
        CloseFileReference(CurrentDocumentFile);
        CurrentDocumentFile = 0;
    }
    // 70 entries: the block named at the end of block 2 holds 64, the block
    // named by entry 1 the other 6, then a zero.
    Bytes file(200 * 256);
    PutLink(file, 512 - 4, 150);
    std::vector<std::int32_t> entries;
    for (int i = 0; i < 70; i++) entries.push_back(190 - i);
    for (int i = 0; i < 64; i++) PutLink(file, 149 * 256 + i * 4, entries[i]);
    for (int i = 64; i < 70; i++) PutLink(file, (entries[1] - 1) * 256 + (i - 64) * 4, entries[i]);
    UseDocumentFile(file);
    ASSERT_EQ(ReadFreeBlockList(), 0);
    DocumentBlockState* state = GetDocumentBlockState(CurrentDocumentSlot);
    const auto* list = DerefHandleAs<std::int32_t>(state->freeList);
    EXPECT_EQ(std::vector<std::int32_t>(list, list + GetHandleSize(state->freeList) / 4), entries);
}

TEST_F(BlockStreamTest, LengthPrefixedBlocksAreSkippedWithoutADestination) {
    Bytes file(3 * 256);
    UseDocumentFile(file);
    GetDocumentBlockState(CurrentDocumentSlot)->blockCount = 3;
    GetDocumentRecord(CurrentDocumentSlot)->documentFileRef = static_cast<std::uint16_t>(CurrentDocumentFile);
    ResetBlockStreams();
    ASSERT_EQ(SeekBlockStream(kDocumentStream, 3), 0);
    const Bytes big = Pattern(10000, 5);
    const std::int32_t after = 0x12345678;
    Handle data = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(big.data(), &data, 10000), 0);
    ASSERT_EQ(WriteBlockStreamHandle(kDocumentStream, data), 0);
    ASSERT_EQ(WriteBlockStream(kDocumentStream, 4, &after), 0);
    FreeHandle(data);

    ASSERT_EQ(SeekBlockStream(kDocumentStream, 3), 0);
    ASSERT_EQ(ReadBlockStreamHandle(kDocumentStream, nullptr), 0);
    std::int32_t back = 0;
    ASSERT_EQ(ReadBlockStream(kDocumentStream, 4, &back), 0);
    EXPECT_EQ(back, after);

    // The same through the memory copy; reading on past the file's end fails as the file would.
    SetMemoryAvailableSource([]() -> std::uint64_t { return 1u << 30; });
    ASSERT_EQ(LoadDocumentMemoryCopy(), 0);
    ASSERT_TRUE(HasDocumentMemoryCopy());
    ASSERT_EQ(SeekBlockStream(kDocumentStream, 3), 0);
    Handle read = kNoHandle;
    ASSERT_EQ(ReadBlockStreamHandle(kDocumentStream, &read), 0);
    ASSERT_EQ(GetHandleSize(read), 10000);
    EXPECT_EQ(std::memcmp(DerefHandle(read), big.data(), 10000), 0);
    FreeHandle(read);
    std::int32_t length = 0;
    GetFileLength(CurrentDocumentFile, &length);
    ASSERT_EQ(SetDocumentPosition(CurrentDocumentFile, 1, length - 2), 0);
    std::uint8_t bytes[4];
    EXPECT_EQ(ReadDocumentBytes(CurrentDocumentFile, 4, bytes), kErrorEndOfFile);
    // Text pages come from the copy as the file holds them, only for the
    // document and file it was made of, and only whole blocks of it.
    const std::int32_t blocks = length / 256;
    for (std::int32_t block = 1; block <= blocks; block++) {
        std::uint8_t fromCopy[256], fromFile[256];
        ASSERT_TRUE(ReadBlockFromDocumentMemoryCopy(CurrentDocumentSlot, CurrentDocumentFile, block, fromCopy)) << block;
        ReleaseDocumentMemoryCopy(false);
        ASSERT_EQ(ReadDocumentBlock(CurrentDocumentSlot, block, fromFile), 0);
        EXPECT_EQ(std::memcmp(fromCopy, fromFile, 256), 0) << block;
        ASSERT_EQ(LoadDocumentMemoryCopy(), 0);
    }
    std::uint8_t block[256];
    EXPECT_FALSE(ReadBlockFromDocumentMemoryCopy(CurrentDocumentSlot, CurrentDocumentFile, blocks + 1, block));
    EXPECT_FALSE(ReadBlockFromDocumentMemoryCopy(CurrentDocumentSlot, CurrentDocumentFile, 0, block));
    EXPECT_FALSE(ReadBlockFromDocumentMemoryCopy(CurrentDocumentSlot, CurrentDocumentFile + 1, 1, block));
    EXPECT_FALSE(ReadBlockFromDocumentMemoryCopy(CurrentDocumentSlot + 1, CurrentDocumentFile, 1, block));
    ReleaseDocumentMemoryCopy(false);
    EXPECT_FALSE(HasDocumentMemoryCopy());
    EXPECT_FALSE(ReadBlockFromDocumentMemoryCopy(CurrentDocumentSlot, CurrentDocumentFile, 1, block));
    // Too little memory: no copy, and reading goes on from the file.
    SetMemoryAvailableSource([]() -> std::uint64_t { return 1000; });
    ASSERT_EQ(LoadDocumentMemoryCopy(), 0);
    EXPECT_FALSE(HasDocumentMemoryCopy());
}

TEST_F(BlockStreamTest, ABlockLongerThanItsFileIsRefusedBeforeAnythingIsAllocated) {
    Bytes file(3 * 256);
    const std::int32_t length = 0x7FFFFF00;
    std::memcpy(&file[2 * 256], &length, 4);
    UseDocumentFile(file);
    ASSERT_EQ(SeekBlockStream(kDocumentStream, 3), 0);
    const std::int64_t allocations = GetAllocationCount();
    Handle out = 123;
    EXPECT_EQ(ReadBlockStreamHandle(kDocumentStream, &out), kErrorEndOfFile);
    EXPECT_EQ(out, kNoHandle);
    EXPECT_EQ(GetAllocationCount(), allocations);
}

TEST_F(BlockStreamTest, ScratchCopiesLiveInTheScratchFileUntilFreed) {
    const Bytes data = Pattern(1000, 9);
    Handle handle = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(data.data(), &handle, 1000), 0);
    ItemRecord item{};
    item.content = handle;
    ASSERT_EQ(PurgeItemData(&item, kItemPictureData), 0);
    const std::int32_t reference = item.contentReference;
    ASSERT_LT(reference, 0);
    EXPECT_TRUE(IsScratchBlockInUse(-reference));
    Handle back = ReadItemDiskCopy(&item, kItemPictureData);
    ASSERT_NE(back, kNoHandle);
    ASSERT_EQ(GetHandleSize(back), 1000);
    EXPECT_EQ(std::memcmp(DerefHandle(back), data.data(), 1000), 0);
    FreeHandle(back);
    EXPECT_EQ(FreeItemDiskCopy(&item, kItemPictureData), 0);
    EXPECT_EQ(item.contentReference, 0);
    EXPECT_FALSE(IsScratchBlockInUse(-reference));
    EXPECT_EQ(ReadItemDiskCopy(&item, kItemPictureData), kNoHandle);
    FreeHandle(handle);
}

}  // namespace

namespace {

// The same steps on a file gathered in memory and on one written directly:
// the same answers and, once the image is put into its file, the same
// bytes; also when the image outgrows what is gathered (64 MB), by a length
// or by a write.
TEST_F(BlockStreamTest, AFileGatheredInMemoryAnswersAndEndsAsTheFileWould) {
    constexpr std::int32_t kLarge = (64 << 20) + 4096;
    const Bytes small = Pattern(700, 3), large = Pattern(static_cast<std::size_t>(kLarge) - 512, 9);
    for (const int spill : {0, 1, 2}) {
        auto run = [&](bool gathered, const std::string& name, std::vector<std::int16_t>* answers) {
            const std::string path = folder_ + "/" + name;
            ASSERT_EQ(CreateEmptyFile(0, kRootDirectoryId, path.c_str(), 0, 0), 0);
            std::int16_t file = 0;
            ASSERT_EQ(OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionReadWrite, &file), 0);
            if (gathered) BeginDocumentFileImage(file);
            std::uint8_t back[16] = {};
            answers->push_back(SetDocumentFileLength(file, 768));
            answers->push_back(SetDocumentPosition(file, 1, 0));
            answers->push_back(WriteDocumentBytes(file, static_cast<std::int32_t>(small.size()), small.data()));
            answers->push_back(SetDocumentPosition(file, 1, 769));  // beyond the end
            answers->push_back(SetDocumentPosition(file, 1, 760));
            answers->push_back(ReadDocumentBytes(file, 16, back));  // past the end
            answers->push_back(SetDocumentPosition(file, 3, -700));
            answers->push_back(ReadDocumentBytes(file, 16, back));
            answers->push_back(back[0]);
            answers->push_back(WriteDocumentBytes(file, 4, "link"));
            if (spill == 1) answers->push_back(SetDocumentFileLength(file, kLarge));
            if (spill == 2) {
                answers->push_back(SetDocumentPosition(file, 1, 512));
                answers->push_back(WriteDocumentBytes(file, static_cast<std::int32_t>(large.size()), large.data()));
            }
            answers->push_back(SetDocumentPosition(file, 1, 100));
            answers->push_back(WriteDocumentBytes(file, 5, "after"));
            if (gathered) answers->push_back(EndDocumentFileImage(true));
            CloseFileReference(file);
        };
        std::vector<std::int16_t> direct, gathered;
        run(false, "direct" + std::to_string(spill), &direct);
        run(true, "gathered" + std::to_string(spill), &gathered);
        gathered.pop_back();  // the image's end
        EXPECT_EQ(gathered, direct) << spill;
        EXPECT_TRUE(std::filesystem::file_size(folder_ + "/direct" + std::to_string(spill)) ==
                    std::filesystem::file_size(folder_ + "/gathered" + std::to_string(spill)));
        EXPECT_EQ(std::system(("cmp -s '" + folder_ + "/direct" + std::to_string(spill) + "' '" + folder_ + "/gathered" +
                               std::to_string(spill) + "'").c_str()),
                  0)
            << spill;
        std::filesystem::remove(folder_ + "/direct" + std::to_string(spill));
        std::filesystem::remove(folder_ + "/gathered" + std::to_string(spill));
    }
}

// A file whose writing failed is left as it was before the image began.
TEST_F(BlockStreamTest, AnImageDroppedLeavesItsFileUntouched) {
    UseDocumentFile(Pattern(512, 5));
    BeginDocumentFileImage(CurrentDocumentFile);
    ASSERT_EQ(SetDocumentFileLength(CurrentDocumentFile, 1024), 0);
    ASSERT_EQ(WriteDocumentBytes(CurrentDocumentFile, 4, "gone"), 0);
    EXPECT_EQ(EndDocumentFileImage(false), 0);
    std::int32_t length = 0;
    ASSERT_EQ(GetFileLength(CurrentDocumentFile, &length), 0);
    EXPECT_EQ(length, 512);
}

}  // namespace

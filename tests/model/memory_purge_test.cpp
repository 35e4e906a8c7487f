// Memory purging: how PurgeMemory shares a request, and for every owner of
// purgeable data that a purge followed by a use gives back the same bytes,
// also when the scratch file or memory fails at any point.
#include <cerrno>
#include <filesystem>
#include <cstring>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

#include "geometry/clip/clip_engine.h"
#include "geometry/paths/path_record.h"
#include "model/group.h"
#include "model/item_caches.h"
#include "model/item_operations.h"
#include "model/item_services.h"
#include "model/master_apply.h"
#include "model/master_compare.h"
#include "model/memory_purge.h"
#include "model/page_operations.h"
#include "model/scratch_file.h"
#include "model_fixture.h"
#include "pictures/picture_box.h"
#include "pictures/picture_clip.h"
#include "platform/file_manager.h"
#include "platform/offscreen.h"
#include "system/draw/draw.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr PixelFormat kDirect32 = kFormatMarked | kFormatSection | kFormatDirect | 32;

// A 32-bit offscreen buffer of width x height pixels: width x height x 4 bitmap bytes.
Handle Offscreen(std::int16_t width, std::int16_t height) {
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    Handle buffer = NewOffscreenBuffer(kDirect32, PackPoint(0, 0), PackPoint(width, height), 0, kNoHandle, false, -1, &white);
    EXPECT_NE(buffer, kNoHandle);
    return buffer;
}

Bytes Pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; i++) bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    return bytes;
}

Handle NewHandleWith(const Bytes& bytes) {
    Handle h = kNoHandle;
    EXPECT_EQ(CopyBytesToNewHandle(bytes.data(), &h, static_cast<std::int32_t>(bytes.size())), 0);
    return h;
}

Bytes BytesOf(Handle h) {
    if (!h) return {};
    const auto* p = DerefHandleAs<std::uint8_t>(h);
    return Bytes(p, p + GetHandleSize(h));
}

std::int32_t BlocksInUse() { return CountScratchBlocks() - CountFreeScratchBlocks(); }

// --- Sharing a request ----------------------------------------------------------

struct FakeOwners {
    std::int32_t have[kPurgeProcedureCount];
    std::int32_t asked[kPurgeProcedureCount];
};
FakeOwners gFake;

template <int I>
std::int32_t Fake(std::int32_t bytes) {
    if (bytes == 0) return gFake.have[I];
    gFake.asked[I] = bytes;
    const std::int32_t got = std::min(bytes, gFake.have[I]);
    gFake.have[I] -= got;
    CurrentDocument = nullptr;  // procedures may change it; PurgeMemory puts it back
    return got;
}

class PurgeMemoryTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        static constexpr PurgeProcedure fakes[kPurgeProcedureCount] = {Fake<0>, Fake<1>, Fake<2>, Fake<3>,
                                                                      Fake<4>, Fake<5>, Fake<6>, Fake<7>,
                                                                      Fake<8>, Fake<9>, Fake<10>};
        for (int i = 0; i < kPurgeProcedureCount; i++) saved_[i] = SetPurgeTableEntry(i, fakes[i]);
        gFake = {};
    }
    void TearDown() override {
        for (int i = 0; i < kPurgeProcedureCount; i++) SetPurgeTableEntry(i, saved_[i]);
        ModelTest::TearDown();
    }
    PurgeProcedure saved_[kPurgeProcedureCount]{};
};

TEST_F(PurgeMemoryTest, EachProcedureIsAskedItsShareAndKeepsItsReserveWhileOthersSuffice) {
    struct Case {
        const char* what;
        std::int32_t request;
        std::vector<std::pair<int, std::int32_t>> have;
        std::vector<std::pair<int, std::int32_t>> asked;
        std::int32_t freed;
    };
    const Case cases[] = {
        {"0 bytes still frees the 4,096-byte margin", 0, {{5, 10000}}, {{5, 4096}}, 4096},
        {"600 bytes stay as a reserve", 0, {{5, 10000}, {7, 600}}, {{5, 4096}, {7, 0}}, 4096},
        {"reserves are given back when the others fall short", 4000, {{5, 5000}, {7, 600}},
         {{5, 7228}, {7, 3096}}, 5600},
        {"shares follow what each has", 10000, {{3, 30000}, {6, 10000}},
         {{3, 10762}, {6, 3334}}, 14096},
        {"nothing to free", 100, {}, {}, 0},
    };
    for (const Case& c : cases) {
        gFake = {};
        for (auto [i, bytes] : c.have) gFake.have[i] = bytes;
        DocumentRecord* const document = CurrentDocument;
        EXPECT_EQ(PurgeMemory(c.request), c.freed) << c.what;
        for (auto [i, bytes] : c.asked) EXPECT_EQ(gFake.asked[i], bytes) << c.what << ", procedure " << i;
        EXPECT_EQ(CurrentDocument, document) << c.what;
    }
}

TEST_F(PurgeMemoryTest, TheTableHoldsTheOwnersProcedures) {
    for (int i = 0; i < kPurgeProcedureCount; i++) SetPurgeTableEntry(i, saved_[i]);
    // The intersection engine's tables are entry 10: left alone while the
    // engine works in them, else counted, then freed.
    ASSERT_TRUE(AllocateClipTables(64));
    const std::int32_t held = ClipTablesSize();
    ASSERT_GT(held, 0);
    EXPECT_EQ(GetPurgeTableEntry(10)(0), 0);
    EXPECT_EQ(GetPurgeTableEntry(10)(1), 0);
    EXPECT_EQ(ClipTablesSize(), held);
    ClipEngine().busy = 0;
    EXPECT_EQ(GetPurgeTableEntry(10)(0), held);
    GetPurgeTableEntry(10)(1);
    EXPECT_EQ(ClipTablesSize(), 0);
    EXPECT_EQ(GetPurgeTableEntry(11), nullptr);
    EXPECT_EQ(GetPurgeTableEntry(5), PurgePictureData);
    EXPECT_EQ(GetPurgeTableEntry(9), PurgeAllDocumentCaches);
}

// --- Picture boxes ---------------------------------------------------------------

class ItemPurgeTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        const char* old = getenv("TMPDIR");
        std::string pattern = (old && *old ? std::string(old) : std::string("/tmp")) + "/vennar-purge-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        temp_ = pattern;
        oldTemp_ = old ? old : "";
        setenv("TMPDIR", temp_.c_str(), 1);
        ASSERT_EQ(CreateScratchFiles(), 0);
        ASSERT_GE(NewDocument(false), 0);
        spread = GetSpreadByIndex(1);
    }
    void TearDown() override {
        FailFileTransfersAfter(0, 0, 0);
        StopFailingAllocations();
        SetPathsFetchedBox(nullptr);
        CurrentItem = nullptr;
        ModelTest::TearDown();
        CloseScratchFiles();
        if (oldTemp_.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", oldTemp_.c_str(), 1);
        std::string command = "rm -rf '" + temp_ + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }
    // A picture box holding `data` as its picture, used once.
    PictureBoxRecord* Box(const Bytes& data) {
        auto* box = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(100), Pt(100), Pt(200), Pt(200)}));
        box->content = NewHandleWith(data);
        MarkPictureRecentlyUsed(box);
        return box;
    }
    static Handle Rect(double top, double left, double bottom, double right) {
        return NewRectPath({Pt(top), Pt(left), Pt(bottom), Pt(right)});
    }
    SpreadRecord* spread = nullptr;
    std::string temp_, oldTemp_;
};

TEST_F(ItemPurgeTest, PictureDataIsWrittenOnceFreedAndReadBackIdentical) {
    const Bytes older = Pattern(3000, 1), recent = Pattern(2000, 2);
    PictureBoxRecord* a = Box(older);
    PictureBoxRecord* b = Box(recent);  // the most recent data is never purged
    EXPECT_EQ(PurgePictureData(0), 3000 + 8);
    EXPECT_EQ(PurgePictureData(1), 3000 + 8);
    EXPECT_EQ(a->content, kNoHandle);
    ASSERT_LT(a->contentReference, 0);
    EXPECT_EQ(BytesOf(b->content), recent);
    EXPECT_EQ(b->contentReference, 0);
    EXPECT_FALSE(IsOnPictureLru(a)) << "a box that holds nothing leaves the list";

    EXPECT_EQ(LoadPictureData(a, 0), 0);
    EXPECT_EQ(BytesOf(a->content), older);
    // Read back, the copy stays: the next purge writes nothing new.
    const std::int32_t reference = a->contentReference;
    const std::int32_t blocks = BlocksInUse();
    MarkPictureRecentlyUsed(b);
    PurgePictureData(1);
    EXPECT_EQ(a->contentReference, reference);
    EXPECT_EQ(BlocksInUse(), blocks);
    EXPECT_EQ(LoadPictureData(a, 0), 0);
    EXPECT_EQ(BytesOf(a->content), older);
}

TEST_F(ItemPurgeTest, AFailureAtAnyPointLosesNoPictureDataAndLeaksNothing) {
    const Bytes data = Pattern(5000, 3);
    PictureBoxRecord* a = Box(data);
    Box(Pattern(10, 4));
    const std::int32_t blocks = BlocksInUse();
    const std::int32_t handles = CountLiveHandles();
    bool sawFreed = false, sawKept = false;
    for (int point = 0; point < 40; point++) {
        FailFileTransfersAfter(point, 1, EIO);
        PurgePictureData(1);
        FailFileTransfersAfter(0, 0, 0);
        if (a->content == kNoHandle) {
            sawFreed = true;
            ASSERT_LT(a->contentReference, 0) << point;
        } else {
            sawKept = true;
            EXPECT_EQ(a->contentReference, 0) << "a failed write leaves no reference, point " << point;
            EXPECT_EQ(BlocksInUse(), blocks) << "a failed write frees its blocks, point " << point;
        }
        EXPECT_EQ(LoadPictureData(a, 0), 0) << point;
        EXPECT_EQ(BytesOf(a->content), data) << point;
        EXPECT_EQ(FreeItemDiskCopy(a, kItemPictureData), 0);
        EXPECT_EQ(BlocksInUse(), blocks) << point;
        EXPECT_EQ(CountLiveHandles(), handles) << point;
        MarkPictureRecentlyUsed(AsPictureBox(ItemAt(a->purgeNext)));  // the other box is the recent one again
    }
    EXPECT_TRUE(sawFreed);
    EXPECT_TRUE(sawKept);

    // Memory runs out while reading back: an error, nothing lost, and the
    // next use reads it.
    ASSERT_EQ(PurgePictureData(1), 5008);
    for (int point = 0; point < 3; point++) {
        FailAllocationsAfter(point, 1);
        LoadPictureData(a, 0);
        StopFailingAllocations();
        if (a->content == kNoHandle) {
            EXPECT_LT(a->contentReference, 0);
        }
        EXPECT_EQ(LoadPictureData(a, 0), 0);
        EXPECT_EQ(BytesOf(a->content), data) << point;
        DisposeHandleAndClear(&a->content);
    }
}

TEST_F(ItemPurgeTest, AFailedPathWriteKeepsTheRunaroundAndClippingPaths) {
    PictureBoxRecord* a = Box(Pattern(400, 12));
    a->clippingType = 2;
    a->clippingPath = Rect(0, 0, 10, 20);
    a->runaroundType = 3;
    a->runaroundPath = Rect(1, 2, 30, 40);
    a->renderOffscreen = NewHandleWith(Pattern(100, 13));
    PreviewFlags(a) |= 0x0080;
    PictureBoxRecord* recent = Box(Pattern(10, 14));
    const Bytes clip = BytesOf(a->clippingPath), runaround = BytesOf(a->runaroundPath);
    const std::int32_t blocks = BlocksInUse();
    struct Case {
        const char* what;
        std::int32_t (*purge)(std::int32_t);
        Handle PictureBoxRecord::*path;
        std::int32_t PictureBoxRecord::*reference;
    };
    const Case cases[] = {
        {"runaround path", PurgeRunaroundData, &PictureBoxRecord::runaroundPath, &PictureBoxRecord::runaroundReference},
        {"clipping path", PurgePicturePreviews, &PictureBoxRecord::clippingPath, &PictureBoxRecord::clippingReference},
    };
    for (const Case& c : cases) {
        const Bytes want = c.path == &PictureBoxRecord::runaroundPath ? runaround : clip;
        bool sawKept = false, sawFreed = false;
        for (int point = 0; point < 3; point++) {
            MarkPictureRecentlyUsed(recent);
            if (c.path == &PictureBoxRecord::clippingPath && a->renderOffscreen == 0) {
                a->renderOffscreen = NewHandleWith(Pattern(100, 13));
                PreviewFlags(a) |= 0x0080;
            }
            FailFileTransfersAfter(point, 1, EIO);
            c.purge(1);
            FailFileTransfersAfter(0, 0, 0);
            if (a->*c.path != kNoHandle) {
                sawKept = true;
                EXPECT_EQ(BytesOf(a->*c.path), want) << c.what << " kept at point " << point;
                EXPECT_EQ(a->*c.reference, 0) << c.what << " " << point;
                EXPECT_EQ(BlocksInUse(), blocks) << c.what << " " << point;
            } else {
                sawFreed = true;
                EXPECT_LT(a->*c.reference, 0) << c.what << " freed only once written, point " << point;
                Handle back = ReadItemDiskCopy(a, c.path == &PictureBoxRecord::runaroundPath ? kItemRunaroundPath
                                                                                        : kItemClippingPath);
                EXPECT_EQ(BytesOf(back), want) << c.what << " " << point;
                a->*c.path = back;
                FreeItemDiskCopy(a, c.path == &PictureBoxRecord::runaroundPath ? kItemRunaroundPath : kItemClippingPath);
            }
        }
        EXPECT_TRUE(sawKept) << c.what;
        EXPECT_TRUE(sawFreed) << c.what;
    }
}

TEST_F(ItemPurgeTest, PathsAndPreviewsGoAndComeBackUnlessInUse) {
    const Bytes data = Pattern(400, 5);
    PictureBoxRecord* a = Box(data);
    a->clippingType = 2;
    a->clippingPath = Rect(0, 0, 10, 20);
    a->runaroundType = 3;
    a->runaroundPath = Rect(1, 2, 30, 40);
    const Bytes clip = BytesOf(a->clippingPath), runaround = BytesOf(a->runaroundPath);
    a->renderOffscreen = Offscreen(200, 200);
    PreviewFlags(a) |= 0x0080;
    PictureBoxRecord* recent = Box(Pattern(10, 7));

    // The current item and the box whose paths were fetched keep theirs.
    for (ItemRecord** holder : {&CurrentItem}) {
        *holder = a;
        PurgeRunaroundData(1);
        PurgePictureData(1);
        EXPECT_NE(a->runaroundPath, kNoHandle);
        EXPECT_NE(a->clippingPath, kNoHandle);
        *holder = nullptr;
    }
    SetPathsFetchedBox(a);
    PurgeRunaroundData(1);
    EXPECT_NE(a->runaroundPath, kNoHandle);
    SetPathsFetchedBox(nullptr);

    // The box still holds its picture, so it is on the purge list.
    ASSERT_EQ(LoadPictureData(a, 0), 0);
    MarkPictureRecentlyUsed(recent);
    EXPECT_GT(PurgeRunaroundData(1), 0);
    EXPECT_EQ(a->runaroundPath, kNoHandle);
    EXPECT_LT(a->runaroundReference, 0);
    // A kept preview stays.
    PreviewFlags(a) |= kPreviewKept;
    PurgePicturePreviews(1);
    EXPECT_NE(a->renderOffscreen, 0u);
    PreviewFlags(a) &= static_cast<std::uint16_t>(~kPreviewKept);
    // The preview counts its bitmap, not its record; the clipping path goes
    // with the caches but is not counted.
    EXPECT_EQ(PurgePicturePreviews(0), 200 * 200 * 4 + 8);
    EXPECT_EQ(PurgePicturePreviews(1), 200 * 200 * 4 + 8);
    EXPECT_EQ(a->renderOffscreen, 0u);
    EXPECT_EQ(PreviewFlags(a) & 0x0780, 0);
    EXPECT_EQ(a->clippingPath, kNoHandle);

    EXPECT_EQ(BytesOf(GetClippingPath(a)), clip);
    EXPECT_EQ(BytesOf(ReloadItemData(a, kItemRunaroundPath)), runaround);
}

TEST_F(ItemPurgeTest, RenderCachesCountTheirPathRegionAndBitmapButNotTheClippingPath) {
    PictureBoxRecord* recent = Box(Pattern(10, 15));  // its data is the most recent: only caches count
    recent->clippingType = 2;
    recent->clippingPath = Rect(0, 0, 10, 20);
    recent->visibleCaches[0] = Rect(0, 0, 50, 50);
    recent->visibleCaches[1] = sys::NewRectRegion(0, 0, 10, 10);
    recent->visibleCaches[2] = Offscreen(100, 50);
    const std::int32_t path = PathByteSize(recent->visibleCaches[0]);
    EXPECT_EQ(PurgePictureData(0), path + 4 + 100 * 50 * 4);
    EXPECT_EQ(PurgePictureData(1), path + 4 + 100 * 50 * 4);
    for (std::uint32_t cache : recent->visibleCaches) EXPECT_EQ(cache, 0u);
    EXPECT_EQ(recent->clippingPath, kNoHandle) << "written out and freed with the caches";
    EXPECT_LT(recent->clippingReference, 0);
    EXPECT_NE(recent->content, kNoHandle);
}

TEST_F(ItemPurgeTest, AMovedRunaroundPathIsPurgedAsMovedNotAsItWas) {
    PictureBoxRecord* a = Box(Pattern(50, 8));
    a->runaroundType = 3;
    a->runaroundPath = Rect(0, 0, 10, 10);
    Box(Pattern(10, 9));
    // Once with the path in memory beside its copy, once with the path only on disk.
    for (bool inMemory : {true, false}) {
        ASSERT_EQ(PurgeItemData(a, kItemRunaroundPath), 0);
        if (!inMemory) DisposeHandleAndClear(&a->runaroundPath);
        OffsetItem(a, Pt(5), Pt(5), false);
        const Bytes moved = BytesOf(a->runaroundPath);
        ASSERT_FALSE(moved.empty()) << inMemory;
        PurgeRunaroundData(1);
        ASSERT_EQ(a->runaroundPath, kNoHandle);
        EXPECT_EQ(BytesOf(ReloadItemData(a, kItemRunaroundPath)), moved) << inMemory;
    }
}

// A copy of a box whose paths are purged owns its paths: freeing the
// original's disk copies, reusing their blocks or discarding the copy must
// not change what either reads back.
TEST_F(ItemPurgeTest, ACopyOfABoxWithPurgedPathsOwnsItsPaths) {
    PictureBoxRecord* a = Box(Pattern(60, 3));
    a->clippingType = 2;
    a->clippingPath = Rect(0, 0, 10, 20);
    a->runaroundType = 3;
    a->runaroundPath = Rect(1, 2, 30, 40);
    const Bytes clip = BytesOf(a->clippingPath), runaround = BytesOf(a->runaroundPath);
    for (ItemDataKind kind : {kItemRunaroundPath, kItemClippingPath}) ASSERT_EQ(PurgeItemData(a, kind), 0);
    DisposeHandleAndClear(&a->runaroundPath);
    DisposeHandleAndClear(&a->clippingPath);

    ItemRecord* dropped = nullptr;
    ASSERT_EQ(DuplicateItemRecord(CurrentDocumentSlot, CurrentDocumentSlot, a, &dropped), 0);
    std::vector<ItemRecord*> discarded{dropped};
    DiscardItemCopies(discarded);
    Handle back = ReadItemDiskCopy(a, kItemRunaroundPath);
    EXPECT_EQ(BytesOf(back), runaround);
    DisposeHandleAndClear(&back);

    ItemRecord* copyItem = nullptr;
    ASSERT_EQ(DuplicateItemRecord(CurrentDocumentSlot, CurrentDocumentSlot, a, &copyItem), 0);
    auto* copy = AsPictureBox(copyItem);
    EXPECT_EQ(copy->runaroundReference, 0);
    EXPECT_EQ(copy->clippingReference, 0);
    for (ItemDataKind kind : {kItemRunaroundPath, kItemClippingPath}) FreeItemDiskCopy(a, kind);
    PictureBoxRecord* other = Box(Pattern(20, 4));
    other->clippingType = 2;
    other->clippingPath = Rect(50, 50, 90, 70);
    other->runaroundType = 3;
    other->runaroundPath = Rect(60, 60, 80, 99);
    for (ItemDataKind kind : {kItemRunaroundPath, kItemClippingPath}) ASSERT_EQ(PurgeItemData(other, kind), 0);
    EXPECT_EQ(BytesOf(ReloadItemData(copy, kItemRunaroundPath)), runaround);
    EXPECT_EQ(BytesOf(GetClippingPath(copy)), clip);
}

// Every kind that runs around gets a runaround path of its own, whether the
// source's path is in memory beside its disk copy or on disk only; a copy
// discarded again leaves the source's disk copy as it was.
TEST_F(ItemPurgeTest, EachKindsCopyOwnsItsRunaroundPathWhereverTheSourceKeepsIt) {
    for (std::uint8_t kind : {kItemPictureBox, kItemTextBox, kItemPlain}) {
        for (bool inMemory : {true, false}) {
            ItemRecord* a = AddBox(spread, kind, {Pt(10), Pt(10), Pt(90), Pt(90)});
            a->runaroundType = 3;
            a->runaroundPath = Rect(1, 2, 30, 40);
            const Bytes runaround = BytesOf(a->runaroundPath);
            ASSERT_EQ(PurgeItemData(a, kItemRunaroundPath), 0);
            if (!inMemory) DisposeHandleAndClear(&a->runaroundPath);
            const std::int32_t reference = a->runaroundReference, blocks = BlocksInUse();

            ItemRecord* dropped = nullptr;
            ASSERT_EQ(DuplicateItemRecord(CurrentDocumentSlot, CurrentDocumentSlot, a, &dropped), 0);
            EXPECT_EQ(dropped->runaroundReference, 0) << +kind << inMemory;
            EXPECT_EQ(BytesOf(dropped->runaroundPath), runaround) << +kind << inMemory;
            EXPECT_NE(dropped->runaroundPath, a->runaroundPath) << +kind << inMemory;
            std::vector<ItemRecord*> discarded{dropped};
            DiscardItemCopies(discarded);
            EXPECT_EQ(a->runaroundReference, reference) << +kind << inMemory;
            EXPECT_EQ(BlocksInUse(), blocks) << +kind << inMemory;
            Handle back = ReadItemDiskCopy(a, kItemRunaroundPath);
            EXPECT_EQ(BytesOf(back), runaround) << +kind << inMemory;
            DisposeHandleAndClear(&back);
            FreeItemDiskCopy(a, kItemRunaroundPath);
        }
    }
}

// Data on disk only that cannot be read back makes no copy: a copy without
// its picture or paths would pass for a whole one. The source keeps its
// disk copies, and nothing is left over.
TEST_F(ItemPurgeTest, ACopyWhosePurgedDataCannotBeReadIsRefusedAndTheSourceKeepsIt) {
    Box(Pattern(10, 21));  // the most recent data, so that the box's own is not
    for (ItemDataKind kind : {kItemPictureData, kItemClippingPath, kItemRunaroundPath}) {
        PictureBoxRecord* a = Box(Pattern(300, 22));
        a->clippingType = 2;
        a->clippingPath = Rect(0, 0, 10, 20);
        a->runaroundType = 3;
        a->runaroundPath = Rect(1, 2, 30, 40);
        Handle* held = kind == kItemPictureData ? &a->content
                       : kind == kItemClippingPath ? &a->clippingPath
                                                   : &a->runaroundPath;
        const Bytes want = BytesOf(*held);
        ASSERT_EQ(PurgeItemData(a, kind), 0);
        DisposeHandleAndClear(held);
        const std::int32_t blocks = BlocksInUse(), handles = CountLiveHandles();

        ItemRecord* copy = nullptr;
        FailFileTransfersAfter(0, 1000, EIO);
        const std::int16_t error = DuplicateItemRecord(CurrentDocumentSlot, CurrentDocumentSlot, a, &copy);
        FailFileTransfersAfter(0, 0, 0);
        EXPECT_NE(error, 0) << kind;
        EXPECT_EQ(copy, nullptr) << kind;
        EXPECT_EQ(BlocksInUse(), blocks) << kind;
        EXPECT_EQ(CountLiveHandles(), handles) << kind;
        Handle back = ReadItemDiskCopy(a, kind);
        EXPECT_EQ(BytesOf(back), want) << kind;
        DisposeHandleAndClear(&back);
    }
}

// A page copy brought up to date from a master item whose paths are purged
// gets the master's paths, and the copy's own disk copies end; purged paths
// compare as what they hold.
TEST_F(ItemPurgeTest, AMasterCopyTakesAndComparesPurgedPathsAsTheyAre) {
    PictureBoxRecord* master = Box(Pattern(40, 31));
    PictureBoxRecord* copy = Box(Pattern(40, 31));
    Box(Pattern(10, 32));
    for (PictureBoxRecord* box : {master, copy}) {
        box->clippingType = 2;
        box->runaroundType = 3;
    }
    master->clippingPath = Rect(0, 0, 10, 20);
    master->runaroundPath = Rect(1, 2, 30, 40);
    copy->clippingPath = Rect(5, 5, 15, 25);
    copy->runaroundPath = Rect(6, 7, 35, 45);
    const Bytes clip = BytesOf(master->clippingPath), runaround = BytesOf(master->runaroundPath);
    auto purgePaths = [](PictureBoxRecord* box) {
        for (ItemDataKind kind : {kItemRunaroundPath, kItemClippingPath}) ASSERT_EQ(PurgeItemData(box, kind), 0);
        DisposeHandleAndClear(&box->runaroundPath);
        DisposeHandleAndClear(&box->clippingPath);
    };
    purgePaths(master);
    const std::int32_t blocks = BlocksInUse();
    purgePaths(copy);
    EXPECT_FALSE(MasterContentEqual(master, copy, false)) << "both purged, different paths";

    CopyMasterContent(copy, master);
    EXPECT_EQ(BytesOf(copy->clippingPath), clip);
    EXPECT_EQ(BytesOf(copy->runaroundPath), runaround);
    EXPECT_EQ(copy->clippingReference, 0);
    EXPECT_EQ(copy->runaroundReference, 0);
    EXPECT_EQ(BlocksInUse(), blocks) << "the copy's old disk copies end";
    EXPECT_TRUE(MasterContentEqual(master, copy, false)) << "the master purged, the copy in memory";
    purgePaths(copy);
    EXPECT_TRUE(MasterContentEqual(master, copy, false)) << "both purged, same paths";
}

// A kind change carries a purged runaround path over as it does one in
// memory, and the old box's disk copy ends with it.
TEST_F(ItemPurgeTest, AKindChangeKeepsAPurgedRunaroundPath) {
    Box(Pattern(10, 41));
    for (bool inMemory : {true, false}) {
        PictureBoxRecord* a = Box(Pattern(30, 42));
        a->runaroundType = 3;
        a->runaroundPath = Rect(1, 2, 30, 40);
        const Bytes runaround = BytesOf(a->runaroundPath);
        const std::int32_t blocks = BlocksInUse();
        ASSERT_EQ(PurgeItemData(a, kItemRunaroundPath), 0);
        if (!inMemory) DisposeHandleAndClear(&a->runaroundPath);
        ItemRecord* text = ChangeItemKind(a, kItemTextBox);
        ASSERT_NE(text, a) << inMemory;
        EXPECT_EQ(text->runaroundType, 3) << inMemory;
        EXPECT_EQ(BytesOf(text->runaroundPath), runaround) << inMemory;
        EXPECT_EQ(text->runaroundReference, 0) << inMemory;
        EXPECT_EQ(BlocksInUse(), blocks) << inMemory;
    }
}

// Page copies that a master application takes off their pages leave none
// of their disk copies behind.
TEST_F(ItemPurgeTest, PageCopiesTakenOffByAMasterLeaveNoDiskCopies) {
    ASSERT_TRUE(InsertPages(1, 2, kInsertApplyMaster, nullptr));
    SpreadRecord* master = GetSpreadListEntry(2);
    ASSERT_TRUE(EnterMasterView(3));
    const FixedRect page = GetPageEntry(master, 0)->rect;
    auto* box = AsPictureBox(
        AddBox(master, kItemPictureBox, {page.top + Pt(40), page.left + Pt(40), page.top + Pt(90), page.left + Pt(140)}));
    box->content = NewHandleWith(Pattern(200, 51));
    box->clippingType = 2;
    box->clippingPath = NewRectPath({page.top + Pt(41), page.left + Pt(41), page.top + Pt(89), page.left + Pt(139)});
    box->runaroundType = 3;
    box->runaroundPath = NewRectPath({page.top + Pt(42), page.left + Pt(42), page.top + Pt(88), page.left + Pt(138)});
    ASSERT_EQ(LeaveMasterView(), 0);
    const std::int32_t blocks = BlocksInUse();
    for (std::int16_t number = 1; number <= 3; number++) {
        PageLocation location;
        LocatePage(&location, number, true);
        auto* copy = AsPictureBox(FindItemByMasterNumber(GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex)),
                                                         box->masterItemNumber,
                                                         static_cast<std::int16_t>(location.pageIndex), 2));
        ASSERT_NE(copy, nullptr) << number;
        for (ItemDataKind kind : {kItemPictureData, kItemClippingPath, kItemRunaroundPath})
            ASSERT_EQ(PurgeItemData(copy, kind), 0);
        DisposeHandleAndClear(&copy->clippingPath);
        DisposeHandleAndClear(&copy->runaroundPath);
    }
    ASSERT_GT(BlocksInUse(), blocks);
    // Changed copies go too, so that every copy is taken off.
    CurrentDocument->settings.preferenceFlags |= kPreferenceDeleteChanges;
    const std::int32_t live = CountLiveItems();
    ASSERT_TRUE(ApplyMasterToPages(1, 1, 3, 3));
    EXPECT_EQ(CountLiveItems(), live - 3);
    EXPECT_EQ(BlocksInUse(), blocks);
    for (PictureBoxRecord* on = GetPictureLruHead(); on; on = AsPictureBox(ItemAt(on->purgeNext)))
        ASSERT_TRUE(IsItemRecordInUse(on)) << "a freed record left on the purge list";
}

// Scratch files that cannot be written are not left behind in the folder.
TEST_F(ItemPurgeTest, ScratchFilesThatFailToBeMadeLeaveNoFile) {
    CloseScratchFiles();
    for (const int transfers : {0, 1, 2, 4}) {
        FailFileTransfersAfter(transfers, 1000, EIO);
        const std::int16_t error = CreateScratchFiles();
        FailFileTransfersAfter(0, 0, 0);
        if (error == 0) {
            CloseScratchFiles();
            continue;
        }
        EXPECT_TRUE(std::filesystem::is_empty(temp_)) << "after " << transfers << " transfers";
        for (const auto& left : std::filesystem::directory_iterator(temp_)) std::filesystem::remove(left.path());
    }
    ASSERT_EQ(CreateScratchFiles(), 0);
}

// Programs started together in one temporary folder each get scratch files of
// their own: a name one of them has just given up is not taken from another.
TEST_F(ItemPurgeTest, ProgramsStartedTogetherEachMakeTheirScratchFiles) {
    CloseScratchFiles();
    constexpr int kPrograms = 12;
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kPrograms; i++) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(go[1]);
            char byte = 0;
            if (read(go[0], &byte, 1) != 0) _exit(3);
            for (int round = 0; round < 200; round++) {
                if (CreateScratchFiles() != 0) _exit(1);
                CloseScratchFiles();
            }
            _exit(0);
        }
        children.push_back(child);
    }
    close(go[0]);
    close(go[1]);  // every child starts at once
    int failed = 0;
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed++;
    }
    EXPECT_EQ(failed, 0);
    EXPECT_TRUE(std::filesystem::is_empty(temp_));
    ASSERT_EQ(CreateScratchFiles(), 0);
}

TEST_F(ItemPurgeTest, FreeingAMissingCopyTouchesNoFile) {
    PictureBoxRecord* a = Box(Pattern(50, 10));
    FailFileTransfersAfter(0, 1000, EIO);
    EXPECT_EQ(FreeItemDiskCopy(a, kItemPictureData), 0);
    EXPECT_EQ(FreeItemDiskCopy(a, kItemClippingPath), 0);
    EXPECT_EQ(ReadItemDiskCopy(a, kItemRunaroundPath), kNoHandle);
    FailFileTransfersAfter(0, 0, 0);
}

// --- Document tables ---------------------------------------------------------------

class DocumentTablePurgeTest : public ItemPurgeTest {
protected:
    void SetUp() override {
        ItemPurgeTest::SetUp();
        DocumentRecord* d = CurrentDocument;
        d->cacheFlags |= kDocumentHoldsTables;
        d->lazyTables[kLazyKerningTables] = AllocateHandleClear(3 * sizeof(KerningTableEntry));
        d->hyphenationExceptions = AllocateHandleClear(kHyphenationTableEntries * sizeof(HyphenationTableEntry));
        d->lazyTables[kLazyFrameTables] = AllocateHandleClear(sizeof(FrameTableEntry));
        d->lazyTables[kLazyKerningSectionA] = NewHandleWith(Pattern(20, 1));
        Kerning(0).handle = NewHandleWith(kern0);
        Kerning(0).flags = kTableEntryInUse;  // in use: kept
        Kerning(1).handle = NewHandleWith(kern1);
        Kerning(2).flags = kTableEntryAbsent;
        Hyphenation(42).handle = NewHandleWith(hyph42);
        Frame(0).frameId = 7;
        Frame(0).handle = NewHandleWith(frame0);
    }
    static KerningTableEntry& Kerning(int i) {
        return DerefHandleAs<KerningTableEntry>(CurrentDocument->lazyTables[kLazyKerningTables])[i];
    }
    static HyphenationTableEntry& Hyphenation(int i) {
        return DerefHandleAs<HyphenationTableEntry>(CurrentDocument->hyphenationExceptions)[i];
    }
    static FrameTableEntry& Frame(int i) {
        return DerefHandleAs<FrameTableEntry>(CurrentDocument->lazyTables[kLazyFrameTables])[i];
    }
    const Bytes kern0 = Pattern(300, 11), kern1 = Pattern(700, 12), hyph42 = Pattern(900, 13), frame0 = Pattern(64, 14);
};

TEST_F(DocumentTablePurgeTest, EntriesAreWrittenOutFreedAndReloadedIdentical) {
    const std::int32_t expected = (700 + 8) + (900 + 8) + (64 + 8);
    EXPECT_EQ(PurgeDocumentCaches(false, 0), expected) << "counting frees nothing";
    EXPECT_NE(+Kerning(1).handle, kNoHandle);
    EXPECT_EQ(PurgeAllDocumentCaches(1 << 20), expected);
    EXPECT_NE(+Kerning(0).handle, kNoHandle);
    EXPECT_EQ(+Kerning(1).handle, kNoHandle);
    EXPECT_EQ(+Hyphenation(42).handle, kNoHandle);
    EXPECT_EQ(+Frame(0).handle, kNoHandle);
    EXPECT_GT(+Kerning(1).block, 0);

    ASSERT_EQ(ReloadDocumentTable(kCacheKerning, 1), 0);
    ASSERT_EQ(ReloadDocumentTable(kCacheHyphenation, 42), 0);
    ASSERT_EQ(ReloadDocumentTable(kCacheFrames, 0), 0);
    EXPECT_EQ(BytesOf(Kerning(1).handle), kern1);
    EXPECT_EQ(BytesOf(Hyphenation(42).handle), hyph42);
    EXPECT_EQ(BytesOf(Frame(0).handle), frame0);

    // A changed entry is written again; an unchanged one is not.
    const std::int32_t blocks = BlocksInUse();
    DerefHandleAs<std::uint8_t>(Kerning(1).handle)[0] ^= 0xFF;
    const Bytes edited = BytesOf(Kerning(1).handle);
    Kerning(1).flags |= kTableEntryChanged;
    ASSERT_EQ(PurgeDocumentTableEntry(kCacheKerning, 1), 0);
    EXPECT_EQ(Kerning(1).flags & kTableEntryChanged, 0);
    ASSERT_EQ(PurgeDocumentTableEntry(kCacheFrames, 0), 0);
    EXPECT_EQ(BlocksInUse(), blocks);
    ASSERT_EQ(ReloadDocumentTable(kCacheKerning, 1), 0);
    EXPECT_EQ(BytesOf(Kerning(1).handle), edited);

    // Freeing all ends the tables and their copies.
    PurgeDocumentCaches(true, 0);
    EXPECT_EQ(CurrentDocument->cacheFlags & kDocumentHoldsTables, 0);
    for (int word = 0; word < 7; word++) EXPECT_EQ(CurrentDocument->lazyTables[word], kNoHandle) << word;
    EXPECT_LT(BlocksInUse(), blocks);
}

// A whole table is read back at once: the entries with a copy and no
// handle, and only those of that table.
TEST_F(DocumentTablePurgeTest, AWholeTableIsReadBackAtOnce) {
    ASSERT_GT(PurgeAllDocumentCaches(1 << 20), 0);
    ASSERT_EQ(+Kerning(1).handle, kNoHandle);
    const Handle kept = Kerning(0).handle;
    ASSERT_EQ(LoadDocumentTable(kCacheKerning), 0);
    EXPECT_EQ(BytesOf(Kerning(1).handle), kern1);
    EXPECT_EQ(+Kerning(0).handle, kept) << "an entry in memory stays as it is";
    EXPECT_EQ(+Kerning(2).handle, kNoHandle) << "an absent entry has nothing to read";
    EXPECT_EQ(+Hyphenation(42).handle, kNoHandle) << "other tables wait";
    ASSERT_EQ(LoadDocumentTable(kCacheHyphenation), 0);
    EXPECT_EQ(BytesOf(Hyphenation(42).handle), hyph42);
    EXPECT_EQ(LoadDocumentTable(static_cast<DocumentCacheTable>(3)), -50);
    DocumentRecord* const document = CurrentDocument;
    CurrentDocument = nullptr;
    EXPECT_EQ(LoadDocumentTable(kCacheFrames), -50);
    CurrentDocument = document;
    EXPECT_EQ(+Frame(0).handle, kNoHandle);
}

// A document table entry that cannot be written or read back is fatal: the
// error is reported and the files are closed.
TEST_F(DocumentTablePurgeTest, AFailedWriteOrReloadIsFatal) {
    FailFileTransfersAfter(0, 1000, EIO);
    const std::int16_t error = PurgeDocumentTableEntry(kCacheHyphenation, 42);
    FailFileTransfersAfter(0, 0, 0);
    EXPECT_NE(error, 0);
    EXPECT_EQ(TakeTextStorageError(), error);
    EXPECT_EQ(StoryScratchFile, 0) << "the files are closed";
    EXPECT_EQ(BytesOf(Hyphenation(42).handle), hyph42) << "the entry keeps its handle";

    ASSERT_EQ(CreateScratchFiles(), 0);
    ASSERT_EQ(PurgeDocumentTableEntry(kCacheHyphenation, 42), 0);
    ASSERT_EQ(+Hyphenation(42).handle, kNoHandle);
    FailFileTransfersAfter(0, 1000, EIO);
    const std::int16_t reload = ReloadDocumentTable(kCacheHyphenation, 42);
    FailFileTransfersAfter(0, 0, 0);
    EXPECT_NE(reload, 0);
    EXPECT_EQ(TakeTextStorageError(), reload);
    EXPECT_EQ(StoryScratchFile, 0) << "the files are closed";
    EXPECT_EQ(+Hyphenation(42).handle, kNoHandle);
}

// A changed entry is written again at the chain it has, longer or shorter.
TEST_F(DocumentTablePurgeTest, AChangedEntryIsWrittenAgainAtItsBlock) {
    ASSERT_EQ(PurgeDocumentTableEntry(kCacheKerning, 1), 0);
    const std::int32_t block = Kerning(1).block;
    ASSERT_GT(block, 0);
    const std::int32_t blocks = BlocksInUse();
    for (const Bytes& edited : {Pattern(2000, 40), Pattern(100, 41), Pattern(700, 42)}) {
        ASSERT_EQ(ReloadDocumentTable(kCacheKerning, 1), 0);
        ASSERT_TRUE(ResizeHandle(Kerning(1).handle, static_cast<std::int32_t>(edited.size())));
        std::memcpy(DerefHandle(Kerning(1).handle), edited.data(), edited.size());
        Kerning(1).flags |= kTableEntryChanged;
        ASSERT_EQ(PurgeDocumentTableEntry(kCacheKerning, 1), 0);
        EXPECT_EQ(Kerning(1).block, block) << edited.size();
        EXPECT_EQ(Kerning(1).flags & kTableEntryChanged, 0);
        ASSERT_EQ(ReloadDocumentTable(kCacheKerning, 1), 0);
        EXPECT_EQ(BytesOf(Kerning(1).handle), edited) << edited.size();
        ASSERT_EQ(PurgeDocumentTableEntry(kCacheKerning, 1), 0);
    }
    EXPECT_EQ(BlocksInUse(), blocks) << "the longer copy's later blocks were given back";
}

}  // namespace

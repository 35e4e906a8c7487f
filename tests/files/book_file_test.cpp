// Book files: a new book is 106 bytes, chapters and their blocks read back
// as written, books of the other byte order are converted and written back
// in this one, damaged books are refused whole and never written back, a
// book another writer holds waits with its notice until Escape, and the
// buffered layer reads large blocks directly and seeks in its buffer free.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/books/book_file.h"
#include "platform/file_manager.h"
#include "platform/memory.h"
#include "tests/program_resources.h"
#include "ui/alert_answers.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}
void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::int16_t> gAlerts;
std::int16_t RecordAlert(const AlertQuestion& question) {
    gAlerts.push_back(question.code);
    return 1;
}

Handle HandleOf(const Bytes& bytes) {
    Handle handle = AllocateHandle(static_cast<std::int32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(DerefHandle(handle), bytes.data(), bytes.size());
    return handle;
}
Bytes HandleBytes(Handle handle) {
    if (handle == kNoHandle) return {};
    const auto* p = DerefHandleAs<std::uint8_t>(handle);
    return Bytes(p, p + GetHandleSize(handle));
}

ChapterRecord Chapter(const char* path, std::uint16_t pages) {
    ChapterRecord record{};
    record.pageCount = pages;
    record.firstPage.number = 1;
    record.firstPage.style = 1;
    std::strncpy(record.path, path, sizeof record.path - 1);
    std::strncpy(record.userName, "anna", sizeof record.userName - 1);
    record.flags = kChapterMaster;
    return record;
}

class BookFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        folder_ = (fs::temp_directory_path() / ("book_file_" + std::to_string(getpid()))).string();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        path_ = folder_ + "/Manual.zvb";
        gAlerts.clear();
        previous_ = SetAlertAnswerHook(RecordAlert);
        InitBufferPool(2);
    }
    void TearDown() override {
        SetAlertAnswerHook(previous_);
        SetBookFileHooks({});
        FreeBufferedFiles();
        fs::remove_all(folder_);
    }

    // Opens the file for reading and reads the book and its chapters.
    std::int16_t Read(BookRecord* book) {
        book->path = path_;
        std::string path = path_;
        if (FileError error = OpenBookFileWithRetry(&path, 0, &book->fileReference, 1, false)) return error;
        std::int16_t result = ReadBookFile(book);
        if (result == 0) result = ReadChapterEntries(book->fileReference, book);
        UnlockBookFile(book);
        return result;
    }

    std::string folder_, path_;
    AlertAnswerHook previous_ = nullptr;
};

TEST_F(BookFileTest, NewBookIsTheEmptyLayoutWithTheDefaultWindowBlock) {
    ASSERT_EQ(CreateBookFile(path_, 0x12345678), 0);
    const Bytes bytes = FileBytes(path_);
    ASSERT_EQ(bytes.size(), std::size_t(kEmptyBookFileSize));
    const Bytes prefix = {0, 0, 'I', 'I', 'V', 'P', 'R', '3', 0x0B, 0, 0x0B, 0, 'B', 'K', 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 20), prefix);
    BookRecord book;
    ASSERT_EQ(Read(&book), 0);
    EXPECT_EQ(book.info.created, 0x12345678u);
    EXPECT_EQ(book.windowBlock.left, 200);
    EXPECT_EQ(book.windowBlock.top, 200);
    EXPECT_EQ(book.windowBlock.width, 0);
    EXPECT_TRUE(book.chapters.empty());
    FreeBookContents(&book);
}

TEST_F(BookFileTest, ChaptersAndBlocksReadBackAsSaved) {
    ASSERT_EQ(CreateBookFile(path_, 1), 0);
    BookRecord book;
    ASSERT_EQ(Read(&book), 0);
    ChapterRecord first = Chapter("/books/one.zvd", 10);
    first.sectionStarts = HandleOf(Bytes(28, 7));  // two section starts
    first.document = 5;                            // memory only: not kept
    ChapterRecord second = Chapter("/books/two.zvd", 5);
    second.flags = 0;
    second.sectionStarts = 0xFFFFFFFFu;  // none: written with length 0
    book.chapters = {first, second};
    book.listDefinitions = HandleOf(Bytes(kBookListDefinitionSize, 3));
    book.builtLists = HandleOf(Bytes(2 * kBookBuiltListSize, 4));
    book.windowBlock.left = 40;
    book.flags |= kBookChanged;
    ASSERT_EQ(SaveBook(&book), 0);
    EXPECT_FALSE(book.flags & kBookChanged);
    EXPECT_FALSE(IsBookFileLocked(&book));
    EXPECT_EQ(FileBytes(path_).size(), std::size_t(106 + 2 * 384 + 28 + 324 + 616));
    // Nothing of the save stays beside the book.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);

    BookRecord again;
    ASSERT_EQ(Read(&again), 0);
    ASSERT_EQ(again.chapters.size(), 2u);
    EXPECT_STREQ(again.chapters[0].path, "/books/one.zvd");
    EXPECT_EQ(again.chapters[0].pageCount, 10);
    EXPECT_EQ(again.chapters[0].document, 0u);
    EXPECT_EQ(HandleBytes(again.chapters[0].sectionStarts), Bytes(28, 7));
    EXPECT_EQ(again.chapters[1].sectionStarts, kNoHandle);
    EXPECT_EQ(HandleBytes(again.listDefinitions), Bytes(kBookListDefinitionSize, 3));
    EXPECT_EQ(HandleBytes(again.builtLists), Bytes(2 * kBookBuiltListSize, 4));
    EXPECT_EQ(again.windowBlock.left, 40);
    book.chapters[1].sectionStarts = kNoHandle;
    FreeBookContents(&book);
    FreeBookContents(&again);
}

TEST_F(BookFileTest, VersionHighHalfDecides) {
    struct Case {
        std::uint32_t version;
        std::int16_t result;
    };
    for (const Case& c : {Case{0x000B000B, 0}, Case{0x000BFFFF, 0}, Case{0x000C0000, 0}, Case{0x000A000B, 70},
                          Case{0xFFFF000B, 70}}) {
        ASSERT_EQ(CreateBookFile(path_, 1), 0);
        Bytes bytes = FileBytes(path_);
        std::memcpy(bytes.data() + 8, &c.version, 4);
        WriteBytes(path_, bytes);
        BookRecord book;
        EXPECT_EQ(Read(&book), c.result) << std::hex << c.version;
        FreeBookContents(&book);
    }
}

TEST_F(BookFileTest, OlderLayoutWithoutPrefixIsRefused) {
    // Its first word is the version (here 0x0103, high half 0): refused as
    // too old after being taken as the other byte order.
    Bytes bytes(106, 0);
    bytes[0] = 0x01;
    bytes[1] = 0x03;
    WriteBytes(path_, bytes);
    BookRecord book;
    EXPECT_EQ(Read(&book), 70);
    EXPECT_TRUE(BookHeaderIsSwapped());
}

// A book as the other platform writes it: numbers most significant byte
// first, texts length-prefixed, paths joined by colons.
Bytes OtherPlatformBook() {
    Bytes out;
    auto put16 = [&](std::uint16_t v) { out.push_back(v >> 8), out.push_back(v & 0xFF); };
    auto put32 = [&](std::uint32_t v) { put16(v >> 16), put16(v & 0xFFFF); };
    out = {0, 0, 'M', 'M', 'V', 'P', 'R', '3'};
    put32(0x000B000B);
    out.insert(out.end(), {'B', 'K', 0, 0, 0, 0, 0, 0});
    put32(0x01020304);              // created
    out.insert(out.end(), 48, 0);   // module area, reserved
    for (std::int32_t v : {300, 120, 250, 400, 0, 0}) put32(static_cast<std::uint32_t>(v));
    put16(1);
    Bytes record(380, 0);
    record[1] = 12;  // page count 12
    record[4 + 5] = 1, record[4 + 6] = 1;
    const char path[] = "Disk:Folder:Chapter";
    record[124] = sizeof path - 1;
    std::memcpy(record.data() + 125, path, sizeof path - 1);
    const char user[] = "bo";
    record[92] = 2;
    std::memcpy(record.data() + 93, user, 2);
    out.insert(out.end(), record.begin(), record.end());
    put32(14);                      // one section start, taken unconverted
    out.insert(out.end(), 14, 9);
    put32(0);
    put32(0);
    return out;
}

TEST_F(BookFileTest, OtherByteOrderIsConvertedAndWrittenBackInThisOne) {
    WriteBytes(path_, OtherPlatformBook());
    BookRecord book;
    ASSERT_EQ(Read(&book), 0);
    EXPECT_TRUE(book.flags & kBookChanged);
    EXPECT_EQ(book.info.created, 0x01020304u);
    // The stored place, the default size.
    EXPECT_EQ(book.windowBlock.left, 300);
    EXPECT_EQ(book.windowBlock.top, 120);
    EXPECT_EQ(book.windowBlock.width, 0);
    EXPECT_EQ(book.windowBlock.height, 0);
    ASSERT_EQ(book.chapters.size(), 1u);
    EXPECT_EQ(book.chapters[0].pageCount, 12);
    EXPECT_EQ(book.chapters[0].firstPage.number, 1);
    EXPECT_STREQ(book.chapters[0].path, "Disk:\\Folder\\Chapter");
    EXPECT_STREQ(book.chapters[0].userName, "bo");
    EXPECT_EQ(ChapterFileName(book.chapters[0].path), "Chapter");
    EXPECT_EQ(HandleBytes(book.chapters[0].sectionStarts), Bytes(14, 9));
    ASSERT_EQ(SaveBook(&book), 0);
    const Bytes written = FileBytes(path_);
    EXPECT_EQ(written[2], 'I');
    EXPECT_EQ(written[3], 'I');
    BookRecord again;
    ASSERT_EQ(Read(&again), 0);
    EXPECT_STREQ(again.chapters[0].path, "Disk:\\Folder\\Chapter");
    EXPECT_FALSE(again.flags & kBookChanged);
    FreeBookContents(&book);
    FreeBookContents(&again);
}

TEST_F(BookFileTest, DamagedBooksAreRefusedAndNeverWrittenBack) {
    // A sound book of one chapter with one section start, then spoilt.
    ASSERT_EQ(CreateBookFile(path_, 1), 0);
    BookRecord book;
    ASSERT_EQ(Read(&book), 0);
    ChapterRecord record = Chapter("/books/one.zvd", 3);
    record.sectionStarts = HandleOf(Bytes(14, 1));
    book.chapters = {record};
    book.flags |= kBookChanged;
    ASSERT_EQ(SaveBook(&book), 0);
    FreeBookContents(&book);
    const Bytes sound = FileBytes(path_);
    const std::size_t count = 96, length = 98 + 380, l1 = length + 4 + 14;
    auto put32 = [](Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); };

    struct Case {
        const char* name;
        void (*spoil)(Bytes&, std::size_t, std::size_t, std::size_t, decltype(put32)&);
    };
    const Case cases[] = {
        {"count above 1000", [](Bytes& b, std::size_t c, std::size_t, std::size_t, decltype(put32)&) { b[c] = 0xE9, b[c + 1] = 0x03; }},
        {"count past the chapters", [](Bytes& b, std::size_t c, std::size_t, std::size_t, decltype(put32)&) { b[c] = 2; }},
        {"section starts not whole", [](Bytes& b, std::size_t, std::size_t l, std::size_t, decltype(put32)& p) { p(b, l, 15); }},
        {"section starts past the end", [](Bytes& b, std::size_t, std::size_t l, std::size_t, decltype(put32)& p) { p(b, l, 14 * 1000); }},
        {"list definitions not whole", [](Bytes& b, std::size_t, std::size_t, std::size_t l1, decltype(put32)& p) { p(b, l1, 100); }},
        {"list definitions past the end", [](Bytes& b, std::size_t, std::size_t, std::size_t l1, decltype(put32)& p) { p(b, l1, 324); }},
        {"built lists past the end", [](Bytes& b, std::size_t, std::size_t, std::size_t l1, decltype(put32)& p) { p(b, l1 + 4, 308); }},
        {"path without its end", [](Bytes& b, std::size_t, std::size_t l, std::size_t, decltype(put32)&) { std::memset(b.data() + l - 256, 'x', 256); }},
        {"user name without its end", [](Bytes& b, std::size_t, std::size_t l, std::size_t, decltype(put32)&) { std::memset(b.data() + l - 288, 'x', 32); }},
        {"cut in a chapter", [](Bytes& b, std::size_t, std::size_t, std::size_t, decltype(put32)&) { b.resize(300); }},
        {"cut in the prefix", [](Bytes& b, std::size_t, std::size_t, std::size_t, decltype(put32)&) { b.resize(10); }},
        {"cut before the built lists", [](Bytes& b, std::size_t, std::size_t, std::size_t l1, decltype(put32)&) { b.resize(l1 + 4); }},
        {"not a book mark", [](Bytes& b, std::size_t, std::size_t, std::size_t, decltype(put32)&) { b[12] = 'X'; }},
    };
    for (const Case& c : cases) {
        Bytes bytes = sound;
        c.spoil(bytes, count, length, l1, put32);
        WriteBytes(path_, bytes);
        BookRecord damaged;
        damaged.flags |= kBookChanged;
        EXPECT_EQ(Read(&damaged), kMessageBookDamaged) << c.name;
        EXPECT_EQ(FileBytes(path_), bytes) << c.name;
        FreeBookContents(&damaged);
    }
}

TEST_F(BookFileTest, BookReadOutOfStepIsNotWrittenBack) {
    ASSERT_EQ(CreateBookFile(path_, 1), 0);
    BookRecord book;
    ASSERT_EQ(Read(&book), 0);
    book.outOfStep = true;
    book.flags |= kBookChanged;
    const Bytes before = FileBytes(path_);
    EXPECT_EQ(SaveBook(&book), kMessageBookDamaged);
    EXPECT_EQ(FileBytes(path_), before);
    EXPECT_TRUE(book.flags & kBookChanged);
    EXPECT_EQ(gAlerts, std::vector<std::int16_t>{kMessageBookDamaged});
}

TEST_F(BookFileTest, FailedSaveLeavesTheBookFileAndStaysChanged) {
    ASSERT_EQ(CreateBookFile(path_, 1), 0);
    const Bytes before = FileBytes(path_);
    BookRecord book;
    ASSERT_EQ(Read(&book), 0);
    book.chapters = {Chapter("/books/one.zvd", 3)};
    book.flags |= kBookChanged;
    FailFileTransfersAfter(0, 1, ENOSPC);
    EXPECT_NE(SaveBook(&book), 0);
    FailFileTransfersAfter(0, 0, 0);
    EXPECT_EQ(FileBytes(path_), before);
    EXPECT_TRUE(book.flags & kBookChanged);
    EXPECT_FALSE(IsBookFileLocked(&book));
    EXPECT_EQ(gAlerts.size(), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator{}), 1);
}

std::uint32_t gTicks = 0;
bool gNoticeShown = false;
std::uint32_t gNoticeAt = 0;

TEST_F(BookFileTest, SavingWhileAnotherHoldsTheBookWaitsUntilEscape) {
    ASSERT_EQ(CreateBookFile(path_, 1), 0);
    // The other writer holds the book file as its lock.
    std::int16_t held = 0;
    ASSERT_EQ(OpenBufferedFile(path_, 0, &held, 3), 0);
    gTicks = 0;
    gNoticeShown = false;
    BookFileHooks hooks;
    hooks.ticks = [] { return gTicks; };
    hooks.pause = [] { gTicks += 10; };
    hooks.showBusyNotice = [] { gNoticeShown = true, gNoticeAt = gTicks; };
    hooks.closeBusyNotice = [] { gNoticeShown = false; };
    hooks.escapePending = [] { return gNoticeShown && gTicks >= gNoticeAt + 30; };
    SetBookFileHooks(hooks);

    const Bytes before = FileBytes(path_);
    BookRecord book;
    book.path = path_;
    book.flags |= kBookChanged;
    EXPECT_EQ(SaveBook(&book), kMessageBookAccess);
    EXPECT_GE(gNoticeAt, 120u);
    EXPECT_FALSE(gNoticeShown);
    EXPECT_TRUE(book.flags & kBookChanged);
    EXPECT_TRUE(gAlerts.empty());  // Escape reports nothing
    EXPECT_EQ(FileBytes(path_), before);
    CloseBufferedFile(held);

    // Once free, the same save goes through.
    EXPECT_EQ(SaveBook(&book), 0);
    EXPECT_FALSE(book.flags & kBookChanged);
}

TEST_F(BookFileTest, BufferedReadsAndSeeks) {
    Bytes bytes(5000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    WriteBytes(path_, bytes);
    std::int16_t reference = 0;
    ASSERT_EQ(OpenBufferedFile(path_, 0, &reference, 1), 0);
    std::uint8_t small[10] = {};
    std::int32_t n = 10;
    ASSERT_EQ(ReadBuffered(reference, &n, small), 0);
    EXPECT_EQ(Bytes(small, small + 10), Bytes(bytes.begin(), bytes.begin() + 10));
    // A seek inside the buffer and the read after it cost no transfer.
    const std::int32_t transfers = BufferedFileTransfers();
    ASSERT_EQ(SeekBuffered(reference, 1, 500), 0);
    n = 10;
    ASSERT_EQ(ReadBuffered(reference, &n, small), 0);
    EXPECT_EQ(small[0], bytes[500]);
    EXPECT_EQ(BufferedFileTransfers(), transfers);
    // A read larger than the buffer goes straight to the destination:
    // the buffer's rest, then one transfer.
    std::vector<std::uint8_t> large(2000);
    n = 2000;
    ASSERT_EQ(ReadBuffered(reference, &n, large.data()), 0);
    EXPECT_EQ(BufferedFileTransfers(), transfers + 1);
    EXPECT_EQ(large, Bytes(bytes.begin() + 510, bytes.begin() + 2510));
    // Backwards out of the buffer and on to the end: missing bytes are -39.
    ASSERT_EQ(SeekBuffered(reference, 1, 4990), 0);
    n = 20;
    EXPECT_EQ(ReadBuffered(reference, &n, large.data()), kErrorEndOfFile);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(large[0], bytes[4990]);
    EXPECT_EQ(OpenBufferedFile(path_, 0, &reference, 5), kErrorPermission);
    EXPECT_EQ(CloseBufferedFile(999), kErrorFileNotFound);
}

TEST(BookPaths, FileNamesOfPathsFromAnySystem) {
    EXPECT_EQ(ChapterFileName("/home/a/Chapter 1.zvd"), "Chapter 1.zvd");
    EXPECT_EQ(ChapterFileName("C:\\Books\\Chapter.zvd"), "Chapter.zvd");
    EXPECT_EQ(ChapterFileName("Disk:Folder:Chapter"), "Chapter");
    EXPECT_EQ(ChapterFileName("plain"), "plain");
    EXPECT_EQ(RewriteColonPath("Disk:Folder:File"), "Disk:\\Folder\\File");
    EXPECT_EQ(RewriteColonPath(std::string(300, 'a').c_str()).size(), 255u);
}

}  // namespace

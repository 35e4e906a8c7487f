// File kinds, the copy that keeps attributes and the file-dialog filter.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files/file_kinds.h"
#include "model/document.h"
#include "platform/file_manager.h"
#include "ui/alert_answers.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void Spill(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::int16_t gAnswer = 1;
std::int16_t AnswerReplace(const AlertQuestion&) { return gAnswer; }

class FileCopy : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / ("file_copy_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        previous = SetAlertAnswerHook(&AnswerReplace);
        gAnswer = 1;
    }
    void TearDown() override {
        fs::remove_all(folder);
        SetAlertAnswerHook(previous);
        StopFailingAllocations();
        FailFileTransfersAfter(0, 0, 0);
    }
    std::int16_t Copy(const char* from, const char* to, bool data = true, bool attributes = true) {
        const std::string source = (folder / from).string(), destination = (folder / to).string();
        return CopyFileWithAttributes(source.c_str(), destination.c_str(), 0, 0, data, 0, attributes);
    }
    // Files other than the named ones: nothing may be left beside a copy.
    int CountFiles() const { return static_cast<int>(std::distance(fs::directory_iterator(folder), {})); }

    fs::path folder;
    AlertAnswerHook previous = nullptr;
};

TEST_F(FileCopy, CopiesDataAndDates) {
    std::string big(300 * 1024, 'x');  // more than one buffer-full
    for (std::size_t i = 0; i < big.size(); i++) big[i] = static_cast<char>(i * 7);
    Spill(folder / "a.ZVD", big);
    const auto when = fs::last_write_time(folder / "a.ZVD") - std::chrono::hours(30);
    fs::last_write_time(folder / "a.ZVD", when);
    ASSERT_EQ(Copy("a.ZVD", "b.ZVD"), 0);
    EXPECT_EQ(Slurp(folder / "b.ZVD"), big);
    EXPECT_LT(std::chrono::abs(fs::last_write_time(folder / "b.ZVD") - when), std::chrono::seconds(2));
    EXPECT_EQ(Copy("a.ZVD", "empty.ZVD", false, false), 0);
    EXPECT_EQ(fs::file_size(folder / "empty.ZVD"), 0u);
    EXPECT_EQ(CountFiles(), 3);
}

TEST_F(FileCopy, AnExistingDestinationIsKeptUnlessTheUserAgrees) {
    Spill(folder / "a.ZVD", "new contents");
    Spill(folder / "b.ZVD", "old");
    gAnswer = 2;
    EXPECT_EQ(Copy("a.ZVD", "b.ZVD"), kResultCancelled);
    EXPECT_EQ(Slurp(folder / "b.ZVD"), "old");
    gAnswer = 1;
    EXPECT_EQ(Copy("a.ZVD", "b.ZVD"), 0);
    EXPECT_EQ(Slurp(folder / "b.ZVD"), "new contents");
    EXPECT_EQ(CountFiles(), 2);
}

TEST_F(FileCopy, AFailedCopyLeavesTheDestinationAsItWas) {
    Spill(folder / "a.ZVD", std::string(200 * 1024, 'n'));
    Spill(folder / "b.ZVD", "old");
    int failures = 0;
    for (int failAt = 0; failAt < 8; failAt++) {
        FailFileTransfersAfter(failAt, 1, ENOSPC);
        const std::int16_t result = Copy("a.ZVD", "b.ZVD");
        FailFileTransfersAfter(0, 0, 0);
        if (result == 0) break;  // past the last transfer
        failures++;
        EXPECT_EQ(result, kErrorDiskFull) << failAt;
        EXPECT_EQ(Slurp(folder / "b.ZVD"), "old") << failAt;
        EXPECT_EQ(CountFiles(), 2) << "no partial copy left beside it, at " << failAt;
    }
    EXPECT_GE(failures, 3) << "every read and write of the copy and its flush fail in turn";
    FailAllocationsAfter(0);
    EXPECT_EQ(Copy("a.ZVD", "c.ZVD"), kMemoryFull);
    StopFailingAllocations();
    EXPECT_FALSE(fs::exists(folder / "c.ZVD"));
}

// Copies staged together take their names only once all are on disk: a
// failure anywhere (a read, a write, a flush) leaves each destination as it
// was or whole, never a partial file, and nothing beside them.
TEST_F(FileCopy, StagedCopiesTakeTheirNamesTogetherOnceAllAreOnDisk) {
    std::string big(200 * 1024, 'n');
    for (std::size_t i = 0; i < big.size(); i++) big[i] = static_cast<char>(i * 5);
    Spill(folder / "a.ZVD", big);
    Spill(folder / "c.ZVD", "second");
    const auto when = fs::last_write_time(folder / "a.ZVD") - std::chrono::hours(30);
    fs::last_write_time(folder / "a.ZVD", when);
    const auto stage = [&](const char* from, const char* to, FileCopyBatch* batch) {
        const std::string source = (folder / from).string(), destination = (folder / to).string();
        return StageFileCopy(source.c_str(), destination.c_str(), 0, 0, true, 0, true, batch);
    };
    int commitFailures = 0;
    for (int failAt = 0; failAt < 20; failAt++) {
        Spill(folder / "b.ZVD", "old");
        fs::remove(folder / "d.ZVD");
        FileCopyBatch batch;
        FailFileTransfersAfter(failAt, 1, EIO);
        const std::int16_t first = stage("a.ZVD", "b.ZVD", &batch);
        const std::int16_t second = stage("c.ZVD", "d.ZVD", &batch);
        if (second == 0) {
            EXPECT_EQ(Slurp(folder / "b.ZVD"), "old") << "not before the commit";
            EXPECT_FALSE(fs::exists(folder / "d.ZVD"));
        }
        const std::int16_t committed = CommitFileCopies(&batch);
        FailFileTransfersAfter(0, 0, 0);
        EXPECT_TRUE(batch.staged.empty());
        commitFailures += first == 0 && second == 0 && committed != 0;
        // Each name holds its old state or the whole copy; a successful
        // commit has put every copy staged without error.
        const std::string b = Slurp(folder / "b.ZVD");
        EXPECT_TRUE(b == "old" || (first == 0 && b == big)) << failAt;
        EXPECT_TRUE(!fs::exists(folder / "d.ZVD") || (second == 0 && Slurp(folder / "d.ZVD") == "second")) << failAt;
        if (first == 0 && second == 0 && committed != 0)
            EXPECT_EQ(b == big, fs::exists(folder / "d.ZVD")) << "both names or neither, at " << failAt;
        if (committed == 0) {
            EXPECT_EQ(b == big, first == 0) << failAt;
            EXPECT_EQ(fs::exists(folder / "d.ZVD"), second == 0) << failAt;
        }
        if (committed == 0 && first == 0)
            EXPECT_LT(std::chrono::abs(fs::last_write_time(folder / "b.ZVD") - when), std::chrono::seconds(2));
        EXPECT_EQ(CountFiles(), fs::exists(folder / "d.ZVD") ? 4 : 3) << "nothing left beside them, at " << failAt;
        if (first == 0 && second == 0 && committed == 0) break;
    }
    EXPECT_GE(commitFailures, 2) << "the flushes of the commit fail in turn";

    FileCopyBatch abandoned;
    ASSERT_EQ(stage("c.ZVD", "e.ZVD", &abandoned), 0);
    AbandonFileCopies(&abandoned);
    EXPECT_FALSE(fs::exists(folder / "e.ZVD"));
    EXPECT_EQ(CountFiles(), 4);
}

TEST_F(FileCopy, AFileTheProgramHoldsOpenIsReadFromItsStartAndKeepsItsPosition) {
    InitDocumentTable();
    Spill(folder / "open.ZVD", "0123456789");
    std::int16_t reference = 0;
    ASSERT_EQ(OpenFileReference(0, kRootDirectoryId, (folder / "open.ZVD").c_str(), kPermissionReadWrite, &reference),
              0);
    ASSERT_EQ(SetFilePosition(reference, 1, 6), 0);
    DocumentRecord* record = GetDocumentRecord(3);
    record->self = 1;
    record->documentFileRef = static_cast<std::uint16_t>(reference);
    EXPECT_EQ(Copy("open.ZVD", "copy.ZVD"), 0);
    EXPECT_EQ(Slurp(folder / "copy.ZVD"), "0123456789");
    std::int32_t position = 0;
    GetFilePosition(reference, &position);
    EXPECT_EQ(position, 6);
    record->self = 0;
    record->documentFileRef = 0;
    CloseFileReference(reference);
    ShutDownDocumentTable();
}

bool AnyFileIsADocument(const FileDialogReply&) { return true; }

TEST(FileTypeFilter, AcceptsListedTypesAndDocumentsUnderForeignNames) {
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / ("file_filter_" + std::to_string(getpid()));
    fs::create_directories(folder);
    Spill(folder / "report.txt", "hello");
    RegisterFileExtension("TIF", MakeFourCharCode("TIFF"), false);
    Spill(folder / "scan.tif", "II*");
    const FourCharCode pictures[] = {MakeFourCharCode("TIFF")};
    FourCharCode type = 0;
    const std::string report = (folder / "report.txt").string(), scan = (folder / "scan.tif").string();
    EXPECT_TRUE(MatchFileTypeFilter(report.c_str(), 0, 0, &type, pictures, 0)) << "no list: every file";
    EXPECT_TRUE(MatchFileTypeFilter(scan.c_str(), 0, 0, &type, pictures, 1));
    EXPECT_EQ(type, MakeFourCharCode("TIFF"));
    EXPECT_FALSE(MatchFileTypeFilter(report.c_str(), 0, 0, &type, pictures, 1));
    SetDocumentCheck(&AnyFileIsADocument);
    EXPECT_TRUE(MatchFileTypeFilter(report.c_str(), 0, 0, &type, pictures, 1));
    EXPECT_EQ(type, kKindDocument);
    SetDocumentCheck(nullptr);
}

TEST(FileTypeFilter, PicturesAreKnownByTheirContentsUnderAForeignSuffix) {
    const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / ("file_contents_" + std::to_string(getpid()));
    fs::create_directories(folder);
    struct Case {
        const char* name;
        std::string bytes;
        FourCharCode type;
    };
    const Case cases[] = {
        {"logo.dat", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13), MakeFourCharCode("GIF\0")},
        {"scan.dat", std::string("II*\0\x08\0\0\0\0\0", 10), MakeFourCharCode("TIFF")},
        {"photo.dat", std::string("BM") + std::string(60, '\0'), MakeFourCharCode("BMP\0")},
    };
    for (const Case& c : cases) {
        Spill(folder / c.name, c.bytes);
        const std::string path = (folder / c.name).string();
        FourCharCode type = 0;
        EXPECT_TRUE(MatchFileTypeFilter(path.c_str(), 0, 0, &type, &c.type, 1)) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    fs::remove_all(folder);
}

TEST(FileKinds, FiveFixedKindsAndAtMostTenInAll) {
    ResetFileKinds();
    ASSERT_EQ(CountFileKinds(), kFixedFileKinds);
    EXPECT_EQ(GetFileKind(0)->type, kKindDocument);
    EXPECT_EQ(GetFileKind(3)->type, kKindConverted);
    EXPECT_TRUE(IsTemplateKind(kKindTemplate));
    EXPECT_FALSE(IsTemplateKind(kKindDocument));
    for (int i = 0; i < 5; i++) EXPECT_EQ(AddFileKind(MakeFourCharCode("MOD0") + i, 77, "Module"), 5 + i);
    EXPECT_EQ(AddFileKind(MakeFourCharCode("MODX"), 77, "Module"), -1) << "an eleventh is refused";
    EXPECT_EQ(FindFileKind(0), -1);
    ResetFileKinds();
}

}  // namespace

namespace {

TEST(DocumentFileName, IsTheAutoSaveNameWhileTheDocumentIsReadFromItsCopy) {
    InitDocumentTable();
    ASSERT_EQ(CreateHiddenDocumentWindow(0, "report.ZVD"), 0);
    CurrentDocument->documentFlags &= static_cast<std::uint16_t>(~kDocumentFlagNoFile);
    EXPECT_STREQ(GetDocumentFileName(), "report.ZVD");
    CurrentDocument->secondFileOpen = 1;
    EXPECT_STREQ(GetDocumentFileName(), "report.ASV");
    CurrentDocument->documentFlags |= kDocumentFlagNoFile;  // an untitled copy of a template
    EXPECT_STREQ(GetDocumentFileName(), "report.ZVD");
    CurrentDocument->secondFileOpen = 0;
    ShutDownDocumentTable();
}

}  // namespace

// A save replaces the document's file only when the new one is whole: a
// failed write, at any write, or a process killed at any point leaves the
// old file byte for byte; an automatic backup is made only once the new
// file is whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/document_saving.h"
#include "model/document.h"
#include "platform/file_manager.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
void Spill(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

constexpr int kChunks = 8;
constexpr std::int32_t kChunkBytes = 4096;
int gSignal = -1;  // a pipe the writer reports each chunk on

std::string NewContents() {
    std::string bytes;
    for (int chunk = 0; chunk < kChunks; chunk++) bytes += std::string(kChunkBytes, static_cast<char>('A' + chunk));
    return bytes;
}

std::int16_t ChunkWriter(std::int16_t, std::int16_t reference) {
    const std::string bytes = NewContents();
    for (int chunk = 0; chunk < kChunks; chunk++) {
        std::int32_t count = kChunkBytes;
        if (const std::int16_t error = WriteToFile(reference, &count, bytes.data() + chunk * kChunkBytes)) return error;
        if (gSignal >= 0) {
            const char tick = 1;
            if (write(gSignal, &tick, 1) != 1) return -36;
            usleep(2000);
        }
    }
    return 0;
}

class DocumentSaving : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / ("saving_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        document = folder / "report.ZVD";
        Spill(document, "the old document");
        InitDocumentTable();
        SetDocumentFileWriter(&ChunkWriter);
    }
    void TearDown() override {
        SetDocumentFileWriter(nullptr);
        FailFileTransfersAfter(0, 0, 0);
        ShutDownDocumentTable();
        fs::remove_all(folder);
    }
    unsigned ModeOf(const fs::path& path) const {
        struct stat status {};
        return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : ~0u;
    }
    int CountFiles() const { return static_cast<int>(std::distance(fs::directory_iterator(folder), {})); }

    fs::path folder, document;
};

TEST_F(DocumentSaving, AFailureAtAnyWriteLeavesTheOldFile) {
    int failures = 0;
    for (int failAt = 0; failAt < 40; failAt++) {
        FailFileTransfersAfter(failAt, 1, ENOSPC);
        const std::int16_t result = WriteDocumentToPath(kClipboardDocumentSlot, document.string(), false, false);
        FailFileTransfersAfter(0, 0, 0);
        if (result == 0) break;
        failures++;
        EXPECT_EQ(result, kErrorDiskFull) << failAt;
        EXPECT_EQ(Slurp(document), "the old document") << failAt;
        EXPECT_EQ(CountFiles(), 1) << "nothing left beside it, at " << failAt;
    }
    EXPECT_GE(failures, kChunks) << "every chunk and the flush failed in turn";
    EXPECT_EQ(Slurp(document), NewContents());
}

TEST_F(DocumentSaving, AProcessKilledAnywhereInASaveLeavesTheOldOrTheNewFile) {
    const std::string before = Slurp(document), after = NewContents();
    bool sawOld = false, sawNew = false;
    for (int killAfter = 0; killAfter <= kChunks + 1; killAfter++) {
        Spill(document, before);
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            gSignal = pipeEnds[1];
            const std::int16_t result = WriteDocumentToPath(kClipboardDocumentSlot, document.string(), false, false);
            const char done = 2;
            if (write(gSignal, &done, 1) != 1) _exit(3);
            pause();  // stay until killed
            _exit(result == 0 ? 0 : 1);
        }
        close(pipeEnds[1]);
        char tick = 0;
        for (int seen = 0; seen < killAfter && read(pipeEnds[0], &tick, 1) == 1 && tick != 2; seen++) {
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(pipeEnds[0]);
        const std::string now = Slurp(document);
        EXPECT_TRUE(now == before || now == after) << "killed after " << killAfter << " chunks: " << now.size() << " bytes";
        sawOld |= now == before;
        sawNew |= now == after;
        // What a killed save leaves beside the document is a hidden file.
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path() == document) continue;
            EXPECT_EQ(entry.path().filename().string()[0], '.');
        }
    }
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
}

std::int16_t FailingWriter(std::int16_t, std::int16_t reference) {
    std::int32_t count = 5;
    WriteToFile(reference, &count, "half ");
    return kErrorDiskFull;
}

TEST_F(DocumentSaving, TheBackupIsMadeOnlyOnceTheNewFileIsWhole) {
    SetDocumentFileWriter(&FailingWriter);
    EXPECT_EQ(WriteDocumentToPath(kClipboardDocumentSlot, document.string(), false, true), kErrorDiskFull);
    EXPECT_EQ(CountFiles(), 1) << "no backup of a document whose save failed";
    EXPECT_EQ(Slurp(document), "the old document");
    SetDocumentFileWriter(&ChunkWriter);
    ASSERT_EQ(WriteDocumentToPath(kClipboardDocumentSlot, document.string(), false, true), 0);
    EXPECT_EQ(Slurp(document), NewContents());
    EXPECT_EQ(Slurp(folder / "report1.ZVD"), "the old document");
    EXPECT_TRUE(HasFileMark(0, kRootDirectoryId, (folder / "report1.ZVD").c_str(), "backup"));
}

TEST_F(DocumentSaving, ASaveKeepsTheFilesPermissionsAndANewFileTakesTheUmask) {
    struct Case {
        unsigned mode, umask, expected;
    };
    const Case cases[] = {{0600, 022, 0600}, {0640, 077, 0640}, {0664, 022, 0664}, {0444, 022, 0444}};
    for (const Case& c : cases) {
        Spill(document, "the old document");
        ASSERT_EQ(chmod(document.c_str(), c.mode), 0);
        const mode_t previous = umask(c.umask);
        const std::int16_t result = WriteDocumentToPath(kClipboardDocumentSlot, document.string(), false, false);
        umask(previous);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(Slurp(document), NewContents());
        EXPECT_EQ(ModeOf(document), c.expected) << std::oct << c.mode;
        fs::remove(document);
    }
    for (const unsigned mask : {022u, 077u}) {
        const fs::path fresh = folder / ("new" + std::to_string(mask) + ".ZVD");
        const mode_t previous = umask(mask);
        const std::int16_t result = WriteDocumentToPath(kClipboardDocumentSlot, fresh.string(), false, false);
        umask(previous);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(ModeOf(fresh), 0666u & ~mask) << std::oct << mask;
    }
}

TEST_F(DocumentSaving, ABackupOfAPrivateDocumentIsPrivate) {
    ASSERT_EQ(chmod(document.c_str(), 0600), 0);
    const mode_t previous = umask(022);
    const std::int16_t result = WriteDocumentToPath(kClipboardDocumentSlot, document.string(), false, true);
    umask(previous);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(Slurp(folder / "report1.ZVD"), "the old document");
    EXPECT_EQ(ModeOf(folder / "report1.ZVD"), 0600u);
    EXPECT_EQ(ModeOf(document), 0600u);
}

// The backup is made between the write and the replacement: a save that
// fails there, or at the replacement itself, must still leave the old file
// under the document's name, and every earlier backup (one kept here).
TEST_F(DocumentSaving, ABackedUpSaveFailingAtAnyStepLeavesTheDocumentAndItsBackups) {
    const fs::path earlier = folder / "report1.ZVD";
    Spill(earlier, "an earlier version");
    fs::last_write_time(earlier, fs::file_time_type::clock::now() - std::chrono::hours(1));
    ASSERT_EQ(SetFileMark(0, kRootDirectoryId, earlier.c_str(), "backup"), 0);
    int failures = 0;
    for (int failAt = 0; failAt < 80; failAt++) {
        FailFileTransfersAfter(failAt, 1, ENOSPC);
        const std::int16_t result = WriteDocumentToPath(kClipboardDocumentSlot, document.string(), false, true);
        FailFileTransfersAfter(0, 0, 0);
        if (result == 0) break;
        failures++;
        EXPECT_EQ(Slurp(document), "the old document") << failAt;
        EXPECT_EQ(Slurp(earlier), "an earlier version") << "pruned before the save was whole, at " << failAt;
        // Whatever backup a failed save made holds the old document whole.
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name[0] == '.') ADD_FAILURE() << name << " left beside the document at " << failAt;
            if (entry.path() != document && entry.path() != earlier) { EXPECT_EQ(Slurp(entry.path()), "the old document"); }
        }
    }
    EXPECT_GT(failures, kChunks + 2) << "the writes, the backup's copy and the replacement failed in turn";
    EXPECT_EQ(Slurp(document), NewContents());
    EXPECT_FALSE(fs::exists(earlier)) << "pruned once the new file is in place";
}

// With the backup folder impossible to make, the save is refused with the
// reason: the user asked for backups, and the old version would otherwise
// be overwritten without one. The old file stays and the document can be
// saved once the folder is put right.
TEST_F(DocumentSaving, ABackupFolderThatCannotBeMadeRefusesTheSaveAndLosesNothing) {
    CloseAllResourceFiles();
    const std::string preferences = (folder / "prefs.rsrc").string();
    ASSERT_EQ(CreateResourceFileByName(preferences.c_str()), kResourceOk);
    std::int16_t reference = 0;
    ASSERT_EQ(OpenResourceFileWithRef(0, 0, preferences.c_str(), kPermissionReadWrite, &reference), kResourceOk);
    Spill(folder / "plain", "a file, not a folder");
    auto pointBackupsAt = [&](const std::string& path) {
        std::vector<char> bytes(8, 0);
        bytes.insert(bytes.end(), path.begin(), path.end());
        bytes.push_back(0);
        Handle old = LoadResourceByType(MakeFourCharCode("BACK"), 1000);
        if (old != kNoHandle) RemoveResource(old);
        Handle data = kNoHandle;
        ASSERT_EQ(CopyBytesToNewHandle(bytes.data(), &data, static_cast<std::int32_t>(bytes.size())), 0);
        AddResource(data, MakeFourCharCode("BACK"), 1000, "");
    };
    pointBackupsAt((folder / "plain" / "backups").string());
    const std::int16_t refused = WriteDocumentToPath(kClipboardDocumentSlot, document.string(), false, true);
    EXPECT_EQ(refused, MapSystemErrorCode(SystemErrorFromErrno(ENOTDIR)));
    EXPECT_EQ(Slurp(document), "the old document");
    EXPECT_EQ(CountFiles(), 3) << "the document, the preferences and the plain file: nothing beside them";
    pointBackupsAt((folder / "backups" / "deeper").string());
    EXPECT_EQ(WriteDocumentToPath(kClipboardDocumentSlot, document.string(), false, true), 0);
    EXPECT_EQ(Slurp(document), NewContents());
    EXPECT_EQ(Slurp(folder / "backups" / "deeper" / "report1.ZVD"), "the old document");
    CloseAllResourceFiles();
}


// A document reached through a symbolic link is saved into the file the link
// names: the link stays the user's link, and nothing is left beside either.
TEST_F(DocumentSaving, SavingThroughASymbolicLinkReplacesTheFileItNamesAndKeepsTheLink) {
    const fs::path elsewhere = folder / "archive";
    fs::create_directories(elsewhere / "deeper");
    struct Case {
        const char* name;
        std::string link;           // what the link holds
        fs::path file;              // the file the save must reach
        std::string secondLink;     // a link the first one names, when chained
    };
    const Case cases[] = {
        {"beside it, relative", "real.ZVD", folder / "real.ZVD", ""},
        {"another folder, absolute", (elsewhere / "real.ZVD").string(), elsewhere / "real.ZVD", ""},
        {"another folder, relative", "archive/deeper/real.ZVD", elsewhere / "deeper" / "real.ZVD", ""},
        {"a chain of two", "hop.ZVD", elsewhere / "chained.ZVD", "archive/chained.ZVD"},
    };
    for (const Case& c : cases) {
        fs::remove(document);
        Spill(c.file, "the old document");
        ASSERT_EQ(chmod(c.file.c_str(), 0640), 0);
        ASSERT_EQ(symlink(c.link.c_str(), document.c_str()), 0) << c.name;
        if (!c.secondLink.empty()) { ASSERT_EQ(symlink(c.secondLink.c_str(), (folder / "hop.ZVD").c_str()), 0); }
        const auto countBeside = [&] { return std::distance(fs::directory_iterator(c.file.parent_path()), {}); };
        const int before = CountFiles();
        const auto besideBefore = countBeside();
        ASSERT_EQ(WriteDocumentToPath(kClipboardDocumentSlot, document.string(), false, false), 0) << c.name;
        EXPECT_TRUE(fs::is_symlink(document)) << c.name;
        EXPECT_EQ(fs::read_symlink(document).string(), c.link) << c.name;
        EXPECT_EQ(Slurp(c.file), NewContents()) << c.name;
        EXPECT_FALSE(fs::is_symlink(c.file)) << c.name;
        EXPECT_EQ(ModeOf(c.file), 0640u) << c.name;
        EXPECT_EQ(CountFiles(), before) << c.name;
        EXPECT_EQ(countBeside(), besideBefore) << "nothing left beside the file, " << c.name;
        fs::remove(c.file);
        fs::remove(folder / "hop.ZVD");
    }
    // A link whose file is gone: the save makes the file, the link keeps
    // naming it.
    fs::remove(document);
    ASSERT_EQ(symlink("archive/made.ZVD", document.c_str()), 0);
    ASSERT_EQ(WriteDocumentToPath(kClipboardDocumentSlot, document.string(), false, false), 0);
    EXPECT_TRUE(fs::is_symlink(document));
    EXPECT_EQ(Slurp(elsewhere / "made.ZVD"), NewContents());
    // A failed save through a link leaves the file it names and the link.
    FailFileTransfersAfter(2, 1, ENOSPC);
    EXPECT_EQ(WriteDocumentToPath(kClipboardDocumentSlot, document.string(), false, false), kErrorDiskFull);
    FailFileTransfersAfter(0, 0, 0);
    EXPECT_TRUE(fs::is_symlink(document));
    EXPECT_EQ(Slurp(elsewhere / "made.ZVD"), NewContents());
}

}  // namespace

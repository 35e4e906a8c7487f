// A save replaces the document's file only when the new one is whole: a
// failed write, at any write, or a process killed at any point leaves the
// old file byte for byte; an automatic backup is made only once the new
// file is whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files/document_saving.h"
#include "model/document.h"
#include "platform/file_manager.h"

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

}  // namespace

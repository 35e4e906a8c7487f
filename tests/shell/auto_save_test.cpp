// Auto-save timing, numbered backups, the recovery of an interrupted
// document and the opening of a document's own file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "model/document.h"
#include "platform/file_manager.h"
#include "shell/auto_save.h"
#include "shell/content_click.h"
#include "ui/alert_answers.h"

namespace {

namespace fs = std::filesystem;

void Spill(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(AutoSaveTiming, CountsWholeIntervalsAndWaitsForTheSecondUnlessIdle) {
    constexpr std::uint32_t kMinute = 3600;  // ticks
    struct Case {
        std::uint32_t elapsed;     // ticks since the reference time
        std::int32_t stored;       // intervals counted at the last auto-save
        std::uint32_t sinceKey;    // ticks since the last keystroke
        bool due;
    };
    // Interval 5 minutes: k whole intervals since the reference time.
    const Case cases[] = {
        {4 * kMinute, 0, 0, false},            // k = 0: the first interval has not passed
        {4 * kMinute, 0, 5000, false},         // not even when idle
        {6 * kMinute, 0, 0, false},            // k = 1: busy, wait for the second
        {6 * kMinute, 0, 1801, true},          // idle for more than 30 s: the first is enough
        {6 * kMinute, 0, 1800, false},
        {11 * kMinute, 0, 0, true},            // k = 2: due while busy
        {11 * kMinute, 1, 0, false},           // counted at the last auto-save
        {16 * kMinute, 1, 0, true},
    };
    for (const Case& c : cases) {
        const std::uint32_t now = 100000 + c.elapsed;
        const std::uint32_t k = CountAutoSaveIntervals(100000, now, 300);
        EXPECT_EQ(IsAutoSaveDue(c.stored, k, now, now - c.sinceKey), c.due)
            << c.elapsed / kMinute << " min, stored " << c.stored << ", idle " << c.sinceKey;
    }
    EXPECT_EQ(CountAutoSaveIntervals(0, 0xFFFFFFFFu, 0), 0u) << "no interval: never due";
}

TEST(BackupNames, TellBackupsOfADocumentFromOtherNames) {
    struct Case {
        const char* candidate;
        bool backup;
        std::int32_t number;
    };
    const Case cases[] = {{"report12.ZVD", true, 12}, {"REPORT7.zvd", true, 7},  {"report.ZVD", false, 0},
                          {"report12", false, 0},      {"report12x.ZVD", false, 0}, {"report10000.ZVD", false, 0},
                          {"report9999.ZVD", true, 9999}};
    for (const Case& c : cases) {
        std::int32_t number = -1;
        EXPECT_EQ(IsBackupOfDocument("/somewhere/report.ZVD", c.candidate, &number), c.backup) << c.candidate;
        if (c.backup) {
            EXPECT_EQ(number, c.number) << c.candidate;
        }
    }
}

class DocumentFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / ("auto_save_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        InitDocumentTable();
        previous = SetAlertAnswerHook(&Answer);
        asked.clear();
        answer = 1;
    }
    void TearDown() override {
        SetAlertAnswerHook(previous);
        for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) ResetAutoSaveState(slot);
        ShutDownDocumentTable();
        fs::remove_all(folder);
    }
    // A document window of that title in the test folder, current.
    DocumentRecord* OpenSlot(std::int16_t slot, const char* title) {
        EXPECT_EQ(CreateHiddenDocumentWindow(slot, title), 0);
        std::int16_t volume = 0;
        CurrentDocument->documentDirectory =
            static_cast<std::uint16_t>(RegisterPath(folder.string(), -1, &volume, false));
        CurrentDocument->documentFlags &= static_cast<std::uint16_t>(~kDocumentFlagNoFile);
        return CurrentDocument;
    }
    static std::int16_t Answer(const AlertQuestion& question) {
        asked.push_back(question.alertId);
        return answer;
    }

    fs::path folder;
    AlertAnswerHook previous = nullptr;
    static inline std::vector<std::int16_t> asked;
    static inline std::int16_t answer = 1;
};

TEST_F(DocumentFilesTest, BackupsAreNumberedAndOnlyMarkedOnesArePruned) {
    OpenSlot(0, "report.ZVD");
    const fs::path document = folder / "report.ZVD";
    Spill(document, "current");
    const auto start = fs::file_time_type::clock::now() - std::chrono::hours(10);
    for (int n = 1; n <= 6; n++) {
        const fs::path backup = folder / ("report" + std::to_string(n) + ".ZVD");
        Spill(backup, "backup " + std::to_string(n));
        fs::last_write_time(backup, start + std::chrono::minutes(n));
        ASSERT_EQ(SetFileMark(0, kRootDirectoryId, backup.c_str(), kBackupMark), 0);
    }
    // The user's own document that only looks like a backup, older than all.
    Spill(folder / "report12.ZVD", "another document");
    fs::last_write_time(folder / "report12.ZVD", start);
    std::int16_t reference = 0;
    ASSERT_EQ(OpenFileReference(0, kRootDirectoryId, document.c_str(), kPermissionReadWrite, &reference), 0);
    CurrentDocument->documentFileRef = static_cast<std::uint16_t>(reference);
    std::uint16_t last = 6;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings) + 246, &last, 2);

    ASSERT_EQ(BackupDocumentFile(document.string(), 5), 0);
    CloseFileReference(reference);
    CurrentDocument->documentFileRef = 0;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    const std::set<std::string> expected = {"report.ZVD",  "report3.ZVD", "report4.ZVD", "report5.ZVD",
                                            "report6.ZVD", "report7.ZVD", "report12.ZVD"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Slurp(folder / "report7.ZVD"), "current");
    EXPECT_EQ(Slurp(document), "current") << "the document's file stays until its successor replaces it";
    EXPECT_EQ(Slurp(folder / "report12.ZVD"), "another document");
    std::memcpy(&last, reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings) + 246, 2);
    EXPECT_EQ(last, 7);
}

// The backup name is held from the moment it is chosen: a file another
// program puts there (before the copy, or in place of the reserved file
// while the copy is written) is left whole, nobody is asked to replace it,
// and the backup takes the next number.
TEST_F(DocumentFilesTest, ABackupNeverWritesOverAFileThatTakesItsName) {
    static int planted = 0;
    struct Planted {
        static void OverReserved(const std::string& reserved) {
            if (planted++ > 0) return;
            fs::remove(reserved);
            Spill(reserved, "someone else's file");
        }
    };
    OpenSlot(0, "report.ZVD");
    const fs::path document = folder / "report.ZVD";
    Spill(document, "current");
    fs::permissions(document, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const auto written = fs::file_time_type::clock::now() - std::chrono::hours(3);
    fs::last_write_time(document, written);

    // Already there before the backup begins.
    Spill(folder / "there.ZVD", "already there");
    EXPECT_EQ(MoveFileForBackup(document.string(), (folder / "there.ZVD").string()), kErrorFileExists);
    EXPECT_EQ(Slurp(folder / "there.ZVD"), "already there");

    // Put in place of the reserved file while the copy is made.
    SetBackupReservedHook(&Planted::OverReserved);
    EXPECT_EQ(MoveFileForBackup(document.string(), (folder / "taken.ZVD").string()), kErrorFileExists);
    EXPECT_EQ(Slurp(folder / "taken.ZVD"), "someone else's file");

    // Through the numbered backups: the taken number is passed over.
    planted = 0;
    std::uint16_t last = 0;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&CurrentDocument->settings) + 246, &last, 2);
    EXPECT_EQ(BackupDocumentFile(document.string(), 5), 0);
    SetBackupReservedHook(nullptr);
    EXPECT_EQ(Slurp(folder / "report1.ZVD"), "someone else's file");
    EXPECT_EQ(Slurp(folder / "report2.ZVD"), "current");
    EXPECT_EQ(fs::status(folder / "report2.ZVD").permissions(), fs::status(document).permissions());
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(fs::last_write_time(folder / "report2.ZVD") - written).count(), 0);
    EXPECT_TRUE(asked.empty()) << "no question about replacing a file";
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    const std::set<std::string> expected = {"report.ZVD", "there.ZVD", "taken.ZVD", "report1.ZVD", "report2.ZVD"};
    EXPECT_EQ(names, expected) << "no copy is left beside a refused name";
}

TEST_F(DocumentFilesTest, AnInterruptedDocumentOpensFromItsAutoSaveCopy) {
    OpenSlot(0, "report.ZVD");
    Spill(folder / "report.ZVD", "manual save");
    Spill(folder / "report.ASV", "auto save");
    std::int16_t reference = 0;
    ASSERT_EQ(OpenDocumentWithRecovery("report.ZVD", static_cast<std::int16_t>(CurrentDocument->documentDirectory),
                                       &reference),
              0);
    EXPECT_EQ(asked, std::vector<std::int16_t>{kDialogAutoSaveRestores});
    ASSERT_NE(reference, 0);
    std::string path;
    GetFileReferencePath(reference, path);
    EXPECT_EQ(fs::path(path).filename(), "report.ASV") << "the copy is the file read";
    EXPECT_TRUE(CurrentDocument->secondFileOpen);
    GetFileReferencePath(static_cast<std::int16_t>(CurrentDocument->secondFileRef), path);
    EXPECT_EQ(fs::path(path).filename(), "report.ZVD") << "the document's own file is held";
    EXPECT_TRUE(IsReadFromAutoSaveFile(0));
    // Closing (or saving) lets go of the copy.
    DiscardAutoSaveFile(0);
    EXPECT_FALSE(fs::exists(folder / "report.ASV"));
    CloseFileReference(static_cast<std::int16_t>(CurrentDocument->documentFileRef));
}

TEST_F(DocumentFilesTest, AnAutoSaveCopyWithoutItsDocumentIsRenamedOnlyWhenTheUserAgrees) {
    OpenSlot(0, "report.ASV");
    Spill(folder / "report.ASV", "auto save");
    const auto folderRef = static_cast<std::int16_t>(CurrentDocument->documentDirectory);
    std::int16_t reference = 0;
    answer = 2;
    EXPECT_EQ(OpenDocumentWithRecovery("report.ASV", folderRef, &reference), kResultUserCancelled);
    EXPECT_EQ(asked, std::vector<std::int16_t>{kDialogAutoSaveOrphan});
    EXPECT_TRUE(fs::exists(folder / "report.ASV"));
    EXPECT_EQ(reference, 0);
    answer = 1;
    EXPECT_EQ(OpenDocumentWithRecovery("report.ASV", folderRef, &reference), 0);
    EXPECT_FALSE(fs::exists(folder / "report.ASV"));
    EXPECT_EQ(Slurp(folder / "report.ZVD"), "auto save");
    EXPECT_NE(reference, 0);
    CloseFileReference(reference);
}

TEST_F(DocumentFilesTest, AFileThatCannotBeOpenedIsDeletedOnlyWhenItIsTheProgramsTemplateCopy) {
    // A link to itself exists but never opens.
    OpenSlot(0, "loop.ZVD");
    fs::create_symlink("loop.ZVD", folder / "loop.ZVD");
    CurrentDocument->settings.layoutFlags |= 0x40;  // the bit a template file carries
    EXPECT_NE(OpenCurrentDocumentFile(), 0);
    EXPECT_TRUE(fs::is_symlink(folder / "loop.ZVD")) << "a bit read from the file deletes nothing";
    EXPECT_TRUE(CurrentDocument->documentFlags & kDocumentFlagNoFile);
    NoteTemplateCopy(0, (folder / "loop.ZVD").string());
    EXPECT_NE(OpenCurrentDocumentFile(), 0);
    EXPECT_FALSE(fs::is_symlink(folder / "loop.ZVD")) << "the program's own copy goes";
}

TEST_F(DocumentFilesTest, AWriteProtectedFileOpensReadOnly) {
    OpenSlot(0, "plain.ZVD");
    Spill(folder / "plain.ZVD", "bytes");
    ASSERT_EQ(OpenCurrentDocumentFile(), 0);
    EXPECT_FALSE(IsOpenedReadOnly(0));
    EXPECT_EQ(Slurp(folder / "plain.ZVD"), "bytes") << "the write test puts the first byte back";
    CloseFileReference(static_cast<std::int16_t>(CurrentDocument->documentFileRef));
}

// A document whose file could be opened only for reading takes no press
// that would edit it (items, rulers, thumbnails), as under a module's lock.
TEST_F(DocumentFilesTest, ADocumentOpenedReadOnlyTakesNoEditingPress) {
    OpenSlot(0, "locked.ZVD");
    Spill(folder / "locked.ZVD", "bytes");
    fs::permissions(folder / "locked.ZVD", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_FALSE(IsDocumentEditingLocked()) << "before the file is opened";
    ASSERT_EQ(OpenCurrentDocumentFile(), 0);
    ASSERT_TRUE(IsOpenedReadOnly(0));
    EXPECT_TRUE(IsDocumentEditingLocked());
    CloseFileReference(static_cast<std::int16_t>(CurrentDocument->documentFileRef));
    fs::permissions(folder / "locked.ZVD", fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace

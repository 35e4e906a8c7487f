// Revert to Saved of a document recovered from its auto-save copy: it goes
// back to the document's own file; the copy is deleted only when that
// reading worked, and a failed reading lets go of it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document_folder_fixture.h"
#include "program_documents.h"
#include "files/document/document_file.h"
#include "model/document.h"
#include "platform/file_manager.h"
#include "shell/auto_save.h"
#include "shell/revert_to_saved.h"
#include "ui/alert_answers.h"

namespace {

namespace fs = std::filesystem;

constexpr Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0); }

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class RevertFromAutoSave : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = "/tmp/vennar-revert-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        setenv("TMPDIR", folder_.c_str(), 1);
        InitDocumentTable();
        ASSERT_EQ(CreateScratchFiles(), 0);
        ASSERT_TRUE(program_documents::OpenProgramResourcesAndFonts());
        previous_ = SetAlertAnswerHook([](const AlertQuestion&) -> std::int16_t { return 1; });
    }
    void TearDown() override {
        SetAlertAnswerHook(previous_);
        for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) ResetAutoSaveState(slot);
        CloseTestDocumentsAndFolder(folder_);
        program_documents::CloseFonts();
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    void Save(std::int16_t slot, const std::string& path) {
        ASSERT_EQ(CreateEmptyFile(0, kRootDirectoryId, path.c_str(), 0, 0), 0);
        std::int16_t ref = 0;
        ASSERT_EQ(OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionReadWrite, &ref), 0);
        ASSERT_EQ(WriteDocumentFile(slot, ref), 0);
        CloseFileReference(ref);
    }

    // report.ZVD and its copy report.ASV, opened as after an interruption:
    // the copy is read, the document's own file held. The slot.
    std::int16_t Recovered() {
        const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
        const std::int16_t made =
            program_documents::NewProgramDocument("Untitled", Pt(792), Pt(612), margins, true, 2, Pt(12), true, 2);
        EXPECT_GE(made, 0);
        Save(made, Path("report.ZVD"));
        Save(made, Path("report.ASV"));
        EXPECT_EQ(DocumentOpen(Path("report.ASV").c_str(), 0, 0, MakeFourCharCode("ZVD\0")), 0);
        const std::int16_t slot = CurrentDocumentSlot;
        DocumentFilesToRead files;
        EXPECT_EQ(OpenFileReference(0, kRootDirectoryId, Path("report.ZVD").c_str(), kPermissionReadWrite, &files.own),
                  0);
        files.autoSavePath = Path("report.ASV");
        AttachDocumentFiles(slot, files);
        EXPECT_TRUE(IsReadFromAutoSaveFile(slot));
        return slot;
    }

    std::string folder_;
    AlertAnswerHook previous_ = nullptr;
};

TEST_F(RevertFromAutoSave, GoesBackToTheOwnFileAndDeletesTheCopy) {
    const std::int16_t slot = Recovered();
    RevertToSaved(0);
    EXPECT_FALSE(fs::exists(Path("report.ASV")));
    ASSERT_TRUE(GetDocumentRecord(slot)->self);
    EXPECT_FALSE(IsReadFromAutoSaveFile(slot));
    EXPECT_FALSE(HasAutoSaveFile(slot));
    std::string path;
    GetFileReferencePath(static_cast<std::int16_t>(GetDocumentRecord(slot)->documentFileRef), path);
    EXPECT_EQ(path, Path("report.ZVD"));
}

TEST_F(RevertFromAutoSave, AnUnreadableOwnFileLeavesTheCopyOnDisk) {
    Recovered();
    const std::string copy = Slurp(Path("report.ASV"));
    std::ofstream(Path("report.ZVD"), std::ios::binary | std::ios::trunc) << "not a document at all";
    RevertToSaved(0);
    ASSERT_TRUE(fs::exists(Path("report.ASV"))) << "the only copy of the recovered work";
    EXPECT_EQ(Slurp(Path("report.ASV")), copy);
    // The reader gave the document up; nothing holds the copy open, so the
    // next open offers it and a save can delete it.
    EXPECT_EQ(DeleteFileByName(0, kRootDirectoryId, Path("report.ASV").c_str()), 0);
}

// The change state after a revert is the one the reading leaves (a file
// the reading repairs or converts still asks on closing), not a blank one.
TEST_F(RevertFromAutoSave, ARevertedDocumentKeepsTheChangeStateOfItsReading) {
    const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
    const std::int16_t made =
        program_documents::NewProgramDocument("Untitled", Pt(792), Pt(612), margins, true, 2, Pt(12), true, 2);
    ASSERT_GE(made, 0);
    Save(made, Path("plain.ZVD"));
    ASSERT_EQ(DocumentOpen(Path("plain.ZVD").c_str(), 0, 0, MakeFourCharCode("ZVD\0")), 0);
    const std::int16_t slot = CurrentDocumentSlot;
    const std::uint8_t read = GetDocumentRecord(slot)->changeFlags;
    ASSERT_NE(read, 0);
    GetDocumentRecord(slot)->changeFlags = kChangedPrompt;  // the user's changes
    RevertToSaved(0);
    ASSERT_TRUE(GetDocumentRecord(slot)->self);
    EXPECT_EQ(GetDocumentRecord(slot)->changeFlags, read);
}

}  // namespace

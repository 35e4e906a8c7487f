// A real document saved by a child process that is killed at many points
// of the save: the file opens afterwards as the old document or as the new
// one, never as anything else.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/document/document_file.h"
#include "files/document_saving.h"
#include "model/block_stream.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item_list.h"
#include "model/new_document.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "model/text_pages.h"
#include "platform/file_manager.h"
#include "program_documents.h"

namespace {

constexpr Fixed Pt(int points) { return static_cast<Fixed>(points * 65536); }

int gReport = -1;  // the child tells the parent that the file beside the document is whole

std::int16_t ReportingWriter(std::int16_t slot, std::int16_t reference) {
    const std::int16_t error = WriteDocumentFile(slot, reference);
    const char whole = 1;
    if (gReport >= 0 && write(gReport, &whole, 1) == 1) usleep(20000);
    return error;
}

class DocumentSaveKill : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = "/tmp/vennar-savekill-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        setenv("TMPDIR", folder.c_str(), 1);
        InitDocumentTable();
        ASSERT_EQ(CreateScratchFiles(), 0);
        ASSERT_TRUE(program_documents::OpenProgramResourcesAndFonts());
    }
    void TearDown() override {
        program_documents::CloseFonts();
        SetDocumentFileWriter(nullptr);
        for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) {
            DocumentRecord* d = GetDocumentRecord(slot);
            if (!d || !d->self) continue;
            DisposeDocument(d);
            ReleaseDocumentBlockState(slot);
        }
        ResetTextPageCache(false);
        CloseScratchFiles();
        ShutDownDocumentTable();
        std::filesystem::remove_all(folder);
    }
    static void AddBoxes(int count) {
        SpreadRecord* spread = GetSpreadListEntry(CurrentDocument->settings.masterSpreadCount);
        for (int i = 0; i < count; i++) {
            ItemRecord* item = AllocItemRecord(kItemPlain, true);
            item->kind = kItemPlain;
            item->shape = kShapeRectangle;
            item->geometry.box = {Pt(72 + i), Pt(72), Pt(300), Pt(300 + i)};
            item->itemNumber = ++CurrentDocument->settings.itemCounter;
            RelinkItemAfter(item, spread);
        }
    }
    static int CountItems() {
        int count = 0;
        for (std::int32_t i = 0; i < CountSpreadListEntries(); i++)
            for (ItemRecord* item = GetNextItem(GetSpreadListEntry(i), false); item; item = GetNextItem(item, false))
                count++;
        return count;
    }
    // Opens a copy of the file (the document here holds the file itself)
    // as a new document: its item count, or -1.
    int ItemsOf(const std::string& path) {
        const std::string probe = folder + "/probe.ZVD";
        std::filesystem::copy_file(path, probe, std::filesystem::copy_options::overwrite_existing);
        const std::int16_t previous = CurrentDocumentSlot;
        if (DocumentOpen(probe.c_str(), 0, 0, MakeFourCharCode("ZVD\0")) != 0) return -1;
        const int items = CountItems();
        const std::int16_t slot = CurrentDocumentSlot;
        const std::int16_t file = static_cast<std::int16_t>(CurrentDocument->documentFileRef);
        DisposeDocument(CurrentDocument);
        if (file) CloseFileReference(file);
        ReleaseDocumentBlockState(slot);
        SetCurrentDocument(previous);
        return items;
    }
    std::string folder;
};

TEST_F(DocumentSaveKill, TheOldOrTheNewDocumentOpens) {
    const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
    ASSERT_GE(program_documents::NewProgramDocument("Untitled", Pt(792), Pt(612), margins, true, 2, Pt(12), true, 2), 0);
    const std::string path = folder + "/killed.ZVD";
    AddBoxes(3);
    ASSERT_EQ(SaveDocumentToPath(path), 0);
    const std::int16_t slot = CurrentDocumentSlot;
    const int before = ItemsOf(path);
    ASSERT_GT(before, 0);
    AddBoxes(40);
    const int after = CountItems();
    bool sawOld = false, sawNew = false;
    // Kill points: at once, a little later each time during the write, once
    // the new file is whole but not yet in place, and after the save.
    for (int point = 0; point < 16; point++) {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ends[0]);
            gReport = ends[1];
            SetDocumentFileWriter(&ReportingWriter);
            SetCurrentDocument(slot);
            const std::int16_t result = SaveDocument();
            const char done = 2;
            if (write(gReport, &done, 1) != 1) _exit(3);
            pause();
            _exit(result == 0 ? 0 : 1);
        }
        close(ends[1]);
        char signal = 0;
        if (point < 12) {
            usleep(static_cast<useconds_t>(point * 150));
        } else if (point < 14) {
            if (read(ends[0], &signal, 1) != 1) signal = -1;  // whole, not in place
        } else {
            while (read(ends[0], &signal, 1) == 1 && signal != 2) {
            }
        }
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(ends[0]);
        const int opened = ItemsOf(path);
        EXPECT_TRUE(opened == before || opened == after) << "killed at point " << point << ": " << opened << " items";
        sawOld |= opened == before;
        sawNew |= opened == after;
    }
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
}

}  // namespace

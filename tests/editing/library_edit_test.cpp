// Cut, Copy, Paste and Delete in a library: an item pasted at an insertion
// mark becomes an entry with a sound preview and the clipboard's label; a
// copied entry's label follows it to the clipboard; deletions ask first,
// with the alert's own text; a read-only library and a full one refuse.
#include "edit_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "editing/clipboard_document.h"
#include "editing/library_edit.h"
#include "files/library/library_file.h"
#include "files/library/library_labels.h"
#include "files/library/library_palette_state.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/page_operations.h"
#include "platform/file_manager.h"
#include "ui/pending_error.h"

namespace {

std::string gAlertText;
std::int16_t gAnswer = 1;
std::int16_t RecordAlert(const AlertQuestion& question) {
    gAlertText = question.text ? question.text : "";
    return gAnswer;
}
std::int16_t gOpened = -1;

class LibraryEditTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        std::string pattern = "/tmp/vennar-libedit-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        SetAlertAnswerHook(RecordAlert);
        gAnswer = 1;
        LibraryWindowHooks hooks;
        hooks.openPalette = [](std::int16_t slot, const char*) {
            gOpened = slot;
            return true;
        };
        SetLibraryWindowHooks(hooks);
        gOpened = -1;
        ASSERT_EQ(CreateLibraryAtPath(folder_ + "/edit.zvl"), 0);
        library_ = gOpened;
        ASSERT_GE(library_, 0);
        LibraryWindowRecord* record = GetLibraryWindowRecord(library_);
        *record = {};
        record->cellSize = 72;
        record->labelsMenu = MakeLabelsMenu("All", "Unlabeled");
        RebuildLabelsMenu(library_, 0, false);
        ApplyLabelFilter(library_);
        Use(slot_);
    }
    void TearDown() override {
        LibraryWindowRecord* record = GetLibraryWindowRecord(library_);
        if (record && record->labelsMenu) sys::DestroyMenu(record->labelsMenu);
        if (record) *record = {};
        GetLibrarySelection() = {};
        ClipboardLibraryLabel.clear();
        if (library_ >= 0 && IsDocumentSlotInUse(library_)) {
            ResetFileLock(0, kRootDirectoryId, (folder_ + "/edit.zvl").c_str());
            CloseLibrary(library_);
        }
        SetLibraryWindowHooks({});
        std::filesystem::remove_all(folder_);
        EditTest::TearDown();
    }
    // Copies a box of the document to the clipboard, then pastes it at the
    // insertion mark before entry n.
    bool PasteBoxBefore(std::int16_t n, double width = 40, double height = 30, const char* label = "") {
        Use(slot_);
        SetCurrentItem(Box(100, 100, width, height));
        EXPECT_TRUE(StoreItemInSpread(kClipboardDocumentSlot, kItemClipboardSpread));
        ClipboardLibraryLabel = label;  // as a copied entry leaves it
        GetLibrarySelection() = {library_, static_cast<std::int16_t>(-n)};
        return LibraryEditCommand(kLibraryPaste, kClipboardDocumentSlot, true);
    }
    std::int16_t Entries() {
        Use(library_);
        const std::int16_t count = CountLibraryEntries();
        Use(slot_);
        return count;
    }

    std::string folder_;
    std::int16_t library_ = -1;
};

TEST_F(LibraryEditTest, APastedItemBecomesAnEntryWithAPreviewAndTheClipboardLabel) {
    ASSERT_TRUE(PasteBoxBefore(1, 40, 30));
    ASSERT_TRUE(PasteBoxBefore(1, 20, 10, "Boxes"));
    ASSERT_EQ(Entries(), 2);
    EXPECT_EQ(GetLibrarySelection().position, 1) << "the new entry is selected";
    EXPECT_EQ(GetEntryLabel(library_, 1), "Boxes");
    EXPECT_EQ(GetEntryLabel(library_, 2), "");
    Use(library_);
    for (std::int16_t n = 1; n <= 2; n++) {
        const LibraryEntryRecord* record = GetLibraryEntryRecord(n);
        ASSERT_NE(record, nullptr);
        LibraryPreview preview;
        ASSERT_TRUE(ReadLibraryPreview(record->preview, &preview)) << n;
        EXPECT_EQ(preview.width, 72) << n;
        EXPECT_EQ(preview.height, 72) << n;
        EXPECT_TRUE(record->labelWord & kLabelWordShown) << n;
    }
    // Centred in the cell square of 72 points.
    FixedRect r;
    GetItemBounds(GetLibraryEntryItem(1), &r, true, 0);
    EXPECT_EQ((r.left + r.right) / 2, Pt(36));
    EXPECT_EQ((r.top + r.bottom) / 2, Pt(36));
    EXPECT_EQ(ShownCountOf(GetLibraryWindowRecord(library_)->stateWord), 2);
    EXPECT_NE(GetDocumentRecord(library_)->changeFlags, 0);
}

TEST_F(LibraryEditTest, CopyAndCutCarryTheLabelAndDeletionAsksFirst) {
    ASSERT_TRUE(PasteBoxBefore(1));
    ASSERT_TRUE(PasteBoxBefore(2));
    SetEntryLabel(library_, 2, "Rules");
    GetLibrarySelection() = {library_, 2};
    ASSERT_TRUE(LibraryEditCommand(kLibraryCopy, kClipboardDocumentSlot, true));
    EXPECT_EQ(ClipboardLibraryLabel, "Rules");
    EXPECT_EQ(Entries(), 2);

    // Cancel keeps the entry; the question has its two spaces.
    gAnswer = 2;
    EXPECT_FALSE(LibraryEditCommand(kLibraryCut, kClipboardDocumentSlot, true));
    EXPECT_EQ(gAlertText, "This will delete an item from the library and cannot be undone.  OK to continue?");
    EXPECT_EQ(Entries(), 2);
    gAnswer = 1;
    ASSERT_TRUE(LibraryEditCommand(kLibraryCut, kClipboardDocumentSlot, true));
    EXPECT_EQ(Entries(), 1);
    EXPECT_EQ(GetLibrarySelection().position, 0);
    EXPECT_EQ(ClipboardLibraryLabel, "Rules");
    EXPECT_EQ(sys::GetMenuItemCount(GetLibraryWindowRecord(library_)->labelsMenu), 3) << "its label left the menu";

    // Pasting the cut entry back brings its label along.
    GetLibrarySelection() = {library_, -1};
    ASSERT_TRUE(LibraryEditCommand(kLibraryPaste, kClipboardDocumentSlot, false));
    EXPECT_EQ(GetEntryLabel(library_, 1), "Rules");

    // Delete the rest: an empty library with nothing shown.
    for (int i = 0; i < 2; i++) {
        GetLibrarySelection() = {library_, 1};
        ASSERT_TRUE(LibraryEditCommand(kLibraryDelete, kClipboardDocumentSlot, false));
    }
    EXPECT_EQ(Entries(), 0);
    EXPECT_EQ(ShownCountOf(GetLibraryWindowRecord(library_)->stateWord), 0);
}

TEST_F(LibraryEditTest, AGroupMemberPastesItsGroup) {
    Use(slot_);
    ItemRecord* a = Box(10, 10);
    ItemRecord* b = Box(80, 10);
    GroupRecord* group = NewGroupItem(spread_);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(AddItemToGroup(a, false));
    ASSERT_TRUE(AddItemToGroup(b, false));
    GroupSelection();
    SetCurrentItem(a);
    ASSERT_NE(a->group, kNoItem);
    GetLibrarySelection() = {library_, -1};
    ASSERT_TRUE(LibraryEditCommand(kLibraryPaste, slot_, false));
    Use(library_);
    const ItemRecord* entry = GetLibraryEntryItem(1);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, kItemGroup);
}

TEST_F(LibraryEditTest, ReadOnlyAndFullLibrariesRefuse) {
    ASSERT_TRUE(PasteBoxBefore(1));
    const std::string path = folder_ + "/edit.zvl";
    ASSERT_EQ(SetFileLock(0, kRootDirectoryId, path.c_str()), 0);
    for (std::int16_t command : {kLibraryCut, kLibraryDelete, kLibraryPaste}) {
        Alerts().clear();
        GetLibrarySelection() = {library_, command == kLibraryPaste ? std::int16_t{-1} : std::int16_t{1}};
        EXPECT_FALSE(LibraryEditCommand(command, kClipboardDocumentSlot, false)) << command;
        EXPECT_EQ(Entries(), 1) << command;
    }
    GetLibrarySelection() = {library_, 1};
    EXPECT_TRUE(LibraryEditCommand(kLibraryCopy, kClipboardDocumentSlot, false)) << "Copy only reads";
    ResetFileLock(0, kRootDirectoryId, path.c_str());

    Use(library_);
    ASSERT_TRUE(InsertEmptySpreads(1, kMaxLibraryEntries - 1));
    ASSERT_EQ(CountLibraryEntries(), kMaxLibraryEntries);
    const std::int32_t beeps = CountSystemBeeps();
    EXPECT_FALSE(PasteBoxBefore(1));
    EXPECT_EQ(CountSystemBeeps(), beeps + 1);
    EXPECT_EQ(Entries(), kMaxLibraryEntries);
}

}  // namespace

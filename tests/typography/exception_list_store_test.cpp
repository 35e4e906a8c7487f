// Storing edited hyphenation exception lists: into a document that keeps its
// own lists (the preferences untouched), into the preferences file with its
// checksums, through the parking place of the temporary resource file, and
// the marks that keep a list in use.
#include "typography/exception_list_store.h"

#include <gtest/gtest.h>

#include "model/memory_purge.h"
#include "typography/font_info.h"
#include <stdlib.h>

#include <cstring>
#include <filesystem>

#include "files/document/document_file.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/scratch_file.h"
#include "platform/file_manager.h"
#include "platform/resource_manager.h"
#include "shell/preferences_file.h"
#include "text/font_refresh.h"
#include "text/style_records.h"
#include "typography/hyphenation_exceptions.h"
#include "typography/hyphenation_word.h"
#include "typography/kerning_tables.h"
#include "typography_fixture.h"
#include "ui/preferences_store.h"

namespace {

// Packed record fields are compared by value: a reference to one may be misaligned.
template <typename T>
T Value(T v) {
    return v;
}

constexpr FourCharCode kHyph = MakeFourCharCode("HYPH");

class ExceptionListStore : public TypographyTest {
protected:
    void SetUp() override {
        TypographyTest::SetUp();
        const char* old = getenv("XDG_CONFIG_HOME");
        oldConfig_ = old ? old : "";
        setenv("XDG_CONFIG_HOME", temp_.c_str(), 1);
        std::uint8_t isNew = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        for (int n = 0; n < kExceptionLanguages; ++n) saved_[n] = GetHyphenationExceptions(n);
        ExceptionEdit = {};
        ExceptionEdit.language = 0;
        ExceptionEdit.working = AllocateHandleClear(kEmptyExceptionListSize);
        ASSERT_TRUE(InsertExceptionWord(ExceptionEdit.working, "print-er"));
    }
    void TearDown() override {
        if (ExceptionEdit.working != kNoHandle) FreeHandle(ExceptionEdit.working);
        ExceptionEdit = {};
        for (int n = 0; n < kExceptionLanguages; ++n) SetHyphenationExceptions(n, saved_[n]);
        SetDocumentUsesOwnTables(slot_, false);
        ClosePreferencesFile(false);
        if (oldConfig_.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
        TypographyTest::TearDown();
    }
    static Handle InFile(std::int16_t file, std::int16_t id) {
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(file);
        const Handle h = LoadResourceFromCurrentFile(kHyph, id);
        SetCurrentResourceFile(current);
        return h;
    }
    static bool Holds(Handle list, const char* word) {
        std::string out;
        return list != kNoHandle && FindExceptionWord(list, word, &out);
    }
    static std::uint32_t Checksum(Handle list) {
        return ComputeExceptionChecksum(DerefHandleAs<const std::uint8_t>(list), static_cast<std::size_t>(GetHandleSize(list)));
    }
    std::string oldConfig_;
    Handle saved_[kExceptionLanguages] = {};
};

TEST_F(ExceptionListStore, ADocumentsOwnListsLeaveThePreferencesAlone) {
    SetDocumentUsesOwnTables(slot_, true);
    Handle story = MakeStory("printer");
    Forget(story);
    AddTextBox(slot_)->content = story;
    TakeRecomposeMarkCount();
    const Handle before = InFile(GetPreferencesFileReference(), 100);
    const std::uint32_t combined = GetCombinedExceptionChecksum();
    const std::int32_t beforeSize = before == kNoHandle ? -1 : GetHandleSize(before);

    ASSERT_EQ(StoreExceptionList(3), 0);
    const DocumentExceptionEntry* entry = GetDocumentExceptionEntry(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(Holds(Value(entry->list), "printer"));
    EXPECT_NE(Value(entry->list), ExceptionEdit.working) << "the document holds a copy";
    EXPECT_TRUE(Value(entry->flags) & kDocumentExceptionEdited);
    EXPECT_EQ(Value(entry->checksum), Checksum(ExceptionEdit.working));
    EXPECT_EQ(GetHyphenationExceptions(0), Value(entry->list)) << "the document hyphenates with its own list";
    EXPECT_GT(TakeRecomposeMarkCount(), 0);
    EXPECT_NE(Value(GetDocumentRecord(slot_)->changeFlags), 0);
    EXPECT_NE(GetDocumentExceptionSignature(slot_), 0u);

    const Handle after = InFile(GetPreferencesFileReference(), 100);
    EXPECT_EQ(after == kNoHandle ? -1 : GetHandleSize(after), beforeSize);
    EXPECT_FALSE(Holds(after, "printer"));
    EXPECT_EQ(GetCombinedExceptionChecksum(), combined);

    LockHyphenationExceptions(0);
    EXPECT_TRUE(Value(GetDocumentExceptionEntry(0)->flags) & kDocumentExceptionInUse);
    UnlockHyphenationExceptions(0);
    EXPECT_FALSE(Value(GetDocumentExceptionEntry(0)->flags) & kDocumentExceptionInUse);
}

// A document's own list that was purged to the scratch file is read back
// when the hyphenator asks for it.
TEST_F(ExceptionListStore, APurgedDocumentListIsReadBackOnUse) {
    SetDocumentUsesOwnTables(slot_, true);
    ASSERT_EQ(StoreExceptionList(3), 0);
    DocumentExceptionEntry* entry = GetDocumentExceptionEntry(0);
    ASSERT_NE(entry, nullptr);
    const Handle list = Value(entry->list);
    const std::int32_t size = GetHandleSize(list);
    // The list written out as the purge writes data, and freed.
    ItemRecord holder{};
    holder.content = list;
    ASSERT_EQ(PurgeItemData(&holder, kItemPictureData), 0);
    ASSERT_NE(holder.contentReference, 0);
    FreeHandle(list);
    entry->list = kNoHandle;
    entry->storedPosition = holder.contentReference;

    const Handle back = GetHyphenationExceptions(0);
    ASSERT_NE(back, kNoHandle);
    EXPECT_EQ(GetHandleSize(back), size);
    EXPECT_TRUE(Holds(back, "printer"));
    EXPECT_EQ(Value(GetDocumentExceptionEntry(0)->list), back) << "the entry holds the list again";
    EXPECT_EQ(GetHyphenationExceptions(0), back) << "read once";
    holder.content = kNoHandle;
    EXPECT_EQ(FreeItemDiskCopy(&holder, kItemPictureData), 0);
}

// A document's own lists are among the tables it holds: the memory purge
// writes them to the scratch file and frees them, the hyphenator reads them
// back, an edit after that is written out anew, and freeing the tables
// takes the lists with them.
TEST_F(ExceptionListStore, TheDocumentsOwnListsArePurgedAndReadBack) {
    SetDocumentUsesOwnTables(slot_, true);
    SetCurrentDocument(slot_);
    ASSERT_EQ(StoreExceptionList(3), 0);
    ASSERT_TRUE(GetDocumentRecord(slot_)->cacheFlags & kDocumentHoldsTables);
    const std::int32_t size = GetHandleSize(Value(GetDocumentExceptionEntry(0)->list));
    EXPECT_GE(PurgeDocumentCaches(false, 1), size);
    EXPECT_EQ(Value(GetDocumentExceptionEntry(0)->list), kNoHandle) << "written out and freed";
    const std::int32_t first = Value(GetDocumentExceptionEntry(0)->storedPosition);
    EXPECT_NE(first, 0);
    EXPECT_TRUE(Holds(GetHyphenationExceptions(0), "printer"));

    ASSERT_TRUE(InsertExceptionWord(ExceptionEdit.working, "hy-phen"));
    ASSERT_EQ(StoreExceptionList(3), 0);
    EXPECT_GE(PurgeDocumentCaches(false, 1), size);
    EXPECT_NE(Value(GetDocumentExceptionEntry(0)->storedPosition), 0);
    const Handle back = GetHyphenationExceptions(0);
    EXPECT_TRUE(Holds(back, "hyphen")) << "the edited list, not the first copy";
    EXPECT_TRUE(Holds(back, "printer"));

    PurgeDocumentCaches(true, 0);
    EXPECT_EQ(GetDocumentRecord(slot_)->hyphenationExceptions, kNoHandle);
}

// After a change of the shared lists, the documents composed with them
// remember the combined checksum and the kerning stamp they now go by.
TEST_F(ExceptionListStore, ASharedChangeStampsTheDocumentsComposedWithIt) {
    Handle story = MakeStory("printer");
    Forget(story);
    AddTextBox(slot_)->content = story;
    std::memset(GetDocumentRecord(slot_)->settings.signatures, 0xAB, 8);
    GetDocumentRecord(slot_)->changeFlags = 0;
    TakeRecomposeMarkCount();
    ReflowForExceptionChange(false);
    EXPECT_GT(TakeRecomposeMarkCount(), 0);
    EXPECT_NE(Value(GetDocumentRecord(slot_)->changeFlags), 0);
    std::uint32_t stamps[2] = {};
    std::memcpy(stamps, GetDocumentRecord(slot_)->settings.signatures, sizeof stamps);
    EXPECT_EQ(stamps[0], GetCombinedExceptionChecksum());
    EXPECT_EQ(stamps[1], GetKerningChecksum());
}

TEST_F(ExceptionListStore, TextIsRecomposedOnlyWhereItHyphenates) {
    SetDocumentUsesOwnTables(slot_, true);
    Handle story = MakeStory("printer");
    Forget(story);
    AddTextBox(slot_)->content = story;
    const Handle hjs = GetDocumentRecord(slot_)->hjList;
    ASSERT_GE(GetHandleSize(hjs), static_cast<std::int32_t>(sizeof(HJRecord)));
    for (std::int32_t i = 0; i < GetHandleSize(hjs) / static_cast<std::int32_t>(sizeof(HJRecord)); ++i)
        DerefHandleAs<HJRecord>(hjs)[i].autoHyphenate = 0;
    TakeRecomposeMarkCount();
    ASSERT_EQ(StoreExceptionList(3), 0);
    EXPECT_EQ(TakeRecomposeMarkCount(), 0);
    EXPECT_TRUE(Holds(Value(GetDocumentExceptionEntry(0)->list), "printer")) << "the list is stored all the same";
    ReflowForExceptionChange(true);
    EXPECT_GT(TakeRecomposeMarkCount(), 0);
}

TEST_F(ExceptionListStore, SharedListsGoToThePreferencesWithTheirChecksum) {
    const std::uint32_t combined = GetCombinedExceptionChecksum();
    ASSERT_EQ(StoreExceptionList(3), 0);
    const Handle stored = InFile(GetPreferencesFileReference(), 100);
    EXPECT_TRUE(Holds(stored, "printer"));
    const Handle checksum = InFile(GetPreferencesFileReference(), 200);
    ASSERT_NE(checksum, kNoHandle);
    ASSERT_EQ(GetHandleSize(checksum), 4);
    std::uint32_t value;
    std::memcpy(&value, DerefHandle(checksum), 4);
    EXPECT_EQ(value, Checksum(ExceptionEdit.working));
    EXPECT_EQ(GetExceptionChecksum(0), value);
    EXPECT_NE(GetCombinedExceptionChecksum(), combined);
    EXPECT_TRUE(Holds(GetHyphenationExceptions(0), "printer"));
    EXPECT_EQ(GetDocumentExceptionEntry(0), nullptr) << "the document got no table of its own";
}

TEST_F(ExceptionListStore, ParkedListsAreCommittedFromTheTemporaryFile) {
    ExceptionEdit.language = 3;
    ASSERT_EQ(StoreExceptionList(1), 0);
    EXPECT_TRUE(Holds(InFile(TemporaryResourceFile, 103), "printer"));
    EXPECT_FALSE(Holds(InFile(GetPreferencesFileReference(), 103), "printer")) << "parking changes nothing else";
    // Edited on after parking: committing the parked copy drops the edit.
    ASSERT_TRUE(InsertExceptionWord(ExceptionEdit.working, "hy-phen-ation"));
    ASSERT_EQ(StoreExceptionList(2), 0);
    EXPECT_FALSE(Holds(ExceptionEdit.working, "hyphenation"));
    const Handle stored = InFile(GetPreferencesFileReference(), 103);
    EXPECT_TRUE(Holds(stored, "printer"));
    EXPECT_FALSE(Holds(stored, "hyphenation"));
    EXPECT_EQ(InFile(TemporaryResourceFile, 103), kNoHandle);
}

TEST_F(ExceptionListStore, WhatIsNotStored) {
    EXPECT_EQ(StoreExceptionList(4), -50);
    ExceptionEdit.language = 100;
    EXPECT_EQ(StoreExceptionList(3), -50);
    ExceptionEdit.language = 0;
    EXPECT_EQ(StoreExceptionList(2), -50) << "nothing parked";
    // A damaged working list (an offset beyond the list).
    DerefHandleAs<std::uint8_t>(ExceptionEdit.working)[4 * 3] = 0xF0;
    EXPECT_EQ(StoreExceptionList(3), -50);
    EXPECT_FALSE(Holds(InFile(GetPreferencesFileReference(), 100), "printer"));
}

}  // namespace

namespace {

std::int16_t SaveDocumentTo(std::int16_t slot, const std::string& path) {
    DeleteFileByName(0, kRootDirectoryId, path.c_str());
    if (CreateEmptyFile(0, kRootDirectoryId, path.c_str(), 0, 0) != 0) return -1;
    std::int16_t ref = 0;
    if (OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionReadWrite, &ref) != 0) return -1;
    const std::int16_t error = WriteDocumentFile(slot, ref);
    CloseFileReference(ref);
    return error;
}

}  // namespace

// A document's own list, the one it was given here and one purged to the
// scratch file alike, is saved with the document and comes back when the
// document is opened with its own tables; one without lists still opens.
TEST_F(ExceptionListStore, ADocumentsOwnListsAreSavedWithIt) {
    SetDocumentUsesOwnTables(slot_, true);
    ASSERT_EQ(StoreExceptionList(3), 0);
    ExceptionEdit.language = 3;
    ASSERT_TRUE(InsertExceptionWord(ExceptionEdit.working, "drucker"));
    ASSERT_EQ(StoreExceptionList(3), 0);
    DocumentExceptionEntry* german = GetDocumentExceptionEntry(3);
    ASSERT_NE(german, nullptr);
    const std::uint32_t checksum = Value(german->checksum);
    // The German list goes to the scratch file, as a purge leaves it.
    ItemRecord holder{};
    holder.content = Value(german->list);
    ASSERT_EQ(PurgeItemData(&holder, kItemPictureData), 0);
    FreeHandle(Value(german->list));
    german->list = kNoHandle;
    german->storedPosition = holder.contentReference;
    // A kerning stamp of its own makes the document's tables count.
    const std::uint32_t stamp = 0x1234;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&GetDocumentRecord(slot_)->settings) + 116, &stamp, 4);
    const std::string path = temp_ + "/own-lists.zvd";
    ASSERT_EQ(SaveDocumentTo(slot_, path), 0);

    DocumentOpenFlags = 0x18;  // keep the document's own tables
    const std::int16_t result = DocumentOpen(path.c_str(), 0, 0, MakeFourCharCode("ZVD\0"));
    DocumentOpenFlags = 0;
    ASSERT_EQ(result, 0);
    const std::int16_t reread = CurrentDocumentSlot;
    ASSERT_NE(reread, slot_);
    SetDocumentUsesOwnTables(reread, true);
    const Handle english = GetHyphenationExceptions(0);
    const Handle germanBack = GetHyphenationExceptions(3);
    EXPECT_TRUE(Holds(english, "printer"));
    EXPECT_TRUE(Holds(germanBack, "drucker"));
    ASSERT_NE(GetDocumentExceptionEntry(3), nullptr);
    EXPECT_EQ(Value(GetDocumentExceptionEntry(3)->checksum), checksum);
    EXPECT_EQ(GetHyphenationExceptions(5), kNoHandle);
    SetDocumentUsesOwnTables(reread, false);
    holder.content = kNoHandle;
    FreeItemDiskCopy(&holder, kItemPictureData);

    // Without lists of its own the document still saves and opens.
    SetCurrentDocument(reread);
    DisposeHandleAndClear(&GetDocumentRecord(reread)->hyphenationExceptions);
    const std::string plain = temp_ + "/no-lists.zvd";
    ASSERT_EQ(SaveDocumentTo(reread, plain), 0);
    DocumentOpenFlags = 0x18;
    EXPECT_EQ(DocumentOpen(plain.c_str(), 0, 0, MakeFourCharCode("ZVD\0")), 0);
    DocumentOpenFlags = 0;
    EXPECT_EQ(GetDocumentRecord(CurrentDocumentSlot)->hyphenationExceptions == kNoHandle ||
                  Value(DerefHandleAs<DocumentExceptionEntry>(GetDocumentRecord(CurrentDocumentSlot)->hyphenationExceptions)->list) == kNoHandle,
              true);
    SetCurrentDocument(slot_);
}

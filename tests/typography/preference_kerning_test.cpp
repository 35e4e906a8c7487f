// The kerning and tracking tables of the preferences file: edited in place
// while no document composes with its own, and collected into a document
// with the hyphenation exceptions loaded and the bitmap frames of its items.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "model/document.h"
#include "model/memory_purge.h"
#include "platform/font_name_index.h"
#include "platform/resource_manager.h"
#include "shell/preferences_file.h"
#include "typography/exception_list_store.h"
#include "typography/font_info.h"
#include "typography/font_lists.h"
#include "typography/hyphenation_exceptions.h"
#include "typography/hyphenation_word.h"
#include "typography/kerning_tables.h"
#include "typography_fixture.h"
#include "ui/preferences_store.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Handle HandleOf(const Bytes& bytes) {
    Handle h = kNoHandle;
    EXPECT_EQ(CopyBytesToNewHandle(bytes.data(), &h, static_cast<std::int32_t>(bytes.size())), 0);
    return h;
}
Bytes BytesOf(Handle h) {
    if (h == kNoHandle) return {};
    const auto* p = DerefHandleAs<const std::uint8_t>(h);
    return Bytes(p, p + GetHandleSize(h));
}

class PreferenceTables : public TypographyTest {
protected:
    void SetUp() override {
        TypographyTest::SetUp();
        const char* old = getenv("XDG_CONFIG_HOME");
        oldConfig_ = old ? old : "";
        setenv("XDG_CONFIG_HOME", temp_.c_str(), 1);
        std::uint8_t isNew = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        for (int n = 0; n < kExceptionLanguages; ++n) saved_[n] = GetHyphenationExceptions(n);
        savedDocument_ = CurrentDocument;
        savedSlot_ = CurrentDocumentSlot;
        CurrentDocument = GetDocumentRecord(slot_);
        CurrentDocumentSlot = slot_;

        // The application's tables: "Tester-Roman" tracks and kerns with KERN 300.
        Handle names = NewNameIndex();
        LookUpNameIndex(names, "Tester-Roman", true, nullptr);
        LookUpNameIndex(names, "Unused-Bold", true, nullptr);
        // One tracking record per name, in the index's order.
        KernTrackRecord tracks[2] = {};
        const std::int16_t tester = LookUpNameIndex(names, "Tester-Roman", false, nullptr);
        ASSERT_GE(tester, 0);
        tracks[tester].sizes[0] = 12;
        tracks[tester].values[0] = 7;
        tracks[tester].kernTable = 300;
        tracks[1 - tester].sizes[0] = 9;
        Handle trackHandle = HandleOf(Bytes(reinterpret_cast<const std::uint8_t*>(tracks),
                                            reinterpret_cast<const std::uint8_t*>(tracks) + sizeof tracks));
        AddToPreferences(names, "KTFN", 0);
        AddToPreferences(trackHandle, "KTRK", 0);
        AddToPreferences(HandleOf(kern_), "KERN", 300);
        // Frame 2: elements 1 and 3.
        AddToPreferences(HandleOf({2, 0, 1, 0, 3, 0}), "FRAM", 2 * 256);
        AddToPreferences(HandleOf(frame1_), "FRME", 2 * 256 + 1);
        AddToPreferences(HandleOf(frame3_), "FRME", 2 * 256 + 3);
        FreeFontInfoTables();

        // The document's fonts: one the tables list, one they do not.
        Handle& list = CurrentDocument->fontNameTables[0];
        Handle& faces = CurrentDocument->fontNameTables[1];
        DisposeHandleAndClear(&list);
        DisposeHandleAndClear(&faces);
        list = NewFontNameList();
        faces = NewFontFaceList();
        for (auto [id, family, plain] : {std::tuple{1, "Tester", "Tester-Roman"}, std::tuple{2, "Other", "Other-Plain"}}) {
            FontNameEntry entry;
            entry.id = static_cast<std::int16_t>(id);
            std::strcpy(entry.familyName, family);
            std::strcpy(entry.postScriptName, plain);
            FontFaceRecord record;
            ASSERT_EQ(AppendFontFaceEntry(list, faces, entry, record), 0);
        }
        SetFontListCount(list, 2);
    }
    void TearDown() override {
        DisposeDocumentKerningTables(slot_);
        for (int n = 0; n < kExceptionLanguages; ++n) SetHyphenationExceptions(n, saved_[n]);
        FreeFontInfoTables();
        CurrentDocument = savedDocument_;
        CurrentDocumentSlot = savedSlot_;
        ClosePreferencesFile(false);
        if (oldConfig_.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
        TypographyTest::TearDown();
    }
    // In place of what a new preferences file starts with.
    static void AddToPreferences(Handle h, const char (&type)[5], std::int16_t id) {
        RemoveFromPreferences(type, id);
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        AddResource(h, MakeFourCharCode(type), id, "");
        EXPECT_EQ(GetResourceError(), kResourceOk) << type << " " << id;
        SetCurrentResourceFile(current);
    }
    static void RemoveFromPreferences(const char (&type)[5], std::int16_t id) {
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        if (Handle h = LoadResourceFromCurrentFile(MakeFourCharCode(type), id); h != kNoHandle) {
            RemoveResource(h);
            FreeHandle(h);
        }
        SetCurrentResourceFile(current);
    }
    ItemRecord* FramedBox(std::uint8_t frameKind, std::uint16_t style, std::uint8_t shape = kShapeRectangle) {
        ItemRecord* box = AddTextBox(slot_);
        box->shape = shape;
        box->frameKind = frameKind;
        box->frameStyle = style;
        return box;
    }
    static Handle Table(int word) { return CurrentDocument->lazyTables[word]; }

    const Bytes kern_ = {0, 0, 0, 0, 1, 0, 'A', 'V', 0xB0, 0xFF};
    const Bytes frame1_ = Bytes(40, 0x11), frame3_ = Bytes(24, 0x33);
    std::string oldConfig_;
    Handle saved_[kExceptionLanguages] = {};
    DocumentRecord* savedDocument_ = nullptr;
    std::int16_t savedSlot_ = -1;
};

TEST_F(PreferenceTables, TheDocumentTakesItsFontsKerningItsExceptionsAndItsBitmapFrames) {
    Handle exceptions = AllocateHandleClear(kEmptyExceptionListSize);
    ASSERT_TRUE(InsertExceptionWord(exceptions, "print-er"));
    SetHyphenationExceptions(5, exceptions);
    FramedBox(1, 2);
    FramedBox(1, 2);                       // the same frame is taken once
    FramedBox(0, 2);                       // a dash style, not a bitmap frame
    FramedBox(1, 9);                       // no such frame: left out
    FramedBox(1, 4, kShapeOrthogonalLine); // lines carry no bitmap frames

    ASSERT_EQ(CollectDocumentTables(), 0);

    const DocumentKerningTables d = DocumentTables(*CurrentDocument);
    EXPECT_NE(CurrentDocument->cacheFlags & kDocumentHoldsTables, 0);
    EXPECT_FALSE(DocumentUsesOwnTables(slot_)) << "carried, not composed with";
    ASSERT_EQ(CountNameIndexEntries(d.nameIndex), 1) << "only the document's font that the tables list";
    EXPECT_EQ(LookUpNameIndex(d.nameIndex, "Tester-Roman", false, nullptr), 0);
    ASSERT_EQ(GetHandleSize(d.tracks), kKernTrackRecordSize);
    const KernTrackRecord track = *DerefHandleAs<KernTrackRecord>(d.tracks);
    EXPECT_EQ(track.sizes[0], 12);
    EXPECT_EQ(track.kernTable, 1u) << "the table field names the document's own entry";
    Handle entries = *DocumentKernEntries(slot_);
    ASSERT_EQ(GetHandleSize(entries), static_cast<std::int32_t>(sizeof(KernTableEntry)));
    EXPECT_EQ(BytesOf(DerefHandleAs<KernTableEntry>(entries)[0].table), kern_);

    const DocumentExceptionEntry* entry =
        DerefHandleAs<DocumentExceptionEntry>(CurrentDocument->hyphenationExceptions) + 5;
    ASSERT_NE(+entry->list, kNoHandle);
    EXPECT_NE(+entry->list, exceptions) << "a copy";
    EXPECT_EQ(BytesOf(entry->list), BytesOf(exceptions));
    EXPECT_EQ(+entry->checksum, ComputeExceptionChecksum(DerefHandleAs<const std::uint8_t>(exceptions),
                                                        static_cast<std::size_t>(GetHandleSize(exceptions))));
    EXPECT_EQ(DerefHandleAs<DocumentExceptionEntry>(CurrentDocument->hyphenationExceptions)[4].list + 0, kNoHandle);

    EXPECT_EQ(BytesOf(Table(kLazyFrameSection)), (Bytes{2, 0, 2, 0, 1, 0, 3, 0}));
    Handle elements = Table(kLazyFrameTables);
    ASSERT_EQ(GetHandleSize(elements), 2 * static_cast<std::int32_t>(sizeof(FrameTableEntry)));
    const FrameTableEntry first = DerefHandleAs<FrameTableEntry>(elements)[0];
    const FrameTableEntry second = DerefHandleAs<FrameTableEntry>(elements)[1];
    EXPECT_EQ(+first.frameId, 2 * 256 + 1);
    EXPECT_EQ(BytesOf(first.handle), frame1_);
    EXPECT_EQ(second.frameId, 2 * 256 + 3);
    EXPECT_EQ(BytesOf(second.handle), frame3_);

    // Collected again: the earlier tables go, nothing is doubled.
    ASSERT_EQ(CollectDocumentTables(), 0);
    EXPECT_EQ(GetHandleSize(*DocumentKernEntries(slot_)), static_cast<std::int32_t>(sizeof(KernTableEntry)));
    EXPECT_EQ(GetHandleSize(Table(kLazyFrameTables)), 2 * static_cast<std::int32_t>(sizeof(FrameTableEntry)));
}

TEST_F(PreferenceTables, AMissingFrameElementEndsTheCollectionKeepingWhatWasCollected) {
    RemoveFromPreferences("FRME", 2 * 256 + 3);
    FramedBox(1, 2);
    EXPECT_EQ(CollectDocumentTables(), kErrorResourceMissing);
    EXPECT_EQ(GetHandleSize(*DocumentKernEntries(slot_)), static_cast<std::int32_t>(sizeof(KernTableEntry)))
        << "the kerning collected before stays";
    EXPECT_EQ(GetHandleSize(Table(kLazyFrameTables)), static_cast<std::int32_t>(sizeof(FrameTableEntry)));
}

}  // namespace

namespace {

TEST_F(PreferenceTables, KerningTablesAreAddedReplacedAndRemovedInThePreferencesFile) {
    Handle added = HandleOf(kern_);
    const std::int32_t id = AddKernTable(added, 1);
    ASSERT_GT(id, 0);
    EXPECT_NE(id, 300) << "an id no open file uses";
    EXPECT_EQ(BytesOf(GetKernTable(id)), kern_);
    std::int16_t home = 0;
    GetResourceInfo(GetKernTable(id), &home, nullptr, nullptr);
    EXPECT_EQ(home, id);
    EXPECT_EQ(GetResourceHomeFile(GetKernTable(id)), GetPreferencesFileReference());

    const Bytes other = {0, 0, 1, 0, 1, 0, 'T', 'o', 0xD0, 0xFF};
    ASSERT_EQ(ReplaceKernTable(HandleOf(other), id), 0);
    EXPECT_EQ(BytesOf(GetKernTable(id)), other) << "the same id, the new pairs";
    ASSERT_EQ(ReplaceKernTable(kNoHandle, id), 0);
    EXPECT_EQ(GetKernTable(id), kNoHandle);
    EXPECT_EQ(ReplaceKernTable(kNoHandle, id), kErrorResourceMissing);
    // The table the tracking record names is what the composer gets.
    EXPECT_EQ(BytesOf(GetKernTable(300)), kern_);
}

}  // namespace

// A document carries the kerning and tracking tables it was composed with.
// Kept on opening, they compose its text where the preferences' have
// changed since; given up, the preferences' compose it. What a document
// keeps saves back to the same bytes, and damaged tables from a file give
// way to the preferences'.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "document_folder_fixture.h"
#include "files/document/document_file.h"
#include "files/document/document_header.h"
#include "files/document/document_reading.h"
#include "files/document/document_tables.h"
#include "files/document_opening.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item_list.h"
#include "model/memory_purge.h"
#include "model/preference_records.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "platform/file_manager.h"
#include "platform/font_name_index.h"
#include "platform/resource_manager.h"
#include "program_documents.h"
#include "shell/preferences_file.h"
#include "text/composed_lines.h"
#include "text/current_format.h"
#include "text/font_refresh.h"
#include "text/reflow.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/text_formats.h"
#include "typography/font_info.h"
#include "typography/font_lists.h"
#include "typography/kerning_tables.h"
#include "ui/preferences_store.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr Fixed Pt(double points) { return static_cast<Fixed>(points * 65536.0); }
constexpr std::int16_t kTableId = 300;
const std::string kText = "AVAVAVAV";

Handle HandleOf(const Bytes& bytes) {
    Handle h = kNoHandle;
    EXPECT_EQ(CopyBytesToNewHandle(bytes.data(), &h, static_cast<std::int32_t>(bytes.size())), 0);
    return h;
}
Bytes BytesOf(Handle h) {
    if (h == kNoHandle || GetHandleSize(h) <= 0) return {};
    const auto* p = DerefHandleAs<const std::uint8_t>(h);
    return Bytes(p, p + GetHandleSize(h));
}

// A KERN table of one plain style entry in which "AV" and "VA" kern by the
// stored value (1/4096 em).
Bytes KernPairs(std::uint16_t stored) {
    Bytes out = {0, 0, 0, 0, 2, 0};
    for (auto [first, second] : {std::pair{'A', 'V'}, std::pair{'V', 'A'}}) {
        out.push_back(static_cast<std::uint8_t>(first));
        out.push_back(static_cast<std::uint8_t>(second));
        out.push_back(static_cast<std::uint8_t>(stored));
        out.push_back(static_cast<std::uint8_t>(stored >> 8));
    }
    return out;
}

std::int16_t Damaged;  // the damage alert asked, or 0
std::int16_t NoteDamage(std::int16_t alert) {
    Damaged = alert;
    return 1;
}

class DocumentKerning : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = "/tmp/vennar-kerning-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        setenv("TMPDIR", folder_.c_str(), 1);
        const char* old = getenv("XDG_CONFIG_HOME");
        oldConfig_ = old ? old : "";
        setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
        InitDocumentTable();
        ASSERT_EQ(CreateScratchFiles(), 0);
        ASSERT_TRUE(program_documents::OpenProgramResourcesAndFonts());
        std::uint8_t isNew = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        if (isNew) { ASSERT_EQ(InstallDefaultResources(), 0); }
        ASSERT_TRUE(LoadDefaultDocumentPreferences());
        SetDamageQuestion(NoteDamage);
        Damaged = 0;

        // The font the text is set in is the one the preferences kern.
        const std::int16_t probe = NewTextDocument();
        ASSERT_GE(probe, 0);
        FontNameEntry entry;
        ASSERT_TRUE(
            FindFontEntry(GetInstalledFontNameList(), GetInstalledFontFaceList(), TextFont(probe), &entry, nullptr));
        fontName_ = entry.postScriptName[0] ? entry.postScriptName : entry.familyName;
        CloseDocument(probe);
        SetPreferenceKerning(static_cast<std::uint16_t>(-400), 0);
    }
    void TearDown() override {
        SetDamageQuestion(nullptr);
        DocumentOpenFlags = 0;
        CloseTestDocumentsAndFolder(folder_);
        ForgetPreferenceRecords();
        ClosePreferencesFile(false);
        program_documents::CloseFonts();
        if (oldConfig_.empty()) unsetenv("XDG_CONFIG_HOME");
        else setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    }

    // The preferences' tables: the text's font tracks with the record's
    // carried word and kerns with KERN 300. The font tables are built again,
    // with their checksum, and new documents take it as start-up gives it.
    void SetPreferenceKerning(std::uint16_t stored, std::uint32_t carried) {
        Handle names = NewNameIndex();
        LookUpNameIndex(names, fontName_.c_str(), true, nullptr);
        KernTrackRecord record{};
        record.kernTable = kTableId;
        record.carried2 = carried;
        Put("KTFN", 0, names);
        Put("KTRK", 0, HandleOf(Bytes(reinterpret_cast<const std::uint8_t*>(&record),
                                      reinterpret_cast<const std::uint8_t*>(&record) + sizeof record)));
        Put("KERN", kTableId, HandleOf(KernPairs(stored)));
        FreeFontInfoTables();
        ASSERT_EQ(BuildFontInfoTables(), 0);
        const auto checksum = static_cast<std::int32_t>(GetKerningChecksum());
        SetHeaderLong(*GetDefaultDocumentPreferences(), kKerningStampOffset, checksum);
        ResetTextFontCache();
    }
    static void Put(const char (&type)[5], std::int16_t id, Handle h) {
        const std::int16_t current = GetCurrentResourceFile();
        SetCurrentResourceFile(GetPreferencesFileReference());
        if (Handle old = LoadResourceFromCurrentFile(MakeFourCharCode(type), id); old != kNoHandle) {
            RemoveResource(old);
            FreeHandle(old);
        }
        AddResource(h, MakeFourCharCode(type), id, "");
        EXPECT_EQ(GetResourceError(), kResourceOk) << type << " " << id;
        SetCurrentResourceFile(current);
    }

    // A new document with one text box holding the text, kerned above 4 pt.
    std::int16_t NewTextDocument() {
        const Fixed margins[4] = {Pt(36), Pt(36), Pt(36), Pt(36)};
        const std::int16_t slot =
            program_documents::NewProgramDocument("Untitled", Pt(792), Pt(612), margins, false, 1, Pt(12), false, 1);
        if (slot < 0) return slot;
        SetCurrentDocument(slot);
        DocumentRecord* d = CurrentDocument;
        d->settings.preferenceFlags |= 0x0200;
        d->settings.autoKernAbove = Pt(4);
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[d->settings.masterSpreadCount]);
        auto* box = static_cast<TextBoxRecord*>(AllocItemRecord(kItemTextBox, true));
        box->kind = kItemTextBox;
        box->shape = kShapeRectangle;
        box->geometry.box = {Pt(72), Pt(72), Pt(200), Pt(500)};
        box->itemNumber = ++d->settings.itemCounter;
        RelinkItemAfter(box, spread);
        EXPECT_EQ(CreateBoxStory(box, 0), 0);
        EXPECT_EQ(InsertStoryBytes(box->content, 0, kText.data(), static_cast<std::int32_t>(kText.size())), 0);
        return slot;
    }
    static TextBoxRecord* TextBox(std::int16_t slot) {
        DocumentRecord* d = GetDocumentRecord(slot);
        SpreadRecord* spread = SpreadAt(DerefHandleAs<ItemRef>(d->spreadList)[d->settings.masterSpreadCount]);
        for (ItemRecord* item = ItemAt(spread->next); item; item = ItemAt(item->next))
            if (TextBoxRecord* box = AsTextBox(item); box && DerefStory(box->content)) return box;
        return nullptr;
    }
    static std::int16_t TextFont(std::int16_t slot) {
        CharFormatRecord record{};
        EXPECT_TRUE(GetCharFormatRecord(slot, GetCharRuns(TextBox(slot)->content)[0].format, &record));
        return static_cast<std::int16_t>(record.attributes.font);
    }
    // The width of the text's line, composed anew with the tables that serve.
    static Fixed Width(std::int16_t slot) {
        SetCurrentDocument(slot);
        ResetTextFontCache();
        ResetCurrentFormats();
        for (std::int32_t i = 0; i < CountSpreadListEntries(); i++)
            if (SpreadRecord* spread = GetSpreadListEntry(i)) InvalidateStoriesForFonts(spread, true);
        ReflowChangedText(0);
        const LineRecord* lines = GetBoxLines(TextBox(slot));
        return lines ? lines[0].right - lines[0].left : 0;
    }
    static std::uint32_t Stamp(std::int16_t slot) {
        return static_cast<std::uint32_t>(HeaderLong(GetDocumentRecord(slot)->settings, kKerningStampOffset));
    }

    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    std::int16_t Save(std::int16_t slot, const std::string& name) {
        const std::string path = Path(name);
        DeleteFileByName(0, kRootDirectoryId, path.c_str());
        EXPECT_EQ(CreateEmptyFile(0, kRootDirectoryId, path.c_str(), 0, 0), 0);
        std::int16_t ref = 0;
        EXPECT_EQ(OpenFileReference(0, kRootDirectoryId, path.c_str(), kPermissionReadWrite, &ref), 0);
        const std::int16_t error = WriteDocumentFile(slot, ref);
        CloseFileReference(ref);
        return error;
    }
    // Opened keeping the document's own settings or taking the preferences';
    // the slot, or -1.
    std::int16_t Open(const std::string& name, bool keep) {
        DocumentOpenFlags = keep ? 0x18 : 0x08;
        const std::int16_t error = DocumentOpen(Path(name).c_str(), 0, 0, MakeFourCharCode("ZVD\0"));
        DocumentOpenFlags = 0;
        EXPECT_EQ(error, 0) << name;
        return error == 0 ? CurrentDocumentSlot : -1;
    }
    Bytes FileBytes(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    static void CloseDocument(std::int16_t slot) {
        DocumentRecord* d = GetDocumentRecord(slot);
        const std::int16_t file = static_cast<std::int16_t>(d->documentFileRef);
        SetCurrentDocument(slot);
        DisposeDocument(d);
        if (file) CloseFileReference(file);
        ReleaseDocumentBlockState(slot);
    }

    // A document composed with the preferences' -400 and saved; the
    // preferences then kern the pairs by -100 only. Its width as saved.
    Fixed SavedWithOldPreferences(const std::string& name) {
        const std::int16_t slot = NewTextDocument();
        EXPECT_GE(slot, 0);
        const Fixed width = Width(slot);
        EXPECT_EQ(Save(slot, name), 0);
        // The copies it carried into the file are not kept in memory.
        DocumentRecord* d = GetDocumentRecord(slot);
        EXPECT_EQ(d->cacheFlags & kDocumentHoldsTables, 0);
        EXPECT_EQ(DocumentTables(*d).entries, kNoHandle);
        EXPECT_EQ(d->hyphenationExceptions, kNoHandle);
        SetPreferenceKerning(static_cast<std::uint16_t>(-100), 1);
        return width;
    }

    std::string folder_, oldConfig_, fontName_;
};

TEST_F(DocumentKerning, KeptTablesComposeAsSavedAndThePreferencesServeWhenTaken) {
    const Fixed saved = SavedWithOldPreferences("a.zvd");
    const std::uint32_t savedStamp = Stamp(CurrentDocumentSlot);
    const std::int16_t fresh = NewTextDocument();
    const Fixed preferences = Width(fresh);
    // Seven pairs kerned by 300/4096 em less at 12 pt.
    EXPECT_NEAR(preferences - saved, Pt(7 * 300 * 12 / 4096.0), 7 * 2);

    const std::int16_t kept = Open("a.zvd", true);
    ASSERT_GE(kept, 0);
    EXPECT_TRUE(DocumentUsesOwnTables(kept));
    EXPECT_EQ(Stamp(kept), savedStamp);
    EXPECT_EQ(Width(kept), saved) << "the document's own pairs";
    EXPECT_EQ(Damaged, 0);

    std::filesystem::copy_file(Path("a.zvd"), Path("a copy.zvd"));
    const std::int16_t taken = Open("a copy.zvd", false);
    ASSERT_GE(taken, 0);
    EXPECT_FALSE(DocumentUsesOwnTables(taken));
    EXPECT_EQ(Stamp(taken), GetKerningChecksum());
    EXPECT_EQ(Width(taken), preferences) << "the preferences' pairs";
    EXPECT_EQ(Width(kept), saved) << "each document with its own";
}

// A pair value stored as a magnitude with a minus sign kerns as the same
// negative number does.
TEST_F(DocumentKerning, APairStoredAsAMinusMagnitudeKernsAsItsNegative) {
    const Fixed twosComplement = Width(NewTextDocument());
    SetPreferenceKerning(0x8000 | 400, 0);
    EXPECT_EQ(Width(NewTextDocument()), twosComplement);
}

// A kept document, composed (its table in use) and saved, saves again to
// the same bytes, and its tables are those it was first saved with.
TEST_F(DocumentKerning, KeptTablesSaveBackToTheSameBytes) {
    SavedWithOldPreferences("a.zvd");
    const std::int16_t first = Open("a.zvd", true);
    ASSERT_GE(first, 0);
    const DocumentKerningTables read = DocumentTables(*GetDocumentRecord(first));
    const Bytes names = BytesOf(read.nameIndex), tracks = BytesOf(read.tracks);
    ASSERT_EQ(GetHandleSize(read.entries), static_cast<std::int32_t>(sizeof(KernTableEntry)));
    const Bytes table = BytesOf(DerefHandleAs<KernTableEntry>(read.entries)[0].table);
    EXPECT_EQ(table, KernPairs(static_cast<std::uint16_t>(-400)));
    Width(first);
    ASSERT_EQ(Save(first, "b.zvd"), 0);
    const std::int16_t second = Open("b.zvd", true);
    ASSERT_GE(second, 0);
    const DocumentKerningTables again = DocumentTables(*GetDocumentRecord(second));
    EXPECT_EQ(BytesOf(again.nameIndex), names);
    EXPECT_EQ(BytesOf(again.tracks), tracks);
    ASSERT_EQ(GetHandleSize(again.entries), static_cast<std::int32_t>(sizeof(KernTableEntry)));
    EXPECT_EQ(BytesOf(DerefHandleAs<KernTableEntry>(again.entries)[0].table), table);
    ASSERT_EQ(Save(second, "c.zvd"), 0);
    EXPECT_TRUE(FileBytes("b.zvd") == FileBytes("c.zvd"));
    EXPECT_TRUE(FileBytes("a.zvd") == FileBytes("b.zvd")) << "carried or kept, the same tables";
}

// Tables from a file that do not hold together are refused: the document
// is repaired (alert 519, asked to save on closing), takes a copy of the
// preferences' tables for its fonts and their stamp, and its text is
// composed with them.
TEST_F(DocumentKerning, DamagedTablesFromAFileGiveWayToThePreferences) {
    SavedWithOldPreferences("a.zvd");
    const Fixed preferences = Width(NewTextDocument());
    struct Case {
        const char* name;
        void (*damage)(DocumentKerningTables&);
    };
    const Case cases[] = {
        {"the name index cut short",
         [](DocumentKerningTables& d) { ResizeHandle(d.nameIndex, GetHandleSize(d.nameIndex) - 1); }},
        {"no tracking record for the name", [](DocumentKerningTables& d) { ResizeHandle(d.tracks, 0); }},
        {"a record naming a table the document lacks",
         [](DocumentKerningTables& d) { DerefHandleAs<KernTrackRecord>(d.tracks)->kernTable = 7; }},
        {"pairs running past the table's end",
         [](DocumentKerningTables& d) {
             const Handle table = DerefHandleAs<KernTableEntry>(d.entries)[0].table;
             DerefHandleAs<std::uint8_t>(table)[4] = 9;
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int16_t kept = Open("a.zvd", true);
        ASSERT_GE(kept, 0);
        DocumentKerningTables d = DocumentTables(*GetDocumentRecord(kept));
        c.damage(d);
        const std::string name = "damaged" + std::to_string(n++) + ".zvd";
        ASSERT_EQ(Save(kept, name), 0);
        Damaged = 0;
        const std::int16_t reread = Open(name, true);
        ASSERT_GE(reread, 0);
        EXPECT_EQ(Damaged, kAlertDocumentNeedsRepair);
        EXPECT_EQ(GetDocumentRecord(reread)->changeFlags & kChangedPrompt, kChangedPrompt);
        EXPECT_EQ(Stamp(reread), GetKerningChecksum());
        EXPECT_TRUE(DocumentUsesOwnTables(reread)) << "its exceptions and frames stay its own";
        EXPECT_EQ(Width(reread), preferences);
        CloseDocument(reread);
        CloseDocument(kept);
    }
}

}  // namespace

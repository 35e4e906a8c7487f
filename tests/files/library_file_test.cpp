// Library files: a new library is a 768-byte file before its first save,
// entries read back equal, "MM" files and foreign kinds are refused, the
// writability test never touches an existing file, previews are checked
// against their block, unused style sheets go with their numbers kept
// right, and the list of open libraries survives being cut short.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <utility>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document_folder_fixture.h"
#include "files/document/document_header.h"
#include "files/document_saving.h"
#include "files/document/document_file.h"
#include "files/library/library_file.h"
#include "files/library/library_labels.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/item.h"
#include "model/item_list.h"
#include "model/page_operations.h"
#include "model/scratch_file.h"
#include "model/spread.h"
#include "model/text_records.h"
#include "platform/file_manager.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "ui/preferences_store.h"
#include "program_documents.h"
#include "text/style_records.h"
#include "ui/alert_answers.h"
#include "typography/list_definitions.h"
#include "typography/style_tables.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Handle HandleOf(const Bytes& bytes) {
    const Handle handle = AllocateHandle(static_cast<std::int32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(DerefHandle(handle), bytes.data(), bytes.size());
    return handle;
}
Handle HandleOf(const std::string& text) { return HandleOf(Bytes(text.begin(), text.end() + 1)); }
Bytes HandleBytes(Handle handle) {
    if (handle == kNoHandle) return {};
    const auto* p = DerefHandleAs<std::uint8_t>(handle);
    return Bytes(p, p + GetHandleSize(handle));
}

void Put32(Bytes& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }
void Put16(Bytes& b, std::size_t at, std::int16_t v) { std::memcpy(b.data() + at, &v, 2); }

// A bottom-up DIB of the given size and depth, its rows grey; with a "BM"
// file header when asked.
Bytes Dib(std::int32_t width, std::int32_t height, std::int16_t depth, bool fileHeader = false) {
    const std::int32_t colours = depth <= 8 ? 1 << depth : 0;
    const std::int32_t rowBytes = (width * depth + 31) / 32 * 4;
    Bytes info(40 + colours * 4 + rowBytes * height, 0x80);
    Put32(info, 0, 40);
    Put32(info, 4, width);
    Put32(info, 8, height);
    Put16(info, 12, 1);
    Put16(info, 14, depth);
    Put32(info, 16, 0);
    if (!fileHeader) return info;
    Bytes file(14, 0);
    file[0] = 'B';
    file[1] = 'M';
    file.insert(file.end(), info.begin(), info.end());
    return file;
}

struct Opened {
    std::int16_t slot;
    std::string title;
};
std::vector<Opened> gPalettes;
bool RecordPalette(std::int16_t slot, const char* title) {
    gPalettes.push_back({slot, title});
    return true;
}

std::vector<std::int16_t> gAlerts;
std::int16_t RecordAlert(const AlertQuestion& question) {
    gAlerts.push_back(question.code);
    return 1;
}

std::int16_t gWrites = 0;
std::string gWatched;
Bytes gAtWrite;
std::int16_t FailingWriter(std::int16_t, std::int16_t) {
    gWrites++;
    gAtWrite = FileBytes(gWatched);
    return kErrorDiskFull;
}

class LibraryFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = "/tmp/vennar-library-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        setenv("TMPDIR", folder_.c_str(), 1);
        InitDocumentTable();
        ASSERT_EQ(CreateScratchFiles(), 0);
        ASSERT_TRUE(program_documents::OpenProgramResourcesAndFonts());
        gPalettes.clear();
        gAlerts.clear();
        previousAlerts_ = SetAlertAnswerHook(RecordAlert);
        LibraryWindowHooks hooks;
        hooks.openPalette = RecordPalette;
        SetLibraryWindowHooks(hooks);
    }
    void TearDown() override {
        SetLibraryWindowHooks({});
        SetAlertAnswerHook(previousAlerts_);
        SetDocumentFileWriter(nullptr);
        for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) MarkLibrarySlot(slot, 0);
        CloseTestDocumentsAndFolder(folder_);
        program_documents::CloseFonts();
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

    // A new library with one plain box per entry, each given the preview,
    // label and label word.
    struct Entry {
        Bytes preview;
        std::string label;
        std::uint16_t labelWord;
    };
    std::int16_t MakeLibrary(const std::string& path, const std::vector<Entry>& entries) {
        EXPECT_EQ(CreateLibraryAtPath(path), 0);
        EXPECT_FALSE(gPalettes.empty());
        const std::int16_t slot = gPalettes.back().slot;
        SetCurrentDocument(slot);
        for (std::size_t e = 0; e < entries.size(); e++) {
            EXPECT_TRUE(InsertEmptySpreads(static_cast<std::int16_t>(e), 1));
            const std::int16_t n = static_cast<std::int16_t>(e + 1);
            SpreadRecord* spread = GetLibraryEntrySpread(n);
            ItemRecord* item = AllocItemRecord(kItemPlain, true);
            item->kind = kItemPlain;
            item->shape = kShapeRectangle;
            item->geometry.box = {Pt(0), Pt(0), Pt(20 + e), Pt(30)};
            item->itemNumber = ++CurrentDocument->settings.itemCounter;
            RelinkItemAfter(item, spread);
            LibraryEntryRecord* record = EnsureLibraryEntryRecord(n);
            EXPECT_NE(record, nullptr);
            EXPECT_EQ(record->labelWord, 0x344);
            record->preview = entries[e].preview.empty() ? kNoHandle : HandleOf(entries[e].preview);
            record->label = entries[e].label.empty() ? kNoHandle : HandleOf(entries[e].label);
            record->labelWord = entries[e].labelWord;
        }
        MarkDocumentModified();
        return slot;
    }
    static Fixed Pt(std::int32_t points) { return points << 16; }

    std::int16_t Reopen(const std::string& path) {
        FileDialogReply reply{};
        reply.good = 1;
        reply.fileType = kLibraryFileType;
        std::snprintf(reply.path, sizeof reply.path, "%s", path.c_str());
        gPalettes.clear();
        return OpenLibrary(&reply);
    }

    std::string folder_;
    AlertAnswerHook previousAlerts_ = nullptr;
};

TEST_F(LibraryFileTest, ANewLibraryIsThreeEmptyBlocksUntilItsFirstSaveAndGoesWhenThatFails) {
    const std::string path = Path("fresh.zvl");
    gWatched = path;
    gWrites = 0;
    SetDocumentFileWriter(FailingWriter);
    EXPECT_NE(CreateLibraryAtPath(path), 0);
    SetDocumentFileWriter(nullptr);
    EXPECT_EQ(gAlerts, std::vector<std::int16_t>{kErrorDiskFull});
    ASSERT_EQ(gWrites, 1);
    ASSERT_EQ(gAtWrite.size(), 768u);
    EXPECT_EQ(Bytes(gAtWrite.end() - 4, gAtWrite.end()), Bytes(4, 0));
    EXPECT_FALSE(fs::exists(path)) << "a failed first save removes the file";
    EXPECT_TRUE(gPalettes.empty());
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) EXPECT_FALSE(IsDocumentSlotInUse(slot)) << slot;
}

// The sized file is the library's own file from the start: the first save
// finds it as the document's file, and afterwards the library keeps a file
// of that path open.
std::string gFileAtWrite;
std::int16_t WatchingWriter(std::int16_t slot, std::int16_t fileRef) {
    gFileAtWrite.clear();
    const std::int16_t own = static_cast<std::int16_t>(GetDocumentRecord(slot)->documentFileRef);
    if (own != 0 && own != fileRef) GetFileReferencePath(own, gFileAtWrite);
    SetDocumentFileWriter(nullptr);
    return WriteDocumentFile(slot, fileRef);
}

TEST_F(LibraryFileTest, ANewLibraryKeepsItsFileOpenAsTheDocumentsFile) {
    const std::string path = Path("held.zvl");
    SetDocumentFileWriter(WatchingWriter);
    ASSERT_EQ(CreateLibraryAtPath(path), 0);
    EXPECT_EQ(fs::weakly_canonical(gFileAtWrite), fs::weakly_canonical(path));
    const std::int16_t slot = gPalettes.back().slot;
    const std::int16_t own = static_cast<std::int16_t>(GetDocumentRecord(slot)->documentFileRef);
    ASSERT_NE(own, 0);
    EXPECT_TRUE(IsFileReferenceOpen(own, nullptr));
    std::string held;
    ASSERT_EQ(GetFileReferencePath(own, held), 0);
    EXPECT_EQ(fs::weakly_canonical(held), fs::weakly_canonical(path));
    ASSERT_TRUE(CloseLibrary(slot));
}

TEST_F(LibraryFileTest, EntriesReadBackEqualAndTheFileIsALittleEndianLibrary) {
    const std::string path = Path("shapes.zvl");
    const std::vector<Entry> entries = {
        {Dib(72, 72, 8, true), "Rules", static_cast<std::uint16_t>(210 << 2 | 2)},
        {Dib(30, 40, 24), "", 0x344},
        {{}, "R&D", static_cast<std::uint16_t>(211 << 2)},
    };
    const std::int16_t slot = MakeLibrary(path, entries);
    EXPECT_EQ(gPalettes.back().title, path);
    EXPECT_TRUE(IsLibrarySlot(slot));
    SetHeaderWord(GetDocumentRecord(slot)->settings, 264,
                  static_cast<std::uint16_t>(HeaderWord(GetDocumentRecord(slot)->settings, 264) | 0x000C));
    ASSERT_TRUE(SaveLibrary(slot));
    EXPECT_EQ(GetDocumentRecord(slot)->changeFlags, 0);
    const Bytes file = FileBytes(path);
    ASSERT_GE(file.size(), 20u);
    EXPECT_EQ(file[2], 'I');
    EXPECT_EQ(file[3], 'I');
    EXPECT_EQ(std::string(file.begin() + 4, file.begin() + 8), "VPR3");
    ASSERT_TRUE(CloseLibrary(slot));
    EXPECT_FALSE(IsDocumentSlotInUse(slot));

    ASSERT_EQ(Reopen(path), 0);
    ASSERT_EQ(gPalettes.size(), 1u);
    const std::int16_t again = gPalettes[0].slot;
    EXPECT_TRUE(IsLibrarySlot(again));
    SetCurrentDocument(again);
    EXPECT_EQ(HeaderWord(CurrentDocument->settings, 264) & 0x000C, 0) << "no window placement is kept";
    ASSERT_EQ(CountLibraryEntries(), 3);
    for (std::int16_t n = 1; n <= 3; n++) {
        const LibraryEntryRecord* record = GetLibraryEntryRecord(n);
        ASSERT_NE(record, nullptr) << n;
        EXPECT_EQ(HandleBytes(record->preview), entries[n - 1].preview) << n;
        const Bytes label = HandleBytes(record->label);
        EXPECT_EQ(label.empty() ? std::string() : std::string(reinterpret_cast<const char*>(label.data())),
                  entries[n - 1].label)
            << n;
        EXPECT_EQ(record->labelWord, entries[n - 1].labelWord) << n;
        const ItemRecord* item = GetLibraryEntryItem(n);
        ASSERT_NE(item, nullptr) << n;
        EXPECT_EQ(item->geometry.box.bottom, Pt(20 + n - 1)) << n;
    }
    EXPECT_EQ(LibraryCellSize(1000), 72);
}

// A library is rewritten in place each time it is saved: opened, changed
// and saved again, and again, it still reads back whole.
TEST_F(LibraryFileTest, ALibrarySavedAgainAfterReopeningReadsBack) {
    const std::string path = Path("again.zvl");
    const std::int16_t first = MakeLibrary(path, {{Dib(72, 72, 8, true), "Rules", 210 << 2}, {{}, "", 0x344}});
    const Fixed spreadWidth = CurrentDocument->settings.spreadWidth;
    ASSERT_TRUE(SaveLibrary(first));
    ASSERT_TRUE(CloseLibrary(first));
    for (int round = 0; round < 3; round++) {
        ASSERT_EQ(Reopen(path), 0) << round;
        const std::int16_t slot = gPalettes[0].slot;
        SetCurrentDocument(slot);
        ASSERT_EQ(CountLibraryEntries(), 2) << round;
        EXPECT_EQ(GetEntryLabel(slot, 1), "Rules") << round;
        EXPECT_EQ(CurrentDocument->settings.spreadWidth, spreadWidth) << round;
        MarkDocumentModified();
        ASSERT_TRUE(SaveLibrary(slot)) << round;
        ASSERT_TRUE(CloseLibrary(slot)) << round;
    }
}

TEST_F(LibraryFileTest, OtherByteOrdersAndKindsAreRefusedWithoutAPalette) {
    const std::string path = Path("mm.zvl");
    const std::int16_t slot = MakeLibrary(path, {{Dib(8, 8, 1), "", 0x344}});
    ASSERT_TRUE(CloseLibrary(slot));
    Bytes file = FileBytes(path);
    // The other byte order: the mark and the version pair as that order stores them.
    file[2] = file[3] = 'M';
    std::swap(file[8], file[9]);
    std::swap(file[10], file[11]);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    EXPECT_EQ(Reopen(path), 89);
    EXPECT_EQ(gAlerts, std::vector<std::int16_t>{89});
    EXPECT_TRUE(gPalettes.empty());
    for (std::int16_t s = 0; s < kClipboardDocumentSlot; s++) EXPECT_FALSE(IsDocumentSlotInUse(s)) << s;

    FileDialogReply reply{};
    reply.good = 1;
    reply.fileType = MakeFourCharCode("ZVD\0");
    std::snprintf(reply.path, sizeof reply.path, "%s", path.c_str());
    EXPECT_EQ(OpenLibrary(&reply), 9);
    EXPECT_TRUE(gPalettes.empty());
}

// With every slot taken, a file of another kind is still answered as not
// a library.
TEST_F(LibraryFileTest, AFileOfAnotherKindIsNotALibraryEvenWithEverySlotTaken) {
    for (std::int16_t s = 0; s < kClipboardDocumentSlot; s++)
        ASSERT_EQ(CreateHiddenDocumentWindow(s, ("doc" + std::to_string(s)).c_str()), 0) << s;
    FileDialogReply reply{};
    reply.good = 1;
    reply.fileType = MakeFourCharCode("ZVD\0");
    std::snprintf(reply.path, sizeof reply.path, "%s", Path("other.zvd").c_str());
    EXPECT_EQ(OpenLibrary(&reply), 9);
    reply.fileType = kLibraryFileType;
    EXPECT_EQ(OpenLibrary(&reply), 95);
    EXPECT_EQ(gAlerts, (std::vector<std::int16_t>{9, 95}));
    for (std::int16_t s = 0; s < kClipboardDocumentSlot; s++) DisposeDocument(GetDocumentRecord(s));
}

// A library is no document window: neither opening nor closing one
// changes the count of open document windows.
TEST_F(LibraryFileTest, LibrariesLeaveTheCountOfDocumentWindowsAsItWas) {
    ASSERT_EQ(CreateHiddenDocumentWindow(0, "page"), 0);
    const std::int32_t windows = OpenDocumentWindowCount;
    const std::int16_t slot = MakeLibrary(Path("count.zvl"), {{Dib(8, 8, 8), "", 0x344}});
    EXPECT_EQ(OpenDocumentWindowCount, windows);
    ASSERT_TRUE(CloseLibrary(slot));
    EXPECT_EQ(OpenDocumentWindowCount, windows) << "closed";
    ASSERT_EQ(Reopen(Path("count.zvl")), 0);
    EXPECT_EQ(OpenDocumentWindowCount, windows);
    ASSERT_TRUE(CloseLibrary(gPalettes.back().slot));
    EXPECT_EQ(OpenDocumentWindowCount, windows) << "closed after reopening";
    DisposeDocument(GetDocumentRecord(0));
}

bool NoPalette(std::int16_t, const char*) { return false; }

// A library whose palette cannot be made is closed again: no slot stays
// taken by a library nobody can see or close.
TEST_F(LibraryFileTest, ALibraryWithoutItsPaletteLeavesNoSlot) {
    const std::string path = Path("unseen.zvl");
    const std::int16_t slot = MakeLibrary(path, {{Dib(8, 8, 8), "", 0x344}});
    ASSERT_TRUE(CloseLibrary(slot));
    LibraryWindowHooks hooks;
    hooks.openPalette = NoPalette;
    SetLibraryWindowHooks(hooks);
    gAlerts.clear();
    EXPECT_NE(Reopen(path), 0);
    EXPECT_NE(CreateLibraryAtPath(Path("new.zvl")), 0);
    EXPECT_EQ(gAlerts.size(), 2u);
    for (std::int16_t s = 0; s < kClipboardDocumentSlot; s++) EXPECT_FALSE(IsDocumentSlotInUse(s)) << s;
    EXPECT_TRUE(fs::exists(path)) << "the library's file is kept";
}

TEST_F(LibraryFileTest, TheWritabilityTestUsesAFileOfItsOwn) {
    EXPECT_EQ(LibraryTestFileName("/a/book.zvl"), "/a/book.zv~");
    EXPECT_EQ(LibraryTestFileName("/a/book."), "/a/book.~");

    const std::string path = Path("book.zvl"), taken = Path("book.zv~");
    std::ofstream(path) << "library";
    std::ofstream(taken) << "someone's file";
    std::int16_t error = 1;
    EXPECT_TRUE(IsLibraryPathWritable(path, &error));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(FileBytes(taken), Bytes({'s', 'o', 'm', 'e', 'o', 'n', 'e', '\'', 's', ' ', 'f', 'i', 'l', 'e'}))
        << "an existing file of the test name is left as it was";
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), {}), 2) << "no test file is left behind";

    ASSERT_EQ(SetFileLock(0, kRootDirectoryId, path.c_str()), 0);
    EXPECT_FALSE(IsLibraryPathWritable(path, &error));
    EXPECT_EQ(error, -54);
    ResetFileLock(0, kRootDirectoryId, path.c_str());

    // A folder that takes no new file, for every user.
    if (fs::exists("/proc/sys/kernel/hostname")) {
        EXPECT_FALSE(IsLibraryPathWritable("/proc/sys/kernel/hostname", &error));
        EXPECT_EQ(error, -61);
    }
}

TEST_F(LibraryFileTest, ALibraryMadeReadOnlyClosesUnsaved) {
    const std::string path = Path("locked.zvl");
    const std::int16_t slot = MakeLibrary(path, {{Dib(8, 8, 4), "", 0x344}});
    const Bytes before = FileBytes(path);
    ASSERT_EQ(SetFileLock(0, kRootDirectoryId, path.c_str()), 0);
    EXPECT_TRUE(IsLibraryReadOnly(slot, false));
    EXPECT_TRUE(CloseLibrary(slot));
    EXPECT_FALSE(IsDocumentSlotInUse(slot));
    EXPECT_EQ(FileBytes(path), before);
    ResetFileLock(0, kRootDirectoryId, path.c_str());
}

TEST_F(LibraryFileTest, PreviewsAreCheckedAgainstTheirBlock) {
    auto withHeader = [](Bytes b, std::size_t at, std::int32_t v) {
        Put32(b, at, v);
        return b;
    };
    auto depth = [](Bytes b, std::int16_t d) {
        Put16(b, 14, d);
        return b;
    };
    const Bytes good = Dib(10, 6, 8);
    struct Case {
        const char* name;
        Bytes data;
        bool sound;
    } cases[] = {
        {"8-bit", good, true},
        {"with file header", Dib(10, 6, 4, true), true},
        {"24-bit", Dib(3, 3, 24), true},
        {"short header", Bytes(good.begin(), good.begin() + 30), false},
        {"header size past the block", withHeader(good, 0, 100000), false},
        {"huge width", withHeader(good, 4, 0x7FFFFFFF), false},
        {"huge height", withHeader(good, 8, 0x40000000), false},
        {"negative height", withHeader(good, 8, -6), false},
        {"depth 3", depth(good, 3), false},
        {"compressed", withHeader(good, 16, 1), false},
        {"rows cut short", Bytes(good.begin(), good.end() - 1), false},
        {"file header only", Bytes{'B', 'M', 0, 0}, false},
    };
    for (const Case& c : cases) {
        LibraryPreview preview;
        EXPECT_EQ(ReadLibraryPreview(c.data.data(), static_cast<std::int32_t>(c.data.size()), &preview), c.sound)
            << c.name;
    }
    LibraryPreview preview;
    ASSERT_TRUE(ReadLibraryPreview(good.data(), static_cast<std::int32_t>(good.size()), &preview));
    EXPECT_EQ(preview.rowBytes, 12);
    EXPECT_EQ(preview.rowsOffset, 40 + 256 * 4);
}

TEST_F(LibraryFileTest, TheCellSizeIsTheFirstPreviewsHeightWhenItIsSoundAndFits) {
    struct Case {
        const char* name;
        Bytes first;
        std::int16_t cell;
    } cases[] = {
        {"a 40-pixel preview", Dib(40, 40, 8), 40},
        {"no preview", {}, 72},
        {"depth 3", [] { Bytes b = Dib(40, 40, 8); Put16(b, 14, 3); return b; }(), 72},
        {"taller than the screen", Dib(10, 900, 1), 72},
    };
    for (const Case& c : cases) {
        const std::int16_t slot = MakeLibrary(Path("cell.zvl"), {{c.first, "", 0x344}, {Dib(50, 50, 8), "", 0x344}});
        SetCurrentDocument(slot);
        EXPECT_EQ(LibraryCellSize(800), c.cell) << c.name;
        EXPECT_TRUE(CloseLibrary(slot));
    }
}

TEST_F(LibraryFileTest, UnusedStyleSheetsGoAndTheRestKeepTheirReferences) {
    const std::int16_t slot = MakeLibrary(Path("styles.zvl"), {});
    SetCurrentDocument(slot);
    DocumentRecord* d = CurrentDocument;
    // 1 Normal (unused, kept), 2 unused, 3 based on 4 and used, 4 used only
    // as a base, 5 unused, 6 used with next style 3.
    std::vector<ParaStyleRecord> styles(6);
    std::memset(styles.data(), 0, styles.size() * sizeof(ParaStyleRecord));
    for (int i = 0; i < 6; i++) std::snprintf(styles[i].header.name, kStyleNameBytes, "S%d", i + 1);
    styles[2].header.basedOn = 4;
    styles[5].header.nextStyle = 3;
    styles[5].header.basedOn = 1;
    styles[1].tabs = AllocateHandle(8);
    if (d->paragraphStyles != kNoHandle) DisposeParaStyleList(d->paragraphStyles);
    d->paragraphStyles = AllocateHandle(6 * kParaStyleBytes);
    std::memcpy(DerefHandle(d->paragraphStyles), styles.data(), 6 * kParaStyleBytes);
    // The formats in use name styles 3 and 6.
    if (d->paraFormatPool != kNoHandle) FreeHandle(d->paraFormatPool);
    d->paraFormatPool = AllocateHandle(2 * sizeof(ParaFormatRecord));
    ParaFormatRecord* pool = DerefHandleAs<ParaFormatRecord>(d->paraFormatPool);
    std::memset(pool, 0, 2 * sizeof(ParaFormatRecord));
    pool[0] = {1, 3, 0, {}};
    pool[1] = {1, 6, 0, {}};

    RemoveUnusedLibraryStyles();

    ASSERT_EQ(GetHandleSize(d->paragraphStyles), 4 * kParaStyleBytes);
    const auto* kept = DerefHandleAs<ParaStyleRecord>(d->paragraphStyles);
    EXPECT_STREQ(kept[0].header.name, "S1");
    EXPECT_STREQ(kept[1].header.name, "S3");
    EXPECT_STREQ(kept[2].header.name, "S4");
    EXPECT_STREQ(kept[3].header.name, "S6");
    EXPECT_EQ(kept[1].header.basedOn, 3) << "S3 is still based on S4";
    EXPECT_EQ(kept[3].header.nextStyle, 2) << "S6 is still followed by S3";
    EXPECT_EQ(kept[3].header.basedOn, 1);
    pool = DerefHandleAs<ParaFormatRecord>(d->paraFormatPool);
    EXPECT_EQ(pool[0].styleSheet, 2);
    EXPECT_EQ(pool[1].styleSheet, 4);
}

// A list names paragraph style sheets by number: when a lower one goes,
// the list still names the same style sheets.
TEST_F(LibraryFileTest, ListsKeepNamingTheirStyleSheetsWhenUnusedOnesGo) {
    const std::int16_t slot = MakeLibrary(Path("lists.zvl"), {});
    SetCurrentDocument(slot);
    DocumentRecord* d = CurrentDocument;
    // 1 Normal, 2 unused, 3 a list's entry, 4 the list's "format as".
    std::vector<ParaStyleRecord> styles(4);
    std::memset(styles.data(), 0, styles.size() * sizeof(ParaStyleRecord));
    for (int i = 0; i < 4; i++) std::snprintf(styles[i].header.name, kStyleNameBytes, "S%d", i + 1);
    if (d->paragraphStyles != kNoHandle) DisposeParaStyleList(d->paragraphStyles);
    d->paragraphStyles = AllocateHandle(4 * kParaStyleBytes);
    std::memcpy(DerefHandle(d->paragraphStyles), styles.data(), 4 * kParaStyleBytes);
    if (d->paraFormatPool != kNoHandle) FreeHandle(d->paraFormatPool);
    d->paraFormatPool = AllocateHandle(0);
    ListDefinition list{};
    std::snprintf(list.name, sizeof list.name, "Contents");
    for (ListEntry& entry : list.entries) entry.style = -1;
    list.entries[0] = {3, 0, 0, 0, 4};
    if (d->listStyles != kNoHandle) FreeHandle(d->listStyles);
    d->listStyles = AllocateHandle(kListDefinitionSize);
    std::memcpy(DerefHandle(d->listStyles), &list, kListDefinitionSize);

    RemoveUnusedLibraryStyles();

    ASSERT_EQ(GetHandleSize(d->paragraphStyles), 3 * kParaStyleBytes);
    const auto* kept = DerefHandleAs<ParaStyleRecord>(d->paragraphStyles);
    const ListEntry& entry = DerefHandleAs<ListDefinition>(d->listStyles)->entries[0];
    ASSERT_TRUE(entry.style >= 1 && entry.style <= 3) << entry.style;
    EXPECT_STREQ(kept[entry.style - 1].header.name, "S3");
    ASSERT_TRUE(entry.formatAs >= 1 && entry.formatAs <= 3) << entry.formatAs;
    EXPECT_STREQ(kept[entry.formatAs - 1].header.name, "S4");
}

TEST_F(LibraryFileTest, TheLibraryListReadsBackAndSkipsARecordCutShort) {
    const std::vector<LibraryListRecord> records = {{0, 2, "/home/a/one.zvl"}, {3, 77, "/b/two.zvl"}};
    const Bytes bytes = EncodeLibraryList(records);
    // 14 + ((name length + 2) rounded down to even) per record.
    EXPECT_EQ(bytes.size(), 14u + 16 + 14 + 12);
    const auto back = DecodeLibraryList(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].name, "/b/two.zvl");
    EXPECT_EQ(back[1].folderRef, 3);
    EXPECT_EQ(back[1].directoryId, 77);
    for (std::size_t cut = 0; cut < bytes.size(); cut++) {
        const auto part = DecodeLibraryList(bytes.data(), static_cast<std::int32_t>(cut));
        // A record counts once its name and NUL are there.
        const std::size_t whole = cut >= 30 + 14 + 11 ? 2 : cut >= 14 + 16 ? 1 : 0;
        EXPECT_EQ(part.size(), whole) << cut;
        for (std::size_t i = 0; i < part.size(); i++) EXPECT_EQ(part[i].name, records[i].name) << cut;
    }
}

// The list in a preferences file of the test's own: libraries open at quit
// open again at the next start, a list cut mid-record loses only that
// record, and no open library means no list.
TEST_F(LibraryFileTest, OpenLibrariesAreListedAtQuitAndReopenedAtStart) {
    const std::string preferences = Path("Vennar Preferences");
    ASSERT_EQ(CreateResourceFileByName(preferences.c_str()), kResourceOk);
    std::int16_t reference = 0;
    ASSERT_EQ(OpenResourceFileWithRef(0, 0, preferences.c_str(), kPermissionReadWrite, &reference), kResourceOk);
    GetPreferencesFileState().reference = reference;
    const std::int16_t first = MakeLibrary(Path("one.zvl"), {{Dib(8, 8, 8), "", 0x344}});
    const std::int16_t second = MakeLibrary(Path("two.zvl"), {});
    SaveOpenLibraryList();
    ASSERT_TRUE(CloseLibrary(first));
    ASSERT_TRUE(CloseLibrary(second));

    gPalettes.clear();
    ReopenLibraries();
    ASSERT_EQ(gPalettes.size(), 2u);
    EXPECT_EQ(gPalettes[0].title, Path("two.zvl")) << "the highest slot first";
    EXPECT_EQ(gPalettes[1].title, Path("one.zvl"));
    // Once open, a library is not opened twice.
    gPalettes.clear();
    ReopenLibraries();
    EXPECT_TRUE(gPalettes.empty());
    for (std::int16_t slot : OpenLibrarySlots()) ASSERT_TRUE(CloseLibrary(slot));

    // A list cut in its second record keeps the first.
    const std::int16_t previous = GetCurrentResourceFile();
    SetCurrentResourceFile(reference);
    const Handle list = LoadResourceFromCurrentFile(MakeFourCharCode("LIBO"), 1);
    ASSERT_NE(list, kNoHandle);
    ASSERT_TRUE(ResizeHandle(list, GetHandleSize(list) - 6));
    SetCurrentResourceFile(previous);
    gPalettes.clear();
    ReopenLibraries();
    ASSERT_EQ(gPalettes.size(), 1u);
    EXPECT_EQ(gPalettes[0].title, Path("two.zvl"));
    for (std::int16_t slot : OpenLibrarySlots()) ASSERT_TRUE(CloseLibrary(slot));

    // Nothing open at quit: the list goes.
    SaveOpenLibraryList();
    SetCurrentResourceFile(reference);
    EXPECT_EQ(LoadResourceFromCurrentFile(MakeFourCharCode("LIBO"), 1), kNoHandle);
    SetCurrentResourceFile(previous);
    CloseResourceFile(reference);
    GetPreferencesFileState().reference = 0;
}

// Start-up opens the listed libraries read only (and puts the program's
// open permission back), and walks the list while 25 or fewer documents
// and libraries are open: at 25 a listed library is refused with 95.
TEST_F(LibraryFileTest, ListedLibrariesReopenReadOnlyWhileTwentyFiveOrFewerAreOpen) {
    const std::string preferences = Path("Vennar Preferences");
    ASSERT_EQ(CreateResourceFileByName(preferences.c_str()), kResourceOk);
    std::int16_t reference = 0;
    ASSERT_EQ(OpenResourceFileWithRef(0, 0, preferences.c_str(), kPermissionReadWrite, &reference), kResourceOk);
    GetPreferencesFileState().reference = reference;
    const std::int16_t made = MakeLibrary(Path("listed.zvl"), {{Dib(8, 8, 8), "kept", 0x344}});
    SaveOpenLibraryList();
    ASSERT_TRUE(CloseLibrary(made));

    gPalettes.clear();
    ReopenLibraries();
    ASSERT_EQ(gPalettes.size(), 1u);
    EXPECT_EQ(CurrentOpenPermission, kPermissionDefault);
    const std::int16_t slot = gPalettes[0].slot;
    const std::int16_t own = static_cast<std::int16_t>(GetDocumentRecord(slot)->documentFileRef);
    ASSERT_NE(own, 0);
    EXPECT_FALSE(IsFileReferenceWritable(own)) << "opened read only";
    // Read only as it was opened, the library still saves its changes.
    SetCurrentDocument(slot);
    ASSERT_NE(SetEntryLabel(slot, 1, "changed"), kNoHandle);
    MarkDocumentModified();
    EXPECT_TRUE(SaveLibrary(slot));
    ASSERT_TRUE(CloseLibrary(slot));
    ASSERT_EQ(Reopen(Path("listed.zvl")), 0);
    EXPECT_EQ(GetEntryLabel(gPalettes.back().slot, 1), "changed");
    ASSERT_TRUE(CloseLibrary(gPalettes.back().slot));

    // The count of open documents and libraries, from 24 to 25.
    struct Case {
        std::int16_t open;
        std::size_t opened;
        std::vector<std::int16_t> alerts;
    } cases[] = {{24, 1, {}}, {25, 0, {95}}};
    for (const Case& c : cases) {
        for (std::int16_t s = 0; s < c.open; s++)
            ASSERT_EQ(CreateHiddenDocumentWindow(s, ("doc" + std::to_string(s)).c_str()), 0) << s;
        gPalettes.clear();
        gAlerts.clear();
        ReopenLibraries();
        EXPECT_EQ(gPalettes.size(), c.opened) << c.open;
        EXPECT_EQ(gAlerts, c.alerts) << c.open;
        EXPECT_EQ(CurrentOpenPermission, kPermissionDefault);
        for (std::int16_t s = 0; s < kClipboardDocumentSlot; s++) {
            if (IsLibrarySlot(s)) ASSERT_TRUE(CloseLibrary(s));
            else if (IsDocumentSlotInUse(s)) DisposeDocument(GetDocumentRecord(s));
        }
    }
    CloseResourceFile(reference);
    GetPreferencesFileState().reference = 0;
}

}  // namespace

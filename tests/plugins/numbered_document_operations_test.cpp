// Documents, library entries, placed EPS files and transformed raster
// drawing, called through the addresses their numbers resolve to.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host_function_lookup.h"
#include "../model/model_fixture.h"

#include "callbacks/host_options.h"
#include "colour/colour_list.h"
#include "colour/print_settings.h"
#include "editing/library_edit.h"
#include "files/document_opening.h"
#include "files/library/library_file.h"
#include "files/library/library_palette_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "pictures/picture_links.h"
#include "pictures/picture_render.h"
#include "platform/pixel_map.h"
#include "platform/file_manager.h"
#include "platform/font_table.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "platform/transform.h"
#include "plugins/document_entries.h"
#include "plugins/host_table_functions.h"
#include "model/item_list.h"
#include "model/table_grid.h"
#include "model/text_records.h"
#include "text/current_format.h"
#include "plugins/numbered_document_operations.h"
#include "plugins/numbered_single_operations.h"
#include "plugins/program_host_functions.h"
#include "print/print_records.h"
#include "shell/document_window.h"
#include "system/draw/draw.h"
#include "ui/file_dialogs.h"
#include "vennar_plugin.h"

namespace fs = std::filesystem;

namespace {

class NumberedDocumentOperations : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
        // No port an earlier test closed stays current.
        SetCurrentPort(nullptr);
    }
    std::uint8_t notAnItem[600] = {};
};

TEST_F(NumberedDocumentOperations, DocumentInfoFromTheCurrentDocument) {
    auto info = As<decltype(GetDocumentInfoEntry)>(822);
    char name[256];
    std::int16_t folder = 5;
    std::int32_t file = 5;
    std::uint8_t hasFile = 5;
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(info(name, &folder, &file, &hasFile), 0u);
    EXPECT_STREQ(name, "") << "no document";
    EXPECT_EQ(folder, 0);
    EXPECT_EQ(file, 0);
    EXPECT_EQ(hasFile, 0);

    ASSERT_GE(NewDocument(false, false, "Report"), 0);
    CurrentDocument->documentDirectory = 3;
    CurrentDocument->documentFileRef = 7;
    CurrentDocument->documentFlags = 0;
    ASSERT_EQ(info(name, &folder, &file, &hasFile), 0u);
    std::string title = GetDocumentWindowTitle(CurrentDocumentSlot);
    title = title.substr(title.find_last_of("/\\") + 1);
    EXPECT_EQ(std::string(name), title);
    EXPECT_EQ(folder, 3);
    EXPECT_EQ(file, 7);
    EXPECT_EQ(hasFile, 1);
    CurrentDocument->documentFlags = kDocumentFlagNoFile;
    ASSERT_EQ(info(name, &folder, &file, &hasFile), 0u);
    EXPECT_EQ(hasFile, 0) << "a document marked as having no file";
    CurrentDocument->documentFlags = 0;
    CurrentDocument->documentFileRef = 0;
    ASSERT_EQ(info(name, &folder, &file, &hasFile), 0u);
    EXPECT_EQ(hasFile, 0) << "no file reference";

    // Any null result: refused before anything is written.
    folder = 9;
    file = 9;
    hasFile = 9;
    name[0] = 'q';
    EXPECT_EQ(info(nullptr, &folder, &file, &hasFile), kPluginNullResult);
    EXPECT_EQ(info(name, nullptr, &file, &hasFile), kPluginNullResult);
    EXPECT_EQ(info(name, &folder, nullptr, &hasFile), kPluginNullResult);
    EXPECT_EQ(info(name, &folder, &file, nullptr), kPluginNullResult);
    EXPECT_EQ(name[0], 'q');
    EXPECT_EQ(folder, 9);
    EXPECT_EQ(file, 9);
    EXPECT_EQ(hasFile, 9);
}

// 996 hands a copy: what a module writes there never reaches a document.
TEST_F(NumberedDocumentOperations, TheDocumentTableIsReadFromACopy) {
    auto table = As<decltype(GetDocumentWindowTableEntry)>(996);
    EXPECT_EQ(table(nullptr), kPluginNullResult);
    const std::int16_t slot = NewDocument(false);
    ASSERT_GE(slot, 0);
    std::uintptr_t address = 0;
    ASSERT_EQ(table(&address), 0u);
    ASSERT_NE(address, 0u);
    EXPECT_NE(address, reinterpret_cast<std::uintptr_t>(GetDocumentTable()));
    auto* copy = reinterpret_cast<DocumentRecord*>(address);
    EXPECT_EQ(std::memcmp(&copy[slot], GetDocumentRecord(slot), sizeof(DocumentRecord)), 0);
    EXPECT_EQ(copy[kClipboardDocumentSlot].self, GetDocumentRecord(kClipboardDocumentSlot)->self);
    const Handle spreads = GetDocumentRecord(slot)->spreadList;
    copy[slot].spreadList = 0;
    EXPECT_EQ(GetDocumentRecord(slot)->spreadList, spreads);
    // Taken again at the next call.
    CurrentDocument->settings.itemCounter = 4321;
    ASSERT_EQ(table(&address), 0u);
    EXPECT_EQ(+reinterpret_cast<DocumentRecord*>(address)[slot].settings.itemCounter, 4321u);
}

TEST_F(NumberedDocumentOperations, FacingMasterPagesAreTheRightHandPages) {
    auto facing = As<decltype(IsFacingMasterPageEntry)>(1013);
    EXPECT_EQ(facing(1), 0u) << "no document";
    ASSERT_GE(NewDocument(true), 0);
    ASSERT_TRUE(InsertPages(1, 2, 0, nullptr));
    ASSERT_EQ(GetLastPageNumber(), 3);
    // Page 1 stands right of the spine, page 2 left, page 3 right.
    const struct {
        std::int32_t page;
        std::uint32_t facing;
    } cases[] = {{1, 1}, {2, 0}, {3, 1}, {0, 0}, {4, 0}, {-1, 0}, {0x10001, 0}};
    for (const auto& c : cases) EXPECT_EQ(facing(c.page), c.facing) << c.page;

    ShutDownDocumentTable();
    InitDocumentTable();
    ASSERT_GE(NewDocument(false), 0);
    EXPECT_EQ(facing(1), 0u) << "a single-sided master";
}

// The palette's commands on an entry of an open library, by number.
TEST_F(NumberedDocumentOperations, LibraryEntryCommands) {
    using Run = decltype(RunLibraryEntryCommandEntry);
    auto run = As<Run>(1004);
    std::string pattern = "/tmp/vennar-modlib-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    const std::int16_t document = NewDocument(false);
    ASSERT_GE(document, 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    ItemRecord* box = AddBox(spread, kItemPlain, {page.top + Pt(10), page.left + Pt(10), page.top + Pt(50), page.left + Pt(60)});
    ItemRecord* other = AddBox(spread, kItemPlain, {page.top + Pt(80), page.left + Pt(10), page.top + Pt(90), page.left + Pt(60)});
    static std::int16_t opened = -1;
    LibraryWindowHooks hooks;
    hooks.openPalette = [](std::int16_t slot, const char*) {
        opened = slot;
        return true;
    };
    SetLibraryWindowHooks(hooks);
    ASSERT_EQ(CreateLibraryAtPath(folder + "/module.zvl"), 0);
    const std::int16_t library = opened;
    ASSERT_GE(library, 0);
    SetCurrentDocument(document);
    for (ItemRecord* item : {box, other, box}) {
        SetCurrentItem(item);
        ASSERT_EQ(AddItemToLibrary(library, -1 - CountLibraryEntriesOf(library)), 1u);
    }
    ASSERT_EQ(CountLibraryEntriesOf(library), 3);

    const struct {
        std::int32_t library, entry, command;
        const char* why;
    } refused[] = {{library, 0, kLibraryDelete, "entry 0"},
                   {library, 4, kLibraryDelete, "past the last entry"},
                   {library, 1, 206, "no such command"},
                   {document, 1, kLibraryDelete, "a document, not a library"},
                   {-1, 1, kLibraryDelete, "no library"},
                   {0x10000 + library, 1, kLibraryDelete, "past 16 bits"}};
    for (const auto& r : refused) {
        EXPECT_EQ(run(r.library, r.entry, r.command, 0), 0u) << r.why;
        EXPECT_EQ(CountLibraryEntriesOf(library), 3) << r.why;
    }
    SetCurrentItem(nullptr);
    EXPECT_EQ(run(library, 1, kLibraryPaste, 0), 0u) << "nothing to paste";

    SetCurrentItem(other);
    EXPECT_EQ(run(library, 3, kLibraryDelete, 0), 1u);
    EXPECT_EQ(CountLibraryEntriesOf(library), 2);
    EXPECT_EQ(CurrentDocumentSlot, document) << "the module's document stays current";
    EXPECT_EQ(CurrentItem, other);
    EXPECT_EQ(run(library, 1, kLibraryCopy, 0), 1u);
    EXPECT_EQ(CountLibraryEntriesOf(library), 2);
    EXPECT_EQ(run(library, 1, kLibraryCut, 0), 1u);
    EXPECT_EQ(CountLibraryEntriesOf(library), 1);
    EXPECT_EQ(run(library, 1, kLibraryPaste, 0), 1u) << "the current item replaces the entry";
    EXPECT_EQ(CountLibraryEntriesOf(library), 1);
    EXPECT_EQ(CurrentItem, other);

    GetLibrarySelection() = {};
    ResetFileLock(0, kRootDirectoryId, (folder + "/module.zvl").c_str());
    CloseLibrary(library);
    SetLibraryWindowHooks({});
    fs::remove_all(folder);
}

TEST_F(NumberedDocumentOperations, TheCommentsOfAPlacedEpsFile) {
    auto parse = As<decltype(ParseEpsHeaderEntry)>(619);
    ASSERT_GE(NewDocument(false), 0);
    const fs::path root = fs::temp_directory_path() / ("vennar-eps-header-" + std::to_string(getpid()));
    fs::create_directories(root);
    std::ofstream(root / "pic.eps", std::ios::binary)
        << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 20 110 70\n%%Title: Module test\n"
           "%%DocumentCustomColors: (Gold)\n%%EndComments\n0 0 moveto\n%%Trailer\n%%EOF\n";
    SpreadRecord* spread = GetSpreadByIndex(1);
    PictureBoxRecord* box = AsPictureBox(AddBox(spread, kItemPictureBox, {Pt(100), Pt(100), Pt(200), Pt(200)}));
    PictureFileRecordHead head{};
    head.fileType = MakeFourCharCode("EPSF");
    box->pictureRecord = NewPictureFileRecord(head, (root / "pic.eps").c_str());
    ItemRecord* plain = AddBox(spread, kItemPlain, {Pt(300), Pt(100), Pt(320), Pt(200)});

    EpsInfoRecord info;
    std::memset(&info, 0x5A, sizeof info);
    ASSERT_EQ(parse(box, 2 | 8, &info), 0);
    EXPECT_STREQ(info.title, "Module test");
    EXPECT_EQ(info.boundsLeft, Pt(10));
    EXPECT_EQ(info.boundsTop, Pt(20));
    EXPECT_EQ(info.boundsRight, Pt(110));
    EXPECT_EQ(info.boundsBottom, Pt(70));
    ASSERT_NE(info.customColorNames, kNoHandle) << "mode 2 collects the custom colours";
    FreeEpsInfoRecord(&info);

    const struct {
        ItemRecord* box;
        const char* why;
    } refused[] = {{plain, "a box without a picture"}, {reinterpret_cast<ItemRecord*>(notAnItem), "bytes that are no item"},
                   {nullptr, "no box"}};
    for (const auto& r : refused) {
        std::memset(&info, 0x5A, sizeof info);
        EXPECT_EQ(parse(r.box, 2, &info), -50) << r.why;
        EXPECT_EQ(info.flags, 0x5A5A5A5Au) << r.why;
    }
    EXPECT_EQ(parse(box, 2, nullptr), -50);
    fs::remove_all(root);
    // A file that is gone: the reader's error, the record empty.
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_NE(parse(box, 2, &info), 0);
    EXPECT_EQ(info.customColorNames, kNoHandle);
}

// Raster buffers under a module's transform: a new buffer of a depth, or
// drawn into the current port or a new buffer, clipped by a mask buffer.
TEST_F(NumberedDocumentOperations, RasterBuffersUnderAModulesTransform) {
    constexpr PixelFormat kDirect32 = kFormatMarked | kFormatSection | kFormatDirect | 32;
    const RGBColor red{0xFFFF, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
    const auto width = [](Handle buffer) {
        std::int32_t w = 0, h = 0;
        std::vector<std::uint32_t> out;
        ReadOffscreenPixels(buffer, &w, &h, &out);
        return w;
    };
    auto raster = As<decltype(DrawTransformedRasterEntry)>(797);
    auto picture = As<decltype(DrawTransformedPictureEntry)>(799);
    const Handle source = NewOffscreenBuffer(kDirect32, PackPoint(0, 0), PackPoint(4, 4), 0, kNoHandle, true, -1, &red);
    ASSERT_NE(source, kNoHandle);
    TransformRecord twice;
    MakeScaleTransform(Pt(2), Pt(2), &twice);

    const Handle made = raster(source, &twice, 0, 32, nullptr, 0, 0, 0);
    ASSERT_NE(made, kNoHandle);
    EXPECT_EQ(width(made), 8);
    DisposeOffscreenBuffer(made);
    const Handle same = raster(source, nullptr, 0, 8, &white, 0, 0, 0);
    ASSERT_NE(same, kNoHandle) << "no transform: the picture as it stands";
    EXPECT_EQ(width(same), 4);
    DisposeOffscreenBuffer(same);

    const Handle produced = picture(source, nullptr, &twice, 0, nullptr, kNoHandle, kCopyMode, 1, 0);
    ASSERT_NE(produced, kNoHandle);
    EXPECT_EQ(width(produced), 8);
    DisposeOffscreenBuffer(produced);

    const Handle word = AllocateHandleClear(64);
    const sys::DrawObject brush = sys::NewRectRegion(0, 0, 2, 2);
    const struct {
        const char* why;
        Handle made;
    } refused[] = {
        {"a handle that is no buffer", raster(word, &twice, 0, 32, nullptr, 0, 0, 0)},
        {"a depth no buffer has", raster(source, &twice, 0, 3, nullptr, 0, 0, 0)},
        {"a clip that is no region", raster(source, &twice, 0, 32, nullptr, 0x7FFF1234, 0, 0)},
        {"a picture that is no buffer", picture(word, nullptr, &twice, 0, nullptr, kNoHandle, kCopyMode, 1, 0)},
        {"a mask that is no buffer", picture(source, nullptr, &twice, 0, nullptr, word, kCopyMode, 1, 0)},
        {"the picture as its own mask", picture(source, nullptr, &twice, 0, nullptr, source, kCopyMode, 1, 0)},
        {"a port that is not the current one",
         picture(source, reinterpret_cast<GraphicsPort*>(notAnItem), &twice, 0, nullptr, kNoHandle, kCopyMode, 1, 0)},
    };
    for (const auto& r : refused) EXPECT_EQ(r.made, kNoHandle) << r.why;
    EXPECT_EQ(GetHandleSize(word), 64) << "a refused handle is left alone";
    const Handle clipped = raster(source, &twice, 0, 32, nullptr, static_cast<std::uint32_t>(brush), 0, 0);
    ASSERT_NE(clipped, kNoHandle) << "a region clips";
    DisposeOffscreenBuffer(clipped);
    sys::DeleteDrawingObject(brush);
    FreeHandle(word);
    DisposeOffscreenBuffer(source);
}

// 623 and 622 prepare a page's EPS export: the option byte, the preview
// kind and area, the scale, the output file's reply and the export flag.
TEST_F(NumberedDocumentOperations, TheEpsExportOfAPageIsPrepared) {
    AllocatePageOutputRecord();
    AllocatePrintRecords();
    ASSERT_TRUE(CreateHostOptionRecord());
    auto start = As<decltype(StartEpsPageEntry)>(623);
    auto fromRecord = As<decltype(StartEpsPageFromRecordEntry)>(622);
    auto exportFlag = As<std::uint32_t(std::uint8_t*)>(620);
    const auto flag = [&] {
        std::uint8_t value = 9;
        EXPECT_EQ(exportFlag(&value), 0u);
        return value;
    };
    const auto unchanged = [&](const char* why) {
        SCOPED_TRACE(why);
        EXPECT_EQ(+GetPageOutputRecord()->previewKind, kPreviewTiff) << "as start-up left it";
        EXPECT_EQ(GetPageOutputRecord()->area.right, 0);
        EXPECT_EQ(*GetHostOptionRecord()->cell2, 0);
        EXPECT_EQ(flag(), 0);
        EXPECT_EQ(LastFileDialogReply().path[0], 0);
    };
    LastFileDialogReply() = {};
    const std::int32_t area[4] = {Pt(0), Pt(0), Pt(200), Pt(300)};
    const std::int32_t flat[4] = {Pt(10), Pt(0), Pt(10), Pt(300)};
    FileDialogReply reply{};
    reply.good = 1;
    std::strcpy(reply.path, "/tmp/page.eps");
    FileDialogReply unended = reply;
    std::memset(unended.path, 'a', sizeof unended.path);
    const struct {
        const char* why;
        std::uint32_t result;
    } refused[] = {
        {"no area", start(0, nullptr, kFixedOne, 1, &reply)},
        {"no reply", start(0, area, kFixedOne, 1, nullptr)},
        {"a preview kind of none", start(2, area, kFixedOne, 1, &reply)},
        {"an empty area", start(0, flat, kFixedOne, 1, &reply)},
        {"a scale of 0", start(0, area, 0, 1, &reply)},
        {"a path without its end", start(0, area, kFixedOne, 1, &unended)},
    };
    const std::uint32_t expected[] = {kPluginNullResult,      kPluginNullResult,      kPluginValueOutOfRange,
                                      kPluginValueOutOfRange, kPluginValueOutOfRange, kPluginValueOutOfRange};
    for (std::size_t i = 0; i < std::size(refused); i++) {
        EXPECT_EQ(refused[i].result, expected[i]) << refused[i].why;
        unchanged(refused[i].why);
    }
    ModuleFileSpecRecord record{};
    EXPECT_EQ(fromRecord(0, area, kFixedOne, 1, nullptr), kPluginNullResult);
    EXPECT_EQ(fromRecord(0, area, kFixedOne, 1, &record), kPluginNullResult) << "a record whose first byte is 0";
    unchanged("refused records");

    ASSERT_EQ(start(kPreviewNone, area, Pt(2), 7, &reply), 0u);
    EXPECT_EQ(+GetPageOutputRecord()->previewKind, kPreviewNone);
    const FixedRect stored = GetPageOutputRecord()->area;
    EXPECT_EQ(stored.bottom, Pt(200));
    EXPECT_EQ(stored.right, Pt(300));
    EXPECT_EQ(PrintSettings()->scale, Pt(2));
    EXPECT_STREQ(LastFileDialogReply().path, "/tmp/page.eps");
    EXPECT_EQ(*GetHostOptionRecord()->cell2, 1);
    EXPECT_EQ(flag(), 1);

    record.good = 1;
    record.file.volume = 0;
    record.file.directoryId = kRootDirectoryId;
    std::strcpy(record.file.name, "/tmp/other.eps");
    ASSERT_EQ(fromRecord(kPreviewTiff, area, kFixedOne, 1, &record), 0u);
    EXPECT_STREQ(LastFileDialogReply().path, "/tmp/other.eps");
    EXPECT_EQ(+GetPageOutputRecord()->previewKind, kPreviewTiff);
    EXPECT_EQ(PrintSettings()->scale, kFixedOne);

    As<std::uint32_t(std::uint32_t)>(621)(0);
    LastFileDialogReply() = {};
    DisposeHostOptionRecord();
    FreePrintRecords();
    FreePageOutputRecord();
}

// 1137 surveys the items of a spread's area into the caller's job record:
// a red box keeps its spot plate or goes on the magenta and yellow plates.
TEST_F(NumberedDocumentOperations, TheItemsOfAnAreaAreSurveyedIntoTheCallersJob) {
    AllocatePrintRecords();
    auto output = As<decltype(OutputItemsToPostScriptEntry)>(1137);
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    ItemRecord* box = AddBox(spread, kItemPlain, {page.top + Pt(10), page.left + Pt(10), page.top + Pt(50), page.left + Pt(60)});
    box->backgroundColor = kColorRed;
    box->backgroundShade = 0x10000;
    const FixedRect area = page;
    const Fixed scale = Pt(2);
    SetDocViewScale(scale);
    const auto spots = [](Handle list) {
        std::vector<std::int16_t> ids(std::size_t(GetHandleSize(list) / 2));
        if (!ids.empty()) std::memcpy(ids.data(), DerefHandle(list), ids.size() * 2);
        return ids;
    };
    constexpr std::uint32_t kMagentaBit = 1u << 8, kYellowBit = 1u << 9;

    PrintJobRecord job{};
    const Handle own = AllocateHandle(0);
    job.spotPlates = own;
    ASSERT_EQ(output(spread, &area, 1, 1, 1, 1, &job), 0);
    EXPECT_EQ(job.spotPlates, own) << "the caller's list comes back to it";
    EXPECT_EQ(spots(own), std::vector<std::int16_t>{kColorRed}) << "the spot colour kept";
    EXPECT_EQ(job.fontPairs, kNoHandle) << "a list made for the call is freed";
    EXPECT_EQ(job.fontNames, kNoHandle);
    EXPECT_EQ(CurrentDocument->settings.viewScale, scale) << "the view back at its scale";
    EXPECT_EQ(GetPrintJobRecord()->spotPlates, kNoHandle) << "the host keeps none of the caller's lists";

    ASSERT_TRUE(ResizeHandle(own, 0));
    job = PrintJobRecord{};
    job.spotPlates = own;
    // The first survey made the caches it keeps; now only the lists count.
    const std::int32_t handles = CountLiveHandles();
    ASSERT_EQ(output(spread, &area, 0, 1, 1, 1, &job), 0);
    EXPECT_EQ(CountLiveHandles(), handles) << "the lists made for the call are gone";
    EXPECT_EQ(spots(own), std::vector<std::int16_t>{}) << "resolved to process";
    EXPECT_EQ(job.pagePlateFlags & (kMagentaBit | kYellowBit), kMagentaBit | kYellowBit);
    EXPECT_EQ(output(spread, &area, 0, 1, 1, 1, nullptr), 0) << "without a record of the caller's";

    // A survey asked for while a job holds the record leaves the job's
    // lists to it.
    const Handle jobPlates = AllocateHandle(2);
    const Handle jobNames = AllocateHandleClear(2);
    *DerefHandleAs<std::int16_t>(jobPlates) = 300;
    GetPrintJobRecord()->spotPlates = jobPlates;
    GetPrintJobRecord()->fontNames = jobNames;
    GetPrintJobRecord()->pagePlateFlags = 7;
    ASSERT_EQ(output(spread, &area, 1, 1, 1, 1, nullptr), 0);
    EXPECT_EQ(GetPrintJobRecord()->spotPlates, jobPlates);
    EXPECT_EQ(GetPrintJobRecord()->fontNames, jobNames);
    EXPECT_EQ(GetPrintJobRecord()->pagePlateFlags, 7u);
    EXPECT_EQ(spots(jobPlates), std::vector<std::int16_t>{300}) << "the job's list is live and unchanged";
    ClearPrintJobRecord();

    const FixedRect elsewhere{page.bottom + Pt(100), 0, page.bottom + Pt(200), Pt(10)};
    job = PrintJobRecord{};
    job.spotPlates = own;
    ResizeHandle(own, 0);
    ASSERT_EQ(output(spread, &elsewhere, 1, 1, 1, 1, &job), 0);
    EXPECT_EQ(spots(own), std::vector<std::int16_t>{}) << "an item outside the area is not surveyed";

    PrintJobRecord twice{};
    twice.fontPairs = twice.customColors = own;
    PrintJobRecord stray{};
    stray.fontNames = 0x7FFFFF01;
    const struct {
        const char* why;
        ItemRecord* spread;
        const FixedRect* area;
        std::int32_t output;
        PrintJobRecord* job;
    } refused[] = {{"an item that is no spread", box, &area, 1, &job},
                   {"bytes that are no spread", reinterpret_cast<ItemRecord*>(notAnItem), &area, 1, &job},
                   {"no area", spread, nullptr, 1, &job},
                   {"picture output 3", spread, &area, 3, &job},
                   {"a list that is no handle", spread, &area, 1, &stray},
                   {"one list given twice", spread, &area, 1, &twice}};
    for (const auto& r : refused) {
        const PrintJobRecord before = *r.job;
        EXPECT_EQ(output(r.spread, r.area, 1, 1, 1, r.output, r.job), -50) << r.why;
        EXPECT_EQ(std::memcmp(&before, r.job, sizeof before), 0) << r.why;
    }
    FreeHandle(own);
    FreePrintRecords();
}

// 832 removes whole rows or whole columns named by a cell range.
TEST_F(NumberedDocumentOperations, TableCellsGoByWholeRowsOrColumns) {
    auto remove = As<decltype(RemoveTableCellsEntry)>(832);
    ASSERT_GE(NewDocument(false), 0);
    SpreadRecord* spread = GetSpreadByIndex(1);
    const FixedRect page = GetPageEntry(spread, 0)->rect;
    const Fixed top = page.top + Pt(100), left = page.left + Pt(100);
    ItemRecord* plain = AddBox(spread, kItemPlain, {top + Pt(200), left, top + Pt(250), left + Pt(50)});
    ItemRecord* box = AddBox(spread, kItemPlain, {top, left, top + Pt(100), left + Pt(300)});
    const GridLineLook line{Pt(1), 0, 1, 0};
    ItemRecord* table = As<std::remove_pointer_t<MakeTableGridFunction>>(kHostMakeTableGrid)(box, nullptr, 3, 2, &line,
                                                                                             &line, nullptr);
    ASSERT_NE(table, nullptr);
    const auto dims = [&] {
        std::int16_t c = 0, r = 0;
        GetTableDims(table, &c, &r);
        return std::pair<int, int>(c, r);
    };
    const struct {
        const char* why;
        ItemRecord* table;
        std::int16_t range[4];
        bool given;
    } refused[] = {{"part of a row and of a column", table, {0, 0, 1, 0}, true},
                   {"the whole table", table, {0, 0, 2, 1}, true},
                   {"past the last column", table, {0, 0, 3, 0}, true},
                   {"a negative row", table, {0, -1, 2, 0}, true},
                   {"last before first", table, {2, 0, 0, 1}, true},
                   {"no range", table, {}, false},
                   {"a box that is no table", plain, {0, 0, 2, 0}, true},
                   {"bytes that are no item", reinterpret_cast<ItemRecord*>(notAnItem), {0, 0, 2, 0}, true}};
    CurrentDocument->changeFlags = 0;
    for (const auto& r : refused) {
        EXPECT_EQ(remove(r.table, r.given ? r.range : nullptr), -50) << r.why;
        EXPECT_EQ(dims(), std::make_pair(3, 2)) << r.why;
    }
    EXPECT_EQ(CurrentDocument->changeFlags, 0);
    const std::int16_t firstRow[4] = {0, 0, 2, 0};
    ASSERT_EQ(remove(GetTableCell(table, 1, 1), firstRow), 0) << "any cell names its table";
    EXPECT_EQ(dims(), std::make_pair(3, 1));
    EXPECT_EQ(CurrentDocument->changeFlags, kChangedPrompt);
    const std::int16_t middleColumn[4] = {1, 0, 1, 0};
    ASSERT_EQ(remove(table, middleColumn), 0);
    EXPECT_EQ(dims(), std::make_pair(2, 1));
    ExpectConsistent();
}

// 1122 copies an item of one open document into a spread of another.
TEST_F(NumberedDocumentOperations, AnItemIsCopiedIntoAnotherDocument) {
    auto copy = As<decltype(CopyItemsBetweenDocumentsEntry)>(1122);
    const std::int16_t source = NewDocument(false);
    ASSERT_GE(source, 0);
    SpreadRecord* sourceSpread = GetSpreadByIndex(1);
    ItemRecord* box = AddBox(sourceSpread, kItemPlain, {Pt(100), Pt(100), Pt(150), Pt(180)});
    box->backgroundColor = kColorRed;
    ItemRecord* behind = AddBox(sourceSpread, kItemPlain, {Pt(300), Pt(100), Pt(350), Pt(180)});
    const std::int16_t target = NewDocument(false);
    ASSERT_GE(target, 0);
    SpreadRecord* targetSpread = GetSpreadByIndex(1);
    ItemRecord* there = AddBox(targetSpread, kItemPlain, {Pt(100), Pt(300), Pt(150), Pt(380)});
    // Items in stacking order from the spread round to it again.
    const auto count = [](SpreadRecord* spread) {
        std::size_t n = 0;
        for (ItemRecord* i = GetNextItem(spread, false); i && i != spread && n < 100; i = GetNextItem(i, false)) n++;
        return n;
    };
    const std::size_t sourceCount = count(sourceSpread), targetCount = count(targetSpread);
    GetDocumentRecord(target)->changeFlags = 0;

    const struct {
        const char* why;
        std::int32_t source;
        ItemRecord* item;
        std::int32_t target;
        ItemRecord* after;
    } refused[] = {{"an unused slot", 20, box, target, targetSpread},
                   {"a slot past the table", source, box, 26, targetSpread},
                   {"the item is the other document's", target, box, source, sourceSpread},
                   {"a spread as the item", source, sourceSpread, target, targetSpread},
                   {"bytes that are no item", source, reinterpret_cast<ItemRecord*>(notAnItem), target, targetSpread},
                   {"a target of the source document", source, box, target, behind},
                   {"no target", source, box, target, nullptr}};
    for (const auto& r : refused) {
        EXPECT_EQ(copy(r.source, r.item, r.target, r.after, 0), nullptr) << r.why;
        EXPECT_EQ(count(sourceSpread), sourceCount) << r.why;
        EXPECT_EQ(count(targetSpread), targetCount) << r.why;
    }
    EXPECT_EQ(GetDocumentRecord(target)->changeFlags, 0);

    SetCurrentDocument(source);
    ItemRecord* made = copy(source, box, target, there, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(CurrentDocumentSlot, source) << "the current document stays";
    EXPECT_EQ(count(targetSpread), targetCount + 1);
    EXPECT_EQ(count(sourceSpread), sourceCount);
    EXPECT_EQ(+made->backgroundColor, +box->backgroundColor);
    EXPECT_EQ(SpreadAt(made->spread), targetSpread);
    EXPECT_EQ(GetDocumentRecord(target)->changeFlags, kChangedPrompt);
    ASSERT_NE(copy(source, box, source, sourceSpread, 1), nullptr) << "into the same document";
    EXPECT_EQ(count(sourceSpread), sourceCount + 1);

    // 1698, the plain copy of one item, refuses what 1122 refuses.
    auto plain = As<decltype(CheckedCopyItemToDocument)>(1698);
    const std::size_t before = count(targetSpread);
    GetDocumentRecord(target)->changeFlags = 0;
    for (const auto& r : refused) {
        EXPECT_EQ(plain(r.source, r.item, r.target, r.after), nullptr) << r.why;
        EXPECT_EQ(count(targetSpread), before) << r.why;
    }
    EXPECT_EQ(GetDocumentRecord(target)->changeFlags, 0);
    ItemRecord* single = plain(source, box, target, targetSpread);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(count(targetSpread), before + 1);
    EXPECT_EQ(SpreadAt(single->spread), targetSpread);
    EXPECT_EQ(GetDocumentRecord(target)->changeFlags, kChangedPrompt);
}

// 1555 draws a module's characters in a format of its own on the current
// port, underlined when the style asks, and leaves the text code's format
// as it was.
TEST_F(NumberedDocumentOperations, CharactersAreDrawnInTheModulesFormat) {
    auto draw = As<decltype(DrawTextWithTransformEntry)>(1555);
    ASSERT_TRUE(BuildFontTable(0, false, "Liberation Sans"));
    ASSERT_GE(NewDocument(false), 0);
    constexpr PixelFormat kDirect32 = kFormatMarked | kFormatSection | kFormatDirect | 32;
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    CharAttributeSet format{};
    format.font = 1;
    format.size = Pt(30);
    format.scale = kFixedOne;
    format.color = kColorBlack;
    format.shade = kFixedOne;
    const std::uint8_t text[] = {'H', 'H', 'H'};
    // Dark pixels of the buffer, row by row.
    const auto drawn = [&](const CharAttributeSet& f, const TransformRecord* t) {
        const Handle buffer = NewOffscreenBuffer(kDirect32, PackPoint(0, 0), PackPoint(200, 80), 0, kNoHandle, true, -1, &white);
        EXPECT_NE(buffer, kNoHandle);
        GraphicsPort* saved = CurrentPort();
        GraphicsPort port{};
        OpenGraphicsPort(&port);
        SetPortPixelMap(LockOffscreenBuffer(buffer));
        port.portRect = port.pixelMap->bounds;
        sys::DeleteDrawingObject(port.visibleRegion);
        port.visibleRegion = sys::NewRectRegion(0, 0, 200, 80);
        EXPECT_EQ(draw(3, text, 0, &f, Pt(10), Pt(50), t), 1u);
        SetPortPixelMap(nullptr);
        CloseGraphicsPort(&port);
        SetCurrentPort(saved);
        UnlockOffscreenBuffer(buffer);
        std::int32_t w = 0, h = 0;
        std::vector<std::uint32_t> pixels;
        ReadOffscreenPixels(buffer, &w, &h, &pixels);
        DisposeOffscreenBuffer(buffer);
        std::vector<int> rows(std::size_t(h), 0);
        for (std::int32_t y = 0; y < h; y++)
            for (std::int32_t x = 0; x < w; x++)
                if ((pixels[std::size_t(y * w + x)] & 0xFF) < 0x80) rows[std::size_t(y)]++;
        return rows;
    };
    const auto below = [](const std::vector<int>& rows) {
        int n = 0;
        for (std::size_t y = 52; y < rows.size(); y++) n += rows[y];
        return n;
    };
    const auto total = [](const std::vector<int>& rows) {
        int n = 0;
        for (int r : rows) n += r;
        return n;
    };
    CurrentTextFormats.character.attributes.size = Pt(7);
    const std::vector<int> plain = drawn(format, nullptr);
    ASSERT_GT(total(plain), 0) << "the characters are drawn";
    EXPECT_EQ(below(plain), 0) << "nothing below the baseline";
    EXPECT_EQ(CurrentTextFormats.character.attributes.size, Pt(7)) << "the text code's format is its own again";
    CharAttributeSet underlined = format;
    underlined.style = kStyleUnderline;
    EXPECT_GT(below(drawn(underlined, nullptr)), 0) << "the underline below the baseline";
    TransformRecord shifted;
    MakeTranslateTransform(Pt(0), Pt(-30), &shifted);
    EXPECT_LT(total(drawn(format, &shifted)), total(plain)) << "moved up through the transform, partly off the port";

    const std::uint8_t* none = nullptr;
    EXPECT_EQ(draw(3, text, 0, nullptr, 0, 0, nullptr), 0u) << "no attributes";
    EXPECT_EQ(draw(-1, text, 0, &format, 0, 0, nullptr), 0u);
    EXPECT_EQ(draw(0x8000, text, 0, &format, 0, 0, nullptr), 0u);
    EXPECT_EQ(draw(2, none, 0, &format, 0, 0, nullptr), 0u) << "no characters";
}

}  // namespace

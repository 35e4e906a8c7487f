// The service slots of the host callback record as older modules call them:
// font name lists built, read and searched (and refused past their handles),
// the output options block out and back, printing with published settings
// (scale, page-range texts, refusals), tools of older modules, messages to
// other modules, file writing and the memory routines. A test module prints
// a five-page document through the record with the range "1-3, 5".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "../model/model_fixture.h"
#include "callbacks/callback_registry.h"
#include "callbacks/host_options.h"
#include "colour/print_settings.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_services.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "pictures/picture_box.h"
#include "colour/colour_entries.h"
#include "colour/colour_helpers.h"
#include "module_folders.h"
#include "platform/file_manager.h"
#include "platform/measurement.h"
#include "system/controls/dialog.h"
#include "system/controls/dialog_template.h"
#include "system/window/window.h"
#include "platform/fixed.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "files/host_function_tables.h"
#include "plugins/host_callback_record.h"
#include "plugins/program_host_functions.h"
#include "typography/font_lists.h"
#include "plugins/module_table.h"
#include "plugins/older_service_slots.h"
#include "plugins/plugin_tools.h"
#include "plugins/document_entries.h"
#include "plugins/published_copies.h"
#include "plugins/style_sheet_entries.h"
#include "print/page_output.h"
#include "print/postscript_vocabulary.h"
#include "print/print_records.h"
#include "print/printer_setup.h"
#include "system/module/module.h"
#include "system/print/print.h"
#include "tests/callback_subscriber.h"
#include "tests/program_resources.h"
#include "text/style_records.h"
#include "vennar_host_record.h"
#include "vennar_published_records.h"

namespace fs = std::filesystem;

namespace {

using A = std::uintptr_t;

// A slot of the record called as a module calls it: every argument a word.
template <typename... Args>
A CallSlot(const HostCallbackRecord* record, std::size_t offset, Args... args) {
    A routine = 0;
    std::memcpy(&routine, reinterpret_cast<const std::uint8_t*>(record) + offset, sizeof routine);
    return reinterpret_cast<A (*)(decltype(A(args))...)>(routine)(A(args)...);
}
#define SLOT(name) offsetof(HostCallbackRecord, name)
template <typename T>
A Address(T* p) {
    return reinterpret_cast<A>(p);
}

// A handle holding the bytes given.
Handle HandleOf(const std::string& bytes) {
    Handle h = AllocateHandle(static_cast<std::int32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(DerefHandle(h), bytes.data(), bytes.size());
    return h;
}
std::string BytesOf(Handle h) {
    return std::string(DerefHandleAs<const char>(h), static_cast<std::size_t>(GetHandleSize(h)));
}
// A page-range text as modules hand it: a length byte, then the characters.
Handle RangeText(const std::string& text) { return HandleOf(std::string(1, char(text.size())) + text); }

std::vector<PageRange> RangesOf(Handle list) {
    std::vector<PageRange> ranges;
    std::int16_t first = 0, last = 0, cursor = 0;
    for (StepPageRange(list, &first, &last, false, &cursor); cursor >= 0; StepPageRange(list, &first, &last, false, &cursor))
        ranges.push_back({first, last});
    return ranges;
}

// The printer writes its files into a folder of the test's own.
struct PrintFolder {
    PrintFolder() {
        char pattern[] = "/tmp/vennar-service-XXXXXX";
        path = mkdtemp(pattern);
        sys::SetFilePrinterFolder(path.string());
        static const bool once = [] {
            AllocatePrintRecords();
            InstallPageOutput();
            if (GetPsVocabularyTable() == kNoHandle) BuildPsVocabularyTable();
            return true;
        }();
        (void)once;
    }
    ~PrintFolder() {
        sys::SetFilePrinterFolder("");
        std::error_code error;
        if (!std::getenv("KEEP_PRINTED")) fs::remove_all(path, error);
    }
    std::vector<fs::path> Files() const {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(path))
            if (entry.path().extension() == ".ps") files.push_back(entry.path());
        return files;
    }
    fs::path path;
};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ServiceSlots : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        ASSERT_TRUE(CreateModuleTable(1));
        ASSERT_TRUE(CreateHostOptionRecord());
        record = CreateHostCallbackRecord();
        ASSERT_NE(record, nullptr);
    }
    void TearDown() override {
        FreeAllPublishedCopies();
        DisposeHostCallbackRecord();
        DisposeModuleTable();
        ModelTest::TearDown();
    }
    PrintSettingsRecord* Block() const { return DerefHandleAs<PrintSettingsRecord>(CurrentDocument->printSettings); }
    HostCallbackRecord* record = nullptr;
    AnsweredAlerts alerts;
};

TEST_F(ServiceSlots, TheServiceSlotsHaveTheirOperations) {
    const std::vector<std::string> missing = ListSlotsNotBuilt();
    for (const char* name : {"PrintWithPublishedSettings", "OutputOptionsBlock", "CopyFontListEntry", "LookupFontInList",
                             "CopyFontListRecord", "SendMessageToModule", "RegisterOlderPluginTool",
                             "SetModuleDialogItemText", "WriteModuleFile", "ClearBytes", "LegacyClearOutputs",
                             "ReadEpsPlates", "GetPublishedGuideList", "SetStyleSheetFromPublished"})
        EXPECT_EQ(std::count(missing.begin(), missing.end(), std::string(name)), 0) << name;
}

// ---- Font lists -------------------------------------------------------------------

// A module font list of three entries, written through the slot.
Handle BuildFontList(const HostCallbackRecord* record) {
    struct Entry {
        std::int16_t id;
        const char *first, *second;
    } entries[] = {{3, "Times", "Times-Roman"}, {7, "", "Courier"}, {9, "Helvetica", ""}, {11, "Courier", "Courier"}};
    std::int32_t size = 2;
    for (const Entry& e : entries) size += 4 + std::int32_t(std::strlen(e.first) + std::strlen(e.second));
    Handle list = AllocateHandleClear(size);
    const std::int16_t count = 4;
    std::memcpy(DerefHandle(list), &count, 2);
    std::int32_t offset = 2;
    for (Entry& e : entries) {
        std::int16_t id = e.id;
        EXPECT_EQ(CallSlot(record, SLOT(CopyFontListEntry), list, Address(&id), Address(e.first), Address(e.second),
                           Address(&offset), 2) & 0xFF,
                  1u);
    }
    EXPECT_EQ(offset, size) << "each write advances past its entry";
    return list;
}

TEST_F(ServiceSlots, FontListEntriesAreWrittenReadAndLookedUpByEachMode) {
    Handle list = BuildFontList(record);
    // The entries lie one after the other, with no bytes between the id and the first name.
    EXPECT_EQ(BytesOf(list).substr(0, 22), std::string("\x04\x00\x03\x00Times\0Times-Roman\0", 22));

    std::int16_t id = 0;
    char first[256], second[256];
    std::int32_t offset = 2;
    ASSERT_EQ(CallSlot(record, SLOT(CopyFontListEntry), list, Address(&id), Address(first), Address(second),
                       Address(&offset), 1) & 0xFF, 1u);
    EXPECT_EQ(id, 3);
    EXPECT_STREQ(first, "Times");
    EXPECT_STREQ(second, "Times-Roman");
    EXPECT_EQ(offset, 2 + 4 + 5 + 11);

    struct Case {
        const char* what;
        std::int32_t mode;
        std::int16_t id;
        const char* name;
        bool found;
        std::int16_t idAfter;
        const char* nameAfter;
    } cases[] = {
        {"1: by first name", 1, 0, "Helvetica", true, 9, "Helvetica"},
        {"1: second names are not first names", 1, 0, "Times-Roman", false, 0, "Times-Roman"},
        {"2: by second name", 2, 0, "Times-Roman", true, 3, "Times-Roman"},
        {"3: second names, then first names", 3, 0, "Helvetica", true, 9, "Helvetica"},
        {"3: an entry's second name before a later first name", 3, 0, "Courier", true, 7, "Courier"},
        {"4: the first name by id", 4, 3, "", true, 3, "Times"},
        {"5: the second name by id", 5, 3, "", true, 3, "Times-Roman"},
        {"5: the first name when the second is empty", 5, 9, "", true, 9, "Helvetica"},
        {"6: first name to second name", 6, 0, "Times", true, 3, "Times-Roman"},
        {"6: an empty second name ends the search", 6, 0, "Helvetica", false, 0, "Helvetica"},
        {"7: second name to first name", 7, 0, "Times-Roman", true, 3, "Times"},
        // Entry 7 has the second name but no first; entry 11 would match.
        {"7: an empty first name ends the search", 7, 0, "Courier", false, 0, "Courier"},
        {"no such id", 4, 42, "", false, 42, ""},
        {"mode 8", 8, 0, "Times", false, 0, "Times"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::int16_t lookId = c.id;
        char name[256] = {};
        std::strcpy(name, c.name);
        EXPECT_EQ(CallSlot(record, SLOT(LookupFontInList), Address(&lookId), Address(name), c.mode, list) & 0xFF,
                  c.found ? 1u : 0u);
        EXPECT_EQ(lookId, c.idAfter);
        EXPECT_STREQ(name, c.nameAfter);
    }
    char name[256] = "Times";
    // Modes and directions are whole words: 0x10001 is neither mode 1 nor direction 1.
    std::int16_t wideId = 0;
    EXPECT_EQ(CallSlot(record, SLOT(LookupFontInList), Address(&wideId), Address(name), 0x10001, list) & 0xFF, 0u);
    EXPECT_EQ(wideId, 0);
    Handle copy = HandleOf(BytesOf(list));
    std::int16_t writtenId = 8;
    char one[256] = "Optima", two[256] = "Optima-Bold";
    std::int32_t at = 2;
    ASSERT_EQ(CallSlot(record, SLOT(CopyFontListEntry), copy, Address(&writtenId), Address(one), Address(two),
                       Address(&at), 0x10001) & 0xFF, 1u);
    EXPECT_EQ(BytesOf(copy).substr(2, 21), std::string("\x08\x00Optima\0Optima-Bold\0", 21)) << "written, not read";
    FreeHandle(copy);
    EXPECT_EQ(CallSlot(record, SLOT(LookupFontInList), 0, Address(name), 1, list) & 0xFF, 0u) << "no id pointer";
    EXPECT_EQ(CallSlot(record, SLOT(LookupFontInList), Address(&id), 0, 1, list) & 0xFF, 0u) << "no name buffer";
    FreeHandle(list);
}

TEST_F(ServiceSlots, FontListBytesPastTheHandleAreRefusedAndNothingChanges) {
    Handle list = BuildFontList(record);
    const std::string before = BytesOf(list);
    std::int16_t id = 5;
    char first[256] = "Palatino", second[256] = "Palatino-Roman";
    // Writing over the last entry would run past the handle: it is not resized.
    std::int32_t offset = GetHandleSize(list) - 8;
    EXPECT_EQ(CallSlot(record, SLOT(CopyFontListEntry), list, Address(&id), Address(first), Address(second),
                       Address(&offset), 2) & 0xFF, 0u);
    EXPECT_EQ(offset, GetHandleSize(list) - 8);
    EXPECT_EQ(BytesOf(list), before);
    // A name of 256 characters does not fit the buffers names are read into.
    std::string longName(300, 'x');
    offset = 2;
    EXPECT_EQ(CallSlot(record, SLOT(CopyFontListEntry), list, Address(&id), Address(longName.data()), Address(second),
                       Address(&offset), 2) & 0xFF, 0u);
    EXPECT_EQ(BytesOf(list), before);

    // A list cut inside its last name: reading stops there, and a search
    // meets the damage and finds nothing past it.
    Handle cut = HandleOf(before.substr(0, before.size() - 3));
    offset = 2 + 4 + 5 + 11 + 4 + 7 + 4 + 9;
    const std::int32_t at = offset;
    std::strcpy(first, "unchanged");
    EXPECT_EQ(CallSlot(record, SLOT(CopyFontListEntry), cut, Address(&id), Address(first), Address(second),
                       Address(&offset), 1) & 0xFF, 0u);
    EXPECT_EQ(offset, at);
    EXPECT_STREQ(first, "unchanged");
    char name[256] = "Courier";
    std::int16_t found = 0;
    EXPECT_EQ(CallSlot(record, SLOT(LookupFontInList), Address(&found), Address(name), 1, cut) & 0xFF, 0u);
    // A count beyond the entries the handle holds.
    std::string counted = before;
    counted[0] = 40;
    Handle overCounted = HandleOf(counted);
    char missing[256] = "Nowhere";
    EXPECT_EQ(CallSlot(record, SLOT(LookupFontInList), Address(&found), Address(missing), 1, overCounted) & 0xFF, 0u);
    offset = -4;
    EXPECT_EQ(CallSlot(record, SLOT(CopyFontListEntry), list, Address(&id), Address(first), Address(second),
                       Address(&offset), 1) & 0xFF, 0u);
    FreeHandle(overCounted);
    FreeHandle(cut);
    FreeHandle(list);
}

// A record in its memory form: the head, then the three strings' buffers.
struct FontRecord {
    std::uint8_t bytes[kFontRecordSize] = {};
    char strings[3][256] = {};
    FontRecord() {
        for (int i = 0; i < 3; i++) {
            char* p = strings[i];
            std::memcpy(bytes + kFontRecordHeadSize + 8 * i, &p, sizeof p);
        }
    }
};

TEST_F(ServiceSlots, FontRecordsAreAppendedWithTheirEntryAndReadBack) {
    Handle list = HandleOf(std::string("\x00\x00", 2));
    Handle records = AllocateHandle(0);
    FontRecord in;
    const std::int16_t headId = 21;
    std::memcpy(in.bytes, &headId, 2);
    in.bytes[13] = 0x5A;
    std::strcpy(in.strings[0], "Minion");
    std::strcpy(in.strings[1], "");
    std::strcpy(in.strings[2], "Minion Pro");
    char first[256] = "Minion", second[256] = "Minion-Regular";
    ASSERT_EQ(CallSlot(record, SLOT(CopyFontListRecord), list, records, Address(in.bytes), Address(first),
                       Address(second), 0, 2) & 0xFF, 1u);
    EXPECT_EQ(GetHandleSize(records), 6 + 0 + 10 + 17);
    // The entry {the head's id, the two names}, then two zero bytes.
    EXPECT_EQ(BytesOf(list), std::string("\x00\x00\x15\x00Minion\0Minion-Regular\0\0\0", 28));
    std::int32_t entryOffset = 0;
    std::memcpy(&entryOffset, in.bytes + 2, 4);
    EXPECT_EQ(entryOffset, 2) << "the font list's size before the entry";

    // Read back: the head and strings, then the entry's names.
    FontRecord out;
    char outFirst[256] = {}, outSecond[256] = {};
    std::int32_t offset = 0;
    ASSERT_EQ(CallSlot(record, SLOT(CopyFontListRecord), list, records, Address(out.bytes), Address(outFirst),
                       Address(outSecond), Address(&offset), 1) & 0xFF, 1u);
    EXPECT_EQ(std::memcmp(out.bytes, in.bytes, kFontRecordHeadSize), 0);
    EXPECT_STREQ(out.strings[0], "Minion");
    EXPECT_STREQ(out.strings[1], "");
    EXPECT_STREQ(out.strings[2], "Minion Pro");
    EXPECT_EQ(offset, 14 + 7 + 1 + 11);
    EXPECT_STREQ(outFirst, "Minion");
    EXPECT_STREQ(outSecond, "Minion-Regular");

    // A record whose entry offset lies past the font list is refused whole.
    const std::string kept = BytesOf(records);
    std::int32_t past = 400;
    std::memcpy(DerefHandleAs<std::uint8_t>(records) + 2, &past, 4);
    std::strcpy(out.strings[0], "kept");
    offset = 0;
    EXPECT_EQ(CallSlot(record, SLOT(CopyFontListRecord), list, records, Address(out.bytes), Address(outFirst),
                       Address(outSecond), Address(&offset), 1) & 0xFF, 0u);
    EXPECT_EQ(offset, 0);
    EXPECT_STREQ(out.strings[0], "kept");
    // Strings that run past the record list.
    Handle cut = HandleOf(kept.substr(0, 18));
    EXPECT_EQ(CallSlot(record, SLOT(CopyFontListRecord), list, cut, Address(out.bytes), Address(outFirst),
                       Address(outSecond), Address(&offset), 1) & 0xFF, 0u);
    FreeHandle(cut);
    FreeHandle(records);
    FreeHandle(list);
}

// ---- Output options --------------------------------------------------------------

TEST_F(ServiceSlots, TheOutputOptionsBlockCarriesTheJobAndComesBackUnchanged) {
    ASSERT_GE(NewDocument(false), 0);
    PrintSettingsRecord* block = Block();
    block->jobFlags = kJobThumbnails | kJobCollate | (2u << kJobPageSequenceShift) | (2u << 9) | kJobSeparations |
                      kJobGreyConversion | kJobIncludeBlankPages | (2u << 24) | (1u << 22) | (2u << kJobTilingShift) |
                      kJobNegative | kJobPortrait;
    block->paperSizeIndex = 0x0103;
    block->resolution = 1270;
    block->frequency = IntToFixed(133);
    block->paperWidth = IntToFixed(612);
    block->tileOverlap = IntToFixed(18);
    std::strcpy(block->descriptionName, "Imagesetter");
    const std::uint32_t jobBefore = block->jobFlags;

    const std::int32_t handlesBefore = CountLiveHandles();
    Handle options = kNoHandle;
    CallSlot(record, SLOT(OutputOptionsBlock), Address(&options), 0);
    ASSERT_NE(options, kNoHandle);
    ASSERT_EQ(GetHandleSize(options), kOutputOptionsBlockSize);
    const auto* b = DerefHandleAs<const std::uint8_t>(options);
    std::uint16_t flags = 0, data = 0;
    std::memcpy(&flags, b, 2);
    std::memcpy(&data, b + 28, 2);
    // Thumbnails, Collate, Even, registration on Off Center, Separations,
    // Absolute Overlap clear, blank pages; job flag 14 set clears bit 11.
    EXPECT_EQ(flags, 0x0004 | 0x0008 | (2 << 5) | 0x0100 | 0x1000 | 0x0200 | 0x0400 | 0x4000);
    EXPECT_EQ(b[2], 0x03) << "the paper size's low byte";
    EXPECT_EQ(data, 0x6) << "Clean 8-bit";
    EXPECT_EQ(b[32], 1) << "Output";
    EXPECT_EQ(b[33], 2) << "Tiling";
    Handle name = 0;
    std::memcpy(&name, b + 38, 4);
    EXPECT_EQ(GetHandleSize(name), kOutputOptionsNameSize);
    EXPECT_STREQ(DerefHandleAs<const char>(name), "Imagesetter");

    // Back unchanged: every flag the block carries stays as it was.
    block->jobFlags = 0;
    CallSlot(record, SLOT(OutputOptionsBlock), Address(&options), 1);
    const std::uint32_t carried = jobBefore & ~(kJobNegative | kJobPortrait);
    EXPECT_EQ(+block->jobFlags, carried);
    EXPECT_EQ(+block->paperSizeIndex, 0x03);
    EXPECT_EQ(+block->resolution, 1270);
    EXPECT_EQ(+block->frequency, IntToFixed(133));
    EXPECT_EQ(+block->tileOverlap, IntToFixed(18));

    // Registration and data as a module sets them.
    struct Case {
        std::uint16_t flags, data;
        std::uint32_t registration, dataKind;
    } cases[] = {{0x0000, 0x0, 0, 0}, {0x0100, 0x2, 1, 1}, {0x1100, 0x6, 2, 2}, {0x1000, 0x4, 0, 0}};
    for (const Case& c : cases) {
        auto* w = DerefHandleAs<std::uint8_t>(options);
        std::memcpy(w, &c.flags, 2);
        std::memcpy(w + 28, &c.data, 2);
        CallSlot(record, SLOT(OutputOptionsBlock), Address(&options), 1);
        EXPECT_EQ((block->jobFlags >> 9) & 3u, c.registration) << c.flags;
        EXPECT_EQ((block->jobFlags >> 24) & 3u, c.dataKind) << c.data;
    }

    // A module's name of 80 characters without an end stays terminated.
    std::memcpy(&name, DerefHandleAs<std::uint8_t>(options) + 38, 4);
    std::memset(DerefHandle(name), 'N', kOutputOptionsNameSize);
    CallSlot(record, SLOT(OutputOptionsBlock), Address(&options), 1);
    EXPECT_EQ(std::string(block->descriptionName), std::string(79, 'N'));
    // A block cut short is not applied.
    Handle shortBlock = HandleOf(BytesOf(options).substr(0, 30));
    block->jobFlags = 0;
    CallSlot(record, SLOT(OutputOptionsBlock), Address(&shortBlock), 1);
    EXPECT_EQ(+block->jobFlags, 0u);
    FreeHandle(shortBlock);

    CallSlot(record, SLOT(OutputOptionsBlock), Address(&options), 2);
    EXPECT_EQ(options, kNoHandle);
    EXPECT_EQ(CountLiveHandles(), handlesBefore) << "the block and both copies freed";
    // A 0 variable: modes 1 and 2 do nothing.
    CallSlot(record, SLOT(OutputOptionsBlock), Address(&options), 1);
    CallSlot(record, SLOT(OutputOptionsBlock), Address(&options), 2);
    EXPECT_EQ(CountLiveHandles(), handlesBefore);
}

TEST_F(ServiceSlots, AnOutputOptionsBlockThatCannotBeMadeLeavesTheVariableZero) {
    Handle options = kNoHandle;
    ASSERT_GE(NewDocument(false), 0);
    const std::int32_t handlesBefore = CountLiveHandles();
    for (int successes = 0; successes < 3; successes++) {
        options = 77;
        FailAllocationsAfter(successes);
        CallSlot(record, SLOT(OutputOptionsBlock), Address(&options), 0);
        StopFailingAllocations();
        EXPECT_EQ(options, kNoHandle) << successes;
        EXPECT_EQ(CountLiveHandles(), handlesBefore) << successes;
    }
}

// ---- Printing with published settings ------------------------------------------

struct Published {
    std::uint8_t settings[kPublishedPrintSettingsSize] = {};
    std::uint8_t range[kPublishedPrintRangeSize] = {};
    template <typename T>
    void Set(std::uint8_t* bytes, int at, T value) {
        std::memcpy(bytes + at, &value, sizeof value);
    }
    Published() {
        Set<std::uint16_t>(settings, 324, 1);
        Set<std::uint16_t>(settings, 326, 600);
        Set<std::uint16_t>(settings, 328, 100);
        Set<Fixed>(settings, 330, IntToFixed(612));
        Set<std::uint16_t>(settings, 346, 0x4);
        Set<std::uint16_t>(settings, 348, 0x4);
        Set<std::uint16_t>(settings, 350, 60);
        Set<std::int16_t>(range, 0, 1);
        Set<std::int16_t>(range, 10, 999);
    }
};

TEST_F(ServiceSlots, PublishedSettingsReachTheDocumentAndAScaleOfZeroIsRefused) {
    PrintFolder folder;
    ASSERT_GE(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));
    Published p;
    p.Set<std::uint16_t>(p.settings, 322, 0x0002 | 0x0008 | (1 << 7) | (1 << 11) | (1 << 13));
    p.Set<std::uint16_t>(p.settings, 346, 0x0001 | 0x0004 | 0x8000 | (2 << 9));
    p.Set<std::uint16_t>(p.settings, 348, 0x0001 | 0x0004 | (1 << 3));
    std::strcpy(reinterpret_cast<char*>(p.settings + 66), std::string(120, 'P').c_str());
    p.Set<std::uint16_t>(p.settings, 328, 0);
    Block()->jobFlags = kJobFlipHorizontal | kJobModelPlates;
    const std::string before(reinterpret_cast<const char*>(Block()), kPrintSettingsBlockSize);
    EXPECT_EQ(CallSlot(record, SLOT(PrintWithPublishedSettings), Address(p.settings), Address(p.range)) & 0xFF, 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Block()), kPrintSettingsBlockSize), before);
    EXPECT_TRUE(folder.Files().empty());

    p.Set<std::uint16_t>(p.settings, 328, 200);
    EXPECT_EQ(CallSlot(record, SLOT(PrintWithPublishedSettings), Address(p.settings), Address(p.range)) & 0xFF, 1u);
    const PrintSettingsRecord* block = Block();
    EXPECT_EQ(+block->scale, IntToFixed(1) / 2) << "200% stores 0.5";
    const std::uint32_t job = block->jobFlags;
    EXPECT_TRUE(job & kJobNegative);
    EXPECT_FALSE(job & kJobFlipHorizontal);
    EXPECT_FALSE(job & kJobPortrait) << "bit 3: Landscape";
    EXPECT_EQ((job >> 9) & 3u, 1u);
    EXPECT_FALSE(job & kJobAbsoluteOverlap) << "bit 11 set clears it";
    EXPECT_TRUE(job & kJobSeparations);
    EXPECT_EQ((job >> 22) & 3u, 1u);
    EXPECT_EQ((job >> 24) & 3u, 1u) << "Binary";
    EXPECT_EQ((job >> 26) & 3u, 2u);
    EXPECT_TRUE(job & kJobCollate);
    EXPECT_TRUE(job & kJobIncludeBlankPages);
    EXPECT_EQ((job >> kJobPageSequenceShift) & 3u, 1u);
    EXPECT_TRUE(job & kJobModelPlates) << "flags the module does not hand in stay";
    EXPECT_EQ(+block->resolution, 600);
    EXPECT_EQ(+block->frequency, IntToFixed(60));
    EXPECT_EQ(std::string(block->descriptionName), std::string(79, 'P'));
    EXPECT_TRUE(PrintSettings()->jobOptions & kOptionDetailedStatus);
    EXPECT_EQ(*GetHostOptionRecord()->cell0, 100) << "no FREQ table 999: the program's own";
    EXPECT_EQ(folder.Files().size(), 1u);
}

// The scale is an unsigned percentage: 40000% stores 100/40000 (to the
// nearest 1/65536), not a negative ratio.
TEST_F(ServiceSlots, APublishedScaleAbove32767StoresItsSmallRatio) {
    PrintFolder folder;
    ASSERT_GE(NewDocument(false), 0);
    Published p;
    p.Set<std::uint16_t>(p.settings, 328, 40000);
    CallSlot(record, SLOT(PrintWithPublishedSettings), Address(p.settings), Address(p.range));
    EXPECT_EQ(+Block()->scale, 164);
    EXPECT_EQ(+PrintSettings()->scale, 164);
}

// The table the range names is the job's: its first screen record takes
// the module's resolution, frequency and screens.
TEST_F(ServiceSlots, TheScreenTableTheRangeNamesTakesTheModulesScreens) {
    PrintFolder folder;
    ASSERT_GE(NewDocument(false), 0);
    Published p;
    p.Set<std::int16_t>(p.range, 10, 100);
    p.Set<std::uint16_t>(p.settings, 326, 2400);
    p.Set<std::uint16_t>(p.settings, 350, 150);
    for (int i = 0; i < 4; i++) {
        p.Set<Fixed>(p.settings, 354 + 4 * i, IntToFixed(140 + i));
        p.Set<Fixed>(p.settings, 370 + 4 * i, IntToFixed(15 * i));
        p.Set<std::uint16_t>(p.settings, 386 + 2 * i, std::uint16_t(i + 1));
    }
    CallSlot(record, SLOT(PrintWithPublishedSettings), Address(p.settings), Address(p.range));
    EXPECT_EQ(*GetHostOptionRecord()->cell0, 100);
    const Handle table = LoadResourceByType(MakeFourCharCode("FREQ"), 100);
    ASSERT_GE(GetHandleSize(table), 50);
    const auto* r = DerefHandleAs<const std::uint8_t>(table);
    auto at = [&](int offset, auto zero) {
        decltype(zero) v;
        std::memcpy(&v, r + offset, sizeof v);
        return v;
    };
    EXPECT_EQ(at(0, std::uint16_t()), 2400);
    EXPECT_EQ(at(2, Fixed()), IntToFixed(150));
    EXPECT_EQ(at(6, Fixed()), IntToFixed(150));
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(at(10 + 4 * i, Fixed()), IntToFixed(140 + i));
        EXPECT_EQ(at(26 + 4 * i, Fixed()), IntToFixed(15 * i));
        EXPECT_EQ(at(42 + 2 * i, std::uint16_t()), i + 1);
    }
}

// The job's page ranges and copies as the job begins: the text's ranges,
// or with a master spread shown, that spread's pages; the range's copies.
std::vector<PageRange> gJobRanges;
std::int16_t gJobCopies = 0;
TEST_F(ServiceSlots, TheJobPrintsTheCopiesAndTheTextsRangesOrTheMasterSpreadShown) {
    PrintFolder folder;
    ASSERT_GE(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));
    test_callbacks::Subscribe(389, [](void*) -> std::uint32_t {
        gJobRanges = RangesOf(PrintSettings()->pageRanges);
        gJobCopies = PrintSettings()->copies;
        return 0;
    });
    Published p;
    Handle text = RangeText("1-3, 5");
    p.Set<std::uint32_t>(p.range, 14, text);
    p.Set<std::int16_t>(p.range, 0, 3);
    gJobRanges.clear();
    EXPECT_EQ(CallSlot(record, SLOT(PrintWithPublishedSettings), Address(p.settings), Address(p.range)) & 0xFF, 1u);
    EXPECT_EQ(gJobCopies, 3) << "the range's copies, not the printer's";
    ASSERT_EQ(gJobRanges.size(), 2u);
    EXPECT_EQ(gJobRanges[0].first, 1);
    EXPECT_EQ(gJobRanges[0].last, 3);
    EXPECT_EQ(gJobRanges[1].first, 5);
    EXPECT_EQ(gJobRanges[1].last, 5);

    // Master A shown: the text is not read.
    CurrentDocument->masterView = 1;
    CurrentDocument->shownMasterPage = 3;
    const SpreadRecord* master = GetSpreadListEntry(2);
    ASSERT_NE(master, nullptr);
    const std::int16_t first = std::int16_t(master->firstPageNumber);
    gJobRanges.clear();
    CallSlot(record, SLOT(PrintWithPublishedSettings), Address(p.settings), Address(p.range));
    CurrentDocument->masterView = 0;
    ASSERT_EQ(gJobRanges.size(), 1u);
    EXPECT_EQ(gJobRanges[0].first, first);
    EXPECT_EQ(gJobRanges[0].last, first + CountSpreadPages(master) - 1);
    FreeHandle(text);
}

// The port of the document being printed, by number: the job's while its
// document is open, none before it opens.
std::uintptr_t gPortAtOpen = 1, gPortAtEnd = 0;
TEST_F(ServiceSlots, ThePrintPortIsTheJobsWhileItsDocumentIsOpen) {
    PrintFolder folder;
    InstallProgramHostFunctions();
    HostFunctionAddress word = 1464;
    ASSERT_EQ(ResolveHostFunctions(0, &word, 1), 0);
    static auto port = reinterpret_cast<std::uint32_t (*)(std::uintptr_t*)>(word);
    std::uintptr_t out = 5;
    EXPECT_EQ(port(&out), 0u);
    EXPECT_EQ(out, 0u) << "no job";
    EXPECT_NE(port(nullptr), 0u);
    ASSERT_GE(NewDocument(false), 0);
    test_callbacks::Subscribe(164, [](void*) -> std::uint32_t { return port(&gPortAtOpen); });
    test_callbacks::Subscribe(194, [](void*) -> std::uint32_t { return port(&gPortAtEnd); });
    Published p;
    EXPECT_EQ(CallSlot(record, SLOT(PrintWithPublishedSettings), Address(p.settings), Address(p.range)) & 0xFF, 1u);
    EXPECT_EQ(gPortAtOpen, 0u);
    EXPECT_NE(gPortAtEnd, 0u);
}

TEST_F(ServiceSlots, PageRangeTextsBecomeListsOrNone) {
    struct Case {
        const char* text;
        std::vector<PageRange> ranges;  // empty: no list
    } cases[] = {
        {"1-3, 5", {{1, 3}, {5, 5}}},
        {" 2 - 4 ", {{2, 4}}},
        {"4,2", {{4, 4}, {2, 2}}},
        {",1", {}},
        {"1,,2", {}},
        {"-3", {}},
        {"1-x", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::int32_t handles = CountLiveHandles();
        Handle text = RangeText(c.text);
        const Handle list = ParseModulePageRangeText(text);
        if (c.ranges.empty()) {
            EXPECT_EQ(list, kNoHandle);
        } else {
            ASSERT_NE(list, kNoHandle);
            const auto ranges = RangesOf(list);
            ASSERT_EQ(ranges.size(), c.ranges.size());
            for (std::size_t i = 0; i < ranges.size(); i++) {
                EXPECT_EQ(ranges[i].first, c.ranges[i].first);
                EXPECT_EQ(ranges[i].last, c.ranges[i].last);
            }
            FreeHandle(list);
        }
        FreeHandle(text);
        EXPECT_EQ(CountLiveHandles(), handles);
    }
    // The characters run to the end of the handle, whatever its length byte says.
    for (const std::string& bytes : {std::string("\x09" "1-3", 4), std::string("\x01" "1-3", 4)}) {
        Handle text = HandleOf(bytes);
        const Handle list = ParseModulePageRangeText(text);
        ASSERT_NE(list, kNoHandle) << int(bytes[0]);
        const auto ranges = RangesOf(list);
        ASSERT_EQ(ranges.size(), 1u);
        EXPECT_EQ(ranges[0].first, 1);
        EXPECT_EQ(ranges[0].last, 3);
        FreeHandle(list);
        FreeHandle(text);
    }
    Handle empty = AllocateHandle(0);
    EXPECT_EQ(ParseModulePageRangeText(empty), kNoHandle);
    FreeHandle(empty);
}

TEST_F(ServiceSlots, ARangeTextWhoseLengthRunsPastItsHandlePrintsTheHandlesPages) {
    PrintFolder folder;
    ASSERT_GE(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));
    test_callbacks::Subscribe(389, [](void*) -> std::uint32_t {
        gJobRanges = RangesOf(PrintSettings()->pageRanges);
        return 0;
    });
    Published p;
    Handle text = HandleOf(std::string("\x20" "2-3", 4));
    p.Set<std::uint32_t>(p.range, 14, text);
    gJobRanges.clear();
    EXPECT_EQ(CallSlot(record, SLOT(PrintWithPublishedSettings), Address(p.settings), Address(p.range)) & 0xFF, 1u);
    ASSERT_EQ(gJobRanges.size(), 1u);
    EXPECT_EQ(gJobRanges[0].first, 2);
    EXPECT_EQ(gJobRanges[0].last, 3);
    EXPECT_EQ(folder.Files().size(), 1u);
    FreeHandle(text);
    EXPECT_EQ(CallSlot(record, SLOT(PrintWithPublishedSettings), 0, Address(p.range)) & 0xFF, 0u);
}

// ---- EPS plates -------------------------------------------------------------------

TEST_F(ServiceSlots, ThePlatesOfAPlacedEpsFileAndTheFirstPlateFileMissing) {
    ASSERT_GE(NewDocument(false), 0);
    const fs::path root = fs::temp_directory_path() / ("vennar-eps-plates-" + std::to_string(getpid()));
    fs::create_directories(root);
    std::ofstream(root / "pic.C", std::ios::binary) << "cyan plate";
    std::ofstream(root / "pic.eps", std::ios::binary)
        << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%DocumentProcessColors: Cyan Black\n"
           "%%DocumentCustomColors: (Gold) (Teal)\n%%CyanPlate: pic.C\n%%MagentaPlate: pic.M\n"
           "%%EndComments\n0 0 moveto\n%%Trailer\n%%EOF\n";
    std::ofstream(root / "pic.tif", std::ios::binary) << "II*";
    auto place = [&](const char* file, FourCharCode type) {
        PictureBoxRecord* box =
            AsPictureBox(AddBox(GetSpreadByIndex(1), kItemPictureBox, {Pt(100), Pt(100), Pt(200), Pt(200)}));
        PictureFileRecordHead head{};
        head.fileType = type;
        box->pictureRecord = NewPictureFileRecord(head, (root / file).c_str());
        return box;
    };
    std::uint16_t missing = 0x5555;
    Handle names = kNoHandle, plates = kNoHandle;
    std::uint32_t word = 9;
    SetCurrentItem(nullptr);
    EXPECT_EQ(std::int32_t(CallSlot(record, SLOT(ReadEpsPlates), 7, Address(&missing), Address(&names),
                                    Address(&plates), Address(&word))), -43) << "no item";
    SetCurrentItem(place("pic.tif", MakeFourCharCode("TIFF")));
    EXPECT_EQ(std::int32_t(CallSlot(record, SLOT(ReadEpsPlates), 7, Address(&missing), Address(&names),
                                    Address(&plates), Address(&word))), -43) << "a TIFF picture";
    EXPECT_EQ(missing, 0x5555);
    EXPECT_EQ(names, kNoHandle);
    EXPECT_EQ(word, 9u) << "nothing written";

    SetCurrentItem(place("pic.eps", MakeFourCharCode("EPSF")));
    EXPECT_EQ(CallSlot(record, SLOT(ReadEpsPlates), 7, Address(&missing), Address(&names), Address(&plates),
                       Address(&word)), 0u);
    EXPECT_EQ(word, 0u);
    ASSERT_NE(names, kNoHandle);
    EXPECT_EQ(BytesOf(names), std::string("\x02\x00Gold\0Teal\0", 12));
    ASSERT_EQ(GetHandleSize(plates), 240);
    const auto* bytes = DerefHandleAs<const std::uint8_t>(plates);
    std::vector<int> marked;
    for (int id = 0; id < 240; id++)
        if (bytes[id]) marked.push_back(id);
    // The process plates Cyan and Black, and the process ink each plate's
    // colour maps to: the cyan and magenta plates mark the document's inks.
    const ColorId magenta = FindColorByName(CurrentDocument->colorList, "Magenta", 0);
    const ColorId magentaInk = MapProcessColorId(CurrentDocument->colorList, magenta);
    const ColorId cyanInk = MapProcessColorId(CurrentDocument->colorList, kColorCyan);
    ASSERT_NE(magentaInk, magenta) << "the fixture needs an ink apart from the colour";
    std::vector<int> expected{1, 5, int(cyanInk), int(magentaInk)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(marked, expected);
    EXPECT_EQ(missing, magenta + 1) << "the magenta plate file is not there";
    FreeHandle(names);
    FreeHandle(plates);

    // Without handles asked for, none are made.
    missing = 1;
    EXPECT_EQ(CallSlot(record, SLOT(ReadEpsPlates), 7, Address(&missing), 0, 0, 0), 0u);
    SetCurrentItem(nullptr);
    fs::remove_all(root);
}

// ---- Tools, memory and files ------------------------------------------------------

TEST_F(ServiceSlots, OlderModulesRegisterNineToolsAtMost) {
    ForgetPluginTools();
    for (std::uint32_t i = 0; i < 9; i++)
        EXPECT_EQ(CallSlot(record, SLOT(RegisterOlderPluginTool), 0x7A000000u + i, 0, 100 + i, 200 + i, 0),
                  5u + i) << i;
    EXPECT_EQ(CallSlot(record, SLOT(RegisterOlderPluginTool), 0x7A0000FFu, 0, 1, 1, 0), 0u) << "a tenth";
    EXPECT_EQ(CountPluginTools(), 9);
    const PluginToolSlot* slot = GetPluginToolSlot(6);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->picture, 0u);
    EXPECT_EQ(slot->olderPicture, 101u);
    EXPECT_EQ(slot->secondPicture, 201u);
    EXPECT_EQ(slot->olderInterface, 1);
    EXPECT_EQ(slot->toolNumber, 6u);
    EXPECT_EQ(GetPluginToolSlot(14), nullptr);
    ForgetPluginTools();
    EXPECT_EQ(CallSlot(record, SLOT(RegisterOlderPluginTool), 0x7A000001u, 0, 1, 1, 0), 5u);
    EXPECT_EQ(CallSlot(record, SLOT(RegisterOlderPluginTool), 0x7A000001u, 0, 2, 2, 0), 0u) << "the same id";
    ForgetPluginTools();
}

TEST_F(ServiceSlots, TheMemoryRoutinesClearWhatTheyAreGiven) {
    std::uint8_t bytes[8];
    std::memset(bytes, 0xEE, sizeof bytes);
    CallSlot(record, SLOT(ClearBytes), Address(bytes + 1), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 8), std::string("\xEE\0\0\0\0\0\xEE\xEE", 8));
    CallSlot(record, SLOT(ClearBytes), Address(bytes), A(std::uint32_t(-4)));
    EXPECT_EQ(bytes[0], 0xEE) << "a negative count clears nothing";
    std::uint32_t word = 0xFFFFFFFF;
    std::uint8_t byte = 0xFF;
    CallSlot(record, SLOT(LegacyClearOutputs), 7, Address(&word), Address(&byte), 9);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(byte, 0);
    word = 5;
    CallSlot(record, SLOT(LegacyClearOutputs), 7, Address(&word), 0, 9);
    EXPECT_EQ(word, 0u);
}

TEST_F(ServiceSlots, WriteModuleFileWritesThroughTheHostsOwnHandler) {
    char pattern[] = "/tmp/vennar-write-XXXXXX";
    const int fd = mkstemp(pattern);
    ASSERT_GE(fd, 0);
    close(fd);
    std::int16_t reference = 0;
    ASSERT_EQ(OpenFileReference(0, 0, pattern, kPermissionReadWrite, &reference), 0);
    std::int32_t count = 5;
    const char data[] = "bytes";
    EXPECT_EQ(CallSlot(record, SLOT(WriteModuleFile), reference, Address(&count), Address(data)) & 0xFFFF, 0u);
    EXPECT_EQ(count, 5);
    CloseFileReference(reference);
    EXPECT_EQ(ReadAll(pattern), "bytes");
    EXPECT_NE(CallSlot(record, SLOT(WriteModuleFile), 999, Address(&count), Address(data)) & 0xFFFF, 0u)
        << "no such file";
    std::remove(pattern);
}

TEST_F(ServiceSlots, ADialogItemShowsTheSharedTextEnabledEmptiedOrDisabled) {
    sys::DialogTemplate t;
    t.style = sys::kStylePopup | sys::kStyleCaption;
    t.title = "Module";
    t.cx = 120;
    t.cy = 40;
    sys::DialogItemTemplate item;
    item.windowClass = sys::NameOrOrdinal::Ordinal(sys::kClassAtomEdit);
    item.style = sys::kStyleChild | sys::kStyleVisible | sys::kStyleTabStop;
    item.x = 4, item.y = 4, item.cx = 100, item.cy = 12;
    item.id = 21;
    t.items.push_back(item);
    const sys::WindowHandle dialog = sys::CreateDialogFromTemplate(
        t, 0, [](sys::WindowHandle, std::uint32_t, sys::WParam, sys::LParam) -> std::intptr_t { return 0; }, 0);
    ASSERT_NE(dialog, 0u);
    char* shared = const_cast<char*>(GetSharedMeasurementText());
    std::strcpy(shared, "12.5 pt");
    struct Case {
        std::int32_t state;
        const char* text;
        bool enabled;
    } cases[] = {{1, "", false}, {0, "12.5 pt", true}, {2, "12.5 pt", false}, {-1, "12.5 pt", false},
                 {0x10000, "12.5 pt", false}, {0x10001, "12.5 pt", false}};
    for (const Case& c : cases) {
        CallSlot(record, SLOT(SetModuleDialogItemText), dialog, 21, A(std::uint32_t(c.state)));
        EXPECT_EQ(sys::GetDialogItemText(dialog, 21), c.text) << c.state;
        EXPECT_EQ(sys::IsWindowEnabled(sys::GetDialogItem(dialog, 21)), c.enabled) << c.state;
    }
    shared[0] = 0;
    sys::DestroyWindow(dialog);
}

// The program's font list by number.
TEST_F(ServiceSlots, TheFontListIsReachedByNumber) {
    InstallProgramHostFunctions();
    auto entry = [](std::uint32_t number) {
        HostFunctionAddress word = number;
        EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
        return word;
    };
    Handle list = 77;
    EXPECT_EQ(reinterpret_cast<std::uint32_t (*)(Handle*)>(entry(989))(&list), 0u);
    EXPECT_EQ(list, GetInstalledFontNameList());
    EXPECT_NE(reinterpret_cast<std::uint32_t (*)(Handle*)>(entry(989))(nullptr), 0u) << "no result pointer";

}

// ---- Messages to modules --------------------------------------------------------

TEST_F(ServiceSlots, AMessageToACurrentInterfaceModuleAnswersZeroOr32769) {
    std::uint16_t answer = 0;
    EXPECT_EQ(CallSlot(record, SLOT(SendMessageToModule), 0x51515151u, 1, 2, Address(&answer)) & 0xFF, 0u)
        << "no module has the creator";
    static std::uint32_t dispatchAnswer = 0;
    static std::uint32_t heard[2];
    test_callbacks::Subscribe(kCallbackModuleMessage, [](void* r) -> std::uint32_t {
        std::memcpy(heard, static_cast<std::uint8_t*>(r) + 8, sizeof heard);
        return dispatchAnswer;
    });
    const std::uint32_t host = GetModuleCreator(0);
    for (std::uint32_t given : {5u, 0u}) {
        dispatchAnswer = given;
        answer = 1;
        EXPECT_EQ(CallSlot(record, SLOT(SendMessageToModule), host, 11, 12, Address(&answer)) & 0xFF, 1u);
        EXPECT_EQ(answer, given == 0 ? 0 : kModuleMessageUnheard) << given;
        EXPECT_EQ(heard[0], 11u);
        EXPECT_EQ(heard[1], 12u);
    }
}

// Older modules loaded from the modules folder.
class OlderServiceModules : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_TRUE(folders.locked());
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-older-service-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        config = pattern;
        setenv("XDG_CONFIG_HOME", pattern, 1);
        folders.Put("OlderFirst");
        const Handle list = ListModuleFiles();
        ASSERT_EQ(LoadModules(list, false), 2);
        FreeHandle(list);
        record = GetHostCallbackRecord();
        ASSERT_NE(record, nullptr);
        ASSERT_NE(module_folders::Record("OlderFirst"), nullptr);
    }
    void TearDown() override {
        ShutDownModules();
        fs::remove_all(config);
        ModelTest::TearDown();
    }
    module_folders::Folders folders;
    fs::path config;
    HostCallbackRecord* record = nullptr;
    AnsweredAlerts alerts;
};

constexpr std::uint32_t kOlderFirst = 0x31534D54;

// The module answers a message with the sum of its two values.
void AnswerWithSum(HostCallbackRecord* record, int) {
    if (record->call4 == 0x10000000) record->call66 = static_cast<std::int16_t>(record->call8 + record->call68);
}

TEST_F(OlderServiceModules, AnOlderModuleHearsTheMessageOnlyWithItsMaskBit) {
    ModuleRecord* module = module_folders::Record("OlderFirst");
    using Hook = void (*)(HostCallbackRecord*, int);
    *static_cast<Hook*>(sys::FindModuleEntryPoint(module->instance, "older_hook")) = AnswerWithSum;
    struct Case {
        std::uint32_t mask;
        std::uint16_t answer;
    } cases[] = {{0x10000000, 30}, {0x10000080, 30}, {0x00000080, kModuleMessageUnheard}};
    for (const Case& c : cases) {
        module->messageMask = c.mask;
        record->call66 = 3;
        std::uint16_t answer = 0;
        EXPECT_EQ(CallSlot(record, SLOT(SendMessageToModule), kOlderFirst, 10, 20, Address(&answer)) & 0xFF, 1u);
        EXPECT_EQ(answer, c.answer) << std::hex << c.mask;
        EXPECT_EQ(record->call66, 3) << "the caller's answer field comes back";
    }
    *static_cast<Hook*>(sys::FindModuleEntryPoint(module->instance, "older_hook")) = nullptr;
}

// The referee: the module prints pages 1 to 3 and 5 of five.
TEST_F(OlderServiceModules, AModulePrintsTheRangeItNamesAndGhostscriptRendersFourPages) {
    if (std::system("gs --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no Ghostscript";
    PrintFolder folder;
    ASSERT_GE(NewDocument(false), 0);
    ASSERT_TRUE(InsertPages(1, 4, 0, nullptr));
    module_folders::Record("OlderFirst")->messageMask = 0x10000000;
    Handle text = RangeText("1-3, 5");
    std::uint16_t answer = 0;
    ASSERT_EQ(CallSlot(record, SLOT(SendMessageToModule), kOlderFirst, 0x50524E54, text, Address(&answer)) & 0xFF, 1u);
    EXPECT_EQ(answer, 1) << "printed";
    FreeHandle(text);
    EXPECT_EQ(+PrintSettings()->pageRanges, kNoHandle) << "the job freed its list";

    const auto files = folder.Files();
    ASSERT_EQ(files.size(), 1u);
    const std::string ps = ReadAll(files[0]);
    std::vector<int> pages;
    const std::string mark = "%%ZVKPageBegin: ";
    for (std::size_t at = ps.find(mark); at != std::string::npos; at = ps.find(mark, at + 1))
        pages.push_back(std::atoi(ps.c_str() + at + mark.size()));
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 5}));
    const fs::path log = folder.path / "gs.log";
    const std::string command = "gs -q -dSAFER -dNOPAUSE -dBATCH -sDEVICE=bbox " + files[0].string() + " > " +
                                log.string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadAll(log);
    const std::string rendered = ReadAll(log);
    std::size_t count = 0;
    for (std::size_t at = rendered.find("%%BoundingBox:"); at != std::string::npos;
         at = rendered.find("%%BoundingBox:", at + 1))
        count++;
    EXPECT_EQ(count, 4u) << rendered;
    EXPECT_EQ(rendered.find("Error"), std::string::npos) << rendered;
}

}  // namespace

// ---- Published guide lists and style sheets ---------------------------------------

namespace {

// A guide list is handed out as a copy made once a message: the same
// handle for the same page and flag, another for the spread's guides, an
// empty list for a page with none, nothing without a document.
TEST_F(ServiceSlots, GuideListsAreHandedOutAsOneCopyAPageOrSpread) {
    EXPECT_EQ(CallSlot(record, SLOT(GetPublishedGuideList), 1, 0) & 0xFFFFFFFFu, 0u) << "no document";
    ASSERT_GE(NewDocument(false), 0);
    const PublishedGuide guide{Pt(72), 1, 0, 0};
    ASSERT_EQ(AddGuide(1, 1, &guide, 0), 1u);

    const auto page = static_cast<Handle>(CallSlot(record, SLOT(GetPublishedGuideList), 1, 0));
    ASSERT_NE(page, kNoHandle);
    EXPECT_EQ(GetHandleSize(page), 4 + 14);
    EXPECT_EQ(static_cast<Handle>(CallSlot(record, SLOT(GetPublishedGuideList), 1, 0)), page) << "the same copy";
    const auto spread = static_cast<Handle>(CallSlot(record, SLOT(GetPublishedGuideList), 1, 1));
    EXPECT_NE(spread, kNoHandle);
    EXPECT_NE(spread, page) << "the spread's guides are a copy of their own";
    const auto none = static_cast<Handle>(CallSlot(record, SLOT(GetPublishedGuideList), 9, 0));
    ASSERT_NE(none, kNoHandle);
    EXPECT_EQ(DerefHandleAs<PublishedGuideListHeader>(none)->count1 + DerefHandleAs<PublishedGuideListHeader>(none)->count2,
              0)
        << "a page without guides: an empty list";
    EXPECT_EQ(CallSlot(record, SLOT(GetPublishedGuideList), A(-1), 0) & 0xFFFFFFFFu, 0u);
}

class PublishedStyleSlot : public ServiceSlots {
protected:
    void SetUp() override {
        ServiceSlots::SetUp();
        ASSERT_GE(NewDocument(false), 0);
        base = CountStyles();
        for (const char* name : {"Body", "Head"}) {
            ParaStyleRecord style{};
            std::strcpy(style.header.name, name);
            style.charStyle = kOwnCharStyle;
            style.paragraph.leftIndent = Pt(12);
            style.paragraph.tabList = -1;
            Handle h = kNoHandle;
            ASSERT_EQ(CopyBytesToNewHandle(&style, &h, sizeof style), 0);
            std::int16_t index = -1;
            ASSERT_EQ(AddStyleSheetEntry(&index, h, 1), 1u);
            FreeHandle(h);
        }
    }
    static std::int32_t CountStyles() {
        return GetHandleSize(CurrentDocument->paragraphStyles) / static_cast<std::int32_t>(sizeof(ParaStyleRecord));
    }
    static Fixed Indent(std::int32_t index) {
        ParaStyleRecord style{};
        EXPECT_EQ(GetStyleSheetEntry(index, &style, 1), 1u);
        if (style.tabs != kNoHandle) FreeHandle(style.tabs);
        return style.paragraph.leftIndent;
    }
    static std::uint8_t* Copy(std::int32_t index) {
        const StyleSheetCopyKey key{static_cast<std::uint16_t>(index)};
        return static_cast<std::uint8_t*>(GetPublishedCopy(kCopyStyleSheet, &key));
    }
    static Fixed CopyIndent(const std::uint8_t* copy) {
        Fixed indent;
        std::memcpy(&indent, copy + 40 + 12, sizeof indent);
        return indent;
    }
    static void SetCopyIndent(std::uint8_t* copy, Fixed indent) { std::memcpy(copy + 40 + 12, &indent, sizeof indent); }
    A Set(std::int32_t index, const void* published, Handle table = kNoHandle) const {
        return CallSlot(record, SLOT(SetStyleSheetFromPublished), A(index), Address(published), A(table)) & 0xFF;
    }
    std::int32_t base = 0;  // the document's own styles before Body and Head
};

// The copies the module holds are written back before the record is
// written, and show the record's change after it.
TEST_F(PublishedStyleSlot, ARecordIsWrittenBetweenTheCopiesWriteBackAndTheirRefresh) {
    const std::int32_t body = base, head = base + 1;
    std::uint8_t* bodyCopy = Copy(body);
    std::uint8_t* headCopy = Copy(head);
    ASSERT_NE(bodyCopy, nullptr);
    ASSERT_NE(headCopy, nullptr);
    SetCopyIndent(bodyCopy, Pt(30));  // pending in the module's copy

    // The module's own record: a published Head, its name ending early in a
    // block no longer than it needs.
    std::vector<std::uint8_t> published(headCopy, headCopy + 306 + 5);
    SetCopyIndent(published.data(), Pt(48));
    EXPECT_EQ(Set(head, published.data(), CurrentDocument->paragraphStyles), 1u);
    EXPECT_EQ(Indent(body), Pt(30)) << "the copy written back first";
    EXPECT_EQ(Indent(head), Pt(48));
    EXPECT_EQ(CopyIndent(headCopy), Pt(48)) << "the copies published again";
    EXPECT_EQ(Copy(head), headCopy);
}

TEST_F(PublishedStyleSlot, IndexesPastTheTableOrAbove128NamesInUseAndOtherTablesAreRefused) {
    const std::int32_t head = base + 1;
    std::vector<std::uint8_t> published(Copy(head), Copy(head) + kStyleSheetCopyBytes);
    DropPublishedCopies(kCopyAllKinds);
    SetCopyIndent(published.data(), Pt(48));
    std::vector<std::uint8_t> named = published;
    std::strcpy(reinterpret_cast<char*>(named.data() + 306), "Body");
    const Handle other = AllocateHandleClear(sizeof(ParaStyleRecord));
    struct Case {
        const char* what;
        std::int32_t index;
        const std::uint8_t* record;
        Handle table;
    } cases[] = {
        {"an index above 128", 129, published.data(), kNoHandle},
        {"an index the table does not hold", CountStyles(), published.data(), kNoHandle},
        {"another style's name", head, named.data(), kNoHandle},
        {"a table not the document's", head, published.data(), other},
        {"no record", head, nullptr, kNoHandle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Set(c.index, c.record, c.table), 0u);
        EXPECT_EQ(Indent(head), Pt(12)) << "nothing written";
    }
    FreeHandle(other);
}

}  // namespace

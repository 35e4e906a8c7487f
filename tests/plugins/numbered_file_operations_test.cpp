// A module's file records, converted and opened through the addresses
// their numbers resolve to.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "host_function_lookup.h"
#include "files/file_kinds.h"
#include "files/host_function_tables.h"
#include "model/document.h"
#include "platform/file_manager.h"
#include "platform/folders.h"
#include "plugins/numbered_file_operations.h"
#include "plugins/preference_field_entries.h"
#include "plugins/program_host_functions.h"
#include "system/controls/controls.h"
#include "system/display/display.h"
#include "system/window/input.h"
#include "system/window/window.h"
#include "ui/command_line_services.h"
#include "ui/alert_answers.h"
#include "files/library/library_file.h"
#include "callbacks/callback_registry.h"
#include "pictures/picture_file.h"
#include "pictures/raster_pipeline.h"
#include "pictures/raster_reader.h"
#include "tests/pictures/tiff_builder.h"
#include "ui/filter_registry.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kNull = static_cast<std::int32_t>(kHostErrorNullResult);

class NumberedFileOperations : public ::testing::Test {
protected:
    void SetUp() override {
        InitDocumentTable();
        InstallProgramHostFunctions();
        folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / ("file_records_" + std::to_string(getpid()));
        fs::create_directories(folder / "inner");
        std::ofstream(folder / "a.txt") << "text";
        std::int16_t volume = 0;
        folderRef = RegisterPath(folder.string(), -1, &volume, false);
        DocumentOpenOptions = kOpenOptionNoAlert;
    }
    void TearDown() override {
        DocumentOpenOptions = 0;
        SetCommandLineServices(CommandLineServices{});
        ShutDownDocumentTable();
        fs::remove_all(folder);
    }
    FileDialogReply Reply(const char* name) const {
        FileDialogReply reply{};
        reply.good = 1;
        reply.fileType = MakeFourCharCode("TEXT");
        reply.folder = folderRef;
        std::snprintf(reply.path, sizeof reply.path, "%s/%s", folder.c_str(), name);
        return reply;
    }
    fs::path folder;
    std::int16_t folderRef = 0;
};

TEST_F(NumberedFileOperations, RecordsConvertBothWays) {
    using Back = decltype(ConvertFileRecordBack);
    using Forth = decltype(ConvertFileRecord);
    ModuleFileSpecRecord record{};
    FileDialogReply reply = Reply("a.txt");
    EXPECT_EQ(As<Back>(685)(nullptr, &record), kNull);
    EXPECT_EQ(As<Back>(685)(&reply, nullptr), kNull);
    EXPECT_EQ(As<Forth>(686)(nullptr, &reply), kNull);
    EXPECT_EQ(As<Forth>(686)(&record, nullptr), kNull);

    ASSERT_EQ(As<Back>(685)(&reply, &record), kFileOk);
    EXPECT_EQ(+record.good, 1);
    EXPECT_EQ(+record.fileType, MakeFourCharCode("TEXT"));
    EXPECT_EQ(+record.file.directoryId, folderRef);
    EXPECT_STREQ(record.file.name, "a.txt");
    EXPECT_EQ(+record.isFolder, 0);
    FileDialogReply again{};
    ASSERT_EQ(As<Forth>(686)(&record, &again), kFileOk);
    EXPECT_EQ(fs::path(again.path), folder / "a.txt");
    EXPECT_EQ(again.folder, folderRef);
    EXPECT_EQ(+again.fileType, MakeFourCharCode("TEXT"));

    // A folder says so; a missing file still fills the record.
    reply = Reply("inner");
    ASSERT_EQ(As<Back>(685)(&reply, &record), kFileOk);
    EXPECT_EQ(+record.isFolder, 1);
    reply = Reply("gone.txt");
    EXPECT_EQ(As<Back>(685)(&reply, &record), kErrorFileNotFound);
    EXPECT_STREQ(record.file.name, "gone.txt");

    // An empty record gives an empty reply; a name without its end is refused.
    ModuleFileSpecRecord empty{};
    again = Reply("a.txt");
    EXPECT_EQ(As<Forth>(686)(&empty, &again), kFileOk);
    EXPECT_EQ(again.good, 0);
    EXPECT_EQ(again.path[0], 0);
    std::memset(record.file.name, 'n', sizeof record.file.name);
    again = Reply("a.txt");
    EXPECT_EQ(As<Forth>(686)(&record, &again), kErrorBadName);
    EXPECT_EQ(again.path[0], 0) << "nothing of the old reply is left";
}

std::int32_t gLibraries = 0;
FileDialogReply gLibrary{};
void NoteLibrary(const FileDialogReply& reply) {
    ++gLibraries;
    gLibrary = reply;
}

TEST_F(NumberedFileOperations, DocumentsAndLibrariesOpenFromARecord) {
    using Open = decltype(OpenDocumentFromRecord);
    using Library = decltype(OpenLibraryFromRecord);
    EXPECT_EQ(As<Open>(552)(nullptr, 0), kNull);
    ModuleFileSpecRecord record{};
    FileDialogReply reply = Reply("a.txt");
    ASSERT_EQ(ConvertFileRecordBack(&reply, &record), kFileOk);
    ModuleFileSpecRecord unterminated = record;
    std::memset(unterminated.file.name, 'n', sizeof unterminated.file.name);
    EXPECT_EQ(As<Open>(552)(&unterminated, 0), kErrorBadName) << "the conversion's error as it is";
    // A text file is no document: the open's own error, the options word cleared after it.
    EXPECT_NE(As<Open>(552)(&record, kOpenOptionNoAlert), 0);
    EXPECT_EQ(DocumentOpenOptions, 0);
    FileDialogReply unended = reply;
    std::memset(unended.path, 'p', sizeof unended.path);
    EXPECT_EQ(As<decltype(OpenDocumentFromSpecEx)>(556)(unended, kOpenOptionNoAlert), kErrorBadName);

    CommandLineServices services;
    services.openLibraryFile = &NoteLibrary;
    SetCommandLineServices(services);
    EXPECT_EQ(As<Library>(997)(nullptr), kNull);
    ModuleFileSpecRecord notChosen = record;
    notChosen.good = 0;
    EXPECT_EQ(As<Library>(997)(&notChosen), kNull);
    gLibraries = 0;
    EXPECT_EQ(As<Library>(997)(&record), 0);
    EXPECT_EQ(gLibraries, 1);
    EXPECT_EQ(+gLibrary.fileType, kKindLibrary) << "read as a library whatever its type";
    EXPECT_EQ(fs::path(gLibrary.path), folder / "a.txt");
}

TEST_F(NumberedFileOperations, FileSearchKeepsOnlyTheTopFlagsAndChecksItsCount) {
    using Collect = decltype(CollectFilesOfKinds);
    EXPECT_EQ(As<Collect>(743)(kNoHandle), kErrorBadParameter);
    Handle specs = AllocateHandleClear(4 + sizeof(FileSearchSpec));
    std::int32_t count = 2;
    std::memcpy(DerefHandle(specs), &count, 4);
    EXPECT_EQ(As<Collect>(743)(specs), kErrorBadParameter) << "two entries in the room of one";
    count = 1;
    std::memcpy(DerefHandle(specs), &count, 4);
    FileSearchSpec spec{};
    std::memcpy(spec.pattern, "ZZQ", 3);
    spec.flags = kSearchWithDates | kSearchKeepFolder | kSearchFirstOnly;
    std::memcpy(DerefHandleAs<std::uint8_t>(specs) + 4, &spec, sizeof spec);
    EXPECT_EQ(As<Collect>(743)(specs), kFileOk);
    std::memcpy(&spec, DerefHandleAs<std::uint8_t>(specs) + 4, sizeof spec);
    EXPECT_EQ(spec.flags & ~kSearchFound, kSearchFirstOnly) << "bits 0 to 13 cleared";
    EXPECT_NE(spec.result, kNoHandle);
    FreeHandle(spec.result);
    FreeHandle(specs);
}

// The module's Open and Save dialogs on the headless display: the chosen file
// arrives in the module's record; a cancelled dialog answers 0 with the
// record emptied; a null record is refused before any dialog shows.
TEST_F(NumberedFileOperations, ModuleFileDialogsFillTheRecord) {
    ASSERT_TRUE(sys::SelectDisplay("headless"));
    sys::ResetWindowSystem();
    sys::UseManualClock(true);
    ASSERT_TRUE(sys::RegisterStandardControls());
    using Open = decltype(RunOpenDialogForModule);
    using Save = decltype(RunSaveDialogForModule);
    const std::string existing = (folder / "a.txt").string();
    const std::string fresh = (folder / "out.txt").string();

    ModuleFileSpecRecord record{};
    sys::InjectKeyStroke(sys::kKeyReturn);
    EXPECT_EQ(As<Open>(679)("Pick", 0, nullptr, nullptr, &record, 0, existing.c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(+record.good, 1);
    EXPECT_STREQ(record.file.name, "a.txt");
    EXPECT_EQ(+record.file.directoryId, folderRef);

    ModuleFileSpecRecord saved{};
    sys::InjectKeyStroke(sys::kKeyReturn);
    EXPECT_EQ(As<Save>(680)("Keep", 0, nullptr, nullptr, &saved, 0, fresh.c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(+saved.good, 1);
    EXPECT_STREQ(saved.file.name, "out.txt");
    EXPECT_FALSE(fs::exists(fresh)) << "the dialog only names the file";

    sys::InjectKeyStroke(sys::kKeyEscape);
    EXPECT_EQ(As<Open>(679)("Pick", 0, nullptr, nullptr, &record, 0, existing.c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(+record.good, 0);
    EXPECT_STREQ(record.file.name, "");

    EXPECT_EQ(As<Open>(679)("Pick", 0, nullptr, nullptr, nullptr, 0, existing.c_str(), nullptr, nullptr), kNull);
    EXPECT_EQ(As<Save>(680)("Keep", 0, nullptr, nullptr, nullptr, 0, fresh.c_str(), nullptr, nullptr), kNull);
    sys::ResetWindowSystem();
}

// 515 hands out a copy of the file type table: the five program kinds, a
// module's type and creator beside them, zeros after; writing into the copy
// leaves the program's table as it was, and the next call shows it again.
TEST_F(NumberedFileOperations, FileTypeTableIsAPublishedCopy) {
    ResetFileKinds();
    const FourCharCode type = MakeFourCharCode("MODX");
    const std::uint32_t creator = MakeFourCharCode("Mcre");
    ASSERT_GE(AddFileKind(type, creator, "Module files"), 0);
    using Table = decltype(GetFileTypeTableAddress);
    const auto address = [] {
        const std::uint32_t* table = nullptr;
        EXPECT_EQ(As<Table>(515)(&table), 0u);
        return const_cast<std::uint32_t*>(table);
    };
    EXPECT_EQ(As<Table>(515)(nullptr), kPluginNullResult);
    std::uint32_t* table = address();
    ASSERT_NE(table, nullptr);
    const int count = CountFileKinds();
    ASSERT_EQ(count, 6);
    for (int i = 0; i < count; i++) EXPECT_EQ(table[i], GetFileKind(i)->type) << i;
    EXPECT_EQ(table[5], type);
    EXPECT_EQ(table[10 + 5], creator);
    for (int i = count; i < 10; i++) EXPECT_EQ(table[i] | table[10 + i], 0u) << i;

    table[5] = MakeFourCharCode("EVIL");
    table[0] = 0;
    EXPECT_EQ(GetFileKind(5)->type, type);
    EXPECT_EQ(FindFileKind(type), 5);
    EXPECT_EQ(address()[5], type);
    EXPECT_NE(address()[0], 0u);
    ResetFileKinds();
}

std::int16_t AnswerLibraryAlert(const AlertQuestion&) { return 1; }

// 994 opens only a library: a text file's reply is refused as no library
// and opens nothing; a reply whose path fills its buffer is read no further.
TEST_F(NumberedFileOperations, LibrariesOpenOnlyFromALibraryReply) {
    using Open = decltype(OpenLibraryDialog);
    const AlertAnswerHook previous = SetAlertAnswerHook(&AnswerLibraryAlert);
    const std::int16_t slots = CountOpenDocumentSlots();
    FileDialogReply text = Reply("a.txt");
    EXPECT_EQ(As<Open>(994)(&text), kErrorNotLibraryFile);
    EXPECT_EQ(CountOpenDocumentSlots(), slots);
    FileDialogReply unterminated = Reply("a.txt");
    unterminated.fileType = kKindLibrary;
    std::memset(unterminated.path, 'x', sizeof unterminated.path);
    EXPECT_NE(As<Open>(994)(&unterminated), 0);
    EXPECT_EQ(CountOpenDocumentSlots(), slots);
    SetAlertAnswerHook(previous);
}

// The picture file of a module: the numbers that need a read answer -108
// before one is open and for a module whose read another began over; an
// open that fails leaves nothing open; the tags a module sets as handles
// are copies, so its own handle outlives the read.
TEST_F(NumberedFileOperations, ModulePictureFilesKeepOneReadEach) {
    using Open = decltype(OpenPictureFile);
    using Close = decltype(ClosePictureFile);
    using Reset = decltype(ResetRasterState);
    using Header = decltype(ReadPictureHeader);
    using Info = decltype(GetRasterPictureInfo);
    using Read = decltype(ReadModuleRasterPicture);
    using Convert = decltype(ConvertRasterPicture);
    using Release = decltype(ReleaseRasterPicture);
    using GetTag = decltype(GetPictureFormatEntry);
    using SetTag = decltype(SetPictureFormatEntry);
    TiffBuilder tiff;
    tiff.Long(256, 2).Long(257, 1).Short(258, 8).Short(262, 1).Short(277, 1).Long(273, 200).Long(279, 2);
    tiff.Long(278, 1).Add(282, 5, {72, 1}).Add(283, 5, {72, 1}).Short(296, 2);
    tiff.Data(200, {10, 20});
    const std::vector<std::uint8_t> bytes = tiff.Build();
    std::ofstream(folder / "p.bin", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             std::streamsize(bytes.size()));
    const Handle record = AllocateHandleClear(8);
    const std::uint32_t tiffType = kPictureTypeTiff;
    std::memcpy(DerefHandle(record), &tiffType, 4);
    const Handle tooSmall = AllocateHandleClear(2);
    SetCurrentModuleIndex(3);

    std::uint8_t head[4] = {};
    std::uint16_t isHandle = 9;
    std::uint32_t value = 9;
    PublishedRasterInfo info{};
    EXPECT_EQ(As<Reset>(1916)(), -108);
    EXPECT_EQ(As<Header>(1917)(head, 4), -108);
    EXPECT_EQ(As<Info>(1918)(&info), -108);
    EXPECT_EQ(As<Read>(1920)(nullptr, 0, 0, 0, 0), -108);
    EXPECT_EQ(As<Convert>(1921)(72 << 16, 72 << 16, kPipelineGrey, 0), -108);
    EXPECT_EQ(As<GetTag>(1923)(256, &isHandle, &value), -108);
    EXPECT_EQ(As<SetTag>(1924)(269, 0, 1), -108);
    EXPECT_EQ(As<Release>(1922)(0), 0);
    EXPECT_EQ(As<Close>(1914)(), 0);

    FileSpec unended{};
    std::memset(unended.name, 'n', sizeof unended.name);
    const std::string longName(300, 'n');
    struct Bad {
        std::int32_t folder;
        const char* name;
        const FileSpec* spec;
        Handle record;
        std::int32_t error;
    } bad[] = {
        {folderRef, nullptr, nullptr, record, kErrorBadParameter},
        {folderRef, "", nullptr, record, kErrorBadParameter},
        {folderRef, longName.c_str(), nullptr, record, kErrorBadName},
        {folderRef, nullptr, &unended, record, kErrorBadName},
        {folderRef, "p.bin", nullptr, tooSmall, kErrorBadParameter},
        {folderRef, "gone.tif", nullptr, record, kErrorFileNotFound},
        {folderRef, "a.txt", nullptr, record, kErrorEndOfFile},
    };
    for (const Bad& b : bad) {
        EXPECT_EQ(As<Open>(1913)(b.folder, b.name, b.spec, b.record), b.error) << (b.name ? b.name : "(null)");
        EXPECT_EQ(As<Header>(1917)(head, 4), -108) << "nothing is left open";
    }

    ASSERT_EQ(As<Open>(1913)(folderRef, "p.bin", nullptr, record), 0);
    ASSERT_EQ(As<Info>(1918)(&info), 0);
    EXPECT_EQ(info.width, 2u);
    EXPECT_EQ(info.height, 1u);
    EXPECT_EQ(info.bitsPerSample, 8u);
    EXPECT_EQ(info.fileType, kPictureTypeTiff) << "the record's type, not the name's";
    EXPECT_EQ(As<Info>(1918)(nullptr), kNull);
    EXPECT_EQ(As<Header>(1917)(head, 4), 0);
    EXPECT_EQ(std::memcmp(head, "II*\0", 4), 0);
    std::vector<std::uint8_t> all(bytes.size() + 1);
    EXPECT_EQ(As<Header>(1917)(all.data(), std::int32_t(all.size())), kErrorEndOfFile);
    EXPECT_EQ(As<Header>(1917)(nullptr, 4), kErrorBadParameter);
    EXPECT_EQ(As<Header>(1917)(head, -1), kErrorBadParameter);
    EXPECT_EQ(As<GetTag>(1923)(256, &isHandle, &value), 0);
    EXPECT_EQ(isHandle, 0);
    EXPECT_EQ(value, 2u);
    EXPECT_EQ(As<GetTag>(1923)(256, nullptr, &value), kErrorBadParameter);
    EXPECT_EQ(As<GetTag>(1923)(0x10000, &isHandle, &value), kErrorBadParameter);

    // A tag set from the module's handle holds a copy; a dead handle is refused.
    const Handle name = AllocateHandleClear(6);
    std::memcpy(DerefHandle(name), "scan", 5);
    EXPECT_EQ(As<SetTag>(1924)(269, 1, 0xDEAD), kErrorBadParameter);
    ASSERT_EQ(As<SetTag>(1924)(269, 1, name), 0);
    ASSERT_EQ(As<GetTag>(1923)(269, &isHandle, &value), 0);
    EXPECT_EQ(isHandle, 1);
    EXPECT_NE(value, name);
    EXPECT_STREQ(DerefHandleAs<char>(value), "scan");
    EXPECT_EQ(As<Reset>(1916)(), 0);
    EXPECT_EQ(As<Convert>(1921)(0, 72 << 16, kPipelineGrey, 0), kErrorBadParameter);
    EXPECT_NE(As<Convert>(1921)(72 << 16, 72 << 16, kPipelineGrey, 0), -108) << "the pipeline runs on the read";
    ItemRecord notAnItem{};
    EXPECT_EQ(As<Read>(1920)(&notAnItem, 0, 0, 0, 0), kErrorBadParameter);
    EXPECT_EQ(As<Read>(1920)(nullptr, 1 << 20, 0, 0, 0), kErrorBadParameter);

    // Another module's read ends this one's; reading again takes it back.
    SetCurrentModuleIndex(4);
    EXPECT_EQ(As<Info>(1918)(&info), -108) << "no file of its own";
    ASSERT_EQ(As<Open>(1913)(folderRef, "p.bin", nullptr, record), 0);
    SetCurrentModuleIndex(3);
    EXPECT_EQ(As<Reset>(1916)(), -108);
    EXPECT_EQ(As<GetTag>(1923)(256, &isHandle, &value), -108);
    EXPECT_EQ(As<Header>(1917)(head, 4), 0) << "its file is still open";
    EXPECT_EQ(As<Read>(1920)(nullptr, 0, 0, 0, 0), 0);
    SetCurrentModuleIndex(4);
    EXPECT_EQ(As<Reset>(1916)(), -108);
    SetCurrentModuleIndex(3);
    EXPECT_EQ(As<Release>(1922)(0), 0);
    EXPECT_FALSE(IsRasterReadOpen());
    EXPECT_EQ(As<Header>(1917)(head, 4), 0) << "the file outlives its read";
    EXPECT_STREQ(DerefHandleAs<char>(name), "scan") << "the module's own handle";
    EXPECT_EQ(As<Close>(1914)(), 0);
    EXPECT_EQ(As<Header>(1917)(head, 4), -108);

    SetCurrentModuleIndex(4);
    ReleaseModulePictureFiles();
    EXPECT_EQ(As<Header>(1917)(head, 4), -108);
    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    FreeHandle(name);
    FreeHandle(record);
    FreeHandle(tooSmall);
}

// 683 expands a name in a folder into the module's result only; the
// module's name is never written and overlong input is refused.
TEST_F(NumberedFileOperations, NamesExpandIntoTheModulesResult) {
    using Expand = decltype(ExpandPath);
    char result[256];
    std::memset(result, 'r', sizeof result);
    const std::string unended(256, 'n');
    EXPECT_EQ(As<Expand>(683)("a.txt", folderRef, nullptr, 0), kNull);
    EXPECT_EQ(As<Expand>(683)(nullptr, folderRef, result, 0), kErrorBadName);
    EXPECT_EQ(As<Expand>(683)(unended.data(), folderRef, result, 0), kErrorBadName);
    EXPECT_EQ(As<Expand>(683)("a.txt", 0x12345, result, 0), kErrorBadParameter);
    EXPECT_EQ(result[0], 'r');
    const char name[] = "a.txt";
    ASSERT_EQ(As<Expand>(683)(name, 0, result, 0), 0);
    EXPECT_EQ(fs::path(result), fs::current_path() / "a.txt") << "in the current folder";
    EXPECT_STREQ(name, "a.txt");
    const std::string deep = std::string(250, 'd') + ".txt";
    EXPECT_EQ(As<Expand>(683)(deep.c_str(), 0, result, 0), kErrorBadName) << "the path would not fit";
}

// 663 checks a module's FileSpec and fills the program's file
// reply; 684 and 678 copy that reply out. A failed check changes neither
// the reply nor the module's buffer.
TEST_F(NumberedFileOperations, FileCheckFillsTheReplyOnlyWhenItPasses) {
    using Check = decltype(GetFileInfoRecord);
    using Info = decltype(GetTextFileInfo);
    using Record = decltype(GetTextFileRecord);
    const std::uint32_t text = MakeFourCharCode("TEXT");
    const bool known = GetFileTypeFromName("a.txt") == text;
    if (!known) ASSERT_TRUE(RegisterFileExtension("txt", text, false));
    const std::uint32_t others[] = {MakeFourCharCode("PICT"), text};
    const std::uint32_t pictures[] = {MakeFourCharCode("PICT")};
    auto spec = [&](const char* name) {
        Handle h = AllocateHandleClear(sizeof(FileSpec));
        FileSpec s{};
        s.directoryId = folderRef;
        std::snprintf(s.name, sizeof s.name, "%s", name);
        std::memcpy(DerefHandle(h), &s, sizeof s);
        return h;
    };
    Handle good = spec("a.txt");
    Handle unended = spec("");
    std::memset(DerefHandleAs<FileSpec>(unended)->name, 'n', sizeof(FileSpec::name));
    Handle small = AllocateHandleClear(sizeof(FileSpec) - 1);
    Handle missing = spec("gone.txt");
    Handle inner = spec("inner");
    Handle empty = spec("");
    struct Row {
        const char* what;
        Handle fileSpec;
        std::int32_t count;
        const std::uint32_t* types;
        std::int16_t result;
    };
    const Row rows[] = {
        {"no handle", kNoHandle, 0, nullptr, kErrorBadParameter},
        {"handle smaller than a FileSpec", small, 0, nullptr, kErrorBadParameter},
        {"negative count", good, -1, others, kErrorBadParameter},
        {"count past the cap", good, kMaxCheckedFileTypes + 1, others, kErrorBadParameter},
        {"count without a list", good, 1, nullptr, kErrorBadParameter},
        {"name without its end", unended, 0, nullptr, kErrorBadName},
        {"empty name", empty, 0, nullptr, kErrorBadName},
        {"missing file", missing, 0, nullptr, kErrorFileNotFound},
        {"a folder", inner, 0, nullptr, kErrorFileNotFound},
        {"type not in the list", good, 1, pictures, kErrorFileTypeNotListed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        LastFileDialogReply() = Reply("kept");
        FileDialogReply buffer{};
        buffer.path[0] = 'b';
        ModuleFileSpecRecord record{};
        record.file.name[0] = 'r';
        EXPECT_EQ(As<Check>(663)(row.fileSpec, row.count, row.types), row.result);
        EXPECT_EQ(As<Info>(684)(row.fileSpec, row.count, row.types, &buffer), row.result);
        EXPECT_EQ(As<Record>(678)(row.fileSpec, row.count, row.types, &record), row.result);
        EXPECT_STREQ(fs::path(LastFileDialogReply().path).filename().c_str(), "kept");
        EXPECT_EQ(buffer.path[0], 'b');
        EXPECT_EQ(record.file.name[0], 'r');
    }
    EXPECT_EQ(As<Info>(684)(good, 0, nullptr, nullptr), kNull);
    EXPECT_EQ(As<Record>(678)(good, 0, nullptr, nullptr), kNull);

    // A listed type (anywhere in the list) or no list passes.
    ASSERT_EQ(As<Check>(663)(good, 2, others), 0);
    EXPECT_EQ(fs::path(LastFileDialogReply().path), folder / "a.txt");
    EXPECT_EQ(+LastFileDialogReply().fileType, text);
    EXPECT_EQ(LastFileDialogReply().folder, folderRef);
    EXPECT_EQ(+LastFileDialogReply().good, 1);
    LastFileDialogReply() = Reply("kept");
    FileDialogReply buffer{};
    ASSERT_EQ(As<Info>(684)(good, 0, nullptr, &buffer), 0);
    EXPECT_EQ(fs::path(buffer.path), folder / "a.txt");
    EXPECT_EQ(+buffer.good, 1);
    ModuleFileSpecRecord record{};
    ASSERT_EQ(As<Record>(678)(good, 1, &others[1], &record), 0);
    EXPECT_STREQ(record.file.name, "a.txt");
    EXPECT_EQ(+record.file.directoryId, folderRef);
    EXPECT_EQ(+record.fileType, text);
    for (Handle h : {good, unended, small, missing, inner, empty}) FreeHandle(h);
    if (!known) RegisterFileExtension("txt", text, true);
}

// 949-952 hand out, through the result pointer, a variable holding a copy
// of the filter list in its own layout: a module writing there changes
// nothing, and the next call shows the list as it is then.
TEST_F(NumberedFileOperations, FilterListAddressesAreCopies) {
    using Address = decltype(GetImportFilterListAddress);
    ResetFilterLists("ASCII Text;TEXT;txt", "Rich Text Format;RTF ;rtf");
    PictureImportFilterList().Add("Tagged", MakeFourCharCode("TIFF"), 3, 0, 0);
    OpenableFileTypeList().Add("Offered", MakeFourCharCode("OFRD"), 5, 0, 0);
    struct Row {
        std::uint32_t number;
        FileTypeList* list;
        const char* first;
        std::int32_t count;
    };
    const Row rows[] = {
        {949, &PictureImportFilterList(), "Tagged", 1},
        {950, &TextImportFilterList(), "ASCII Text", 2},
        {951, &OpenableFileTypeList(), "Offered", 1},
        {952, &TextExportFilterList(), "ASCII Text", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        const auto get = [&row] {
            FilterListVariable variable = nullptr;
            EXPECT_EQ(As<Address>(row.number)(&variable), 0u);
            return variable ? *variable : nullptr;
        };
        EXPECT_EQ(As<Address>(row.number)(nullptr), kPluginNullResult);
        FileTypeFilterEntry* const* copy = get();
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(copy, row.list->Entries());
        for (std::int32_t i = 0; i < row.count; i++) {
            ASSERT_NE(copy[i], nullptr);
            EXPECT_NE(copy[i], row.list->At(i));
            EXPECT_EQ(std::memcmp(copy[i], row.list->At(i), sizeof(FileTypeFilterEntry)), 0);
        }
        EXPECT_EQ(copy[row.count], nullptr);
        EXPECT_STREQ(copy[0]->name, row.first);
        std::memset(copy[0]->name, 'x', 8);
        EXPECT_STREQ(row.list->At(0)->name, row.first) << "the program's list is untouched";
        row.list->Add("Later", MakeFourCharCode("LATR"), 4, 0, 0);
        copy = get();
        EXPECT_STREQ(copy[0]->name, row.first) << "refreshed from the list";
        ASSERT_NE(copy[row.count], nullptr);
        EXPECT_STREQ(copy[row.count]->name, "Later");
        EXPECT_EQ(copy[row.count + 1], nullptr);
    }
    ResetFilterLists("ASCII Text;TEXT;txt", "Rich Text Format;RTF ;rtf");
}

}  // namespace

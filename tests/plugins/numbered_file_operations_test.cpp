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
    auto* table = const_cast<std::uint32_t*>(As<Table>(515)());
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
    EXPECT_EQ(As<Table>(515)()[5], type);
    EXPECT_NE(As<Table>(515)()[0], 0u);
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

}  // namespace

// The road from a chosen file to a window: open files come to the front,
// at most 25 documents and libraries are open.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "callbacks/callback_registry.h"
#include "files/document/document_file.h"
#include "files/file_kinds.h"
#include "files/document_opening.h"
#include "model/document.h"
#include "platform/file_manager.h"
#include "plugins/module_table.h"
#include "ui/filter_registry.h"

namespace {

namespace fs = std::filesystem;

class DocumentOpening : public ::testing::Test {
protected:
    void SetUp() override {
        InitDocumentTable();
        folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / ("opening_" + std::to_string(getpid()));
        fs::create_directories(folder);
        std::int16_t volume = 0;
        folderRef = RegisterPath(folder.string(), -1, &volume, false);
        DocumentOpenOptions = kOpenOptionNoAlert;
    }
    void TearDown() override {
        DocumentOpenOptions = 0;
        SetOpenLibraryCounter(nullptr);
        ShutDownDocumentTable();
    }
    void OpenSlots(std::int16_t count) {
        for (std::int16_t slot = 0; slot < count; slot++) {
            const std::string title = "doc" + std::to_string(slot) + ".ZVD";
            ASSERT_EQ(CreateHiddenDocumentWindow(slot, title.c_str()), 0);
            CurrentDocument->documentDirectory = static_cast<std::uint16_t>(folderRef);
            CurrentDocument->documentFlags &= static_cast<std::uint16_t>(~kDocumentFlagNoFile);
        }
    }
    FileDialogReply Reply(const char* name) const {
        FileDialogReply reply{};
        reply.good = 1;
        reply.fileType = MakeFourCharCode("ZVD\0");
        reply.folder = folderRef;
        std::snprintf(reply.path, sizeof reply.path, "%s/%s", folder.c_str(), name);
        return reply;
    }

    fs::path folder;
    std::int16_t folderRef = 0;
};

TEST_F(DocumentOpening, AnOpenFileComesToTheFrontEvenAtTheLimit) {
    OpenSlots(kMaxOpenDocumentsAndLibraries);
    FileDialogReply cancelled = Reply("x.ZVD");
    cancelled.good = 0;
    EXPECT_EQ(OpenDocumentWindow(cancelled, 2), -1);
    EXPECT_EQ(OpenDocumentWindow(Reply("DOC3.zvd"), 2), 0) << "titles compare without regard to case";
    EXPECT_EQ(OpenDocumentWindow(Reply("doc4.ASV"), 2), 0) << "the auto-save copy of an open document";
    EXPECT_EQ(OpenDocumentWindow(Reply("other.ZVD"), 2), kMessageTooManyOpen);
}

TEST_F(DocumentOpening, TheTwentyFifthOpenDocumentOrLibraryFillsTheLastSlot) {
    struct Case {
        std::int16_t documents, libraries;
        bool refused;
    };
    const Case cases[] = {{24, 0, false}, {25, 0, true}, {20, 4, false}, {20, 5, true}, {0, 25, true}};
    for (const Case& c : cases) {
        ShutDownDocumentTable();
        InitDocumentTable();
        OpenSlots(c.documents);
        static std::int16_t libraries;
        libraries = c.libraries;
        SetOpenLibraryCounter([] { return libraries; });
        const std::int16_t result = OpenDocumentWindow(Reply("new.ZVD"), 2);
        if (c.refused)
            EXPECT_EQ(result, kMessageTooManyOpen) << c.documents << " + " << c.libraries;
        else
            EXPECT_NE(result, kMessageTooManyOpen) << c.documents << " + " << c.libraries;
    }
}

// A file of a kind a module registered goes to that module alone (callback
// 108 to its creator): here the host's own subscriber hears the file of
// the host's kind, and nobody hears one of a kind whose module is absent.
std::int32_t gOpenRequests = 0;
ModuleFileSpecRecord gHeard{};
std::uint32_t NoteOpenRequest(void* record) {
    ++gOpenRequests;
    struct Request {
        std::int32_t callback, result;
        ModuleFileSpecRecord* file;
    };
    gHeard = *static_cast<Request*>(record)->file;
    return 0;
}

TEST_F(DocumentOpening, AModuleKindsFileGoesOnlyToItsModule) {
    ASSERT_TRUE(CreateModuleTable(1));
    SetCurrentModuleIndex(0);
    std::uint16_t tag = 0;
    ASSERT_EQ(RegisterCallback(kCallbackOpenModuleFile, NoteOpenRequest, kSubscriptionActive, 100, &tag), 0u);
    const FourCharCode own = MakeFourCharCode("HOST"), absent = MakeFourCharCode("GONE");
    ASSERT_GE(AddFileKind(own, kHostCreator, "Host file"), kFixedFileKinds);
    ASSERT_GE(AddFileKind(absent, MakeFourCharCode("ABSN"), "Absent file"), kFixedFileKinds);
    const struct {
        FourCharCode type;
        std::int32_t heard;
    } cases[] = {{own, 1}, {absent, 0}};
    for (const auto& c : cases) {
        gOpenRequests = 0;
        FileDialogReply reply = Reply("module.file");
        reply.fileType = c.type;
        gHeard = {};
        OpenDocumentWindow(reply, 2);
        EXPECT_EQ(gOpenRequests, c.heard);
        if (!c.heard) continue;
        // The module gets the file by folder and name, not the reply.
        EXPECT_EQ(+gHeard.good, 1);
        EXPECT_EQ(+gHeard.fileType, own);
        EXPECT_EQ(+gHeard.file.directoryId, folderRef);
        EXPECT_STREQ(gHeard.file.name, "module.file");
        EXPECT_EQ(+gHeard.isFolder, 0);
    }
    ResetFileKinds();
    DisposeModuleTable();
}

// Open lists the kinds modules registered, each under the suffix of its
// type in lower case, and the text types import filters offer; a type
// both registered and offered is listed once.
TEST_F(DocumentOpening, OpenListsTheTypesModulesRegisterOnce) {
    const FourCharCode service = MakeFourCharCode("DVST"), blank = MakeFourCharCode("AB  ");
    ASSERT_GE(AddFileKind(service, MakeFourCharCode("TSVC"), "Service Files"), kFixedFileKinds);
    ASSERT_GE(AddFileKind(blank, MakeFourCharCode("TSVC"), "Short Files"), kFixedFileKinds);
    OpenableFileTypeList().Add("Offered Text", MakeFourCharCode("WPX\0"), 3, 0, 0x02);
    AddFileTypeSuffix(&OpenableFileTypeList(), MakeFourCharCode("WPX\0"), "wpx");
    OpenableFileTypeList().Add("Service again", service, 3, 0, 0x02);
    for (int round = 0; round < 2; ++round) {  // a second Open builds the same list
        const auto list = BuildOpenDialogTypes();
        std::vector<std::string> labels;
        for (const sys::FileFilter& f : BuildFileFilters(list.get(), nullptr)) labels.push_back(f.description);
        EXPECT_EQ(labels, (std::vector<std::string>{"Service Files (*.dvst)", "Short Files (*.ab)",
                                                    "Offered Text (*.wpx)"}));
    }
    EXPECT_EQ(GetFileTypeFromName("/tmp/one.dvst"), service) << "a chosen file of the suffix takes the module's road";
    EXPECT_EQ(GetFileTypeFromName("/tmp/one.ab"), blank);
    OpenableFileTypeList() = FileTypeList{};
    ResetFileKinds();
}

}  // namespace

// The command line and dropped files: tokens, "/P" and "/D", documents that
// are open already, what a dropped file that is no document does, and the
// bounded list of dropped names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/document_slots.h"
#include "model/item.h"
#include "platform/file_manager.h"
#include "shell/command_line.h"
#include "ui/alert_answers.h"
#include "ui/busy_cursor.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> gOpened, gPrinted, gImported, gLibraries, gBooks;
std::vector<std::int16_t> gAlerts;  // message codes, or alert ids
std::int16_t gAlertAnswer = 1;

std::string Base(const FileDialogReply& request) { return fs::path(request.path).filename().string(); }

// Files whose name starts with "doc" are documents.
std::int16_t CheckByName(const FileDialogReply& request) { return Base(request).rfind("doc", 0) == 0 ? 0 : -1; }
std::int16_t OpenRecording(const FileDialogReply& request, std::int16_t) {
    gOpened.push_back(Base(request));
    return 0;
}
void PrintRecording() { gPrinted.push_back(gOpened.empty() ? "" : gOpened.back()); }
std::int16_t ImportRecording(const std::string& path) {
    gImported.push_back(fs::path(path).filename().string());
    return 0;
}
void OpenLibraryRecording(const FileDialogReply& request) { gLibraries.push_back(Base(request)); }
void OpenBookRecording(const FileDialogReply& request) { gBooks.push_back(Base(request)); }
FourCharCode PictureByName(const std::string& path) {
    return fs::path(path).extension() == ".tif" ? MakeFourCharCode("TIFF") : kUnknownPictureType;
}
std::int16_t RecordAlert(const AlertQuestion& question) {
    gAlerts.push_back(question.code != 0 ? question.code : question.alertId);
    return gAlertAnswer;
}

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitDocumentTable();
        gOpened.clear();
        gPrinted.clear();
        gImported.clear();
        gLibraries.clear();
        gBooks.clear();
        gAlerts.clear();
        gAlertAnswer = 1;
        previousHook = SetAlertAnswerHook(RecordAlert);
        CommandLineServices services;
        services.checkDocumentFile = CheckByName;
        services.openDocumentWindow = OpenRecording;
        services.printCurrentDocument = PrintRecording;
        services.importFileIntoBox = ImportRecording;
        services.pictureTypeOfFile = PictureByName;
        services.openLibraryFile = OpenLibraryRecording;
        services.openBookFile = OpenBookRecording;
        SetCommandLineServices(services);
        char pattern[] = "/tmp/vennar-cmdline-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        for (const char* name : {"doc1.qxd", "doc2.qxd", "doc with space.qxd", "notes.txt", "photo.tif", "shapes.zvl",
                                 "chapters.zvb"})
            std::ofstream(folder / name) << "x";
    }
    void TearDown() override {
        StopBusyTimer();  // opening asked for the busy cursor
        SetCommandLineServices({});
        SetAlertAnswerHook(previousHook);
        ShutDownDocumentTable();
        fs::remove_all(folder);
    }
    std::string Path(const char* name) const { return (folder / name).string(); }
    fs::path folder;
    AlertAnswerHook previousHook = nullptr;
};

TEST(CommandLineTokens, SpacesQuotesAndAnUnclosedQuote) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"a b  c", {"a", "b", "c"}},
        {"  \"My File.qxd\" x", {"My File.qxd", "x"}},
        {"a\"b c", {"a\"b", "c"}},  // a quote inside a token is just a character
        {"a \"unclosed b c", {"a"}},  // the rest is ignored
        {"   ", {}},
        {"\"\" z", {"", "z"}},
    };
    for (const Case& c : cases) {
        std::string buffer = c.text;
        std::vector<std::string> seen;
        for (char* t = NextCommandLineToken(buffer.data()); t; t = NextCommandLineToken(nullptr)) seen.push_back(t);
        EXPECT_EQ(seen, c.tokens) << c.text;
        EXPECT_EQ(NextCommandLineToken(nullptr), nullptr) << "stays at the end: " << c.text;
    }
}

TEST_F(CommandLineTest, OpensPrintsAndStopsAsTheSwitchesSay) {
    const std::string d1 = Path("doc1.qxd"), d2 = Path("doc2.qxd"), spaced = Path("doc with space.qxd");
    struct Case {
        std::string line;
        bool printMode;
        std::vector<std::string> opened, printed;
        std::vector<std::int16_t> alerts;
    };
    const Case cases[] = {
        {"prog", false, {}, {}, {}},
        {"prog " + d1, false, {"doc1.qxd"}, {}, {}},
        {"prog /p " + d1 + " " + d2, true, {"doc1.qxd", "doc2.qxd"}, {"doc1.qxd", "doc2.qxd"}, {}},
        {"prog " + d1 + " /D " + d2 + " " + d2, false, {"doc1.qxd"}, {}, {}},
        {"prog \"" + spaced + "\"", false, {"doc with space.qxd"}, {}, {}},
        {"prog " + d1 + " \"" + spaced, false, {"doc1.qxd"}, {}, {}},
        {"prog " + Path("notes.txt") + " " + d2, false, {"doc2.qxd"}, {}, {kMessageNotValidFile}},
        // A name that names no file is told apart from a file of another kind.
        {"prog " + Path("missing.qxd") + " " + d2, false, {"doc2.qxd"}, {}, {kErrorFileNotFound}},
        {"prog /P " + Path("missing.qxd"), true, {}, {}, {kErrorFileNotFound}},
    };
    for (const Case& c : cases) {
        gOpened.clear();
        gPrinted.clear();
        gAlerts.clear();
        EXPECT_EQ(ProcessCommandLine(c.line.c_str(), kCommandLineMode), c.printMode) << c.line;
        EXPECT_EQ(gOpened, c.opened) << c.line;
        EXPECT_EQ(gPrinted, c.printed) << c.line;
        EXPECT_EQ(gAlerts, c.alerts) << c.line;
    }
}

// Libraries and books are known by the types the file-type lists register
// for their endings.
TEST_F(CommandLineTest, LibrariesAndBooksOpenByTheTypesOfTheirEndings) {
    RegisterFileExtension("zvl", MakeFourCharCode("ZVL\0"), false);
    RegisterFileExtension("zvb", MakeFourCharCode("ZVB\0"), false);
    const std::string line = "prog " + Path("shapes.zvl") + " " + Path("chapters.zvb");
    EXPECT_FALSE(ProcessCommandLine(line.c_str(), kCommandLineMode));
    EXPECT_EQ(gLibraries, std::vector<std::string>{"shapes.zvl"});
    EXPECT_EQ(gBooks, std::vector<std::string>{"chapters.zvb"});
    EXPECT_TRUE(gAlerts.empty());
    // Not in print mode.
    gLibraries.clear();
    EXPECT_TRUE(ProcessCommandLine(("prog /P " + Path("shapes.zvl")).c_str(), kCommandLineMode));
    EXPECT_TRUE(gLibraries.empty());
    RegisterFileExtension("zvl", MakeFourCharCode("ZVL\0"), true);
    RegisterFileExtension("zvb", MakeFourCharCode("ZVB\0"), true);
}

TEST_F(CommandLineTest, ADocumentOpenAlreadyIsOnlyBroughtToTheFront) {
    const std::int16_t slot = CreateDocumentWindow("DOC1.QXD");
    ASSERT_GE(slot, 0);
    FileDialogReply request;
    ASSERT_TRUE(FillFileDialogReply(&request, Path("doc1.qxd").c_str(), nullptr));
    DocumentRecord* record = GetDocumentRecord(slot);
    record->documentFlags &= static_cast<std::uint16_t>(~kDocumentFlagNoFile);
    record->documentDirectory = static_cast<std::uint16_t>(request.folder);

    const std::string line = "prog /P " + Path("doc1.qxd") + " " + Path("doc2.qxd");
    EXPECT_TRUE(ProcessCommandLine(line.c_str(), kCommandLineMode));
    EXPECT_EQ(gOpened, std::vector<std::string>{"doc2.qxd"});
    EXPECT_EQ(gPrinted, std::vector<std::string>{"doc2.qxd"}) << "the open one is not printed";

    // A document of that name in another folder, or one never saved, is another document.
    record->documentDirectory++;
    gOpened.clear();
    ProcessCommandLine(("prog " + Path("doc1.qxd")).c_str(), kCommandLineMode);
    EXPECT_EQ(gOpened, std::vector<std::string>{"doc1.qxd"});
}

TEST_F(CommandLineTest, DroppedFilesThatAreNoDocumentsGoIntoTheCurrentBox) {
    const std::string text = Path("notes.txt"), picture = Path("photo.tif");
    auto drop = [](const std::string& path) {
        gAlerts.clear();
        gImported.clear();
        ProcessCommandLine(path.c_str(), kDroppedFilesMode);
    };
    // No document open (only the clipboard document).
    drop(picture);
    EXPECT_EQ(gAlerts, std::vector<std::int16_t>{kMessageNoOpenDocument});

    const std::int16_t slot = CreateDocumentWindow("Document1");
    ASSERT_GE(slot, 0);
    SetCurrentDocument(slot);
    CurrentItem = nullptr;
    drop(picture);
    EXPECT_EQ(gAlerts, std::vector<std::int16_t>{kMessageNoBoxActive});

    PictureBoxRecord pictureBox{};
    pictureBox.kind = kItemPictureBox;
    CurrentItem = &pictureBox;
    drop(text);
    EXPECT_EQ(gAlerts, std::vector<std::int16_t>{kMessageNotPictureType});
    EXPECT_TRUE(gImported.empty());
    drop(picture);
    EXPECT_TRUE(gAlerts.empty());
    EXPECT_EQ(gImported, std::vector<std::string>{"photo.tif"});

    TextBoxRecord textBox{};
    textBox.kind = kItemTextBox;
    CurrentItem = &textBox;
    drop(text);
    EXPECT_EQ(gImported, std::vector<std::string>{"notes.txt"});
    gAlertAnswer = 2;  // Cancel
    drop(picture);
    EXPECT_EQ(gAlerts, std::vector<std::int16_t>{kAlertPictureIntoTextBox});
    EXPECT_TRUE(gImported.empty());
    gAlertAnswer = 1;  // Import as ASCII
    drop(picture);
    EXPECT_EQ(gImported, std::vector<std::string>{"photo.tif"});

    // The automatic text box of the master page shown takes no file.
    textBox.boxFlags = 0x0004;
    CurrentDocument->masterView = 1;
    for (const std::string& path : {text, picture}) {
        drop(path);
        EXPECT_EQ(gAlerts, std::vector<std::int16_t>{40}) << path;
        EXPECT_TRUE(gImported.empty()) << path;
    }
    // In the document view such a box is the master's copy on a page: it takes text.
    CurrentDocument->masterView = 0;
    drop(text);
    EXPECT_EQ(gImported, std::vector<std::string>{"notes.txt"});
    CurrentItem = nullptr;
}

TEST_F(CommandLineTest, AnOverlongTextIsRefusedWhole) {
    std::string line = "prog " + Path("doc1.qxd") + " ";
    line += std::string(kMaxCommandLineBytes, 'x');
    EXPECT_FALSE(ProcessCommandLine(line.c_str(), kCommandLineMode));
    EXPECT_TRUE(gOpened.empty());
}

TEST(DroppedFileList, KeepsWholeNamesWithinItsBuffer) {
    EXPECT_EQ(BuildDroppedFileList({"/a/b.qxd", "/c d/e.tif"}), "/a/b.qxd \"/c d/e.tif\" ");
    EXPECT_EQ(BuildDroppedFileList({"/say \"hi\".txt", "/x"}), "/x ") << "a quote cannot be tokenized";

    std::vector<std::string> names;
    for (int i = 0; i < 60; i++) names.push_back("/some/long/folder name/file number " + std::to_string(i) + ".qxd");
    names.insert(names.begin() + 1, "/" + std::string(1100, 'n'));
    const std::string list = BuildDroppedFileList(names);
    EXPECT_LT(list.size(), kDroppedFileListBytes);
    // Every name in it is whole, in order, and the overlong one ends the list.
    std::string buffer = list;
    std::vector<std::string> tokens;
    for (char* t = NextCommandLineToken(buffer.data()); t; t = NextCommandLineToken(nullptr)) tokens.push_back(t);
    EXPECT_EQ(tokens, std::vector<std::string>{names[0]});

    names.erase(names.begin() + 1);
    buffer = BuildDroppedFileList(names);
    tokens.clear();
    for (char* t = NextCommandLineToken(buffer.data()); t; t = NextCommandLineToken(nullptr)) tokens.push_back(t);
    ASSERT_GT(tokens.size(), 10u);
    ASSERT_LT(tokens.size(), names.size());
    for (std::size_t i = 0; i < tokens.size(); i++) EXPECT_EQ(tokens[i], names[i]);
    EXPECT_LT(buffer.size(), kDroppedFileListBytes);
}

}  // namespace

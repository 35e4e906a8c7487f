#include "platform/folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "model/document.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"

namespace {

namespace fs = std::filesystem;

class Folders : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vennar-folders-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        handles_ = CountLiveHandles();
    }
    void TearDown() override {
        CloseAllFiles();
        EXPECT_EQ(CountLiveHandles(), handles_) << "handles leaked";
        fs::remove_all(root_);
    }
    std::string Write(const std::string& relative, const std::string& text = "x") {
        fs::path path = fs::path(root_) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::int16_t FolderNumber(const std::string& path) {
        std::int16_t volume = 0;
        return RegisterPath(path, -1, &volume, false);
    }
    std::string root_;
    std::int32_t handles_ = 0;
};

TEST_F(Folders, SpecialFolders) {
    char buffer[1024];
    MakeSpecialFolderPath(buffer, "Lexopak.so", kFolderProgram);
    EXPECT_EQ(std::string(buffer), sys::GetProgramFolder() + "/Lexopak.so");
    setenv("XDG_CONFIG_HOME", root_.c_str(), 1);
    MakeSpecialFolderPath(buffer, "VennarPrefs", kFolderWindows);
    EXPECT_EQ(std::string(buffer), root_ + "/vennar/VennarPrefs");
    EXPECT_TRUE(fs::is_directory(root_ + "/vennar")) << "made on first use";
    unsetenv("XDG_CONFIG_HOME");
    MakeSpecialFolderPath(buffer, "alone.txt", kFolderCurrentDocument);
    EXPECT_STREQ(buffer, "alone.txt") << "without a document window, the name alone";
    setenv("TMPDIR", root_.c_str(), 1);
    MakeSpecialFolderPath(buffer, "vt", kFolderTemporaryName);
    EXPECT_EQ(std::string(buffer).rfind(root_ + "/vt", 0), 0u);
    EXPECT_TRUE(fs::exists(buffer)) << "the name is reserved";
    unsetenv("TMPDIR");
}

TEST_F(Folders, CreateAndOpenNumberedFileReplacesAnOlderOne) {
    Write("scratch3.tmp", "old contents");
    FileSpec spec{};
    spec.directoryId = FolderNumber(root_);
    std::snprintf(spec.name, sizeof spec.name, "scratch");
    std::int16_t reference = 0;
    ASSERT_EQ(CreateAndOpenFile(&spec, &reference, 0, 0, 3, ".tmp"), kFileOk);
    EXPECT_STREQ(spec.name, "scratch3.tmp");
    ASSERT_NE(reference, 0);
    std::int32_t length = -1;
    EXPECT_EQ(GetFileLength(reference, &length), kFileOk);
    EXPECT_EQ(length, 0) << "created anew";
    std::int32_t count = 3;
    EXPECT_EQ(WriteToFile(reference, &count, "new"), kFileOk);
    CloseFileReference(reference);
    std::ifstream in(root_ + "/scratch3.tmp");
    std::string text;
    in >> text;
    EXPECT_EQ(text, "new");
    // Without a suffix the name stays, and no reference is wanted.
    EXPECT_EQ(CreateAndOpenFile(&spec, nullptr, 0, 0, 9, nullptr), kFileOk);
    EXPECT_STREQ(spec.name, "scratch3.tmp");
    spec.directoryId = FolderNumber(root_ + "/missing-folder-parent") + 0;
    fs::remove_all(root_ + "/missing-folder-parent");
    EXPECT_NE(CreateAndOpenFile(&spec, &reference, 0, 0, 1, ".x"), kFileOk);
    EXPECT_EQ(GetLastFileError(), CreateAndOpenFile(&spec, &reference, 0, 0, 1, ".x"));
}

TEST_F(Folders, OpenWithFallbackFindsAFileMovedIntoTheDocumentsFolder) {
    std::string documents = root_ + "/documents";
    Write("documents/picture.tif");
    std::int16_t oldFolder = FolderNumber(root_ + "/old");
    std::int16_t volume = oldFolder;
    EXPECT_EQ(OpenFileWithFallback(&volume, 0, "picture.tif"), 0) << "no document window yet";
    EXPECT_EQ(volume, 0);
    EXPECT_EQ(GetLastFileError(), kErrorFileNotFound);

    InitDocumentTable();
    DocumentRecord* saved = CurrentDocument;
    std::int16_t savedSlot = CurrentDocumentSlot;
    CurrentDocument = GetDocumentRecord(0);
    CurrentDocumentSlot = 0;
    std::int16_t documentFolder = FolderNumber(documents);
    CurrentDocument->documentDirectory = static_cast<std::uint16_t>(documentFolder);
    volume = oldFolder;
    std::int16_t reference = OpenFileReadOnlyWithFallback(&volume, 0, (root_ + "/old/picture.tif").c_str());
    EXPECT_NE(reference, 0);
    EXPECT_EQ(volume, documentFolder) << "reports the folder where it was found";
    EXPECT_EQ(GetLastFileError(), kFileOk);
    CloseFileReference(reference);
    char buffer[1024];
    MakeSpecialFolderPath(buffer, "x.zvd", kFolderCurrentDocument);
    EXPECT_EQ(std::string(buffer), documents + "/x.zvd");
    CurrentDocument = saved;
    CurrentDocumentSlot = savedSlot;
    ShutDownDocumentTable();
}

TEST_F(Folders, FreeSpaceAndDatesAndTrailingSeparators) {
    std::uint64_t bytes = 0;
    EXPECT_EQ(GetFreeDiskSpace(0, FolderNumber(root_), &bytes), kFileOk);
    EXPECT_GT(bytes, 0u);
    Write("dated.txt", "12345");
    std::int16_t folder = FolderNumber(root_);
    EXPECT_EQ(SetFileDatesAndInfo(0, folder, "dated.txt", 2934921600u, 2934921600u + 60, nullptr), kFileOk);
    std::uint32_t modified = 0;
    std::int64_t size = 0;
    FileInfoRecord info{};
    EXPECT_EQ(GetFileInfoAndDates(0, folder, "dated.txt", nullptr, &modified, &info, &size), kFileOk);
    EXPECT_EQ(modified, 2934921600u + 60);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(GetFileInfoAndDates(0, folder, "none.txt", nullptr, &modified, nullptr, nullptr), kErrorFileNotFound);

    struct Case {
        const char* path;
        bool added, removed;
        const char* withSeparator;
        const char* withoutSeparator;
    } cases[] = {
        {"/tmp/a", true, false, "/tmp/a/", "/tmp/a"},
        {"/tmp/a/", false, true, "/tmp/a/", "/tmp/a"},
        {"/", false, false, "/", "/"},
        {"", true, false, "/", ""},
    };
    for (const Case& c : cases) {
        char a[64], b[64];
        std::strcpy(a, c.path);
        std::strcpy(b, c.path);
        EXPECT_EQ(AddTrailingBackslash(a), c.added) << c.path;
        EXPECT_STREQ(a, c.withSeparator);
        EXPECT_EQ(RemoveTrailingBackslash(b), c.removed) << c.path;
        EXPECT_STREQ(b, c.withoutSeparator);
    }
}

TEST_F(Folders, FolderListEntries) {
    const char* folders[] = {"/one", "/two/", "/three"};
    Handle list = NewFolderList(folders, 3);
    EXPECT_EQ(CountFolderListEntries(list), 3);
    char path[256];
    ASSERT_TRUE(GetFolderListEntry(path, sizeof path, "f.txt", list, 1));
    EXPECT_STREQ(path, "/one/f.txt");
    ASSERT_TRUE(GetFolderListEntry(path, sizeof path, "f.txt", list, 2));
    EXPECT_STREQ(path, "/two/f.txt");
    ASSERT_TRUE(GetFolderListEntry(path, sizeof path, nullptr, list, 3));
    EXPECT_STREQ(path, "/three/");
    EXPECT_FALSE(GetFolderListEntry(path, sizeof path, "f", list, 0));
    EXPECT_FALSE(GetFolderListEntry(path, sizeof path, "f", list, 4));
    EXPECT_FALSE(GetFolderListEntry(path, 6, "long-name", list, 1)) << "too long for the buffer";
    FreeHandle(list);
}

std::vector<std::string> ResultNames(Handle result, bool dated, std::vector<FoundFileRecord>* records = nullptr) {
    std::vector<std::string> names;
    const auto* data = DerefHandleAs<const std::uint8_t>(result);
    std::int32_t at = 4;
    std::uint32_t count = 0;
    std::memcpy(&count, data, 4);
    if (dated) {
        DatedResultHeader header;
        std::memcpy(&header, data, sizeof header);
        EXPECT_EQ(header.totalSize, static_cast<std::uint32_t>(GetHandleSize(result)));
        count = header.count;
        std::uint32_t listCount;
        std::memcpy(&listCount, data + 12, 4);
        at = 12 + 4 + static_cast<std::int32_t>(std::strlen(reinterpret_cast<const char*>(data + 16))) + 1;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (dated) {
            FoundFileRecord r;
            std::memcpy(&r, data + at, sizeof r);
            if (records) records->push_back(r);
            at += sizeof r;
        }
        std::string name = reinterpret_cast<const char*>(data + at);
        names.push_back(name);
        at += static_cast<std::int32_t>(name.size()) + 1;
    }
    EXPECT_EQ(at, GetHandleSize(result)) << "entries fill the result";
    return names;
}

TEST_F(Folders, CollectMatchingFilesByPatternFolderAndFlags) {
    Write("a/one.txt", "1");
    Write("a/two.TXT", "22");
    Write("a/doc.zvd");
    Write("b/three.txt", "333");
    Write("b/book.zvb");
    Write("b/noext");
    std::string a = root_ + "/a", b = root_ + "/b";
    const char* folders[] = {a.c_str(), b.c_str()};
    Handle list = NewFolderList(folders, 2);

    struct Spec {
        const char* pattern;
        std::uint16_t flags;
    } specs[] = {
        {"txt", kSearchSkipProgramFolder | SearchFolderRange(1, 2)},
        {"zv?", kSearchSkipProgramFolder | kSearchKeepFolder | SearchFolderRange(1, 2)},
        {"txt", kSearchSkipProgramFolder | kSearchFirstOnly | SearchFolderRange(2, 2)},
        {"", kSearchSkipProgramFolder | kSearchWithDates | SearchFolderRange(2, 2)},
    };
    constexpr std::int32_t n = 4;
    Handle handle = AllocateHandleClear(4 + n * sizeof(FileSearchSpec));
    std::memcpy(DerefHandle(handle), &n, 4);
    for (std::int32_t i = 0; i < n; ++i) {
        FileSearchSpec s{};
        std::memcpy(s.pattern, specs[i].pattern, std::strlen(specs[i].pattern));
        s.flags = specs[i].flags | kSearchFound;  // cleared first
        std::memcpy(DerefHandleAs<std::uint8_t>(handle) + 4 + i * sizeof s, &s, sizeof s);
    }
    SetResourceAutoLoad(false);  // a caller that loaded only headers while searching
    ASSERT_EQ(CollectMatchingFiles(handle, list), kFileOk);
    EXPECT_TRUE(GetResourceAutoLoad());
    auto spec = [&](int i) {
        FileSearchSpec s;
        std::memcpy(&s, DerefHandleAs<std::uint8_t>(handle) + 4 + i * sizeof s, sizeof s);
        return s;
    };
    EXPECT_EQ(ResultNames(spec(0).result, false), (std::vector<std::string>{"one.txt", "two.TXT", "three.txt"}));
    EXPECT_EQ(ResultNames(spec(1).result, false), (std::vector<std::string>{a + "/doc.zvd", b + "/book.zvb"}));
    EXPECT_EQ(ResultNames(spec(2).result, false), (std::vector<std::string>{"three.txt"}));
    EXPECT_TRUE(spec(2).flags & kSearchFound);
    EXPECT_FALSE(spec(0).flags & kSearchFound);
    std::vector<FoundFileRecord> records;
    EXPECT_EQ(ResultNames(spec(3).result, true, &records),
              (std::vector<std::string>{"book.zvb", "noext", "three.txt"}));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2].size, 3u);
    EXPECT_EQ(records[2].folderIndex, 2);
    EXPECT_EQ(records[2].recordSize, sizeof(FoundFileRecord) + 10);
    EXPECT_GT(records[2].modified, 0u);
    for (int i = 0; i < n; ++i) FreeHandle(spec(i).result);
    FreeHandle(handle);
    FreeHandle(list);
}

TEST_F(Folders, DescriptionTextIsCutWithAnEllipsis) {
    Handle text = AllocateHandleClear(32);
    std::int32_t length = 0;
    EXPECT_TRUE(AppendDescriptionItem(text, &length, "Size:", "12 pt", false, false));
    EXPECT_TRUE(AppendDescriptionItem(text, &length, "Font:", "Times", false, false));
    EXPECT_EQ(std::string(DerefHandleAs<char>(text), static_cast<size_t>(length)), "Size: 12 pt;   Font: Times");
    EXPECT_FALSE(AppendDescriptionItem(text, &length, "Colour:", "Black", false, false));
    std::string cut(DerefHandleAs<char>(text), static_cast<size_t>(length));
    EXPECT_EQ(cut.substr(cut.size() - 3), "...");
    EXPECT_LE(length, 31);
    EXPECT_TRUE(AppendDescriptionItem(text, &length, "Colour:", "Black", true, true));
    EXPECT_NE(std::string(DerefHandleAs<char>(text)).find("\r\nColour: Black"), std::string::npos);
    FreeHandle(text);
}

}  // namespace

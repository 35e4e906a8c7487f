#include "platform/file_manager.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class FileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitFileManager();
        char pattern[] = "/tmp/vennar-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        folder_ = RegisterPath(dir_, -1, &volume_, false);
        ASSERT_GT(folder_, 2);
    }
    void TearDown() override {
        CloseAllFiles();
        std::string command = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ + "/" + name) << text;
    }
    std::int16_t Open(const char* name, std::int16_t permission, FileError expected = kFileOk) {
        std::int16_t reference = 0;
        EXPECT_EQ(OpenFileReference(volume_, folder_, name, permission, &reference), expected) << name;
        return reference;
    }
    std::string dir_;
    std::int16_t volume_ = 0, folder_ = 0;
};

TEST(FileErrors, SystemErrorMapping) {
    struct Case {
        std::int32_t system;
        FileError code;
    } cases[] = {{0, 0}, {2, -43}, {3, -43}, {5, -5000}, {65, -5000}, {32, -54}, {33, -45}, {80, -48},
                 {183, -48}, {112, -34}, {206, -37}, {267, -120}, {1224, -45}, {9999, -36}, {-1, -36}};
    for (auto c : cases) EXPECT_EQ(MapSystemErrorCode(c.system), c.code) << c.system;
    EXPECT_EQ(MapSystemErrorCode(SystemErrorFromErrno(ENOENT)), kErrorFileNotFound);
    EXPECT_EQ(MapSystemErrorCode(SystemErrorFromErrno(ENOSPC)), kErrorDiskFull);
    EXPECT_EQ(MapSystemErrorCode(SystemErrorFromErrno(EIO)), kErrorIO);
}

TEST_F(FileManagerTest, PathsAndNumbers) {
    std::string path;
    EXPECT_EQ(BuildFullPath(volume_, kRootDirectoryId, "a.txt", path), kFileOk);
    EXPECT_EQ(path, "/a.txt");
    EXPECT_EQ(BuildFullPath(volume_, folder_, "a.txt", path), kFileOk);
    EXPECT_EQ(path, dir_ + "/a.txt");
    EXPECT_EQ(BuildFullPath(volume_, folder_, "/etc/x", path), kFileOk);
    EXPECT_EQ(path, "/etc/x");
    EXPECT_EQ(BuildFullPath(volume_, folder_, "", path), kErrorBadName);
    EXPECT_EQ(BuildFullPath(volume_, 30000, "a", path), kErrorUnknownVolume);

    // A folder keeps its number; the same path registered again finds it.
    EXPECT_EQ(RegisterPath(dir_ + "/", -1, nullptr, false), folder_);
    EXPECT_EQ(RegisterPath(dir_ + "/sub", -1, nullptr, true), 0);  // look-up only, unknown
    mkdir((dir_ + "/Sub").c_str(), 0755);
    std::int16_t sub = RegisterPath(dir_ + "/Sub", -1, nullptr, false);
    EXPECT_GT(sub, folder_);
    std::int16_t volume = 0;
    std::int32_t directory = 0;
    GetDirectoryVolume(sub, &volume, &directory, nullptr);
    EXPECT_EQ(volume, volume_);
    EXPECT_EQ(directory, sub);
    // A different spelling of case is another folder unless it is the same one on disk.
    mkdir((dir_ + "/sub").c_str(), 0755);
    EXPECT_NE(RegisterPath(dir_ + "/sub", -1, nullptr, false), sub);
    symlink("Sub", (dir_ + "/SUB").c_str());
    EXPECT_EQ(RegisterPath(dir_ + "/SUB", -1, nullptr, false), sub);

    std::string appended = "at ";
    EXPECT_TRUE(AppendNodePath(sub, appended, false, false));
    EXPECT_EQ(appended, "at " + dir_ + "/Sub");
    EXPECT_FALSE(AppendNodePath(30000, appended, true, false));

    std::string root, folder, name, extension;
    SplitPath("/home/user/report.final.zvd", &root, &folder, &name, &extension);
    EXPECT_EQ(root, "/");
    EXPECT_EQ(folder, "/home/user/");
    EXPECT_EQ(name, "report.final");
    EXPECT_EQ(extension, ".zvd");
    SplitPath("noext", nullptr, &folder, &name, &extension);
    EXPECT_EQ(folder, "");
    EXPECT_EQ(extension, "");

    FileSpec spec;
    EXPECT_EQ(MakeFileSpec(volume_, folder_, "missing.txt", &spec), kErrorFileNotFound);
    EXPECT_STREQ(spec.name, "missing.txt");
    EXPECT_EQ(spec.directoryId, folder_);
    EXPECT_EQ(MakeFileSpec(volume_, folder_, "x", nullptr), kErrorBadParameter);
}

TEST_F(FileManagerTest, ReadWritePositionAndLength) {
    ASSERT_EQ(CreateEmptyFile(volume_, folder_, "data.bin", 0, 0), kFileOk);
    EXPECT_EQ(CreateEmptyFile(volume_, folder_, "data.bin", 0, 0), kErrorFileExists);
    std::int16_t ref = Open("data.bin", kPermissionReadWrite);
    std::int32_t count = 10;
    EXPECT_EQ(WriteToFile(ref, &count, "0123456789"), kFileOk);
    EXPECT_EQ(count, 10);
    std::int32_t length = 0, position = 0;
    EXPECT_EQ(GetFileLength(ref, &length), kFileOk);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(SetFilePosition(ref, 1, 10), kFileOk);  // exactly the length
    EXPECT_EQ(SetFilePosition(ref, 1, 11), kErrorPositionBeyondEnd);
    EXPECT_EQ(SetFilePosition(ref, 2, -4), kFileOk);
    char buffer[16] = {};
    count = 10;
    EXPECT_EQ(ReadFromFile(ref, &count, buffer), kErrorEndOfFile);
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(buffer, "6789");
    EXPECT_EQ(SetFilePosition(ref, 3, -6), kFileOk);
    EXPECT_EQ(GetFilePosition(ref, &position), kFileOk);
    EXPECT_EQ(position, 4);
    EXPECT_EQ(SetFilePosition(ref, 0, 99), kFileOk);  // mode 0 does nothing
    count = -1;
    EXPECT_EQ(ReadFromFile(ref, &count, buffer), kErrorBadParameter);
    count = 0;
    EXPECT_EQ(ReadFromFile(ref, &count, nullptr), kFileOk);
    EXPECT_EQ(SetFileLength(ref, 3), kFileOk);
    EXPECT_EQ(GetFilePosition(ref, &position), kFileOk);
    EXPECT_EQ(position, 3);
    EXPECT_EQ(GetFileLength(ref, &length), kFileOk);
    EXPECT_EQ(length, 3);
    std::string path;
    EXPECT_EQ(GetFileReferencePath(ref, path), kFileOk);
    EXPECT_EQ(path, dir_ + "/data.bin");
    std::int32_t holder = 0;
    EXPECT_EQ(GetFileFolderNumber(ref, &holder), kFileOk);
    EXPECT_EQ(holder, folder_);
    EXPECT_EQ(CloseFileReference(ref), kFileOk);
    EXPECT_EQ(CloseFileReference(ref), kErrorBadReference);
    EXPECT_EQ(CloseFileReference(0), kErrorBadReference);
    EXPECT_EQ(ReadFromFile(ref, &count, buffer), kErrorBadReference);
}

TEST_F(FileManagerTest, InjectedTransferErrorsReportTheCountDone) {
    Write("f", "abcdef");
    std::int16_t ref = Open("f", kPermissionReadWrite);
    FailFileTransfersAfter(0, 1, EIO);
    char buffer[8];
    std::int32_t count = 6;
    EXPECT_EQ(ReadFromFile(ref, &count, buffer), kErrorIO);
    EXPECT_EQ(count, 0);
    FailFileTransfersAfter(0, 1, ENOSPC);
    count = 3;
    EXPECT_EQ(WriteToFile(ref, &count, "xyz"), kErrorDiskFull);
    EXPECT_EQ(count, 0);
    count = 6;
    EXPECT_EQ(ReadFromFile(ref, &count, buffer), kFileOk);  // the plan is used up
}

// A large write that starts inside a page is written in two pieces: the
// bytes land as one write would put them, and it is still one transfer
// (the injected failure after it meets the next call, not its second piece).
TEST_F(FileManagerTest, ALargeWriteInsideAPageLandsWholeAsOneTransfer) {
    Write("big", "");
    std::int16_t ref = Open("big", kPermissionReadWrite);
    std::vector<char> bytes(200000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 4096);
    std::int32_t count = 3;
    ASSERT_EQ(WriteToFile(ref, &count, "abc"), kFileOk);
    FailFileTransfersAfter(1, 1, ENOSPC);
    count = static_cast<std::int32_t>(bytes.size());
    ASSERT_EQ(WriteToFile(ref, &count, bytes.data()), kFileOk);
    EXPECT_EQ(count, static_cast<std::int32_t>(bytes.size()));
    count = 1;
    EXPECT_EQ(WriteToFile(ref, &count, "z"), kErrorDiskFull);
    FailFileTransfersAfter(-1, 0, 0);
    std::int32_t length = 0;
    EXPECT_EQ(GetFileLength(ref, &length), kFileOk);
    EXPECT_EQ(length, 3 + static_cast<std::int32_t>(bytes.size()));
    ASSERT_EQ(SetFilePosition(ref, 1, 3), kFileOk);
    std::vector<char> back(bytes.size());
    count = static_cast<std::int32_t>(back.size());
    ASSERT_EQ(ReadFromFile(ref, &count, back.data()), kFileOk);
    EXPECT_TRUE(back == bytes);
    CloseFileReference(ref);
}

TEST_F(FileManagerTest, OpeningTwiceAndSharingWithinTheProcess) {
    Write("doc", "hello");
    std::int16_t reader1 = Open("doc", kPermissionRead);
    std::int16_t reader2 = Open("doc", kPermissionRead);
    EXPECT_NE(reader1, reader2);
    EXPECT_EQ(CloseFileReference(reader1), kFileOk);
    char buffer[8] = {};
    std::int32_t count = 5;
    EXPECT_EQ(ReadFromFile(reader2, &count, buffer), kFileOk);
    EXPECT_STREQ(buffer, "hello");
    CloseFileReference(reader2);

    std::int16_t writer = Open("doc", kPermissionReadWrite);
    std::int16_t other = 0;
    EXPECT_EQ(OpenFileReference(volume_, folder_, "doc", kPermissionReadWrite, &other), kErrorOpenForWriting);
    EXPECT_EQ(other, writer);  // the open reference is handed back
    std::int16_t reader = Open("doc", kPermissionRead);  // readers may share with a writer
    EXPECT_NE(reader, 0);
    count = 1;
    EXPECT_EQ(WriteToFile(reader, &count, "x"), kErrorWritePermission);
    CloseFileReference(reader);
    CloseFileReference(writer);

    // A reader of this layer denies writing: a writer is handed the reader's reference.
    reader = Open("doc", kPermissionRead);
    for (std::int16_t permission : {kPermissionDefault, kPermissionReadWrite, kPermissionExclusive}) {
        other = 0;
        EXPECT_EQ(OpenFileReference(volume_, folder_, "doc", permission, &other), kErrorOpenForWriting) << permission;
        EXPECT_EQ(other, reader) << permission;
    }
    CloseFileReference(reader);

    // Shared writers.
    std::int16_t shared1 = Open("doc", kPermissionSharedWrite);
    std::int16_t shared2 = Open("doc", kPermissionSharedWrite);
    EXPECT_NE(shared2, 0);
    CloseFileReference(shared1);
    CloseFileReference(shared2);

    Open("missing", kPermissionRead, kErrorFileNotFound);
    mkdir((dir_ + "/folder").c_str(), 0755);
    Open("folder", kPermissionRead, kErrorBadName);
    Open("doc", 9, kErrorPermission);
}

TEST_F(FileManagerTest, ReadOnlyFiles) {
    Write("locked", "x");
    EXPECT_EQ(SetFileLock(volume_, folder_, "locked"), kFileOk);
    Open("locked", kPermissionReadWrite, kErrorPermission);
    std::int16_t ref = Open("locked", kPermissionDefault);  // falls back to reading
    EXPECT_FALSE(IsFileReferenceWritable(ref));
    CloseFileReference(ref);
    EXPECT_EQ(ResetFileLock(volume_, folder_, "locked"), kFileOk);
    ref = Open("locked", kPermissionReadWrite);
    EXPECT_TRUE(IsFileReferenceWritable(ref));
}

// A child process holds the file open for writing; this process is then refused.
TEST_F(FileManagerTest, SharingModesHoldBetweenProcesses) {
    Write("shared", "data");
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::int16_t ref = 0;
        FileError error = OpenFileReference(volume_, folder_, "shared", kPermissionReadWrite, &ref);
        char signal = error == kFileOk ? 'y' : 'n';
        (void)!write(ready[1], &signal, 1);
        (void)!read(done[0], &signal, 1);
        _exit(0);
    }
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    ASSERT_EQ(signal, 'y');
    std::int16_t ref = 0;
    EXPECT_EQ(OpenFileReference(volume_, folder_, "shared", kPermissionReadWrite, &ref), kErrorPermission);
    EXPECT_EQ(OpenFileReference(volume_, folder_, "shared", kPermissionExclusive, &ref), kErrorPermission);
    // Reading is refused too: the other process lets others only read, and
    // permission 0's retry read only meets the same refusal.
    EXPECT_EQ(OpenFileReference(volume_, folder_, "shared", kPermissionDefault, &ref), kErrorPermission);
    EXPECT_EQ(OpenFileReference(volume_, folder_, "shared", kPermissionRead, &ref), kErrorPermission);
    EXPECT_EQ(OpenFileReference(volume_, folder_, "shared", kPermissionSharedWrite, &ref), kErrorPermission);
    // Nor is the file deleted or renamed under its writer.
    EXPECT_EQ(DeleteFileByName(volume_, folder_, "shared"), kErrorFileBusy);
    EXPECT_EQ(RenameFile(volume_, folder_, "shared", "moved"), kErrorPermission);
    struct stat st;
    EXPECT_EQ(stat((dir_ + "/shared").c_str(), &st), 0);
    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    // Once the other process is gone, writing is possible again.
    EXPECT_EQ(OpenFileReference(volume_, folder_, "shared", kPermissionReadWrite, &ref), kFileOk);
    CloseFileReference(ref);
    EXPECT_EQ(OpenFileReference(volume_, folder_, "shared", kPermissionRead, &ref), kFileOk);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

// An open file, whatever its permission, is neither deleted nor renamed: the
// holder would lose what it writes.
TEST_F(FileManagerTest, OpenFilesAreNotDeletedOrRenamed) {
    for (std::int16_t permission : {kPermissionRead, kPermissionReadWrite, kPermissionSharedWrite}) {
        Write("open.txt", "kept");
        std::int16_t ref = Open("open.txt", permission);
        EXPECT_EQ(DeleteFileByName(volume_, folder_, "open.txt"), kErrorFileBusy) << permission;
        EXPECT_EQ(RenameFile(volume_, folder_, "open.txt", "other.txt"), kErrorPermission) << permission;
        struct stat st;
        EXPECT_EQ(stat((dir_ + "/open.txt").c_str(), &st), 0) << permission;
        EXPECT_NE(stat((dir_ + "/other.txt").c_str(), &st), 0) << permission;
        CloseFileReference(ref);
    }
    // A link to an open file is only a name: it goes.
    std::int16_t ref = Open("open.txt", kPermissionReadWrite);
    ASSERT_EQ(symlink("open.txt", (dir_ + "/link").c_str()), 0);
    EXPECT_EQ(DeleteFileByName(volume_, folder_, "link"), kFileOk);
    CloseFileReference(ref);
    // Closed, it goes.
    EXPECT_EQ(RenameFile(volume_, folder_, "open.txt", "other.txt"), kFileOk);
    EXPECT_EQ(DeleteFileByName(volume_, folder_, "other.txt"), kFileOk);
}

TEST_F(FileManagerTest, FilesByName) {
    Write("a.txt", "1");
    Write("b.txt", "2");
    EXPECT_EQ(RenameFile(volume_, folder_, "a.txt", "b.txt"), kErrorFileExists);  // nothing replaced
    std::ifstream b(dir_ + "/b.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(b), {}), "2");
    EXPECT_EQ(RenameFile(volume_, folder_, "a.txt", "c.txt"), kFileOk);
    EXPECT_EQ(DeleteFileByName(volume_, folder_, "c.txt"), kFileOk);
    EXPECT_EQ(DeleteFileByName(volume_, folder_, "c.txt"), kErrorFileNotFound);
    mkdir((dir_ + "/folder").c_str(), 0755);
    EXPECT_EQ(DeleteFileByName(volume_, folder_, "folder"), kErrorFileBusy);  // refused as access is

    std::uint32_t modified = 0;
    std::int64_t size = 0;
    EXPECT_EQ(GetFileDates(volume_, folder_, "b.txt", nullptr, nullptr, &modified, &size), kFileOk);
    EXPECT_EQ(size, 1);
    std::uint32_t date = 3000000000u;  // 1999
    EXPECT_EQ(SetFileDates(volume_, folder_, "b.txt", nullptr, nullptr, &date), kFileOk);
    EXPECT_EQ(GetFileDates(volume_, folder_, "b.txt", nullptr, nullptr, &modified, nullptr), kFileOk);
    EXPECT_EQ(modified, date);

    // The creation date is kept: set by name, and through the open reference
    // when this layer holds the file.
    std::uint32_t created = 0, creation = 2900000000u;  // 1995
    EXPECT_EQ(SetFileDates(volume_, folder_, "b.txt", &creation, nullptr, nullptr), kFileOk);
    EXPECT_EQ(GetFileDates(volume_, folder_, "b.txt", &created, nullptr, &modified, nullptr), kFileOk);
    EXPECT_EQ(created, creation);
    EXPECT_EQ(modified, date);  // untouched when not given
    std::int16_t held = Open("b.txt", kPermissionRead);
    creation = 2800000000u;
    EXPECT_EQ(SetFileDates(volume_, folder_, "b.txt", &creation, nullptr, nullptr), kFileOk);
    EXPECT_EQ(GetFileDates(volume_, folder_, "b.txt", &created, nullptr, nullptr, nullptr), kFileOk);
    EXPECT_EQ(created, creation);
    CloseFileReference(held);

    Write(".hidden", "");
    FileInfoRecord info;
    EXPECT_EQ(GetFileInfo(volume_, folder_, ".hidden", &info), kFileOk);
    EXPECT_EQ(info.flags, kFileInvisible);
    EXPECT_EQ(GetFileInfo(volume_, folder_, "nothing", &info), kErrorFileNotFound);
    // The invisible flag is applied and read back; nothing else of the record is.
    EXPECT_EQ(GetFileInfo(volume_, folder_, "b.txt", &info), kFileOk);
    EXPECT_EQ(info.flags, 0);
    info.flags = kFileInvisible;
    info.locationV = 7;
    EXPECT_EQ(SetFileInfo(volume_, folder_, "b.txt", info), kFileOk);
    EXPECT_EQ(GetFileInfo(volume_, folder_, "b.txt", &info), kFileOk);
    EXPECT_EQ(info.flags, kFileInvisible);
    EXPECT_EQ(info.locationV, 0);
    info.flags = 0;
    EXPECT_EQ(SetFileInfo(volume_, folder_, "b.txt", info), kFileOk);
    EXPECT_EQ(GetFileInfo(volume_, folder_, "b.txt", &info), kFileOk);
    EXPECT_EQ(info.flags, 0);
    EXPECT_EQ(SetFileInfo(volume_, folder_, "nothing", info), kErrorFileNotFound);

    SetFileCreateFlags(kCreateTemporary | kCreateDeleteOnClose);
    Write("scratch", "");
    std::int16_t ref = Open("scratch", kPermissionReadWrite);
    EXPECT_EQ(SetFileCreateFlags(kCreateNormal), kCreateTemporary | kCreateDeleteOnClose);
    struct stat st;
    EXPECT_NE(stat((dir_ + "/scratch").c_str(), &st), 0);  // gone from the folder, open still
    std::int32_t count = 2;
    EXPECT_EQ(WriteToFile(ref, &count, "ok"), kFileOk);
    EXPECT_EQ(FlushVolume(nullptr, folder_), kFileOk);
}

TEST(FileExtensions, TableByExtension) {
    InitFileManager();
    constexpr FourCharCode kDocument = MakeFourCharCode("ZVD\0");
    constexpr FourCharCode kText = MakeFourCharCode("TXT\0");
    EXPECT_TRUE(RegisterFileExtension("zvd", kDocument, false));
    EXPECT_FALSE(RegisterFileExtension("ZVD", kDocument, false));  // already there
    EXPECT_FALSE(RegisterFileExtension("abc", 0, false));
    EXPECT_TRUE(RegisterFileExtension("txt", kText, false));
    EXPECT_TRUE(RegisterFileExtension("text", kText, false));
    EXPECT_EQ(GetFileTypeFromName("/x/Report.ZvD"), kDocument);
    EXPECT_EQ(GetFileTypeFromName("notes.TEXT"), kText);
    EXPECT_EQ(GetFileTypeFromName("nodot"), 0u);
    EXPECT_EQ(GetFileTypeFromName("dir.zvd/file"), 0u);
    EXPECT_EQ(GetFileTypeFromName(""), 0u);
    EXPECT_STREQ(GetPrimaryExtension(kText), "txt");
    EXPECT_EQ(GetPrimaryExtension(MakeFourCharCode("NONE")), nullptr);
    EXPECT_TRUE(SetFileExtensionFlags(".text", 0, 1));
    EXPECT_TRUE(RegisterFileExtension("txt", 0, true));
    EXPECT_FALSE(RegisterFileExtension("txt", 0, true));
    EXPECT_STREQ(GetPrimaryExtension(kText), "text");
}

// A file opened through a symbolic link and rewritten through a temporary
// copy: the new contents land in the file the link names, and the link
// stays a link.
TEST_F(FileManagerTest, RewritingAFileOpenedThroughALinkKeepsTheLink) {
    mkdir((dir_ + "/real").c_str(), 0755);
    Write("real/data.txt", "old");
    ASSERT_EQ(symlink("real/data.txt", (dir_ + "/link.txt").c_str()), 0);
    const std::int16_t ref = Open("link.txt", kPermissionReadWrite);
    ASSERT_NE(ref, 0);
    std::int16_t copy = 0;
    ASSERT_EQ(MakeTemporaryCopy(ref, &copy), kFileOk);
    std::int32_t count = 3;
    ASSERT_EQ(SetFilePosition(copy, 1, 0), kFileOk);
    ASSERT_EQ(WriteToFile(copy, &count, "new"), kFileOk);
    ASSERT_EQ(CommitTemporaryCopy(ref, copy), kFileOk);
    CloseFileReference(ref);
    struct stat info {};
    ASSERT_EQ(lstat((dir_ + "/link.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link is still a link";
    std::ifstream in(dir_ + "/real/data.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "new");
    EXPECT_EQ(FollowSymbolicLinks(dir_ + "/link.txt"), dir_ + "/real/data.txt");
    EXPECT_EQ(FollowSymbolicLinks(dir_ + "/absent.txt"), dir_ + "/absent.txt");
    ASSERT_EQ(symlink("loop.txt", (dir_ + "/loop.txt").c_str()), 0);
    EXPECT_EQ(FollowSymbolicLinks(dir_ + "/loop.txt"), dir_ + "/loop.txt") << "a loop gives the path itself";
}

}  // namespace

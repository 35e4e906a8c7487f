// The document file stream as modules reach it by number: their own hooks
// first, then a replacement stored in the older interface's record, then
// the document file itself.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "files/host_function_tables.h"
#include "model/block_stream.h"
#include "platform/file_manager.h"
#include "plugins/document_stream_hooks.h"
#include "plugins/host_callback_record.h"
#include "plugins/program_host_functions.h"
#include "vennar_host_record.h"

namespace {

template <typename F>
F Entry(std::uint32_t number) {
    HostFunctionAddress word = number;
    EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
    return reinterpret_cast<F>(word);
}

int gHookCalls = 0;
std::int32_t CountingHook(void* buffer, std::int32_t* count) {
    gHookCalls++;
    std::memset(buffer, 'h', static_cast<std::size_t>(*count));
    return 7;
}
std::uintptr_t ModuleSlot(std::uintptr_t buffer, std::uintptr_t count) {
    std::memset(reinterpret_cast<void*>(buffer), 'm', static_cast<std::size_t>(*reinterpret_cast<std::int32_t*>(count)));
    return 9;
}

class DocumentStreamHooks : public ::testing::Test {
protected:
    void SetUp() override {
        InstallProgramHostFunctions();
        path_ = (std::filesystem::temp_directory_path() /
                 ("vennar_stream_hooks_" + std::to_string(getpid()) + ".bin")).string();
        std::ofstream(path_, std::ios::binary) << "document bytes";
        ASSERT_EQ(OpenFileReference(0, 0, path_.c_str(), kPermissionRead, &file_), kFileOk);
        savedFile_ = CurrentDocumentFile;
        CurrentDocumentFile = file_;
    }
    void TearDown() override {
        SetReadHook(nullptr);
        SetWriteHook(nullptr);
        DisposeHostCallbackRecord();
        CurrentDocumentFile = savedFile_;
        CloseFileReference(file_);
        std::remove(path_.c_str());
    }
    std::string path_;
    std::int16_t file_ = 0;
    std::int16_t savedFile_ = 0;
};

TEST_F(DocumentStreamHooks, TheHookThenTheRecordsReplacementThenTheFile) {
    auto read = Entry<decltype(&ReadDocumentBytesEntry)>(744);
    auto setRead = Entry<decltype(&SetReadHook)>(746);
    char buffer[9] = {};
    std::int32_t count = 8;

    ASSERT_EQ(read(buffer, &count), 0);
    EXPECT_STREQ(buffer, "document") << "the document file being read";

    HostCallbackRecord* record = CreateHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    std::uintptr_t own = 0;
    std::memcpy(&own, reinterpret_cast<std::uint8_t*>(record) + offsetof(HostCallbackRecord, ReadDocumentBytes),
                sizeof own);
    EXPECT_EQ(own, reinterpret_cast<std::uintptr_t>(&ReadDocumentBytesSlot));
    std::memset(buffer, 0, sizeof buffer);
    count = 6;
    ASSERT_EQ(read(buffer, &count), 0) << "the record's own slot is not a replacement";
    EXPECT_STREQ(buffer, " bytes") << "the file read on";

    const std::uintptr_t replacement = reinterpret_cast<std::uintptr_t>(&ModuleSlot);
    std::memcpy(reinterpret_cast<std::uint8_t*>(record) + offsetof(HostCallbackRecord, ReadDocumentBytes),
                &replacement, sizeof replacement);
    count = 8;
    EXPECT_EQ(read(buffer, &count), 9);
    EXPECT_STREQ(buffer, "mmmmmmmm");

    EXPECT_EQ(setRead(&CountingHook), nullptr);
    EXPECT_EQ(read(buffer, &count), 7);
    EXPECT_STREQ(buffer, "hhhhhhhh");
    EXPECT_EQ(gHookCalls, 1);
    EXPECT_EQ(setRead(nullptr), &CountingHook) << "the previous hook is answered";

    EXPECT_EQ(read(nullptr, &count), -50);
    EXPECT_EQ(read(buffer, nullptr), -50);
    count = -1;
    EXPECT_EQ(read(buffer, &count), -50);
}

TEST_F(DocumentStreamHooks, WritesTakeTheirOwnHook) {
    auto write = Entry<decltype(&WriteDocumentBytesEntry)>(745);
    EXPECT_EQ(Entry<decltype(&SetWriteHook)>(747)(&CountingHook), nullptr);
    char buffer[4] = "abc";
    std::int32_t count = 3;
    gHookCalls = 0;
    EXPECT_EQ(write(buffer, &count), 7);
    EXPECT_EQ(gHookCalls, 1);
    EXPECT_EQ(SetReadHook(nullptr), nullptr) << "the read hook is another slot";
}

}  // namespace

#include "platform/import_stream.h"

#include "ui/progress.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

class ImportStreamReads : public ::testing::Test {
protected:
    void SetUp() override {
        StopFailingAllocations();
        InstallProgressHooks();  // as the framework does when it starts
        handles_ = CountLiveHandles();
        pointers_ = CountLivePointers();
        char pattern[] = "/tmp/vennar-import-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        CloseImportStream();
        StopFailingAllocations();
        EXPECT_EQ(CountLiveHandles(), handles_) << "handles leaked";
        EXPECT_EQ(CountLivePointers(), pointers_) << "pointer blocks leaked";
        std::filesystem::remove_all(folder_);
    }
    FileSpec File(const std::string& name, const std::string& text) {
        std::string path = folder_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        FileSpec spec{};
        std::snprintf(spec.name, sizeof spec.name, "%s", path.c_str());
        return spec;
    }
    // Reads the whole stream as a text filter would; each delivery is one string.
    std::vector<std::string> Run(std::uint8_t separator, std::int32_t pushBack, std::int32_t chunk,
                                 const std::vector<FileSpec>& files, const std::vector<Handle>& blocks,
                                 std::int16_t* last) {
        EXPECT_EQ(OpenImportStream(separator, pushBack, chunk), 0);
        for (const FileSpec& f : files) EXPECT_EQ(AddImportSource(&f), 0);
        for (Handle h : blocks) {
            MemoryImportSourceRecord m{kMemoryImportSource, {0, 0, 0}, h};
            EXPECT_EQ(AddImportSource(&m), 0);
        }
        std::vector<std::string> pieces;
        char* cursor = GetImportCursor();
        EXPECT_STREQ(cursor, "") << "the stream opens on an empty text";
        std::int16_t result;
        while ((result = ReadImportStream(&cursor)) == 1) {
            std::string piece = cursor;
            pieces.push_back(piece);
            cursor += piece.size();
            EXPECT_EQ(GetImportBytesConsumed(), static_cast<std::int32_t>(piece.size()));
        }
        *last = result;
        return pieces;
    }
    std::string folder_;
    std::int32_t handles_ = 0, pointers_ = 0;
};

std::string Records(const char* prefix, int count, int length) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        std::string record = prefix + std::to_string(i) + ":";
        while (static_cast<int>(record.size()) < length - 1) record += static_cast<char>('a' + (i + record.size()) % 26);
        text += record + "\r";
    }
    return text;
}

}  // namespace

TEST_F(ImportStreamReads, TwoFilesBackToBackWithoutCuttingRecords) {
    std::string first = Records("one", 9, 11), second = Records("two", 7, 5) + "tail without separator";
    std::int16_t last = 0;
    auto pieces = Run('\r', 32, 24, {File("a.txt", first), File("b.txt", second)}, {}, &last);
    EXPECT_EQ(last, 0);
    std::string joined;
    bool inSecond = false;
    for (const std::string& p : pieces) {
        ASSERT_FALSE(p.empty());
        joined += p;
        if (joined.size() > first.size()) inSecond = true;
        EXPECT_TRUE(p.back() == '\r' || joined == first + second) << "cut inside a record: [" << p << "]";
        EXPECT_FALSE(!inSecond && joined.size() > first.size()) << "a piece runs across the two files";
    }
    EXPECT_EQ(joined, first + second);
    EXPECT_GT(pieces.size(), 4u) << "read in several chunks";
    EXPECT_EQ(GetImportProgress(), 100);
}

TEST_F(ImportStreamReads, TheProgressBarFollowsTheBytesReadAndGoesAtClose) {
    UpdateProgressBar(100, 0);
    std::string text = Records("p", 30, 10);
    FileSpec a = File("a.txt", text), b = File("b.txt", text);
    ASSERT_EQ(OpenImportStream('\r', 16, 40), 0);
    ASSERT_EQ(AddImportSource(&a), 0);
    ASSERT_EQ(AddImportSource(&b), 0);
    char* cursor = GetImportCursor();
    std::vector<std::int32_t> shown;
    while (ReadImportStream(&cursor) == 1) {
        cursor += std::strlen(cursor);
        ASSERT_TRUE(IsProgressShown()) << "the bar shows while the sources are read";
        shown.push_back(GetProgressPercent());
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.front(), 50) << "the first chunk is a small part of the text";
    EXPECT_GT(*std::max_element(shown.begin(), shown.end()), shown.front()) << "the bar moves";
    EXPECT_LE(*std::max_element(shown.begin(), shown.end()), 99) << "a full bar would end the display";
    EXPECT_TRUE(IsProgressShown()) << "the end of the last source leaves the bar until the stream closes";
    CloseImportStream();
    EXPECT_FALSE(IsProgressShown()) << "closing the stream completes the bar";
}

TEST_F(ImportStreamReads, WithoutAProgressProcedureNoBarShows) {
    UpdateProgressBar(100, 0);
    SetImportProgressProc(nullptr);
    std::string text = Records("q", 20, 10);
    FileSpec a = File("a.txt", text);
    ASSERT_EQ(OpenImportStream('\r', 16, 40), 0);
    ASSERT_EQ(AddImportSource(&a), 0);
    char* cursor = GetImportCursor();
    int pieces = 0;
    while (ReadImportStream(&cursor) == 1) {
        cursor += std::strlen(cursor);
        ++pieces;
        EXPECT_FALSE(IsProgressShown());
    }
    EXPECT_GT(pieces, 1);
    CloseImportStream();
    EXPECT_EQ(GetImportProgress(), 100) << "the stream still counts what it read";
    EXPECT_FALSE(IsProgressShown());
}

TEST_F(ImportStreamReads, MemoryBlockLargerThanAChunk) {
    std::string text = Records("m", 40, 13);
    Handle block = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(text.data(), &block, static_cast<std::int32_t>(text.size())), 0);
    std::int16_t last = 0;
    auto pieces = Run('\r', 16, 50, {}, {block}, &last);
    EXPECT_EQ(last, 0);
    std::string joined;
    for (const std::string& p : pieces) {
        EXPECT_EQ(p.size() % 13, 0u) << "whole records only";
        EXPECT_LE(p.size(), 50u + 16u);
        joined += p;
    }
    EXPECT_EQ(joined, text);
    EXPECT_GE(pieces.size(), text.size() / 50);
    CloseImportStream();
    FreeHandle(block);
}

TEST_F(ImportStreamReads, RecordLongerThanAChunkArrivesInPieces) {
    std::string text = "short\r" + std::string(100, 'x') + "\rend\r";
    std::int16_t last = 0;
    auto pieces = Run('\r', 8, 16, {File("long.txt", text)}, {}, &last);
    std::string joined;
    for (const std::string& p : pieces) {
        EXPECT_LE(p.size(), 16u + 8u);
        joined += p;
    }
    EXPECT_EQ(joined, text);
    EXPECT_GE(pieces.size(), 100u / 24);
}

TEST_F(ImportStreamReads, MissingFileReportsFileNotFound) {
    FileSpec missing{};
    std::snprintf(missing.name, sizeof missing.name, "%s/missing.txt", folder_.c_str());
    std::int16_t last = 0;
    auto pieces = Run('\r', 8, 16, {File("here.txt", "here\r"), missing}, {}, &last);
    EXPECT_EQ(pieces, std::vector<std::string>{"here\r"});
    EXPECT_EQ(last, kErrorFileNotFound);
}

TEST_F(ImportStreamReads, CursorMustStandOnTheEndOfTheData) {
    ASSERT_EQ(OpenImportStream('\r', 8, 16), 0);
    FileSpec f = File("x.txt", "abc\rdef\r");
    AddImportSource(&f);
    char* cursor = GetImportCursor();
    ASSERT_EQ(ReadImportStream(&cursor), 1);
    char* early = cursor + 1;  // not yet at the NUL
    EXPECT_EQ(ReadImportStream(&early), kErrorIO);
    cursor += std::strlen(cursor);
    EXPECT_EQ(ReadImportStream(&cursor), 0);
}

TEST_F(ImportStreamReads, OutOfMemoryOpensNothing) {
    FailAllocationsAfter(0, 1);
    EXPECT_EQ(OpenImportStream('\r', 8, 16), kMemoryFull);
    StopFailingAllocations();
    ASSERT_EQ(OpenImportStream('\r', 8, 16), 0);
    FileSpec f = File("y.txt", "y\r");
    FailAllocationsAfter(0, 1);
    EXPECT_EQ(AddImportSource(&f), kMemoryFull);
    StopFailingAllocations();
    char* cursor = GetImportCursor();
    EXPECT_EQ(ReadImportStream(&cursor), 0) << "the source was not added";
}

// The work records start-up allocates: their sizes, the chain of text-drawing
// records, and that freeing leaves nothing behind.
#include <gtest/gtest.h>

#include <cstring>

#include "print/print_records.h"
#include "shell/main_initialisation.h"
#include "shell/quit_cleanup.h"
#include "text/text_draw_work.h"
#include "typography/language_block.h"

namespace {

TEST(StartupRecords, AllocatedWithTheirSettingsAndFreed) {
    AllocateStartupRecords();
    const PageOutputRecord* eps = GetPageOutputRecord();
    ASSERT_NE(eps, nullptr);
    EXPECT_EQ(eps->startupSettings[0], 0);
    EXPECT_EQ(eps->startupSettings[1], 1);
    EXPECT_EQ(eps->startupSettings[2], 2);
    EXPECT_EQ(eps->previewKind, kPreviewTiff);
    EXPECT_EQ(eps->fileName[0], 0);
    EXPECT_EQ(eps->fileRef, 0);
    EXPECT_EQ(eps->spread, nullptr);
    EXPECT_TRUE(eps->chosenName.empty());

    const std::uint8_t* block = GetLanguageTableBlock();
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < kLanguageTableBlockSize; ++i) ASSERT_EQ(block[i], 0) << i;

    // Following the links from the first record visits all sixteen, in order, and ends in 0.
    std::uint8_t* record = GetFirstTextDrawWorkRecord();
    std::uint8_t* const first = record;
    int visited = 0;
    while (record != nullptr && visited <= kTextDrawWorkRecordCount) {
        EXPECT_EQ(record, first + visited * kTextDrawWorkRecordSize);
        ++visited;
        std::memcpy(&record, record, sizeof record);
    }
    EXPECT_EQ(visited, kTextDrawWorkRecordCount);

    AllocatePrintRecords();
    FreeStartupRecords();
    EXPECT_EQ(GetPageOutputRecord(), nullptr);
    EXPECT_EQ(GetPrintSettingsRecord(), kNoHandle);
    EXPECT_EQ(GetLanguageTableBlock(), nullptr);
    EXPECT_EQ(GetFirstTextDrawWorkRecord(), nullptr);
}

}  // namespace

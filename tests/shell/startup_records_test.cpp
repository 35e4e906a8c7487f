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
    Handle eps = GetEpsExportRecord();
    ASSERT_EQ(GetHandleSize(eps), kEpsExportRecordSize);
    const auto* bytes = DerefHandleAs<const std::uint8_t>(eps);
    std::int16_t settings[3];
    std::memcpy(settings, bytes, sizeof settings);
    EXPECT_EQ(settings[0], 0);
    EXPECT_EQ(settings[1], 1);
    EXPECT_EQ(settings[2], 2);
    for (int i = 6; i < kEpsExportRecordSize; ++i) ASSERT_EQ(bytes[i], 0) << i;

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
    EXPECT_EQ(GetEpsExportRecord(), kNoHandle);
    EXPECT_EQ(GetPrintSettingsRecord(), kNoHandle);
    EXPECT_EQ(GetLanguageTableBlock(), nullptr);
    EXPECT_EQ(GetFirstTextDrawWorkRecord(), nullptr);
}

}  // namespace

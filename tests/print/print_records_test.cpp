// The print records start-up allocates: zero-filled at their sizes and freed.
#include <gtest/gtest.h>

#include <cstdint>

#include "print/print_records.h"

namespace {

TEST(PrintRecords, ZeroFilledAtTheirSizes) {
    AllocatePrintRecords();
    const struct {
        Handle record;
        std::int32_t size;
    } records[] = {{GetPrintSettingsRecord(), kPrintSettingsRecordSize},
                   {GetPrintWorkRecord(), kPrintWorkRecordSize},
                   {GetEpsJobRecord(), kEpsJobRecordSize}};
    for (const auto& r : records) {
        ASSERT_EQ(GetHandleSize(r.record), r.size);
        const auto* bytes = DerefHandleAs<const std::uint8_t>(r.record);
        for (std::int32_t i = 0; i < r.size; ++i) ASSERT_EQ(bytes[i], 0) << r.size << " at " << i;
    }
    FreePrintRecords();
    EXPECT_EQ(GetPrintSettingsRecord(), kNoHandle);
}

}  // namespace

// A new document's defaults: what the model fills in itself, and what is
// left out while the layers above it have installed nothing.
#include <gtest/gtest.h>

#include "model/document.h"
#include "model/document_defaults.h"
#include "model_fixture.h"
#include "platform/memory.h"

namespace {

class DocumentDefaultsTest : public ModelTest {};

TEST_F(DocumentDefaultsTest, TheInstalledDefaultsGiveTheDefaultColours) {
    const std::int16_t slot = NewDocument(false);
    ASSERT_GE(slot, 0);
    EXPECT_NE(GetDocumentRecord(slot)->colorList, kNoHandle);
}

TEST_F(DocumentDefaultsTest, WithoutTheUpperLayersTheRecordStillGetsItsTables) {
    const DocumentDefaultsHooks saved = GetDocumentDefaultsHooks();
    SetDocumentDefaultsHooks({});
    constexpr std::int16_t kSlot = 1;
    ASSERT_FALSE(IsDocumentSlotInUse(kSlot));
    EXPECT_EQ(CreateHiddenDocumentWindow(kSlot, nullptr), 0);
    SetDocumentDefaultsHooks(saved);
    const DocumentRecord* record = GetDocumentRecord(kSlot);
    EXPECT_EQ(record->colorList, kNoHandle);
    EXPECT_NE(record->spreadList, kNoHandle);
    EXPECT_NE(record->printSettings, kNoHandle);
    EXPECT_EQ(record->formatRevision, 65);
}

// Not a fixture test: the record table must not have been made yet. A slot
// out of range is refused before the table is touched, so a failed
// allocation at that moment cannot leave the process without documents.
TEST(DocumentRecordTest, ASlotOutOfRangeAsksForNoMemory) {
    const std::int64_t refused = GetRefusedAllocationCount();
    FailAllocationsAfter(0);
    EXPECT_EQ(GetDocumentRecord(-1), nullptr);
    EXPECT_EQ(GetDocumentRecord(kDocumentSlotCount), nullptr);
    StopFailingAllocations();
    EXPECT_EQ(GetRefusedAllocationCount(), refused);
    EXPECT_NE(GetDocumentRecord(0), nullptr);
}

}  // namespace

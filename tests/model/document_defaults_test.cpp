// A new document's defaults: what the model fills in itself, and what is
// left out while the layers above it have installed nothing.
#include <gtest/gtest.h>

#include "model/document.h"
#include "model/document_defaults.h"
#include "model_fixture.h"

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

}  // namespace

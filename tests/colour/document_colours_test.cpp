#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "colour/default_colours.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/model/model_fixture.h"
#include "tests/program_resources.h"

namespace {

struct DocumentColourTest : ModelTest {
    static void SetUpTestSuite() {
        ASSERT_TRUE(test_resources::ReopenProgramResources());
        ASSERT_EQ(InitColorModelRegistry(), 1);
    }
};

TEST_F(DocumentColourTest, ANewDocumentGetsItsOwnPreparedCopyOfTheDefaults) {
    ASSERT_GE(NewDocument(false), 0);
    Handle colours = CurrentDocument->colorList;
    ASSERT_NE(colours, kNoHandle);
    EXPECT_NE(colours, GetDefaultColorList());
    EXPECT_EQ(GetCurrentColorList(), colours);
    EXPECT_EQ(CountColors(0, 0), 9);
    // Preparing gave the list the process inks of both process models.
    EXPECT_EQ(CountColors(0, kWalkProcessInks | kWalkInvert), 4 + 6);
    ColorId teal = AddNewColor(0);
    ASSERT_EQ(SetColorName(0, teal, 0, "Teal"), 1);
    EXPECT_EQ(FindColorByName(GetDefaultColorList(), "Teal", 0), kNoColorId) << "the defaults are untouched";
}

TEST_F(DocumentColourTest, WithOnlyTheClipboardDocumentLeftTheDefaultsAreCurrent) {
    ASSERT_GE(NewDocument(false), 0);
    const std::int16_t slot = CurrentDocumentSlot;
    DocumentRecord* document = CurrentDocument;
    CurrentDocumentSlot = kClipboardDocumentSlot;
    CurrentDocument = GetDocumentRecord(kClipboardDocumentSlot);
    EXPECT_EQ(GetCurrentColorList(), GetDefaultColorList());
    CurrentDocumentSlot = slot;
    CurrentDocument = document;
    EXPECT_EQ(GetCurrentColorList(), document->colorList);
}

}  // namespace

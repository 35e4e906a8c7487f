// Custom trap values kept as an item's tagged data.
#include "model/custom_trap_data.h"
#include "model/tagged_data.h"
#include "tests/model/model_fixture.h"

namespace {

class CustomTrapDataTest : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        ASSERT_EQ(NewDocument(false, true), 0);
        box = AsTextBox(GetSpreadFirstItem(1, true));
        ASSERT_NE(box, nullptr);
    }
    TextBoxRecord* box = nullptr;
};

// Each slot has its own tag on the item; slot 5 lives on the content.
TEST_F(CustomTrapDataTest, SlotsHaveTheirOwnTagsAndPlaces) {
    ASSERT_EQ(StoreCustomTrapData(false, 0, box, Pt(0.25)), kTaggedDone);
    ASSERT_EQ(StoreCustomTrapData(false, 2, box, Pt(1)), kTaggedDone);
    ASSERT_EQ(StoreCustomTrapData(false, 5, box, Pt(-0.5)), kTaggedDone);
    EXPECT_TRUE(HasTaggedData(TaggedItem(box), kTaggedItem, MakeTag("VPT1")));
    EXPECT_TRUE(HasTaggedData(TaggedItem(box), kTaggedItem, MakeTag("VPT3")));
    EXPECT_TRUE(HasTaggedData(TaggedItem(box), kTaggedContent, MakeTag("VPT1")));
    Fixed value = 0;
    ASSERT_TRUE(ReadCustomTrapData(2, box, &value));
    EXPECT_EQ(value, Pt(1));
    ASSERT_TRUE(ReadCustomTrapData(5, box, &value));
    EXPECT_EQ(value, Pt(-0.5));
    ASSERT_EQ(StoreCustomTrapData(true, 2, box, 0), kTaggedDone);
    EXPECT_FALSE(ReadCustomTrapData(2, box, &value));
    ASSERT_TRUE(ReadCustomTrapData(0, box, &value));
    EXPECT_EQ(value, Pt(0.25));
}

// Data too short for a value is no custom value: the part stays at its default.
TEST_F(CustomTrapDataTest, ShortDataReadsAsNone) {
    const std::uint16_t half = 0x0001;
    Handle data = kNoHandle;
    ASSERT_EQ(CopyBytesToNewHandle(&half, &data, sizeof half), 0);
    ASSERT_EQ(SetTaggedData(TaggedItem(box), kTaggedItem, MakeTag("VPT2"), data), kTaggedDone);
    FreeHandle(data);
    Fixed value = 7;
    EXPECT_FALSE(ReadCustomTrapData(1, box, &value));
    EXPECT_EQ(value, 7) << "nothing is read";
}

}  // namespace

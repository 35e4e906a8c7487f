#include "tests/ui/lists/framework_fixture.h"
#include "ui/modeless_slots.h"

namespace {

std::vector<std::uint32_t> gSlotEvents;
bool gBusyAtEnd = false;

void SlotProc(DialogEventRecord* e) {
    gSlotEvents.push_back(e->event);
    if (e->event == kEventWindowEnds) gBusyAtEnd = IsModelessChangeBusy();
}

class ModelessSlotsTest : public ListsFrameworkTest {};

TEST_F(ModelessSlotsTest, OpenToggleAndClose) {
    gSlotEvents.clear();
    EXPECT_EQ(OpenModelessWindowSlot(4, SlotProc, 9101), 1);
    const std::uint32_t id = GetModelessSlotWindow(4);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(GetModelessSlotTable()[4], id);
    ASSERT_FALSE(gSlotEvents.empty());
    EXPECT_EQ(gSlotEvents.front(), kEventTemplateQuery);

    EXPECT_EQ(OpenModelessWindowSlot(4, SlotProc, 9101), 0) << "an open slot closes";
    EXPECT_TRUE(gBusyAtEnd);
    EXPECT_FALSE(IsModelessChangeBusy());
    EXPECT_EQ(GetModelessSlotWindow(4), 0u);
    EXPECT_EQ(GetModelessSlotTable()[4], 0u);

    EXPECT_EQ(OpenModelessWindowSlot(3, SlotProc, 9101), 1);
    EXPECT_EQ(OpenModelessWindowSlot(3, nullptr, 0), 0);
    EXPECT_EQ(GetModelessSlotWindow(3), 0u);
    EXPECT_EQ(OpenModelessWindowSlot(5, SlotProc, 4242), -1) << "a template that does not exist";
    EXPECT_EQ(OpenModelessWindowSlot(9, SlotProc, 9101), -1);
}

}  // namespace

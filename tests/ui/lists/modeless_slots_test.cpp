#include "model/preference_records.h"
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

std::vector<std::int32_t> gOpened;
template <StartupPalette P>
void RecordingOpener() {
    gOpened.push_back(P);
}
void OpenMeasurements() {
    gOpened.push_back(kStartupMeasurements);
    if (GetModelessSlotWindow(3) == 0) OpenModelessWindowSlot(3, SlotProc, 9101);
}

// Only the palettes whose shown bits are set open, in their order; nothing
// opens without preferences.
TEST_F(ModelessSlotsTest, StartupOpensThePalettesThePreferencesShow) {
    ASSERT_TRUE(LoadApplicationPreferences());
    auto* record = reinterpret_cast<std::uint8_t*>(GetApplicationPreferences());
    record[24] = static_cast<std::uint8_t>((record[24] & ~0xB0) | 0x20);  // Measurements only
    record[174] = static_cast<std::uint8_t>((record[174] & ~0x07) | 0x04);  // trap information
    record[30] = static_cast<std::uint8_t>(record[30] | 0x40);            // lists, without an opener
    SetStartupPaletteOpener(kStartupToolPalette, RecordingOpener<kStartupToolPalette>);
    SetStartupPaletteOpener(kStartupMeasurements, OpenMeasurements);
    SetStartupPaletteOpener(kStartupColors, RecordingOpener<kStartupColors>);
    SetStartupPaletteOpener(kStartupTrapInformation, RecordingOpener<kStartupTrapInformation>);
    gOpened.clear();
    ShowStartupPalettes();
    EXPECT_EQ(gOpened, (std::vector<std::int32_t>{kStartupMeasurements, kStartupTrapInformation}));
    EXPECT_NE(GetModelessSlotWindow(3), 0u);
    ForgetPreferenceRecords();
    gOpened.clear();
    ShowStartupPalettes();
    EXPECT_TRUE(gOpened.empty());
    for (std::int32_t p = 0; p < kStartupPaletteCount; ++p) SetStartupPaletteOpener(static_cast<StartupPalette>(p), nullptr);
    OpenModelessWindowSlot(3, nullptr, 0);
}

}  // namespace

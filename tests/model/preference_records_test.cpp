// The preference records: the templates the program carries, the unit
// factors, the record an edit goes to, and records of older versions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/document.h"
#include "model/document_slots.h"
#include "model/preference_records.h"
#include "system/module/module.h"

namespace {

std::vector<std::uint8_t> ProgramRecord(std::uint16_t id) {
    sys::ModuleResourceTable table;
    std::vector<std::uint8_t> data;
    if (sys::ReadModuleResources(sys::GetProgramModulePath(), table) != sys::ModuleError::kNone) return data;
    const sys::ModuleResourceEntry* entry =
        sys::FindModuleResource(table, sys::ResourceKey::Name("UTIL"), sys::ResourceKey::Id(id));
    if (entry) sys::LoadModuleResource(table, *entry, data);
    return data;
}

TEST(PreferenceTemplates, TheApplicationTemplateHoldsTheDefaults) {
    std::vector<std::uint8_t> data = ProgramRecord(1);
    ASSERT_EQ(data.size(), 512u);
    ApplicationPreferences p;
    std::memcpy(&p, data.data(), 512);
    EXPECT_EQ(p.angles[0], IntToFixed(105));
    EXPECT_EQ(p.flags24, 0x033F);
    EXPECT_EQ(p.flags30, 0x0700);
    EXPECT_EQ(p.pasteboardWidth, kFixedOne);
    EXPECT_EQ(p.nudgeDistance, kFixedOne);
    EXPECT_EQ(p.colours[6].blue, 0xFFFF) << "margin guides blue";
    EXPECT_EQ(p.colours[7].red, 0xFFFF) << "grid magenta";
    EXPECT_EQ(p.colours[8].green, 0x9999) << "ruler guides green";
    EXPECT_EQ(p.scrollSpeed, 18);
    EXPECT_EQ(p.dragDelay, 45);
    EXPECT_EQ(p.flags174, 0x01C0);
    EXPECT_EQ(p.displayFactor, 0);
    EXPECT_EQ(p.flags216, 0x0510);
    EXPECT_EQ(p.autoSaveInterval, IntToFixed(5));
    EXPECT_EQ(p.moduleManager[0], 5001);
    EXPECT_EQ(p.pathDragHoldDelay, 60);
}

TEST(PreferenceTemplates, TheDocumentTemplateIsTheModelsDefaultRecord) {
    std::vector<std::uint8_t> data = ProgramRecord(2);
    ASSERT_EQ(data.size(), 512u);
    DocumentSettings built;
    GetDefaultDocumentSettings(&built);  // no preferences file loaded: the built-in template
    for (int i = 0; i < 512; ++i) EXPECT_EQ(data[i], reinterpret_cast<std::uint8_t*>(&built)[i]) << "byte " << i;
}

TEST(UnitFactors, TypedValuesComeBackWithinTheirFields) {
    EXPECT_EQ(PointsPerInchToFactor(IntToFixed(72)), kFixedOne);
    EXPECT_EQ(FactorToPointsPerInch(kFixedOne), IntToFixed(72));
    for (int typed = 60; typed <= 80; typed += 5) {
        Fixed factor = PointsPerInchToFactor(IntToFixed(typed));
        EXPECT_LE(FactorToPointsPerInch(factor), IntToFixed(80)) << typed;
        EXPECT_NEAR(FactorToPointsPerInch(factor), IntToFixed(typed), 64) << typed;  // a factor has 1/65536 steps
    }
    EXPECT_EQ(FactorToCicerosPerCentimetre(kFixedOne) >> 12, (0x55CF667F / 10000) >> 12) << "1.0 shows as 2.1967";
    Fixed three = CicerosPerCentimetreToFactor(IntToFixed(3));
    EXPECT_LE(FactorToCicerosPerCentimetre(three), IntToFixed(3));
    EXPECT_NEAR(FactorToCicerosPerCentimetre(three), IntToFixed(3), 8);
    EXPECT_EQ(ScreenDisplayFactor(96), FixedRatio(96, 72));
}

TEST(EditedRecord, TheDefaultsWithoutADocumentWindowElseTheCurrentDocument) {
    const std::int32_t count = OpenDocumentWindowCount;
    DocumentRecord* const current = CurrentDocument;
    const std::int16_t slot = CurrentDocumentSlot;
    DocumentRecord record{};
    CurrentDocument = &record;
    CurrentDocumentSlot = 0;
    OpenDocumentWindowCount = 1;  // only the clipboard document
    EXPECT_EQ(GetEditedDocumentPreferences(), GetDefaultDocumentPreferences());
    OpenDocumentWindowCount = 2;
    EXPECT_EQ(GetEditedDocumentPreferences(), &record.settings);
    OpenDocumentWindowCount = count;
    CurrentDocument = current;
    CurrentDocumentSlot = slot;
}

std::vector<std::uint8_t> Template(std::uint16_t id) {
    std::vector<std::uint8_t> data = ProgramRecord(id);
    data.resize(512);
    return data;
}

template <typename T>
T At(const std::vector<std::uint8_t>& bytes, int offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

TEST(OlderRecords, TheApplicationRecordByVersionAndSize) {
    struct Case {
        const char* what;
        std::uint16_t version;
        int size;
        bool carriesTrappingEra;  // 160 from 158
        bool carriesBackup;       // 220 from 216 or 218
    };
    const Case cases[] = {
        {"3.1 of 236 bytes", 0x0310, 236, true, false},
        {"3.1 of 230 bytes", 0x0310, 230, false, false},
        {"3.2", 0x0320, 236, true, true},
        {"3.3", 0x0330, 238, true, true},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> old(static_cast<std::size_t>(c.size), 0);
        old[44] = 0x11;   // A and B keep the pasteboard width at 44
        old[46] = 0x22;   // C at 46
        old[158] = 30;    // A and B: the drag delay
        old[160] = 31;    // C: the drag delay at the same place
        old[216] = 0x33;  // B: auto-save interval at 216, C at 218
        old[218] = 0x44;
        std::vector<std::uint8_t> record = Template(1);
        UpgradeApplicationRecord(old.data(), c.size, c.version, record.data());
        const bool groupC = c.version == 0x0330;
        EXPECT_EQ(record[48], groupC ? 0x22 : 0x11) << c.what;
        EXPECT_EQ(At<std::int16_t>(record, 160), c.carriesTrappingEra ? (groupC ? 31 : 30) : 45) << c.what;
        EXPECT_EQ(record[220], c.carriesBackup ? (groupC ? 0x44 : 0x33) : 0) << c.what;
    }
    // A size that fits no layout leaves the template.
    std::vector<std::uint8_t> big(300, 0xEE), record = Template(1);
    UpgradeApplicationRecord(big.data(), 300, 0x0310, record.data());
    EXPECT_EQ(record, Template(1));
}

TEST(OlderRecords, TheDocumentRecordTakesItsTrapSettingsFromTheApplicationRecord) {
    std::vector<std::uint8_t> oldDocument(272, 0), oldApplication(236, 0);
    oldDocument[70] = 3;       // columns
    oldDocument[228] = 0x55;   // its own bytes where trapping lives now are not the source
    std::memcpy(oldApplication.data() + 16, "\x01\x02\x03\x04", 4);  // overprint limit
    std::memcpy(oldApplication.data() + 164, "\x05\x06\x07\x08", 4); // indeterminate
    oldApplication[28 + 1] = 0x04;                                   // bit 10 of offset 28: absolute trapping
    std::vector<std::uint8_t> record = Template(2);
    UpgradeDocumentRecord(oldDocument.data(), 272, oldApplication.data(), 236, 0x0310, record.data());
    EXPECT_EQ(At<std::uint16_t>(record, 12), 3);
    EXPECT_EQ(std::memcmp(record.data() + 228, "\x01\x02\x03\x04", 4), 0);
    EXPECT_EQ(std::memcmp(record.data() + 240, "\x05\x06\x07\x08", 4), 0);
    EXPECT_EQ(At<std::uint16_t>(record, 244) & 1, 1);
}

}  // namespace

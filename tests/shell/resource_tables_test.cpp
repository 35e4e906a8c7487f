// The resource tables start-up takes for Find/Change, the New Document
// dialog, picture sampling, line drawing and hyphenation: what the program's
// resources hold and what the readers get through the start-up tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/fixed.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "shell/main_initialisation.h"
#include "shell/quit_cleanup.h"
#include "shell/resource_tables.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

class ResourceTables : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        SetCurrentResourceFile(GetProgramResourceFile());
        AllocateStartupRecords();
        TakeTextResourceTables();
        TakeHyphenationResourceTables();
        TakeCommandResourceTables();
    }
    void TearDown() override {
        ForgetResourceTables();
        FreeStartupRecords();
    }
};

TEST_F(ResourceTables, EscapeLettersStandForTheirCodes) {
    const std::uint8_t* letters = GetEscapeLetters();
    const std::uint8_t* codes = GetEscapeCodes();
    ASSERT_NE(letters, nullptr);
    ASSERT_NE(codes, nullptr);
    struct { char letter; std::uint8_t code; } pairs[] = {
        {'t', 9}, {'p', 13}, {'n', 7}, {'c', 11}, {'b', 12}, {'?', 14}, {'/', 14},
        {'2', 1}, {'3', 2}, {'4', 3}, {'\\', 92}, {'.', 16}, {'f', 15},
    };
    for (int i = 0; i < kEscapeTableSize; ++i) {
        EXPECT_EQ(letters[i], static_cast<std::uint8_t>(pairs[i].letter)) << i;
        EXPECT_EQ(codes[i], pairs[i].code) << pairs[i].letter;
    }
}

TEST_F(ResourceTables, PageSizesAndNoPartPastTheTable) {
    const std::uint8_t* widths = GetPageSizeTablePart(0);
    const std::uint8_t* heights = GetPageSizeTablePart(1);
    ASSERT_NE(widths, nullptr);
    ASSERT_EQ(heights, widths + 20);
    Fixed a4Width, tabloidHeight;
    std::memcpy(&a4Width, widths + 8, 4);
    std::memcpy(&tabloidHeight, heights + 16, 4);
    EXPECT_EQ(a4Width, static_cast<Fixed>(std::lround(595.2756 * 65536)));
    EXPECT_EQ(tabloidHeight, 1224 << 16);
    // The ten sizes are all the table holds: the later parts are not handed out.
    EXPECT_EQ(GetPageSizeTablePart(2), nullptr);
    EXPECT_EQ(GetPageSizeTablePart(3), nullptr);
    EXPECT_EQ(GetPageSizeTablePart(4), nullptr);
    ASSERT_NE(GetCompositionAdjustments(), nullptr);
    EXPECT_EQ(GetCompositionAdjustmentsSize(), 256);
    EXPECT_EQ(GetTextDrawingRange().lowLimit, kNoDrawingLimit);
}

TEST_F(ResourceTables, SpecialCharactersOfTheKeyboardCommands) {
    const std::uint8_t* characters = GetSpecialCharacterCommands();
    ASSERT_NE(characters, nullptr);
    const std::vector<std::uint8_t> expected = {0x91, 0x92, 0x93, 0x94, 0x95, 0xB6, 0xA7, 0x99, 0x86, 0xAE, 0xA9};
    EXPECT_EQ(std::vector<std::uint8_t>(characters, characters + kSpecialCharacterCount), expected);
    EXPECT_EQ(GetSelectionValueCount(), 0);
    EXPECT_NE(GetSelectionValues(), nullptr);
}

TEST_F(ResourceTables, BitCountsOfEveryByte) {
    const std::uint8_t* counts = GetBitCountTable();
    ASSERT_NE(counts, nullptr);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(counts[i], __builtin_popcount(i)) << i;
}

// Each template's stored size and bounds agree with its points, and the
// points are the ones line drawing scales.
TEST_F(ResourceTables, LineTemplatesAreConsistentPolygons) {
    const std::int16_t pointCounts[kLineTemplateCount] = {6, 10, 9, 16, 16, 13, 6, 10, 9, 16, 16, 13};
    for (int i = 0; i < kLineTemplateCount; ++i) {
        Handle handle = GetLineTemplate(i);
        ASSERT_NE(handle, kNoHandle) << i;
        const auto* words = DerefHandleAs<const std::int16_t>(handle);
        ASSERT_EQ(GetHandleSize(handle), 10 + 4 * pointCounts[i]) << i;
        EXPECT_EQ(words[0], GetHandleSize(handle)) << i;
        std::int16_t low[2] = {32767, 32767}, high[2] = {-32768, -32768};
        for (int p = 0; p < pointCounts[i]; ++p)
            for (int axis = 0; axis < 2; ++axis) {
                low[axis] = std::min(low[axis], words[5 + 2 * p + axis]);
                high[axis] = std::max(high[axis], words[5 + 2 * p + axis]);
            }
        EXPECT_EQ((std::vector<std::int16_t>{words[1], words[2], words[3], words[4]}),
                  (std::vector<std::int16_t>{low[0], low[1], high[0], high[1]})) << i;
    }
    const auto* feathers = DerefHandleAs<const std::int16_t>(GetLineTemplate(3));
    EXPECT_EQ((std::vector<std::int16_t>(feathers + 5, feathers + 9)), (std::vector<std::int16_t>{22, 0, 0, -53}));
    const auto* wide = DerefHandleAs<const std::int16_t>(GetLineTemplate(11));
    EXPECT_EQ(wide[5 + 2 * 5], 384) << "the wide set is 384 units long";
    EXPECT_EQ(GetLineTemplate(12), kNoHandle);
}

TEST_F(ResourceTables, HyphenationSlotsAreTakenWithoutTheirData) {
    Handle conversion = GetHyphenationTable(HyphenationTable::kConversion, 0);
    ASSERT_NE(conversion, kNoHandle) << "language 0 has a conversion table";
    EXPECT_EQ(DerefHandle(conversion), nullptr) << "read on first use only";
    ASSERT_EQ(LoadHyphenationTable(HyphenationTable::kConversion, 0), conversion);
    ASSERT_EQ(GetHandleSize(conversion), 256);
    const auto* map = DerefHandleAs<const std::uint8_t>(conversion);
    struct { std::uint8_t from, to; } cases[] = {
        {'a', 'a'}, {'Q', 'q'}, {0xC9, 'e'}, {0xE9, 'e'}, {0xDF, 's'}, {0x9C, 'o'}, {0xFF, 'y'}, {'.', '.'}, {'-', '-'},
    };
    for (const auto& c : cases) EXPECT_EQ(map[c.from], c.to) << int(c.from);
    EXPECT_EQ(GetHyphenationTable(HyphenationTable::kConversion, 1), kNoHandle) << "only language 0 has one";
    EXPECT_EQ(LoadHyphenationTable(HyphenationTable::kStandardPatterns, 100), kNoHandle);
}

TEST(HyphenationResources, LanguageMapAndEmptyExceptionList) {
    sys::ModuleResourceTable program;
    ASSERT_EQ(sys::ReadModuleResources(sys::GetProgramModulePath(), program), sys::ModuleError::kNone);
    std::vector<std::uint8_t> map, list;
    const sys::ModuleResourceEntry* entry =
        sys::FindModuleResource(program, sys::ResourceKey::Name("LANG"), sys::ResourceKey::Id(2));
    ASSERT_TRUE(entry != nullptr && sys::LoadModuleResource(program, *entry, map));
    ASSERT_EQ(map.size(), 100u);
    for (int code = 0; code < 100; ++code) {
        const int expected = code == 2 || code == 14 || code == 15 ? 0 : code == 11 || code == 18 ? 1 : code;
        EXPECT_EQ(map[code], expected) << code;
    }
    entry = sys::FindModuleResource(program, sys::ResourceKey::Name("HYPH"), sys::ResourceKey::Id(2));
    ASSERT_TRUE(entry != nullptr && sys::LoadModuleResource(program, *entry, list));
    EXPECT_EQ(list, std::vector<std::uint8_t>(116, 0));
}

}  // namespace

// Tables start-up builds: the version text, the picture memory budget, the
// signatures and the PostScript vocabulary table's layout.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/resource_manager.h"
#include "shell/startup_tables.h"
#include "system/module/module.h"
#include "tests/program_resources.h"

namespace {

TEST(VersionText, DigitsStagesAndPatchLevel) {
    struct { std::uint8_t bytes[4]; const char* text; std::uint16_t patch; } cases[] = {
        {{0x04, 0x00, 0x80, 0x03}, "4.0", 3},
        {{0x04, 0x00, 0x60, 0x12}, "4.0 Beta 12", 0},
        {{0x03, 0x32, 0x80, 0x00}, "3.32", 0},
        {{0x10, 0x10, 0x40, 0x05}, "10.1 Alpha 5", 0},
        {{0x04, 0x00, 0x20, 0x00}, "4.0 Development 0", 0},
        {{0x04, 0x00, 0x10, 0x07}, "4.07", 0},  // a stage without a word
    };
    for (const auto& c : cases) {
        VersionText version = BuildVersionText(c.bytes);
        EXPECT_EQ(version.text, c.text);
        EXPECT_EQ(version.patchLevel, c.patch) << c.text;
    }
}

TEST(PictureBudget, FromTheSettingOrTheMachinesMemory) {
    const std::uint64_t memory = 64ull << 20;
    struct { std::uint32_t setting; std::uint32_t budget; } cases[] = {
        {0, (64u << 20) / 8},
        {2000, 2000000},
        {100, (64u << 20) / 8},   // 100 and below: the memory rule
        {8000, (64u << 20) / 8},  // 8000 is the old default: the memory rule
        {0xFFFF, 64u << 20},      // negative: all of it
        {0x10000 | 500, 500000},  // only the low 16 bits count
    };
    for (const auto& c : cases) EXPECT_EQ(ComputePictureMemoryBudget(c.setting, memory), c.budget) << c.setting;
    EXPECT_EQ(ComputePictureMemoryBudget(0, 1 << 20), 524288u) << "never below 512 KB";
}

TEST(Signatures, RotateLeftThenAdd) {
    const std::uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(RotateAddSum(bytes, 3), ((1u << 1) + 2) * 2 + 3);
    const std::uint32_t words[] = {0x80000000u, 1};
    EXPECT_EQ(RotateAddWords(words, 2), 1u + 1u) << "the top bit comes round";
}

TEST(PsVocabulary, SevenGroupsOfCountOffsetsAndStrings) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    Handle table = BuildPsVocabularyTable();
    ASSERT_NE(table, kNoHandle);
    const auto* bytes = DerefHandleAs<const std::uint8_t>(table);
    const std::int32_t size = GetHandleSize(table);
    std::uint32_t offsets[7];
    std::memcpy(offsets, bytes, 28);
    EXPECT_EQ(offsets[0], 28u);
    const std::uint16_t counts[7] = {154, 98, 42, 40, 15, 22, 4};
    for (int group = 0; group < 7; ++group) {
        ASSERT_LE(offsets[group] + 2, static_cast<std::uint32_t>(size));
        std::uint16_t count;
        std::memcpy(&count, bytes + offsets[group], 2);
        EXPECT_EQ(count, counts[group]);
        for (std::uint16_t i = 0; i < count; ++i) {
            std::uint16_t at;
            std::memcpy(&at, bytes + offsets[group] + 2 + 2 * i, 2);
            const char* text = reinterpret_cast<const char*>(bytes + offsets[group] + at);
            EXPECT_EQ(std::string(text), GetIndexedString(static_cast<std::int16_t>(800 + group), i + 1));
        }
        if (group < 6) { EXPECT_EQ((offsets[group + 1] - offsets[group]) % 2, 0u) << "groups stay even"; }
    }
    std::uint16_t at;
    std::memcpy(&at, bytes + offsets[1] + 2 + 2 * 36, 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes + offsets[1] + at), "image\n") << "801/37 ends in a line feed";
    FreePsVocabularyTable();
}

TEST(CharacterTables, ClassesAndTheLanguageZeroFallBack) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    BuildCharacterTables();
    const std::uint8_t* classes = GetCharacterTableBlock();
    ASSERT_NE(classes, nullptr);
    struct { unsigned char c; std::uint8_t bits; } cases[] = {
        {'a', kCharLetter | kCharAlphanumeric | kCharLowerCase},
        {'A', kCharLetter | kCharAlphanumeric | kCharUpperCase},
        {'5', kCharDigit | kCharAlphanumeric},
        {' ', 0},
        {0xE9, kCharLetter | kCharAlphanumeric | kCharLowerCase},  // e acute
        {0xC9, kCharLetter | kCharAlphanumeric | kCharUpperCase},  // E acute
    };
    for (const auto& c : cases) EXPECT_EQ(classes[c.c], c.bits) << int(c.c);
    const std::uint8_t* lower = GetLanguageTable(LanguageTable::kUpperCase, 0);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower['A'], 'a');
    EXPECT_EQ(lower['1'], '1') << "what is not a letter maps to itself";
    EXPECT_EQ(classes[256 + 'A'], 'a') << "the block's copy of the table";
    EXPECT_EQ(classes[1024 + 200], 200) << "and its identity table";
    EXPECT_EQ(GetLanguageTable(LanguageTable::kUpperCase, 42), lower) << "a language without its own uses language 0's";
    EXPECT_EQ(GetLanguageTable(LanguageTable::kClasses, 42), classes);
    const std::uint8_t* delimiters = GetLanguageTable(LanguageTable::kDelimiters, 0);
    ASSERT_NE(delimiters, nullptr);
    EXPECT_EQ(delimiters[' '], 1);
    EXPECT_EQ(delimiters['x'], 0);
    FreeCharacterTables();
    EXPECT_EQ(GetCharacterTableBlock(), nullptr);
}

}  // namespace

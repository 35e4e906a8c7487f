// The font information catalogue and cache, the name index, sorted pairs and
// the kerning/tracking checksum.
#include "typography/font_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/font_name_index.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "tests/program_resources.h"
#include "tests/typography/font_fixture.h"
#include "typography/font_lists.h"

namespace {

struct Pair {
    std::int16_t key;
    std::uint16_t value;
};

class FontCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    }
    FontInfoRecord Record(const char* name) {
        Handle index = LoadResourceByType(MakeFourCharCode("FINF"), 0);
        Handle records = LoadResourceByType(MakeFourCharCode("FINF"), 2);
        EXPECT_NE(index, kNoHandle);
        EXPECT_NE(records, kNoHandle);
        FontInfoRecord record{};
        const std::int16_t at = LookUpNameIndex(index, name, false, nullptr);
        EXPECT_GE(at, 0) << name;
        if (at >= 0) std::memcpy(&record, DerefHandleAs<const std::uint8_t>(records) + at * sizeof record, sizeof record);
        return record;
    }
};

TEST_F(FontCatalogue, ThePublishedRowsAndTheCapHeightsComeOutExactly) {
    const struct {
        const char* name;
        std::uint16_t flags;
        std::uint8_t faceClass;
        std::uint16_t heights[3];  // 0 0 0: not checked
    } rows[] = {
        {"Helvetica", 0x8004, 0x02, {2903, 2986, 3849}},
        {"Times-Roman", 0x8000, 0x02, {2770, 2712, 3654}},
        {"Courier", 0x8000, 0x02, {2538, 2302, 3248}},
        {"Symbol", 0x4000, 0x02, {0, 0, 0}},
        {"ZapfDingbats", 0x4000, 0x02, {0, 0, 0}},
        {"Times-Italic", 0x0000, 0x04, {0, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const FontInfoRecord r = Record(row.name);
        EXPECT_EQ(r.flags, row.flags);
        EXPECT_EQ(r.faceClass, row.faceClass);
        if (row.heights[0]) {
            for (int i = 0; i < 3; ++i) EXPECT_EQ(r.heights[i], row.heights[i]) << "height " << i;
        }
    }
    // Under its own name a font carries its cap height as the second height (729 / 1000 em).
    EXPECT_EQ(Record("NimbusSans-Regular").heights[1], 2986);
    // The side bearing of "A" in 1/256 em: the metrics file gives 17 / 1000 em.
    EXPECT_EQ(Record("NimbusSans-Regular").sideBearings[10], 4);
}

TEST_F(FontCatalogue, NameIndexesTakeAndGiveUpNamesKeepingTheirBuckets) {
    Handle index = NewNameIndex();
    ASSERT_NE(index, kNoHandle);
    bool added = false;
    for (const char* name : {"Times-Roman", "arial", "Courier", "Bodoni", "Times-Bold", "9Point"}) {
        EXPECT_GE(LookUpNameIndex(index, name, true, &added), 0) << name;
        EXPECT_TRUE(added);
    }
    EXPECT_TRUE(IsValidNameIndex(index));
    EXPECT_EQ(CountNameIndexEntries(index), 6);
    // In bucket order, each bucket sorted without regard to case; lower case
    // and digits fall into the last bucket.
    EXPECT_EQ(LookUpNameIndex(index, "BODONI", false, nullptr), 0);
    EXPECT_EQ(LookUpNameIndex(index, "Courier", false, nullptr), 1);
    EXPECT_EQ(LookUpNameIndex(index, "Times-Bold", false, nullptr), 2);
    EXPECT_EQ(LookUpNameIndex(index, "Times-Roman", false, nullptr), 3);
    EXPECT_EQ(LookUpNameIndex(index, "9Point", false, nullptr), 4);
    EXPECT_EQ(LookUpNameIndex(index, "aRIAL", false, nullptr), 5);
    EXPECT_EQ(LookUpNameIndex(index, "Times-Roman", true, &added), 3);
    EXPECT_FALSE(added) << "a name already there is not added again";
    EXPECT_EQ(LookUpNameIndex(index, "Palatino", false, nullptr), -1);
    ASSERT_TRUE(RemoveNameIndexEntry(index, 1));
    EXPECT_TRUE(IsValidNameIndex(index));
    EXPECT_EQ(LookUpNameIndex(index, "Courier", false, nullptr), -1);
    EXPECT_EQ(LookUpNameIndex(index, "Times-Bold", false, nullptr), 1);
    EXPECT_EQ(LookUpNameIndex(index, "aRIAL", false, nullptr), 4);
    EXPECT_FALSE(RemoveNameIndexEntry(index, 5));
    // A damaged index finds nothing and takes nothing.
    ResizeHandle(index, GetHandleSize(index) - 1);
    EXPECT_FALSE(IsValidNameIndex(index));
    EXPECT_EQ(LookUpNameIndex(index, "Zapf", true, &added), -1);
    FreeHandle(index);
}

TEST(SortedPairs, EqualKeysGoBeforeAndLargerKeysAtTheEnd) {
    Handle pairs = AllocateHandleClear(5 * 4);
    std::int32_t count = 0;
    for (const Pair& p : {Pair{5, 1}, Pair{2, 2}, Pair{5, 3}, Pair{9, 4}, Pair{-3, 5}})
        InsertSortedPair(pairs, count++, p.key, p.value);
    const auto* got = DerefHandleAs<const Pair>(pairs);
    const Pair want[] = {{-3, 5}, {2, 2}, {5, 3}, {5, 1}, {9, 4}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(got[i].key, want[i].key) << i;
        EXPECT_EQ(got[i].value, want[i].value) << i;
    }
    EXPECT_EQ(FindSortedPairIndex(9, pairs), 4);
    EXPECT_EQ(FindSortedPairIndex(4, pairs), -1);
    EXPECT_EQ(FindSortedPairIndex(4, kNoHandle), -1);
    FreeHandle(pairs);
}

TEST(KerningChecksum, SumsFiveWordsWithEndAroundCarry) {
    auto record = [](std::uint32_t w0, std::uint32_t w4, std::uint32_t w5) {
        std::vector<std::uint32_t> words = {w0, 0, 0, 0, w4, w5};
        return words;
    };
    auto sum = [](std::initializer_list<std::vector<std::uint32_t>> records) {
        std::vector<std::uint32_t> all;
        for (const auto& r : records) all.insert(all.end(), r.begin(), r.end());
        return KerningChecksumOf(reinterpret_cast<const std::uint8_t*>(all.data()), static_cast<std::int32_t>(all.size() * 4));
    };
    EXPECT_EQ(sum({record(0x80000000u, 0, 0), record(0x80000001u, 0, 0)}), 2u) << "the carry comes round";
    EXPECT_EQ(sum({record(0xFFFFFFFFu, 0, 1), record(7, 0, 0)}), 7u) << "a record summing to 0 is skipped";
    EXPECT_EQ(sum({record(0xFFFFFFFFu, 0, 0), record(1, 0, 0)}), 1u) << "0xFFFFFFFF + 1 carries round to 1";
    EXPECT_EQ(sum({record(7, 1, 0)}), sum({record(7, 2, 0)})) << "the fifth word is not summed";
    EXPECT_EQ(sum({record(7, 0, 3)}), 10u);
    EXPECT_EQ(sum({}), 0u);
}

class FontInfoCache : public font_fixture::FontFolderTest {};

TEST_F(FontInfoCache, InstalledFontsFindTheirRecordsByIdAndStrangersNone) {
    ASSERT_EQ(BuildInstalledFontList(), 0);
    const FontInfoRecord* sans = GetFontInfoRecord(font_fixture::kFourFaces);
    ASSERT_NE(sans, nullptr);
    const std::uint16_t flags = sans->flags;
    EXPECT_EQ(flags, 0x8000) << "only the top four bits come into the cache";
    EXPECT_EQ(sans->heights[1], 2986);
    const FontInfoRecord* serif = GetFontInfoRecord(font_fixture::kPlainAndBold);
    ASSERT_NE(serif, nullptr);
    const std::uint16_t serifFlags = serif->flags;
    EXPECT_EQ(serifFlags, kFontInfoLinkedFamily) << "not in the catalogue: a zero record, marked linked";
    EXPECT_EQ(serif->heights[0], 0);
    EXPECT_EQ(GetFontInfoRecord(0), nullptr);
    EXPECT_EQ(GetFontInfoRecord(4), nullptr);
}

}  // namespace

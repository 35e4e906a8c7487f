// Exception lists: the byte layout of insertions and removals, their order,
// the checksum, and lists whose offsets point outside them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "typography/hyphenation_exceptions.h"

namespace {

std::uint32_t Le(const std::uint8_t* p) { std::uint32_t v; std::memcpy(&v, p, 4); return v; }
std::uint32_t Be(const std::uint8_t* p) { return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

struct List {
    Handle h = AllocateHandleClear(kEmptyExceptionListSize);
    ~List() { FreeHandle(h); }
    const std::uint8_t* bytes() const { return DerefHandleAs<const std::uint8_t>(h); }
    std::int32_t size() const { return GetHandleSize(h); }
    // The words of the group of a length and first letter, in stored order.
    std::vector<std::string> Group(int length, char first) const {
        std::vector<std::string> out;
        const std::uint32_t bucket = Le(bytes() + 4 * (length - 4));
        if (bucket == 0) return out;
        const std::uint32_t group = Be(bytes() + bucket + 4 * (first - 'a'));
        if (group == 0) return out;
        for (std::uint32_t at = bucket + group;; at += length + 4) {
            out.emplace_back(reinterpret_cast<const char*>(bytes() + at), length);
            if (Le(bytes() + at + length) & kLastEntryBit) break;
        }
        return out;
    }
};

TEST(HyphenationExceptions, PrinterInAnEmptyList) {
    List list;
    ASSERT_TRUE(InsertExceptionWord(list.h, "print-er"));
    ASSERT_EQ(list.size(), kEmptyExceptionListSize + 104 + 11);
    EXPECT_EQ(Le(list.bytes()), 1u);
    EXPECT_EQ(Le(list.bytes() + 4 * (7 - 4)), static_cast<std::uint32_t>(kEmptyExceptionListSize));
    const std::uint8_t* bucket = list.bytes() + kEmptyExceptionListSize;
    EXPECT_EQ(Be(bucket + 4 * ('p' - 'a')), 104u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bucket + 104), 7), "printer");
    EXPECT_EQ(Le(bucket + 104 + 7), (1u << 5) | (1u << 31));
    std::string shown;
    EXPECT_TRUE(FindExceptionWord(list.h, "Printer", &shown));
    EXPECT_EQ(shown, "print-er");
    EXPECT_TRUE(IsExceptionListValid(list.bytes(), static_cast<std::size_t>(list.size())));
}

TEST(HyphenationExceptions, OrderGroupsAndRemoval) {
    List list;
    ASSERT_TRUE(InsertExceptionWord(list.h, "print-er"));
    // Descending order: above goes first, below goes last and takes the bit.
    ASSERT_TRUE(InsertExceptionWord(list.h, "pro-tein"));
    ASSERT_TRUE(InsertExceptionWord(list.h, "plas-ter"));
    EXPECT_EQ(list.Group(7, 'p'), (std::vector<std::string>{"protein", "printer", "plaster"}) );
    EXPECT_FALSE(InsertExceptionWord(list.h, "prin-ter"));  // already there
    // Another group of the bucket, and an accented first letter sharing it.
    ASSERT_TRUE(InsertExceptionWord(list.h, "hyph-ens"));
    ASSERT_TRUE(InsertExceptionWord(list.h, "\xC9lan-ces"));  // Élances
    ASSERT_TRUE(InsertExceptionWord(list.h, "e-lapses"));
    EXPECT_EQ(list.Group(7, 'e').size(), 2u);
    // A second bucket after the first.
    ASSERT_TRUE(InsertExceptionWord(list.h, "com-put-er"));
    EXPECT_TRUE(IsExceptionListValid(list.bytes(), static_cast<std::size_t>(list.size())));
    EXPECT_EQ(Le(list.bytes()), 7u);
    // Removing the last entry moves the last-entry bit back.
    ASSERT_TRUE(RemoveExceptionWord(list.h, "plaster"));
    EXPECT_EQ(list.Group(7, 'p'), (std::vector<std::string>{"protein", "printer"}));
    ASSERT_TRUE(RemoveExceptionWord(list.h, "hyphens"));
    EXPECT_TRUE(list.Group(7, 'h').empty());
    std::string shown;
    EXPECT_TRUE(FindExceptionWord(list.h, "computer", &shown));
    EXPECT_EQ(shown, "com-put-er");
    // Removing the only word of a length removes its bucket.
    const std::int32_t before = list.size();
    ASSERT_TRUE(RemoveExceptionWord(list.h, "computer"));
    EXPECT_EQ(list.size(), before - (104 + 12));
    EXPECT_EQ(Le(list.bytes() + 4 * (8 - 4)), 0u);
    EXPECT_TRUE(FindExceptionWord(list.h, "protein", &shown));
    EXPECT_TRUE(ReplaceExceptionWord(list.h, "prote-in"));
    EXPECT_TRUE(FindExceptionWord(list.h, "protein", &shown));
    EXPECT_EQ(shown, "prote-in");
    EXPECT_TRUE(IsExceptionListValid(list.bytes(), static_cast<std::size_t>(list.size())));
    EXPECT_EQ(Le(list.bytes()), 4u);
}

TEST(HyphenationExceptions, Checksum) {
    const std::uint8_t bytes[] = {1, 2, 0x80};
    // ((1 rol 1) + 2) rol 1 + 0x80
    EXPECT_EQ(ComputeExceptionChecksum(bytes, 3), ((((1u << 1) + 2u) << 1) + 0x80u));
    // The top bit comes round into bit 0.
    std::vector<std::uint8_t> top(33, 0);
    top[0] = 0x80;
    EXPECT_EQ(ComputeExceptionChecksum(top.data(), 25), 0x80000000u);
    EXPECT_EQ(ComputeExceptionChecksum(top.data(), 26), 1u);
    EXPECT_EQ(ComputeExceptionChecksum(nullptr, 0), 0u);
}

TEST(HyphenationExceptions, DamagedListsAreRefused) {
    List list;
    ASSERT_TRUE(InsertExceptionWord(list.h, "print-er"));
    const std::vector<std::uint8_t> good(list.bytes(), list.bytes() + list.size());
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
        bool bigEndian;
    } cases[] = {
        {"bucket past the end", 4 * 3, 0x10000, false},
        {"bucket inside the header", 4 * 3, 8, false},
        {"group past the bucket", 116 + 4 * 15, 5000, true},
        {"group inside the letter table", 116 + 4 * 15, 12, true},
        {"no last entry", 116 + 104 + 7, 0x20, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bad = good;
        if (c.bigEndian) {
            for (int i = 0; i < 4; ++i) bad[c.at + i] = static_cast<std::uint8_t>(c.value >> (24 - 8 * i));
        } else {
            std::memcpy(bad.data() + c.at, &c.value, 4);
        }
        EXPECT_FALSE(IsExceptionListValid(bad.data(), bad.size())) << c.what;
        std::uint32_t bits = 0;
        const std::uint8_t word[] = "printer";
        EXPECT_FALSE(LookUpExceptionBits(bad.data(), bad.size(), word, 7, false, &bits)) << c.what;
        Handle h = AllocateHandleClear(static_cast<std::int32_t>(bad.size()));
        std::memcpy(DerefHandle(h), bad.data(), bad.size());
        EXPECT_FALSE(InsertExceptionWord(h, "com-puter")) << c.what;
        EXPECT_EQ(std::memcmp(DerefHandle(h), bad.data(), bad.size()), 0) << c.what;
        FreeHandle(h);
    }
    EXPECT_FALSE(IsExceptionListValid(good.data(), 100));
}

// The letter index that picks an entry's group is the program's letter map,
// CONV 4, for every character.
TEST(HyphenationExceptions, LetterIndexIsTheLetterMap) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    const std::int16_t current = GetCurrentResourceFile();
    SetCurrentResourceFile(GetProgramResourceFile());
    const Handle map = LoadResourceByType(MakeFourCharCode("CONV"), 4);
    SetCurrentResourceFile(current);
    ASSERT_NE(map, kNoHandle);
    ASSERT_EQ(GetHandleSize(map), 256);
    const auto* bytes = DerefHandleAs<const std::uint8_t>(map);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(ExceptionLetterIndex(static_cast<std::uint8_t>(c)), bytes[c]) << c;
}

}  // namespace

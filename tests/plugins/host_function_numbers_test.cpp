// The numbers modules resolve: every listed operation the program has is
// entered under its number, and nothing else is.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "callbacks/host_api_table.h"
#include "files/host_function_tables.h"
#include "model/item_list.h"
#include "platform/keyed_table.h"
#include "platform/memory.h"
#include "plugins/numbered_operations.h"
#include "plugins/program_host_functions.h"
#include "tests/text_dumps.h"

namespace {

const HostFunctionAddress kNotImplemented = reinterpret_cast<HostFunctionAddress>(&NotImplementedHostFunction);

HostFunctionAddress Resolve(std::uint32_t number, std::int32_t* missing = nullptr) {
    HostFunctionAddress word = number;
    const std::int32_t n = ResolveHostFunctions(0, &word, 1);
    if (missing) *missing = n;
    return word;
}

class HostFunctionNumbers : public ::testing::Test {
protected:
    void SetUp() override { InstallProgramHostFunctions(); }
};

TEST_F(HostFunctionNumbers, TheEdgesOfTheNumbering) {
    EXPECT_EQ(Resolve(128), reinterpret_cast<HostFunctionAddress>(&FindAnchorOwnerBox));
    EXPECT_EQ(Resolve(922), Resolve(923));
    EXPECT_NE(Resolve(922), kNotImplemented);
    EXPECT_NE(Resolve(2915), kNotImplemented);
    struct Unresolved {
        std::uint32_t number;
        const char* why;
    };
    for (const Unresolved u : {Unresolved{2916, "inside the range, never filled"}, {157, "between 156 and 159"},
                               {127, "below the range"}, {2917, "above the range"}, {0xFFFFFFFF, "unsigned"}}) {
        std::int32_t missing = 0;
        EXPECT_EQ(Resolve(u.number, &missing), kNotImplemented) << u.why;
        EXPECT_EQ(missing, 1) << u.why;
    }
    std::int32_t count = 0;
    const HostFunctionNumber* list = ListHostFunctionNumbers(&count);
    ASSERT_EQ(count, 2360);
    EXPECT_EQ(list[count - 1].number, 2915u);
    ASSERT_NE(FindHostFunctionNumber(922), nullptr);
    EXPECT_STREQ(FindHostFunctionNumber(923)->operation, "RegisterHyphenationMethod");
    EXPECT_EQ(FindHostFunctionNumber(2916), nullptr);
}

// Numbers listed only by their area reach an operation of that area that
// works as a whole through them.
TEST_F(HostFunctionNumbers, AreaNumbersWorkTogether) {
    auto create = reinterpret_cast<decltype(&CreateKeyedTable)>(Resolve(1561));
    auto store = reinterpret_cast<decltype(&StoreKeyedRecord)>(Resolve(1569));
    auto lookup = reinterpret_cast<decltype(&LookupKeyedRecord)>(Resolve(1564));
    auto count = reinterpret_cast<decltype(&CountKeyedRecords)>(Resolve(1586));
    const Handle table = create(4, 0);
    ASSERT_NE(table, kNoHandle);
    const std::uint32_t value = 0x11223344;
    ASSERT_TRUE(store(table, 7, &value, true, false));
    std::uint32_t read = 0;
    ASSERT_TRUE(lookup(table, 7, &read));
    EXPECT_EQ(read, value);
    EXPECT_EQ(count(table), 1);
    reinterpret_cast<decltype(&DisposeKeyedTable)>(Resolve(1563))(table);

    const std::uint32_t before = reinterpret_cast<decltype(&GetMemoryLayerWord)>(Resolve(2781))();
    EXPECT_EQ(reinterpret_cast<decltype(&SetMemoryLayerWord)>(Resolve(2782))(0xABCD), before);
    EXPECT_EQ(GetMemoryLayerWord(), 0xABCDu);
    SetMemoryLayerWord(before);
}

// The listed numbers still on the not-implemented entry are named in
// dumps/unbuilt_host_functions.expected; the list only shrinks: a number built
// leaves it, and a number it holds that resolves fails here.
TEST_F(HostFunctionNumbers, OnlyListedNumbersResolveAndTheUnbuiltAreKnown) {
    std::string unbuilt;
    for (std::uint32_t n = kFirstHostFunctionNumber; n <= kLastHostFunctionNumber; n++) {
        const bool listed = FindHostFunctionNumber(n) != nullptr;
        const bool resolves = Resolve(n) != kNotImplemented;
        if (!listed) {
            EXPECT_FALSE(resolves) << n << " is not a number of the interface";
            continue;
        }
        if (resolves) continue;
        const HostFunctionNumber* e = FindHostFunctionNumber(n);
        unbuilt += std::to_string(n) + " " + (e->operation ? e->operation : e->area) + "\n";
    }
    EXPECT_TRUE(test_dumps::MatchesDump("plugins", "unbuilt_host_functions", unbuilt));
}

}  // namespace

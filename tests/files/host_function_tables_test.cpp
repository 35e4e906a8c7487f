#include <gtest/gtest.h>

#include <vector>

#include "files/host_function_tables.h"

namespace {

void First() {}
void Second() {}
void Last() {}

HostFunctionAddress Address(void (*f)()) { return reinterpret_cast<HostFunctionAddress>(f); }
const HostFunctionAddress kMissing = Address(&NotImplementedHostFunction);

class HostFunctionTables : public ::testing::Test {
protected:
    void SetUp() override {
        ResetModuleFunctionTables();
        RegisterHostFunction(128, Address(&First));
        RegisterHostFunction(300, Address(&Second));
        RegisterHostFunction(2915, Address(&Last));
    }
    void TearDown() override { ResetModuleFunctionTables(); }

    static std::vector<HostFunctionAddress> Words(Handle table) {
        const auto* words = static_cast<const HostFunctionAddress*>(DerefHandle(table));
        return {words, words + GetHandleSize(table) / sizeof(HostFunctionAddress)};
    }
};

TEST_F(HostFunctionTables, ResolvesTheRangeEndsAndCountsWhatHasNoFunction) {
    struct Case {
        std::uint32_t number;
        HostFunctionAddress expected;
    };
    const Case cases[] = {{128, Address(&First)}, {2915, Address(&Last)}, {2916, kMissing}, {127, kMissing},
                          {2917, kMissing},       {0, kMissing},          {0xFFFFFFFF, kMissing}, {129, kMissing}};
    std::vector<HostFunctionAddress> words;
    for (const Case& c : cases) words.push_back(c.number);
    EXPECT_EQ(ResolveHostFunctionNumbers(7, words.data(), std::int32_t(words.size())), 6);
    for (std::size_t i = 0; i < words.size(); i++) EXPECT_EQ(words[i], cases[i].expected) << cases[i].number;
    EXPECT_EQ(ResolveHostFunctions(7, words.data(), 0), 0);
}

TEST_F(HostFunctionTables, KeepsWordZeroAndGrowsOnlyTheNewTail) {
    const std::uint32_t numbers[] = {300, 128, 9, 300, 2915, 128, 300, 5, 128, 2915};
    Handle table = kNoHandle;
    EXPECT_EQ(GetHostFunctions(1, &table, numbers, 6), 1);
    ASSERT_NE(table, kNoHandle);
    auto words = Words(table);
    ASSERT_EQ(words.size(), 6u);
    EXPECT_EQ(words[0], 300u) << "word 0 is the module's own";
    EXPECT_EQ(words[1], Address(&First));
    EXPECT_EQ(words[2], kMissing);

    Handle same = kNoHandle;
    EXPECT_EQ(GetHostFunctions(1, &same, numbers, 4), 1) << "a shorter request gets the longer table";
    EXPECT_EQ(same, table);
    EXPECT_EQ(Words(same).size(), 6u);

    EXPECT_EQ(GetHostFunctions(1, &same, numbers, 10), 2);
    EXPECT_EQ(same, table);
    words = Words(table);
    ASSERT_EQ(words.size(), 10u);
    EXPECT_EQ(words[1], Address(&First)) << "earlier words keep their addresses";
    EXPECT_EQ(words[6], Address(&Second));
    EXPECT_EQ(words[7], kMissing);
    EXPECT_EQ(words[9], Address(&Last));
    EXPECT_EQ(GetModuleFunctionTableRecord(0)->missing, 2);
}

TEST_F(HostFunctionTables, ARequestWithOtherNumbersGetsThoseFunctions) {
    const std::uint32_t before[] = {0, 128, 9, 300};
    const std::uint32_t after[] = {0, 300, 2915, 300};
    Handle table = kNoHandle;
    EXPECT_EQ(GetHostFunctions(3, &table, before, 4), 1);
    EXPECT_EQ(GetHostFunctions(3, &table, after, 4), 0);
    const auto words = Words(table);
    EXPECT_EQ(words[1], Address(&Second));
    EXPECT_EQ(words[2], Address(&Last));
    EXPECT_EQ(words[3], Address(&Second));
}

TEST_F(HostFunctionTables, ARegistryOfSeventeenModulesGrowsByTheStep) {
    const std::uint32_t numbers[] = {42};
    for (std::uint32_t module = 1; module <= 17; module++) {
        Handle table = kNoHandle;
        EXPECT_EQ(GetHostFunctions(module, &table, numbers, 1), 0) << "word 0 only: nothing to resolve";
    }
    EXPECT_EQ(CountModuleFunctionTables(), 17);
    EXPECT_EQ(ModuleFunctionTableCapacity(), 32);
    Handle table = kNoHandle;
    GetHostFunctions(17, &table, numbers, 1);
    EXPECT_EQ(table, GetModuleFunctionTableRecord(16)->table);
    EXPECT_EQ(CountModuleFunctionTables(), 17);
}

TEST_F(HostFunctionTables, TheCopyIsRebuiltAfterLoadingEnds) {
    const std::uint32_t numbers[] = {0, 2915};
    Handle table = kNoHandle;
    GetHostFunctions(1, &table, numbers, 2);
    EXPECT_TRUE(HostFunctionCopyExists());
    DisposeHostFunctionCopy();
    EXPECT_FALSE(HostFunctionCopyExists());
    EXPECT_EQ(GetHostFunctions(2, &table, numbers, 2), 0);
    EXPECT_EQ(Words(table)[1], Address(&Last));
}

TEST_F(HostFunctionTables, RegistrationFailuresAddNothing) {
    EXPECT_EQ(RegisterModuleFunctionList(1, kNoHandle, 1, 0), kErrorNoFunctionTable);
    EXPECT_EQ(CountModuleFunctionTables(), 0);
    const std::uint32_t numbers[] = {0, 128, 300};
    Handle table = 99;
    // The table and its registration both need memory: the request answers
    // every word as missing and hands out no table.
    FailAllocationsAfter(2);
    const std::int32_t missing = GetHostFunctions(1, &table, numbers, 3);
    StopFailingAllocations();
    EXPECT_EQ(missing, 3);
    EXPECT_EQ(table, kNoHandle);
    EXPECT_EQ(CountModuleFunctionTables(), 0);
}

TEST_F(HostFunctionTables, AnUnresolvedWordOnlyMarksTheCallingModule) {
    std::int16_t status = 0;
    CurrentModuleStatusWord = &status;
    NotImplementedHostFunction();
    CurrentModuleStatusWord = nullptr;
    EXPECT_EQ(status, kModuleStatusNotImplemented);
}

}  // namespace

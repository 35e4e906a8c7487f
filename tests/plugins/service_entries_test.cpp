// The host state and service entries, called through the addresses their
// numbers resolve to.
#include <gtest/gtest.h>

#include <string>

#include "callbacks/callback_registry.h"
#include "callbacks/host_options.h"
#include "files/host_function_tables.h"
#include "plugins/host_state_entries.h"
#include "plugins/module_table.h"
#include "plugins/program_host_functions.h"
#include "plugins/published_records.h"
#include "plugins/service_entries.h"
#include "tests/program_resources.h"
#include "vennar_plugin.h"

namespace {

template <typename F>
F Entry(std::uint32_t number) {
    HostFunctionAddress word = number;
    EXPECT_EQ(ResolveHostFunctions(0, &word, 1), 0) << number;
    return reinterpret_cast<F>(word);
}

using Counter = std::int32_t (*)();
using Getter32 = std::uint32_t (*)(std::uint32_t*);
using Getter16 = std::uint32_t (*)(std::uint16_t*);
using Setter = std::uint32_t (*)(std::uint32_t);

class ServiceEntries : public ::testing::Test {
protected:
    void SetUp() override {
        InstallProgramHostFunctions();
        ResetModuleIdentifierCounters();
    }
    void TearDown() override {
        SetCurrentModuleIndex(-1);
        DisposeModuleTable();
    }
};

TEST_F(ServiceEntries, IdentifierCountersStopAtTheirLastValue) {
    struct Case {
        std::uint32_t number;
        std::int32_t first, last;
    };
    for (const Case c : {Case{2042, 128, 255}, Case{1042, 150, 238}, Case{1041, 23000, 28000}}) {
        auto take = Entry<Counter>(c.number);
        EXPECT_EQ(take(), c.first) << c.number;
        std::int32_t v = c.first;
        while (v < c.last) v = take();
        EXPECT_EQ(v, c.last) << c.number;
        EXPECT_EQ(take(), -1) << c.number;
        EXPECT_EQ(take(), -1) << c.number << " and every later call";
    }
}

TEST_F(ServiceEntries, ConstantsUnavailableEntriesAndRectangles) {
    std::uint32_t value = 0;
    ASSERT_EQ(Entry<Getter32>(2529)(&value), 0u);
    EXPECT_EQ(value, 14u);
    ASSERT_EQ(Entry<Getter32>(2528)(&value), 0u);
    EXPECT_EQ(value, 11u);
    EXPECT_EQ(Entry<Getter32>(2529)(nullptr), kPluginNullResult);
    ASSERT_EQ(Entry<Getter32>(672)(&value), 0u);
    EXPECT_EQ(value, 2u);

    using Unavailable = std::int32_t (*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                         std::uint32_t);
    for (std::uint32_t n = 2046; n <= 2052; n++) EXPECT_EQ(Entry<Unavailable>(n)(1, 2, 3, 4, 5, 6), -36) << n;

    FixedRect r{0, 0, 10 * kFixedOne, 10 * kFixedOne};
    Entry<void (*)(FixedRect*)>(761)(&r);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 8 * kFixedOne);
    EXPECT_EQ(r.right, 8 * kFixedOne);
    Entry<void (*)(FixedRect*)>(762)(&r);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 10 * kFixedOne);
    EXPECT_EQ(r.right, 10 * kFixedOne);

    // A switch set with any non-zero value stores 1.
    ASSERT_TRUE(CreateHostOptionRecord());
    std::uint16_t option = 0;
    ASSERT_EQ(Entry<Getter16>(148)(&option), 0u);
    EXPECT_EQ(option, 100);
    ASSERT_EQ(Entry<Setter>(159)(5), 0u);
    EXPECT_EQ(GetHostOptionRecord()->switches[0], 1);
    ASSERT_EQ(Entry<Setter>(170)(0x100), 0u) << "only the low byte counts";
    EXPECT_EQ(GetHostOptionRecord()->switches[11], 0);
    DisposeHostOptionRecord();
}

TEST_F(ServiceEntries, CallingModuleEntriesNeedAModuleBeingCalled) {
    ASSERT_TRUE(CreateModuleTable(4));
    SetCurrentModuleIndex(-1);
    std::uint16_t status = 0xEEEE;
    EXPECT_EQ(Entry<Getter16>(2524)(&status), kPluginNoSuchCreator);
    EXPECT_EQ(status, 0xEEEE);
    using Text = std::uint32_t (*)(const char*);
    EXPECT_EQ(Entry<Text>(2525)("abc"), kPluginNoSuchCreator);

    SetCurrentModuleIndex(0);
    EXPECT_EQ(Entry<Text>(2525)(""), kPluginNullResult);
    ASSERT_EQ(Entry<Getter16>(2524)(&status), 0u);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(Entry<Text>(2525)("abc"), 0u);
    ASSERT_EQ(Entry<Getter16>(2524)(&status), 0u);
    EXPECT_EQ(status, 16);
    EXPECT_EQ(GetModuleErrorText(0), "abc");
    EXPECT_EQ(Entry<Text>(2525)(nullptr), kPluginNullResult);

    ASSERT_EQ(Entry<Setter>(2532)(3), 0u);
    std::uint16_t flag = 0;
    ASSERT_EQ(Entry<Getter16>(2531)(&flag), 0u);
    EXPECT_EQ(flag, 1);
    EXPECT_NE(GetModuleRecord(0)->flags & 0x0008, 0);
}

TEST_F(ServiceEntries, DocumentTablesByKind) {
    ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
    auto get = Entry<decltype(&GetDocumentTableEntry)>(1884);
    Handle mine = AllocateHandleClear(3);
    EXPECT_EQ(get(7, &mine), 0);
    EXPECT_EQ(GetHandleSize(mine), 3) << "kind 7 copies nothing";
    EXPECT_EQ(get(12, &mine), 1);
    EXPECT_EQ(GetHandleSize(mine), 3);

    // Kind 4: a new block of the tool defaults that the module owns.
    Handle block = kNoHandle;
    ASSERT_EQ(get(4, &block), 0);
    ASSERT_NE(block, kNoHandle);
    const auto* words = DerefHandleAs<const std::uint16_t>(block);
    EXPECT_EQ(words[0], 1) << "version";
    const std::uint16_t count = words[1];
    EXPECT_GT(count, 0);
    std::int32_t total = 4 + 4 * count;
    for (int i = 0; i < count; i++) total += words[2 + 2 * i + 1];
    EXPECT_EQ(GetHandleSize(block), total);

    // A block whose entries pass its size is refused before anything is stored.
    auto set = Entry<decltype(&SetDocumentTableEntry)>(1885);
    std::uint16_t* w = DerefHandleAs<std::uint16_t>(block);
    w[1] = static_cast<std::uint16_t>(count + 1000);
    EXPECT_EQ(set(4, block), kErrorBadPublishedRecord);
    w[1] = count;
    w[3] = 0xFFFF;  // the first record longer than the block
    EXPECT_EQ(set(4, block), kErrorBadPublishedRecord);
    w[0] = 2;
    EXPECT_EQ(set(4, block), 0) << "another version changes nothing";
    FreeHandle(block);
    FreeHandle(mine);
}

}  // namespace

namespace {

// A colour's RGB needs somewhere to go; given one, the entry answers 0.
TEST_F(ServiceEntries, ColorRgbRefusesANullResult) {
    using Rgb = std::uint32_t (*)(std::uint32_t, std::int32_t, std::uint16_t*);
    auto rgb = Entry<Rgb>(331);
    EXPECT_EQ(rgb(1, 100, nullptr), kPluginNullResult);
    std::uint16_t out[3] = {0xEEEE, 0xEEEE, 0xEEEE};
    EXPECT_EQ(rgb(1, 100, out), 0u);
}

}  // namespace

// The host state and service entries, called through the addresses their
// numbers resolve to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../model/model_fixture.h"
#include "callbacks/callback_registry.h"
#include "callbacks/host_options.h"
#include "files/host_function_tables.h"
#include "plugins/host_state_entries.h"
#include "plugins/module_table.h"
#include "plugins/preference_field_entries.h"
#include "plugins/program_host_functions.h"
#include "plugins/published_records.h"
#include "model/document_slots.h"
#include "model/preference_records.h"
#include "model/published_text_records.h"
#include "platform/offscreen.h"
#include "platform/resource_manager.h"
#include "shell/preferences_file.h"
#include "ui/preferences_store.h"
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

// Paragraph style tables cross to and from a module as deep copies: each
// side owns the tab lists its records name.
class ParaStyleTables : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        InstallProgramHostFunctions();
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        slot = NewDocument(false);
        ASSERT_GE(slot, 0);
        // The document's table: one record with a tab list of two stops.
        docTabs = TabList({Pt(36), Pt(72)});
        Handle table = Records({docTabs});
        DisposeParaStyleTable(CurrentDocument->paragraphStyles);
        CurrentDocument->paragraphStyles = table;
    }
    void TearDown() override {
        if (GetDocumentRecord(slot)) DisposeDocument(GetDocumentRecord(slot));
        ModelTest::TearDown();
    }
    static Handle TabList(std::vector<Fixed> positions) {
        Handle h = AllocateHandleClear(static_cast<std::int32_t>(8 * positions.size()));
        for (std::size_t i = 0; i < positions.size(); i++)
            std::memcpy(DerefHandleAs<std::uint8_t>(h) + 8 * i, &positions[i], 4);
        return h;
    }
    // Records named "S0", "S1", ... with the given tab lists and their counts.
    static Handle Records(std::vector<Handle> tabs) {
        Handle h = AllocateHandleClear(static_cast<std::int32_t>(kParaStyleRecordSize * tabs.size()));
        for (std::size_t i = 0; i < tabs.size(); i++) {
            std::uint8_t* r = DerefHandleAs<std::uint8_t>(h) + kParaStyleRecordSize * i;
            r[0] = 'S';
            r[1] = static_cast<std::uint8_t>('0' + i);
            WriteRecordField<Handle>(r, kStyleTabList, tabs[i]);
            const std::uint16_t count = static_cast<std::uint16_t>(tabs[i] ? GetHandleSize(tabs[i]) / 8 : 0);
            WriteRecordField<std::uint16_t>(r, kStyleTabCount, count);
        }
        return h;
    }
    static Handle TabsOf(Handle table, int i) {
        return ReadRecordField<Handle>(DerefHandleAs<std::uint8_t>(table) + kParaStyleRecordSize * i, kStyleTabList);
    }
    static std::vector<std::uint8_t> Bytes(Handle h) {
        const auto* p = DerefHandleAs<std::uint8_t>(h);
        return p ? std::vector<std::uint8_t>(p, p + GetHandleSize(h)) : std::vector<std::uint8_t>{};
    }
    static bool IsLive(Handle h) {
        GetHandleSize(h);
        return GetMemoryError() == kMemoryOk;
    }
    static void DisposeParaStyleTable(Handle table) {
        for (int i = 0; i < GetHandleSize(table) / kParaStyleRecordSize; i++)
            if (Handle t = TabsOf(table, i)) FreeHandle(t);
        FreeHandle(table);
    }
    std::int16_t slot = -1;
    Handle docTabs = kNoHandle;
};

TEST_F(ParaStyleTables, GetHandsTheModuleTabListsOfItsOwn) {
    auto get = Entry<decltype(&GetDocumentTableEntry)>(1884);
    for (std::int32_t kind : {2, 10}) {
        Handle mine = AllocateHandle(0);
        ASSERT_EQ(get(kind, &mine), 0) << kind;
        ASSERT_EQ(GetHandleSize(mine), kParaStyleRecordSize);
        const Handle tabs = TabsOf(mine, 0);
        EXPECT_NE(tabs, docTabs) << kind;
        EXPECT_EQ(Bytes(tabs), Bytes(docTabs)) << kind;
        // The module frees what it was given; the document keeps its list.
        DisposeParaStyleTable(mine);
        ASSERT_TRUE(IsLive(docTabs)) << kind;
        EXPECT_EQ(GetHandleSize(docTabs), 16);
        EXPECT_EQ(TabsOf(CurrentDocument->paragraphStyles, 0), docTabs);
    }
}

TEST_F(ParaStyleTables, SetTakesCopiesAndFreesTheOldLists) {
    auto set = Entry<decltype(&SetDocumentTableEntry)>(1885);
    // The module's table names one tab list twice.
    const Handle shared = TabList({Pt(18), Pt(90), Pt(144)});
    const Handle table = Records({shared, shared});
    const std::int32_t before = CountLiveHandles();
    ASSERT_EQ(set(2, table), 0);
    // Two copies made, the document's old list freed.
    EXPECT_EQ(CountLiveHandles(), before + 1);
    EXPECT_FALSE(IsLive(docTabs));
    const Handle styles = CurrentDocument->paragraphStyles;
    ASSERT_EQ(GetHandleSize(styles), 2 * kParaStyleRecordSize);
    const Handle first = TabsOf(styles, 0), second = TabsOf(styles, 1);
    EXPECT_NE(first, second);
    EXPECT_NE(first, shared);
    EXPECT_NE(second, shared);
    EXPECT_EQ(Bytes(first), Bytes(shared));
    EXPECT_EQ(Bytes(second), Bytes(shared));
    EXPECT_NE(CurrentDocument->changeFlags, 0);

    // The module frees its own; closing the document frees each copy once.
    FreeHandle(shared);
    FreeHandle(table);
    ASSERT_TRUE(IsLive(first));
    ASSERT_TRUE(IsLive(second));
    DisposeDocument(GetDocumentRecord(slot));
    EXPECT_FALSE(IsLive(first));
    EXPECT_FALSE(IsLive(second));
}

TEST_F(ParaStyleTables, ABadTableIsRefusedWithNothingChanged) {
    auto set = Entry<decltype(&SetDocumentTableEntry)>(1885);
    const std::vector<std::uint8_t> docTable = Bytes(CurrentDocument->paragraphStyles);
    const std::vector<std::uint8_t> docStops = Bytes(docTabs);
    Handle dead = TabList({Pt(1)});
    FreeHandle(dead);
    Handle ragged = AllocateHandleClear(12);  // not whole stops
    Handle two = TabList({Pt(1), Pt(2)});
    struct Case {
        const char* what;
        Handle table;
    } cases[] = {
        {"a freed tab list", Records({two, dead})},
        {"a list of part of a stop", Records({ragged})},
        {"a count past the list", Records({two})},
        {"part of a record", AllocateHandleClear(kParaStyleRecordSize + 10)},
        {"no handle", kNoHandle},
    };
    WriteRecordField<std::uint16_t>(DerefHandleAs<std::uint8_t>(cases[2].table), kStyleTabCount, 3);
    CurrentDocument->changeFlags = 0;
    for (const Case& c : cases) {
        const std::int32_t before = CountLiveHandles();
        EXPECT_EQ(set(10, c.table), kErrorBadPublishedRecord) << c.what;
        EXPECT_EQ(CountLiveHandles(), before) << c.what;
        EXPECT_EQ(Bytes(CurrentDocument->paragraphStyles), docTable) << c.what;
        EXPECT_EQ(Bytes(docTabs), docStops) << c.what;
        EXPECT_EQ(CurrentDocument->changeFlags, 0) << c.what;
        if (c.table) FreeHandle(c.table);
    }
    FreeHandle(ragged);
    FreeHandle(two);
}

TEST_F(ParaStyleTables, WithNoDocumentTheDefaultsKeepCopiesOfTheModulesLists) {
    DisposeDocument(GetDocumentRecord(slot));
    ASSERT_FALSE(HostDocumentIsOpen());
    char pattern[] = "/tmp/vennar-styles-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    std::uint8_t isNew = 0;
    ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
    ASSERT_EQ(InstallDefaultResources(), 0);
    SetCurrentResourceFile(GetPreferencesFileReference());

    auto get = Entry<decltype(&GetDocumentTableEntry)>(1884);
    auto set = Entry<decltype(&SetDocumentTableEntry)>(1885);
    const Handle shared = TabList({Pt(20), Pt(40)});
    const Handle table = Records({shared, shared});
    ASSERT_EQ(set(2, table), 0);
    const std::vector<std::uint8_t> stops = Bytes(shared);
    FreeHandle(shared);
    FreeHandle(table);

    Handle mine = AllocateHandle(0);
    ASSERT_EQ(get(2, &mine), 0);
    ASSERT_EQ(GetHandleSize(mine), 2 * kParaStyleRecordSize);
    const Handle first = TabsOf(mine, 0), second = TabsOf(mine, 1);
    ASSERT_TRUE(IsLive(first));
    ASSERT_TRUE(IsLive(second));
    EXPECT_NE(first, second);
    EXPECT_EQ(Bytes(first), stops);
    EXPECT_EQ(Bytes(second), stops);
    DisposeParaStyleTable(mine);

    ForgetPreferenceRecords();
    ClosePreferencesFile(false);
    std::filesystem::remove_all(root);
}

// Offscreen buffers handed back by a module are checked for what they are.
TEST(ModuleOffscreenBuffers, APlainHandleIsNoBuffer) {
    InstallProgramHostFunctions();
    using Dispose = void (*)(Handle);
    using Lock = PixelMapRecord* (*)(Handle);
    auto dispose = Entry<Dispose>(176);
    auto lock = Entry<Lock>(177);
    auto unlock = Entry<Dispose>(178);
    auto select = Entry<Lock>(180);

    // As large as a buffer's record, and as full as one.
    Handle plain = AllocateHandle(4096);
    std::memset(DerefHandle(plain), 0x5A, 4096);
    const std::vector<std::uint8_t> bytes(DerefHandleAs<std::uint8_t>(plain), DerefHandleAs<std::uint8_t>(plain) + 4096);
    EXPECT_EQ(lock(plain), nullptr);
    EXPECT_EQ(select(plain), nullptr);
    unlock(plain);
    dispose(plain);
    ASSERT_EQ(GetHandleSize(plain), 4096) << "not freed";
    EXPECT_FALSE(IsHandleLocked(plain));
    EXPECT_EQ(std::memcmp(DerefHandle(plain), bytes.data(), bytes.size()), 0);
    FreeHandle(plain);

    // A buffer of the program passes, and is no buffer once disposed of.
    Handle buffer = NewOffscreenBuffer(0x1420, PackPoint(0, 0), PackPoint(4, 4), 0, kNoHandle, false, -1, nullptr);
    ASSERT_NE(buffer, kNoHandle);
    EXPECT_NE(lock(buffer), nullptr);
    unlock(buffer);
    dispose(buffer);
    EXPECT_FALSE(IsOffscreenBuffer(buffer));
    EXPECT_EQ(lock(buffer), nullptr);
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

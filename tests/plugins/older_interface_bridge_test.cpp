// Modules of the older interface hear callbacks as messages in the host
// callback record: which class and code each callback becomes, what the
// message carries and what comes back, and the bridge's rules about masks,
// the stop byte, nesting and the quit message. Two test modules that note
// their messages are loaded from the modules folder; a hook in each lets the
// test answer as a module would.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <malloc.h>
#include <string>
#include <utility>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/colour_entries.h"
#include "colour/colour_list.h"
#include "colour/item_trap.h"
#include "colour/print_settings.h"
#include "model/document.h"
#include "model/item.h"
#include "model/published_text_records.h"
#include "pictures/raster_pipeline.h"
#include "print/print_records.h"
#include "pictures/raster_row_source.h"
#include "host_function_lookup.h"
#include "module_folders.h"
#include "platform/memory.h"
#include "files/document_opening.h"
#include "files/text/text_filters.h"
#include "platform/measurement.h"
#include "shell/language_modules.h"
#include "platform/resource_manager.h"
#include "plugins/font_list_thunks.h"
#include "plugins/host_callback_record.h"
#include "plugins/module_table.h"
#include "plugins/older_interface_bridge.h"
#include "plugins/older_interface_thunks.h"
#include "plugins/plugin_tools.h"
#include "plugins/published_records.h"
#include "print/report_file_data.h"
#include "system/module/module.h"
#include "text/current_format.h"
#include "tests/program_resources.h"
#include "vennar_host_record.h"

namespace fs = std::filesystem;

namespace {

template <typename T>
T Value(T v) {
    return v;
}

using module_folders::Record;
using module_folders::Slot;

struct Note {
    std::uint32_t messageClass;
    std::uintptr_t code;
    std::uintptr_t first;
};
using Hook = void (*)(HostCallbackRecord*, int);

// What the modules' hooks do, set by each test.
std::function<void(HostCallbackRecord*, int)> gAnswer;
void AnswerHook(HostCallbackRecord* record, int number) {
    if (gAnswer) gAnswer(record, number);
}

class OlderInterface : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folders.locked());
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-older-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        config = pattern;
        setenv("XDG_CONFIG_HOME", pattern, 1);
        gAnswer = nullptr;
    }
    void TearDown() override {
        gAnswer = nullptr;
        for (ItemRecord* item : items) FreeItemRecord(item);
        ShutDownModules();
        fs::remove_all(config);
    }
    // Loads both test modules and hooks the test into them.
    void LoadBoth() {
        folders.Put("OlderFirst");
        folders.Put("OlderSecond");
        const Handle list = ListModuleFiles();
        ASSERT_EQ(LoadModules(list, false), 3);
        FreeHandle(list);
        ASSERT_NE(GetHostCallbackRecord(), nullptr);
        for (const char* name : {"OlderFirst", "OlderSecond"}) {
            ASSERT_NE(Record(name), nullptr) << name;
            ASSERT_NE(Value(Record(name)->order), 0) << name;
            *static_cast<Hook*>(Export(name, "older_hook")) = AnswerHook;
            *static_cast<std::int32_t*>(Export(name, "older_count")) = 0;
        }
    }
    static void* Export(const char* name, const char* symbol) {
        return sys::FindModuleEntryPoint(Record(name)->instance, symbol);
    }
    static std::vector<Note> Notes(const char* name) {
        const auto count = *static_cast<std::int32_t*>(Export(name, "older_count"));
        const auto* log = static_cast<const Note*>(Export(name, "older_log"));
        return std::vector<Note>(log, log + count);
    }
    static void SetMask(const char* name, std::uint32_t mask) { Record(name)->messageMask = mask; }
    void CheckADispatchSubscribesOnlyWhatChangedDuringIt(bool secondTakesPart);
    // An item of a module-defined kind owned by the module (-1: by none);
    // freed with the test.
    ItemRecord* OwnedItem(const char* name) {
        ItemRecord* item = AllocItemRecord(kItemModule, true);
        if (!item) return nullptr;
        item->kind = kItemModule;
        AsModuleItem(item)->moduleIndex = name ? Slot(name) : std::int16_t(-1);
        items.push_back(item);
        return item;
    }
    std::vector<ItemRecord*> items;
    // A parameter record: the two header words, then the callback's fields.
    struct Params {
        // Large enough for the text filters' records, aligned as they are.
        alignas(8) std::uint8_t bytes[128] = {};
        void Put32(int at, std::uint32_t v) { std::memcpy(bytes + at, &v, 4); }
        void Put16(int at, std::uint16_t v) { std::memcpy(bytes + at, &v, 2); }
        void PutAddress(int at, const void* p) { std::memcpy(bytes + at, &p, sizeof p); }
        std::uint32_t Get32(int at) const {
            std::uint32_t v;
            std::memcpy(&v, bytes + at, 4);
            return v;
        }
        std::uint16_t Get16(int at) const {
            std::uint16_t v;
            std::memcpy(&v, bytes + at, 2);
            return v;
        }
    };
    static std::uint32_t Send(std::int32_t id, Params& params, std::int16_t target = kTargetOlderOnly) {
        return DispatchModuleCallback(target, id, params.bytes);
    }

    module_folders::Folders folders;
    fs::path config;
};

TEST(OlderMessages, EachCallbackOfTheClassTableHasItsClassAndCode) {
    constexpr std::uint32_t C = 0x80000000;
    struct Row {
        std::int32_t id;
        std::uint32_t messageClass;
        std::uint32_t code;  // the fixed code; 0 where it comes from the parameter record
    };
    const Row rows[] = {
        {2, 0x1, 11},      {3, 0x2, 0},        {6, 0x8, 0},        {7, 0x10, 0},        {8, 0x20, 0},
        {9, 0x40, 0},      {10, 0x80, 0},      {11, 0x100, 0},     {12, 0x200, 0},      {14, 0x1000, 0},
        {15, 0x2000, 0},   {16, 0x4000, 0},    {17, 0x8000, 0},    {19, 0x40000, 0},    {20, 0x80000, 0},
        {21, 0x100000, 0}, {22, 0x200000, 0},  {23, 0x400000, 0},  {24, 0x800, 0},      {27, 0x4000000, 0},
        {28, 0x8000000, 0}, {29, 0x10000000, 0}, {30, 0x20000000, 0}, {31, 0x40000000, 0},
        {36, C, 4},   {37, C, 5},   {40, C, 8},   {41, C, 9},   {43, C, 11},  {44, C, 12},  {45, C, 13},
        {46, C, 14},  {47, C, 15},  {48, C, 16},  {49, C, 16},  {53, C, 20},  {54, C, 21},  {55, C, 22},
        {56, C, 23},  {60, C, 27},  {61, C, 28},  {62, C, 29},  {63, C, 30},  {64, C, 31},  {66, C, 33},
        {67, C, 34},  {68, C, 37},  {69, C, 36},  {70, C, 38},  {73, C, 39},  {93, C, 58},  {96, C, 61},
        {101, C, 66}, {102, C, 67}, {103, C, 68}, {104, C, 69}, {105, C, 70}, {106, C, 71}, {107, C, 72},
        {108, C, 73}, {110, C, 75}, {111, C, 76}, {112, C, 77}, {113, C, 78}, {114, C, 79}, {115, C, 80},
        {116, C, 81}, {117, C, 82}, {119, C, 84}, {120, C, 85}, {121, C, 35}, {122, C, 86}, {123, C, 87},
        {124, C, 88}, {130, C, 94}, {132, C, 96}, {133, C, 97}, {136, C, 100}, {137, C, 101}, {139, C, 103},
        {140, C, 104}, {141, C, 113}, {142, C, 105}, {143, C, 106}, {144, C, 107}, {145, C, 108},
        {146, C, 109}, {147, C, 110}, {148, C, 111}, {149, C, 112}, {226, C, 114}, {98, 0x1000, 0},
        {150, 0x10000, 1},  {151, 0x10000, 2},  {152, 0x10000, 3},  {153, 0x10000, 4},  {154, 0x10000, 5},
        {155, 0x10000, 6},  {156, 0x10000, 7},  {157, 0x10000, 8},  {158, 0x10000, 9},  {159, 0x10000, 10},
        {161, 0x10000, 12}, {162, 0x10000, 13}, {163, 0x10000, 14}, {164, 0x10000, 15}, {165, 0x10000, 16},
        {166, 0x10000, 17}, {167, 0x10000, 18}, {168, 0x10000, 20}, {169, 0x10000, 19}, {170, 0x10000, 21},
        {171, 0x10000, 22}, {172, 0x10000, 23}, {173, 0x10000, 24}, {174, 0x10000, 25}, {176, 0x10000, 27},
        {177, 0x400, 0},  {178, 0x400, 1},  {179, 0x400, 2},  {180, 0x400, 3},  {181, 0x400, 4},
        {182, 0x400, 5},  {183, 0x400, 6},  {184, 0x400, 7},  {185, 0x400, 8},  {186, 0x400, 9},
        {187, 0x400, 10},
        {188, 0x800000, 0}, {189, 0x800000, 0}, {190, 0x800000, 0}, {191, 0x800000, 0}, {192, 0x800000, 0},
        {193, 0x800000, 0}, {194, 0x800000, 0}, {195, 0x800000, 0}, {196, 0x800000, 0}, {197, 0x800000, 0},
        {198, 0x800000, 0}, {199, 0x800000, 0}, {200, 0x800000, 0}, {201, 0x800000, 0}, {202, 0x800000, 0},
        // No older message.
        {1, 0, 0},   {4, 0, 0},   {13, 0, 0},  {18, 0, 0},  {25, 0, 0},  {32, 0, 0},  {38, 0, 0},
        {42, 0, 0},  {50, 0, 0},  {57, 0, 0},  {65, 0, 0},  {71, 0, 0},  {94, 0, 0},  {97, 0, 0},
        {99, 0, 0},  {109, 0, 0}, {118, 0, 0}, {125, 0, 0}, {131, 0, 0}, {134, 0, 0}, {138, 0, 0},
        {160, 0, 0}, {175, 0, 0}, {203, 0, 0}, {225, 0, 0}, {227, 0, 0}, {329, 0, 0},
    };
    for (const Row& row : rows) {
        const OlderMessageName name = LookupOlderMessage(row.id);
        EXPECT_EQ(name.messageClass, row.messageClass) << row.id;
        EXPECT_EQ(name.code, row.code) << row.id;
    }
}

TEST_F(OlderInterface, WithoutTheRecordTheBridgeCallsNobody) {
    Params params;
    EXPECT_EQ(GetHostCallbackRecord(), nullptr);
    EXPECT_EQ(RunBuiltinCallback(kTargetOlderOnly, 10, params.bytes, 0), kPluginNoHostRecord);
}

TEST_F(OlderInterface, AModuleIsCalledOnlyForTheClassesOfItsMask) {
    LoadBoth();
    HostCallbackRecord* record = GetHostCallbackRecord();
    SetMask("OlderFirst", 0x100);
    SetMask("OlderSecond", 0x80);
    record->call66 = 7;
    Params params;
    EXPECT_EQ(Send(kCallbackQueueEvent, params), 7u) << "the answer field as it stood";
    EXPECT_TRUE(Notes("OlderFirst").empty()) << "0x80 is not in its mask";
    ASSERT_EQ(Notes("OlderSecond").size(), 1u);
    EXPECT_EQ(Notes("OlderSecond")[0].messageClass, 0x80u);

    // The module answers through the record; the bridge answers that, widened with its sign.
    gAnswer = [](HostCallbackRecord* r, int) { r->call66 = -2; };
    EXPECT_EQ(Send(kCallbackQueueEvent, params), 0xFFFFFFFEu);
    // A callback without an older message reaches nobody and answers 0.
    record->call66 = 5;
    EXPECT_EQ(Send(1, params), 0u);
    EXPECT_EQ(Notes("OlderSecond").size(), 2u);
}

TEST_F(OlderInterface, TheStopByteOnAMenuCommandHidesItFromLaterModules) {
    LoadBoth();
    SetMask("OlderFirst", 0x60000000);
    SetMask("OlderSecond", 0x60000000);
    std::vector<int> called;
    std::vector<std::int32_t> seen;
    gAnswer = [&seen, &called](HostCallbackRecord* r, int number) {
        // The code is the address of a cell holding the command id.
        auto* cell = reinterpret_cast<std::int32_t*>(r->call8);
        seen.push_back(*cell);
        called.push_back(number);
        *cell = 4321;
        r->call19 = 1;
    };
    Params params;
    params.Put16(8, static_cast<std::uint16_t>(-3));
    Send(kCallbackMenuCommand, params);
    ASSERT_EQ(seen, std::vector<std::int32_t>{-3}) << "the sign kept; the module after the stop is not called";
    EXPECT_EQ(Notes(called[0] == 1 ? "OlderSecond" : "OlderFirst").size(), 0u);
    EXPECT_EQ(params.Get16(8), 4321u) << "the cell's value comes back";

    // Callback 31 carries the 32-bit value in the same way, its V in 158.
    seen.clear();
    gAnswer = [&seen](HostCallbackRecord* r, int) {
        seen.push_back(*reinterpret_cast<std::int32_t*>(r->call8));
        *reinterpret_cast<std::int32_t*>(r->address158) = 99;
    };
    params.Put32(8, 70000);
    params.Put32(12, 5);
    Send(31, params);
    EXPECT_EQ(seen, (std::vector<std::int32_t>{70000, 70000}));
    EXPECT_EQ(params.Get32(12), 99u);
}

TEST_F(OlderInterface, ClearingTheMaskAtInitialisationGivesStatus27) {
    LoadBoth();
    gAnswer = [](HostCallbackRecord* r, int number) {
        if (r->call4 == kOlderClassInitialise && number == 2) r->call12 = 0;
    };
    Params params;
    Send(kCallbackSetup, params);
    EXPECT_EQ(Value(Record("OlderSecond")->status), kStatusEmptyMask);
    EXPECT_EQ(Value(Record("OlderFirst")->status), 0);
    EXPECT_EQ(Value(Record("OlderFirst")->messageMask), 1u) << "set to 1 before the message";
}

TEST_F(OlderInterface, AModuleStopsAnotherThroughTheMaskListOfSetup) {
    LoadBoth();
    std::vector<std::uintptr_t> described;
    const std::int16_t second = Slot("OlderSecond");
    gAnswer = [&described, second](HostCallbackRecord* r, int number) {
        if (r->call4 != kOlderClassInitialise || number != 1) return;
        described = {r->m13, r->m14 != 0, r->m15 != 0};
        auto* masks = reinterpret_cast<std::uint32_t*>(r->m15);
        masks[second - 1] = 0;
    };
    Params params;
    Send(kCallbackSetup, params);
    EXPECT_EQ(described, (std::vector<std::uintptr_t>{2, 1, 1})) << "two slots after the host, both lists";
    EXPECT_EQ(Value(Record("OlderSecond")->order), 0);
    EXPECT_EQ(Value(Record("OlderSecond")->status), 0);
    EXPECT_NE(Value(Record("OlderFirst")->order), 0);
}

TEST_F(OlderInterface, SetupDescribesTheFirstFiftyModulesAndWritesNothingPastThem) {
    for (int i = 0; i < 52; ++i) folders.Put("OlderFirst", 1, "Many" + std::to_string(100 + i));
    const Handle list = ListModuleFiles();
    ASSERT_EQ(LoadModules(list, false), 53);
    FreeHandle(list);
    const std::int16_t last = Slot("Many151");
    ASSERT_GT(last, 50);
    Record("Many151")->order = kOlderInterfaceOrder;
    *static_cast<Hook*>(sys::FindModuleEntryPoint(Record("Many151")->instance, "older_hook")) = AnswerHook;
    std::uintptr_t described = 0;
    gAnswer = [&described](HostCallbackRecord* r, int) {
        if (r->call4 != kOlderClassInitialise) return;
        described = r->m13;
        // A module that clears every mask it is shown.
        auto* masks = reinterpret_cast<std::uint32_t*>(r->m15);
        for (std::uintptr_t i = 0; i < r->m13; ++i) masks[i] = 0;
    };
    Params params;
    Send(kCallbackSetup, params, last);
    EXPECT_EQ(described, 50u);
    EXPECT_NE(Value(Record("Many151")->order), 0) << "past the lists: not described, not stopped";
}

TEST_F(OlderInterface, ANestedMessageGivesTheOuterOneItsFieldsBack) {
    LoadBoth();
    SetMask("OlderFirst", 0x80 | 0x20000000);
    SetMask("OlderSecond", 0);
    std::vector<std::uint32_t> classes;
    gAnswer = [&classes](HostCallbackRecord* r, int) {
        classes.push_back(r->call4);
        if (r->call4 != 0x80) return;
        r->call12 = 0x80 | 0x20000000;
        r->call19 = 0;
        const std::uintptr_t code = r->call8, first = r->call68;
        Params inner;
        inner.Put16(8, 12);
        DispatchModuleCallback(kTargetOlderOnly, kCallbackMenuCommand, inner.bytes);
        EXPECT_EQ(r->call4, 0x80u);
        EXPECT_EQ(r->call8, code);
        EXPECT_EQ(r->call68, first);
        EXPECT_EQ(r->call12, 0x80u | 0x20000000u);
    };
    Params params;
    Send(kCallbackQueueEvent, params);
    EXPECT_EQ(classes, (std::vector<std::uint32_t>{0x80, 0x20000000}));
    EXPECT_EQ(GetHostCallbackRecord()->call4, 0u) << "the bridge's own fields as before the dispatch";
}

TEST_F(OlderInterface, TheQuitMessageFreesALibraryOnce) {
    LoadBoth();
    SetMask("OlderFirst", kOlderClassQuit);
    SetMask("OlderSecond", 0);
    Params params;
    Send(kCallbackQuitFirst, params);
    EXPECT_EQ(Value(Record("OlderFirst")->instance), nullptr) << "freed, and the handle cleared";
    EXPECT_NE(Value(Record("OlderSecond")->instance), nullptr);
    ShutDownModules();  // frees only what is still loaded
}

// Callbacks the host sends without a parameter record (the quit, a table
// grid deselected) still reach older modules with their class and code.
TEST_F(OlderInterface, ACallbackWithoutARecordStillBecomesItsMessage) {
    LoadBoth();
    SetMask("OlderFirst", kOlderClassQuit | 0x80000000);
    SetMask("OlderSecond", 0);
    std::vector<std::uintptr_t> got;
    gAnswer = [&got](HostCallbackRecord* r, int) { got = {r->call4, r->call8, r->call68}; };
    GetHostCallbackRecord()->call68 = 5;
    DispatchModuleCallback(kTargetOlderOnly, 124, nullptr);
    EXPECT_EQ(got, (std::vector<std::uintptr_t>{0x80000000, 88, 0}));
    DispatchModuleCallback(kTargetOlderOnly, kCallbackQuitFirst, nullptr);
    EXPECT_EQ(Value(Record("OlderFirst")->instance), nullptr) << "the quit message heard and the library freed";
    ShutDownModules();
}

TEST_F(OlderInterface, ADocumentIndexNamingNoOpenDocumentIsRefused) {
    LoadBoth();
    SetMask("OlderFirst", 0x80);
    SetMask("OlderSecond", 0);
    ASSERT_EQ(CurrentDocumentSlot, -1);
    gAnswer = [](HostCallbackRecord* r, int) { r->call133 = 9; };
    Params params;
    Send(kCallbackQueueEvent, params);
    EXPECT_EQ(CurrentDocumentSlot, -1);
    EXPECT_EQ(Value(GetHostCallbackRecord()->call133), 0xFF);
}

TEST_F(OlderInterface, MessageParametersGoOutAndComeBack) {
    LoadBoth();
    SetMask("OlderFirst", 0xFFFFFFFF);
    SetMask("OlderSecond", 0);
    std::vector<std::uintptr_t> got;
    Params params;

    // 188 and 202: the sub-code first, the parameter record's first field as code.
    gAnswer = [&got](HostCallbackRecord* r, int) { got = {r->call4, r->call68, r->call8}; };
    params.Put32(8, 77);
    Send(188, params);
    EXPECT_EQ(got, (std::vector<std::uintptr_t>{0x800000, 0, 77}));
    Send(202, params);
    EXPECT_EQ(got, (std::vector<std::uintptr_t>{0x800000, 14, 77}));

    // 121 above 32767: a 6-byte block of length 0; nothing comes back.
    char target[8] = "keepme";
    params.Put32(8, 40000);
    params.Put32(12, 0xABCD);
    params.PutAddress(16, target);
    gAnswer = [&got](HostCallbackRecord* r, int) {
        auto* block = reinterpret_cast<std::uint8_t*>(r->call68);
        std::uint16_t length;
        std::uint32_t word;
        std::memcpy(&length, block, 2);
        std::memcpy(&word, block + 2, 4);
        got = {length, word};
        const std::uint16_t claimed = 5;
        std::memcpy(block, &claimed, 2);
    };
    Send(121, params);
    EXPECT_EQ(got, (std::vector<std::uintptr_t>{0, 0xABCD}));
    EXPECT_STREQ(target, "keepme");
    // Within the limit the text goes out and the module's bytes come back.
    params.Put32(8, 3);
    gAnswer = [&got](HostCallbackRecord* r, int) {
        auto* block = reinterpret_cast<std::uint8_t*>(r->call68);
        got = {block[6], block[8]};
        block[6] = 'X';
    };
    Send(121, params);
    EXPECT_EQ(got, (std::vector<std::uintptr_t>{'k', 'e'}));
    EXPECT_STREQ(target, "Xeepme");

    // 178: the fields at 24 to 40 go out at block bytes 14 to 30 and come back.
    for (int i = 0; i < 8; ++i) params.Put32(12 + 4 * i, 100 + i);
    gAnswer = [&got](HostCallbackRecord* r, int) {
        auto* block = reinterpret_cast<std::uint8_t*>(r->call68);
        got.clear();
        for (int at = 14; at <= 30; at += 4) {
            std::uint32_t v;
            std::memcpy(&v, block + at, 4);
            got.push_back(v);
            v += 1000;
            std::memcpy(block + at, &v, 4);
        }
        const std::uint16_t answer = 6;
        std::memcpy(block, &answer, 2);
    };
    Send(178, params);
    EXPECT_EQ(got, (std::vector<std::uintptr_t>{103, 104, 105, 106, 107}));
    EXPECT_EQ(params.Get16(8), 6u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(params.Get32(24 + 4 * i), 1103u + i) << i;
}

TEST_F(OlderInterface, CallbackNinetyEightLeavesItsFieldsWhetherOrNotAModuleHearsIt) {
    LoadBoth();
    for (const std::uint32_t mask : {0u, 0x1000u}) {
        SetMask("OlderFirst", mask);
        SetMask("OlderSecond", 0);
        Params params;
        Send(kCallbackTextFilters, params);
        EXPECT_EQ(params.Get32(28), 14u) << mask;
        EXPECT_EQ(params.Get32(32), 15u) << mask;
        EXPECT_EQ(params.Get32(36), 16u) << mask;
    }
}

TEST_F(OlderInterface, AProcedureNamedWithCallback105SubscribesCallback329Once) {
    LoadBoth();
    SetMask("OlderFirst", 0x80000000);
    SetMask("OlderSecond", 0);
    gAnswer = [](HostCallbackRecord* r, int) {
        const std::uint32_t procedure = 0x1234;
        const std::uint16_t value = 42;
        std::memcpy(reinterpret_cast<std::uint8_t*>(r->call68) + 16, &procedure, 4);
        std::memcpy(reinterpret_cast<std::uint8_t*>(r->call68) + 26, &value, 2);
    };
    std::uint16_t count = 0, capacity = 0, limit = 0;
    ASSERT_TRUE(GetCallbackEntry(329, &count, &capacity, &limit));
    const std::uint16_t before = count;
    for (int round = 0; round < 2; ++round) {
        Params params;
        Send(105, params);
        EXPECT_EQ(params.Get32(24), 329u);
        EXPECT_EQ(params.Get16(30), 42u);
    }
    ASSERT_TRUE(GetCallbackEntry(329, &count, &capacity, &limit));
    EXPECT_EQ(count - before, 1) << "subscribed once";
}

// A module procedure of any arity: notes its words, reads and overwrites
// (with 0xA5 bytes) the fields handed over by address, and answers a
// pattern.
constexpr std::uintptr_t kProcedureAnswer = 0xC4C3C2C1;
std::vector<std::uintptr_t> gWords;
std::vector<int> gAddressWidths;  // per argument: 0 by value, else the field's width
int gProcedureCalls = 0;
template <std::size_t... I>
std::uintptr_t NotingProcedure(decltype(I, std::uintptr_t())... words) {
    ++gProcedureCalls;
    gWords = {words...};
    for (std::size_t i = 0; i < gWords.size() && i < gAddressWidths.size(); ++i) {
        if (gAddressWidths[i] == 0) continue;
        auto* field = reinterpret_cast<std::uint8_t*>(gWords[i]);
        std::uintptr_t value = 0;
        std::memcpy(&value, field, std::size_t(gAddressWidths[i]));
        std::memset(field, 0xA5, std::size_t(gAddressWidths[i]));
        gWords[i] = value;
    }
    return kProcedureAnswer;
}
template <std::size_t... I>
std::uintptr_t NotingProcedureOf(std::index_sequence<I...>) {
    return reinterpret_cast<std::uintptr_t>(&NotingProcedure<I...>);
}
std::uintptr_t NotingProcedureFor(std::size_t count) {
    switch (count) {
    case 0: return NotingProcedureOf(std::make_index_sequence<0>());
    case 1: return NotingProcedureOf(std::make_index_sequence<1>());
    case 2: return NotingProcedureOf(std::make_index_sequence<2>());
    case 3: return NotingProcedureOf(std::make_index_sequence<3>());
    case 4: return NotingProcedureOf(std::make_index_sequence<4>());
    case 5: return NotingProcedureOf(std::make_index_sequence<5>());
    case 6: return NotingProcedureOf(std::make_index_sequence<6>());
    default: return NotingProcedureOf(std::make_index_sequence<7>());
    }
}

std::size_t SlotPlace(std::uint16_t oldOffset) {
    for (const HostRecordPlace& place : kHostRecordPlaces)
        if (place.oldOffset == oldOffset) return place.newOffset;
    return 0;
}
void PutSlot(HostCallbackRecord* record, std::uint16_t oldOffset, std::uintptr_t word) {
    std::memcpy(reinterpret_cast<std::uint8_t*>(record) + SlotPlace(oldOffset), &word, sizeof word);
}

// A parameter record of callback `id` whose byte n holds n + 1 past the header.
struct ThunkParams {
    std::uint8_t bytes[80] = {};  // the largest block a translated callback reads
    explicit ThunkParams(std::int32_t id) {
        for (int i = 8; i < 80; ++i) bytes[i] = static_cast<std::uint8_t>(i + 1);
        const std::uint32_t callback = static_cast<std::uint32_t>(id);
        std::memcpy(bytes, &callback, 4);
    }
    std::uintptr_t Field(int at, int width) const {
        std::uintptr_t v = 0;
        std::memcpy(&v, bytes + at, std::size_t(width));
        return v;
    }
};

// Each slot's routine hands the procedure the callback's fields in the
// order of its row (fields by address come back as the procedure left
// them) and puts the procedure's answer where the row says. Native words
// are the host records' addresses.
TEST_F(OlderInterface, EachProcedureSlotRoutinePassesItsFieldsInOrder) {
    LoadBoth();
    HostCallbackRecord* record = GetHostCallbackRecord();
    struct Field {
        int at, width;
        bool byAddress;
    };
    struct Row {
        std::int32_t id;
        std::uint16_t slot;
        std::vector<Field> args;
        int resultAt, resultWidth;
    };
    constexpr int N = sizeof(void*);
    const Row rows[] = {
        {97, 2890, {{8, N, false}, {16, 4, false}}, 0, 0},
        {303, 3228, {{8, N, false}, {16, 2, false}, {18, 2, false}}, 0, 0},
        {304, 2590, {{24, 1, false}, {8, 4, false}, {12, 4, false}, {16, 4, false}, {20, 4, false}}, 0, 0},
        {305, 2594, {{8, 2, false}, {10, 2, false}, {12, 4, true}}, 0, 0},
        {306, 2598, {{8, 2, false}, {10, 4, true}}, 0, 0},
        {307, 2602, {{8, 2, false}, {10, 4, true}}, 0, 0},
        {308, 2606, {{8, 2, false}, {10, 4, false}}, 0, 0},
        {309, 1292, {{8, 4, false}, {12, 4, false}, {16, 4, false}, {20, 4, false}, {24, 4, false}, {28, 4, false}}, 32, 2},
        {310, 2992, {{8, 2, false}, {10, 2, false}, {14, 1, true}}, 0, 0},
        {311, 3520, {{8, 2, false}, {10, 2, false}, {12, 4, false}, {16, 4, false}, {20, 1, true}}, 0, 0},
        {313, 2954, {{8, 2, false}, {12, 4, false}, {16, N, false}}, 10, 1},
        {314, 3336, {{8, 2, false}, {10, 2, false}}, 12, 1},
        {315, 3368, {{8, N, false}, {16, 2, false}, {32, 1, true}, {18, 2, false}, {20, 4, false}, {24, N, false}}, 0, 0},
        {318, 1900, {}, 8, 2},
        {319, 3424, {{8, N, false}}, 0, 0},
        {320, 2882, {{16, N, false}, {8, 2, true}, {12, 4, true}, {24, N, false}}, 0, 0},
        {321, 2164, {{8, 4, false}, {12, N, false}, {20, 2, false}}, 0, 0},
        {322, 1848, {{8, 2, false}, {10, 2, false}, {12, 4, false}, {16, 4, false}}, 0, 0},
        {324, 2152, {{8, N, false}, {16, 4, false}}, 0, 0},
        {325, 3532, {{8, 4, false}, {12, 1, false}, {13, 1, true}}, 0, 0},
        {326, 1984, {{8, 4, false}, {12, 4, true}, {16, 4, true}, {20, 4, false}, {24, 2, false}, {26, 2, false}, {28, 2, false}}, 30, 2},
        {327, 2448, {{8, 2, false}, {12, N, false}, {20, N, false}}, 10, 2},
        {328, 3312, {{8, N, false}}, 0, 0},
        {329, 0, {{8, N, false}}, 16, 2},
    };
    for (const Row& row : rows) {
        const std::uintptr_t procedure = NotingProcedureFor(row.args.size());
        if (row.slot) PutSlot(record, row.slot, procedure);
        else SetSavedProcedure329(procedure);
        gAddressWidths.clear();
        for (const Field& f : row.args) gAddressWidths.push_back(f.byAddress ? f.width : 0);
        ThunkParams params(row.id);
        const ThunkParams before = params;
        gWords.clear();
        EXPECT_EQ(ProcedureSlotThunk(params.bytes), 0u) << row.id;
        std::vector<std::uintptr_t> expected;
        for (const Field& f : row.args) expected.push_back(before.Field(f.at, f.width));
        EXPECT_EQ(gWords, expected) << row.id;
        for (const Field& f : row.args)
            if (f.byAddress) EXPECT_EQ(params.Field(f.at, 1), 0xA5u) << row.id << " at " << f.at;
        if (row.resultWidth)
            EXPECT_EQ(params.Field(row.resultAt, row.resultWidth), kProcedureAnswer & ((std::uintptr_t(1) << (8 * row.resultWidth)) - 1))
                << row.id;
        if (row.slot) PutSlot(record, row.slot, 0);
    }
}

std::uintptr_t SharedValueSeen = 99;
std::uintptr_t ClearsTheSharedValue(std::uintptr_t) {
    auto* shared = reinterpret_cast<std::int32_t*>(GetHostCallbackRecord()->address158);
    SharedValueSeen = static_cast<std::uintptr_t>(*shared);
    *shared = 0;
    return 0;
}
std::uintptr_t gCursorField = 0;
std::uintptr_t KeepsTheFlag(std::uintptr_t field, std::uintptr_t flag) {
    gCursorField = field;
    *reinterpret_cast<std::uint8_t*>(flag) = 7;
    return 0;
}

// 312 lends its byte to the shared value and takes it back as 0 or 1; 339
// hands over the cursor field and a flag that comes back as 0 or 1; a slot
// holding 0 calls nothing and changes nothing.
TEST_F(OlderInterface, TheSlotRoutinesWithMoreToDo) {
    LoadBoth();
    HostCallbackRecord* record = GetHostCallbackRecord();
    PutSlot(record, 1308, reinterpret_cast<std::uintptr_t>(&ClearsTheSharedValue));
    ThunkParams spelling(312);
    spelling.bytes[12] = 5;
    ProcedureSlotThunk(spelling.bytes);
    EXPECT_EQ(SharedValueSeen, 1u);
    EXPECT_EQ(spelling.bytes[12], 0);

    PutSlot(record, 3544, reinterpret_cast<std::uintptr_t>(&KeepsTheFlag));
    ThunkParams cursor(339);
    const std::uint16_t two = 2;
    std::memcpy(cursor.bytes + 10, &two, 2);
    ProcedureSlotThunk(cursor.bytes);
    EXPECT_EQ(gCursorField, reinterpret_cast<std::uintptr_t>(cursor.bytes + 8));
    EXPECT_EQ(cursor.Field(10, 2), 1u);

    PutSlot(record, 3228, 0);
    gProcedureCalls = 0;
    ThunkParams empty(303);
    const ThunkParams before = empty;
    EXPECT_EQ(ProcedureSlotThunk(empty.bytes), 0u);
    EXPECT_EQ(gProcedureCalls, 0);
    EXPECT_EQ(std::memcmp(empty.bytes, before.bytes, sizeof empty.bytes), 0);
}

// The records the host raises hold native addresses: each slot routine
// hands the procedure the addresses whole and puts its answer into the
// host record's own field, touching nothing else.
TEST_F(OlderInterface, SlotRoutinesReadTheHostsOwnRecords) {
    LoadBoth();
    HostCallbackRecord* record = GetHostCallbackRecord();
    std::uint8_t a = 0, b = 0;
    const auto A = reinterpret_cast<std::uintptr_t>(&a), B = reinterpret_cast<std::uintptr_t>(&b);
    auto* item = reinterpret_cast<ItemRecord*>(&a);
    struct Case {
        std::int32_t id;
        std::uint16_t slot;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uintptr_t> expected;
        std::vector<int> widths;  // per argument: 0 by value, else the field's width
        int resultAt, resultWidth;
    };
    auto bytesOf = [](const auto& host) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&host);
        return std::vector<std::uint8_t>(p, p + sizeof host);
    };
    // As the item drawing, the EPS copy and the cell resize raise them.
    struct ItemDrawing {
        CallbackHeader header;
        ItemRecord* item;
        std::uint32_t phase;
    };
    struct EpsCopy {
        CallbackHeader header;
        ItemRecord* item;
        std::int16_t plate, file;
        std::int32_t bufferSize;
        void* buffer;
        std::int16_t taken;
    };
    struct CellResized {
        std::uint32_t words[2];
        ItemRecord* item;
        std::uint32_t answered, spare;
    };
    PreviewColourRowRecord row{};
    row.callbackId = 321, row.pixels = 7, row.row = &b, row.form = 1;
    std::int32_t count = 0;
    WriteFileDataRecord write{{327, 0}, 9, 0, &count, &b};
    RasterModuleRowRecord read{329, 0, &b, 0};
    const Case cases[] = {
        {97, 2890, bytesOf(ItemDrawing{{97, 0}, item, 2}), {A, 2}, {0, 0}, 0, 0},
        {315, 3368, bytesOf(EpsCopy{{315, 0}, item, 3, 4, 4096, &b, 0}), {A, 3, 0, 4, 4096, B}, {0, 0, 1, 0, 0, 0},
         0, 0},
        {321, 2164, bytesOf(row), {7, B, 1}, {0, 0, 0}, 0, 0},
        {327, 2448, bytesOf(write), {9, reinterpret_cast<std::uintptr_t>(&count), B}, {0, 0, 0},
         int(offsetof(WriteFileDataRecord, result)), 2},
        {328, 3312, bytesOf(CellResized{{328, 0}, item, 0, 0}), {A}, {0}, 0, 0},
        {329, 0, bytesOf(read), {B}, {0}, int(offsetof(RasterModuleRowRecord, error)), 2},
    };
    for (const Case& c : cases) {
        const std::uintptr_t procedure = NotingProcedureFor(c.expected.size());
        if (c.slot) PutSlot(record, c.slot, procedure);
        else SetSavedProcedure329(procedure);
        gAddressWidths = c.widths;
        gWords.clear();
        std::vector<std::uint8_t> bytes = c.bytes;
        ProcedureSlotThunk(bytes.data());
        EXPECT_EQ(gWords, c.expected) << c.id;
        // Only the answer and the fields lent by address change.
        std::vector<std::uint8_t> expected = c.bytes;
        if (c.resultWidth)
            std::memcpy(expected.data() + c.resultAt, &kProcedureAnswer, std::size_t(c.resultWidth));
        if (c.id == 315) expected[offsetof(EpsCopy, taken)] = 0xA5;
        EXPECT_EQ(bytes, expected) << c.id;
        if (c.slot) PutSlot(record, c.slot, 0);
    }
}

// The host's subscriptions of a callback: (flags, order) of each.
std::vector<std::pair<std::uint16_t, std::int16_t>> HostSubscriptions(std::int32_t id) {
    std::vector<std::pair<std::uint16_t, std::int16_t>> found;
    std::uint16_t count = 0, capacity = 0, limit = 0;
    if (!GetCallbackEntry(id, &count, &capacity, &limit)) return found;
    for (std::uint16_t i = 0; i < count; ++i) {
        const CallbackSubscription* s = GetCallbackSubscription(id, i);
        if (s && s->module == 0 && s->function == &ProcedureSlotThunk) found.push_back({s->flags, s->order});
    }
    return found;
}

// A procedure stored during a message subscribes its slot's routine once,
// in the host's name at order 20; clearing it switches the subscription
// off, storing again on. Set and cleared within one message subscribes
// nothing, and a slot holding a host routine that no module changes has no
// subscription. The subscribed routine runs in the ordinary dispatch.
TEST_F(OlderInterface, ProcedureSlotsChangedDuringAMessageSubscribeTheirRoutines) {
    LoadBoth();
    SetMask("OlderFirst", 0x80);
    SetMask("OlderSecond", 0);
    using Subs = std::vector<std::pair<std::uint16_t, std::int16_t>>;
    const std::uintptr_t procedure = NotingProcedureFor(5);
    auto store = [](std::uint16_t slot, std::uintptr_t word) {
        gAnswer = [slot, word](HostCallbackRecord* r, int) { PutSlot(r, slot, word); };
        Params params;
        Send(kCallbackQueueEvent, params);
    };
    store(2590, procedure);
    EXPECT_EQ(HostSubscriptions(304), (Subs{{kSubscriptionActive, 20}}));
    gAddressWidths.clear();
    gWords.clear();
    ThunkParams fonts(304);
    DispatchModuleCallback(kTargetSubscribersOnly, 304, fonts.bytes);
    EXPECT_EQ(gWords.size(), 5u) << "the module's procedure ran through the dispatch";
    store(2590, 0);
    EXPECT_EQ(HostSubscriptions(304), (Subs{{0, 20}}));
    store(2590, procedure);
    EXPECT_EQ(HostSubscriptions(304), (Subs{{kSubscriptionActive, 20}}));

    gAnswer = [procedure](HostCallbackRecord* r, int) {
        PutSlot(r, 2594, procedure);
        PutSlot(r, 2594, 0);
    };
    Params params;
    Send(kCallbackQueueEvent, params);
    EXPECT_TRUE(HostSubscriptions(305).empty());
    EXPECT_TRUE(HostSubscriptions(327).empty()) << "the host's own routine stays unsubscribed";
    EXPECT_TRUE(HostSubscriptions(328).empty()) << "the host's own routine stays unsubscribed";
    EXPECT_NE(GetHostCallbackRecord()->WriteModuleFile, 0u);
}

// Each dispatch compares the slots with the words they held when it began:
// a slot changed outside any message is not taken for a module's change,
// and a nested dispatch does not claim a change the outer message made
// before it; the outer dispatch subscribes it when it ends.
// Run with the second module taking part (deaf to the message) and without
// it (the first module alone hears the loop's message).
void OlderInterface::CheckADispatchSubscribesOnlyWhatChangedDuringIt(bool secondTakesPart) {
    LoadBoth();
    SetMask("OlderFirst", 0x80 | 0x20000000);
    SetMask("OlderSecond", 0);
    if (!secondTakesPart) Record("OlderSecond")->order = 0;
    using Subs = std::vector<std::pair<std::uint16_t, std::int16_t>>;
    const std::uintptr_t procedure = NotingProcedureFor(5);
    Params params;
    PutSlot(GetHostCallbackRecord(), 2590, procedure);
    Send(kCallbackQueueEvent, params);
    EXPECT_TRUE(HostSubscriptions(304).empty()) << "stored outside a message";

    Subs duringNested{{99, 99}};
    gAnswer = [&duringNested, procedure](HostCallbackRecord* r, int) {
        if (r->call4 != 0x80) return;
        PutSlot(r, 2594, procedure);
        Params inner;
        DispatchModuleCallback(kTargetOlderOnly, kCallbackMenuCommand, inner.bytes);
        duringNested = HostSubscriptions(305);
    };
    Send(kCallbackQueueEvent, params);
    EXPECT_TRUE(duringNested.empty());
    EXPECT_EQ(HostSubscriptions(305), (Subs{{kSubscriptionActive, 20}}));
}

TEST_F(OlderInterface, ADispatchSubscribesOnlyWhatChangedDuringIt) { CheckADispatchSubscribesOnlyWhatChangedDuringIt(true); }
TEST_F(OlderInterface, ADispatchToALoneModuleSubscribesOnlyWhatChangedDuringIt) {
    CheckADispatchSubscribesOnlyWhatChangedDuringIt(false);
}

// A loop message that one module alone takes part in: the module sees the
// message's fields, what it leaves in the record (mask, own flag, answer)
// is taken as from any visit, and the record, current module and resource
// file are the host's again afterwards; a mask without the class calls
// nothing.
TEST_F(OlderInterface, ALoneModuleHearsALoopMessageAsInAnyVisit) {
    LoadBoth();
    Record("OlderSecond")->order = 0;  // takes no part
    SetMask("OlderFirst", 0x100);
    Params params;
    Send(kCallbackQueueEvent, params);
    EXPECT_TRUE(Notes("OlderFirst").empty()) << "0x80 is not in its mask";

    SetMask("OlderFirst", 0x80 | 0x20000000);
    HostCallbackRecord* record = GetHostCallbackRecord();
    record->call4 = 0x55;
    record->call8 = 0x66;
    record->call2 = 0x77;
    const std::int16_t module = GetCurrentModuleIndex();
    const std::int16_t resources = GetCurrentResourceFile();
    std::vector<std::uint32_t> seen;
    gAnswer = [&seen](HostCallbackRecord* r, int) {
        if (r->call4 != 0x80) return;
        seen = {r->call4, static_cast<std::uint32_t>(r->call8), r->call18, r->call19,
                static_cast<std::uint32_t>(GetCurrentModuleIndex())};
        // A message nested in this one gives the outer fields back.
        r->call12 = 0x80 | 0x20000000 | 0x400;
        Params inner;
        inner.Put16(8, 12);
        DispatchModuleCallback(kTargetOlderOnly, kCallbackMenuCommand, inner.bytes);
        seen.insert(seen.end(), {r->call4, r->call12});
        r->call12 = 0x80 | 0x200;
        r->call18 = 1;
        r->call66 = -2;
        r->call19 = 1;
    };
    EXPECT_EQ(Send(kCallbackQueueEvent, params), 0xFFFFFFFEu);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x80, 0, 0, 0, static_cast<std::uint32_t>(Slot("OlderFirst")), 0x80,
                                                 0x80 | 0x20000000 | 0x400}));
    ASSERT_EQ(Notes("OlderFirst").size(), 2u);
    EXPECT_EQ(Notes("OlderFirst")[1].messageClass, 0x20000000u) << "the nested message heard";
    EXPECT_EQ(Value(Record("OlderFirst")->messageMask), 0x280u);
    EXPECT_NE(Value(Record("OlderFirst")->flags) & kModuleOwnFlag, 0);
    EXPECT_EQ(Value(record->call4), 0x55u);
    EXPECT_EQ(Value(record->call8), 0x66u);
    EXPECT_EQ(Value(record->call2), 0x77);
    EXPECT_EQ(GetCurrentModuleIndex(), module);
    EXPECT_EQ(GetCurrentResourceFile(), resources);

    // The own flag goes out again with the next message (callback 12, class
    // 0x200, now in the mask); cleared, it leaves the module's flags.
    gAnswer = [&seen](HostCallbackRecord* r, int) {
        seen = {r->call4, r->call18};
        r->call18 = 0;
    };
    Send(kCallbackQueueEvent + 2, params);
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x200, 1}));
    EXPECT_EQ(Value(Record("OlderFirst")->flags) & kModuleOwnFlag, 0);
}

// A module that a message makes take part, later in the order index than
// the one module taking part when the dispatch began, hears that message
// too.
TEST_F(OlderInterface, AModuleMadeToTakePartDuringALoopMessageHearsItLaterInTheOrder) {
    LoadBoth();
    const std::vector<std::int16_t> order = GetModuleOrderIndex();
    const auto at = [&order](const char* name) { return std::find(order.begin(), order.end(), Slot(name)) - order.begin(); };
    const char* early = at("OlderFirst") < at("OlderSecond") ? "OlderFirst" : "OlderSecond";
    const char* late = early == std::string("OlderFirst") ? "OlderSecond" : "OlderFirst";
    SetMask(early, 0x80);
    SetMask(late, 0x80);
    Record(late)->order = 0;
    gAnswer = [late](HostCallbackRecord*, int) { Record(late)->order = kOlderInterfaceOrder; };
    Params params;
    Send(kCallbackQueueEvent, params);
    EXPECT_EQ(Notes(early).size(), 1u);
    EXPECT_EQ(Notes(late).size(), 1u) << "visited after the early module, as the order index stands";
}

// Message words and the shared value from a parameter record whose byte n
// holds n + 1: each row names the record's field (32-bit, signed 16-bit or
// byte) that a word carries.
TEST_F(OlderInterface, PlainFieldsGoOutAsMessageWords) {
    LoadBoth();
    SetMask("OlderFirst", 0xFFFFFFFF);
    SetMask("OlderSecond", 0);
    enum Kind { Word, Signed16, Byte, Native };
    struct Carried {
        int k;  // message word, 0 for the shared value
        Kind kind;
        int at;
    };
    struct Row {
        std::int32_t id;
        std::vector<Carried> carried;
    };
    const Row rows[] = {
        {7, {{1, Word, 12}, {2, Word, 44}, {4, Word, 60}, {13, Word, 36}, {16, Word, 72}}},
        {49, {{1, Word, 8}, {3, Byte, 20}, {4, Byte, 21}, {5, Word, 12}, {6, Byte, 22}}},
        {56, {{1, Signed16, 10}, {0, Signed16, 8}}},
        {60, {{1, Word, 12}, {2, Word, 8}}},
        // The item and its copy are native words, the document slots after them.
        {63, {{0, Word, 8}, {1, Native, 16}, {2, Signed16, 24}, {3, Signed16, 26}}},
        {104, {{1, Word, 16}, {2, Word, 12}, {3, Byte, 10}}},
        {137, {{1, Signed16, 8}, {2, Signed16, 10}, {0, Byte, 14}}},
        // The text box that gets the pages is a native word.
        {145, {{3, Signed16, 12}, {4, Native, 16}}},
        // Records whose item is a native word, their later fields after it:
        // the deletion's veto byte, the module frame's data, the kind
        // change's cancel byte, the press's scale and rectangle address.
        {62, {{1, Native, 8}, {0, Byte, 16}}},
        {69, {{1, Native, 8}, {2, Word, 20}}},
        {93, {{1, Native, 8}, {2, Word, 20}}},
        {143, {{1, Native, 8}, {0, Byte, 28}}},
        {158, {{1, Native, 8}, {2, Word, 16}, {3, Native, 24}}},
        {146, {{4, Signed16, 14}}},
        // The text drop's record holds the story as a 32-bit handle.
        {117, {{1, Byte, 8}, {2, Word, 12}, {3, Word, 16}, {4, Word, 20}, {5, Word, 24}}},
        // An item event: the item a native word, the later fields after it.
        {174, {{1, Native, 8}, {5, Word, 16}}},
        // Addresses in the host's records.
        {67, {{1, Native, 8}}},
        {130, {{1, Native, 8}}},
        {132, {{1, Native, 8}, {2, Native, 16}}},
        {147, {{1, Native, 8}}},
    };
    ItemRecord* owned = OwnedItem("OlderFirst");
    for (const Row& row : rows) {
        ThunkParams params(row.id);
        if (row.id == 174 || row.id == 158) std::memcpy(params.bytes + 8, &owned, sizeof owned);
        std::vector<std::uintptr_t> seen;
        gAnswer = [&seen, &row](HostCallbackRecord* r, int) {
            seen.clear();
            for (const Carried& c : row.carried) {
                std::uintptr_t v = 0;
                if (c.k == 0) v = static_cast<std::uint32_t>(*reinterpret_cast<std::int32_t*>(r->address158));
                else std::memcpy(&v, reinterpret_cast<std::uint8_t*>(r) + SlotPlace(std::uint16_t(64 + 4 * c.k)), sizeof v);
                seen.push_back(v);
            }
        };
        // The fields as they go out (an answer may come back into one).
        std::vector<std::uintptr_t> expected;
        for (const Carried& c : row.carried) {
            const int width = c.kind == Native ? int(sizeof(std::uintptr_t)) : c.kind == Word ? 4 : c.kind == Byte ? 1 : 2;
            const std::uintptr_t raw = params.Field(c.at, width);
            expected.push_back(c.kind == Signed16 ? std::uintptr_t(std::uint32_t(std::int32_t(std::int16_t(raw)))) : raw);
            if (c.k == 0 && c.kind != Word) expected.back() = std::uint32_t(expected.back());
        }
        DispatchModuleCallback(kTargetOlderOnly, row.id, params.bytes);
        EXPECT_EQ(seen, expected) << row.id;
    }
}

// Blocks and the shared value come back into the parameter record.
TEST_F(OlderInterface, BlockAndSharedValueAnswersComeBack) {
    LoadBoth();
    SetMask("OlderFirst", 0xFFFFFFFF);
    SetMask("OlderSecond", 0);
    auto word = [](HostCallbackRecord* r, int k) {
        std::uintptr_t v = 0;
        std::memcpy(&v, reinterpret_cast<std::uint8_t*>(r) + SlotPlace(std::uint16_t(64 + 4 * k)), sizeof v);
        return reinterpret_cast<std::uint8_t*>(v);
    };
    auto shared = [](HostCallbackRecord* r) { return reinterpret_cast<std::int32_t*>(r->address158); };

    // 48: two one-word blocks out and back, the shared value into p16.
    ThunkParams p48(48);
    std::uint16_t outFour = 0, outFive = 0;
    gAnswer = [&](HostCallbackRecord* r, int) {
        std::memcpy(&outFour, word(r, 4), 2);
        std::memcpy(&outFive, word(r, 5), 2);
        const std::uint16_t four = 0x4444, five = 0x5555;
        std::memcpy(word(r, 4), &four, 2);
        std::memcpy(word(r, 5), &five, 2);
        *shared(r) = 77;
    };
    const ThunkParams before48 = p48;
    DispatchModuleCallback(kTargetOlderOnly, 48, p48.bytes);
    EXPECT_EQ(outFour, before48.Field(22, 2));
    EXPECT_EQ(outFive, before48.Field(20, 2));
    EXPECT_EQ(p48.Field(22, 2), 0x4444u);
    EXPECT_EQ(p48.Field(20, 2), 0x5555u);
    EXPECT_EQ(p48.Field(16, 4), 77u);

    // 186: the answer word and the u16 at block byte 14 come back.
    ThunkParams p186(186);
    std::uint32_t outWord = 0;
    gAnswer = [&](HostCallbackRecord* r, int) {
        std::uint8_t* block = word(r, 1);
        std::memcpy(&outWord, block + 16, 4);
        const std::uint16_t answer = 3, field = 0xBEEF;
        std::memcpy(block, &answer, 2);
        std::memcpy(block + 14, &field, 2);
    };
    const ThunkParams before186 = p186;
    DispatchModuleCallback(kTargetOlderOnly, 186, p186.bytes);
    EXPECT_EQ(outWord, before186.Field(28, 4));
    EXPECT_EQ(p186.Field(8, 2), 3u);
    EXPECT_EQ(p186.Field(10, 2), 0xBEEFu);

    // 110: the report point's words go out; the taken word comes back and
    // the text field names the shared text the module wrote.
    Params p110;
    p110.Put16(8, 1);
    p110.Put16(10, 3);
    std::vector<std::uint16_t> point;
    gAnswer = [&](HostCallbackRecord* r, int) {
        std::uint16_t words[3];
        std::memcpy(words, word(r, 1), 6);
        point.assign(words, words + 3);
        const std::uint16_t taken = 1;
        std::memcpy(word(r, 1) + 4, &taken, 2);
        std::strcpy(reinterpret_cast<char*>(r->address154), "From the module");
    };
    Send(110, p110);
    EXPECT_EQ(point, (std::vector<std::uint16_t>{1, 3, 0}));
    EXPECT_EQ(p110.Get16(12), 1u);
    const char* text = nullptr;
    std::memcpy(&text, p110.bytes + 14, sizeof text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "From the module");

    // The shared value's answer goes into the field after the item's
    // native word, which stays whole: a non-zero value reads back as 1
    // (152: answered; 62: the veto; 143: cancel, whatever its low byte),
    // and the frame's answer takes the value's low byte.
    ItemRecord* owned = OwnedItem("OlderFirst");
    struct Answer {
        std::int32_t id;
        std::int32_t value;
        int at, width;
        std::uintptr_t expected;
    };
    for (const Answer& a : {Answer{152, 9, 16, 4, 1}, Answer{62, 9, 16, 1, 1}, Answer{143, 0x100, 28, 1, 1},
                            Answer{93, 0x201, 24, 2, 1}, Answer{69, 0, 24, 2, 0}}) {
        ThunkParams p(a.id);
        std::memcpy(p.bytes + 8, &owned, sizeof owned);
        gAnswer = [&](HostCallbackRecord* r, int) { *shared(r) = a.value; };
        DispatchModuleCallback(kTargetOlderOnly, a.id, p.bytes);
        EXPECT_EQ(p.Field(a.at, a.width), a.expected) << a.id;
        EXPECT_EQ(p.Field(8, sizeof owned), reinterpret_cast<std::uintptr_t>(owned)) << a.id;
    }
}

// Callback 22, operation 1: the module fills an empty handle with
// published colour ids; they come back as two-byte ids in the handle the
// parameter record names, the module's handle is freed and the shared
// value goes to p8.
TEST_F(OlderInterface, PublishedColourIdsComeBackIntoTheNamedHandle) {
    LoadBoth();
    SetMask("OlderFirst", 0x200000);
    SetMask("OlderSecond", 0);
    Handle handed = kNoHandle;
    gAnswer = [&handed](HostCallbackRecord* r, int) {
        handed = static_cast<Handle>(r->call68);
        ASSERT_EQ(GetHandleSize(handed), 0);
        ReallocateHandleData(handed, 3);
        ASSERT_EQ(GetHandleSize(handed), 3);
        const std::uint8_t ids[3] = {4, 9, 200};
        std::memcpy(DerefHandle(handed), ids, 3);
        *reinterpret_cast<std::int32_t*>(r->address158) = 3;
    };
    const Handle target = AllocateHandleClear(2);
    Params params;
    params.Put32(8, 1);
    params.Put32(16, target);
    Send(22, params);
    ASSERT_EQ(GetHandleSize(target), 6);
    std::uint16_t ids[3];
    std::memcpy(ids, DerefHandle(target), 6);
    EXPECT_EQ(ids[0], 4);
    EXPECT_EQ(ids[1], 9);
    EXPECT_EQ(ids[2], 200);
    EXPECT_EQ(params.Get32(8), 3u);
    EXPECT_EQ(GetHandleSize(handed), 0) << "the module's handle is freed";
    FreeHandle(target);
}

// Callback 22, operation 2: a list of more colours than the older layout
// numbers goes out as a block of 240 published ids, the first 240 of the
// ids the parameter record names.
TEST_F(OlderInterface, ThreeHundredColoursGoOutAsTwoHundredFortyIds) {
    LoadBoth();
    SetMask("OlderFirst", 0x200000);
    SetMask("OlderSecond", 0);
    const Handle list = GetCurrentColorList();
    std::vector<ColorId> added;
    while (CountColors(list, kWalkAll) < 300) {
        const ColorId id = AddNewColor(list);
        ASSERT_NE(id, kNoColorId);
        added.push_back(id);
    }
    std::uint16_t ids[300];
    for (int i = 0; i < 300; ++i) ids[i] = static_cast<std::uint16_t>(i % 7 == 0 ? 250 + i : i);
    std::size_t room = 0;
    std::vector<std::uint8_t> seen;
    gAnswer = [&](HostCallbackRecord* r, int) {
        const auto* block = reinterpret_cast<const std::uint8_t*>(r->call68);
        room = malloc_usable_size(const_cast<std::uint8_t*>(block));
        seen.assign(block, block + 240);
    };
    Params params;
    params.Put32(8, 2);
    params.PutAddress(16, ids);
    Send(22, params);
    for (const ColorId id : added) PurgeColor(list, id);
    ASSERT_EQ(seen.size(), 240u);
    EXPECT_GE(room, 240u);
    EXPECT_LT(room, 300u) << "a block of 240 ids, not one per colour";
    for (int i = 0; i < 240; ++i) EXPECT_EQ(seen[i], PublishColorId(static_cast<std::int16_t>(ids[i]))) << i;
    EXPECT_EQ(params.Get32(8), 2u) << "operation 2 takes nothing back";
}

std::uint32_t ModuleFontRoutine(void*, std::uint32_t) { return 0; }

// Callback 113: the module sees the font set record in its published form
// and may put its own routine there; the host's record then calls it
// through the host's routine.
TEST_F(OlderInterface, TheFontSetRecordGoesOutPublishedAndItsRoutineComesBack) {
    LoadBoth();
    SetMask("OlderFirst", 0x80000000);
    SetMask("OlderSecond", 0);
    std::size_t blockFunction = 1;
    gAnswer = [&blockFunction](HostCallbackRecord* r, int) {
        auto* published = reinterpret_cast<PublishedFontSetCallback*>(r->call68);
        blockFunction = published->function;
        published->function = reinterpret_cast<std::uintptr_t>(&ModuleFontRoutine);
    };
    FontSetCallbackRecord record{};
    DispatchModuleCallback(kTargetOlderOnly, 113, &record);
    EXPECT_EQ(blockFunction, 0u) << "no module routine kept yet";
    const auto function = reinterpret_cast<std::uintptr_t>(record.function);
    EXPECT_NE(function, 0u);
    EXPECT_NE(function, reinterpret_cast<std::uintptr_t>(&ModuleFontRoutine)) << "the host's routine stands in";
    ForgetFontCallbackRoutines();
}

// Records converted for the message: each row gives the parameter record as
// the host sends it, what the module finds and does, and what the host gets
// back.
TEST_F(OlderInterface, ConvertedRecordsGoOutAndComeBack) {
    LoadBoth();
    SetMask("OlderFirst", 0xFFFFFFFF);
    SetMask("OlderSecond", 0);
    const bool allocated = GetPrintSettingsRecord() == kNoHandle;
    if (allocated) AllocatePrintRecords();
    auto word = [](HostCallbackRecord* r, int k) {
        std::uintptr_t v = 0;
        std::memcpy(&v, reinterpret_cast<std::uint8_t*>(r) + SlotPlace(std::uint16_t(64 + 4 * k)), sizeof v);
        return v;
    };
    ModuleFileSpecRecord file{};
    file.good = 1;
    file.fileType = 0x54455854;
    std::strcpy(file.file.name, "/tmp/older-module-chapter.txt");
    char about[256];
    std::memset(about, 'x', sizeof about);  // no terminator: at most 255 go out
    struct Row {
        std::int32_t id;
        std::function<void(Params&)> prepare;
        std::function<void(HostCallbackRecord*)> module;
        std::function<void(const Params&)> check;
    };
    std::vector<std::uintptr_t> seen;
    Handle handed = kNoHandle;
    ItemRecord* owned = OwnedItem("OlderFirst");
    std::uint32_t sheetWork = 0;
    std::uint8_t sheetAnswer = 0;
    // The text filters' records, as the host holds them.
    auto put = [](Params& p, const auto& call) {
        static_assert(sizeof call <= sizeof p.bytes);
        std::memcpy(p.bytes, &call, sizeof call);
    };
    auto at26 = [](HostCallbackRecord* r, int older) { return r->parameters26 + (older - 26); };
    auto u16At = [](const std::uint8_t* at) {
        std::uint16_t v;
        std::memcpy(&v, at, 2);
        return std::uintptr_t(v);
    };
    CharAttributeSet chunk{};
    chunk.font = 0x4400;
    chunk.color = 3;
    std::int32_t insertion = 0;
    char path[] = "/tmp/older-filter-source.txt";
    Handle olderSheets = kNoHandle;
    const Row rows[] = {
        // Append's request for style sheets: the flags, type and path out;
        // the module's list of older style sheets comes back as the host's
        // paragraph and character style sheets.
        {14,
         [&](Params& p) {
             TextImportCall call{};
             call.flags = kTextFlagStyleSheetsOnly | 0x5;
             call.fileType = 0x54455854;
             call.fileReference = 7;
             call.charAttributes = &chunk;
             call.paraStyle = call.charStyle = -1;
             call.path = path;
             put(p, call);
         },
         [&](HostCallbackRecord* r) {
             seen = {r->call8, u16At(at26(r, 26)), word(r, 1), word(r, 2), word(r, 3), word(r, 4),
                     u16At(at26(r, 28))};
             // One older style sheet record and its name.
             olderSheets = AllocateHandleClear(kPublishedStyleFixedSize + 6);
             std::memcpy(DerefHandleAs<std::uint8_t>(olderSheets) + kPublishedStyleFixedSize, "Body", 5);
             const std::uintptr_t handle = olderSheets;
             std::memcpy(reinterpret_cast<std::uint8_t*>(r) + SlotPlace(std::uint16_t(64 + 8)), &handle, sizeof handle);
             *reinterpret_cast<std::int32_t*>(r->address158) = 250;
         },
         [&](const Params& p) {
             EXPECT_EQ(seen, (std::vector<std::uintptr_t>{0x54455854, 7, 1, kTextFlagStyleSheetsOnly | 0x5, 0x54455854,
                                                          reinterpret_cast<std::uintptr_t>(path), 0x4400}));
             TextImportCall call;
             std::memcpy(&call, p.bytes, sizeof call);
             EXPECT_EQ(call.count, 250);
             ASSERT_NE(call.paraStyleTable, kNoHandle);
             ASSERT_NE(call.charStyleTable, kNoHandle);
             EXPECT_EQ(GetHandleSize(call.paraStyleTable), kParaStyleRecordSize);
             EXPECT_EQ(GetHandleSize(call.charStyleTable), kCharStyleRecordSize);
             Handle tabs = kNoHandle;
             std::memcpy(&tabs, DerefHandleAs<std::uint8_t>(call.paraStyleTable) + kStyleTabList, 4);
             if (tabs != kNoHandle) FreeHandle(tabs);
             FreeHandle(call.paraStyleTable);
             FreeHandle(call.charStyleTable);
         }},
        // A read: the chunk's style in the byte 186 names, the insertion
        // offset's address whole; the style, attributes, count and offset
        // the module leaves come back into their own fields.
        {15,
         [&](Params& p) {
             TextImportCall call{};
             call.fileType = 0x54455854;
             call.fileReference = 7;
             call.paraStyle = 3;
             call.charAttributes = &chunk;
             call.insertionOffset = &insertion;
             put(p, call);
         },
         [&](HostCallbackRecord* r) {
             auto* style = reinterpret_cast<std::uint8_t*>(r->address186);
             seen = {r->call8, u16At(at26(r, 26)), word(r, 5), *style, u16At(at26(r, 28)), at26(r, 28)[12]};
             *style = 0xFE;                                   // style -2
             const std::uint16_t font = 0x4600;
             std::memcpy(at26(r, 28), &font, 2);
             *reinterpret_cast<std::int32_t*>(r->address158) = 12;
             const std::uintptr_t description = reinterpret_cast<std::uintptr_t>(path);
             std::memcpy(reinterpret_cast<std::uint8_t*>(r) + SlotPlace(std::uint16_t(64 + 4)), &description,
                         sizeof description);
         },
         [&](const Params& p) {
             EXPECT_EQ(seen, (std::vector<std::uintptr_t>{0x54455854, 7, reinterpret_cast<std::uintptr_t>(&insertion),
                                                          3, 0x4400, PublishColorId(3)}));
             TextImportCall call;
             std::memcpy(&call, p.bytes, sizeof call);
             EXPECT_EQ(call.paraStyle, -2);
             EXPECT_EQ(call.count, 12);
             EXPECT_EQ(call.insertionOffset, &insertion);
             EXPECT_EQ(call.itemDescription, static_cast<void*>(path)) << "not an anchored object: as it was";
             EXPECT_EQ(chunk.font, 0x4600) << "the attributes the module left";
             EXPECT_EQ(chunk.color, 3);
         }},
        // A written chunk: count, creator, and the anchored item only for a
        // chunk that is one; the chunk's style, at most 127.
        {20,
         [&](Params& p) {
             TextExportCall call{};
             call.fileType = 0x52544620;
             call.fileReference = 9;
             call.paraStyle = 200;
             call.creator = 0x56454E4E;
             call.count = 77;
             call.charAttributes = &chunk;
             call.anchoredItem = owned;
             chunk.specialKind = 1;
             put(p, call);
         },
         [&](HostCallbackRecord* r) {
             seen = {r->call8, u16At(at26(r, 26)), word(r, 1), word(r, 3), word(r, 4),
                     *reinterpret_cast<std::uint8_t*>(r->address186)};
         },
         [&](const Params&) {
             chunk.specialKind = 0;
             EXPECT_EQ(seen, (std::vector<std::uintptr_t>{0x52544620, 9, 77, 0x56454E4E,
                                                          reinterpret_cast<std::uintptr_t>(owned), 127}));
         }},
        {6, [](Params&) {},
         [&](HostCallbackRecord* r) { seen = {word(r, 2), Value(r->value1796)}; },
         [&](const Params&) {
             const std::int16_t language = GetInterfaceLanguageResourceFile();
             EXPECT_EQ(seen, (std::vector<std::uintptr_t>{
                                 0, std::uint16_t(language > 0 ? language : GetProgramResourceFile())}));
         }},
        {108, [&](Params& p) { p.PutAddress(8, &file); },
         [&](HostCallbackRecord* r) {
             const auto* reply = reinterpret_cast<const FileDialogReply*>(word(r, 1));
             seen = {reply->good, std::uint32_t(reply->fileType), std::string(reply->path) == file.file.name};
         },
         [&](const Params&) { EXPECT_EQ(seen, (std::vector<std::uintptr_t>{1, 0x54455854, 1})); }},
        {111, [&](Params& p) { p.PutAddress(8, about); },
         [&](HostCallbackRecord* r) {
             const char* shared = reinterpret_cast<const char*>(r->address154);
             seen = {word(r, 1), std::strlen(shared), std::uintptr_t(shared[0])};
             std::strcpy(reinterpret_cast<char*>(r->address154), "(c) the module");
         },
         [&](const Params&) {
             EXPECT_EQ(seen, (std::vector<std::uintptr_t>{0, 255, 'x'}));
             EXPECT_STREQ(about, "(c) the module");
         }},
        {172,
         [&](Params& p) {
             p.Put16(8, 2);       // dropped
             p.Put16(14, 300);    // a colour id above the published range
             p.Put16(16, 0x1234); // the point
             p.PutAddress(24, owned);
         },
         [&](HostCallbackRecord* r) {
             auto* block = reinterpret_cast<std::uint8_t*>(word(r, 1));
             std::uint16_t v[4];
             std::memcpy(v, block, 8);
             std::uint16_t point;
             std::memcpy(&point, block + 8, 2);
             seen = {v[0], v[3], point};
             const std::uint16_t answer[2] = {7, 9};
             std::memcpy(block + 2, answer, 4);
         },
         [&](const Params& p) {
             EXPECT_EQ(seen, (std::vector<std::uintptr_t>{2, PublishColorId(300), 0x1234}));
             EXPECT_EQ(p.Get16(10), 7u);
             EXPECT_EQ(p.Get16(12), 9u);
             EXPECT_EQ(p.Get16(14), 300u) << "the host's colour id stays";
         }},
        // Duplicate: the item a native word, then the count and handled
        // byte (the shared value) and the offsets; the handled byte the
        // module sets comes back and the item's address stays whole.
        {136,
         [&](Params& p) {
             p.PutAddress(8, owned);
             p.Put16(16, 3);
             p.Put32(20, 0x120000);
         },
         [&](HostCallbackRecord* r) {
             auto* shared = reinterpret_cast<std::uint32_t*>(r->address158);
             seen = {word(r, 1), *shared, word(r, 2)};
             *shared = 3 | (1u << 16);
         },
         [&](const Params& p) {
             EXPECT_EQ(seen, (std::vector<std::uintptr_t>{reinterpret_cast<std::uintptr_t>(owned), 3, 0x120000}));
             EXPECT_EQ(p.bytes[18], 1) << "handled";
             ItemRecord* item = nullptr;
             std::memcpy(&item, p.bytes + 8, sizeof item);
             EXPECT_EQ(item, owned);
         }},
        // Master comparison: the master and copy whole, the module's result
        // into the record's result field; the copy's address stays.
        {148,
         [&](Params& p) {
             p.PutAddress(8, owned);
             p.PutAddress(16, about);
             p.Put16(24, 0xFFFF);
         },
         [&](HostCallbackRecord* r) {
             seen = {word(r, 1), word(r, 2), word(r, 3)};
             const std::uintptr_t equal = 1;
             std::memcpy(reinterpret_cast<std::uint8_t*>(r) + SlotPlace(std::uint16_t(64 + 12)), &equal, sizeof equal);
         },
         [&](const Params& p) {
             EXPECT_EQ(seen, (std::vector<std::uintptr_t>{reinterpret_cast<std::uintptr_t>(owned),
                                                          reinterpret_cast<std::uintptr_t>(about), 0xFFFFFFFF}));
             EXPECT_EQ(p.Get16(24), 1u);
             char* copy = nullptr;
             std::memcpy(&copy, p.bytes + 16, sizeof copy);
             EXPECT_EQ(copy, about);
         }},
        // Deletion notice: the flag bytes and the item whole in the block,
        // the module's answer back.
        {141,
         [&](Params& p) {
             p.bytes[10] = 1;
             p.bytes[11] = 1;
             p.PutAddress(16, owned);
         },
         [&](HostCallbackRecord* r) {
             auto* block = reinterpret_cast<std::uint8_t*>(word(r, 1));
             std::uintptr_t item = 0;
             std::memcpy(&item, block + 4, sizeof item);
             seen = {block[2], block[3], item};
             const std::uint16_t answer = 1;
             std::memcpy(block, &answer, 2);
         },
         [&](const Params& p) {
             EXPECT_EQ(seen, (std::vector<std::uintptr_t>{1, 1, reinterpret_cast<std::uintptr_t>(owned)}));
             EXPECT_EQ(p.Get16(8), 1u);
         }},
        // Sheet list: the work word's address whole, the answer byte the
        // record names out as the shared value and back.
        {41,
         [&](Params& p) {
             p.PutAddress(8, &sheetWork);
             p.PutAddress(16, &sheetAnswer);
         },
         [&](HostCallbackRecord* r) {
             auto* shared = reinterpret_cast<std::uint32_t*>(r->address158);
             seen = {word(r, 1), *shared};
             *shared = 1;
         },
         [&](const Params& p) {
             EXPECT_EQ(seen, (std::vector<std::uintptr_t>{reinterpret_cast<std::uintptr_t>(&sheetWork), 0}));
             EXPECT_EQ(sheetAnswer, 1) << "the module supplies the sheets";
             std::uintptr_t work = 0;
             std::memcpy(&work, p.bytes + 8, sizeof work);
             EXPECT_EQ(work, reinterpret_cast<std::uintptr_t>(&sheetWork));
         }},
        {173, [&](Params& p) { p.PutAddress(8, owned); },
         [&](HostCallbackRecord* r) {
             handed = static_cast<Handle>(word(r, 2));
             seen = {word(r, 1), std::uintptr_t(GetHandleSize(handed))};
         },
         [&](const Params&) {
             EXPECT_EQ(seen, (std::vector<std::uintptr_t>{reinterpret_cast<std::uintptr_t>(owned), 0}));
             EXPECT_EQ(GetHandleSize(handed), 0) << "the handle is freed after the message";
         }},
        {192,
         [](Params&) {
             PrintSettings()->blockFlags = 0x11;
             PrintSettings()->jobFlags = 0x6;
         },
         [&](HostCallbackRecord* r) { seen = {word(r, 1), word(r, 2), word(r, 3), word(r, 4)}; },
         [&](const Params&) {
             EXPECT_EQ(seen, (std::vector<std::uintptr_t>{4, 1, 1, reinterpret_cast<std::uintptr_t>(PrintSettings())}));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        Params params;
        row.prepare(params);
        seen.clear();
        gAnswer = [&row](HostCallbackRecord* r, int) { row.module(r); };
        Send(row.id, params);
        row.check(params);
    }
    std::memset(PrintSettings(), 0, sizeof(PrintSettingsRecord));
    if (allocated) FreePrintRecords();
}

// A chunk without a paragraph style (-1) goes out as the signed byte -1
// behind offset 186, not as the largest published style; a read the
// module leaves alone keeps -1 (the reader would otherwise give the
// paragraph style 127).
TEST_F(OlderInterface, AChunkWithoutAStyleKeepsMinusOne) {
    LoadBoth();
    SetMask("OlderFirst", 0xFFFFFFFF);
    SetMask("OlderSecond", 0);
    std::int32_t insertion = 0;
    for (const std::int32_t id : {15, 20}) {
        SCOPED_TRACE(id);
        Params params;
        if (id == 15) {
            TextImportCall call{};
            call.paraStyle = -1;
            call.insertionOffset = &insertion;
            std::memcpy(params.bytes, &call, sizeof call);
        } else {
            TextExportCall call{};
            call.paraStyle = -1;
            std::memcpy(params.bytes, &call, sizeof call);
        }
        int seen = -1;
        gAnswer = [&seen](HostCallbackRecord* r, int) { seen = *reinterpret_cast<std::uint8_t*>(r->address186); };
        Send(id, params);
        EXPECT_EQ(seen, 0xFF);
        if (id == 15) {
            TextImportCall call;
            std::memcpy(&call, params.bytes, sizeof call);
            EXPECT_EQ(call.paraStyle, -1);
        }
    }
}

// The record carries the current paragraph style (at most 127) behind
// offset 186, the ruler font at 2962 and the text drawing state at 2984 in
// its published form (the transform's kind widened to 32 bits); after the
// message the host takes back what a module changed, and only that: an
// unchanged style byte leaves a style above 127 as it was, an unchanged
// block leaves a drawing state the host set meanwhile alone.
TEST_F(OlderInterface, TheHostTakesBackTheStateAModuleChanged) {
    LoadBoth();
    SetMask("OlderFirst", 0xFFFFFFFF);
    SetMask("OlderSecond", 0);
    const CurrentFormats saved = CurrentTextFormats;
    const std::uint16_t savedRuler = GetHostRulerFont();
    struct Case {
        const char* what;
        std::uint16_t style;  // the host's current paragraph style
        bool change;          // the module sets style 6, ruler font 9, kind 5 and byte 36 to 9
        std::uintptr_t seenStyle;
        std::uint16_t style_after, ruler_after;
        std::int16_t kind_after;
        std::uint8_t flag_after;
    };
    const Case cases[] = {
        {"changed", 4, true, 4, 6, 9, 5, 9},
        {"unchanged", kNoStyleSheet, false, 127, kNoStyleSheet, 9, 7, 1},
    };
    SetHostRulerFont(3);
    std::vector<std::uintptr_t> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CurrentTextFormats.paragraph.styleSheet = c.style;
        TextDrawingStateBlock& state = OlderTextDrawingState();
        state = {};
        state.transform.kind = -2;
        state.transform.tx = 0x00030000;
        state.first = 0x11223344;
        state.flag = 1;
        gAnswer = [&](HostCallbackRecord* r, int) {
            auto* style = reinterpret_cast<std::uint8_t*>(r->address186);
            auto* block = reinterpret_cast<std::uint8_t*>(r->value2984);
            std::int32_t kind = 0, tx = 0, first = 0;
            std::memcpy(&kind, block, 4);
            std::memcpy(&tx, block + 20, 4);
            std::memcpy(&first, block + 28, 4);
            seen = {*style, r->value2962, std::uintptr_t(std::uint32_t(kind)), std::uintptr_t(std::uint32_t(tx)),
                    std::uintptr_t(std::uint32_t(first)), block[36]};
            if (!c.change) {
                OlderTextDrawingState().transform.kind = 7;  // the host's own drawing meanwhile
                return;
            }
            *style = 6;
            r->value2962 = 9;
            const std::int32_t changed = 5;
            std::memcpy(block, &changed, 4);
            block[36] = 9;
        };
        Params params;
        Send(36, params);
        EXPECT_EQ(seen, (std::vector<std::uintptr_t>{c.seenStyle, c.change ? 3u : 9u, 0xFFFFFFFEu, 0x00030000u,
                                                     0x11223344u, 1u}));
        EXPECT_EQ(CurrentTextFormats.paragraph.styleSheet, c.style_after);
        EXPECT_EQ(GetHostRulerFont(), c.ruler_after);
        EXPECT_EQ(Value(state.transform.kind), c.kind_after);
        EXPECT_EQ(state.flag, c.flag_after);
        EXPECT_EQ(Value(state.transform.tx), 0x00030000);
        EXPECT_EQ(state.first, 0x11223344);
    }
    OlderTextDrawingState() = {};
    CurrentTextFormats = saved;
    SetHostRulerFont(savedRuler);
}

// Callback 323's procedure gets the host's item record, slot and code field
// whole and the character attributes of the format state published in a
// buffer of its own; what it changes there comes back into the format
// state, and an unchanged buffer leaves the fields the published layout
// lacks alone.
std::uintptr_t gTrapWords[4];
bool gTrapRecolours = false;
std::uintptr_t TrapProcedure(std::uintptr_t item, std::uintptr_t slot, std::uintptr_t code, std::uintptr_t attributes) {
    gTrapWords[0] = item, gTrapWords[1] = slot, gTrapWords[2] = code, gTrapWords[3] = attributes;
    if (gTrapRecolours && attributes) reinterpret_cast<std::uint8_t*>(attributes)[12] = 7;
    return 0x00C0FFEE;
}

TEST_F(OlderInterface, TheTrapRoutineLendsPublishedCharacterAttributes) {
    LoadBoth();
    HostCallbackRecord* record = GetHostCallbackRecord();
    PutSlot(record, 1844, reinterpret_cast<std::uintptr_t>(&TrapProcedure));
    std::uint8_t itemBytes = 0;
    std::uint16_t code = 6;
    CurrentFormats formats{};
    CharAttributeSet& attributes = formats.character.attributes;
    attributes.font = 0x4400;
    attributes.color = 250;  // published as 1
    attributes.wordH = 0x7777;
    for (const bool recolours : {false, true}) {
        SCOPED_TRACE(recolours);
        gTrapRecolours = recolours;
        ItemTrapCallbackRecord trap{};
        trap.callbackId = 323;
        trap.item = reinterpret_cast<ItemRecord*>(&itemBytes);
        trap.slot = 5;
        trap.code = &code;
        trap.format = &formats;
        ProcedureSlotThunk(&trap);
        EXPECT_EQ(gTrapWords[0], reinterpret_cast<std::uintptr_t>(&itemBytes));
        EXPECT_EQ(gTrapWords[1], 5u);
        EXPECT_EQ(gTrapWords[2], reinterpret_cast<std::uintptr_t>(&code));
        EXPECT_NE(gTrapWords[3], reinterpret_cast<std::uintptr_t>(&formats)) << "a published copy, not the host's";
        EXPECT_EQ(Value(trap.result), 0x00C0FFEEu);
        EXPECT_EQ(Value(attributes.font), 0x4400);
        if (recolours) {
            EXPECT_EQ(Value(attributes.color), 7u);
            EXPECT_EQ(Value(attributes.wordH), 0u) << "the published layout has no word H";
            EXPECT_EQ(Value(attributes.script), 3u) << "derived from the font id";
        } else {
            EXPECT_EQ(Value(attributes.color), 250u);
            EXPECT_EQ(Value(attributes.wordH), 0x7777u);
        }
    }
    gTrapRecolours = false;
    PutSlot(record, 1844, 0);
}

// After callback 303, called or not, the published block the record names
// at 2984 comes back into the text drawing state: the transform (its kind
// from the low 16 bits), the two values and the byte.
std::uintptr_t TurnsTheTextBlock(std::uintptr_t, std::uintptr_t, std::uintptr_t) {
    auto* block = reinterpret_cast<std::uint8_t*>(GetHostCallbackRecord()->value2984);
    const std::int32_t kind = 0x00020004, c = -0x10000;
    std::memcpy(block, &kind, 4);
    std::memcpy(block + 12, &c, 4);
    block[36] = 2;
    return 0;
}

std::uintptr_t TurnsNothing(std::uintptr_t, std::uintptr_t) { return 0; }

TEST_F(OlderInterface, TheTextBoxRoutineTakesBackTheDrawingStateBlock) {
    LoadBoth();
    HostCallbackRecord* record = GetHostCallbackRecord();
    ASSERT_NE(record->value2984, 0u);
    auto* block = reinterpret_cast<std::uint8_t*>(record->value2984);
    struct Case {
        std::uintptr_t procedure;
        std::int16_t kind;
        Fixed c;
        std::uint8_t flag;
    };
    const Case cases[] = {
        {0, 3, 0x50000, 1},  // no procedure: the block as it stands
        {reinterpret_cast<std::uintptr_t>(&TurnsTheTextBlock), 4, -0x10000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        OlderTextDrawingState() = {};
        std::memset(block, 0, kPublishedTextDrawingStateSize);
        const std::int32_t kind = 3, valueC = 0x50000, second = -9;
        std::memcpy(block, &kind, 4);
        std::memcpy(block + 12, &valueC, 4);
        std::memcpy(block + 32, &second, 4);
        block[36] = 1;
        PutSlot(record, 3228, c.procedure);
        ThunkParams lines(303);
        EXPECT_EQ(ProcedureSlotThunk(lines.bytes), 0u);
        const TextDrawingStateBlock state = OlderTextDrawingState();
        EXPECT_EQ(Value(state.transform.kind), c.kind);
        EXPECT_EQ(Value(state.transform.c), c.c);
        EXPECT_EQ(state.second, -9);
        EXPECT_EQ(state.flag, c.flag);
    }
    // The block as the routine took it is no change: another routine that
    // takes back the state leaves the drawing state the host set since.
    OlderTextDrawingState().flag = 5;
    using SetFlag = std::uint32_t(std::uint32_t);
    As<SetFlag>(2540)(1);
    PutSlot(record, 2890, reinterpret_cast<std::uintptr_t>(&TurnsNothing));
    ThunkParams drawn(97);
    ProcedureSlotThunk(drawn.bytes);
    EXPECT_EQ(OlderTextDrawingState().flag, 5);
    As<SetFlag>(2540)(0);
    PutSlot(record, 2890, 0);
    OlderTextDrawingState() = {};
    PutSlot(record, 3228, 0);
}

// Events of items of module-defined kinds reach the module that owns the
// item the event concerns (or that registered the tool it names); events
// of other items, or of items no loaded module owns, reach nobody; the
// events that name neither keep their target.
TEST_F(OlderInterface, ItemEventsGoToTheItemsOwner) {
    LoadBoth();
    SetMask("OlderFirst", 0xFFFFFFFF);
    SetMask("OlderSecond", 0xFFFFFFFF);
    ItemRecord* first = OwnedItem("OlderFirst");
    ItemRecord* second = OwnedItem("OlderSecond");
    ItemRecord* orphan = OwnedItem(nullptr);
    ItemRecord* plain = AllocItemRecord(kItemTextBox, true);
    ASSERT_NE(plain, nullptr);
    plain->kind = kItemTextBox;
    items.push_back(plain);
    const std::int16_t current = GetCurrentModuleIndex();
    SetCurrentModuleIndex(Slot("OlderSecond"));
    const std::uint32_t tool = RegisterPluginItemType(0x54455354, 0, 0, 0);
    SetCurrentModuleIndex(current);
    ASSERT_NE(tool, 0u);
    ItemRecord* const savedCurrent = CurrentItem;
    CurrentItem = first;

    enum Heard { Nobody, First, Second, Both };
    struct Row {
        std::int32_t id;
        int at;  // where the item goes in the record; 0 for a 32-bit value at 8
        ItemRecord* item;
        std::uint32_t value;
        Heard heard;
    };
    const Row rows[] = {
        {154, 8, second, 0, Second},
        {154, 8, first, 0, First},
        {154, 8, orphan, 0, Nobody},
        {154, 8, plain, 0, Nobody},
        {150, 8, nullptr, 0, Nobody},
        {161, 0, nullptr, 0xFFFFFFFF, Both},  // no item named: the target stands
        {161, 0, nullptr, 3, First},          // the current item's owner
        {162, 0, nullptr, 3, First},
        {163, 0, nullptr, 0, First},          // whatever the first parameter
        {169, 8, second, 0, Second},          // the Modify dialog's close, code 19
        {165, 0, nullptr, 0, Both},
        {167, 0, nullptr, tool, Second},      // the tool's registering module
        {170, 0, nullptr, 13, Both},          // a tool nobody registered
        {171, 8, first, 0, First},
        {172, 24, second, 0, Second},
        {172, 24, plain, 0, Nobody},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.id << " " << row.value << " heard " << row.heard);
        for (const char* name : {"OlderFirst", "OlderSecond"}) *static_cast<std::int32_t*>(Export(name, "older_count")) = 0;
        Params params;
        if (row.at) params.PutAddress(row.at, row.item);
        else params.Put32(8, row.value);
        std::uintptr_t firstSeen = 0;
        gAnswer = [&firstSeen](HostCallbackRecord* r, int) { firstSeen = r->call68; };
        Send(row.id, params, kTargetEveryone);
        const bool heardFirst = !Notes("OlderFirst").empty(), heardSecond = !Notes("OlderSecond").empty();
        EXPECT_EQ(heardFirst, row.heard == First || row.heard == Both);
        EXPECT_EQ(heardSecond, row.heard == Second || row.heard == Both);
        if (row.id == 154 && row.heard != Nobody)
            EXPECT_EQ(firstSeen, reinterpret_cast<std::uintptr_t>(row.item)) << "the item's address whole";
    }
    CurrentItem = savedCurrent;
    ForgetPluginTools();
}

}  // namespace

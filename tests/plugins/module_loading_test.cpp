// Loading the modules of the two modules folders beside the program: each
// module's status after start-up, the start-up callbacks in their order, the
// kill list, duplicates, damaged files, and a disabled module that is only
// described. The test program lives in a folder of its own; a lock keeps
// the tests that run side by side out of each other's modules folders.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "callbacks/host_api_table.h"
#include "colour/colour_models.h"
#include "model/item_list.h"
#include "module_folders.h"
#include "platform/resource_manager.h"
#include "plugins/host_callback_record.h"
#include "plugins/kill_list.h"
#include "plugins/module_table.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "ui/alert_answers.h"
#include "ui/program_languages.h"

namespace fs = std::filesystem;

namespace {

// Packed record fields are compared by value: a reference to one may be misaligned.
template <typename T>
T Value(T v) {
    return v;
}

std::vector<std::string> gAlerts;
std::int16_t RecordAlert(const AlertQuestion& question) {
    gAlerts.emplace_back(question.text ? question.text : "");
    return 1;
}

using module_folders::Heard;
using module_folders::Record;
using module_folders::Slot;

class ModuleLoading : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folders.locked());
        program = folders.program;
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-modules-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        config = pattern;
        setenv("XDG_CONFIG_HOME", pattern, 1);
        gAlerts.clear();
        previousHook = SetAlertAnswerHook(RecordAlert);
    }
    void TearDown() override {
        ShutDownModules();
        SetAlertAnswerHook(previousHook);
        fs::remove_all(config);
    }
    fs::path Put(const std::string& name, int folder = 1, const std::string& as = "") {
        return folders.Put(name, folder, as);
    }
    std::int16_t Load() {
        const Handle list = ListModuleFiles();
        const std::int16_t count = LoadModules(list, false);
        FreeHandle(list);
        return count;
    }
    static std::string Creator(std::int16_t slot) {
        const std::uint32_t code = GetModuleCreator(slot);
        return std::string(reinterpret_cast<const char*>(&code), 4);
    }
    module_folders::Folders folders;
    std::string program, config;
    AlertAnswerHook previousHook = nullptr;
};

TEST_F(ModuleLoading, EachModuleGetsTheStatusOfItsFirstFailure) {
    for (const char* name : {"Alpha", "WrongInterface", "DataFifteen", "DataFourteen", "Release48", "Release41",
                             "FailsActivation", "FailsHooks", "FailsSetup", "NoEntry", "KilledPreview", "KilledExport",
                             "NewerSeparation", "ListedColour", "NoIdentity", "Older"})
        Put(name);
    std::ofstream(GetModulesFolder(1) + "/NotAModule.VNT") << "plain text, not a module";
    EXPECT_EQ(Load(), 18);

    struct Case {
        const char* name;
        std::uint16_t status;
        bool running;  // order not 0
        std::uintptr_t detail;
    };
    const Case cases[] = {
        {"Alpha", 0, true, 0},
        {"WrongInterface", kStatusInterfaceVersion, true, 0},  // told 0 by the registration
        {"DataFifteen", kStatusDataVersion, true, 0},
        {"DataFourteen", 0, true, 0},
        {"Release48", kStatusLibraryVersion, true, 0},
        {"Release41", 0, true, 0},
        {"FailsActivation", kStatusActivationFailed, false, 5},
        {"FailsHooks", kStatusHooksFailed, false, 6},
        {"FailsSetup", kStatusSetupFailed, false, 7},
        {"NoEntry", kStatusNoEntryPoint, false, 0},
        {"NoIdentity", 0, false, 0},
        {"NotAModule", kStatusNotAModule, false, 0},
        {"KilledPreview", kStatusObsolete, true, 3},  // every version: entry 3 of the program's list
        {"KilledExport", kStatusObsolete, true, 4},   // the first three characters, version 2 of 3
        {"NewerSeparation", 0, true, 0},              // version 2, above the highest obsolete 1
        {"ListedColour", kStatusObsolete, true, 5},   // listed but may still run
    };
    for (const Case& c : cases) {
        const ModuleRecord* record = Record(c.name);
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(Value(record->status), c.status) << c.name;
        EXPECT_EQ(Value(record->order) != 0, c.running) << c.name;
        if (c.detail) {
            EXPECT_EQ(Value(record->statusDetail), c.detail) << c.name;
        }
    }
    // A module that never names itself is unloaded after activation; one
    // whose identity was refused was told so and keeps its status.
    EXPECT_EQ(Value(Record("NoIdentity")->order), 0);
    EXPECT_EQ(Value(Record("NoIdentity")->status), 0);
    EXPECT_TRUE(Value(Record("ListedColour")->flags) & kModuleMayRunListed);
    EXPECT_EQ(Creator(Slot("Alpha")), "TAL1");
    EXPECT_EQ(Creator(Slot("NotAModule")), "____");
    EXPECT_EQ(Value(Record("Alpha")->kind), kModuleKindCurrent);
    EXPECT_EQ(Value(Record("Alpha")->order), kCurrentInterfaceOrder);
    EXPECT_EQ(Value(Record("Older")->kind), kModuleKindOlder);
    EXPECT_EQ(Value(Record("Older")->order), kOlderInterfaceOrder);
    EXPECT_TRUE(IsOlderInterfaceModuleLoaded());
    EXPECT_EQ(Value(GetModuleRecord(0)->order), kHostOrder);
    EXPECT_EQ(Creator(0), "VPVT");
    EXPECT_TRUE(gAlerts.empty()) << "loading shows nothing for a current-interface module";
}

TEST_F(ModuleLoading, AWorkingModuleIsActivatedHookedAndSetUpInThatOrder) {
    Put("Alpha");
    Put("Beta");
    EXPECT_EQ(Load(), 3);
    const auto heard = Heard("Alpha");
    ASSERT_GE(heard.size(), 5u);
    EXPECT_EQ(heard[0], std::make_pair(kCallbackActivate, int(Slot("Alpha"))));
    EXPECT_EQ(heard[1].first, kCallbackAddHooks);
    EXPECT_EQ(heard[2].first, kCallbackSetup);
    EXPECT_EQ(heard[3].first, kCallbackDisabledCommands);
    EXPECT_EQ(heard[4].first, kCallbackMenus);
    EXPECT_NE(Value(Record("Alpha")->flags) & kModuleEnabled, 0);
    EXPECT_EQ(Value(Record("Alpha")->flags) & kModuleEnabledNextStart, kModuleEnabledNextStart);
    EXPECT_STREQ(Record("Alpha")->name, "Alpha Tools") << "the file description names it";
    EXPECT_EQ(FindModuleByCreator(0x314C4154), Slot("Alpha"));
    const std::vector<std::int16_t> byName = GetModuleNameIndex();
    ASSERT_EQ(byName.size(), 3u);
    EXPECT_EQ(byName[0], 0);
    EXPECT_EQ(byName[1], Slot("Alpha"));
    EXPECT_EQ(byName[2], Slot("Beta"));
    std::uint16_t count = 0, limit = 0;
    ASSERT_TRUE(GetCallbackEntry(kCallbackPrintJobEnd, &count, nullptr, &limit));
    EXPECT_EQ(limit, 1) << "the print job's end has one listener at most";

    // Quitting tells every module, first and second phase.
    void* keep = sys::LoadLibraryModule(GetModulePath(Slot("Alpha")));
    const auto* log = static_cast<const std::int32_t*>(sys::FindModuleEntryPoint(keep, "test_module_log"));
    ShutDownModules();
    ASSERT_NE(log, nullptr);
    const int n = log[0];
    ASSERT_GE(n, 2);
    EXPECT_EQ(log[1 + 2 * (n - 2)], kCallbackQuitFirst);
    EXPECT_EQ(log[1 + 2 * (n - 1)], kCallbackQuitSecond);
    sys::FreeLibraryModule(keep);
}

TEST_F(ModuleLoading, AModuleResolvesItsHostFunctionsWhileItStarts) {
    Put("HostFunctions");
    ASSERT_EQ(Load(), 2);
    void* keep = sys::LoadLibraryModule(GetModulePath(Slot("HostFunctions")));
    const auto* words = static_cast<const std::uintptr_t*>(sys::FindModuleEntryPoint(keep, "test_module_functions"));
    const auto* unresolved = static_cast<const std::int32_t*>(sys::FindModuleEntryPoint(keep, "test_module_unresolved"));
    ASSERT_NE(words, nullptr);
    ASSERT_NE(unresolved, nullptr);
    // Of 128, 922, 923, 2915, 2916 and 157, the last two name nothing.
    EXPECT_EQ(unresolved[0], 2) << "the registered list";
    EXPECT_EQ(unresolved[1], 2) << "the module's own words";
    const auto notImplemented = reinterpret_cast<std::uintptr_t>(&NotImplementedHostFunction);
    EXPECT_EQ(words[0], 0x4D4F4455u) << "word 0 is the module's own";
    EXPECT_EQ(words[1], reinterpret_cast<std::uintptr_t>(&FindAnchorOwnerBox));
    EXPECT_EQ(words[2], words[3]);
    EXPECT_NE(words[2], notImplemented);
    EXPECT_NE(words[4], notImplemented);
    EXPECT_EQ(words[5], notImplemented);
    EXPECT_EQ(words[6], notImplemented);
    sys::FreeLibraryModule(keep);
}

TEST_F(ModuleLoading, EachModuleIsActivatedWithTheHostsOwnEnvironment) {
    Put("EnvFirst");
    Put("EnvSecond");
    EXPECT_EQ(Load(), 3);
    std::vector<int> seen;
    for (const char* name : {"EnvFirst", "EnvSecond"})
        for (const auto& [id, detail] : Heard(name))
            if (id == 9000) seen.push_back(detail);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0], 0x5A5A5A5A);
    EXPECT_EQ(seen[1], seen[0]) << "what the first module changed is undone for the second";
}

TEST_F(ModuleLoading, ADisabledModuleIsDescribedButNeverRun) {
    Put("Alpha", 2);
    Put("Older", 2);
    Put("Beta");
    EXPECT_EQ(Load(), 4);
    const ModuleRecord* disabled = Record("Alpha");
    ASSERT_NE(disabled, nullptr);
    EXPECT_EQ(Value(disabled->instance), nullptr) << "its code is never loaded";
    EXPECT_EQ(Value(disabled->flags) & (kModuleEnabled | kModuleEnabledNextStart), 0);
    EXPECT_EQ(Creator(Slot("Alpha")), "TAL1") << "its information resource is read";
    EXPECT_STREQ(disabled->name, "Alpha Tools");
    EXPECT_EQ(Value(disabled->order), 0);
    EXPECT_EQ(Value(disabled->kind), kModuleKindCurrent) << "the interface is read from the file's entry points";
    EXPECT_EQ(Value(Record("Older")->kind), kModuleKindOlder);
    EXPECT_EQ(Value(Record("Older")->instance), nullptr);
    EXPECT_NE(Value(Record("Beta")->instance), nullptr);
    MenuCommandRecord command{};
    EXPECT_EQ(CallModuleByCreator(0x314C4154, kCallbackMenuCommand, &command), kPluginNoSuchCreator)
        << "no loaded module has its creator code";
    EXPECT_EQ(CallModuleByCreator(0x32454254, kCallbackMenuCommand, &command), 0u);
    EXPECT_EQ(Heard("Beta").back().first, kCallbackMenuCommand) << "the loaded one is called";
}

TEST_F(ModuleLoading, TheDisabledCommandsCarryTheSettingAndTheFlagClearsTheSet) {
    Put("Alpha");
    EXPECT_EQ(Load(), 2);
    bool sawSetting = false;
    for (const auto& [id, detail] : Heard("Alpha"))
        if (id == kCallbackDisabledCommands) sawSetting = detail == GetInterfaceLanguage();
    EXPECT_TRUE(sawSetting) << "the setting is the host's current value";
    const std::uint32_t* untouched = GetModuleCommandCell();
    EXPECT_EQ(untouched[0], 0u);
    ShutDownModules();

    Put("RaisesFlag");
    EXPECT_EQ(Load(), 3);
    const std::uint32_t* cell = GetModuleCommandCell();
    EXPECT_EQ(cell[0], 1u);
    std::uint32_t kept[4] = {};
    for (int bit : {7, 10, 12, 17, 21, 43, 49, 72, 73}) kept[bit / 32] |= 1u << (bit % 32);
    kept[3] |= 0xFFFFFFF0u;  // bits 100 to 127 are not the flag's
    for (int word = 0; word < 4; ++word) EXPECT_EQ(cell[1 + word], kept[word]) << "word " << word;
}

TEST_F(ModuleLoading, AFileUnreadableBeforeLoadingIsOpenedAgainAfterIt) {
    // The module puts its spoiled resource bytes back when it is loaded.
    const fs::path file = Put("SelfRepair");
    sys::ModuleResourceTable table;
    ASSERT_EQ(sys::ReadModuleResources(file.string(), table), sys::ModuleError::kNone);
    std::vector<char> bytes(fs::file_size(file));
    std::ifstream(file, std::ios::binary).read(bytes.data(), std::streamsize(bytes.size()));
    {
        std::ofstream repair(file.string() + ".repair", std::ios::binary);
        const std::uint64_t offset = table.sectionFileOffset;
        repair.write(reinterpret_cast<const char*>(&offset), sizeof offset);
        repair.write(bytes.data() + offset, 64);
    }
    for (std::uint32_t i = 0; i < 64; ++i) bytes[table.sectionFileOffset + i] = char(0xFF);
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));

    EXPECT_EQ(Load(), 2);
    const ModuleRecord* record = Record("SelfRepair");
    ASSERT_NE(record, nullptr);
    EXPECT_NE(Value(record->resourceFile), GetProgramResourceFile()) << "its own file serves its resources";
    std::vector<std::uint8_t> info;
    ASSERT_TRUE(ReadModuleInfo(static_cast<std::int16_t>(Value(record->resourceFile)), &info));
    EXPECT_EQ(ModuleInfoText(info, kModuleInfoName), "Self Repair");
}

TEST_F(ModuleLoading, ANameInBothFoldersLoadsOnceAndTheProgramFolderAloneIsRefused) {
    Put("Alpha", 0);
    Put("Alpha", 1);
    Put("Beta", 0);
    EXPECT_EQ(Load(), 3);
    int alphas = 0;
    for (std::int16_t i = 1; i < GetModuleCount(); ++i) alphas += fs::path(GetModulePath(i)).filename() == "Alpha.VNT";
    EXPECT_EQ(alphas, 1);
    EXPECT_EQ(fs::path(GetModulePath(Slot("Alpha"))).parent_path().filename(), "Vennmod");
    EXPECT_EQ(Value(Record("Alpha")->status), 0);
    EXPECT_EQ(Value(Record("Beta")->status), kStatusOutsideModulesFolder);
    EXPECT_EQ(Value(Record("Beta")->instance), nullptr);
    EXPECT_TRUE(fs::is_directory(program + "/Vennmod Disabled")) << "both folders are made";
}

TEST_F(ModuleLoading, TheSecondModuleOfACreatorKeepsAConflictRecord) {
    Put("DuplicateOne");
    Put("DuplicateTwo");
    Put("DuplicateSame");
    EXPECT_EQ(Load(), 4);
    EXPECT_EQ(Value(Record("DuplicateOne")->status), 0);
    EXPECT_EQ(Value(Record("DuplicateTwo")->status), kStatusIdConflict);
    EXPECT_EQ(Value(Record("DuplicateSame")->status), kStatusDuplicate) << "the same display name as the first";
    for (const char* name : {"DuplicateTwo", "DuplicateSame"}) {
        const auto* conflict = reinterpret_cast<const ModuleConflictRecord*>(Record(name)->statusDetail);
        ASSERT_NE(conflict, nullptr) << name;
        EXPECT_EQ(Value(conflict->creator), 0x50554454u) << name;
        EXPECT_EQ(Value(conflict->otherSlot), Slot("DuplicateOne")) << name;
        EXPECT_EQ(Value(conflict->order), kCurrentInterfaceOrder) << name;
        EXPECT_EQ(Value(conflict->flags), 0x85) << name;
        EXPECT_NE(Value(conflict->activation), nullptr) << name;
    }
}

TEST_F(ModuleLoading, DamagedFilesGetAStatusAndTheOthersLoad) {
    Put("Alpha");
    // A module cut short, and one whose resource section is overwritten.
    const fs::path cut = Put("Beta", 1, "Cut");
    fs::resize_file(cut, 600);
    const fs::path broken = Put("Beta", 1, "Broken");
    {
        std::vector<char> bytes(fs::file_size(broken));
        std::ifstream(broken, std::ios::binary).read(bytes.data(), std::streamsize(bytes.size()));
        sys::ModuleResourceTable table;
        ASSERT_EQ(sys::ReadModuleResources(broken.string(), table), sys::ModuleError::kNone);
        for (std::uint32_t i = 0; i < 64; ++i) bytes[table.sectionFileOffset + i] = char(0xFF);
        std::ofstream(broken, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    Put("ShortInfo");
    EXPECT_EQ(Load(), 5);
    EXPECT_EQ(Value(Record("Alpha")->status), 0);
    EXPECT_EQ(Value(Record("Cut")->status), kStatusNotAModule);
    EXPECT_EQ(Value(Record("Broken")->resourceFile), GetProgramResourceFile()) << "its own resources cannot be read";
    EXPECT_EQ(Value(Record("Broken")->status), 0) << "the code loads and names itself";
    EXPECT_EQ(Creator(Slot("Broken")), "TBE2");
    EXPECT_EQ(Creator(Slot("ShortInfo")), "TSHI") << "its own registration names it";
    std::vector<std::uint8_t> info;
    EXPECT_FALSE(ReadModuleInfo(static_cast<std::int16_t>(Value(Record("ShortInfo")->resourceFile)), &info))
        << "a short information resource is not read";
}

TEST_F(ModuleLoading, AnIdentityFromTheInformationResource) {
    Put("FromResource");
    EXPECT_EQ(Load(), 2);
    EXPECT_EQ(Value(Record("FromResource")->status), 0);
    EXPECT_EQ(Creator(Slot("FromResource")), "TFRS");
    EXPECT_EQ(Value(Record("FromResource")->identityState), 2u);
    EXPECT_NE(Value(Record("FromResource")->flags) & kModuleIdentityFromResource, 0);
    std::vector<std::uint8_t> info;
    ASSERT_TRUE(ReadModuleInfo(static_cast<std::int16_t>(Value(Record("FromResource")->resourceFile)), &info));
    EXPECT_EQ(ModuleInfoText(info, kModuleInfoName), "From Resource");

    std::uint8_t record[kModuleInfoRecordSize];
    ASSERT_EQ(GetModuleInfo(Slot("FromResource"), record), 0u);
    std::uint32_t value = 0;
    std::memcpy(&value, record, 4);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(record[12], 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(record + 28), "About From Resource");
    EXPECT_STREQ(reinterpret_cast<const char*>(record + 92), "More about From Resource");
    EXPECT_STREQ(reinterpret_cast<const char*>(record + 156), "From Resource");
    EXPECT_EQ(GetModuleInfo(0, record), kPluginLimitBelowCount) << "the host has no information resource";
}

TEST_F(ModuleLoading, AnOlderInterfaceModuleBringsTheHostCallbackRecord) {
    Put("Alpha");
    EXPECT_EQ(Load(), 2);
    EXPECT_EQ(GetHostCallbackRecord(), nullptr) << "no older module, no record";
    ShutDownModules();
    Put("Older");
    EXPECT_EQ(Load(), 3);
    HostCallbackRecord* record = GetHostCallbackRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Value(record->interfaceVersion), 14);
    EXPECT_EQ(IsCallbackSubscribed(11), -1) << "the older module may answer through the bridge";
    EXPECT_EQ(IsCallbackSubscribed(300), 0) << "not above the older interface's ids";
    // A slot whose operation is not built marks the module that called it.
    SetCurrentModuleIndex(Slot("Older"));
    std::uintptr_t routine = 0;
    std::memcpy(&routine, reinterpret_cast<const std::uint8_t*>(record) + offsetof(HostCallbackRecord, GetItemFormatSummary),
                sizeof routine);
    EXPECT_EQ(reinterpret_cast<std::uint32_t (*)()>(routine)(), 0u);
    EXPECT_EQ(Value(Record("Older")->status), kStatusInvalidFunction);
    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    ShutDownModules();
    EXPECT_EQ(GetHostCallbackRecord(), nullptr);
}

// The host hears one of its own ids and, inside, sends a module a callback:
// the module is current while it is called, the host again afterwards.
std::vector<std::int16_t> gCurrentSeen;
std::uint32_t NoteCurrent(ModuleRecord*, std::uint16_t, void*, std::uint32_t answer) {
    gCurrentSeen.push_back(GetCurrentModuleIndex());
    return answer;
}
std::uint32_t SendsToAlpha(void*) {
    gCurrentSeen.push_back(GetCurrentModuleIndex());
    MenuCommandRecord record{};
    DispatchModuleCallback(Slot("Alpha"), kCallbackMenuCommand, &record, nullptr, NoteCurrent);
    gCurrentSeen.push_back(GetCurrentModuleIndex());
    return 0;
}

TEST_F(ModuleLoading, ANestedDispatchToAModuleGivesTheCallerItsModuleBack) {
    Put("Alpha");
    Put("Beta");
    EXPECT_EQ(Load(), 3);
    SetCurrentModuleIndex(0);
    ASSERT_EQ(RegisterCallback(200, SendsToAlpha, kSubscriptionActive, 0, nullptr), 0u);
    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    gCurrentSeen.clear();
    DispatchModuleCallback(kTargetEveryone, 200, nullptr);
    EXPECT_EQ(gCurrentSeen, (std::vector<std::int16_t>{0, Slot("Alpha"), 0}));
    EXPECT_EQ(GetCurrentModuleIndex(), static_cast<std::int16_t>(kNoModule));
    EXPECT_EQ(Heard("Alpha").back().first, kCallbackMenuCommand);
}

// Until the older-interface bridge exists, the test stands in for it: it
// gives each older module its first message during hook installation, with
// the module current and its resource file in use, as the bridge would.
std::uint32_t FirstMessageToOlderModules(std::int16_t, std::int32_t id, void*, std::uint32_t answer) {
    if (id != kCallbackAddHooks) return answer;
    using Entry = std::int32_t (*)(void*, std::int32_t, std::int32_t);
    for (std::int16_t slot = 1; slot < GetModuleCount(); ++slot) {
        const ModuleRecord* module = GetModuleRecord(slot);
        if (module->kind != kModuleKindOlder || module->order == 0 || !module->entryPoint) continue;
        const std::int16_t resources = GetCurrentResourceFile();
        SetCurrentModuleIndex(slot);
        SetCurrentResourceFile(static_cast<std::int16_t>(module->resourceFile));
        reinterpret_cast<Entry>(module->entryPoint)(GetHostCallbackRecord(), 0, 0);
        SetCurrentResourceFile(resources);
        SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
    }
    return answer;
}

TEST_F(ModuleLoading, ObsoleteOlderModulesAreToldOfOnce) {
    Put("Older");
    Put("OlderPreview");
    Put("OlderMonitor");
    SetOlderInterfaceBridge(FirstMessageToOlderModules);
    EXPECT_EQ(Load(), 4);
    SetOlderInterfaceBridge(nullptr);
    EXPECT_EQ(Value(Record("Older")->status), 0);
    EXPECT_EQ(Creator(Slot("Older")), "TOLD") << "named through the host callback record";
    EXPECT_NE(Value(Record("Older")->flags) & kModuleIdentityRegistered, 0);
    EXPECT_EQ(Value(Record("Older")->kind), kModuleKindOlder);
    EXPECT_EQ(Value(Record("OlderPreview")->status), kStatusObsolete);
    EXPECT_EQ(Value(Record("OlderPreview")->statusDetail), 3u);
    EXPECT_EQ(Value(Record("OlderMonitor")->status), kStatusObsolete);
    EXPECT_EQ(Value(Record("OlderMonitor")->statusDetail), 8u);
    ASSERT_EQ(gAlerts.size(), 1u) << "one message for all of them";
    EXPECT_EQ(gAlerts[0], GetIndexedString(kModuleStatusList, kOlderModulesObsoleteText));
}

TEST_F(ModuleLoading, AModuleLimitsTheIdsOfItsOwnBlockUnlessHostSwitchZeroIsSet) {
    Put("Alpha");
    EXPECT_EQ(Load(), 2);
    SetCurrentModuleIndex(Slot("Alpha"));
    EXPECT_EQ(SetCallbackLimit(200, 3), kPluginIdOutsideBlock) << "a host id";
    std::uint32_t first = 0;
    ASSERT_EQ(AllocateCallbackIds(2, &first), 0u);
    EXPECT_EQ(SetCallbackLimit(static_cast<std::int32_t>(first + 1), 3), 0u) << "an id of its block";
    GetHostOptionRecord()->switches[0] = 1;
    EXPECT_EQ(SetCallbackLimit(200, 3), 0u) << "the switch lets it limit any id";
    SetCurrentModuleIndex(static_cast<std::int16_t>(kNoModule));
}

// At setup the host subscribes its own handlers, and each colour model that
// a program handler serves answers on an id of its own, until the host goes.
TEST_F(ModuleLoading, TheHostSubscribesItsOwnHandlersAtSetup) {
    ASSERT_EQ(InitColorModelRegistry(), 1);
    Put("Alpha");
    EXPECT_EQ(Load(), 2);
    const std::pair<std::int32_t, std::int16_t> own[] = {{kCallbackActivate, 900}, {kCallbackSetup, 900}, {327, 100},
                                                         {328, 100}, {46, 900}, {47, 900}, {55, 900}, {56, 900},
                                                         {340, 200}};
    for (const auto& [id, order] : own) {
        const CallbackSubscription* host = nullptr;
        for (std::uint16_t i = 0; const CallbackSubscription* s = GetCallbackSubscription(id, i); ++i)
            if (s->module == 0) host = s;
        ASSERT_NE(host, nullptr) << id;
        EXPECT_EQ(host->order, order) << id;
    }
    std::uint32_t callback[8] = {};
    ASSERT_EQ(GetColorModelCallback(MakeFourCharCode("ZCMK"), callback), 1);
    ASSERT_GE(callback[0], 392u) << "an id the host allocated";
    const CallbackSubscription* model = GetCallbackSubscription(static_cast<std::int32_t>(callback[0]), 0);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->module, 0);
    EXPECT_EQ(model->order, 200);
    EXPECT_EQ(GetModelComponentCount(MakeFourCharCode("ZCMK")), 4) << "answered through the callback";
    ShutDownModules();
    ASSERT_EQ(GetColorModelCallback(MakeFourCharCode("ZCMK"), callback), 1);
    EXPECT_EQ(callback[0], 0u);
    EXPECT_EQ(GetModelComponentCount(MakeFourCharCode("ZCMK")), 4) << "its handler is called directly again";
}

TEST_F(ModuleLoading, WithoutModulesTheHostStandsAlone) {
    EXPECT_EQ(Load(), 1);
    EXPECT_FALSE(IsOlderInterfaceModuleLoaded());
    EXPECT_EQ(IsCallbackSubscribed(kCallbackActivate), 1) << "the host's own activation handler";
    EXPECT_EQ(IsCallbackSubscribed(kCallbackQueueEvent), 0);
}

}  // namespace

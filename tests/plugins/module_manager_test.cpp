// The start-up step of the module manager over real modules in the two
// folders: the set applied, files moved by hand, new modules, what is shown
// and when, modules switched off at once, the hand-over of a conflict, the
// moves at quit and the working data released.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "callbacks/callback_registry.h"
#include "module_folders.h"
#include "platform/resource_manager.h"
#include "plugins/module_manager.h"
#include "plugins/module_sets.h"
#include "plugins/module_table.h"
#include "shell/preferences_file.h"
#include "system/module/module.h"
#include "tests/program_resources.h"
#include "ui/alert_answers.h"
#include "ui/application_preferences.h"

namespace fs = std::filesystem;

namespace {

template <typename T>
T Value(T v) {
    return v;
}

using module_folders::Heard;
using module_folders::Record;
using module_folders::Slot;

// What the dialogs saw when they were asked to run.
int gManagerRuns = 0;
int gErrorRuns = 0;
bool gErrorAsksManager = false;
std::vector<std::string> gNewWhenShown;
std::function<void()> gInManager;

void RunManager(ModuleActivationRecord*) {
    ++gManagerRuns;
    for (ModuleRecord* module : ModulesInDisplayOrder())
        if (Value(module->flags) & kModuleNew) {
            const char* name = module->name;  // a packed field: copied before use
            gNewWhenShown.emplace_back(name);
        }
    if (gInManager) gInManager();
}
bool RunLoadErrors() {
    ++gErrorRuns;
    return gErrorAsksManager;
}
std::int16_t AnswerAlert(const AlertQuestion&) { return 1; }

class ModuleManager : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folders.locked());
        ASSERT_TRUE(test_resources::OpenProgramResourcesOnce());
        char pattern[] = "/tmp/vennar-manager-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        config = pattern;
        setenv("XDG_CONFIG_HOME", pattern, 1);
        std::uint8_t isNew = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        savedPreferences = GetApplicationPreferencesHandle();
        preferences = AllocateHandleClear(sizeof(ApplicationPreferences));
        SetApplicationPreferencesHandle(preferences);
        gManagerRuns = gErrorRuns = 0;
        gErrorAsksManager = false;
        gNewWhenShown.clear();
        gInManager = nullptr;
        SetModuleManagerDialogHooks({RunManager, RunLoadErrors});
        previousAlert = SetAlertAnswerHook(AnswerAlert);
    }
    void TearDown() override {
        ShutDownModules();
        ClosePreferencesFile(false);
        SetApplicationPreferencesHandle(savedPreferences);
        FreeHandle(preferences);
        SetAlertAnswerHook(previousAlert);
        InstallModuleManagerDialogs();
        fs::remove_all(config);
    }
    std::int16_t Load(bool space = false) {
        const Handle list = ListModuleFiles();
        const std::int16_t count = LoadModules(list, space);
        FreeHandle(list);
        return count;
    }
    static void SetOptions(std::uint16_t set, std::uint16_t options) {
        ApplicationPreferences* preferences = GetApplicationPreferences();
        ASSERT_NE(preferences, nullptr);
        preferences->moduleManager[0] = set;
        preferences->moduleManager[1] = options;
    }
    static std::uint16_t StoredSet() { return GetApplicationPreferences()->moduleManager[0]; }
    static bool Wished(const char* name) { return (Value(Record(name)->flags) & kModuleEnabledNextStart) != 0; }
    fs::path InFolder(const char* name, int folder) const {
        return fs::path(folders.program) / (folder == 1 ? "Vennmod" : "Vennmod Disabled") / (std::string(name) + ".VNT");
    }
    static bool HeardId(const char* name, int id) {
        for (const auto& heard : Heard(name))
            if (heard.first == id) return true;
        return false;
    }
    module_folders::Folders folders;
    std::string config;
    AlertAnswerHook previousAlert = nullptr;
    Handle savedPreferences = kNoHandle, preferences = kNoHandle;
};

TEST_F(ModuleManager, TheFirstStartStoresEveryModuleInSetZeroAndShowsNothing) {
    folders.Put("Alpha");
    folders.Put("Beta", 2);
    ASSERT_EQ(Load(), 3);
    EXPECT_EQ(gManagerRuns + gErrorRuns, 0);
    EXPECT_EQ(GetManagerPreferences(), nullptr) << "the working data is released when nothing is shown";
    EXPECT_FALSE(SetsLoaded());
    EXPECT_FALSE(ManagerStringsLoaded());
    ASSERT_EQ(LoadSets(), 0u);
    ASSERT_EQ(CountSets(), 1);
    const ModuleSet* set = GetSet(0);
    EXPECT_EQ(set->name, "");
    std::vector<SetModuleEntry> entries;
    ASSERT_TRUE(ReadSetEntries(set->block, set->count, &entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Alpha Tools");
    EXPECT_EQ(entries[0].flags, kSetEntryEnabled);
    EXPECT_EQ(entries[0].fileName, "Alpha.VNT");
    EXPECT_EQ(entries[1].name, "Beta Tools");
    EXPECT_EQ(entries[1].flags, kSetEntryDisabled);
    DisposeSets();
    // The disabled one was switched off at once: no setup, its file closed.
    EXPECT_FALSE(HeardId("Beta", kCallbackSetup));
    EXPECT_EQ(Value(Record("Beta")->order), 0);
    EXPECT_EQ(Value(Record("Beta")->resourceFile), kNoResourceFile);
    EXPECT_TRUE(HeardId("Alpha", kCallbackSetup));
}

// A named set that disables Beta, then the user moves Beta's file by hand.
TEST_F(ModuleManager, AFileMovedByHandWinsOverTheSetAndMakesNoSetCurrent) {
    folders.Put("Alpha");
    folders.Put("Beta", 2);
    ASSERT_EQ(Load(), 3);
    ASSERT_EQ(LoadSets(), 0u);
    std::int16_t named = kNewSet;
    StoreModulesInSet(ModulesInDisplayOrder(), "Office", &named, true);
    ASSERT_EQ(named, 1);
    SaveSets();
    DisposeSets();
    ShutDownModules();
    fs::rename(InFolder("Beta", 2), InFolder("Beta", 1));

    for (const std::uint16_t options : {0, int(kManagerShowOnFolderChange)}) {
        SCOPED_TRACE(options);
        SetOptions(1, options);
        gManagerRuns = 0;
        ASSERT_EQ(Load(), 3);
        EXPECT_TRUE(Wished("Beta")) << "the folder decides";
        EXPECT_NE(Value(Record("Beta")->order), 0);
        EXPECT_EQ(StoredSet(), 0) << "No Set";
        EXPECT_EQ(gManagerRuns, options ? 1 : 0);
        ShutDownModules();
        EXPECT_TRUE(fs::exists(InFolder("Beta", 1)));
    }
}

TEST_F(ModuleManager, AModuleTheSetDoesNotNameIsNewAndOpensTheManagerOnFolderChanges) {
    folders.Put("Alpha");
    ASSERT_EQ(Load(), 2);
    ShutDownModules();
    folders.Put("Beta");
    SetOptions(0, kManagerShowOnFolderChange);
    ASSERT_EQ(Load(), 3);
    EXPECT_EQ(gManagerRuns, 1);
    EXPECT_EQ(gNewWhenShown, std::vector<std::string>{"Beta Tools"});
    ShutDownModules();
    // Now stored: not new any more.
    gManagerRuns = 0;
    ASSERT_EQ(Load(), 3);
    EXPECT_EQ(gManagerRuns, 0);
}

TEST_F(ModuleManager, WhatStartUpShows) {
    struct Case {
        const char* name;
        bool space;
        std::uint16_t options;
        bool failing;  // a module that fails its activation
        bool asksManager;
        int errors, managers;
    };
    const Case cases[] = {
        {"nothing asked", false, 0, true, false, 0, 0},
        {"the space bar", true, 0, false, false, 0, 1},
        {"always", false, kManagerShowAlways | kManagerShowOnLoadError, true, false, 0, 1},
        {"errors, ignored", false, kManagerShowOnLoadError, true, false, 1, 0},
        {"errors, then the manager", false, kManagerShowOnLoadError, true, true, 1, 1},
        {"errors asked, none met", false, kManagerShowOnLoadError, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folders.Clear();
        folders.Put("Alpha");
        if (c.failing) folders.Put("FailsActivation");
        SetOptions(0, c.options);
        gManagerRuns = gErrorRuns = 0;
        gErrorAsksManager = c.asksManager;
        Load(c.space);
        EXPECT_EQ(gErrorRuns, c.errors);
        EXPECT_EQ(gManagerRuns, c.managers);
        EXPECT_EQ(GetManagerPreferences(), nullptr);
        ShutDownModules();
    }
}

TEST_F(ModuleManager, DisablingAtStartUpCutsTheModuleOffAtOnceAndTheQuitMovesIt) {
    folders.Put("Alpha");
    folders.Put("Beta");
    gInManager = [] {
        ModuleRecord* beta = Record("Beta");
        beta->flags = static_cast<std::uint16_t>(Value(beta->flags) & ~kModuleEnabledNextStart);
    };
    ASSERT_EQ(Load(true), 3);
    ASSERT_EQ(gManagerRuns, 1);
    EXPECT_EQ(Value(Record("Beta")->order), 0);
    EXPECT_EQ(Value(Record("Beta")->resourceFile), kNoResourceFile);
    EXPECT_FALSE(HeardId("Beta", kCallbackSetup)) << "it hears nothing after the manager";
    EXPECT_TRUE(HeardId("Alpha", kCallbackSetup));
    EXPECT_EQ(ShutDownModules(), 0);
    EXPECT_FALSE(fs::exists(InFolder("Beta", 1)));
    EXPECT_TRUE(fs::exists(InFolder("Beta", 2)));
    EXPECT_TRUE(fs::exists(InFolder("Alpha", 1)));
}

// Beta waits in the disabled folder; enabling it in the start-up manager
// does not run it now: quit moves the file and the next start runs it.
TEST_F(ModuleManager, EnablingADisabledModuleAtStartUpRunsItFromTheNextStart) {
    folders.Put("Alpha");
    folders.Put("Beta", 2);
    gInManager = [] {
        ModuleRecord* beta = Record("Beta");
        beta->flags = static_cast<std::uint16_t>(Value(beta->flags) | kModuleEnabledNextStart);
    };
    ASSERT_EQ(Load(true), 3);
    ASSERT_EQ(gManagerRuns, 1);
    EXPECT_EQ(Value(Record("Beta")->instance), nullptr) << "its code was never loaded";
    EXPECT_EQ(Value(Record("Beta")->order), 0);
    EXPECT_EQ(ShutDownModules(), 0);
    EXPECT_TRUE(fs::exists(InFolder("Beta", 1)));
    gInManager = nullptr;
    ASSERT_EQ(Load(), 3);
    EXPECT_TRUE(HeardId("Beta", kCallbackActivate));
    EXPECT_TRUE(HeardId("Beta", kCallbackSetup));
}

TEST_F(ModuleManager, TheMenuCommandOnlyRecordsTheWishAndAFileOfTheSameNameStays) {
    folders.Put("Alpha");
    folders.Put("Beta");
    ASSERT_EQ(Load(), 3);
    gInManager = [] {
        for (const char* name : {"Alpha", "Beta"}) {
            ModuleRecord* module = Record(name);
            module->flags = static_cast<std::uint16_t>(Value(module->flags) & ~kModuleEnabledNextStart);
        }
    };
    EXPECT_EQ(InitializeModules(true, nullptr), 0);
    EXPECT_EQ(gManagerRuns, 1);
    EXPECT_NE(Value(Record("Beta")->order), 0) << "disabling later takes effect at the next start";
    // Another Alpha already waits in the disabled folder: the move refuses.
    fs::create_directories(InFolder("Alpha", 2).parent_path());
    std::ofstream(InFolder("Alpha", 2)) << "another file";
    EXPECT_EQ(ShutDownModules(), -48);
    EXPECT_TRUE(fs::exists(InFolder("Alpha", 1)));
    EXPECT_EQ(fs::file_size(InFolder("Alpha", 2)), 12u) << "the file there is untouched";
    EXPECT_TRUE(fs::exists(InFolder("Beta", 2)));
}

TEST_F(ModuleManager, AModuleTakingCallback138ShowsItsOwnManagerAndTheDataIsReleased) {
    folders.Put("Alpha");
    folders.Put("OwnManager");
    ASSERT_EQ(Load(), 3);
    EXPECT_EQ(InitializeModules(true, nullptr), 0);
    EXPECT_EQ(gManagerRuns, 0) << "the built-in dialog is not opened";
    EXPECT_TRUE(HeardId("OwnManager", kCallbackShowManager));
    EXPECT_EQ(GetManagerPreferences(), nullptr);
    EXPECT_FALSE(SetsLoaded());
    EXPECT_FALSE(MissingModuleListExists());
    EXPECT_FALSE(ManagerStringsLoaded());
}

// DuplicateTwo's code conflicts with DuplicateOne's; when the user disables
// DuplicateOne at start-up, DuplicateTwo runs and the conflict passes over.
TEST_F(ModuleManager, TheConflictPassesToTheModuleTheUserDisabled) {
    folders.Put("DuplicateOne");
    folders.Put("DuplicateTwo");
    gInManager = [] {
        ModuleRecord* one = Record("DuplicateOne");
        one->flags = static_cast<std::uint16_t>(Value(one->flags) & ~kModuleEnabledNextStart);
        EXPECT_EQ(Value(Record("DuplicateTwo")->status), kStatusIdConflict);
    };
    ASSERT_EQ(Load(true), 3);
    const ModuleRecord* one = Record("DuplicateOne");
    const ModuleRecord* two = Record("DuplicateTwo");
    EXPECT_EQ(Value(two->status), 0);
    EXPECT_EQ(Value(one->status), kStatusIdConflict);
    const auto* conflict = reinterpret_cast<const ModuleConflictRecord*>(Value(one->statusDetail));
    ASSERT_NE(conflict, nullptr);
    EXPECT_EQ(Value(conflict->zero), 1) << "handed over";
    EXPECT_EQ(Value(conflict->otherSlot), std::uint16_t(Slot("DuplicateTwo")));
    EXPECT_EQ(GetModuleCreator(Slot("DuplicateOne")), 0u);
    EXPECT_EQ(GetModuleCreator(Slot("DuplicateTwo")), 0x50554454u);
    int activations = 0;
    for (const auto& heard : Heard("DuplicateTwo")) activations += heard.first == kCallbackActivate;
    EXPECT_EQ(activations, 2) << "activated again, now as the holder of the code";
    EXPECT_TRUE(HeardId("DuplicateTwo", kCallbackSetup));
}

}  // namespace

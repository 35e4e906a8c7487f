// The Vennmods Manager on the headless display over real modules: the set
// pop-up following the wishes, "No Set " and the rows of missing modules,
// Shift writing into the named set, new modules, a module outside the
// folders, what OK stores and what Cancel puts back; and the load-error
// dialog's text for one and for several modules.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../model/dialog_driver.h"
#include "callbacks/callback_registry.h"
#include "module_folders.h"
#include "plugins/module_manager.h"
#include "plugins/module_sets.h"
#include "plugins/module_status.h"
#include "plugins/module_table.h"
#include "shell/preferences_file.h"
#include "system/display/surface.h"
#include "system/window/input.h"
#include "ui/application_preferences.h"
#include "ui/cell_list.h"
#include "ui/control_handlers.h"
#include "ui/framework.h"
#include "ui/list_control.h"

namespace fs = std::filesystem;

namespace {

template <typename T>
T Value(T v) {
    return v;
}

using module_folders::Record;

constexpr std::int32_t kSetPopup = 4, kModuleList = 7, kEnableHeader = 10, kEnablePopup = 20;

// Works on the manager window from inside a step.
struct InManager {
    InManager() { PushCurrentWindow(GetModuleManagerWindow()); }
    ~InManager() { PopCurrentWindow(); }
};

std::int32_t Rows(std::int32_t list) {
    std::int32_t count = 0;
    GetListRowCount(list, &count);
    return count;
}
std::string RowText(std::int32_t list, std::int32_t row, std::int32_t column = -1) {
    char text[kListCellTextSize] = {};
    if (column < 0) GetListRowText(list, row, sizeof text, text, nullptr);
    else GetListCellText(list, row, column, text);
    return text;
}
std::int16_t ShownSet() {
    std::int32_t row = -1, value = -1;
    GetListSelection(kSetPopup, &row);
    GetListRowValue(kSetPopup, row, &value);
    return static_cast<std::int16_t>(value);
}
std::int32_t RowOf(const std::string& name) {
    for (std::int32_t row = 0; row < Rows(kModuleList); ++row)
        if (RowText(kModuleList, row, 1) == name) return row;
    return -1;
}
void ClickEnable(const std::string& name) {
    ListCellClick click{RowOf(name), 0};
    ASSERT_GE(click.row, 0) << name;
    std::int32_t result = 0;
    NotifyItemHit(kModuleList, kHitCellClick, reinterpret_cast<std::intptr_t>(&click), &result);
}
// The kinds of the Enable column's cells of a row.
std::vector<FourCharCode> EnableCells(std::int32_t row) {
    CellList cells = kNoHandle;
    std::vector<FourCharCode> kinds;
    if (GetListColumnCellList(kModuleList, row, 0, &cells) != 0 || cells == kNoHandle) return kinds;
    std::int32_t count = 0;
    GetCellCount(cells, &count);
    for (std::int32_t i = 0; i < count; ++i) {
        FourCharCode kind = 0;
        GetCellKind(cells, i, &kind);
        kinds.push_back(kind);
    }
    return kinds;
}
bool Wished(const char* name) { return (Value(Record(name)->flags) & kModuleEnabledNextStart) != 0; }

class ManagerDialog : public DialogDriverTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(folders.locked());
        DialogDriverTest::SetUp();
        char pattern[] = "/tmp/vennar-manager-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        config = pattern;
        setenv("XDG_CONFIG_HOME", pattern, 1);
        ASSERT_EQ(InitWindowDataTable(), 0u);
        ASSERT_EQ(StartDialogFramework(), 0u);
        ASSERT_EQ(InitCellLists(), 0u);
        std::uint8_t isNew = 0;
        ASSERT_EQ(OpenPreferencesFile(&isNew), 0);
        ASSERT_NE(GetApplicationPreferences(), nullptr);
        InstallModuleManagerDialogs();
        Options(0, 0);
    }
    void TearDown() override {
        sys::InjectKey(sys::kKeyShift, false);
        ShutDownModules();
        ClosePreferencesFile(false);
        StopDialogFramework();
        DisposeWindowDataTable();
        DialogDriverTest::TearDown();
        fs::remove_all(config);
    }
    static void Options(std::uint16_t set, std::uint16_t options) {
        GetApplicationPreferences()->moduleManager[0] = set;
        GetApplicationPreferences()->moduleManager[1] = options;
    }
    std::int16_t Load() {
        const Handle list = ListModuleFiles();
        const std::int16_t count = LoadModules(list, false);
        FreeHandle(list);
        return count;
    }
    void Open(std::vector<std::function<void(sys::WindowHandle)>> steps) {
        gSteps = std::move(steps);
        gNextStep = 0;
        ASSERT_EQ(InitializeModules(true, nullptr), 0);
        EXPECT_EQ(gNextStep, gSteps.size());
        EXPECT_EQ(GetModuleManagerWindow(), 0u);
        EXPECT_EQ(GetManagerPreferences(), nullptr) << "the dialog releases the working data";
    }
    void Screenshot(sys::WindowHandle dialog, const char* name) {
        const fs::path folder = fs::path(VENNAR_TEST_OUTPUT_DIR) / "module_manager";
        fs::create_directories(folder);
        sys::UpdateWindow(dialog);
        EXPECT_TRUE(sys::SaveWindowAsPng(dialog, (folder / name).string()));
    }
    module_folders::Folders folders;
    std::string config;
};

TEST_F(ManagerDialog, ThePopupFollowsTheWishesAndOkStoresTheSetShown) {
    folders.Put("Alpha");
    folders.Put("Beta");
    ASSERT_EQ(Load(), 3);
    Open({[&](sys::WindowHandle dialog) {
        InManager in;
        EXPECT_EQ(sys::GetWindowText(dialog), "Vennmods Manager");
        ASSERT_EQ(Rows(kModuleList), 2);
        EXPECT_EQ(RowText(kModuleList, 0, 1), "Alpha Tools");
        EXPECT_EQ(ShownSet(), kNoSet);
        EXPECT_EQ(RowText(kSetPopup, 0), "No Set ");
        EXPECT_EQ(RowText(kSetPopup, 1), "All Vennmods Enabled");
        ClickEnable("Alpha Tools");
        EXPECT_FALSE(Wished("Alpha"));
        EXPECT_EQ(ShownSet(), kNoSet);
        ClickEnable("Beta Tools");
        EXPECT_EQ(ShownSet(), kAllDisabledSet) << "the last enabled module disabled";
        EXPECT_NE(RowText(kSetPopup, 0), "No Set ") << "the No Set row goes";
        // Both selected, then "Yes" from the Enable header's menu.
        SelectListRowRange(kModuleList, 0, 2, true);
        std::int32_t result = 0;
        NotifyItemHit(kEnablePopup, kHitPopupMenuChoice, 0, &result);
        EXPECT_TRUE(Wished("Alpha") && Wished("Beta"));
        EXPECT_EQ(ShownSet(), kAllEnabledSet);
        Screenshot(dialog, "all_enabled.png");
        PressOk(dialog);
    }});
    EXPECT_EQ(GetApplicationPreferences()->moduleManager[0], kAllEnabledSet);
}

// Deleting a set below the one shown: OK stores the index the next load
// gives that set, since the load closes the gap the deleted set leaves.
TEST_F(ManagerDialog, OkAfterDeletingALowerSetStoresTheIndexOfTheNextLoad) {
    folders.Put("Alpha");
    ASSERT_EQ(Load(), 2);
    Open({[&](sys::WindowHandle dialog) {
        InManager in;
        for (const char* name : {"One", "Two", "Three"}) {
            std::int16_t set = kNewSet;
            StoreModulesInSet(ModulesInDisplayOrder(), name, &set, true);
        }
        std::int32_t result = 0;
        SendDialogEvent(GetModuleManagerWindow(), kSetChosen, 0, 1, 0, &result);
        ASSERT_EQ(ShownSet(), 1);
        PressButton(dialog, 9);
        EXPECT_EQ(ShownSet(), kNoSet) << "Delete shows No Set";
        EXPECT_TRUE(IsSetDeleted(1));
        SendDialogEvent(GetModuleManagerWindow(), kSetChosen, 0, 3, 0, &result);
        ASSERT_EQ(ShownSet(), 3);
        PressOk(dialog);
    }});
    EXPECT_EQ(GetApplicationPreferences()->moduleManager[0], 2);
    ASSERT_EQ(LoadSets(), 0u);
    std::string name;
    EXPECT_TRUE(GetSetName(2, &name));
    EXPECT_EQ(name, "Three");
    EXPECT_EQ(CountSets(), 3);
    DisposeSets();
}

TEST_F(ManagerDialog, ChangingANamedSetShowsNoSetUnlessShiftIsHeld) {
    folders.Put("Alpha");
    folders.Put("Beta");
    ASSERT_EQ(Load(), 3);
    // A named set: Alpha on, Beta off, and a module that is not installed.
    gSteps = {[&](sys::WindowHandle dialog) {
        InManager in;
        ClickEnable("Beta Tools");
        std::int16_t office = kNewSet;
        StoreModulesInSet(ModulesInDisplayOrder(), "Office", &office, true);
        ModuleSet* set = GetSet(office);
        static const char kGone[] = "ABCD\x01\0\0\0Gone Tools\0\0Co\0\0\0\0_END_VTSETSTRINGS_";
        const std::string entry(kGone, sizeof kGone);
        set->block.insert(set->block.end(), entry.begin(), entry.end());
        set->count++;
        std::int32_t result = 0;
        SendDialogEvent(GetModuleManagerWindow(), kSetAdded, 0, office, 0, &result);
        EXPECT_EQ(ShownSet(), office);
        EXPECT_EQ(RowText(kModuleList, RowOf("Gone Tools"), 2), "Not Found");
        PressOk(dialog);
    }};
    ASSERT_EQ(InitializeModules(true, nullptr), 0);
    ASSERT_EQ(GetApplicationPreferences()->moduleManager[0], 1);

    for (const bool shift : {true, false}) {
        SCOPED_TRACE(shift ? "with Shift" : "without Shift");
        Open({[&](sys::WindowHandle dialog) {
            InManager in;
            EXPECT_EQ(ShownSet(), 1);
            EXPECT_GE(RowOf("Gone Tools"), 0);
            sys::InjectKey(sys::kKeyShift, shift);
            ClickEnable("Alpha Tools");
            sys::InjectKey(sys::kKeyShift, false);
            if (shift) {
                EXPECT_EQ(ShownSet(), 1) << "the named set itself changes";
                std::vector<SetModuleEntry> entries;
                ASSERT_TRUE(ReadSetEntries(GetSet(1)->block, GetSet(1)->count, &entries));
                ASSERT_EQ(entries.size(), 3u);
                EXPECT_EQ(entries[0].flags, kSetEntryDisabled) << "Alpha";
                EXPECT_EQ(entries[1].name, "Beta Tools");
                PressButton(dialog, sys::kIdCancel);
            } else {
                EXPECT_EQ(ShownSet(), kNoSet);
                EXPECT_EQ(RowText(kSetPopup, 0), "No Set ");
                EXPECT_EQ(RowOf("Gone Tools"), -1) << "the missing module's row goes";
                Screenshot(dialog, "no_set.png");
                PressButton(dialog, sys::kIdCancel);
            }
        }});
        EXPECT_TRUE(Wished("Alpha")) << "Cancel puts the wish back";
    }
}

TEST_F(ManagerDialog, ANewModuleConfirmsItsStateAndAModuleOutsideTheFoldersStaysOn) {
    folders.Put("Alpha");
    ASSERT_EQ(Load(), 2);
    ShutDownModules();
    folders.Put("Beta");
    folders.Put("Release41", 0);
    // New modules show in the manager of the start-up.
    Options(0, kManagerShowOnFolderChange);
    gSteps = {[&](sys::WindowHandle dialog) {
        InManager in;
        const std::int32_t beta = RowOf("Beta Tools");
        ASSERT_GE(beta, 0);
        EXPECT_EQ(RowText(kModuleList, beta, 0), "(New)");
        ClickEnable("Beta Tools");
        EXPECT_TRUE(Wished("Beta")) << "the first click keeps the state";
        EXPECT_EQ(RowText(kModuleList, beta, 0), "");
        ClickEnable("Beta Tools");
        EXPECT_FALSE(Wished("Beta"));

        const std::int32_t outside = RowOf("Release 41");
        ASSERT_GE(outside, 0);
        const std::vector<FourCharCode> cells = EnableCells(outside);
        ASSERT_EQ(cells.size(), 2u) << "a blank and the warning icon";
        EXPECT_EQ(cells[0], kCellText);
        EXPECT_NE(cells[1], kCellText);
        SelectListRow(kModuleList, outside);
        std::int16_t state = 0;
        GetControlState(kEnableHeader, &state);
        EXPECT_NE(state, kControlEnabled) << "the header cannot switch it";
        Screenshot(dialog, "new_and_outside.png");
        PressOk(dialog);
    }};
    gNextStep = 0;
    ASSERT_EQ(Load(), 4);
    EXPECT_EQ(gNextStep, 1u);
    EXPECT_EQ(Value(Record("Beta")->order), 0) << "disabled in the start-up manager";
}

TEST_F(ManagerDialog, TheLoadErrorDialogSpeaksOfOneOrOfSeveral) {
    for (const bool several : {false, true}) {
        SCOPED_TRACE(several ? "several" : "one");
        folders.Clear();
        folders.Put("Alpha");
        folders.Put("FailsActivation");
        if (several) folders.Put("WrongInterface");
        Options(0, kManagerShowOnLoadError);
        std::string text;
        gSteps = {[&](sys::WindowHandle dialog) {
            EXPECT_EQ(sys::GetWindowText(dialog), "Vennmods Loading Error");
            text = Text(dialog, 4);
            Screenshot(dialog, several ? "load_errors.png" : "load_error.png");
            PressButton(dialog, 2);
        }};
        gNextStep = 0;
        Load();
        EXPECT_EQ(gNextStep, 1u);
        EXPECT_EQ(text, several ? "The following Vennmods were unable to load. For more information select an Vennmod "
                                  "and click 'About'."
                                : "The following Vennmods software was unable to load. For more information select "
                                  "the Vennmod and click 'About'.");
        ShutDownModules();
    }
}

// The About dialog's value beside the label, read from its row controls.
std::string AboutValue(sys::WindowHandle about, const std::string& label) {
    for (std::uint32_t id = 6; sys::GetDialogItem(about, id); id += 2)
        if (sys::GetWindowText(sys::GetDialogItem(about, id)) == label + ":")
            return sys::GetWindowText(sys::GetDialogItem(about, id + 1));
    return "<none>";
}

int gOwnAbouts = 0;
std::uint32_t TakeOwnAbout(void* record) {
    ++gOwnAbouts;
    static_cast<std::uint8_t*>(record)[8] = 1;
    return 0;
}

void HoldShiftAndControl(bool down) {
    sys::InjectKey(sys::kKeyShift, down);
    sys::InjectKey(sys::kKeyControl, down);
    // Taking the key messages makes the keys held for GetKeyState.
    sys::QueuedMessage message;
    while (sys::PeekWindowMessage(&message, 0, sys::kMessageKeyDown, sys::kMessageKeyUp, sys::kPeekRemove)) {
    }
}

// In the start-up manager a module in the disabled folder is "Idle", one
// that loads "Loading", and About shows the built-in dialog whoever would
// answer it. Later the disabled module is "Inactive", the module's own
// About answers, and Shift with Control passes over it.
TEST_F(ManagerDialog, StatusTextsAndAboutInTheStartUpManagerAndLater) {
    folders.Put("Alpha");
    folders.Put("Beta", 2);
    ASSERT_EQ(Load(), 3);
    ShutDownModules();
    Options(0, kManagerShowAlways);
    const std::string notLoading = GetIndexedString(kModuleManagerTextList, 18);
    const std::string working = GetIndexedString(kModuleStatusMessageList, 1);
    std::string alphaAbout, betaAbout;
    gOwnAbouts = 0;
    gSteps = {
        [&](sys::WindowHandle dialog) {
            InManager in;
            EXPECT_EQ(RowText(kModuleList, RowOf("Alpha Tools"), 2), "Loading");
            EXPECT_EQ(RowText(kModuleList, RowOf("Beta Tools"), 2), "Idle");
            const std::int16_t alpha = module_folders::Slot("Alpha");
            const std::int16_t saved = GetCurrentModuleIndex();
            SetCurrentModuleIndex(alpha);
            RegisterCallback(kCallbackShowOwnAbout, TakeOwnAbout, kSubscriptionActive, 100, nullptr);
            SetCurrentModuleIndex(saved);
            SelectListRow(kModuleList, RowOf("Alpha Tools"));
            PressButton(dialog, 5);
            SelectListRow(kModuleList, RowOf("Beta Tools"));
            EXPECT_EQ(Text(dialog, 15), notLoading) << "the status box";
            PressButton(dialog, 5);
            PressOk(dialog);
        },
        [&](sys::WindowHandle about) {
            alphaAbout = AboutValue(about, "Status");
            PressOk(about);
        },
        [&](sys::WindowHandle about) {
            betaAbout = AboutValue(about, "Status");
            Screenshot(about, "about_at_startup.png");
            PressOk(about);
        },
    };
    gNextStep = 0;
    ASSERT_EQ(Load(), 3);
    EXPECT_EQ(gNextStep, 3u);
    EXPECT_EQ(alphaAbout, "Loading. " + working);
    EXPECT_EQ(betaAbout, "Idle. " + notLoading);
    EXPECT_EQ(gOwnAbouts, 0) << "no module is asked during the start-up step";

    std::string builtIn;
    Open({
        [&](sys::WindowHandle dialog) {
            InManager in;
            EXPECT_EQ(RowText(kModuleList, RowOf("Beta Tools"), 2), "Inactive");
            SelectListRow(kModuleList, RowOf("Alpha Tools"));
            PressButton(dialog, 5);
            EXPECT_EQ(gOwnAbouts, 1) << "the module shows its own";
            HoldShiftAndControl(true);
            PressButton(dialog, 5);
            HoldShiftAndControl(false);
            PressOk(dialog);
        },
        [&](sys::WindowHandle about) {
            builtIn = sys::GetWindowText(about);
            PressOk(about);
        },
    });
    EXPECT_EQ(gOwnAbouts, 1);
    EXPECT_EQ(builtIn, "About Alpha Tools");
}

}  // namespace

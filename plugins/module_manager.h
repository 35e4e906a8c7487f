// The plug-in manager: which modules take part in this run and which are
// loaded next time. Start-up applies the current plug-in set, notices new
// modules and files moved between the two folders by hand, may show the
// manager or the load-error dialog and then switches the disabled modules
// off; the Vennmods Manager command shows the same dialog later, whose
// choices take effect at the next start; the quit routine moves each file
// whose wish no longer matches its folder (ShutDownModules, module_table.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vennar_plugin.h"

// Module flags the manager adds to those of the loader.
constexpr std::uint16_t kModuleEnabledAtOpen = 0x0100;  // the wish when the dialog opened
constexpr std::uint16_t kModuleNew = 0x0200;            // not named by the applied set

// A module named by a set but not loaded.
constexpr std::uint16_t kStatusNotFound = 20;

// Start-up options of the manager (bits 0-2 of the option word).
constexpr std::uint16_t kManagerShowAlways = 0x1;
constexpr std::uint16_t kManagerShowOnFolderChange = 0x2;
constexpr std::uint16_t kManagerShowOnLoadError = 0x4;

constexpr std::int32_t kCallbackShowManager = 138;

// The manager step. With a block (start-up, inside the loader) it activates
// the modules first; the menu command calls it as (true, null). 0, 1 when
// the working data cannot be made, or the error of LoadManagerStrings.
std::int32_t InitializeModules(bool spaceHeld, ModuleActivationRecord* block);
bool HasModuleLoadErrors();
void ApplyStartupModuleChoices(ModuleActivationRecord* block);
void TransferModuleConflict(std::int16_t module, ModuleActivationRecord* block);
// True while the manager step runs inside the loader.
bool IsManagerStartup();
// Tells the status texts when the start-up step runs and what a missing
// module's record kept; InitializeModules does it itself.
void InstallModuleStatusHooks();
bool IsManagerSpaceHeld();

// The working copy of the manager preferences {set index, option bits}.
struct ManagerPreferences {
    std::int16_t set = 0;
    std::uint16_t options = 0;
};
std::uint32_t LoadManagerPreferences();  // 0, or 1 when no copy can be made
void StoreManagerPreferences();
void DisposeManagerPreferences();
ManagerPreferences* GetManagerPreferences();  // null when none

// String lists 390 to 395, loaded while the manager works.
std::uint16_t LoadManagerStrings();
void ReleaseManagerStrings();
bool ManagerStringsLoaded();
std::string GetManagerString(std::int16_t list, std::int16_t n);

// The missing-module list: records (status 20) of set entries without a
// loaded module, with the strings the set kept of them.
bool NewMissingModuleList();  // true on failure
void ClearMissingModuleRecords();
void DisposeMissingModuleList();
bool MissingModuleListExists();
ModuleRecord* AddMissingModuleRecord(std::uint32_t creator, const char* name, std::uint32_t flags,
                                     const std::string strings[4]);
std::vector<ModuleRecord*> GetMissingModuleRecords();
bool IsMissingModuleRecord(const ModuleRecord* module);
// The kept strings of a missing-module record: 0 company, 1 support, 2
// updates, 3 description; its creator code. Empty / 0 for other records.
std::string GetMissingModuleString(const ModuleRecord* module, int which);
std::uint32_t GetMissingModuleCreator(const ModuleRecord* module);

// Preferences, sets, missing modules and strings, in this order.
void ReleaseManagerData();

// The two folder names (either output may be null) and the file name part
// of a path; the module's full path (empty for a missing-module record).
void GetModuleFolderNames(std::string* outEnabled, std::string* outDisabled);
std::string GetPathFileName(const std::string& path);
std::string GetModulePathOf(const ModuleRecord* module);
// The slot of a record of the module table, -1 for any other record.
std::int16_t ModuleSlotOf(const ModuleRecord* module);
// Modules 1 to count - 1 of the table in display order.
std::vector<ModuleRecord*> ModulesInDisplayOrder();

// The manager dialog and the load-error dialog, opened by InitializeModules;
// set by the dialogs' own file so that tests may run without windows.
struct ModuleManagerDialogHooks {
    // Runs the manager modally; it releases the working data when it closes.
    void (*runManager)(ModuleActivationRecord* block) = nullptr;
    // Runs the load-error dialog; true when the user asks for the manager.
    bool (*runLoadErrors)() = nullptr;
};
void SetModuleManagerDialogHooks(const ModuleManagerDialogHooks& hooks);
void InstallModuleManagerDialogs();
// The manager's framework window while it is open, else 0.
std::uint32_t GetModuleManagerWindow();

// Plug-in sets: named lists of modules with their enabled state, kept as
// RMTV resources of the preferences file and exchanged as set files (VTS)
// holding the same image. The set table lives while the manager works.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vennar_plugin.h"

constexpr std::int16_t kNoSet = 0;
constexpr std::int16_t kNewSet = 5000;
constexpr std::int16_t kAllEnabledSet = 5001;
constexpr std::int16_t kAllDisabledSet = 5002;
constexpr std::int16_t kCurrentInterfaceSet = 5003;

constexpr std::uint32_t kSetDeleted = 0x2;
constexpr std::uint32_t kSetEntryEnabled = 0x1;
constexpr std::uint32_t kSetEntryDisabled = 0x2;
constexpr std::uint32_t kSetEntryOlder = 0x4;
constexpr int kSetNameSize = 32;
constexpr int kSetImageHeader = 48;
constexpr std::int32_t kLongestSetImage = 32767;
constexpr const char* kSetEndMarker = "_END_VTSETSTRINGS_";

// Notifications to the manager window, with the set index as first datum.
constexpr std::uint32_t kSetAdded = 0x20000000;
constexpr std::uint32_t kSetChosen = 0x20000001;
constexpr std::uint32_t kMissingRowsAdd = 0x20000002;
constexpr std::uint32_t kMissingRowsRemove = 0x20000003;

struct ModuleSet {
    std::uint16_t version = 1;
    std::uint16_t count = 0;
    std::uint32_t flags = 0;
    std::string name;  // at most 31 characters
    std::vector<std::uint8_t> block;  // the SetModuleEntry records
};

// One entry of a module block, as read.
struct SetModuleEntry {
    std::uint32_t creator = 0;
    std::uint32_t flags = 0;
    std::string name, fileName;
    std::string strings[4];  // company, support, updates, description
};
// The entries of a block; false when an entry does not end within it.
bool ReadSetEntries(const std::vector<std::uint8_t>& block, std::uint16_t count, std::vector<SetModuleEntry>* out);

std::uint32_t LoadSets();  // 0, or 1 when the table cannot be made
void SaveSets();
void DisposeSets();
bool SetsLoaded();
void RemoveSetResources();
std::int16_t CountSets();
bool IsSetDeleted(std::int16_t set);
void MarkSetDeleted(std::int16_t set);
bool GetSetName(std::int16_t set, std::string* out);
std::int16_t FindSetByName(const std::string& name);  // kNewSet when none
ModuleSet* GetSet(std::int16_t set);                  // null outside the table
// Appends a set (an import) and answers its index.
std::int16_t AppendSet(ModuleSet set);
// The number of deleted sets below the given one.
std::int16_t CountDeletedSetsBelow(std::int16_t set);

// The modules: those of the table in display order, or the rows of the
// manager's list, in row order.
void StoreModulesInSet(const std::vector<ModuleRecord*>& modules, const char* name, std::int16_t* inOutSet,
                       bool includeNew);
void ApplySet(const std::vector<ModuleRecord*>& modules, std::int16_t set);
void SetAllModulesEnabled(const std::vector<ModuleRecord*>& modules, bool enabled);
bool IsStorableModule(const ModuleRecord* module);
std::uint32_t GetModuleCreatorOf(const ModuleRecord* module);
std::size_t WriteSetEntry(const ModuleRecord* module, std::vector<std::uint8_t>* block);

// The image of a set: "VSET", 2, 1, the count, 0, the name, the block and a
// spare byte. BuildSetImage is true on failure (an image over 32767 bytes).
bool BuildSetImage(const ModuleSet& set, std::vector<std::uint8_t>* out);
// 0, or 1 for an image that is not a whole set: no tag, shorter than 49 or
// longer than 32767 bytes, or entries that do not end within the block.
std::uint32_t ParseSetImage(const std::uint8_t* image, std::size_t size, ModuleSet* out);
bool SetsAreEqual(const ModuleSet& a, const ModuleSet& b);

// Import and export through the framework's file dialog reply: the file of
// a good reply. Import: 0, or a read error; a file that is not a set shows
// string 11 and adds nothing. Export: 0, 1 when no image can be made, or
// the error shown.
std::int16_t ImportSetFromFile(const std::string& path);
std::int16_t ExportSetToFile(std::int16_t set, const std::string& path);

// Who hears of sets added or chosen and of the missing-module rows: the
// manager window while it exists.
using SetNotifier = void (*)(std::uint32_t event, std::int16_t set);
void SetModuleSetNotifier(SetNotifier notifier);
void NotifyManager(std::uint32_t event, std::int16_t set);
// The choice of the conflict dialog of an import: true to rename, false to
// use the existing set. Set by the dialogs' file.
using SetConflictChooser = bool (*)(std::int16_t existing, const ModuleSet& imported);
void SetSetConflictChooser(SetConflictChooser chooser);

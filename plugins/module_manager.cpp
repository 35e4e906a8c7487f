#include "plugins/module_manager.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "callbacks/callback_registry.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "plugins/host_callback_record.h"
#include "plugins/module_sets.h"
#include "plugins/module_status.h"
#include "plugins/module_table.h"
#include "ui/application_preferences.h"
#include "ui/preferences_store.h"

namespace {

constexpr std::int16_t kFolderNamesList = 516;
constexpr std::int16_t kFirstManagerList = 390;
constexpr std::int16_t kLastManagerList = 395;
constexpr std::uint16_t kManagerOptionBits = kManagerShowAlways | kManagerShowOnFolderChange | kManagerShowOnLoadError;

bool gStartup = false;
bool gSpaceHeld = false;
std::unique_ptr<ManagerPreferences> gPreferences;

// The six string lists: a loaded copy of each, entry 0 the list as loaded.
struct StringTable {
    std::vector<std::string> strings;  // strings[0] unused
};
std::unique_ptr<StringTable[]> gStrings;

struct MissingModule {
    ModuleRecord record{};
    std::string name;
    std::uint32_t creator = 0;
    std::string strings[4];
};
std::unique_ptr<std::deque<MissingModule>> gMissing;

ModuleManagerDialogHooks gDialogHooks;

// Callback 138: a module that sets the byte shows a manager of its own.
struct ShowManagerRecord {
    CallbackHeader header;
    std::uint8_t taken;
    std::uint8_t spare[3];
};
static_assert(sizeof(ShowManagerRecord) == 12);

}  // namespace

bool IsManagerStartup() { return gStartup; }
bool IsManagerSpaceHeld() { return gSpaceHeld; }

// ---- Preferences ------------------------------------------------------------------

std::uint32_t LoadManagerPreferences() {
    gPreferences = std::make_unique<ManagerPreferences>();
    if (const ApplicationPreferences* preferences = GetApplicationPreferences()) {
        const std::uint16_t set = preferences->moduleManager[0];
        const std::uint16_t options = preferences->moduleManager[1];
        gPreferences->set = static_cast<std::int16_t>(set);
        gPreferences->options = static_cast<std::uint16_t>(options & kManagerOptionBits);
    }
    return 0;
}

void StoreManagerPreferences() {
    if (!gPreferences) return;
    ApplicationPreferences* preferences = GetApplicationPreferences();
    if (!preferences) return;
    const std::uint16_t options = preferences->moduleManager[1];
    preferences->moduleManager[0] = static_cast<std::uint16_t>(gPreferences->set);
    preferences->moduleManager[1] =
        static_cast<std::uint16_t>((options & ~kManagerOptionBits) | (gPreferences->options & kManagerOptionBits));
}

void DisposeManagerPreferences() { gPreferences.reset(); }
ManagerPreferences* GetManagerPreferences() { return gPreferences.get(); }

// ---- Strings ----------------------------------------------------------------------

std::uint16_t LoadManagerStrings() {
    if (gStrings) return 0;
    auto tables = std::make_unique<StringTable[]>(kLastManagerList - kFirstManagerList + 1);
    for (std::int16_t list = kFirstManagerList; list <= kLastManagerList; ++list) {
        const std::int16_t count = CountIndexedStrings(list);
        if (count <= 0) return static_cast<std::uint16_t>(kMemoryFull);
        StringTable& table = tables[list - kFirstManagerList];
        table.strings.resize(std::size_t(count) + 1);
        for (std::int16_t n = 1; n <= count; ++n) table.strings[std::size_t(n)] = GetIndexedString(list, n);
    }
    gStrings = std::move(tables);
    return 0;
}

void ReleaseManagerStrings() { gStrings.reset(); }
bool ManagerStringsLoaded() { return gStrings != nullptr; }

std::string GetManagerString(std::int16_t list, std::int16_t n) {
    if (gStrings && list >= kFirstManagerList && list <= kLastManagerList) {
        const StringTable& table = gStrings[list - kFirstManagerList];
        return n > 0 && std::size_t(n) < table.strings.size() ? table.strings[std::size_t(n)] : std::string();
    }
    return GetIndexedString(list, n);
}

// ---- Missing modules ------------------------------------------------------------

bool NewMissingModuleList() {
    gMissing = std::make_unique<std::deque<MissingModule>>();
    return false;
}
void ClearMissingModuleRecords() {
    if (gMissing) gMissing->clear();
}
void DisposeMissingModuleList() { gMissing.reset(); }
bool MissingModuleListExists() { return gMissing != nullptr; }

ModuleRecord* AddMissingModuleRecord(std::uint32_t creator, const char* name, std::uint32_t flags,
                                     const std::string strings[4]) {
    if (!gMissing) return nullptr;
    MissingModule& missing = gMissing->emplace_back();
    missing.name = name ? name : "";
    missing.creator = creator;
    for (int i = 0; i < 4; ++i) missing.strings[i] = strings ? strings[i] : std::string();
    ModuleRecord& record = missing.record;
    record.status = kStatusNotFound;
    record.resourceFile = kNoResourceFile;
    record.kind = (flags & kSetEntryOlder) ? kModuleKindOlder : kModuleKindCurrent;
    std::uint16_t moduleFlags = 0;
    if (flags & kSetEntryEnabled) moduleFlags |= kModuleEnabledNextStart | kModuleEnabledAtOpen;
    record.flags = moduleFlags;
    record.name = missing.name.c_str();
    record.statusDetail = reinterpret_cast<std::uintptr_t>(&missing);
    record.idBlock = record.callbackIdBlock = 0xFFFFFFFF;
    return &record;
}

std::vector<ModuleRecord*> GetMissingModuleRecords() {
    std::vector<ModuleRecord*> records;
    if (gMissing)
        for (MissingModule& missing : *gMissing) records.push_back(&missing.record);
    return records;
}

namespace {
const MissingModule* AsMissing(const ModuleRecord* module) {
    if (!gMissing || !module) return nullptr;
    for (const MissingModule& missing : *gMissing)
        if (&missing.record == module) return &missing;
    return nullptr;
}
}  // namespace

bool IsMissingModuleRecord(const ModuleRecord* module) { return AsMissing(module) != nullptr; }
std::string GetMissingModuleString(const ModuleRecord* module, int which) {
    const MissingModule* missing = AsMissing(module);
    return missing && which >= 0 && which < 4 ? missing->strings[which] : std::string();
}
std::uint32_t GetMissingModuleCreator(const ModuleRecord* module) {
    const MissingModule* missing = AsMissing(module);
    return missing ? missing->creator : 0;
}

void ReleaseManagerData() {
    DisposeManagerPreferences();
    DisposeSets();
    DisposeMissingModuleList();
    ReleaseManagerStrings();
}

// ---- Paths ----------------------------------------------------------------------

void GetModuleFolderNames(std::string* outEnabled, std::string* outDisabled) {
    // The preferences file or the program names the folders, never a
    // language module's copy.
    const std::int16_t current = GetCurrentResourceFile();
    if (const std::int16_t preferences = GetPreferencesFileReference(); preferences > 0)
        SetCurrentResourceFile(preferences);
    if (outEnabled) *outEnabled = GetIndexedString(kFolderNamesList, 5);
    if (outDisabled) *outDisabled = GetIndexedString(kFolderNamesList, 6);
    SetCurrentResourceFile(current);
}

std::string GetPathFileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::int16_t ModuleSlotOf(const ModuleRecord* module) {
    if (!module) return -1;
    for (std::int16_t i = 1; i < GetModuleCount(); ++i)
        if (GetModuleRecord(i) == module) return i;
    return -1;
}

std::string GetModulePathOf(const ModuleRecord* module) {
    const std::int16_t slot = ModuleSlotOf(module);
    return slot > 0 ? GetModulePath(slot) : std::string();
}

std::vector<ModuleRecord*> ModulesInDisplayOrder() {
    std::vector<ModuleRecord*> modules;
    for (std::int16_t slot : GetModuleNameIndex())
        if (slot > 0)
            if (ModuleRecord* record = GetModuleRecord(slot)) modules.push_back(record);
    return modules;
}

// ---- The manager step ------------------------------------------------------------

bool HasModuleLoadErrors() {
    if (gPreferences && gPreferences->set != kNoSet && gMissing && !gMissing->empty()) return true;
    for (std::int16_t i = 1; i < GetModuleCount(); ++i) {
        const ModuleRecord* record = GetModuleRecord(i);
        const std::uint16_t status = record->status;
        const std::uint16_t flags = record->flags;
        if (status == kStatusOutsideModulesFolder) return true;
        if (status > 1 && (flags & kModuleEnabledNextStart)) return true;
    }
    return false;
}

void TransferModuleConflict(std::int16_t m, ModuleActivationRecord* block) {
    ModuleRecord* module = GetModuleRecord(m);
    if (!module || m == 0) return;
    auto* conflict = reinterpret_cast<ModuleConflictRecord*>(module->statusDetail);
    if (!conflict) return;
    const std::int16_t o = static_cast<std::int16_t>(conflict->otherSlot);
    ModuleRecord* other = GetModuleRecord(o);
    if (!other || o == 0) return;
    // The other module gives up the code and takes the refusal over.
    if (std::uint32_t* entry = other->creatorEntry) entry[0] = 0;
    other->status = module->status;
    other->statusDetail = reinterpret_cast<std::uintptr_t>(conflict);
    conflict->zero = 1;
    conflict->otherSlot = static_cast<std::uint16_t>(m);
    const std::int16_t current = GetCurrentModuleIndex();
    SetCurrentModuleIndex(o);
    const std::uint16_t otherTag = other->activationTag;
    std::uint32_t function = 0;
    std::uint16_t flags = 0, order = 0;
    GetOwnSubscription(kCallbackActivate, &function, &flags, &order, otherTag);
    const CallbackFunction parked = conflict->activation;
    const std::uint16_t parkedFlags = conflict->flags, parkedOrder = conflict->order;
    conflict->activation = GetOwnSubscriptionFunction(kCallbackActivate, otherTag);
    conflict->flags = flags;
    conflict->order = order;
    SetCurrentModuleIndex(current);
    // The record now belongs to the other module.
    MoveModuleConflictRecord(m, o);
    module->status = 0;
    module->statusDetail = 0;
    // A module whose code was never loaded has nothing to activate.
    if ((module->flags & kModuleIdentityRegistered) || !module->instance) return;
    if (std::uint32_t* entry = module->creatorEntry) entry[0] = 0;
    SetCurrentModuleIndex(m);
    ChangeOwnSubscription(kCallbackActivate, parked, parkedFlags, static_cast<std::int16_t>(parkedOrder),
                          module->activationTag);
    SetCurrentModuleIndex(current);
    ModuleActivationRecord copy = GetActivationBlockCopy();
    if (block) *block = copy;
    DispatchModuleCallback(m, kCallbackActivate, block ? block : &copy, PrepareActivationCall, FinishActivationCall);
}

void ApplyStartupModuleChoices(ModuleActivationRecord* block) {
    if (!gStartup) return;
    const std::int16_t remembered = GetCurrentResourceFile();
    const std::int16_t count = GetModuleCount();
    for (std::int16_t m = 1; m < count; ++m) {
        const ModuleRecord* module = GetModuleRecord(m);
        if (module->kind < kModuleKindCurrent || !(module->flags & kModuleEnabledNextStart)) continue;
        if (module->status != kStatusDuplicate && module->status != kStatusIdConflict) continue;
        const auto* conflict = reinterpret_cast<const ModuleConflictRecord*>(module->statusDetail);
        if (!conflict || conflict->zero != 0) continue;
        const ModuleRecord* other = GetModuleRecord(static_cast<std::int16_t>(conflict->otherSlot));
        if (!other || conflict->otherSlot == 0 || other->kind < kModuleKindCurrent ||
            (other->flags & kModuleEnabledNextStart))
            continue;
        TransferModuleConflict(m, block);
    }
    bool olderRemains = false;
    for (std::int16_t m = 1; m < count; ++m) {
        ModuleRecord* module = GetModuleRecord(m);
        if (!(module->flags & kModuleEnabledNextStart)) {
            DeactivateSubscriptions(kCallbackActivate, m, 0xFFFF);
            module->order = 0;
            if (module->kind < kModuleKindCurrent) module->messageMask = 0;
            OpenModuleResourceFile(false, module);
        } else if (module->kind < kModuleKindCurrent && module->kind != 0) {
            olderRemains = true;
        }
    }
    if (!olderRemains) ReleaseOlderInterface();
    SetCurrentResourceFile(remembered);
}

namespace {

bool MissingModuleStringsOf(const ModuleRecord* module, MissingModuleStrings* out) {
    const MissingModule* missing = AsMissing(module);
    if (!missing || !out) return false;
    out->creator = missing->creator;
    out->company = missing->strings[0];
    out->support = missing->strings[1];
    out->updates = missing->strings[2];
    out->description = missing->strings[3];
    return true;
}

}  // namespace

void InstallModuleStatusHooks() {
    ModuleStatusHooks hooks;
    hooks.startupManagerStep = &IsManagerStartup;
    hooks.missingModuleStrings = &MissingModuleStringsOf;
    SetModuleStatusHooks(hooks);
}

std::int32_t InitializeModules(bool spaceHeld, ModuleActivationRecord* block) {
    InstallModuleStatusHooks();
    if (LoadManagerPreferences() != 0) {
        ReleaseManagerData();
        return 1;
    }
    if (block) {
        DispatchModuleCallback(kTargetSubscribersOnly, kCallbackActivate, block, PrepareActivationCall,
                               FinishActivationCall);
        gStartup = true;
        gSpaceHeld = spaceHeld;
    } else {
        gStartup = false;
    }
    if (LoadSets() != 0 || NewMissingModuleList()) {
        ReleaseManagerData();
        gStartup = false;
        return 1;
    }
    ApplySet(ModulesInDisplayOrder(), gPreferences->set);
    bool folderChanged = false;
    if (gStartup) {
        std::int16_t chosen = gPreferences->set;
        for (std::int16_t i = 1; i < GetModuleCount(); ++i) {
            ModuleRecord* module = GetModuleRecord(i);
            const std::uint16_t flags = module->flags;
            if (flags & kModuleNew) folderChanged = true;
            const bool enabled = (flags & kModuleEnabledNextStart) != 0;
            const bool inFolder = (flags & kModuleEnabled) != 0;
            if (enabled != inFolder && module->status != kStatusOutsideModulesFolder) {
                // The folder decides: the user moved the file by hand.
                folderChanged = true;
                module->flags = static_cast<std::uint16_t>(inFolder ? flags | kModuleEnabledNextStart
                                                                    : flags & ~kModuleEnabledNextStart);
                chosen = kNoSet;
            }
        }
        StoreModulesInSet(ModulesInDisplayOrder(), nullptr, &chosen, true);
        SaveSets();
        gPreferences->set = chosen;
        StoreManagerPreferences();
    }
    bool show = false, loaded = false;
    const std::uint16_t options = gPreferences->options;
    if (spaceHeld) {
        show = true;
    } else if ((options & kManagerShowAlways) && gStartup) {
        show = true;
    } else if ((options & kManagerShowOnLoadError) && HasModuleLoadErrors()) {
        const std::uint16_t error = LoadManagerStrings();
        if (error != 0) {
            ReleaseManagerData();
            gStartup = false;
            return static_cast<std::int16_t>(error);
        }
        loaded = true;
        show = gDialogHooks.runLoadErrors && gDialogHooks.runLoadErrors();
    } else if ((options & kManagerShowOnFolderChange) && folderChanged) {
        show = true;
    }
    if (!show) {
        ReleaseManagerData();
    } else {
        if (!loaded) {
            const std::uint16_t error = LoadManagerStrings();
            if (error != 0) {
                ReleaseManagerData();
                gStartup = false;
                return static_cast<std::int16_t>(error);
            }
        }
        ShowManagerRecord record{};
        DispatchModuleCallback(kTargetEveryone, kCallbackShowManager, &record);
        if (record.taken == 0 && gDialogHooks.runManager) gDialogHooks.runManager(block);
        // A module that shows its own manager leaves the working data to
        // the host, and so does a run without the dialog.
        ReleaseManagerData();
    }
    if (block) ApplyStartupModuleChoices(block);
    gStartup = false;
    return 0;
}

void SetModuleManagerDialogHooks(const ModuleManagerDialogHooks& hooks) { gDialogHooks = hooks; }

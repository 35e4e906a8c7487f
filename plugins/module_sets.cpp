#include "plugins/module_sets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "platform/file_manager.h"
#include "platform/memory.h"
#include "platform/resource_manager.h"
#include "plugins/module_manager.h"
#include "plugins/module_status.h"
#include "plugins/module_table.h"
#include "ui/pending_error.h"
#include "ui/preferences_store.h"

namespace {

constexpr FourCharCode kSetResourceType = MakeFourCharCode("RMTV");
constexpr std::uint32_t kSetImageVersion = 2;
constexpr std::int16_t kManagerTexts = 391;
constexpr std::int16_t kNotASetText = 11;
constexpr std::int16_t kErrorAlert = 512;
constexpr std::int16_t kBlockStep = 512;

std::unique_ptr<std::vector<ModuleSet>> gSets;
SetNotifier gNotifier = nullptr;
SetConflictChooser gConflictChooser = nullptr;

void PutU16(std::uint8_t* at, std::uint16_t v) { std::memcpy(at, &v, 2); }
void PutU32(std::uint8_t* at, std::uint32_t v) { std::memcpy(at, &v, 4); }
std::uint16_t GetU16(const std::uint8_t* at) {
    std::uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
}
std::uint32_t GetU32(const std::uint8_t* at) {
    std::uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

// A NUL-terminated string at *at that ends before end; false when it does not.
bool TakeString(const std::uint8_t*& at, const std::uint8_t* end, std::string* out) {
    const void* nul = std::memchr(at, 0, std::size_t(end - at));
    if (!nul) return false;
    const auto* stop = static_cast<const std::uint8_t*>(nul);
    if (out) out->assign(reinterpret_cast<const char*>(at), std::size_t(stop - at));
    at = stop + 1;
    return true;
}

// Walks count entries of a block, each within it.
bool WalkEntries(const std::uint8_t* begin, std::size_t size, std::uint16_t count, std::vector<SetModuleEntry>* out) {
    const std::uint8_t* at = begin;
    const std::uint8_t* end = begin + size;
    for (std::uint16_t n = 0; n < count; ++n) {
        if (end - at < 8) return false;
        SetModuleEntry entry;
        entry.creator = GetU32(at);
        entry.flags = GetU32(at + 4);
        at += 8;
        std::string* fields[7] = {&entry.name,       &entry.fileName,   &entry.strings[0], &entry.strings[1],
                                  &entry.strings[2], &entry.strings[3], nullptr};
        for (std::string* field : fields)
            if (!TakeString(at, end, out ? field : nullptr)) return false;
        if (out) out->push_back(std::move(entry));
    }
    return true;
}

void Append(std::vector<std::uint8_t>* block, const void* data, std::size_t length) {
    // The block grows by 512 bytes whenever the next piece does not fit.
    if (block->capacity() < block->size() + length)
        block->reserve(block->size() + std::max<std::size_t>(length, kBlockStep));
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    block->insert(block->end(), bytes, bytes + length);
}
void AppendString(std::vector<std::uint8_t>* block, const std::string& text) { Append(block, text.c_str(), text.size() + 1); }

std::string CutName(const std::string& name) { return name.substr(0, kSetNameSize - 1); }

}  // namespace

bool ReadSetEntries(const std::vector<std::uint8_t>& block, std::uint16_t count, std::vector<SetModuleEntry>* out) {
    return WalkEntries(block.data(), block.size(), count, out);
}

// ---- The set table ---------------------------------------------------------------

std::uint32_t LoadSets() {
    const std::int16_t remembered = GetCurrentResourceFile();
    const std::int16_t preferences = GetPreferencesFileReference();
    gSets = std::make_unique<std::vector<ModuleSet>>();
    std::int16_t count = 0;
    if (preferences > 0 && SetCurrentResourceFile(preferences) != nullptr) count = CountResourcesInCurrentFile(kSetResourceType);
    for (std::int16_t n = 1; n <= count; ++n) {
        Handle resource = GetNthResourceInCurrentFile(kSetResourceType, n);
        ModuleSet set;
        if (resource != kNoHandle) {
            // A damaged resource keeps its place as an empty set, so that the
            // positions of the sets after it stay.
            if (ParseSetImage(DerefHandleAs<const std::uint8_t>(resource), std::size_t(GetHandleSize(resource)), &set) != 0)
                set = ModuleSet{};
            ReleaseResourceHandle(resource);
        }
        gSets->push_back(std::move(set));
    }
    SetCurrentResourceFile(remembered);
    if (gSets->empty()) {
        std::int16_t created = kNewSet;
        StoreModulesInSet(ModulesInDisplayOrder(), "", &created, true);
    }
    return 0;
}

void RemoveSetResources() {
    for (;;) {
        Handle resource = GetNthResourceInCurrentFile(kSetResourceType, 1);
        if (resource == kNoHandle) return;
        RemoveResource(resource);
        if (GetResourceError() != kResourceOk) return;
        FreeHandle(resource);
    }
}

namespace {

// The images SaveSets would write, by resource id.
std::vector<std::pair<std::int16_t, std::vector<std::uint8_t>>> ImagesToSave() {
    std::vector<std::pair<std::int16_t, std::vector<std::uint8_t>>> images;
    for (std::int16_t i = 0; i < CountSets(); ++i) {
        if (IsSetDeleted(i)) continue;
        std::vector<std::uint8_t> image;
        if (!BuildSetImage((*gSets)[std::size_t(i)], &image)) images.emplace_back(i, std::move(image));
    }
    return images;
}

// True when the current file holds exactly these images (the spare byte
// aside), so that saving would change nothing.
bool FileHoldsImages(const std::vector<std::pair<std::int16_t, std::vector<std::uint8_t>>>& images) {
    if (CountResourcesInCurrentFile(kSetResourceType) != static_cast<std::int16_t>(images.size())) return false;
    for (const auto& [id, image] : images) {
        Handle resource = LoadResourceFromCurrentFile(kSetResourceType, id);
        if (resource == kNoHandle) return false;
        const std::size_t size = std::size_t(GetHandleSize(resource));
        const bool same = size == image.size() &&
                          std::memcmp(DerefHandle(resource), image.data(), size > 0 ? size - 1 : 0) == 0;
        ReleaseResourceHandle(resource);
        if (!same) return false;
    }
    return true;
}

}  // namespace

void SaveSets() {
    const std::int16_t preferences = GetPreferencesFileReference();
    if (!gSets || preferences <= 0) return;
    const std::int16_t remembered = GetCurrentResourceFile();
    if (SetCurrentResourceFile(preferences) == nullptr) return;
    const auto images = ImagesToSave();
    // Sets as the file has them already are not written again.
    if (FileHoldsImages(images)) {
        SetCurrentResourceFile(remembered);
        return;
    }
    RemoveSetResources();
    for (const auto& [id, image] : images) {
        Handle handle = kNoHandle;
        if (CopyBytesToNewHandle(image.data(), &handle, static_cast<std::int32_t>(image.size())) != kMemoryOk) continue;
        AddResource(handle, kSetResourceType, id, "");
        if (GetResourceError() != kResourceOk) {
            FreeHandle(handle);
            continue;
        }
        MarkResourceChanged(handle);
        WriteResourceData(handle);
        ReleaseResourceHandle(handle);
    }
    UpdateResourceFile(preferences);
    SetCurrentResourceFile(remembered);
}

void DisposeSets() { gSets.reset(); }
bool SetsLoaded() { return gSets != nullptr; }
std::int16_t CountSets() { return gSets ? static_cast<std::int16_t>(gSets->size()) : 0; }
ModuleSet* GetSet(std::int16_t set) {
    return gSets && set >= 0 && set < CountSets() ? &(*gSets)[std::size_t(set)] : nullptr;
}
bool IsSetDeleted(std::int16_t set) {
    const ModuleSet* entry = GetSet(set);
    return entry && (entry->flags & kSetDeleted);
}
void MarkSetDeleted(std::int16_t set) {
    // Set 0 is never deleted.
    if (ModuleSet* entry = GetSet(set); entry && set != kNoSet) entry->flags |= kSetDeleted;
}
bool GetSetName(std::int16_t set, std::string* out) {
    const ModuleSet* entry = GetSet(set);
    if (!entry) return false;
    if (out) *out = entry->name;
    return true;
}
std::int16_t FindSetByName(const std::string& name) {
    for (std::int16_t i = 0; i < CountSets(); ++i)
        if (!IsSetDeleted(i) && (*gSets)[std::size_t(i)].name == name) return i;
    return kNewSet;
}
std::int16_t AppendSet(ModuleSet set) {
    if (!gSets || CountSets() >= kNewSet - 1) return kNewSet;
    set.name = CutName(set.name);
    gSets->push_back(std::move(set));
    return static_cast<std::int16_t>(CountSets() - 1);
}
std::int16_t CountDeletedSetsBelow(std::int16_t set) {
    std::int16_t deleted = 0;
    for (std::int16_t i = 0; i < set && i < CountSets(); ++i)
        if (IsSetDeleted(i)) ++deleted;
    return deleted;
}

// ---- Sets and modules ---------------------------------------------------------

bool IsStorableModule(const ModuleRecord* module) {
    return module && module->status != kStatusIdConflict && module->status != kStatusDuplicate && module->kind != 0;
}

std::uint32_t GetModuleCreatorOf(const ModuleRecord* module) {
    if (!module) return 0;
    if (IsMissingModuleRecord(module)) return GetMissingModuleCreator(module);
    const std::uint32_t* entry = module->creatorEntry;
    return entry ? entry[0] : 0;
}

std::size_t WriteSetEntry(const ModuleRecord* module, std::vector<std::uint8_t>* block) {
    const std::size_t start = block->size();
    const std::uint32_t creator = GetModuleCreatorOf(module);
    const std::uint16_t moduleFlags = module->flags;
    std::uint32_t flags = (moduleFlags & kModuleEnabledNextStart) ? kSetEntryEnabled : kSetEntryDisabled;
    if (module->kind == kModuleKindOlder) flags |= kSetEntryOlder;
    Append(block, &creator, 4);
    Append(block, &flags, 4);
    const char* name = module->name;
    AppendString(block, name ? name : "");
    const bool missing = IsMissingModuleRecord(module);
    AppendString(block, missing ? std::string() : GetPathFileName(GetModulePathOf(module)));
    // Company, support, updates, description.
    static constexpr int kInfo[4] = {2, 3, 4, 1};
    for (int i = 0; i < 4; ++i) {
        char info[256] = {};
        if (!missing) GetModuleInfoString(module, std::int16_t(kInfo[i]), info);
        AppendString(block, missing ? GetMissingModuleString(module, i) : std::string(info));
    }
    AppendString(block, kSetEndMarker);
    return block->size() - start;
}

void StoreModulesInSet(const std::vector<ModuleRecord*>& modules, const char* name, std::int16_t* inOutSet,
                       bool includeNew) {
    if (!gSets || !inOutSet) return;
    if (*inOutSet == kNewSet) {
        if (CountSets() >= kNewSet - 1) return;
        gSets->emplace_back();
        *inOutSet = static_cast<std::int16_t>(CountSets() - 1);
    } else if (*inOutSet > kNewSet) {
        return;
    }
    ModuleSet* set = GetSet(*inOutSet);
    if (!set) return;
    if (name) set->name = CutName(name);
    std::vector<std::uint8_t> block;
    block.reserve(kBlockStep);
    std::uint16_t count = 0;
    for (const ModuleRecord* module : modules) {
        const std::uint16_t flags = module->flags;
        if (!includeNew && (flags & kModuleNew)) continue;
        if (!IsStorableModule(module) || count == 0xFFFF) continue;
        ++count;
        WriteSetEntry(module, &block);
    }
    block.shrink_to_fit();
    set->block = std::move(block);
    set->count = count;
}

void SetAllModulesEnabled(const std::vector<ModuleRecord*>& modules, bool enabled) {
    for (ModuleRecord* module : modules) {
        const std::uint16_t flags = module->flags;
        module->flags = static_cast<std::uint16_t>(enabled ? flags | kModuleEnabledNextStart : flags & ~kModuleEnabledNextStart);
    }
}

void ApplySet(const std::vector<ModuleRecord*>& modules, std::int16_t set) {
    if (set == kNewSet || (set < kNewSet && set >= CountSets()) || set < 0 || set > kCurrentInterfaceSet) return;
    NotifyManager(kMissingRowsRemove, set);
    ClearMissingModuleRecords();
    const std::vector<ModuleRecord*> table = ModulesInDisplayOrder();
    if (set == kAllEnabledSet || set == kAllDisabledSet) {
        SetAllModulesEnabled(modules, set == kAllEnabledSet);
        return;
    }
    if (set == kCurrentInterfaceSet) {
        for (ModuleRecord* module : table) {
            const std::uint16_t flags = module->flags;
            module->flags = static_cast<std::uint16_t>(module->kind >= kModuleKindCurrent ? flags | kModuleEnabledNextStart
                                                                                          : flags & ~kModuleEnabledNextStart);
        }
        return;
    }
    for (ModuleRecord* module : table)
        if (IsStorableModule(module)) module->flags = static_cast<std::uint16_t>(module->flags | kModuleNew);
    const ModuleSet& entry = (*gSets)[std::size_t(set)];
    std::vector<SetModuleEntry> entries;
    WalkEntries(entry.block.data(), entry.block.size(), entry.count, &entries);
    for (const SetModuleEntry& e : entries) {
        ModuleRecord* found = nullptr;
        for (ModuleRecord* module : table) {
            const std::uint16_t flags = module->flags;
            if (IsStorableModule(module) && (flags & kModuleNew) && module->name && e.name == module->name) {
                found = module;
                break;
            }
        }
        if (found) {
            const std::uint16_t flags = static_cast<std::uint16_t>(found->flags & ~kModuleNew);
            found->flags = static_cast<std::uint16_t>((e.flags & kSetEntryEnabled) ? flags | kModuleEnabledNextStart
                                                                                  : flags & ~kModuleEnabledNextStart);
        } else {
            AddMissingModuleRecord(e.creator, e.name.c_str(), e.flags, e.strings);
        }
    }
    NotifyManager(kMissingRowsAdd, set);
}

// ---- Images -----------------------------------------------------------------------

bool BuildSetImage(const ModuleSet& set, std::vector<std::uint8_t>* out) {
    const std::size_t size = set.block.size() + kSetImageHeader + 1;
    if (size > std::size_t(kLongestSetImage)) return true;
    out->assign(size, 0);
    std::uint8_t* image = out->data();
    std::memcpy(image, "VSET", 4);
    PutU32(image + 4, kSetImageVersion);
    PutU16(image + 8, 1);
    PutU16(image + 10, set.count);
    PutU32(image + 12, 0);
    const std::string name = CutName(set.name);
    std::memcpy(image + 16, name.c_str(), name.size() + 1);
    if (!set.block.empty()) std::memcpy(image + kSetImageHeader, set.block.data(), set.block.size());
    return false;
}

std::uint32_t ParseSetImage(const std::uint8_t* image, std::size_t size, ModuleSet* out) {
    // The block lies between the header and the spare last byte; an image
    // that cannot hold them, or that is longer than a set may be, or whose
    // entries do not each end within the block, is not a set.
    if (!image || size < std::size_t(kSetImageHeader) + 1 || size > std::size_t(kLongestSetImage)) return 1;
    if (std::memcmp(image, "VSET", 4) != 0) return 1;
    const std::uint16_t count = GetU16(image + 10);
    const std::size_t blockSize = size - kSetImageHeader - 1;
    if (!WalkEntries(image + kSetImageHeader, blockSize, count, nullptr)) return 1;
    ModuleSet set;
    set.version = GetU16(image + 8);
    set.count = count;
    set.flags = GetU32(image + 12);
    const char* name = reinterpret_cast<const char*>(image + 16);
    set.name.assign(name, strnlen(name, kSetNameSize - 1));
    set.block.assign(image + kSetImageHeader, image + kSetImageHeader + blockSize);
    *out = std::move(set);
    return 0;
}

bool SetsAreEqual(const ModuleSet& a, const ModuleSet& b) {
    if (a.name != b.name || a.count != b.count || a.block.size() != b.block.size()) return false;
    std::vector<SetModuleEntry> ea, eb;
    if (!ReadSetEntries(a.block, a.count, &ea) || !ReadSetEntries(b.block, b.count, &eb)) return false;
    for (std::size_t i = 0; i < ea.size() && i < eb.size(); ++i)
        if (ea[i].creator != eb[i].creator || ea[i].flags != eb[i].flags || ea[i].name != eb[i].name) return false;
    return true;
}

// ---- Files ------------------------------------------------------------------------

std::int16_t ImportSetFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return kErrorFileNotFound;
    std::vector<std::uint8_t> bytes;
    char chunk[256];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + file.gcount());
        // Anything this long is not a set: stop reading.
        if (bytes.size() > std::size_t(kLongestSetImage)) break;
    }
    if (file.bad()) return kErrorIO;
    ModuleSet imported;
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "VSET", 4) != 0 ||
        ParseSetImage(bytes.data(), bytes.size(), &imported) != 0) {
        const std::string text = GetIndexedString(kManagerTexts, kNotASetText);
        ShowErrorAlert(kErrorAlert, kIconInformation, text.c_str(), 0);
        return 0;
    }
    bool add = true;
    const std::int16_t existing = FindSetByName(imported.name);
    if (existing != kNewSet) {
        const ModuleSet* stored = GetSet(existing);
        if (stored && SetsAreEqual(imported, *stored)) {
            add = false;
        } else if (gConflictChooser && gConflictChooser(existing, imported)) {
            const std::string base = imported.name;
            for (int n = 2;; ++n) {
                std::string suffix = " (" + std::to_string(n) + ")";
                std::string candidate = base.substr(0, std::min(base.size(), std::size_t(kSetNameSize - 1) - suffix.size())) + suffix;
                if (FindSetByName(candidate) == kNewSet) {
                    imported.name = candidate;
                    break;
                }
            }
        } else {
            add = false;
        }
    }
    if (add) {
        const std::int16_t index = AppendSet(std::move(imported));
        if (index != kNewSet) NotifyManager(kSetAdded, index);
    } else {
        NotifyManager(kSetChosen, existing);
    }
    return 0;
}

std::int16_t ExportSetToFile(std::int16_t set, const std::string& path) {
    const ModuleSet* entry = GetSet(set);
    std::vector<std::uint8_t> image;
    if (!entry || BuildSetImage(*entry, &image)) return 1;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    std::int16_t error = file ? 0 : kErrorIO;
    if (file) {
        file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        file.close();
        if (!file) error = kErrorIO;
    }
    if (error != 0) AlertErrorCode(error);
    return error;
}

void SetModuleSetNotifier(SetNotifier notifier) { gNotifier = notifier; }
void NotifyManager(std::uint32_t event, std::int16_t set) {
    if (gNotifier) gNotifier(event, set);
}
void SetSetConflictChooser(SetConflictChooser chooser) { gConflictChooser = chooser; }

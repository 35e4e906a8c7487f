// The printer description table, its edit levels and the scan of the PPD folders.
#include "print/description_table.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/measurement.h"
#include "platform/message_parameters.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "print/ppd_reader.h"
#include "print/printer_description.h"
#include "system/module/module.h"
#include "system/print/print.h"

namespace {

constexpr std::uint16_t kNoResource = 0xFFFF;
constexpr char kTableName[] = "Printer Definitions";

struct Level {
    Handle table;
    bool changed;
};
std::vector<Level>& Stack() {
    static std::vector<Level> stack;
    return stack;
}

Handle Top() { return Stack().empty() ? kNoHandle : Stack().back().table; }
void MarkChanged() {
    if (!Stack().empty()) Stack().back().changed = true;
}
std::uint32_t CurrentLevel() { return static_cast<std::uint32_t>(Stack().size()); }

template <typename T>
T* Get(Handle pool, std::uint16_t id) {
    const std::int32_t offset = id && pool ? PoolGetTypedRecordOffset(pool, id, 0) : 0;
    return offset ? reinterpret_cast<T*>(DerefHandleAs<std::uint8_t>(pool) + offset) : nullptr;
}

DescriptionTableHeader* Header(Handle t) { return Get<DescriptionTableHeader>(t, 1); }
DescriptionEntry* Entry(std::uint16_t id) { return Get<DescriptionEntry>(Top(), id); }
DescriptionFile* File(std::uint16_t id) { return Get<DescriptionFile>(Top(), id); }

std::string StringOf(Handle t, std::uint16_t id) {
    char buffer[1024] = {};
    if (id) PoolGetString(t, id, 0, sizeof buffer, buffer);
    return buffer;
}

template <typename T>
std::uint16_t Add(Handle t, const T& value) {
    std::int32_t offset = 0;
    const std::uint16_t id = PoolAddRecord(t, sizeof(T), &offset);
    if (id) std::memcpy(DerefHandleAs<std::uint8_t>(t) + offset, &value, sizeof(T));
    return id;
}

Handle NewTable() {
    Handle t = PoolCreate(kDescriptionTableType);
    if (t == kNoHandle) return kNoHandle;
    if (!Add(t, DescriptionTableHeader{12, 16, 0, 0, 0})) {
        PoolDispose(t);
        return kNoHandle;
    }
    return t;
}

// Walk guard: a damaged table must not make a list endless.
std::uint32_t Limit() { return Top() ? DerefHandleAs<PoolHeader>(Top())->highestId + 1u : 0; }

void InsertEntryByName(std::uint16_t id) {
    Handle t = Top();
    const std::string name = StringOf(t, Entry(id)->name);
    std::uint16_t previous = 0, at = Header(t)->firstEntry;
    for (std::uint32_t n = 0; at && n < Limit(); ++n) {
        if (strcasecmp(StringOf(t, Entry(at)->name).c_str(), name.c_str()) > 0) break;
        previous = at;
        at = Entry(at)->next;
    }
    Entry(id)->next = at;
    Entry(id)->previous = previous;
    if (at) Entry(at)->previous = id;
    if (previous) Entry(previous)->next = id;
    else Header(t)->firstEntry = id;
    MarkChanged();
}

void UnlinkEntry(std::uint16_t id) {
    DescriptionEntry e = *Entry(id);
    if (e.previous) Entry(e.previous)->next = e.next;
    else Header(Top())->firstEntry = e.next;
    if (e.next) Entry(e.next)->previous = e.previous;
    MarkChanged();
}

// The head word of the list a file is in.
std::uint16_t* FileListHead(std::uint16_t entry) {
    return entry ? &Entry(entry)->firstFile : &Header(Top())->firstLooseFile;
}

void UnlinkFile(std::uint16_t entry, std::uint16_t file) {
    DescriptionFile f = *File(file);
    if (f.previous) File(f.previous)->next = f.next;
    else *FileListHead(entry) = f.next;
    if (f.next) File(f.next)->previous = f.previous;
    MarkChanged();
}

// Built-in first, then higher version, then newer stamp.
bool FileBefore(const DescriptionFile& a, const DescriptionFile& b) {
    if ((a.folder == kBuiltInFile) != (b.folder == kBuiltInFile)) return a.folder == kBuiltInFile;
    if (a.version != b.version) return a.version > b.version;
    return a.stamp > b.stamp;
}

void LinkFile(std::uint16_t entry, std::uint16_t file) {
    std::uint16_t previous = 0, at = *FileListHead(entry);
    for (std::uint32_t n = 0; at && n < Limit(); ++n) {
        if (entry && FileBefore(*File(file), *File(at))) break;
        previous = at;
        at = File(at)->next;
    }
    File(file)->next = at;
    File(file)->previous = previous;
    if (at) File(at)->previous = file;
    if (previous) File(previous)->next = file;
    else *FileListHead(entry) = file;
    MarkChanged();
}

// Writes a description record as the entry's LASR resource of the current file.
void StoreRecord(std::uint16_t entry, Handle record) {
    const std::string name = StringOf(Top(), Entry(entry)->name);
    const std::uint16_t resource = Entry(entry)->resource;
    Handle existing = resource != kNoResource ? LoadResourceFromCurrentFile(kDescriptionResourceType, static_cast<std::int16_t>(resource)) : kNoHandle;
    if (existing != kNoHandle) {
        CopyHandleData(record, existing);
        MarkResourceChanged(existing);
        WriteResourceData(existing);
        PoolDispose(record);
        return;
    }
    const std::int16_t id = GetUnusedResourceIdInAllFiles(kDescriptionResourceType);
    // A hidden description's record carries no name, so that lookups by name
    // pass it by.
    AddResource(record, kDescriptionResourceType, id, (Entry(entry)->flags & kEntryShown) ? name.c_str() : "");
    SetResourceAttributes(record, static_cast<std::uint16_t>(GetResourceAttributes(record) | 0x20));
    WriteResourceData(record);
    Entry(entry)->resource = static_cast<std::uint16_t>(id);
}

std::string FolderPath(std::uint16_t folder) {
    return folder == kLocalPpdFolder || folder == kSystemPpdFolder ? GetPpdFolder(static_cast<std::int16_t>(folder)) : std::string();
}

void RemoveResourceById(std::uint16_t id);

// Reads the entry's first file again and stores its record.
void UpdateEntryRecord(std::uint16_t entry) {
    DescriptionEntry* e = Entry(entry);
    if (e->level < CurrentLevel()) {
        // Keep the state of the level below so that a discarded edit restores it.
        DescriptionEntry saved = *e;
        saved.savedState = 0;
        const std::uint16_t copy = Add(Top(), saved);
        e = Entry(entry);
        e->savedState = copy;
        e->level = CurrentLevel();
        e->resource = kNoResource;
    }
    if (!e->firstFile) {
        // The record goes with the description, unless the state saved for a
        // discard still needs it: left in the preferences file it would stay
        // there for good, still found by its name.
        const std::uint16_t resource = e->resource;
        const DescriptionEntry* saved = e->savedState ? Entry(e->savedState) : nullptr;
        if (resource != kNoResource && !(saved && saved->resource == resource)) RemoveResourceById(resource);
        e = Entry(entry);
        e->flags |= kEntryDeleted;
        e->resource = kNoResource;
        MarkChanged();
        return;
    }
    DescriptionFile file = *File(e->firstFile);
    if (file.folder == kBuiltInFile) return;
    PpdReadResult result;
    ReadPpdFileAtPath(FolderPath(file.folder) + "/" + StringOf(Top(), file.name), result, nullptr);
    if (result.code == 0 && result.record != kNoHandle) StoreRecord(entry, result.record);
    Entry(entry)->flags &= ~kEntryStale;
    MarkChanged();
}

struct FoundFile {
    std::string name;
    std::uint32_t stamp;
    std::uint16_t folder;
};

// The file's modification time in quarter seconds from 2020 on: it changes
// when the file is written, and a newer file has the higher stamp (of two
// files of one version, the newer provides the description).
std::uint32_t StampOf(const std::filesystem::path& p) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(p, error);
    if (error) return 1;
    const auto since = std::chrono::file_clock::to_sys(written).time_since_epoch();
    const std::int64_t quarters = std::chrono::duration_cast<std::chrono::milliseconds>(since).count() / 250;
    constexpr std::int64_t k2020 = 1577836800LL * 4;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(quarters - k2020, 1, 0xFFFFFFFFLL));
}

void ListPpdFiles(std::uint16_t folder, std::vector<FoundFile>& out) {
    std::error_code error;
    const std::string path = GetPpdFolder(static_cast<std::int16_t>(folder));
    if (path.empty()) return;
    for (const auto& item : std::filesystem::directory_iterator(path, error)) {
        const std::string name = item.path().filename().string();
        if (name.size() < 3 || strcasecmp(name.c_str() + name.size() - 3, "PPD") != 0) continue;
        if (!item.is_regular_file(error)) continue;
        out.push_back({name, StampOf(item.path()), folder});
    }
    std::sort(out.begin(), out.end(), [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
}

bool LoadDescriptionTable(std::int32_t* flags) {
    *flags = 0;
    Handle stored = LoadResourceFromCurrentFile(kDescriptionTableType, 1);
    const ResourceError error = GetResourceError();
    if (stored == kNoHandle && error != kResourceOk && error != kResourceNotFound) return false;
    if (stored != kNoHandle) {
        Handle copy = stored;
        if (CloneHandleInPlace(&copy) != kMemoryOk) return false;
        if (PoolAfterRead(copy, kDescriptionTableType, nullptr, nullptr) && Header(copy) && Header(copy)->mark1 == 12 &&
            Header(copy)->mark2 == 16) {
            Stack().push_back({copy, false});
            return true;
        }
        PoolDispose(copy);
    } else {
        *flags |= kTableMissing;
    }
    Handle table = NewTable();
    if (table == kNoHandle) return false;
    *flags |= kTableBuiltNew | kTableMustBeWritten;
    Stack().push_back({table, true});
    // The built-in records, copied from the program's own resources.
    const std::int16_t preferences = GetCurrentResourceFile();
    for (std::int16_t n = CountResourcesInCurrentFile(kDescriptionResourceType); n >= 1; --n) {
        Handle old = GetNthResourceInCurrentFile(kDescriptionResourceType, n);
        if (old != kNoHandle) RemoveResource(old);
    }
    struct BuiltIn {
        std::int16_t id;
        std::string name;
        Handle data;
    };
    std::vector<BuiltIn> builtIns;
    SetCurrentResourceFile(GetProgramResourceFile());
    for (std::int16_t n = 1; n <= CountResourcesInCurrentFile(kDescriptionResourceType); ++n) {
        Handle h = GetNthResourceInCurrentFile(kDescriptionResourceType, n);
        if (h == kNoHandle) continue;
        BuiltIn b{0, {}, h};
        FourCharCode type;
        GetResourceInfo(h, &b.id, &type, &b.name);
        if (CloneHandleInPlace(&b.data) == kMemoryOk) builtIns.push_back(b);
    }
    SetCurrentResourceFile(preferences);
    for (BuiltIn& b : builtIns) {
        AddResource(b.data, kDescriptionResourceType, b.id, b.name.c_str());
        WriteResourceData(b.data);
        DescriptionEntry e{};
        e.name = PoolAddString(Top(), b.name.c_str());
        e.resource = static_cast<std::uint16_t>(b.id);
        e.flags = kEntryBuiltIn | kEntryShown;
        e.level = 1;
        const std::uint16_t id = Add(Top(), e);
        DescriptionFile f{};
        f.name = PoolAddString(Top(), b.name.c_str());
        f.folder = kBuiltInFile;
        const std::uint16_t file = Add(Top(), f);
        if (!id || !file) continue;
        InsertEntryByName(id);
        LinkFile(id, file);
    }
    return true;
}

void RemoveResourceById(std::uint16_t id) {
    if (id == kNoResource) return;
    Handle h = LoadResourceFromCurrentFile(kDescriptionResourceType, static_cast<std::int16_t>(id));
    if (h != kNoHandle) RemoveResource(h);
}

PpdScanProgress gProgress;
constexpr std::uint32_t kProgressMinimumTicks = 90;

void ShowProgress(std::size_t done, std::size_t total) {
    if (!gProgress.show || total == 0) return;
    const Fixed share = static_cast<Fixed>((static_cast<std::int64_t>(done) << 16) / static_cast<std::int64_t>(total));
    char percent[kMeasurementTextSize] = {};
    MeasurementToText(kUnitPercent, share * 100, percent);
    const std::string text = GetIndexedString(500, 433) + "   " + percent;
    gProgress.show(text.c_str(), share);
}

}  // namespace

void SetPpdScanProgress(const PpdScanProgress& progress) { gProgress = progress; }

std::string MakePpdPath(const char* folderList, std::int16_t index, const char* fileName) {
    std::string list = folderList ? folderList : "";
    std::string folder;
    std::size_t start = 0;
    for (std::int16_t i = 0;; ++i) {
        const std::size_t bar = list.find('|', start);
        if (i == index) {
            folder = list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            break;
        }
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    if (!folder.empty() && folder[0] != '/') folder = sys::GetProgramFolder() + "/" + folder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + (fileName ? fileName : "");
}

std::string GetPpdFolder(std::int16_t kind) {
    if (kind == kLocalPpdFolder) return MakePpdPath(GetIndexedString(516, 1).c_str(), 0, "");
    if (kind != kSystemPpdFolder) return {};
    Handle t = Top();
    if (t && Header(t) && Header(t)->systemFolder) return StringOf(t, Header(t)->systemFolder);
    return sys::GetQueuePpdFolder();
}

bool SetPpdFolder(std::int16_t kind, const std::string& path) {
    Handle t = Top();
    if (kind != kSystemPpdFolder || !t) return false;
    const std::uint16_t id = path.empty() ? 0 : PoolStoreString(t, Header(t)->systemFolder, path.c_str());
    Header(t)->systemFolder = id;
    MarkChanged();
    return true;
}

std::int32_t BeginDescriptionEdit() {
    std::int32_t flags = 0;
    if (Stack().size() >= static_cast<std::size_t>(kMaxDescriptionEditLevels)) return -1;
    if (Stack().empty()) return LoadDescriptionTable(&flags) ? flags : -1;
    Handle copy = Top();
    if (CloneHandleInPlace(&copy) != kMemoryOk) return -1;
    Stack().push_back({copy, false});
    return flags;
}

std::int16_t GetDescriptionEditDepth() { return static_cast<std::int16_t>(Stack().size()); }
Handle GetDescriptionTable() { return Top(); }

bool EndDescriptionEdit(bool commit) {
    if (Stack().empty()) return false;
    const Level level = Stack().back();
    const std::uint32_t depth = CurrentLevel();
    if (!level.changed) {
        PoolDispose(level.table);
        Stack().pop_back();
        return false;
    }
    Handle below = Stack().size() > 1 ? Stack()[Stack().size() - 2].table : kNoHandle;
    auto resourceBelow = [&](std::uint16_t resource) {
        if (!below) return false;
        for (std::uint16_t id = PoolFirstRecordId(below); id; id = PoolNextRecordId(below, id)) {
            auto* e = PoolGetRecordSize(below, id, nullptr) == sizeof(DescriptionEntry) ? Get<DescriptionEntry>(below, id) : nullptr;
            if (e && e->resource == resource) return true;
        }
        return false;
    };
    std::vector<std::uint16_t> entries;
    for (std::uint16_t e = Header(level.table)->firstEntry, n = 0; e && n < Limit(); e = Entry(e)->next, ++n) entries.push_back(e);
    if (!commit) {
        // Below the first level lies the table as stored: the records it
        // names are not this level's to remove.
        Handle stored = kNoHandle;
        if (!below) {
            Handle resource = LoadResourceFromCurrentFile(kDescriptionTableType, 1);
            if (resource != kNoHandle && CloneHandleInPlace(&resource) == kMemoryOk) {
                stored = resource;
                if (PoolAfterRead(stored, kDescriptionTableType, nullptr, nullptr) && Header(stored) &&
                    Header(stored)->mark1 == 12 && Header(stored)->mark2 == 16)
                    below = stored;
            }
        }
        for (std::uint16_t id : entries) {
            const DescriptionEntry e = *Entry(id);
            if (e.level == depth && e.resource != kNoResource && !resourceBelow(e.resource)) RemoveResourceById(e.resource);
        }
        PoolDispose(stored);
        PoolDispose(level.table);
        Stack().pop_back();
        return true;
    }
    for (std::uint16_t id : entries) {
        DescriptionEntry* e = Entry(id);
        if (e->level == depth) e->level = depth > 1 ? depth - 1 : 1;
        if (e->savedState) {
            const DescriptionEntry saved = *Entry(e->savedState);
            if (saved.resource != e->resource) RemoveResourceById(saved.resource);
            PoolDeleteRecord(Top(), Entry(id)->savedState);
            e = Entry(id);
            e->savedState = 0;
        }
        if (e->flags & kEntryChanged) {
            Handle h = e->resource != kNoResource ? LoadResourceFromCurrentFile(kDescriptionResourceType, static_cast<std::int16_t>(e->resource)) : kNoHandle;
            if (h != kNoHandle) {
                std::int16_t rid;
                FourCharCode type;
                std::string name;
                GetResourceInfo(h, &rid, &type, &name);
                SetResourceInfo(h, rid, (e->flags & kEntryShown) ? StringOf(Top(), e->name).c_str() : "");
            }
            Entry(id)->flags &= ~kEntryChanged;
        }
        if (depth == 1 && (Entry(id)->flags & kEntryDeleted)) {
            RemoveResourceById(Entry(id)->resource);
            UnlinkEntry(id);
            PoolDeleteRecord(Top(), id);
        }
    }
    PoolCompact(level.table);
    Stack().pop_back();
    if (below) {
        CopyHandleData(level.table, below);
        Stack().back().changed = true;
        PoolDispose(level.table);
        return true;
    }
    Handle stored = LoadResourceFromCurrentFile(kDescriptionTableType, 1);
    if (stored != kNoHandle) {
        CopyHandleData(level.table, stored);
        MarkResourceChanged(stored);
        WriteResourceData(stored);
        PoolDispose(level.table);
    } else {
        AddResource(level.table, kDescriptionTableType, 1, kTableName);
        WriteResourceData(level.table);
    }
    UpdateResourceFile(GetCurrentResourceFile());
    return true;
}

void ScanPpdFolders() {
    const bool began = Stack().empty();
    std::int32_t loadFlags = 0;
    if (began) {
        loadFlags = BeginDescriptionEdit();
        if (loadFlags < 0) return;
    }
    if (Header(Top())->systemFolder == 0) sys::RefreshQueuePpdFolder();
    const bool changedBefore = Stack().back().changed;
    Stack().back().changed = false;
    std::vector<FoundFile> found;
    ListPpdFiles(kLocalPpdFolder, found);
    ListPpdFiles(kSystemPpdFolder, found);

    auto takeFound = [&](const DescriptionFile& f, const std::string& name) {
        for (auto it = found.begin(); it != found.end(); ++it)
            if (it->stamp == f.stamp && strcasecmp(it->name.c_str(), name.c_str()) == 0) {
                const std::uint16_t folder = it->folder;
                found.erase(it);
                return static_cast<int>(folder);
            }
        return 0;
    };
    std::vector<std::uint16_t> entries;
    for (std::uint16_t e = Header(Top())->firstEntry, n = 0; e && n < Limit(); e = Entry(e)->next, ++n) entries.push_back(e);
    entries.push_back(0);  // the loose files
    for (std::uint16_t entry : entries) {
        std::vector<std::uint16_t> files;
        for (std::uint16_t f = *FileListHead(entry), n = 0; f && n < Limit(); f = File(f)->next, ++n) files.push_back(f);
        for (std::uint16_t f : files) {
            const DescriptionFile file = *File(f);
            if (file.folder == kBuiltInFile) continue;
            if (int folder = takeFound(file, StringOf(Top(), file.name))) {
                if (folder != file.folder) {
                    File(f)->folder = static_cast<std::uint16_t>(folder);
                    MarkChanged();
                }
                continue;
            }
            const bool wasFirst = entry && Entry(entry)->firstFile == f;
            UnlinkFile(entry, f);
            PoolDeleteRecord(Top(), file.name);
            PoolDeleteRecord(Top(), f);
            if (wasFirst) Entry(entry)->flags |= kEntryStale;
        }
        if (entry && !(Entry(entry)->flags & kEntryDeleted)) {
            const std::uint16_t resource = Entry(entry)->resource;
            Handle h = resource != kNoResource ? LoadResourceFromCurrentFile(kDescriptionResourceType, static_cast<std::int16_t>(resource)) : kNoHandle;
            if (h == kNoHandle && !(Entry(entry)->flags & kEntryBuiltIn)) {
                Entry(entry)->flags |= kEntryStale;
                Entry(entry)->resource = kNoResource;
                MarkChanged();
            }
        }
    }

    Handle keywords = kNoHandle;
    RetainPpdReader();
    // Counted from the progress's first showing, so that it stays the whole
    // moment however the ticks fall around that call.
    std::uint32_t progressStart = 0;
    std::size_t done = 0;
    for (const FoundFile& ff : found) {
        ShowProgress(done++, found.size());
        if (done == 1) progressStart = GetTickCount60();
        DescriptionFile f{};
        f.name = PoolAddString(Top(), ff.name.c_str());
        f.stamp = ff.stamp;
        f.folder = ff.folder;
        PpdReadResult result;
        ReadPpdFileAtPath(GetPpdFolder(static_cast<std::int16_t>(ff.folder)) + "/" + ff.name, result, &keywords);
        f.version = static_cast<std::uint32_t>(result.version);
        f.result = static_cast<std::uint16_t>(result.code);
        const std::uint16_t file = Add(Top(), f);
        if (!file) {
            PoolDispose(result.record);
            continue;
        }
        MarkChanged();
        if (result.code != 0) {
            LinkFile(0, file);
            continue;
        }
        std::uint16_t entry = FindDescriptionEntryByName(result.name.c_str());
        if (!entry) {
            for (std::uint16_t e = Header(Top())->firstEntry, n = 0; e && n < Limit(); e = Entry(e)->next, ++n)
                if (strcasecmp(StringOf(Top(), Entry(e)->name).c_str(), result.name.c_str()) == 0) entry = e;
        }
        if (!entry) {
            DescriptionEntry e{};
            e.name = PoolAddString(Top(), result.name.c_str());
            e.resource = kNoResource;
            e.flags = kEntryShown;
            e.level = CurrentLevel();
            entry = Add(Top(), e);
            if (!entry) {
                PoolDispose(result.record);
                continue;
            }
            InsertEntryByName(entry);
        } else if (Entry(entry)->flags & kEntryDeleted) {
            Entry(entry)->flags = (Entry(entry)->flags & ~kEntryDeleted) | kEntryShown;
        }
        LinkFile(entry, file);
        if (Entry(entry)->firstFile == file) {
            if (Entry(entry)->level < CurrentLevel()) {
                PoolDispose(result.record);
                UpdateEntryRecord(entry);
            } else {
                StoreRecord(entry, result.record);
                Entry(entry)->flags &= ~kEntryStale;
            }
        } else {
            PoolDispose(result.record);
        }
    }
    ReleasePpdReader();
    if (!found.empty() && gProgress.show) {
        ShowProgress(found.size(), found.size());
        // Long enough to be read, even when the reading was quicker.
        while (GetTickCount60() - progressStart < kProgressMinimumTicks) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (gProgress.close) gProgress.close();
    }
    if (Stack().back().changed) {
        std::vector<std::uint16_t> all;
        for (std::uint16_t e = Header(Top())->firstEntry, n = 0; e && n < Limit(); e = Entry(e)->next, ++n) all.push_back(e);
        for (std::uint16_t e : all)
            if ((Entry(e)->flags & kEntryStale) || !Entry(e)->firstFile) UpdateEntryRecord(e);
        PoolCompact(Top());
    }
    const bool changed = Stack().back().changed;
    Stack().back().changed = changed || changedBefore;
    if (began) EndDescriptionEdit((loadFlags & kTableBuiltNew) || changed);
}

std::uint16_t FirstDescriptionEntry(std::int16_t mode) {
    Handle t = Top();
    if (!t) return 0;
    const std::uint16_t first = Header(t)->firstEntry;
    if (!first) return 0;
    const DescriptionEntry* e = Entry(first);
    const bool take = ((e->flags & kEntryShown) || (mode & kDescriptionWalkHidden)) && (!(e->flags & kEntryDeleted) || (mode & kDescriptionWalkDeleted));
    return take ? first : NextDescriptionEntry(first, mode);
}

std::uint16_t NextDescriptionEntry(std::uint16_t entry, std::int16_t mode) {
    std::uint32_t n = 0;
    for (const DescriptionEntry* e = Entry(entry); e && e->next && n++ < Limit();) {
        const std::uint16_t id = e->next;
        e = Entry(id);
        if (!e) return 0;
        if (((e->flags & kEntryShown) || (mode & kDescriptionWalkHidden)) && (!(e->flags & kEntryDeleted) || (mode & kDescriptionWalkDeleted)))
            return id;
    }
    return 0;
}

std::string GetDescriptionEntryName(std::uint16_t entry) {
    const DescriptionEntry* e = Entry(entry);
    return e ? StringOf(Top(), e->name) : std::string();
}
std::uint32_t GetDescriptionEntryFlags(std::uint16_t entry) {
    const DescriptionEntry* e = Entry(entry);
    return e ? e->flags : 0;
}
std::uint16_t GetDescriptionEntryResource(std::uint16_t entry) {
    const DescriptionEntry* e = Entry(entry);
    return e ? e->resource : kNoResource;
}
std::uint16_t GetDescriptionEntryFile(std::uint16_t entry) {
    const DescriptionEntry* e = Entry(entry);
    return e ? e->firstFile : 0;
}

bool GetDescriptionFileInfo(std::uint16_t file, std::uint16_t* folder, std::uint32_t* version, std::uint32_t* stamp,
                            std::uint16_t* result) {
    const DescriptionFile* f = File(file);
    if (!f) return false;
    if (folder) *folder = f->folder;
    if (version) *version = f->version;
    if (stamp) *stamp = f->stamp;
    if (result) *result = f->result;
    return true;
}

std::string GetDescriptionFilePath(std::uint16_t file, bool withFolder) {
    const DescriptionFile* f = File(file);
    if (!f) return {};
    std::string name = StringOf(Top(), f->name);
    if (!withFolder) return name;
    std::string folder = FolderPath(f->folder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + name;
}

std::uint16_t FindDescriptionEntryByName(const char* name) {
    Handle t = Top();
    if (!t) return 0;
    std::uint32_t n = 0;
    for (std::uint16_t e = Header(t)->firstEntry; e && n++ < Limit(); e = Entry(e)->next) {
        const int order = strcasecmp(StringOf(t, Entry(e)->name).c_str(), name);
        if (order == 0) return e;
        if (order > 0) return 0;
    }
    return 0;
}

std::uint16_t FindDescriptionEntryByResource(std::uint16_t resource) {
    Handle t = Top();
    if (!t) return 0;
    std::uint32_t n = 0;
    for (std::uint16_t e = Header(t)->firstEntry; e && n++ < Limit(); e = Entry(e)->next)
        if (Entry(e)->resource == resource) return e;
    return 0;
}

bool SetDescriptionShown(std::uint16_t entry, bool shown) {
    DescriptionEntry* e = Entry(entry);
    if (!e || (e->flags & kEntryBuiltIn)) return shown;
    if (((e->flags & kEntryShown) != 0) != shown) {
        e->flags = (shown ? e->flags | kEntryShown : e->flags & ~kEntryShown) | kEntryChanged;
        MarkChanged();
    }
    return shown;
}

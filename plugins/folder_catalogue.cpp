// The folder catalogue: the table of clients and their edit levels, the
// change list of keys, committing to the preferences file, and the host
// functions over folders, file types, groups, items and client records.
#include "plugins/folder_catalogue.h"

#include <cstring>
#include <string>

#include "callbacks/callback_registry.h"
#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "plugins/folder_catalogue_records.h"
#include "system/module/module.h"
#include "ui/preferences_store.h"

using namespace folder_db;

namespace {

constexpr std::int32_t kEntrySize = static_cast<std::int32_t>(sizeof(FolderCatalogueEntry));
constexpr std::int32_t kTableHeader = 4;
constexpr std::uint16_t kChangeGrowth = 32;

Handle gCatalogue = kNoHandle;  // u32 count, then the entries

std::uint32_t EntryCount() {
    if (gCatalogue == kNoHandle || GetHandleSize(gCatalogue) < kTableHeader) return 0;
    std::uint32_t count = 0;
    std::memcpy(&count, DerefHandle(gCatalogue), 4);
    return count;
}

void WriteEntry(std::int32_t index, const FolderCatalogueEntry& entry) {
    std::memcpy(DerefHandleAs<std::uint8_t>(gCatalogue) + kTableHeader + index * kEntrySize, &entry, sizeof entry);
}

// Runs with the preferences file as the current resource file.
class PreferencesCurrent {
public:
    PreferencesCurrent() : saved_(GetCurrentResourceFile()), file_(GetPreferencesFileReference()) {
        if (file_) SetCurrentResourceFile(file_);
    }
    ~PreferencesCurrent() { SetCurrentResourceFile(saved_); }
    bool Open() const { return file_ != 0; }
    std::int16_t File() const { return file_; }

private:
    std::int16_t saved_;
    std::int16_t file_;
};

// The client code of a stored database; 0 when its block is not a sound pool.
std::uint32_t StoredClientCode(Handle resource) {
    Handle copy = resource;
    if (CloneHandleInPlace(&copy) != 0 || copy == kNoHandle) return 0;
    std::uint32_t code = 0;
    FolderDbHeader header{};
    if (FolderDbCheckPool(copy) && ReadHeader(copy, &header)) code = header.clientCode;
    FreeHandle(copy);
    return code;
}

FolderDbChange ReadChange(const FolderCatalogueEntry& entry, std::int32_t index) {
    FolderDbChange change{};
    std::memcpy(&change, DerefHandleAs<std::uint8_t>(entry.changes) + index * sizeof change, sizeof change);
    return change;
}

void WriteChange(const FolderCatalogueEntry& entry, std::int32_t index, const FolderDbChange& change) {
    std::memcpy(DerefHandleAs<std::uint8_t>(entry.changes) + index * sizeof change, &change, sizeof change);
}

// A database that is one of an entry's open copies, with its header.
bool OpenCopy(Handle database, FolderDbHeader* header) {
    if (database == kNoHandle || !ReadHeader(database, header)) return false;
    const std::int32_t index = FolderDbFind(header->clientCode);
    FolderCatalogueEntry entry{};
    if (index < 0 || !FolderDbReadEntry(index, &entry)) return false;
    const std::int32_t level = header->level;
    return level >= 1 && level <= kFolderDbMaxLevels && static_cast<std::uint32_t>(level) <= entry.depth &&
           entry.slots[level - 1].database == database;
}

bool Valid(Handle database) {
    FolderDbHeader header{};
    return OpenCopy(database, &header);
}

// Appends a record at the end of a doubly linked list whose head is *head
// and whose links are `next` and `previous` of T.
template <typename T>
std::uint16_t AppendToList(Handle database, T record, std::uint16_t FolderDbHeader::*head) {
    FolderDbHeader header{};
    if (!ReadHeader(database, &header)) return 0;
    std::uint16_t last = 0;
    std::int32_t steps = WalkLimit(database);
    for (std::uint16_t at = header.*head; at != 0 && steps-- > 0;) {
        T rec{};
        if (!Read(database, at, &rec)) break;
        last = at;
        at = rec.next;
    }
    record.previous = last;
    record.next = 0;
    const std::uint16_t id = Add(database, record);
    if (id == 0) return 0;
    T before{};
    if (last != 0 && Read(database, last, &before)) {
        before.next = id;
        Write(database, last, before);
    } else {
        ReadHeader(database, &header);
        header.*head = id;
        WriteHeader(database, header);
    }
    return id;
}

template <typename T>
std::uint16_t NextInList(Handle database, std::uint16_t id) {
    if (!Valid(database)) return 0;
    T rec{};
    return Read(database, id, &rec) ? rec.next : 0;
}

template <typename T>
bool GetStringField(Handle database, std::uint16_t group, std::uint16_t T::*field, std::int32_t maxLength,
                    char* out) {
    if (!Valid(database) || !out || maxLength < 1) return false;
    T rec{};
    if (!Read(database, group, &rec)) return false;
    return CopyOut(String(database, rec.*field), maxLength, out);
}

// Sets the user value of a group or item record; the value it had, 0 for
// no such record.
template <typename T>
std::uint32_t ExchangeUserValue(Handle database, std::uint16_t id, std::uint32_t value) {
    T rec{};
    if (!Valid(database) || !Read(database, id, &rec)) return 0;
    const std::uint32_t previous = rec.userValue;
    rec.userValue = value;
    Write(database, id, rec);
    return previous;
}

template <typename T>
std::uint32_t UserValueOf(Handle database, std::uint16_t id) {
    T rec{};
    return Valid(database) && Read(database, id, &rec) ? rec.userValue : 0;
}

void Dispatch(const FolderDbLevelSlot& slot, FolderDbRequest* request) {
    request->userValue = slot.userValue;
    request->database = slot.database;
    DispatchModuleCallback(kTargetFirstEligible, static_cast<std::int32_t>(slot.callbackId), request);
}

void FreeLevels(FolderCatalogueEntry* entry) {
    for (std::uint32_t k = 0; k < entry->depth && k < static_cast<std::uint32_t>(kFolderDbMaxLevels); ++k)
        if (entry->slots[k].database != kNoHandle) FreeHandle(entry->slots[k].database);
    if (entry->changes != kNoHandle) FreeHandle(entry->changes);
}

}  // namespace

namespace folder_db {

bool FindCurrentLevel(Handle database, std::int32_t* index, FolderDbLevelSlot* slot, std::int32_t* level) {
    FolderDbHeader header{};
    if (!OpenCopy(database, &header)) return false;
    *index = FolderDbFind(header.clientCode);
    FolderCatalogueEntry entry{};
    FolderDbReadEntry(*index, &entry);
    *level = header.level;
    *slot = entry.slots[header.level - 1];
    return true;
}

std::string FolderPath(Handle database, std::uint16_t folder) {
    FolderDbFolder rec{};
    if (!Read(database, folder, &rec) || rec.pathString == 0) return {};
    if (PoolGetRecordType(database, rec.pathString) != kPoolStringType) return {};
    if (rec.kind < kFolderKindAbsolute || rec.kind > kFolderKindProgram) return {};
    std::string path;
    if (rec.kind != kFolderKindAbsolute) path = sys::GetProgramFolder() + "/";
    if (rec.kind != kFolderKindProgram) path += String(database, rec.pathString).substr(0, 255);
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

}  // namespace folder_db

bool FolderDbCheckPool(Handle database) {
    if (database == kNoHandle || !PoolAfterRead(database, kFolderDbType, nullptr, nullptr)) return false;
    FolderDbHeader header{};
    return ReadHeader(database, &header);
}

bool FolderDbReadEntry(std::int32_t index, FolderCatalogueEntry* entry) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= EntryCount()) return false;
    std::memcpy(entry, DerefHandleAs<std::uint8_t>(gCatalogue) + kTableHeader + index * kEntrySize, sizeof *entry);
    return true;
}

bool FolderDbLoad() {
    PreferencesCurrent preferences;
    if (!preferences.Open()) return false;
    const std::int16_t count = std::max<std::int16_t>(0, CountResourcesInCurrentFile(kFolderDbType));
    Handle table = AllocateHandleClear(kTableHeader + count * kEntrySize);
    if (table == kNoHandle) return false;
    const std::uint32_t stored = static_cast<std::uint32_t>(count);
    std::memcpy(DerefHandle(table), &stored, 4);
    gCatalogue = table;
    for (std::int16_t n = 1; n <= count; ++n) {
        FolderCatalogueEntry entry{};
        entry.resourceId = -1;
        Handle resource = GetNthResourceInCurrentFile(kFolderDbType, n);
        if (resource != kNoHandle) {
            std::int16_t id = 0;
            FourCharCode type = 0;
            GetResourceInfo(resource, &id, &type, nullptr);
            entry.clientCode = StoredClientCode(resource);
            if (entry.clientCode != 0) entry.resourceId = id;
        }
        WriteEntry(n - 1, entry);
    }
    return true;
}

std::int32_t FolderDbFind(std::uint32_t clientCode) {
    if (gCatalogue == kNoHandle && !FolderDbLoad()) return -1;
    for (std::int32_t i = static_cast<std::int32_t>(EntryCount()) - 1; i >= 0; --i) {
        FolderCatalogueEntry entry{};
        FolderDbReadEntry(i, &entry);
        if (entry.clientCode == clientCode) return i;
    }
    return -1;
}

void DisposeFolderCatalogue() {
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(EntryCount()); ++i) {
        FolderCatalogueEntry entry{};
        FolderDbReadEntry(i, &entry);
        FreeLevels(&entry);
    }
    DisposeHandleAndClear(&gCatalogue);
}

std::uint8_t FolderDbExists(std::uint32_t clientCode) { return clientCode != 0 && FolderDbFind(clientCode) >= 0; }

Handle FolderDbCreate(std::uint32_t clientCode, std::uint32_t callbackId, std::uint32_t userValue) {
    if (clientCode == 0 || FolderDbFind(clientCode) >= 0 || gCatalogue == kNoHandle) return kNoHandle;
    Handle pool = PoolCreate(kFolderDbType);
    if (pool == kNoHandle) return kNoHandle;
    const FolderDbHeader header{clientCode, 1, 1, 1, 0, 0, 0, 0};
    if (Add(pool, header) != 1) {
        PoolDispose(pool);
        return kNoHandle;
    }
    std::int32_t index = FolderDbFind(0);
    if (index < 0) {
        const std::uint32_t count = EntryCount();
        if (!ResizeHandle(gCatalogue, kTableHeader + static_cast<std::int32_t>(count + 1) * kEntrySize)) {
            PoolDispose(pool);
            return kNoHandle;
        }
        const std::uint32_t grown = count + 1;
        std::memcpy(DerefHandle(gCatalogue), &grown, 4);
        index = static_cast<std::int32_t>(count);
    }
    FolderCatalogueEntry entry{};
    entry.clientCode = clientCode;
    entry.resourceId = -1;
    entry.depth = 1;
    entry.slots[0] = {pool, callbackId, userValue};
    WriteEntry(index, entry);
    return pool;
}

Handle FolderDbOpen(std::uint32_t clientCode, std::uint32_t callbackId, std::uint32_t userValue) {
    if (clientCode == 0) return kNoHandle;
    const std::int32_t index = FolderDbFind(clientCode);
    FolderCatalogueEntry entry{};
    if (!FolderDbReadEntry(index, &entry)) return kNoHandle;
    // The entry has room for eight levels: a ninth is refused.
    if (entry.depth >= static_cast<std::uint32_t>(kFolderDbMaxLevels)) return kNoHandle;
    Handle copy = kNoHandle;
    if (entry.depth == 0) {
        if (entry.resourceId == -1) return kNoHandle;
        {
            PreferencesCurrent preferences;
            if (!preferences.Open()) return kNoHandle;
            const Handle resource = LoadResourceFromCurrentFile(kFolderDbType, entry.resourceId);
            copy = resource;
            // A resource with unwritten changes cannot be detached: the
            // caller then gets a copy, and the resource stays the file's.
            if (resource != kNoHandle) {
                DetachResourceHandle(resource);
                if (GetResourceError() != kResourceOk && CloneHandleInPlace(&copy) != 0) copy = kNoHandle;
            }
        }
        if (copy == kNoHandle) return kNoHandle;
        // A damaged block is refused and stays in the file as it was.
        FolderDbHeader header{};
        if (!FolderDbCheckPool(copy) || !ReadHeader(copy, &header) || header.clientCode != clientCode) {
            FreeHandle(copy);
            return kNoHandle;
        }
    } else {
        const Handle inner = entry.slots[entry.depth - 1].database;
        FolderDbHeader header{};
        if (!ReadHeader(inner, &header)) return kNoHandle;
        copy = inner;
        if (CloneHandleInPlace(&copy) != 0 || copy == kNoHandle || copy == inner) return kNoHandle;
        header.current = 0;
        WriteHeader(inner, header);
    }
    entry.slots[entry.depth] = {copy, callbackId, userValue};
    entry.depth += 1;
    WriteEntry(index, entry);
    FolderDbHeader header{};
    ReadHeader(copy, &header);
    header.level = static_cast<std::int16_t>(entry.depth);
    header.fresh = 0;
    header.current = 1;
    WriteHeader(copy, header);
    return copy;
}

Handle FolderDbGetCurrent(std::uint32_t clientCode) {
    if (clientCode == 0) return kNoHandle;
    FolderCatalogueEntry entry{};
    if (!FolderDbReadEntry(FolderDbFind(clientCode), &entry) || entry.depth == 0) return kNoHandle;
    return entry.slots[entry.depth - 1].database;
}

void FolderDbNotifyChange(std::int32_t index, std::int32_t changeIndex, std::int32_t level) {
    FolderCatalogueEntry entry{};
    if (!FolderDbReadEntry(index, &entry) || level < 1 || level > kFolderDbMaxLevels) return;
    if (changeIndex < 0 || changeIndex >= entry.changeCount) return;
    FolderDbRequest request{};
    request.kind = kFolderDbKeyGone;
    request.key = ReadChange(entry, changeIndex).key;
    Dispatch(entry.slots[level - 1], &request);
}

void FolderDbRemoveChange(std::int32_t index, std::int32_t changeIndex) {
    FolderCatalogueEntry entry{};
    if (!FolderDbReadEntry(index, &entry) || changeIndex < 0 || changeIndex >= entry.changeCount) return;
    auto* bytes = DerefHandleAs<std::uint8_t>(entry.changes);
    std::memmove(bytes + changeIndex * sizeof(FolderDbChange), bytes + (changeIndex + 1) * sizeof(FolderDbChange),
                 (entry.changeCount - changeIndex - 1) * sizeof(FolderDbChange));
    entry.changeCount -= 1;
    WriteEntry(index, entry);
}

void FolderDbAddChange(std::int32_t index, std::int32_t level, std::uint32_t key, std::int32_t mode) {
    FolderCatalogueEntry entry{};
    if (key > kFolderDbHighestKey || level < 0 || level > 10 || !FolderDbReadEntry(index, &entry)) return;
    if (mode == 2) {
        for (std::int32_t i = 0; i < entry.changeCount; ++i) {
            FolderDbChange change = ReadChange(entry, i);
            if (change.key != key) continue;
            if (change.madeLevel == level) {
                FolderDbNotifyChange(index, i, level);
                FolderDbRemoveChange(index, i);
            } else {
                change.givenUpLevel = static_cast<std::int16_t>(level);
                WriteChange(entry, i, change);
            }
            return;
        }
    }
    if (entry.changeCount >= entry.changeCapacity) {
        const std::int32_t capacity = entry.changeCapacity + kChangeGrowth;
        if (capacity > 0xFFFF) return;
        const std::int32_t bytes = capacity * static_cast<std::int32_t>(sizeof(FolderDbChange));
        if (entry.changes == kNoHandle) {
            entry.changes = AllocateHandle(bytes);
            if (entry.changes == kNoHandle) return;
        } else if (!ResizeHandle(entry.changes, bytes)) {
            return;
        }
        entry.changeCapacity = static_cast<std::uint16_t>(capacity);
    }
    const FolderDbChange change{static_cast<std::int16_t>(mode == 1 ? level : -1),
                                static_cast<std::int16_t>(mode == 2 ? level : -1), key};
    WriteChange(entry, entry.changeCount, change);
    entry.changeCount += 1;
    WriteEntry(index, entry);
}

std::uint8_t FolderDbClose(Handle database, std::uint8_t commit) {
    FolderDbHeader header{};
    if (database == kNoHandle || !ReadHeader(database, &header)) return 0;
    const std::int32_t level = header.level;
    const std::int32_t index = FolderDbFind(header.clientCode);
    FolderCatalogueEntry entry{};
    if (!FolderDbReadEntry(index, &entry) || level < 1 || level > kFolderDbMaxLevels ||
        entry.depth != static_cast<std::uint32_t>(level) || entry.slots[level - 1].database != database ||
        !header.current)
        return 0;

    // The target of a commit is made and filled first, so that a failure
    // there leaves the level open with nothing lost. It is filled again after
    // the keys are reported: what the client writes while it hears of them
    // belongs to the committed level.
    Handle target = kNoHandle;
    std::uint8_t rememberedFresh = 0;
    if (commit && level == 1) {
        PreferencesCurrent preferences;
        if (!preferences.Open()) return 0;
        if (entry.resourceId != -1) target = LoadResourceFromCurrentFile(kFolderDbType, entry.resourceId);
        PoolCompact(database);
        if (target == kNoHandle) {
            target = AllocateHandle(0);
            if (target == kNoHandle) return 0;
            const std::int16_t id = GetUnusedResourceId(kFolderDbType);
            AddResource(target, kFolderDbType, id, "");
            if (GetResourceError() != kResourceOk) {
                FreeHandle(target);
                return 0;
            }
            entry.resourceId = id;
            WriteEntry(index, entry);
        }
        if (CopyHandleData(database, target) != 0) return 0;
    } else if (commit) {
        target = entry.slots[level - 2].database;
        FolderDbHeader outer{};
        if (!ReadHeader(target, &outer)) return 0;
        rememberedFresh = outer.fresh;
        if (CopyHandleData(database, target) != 0) return 0;
    }

    for (std::int32_t i = entry.changeCount - 1; i >= 0; --i) {
        FolderDbReadEntry(index, &entry);
        if (i >= entry.changeCount) continue;
        FolderDbChange change = ReadChange(entry, i);
        if (!commit) {
            if (change.madeLevel == level) {
                FolderDbNotifyChange(index, i, level);
                FolderDbRemoveChange(index, i);
            } else if (change.givenUpLevel == level) {
                if (change.madeLevel == -1) {
                    FolderDbRemoveChange(index, i);
                } else {
                    change.givenUpLevel = -1;
                    WriteChange(entry, i, change);
                }
            }
            continue;
        }
        if (change.madeLevel == level) change.madeLevel = static_cast<std::int16_t>(level - 1);
        if (change.givenUpLevel == level) change.givenUpLevel = static_cast<std::int16_t>(level - 1);
        WriteChange(entry, i, change);
        if (change.madeLevel == change.givenUpLevel || change.givenUpLevel == 0) {
            FolderDbNotifyChange(index, i, level);
            FolderDbRemoveChange(index, i);
        }
    }
    FolderDbReadEntry(index, &entry);

    if (commit) {
        // The room is there already unless the client grew the database
        // meanwhile; without more, the target keeps the copy made above.
        if (level == 1) PoolCompact(database);
        CopyHandleData(database, target);
        FolderDbHeader written{};
        ReadHeader(target, &written);
        written.level = static_cast<std::int16_t>(level - 1);
        written.current = 1;
        written.fresh = static_cast<std::uint8_t>(written.fresh | rememberedFresh);
        WriteHeader(target, written);
        if (level == 1) SavePreferencesFile(target);
    } else if (level > 1) {
        FolderDbHeader outer{};
        const Handle below = entry.slots[level - 2].database;
        if (ReadHeader(below, &outer)) {
            outer.current = 1;
            WriteHeader(below, outer);
        }
    }

    if (level == 1) entry.changeCount = 0;
    FreeHandle(database);
    entry.slots[level - 1] = {};
    entry.depth -= 1;
    if (!commit && level == 1 && entry.resourceId == -1) {
        if (entry.changes != kNoHandle) FreeHandle(entry.changes);
        entry = {};
    }
    WriteEntry(index, entry);
    return commit ? 1 : 0;
}

// Folders.

std::uint8_t FolderDbSetFolderInfo(Handle database, std::uint16_t folder, std::uint32_t kind, const char* path) {
    FolderDbFolder rec{};
    if (!Valid(database) || !Read(database, folder, &rec)) return 0;
    const char* text = path ? path : "";
    if (rec.pathString != 0 && PoolGetRecordType(database, rec.pathString) != kPoolStringType) rec.pathString = 0;
    const std::uint16_t id = PoolStoreString(database, rec.pathString, text);
    if (id == 0) return 0;
    rec.kind = kind;
    rec.pathString = id;
    return Write(database, folder, rec);
}

std::uint16_t FolderDbAddFolder(Handle database) {
    if (!Valid(database)) return 0;
    return AppendToList(database, FolderDbFolder{}, &FolderDbHeader::firstFolder);
}

std::uint16_t FolderDbAddProgramFolder(Handle database) {
    const std::uint16_t folder = FolderDbAddFolder(database);
    if (folder != 0) FolderDbSetFolderInfo(database, folder, kFolderKindProgram, nullptr);
    return folder;
}

std::uint16_t FolderDbGetFirstFolder(Handle database) {
    FolderDbHeader header{};
    return OpenCopy(database, &header) ? header.firstFolder : 0;
}

std::uint16_t FolderDbGetNextFolder(Handle database, std::uint16_t folder) {
    return NextInList<FolderDbFolder>(database, folder);
}

std::uint8_t FolderDbDeleteFolder(Handle database, std::uint16_t folder) {
    FolderDbFolder rec{};
    FolderDbHeader header{};
    if (!OpenCopy(database, &header) || folder == 1 || !Read(database, folder, &rec)) return 0;
    FolderDbFolder linked{};
    if (rec.previous != 0 && Read(database, rec.previous, &linked)) {
        linked.next = rec.next;
        Write(database, rec.previous, linked);
    } else if (header.firstFolder == folder) {
        header.firstFolder = rec.next;
        WriteHeader(database, header);
    }
    if (rec.next != 0 && Read(database, rec.next, &linked)) {
        linked.previous = rec.previous;
        Write(database, rec.next, linked);
    }
    std::int32_t steps = WalkLimit(database);
    for (std::uint16_t at = rec.firstItem; at != 0 && steps-- > 0;) {
        FolderDbItem item{};
        if (!Read(database, at, &item)) break;
        const std::uint16_t next = item.nextInFolder;
        item.folder = 0;
        item.nextInFolder = 0;
        item.previousInFolder = 0;
        Write(database, at, item);
        at = next;
    }
    if (rec.pathString != 0 && PoolGetRecordType(database, rec.pathString) == kPoolStringType)
        PoolDeleteRecord(database, rec.pathString);
    PoolDeleteRecord(database, folder);
    return 1;
}

std::uint8_t FolderDbGetFolderInfo(Handle database, std::uint16_t folder, std::uint32_t* outKind,
                                   std::int32_t maxLength, char* outPath) {
    FolderDbFolder rec{};
    if (!Valid(database) || !Read(database, folder, &rec)) return 0;
    if (outKind) *outKind = rec.kind;
    if (!outPath || maxLength < 1) return 1;
    if (rec.pathString == 0) {
        outPath[0] = 0;
        return 1;
    }
    if (rec.kind < kFolderKindAbsolute || rec.kind > kFolderKindProgram) return 1;
    CopyOut(FolderPath(database, folder), maxLength, outPath);
    return 1;
}

std::uint32_t FolderDbStubA(std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }
std::uint32_t FolderDbStubB(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return 0; }

// File types.

std::uint16_t FolderDbAddFileTypeRecord(Handle database, const FolderDbFileType& record) {
    if (!Valid(database)) return 0;
    return AppendToList(database, record, &FolderDbHeader::firstFileType);
}

std::uint16_t FolderDbAddFileType(Handle database, const char* pattern) {
    // A longer pattern cannot be stored; cut, it would match other files.
    if (!pattern || std::strlen(pattern) > static_cast<std::size_t>(kFolderDbPatternLimit)) return 0;
    FolderDbFileType record{};
    std::memcpy(record.pattern, pattern, std::strlen(pattern));
    return FolderDbAddFileTypeRecord(database, record);
}

std::uint16_t FolderDbGetFirstFileType(Handle database) {
    FolderDbHeader header{};
    return OpenCopy(database, &header) ? header.firstFileType : 0;
}

std::uint16_t FolderDbGetNextFileType(Handle database, std::uint16_t fileType) {
    return NextInList<FolderDbFileType>(database, fileType);
}

std::uint8_t FolderDbGetFileTypeInfo(Handle database, std::uint16_t fileType, std::uint32_t* outValue1,
                                     std::uint32_t* outValue2, char* outPattern) {
    FolderDbFileType rec{};
    if (!Valid(database) || !Read(database, fileType, &rec)) return 0;
    if (outValue1) *outValue1 = rec.value1;
    if (outValue2) *outValue2 = rec.value2;
    if (outPattern) CopyOut(FieldText(rec.pattern), 16, outPattern);
    return 1;
}

// Groups.

std::uint16_t FolderDbFindGroup(Handle database, const char* matchName) {
    FolderDbHeader header{};
    if (!OpenCopy(database, &header) || !matchName) return 0;
    std::int32_t steps = WalkLimit(database);
    for (std::uint16_t at = header.firstGroup; at != 0 && steps-- > 0;) {
        FolderDbGroup group{};
        if (!Read(database, at, &group)) break;
        if (CompareNoCase(String(database, group.matchString), matchName) == 0) return at;
        at = group.next;
    }
    return 0;
}

std::uint16_t FolderDbGetFirstGroup(Handle database) {
    FolderDbHeader header{};
    return OpenCopy(database, &header) ? header.firstGroup : 0;
}

std::uint16_t FolderDbGetNextGroup(Handle database, std::uint16_t group) {
    return NextInList<FolderDbGroup>(database, group);
}

std::uint32_t FolderDbGetGroupKey(Handle database, std::uint16_t group) {
    FolderDbGroup rec{};
    return Valid(database) && Read(database, group, &rec) ? rec.key : 0;
}

std::uint8_t FolderDbGetGroupName(Handle database, std::uint16_t group, std::int32_t maxLength, char* out) {
    return GetStringField<FolderDbGroup>(database, group, &FolderDbGroup::nameString, maxLength, out);
}

std::uint8_t FolderDbGetGroupMatchName(Handle database, std::uint16_t group, std::int32_t maxLength, char* out) {
    return GetStringField<FolderDbGroup>(database, group, &FolderDbGroup::matchString, maxLength, out);
}

std::uint16_t FolderDbGetGroupFirstItem(Handle database, std::uint16_t group) {
    FolderDbGroup rec{};
    return Valid(database) && Read(database, group, &rec) ? rec.firstItem : 0;
}

std::uint32_t FolderDbSetGroupUserValue(Handle database, std::uint16_t group, std::uint32_t value) {
    return ExchangeUserValue<FolderDbGroup>(database, group, value);
}

std::uint32_t FolderDbGetGroupUserValue(Handle database, std::uint16_t group) {
    return UserValueOf<FolderDbGroup>(database, group);
}

// Items.

std::uint16_t FolderDbGetFirstUngroupedItem(Handle database) {
    FolderDbHeader header{};
    return OpenCopy(database, &header) ? header.firstUngrouped : 0;
}

std::uint16_t FolderDbGetNextItem(Handle database, std::uint16_t item) {
    return NextInList<FolderDbItem>(database, item);
}

std::uint8_t FolderDbGetItemInfo(Handle database, std::uint16_t item, std::int32_t* outKey1, std::int32_t* outKey2,
                                 std::int32_t* outKey3, std::uint32_t* outStamp, std::int32_t* outKey4,
                                 std::uint16_t* outFolder, std::uint16_t* outGroup) {
    FolderDbItem rec{};
    if (!Valid(database) || !Read(database, item, &rec)) return 0;
    if (outKey1) *outKey1 = rec.sortKeys[0];
    if (outKey2) *outKey2 = rec.sortKeys[1];
    if (outKey3) *outKey3 = rec.sortKeys[2];
    if (outStamp) *outStamp = rec.stamp;
    if (outKey4) *outKey4 = rec.sortKeys[3];
    if (outFolder) *outFolder = rec.folder;
    if (outGroup) *outGroup = rec.group;
    return 1;
}

std::uint8_t FolderDbGetItemName(Handle database, std::uint16_t item, std::uint32_t flags, std::int32_t maxLength,
                                 char* out) {
    FolderDbItem rec{};
    if (!Valid(database) || !Read(database, item, &rec) || !out || maxLength < 1) return 0;
    const std::string name = FieldText(rec.name);
    if (!(flags & 1)) return CopyOut(name, maxLength, out);
    // A cut full path would name another file: it must fit whole.
    const std::string full = FolderPath(database, rec.folder) + name;
    if (full.size() > static_cast<std::size_t>(maxLength - 1)) {
        out[0] = 0;
        return 0;
    }
    return CopyOut(full, maxLength, out);
}

std::uint32_t FolderDbSetItemUserValue(Handle database, std::uint16_t item, std::uint32_t value) {
    return ExchangeUserValue<FolderDbItem>(database, item, value);
}

std::uint32_t FolderDbGetItemUserValue(Handle database, std::uint16_t item) {
    return UserValueOf<FolderDbItem>(database, item);
}

// Client records.

std::uint16_t FolderDbAddRecord(Handle database, std::int32_t size, const void* data) {
    if (!Valid(database) || size < 0) return 0;
    std::int32_t offset = 0;
    const std::uint16_t id = PoolAddRecord(database, size, &offset);
    if (id != 0 && data && size > 0) std::memcpy(DerefHandleAs<std::uint8_t>(database) + offset, data, size);
    return id;
}

std::int32_t FolderDbSetRecord(Handle database, std::uint16_t id, std::int32_t size, const void* data) {
    if (!Valid(database) || id == 0 || id == 1 || size < 0) return -1;
    std::int32_t offset = 0;
    if (PoolGetRecordSize(database, id, &offset) < 0) return -1;
    offset = PoolResizeRecord(database, id, size);
    if (offset == 0) return -1;
    if (data && size > 0) std::memcpy(DerefHandleAs<std::uint8_t>(database) + offset, data, size);
    return size;
}

std::int32_t FolderDbGetRecord(Handle database, std::uint16_t id, std::int32_t maxSize, void* out) {
    if (!Valid(database) || id == 0) return -1;
    std::int32_t offset = 0;
    const std::int32_t size = PoolGetRecordSize(database, id, &offset);
    if (size < 0) return -1;
    if (maxSize < 1 || !out) return 0;
    std::memcpy(out, DerefHandleAs<std::uint8_t>(database) + offset, std::min(size, maxSize));
    return size;
}

std::uint8_t FolderDbDeleteRecord(Handle database, std::uint16_t id) {
    if (!Valid(database) || id == 0 || id == 1) return 0;
    std::int32_t offset = 0;
    if (PoolGetRecordSize(database, id, &offset) < 0) return 0;
    PoolDeleteRecord(database, id);
    return 1;
}

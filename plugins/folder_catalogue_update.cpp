// Bringing a folder database into line with the disk: the scan table of the
// matching files, dropping items whose file is gone or changed, offering new
// files to the client and filing them, keeping each group's key tied to its
// first item, and removing groups that lose all their items.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "callbacks/callback_registry.h"
#include "platform/record_pool.h"
#include "plugins/folder_catalogue.h"
#include "plugins/folder_catalogue_records.h"

using namespace folder_db;
namespace fs = std::filesystem;

namespace {

// Scan table layout.
constexpr std::int32_t kScanCount = 0;
constexpr std::int32_t kScanBuckets = 2;
constexpr std::int32_t kScanCapacity = 130;
constexpr std::int32_t kScanUsed = 134;
constexpr std::int32_t kScanFirstEntry = 138;
constexpr std::int32_t kScanInitialSize = 2186;
constexpr std::int32_t kScanGrowth = 2048;
constexpr std::int32_t kEntryFields = 16;
constexpr std::uint32_t kMatched = 0xFFFFFFFFu;

template <typename T>
T Get(Handle table, std::int32_t offset) {
    T value{};
    std::memcpy(&value, DerefHandleAs<std::uint8_t>(table) + offset, sizeof value);
    return value;
}

template <typename T>
void Put(Handle table, std::int32_t offset, T value) {
    std::memcpy(DerefHandleAs<std::uint8_t>(table) + offset, &value, sizeof value);
}

std::int32_t Bucket(const char* name) { return (static_cast<unsigned char>(name[0]) & 0x1F); }

std::int32_t EntrySize(std::size_t nameLength) {
    return ((static_cast<std::int32_t>(nameLength) + kEntryFields) | 3) + 1;
}

// "*" and "?" wildcards, without regard to case.
bool WildcardMatch(const char* pattern, const char* name) {
    for (;; ++pattern, ++name) {
        if (*pattern == '*') {
            while (*pattern == '*') ++pattern;
            if (!*pattern) return true;
            for (; *name; ++name)
                if (WildcardMatch(pattern, name)) return true;
            return false;
        }
        if (!*name) return !*pattern;
        if (!*pattern) return false;
        if (*pattern != '?' && Lower(*pattern) != Lower(*name)) return false;
    }
}

std::uint32_t StampOf(const fs::directory_entry& file, bool* ok) {
    std::error_code error;
    const auto written = file.last_write_time(error);
    *ok = !error;
    if (error) return 0;
    const auto since = std::chrono::file_clock::to_sys(written).time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
    return FolderDbStampOfTime(seconds.count(), nanoseconds.count());
}

bool AddScanEntry(Handle table, std::uint16_t folder, std::uint32_t stamp, const std::string& name) {
    const std::int32_t size = EntrySize(name.size());
    const std::int32_t used = Get<std::int32_t>(table, kScanUsed);
    std::int32_t capacity = Get<std::int32_t>(table, kScanCapacity);
    if (used + size > capacity) {
        capacity += std::max(kScanGrowth, size);
        if (!ResizeHandle(table, capacity)) return false;
        Put(table, kScanCapacity, capacity);
    }
    const std::int32_t bucket = kScanBuckets + 4 * Bucket(name.c_str());
    std::memset(DerefHandleAs<std::uint8_t>(table) + used, 0, static_cast<std::size_t>(size));
    Put(table, used, Get<std::uint32_t>(table, bucket));
    Put(table, used + 4, folder);
    Put(table, used + 8, stamp);
    std::memcpy(DerefHandleAs<std::uint8_t>(table) + used + kEntryFields, name.data(), name.size());
    Put(table, bucket, static_cast<std::uint32_t>(used));
    Put(table, kScanUsed, used + size);
    Put(table, kScanCount, static_cast<std::uint16_t>(Get<std::uint16_t>(table, kScanCount) + 1));
    return true;
}

// Takes the item's entry out of its bucket when there is one with the same
// stamp, second word, folder and name (without regard to case).
bool MatchScanEntry(Handle table, const FolderDbItem& item) {
    const std::string name = FieldText(item.name);
    const std::int32_t bucket = kScanBuckets + 4 * (name.empty() ? 0 : Bucket(name.c_str()));
    const std::int32_t used = Get<std::int32_t>(table, kScanUsed);
    std::int32_t link = bucket;
    for (std::uint32_t at = Get<std::uint32_t>(table, bucket); at != 0;) {
        const std::int32_t entry = static_cast<std::int32_t>(at);
        if (entry < kScanFirstEntry || entry + kEntryFields > used) return false;
        const std::uint32_t next = Get<std::uint32_t>(table, entry);
        const char* entryName = reinterpret_cast<const char*>(DerefHandleAs<std::uint8_t>(table) + entry + kEntryFields);
        if (Get<std::uint32_t>(table, entry + 8) == item.stamp && Get<std::uint32_t>(table, entry + 12) == item.zero &&
            Get<std::uint16_t>(table, entry + 4) == item.folder && CompareNoCase(entryName, name) == 0) {
            Put(table, link, next);
            Put(table, entry, kMatched);
            Put(table, kScanCount, static_cast<std::uint16_t>(Get<std::uint16_t>(table, kScanCount) - 1));
            return true;
        }
        link = entry;
        at = next;
    }
    return false;
}

bool Send(const FolderDbLevelSlot& slot, FolderDbRequest* request, std::uint32_t kind) {
    if (slot.callbackId == 0) return false;
    request->kind = kind;
    request->userValue = slot.userValue;
    request->database = slot.database;
    request->answer = 0;
    DispatchModuleCallback(kTargetFirstEligible, static_cast<std::int32_t>(slot.callbackId), request);
    return true;
}

void CopyField(char* field, std::size_t size, const std::string& text) {
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

// The request's fields for one item or scan entry.
void Describe(Handle database, FolderDbRequest* request, std::uint16_t folder, std::uint16_t group,
              std::uint16_t item, const std::string& name) {
    request->folder = folder;
    request->group = group;
    request->item = item;
    CopyField(request->path, sizeof request->path, FolderPath(database, folder).substr(0, 256) + name);
    CopyField(request->name, sizeof request->name, name);
}

// Gives up the group's key at this level and marks it as having none.
void GiveUpKey(Handle database, std::uint16_t groupId, std::int32_t entry, std::int32_t level) {
    FolderDbGroup group{};
    if (!Read(database, groupId, &group) || (group.flags & kGroupNoValidKey)) return;
    FolderDbAddChange(entry, level, group.key, 2);
    if (!Read(database, groupId, &group)) return;
    group.key = 0;
    group.flags |= kGroupNoValidKey;
    Write(database, groupId, group);
}

void RemoveGroup(Handle database, std::uint16_t groupId) {
    FolderDbGroup group{};
    FolderDbHeader header{};
    if (!Read(database, groupId, &group) || !ReadHeader(database, &header)) return;
    FolderDbGroup linked{};
    if (group.previous != 0 && Read(database, group.previous, &linked)) {
        linked.next = group.next;
        Write(database, group.previous, linked);
    } else if (header.firstGroup == groupId) {
        header.firstGroup = group.next;
        WriteHeader(database, header);
    }
    if (group.next != 0 && Read(database, group.next, &linked)) {
        linked.previous = group.previous;
        Write(database, group.next, linked);
    }
    for (std::uint16_t s : {group.nameString, group.matchString})
        if (s != 0 && PoolGetRecordType(database, s) == kPoolStringType) PoolDeleteRecord(database, s);
    PoolDeleteRecord(database, groupId);
}

// Inserts the item into the group's list in descending order of sort key 1,
// then 2, then 3, after items with equal keys; true when it became the
// group's first item.
bool InsertIntoGroup(Handle database, std::uint16_t groupId, std::uint16_t itemId) {
    FolderDbGroup group{};
    FolderDbItem item{};
    if (!Read(database, groupId, &group) || !Read(database, itemId, &item)) return false;
    auto before = [&](const FolderDbItem& other) {
        for (int k = 0; k < 3; ++k)
            if (item.sortKeys[k] != other.sortKeys[k]) return item.sortKeys[k] > other.sortKeys[k];
        return false;
    };
    std::uint16_t previous = 0;
    std::uint16_t at = group.firstItem;
    std::int32_t steps = WalkLimit(database);
    while (at != 0 && steps-- > 0) {
        FolderDbItem other{};
        if (!Read(database, at, &other) || before(other)) break;
        previous = at;
        at = other.next;
    }
    item.group = groupId;
    item.previous = previous;
    item.next = at;
    Write(database, itemId, item);
    FolderDbItem linked{};
    if (at != 0 && Read(database, at, &linked)) {
        linked.previous = itemId;
        Write(database, at, linked);
    }
    if (previous != 0 && Read(database, previous, &linked)) {
        linked.next = itemId;
        Write(database, previous, linked);
        return false;
    }
    Read(database, groupId, &group);
    group.firstItem = itemId;
    Write(database, groupId, group);
    return true;
}

// Makes a group for the item and inserts it in name order.
std::uint16_t NewGroup(Handle database, std::uint16_t itemId, const char* name, const char* matchName) {
    const std::uint16_t nameId = PoolAddString(database, name);
    const std::uint16_t matchId = nameId ? PoolAddString(database, matchName) : 0;
    FolderDbGroup group{0, kGroupNoValidKey, 0, nameId, matchId, itemId, 0, 0};
    const std::uint16_t id = matchId ? Add(database, group) : 0;
    if (id == 0) {
        if (nameId) PoolDeleteRecord(database, nameId);
        if (matchId) PoolDeleteRecord(database, matchId);
        return 0;
    }
    FolderDbInsertGroup(database, id);
    FolderDbItem item{};
    if (Read(database, itemId, &item)) {
        item.group = id;
        item.previous = 0;
        item.next = 0;
        Write(database, itemId, item);
    }
    return id;
}

// Items that are in no group and not in the ungrouped list (new files that
// no module took): they are checked like the others, or every update would
// offer their files again and file a further item for each.
bool InUngroupedList(const FolderDbHeader& header, std::uint16_t id, const FolderDbItem& item) {
    return item.group == 0 && (header.firstUngrouped == id || item.previous != 0);
}

}  // namespace

std::uint32_t FolderDbStampOfTime(std::int64_t secondsSince1970, std::int64_t nanoseconds) {
    const std::int64_t units = secondsSince1970 * 10000000 + nanoseconds / 100 + 116444736000000000LL;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(units) >> 24);
}

void FolderDbUnlinkFromFolder(Handle database, std::uint16_t itemId) {
    FolderDbItem item{};
    if (!Read(database, itemId, &item)) return;
    FolderDbItem linked{};
    if (item.previousInFolder != 0 && Read(database, item.previousInFolder, &linked)) {
        linked.nextInFolder = item.nextInFolder;
        Write(database, item.previousInFolder, linked);
    } else {
        FolderDbFolder folder{};
        if (Read(database, item.folder, &folder) && folder.firstItem == itemId) {
            folder.firstItem = item.nextInFolder;
            Write(database, item.folder, folder);
        }
    }
    if (item.nextInFolder != 0 && Read(database, item.nextInFolder, &linked)) {
        linked.previousInFolder = item.previousInFolder;
        Write(database, item.nextInFolder, linked);
    }
    item.nextInFolder = item.previousInFolder = 0;
    item.folder = 0;
    Write(database, itemId, item);
}

void FolderDbUnlinkFromGroup(Handle database, std::uint16_t itemId) {
    FolderDbItem item{};
    FolderDbHeader header{};
    if (!Read(database, itemId, &item) || !ReadHeader(database, &header)) return;
    FolderDbItem linked{};
    if (item.previous != 0 && Read(database, item.previous, &linked)) {
        linked.next = item.next;
        Write(database, item.previous, linked);
    } else if (item.group == 0) {
        if (header.firstUngrouped == itemId) {
            header.firstUngrouped = item.next;
            WriteHeader(database, header);
        }
    } else {
        FolderDbGroup group{};
        if (Read(database, item.group, &group) && group.firstItem == itemId) {
            group.firstItem = item.next;
            Write(database, item.group, group);
        }
    }
    if (item.next != 0 && Read(database, item.next, &linked)) {
        linked.previous = item.previous;
        Write(database, item.next, linked);
    }
    item.next = item.previous = 0;
    item.group = 0;
    Write(database, itemId, item);
}

void FolderDbDeleteItem(Handle database, std::uint16_t itemId) {
    FolderDbItem item{};
    if (!Read(database, itemId, &item)) return;
    FolderDbUnlinkFromFolder(database, itemId);
    FolderDbUnlinkFromGroup(database, itemId);
    PoolDeleteRecord(database, itemId);
}

void FolderDbInsertGroup(Handle database, std::uint16_t groupId) {
    FolderDbGroup group{};
    FolderDbHeader header{};
    if (!Read(database, groupId, &group) || !ReadHeader(database, &header)) return;
    const std::string name = String(database, group.nameString);
    std::uint16_t previous = 0;
    std::uint16_t at = header.firstGroup;
    std::int32_t steps = WalkLimit(database);
    while (at != 0 && steps-- > 0) {
        FolderDbGroup other{};
        if (!Read(database, at, &other) || CompareNoCase(name, String(database, other.nameString)) < 0) break;
        previous = at;
        at = other.next;
    }
    group.previous = previous;
    group.next = at;
    Write(database, groupId, group);
    FolderDbGroup linked{};
    if (at != 0 && Read(database, at, &linked)) {
        linked.previous = groupId;
        Write(database, at, linked);
    }
    if (previous != 0 && Read(database, previous, &linked)) {
        linked.next = groupId;
        Write(database, previous, linked);
    } else {
        header.firstGroup = groupId;
        WriteHeader(database, header);
    }
}

Handle FolderDbScan(Handle database) {
    FolderDbHeader header{};
    if (!ReadHeader(database, &header) || header.firstFolder == 0) return kNoHandle;
    Handle table = AllocateHandleClear(kScanInitialSize);
    if (table == kNoHandle) return kNoHandle;
    Put(table, kScanCapacity, kScanInitialSize);
    Put(table, kScanUsed, kScanFirstEntry);
    std::int32_t folderSteps = WalkLimit(database);
    for (std::uint16_t folderId = header.firstFolder; folderId != 0 && folderSteps-- > 0;) {
        FolderDbFolder folder{};
        if (!Read(database, folderId, &folder)) break;
        const std::string path = FolderPath(database, folderId).substr(0, 260);
        std::int32_t typeSteps = WalkLimit(database);
        for (std::uint16_t typeId = header.firstFileType; !path.empty() && typeId != 0 && typeSteps-- > 0;) {
            FolderDbFileType type{};
            if (!Read(database, typeId, &type)) break;
            const std::string pattern = "*" + FieldText(type.pattern);
            std::error_code error;
            for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
                std::error_code kind;
                if (!it->is_regular_file(kind)) continue;
                const std::string name = it->path().filename().string();
                // A longer name cannot be stored in an item; offered, it
                // would come back as new at every update.
                if (name.size() > static_cast<std::size_t>(kFolderDbNameLimit)) continue;
                if (!WildcardMatch(pattern.c_str(), name.c_str())) continue;
                bool ok = false;
                const std::uint32_t stamp = StampOf(*it, &ok);
                if (!ok) continue;
                if (Get<std::uint16_t>(table, kScanCount) == 0xFFFF || !AddScanEntry(table, folderId, stamp, name)) {
                    FreeHandle(table);
                    return kNoHandle;
                }
            }
            typeId = type.next;
        }
        folderId = folder.next;
    }
    ResizeHandle(table, Get<std::int32_t>(table, kScanUsed));
    Put(table, kScanCapacity, Get<std::int32_t>(table, kScanUsed));
    return table;
}

bool FolderDbCheckItems(Handle database, Handle table, std::int32_t entry) {
    FolderDbHeader header{};
    FolderDbLevelSlot slot{};
    std::int32_t index = 0, level = 0;
    if (!FindCurrentLevel(database, &index, &slot, &level) || index != entry || slot.callbackId == 0) return false;
    if (!ReadHeader(database, &header)) return false;
    FolderDbRequest request{};
    auto checkList = [&](std::uint16_t groupId, std::uint16_t first) {
        std::int32_t steps = WalkLimit(database);
        for (std::uint16_t at = first; at != 0 && steps-- > 0;) {
            FolderDbItem item{};
            if (!Read(database, at, &item)) break;
            const std::uint16_t next = item.next;
            if (!MatchScanEntry(table, item)) {
                Describe(database, &request, item.folder, groupId, at, FieldText(item.name));
                Send(slot, &request, kFolderDbItemGone);
                FolderDbGroup group{};
                if (groupId != 0 && Read(database, groupId, &group) && group.firstItem == at) GiveUpKey(database, groupId, entry, level);
                FolderDbDeleteItem(database, at);
            }
            at = next;
        }
    };
    std::int32_t groupSteps = WalkLimit(database);
    for (std::uint16_t groupId = header.firstGroup; groupId != 0 && groupSteps-- > 0;) {
        FolderDbGroup group{};
        if (!Read(database, groupId, &group)) break;
        request.key = group.key;
        request.group = groupId;
        Send(slot, &request, kFolderDbKeyStillValid);
        if (request.answer == 2) GiveUpKey(database, groupId, entry, level);
        if (!Read(database, groupId, &group)) break;
        checkList(groupId, group.firstItem);
        if (!Read(database, groupId, &group)) break;
        groupId = group.next;
    }
    ReadHeader(database, &header);
    checkList(0, header.firstUngrouped);
    // Then the items that are only in their folder's list.
    ReadHeader(database, &header);
    std::int32_t folderSteps = WalkLimit(database);
    for (std::uint16_t folderId = header.firstFolder; folderId != 0 && folderSteps-- > 0;) {
        FolderDbFolder folder{};
        if (!Read(database, folderId, &folder)) break;
        std::int32_t steps = WalkLimit(database);
        for (std::uint16_t at = folder.firstItem; at != 0 && steps-- > 0;) {
            FolderDbItem item{};
            if (!Read(database, at, &item)) break;
            const std::uint16_t next = item.nextInFolder;
            ReadHeader(database, &header);
            if (item.group == 0 && !InUngroupedList(header, at, item) && !MatchScanEntry(table, item)) {
                Describe(database, &request, item.folder, 0, at, FieldText(item.name));
                Send(slot, &request, kFolderDbItemGone);
                FolderDbDeleteItem(database, at);
            }
            at = next;
        }
        folderId = folder.next;
    }
    return true;
}

bool FolderDbAddNewFiles(Handle database, Handle table, std::int32_t entry) {
    FolderDbLevelSlot slot{};
    std::int32_t index = 0, level = 0;
    if (!FindCurrentLevel(database, &index, &slot, &level) || index != entry || slot.callbackId == 0) return false;
    FolderDbRequest request{};
    std::int32_t left = Get<std::uint16_t>(table, kScanCount);
    const std::int32_t used = Get<std::int32_t>(table, kScanUsed);
    for (std::int32_t at = kScanFirstEntry; left > 0 && at + kEntryFields < used;) {
        const char* text = reinterpret_cast<const char*>(DerefHandleAs<std::uint8_t>(table) + at + kEntryFields);
        const std::string name(text, strnlen(text, static_cast<std::size_t>(used - at - kEntryFields)));
        const std::int32_t size = EntrySize(name.size());
        if (Get<std::uint32_t>(table, at) == kMatched) {
            at += size;
            continue;
        }
        --left;
        const std::uint16_t folderId = Get<std::uint16_t>(table, at + 4);
        const std::uint32_t stamp = Get<std::uint32_t>(table, at + 8);
        at += size;
        Describe(database, &request, folderId, 0, 0, name);
        Send(slot, &request, kFolderDbNewFile);
        const std::uint32_t answer = request.answer;
        if (answer == kFolderDbIgnoreFile) continue;
        FolderDbItem item{};
        CopyField(item.name, sizeof item.name, name);
        item.stamp = stamp;
        std::memcpy(item.sortKeys, request.sortKeys, sizeof item.sortKeys);
        item.folder = folderId;
        FolderDbFolder folder{};
        if (!Read(database, folderId, &folder)) continue;
        item.nextInFolder = folder.firstItem;
        const std::uint16_t itemId = Add(database, item);
        if (itemId == 0) return false;
        FolderDbItem linked{};
        if (item.nextInFolder != 0 && Read(database, item.nextInFolder, &linked)) {
            linked.previousInFolder = itemId;
            Write(database, item.nextInFolder, linked);
        }
        Read(database, folderId, &folder);
        folder.firstItem = itemId;
        Write(database, folderId, folder);

        if (answer == kFolderDbFileInGroup) {
            request.groupName[sizeof request.groupName - 1] = 0;
            request.matchName[sizeof request.matchName - 1] = 0;
            std::uint16_t groupId = FolderDbFindGroup(database, request.matchName);
            bool newFirst = false;
            if (groupId == 0) {
                groupId = NewGroup(database, itemId, request.groupName, request.matchName);
                if (groupId == 0) return false;
                newFirst = true;
            } else {
                newFirst = InsertIntoGroup(database, groupId, itemId);
            }
            request.group = groupId;
            request.item = itemId;
            if (newFirst) {
                Send(slot, &request, kFolderDbNewFirstItem);
                const std::uint32_t key = request.key;
                GiveUpKey(database, groupId, entry, level);
                FolderDbAddChange(entry, level, key, 1);
                FolderDbGroup group{};
                if (Read(database, groupId, &group)) {
                    group.key = key;
                    group.flags &= ~kGroupNoValidKey;
                    Write(database, groupId, group);
                }
            } else {
                Send(slot, &request, kFolderDbJoinedGroup);
            }
        } else if (answer == kFolderDbFileUngrouped) {
            FolderDbHeader header{};
            ReadHeader(database, &header);
            Read(database, itemId, &item);
            item.group = 0;
            item.previous = 0;
            item.next = header.firstUngrouped;
            Write(database, itemId, item);
            if (header.firstUngrouped != 0 && Read(database, header.firstUngrouped, &linked)) {
                linked.previous = itemId;
                Write(database, header.firstUngrouped, linked);
            }
            header.firstUngrouped = itemId;
            WriteHeader(database, header);
        }
    }
    return true;
}

bool FolderDbCleanGroups(Handle database, Handle, std::int32_t entry) {
    FolderDbLevelSlot slot{};
    std::int32_t index = 0, level = 0;
    if (!FindCurrentLevel(database, &index, &slot, &level) || index != entry || slot.callbackId == 0) return false;
    FolderDbHeader header{};
    if (!ReadHeader(database, &header)) return false;
    FolderDbRequest request{};
    std::int32_t groupSteps = WalkLimit(database);
    for (std::uint16_t groupId = header.firstGroup; groupId != 0 && groupSteps-- > 0;) {
        FolderDbGroup group{};
        if (!Read(database, groupId, &group)) break;
        const std::uint16_t nextGroup = group.next;
        if (!(group.flags & kGroupNoValidKey)) {
            groupId = nextGroup;
            continue;
        }
        bool accepted = false;
        std::int32_t steps = WalkLimit(database);
        while (!accepted && group.firstItem != 0 && steps-- > 0) {
            const std::uint16_t itemId = group.firstItem;
            FolderDbItem item{};
            if (!Read(database, itemId, &item)) break;
            Describe(database, &request, item.folder, groupId, itemId, FieldText(item.name));
            Send(slot, &request, kFolderDbNewFile);
            if (request.answer == kFolderDbFileInGroup) {
                Send(slot, &request, kFolderDbNewFirstItem);
                if (request.answer == 1) {
                    FolderDbAddChange(entry, level, request.key, 1);
                    if (Read(database, groupId, &group)) {
                        group.key = request.key;
                        group.flags &= ~kGroupNoValidKey;
                        Write(database, groupId, group);
                    }
                    accepted = true;
                    break;
                }
            }
            FolderDbDeleteItem(database, itemId);
            if (!Read(database, groupId, &group)) break;
        }
        if (!accepted && Read(database, groupId, &group) && group.firstItem == 0) {
            request.group = groupId;
            request.item = 0;
            Send(slot, &request, kFolderDbGroupRemoved);
            RemoveGroup(database, groupId);
        }
        groupId = nextGroup;
    }
    return true;
}

std::uint8_t FolderDbUpdate(Handle database) {
    FolderDbLevelSlot slot{};
    std::int32_t entry = 0, level = 0;
    if (!FindCurrentLevel(database, &entry, &slot, &level)) return 0;
    Handle table = FolderDbScan(database);
    if (table == kNoHandle) return 0;
    const bool ok = FolderDbCheckItems(database, table, entry) && FolderDbAddNewFiles(database, table, entry) &&
                    FolderDbCleanGroups(database, table, entry);
    FreeHandle(table);
    return ok;
}

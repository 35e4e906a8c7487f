// The folder catalogue: a storage service for plug-in modules (host
// functions 694 to 731). Under a four-character client code a module keeps a
// folder database: folders to watch, file-name patterns, the matching files
// (items) grouped by names and ordered by the client's keys, and records of
// its own. Each database is a record pool stored as an `FLDB` resource of the
// preferences file; a client changes it inside nested edit levels (copies)
// that are committed or discarded as a whole, hears which of its keys are
// given up for good, and reconciles the database with the disk through
// FolderDbUpdate. The program itself does not use it.
//
// Everything read from a stored database is checked: record ids must be
// records of the pool, and every walk along its links stops after as many
// steps as the pool has ids, so a damaged or looping list cannot run away.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/four_char_code.h"
#include "platform/memory.h"

constexpr FourCharCode kFolderDbType = MakeFourCharCode("FLDB");
constexpr std::int32_t kFolderDbMaxLevels = 8;
constexpr std::int32_t kFolderDbNameLimit = 63;     // item names
constexpr std::int32_t kFolderDbPatternLimit = 15;  // file-type patterns
constexpr std::uint32_t kFolderDbHighestKey = 2000;  // keys tracked in the change list

// Folder kinds.
constexpr std::uint32_t kFolderKindAbsolute = 1;
constexpr std::uint32_t kFolderKindProgramRelative = 2;
constexpr std::uint32_t kFolderKindProgram = 3;

constexpr std::uint32_t kGroupNoValidKey = 0x1;

// Request kinds sent to the client.
constexpr std::uint32_t kFolderDbNewFile = 1;
constexpr std::uint32_t kFolderDbJoinedGroup = 2;
constexpr std::uint32_t kFolderDbNewFirstItem = 3;
constexpr std::uint32_t kFolderDbKeyGone = 4;
constexpr std::uint32_t kFolderDbKeyStillValid = 5;
constexpr std::uint32_t kFolderDbItemGone = 8;
constexpr std::uint32_t kFolderDbGroupRemoved = 9;
// Answers to kind 1.
constexpr std::uint32_t kFolderDbFileInGroup = 1;
constexpr std::uint32_t kFolderDbIgnoreFile = 2;
constexpr std::uint32_t kFolderDbFileUngrouped = 3;

#pragma pack(push, 2)
struct FolderDbHeader {  // record 1
    std::uint32_t clientCode;
    std::int16_t level;
    std::uint8_t fresh;
    std::uint8_t current;
    std::uint16_t firstUngrouped;
    std::uint16_t firstGroup;
    std::uint16_t firstFileType;
    std::uint16_t firstFolder;
};
static_assert(sizeof(FolderDbHeader) == 16);

struct FolderDbFolder {
    std::uint32_t kind;
    std::uint16_t pathString;
    std::uint16_t previous;
    std::uint16_t next;
    std::uint16_t firstItem;
};
static_assert(sizeof(FolderDbFolder) == 12);

struct FolderDbFileType {
    std::uint16_t next;
    std::uint16_t previous;
    char pattern[16];
    std::uint32_t value1;
    std::uint32_t value2;
};
static_assert(sizeof(FolderDbFileType) == 28);

struct FolderDbGroup {
    std::uint32_t key;
    std::uint32_t flags;
    std::uint32_t userValue;
    std::uint16_t nameString;
    std::uint16_t matchString;
    std::uint16_t firstItem;
    std::uint16_t previous;
    std::uint16_t next;
};
static_assert(sizeof(FolderDbGroup) == 22);

struct FolderDbItem {
    char name[64];
    std::uint32_t stamp;
    std::uint32_t zero;
    std::int32_t sortKeys[4];
    std::uint16_t folder;
    std::uint16_t group;
    std::uint32_t userValue;
    std::uint16_t previous;  // in the group or the ungrouped list
    std::uint16_t next;
    std::uint16_t nextInFolder;
    std::uint16_t previousInFolder;
};
static_assert(sizeof(FolderDbItem) == 104);

struct FolderDbLevelSlot {
    std::uint32_t database;
    std::uint32_t callbackId;
    std::uint32_t userValue;
};

struct FolderCatalogueEntry {
    std::uint32_t clientCode;  // 0 a free entry
    std::int16_t resourceId;   // -1 not stored yet
    std::uint32_t depth;       // open edit levels, 0 to 8
    std::uint16_t changeCount;
    std::uint16_t changeCapacity;
    std::uint32_t changes;  // handle of FolderDbChange records
    FolderDbLevelSlot slots[8];
};
static_assert(sizeof(FolderCatalogueEntry) == 114);

struct FolderDbChange {
    std::int16_t madeLevel;     // -1 none
    std::int16_t givenUpLevel;  // -1 none
    std::uint32_t key;
};
static_assert(sizeof(FolderDbChange) == 8);

struct FolderDbRequest {
    std::uint32_t callbackId;
    std::uint32_t zero;
    std::uint32_t kind;
    std::uint32_t userValue;
    std::uint32_t database;
    std::uint16_t folder;
    std::uint16_t group;
    std::uint16_t item;
    std::uint16_t pad;
    char path[260];
    char name[72];
    std::uint32_t key;
    char groupName[128];
    char matchName[128];
    std::int32_t sortKeys[4];
    std::uint32_t answer;
};
#pragma pack(pop)
static_assert(sizeof(FolderDbRequest) == 640 && offsetof(FolderDbRequest, path) == 28 &&
              offsetof(FolderDbRequest, key) == 360 && offsetof(FolderDbRequest, sortKeys) == 620);

// Host functions 694 to 731. Database arguments are open levels' copies; a
// null database or a record id of 0 answers 0, false or -1.
std::uint8_t FolderDbExists(std::uint32_t clientCode);
Handle FolderDbOpen(std::uint32_t clientCode, std::uint32_t callbackId, std::uint32_t userValue);
Handle FolderDbCreate(std::uint32_t clientCode, std::uint32_t callbackId, std::uint32_t userValue);
Handle FolderDbGetCurrent(std::uint32_t clientCode);
std::uint8_t FolderDbClose(Handle database, std::uint8_t commit);
std::uint16_t FolderDbAddProgramFolder(Handle database);
std::uint16_t FolderDbGetFirstFolder(Handle database);
std::uint16_t FolderDbGetNextFolder(Handle database, std::uint16_t folder);
std::uint16_t FolderDbAddFolder(Handle database);
std::uint8_t FolderDbDeleteFolder(Handle database, std::uint16_t folder);
std::uint8_t FolderDbGetFolderInfo(Handle database, std::uint16_t folder, std::uint32_t* outKind,
                                   std::int32_t maxLength, char* outPath);
std::uint8_t FolderDbSetFolderInfo(Handle database, std::uint16_t folder, std::uint32_t kind, const char* path);
std::uint32_t FolderDbStubA(std::uint32_t, std::uint32_t, std::uint32_t);
std::uint16_t FolderDbAddFileType(Handle database, const char* pattern);
std::uint16_t FolderDbGetFirstFileType(Handle database);
std::uint16_t FolderDbGetNextFileType(Handle database, std::uint16_t fileType);
std::uint8_t FolderDbGetFileTypeInfo(Handle database, std::uint16_t fileType, std::uint32_t* outValue1,
                                     std::uint32_t* outValue2, char* outPattern);
std::uint8_t FolderDbUpdate(Handle database);
std::uint16_t FolderDbFindGroup(Handle database, const char* matchName);
std::uint16_t FolderDbGetFirstGroup(Handle database);
std::uint16_t FolderDbGetNextGroup(Handle database, std::uint16_t group);
std::uint32_t FolderDbGetGroupKey(Handle database, std::uint16_t group);
std::uint8_t FolderDbGetGroupName(Handle database, std::uint16_t group, std::int32_t maxLength, char* out);
std::uint8_t FolderDbGetGroupMatchName(Handle database, std::uint16_t group, std::int32_t maxLength, char* out);
std::uint16_t FolderDbGetGroupFirstItem(Handle database, std::uint16_t group);
std::uint16_t FolderDbGetFirstUngroupedItem(Handle database);
std::uint16_t FolderDbGetNextItem(Handle database, std::uint16_t item);
std::uint8_t FolderDbGetItemInfo(Handle database, std::uint16_t item, std::int32_t* outKey1, std::int32_t* outKey2,
                                 std::int32_t* outKey3, std::uint32_t* outStamp, std::int32_t* outKey4,
                                 std::uint16_t* outFolder, std::uint16_t* outGroup);
// With flag bit 0 the folder's full path followed by the name; false (and
// an empty text) when that does not fit maxLength - 1 characters.
std::uint8_t FolderDbGetItemName(Handle database, std::uint16_t item, std::uint32_t flags, std::int32_t maxLength,
                                 char* out);
std::uint32_t FolderDbSetGroupUserValue(Handle database, std::uint16_t group, std::uint32_t value);
std::uint32_t FolderDbGetGroupUserValue(Handle database, std::uint16_t group);
std::uint32_t FolderDbSetItemUserValue(Handle database, std::uint16_t item, std::uint32_t value);
std::uint32_t FolderDbGetItemUserValue(Handle database, std::uint16_t item);
std::uint32_t FolderDbStubB(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t);
// Client records; the header (record 1) is the catalogue's and is refused.
std::uint16_t FolderDbAddRecord(Handle database, std::int32_t size, const void* data);
std::int32_t FolderDbSetRecord(Handle database, std::uint16_t id, std::int32_t size, const void* data);
std::int32_t FolderDbGetRecord(Handle database, std::uint16_t id, std::int32_t maxSize, void* out);
std::uint8_t FolderDbDeleteRecord(Handle database, std::uint16_t id);

// Internal operations.
std::int32_t FolderDbFind(std::uint32_t clientCode);  // entry index, -1 none
bool FolderDbLoad();
std::uint16_t FolderDbAddFileTypeRecord(Handle database, const FolderDbFileType& record);
void FolderDbAddChange(std::int32_t entry, std::int32_t level, std::uint32_t key, std::int32_t mode);
void FolderDbRemoveChange(std::int32_t entry, std::int32_t index);
void FolderDbNotifyChange(std::int32_t entry, std::int32_t index, std::int32_t level);
bool FolderDbReadEntry(std::int32_t index, FolderCatalogueEntry* entry);
// Checks a stored database: a sound `FLDB` pool whose record 1 is a header.
bool FolderDbCheckPool(Handle database);

// Scanning and updating (host function 711).
Handle FolderDbScan(Handle database);
bool FolderDbCheckItems(Handle database, Handle scanTable, std::int32_t entry);
bool FolderDbAddNewFiles(Handle database, Handle scanTable, std::int32_t entry);
bool FolderDbCleanGroups(Handle database, Handle scanTable, std::int32_t entry);
void FolderDbInsertGroup(Handle database, std::uint16_t group);
void FolderDbUnlinkFromFolder(Handle database, std::uint16_t item);
void FolderDbUnlinkFromGroup(Handle database, std::uint16_t item);
void FolderDbDeleteItem(Handle database, std::uint16_t item);
// A file's stamp: its last-write time in 100-ns units since 1601, shifted
// right by 24 bits.
std::uint32_t FolderDbStampOfTime(std::int64_t secondsSince1970, std::int64_t nanoseconds);

// Frees the catalogue table, every open level's copy and the change lists
// (the stored databases stay in the preferences file); the next catalogue
// call builds the table again. Quit and tests call it.
void DisposeFolderCatalogue();

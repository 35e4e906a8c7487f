// The printer description table: every description the user can choose (the
// built-in ones and those of the PPD files in the local and the system PPD
// folder), which files give each, which are shown in the menus and which LASR
// resource of the preferences file holds each record. Kept as the BTDP 1
// resource of the preferences file, brought up to date by ScanPpdFolders and
// edited in levels: each level is a copy of the one below, committed into it
// or discarded whole.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fixed.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"

constexpr FourCharCode kDescriptionTableType = MakeFourCharCode("BTDP");
constexpr std::int16_t kMaxDescriptionEditLevels = 16;

// Entry flags.
constexpr std::uint32_t kEntryBuiltIn = 0x1;
constexpr std::uint32_t kEntryShown = 0x2;
constexpr std::uint32_t kEntryStale = 0x4;
constexpr std::uint32_t kEntryDeleted = 0x8;
constexpr std::uint32_t kEntryChanged = 0x10;

// File folders.
constexpr std::uint16_t kLocalPpdFolder = 1;
constexpr std::uint16_t kSystemPpdFolder = 2;
constexpr std::uint16_t kBuiltInFile = 0xFFFF;

// Load flags of BeginDescriptionEdit.
constexpr std::int32_t kTableMissing = 0x2;
constexpr std::int32_t kTableBuiltNew = 0x4;
constexpr std::int32_t kTableMustBeWritten = 0x10;

#pragma pack(push, 1)
struct DescriptionTableHeader {
    std::uint16_t mark1;  // 12
    std::uint16_t mark2;  // 16
    std::uint16_t firstEntry;
    std::uint16_t firstLooseFile;
    std::uint16_t systemFolder;  // string id, 0 found automatically
};
static_assert(sizeof(DescriptionTableHeader) == 10);

struct DescriptionEntry {
    std::uint16_t name;
    std::uint16_t firstFile;
    std::uint16_t next;
    std::uint16_t previous;
    std::uint16_t savedState;
    std::uint16_t resource;  // 0xFFFF none
    std::uint16_t pad;
    std::uint32_t flags;
    std::uint32_t level;
};
static_assert(sizeof(DescriptionEntry) == 22);

struct DescriptionFile {
    std::uint16_t name;
    std::uint16_t next;
    std::uint16_t previous;
    std::uint32_t stamp;
    std::uint32_t version;  // FileVersion, or the failing line
    std::uint16_t result;
    std::uint16_t folder;
};
static_assert(sizeof(DescriptionFile) == 18);
#pragma pack(pop)

// ---- Paths --------------------------------------------------------------------------
// The index-th path of a "|"-separated list (relative ones from the program's
// folder), with "/" and the file name appended.
std::string MakePpdPath(const char* folderList, std::int16_t index, const char* fileName);
// Kind 1 the local folder, 2 the system folder: the stored path, or the
// folder of the installed queues' PPD files.
std::string GetPpdFolder(std::int16_t kind);
bool SetPpdFolder(std::int16_t kind, const std::string& path);

// ---- Edits (on the preferences file, the current resource file) ---------------------
// Pushes a copy of the top level, loading or building the table first; -1
// when no level could be pushed (the stack is full or memory ran out), else
// the load flags.
std::int32_t BeginDescriptionEdit();
// Pops the top level into the one below (commit) or drops it; true when the
// level had changes.
bool EndDescriptionEdit(bool commit);
std::int16_t GetDescriptionEditDepth();
Handle GetDescriptionTable();  // the top level, null when none

// Brings the table up to date with both folders' PPD files. While files are
// read the progress shows "Updating Printer Descriptions..." and the share
// done, and stays at least 1.5 seconds.
void ScanPpdFolders();

// Where the scan's progress is shown: the splash window at start-up, a
// progress dialog later. show() takes the text and the share done (0 to
// 1.0 in 16.16); close() ends it. Without one no progress is shown.
struct PpdScanProgress {
    void (*show)(const char* text, Fixed share) = nullptr;
    void (*close)() = nullptr;
};
void SetPpdScanProgress(const PpdScanProgress& progress);

// ---- Queries on the top level -------------------------------------------------------
constexpr std::int16_t kDescriptionWalkHidden = 0x1;
constexpr std::int16_t kDescriptionWalkDeleted = 0x2;
std::uint16_t FirstDescriptionEntry(std::int16_t mode);
std::uint16_t NextDescriptionEntry(std::uint16_t entry, std::int16_t mode);
std::string GetDescriptionEntryName(std::uint16_t entry);
std::uint32_t GetDescriptionEntryFlags(std::uint16_t entry);
std::uint16_t GetDescriptionEntryResource(std::uint16_t entry);
std::uint16_t GetDescriptionEntryFile(std::uint16_t entry);
bool GetDescriptionFileInfo(std::uint16_t file, std::uint16_t* folder, std::uint32_t* version, std::uint32_t* stamp,
                            std::uint16_t* result);
std::string GetDescriptionFilePath(std::uint16_t file, bool withFolder);
std::uint16_t FindDescriptionEntryByName(const char* name);
std::uint16_t FindDescriptionEntryByResource(std::uint16_t resource);
// Built-in entries stay shown; answers the state asked for.
bool SetDescriptionShown(std::uint16_t entry, bool shown);

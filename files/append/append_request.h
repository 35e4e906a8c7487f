// Append: copying named definitions (style sheets, colours with their trap
// specifications, H&Js, dashes & stripes and lists) from another file into
// the current document, or into the defaults when no document is open.
// The File menu's Append command offers every kind; the definition dialogs'
// Append buttons offer their own kind and take the result back. Both share
// one TableEditRecord: the tables being edited (the target), the tables
// read from the source file, and the maps from source entries to their
// places in the target.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/document/document_file.h"
#include "platform/memory.h"
#include "ui/file_dialogs.h"

// The kind of a single-kind request (bits 9-11 of the flags).
enum AppendKind : std::int16_t {
    kAppendStyleSheets = 0,
    kAppendColours = 1,
    kAppendHJs = 2,
    kAppendLists = 3,
    kAppendDashes = 4,
    kAppendAllKinds = -1,  // the File menu command
};

// Eleven slots, in order; the two not used by Append stay empty.
struct AppendTableSet {
    Handle fontList1 = kNoHandle;
    Handle fontList2 = kNoHandle;
    Handle hjs = kNoHandle;         // 112-byte records
    Handle unused[2] = {kNoHandle, kNoHandle};
    Handle colours = kNoHandle;     // a colour list
    Handle paraStyles = kNoHandle;  // 244-byte records with their tab lists
    Handle charStyles = kNoHandle;  // 140-byte records
    Handle dashes = kNoHandle;      // 252-byte records
    Handle lists = kNoHandle;       // 324-byte records
    std::int32_t colourEditCopy = 0;  // 1: colours is an edit copy
};

// Map entry statuses.
constexpr std::uint16_t kMapUndecided = 1;
constexpr std::uint16_t kMapCopied = 2;
constexpr std::uint16_t kMapUseNew = 4;
constexpr std::uint16_t kMapUseExisting = 5;
constexpr std::uint16_t kMapRenamed = 6;
constexpr std::uint16_t kMapAutoRenamed = 7;
constexpr std::uint16_t kNoMapIndex = 0xFFFF;

struct ShortMapEntry {
    std::uint16_t targetIndex = kNoMapIndex;
    std::uint16_t status = kMapUndecided;
};
struct LongMapEntry {
    std::uint16_t sourceId = kNoMapIndex;
    std::uint16_t targetId = kNoMapIndex;
    std::uint16_t status = kMapUndecided;
};

// Answers of the conflict and rename dialogs.
constexpr std::int16_t kChoiceCancel = 1;
constexpr std::int16_t kChoiceUseNew = 4;
constexpr std::int16_t kChoiceUseExisting = 5;
constexpr std::int16_t kChoiceRename = 6;
constexpr std::int16_t kChoiceAutoRename = 7;

// Repeat flags of the conflict dialog.
constexpr std::uint16_t kRepeatRename = 0x01;
constexpr std::uint16_t kRepeatAutoRename = 0x02;
constexpr std::uint16_t kRepeatUseNew = 0x04;
constexpr std::uint16_t kRepeatUseExisting = 0x08;

// Flags of the record.
constexpr std::uint16_t kAppendedColours = 0x0001;
constexpr std::uint16_t kAppendedCharStyles = 0x0002;
constexpr std::uint16_t kAppendedParaStyles = 0x0004;
constexpr std::uint16_t kAppendedDashes = 0x0008;
constexpr std::uint16_t kAppendedLists = 0x0010;
constexpr std::uint16_t kAppendedHJs = 0x0020;
constexpr std::uint16_t kAppendClosedWithOk = 0x0100;
constexpr std::uint16_t kAppendKindShift = 9;
constexpr std::uint16_t kAppendKindMask = 0x0E00;
constexpr std::uint16_t kAppendCallingDialog = 0x1000;
constexpr std::uint16_t kAppendModuleSupplied = 0x2000;

// A row of a pane: the index of its source entry (a colour's id), and for
// style sheets whether it is a character style.
struct AppendRow {
    std::uint8_t styleKind = 0;  // 0 paragraph, 1 character
    std::int16_t index = 0;
};
constexpr int kAppendPaneCount = 5;  // by AppendKind

using AppendNameTest = bool (*)(Handle table, const char* name);

// The parameters of the conflict and rename dialogs.
struct AppendConflictBlock {
    std::string kindName;
    std::string entryName;
    Handle existingDescription = kNoHandle;
    Handle newDescription = kNoHandle;
    std::string otherDifferences;
    char proposedName[256] = {};
    AppendNameTest isNameFree = nullptr;
    Handle table = kNoHandle;
    std::int16_t maxNameLength = 64;
};

struct TableEditRecord {
    AppendTableSet target;
    AppendTableSet source;
    std::vector<ShortMapEntry> hjMap;
    std::vector<ShortMapEntry> paraStyleMap;
    std::vector<ShortMapEntry> charStyleMap;
    std::vector<LongMapEntry> dashMap;
    std::int32_t dashCount = 0;
    std::vector<ShortMapEntry> listMap;
    std::int16_t colourCount = 0;
    std::int16_t extraColourCount = 0;
    std::vector<LongMapEntry> colourMap;
    // Colours appended because others need them, though the colour list
    // does not show them; room grows by ten entries.
    std::vector<LongMapEntry> extraColourMap;
    AppendConflictBlock conflict;
    std::int16_t choice = 0;
    std::int16_t maxNameLength = 0;
    std::uint16_t repeatFlags = 0;
    std::uint16_t flags = 0;
    // Each pane's Include list, in list order.
    std::vector<AppendRow> included[kAppendPaneCount];
};

// A document window is open (the clipboard's document is none).
bool AppendDocumentOpen();

inline std::int16_t AppendRequestKind(const TableEditRecord& record) {
    return static_cast<std::int16_t>((record.flags & kAppendKindMask) >> kAppendKindShift);
}

// The Open dialog of a source: its title and the file types of STRZ 641;
// true with the reply filled when a file was chosen. The default runs the
// system dialog with template 170 and the version line's hook; tests and
// scripted runs install their own (null restores the default).
using AppendFileChooser = bool (*)(const char* title, FileDialogReply* reply);
// The types the source dialog offers: the program's own (STRZ 641), then
// the types that filter modules offer to the Open dialogs, each with its
// module.
std::unique_ptr<FileTypeList> BuildAppendSourceList();
void SetAppendFileChooser(AppendFileChooser chooser);

// The modal Append dialog for a loaded record (OK commits for the File menu
// command, Cancel frees the record's tables). Installed by the dialog's
// owner; none installed: the tables are released as on Cancel.
using AppendDialogRunner = void (*)(TableEditRecord* record);
void SetAppendDialogRunner(AppendDialogRunner runner);

// For the definition dialogs, which place their own edited tables in the
// target set first: the empty target slots are filled, the kind stored and
// the record marked as a calling dialog's.
void InitAppendRequest(TableEditRecord* record, AppendKind kind);
// Null: the File menu command (a record of its own, every kind). Loads a
// source and runs the Append dialog; 0, 1 (no file chosen) or the alerted
// error. A calling dialog's record stays with its owner.
std::int16_t RunAppendCommand(TableEditRecord* record);
// Chooses a source file and reads its tables into sourceSet: 0, 1
// (cancelled), 103, 160, 170, 70 or a file error. suppliedOut is set when
// a module supplied the tables.
std::int16_t LoadAppendSource(AppendTableSet* sourceSet, AppendKind kind, bool* suppliedOut);

// Fills the empty target slots from the current document, or the defaults
// when none is open, as private working copies. 0 or the memory error.
std::int16_t FillAppendTargets(AppendTableSet* set);
// Frees each present table; the paragraph style list released as the
// defaults' when releaseDefaults.
void FreeTableSet(AppendTableSet* set, bool releaseDefaults);
void FreeAppendMaps(TableEditRecord* record);

// Callbacks of the modules that supply an Append source's tables.
constexpr std::int32_t kCallbackAppendSource = 98;
#pragma pack(push, 2)
struct AppendSourceQuery {
    std::uint32_t callbackId;
    std::int32_t result;
    std::uint32_t kindMask;
    FourCharCode fileType;
    std::int16_t fileReference;
    std::uint8_t taken;
    std::uint8_t reserved;
    std::int16_t moduleIndex;  // starts 0xFFFE
    std::uint16_t reserved2;
    std::uint32_t answerCallback;
};
struct AppendSourceAnswer {
    std::uint32_t callbackId;
    std::int32_t result;
    std::uint32_t kindMask;
    FourCharCode fileType;
    std::int16_t fileReference;
    // Filled by the module; each null or a table of whole records.
    Handle paraStyles;
    Handle charStyles;
    Handle colours;
    Handle hjs;
    Handle lists;
    Handle dashes;
    Handle fontList1;
    Handle fontList2;
};
#pragma pack(pop)

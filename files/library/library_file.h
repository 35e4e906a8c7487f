// Library files: a library is a document whose document spreads are its
// entries, each carrying an entry record (preview picture, label and label
// word) in the spread's spare word. Here: the entry records and their
// previews, the creating, opening and saving of library files, their
// writability, the removal of style sheets no entry uses any more, and the
// list of open libraries kept in the preferences file for the next start.
//
// Called by the File menu (New Library, Open), the command line, the
// library palette and start-up and quit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "ui/file_dialogs.h"

struct ItemRecord;
struct SpreadRecord;

#pragma pack(push, 2)
struct LibraryEntryRecord {
    Handle preview;           // a DIB, with or without its "BM" file header; 0 none
    Handle label;             // NUL-terminated text; 0 none
    std::uint16_t labelWord;  // bits 2-15 label id, bit 1 checked, bit 0 shown
};
#pragma pack(pop)
static_assert(sizeof(LibraryEntryRecord) == 10);

constexpr std::uint16_t kLabelIdAll = 208;
constexpr std::uint16_t kLabelIdUnlabeled = 209;
constexpr std::uint16_t kFirstLabelId = 210;
constexpr std::uint16_t kLabelWordChecked = 0x0002;
constexpr std::uint16_t kLabelWordShown = 0x0001;
constexpr std::uint16_t kNewEntryLabelWord = kLabelIdUnlabeled << 2;  // 0x344
inline std::uint16_t LabelIdOf(std::uint16_t labelWord) { return labelWord >> 2; }

constexpr std::int16_t kMaxLibraryEntries = 2000;
constexpr std::int16_t kDefaultLibraryCellSize = 72;
constexpr std::int32_t kNewLibraryFileSize = 768;
constexpr FourCharCode kLibraryFileType = MakeFourCharCode("ZVL\0");

// A refused library: kErrorPermission (-54, "File is locked.") for a
// read-only file, kErrorWritePermission (-61, "Can't write to disk.") for a
// folder that takes no new file. 9: the Open reply is not of the library type.
constexpr std::int16_t kErrorNotLibraryFile = 9;

// Entries of the current document (a library), counted from 1.
std::int16_t CountLibraryEntries();
SpreadRecord* GetLibraryEntrySpread(std::int16_t entry);
// The entry's record, or null when it has none (or entry is out of range).
LibraryEntryRecord* GetLibraryEntryRecord(std::int16_t entry);
// Makes the entry's record (label word 0x344, no handles) when it has none;
// null when memory is out.
LibraryEntryRecord* EnsureLibraryEntryRecord(std::int16_t entry);
// Frees a record with its preview and label handles.
void FreeLibraryEntryRecord(Handle record);
// The entry's item: its spread's first item, up through its groups.
ItemRecord* GetLibraryEntryItem(std::int16_t entry);

// A preview checked against its block: every size and offset lies inside
// it, so the drawing code may read colours and rows as given.
struct LibraryPreview {
    std::int32_t width = 0, height = 0;
    std::int16_t depth = 0;
    std::int32_t colourCount = 0;     // entries of the colour table (depth <= 8)
    std::int32_t infoOffset = 0;      // the bitmap information header
    std::int32_t colourOffset = 0;    // the colour table (blue, green, red, 0)
    std::int32_t rowsOffset = 0;      // the rows, bottom row first
    std::int32_t rowBytes = 0;        // padded to 4
};
// False (no preview) when the header is short, the depth or compression is
// not one a DIB of rows has, the size is huge or the rows pass the block.
bool ReadLibraryPreview(const std::uint8_t* data, std::int32_t size, LibraryPreview* out);
bool ReadLibraryPreview(Handle preview, LibraryPreview* out);
// The palette's cell size: the first entry's preview height, or 72 when the
// library has no entries, that preview is unsound, or it is taller than the
// screen (screenHeight pixels).
std::int16_t LibraryCellSize(std::int32_t screenHeight);

// The writability test of a library path: false when the file is read-only
// (*error -54) or its folder takes no new file (*error -61). The test file
// is the path with its last character replaced by a tilde (a tilde added
// after a final full stop), created exclusively: when that name is taken,
// a numbered one beside it is used, so no existing file is ever touched.
bool IsLibraryPathWritable(const std::string& path, std::int16_t* error);
std::string LibraryTestFileName(const std::string& path);
// The test on the file named by the library's window title; with report, a
// refusal is alerted.
bool IsLibraryReadOnly(std::int16_t slot, bool report);

// Writes a changed library (both change bits set) that is writable, with
// the window-state bits of its preferences cleared; true also when nothing
// needed writing. A failure is alerted and answered false.
bool SaveLibrary(std::int16_t slot);
// "Auto Library Save": every added, replaced or deleted entry and every
// changed label saves the library at once.
bool IsAutoLibrarySaveOn();

// New Library after its Save dialog: creates the 768-byte file (its last
// four bytes zero), makes an empty library document for it, saves it and
// opens its palette. 0 or the error, which has been alerted; on failure
// the file is removed and no document is left.
std::int16_t CreateLibraryAtPath(const std::string& path);
// File > New > Library: the Save dialog, then CreateLibraryAtPath.
void NewLibrary();
// Opens the reply's library file (its palette shown); without a reply the
// Open dialog is shown first (0 when cancelled). The result is alerted.
std::int16_t OpenLibrary(const FileDialogReply* reply);
// Closes a library: saves it (false when that failed: it stays open), then
// releases its document slot.
bool CloseLibrary(std::int16_t slot);
// Documents and libraries open together (at most 25).
std::int16_t CountOpenDocumentSlots();
// The libraries open (their slots, lowest first).
std::vector<std::int16_t> OpenLibrarySlots();

// After an entry whose item had text was deleted: removes the paragraph
// style sheets (from the second) that nothing of the current document uses,
// keeping based-on and next-style numbers and the paragraph formats right.
void RemoveUnusedLibraryStyles();

// The list of open libraries (LIBO 1 in the preferences file): records of
// 32-bit 0, 32-bit 0, 16-bit folder reference, 32-bit directory id and the
// NUL-terminated name padded to an even length.
struct LibraryListRecord {
    std::int16_t folderRef = 0;
    std::int32_t directoryId = 0;
    std::string name;
};
std::vector<std::uint8_t> EncodeLibraryList(const std::vector<LibraryListRecord>& records);
// The whole records of a list; a record cut short or without its NUL ends it.
std::vector<LibraryListRecord> DecodeLibraryList(const std::uint8_t* data, std::int32_t size);
// Quit: writes the open libraries, from the highest slot to the lowest.
void SaveOpenLibraryList();
// Start-up: reopens the listed libraries, opening files read only while it
// runs; the list is walked while 25 or fewer documents and libraries are
// open (OpenLibrary refuses one past the limit with 95).
void ReopenLibraries();

// The palette side of a library, filled by the palette at start-up.
struct LibraryWindowHooks {
    // Shows the palette of a library just opened or made; false when it
    // could not be made.
    bool (*openPalette)(std::int16_t slot, const char* title) = nullptr;
    // Closes every palette (at quit, after the list is written).
    void (*closeAllPalettes)() = nullptr;
    // Clears the selection of the library's palette, its entry hidden by
    // the label filter, and gives the keys to the frame.
    void (*clearHiddenSelection)(std::int16_t slot) = nullptr;
};
void SetLibraryWindowHooks(const LibraryWindowHooks& hooks);
// The selected entry of the library was hidden by the filter: the
// selection is cleared, with the focus moved when the palette can.
void ClearHiddenLibrarySelection(std::int16_t slot);

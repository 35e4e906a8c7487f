// Get Text and Save Text: a text file put into the current text box's story
// at the insertion point, and the story or its selection written to a file,
// by the built-in plain-text and RTF readers and writers. Called by the menu
// commands 109 and 110, the frame's dropped files and the host functions of
// the programming interface.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_manager.h"
#include "platform/four_char_code.h"
#include "platform/memory.h"
#include "ui/file_dialogs.h"

constexpr std::uint16_t kCommandGetTextOrPicture = 109;
constexpr std::uint16_t kCommandSaveText = 110;
constexpr std::int32_t kCallbackFileTypeQuery = 140;

// Flag bits of Get Text and Save Text.
constexpr std::uint32_t kTextFlagValue = 0x1;           // Include Style Sheets / selected text
constexpr std::uint32_t kTextFlagUseValue = 0x2;        // take bit 0, not the remembered value
constexpr std::uint32_t kTextFlagQuotesValue = 0x4;     // Convert Quotes
constexpr std::uint32_t kTextFlagUseQuotes = 0x8;       // take bit 2
constexpr std::uint32_t kTextFlagNoMissingFonts = 0x01000000;
constexpr std::uint32_t kTextFlagNoProgress = 0x20000000;
constexpr std::uint32_t kTextFlagNotAFile = 0x40000000;

// The remembered Get Text options: bits of the application preferences'
// option word at byte 26.
constexpr std::uint16_t kPrefsConvertQuotes = 0x8000;
constexpr std::uint16_t kPrefsIncludeStyleSheets = 0x4000;

constexpr std::int16_t kErrorNoSuchFile = -43;
constexpr std::int16_t kMessageBadFileFormat70 = 70;

constexpr FourCharCode kTextFileType = MakeFourCharCode("TXT\0");
constexpr FourCharCode kRichTextFileType = MakeFourCharCode("RTF\0");
constexpr FourCharCode kImportedFileTag = MakeFourCharCode("VZAA");

#pragma pack(push, 1)
// The file record menu, drop and host-function callers pass.
struct TextFileSpec {
    std::uint16_t filterIndex;  // Save Text: the export filter
    std::uint16_t folder;
    std::uint32_t directoryId;
    char name[256];
};
// The record of the last imported file the document keeps under VZAA; the
// path follows the fixed part.
struct ImportedFileRecord {
    std::uint32_t fileType;
    std::uint32_t modified;  // seconds since 1904, 0 when unknown
    std::uint16_t folder;
    std::uint32_t directoryId;
    char path[1];
};
#pragma pack(pop)
static_assert(sizeof(TextFileSpec) == 264);
// Callback 140: may a module's file be taken as the type asked for?
struct FileTypeQueryRecord {
    std::uint32_t callbackId;
    std::uint32_t zero;
    std::uint16_t answer;     // set non-zero by a module that recognises the file as the type
    std::uint16_t folder;
    void* item;               // the current item
    FourCharCode fileType;    // from the name's suffix
    FourCharCode askedType;
    char name[64];
};
static_assert(sizeof(ImportedFileRecord) == 15);

// Get Text or Get Picture for the current box: a picture box gets the
// picture (a cancelled dialog is no error), a text box the text of the
// file its file record names (none: the Get Text dialog chooses).
std::int16_t ImportFileIntoBox(Handle fileRecord, std::uint32_t flags);
// The whole Get Text for the current text box; path empty or null opens
// the dialog. Errors that arise once the import started are alerted here;
// every error is returned.
std::int16_t ImportTextIntoBox(const char* path, std::uint32_t flags);
// True when the file begins with "{\rtf"; the file is set back to its start.
bool IsRtfFile(std::int16_t reference);
// Stores the VZAA record of the imported file on the current document.
std::int16_t RecordImportedTextFile(const char* path, std::int16_t folder, FourCharCode type);

// A picture box that a filter anchored and that carries a picture reference
// (VZFN: a word, the folder, a word, the file name) joins the pictures the
// import brings in at its end; false without a reference.
constexpr FourCharCode kPictureReferenceTag = MakeFourCharCode("VZFN");
struct ItemRecord;
bool AddPendingTextPicture(ItemRecord* box);
// Those pictures: each file looked for at its place, by its bare name, in
// the document's folder and beside the text file, and placed in its box;
// every box loses its reference. Boxes whose picture was not found or not
// imported get a placeholder record "????" naming the file, join the list
// of missing pictures, and the Usage dialog shows them.
void ImportPendingTextPictures(const std::string& textPath);

// The whole Save Text (no file record: the Save Text dialog chooses).
// The caller reports the error.
std::int16_t SaveTextCommand(Handle fileRecord, std::uint32_t flags);
// Writes the range of the current box's story (selected or the whole) to
// the open file.
std::int16_t ExportStoryText(bool selectedText, std::uint32_t flags);
// Fills the program-wide Save Text reply from a file record: its name, the
// folder, and the type settled among the count types (each offered to the
// modules with callback 140 first, then judged by MatchFileTypeFilter).
// -43 when no type fits or the file cannot be read; good set on success.
std::int16_t FillReplyFromFileSpec(Handle fileRecord, std::int32_t count, const FourCharCode* types);
// The program-wide reply Save Text keeps.
const FileDialogReply& SaveTextReply();
// The plain-text writer's size estimate of the range; 0 for other writers.
std::uint32_t EstimateTextExportSize(bool selectedText);
// The "&MacOS Line Endings" choice in force.
bool& MacLineEndings();

// Where Save Text learns the free space of a folder (tests replace it).
using TextFreeSpaceSource = std::int16_t (*)(const std::string& folder, std::uint64_t* bytes);
void SetTextFreeSpaceSource(TextFreeSpaceSource source);

// Commands 109 and 110, the dropped-file import and host functions 738-740.
void InstallTextFilterCommands();

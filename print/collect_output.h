// File > Collect for Output: the saved document, its picture files and the
// report copied into a folder the user chooses (or, Report Only, just the
// report). Pictures whose file names clash get names of their own for the
// copy; the document is then saved with links to those names before it is
// copied and saved again once its links are restored. Modules hear the
// start (callback 115, which may take the command over), every picture
// (116, which may copy it) and the end (383).
//
// Used by the File menu command 113 and the host callback record.
#pragma once

#include <cstdint>
#include <string>

#include "system/controls/dialog.h"

struct PictureBoxRecord;

constexpr std::uint16_t kCommandCollectForOutput = 113;
constexpr std::int16_t kCollectNothingDone = 32767;
constexpr std::int16_t kCollectDialogTemplate = 217;   // the save dialog's Report Only and New Folder
constexpr std::int16_t kNewDirectoryTemplate = 218;
constexpr std::int16_t kCollectProgressTemplate = 219;
constexpr std::int16_t kAlertMissingPictures = 517;    // "Some disk files for pictures ... List Pictures?"
constexpr std::int32_t kCallbackCollectStarting = 115;
constexpr std::int32_t kCallbackCollectPicture = 116;
constexpr std::int32_t kCallbackCollectFinished = 383;
constexpr std::size_t kCollectNameLimit = 255;  // bytes of a file name

// Items of template 217 and 218.
constexpr std::int32_t kCollectNewFolder = 9;
constexpr std::int32_t kCollectReportOnlyBox = 10;
constexpr std::int32_t kNewDirectoryName = 6;

// The collect state word.
constexpr std::uint16_t kCollectInProgress = 0x1;
constexpr std::uint16_t kCollectContinue = 0x2;
constexpr std::uint16_t kCollectRenamed = 0x4;
constexpr std::uint16_t kCollectReportOnly = 0x8;
std::uint16_t& CollectState();

// The Usage dialog in its checking mode (the in-progress bit set while it
// runs, as it was afterwards); 1 when the user chose to continue, else 0.
std::uint32_t RunUsageCheck();

struct CollectedPicture {
    PictureBoxRecord* item = nullptr;
    std::uint32_t fileType = 0;
    std::int16_t folder = 0;       // the source folder's reference
    std::int32_t folderId = 0;
    std::uint8_t newName = 0;
    std::uint8_t counter = 0;
    std::string destination;       // the copy's name
    std::string source;            // the source file's name when newName is set
    std::string folderPath;        // the source folder
};

// 0, 32767 (nothing done) or an error code.
std::int16_t CollectForOutput();
// What follows the save dialog: the report created at reportPath and
// written with the options, then (unless Report Only) the saved document
// and the registered pictures copied into its folder.
std::int16_t CollectIntoFolder(const std::string& reportPath, std::uint16_t options);

void AddCollectedPicture(PictureBoxRecord* item, std::int16_t folder, const char* path, std::uint32_t fileType,
                         std::int32_t folderId);
// False when the same file is registered already; *clash when another file
// has the name.
bool FindCollectedPicture(const CollectedPicture& entry, bool* clash);
bool GetCollectedPicture(std::int32_t index, CollectedPicture* entry);
void AppendCollectedPicture(const CollectedPicture& entry);
std::int32_t CountCollectedPictures();
void ClearCollectedPictures();

// Shortens a path to at most limit characters: "..." after the first "/"
// in place of whole folder names, then the part before it, then an ellipsis at the end.
void AbbreviatePath(std::string& path, std::size_t limit);
// With n or more characters: "..." at n - 3 (0 when n is 3 or less), ending at n.
void TruncateWithEllipsis(std::string& text, std::size_t n);

intptr_t CollectSaveDialogHook(sys::WindowHandle page, std::uint32_t message, sys::WParam wParam, sys::LParam lParam);

// The menu command: Alt held starts with Report Only.
void CollectForOutputCommand(bool altDown);

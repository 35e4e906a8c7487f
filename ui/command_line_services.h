// What the command line and the files dropped on the program reach in the
// subsystems above it: the document-file readers, the picture import and
// printing, which those subsystems install at start-up
// (shell/command_line.h runs the command line itself). Also the messages it
// reports and the file types it tells apart.
#pragma once

#include <cstdint>
#include <string>

#include "platform/four_char_code.h"
#include "ui/file_dialogs.h"

// Messages of list 502.
constexpr std::int16_t kMessageNotValidFile = 9;
constexpr std::int16_t kMessageBadFileFormat = 70;
constexpr std::int16_t kMessageNotPictureType = 131;
constexpr std::int16_t kMessageNoBoxActive = 132;
constexpr std::int16_t kMessageNoOpenDocument = 133;
constexpr std::int16_t kAlertPictureIntoTextBox = 9135;

// Three-letter types end in a zero byte, as the file-type lists register them.
constexpr FourCharCode kFileTypeLibrary = MakeFourCharCode("ZVL\0");
constexpr FourCharCode kFileTypeBook = MakeFourCharCode("ZVB\0");
constexpr FourCharCode kFileTypeDocument = MakeFourCharCode("ZVD\0");
constexpr FourCharCode kUnknownPictureType = MakeFourCharCode("????");

// The document-file, picture and print services the command line uses.
// Each entry may be null: a missing reader reads nothing (0x... errors as
// noted), a missing opener opens nothing.
struct CommandLineServices {
    // The header check: 0 when the file is a document the program reads.
    std::int16_t (*checkDocumentFile)(const FileDialogReply& request) = nullptr;
    // Opens a document window (mode 2); the last open error is its answer.
    std::int16_t (*openDocumentWindow)(const FileDialogReply& request, std::int16_t mode) = nullptr;
    void (*openLibraryFile)(const FileDialogReply& request) = nullptr;
    void (*openBookFile)(const FileDialogReply& request) = nullptr;
    // Prints the current document as the Print command does.
    void (*printCurrentDocument)() = nullptr;
    // Imports a file into the current box; answers an error code for AlertErrorCode.
    std::int16_t (*importFileIntoBox)(const std::string& path) = nullptr;
    // The picture type of a file, kUnknownPictureType when none is recognised.
    FourCharCode (*pictureTypeOfFile)(const std::string& path) = nullptr;
};
void SetCommandLineServices(const CommandLineServices& services);
const CommandLineServices& GetCommandLineServices();

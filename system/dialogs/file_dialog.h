// The Open and Save dialogs: a folder and its files filtered by type, a
// file name field, and an optional page added below from a template of the
// caller's, run by the caller's hook procedure. The hook receives the
// initialisation message with the request, and notifications (initialised,
// folder changed, selection changed, type changed, OK) through
// kMessageNotify with a FileDialogNotify record; it refuses the OK by
// setting a nonzero message result. It asks the dialog (its parent) for
// paths and changes its controls with the kFileDialog... messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"

namespace sys {

// Request flags.
constexpr uint32_t kFileReadOnly = 0x00000001;
constexpr uint32_t kFileOverwritePrompt = 0x00000002;
constexpr uint32_t kFileHideReadOnly = 0x00000004;
constexpr uint32_t kFileNoChangeDir = 0x00000008;
constexpr uint32_t kFileShowHelp = 0x00000010;
constexpr uint32_t kFileEnableHook = 0x00000020;
constexpr uint32_t kFileEnableTemplate = 0x00000040;
constexpr uint32_t kFileNoValidate = 0x00000100;
constexpr uint32_t kFileExtensionDifferent = 0x00000400;  // out: the name's suffix is not the default one
constexpr uint32_t kFilePathMustExist = 0x00000800;
constexpr uint32_t kFileMustExist = 0x00001000;
constexpr uint32_t kFileCreatePrompt = 0x00002000;
constexpr uint32_t kFileExplorer = 0x00080000;
constexpr uint32_t kFileLongNames = 0x00200000;

// Notifications to the hook.
constexpr int32_t kFileNotifyInitDone = -601;
constexpr int32_t kFileNotifySelChange = -602;
constexpr int32_t kFileNotifyFolderChange = -603;
constexpr int32_t kFileNotifyHelp = -605;
constexpr int32_t kFileNotifyFileOk = -606;
constexpr int32_t kFileNotifyTypeChange = -607;

// Messages the hook sends to the dialog (its parent window). The text ones
// take the buffer size in wParam and a char buffer in lParam and answer the
// length needed with its terminating zero (negative on failure).
constexpr uint32_t kFileDialogGetSpec = 0x0464;
constexpr uint32_t kFileDialogGetFilePath = 0x0465;
constexpr uint32_t kFileDialogGetFolderPath = 0x0466;
constexpr uint32_t kFileDialogSetControlText = 0x0468;  // wParam the control id, lParam the text
constexpr uint32_t kFileDialogHideControl = 0x0469;     // wParam the control id
constexpr uint32_t kFileDialogSetDefaultExtension = 0x046A;  // lParam the suffix without its dot

// The dialog's own controls.
constexpr uint32_t kFileListId = 0x0460;
constexpr uint32_t kFileTypeComboId = 0x0470;
constexpr uint32_t kFolderComboId = 0x0471;
constexpr uint32_t kFileNameEditId = 0x0480;
constexpr uint32_t kFileTypeLabelId = 0x0441;
constexpr uint32_t kFileNameLabelId = 0x0442;
constexpr uint32_t kFolderLabelId = 0x0443;
constexpr uint32_t kFileHelpButtonId = 0x040E;
constexpr uint32_t kFolderUpButtonId = 0x04A0;

struct FileFilter {
    std::string description;  // "Documents (*.zvd)"
    std::string patterns;     // "*.zvd;*.zvt" (matched without regard to case)
};

struct FileDialogRequest {
    WindowHandle owner = 0;
    std::string title;                  // empty: "Open" or "Save As"
    std::vector<FileFilter> filters;
    uint32_t filterIndex = 1;           // 1-based, in and out
    std::string initialFolder;          // empty: the current folder
    std::string fileName;               // in: a name or path to start with; out: the chosen path
    std::string defaultExtension;       // without its dot; added to names that have none
    uint32_t flags = 0;
    DialogProcedure hook = nullptr;     // with kFileEnableHook
    const DialogTemplate* addedTemplate = nullptr;  // with kFileEnableTemplate
    LParam customData = 0;
    std::string okText;                 // replaces "&Open" / "&Save"
    // Out.
    uint16_t fileOffset = 0;       // where the name starts in fileName
    uint16_t extensionOffset = 0;  // where its suffix starts (0 when none)
};

struct FileDialogNotify {
    NotifyHeader header;
    FileDialogRequest* request = nullptr;
    const char* file = nullptr;  // the file the notification is about (share violations, OK)
};

// Run modally; true when a file was chosen (its path in request.fileName).
// A cancelled dialog changes nothing in the request.
bool ShowOpenFileDialog(FileDialogRequest& request);
bool ShowSaveFileDialog(FileDialogRequest& request);

// Whether a file name matches a pattern list such as "*.zvd;*.ZVT" ("*" and
// "?" wildcards, no regard to case).
bool MatchFilePatterns(std::string_view name, std::string_view patterns);

}  // namespace sys

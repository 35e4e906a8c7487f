// The folder dialog: the user walks the folders and chooses one. A callback
// hears when the dialog is ready and whenever the selection changes, and
// may steer it with the kFolderDialog... messages.
#pragma once

#include <cstdint>
#include <string>

#include "system/controls/dialog.h"

namespace sys {

constexpr uint32_t kFolderEventInitialized = 1;
constexpr uint32_t kFolderEventSelectionChanged = 2;  // param: the path (const char*)

// Messages to the dialog.
constexpr uint32_t kFolderDialogSetStatusText = 0x0464;  // lParam the text
constexpr uint32_t kFolderDialogEnableOk = 0x0465;       // lParam nonzero enables
constexpr uint32_t kFolderDialogSetSelection = 0x0467;   // lParam the path

constexpr uint32_t kFolderPromptId = 0x3742;
constexpr uint32_t kFolderPathId = 0x3743;
constexpr uint32_t kFolderListId = 0x3741;
constexpr uint32_t kFolderStatusId = 0x3744;

using FolderCallback = int (*)(WindowHandle dialog, uint32_t event, LParam param, LParam data);

struct FolderDialogRequest {
    WindowHandle owner = 0;
    std::string title;          // empty: "Browse for Folder"
    std::string prompt;         // shown above the folders
    std::string initialFolder;  // empty: the current folder
    std::string folder;         // out: the chosen folder
    FolderCallback callback = nullptr;
    LParam data = 0;
};

bool ShowFolderDialog(FolderDialogRequest& request);

}  // namespace sys

// Utilities > PPD Manager: the printer descriptions read from PPD files, with
// which of them the Print dialog offers (included), where each one's file
// lies, and the system PPD folder that is scanned for them. Every change is
// made in an edit level of the description table begun when the dialog
// opens: OK commits it, Cancel drops it.
//
// Used by the Utilities menu command 811.
#pragma once

#include <cstdint>

#include "ui/framework.h"

constexpr std::int16_t kPpdManagerTemplate = 408;
constexpr std::int16_t kIncludeMenu = 149;     // "Yes", "No"
constexpr std::int16_t kCheckIcon = 8582;      // an included row's mark
constexpr std::int16_t kMessageCannotCreatePpdFolder = 123;
constexpr std::int16_t kAlertCreatePpdFolder = 608;  // "Do you want to create folder "^0"?"

// Items of the dialog.
constexpr std::int32_t kPpdUpdate = 3;
constexpr std::int32_t kPpdIncludeHeader = 4;
constexpr std::int32_t kPpdNameHeader = 5;
constexpr std::int32_t kPpdList = 6;
constexpr std::int32_t kPpdLocationHeading = 8;
constexpr std::int32_t kPpdLocation = 9;
constexpr std::int32_t kPpdFileNameHeading = 10;
constexpr std::int32_t kPpdFileName = 11;
constexpr std::int32_t kPpdBrowse = 12;
constexpr std::int32_t kPpdFolderField = 14;
constexpr std::int32_t kPpdIncludePopup = 16;  // the header's rows, a control of their own

void HandlePpdManagerEvent(DialogEventRecord* event);
// Command 811.
void RunPpdManagerDialog();

// The dialog's operations, on the current window (the open dialog).
void FillPpdList();
void ShowPpdEntryInfo();
// Selects the Include pop-up's row for the selected rows: 0 "Yes" all
// included, 1 "No" none, -1 mixed or nothing selected; answers it.
std::int32_t ShowIncludeState();
// Mode 0: value 0 includes, 1 excludes every selected row; mode 1 toggles row value.
constexpr std::int16_t kIncludeSelected = 0;
constexpr std::int16_t kIncludeToggleRow = 1;
void SetPpdIncluded(std::int16_t mode, std::int32_t value);
// False when the typed folder was refused (error 123 shown on the field).
bool ApplyPpdFolder();
void BrowsePpdFolder();

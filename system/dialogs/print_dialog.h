// The Print and Print Setup dialogs over the installed printers: the
// printer, the page range, copies and collation (Print), or the paper size
// and orientation (Setup). Settings travel in the printer's device mode.
#pragma once

#include <cstdint>
#include <string>

#include "system/controls/dialog.h"
#include "system/print/print.h"

namespace sys {

constexpr uint32_t kPrintAllPages = 0x00000000;
constexpr uint32_t kPrintSelection = 0x00000001;
constexpr uint32_t kPrintPageNumbers = 0x00000002;
constexpr uint32_t kPrintNoSelection = 0x00000004;
constexpr uint32_t kPrintNoPageNumbers = 0x00000008;
constexpr uint32_t kPrintCollate = 0x00000010;
constexpr uint32_t kPrintToFile = 0x00000020;
constexpr uint32_t kPrintSetup = 0x00000040;
constexpr uint32_t kPrintReturnDc = 0x00000100;
constexpr uint32_t kPrintReturnIc = 0x00000200;
constexpr uint32_t kPrintReturnDefault = 0x00000400;  // no dialog: the default printer's names and settings
constexpr uint32_t kPrintShowHelp = 0x00000800;
constexpr uint32_t kPrintEnableHook = 0x00001000;
constexpr uint32_t kPrintHidePrintToFile = 0x00100000;

// Controls of the dialogs.
constexpr uint32_t kPrintPrinterComboId = 1136;
constexpr uint32_t kPrintPropertiesId = 1025;
constexpr uint32_t kPrintStatusId = 1095;
constexpr uint32_t kPrintAllId = 1056;
constexpr uint32_t kPrintSelectionId = 1057;
constexpr uint32_t kPrintPagesId = 1058;
constexpr uint32_t kPrintFromId = 1152;
constexpr uint32_t kPrintToId = 1153;
constexpr uint32_t kPrintCopiesId = 1154;
constexpr uint32_t kPrintCollateId = 1041;
constexpr uint32_t kPrintToFileId = 1040;
constexpr uint32_t kPrintPaperSizeId = 1137;
constexpr uint32_t kPrintPortraitId = 1056 + 100;
constexpr uint32_t kPrintLandscapeId = 1057 + 100;

struct PrintDialogRequest {
    WindowHandle owner = 0;
    uint32_t flags = 0;
    std::string device;  // in: the printer to start with (empty: the default); out: the chosen one
    std::string driver;  // out
    std::string port;    // out
    DeviceMode mode{};   // in when hasMode; out always
    bool hasMode = false;
    uint16_t fromPage = 1, toPage = 1, minPage = 1, maxPage = 9999;
    uint16_t copies = 1;
    DeviceContext dc = 0;  // out with kPrintReturnDc or kPrintReturnIc
    DialogProcedure hook = nullptr;
    LParam customData = 0;
};

// True when the user confirmed (or, with kPrintReturnDefault, when there is a printer).
bool ShowPrintDialog(PrintDialogRequest& request);

}  // namespace sys

// The New Document dialog (template 136): page size from the standard sizes
// or typed, orientation, margins, columns and gutter, facing pages and the
// automatic text box. OK checks what was typed, keeps it as the defaults of
// the next new document and makes the document in a new window.
//
// Run by File > New > Document through the dispatcher.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "system/window/window.h"

constexpr std::int16_t kNewDocumentTemplate = 136;
constexpr std::int16_t kPageSizeMenu = 190;
constexpr std::int16_t kStandardPageSizeCount = 5;

// The standard page size at index 0 to 4 (portrait); false outside.
bool GetStandardPageSize(std::int16_t index, Fixed* width, Fixed* height);
// The standard size that (width, height) or (height, width) names, within
// 10 units of 1/65536 pt; -1 when none.
std::int16_t FindStandardPageSize(Fixed width, Fixed height);

// Set while the dialog runs for a new document.
extern bool NewDocumentDialogMode;

// Runs the dialog with the program folder as the current folder; the new
// document's slot, -1 when cancelled or refused.
std::int16_t RunNewDocumentDialog();
intptr_t NewDocumentDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                               sys::LParam lParam);

// One dialog procedure for three dialogs that share their control ids:
// New Document (template 136: page size from the standard sizes or typed,
// orientation, margins, columns and gutter, facing pages and the automatic
// text box), Document Setup (template 189: page size, orientation and facing
// pages of the current document) and Master Guides (template 190: columns,
// gutter and margins of the master spread shown in master view). Every
// measurement is shown and read in the document's units. OK checks what was
// typed, makes sure that a new page format leaves every item on the
// pasteboard, resizes the automatic text boxes and hands the result to
// ApplyDocumentSetup; New Document also keeps it as the defaults of the
// next new document.
//
// Run by File > New > Document, File > Document Setup and Page > Master
// Guides through the dispatcher.
#pragma once

#include <cstdint>

#include "model/document.h"
#include "platform/fixed.h"
#include "system/window/window.h"

constexpr std::int16_t kNewDocumentTemplate = 136;
constexpr std::int16_t kDocumentSetupTemplate = 189;
constexpr std::int16_t kMasterGuidesTemplate = 190;
constexpr std::int16_t kPageSizeMenu = 190;
constexpr std::int16_t kStandardPageSizeCount = 5;

// Module callbacks: a document's page format was changed (226), a new
// document was made (107); the record names the document.
constexpr std::int16_t kCallbackDocumentSetup = 226;
constexpr std::int16_t kCallbackNewDocument = 107;
struct DocumentCallbackRecord {
    std::uint32_t words[2];
    DocumentRecord* document;
};

// Messages of list 502 that name the page in the way.
constexpr std::int16_t kMessageItemsOffPasteboard = 32;        // "... items on page ^ ..."
constexpr std::int16_t kMessageMasterItemsOffPasteboard = 33;  // "... on master page "^" ..."
constexpr std::int16_t kMessageMasterItemsOffPage = 127;       // grouped or linked master items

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
// On the current document; true when OK applied the new format.
bool RunDocumentSetupDialog();
// On the master spread shown (the current document in master view); true
// when OK applied the new guides.
bool RunMasterGuidesDialog();
intptr_t NewDocumentDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                               sys::LParam lParam);

// Checks (apply clear) or resizes (apply set) the items of one page of the
// current view for a new page format: margins as entered (used with
// MasterGuidesMode), the new page size and page offsets, columns and gutter.
// 0, or the message of list 502 that refuses the format.
std::int16_t CheckPageForSetup(std::int16_t pageNumber, const FixedRect& limit, const Fixed margins[4], Fixed width,
                               Fixed height, Fixed hOffset, Fixed vOffset, std::int16_t columns, Fixed gutter,
                               bool apply);
// True when the item's bounds, moved as its page will move when
// movedWithPage is set (the page column times the change of width plus the
// change of horizontal offset; the change of vertical offset), reach beyond
// the rectangle on any side.
bool IsItemOutside(ItemRecord* item, const FixedRect& rect, bool movedWithPage, Fixed widthChange,
                   Fixed heightChange, Fixed hOffsetChange, Fixed vOffsetChange);

// The Page menu's dialogs: Insert Pages (601), Delete Pages (602), Move
// Pages (603) and Section (606), and the room check that tells whether a
// spread can take more pages within the largest spread width.
#pragma once

#include <cstdint>

#include "system/controls/control_messages.h"
#include "system/window/window.h"

constexpr std::uint16_t kCommandInsertPages = 601;
constexpr std::uint16_t kCommandDeletePages = 602;
constexpr std::uint16_t kCommandMovePages = 603;
constexpr std::uint16_t kCommandSection = 606;

constexpr std::int16_t kInsertPagesTemplate = 143;
constexpr std::int16_t kDeletePagesTemplate = 144;
constexpr std::int16_t kMovePagesTemplate = 145;
constexpr std::int16_t kSectionTemplate = 142;

// Messages of string list 502 the dialogs post.
constexpr std::int16_t kMessageSpreadTooWide = 31;    // "This would exceed the maximum spread width of 48 inches."
constexpr std::int16_t kMessagePrefixTooLong = 51;    // "A page prefix cannot contain more than four characters."
constexpr std::int16_t kMessageInvalidPageRange = 63; // "Invalid page range."

// The widest a spread may be: the largest coordinate, 3456 points.
constexpr std::int32_t kLargestSpreadWidth = 0xD800000;

// True when the spread (1-based view index) that holds pages pages can take
// count more on the side flag 0x40 names (the right side without it); room
// is the room the spine side still has. A source page (above 0) that stands
// in the spread on that side moves, and counts as room.
bool CanAddPagesToSpread(std::int16_t count, std::int16_t source, std::int16_t pages, std::int16_t spread,
                         std::uint16_t flags, std::int16_t room);

intptr_t InsertPagesDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                               sys::LParam lParam);
// One entry of the Insert Pages master list: its text 2 pixels in, clipped
// and opaque; the blank masters in the interface's italic.
void DrawMasterListEntry(const sys::DrawItemRecord* drawItem);
intptr_t DeletePagesDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                               sys::LParam lParam);
intptr_t MovePagesDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam,
                             sys::LParam lParam);
// lParam of the opening: the page number (0 the current page). Answers the
// program's message 2024 with true.
intptr_t SectionDialogProc(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam);
void UpdateSectionControls(std::int16_t format, std::int32_t start, const char* prefix, bool chapterFlag,
                           bool isBookChapter);

// What the Document Layout palette may preset before it opens Insert Pages:
// the page (-1 none) and the insertion flags (0 none).
void PresetInsertPages(std::int16_t page, std::uint16_t flags);

// Runs the dialogs for the current document; false when cancelled or refused.
bool RunInsertPagesDialog();
bool RunDeletePagesDialog();
bool RunMovePagesDialog();
bool RunSectionDialog(std::int16_t pageNumber);
// Ends the current tool or text-editing state (before pages are deleted).
void EndToolState();
// The Page menu's handlers of 601, 602, 603 and 606.
void RegisterPageDialogCommands();

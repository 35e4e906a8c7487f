// Scrolling panes: a dialog item of the current framework window that shows
// text added in pieces, each plain or highlighted, wrapped at the pane's
// width and scrolled with its vertical scroll bar and the wheel; or, instead
// of text, a cell list.
//
// Used by the description comparison of the Append and Compare Items dialogs
// and by dialogs that show a cell list in a pane.
#pragma once

#include <cstdint>

#include "ui/cell_list.h"

constexpr std::int16_t kPaneTextPlain = 0;
constexpr std::int16_t kPaneTextHighlighted = 2;

// A flag of CreateScrollPaneItem: the pane shows its cell list in place, on
// the dialog's own face and without a scroll bar (an icon beside a message).
constexpr std::uint32_t kPaneFixedCells = 0x0001;

// options are kept for the caller; the pane gets its scroll bar unless flags
// hold kPaneFixedCells.
std::uint32_t CreateScrollPaneItem(std::int32_t item, std::uint32_t flags, std::uint32_t options,
                                   std::uint32_t moreOptions);
// Adds a piece of text in a style (length -1: up to the NUL); a line break
// ("\n", "\r\n" or "\r") in it starts a new line. Pieces are at most 255
// characters; longer ones are refused with 0x5A000412.
std::uint32_t AddScrollPaneText(std::int32_t item, const char* text, std::int32_t length, std::int16_t style);
std::uint32_t ClearScrollPane(std::int32_t item);
// Shows the cell list (still the caller's; it must outlive its showing)
// instead of text; kNoHandle goes back to the text.
std::uint32_t SetScrollPaneCellList(std::int32_t item, CellList list);
// The lines the text takes at the pane's width, and the first line shown.
std::uint32_t GetScrollPaneLineCount(std::int32_t item, std::int32_t* outCount);
std::uint32_t GetScrollPaneTopLine(std::int32_t item, std::int32_t* outLine);
// Scrolls so that line comes first (kept in range).
std::uint32_t ScrollPaneToLine(std::int32_t item, std::int32_t line);
// The text of a shown line, pieces joined, "" past the end.
std::uint32_t GetScrollPaneLineText(std::int32_t item, std::int32_t line, char* buffer, std::int32_t size);

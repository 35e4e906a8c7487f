// The current line's width and arrowheads: the one routine through which the
// Style menu's Width and Arrowheads entries, the Measurements palette's width
// and arrowhead lists and the line-width keys change them. A change is tried
// against the placement rules first; an accepted one is an Item Change for
// Undo and is redrawn with the text that wraps round the line.
#pragma once

#include <cstdint>

#include "platform/fixed.h"

// Menu commands: Width (1202 Hairline to 1208 12 pt) and Arrowheads
// (2500 to 2505, one picture each).
constexpr std::uint16_t kCommandWidthOther = 1201;
constexpr std::uint16_t kCommandFirstWidth = 1202;
constexpr std::uint16_t kCommandLastWidth = 1208;
constexpr std::uint16_t kCommandFirstArrowheads = 2500;
constexpr std::uint16_t kCommandLastArrowheads = 2505;
constexpr int kLineWidthListSize = 7;
// Bits 2 to 5 of the frame's flags byte.
constexpr std::uint8_t kArrowheadMask = 0x3C;
constexpr int kArrowheadShift = 2;

// width: points, or -1 to leave it; arrowheads: 0 to 15, or -1 to leave
// them. True when changed or when there was nothing to change; false when
// the placement check refused (its alert shown, nothing changed).
bool SetCurrentLineStyle(Fixed width, std::int16_t arrowheads);

// The widths of the Width menu's entries after "Other..." (Hairline 0,
// then 1, 2, 4, 6, 8 and 12 points until the menu is read); 0 beyond the list.
Fixed GetLineWidthListEntry(int index);
// Set at start-up from the entries' texts, the first entry after "Other..."
// at index 0.
void SetLineWidthListEntry(int index, Fixed width);

// Registers the Width and Arrowheads commands with the dispatcher.
void InstallLineStyleCommands();

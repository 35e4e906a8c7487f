// What the Runaround and Clipping panes of the Modify dialog keep while they
// are open, as far as the services around traced paths read it: which pane
// is current and its settings, whether the pane's type is one these
// services serve, and the names of the paths embedded in the picture.
//
// Called by the panes (and, through them, by the picture code that fills
// the embedded path names for each picture).
#pragma once

#include <cstdint>

#include "platform/memory.h"

// The settings of one pane: its type number, its second value and its
// flags (0x01, 0x02, 0x04; what they mean is the panes' own matter).
struct PaneSettings {
  std::int16_t type;
  std::int16_t secondValue;
  std::uint8_t flags;
};

// The pane state: bit 0x10 of flags marks the Runaround pane as current
// (clear: the Clipping pane); current points at that pane's settings. The
// embedded path names are one handle of entries (a NUL-terminated name
// padded to an even length, then 8 bytes of the path's offset and length);
// clipNameOffset is where the picture's own clipping path's name stands in
// it, negative when the picture has none.
constexpr std::uint8_t kPaneRunaroundCurrent = 0x10;
struct TracePanes {
  std::uint8_t flags;
  PaneSettings runaround;
  PaneSettings clipping;
  PaneSettings* current;
  std::int32_t embeddedPathCount;
  Handle embeddedPathNames;
  std::int32_t clipNameOffset;
};
TracePanes& CurrentTracePanes();

void SelectRunaroundPane();
void SelectClippingPane();
PaneSettings* GetPaneSettings(bool runaround);
// Whether the current pane's type is served here: the Runaround pane's type
// 1, or with a second value its type 2 or any type while flag 0x02 is
// clear; the Clipping pane's types 0 and 1, or with a second value any type
// but 8, or 8 too while flag 0x02 is clear.
bool CheckPaneType();

// Whether the current picture brought embedded path names.
bool HasEmbeddedPathList();
// The 1-based position of the picture's clipping path among the embedded
// names (0 when it has none or it is not among them); with fill every name
// is appended as a row of the pop-up control of the current framework window.
std::int32_t FillEmbeddedPathList(std::int32_t control, bool fill);

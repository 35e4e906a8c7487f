// What the Runaround and Clipping panes of the Modify dialog keep while they
// are open, as far as the services around traced paths read it: which pane
// is current and its settings, whether the pane's type is one these
// services serve, and the names of the paths embedded in the picture.
//
// Called by the panes (and, through them, by the picture code that fills
// the embedded path names for each picture).
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "ui/framework.h"

// The settings of one pane: its type number, its second value and its
// flags (0x01, 0x02, 0x04; what they mean is the panes' own matter).
struct PaneSettings {
  std::int16_t type;
  std::int16_t secondValue;
  std::uint8_t flags;
  bool previewShown;  // the pane shows its preview
};

// The pane state: bit 0x10 of flags marks the Runaround pane as current
// (clear: the Clipping pane); current points at that pane's settings. The
// embedded path names are one handle of entries (a NUL-terminated name
// padded to an even length, then 8 bytes of the path's offset and length);
// clipNameOffset is where the picture's own clipping path's name stands in
// it, negative when the picture has none. The picture's rectangle, grown by
// the outset, stands in for a path pruned to nothing.
constexpr std::uint8_t kPaneRunaroundCurrent = 0x10;
struct TracePanes {
  std::uint8_t flags;
  PaneSettings runaround;
  PaneSettings clipping;
  PaneSettings* current;
  std::int32_t embeddedPathCount;
  Handle embeddedPathNames;
  std::int32_t clipNameOffset;
  FixedRect pictureBounds;
  Fixed outset;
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

// The information values beside "Alpha Channels:" and "Embedded Paths:":
// the picture's alpha-channel count (0 unless the current pane's flags 0x01
// and 0x04 are both set) and the embedded path count, one per line, as the
// control's text in the current framework window.
void SetClippingInfoText(std::int32_t control);
// The client rectangle of the preview (control 1 of the current framework
// window) when the current pane shows its preview; false otherwise.
bool GetPanePreviewRect(ShortRect* out);

// What a pane keeps in its window's data container (the entry named by the
// window's user value) while it is open. A module type is one row of the
// Type pop-up (control 5) after the pane's own rows, in the order of the
// entries; its fields page is the 1-based page of tab control 3.
struct OutlineTypeEntry {
  std::uint32_t moduleTypeId;  // the creator code of the module
  std::uint32_t fieldsPage;    // the page count of tab control 3 when it was added
  std::uint16_t moduleTypeIndex;
  std::uint16_t reserved;
};
static_assert(sizeof(OutlineTypeEntry) == 12);
struct OutlinePaneContext {
  std::int32_t statusControl;    // 12, or 1 in the progress window
  std::int32_t progressControl;  // 13, or 2 in the progress window
  std::uint32_t progressWindow;  // while it is used
  std::uint32_t fieldsPageWindow;
  Handle moduleTypes;            // OutlineTypeEntry records, none until a module adds one
  std::uint32_t contextFlags;
};
static_assert(sizeof(OutlinePaneContext) == 24);
constexpr std::int32_t kPaneTypePopup = 5, kPaneFieldsTabs = 3, kPanePreview = 1;
// The context of the pane that is the current framework window; null (with
// the framework error) when it has none.
OutlinePaneContext* CurrentOutlinePaneContext(std::uint32_t* error);
// A module's own runaround or clipping type, added while its pane is the
// current framework window: a row of the Type pop-up and an entry of the
// pane's module types. A framework error when the pane has no context or
// the entries cannot grow (no row is added then).
std::uint32_t AddShapeTypeEntry(const char* name, std::uint32_t value, std::uint16_t flags);
// Enters AddShapeTypeEntry as host functions 1168 and 1169.
void RegisterTracePaneHostFunctions();

// The small progress window the panes open while they trace a pane that is
// not shown: status text 1, progress bar 2; Escape makes -27 (user
// cancelled) the pending error.
constexpr std::int16_t kOutlineProgressTemplate = 255;
constexpr std::int32_t kOutlineProgressStatus = 1, kOutlineProgressBar = 2;
void OutlineProgressDialogProc(DialogEventRecord* event);

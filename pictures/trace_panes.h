// What the Runaround and Clipping panes of the Modify dialog keep while they
// are open, as far as the services around traced paths read it: the two
// panes' states, which of them the tracer's scan serves, whether the
// pane's path is final, and the names of the paths embedded in the picture.
//
// Called by the panes (and, through them, by the picture code that fills
// the embedded path names for each picture).
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "model/outline_settings.h"
#include "platform/fixed.h"
#include "platform/memory.h"
#include "ui/framework.h"

// paneFlags bits.
constexpr std::uint16_t kPaneControlsCreated = 0x01;
constexpr std::uint16_t kPaneBusy = 0x02;
constexpr std::uint16_t kPanePathCurrent = 0x04;
constexpr std::uint16_t kPaneCancelled = 0x08;
constexpr std::uint16_t kPaneChanged = 0x10;
constexpr std::uint16_t kPaneApplied = 0x40;
constexpr std::uint16_t kPaneRecomputePending = 0x80;

// The state of one pane: the controls its type enables, its flags, its
// delayed-recompute timer, the row of the file's own clipping path among
// the embedded paths (0xFFFF none), its working copy of the settings and
// the item's runaround area before a change.
struct OutlinePaneState {
    std::uint16_t controlMask;
    std::uint16_t paneFlags;
    std::int16_t timerId;
    std::uint16_t fileClipPathRow;
    OutlineSettings settings;
    ShapeRegion oldRunaroundArea;
};

// The two panes' states, program-wide.
OutlinePaneState& RunaroundPaneState();
OutlinePaneState& ClippingPaneState();
// 1 while the Clipping pane's code runs, 0 for the Runaround pane.
std::uint8_t& OutlineClippingMode();
// The pane that the clipping mode selects.
OutlinePaneState& CurrentOutlinePane();

// The scan state of the tracer: bit 0x10 of flags marks the Runaround
// pane's scan as current (clear: the Clipping pane's). The embedded path
// names are one handle of entries (a NUL-terminated name padded to an even
// length, then 8 bytes of the path's offset and length); clipNameOffset is
// where the picture's own clipping path's name stands in it, negative when
// the picture has none. The picture's rectangle, grown by the current
// pane's outset, stands in for a path pruned to nothing.
constexpr std::uint8_t kPaneRunaroundCurrent = 0x10;
struct TracePanes {
  std::uint8_t flags;
  std::int32_t embeddedPathCount;
  Handle embeddedPathNames;
  std::int32_t clipNameOffset;
  FixedRect pictureBounds;
};
TracePanes& CurrentTracePanes();

void SelectRunaroundScan();
void SelectClippingScan();
// The pane whose scan is current.
OutlinePaneState& ScanOutlinePane();
// Whether the current scan pane's path is final: its type needs no traced
// path, or the path exists and is not a quick trace that a trace at full
// resolution would do otherwise.
bool IsOutlinePathFinal();

// Whether the current picture brought embedded path names.
bool HasEmbeddedPathList();
// The 1-based position of the picture's clipping path among the embedded
// names (0 when it has none or it is not among them); with fill every name
// is appended as a row of the pop-up control of the current framework window.
std::int32_t FillEmbeddedPathList(std::int32_t control, bool fill);

// The information values beside "Alpha Channels:" and "Embedded Paths:":
// the open picture's alpha-channel count (0 when none is open) and the
// embedded path count, one per line, as the control's text in the current
// framework window.
void ShowOutlineSourceCounts(std::int32_t control);
// The client rectangle of the preview (control 1 of the current framework
// window) while the scan pane's controls exist; false otherwise.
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
std::uint32_t AddOutlineType(const char* name, std::uint32_t moduleTypeId, std::uint16_t moduleTypeIndex);
// Enters AddOutlineType as host functions 1168 and 1169.
void RegisterTracePaneHostFunctions();

// The small progress window the panes open while they trace a pane that is
// not shown: status text 1, progress bar 2; Escape makes -27 (user
// cancelled) the pending error.
constexpr std::int16_t kOutlineProgressTemplate = 255;
constexpr std::int32_t kOutlineProgressStatus = 1, kOutlineProgressBar = 2;
void OutlineProgressDialogProc(DialogEventRecord* event);

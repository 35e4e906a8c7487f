// The Runaround and Clipping panes of the Modify dialog: the state of each
// pane, and the recomputation that brings a pane's outline path up to date
// after a value changed, choosing the cheapest way (nothing, pruning,
// offsetting the path, cropping it or tracing the picture again).
//
// The panes edit copies: their own settings and the Modify dialog's scratch
// item; the real item changes only on OK or Apply.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/regions/shape_region.h"
#include "model/item.h"
#include "model/outline_settings.h"
#include "pictures/trace_panes.h"
#include "platform/memory.h"
#include "ui/framework.h"
#include "ui/progress.h"

constexpr std::int16_t kRunaroundPaneTemplate = 239, kClippingPaneTemplate = 240;
constexpr std::int16_t kEdgeFieldsTemplate = 305, kToleranceFieldsTemplate = 306;

// controlMask bits: the controls the current type enables.
constexpr std::uint16_t kMaskOutset = 0x0001, kMaskLeft = 0x0002, kMaskBottom = 0x0004, kMaskRight = 0x0008;
constexpr std::uint16_t kMaskInvert = 0x0010, kMaskSourceLabel = 0x0020, kMaskSourcePopup = 0x0040;
constexpr std::uint16_t kMaskOutsideEdges = 0x0080, kMaskItemHit = 0x0100, kMaskRescan = 0x0200;
constexpr std::uint16_t kMaskRestrict = 0x0400, kMaskCrop = 0x0800, kMaskNoise = 0x1000;
constexpr std::uint16_t kMaskSmoothness = 0x2000, kMaskThreshold = 0x4000, kMaskTolerancePage = 0x8000;

// The two panes' states and what each recomputation measures against.
OutlineSettings& LastAppliedSettings(bool clipping);
// Set while a picture is traced: the preview then shows the scan mask.
bool OutlineTraceInProgress();

// The pane's status line (control 12): the text it last showed.
const char* OutlineStatusText();

// Texts the panes and their fields pages show at run time: entries of the
// program's string list 500.
namespace outline_texts {
constexpr std::int16_t kTop = 408, kLeft = 409, kBottom = 410, kRight = 411, kOutset = 413, kPath = 414,
                       kAlpha = 415, kInsetting = 416, kOutsetting = 417, kUserInterrupted = 418, kManual = 419,
                       kSameAsClipping = 420, kChannel = 426, kMissing = 170;
}  // namespace outline_texts
std::string OutlineText(std::int16_t entry);

// Ends the progress display of a recomputation or a crop.
void EndOutlineProgress();
// For its lifetime the progress display paints on the current pane's
// progress control (in the small progress window while a pane that is not
// shown traces there): the pane's bar appears with the progress and is
// hidden again when the progress ends. Recomputations and crops open one.
class PaneProgressDisplay {
public:
    PaneProgressDisplay();
    ~PaneProgressDisplay();
    PaneProgressDisplay(const PaneProgressDisplay&) = delete;
    PaneProgressDisplay& operator=(const PaneProgressDisplay&) = delete;

private:
    ProgressPaintProc previous_;
};

// Brings the current pane's path up to date with its settings, measured
// against last (its last applied settings). final: the dialog is being
// confirmed (a full-resolution trace is needed); force: Rescan (trace again
// whatever changed). Answers 1 when the path or the scratch item changed.
std::uint16_t RecomputeOutline(OutlinePaneState* pane, OutlineSettings* last, std::uint16_t final, std::uint16_t force);

// ---- Applying and reverting ---------------------------------------------------------
// The item's runaround and clipping settings (with paths of their own), its
// no-background flag and its background blend when the Modify dialog
// opened: what Cancel after Apply puts back. Taken right after the dialog
// copied the item into its scratch item; freed when it ends.
void TakeOutlineSnapshot();
void FreeOutlineSnapshot();
bool HasOutlineSnapshot();
// Writes the pane's settings into the real item (OK and Apply); nothing
// when the pane did not change.
void ApplyOutlineToItem(OutlinePaneState* pane);
// The panes' answers to the Modify dialog's final check (kEventRefused keeps
// the dialog open), OK or Apply, Cancel and its end.
std::int32_t OutlinePaneFinalCheck(OutlinePaneState* pane);
void OutlinePaneAccepted(OutlinePaneState* pane, bool apply);
void OutlinePaneCancelled(OutlinePaneState* pane);
void OutlinePaneEnded(OutlinePaneState* pane);

// The snapshot's settings of a pane (null without a snapshot).
const OutlineSettings* OutlineSnapshotSettings(bool clipping);

// ---- The panes -----------------------------------------------------------------------
// The Modify dialog's pages: each sets the clipping mode and the tracer's
// scan state for the time of an event and runs OutlinePaneProc with its
// own state.
void RunaroundPaneProc(DialogEventRecord* event);
void ClippingPaneProc(DialogEventRecord* event);
void OutlinePaneProc(DialogEventRecord* event, OutlinePaneState* pane);
// The pane template (239 or 240) the fields pages serve.
std::int16_t& CurrentOutlinePaneTemplate();
// Rows of the Type pop-up and the types they stand for.
std::uint8_t OutlineTypeToRow(std::uint8_t type, bool clipping);
std::uint8_t RowToOutlineType(std::int32_t row, bool clipping);
// Selects the type's row and greys the rows the item does not allow.
void SyncOutlineTypePopup(std::uint8_t type);
// Whether the current window is the page the Modify dialog shows.
bool IsOutlinePaneShown();
// A control's own state (hidden, disabled or enabled), whether or not the
// page that holds it is on the screen.
std::int16_t OwnControlState(std::int32_t control);
// Sets a control's state unless it is hidden.
void SetPaneControlState(std::int32_t control, std::int16_t state);
// The Clipping pane's point count of the path (none: empty).
void ShowPathPointCount(Handle path);

// ---- The fields pages ---------------------------------------------------------------
// Pages 305 (Top, Left, Bottom, Right) and 306 (source, Outset, Noise,
// Smoothness, Threshold) of the panes' tab control 3.
void EdgeFieldsPageProc(DialogEventRecord* event);
void ToleranceFieldsPageProc(DialogEventRecord* event);
// Shows the type's page and fills it.
void ShowOutlineFieldsPage(std::uint32_t event, std::uint8_t type);
// Computes the pane's control mask for its type and sets the controls of
// the window (239, 240, 305 or 306), which is the current one.
void UpdateOutlineControls(OutlinePaneState* pane, const OutlineSettings* last, std::int16_t window);
// Reads the enabled fields of the pane's fields page into its settings; 1
// when one held a new valid value.
std::uint16_t ReadOutlineFields(OutlinePaneState* pane);
std::uint16_t ReadOutlineField(OutlinePaneState* pane, std::int32_t field, Fixed old, std::int16_t page);
// Fills the source pop-up (page 306) for the type; the row to select.
std::int32_t FillOutlineSourcePopup(std::uint8_t type);
// The pane's first state, from the scratch item's settings.
void LoadOutlinePaneState(ItemRecord* work, OutlinePaneState* pane);
// Whether the pane holding the calling page is the page the dialog shows.
bool IsFieldsPaneShown();

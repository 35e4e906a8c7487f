// What the rest of the program asks of the Document Layout palette, and the
// palette's page-selection and page-moving rules that do not depend on its
// window: refreshing after page, master and section changes, redrawing the
// current page's icon, clearing the selections, the page-number field's
// text, selection runs, and moving the selected runs of pages.
#pragma once

#include <cstdint>
#include <string>

#include "system/window/window.h"

// ---- Public operations ----------------------------------------------------------------
// Sets layoutReady and, while the palette is kept up to date, redraws its
// areas and re-reads the master list at the next paint.
void InvalidateLayoutPalette();
// The current page changed: redraw both icons (1-based), newPage marked as
// the current one until the palette is next redrawn whole.
void RedrawPageIconPair(std::int32_t oldPage, std::int32_t newPage);
// The page whose icon shows the current-page mark (1-based).
std::int32_t GetLayoutPaletteMarkedPage();
// Deselects every master and page; with updateField the page field shows
// the page count again.
void ClearLayoutSelection(bool updateField);
void UpdateLayoutPageField(std::int32_t pageIndex);
// The mark after the number of a page that starts a section ("*").
std::string LayoutSectionMark();
// The field's text for a page (0-based; below 0 the page count or nothing).
std::string LayoutPageFieldText(std::int32_t pageIndex);
// Puts the palette's invalidation into the page operations' refresh.
void InstallLayoutPaletteHooks();

// What the window part installs: redrawing areas and icons, the field, a
// pending rename and the document's modified mark.
struct LayoutPaletteWindowHooks {
    void (*invalidateAreas)() = nullptr;
    void (*redrawPageIcon)(std::int32_t page) = nullptr;
    void (*redrawMasterRow)(std::int32_t row) = nullptr;
    void (*setPageFieldText)(const std::string& text, bool enabled) = nullptr;
    void (*commitRename)() = nullptr;
    void (*updateButtons)() = nullptr;
};
void SetLayoutPaletteWindowHooks(const LayoutPaletteWindowHooks& hooks);
void CommitLayoutRename();
void MarkLayoutDocumentModified();

// ---- Selections -------------------------------------------------------------------------
// The master rows selected (0-based rows; 65535 when none is).
std::int32_t CountSelectedMasters();
std::uint16_t FirstSelectedMaster();
std::uint16_t LastSelectedMaster();
// The next run of consecutive selected rows from start (inclusive),
// scanning forward or backward; false when there is none.
bool NextSelectedMasterRun(std::int32_t start, std::int32_t* first, std::int32_t* last, bool forward);
void ResetMasterSelection();
void DeselectAllMasters();
void DeselectAllPages(bool updateField);
void ResetPageSelection();
// Mode 0: resized to the page count, the anchor dropped; 1: count pages were
// added; 2: pages were removed. The offsets are pulled back to the spreads.
void AdjustPageSelectionAfterChange(int mode, std::int32_t page, std::int32_t count);
void ExtendPageSelection(std::int32_t pageIndex);
// The last run of selected pages (1-based), scanning from the end; with
// clear its pages are deselected.
bool NextSelectedPageRun(std::int32_t* first, std::int32_t* last, bool clear);
bool ExpandToSelectedRun(std::int32_t* page);
// Brings the selections into line with a document changed elsewhere.
void SyncLayoutSelections();

// Moves every selected run of pages, the last first, to target with the
// drop's flags, and selects the moved pages at their new place. false when
// no run moved.
bool MoveSelectedPageRuns(std::int32_t target, std::uint16_t flags);

// The palette's and Thumbnails' tracking loops: whether a key or button is
// down now, and the next mouse message (the program's timers go on while
// the mouse is followed); false once the button is up and nothing is queued.
bool IsKeyHeldNow(int key);
bool NextTrackingMouseMessage(sys::QueuedMessage* m);
// The same, also returning a move to where the pointer rests when the Alt
// key changes (*altHeld, updated, when given), for drags whose feedback
// follows it, and with repeatMs when the mouse has rested that long (so
// that a drag held beside an area goes on scrolling it).
bool NextTrackingMouseMessage(sys::QueuedMessage* m, bool* altHeld, std::uint32_t repeatMs = 0);
// Ends a page drag's step at a new point: every step lasts at least 2
// ticks, so that a fast mouse does not make the drag resolve and redraw
// for every motion event it sends (the moves meanwhile merge into one).
void PaceDragStep();

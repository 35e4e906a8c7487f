// Where dragged pages would land: at every pointer position of a drag in
// the Document Layout palette's page area, or of page thumbnails in a
// document window, the target page, how the pages join the spreads, the
// cursor that says so, and whether the spreads stay within the largest
// spread width. Also the room checks the Insert Pages dialog shares.
#pragma once

#include <cstdint>

#include "model/layout_palette_state.h"
#include "system/window/window.h"

// What the user is shown for a drop position (each has a cursor).
enum DropFeedbackKind : std::int16_t {
    kDropNone = 0,
    kDropNewSpread = 1,
    kDropSinglePage = 3,
    kDropSinglePages = 4,
    kDropFacingPages = 5,
    kDropPushLeft = 6,
    kDropPushRight = 7,
    kDropLeftPage = 8,
    kDropRightPage = 9,
};

// Page flag of a page marked in its document's Thumbnails view.
constexpr std::uint16_t kPageThumbnailMark = 0x0080;

// Which pages move: the palette's page selection, or the thumbnail marks.
enum class MovingSet : std::uint8_t { Marks = 0, Palette = 1 };

// Program-wide state of a thumbnail drag.
struct ThumbnailDragState {
    std::int16_t markedPageCount = 0;
    std::int16_t sourceSlot = -1, targetSlot = -1;
    std::uint8_t otherMarksPending = 0;
};
extern ThumbnailDragState ThumbnailDrag;

// The answer of a resolution.
struct DropResult {
    std::int32_t targetPage = -1;   // after it (before it + 1 with 0x02); 0 the start; -1 none
    DropFeedbackKind feedback = kDropNone;
    std::uint16_t flags = 0;
    std::int32_t dropPage = 0;      // the page the drop is at (the spread of a sideways shift)
    std::int32_t shift = 0;         // columns of a sideways shift, 0 none
    sys::Rect outline{};            // where the dragged icon would appear
};

// Room on the other side of the spine for the moving pages (columns).
std::int32_t GetSpineSideRoom(std::int32_t page, MovingSet set, std::uint16_t flags);
// True when the moving run is the right end (side 1) or the left start
// (side 2) of its spread; *columns the columns it could shift.
bool GetSpreadEdgeShift(std::int32_t source, std::int32_t* columns, int side, MovingSet set);
// True when the drop would leave the moving pages where they are. Modes
// 0x10 and 0x20: after page target; 8: before page target; 1: after the end
// of spread target; 2: before its start; 4: as a new last spread.
bool IsNullPageMove(std::int32_t source, std::int32_t target, std::uint16_t mode, MovingSet set);
// The room check with the document-window marks as the moving pages.
bool CanAddMarkedPagesToSpread(std::int16_t count, std::int16_t source, std::int16_t pages, std::int16_t spread,
                               std::uint16_t flags, std::int16_t room);

// The feedback a drag shows for a resolved kind: a one-page icon (a
// one-page master, or a page whose master is not a facing one) beside a
// facing page shows one page; with Alt a dragged master shows the cursors
// of several pages, as the Insert Pages dialog it then opens may add more.
DropFeedbackKind ShownDropFeedback(DropFeedbackKind kind, std::uint16_t image, bool altWithMaster);

// A drop in the palette's page area. source describes the dragged page
// (kind 6, page its number) or master (kind 7, master its number);
// sourcePageIndex the dragged page (0-based, -1 for a master); outline the
// dragged icon's rectangle. dropOnMasters: the setting that lets a master
// be dropped onto a page.
bool ResolvePaletteDropTarget(sys::Point point, const PageIconInfo& source, std::int32_t sourcePageIndex,
                              const sys::Rect& outline, bool dropOnMasters, DropResult* out);

// The page rectangles of a document window's Thumbnails view, in its
// client pixels, as the thumbnail resolver sees them.
struct ThumbnailGeometry {
    sys::Rect (*pageRect)(std::int32_t page) = nullptr;
    sys::Rect view{};                 // the view rectangle
    std::int32_t firstPage = 1, lastPage = 0;  // pages in view
    std::int32_t columnPitch = 0;     // a page's width at the view scale
    std::int32_t pageHeight = 0;      // and its height
    std::int32_t spineX = 0;          // the spine, or the first page column's left
};
// A drop of the marked pages in a Thumbnails view; acrossDocuments when the
// pages come from another document (no no-op test, no sideways shift).
bool ResolveThumbnailDropTarget(sys::Point point, std::int32_t source, const sys::Rect& outline,
                                const ThumbnailGeometry& geometry, bool acrossDocuments, DropResult* out);

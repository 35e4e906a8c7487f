// Clipping and runaround paths traced from a picture's non-white area: the
// picture is rendered to a one-bit mask, each pixel row's extreme non-white
// pixels are found, and the rows are joined into contours. Also the path
// operations the Runaround and Clipping panes apply to such paths.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "model/item.h"
#include "platform/fixed.h"
#include "platform/memory.h"

// The row span list: a 16-bit flag (1: every row has the same span and the
// scan cleared interiors), 2 unused bytes, the pixel rectangle of the rows
// with non-white pixels (left, top, right, bottom; all zero when none has),
// then per row from the first non-empty one on {left, right}: the first
// non-white pixel and one past the last (right <= left for an empty row).
struct RowSpanHeader {
  int16_t sameSpans;
  int16_t unused;
  ShortRect bounds;
};
static_assert(sizeof(RowSpanHeader) == 12);
struct RowSpan {
  int16_t left;
  int16_t right;
};
static_assert(sizeof(RowSpan) == 4);
int32_t RowSpanCount(Handle list);
RowSpan* RowSpans(Handle list);

// Scans a one-bit offscreen buffer within rect (the buffer's own bounds when
// null). With wantSpans answers the list (none when it cannot be made);
// with clearInterior the pixels strictly between each row's extreme
// non-white pixels are made white, leaving the outline.
Handle ScanRowSpans(Handle buffer, const ShortRect* rect, bool wantSpans, bool clearInterior);
// One polygon contour per run of consecutive rows with spans: right ends
// going down, left ends coming back up.
Handle RowSpansToPath(Handle list);

// The picture of a box rendered at full scale, 72 dots per inch, into a
// one-bit offscreen buffer clipped to clip, its bounds in page pixels; flags
// are the trace's (bit 0 places the picture of an old document by its
// rectangle). The picture code installs it; without it no picture can be
// traced.
using PictureMaskRenderer = Handle (*)(ItemRecord* box, const ShapeRegion& clip, uint16_t flags);
void SetPictureMaskRenderer(PictureMaskRenderer renderer);
PictureMaskRenderer GetPictureMaskRenderer();

// The outline of the non-white area of the box's picture, or the box's inner
// shape when there is none to trace. flags bit 1: clip to the inner shape
// with flags 1 instead of the result's own.
ShapeRegion TracePictureClipShape(ItemRecord* box, uint16_t flags);
// The outline pane's trace: as TracePictureClipShape with flags 2, its mask
// held as the current scan's mask (GetScanMask) while its rows are scanned,
// and the scan-shown routine told once the mask is there.
Handle TraceNonWhiteOutline(ItemRecord* box);

// The one-bit mask, in page pixels, that the clipping (or the runaround)
// scan is tracing: only while TraceNonWhiteOutline runs, 0 otherwise. The
// buffer stays the tracer's.
Handle GetScanMask(bool clipping);
// The mask a trace of the picture's content holds for the clipping (or the
// runaround) while it traces, placed on the page at where (its pixels
// stretched over it); 0 ends it. The scan-shown routine is told of both.
void SetScanMask(bool clipping, Handle mask, const ShortRect& where);
// Where the scan mask lies on the page: its own bounds unless a content
// trace placed it.
ShortRect GetScanMaskPlace(bool clipping);
// Called while a scan runs, once its mask exists (and, for a content
// trace, again once it is gone), so that the outline
// pane's preview can show it (the panes install it; none: nothing).
using ScanShownProc = void (*)();
void SetScanShownProc(ScanShownProc procedure);
// Whether the Modify dialog's current Runaround or Clipping pane shows its
// preview (the panes install it; none: no preview is shown). A mask scanned
// for the preview is made only while it is.
using PanePreviewShownProc = bool (*)();
void SetPanePreviewShownProc(PanePreviewShownProc procedure);
bool IsPanePreviewShown();

// Removes noise (contours narrower or lower than minimumSize) and, with
// outsideOnly, holes and inner contours while more than one is left. A path
// pruned to nothing becomes the current pane's picture rectangle grown by its
// outset (trace_panes.h).
void PruneSubPaths(Handle* path, Fixed minimumSize, bool outsideOnly);
// Scales every point, controls included.
void ScalePathXY(Handle* path, Fixed horizontalScale, Fixed verticalScale);
// The share of the progress display that the next progress values cover:
// a fraction from 0 to 1.0, anything else 0.
void SetProgressSpan(Fixed fraction);
Fixed GetProgressSpan();

// Walks the embedded path names collected from a picture file: count entries
// of a NUL-terminated name padded to an even length and the 8 bytes of the
// path's offset and length. visit(name, 1-based position) for each; answers
// the position of the entry whose name equals the one at clipNameOffset (0
// when none or when clipNameOffset is negative). Nothing beyond the handle is
// read: the walk ends at the first entry that does not fit.
using EmbeddedNameVisitor = void (*)(const char* name, int32_t position, void* context);
int32_t WalkEmbeddedPathNames(Handle names, int32_t count, int32_t clipNameOffset, EmbeddedNameVisitor visit,
                              void* context);

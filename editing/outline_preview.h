// The previews of the Runaround and Clipping panes: the picture with its
// outline, and for the runaround sample text flowing around it. Finished
// drawings are kept as images until something shown changes.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "model/item.h"
#include "system/draw/draw.h"

// Disposes of both panes' kept preview images.
void DiscardPreviewImages();
// Repaints the current pane's preview: with keepImage 1 from the kept image
// when there is one, with 0 rebuilt.
void RefreshOutlinePreview(std::uint16_t keepImage);
// Host function 1171: discards the kept images and invalidates the
// current pane's preview, repainting it at once with redraw 1.
void InvalidateOutlinePreview(std::uint16_t redraw);
void RegisterOutlinePreviewHostFunctions();
// Binds the preview control (item 1) of the current pane.
std::uint32_t BindOutlinePreview(bool clipping);

// Where the content rectangle is drawn in the preview: scaled to fit (larger
// too), less an eighth (a picture) or a quarter (anything else) of its
// size, centred. False, with nothing to draw, for content without width
// or height.
bool FitPreviewContent(const FixedRect& content, const ShortRect& preview, bool withPicture, ShortRect* out);
// The bars of sample text flowing around the area (a region, 0 for none):
// rows of 8 pixels, each bar 3 to 8 pixels below its row's top, free runs
// of more than 4 pixels, the next run 2 pixels after a run ends.
std::vector<sys::DrawRect> SampleTextBars(const ShortRect& rect, sys::DrawObject area);
void DrawSampleTextLines(const ShortRect& rect, sys::DrawObject area, sys::DeviceContext dc);
// Paints the current pane's preview into the rectangle: from the kept image
// when there is one, else drawn afresh and, when it was shown whole and no
// trace or rebuild runs, kept. The Runaround preview has the Clipping
// preview draw the picture first, as its clipping shows it.
void PaintOutlinePreview(const ShortRect& rect, sys::DeviceContext dc, bool clipping);
// The outline the Runaround preview shows for Same As Clipping: a copy of
// the clipping path marked simple, cleaned, flattened, thinned by the
// runaround's smoothness and moved out by its outset; 0 when the clipping
// is Item or less or has no path.
Handle SameAsClippingPreviewOutline(ItemRecord* work);

// Drawing flags of DrawOutlinePreview.
constexpr std::uint16_t kPreviewUnderlayDrawn = 0x0001;  // the picture is drawn: the rectangle is not erased
constexpr std::uint16_t kPreviewRestricted = 0x0002;     // the outline is cut at the box's shape
constexpr std::uint16_t kPreviewUnderlayCall = 0x0004;   // only the picture: no outline, no shape
// Draws the item's shape, the outline path (or none) and, for the
// runaround, the sample text around it. With showPicture the picture is
// drawn (in the Clipping pane) through its own transform; while a trace
// runs without an outline, the scan mask shows in its place.
void DrawOutlinePreview(Handle outline, const ShortRect& rect, sys::DeviceContext dc, bool clipping, bool showPicture,
                        std::uint16_t flags);

// What a document window shows at which scale: a fixed percentage, Fit in
// Window, Thumbnails, a step or a marquee of the Zoom tool, and the scroll
// positions that bring a page, an item or a rectangle into view. Scales
// are view scales (pixels per point) unless called display scales (the
// view scale over the screen ratio, 1.0 showing a page at 100 %).
//
// The View menu, the Zoom tool, Ctrl+wheel, the view-percent field, the
// display-factor change and the editing code that brings its work into
// view call these, with the document current.
#pragma once

#include <cstdint>

#include "model/document_view_hooks.h"
#include "platform/fixed.h"
#include "platform/graphics_port.h"

struct ItemRecord;

// The special scales and the modes of ZoomDocumentView are in
// model/document_view_hooks.h.

constexpr Fixed kSmallestDisplayScale = 0x1999;
constexpr Fixed kLargestDisplayScale = 8 * kFixedOne;
// On screens of high resolution the largest scale is this over the ratio.
constexpr Fixed kLargestScreenScale = 0x93B2E;

// The Zoom tool's settings, in display scale.
struct ZoomToolDefaults {
    Fixed maximum = kLargestDisplayScale;
    Fixed minimum = kSmallestDisplayScale;
    Fixed increment = kFixedOne / 4;
};
ZoomToolDefaults GetZoomToolDefaults();

// The whole percentage of a scale: 7.38496 gives 7.38.
Fixed WholePercentage(Fixed scale);
// The largest display scale on a screen of the ratio, and on this one.
Fixed LargestDisplayScaleFor(Fixed screenRatio);
Fixed GetLargestDisplayScale();

// The port point the Zoom tool zooms about.
extern ShortPoint ZoomPoint;
// Set by the double-click zoom toggle: the next fit fits the page even
// with Alt held. Set while a fit is applied to every window: the same.
extern bool OneShotPageFit;
extern bool FitForAllWindows;

// scale > 0 a view scale, 0 fit in window, -1 thumbnails; target (port
// pixels, or null) is the Zoom tool's marquee; mode is one of kZoom...
void ZoomDocumentView(Fixed scale, std::int16_t mode, const ShortRect* target);
// One Zoom tool step about a port point; false when the scale cannot change.
bool ZoomStep(ShortPoint point, bool zoomOut);
// The Zoom tool's press: a marquee of at least the double-click size zooms
// to it, a thin line does nothing, anything else is a step (Alt zooms out).
void TrackZoomMarquee();
// Zooms again at the current scale, fit or thumbnails, keeping the top-left.
void ReapplyZoom();
// The display factor changed: the view is zoomed to keep its display
// scale on the new factor; a saved scale is scaled by ratio.
void RescaleDocumentView(Fixed factor, Fixed ratio, std::int16_t mode);

// The percentage a preview would give, shown in the view-percent field.
// Installed by the field's code; by default the field shows the whole
// percentage.
using ViewPercentShow = void (*)(Fixed displayScale);
void SetViewPercentShow(ViewPercentShow show);
void ShowViewPercent(Fixed displayScale);

// Brings an item into view (its top-left 2 pixels inside); true.
bool ScrollItemIntoView(ItemRecord* item);
// Brings a rectangle (whole points of the item's spread: a text selection,
// a table cell) into view, clear of a palette that covers the view.
void ScrollRectIntoView(const ShortRect& rect, ItemRecord* item);
// Centres a rectangle (spread points) of a spread in the view.
void CenterRectInView(std::int16_t spread, const FixedRect& rect);

// The View menu: 701 Fit in Window, 702-705 50 %, 75 %, Actual Size and
// 200 %, 706 Thumbnails.
constexpr std::uint16_t kCommandFitInWindow = 701;
constexpr std::uint16_t kCommandActualSize = 704;
constexpr std::uint16_t kCommandThumbnails = 706;
void RegisterZoomCommands();
// One of those commands on the current document, as the View menu runs it.
void RunViewZoomCommand(std::uint16_t command);
// After Tile or Cascade with Control or Alt held: every open document
// window is activated in turn and zoomed, Control to fit in its window,
// Alt to thumbnails, both to actual size; the window that was active is
// active again afterwards.
void RezoomTiledWindows();

// The chosen zoom of a document slot (0 Fit in Window).
Fixed GetChosenZoom(std::int16_t slot);

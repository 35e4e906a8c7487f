// The outline paths of a picture box's runaround and clipping settings,
// made from its picture: the picture's bounds, a path embedded in its file,
// the outline of an alpha channel, or a trace of its non-white areas.
//
// Called by the Runaround and Clipping panes of the Modify dialog while they
// recompute an outline.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "model/outline_settings.h"
#include "platform/memory.h"

// Trace flags of ComputeOutlinePath.
constexpr std::uint16_t kTraceClipping = 0x01;     // the clipping settings, not the runaround's
constexpr std::uint16_t kTraceScanSources = 0x02;  // scan the picture's sources first
constexpr std::uint16_t kTraceQuick = 0x04;        // a reduced image is enough
constexpr std::uint16_t kTraceNoPath = 0x08;       // scan only
constexpr std::uint16_t kTraceReuseMask = 0x10;    // the scanned mask still serves

// The outline path of the box's runaround settings (with kTraceClipping its
// clipping settings) by their type, in picture coordinates; 0 for the types
// that have no path of their own (None, Item, Manual, Same As Clipping) and
// when nothing can be traced. Sub-paths are pruned to the outside edges
// when the settings ask.
Handle ComputeOutlinePath(ItemRecord* box, std::uint16_t flags);
// Whether the last path traced for the clipping (or the runaround) came
// from a quick scan that a trace at full resolution would do otherwise:
// an alpha channel of the clipping, or of an Auto Image runaround, read
// from its reduced mask.
bool IsQuickOutlinePath(bool clipping);
// Releases what was scanned for the picture; with all also the sources.
void ReleaseOutlineScan(bool all);
// The same: the scanned mask, and with all the open raster read, the
// embedded path table and the trace stores.
void ReleaseContentPathSources(bool all);

// The masks content paths are traced from, of the picture being worked on
// (its sources prepared by ComputeOutlinePath with kTraceScanSources); a set
// bit is a traced pixel. RenderPreviewMask: the box's screen preview at 72
// dots per inch (at the inverse of a resolution factor above 2.0, which
// becomes the block's scan scale), its non-white pixels by the threshold.
// BuildScanMask: channel 0 (the picture's own pixels) or an alpha channel
// read from the open raster, at full resolution for a small picture, from
// the preview for a larger one's own pixels, reduced to a pixel a point for
// a larger one's alpha runaround (other than Auto Image); with preview (a
// build for the Modify dialog's live preview) only while the current pane
// shows its preview, else no mask and the pending error. 0 or the error.
std::int16_t RenderPreviewMask(PictureBoxRecord* box, Fixed threshold, bool clipping, Handle* mask);
std::int16_t BuildScanMask(PictureBoxRecord* box, const OutlineSettings& s, bool clipping, std::int16_t channel,
                           bool preview, Handle* mask);
// The box's picture rendered through its picture transform at 72 dots per
// inch as a one-bit mask of its non-white pixels (the mask's pixels from
// {0, 0}). 0 or the error.
std::int16_t PreviewMaskOfBox(PictureBoxRecord* box, Handle* mask);

// The picture's frame rectangle grown by the settings' four outsets.
Handle MakeOutsetPictureBoundsPath(ItemRecord* box, const OutlineSettings& settings);

// What the sources of the picture being worked on hold: flags, the number
// of embedded paths, the 1-based position of the one the file names as its
// clipping path (0 none), and the factor from mask pixels the runaround's
// and the clipping's last scans were made with (16.16: for a reduced mask
// its divisor, else frame width / image width).
constexpr std::uint16_t kContentReadable = 0x01;      // the file could be read (a raster's read is open)
constexpr std::uint16_t kContentReducedMask = 0x02;   // the last mask was reduced
constexpr std::uint16_t kContentRaster = 0x04;        // read as a raster file
constexpr std::uint16_t kContentPrepared = 0x08;
constexpr std::uint16_t kContentEpsPaths = 0x20;      // an EPS with embedded paths
constexpr std::uint16_t kContentEpsRaster = 0x40;     // an EPS whose raster part is read for alpha channels

// Sent to the module whose creator code a module outline type names (types
// 9 and above): the record is the callback id, 0, the path handle (0, set
// by the module) and the type's 16-bit selector.
constexpr std::int32_t kCallbackModuleOutlinePath = 345;
struct ContentPathState {
    std::uint16_t flags;
    std::int32_t embeddedPathCount;
    std::int32_t clipPath;
    Fixed runaroundScanScale, clippingScanScale;
};
ContentPathState GetContentPathState();
// The rectangle of the box's picture as a path in picture coordinates; 0
// for an item that is no picture box.
Handle MakePictureBoundsPath(ItemRecord* box);

// After a picture is placed: the runaround path made again from the new
// picture by its type (an Alpha Channel or Embedded Path the picture cannot
// give falls back to the file's named clipping path, else to Item; an Auto
// Image runaround also becomes the clipping, as Non-White Areas). A type
// with a path kept returns it unchanged. Answers the path (the box's).
Handle RebuildRunaroundFromPicture(PictureBoxRecord* box);
// The same for the clipping: Item and Non-White Areas take the file's named
// clipping path when it has one; an unreadable picture, or a box that kept
// a clipping path, gets Item.
// In a document of a file version below 10, a box without a clipping path
// whose clipping is flagged as traced from its picture (and that has a
// background-less, not one-bit picture) gets its clipping traced from the
// picture's preview instead: Non-White Areas with that path, else Item.
Handle RebuildClippingFromPicture(PictureBoxRecord* box);
// Whether the box is such a box of an older document.
bool OlderClippingToTrace(const PictureBoxRecord* box);
// The no-background flag of an item's flags, and the clipping flag that
// older documents set on a clipping traced from the picture.
constexpr std::uint16_t kItemNoBackground = 0x0001;
constexpr std::uint8_t kOutlineTracedFromPicture = 0x08;

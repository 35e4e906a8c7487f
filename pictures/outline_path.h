// The outline paths of a picture box's runaround and clipping settings,
// made from its picture: the picture's bounds, or a trace of its non-white
// areas.
//
// Called by the Runaround and Clipping panes of the Modify dialog while they
// recompute an outline.
#pragma once

#include <cstdint>

#include "model/item.h"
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
// Releases what was scanned for the picture; with all also the sources.
void ReleaseOutlineScan(bool all);
// The rectangle of the box's picture as a path in picture coordinates; 0
// for an item that is no picture box.
Handle MakePictureBoundsPath(ItemRecord* box);

// What the item-region walks need of neighbouring subsystems: frames that
// need the extended drawing, a picture box's visible area and rendered
// cache, frames drawn by plug-in modules, the view's drawing area and the
// current event. Each entry has a default here; pictures install the visible
// area and the event handlers put the event point in force while they run.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "model/item.h"

// The rendered picture cache of a picture box, as the coverage tests read it.
struct PictureCacheState {
    bool present;
    bool coversWhenSimplified;  // its flag byte has bit 0x01 set
    ShapeRegion mask;           // in the cache's pixels; kind 0 when it holds none
    ShortRect bounds;
};

struct ItemRegionServices {
    bool (*isFrameComplex)(const ItemRecord* item);
    // The picture's visible area at the view scale, owned by the box's caches.
    ShapeRegion (*getPictureClipArea)(ItemRecord* box, std::uint16_t kindFlags);
    PictureCacheState (*getPictureCache)(ItemRecord* box);
    void (*getPictureScreenRect)(ItemRecord* box, ShortRect* out);
    // The area of a frame drawn by a plug-in module (a new value).
    ShapeRegion (*moduleFrameArea)(ItemRecord* item, std::uint16_t kindFlags);
    // The drawable part of the view as a new value.
    ShapeRegion (*makeDrawRectShape)(std::uint16_t kindFlags);
    // The point of the current event (h in the low 16 bits, v in the high),
    // in view pixels.
    std::uint32_t (*currentEventPoint)();
    // The editing code's drawing of all selection marks (handles, links,
    // path edit marks) in a mode; the editing code installs it, and without
    // it no marks are drawn.
    void (*drawSelectionMarks)(std::int16_t mode, bool show);
    // The current document's view option byte: 0x40 the background outset is
    // shown, 0x02 all pictures are simplified.
    std::uint8_t (*documentViewOptions)();
    // Whether the current document is the one whose window is active;
    // handles of other documents are not hit.
    bool (*isCurrentDocumentActive)();
    // The document window painted at once, leaving the selection marks to
    // whoever took them down (they are drawn in XOR).
    void (*updateWindowWithoutMarks)();
};
ItemRegionServices& GetItemRegionServices();

// The state of one drag of the selected items, shared by the drag loop
// (item_drag.cpp) and its stages over the program's other windows
// (window_drop.cpp). Lives on the drag's stack for the length of the drag.
#pragma once

#include <cstdint>
#include <optional>

#include "editing/track_record.h"
#include "geometry/paths/path_hit_test.h"
#include "model/item.h"
#include "model/item_placement.h"
#include "platform/fixed.h"
#include "platform/memory.h"

struct ItemDragState {
    ItemRecord* reported = nullptr;  // T: copied, relinked and reported
    ItemRecord* moved = nullptr;     // D: marked, rendered, moved and redrawn
    ItemRecord* scratch = nullptr;
    HandleHitRecord record{};
    PlacementCheck check{};
    std::optional<TrackClip>* clipSlot = nullptr;
    TrackClip* clip = nullptr;
    bool memberDrag = false;
    bool drawn = false;
    bool inDoc = true;
    bool live = false;                // Live Refresh in force
    std::uint8_t liveMode = 0;
    FixedPoint last{0, 0};            // L
    std::int16_t lastMode = 0;
    FixedRect lastRect{};
    FixedRect startRect{};            // S
    FixedRect finalRect{};            // F, at the release
    FixedPoint boundsOffset{0, 0};    // BO
    bool transformed = false;
    std::int16_t sourceSlot = -1;
    std::int16_t startSpread = 0;     // the spread of the start location
    std::int16_t dragSpread = 0;
    std::uint16_t startPage = 0xFFFF;
    // The kept snapshot: the start geometry, set aside for the way back
    // into the source document.
    Handle keptSnapshot = kNoHandle;
    std::int32_t keptCursor = 0;
    // Live Refresh: the drag snapshot set aside while the live one (the
    // moved item where it now stands) is the working list.
    Handle asideSnapshot = kNoHandle;
    std::int32_t asideCursor = 0;
    // A group's scratch copy moves as a plain rectangle in Live Refresh.
    std::uint8_t scratchKind = 0;
    // Notes of the other-window stages.
    bool liveLeft = false;
    bool imageGone = false;
    bool pasted = false;
    bool exported = false;
    // A drag out that was cancelled starts again only after the pointer
    // has been back over the frame: Escape keeps the item drag going.
    bool exportCancelled = false;
};

// Puts the scratch item back at the last point (with the last constraint).
void PutScratchBackAtLast(ItemDragState& drag);
// Erases the feedback of the last step (Live Refresh: the ruler marks).
void EraseDragFeedback(ItemDragState& drag);
// Puts the moved item back at its live start place and goes on with the
// image made when the delay passed (or the outline).
void LeaveLiveRefresh(ItemDragState& drag);
// The clip regions of the track: the port's own clip goes back, and new
// regions are made from the port as it is now (after a change of spread or
// of document).
void ReleaseDragClip(ItemDragState& drag);
void RebuildDragClip(ItemDragState& drag);
// Replaces the working snapshot list by a copy of the kept one.
void RestartFromKeptSnapshot(ItemDragState& drag);

// The mouse-tracking record of item editing and what every tracking loop of
// the item tools shares: the record of what a press grabbed (the current
// edit reference, reset at start-up and after each drag), the scratch item
// the loops reshape while the real item stays untouched, the hold test that
// picks the delayed modes, the clip regions around a track, auto-scroll at
// the view's edges, the pacing of the steps and the modifier keys.
//
// Called by the line-end and box-handle tracks, the drag of the selection,
// the path tools and the hit tests that fill a record.
#pragma once

#include <cstdint>

#include "editing/undo_state.h"
#include "geometry/paths/path_hit_test.h"
#include "model/item.h"
#include "model/item_handles.h"
#include "platform/fixed.h"
#include "system/draw/draw.h"

// No sub-path and no point (-1), the anchor-or-segment part (2), no item,
// no path, no hit kind; everything else 0.
void InitTrackRecord(HandleHitRecord* record);
HandleHitRecord& CurrentTrackRecord();
// A hit of box handle index (1 to 8; 0 the whole item) of the item: hit
// kind 1, no path, part 2. The distance is left as it was.
void MakeBoxHandleHit(HandleHitRecord* record, ItemRecord* item, std::int16_t index);
// The record as the model's handle operations take it.
HandleHit ToHandleHit(const HandleHitRecord& record);

// Hit kinds of the record.
constexpr std::uint8_t kTrackHitNone = 0;
constexpr std::uint8_t kTrackHitBox = 1;
constexpr std::uint8_t kTrackHitOwnPath = 2;
constexpr std::uint8_t kTrackHitRunaround = 4;
constexpr std::uint8_t kTrackHitClipping = 8;


// --- The scratch item ----------------------------------------------------------

// Copies an item record with copies of the data it owns. With no
// destination the copy is the program-wide scratch item (ToolScratchItem,
// made when there is none; a record of the item's kind) with empty caches,
// sharing the story, picture and members with the item. A destination
// (a zeroed record of the source's kind) also gets its own tagged data
// and, for a group, a copy of every member, whose parent is the copy; a
// member that could not be copied is left out (0), never shared. Answers
// the copy; nullptr when memory is out.
ItemRecord* CopyItemRecord(ItemRecord* source, ItemRecord* destination = nullptr);
// Frees the data a copy owns. With no item, the scratch item and its
// record; otherwise the caller's record stays for the caller to free, its
// members (each freed) and member table gone.
void DisposeItemCopy(ItemRecord* item = nullptr);

// --- The hold test and the modes ---------------------------------------------

enum class HoldResult : std::uint8_t { kMoved, kReleased, kHeld };
// Right after a press (screen pixels): kHeld when the mouse stays within
// the double-click distance with the button down for the preference delay;
// kHeld at once when the delay is 0. Without application preferences the
// delayed modes are off and the answer is kMoved.
HoldResult RunHoldTest(ShortPoint press);
// The same with the delay given, in ticks.
HoldResult RunHoldTestFor(ShortPoint press, std::uint32_t delay);

enum class TrackMode : std::uint8_t { kNormal, kShowContents, kLiveRefresh };
bool IsLiveRefreshPreferred();

// Shift gives mode 1 (square, or 45-degree lines), Shift with Alt mode 2
// (proportions or the line's angle kept), anything else 0.
std::int16_t ConstrainModeFor(std::uint16_t modifiers);
// The modifier keys held now (kModifierShift, kModifierControl, kModifierAlt).
std::uint16_t HeldModifiers();

// The clip regions around a track: the port's clip is kept, the view
// region (the document view within it) installed, and the ruler region
// kept for the ruler marks; everything goes back when the track ends.
class TrackClip {
public:
    TrackClip();
    ~TrackClip();
    TrackClip(const TrackClip&) = delete;
    TrackClip& operator=(const TrackClip&) = delete;
    sys::DrawObject ViewRegion() const { return view_; }
    sys::DrawObject RulerRegion() const { return ruler_; }

private:
    sys::DrawObject kept_ = 0;
    ShortPoint keptOrigin_{};
    sys::DrawObject view_ = 0;
    sys::DrawObject ruler_ = 0;
};

// One step's input: the pointer (screen pixels) of the next mouse move or
// of the release. False when the button came up without a message (the
// release was taken elsewhere).
struct TrackEvent {
    ShortPoint point;
    bool release;
};
bool NextTrackEvent(TrackEvent* event);

// Before a track: the pointer marks leave the rulers, the current spread's
// origin is set and the window brought up to date; answers that spread,
// the spread of the drag.
std::int16_t StartTrackView();
// Brings the window up to date at once without the selection marks a paint
// draws: a track in Show Contents mode has taken them away and draws them
// again itself, in XOR.
void UpdateWindowWithoutMarks();


// After a step was drawn: the Measurements palette takes the scratch
// item's values when shown; otherwise the step waits up to 2 ticks for
// the next input, so that fast mice do not flood the screen.
void PaceTrackStep(bool palette);

// --- Applying a track ------------------------------------------------------------

// Records the item's present geometry (with its members and anchored
// items) as the undo state of an item change; the track's own snapshot
// stays as it was.
void KeepUndoGeometryOf(ItemRecord* item);
// With a linking tool current, the arrows of a text box's chain are drawn
// (XOR) around a change of the box: once to take them away, once to show
// them where the box now stands.
void ToggleChainLinksOf(ItemRecord* item);


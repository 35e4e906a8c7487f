// The freehand tools: the user drags the pointer along an item's outline;
// the positions are gathered as a polygon and drawn as they come, a box's
// loop is closed where its ends cross, a smooth Bezier path is fitted
// through the points, and the item is fitted into its container before it
// becomes a new item (or the reason for none is reported).
//
// Called by the creation dispatcher of the tools with the press point, once
// it has built the new item in the scratch item from the tool's defaults.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "model/item_placement.h"
#include "platform/fixed.h"

constexpr std::int32_t kFreehandMaxPoints = 2000;
constexpr std::int32_t kFreehandGrowPoints = 500;
constexpr std::int16_t kMessageTooManyPoints = 81;
constexpr std::int16_t kMessageTooFewPoints = 82;
constexpr std::int16_t kMessageBoxTooSmall = 43;

// The points of a stroke as the track gathers them, in the scratch item's
// path (one open polygon sub-path).
struct FreehandStroke {
    Handle path = kNoHandle;
    std::int32_t count = 0;
    FixedPoint last{};
    FixedRect bounds{};
    Fixed length = 0;
};
// Starts the stroke at the press point in a new path; false when memory is out.
bool BeginFreehandStroke(FreehandStroke* stroke, FixedPoint press);
// Adds the point when it lies more than a point from the last one: answers
// 0 when it was not added, 1 when it was, or message 81 when the stroke now
// has too many points or winds back and forth on the spot (its length ten
// times the width and height of its bounds).
std::int16_t AddFreehandPoint(FreehandStroke* stroke, FixedPoint point);

// Closes the first sub-path's loop: where the segments near its start cross
// those near its end, the tails beyond the crossing go; the last point
// joins the first, and the path takes the closed form.
void CloseFreehandLoop(Handle path, Fixed tolerance);

// Turns the stroke held as the scratch item's path into the item's shape:
// closed (boxes) or open (lines), fitted with curves within 5 pixels, and
// fitted into its container when the placement check refuses it. Answers
// 0, 82 (too few points; the path is emptied), 43 (no area) or the message
// of the final placement check. check is the scratch item's, begun by the
// caller; current is the current item (a container when the preference
// says so).
std::int16_t FinishFreehandItem(ItemRecord* scratch, PlacementCheck* check, ItemRecord* current, Fixed tolerance);

// The track, from the press point in page coordinates of the current spread.
void TrackFreehandTool(Fixed v, Fixed h);

// Item > Space/Align...: the items of a multiple selection spaced at a
// distance (a measure, or a percentage of the present distance) or
// distributed evenly, horizontally, vertically or both, measured between
// the items, their left (top) edges, centres or right (bottom) edges. The
// items keep their order along the axis; the first stays where it is.
// Apply may be pressed several times; Cancel takes everything back, OK
// leaves one undo step.
//
// Run by the command dispatcher for command 521.
#pragma once

#include <cstdint>
#include <vector>

#include "model/item.h"
#include "platform/fixed.h"

constexpr std::int16_t kSpaceAlignTemplate = 171;
constexpr std::int16_t kSpaceBetweenItems = 0, kSpaceBetweenLeading = 1, kSpaceBetweenCentres = 2,
                       kSpaceBetweenTrailing = 3;
enum class SpacingMode : std::uint8_t { kPercentage, kMeasure, kDistribute };

struct SpaceAlignSide {
    bool enabled = false;
    std::int16_t mode = 0;  // horizontal 4 percentage, 5 measure, 6 distribute; vertical 9, 10, 11
    std::int16_t between = kSpaceBetweenItems;
    std::int16_t unit = 0;  // 101 percentage, 115 horizontal, 116 vertical measure
    Fixed space = 0;
};
struct SpaceAlignSettings {
    SpaceAlignSide side[2];  // horizontal, vertical
};
SpaceAlignSettings& KeptSpaceAlignSettings();

// An item's extent along the axis: left and right, or top and bottom.
struct AxisExtent {
    Fixed lo, hi;
};
// The order of the members along the axis: by the leading edge, then the
// other axis's leading edge; among equal pairs the later member first.
std::vector<std::size_t> SpacingOrder(const std::vector<AxisExtent>& along, const std::vector<AxisExtent>& across);
// The move of each sorted member along the axis (the first's is 0); end is
// the extent of the member reaching furthest (the greatest trailing edge,
// the first such in member order).
std::vector<Fixed> SpacingMoves(const std::vector<AxisExtent>& sorted, AxisExtent end, std::int16_t between,
                                SpacingMode mode, Fixed space);

// Moves the selection's members by the settings, checking each move with
// the placement rules; a refusal takes back every move of the application
// and answers the message number (0 when all moved). *moved tells whether
// anything moved; *refusedSide, when given, the side (0 across, 1 down)
// whose pass was refused.
std::int16_t ApplySpaceAlign(GroupRecord* selection, const SpaceAlignSettings& settings, bool* moved,
                             int* refusedSide = nullptr);

// After a move: every text box among the members (also inside groups)
// drops its cached wrap area and is marked for reflow.
void MarkMovedTextBoxesForReflow(GroupRecord* group);

// The dialog; true when it ended with OK.
bool RunSpaceAlignDialog();

// Item handles and the geometry operations the editing code applies to one
// item and, for groups, to every member: where a selection handle stands,
// what dragging it does, rotating an item about a point, and moving a path
// point. The mouse tracking and undo stay with the editing code; these
// change the item records.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"

struct HandleHit {
    ItemRecord* item;
    Handle path;              // the item's own path, its clipping or runaround path
    std::int16_t subPath;
    std::int16_t handle;      // box handles 1 to 8 (0 the origin); line ends 0 and 2; a point index
    std::int8_t role;         // 0 control point before, 1 after, 2 the anchor
    std::int8_t kind;         // 0 or 1 box or line handle, 2 own path point, 4 or 8 clipping or runaround point
};

// Constraints of a side handle drag.
constexpr std::int16_t kConstrainNone = 0;
constexpr std::int16_t kConstrainSquare = 1;
constexpr std::int16_t kConstrainProportional = 2;

FixedPoint GetItemHandlePoint(const HandleHit& hit);
// Reshapes the item so that the handle follows the point (v, h); a group's
// members are transformed from its old rectangle to the new one with the
// scale mode (1 scales frames, 2 also content).
void MoveItemHandle(const HandleHit& hit, Fixed v, Fixed h, std::int16_t constraint, std::int16_t scaleMode = 0,
                    ItemRecord* group = nullptr);
// Rotates the item to the absolute angle about the point; group members by
// the same change about the same point.
void RotateItemAboutPoint(ItemRecord* item, Fixed angle, Fixed centreV, Fixed centreH, bool restoreFirst);
struct TransformRecord;
// Applies the transform to the item's defining points (a group's members
// alike) and recomputes its box, angle and skew (at most 75 degrees); scale
// modes 1 and 2 scale the frame width with the size, and mode 2 the content
// with its box, from the reference (the item as it was before the change;
// without one, from a copy taken here).
void TransformItemGeometry(ItemRecord* item, const TransformRecord* transform, std::int16_t scaleMode, ItemRecord* group,
                           ItemRecord* reference = nullptr);
// Draws the path (curves flattened) as polylines in the current port, each
// point through the transform and rounded to a pixel (with kOutlineThroughView
// through the view's mapping instead; with kOutlinePortPath stroked as one
// port path, each pixel once).
constexpr std::uint16_t kOutlineThroughView = 0x0001;
constexpr std::uint16_t kOutlinePortPath = 0x0002;
void DrawPathOutline(Handle path, const TransformRecord* transform, std::uint16_t flags);
void DrawTransformedLine(Fixed v1, Fixed h1, Fixed v2, Fixed h2, const TransformRecord* transform, bool snap);
// Moves one point of a path (its anchor with both control points for role
// 2, or one control point) to the target; with multiplePoints negative and
// role 2 every selected point moves with its control points by the distance
// from the given point to the target.
void MovePathPoint(ItemRecord* item, Handle path, std::int16_t subPath, std::int16_t pointIndex,
                   std::int16_t multiplePoints, std::int8_t role, Fixed targetV, Fixed targetH);

// Content that scales with its box (scale mode 2) is the item editing
// code's, which installs these at start-up; without them only the frames
// scale.
struct ContentScalingHooks {
    // A detached copy of the item to scale from; null when none can be made.
    ItemRecord* (*newContentReference)(ItemRecord* item) = nullptr;
    void (*disposeContentReference)(ItemRecord* reference) = nullptr;
    // Scales the item's content from the reference's.
    void (*scaleContentWithBox)(ItemRecord* reference, ItemRecord* item) = nullptr;
};
void SetContentScalingHooks(const ContentScalingHooks& hooks);

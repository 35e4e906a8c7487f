// Point and segment types of the path the user edits: corner, smooth and
// symmetrical points, straight and curved segments between selected points,
// which path of an item is the one being edited, and the screen area an
// edit of its selected points touches.
//
// Called by the Item > Point/Segment Type commands, the point and segment
// buttons of the Measurements palette, point deletion and nudging, and the
// Bezier tool (for the area of its points).
#pragma once

#include <cstdint>

#include "geometry/paths/path_hit_test.h"
#include "model/item.h"
#include "platform/fixed.h"

// Item > Point/Segment Type.
constexpr std::uint16_t kCommandCornerPoint = 1501;
constexpr std::uint16_t kCommandSmoothPoint = 1502;
constexpr std::uint16_t kCommandSymmetricalPoint = 1503;
constexpr std::uint16_t kCommandStraightSegment = 1505;
constexpr std::uint16_t kCommandCurvedSegment = 1506;

// The types ApplyPointTypeCommand takes.
constexpr std::int16_t kPointTypeCorner = 0;
constexpr std::int16_t kPointTypeSmooth = 2;
constexpr std::int16_t kPointTypeSymmetrical = 4;
constexpr std::int16_t kSegmentTypeStraight = 1;
constexpr std::int16_t kSegmentTypeCurved = -2;

// The document's path edit mode (Item > Edit).
constexpr std::uint16_t kEditModeShape = 0x0020;
constexpr std::uint16_t kEditModeRunaround = 0x0040;
constexpr std::uint16_t kEditModeClipping = 0x0080;

// The path the document's edit mode lets the user edit on the item (the
// runaround path, the clipping path or the item's own path, in that order
// of preference), with its hit kind (4, 8 or 2); kNoHandle and kind 0 when
// there is none. A purged runaround or clipping path is read back.
Handle GetEditablePath(ItemRecord* item, std::uint8_t* kind);

// Gives the current item's editable path the type (0 corner, 2 smooth,
// 4 symmetrical point, 1 straight, -2 curved segment) at its selected
// points; a change that would leave the pasteboard or the constraining box
// is taken back and reported, and leaves the undo state as it was.
void ApplyPointTypeCommand(std::int16_t command);
// Makes the selected points of every sub-path corner (0), smooth (2) or
// symmetrical (4), placing their control points; the bounds are updated.
void SetSelectedPointType(Handle path, std::int16_t type);
// Makes every segment between two selected points straight (1) or
// curved (-2).
void SetSelectedSegmentType(Handle path, std::int16_t type);
// Unites into rect (Fixed, page coordinates) what an edit of the hit's
// point (addHitPoint) and of every selected point (addSelected) redraws.
void AddSelectedPointsArea(HandleHitRecord hit, FixedRect* rect, bool addHitPoint, bool addSelected);

// Routes the Point/Segment Type commands to ApplyPointTypeCommand.
void RegisterPointTypeCommands();

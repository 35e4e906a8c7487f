// What a press of the point-editing tool does to a path: dragging what was
// hit, splitting a segment, removing an anchor, changing a point's type,
// the point selection, the Shift constraint, and, when the button comes up,
// handing the edited path from the scratch item back to the item.
//
// Called by the point-editing tracker (path_edit_tracking.h) with the
// current edit reference, whose item is the scratch item and whose path is
// the scratch item's path of the record's kind; "the current item" is the
// item being edited. The press's modifier keys are EventModifiers.
#pragma once

#include <cstdint>

#include "editing/track_record.h"
#include "geometry/paths/path_hit_test.h"
#include "geometry/regions/shape_region.h"
#include "model/item.h"
#include "model/item_placement.h"
#include "platform/fixed.h"
#include "ui/event_polling.h"

// The record's distance when it names a new point to append while an item
// is drawn.
constexpr Fixed kNewPointDistance = static_cast<Fixed>(0x80000000);

// What a press changed.
constexpr std::int16_t kPathActionNone = 0;
constexpr std::int16_t kPathActionSplit = 1;
constexpr std::int16_t kPathActionPointChanged = 2;

// Keeps the current event as the previous press handled by the tool (its
// time and position), for double clicks.
void RememberPathPress();
// Whether the current event is a double click of the previous press: near
// it, and less than the double-click time after it, or with atMost no more
// than that time (point selection takes a press at the very limit too).
bool IsDoubleClickOfPreviousPress(bool atMost = false);

// Decides what the press at point (the path's coordinates) does and does
// it: drag says that what the record names follows the mouse. area gathers
// the screen area the edit can change.
void PressOnPathPart(FixedPoint point, HandleHitRecord* record, PlacementCheck* placement, bool* drag,
                     std::int16_t* action, bool* finished, FixedRect* area);
// The press while an item is drawn: a new anchor (symmetrical, its control
// points on it, so that a drag pulls them out), a box closed on its first
// anchor, or the item finished by a double click on its last anchor.
void AddPointWhileDrawing(FixedPoint point, HandleHitRecord* record, PlacementCheck* placement, bool* drag,
                          bool* finished);
// Changes the selected points for the press; a Shift-click that deselects
// its anchor clears drag (when given).
void UpdatePointSelectionOnPress(HandleHitRecord* record, bool* drag);
// With Shift held, puts the point on the horizontal, the vertical or a
// diagonal through the reference (or the record's anchor), as seen on the
// page; the points are in the path's own coordinates.
void ConstrainToAngle(const HandleHitRecord* record, FixedPoint* point, FixedPoint reference);
// The transforms between the edited path's coordinates and the page taken
// at the press, for the Shift constraint while the drag runs (the item's
// own transform changes with its shape); null for none (the item's own).
void SetPathEditPlacement(const TransformRecord* forward, const TransformRecord* inverse);
// Hands the scratch item's edited path of the current edit reference's kind
// to the current item: a copy with copyOnly, else the handle itself.
void CommitEditedPath(bool copyOnly);
// After a commit: caches, the text of a text box or text path composed for
// its new shape at once, the text wrapping round the item, a module's item
// told (callback 152), the document's modified state; while an item is
// drawn, the segment just finished goes into the edit buffer. wrapArea is
// the wrap area taken at the press (disposed here).
void FinishPathEdit(const HandleHitRecord* record, ShapeRegion* wrapArea, const FixedRect& shapeRect, bool livePicture,
                    bool drag, std::int16_t action);
// Clears the selection of every distinct anchor of every sub-path.
void DeselectAllPathPoints(Handle path);

// The area a move of the record's point (with withPoint) and of every
// selected anchor (with withSelected) can change, joined into area.
void AddPathEditArea(const HandleHitRecord* record, FixedRect* area, bool withPoint, bool withSelected);
// The snapshot a refused edit goes back to: the scratch item's geometry and
// the record's path. Renewing it takes the present state.
void RenewPathEditSnapshot(const HandleHitRecord* record);
void RestorePathEditSnapshot(const HandleHitRecord* record);
void FreePathEditSnapshot();

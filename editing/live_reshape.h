// Live reshaping and rotation: while a handle of the current item is
// dragged, or the item turned, with live redrawing, each mouse step carries
// the scratch item's new geometry over to the real item and redraws it. The
// first step records the undo state; box content is scaled with Control
// (from the undo copy, so that steps never compound), restored when the box
// is back at its start size or Control is let go, and otherwise a picture
// keeps its place on the page.
//
// Called by the line-end, box-handle and rotation tracks and the path point
// tracker, once per step.
#pragma once

#include <cstdint>

#include "geometry/paths/path_hit_test.h"
#include "geometry/regions/shape_region.h"
#include "model/item.h"
#include "platform/fixed.h"
#include "system/draw/draw.h"

// Set while a live step redraws the window or the marks of the item.
extern bool LiveRedrawing;

// One live step of a reshape of the current item; the scratch item holds
// the new geometry. hit: the handle dragged (null for a box handle); the
// clips are the caller's, the port's clip is put back. *firstStep is 1
// before the first step of a drag and cleared by it.
void LiveReshapeStep(const HandleHitRecord* hit, sys::DrawObject areaClip, sys::DrawObject rulerClip, bool textUndo,
                     std::uint8_t* firstStep);
// One live step of the rotation tool: the item turned to an absolute angle
// about the centre.
void LiveRotateStep(ItemRecord* item, Fixed angle, Fixed centreV, Fixed centreH, sys::DrawObject areaClip,
                    sys::DrawObject rulerClip, std::uint8_t* firstStep);
// Turns the item to the absolute angle about the point and keeps its
// group, its anchored items and its master link in step.
void ApplyItemRotation(ItemRecord* item, Fixed angle, Fixed centreV, Fixed centreH, bool saveUndo);
// Records the undo state of a geometry change of the current item; with
// keepText the undo copy keeps the text box's text as well.
void PrepareGeometryUndo(bool keepText);
// Redraws the current item after a change: mode 0 paints the window at
// once, mode 1 redraws the item and its wrap; a module's item then hears
// the callback (0 none). The old area stays the caller's.
void RefreshAfterGeometryChange(ShapeRegion* oldArea, std::int32_t moduleCallback, std::int16_t mode);
// The box's picture stays where the reference's picture stood on the page.
void KeepPictureInPlace(ItemRecord* reference, ItemRecord* box);
// The content state of source (text, or picture placement) given to target
// of the same kind; a group member by member.
void RestoreItemContent(ItemRecord* source, ItemRecord* target);

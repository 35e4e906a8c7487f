// Moving the picture of the current picture box inside the box with the
// Content tool: the offsets follow the pointer within their limits. Each
// step is composed offscreen from the spread without the picture, the
// box's preview and a mask of the items in front, and copied to the window
// through the mask, so that the picture slides behind what lies in front;
// without a preview, or for a box armed by an Alt-click (the arming
// preference), the picture is redrawn in place at each step instead.
//
// Called by the document window's content click for a press of the Content
// tool on the current picture box.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "model/item.h"
#include "pictures/picture_placement.h"
#include "platform/fixed.h"

// Program-wide state of picture moves.
extern std::uint64_t PictureLastClickTime;  // ticks on the clock that does not wrap; 0 after a drag
extern PictureBoxRecord* ArmedPictureBox;
extern bool ArmedPictureMovesPreference;    // the application preference
extern Fixed PictureDragViewScale;
extern ShortRect PreviousPictureRect;       // window pixels, as last drawn
extern bool PictureColourised;
extern bool PictureMoveInProgress;          // read by the picture drawing
extern bool UpdateSuppression;              // cleared while a picture moves

// The press on the current picture box, from the program-wide event record.
void TrackItemDrag();
// The offsets for the pointer's distance from the press (page points in
// the box's untransformed coordinates), each within its limits.
FixedPoint DraggedPictureOffsets(FixedPoint startOffsets, FixedPoint moved, const PictureOffsetLimits& limits);
// The shown items in front of the box, against the drag area (window
// pixels): whether any overlaps it, whether every one that does is a plain
// opaque box (a background colour, no line, no picture let out of its box),
// and whether a text box lies in front at all.
struct PictureInFront {
    bool overlap = false;
    bool allPlainOpaque = true;
    bool textBox = false;
};
PictureInFront ItemsInFrontOfPicture(PictureBoxRecord* box, const ShortRect& area);
// Brings the window up to date for the picture at its new rectangle: the
// part of the previous rectangle it uncovered (of the clip shape, or of the
// preview's mask, when there is one) is painted in the box colour (answers
// true), or with invalidate the union of both is invalidated and redrawn at
// once (answers false). The new rectangle becomes the previous.
bool UpdatePictureMoveArea(PictureBoxRecord* box, const ShortRect& newRect, bool invalidate, ShapeRegion* clip);

// Moving the picture of the current picture box inside the box with the
// Content tool: the offsets follow the pointer within their limits while
// the picture is redrawn in place at each step, seen through the box's
// interior; a double-click opens nothing on this platform (no embedded
// objects), and with the arming preference an Alt-click arms the box so
// that the next press moves the picture at once.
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
// True when a shown item in front of the box overlaps it, so that each step
// is redrawn through the window (the picture then slides underneath).
bool ItemsInFrontOverlap(ItemRecord* box);
// True when every shown item in front of the box that overlaps it is a
// plain opaque box (a background colour, no line, no picture let out of
// its box): the drag then needs no redraw of the whole box at its end.
bool InFrontAllPlainOpaque(ItemRecord* box);
// Brings the window up to date for the picture at its new rectangle: the
// part of the previous rectangle it uncovered is painted in the box colour
// (answers true), or with invalidate the union of both is invalidated and
// redrawn at once (answers false). The new rectangle becomes the previous.
bool UpdatePictureMoveArea(PictureBoxRecord* box, const ShortRect& newRect, bool invalidate, ShapeRegion* clip);

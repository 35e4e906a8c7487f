// The point-editing tool's driver: a press on a point or a segment of the
// current item's editable path (its own path, its runaround path or its
// picture's clipping path), from the button going down to its coming up.
// Every gesture works on a copy of the item in the scratch item; the edited
// path goes back to the item on release.
//
// Called by selection by the mouse for presses on path points and segments
// (hit kinds 2, 4 and 8); the point marks draw through the current edit
// reference set here.
#pragma once

#include <cstdint>

#include "geometry/paths/path_hit_test.h"
#include "model/item.h"
#include "model/item_placement.h"
#include "platform/fixed.h"

// Fills a record for the item's path of the kind (other kinds leave the
// path as it was), with no parameter and no measured distance.
void InitHandleHitRecord(HandleHitRecord* out, ItemRecord* item, std::int16_t subPath, std::int16_t index,
                         std::uint8_t part, std::uint8_t kind);
// Copies the record into the current edit reference, redirected to the
// scratch item and its path of the same kind.
void SetCurrentEditReference(const HandleHitRecord& record);
// Handles one press from button down to button up.
void TrackPathEdit(const HandleHitRecord& hit);
// The wait after a press, before the mouse moves: once the hold delay of
// the preferences has passed, live reshaping when the preferences ask for
// it; otherwise, for a press on the clipping path of a picture box holding a
// picture, or on the shape of a box that clips its picture, the picture
// rendered as the view shows it (image, and the port rectangle it covers)
// for the drag to show inside the moving outline. livePicture: an image
// was made.
void WaitForPointDrag(Handle* image, ShortRect* imageRect, bool* colouredPicture, bool* livePicture,
                      bool* liveReshaping);
// Moves what the record names to point (path coordinates); where the item
// could not stand there, to the nearest placeable position found by halving
// the way back to where it was. point becomes where it went.
void KeepPointPlaceable(FixedPoint* point, FixedPoint reference, const HandleHitRecord* record, PlacementCheck* placement);

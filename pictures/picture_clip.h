// What of a picture shows (its clip area) and the paths that clipping and
// runaround keep, at the current view scale.
//
// Called by picture drawing, the region walks of item drawing, hit tests
// and picture placement.
#pragma once

#include "geometry/regions/shape_region.h"
#include "pictures/picture_box.h"

bool IsClippingRestrictedToBox(PictureBoxRecord* box);
bool IsRunaroundRestrictedToBox(ItemRecord* item);
// The clipping path (0 when the box has none); a purged one is read back.
Handle GetClippingPath(PictureBoxRecord* box);
std::int16_t ReloadClippingPath(PictureBoxRecord* box);
void DiscardClippingPath(PictureBoxRecord* box);
// The runaround path (0 when none); a picture box's purged one is read back.
// Both fetches make the box the last path box, whose paths purges spare.
Handle GetRunaroundPath(ItemRecord* item);
std::int16_t ReloadRunaroundPath(PictureBoxRecord* box);
void ClearLastPathBox();
// The picture's frame rectangle under the picture transform and the scale:
// flag 1 a region in view pixels, 2 a path; the caller owns it.
ShapeRegion GetPictureAreaShape(PictureBoxRecord* box, Fixed scale, std::uint16_t flags);
// The visible area of the picture at the view scale: flag 1 a region, 4 a
// mask, otherwise a path in view coordinates; kind 0 when the clipping has
// no area of its own (drawing then keeps to the box's inside). The box's
// caches own it until the view scale or the picture changes.
ShapeRegion GetPictureClipArea(PictureBoxRecord* box, std::uint16_t flags);
// The runaround a picture box (or each picture box of a group) takes from
// its picture and paths is made again: its cached areas go, and so does the
// copy on disk of a runaround path held in memory (a purged path's copy is
// its only one and stays).
void InvalidatePictureRunarounds(ItemRecord* item);
// While a print proxy stands in for a picture, the box holds the proxy's
// resolution factors but its clipping and runaround paths stay in the units
// of the picture's own: given those here, the paths are mapped through them
// so that they keep their place on the page. Factors of 0 forget the box.
void SetPicturePathFactors(ItemRecord* item, Fixed factorH, Fixed factorV);
// Installs the clip area for the region walks of item drawing.
void InstallPictureClipServices();

// Runaround shapes: the area that text in boxes behind an item flows
// around, by the item's runaround type, at document scale or at the view
// scale. The document-scale result is kept in the item's runaround cache so
// that the next request is a copy; every change of the item's geometry
// frees the cache.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "model/item.h"

// Runaround types.
constexpr std::uint8_t kRunaroundNone = 0;
constexpr std::uint8_t kRunaroundItem = 1;
constexpr std::uint8_t kRunaroundPictureBounds = 7;  // the first of the types the picture computes from 7 on
constexpr std::uint8_t kRunaroundCustomPath = 6;

// The mode of the call being served, read by the outline makers.
extern std::int16_t RunaroundShapeMode;

// The picture code gives the area of the types it computes from the picture
// (2 to 5 and 7 to 9) as a path at document scale, kind 0 when it has none.
// Until it installs this hook, those types run around the item itself.
using PictureRunaroundHook = ShapeRegion (*)(PictureBoxRecord* box, std::uint8_t runaroundType);
void SetPictureRunaroundHook(PictureRunaroundHook hook);

// kindFlags: kWantSystemRegion, kWantPath, kWantMask (a mask only when a
// line's region cannot be made). Kind 0 when nothing could be made.
ShapeRegion MakeRunaroundShape(ItemRecord* item, bool atViewScale, std::int16_t mode, std::uint16_t kindFlags);
// A copy of the cached runaround in the kind asked (a region may be made
// from a cached path); kind 0 when nothing is cached.
ShapeRegion GetCachedRunaround(ItemRecord* item, std::uint16_t kindFlags);
// The runaround cache holds a shape (for tests and the purge).
bool HasCachedRunaround(ItemRecord* item);

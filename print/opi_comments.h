// The OPI comments (version 1.3, the "%ALD" comments) written in front of a
// picture placed from a file, so that an OPI server can put the file's own
// data in its place after printing: the file's name, its dimensions, the
// crop, where it lands on the printed page and, for raster pictures, its
// colour, grey map, resolution and type; with the program's own comment on
// the box shape that clips it. They end by opening an object
// ("%%BeginObject: image") that the caller closes with "%%EndObject".
//
// Positions are in the default coordinates of the printed page (points,
// origin at its lower left). Called by the embedded EPS output and by the
// raster output from files.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"

// How the drawing's coordinates map onto the printed page.
struct OpiPageMapping {
    Fixed top = 0, left = 0, bottom = 0, right = 0;  // the page rectangle
    Fixed scale = 0x10000;
    bool upright = true;                 // the page is not turned
    bool flipH = false, flipV = false;   // Page Flip
    // The tiling transform, used only while it is active: two scale
    // factors, two offsets and flags 1 swap the axes, 2 negate the
    // horizontal axis, 4 negate the vertical one.
    bool tiling = false;
    Fixed tileScaleH = 0x10000, tileScaleV = 0x10000, tileOffsetH = 0, tileOffsetV = 0;
    std::uint8_t tileFlags = 0;
};

// The mapping of the output being written: the page set-up's rectangle,
// 1 / the print scale, the portrait bit and the page flips of the print
// settings; in EPS export the exported area and the EPS scale, upright.
OpiPageMapping CurrentOpiPageMapping();
// EPS export names the area it exports (top, left, bottom, right in the
// drawing's coordinates) and its scale; cleared with a zero scale.
void SetOpiEpsExportArea(const FixedRect& area, Fixed scale);

// Maps 16.16 points (vertical first) in place onto the page.
void TransformPointsToPage(FixedPoint* points, std::int32_t count, const OpiPageMapping& page);

// Writes the comments for the picture of a box: an EPS picture (raster
// false) or a raster picture whose file the raster reader holds open
// (raster true). volume: the folder reference of the picture's file.
void WriteOpiComments(ItemRecord* item, std::int16_t volume, bool raster);

// The "polygon" form of the clip comment for page points: the count, then
// the points, continued on "%%+" lines of at most 255 characters.
void WriteOpiPolygon(const FixedPoint* points, std::int32_t count);

// The OPI setting of the job: 0 Include Images, 1 Omit TIFF, 2 Omit TIFF &
// EPS, 3 each picture decides.
std::uint32_t GetOpiSetting();
// Whether the OPI setting leaves this picture's data for the OPI server
// (setting 3: the picture's own OPI bit).
bool PictureOmittedByOpi(const ItemRecord* item, std::uint32_t setting);

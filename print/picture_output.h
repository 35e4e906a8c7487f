// A picture box's picture on a PostScript page: a stored raster written as
// an image of the pixels the box shows (converted for the page or plate,
// grey pictures coloured in the picture colour on the background, with the
// picture's contrast), anything else drawn through the port's PostScript
// procedures; either inside a save of the graphics state that clips it
// to the box's shape, or to its clipping path when it has one, and places
// it where the screen shows it (upright, or turned, skewed and flipped
// through the picture's transform). Box backgrounds of two colours (blends)
// go out here too, painted by the procedure set.
//
// Called by item drawing for the content and the blended background of
// boxes on PostScript.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/picture_box.h"
#include "colour/builtin_models.h"
#include "colour/pixel_jobs.h"
#include "platform/fixed.h"

// Writes the picture of a picture box; nothing when its data cannot be
// loaded. An empty box, or any box when the output is Rough, prints as its
// outline and a cross (outside EPS export).
void WritePictureToPostScript(PictureBoxRecord* box);

// Clips to the box's shape inset by its frame: written directly when
// `inSave` is set or in EPS export (the caller's save ends it), else as a
// clip string whose own save EndPictureBoxClip ends. Nothing for a picture
// box with a clipping path (that clip keeps to the box itself unless the
// path may reach past it), unless an embedded EPS file (`eps`) clips to a
// plain clipping path; nothing when the picture lies wholly inside the box.
void WritePictureBoxClip(ItemRecord* item, bool inSave, bool eps);
// Ends the clip string WritePictureBoxClip or the clipping path left
// pending, with the save it opened.
void EndPictureBoxClip();
// Clips to the picture's clip area (its clipping path, cut as the screen
// cuts it; the box's inside for a clipping type without an area of its
// own); nothing for a box without a clipping path.
void WriteClippingPathClip(PictureBoxRecord* box);

// Whether the picture is written on the current plate: always on a
// composite page and on the plates of the output model's inks (CMYK's, or
// a six-ink model's when the output separates into it); a colour picture
// or one drawn from records is not written on a spot plate, where its area
// is painted white instead (it knocks out what lies under it).
bool PreparePicturePlate(PictureBoxRecord* box);

// Whether a colour image goes out as four ink planes: on a composite page
// in colour, for colour pictures, and for grey ones coloured in (or on) a
// colour other than black and white.
bool NeedsCmykPlanes(PictureBoxRecord* box, std::uint16_t kind);

// The four 16-bit ink values of a colour at a shade for the current output:
// composite CMYK with planes, otherwise the current plate's ink (separated)
// or the grey ink density (composite grey or black and white) first.
void GetOutputColorComponents(std::uint16_t colorId, Fixed shade, bool planes, std::uint16_t out[4]);

// Writes the item's blended background (the box colour blending into the
// blend's second colour along the blend's angle) within its shape, as the
// picture output's blend branch writes its blend picture; false when it
// has no active blend of the program's own, which leaves the flat
// background to the caller.
bool WriteItemBlendToPostScript(ItemRecord* item);

// In Normal output: an EPS picture's own PostScript, placed where its
// preview shows, between %%BeginDocument: and %%EndDocument inside a save
// that keeps the stacks and silences showpage (on a plate, with the
// separation set-up for its colours, or a DCS file's own data for the
// plate); a page of this program's own loses its copies of the procedure
// sets the job has sent. With OPI "Omit TIFF & EPS" the OPI comments stand
// in place of the file's text. 0 when written (or rightly left off this
// plate); otherwise the stored preview prints: 2 when it cannot be
// embedded (no bounding box, no PostScript after the comments on a
// composite page, a DCS plate that cannot be used), or the error of
// opening or reading the file.
std::int16_t EmbedEpsWithDsc(PictureBoxRecord* box);

// The comments of a box's EPS picture (its file, or the copy the document
// keeps), read as printing reads them with the colours it names: 0, or the
// error of opening or reading them. The caller frees the record.
struct EpsInfoRecord;
// mode: what ParseEpsHeader collects (printing always).
std::int16_t ReadPlacedEpsInfo(PictureBoxRecord* box, EpsInfoRecord* info, std::uint16_t mode = 0x2);

// The width by which trapping widens a picture box's content on the
// current plate. The trap engine gives a picture's content only overprint
// or knockout, never a spread, so it is 0.
Fixed GetItemTrapWidth(const ItemRecord* item);

// The map from a picture's image units to the view coordinates its page
// is drawn in, as a b c d tx ty (h' = a h + c v + tx, v' = b h + d v + ty):
// pixels of a file of the given resolution (16.16 dpi), each 72 / the
// resolution points at the picture's unit size and scale, as the file
// prints; without resolutions, width x height units laid over the
// picture's frame, as the screen places its preview. False when the
// picture or the image has no extent.
bool GetPictureImagePlacement(PictureBoxRecord* box, double width, double height, double out[6], Fixed resolutionH = 0,
                              Fixed resolutionV = 0);
// A point of the item's own coordinates (before its transform) in view
// coordinates.
void MapItemPointToView(ItemRecord* item, Fixed h, Fixed v, double* x, double* y);

// In Normal output: the pixels of a TIFF or Scitex picture, or of a type
// whose import filter decodes rows, read again from its file at the
// resolution the output asks for, laid over the picture's frame and
// written as an image inside a save, after the OPI comments that name the
// file (the OPI setting may leave the image out). 0 when written; 1 when
// the picture is of another type or its file no longer is of its type
// (and no module takes it as such); otherwise the file's open or read
// error. On a non-zero answer the stored raster prints.
std::int16_t WriteRasterPictureFromFile(PictureBoxRecord* box);

// The image row converter: the steps a picture's 8-bit pixels (RGB, grey
// darkness or CMYK ink) pass through, the model conversion last, and the
// converted row in the form it is written: four inks a pixel with planes,
// else one grey level (white 255) of the page or of the plate's ink (the
// plate's component of the output model's inks).
// After SetPixelConversionToGrey the pixels are palette indexes and the
// only step is a lookup of the converted palette.
struct PixelConversion {
    std::int32_t width = 0;
    bool planes = false;
    FourCharCode sourceModel = 0;
    std::uint32_t sourceComponents = 0;
    FourCharCode model = 0;  // the converted model: grey, CMYK, or the separation model
    std::vector<PixelStep> steps;
    std::vector<std::uint8_t> lookup;  // 256 entries of `lookupComponents` bytes
    std::uint32_t lookupComponents = 0;
    int plateComponent = -1;  // the plate's ink of the converted model, -1 none
    bool directGrey = false;  // RGB to the page's grey by weighted tables
    std::uint32_t weights[3][256] = {};
    std::vector<std::uint8_t> row;
};

// A converter for rows of `width` pixels of the source model given (RGB,
// grey or CMYK); its one step converts to CMYK with planes, to the model
// the separated output's colour request is answered with on plates, else
// to grey. Null when out of memory.
PixelConversion* CreatePixelConversion(std::int32_t width, bool planes, FourCharCode sourceModel = kModelRgb);
// Puts a step just before the model conversion; false when the converter
// holds eight steps already.
bool InsertPixelConversionStep(PixelConversion* conversion, const PixelStep& step);
// Turns the converter into a lookup of `palette`: 256 entries already in
// the written form (one byte, or four with planes); a bitmap converter
// keeps one byte an entry.
void SetPixelConversionToGrey(PixelConversion* conversion, std::int32_t width, bool bitmap,
                              const std::vector<std::uint8_t>& palette);
// Converts `count` pixels (at most the width) into `conversion->row`;
// false when the steps fail.
bool RunPixelConversionSteps(PixelConversion* conversion, const std::uint8_t* pixels, std::int32_t count);
// Packs component `index` of each of `count` pixels of `components` bytes
// at the start of `row` (component 0 for an index past the count).
void ExtractPixelComponent(std::uint8_t* row, std::int32_t count, std::uint32_t components, std::uint32_t index);
// Frees the converter, its steps' tables and rows.
void FreePixelConversion(PixelConversion* conversion);

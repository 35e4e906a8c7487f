// A picture box's picture attributes put on its converted picture data
// while it is drawn: the negative setting, the contrast curves, and for
// greyscale pictures the picture colour and shade on the box's background.
// The data is changed in place (its colour table when indexed, its pixels
// when direct colour) and put back afterwards from a saved copy. The grey
// window of purpose-1 renderings is applied on the rendered pixels.
//
// Called around every drawing of picture data by the picture display and the
// offscreen rendering.
#pragma once

#include <cstdint>
#include <vector>

#include "colour/pixel_jobs.h"
#include "pictures/picture_box.h"

// A job over one row of `count` 8-bit pixels of `model` into `target`, with
// the steps added in order (no buffer yet).
PixelJob MakeRowPixelJob(FourCharCode model, std::uint32_t count, const std::vector<PixelStep>& steps,
                         FourCharCode target);

// Options of ApplyPreviewColorProcessing.
constexpr std::int16_t kPreviewLineArtMayBePlain = 1;
constexpr std::int16_t kPreviewGreyMayBeBlackAndWhite = 2;

// Applies the box's negative, contrast and colour settings to its picture
// data. Nothing happens without data or while processing is applied.
void ApplyPreviewColorProcessing(PictureBoxRecord* box, std::int16_t options);
// Puts back what ApplyPreviewColorProcessing changed and clears its state.
void RestorePreviewColors();
// Processing is applied and not yet restored.
bool IsPreviewColorProcessingApplied();
// The box whose picture the applied processing is for (also for a picture
// drawn from records, which it leaves unchanged), or null.
PictureBoxRecord* GetPreviewColorProcessingBox();
// The line art is to be drawn in the picture colour (set by the last apply).
bool GetPreviewColorResultFlag();
void ClearPreviewColorResultFlag();

// The colour class of converted picture data (1 line art, 2 grey, 3
// indexed colour, 4 and 5 direct colour); 0 for a metafile.
std::uint16_t GetDataColorClass(Handle data);

// 0 with a negative step built (the box is shown negative), else -192.
std::int32_t AddNegativeStep(PictureBoxRecord* box, PixelStep* out);
// A colourise step onto the model: 256 levels of the model's components,
// the picture colour at level 0 and the background at 255 (the other way
// round when inverted). Colours are 16-bit values of the model. 0, or the
// memory error.
std::int32_t BuildColorizeStep(FourCharCode model, const std::uint16_t* pictureColor,
                               const std::uint16_t* backgroundColor, bool inverted, PixelStep* out);
// The curves step of the box's contrast: 0 when built, -192 without
// contrast or picture data, the memory error without memory.
std::int32_t BuildContrastTable(PictureBoxRecord* box, PixelStep* out);

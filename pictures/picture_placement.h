// Where the picture stands in its box: its offsets from the box's content
// origin and its scales, moved within limits, fitted or centred.
//
// Called by the picture key commands, the Measurements palette, the Modify
// dialog and the link update.
#pragma once

#include "pictures/picture_box.h"

struct PictureOffsetLimits {
    Fixed minimumH, maximumH, minimumV, maximumV;
};

// The offset as the user sees it: where the picture's origin falls.
void GetPictureOffset(PictureBoxRecord* box, Fixed* horizontal, Fixed* vertical);
PictureOffsetLimits GetPictureOffsetLimits(PictureBoxRecord* box, bool exact);
// Moves the current item's picture by the distances, within the limits;
// false when it did not move.
bool MovePictureContent(Fixed dh, Fixed dv);
// Centres, or fits (proportionally when asked) the picture in the box; true
// when the scales or offsets changed.
bool FitPictureToBox(PictureBoxRecord* box, bool centreOnly, bool proportional, bool noRedraw, bool forOutput);
bool FitCurrentPictureToBox(bool centreOnly, bool proportional);
// The preference of fitting to the larger of the two scales.
void SetFitToLargerScale(bool larger);

// While printing sends a low-resolution proxy of a picture in place of its
// pixels, it says so here with where the proxy starts, in pixels of the
// picture; printing clears it when the proxy is sent.
void SetPictureProxyPrinting(bool printing, std::int32_t originH, std::int32_t originV);
bool IsPictureProxyPrinting();
// Where the proxy printed now starts, in its pixels; 0, 0 when none is.
void GetPictureProxyOrigin(std::int32_t* horizontal, std::int32_t* vertical);
// The offsets the picture's pixels are placed at in its box: the box's
// own, moved on by the scales times the proxy's origin while a proxy is
// printed.
void GetPicturePixelOffsets(PictureBoxRecord* box, Fixed* horizontal, Fixed* vertical);

// A picture box's picture on a PostScript page: drawn through the port's
// PostScript procedures inside a save of the graphics state that clips it
// to the box's shape, or to its clipping path when it has one.
//
// Called by item drawing for the content of picture boxes on PostScript.
#pragma once

#include "pictures/picture_box.h"

// Writes the picture of a picture box; nothing when its data cannot be
// loaded, when it has none, or when it is turned, skewed or flipped (not
// printed yet).
void WritePictureToPostScript(PictureBoxRecord* box);

// Clips to the box's shape inset by its frame; nothing when the box clips
// to a clipping path (that clip keeps to the box itself unless the path may
// reach past it), or when the picture lies wholly inside the box.
void WritePictureBoxClip(PictureBoxRecord* box);
// Clips to the picture's clip area (its clipping path, cut as the screen
// cuts it); nothing when that area has no path of its own.
void WriteClippingPathClip(PictureBoxRecord* box);

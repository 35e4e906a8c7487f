// The picture rendering that clipping and runaround paths are traced from.
//
// Installed at start-up with the picture display.
#pragma once

// Hands the trace of non-white areas its one-bit rendering of a box's
// picture: loaded when it is not in memory, at full scale and 72 dots per
// inch, cut to the trace's shape, its bounds in page pixels.
void InstallPictureTraceRenderer();

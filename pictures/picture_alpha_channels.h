// The alpha channels of the picture the outline panes scanned, as the
// Clipping and Runaround panes count them in their information area.
//
// Installed for the panes' information text (geometry/convert/trace_panes.h)
// by the raster reader.
#pragma once

#include <cstdint>

// The number of alpha channels of the current picture; 0 when no picture
// is loaded.
std::int32_t GetPictureAlphaChannelCount();

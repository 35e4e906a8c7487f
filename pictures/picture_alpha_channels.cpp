#include "pictures/picture_alpha_channels.h"

#include "pictures/raster_reader.h"

// The current picture is the raster file the reader holds open, the one the
// outline panes scan; each of its extra channels is an alpha channel a path
// can be traced from. With no file open the count is 0.
std::int32_t GetPictureAlphaChannelCount() { return static_cast<std::int32_t>(GetExtraSampleCount()); }

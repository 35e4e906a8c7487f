// The alpha channels of the picture the outline panes scanned, as the
// Clipping and Runaround panes count them in their information area.
//
// Called by the panes' information text (trace_panes.h).
#pragma once

#include <cstdint>

// The number of alpha channels of the current picture; 0 when no picture
// is loaded.
std::int32_t GetPictureAlphaChannelCount();

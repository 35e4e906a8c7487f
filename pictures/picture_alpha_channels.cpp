#include "pictures/picture_alpha_channels.h"

// The tracer's scan of a picture's extra channels does not record a
// picture yet, so none is loaded for the panes.
std::int32_t GetPictureAlphaChannelCount() { return 0; }

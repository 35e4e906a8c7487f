// Least versions of what the item drag needs from neighbouring editing
// work that is not in place yet: the item image shared with the Rotation
// tool. It keeps the name and the arguments its owner will give it, so that the
// owner's version replaces it without touching the callers.
#pragma once

#include "platform/memory.h"

// The program-wide item image (an offscreen buffer): the Rotation tool's
// image of the item it turns and the drag's image of the items it moves.
// 0 none; 1 while it is being rendered.
extern Handle FeedbackImage;
// Set while the item image is rendered.
extern bool ItemImageRendering;

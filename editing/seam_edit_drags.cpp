#include "editing/seam_edit_drags.h"

Handle FeedbackImage = kNoHandle;
bool ItemImageRendering = false;

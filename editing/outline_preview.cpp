#include "editing/outline_preview.h"

// Not built: the preview controls of the outline panes; nothing is drawn
// or kept yet.
void DiscardPreviewImages() {}
void RefreshOutlinePreview(std::uint16_t) {}

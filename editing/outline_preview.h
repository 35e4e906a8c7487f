// The previews of the Runaround and Clipping panes: the picture with its
// outline, and for the runaround sample text flowing around it. Finished
// drawings are kept as images until something shown changes.
#pragma once

#include <cstdint>

// Disposes of both panes' kept preview images.
void DiscardPreviewImages();
// Repaints the current pane's preview: with keepImage 1 from the kept image
// when there is one, with 0 rebuilt.
void RefreshOutlinePreview(std::uint16_t keepImage);

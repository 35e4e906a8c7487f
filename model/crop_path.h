// Cropping a runaround or clipping outline to its box.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/memory.h"

// The box whose outline is being edited; the Modify dialog's owner installs
// the hook (without it, or with no box, nothing is cropped).
using CropBoxHook = ItemRecord* (*)();
void SetCropBoxHook(CropBoxHook hook);

// Intersects the path (in the box's own, untransformed coordinates) with the
// box's inner shape taken back through the inverse of the box's transform.
// type and clipping name the outline being cropped (runaround type, the
// clipping pane) for the progress shown; false when no box, no path or the
// geometry failed (the path is then unchanged).
bool CropPathToBox(Handle path, std::int16_t type, bool withProgress, std::int16_t clipping);

// The rulers' pixels, kept between paints of a document window.
//
// Most paints draw the rulers exactly as the paint before did. A strip's
// drawing is first played without drawing, its pen moves, lines, text and
// clips written down with the port state each depends on; when that record
// equals the last one the strip's pixels come from the kept image in one
// copy, and otherwise the strip is drawn into the image and copied.
#pragma once
#include "platform/graphics_port.h"

// Paints one ruler strip (0 horizontal, 1 vertical, in port coordinates
// with the view origin reset) within the current clip: erased, then drawn
// by DrawRulers. False when the strip cannot be kept (the caller draws it).
bool PaintRulerStripFromImage(int strip, const ShortRect& rect);

// Drops the kept images.
void ForgetRulerImages();

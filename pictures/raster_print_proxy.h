// Raster print proxies: a picture box keeps only a screen preview of its
// TIFF picture. A page printed on a printer not driven through PostScript
// swaps each such preview for a proxy made at the printer's resolution;
// BuildPrintProxy reads the picture's file again through the pipeline and
// writes only the part of it that can be seen in the box into converted
// picture data.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

struct PictureBoxRecord;

// What the print job tells the proxy builder: whether it was cancelled, and
// the progress of the rows (when the print settings show it). Set by the
// print job; without them nothing cancels and nothing is shown.
struct PrintProxyHooks {
    bool (*cancelled)() = nullptr;
    void (*progress)(std::int32_t row, std::int32_t rows) = nullptr;
};
void SetPrintProxyHooks(const PrintProxyHooks& hooks);

constexpr std::int16_t kProxyNotNeeded = 1;  // no proxy, nothing visible, or cancelled

// The proxy of the box's picture for a device of `deviceResolution` dots per
// inch: 0 with the data, the first column and row of the proxy within the
// reduced picture (origin), its reduced width and height (size) and the
// reduced resolution / 72 (the scales); kProxyNotNeeded when the screen
// preview is to be kept; other codes on failure.
std::int16_t BuildPrintProxy(PictureBoxRecord* box, std::int32_t deviceResolution, Fixed* horizontalScale,
                             Fixed* verticalScale, Handle* data, std::int16_t origin[2], std::int16_t size[2]);

// The target resolutions of step 3: the device's times the scales for line
// art or pictures without flag bit 0, else 400 times them; limited to 60
// to 2400.
void PrintProxyTargets(std::int16_t kind, bool flagBit0, std::int32_t deviceResolution, Fixed sH, Fixed sV, Fixed* targetH,
                       Fixed* targetV);

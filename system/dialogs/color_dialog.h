// The colour dialog: 48 basic colours, 16 custom colours the caller keeps,
// and fields for red, green and blue (0-255) and hue, saturation and
// luminosity (0-240) with a preview of the colour chosen.
#pragma once

#include <cstdint>
#include <string>

#include "system/controls/dialog.h"
#include "system/draw/draw.h"

namespace sys {

constexpr uint32_t kColorRgbInit = 0x0001;     // start with request.color
constexpr uint32_t kColorShowHelp = 0x0008;
constexpr uint32_t kColorEnableHook = 0x0010;

// Controls of the dialog.
constexpr uint32_t kColorBasicGridId = 720;
constexpr uint32_t kColorCustomGridId = 721;
constexpr uint32_t kColorPreviewId = 709;
constexpr uint32_t kColorHueEditId = 703;
constexpr uint32_t kColorSatEditId = 704;
constexpr uint32_t kColorLumEditId = 705;
constexpr uint32_t kColorRedEditId = 706;
constexpr uint32_t kColorGreenEditId = 707;
constexpr uint32_t kColorBlueEditId = 708;
constexpr uint32_t kColorAddCustomId = 712;

struct ColorDialogRequest {
    WindowHandle owner = 0;
    std::string title;  // empty: "Color"
    ColorRef color = 0;
    ColorRef customColors[16] = {};  // in and out (kept even when cancelled, as the user added them)
    uint32_t flags = 0;
    DialogProcedure hook = nullptr;  // with kColorEnableHook: gets the dialog's messages first
    LParam customData = 0;
};

// True when a colour was chosen (in request.color).
bool ShowColorDialog(ColorDialogRequest& request);

// Hue, luminosity and saturation on the dialog's 0-240 scales.
void RgbToHls(ColorRef rgb, int* hue, int* luminosity, int* saturation);
ColorRef HlsToRgb(int hue, int luminosity, int saturation);

}  // namespace sys

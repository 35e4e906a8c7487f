// The colour dialog and its custom colours.
#include "ui/colour_chooser.h"

#include <string>

#include "platform/settings.h"
#include "system/dialogs/color_dialog.h"

namespace {

constexpr const char* kCustomColoursKey = "Preferences";

std::string CustomName(int i) { return std::string("Color") + static_cast<char>('A' + i); }

void ReadCustomColours(sys::ColorRef colours[16]) {
    for (int i = 0; i < 16; ++i)
        colours[i] = SettingsReadNumber(0, SettingName(kCustomColoursKey), SettingName(CustomName(i).c_str()), 0xFFFFFF);
}

void WriteCustomColours(const sys::ColorRef colours[16]) {
    for (int i = 0; i < 16; ++i)
        SettingsWriteNumber(0, SettingName(kCustomColoursKey), SettingName(CustomName(i).c_str()), colours[i]);
}

bool Run(const char* title, const RgbColour48& colour, RgbColour48* out, bool* changed) {
    sys::ColorDialogRequest request;
    request.owner = sys::GetActiveWindow();
    request.title = title ? title : "";
    request.color = static_cast<sys::ColorRef>((colour.red >> 8) | (colour.green >> 8) << 8 | (colour.blue >> 8) << 16);
    request.flags = sys::kColorRgbInit;
    ReadCustomColours(request.customColors);
    const bool chosen = sys::ShowColorDialog(request);
    // Custom colours the user added are kept only when the choice is confirmed.
    if (chosen) WriteCustomColours(request.customColors);
    RgbColour48 result = colour;
    if (chosen) {
        auto repeat = [](std::uint32_t byte) { return static_cast<std::uint16_t>(byte << 8 | byte); };
        result = {repeat(request.color & 0xFF), repeat((request.color >> 8) & 0xFF), repeat((request.color >> 16) & 0xFF)};
    }
    if (out) *out = result;
    // Compared as the dialog saw them: a colour given with finer components is not "changed" by the round trip.
    *changed = chosen && ((result.red ^ colour.red) | (result.green ^ colour.green) | (result.blue ^ colour.blue)) >> 8 != 0;
    return chosen;
}

}  // namespace

bool ChooseColorWithSystemDialog(const char* title, const RgbColour48& colour, RgbColour48* outColour) {
    bool changed = false;
    Run(title, colour, outColour, &changed);
    return changed;
}

bool RunChooseColorDialog(std::intptr_t, const char* title, const RgbColour48& colour, RgbColour48* outColour) {
    bool changed = false;
    return Run(title, colour, outColour, &changed);
}

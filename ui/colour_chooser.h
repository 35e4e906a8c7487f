// The system colour dialog with the program's sixteen custom colours, kept
// in the settings as "ColorA" to "ColorP" under "Preferences".
//
// Used by the colour editing dialogs and, through the host interface, by modules.
#pragma once

#include <cstdint>

#include "system/window/window.h"

// A colour of three 16-bit components.
struct RgbColour48 {
    std::uint16_t red, green, blue;
};

// Titled with text; true when the colour chosen differs from the one given.
// The dialog sees the components' high bytes; the answer repeats each byte.
bool ChooseColorWithSystemDialog(const char* title, const RgbColour48& colour, RgbColour48* outColour);
// The same for modules: true when the user confirmed, whatever the colour.
bool RunChooseColorDialog(std::intptr_t value, const char* title, const RgbColour48& colour, RgbColour48* outColour);

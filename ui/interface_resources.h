// The process-wide interface resources: the fonts of dialogs, menus and
// small labels, the grey pattern brush and the dialog line height. Made
// once at start-up and deleted at the quit clean-up.
#pragma once

#include <cstdint>

struct InterfaceResources {
    std::uint32_t dialogFont, dialogBoldFont, dialogItalicFont;
    std::uint32_t menuFont, menuItalicFont, smallFont, smallBoldFont;
    std::uint32_t greyPatternBrush;
    std::int16_t lineHeight;  // the dialog font's height on the screen plus 2
};
// free false creates them, true deletes them; always true.
bool CreateInterfaceResources(bool free);
const InterfaceResources& GetInterfaceResources();

// Changing the program's display factor (display resolution / 72, 16.16):
// every open document view is zoomed to keep its scale on the new factor.
//
// The views, the tools and the factor's store belong to the shell and the
// document windows, which install the hooks; a hook left null is skipped.
#pragma once

#include <cstdint>

#include "platform/fixed.h"

constexpr std::int16_t kWindowSlotCount = 26;

struct DisplayFactorHooks {
    Fixed (*current)();                  // the factor in use
    void (*store)(Fixed factor);         // makes it the program's
    std::int32_t (*openCount)();         // open document windows plus open libraries
    void (*endToolState)();              // ends the current tool's state
    std::int16_t (*currentSlot)();       // the current document's window slot, -1 none
    bool (*makeCurrent)(std::int16_t slot);  // false for an unused slot
    // The current slot's view: zoomed to its displayed scale times the new
    // factor with the zoom mode (0 scale only, 1 keep the top-left and
    // redraw; a view in thumbnails is left), its saved scale times ratio.
    void (*rescaleView)(Fixed factor, Fixed ratio, std::int16_t mode);
};
void SetDisplayFactorHooks(const DisplayFactorHooks& hooks);

// Makes the factor the program's; with views open, ends the tool state and
// rescales the view of every used slot from 0 to 25, each made current in
// turn, then makes the previously current document current again. A factor
// of 0 or below is refused (false).
bool SetDisplayFactor(Fixed factor, std::int16_t mode);

// The hidden display mode in which owner-drawn list, combo and menu entries
// take cycling colours. Saving the Dashes & Stripes dialog with a style
// named by one of two phrases switches it on; the Style Sheets palette
// animates it.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "system/draw/draw.h"
#include "system/window/window.h"

extern bool CyclingOn;
extern std::uint8_t CyclingVariant;  // 0 random colours, 1 hue rows

// Operations of GetCycleColor.
constexpr std::int16_t kCycleFreeHues = -1;
constexpr std::int16_t kCycleRandom = 0;
constexpr std::int16_t kCycleHueRow = 1;
constexpr std::int16_t kCycleAdvance = 2;

// -1 frees the hue table; 0 a random colour (light, or dark when
// highlighted); 1 the colour of a row by its window's hue, 30 steps a row,
// 180 steps away when highlighted; 2 moves every live window's hue on by 16
// and repaints it, forgetting windows that are gone.
sys::ColorRef GetCycleColor(bool highlighted, std::int32_t row, sys::WindowHandle window, std::int16_t operation);
// Hues 0..359 round green, red, blue.
sys::ColorRef HueToColor(std::int32_t hue);
// Operation 2: every live window's hue on by 16 (the animation's tick).
void AdvanceCycleColors();
// Whether the hue table exists (tests and the animation's timer ask).
bool HasCycleHueTable();

// The background of an owner-drawn entry while the mode is on
// (kInvalidColor while it is off): random or hue-row colours.
sys::ColorRef CyclingEntryBackground(bool selected, std::int32_t row, sys::WindowHandle window);

// After the Dashes & Stripes dialog installs its styles: unless the
// "Humour" setting is 0, the first style named exactly "fold up, seashore"
// (variant 0) or "plant six oranges" (variant 1) turns the mode on, none
// turns it off; every top-level window is repainted when the mode changed.
void SwitchColorCycling(Handle workingList);

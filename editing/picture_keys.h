// Keystrokes for the picture of the current picture box: the arrow keys
// move it inside its box, Backspace and Delete clear it through Edit >
// Delete, and the picture key functions (KFNC 400) fit it, fit it
// proportionally, centre it, and scale it up or down in steps of 5 %.
//
// The document window's key routing (shell/key_routing.h) calls the
// handler through the item key handlers, which InstallPictureContentKeys
// fills in at start-up.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"
#include "ui/event_polling.h"

// Functions of the picture key table.
constexpr std::uint16_t kPictureKeyFit = 1;
constexpr std::uint16_t kPictureKeyFitProportionally = 2;
constexpr std::uint16_t kPictureKeyCentre = 3;
constexpr std::uint16_t kPictureKeyLarger = 4;
constexpr std::uint16_t kPictureKeySmaller = 5;

// The key (an internal key code of ui/item_key_handlers.h) for the current
// picture box; true when it was used.
bool HandlePictureContentKey(const QueueEventRecord& event, std::uint16_t code);
void InstallPictureContentKeys();

// The percentage a scale step goes to from the rounded percentage: the
// multiple of 5 above (larger) or below, and from a multiple of 5 the next
// one, within 10 % to 1000 %. The percentage itself when the step changes
// nothing (smaller at 10 %, larger at 1000 %).
std::int32_t StepPicturePercent(std::int32_t percent, bool larger);
// Scales the picture of the box one step up or down as the scale keys do;
// false when it is at its limit.
bool StepPictureScale(PictureBoxRecord* box, bool larger);

// The distance an arrow key moves by: the nudge distance of the
// preferences (a tenth of it when asked), in the document's points per
// inch when the preferences say so.
Fixed ArrowKeyDistance(bool tenth);

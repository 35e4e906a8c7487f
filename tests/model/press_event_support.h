// Sets the program's current event to a left-button press.
#pragma once

#include <cstdint>

void SetPressEvent(std::int16_t h, std::int16_t v, std::uint16_t modifiers);
void ClearPressEvent();

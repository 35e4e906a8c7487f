// The four parameter strings that alert and message texts put in place of
// "^1" to "^4", and a tick-based delay. Used by the dialog framework, the
// alerts of every subsystem and plug-in modules.
#pragma once

#include <cstdint>

#include "platform/memory.h"

constexpr int kMessageParameterCount = 4;

// Each given string replaces its slot's text; a null one empties the slot.
void SetMessageParameters(const char* first, const char* second, const char* third, const char* fourth);
Handle GetMessageParameter(std::int16_t index);  // the slot's handle, 0 when empty
void SetMessageParameterSlot(std::int16_t index, Handle text);  // the slot takes the handle
const char* GetMessageParameterText(std::int16_t index);  // "" when empty
void FreeMessageParameters();  // platform shut-down

// Ticks are 1/60 second.
std::uint32_t TicksToMilliseconds(std::uint32_t ticks);
std::uint32_t GetTickCount60();
void DelayTicks(std::uint32_t ticks, std::uint32_t* tickCount);

// Attribute steps by key command: kerning or tracking, size, scale and
// baseline shift of the selected text (StepCharAttributeByKey, commands 1
// to 14), and its leading (StepLeadingByKey, commands 1 to 4). Each run or
// paragraph steps from its own value; a step that changes nothing beeps.
// Called by the keystroke handler and the measurements palette.
#pragma once

#include <cstdint>

#include "model/item.h"

void StepCharAttributeByKey(TextBoxRecord* box, std::int16_t command);
void StepLeadingByKey(Handle story, std::int16_t command);

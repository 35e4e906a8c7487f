// Error texts that modules register: a text for a code of its own (10000 and
// above, handed out in order) or for one of the host's negative codes. The
// error reporter shows them like the program's own texts.
#pragma once

#include <cstdint>

#include "platform/memory.h"

constexpr std::int32_t kFirstModuleErrorCode = 10000;

// Appends the handle (a text, ended by a NUL or by the handle's end) and
// answers its code: 10000 plus its place in the list; -108 when the list
// cannot grow.
std::int32_t RegisterErrorText(Handle text);
// A text for a negative host code: 0, or 0x5A000412 for a code that is not
// negative, 0x5A000410 for one registered before, 0x5A00040D for no handle,
// -108 when the lists cannot grow.
std::uint32_t RegisterNegativeCode(std::int16_t code, Handle text);
// The registered text for the code into the buffer (cut to fit, NUL ended);
// false when no module registered one.
bool ReadModuleErrorText(std::int16_t code, char* buffer, std::int32_t size);
// Forgets every registered text (the handles stay their modules').
void ForgetModuleErrorTexts();
// Enters 641 and 642 in the numbered host-function table.
void RegisterErrorTextHostFunctions();

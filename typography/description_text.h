// The description texts of style sheets and list definitions: a
// NUL-terminated text in a handle that grows in steps of 256 bytes as items
// are appended, so that nothing is ever cut. The caller's size variable
// holds the room the handle has.
#pragma once

#include <cstdint>
#include <string>

#include "platform/memory.h"

// Makes the text empty (allocating its first 256 bytes when it has none).
void ClearDescription(Handle text, std::int16_t* size);
std::int32_t DescriptionLength(Handle text);
std::string DescriptionString(Handle text);
// The separator (";   ", or CR LF with lineBreak) when the text is not
// empty, the label, and one space and the value when the value is not empty.
void AppendDescription(Handle text, std::int16_t* size, const char* label, const char* value, bool lineBreak = false);
// Raw characters, no separator.
void AppendDescriptionRaw(Handle text, std::int16_t* size, const std::string& characters);
// Cuts the text to the length.
void TruncateDescription(Handle text, std::int32_t length);

// The printable encoding of number arrays that colour value strings and
// colour libraries store: '!' is 0, '#' all ones, digits '?' to '~' carry
// six bits each (most significant first), '$' or '%' end a short positive
// or negative number. Colour entries, the model registry and the colour
// dialogs encode and decode values through these; plug-ins call them too.
#pragma once

#include <cstdint>

// Each writes count numbers at *position, advances it past them and ends the
// text with a NUL (not counted). A count of 0 writes only the NUL; a
// negative one writes the NUL and fails. The buffer must hold 7, 4 or 3
// bytes per number and one more.
bool EncodeLongArray(char* text, std::int32_t* position, std::int32_t count, const std::int32_t* values);
bool EncodeWordArray(char* text, std::int32_t* position, std::int32_t count, const std::uint16_t* values);
bool EncodeByteArray(char* text, std::int32_t* position, std::int32_t count, const std::uint8_t* values);

// Each reads count numbers from *position and advances it past what was
// read: true when all were read (count 0 reads nothing and succeeds, a
// negative count fails). The text ends at a NUL, or at `length` bytes when
// that is not negative, so that a value stored in a record is never read
// past the record's end.
bool DecodeLongArray(const char* text, std::int32_t* position, std::int32_t count, std::int32_t* values,
                     std::int32_t length = -1);
bool DecodeWordArray(const char* text, std::int32_t* position, std::int32_t count, std::uint16_t* values,
                     std::int32_t length = -1);
bool DecodeByteArray(const char* text, std::int32_t* position, std::int32_t count, std::uint8_t* values,
                     std::int32_t length = -1);

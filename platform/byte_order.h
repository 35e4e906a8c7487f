// Byte-order templates and character conversion tables.
//
// Files from the other platform are big-endian, use its character set (Mac
// OS Roman) and pack bit fields from the top of a word. Each record layout is
// described once by a template (resource `SWAP`, or installed at start-up by
// the record's owner) and SwapRecordByTemplate converts a record in place.
// Direction 1 converts from the file's form to memory (reading), 0 from
// memory to the file's form (writing). Every walk is bounded by the size it
// is given; malformed templates and sizes are refused, never read past.
//
// Template codes: 1 a byte left alone; 2 a 16-bit value; 4 a 32-bit value;
// -1 to -16 bit fields packed in 16-bit words; 0 a length-prefixed string
// (length byte + characters, rounded up to even); 3 then 2 or 4: the rest as
// 16- or 32-bit values; 3 then n: n bytes left alone and n read again as a
// code; 5 then n: an n-byte field turned from NUL-terminated to length-prefixed
// through table 8; 6 then n: an n-byte string field converted by the
// direction; 98, 100, 101, 102: string fields of 64, 80, 256, 32 bytes; 99 the
// end (start again while bytes remain); 7 to 97 and 103 to 127: that many bytes
// left alone, the code repeating until the record ends.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/four_char_code.h"
#include "platform/memory.h"

constexpr std::int16_t kFromFileForm = 1;  // reading the other byte order
constexpr std::int16_t kToFileForm = 0;    // writing it
constexpr std::int16_t kSwapAll16 = -2;    // template ids for plain arrays
constexpr std::int16_t kSwapAll32 = -4;
constexpr FourCharCode kSwapTemplateType = MakeFourCharCode("SWAP");
constexpr FourCharCode kConversionTableType = MakeFourCharCode("CONV");

// Conversion tables: 5 the other platform's characters to Windows code page
// 1252, 8 the inverse, 6 the 25 key pairs {other key, Windows key}.
constexpr std::int16_t kTableFromMacRoman = 5;
constexpr std::int16_t kTableToMacRoman = 8;
constexpr std::int16_t kTableKeyPairs = 6;
// The table's bytes (256, or 100 for table 6), or null when there is none.
const std::uint8_t* GetConversionTable(std::int16_t id);

// Templates installed by their owners (in place of a `SWAP` resource of that id).
void InstallSwapTemplate(std::int16_t id, const std::vector<std::int8_t>& codes);
void RemoveSwapTemplate(std::int16_t id);
// The template of an id: an installed one, else the `SWAP` resource. False when missing.
bool FindSwapTemplate(std::int16_t id, std::vector<std::int8_t>& codes);

// 1, or 0 when the record is null, the id is negative other than -2 and -4,
// the template is missing or malformed. A size of 0 returns 1.
std::int16_t SwapRecordByTemplate(void* record, std::int16_t templateId, std::int32_t size,
                                  std::int16_t direction);
// The same walk over a template given directly.
std::int16_t SwapRecordWithTemplate(void* record, const std::int8_t* codes, std::int32_t codeCount,
                                    std::int32_t size, std::int16_t direction);
// Whether a template can be walked: known codes, operands present, progress each pass.
bool IsSwapTemplateWellFormed(const std::int8_t* codes, std::int32_t codeCount);

// Direction 1: a length-prefixed string becomes NUL-terminated through table
// 5; otherwise a NUL-terminated string (at most 255 characters kept) becomes
// length-prefixed through table 8. In place.
void ConvertStringCharset(std::uint8_t* string, std::int16_t direction);
void CStringToPascalConverted(std::uint8_t* string);
// Characters mapped through table 5 (direction 1) or 8, in place.
void MapCharacters(std::uint8_t* text, std::int32_t length, std::int16_t direction);

// Handle converters; each returns 1, or 0 when the data is malformed (then
// nothing is changed).
std::int16_t SwapHandleWithCountHeader(Handle handle);
std::int16_t SwapIndexedTableHandle(Handle handle);
std::int16_t SwapHandleTemplate13(Handle handle, std::int16_t direction);
std::int16_t SwapTaggedDataList(std::int16_t documentVersion, Handle handle, std::int16_t direction);
void ConvertPackedStringList(std::uint8_t* buffer, std::int32_t size, bool toNulTerminated);
std::int16_t SwapKerningTable(Handle handle, std::int16_t direction);
// The kerning and tracking settings block of a document read from the other
// byte order (a font name index: 26 32-bit and 27 16-bit values, then the
// names): the numbers swapped, the length-prefixed names made
// NUL-terminated. 0, changing nothing, when the block is shorter than its
// numbers or a name runs past its end.
std::int16_t SwapKerningSettings(std::uint8_t* data, std::int32_t length);
// The document's font lists of a file of the other byte order. The first:
// a 16-bit count, then per font its 16-bit number (from version 64 followed
// by two bytes left as they are) and two names; the second: three 32-bit
// header values, then per font a 16-bit value, two 32-bit values, four face
// code bytes and three names. Numbers are swapped, names made NUL-terminated
// through table 5 (or back, writing). 0, changing nothing, when an entry
// runs past the list.
std::int16_t SwapFirstFontList(std::int16_t version, Handle handle, std::int16_t direction);
std::int16_t SwapSecondFontList(Handle handle, std::int16_t direction);
std::int16_t SwapStringRecordTable(Handle handle, std::int16_t direction);
std::int16_t SwapPairStringTable(std::int16_t documentVersion, Handle handle, std::int16_t direction);
// 1 when some key was not found in table 6, else 0.
std::int16_t ConvertRecordCodes(Handle records, std::int32_t recordSize, std::int32_t ignored);
std::int16_t ConvertWordTable(Handle table);

// Data of tags the program does not know belongs to a plug-in module; the
// plug-in host installs the sender of that request (the record is {data
// length, tag, data address}). Without one, such data is left unchanged.
struct TaggedDataSwapRequest {
    std::int32_t length;
    FourCharCode tag;
    void* data;
};
using TaggedDataSwapHandler = void (*)(const TaggedDataSwapRequest& request);
void SetTaggedDataSwapHandler(TaggedDataSwapHandler handler);

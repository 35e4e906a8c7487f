// The host's font name list and font reference list in the form modules
// see them. A font name list is a 16-bit count and entries; internally an
// entry is {16-bit font id, 8-bit script code, 8-bit 0, NUL-terminated name,
// NUL-terminated second name}, published it lacks the two bytes after the
// font id (inward the script code is worked out from the font id). A font
// reference list has a 12-byte header and entries {2 bytes, 16-bit position
// word, 10 bytes, three NUL-terminated strings}; each published position
// word is 2 x i smaller than the internal one of entry i (from 0), matching
// the bytes the published name list lacks before that entry.
//
// Used by the plug-in layer's font callbacks (missing fonts, font matching).
#pragma once

#include <cstdint>

#include "platform/memory.h"

// The script code of a font id: 0 for ids below 0x4000 (and negative ones),
// else ((id - 0x4000) >> 9) + 1.
std::uint8_t FontScriptOfId(std::int16_t fontId);

// Write the converted list into destination (resized); 0, -108 when memory
// is short, -50 when the source is malformed (destination unchanged then).
std::int16_t PublishFontNameList(Handle source, Handle destination);
std::int16_t FontNameListFromPublished(Handle source, Handle destination);
// Convert in place; -50 for a malformed list (unchanged then).
std::int16_t PublishFontRefList(Handle list);
std::int16_t FontRefListFromPublished(Handle list);

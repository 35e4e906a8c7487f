// The packed colour table of older documents and preferences, also an
// exchange form for plug-in modules: a 34-byte header (version 4, count, a
// bitmap of the ids present) and one record per colour, the first 50 bytes of
// its description record followed by its name padded to even length.
#pragma once

#include <cstdint>

#include "colour/colour_list.h"

constexpr std::int32_t kPackedHeaderSize = 34;
constexpr std::int32_t kMaxPackedColors = 240;

std::int32_t PackColorList(Handle list, Handle out);
Handle UnpackColorList(Handle packed);  // a new list, kNoHandle when the table is damaged
// Brings an old colour table up to a colour list in the same handle; a
// resource is written back to its file.
void UpgradeColorTable(Handle table, bool isResource);

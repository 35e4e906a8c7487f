// Services of the document reader and the purging of document data: the
// members of a spread's groups, read as ordinals of the spread's item order,
// turned into items; and a handle written to a block stream as a 32-bit
// length and its bytes.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/memory.h"

// A group member table that names no item of its spread.
constexpr std::int16_t kBadGroupMembers = -1302;

// The item at a 0-based position of the spread's order: its items, then its
// group chain; flagged groups (group flag bit 0) are not counted unless
// includeFlagged. Null past the end.
ItemRecord* ItemByOrdinal(SpreadRecord* spread, std::int32_t ordinal, bool includeFlagged);
// Replaces each member ordinal of each group of the spread by the item it
// names and sets that item's parent-group link. A table that is too short
// or names a position past the spread's items refuses the whole spread
// (kBadGroupMembers) and changes nothing.
std::int16_t ResolveGroupMembers(SpreadRecord* spread, bool includeFlagged);

// The handle's size (0 for none) as 32 bits, then its data, written to the
// block stream at its current place. 0 or the first error, which is also
// left in BlockStreamError; what was written stays in the stream.
std::int16_t WriteHandleToStream(std::int16_t stream, Handle handle);

// The full path of a folder (a node of the file layer, as documents keep
// their folder) into the path buffer, and its directory id. Either may be
// absent; the id is left alone when the path could not be built. 0, -51 for
// a folder the file layer does not know, or -37 for a path longer than the
// buffer.
std::int16_t GetFolderPathAndId(std::int16_t folder, std::int32_t* directoryId, char* path, std::int32_t pathSize);

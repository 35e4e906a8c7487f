// Item > Split: a box whose path has several sub-paths, or crosses itself,
// becomes several items. Outside Paths keeps every outer outline with the
// holes inside it; All Paths makes every sub-path an item of its own. The
// split item keeps the first piece; each further piece is a copy of it
// standing directly behind the piece before, in one undoable step.
//
// Called by the menu dispatcher (commands 1701, 1702) and by Redo.
#pragma once

#include <cstddef>
#include <cstdint>

#include "model/item.h"

constexpr std::int16_t kCommandSplitOutsidePaths = 1701;
constexpr std::int16_t kCommandSplitAllPaths = 1702;

// Asked of modules before anything changes; a nonzero refusal stops the split.
constexpr std::int32_t kCallbackSplitItem = 233;
struct SplitItemCallbackRecord {
    std::uint32_t header[2];  // filled by the dispatcher
    ItemRecord* item;
    std::int16_t pieceCount;
    std::int16_t refusal;
};
static_assert(offsetof(SplitItemCallbackRecord, item) == 8 && offsetof(SplitItemCallbackRecord, pieceCount) == 16 &&
              offsetof(SplitItemCallbackRecord, refusal) == 18);

// Works on the current item when it is a box with its own path.
void DoSplitCommand(std::int16_t command);

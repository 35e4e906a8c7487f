// What an item or page change asks of the text composer: a box's whole text
// to be composed again, the pending changes composed, every spread's text
// reflowed, a box of no chain composed at once, and whether it is composing
// now (a memory purge then leaves the line tables alone). The composer lives above
// the model and fills this table as the program loads; until it does, boxes
// only keep their reflow marks and nothing is composed.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "model/item.h"

struct TextReflowHooks {
    void (*markBoxForReflow)(TextBoxRecord* box) = nullptr;
    void (*reflowChangedText)(std::uint8_t flag) = nullptr;
    void (*reflowAllSpreads)() = nullptr;
    // False when the box is left for the next reflow.
    bool (*recomposeUnlinkedBoxNow)(TextBoxRecord* box, bool recomposeNow, const ShapeRegion* changed) = nullptr;
    bool (*isComposingText)() = nullptr;
};
void SetTextReflowHooks(const TextReflowHooks& hooks);

// The calls through the table; each does nothing (or answers false) while
// its hook is empty.
void RequestBoxReflow(TextBoxRecord* box);
void RequestTextReflow(std::uint8_t flag);
void RequestReflowOfAllSpreads();
bool RequestUnlinkedBoxRecompose(TextBoxRecord* box, bool recomposeNow, const ShapeRegion* changed);
bool TextCompositionUnderWay();

// What a composition in progress holds by pointer: the box being composed
// (its lines handle is the one being filled) and the two boxes that bound
// the pass, the first box composed and the box before it, whose lines the
// keep rules may take back. The composer notes it as it moves from box to
// box and clears it when done; purging leaves these alone.
struct CompositionInProgress {
    TextBoxRecord* composing = nullptr;
    TextBoxRecord* bounds[2] = {nullptr, nullptr};
};
void NoteCompositionInProgress(const CompositionInProgress& state);
const CompositionInProgress& GetCompositionInProgress();

// Reflow bookkeeping: the changed story ranges waiting for recomposition,
// the recompose states they give the boxes of a chain, and the entry points
// that compose what changed. Called by every text edit (the story store,
// attributes, style sheets, undo, Find/Change), by item and page changes,
// font changes and plug-in modules.
#pragma once

#include <cstdint>

#include "model/item.h"

// Kinds of change: text inserted or removed (length is the change of the
// story's length, negative for a removal), and format changes over a range
// of unchanged length.
constexpr std::int16_t kChangeText = 1;
constexpr std::int16_t kChangeRestyle = 2;
constexpr std::int16_t kChangeColour = 3;

struct PendingReflow {
    Handle story;
    std::int32_t start;
    std::int32_t end;  // in the text as it is now
};

// Records the change in the pending-reflow list and marks the chain: state
// 4 on the box where the change starts, 3 on the boxes inside the changed
// range, 2 on the boxes after it; first offsets after the change move by a
// text change's length.
void NoteTextChange(TextBoxRecord* box, std::int32_t start, std::int32_t length, std::uint16_t flags, std::int16_t kind);
// The same for a story, through the first box of its chain (a story that
// no box shows keeps only its list entry).
void NoteStoryTextChange(Handle story, std::int32_t start, std::int32_t length, std::int16_t kind);
// Restyles of one story noted between the two calls (a style sheet laid
// again over each of its paragraphs) are held and noted together at the
// end, through the chain collected once: the boxes are marked and the list
// entry widened exactly as noting each restyle at once would have done. Any
// other change, a mark, a drop or a read of the list first notes what is
// held. A second begin for another story ends the first.
void BeginStoryRestyles(Handle story);
void EndStoryRestyles();
// Holds a story's restyles for a scope, ended however the scope is left.
class StoryRestylesHeld {
public:
    explicit StoryRestylesHeld(Handle story) { BeginStoryRestyles(story); }
    ~StoryRestylesHeld() { EndStoryRestyles(); }
    StoryRestylesHeld(const StoryRestylesHeld&) = delete;
    StoryRestylesHeld& operator=(const StoryRestylesHeld&) = delete;
};
// The whole text of one box (at least one character) is to be composed again.
void MarkBoxForReflow(TextBoxRecord* box);
// A text box, or every text box of a spread (groups walked): state 3 when
// it continues a chain, else 4, its lines dropped. Mode 1 all lines; 2
// boxes that need nothing are left alone; 3 only boxes whose story holds text.
void MarkTextForRecompose(ItemRecord* itemOrSpread, std::int16_t mode);
// The number of boxes marked since the count was last taken (tests).
std::int32_t TakeRecomposeMarkCount();
// Forgets the pending reflow of the box's story.
void DropPendingReflow(ItemRecord* item);
void DropStoryReflow(Handle story);
// Composes every pending change and every box waiting for composition in
// the current document, moving anchored items along; then the list is empty.
void ReflowChangedText(std::uint8_t flag);
// Every document spread's text (last spread first), from the view's origin.
void ReflowAllSpreads();

std::int32_t CountPendingReflows();
const PendingReflow* GetPendingReflow(std::int32_t index);

// Fills the model's text reflow hooks (model/text_reflow_hooks.h) with the
// entries above; done as the program loads.
void InstallTextReflowHooks();

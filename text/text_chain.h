// Text box chains: the chain driver that composes a chain box after box
// (adding pages or marking the overflow at its end), linking and unlinking
// boxes, finding the box and the composed line that hold a story offset,
// the column geometry of a box and the nested text box context in which
// text is measured. Called by the reflow (text/reflow), the keystroke and
// mouse handlers, drawing, the linking tools, page operations and modules.
#pragma once

#include <cstdint>
#include <vector>

#include "model/item.h"
#include "plugins/include/vennar_plugin.h"

// A box's story. A new empty story of the document (-1: the current one),
// or 0 when memory runs out; nothing is left allocated then.
Handle NewStoryForBox(std::int16_t documentSlot);
// Gives a text box a new empty story; 0 or the memory error.
std::int16_t CreateBoxStory(TextBoxRecord* box, std::int16_t flags);
// Releases the box's story, or only its place in the chain when it continues one.
void ReleaseBoxStory(TextBoxRecord* box);

// Walks back from the box to its chain's head once. While every link on the
// way leads both ways, each earlier box is handed to `visit` (nearest first)
// with the box after it; *linked tells whether all links did (a chain whose
// links do not is walked forward from its head instead). Answers the head.
template <typename Visit>
TextBoxRecord* WalkBackToChainHead(TextBoxRecord* box, bool* linked, Visit visit) {
    TextBoxRecord* head = box;
    ItemRef headRef = RefOf(box);
    *linked = true;
    std::int32_t guard = 0;
    while (head->previousBox != kNoItem && guard++ < 100000) {
        const ItemRef previousRef = head->previousBox;
        TextBoxRecord* previous = TextBoxAt(previousRef);
        if (!previous) break;
        if (previous->nextBox != headRef) *linked = false;
        if (*linked) visit(previous, head);
        head = previous;
        headRef = previousRef;
    }
    return head;
}

// The text frame of a box (its content rectangle inside the text inset, in
// item coordinates) and its columns.
struct TextColumns {
    FixedRect frame;
    std::int16_t count;
    Fixed gutter;
    Fixed width;
    Fixed pitch;  // width + gutter
};
void SetupTextColumns(TextBoxRecord* box, TextColumns* out);
// Whether the tab ruler can lie over the box as a window of its own, its
// points along the columns: a rectangular box (plain, rounded, concave or
// bevelled corners) that is neither turned, skewed nor flipped.
bool AllowsRulerOverBox(const TextBoxRecord* box);

// Nested (counted) work on a box's text: the outermost begin tells the
// modules (callback 303) and makes the box current for measuring; the
// outermost end restores what was current before.
// drawing: the caller draws the text (1) rather than composing or measuring it (0).
void EnterTextBoxContext(TextBoxRecord* box, std::uint16_t drawing = 0);
void LeaveTextBoxContext();

// Callback 303: work on a box's text begins (box, the caller's mode,
// starting 1) or ends (all fields 0).
constexpr std::int16_t kCallbackTextBoxWork = 303;
struct TextBoxWorkCallbackRecord {
    CallbackHeader header;
    ItemRecord* box;
    std::uint16_t mode;
    std::uint16_t starting;
};
TextBoxRecord* GetTextContextBox();
std::int32_t GetTextContextDepth();
// Forgets the box of the context, as when that box's record goes away
// (work begun and not ended on it then names no box).
void ClearTextContextBox();

// Composes the chain of box from the box where a change starts (state 4),
// box after box. changeEnd 0xFFFFFF: none given. Returns 1 when the user
// interrupted it with Escape (the rest keeps its states for a later
// reflow), else 0. Does nothing while a composition runs.
std::int32_t ComposeTextChain(TextBoxRecord* box, std::int32_t changeStart, std::int32_t changeEnd, bool draw,
                              bool interruptible);
bool IsComposingText();
// The boxes whose lines the last call of ComposeTextChain changed (a box
// composed from no lines counts as changed).
const std::vector<TextBoxRecord*>& GetRecomposedBoxes();

// The clock and the Escape check of the chain driver (tests replace them);
// nullptr puts the program's own back.
struct ChainDriverHooks {
    std::uint32_t (*ticks)();
    bool (*escapePending)();  // takes the key press when there is one
};
void SetChainDriverHooks(const ChainDriverHooks* hooks);

// Links second after first; second's text, formats and anchored items go
// to the end of first's story, and the chain is marked for reflow. False
// (nothing changed) when first already has a next box, second continues a
// chain, the two are one chain already, or the text cannot be moved.
bool LinkTextBoxes(TextBoxRecord* first, TextBoxRecord* second, bool redraw = false);
// Mode 0 cuts both links of the box, 1 the link before it, 2 the link after
// it. The boxes cut off form a chain of their own; with newStory they take
// the text from their first character on into a new story (otherwise they
// start an empty one and their lines are freed).
void UnlinkTextBox(TextBoxRecord* box, std::int16_t mode, bool newStory);
TextBoxRecord* GetChainHead(TextBoxRecord* box);

// The box of box's chain whose text holds offset (composing boxes on the way
// when compose is set); the last box that starts at or before it otherwise.
TextBoxRecord* FindChainBoxAtOffset(TextBoxRecord* box, std::int32_t offset, bool compose);
// The box whose composed lines hold offset, with the line index and the
// horizontal position of the offset in it (at a line end: the line before
// when atLineEnd). Null when no composed line holds it; with no box it
// only forgets its cached answer.
TextBoxRecord* LocateTextLine(TextBoxRecord* box, std::int32_t offset, bool atLineEnd, std::int32_t* outLine,
                              Fixed* outPosition);
// The first record of box whose text reaches offset (story offset), or -1.
std::int32_t GetBoxLinesAt(TextBoxRecord* box, std::int32_t offset);
// The number of characters a composed box shows.
std::int32_t GetBoxTextLength(TextBoxRecord* box);

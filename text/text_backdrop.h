// The redraw of changed text lines straight into the document window after
// an edit, and the text backdrop that clears a line's area for a box that
// shows what lies behind it (no background, a blend, text on a path): a
// picture of the spread under the box made once with the box's text left
// out. Called by the reflow after an edit (with the composition's marks),
// by the keystroke handler when typing pauses (with the area it put off),
// and by the line drawer to clear a line's area.
#pragma once

#include <cstdint>

#include "geometry/regions/shape_region.h"
#include "model/item.h"
#include "system/draw/draw.h"
#include "text/composed_lines.h"

// A text position: the box, the column's offset in the text frame and the
// vertical position from the frame's top. A range is empty when its start's
// vertical position is 0x80000000.
struct TextPosition {
    TextBoxRecord* box;
    Fixed column;
    Fixed v;
};
struct PositionRange {
    TextPosition start;
    TextPosition end;
};
constexpr Fixed kEmptyPosition = static_cast<Fixed>(0x80000000u);
constexpr Fixed kPositionBelowAll = 0x7FFFFFFF;
bool IsPositionRangeEmpty(const PositionRange& range);
void LineMarkToPosition(const RedrawMark& mark, TextPosition* out);
void UnionPositionRanges(const PositionRange& a, const PositionRange& b, PositionRange* out);
void PositionRangeToLineMarks(const PositionRange& range, RedrawMark* first, RedrawMark* last);

// The one backdrop of the program.
struct TextBackdrop {
    TextBoxRecord* box = nullptr;     // set also when one was wanted and none made
    Handle buffer = kNoHandle;        // offscreen buffer in the screen's format
    sys::DeviceContext context = 0;   // memory context holding its bitmap
    ShortRect bounds{};               // the port area it covers
    ShortRect boxRect{};
    ItemRef spread = kNoItem;         // the box's spread and story, kept so that a box
    Handle story = kNoHandle;         // gone since is never read through
    bool hold = false;                // a rule line item (or the backdrop itself) is being drawn
};
extern TextBackdrop TextBackdropState;

// While a box's changed lines are redrawn with guides shown in front, the
// areas the lines cleared are gathered, so that the guides are drawn there
// again after the box.
struct DrawnAreaAccumulationState {
    bool on = false;
    bool any = false;
    ShortRect rect{};  // view pixels
};
extern DrawnAreaAccumulationState DrawnAreaAccumulation;
// Adds a cleared region's bounds while the accumulation is on.
void AccumulateDrawnArea(sys::DrawObject region);

// False when the box needs a backdrop that cannot be had.
bool PrepareTextBackdrop(TextBoxRecord* box);
// Clears the region of the box's text area in the current port; false when
// the box wanted a backdrop that is missing.
bool EraseTextArea(TextBoxRecord* box, sys::DrawObject region);
// Forgets the backdrop unless it is held.
void ReleaseTextLineOffscreen();
// The area cleared while it exists (0 otherwise), invalidated afterwards.
extern sys::DrawObject ErasedTextArea;
void InvalidateItemsOverText(TextBoxRecord* box);

// The box's visible text area as a region of the port to clip to, whatever
// kind it was made as (a region, a path or a mask); 0 when it has none.
sys::DrawObject TextClipRegionOf(const ShapeRegion& area);

// The typing side the redraw shares with the keystroke handler.
struct TypingRedrawHooks {
    std::uint16_t* mode;          // 0 off, 1 typing, 2 redraw put off
    bool (*typingKeyWaiting)();
};
TypingRedrawHooks& GetTypingRedrawHooks();
extern PositionRange PendingTypingRedraw;

// Redraws the changed lines: between the composition's marks (first, last)
// joined with the pending typing area, or the pending area alone (marks null).
void RedrawChangedTextLines(const RedrawMark* first, const RedrawMark* last, const PositionRange* range);

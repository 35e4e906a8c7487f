// Dragging one of the eight handles of a box (or group): the scratch item
// follows the mouse, bounded at every step by the placement check, with an
// XOR outline as feedback (or, with the Live Refresh preference after a
// held press, the real item reshaped at every step); on release the real
// item takes the new shape with its undo state recorded. The same loop
// drags out the marquee.
//
// Called by selection by the mouse for box-handle presses, with the press
// as the current event.
#pragma once

#include <cstdint>

#include "geometry/paths/path_hit_test.h"
#include "model/item.h"
#include "model/item_placement.h"
#include "platform/fixed.h"

// Follows the mouse from the press while the hit's handle is dragged; on
// return the hit names the current item again. True when the item was
// resized. creating: the scratch item was built by the caller (a new box
// or the marquee's blank group) and is left in the scratch item.
bool TrackBoxHandle(HandleHitRecord* hit, bool creating);
// While creating: when the pointer crosses the box's fixed edge, the box
// turns over to that side (at the placement check's minimum size) and the
// handle with it, unless it could not stand there.
void FlipNewBoxHandle(FixedPoint pointer, HandleHitRecord* hit, PlacementCheck* check);
// The marquee from the press on the spread: a blank group dragged out
// from the press point; the rectangle it covers (page coordinates). False
// when the drag covered nothing.
bool TrackMarqueeRect(std::int16_t spread, FixedRect* out);
// Whether the text of a box being resized may be scaled with it: a text
// box alone in its chain whose story's display is not suppressed.
bool IsTextScalable(ItemRecord* item);
// The document files tell whether a document's file was opened only for
// reading (installed at start-up); its text is then not scaled either.
struct DocumentAccessHooks {
    bool (*isOpenedReadOnly)(std::int16_t slot) = nullptr;
};
void SetDocumentAccessHooks(const DocumentAccessHooks& hooks);
// Whether a text box resized to newRect by that handle must compose its
// text again: not when only its bottom edge moved (no Shift, no scaling)
// and the whole story still ends in it above the new bottom.
bool TextNeedsRecomposition(TextBoxRecord* box, std::int16_t handle, bool shift, bool scalingText,
                            const FixedRect& newRect);
// The end of a resize: the real item takes the shape the handle was
// dragged to, with its undo state, content, page links, redraw and text
// wrap; p and mode are the last step's point and constrain mode.
struct PageLocation;
void ApplyBoxResize(ItemRecord* target, const HandleHitRecord& hit, FixedPoint p, std::int16_t mode, bool controlNow,
                    bool textScalable, const PageLocation& startPage, const FixedRect& newRect, bool shift,
                    std::int16_t scrollH, std::int32_t scrollV);
// After a module's own item (kind 5) was resized: callback 152 to every
// module, then, when none answered and the item belongs to a table grid,
// callback 328 to the first module that takes it.
void NotifyModuleOfResize(ItemRecord* target);

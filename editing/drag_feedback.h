// The feedback of an item being created, resized, rotated or dragged: the
// outline of the scratch item in a patterned XOR pen, or an image of the
// item copied in XOR, together with the item's extent marks in the rulers.
// Everything is exclusive-or: the same call a second time removes it.
//
// Called by the tracking loops of the tools and by the document window's
// paint, which draws the feedback again over a freshly painted spread.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/memory.h"
#include "system/draw/draw.h"

// The program-wide item image (an offscreen buffer): the Rotation tool's
// image of the item it turns and the drag's image of the items it moves.
// 0 none; 1 while it is being rendered.
extern Handle FeedbackImage;
// Set while the item image is rendered.
extern bool ItemImageRendering;

// While DragFeedbackState (model/drag_state) is 1 or 2, the spread the
// feedback lies on and its image, if any.
extern std::int16_t DragFeedbackSpread;
extern Handle DragFeedbackImage;
// Set while a track runs in Show Contents mode: the outline is solid.
extern bool ShowContentsTracking;
// Set while the view scrolls: the ruler marks are left alone.
extern bool ViewScrolling;

// areaClip limits the item feedback (the document view), rulerClip the
// ruler marks; the port's clip and pen are as before on return.
void DrawDragFeedback(sys::DrawObject areaClip, sys::DrawObject rulerClip, Handle image);
// The outline part, for the scratch item, with the current pen.
void DrawDragOutline(ItemRecord* item);
void DrawGroupDragOutline(ItemRecord* group);

// How items on a spread meet through their areas: the area a text box's
// text must avoid, what an item hides on screen and what of it the items in
// front leave visible, whether a change to an item can move text, and the
// selection handles of the current item. The stacking list starts with the
// frontmost item; anchored items are passed over in every walk here.
// Called by composition (wrap areas), item and text drawing, screen update
// and the editing tools.
#pragma once

#include <cstdint>

#include "geometry/paths/path_hit_test.h"
#include "geometry/regions/shape_region.h"
#include "model/item.h"

// Flags of ClipShapeByItemsInFront.
constexpr std::uint16_t kClipSkipConstrainingGroup = 0x0001;
constexpr std::uint16_t kClipNoWalk = 0x0002;
constexpr std::uint16_t kClipKeepRemovedPart = 0x0004;
constexpr std::uint16_t kClipOwnPicture = 0x0020;
constexpr std::uint16_t kClipPartlyOpaqueAsOpaque = 0x0040;
constexpr std::uint16_t kClipOwnPictureAlways = 0x0080;
constexpr std::uint16_t kClipThinLines = 0x0100;

// Text wrap. The wrap area is in the box's text coordinates and owned by the
// caller; boxes it does not apply to (and items that are not text boxes) get
// an empty path. The obstacles are the runaround areas of the items in front,
// each limited to the box's content rectangle, in page coordinates.
ShapeRegion GetTextBoxWrapRegion(ItemRecord* textBox);
ShapeRegion CollectWrapObstacles(ItemRecord* textBox);

// Opacity and visibility on screen. The opaque region is what the item
// hides, in view pixels (empty for items not shown or hidden; none when it
// cannot be made). The visible area is the item less what opaque items in
// front hide; ClipShapeByItemsInFront removes from a shape what the items in
// front of an item (or all items of a spread) hide and answers whether that
// was exact.
sys::DrawObject GetItemOpaqueRegion(ItemRecord* item, std::uint16_t flag);
ShapeRegion MakeItemVisibleArea(ItemRecord* item, bool insideFrame, std::uint16_t kindFlags);
bool ClipShapeByItemsInFront(ShapeRegion* shape, ItemRecord* itemOrSpread, std::uint16_t flags);

// Whether a change to the item can change the wrap of some text.
bool AffectsTextWrap(ItemRecord* item);
// Whether the item hides everything behind its area.
bool IsItemOpaque(ItemRecord* item);

// Selection handles of the current item: their screen rectangles, the test
// of the current event's point against the handles and path points the
// editing mode shows, and their drawing with the XOR pen (show, then remove
// with the same call, around any change of the marked item). With a drag
// record whose path is being edited, that path is traced instead.
void GetHandleScreenRect(const HandleHitRecord* hit, std::int16_t handleSize, ShortRect* out);
bool HitTestItemHandles(ItemRecord* item, HandleHitRecord* hit);
bool HitTestPathPoint(HandleHitRecord* hit);
void DrawItemHandles(const HandleHitRecord* drag, bool show);
void DrawHandle(const HandleHitRecord* hit);
// Draws the selection marks again in a mode; SelectionMarksRedrawing is set
// while it runs so that the drawing knows the marks are being redrawn.
void RedrawSelectionMarks(std::int16_t mode);
extern bool SelectionMarksRedrawing;

// Where a text link arrow leaves a box (atEnd false) or arrives at it.
void GetItemLinkPoint(ItemRecord* box, bool atEnd, FixedPoint* out);

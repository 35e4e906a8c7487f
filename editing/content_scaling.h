// Box content that follows its box: when a box is resized with Control
// held, its picture is stretched, turned and skewed as the box's interior
// is, and its text changes type size, leading, character scale, gutter,
// insets and anchored items in proportion. The content is always derived
// from a reference state of the box taken before the change (the undo copy),
// so that the steps of one drag never compound. Called by the item
// transform in its content mode, the live reshape step and the end of a
// box-handle track.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"

// Scales item's content from reference's; nothing when either is null or
// both are the same. Text boxes, picture boxes and module items (which are
// told through callback 385); other kinds keep their content.
void ScaleContentWithBox(ItemRecord* reference, ItemRecord* item);
// A detached copy of an item to scale from: its record with a story and a
// path of its own, in no spread and with no caches; null when memory is out.
// Only what the content scaling and restoring read is valid in it.
ItemRecord* NewContentReference(ItemRecord* item);
void DisposeContentReference(ItemRecord* reference);

// The two kinds, given the content rectangles (without text insets) of the
// reference box and of the box.
void ScalePictureWithBox(ItemRecord* reference, ItemRecord* box, const FixedRect& referenceRect,
                         const FixedRect& newRect);
void ScaleTextWithBox(ItemRecord* reference, ItemRecord* box, const FixedRect& referenceRect,
                      const FixedRect& newRect);

// The direction from one point to another in Fixed degrees within
// (-360, 360), counter-clockwise on the page.
Fixed VectorAngle(Fixed fromV, Fixed fromH, Fixed toV, Fixed toH);
// The skew of an axis from the perpendicular of a direction, within
// -75 to 75 degrees.
Fixed SkewFromVectors(Fixed originV, Fixed originH, Fixed axisV, Fixed axisH, Fixed angle);
// The scale a vector of the unit frame (32 points) has grown to, against a
// base factor: the product with base stays within 0.1 and 10.0.
Fixed ScaleFromVector(Fixed originV, Fixed originH, Fixed endV, Fixed endH, Fixed base);
Fixed SkewedScaleFromVector(Fixed originV, Fixed originH, Fixed axisV, Fixed axisH, Fixed skew, Fixed base);

// The box made the current item for one selection or one character
// attribute call on its story, the previous current item put back after.
void SelectTextInBox(ItemRecord* box, std::int32_t start, std::int32_t end, bool flag);
void SetCharAttributeInBox(ItemRecord* box, std::int16_t attribute, std::int32_t value);

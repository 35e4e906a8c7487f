// Named operations that modules reach by number and whose program form
// differs from the published one: the path set operations and rectangle
// forms, the stacking and ungroup commands on the current item, and the
// guide snapping of a point.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "ui/current_event.h"

// The path becomes the rectangle of the four values in rectangle order
// (top, left, bottom, right).
void SetPathToRectCorners(Handle path, Fixed top, Fixed left, Fixed bottom, Fixed right);
// The path becomes empty.
void ClearPath(Handle path);

// The Item menu's stacking and ungroup commands on the current item, with
// their screen update: 0, 0x5A000410 without a document or a current item
// (an ungroup also without a group, or for a selection of several items).
std::uint32_t CommandSendToBack();
std::uint32_t CommandBringToFront();
std::uint32_t CommandSendBackward();
std::uint32_t CommandBringForward();
std::uint32_t UngroupCurrentItem();

// Snaps a point to the guides of the current document as the mouse would be
// (the arguments of the guide snapping) and writes the 8-byte result:
// 0x5A00040D for a null result, 0x5A000410 without a document.
std::uint32_t SnapPointToGuides(FixedPoint* result, std::uint16_t mask, QueueEventRecord* event, std::int32_t snapH,
                                std::int32_t snapV, Fixed dv, Fixed dh, Fixed height, Fixed width);

void RegisterNumberedSingleOperations();

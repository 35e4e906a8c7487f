// The selected points of the path being edited: all of them selected or
// deselected at once, deleted with the Delete and Backspace keys, and moved
// with the arrow keys. A refused deletion or nudge beeps and leaves the item
// and the undo state as they were.
//
// Called by the Lock command, Space/Align, the menu dispatcher, the content
// click, selection changes and grouping, the text display code and the
// plug-in interface (selecting), and by the document window's keys.
#pragma once

#include <cstdint>

#include "editing/track_record.h"
#include "model/item.h"
#include "platform/fixed.h"

// The undo of a point deletion keeps the current tool.
constexpr std::int16_t kItemChangePointDeletion = -4;

// Selects (1) or deselects (0) every point of the item's editable path (of
// every member of a group), turning the path into Bezier form; true when
// some point changed. Selecting a locked item's points beeps.
bool SetAllPathPointsSelected(ItemRecord* item, std::int16_t select);
// The Delete key on the item's selected points (Backspace while a path is
// being drawn removes its last point); false when the key was not used, so
// that the whole item goes instead.
bool DeleteSelectedPathPoints(ItemRecord* item);
// The hit record of the path's first anchor (sub-path 0, point 0, the
// anchor part) of the kind given, for the path's marks and redraws.
HandleHitRecord PathHit(ItemRecord* item, Handle path, std::uint8_t kind);
// Moves the selected points of the current item's own path by (dh, dv)
// when the item may stand there; beeps otherwise.
void NudgeSelectedPathPoints(Fixed dh, Fixed dv);
// The move alone: anchors and controls of the selected points, with the
// handles of straight segments beside them lined up again.
void MoveSelectedPathPoints(Fixed dh, Fixed dv);

// Gives the document window's Delete, Backspace and arrow keys to the
// functions above.
void InstallPointEditingKeys();

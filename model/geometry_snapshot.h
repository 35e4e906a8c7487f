// Geometry snapshots: before an item is moved, resized, rotated or reshaped,
// its geometry and that of everything that moves with it (anchored items,
// group members) is recorded, so that a refused change is written back
// exactly; a kept copy is the undo state of the last item change.
#pragma once

#include <cstdint>

#include "model/item.h"
#include "platform/fixed.h"

struct GeometrySnapshotEntry {
    ItemRef item;                // 0 ends the list
    ItemGeometry geometry;       // by shape; own-path shapes: a path copy the list owns
    Fixed angle;
    Fixed skew;
    Fixed frameWidth;
    std::uint16_t masterItemNumber;
    std::uint8_t flipH;
    std::uint8_t flipV;
    std::uint8_t shape;
    std::uint8_t arrowheads;
    std::uint16_t spare;
};
static_assert(sizeof(GeometrySnapshotEntry) == 40);

extern Handle GeometrySnapshot;          // the working list, locked while it exists
extern std::int32_t GeometrySnapshotCursor;  // entry index of the next write
extern Handle UndoGeometrySnapshot;      // the kept list

// The program-wide scratch item of the item tools, recorded with a
// constraining box whose group it points at.
extern ItemRecord* ToolScratchItem;
// The item the scratch item is a copy of (none while it holds a new item):
// placement rules judge the copy in the original's place.
extern ItemRecord* ToolScratchSource;

void SaveItemGeometry(ItemRecord* item, bool first);
void FillGeometrySnapshotEntry(ItemRecord* item, GeometrySnapshotEntry* entry);
void RestoreItemGeometry();
void FreeItemGeometrySnapshot();
void KeepGeometrySnapshotForUndo(bool keep);
void SaveItemGeometryTree(ItemRecord* item);
// Entries of a list up to its terminator.
std::int32_t CountSnapshotEntries(Handle list);
// Undo of an item change: saves the present geometry of the items the kept
// list names, exchanges the lists and writes the old geometry back.
void UndoItemGeometryChange();
// The kept list goes when it names the item (which is about to be deleted),
// so that an undo can never write into a record reused by another item.
void ForgetItemGeometryForUndo(const ItemRecord* item);

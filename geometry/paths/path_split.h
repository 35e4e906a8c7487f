// Splitting one path into separate shapes, for the Item menu's Split commands
// and plug-in modules.
#pragma once

#include "geometry/paths/path_record.h"

// A pointer block (AllocatePointer) of new path handles ending at the first
// kNoHandle, one per shape: with outsidePaths every outer contour together
// with the contours inside it, otherwise every contour on its own, turned
// clockwise, in the reverse of the containment order. The caller owns the
// block and the paths. nullptr when the path is empty, damaged, cannot be
// made simple, or memory runs out before the block exists. The path itself
// is never changed.
Handle* SplitPathIntoShapes(Handle path, bool outsidePaths);
// Frees the block and every path in it.
void DisposeSplitShapes(Handle* shapes);

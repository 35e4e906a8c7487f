// Whole-path conversions that change a path's form but not its shape: point
// types derived from the geometry, Bezier sub-paths flattened to polygons and
// polygons turned into Bezier sub-paths, joining paths, paths from point lists
// and back, view scaling, and the thinning of dense traced polygons.
#pragma once

#include <cstdint>

#include "geometry/paths/path_record.h"

// Gives every sub-path without flag bytes (or, with recompute, every
// sub-path) point-type bytes derived from its control points. The path is
// unchanged when the handle cannot grow.
void DerivePointTypes(Handle path, bool recompute);
// Every Bezier sub-path becomes its flattened polygon; the path is emptied
// when memory runs out (GetPathError then says kMemoryFull), never left
// half converted.
void FlattenPathInPlace(Handle path);
// The source with its Bezier sub-paths replaced by polygons within the
// flatness (in points; 0 or less: 1.0) into destination, a path of its own;
// the source is unchanged. 0, -108 when memory runs out (destination then
// holds no sub-paths) or -50 for unusable paths.
int16_t FlattenPathCurves(Handle source, Handle destination, Fixed flatness);
// Every polygon sub-path becomes a Bezier sub-path of triples; 0 or -108 (the
// path keeps its contents).
int16_t ConvertPathToBezier(Handle path, bool derivePointTypes);
// The sub-paths of first, then of second, into result (which may be either).
// The result is unchanged when it cannot get its size.
void ConcatenatePaths(Handle first, Handle second, Handle result);
// The sub-paths of every path of the list, in order, into result, which is
// none of them: what a chain of ConcatenatePaths calls gives, in one pass.
// False (result unchanged) when a path is unusable or result cannot get its size.
bool ConcatenatePathList(const Handle* paths, int32_t count, Handle result);
// A closed polygon path of the points; an empty path unless there are at
// least 4 points and the last repeats the first.
Handle PointsToPath(const FixedPoint* points, int32_t count);
// A new FixedPolygon of the sub-path (Bezier sub-paths flattened); 0 when
// memory runs out.
Handle SubPathToFixedPolygon(const SubPathRecord* subPath);
void ScalePathToView(Handle path);
// Thins the polygon sub-paths of more than 5 points within the tolerance;
// answers the sum of their new point counts.
int32_t SimplifyPolygonPath(Handle path, Fixed tolerance);
// Removes one-step jogs whose corner lies within the tolerance of the line
// through its neighbours.
void RemoveStairSteps(Handle path, Fixed tolerance);

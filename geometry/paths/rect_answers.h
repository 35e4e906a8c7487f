// Answers of the set operations read from rectangles, where they need no
// arrangement of edges: for a path made as the union of rectangles, or one
// known to hold some rectangles. Each gives the answer the general operation
// of path_set_operations gives.
#pragma once

#include <vector>

#include "geometry/paths/path_record.h"

// The margin a rectangle keeps from every edge it is tested against, far
// beyond the set operations' tolerance of 17 units: a quarter point.
constexpr Fixed kClearRectMargin = 0x4000;

// Whether some of a path lies outside another whose bounds are given, read
// from rectangles known to lie within the first: true when one of them, the
// margin in from its edges, still reaches past the other's bounds grown by
// the margin (the first then holds a piece at least the margin wide outside
// the second, which PathSubtract answers as non-empty). False says nothing:
// the general operation is to be asked.
bool RectsClearlyLeave(const std::vector<FixedRect>& inside, const FixedRect& otherBounds);

// PathIntersect(rectangle, b, kNoHandle) read from b's outline where the
// answer is clear: 1 when an edge or corner of b lies the margin inside the
// rectangle (b then holds a piece of it), 0 when none comes within the
// margin of it and its middle lies outside b; -1 (ask the general
// operation) for a b with curves or with edges near the rectangle's, and
// once it comes to a sub-path left open or one with a point 2^29 units or
// more from the origin.
int RectMeetsPathClearly(const FixedRect& rect, Handle b);

// The same for the union of the rectangles (the ring of a box's frame as
// its four sides, a text's lines): 1 when one of them clearly meets b, 0
// when each clearly does not, else -1.
int RectUnionMeetsPathClearly(const std::vector<FixedRect>& rects, Handle b);
// The same for a b known not to be empty, with its bounds (GetPathBounds).
int RectUnionMeetsPathClearly(const std::vector<FixedRect>& rects, Handle b, const FixedRect& bBounds);

// A path read once for many RectMeetsPathClearly questions: its straight
// edges and curves' bounds, whether each sub-path is solid, and its hull.
// Each answer is RectMeetsPathClearly's (or RectUnionMeetsPathClearly's
// with the path's bounds) for the path as it was when read: read it again
// after the path changes. A path with more edges than it holds is asked
// directly.
class ClearRectPath {
public:
  void Read(Handle path);
  int MeetsRect(const FixedRect& rect) const;
  int MeetsRectUnion(const std::vector<FixedRect>& rects, const FixedRect& bounds) const;

private:
  static constexpr int kMaxEdges = 24;
  struct Edge {
    // Its ends (a curve's: the bounds of its four points, as lo and hi),
    // and its bounds.
    double av, ah, cv, ch;
    double top, left, bottom, right;
    // A curve; level or upright (its bounds then tell where it meets).
    bool curve, level, solid;
  };
  Handle path_ = kNoHandle;
  bool direct_ = true;
  int count_ = 0;
  mutable bool hullKnown_ = false;
  mutable FixedRect hull_{};
  Edge edges_[kMaxEdges];
};

// The rectangle less the union of the cuts, as rectangles that do not
// overlap (appended to `pieces`); a cut or piece with no area counts for
// nothing.
void RectLessRects(const FixedRect& rect, const std::vector<FixedRect>& cuts, std::vector<FixedRect>* pieces);

// Whether a corner of the path lies outside every rectangle grown by the
// margin: the path's piece at that corner is then untouched by their union,
// so the path less any areas within those rectangles keeps it (is not
// empty). Only a true corner counts: of a closed polygon sub-path holding
// the margin's square (running clockwise on the page when it is the
// only one), its edges there at least the margin long and at an angle, no
// other sub-path's bounds within the margin of it. False says nothing.
bool PathHasAnchorClearOf(Handle path, const std::vector<FixedRect>& rects);

// PathIntersect(a, b, kNoHandle) where the two clearly lie apart: 0 when,
// along the normal of one of their edges (or an axis), all of a's points
// lie more than the margin from all of b's (each path lies within its
// points' hull, its curves within their control points'); else -1 (ask
// the general operation), as for a sub-path left open (its last anchor
// not its first) or a point 2^29 units or more from the origin.
int PathsClearlyApart(Handle a, Handle b);

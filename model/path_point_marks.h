// What the user sees of a path being edited: the marks of its anchors (a
// shape per point type), the control points with their lines, the segments
// beside moved points, the screen area a moved point can change, and the
// edit buffer (an offscreen copy of the view over which drag feedback is
// drawn without flicker). Called by the item handle drawing for selected
// anchors, by the point-editing tool at every step and by item editing.
//
// Drawing goes to the current port in pixels. Page points are carried
// through the marks' transform (the picture transform for the runaround and
// clipping paths of picture boxes, hit kinds 4 and 8; otherwise the item
// transform) and mapped to the view.
#pragma once

#include <cstdint>

#include "geometry/curves/bezier.h"
#include "geometry/paths/path_hit_test.h"
#include "platform/fixed.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"

// Which point of an anchor: its control before, its control after, itself.
constexpr std::uint8_t kMarkControlBefore = 0;
constexpr std::uint8_t kMarkControlAfter = 1;
constexpr std::uint8_t kMarkAnchor = 2;

enum class MarkShape : std::uint8_t { kSquare, kDiamond, kTriangle };

// Program-wide state. Direct mode (no edit buffer) draws every mark with the
// XOR pen and every shape as a 5 x 5 square outline. While marks are off,
// DrawPathPointMarks only gathers areas and DrawPointMarks draws an anchor as
// unselected without its control points.
bool& PathMarksDirectMode();
bool& PathMarksOn();
// The area gathered for the next redraw from the edit buffer (Fixed, view
// space of the marks' transform); empty after each redraw.
FixedRect& PathEditBounds();
// The colour of marks and of paths traced while they are dragged (the
// application preferences' marks colour; black without preferences).
RGBColor PathMarksColor();

// A pixel point packed h low, v high: each value c becomes (c + 0.5) >> 16.
std::uint32_t FixedPairToPoint(Fixed v, Fixed h);
void DrawLineToPoint(std::int16_t h, std::int16_t v);
// Flattened at scale 1.0 and drawn as one polyline; the points are pixels.
void DrawCurvePolyline(const BezierCurve& curve);
// The segment that leaves the record's anchor (none for the last anchor of
// an open sub-path).
void DrawSegmentFeedback(const HandleHitRecord* hit);

// Widens bounds (kEmptyFixedRect to start) by one point of the record's
// anchor under the marks' transform.
void AddPathPointToBounds(const HandleHitRecord* hit, FixedRect* bounds, std::uint8_t which);
// Widens bounds by everything a move of the record's point can redraw: the
// point, its handles, the segments on both sides, and the segment beyond a
// smooth neighbour joined by a straight segment (which turns with the move).
void GetPointEditBounds(const HandleHitRecord* hit, FixedRect* bounds);

void DrawHandleShape(MarkShape shape, std::int16_t h, std::int16_t v);
// One control point with its line (which 0 or 1), or the anchor (2).
void DrawPointMark(const HandleHitRecord* hit, std::uint8_t which);
// The marks of the record's anchor and its control points, clipped to its
// spread; pen, clip and colours are restored.
void DrawPointMarks(const HandleHitRecord* hit);
// Draws (or, in XOR, erases) the marks of every selected anchor of the
// record's path; with neighbours also the segments and anchors a move
// redraws. Coloured draws with the marks colour even in direct mode.
void DrawPathPointMarks(const HandleHitRecord* hit, bool withNeighbours, bool coloured);
// Over an edit buffer: gathers the area of the selected anchors' marks into
// the edit bounds without drawing, so that the next DrawPathPointMarks puts
// the page back there from the buffer (the tracker's erase).
void GatherPathPointMarks(const HandleHitRecord* hit);
// Puts the page back from the edit buffer over the gathered area and empties
// it (the last erase of a drag, so that no feedback outlives the press).
void RestorePathEditArea();
// Invalidates the screen area of the edited path and of its marks.
void InvalidatePathEditMarks(const HandleHitRecord* hit);
// That area as a new region in view pixels (the path grown by the marks'
// outset, the marks of selected anchors and the lines to their control
// points); 0 without a path.
sys::DrawObject MakePathEditMarksRegion(const HandleHitRecord* hit);

// The edit buffer. Prepare makes one of the current document window's size
// when none fits its clip region (the caller then returns the port to the
// view's window origin); Capture copies the view into it (when
// asked, new, or requested by a recapture) and answers it or kNoHandle (the
// caller then works in direct mode); a forced capture first paints afresh,
// marks off, the area gathered in the edit bounds as well as the selected
// anchors'. Release frees it.
void PrepareEditOffscreen();
Handle CaptureEditOffscreen(const HandleHitRecord* hit, bool force);
void ReleaseEditOffscreen();
Handle GetEditOffscreen();
// While an item is drawn: the segment that arrives at the record's anchor
// and the mark of the anchor before it are drawn into the edit buffer, black
// on white (nothing for anchor 0 or without a buffer).
void DrawSegmentIntoEditOffscreen(const HandleHitRecord* hit);

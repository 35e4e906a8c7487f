// The program-wide work areas of path geometry, made once and never freed.
// Nothing here is re-entrant: one user-interface thread uses them in turn.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

// The point buffer of the work record: room for one flattened curve at scale
// 1.0 (at most 513 points) with margin.
constexpr int32_t kWorkPointCapacity = 1000;
FixedPoint* GeometryWorkPoints();

// The geometry flags byte: bit 0 suspends normalisation while drawing code
// needs paths to stay as they are; bit 1 is set by path subtraction before it
// runs and cleared by the clipping engine whenever edges were cut or merged.
constexpr uint8_t kGeometrySuspendNormalize = 0x01;
constexpr uint8_t kGeometryNothingChanged = 0x02;
uint8_t& GeometryFlags();

// The recapture counter of the point-editing edit buffer: raised by events
// that change what the view shows under the marks (Backspace while an item
// is drawn among them); a capture copies the view again while it is nonzero.
int16_t& EditRecaptureCounter();

// Progress and cancellation of long path operations: GeometryProgressShown
// and GeometryCheckInterrupt in ui/progress.h.

// The stroking state of the work record that drawing and trapping set around
// their calls: the trapping outline mode (stripe bands give only their centre
// lines), whether frame drawing has already inset the path by half the width,
// the band number of every centre line produced in trapping mode (a handle of
// 16-bit entries, owned and reset by the trapping code), and how many corner
// dashes the last corner layout appended.
constexpr uint32_t kTrapOutlineMode = 0x01;
struct StrokeWorkState {
  uint32_t modeFlags = 0;
  uint32_t preInset = 0;
  Handle bandIndexList = 0;
  int32_t bandIndexCount = 0;
  int16_t cornerDashCount = 0;
};
StrokeWorkState& StrokeWork();

// The two distances of the current trapping context (which is 1 or 2); 0
// without one. The trapping code installs the provider.
using TrapDistanceProvider = Fixed (*)(int16_t which);
void SetTrapDistanceProvider(TrapDistanceProvider provider);
Fixed GetTrapContextDistance(int16_t which);

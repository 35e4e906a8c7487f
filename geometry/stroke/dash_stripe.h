// Dash and stripe line styles: the style record kept in each document's list
// (and in the program-wide default list), lookups in a list, and the pattern
// geometry the drawing code asks for before it strokes: segment lengths for a
// line width, gaps that caps would close, snapping to whole device pixels on
// screen and stretching a pattern to the length of a path.
//
// Records are plain bytes, copied whole between lists, documents and files.
// Operations that change a record work on the caller's copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"

constexpr int32_t kDashStyleMaxSegments = 42;

struct DashStyleRecord {
  Fixed segments[kDashStyleMaxSegments];  // ink first, then gap, ink, gap ...
  uint16_t id;                            // 0 is "Solid"; 0xFFFF not yet stored
  uint8_t kind;                           // kDashKind or kStripeKind
  uint8_t added;
  int16_t count;          // 0 (or 1 after fitting) is a solid line
  uint8_t proportional;   // pattern length in line widths
  uint8_t stretchToCorners;
  char name[68];          // NUL-terminated, at most 63 characters
  Fixed patternLength;
  uint16_t miterStyle;    // kMiterJoin, kRoundJoin, kBevelJoin
  uint16_t endcapStyle;   // kButtedCap, kRoundCap, kProjectingCap
};
static_assert(sizeof(DashStyleRecord) == 252);
static_assert(offsetof(DashStyleRecord, id) == 168);
static_assert(offsetof(DashStyleRecord, count) == 172);
static_assert(offsetof(DashStyleRecord, name) == 176);
static_assert(offsetof(DashStyleRecord, patternLength) == 244);
static_assert(offsetof(DashStyleRecord, endcapStyle) == 250);

constexpr uint8_t kDashKind = 0;
constexpr uint8_t kStripeKind = 1;
constexpr uint16_t kMiterJoin = 0;
constexpr uint16_t kRoundJoin = 1;
constexpr uint16_t kBevelJoin = 2;
constexpr uint16_t kButtedCap = 0;
constexpr uint16_t kRoundCap = 1;
constexpr uint16_t kProjectingCap = 2;
constexpr uint16_t kStretchToCornersCap = 3;  // drawn like a round cap
constexpr uint16_t kSolidDashStyleId = 0;
constexpr int32_t kDashStyleListLimit = 2000;

// Lists: a handle holding an array of records (size / 252 of them).
// The program's own default list of 11 styles; 0 when memory runs out.
Handle NewDefaultDashStyleList();
int16_t CountDashStyles(Handle list);

// The current document's list comes from this provider (none without a
// document); the document layer installs it.
using DashStyleListProvider = Handle (*)();
void SetDashStyleListProvider(DashStyleListProvider provider);
// With a current document, its list (false). Otherwise the default list is
// borrowed (true) and must be given back with ReleaseDashStyleList.
bool AcquireDashStyleList(Handle* list);
void ReleaseDashStyleList(Handle list);
int16_t DefaultDashStyleListUseCount();

// Lookups; a null list borrows the current one for the call. An unknown id
// answers null or false: callers fall back to record 0.
DashStyleRecord* FindDashStyleById(Handle list, uint16_t id);
bool GetDashStyle(uint16_t id, DashStyleRecord* out, Handle list);
bool GetDashStyleAt(int32_t index, DashStyleRecord* out, Handle list);
bool IsDashStyleValid(const DashStyleRecord& record);

// Pattern geometry. Widths and lengths are in points; scale is the view
// scale (1.0 without a document window).
Fixed GetDashSegmentLength(const DashStyleRecord& record, int32_t index, Fixed width);
void CloseNarrowDashGaps(DashStyleRecord* record, Fixed width, Fixed scale);
// Screen drawing only: whole device pixels per segment; too fine a pattern
// becomes solid (count 1).
void FitDashStyleToPixels(DashStyleRecord* record, Fixed width, Fixed scale);
// Stretches the copy so that a path of pathLength points holds the pattern's
// tail from startSegment plus whole patterns; drawnSegments tells how many
// segments that is.
void FitDashStyleToLength(DashStyleRecord* record, Fixed pathLength, Fixed width, int16_t startSegment,
                          int32_t* drawnSegments);
// Spreads spare points over one pattern.
void StretchDashStyle(DashStyleRecord* record, Fixed spare, Fixed width);
bool IsDotPattern(const DashStyleRecord* record, Fixed width);

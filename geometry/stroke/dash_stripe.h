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

constexpr int16_t kDashStyleListFull = 152;  // the message that the list holds its most

// Lists: a handle holding an array of records (size / 252 of them).
// fromFactoryDefaults: a private copy of the program's own LNDF 1 (the
// preferences file's copy is passed by); otherwise a new list holding only
// record 0 of the current list. 0 when it cannot be made.
Handle NewDashStyleList(bool fromFactoryDefaults);
int16_t CountDashStyles(Handle list);

// The current document's list comes from this provider (none without a
// document); the document layer installs it.
using DashStyleListProvider = Handle (*)();
void SetDashStyleListProvider(DashStyleListProvider provider);
// With a current document, its list (false). Otherwise the default list,
// LNDF 1 as the resource chain finds it, is borrowed (true) and must be
// given back with ReleaseDashStyleList.
bool AcquireDashStyleList(Handle* list);
void ReleaseDashStyleList(Handle list);
int16_t DefaultDashStyleListUseCount();

// Lookups; a null list borrows the current one for the call. An unknown id
// answers null or false: callers fall back to record 0.
DashStyleRecord* FindDashStyleById(Handle list, uint16_t id);
bool GetDashStyle(uint16_t id, DashStyleRecord* out, Handle list);
bool GetDashStyleAt(int32_t index, DashStyleRecord* out, Handle list);
bool IsDashStyleValid(const DashStyleRecord& record);
// A record as drawing takes it: one that fails IsDashStyleValid (a
// document's, with a count beyond its kind or segments that do not add up)
// is drawn solid.
void MakeDashStyleDrawable(DashStyleRecord* record);
// The first record whose name equals name without regard to case.
bool FindDashStyleByName(const char* name, DashStyleRecord* out, Handle list);

// Edits. Without a list argument the current list is changed and the change
// announced through the notifier (installed by the editing layer).
using DashStyleNotifier = void (*)(Handle list);
void SetDashStyleNotifier(DashStyleNotifier notifier);
// 0; -1 for an invalid record; kDashStyleListFull at 2000 records. The
// record receives its new id (and the stored form).
int16_t AddDashStyle(DashStyleRecord* record, Handle list);
// False for Solid (id 0) and for an unknown id.
bool DeleteDashStyle(uint16_t id, Handle list);
bool ReplaceDashStyle(uint16_t id, const DashStyleRecord& record, Handle list);
// The largest id in 0..count+1 that no record of the list carries.
void AssignNewDashStyleId(Handle list, DashStyleRecord* record);
// Dashes before stripes, then by name in the system's locale-aware,
// case-sensitive order (sys::CompareLocaleText). oldIndex
// 0xFFFF stores a new record (marked added; the handle grows to count +
// growBy records when full); otherwise the record at oldIndex moves to its
// place. Answers the record's index, -1 when it could not be stored.
int16_t InsertDashStyleSorted(Handle list, const DashStyleRecord& record, uint16_t oldIndex, int16_t count,
                              int16_t growBy);
void SortDashStyles(Handle list);
// Applied to an edited record before it is stored: zero ink and gap pairs
// go, a butted single zero joins its neighbours; one segment left is solid.
void RemoveZeroSegments(DashStyleRecord* record);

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

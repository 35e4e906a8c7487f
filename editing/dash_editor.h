// The Edit Dash and Edit Stripe dialogs: a style's name, its pattern set on
// a ruler whose markers bound the ink and gap parts, its joins, caps,
// pattern length and stretching, with a live preview. OK hands the edited
// record back to the Dashes & Stripes dialog.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/stroke/dash_stripe.h"
#include "system/window/window.h"

constexpr std::int16_t kEditStripeTemplate = 234;
constexpr std::int16_t kEditDashTemplate = 237;
constexpr std::int16_t kMessageNoStyleName = 150;
constexpr std::int16_t kMessageStyleNameTaken = 151;

struct RulerMarker {
    bool onRuler = true;  // false while dragged off the ruler
    Fixed position = 0;   // 0 .. 1.0 along the ruler
};

struct DashEditState {
    std::vector<RulerMarker> markers;  // in ruler order
    bool isDash = true;
    std::int32_t dragIndex = -1, partnerIndex = -1;
    bool segmentDrag = false;
    // A segment drag: where the press was, the segment's ends then, and the
    // boundaries it stays between.
    Fixed grabPosition = 0, dragLeft = 0, dragRight = 0, dragLow = 0, dragHigh = 0;
    bool previewInvalid = false;
    Fixed previewWidth = 10 * 65536;
    DashStyleRecord record{};
};

// Markers from a record: one at the running sum of each segment (as a
// share of the pattern length for an absolute dash), so a loaded style has
// one at 100 %.
void LoadRulerFromStyle(DashEditState* state, const DashStyleRecord& record);
// The record's segments from the markers on the ruler, and a last segment
// to the end when it is longer than 0.
void RulerToSegments(DashEditState* state);
// The number of segments the markers make.
std::int32_t CountRulerSegments(const DashEditState& state);

// A press on the ruler away from the markers: a marker there, and when the
// ruler then holds more than one, a second one at the same place (ink and
// gap keep alternating). Answers the index of the marker to drag, -1 when
// the style would hold more segments than its kind allows (nothing is
// added).
std::int32_t InsertRulerMarker(DashEditState* state, Fixed position);
// A marker's partner: the next for an odd index, the previous for an even
// one, none (-1) for marker 0.
std::int32_t MarkerPartner(const DashEditState& state, std::int32_t index);
// Alt-press: every marker goes (the style becomes solid).
void ClearRulerMarkers(DashEditState* state);
// Dragging: the marker moves to the position (kept in ruler order; answers
// its new index), or leaves the ruler with its partner.
std::int32_t DragRulerMarker(DashEditState* state, std::int32_t index, Fixed position, bool onRuler);
// The ink segment at a position (ink parts are the even segments: the
// first marker beyond the position has an even index, or there is none
// and the marker count is even); -1 over a gap.
std::int32_t InkSegmentAt(const DashEditState& state, Fixed position);
// A press in the band area on ink segment: the whole segment is dragged
// from position. The first segment gets two markers at the start as its
// left boundary, the last one a marker at the end. Answers the index of
// its right boundary (dragged with its partner, the left one), -1 when the
// style would hold more segments than its kind allows (nothing changes).
std::int32_t StartSegmentDrag(DashEditState* state, std::int32_t segment, Fixed position);
// The segment dragged to position, keeping its width between the
// boundaries round it; off the ruler both its boundaries leave it.
void DragRulerSegment(DashEditState* state, Fixed position, bool onRuler);
// The release: markers off the ruler are removed; the segments are rebuilt.
void ReleaseRulerMarkers(DashEditState* state);

// OK's checks and the record handed back: 0, or the message shown (150 no
// name, 151 a name another style of the list has, ignoring case). A name
// that differs from the old one other than in letter case is taken and
// marks the record added; a change of case alone is not kept.
std::int16_t AcceptEditedDashStyle(const DashEditState& state, const char* typedName, const char* oldName,
                                   Handle list, DashStyleRecord* out);

// Runs the editor on the record; true after OK (the record then holds the
// edited style).
bool RunEditDashDialog(DashStyleRecord* record, Handle list);
intptr_t EditDashDialog(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam);

#include "editing/dash_editor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editing/dash_sample.h"
#include "editing/measurements.h"
#include "platform/control_resources.h"
#include "platform/measurement.h"
#include "platform/resource_manager.h"
#include "system/menu/menu.h"
#include "platform/menus.h"
#include "system/controls/control_messages.h"
#include "system/controls/dialog.h"
#include "system/draw/text.h"
#include "system/window/messages.h"
#include "ui/busy_cursor.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"

namespace {

constexpr Fixed kWhole = 0x10000;
constexpr std::int32_t kMostDashSegments = 11, kMostStripeSegments = 41;

bool Absolute(const DashEditState& s) { return s.isDash && !s.record.proportional; }

std::int32_t SegmentLimit(const DashEditState& s) { return s.isDash ? kMostDashSegments : kMostStripeSegments; }

bool OnRulerBoundary(const RulerMarker& m) { return m.onRuler && m.position >= 0 && m.position <= kWhole; }

std::string Lower(const char* text, std::size_t most) {
    std::string s(text, strnlen(text, most));
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

void LoadRulerFromStyle(DashEditState* state, const DashStyleRecord& record) {
    state->record = record;
    state->isDash = record.kind != kStripeKind;
    state->markers.clear();
    const std::int32_t count = std::clamp<std::int32_t>(record.count, 0, kDashStyleMaxSegments);
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        sum += record.segments[i];
        std::int64_t position = sum;
        if (Absolute(*state)) position = record.patternLength > 0 ? sum * kWhole / record.patternLength : 0;
        state->markers.push_back({true, static_cast<Fixed>(std::clamp<std::int64_t>(position, 0, kWhole))});
    }
}

std::int32_t CountRulerSegments(const DashEditState& state) {
    std::int32_t count = 0;
    Fixed last = 0;
    for (const RulerMarker& m : state.markers)
        if (OnRulerBoundary(m)) ++count, last = m.position;
    if (last < kWhole) ++count;
    return count;
}

void RulerToSegments(DashEditState* state) {
    DashStyleRecord& r = state->record;
    const bool absolute = Absolute(*state);
    const Fixed end = absolute ? r.patternLength : kWhole;
    const auto scaled = [&](Fixed position) {
        return absolute ? static_cast<Fixed>(std::int64_t{position} * r.patternLength / kWhole) : position;
    };
    std::fill(std::begin(r.segments), std::end(r.segments), 0);
    std::int32_t count = 0;
    Fixed boundary = 0;
    for (const RulerMarker& m : state->markers) {
        if (!OnRulerBoundary(m) || count >= SegmentLimit(*state)) continue;
        const Fixed at = scaled(m.position);
        r.segments[count++] = at - boundary;
        boundary = at;
    }
    if (end - boundary > 0 && count < SegmentLimit(*state)) r.segments[count++] = end - boundary;
    // A single segment is the whole pattern: solid.
    r.count = static_cast<std::int16_t>(count <= 1 ? 0 : count);
    if (r.count == 0) std::fill(std::begin(r.segments), std::end(r.segments), 0);
}

std::int32_t InsertRulerMarker(DashEditState* state, Fixed position) {
    position = std::clamp<Fixed>(position, 0, kWhole);
    auto& m = state->markers;
    const auto place = [&] {
        std::size_t at = 0;
        while (at < m.size() && m[at].position <= position) ++at;
        return at;
    };
    const std::size_t first = place();
    m.insert(m.begin() + static_cast<std::ptrdiff_t>(first), RulerMarker{true, position});
    std::int32_t dragged = static_cast<std::int32_t>(first);
    if (m.size() > 1) {
        m.insert(m.begin() + static_cast<std::ptrdiff_t>(first) + 1, RulerMarker{true, position});
        dragged = static_cast<std::int32_t>(first) + 1;
    }
    // The limit is on the segments the markers make: a stripe's 41 markers
    // short of the end would make 42.
    if (CountRulerSegments(*state) > SegmentLimit(*state)) {
        m.erase(m.begin() + static_cast<std::ptrdiff_t>(first), m.begin() + dragged + 1);
        return -1;
    }
    return dragged;
}

std::int32_t MarkerPartner(const DashEditState& state, std::int32_t index) {
    if (index <= 0 || index >= static_cast<std::int32_t>(state.markers.size())) return -1;
    const std::int32_t partner = index % 2 ? index + 1 : index - 1;
    return partner < static_cast<std::int32_t>(state.markers.size()) ? partner : -1;
}

void ClearRulerMarkers(DashEditState* state) {
    state->markers.clear();
    state->dragIndex = state->partnerIndex = -1;
    RulerToSegments(state);
}

std::int32_t DragRulerMarker(DashEditState* state, std::int32_t index, Fixed position, bool onRuler) {
    auto& m = state->markers;
    if (index < 0 || index >= static_cast<std::int32_t>(m.size())) return -1;
    const std::int32_t partner = MarkerPartner(*state, index);
    if (!onRuler) {
        m[static_cast<std::size_t>(index)].onRuler = false;
        if (partner >= 0) m[static_cast<std::size_t>(partner)].onRuler = false;
        return index;
    }
    if (!m[static_cast<std::size_t>(index)].onRuler && partner >= 0) m[static_cast<std::size_t>(partner)].onRuler = true;
    RulerMarker moved{true, std::clamp<Fixed>(position, 0, kWhole)};
    m.erase(m.begin() + index);
    std::size_t at = 0;
    while (at < m.size() && m[at].position < moved.position) ++at;
    m.insert(m.begin() + static_cast<std::ptrdiff_t>(at), moved);
    return static_cast<std::int32_t>(at);
}

std::int32_t InkSegmentAt(const DashEditState& state, Fixed position) {
    const auto& m = state.markers;
    std::size_t beyond = 0;
    while (beyond < m.size() && m[beyond].position <= position) ++beyond;
    return beyond % 2 == 0 ? static_cast<std::int32_t>(beyond) : -1;
}

std::int32_t StartSegmentDrag(DashEditState* state, std::int32_t segment, Fixed position) {
    DashEditState trial = *state;
    auto& m = trial.markers;
    if (segment < 0 || segment % 2 != 0 || segment > static_cast<std::int32_t>(m.size())) return -1;
    if (segment == 0) {
        // Its left boundary: two markers at the start (a zero ink part and a zero gap).
        m.insert(m.begin(), 2, RulerMarker{true, 0});
        segment = 2;
    }
    if (segment == static_cast<std::int32_t>(m.size())) m.push_back(RulerMarker{true, kWhole});
    if (CountRulerSegments(trial) > SegmentLimit(trial)) return -1;
    const auto left = static_cast<std::size_t>(segment - 1), right = static_cast<std::size_t>(segment);
    trial.segmentDrag = true;
    trial.dragIndex = segment;
    trial.partnerIndex = segment - 1;
    trial.grabPosition = position;
    trial.dragLeft = m[left].position;
    trial.dragRight = m[right].position;
    trial.dragLow = left > 0 ? m[left - 1].position : 0;
    trial.dragHigh = right + 1 < m.size() ? m[right + 1].position : kWhole;
    *state = trial;
    return segment;
}

void DragRulerSegment(DashEditState* state, Fixed position, bool onRuler) {
    auto& m = state->markers;
    if (!state->segmentDrag || state->partnerIndex < 0 || state->dragIndex >= static_cast<std::int32_t>(m.size())) return;
    RulerMarker& left = m[static_cast<std::size_t>(state->partnerIndex)];
    RulerMarker& right = m[static_cast<std::size_t>(state->dragIndex)];
    left.onRuler = right.onRuler = onRuler;
    if (!onRuler) return;
    const std::int64_t move = std::clamp<std::int64_t>(std::int64_t{position} - state->grabPosition,
                                                       std::int64_t{state->dragLow} - state->dragLeft,
                                                       std::int64_t{state->dragHigh} - state->dragRight);
    left.position = static_cast<Fixed>(state->dragLeft + move);
    right.position = static_cast<Fixed>(state->dragRight + move);
}

void ReleaseRulerMarkers(DashEditState* state) {
    auto& m = state->markers;
    m.erase(std::remove_if(m.begin(), m.end(), [](const RulerMarker& r) { return !r.onRuler; }), m.end());
    state->dragIndex = state->partnerIndex = -1;
    state->segmentDrag = false;
    RulerToSegments(state);
}

std::int16_t AcceptEditedDashStyle(const DashEditState& state, const char* typedName, const char* oldName,
                                   Handle list, DashStyleRecord* out) {
    DashStyleRecord copy = state.record;
    if (copy.kind == kStripeKind) {
        copy.endcapStyle = kButtedCap;
        copy.patternLength = 0;
        copy.proportional = 1;
        copy.stretchToCorners = 0;
    }
    RemoveZeroSegments(&copy);
    const std::string typed = typedName ? std::string(typedName, strnlen(typedName, 63)) : std::string();
    if (typed.empty()) return kMessageNoStyleName;
    const std::int16_t n = CountDashStyles(list);
    for (std::int16_t i = 0; i < n; ++i) {
        DashStyleRecord other{};
        if (!GetDashStyleAt(i, &other, list)) break;
        // The record itself: its id, or for one not yet saved (all share
        // the mark 0xFFFF) its id and its name as the editor got it.
        const bool itself = other.id == copy.id &&
                            (copy.id < 0xFFFE || (oldName && std::strncmp(other.name, oldName, sizeof other.name - 1) == 0));
        if (!itself && Lower(other.name, sizeof other.name - 1) == Lower(typed.c_str(), typed.size()))
            return kMessageStyleNameTaken;
    }
    const std::string old = oldName ? Lower(oldName, sizeof copy.name - 1) : std::string();
    if (Lower(typed.c_str(), typed.size()) != old) {
        std::memset(copy.name, 0, sizeof copy.name);
        std::memcpy(copy.name, typed.data(), typed.size());
        copy.added = 1;
    }
    *out = copy;
    return 0;
}

// ---- The dialog ---------------------------------------------------------------------

namespace {

// Dialog items.
constexpr std::int16_t kDashMarkerBitmap = 267, kStripeMarkerBitmap = 268;
constexpr std::int32_t kWidthSlider = 11, kWidthLabel = 14;
constexpr std::int32_t kLeastPreviewWidth = 2, kMostPreviewWidth = 20, kFirstPreviewWidth = 10;  // points
constexpr std::int32_t kNameField = 4, kAddButton = 9, kRulerItem = 10, kPreviewItem = 12, kRepeatField = 8,
                       kStretchBox = 20, kMiterPopup = 22, kEndcapPopup = 24, kUnitPopup = 19, kPositionField = 18;
constexpr std::int32_t kDashOnlyItems[] = {15, 17, 8, 19, 23, 24, 20};
constexpr const char* kRulerClass = "DASHRULER";
constexpr const char* kPreviewClass = "DASHPREVIEW";
constexpr std::int32_t kRulerInset = 10, kHitDistance = 5, kSnapDistance = 10;
constexpr std::int16_t kWordsList = 504, kWordFirstMiter = 89, kWordFirstEndcap = 93;
constexpr std::int16_t kTimesWidth = 437;
constexpr std::int16_t kMessageAlert = 512;
constexpr std::int16_t kAlertTexts = 507, kNoMoreSegments = 70;
constexpr std::int16_t kNameKind = 239;  // "Dash/Stripe"
constexpr std::int16_t kVirtualAlt = 0x12;
constexpr std::int16_t kEndcapMenu = 503, kMiterMenu = 504;
constexpr std::uint32_t kPicturePopupRowHeight = 16;

struct Editor {
    DashEditState state;
    DashStyleRecord* result = nullptr;
    Handle list = kNoHandle;
    std::string oldName;
    sys::WindowHandle dialog = 0;
    std::int16_t templateId = kEditDashTemplate;
    bool dragging = false;
    // The ruler's cursors: over a marker, over an ink part, a marker off the ruler.
    sys::CursorHandle markerCursor = 0, segmentCursor = 0, removalCursor = 0, shown = 0;
} gEditor;

constexpr std::int16_t kSegmentCursor = 1001, kMarkerCursor = 1002, kDashRemovalCursor = 1053,
                       kStripeRemovalCursor = 1054;
// Across the ruler: markers are taken up to 36 pixels from the top of a
// dash ruler (51 from the left of a stripe ruler); ink parts are taken
// below a dash ruler's marker line (25 pixels from the top) and right of
// 50 pixels on a stripe ruler, where its bands begin. A press above the
// marker line (on the scale) always places a marker.
constexpr std::int32_t kDashMarkerSide = 36, kStripeMarkerSide = 51, kDashBandStart = 26, kStripeBandStart = 50;

void LoadRulerCursors() {
    gEditor.markerCursor = LoadProgramCursor(kMarkerCursor);
    gEditor.segmentCursor = LoadProgramCursor(kSegmentCursor);
    gEditor.removalCursor = LoadProgramCursor(gEditor.state.isDash ? kDashRemovalCursor : kStripeRemovalCursor);
}

void FreeRulerCursors() {
    const sys::CursorHandle current = sys::GetCursorShape();
    if (current && (current == gEditor.markerCursor || current == gEditor.segmentCursor || current == gEditor.removalCursor))
        sys::SetCursorShape(sys::LoadStandardCursor(sys::kCursorArrow));
    for (sys::CursorHandle* c : {&gEditor.markerCursor, &gEditor.segmentCursor, &gEditor.removalCursor}) {
        if (*c) sys::DestroyCursorShape(*c);
        *c = 0;
    }
    gEditor.shown = 0;
}

void ShowRulerCursor(sys::CursorHandle cursor) {
    gEditor.shown = cursor;
    sys::SetCursorShape(cursor ? cursor : sys::LoadStandardCursor(sys::kCursorArrow));
}

sys::LResult Send(std::int32_t item, std::uint32_t message, sys::WParam w = 0, sys::LParam l = 0) {
    return sys::SendDialogItemMessage(gEditor.dialog, static_cast<std::uint32_t>(item), message, w, l);
}

// The ruler's axis in its client pixels.
struct Axis {
    std::int32_t start, end;
};
Axis RulerAxis(sys::WindowHandle ruler) {
    const sys::Rect r = sys::GetClientRect(ruler);
    return gEditor.state.isDash ? Axis{r.left + kRulerInset, r.right - kRulerInset}
                                : Axis{r.top + kRulerInset, r.bottom - kRulerInset};
}
std::int32_t ToPixel(const Axis& a, Fixed position) {
    return static_cast<std::int32_t>((std::int64_t{position} * (a.end - a.start) + 0x8000) >> 16) + a.start;
}
Fixed ToPosition(const Axis& a, std::int32_t pixel) {
    if (a.end <= a.start) return 0;
    return static_cast<Fixed>(std::clamp<std::int64_t>((std::int64_t{pixel - a.start} << 16) / (a.end - a.start), 0, kWhole));
}

void RedrawRuler() {
    if (const sys::WindowHandle w = sys::GetDialogItem(gEditor.dialog, kRulerItem)) sys::InvalidateWindowRect(w, nullptr, true);
    if (const sys::WindowHandle w = sys::GetDialogItem(gEditor.dialog, kPreviewItem)) sys::InvalidateWindowRect(w, nullptr, true);
}

// A ruler position as the Position field and the scale show it: a
// percentage with one decimal, or for an absolute dash the length at that
// point in the horizontal unit.
std::string PositionText(Fixed position, std::int16_t lengthDecimals) {
    char text[kMeasurementTextSize];
    if (!Absolute(gEditor.state)) return MeasurementToText(kUnitPercent, position, text);
    const auto length = static_cast<Fixed>(std::int64_t{position} * gEditor.state.record.patternLength / kWhole);
    return MeasurementToText(static_cast<std::int16_t>(kUnitDocumentHorizontal + lengthDecimals), length, text);
}

void ShowPosition(Fixed position) {
    sys::SetDialogItemText(gEditor.dialog, kPositionField, PositionText(position, 0).c_str());
}

void FillBrush(sys::DeviceContext dc, const sys::DrawRect& r, sys::DrawObject brush) {
    if (r.right > r.left && r.bottom > r.top) sys::FillRectWithBrush(dc, r, brush);
}

void PaintRuler(sys::WindowHandle w) {
    sys::PaintInfo paint;
    const auto dc = static_cast<sys::DeviceContext>(sys::BeginPaint(w, &paint));
    const sys::Rect c = sys::GetClientRect(w);
    const bool dash = gEditor.state.isDash;
    const Axis a = RulerAxis(w);
    const sys::DrawObject face = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorButtonFace));
    const sys::DrawObject black = sys::GetStockDrawingObject(sys::kStockBlackBrush);
    sys::FillRectWithBrush(dc, sys::DrawRect{c.left, c.top, c.right, c.bottom},
                           sys::GetStockDrawingObject(sys::kStockWhiteBrush));
    // The scale: a tick every 5 % (dashes) or 10 % (stripes), long ones every 25 % or 50 %.
    const int intervals = dash ? 20 : 10, longEvery = dash ? 5 : 5;
    sys::SelectDrawingObject(dc, sys::GetStockDrawingObject(sys::kStockDefaultGuiFont));
    sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
    sys::SetTextColor(dc, sys::GetSystemColor(sys::kColorWindowText));
    for (int i = 0; i <= intervals; ++i) {
        const std::int32_t at = a.start + (a.end - a.start) * i / intervals;
        const bool labelled = i % longEvery == 0;
        const int length = labelled ? (dash ? 20 : 7) : 3;
        if (dash) FillBrush(dc, {at, c.top + 2, at + 1, c.top + 2 + length}, black);
        else FillBrush(dc, {c.left + 2, at, c.left + 2 + length, at + 1}, black);
        if (!labelled) continue;
        // Labels beside the long ticks; the last one ends at its tick.
        const std::string label = dash ? PositionText(kWhole * i / intervals, DecimalsModifier(2))
                                       : MeasurementToText(kUnitPercent, kWhole * i / intervals, nullptr);
        sys::DrawSize size{};
        sys::GetTextExtentOf(dc, label.c_str(), static_cast<int>(label.size()), &size);
        if (dash) {
            const std::int32_t x = i == intervals ? at - 2 - size.cx : at + 3;
            sys::DrawTextOut(dc, x, c.top + 3, label.c_str(), static_cast<int>(label.size()));
        } else {
            const std::int32_t y = std::clamp<std::int32_t>(at - size.cy / 2, c.top, c.bottom - size.cy);
            sys::DrawTextOut(dc, c.left + 11, y, label.c_str(), static_cast<int>(label.size()));
        }
    }
    // The bands: from the start to each marker, ink and gap by turns.
    std::int32_t from = a.start;
    bool ink = true;
    const auto band = [&](std::int32_t to) {
        const sys::DrawRect r = dash ? sys::DrawRect{from, c.top + 35, to, c.bottom - 5}
                                     : sys::DrawRect{c.left + 50, from, c.right - 5, to};
        FillBrush(dc, r, ink ? black : face);
        from = to;
        ink = !ink;
    };
    for (const RulerMarker& m : gEditor.state.markers)
        if (m.onRuler) band(ToPixel(a, m.position));
    band(a.end);
    // The markers: the marker bitmap centred on each marker point, its
    // white letting the ruler show through.
    if (const sys::DrawObject bitmap = LoadBitmapFromResource(dash ? kDashMarkerBitmap : kStripeMarkerBitmap)) {
        sys::BitmapInfo info;
        sys::GetBitmapInfo(bitmap, &info);
        const sys::DeviceContext memory = sys::NewMemoryContext(dc);
        const sys::DrawObject old = sys::SelectDrawingObject(memory, bitmap);
        for (const RulerMarker& m : gEditor.state.markers) {
            if (!m.onRuler) continue;
            const std::int32_t p = ToPixel(a, m.position);
            const std::int32_t h = dash ? p : c.left + 40, v = dash ? c.top + 25 : p;
            sys::TransferBlock(dc, h - info.width / 2, v - info.height / 2, info.width, info.height, memory, 0, 0,
                               sys::kRopSourceAnd);
        }
        sys::SelectDrawingObject(memory, old);
        sys::DeleteContext(memory);
        sys::DeleteDrawingObject(bitmap);
    }
    sys::DeleteDrawingObject(face);
    const sys::DrawObject edge = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorButtonShadow));
    sys::FrameRectWithBrush(dc, sys::DrawRect{c.left, c.top, c.right, c.bottom}, edge);
    sys::DeleteDrawingObject(edge);
    sys::EndPaint(w, paint);
}

void RefuseMoreSegments() {
    ShowErrorAlert(kMessageAlert, kIconCaution, GetIndexedString(kAlertTexts, kNoMoreSegments).c_str(), 0);
}

// Where a point of the ruler lies across it: on the markers' side, in the bands.
bool OnMarkerSide(const sys::Rect& c, const sys::Point& p) {
    return gEditor.state.isDash ? p.y - c.top <= kDashMarkerSide : p.x - c.left <= kStripeMarkerSide;
}
bool InBandArea(const sys::Rect& c, const sys::Point& p) {
    return gEditor.state.isDash ? p.y >= c.top + kDashBandStart : p.x >= c.left + kStripeBandStart;
}

std::int32_t MarkerUnder(const Axis& a, std::int32_t along) {
    const auto& m = gEditor.state.markers;
    for (std::size_t i = 0; i < m.size(); ++i)
        if (m[i].onRuler && std::abs(ToPixel(a, m[i].position) - along) <= kHitDistance) return static_cast<std::int32_t>(i);
    return -1;
}

sys::LResult RulerControlProc(sys::WindowHandle w, std::uint32_t message, sys::WParam wp, sys::LParam lp) {
    const sys::Point p{static_cast<std::int16_t>(sys::LowWord(static_cast<std::uint64_t>(lp))),
                       static_cast<std::int16_t>(sys::HighWord(static_cast<std::uint64_t>(lp)))};
    const Axis a = RulerAxis(w);
    const sys::Rect c = sys::GetClientRect(w);
    const std::int32_t along = gEditor.state.isDash ? p.x : p.y;
    switch (message) {
        case sys::kMessagePaint: PaintRuler(w); return 0;
        case sys::kMessageSetCursor:
            ShowRulerCursor(gEditor.shown);
            return 1;
        case sys::kMessageLeftButtonDown: {
            DashEditState& s = gEditor.state;
            if (sys::GetKeyState(kVirtualAlt) & 0x8000) {
                ClearRulerMarkers(&s);
                sys::SetDialogItemText(gEditor.dialog, kPositionField, "");
                RedrawRuler();
                return 0;
            }
            const Fixed position = ToPosition(a, along);
            std::int32_t hit = OnMarkerSide(c, p) ? MarkerUnder(a, along) : -1;
            s.segmentDrag = false;
            if (hit < 0 && InBandArea(c, p)) {
                if (const std::int32_t segment = InkSegmentAt(s, position); segment >= 0) {
                    hit = StartSegmentDrag(&s, segment, position);
                    if (hit < 0) {
                        RefuseMoreSegments();
                        return 0;
                    }
                }
            }
            if (hit < 0) hit = InsertRulerMarker(&s, position);
            if (hit < 0) {
                RefuseMoreSegments();
                return 0;
            }
            s.dragIndex = hit;
            gEditor.dragging = true;
            sys::SetCaptureWindow(w);
            ShowPosition(s.markers[static_cast<std::size_t>(hit)].position);
            RedrawRuler();
            return 0;
        }
        case sys::kMessageMouseMove: {
            DashEditState& s = gEditor.state;
            if (!gEditor.dragging) {
                // Over a marker, over an ink part of the bands, or elsewhere.
                const Fixed position = ToPosition(a, along);
                ShowRulerCursor(OnMarkerSide(c, p) && MarkerUnder(a, along) >= 0 ? gEditor.markerCursor
                                : InBandArea(c, p) && InkSegmentAt(s, position) >= 0 ? gEditor.segmentCursor
                                                                                      : 0);
                return 0;
            }
            const bool inside = p.x >= c.left && p.x < c.right && p.y >= c.top && p.y < c.bottom;
            std::int32_t at = along;
            if (at < a.start && at >= a.start - kSnapDistance) at = a.start;
            if (at > a.end && at <= a.end + kSnapDistance) at = a.end;
            if (s.segmentDrag) {
                DragRulerSegment(&s, ToPosition(a, at), inside);
            } else {
                s.dragIndex = DragRulerMarker(&s, s.dragIndex, ToPosition(a, at), inside);
            }
            if (inside) ShowPosition(s.markers[static_cast<std::size_t>(s.dragIndex)].position);
            ShowRulerCursor(inside ? (s.segmentDrag ? gEditor.segmentCursor : gEditor.markerCursor) : gEditor.removalCursor);
            RedrawRuler();
            return 0;
        }
        case sys::kMessageLeftButtonUp:
            if (!gEditor.dragging) return 0;
            gEditor.dragging = false;
            sys::ReleaseCaptureWindow();
            ReleaseRulerMarkers(&gEditor.state);
            RedrawRuler();
            return 0;
        default: return sys::DefaultWindowProcedure(w, message, wp, lp);
    }
}

sys::LResult PreviewControlProc(sys::WindowHandle w, std::uint32_t message, sys::WParam wp, sys::LParam lp) {
    if (message != sys::kMessagePaint) return sys::DefaultWindowProcedure(w, message, wp, lp);
    sys::PaintInfo paint;
    const auto dc = static_cast<sys::DeviceContext>(sys::BeginPaint(w, &paint));
    const sys::Rect c = sys::GetClientRect(w);
    const sys::DrawObject edge = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorButtonShadow));
    sys::FrameRectWithBrush(dc, sys::DrawRect{c.left, c.top, c.right, c.bottom}, edge);
    sys::DeleteDrawingObject(edge);
    if (!gEditor.state.previewInvalid) {
        DashStyleRecord shown = gEditor.state.record;
        MakeDashStyleDrawable(&shown);
        DrawDashStyleSample(dc, sys::DrawRect{c.left + 2, c.top + 2, c.right - 2, c.bottom - 2}, shown,
                            gEditor.state.previewWidth);
    }
    sys::EndPaint(w, paint);
    return 0;
}

void RegisterEditorControls() {
    using Procedure = sys::LResult (*)(sys::WindowHandle, std::uint32_t, sys::WParam, sys::LParam);
    const std::pair<const char*, Procedure> classes[] = {{kRulerClass, &RulerControlProc}, {kPreviewClass, &PreviewControlProc}};
    for (const auto& [name, procedure] : classes) {
        sys::WindowClass existing;
        if (sys::GetWindowClassInfo(name, &existing)) continue;
        sys::WindowClass c;
        c.name = name;
        c.procedure = procedure;
        c.background = sys::ClassBackground::System(sys::kColorWindow);
        sys::RegisterWindowClass(c);
    }
}

void FillWords(std::int32_t item, std::int16_t first, int count) {
    for (int i = 0; i < count; ++i)
        Send(item, sys::kComboAddString, 0,
             reinterpret_cast<sys::LParam>(GetIndexedString(kWordsList, static_cast<std::int16_t>(first + i)).c_str()));
}

// The corner join and end cap pop-ups: three rows, each with its word of
// the description (for the keyboard) and the picture its menu entry names.
void FillPicturePopup(std::int32_t item, std::int16_t menuId, std::int16_t firstWord) {
    const sys::MenuHandle menu = LoadMenuResource(menuId);
    const sys::MenuHandle entries = menu ? sys::GetSubMenu(menu, 0) : 0;
    const int count = entries ? sys::GetMenuItemCount(entries) : 0;
    for (int i = 0; i < 3; ++i) {
        const std::string word = GetIndexedString(kWordsList, static_cast<std::int16_t>(firstWord + i));
        const auto row = Send(item, sys::kComboAddString, 0, reinterpret_cast<sys::LParam>(word.c_str()));
        const std::string picture =
            i < count ? sys::GetMenuString(entries, static_cast<std::uint32_t>(i), sys::kMenuByPosition) : std::string();
        Send(item, sys::kComboSetItemData, static_cast<sys::WParam>(row),
             static_cast<sys::LParam>(std::strtol(picture.c_str(), nullptr, 10)));
    }
    if (menu) sys::DestroyMenu(menu);
}

// A row of a picture pop-up: its picture centred (its white letting the
// row's background show), or its text when the picture is missing.
void DrawPicturePopupRow(const sys::DrawItemRecord& d) {
    const bool selected = (d.itemState & sys::kOwnerDrawStateSelected) != 0;
    const sys::DrawRect cell{d.rect.left, d.rect.top, d.rect.right, d.rect.bottom};
    const sys::DrawObject background =
        sys::NewSolidBrush(sys::GetSystemColor(selected ? sys::kColorHighlight : sys::kColorWindow));
    sys::FillRectWithBrush(d.dc, cell, background);
    sys::DeleteDrawingObject(background);
    if (d.itemId == static_cast<std::uint32_t>(-1)) return;
    const auto picture = static_cast<std::int16_t>(d.itemData);
    if (const sys::DrawObject bitmap = picture > 0 ? LoadBitmapFromResource(picture) : 0) {
        sys::BitmapInfo info;
        sys::GetBitmapInfo(bitmap, &info);
        const sys::DeviceContext memory = sys::NewMemoryContext(d.dc);
        const sys::DrawObject old = sys::SelectDrawingObject(memory, bitmap);
        const std::int32_t x = cell.left + 4, y = cell.top + (cell.bottom - cell.top - info.height) / 2;
        sys::TransferBlock(d.dc, x, y, info.width, info.height, memory, 0, 0, sys::kRopSourceAnd);
        sys::SelectDrawingObject(memory, old);
        sys::DeleteContext(memory);
        sys::DeleteDrawingObject(bitmap);
    } else {
        char text[64] = {};
        sys::SendWindowMessage(d.item, sys::kComboGetListText, d.itemId, reinterpret_cast<sys::LParam>(text));
        sys::SetBackgroundMode(d.dc, sys::kBackgroundTransparent);
        sys::SetTextColor(d.dc, sys::GetSystemColor(selected ? sys::kColorHighlightText : sys::kColorWindowText));
        sys::DrawTextOut(d.dc, cell.left + 2, cell.top + 1, text, static_cast<int>(std::strlen(text)));
    }
    if (d.itemState & sys::kOwnerDrawStateFocus) {
        const sys::DrawObject frame = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorWindowText));
        sys::FrameRectWithBrush(d.dc, cell, frame);
        sys::DeleteDrawingObject(frame);
    }
}

void ShowRepeat() {
    const Fixed length = gEditor.state.isDash ? gEditor.state.record.patternLength : 5 * kWhole;
    const std::string text = gEditor.state.record.proportional ? FormatMeasurement(kCodeNumber, length)
                                                               : FormatMeasurement(kCodeHorizontal, length);
    sys::SetDialogItemText(gEditor.dialog, kRepeatField, text.c_str());
}

// The preview's width from the slider, shown in its label.
void TakePreviewWidth() {
    const auto points = static_cast<std::int32_t>(
        std::clamp<sys::LResult>(Send(kWidthSlider, sys::kTrackGetPos), kLeastPreviewWidth, kMostPreviewWidth));
    gEditor.state.previewWidth = points * kWhole;
    sys::SetDialogItemText(gEditor.dialog, kWidthLabel, FormatMeasurement(kCodeHorizontal, points * kWhole).c_str());
    if (const sys::WindowHandle w = sys::GetDialogItem(gEditor.dialog, kPreviewItem)) sys::InvalidateWindowRect(w, nullptr, true);
}

// The entry of the units menu (as the preferences offer them) that names
// the horizontal measurement unit.
std::string HorizontalUnitName() {
    constexpr std::int16_t kUnitsMenu = 20;
    constexpr std::int16_t kUnitOfRow[] = {kUnitInches, kUnitDecimalInches, kUnitPicas,   kUnitPoints,
                                           kUnitMillimetres, kUnitCentimetres, kUnitCiceros, kUnitAgates};
    const std::int16_t unit = GetMeasurementSettings().horizontalUnit;
    int row = 0;
    for (int i = 0; i < static_cast<int>(std::size(kUnitOfRow)); ++i)
        if (kUnitOfRow[i] == unit) row = i;
    std::string name;
    if (const sys::MenuHandle menu = LoadMenuResource(kUnitsMenu)) {
        const sys::MenuHandle entries = sys::GetSubMenu(menu, 0);
        name = sys::GetMenuString(entries ? entries : menu, static_cast<std::uint32_t>(row), sys::kMenuByPosition);
        sys::DestroyMenu(menu);
    }
    return name;
}

void OpenEditor(sys::WindowHandle dialog) {
    gEditor.dialog = dialog;
    Send(kWidthSlider, sys::kTrackSetRange, 0,
         static_cast<sys::LParam>(sys::MakeLong(kLeastPreviewWidth, kMostPreviewWidth)));
    Send(kWidthSlider, sys::kTrackSetPos, 1, kFirstPreviewWidth);
    TakePreviewWidth();
    DashStyleRecord& r = gEditor.state.record;
    Send(kNameField, sys::kEditLimitText, 63);
    sys::SetDialogItemText(dialog, kNameField, gEditor.oldName.c_str());
    FillPicturePopup(kMiterPopup, kMiterMenu, kWordFirstMiter);
    Send(kMiterPopup, sys::kComboSetCurSel, std::min<std::uint16_t>(r.miterStyle, 2));
    FillPicturePopup(kEndcapPopup, kEndcapMenu, kWordFirstEndcap);
    Send(kEndcapPopup, sys::kComboSetCurSel, std::min<std::uint16_t>(r.endcapStyle, 2));
    Send(kUnitPopup, sys::kComboAddString, 0, reinterpret_cast<sys::LParam>(GetIndexedString(500, kTimesWidth).c_str()));
    const std::string unit = HorizontalUnitName();
    Send(kUnitPopup, sys::kComboAddString, 0, reinterpret_cast<sys::LParam>(unit.c_str()));
    Send(kUnitPopup, sys::kComboSetCurSel, r.proportional ? 0 : 1);
    Send(kStretchBox, sys::kButtonSetCheck, r.stretchToCorners ? 1 : 0);
    for (std::int32_t item : kDashOnlyItems)
        if (const sys::WindowHandle w = sys::GetDialogItem(dialog, static_cast<std::uint32_t>(item)))
            sys::ShowWindow(w, gEditor.state.isDash ? sys::kShowNormal : sys::kShowHide);
    ShowRepeat();
    sys::EnableWindow(sys::GetDialogItem(dialog, kAddButton), false);
    PlaceDialogAsRemembered(dialog, gEditor.templateId);
}

// The typed position as a marker position, -1 when it does not read.
Fixed TypedPosition() {
    Fixed value = 0;
    std::string text = sys::GetDialogItemText(gEditor.dialog, kPositionField);
    const bool absolute = Absolute(gEditor.state);
    if (!absolute && !text.empty() && text.back() == '%') text.pop_back();
    ClearPendingError();
    if (absolute ? ParseValueInRange(text.c_str(), 0, gEditor.state.record.patternLength, kUnitDocumentHorizontal, 0, 0, 0, &value)
                 : ParseValueInRange(text.c_str(), 0, 100 * kWhole, kUnitNumber, 0, 0, 0, &value)) {
        ClearPendingError();
        return -1;
    }
    if (absolute) return gEditor.state.record.patternLength > 0
                             ? static_cast<Fixed>(std::int64_t{value} * kWhole / gEditor.state.record.patternLength)
                             : -1;
    return value / 100;
}

// A change of "Repeats Every": a valid value different from the pattern
// length becomes it and the segments follow; an invalid one leaves the
// preview an empty frame until it is valid again.
void TakeRepeatField() {
    DashStyleRecord& r = gEditor.state.record;
    const sys::WindowHandle dialog = gEditor.dialog;
    Fixed value = 0;
    const std::string text = sys::GetDialogItemText(dialog, kRepeatField);
    ClearPendingError();
    const bool bad = r.proportional ? ParseValueInRange(text.c_str(), 0x1999, 50 * kWhole, kUnitNumber, 0, 0, 0, &value)
                                    : ParseValueInRange(text.c_str(), kWhole, 200 * kWhole, kUnitDocumentHorizontal, 0, 0,
                                                        0, &value);
    ClearPendingError();
    gEditor.state.previewInvalid = bad;
    if (!bad && value != r.patternLength) {
        r.patternLength = value;
        RulerToSegments(&gEditor.state);
        // Position reads in the new length: emptied, Add off.
        sys::SetDialogItemText(dialog, kPositionField, "");
        sys::EnableWindow(sys::GetDialogItem(dialog, kAddButton), false);
    }
    RedrawRuler();
}

// The number typed so far in "Repeats Every", without its unit.
std::string TypedRepeatNumber() {
    const std::string text = sys::GetDialogItemText(gEditor.dialog, kRepeatField);
    std::size_t from = 0;
    while (from < text.size() && text[from] == ' ') ++from;
    std::size_t to = from;
    while (to < text.size() && (std::isdigit(static_cast<unsigned char>(text[to])) || text[to] == '.' || text[to] == ','))
        ++to;
    return text.substr(from, to - from);
}

bool AcceptEditor() {
    // A "Repeats Every" out of its range shows the field's range message,
    // the focus on the field; the dialog stays.
    if (gEditor.state.isDash) {
        const std::string text = sys::GetDialogItemText(gEditor.dialog, kRepeatField);
        const bool proportional = gEditor.state.record.proportional != 0;
        ClearPendingError();
        Fixed value = 0;
        const bool bad =
            proportional ? ParseValueInRange(text.c_str(), 0x1999, 50 * kWhole, kUnitNumber, 0, kMessageNumberRange,
                                             kRepeatField, &value)
                         : ParseValueInRange(text.c_str(), kWhole, 200 * kWhole, kUnitDocumentHorizontal, 0,
                                             kMessageValueRange, kRepeatField, &value);
        if (bad) {
            AlertPendingError();
            const sys::WindowHandle field = sys::GetDialogItem(gEditor.dialog, kRepeatField);
            sys::MoveDialogFocus(gEditor.dialog, field);
            sys::SendWindowMessage(field, sys::kEditSetSel, 0, -1);
            return false;
        }
    }
    const std::string name = sys::GetDialogItemText(gEditor.dialog, kNameField);
    DashStyleRecord out{};
    const std::int16_t error = AcceptEditedDashStyle(gEditor.state, name.c_str(), gEditor.oldName.c_str(), gEditor.list, &out);
    if (error) {
        if (error == kMessageStyleNameTaken) {
            const std::string kind = GetIndexedString(500, kNameKind);
            SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(kind.c_str()), 0, 0);
        }
        AlertErrorCode(error);
        sys::MoveDialogFocus(gEditor.dialog, sys::GetDialogItem(gEditor.dialog, kNameField));
        return false;
    }
    *gEditor.result = out;
    return true;
}

}  // namespace

intptr_t EditDashDialog(sys::WindowHandle dialog, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    switch (message) {
        case sys::kMessageInitDialog: OpenEditor(dialog); return 1;
        case sys::kMessageMeasureItem: {
            auto* m = static_cast<sys::MeasureItemRecord*>(reinterpret_cast<void*>(lParam));
            if (m->controlId != kMiterPopup && m->controlId != kEndcapPopup) return 0;
            m->itemHeight = kPicturePopupRowHeight;
            return 1;
        }
        case sys::kMessageDrawItem: {
            const auto* d = static_cast<const sys::DrawItemRecord*>(reinterpret_cast<void*>(lParam));
            if (d->controlId != kMiterPopup && d->controlId != kEndcapPopup) return 0;
            DrawPicturePopupRow(*d);
            return 1;
        }
        case sys::kMessageHScroll:
            if (static_cast<sys::WindowHandle>(lParam) == sys::GetDialogItem(dialog, kWidthSlider)) TakePreviewWidth();
            return 1;
        case sys::kMessageCommand: {
            const std::int32_t id = sys::LowWord(wParam);
            const std::uint32_t note = sys::HighWord(wParam);
            DashStyleRecord& r = gEditor.state.record;
            switch (id) {
                case kMiterPopup:
                    if (note == sys::kComboSelChange) r.miterStyle = static_cast<std::uint16_t>(Send(kMiterPopup, sys::kComboGetCurSel));
                    return 1;
                case kEndcapPopup:
                    if (note == sys::kComboSelChange) {
                        r.endcapStyle = static_cast<std::uint16_t>(Send(kEndcapPopup, sys::kComboGetCurSel));
                        RedrawRuler();
                    }
                    return 1;
                case kUnitPopup:
                    if (note == sys::kComboSelChange) {
                        r.proportional = Send(kUnitPopup, sys::kComboGetCurSel) == 0 ? 1 : 0;
                        // The number typed is kept and read in the new unit:
                        // 5 times the width becomes 5 of the measurement unit.
                        const std::string number = TypedRepeatNumber();
                        if (number.empty()) ShowRepeat();
                        else sys::SetDialogItemText(dialog, kRepeatField, number.c_str());
                        TakeRepeatField();
                        sys::SetDialogItemText(dialog, kPositionField, "");
                        sys::EnableWindow(sys::GetDialogItem(dialog, kAddButton), false);
                        RulerToSegments(&gEditor.state);
                        RedrawRuler();
                    }
                    return 1;
                case kStretchBox:
                    r.stretchToCorners = Send(kStretchBox, sys::kButtonGetCheck) ? 1 : 0;
                    return 1;
                case kRepeatField:
                    if (note == sys::kEditChange) TakeRepeatField();
                    return 1;
                case kPositionField:
                    if (note == sys::kEditChange) {
                        const Fixed at = TypedPosition();
                        const bool taken = std::any_of(gEditor.state.markers.begin(), gEditor.state.markers.end(),
                                                       [&](const RulerMarker& m) { return m.position == at; });
                        sys::EnableWindow(sys::GetDialogItem(dialog, kAddButton), at >= 0 && !taken);
                    }
                    return 1;
                case kAddButton: {
                    const Fixed at = TypedPosition();
                    if (at < 0) return 1;
                    DashEditState trial = gEditor.state;
                    auto& m = trial.markers;
                    std::size_t place = 0;
                    while (place < m.size() && m[place].position < at) ++place;
                    m.insert(m.begin() + static_cast<std::ptrdiff_t>(place), RulerMarker{true, at});
                    if (CountRulerSegments(trial) > SegmentLimit(trial)) {
                        RefuseMoreSegments();
                        return 1;
                    }
                    gEditor.state = trial;
                    RulerToSegments(&gEditor.state);
                    ShowPosition(at);
                    sys::EnableWindow(sys::GetDialogItem(dialog, kAddButton), false);
                    RedrawRuler();
                    return 1;
                }
                case sys::kIdOk:
                    if (AcceptEditor()) {
                        RememberDialogPlace(dialog, gEditor.templateId);
                        sys::EndDialog(dialog, sys::kIdOk);
                    }
                    return 1;
                case sys::kIdCancel:
                    RememberDialogPlace(dialog, gEditor.templateId);
                    sys::EndDialog(dialog, sys::kIdCancel);
                    return 1;
                default: return 0;
            }
        }
        default: return 0;
    }
}

bool RunEditDashDialog(DashStyleRecord* record, Handle list) {
    if (!record) return false;
    RegisterEditorControls();
    gEditor = Editor{};
    gEditor.result = record;
    gEditor.list = list;
    gEditor.oldName = std::string(record->name, strnlen(record->name, sizeof record->name - 1));
    DashStyleRecord start = *record;
    if (start.id == 0xFFFE) {
        // A fresh style.
        start.proportional = 1;
        start.miterStyle = start.endcapStyle = 0;
        start.stretchToCorners = 0;
        start.patternLength = 5 * kWhole;
    } else if (start.kind == kStripeKind) {
        start.proportional = 0;
        start.stretchToCorners = 0;
        start.patternLength = kWhole;
    }
    LoadRulerFromStyle(&gEditor.state, start);
    gEditor.state.record = start;
    gEditor.templateId = start.kind == kStripeKind ? kEditStripeTemplate : kEditDashTemplate;
    LoadRulerCursors();
    const intptr_t answer = RunModalDialog(0, 0, EditDashDialog, gEditor.templateId, 0);
    FreeRulerCursors();
    gEditor.dialog = 0;
    return answer == sys::kIdOk;
}

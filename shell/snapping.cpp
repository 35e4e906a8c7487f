#include "shell/snapping.h"

#include <cstdlib>
#include <cstring>

#include "geometry/items/item_caches.h"
#include "geometry/items/view_scale.h"
#include "model/document.h"
#include "model/item.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "platform/startup.h"
#include "shell/document_window.h"
#include "shell/message_loop.h"
#include "shell/mouse_location.h"
#include "shell/view_state.h"
#include "system/window/window.h"

namespace {

ShortPoint gLastTarget{kNoCursorTarget, kNoCursorTarget};

constexpr Fixed kFarAway = 32767 * kFixedOne;

// The nearest candidate of one axis: its distance and the reference
// coordinate that puts the edge on it.
struct AxisSnap {
    bool asked;
    Fixed reference;  // the reference edge's coordinate
    Fixed extent;     // 0: the reference edge alone
    Fixed nearest = kFarAway;
    Fixed snapped = 0;

    void Offer(Fixed candidate) {
        if (!asked) return;
        if (extent != 0) Compare(candidate, reference + extent);
        Compare(candidate, reference);
    }
    void Compare(Fixed candidate, Fixed edge) {
        const Fixed distance = std::abs(candidate - edge);
        if (distance < nearest) {
            nearest = distance;
            snapped = candidate - (edge - reference);
        }
    }
};

// The guides of a list: vertical ones give horizontal positions; each
// shows (and snaps) from its view-scale threshold up.
void OfferGuides(Handle guides, Fixed scale, AxisSnap* h, AxisSnap* v) {
    if (guides == kNoHandle) return;
    const std::int32_t size = GetHandleSize(guides);
    if (size < static_cast<std::int32_t>(sizeof(GuideListHeader))) return;
    const auto* bytes = DerefHandleAs<std::uint8_t>(guides);
    GuideListHeader header;
    std::memcpy(&header, bytes, sizeof header);
    const std::int32_t count = static_cast<std::int32_t>(header.verticalCount) + header.horizontalCount;
    if (header.verticalCount < 0 || header.horizontalCount < 0 ||
        static_cast<std::int32_t>(sizeof header) + count * static_cast<std::int32_t>(sizeof(GuideEntry)) > size)
        return;
    for (std::int32_t i = 0; i < count; i++) {
        GuideEntry entry;
        std::memcpy(&entry, bytes + sizeof header + i * sizeof(GuideEntry), sizeof entry);
        const Fixed threshold = static_cast<Fixed>(entry.viewWords[1]);
        if (threshold > scale) continue;
        if (i < header.verticalCount)
            h->Offer(entry.position);
        else
            v->Offer(entry.position);
    }
}

// The baseline grid lines about each edge of the vertical extent.
void OfferBaselineGrid(const DocumentSettings& s, AxisSnap* v) {
    const Fixed increment = s.baselineGridIncrement;
    if (!v->asked || increment <= 0 || !(s.displayFlags & kViewBaselineGrid)) return;
    const Fixed origin = ((s.spreadHeight - s.pageSize[1] + kFixedHalf) >> 1) - kFixedHalf + s.baselineGridStart;
    auto around = [&](Fixed coordinate) {
        if (coordinate < origin) return;
        const std::int64_t k = (static_cast<std::int64_t>(coordinate) - origin) / increment;
        v->Compare(static_cast<Fixed>(origin + k * increment), coordinate);
        v->Compare(static_cast<Fixed>(origin + (k + 1) * increment), coordinate);
    };
    if (v->extent != 0) around(v->reference + v->extent);
    around(v->reference);
}

bool RectsMeet(const FixedRect& a, const FixedRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

void OfferPage(SpreadRecord* spread, std::int32_t index, std::uint16_t spreadIndex, Fixed scale, AxisSnap* h,
               AxisSnap* v) {
    PageEntry* page = GetPageEntry(spread, index);
    if (!page) return;
    PageLocation location{spreadIndex, static_cast<std::uint16_t>(PageColumn(page->rect.left)),
                          static_cast<std::uint16_t>(index), 0, 0};
    FixedRect margins;
    GetPageMarginRect(spread, &margins, location);
    OffsetFixedRect(margins, kFixedOne, kFixedOne);
    v->Offer(margins.top);
    v->Offer(margins.bottom);
    h->Offer(margins.left);
    h->Offer(margins.right);
    if (page->columns > 1) {
        const std::int32_t columns = page->columns;
        const Fixed width = static_cast<Fixed>(
            (static_cast<std::int64_t>(margins.right) - margins.left - (columns - 1) * static_cast<std::int64_t>(page->gutter)) /
            columns);
        for (std::int32_t j = 1; j < columns; j++) {
            const Fixed edge = margins.left + j * width + (j - 1) * page->gutter;
            h->Offer(edge);
            h->Offer(edge + page->gutter);
        }
    }
    OfferGuides(page->guides, scale, h, v);
}

ShortPoint ScreenOfCorner(FixedPoint corner, Fixed dv, Fixed dh) {
    const FixedPoint view = ScalePointToView(corner.v - dv, corner.h - dh);
    ShortPoint p{static_cast<std::int16_t>(FixedRoundToInt(view.h)), static_cast<std::int16_t>(FixedRoundToInt(view.v))};
    PortPointToScreen(&p);
    return p;
}

}  // namespace

std::uint16_t SnapToGuides(ShortPoint screen, bool snapH, bool snapV, Fixed dv, Fixed dh, Fixed height, Fixed width,
                           FixedPoint* out, PageLocation* given) {
    if (!CurrentDocument || !out) return 0;
    // Where nothing snaps the corner is where the mouse puts it in the
    // caller's origin.
    {
        ShortPoint port = screen;
        ScreenPointToPort(&port);
        const FixedPoint mouse = ScalePointFromView(IntToFixed(port.v), IntToFixed(port.h));
        *out = {mouse.v + dv, mouse.h + dh};
    }
    ViewStateRecord callers;
    SaveViewState(&callers);
    const ShortPoint callersOrigin = SpreadOriginPair;
    PageLocation location{};
    if (!given || given->spreadIndex == 0) {
        QueueEventRecord& event = GetCurrentEvent();
        const QueueEventRecord saved = event;
        event.h = screen.h;
        event.v = screen.v;
        LocatePageAtMouse(&location);
        event = saved;
    } else if (given->pageNumber < 2001 || given->spreadIndex > CountViewSpreads()) {
        LocatePage(&location, static_cast<std::int16_t>(given->pageNumber), false);
    } else {
        location = *given;
    }
    if (given) *given = location;
    if (location.spreadIndex == 0 || location.spreadIndex > CountViewSpreads()) return 0;
    SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
    if (!spread) return 0;
    // The snap works in the spread's coordinates; the caller's origin is
    // put back afterwards.
    struct Restore {
        const ViewStateRecord& state;
        ~Restore() { RestoreViewState(state); }
    } restore{callers};
    SetSpreadOrigin(static_cast<std::int16_t>(location.spreadIndex));
    // A drag on one spread snaps to nothing of another, whose coordinates
    // are not the drag's.
    const bool callerHasSpread = callersOrigin.h != 0 || callersOrigin.v != 0;
    if (callerHasSpread && (callersOrigin.h != SpreadOriginPair.h || callersOrigin.v != SpreadOriginPair.v)) return 0;
    ShortPoint port = screen;
    ScreenPointToPort(&port);
    const FixedPoint mouse = ScalePointFromView(IntToFixed(port.v), IntToFixed(port.h));
    const FixedPoint corner{mouse.v + dv, mouse.h + dh};
    *out = corner;
    const DocumentSettings& s = CurrentDocument->settings;
    const Fixed scale = s.viewScale;
    ShortRect view;
    ResetViewOrigin();
    GetDocViewRect(&view);
    SetSpreadOrigin(static_cast<std::int16_t>(location.spreadIndex));
    ShortPoint windowPoint = screen;
    {
        ResetViewOrigin();
        ScreenPointToPort(&windowPoint);
        SetSpreadOrigin(static_cast<std::int16_t>(location.spreadIndex));
    }
    if ((!snapH && !snapV) || !(s.displayFlags & kViewSnapToGuides) || (s.displayFlags & kViewThumbnails) ||
        !IsPointInShortRect(PackShortPoint(windowPoint.h, windowPoint.v), view) || scale <= 0)
        return 0;
    AxisSnap h{snapH, corner.h, width};
    AxisSnap v{snapV, corner.v, height};
    const Fixed pixel = FixedDivide(kFixedOne, scale);
    const FixedRect probe{corner.v - pixel, corner.h - pixel, corner.v + height + pixel, corner.h + width + pixel};
    OfferGuides(spread->spreadGuides, scale, &h, &v);
    const std::int32_t pages = CountSpreadPages(spread);
    for (std::int32_t i = 0; i < pages; i++) {
        const PageEntry* page = GetPageEntry(spread, i);
        if (page && RectsMeet(page->rect, probe)) OfferPage(spread, i, location.spreadIndex, scale, &h, &v);
    }
    OfferBaselineGrid(s, &v);
    const Fixed limit = FixedDivide(IntToFixed(s.snapDistance), scale);
    std::uint16_t bits = 0;
    if (snapH && h.nearest <= limit) {
        bits |= kSnappedHorizontally;
        out->h = h.snapped;
    }
    if (snapV && v.nearest <= limit) {
        bits |= kSnappedVertically;
        out->v = v.snapped;
    }
    return bits;
}

FixedPoint SnapMouseToGuides(std::uint16_t mask, QueueEventRecord* event, bool snapH, bool snapV, Fixed dv, Fixed dh,
                             Fixed height, Fixed width) {
    FixedPoint result{0, 0};
    if (!CurrentDocument) return result;
    ViewStateRecord state;
    SaveViewState(&state);
    const std::uint32_t packed = GetMouseScreenPoint();
    const ShortPoint mouse{static_cast<std::int16_t>(packed & 0xFFFF), static_cast<std::int16_t>(packed >> 16)};
    ShortPoint target{kNoCursorTarget, kNoCursorTarget};
    const DocumentSettings& s = CurrentDocument->settings;
    const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot);
    ShortRect view{};
    ResetViewOrigin();
    GetDocViewRect(&view);
    ShortPoint inWindow = mouse;
    ScreenPointToPort(&inWindow);
    if ((snapH || snapV) && (s.displayFlags & kViewSnapToGuides) && !(s.displayFlags & kViewThumbnails) &&
        IsPointInShortRect(PackShortPoint(inWindow.h, inWindow.v), view)) {
        FixedPoint corner{};
        PageLocation location{};
        const std::uint16_t bits = SnapToGuides(mouse, snapH, snapV, dv, dh, height, width, &corner, &location);
        result = corner;
        if (location.spreadIndex != 0) SetSpreadOrigin(static_cast<std::int16_t>(location.spreadIndex));
        const ShortPoint snapped = ScreenOfCorner(corner, dv, dh);
        ShortPoint check = snapped;
        ResetViewOrigin();
        ScreenPointToPort(&check);
        if (bits != 0 && sys::WindowFromPoint({snapped.h, snapped.v}) == window &&
            IsPointInShortRect(PackShortPoint(check.h, check.v), view)) {
            if (bits & kSnappedHorizontally) target.h = snapped.h;
            if (bits & kSnappedVertically) target.v = snapped.v;
        }
    }
    const bool hasAxis = target.h != kNoCursorTarget || target.v != kNoCursorTarget;
    if (hasAxis && (target.h != gLastTarget.h || target.v != gLastTarget.v)) {
        sys::SetCursorPosition({target.h != kNoCursorTarget ? target.h : mouse.h,
                                target.v != kNoCursorTarget ? target.v : mouse.v});
    }
    gLastTarget = target;
    RestoreViewState(state);
    if (event) {
        QueueEventRecord waiting{};
        if (mask != 0 && PollEventQueue(mask, &waiting)) WaitForEvent(mask, event);
        FixedPoint corner{};
        SnapToGuides({event->h, event->v}, snapH, snapV, dv, dh, height, width, &corner, &MousePageLocation);
        const ShortPoint snapped = ScreenOfCorner(corner, dv, dh);
        event->h = snapped.h;
        event->v = snapped.v;
        result = corner;
    }
    RestoreViewState(state);
    return result;
}

void SnapCursorToGuides(bool snap) { SnapMouseToGuides(0, nullptr, snap, snap, 0, 0, 0, 0); }

ShortPoint GetLastCursorTarget() { return gLastTarget; }
void ResetCursorTarget() { gLastTarget = {kNoCursorTarget, kNoCursorTarget}; }

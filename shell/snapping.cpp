#include "shell/snapping.h"

#include <cstdlib>
#include <cstring>

#include "geometry/items/view_scale.h"
#include "model/document.h"
#include "model/item.h"
#include "model/item_caches.h"
#include "model/preference_records.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "platform/startup.h"
#include "shell/document_window.h"
#include "shell/mouse_location.h"
#include "shell/rulers.h"
#include "system/window/window.h"
#include "ui/current_event.h"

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
    OfferBaselineGrid(CurrentDocument->settings, v);
}

// The tick of a ruler segment whose pixel the coordinate (spread points)
// falls on: the division at or before it and the next ticks from there.
// The tick's exact position in points goes to tick.
bool TickOnPixel(const RulerScale& ruler, Fixed zero, Fixed coordinate, Fixed viewScale, Fixed* tick) {
    if (ruler.division <= 0 || ruler.tickSpacing <= 0 || ruler.tickCount <= 0 || viewScale <= 0) return false;
    const std::int64_t z = FixedMultiply(zero, viewScale);
    const std::int64_t c = (static_cast<std::int64_t>(coordinate) * viewScale) >> 16;
    const std::int64_t d = ruler.division, spacing = ruler.tickSpacing;
    std::int64_t n = (c - z) / d;
    if (z + n * d > c) n--;
    const std::int64_t base = z + n * d;
    const std::int64_t first = (c - base) / spacing;
    const auto pixel = [](std::int64_t f) { return (f + 0x8000) >> 16; };
    for (std::int64_t k = first; k < first + 3; k++) {
        const std::int64_t t = base + (k / ruler.tickCount) * d + (k % ruler.tickCount) * spacing;
        if (pixel(t) != pixel(c)) continue;
        *tick = static_cast<Fixed>((t << 16) / viewScale);
        return true;
    }
    return false;
}

// The corner (spread points) moved onto the ruler ticks its pixels fall on.
FixedPoint SnapCornerToTicks(const PageLocation& location, FixedPoint corner) {
    if (location.spreadIndex == 0 || location.spreadIndex > CountViewSpreads()) return corner;
    const DocumentSettings& s = CurrentDocument->settings;
    const Fixed scale = s.viewScale;
    if (scale <= 0) return corner;
    const bool across = (s.displayFlags & kViewSpreadRulers) != 0;
    RulerScale ruler;
    ComputeRulerScale(kHorizontalRuler, scale, &ruler);
    const Fixed zeroH = across ? s.zeroPoint[1]
                               : s.pageOffset[0] + static_cast<Fixed>(location.column) * s.pageSize[0] + s.pageZeroPoint[1];
    Fixed tick;
    if (TickOnPixel(ruler, zeroH, corner.h, scale, &tick)) corner.h = tick;
    ComputeRulerScale(kVerticalRuler, scale, &ruler);
    const Fixed zeroV = across ? s.zeroPoint[0] : s.pageOffset[1] + s.pageZeroPoint[0];
    if (TickOnPixel(ruler, zeroV, corner.v, scale, &tick)) corner.v = tick;
    return corner;
}

bool RulerTicksSnap() {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    return AreRulersShown() && !(preferences && (preferences->flags30 & kPreferenceNoRulerTickSnap));
}

// Off the pages, the ruler segment is that of the first page reaching the
// point, or the one after the last page.
void TakeColumnAtPoint(SpreadRecord* spread, Fixed h, PageLocation* location) {
    const std::int32_t pages = CountSpreadPages(spread);
    std::int32_t column = 0;
    for (std::int32_t i = 0; i < pages; i++) {
        const PageEntry* page = GetPageEntry(spread, i);
        if (!page) continue;
        column = PageColumn(page->rect.left);
        if (page->rect.right >= h) {
            location->column = static_cast<std::uint16_t>(column);
            return;
        }
    }
    location->column = static_cast<std::uint16_t>(column + 1);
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
    FixedPoint corner{mouse.v + dv, mouse.h + dh};
    *out = corner;
    const DocumentSettings& s = CurrentDocument->settings;
    const Fixed scale = s.viewScale;
    if (scale > 0 && RulerTicksSnap()) {
        PageLocation segment = location;
        if (segment.pageNumber > 2000) TakeColumnAtPoint(spread, mouse.h, &segment);
        FixedPoint ticked = SnapCornerToTicks(segment, corner);
        if (height != 0 || width != 0) {
            // Either corner of the extent may fall on a tick.
            const FixedPoint far = SnapCornerToTicks(segment, {corner.v + height, corner.h + width});
            if (ticked.h == corner.h) ticked.h = far.h - width;
            if (ticked.v == corner.v) ticked.v = far.v - height;
        }
        corner = ticked;
        *out = corner;
    }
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
    } else {
        // Nothing to snap to: the point is where the mouse is.
        PageLocation location{};
        SnapToGuides(mouse, false, false, dv, dh, height, width, &result, &location);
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

FixedPoint SnapEventPointToGuides(QueueEventRecord* event, bool snapH, bool snapV, Fixed dv, Fixed dh, Fixed height,
                                  Fixed width) {
    FixedPoint corner{0, 0};
    if (!CurrentDocument || !event) return corner;
    ViewStateRecord state;
    SaveViewState(&state);
    // The corner comes back in the coordinates of the spread under the
    // point, which is where it goes back to the screen from.
    ResetViewOrigin();
    SnapToGuides({event->h, event->v}, snapH, snapV, dv, dh, height, width, &corner, &MousePageLocation);
    if (MousePageLocation.spreadIndex != 0 && MousePageLocation.spreadIndex <= CountViewSpreads())
        SetSpreadOrigin(static_cast<std::int16_t>(MousePageLocation.spreadIndex));
    const ShortPoint snapped = ScreenOfCorner(corner, dv, dh);
    event->h = snapped.h;
    event->v = snapped.v;
    RestoreViewState(state);
    return corner;
}

FixedPoint SnapToRulerTicks(const PageLocation& location, FixedPoint pixel, Fixed dh, Fixed dv) {
    if (!CurrentDocument) return pixel;
    const Fixed scale = CurrentDocument->settings.viewScale;
    const FixedPoint mouse = ScalePointFromView(pixel.v, pixel.h);
    const FixedPoint corner{mouse.v + dv, mouse.h + dh};
    const FixedPoint ticked = SnapCornerToTicks(location, corner);
    return {pixel.v + FixedMultiply(ticked.v - corner.v, scale), pixel.h + FixedMultiply(ticked.h - corner.h, scale)};
}

void SnapCursorToGuides(bool snap) { SnapMouseToGuides(0, nullptr, snap, snap, 0, 0, 0, 0); }

ShortPoint GetLastCursorTarget() { return gLastTarget; }
void ResetCursorTarget() { gLastTarget = {kNoCursorTarget, kNoCursorTarget}; }

void InstallSnapHooks() {
    SnapHooks hooks = GetSnapHooks();
    hooks.snapToGuides = SnapToGuides;
    hooks.snapMouseToGuides = SnapMouseToGuides;
    hooks.snapCursorToGuides = SnapCursorToGuides;
    SetSnapHooks(hooks);
}

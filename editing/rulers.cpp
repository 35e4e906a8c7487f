#include "editing/rulers.h"

#include "editing/measurements.h"
#include "editing/ruler_guides.h"
#include "editing/snap_hooks.h"
#include "editing/track_record.h"
#include "model/document.h"
#include "model/document_view_hooks.h"
#include "model/item_bounds.h"
#include "model/item_invalidation.h"
#include "model/measurements_requests.h"
#include "model/mouse_drag.h"
#include "model/mouse_hits.h"
#include "model/ruler_marks.h"
#include "model/spread.h"
#include "model/spread_layout.h"
#include "model/view_state.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "text/text_backdrop.h"
#include "ui/command_handlers.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"

namespace {

constexpr std::uint16_t kPenPatternXor = 10;
constexpr std::int16_t kLinesBoth = 3;

DocumentSettings& Settings() { return CurrentDocument->settings; }
bool SpreadCoordinates() { return (Settings().displayFlags & kViewSpreadRulers) != 0; }

std::int16_t RulerThickness() { return static_cast<std::int16_t>(sys::GetSystemMetric(sys::kMetricMenuHeight)); }

void SetXorGreyPen() {
    ResetPen();
    SetPenPattern(StandardPatternBits(StandardPattern::Grey));
    SetPenSize(1, 1);
    SetPenMode(kPenPatternXor);
}

bool Inside(std::int16_t h, std::int16_t v, const ShortRect& r) {
    return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

void RulerCommand(std::uint16_t command, CommandOutcome*) {
    if (!CurrentDocument || !UseCurrentDocumentPort()) return;
    if (command == kCommandToggleRulers) ToggleRulers();
    else ToggleGuideDisplay(command == kCommandToggleGuides ? 1 : 0);
}

}  // namespace

void RegisterRulerCommands() {
    RegisterCommandHandler(kCommandToggleGuides, kCommandToggleBaselineGrid, RulerCommand, false, true);
    RegisterCommandHandler(kCommandToggleRulers, kCommandToggleRulers, RulerCommand, false, true);
}

void ToggleRulers() {
    if (!CurrentDocument || !UseCurrentDocumentPort()) return;
    UpdateDocumentWindowNow();
    DrawRulerMouseMarks(kRulerMarksRemove, FixedPoint{0, 0});
    Settings().displayFlags ^= kViewRulersShown;
    const std::int16_t thickness = RulerThickness();
    const std::int16_t shift = (Settings().displayFlags & kViewRulersShown) ? thickness : static_cast<std::int16_t>(-thickness);
    ResetViewOrigin();
    ShortRect rect = CurrentPort()->portRect;
    rect.top = static_cast<std::int16_t>(rect.top + GetDocumentViewState(CurrentDocument).topInset);
    rect.right = static_cast<std::int16_t>(rect.right - sys::GetSystemMetric(sys::kMetricVScrollWidth));
    rect.bottom = static_cast<std::int16_t>(rect.bottom - sys::GetSystemMetric(sys::kMetricHScrollHeight));
    const sys::DrawObject update = sys::NewRectRegion(0, 0, 0, 0);
    ScrollPortRect(rect, shift, shift, update);
    InvalidatePortRegion(update);
    sys::DeleteDrawingObject(update);
    UpdateDocumentWindowNow();
    ViewUpdateScrollBars();
    MarkDocumentChangedNoPrompt();
}

void ToggleGuideDisplay(std::int16_t which) {
    if (!CurrentDocument) return;
    Settings().displayFlags ^= which ? kViewGuidesShown : kViewBaselineGrid;
    if (UseCurrentDocumentPort()) {
        ResetViewOrigin();
        ShortRect view;
        GetDocViewRect(&view);
        InvalidatePortRect(view);
    }
    ReleaseTextLineOffscreen();
    MarkDocumentChangedNoPrompt();
}

void PasteboardToPagePoint(Fixed* h, Fixed* v) {
    if (!CurrentDocument || !h || !v) return;
    *h -= Settings().pageOffset[0];
    *v -= Settings().pageOffset[1];
    const Fixed width = Settings().pageSize[0];
    if (width > 0) {
        while (*h >= width) *h -= width;
    }
}

void SetRulerZeroPoint(Fixed point[2]) {
    if (!CurrentDocument || !point) return;
    const bool spread = SpreadCoordinates();
    if (!spread) PasteboardToPagePoint(&point[1], &point[0]);
    Fixed* present = spread ? Settings().zeroPoint : Settings().pageZeroPoint;
    if (point[0] < 0) point[0] = 0;
    if (point[1] < 0) point[1] = 0;
    if (point[0] == present[0] && point[1] == present[1]) return;
    if (Settings().displayFlags & kViewRulersShown) {
        if (point[0] != present[0]) ViewInvalidateRuler(false);
        if (point[1] != present[1]) ViewInvalidateRuler(true);
    }
    if (spread && point[0] == 0 && point[1] == 0) {
        // The origin of the spread: the position of its first page.
        present[0] = Settings().pageOffset[1];
        present[1] = Settings().pageOffset[0];
    } else {
        present[0] = point[0];
        present[1] = point[1];
    }
    MarkDocumentModified();
}

std::int32_t DrawRulerCrosshair(std::int16_t spreadIndex, std::int16_t h, std::int16_t v, std::int16_t lines) {
    if (h == -1 || !CurrentDocument || !CurrentPort()) return -1;
    SetSpreadOrigin(spreadIndex);
    ShortPoint p{h, v};
    ScreenPointToPort(&p);
    const std::int32_t answer = static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(p.v - 1)) << 16) |
                                                          static_cast<std::uint16_t>(p.h - 1));
    ShortRect view;
    GetDocViewRect(&view);
    SetPenMode(kPenPatternXor);
    ShortRect spread;
    GetFirstSpreadScreenRect(&spread);
    spread.left = static_cast<std::int16_t>(spread.left + 1);
    spread.top = static_cast<std::int16_t>(spread.top + 1);
    std::int32_t result = -1;
    if (Inside(p.h, p.v, view) && Inside(p.h, p.v, spread)) {
        const std::int16_t t = (Settings().displayFlags & kViewRulersShown) ? RulerThickness() : 0;
        if (lines & 1) {
            MovePenTo(p.h, static_cast<std::int16_t>(view.top - t));
            DrawLineTo(p.h, static_cast<std::int16_t>(view.bottom - 1));
        }
        if (lines & 2) {
            MovePenTo(static_cast<std::int16_t>(view.left - t), p.v);
            DrawLineTo(static_cast<std::int16_t>(view.right - 1), p.v);
        }
        result = answer;
    } else {
        const std::int16_t t = RulerThickness();
        const ShortRect corner{static_cast<std::int16_t>(view.left - t), static_cast<std::int16_t>(view.top - t), view.left,
                               view.top};
        if (lines == kLinesBoth && Inside(p.h, p.v, corner)) result = 0;
    }
    ResetViewOrigin();
    return result;
}

void TrackRulerZeroPoint() {
    if (!CurrentDocument || !UseCurrentDocumentPort()) return;
    SetXorGreyPen();
    ShortPoint last{-1, -1};
    std::int16_t lastSpread = 0;
    FixedPoint drop{0, 0};
    FixedPoint lastP{-1, -1};
    bool firstPass = true;
    {
        TrackCapture capture;
        TrackEvent event{CurrentPressPoint(), false};
        while (NextTrackEvent(&event)) {
            QueueEventRecord& current = GetCurrentEvent();
            current.h = event.point.h;
            current.v = event.point.v;
            MousePageLocation.spreadIndex = 0;
            QueueEventRecord record{};
            record.h = event.point.h;
            record.v = event.point.v;
            const FixedPoint p = SnapMouseCorner(0, &record, true, true, 0, 0, 0, 0);
            drop = p;
            if (!firstPass && !event.release && p.h == lastP.h && p.v == lastP.v) continue;
            firstPass = false;
            lastP = p;
            const std::int32_t erased = DrawRulerCrosshair(lastSpread, last.h, last.v, kLinesBoth);
            if ((erased & 0xFFFF) != 0 && !MouseLocateSpread(true)) {
                last = {-1, -1};
                if (IsMeasurementsPaletteShown()) UpdateMeasurements(0);
                else PaceTrackStep(false);
                if (event.release) break;
                continue;
            } else {
                const std::int16_t spread = static_cast<std::int16_t>(MousePageLocation.spreadIndex);
                // Snapping moves the point only within the view; outside it
                // (the corner box, the rulers) the pointer stands as it is.
                ResetViewOrigin();
                ShortRect view;
                GetDocViewRect(&view);
                ShortPoint inPort = event.point;
                ScreenPointToPort(&inPort);
                const ShortPoint at = Inside(inPort.h, inPort.v, view) ? ShortPoint{record.h, record.v} : event.point;
                const std::int32_t drawn = DrawRulerCrosshair(spread, at.h, at.v, kLinesBoth);
                last = at;
                lastSpread = spread;
                if ((drawn & 0xFFFF) == 0) drop.h = kFixedOne;
                if (((drawn >> 16) & 0xFFFF) == 0) drop.v = kFixedOne;
                if (event.release) break;
                const std::int16_t h = static_cast<std::int16_t>(drawn & 0xFFFF);
                const std::int16_t v = static_cast<std::int16_t>((drawn >> 16) & 0xFFFF);
                MeasurementsTrackingPoint = p;
                if (IsMeasurementsPaletteShown()) UpdateMeasurements(h > 0 && v >= 1 ? 10 : 0);
                else PaceTrackStep(false);
            }
        }
    }
    const std::int32_t answer = DrawRulerCrosshair(lastSpread, last.h, last.v, kLinesBoth);
    Fixed zero[2] = {0, 0};
    if (answer != 0) {
        zero[0] = drop.v - kFixedOne;
        zero[1] = drop.h - kFixedOne;
    }
    if (answer >= 0) SetRulerZeroPoint(zero);
    ResetPen();
}

void RulerMouseDown(std::int16_t orientation) {
    if (!CurrentDocument || !(Settings().displayFlags & kViewGuidesShown) || !UseCurrentDocumentPort()) return;
    const std::uint16_t modifiers = static_cast<std::uint16_t>(CurrentPressModifiers() | HeldModifiers());
    if (!(modifiers & kModifierAlt)) {
        SpreadRecord* spread = nullptr;
        PageLocation location{};
        location.spreadIndex = 0xFFFF;
        FixedPoint point;
        TrackGuideDrag(orientation, true, &spread, &location, &point);
        if (location.spreadIndex == 0 || location.spreadIndex > CountViewSpreads() || !spread) return;
        GuideRecord guide{};
        guide.position = orientation == kGuideVertical ? point.h : point.v;
        guide.viewWords[0] = 0;
        guide.viewWords[1] = (modifiers & kModifierShift) ? static_cast<std::uint32_t>(Settings().viewScale) : 0;
        guide.flags = CurrentDocument->masterView ? kGuideMadeInMasterView : 0;
        AddRulerGuide(orientation, spread, location.pageIndex, guide);
        return;
    }
    // Alt: the ruler's guides of the page next to the press go.
    ResetViewOrigin();
    ShortRect view;
    GetDocViewRect(&view);
    ShortPoint at = CurrentPressPoint();
    ScreenPointToPort(&at);
    if (orientation == kGuideVertical) at.h = static_cast<std::int16_t>(view.left + 1);
    else at.v = static_cast<std::int16_t>(view.top + 1);
    PortPointToScreen(&at);
    QueueEventRecord& current = GetCurrentEvent();
    const QueueEventRecord kept = current;
    current.h = at.h;
    current.v = at.v;
    PageLocation location;
    MouseLocatePage(&location);
    current = kept;
    if (location.spreadIndex == 0 || location.spreadIndex > CountViewSpreads()) return;
    const std::int16_t index = static_cast<std::int16_t>(location.spreadIndex);
    SpreadRecord* spread = GetSpreadByIndex(index);
    const bool pasteboard = location.pageNumber >= kPasteboardPage;
    const Handle list = GetGuideList(spread, pasteboard ? kPasteboardPage : location.pageIndex);
    if (list == kNoHandle || GetHandleSize(list) < static_cast<std::int32_t>(sizeof(GuideListHeader))) return;
    bool removed = false;
    for (;;) {
        const auto* header = DerefHandleAs<GuideListHeader>(list);
        const std::int16_t count = orientation == kGuideVertical ? header->verticalCount : header->horizontalCount;
        const std::int32_t first = static_cast<std::int32_t>(sizeof(GuideListHeader)) +
                                   (orientation == kGuideVertical ? 0 : header->verticalCount) * static_cast<std::int32_t>(sizeof(GuideRecord));
        std::int16_t victim = -1;
        for (std::int16_t i = 0; i < count && victim < 0; i++) {
            const auto* guide = reinterpret_cast<const GuideRecord*>(DerefHandleAs<std::uint8_t>(list) + first +
                                                                     i * static_cast<std::int32_t>(sizeof(GuideRecord)));
            if (!(guide->flags & kGuideSurvivesRemoval)) victim = i;
        }
        if (victim < 0) break;
        RemoveRulerGuide(list, orientation, victim);
        removed = true;
    }
    if (!removed) return;
    if (!pasteboard) {
        SetSpreadOrigin(index);
        ShortRect page;
        GetPageViewRect(static_cast<std::int16_t>(location.pageNumber), &page);
        InvalidatePortRect(page);
        ResetViewOrigin();
    } else {
        ShortRect area;
        GetItemScreenRect(spread, &area, false, 0);
        InvalidateSpreadArea(index, area);
    }
    MarkDocumentModified();
}

namespace {

// Re-laying the pasteboard moves the zero point with the pages.
const bool gInstalled = [] {
    SpreadLayoutHooks hooks = GetSpreadLayoutHooks();
    hooks.setRulerZeroPoint = SetRulerZeroPoint;
    SetSpreadLayoutHooks(hooks);
    return true;
}();

}  // namespace

#include "editing/ruler_guides.h"

#include <cstdlib>
#include <cstring>

#include "callbacks/callback_registry.h"
#include "editing/measurements.h"
#include "editing/rulers.h"
#include "editing/snap_hooks.h"
#include "editing/track_record.h"
#include "geometry/regions/shape_region.h"
#include "model/document.h"
#include "model/item_bounds.h"
#include "model/item_regions.h"
#include "model/measurements_requests.h"
#include "model/mouse_drag.h"
#include "model/mouse_hits.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "system/window/window.h"
#include "ui/busy_cursor.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"

namespace {

constexpr std::uint16_t kPenPatternXor = 10;
constexpr std::uint16_t kGuideHitsOff = 0x0002;
constexpr std::int16_t kCursorVerticalGuide = 7;
constexpr std::int16_t kCursorHorizontalGuide = 8;
constexpr std::int32_t kHeaderSize = static_cast<std::int32_t>(sizeof(GuideListHeader));
constexpr std::int32_t kRecordSize = static_cast<std::int32_t>(sizeof(GuideRecord));

std::uint64_t gLastGuideClick = 0;  // ticks on the clock that does not wrap

DocumentSettings& Settings() { return CurrentDocument->settings; }

bool ReadHeader(Handle list, GuideListHeader* header) {
    if (list == kNoHandle || GetHandleSize(list) < kHeaderSize) return false;
    std::memcpy(header, DerefHandle(list), sizeof *header);
    const std::int32_t room = (GetHandleSize(list) - kHeaderSize) / kRecordSize;
    // A damaged count never reaches past the records the list holds.
    if (header->verticalCount < 0 || header->horizontalCount < 0 ||
        header->verticalCount + header->horizontalCount > room)
        return false;
    return true;
}

std::int32_t RecordOffset(const GuideListHeader& header, std::int16_t orientation, std::int32_t index) {
    return kHeaderSize + kRecordSize * (orientation == kGuideVertical ? index : header.verticalCount + index);
}

GuideRecord ReadGuide(Handle list, std::int32_t offset) {
    GuideRecord guide;
    std::memcpy(&guide, DerefHandleAs<std::uint8_t>(list) + offset, sizeof guide);
    return guide;
}

void WriteHeader(Handle list, const GuideListHeader& header) { std::memcpy(DerefHandle(list), &header, sizeof header); }

bool CanChangeView() { return CurrentDocument && UseCurrentDocumentPort(); }

void SetXorGreyPen() {
    ResetPen();
    SetPenPattern(StandardPatternBits(StandardPattern::Grey));
    SetPenSize(1, 1);
    SetPenMode(kPenPatternXor);
}

// The pointer of the current event in the spread's view coordinates.
ShortPoint PointerInSpread(std::int16_t spreadIndex) {
    SetSpreadOrigin(spreadIndex);
    ShortPoint p = CurrentPressPoint();
    ScreenPointToPort(&p);
    return p;
}

// A rectangle of the current port's coordinates in those of the view
// with its origin reset.
ShortRect ToResetOrigin(ShortRect rect) {
    ShortPoint a{rect.left, rect.top}, b{rect.right, rect.bottom};
    PortPointToScreen(&a);
    PortPointToScreen(&b);
    ResetViewOrigin();
    ScreenPointToPort(&a);
    ScreenPointToPort(&b);
    return {a.h, a.v, b.h, b.v};
}

}  // namespace

Handle GetGuideList(SpreadRecord* spread, std::uint16_t pageIndex) {
    if (!spread) return kNoHandle;
    Handle* list = nullptr;
    if (pageIndex >= kPasteboardPage) {
        list = &spread->spreadGuides;
    } else if (PageEntry* page = GetPageEntry(spread, pageIndex)) {
        list = &page->guides;
    }
    if (!list) return kNoHandle;
    if (*list == kNoHandle) *list = NewGuideList();
    return *list;
}

std::int16_t GuidePixel(Fixed position, Fixed viewScale) {
    // The column the spread drawing puts the line on: the position less one
    // point at the view scale, plus 1.5, rounded down (the document origin
    // lies at pixel 1 of the view).
    return static_cast<std::int16_t>(FixedRoundToInt(FixedMultiply(position - kFixedOne, viewScale)) + 1);
}

GuideHit FindGuideHit(Handle list, std::int16_t pointerH, std::int16_t pointerV, Fixed viewScale) {
    GuideHit hit;
    GuideListHeader header;
    if (!ReadHeader(list, &header)) return hit;
    std::int32_t best = 2;
    for (std::int16_t orientation : {kGuideVertical, kGuideHorizontal}) {
        const std::int16_t count = orientation == kGuideVertical ? header.verticalCount : header.horizontalCount;
        const std::int32_t pointer = orientation == kGuideVertical ? pointerH : pointerV;
        for (std::int16_t i = 0; i < count; i++) {
            const GuideRecord guide = ReadGuide(list, RecordOffset(header, orientation, i));
            const std::int32_t d = std::abs(pointer - GuidePixel(guide.position, viewScale));
            if (d < best || (d == best && !(guide.flags & kGuideCannotMove))) {
                hit.orientation = orientation;
                hit.index = i;
                best = d;
            }
        }
    }
    if (best >= 2) hit = GuideHit{};
    return hit;
}

namespace {

GuidePenHooks gPenHooks;

// A guide in front of the items is drawn at once over its page (or the
// pasteboard) rather than left to the next paint.
void DrawGuideLineNow(std::int16_t orientation, SpreadRecord* spread, std::uint16_t pageIndex, const GuideRecord& record) {
    if (!CanChangeView()) return;
    SetSpreadOrigin(GetItemSpreadIndex(spread));
    ShortRect area{};
    if (pageIndex >= kPasteboardPage) {
        FixedRect bounds;
        GetItemBounds(spread, &bounds, false, 0);
        RoundFixedRectToShort(bounds, area);
        ScaleShortRect(area, Settings().viewScale);
    } else {
        GetPageViewRect(static_cast<std::int16_t>(spread->firstPageNumber + pageIndex), &area);
    }
    ShortRect visible = area;
    if (ClipRectToDrawRect(&visible)) {
        GraphicsPort* port = CurrentPort();
        const RGBColor fore = port ? port->foreColor : RGBColor{0, 0, 0};
        if (gPenHooks.setGuidePen) gPenHooks.setGuidePen(&record);
        const std::int16_t at = MapFixedToView(record.position - kFixedOne);
        if (orientation == kGuideVertical) {
            MovePenTo(at, static_cast<std::int16_t>(area.top + 1));
            DrawLineTo(at, static_cast<std::int16_t>(area.top + 1 + (area.bottom - area.top - 1) - 1));
        } else {
            MovePenTo(static_cast<std::int16_t>(area.left + 1), at);
            DrawLineTo(static_cast<std::int16_t>(area.left + 1 + (area.right - area.left - 1) - 1), at);
        }
        ResetPen();
        SetForeColorRGB(fore);
    }
    ResetViewOrigin();
    MarkDocumentModified();
}

}  // namespace

void SetGuidePenHooks(const GuidePenHooks& hooks) { gPenHooks = hooks; }

void AddRulerGuide(std::int16_t orientation, SpreadRecord* spread, std::uint16_t pageIndex, const GuideRecord& record) {
    if (!CurrentDocument || !spread || record.position < 0) return;
    if (GetItemSpreadIndex(spread) > CountViewSpreads()) return;
    const Handle list = GetGuideList(spread, pageIndex);
    GuideListHeader header;
    if (!ReadHeader(list, &header)) return;
    const std::int16_t count = orientation == kGuideVertical ? header.verticalCount : header.horizontalCount;
    std::int16_t at = 0;
    while (at < count && ReadGuide(list, RecordOffset(header, orientation, at)).position < record.position) at++;
    if (at < count && ReadGuide(list, RecordOffset(header, orientation, at)).position == record.position) return;
    if (count >= kMaxGuidesPerOrientation) {
        sys::MessageBeep(0);
        return;
    }
    const std::int32_t size = GetHandleSize(list);
    if (!ResizeHandle(list, size + kRecordSize)) return;
    std::uint8_t* bytes = DerefHandleAs<std::uint8_t>(list);
    const std::int32_t offset = RecordOffset(header, orientation, at);
    std::memmove(bytes + offset + kRecordSize, bytes + offset, static_cast<std::size_t>(size - offset));
    std::memcpy(bytes + offset, &record, sizeof record);
    if (orientation == kGuideVertical) header.verticalCount++;
    else header.horizontalCount++;
    WriteHeader(list, header);
    // Behind the items the next paint draws the line where the items leave it.
    if (Settings().preferenceFlags & kPreferenceGuidesInFront) DrawGuideLineNow(orientation, spread, pageIndex, record);
    else InvalidateGuideLine(spread, orientation, record.position);
}

void RemoveRulerGuide(Handle list, std::int16_t orientation, std::int16_t index) {
    GuideListHeader header;
    if (!ReadHeader(list, &header)) return;
    const std::int16_t count = orientation == kGuideVertical ? header.verticalCount : header.horizontalCount;
    if (index < 0 || index >= count) return;
    const std::int32_t size = GetHandleSize(list);
    const std::int32_t offset = RecordOffset(header, orientation, index);
    std::uint8_t* bytes = DerefHandleAs<std::uint8_t>(list);
    std::memmove(bytes + offset, bytes + offset + kRecordSize, static_cast<std::size_t>(size - offset - kRecordSize));
    if (orientation == kGuideVertical) header.verticalCount--;
    else header.horizontalCount--;
    WriteHeader(list, header);
    ResizeHandle(list, size - kRecordSize);
}

void InvalidateGuideLine(SpreadRecord* spread, std::int16_t orientation, Fixed position) {
    if (!spread || !CanChangeView()) return;
    SetSpreadOrigin(GetItemSpreadIndex(spread));
    ShortRect view;
    GetDocViewRect(&view);
    const std::int16_t pixel = GuidePixel(position, Settings().viewScale);
    if (orientation == kGuideVertical) {
        view.left = pixel;
        view.right = static_cast<std::int16_t>(pixel + 1);
    } else {
        view.top = pixel;
        view.bottom = static_cast<std::int16_t>(pixel + 1);
    }
    ShapeRegion area = NewRectShapeRegion(view, kWantSystemRegion);
    if (!(Settings().preferenceFlags & kPreferenceGuidesInFront)) ClipShapeByItemsInFront(&area, spread, 0);
    if (ShapeRegionKind(area) == kShapeRegionSystem) InvalidatePortRegion(area.handle);
    DisposeShapeRegion(&area);
    ResetViewOrigin();
    MarkDocumentModified();
}

void SetGuideDragClip(bool anySpread, std::int16_t home, sys::DrawObject region, std::int16_t* index,
                      SpreadRecord** spread, sys::DrawObject viewClip) {
    MouseLocateSpread(false);
    const std::int16_t under = static_cast<std::int16_t>(MousePageLocation.spreadIndex);
    if (under == *index) return;
    *index = under;
    if (under >= 1 && under <= CountViewSpreads() && (anySpread || under == home)) {
        *spread = GetSpreadByIndex(under);
        SetSpreadOrigin(under);
        ShortRect rect;
        GetFirstSpreadScreenRect(&rect);
        rect = ToResetOrigin(rect);
        ShortRect view;
        GetDocViewRect(&view);
        // The spread within the clip, and the rulers.
        const sys::DrawObject spreadArea = sys::NewRectRegion(rect.left, rect.top, rect.right, rect.bottom);
        const sys::DrawObject viewArea = sys::NewRectRegion(view.left, view.top, view.right, view.bottom);
        const sys::DrawObject rulers = sys::NewRectRegion(0, 0, 0, 0);
        sys::CombineRegions(spreadArea, spreadArea, viewClip, sys::kCombineAnd);
        sys::CombineRegions(rulers, viewClip, viewArea, sys::kCombineDiff);
        sys::CombineRegions(region, spreadArea, rulers, sys::kCombineOr);
        sys::DeleteDrawingObject(spreadArea);
        sys::DeleteDrawingObject(viewArea);
        sys::DeleteDrawingObject(rulers);
    } else {
        sys::SetRectRegion(region, 0, 0, 0, 0);
    }
    SetClipRegion(region);
}

void TrackGuideDrag(std::int16_t orientation, bool fromRuler, SpreadRecord** spread, PageLocation* location,
                    FixedPoint* point) {
    SetCursorById(orientation == kGuideVertical ? kCursorVerticalGuide : kCursorHorizontalGuide);
    ShortPoint last{-1, -1};
    *point = {-1 * kFixedOne, -1 * kFixedOne};
    if (!CanChangeView()) return;
    SetXorGreyPen();
    ResetViewOrigin();
    const sys::DrawObject kept = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(kept);
    const sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
    std::int16_t tracked = static_cast<std::int16_t>(location->spreadIndex);
    SetGuideDragClip(true, 0, clip, &tracked, spread, kept);
    std::int16_t home = tracked;
    ShortRect view;
    ResetViewOrigin();
    GetDocViewRect(&view);
    FixedPoint drop{-1 * kFixedOne, -1 * kFixedOne};
    FixedPoint lastDrop{drop};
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
            drop = SnapMouseCorner(0, &record, false, false, 0, 0, 0, 0);
            // The release is always drawn where it is: a point outside the
            // view may give the same drop point as the last one inside it.
            if (!firstPass && !event.release && drop.h == lastDrop.h && drop.v == lastDrop.v) continue;
            firstPass = false;
            lastDrop = drop;
            DrawRulerCrosshair(home, last.h, last.v, orientation);
            last = event.point;
            SetGuideDragClip(fromRuler, home, clip, &tracked, spread, kept);
            if (fromRuler) home = tracked;
            DrawRulerCrosshair(home, last.h, last.v, orientation);
            if (event.release) break;
            if (IsMeasurementsPaletteShown()) {
                ShortPoint inPort = event.point;
                ResetViewOrigin();
                ScreenPointToPort(&inPort);
                const bool inView = inPort.h >= view.left && inPort.h < view.right && inPort.v >= view.top &&
                                    inPort.v < view.bottom;
                MeasurementsTrackingPoint = drop;
                UpdateMeasurements(inView ? (orientation == kGuideHorizontal ? 8 : 9) : 0);
            } else {
                PaceTrackStep(false);
            }
        }
    }
    *location = MousePageLocation;
    location->spreadIndex = static_cast<std::uint16_t>(home);
    if (DrawRulerCrosshair(home, last.h, last.v, orientation) >= 0) *point = drop;
    ResetPen();
    ResetViewOrigin();
    SetClipRegion(kept);
    sys::DeleteDrawingObject(clip);
    sys::DeleteDrawingObject(kept);
    SetCursorById(0);
}

bool TrackGuideClick() {
    if (!CurrentDocument || !(Settings().displayFlags & kViewGuidesShown) || (Settings().preferenceFlags & kGuideHitsOff))
        return false;
    PageLocation location = MousePageLocation;
    if (location.spreadIndex == 0 || location.spreadIndex > CountViewSpreads() || !CanChangeView()) return false;
    SpreadRecord* spread = GetSpreadByIndex(static_cast<std::int16_t>(location.spreadIndex));
    if (!spread) return false;
    const Fixed scale = Settings().viewScale;
    const ShortPoint pointer = PointerInSpread(static_cast<std::int16_t>(location.spreadIndex));
    ResetViewOrigin();
    bool onPasteboard = location.pageIndex >= kPasteboardPage || location.pageNumber >= kPasteboardPage;
    Handle list = GetGuideList(spread, onPasteboard ? kPasteboardPage : location.pageIndex);
    GuideHit hit = FindGuideHit(list, pointer.h, pointer.v, scale);
    if (!hit.orientation && !onPasteboard) {
        location.pageIndex = location.pageNumber = kPasteboardPage;
        onPasteboard = true;
        list = GetGuideList(spread, kPasteboardPage);
        hit = FindGuideHit(list, pointer.h, pointer.v, scale);
    }
    if (!hit.orientation) return false;
    GuideListHeader header;
    if (!ReadHeader(list, &header)) return false;
    const GuideRecord guide = ReadGuide(list, RecordOffset(header, hit.orientation, hit.index));
    const std::uint64_t pressed = GetCurrentEventTicks64();
    if (pressed - gLastGuideClick < MillisecondsToTicks(sys::GetDoubleClickTime())) {
        gLastGuideClick = 0;
        GuideDoubleClickRecord record{};
        record.guideIndex = static_cast<std::uint32_t>(hit.orientation == kGuideVertical ? hit.index
                                                                                         : header.verticalCount + hit.index);
        record.guideList = list;
        DispatchModuleCallback(-1, kCallbackGuideDoubleClick, &record);
        if (record.guideList == 0) return true;
    }
    gLastGuideClick = pressed;
    if (guide.flags & kGuideCannotMove) return true;
    SetCursorById(hit.orientation == kGuideVertical ? kCursorVerticalGuide : kCursorHorizontalGuide);
    if (!WaitForDragStart(CurrentPressPoint())) {
        SetCursorById(0);
        return false;
    }
    SpreadRecord* dropSpread = spread;
    PageLocation dropped{};
    dropped.spreadIndex = 0xFFFF;
    FixedPoint point;
    TrackGuideDrag(hit.orientation, false, &dropSpread, &dropped, &point);
    const Fixed position = hit.orientation == kGuideVertical ? point.h : point.v;
    if (dropped.pageNumber == location.pageNumber && position == guide.position) return true;
    GuideRecord moved = guide;
    moved.position = position;
    RemoveRulerGuide(list, hit.orientation, hit.index);
    InvalidateGuideLine(spread, hit.orientation, guide.position);
    // A pasteboard guide stays on the pasteboard wherever it is dropped.
    if (onPasteboard) dropped = location;
    AddRulerGuide(hit.orientation, spread, dropped.pageIndex, moved);
    return true;
}

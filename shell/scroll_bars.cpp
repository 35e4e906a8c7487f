#include "shell/scroll_bars.h"
#include "model/document_view_hooks.h"

#include <algorithm>
#include <cstdlib>

#include "colour/blends.h"
#include "editing/track_record.h"
#include "model/item_bounds.h"
#include "model/item_invalidation.h"
#include "model/item_list.h"
#include "model/layout_palette.h"
#include "model/mouse_drag.h"
#include "model/page_refresh.h"
#include "model/preference_records.h"
#include "model/ruler_marks.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "pictures/picture_display.h"
#include "platform/graphics_port.h"
#include "shell/document_window.h"
#include "shell/view_scrolling.h"
#include "shell/view_zoom.h"
#include "system/controls/control_messages.h"
#include "system/controls/scroll_bars.h"
#include "system/window/messages.h"
#include "ui/application_preferences.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"

DocumentRecord* NoPixelScrollDocument = nullptr;
bool ScrollRepaintFlag = false;
bool SuppressScrollBarUpdate = false;
std::uint8_t SpeedScrollState = 0;

namespace {

constexpr std::int32_t kLargestBarValue = 0x7FFE;
constexpr std::uint16_t kLiveScrollBit = 0x0001;   // of the preference word at 26
constexpr std::uint16_t kSpeedScrollBit = 0x0020;  // of the preference word at 28

std::int32_t gLineStep[2] = {18, 18};
std::int16_t gRepeats[2] = {0, 0};
// The bar the current scroll began on (1 horizontal, 2 vertical, 0 none),
// the position it began at and whether Alt was held at its last message.
std::uint8_t gThumbBar = 0;
std::int32_t gThumbStart = 0;
bool gAltAtScrollStart = false;
std::int16_t gLastTrackedPage = 0;

sys::WindowHandle CurrentWindow() {
    return CurrentDocument ? GetDocumentWindowHandle(CurrentDocumentSlot) : 0;
}

bool LiveScrollInEffect() { return GetScrollPreferences().liveScroll != gAltAtScrollStart; }

// The step counter of an axis after one more repeat: the step doubles each
// time the counter reaches the preference, up to the largest step.
void CountRepeat(int axis, const ScrollPreferences& prefs) {
    if (++gRepeats[axis] == prefs.repeats && gLineStep[axis] < prefs.largestStep) {
        gLineStep[axis] *= 2;
        gRepeats[axis] = 0;
    }
}

// Sets a bar's range, page and position when they differ from the view's.
void SetBar(sys::WindowHandle bar, std::int32_t position, std::int32_t page, std::int32_t maximum) {
    if (bar == 0) return;
    sys::ScrollInfo info;
    info.mask = sys::kScrollInfoRange | sys::kScrollInfoPage | sys::kScrollInfoPos;
    sys::GetWindowScrollInfo(bar, sys::kScrollBarControlItself, &info);
    if (info.pos == position && maximum == info.max + 1 - static_cast<std::int32_t>(info.page)) return;
    sys::ScrollInfo set;
    set.mask = sys::kScrollInfoRange | sys::kScrollInfoPage | sys::kScrollInfoPos | sys::kScrollInfoDisableNoScroll;
    set.min = 0;
    set.pos = position;
    set.page = static_cast<std::uint32_t>(std::max(page, 0));
    set.max = maximum + page - 1;
    sys::SetWindowScrollInfo(bar, sys::kScrollBarControlItself, set, true);
}

// Runs f in the current document's port with its origin reset.
template <typename F>
void InPort(F f) {
    if (!CurrentDocument) return;
    GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot);
    if (!port) return;
    GraphicsPort* saved = CurrentPort();
    SetCurrentPort(port);
    ResetViewOrigin();
    f();
    SetCurrentPort(saved);
}

}  // namespace

std::int32_t GetLineStep(int axis) { return gLineStep[axis & 1]; }

ScrollPreferences GetScrollPreferences() {
    ScrollPreferences out;
    if (const ApplicationPreferences* prefs = GetApplicationPreferences()) {
        if (prefs->scrollSpeed > 0) out.initialStep = prefs->scrollSpeed;
        if (prefs->paletteScrollSteps > 0) out.repeats = prefs->paletteScrollSteps;
        if (prefs->scrollLargestStep > 0) out.largestStep = prefs->scrollLargestStep;
        out.liveScroll = (prefs->flags26 & kLiveScrollBit) != 0;
        out.speedScroll = (prefs->flags28 & kSpeedScrollBit) != 0;
    }
    return out;
}

void ResetScrollSteps() {
    const std::int32_t step = GetScrollPreferences().initialStep;
    gLineStep[0] = gLineStep[1] = step;
    gRepeats[0] = gRepeats[1] = 0;
}

std::uint8_t VerticalScrollShiftFor(std::int32_t maximum) {
    std::uint8_t shift = 0;
    while (shift < 31 && (maximum >> shift) > kLargestBarValue) shift++;
    return shift;
}

sys::WindowHandle GetDocumentScrollBar(sys::WindowHandle window, bool vertical) {
    return window != 0 ? sys::GetDialogItemWindow(window, vertical ? 2 : 1) : 0;
}

bool IsScrollInProgress() { return gThumbBar != 0; }

void UpdateDocScrollBars() {
    if (!CurrentDocument) return;
    // The maxima are kept for a window without bars too (a document being
    // set up), so that zooming can clamp to them.
    const sys::WindowHandle window = CurrentWindow();
    const sys::WindowHandle hBar = GetDocumentScrollBar(window, false);
    InPort([&] {
        ShortRect first;
        GetFirstSpreadScreenRect(&first);
        const std::int32_t w = first.right + 1, h = first.bottom + 1;
        ShortRect view;
        GetDocViewRect(&view);
        const std::int32_t viewWidth = view.right - view.left, viewHeight = view.bottom - view.top;
        DocumentRecord& d = *CurrentDocument;
        const std::int32_t hMax = std::max<std::int32_t>(w - viewWidth, d.scrollH);
        SetBar(hBar, d.scrollH, viewWidth, hMax);
        d.scrollHMax = static_cast<std::int16_t>(std::clamp<std::int32_t>(hMax, 0, 32767));

        const std::int64_t total =
            d.masterView ? h : static_cast<std::int64_t>(std::max<std::int16_t>(d.settings.documentSpreadCount, 0)) * h;
        const std::int32_t vMax = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(std::max<std::int64_t>(total - viewHeight, d.scrollV), 0, INT32_MAX));
        const std::uint8_t shift = VerticalScrollShiftFor(vMax);
        if (hBar != 0) SetBar(GetDocumentScrollBar(window, true), d.scrollV >> shift, viewHeight >> shift, vMax >> shift);
        d.scrollVMax = vMax;
        GetDocumentViewState(CurrentDocument).verticalScrollShift = shift;
    });
}

void ScrollByArrow(bool vertical, std::int32_t part) {
    if (!CurrentDocument || part < 0 || part > 3) return;
    const int axis = vertical ? 1 : 0;
    const std::int32_t step = gLineStep[axis];
    CountRepeat(axis, GetScrollPreferences());
    std::int32_t distance = 0;
    InPort([&] {
        ShortRect view;
        GetDocViewRect(&view);
        const std::int32_t page = (vertical ? view.bottom - view.top : view.right - view.left) - 15;
        const DocumentRecord& d = *CurrentDocument;
        const std::int32_t position = vertical ? d.scrollV : d.scrollH;
        const std::int32_t maximum = vertical ? d.scrollVMax : d.scrollHMax;
        switch (part) {
            case 0: distance = std::min(step, position); break;
            case 1: distance = -std::min(step, maximum - position); break;
            case 2: distance = std::min(page, position); break;
            default: distance = -std::min(page, maximum - position); break;
        }
    });
    if (distance == 0) return;
    if (vertical) ScrollDocView(0, distance);
    else ScrollDocView(distance, 0);
}

void TrackScrollThumb(bool vertical, std::int32_t position) {
    if (!CurrentDocument) return;
    DocumentRecord& d = *CurrentDocument;
    const std::int32_t pixels = vertical ? position << GetDocumentViewState(CurrentDocument).verticalScrollShift : position;
    std::int16_t page = 0;
    if (vertical) {
        const std::int32_t kept = d.scrollV;
        d.scrollV = pixels;
        page = GetCurrentPageIndex();
        d.scrollV = kept;
    } else {
        const std::int16_t kept = d.scrollH;
        d.scrollH = static_cast<std::int16_t>(std::clamp(pixels, 0, 32767));
        page = GetCurrentPageIndex();
        d.scrollH = kept;
    }
    if (page != gLastTrackedPage) {
        const ApplicationPreferences* prefs = GetApplicationPreferences();
        if (prefs && (prefs->flags24 & kAppFlagsLayoutPaletteShown)) RedrawPageIconPair(gLastTrackedPage, page);
        const PageRefreshHooks hooks = GetPageRefreshHooks();
        if (hooks.updatePageField) hooks.updatePageField(static_cast<std::uint16_t>(page));
        gLastTrackedPage = page;
    }
    if (!LiveScrollInEffect()) return;
    SuppressScrollBarUpdate = true;
    if (vertical) ScrollDocView(0, d.scrollV - pixels);
    else ScrollDocView(d.scrollH - pixels, 0);
    SuppressScrollBarUpdate = false;
}

namespace {

// After a live thumb drag the view was moved by copying pixels: pictures whose
// preview was never finished and blends (drawn coarsely while the view moves)
// are drawn again properly.
void InvalidateLiveScrolledContent() {
    if (!CurrentDocument) return;
    PageLocation location{};
    if (!LocatePage(&location, GetCurrentPageIndex(), false) || location.spreadIndex == 0) return;
    const bool viewGreeks = (CurrentDocument->settings.displayFlags & kViewGreekPictures) != 0;
    for (std::int16_t index = static_cast<std::int16_t>(location.spreadIndex); IsSpreadInView(index); index++) {
        SpreadRecord* spread = GetSpreadByIndex(index);
        if (!spread) break;
        for (ItemRecord* item = GetNextItem(spread, true); item; item = GetNextItem(item, true)) {
            if (ShapeInMask(item->shape, kLineShapeMask)) continue;
            PictureBoxRecord* box = AsPictureBox(item);
            if (box && box->pictureRecord != kNoHandle) {
                const bool greeked = (box->pictureDisplay[0] & kPictureDisplayGreekedByte) || viewGreeks;
                // A greeked picture that is not current is left as it is.
                if (item != CurrentItem && greeked) continue;
                if (IsPicturePreviewIncomplete(box)) {
                    InvalidateItem(item, 16, false);
                    continue;
                }
            }
            // Only a blend that draws (an inactive one is the plain background).
            if (GetItemBlend(item, nullptr)) InvalidateItem(item, 16, false);
        }
    }
}

}  // namespace

void EndLiveScroll() {
    const std::uint8_t state = SpeedScrollState;
    if (state == 3) InvalidateLiveScrolledContent();
    InPort([&] {
        if (SpeedScrollRegion != 0) {
            // What lies outside the collected area was moved, not uncovered:
            // it needs no repaint.
            ShortRect view;
            GetDocViewRect(&view);
            const sys::DrawObject outside = sys::NewRectRegion(view.left, view.top, view.right, view.bottom);
            sys::CombineRegions(outside, outside, SpeedScrollRegion, sys::kCombineDiff);
            ValidatePortRegion(outside);
            sys::DeleteDrawingObject(outside);
            sys::DeleteDrawingObject(SpeedScrollRegion);
            SpeedScrollRegion = 0;
        }
    });
    SpeedScrollState = 0;
    if (state == 3)
        if (const sys::WindowHandle window = CurrentWindow()) sys::UpdateWindow(window);
}

bool AutoScrollDuringDrag(std::int16_t kind, ShortPoint point, sys::DrawObject clip, sys::DrawObject region2,
                          sys::DrawObject region3) {
    if (!CurrentDocument || !CurrentPort()) return false;
    struct KindScope {
        std::int16_t kept = AutoScrollKind;
        explicit KindScope(std::int16_t k) { AutoScrollKind = k; }
        ~KindScope() { AutoScrollKind = kept; }
    } kindScope(kind);

    ShortRect view;
    GetDocViewRect(&view);
    // Pressing against the screen's left edge with a maximised window still
    // scrolls, though the mouse cannot leave the window there.
    const sys::WindowHandle window = CurrentWindow();
    if (window != 0 && sys::IsZoomed(window)) {
        ShortPoint screen = point;
        PortPointToScreen(&screen);
        if (screen.h <= 0) point.h = static_cast<std::int16_t>(view.left - 1);
    }
    if (!CanAutoScrollAt(point)) {
        ResetScrollSteps();
        return false;
    }
    // Kind 2 scrolls for the dragged item's edge beyond the view's, not
    // for the mouse (measured where the point was given).
    if (kind == 2) {
        if (ItemRecord* dragged = ItemAt(CurrentTrackRecord().item)) {
            ShortRect bounds;
            GetItemScreenRect(dragged, &bounds, false, 0);
            if (point.v < view.top) point.v = bounds.top;
            else if (point.v >= view.bottom) point.v = bounds.bottom;
            if (point.h < view.left) point.h = bounds.left;
            else if (point.h >= view.right) point.h = bounds.right;
        }
    }
    PenState pen;
    GetPenState(&pen);
    ResetPen();
    ViewStateRecord saved{};
    // The spread whose origin the drag works in: the current item's for
    // kind 5, the dragged item's otherwise (none keeps the caller's).
    std::int16_t spread = 0;
    if (kind == 6) {
        SaveViewState(&saved);
    } else {
        ItemRecord* owner = kind == 5 ? CurrentItem : ItemAt(CurrentTrackRecord().item);
        if (owner) spread = GetItemSpreadIndex(owner);
        if (spread > 0) SetSpreadOrigin(spread);
    }
    const ShortPoint pair = SpreadOriginPair;
    const GraphicsPort* port = CurrentPort();
    const ShortPoint originBefore{port->portRect.left, port->portRect.top};
    const sys::DrawObject keptClip = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(keptClip);
    {
        const ShortRect& r = port->portRect;
        const sys::DrawObject scrollClip = sys::NewRectRegion(r.left, r.top, r.right, r.bottom);
        sys::CombineRegions(scrollClip, scrollClip, clip != 0 ? clip : keptClip, sys::kCombineAnd);
        SetClipRegion(scrollClip);
        sys::DeleteDrawingObject(scrollClip);
    }
    // The dragged item's ruler marks are drawn in XOR: away before the
    // rulers move, back after.
    const bool marks = clip != 0 && kind != 4 && kind != 6;
    if (marks) DrawRulerItemMarks();
    ResetViewOrigin();
    const ScrollPreferences prefs = GetScrollPreferences();
    const DocumentRecord& d = *CurrentDocument;
    std::int32_t dh = 0, dv = 0;
    if (point.v < view.top && d.scrollV > 0) {
        dv = std::min(gLineStep[1], d.scrollV);
        CountRepeat(1, prefs);
    } else if (point.v >= view.bottom && d.scrollV < d.scrollVMax) {
        dv = -std::min(gLineStep[1], d.scrollVMax - d.scrollV);
        CountRepeat(1, prefs);
    }
    if (point.h < view.left && d.scrollH > 0) {
        dh = std::min<std::int32_t>(gLineStep[0], d.scrollH);
        CountRepeat(0, prefs);
    } else if (point.h >= view.right && d.scrollH < d.scrollHMax) {
        dh = -std::min<std::int32_t>(gLineStep[0], d.scrollHMax - d.scrollH);
        CountRepeat(0, prefs);
    }
    ScrollDocView(dh, dv);
    if (kind == 6) {
        RestoreViewState(saved);
    } else if (spread > 0) {
        SetSpreadOrigin(spread);
    } else {
        // The caller's own origin, moved with the content.
        SpreadOriginPair = {static_cast<std::int16_t>(pair.h - dh), static_cast<std::int16_t>(pair.v - dv)};
        SetPortOrigin(SpreadOriginPair.h,
                      static_cast<std::int16_t>(SpreadOriginPair.v - GetDocumentViewState(CurrentDocument).topInset));
    }
    const bool moved = dh != 0 || dv != 0;
    if (marks) DrawRulerItemMarks();
    if (moved) {
        // The regions name parts of the window (the view, the rulers), not
        // of the page: they stay on the same pixels while the port's origin
        // follows the content. Moved with the content, the view's clip
        // would slide over the rulers and let the drawing of the page cross
        // them.
        const std::int32_t ch = port->portRect.left - originBefore.h, cv = port->portRect.top - originBefore.v;
        sys::OffsetRegion(keptClip, ch, cv);
        sys::DrawObject done[3] = {0, 0, 0};
        int count = 0;
        for (sys::DrawObject region : {clip, region2, region3}) {
            if (region == 0 || std::find(done, done + count, region) != done + count) continue;
            sys::OffsetRegion(region, ch, cv);
            done[count++] = region;
        }
    }
    SetPenState(&pen);
    SetClipRegion(keptClip);
    sys::DeleteDrawingObject(keptClip);
    return moved;
}

// --- Messages ------------------------------------------------------------------------

void HandleDocumentScroll(sys::WindowHandle window, bool vertical, sys::WParam wParam, sys::LParam lParam) {
    if (!CurrentDocument) return;
    const std::uint32_t code = static_cast<std::uint32_t>(wParam & 0xFFFF);
    const std::int32_t thumb = static_cast<std::int16_t>((wParam >> 16) & 0xFFFF);
    // What a scroll does with the keys is read from the event, like a press.
    CopyModifiersToEvent(&GetCurrentEvent());
    gAltAtScrollStart = sys::GetKeyState(sys::kKeyMenu) < 0;
    const ScrollPreferences prefs = GetScrollPreferences();
    if (gThumbBar == 0) {
        ResetScrollSteps();
        gThumbBar = vertical ? 2 : 1;
        gThumbStart = vertical ? CurrentDocument->scrollV : CurrentDocument->scrollH;
        gLastTrackedPage = GetCurrentPageIndex();
        if (prefs.speedScroll && !(code == sys::kScrollThumbTrack && !LiveScrollInEffect())) {
            if (SpeedScrollRegion != 0) sys::DeleteDrawingObject(SpeedScrollRegion);
            SpeedScrollRegion = sys::NewRectRegion(0, 0, 0, 0);
            SpeedScrollState = code == sys::kScrollThumbTrack ? 3 : 0;
        }
    }
    const std::uint8_t shift = GetDocumentViewState(CurrentDocument).verticalScrollShift;
    switch (code) {
        case sys::kScrollThumbPosition:
            if (!LiveScrollInEffect()) {
                const std::int32_t target = vertical ? thumb << shift : thumb;
                if (vertical) ScrollDocView(0, gThumbStart - target);
                else ScrollDocView(gThumbStart - target, 0);
            }
            UpdateDocScrollBars();
            gAltAtScrollStart = false;
            break;
        case sys::kScrollThumbTrack: {
            const sys::WindowHandle bar = lParam != 0 ? static_cast<sys::WindowHandle>(lParam)
                                                      : GetDocumentScrollBar(window, vertical);
            if (LiveScrollInEffect()) {
                // A newer track message follows when the mouse is still on
                // the bar and has moved on from where the bar's own message
                // found it: this one is dropped. (The bar follows the thumb
                // in a loop of its own, so the program's event record still
                // holds the press.)
                const sys::Point now = sys::GetCursorPosition();
                const sys::Point sent = sys::GetMessagePosition();
                const sys::Rect barRect = bar != 0 ? sys::GetWindowRect(bar) : sys::Rect{};
                const bool overBar = now.x >= barRect.left && now.x < barRect.right && now.y >= barRect.top &&
                                     now.y < barRect.bottom;
                if (overBar && (std::abs(now.x - sent.x) > 3 || std::abs(now.y - sent.y) > 3)) return;
                sys::ScrollInfo info;
                info.mask = sys::kScrollInfoPos;
                info.pos = thumb;
                if (bar != 0) sys::SetWindowScrollInfo(bar, sys::kScrollBarControlItself, info, true);
            }
            TrackScrollThumb(vertical, thumb);
            gAltAtScrollStart = false;
            break;
        }
        case sys::kScrollEnd:
            gThumbBar = 0;
            if (prefs.speedScroll && SpeedScrollRegion != 0) EndLiveScroll();
            break;
        default: ScrollByArrow(vertical, static_cast<std::int32_t>(code)); break;
    }
}

bool HandleDocumentWheel(sys::WindowHandle window, sys::WParam wParam, sys::LParam lParam) {
    const std::uint32_t keys = static_cast<std::uint32_t>(wParam & 0xFFFF);
    if (keys & sys::kMouseKeyShift) return false;
    const std::int16_t delta = static_cast<std::int16_t>((wParam >> 16) & 0xFFFF);
    if (delta == 0 || !CurrentDocument) return true;
    if ((keys & sys::kMouseKeyControl) == 0) {
        const sys::WindowHandle bar = GetDocumentScrollBar(window, true);
        const sys::LParam from = static_cast<sys::LParam>(bar);
        // The user's setting is read at every notch, so a change applies at once.
        const std::uint32_t lines = sys::GetWheelScrollLines();
        if (lines == sys::kWheelPageScroll) {
            sys::PostWindowMessage(window, sys::kMessageVScroll, delta < 0 ? sys::kScrollPageDown : sys::kScrollPageUp,
                                   from);
        } else {
            for (std::uint32_t i = 0; i < lines; i++)
                sys::PostWindowMessage(window, sys::kMessageVScroll,
                                       delta < 0 ? sys::kScrollLineDown : sys::kScrollLineUp, from);
        }
        sys::PostWindowMessage(window, sys::kMessageVScroll, sys::kScrollEnd, from);
        return true;
    }
    GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot);
    if (!port) return true;
    GraphicsPort* saved = CurrentPort();
    SetCurrentPort(port);
    ResetViewOrigin();
    ShortPoint point{static_cast<std::int16_t>(sys::PointXOf(lParam)), static_cast<std::int16_t>(sys::PointYOf(lParam))};
    ScreenPointToPort(&point);
    ZoomStep(point, delta < 0);
    SetCurrentPort(saved);
    return true;
}

void InstallScrollBarHooks() {
    PageRefreshHooks hooks = GetPageRefreshHooks();
    hooks.updateScrollBars = UpdateDocScrollBars;
    SetPageRefreshHooks(hooks);
}

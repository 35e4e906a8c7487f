#include "shell/document_paint.h"

#include <vector>

#include "colour/colour_output.h"
#include "editing/chain_link_arrows.h"
#include "editing/drag_feedback.h"
#include "editing/item_redraw.h"
#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/drag_state.h"
#include "model/item_region_services.h"
#include "model/item_services.h"
#include "model/marching_outline.h"
#include "model/preference_records.h"
#include "model/ruler_marks.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/offscreen_paint.h"
#include "shell/document_window.h"
#include "shell/drag_feedback_repaint.h"
#include "shell/frame_window.h"
#include "shell/ruler_cache.h"
#include "shell/rulers.h"
#include "shell/scroll_bars.h"
#include "shell/spread_painting.h"
#include "system/window/messages.h"
#include "ui/busy_cursor.h"


bool IsOutputJobDrawing() {
    const std::int16_t mode = GetOutputMode();
    return mode > 0 || mode == kOutputSystemPrinting;
}

bool UseOffscreenPainting() {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    return preferences && (preferences->flags26 & kAppFlagsOffscreenDrawing) != 0;
}

namespace {

// While a job draws, the paint is only taken off the window's update area.
sys::LResult ValidateOnly(sys::WindowHandle window) {
    sys::PaintInfo info;
    sys::BeginPaint(window, &info);
    sys::EndPaint(window, info);
    sys::Rect left;
    return sys::GetUpdateRect(window, &left, false) ? 1 : 0;
}

sys::DrawObject RegionOfRects(const std::vector<sys::Rect>& rects, std::int16_t dh, std::int16_t dv) {
    std::vector<sys::DrawRect> moved;
    moved.reserve(rects.size());
    for (const sys::Rect& r : rects) moved.push_back({r.left + dh, r.top + dv, r.right + dh, r.bottom + dv});
    if (moved.empty()) return sys::NewRectRegion(0, 0, 0, 0);
    return sys::NewRegionFromRects(moved.data(), moved.size());
}

// The ruler strips, with the origin reset: (0, 0) is the window's corner.
void PaintRulerStrips(sys::DrawObject update, bool offscreen) {
    if (!AreRulersShown()) return;
    const GraphicsPort* port = CurrentPort();
    const std::int16_t ruler = GetRulerWidth();
    const std::int16_t right = static_cast<std::int16_t>(port->portRect.right - sys::GetSystemMetric(sys::kMetricVScrollWidth));
    const std::int16_t bottom =
        static_cast<std::int16_t>(port->portRect.bottom - sys::GetSystemMetric(sys::kMetricHScrollHeight));
    const ShortRect horizontal{port->portRect.left, port->portRect.top, right, static_cast<std::int16_t>(port->portRect.top + ruler)};
    const ShortRect vertical{port->portRect.left, port->portRect.top, static_cast<std::int16_t>(port->portRect.left + ruler), bottom};
    if (!IsShortRectInRegion(horizontal, update) && !IsShortRectInRegion(vertical, update)) return;
    if (!offscreen) {
        // Each strip in the update comes from its kept image when it would be
        // drawn as it was; the others are drawn here.
        bool drawn[2] = {false, false};
        const ShortRect strips[2] = {horizontal, vertical};
        for (int i = 0; i < 2; i++) {
            if (!IsShortRectInRegion(strips[i], update)) {
                drawn[i] = true;
                continue;
            }
            drawn[i] = PaintRulerStripFromImage(i, strips[i]);
        }
        if (!drawn[0] && !drawn[1]) {
            EraseShortRect(horizontal);
            EraseShortRect(vertical);
            DrawRulers();
        } else if (!drawn[0] || !drawn[1]) {
            // The strip copied in is not drawn over: text drawn twice darkens.
            const ShortRect& strip = drawn[0] ? vertical : horizontal;
            sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
            GetClipRegion(clip);
            ClipToShortRect(strip);
            sys::DrawObject within = sys::NewRectRegion(0, 0, 0, 0);
            GetClipRegion(within);
            sys::CombineRegions(within, within, clip, sys::kCombineAnd);
            SetClipRegion(within);
            EraseShortRect(strip);
            DrawRulers();
            SetClipRegion(clip);
            sys::DeleteDrawingObject(within);
            sys::DeleteDrawingObject(clip);
        }
    } else {
        DrawRulers();
    }
    DrawRulerMouseMarks(kRulerMarksDraw, FixedPoint{0, 0});
    // A drag's extent marks were painted over with the rulers: they are
    // drawn again, so that the drag's next erase takes them away.
    if ((DragFeedbackState == 1 || DragFeedbackState == 2) && !ViewScrolling) {
        SetSpreadOrigin(DragFeedbackSpread);
        DrawRulerItemMarks();
        ResetViewOrigin();
    }
}

}  // namespace

sys::LResult PaintDocumentWindow(sys::WindowHandle window) {
    if (IsOutputJobDrawing() || !CurrentDocument) return ValidateOnly(window);
    // The scroll bars and the size box (the window's children 1 to 3) are
    // brought up to date first, so that they show while a long paint runs.
    for (std::uint32_t child = 1; child <= 3; child++)
        if (const sys::WindowHandle control = sys::GetDialogItemWindow(window, child)) sys::UpdateWindow(control);
    GraphicsPort* port = GetDocumentPort(CurrentDocumentSlot);
    // A slot's port follows the slot into its next window.
    if (!port || port->window != window) port = OpenDocumentPort(CurrentDocumentSlot, window);
    if (!port) return ValidateOnly(window);
    GraphicsPort* previousPort = CurrentPort();
    SetCurrentPort(port);
    // The port follows the window's present size.
    AttachPortToWindow(port, window);

    sys::DrawObject savedClip = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(savedClip);
    const std::vector<sys::Rect> rects = sys::GetUpdateRects(window);
    sys::PaintInfo info;
    sys::BeginPaint(window, &info);
    if (info.paint.right <= info.paint.left || info.paint.bottom <= info.paint.top || rects.empty()) {
        sys::EndPaint(window, info);
        sys::DeleteDrawingObject(savedClip);
        SetCurrentPort(previousPort);
        return 0;
    }
    // The update area in port coordinates.
    sys::DrawObject update = RegionOfRects(rects, port->portRect.left, port->portRect.top);
    SetClipRegion(update);

    const bool offscreen = UseOffscreenPainting() && PixelMapRowBytes(*port->pixelMap) == 0 && BeginOffscreenPaint(0);
    SendDocumentWindowEvent(kWindowEventPaint, window, 0);
    DrawingInterrupted = false;
    FastRedrawGreeking = false;
    // The chain arrows are drawn anew with every paint.
    ChainLinksSuppressed = false;
    if (!IsRegionEmpty(update)) {
        // A paint edits no colour and keeps its scale: each colour's screen
        // value is found once, and the scale is not asked of the document for
        // every rectangle converted.
        const ScopedDisplayColorMemo colours;
        const ScopedItemViewScale scale(CurrentDocument->settings.viewScale);
        // The wait cursor shows only when the paint takes longer than 2 seconds.
        const sys::CursorHandle cursor = sys::GetCursorShape();
        SetCursorById(-1);
        ViewStateRecord state;
        SaveViewState(&state);
        const ShortRect before = port->portRect;
        ResetViewOrigin();
        sys::OffsetRegion(update, port->portRect.left - before.left, port->portRect.top - before.top);
        PaintRulerStrips(update, offscreen);

        ShortRect view;
        GetDocViewRect(&view);
        sys::DrawObject viewRegion = sys::NewRectRegion(ToDrawRect(view));
        sys::CombineRegions(update, update, viewRegion, sys::kCombineAnd);
        sys::DeleteDrawingObject(viewRegion);
        SetClipRegion(update);
        UpdateVisibleSpreads();
        DrawingDocumentView = true;
        InterruptibleDrawing = true;
        if (!offscreen) EraseViewBackground();
        const DocumentViewState viewState = GetDocumentViewState(CurrentDocument);
        const bool dragShown = DragFeedbackState == 1 || DragFeedbackState == 2;
        for (std::int16_t spread = viewState.firstVisibleSpread; spread <= viewState.lastVisibleSpread; spread++) {
            SetSpreadOrigin(spread);
            DrawSpread(spread);
            // A drag's XOR feedback was painted over: it is drawn again so that it stays on show.
            if (dragShown && spread == DragFeedbackSpread) RedrawDragFeedback();
            if (DrawingInterrupted) break;
            // The selected item's handles go on top of its freshly drawn spread.
            if (CurrentItem && SelectionMarksOnPaint && GetOutputMode() == kOutputScreen &&
                spread == CurrentDocument->currentSpread && !dragShown)
                if (auto draw = GetItemRegionServices().drawSelectionMarks) draw(0, true);
        }
        InterruptibleDrawing = false;
        DrawingDocumentView = false;
        ItemRecord* selected = ItemAt(CurrentDocument->currentItem);
        const bool outlineShown = (CurrentDocument->documentFlags & kWindowFlagMarchingOutline) != 0;
        if ((CurrentTool == kToolLinking || CurrentTool == kToolUnlinking) && !DrawingInterrupted &&
            ((selected && selected->kind == kItemTextBox) || (CurrentDocument->masterView && outlineShown)))
            DrawTextChainLinks(selected);
        RestoreViewState(state);
        // A real cursor disarms the busy request: the arrow stands in for none.
        sys::CursorHandle back = cursor != 0 ? cursor : GetTableCursor(kCursorIdArrow);
        if (back == 0) back = sys::LoadStandardCursor(sys::kCursorArrow);
        SetCursorHandle(back);
    }
    const bool interrupted = DrawingInterrupted;
    // An interrupted paint is thrown away rather than shown half done.
    if (offscreen) BeginOffscreenPaint(interrupted ? 2 : 1);
    sys::EndPaint(window, info);
    sys::DeleteDrawingObject(update);
    SetClipRegion(savedClip);
    sys::DeleteDrawingObject(savedClip);
    // What the user interrupted is painted again once the input is handled.
    if (interrupted) sys::InvalidateWindowRects(window, rects, false);
    SetCurrentPort(previousPort);
    sys::Rect left;
    return sys::GetUpdateRect(window, &left, false) ? 1 : 0;
}

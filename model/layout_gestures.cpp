// The page gestures of the Document Layout palette's page area: clicks that
// select and jump, drags that move pages or shift a spread's edge across
// the spine, masters dragged in as new pages or onto pages, and deleting
// the selected pages.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "model/document.h"
#include "model/document_view_hooks.h"
#include "model/layout_drop.h"
#include "model/layout_palette.h"
#include "model/layout_palette_state.h"
#include "model/layout_palette_window.h"
#include "model/master_apply.h"
#include "model/master_page_view.h"
#include "model/page_dialogs.h"
#include "model/page_operations.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "model/spread_layout.h"
#include "model/text_reflow_hooks.h"
#include "model/undo_recording.h"
#include "model/view_state.h"
#include "platform/resource_manager.h"
#include "system/controls/control_support.h"
#include "system/draw/draw.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/pending_error.h"
#include "ui/program_frame.h"
#include "ui/window_geometry.h"

namespace {

namespace ctl = sys::controls;

constexpr std::int16_t kCannotDeleteAll = 24;
constexpr std::int16_t kCautionAlert = 513;
constexpr std::int16_t kRemovePages = 17;  // 18: one page
constexpr std::uint16_t kDropOnMastersBit = 0x0010;  // of the word at byte 216
constexpr std::uint32_t kAutoScrollStepMs = 100;     // 6 ticks

bool DropOnMasters() {
    const ApplicationPreferences* p = GetApplicationPreferences();
    return p && (p->flags216 & kDropOnMastersBit);
}


bool Facing() { return CurrentDocument && (CurrentDocument->settings.layoutFlags & kLayoutFacingPages); }

// Leaves master view (its master's row redrawn); false when the view code refused.
bool ReturnToDocumentPages() { return LeaveLayoutMasterView(); }

// The drag outlines, drawn by inverting so that drawing them again erases them.
struct Outlines {
    sys::WindowHandle window = 0;
    std::vector<sys::Point> offsets;  // from the grabbed icon, one per dragged icon
    sys::Rect shown{};
    bool visible = false;

    void Draw(const sys::Rect& r) {
        const sys::DeviceContext dc = sys::GetWindowDeviceContext(window);
        if (!dc) return;
        const sys::Rect area = GetPageAreaRect();
        const sys::DrawObject clip = sys::NewRectRegion(area.left, area.top, area.right, area.bottom);
        sys::SelectClipRegion(dc, clip);
        if (offsets.empty()) ctl::DrawFocusRectangle(dc, r);
        for (const sys::Point& o : offsets) ctl::DrawFocusRectangle(dc, sys::OffsetRect(r, o.x, o.y));
        sys::DeleteDrawingObject(clip);
        sys::ReleaseWindowDeviceContext(window, dc);
    }
    void Show(const sys::Rect& r) {
        if (visible && r == shown) return;
        Hide();
        Draw(r);
        shown = r;
        visible = true;
    }
    void Hide() {
        if (visible) Draw(shown);
        visible = false;
    }
};

void JumpToPage(std::int32_t page) {
    const std::int32_t old = GetCurrentPageIndex();
    if (!ReturnToDocumentPages()) return;
    ViewScrollToPage(static_cast<std::int16_t>(page));
    RedrawPageIconPair(old, page);
}

void SelectRun(std::int32_t first, std::int32_t count) {
    SizePageSelection(GetLastPageNumber());
    for (std::int32_t i = 0; i < count; i++) SetPageSelected(first + i, true);
}

// The click rules of a release on the pressed icon.
void ClickPage(std::int32_t page, std::uint16_t modifiers, bool wasSelected) {
    const ApplicationPreferences* p = GetApplicationPreferences();
    const bool swap = p && (p->flags26 & 0x0400);
    const bool toggle = (modifiers & (swap ? kModifierShift : kModifierControl)) != 0;
    const bool extend = (modifiers & (swap ? kModifierControl : kModifierShift)) != 0;
    auto anchorFromSelection = [] {
        if (LayoutPalette.selectedPageCount == 1) {
            std::int32_t p = PageSelectionSize();
            while (p >= 1 && !IsPageSelected(p)) p--;
            LayoutPalette.anchorPage = static_cast<std::int16_t>(p);
            LayoutPalette.anchorKind = kAnchorKindPage;
        } else {
            LayoutPalette.anchorPage = 0;
            LayoutPalette.anchorKind = kAnchorKindNone;
        }
    };
    if (toggle) {
        SetPageSelected(page, !wasSelected);
        anchorFromSelection();
    } else if (extend) {
        if (!wasSelected) {
            ExtendPageSelection(page - 1);
        } else {
            for (std::int32_t q = page + 1; q <= PageSelectionSize(); q++) SetPageSelected(q, false);
        }
        anchorFromSelection();
    }
}

}  // namespace

void TrackPageAreaClick(sys::WindowHandle window, sys::Point press, std::uint16_t modifiers) {
    if (!CurrentDocument || !LayoutPalette.layoutReady) return;
    static std::uint64_t lastClickTime = 0;  // ticks on the clock that does not wrap
    static std::int32_t lastClickPage = 0;
    if (PageSelectionSize() != GetLastPageNumber()) AdjustPageSelectionAfterChange(0, 0, 0);
    std::int32_t index = -1;
    const int hit = HitTestPageIcon(press, &index);
    if (hit == 0) {
        ClearLayoutSelection(true);
        InvalidateLayoutAreas();
        return;
    }
    const std::int32_t page = index + 1;
    if (hit == 2) {
        // A number label: the jump happens when the button comes up on it.
        sys::SetCaptureWindow(window);
        sys::QueuedMessage m;
        sys::Point at = press;
        while (NextTrackingMouseMessage(&m)) {
            at = sys::ScreenToClient(window, m.point);
            if (m.message == sys::kMessageLeftButtonUp) break;
        }
        sys::ReleaseCaptureWindow();
        std::int32_t again = -1;
        if (HitTestPageIcon(at, &again) == 2 && again == index) JumpToPage(page);
        return;
    }
    const bool wasSelected = IsPageSelected(page);
    PageIconInfo source;
    DescribePageIcon(page, &source);
    const sys::Rect icon = GetPageIconRect(page);
    const sys::Point grab{press.x - icon.left, press.y - icon.top};
    if (!wasSelected && !(modifiers & (kModifierShift | kModifierControl))) {
        DeselectAllPages(false);
        SetPageSelected(page, true);
        LayoutPalette.anchorPage = static_cast<std::int16_t>(page);
        LayoutPalette.anchorKind = kAnchorKindPage;
        LayoutPalette.clickFinished = 0;
    }
    DeselectAllMasters();
    InvalidateLayoutAreas();
    sys::UpdateWindow(window);
    Outlines outlines;
    outlines.window = window;
    if (LayoutPalette.selectedPageCount >= 2) {
        std::int32_t first = 0, last = 0;
        GetVisiblePageRange(&first, &last);
        for (std::int32_t p = first; p >= 1 && p <= last; p++) {
            if (!IsPageSelected(p)) continue;
            const sys::Rect r = GetPageIconRect(p);
            outlines.offsets.push_back({r.left - icon.left, r.top - icon.top});
        }
    }
    const int width = sys::GetSystemMetric(sys::kMetricDoubleClickWidth);
    const int height = sys::GetSystemMetric(sys::kMetricDoubleClickHeight);
    sys::SetCaptureWindow(window);
    sys::QueuedMessage m;
    sys::Point at = press;
    bool started = false;
    DropFeedbackKind cursor = kDropNone;
    DropResult result;
    bool armed = true;  // the press was inside the area
    sys::Point stepped = press;
    // Held beside the area, the drag goes on scrolling it, a step each 6 ticks.
    auto resting = [&] { return started && armed && !GetPageAreaRect().Contains(at) ? kAutoScrollStepMs : 0u; };
    while (NextTrackingMouseMessage(&m, nullptr, resting())) {
        at = sys::ScreenToClient(window, m.point);
        if (m.message == sys::kMessageLeftButtonUp) break;
        if (!started && (std::abs(at.x - press.x) >= width || std::abs(at.y - press.y) >= height)) started = true;
        if (!started) continue;
        if (GetPageAreaRect().Contains(at)) armed = true;
        else if (armed && AutoScrollPageArea(at)) outlines.visible = false;  // the scroll drew over them
        const sys::Rect outline = sys::OffsetRect(icon, at.x - grab.x - icon.left, at.y - grab.y - icon.top);
        const bool droppable = ResolvePaletteDropTarget(at, source, index, outline, false, &result);
        outlines.Show(outline);
        const DropFeedbackKind shown = droppable ? ShownDropFeedback(result.feedback, source.image, false) : kDropNone;
        if (shown != cursor) {
            SetDropCursor(shown);
            cursor = shown;
        }
        if (at != stepped) PaceDragStep();
        stepped = at;
    }
    sys::ReleaseCaptureWindow();
    SetDropCursor(kDropNone);
    outlines.Hide();
    LayoutPalette.clickFinished = 1;
    const std::uint64_t now = TicksNow64();
    const bool doubleClick =
        !started && lastClickPage == page && now - lastClickTime < MillisecondsToTicks(sys::GetDoubleClickTime());
    lastClickTime = now;
    lastClickPage = page;
    if (doubleClick && LayoutPalette.selectedPageCount == 1 && IsPageSelected(page)) {
        JumpToPage(page);
        LayoutPalette.anchorPage = static_cast<std::int16_t>(page);
        LayoutPalette.anchorKind = kAnchorKindPage;
        InvalidateLayoutAreas();
        return;
    }
    const std::uint16_t releaseModifiers = modifiers;
    if (started) {
        const sys::Rect outline = sys::OffsetRect(icon, at.x - grab.x - icon.left, at.y - grab.y - icon.top);
        if (ResolvePaletteDropTarget(at, source, index, outline, false, &result) &&
            (result.targetPage >= 0 || result.shift != 0)) {
            LayoutPalette.absoluteNumbering = IsKeyHeldNow(sys::kKeyMenu) ? 1 : 0;
            if (result.shift != 0) {
                std::int32_t spread = 0, first = 0, last = 0;
                LocateDocumentPage(result.dropPage, &spread, nullptr);
                DocumentSpreadPages(spread, &first, &last);
                PageLocation location{};
                LocatePage(&location, static_cast<std::int16_t>(first), true);
                SpreadRecord* record =
                    GetSpreadListEntry(CurrentDocument->settings.masterSpreadCount + spread - 1);
                std::int32_t runFirst = 0, runLast = 0;
                NextSelectedPageRun(&runFirst, &runLast, false);
                const std::int32_t count = LayoutPalette.selectedPageCount;
                if (record && ShiftSpreadItems(record, location, CurrentDocument->settings.pageSize[0] * result.shift,
                                               1, 1)) {
                    NumberSpreadGroups();
                    ReflowPagesIntoSpreads();
                    RequestTextReflow(0);
                    MarkDocumentModified();
                }
                if (runFirst >= 1) SelectRun(runFirst, count);
                LayoutPalette.suppressPageRefresh = 1;
                InvalidateLayoutAreas();
                return;
            }
            if (!ReturnToDocumentPages()) return;
            std::uint16_t flags = static_cast<std::uint16_t>(result.flags & ~kInsertApplyMaster);
            if (Facing() && (flags & kInsertBefore) && result.feedback == kDropLeftPage) flags |= kInsertLeftwards;
            const std::int32_t target = result.targetPage;
            bool moved = false;
            LayoutPalette.suppressPageRefresh = 1;
            if (LayoutPalette.selectedPageCount < 2) {
                moved = MovePages(static_cast<std::int16_t>(page), static_cast<std::int16_t>(page),
                                  static_cast<std::int16_t>(target), flags);
                // The anchor and the selection follow the page only where it went.
                if (moved) {
                    const std::int32_t newPage = std::clamp(target < page ? target + 1 : target, 1, GetLastPageNumber());
                    if (LayoutPalette.anchorPage == page) LayoutPalette.anchorPage = static_cast<std::int16_t>(newPage);
                    SelectRun(newPage, 1);
                }
            } else {
                moved = MoveSelectedPageRuns(target, flags);
            }
            LayoutPalette.suppressPageRefresh = 0;
            if (moved) {
                ViewUpdateScrollBars();
                NumberSpreadGroups();
                MarkDocumentModified();
            }
            UpdateFacingMargin();
            InvalidateLayoutAreas();
            return;
        }
        if (!sys::Rect{icon.left - 1, icon.top - 1, icon.right + 1, icon.bottom + 1}.Contains(at)) {
            InvalidateLayoutAreas();
            return;
        }
    }
    ClickPage(page, releaseModifiers, wasSelected);
    InvalidateLayoutAreas();
}

std::int32_t DragMasterIntoPageArea(sys::WindowHandle palette, std::uint16_t master, std::int32_t dx, std::int32_t dy) {
    const sys::WindowHandle area = GetLayoutPageArea();
    if (!CurrentDocument || !area) return -1;
    (void)palette;
    DeselectAllPages(false);
    PageIconInfo source;
    SpreadRecord* spread = GetSpreadListEntry(master - 1);
    source.image = spread && CountSpreadPages(spread) == 1 ? kIconSingleMaster : kIconFacingMaster;
    source.kind = kAnchorKindMaster;
    source.master = static_cast<std::int16_t>(master);
    const bool onMasters = DropOnMasters();
    sys::SetCaptureWindow(area);
    sys::QueuedMessage m;
    sys::Point at{};
    DropResult result;
    bool droppable = false;
    DropFeedbackKind cursor = kDropNone;
    Outlines outlines;
    outlines.window = area;
    // The page a drop onto a page would take its master, shown selected.
    std::int32_t shownTarget = 0;
    auto showTarget = [&](std::int32_t page) {
        if (page == shownTarget) return;
        outlines.Hide();  // the icons are drawn again under them
        if (shownTarget >= 1) SetPageSelected(shownTarget, false);
        if (page >= 1) SetPageSelected(page, true);
        RedrawPageIconPair(shownTarget, page);
        sys::UpdateWindow(area);
        shownTarget = page;
    };
    bool armed = false;
    // Alt changes the cursor even while the mouse rests.
    bool altHeld = IsKeyHeldNow(sys::kKeyMenu);
    // The point where the pointer came in is the first one followed.
    bool entering = true;
    for (;;) {
        if (entering) {
            m = sys::QueuedMessage{};
            m.message = sys::kMessageMouseMove;
            m.point = sys::GetCursorPosition();
            entering = false;
        } else if (!NextTrackingMouseMessage(&m, &altHeld,
                                             armed && !GetPageAreaRect().Contains(at) ? kAutoScrollStepMs : 0u)) {
            break;
        }
        at = sys::ScreenToClient(area, m.point);
        if (m.message == sys::kMessageLeftButtonUp) break;
        if (GetPageAreaRect().Contains(at)) armed = true;
        else if (armed && AutoScrollPageArea(at)) outlines.visible = false;
        if (LayoutPalette.masterArea) {
            const sys::Point inMasters = sys::ScreenToClient(LayoutPalette.masterArea, m.point);
            if (sys::GetClientRect(LayoutPalette.masterArea).Contains(inMasters)) {
                showTarget(0);
                outlines.Hide();
                sys::ReleaseCaptureWindow();
                SetDropCursor(kDropNone);
                return 0;
            }
        }
        // The dragged master's page icon, at the grab offset.
        const sys::Rect outline{at.x - dx, at.y - dy, at.x - dx + kIconWidth, at.y - dy + kIconHeight};
        droppable = ResolvePaletteDropTarget(at, source, -1, outline, onMasters, &result);
        const bool ontoPage = droppable && onMasters && result.feedback == kDropNone && result.targetPage >= 1 &&
                              GetPageIconRect(result.targetPage).Contains(at);
        showTarget(ontoPage ? result.targetPage : 0);
        outlines.Show(outline);
        const DropFeedbackKind shown =
            droppable ? ShownDropFeedback(result.feedback, source.image, IsKeyHeldNow(sys::kKeyMenu)) : kDropNone;
        if (shown != cursor) {
            SetDropCursor(shown);
            cursor = shown;
        }
    }
    sys::ReleaseCaptureWindow();
    outlines.Hide();
    showTarget(0);
    SetDropCursor(kDropNone);
    droppable = ResolvePaletteDropTarget(at, source, -1, {}, onMasters, &result);
    if (!droppable || result.targetPage < 0) return -1;
    const bool alt = IsKeyHeldNow(sys::kKeyMenu);
    if (result.feedback == kDropNone && result.targetPage >= 1 && GetPageIconRect(result.targetPage).Contains(at)) {
        if (!ReturnToDocumentPages()) return 1;
        LayoutPalette.suppressPageRefresh = 1;
        const auto page = static_cast<std::int16_t>(result.targetPage);
        ApplyMasterToPages(static_cast<std::int16_t>(-static_cast<std::int16_t>(master)), page, page, 1);
        LayoutPalette.suppressPageRefresh = 0;
        MarkDocumentModified();
        ResetPageSelection();
        InvalidateLayoutAreas();
        return 1;
    }
    CurrentDocument->settings.newPageMaster = master;
    if (!ReturnToDocumentPages()) return 1;
    DeselectAllMasters();
    std::uint16_t flags = result.flags;
    if (!alt) {
        flags |= kInsertNumberGroups;
        if (flags & kInsertNewSpreads) flags &= static_cast<std::uint16_t>(~kInsertLeftwards);
        LayoutPalette.suppressPageRefresh = 1;
        const bool inserted = InsertPages(static_cast<std::int16_t>(result.targetPage), 1, flags, nullptr);
        LayoutPalette.suppressPageRefresh = 0;
        if (inserted) AdjustPageSelectionAfterChange(1, result.targetPage, 1);
    } else {
        std::int32_t position = result.targetPage;
        std::uint16_t preset = static_cast<std::uint16_t>(flags | kInsertNumberGroups);
        if (position == 0) preset |= kInsertNumberGroups | kInsertBefore;
        if (preset & kInsertBefore) position++;
        PresetInsertPages(static_cast<std::int16_t>(position), preset);
        // Page > Insert, as the menu runs it: the command goes to the frame.
        if (const sys::WindowHandle frame = GetFrameWindow())
            sys::SendWindowMessage(frame, sys::kMessageCommand, kCommandInsertPages, 0);
        PresetInsertPages(-1, 0);
    }
    MarkDocumentModified();
    InvalidateLayoutAreas();
    return 1;
}

void DeleteSelectedPages(std::int32_t pageIndex, bool alt) {
    if (!CurrentDocument) return;
    const std::int32_t pages = GetLastPageNumber();
    if (LayoutPalette.selectedPageCount >= pages || pages <= 1) {
        AlertErrorCode(kCannotDeleteAll);
        return;
    }
    const bool several = LayoutPalette.selectedPageCount >= 2;
    if (!alt) {
        SetAlertTextsFromList(0, several ? kRemovePages : kRemovePages + 1, 0, 0);
        if (AlertWithWarningIcon(kCautionAlert, nullptr) == kAlertButtonCancel) return;
    }
    if (!ReturnToDocumentPages()) return;
    EndToolState();
    LayoutPalette.suppressPageRefresh = 1;
    if (!several) {
        const std::int32_t page = pageIndex + 1;
        DeletePages(static_cast<std::int16_t>(page), static_cast<std::int16_t>(page), 0);
        if (LayoutPalette.anchorPage == page) {
            LayoutPalette.anchorPage = 0;
            LayoutPalette.anchorKind = kAnchorKindNone;
            UpdateLayoutPageField(-1);
        } else if (LayoutPalette.anchorPage > page) {
            LayoutPalette.anchorPage--;
        }
    } else {
        std::vector<std::pair<std::int32_t, std::int32_t>> runs;
        std::int32_t first = 0, last = 0;
        while (NextSelectedPageRun(&first, &last, true)) runs.emplace_back(first, last);
        for (std::size_t i = 0; i < runs.size(); i++) {
            const bool final = i + 1 == runs.size();
            DeletePages(static_cast<std::int16_t>(runs[i].first), static_cast<std::int16_t>(runs[i].second),
                        final ? 0 : kDeleteNoReflow);
        }
    }
    LayoutPalette.suppressPageRefresh = 0;
    if (GetLastPageNumber() == pages) ResetPageSelection();
    else AdjustPageSelectionAfterChange(several ? 0 : 2, pageIndex, 1);
    NumberSpreadGroups();
    MarkDocumentModified();
    LayoutPalette.selectedPageCount = 0;
    SizePageSelection(GetLastPageNumber());
    InvalidateLayoutAreas();
}

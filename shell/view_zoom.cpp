#include "shell/view_zoom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_slots.h"
#include "model/group.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_list.h"
#include "model/layout_palette.h"
#include "model/layout_thumbnails.h"
#include "model/preference_records.h"
#include "model/undo_recording.h"
#include "model/mouse_drag.h"
#include "model/page_refresh.h"
#include "model/selection.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "pictures/picture_box.h"
#include "text/composed_lines.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "platform/graphics_device.h"
#include "platform/message_parameters.h"
#include "platform/transform.h"
#include "shell/clipboard_window.h"
#include "shell/command_dispatch.h"
#include "shell/document_window.h"
#include "shell/frame_window.h"
#include "shell/scroll_bars.h"
#include "shell/tool_defaults.h"
#include "shell/tools.h"
#include "shell/view_scrolling.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/current_event.h"
#include "ui/event_polling.h"
#include "ui/program_frame.h"

ShortPoint ZoomPoint{0, 0};
bool OneShotPageFit = false;
bool FitForAllWindows = false;

namespace {

// The position after the last zoom: a second fit from there is no change.
std::int16_t gZoomedH = -1;
std::int32_t gZoomedV = -1;
ViewPercentShow gViewPercentShow = nullptr;
// Per slot: the chosen zoom and the item current when thumbnails began.
Fixed gChosenZoom[kDocumentSlotCount] = {};
ItemRecord* gItemBeforeThumbnails[kDocumentSlotCount] = {};

DocumentSettings& Settings() { return CurrentDocument->settings; }
bool Flag(std::uint16_t bit) { return (Settings().displayFlags & bit) != 0; }
void SetFlag(std::uint16_t bit, bool on) {
    Settings().displayFlags = static_cast<std::uint16_t>(on ? Settings().displayFlags | bit : Settings().displayFlags & ~bit);
}

// The view saved on entering fit or thumbnails: scale, vertical and
// horizontal positions, in the record's saved-view words.
void SaveScrollPositions() {
    CurrentDocument->savedView[1] = static_cast<std::uint32_t>(CurrentDocument->scrollV);
    CurrentDocument->savedView[2] = static_cast<std::uint16_t>(CurrentDocument->scrollH);
}
void SaveScale() { CurrentDocument->savedView[0] = static_cast<std::uint32_t>(Settings().viewScale); }
void RestoreSavedView() {
    CurrentDocument->scrollV = static_cast<std::int32_t>(CurrentDocument->savedView[1]);
    CurrentDocument->scrollH = static_cast<std::int16_t>(CurrentDocument->savedView[2] & 0xFFFF);
    const Fixed scale = static_cast<Fixed>(CurrentDocument->savedView[0]);
    if (scale > 0) SetDocViewScale(scale);
}

std::int16_t SlotIndex() {
    return CurrentDocumentSlot >= 0 && CurrentDocumentSlot < kDocumentSlotCount ? CurrentDocumentSlot : 0;
}

Fixed ClampScale(Fixed scale, Fixed largest) {
    const Fixed ratio = GetScreenRatio();
    return std::clamp(scale, FixedMultiply(kSmallestDisplayScale, ratio), FixedMultiply(largest, ratio));
}

std::int16_t Round16(Fixed value) { return static_cast<std::int16_t>(FixedRoundToInt(value)); }

void NotePageChange(std::int16_t before) {
    const std::int16_t now = GetCurrentPageIndex();
    if (now == before) return;
    const ApplicationPreferences* prefs = GetApplicationPreferences();
    if (prefs && (prefs->flags24 & kAppFlagsLayoutPaletteShown)) RedrawPageIconPair(before, now);
    const PageRefreshHooks hooks = GetPageRefreshHooks();
    if (hooks.updatePageField) hooks.updatePageField(0);
}

// What a zoom that centres on the current item brings to the view's centre:
// the insertion point's line when the page of the box holding it is in
// view, else the item when its page is; nothing otherwise.
struct CentreTarget {
    bool wanted = false;
    std::int16_t spread = 0;
    FixedRect rect{};
};

bool ItemPageInView(ItemRecord* item, bool spreadWillDo) {
    PageLocation location{};
    LocateItemPage(&location, item, true);
    const bool realPage = location.pageNumber > 0 && location.pageNumber < kOnNoPage;
    if (spreadWillDo || !realPage) return IsSpreadInView(static_cast<std::int16_t>(location.spreadIndex));
    return IsPageInView(static_cast<std::int16_t>(location.spreadIndex), static_cast<std::int16_t>(location.column),
                        static_cast<std::int16_t>(location.pageNumber));
}

CentreTarget CurrentItemCentre(bool alt) {
    CentreTarget target;
    if (!CurrentItem) return target;
    UpdateVisibleSpreads();
    TextBoxRecord* box = AsTextBox(CurrentItem);
    const StoryRecord* story = box ? DerefStory(GetBoxStory(box)) : nullptr;
    if (box && story && CurrentTool == kToolContent) {
        const std::int32_t caret = story->selectionStart;
        TextBoxRecord* holder = FindChainBoxAtOffset(box, caret, false);
        if (holder && ItemPageInView(holder, alt)) {
            target.wanted = true;
            target.spread = GetItemSpreadIndex(holder);
            std::int32_t line = 0;
            Fixed h = 0;
            TextBoxRecord* found = LocateTextLine(holder, caret, false, &line, &h);
            const LineRecord* lines = found ? GetBoxLines(found) : nullptr;
            if (lines && line >= 0 && line < found->lineCount) {
                TextColumns columns{};
                SetupTextColumns(found, &columns);
                const LineRecord& r = lines[line];
                const Fixed left = columns.frame.left + h;
                target.rect = {columns.frame.top + r.top, left, columns.frame.top + r.bottom, left + kFixedOne};
                // The lines of a turned, skewed or flipped box are drawn
                // through its content transform: the insertion point's
                // rectangle goes through it to the page.
                if (const TransformRecord* drawn = GetTextContentTransform(found)) {
                    const std::int16_t kind = ClassifyTransform(*drawn);
                    if (kind != kTransformIdentity && kind != kTransformTranslate) {
                        const FixedRect unturned = target.rect;
                        GetTransformedRectBounds(&target.rect, unturned.top, unturned.left, unturned.bottom, unturned.right,
                                                 drawn);
                    }
                }
            } else {
                GetItemBounds(holder, &target.rect, false, 0);
            }
            return target;
        }
    }
    if (ItemPageInView(CurrentItem, false)) {
        target.wanted = true;
        target.spread = GetItemSpreadIndex(CurrentItem);
        GetItemBounds(CurrentItem, &target.rect, false, 0);
    }
    return target;
}

// The whole content area, rulers included.
void InvalidateContentArea() {
    ShortRect view;
    GetDocViewRect(&view);
    if (AreRulersShown()) {
        view.top = static_cast<std::int16_t>(view.top - GetRulerWidth());
        view.left = static_cast<std::int16_t>(view.left - GetRulerWidth());
    }
    InvalidatePortRect(view);
}

// Lines are composed for a view scale (their greeking among other things)
// and shapes are cached at it: every spread's text boxes compose again when
// next drawn and the other items make their view shapes anew.
void DropViewScaleCompositions() {
    for (std::int32_t k = CountSpreadListEntries() - 1; k >= 0; k--) {
        SpreadRecord* spread = GetSpreadListEntry(k);
        if (!spread) continue;
        // A spread's items run to the next spread in the one item list.
        for (ItemRecord* item = ItemAt(spread->next); item && item->kind != kItemSpread; item = ItemAt(item->next)) {
            if (TextBoxRecord* box = AsTextBox(item)) {
                box->lineCount = 0;
                box->compositionFlags = static_cast<std::uint16_t>(box->compositionFlags & ~kLinesValid);
            }
            if (item->kind != kItemGroup && item->kind != kItemSpread) FreeItemShapeCaches(item);
        }
    }
}

void DefaultViewPercentShow(Fixed displayScale) {
    const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot);
    const sys::WindowHandle bar = window != 0 ? sys::GetDialogItemWindow(window, 5) : 0;
    const sys::WindowHandle field = bar != 0 ? sys::GetDialogItemWindow(bar, 4) : 0;
    if (field == 0) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>((static_cast<std::int64_t>(displayScale) * 100) >> 16));
    sys::SetWindowText(field, text);
}

struct PortScope {
    GraphicsPort* saved = CurrentPort();
    bool open = UseCurrentDocumentPort();
    ~PortScope() {
        if (open) ResetViewOrigin();
        SetCurrentPort(saved);
    }
};

}  // namespace

ZoomToolDefaults GetZoomToolDefaults() {
    ZoomToolDefaults defaults;
    if (auto* record = static_cast<ZoomToolRecord*>(GetToolDefaultsRecord(kToolZoom))) {
        // A record that cannot be a zoom range keeps the factory values.
        if (record->minimum > 0 && record->maximum >= record->minimum && record->increment > 0) {
            defaults.maximum = record->maximum;
            defaults.minimum = record->minimum;
            defaults.increment = record->increment;
        }
        FreePointer(record);
    }
    return defaults;
}

Fixed WholePercentage(Fixed scale) {
    const std::int64_t percent = (static_cast<std::int64_t>(scale) * 100) >> 16;
    return static_cast<Fixed>((percent << 16) / 100);
}

Fixed LargestDisplayScaleFor(Fixed ratio) {
    if (ratio <= 0) return kLargestDisplayScale;
    return std::min(kLargestDisplayScale, WholePercentage(FixedDivide(kLargestScreenScale, ratio)));
}

Fixed GetLargestDisplayScale() { return LargestDisplayScaleFor(GetScreenRatio()); }

void SetViewPercentShow(ViewPercentShow show) { gViewPercentShow = show; }
void ShowViewPercent(Fixed displayScale) {
    (gViewPercentShow ? gViewPercentShow : DefaultViewPercentShow)(displayScale);
}

Fixed GetChosenZoom(std::int16_t slot) {
    return slot >= 0 && slot < kDocumentSlotCount ? gChosenZoom[slot] : 0;
}

void ZoomDocumentView(Fixed scale, std::int16_t mode, const ShortRect* target) {
    if (!CurrentDocument) return;
    PortScope port;
    if (!port.open) return;
    const Fixed largest = GetLargestDisplayScale();
    const Fixed ratio = GetScreenRatio();
    const bool wasFit = Flag(kViewFitInWindow), wasThumbnails = Flag(kViewThumbnails);
    const bool preview = mode == kZoomPreview;
    if (preview) mode = kZoomScaleOnly;
    const ShortPoint keptZoomPoint = ZoomPoint;
    const std::int16_t slot = SlotIndex();
    bool changed = false;
    const bool alt = (GetCurrentEvent().modifiers & kModifierAlt) != 0;

    // Leaving and entering thumbnails.
    if (wasThumbnails && scale != kZoomThumbnails && mode != kZoomScaleOnly) {
        if (gItemBeforeThumbnails[slot]) SelectItem(gItemBeforeThumbnails[slot]);
        gItemBeforeThumbnails[slot] = nullptr;
        changed = true;
    }
    bool enteringThumbnails = false;
    std::int16_t pageBeforeThumbnails = 0;
    if (!wasThumbnails && scale == kZoomThumbnails && mode != kZoomScaleOnly) {
        // A temporary selection group stands for a selection, not an item:
        // the step it belongs to ends before it is given up.
        if (const GroupRecord* group = CurrentItem && CurrentItem->kind == kItemGroup ? AsGroup(CurrentItem) : nullptr;
            group && (group->groupFlags & kGroupTemporary))
            PrepareUndo(0);
        gItemBeforeThumbnails[slot] = CurrentItem;
        if (CurrentItem) SelectItem(nullptr);
        SaveScale();
        PrepareUndo(0);
        changed = true;
        enteringThumbnails = true;
        pageBeforeThumbnails = GetCurrentPageIndex();
        if (!wasFit) SaveScrollPositions();
    }

    // Fit in window, or the marquee.
    ShortRect fitTarget{0, 0, 0, 0};
    std::int16_t fitSpread = 0;
    bool centreFit = false;
    const bool fit = scale == kZoomFitInWindow;
    const std::uint16_t fitBefore = Settings().displayFlags & kViewFitInWindow;
    if (fit) SetFlag(kViewFitInWindow, true);
    if (fit) {
        ShortRect t;
        if (!target) {
            PageLocation location;
            const std::int16_t page = GetCurrentPageIndex();
            LocatePage(&location, page, false);
            fitSpread = static_cast<std::int16_t>(location.spreadIndex > 0 ? location.spreadIndex : 1);
            if (!wasThumbnails && !wasFit) {
                SaveScrollPositions();
                SaveScale();
            }
            if (alt && !FitForAllWindows && !OneShotPageFit) {
                FixedRect bounds;
                GetItemBounds(GetSpreadByIndex(fitSpread), &bounds, false, 0);
                t = {Round16(bounds.left), Round16(bounds.top), Round16(bounds.right), Round16(bounds.bottom)};
            } else {
                SpreadRecord* spread = GetSpreadByIndex(fitSpread);
                const std::int32_t index = spread ? page - spread->firstPageNumber : 0;
                FixedRect r{Settings().pageOffset[1], Settings().pageOffset[0], Settings().pageOffset[1] + Settings().pageSize[1],
                            Settings().pageOffset[0] + Settings().pageSize[0]};
                if (CurrentDocument->masterView) {
                    // The page current in master view is the master page
                    // shown: all the pages of its spread, both of a facing one.
                    fitSpread = static_cast<std::int16_t>(CurrentDocument->shownMasterPage);
                    spread = GetSpreadByIndex(fitSpread);
                    for (std::int32_t i = 0; spread && i < CountSpreadPages(spread); i++) {
                        const FixedRect& p = GetPageEntry(spread, i)->rect;
                        if (i == 0) r = p;
                        r = {std::min(r.top, p.top), std::min(r.left, p.left), std::max(r.bottom, p.bottom),
                             std::max(r.right, p.right)};
                    }
                } else if (spread && index >= 0 && index < CountSpreadPages(spread)) {
                    r = GetPageEntry(spread, index)->rect;
                }
                t = {Round16(r.left), Round16(r.top), Round16(r.right), Round16(r.bottom)};
                t.right = static_cast<std::int16_t>(t.right + 3);
                t.bottom = static_cast<std::int16_t>(t.bottom + 3);
                InsetShortRect(&t, -10, -10);
            }
            OneShotPageFit = false;
            fitTarget = t;
            centreFit = true;
            mode = kZoomKeepTopLeft;
        } else {
            t = *target;
            ZoomPoint.h = static_cast<std::int16_t>(ZoomPoint.h + (ZoomPoint.h <= t.left ? 4 : -4));
            ZoomPoint.v = static_cast<std::int16_t>(ZoomPoint.v + (ZoomPoint.v <= t.top ? 4 : -4));
            InsetShortRect(&t, -4, -4);
            SetFlag(kViewFitInWindow, false);
        }
        ShortRect view;
        GetDocViewRect(&view);
        InsetShortRect(&view, 1, 1);
        view.right = static_cast<std::int16_t>(view.right - 1);
        view.bottom = static_cast<std::int16_t>(view.bottom - 1);
        const std::int32_t tw = std::max(1, t.right - t.left), th = std::max(1, t.bottom - t.top);
        scale = std::min(FixedDivide(IntToFixed(view.right - view.left), IntToFixed(tw)),
                         FixedDivide(IntToFixed(view.bottom - view.top), IntToFixed(th)));
        if (target) scale = FixedMultiply(scale, Settings().viewScale);
        scale = ClampScale(scale, largest);
        if (!target && scale == Settings().viewScale && CurrentDocument->scrollH == gZoomedH &&
            CurrentDocument->scrollV == gZoomedV)
            mode = kZoomScaleOnly, centreFit = false;
        if (preview) {
            Settings().displayFlags = static_cast<std::uint16_t>((Settings().displayFlags & ~kViewFitInWindow) | fitBefore);
            if (scale != Settings().viewScale) ShowViewPercent(FixedDivide(scale, ratio));
            ZoomPoint = keptZoomPoint;
            return;
        }
    }

    // Thumbnails.
    if (scale == kZoomThumbnails) {
        SetFlag(kViewThumbnails, true);
        const Fixed points = Settings().pageSize[0] + Settings().pageSize[1];
        scale = WholePercentage(FixedDivide(IntToFixed(175), points > 0 ? points : IntToFixed(1404)));
        if (mode != kZoomScaleOnly && changed && !preview) ClearPageMarks(false);
    } else if (mode != kZoomScaleOnly || !wasThumbnails) {
        SetFlag(kViewThumbnails, false);
    }
    if (preview) {
        ShowViewPercent(FixedDivide(ClampScale(scale, largest), ratio));
        ZoomPoint = keptZoomPoint;
        return;
    }
    if (!fit) SetFlag(kViewFitInWindow, false);
    scale = std::min(scale, FixedMultiply(largest, ratio));
    const Fixed old = Settings().viewScale > 0 ? Settings().viewScale : kFixedOne;
    const std::int16_t pageBefore = GetCurrentPageIndex();
    // Decided at the old scale: what was in view is what may be centred.
    const CentreTarget centre = mode == kZoomCentreCurrent ? CurrentItemCentre(alt) : CentreTarget{};
    if (scale != old || target || changed) {
        // Picture previews were drawn for the old scale.
        InvalidatePictureCaches(nullptr, kPictureChangeViewScale);
        // The anchor: a point of the view at the old scale, and where in
        // the view it must appear at the new scale.
        ShortRect view;
        GetDocViewRect(&view);
        std::int32_t docH = 0, docV = 0, placeH = 0, placeV = 0;
        const std::int32_t centreH = (view.right - view.left) / 2, centreV = (view.bottom - view.top) / 2;
        switch (mode) {
            case kZoomCentre:
                if (target) {
                    // The zoom point has moved in from the corner the drag
                    // began at: half the marquee on from it is its middle.
                    placeH = centreH;
                    placeV = centreV;
                    const int towardH = 2 * ZoomPoint.h < target->left + target->right ? 1 : -1;
                    const int towardV = 2 * ZoomPoint.v < target->top + target->bottom ? 1 : -1;
                    docH = ZoomPoint.h - view.left + (target->right - target->left) / 2 * towardH;
                    docV = ZoomPoint.v - view.top + (target->bottom - target->top) / 2 * towardV;
                } else {
                    docH = ZoomPoint.h - view.left;
                    docV = ZoomPoint.v - view.top;
                    placeH = centreH;
                    placeV = centreV;
                }
                break;
            case kZoomKeepPoint:
                docH = placeH = ZoomPoint.h - view.left;
                docV = placeV = ZoomPoint.v - view.top;
                break;
            case kZoomCentreCurrent: {
                if (!CurrentItem && (wasFit || wasThumbnails)) RestoreSavedView();
                docH = placeH = centreH;
                docV = placeV = centreV;
                const DocumentViewState state = GetDocumentViewState(CurrentDocument);
                UpdateVisibleSpreads();
                ShortRect first;
                GetFirstSpreadScreenRect(&first);
                const std::int32_t rows = (CurrentDocument->scrollV + view.bottom - view.top) /
                                          std::max<std::int32_t>(1, state.spreadRowHeight) + 1;
                if (rows > Settings().documentSpreadCount && !CurrentDocument->masterView) {
                    const std::int32_t lastBottom = static_cast<std::int32_t>(Settings().documentSpreadCount) *
                                                        std::max<std::int32_t>(1, state.spreadRowHeight) -
                                                    CurrentDocument->scrollV;
                    docV = std::max(0, lastBottom) / 2;
                }
                if (first.right - CurrentDocument->scrollH < view.right - view.left)
                    docH = std::max(0, first.right - CurrentDocument->scrollH) / 2;
                break;
            }
            default: break;
        }
        if (mode != kZoomScaleOnly) {
            const Fixed r = FixedDivide(scale, Settings().viewScale > 0 ? Settings().viewScale : kFixedOne);
            ShortRect first;
            GetFirstSpreadScreenRect(&first);
            const std::int32_t w = std::max(1, first.right + 1), h = std::max(1, first.bottom + 1);
            const std::int32_t gapH = (CurrentDocument->scrollH / w) * 3, gapV = (CurrentDocument->scrollV / h) * 3;
            const double rd = static_cast<double>(r) / 65536.0;
            const std::int64_t newH = static_cast<std::int64_t>(
                                          std::floor(static_cast<double>(docH - gapH + CurrentDocument->scrollH) * rd + 0.5)) -
                                      placeH + gapH;
            const std::int64_t newV =
                static_cast<std::int64_t>(static_cast<double>(CurrentDocument->scrollV - gapV + docV) * rd) - placeV + gapV;
            CurrentDocument->scrollH = static_cast<std::int16_t>(std::clamp<std::int64_t>(newH, 0, 32767));
            CurrentDocument->scrollV = static_cast<std::int32_t>(std::clamp<std::int64_t>(newV, 0, INT32_MAX));
        }
        SetDocViewScale(std::min(scale, FixedMultiply(largest, ratio)));
        DropViewScaleCompositions();
        ResetViewOrigin();
        UpdateVisibleSpreads();
    }
    // An unchanged scale still repaints and settles the bars and fields.
    if (mode != kZoomScaleOnly) {
        InvalidateContentArea();
        UpdateDocScrollBars();
        MarkDocumentChangedNoPrompt();
        NotePageChange(pageBefore);
        if (changed || wasFit != Flag(kViewFitInWindow) || wasThumbnails != Flag(kViewThumbnails)) AdjustMenus(0);
    }
    if (centreFit) {
        CenterRectInView(fitSpread, {IntToFixed(fitTarget.top), IntToFixed(fitTarget.left), IntToFixed(fitTarget.bottom),
                                     IntToFixed(fitTarget.right)});
    } else if (centre.wanted && centre.spread > 0) {
        CenterRectInView(centre.spread, centre.rect);
    }
    gZoomedH = CurrentDocument->scrollH;
    gZoomedV = CurrentDocument->scrollV;
    if (enteringThumbnails && !wasFit) {
        DocumentRecord* kept = NoPixelScrollDocument;
        if (!kept) NoPixelScrollDocument = CurrentDocument;
        ScrollToPage(pageBeforeThumbnails);
        NoPixelScrollDocument = kept;
        gZoomedH = CurrentDocument->scrollH;
        gZoomedV = CurrentDocument->scrollV;
    }
    if (mode != kZoomScaleOnly) ShowViewPercent(GetDisplayScale(CurrentDocument));
    ZoomPoint = preview ? keptZoomPoint : ZoomPoint;
}

bool ZoomStep(ShortPoint point, bool zoomOut) {
    if (!CurrentDocument) return false;
    const ZoomToolDefaults tool = GetZoomToolDefaults();
    Fixed d = GetDisplayScale(CurrentDocument);
    const Fixed before = d;
    if (zoomOut) {
        if (d > tool.minimum) d = std::max(d - tool.increment, tool.minimum);
    } else if (d < GetLargestDisplayScale() && d < tool.maximum) {
        d = std::min(d + tool.increment, tool.maximum);
    }
    if (d == before) return false;
    CurrentDocument->pixelScale = static_cast<std::uint32_t>(d);
    ZoomPoint = point;
    ZoomDocumentView(FixedMultiply(d, GetScreenRatio()), kZoomKeepPoint, nullptr);
    SetFlag(kViewFitInWindow, false);
    return true;
}

namespace {

// The pen mode that inverts where the pattern is set.
constexpr std::uint16_t kPenPatternXor = 10;

void XorFrame(const ShortRect& r) {
    if (r.right <= r.left && r.bottom <= r.top) return;
    FrameShortRect(r);
}

ShortRect MarqueeOf(ShortPoint a, ShortPoint b) {
    return {std::min(a.h, b.h), std::min(a.v, b.v), std::max(a.h, b.h), std::max(a.v, b.v)};
}

}  // namespace

void TrackZoomMarquee() {
    if (!CurrentDocument) return;
    GraphicsPort* saved = CurrentPort();
    if (!UseCurrentDocumentPort()) return;
    ShortRect view;
    GetDocViewRect(&view);
    const QueueEventRecord& event = GetCurrentEvent();
    ShortPoint start{event.h, event.v};
    ScreenPointToPort(&start);
    ZoomPoint = start;
    const bool alt = (event.modifiers & kModifierAlt) != 0;
    const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot);
    if (window != 0) sys::SetCaptureWindow(window);
    PenState pen;
    GetPenState(&pen);
    ResetPen();
    SetPenPattern(StandardPatternBits(StandardPattern::Grey));
    SetPenSize(1, 1);
    SetPenMode(kPenPatternXor);
    ShortRect marquee{start.h, start.v, start.h, start.v};
    ShortPoint last = start;
    ShortPoint raw = start;  // the mouse before it is kept in the view
    const int clickWidth = sys::GetSystemMetric(sys::kMetricDoubleClickWidth);
    const int clickHeight = sys::GetSystemMetric(sys::kMetricDoubleClickHeight);
    for (;;) {
        sys::QueuedMessage m;
        bool released = false;
        if (sys::PeekWindowMessage(&m, 0, sys::kMessageMouseMove, sys::kMessageLeftButtonUp, sys::kPeekRemove)) {
            if (m.message != sys::kMessageMouseMove && m.message != sys::kMessageLeftButtonUp) continue;
            raw = {static_cast<std::int16_t>(m.point.x), static_cast<std::int16_t>(m.point.y)};
            ScreenPointToPort(&raw);
            released = m.message == sys::kMessageLeftButtonUp;
        } else if ((sys::GetAsyncKeyState(sys::kKeyLeftButton) & 0x8000) == 0 || sys::GetCaptureWindow() != window) {
            // The release went elsewhere (or the capture was taken away):
            // the button itself says it is up.
            break;
        }
        if (released) break;
        // Held still past the edge, the mouse keeps scrolling from where it is.
        ShortPoint mouse = raw;
        const bool scroll = CanAutoScrollAt(mouse);
        mouse.h = std::clamp(mouse.h, view.left, static_cast<std::int16_t>(view.right - 1));
        mouse.v = std::clamp(mouse.v, view.top, static_cast<std::int16_t>(view.bottom - 1));
        if (mouse.h == last.h && mouse.v == last.v && !scroll) {
            sys::WaitForQueueEvent(sys::kQueueMouse, static_cast<int>(TicksToMilliseconds(2)));
            continue;
        }
        last = mouse;
        const ShortRect next = MarqueeOf(start, mouse);
        if (next.left == marquee.left && next.top == marquee.top && next.right == marquee.right &&
            next.bottom == marquee.bottom && !scroll)
            continue;
        XorFrame(marquee);
        if (scroll) {
            const std::int16_t h = CurrentDocument->scrollH;
            const std::int32_t v = CurrentDocument->scrollV;
            AutoScrollDuringDrag(6, raw, 0, 0, 0);
            const std::int16_t dh = static_cast<std::int16_t>(h - CurrentDocument->scrollH);
            const std::int16_t dv = static_cast<std::int16_t>(v - CurrentDocument->scrollV);
            start.h = static_cast<std::int16_t>(start.h + dh);
            start.v = static_cast<std::int16_t>(start.v + dv);
            ZoomPoint.h = static_cast<std::int16_t>(ZoomPoint.h + dh);
            ZoomPoint.v = static_cast<std::int16_t>(ZoomPoint.v + dv);
        }
        marquee = MarqueeOf(start, mouse);
        XorFrame(marquee);
        if (!Flag(kViewThumbnails)) {
            if (marquee.right - marquee.left < clickWidth || marquee.bottom - marquee.top < clickHeight)
                ShowViewPercent(GetDisplayScale(CurrentDocument));
            else
                ZoomDocumentView(kZoomFitInWindow, kZoomPreview, &marquee);
        }
        sys::WaitForQueueEvent(sys::kQueueMouse, static_cast<int>(TicksToMilliseconds(2)));
    }
    if (window != 0 && sys::GetCaptureWindow() == window) sys::ReleaseCaptureWindow();
    ResetViewOrigin();
    XorFrame(marquee);
    SetPenState(&pen);
    const int width = marquee.right - marquee.left, height = marquee.bottom - marquee.top;
    if ((height < 2 && width >= clickWidth) || (width < 2 && height >= clickHeight)) {
        // A line: nothing.
    } else if (width >= clickWidth && height >= clickHeight) {
        ZoomDocumentView(kZoomFitInWindow, kZoomCentre, &marquee);
    } else if (!ZoomStep(ZoomPoint, alt)) {
        sys::MessageBeep(0);
    }
    SetCurrentPort(saved);
}

void ReapplyZoom() {
    if (!CurrentDocument) return;
    const Fixed scale = Flag(kViewFitInWindow) ? kZoomFitInWindow
                        : Flag(kViewThumbnails) ? kZoomThumbnails
                                                : Settings().viewScale;
    ZoomDocumentView(scale, kZoomKeepTopLeft, nullptr);
    ResetViewOrigin();
}

void RescaleDocumentView(Fixed factor, Fixed ratio, std::int16_t mode) {
    if (!CurrentDocument || Flag(kViewThumbnails)) return;
    const Fixed saved = static_cast<Fixed>(CurrentDocument->savedView[0]);
    if (saved > 0) CurrentDocument->savedView[0] = static_cast<std::uint32_t>(FixedMultiply(saved, ratio));
    const Fixed display = GetDisplayScale(CurrentDocument) > 0 ? GetDisplayScale(CurrentDocument) : kFixedOne;
    const Fixed scale = FixedMultiply(display, factor);
    if (mode == kZoomScaleOnly) SetDocViewScale(scale);
    else ZoomDocumentView(scale, mode, nullptr);
    // What the user sees stays: the same percentage on the new factor.
    CurrentDocument->pixelScale = static_cast<std::uint32_t>(display);
}

bool ScrollItemIntoView(ItemRecord* item) {
    if (!CurrentDocument || !item) return true;
    PortScope port;
    if (!port.open) return true;
    FixedRect bounds;
    GetItemBounds(item, &bounds, false, 0);
    const Fixed scale = Settings().viewScale;
    const std::int16_t spread = GetItemSpreadIndex(item);
    const std::int32_t row = GetDocumentViewState(CurrentDocument).spreadRowHeight;
    const std::int32_t v = (CurrentDocument->masterView ? 0 : (spread - 1) * row) +
                           FixedRoundToInt(FixedMultiply(bounds.top, scale)) - 2;
    const std::int32_t h = std::max(0, FixedRoundToInt(FixedMultiply(bounds.left, scale)) - 2);
    if (CurrentDocument->masterView) {
        if (CurrentDocument->scrollH != h || CurrentDocument->scrollV != v) {
            CurrentDocument->scrollH = static_cast<std::int16_t>(h);
            CurrentDocument->scrollV = std::max(0, v);
            InvalidatePortRect(CurrentPort()->portRect);
            if (CurrentPort()->window) sys::UpdateWindow(CurrentPort()->window);
        }
    } else {
        ScrollDocView(CurrentDocument->scrollH - h, CurrentDocument->scrollV - std::max(0, v));
    }
    UpdateDocScrollBars();
    return true;
}

void CenterRectInView(std::int16_t spread, const FixedRect& rect) {
    if (!CurrentDocument) return;
    PortScope port;
    if (!port.open) return;
    ShortRect view;
    GetDocViewRect(&view);
    const Fixed scale = Settings().viewScale;
    const std::int32_t left = FixedRoundToInt(FixedMultiply(rect.left, scale));
    const std::int32_t right = FixedRoundToInt(FixedMultiply(rect.right, scale));
    const std::int32_t top = FixedRoundToInt(FixedMultiply(rect.top, scale));
    const std::int32_t bottom = FixedRoundToInt(FixedMultiply(rect.bottom, scale));
    const std::int32_t row = GetDocumentViewState(CurrentDocument).spreadRowHeight;
    std::int32_t h = left + (right - left) / 2 - (view.right - view.left) / 2;
    std::int32_t v = (CurrentDocument->masterView ? 0 : (spread - 1) * row) + top + (bottom - top) / 2 -
                     (view.bottom - view.top) / 2;
    // The maxima follow the new scale first.
    UpdateDocScrollBars();
    h = std::clamp<std::int32_t>(h, 0, std::max<std::int32_t>(0, CurrentDocument->scrollHMax));
    v = std::clamp<std::int32_t>(v, 0, std::max<std::int32_t>(0, CurrentDocument->scrollVMax));
    if (CurrentDocument->masterView) {
        CurrentDocument->scrollH = static_cast<std::int16_t>(h);
        CurrentDocument->scrollV = v;
        InvalidatePortRect(CurrentPort()->portRect);
        if (CurrentPort()->window) sys::UpdateWindow(CurrentPort()->window);
    } else if (h != CurrentDocument->scrollH || v != CurrentDocument->scrollV) {
        // The old pixels go first; the repaint comes from the caller's
        // invalidation.
        EraseShortRect(view);
        MoveDocViewPixels(CurrentDocument->scrollH - h, CurrentDocument->scrollV - v);
    }
    UpdateDocScrollBars();
}

void ScrollRectIntoView(const ShortRect& rect, ItemRecord* item) {
    if (!CurrentDocument || !item) return;
    PortScope port;
    if (!port.open) return;
    const Fixed scale = Settings().viewScale;
    auto pixels = [&](std::int16_t points) { return FixedRoundToInt(FixedMultiply(IntToFixed(points), scale)); };
    if (CurrentPort()->window) sys::UpdateWindow(CurrentPort()->window);
    const std::int16_t spread = GetItemSpreadIndex(item);
    // The rectangle in the column's pixels, and where the view shows it.
    std::int32_t left = pixels(rect.left) - 1, right = pixels(rect.right) + 1;
    std::int32_t top = pixels(rect.top), bottom = pixels(rect.bottom);
    SetSpreadOrigin(spread);
    const ShortPoint pair = SpreadOriginPair;
    ResetViewOrigin();
    ShortRect view;
    GetDocViewRect(&view);
    ShortRect shown{static_cast<std::int16_t>(left - pair.h), static_cast<std::int16_t>(top - pair.v),
                    static_cast<std::int16_t>(right - pair.h), static_cast<std::int16_t>(bottom - pair.v)};
    // Only the part in the view counts: a rectangle partly shown is in view.
    // One wholly outside keeps its own place, which is the place to bring
    // into view (its empty intersection has none).
    if (ShortRect inView; IntersectShortRects(shown, view, &inView)) {
        shown = inView;
        left = shown.left + pair.h;
        right = shown.right + pair.h;
        top = shown.top + pair.v;
        bottom = shown.bottom + pair.v;
    }
    std::int32_t usableTop = view.top, usableBottom = view.bottom;
    // A palette over the view leaves the larger part above or below it.
    bool paletteOverView = false, paletteOverRect = false;
    ShortRect palette{0, 0, 0, 0};
    const sys::WindowHandle active = sys::GetActiveWindow();
    const sys::WindowHandle own = CurrentPort()->window ? sys::GetTopLevelWindow(CurrentPort()->window) : 0;
    if (active != 0 && sys::IsWindowVisible(active) && active != GetFrameWindow() && active != own) {
        const sys::Rect r = sys::GetWindowRect(active);
        ShortPoint a{static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top)};
        ShortPoint z{static_cast<std::int16_t>(r.right), static_cast<std::int16_t>(r.bottom)};
        ScreenPointToPort(&a);
        ScreenPointToPort(&z);
        palette = {a.h, a.v, z.h, z.v};
        ShortRect cut;
        if (IntersectShortRects(palette, view, &cut)) {
            paletteOverView = true;
            const std::int32_t above = palette.top - view.top, below = view.bottom - palette.bottom;
            if (below >= 1 && below >= above) usableTop = palette.bottom;
            else usableBottom = palette.top;
            paletteOverRect = IntersectShortRects(palette, shown, &cut);
        }
    }
    const bool visible = shown.left >= view.left && shown.right <= view.right && shown.top >= usableTop &&
                         shown.bottom <= usableBottom;
    if (visible && !paletteOverRect) return;
    const std::int32_t usableHeight = usableBottom - usableTop, viewWidth = view.right - view.left;
    const std::int32_t row = CurrentDocument->masterView ? 0 : (spread - 1) * GetDocumentViewState(CurrentDocument).spreadRowHeight;
    // The rectangle's centre goes to the usable view's centre.
    std::int32_t v = row + (top + bottom) / 2 - usableHeight / 2 - (usableTop - view.top);
    std::int32_t h = (left + right) / 2 - viewWidth / 2;
    v = std::clamp<std::int32_t>(v, 0, std::max<std::int32_t>(0, CurrentDocument->scrollVMax));
    h = std::clamp<std::int32_t>(h, 0, std::max<std::int32_t>(0, CurrentDocument->scrollHMax));
    if (!paletteOverRect) {
        // An axis on which the rectangle is already in view stays.
        if (shown.top >= usableTop && shown.bottom <= usableBottom) v = CurrentDocument->scrollV;
        if (shown.left >= view.left && shown.right <= view.right) h = CurrentDocument->scrollH;
    }
    ScrollDocView(CurrentDocument->scrollH - h, CurrentDocument->scrollV - v);
    if (paletteOverView) {
        ShortRect cut;
        if (IntersectShortRects(palette, view, &cut)) InvalidatePortRect(cut);
    }
}

// --- The View menu ---------------------------------------------------------------------

namespace {

// The zoom adjusts the menus itself when the fit or thumbnails state changes.
void ZoomCommand(std::uint16_t command, CommandOutcome*) { RunViewZoomCommand(command); }

}  // namespace

void RunViewZoomCommand(std::uint16_t command) {
    if (!CurrentDocument || CurrentDocumentSlot < 0 || CurrentDocumentSlot >= kClipboardDocumentSlot) return;
    if (command < kCommandFitInWindow || command > kCommandThumbnails) return;
    const std::int16_t slot = CurrentDocumentSlot;
    switch (command) {
        case kCommandFitInWindow:
            gChosenZoom[slot] = 0;
            ZoomDocumentView(kZoomFitInWindow, kZoomCentreCurrent, nullptr);
            break;
        case kCommandThumbnails:
            if (!CurrentDocument->masterView) ZoomDocumentView(kZoomThumbnails, kZoomKeepTopLeft, nullptr);
            break;
        default: {
            static constexpr Fixed kZooms[4] = {kFixedOne / 2, kFixedOne * 3 / 4, kFixedOne, 2 * kFixedOne};
            const Fixed zoom = kZooms[command - 702];
            gChosenZoom[slot] = zoom;
            ZoomDocumentView(FixedMultiply(zoom, GetScreenRatio()), kZoomCentreCurrent, nullptr);
            break;
        }
    }
}

void RezoomTiledWindows() {
    const sys::WindowHandle client = GetMdiClientWindow();
    if (client == 0) return;
    const std::uint16_t keys = GetCurrentEvent().modifiers;
    const bool control = (keys & kModifierControl) != 0, alt = (keys & kModifierAlt) != 0;
    if (!control && !alt) return;
    const sys::WindowHandle clipboard = GetClipboardWindow();
    const auto active = static_cast<sys::WindowHandle>(sys::SendWindowMessage(client, sys::kMessageMdiGetActive));
    // Activating the others from the clipboard window must not start from
    // the clipboard document.
    if (clipboard != 0 && sys::IsWindowVisible(clipboard) && active == clipboard) SetCurrentDocument(-1);
    if (alt) AcceleratorCommand = true;
    FitForAllWindows = true;
    for (std::int16_t slot = 0; slot < kClipboardDocumentSlot; slot++) {
        const sys::WindowHandle window = GetDocumentWindowHandle(slot);
        if (window == 0 || !sys::IsWindow(window)) continue;
        sys::SendWindowMessage(client, sys::kMessageMdiActivate, window, 0);
        if (!CurrentDocument || CurrentDocumentSlot != slot) SetCurrentDocument(slot);
        if (control && alt) {
            gChosenZoom[slot] = kFixedOne;
            ZoomDocumentView(FixedMultiply(kFixedOne, GetScreenRatio()), kZoomCentreCurrent, nullptr);
        } else if (control) {
            gChosenZoom[slot] = 0;
            ZoomDocumentView(kZoomFitInWindow, kZoomCentreCurrent, nullptr);
        } else if (!CurrentDocument->masterView) {
            ZoomDocumentView(kZoomThumbnails, kZoomKeepTopLeft, nullptr);
        }
    }
    FitForAllWindows = false;
    const sys::WindowHandle again = active != 0 && sys::IsWindow(active) ? active : clipboard;
    if (again != 0) sys::SendWindowMessage(client, sys::kMessageMdiActivate, again, 0);
}

void RegisterZoomCommands() { RegisterCommandHandler(kCommandFitInWindow, kCommandThumbnails, ZoomCommand, false, true); }

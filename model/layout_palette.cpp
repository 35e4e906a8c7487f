#include "model/layout_palette.h"

#include <algorithm>
#include <vector>

#include "model/document.h"
#include "model/layout_palette_state.h"
#include "model/page_numbering.h"
#include "model/page_operations.h"
#include "model/page_refresh.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/resource_manager.h"
#include "system/window/input.h"
#include "system/window/messages.h"
#include "ui/event_polling.h"

namespace {

LayoutPaletteWindowHooks WindowHooks;
// The page the icons mark as current when it is not the view's own (a
// scroll thumb being dragged shows where it would go); 0 follows the view.
std::int32_t gMarkedPage = 0;

bool PaletteKeptUpToDate() {
    const ApplicationPreferences* preferences = GetApplicationPreferences();
    return preferences && (preferences->flags24 & kAppFlagsLayoutPaletteShown) != 0;
}

std::int32_t DocumentPageCount() { return CurrentDocument ? GetLastPageNumber() : 0; }

// The field's words come from the interface language's list.
constexpr std::int16_t kPaletteStrings = 500;
constexpr std::int16_t kPageWord = 286;        // "Page "
constexpr std::int16_t kSectionMark = 434;     // "*"
constexpr std::int16_t kPagesCount = 464;      // "^ Pages"; 465 "^ Page"

}  // namespace

void SetLayoutPaletteWindowHooks(const LayoutPaletteWindowHooks& hooks) { WindowHooks = hooks; }

void CommitLayoutRename() {
    if (WindowHooks.commitRename) WindowHooks.commitRename();
}

void MarkLayoutDocumentModified() {
    if (CurrentDocument) MarkDocumentModified();
}

void InstallLayoutPaletteHooks() {
    PageRefreshHooks hooks = GetPageRefreshHooks();
    hooks.invalidateLayoutPalette = InvalidateLayoutPalette;
    SetPageRefreshHooks(hooks);
}

std::int32_t GetLayoutPaletteMarkedPage() { return gMarkedPage != 0 ? gMarkedPage : GetCurrentPageIndex(); }

void InvalidateLayoutPalette() {
    gMarkedPage = 0;
    LayoutPalette.layoutReady = 1;
    if (!PaletteKeptUpToDate()) return;
    LayoutPalette.masterRefreshPending = 1;
    // Changes the palette makes itself leave its selections to it.
    if (LayoutPalette.paletteWindow && !LayoutPalette.suppressPageRefresh) SyncLayoutSelections();
    if (WindowHooks.invalidateAreas) WindowHooks.invalidateAreas();
}

void RedrawPageIconPair(std::int32_t oldPage, std::int32_t newPage) {
    if (!LayoutPalette.paletteWindow || !WindowHooks.redrawPageIcon) return;
    gMarkedPage = newPage == GetCurrentPageIndex() ? 0 : newPage;
    if (oldPage >= 1 && oldPage <= DocumentPageCount()) WindowHooks.redrawPageIcon(oldPage);
    if (newPage >= 1 && newPage <= DocumentPageCount() && newPage != oldPage) WindowHooks.redrawPageIcon(newPage);
}

void ClearLayoutSelection(bool updateField) {
    if (!LayoutPalette.paletteWindow) return;
    DeselectAllMasters();
    DeselectAllPages(updateField);
}

std::string LayoutPageFieldText(std::int32_t pageIndex) {
    if (!CurrentDocument) return {};
    if (pageIndex >= 0) {
        const auto page = static_cast<std::int16_t>(pageIndex + 1);
        const PageEntry* entry = FindPageEntry(page, true);
        if (!entry) return {};
        std::string text = GetIndexedString(kPaletteStrings, kPageWord);
        if (LayoutPalette.absoluteNumbering && !CurrentDocument->masterView) {
            text += "+" + std::to_string(page);
        } else {
            char number[64] = {};
            const std::uint8_t view = CurrentDocument->masterView;
            CurrentDocument->masterView = 0;
            GetPageNumberText(page, number, sizeof number);
            CurrentDocument->masterView = view;
            text += number;
        }
        if (entry->numberFormat > 0) text += LayoutSectionMark();
        return text;
    }
    if (LayoutPalette.selectedPageCount == 0) {
        const std::int32_t pages = DocumentPageCount();
        std::string text = GetIndexedString(kPaletteStrings, pages == 1 ? kPagesCount + 1 : kPagesCount);
        if (const std::size_t at = text.find('^'); at != std::string::npos) text.replace(at, 1, std::to_string(pages));
        return text;
    }
    return {};
}

std::string LayoutSectionMark() {
    const std::string mark = GetIndexedString(kPaletteStrings, kSectionMark);
    return mark.substr(0, 1);
}

void UpdateLayoutPageField(std::int32_t pageIndex) {
    if (!WindowHooks.setPageFieldText) return;
    WindowHooks.setPageFieldText(LayoutPageFieldText(pageIndex), pageIndex >= 0);
}

// ---- Selections ---------------------------------------------------------------------------

std::int32_t CountSelectedMasters() {
    std::int32_t n = 0;
    for (std::int32_t r = 0; r < MasterSelectionSize(); r++) n += IsMasterRowSelected(r);
    return n;
}

std::uint16_t FirstSelectedMaster() {
    for (std::int32_t r = 0; r < MasterSelectionSize(); r++)
        if (IsMasterRowSelected(r)) return static_cast<std::uint16_t>(r);
    return 65535;
}

std::uint16_t LastSelectedMaster() {
    for (std::int32_t r = MasterSelectionSize() - 1; r >= 0; r--)
        if (IsMasterRowSelected(r)) return static_cast<std::uint16_t>(r);
    return 65535;
}

bool NextSelectedMasterRun(std::int32_t start, std::int32_t* first, std::int32_t* last, bool forward) {
    const std::int32_t rows = MasterSelectionSize();
    if (forward) {
        std::int32_t r = std::max(start, 0);
        while (r < rows && !IsMasterRowSelected(r)) r++;
        if (r >= rows) return false;
        *first = r;
        while (r + 1 < rows && IsMasterRowSelected(r + 1)) r++;
        *last = r;
        return true;
    }
    std::int32_t r = std::min(start, rows - 1);
    while (r >= 0 && !IsMasterRowSelected(r)) r--;
    if (r < 0) return false;
    *last = r;
    while (r > 0 && IsMasterRowSelected(r - 1)) r--;
    *first = r;
    return true;
}

void ResetMasterSelection() {
    const std::int32_t rows = CurrentDocument ? std::max(CurrentDocument->settings.masterSpreadCount - 2, 0) : 0;
    SizeMasterSelection(rows);
}

void DeselectAllMasters() {
    CommitLayoutRename();
    for (std::int32_t r = 0; r < MasterSelectionSize(); r++) {
        if (!IsMasterRowSelected(r)) continue;
        SetMasterRowSelected(r, false);
        if (WindowHooks.redrawMasterRow) WindowHooks.redrawMasterRow(r);
    }
    if (WindowHooks.updateButtons) WindowHooks.updateButtons();
}

void DeselectAllPages(bool updateField) {
    for (std::int32_t p = 1; p <= PageSelectionSize(); p++) {
        if (!IsPageSelected(p)) continue;
        SetPageSelected(p, false);
        if (WindowHooks.redrawPageIcon) WindowHooks.redrawPageIcon(p);
    }
    LayoutPalette.selectedPageCount = 0;
    LayoutPalette.anchorPage = 0;
    LayoutPalette.anchorKind = kAnchorKindNone;
    if (updateField) {
        UpdateLayoutPageField(-1);
        if (WindowHooks.updateButtons) WindowHooks.updateButtons();
    }
}

void ResetPageSelection() {
    UpdateFacingMargin();
    const std::int32_t pages = DocumentPageCount();
    SizePageSelection(pages);
    if (LayoutPalette.anchorKind == kAnchorKindPage && LayoutPalette.anchorPage >= 1 &&
        LayoutPalette.anchorPage <= pages) {
        SetPageSelected(LayoutPalette.anchorPage, true);
    } else {
        LayoutPalette.anchorPage = 0;
        LayoutPalette.anchorKind = kAnchorKindNone;
    }
}

void AdjustPageSelectionAfterChange(int mode, std::int32_t page, std::int32_t count) {
    (void)page;
    const std::int32_t pages = DocumentPageCount();
    if (mode == 0) {
        if (count == 0 || LayoutPalette.anchorPage > pages) {
            LayoutPalette.anchorPage = 0;
            LayoutPalette.anchorKind = kAnchorKindNone;
        }
        UpdateLayoutPageField(-1);
    }
    ResetPageSelection();
    if (!CurrentDocument) return;
    // Pull the offsets back so that the last row and column stay reachable.
    UpdateFacingMargin();
    std::int32_t v = PageAreaVOffset(), h = PageAreaHOffset();
    const std::int32_t rows = LayoutPalette.documentRowCount;
    while (v < 0 && v <= kIconRowPitch * (1 - rows)) v += kIconRowPitch;
    std::int32_t columns = GetSpreadColumnCount();
    const bool facing = (CurrentDocument->settings.layoutFlags & kLayoutFacingPages) != 0;
    if (facing && columns < LargestSpreadColumns()) columns++;
    while (h < 0 && h < 52 - (kIconColumnPitch * columns + 15)) h += kIconColumnPitch;
    SetPageAreaOffsets(std::min(h, 0), std::min(v, 0));
}

void ExtendPageSelection(std::int32_t pageIndex) {
    const std::int32_t page = pageIndex + 1;
    if (LayoutPalette.selectedPageCount == 0) {
        SetPageSelected(page, true);
        return;
    }
    std::int32_t lo = 0, hi = 0;
    for (std::int32_t p = 1; p <= PageSelectionSize(); p++) {
        if (!IsPageSelected(p)) continue;
        if (!lo) lo = p;
        hi = p;
    }
    std::int32_t from = lo, to = page;
    if (page < lo) {
        if (page == hi) return;
        from = page;
        to = hi;
    }
    for (std::int32_t p = 1; p <= PageSelectionSize(); p++) {
        const bool inside = p >= from && p <= to;
        if (IsPageSelected(p) != inside) {
            SetPageSelected(p, inside);
            if (WindowHooks.redrawPageIcon) WindowHooks.redrawPageIcon(p);
        }
    }
}

bool NextSelectedPageRun(std::int32_t* first, std::int32_t* last, bool clear) {
    std::int32_t p = PageSelectionSize();
    while (p >= 1 && !IsPageSelected(p)) p--;
    if (p < 1) return false;
    *last = p;
    while (p > 1 && IsPageSelected(p - 1)) p--;
    *first = p;
    if (clear) {
        for (std::int32_t q = *first; q <= *last; q++) SetPageSelected(q, false);
    }
    return true;
}

bool ExpandToSelectedRun(std::int32_t* page) {
    if (!IsPageSelected(*page)) return false;
    while (IsPageSelected(*page + 1)) ++*page;
    return true;
}

void SyncLayoutSelections() {
    if (!CurrentDocument) {
        SizePageSelection(0);
        SizeMasterSelection(0);
        return;
    }
    // Pages or masters changed outside the palette: its selections no longer
    // name the same pages, so they start again.
    if (PageSelectionSize() != DocumentPageCount()) AdjustPageSelectionAfterChange(0, 0, 0);
    if (MasterSelectionSize() != std::max(CurrentDocument->settings.masterSpreadCount - 2, 0)) ResetMasterSelection();
}

bool MoveSelectedPageRuns(std::int32_t target, std::uint16_t flags) {
    if (!CurrentDocument) return false;
    const std::int32_t dropTarget = target;
    ExpandToSelectedRun(&target);
    std::int32_t moved = 0;
    bool any = false;
    std::int32_t first = 0, last = 0;
    while (NextSelectedPageRun(&first, &last, true)) {
        const std::int32_t length = last - first + 1;
        std::int32_t from = first, to = last;
        if (first > target) {
            // The runs already moved in front of this one.
            from += moved;
            to += moved;
        }
        std::uint16_t runFlags = flags;
        if ((runFlags & kInsertNewSpreads) && target != 0) {
            std::int32_t spread = 0, index = 0, count = 0;
            if (LocateDocumentPage(target, &spread, nullptr, &index, &count) && index != count - 1) {
                runFlags = static_cast<std::uint16_t>((runFlags & ~kInsertNewSpreads) | kInsertIntoAnchorSpread);
            }
        }
        const std::int32_t moveTarget = (dropTarget >= first && dropTarget <= last) ? dropTarget : target;
        // A run that could not move stays where it is, and the target is
        // not shifted as if it had: the later runs go to the right place.
        if (!MovePages(static_cast<std::int16_t>(from), static_cast<std::int16_t>(to),
                       static_cast<std::int16_t>(moveTarget), runFlags)) {
            continue;
        }
        any = true;
        if (to < target) {
            target -= length;
        } else if (from <= target && target <= to) {
            target = from - 1;
        }
        moved += length;
    }
    SizePageSelection(DocumentPageCount());
    for (std::int32_t i = 1; i <= moved; i++) SetPageSelected(target + i, true);
    return any;
}

bool IsKeyHeldNow(int key) { return (sys::GetAsyncKeyState(key) & 0x8000) != 0; }

void PaceDragStep() {
    const std::uint32_t start = TicksNow();
    while (TicksNow() - start < 2) sys::WaitForQueueEvent(0, 5);
}

bool NextTrackingMouseMessage(sys::QueuedMessage* m) { return NextTrackingMouseMessage(m, nullptr); }

bool NextTrackingMouseMessage(sys::QueuedMessage* m, bool* altHeld, std::uint32_t repeatMs) {
    const std::uint32_t start = sys::GetTickCount();
    for (;;) {
        if (sys::PeekWindowMessage(m, 0, sys::kMessageMouseMove, sys::kMessageLeftButtonUp, sys::kPeekRemove)) return true;
        if (!IsKeyHeldNow(sys::kKeyLeftButton)) return false;
        const bool altChanged = altHeld && IsKeyHeldNow(sys::kKeyMenu) != *altHeld;
        if (altChanged || (repeatMs != 0 && sys::GetTickCount() - start >= repeatMs)) {
            if (altChanged) *altHeld = !*altHeld;
            *m = sys::QueuedMessage{};
            m->message = sys::kMessageMouseMove;
            m->point = sys::GetCursorPosition();
            return true;
        }
        if (sys::PeekWindowMessage(m, 0, sys::kMessageTimer, sys::kMessageTimer, sys::kPeekRemove)) {
            sys::DispatchWindowMessage(*m);
            continue;
        }
        sys::WaitForQueueEvent(sys::kQueueMouse, 50);
    }
}

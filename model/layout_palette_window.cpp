#include "model/layout_palette_window.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "editing/master_view.h"
#include "model/document.h"
#include "model/layout_drop.h"
#include "model/layout_masters.h"
#include "model/layout_palette.h"
#include "model/master_apply.h"
#include "model/master_pages.h"
#include "model/page_dialogs.h"
#include "model/page_numbering.h"
#include "model/page_operations.h"
#include "model/spread.h"
#include "model/spread_layout.h"
#include "platform/control_resources.h"
#include "platform/resource_manager.h"
#include "platform/startup.h"
#include "shell/application.h"
#include "shell/command_dispatch.h"
#include "shell/preference_records.h"
#include "shell/preferences_file.h"
#include "shell/view_scrolling.h"
#include "shell/view_state.h"
#include "system/controls/control_classes.h"
#include "system/controls/control_messages.h"
#include "system/controls/control_support.h"
#include "system/controls/dialog.h"
#include "system/controls/image_list.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/menu/menu.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/event_polling.h"
#include "ui/menu_utilities.h"
#include "ui/modeless_slots.h"
#include "ui/palette.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"
#include "ui/window_geometry.h"
#include "ui/window_placement.h"

namespace {

namespace ctl = sys::controls;

constexpr std::int32_t kIdPageField = 23, kIdDuplicate = 18, kIdDelete = 19, kIdBlankSingle = 20,
                       kIdBlankFacing = 21, kIdFrame = 24, kIdRenameField = 10, kIdSplitter = 17,
                       kIdMasterArea = 15, kIdPageArea = 16;
constexpr std::int16_t kMenuStrings = 500;
constexpr std::int16_t kShowText = 35;     // "Show &Document Layout"; 36 "Hide ..."
constexpr std::int16_t kPageWord = 286;    // "Page "
constexpr std::int16_t kPagesCount = 464;  // "^ Pages"; 465 "^ Page"
constexpr std::int16_t kMessages = 502;
constexpr std::int16_t kCannotDeleteAll = 24;
constexpr std::int16_t kCautionAlert = 513;
constexpr std::int16_t kRemovePages = 17;  // 18 one page
constexpr std::uint16_t kLayoutShownBit = kAppFlagsLayoutPaletteShown;
constexpr std::int32_t kMasterRowHeight = 16;

Handle gPlacement = kNoHandle;
sys::WindowHandle gPageArea = 0, gMasterArea = 0;

void MarkShown(bool shown) {
    if (ApplicationPreferences* p = GetApplicationPreferences()) {
        p->flags24 = static_cast<std::uint16_t>(shown ? p->flags24 | kLayoutShownBit : p->flags24 & ~kLayoutShownBit);
    }
}

void SetMenuText(bool shown) {
    const sys::MenuHandle bar = GetMainMenuBar();
    if (bar == 0) return;
    sys::MenuItemInfo info;
    info.mask = sys::kMenuInfoText;
    info.text = GetIndexedString(kMenuStrings, shown ? kShowText + 1 : kShowText);
    sys::SetMenuItemInfo(bar, kCommandDocumentLayout, false, info);
}

bool DocumentShown() {
    return CurrentDocument != nullptr && CurrentDocument != ClipboardDocument && CurrentDocumentSlot >= 0 &&
           CurrentDocumentSlot != kClipboardDocumentSlot;
}
bool Facing() { return CurrentDocument && (CurrentDocument->settings.layoutFlags & kLayoutFacingPages); }
std::int32_t PageCount() { return CurrentDocument ? GetLastPageNumber() : 0; }

sys::DrawRect ToDraw(const sys::Rect& r) { return {r.left, r.top, r.right, r.bottom}; }

sys::Point LParamPoint(sys::LParam lParam) {
    return {static_cast<std::int16_t>(sys::LowWord(static_cast<std::uint64_t>(lParam))),
            static_cast<std::int16_t>(sys::HighWord(static_cast<std::uint64_t>(lParam)))};
}

std::uint16_t Modifiers() {
    std::uint16_t m = 0;
    if (IsKeyHeldNow(sys::kKeyShift)) m |= kModifierShift;
    if (IsKeyHeldNow(sys::kKeyControl)) m |= kModifierControl;
    if (IsKeyHeldNow(sys::kKeyMenu)) m |= kModifierAlt;
    return m;
}


void InvalidateChild(std::int32_t id) {
    if (!LayoutPalette.paletteWindow) return;
    if (const sys::WindowHandle w = sys::GetDialogItem(LayoutPalette.paletteWindow, static_cast<std::uint32_t>(id))) {
        sys::InvalidateWindowRect(w, nullptr, false);
    }
}

void InvalidateAreas() {
    if (gPageArea) sys::InvalidateWindowRect(gPageArea, nullptr, false);
    if (gMasterArea) sys::InvalidateWindowRect(gMasterArea, nullptr, false);
    InvalidateChild(kIdBlankSingle);
    InvalidateChild(kIdBlankFacing);
    InvalidateChild(kIdPageField);
}

void UpdateLayoutButtons() {
    if (!LayoutPalette.paletteWindow) return;
    const sys::WindowHandle duplicate = sys::GetDialogItem(LayoutPalette.paletteWindow, kIdDuplicate);
    const sys::WindowHandle remove = sys::GetDialogItem(LayoutPalette.paletteWindow, kIdDelete);
    std::int32_t masters = 0;
    for (std::int32_t r = 0; r < MasterSelectionSize(); r++) masters += IsMasterRowSelected(r);
    const bool doc = DocumentShown();
    const bool canDuplicate = doc && masters == 1 && CurrentDocument->settings.masterSpreadCount < kMaxMasterSpreads;
    const bool canDelete = doc && (masters > 0 || (LayoutPalette.selectedPageCount > 0 &&
                                                   LayoutPalette.selectedPageCount < PageCount()));
    sys::EnableWindow(duplicate, canDuplicate);
    sys::EnableWindow(remove, canDelete);
}

void SetFieldText(const std::string& text, bool enabled) {
    if (!LayoutPalette.pageField) return;
    sys::SetWindowText(LayoutPalette.pageField, text);
    sys::EnableWindow(LayoutPalette.pageField, enabled && DocumentShown());
    sys::InvalidateWindowRect(LayoutPalette.pageField, nullptr, false);
}

void RedrawIcon(std::int32_t page) {
    if (!gPageArea) return;
    sys::Rect r = GetPageIconRect(page);
    r.bottom += 13;
    sys::InvalidateWindowRect(gPageArea, &r, false);
}

// ---- The page area -----------------------------------------------------------------

// Fields whose geometry the page area's client rectangle decides.
void PlacePageAreaChildren(sys::WindowHandle window) {
    const sys::Rect client = sys::GetClientRect(window);
    const int cx = sys::GetSystemMetric(sys::kMetricVScrollWidth), cy = sys::GetSystemMetric(sys::kMetricHScrollHeight);
    const int inner = 2;
    LayoutPalette.pageArea = {client.left + inner, client.top + inner, client.right - inner - cx,
                              client.bottom - inner - cy};
    const int middle = (client.right - inner - cx) / 2;
    if (LayoutPalette.pageVScrollBar)
        sys::MoveWindow(LayoutPalette.pageVScrollBar, client.right - inner - cx, inner, cx,
                        client.bottom - 2 * inner - cy, true);
    if (LayoutPalette.pageHScrollBar)
        sys::MoveWindow(LayoutPalette.pageHScrollBar, middle, client.bottom - inner - cy,
                        client.right - inner - cx - middle, cy, true);
    if (LayoutPalette.pageField)
        sys::MoveWindow(LayoutPalette.pageField, inner, client.bottom - inner - cy, middle - inner, cy, true);
    if (const sys::WindowHandle grip = sys::GetDialogItem(window, 1))
        sys::MoveWindow(grip, client.right - inner - cx, client.bottom - inner - cy, cx, cy, true);
}

void UpdatePageAreaScrollRanges() {
    if (!LayoutPalette.pageVScrollBar) return;
    const sys::Rect area = GetPageAreaRect();
    std::int32_t vMax = 0, hMax = 0, vPos = 0, hPos = 0;
    if (DocumentShown()) {
        UpdateFacingMargin();
        const std::int32_t rows = LayoutPalette.documentRowCount;
        vMax = std::max<std::int32_t>(0, (area.top - area.bottom + 45 * rows + 47 + 44) / 45);
        std::int32_t columns = GetSpreadColumnCount();
        if (columns < LargestSpreadColumns()) columns += Facing() ? 2 : 1;
        hMax = std::max<std::int32_t>(0, (24 * columns - area.Width() + 28 + 23) / 24);
        vPos = PageAreaVOffset() / -45;
        hPos = PageAreaHOffset() / -24;
        hMax = std::max(hMax, hPos);
        vMax = std::max(vMax, vPos);
    }
    sys::SendWindowMessage(LayoutPalette.pageVScrollBar, sys::kScrollBarSetRange, 0, vMax);
    sys::SendWindowMessage(LayoutPalette.pageVScrollBar, sys::kScrollBarSetPos, static_cast<sys::WParam>(vPos), 1);
    sys::SendWindowMessage(LayoutPalette.pageHScrollBar, sys::kScrollBarSetRange, 0, hMax);
    sys::SendWindowMessage(LayoutPalette.pageHScrollBar, sys::kScrollBarSetPos, static_cast<sys::WParam>(hPos), 1);
}

void DrawIconAt(sys::DeviceContext dc, std::uint16_t image, std::int32_t x, std::int32_t y, bool selected,
                const sys::Rect& clip) {
    if (const sys::IconHandle icon = LoadIconFromResource(static_cast<std::int16_t>(image))) {
        sys::DrawIconHandle(dc, icon, x, y);
    }
    if (selected) {
        // The selected look: the page's paper in the highlight colour.
        sys::Rect inside{x + 4, y + 2, x + 21, y + 29};
        if (image == kIconSingleMaster || image == kIconFacingMaster) inside = {x + 2, y + 3, x + 14, y + 13};
        inside = sys::IntersectRects(inside, clip);
        if (!inside.IsEmpty()) ctl::FillSolid(dc, inside, sys::GetSystemColor(sys::kColorHighlight));
    }
}

std::string MasterLabel(std::uint16_t master) {
    std::string name = GetMasterPageName(master);
    const std::size_t dash = name.find('-');
    if (dash != std::string::npos && dash < 5) name.resize(dash);
    return name;
}

void DrawPageIcon(sys::DeviceContext dc, std::int32_t page, bool current) {
    const sys::Rect area = GetPageAreaRect();
    const sys::Rect icon = GetPageIconRect(page);
    PageIconInfo info;
    if (!DescribePageIcon(page, &info)) return;
    const int saved = sys::SaveContext(dc);
    const sys::Rect clip = sys::IntersectRects(icon, area);
    sys::Rect label{icon.left, icon.bottom, icon.right, icon.bottom + 13};
    ctl::FillSolid(dc, sys::IntersectRects(label, area), sys::GetSystemColor(sys::kColorWindow));
    if (!clip.IsEmpty()) {
        ctl::FillSolid(dc, clip, sys::GetSystemColor(sys::kColorWindow));
        const sys::DrawObject region = sys::NewRectRegion(ToDraw(clip));
        sys::SelectClipRegion(dc, region);
        DrawIconAt(dc, info.image, icon.left, icon.top, IsPageSelected(page), clip);
        sys::DeleteDrawingObject(region);
        sys::RestoreContext(dc, saved);
    }
    const InterfaceResources& fonts = GetInterfaceResources();
    const sys::DrawObject old = sys::SelectDrawingObject(dc, current ? fonts.smallBoldFont : fonts.smallFont);
    sys::SetBackgroundMode(dc, 1);
    sys::SetTextColor(dc, sys::GetSystemColor(sys::kColorWindowText));
    if (info.master > 2) {
        sys::Rect inner = sys::IntersectRects(icon, area);
        ctl::DrawLabel(dc, MasterLabel(static_cast<std::uint16_t>(info.master)), inner,
                       ctl::kLabelCenter | ctl::kLabelVCenter | ctl::kLabelSingleLine | ctl::kLabelNoPrefix);
    }
    char number[64] = {};
    const std::uint8_t view = CurrentDocument->masterView;
    CurrentDocument->masterView = 0;
    GetPageNumberText(static_cast<std::int16_t>(page), number, sizeof number);
    CurrentDocument->masterView = view;
    std::string text = number;
    if (info.startsSection) text += "*";
    sys::Rect numberRect{icon.left - 6, icon.bottom + 1, icon.right + 6, icon.bottom + 11};
    numberRect = sys::IntersectRects(numberRect, area);
    if (!numberRect.IsEmpty()) {
        ctl::DrawLabel(dc, text, numberRect, ctl::kLabelCenter | ctl::kLabelSingleLine | ctl::kLabelNoPrefix |
                                                 ctl::kLabelEndEllipsis);
    }
    if (old) sys::SelectDrawingObject(dc, old);
    sys::RestoreContext(dc, saved);
}

void DrawPageArea(sys::DeviceContext dc) {
    const sys::Rect area = GetPageAreaRect();
    ctl::FillSolid(dc, area, sys::GetSystemColor(sys::kColorWindow));
    if (!DocumentShown() || !LayoutPalette.layoutReady) return;
    UpdateFacingMargin();
    const std::int32_t h = PageAreaHOffset();
    const std::int32_t xEnd = std::min(area.right, GetPageAreaRightEdge());
    // The strip left of the pasteboard in the button face, with its etched edge.
    const std::int32_t edge = area.left + h + 15 - 4;
    if (edge > area.left) {
        ctl::FillSolid(dc, {area.left, area.top, edge, area.bottom}, sys::GetSystemColor(sys::kColorButtonFace));
        ctl::DrawLine(dc, edge - 1, area.top, edge - 1, area.bottom, sys::GetSystemColor(sys::kColorButtonShadow));
    }
    if (xEnd < area.right) {
        ctl::FillSolid(dc, {std::max(xEnd, area.left), area.top, area.right, area.bottom},
                       sys::GetSystemColor(sys::kColorButtonFace));
    }
    std::int32_t first = 0, last = 0;
    GetVisiblePageRange(&first, &last);
    const std::int32_t current = GetCurrentPageIndex();
    const bool inMaster = CurrentDocument->masterView != 0;
    for (std::int32_t p = first; p >= 1 && p <= last; p++) {
        const sys::Rect icon = GetPageIconRect(p);
        if (icon.bottom + 13 < area.top || icon.top > area.bottom) continue;
        DrawPageIcon(dc, p, !inMaster && p == current);
    }
    if (Facing()) {
        const std::int32_t x = PageAreaSpineX();
        if (x >= area.left && x < area.right) ctl::DrawLine(dc, x, area.top, x, area.bottom, 0);
    }
    if (LayoutPalette.clickFinished) {
        if (LayoutPalette.anchorKind == kAnchorKindPage && LayoutPalette.selectedPageCount == 1)
            UpdateLayoutPageField(LayoutPalette.anchorPage - 1);
        else
            UpdateLayoutPageField(-1);
    }
}

void DrawPageField(const sys::DrawItemRecord& item) {
    const sys::DeviceContext dc = item.dc;
    const sys::Rect r = item.rect;
    const bool pressed = (item.itemState & sys::kOwnerDrawStateSelected) != 0;
    const bool enabled = sys::IsWindowEnabled(item.item);
    ctl::FillSolid(dc, r, sys::GetSystemColor(sys::kColorButtonFace));
    const std::string text = sys::GetWindowText(item.item);
    if (enabled && !text.empty()) ctl::DrawEdge3d(dc, r, pressed, false);
    else ctl::DrawLine(dc, r.left, r.top, r.right, r.top, sys::GetSystemColor(sys::kColorButtonHighlight));
    const sys::DrawObject old = sys::SelectDrawingObject(dc, GetInterfaceResources().smallFont);
    sys::SetBackgroundMode(dc, 1);
    sys::SetTextColor(dc, sys::GetSystemColor(enabled ? sys::kColorButtonText : sys::kColorGrayText));
    sys::Rect inner{r.left + 2, r.top, r.right - 2, r.bottom};
    if (pressed) inner = sys::OffsetRect(inner, 1, 1);
    ctl::DrawLabel(dc, text, inner, ctl::kLabelCenter | ctl::kLabelVCenter | ctl::kLabelSingleLine |
                                        ctl::kLabelNoPrefix | ctl::kLabelEndEllipsis);
    if (old) sys::SelectDrawingObject(dc, old);
}

void ScrollPageArea(int bar, std::uint32_t code, std::int32_t thumb) {
    if (!DocumentShown()) return;
    const sys::Rect area = GetPageAreaRect();
    const bool vertical = bar == 1;
    const sys::WindowHandle scroll = vertical ? LayoutPalette.pageVScrollBar : LayoutPalette.pageHScrollBar;
    const std::int32_t max = static_cast<std::int32_t>(sys::SendWindowMessage(scroll, sys::kScrollBarGetRange, 1, 0));
    std::int32_t pos = vertical ? PageAreaVOffset() / -45 : PageAreaHOffset() / -24;
    const std::int32_t page = vertical ? std::max(area.Height() / 45, 1) : std::max(area.Width() / 28, 1);
    switch (code) {
        case sys::kScrollLineUp: pos--; break;
        case sys::kScrollLineDown: pos++; break;
        case sys::kScrollPageUp: pos -= page; break;
        case sys::kScrollPageDown: pos += page; break;
        case sys::kScrollThumbPosition: pos = thumb; break;
        default: return;  // thumb tracking scrolls on release only
    }
    pos = std::clamp(pos, 0, std::max(max, 0));
    const std::uint32_t start = TicksNow();
    if (vertical) SetPageAreaOffsets(PageAreaHOffset(), -45 * pos);
    else SetPageAreaOffsets(-24 * pos, PageAreaVOffset());
    UpdatePageAreaScrollRanges();
    if (gPageArea) {
        sys::InvalidateWindowRect(gPageArea, nullptr, false);
        sys::UpdateWindow(gPageArea);
    }
    while (TicksNow() - start < 6) sys::WaitForQueueEvent(0, 5);
}

sys::LResult LayoutControlProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                               sys::LParam lParam) {
    switch (message) {
        case sys::kMessageCreate: {
            gPageArea = window;
            LayoutPalette.pageAreaWindow = window;
            const std::uintptr_t instance = GetProgramInstance();
            sys::CreateWindowWithClass(0, sys::kScrollBarClass, "",
                                       sys::kStyleChild | sys::kStyleVisible | sys::kScrollBarSizeBox, 0, 0, 1, 1,
                                       window, 1, instance, nullptr);
            LayoutPalette.pageVScrollBar = sys::CreateWindowWithClass(
                0, sys::kScrollBarClass, "", sys::kStyleChild | sys::kStyleVisible | sys::kScrollBarVertical, 0, 0, 1,
                1, window, 2, instance, nullptr);
            LayoutPalette.pageHScrollBar = sys::CreateWindowWithClass(
                0, sys::kScrollBarClass, "", sys::kStyleChild | sys::kStyleVisible | sys::kScrollBarHorizontal, 0, 0,
                1, 1, window, 3, instance, nullptr);
            LayoutPalette.pageField = sys::CreateWindowWithClass(
                0, sys::kButtonClass, "", sys::kStyleChild | sys::kStyleVisible | sys::kButtonOwnerDraw, 0, 0, 1, 1,
                window, kIdPageField, instance, nullptr);
            PlacePageAreaChildren(window);
            return 0;
        }
        case sys::kMessageDestroy:
            gPageArea = 0;
            LayoutPalette.pageAreaWindow = LayoutPalette.pageField = 0;
            LayoutPalette.pageVScrollBar = LayoutPalette.pageHScrollBar = 0;
            return 0;
        case sys::kMessageSize:
            PlacePageAreaChildren(window);
            UpdatePageAreaScrollRanges();
            sys::InvalidateWindowRect(window, nullptr, false);
            return 0;
        case sys::kMessageEraseBackground:
            return 1;
        case sys::kMessagePaint: {
            ctl::PaintScope paint(window, 0);
            const sys::Rect client = sys::GetClientRect(window);
            ctl::DrawEdge3d(paint.dc(), client, true, false);
            if (DocumentShown() && LayoutPalette.layoutReady) {
                if (LayoutPalette.needsRebuild || PageSelectionSize() != PageCount()) {
                    ResetPageSelection();
                    ResetMasterSelection();
                    LayoutPalette.needsRebuild = 0;
                }
                UpdatePageAreaScrollRanges();
            }
            DrawPageArea(paint.dc());
            UpdateLayoutButtons();
            LayoutPalette.suppressPageRefresh = 0;
            LayoutPalette.pageAreaScrolling = 0;
            return 0;
        }
        case sys::kMessageDrawItem: {
            const auto* item = reinterpret_cast<const sys::DrawItemRecord*>(lParam);
            if (item && item->controlId == kIdPageField) DrawPageField(*item);
            return 1;
        }
        case sys::kMessageCommand:
            if (sys::LowWord(wParam) == kIdPageField && sys::HighWord(wParam) == 0) {
                if (LayoutPalette.selectedPageCount == 1 && DocumentShown()) {
                    std::int32_t first = 0, last = 0;
                    for (std::int32_t p = 1; p <= PageSelectionSize() && !first; p++)
                        if (IsPageSelected(p)) first = p;
                    if (CurrentDocument->masterView && SetMasterPageView(0, true) != kMasterViewDone) return 0;
                    if (RunSectionDialog(static_cast<std::int16_t>(first))) MarkDocumentModified();
                    (void)last;
                }
            }
            return 0;
        case sys::kMessageVScroll:
        case sys::kMessageHScroll:
            ScrollPageArea(message == sys::kMessageVScroll ? 1 : 0, sys::LowWord(wParam),
                           static_cast<std::int16_t>(sys::HighWord(wParam)));
            return 0;
        case sys::kMessageLeftButtonDown:
        case sys::kMessageLeftButtonDoubleClick:
            CommitLayoutRename();
            TrackPageAreaClick(window, LParamPoint(lParam), Modifiers());
            return 0;
        default:
            break;
    }
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

// ---- The master area ----------------------------------------------------------------

std::int32_t MasterRows() { return DocumentShown() ? std::max(CurrentDocument->settings.masterSpreadCount - 2, 0) : 0; }

sys::Rect MasterRowsRect(sys::WindowHandle window) {
    const sys::Rect client = sys::GetClientRect(window);
    return {client.left + 2, client.top + 2, client.right - 2 - sys::GetSystemMetric(sys::kMetricVScrollWidth),
            client.bottom - 2};
}

std::int32_t FirstMasterRow() {
    return LayoutPalette.masterScrollBar
               ? static_cast<std::int32_t>(sys::SendWindowMessage(LayoutPalette.masterScrollBar, sys::kScrollBarGetPos, 0, 0))
               : 0;
}

void UpdateMasterScrollRange() {
    if (!LayoutPalette.masterScrollBar) return;
    const std::int32_t max = std::max(0, MasterRows() - LayoutPalette.visibleMasterRows);
    sys::SendWindowMessage(LayoutPalette.masterScrollBar, sys::kScrollBarSetRange, 0, max);
}

void DrawMasterRows(sys::WindowHandle window, sys::DeviceContext dc) {
    const sys::Rect rows = MasterRowsRect(window);
    ctl::FillSolid(dc, rows, sys::GetSystemColor(sys::kColorWindow));
    if (!DocumentShown() || !LayoutPalette.layoutReady) return;
    const std::int32_t first = FirstMasterRow();
    const InterfaceResources& fonts = GetInterfaceResources();
    sys::SetBackgroundMode(dc, 1);
    for (std::int32_t r = first; r < MasterRows() && r < first + LayoutPalette.visibleMasterRows; r++) {
        const std::uint16_t index = MasterSpreadForRow(r);
        if (index == 65535) continue;
        const std::uint16_t master = static_cast<std::uint16_t>(index + 1);
        const std::int32_t top = rows.top + (r - first) * kMasterRowHeight;
        const bool selected = IsMasterRowSelected(r);
        const bool facing = CountSpreadPages(GetSpreadListEntry(index)) > 1;
        DrawIconAt(dc, facing ? kIconFacingMaster : kIconSingleMaster, rows.left, top, selected, rows);
        if (r == LayoutPalette.renamingRow) continue;
        const bool shown = CurrentDocument->masterView && CurrentDocument->shownMasterPage == master;
        const sys::DrawObject old = sys::SelectDrawingObject(dc, shown ? fonts.dialogBoldFont : fonts.dialogFont);
        sys::Rect name{rows.left + 18, top, rows.right - 2, top + kMasterRowHeight};
        if (selected) {
            ctl::FillSolid(dc, name, sys::GetSystemColor(sys::kColorHighlight));
            sys::SetTextColor(dc, sys::GetSystemColor(sys::kColorHighlightText));
        } else {
            sys::SetTextColor(dc, sys::GetSystemColor(sys::kColorWindowText));
        }
        sys::Rect text = name;
        text.left += 2;
        ctl::DrawLabel(dc, GetMasterPageName(master), text,
                       ctl::kLabelVCenter | ctl::kLabelSingleLine | ctl::kLabelNoPrefix | ctl::kLabelEndEllipsis);
        if (selected) ctl::DrawFocusRectangle(dc, name);
        if (old) sys::SelectDrawingObject(dc, old);
    }
}

std::int32_t HitTestMasterRow(sys::WindowHandle window, sys::Point p) {
    const sys::Rect rows = MasterRowsRect(window);
    if (!rows.Contains(p)) return -1;
    const std::int32_t r = FirstMasterRow() + (p.y - rows.top) / kMasterRowHeight;
    return r < MasterRows() && r < FirstMasterRow() + LayoutPalette.visibleMasterRows ? r : -1;
}

void TrackMasterAreaClick(sys::WindowHandle window, sys::Point press, bool doubleClick) {
    const std::int32_t row = HitTestMasterRow(window, press);
    if (row < 0) {
        ClearLayoutSelection(true);
        InvalidateAreas();
        return;
    }
    const std::uint16_t index = MasterSpreadForRow(row);
    if (doubleClick && press.x < MasterRowsRect(window).left + 16 && index != 65535) {
        // Show the master in the document window.
        if (!(CurrentDocument->masterView && CurrentDocument->shownMasterPage == index + 1)) {
            SetMasterPageView(static_cast<std::int16_t>(index + 1), true);
        }
        InvalidateAreas();
        return;
    }
    DeselectAllPages(true);
    const std::uint16_t modifiers = Modifiers();
    if (modifiers & kModifierControl) {
        SetMasterRowSelected(row, !IsMasterRowSelected(row));
    } else if (!IsMasterRowSelected(row)) {
        for (std::int32_t r = 0; r < MasterSelectionSize(); r++) SetMasterRowSelected(r, false);
        SetMasterRowSelected(row, true);
    }
    sys::InvalidateWindowRect(window, nullptr, false);
    UpdateLayoutButtons();
    // A drag of one master into the page area inserts a page there.
    sys::SetCaptureWindow(window);
    sys::QueuedMessage m;
    const int width = sys::GetSystemMetric(sys::kMetricDoubleClickWidth);
    bool moved = false;
    while (NextTrackingMouseMessage(&m)) {
        const sys::Point at = sys::ScreenToClient(window, m.point);
        if (std::abs(at.x - press.x) >= width || std::abs(at.y - press.y) >= width) moved = true;
        if (m.message == sys::kMessageLeftButtonUp) break;
        if (!moved || !gPageArea) continue;
        const sys::Point inArea = sys::ScreenToClient(gPageArea, m.point);
        if (sys::GetClientRect(gPageArea).Contains(inArea) && index != 65535) {
            sys::ReleaseCaptureWindow();
            DragMasterIntoPageArea(LayoutPalette.paletteWindow, static_cast<std::uint16_t>(index + 1), 0, 0);
            return;
        }
    }
    sys::ReleaseCaptureWindow();
}

sys::LResult MasterPageControlProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                   sys::LParam lParam) {
    switch (message) {
        case sys::kMessageCreate:
            gMasterArea = window;
            LayoutPalette.masterArea = window;
            LayoutPalette.masterScrollBar = sys::CreateWindowWithClass(
                0, sys::kScrollBarClass, "", sys::kStyleChild | sys::kStyleVisible | sys::kScrollBarVertical, 0, 0, 1,
                1, window, 1, GetProgramInstance(), nullptr);
            return 0;
        case sys::kMessageDestroy:
            gMasterArea = 0;
            LayoutPalette.masterArea = LayoutPalette.masterScrollBar = 0;
            return 0;
        case sys::kMessageSize: {
            const sys::Rect client = sys::GetClientRect(window);
            const int cx = sys::GetSystemMetric(sys::kMetricVScrollWidth);
            if (LayoutPalette.masterScrollBar)
                sys::MoveWindow(LayoutPalette.masterScrollBar, client.right - 2 - cx, 2, cx, client.bottom - 4, true);
            return 0;
        }
        case sys::kMessageEraseBackground:
            return 1;
        case sys::kMessagePaint: {
            ctl::PaintScope paint(window, 0);
            ctl::DrawEdge3d(paint.dc(), sys::GetClientRect(window), true, false);
            if (DocumentShown() && LayoutPalette.layoutReady &&
                (LayoutPalette.masterRefreshPending || MasterSelectionSize() != MasterRows())) {
                if (MasterSelectionSize() != MasterRows()) ResetMasterSelection();
                LayoutPalette.masterRefreshPending = 0;
            }
            UpdateMasterScrollRange();
            DrawMasterRows(window, paint.dc());
            return 0;
        }
        case sys::kMessageVScroll: {
            std::int32_t pos = FirstMasterRow();
            switch (sys::LowWord(wParam)) {
                case sys::kScrollLineUp: pos--; break;
                case sys::kScrollLineDown: pos++; break;
                case sys::kScrollPageUp: pos -= LayoutPalette.visibleMasterRows; break;
                case sys::kScrollPageDown: pos += LayoutPalette.visibleMasterRows; break;
                case sys::kScrollThumbPosition: pos = static_cast<std::int16_t>(sys::HighWord(wParam)); break;
                default: return 0;
            }
            pos = std::clamp(pos, 0, std::max(0, MasterRows() - LayoutPalette.visibleMasterRows));
            sys::SendWindowMessage(LayoutPalette.masterScrollBar, sys::kScrollBarSetPos, static_cast<sys::WParam>(pos), 1);
            sys::InvalidateWindowRect(window, nullptr, false);
            return 0;
        }
        case sys::kMessageLeftButtonDown:
        case sys::kMessageLeftButtonDoubleClick:
            LayoutPalette.masterRefreshPending = 0;
            TrackMasterAreaClick(window, LParamPoint(lParam), message == sys::kMessageLeftButtonDoubleClick);
            return 0;
        default:
            break;
    }
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

// ---- The splitter --------------------------------------------------------------------

void ArrangeLayoutPalette(sys::WindowHandle palette);

sys::LResult LayoutPaletteSplitterProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                       sys::LParam lParam) {
    switch (message) {
        case sys::kMessagePaint: {
            ctl::PaintScope paint(window, 0);
            const sys::Rect r = sys::GetClientRect(window);
            ctl::FillSolid(paint.dc(), r, sys::GetSystemColor(sys::kColorButtonFace));
            ctl::DrawEdge3d(paint.dc(), r, false, false);
            return 0;
        }
        case sys::kMessageLeftButtonDown: {
            CommitLayoutRename();
            const sys::WindowHandle palette = sys::GetParentWindow(window);
            if (!palette || !gMasterArea) return 0;
            const sys::Rect master = sys::GetWindowRect(gMasterArea);
            const sys::Point masterTop = sys::ScreenToClient(palette, {master.left, master.top});
            const sys::Rect client = sys::GetClientRect(palette);
            const std::int32_t yMin = masterTop.y + 34;
            std::int32_t yMax = client.bottom - (sys::GetSystemMetric(sys::kMetricHScrollHeight) + 92);
            yMax = std::max(yMin, yMin + (yMax - yMin) / 16 * 16);
            sys::SetCaptureWindow(window);
            sys::QueuedMessage m;
            std::int32_t y = yMin + (LayoutPalette.visibleMasterRows - 2) * 16;
            while (NextTrackingMouseMessage(&m)) {
                const sys::Point at = sys::ScreenToClient(palette, m.point);
                std::int32_t snapped = at.y <= yMin ? yMin : yMin + (at.y - yMin + 7) / 16 * 16;
                if (at.y >= yMax - 8) snapped = yMax;
                y = std::clamp(snapped, yMin, yMax);
                if (m.message == sys::kMessageLeftButtonUp) break;
            }
            sys::ReleaseCaptureWindow();
            const std::int32_t rows = 2 + (y - yMin) / 16;
            if (rows != LayoutPalette.visibleMasterRows) {
                LayoutPalette.visibleMasterRows = static_cast<std::int16_t>(rows);
                ArrangeLayoutPalette(palette);
            }
            (void)lParam;
            return 0;
        }
        default:
            break;
    }
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

// ---- The bitmap button ---------------------------------------------------------------

// A push button showing the bitmap its text names first ("1200;;191"):
// raised, sunken while pressed, greyed while disabled; a click sends the
// command of its id to the parent.
sys::LResult BitmapButtonProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    switch (message) {
        case sys::kMessageEraseBackground:
            return 1;
        case sys::kMessagePaint: {
            ctl::PaintScope paint(window, 0);
            const sys::Rect r = sys::GetClientRect(window);
            const bool pressed = sys::GetWindowLongValue(window, sys::kLongUserData) != 0;
            const bool enabled = sys::IsWindowEnabled(window);
            ctl::DrawButtonFace(paint.dc(), r, pressed, false, sys::GetSystemColor(sys::kColorButtonFace));
            const std::int16_t id = static_cast<std::int16_t>(std::atoi(sys::GetWindowText(window).c_str()));
            if (const sys::DrawObject bitmap = LoadBitmapFromResource(id)) {
                sys::BitmapInfo info{};
                sys::GetBitmapInfo(bitmap, &info);
                const sys::DeviceContext source = sys::NewMemoryContext(paint.dc());
                const sys::DrawObject old = sys::SelectDrawingObject(source, bitmap);
                const int x = (r.Width() - info.width) / 2 + (pressed ? 1 : 0);
                const int y = (r.Height() - info.height) / 2 + (pressed ? 1 : 0);
                sys::TransferBlock(paint.dc(), x, y, info.width, info.height, source, 0, 0, sys::kRopSourceCopy);
                sys::SelectDrawingObject(source, old);
                sys::DeleteContext(source);
                sys::DeleteDrawingObject(bitmap);
                if (!enabled) {
                    // Greyed: every other pixel of the picture in the face colour.
                    for (int yy = y; yy < y + info.height; yy++)
                        for (int xx = x + ((yy - y) & 1); xx < x + info.width; xx += 2)
                            ctl::FillSolid(paint.dc(), {xx, yy, xx + 1, yy + 1}, sys::GetSystemColor(sys::kColorButtonFace));
                }
            }
            return 0;
        }
        case sys::kMessageEnable:
            sys::InvalidateWindowRect(window, nullptr, false);
            return 0;
        case sys::kMessageLeftButtonDown:
        case sys::kMessageLeftButtonDoubleClick: {
            if (!sys::IsWindowEnabled(window)) return 0;
            sys::SetCaptureWindow(window);
            sys::SetWindowLongValue(window, sys::kLongUserData, 1);
            sys::InvalidateWindowRect(window, nullptr, false);
            sys::UpdateWindow(window);
            sys::QueuedMessage m;
            bool inside = true;
            while (NextTrackingMouseMessage(&m)) {
                inside = sys::GetClientRect(window).Contains(sys::ScreenToClient(window, m.point));
                if (m.message == sys::kMessageLeftButtonUp) break;
            }
            sys::ReleaseCaptureWindow();
            sys::SetWindowLongValue(window, sys::kLongUserData, 0);
            sys::InvalidateWindowRect(window, nullptr, false);
            if (inside) ctl::NotifyParentCommand(window, 0);
            return 0;
        }
        default:
            break;
    }
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

// ---- The palette ---------------------------------------------------------------------

void ArrangeLayoutPalette(sys::WindowHandle palette) {
    const sys::Rect client = sys::GetClientRect(palette);
    const sys::DialogBaseUnits base = sys::GetDialogBaseUnits(palette);
    const int w4 = base.x;  // 4 dialog units
    const sys::WindowHandle duplicate = sys::GetDialogItem(palette, kIdDuplicate);
    const sys::WindowHandle remove = sys::GetDialogItem(palette, kIdDelete);
    const sys::Rect d = sys::GetClientRect(duplicate), e = sys::GetClientRect(remove);
    sys::MoveWindow(duplicate, w4 + 36, 1, d.Width(), d.Height(), true);
    sys::MoveWindow(remove, w4 + 36 + d.Width(), 1, e.Width(), e.Height(), true);
    int h = d.Height() < 17 ? 16 : d.Height();
    h = std::max(h, e.Height());
    sys::MoveWindow(sys::GetDialogItem(palette, kIdFrame), 0, 1, 36, h, true);
    sys::MoveWindow(sys::GetDialogItem(palette, kIdBlankSingle), 2, (h - 16) / 2 + 1, 16, 16, true);
    sys::MoveWindow(sys::GetDialogItem(palette, kIdBlankFacing), 18, (h - 16) / 2 + 1, 16, 16, true);
    const int masterHeight = LayoutPalette.visibleMasterRows * kMasterRowHeight + 6;
    sys::MoveWindow(sys::GetDialogItem(palette, kIdMasterArea), 0, h + 2, client.Width(), masterHeight, true);
    const int y = h + 2 + LayoutPalette.visibleMasterRows * kMasterRowHeight + 4;
    sys::MoveWindow(sys::GetDialogItem(palette, kIdSplitter), 0, y, client.Width(), 5, true);
    sys::MoveWindow(sys::GetDialogItem(palette, kIdPageArea), 0, y + 5, client.Width(),
                    std::max(client.bottom - (y + 5), 0), true);
    sys::InvalidateWindowRect(palette, nullptr, true);
}

void EnableLayoutPalette(sys::WindowHandle palette, bool on) {
    for (std::int32_t id : {kIdRenameField, kIdMasterArea, kIdPageArea, kIdSplitter, kIdDuplicate, kIdDelete,
                            kIdBlankSingle, kIdBlankFacing}) {
        sys::EnableWindow(sys::GetDialogItem(palette, static_cast<std::uint32_t>(id)), on);
    }
    for (sys::WindowHandle bar : {LayoutPalette.masterScrollBar, LayoutPalette.pageVScrollBar, LayoutPalette.pageHScrollBar})
        if (bar) sys::EnableWindow(bar, on);
}

void RefreshLayoutPalette(sys::WindowHandle palette) {
    if (!DocumentShown()) {
        if (LayoutPalette.active) {
            LayoutPalette.active = 0;
            EnableLayoutPalette(palette, false);
            SizePageSelection(0);
            SizeMasterSelection(0);
            UpdatePageAreaScrollRanges();
            UpdateMasterScrollRange();
            InvalidateAreas();
        }
        return;
    }
    if (!LayoutPalette.active) {
        LayoutPalette.needsRebuild = 1;
        LayoutPalette.active = 1;
        EnableLayoutPalette(palette, true);
        InvalidateAreas();
        LayoutPalette.shownSlot = kLayoutResetSlot;
    }
    if (LayoutPalette.shownSlot != static_cast<std::uint16_t>(CurrentDocumentSlot)) {
        LayoutPalette.shownSlot = static_cast<std::uint16_t>(CurrentDocumentSlot);
        ResetMasterSelection();
        LayoutPalette.selectedPageCount = 0;
        LayoutPalette.anchorKind = kAnchorKindNone;
        LayoutPalette.anchorPage = 0;
        SizePageSelection(PageCount());
        LayoutPalette.cachedMasterPage = 65535;
        LayoutPalette.cachedMasterView = 0;
        UpdateMasterScrollRange();
        UpdatePageAreaScrollRanges();
        InvalidateAreas();
        return;
    }
    if (CurrentDocument->shownMasterPage != LayoutPalette.cachedMasterPage ||
        CurrentDocument->masterView != LayoutPalette.cachedMasterView) {
        LayoutPalette.cachedMasterPage = CurrentDocument->shownMasterPage;
        LayoutPalette.cachedMasterView = CurrentDocument->masterView;
        InvalidateAreas();
    }
}

void DrawBlankMasterIcon(const sys::DrawItemRecord& item) {
    ctl::FillSolid(item.dc, item.rect, sys::GetSystemColor(sys::kColorWindow));
    const bool facing = item.controlId == kIdBlankFacing;
    const bool grey = !sys::IsWindowEnabled(item.item) || (facing && (!DocumentShown() || !Facing()));
    DrawIconAt(item.dc, facing ? kIconFacingMaster : kIconSingleMaster, item.rect.left, item.rect.top, false,
               item.rect);
    if (grey) {
        for (int y = item.rect.top; y < item.rect.bottom; y++)
            for (int x = item.rect.left + (y & 1); x < item.rect.right; x += 2)
                ctl::FillSolid(item.dc, {x, y, x + 1, y + 1}, sys::GetSystemColor(sys::kColorWindow));
    }
}

void DuplicateCommand() {
    std::int32_t row = -1;
    for (std::int32_t r = 0; r < MasterSelectionSize() && row < 0; r++)
        if (IsMasterRowSelected(r)) row = r;
    const std::uint16_t index = MasterSpreadForRow(row);
    if (index == 65535) return;
    if (DuplicateMaster(static_cast<std::uint16_t>(index + 1), row + 2)) SetMasterRowSelected(row + 1, true);
    InvalidateAreas();
}

void DeleteCommand() {
    std::int32_t masters = 0;
    for (std::int32_t r = 0; r < MasterSelectionSize(); r++) masters += IsMasterRowSelected(r);
    if (masters == 0) {
        std::int32_t first = 0, last = 0;
        std::int32_t p = PageSelectionSize();
        while (p >= 1 && !IsPageSelected(p)) p--;
        last = p;
        while (p > 1 && IsPageSelected(p - 1)) p--;
        first = p;
        (void)last;
        if (first >= 1) DeleteSelectedPages(first - 1, IsKeyHeldNow(sys::kKeyMenu));
        return;
    }
    // Masters, from the last row: their pages get the blank master.
    if (CurrentDocument->masterView && SetMasterPageView(0, true) != kMasterViewDone) return;
    bool deleted = false;
    for (std::int32_t r = MasterSelectionSize() - 1; r >= 0; r--) {
        if (!IsMasterRowSelected(r)) continue;
        const std::uint16_t index = MasterSpreadForRow(r);
        if (index == 65535) continue;
        std::vector<std::uint8_t> positions;
        for (std::int32_t i = 0; i < CurrentDocument->settings.masterSpreadCount; i++) {
            const PageArrayHeader* header = GetPageArrayHeader(GetSpreadListEntry(i));
            if (i != index) positions.push_back(header ? header->masterOrdinal : 0);
        }
        if (DeleteMasterPage(static_cast<std::int16_t>(index + 1))) {
            deleted = true;
            for (std::int32_t i = 2; i < CurrentDocument->settings.masterSpreadCount; i++)
                if (PageArrayHeader* header = GetPageArrayHeader(GetSpreadListEntry(i)))
                    header->masterOrdinal = positions[static_cast<std::size_t>(i)];
            ShiftMasterRowNumbers(r + 2, CurrentDocument->settings.masterSpreadCount - 1, -1);
        }
    }
    if (deleted) {
        MarkDocumentModified();
        ResetMasterSelection();
        InvalidateAreas();
    }
}

intptr_t DocumentLayoutPaletteProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                   sys::LParam lParam) {
    switch (message) {
        case sys::kMessageInitDialog: {
            LayoutPalette.paletteWindow = window;
            const sys::Rect outer = sys::GetWindowRect(window);
            LayoutPalette.minimumWidth = static_cast<std::int16_t>(outer.Width());
            LayoutPalette.minimumHeight = static_cast<std::int16_t>(outer.Height());
            SetPlacementResourceFile(GetPreferencesFileReference());
            gPlacement = LoadWindowPlacement(kDocumentLayoutTemplate, {outer.left, outer.top},
                                             {outer.right, outer.bottom}, 0, nullptr);
            if (gPlacement != kNoHandle) PlaceSavedWindow(window, gPlacement, 0, true);
            LayoutPalette.masterRefreshPending = 1;
            LayoutPalette.anchorKind = kAnchorKindNone;
            LayoutPalette.anchorPage = 0;
            SizePageSelection(0);
            SizeMasterSelection(0);
            ArrangeLayoutPalette(window);
            LayoutPalette.active = 0;
            const bool open = DocumentShown();
            EnableLayoutPalette(window, open);
            if (open) RefreshLayoutPalette(window);
            sys::ShowWindow(sys::GetDialogItem(window, kIdRenameField), sys::kShowHide);
            MarkShown(true);
            return 1;
        }
        case sys::kMessageDestroy:
            LayoutPalette.paintedSlot = kLayoutNoSlot;
            FreeLayoutSelections();
            if (gPlacement != kNoHandle) {
                RecordWindowPlacement(window, gPlacement);
                SaveWindowPlacement(gPlacement);
                DisposeWindowPlacement(gPlacement);
                gPlacement = kNoHandle;
            }
            LayoutPalette.paletteWindow = 0;
            LayoutPalette.shownSlot = kLayoutResetSlot;
            LayoutPalette.active = 0;
            return 0;
        case sys::kMessageSize:
            ArrangeLayoutPalette(window);
            return 0;
        case sys::kMessageGetMinMaxInfo: {
            auto* info = reinterpret_cast<sys::MinMaxInfo*>(lParam);
            if (info && LayoutPalette.minimumWidth > 0) {
                info->minTrackSize = {LayoutPalette.minimumWidth,
                                      LayoutPalette.minimumHeight + 16 * std::max(LayoutPalette.visibleMasterRows - 2, 0)};
            }
            return 0;
        }
        case sys::kMessageClose:
            CommitLayoutRename();
            sys::PostWindowMessage(GetFrameWindow(), sys::kMessageCommand, kCommandDocumentLayout, 0);
            return 1;
        case sys::kMessageDrawItem: {
            const auto* item = reinterpret_cast<const sys::DrawItemRecord*>(lParam);
            if (item && (item->controlId == kIdBlankSingle || item->controlId == kIdBlankFacing)) {
                DrawBlankMasterIcon(*item);
                return 1;
            }
            return 0;
        }
        case sys::kMessageCommand: {
            const std::uint32_t id = sys::LowWord(wParam);
            if (id == kIdDuplicate) DuplicateCommand();
            else if (id == kIdDelete) DeleteCommand();
            UpdateLayoutButtons();
            return 1;
        }
        case kMessagePaletteRefresh:
            RefreshLayoutPalette(window);
            return 1;
        case kMessagePaletteCommit:
            CommitLayoutRename();
            ClearLayoutSelection(true);
            InvalidateAreas();
            return 1;
        default:
            break;
    }
    return 0;
}

sys::LResult PaletteWindowProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                               sys::LParam lParam) {
    if (DocumentLayoutPaletteProc(window, message, wParam, lParam) && message != sys::kMessageInitDialog &&
        message != sys::kMessageSize)
        return message == kMessagePaletteCommit ? 0 : 1;
    return sys::DefaultDialogProcedure(window, message, wParam, lParam);
}

void OpenPalette() {
    if (LayoutPalette.paletteWindow) return;
    const sys::WindowHandle w = CreatePaletteWindow(GetProgramInstance(), kDocumentLayoutTemplate, GetFrameWindow(),
                                                    PaletteWindowProc, kDocumentLayoutSlot);
    if (!w) return;
    if (!LayoutPalette.paletteWindow) {
        // The dialog's opening went to the window procedure already or not at all.
        DocumentLayoutPaletteProc(w, sys::kMessageInitDialog, 0, 0);
    }
    sys::ShowWindow(w, sys::kShowNoActivate);
}

void ClosePalette() {
    if (const sys::WindowHandle w = LayoutPalette.paletteWindow) sys::DestroyWindow(w);
    LayoutPalette.paletteWindow = 0;
}

void LayoutCommand(std::uint16_t, CommandOutcome* outcome) {
    ToggleDocumentLayoutPalette();
    outcome->updateBroadcast = false;
}

void OpenAtStartup() {
    if (LayoutPalette.paletteWindow) return;
    OpenPalette();
    MarkShown(LayoutPalette.paletteWindow != 0);
    SetMenuText(LayoutPalette.paletteWindow != 0);
}

}  // namespace

void InvalidateLayoutAreas() { InvalidateAreas(); }

bool IsDocumentLayoutPaletteShown() { return LayoutPalette.paletteWindow != 0; }
sys::WindowHandle GetDocumentLayoutPalette() { return LayoutPalette.paletteWindow; }
sys::WindowHandle GetLayoutPageArea() { return gPageArea; }

void ToggleDocumentLayoutPalette() {
    if (LayoutPalette.paletteWindow) {
        ClosePalette();
        MarkShown(false);
        SetMenuText(false);
        return;
    }
    OpenPalette();
    MarkShown(LayoutPalette.paletteWindow != 0);
    SetMenuText(LayoutPalette.paletteWindow != 0);
}

void InstallDocumentLayoutPalette() {
    SetCustomControlProcedure("MASTERPAGECONTROL", MasterPageControlProc);
    SetCustomControlProcedure("LAYOUTCONTROL", LayoutControlProc);
    SetCustomControlProcedure("DIVIDERCONTROL", LayoutPaletteSplitterProc);
    sys::WindowClass button;
    button.name = "ZBMPBTN";
    button.procedure = BitmapButtonProc;
    button.instance = 0;
    button.background = sys::ClassBackground::System(sys::kColorButtonFace);
    sys::WindowClass existing;
    if (!sys::GetWindowClassInfo(button.name, &existing)) sys::RegisterWindowClass(button);
    LayoutPaletteWindowHooks hooks;
    hooks.invalidateAreas = InvalidateAreas;
    hooks.redrawPageIcon = RedrawIcon;
    hooks.setPageFieldText = SetFieldText;
    hooks.updateButtons = UpdateLayoutButtons;
    SetLayoutPaletteWindowHooks(hooks);
    RegisterCommandHandler(kCommandDocumentLayout, kCommandDocumentLayout, LayoutCommand, true, false);
    SetStartupPaletteOpener(kStartupDocumentLayout, OpenAtStartup);
}

#include "model/layout_palette_window.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/document_view_hooks.h"
#include "model/layout_drop.h"
#include "model/layout_masters.h"
#include "model/layout_palette.h"
#include "model/master_apply.h"
#include "model/master_page_view.h"
#include "model/master_pages.h"
#include "model/page_dialogs.h"
#include "model/page_numbering.h"
#include "model/page_operations.h"
#include "model/preference_records.h"
#include "model/spread.h"
#include "model/spread_layout.h"
#include "model/view_state.h"
#include "platform/control_resources.h"
#include "platform/resource_manager.h"
#include "platform/startup.h"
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
#include "ui/command_handlers.h"
#include "ui/event_polling.h"
#include "ui/field_edit_commands.h"
#include "ui/interface_resources.h"
#include "ui/menu_utilities.h"
#include "ui/modeless_slots.h"
#include "ui/palette.h"
#include "ui/pending_error.h"
#include "ui/plain_dialogs.h"
#include "ui/preferences_store.h"
#include "ui/program_frame.h"
#include "ui/tool_tips.h"
#include "ui/window_geometry.h"
#include "ui/window_placement.h"

namespace {

namespace ctl = sys::controls;

constexpr std::int32_t kIdPageField = 23, kIdDuplicate = 18, kIdDelete = 19, kIdBlankSingle = 20,
                       kIdBlankFacing = 21, kIdFrame = 24, kIdRenameField = 10, kIdSplitter = 17,
                       kIdMasterArea = 15, kIdPageArea = 16;
constexpr std::int16_t kMenuStrings = 500;
constexpr std::int16_t kShowText = 35;     // "Show &Document Layout"; 36 "Hide ..."
constexpr std::int16_t kMessages = 502;
constexpr std::int16_t kCannotDeleteAll = 24;
constexpr std::int16_t kCautionAlert = 513;
constexpr std::int16_t kRemovePages = 17;  // 18 one page
constexpr std::uint16_t kLayoutShownBit = kAppFlagsLayoutPaletteShown;
constexpr std::int32_t kMasterRowHeight = 16;
constexpr std::uint32_t kMessagePressBlankMaster = sys::kMessageUser + 0x191;

void EndMasterRename(bool commit);
void UpdateMasterScrollRange();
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

// The modifier keys as they were when the message being handled was sent.
std::uint16_t Modifiers() {
    auto held = [](int key) { return (sys::GetKeyState(key) & 0x8000) != 0; };
    std::uint16_t m = 0;
    if (held(sys::kKeyShift)) m |= kModifierShift;
    if (held(sys::kKeyControl)) m |= kModifierControl;
    if (held(sys::kKeyMenu)) m |= kModifierAlt;
    return m;
}


void InvalidateChild(std::int32_t id) {
    if (!LayoutPalette.paletteWindow) return;
    if (const sys::WindowHandle w = sys::GetDialogItem(LayoutPalette.paletteWindow, static_cast<std::uint32_t>(id))) {
        sys::InvalidateWindowRect(w, nullptr, false);
    }
}

// Inverted feedback drawn over the palette's children as well: its
// clip-children style is off while the device context is taken. With
// exceptButtons the Duplicate and Delete buttons are left alone.
void DrawOverPalette(const std::vector<sys::Rect>& frames, bool exceptButtons) {
    const sys::WindowHandle palette = LayoutPalette.paletteWindow;
    if (!palette || frames.empty()) return;
    const std::uint32_t style = sys::GetWindowStyle(palette);
    sys::SetWindowLongValue(palette, sys::kLongStyle, static_cast<std::intptr_t>(style & ~sys::kStyleClipChildren));
    if (const sys::DeviceContext dc = sys::GetWindowDeviceContext(palette)) {
        if (exceptButtons) {
            for (std::int32_t id : {kIdDuplicate, kIdDelete}) {
                const sys::WindowHandle button = sys::GetDialogItem(palette, static_cast<std::uint32_t>(id));
                if (!button) continue;
                const sys::Rect r = sys::GetWindowRect(button);
                const sys::Point at = sys::ScreenToClient(palette, {r.left, r.top});
                sys::ExcludeClipRect(dc, at.x, at.y, at.x + r.Width(), at.y + r.Height());
            }
        }
        for (const sys::Rect& r : frames) ctl::DrawFocusRectangle(dc, r);
        sys::ReleaseWindowDeviceContext(palette, dc);
    }
    sys::SetWindowLongValue(palette, sys::kLongStyle, static_cast<std::intptr_t>(style));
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
    const std::int32_t masters = CountSelectedMasters();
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
    }
    // An empty range is not set while the area is scrolled: the bar keeps
    // the range that reaches the offset.
    if (vMax != 0 || vPos == 0)
        sys::SendWindowMessage(LayoutPalette.pageVScrollBar, sys::kScrollBarSetRange, 0, vMax);
    sys::SendWindowMessage(LayoutPalette.pageVScrollBar, sys::kScrollBarSetPos, static_cast<sys::WParam>(vPos), 1);
    if (hMax != 0 || hPos == 0)
        sys::SendWindowMessage(LayoutPalette.pageHScrollBar, sys::kScrollBarSetRange, 0, hMax);
    sys::SendWindowMessage(LayoutPalette.pageHScrollBar, sys::kScrollBarSetPos, static_cast<sys::WParam>(hPos), 1);
}

// The range is read into variables: the bar writes through both arguments.
std::int32_t ScrollBarMaximum(sys::WindowHandle bar) {
    std::int32_t min = 0, max = 0;
    sys::SendWindowMessage(bar, sys::kScrollBarGetRange, reinterpret_cast<sys::WParam>(&min),
                           reinterpret_cast<sys::LParam>(&max));
    return max;
}

// A facing document opens with its spine near the middle of the area.
void CentreSpineInPageArea() {
    if (!Facing() || !LayoutPalette.pageHScrollBar) return;
    const std::int32_t max = ScrollBarMaximum(LayoutPalette.pageHScrollBar);
    if (max <= 0) return;
    const sys::Rect area = GetPageAreaRect();
    const std::int32_t s = 24 * CurrentDocument->settings.facing + LayoutPalette.facingMargin + area.left + 15;
    const std::int32_t half = area.Width() / 2;
    if (half + 12 >= s) return;
    std::int32_t n = (s - half) / 24;
    if ((s - half) % 24 >= 12) n++;
    n = std::min(n, max);
    SetPageAreaOffsets(-24 * n, PageAreaVOffset());
    UpdatePageAreaScrollRanges();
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
    const std::size_t dash = name.find(MasterNameSeparator());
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
    if (info.startsSection) text += LayoutSectionMark();
    // The label's 9 pixels under the icon, no wider than the icon: a
    // redraw of this icon covers all of it.
    sys::Rect numberRect{icon.left, icon.bottom + 1, icon.right, icon.bottom + 10};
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
    // The margin left of the pasteboard in the button face, etched on both
    // sides: its right edge is the pasteboard's left edge. The pasteboard and
    // what lies right of it keep the area's background.
    const std::int32_t edge = std::min(area.left + h + 15, xEnd);
    if (h > -13 && edge > area.left) {
        const auto shadow = sys::GetSystemColor(sys::kColorButtonShadow);
        const auto light = sys::GetSystemColor(sys::kColorButtonHighlight);
        ctl::FillSolid(dc, {area.left, area.top, edge, area.bottom}, sys::GetSystemColor(sys::kColorButtonFace));
        ctl::DrawLine(dc, area.left, area.top, area.left, area.bottom, shadow);
        ctl::DrawLine(dc, area.left + 1, area.top, area.left + 1, area.bottom, light);
        ctl::DrawLine(dc, edge - 2, area.top, edge - 2, area.bottom, shadow);
        ctl::DrawLine(dc, edge - 1, area.top, edge - 1, area.bottom, light);
    }
    std::int32_t first = 0, last = 0;
    GetVisiblePageRange(&first, &last);
    const std::int32_t current = GetLayoutPaletteMarkedPage();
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

// The field is drawn offscreen and copied, so that it does not flicker.
void DrawPageField(const sys::DrawItemRecord& item) {
    const sys::Rect target = item.rect;
    if (target.IsEmpty()) return;
    const sys::DeviceContext dc = sys::NewMemoryContext(item.dc);
    const sys::DrawObject bitmap = sys::NewCompatibleBitmap(item.dc, target.Width(), target.Height());
    if (!dc || !bitmap) {
        if (bitmap) sys::DeleteDrawingObject(bitmap);
        if (dc) sys::DeleteContext(dc);
        return;
    }
    const sys::DrawObject oldBitmap = sys::SelectDrawingObject(dc, bitmap);
    const sys::Rect r{0, 0, target.Width(), target.Height()};
    const bool pressed = (item.itemState & sys::kOwnerDrawStateSelected) != 0;
    const bool enabled = sys::IsWindowEnabled(item.item);
    ctl::FillSolid(dc, r, sys::GetSystemColor(sys::kColorButtonFace));
    const std::string text = sys::GetWindowText(item.item);
    // Sunken while pressed, raised while enabled, else a thin raised line.
    if (enabled && !text.empty()) ctl::DrawEdge3d(dc, r, pressed, true);
    else ctl::DrawEdge3d(dc, r, false, false);
    const sys::DrawObject old = sys::SelectDrawingObject(dc, GetInterfaceResources().dialogFont);
    sys::SetBackgroundMode(dc, 1);
    sys::SetTextColor(dc, sys::GetSystemColor(enabled ? sys::kColorButtonText : sys::kColorGrayText));
    sys::Rect inner{r.left + 2, r.top, r.right - 2, r.bottom};
    if (pressed) inner = sys::OffsetRect(inner, 1, 1);
    ctl::DrawLabel(dc, text, inner, ctl::kLabelCenter | ctl::kLabelVCenter | ctl::kLabelSingleLine |
                                        ctl::kLabelNoPrefix | ctl::kLabelEndEllipsis);
    if (old) sys::SelectDrawingObject(dc, old);
    sys::TransferBlock(item.dc, target.left, target.top, target.Width(), target.Height(), dc, 0, 0,
                       sys::kRopSourceCopy);
    sys::SelectDrawingObject(dc, oldBitmap);
    sys::DeleteDrawingObject(bitmap);
    sys::DeleteContext(dc);
}

// Scrolls the page area's content by (dh, dv) pixels (positive: towards
// the top left), the document's offsets with it, drawn at once.
void ScrollPageAreaBy(std::int32_t dh, std::int32_t dv) {
    LayoutPalette.pageAreaScrolling |= 2;
    SetPageAreaOffsets(PageAreaHOffset() - dh, PageAreaVOffset() - dv);
    UpdatePageAreaScrollRanges();
    if (gPageArea) {
        sys::InvalidateWindowRect(gPageArea, nullptr, false);
        sys::UpdateWindow(gPageArea);
    }
    LayoutPalette.pageAreaScrolling = 0;
}

void ScrollPageArea(int bar, std::uint32_t code, std::int32_t thumb) {
    if (!DocumentShown()) return;
    const sys::Rect area = GetPageAreaRect();
    const bool vertical = bar == 1;
    const sys::WindowHandle scroll = vertical ? LayoutPalette.pageVScrollBar : LayoutPalette.pageHScrollBar;
    const std::int32_t max = ScrollBarMaximum(scroll);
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
    if (vertical) ScrollPageAreaBy(0, PageAreaVOffset() + 45 * pos);
    else ScrollPageAreaBy(PageAreaHOffset() + 24 * pos, 0);
    while (TicksNow() - start < 6) sys::WaitForQueueEvent(0, 5);
}

// The first paint after the palette became active or another document
// became current rebuilds the palette's state.
bool NeedsRebuild() {
    return LayoutPalette.needsRebuild || LayoutPalette.paintedSlot != static_cast<std::uint16_t>(CurrentDocumentSlot);
}

void RebuildLayoutPalette() {
    EndMasterRename(false);
    LayoutPalette.facingMargin = 0;
    LayoutPalette.documentRowCount = 0;
    UpdatePageAreaScrollRanges();
    CentreSpineInPageArea();
    AdjustPageSelectionAfterChange(0, 0, PageCount());
    ResetMasterSelection();
    UpdateMasterScrollRange();
    LayoutPalette.needsRebuild = 0;
    LayoutPalette.masterRefreshPending = 0;
    LayoutPalette.paintedSlot = static_cast<std::uint16_t>(CurrentDocumentSlot);
}

// A click of the page field: the Section dialog of the one selected page.
void OpenSectionFromPageField() {
    if (LayoutPalette.selectedPageCount != 1 || !DocumentShown()) return;
    std::int32_t first = 0;
    for (std::int32_t p = 1; p <= PageSelectionSize() && !first; p++)
        if (IsPageSelected(p)) first = p;
    if (first == 0) return;
    if (CurrentDocument->masterView && RequestMasterPageView(0, true) != kMasterViewDone) return;
    RunSectionDialog(static_cast<std::int16_t>(first));
    MarkDocumentModified();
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
            if (!sys::IsWindowEnabled(window)) {
                // Disabled (no document): the button face inside the edge.
                ctl::FillSolid(paint.dc(), {client.left + 2, client.top + 2, client.right - 2, client.bottom - 2},
                               sys::GetSystemColor(sys::kColorButtonFace));
                return 0;
            }
            // A paint that a scroll of the area causes only draws.
            const bool scrolling = (LayoutPalette.pageAreaScrolling & 2) && !LayoutPalette.suppressPageRefresh;
            if (DocumentShown() && LayoutPalette.layoutReady && !scrolling) {
                if (NeedsRebuild()) {
                    RebuildLayoutPalette();
                } else if (PageSelectionSize() != PageCount()) {
                    // Pages changed outside the palette: its selections start again.
                    EndMasterRename(false);
                    ResetPageSelection();
                    ResetMasterSelection();
                    LayoutPalette.masterRefreshPending = 0;
                    UpdateMasterScrollRange();
                }
                UpdatePageAreaScrollRanges();
                LayoutPalette.cachedCurrentPage = static_cast<std::uint16_t>(GetCurrentPageIndex());
                LayoutPalette.cachedShownMaster = static_cast<std::int16_t>(CurrentDocument->shownMasterPage);
                LayoutPalette.cachedMasterViewOfPages = CurrentDocument->masterView;
            }
            DrawPageArea(paint.dc());
            UpdateLayoutButtons();
            LayoutPalette.suppressPageRefresh = 0;
            LayoutPalette.pageAreaScrolling = 0;
            // A palette not yet showing a document asks whether one is current now.
            if (!LayoutPalette.active && LayoutPalette.paletteWindow && DocumentShown())
                sys::PostWindowMessage(LayoutPalette.paletteWindow, kMessagePaletteRefresh, 0, 0);
            return 0;
        }
        case sys::kMessageDrawItem: {
            const auto* item = reinterpret_cast<const sys::DrawItemRecord*>(lParam);
            if (item && item->controlId == kIdPageField) DrawPageField(*item);
            return 1;
        }
        case sys::kMessageCommand:
            if (sys::LowWord(wParam) == kIdPageField && sys::HighWord(wParam) == 0) OpenSectionFromPageField();
            return 0;
        case sys::kMessageVScroll:
        case sys::kMessageHScroll:
            CommitLayoutRename();
            ScrollPageArea(message == sys::kMessageVScroll ? 1 : 0, sys::LowWord(wParam),
                           static_cast<std::int16_t>(sys::HighWord(wParam)));
            return 0;
        case sys::kMessageLeftButtonDown:
        case sys::kMessageLeftButtonDoubleClick:
            CommitLayoutRename();
            if (LayoutPalette.paletteWindow) sys::UpdateWindow(LayoutPalette.paletteWindow);
            TrackPageAreaClick(window, LParamPoint(lParam), Modifiers());
            return 0;
        default:
            break;
    }
    return sys::DefaultWindowProcedure(window, message, wParam, lParam);
}

// ---- The master area ----------------------------------------------------------------

std::int32_t MasterRows() { return DocumentShown() ? std::max(CurrentDocument->settings.masterSpreadCount - 2, 0) : 0; }

sys::Rect GetMasterAreaRect(sys::WindowHandle window) {
    const sys::Rect client = sys::GetClientRect(window);
    return {client.left + 2, client.top + 2, client.right - 2 - sys::GetSystemMetric(sys::kMetricVScrollWidth),
            client.bottom - 2};
}

std::int32_t FirstMasterRow() {
    return LayoutPalette.masterScrollBar
               ? static_cast<std::int32_t>(sys::SendWindowMessage(LayoutPalette.masterScrollBar, sys::kScrollBarGetPos, 0, 0))
               : 0;
}

// The last first row: the list scrolls one row past its last master (the
// two blank masters are counted in the spreads, not listed).
std::int32_t MasterScrollMaximum() {
    if (!DocumentShown()) return 0;
    return std::max(0, CurrentDocument->settings.masterSpreadCount - LayoutPalette.visibleMasterRows - 1);
}

void UpdateMasterScrollRange() {
    if (!LayoutPalette.masterScrollBar) return;
    const std::int32_t max = MasterScrollMaximum();
    sys::SendWindowMessage(LayoutPalette.masterScrollBar, sys::kScrollBarSetRange, 0, max);
}

// Draws one row (row >= 0, only when visible; with no device context the
// area's own) or every visible row, the space below the last cleared.
void DrawMasterRows(sys::WindowHandle window, std::int32_t row, sys::DeviceContext dc) {
    const sys::Rect rows = GetMasterAreaRect(window);
    sys::DeviceContext own = 0;
    if (!dc) dc = own = sys::GetWindowDeviceContext(window);
    if (!dc) return;
    const std::int32_t first = FirstMasterRow();
    const bool ready = DocumentShown() && LayoutPalette.layoutReady;
    const std::int32_t visibleEnd = ready ? std::min(MasterRows(), first + LayoutPalette.visibleMasterRows) : first;
    if (row < 0) {
        const std::int32_t below = rows.top + std::max(visibleEnd - first, 0) * kMasterRowHeight;
        ctl::FillSolid(dc, {rows.left, below, rows.right, rows.bottom}, sys::GetSystemColor(sys::kColorWindow));
    }
    const InterfaceResources& fonts = GetInterfaceResources();
    sys::SetBackgroundMode(dc, 1);
    for (std::int32_t r = row < 0 ? first : row; r < visibleEnd && (row < 0 || r == row); r++) {
        if (r < first) break;
        const std::int32_t top = rows.top + (r - first) * kMasterRowHeight;
        const sys::Rect whole{rows.left, top, rows.right, top + kMasterRowHeight};
        ctl::FillSolid(dc, sys::IntersectRects(whole, rows), sys::GetSystemColor(sys::kColorWindow));
        const std::uint16_t index = MasterSpreadForRow(r);
        if (index == 65535) continue;
        const std::uint16_t master = static_cast<std::uint16_t>(index + 1);
        const bool selected = IsMasterRowSelected(r);
        const bool facing = CountSpreadPages(GetSpreadListEntry(index)) > 1;
        DrawIconAt(dc, facing ? kIconFacingMaster : kIconSingleMaster, rows.left, top, selected, rows);
        if (r == LayoutPalette.renamingRow) continue;
        const bool shown = CurrentDocument->masterView && CurrentDocument->shownMasterPage == master;
        const sys::DrawObject old = sys::SelectDrawingObject(dc, shown ? fonts.dialogBoldFont : fonts.dialogFont);
        // The name 2 pixels right of the icon, cut with an ellipsis 4 pixels
        // short of the row's end.
        sys::Rect text{rows.left + 18, top, rows.right - 4, top + kMasterRowHeight};
        const sys::Rect name{rows.left + 16, top, rows.right - 2, top + kMasterRowHeight};
        if (selected) {
            ctl::FillSolid(dc, name, sys::GetSystemColor(sys::kColorHighlight));
            sys::SetTextColor(dc, sys::GetSystemColor(sys::kColorHighlightText));
        } else {
            sys::SetTextColor(dc, sys::GetSystemColor(sys::kColorWindowText));
        }
        ctl::DrawLabel(dc, GetMasterPageName(master), text,
                       ctl::kLabelVCenter | ctl::kLabelSingleLine | ctl::kLabelNoPrefix | ctl::kLabelEndEllipsis);
        if (selected) ctl::DrawFocusRectangle(dc, name);
        if (old) sys::SelectDrawingObject(dc, old);
    }
    if (own) sys::ReleaseWindowDeviceContext(window, own);
    if (row < 0) UpdateMasterScrollRange();
}

// The visible row under the point, -1 none; *name its name part.
std::int32_t HitTestMasterRow(sys::WindowHandle window, sys::Point p, sys::Rect* name = nullptr) {
    const sys::Rect rows = GetMasterAreaRect(window);
    if (!rows.Contains(p)) return -1;
    const std::int32_t first = FirstMasterRow();
    const std::int32_t r = first + (p.y - rows.top) / kMasterRowHeight;
    if (r >= MasterRows() || r >= first + LayoutPalette.visibleMasterRows) return -1;
    if (name) {
        const std::int32_t top = rows.top + (r - first) * kMasterRowHeight;
        *name = {rows.left + 16, top, rows.right, top + kMasterRowHeight};
    }
    return r;
}

// ---- Master gestures ------------------------------------------------------------------

constexpr std::int16_t kReplaceMasterText = 19;  // "OK to completely replace "^" with "^"?"
constexpr std::int16_t kDeleteUsedMasterText = 20;  // "OK to delete "^" which is currently in use?"
constexpr std::uint16_t kDropOnMastersBit = 0x0010;  // of the word at byte 216

bool DropOnMasterIcons() {
    const ApplicationPreferences* p = GetApplicationPreferences();
    return p && (p->flags216 & kDropOnMastersBit);
}

bool SwapSelectionKeys() {
    const ApplicationPreferences* p = GetApplicationPreferences();
    return p && (p->flags26 & 0x0400);
}

// The first selected row, -1 when none is.
std::int32_t FirstSelectedMasterRow() {
    const std::uint16_t row = FirstSelectedMaster();
    return row == 65535 ? -1 : row;
}

// A visible row's rectangle in the master area's client pixels.
bool GetMasterRowRect(std::int32_t row, sys::Rect* out) {
    if (!gMasterArea) return false;
    const std::int32_t first = FirstMasterRow();
    if (row < first || row >= first + LayoutPalette.visibleMasterRows || row >= MasterRows()) return false;
    const sys::Rect rows = GetMasterAreaRect(gMasterArea);
    *out = {rows.left, rows.top + (row - first) * kMasterRowHeight, rows.right,
            rows.top + (row - first + 1) * kMasterRowHeight};
    return true;
}

void InvalidateMasterRow(std::int32_t row) {
    sys::Rect r;
    if (GetMasterRowRect(row, &r)) sys::InvalidateWindowRect(gMasterArea, &r, false);
}

sys::WindowHandle RenameField() {
    return LayoutPalette.paletteWindow ? sys::GetDialogItem(LayoutPalette.paletteWindow, kIdRenameField) : 0;
}

// The edit field covers the name part of the row being renamed while that
// row is visible.
void PlaceRenameField() {
    const sys::WindowHandle field = RenameField();
    if (!field || LayoutPalette.renamingRow < 0) return;
    sys::Rect r;
    if (!GetMasterRowRect(LayoutPalette.renamingRow, &r)) {
        sys::ShowWindow(field, sys::kShowHide);
        return;
    }
    const sys::Point topLeft = sys::ScreenToClient(LayoutPalette.paletteWindow,
                                                   sys::ClientToScreen(gMasterArea, {r.left + 16, r.bottom - 15}));
    const sys::Point bottomRight =
        sys::ScreenToClient(LayoutPalette.paletteWindow, sys::ClientToScreen(gMasterArea, {r.right - 2, r.bottom}));
    sys::MoveWindow(field, topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y, true);
    sys::BringWindowToTop(field);
    sys::ShowWindow(field, sys::kShowNormal);
}

void BeginMasterRename(std::int32_t row, bool fill) {
    const sys::WindowHandle field = RenameField();
    const std::uint16_t index = MasterSpreadForRow(row);
    if (!field || index == 65535) return;
    LayoutPalette.renamingRow = static_cast<std::int16_t>(row);
    if (fill) sys::SetWindowText(field, GetMasterPageName(static_cast<std::uint16_t>(index + 1)));
    sys::SendWindowMessage(field, sys::kEditSetSel, 0, -1);
    PlaceRenameField();
    InvalidateMasterRow(row);
    sys::SetFocusWindow(field);
}

// The typed name becomes the master's (Part of a rename's end): only when
// it differs from the name shown.
void CommitMasterRename(std::uint16_t index) {
    const sys::WindowHandle field = RenameField();
    if (!field || index == 65535 || !CurrentDocument) return;
    const std::uint16_t master = static_cast<std::uint16_t>(index + 1);
    const PageArrayHeader* header = GetPageArrayHeader(GetSpreadListEntry(index));
    const std::string name =
        ComposeMasterRename(sys::GetWindowText(field), MasterPrefixLetters(header ? header->prefixNumber : 0));
    if (name == GetMasterPageName(master)) return;
    SetMasterSpreadName(master, name.c_str());
    ViewInvalidateAll();
    ViewUpdatePageField(0);
    MarkDocumentChangedNoPrompt();
    if (gPageArea) sys::InvalidateWindowRect(gPageArea, nullptr, false);
}

void EndMasterRename(bool commit) {
    const std::int32_t row = LayoutPalette.renamingRow;
    if (row < 0) return;
    if (commit) CommitMasterRename(MasterSpreadForRow(row));
    LayoutPalette.renamingRow = -1;
    InvalidateMasterRow(row);
    if (const sys::WindowHandle field = RenameField()) {
        sys::SetWindowText(field, "");
        sys::ShowWindow(field, sys::kShowHide);
        sys::SetFocusWindow(GetFrameWindow());
    }
}

void CommitRenameHook() { EndMasterRename(true); }


// Waits, with the mouse captured, until the pointer has gone the system's
// double-click distance from the press (true) or the button is up (false).
bool WaitForPaletteDragStart(sys::WindowHandle window, sys::Point press, sys::Point* release) {
    const int width = sys::GetSystemMetric(sys::kMetricDoubleClickWidth);
    const int height = sys::GetSystemMetric(sys::kMetricDoubleClickHeight);
    sys::SetCaptureWindow(window);
    sys::QueuedMessage m;
    *release = press;
    while (NextTrackingMouseMessage(&m)) {
        const sys::Point at = sys::ScreenToClient(window, m.point);
        *release = at;
        if (m.message == sys::kMessageLeftButtonUp) return false;
        if (std::abs(at.x - press.x) >= width || std::abs(at.y - press.y) >= height) return true;
    }
    return false;
}

void SelectMasterRowsFrom(std::int32_t from, std::int32_t to) {
    const std::int32_t lo = std::min(from, to), hi = std::max(from, to);
    for (std::int32_t r = 0; r < MasterSelectionSize(); r++) {
        const bool on = r >= lo && r <= hi;
        if (IsMasterRowSelected(r) != on) {
            SetMasterRowSelected(r, on);
            InvalidateMasterRow(r);
        }
    }
}

// One step of the selection by mouse: state 0 for the press, then 1 or 2
// (the pressed row was unselected / selected before).
void SelectMasterRow(std::int32_t row, int state, std::int32_t anchor, bool toggle, bool extend) {
    if (row < 0) {
        if (state == 0) DeselectAllMasters();
        return;
    }
    CommitLayoutRename();
    if (extend) {
        SelectMasterRowsFrom(anchor < 0 ? row : anchor, row);
    } else if (toggle) {
        if (state == 0) {
            SetMasterRowSelected(row, !IsMasterRowSelected(row));
            InvalidateMasterRow(row);
        } else {
            const std::int32_t lo = std::min(anchor, row), hi = std::max(anchor, row);
            for (std::int32_t r = lo; r <= hi; r++) {
                if (IsMasterRowSelected(r) != (state == 1)) {
                    SetMasterRowSelected(r, state == 1);
                    InvalidateMasterRow(r);
                }
            }
        }
    } else if (!IsMasterRowSelected(row)) {
        for (std::int32_t r = 0; r < MasterSelectionSize(); r++) {
            if (IsMasterRowSelected(r)) {
                SetMasterRowSelected(r, false);
                InvalidateMasterRow(r);
            }
        }
        SetMasterRowSelected(row, true);
        InvalidateMasterRow(row);
    }
    UpdateLayoutButtons();
}

// Scrolls the master list when the point is above or below its rows; the
// row to treat as hovered, -1 when it did not scroll.
std::int32_t AutoScrollMasterArea(sys::Point at, std::int32_t steps) {
    if (!gMasterArea) return -1;
    const sys::Rect rows = GetMasterAreaRect(gMasterArea);
    if (at.x < rows.left || at.x >= rows.right || (at.y >= rows.top && at.y < rows.bottom)) return -1;
    const ApplicationPreferences* prefs = GetApplicationPreferences();
    const std::int32_t slow = prefs ? prefs->paletteScrollSteps : 0;
    const std::int32_t by = steps < slow ? 1 : 2;
    const std::int32_t max = MasterScrollMaximum();
    const std::int32_t first = FirstMasterRow();
    const std::int32_t next = std::clamp(at.y < rows.top ? first - by : first + by, 0, max);
    if (next == first) return -1;
    const std::uint32_t start = TicksNow();
    sys::SendWindowMessage(LayoutPalette.masterScrollBar, sys::kScrollBarSetPos, static_cast<sys::WParam>(next), 1);
    sys::InvalidateWindowRect(gMasterArea, nullptr, false);
    sys::UpdateWindow(gMasterArea);
    PlaceRenameField();
    while (TicksNow() - start < 6) sys::WaitForQueueEvent(0, 5);
    return at.y < rows.top ? next : std::min(next + LayoutPalette.visibleMasterRows, MasterRows()) - 1;
}

// A master dropped in the page area puts the list back where the drag
// found it: on its way down there the drag scrolled the list.
void RestoreMasterScroll(std::int32_t first) {
    if (!gMasterArea || FirstMasterRow() == first) return;
    sys::SendWindowMessage(LayoutPalette.masterScrollBar, sys::kScrollBarSetPos, static_cast<sys::WParam>(first), 1);
    sys::InvalidateWindowRect(gMasterArea, nullptr, false);
    PlaceRenameField();
}

// Where a master dropped on the list goes: a row to drop onto, or an
// insertion before the 1-based position *insertAt.
std::int32_t HitTestMasterDrop(sys::Point at, std::int32_t* insertAt) {
    *insertAt = 0;
    if (!gMasterArea) return -1;
    const sys::Rect rows = GetMasterAreaRect(gMasterArea);
    if (!rows.Contains(at)) return -1;
    const bool onto = DropOnMasterIcons();
    const std::int32_t margin = onto ? 0 : 4;
    const std::int32_t first = FirstMasterRow();
    std::int32_t last = -1;
    for (std::int32_t r = first; r < MasterRows() && r < first + LayoutPalette.visibleMasterRows; r++) {
        sys::Rect row;
        if (!GetMasterRowRect(r, &row)) continue;
        last = r;
        if (r == first && at.y < row.top) return -1;
        if (onto && sys::Rect{row.left, row.top, row.left + 16, row.top + 16}.Contains(at)) return r;
        if (at.y >= row.top && at.y < row.top + margin) {
            *insertAt = r + 1;
            return -1;
        }
        if (at.y >= row.bottom - margin && at.y < row.bottom) {
            *insertAt = r + 2;
            return -1;
        }
    }
    *insertAt = last + 2;
    return -1;
}

// The inverted outlines of the selected visible rows, kept at the press
// offset from the pointer; drawn over the whole palette.
struct MasterRowOutlines {
    std::vector<sys::Rect> rows;  // palette client pixels, with no offset
    sys::Point shown{};
    bool visible = false;

    void Collect() {
        rows.clear();
        for (std::int32_t r = 0; r < MasterSelectionSize(); r++) {
            sys::Rect row;
            if (!IsMasterRowSelected(r) || !GetMasterRowRect(r, &row)) continue;
            const sys::Point a = sys::ScreenToClient(LayoutPalette.paletteWindow,
                                                     sys::ClientToScreen(gMasterArea, {row.left, row.top}));
            rows.push_back({a.x, a.y, a.x + row.Width(), a.y + row.Height()});
        }
    }
    void Draw(sys::Point offset) {
        std::vector<sys::Rect> frames;
        for (const sys::Rect& r : rows) frames.push_back(sys::OffsetRect(r, offset.x, offset.y));
        DrawOverPalette(frames, false);
    }
    void Show(sys::Point offset) {
        if (visible && offset == shown) return;
        Hide();
        Draw(offset);
        shown = offset;
        visible = true;
    }
    void Hide() {
        if (visible) Draw(shown);
        visible = false;
    }
};

// Leaves master view; false when the view code refused.
bool LeaveMasterViewForPalette() {
    if (!CurrentDocument || !CurrentDocument->masterView) return true;
    const std::uint16_t shown = CurrentDocument->shownMasterPage;
    if (RequestMasterPageView(0, true) != kMasterViewDone || CurrentDocument->masterView) return false;
    const PageArrayHeader* header = shown >= 1 ? GetPageArrayHeader(GetSpreadListEntry(shown - 1)) : nullptr;
    if (header && header->masterOrdinal >= 1) InvalidateMasterRow(header->masterOrdinal - 1);
    return true;
}

void ApplyMasterFromPalette(std::uint16_t master, bool toMasters) {
    if (!CurrentDocument) return;
    if (!toMasters) {
        if (!LeaveMasterViewForPalette()) return;
        const std::int32_t pages = GetLastPageNumber();
        LayoutPalette.suppressPageRefresh = 1;
        bool any = false;
        for (std::int32_t p = std::min(PageSelectionSize(), pages); p >= 1; p--) {
            if (!IsPageSelected(p)) continue;
            ApplyMasterToPages(static_cast<std::int16_t>(-static_cast<std::int16_t>(master)),
                               static_cast<std::int16_t>(p), static_cast<std::int16_t>(p), 1);
            any = true;
        }
        if (any) MarkDocumentModified();
        LayoutPalette.suppressPageRefresh = 0;
        if (GetLastPageNumber() != pages) ResetPageSelection();
        if (gPageArea) sys::InvalidateWindowRect(gPageArea, nullptr, false);
        return;
    }
    // The source is found again by its row after each replacement: deleting
    // a master before it in the spread list renumbers it.
    const PageArrayHeader* sourceHeader = GetPageArrayHeader(GetSpreadListEntry(master - 1));
    const std::int32_t sourceRow = master > 2 && sourceHeader ? sourceHeader->masterOrdinal - 1 : -1;
    auto sourceIndex = [&]() -> std::int32_t {
        return sourceRow >= 0 ? MasterSpreadForRow(sourceRow) : master - 1;
    };
    std::vector<std::int32_t> targets;
    for (std::int32_t r = 0; r < MasterSelectionSize(); r++)
        if (IsMasterRowSelected(r) && r != sourceRow) targets.push_back(r);
    if (targets.empty()) return;
    const std::string sourceName = GetMasterPageName(master);
    for (std::int32_t r : targets) {
        const std::string targetName = GetMasterPageName(static_cast<std::uint16_t>(MasterSpreadForRow(r) + 1));
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(targetName.c_str()),
                         reinterpret_cast<std::intptr_t>(sourceName.c_str()), 0);
        SetAlertTextsFromList(0, kReplaceMasterText, 0, 0);
        if (AlertWithWarningIcon(kCautionAlert, nullptr) != kAlertButtonOk) return;
    }
    if (!LeaveMasterViewForPalette()) return;
    bool replaced = false;
    for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
        const std::int32_t source = sourceIndex();
        const std::uint16_t target = MasterSpreadForRow(*it);
        if (source < 0 || source == 65535 || target == 65535) continue;
        replaced |= ReplaceMasterWithCopy(source, target);
    }
    CommitLayoutRename();
    if (replaced) {
        MarkDocumentModified();
        ViewInvalidateAll();
        InvalidateAreas();
    }
}

// Alt-click on a master row or a blank-master icon: the master goes to the
// selected masters (when the click is not on one of them) or the selected pages.
void AltApplyMaster(std::uint16_t master, std::int32_t row) {
    if (CountSelectedMasters() > 0 && !(row >= 0 && IsMasterRowSelected(row))) ApplyMasterFromPalette(master, true);
    else if (LayoutPalette.selectedPageCount > 0) ApplyMasterFromPalette(master, false);
}

// Moves every selected run of masters before position target, the last run
// first, keeping the runs' order; the selection moves with them.
void MoveSelectedMasterRows(std::int32_t target) {
    CommitLayoutRename();
    // The runs as positions (1-based), taken from the last.
    std::vector<std::pair<std::int32_t, std::int32_t>> runs;
    for (std::int32_t first = 0, last = 0, start = MasterSelectionSize() - 1;
         NextSelectedMasterRun(start, &first, &last, false); start = first - 1)
        runs.emplace_back(first + 1, last + 1);
    std::int32_t movedAfter = 0;
    for (auto it = runs.begin(); it != runs.end(); ++it) {
        const std::int32_t length = it->second - it->first + 1;
        if (it->first >= target) {
            // A run after the target: the runs moved before it pushed it down.
            const std::int32_t first = it->first + movedAfter;
            MoveMasterRows(first, it->second + movedAfter, target);
            if (first > target) movedAfter += length;
        } else {
            // A run before the target ends just before it once moved: the
            // earlier runs go in front of it.
            MoveMasterRows(it->first, it->second, target);
            if (it->second + 1 < target) target -= length;
        }
    }
}

// The drag of the selected rows: reordering, a drop onto a row (with the
// setting) or, for one master, a page inserted in the page area.
// Answers true when the drag went on in the page area and ended there.
bool DragMasterRows(sys::Point press, sys::Point start, std::int32_t row) {
    const sys::WindowHandle window = gMasterArea;
    MasterRowOutlines outlines;
    outlines.Collect();
    const std::int32_t dragged = CountSelectedMasters();
    const std::uint16_t draggedIndex = MasterSpreadForRow(row);
    const std::int32_t firstRow = FirstMasterRow();
    sys::SetCaptureWindow(window);
    sys::QueuedMessage m;
    sys::Point at = press;
    std::int32_t targetRow = -1, insertAt = 0, steps = 0;
    DropFeedbackKind cursor = kDropNone;
    bool ended = false;
    auto showTarget = [&](std::int32_t r) {
        if (r == targetRow) return;
        outlines.Hide();
        if (targetRow >= 0) {
            SetMasterRowSelected(targetRow, false);
            InvalidateMasterRow(targetRow);
        }
        targetRow = r;
        if (r >= 0) {
            SetMasterRowSelected(r, true);
            InvalidateMasterRow(r);
        }
        sys::UpdateWindow(window);
    };
    // The first step is the point where the drag started: the moves before
    // it went to the wait.
    bool first = true;
    m.message = sys::kMessageMouseMove;
    m.point = sys::ClientToScreen(window, start);
    while (first || NextTrackingMouseMessage(&m)) {
        first = false;
        at = sys::ScreenToClient(window, m.point);
        if (m.message == sys::kMessageLeftButtonUp) break;
        outlines.Show({at.x - press.x, at.y - press.y});
        sys::Point hover = at;
        if (AutoScrollMasterArea(at, steps++) >= 0) {
            outlines.Hide();
            outlines.Collect();
            const sys::Rect rows = GetMasterAreaRect(window);
            hover.y = at.y < rows.top ? rows.top : rows.bottom - 1;
        } else {
            steps = 0;
        }
        std::int32_t r = HitTestMasterDrop(hover, &insertAt);
        if (r >= 0 && (dragged > 1 || r == row)) {
            insertAt = r + 1;
            r = -1;
        }
        if (r >= 0 && IsMasterRowSelected(r) && r != targetRow) {
            // A selected row is one of those dragged: no target there.
            r = -1;
            insertAt = 0;
        }
        showTarget(r);
        DropFeedbackKind shown = kDropNone;
        if (r < 0 && insertAt > 0) shown = kDropNewSpread;
        if (r < 0 && insertAt == 0 && gPageArea && dragged == 1 && draggedIndex != 65535) {
            const sys::Point inArea = sys::ScreenToClient(gPageArea, m.point);
            if (GetPageAreaRect().Contains(inArea)) {
                outlines.Hide();
                sys::ReleaseCaptureWindow();
                const std::int32_t done =
                    DragMasterIntoPageArea(LayoutPalette.paletteWindow, static_cast<std::uint16_t>(draggedIndex + 1),
                                           press.x - GetMasterAreaRect(window).left, 8);
                if (done != 0) {
                    if (done > 0) RestoreMasterScroll(firstRow);
                    ended = true;
                    break;
                }
                outlines.Collect();
                sys::SetCaptureWindow(window);
                continue;
            }
        }
        if (shown != cursor) {
            SetDropCursor(shown);
            cursor = shown;
        }
    }
    if (!ended) sys::ReleaseCaptureWindow();
    outlines.Hide();
    SetDropCursor(kDropNone);
    if (ended) {
        DeselectAllMasters();
        InvalidateAreas();
        return true;
    }
    if (targetRow >= 0 && DropOnMasterIcons() && draggedIndex != 65535) {
        SetMasterRowSelected(row, false);
        ApplyMasterFromPalette(static_cast<std::uint16_t>(draggedIndex + 1), true);
    } else if (targetRow < 0 && insertAt > 0) {
        MoveSelectedMasterRows(insertAt);
    }
    UpdateMasterScrollRange();
    InvalidateAreas();
    if (LayoutPalette.paletteWindow) sys::UpdateWindow(LayoutPalette.paletteWindow);
    return false;
}

// A click or double-click with one master selected: right of the icon it
// renames the master; a double-click on the icon shows it in master view.
void ClickMasterRow(sys::WindowHandle window, bool doubleClick, sys::Point at) {
    const std::int32_t row = FirstSelectedMasterRow();
    const std::uint16_t index = MasterSpreadForRow(row);
    if (index == 65535) return;
    if (at.x > GetMasterAreaRect(window).left + 16) {
        sys::Rect r;
        if (GetMasterRowRect(row, &r) && LayoutPalette.renamingRow != row) BeginMasterRename(row, true);
        return;
    }
    if (!doubleClick) return;
    const std::uint16_t master = static_cast<std::uint16_t>(index + 1);
    if (CurrentDocument->masterView && CurrentDocument->shownMasterPage == master) return;
    CommitLayoutRename();
    const std::int32_t oldPage = CurrentDocument->masterView ? 0 : GetCurrentPageIndex();
    const std::uint16_t before = CurrentDocument->masterView ? CurrentDocument->shownMasterPage : 0;
    if (RequestMasterPageView(static_cast<std::int16_t>(master), true) != kMasterViewDone) return;
    if (oldPage > 0) RedrawIcon(oldPage);
    ViewInvalidateAll();
    InvalidateMasterRow(row);
    if (before >= 1) {
        const PageArrayHeader* header = GetPageArrayHeader(GetSpreadListEntry(before - 1));
        if (header && header->masterOrdinal >= 1) InvalidateMasterRow(header->masterOrdinal - 1);
    }
    if (LayoutPalette.paletteWindow) sys::SendWindowMessage(LayoutPalette.paletteWindow, kMessagePaletteRefresh, 0, 0);
}

void TrackMasterAreaClick(sys::WindowHandle window, sys::Point press, bool doubleClick) {
    if (!DocumentShown()) return;
    if (MasterSelectionSize() != MasterRows()) ResetMasterSelection();
    const std::int32_t row = HitTestMasterRow(window, press);
    if (row < 0) {
        ClearLayoutSelection(true);
        InvalidateAreas();
        return;
    }
    const std::uint16_t index = MasterSpreadForRow(row);
    const std::uint16_t modifiers = Modifiers();
    if (modifiers & kModifierAlt) {
        sys::Point release;
        const bool moved = WaitForPaletteDragStart(window, press, &release);
        sys::ReleaseCaptureWindow();
        if (!moved && index != 65535) AltApplyMaster(static_cast<std::uint16_t>(index + 1), row);
        InvalidateAreas();
        return;
    }
    DeselectAllPages(true);
    const bool swap = SwapSelectionKeys();
    const bool toggle = (modifiers & (swap ? kModifierShift : kModifierControl)) != 0;
    const bool extend = (modifiers & (swap ? kModifierControl : kModifierShift)) != 0;
    const bool wasSelected = IsMasterRowSelected(row);
    std::int32_t anchor = row;
    if (extend) {
        const std::int32_t firstSelected = FirstSelectedMasterRow();
        anchor = firstSelected < 0 ? row : firstSelected <= row ? firstSelected : LastSelectedMaster();
    }
    SelectMasterRow(row, 0, anchor, toggle, extend);
    sys::UpdateWindow(window);
    sys::Point release;
    const bool moved = WaitForPaletteDragStart(window, press, &release);
    if (moved && !toggle && !extend) {
        sys::ReleaseCaptureWindow();
        if (!IsMasterRowSelected(row)) SelectMasterRow(row, 0, row, false, false);
        CommitLayoutRename();
        DragMasterRows(press, release, row);
        return;
    }
    if (moved) {
        // Sweeping the rows with a key held selects or toggles them.
        sys::QueuedMessage m;
        std::int32_t lastRow = row, steps = 0;
        while (NextTrackingMouseMessage(&m)) {
            const sys::Point at = sys::ScreenToClient(window, m.point);
            std::int32_t r = HitTestMasterRow(window, at);
            const std::int32_t scrolled = AutoScrollMasterArea(at, steps++);
            if (scrolled >= 0) r = scrolled;
            else steps = 0;
            if (r >= 0 && r != lastRow) {
                SelectMasterRow(r, wasSelected ? 2 : 1, anchor, toggle, extend);
                lastRow = r;
                sys::UpdateWindow(window);
            }
            if (m.message == sys::kMessageLeftButtonUp) break;
        }
    }
    sys::ReleaseCaptureWindow();
    if (!moved && CountSelectedMasters() == 1) ClickMasterRow(window, doubleClick, release);
}

// ---- Blank masters --------------------------------------------------------------------

// Follows a blank master's drag; the row it was dropped onto (-1 none) and
// in *insertAt the 1-based position of an insertion (0 none). A drag that
// went on in the page area and ended there answers -1 and 0.
std::int32_t DragBlankMasterIcon(std::uint16_t kind, std::int32_t* insertOut) {
    *insertOut = 0;
    const sys::WindowHandle palette = LayoutPalette.paletteWindow;
    const sys::WindowHandle icon = sys::GetDialogItem(palette, kind == 1 ? kIdBlankSingle : kIdBlankFacing);
    if (!palette || !icon || !gMasterArea) return -1;
    const sys::Rect iconRect = sys::GetWindowRect(icon);
    const sys::Point iconAt = sys::ScreenToClient(palette, {iconRect.left, iconRect.top});
    const sys::Point press = sys::ScreenToClient(palette, sys::GetCursorPosition());
    const sys::Point grab{press.x - iconAt.x, press.y - iconAt.y};
    sys::Rect shown{};
    bool visible = false;
    auto frame = [&](const sys::Rect& r) { DrawOverPalette({r}, true); };
    auto show = [&](sys::Point at) {
        const sys::Rect r{at.x - grab.x, at.y - grab.y, at.x - grab.x + 16, at.y - grab.y + 16};
        if (visible && r == shown) return;
        if (visible) frame(shown);
        frame(r);
        shown = r;
        visible = true;
    };
    auto hide = [&] {
        if (visible) frame(shown);
        visible = false;
    };
    std::int32_t targetRow = -1, insertAt = 0, steps = 0;
    DropFeedbackKind cursor = kDropNone;
    bool ended = false;
    const std::int32_t firstRow = FirstMasterRow();
    sys::SetCaptureWindow(palette);
    sys::QueuedMessage m;
    while (NextTrackingMouseMessage(&m)) {
        if (m.message == sys::kMessageLeftButtonUp) break;
        show(sys::ScreenToClient(palette, m.point));
        sys::Point inMasters = sys::ScreenToClient(gMasterArea, m.point);
        if (AutoScrollMasterArea(inMasters, steps++) >= 0) {
            hide();
            const sys::Rect rows = GetMasterAreaRect(gMasterArea);
            inMasters.y = inMasters.y < rows.top ? rows.top : rows.bottom - 1;
        } else {
            steps = 0;
        }
        std::int32_t r = HitTestMasterDrop(inMasters, &insertAt);
        if (r < 0 && insertAt > 0 && CurrentDocument->settings.masterSpreadCount >= kMaxMasterSpreads) insertAt = 0;
        if (r != targetRow) {
            hide();
            if (targetRow >= 0) {
                SetMasterRowSelected(targetRow, false);
                InvalidateMasterRow(targetRow);
            }
            if (r >= 0) {
                SetMasterRowSelected(r, true);
                InvalidateMasterRow(r);
            }
            targetRow = r;
            sys::UpdateWindow(gMasterArea);
        }
        const DropFeedbackKind want = r < 0 && insertAt > 0 ? kDropNewSpread : kDropNone;
        if (want != cursor) {
            SetDropCursor(want);
            cursor = want;
        }
        if (r < 0 && insertAt == 0 && gPageArea &&
            GetPageAreaRect().Contains(sys::ScreenToClient(gPageArea, m.point))) {
            hide();
            sys::ReleaseCaptureWindow();
            const std::int32_t done = DragMasterIntoPageArea(palette, kind, grab.x, grab.y);
            if (done != 0) {
                if (done > 0) RestoreMasterScroll(firstRow);
                ended = true;
                break;
            }
            sys::SetCaptureWindow(palette);
        }
    }
    if (!ended) sys::ReleaseCaptureWindow();
    hide();
    SetDropCursor(kDropNone);
    if (ended) return -1;
    *insertOut = targetRow >= 0 ? 0 : insertAt;
    return targetRow;
}

// A press on a blank-master icon (kind 1 single, 2 facing).
void PressBlankMasterIcon(std::uint16_t kind) {
    if (!DocumentShown()) return;
    if (MasterSelectionSize() != MasterRows()) ResetMasterSelection();
    const sys::WindowHandle palette = LayoutPalette.paletteWindow;
    if (IsKeyHeldNow(sys::kKeyMenu)) {
        const sys::Point press = sys::ScreenToClient(palette, sys::GetCursorPosition());
        sys::Point release;
        const bool moved = WaitForPaletteDragStart(palette, press, &release);
        sys::ReleaseCaptureWindow();
        if (!moved) AltApplyMaster(kind, -1);
        InvalidateAreas();
        return;
    }
    ClearLayoutSelection(true);
    if (kind == 2 && !Facing()) return;
    std::int32_t insertAt = 0;
    const std::int32_t target = DragBlankMasterIcon(kind, &insertAt);
    // A target row is shown selected: the blank master replaces it.
    if (target >= 0) {
        ApplyMasterFromPalette(kind, true);
    } else if (insertAt > 0) {
        DuplicateMaster(kind, insertAt);
        UpdateMasterScrollRange();
    }
    InvalidateAreas();
}

// Makes first the first visible row: drawn at once, and the step lasts at
// least 6 ticks, so that a held arrow scrolls no faster than 10 rows a second.
void ScrollMasterArea(sys::WindowHandle window, std::int32_t first) {
    const std::uint32_t start = TicksNow();
    sys::SendWindowMessage(LayoutPalette.masterScrollBar, sys::kScrollBarSetPos, static_cast<sys::WParam>(first), 1);
    sys::InvalidateWindowRect(window, nullptr, false);
    PlaceRenameField();
    sys::UpdateWindow(window);
    while (TicksNow() - start < 6) sys::WaitForQueueEvent(0, 5);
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
            // With no document the area is disabled as well: the slot is
            // forgotten before the disabled area returns.
            if (!DocumentShown()) LayoutPalette.paintedSlot = kLayoutNoSlot;
            if (!sys::IsWindowEnabled(window)) {
                const sys::Rect client = sys::GetClientRect(window);
                ctl::FillSolid(paint.dc(), {client.left + 2, client.top + 2, client.right - 2, client.bottom - 2},
                               sys::GetSystemColor(sys::kColorButtonFace));
                return 0;
            }
            if (DocumentShown() && LayoutPalette.active && LayoutPalette.layoutReady) {
                if (NeedsRebuild()) {
                    RebuildLayoutPalette();
                } else if (LayoutPalette.masterRefreshPending || MasterSelectionSize() != MasterRows()) {
                    if (MasterSelectionSize() != MasterRows()) ResetMasterSelection();
                    LayoutPalette.masterRefreshPending = 0;
                }
            }
            UpdateMasterScrollRange();
            DrawMasterRows(window, -1, paint.dc());
            UpdateLayoutButtons();
            // The rename field lies over a row: it is drawn again after it.
            if (LayoutPalette.renamingRow >= 0)
                if (const sys::WindowHandle field = RenameField(); field && sys::IsWindowVisible(field))
                    sys::InvalidateWindowRect(field, nullptr, true);
            return 0;
        }
        case sys::kMessageVScroll: {
            CommitLayoutRename();
            std::int32_t pos = FirstMasterRow();
            switch (sys::LowWord(wParam)) {
                case sys::kScrollLineUp: pos--; break;
                case sys::kScrollLineDown: pos++; break;
                case sys::kScrollPageUp: pos -= LayoutPalette.visibleMasterRows; break;
                case sys::kScrollPageDown: pos += LayoutPalette.visibleMasterRows; break;
                case sys::kScrollThumbPosition: pos = static_cast<std::int16_t>(sys::HighWord(wParam)); break;
                default: return 0;
            }
            ScrollMasterArea(window, std::clamp(pos, 0, MasterScrollMaximum()));
            return 0;
        }
        case sys::kMessageLeftButtonDown:
        case sys::kMessageLeftButtonDoubleClick:
            LayoutPalette.masterRefreshPending = 0;
            if (LayoutPalette.paletteWindow) sys::UpdateWindow(LayoutPalette.paletteWindow);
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
            // A raised edge along the top and the bottom over the face: the
            // bar runs from side to side, so it has no ends of its own.
            ctl::FillSolid(paint.dc(), r, sys::GetSystemColor(sys::kColorButtonFace));
            const auto line = [&](int y, int colour) {
                ctl::FillSolid(paint.dc(), {r.left, y, r.right, y + 1}, sys::GetSystemColor(colour));
            };
            line(r.top, sys::kColor3dLight);
            line(r.top + 1, sys::kColorButtonHighlight);
            line(r.bottom - 2, sys::kColorButtonShadow);
            line(r.bottom - 1, sys::kColor3dDarkShadow);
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
            // The feedback bar: the splitter widened by 2 pixels, inverted
            // over the palette's children.
            const sys::Rect own = sys::GetWindowRect(window);
            const sys::Point ownAt = sys::ScreenToClient(palette, {own.left, own.top});
            const std::int32_t barOffset = ownAt.y - (yMin + (LayoutPalette.visibleMasterRows - 2) * 16);
            const std::uint32_t style = sys::GetWindowStyle(palette);
            auto drawBar = [&](std::int32_t at) {
                sys::SetWindowLongValue(palette, sys::kLongStyle, static_cast<std::intptr_t>(style & ~sys::kStyleClipChildren));
                if (const sys::DeviceContext dc = sys::GetWindowDeviceContext(palette)) {
                    const std::int32_t top = at + barOffset;
                    ctl::DrawFocusRectangle(dc, {ownAt.x - 2, top - 2, ownAt.x + own.Width() + 2, top + own.Height() + 2});
                    sys::ReleaseWindowDeviceContext(palette, dc);
                }
                sys::SetWindowLongValue(palette, sys::kLongStyle, static_cast<std::intptr_t>(style));
            };
            sys::QueuedMessage m;
            std::int32_t y = yMin + (LayoutPalette.visibleMasterRows - 2) * 16;
            drawBar(y);
            while (NextTrackingMouseMessage(&m)) {
                const sys::Point at = sys::ScreenToClient(palette, m.point);
                if (m.message == sys::kMessageLeftButtonUp) break;
                if (at.x < client.left || at.x >= client.right) continue;
                std::int32_t snapped = at.y <= yMin ? yMin : yMin + (at.y - yMin + 7) / 16 * 16;
                if (at.y >= yMax - 8) snapped = yMax;
                snapped = std::clamp(snapped, yMin, yMax);
                if (snapped != y) {
                    drawBar(y);
                    y = snapped;
                    drawBar(y);
                }
            }
            drawBar(y);
            sys::ReleaseCaptureWindow();
            const std::int32_t rows = 2 + (y - yMin) / 16;
            if (rows != LayoutPalette.visibleMasterRows) {
                LayoutPalette.visibleMasterRows = static_cast<std::int16_t>(rows);
                ArrangeLayoutPalette(palette);
                UpdatePageAreaScrollRanges();
                UpdateMasterScrollRange();
                sys::UpdateWindow(palette);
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
// raised, sunken while pressed or held down by its owner (kButtonSetState),
// greyed while disabled; a click, or Space while it has the focus, sends
// the command of its id to the parent. Its user data: bit 0 pressed by the
// mouse, bit 1 held down.
sys::LResult BitmapButtonProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    switch (message) {
        case sys::kMessageCreate: {
            // The text's third field names the window whose tips it takes.
            const std::string text = sys::GetWindowText(window);
            const std::size_t first = text.find(';');
            const std::size_t second = first == std::string::npos ? first : text.find(';', first + 1);
            if (second != std::string::npos) {
                const int tips = std::atoi(text.c_str() + second + 1);
                if (tips > 0)
                    AttachToolTip(window, static_cast<std::uint16_t>(tips),
                                  static_cast<std::uint16_t>(sys::GetWindowId(window)));
            }
            break;
        }
        case sys::kMessageDestroy:
            RemoveToolTips(window);
            break;
        case sys::kMessageEraseBackground:
            return 1;
        case sys::kMessagePaint: {
            ctl::PaintScope paint(window, 0);
            const sys::Rect r = sys::GetClientRect(window);
            const bool pressed = sys::GetWindowLongValue(window, sys::kLongUserData) != 0;
            const bool enabled = sys::IsWindowEnabled(window);
            ctl::DrawButtonFace(paint.dc(), r, pressed, false, sys::GetSystemColor(sys::kColorButtonFace));
            if (sys::GetFocusWindow() == window) ctl::DrawFocusRectangle(paint.dc(), {r.left + 3, r.top + 3, r.right - 3, r.bottom - 3});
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
        case sys::kMessageSetFocus:
        case sys::kMessageKillFocus:
            sys::InvalidateWindowRect(window, nullptr, false);
            return 0;
        case sys::kButtonSetState: {
            const std::int64_t bits = sys::GetWindowLongValue(window, sys::kLongUserData);
            const std::int64_t now = wParam ? bits | 2 : bits & ~2;
            if (now != bits) {
                sys::SetWindowLongValue(window, sys::kLongUserData, now);
                sys::InvalidateWindowRect(window, nullptr, false);
            }
            return 0;
        }
        case sys::kButtonGetState:
            return (sys::GetWindowLongValue(window, sys::kLongUserData) & 2) ? sys::kButtonStatePushed : 0;
        case sys::kMessageGetDialogCode:
            return sys::kDialogCodeButton;
        case sys::kMessageKeyDown:
            if (wParam == sys::kKeySpace && sys::IsWindowEnabled(window)) {
                ctl::NotifyParentCommand(window, 0);
                return 0;
            }
            break;
        case sys::kMessageLeftButtonDown:
        case sys::kMessageLeftButtonDoubleClick: {
            if (!sys::IsWindowEnabled(window)) return 0;
            if (sys::GetWindowStyle(window) & sys::kStyleTabStop) sys::SetFocusWindow(window);
            sys::SetCaptureWindow(window);
            sys::SetWindowLongValue(window, sys::kLongUserData, sys::GetWindowLongValue(window, sys::kLongUserData) | 1);
            sys::InvalidateWindowRect(window, nullptr, false);
            sys::UpdateWindow(window);
            sys::QueuedMessage m;
            bool inside = true;
            while (NextTrackingMouseMessage(&m)) {
                inside = sys::GetClientRect(window).Contains(sys::ScreenToClient(window, m.point));
                if (m.message == sys::kMessageLeftButtonUp) break;
            }
            sys::ReleaseCaptureWindow();
            sys::SetWindowLongValue(window, sys::kLongUserData, sys::GetWindowLongValue(window, sys::kLongUserData) & ~1);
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
    // The icons take presses over the frame behind them.
    sys::BringWindowToTop(sys::GetDialogItem(palette, kIdBlankSingle));
    sys::BringWindowToTop(sys::GetDialogItem(palette, kIdBlankFacing));
    const int masterHeight = LayoutPalette.visibleMasterRows * kMasterRowHeight + 6;
    sys::MoveWindow(sys::GetDialogItem(palette, kIdMasterArea), 0, h + 2, client.Width(), masterHeight, true);
    const int y = h + 2 + LayoutPalette.visibleMasterRows * kMasterRowHeight + 4;
    sys::MoveWindow(sys::GetDialogItem(palette, kIdSplitter), 0, y, client.Width(), 5, true);
    // The splitter overlaps the sunken edges of both areas by 2 pixels.
    sys::MoveWindow(sys::GetDialogItem(palette, kIdPageArea), 0, y + 3, client.Width(),
                    std::max(client.bottom - (y + 3), 0), true);
    PlaceRenameField();
    sys::InvalidateWindowRect(palette, nullptr, true);
}

// The window rectangle that shows every spread row and page column (the
// pasteboard, plus the columns a full spread may still take), kept on the
// desktop.
sys::Rect ComputeLayoutPaletteMaxSize(sys::WindowHandle palette) {
    const sys::Rect outer = sys::GetWindowRect(palette);
    const sys::Rect client = sys::GetClientRect(palette);
    const sys::Rect areaOnScreen = sys::GetWindowRect(gPageArea);
    const sys::Point areaAt = sys::ScreenToClient(palette, {areaOnScreen.left, areaOnScreen.top});
    const int cx = sys::GetSystemMetric(sys::kMetricVScrollWidth), cy = sys::GetSystemMetric(sys::kMetricHScrollHeight);
    std::int32_t columns = 1, rows = 0;
    if (DocumentShown()) {
        UpdateFacingMargin();
        rows = LayoutPalette.documentRowCount;
        columns = GetSpreadColumnCount();
        if (columns < LargestSpreadColumns()) columns += Facing() ? 2 : 1;
    }
    const std::int32_t bottom = areaAt.y + rows * 45 + 47 + cx;
    const std::int32_t right = areaAt.x + cy + 28 + 24 * columns;
    std::int32_t width = right + (outer.Width() - client.Width());
    std::int32_t height = bottom + (outer.Height() - client.Height());
    const sys::Rect desktop = sys::GetWindowRect(sys::GetDesktopWindowHandle());
    width = width > desktop.Width() ? desktop.Width() : std::max(width, outer.Width());
    height = height > desktop.Height() ? desktop.Height() : std::max(height, outer.Height());
    std::int32_t left = std::clamp(outer.left, desktop.left, desktop.right - width);
    std::int32_t top = std::clamp(outer.top, desktop.top, desktop.bottom - height);
    return {left, top, left + width, top + height};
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
            EndMasterRename(false);
            EnableLayoutPalette(palette, false);
            SizePageSelection(0);
            SizeMasterSelection(0);
            UpdatePageAreaScrollRanges();
            UpdateMasterScrollRange();
            InvalidateAreas();
        }
        return;
    }
    // While a modal dialog holds the palettes nothing changes; the page
    // area's next paint asks again.
    if (!sys::IsWindowEnabled(palette)) return;
    if (!LayoutPalette.active) {
        LayoutPalette.needsRebuild = 1;
        LayoutPalette.active = 1;
        EnableLayoutPalette(palette, true);
        InvalidateAreas();
        LayoutPalette.shownSlot = kLayoutResetSlot;
    }
    if (LayoutPalette.shownSlot != static_cast<std::uint16_t>(CurrentDocumentSlot)) {
        LayoutPalette.shownSlot = static_cast<std::uint16_t>(CurrentDocumentSlot);
        EndMasterRename(false);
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
    const std::int32_t row = FirstSelectedMasterRow();
    const std::uint16_t index = MasterSpreadForRow(row);
    if (index == 65535) return;
    if (CurrentDocument->masterView && CurrentDocument->shownMasterPage == index + 1) {
        // The shown master's items are numbered and checked before the copy.
        NumberMasterItems(GetSpreadListEntry(index));
        if (ValidateMasterPage(true) != 0) return;
    }
    if (!DuplicateMaster(static_cast<std::uint16_t>(index + 1), row + 2)) return;
    const std::int32_t added = row + 1;
    SetMasterRowSelected(added, true);
    UpdateMasterScrollRange();
    const std::int32_t first = FirstMasterRow();
    if (added < first || added >= first + LayoutPalette.visibleMasterRows) {
        const std::int32_t pos = std::clamp<std::int32_t>(added - LayoutPalette.visibleMasterRows + 1, 0,
                                                          MasterScrollMaximum());
        sys::SendWindowMessage(LayoutPalette.masterScrollBar, sys::kScrollBarSetPos, static_cast<sys::WParam>(pos), 1);
    }
    InvalidateAreas();
}

// Deletes the selected masters, asking first for each that pages use;
// any answer but OK deletes none.
void DeleteMasterPages() {
    // The rows are taken before anything is deleted: a redraw on the way
    // may reset the selection.
    std::vector<std::int32_t> rows;
    for (std::int32_t r = 0; r < MasterSelectionSize(); r++)
        if (IsMasterRowSelected(r)) rows.push_back(r);
    bool showsOne = false;
    for (std::int32_t r : rows) {
        const std::uint16_t index = MasterSpreadForRow(r);
        if (index == 65535) continue;
        const auto master = static_cast<std::int16_t>(index + 1);
        if (CurrentDocument->masterView && CurrentDocument->shownMasterPage == master) showsOne = true;
        Handle users = ListPagesUsingMaster(master);
        const bool used = users != kNoHandle && GetHandleSize(users) >= 2;
        DisposeHandleAndClear(&users);
        if (!used) continue;
        const std::string name = GetMasterPageName(static_cast<std::uint16_t>(master));
        SetMessageParams(1000, 0, reinterpret_cast<std::intptr_t>(name.c_str()), 0, 0);
        SetAlertTextsFromList(0, kDeleteUsedMasterText, 0, 0);
        if (AlertWithStopIcon(kCautionAlert, nullptr) != kAlertButtonOk) return;
    }
    if (showsOne && !LeaveMasterViewForPalette()) return;
    bool deleted = false;
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const std::int32_t r = *it;
        SetMasterRowSelected(r, false);
        const std::uint16_t index = MasterSpreadForRow(r);
        if (index == 65535) continue;
        // Deleting renumbers the later masters' positions in list order; the
        // palette's order is put back, then closed up over the deleted row.
        std::vector<std::uint8_t> positions;
        for (std::int32_t i = 0; i < CurrentDocument->settings.masterSpreadCount; i++) {
            const PageArrayHeader* header = GetPageArrayHeader(GetSpreadListEntry(i));
            if (i != index) positions.push_back(header ? header->masterOrdinal : 0);
        }
        const auto master = static_cast<std::int16_t>(index + 1);
        if (DeleteMasterPage(showsOne ? static_cast<std::int16_t>(-master) : master)) {
            deleted = true;
            for (std::int32_t i = 2; i < CurrentDocument->settings.masterSpreadCount; i++)
                if (PageArrayHeader* header = GetPageArrayHeader(GetSpreadListEntry(i)))
                    header->masterOrdinal = positions[static_cast<std::size_t>(i)];
            ShiftMasterRowNumbers(r + 2, CurrentDocument->settings.masterSpreadCount - 1, -1);
        }
    }
    if (deleted) {
        MarkDocumentModified();
        ViewInvalidateAll();
        ResetMasterSelection();
        UpdateMasterScrollRange();
        InvalidateAreas();
    }
}

void DeleteCommand() {
    if (CountSelectedMasters() == 0) {
        std::int32_t p = PageSelectionSize();
        while (p >= 1 && !IsPageSelected(p)) p--;
        while (p > 1 && IsPageSelected(p - 1)) p--;
        if (p >= 1) DeleteSelectedPages(p - 1, IsKeyHeldNow(sys::kKeyMenu));
        return;
    }
    // A rename under way is dropped; its row stays selected.
    EndMasterRename(false);
    DeleteMasterPages();
    if (gPageArea) sys::InvalidateWindowRect(gPageArea, nullptr, false);
}

// The rectangle moved right past each shown floating palette it overlaps.
static sys::Rect BesideShownPalettes(sys::WindowHandle window, sys::Rect r) {
    constexpr int kGap = 2;
    for (bool moved = true; moved;) {
        moved = false;
        for (const sys::WindowHandle other : sys::GetTopLevelWindows()) {
            if (other == window || !sys::IsWindowVisible(other) || !IsFloatingPalette(other)) continue;
            const sys::Rect o = sys::GetWindowRect(other);
            if (sys::IntersectRects(r, o).IsEmpty()) continue;
            r = sys::OffsetRect(r, o.right + kGap - r.left, 0);
            moved = true;
        }
    }
    return r;
}

intptr_t DocumentLayoutPaletteProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                   sys::LParam lParam) {
    switch (message) {
        case sys::kMessageInitDialog: {
            LayoutPalette.paletteWindow = window;
            const sys::Rect outer = sys::GetWindowRect(window);
            LayoutPalette.minimumWidth = static_cast<std::int16_t>(outer.Width());
            LayoutPalette.minimumHeight = static_cast<std::int16_t>(outer.Height());
            // The template's place is where the Tools palette stands; the first
            // opening moves right of every palette it would cover.
            const sys::Rect place = BesideShownPalettes(window, outer);
            SetPlacementResourceFile(GetPreferencesFileReference());
            LayoutPalette.placement = LoadWindowPlacement(kDocumentLayoutTemplate, {place.left, place.top},
                                             {place.right, place.bottom}, 0, nullptr);
            if (LayoutPalette.placement != kNoHandle) PlaceSavedWindow(window, LayoutPalette.placement, 0, true);
            LayoutPalette.masterRefreshPending = 1;
            LayoutPalette.anchorKind = kAnchorKindNone;
            LayoutPalette.anchorPage = 0;
            SizePageSelection(0);
            SizeMasterSelection(0);
            ArrangeLayoutPalette(window);
            for (std::int32_t id : {kIdBlankSingle, kIdBlankFacing})
                AttachToolTip(sys::GetDialogItem(window, static_cast<std::uint32_t>(id)), kDocumentLayoutTemplate,
                              static_cast<std::uint16_t>(id));
            LayoutPalette.active = 0;
            const bool open = DocumentShown();
            EnableLayoutPalette(window, open);
            if (open) RefreshLayoutPalette(window);
            sys::ShowWindow(sys::GetDialogItem(window, kIdRenameField), sys::kShowHide);
            MarkShown(true);
            return 1;
        }
        case sys::kMessageDestroy:
            for (std::int32_t id : {kIdBlankSingle, kIdBlankFacing})
                RemoveToolTips(sys::GetDialogItem(window, static_cast<std::uint32_t>(id)));
            LayoutPalette.paintedSlot = kLayoutNoSlot;
            FreeLayoutSelections();
            if (LayoutPalette.placement != kNoHandle) {
                RecordWindowPlacement(window, LayoutPalette.placement);
                SaveWindowPlacement(LayoutPalette.placement);
                DisposeWindowPlacement(LayoutPalette.placement);
                LayoutPalette.placement = kNoHandle;
            }
            if (FocusedPaletteWindow() == window) SetFocusedPaletteWindow(0);
            LayoutPalette.paletteWindow = 0;
            LayoutPalette.shownSlot = kLayoutResetSlot;
            LayoutPalette.active = 0;
            return 0;
        case sys::kMessageSize:
            if (LayoutPalette.placement != kNoHandle &&
                GetHandleSize(LayoutPalette.placement) >= static_cast<std::int32_t>(sizeof(WindowPlacementRecord))) {
                const sys::Rect client = sys::GetClientRect(window);
                auto* record = DerefHandleAs<WindowPlacementRecord>(LayoutPalette.placement);
                record->width = static_cast<std::int16_t>(client.Width());
                record->height = static_cast<std::int16_t>(client.Height());
            }
            ArrangeLayoutPalette(window);
            UpdateMasterScrollRange();
            return 0;
        case sys::kMessageGetMinMaxInfo: {
            auto* info = reinterpret_cast<sys::MinMaxInfo*>(lParam);
            if (info && LayoutPalette.minimumWidth > 0) {
                info->minTrackSize = {LayoutPalette.minimumWidth,
                                      LayoutPalette.minimumHeight + 16 * std::max(LayoutPalette.visibleMasterRows - 2, 0)};
            }
            if (info && gPageArea) {
                const sys::Rect max = ComputeLayoutPaletteMaxSize(window);
                info->maxSize = {max.Width(), max.Height()};
                info->maxPosition = {max.left, max.top};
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
                // A press becomes a drag, run once the button's own press is over.
                if ((item->itemState & sys::kOwnerDrawStateSelected) && sys::IsWindowEnabled(item->item))
                    sys::PostWindowMessage(window, kMessagePressBlankMaster, item->controlId == kIdBlankSingle ? 1 : 2, 0);
                return 1;
            }
            return 0;
        }
        case sys::kMessageCommand: {
            const std::uint32_t id = sys::LowWord(wParam);
            if (id == kIdRenameField) {
                // While a name is typed the palette, not the document, is what
                // the menus address.
                const std::uint32_t code = sys::HighWord(wParam);
                if (code == sys::kEditSetFocusNote && LayoutPalette.renamingRow >= 0)
                    SetFocusedPaletteWindow(window);
                else if (code == sys::kEditKillFocusNote && FocusedPaletteWindow() == window)
                    SetFocusedPaletteWindow(0);
                return 1;
            }
            if (const std::uint32_t edit = FieldEditMessage(id); edit != 0) {
                // The Edit commands the menus address to the palette work on the name.
                if (const sys::WindowHandle field = RenameField();
                    field && LayoutPalette.renamingRow >= 0 && sys::GetFocusWindow() == field)
                    sys::SendWindowMessage(field, edit, 0, 0);
            }
            if ((id == sys::kIdOk || id == 0) && LayoutPalette.renamingRow >= 0) {
                // Enter ends the rename: the row is deselected and the name kept.
                const std::int32_t row = LayoutPalette.renamingRow;
                SetMasterRowSelected(row, false);
                EndMasterRename(true);
            }
            if (id == kIdDuplicate) DuplicateCommand();
            else if (id == kIdDelete) DeleteCommand();
            UpdateLayoutButtons();
            return 1;
        }
        case kMessagePaletteRefresh:
            RefreshLayoutPalette(window);
            return 1;
        case kMessagePressBlankMaster:
            // Still pressed as far as the messages handled so far tell.
            if (sys::GetKeyState(sys::kKeyLeftButton) & 0x8000) {
                sys::ReleaseCaptureWindow();
                PressBlankMasterIcon(static_cast<std::uint16_t>(wParam));
                UpdateLayoutButtons();
                sys::SetFocusWindow(GetFrameWindow());
            }
            return 1;
        case kMessagePaletteCommit:
            EndMasterRename(LayoutPalette.shownSlot == static_cast<std::uint16_t>(CurrentDocumentSlot));
            ClearLayoutSelection(true);
            InvalidateAreas();
            return 1;
        default:
            break;
    }
    return 0;
}

// The rename field has a black 1-pixel frame that its own painting leaves
// alone: its drawing is clipped to the inside.
void FrameRenameField(sys::DeviceContext dc, sys::WindowHandle field) {
    const sys::Rect r = sys::GetClientRect(field);
    if (r.Width() < 3 || r.Height() < 3) return;
    const sys::ColorRef black = sys::MakeColorRef(0, 0, 0);
    ctl::FillSolid(dc, {r.left, r.top, r.right, r.top + 1}, black);
    ctl::FillSolid(dc, {r.left, r.bottom - 1, r.right, r.bottom}, black);
    ctl::FillSolid(dc, {r.left, r.top, r.left + 1, r.bottom}, black);
    ctl::FillSolid(dc, {r.right - 1, r.top, r.right, r.bottom}, black);
    const sys::DrawObject inside = sys::NewRectRegion({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
    sys::SelectClipRegion(dc, inside);
    sys::DeleteDrawingObject(inside);
}

sys::LResult PaletteWindowProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                               sys::LParam lParam) {
    // Every message the palette gets brings its idea of the view's page up to date.
    if (DocumentShown()) LayoutPalette.currentPage = static_cast<std::uint16_t>(GetCurrentPageIndex());
    if (message == sys::kMessageControlColorEdit && static_cast<sys::WindowHandle>(lParam) == RenameField() &&
        lParam != 0) {
        FrameRenameField(static_cast<sys::DeviceContext>(wParam), static_cast<sys::WindowHandle>(lParam));
        return sys::DefaultDialogProcedure(window, message, wParam, lParam);
    }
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
bool LeaveLayoutMasterView() { return LeaveMasterViewForPalette(); }

bool AutoScrollPageArea(sys::Point at) {
    if (!gPageArea || !DocumentShown()) return false;
    const sys::Rect area = GetPageAreaRect();
    const std::int32_t h = PageAreaHOffset(), v = PageAreaVOffset();
    if (at.x < area.left) ScrollPageArea(0, sys::kScrollLineUp, 0);
    else if (at.x >= area.right) ScrollPageArea(0, sys::kScrollLineDown, 0);
    if (at.y < area.top) ScrollPageArea(1, sys::kScrollLineUp, 0);
    else if (at.y >= area.bottom) ScrollPageArea(1, sys::kScrollLineDown, 0);
    return PageAreaHOffset() != h || PageAreaVOffset() != v;
}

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
    hooks.redrawMasterRow = InvalidateMasterRow;
    hooks.setPageFieldText = SetFieldText;
    hooks.updateButtons = UpdateLayoutButtons;
    hooks.commitRename = CommitRenameHook;
    SetLayoutPaletteWindowHooks(hooks);
    RegisterCommandHandler(kCommandDocumentLayout, kCommandDocumentLayout, LayoutCommand, false, false);
    SetStartupPaletteOpener(kStartupDocumentLayout, OpenAtStartup);
}

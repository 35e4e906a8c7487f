#include "shell/page_icons.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/master_apply.h"
#include "model/master_pages.h"
#include "model/page_numbering.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/control_resources.h"
#include "platform/resource_manager.h"
#include "shell/document_window.h"
#include "shell/page_field.h"
#include "shell/view_scrolling.h"
#include "system/controls/control_messages.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/window/messages.h"
#include "ui/busy_cursor.h"
#include "ui/control_handlers.h"
#include "ui/interface_resources.h"

namespace {

constexpr const char* kPageIconsClass = "VennarPageIcons";

sys::WindowHandle gPopup = 0;
sys::WindowHandle gField = 0;
bool gIconsScroll = false;  // not every icon fits across the pop-up
bool gPressedInList = false;  // the left button went down on an icon

// The small interface font's metrics, taken as the pop-up opens.
struct LabelMetrics {
    int ascent = 10;  // less the internal leading
    int descent = 3;
    int externalLeading = 0;
    int widest = 8;
} gMetrics;

std::int32_t MasterIcons() {
    return CurrentDocument ? std::max<std::int32_t>(0, CurrentDocument->settings.masterSpreadCount - 2) : 0;
}

// What a page icon stands for is worked out with the document's pages shown.
class DocumentPagesShown {
public:
    DocumentPagesShown() : saved_(CurrentDocument ? CurrentDocument->masterView : 0) {
        if (CurrentDocument) CurrentDocument->masterView = 0;
    }
    ~DocumentPagesShown() {
        if (CurrentDocument) CurrentDocument->masterView = saved_;
    }
    DocumentPagesShown(const DocumentPagesShown&) = delete;
    DocumentPagesShown& operator=(const DocumentPagesShown&) = delete;

private:
    std::uint8_t saved_;
};

int TextWidth(sys::DeviceContext dc, const std::string& text) {
    sys::DrawSize size{};
    sys::GetTextExtentOf(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void TakeLabelMetrics() {
    sys::DeviceContext dc = sys::NewScreenInformationContext();
    if (!dc) return;
    const sys::DrawObject old = sys::SelectDrawingObject(dc, GetInterfaceResources().smallFont);
    sys::TextMetrics m{};
    if (sys::GetContextTextMetrics(dc, &m)) {
        gMetrics.ascent = m.ascent - m.internalLeading;
        gMetrics.descent = m.descent;
        gMetrics.externalLeading = m.externalLeading;
        gMetrics.widest = m.maxCharWidth;
    }
    if (old) sys::SelectDrawingObject(dc, old);
    sys::DeleteContext(dc);
}

void DrawBitmapInto(sys::DeviceContext dc, std::int16_t id, const sys::Rect& r) {
    const sys::DrawObject bitmap = LoadBitmapFromResource(id);
    if (!bitmap) return;
    sys::BitmapInfo info{};
    sys::GetBitmapInfo(bitmap, &info);
    sys::DeviceContext source = sys::NewMemoryContext(dc);
    const sys::DrawObject old = sys::SelectDrawingObject(source, bitmap);
    sys::TransferBlock(dc, r.left, r.top, std::min(info.width, r.Width()), std::min(info.height, r.Height()), source, 0,
                       0, sys::kRopSourceCopy);
    sys::SelectDrawingObject(source, old);
    sys::DeleteContext(source);
    sys::DeleteDrawingObject(bitmap);
}

std::int16_t ChosenOf(sys::WindowHandle window) {
    return static_cast<std::int16_t>(sys::GetWindowLongValue(window, sys::kLongUserData));
}
void Choose(sys::WindowHandle window, std::int32_t index) {
    sys::SetWindowLongValue(window, sys::kLongUserData, index < 0 ? kNoIconChosen : index);
    sys::ShowWindow(window, sys::kShowHide);
}

sys::Rect ClientOfList(sys::WindowHandle list) { return sys::GetClientRect(list); }

// The icon that what the page field names stands for; -1 when none.
std::int32_t IconOfPageField() {
    bool isMaster = false;
    const std::int16_t named = PageFieldKey(13, true, &isMaster);
    if (named == kNoIconChosen || named <= 0) return -1;
    if (isMaster) return named - 3;
    return MasterIcons() + named - 1;
}

void CreateIconList(sys::WindowHandle window) {
    const sys::Rect client = sys::GetClientRect(window);
    const std::int32_t n = CountPageIcons();
    sys::WindowHandle list = sys::CreateWindowWithClass(
        0, sys::kListBoxClass, "",
        sys::kStyleChild | sys::kStyleVisible | sys::kListMultiColumn | sys::kListOwnerDrawFixed | sys::kListNotify |
            sys::kListNoIntegralHeight | (gIconsScroll ? sys::kStyleHScroll : 0),
        0, 0, client.Width(), client.Height(), window, kPageIconsListId, 0, nullptr);
    if (!list) return;
    const std::int64_t previous = sys::GetWindowLongValue(list, sys::kLongProcedure);
    sys::SetWindowLongValue(list, sys::kLongUserData, previous);
    sys::SetWindowLongValue(list, sys::kLongProcedure, reinterpret_cast<std::int64_t>(&PageIconsListProc));
    TakeLabelMetrics();
    sys::SendWindowMessage(list, sys::kListSetItemHeight, 0, kPageIconHeight);
    sys::SendWindowMessage(list, sys::kListSetColumnWidth, kPageIconWidth, 0);
    for (std::int32_t i = 0; i < n; ++i) sys::SendWindowMessage(list, sys::kListAddString, 0, i);
    const std::int32_t shown = IconOfPageField();
    if (shown >= 0 && shown < n) {
        if (gField) sys::SendWindowMessage(gField, sys::kEditSetSel, 0, -1);
        sys::SendWindowMessage(list, sys::kListSetCurSel, static_cast<sys::WParam>(shown), 0);
        sys::SendWindowMessage(list, sys::kListSetTopIndex, static_cast<sys::WParam>(shown), 0);
    }
    sys::SetWindowLongValue(window, sys::kLongUserData, kNoIconChosen);
    gPressedInList = false;
    sys::ShowWindow(window, sys::kShowNormal);
    sys::SetCaptureWindow(list);
}

void DrawIcon(const sys::DrawItemRecord& item) {
    const sys::DeviceContext dc = item.dc;
    const bool selected = (item.itemState & sys::kOwnerDrawStateSelected) != 0;
    const sys::Rect& r = item.rect;
    const sys::DrawObject brush =
        sys::NewSolidBrush(sys::GetSystemColor(selected ? sys::kColorHighlight : sys::kColorWindow));
    sys::FillRectWithBrush(dc, sys::DrawRect{r.left, r.top, r.right, r.bottom}, brush);
    sys::DeleteDrawingObject(brush);
    const auto index = static_cast<std::int32_t>(item.itemData);
    const sys::Rect inset{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    DrawBitmapInto(dc, PageIconBitmap(index), inset);
    const sys::DrawObject old = sys::SelectDrawingObject(dc, GetInterfaceResources().smallFont);
    sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
    const std::uint32_t align = sys::SetTextAlign(dc, sys::kAlignBottom);
    sys::SetTextColor(dc, 0);
    DrawPageIconLabel(index, r, dc);
    sys::SetTextAlign(dc, align);
    if (old) sys::SelectDrawingObject(dc, old);
}

}  // namespace

bool IsPageIconsPopupOpen() { return gPopup != 0 && sys::IsWindowVisible(gPopup); }

std::int32_t CountPageIcons() {
    if (!CurrentDocument) return 0;
    return MasterIcons() + GetLastPageNumber();
}

std::int16_t PageIconBitmap(std::int32_t index) {
    if (!CurrentDocument) return kBitmapSinglePage;
    if (index < MasterIcons()) {
        const auto master = static_cast<std::uint16_t>(index + 3);
        SpreadRecord* spread = GetSpreadListEntry(master - 1);
        return spread && CountSpreadPages(spread) == 1 ? kBitmapSingleMaster : kBitmapFacingMaster;
    }
    const DocumentPagesShown pages;
    const auto number = static_cast<std::int16_t>(index - MasterIcons() + 1);
    const PageEntry* page = FindPageEntry(number, false);
    if (!page || !IsFacingMasterSpread(page->master)) return kBitmapSinglePage;
    return PageColumn(page->rect.left) < CurrentDocument->settings.facing ? kBitmapFacingLeftPage
                                                                          : kBitmapFacingRightPage;
}

std::vector<std::string> BreakPageIconLabel(const std::string& text, int available,
                                            const std::function<int(const std::string&)>& width) {
    std::string s = text;
    available = std::max(1, available);
    if (width(s) < available) return {s};
    if (width(s) > 3 * available) {
        // "..." in the middle; characters go alternately after and before it.
        const std::size_t middle = s.size() / 2;
        std::string before = s.substr(0, middle), after = s.substr(middle);
        bool fromAfter = true;
        while (width(before + "..." + after) >= 3 * available && (!before.empty() || !after.empty())) {
            if ((fromAfter && !after.empty()) || before.empty()) after.erase(0, 1);
            else before.pop_back();
            fromAfter = !fromAfter;
        }
        s = before + "..." + after;
    }
    std::vector<std::string> lines;
    std::string line;
    for (char c : s) {
        if (!line.empty() && width(line + c) > available) {
            lines.push_back(line);
            line.clear();
        }
        line += c;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string PageIconMasterPrefix(const std::string& name) {
    std::string separator = GetIndexedString(500, 436);
    if (separator.empty()) separator = "-";
    const std::size_t at = name.find(separator);
    return at != std::string::npos && at < 5 ? name.substr(0, at) : name;
}

void DrawPageIconLabel(std::int32_t index, const sys::Rect& rect, sys::DeviceContext dc) {
    const sys::Rect r{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
    const int lineHeight = gMetrics.ascent + 1 + gMetrics.descent + gMetrics.externalLeading;
    const sys::DrawRect clip{r.left, r.top, r.right, r.bottom};
    if (index < MasterIcons()) {
        // A master shows its prefix.
        const std::string name = PageIconMasterPrefix(GetMasterPageName(static_cast<std::uint16_t>(index + 3)));
        const int x = r.left + std::max(1, (26 - TextWidth(dc, name)) / 2);
        const int y = r.top + (r.Height() - lineHeight) / 2 + lineHeight;
        sys::DrawTextExtended(dc, x, y, sys::kTextClipped, &clip, name.c_str(), static_cast<int>(name.size()), nullptr);
        return;
    }
    const auto number = static_cast<std::int16_t>(index - MasterIcons() + 1);
    char text[64] = {};
    GetPageNumberText(number, text, sizeof text);
    std::string label = text;
    if (const PageEntry* page = FindPageEntry(number, false); page && page->numberFormat > 0) label += "*";
    const std::vector<std::string> lines =
        BreakPageIconLabel(label, kPageIconWidth - 4, [dc](const std::string& s) { return TextWidth(dc, s); });
    // Lines are drawn by their bottoms (the item's text is bottom-aligned).
    int y = r.top + (r.Height() - lineHeight * static_cast<int>(lines.size())) / 2 + lineHeight;
    for (const std::string& line : lines) {
        const int x = r.left + (r.Width() - TextWidth(dc, line)) / 2;
        sys::DrawTextExtended(dc, x, y, sys::kTextClipped, &clip, line.c_str(), static_cast<int>(line.size()), nullptr);
        y += lineHeight;
    }
}

sys::LResult PageIconsWindowProc(sys::WindowHandle window, std::uint32_t message, sys::WParam wParam,
                                 sys::LParam lParam) {
    switch (message) {
        case sys::kMessageCreate: CreateIconList(window); return 0;
        case sys::kMessageSize:
            if (const sys::WindowHandle list = sys::GetDialogItemWindow(window, kPageIconsListId)) {
                const sys::Rect client = sys::GetClientRect(window);
                sys::SetWindowPosition(list, 0, 0, 0, client.Width(), client.Height(),
                                       sys::kPosNoZOrder | sys::kPosNoActivate);
            }
            return 0;
        case sys::kMessageDestroy:
            sys::ReleaseCaptureWindow();
            return 0;
        case sys::kMessageActivate:
            // Another window taking over closes the pop-up without a choice.
            if (sys::LowWord(wParam) == sys::kActivateInactive) sys::ShowWindow(window, sys::kShowHide);
            return sys::DefaultWindowProcedure(window, message, wParam, lParam);
        case sys::kMessageMeasureItem:
            if (auto* item = reinterpret_cast<sys::MeasureItemRecord*>(lParam)) {
                item->itemWidth = kPageIconWidth;
                item->itemHeight = kPageIconHeight;
            }
            return 1;
        case sys::kMessageDrawItem:
            if (auto* item = reinterpret_cast<const sys::DrawItemRecord*>(lParam)) DrawIcon(*item);
            return 1;
        case sys::kMessageCommand:
            if (sys::LowWord(wParam) == kPageIconsListId && sys::HighWord(wParam) == sys::kListSelChange) {
                const auto list = static_cast<sys::WindowHandle>(lParam);
                const auto at = static_cast<std::int32_t>(sys::SendWindowMessage(list, sys::kListGetCurSel, 0, 0));
                Choose(window, at);
            }
            return 0;
        default: return sys::DefaultWindowProcedure(window, message, wParam, lParam);
    }
}

sys::LResult PageIconsListProc(sys::WindowHandle list, std::uint32_t message, sys::WParam wParam, sys::LParam lParam) {
    const auto previous = reinterpret_cast<sys::WindowProcedure>(sys::GetWindowLongValue(list, sys::kLongUserData));
    const sys::Point at{static_cast<std::int16_t>(lParam & 0xFFFF), static_cast<std::int16_t>((lParam >> 16) & 0xFFFF)};
    const bool inside = ClientOfList(list).Contains(at);
    const sys::WindowHandle popup = sys::GetParentWindow(list);
    switch (message) {
        case sys::kMessageMouseMove:
            if (!(wParam & sys::kMouseKeyLeft) && inside) {
                // The icon under the mouse is highlighted as it moves.
                const auto hit = static_cast<std::uint32_t>(sys::SendWindowMessage(list, sys::kListItemFromPoint, 0, lParam));
                if (sys::HighWord(hit) == 0 &&
                    static_cast<sys::LResult>(sys::LowWord(hit)) != sys::SendWindowMessage(list, sys::kListGetCurSel, 0, 0))
                    sys::SendWindowMessage(list, sys::kListSetCurSel, sys::LowWord(hit), 0);
                return 0;
            }
            break;
        case sys::kMessageLeftButtonDown:
        case sys::kMessageLeftButtonUp:
            if (!inside) {
                sys::SendWindowMessage(list, sys::kListSetCurSel, static_cast<sys::WParam>(-1), 0);
                if (message == sys::kMessageLeftButtonDown) Choose(popup, -1);
                return 0;
            }
            if (message == sys::kMessageLeftButtonDown) {
                gPressedInList = true;
                break;
            }
            if (message == sys::kMessageLeftButtonUp) {
                // The mouse highlights the icon under it, so a click there changes
                // no selection: the click itself chooses it. A release after a
                // press elsewhere (on the field's button) chooses nothing.
                const bool clicked = gPressedInList;
                gPressedInList = false;
                const sys::LResult result = previous ? sys::CallWindowProcedure(previous, list, message, wParam, lParam) : 0;
                if (clicked && sys::IsWindowVisible(popup)) {
                    const auto chosen = static_cast<std::int32_t>(sys::SendWindowMessage(list, sys::kListGetCurSel, 0, 0));
                    if (chosen >= 0) Choose(popup, chosen);
                }
                return result;
            }
            break;
        default: break;
    }
    return previous ? sys::CallWindowProcedure(previous, list, message, wParam, lParam)
                    : sys::DefaultWindowProcedure(list, message, wParam, lParam);
}

std::int16_t ShowPageIconsPopup() {
    if (IsPageIconsPopupOpen()) {
        sys::ShowWindow(gPopup, sys::kShowHide);
        return kNoIconChosen;
    }
    if (!CurrentDocument) return kNoIconChosen;
    const sys::WindowHandle window = GetDocumentWindowHandle(CurrentDocumentSlot);
    gField = GetPageField(window);
    if (!gField) return kNoIconChosen;
    const std::int32_t n = CountPageIcons();
    const sys::Rect field = sys::GetWindowRect(gField);
    const sys::Rect document = sys::GetWindowRect(window);
    const std::int32_t across = std::max<std::int32_t>(1, std::min<std::int32_t>(n, (document.right - field.left) / kPageIconWidth));
    const bool scrolls = across < n;
    gIconsScroll = scrolls;
    const int width = kPageIconWidth * across;
    const int height = kPageIconHeight + (scrolls ? sys::GetSystemMetric(sys::kMetricHScrollHeight) : 0);
    sys::WindowClass windowClass;
    windowClass.name = kPageIconsClass;
    windowClass.style = sys::kClassStyleHRedraw | sys::kClassStyleVRedraw | sys::kClassStyleSaveBits;
    windowClass.procedure = &PageIconsWindowProc;
    windowClass.cursor = sys::LoadStandardCursor(sys::kCursorArrow);
    windowClass.background = sys::ClassBackground{sys::ClassBackground::kSystemColor, sys::kColorWindow + 1};
    sys::RegisterWindowClass(windowClass);
    gPopup = sys::CreateWindowWithClass(0, kPageIconsClass, "", sys::kStylePopup | sys::kStyleBorder, field.left,
                                        field.top - height, width, height, gField, 0, 0, nullptr);
    if (!gPopup) {
        sys::UnregisterWindowClass(kPageIconsClass, 0);
        return kNoIconChosen;
    }
    // Enlarged by what its border takes, so that the icons keep their room.
    const sys::Rect outer = sys::GetWindowRect(gPopup), inner = sys::GetClientRect(gPopup);
    const int dw = outer.Width() - inner.Width(), dh = outer.Height() - inner.Height();
    if (dw > 0 || dh > 0)
        sys::SetWindowPosition(gPopup, 0, field.left, field.top - height - dh, width + dw, height + dh,
                               sys::kPosNoZOrder | sys::kPosNoActivate);
    sys::SendWindowMessage(gField, sys::kMessageNcActivate, 1, 0);
    // A local loop while the pop-up shows; a press anywhere else ends it unseen.
    while (sys::IsWindow(gPopup) && sys::IsWindowVisible(gPopup)) {
        sys::QueuedMessage m;
        const int got = sys::GetWindowMessage(&m);
        if (got == 0) {
            // The program is quitting: the main loop still has to see it.
            sys::PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        if (got < 0) break;
        const bool press = m.message == sys::kMessageLeftButtonDown || m.message == sys::kMessageNcLeftButtonDown;
        if (press && m.window != gPopup && !sys::IsChildWindow(gPopup, m.window)) break;
        sys::TranslateWindowMessage(m);
        sys::DispatchWindowMessage(m);
    }
    const std::int16_t chosen = sys::IsWindow(gPopup) ? ChosenOf(gPopup) : kNoIconChosen;
    if (sys::GetCaptureWindow()) sys::ReleaseCaptureWindow();
    sys::DestroyWindow(gPopup);
    gPopup = 0;
    sys::UnregisterWindowClass(kPageIconsClass, 0);
    if (chosen == kNoIconChosen) {
        sys::SetFocusWindow(gField);
        return kNoIconChosen;
    }
    SetCursorById(-1);
    sys::SetFocusWindow(window);
    const bool page = chosen >= MasterIcons();
    const auto master = static_cast<std::uint16_t>(chosen + 3);
    // A master that cannot be left as it is stays shown (leaving reports why).
    bool shown = true;
    if (CurrentDocument->masterView && (page || CurrentDocument->shownMasterPage != master)) {
        LeaveMasterView();
        shown = !CurrentDocument->masterView;
    }
    if (shown) {
        if (page) ScrollToPage(static_cast<std::int16_t>(-(chosen - MasterIcons() + 1)));
        else if (!CurrentDocument->masterView) EnterMasterView(master);
    }
    sys::InvalidateWindowRect(window, nullptr, false);
    PageFieldUpdate(0);
    SetCursorById(0);
    return chosen;
}

void PlacePageIconsButton(sys::WindowHandle field) {
    // The text stops short of a square button at the field's right end: the
    // edit's own text area for this size, pulled in by its height less one.
    sys::SendWindowMessage(field, sys::kEditSetRectNoPaint, 0, 0);
    sys::Rect format{};
    sys::SendWindowMessage(field, sys::kEditGetRect, 0, reinterpret_cast<sys::LParam>(&format));
    format.right = std::max(format.left, format.right - std::max(0, format.Height() - 1));
    sys::SendWindowMessage(field, sys::kEditSetRect, 0, reinterpret_cast<sys::LParam>(&format));
    const sys::Rect client = sys::GetClientRect(field);
    sys::WindowHandle button = sys::GetDialogItemWindow(field, kPageIconsButtonId);
    if (!button) {
        button = sys::CreateWindowWithClass(0, sys::kButtonClass, "", sys::kStyleChild | sys::kStyleVisible | sys::kButtonOwnerDraw,
                                            format.right, 0, client.right - format.right, client.Height(), field,
                                            kPageIconsButtonId, 0, nullptr);
        if (!button) return;
        const std::int64_t previous = sys::GetWindowLongValue(button, sys::kLongProcedure);
        sys::SetWindowLongValue(button, sys::kLongUserData, previous);
        sys::SetWindowLongValue(button, sys::kLongProcedure, reinterpret_cast<std::int64_t>(&PageIconsButtonProc));
        return;
    }
    sys::SetWindowPosition(button, 0, format.right, 0, client.right - format.right, client.Height(),
                           sys::kPosNoZOrder | sys::kPosNoActivate);
}

bool DrawPageIconsButton(sys::WindowHandle field, const void* drawItem) {
    const auto* item = static_cast<const sys::DrawItemRecord*>(drawItem);
    if (!item || item->controlId != kPageIconsButtonId) return false;
    const bool pressed = sys::GetCaptureWindow() == item->item || (item->itemState & sys::kOwnerDrawStateSelected);
    DrawButtonFace(field, item->dc, item->rect, pressed, 0);
    // The sub-menu arrow, as menus draw it: four columns narrowing to the right.
    const int cx = (item->rect.left + item->rect.right) / 2 + (pressed ? 1 : 0);
    const int cy = (item->rect.top + item->rect.bottom) / 2 + (pressed ? 1 : 0);
    const sys::DrawObject brush = sys::NewSolidBrush(sys::GetSystemColor(sys::kColorButtonText));
    for (int i = 0; i < 4; ++i) {
        const sys::DrawRect column{cx - 2 + i, cy - 3 + i, cx - 1 + i, cy + 4 - i};
        sys::FillRectWithBrush(item->dc, column, brush);
    }
    sys::DeleteDrawingObject(brush);
    return true;
}

sys::LResult PageIconsButtonProc(sys::WindowHandle button, std::uint32_t message, sys::WParam wParam,
                                 sys::LParam lParam) {
    const auto previous = reinterpret_cast<sys::WindowProcedure>(sys::GetWindowLongValue(button, sys::kLongUserData));
    if (message == sys::kMessageLeftButtonDown || message == sys::kMessageLeftButtonDoubleClick) {
        const sys::LResult result = previous ? sys::CallWindowProcedure(previous, button, message, wParam, lParam) : 0;
        if (sys::GetCaptureWindow() == button) sys::ReleaseCaptureWindow();
        ShowPageIconsPopup();
        return result;
    }
    if (message == sys::kMessageNcDestroy && previous) {
        sys::SetWindowLongValue(button, sys::kLongProcedure, reinterpret_cast<std::int64_t>(previous));
        return sys::CallWindowProcedure(previous, button, message, wParam, lParam);
    }
    return previous ? sys::CallWindowProcedure(previous, button, message, wParam, lParam)
                    : sys::DefaultWindowProcedure(button, message, wParam, lParam);
}

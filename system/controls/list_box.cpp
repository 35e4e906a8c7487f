// List boxes: single, multiple and extended selection, sorted or not,
// owner-drawn with fixed or variable heights, tab stops, a vertical bar,
// multi-column lists (items down each column, columns left to right, a
// horizontal bar), and the notifications. The selection rules live in ListModel. A combo
// box's drop-down list is a list box of the class "ComboLBox".
#include <algorithm>
#include <cstring>

#include "system/controls/control_classes.h"
#include "system/controls/control_support.h"
#include "system/controls/list_model.h"
#include "system/controls/scroll_bars.h"

namespace sys::controls {

namespace {

struct ListData {
    ListModel model;
    DrawObject font = 0;
    int itemHeight = 0;
    std::vector<int> tabStops;  // dialog units
    bool focus = false;
    bool tracking = false;
    bool comboList = false;
    WindowHandle combo = 0;  // a combo box's list: the combo box it serves
    int horizontalExtent = 0;
    int columnWidth = 120;  // of a multi-column list
};

ControlTable<ListData>& Table() {
    static ControlTable<ListData> t;
    return t;
}

uint32_t StyleOf(WindowHandle w) { return GetWindowStyle(w); }
bool OwnerDrawn(WindowHandle w) { return StyleOf(w) & (kListOwnerDrawFixed | kListOwnerDrawVariable); }
bool HasStrings(WindowHandle w) { return !OwnerDrawn(w) || (StyleOf(w) & kListHasStrings); }
bool Bordered(WindowHandle w) { return GetWindowProperty(w, kControlBorderProperty) != 0; }
// A combo box's list speaks for the combo box: its id, and its parent as
// the owner of drawn items; its notifications go to the combo box.
uint32_t OwnerId(WindowHandle w, const ListData& d) { return d.comboList ? GetWindowId(d.combo) : GetWindowId(w); }
WindowHandle ItemOwner(WindowHandle w, const ListData& d) { return d.comboList ? GetParentWindow(d.combo) : GetParentWindow(w); }
void NotifyOwner(WindowHandle w, const ListData& d, uint32_t code) {
    WindowHandle to = d.comboList ? d.combo : GetParentWindow(w);
    if (to) SendWindowMessage(to, kMessageCommand, MakeLong(GetWindowId(w), code), static_cast<LParam>(w));
}

Rect ItemArea(WindowHandle w) {
    Rect r = GetClientRect(w);
    if (Bordered(w)) r = Rect{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    return r;
}

int FontHeight(WindowHandle w, const ListData& d) {
    DeviceContext dc = static_cast<DeviceContext>(GetWindowDeviceContext(w));
    if (!dc) return 13;
    DrawObject old = SelectDrawingObject(dc, d.font ? d.font : DefaultInterfaceFont());
    int h = LineHeight(dc);
    SelectDrawingObject(dc, old);
    ReleaseWindowDeviceContext(w, dc);
    return h;
}

bool MultiColumn(WindowHandle w) { return (StyleOf(w) & kListMultiColumn) != 0; }

// A multi-column list: rows down each column, whole columns across.
int RowsPerColumn(WindowHandle w, const ListData& d) { return std::max(1, ItemArea(w).Height() / std::max(1, d.itemHeight)); }
int VisibleColumns(WindowHandle w, const ListData& d) { return std::max(1, ItemArea(w).Width() / std::max(1, d.columnWidth)); }
int ColumnCount(WindowHandle w, const ListData& d) {
    const int rows = RowsPerColumn(w, d);
    return (d.model.Count() + rows - 1) / rows;
}

int HeightOf(WindowHandle w, const ListData& d, int index) {
    if (StyleOf(w) & kListOwnerDrawVariable) {
        const ListItem* it = d.model.Item(index);
        return it && it->height > 0 ? it->height : std::max(1, d.itemHeight);
    }
    return std::max(1, d.itemHeight);
}

int VisibleRows(WindowHandle w, const ListData& d) {
    if (MultiColumn(w)) return RowsPerColumn(w, d) * VisibleColumns(w, d);
    int h = ItemArea(w).Height();
    int rows = 0, y = 0;
    for (int i = d.model.TopIndex(); i < d.model.Count(); ++i) {
        y += HeightOf(w, d, i);
        if (y > h) break;
        ++rows;
    }
    if (d.model.Count() == 0 || (rows == 0 && h > 0)) rows = std::max(1, h / std::max(1, d.itemHeight));
    return std::max(1, rows);
}

Rect ItemRect(WindowHandle w, const ListData& d, int index) {
    Rect area = ItemArea(w);
    if (MultiColumn(w)) {
        const int rows = RowsPerColumn(w, d);
        const int relative = index - d.model.TopIndex();
        const int column = relative >= 0 ? relative / rows : -((-relative + rows - 1) / rows);
        const int row = relative - column * rows;
        const int left = area.left + column * d.columnWidth, top = area.top + row * std::max(1, d.itemHeight);
        return Rect{left, top, left + d.columnWidth, top + std::max(1, d.itemHeight)};
    }
    int y = area.top;
    if (index >= d.model.TopIndex()) {
        for (int i = d.model.TopIndex(); i < index; ++i) y += HeightOf(w, d, i);
    } else {
        for (int i = index; i < d.model.TopIndex(); ++i) y -= HeightOf(w, d, i);
    }
    return Rect{area.left, y, area.right, y + HeightOf(w, d, index)};
}

int IndexAt(WindowHandle w, const ListData& d, Point p, bool* outside) {
    Rect area = ItemArea(w);
    if (MultiColumn(w)) {
        *outside = !area.Contains(p);
        const int rows = RowsPerColumn(w, d);
        const int column = std::max(0, (p.x - area.left) / std::max(1, d.columnWidth));
        const int row = std::clamp((p.y - area.top) / std::max(1, d.itemHeight), 0, rows - 1);
        const int i = d.model.TopIndex() + column * rows + row;
        if (p.y >= area.top + rows * std::max(1, d.itemHeight) || i >= d.model.Count()) *outside = true;
        return std::min(i, d.model.Count() - 1);
    }
    int y = area.top;
    *outside = !area.Contains(p);
    for (int i = d.model.TopIndex(); i < d.model.Count(); ++i) {
        int h = HeightOf(w, d, i);
        if (p.y < y + h) return i;
        y += h;
    }
    *outside = true;
    return d.model.Count() - 1;
}

void UpdateBar(WindowHandle w, ListData& d) {
    if (MultiColumn(w)) {
        if (!(StyleOf(w) & kStyleHScroll)) return;
        ScrollInfo i;
        i.mask = kScrollInfoRange | kScrollInfoPage | kScrollInfoPos;
        i.min = 0;
        i.max = std::max(0, ColumnCount(w, d) - 1);
        i.page = static_cast<uint32_t>(VisibleColumns(w, d));
        i.pos = d.model.TopIndex() / RowsPerColumn(w, d);
        SetWindowScrollInfo(w, kScrollBarHorizontalOfWindow, i, false);
        return;
    }
    if (!(StyleOf(w) & kStyleVScroll)) return;
    ScrollInfo i;
    i.mask = kScrollInfoRange | kScrollInfoPage | kScrollInfoPos;
    i.min = 0;
    i.max = std::max(0, d.model.Count() - 1);
    i.page = static_cast<uint32_t>(VisibleRows(w, d));
    i.pos = d.model.TopIndex();
    SetWindowScrollInfo(w, kScrollBarVerticalOfWindow, i, false);
}

void Redraw(WindowHandle w, ListData& d) {
    UpdateBar(w, d);
    InvalidateWindowRect(w, nullptr, false);
}

void Notify(WindowHandle w, uint32_t code) {
    ListData* d = Table().Find(w);
    if (d && (StyleOf(w) & kListNotify)) NotifyOwner(w, *d, code);
}

void DrawTabbed(DeviceContext dc, const std::string& text, int x, int y, const DrawRect& clip, const ListData& d,
                bool useTabs) {
    std::string drawing = ToDrawingText(text);
    if (!useTabs) {
        DrawTextExtended(dc, x, y, kTextClipped, &clip, drawing.data(), static_cast<int>(drawing.size()), nullptr);
        return;
    }
    // Tab stops in dialog units (default every 32), a quarter of the average width each.
    int unit = std::max(1, TextWidth(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52);
    size_t start = 0;
    int column = 0, cx = x;
    for (;;) {
        size_t tab = drawing.find('\t', start);
        std::string part = drawing.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        DrawTextExtended(dc, cx, y, kTextClipped, &clip, part.data(), static_cast<int>(part.size()), nullptr);
        if (tab == std::string::npos) break;
        int end = cx + TextWidth(dc, part) - x;
        int stop;
        do {
            int du = column < static_cast<int>(d.tabStops.size()) ? d.tabStops[static_cast<size_t>(column)]
                     : d.tabStops.size() == 1 ? d.tabStops[0] * (column + 1)
                                              : 32 * (column + 1);
            stop = du * unit / 4;
            ++column;
        } while (stop <= end && column < 1000);
        cx = x + stop;
        start = tab + 1;
    }
}

void Paint(WindowHandle w, ListData& d) {
    PaintScope ps(w, d.font);
    DeviceContext dc = ps.dc();
    if (!dc) return;
    Rect rc = GetClientRect(w);
    DrawObject brush = ParentColorBrush(w, dc, kMessageControlColorListBox);
    ColorRef text = GetTextColor(dc);
    FillWithBrush(dc, rc, brush);
    Rect area = ItemArea(w);
    bool enabled = IsWindowEnabled(w);
    bool useTabs = StyleOf(w) & kListUseTabStops;
    for (int i = d.model.TopIndex(); i < d.model.Count(); ++i) {
        Rect r = ItemRect(w, d, i);
        if (r.top >= area.bottom || r.left >= area.right) break;
        const ListItem* it = d.model.Item(i);
        bool selected = it->selected;
        bool caret = d.focus && i == d.model.Caret();
        if (OwnerDrawn(w)) {
            DrawItemRecord rec;
            rec.controlType = d.comboList ? kOwnerDrawComboBox : kOwnerDrawListBox;
            rec.controlId = OwnerId(w, d);
            rec.itemId = static_cast<uint32_t>(i);
            rec.itemAction = kOwnerDrawActionDrawEntire;
            rec.itemState = (selected ? kOwnerDrawStateSelected : 0) | (caret ? kOwnerDrawStateFocus : 0) |
                            (enabled ? 0 : kOwnerDrawStateDisabled);
            rec.item = w;
            rec.dc = dc;
            rec.rect = r;
            rec.itemData = it->data;
            SendWindowMessage(ItemOwner(w, d), kMessageDrawItem, rec.controlId, reinterpret_cast<LParam>(&rec));
            continue;
        }
        if (selected) FillSolid(dc, r, SystemColor(kColorHighlight));
        SetTextColor(dc, selected ? SystemColor(kColorHighlightText) : (enabled ? text : SystemColor(kColorGrayText)));
        DrawRect clip{r.left, r.top, r.right, r.bottom};
        DrawTabbed(dc, it->text, r.left + 2, r.top, clip, d, useTabs);
        if (caret) DrawFocusRectangle(dc, r);
    }
    if (Bordered(w)) DrawEdge3d(dc, rc, true, true);
    PaintWindowScrollBars(w);
}

void Scroll(WindowHandle w, ListData& d, int top) {
    if (MultiColumn(w)) {
        // The first visible item starts a column.
        const int rows = RowsPerColumn(w, d);
        const int column = std::clamp(top / rows, 0, std::max(0, ColumnCount(w, d) - VisibleColumns(w, d)));
        if (column * rows != d.model.TopIndex()) {
            d.model.SetTopIndex(column * rows);
            Redraw(w, d);
        }
        return;
    }
    int maxTop = std::max(0, d.model.Count() - VisibleRows(w, d));
    top = std::clamp(top, 0, std::max(maxTop, 0));
    if (top != d.model.TopIndex()) {
        d.model.SetTopIndex(top);
        Redraw(w, d);
    }
}

void EnsureCaretVisible(WindowHandle w, ListData& d) {
    int c = d.model.Caret();
    if (c < 0) return;
    if (MultiColumn(w)) {
        const int rows = RowsPerColumn(w, d), shown = VisibleRows(w, d);
        if (c < d.model.TopIndex()) Scroll(w, d, c);
        else if (c >= d.model.TopIndex() + shown) Scroll(w, d, c - shown + rows);
        else Redraw(w, d);
        return;
    }
    if (c < d.model.TopIndex()) Scroll(w, d, c);
    else {
        while (c >= d.model.TopIndex() + VisibleRows(w, d) && d.model.TopIndex() < c) d.model.SetTopIndex(d.model.TopIndex() + 1);
        Redraw(w, d);
    }
}

int AddItem(WindowHandle w, ListData& d, int index, LParam lp, bool sorted) {
    ListItem item;
    if (HasStrings(w)) {
        const char* s = reinterpret_cast<const char*>(lp);
        item.text = s ? s : "";
    } else {
        item.data = static_cast<uint64_t>(lp);
    }
    if (StyleOf(w) & kListOwnerDrawVariable) {
        MeasureItemRecord mr;
        mr.controlType = d.comboList ? kOwnerDrawComboBox : kOwnerDrawListBox;
        mr.controlId = OwnerId(w, d);
        mr.itemId = static_cast<uint32_t>(index < 0 ? d.model.Count() : index);
        mr.itemHeight = static_cast<uint32_t>(d.itemHeight);
        mr.itemData = item.data;
        SendWindowMessage(ItemOwner(w, d), kMessageMeasureItem, mr.controlId, reinterpret_cast<LParam>(&mr));
        item.height = static_cast<int>(std::clamp<uint32_t>(mr.itemHeight, 1, 255));
    }
    int at;
    if (sorted && d.model.Sorted()) {
        ListModel::Compare compare = nullptr;
        if (!HasStrings(w)) {
            compare = [&](const ListItem& a, const ListItem& b) {
                CompareItemRecord cr;
                cr.controlType = d.comboList ? kOwnerDrawComboBox : kOwnerDrawListBox;
                cr.controlId = OwnerId(w, d);
                cr.item = w;
                cr.itemData1 = a.data;
                cr.itemData2 = b.data;
                cr.itemId1 = static_cast<uint32_t>(-1);
                return static_cast<int>(SendWindowMessage(ItemOwner(w, d), kMessageCompareItem, cr.controlId, reinterpret_cast<LParam>(&cr)));
            };
        }
        at = d.model.Add(std::move(item), compare);
    } else {
        if (index > d.model.Count()) return static_cast<int>(kListError);
        at = d.model.Insert(index, std::move(item));
    }
    Redraw(w, d);
    return at;
}

void DeleteItem(WindowHandle w, ListData& d, int index) {
    const ListItem* it = d.model.Item(index);
    if (!it) return;
    if (OwnerDrawn(w)) {
        struct DeleteItemRecord {
            uint32_t controlType, controlId, itemId;
            WindowHandle item;
            uint64_t itemData;
        } rec{d.comboList ? kOwnerDrawComboBox : kOwnerDrawListBox, OwnerId(w, d), static_cast<uint32_t>(index), w,
              it->data};
        SendWindowMessage(ItemOwner(w, d), kMessageDeleteItem, rec.controlId, reinterpret_cast<LParam>(&rec));
    }
    d.model.Delete(index);
}

void ClickAt(WindowHandle w, ListData& d, Point p, int modifiers, bool drag) {
    bool outside;
    int i = IndexAt(w, d, p, &outside);
    if (i < 0) return;
    bool changed = drag ? d.model.DragTo(i) : d.model.Click(i, modifiers);
    if (drag && d.model.Mode() == ListSelectionMode::kMultiple) changed = false;
    EnsureCaretVisible(w, d);
    InvalidateWindowRect(w, nullptr, false);
    if (changed || (!drag && d.model.Mode() == ListSelectionMode::kMultiple)) Notify(w, kListSelChange);
}

}  // namespace

LResult ListBoxProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    ListData* d = Table().Find(w);
    if (m == kMessageNcCreate) {
        d = Table().Make(w);
        uint32_t style = reinterpret_cast<const CreateParameters*>(lp)->style;
        d->model.SetMode((style & kListNoSel) ? ListSelectionMode::kNone
                         : (style & kListExtendedSel) ? ListSelectionMode::kExtended
                         : (style & kListMultipleSel) ? ListSelectionMode::kMultiple
                                                      : ListSelectionMode::kSingle);
        d->model.SetSorted(style & kListSort);
        d->comboList = GetWindowClassName(w) == kComboListClass;
        // A combo box hands itself over as the creation parameter of its list.
        if (d->comboList) d->combo = static_cast<WindowHandle>(reinterpret_cast<uintptr_t>(reinterpret_cast<const CreateParameters*>(lp)->createParams));
        return DefaultWindowProcedure(w, m, wp, lp);
    }
    if (!d) return DefaultWindowProcedure(w, m, wp, lp);
    switch (m) {
        case kMessageCreate: {
            d->itemHeight = FontHeight(w, *d);
            if (StyleOf(w) & kListOwnerDrawFixed) {
                MeasureItemRecord mr;
                mr.controlType = d->comboList ? kOwnerDrawComboBox : kOwnerDrawListBox;
                mr.controlId = OwnerId(w, *d);
                mr.itemHeight = static_cast<uint32_t>(d->itemHeight);
                SendWindowMessage(ItemOwner(w, *d), kMessageMeasureItem, mr.controlId, reinterpret_cast<LParam>(&mr));
                d->itemHeight = static_cast<int>(std::clamp<uint32_t>(mr.itemHeight, 1, 255));
            }
            UpdateBar(w, *d);
            return 0;
        }
        case kMessageNcDestroy:
            while (d->model.Count() > 0) DeleteItem(w, *d, d->model.Count() - 1);
            Table().Drop(w);
            return DefaultWindowProcedure(w, m, wp, lp);
        case kMessagePaint: Paint(w, *d); return 0;
        case kMessageEraseBackground: return 1;
        case kMessageSetFont:
            d->font = static_cast<DrawObject>(wp);
            if (!OwnerDrawn(w)) d->itemHeight = FontHeight(w, *d);
            if (lp) Redraw(w, *d);
            return 0;
        case kMessageGetFont: return d->font;
        case kMessageSize: UpdateBar(w, *d); return 0;
        case kMessageEnable: InvalidateWindowRect(w, nullptr, false); return 0;
        case kMessageGetDialogCode: return kDialogCodeWantArrows | kDialogCodeWantChars;
        case kMessageSetFocus:
            d->focus = true;
            if (d->model.Caret() < 0 && d->model.Count() > 0) d->model.SetCaret(std::max(0, d->model.CurrentSelection()));
            InvalidateWindowRect(w, nullptr, false);
            Notify(w, kListSetFocusNote);
            return 0;
        case kMessageKillFocus:
            d->focus = false;
            InvalidateWindowRect(w, nullptr, false);
            Notify(w, kListKillFocusNote);
            return 0;
        case kMessageLeftButtonDown:
            if (!d->comboList) SetFocusWindow(w);
            ClickAt(w, *d, MousePoint(lp), ((wp & kMouseKeyShift) ? 1 : 0) | ((wp & kMouseKeyControl) ? 2 : 0), false);
            // A combo box's list leaves the mouse with its combo box, which tracks it.
            if (!d->comboList) {
                SetCaptureWindow(w);
                d->tracking = true;
            }
            return 0;
        case kMessageMouseMove:
            if (d->tracking || d->comboList) {
                Point p = MousePoint(lp);
                if (d->comboList && !d->tracking && !ItemArea(w).Contains(p)) return 0;
                ClickAt(w, *d, p, 0, true);
            }
            return 0;
        case kMessageLeftButtonUp:
            if (d->tracking) {
                d->tracking = false;
                ReleaseCaptureWindow();
                if (d->comboList) NotifyOwner(w, *d, kComboListEndTrack);
            }
            return 0;
        case kMessageLeftButtonDoubleClick:
            Notify(w, kListDoubleClick);
            return 0;
        case kMessageNcLeftButtonDown:
            if (TrackWindowScrollBar(w, static_cast<int>(wp), MousePoint(lp))) return 0;
            break;
        case kMessageVScroll: {
            uint32_t code = LowWord(wp);
            int top = d->model.TopIndex();
            int rows = VisibleRows(w, *d);
            switch (code) {
                case kScrollLineUp: Scroll(w, *d, top - 1); break;
                case kScrollLineDown: Scroll(w, *d, top + 1); break;
                case kScrollPageUp: Scroll(w, *d, top - std::max(1, rows - 1)); break;
                case kScrollPageDown: Scroll(w, *d, top + std::max(1, rows - 1)); break;
                case kScrollThumbTrack:
                case kScrollThumbPosition: {
                    ScrollInfo i;
                    GetWindowScrollInfo(w, kScrollBarVerticalOfWindow, &i);
                    Scroll(w, *d, code == kScrollThumbTrack ? i.trackPos : HighWord(wp));
                    break;
                }
                case kScrollTop: Scroll(w, *d, 0); break;
                case kScrollBottom: Scroll(w, *d, d->model.Count()); break;
            }
            return 0;
        }
        case kMessageHScroll: {
            if (!MultiColumn(w)) break;
            const uint32_t code = LowWord(wp);
            const int rows = RowsPerColumn(w, *d), column = d->model.TopIndex() / rows;
            const int page = std::max(1, VisibleColumns(w, *d));
            switch (code) {
                case kScrollLineUp: Scroll(w, *d, (column - 1) * rows); break;
                case kScrollLineDown: Scroll(w, *d, (column + 1) * rows); break;
                case kScrollPageUp: Scroll(w, *d, (column - page) * rows); break;
                case kScrollPageDown: Scroll(w, *d, (column + page) * rows); break;
                case kScrollThumbTrack:
                case kScrollThumbPosition: {
                    ScrollInfo i;
                    GetWindowScrollInfo(w, kScrollBarHorizontalOfWindow, &i);
                    Scroll(w, *d, (code == kScrollThumbTrack ? i.trackPos : HighWord(wp)) * rows);
                    break;
                }
                case kScrollTop: Scroll(w, *d, 0); break;
                case kScrollBottom: Scroll(w, *d, d->model.Count()); break;
            }
            return 0;
        }
        case kMessageMouseWheel: {
            int delta = static_cast<int16_t>(HighWord(wp));
            Scroll(w, *d, d->model.TopIndex() - delta / kWheelDelta * 3);
            return 1;
        }
        case kMessageKeyDown: {
            int mods = ModifierBits();
            if ((StyleOf(w) & kListWantKeyboardInput) && !d->comboList) {
                LResult r = SendWindowMessage(GetParentWindow(w), kMessageVKeyToItem,
                                              MakeLong(static_cast<uint32_t>(wp), static_cast<uint32_t>(d->model.Caret())),
                                              static_cast<LParam>(w));
                if (r == -2) return 0;
                if (r >= 0) {
                    d->model.SetCaret(static_cast<int>(r));
                    return 0;
                }
            }
            int before = d->model.CurrentSelection();
            std::vector<int> beforeAll = d->model.SelectedItems();
            d->model.Key(static_cast<int>(wp), mods, VisibleRows(w, *d));
            EnsureCaretVisible(w, *d);
            InvalidateWindowRect(w, nullptr, false);
            if (before != d->model.CurrentSelection() || beforeAll != d->model.SelectedItems()) Notify(w, kListSelChange);
            return 0;
        }
        case kMessageChar: {
            if (wp < 0x20) return 0;
            if (!HasStrings(w)) {
                LResult r = SendWindowMessage(ItemOwner(w, *d), kMessageCharToItem,
                                              MakeLong(static_cast<uint32_t>(wp), static_cast<uint32_t>(d->model.Caret())),
                                              static_cast<LParam>(w));
                if (r >= 0) {
                    d->model.Click(static_cast<int>(r), 0);
                    EnsureCaretVisible(w, *d);
                    Notify(w, kListSelChange);
                }
                return 0;
            }
            int before = d->model.CurrentSelection();
            d->model.TypeCharacter(static_cast<char32_t>(wp), GetMessageTime());
            EnsureCaretVisible(w, *d);
            InvalidateWindowRect(w, nullptr, false);
            if (before != d->model.CurrentSelection()) Notify(w, kListSelChange);
            return 0;
        }
        case kListAddString: return AddItem(w, *d, -1, lp, true);
        case kListInsertString: return AddItem(w, *d, static_cast<int32_t>(wp), lp, false);
        case kListDeleteString: {
            int index = static_cast<int32_t>(wp);
            if (!d->model.Item(index)) return kListError;
            DeleteItem(w, *d, index);
            Redraw(w, *d);
            return d->model.Count();
        }
        case kListResetContent:
            while (d->model.Count() > 0) DeleteItem(w, *d, d->model.Count() - 1);
            d->model.Clear();
            Redraw(w, *d);
            return 0;
        case kListGetCount: return d->model.Count();
        case kListGetText: {
            const ListItem* it = d->model.Item(static_cast<int32_t>(wp));
            if (!it) return kListError;
            if (!HasStrings(w)) {
                if (lp) std::memcpy(reinterpret_cast<void*>(lp), &it->data, sizeof it->data);
                return sizeof it->data;
            }
            if (lp) std::memcpy(reinterpret_cast<char*>(lp), it->text.c_str(), it->text.size() + 1);
            return static_cast<LResult>(it->text.size());
        }
        case kListGetTextLength: {
            const ListItem* it = d->model.Item(static_cast<int32_t>(wp));
            if (!it) return kListError;
            return HasStrings(w) ? static_cast<LResult>(it->text.size()) : static_cast<LResult>(sizeof it->data);
        }
        case kListSetCurSel: {
            int index = static_cast<int32_t>(wp);
            if (d->model.Mode() != ListSelectionMode::kSingle) return kListError;
            d->model.SetCurrentSelection(index);
            EnsureCaretVisible(w, *d);
            InvalidateWindowRect(w, nullptr, false);
            return index < 0 || index >= d->model.Count() ? kListError : index;
        }
        case kListGetCurSel: {
            if (d->model.Mode() == ListSelectionMode::kSingle) {
                int s = d->model.CurrentSelection();
                return s < 0 ? kListError : s;
            }
            return d->model.Caret() < 0 ? kListError : d->model.Caret();
        }
        case kListSetSel: {
            int index = static_cast<int32_t>(lp);
            if (!d->model.SetSelected(index, wp != 0)) return kListError;
            if (index >= 0 && wp) d->model.SetCaret(index);
            InvalidateWindowRect(w, nullptr, false);
            return 0;
        }
        case kListGetSel: {
            if (!d->model.Item(static_cast<int32_t>(wp))) return kListError;
            return d->model.IsSelected(static_cast<int32_t>(wp)) ? 1 : 0;
        }
        case kListGetSelCount:
            if (d->model.Mode() == ListSelectionMode::kSingle) return kListError;
            return d->model.SelectedCount();
        case kListGetSelItems: {
            if (d->model.Mode() == ListSelectionMode::kSingle) return kListError;
            std::vector<int> sel = d->model.SelectedItems();
            int n = std::min<int>(static_cast<int>(sel.size()), static_cast<int>(wp));
            int32_t* out = reinterpret_cast<int32_t*>(lp);
            for (int i = 0; out && i < n; ++i) out[i] = sel[static_cast<size_t>(i)];
            return n;
        }
        case kListSelectItemRange:
            if (!d->model.SelectRange(LowWord(static_cast<uint64_t>(lp)), HighWord(static_cast<uint64_t>(lp)), wp != 0)) return kListError;
            InvalidateWindowRect(w, nullptr, false);
            return 0;
        case kListSelectItemRangeEx: {
            int a = static_cast<int32_t>(wp), b = static_cast<int32_t>(lp);
            bool ok = a <= b ? d->model.SelectRange(a, b, true) : d->model.SelectRange(b, a, false);
            InvalidateWindowRect(w, nullptr, false);
            return ok ? 0 : kListError;
        }
        case kListGetItemData: {
            const ListItem* it = d->model.Item(static_cast<int32_t>(wp));
            return it ? static_cast<LResult>(it->data) : kListError;
        }
        case kListSetItemData: {
            ListItem* it = d->model.Item(static_cast<int32_t>(wp));
            if (!it) return kListError;
            it->data = static_cast<uint64_t>(lp);
            return 0;
        }
        case kListFindString:
        case kListFindStringExact:
        case kListSelectString: {
            const char* s = reinterpret_cast<const char*>(lp);
            if (!HasStrings(w)) {
                for (int k = 1; k <= d->model.Count(); ++k) {
                    int i = (static_cast<int32_t>(wp) + k + d->model.Count()) % std::max(1, d->model.Count());
                    if (d->model.Item(i)->data == static_cast<uint64_t>(lp)) return i;
                }
                return kListError;
            }
            int i = d->model.Find(s ? s : "", static_cast<int32_t>(wp), m == kListFindStringExact);
            if (i < 0) return kListError;
            if (m == kListSelectString) {
                if (d->model.Mode() == ListSelectionMode::kSingle) d->model.SetCurrentSelection(i);
                else d->model.SetCaret(i);
                EnsureCaretVisible(w, *d);
                InvalidateWindowRect(w, nullptr, false);
            }
            return i;
        }
        case kListGetTopIndex: return d->model.TopIndex();
        case kListSetTopIndex:
            if (static_cast<int32_t>(wp) >= d->model.Count() && d->model.Count() > 0) return kListError;
            if (MultiColumn(w)) {
                Scroll(w, *d, static_cast<int32_t>(wp));
                return 0;
            }
            d->model.SetTopIndex(static_cast<int32_t>(wp));
            Redraw(w, *d);
            return 0;
        case kListGetItemRect: {
            if (!d->model.Item(static_cast<int32_t>(wp)) && !(wp == 0 && d->model.Count() == 0)) return kListError;
            if (lp) *reinterpret_cast<Rect*>(lp) = ItemRect(w, *d, static_cast<int32_t>(wp));
            return 1;
        }
        case kListSetItemHeight: {
            int h = std::clamp<int>(LowWord(static_cast<uint64_t>(lp)), 1, 255);
            if (StyleOf(w) & kListOwnerDrawVariable) {
                ListItem* it = d->model.Item(static_cast<int32_t>(wp));
                if (!it) return kListError;
                it->height = h;
            } else {
                d->itemHeight = h;
            }
            Redraw(w, *d);
            return 0;
        }
        case kListGetItemHeight: return HeightOf(w, *d, static_cast<int32_t>(wp));
        case kListSetTabStops: {
            d->tabStops.clear();
            const int32_t* stops = reinterpret_cast<const int32_t*>(lp);
            for (size_t i = 0; stops && i < wp && i < 256; ++i) d->tabStops.push_back(stops[i]);
            InvalidateWindowRect(w, nullptr, false);
            return 1;
        }
        case kListGetCaretIndex: return d->model.Caret();
        case kListSetCaretIndex:
            if (!d->model.Item(static_cast<int32_t>(wp))) return kListError;
            d->model.SetCaret(static_cast<int32_t>(wp));
            EnsureCaretVisible(w, *d);
            InvalidateWindowRect(w, nullptr, false);
            return 0;
        case kListGetAnchorIndex: return d->model.Anchor();
        case kListSetAnchorIndex: d->model.SetAnchor(static_cast<int32_t>(wp)); return 0;
        case kListItemFromPoint: {
            bool outside;
            int i = IndexAt(w, *d, MousePoint(lp), &outside);
            return MakeLong(static_cast<uint32_t>(std::max(i, 0)), outside ? 1 : 0);
        }
        case kListSetHorizontalExtent: d->horizontalExtent = static_cast<int>(wp); return 0;
        case kListSetColumnWidth:
            d->columnWidth = std::max(1, static_cast<int>(wp));
            Redraw(w, *d);
            return 0;
        case kListGetHorizontalExtent: return d->horizontalExtent;
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}

}  // namespace sys::controls

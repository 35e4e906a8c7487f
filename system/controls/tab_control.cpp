// Tab controls: a row of tabs over a page area; the parent is asked before
// the tab changes and told after.
#include <algorithm>
#include <cstring>

#include "system/controls/control_classes.h"
#include "system/controls/control_support.h"
#include "system/controls/range_models.h"

namespace sys::controls {

namespace {

struct TabData {
    TabState tabs;
    DrawObject font = 0;
    ImageListHandle images = 0;
    bool focus = false;
};

ControlTable<TabData>& Table() {
    static ControlTable<TabData> t;
    return t;
}

int TabHeight(WindowHandle w, const TabData& d) {
    DeviceContext dc = static_cast<DeviceContext>(GetWindowDeviceContext(w));
    int h = 13;
    if (dc) {
        DrawObject old = SelectDrawingObject(dc, d.font ? d.font : DefaultInterfaceFont());
        h = LineHeight(dc);
        SelectDrawingObject(dc, old);
        ReleaseWindowDeviceContext(w, dc);
    }
    return h + 7;
}

std::vector<Rect> TabRects(WindowHandle w, const TabData& d) {
    std::vector<Rect> out;
    DeviceContext dc = static_cast<DeviceContext>(GetWindowDeviceContext(w));
    DrawObject old = dc ? SelectDrawingObject(dc, d.font ? d.font : DefaultInterfaceFont()) : 0;
    int x = 2, h = TabHeight(w, d);
    for (const TabItem& it : d.tabs.items) {
        Rect measure{0, 0, 1000, 100};
        if (dc) DrawLabel(dc, it.text, measure, kLabelSingleLine | kLabelCalcRect);
        int width = measure.Width() + 12;
        int32_t iw = 0, ih = 0;
        if (it.image >= 0 && GetImageSize(d.images, &iw, &ih)) width += iw + 4;
        out.push_back(Rect{x, 2, x + width, 2 + h});
        x += width;
    }
    if (dc) {
        SelectDrawingObject(dc, old);
        ReleaseWindowDeviceContext(w, dc);
    }
    return out;
}

Rect PageRect(WindowHandle w, const TabData& d) {
    Rect r = GetClientRect(w);
    return Rect{r.left, r.top + TabHeight(w, d) + 2, r.right, r.bottom};
}

LResult NotifyParent(WindowHandle w, int32_t code) {
    NotifyHeader h{w, GetWindowId(w), code};
    return SendWindowMessage(GetParentWindow(w), kMessageNotify, GetWindowId(w), reinterpret_cast<LParam>(&h));
}

// The user's change of tab: asks first, tells after.
void ChangeTo(WindowHandle w, TabData& d, int index) {
    if (index < 0 || index >= static_cast<int>(d.tabs.items.size()) || index == d.tabs.current) return;
    if (NotifyParent(w, kTabSelChanging)) return;  // refused
    d.tabs.Select(index);
    InvalidateWindowRect(w, nullptr, false);
    NotifyParent(w, kTabSelChange);
}

void Paint(WindowHandle w, TabData& d) {
    PaintScope ps(w, d.font);
    DeviceContext dc = ps.dc();
    if (!dc) return;
    Rect rc = GetClientRect(w);
    FillWithBrush(dc, rc, ParentColorBrush(w, dc, kMessageControlColorDialog));
    FillSolid(dc, rc, SystemColor(kColorButtonFace));
    Rect page = PageRect(w, d);
    DrawEdge3d(dc, Rect{page.left, page.top - 2, page.right, page.bottom}, false, true);
    std::vector<Rect> rects = TabRects(w, d);
    for (size_t i = 0; i < rects.size(); ++i) {
        bool current = static_cast<int>(i) == d.tabs.current;
        Rect r = rects[i];
        if (current) r = Rect{r.left - 2, r.top - 2, r.right + 2, r.bottom + 1};
        ColorRef light = SystemColor(kColorButtonHighlight), shadow = SystemColor(kColorButtonShadow),
                 dark = SystemColor(kColor3dDarkShadow);
        FillSolid(dc, Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom + (current ? 1 : 0)}, SystemColor(kColorButtonFace));
        FillSolid(dc, Rect{r.left, r.top + 2, r.left + 1, r.bottom}, light);
        FillSolid(dc, Rect{r.left + 2, r.top, r.right - 2, r.top + 1}, light);
        SetPixelColor(dc, r.left + 1, r.top + 1, light);
        FillSolid(dc, Rect{r.right - 2, r.top + 1, r.right - 1, r.bottom}, shadow);
        FillSolid(dc, Rect{r.right - 1, r.top + 2, r.right, r.bottom}, dark);
        Rect tr{r.left + 6, r.top + 2, r.right - 4, r.bottom};
        const TabItem& it = d.tabs.items[i];
        int32_t iw = 0, ih = 0;
        if (it.image >= 0 && GetImageSize(d.images, &iw, &ih)) {
            DrawImageListImage(d.images, it.image, dc, tr.left, tr.top + (tr.Height() - ih) / 2, kImageDrawTransparent);
            tr.left += iw + 4;
        }
        SetTextColor(dc, SystemColor(kColorButtonText));
        DrawLabel(dc, it.text, tr, kLabelSingleLine | kLabelVCenter | (IsWindowEnabled(w) ? 0 : kLabelDisabled));
        if (current && d.focus) DrawFocusRectangle(dc, Rect{r.left + 3, r.top + 3, r.right - 3, r.bottom - 1});
    }
}

void CopyOut(const TabItem& it, TabItemRecord* rec) {
    if (rec->mask & kTabItemText && rec->text && rec->textMax > 0) {
        size_t n = std::min<size_t>(it.text.size(), static_cast<size_t>(rec->textMax - 1));
        std::memcpy(rec->text, it.text.data(), n);
        rec->text[n] = 0;
    }
    if (rec->mask & kTabItemImage) rec->image = it.image;
    if (rec->mask & kTabItemParam) rec->param = it.param;
}

void CopyIn(TabItem& it, const TabItemRecord* rec) {
    if ((rec->mask & kTabItemText) && rec->text) it.text = rec->text;
    if (rec->mask & kTabItemImage) it.image = rec->image;
    if (rec->mask & kTabItemParam) it.param = rec->param;
}

}  // namespace

LResult TabControlProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    TabData* d = Table().Find(w);
    if (m == kMessageNcCreate) {
        Table().Make(w);
        return DefaultWindowProcedure(w, m, wp, lp);
    }
    if (!d) return DefaultWindowProcedure(w, m, wp, lp);
    switch (m) {
        case kMessageNcDestroy: Table().Drop(w); return DefaultWindowProcedure(w, m, wp, lp);
        case kMessagePaint: Paint(w, *d); return 0;
        case kMessageEraseBackground: return 1;
        case kMessageSetFont:
            d->font = static_cast<DrawObject>(wp);
            if (lp) InvalidateWindowRect(w, nullptr, false);
            return 0;
        case kMessageGetFont: return d->font;
        case kMessageGetDialogCode: return kDialogCodeWantArrows;
        case kMessageSetFocus:
        case kMessageKillFocus:
            d->focus = m == kMessageSetFocus;
            InvalidateWindowRect(w, nullptr, false);
            NotifyParent(w, d->focus ? kNotifySetFocus : kNotifyKillFocus);
            return 0;
        case kMessageLeftButtonDown: {
            Point p = MousePoint(lp);
            std::vector<Rect> rects = TabRects(w, *d);
            for (size_t i = 0; i < rects.size(); ++i)
                if (rects[i].Contains(p)) {
                    if (GetWindowStyle(w) & kStyleTabStop) SetFocusWindow(w);
                    NotifyParent(w, kNotifyClick);
                    ChangeTo(w, *d, static_cast<int>(i));
                    return 0;
                }
            return 0;
        }
        case kMessageRightButtonUp: NotifyParent(w, kNotifyRightClick); return 0;
        case kMessageKeyDown: {
            NotifyHeader h{w, GetWindowId(w), kTabKeyDown};
            SendWindowMessage(GetParentWindow(w), kMessageNotify, GetWindowId(w), reinterpret_cast<LParam>(&h));
            int target = d->tabs.KeyTarget(static_cast<int>(wp));
            if (target >= 0) ChangeTo(w, *d, target);
            return 0;
        }
        case kTabGetItemCount: return static_cast<LResult>(d->tabs.items.size());
        case kTabInsertItem: {
            const TabItemRecord* rec = reinterpret_cast<const TabItemRecord*>(lp);
            if (!rec) return -1;
            TabItem it;
            CopyIn(it, rec);
            int32_t at = d->tabs.Insert(static_cast<int32_t>(wp), std::move(it));
            InvalidateWindowRect(w, nullptr, false);
            return at;
        }
        case kTabDeleteItem: {
            bool ok = d->tabs.Delete(static_cast<int32_t>(wp));
            InvalidateWindowRect(w, nullptr, false);
            return ok;
        }
        case kTabDeleteAllItems: d->tabs.Clear(); InvalidateWindowRect(w, nullptr, false); return 1;
        case kTabGetItem: {
            int32_t i = static_cast<int32_t>(wp);
            if (i < 0 || i >= static_cast<int32_t>(d->tabs.items.size()) || !lp) return 0;
            CopyOut(d->tabs.items[static_cast<size_t>(i)], reinterpret_cast<TabItemRecord*>(lp));
            return 1;
        }
        case kTabSetItem: {
            int32_t i = static_cast<int32_t>(wp);
            if (i < 0 || i >= static_cast<int32_t>(d->tabs.items.size()) || !lp) return 0;
            CopyIn(d->tabs.items[static_cast<size_t>(i)], reinterpret_cast<const TabItemRecord*>(lp));
            InvalidateWindowRect(w, nullptr, false);
            return 1;
        }
        case kTabGetCurSel: return d->tabs.current;
        case kTabSetCurSel: {
            int32_t old = d->tabs.current;
            if (d->tabs.Select(static_cast<int32_t>(wp)) == -1 && (static_cast<int32_t>(wp) < -1 || static_cast<int32_t>(wp) >= static_cast<int32_t>(d->tabs.items.size())))
                return -1;
            InvalidateWindowRect(w, nullptr, false);
            return old;
        }
        case kTabGetCurFocus: return d->tabs.focus;
        case kTabSetCurFocus: ChangeTo(w, *d, static_cast<int32_t>(wp)); return 0;
        case kTabGetItemRect: {
            std::vector<Rect> rects = TabRects(w, *d);
            if (wp >= rects.size() || !lp) return 0;
            *reinterpret_cast<Rect*>(lp) = rects[wp];
            return 1;
        }
        case kTabHitTest: {
            TabHitTestRecord* rec = reinterpret_cast<TabHitTestRecord*>(lp);
            if (!rec) return -1;
            std::vector<Rect> rects = TabRects(w, *d);
            for (size_t i = 0; i < rects.size(); ++i)
                if (rects[i].Contains(rec->point)) {
                    rec->flags = 4;
                    return static_cast<LResult>(i);
                }
            rec->flags = 1;
            return -1;
        }
        case kTabAdjustRect: {
            // wp false: the window rectangle becomes the page area; true: the reverse.
            Rect* r = reinterpret_cast<Rect*>(lp);
            if (!r) return 0;
            int top = TabHeight(w, *d) + 2;
            if (wp) *r = Rect{r->left - 4, r->top - top - 2, r->right + 4, r->bottom + 4};
            else *r = Rect{r->left + 4, r->top + top + 2, r->right - 4, r->bottom - 4};
            return 0;
        }
        case kTabSetImageList: {
            ImageListHandle old = d->images;
            d->images = static_cast<ImageListHandle>(lp);
            InvalidateWindowRect(w, nullptr, false);
            return old;
        }
        case kTabGetImageList: return d->images;
        case kTabGetRowCount: return 1;
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}

}  // namespace sys::controls

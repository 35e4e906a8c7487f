// Statics: text (left, centred, right, simple, without word wrap), icons,
// bitmaps, filled rectangles, frames and etched lines, and owner-drawn ones.
#include "system/controls/control_classes.h"
#include "system/controls/control_support.h"

namespace sys::controls {

namespace {

struct StaticData {
    DrawObject font = 0;
    uint32_t image = 0;  // icon or bitmap
};

ControlTable<StaticData>& Table() {
    static ControlTable<StaticData> t;
    return t;
}

void Paint(WindowHandle w, StaticData& d) {
    PaintScope ps(w, d.font);
    DeviceContext dc = ps.dc();
    if (!dc) return;
    Rect rc = GetClientRect(w);
    uint32_t style = GetWindowStyle(w);
    uint32_t type = style & kStaticTypeMask;
    bool enabled = IsWindowEnabled(w);
    switch (type) {
        case kStaticOwnerDraw: {
            DrawItemRecord r;
            r.controlType = kOwnerDrawStatic;
            r.controlId = GetWindowId(w);
            r.itemAction = kOwnerDrawActionDrawEntire;
            r.itemState = enabled ? 0 : kOwnerDrawStateDisabled;
            r.item = w;
            r.dc = dc;
            r.rect = rc;
            SendWindowMessage(GetParentWindow(w), kMessageDrawItem, GetWindowId(w), reinterpret_cast<LParam>(&r));
            return;
        }
        case kStaticBlackRect: FillSolid(dc, rc, SystemColor(kColorWindowFrame)); return;
        case kStaticGrayRect: FillSolid(dc, rc, SystemColor(kColorButtonShadow)); return;
        case kStaticWhiteRect: FillSolid(dc, rc, SystemColor(kColorButtonHighlight)); return;
        case kStaticBlackFrame:
        case kStaticGrayFrame:
        case kStaticWhiteFrame: {
            ColorRef c = SystemColor(type == kStaticBlackFrame ? kColorWindowFrame
                                     : type == kStaticGrayFrame ? kColorButtonShadow : kColorButtonHighlight);
            DrawObject b = NewSolidBrush(c);
            FrameRectWithBrush(dc, DrawRect{rc.left, rc.top, rc.right, rc.bottom}, b);
            DeleteDrawingObject(b);
            return;
        }
        case kStaticEtchedHorz:
            FillSolid(dc, Rect{rc.left, rc.top, rc.right, rc.top + 1}, SystemColor(kColorButtonShadow));
            FillSolid(dc, Rect{rc.left, rc.top + 1, rc.right, rc.top + 2}, SystemColor(kColorButtonHighlight));
            return;
        case kStaticEtchedVert:
            FillSolid(dc, Rect{rc.left, rc.top, rc.left + 1, rc.bottom}, SystemColor(kColorButtonShadow));
            FillSolid(dc, Rect{rc.left + 1, rc.top, rc.left + 2, rc.bottom}, SystemColor(kColorButtonHighlight));
            return;
        case kStaticEtchedFrame:
            DrawEdge3d(dc, Rect{rc.left + 1, rc.top + 1, rc.right, rc.bottom}, false, false);
            DrawEdge3d(dc, Rect{rc.left, rc.top, rc.right - 1, rc.bottom - 1}, true, false);
            return;
        default: break;
    }
    DrawObject brush = ParentColorBrush(w, dc, kMessageControlColorStatic);
    FillWithBrush(dc, rc, brush);
    if (type == kStaticIcon && d.image) {
        int32_t iw = 32, ih = 32;
        GetIconSize(d.image, &iw, &ih);
        int x = (style & kStaticCenterImage) ? (rc.Width() - iw) / 2 : 0;
        int y = (style & kStaticCenterImage) ? (rc.Height() - ih) / 2 : 0;
        DrawIconHandle(dc, d.image, x, y);
    } else if (type == kStaticBitmap && d.image && GetDrawingObjectKind(d.image) == kObjectBitmap) {
        BitmapInfo bi;
        GetBitmapInfo(d.image, &bi);
        DeviceContext mem = NewMemoryContext(dc);
        DrawObject old = SelectDrawingObject(mem, d.image);
        int x = (style & kStaticCenterImage) ? (rc.Width() - bi.width) / 2 : 0;
        int y = (style & kStaticCenterImage) ? (rc.Height() - bi.height) / 2 : 0;
        TransferBlock(dc, x, y, bi.width, bi.height, mem, 0, 0, kRopSourceCopy);
        SelectDrawingObject(mem, old);
        DeleteContext(mem);
    } else if (type <= kStaticRight || type == kStaticSimple || type == kStaticLeftNoWordWrap) {
        uint32_t f = type == kStaticCenter ? kLabelCenter : type == kStaticRight ? kLabelRight : kLabelLeft;
        if (type != kStaticSimple && type != kStaticLeftNoWordWrap) f |= kLabelWordBreak;
        if (style & kStaticNoPrefix) f |= kLabelNoPrefix;
        if (style & kStaticCenterImage) f |= kLabelVCenter | kLabelSingleLine;
        if (style & kStaticEndEllipsis) f |= kLabelEndEllipsis | kLabelSingleLine;
        if (!enabled) f |= kLabelDisabled;
        DrawLabel(dc, GetWindowText(w), rc, f);
    }
    if (style & kStaticSunken) DrawEdge3d(dc, rc, true, false);
}

}  // namespace

LResult StaticProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    StaticData* d = Table().Find(w);
    if (m == kMessageNcCreate) {
        d = Table().Make(w);
        return DefaultWindowProcedure(w, m, wp, lp);
    }
    if (!d) return DefaultWindowProcedure(w, m, wp, lp);
    uint32_t type = GetWindowStyle(w) & kStaticTypeMask;
    switch (m) {
        case kMessageNcDestroy: Table().Drop(w); return DefaultWindowProcedure(w, m, wp, lp);
        case kMessageCreate: {
            // An icon static made from a template names its icon by resource
            // ordinal; the dialog manager hands the loaded icon over with the
            // set-image message afterwards.
            return 0;
        }
        case kMessagePaint: Paint(w, *d); return 0;
        case kMessageEraseBackground: return 1;
        case kMessageSetFont:
            d->font = static_cast<DrawObject>(wp);
            if (lp) InvalidateWindowRect(w, nullptr, false);
            return 0;
        case kMessageGetFont: return d->font;
        case kMessageEnable: InvalidateWindowRect(w, nullptr, false); return 0;
        case kMessageSetText: {
            LResult r = DefaultWindowProcedure(w, m, wp, lp);
            InvalidateWindowRect(w, nullptr, false);
            return r;
        }
        case kMessageNcHitTest:
            // Statics let clicks through unless they notify.
            return (GetWindowStyle(w) & kStaticNotify) ? kHitClient : kHitTransparent;
        case kMessageGetDialogCode: return kDialogCodeStatic;
        case kMessageLeftButtonDown:
            if (GetWindowStyle(w) & kStaticNotify) NotifyParentCommand(w, kStaticClicked);
            return 0;
        case kMessageLeftButtonDoubleClick:
            if (GetWindowStyle(w) & kStaticNotify) NotifyParentCommand(w, kStaticDoubleClicked);
            return 0;
        case kStaticSetIcon:
        case kStaticSetImage: {
            uint32_t old = d->image;
            d->image = static_cast<uint32_t>(m == kStaticSetIcon ? wp : lp);
            if (type == kStaticIcon && d->image && !(GetWindowStyle(w) & kStaticCenterImage)) {
                int32_t iw, ih;
                if (GetIconSize(d->image, &iw, &ih))
                    SetWindowPosition(w, 0, 0, 0, iw, ih, kPosNoMove | kPosNoZOrder | kPosNoActivate);
            }
            InvalidateWindowRect(w, nullptr, false);
            return old;
        }
        case kStaticGetIcon:
        case kStaticGetImage: return d->image;
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}

}  // namespace sys::controls

// Buttons: push and default push buttons, check boxes of two and three
// states, radio buttons, group boxes and owner-drawn buttons.
#include "system/controls/control_classes.h"
#include "system/controls/control_support.h"

namespace sys::controls {

namespace {

struct ButtonData {
    uint32_t check = kCheckUnchecked;
    bool pushed = false;    // shown pressed (mouse or Space held)
    bool held = false;      // kept pressed by its owner until it lets go
    bool tracking = false;  // the mouse went down on it
    bool spaceDown = false;
    bool focus = false;
    DrawObject font = 0;
    uint32_t image = 0;  // bitmap or icon handle
    uint32_t imageType = kImageBitmap;
};

ControlTable<ButtonData>& Table() {
    static ControlTable<ButtonData> t;
    return t;
}

uint32_t TypeOf(WindowHandle w) { return GetWindowStyle(w) & kButtonTypeMask; }

bool IsCheckType(uint32_t t) {
    return t == kButtonCheckBox || t == kButtonAutoCheckBox || t == kButton3State || t == kButtonAuto3State;
}
bool IsRadioType(uint32_t t) { return t == kButtonRadio || t == kButtonAutoRadio; }
bool IsPushType(uint32_t t) { return t == kButtonPush || t == kButtonDefaultPush || t == kButtonOwnerDraw; }

void Redraw(WindowHandle w) { InvalidateWindowRect(w, nullptr, false); }

void DrawCheckGlyph(DeviceContext dc, const Rect& box, uint32_t check, bool pushed, bool enabled) {
    FillSolid(dc, box, SystemColor((pushed || !enabled) ? kColorButtonFace : kColorWindow));
    DrawEdge3d(dc, box, true, true);
    if (check == kCheckUnchecked) return;
    ColorRef ink = SystemColor(check == kCheckIndeterminate || !enabled ? kColorButtonShadow : kColorWindowText);
    // A tick of three lines.
    int x = box.left + 3, y = box.top + 5;
    for (int i = 0; i < 3; ++i) {
        DrawLine(dc, x, y + i, x + 2, y + 2 + i, ink);
        DrawLine(dc, x + 2, y + 2 + i, x + 7, y - 3 + i, ink);
    }
}

void DrawRadioGlyph(DeviceContext dc, const Rect& box, bool checked, bool pushed, bool enabled) {
    auto ellipse = [&](const Rect& r, ColorRef fill, ColorRef edge) {
        DrawObject brush = NewSolidBrush(fill);
        DrawObject pen = NewPen(kPenSolid, 1, edge);
        DrawObject ob = SelectDrawingObject(dc, brush), op = SelectDrawingObject(dc, pen);
        DrawEllipse(dc, r.left, r.top, r.right, r.bottom);
        SelectDrawingObject(dc, ob);
        SelectDrawingObject(dc, op);
        DeleteDrawingObject(brush);
        DeleteDrawingObject(pen);
    };
    ellipse(box, SystemColor(kColorButtonHighlight), SystemColor(kColorButtonHighlight));
    ellipse(Rect{box.left, box.top, box.right - 1, box.bottom - 1}, SystemColor(kColorButtonShadow),
            SystemColor(kColorButtonShadow));
    ellipse(Rect{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1},
            SystemColor((pushed || !enabled) ? kColorButtonFace : kColorWindow), SystemColor(kColor3dDarkShadow));
    if (checked) {
        int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        ColorRef ink = SystemColor(enabled ? kColorWindowText : kColorButtonShadow);
        ellipse(Rect{cx - 2, cy - 2, cx + 2, cy + 2}, ink, ink);
    }
}

void DrawImage(DeviceContext dc, const ButtonData& d, const Rect& r) {
    if (!d.image) return;
    if (d.imageType == kImageBitmap && GetDrawingObjectKind(d.image) == kObjectBitmap) {
        BitmapInfo bi;
        GetBitmapInfo(d.image, &bi);
        DeviceContext mem = NewMemoryContext(dc);
        DrawObject old = SelectDrawingObject(mem, d.image);
        TransferBlock(dc, r.left + (r.Width() - bi.width) / 2, r.top + (r.Height() - bi.height) / 2, bi.width,
                      bi.height, mem, 0, 0, kRopSourceCopy);
        SelectDrawingObject(mem, old);
        DeleteContext(mem);
    } else if (d.imageType == kImageIcon) {
        // Centred at its own size (an icon that cannot say is taken as 32 x 32).
        int32_t width = 32, height = 32;
        if (!GetIconSize(d.image, &width, &height)) width = height = 32;
        DrawIconHandle(dc, d.image, r.left + (r.Width() - width) / 2, r.top + (r.Height() - height) / 2);
    }
}

void Paint(WindowHandle w, ButtonData& d) {
    PaintScope ps(w, d.font);
    DeviceContext dc = ps.dc();
    if (!dc) return;
    Rect rc = GetClientRect(w);
    uint32_t style = GetWindowStyle(w);
    uint32_t type = style & kButtonTypeMask;
    bool enabled = IsWindowEnabled(w);
    std::string text = GetWindowText(w);
    if (type == kButtonOwnerDraw) {
        DrawItemRecord r;
        r.controlType = kOwnerDrawButton;
        r.controlId = GetWindowId(w);
        r.itemAction = kOwnerDrawActionDrawEntire;
        r.itemState = (d.pushed || d.held ? kOwnerDrawStateSelected : 0) | (d.focus ? kOwnerDrawStateFocus : 0) |
                      (enabled ? 0 : kOwnerDrawStateDisabled);
        r.item = w;
        r.dc = dc;
        r.rect = rc;
        SendWindowMessage(GetParentWindow(w), kMessageDrawItem, GetWindowId(w), reinterpret_cast<LParam>(&r));
        return;
    }
    if (IsPushType(type) || (style & kButtonPushLike)) {
        ParentColorBrush(w, dc, kMessageControlColorButton);
        bool pressed = d.pushed || d.held || ((style & kButtonPushLike) && d.check == kCheckChecked);
        bool isDefault = type == kButtonDefaultPush;
        DrawButtonFace(dc, rc, pressed, isDefault, SystemColor(kColorButtonFace));
        Rect inner{rc.left + 4, rc.top + 3, rc.right - 4, rc.bottom - 3};
        if (pressed) inner = OffsetRect(inner, 1, 1);
        if ((style & (kButtonBitmap | kButtonIcon)) && d.image) {
            DrawImage(dc, d, inner);
        } else {
            SetTextColor(dc, SystemColor(kColorButtonText));
            uint32_t f = kLabelCenter | kLabelVCenter | kLabelSingleLine | (enabled ? 0 : kLabelDisabled);
            if (style & kButtonMultiLine) f = (f & ~kLabelSingleLine) | kLabelWordBreak;
            DrawLabel(dc, text, inner, f);
        }
        if (d.focus) DrawFocusRectangle(dc, Rect{rc.left + 4, rc.top + 4, rc.right - 4, rc.bottom - 4});
        return;
    }
    DrawObject brush = ParentColorBrush(w, dc, kMessageControlColorStatic);
    if (type == kButtonGroupBox) {
        // A group box stands above the fields it frames in the dialog's
        // order: it paints around them, never over them.
        for (WindowHandle sibling : GetChildWindows(GetParentWindow(w))) {
            if (sibling == w || !IsWindowVisible(sibling)) continue;
            const Rect s = GetWindowRect(sibling);
            const Point a = ScreenToClient(w, {s.left, s.top});
            ExcludeClipRect(dc, a.x, a.y, a.x + s.Width(), a.y + s.Height());
        }
    }
    FillWithBrush(dc, rc, brush);
    if (type == kButtonGroupBox) {
        int lh = LineHeight(dc);
        Rect frame{rc.left, rc.top + lh / 2, rc.right, rc.bottom};
        // An etched frame: shadow ring, then highlight ring one pixel in.
        DrawEdge3d(dc, Rect{frame.left + 1, frame.top + 1, frame.right, frame.bottom}, false, false);
        DrawEdge3d(dc, Rect{frame.left, frame.top, frame.right - 1, frame.bottom - 1}, true, false);
        if (!text.empty()) {
            Rect tr{rc.left + 8, rc.top, rc.right - 8, rc.top + lh};
            Rect measure = tr;
            DrawLabel(dc, text, measure, kLabelSingleLine | kLabelCalcRect);
            FillWithBrush(dc, Rect{tr.left - 2, tr.top, std::min(tr.right, measure.right + 2), tr.bottom}, brush);
            SetTextColor(dc, SystemColor(kColorButtonText));
            DrawLabel(dc, text, tr, kLabelSingleLine | (enabled ? 0 : kLabelDisabled));
        }
        return;
    }
    // Check boxes and radio buttons: the glyph, then the text beside it.
    int size = 13;
    bool leftText = style & kButtonLeftText;
    int gy = rc.top + (rc.Height() - size) / 2;
    Rect glyph = leftText ? Rect{rc.right - size, gy, rc.right, gy + size} : Rect{rc.left, gy, rc.left + size, gy + size};
    if (IsRadioType(type)) DrawRadioGlyph(dc, Rect{glyph.left, glyph.top, glyph.right - 1, glyph.bottom - 1}, d.check == kCheckChecked, d.pushed, enabled);
    else DrawCheckGlyph(dc, glyph, d.check, d.pushed, enabled);
    Rect tr = leftText ? Rect{rc.left, rc.top, rc.right - size - 4, rc.bottom}
                       : Rect{rc.left + size + 4, rc.top, rc.right, rc.bottom};
    uint32_t f = kLabelVCenter | kLabelSingleLine | (enabled ? 0 : kLabelDisabled);
    if (style & kButtonMultiLine) f = (f & ~kLabelSingleLine) | kLabelWordBreak;
    if ((style & kButtonCenter) == kButtonRight || (leftText && (style & kButtonCenter) != kButtonLeft)) f |= kLabelRight;
    SetTextColor(dc, GetTextColor(dc));
    Rect measure = tr;
    DrawLabel(dc, text, measure, f | kLabelCalcRect);
    DrawLabel(dc, text, tr, f);
    if (d.focus && !text.empty()) {
        int h = measure.Height();
        int top = tr.top + (tr.Height() - h) / 2;
        int left = (f & kLabelRight) ? tr.right - measure.Width() : tr.left;
        DrawFocusRectangle(dc, Rect{left - 1, top, left + measure.Width() + 1, top + h + 1});
    }
}

// The radio buttons of the group that holds w, in dialog order.
std::vector<WindowHandle> RadioGroupOf(WindowHandle w) {
    WindowHandle parent = GetParentWindow(w);
    std::vector<WindowHandle> kids = GetChildWindows(parent);
    size_t at = 0;
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i] == w) at = i;
    size_t start = at;
    while (start > 0 && !(GetWindowStyle(kids[start]) & kStyleGroup)) --start;
    std::vector<WindowHandle> group;
    for (size_t i = start; i < kids.size(); ++i) {
        if (i > start && (GetWindowStyle(kids[i]) & kStyleGroup)) break;
        if (GetWindowClassName(kids[i]) == GetWindowClassName(w) && IsRadioType(TypeOf(kids[i]))) group.push_back(kids[i]);
    }
    return group;
}

void SetCheck(WindowHandle w, ButtonData& d, uint32_t check) {
    uint32_t type = TypeOf(w);
    if (check == kCheckIndeterminate && type != kButton3State && type != kButtonAuto3State) check = kCheckChecked;
    if (check > kCheckIndeterminate) check = kCheckChecked;
    if (d.check != check) {
        d.check = check;
        Redraw(w);
    }
    // A checked radio button takes its tab stop; the rest of its group lose theirs.
    if (type == kButtonAutoRadio && check == kCheckChecked) {
        SetWindowLongValue(w, kLongStyle, GetWindowStyle(w) | kStyleTabStop);
    }
}

void Clicked(WindowHandle w, ButtonData& d) {
    uint32_t type = TypeOf(w);
    switch (type) {
        case kButtonAutoCheckBox: SetCheck(w, d, d.check == kCheckChecked ? kCheckUnchecked : kCheckChecked); break;
        case kButtonAuto3State: SetCheck(w, d, (d.check + 1) % 3); break;
        case kButtonAutoRadio:
            for (WindowHandle o : RadioGroupOf(w)) {
                if (o == w) continue;
                SendWindowMessage(o, kButtonSetCheck, kCheckUnchecked, 0);
                SetWindowLongValue(o, kLongStyle, GetWindowStyle(o) & ~kStyleTabStop);
            }
            SetCheck(w, d, kCheckChecked);
            break;
        default: break;
    }
    NotifyParentCommand(w, kButtonClicked);
}

void SetPushed(WindowHandle w, ButtonData& d, bool pushed) {
    if (d.pushed == pushed) return;
    d.pushed = pushed;
    Redraw(w);
    UpdateWindow(w);
}

}  // namespace

LResult ButtonProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    ButtonData* d = Table().Find(w);
    if (m == kMessageNcCreate) {
        d = Table().Make(w);
        d->font = 0;
        return DefaultWindowProcedure(w, m, wp, lp);
    }
    if (!d) return DefaultWindowProcedure(w, m, wp, lp);
    uint32_t type = TypeOf(w);
    switch (m) {
        case kMessageNcDestroy: Table().Drop(w); return DefaultWindowProcedure(w, m, wp, lp);
        case kMessagePaint: Paint(w, *d); return 0;
        case kMessageEraseBackground: return 1;
        case kMessageSetFont:
            d->font = static_cast<DrawObject>(wp);
            if (lp) Redraw(w);
            return 0;
        case kMessageGetFont: return d->font;
        case kMessageEnable: Redraw(w); return 0;
        case kMessageSetText: {
            LResult r = DefaultWindowProcedure(w, m, wp, lp);
            Redraw(w);
            return r;
        }
        case kMessageNcHitTest:
            // A group box frames other controls: the mouse goes through it to them.
            if (type == kButtonGroupBox) return kHitTransparent;
            return DefaultWindowProcedure(w, m, wp, lp);
        case kMessageGetDialogCode:
            if (type == kButtonGroupBox) return kDialogCodeStatic;
            if (IsRadioType(type)) return kDialogCodeButton | kDialogCodeRadioButton;
            if (type == kButtonDefaultPush) return kDialogCodeButton | kDialogCodeDefaultPushButton;
            if (type == kButtonPush || type == kButtonOwnerDraw) return kDialogCodeButton | kDialogCodeUndefaultPushButton;
            return kDialogCodeButton;
        case kMessageSetFocus:
            d->focus = true;
            Redraw(w);
            if (GetWindowStyle(w) & kButtonNotify) NotifyParentCommand(w, kButtonSetFocusNote);
            // A radio button reached by the arrow keys is checked (the dialog manager sends the click).
            return 0;
        case kMessageKillFocus:
            d->focus = false;
            if (d->tracking) {
                d->tracking = false;
                ReleaseCaptureWindow();
            }
            d->spaceDown = false;
            SetPushed(w, *d, false);
            Redraw(w);
            if (GetWindowStyle(w) & kButtonNotify) NotifyParentCommand(w, kButtonKillFocusNote);
            return 0;
        case kMessageLeftButtonDown:
        case kMessageLeftButtonDoubleClick:
            if (type == kButtonGroupBox) return 0;
            if (m == kMessageLeftButtonDoubleClick && (IsRadioType(type) || type == kButtonOwnerDraw))
                NotifyParentCommand(w, kButtonDoubleClicked);
            SetFocusWindow(w);
            SetCaptureWindow(w);
            d->tracking = true;
            SetPushed(w, *d, true);
            return 0;
        case kMessageMouseMove:
            if (d->tracking) SetPushed(w, *d, GetClientRect(w).Contains(MousePoint(lp)));
            return 0;
        case kMessageLeftButtonUp:
            if (d->tracking) {
                d->tracking = false;
                bool inside = GetClientRect(w).Contains(MousePoint(lp));
                ReleaseCaptureWindow();
                SetPushed(w, *d, false);
                if (inside) Clicked(w, *d);
            }
            return 0;
        case kMessageCaptureChanged:
            if (d->tracking) {
                d->tracking = false;
                SetPushed(w, *d, false);
            }
            return 0;
        case kMessageKeyDown:
            if (wp == kKeySpace && type != kButtonGroupBox) {
                if (!d->spaceDown) {
                    d->spaceDown = true;
                    SetPushed(w, *d, true);
                }
                return 0;
            }
            return DefaultWindowProcedure(w, m, wp, lp);
        case kMessageKeyUp:
            if (wp == kKeySpace && d->spaceDown) {
                d->spaceDown = false;
                SetPushed(w, *d, false);
                Clicked(w, *d);
                return 0;
            }
            return DefaultWindowProcedure(w, m, wp, lp);
        case kMessageChar:
            // Plus and minus set a check box (as with the keyboard interface of its family).
            if (type == kButtonAutoCheckBox || type == kButtonAuto3State) {
                if (wp == '+' || wp == '=') {
                    if (d->check != kCheckChecked) {
                        SetCheck(w, *d, kCheckChecked);
                        NotifyParentCommand(w, kButtonClicked);
                    }
                    return 0;
                }
                if (wp == '-') {
                    if (d->check != kCheckUnchecked) {
                        SetCheck(w, *d, kCheckUnchecked);
                        NotifyParentCommand(w, kButtonClicked);
                    }
                    return 0;
                }
            }
            return 0;
        case kButtonGetCheck: return d->check;
        case kButtonSetCheck:
            if (IsCheckType(type) || IsRadioType(type) || (GetWindowStyle(w) & kButtonPushLike)) SetCheck(w, *d, static_cast<uint32_t>(wp));
            return 0;
        case kButtonGetState:
            return d->check | (d->pushed || d->held ? kButtonStatePushed : 0) | (d->focus ? kButtonStateFocus : 0);
        case kButtonSetState:
            // The owner's pressed look outlasts the clicks and focus changes
            // that end a press of the mouse or the space bar; letting go also
            // ends a press in progress.
            if (wp == 0) SetPushed(w, *d, false);
            if (d->held != (wp != 0)) {
                d->held = wp != 0;
                Redraw(w);
                UpdateWindow(w);
            }
            return 0;
        case kButtonSetStyle: {
            uint32_t style = (GetWindowStyle(w) & ~0xFFFFu) | (static_cast<uint32_t>(wp) & 0xFFFF);
            SetWindowLongValue(w, kLongStyle, style);
            if (lp) Redraw(w);
            return 0;
        }
        case kButtonClick:
            if (!IsWindowEnabled(w)) return 0;
            Clicked(w, *d);
            return 0;
        case kButtonSetImage: {
            uint32_t old = d->image;
            d->imageType = static_cast<uint32_t>(wp);
            d->image = static_cast<uint32_t>(lp);
            Redraw(w);
            return old;
        }
        case kButtonGetImage: return wp == d->imageType ? d->image : 0;
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}

}  // namespace sys::controls

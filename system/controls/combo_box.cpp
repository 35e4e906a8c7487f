// Combo boxes: simple (an edit over a list), drop-down (an edit and a list
// that drops down) and drop-down list (a selection field and the list),
// owner-drawn or not, with the extended keyboard interface. The list is a
// list box of the class "ComboLBox"; the combo box forwards its messages.
#include <algorithm>
#include <cstring>

#include "system/controls/control_classes.h"
#include "system/controls/control_support.h"
#include "system/controls/dialog_template.h"

namespace sys::controls {

namespace {

struct ComboData {
    WindowHandle list = 0;
    WindowHandle edit = 0;
    DrawObject font = 0;
    bool dropped = false;
    bool extendedUi = false;
    bool focus = false;
    bool pressedButton = false;
    bool trackingDrop = false;  // the press that opened the list is still down
    int fieldHeight = 0;
    int droppedHeight = 100;
    int droppedWidth = 0;
    int selectionAtDrop = -1;
    int notified = -1;  // the selection the parent last heard of
};

ControlTable<ComboData>& Table() {
    static ControlTable<ComboData> t;
    return t;
}

uint32_t TypeOf(WindowHandle w) { return GetWindowStyle(w) & kComboTypeMask; }
int ButtonWidth() { return GetSystemMetric(kMetricVScrollWidth); }

int FontHeight(WindowHandle w, DrawObject font) {
    DeviceContext dc = static_cast<DeviceContext>(GetWindowDeviceContext(w));
    if (!dc) return 13;
    DrawObject old = SelectDrawingObject(dc, font ? font : DefaultInterfaceFont());
    int h = LineHeight(dc);
    SelectDrawingObject(dc, old);
    ReleaseWindowDeviceContext(w, dc);
    return h;
}

Rect FieldRect(WindowHandle w, const ComboData& d) {
    Rect r = GetClientRect(w);
    return Rect{r.left, r.top, r.right, r.top + d.fieldHeight};
}

Rect ButtonRect(WindowHandle w, const ComboData& d) {
    Rect f = FieldRect(w, d);
    return Rect{f.right - 2 - ButtonWidth(), f.top + 2, f.right - 2, f.bottom - 2};
}

int CurrentSelection(const ComboData& d) { return static_cast<int>(SendWindowMessage(d.list, kListGetCurSel)); }

std::string ItemText(const ComboData& d, int index) {
    LResult n = SendWindowMessage(d.list, kListGetTextLength, static_cast<WParam>(index));
    if (n < 0) return {};
    std::string s(static_cast<size_t>(n) + 8, '\0');
    SendWindowMessage(d.list, kListGetText, static_cast<WParam>(index), reinterpret_cast<LParam>(s.data()));
    s.resize(std::strlen(s.c_str()));
    return s;
}

void SetTitle(WindowHandle w, const std::string& text) {
    DefaultWindowProcedure(w, kMessageSetText, 0, reinterpret_cast<LParam>(text.c_str()));
}

// Shows the list's selection in the field (and the edit).
void UpdateField(WindowHandle w, ComboData& d) {
    int sel = CurrentSelection(d);
    std::string text = sel >= 0 ? ItemText(d, sel) : std::string();
    if (d.edit) {
        if (sel >= 0) {
            SetWindowText(d.edit, text);
            SendWindowMessage(d.edit, kEditSetSel, 0, -1);
        }
        SetTitle(w, GetWindowText(d.edit));
    } else {
        SetTitle(w, text);
    }
    InvalidateWindowRect(w, nullptr, false);
}

void Notify(WindowHandle w, uint32_t code) { NotifyParentCommand(w, code); }

void CloseList(WindowHandle w, ComboData& d, bool accept) {
    if (!d.dropped) return;
    d.dropped = false;
    d.trackingDrop = false;
    if (GetCaptureWindow() == w) ReleaseCaptureWindow();
    if (!accept && d.selectionAtDrop != CurrentSelection(d)) {
        SendWindowMessage(d.list, kListSetCurSel, static_cast<WParam>(d.selectionAtDrop));
        UpdateField(w, d);
    }
    if (TypeOf(w) != kComboSimple) ShowWindow(d.list, kShowHide);
    Notify(w, accept ? kComboSelEndOk : kComboSelEndCancel);
    Notify(w, kComboCloseUp);
    InvalidateWindowRect(w, nullptr, false);
}

void OpenList(WindowHandle w, ComboData& d) {
    if (d.dropped || TypeOf(w) == kComboSimple) return;
    Notify(w, kComboDropDownNote);
    d.dropped = true;
    d.selectionAtDrop = CurrentSelection(d);
    Rect wr = GetWindowRect(w);
    int count = static_cast<int>(SendWindowMessage(d.list, kListGetCount));
    int rowHeight = static_cast<int>(SendWindowMessage(d.list, kListGetItemHeight, 0));
    int height = std::min(d.droppedHeight, std::max(1, count) * std::max(1, rowHeight) + 4);
    height = std::max(height, rowHeight + 4);
    int width = std::max(wr.Width(), d.droppedWidth);
    Rect screen{0, 0, GetSystemMetric(kMetricScreenWidth), GetSystemMetric(kMetricScreenHeight)};
    int y = wr.bottom;
    if (y + height > screen.bottom && wr.top - height >= screen.top) y = wr.top - height;  // drops up near the bottom
    SetWindowPosition(d.list, kInsertTopmost, wr.left, y, width, height, kPosNoActivate | kPosShowWindow);
    int sel = CurrentSelection(d);
    if (sel >= 0) SendWindowMessage(d.list, kListSetTopIndex, static_cast<WParam>(std::max(0, sel - 2)));
    UpdateWindow(d.list);
    if (GetCaptureWindow() != w) SetCaptureWindow(w);
    InvalidateWindowRect(w, nullptr, false);
}

void SelectFromUser(WindowHandle w, ComboData& d, int index) {
    int count = static_cast<int>(SendWindowMessage(d.list, kListGetCount));
    if (count == 0) return;
    index = std::clamp(index, 0, count - 1);
    if (index == CurrentSelection(d)) return;
    SendWindowMessage(d.list, kListSetCurSel, static_cast<WParam>(index));
    UpdateField(w, d);
    d.notified = index;
    Notify(w, kComboSelChange);
}

void PaintArrowButton(DeviceContext dc, const Rect& r, bool pressed) {
    DrawButtonFace(dc, r, pressed, false, SystemColor(kColorButtonFace));
    int cx = (r.left + r.right) / 2 + (pressed ? 1 : 0), cy = (r.top + r.bottom) / 2 + (pressed ? 1 : 0);
    for (int i = 0; i < 4; ++i) FillSolid(dc, Rect{cx - 3 + i, cy - 1 + i, cx + 4 - i, cy + i}, SystemColor(kColorButtonText));
}

void Paint(WindowHandle w, ComboData& d) {
    PaintScope ps(w, d.font);
    DeviceContext dc = ps.dc();
    if (!dc) return;
    Rect field = FieldRect(w, d);
    bool enabled = IsWindowEnabled(w);
    DrawObject brush = ParentColorBrush(w, dc, kMessageControlColorEdit);
    ColorRef text = GetTextColor(dc);
    if (TypeOf(w) == kComboSimple) {
        FillWithBrush(dc, GetClientRect(w), SystemColorBrush(kColorButtonFace));
        FillWithBrush(dc, field, brush);
        DrawEdge3d(dc, field, true, true);
        return;
    }
    FillWithBrush(dc, field, brush);
    DrawEdge3d(dc, field, true, true);
    PaintArrowButton(dc, ButtonRect(w, d), d.pressedButton);
    if (TypeOf(w) != kComboDropDownList) return;
    Rect inner{field.left + 3, field.top + 3, ButtonRect(w, d).left - 1, field.bottom - 3};
    int sel = CurrentSelection(d);
    uint32_t style = GetWindowStyle(w);
    if (style & (kComboOwnerDrawFixed | kComboOwnerDrawVariable)) {
        DrawItemRecord rec;
        rec.controlType = kOwnerDrawComboBox;
        rec.controlId = GetWindowId(w);
        rec.itemId = static_cast<uint32_t>(sel);
        rec.itemAction = kOwnerDrawActionDrawEntire;
        rec.itemState = kOwnerDrawStateComboBoxEdit | (d.focus && !d.dropped ? kOwnerDrawStateSelected | kOwnerDrawStateFocus : 0) |
                        (enabled ? 0 : kOwnerDrawStateDisabled);
        rec.item = w;
        rec.dc = dc;
        rec.rect = inner;
        rec.itemData = sel >= 0 ? static_cast<uint64_t>(SendWindowMessage(d.list, kListGetItemData, static_cast<WParam>(sel))) : 0;
        SendWindowMessage(GetParentWindow(w), kMessageDrawItem, rec.controlId, reinterpret_cast<LParam>(&rec));
        return;
    }
    bool highlight = d.focus && !d.dropped;
    if (highlight) FillSolid(dc, inner, SystemColor(kColorHighlight));
    SetTextColor(dc, highlight ? SystemColor(kColorHighlightText) : enabled ? text : SystemColor(kColorGrayText));
    Rect tr{inner.left + 1, inner.top, inner.right, inner.bottom};
    if (sel >= 0) DrawLabel(dc, ItemText(d, sel), tr, kLabelVCenter | kLabelSingleLine | kLabelNoPrefix);
    if (highlight) DrawFocusRectangle(dc, inner);
}

void Layout(WindowHandle w, ComboData& d) {
    Rect r = GetClientRect(w);
    if (d.edit) {
        int right = TypeOf(w) == kComboSimple ? r.right - 3 : r.right - 3 - ButtonWidth() - 1;
        MoveWindow(d.edit, 3, 3, std::max(1, right - 3), std::max(1, d.fieldHeight - 6), true);
    }
    if (TypeOf(w) == kComboSimple) MoveWindow(d.list, 0, d.fieldHeight, r.Width(), std::max(0, r.Height() - d.fieldHeight), true);
}

LResult ForwardToList(ComboData& d, uint32_t m, WParam wp, LParam lp) { return SendWindowMessage(d.list, m, wp, lp); }

}  // namespace

LResult ComboListProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    // The drop-down list never takes the focus or the activation from its combo box.
    if (m == kMessageMouseActivate) return kMouseNoActivate;
    if (m == kMessageSetFocus) return 0;
    return ListBoxProcedure(w, m, wp, lp);
}

LResult ComboBoxProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    ComboData* d = Table().Find(w);
    if (m == kMessageNcCreate) {
        Table().Make(w);
        return DefaultWindowProcedure(w, m, wp, lp);
    }
    if (!d) return DefaultWindowProcedure(w, m, wp, lp);
    uint32_t type = TypeOf(w);
    uint32_t style = GetWindowStyle(w);
    switch (m) {
        case kMessageCreate: {
            const CreateParameters* cp = reinterpret_cast<const CreateParameters*>(lp);
            // The scroll-bar styles belong to the list, not to the field.
            if (style & (kStyleVScroll | kStyleHScroll))
                SetWindowLongValue(w, kLongStyle, style & ~(kStyleVScroll | kStyleHScroll));
            d->fieldHeight = FontHeight(w, 0) + 8;
            d->droppedHeight = std::max(d->fieldHeight, cp->height - d->fieldHeight);
            uint32_t listStyle = kListNotify | (style & kComboSort ? kListSort : 0) | kStyleVScroll | (style & kStyleHScroll) |
                                 (style & kComboOwnerDrawFixed ? kListOwnerDrawFixed : 0) |
                                 (style & kComboOwnerDrawVariable ? kListOwnerDrawVariable : 0) |
                                 (style & kComboHasStrings ? kListHasStrings : 0);
            if (type == kComboSimple) {
                d->list = CreateWindowWithClass(0, kComboListClass, "", listStyle | kStyleChild | kStyleVisible | kStyleBorder,
                                                0, d->fieldHeight, cp->width, std::max(0, cp->height - d->fieldHeight), w,
                                                GetWindowId(w), 0, reinterpret_cast<void*>(static_cast<uintptr_t>(w)));
                SetWindowProperty(d->list, kControlBorderProperty, 1);
            } else {
                d->list = CreateWindowWithClass(kExStyleToolWindow | kExStyleTopmost, kComboListClass, "",
                                                listStyle | kStylePopup | kStyleBorder, 0, 0, cp->width, d->droppedHeight,
                                                w, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(w)));
                SetWindowProperty(d->list, kControlBorderProperty, 1);
                SetWindowPosition(w, 0, 0, 0, cp->width, d->fieldHeight, kPosNoMove | kPosNoZOrder | kPosNoActivate);
            }
            if (type != kComboDropDownList) {
                uint32_t editStyle = kStyleChild | kStyleVisible | kEditAutoHScroll |
                                     (style & kComboUpperCase ? kEditUpperCase : 0) | (style & kComboLowerCase ? kEditLowerCase : 0);
                d->edit = CreateWindowWithClass(0, kEditClass, cp->name ? cp->name : "", editStyle, 3, 3, 10, 10, w,
                                                1001, 0, nullptr);
            }
            Layout(w, *d);
            return 0;
        }
        case kMessageDestroy:
            if (d->list && IsWindow(d->list) && !IsChildWindow(w, d->list)) DestroyWindow(d->list);
            return 0;
        case kMessageNcDestroy: Table().Drop(w); return DefaultWindowProcedure(w, m, wp, lp);
        case kMessageSize: Layout(w, *d); return 0;
        case kMessagePaint: Paint(w, *d); return 0;
        case kMessageEraseBackground: return 1;
        case kMessageSetFont:
            d->font = static_cast<DrawObject>(wp);
            if (d->edit) SendWindowMessage(d->edit, kMessageSetFont, wp, lp);
            SendWindowMessage(d->list, kMessageSetFont, wp, lp);
            d->fieldHeight = FontHeight(w, d->font) + 8;
            if (type != kComboSimple) {
                Rect r = GetClientRect(w);
                SetWindowPosition(w, 0, 0, 0, r.Width(), d->fieldHeight, kPosNoMove | kPosNoZOrder | kPosNoActivate);
            }
            Layout(w, *d);
            return 0;
        case kMessageGetFont: return d->font;
        case kMessageEnable:
            if (d->edit) EnableWindow(d->edit, wp != 0);
            InvalidateWindowRect(w, nullptr, false);
            return 0;
        case kMessageSetText:
            if (d->edit) {
                SetWindowText(d->edit, reinterpret_cast<const char*>(lp));
                SetTitle(w, GetWindowText(d->edit));
                return 1;
            } else {
                const char* s = reinterpret_cast<const char*>(lp);
                LResult i = SendWindowMessage(d->list, kListFindStringExact, static_cast<WParam>(-1), lp);
                if (i < 0 && s && *s) return kComboError;
                SendWindowMessage(d->list, kListSetCurSel, static_cast<WParam>(i));
                UpdateField(w, *d);
                return 1;
            }
        case kMessageGetDialogCode: {
            LResult code = kDialogCodeWantArrows | kDialogCodeWantChars;
            const QueuedMessage* msg = reinterpret_cast<const QueuedMessage*>(lp);
            // While the list is down, Return and Escape close it.
            if (d->dropped && msg && msg->message == kMessageKeyDown && (msg->wParam == kKeyReturn || msg->wParam == kKeyEscape))
                code |= kDialogCodeWantAllKeys;
            if (d->edit) code |= kDialogCodeHasSetSel;
            return code;
        }
        case kMessageSetFocus:
            d->focus = true;
            if (d->edit) {
                SetFocusWindow(d->edit);
                SendWindowMessage(d->edit, kEditSetSel, 0, -1);
            }
            InvalidateWindowRect(w, nullptr, false);
            Notify(w, kComboSetFocusNote);
            return 0;
        case kMessageKillFocus: {
            WindowHandle to = static_cast<WindowHandle>(wp);
            if (to == d->edit || to == w) return 0;
            CloseList(w, *d, false);
            d->focus = false;
            InvalidateWindowRect(w, nullptr, false);
            Notify(w, kComboKillFocusNote);
            return 0;
        }
        case kMessageCommand: {
            WindowHandle from = static_cast<WindowHandle>(lp);
            uint32_t code = HighWord(wp);
            if (from == d->edit) {
                if (code == kEditChange) {
                    SetTitle(w, GetWindowText(d->edit));
                    Notify(w, kComboEditChange);
                } else if (code == kEditUpdate) {
                    Notify(w, kComboEditUpdate);
                } else if (code == kEditKillFocusNote) {
                    if (static_cast<WindowHandle>(GetFocusWindow()) != w) {
                        CloseList(w, *d, false);
                        d->focus = false;
                        Notify(w, kComboKillFocusNote);
                    }
                } else if (code == kEditSetFocusNote && !d->focus) {
                    // The focus came to the field itself (a click into it):
                    // the parent hears of it as for the box.
                    d->focus = true;
                    InvalidateWindowRect(w, nullptr, false);
                    Notify(w, kComboSetFocusNote);
                }
                return 0;
            }
            if (from == d->list) {
                if (code == kListSelChange) {
                    UpdateField(w, *d);
                    d->notified = CurrentSelection(*d);
                    Notify(w, kComboSelChange);
                } else if (code == kListDoubleClick) {
                    Notify(w, kComboDoubleClick);
                } else if (code == kComboListEndTrack) {
                    CloseList(w, *d, true);
                }
            }
            return 0;
        }
        case kMessageLeftButtonDown:
        case kMessageLeftButtonDoubleClick: {
            Point p = MousePoint(lp);
            if (d->dropped) {
                // A press outside the list closes it without taking the choice.
                Point screen = ClientToScreen(w, p);
                if (GetWindowRect(d->list).Contains(screen)) {
                    Point lpnt = ScreenToClient(d->list, screen);
                    SendWindowMessage(d->list, kMessageLeftButtonDown, 0, PackPoint(lpnt.x, lpnt.y));
                    if (GetCaptureWindow() != w) SetCaptureWindow(w);
                    d->trackingDrop = true;
                    return 0;
                }
                CloseList(w, *d, false);
                return 0;
            }
            if (!IsChildWindow(w, GetFocusWindow()) && GetFocusWindow() != w) SetFocusWindow(w);
            if (type == kComboSimple) return 0;
            if (type == kComboDropDownList || ButtonRect(w, *d).Contains(p)) {
                d->pressedButton = ButtonRect(w, *d).Contains(p);
                OpenList(w, *d);
                d->trackingDrop = true;
            }
            return 0;
        }
        case kMessageMouseMove:
            if (d->dropped) {
                Point screen = ClientToScreen(w, MousePoint(lp));
                if (GetWindowRect(d->list).Contains(screen)) {
                    Point lpnt = ScreenToClient(d->list, screen);
                    LResult hit = SendWindowMessage(d->list, kListItemFromPoint, 0, PackPoint(lpnt.x, lpnt.y));
                    if (!HighWord(static_cast<uint64_t>(hit))) {
                        int index = LowWord(static_cast<uint64_t>(hit));
                        if (index != CurrentSelection(*d)) {
                            SendWindowMessage(d->list, kListSetCurSel, static_cast<WParam>(index));
                            UpdateWindow(d->list);
                        }
                    }
                }
            }
            return 0;
        case kMessageLeftButtonUp:
            if (d->pressedButton) {
                d->pressedButton = false;
                InvalidateWindowRect(w, nullptr, false);
            }
            if (d->dropped && d->trackingDrop) {
                d->trackingDrop = false;
                Point screen = ClientToScreen(w, MousePoint(lp));
                if (GetWindowRect(d->list).Contains(screen)) {
                    UpdateField(w, *d);
                    if (CurrentSelection(*d) != d->notified) {
                        d->notified = CurrentSelection(*d);
                        Notify(w, kComboSelChange);
                    }
                    CloseList(w, *d, true);
                }
                // A release over the field keeps the list open for the keyboard or a second click.
            }
            return 0;
        case kMessageCaptureChanged:
            if (d->dropped && GetCaptureWindow() != w) CloseList(w, *d, false);
            return 0;
        case kMessageSysKeyDown:
            if (wp == kKeyDown || wp == kKeyUp) {
                if (d->dropped) CloseList(w, *d, true);
                else OpenList(w, *d);
                return 0;
            }
            return DefaultWindowProcedure(w, m, wp, lp);
        case kMessageKeyDown: {
            int sel = CurrentSelection(*d);
            switch (wp) {
                case kKeyF1 + 3:
                    if (d->dropped) CloseList(w, *d, true);
                    else OpenList(w, *d);
                    return 0;
                case kKeyReturn: CloseList(w, *d, true); return 0;
                case kKeyEscape: CloseList(w, *d, false); return 0;
                case kKeyDown:
                    if (d->extendedUi && !d->dropped && type != kComboSimple) {
                        OpenList(w, *d);
                        return 0;
                    }
                    SelectFromUser(w, *d, sel + 1);
                    break;
                case kKeyUp: SelectFromUser(w, *d, std::max(0, sel - 1)); break;
                case kKeyNext: SelectFromUser(w, *d, sel + 8); break;
                case kKeyPrior: SelectFromUser(w, *d, std::max(0, sel - 8)); break;
                case kKeyHome:
                    if (d->edit) return 0;
                    SelectFromUser(w, *d, 0);
                    break;
                case kKeyEnd:
                    if (d->edit) return 0;
                    SelectFromUser(w, *d, 1 << 30);
                    break;
                case kKeyLeft:
                case kKeyRight:
                    if (!d->edit) SelectFromUser(w, *d, wp == kKeyLeft ? std::max(0, sel - 1) : sel + 1);
                    return 0;
                default: return 0;
            }
            if (d->dropped) {
                int s = CurrentSelection(*d);
                SendWindowMessage(d->list, kListSetTopIndex, static_cast<WParam>(std::max(0, s - 2)));
                UpdateWindow(d->list);
            }
            return 0;
        }
        case kMessageChar:
            // Typing goes into the field, except that while the list is down
            // a character chooses the row that starts with it, as in a list.
            if (d->edit && (!d->dropped || wp < 0x20)) {
                SendWindowMessage(d->edit, m, wp, lp);
                return 0;
            }
            if (wp >= 0x20) {
                // Typing picks the item that starts with what was typed.
                int before = CurrentSelection(*d);
                SendWindowMessage(d->list, kMessageChar, wp, lp);
                if (CurrentSelection(*d) != before && CurrentSelection(*d) != d->notified) {
                    UpdateField(w, *d);
                    d->notified = CurrentSelection(*d);
                    Notify(w, kComboSelChange);
                }
            }
            return 0;
        case kComboAddString: {
            LResult r = ForwardToList(*d, kListAddString, 0, lp);
            return r;
        }
        case kComboInsertString: return ForwardToList(*d, kListInsertString, wp, lp);
        case kComboDeleteString: {
            LResult r = ForwardToList(*d, kListDeleteString, wp, lp);
            UpdateField(w, *d);
            return r;
        }
        case kComboResetContent:
            ForwardToList(*d, kListResetContent, 0, 0);
            if (d->edit) SetWindowText(d->edit, "");
            UpdateField(w, *d);
            return 0;
        case kComboGetCount: return ForwardToList(*d, kListGetCount, 0, 0);
        case kComboGetCurSel: return ForwardToList(*d, kListGetCurSel, 0, 0);
        case kComboSetCurSel: {
            LResult r = ForwardToList(*d, kListSetCurSel, wp, 0);
            if (static_cast<int32_t>(wp) < 0 && d->edit) SetWindowText(d->edit, "");
            UpdateField(w, *d);
            return r;
        }
        case kComboGetListText: return ForwardToList(*d, kListGetText, wp, lp);
        case kComboGetListTextLength: return ForwardToList(*d, kListGetTextLength, wp, lp);
        case kComboFindString: return ForwardToList(*d, kListFindString, wp, lp);
        case kComboFindStringExact: return ForwardToList(*d, kListFindStringExact, wp, lp);
        case kComboSelectString: {
            LResult r = ForwardToList(*d, kListSelectString, wp, lp);
            if (r >= 0) UpdateField(w, *d);
            return r;
        }
        case kComboGetItemData: return ForwardToList(*d, kListGetItemData, wp, lp);
        case kComboSetItemData: return ForwardToList(*d, kListSetItemData, wp, lp);
        case kComboSetItemHeight:
            if (static_cast<int32_t>(wp) == -1) {
                d->fieldHeight = std::clamp<int>(static_cast<int>(lp), 1, 255) + 6;
                if (type != kComboSimple) {
                    Rect r = GetClientRect(w);
                    SetWindowPosition(w, 0, 0, 0, r.Width(), d->fieldHeight, kPosNoMove | kPosNoZOrder | kPosNoActivate);
                }
                Layout(w, *d);
                return 0;
            }
            return ForwardToList(*d, kListSetItemHeight, wp, lp);
        case kComboGetItemHeight:
            if (static_cast<int32_t>(wp) == -1) return d->fieldHeight - 6;
            return ForwardToList(*d, kListGetItemHeight, wp, 0);
        case kComboShowDropDown:
            if (wp) OpenList(w, *d);
            else CloseList(w, *d, true);
            return 1;
        case kComboGetDroppedState: return d->dropped ? 1 : 0;
        case kComboSetExtendedUi: d->extendedUi = wp != 0; return 0;
        case kComboGetExtendedUi: return d->extendedUi ? 1 : 0;
        case kComboGetDroppedControlRect: {
            if (!lp) return 0;
            Rect wr = GetWindowRect(w);
            *reinterpret_cast<Rect*>(lp) = Rect{wr.left, wr.top, wr.left + std::max(wr.Width(), d->droppedWidth),
                                                wr.bottom + d->droppedHeight};
            return 1;
        }
        case kComboLimitText:
            if (!d->edit) return kComboError;
            SendWindowMessage(d->edit, kEditLimitText, wp, 0);
            return 1;
        case kComboGetEditSel:
            if (!d->edit) return kComboError;
            return SendWindowMessage(d->edit, kEditGetSel, wp, lp);
        case kComboSetEditSel:
            if (!d->edit) return kComboError;
            SendWindowMessage(d->edit, kEditSetSel, static_cast<WParam>(static_cast<int16_t>(LowWord(static_cast<uint64_t>(lp)))),
                              static_cast<int16_t>(HighWord(static_cast<uint64_t>(lp))));
            return 1;
        case kComboGetTopIndex: return ForwardToList(*d, kListGetTopIndex, 0, 0);
        case kComboSetTopIndex: return ForwardToList(*d, kListSetTopIndex, wp, 0);
        case kComboSetDroppedWidth: d->droppedWidth = static_cast<int>(wp); return d->droppedWidth;
        case kComboGetDroppedWidth: return std::max(GetWindowRect(w).Width(), d->droppedWidth);
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}

}  // namespace sys::controls

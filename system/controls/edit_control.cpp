// Edits: single- and multiple-line text with selection, the clipboard,
// undo, a length limit, password and read-only styles, automatic scrolling
// and forced case. The text rules live in EditBuffer.
#include <algorithm>
#include <cstring>

#include "system/clipboard/clipboard.h"
#include "system/controls/control_classes.h"
#include "system/controls/control_support.h"
#include "system/controls/dialog_template.h"
#include "system/controls/edit_buffer.h"
#include "system/controls/scroll_bars.h"
#include "system/font/font.h"

namespace sys::controls {

namespace {

struct EditData {
    EditBuffer buffer;
    DrawObject font = 0;
    char passwordChar = 0;
    int scrollX = 0;      // pixels scrolled to the left
    int firstLine = 0;    // multi-line: the top line shown
    bool focus = false;
    bool tracking = false;
    int marginLeft = 1, marginRight = 1;
    int goalX = -1;              // the column that up and down keep, in pixels
    bool hasFormatRect = false;  // set by the set-rectangle message
    Rect formatRect;             // client coordinates
};

ControlTable<EditData>& Table() {
    static ControlTable<EditData> t;
    return t;
}

bool Bordered(WindowHandle w) { return GetWindowProperty(w, kControlBorderProperty) != 0; }

Rect TextArea(WindowHandle w, const EditData& d) {
    if (d.hasFormatRect) return d.formatRect;
    Rect r = GetClientRect(w);
    int inset = Bordered(w) ? 2 : 0;
    return Rect{r.left + inset + d.marginLeft, r.top + inset + (Bordered(w) ? 1 : 0), r.right - inset - d.marginRight,
                r.bottom - inset};
}

// The drawing text of a range: one byte per UTF-16 unit so that positions match.
std::string DrawingText(const EditData& d, size_t start, size_t end) {
    const std::u16string& u = d.buffer.Text();
    std::string out;
    end = std::min(end, u.size());
    for (size_t i = start; i < end; ++i) {
        char16_t c = u[i];
        if (d.passwordChar) {
            out.push_back(d.passwordChar);
            continue;
        }
        uint8_t b = c < 0x80 ? static_cast<uint8_t>(c) : UnicodeToCodePage1252(c);
        out.push_back(static_cast<char>(b ? b : '?'));
    }
    return out;
}

// Measures with a context of the control's font.
class Measure {
public:
    Measure(WindowHandle w, const EditData& d) : w_(w) {
        dc_ = static_cast<DeviceContext>(GetWindowDeviceContext(w));
        if (dc_) old_ = SelectDrawingObject(dc_, d.font ? d.font : DefaultInterfaceFont());
    }
    ~Measure() {
        if (dc_) {
            SelectDrawingObject(dc_, old_);
            ReleaseWindowDeviceContext(w_, dc_);
        }
    }
    DeviceContext dc() const { return dc_; }

private:
    WindowHandle w_;
    DeviceContext dc_ = 0;
    DrawObject old_ = 0;
};

int LineHeightOf(WindowHandle w, const EditData& d) {
    Measure m(w, d);
    return m.dc() ? LineHeight(m.dc()) : 13;
}

// A shown line: a range of the text. Multi-line edits without horizontal
// scrolling wrap their lines at word boundaries to the width of the text area.
struct VisualLine {
    size_t start, end;  // end before the line break
    bool lastOfHardLine;
};

Rect TextArea(WindowHandle w, const EditData& d);

std::vector<VisualLine> VisualLines(WindowHandle w, const EditData& d) {
    std::vector<VisualLine> out;
    size_t hard = d.buffer.LineCount();
    bool wrap = d.buffer.GetOptions().multiLine && !(GetWindowStyle(w) & kEditAutoHScroll);
    int width = std::max(1, TextArea(w, d).Width() - 2);
    Measure m(w, d);
    for (size_t line = 0; line < hard; ++line) {
        size_t ls = d.buffer.LineStart(line), le = ls + d.buffer.LineLength(line);
        if (!wrap || !m.dc()) {
            out.push_back({ls, le, true});
            continue;
        }
        size_t start = ls;
        const std::u16string& u = d.buffer.Text();
        while (start < le) {
            // The longest run from start that fits, broken after a space when possible.
            size_t fit = start, lastSpace = std::string::npos;
            int used = 0;
            while (fit < le) {
                used += TextWidth(m.dc(), DrawingText(d, fit, fit + 1));
                if (used > width) break;
                if (u[fit] == u' ') lastSpace = fit;
                ++fit;
            }
            if (fit >= le) break;
            size_t cut = lastSpace != std::string::npos ? lastSpace + 1 : std::max(fit, start + 1);
            out.push_back({start, cut, false});
            start = cut;
        }
        out.push_back({start, le, true});
    }
    if (out.empty()) out.push_back({0, 0, true});
    return out;
}

// The shown line that holds a position (a position at a wrap goes with the next line).
size_t VisualLineOf(const std::vector<VisualLine>& lines, size_t pos) {
    for (size_t i = 0; i < lines.size(); ++i)
        if (pos >= lines[i].start && (pos < lines[i].end || (pos == lines[i].end && lines[i].lastOfHardLine))) return i;
    return lines.size() - 1;
}

// x of a position within its line, from the line's start.
int XOfPosition(WindowHandle w, const EditData& d, size_t pos) {
    std::vector<VisualLine> lines = VisualLines(w, d);
    const VisualLine& l = lines[VisualLineOf(lines, pos)];
    Measure m(w, d);
    if (!m.dc()) return static_cast<int>(pos - l.start) * 6;
    return TextWidth(m.dc(), DrawingText(d, l.start, pos));
}

// The position nearest to x on a shown line.
size_t PositionOnLine(WindowHandle w, const EditData& d, const VisualLine& l, int x) {
    std::string text = DrawingText(d, l.start, l.end);
    Measure m(w, d);
    size_t best = 0;
    int prev = 0;
    for (size_t i = 1; i <= text.size(); ++i) {
        int cur = m.dc() ? TextWidth(m.dc(), text.substr(0, i)) : static_cast<int>(i) * 6;
        if (x < (prev + cur) / 2) break;
        best = i;
        prev = cur;
    }
    size_t pos = l.start + best;
    // A wrapped line's end is the next line's start; stay on this one.
    if (!l.lastOfHardLine && pos == l.end && pos > l.start) --pos;
    return pos;
}

size_t PositionFromPoint(WindowHandle w, const EditData& d, Point p) {
    Rect area = TextArea(w, d);
    int lh = LineHeightOf(w, d);
    std::vector<VisualLine> lines = VisualLines(w, d);
    size_t line = 0;
    if (d.buffer.GetOptions().multiLine) {
        int l = d.firstLine + (p.y - area.top) / std::max(1, lh);
        line = static_cast<size_t>(std::clamp(l, 0, static_cast<int>(lines.size()) - 1));
    }
    return PositionOnLine(w, d, lines[line], p.x - area.left + d.scrollX);
}

// Up and down over shown lines, keeping the pixel column.
void MoveVertically(WindowHandle w, EditData& d, int delta, bool extend) {
    std::vector<VisualLine> lines = VisualLines(w, d);
    size_t at = VisualLineOf(lines, d.buffer.Caret());
    if (d.goalX < 0) d.goalX = XOfPosition(w, d, d.buffer.Caret());
    int x = d.goalX;
    int target = static_cast<int>(at) + delta;
    size_t pos;
    if (target < 0) pos = 0;
    else if (target >= static_cast<int>(lines.size())) pos = d.buffer.Length();
    else pos = PositionOnLine(w, d, lines[static_cast<size_t>(target)], x);
    d.buffer.SetSelection(static_cast<int64_t>(extend ? d.buffer.Anchor() : pos), static_cast<int64_t>(pos));
}

void Redraw(WindowHandle w) { InvalidateWindowRect(w, nullptr, false); }

// Keeps the caret in view: horizontal scroll and, for multi-line edits, the top line.
void ScrollToCaret(WindowHandle w, EditData& d) {
    Rect area = TextArea(w, d);
    int x = XOfPosition(w, d, d.buffer.Caret());
    int width = std::max(1, area.Width() - 1);
    uint32_t style = GetWindowStyle(w);
    bool autoScroll = style & kEditAutoHScroll;
    int old = d.scrollX;
    if (autoScroll) {
        if (x - d.scrollX > width) d.scrollX = x - width + width / 3;
        if (x < d.scrollX) d.scrollX = std::max(0, x - width / 3);
    } else {
        d.scrollX = 0;
    }
    if (d.buffer.GetOptions().multiLine) {
        int lh = LineHeightOf(w, d);
        int visible = std::max(1, area.Height() / std::max(1, lh));
        std::vector<VisualLine> lines = VisualLines(w, d);
        int line = static_cast<int>(VisualLineOf(lines, d.buffer.Caret()));
        if (line < d.firstLine) d.firstLine = line;
        if (line >= d.firstLine + visible) d.firstLine = line - visible + 1;
    }
    if (old != d.scrollX) NotifyParentCommand(w, kEditHScrollNote);
}

void SyncTitle(WindowHandle w, const EditData& d) {
    std::string text = Utf16ToText(d.buffer.Text());
    DefaultWindowProcedure(w, kMessageSetText, 0, reinterpret_cast<LParam>(text.c_str()));
}

void AfterChange(WindowHandle w, EditData& d, const EditBuffer::Change& c) {
    d.goalX = -1;
    if (c.changed) {
        SyncTitle(w, d);
        ScrollToCaret(w, d);
        Redraw(w);
        NotifyParentCommand(w, kEditUpdate);
        NotifyParentCommand(w, kEditChange);
    }
    if (c.hitLimit) NotifyParentCommand(w, kEditMaxText);
    if (c.refused && !c.hitLimit) MessageBeep(0);
}

void AfterMove(WindowHandle w, EditData& d) {
    ScrollToCaret(w, d);
    Redraw(w);
}

int VisibleLineCount(WindowHandle w, const EditData& d) {
    return std::max(1, TextArea(w, d).Height() / std::max(1, LineHeightOf(w, d)));
}

// The vertical bar of a multiple-line edit follows its top line.
void UpdateBar(WindowHandle w, const EditData& d) {
    if (!(GetWindowStyle(w) & kStyleVScroll)) return;
    ScrollInfo i;
    i.mask = kScrollInfoRange | kScrollInfoPage | kScrollInfoPos;
    i.max = std::max(0, static_cast<int>(VisualLines(w, d).size()) - 1);
    i.page = static_cast<uint32_t>(VisibleLineCount(w, d));
    i.pos = d.firstLine;
    SetWindowScrollInfo(w, kScrollBarVerticalOfWindow, i, false);
}

void ScrollToLine(WindowHandle w, EditData& d, int line) {
    int count = static_cast<int>(VisualLines(w, d).size());
    int top = std::clamp(line, 0, std::max(0, count - VisibleLineCount(w, d)));
    if (top == d.firstLine) return;
    d.firstLine = top;
    Redraw(w);
    NotifyParentCommand(w, kEditVScrollNote);
}

void Paint(WindowHandle w, EditData& d) {
    PaintScope ps(w, d.font);
    DeviceContext dc = ps.dc();
    if (!dc) return;
    Rect rc = GetClientRect(w);
    bool enabled = IsWindowEnabled(w);
    bool readOnly = d.buffer.GetOptions().readOnly;
    DrawObject brush = ParentColorBrush(w, dc, (readOnly || !enabled) ? kMessageControlColorStatic : kMessageControlColorEdit);
    ColorRef textColor = enabled ? GetTextColor(dc) : SystemColor(kColorGrayText);
    FillWithBrush(dc, rc, brush);
    if (Bordered(w)) DrawEdge3d(dc, rc, true, true);
    Rect area = TextArea(w, d);
    DrawRect clip{area.left, area.top, area.right, area.bottom};
    int lh = LineHeight(dc);
    std::vector<VisualLine> lines = VisualLines(w, d);
    size_t caretLine = VisualLineOf(lines, d.buffer.Caret());
    size_t selStart = d.buffer.SelectionStart(), selEnd = d.buffer.SelectionEnd();
    bool showSelection = d.focus || (GetWindowStyle(w) & kEditNoHideSel);
    uint32_t style = GetWindowStyle(w);
    for (size_t line = static_cast<size_t>(d.firstLine); line < lines.size(); ++line) {
        int y = area.top + static_cast<int>(line - static_cast<size_t>(d.firstLine)) * lh;
        if (y >= area.bottom) break;
        size_t ls = lines[line].start, le = lines[line].end;
        std::string text = DrawingText(d, ls, le);
        int x = area.left - d.scrollX;
        if (!(style & kEditAutoHScroll)) {
            int width = TextWidth(dc, text);
            if ((style & 3) == kEditCenter) x = area.left + (area.Width() - width) / 2;
            else if ((style & 3) == kEditRight) x = area.right - width;
        }
        SetTextColor(dc, textColor);
        DrawTextExtended(dc, x, y, kTextClipped, &clip, text.data(), static_cast<int>(text.size()), nullptr);
        if (showSelection && selEnd > selStart && selStart <= le && selEnd >= ls) {
            size_t a = std::max(selStart, ls) - ls, b = std::min(selEnd, le) - ls;
            int x1 = x + TextWidth(dc, text.substr(0, a)), x2 = x + TextWidth(dc, text.substr(0, b));
            if (selEnd > le && lines[line].lastOfHardLine && d.buffer.GetOptions().multiLine) x2 += 4;  // the break too
            Rect hr = IntersectRects(Rect{x1, y, x2, y + lh}, area);
            FillSolid(dc, hr, SystemColor(kColorHighlight));
            SetTextColor(dc, SystemColor(kColorHighlightText));
            DrawRect hclip{hr.left, hr.top, hr.right, hr.bottom};
            if (!hr.IsEmpty())
                DrawTextExtended(dc, x, y, kTextClipped, &hclip, text.data(), static_cast<int>(text.size()), nullptr);
        }
        if (d.focus && line == caretLine) {
            int cx = x + TextWidth(dc, text.substr(0, std::min(d.buffer.Caret(), le) - ls));
            if (cx >= area.left - 1 && cx <= area.right)
                FillSolid(dc, Rect{cx, y, cx + 1, y + lh}, SystemColor(kColorWindowText));
        }
    }
    UpdateBar(w, d);
    PaintWindowScrollBars(w);
}

void CopySelection(EditData& d, WindowHandle w) {
    if (!d.buffer.HasSelection() || d.passwordChar) return;
    std::u16string s = d.buffer.SelectedText();
    s.push_back(0);
    if (OpenClipboard(w)) {
        EmptyClipboard();
        SetClipboardData(kClipboardUnicodeText, s.data(), s.size() * 2);
        CloseClipboard();
    }
}

void Paste(WindowHandle w, EditData& d) {
    std::vector<uint8_t> data;
    if (!OpenClipboard(w)) return;
    bool got = GetClipboardData(kClipboardUnicodeText, &data);
    CloseClipboard();
    if (!got) return;
    std::u16string s;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (!c) break;
        s.push_back(c);
    }
    AfterChange(w, d, d.buffer.ReplaceSelection(s));
}

void Cut(WindowHandle w, EditData& d) {
    if (d.buffer.GetOptions().readOnly || d.passwordChar) return;
    CopySelection(d, w);
    AfterChange(w, d, d.buffer.Cut(nullptr));
}

}  // namespace

// The field of an editable combo box leaves the keys that work its list
// (F4 and Alt+Up/Down open and close it, Up, Down, Page Up and Page Down
// choose in it, Return and Escape close it while it is down) to the combo box;
// while the list is down, a typed character goes to it too (it chooses the
// next row starting with it).
bool IsComboListKey(WindowHandle w, uint32_t m, WParam wp) {
    const WindowHandle combo = GetParentWindow(w);
    if (!combo || GetWindowClassName(combo) != kComboBoxClass) return false;
    if (m == kMessageChar) return wp >= 0x20 && SendWindowMessage(combo, kComboGetDroppedState, 0, 0) != 0;
    if (m == kMessageSysKeyDown) return wp == kKeyUp || wp == kKeyDown;
    if (m != kMessageKeyDown) return false;
    if (wp == kKeyF1 + 3 || wp == kKeyUp || wp == kKeyDown || wp == kKeyPrior || wp == kKeyNext) return true;
    return (wp == kKeyReturn || wp == kKeyEscape) && SendWindowMessage(combo, kComboGetDroppedState, 0, 0) != 0;
}

LResult EditProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    EditData* d = Table().Find(w);
    if (IsComboListKey(w, m, wp)) return SendWindowMessage(GetParentWindow(w), m, wp, lp);
    if (m == kMessageNcCreate) {
        d = Table().Make(w);
        uint32_t style = reinterpret_cast<const CreateParameters*>(lp)->style;
        EditBuffer::Options o;
        o.multiLine = style & kEditMultiLine;
        o.upperCase = style & kEditUpperCase;
        o.lowerCase = style & kEditLowerCase;
        o.readOnly = style & kEditReadOnly;
        o.numbersOnly = style & kEditNumber;
        d->buffer.SetOptions(o);
        if ((style & kEditPassword) && !o.multiLine) d->passwordChar = '*';
        LResult r = DefaultWindowProcedure(w, m, wp, lp);
        d->buffer.SetText(TextToUtf16(GetWindowText(w)));
        SyncTitle(w, *d);
        return r;
    }
    if (!d) return DefaultWindowProcedure(w, m, wp, lp);
    bool multi = d->buffer.GetOptions().multiLine;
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
            const char* text = reinterpret_cast<const char*>(lp);
            d->buffer.SetText(TextToUtf16(text ? text : ""));
            d->scrollX = 0;
            d->firstLine = 0;
            SyncTitle(w, *d);
            Redraw(w);
            NotifyParentCommand(w, kEditUpdate);
            NotifyParentCommand(w, kEditChange);
            return 1;
        }
        case kMessageGetDialogCode: {
            LResult code = kDialogCodeWantChars | kDialogCodeHasSetSel | kDialogCodeWantArrows;
            const QueuedMessage* msg = reinterpret_cast<const QueuedMessage*>(lp);
            // The field of a combo box whose list is down keeps Return and Escape for it.
            if (msg && IsComboListKey(w, msg->message, msg->wParam)) code |= kDialogCodeWantAllKeys;
            if (multi && msg && msg->message == kMessageKeyDown && msg->wParam == kKeyReturn &&
                (GetWindowStyle(w) & kEditWantReturn))
                code |= kDialogCodeWantAllKeys;
            return code;
        }
        case kMessageSetFocus:
            d->focus = true;
            Redraw(w);
            NotifyParentCommand(w, kEditSetFocusNote);
            return 0;
        case kMessageKillFocus:
            d->focus = false;
            if (d->tracking) {
                d->tracking = false;
                ReleaseCaptureWindow();
            }
            Redraw(w);
            NotifyParentCommand(w, kEditKillFocusNote);
            return 0;
        case kMessageLeftButtonDown: {
            SetFocusWindow(w);
            d->goalX = -1;
            size_t pos = PositionFromPoint(w, *d, MousePoint(lp));
            bool shift = wp & kMouseKeyShift;
            d->buffer.SetSelection(static_cast<int64_t>(shift ? d->buffer.Anchor() : pos), static_cast<int64_t>(pos));
            SetCaptureWindow(w);
            d->tracking = true;
            AfterMove(w, *d);
            return 0;
        }
        case kMessageNcLeftButtonDown:
            if (TrackWindowScrollBar(w, static_cast<int>(wp), MousePoint(lp))) return 0;
            break;
        case kMessageVScroll: {
            if (!multi) return 0;
            int page = std::max(1, VisibleLineCount(w, *d) - 1);
            switch (LowWord(wp)) {
                case kScrollLineUp: ScrollToLine(w, *d, d->firstLine - 1); break;
                case kScrollLineDown: ScrollToLine(w, *d, d->firstLine + 1); break;
                case kScrollPageUp: ScrollToLine(w, *d, d->firstLine - page); break;
                case kScrollPageDown: ScrollToLine(w, *d, d->firstLine + page); break;
                case kScrollTop: ScrollToLine(w, *d, 0); break;
                case kScrollBottom: ScrollToLine(w, *d, 1 << 30); break;
                case kScrollThumbTrack:
                case kScrollThumbPosition: {
                    ScrollInfo i;
                    GetWindowScrollInfo(w, kScrollBarVerticalOfWindow, &i);
                    ScrollToLine(w, *d, LowWord(wp) == kScrollThumbTrack ? i.trackPos : HighWord(wp));
                    break;
                }
            }
            return 0;
        }
        case kMessageMouseWheel:
            if (!multi) return DefaultWindowProcedure(w, m, wp, lp);
            ScrollToLine(w, *d, d->firstLine - static_cast<int16_t>(HighWord(wp)) / kWheelDelta * 3);
            return 1;
        case kEditLineScroll:
            if (multi) ScrollToLine(w, *d, d->firstLine + static_cast<int32_t>(lp));
            return 1;
        case kMessageLeftButtonDoubleClick:
            d->buffer.SelectWordAt(PositionFromPoint(w, *d, MousePoint(lp)));
            AfterMove(w, *d);
            return 0;
        case kMessageMouseMove:
            if (d->tracking) {
                size_t pos = PositionFromPoint(w, *d, MousePoint(lp));
                d->buffer.SetSelection(static_cast<int64_t>(d->buffer.Anchor()), static_cast<int64_t>(pos));
                AfterMove(w, *d);
            }
            return 0;
        case kMessageLeftButtonUp:
            if (d->tracking) {
                d->tracking = false;
                ReleaseCaptureWindow();
            }
            return 0;
        case kMessageKeyDown: {
            int mods = ModifierBits();
            bool shift = mods & 1, control = mods & 2;
            if (wp != kKeyUp && wp != kKeyDown && wp != kKeyShift && wp != kKeyControl) d->goalX = -1;
            switch (wp) {
                case kKeyLeft: d->buffer.MoveLeft(shift, control); AfterMove(w, *d); return 0;
                case kKeyRight: d->buffer.MoveRight(shift, control); AfterMove(w, *d); return 0;
                case kKeyHome: d->buffer.MoveHome(shift, control); AfterMove(w, *d); return 0;
                case kKeyEnd: d->buffer.MoveEnd(shift, control); AfterMove(w, *d); return 0;
                case kKeyUp:
                    if (multi) MoveVertically(w, *d, -1, shift);
                    else d->buffer.MoveLeft(shift);
                    AfterMove(w, *d);
                    return 0;
                case kKeyDown:
                    if (multi) MoveVertically(w, *d, 1, shift);
                    else d->buffer.MoveRight(shift);
                    AfterMove(w, *d);
                    return 0;
                case kKeyDelete:
                    if (shift) Cut(w, *d);
                    else AfterChange(w, *d, d->buffer.DeleteForward(control));
                    return 0;
                case kKeyInsert:
                    if (control) CopySelection(*d, w);
                    else if (shift) Paste(w, *d);
                    return 0;
            }
            return 0;
        }
        case kMessageChar: {
            char16_t c = static_cast<char16_t>(wp);
            switch (c) {
                case 0x01: d->buffer.SelectAll(); AfterMove(w, *d); return 0;            // Control+A
                case 0x03: CopySelection(*d, w); return 0;                                 // Control+C
                case 0x16: Paste(w, *d); return 0;                                        // Control+V
                case 0x18: Cut(w, *d); return 0;                                          // Control+X
                case 0x1A:                                                                // Control+Z
                    if (d->buffer.Undo()) AfterChange(w, *d, EditBuffer::Change{true, false, false});
                    return 0;
                case 0x08: AfterChange(w, *d, d->buffer.DeleteBackward(ModifierBits() & 2)); return 0;
                case 0x7F: AfterChange(w, *d, d->buffer.DeleteBackward(true)); return 0;  // Control+Backspace
                case u'\r':
                case u'\n':
                    if (multi) AfterChange(w, *d, d->buffer.TypeCharacter(u'\r'));
                    return 0;
                case u'\t':
                    if (multi) AfterChange(w, *d, d->buffer.TypeCharacter(u'\t'));
                    return 0;
            }
            if (c < 0x20) return 0;
            AfterChange(w, *d, d->buffer.TypeCharacter(c));
            return 0;
        }
        case kMessageCut: Cut(w, *d); return 0;
        case kMessageCopy: CopySelection(*d, w); return 0;
        case kMessagePaste: Paste(w, *d); return 0;
        case kMessageClear: AfterChange(w, *d, d->buffer.ReplaceSelection(u"")); return 0;
        case kMessageUndo:
        case kEditUndo:
            if (d->buffer.Undo()) {
                AfterChange(w, *d, EditBuffer::Change{true, false, false});
                return 1;
            }
            return 0;
        case kEditGetSel: {
            uint32_t s = static_cast<uint32_t>(d->buffer.SelectionStart()), e = static_cast<uint32_t>(d->buffer.SelectionEnd());
            if (wp) *reinterpret_cast<uint32_t*>(wp) = s;
            if (lp) *reinterpret_cast<uint32_t*>(lp) = e;
            return MakeLong(std::min<uint32_t>(s, 0xFFFF), std::min<uint32_t>(e, 0xFFFF));
        }
        case kEditSetSel: {
            int64_t a = static_cast<int32_t>(wp), b = static_cast<int32_t>(lp);
            d->goalX = -1;
            if (a < 0) d->buffer.SetSelection(-1, -1);
            else d->buffer.SetSelection(a, b < 0 ? -1 : b);
            AfterMove(w, *d);
            return 1;
        }
        case kEditReplaceSel: {
            const char* text = reinterpret_cast<const char*>(lp);
            AfterChange(w, *d, d->buffer.ReplaceSelection(TextToUtf16(text ? text : ""), wp != 0));
            return 0;
        }
        case kEditLimitText: d->buffer.SetLimit(static_cast<size_t>(wp)); return 0;
        case kEditGetLimitText: return d->buffer.Limit() ? static_cast<LResult>(d->buffer.Limit()) : 0x7FFFFFFE;
        case kEditCanUndo: return d->buffer.CanUndo() ? 1 : 0;
        case kEditEmptyUndoBuffer: d->buffer.EmptyUndo(); return 0;
        case kEditGetModify: return d->buffer.Modified() ? 1 : 0;
        case kEditSetModify: d->buffer.SetModified(wp != 0); return 0;
        case kEditGetLineCount: return static_cast<LResult>(d->buffer.LineCount());
        case kEditLineIndex: {
            int64_t line = static_cast<int32_t>(wp);
            if (line < 0) line = static_cast<int64_t>(d->buffer.LineFromPosition(d->buffer.Caret()));
            if (static_cast<size_t>(line) >= d->buffer.LineCount()) return -1;
            return static_cast<LResult>(d->buffer.LineStart(static_cast<size_t>(line)));
        }
        case kEditLineLength: {
            int64_t pos = static_cast<int32_t>(wp);
            size_t line = pos < 0 ? d->buffer.LineFromPosition(d->buffer.Caret()) : d->buffer.LineFromPosition(static_cast<size_t>(pos));
            return static_cast<LResult>(d->buffer.LineLength(line));
        }
        case kEditLineFromChar: {
            int64_t pos = static_cast<int32_t>(wp);
            return static_cast<LResult>(d->buffer.LineFromPosition(pos < 0 ? d->buffer.Caret() : static_cast<size_t>(pos)));
        }
        case kEditGetLine: {
            // lParam: a buffer whose first 16-bit word gives its size in bytes.
            if (!lp || wp >= d->buffer.LineCount()) return 0;
            char* buffer = reinterpret_cast<char*>(lp);
            uint16_t size;
            std::memcpy(&size, buffer, 2);
            std::string line = Utf16ToText(d->buffer.Line(static_cast<size_t>(wp)));
            size_t n = std::min<size_t>(line.size(), size);
            std::memcpy(buffer, line.data(), n);
            return static_cast<LResult>(n);
        }
        case kEditSetReadOnly: {
            d->buffer.SetReadOnly(wp != 0);
            uint32_t style = GetWindowStyle(w);
            SetWindowLongValue(w, kLongStyle, wp ? (style | kEditReadOnly) : (style & ~kEditReadOnly));
            Redraw(w);
            return 1;
        }
        case kEditSetPasswordChar: d->passwordChar = static_cast<char>(wp); Redraw(w); return 0;
        case kEditGetPasswordChar: return static_cast<uint8_t>(d->passwordChar);
        case kEditScrollCaret: AfterMove(w, *d); return 1;
        case kEditGetRect:
            if (lp) *reinterpret_cast<Rect*>(lp) = TextArea(w, *d);
            return 0;
        case kEditSetRect:
        case kEditSetRectNoPaint:
            if (lp) {
                d->formatRect = *reinterpret_cast<const Rect*>(lp);
                d->hasFormatRect = true;
            } else {
                d->hasFormatRect = false;
            }
            if (m == kEditSetRect) Redraw(w);
            return 0;
        case kEditGetFirstVisibleLine: return multi ? d->firstLine : 0;
        case kEditSetMargins:
            if (wp & 1) d->marginLeft = LowWord(static_cast<uint64_t>(lp));
            if (wp & 2) d->marginRight = HighWord(static_cast<uint64_t>(lp));
            Redraw(w);
            return 0;
        case kEditGetMargins: return MakeLong(static_cast<uint32_t>(d->marginLeft), static_cast<uint32_t>(d->marginRight));
        case kEditPosFromChar: {
            size_t pos = std::min<size_t>(static_cast<size_t>(wp), d->buffer.Length());
            Rect area = TextArea(w, *d);
            int x = area.left + XOfPosition(w, *d, pos) - d->scrollX;
            int y = area.top + (static_cast<int>(VisualLineOf(VisualLines(w, *d), pos)) - d->firstLine) * LineHeightOf(w, *d);
            return PackPoint(x, y);
        }
        case kEditCharFromPos: {
            size_t pos = PositionFromPoint(w, *d, MousePoint(lp));
            return MakeLong(static_cast<uint32_t>(pos), static_cast<uint32_t>(d->buffer.LineFromPosition(pos)));
        }
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}

}  // namespace sys::controls

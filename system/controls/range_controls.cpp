// Track bars, up-down controls and progress bars.
#include <algorithm>

#include "system/controls/control_classes.h"
#include "system/controls/control_support.h"
#include "system/controls/range_models.h"

namespace sys::controls {

namespace {

// ---- Track bars -------------------------------------------------------------

struct TrackData {
    TrackBarState state;
    bool focus = false;
    bool dragging = false;
    int grab = 0;
};

ControlTable<TrackData>& TrackTable() {
    static ControlTable<TrackData> t;
    return t;
}

constexpr int kThumbLength = 11;  // along the channel
constexpr int kThumbDepth = 20;   // across it

bool Vertical(WindowHandle w) { return GetWindowStyle(w) & kTrackVertical; }

// The channel the thumb's centre moves along (start and length along the bar).
void Channel(WindowHandle w, int* start, int* length) {
    Rect r = GetClientRect(w);
    int along = Vertical(w) ? r.Height() : r.Width();
    *start = kThumbLength / 2 + 4;
    *length = std::max(1, along - 2 * *start);
}

Rect ThumbRect(WindowHandle w, const TrackData& d) {
    Rect r = GetClientRect(w);
    int s, len;
    Channel(w, &s, &len);
    int c = d.state.PixelFromPosition(s, len, d.state.pos);
    int across = Vertical(w) ? r.Width() : r.Height();
    int depth = std::min(kThumbDepth, across - 4);
    int off = (GetWindowStyle(w) & kTrackBoth) ? (across - depth) / 2 : (GetWindowStyle(w) & kTrackTop) ? across - depth - 2 : 2;
    if (Vertical(w)) return Rect{off, c - kThumbLength / 2, off + depth, c - kThumbLength / 2 + kThumbLength};
    return Rect{c - kThumbLength / 2, off, c - kThumbLength / 2 + kThumbLength, off + depth};
}

void SendTrack(WindowHandle w, uint32_t code, int32_t pos) {
    SendWindowMessage(GetParentWindow(w), Vertical(w) ? kMessageVScroll : kMessageHScroll,
                      MakeLong(code, static_cast<uint32_t>(pos) & 0xFFFF), static_cast<LParam>(w));
}

void PaintTrack(WindowHandle w, TrackData& d) {
    PaintScope ps(w, 0);
    DeviceContext dc = ps.dc();
    if (!dc) return;
    Rect rc = GetClientRect(w);
    FillWithBrush(dc, rc, ParentColorBrush(w, dc, kMessageControlColorStatic));
    int s, len;
    Channel(w, &s, &len);
    Rect thumb = ThumbRect(w, d);
    bool vertical = Vertical(w);
    int mid = vertical ? (thumb.left + thumb.right) / 2 : (thumb.top + thumb.bottom) / 2;
    Rect channel = vertical ? Rect{mid - 2, s, mid + 2, s + len} : Rect{s, mid - 2, s + len, mid + 2};
    FillSolid(dc, channel, SystemColor(kColorWindow));
    DrawEdge3d(dc, channel, true, false);
    uint32_t style = GetWindowStyle(w);
    if ((style & kTrackEnableSelRange) && d.state.selEnd > d.state.selStart) {
        int a = d.state.PixelFromPosition(s, len, d.state.selStart), b = d.state.PixelFromPosition(s, len, d.state.selEnd);
        FillSolid(dc, vertical ? Rect{mid - 1, a, mid + 1, b} : Rect{a, mid - 1, b, mid + 1}, SystemColor(kColorHighlight));
    }
    if (!(style & kTrackNoTicks)) {
        for (int32_t t : d.state.TicPositions(style & kTrackAutoTicks)) {
            int p = d.state.PixelFromPosition(s, len, t);
            bool end = t == d.state.min || t == d.state.max;
            int l = end ? 4 : 3;
            auto tick = [&](int at) {
                if (vertical) FillSolid(dc, Rect{at, p, at + l, p + 1}, SystemColor(kColorButtonText));
                else FillSolid(dc, Rect{p, at, p + 1, at + l}, SystemColor(kColorButtonText));
            };
            if (!(style & kTrackTop) || (style & kTrackBoth)) tick(vertical ? thumb.right + 2 : thumb.bottom + 2);
            if ((style & kTrackTop) || (style & kTrackBoth)) tick(vertical ? thumb.left - 2 - l : thumb.top - 2 - l);
        }
    }
    if (!(style & kTrackNoThumb)) {
        DrawButtonFace(dc, thumb, false, false, SystemColor(kColorButtonFace));
        if (d.focus) DrawFocusRectangle(dc, Rect{1, 1, rc.right - 1, rc.bottom - 1});
    }
}

// ---- Up-down controls -------------------------------------------------------

struct UpDownData {
    UpDownState state;
    WindowHandle buddy = 0;
    int pressed = 0;  // +1 upper arrow, -1 lower arrow
    uint32_t pressStart = 0;
};

ControlTable<UpDownData>& UpDownTable() {
    static ControlTable<UpDownData> t;
    return t;
}

constexpr uint64_t kUpDownTimer = 0x5C02;
constexpr const char* kBuddyOwnerProperty = "sys.updown.owner";
constexpr const char* kBuddyProcedureProperty = "sys.updown.procedure";

bool HorizontalUpDown(WindowHandle w) { return GetWindowStyle(w) & kUpDownHorizontal; }

void SetBuddyText(WindowHandle w, UpDownData& d) {
    if (!d.buddy || !(GetWindowStyle(w) & kUpDownSetBuddyInt)) return;
    SetWindowText(d.buddy, d.state.FormatPosition(d.state.pos, !(GetWindowStyle(w) & kUpDownNoThousands)));
}

// The position as the buddy's text says, when it holds a number.
void ReadBuddy(WindowHandle w, UpDownData& d) {
    if (!d.buddy || !(GetWindowStyle(w) & kUpDownSetBuddyInt)) return;
    int32_t v;
    if (UpDownState::ParsePosition(GetWindowText(d.buddy), d.state.base, &v)) d.state.SetPosition(v);
}

void StepBy(WindowHandle w, UpDownData& d, int32_t delta) {
    ReadBuddy(w, d);
    int32_t target = d.state.Step(delta);
    UpDownNotify n;
    n.header = NotifyHeader{w, GetWindowId(w), kUpDownDeltaPos};
    n.pos = d.state.pos;
    n.delta = (d.state.lower <= d.state.upper) ? target - d.state.pos : d.state.pos - target;
    if (SendWindowMessage(GetParentWindow(w), kMessageNotify, GetWindowId(w), reinterpret_cast<LParam>(&n))) return;
    if (target == d.state.pos) return;
    d.state.pos = target;
    SetBuddyText(w, d);
    SendWindowMessage(GetParentWindow(w), HorizontalUpDown(w) ? kMessageHScroll : kMessageVScroll,
                      MakeLong(kScrollThumbPosition, static_cast<uint32_t>(target) & 0xFFFF), static_cast<LParam>(w));
}

LResult BuddyProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    auto previous = reinterpret_cast<WindowProcedure>(GetWindowProperty(w, kBuddyProcedureProperty));
    WindowHandle owner = static_cast<WindowHandle>(GetWindowProperty(w, kBuddyOwnerProperty));
    if (m == kMessageKeyDown && (wp == kKeyUp || wp == kKeyDown) && owner) {
        if (UpDownData* d = UpDownTable().Find(owner)) {
            StepBy(owner, *d, wp == kKeyUp ? 1 : -1);
            SendWindowMessage(GetParentWindow(owner), HorizontalUpDown(owner) ? kMessageHScroll : kMessageVScroll,
                              MakeLong(kScrollEnd, static_cast<uint32_t>(d->state.pos) & 0xFFFF), static_cast<LParam>(owner));
            return 0;
        }
    }
    if (m == kMessageGetDialogCode && previous) return CallWindowProcedure(previous, w, m, wp, lp) | kDialogCodeWantArrows;
    return previous ? CallWindowProcedure(previous, w, m, wp, lp) : DefaultWindowProcedure(w, m, wp, lp);
}

void AttachBuddy(WindowHandle w, UpDownData& d, WindowHandle buddy) {
    d.buddy = buddy;
    if (!buddy) return;
    uint32_t style = GetWindowStyle(w);
    if (style & (kUpDownAlignRight | kUpDownAlignLeft)) {
        // Sit against the buddy's edge, as tall as it, and take the width from it.
        Rect br = GetWindowRect(buddy);
        WindowHandle parent = GetParentWindow(w);
        Point tl = ScreenToClient(parent, Point{br.left, br.top});
        int width = std::max(8, GetClientRect(w).Width());
        int bw = std::max(1, br.Width() - width);
        if (style & kUpDownAlignRight) {
            MoveWindow(buddy, tl.x, tl.y, bw, br.Height(), true);
            MoveWindow(w, tl.x + bw, tl.y, width, br.Height(), true);
        } else {
            MoveWindow(buddy, tl.x + width, tl.y, bw, br.Height(), true);
            MoveWindow(w, tl.x, tl.y, width, br.Height(), true);
        }
    }
    if ((style & kUpDownArrowKeys) && !GetWindowProperty(buddy, kBuddyOwnerProperty)) {
        SetWindowProperty(buddy, kBuddyOwnerProperty, w);
        SetWindowProperty(buddy, kBuddyProcedureProperty,
                          reinterpret_cast<uintptr_t>(SetWindowProcedure(buddy, BuddyProcedure)));
    }
    SetBuddyText(w, d);
}

void PaintUpDown(WindowHandle w, UpDownData& d) {
    PaintScope ps(w, 0);
    DeviceContext dc = ps.dc();
    if (!dc) return;
    Rect r = GetClientRect(w);
    bool horizontal = HorizontalUpDown(w);
    Rect a = horizontal ? Rect{r.left, r.top, r.left + r.Width() / 2, r.bottom} : Rect{r.left, r.top, r.right, r.top + r.Height() / 2};
    Rect b = horizontal ? Rect{a.right, r.top, r.right, r.bottom} : Rect{r.left, a.bottom, r.right, r.bottom};
    // Upper (or right) arrow increases.
    Rect up = horizontal ? b : a, down = horizontal ? a : b;
    DrawButtonFace(dc, up, d.pressed == 1, false, SystemColor(kColorButtonFace));
    DrawButtonFace(dc, down, d.pressed == -1, false, SystemColor(kColorButtonFace));
    ColorRef ink = SystemColor(IsWindowEnabled(w) ? kColorButtonText : kColorGrayText);
    auto arrow = [&](const Rect& box, bool increase) {
        int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        for (int i = 0; i < 3; ++i) {
            int half = increase ? i : 2 - i;
            if (horizontal) {
                int x = cx - 1 + (increase ? 2 - i : i) - 1;
                (void)half;
                FillSolid(dc, Rect{x, cy - (increase ? 2 - i : i), x + 1, cy + (increase ? 2 - i : i) + 1}, ink);
            } else {
                int y = cy - 1 + i;
                FillSolid(dc, Rect{cx - half, y, cx + half + 1, y + 1}, ink);
            }
        }
    };
    arrow(up, true);
    arrow(down, false);
}

// ---- Progress bars ----------------------------------------------------------

struct ProgressData {
    ProgressState state;
};

ControlTable<ProgressData>& ProgressTable() {
    static ControlTable<ProgressData> t;
    return t;
}

void PaintProgress(WindowHandle w, ProgressData& d) {
    PaintScope ps(w, 0);
    DeviceContext dc = ps.dc();
    if (!dc) return;
    Rect r = GetClientRect(w);
    FillSolid(dc, r, SystemColor(kColorButtonFace));
    DrawEdge3d(dc, r, true, false);
    Rect in{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
    bool vertical = GetWindowStyle(w) & kProgressVertical;
    int length = vertical ? in.Height() : in.Width();
    int filled = d.state.FilledLength(length);
    ColorRef c = SystemColor(kColorHighlight);
    if (GetWindowStyle(w) & kProgressSmooth) {
        FillSolid(dc, vertical ? Rect{in.left, in.bottom - filled, in.right, in.bottom} : Rect{in.left, in.top, in.left + filled, in.bottom}, c);
        return;
    }
    // Blocks two-thirds as long as the bar is thick, with a gap between.
    int block = std::max(2, ((vertical ? in.Width() : in.Height()) * 2) / 3);
    for (int at = 0; at < filled; at += block + 2) {
        int e = std::min(at + block, length);
        if (vertical) FillSolid(dc, Rect{in.left, in.bottom - e, in.right, in.bottom - at}, c);
        else FillSolid(dc, Rect{in.left + at, in.top, in.left + e, in.bottom}, c);
    }
}

}  // namespace

LResult TrackBarProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    TrackData* d = TrackTable().Find(w);
    if (m == kMessageNcCreate) {
        TrackTable().Make(w);
        return DefaultWindowProcedure(w, m, wp, lp);
    }
    if (!d) return DefaultWindowProcedure(w, m, wp, lp);
    TrackBarState& s = d->state;
    auto redraw = [&](bool yes) {
        if (yes) InvalidateWindowRect(w, nullptr, false);
    };
    switch (m) {
        case kMessageNcDestroy: TrackTable().Drop(w); return DefaultWindowProcedure(w, m, wp, lp);
        case kMessagePaint: PaintTrack(w, *d); return 0;
        case kMessageEraseBackground: return 1;
        case kMessageGetDialogCode: return kDialogCodeWantArrows;
        case kMessageSetFocus:
        case kMessageKillFocus:
            d->focus = m == kMessageSetFocus;
            redraw(true);
            return 0;
        case kMessageKeyDown: {
            uint32_t code;
            int32_t target = s.KeyTarget(static_cast<int>(wp), &code);
            if (code == static_cast<uint32_t>(-1)) return 0;
            if (target != s.pos) {
                s.pos = target;
                redraw(true);
            }
            SendTrack(w, code, s.pos);
            SendTrack(w, kTrackEndTrack, s.pos);
            return 0;
        }
        case kMessageLeftButtonDown: {
            if (GetWindowStyle(w) & kStyleTabStop) SetFocusWindow(w);
            Point p = MousePoint(lp);
            Rect thumb = ThumbRect(w, *d);
            if (thumb.Contains(p)) {
                d->dragging = true;
                d->grab = Vertical(w) ? p.y - (thumb.top + thumb.bottom) / 2 : p.x - (thumb.left + thumb.right) / 2;
                SetCaptureWindow(w);
                return 0;
            }
            // A press beside the thumb moves it a page that way.
            bool before = Vertical(w) ? p.y < thumb.top : p.x < thumb.left;
            uint32_t code = before ? kTrackPageUp : kTrackPageDown;
            s.SetPosition(before ? s.pos - s.pageSize : s.pos + s.pageSize);
            redraw(true);
            SendTrack(w, code, s.pos);
            SendTrack(w, kTrackEndTrack, s.pos);
            return 0;
        }
        case kMessageMouseMove:
            if (d->dragging) {
                Point p = MousePoint(lp);
                int st, len;
                Channel(w, &st, &len);
                int32_t pos = s.PositionFromPixel(st, len, (Vertical(w) ? p.y : p.x) - d->grab);
                if (pos != s.pos) {
                    s.pos = pos;
                    redraw(true);
                    SendTrack(w, kTrackThumbTrack, pos);
                }
            }
            return 0;
        case kMessageLeftButtonUp:
            if (d->dragging) {
                d->dragging = false;
                ReleaseCaptureWindow();
                SendTrack(w, kTrackThumbPosition, s.pos);
                SendTrack(w, kTrackEndTrack, s.pos);
            }
            return 0;
        case kTrackGetPos: return s.pos;
        case kTrackGetRangeMin: return s.min;
        case kTrackGetRangeMax: return s.max;
        case kTrackSetPos: s.SetPosition(static_cast<int32_t>(lp)); redraw(wp); return 0;
        case kTrackSetRange:
            s.SetRange(static_cast<int16_t>(LowWord(static_cast<uint64_t>(lp))), static_cast<int16_t>(HighWord(static_cast<uint64_t>(lp))));
            redraw(wp);
            return 0;
        case kTrackSetRangeMin: s.SetRange(static_cast<int32_t>(lp), s.max); redraw(wp); return 0;
        case kTrackSetRangeMax: s.SetRange(s.min, static_cast<int32_t>(lp)); redraw(wp); return 0;
        case kTrackSetTic:
            if (static_cast<int32_t>(lp) <= s.min || static_cast<int32_t>(lp) >= s.max) return 0;
            s.tics.push_back(static_cast<int32_t>(lp));
            redraw(true);
            return 1;
        case kTrackGetTic: return wp < s.tics.size() ? s.tics[wp] : -1;
        case kTrackClearTics: s.tics.clear(); redraw(wp); return 0;
        case kTrackGetNumTics: return static_cast<LResult>(s.TicPositions(GetWindowStyle(w) & kTrackAutoTicks).size());
        case kTrackSetTicFreq: s.ticFrequency = std::max<int32_t>(1, static_cast<int32_t>(wp)); redraw(true); return 0;
        case kTrackSetSel:
            s.selStart = static_cast<int16_t>(LowWord(static_cast<uint64_t>(lp)));
            s.selEnd = static_cast<int16_t>(HighWord(static_cast<uint64_t>(lp)));
            redraw(wp);
            return 0;
        case kTrackSetSelStart: s.selStart = static_cast<int32_t>(lp); redraw(wp); return 0;
        case kTrackSetSelEnd: s.selEnd = static_cast<int32_t>(lp); redraw(wp); return 0;
        case kTrackGetSelStart: return s.selStart;
        case kTrackGetSelEnd: return s.selEnd;
        case kTrackClearSel: s.selStart = s.selEnd = 0; redraw(wp); return 0;
        case kTrackSetPageSize: {
            int32_t old = s.pageSize;
            s.pageSize = static_cast<int32_t>(lp);
            s.pageSizeSet = true;
            return old;
        }
        case kTrackGetPageSize: return s.pageSize;
        case kTrackSetLineSize: {
            int32_t old = s.lineSize;
            s.lineSize = static_cast<int32_t>(lp);
            return old;
        }
        case kTrackGetLineSize: return s.lineSize;
        case kTrackGetThumbRect:
            if (lp) *reinterpret_cast<Rect*>(lp) = ThumbRect(w, *d);
            return 0;
        case kTrackGetChannelRect: {
            int st, len;
            Channel(w, &st, &len);
            Rect r = GetClientRect(w);
            if (lp) *reinterpret_cast<Rect*>(lp) = Vertical(w) ? Rect{r.Width() / 2 - 2, st, r.Width() / 2 + 2, st + len}
                                                               : Rect{st, r.Height() / 2 - 2, st + len, r.Height() / 2 + 2};
            return 0;
        }
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}

LResult UpDownProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    UpDownData* d = UpDownTable().Find(w);
    if (m == kMessageNcCreate) {
        UpDownTable().Make(w);
        return DefaultWindowProcedure(w, m, wp, lp);
    }
    if (!d) return DefaultWindowProcedure(w, m, wp, lp);
    switch (m) {
        case kMessageCreate:
            if (GetWindowStyle(w) & kUpDownAutoBuddy) {
                // The buddy is the sibling made just before, which dialogs put just above in their order.
                WindowHandle previous = GetRelatedWindow(w, kRelationPrevious);
                if (!previous) previous = GetRelatedWindow(w, kRelationNext);
                AttachBuddy(w, *d, previous);
            }
            return 0;
        case kMessageNcDestroy: UpDownTable().Drop(w); return DefaultWindowProcedure(w, m, wp, lp);
        case kMessagePaint: PaintUpDown(w, *d); return 0;
        case kMessageEraseBackground: return 1;
        case kMessageLeftButtonDown: {
            Point p = MousePoint(lp);
            Rect r = GetClientRect(w);
            bool increase = HorizontalUpDown(w) ? p.x >= r.Width() / 2 : p.y < r.Height() / 2;
            d->pressed = increase ? 1 : -1;
            d->pressStart = GetTickCount();
            SetCaptureWindow(w);
            if (d->buddy) SetFocusWindow(d->buddy);
            InvalidateWindowRect(w, nullptr, false);
            StepBy(w, *d, d->pressed * d->state.IncrementAfter(0));
            SetWindowTimer(w, kUpDownTimer, 400);
            return 0;
        }
        case kMessageTimer:
            if (wp == kUpDownTimer && d->pressed) {
                SetWindowTimer(w, kUpDownTimer, 100);
                StepBy(w, *d, d->pressed * d->state.IncrementAfter(GetTickCount() - d->pressStart));
            }
            return 0;
        case kMessageLeftButtonUp:
        case kMessageCaptureChanged:
            if (d->pressed) {
                d->pressed = 0;
                KillWindowTimer(w, kUpDownTimer);
                if (m == kMessageLeftButtonUp) ReleaseCaptureWindow();
                InvalidateWindowRect(w, nullptr, false);
                SendWindowMessage(GetParentWindow(w), HorizontalUpDown(w) ? kMessageHScroll : kMessageVScroll,
                                  MakeLong(kScrollEnd, static_cast<uint32_t>(d->state.pos) & 0xFFFF), static_cast<LParam>(w));
            }
            return 0;
        case kUpDownSetRange:
            d->state.SetRange(static_cast<int16_t>(HighWord(static_cast<uint64_t>(lp))), static_cast<int16_t>(LowWord(static_cast<uint64_t>(lp))));
            return 0;
        case kUpDownGetRange:
            return MakeLong(static_cast<uint32_t>(d->state.upper), static_cast<uint32_t>(d->state.lower));
        case kUpDownSetRange32: d->state.SetRange(static_cast<int32_t>(wp), static_cast<int32_t>(lp)); return 0;
        case kUpDownGetRange32:
            if (wp) *reinterpret_cast<int32_t*>(wp) = d->state.lower;
            if (lp) *reinterpret_cast<int32_t*>(lp) = d->state.upper;
            return 0;
        case kUpDownSetPos: {
            int32_t old = d->state.SetPosition(static_cast<int32_t>(lp));
            SetBuddyText(w, *d);
            return old;
        }
        case kUpDownGetPos: {
            bool error = false;
            if (d->buddy && (GetWindowStyle(w) & kUpDownSetBuddyInt)) {
                int32_t v;
                if (UpDownState::ParsePosition(GetWindowText(d->buddy), d->state.base, &v)) d->state.SetPosition(v);
                else error = true;
            }
            return MakeLong(static_cast<uint32_t>(d->state.pos), error ? 1 : 0);
        }
        case kUpDownSetBuddy: {
            WindowHandle old = d->buddy;
            AttachBuddy(w, *d, static_cast<WindowHandle>(wp));
            return old;
        }
        case kUpDownGetBuddy: return d->buddy;
        case kUpDownSetAccel: {
            const UpDownAccel* a = reinterpret_cast<const UpDownAccel*>(lp);
            if (!a || wp == 0) return 0;
            d->state.accels.assign(a, a + std::min<size_t>(wp, 64));
            return 1;
        }
        case kUpDownGetAccel: {
            UpDownAccel* a = reinterpret_cast<UpDownAccel*>(lp);
            size_t n = std::min<size_t>(wp, d->state.accels.size());
            for (size_t i = 0; a && i < n; ++i) a[i] = d->state.accels[i];
            return static_cast<LResult>(d->state.accels.size());
        }
        case kUpDownSetBase: {
            uint32_t old = d->state.base;
            if (wp != 10 && wp != 16) return 0;
            d->state.base = static_cast<uint32_t>(wp);
            SetBuddyText(w, *d);
            return old;
        }
        case kUpDownGetBase: return d->state.base;
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}

LResult ProgressBarProcedure(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
    ProgressData* d = ProgressTable().Find(w);
    if (m == kMessageNcCreate) {
        ProgressTable().Make(w);
        return DefaultWindowProcedure(w, m, wp, lp);
    }
    if (!d) return DefaultWindowProcedure(w, m, wp, lp);
    ProgressState& s = d->state;
    auto redraw = [&]() {
        InvalidateWindowRect(w, nullptr, false);
    };
    switch (m) {
        case kMessageNcDestroy: ProgressTable().Drop(w); return DefaultWindowProcedure(w, m, wp, lp);
        case kMessagePaint: PaintProgress(w, *d); return 0;
        case kMessageEraseBackground: return 1;
        case kProgressSetRange: {
            LResult old = MakeLong(static_cast<uint32_t>(s.min), static_cast<uint32_t>(s.max));
            s.SetRange(LowWord(static_cast<uint64_t>(lp)), HighWord(static_cast<uint64_t>(lp)));
            redraw();
            return old;
        }
        case kProgressSetRange32: {
            LResult old = MakeLong(static_cast<uint32_t>(s.min), static_cast<uint32_t>(s.max));
            s.SetRange(static_cast<int32_t>(wp), static_cast<int32_t>(lp));
            redraw();
            return old;
        }
        case kProgressGetRange: return wp ? s.min : s.max;
        case kProgressSetPos: {
            int32_t old = s.SetPosition(static_cast<int32_t>(wp));
            redraw();
            return old;
        }
        case kProgressGetPos: return s.pos;
        case kProgressDeltaPos: {
            int32_t old = s.Delta(static_cast<int32_t>(wp));
            redraw();
            return old;
        }
        case kProgressSetStep: {
            int32_t old = s.step;
            s.step = static_cast<int32_t>(wp);
            return old;
        }
        case kProgressStepIt: {
            int32_t old = s.StepIt();
            redraw();
            return old;
        }
    }
    return DefaultWindowProcedure(w, m, wp, lp);
}

}  // namespace sys::controls

// The tab ruler control and the press-and-hold scroll arrows beside it.
#include "ui/tab_ruler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "system/controls/control_messages.h"
#include "system/draw/text.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/framework_internal.h"

namespace {

std::uint32_t Fail(std::uint32_t code) { return SetFrameworkError(code); }

// ---- Drawing --------------------------------------------------------------------

void FillBox(sys::DeviceContext dc, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
             sys::ColorRef colour) {
    const sys::DrawObject brush = sys::NewSolidBrush(colour);
    sys::FillRectWithBrush(dc, sys::DrawRect{left, top, right, bottom}, brush);
    sys::DeleteDrawingObject(brush);
}

// A filled triangle of the width, its apex at (x, apexY) and its base height pixels away (up or down).
void Triangle(sys::DeviceContext dc, std::int32_t x, std::int32_t apexY, std::int32_t height, sys::ColorRef colour) {
    const std::int32_t step = height > 0 ? 1 : -1;
    for (std::int32_t row = 0; row != height; row += step) {
        const std::int32_t half = row * step;
        FillBox(dc, x - half, apexY + row, x + half + 1, apexY + row + 1, colour);
    }
}

// A tab stop's mark: a stem up from the baseline with its foot showing the
// alignment (left foot for right stops, right foot for left ones, both for
// centred and aligned ones, a dot beside the stem for the aligned ones).
void StopMark(sys::DeviceContext dc, std::int32_t x, std::int32_t top, std::int32_t bottom, std::uint8_t kind,
              sys::ColorRef colour) {
    FillBox(dc, x, top, x + 1, bottom, colour);
    const bool leftFoot = kind != 0, rightFoot = kind != 2;
    FillBox(dc, leftFoot ? x - 4 : x, bottom - 2, rightFoot ? x + 5 : x + 1, bottom, colour);
    if (kind == 3) FillBox(dc, x + 2, top + 1, x + 4, top + 3, colour);
}

struct Bands {
    std::int32_t top, bottom;
    std::int32_t markerHeight;  // the indent triangles
    std::int32_t stopTop, stopBottom;
};

Bands BandsOf(const sys::DrawRect& area) {
    Bands b{area.top, area.bottom, 0, 0, 0};
    const std::int32_t height = area.bottom - area.top;
    b.markerHeight = std::clamp(height / 4, 3, 6);
    b.stopTop = area.top + b.markerHeight + 2;
    b.stopBottom = area.bottom - b.markerHeight - 2;
    if (b.stopBottom - b.stopTop < 4) b.stopBottom = b.stopTop + 4;
    return b;
}

void Marker(sys::DeviceContext dc, const Bands& b, std::int32_t x, std::uint8_t kind, sys::ColorRef colour) {
    if (kind == kRulerFirstLine) Triangle(dc, x, b.top + b.markerHeight, -b.markerHeight, colour);  // points down
    else Triangle(dc, x, b.bottom - b.markerHeight, b.markerHeight, colour);                        // points up
}

// The divisions from the ruler's 0 to the end of its range: each one's label
// ending at it, then its ticks.
void DrawTicks(sys::DeviceContext dc, const TabRulerMarks& marks, std::int32_t offset, const sys::DrawRect& area,
               std::int32_t top, std::int32_t m, sys::ColorRef colour, sys::ColorRef labelColour) {
    const TabRulerTicks& t = marks.ticks;
    if (t.division <= 0 || t.tickSpacing <= 0 || t.pattern.empty() || m < 4) return;
    const std::int32_t zero = area.left + kTabRulerMargin - offset;
    const std::int32_t last = std::min(area.right - 1, zero + FixedRoundToInt(FixedMultiply(marks.range, marks.scale)));
    auto round = [](std::int64_t fixed) { return static_cast<std::int32_t>((fixed + 0x8000) >> 16); };
    sys::LogicalFont record;
    record.height = -(9 * m / 15);
    std::memcpy(record.faceName, "Arial", 6);
    const sys::DrawObject font = sys::NewFontFromRecord(record);
    const sys::DrawObject previous = font ? sys::SelectDrawingObject(dc, font) : 0;
    const std::uint32_t align = sys::SetTextAlign(dc, sys::kAlignRight | sys::kAlignBaseline);
    const int mode = sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
    const sys::ColorRef text = sys::SetTextColor(dc, labelColour);
    std::int64_t label = 0;
    for (std::int64_t p = 0; zero + round(p) <= last; p += t.division, label += t.labelStep) {
        const std::int32_t at = zero + round(p);
        if (at >= area.left - round(t.division) - 1) {
            char digits[16];
            const bool half = (label & 0xFFFF) != 0;
            std::snprintf(digits, sizeof digits, half ? "%lld.5" : "%lld", static_cast<long long>(label >> 16));
            sys::DrawTextOut(dc, at, top + 8 * m / 15, digits, static_cast<int>(std::strlen(digits)));
        }
        for (std::size_t k = 0; k < t.pattern.size(); k++) {
            const std::int32_t tick = zero + round(p + static_cast<std::int64_t>(k) * t.tickSpacing);
            if (tick > last) break;
            if (tick < area.left) continue;
            FillBox(dc, tick, top + t.pattern[k] * m / 15, tick + 1, top + m - 2, colour);
        }
    }
    sys::SetTextColor(dc, text);
    sys::SetBackgroundMode(dc, mode);
    sys::SetTextAlign(dc, align);
    if (font) {
        sys::SelectDrawingObject(dc, previous);
        sys::DeleteDrawingObject(font);
    }
}

}  // namespace

std::int32_t TabRulerPixels(const TabRulerMarks& marks, Fixed position) {
    return FixedRoundToInt(FixedMultiply(position, marks.scale));
}

std::int32_t TabRulerClientX(const TabRulerMarks& marks, std::int32_t offset, Fixed position) {
    return kTabRulerMargin + TabRulerPixels(marks, position) - offset;
}

std::int32_t TabRulerMaxOffset(const TabRulerMarks& marks, std::int32_t itemWidth) {
    return std::max(0, TabRulerPixels(marks, marks.range) + 1 - (itemWidth - 2 * kTabRulerMargin));
}

void DrawTabRuler(sys::DeviceContext dc, const TabRulerMarks& marks, std::int32_t offset, const sys::DrawRect& area,
                  bool focused) {
    const sys::ColorRef face = sys::GetSystemColor(sys::kColorButtonFace);
    const sys::ColorRef paper = sys::GetSystemColor(sys::kColorWindow);
    const sys::ColorRef ink = sys::GetSystemColor(sys::kColorWindowText);
    const sys::ColorRef shade = sys::GetSystemColor(sys::kColorButtonShadow);
    FillBox(dc, area.left, area.top, area.right, area.bottom, face);
    const Bands b = BandsOf(area);
    auto x = [&](Fixed position) { return area.left + TabRulerClientX(marks, offset, position); };
    // The range as paper between two edges, clipped to the item.
    const std::int32_t start = std::max(area.left, x(0)), end = std::min(area.right, x(marks.range) + 1);
    if (start < end) {
        FillBox(dc, start, b.stopTop - 1, end, b.stopBottom + 1, paper);
        FillBox(dc, start, b.stopBottom, end, b.stopBottom + 1, shade);
    }
    // The divisions as a view ruler of the system's ruler thickness (the
    // menu bar's height) draws them, its inner edge on the paper's lower edge.
    const std::int32_t m = std::min<std::int32_t>(sys::GetSystemMetric(sys::kMetricMenuHeight), b.stopBottom + 2 - area.top);
    DrawTicks(dc, marks, offset, area, b.stopBottom + 2 - m, m, shade, ink);
    for (const TabRulerStop& stop : marks.stops) StopMark(dc, x(stop.position), b.stopTop, b.stopBottom, stop.kind, ink);
    if (marks.indents) {
        Marker(dc, b, x(marks.leftIndent), kRulerLeftIndent, ink);
        Marker(dc, b, x(marks.leftIndent + marks.firstLine), kRulerFirstLine, ink);
        Marker(dc, b, x(marks.rightIndent), kRulerRightIndent, ink);
    }
    if (marks.dragKind != kRulerNothing && marks.dragPosition >= 0 && marks.dragPosition <= marks.range) {
        const std::int32_t at = x(marks.dragPosition);
        // The feedback line, inverted so that it shows on any background, under the item itself.
        sys::InvertRectangle(dc, sys::DrawRect{at, area.top, at + 1, area.bottom});
        if (marks.dragKind >= kRulerLeftIndent) Marker(dc, b, at, marks.dragKind, ink);
        else StopMark(dc, at, b.stopTop, b.stopBottom, marks.dragKind, ink);
    }
    if (focused) {
        for (std::int32_t px = area.left; px < area.right; px += 2) {
            sys::SetPixelColor(dc, px, area.top, ink);
            sys::SetPixelColor(dc, px, area.bottom - 1, ink);
        }
    }
}

// ---- The control ----------------------------------------------------------------

namespace {

using Key = std::pair<std::uint32_t, std::int32_t>;  // window id, item

struct RulerControl {
    sys::WindowProcedure previous = nullptr;
    TabRulerMarks marks;
    std::int32_t offset = 0;
    bool alternate = false;
    bool dragging = false;
    std::int32_t lastPixel = 0;
    bool arrow = false;  // a scroll arrow rather than the ruler
    // A drag source: a button whose drags end on the ruler item.
    std::int32_t sourceOf = 0;
    sys::Point pressed{};
    bool pressing = false;
};

std::map<Key, RulerControl> gRulers;
std::map<sys::WindowHandle, Key> gRulerWindows;

RulerControl* CurrentRuler(std::int32_t item, std::uint32_t* error) {
    FrameworkWindowRecord* window = CurrentRecord();
    if (!window) {
        *error = Fail(kFrameworkNoWindow);
        return nullptr;
    }
    auto it = gRulers.find({window->id, item});
    if (it == gRulers.end() || it->second.arrow) {
        *error = Fail(kFrameworkNoControl);
        return nullptr;
    }
    *error = 0;
    return &it->second;
}

std::int32_t ItemWidth(std::uint32_t windowId, std::int32_t item) {
    FrameworkWindowRecord* window = FindRecord(windowId);
    if (!window) return 0;
    const sys::WindowHandle w = sys::GetDialogItem(window->window, static_cast<std::uint32_t>(item));
    return w ? sys::GetClientRect(w).Width() : 0;
}

std::int32_t Report(const Key& key, std::int32_t code, std::intptr_t value) {
    FrameworkWindowRecord* window = FindRecord(key.first);
    if (!window) return 0;
    return DeliverEvent(window, kEventItemHit, key.second, code, value);
}

void EndDrag(const Key& key, RulerControl& ruler) {
    if (!ruler.dragging) return;
    ruler.dragging = false;
    Report(key, kRulerDropped, ruler.lastPixel);
}

// The mouse over the ruler item, in its pixels from the origin; kRulerOffRuler elsewhere.
std::int32_t PixelOverRuler(std::uint32_t windowId, std::int32_t rulerItem, sys::Point screen) {
    FrameworkWindowRecord* window = FindRecord(windowId);
    auto it = gRulers.find({windowId, rulerItem});
    if (!window || it == gRulers.end()) return kRulerOffRuler;
    const sys::WindowHandle ruler = sys::GetDialogItem(window->window, static_cast<std::uint32_t>(rulerItem));
    if (!ruler || !sys::IsWindowVisible(ruler)) return kRulerOffRuler;
    const sys::Rect r = sys::GetWindowRect(ruler);
    if (screen.x < r.left || screen.x >= r.right || screen.y < r.top || screen.y >= r.bottom) return kRulerOffRuler;
    return screen.x - r.left - kTabRulerMargin + it->second.offset;
}

sys::LResult SourceProc(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp, const Key& key,
                        RulerControl& source) {
    const sys::WindowProcedure previous = source.previous;
    const std::int32_t rulerItem = source.sourceOf;
    auto pass = [&] {
        return previous ? sys::CallWindowProcedure(previous, w, m, wp, lp) : sys::DefaultWindowProcedure(w, m, wp, lp);
    };
    auto screenOf = [&](sys::LParam l) { return sys::ClientToScreen(w, {sys::PointXOf(l), sys::PointYOf(l)}); };
    switch (m) {
        case sys::kMessageLeftButtonDown:
            source.pressing = sys::IsWindowEnabled(w);
            source.dragging = false;
            source.pressed = screenOf(lp);
            return pass();
        case sys::kMessageMouseMove: {
            if (!source.pressing || !(wp & sys::kMouseKeyLeft)) return pass();
            const sys::Point at = screenOf(lp);
            if (!source.dragging) {
                if (std::abs(at.x - source.pressed.x) < 3 && std::abs(at.y - source.pressed.y) < 3) return pass();
                source.dragging = true;
                // The button lets go of its pressed look; the drag goes on under this capture.
                pass();
                sys::SendWindowMessage(w, sys::kButtonSetState, 0);
                if (sys::GetCaptureWindow() != w) sys::SetCaptureWindow(w);
                Report(key, kRulerSourceDragged, 0);
            }
            const std::int32_t pixel = PixelOverRuler(key.first, rulerItem, at);
            source.lastPixel = pixel;
            Report({key.first, rulerItem}, kRulerDragged, pixel);
            return 0;
        }
        case sys::kMessageLeftButtonUp: {
            source.pressing = false;
            if (!source.dragging) return pass();
            source.dragging = false;
            const std::int32_t pixel = PixelOverRuler(key.first, rulerItem, screenOf(lp));
            sys::ReleaseCaptureWindow();
            Report({key.first, rulerItem}, kRulerDropped, pixel);
            return 0;
        }
        case sys::kMessageCaptureChanged:
            if (source.dragging && static_cast<sys::WindowHandle>(lp) != w) {
                source.dragging = source.pressing = false;
                Report({key.first, rulerItem}, kRulerDropped, kRulerOffRuler);
                return 0;
            }
            return pass();
    }
    return pass();
}

sys::LResult RulerProc(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) {
    auto found = gRulerWindows.find(w);
    auto it = found == gRulerWindows.end() ? gRulers.end() : gRulers.find(found->second);
    if (it == gRulers.end()) return sys::DefaultWindowProcedure(w, m, wp, lp);
    const Key key = it->first;
    const sys::WindowProcedure previous = it->second.previous;
    auto pass = [&] {
        return previous ? sys::CallWindowProcedure(previous, w, m, wp, lp) : sys::DefaultWindowProcedure(w, m, wp, lp);
    };
    if (m == sys::kMessageNcDestroy) {
        gRulerWindows.erase(w);
        gRulers.erase(key);
        return previous ? sys::CallWindowProcedure(previous, w, m, wp, lp) : sys::DefaultWindowProcedure(w, m, wp, lp);
    }
    if (it->second.sourceOf) return SourceProc(w, m, wp, lp, key, it->second);
    if (it->second.arrow) {
        // A scroll arrow reports its press at once; the button's own
        // handling (pressed look, capture, the click) goes on as usual.
        if (m == sys::kMessageLeftButtonDown || m == sys::kMessageLeftButtonDoubleClick) {
            const sys::LResult result = pass();
            if (sys::IsWindowEnabled(w)) Report(key, kRulerArrowPressed, 0);
            return result;
        }
        return pass();
    }
    RulerControl& ruler = it->second;
    auto pixelOf = [&](sys::LParam l) { return sys::PointXOf(l) - kTabRulerMargin + ruler.offset; };
    switch (m) {
        case sys::kMessageNcHitTest: {
            const sys::LResult hit = pass();
            return hit == sys::kHitTransparent ? sys::kHitClient : hit;
        }
        case sys::kMessageEraseBackground: return 1;
        case sys::kMessagePaint: {
            sys::PaintInfo paint;
            const std::uintptr_t dc = sys::BeginPaint(w, &paint);
            if (dc) {
                const sys::Rect r = sys::GetClientRect(w);
                DrawTabRuler(static_cast<sys::DeviceContext>(dc), ruler.marks, ruler.offset,
                             sys::DrawRect{r.left, r.top, r.right, r.bottom}, sys::GetFocusWindow() == w);
            }
            sys::EndPaint(w, paint);
            return 0;
        }
        case sys::kMessageGetDialogCode: return sys::kDialogCodeWantChars;
        case sys::kMessageSetFocus:
        case sys::kMessageKillFocus:
            sys::InvalidateWindowRect(w, nullptr, false);
            return pass();
        case sys::kMessageKeyDown:
            if (Report(key, kRulerKey, static_cast<std::intptr_t>(wp)) == kEventHandled) return 0;
            return pass();
        case sys::kMessageLeftButtonDown:
        case sys::kMessageLeftButtonDoubleClick:
            if (!sys::IsWindowEnabled(w)) return 0;
            if (sys::GetFocusWindow() != w) sys::SetFocusWindow(w);
            sys::SetCaptureWindow(w);
            ruler.alternate = (sys::GetKeyState(sys::kKeyMenu) & 0x8000) != 0;
            ruler.dragging = true;
            ruler.lastPixel = pixelOf(lp);
            Report(key, kRulerMouseDown, ruler.lastPixel);
            return 0;
        case sys::kMessageMouseMove:
            if (!ruler.dragging) return 0;
            ruler.lastPixel = pixelOf(lp);
            Report(key, kRulerDragged, ruler.lastPixel);
            return 0;
        case sys::kMessageLeftButtonUp:
            if (!ruler.dragging) return 0;
            ruler.lastPixel = pixelOf(lp);
            sys::ReleaseCaptureWindow();  // may send the capture change, which finds the drag over
            if (auto again = gRulers.find(key); again != gRulers.end()) EndDrag(key, again->second);
            return 0;
        case sys::kMessageCaptureChanged:
            // Capture taken away mid-drag: the item goes where it was last shown.
            if (static_cast<sys::WindowHandle>(lp) != w) {
                auto again = gRulers.find(key);
                if (again != gRulers.end() && again->second.dragging) {
                    EndDrag(key, again->second);
                    return 0;
                }
            }
            return pass();
    }
    return pass();
}

std::uint32_t Attach(std::int32_t item, bool arrow) {
    ClearFrameworkError();
    FrameworkWindowRecord* window = CurrentRecord();
    if (!window) return Fail(kFrameworkNoWindow);
    const sys::WindowHandle w = sys::GetDialogItem(window->window, static_cast<std::uint32_t>(item));
    if (!w) return Fail(kFrameworkNoControl);
    const Key key{window->id, item};
    auto it = gRulers.find(key);
    if (it != gRulers.end()) {
        it->second.arrow = arrow;
        return 0;
    }
    RulerControl ruler;
    ruler.arrow = arrow;
    ruler.previous = sys::SetWindowProcedure(w, RulerProc);
    gRulers[key] = ruler;
    gRulerWindows[w] = key;
    if (!arrow)
        sys::SetWindowLongValue(w, sys::kLongStyle,
                                sys::GetWindowStyle(w) | sys::kStaticNotify | sys::kStyleTabStop);
    return 0;
}

}  // namespace

std::uint32_t CreateTabRuler(std::int32_t item) { return Attach(item, false); }

std::uint32_t MakeTabRulerDragSource(std::int32_t item, std::int32_t ruler) {
    if (std::uint32_t e = Attach(item, true)) return e;
    gRulers[{CurrentRecord()->id, item}].sourceOf = ruler;
    return 0;
}
std::uint32_t MakeTabRulerArrow(std::int32_t item) { return Attach(item, true); }

std::uint32_t SetTabRulerMarks(std::int32_t item, const TabRulerMarks& marks) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    RulerControl* ruler = CurrentRuler(item, &error);
    if (!ruler) return error;
    ruler->marks = marks;
    ruler->offset = std::clamp(ruler->offset, 0, TabRulerMaxOffset(marks, ItemWidth(CurrentRecord()->id, item)));
    if (const sys::WindowHandle w = CurrentItemWindow(item)) sys::InvalidateWindowRect(w, nullptr, false);
    return 0;
}

std::uint32_t GetTabRulerMarks(std::int32_t item, TabRulerMarks* out) {
    ClearFrameworkError();
    if (!out) return Fail(kFrameworkBadArgument);
    std::uint32_t error = 0;
    RulerControl* ruler = CurrentRuler(item, &error);
    if (!ruler) return error;
    *out = ruler->marks;
    return 0;
}

std::uint32_t ScrollTabRuler(std::int32_t item, std::int32_t delta, std::int32_t* outMoved) {
    ClearFrameworkError();
    if (outMoved) *outMoved = 0;
    std::uint32_t error = 0;
    RulerControl* ruler = CurrentRuler(item, &error);
    if (!ruler) return error;
    const std::int32_t most = TabRulerMaxOffset(ruler->marks, ItemWidth(CurrentRecord()->id, item));
    const std::int32_t to = std::clamp(ruler->offset + delta, 0, most);
    if (outMoved) *outMoved = to - ruler->offset;
    if (to != ruler->offset) {
        ruler->offset = to;
        if (const sys::WindowHandle w = CurrentItemWindow(item)) sys::InvalidateWindowRect(w, nullptr, false);
    }
    return 0;
}

std::uint32_t GetTabRulerScroll(std::int32_t item, std::int32_t* outOffset, std::int32_t* outMaxOffset) {
    ClearFrameworkError();
    std::uint32_t error = 0;
    RulerControl* ruler = CurrentRuler(item, &error);
    if (!ruler) return error;
    if (outOffset) *outOffset = ruler->offset;
    if (outMaxOffset) *outMaxOffset = TabRulerMaxOffset(ruler->marks, ItemWidth(CurrentRecord()->id, item));
    return 0;
}

std::uint32_t GetTabRulerAlternatePick(std::int32_t item, bool* outAlternate) {
    ClearFrameworkError();
    if (!outAlternate) return Fail(kFrameworkBadArgument);
    std::uint32_t error = 0;
    RulerControl* ruler = CurrentRuler(item, &error);
    if (!ruler) return error;
    *outAlternate = ruler->alternate;
    return 0;
}

bool IsMouseOverItem(std::int32_t item) {
    const sys::WindowHandle w = CurrentItemWindow(item);
    if (!w) return false;
    const sys::Rect r = sys::GetWindowRect(w);
    const sys::Point p = sys::GetCursorPosition();
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool IsMouseDownOverItem(std::int32_t item, bool* outButtonDown) {
    const bool down = (sys::GetAsyncKeyState(sys::kKeyLeftButton) & 0x8000) != 0;
    if (outButtonDown) *outButtonDown = down;
    return down && IsMouseOverItem(item);
}

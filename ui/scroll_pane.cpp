// Scrolling panes over dialog items of framework windows.
#include "ui/scroll_pane.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "system/controls/control_messages.h"
#include "system/controls/scroll_bars.h"
#include "system/draw/draw.h"
#include "system/draw/text.h"
#include "system/window/messages.h"
#include "system/window/window.h"
#include "ui/framework_errors.h"
#include "ui/framework_internal.h"

namespace {

struct Piece {
    std::string text;  // without line breaks
    std::int16_t style = kPaneTextPlain;
};
using Line = std::vector<Piece>;

struct Pane {
    std::uint32_t flags = 0, options = 0, moreOptions = 0;
    std::vector<Line> paragraphs{Line{}};  // as added, one per line break
    std::vector<Line> lines;               // wrapped at the width below
    std::int32_t wrappedWidth = -1;
    std::int32_t lineHeight = 14;
    std::int32_t top = 0;
    CellList cells = kNoHandle;
    sys::WindowHandle window = 0;
    sys::WindowProcedure previous = nullptr;
};

using Key = std::pair<std::uint32_t, std::int32_t>;  // window id, item
std::map<Key, Pane> gPanes;
std::map<sys::WindowHandle, Key> gPaneWindows;

std::uint32_t Fail(std::uint32_t code) { return SetFrameworkError(code); }

void Sweep() {
    for (auto it = gPanes.begin(); it != gPanes.end();) {
        if (FindRecord(it->first.first) == nullptr) {
            gPaneWindows.erase(it->second.window);
            it = gPanes.erase(it);
        } else {
            ++it;
        }
    }
}

Pane* Find(std::int32_t item, std::uint32_t* error) {
    *error = 0;
    FrameworkWindowRecord* record = CurrentRecord();
    if (item < 0) *error = Fail(kFrameworkBadArgument);
    else if (record == nullptr) *error = Fail(kFrameworkNoWindow);
    if (*error) return nullptr;
    auto it = gPanes.find({record->id, item});
    if (it == gPanes.end()) {
        *error = Fail(kFrameworkNoControl);
        return nullptr;
    }
    return &it->second;
}

// A context with the pane's font, for measuring; the caller deletes it.
sys::DeviceContext MeasuringContext(sys::WindowHandle w) {
    const sys::DeviceContext dc = sys::NewScreenInformationContext();
    if (dc == 0) return 0;
    const auto font = static_cast<sys::DrawObject>(sys::SendWindowMessage(w, sys::kMessageGetFont, 0, 0));
    if (font) sys::SelectDrawingObject(dc, font);
    return dc;
}

std::int32_t Width(sys::DeviceContext dc, const std::string& text) {
    sys::DrawSize size;
    if (text.empty() || dc == 0 || !sys::GetTextExtentOf(dc, text.data(), static_cast<int>(text.size()), &size))
        return static_cast<std::int32_t>(text.size()) * 6;
    return size.cx;
}

// Wraps the paragraphs at the width: words stay whole where they fit, blanks
// after a word go with it, a word wider than the pane stands alone.
void Wrap(Pane& pane, std::int32_t width) {
    pane.lines.clear();
    pane.wrappedWidth = width;
    const sys::DeviceContext dc = MeasuringContext(pane.window);
    sys::DrawSize size;
    if (dc && sys::GetTextExtentOf(dc, "Ay", 2, &size)) pane.lineHeight = size.cy + 1;
    const std::int32_t room = std::max(1, width - 4);
    for (const Line& paragraph : pane.paragraphs) {
        Line line;
        std::int32_t x = 0;
        auto append = [&line](const std::string& text, std::int16_t style) {
            if (!line.empty() && line.back().style == style) line.back().text += text;
            else line.push_back({text, style});
        };
        for (const Piece& piece : paragraph) {
            std::size_t at = 0;
            while (at < piece.text.size()) {
                std::size_t end = piece.text.find(' ', at);
                end = end == std::string::npos ? piece.text.size() : piece.text.find_first_not_of(' ', end);
                if (end == std::string::npos) end = piece.text.size();
                const std::string token = piece.text.substr(at, end - at);
                std::string word = token;
                while (!word.empty() && word.back() == ' ') word.pop_back();
                if (x > 0 && x + Width(dc, word) > room) {
                    pane.lines.push_back(std::move(line));
                    line.clear();
                    x = 0;
                }
                append(token, piece.style);
                x += Width(dc, token);
                at = end;
            }
        }
        pane.lines.push_back(std::move(line));
    }
    if (dc) sys::DeleteContext(dc);
}

std::int32_t VisibleLines(const Pane& pane) {
    const std::int32_t height = pane.window ? sys::GetClientRect(pane.window).Height() : 0;
    return std::max(1, height / std::max(1, pane.lineHeight));
}

void Relayout(Pane& pane) {
    const std::int32_t width = pane.window ? sys::GetClientRect(pane.window).Width() : 0;
    if (width != pane.wrappedWidth) Wrap(pane, width);
}

bool Fixed(const Pane& pane) { return (pane.flags & kPaneFixedCells) != 0; }

void UpdateScrollBar(Pane& pane) {
    if (pane.window == 0) return;
    if (Fixed(pane)) {
        pane.top = 0;
        return;
    }
    Relayout(pane);
    const std::int32_t count = pane.cells != kNoHandle ? 1 : static_cast<std::int32_t>(pane.lines.size());
    const std::int32_t visible = VisibleLines(pane);
    pane.top = std::clamp(pane.top, 0, std::max(0, count - visible));
    sys::ScrollInfo info;
    info.mask = sys::kScrollInfoRange | sys::kScrollInfoPage | sys::kScrollInfoPos;
    info.min = 0;
    info.max = std::max(0, count - 1);
    info.page = static_cast<std::uint32_t>(visible);
    info.pos = pane.top;
    sys::SetWindowScrollInfo(pane.window, sys::kScrollBarVerticalOfWindow, info, true);
}

void Changed(Pane& pane) {
    pane.wrappedWidth = -1;
    UpdateScrollBar(pane);
    if (pane.window) sys::InvalidateWindowRect(pane.window, nullptr, true);
}

void FillRect(sys::DeviceContext dc, const sys::DrawRect& rect, int colour) {
    const sys::DrawObject brush = sys::NewSolidBrush(sys::GetSystemColor(colour));
    if (!brush) return;
    sys::FillRectWithBrush(dc, rect, brush);
    sys::DeleteDrawingObject(brush);
}

void Paint(Pane& pane, sys::DeviceContext dc) {
    Relayout(pane);
    const sys::Rect client = sys::GetClientRect(pane.window);
    FillRect(dc, {0, 0, client.Width(), client.Height()}, Fixed(pane) ? sys::kColorButtonFace : sys::kColorWindow);
    if (Fixed(pane)) {
        if (pane.cells != kNoHandle) DrawCellList(pane.cells, dc, 0, 0, client.Width(), client.Height());
        return;
    }
    if (pane.cells != kNoHandle) {
        DrawCellList(pane.cells, dc, 2, 2, client.Width() - 2, 2 + pane.lineHeight);
        return;
    }
    const auto font = static_cast<sys::DrawObject>(sys::SendWindowMessage(pane.window, sys::kMessageGetFont, 0, 0));
    const int level = sys::SaveContext(dc);
    if (font) sys::SelectDrawingObject(dc, font);
    sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
    for (std::int32_t i = pane.top; i < static_cast<std::int32_t>(pane.lines.size()); ++i) {
        const std::int32_t y = (i - pane.top) * pane.lineHeight;
        if (y >= client.Height()) break;
        std::int32_t x = 2;
        for (const Piece& run : pane.lines[static_cast<std::size_t>(i)]) {
            const std::int32_t w = Width(dc, run.text);
            const bool highlighted = run.style == kPaneTextHighlighted;
            if (highlighted) FillRect(dc, {x, y, x + w, y + pane.lineHeight}, sys::kColorHighlight);
            sys::SetTextColor(dc, sys::GetSystemColor(highlighted ? sys::kColorHighlightText : sys::kColorWindowText));
            sys::DrawTextOut(dc, x, y, run.text.data(), static_cast<int>(run.text.size()));
            x += w;
        }
    }
    sys::RestoreContext(dc, level);
}

void ScrollTo(Pane& pane, std::int32_t line) {
    const std::int32_t before = pane.top;
    pane.top = line;
    UpdateScrollBar(pane);
    if (pane.top != before && pane.window) sys::InvalidateWindowRect(pane.window, nullptr, true);
}

sys::LResult PaneWindowProc(sys::WindowHandle w, std::uint32_t m, sys::WParam wp, sys::LParam lp) {
    auto found = gPaneWindows.find(w);
    auto it = found == gPaneWindows.end() ? gPanes.end() : gPanes.find(found->second);
    if (it == gPanes.end()) return sys::DefaultWindowProcedure(w, m, wp, lp);
    Pane& pane = it->second;
    const sys::WindowProcedure previous = pane.previous;
    switch (m) {
        case sys::kMessageEraseBackground: return 1;
        case sys::kMessagePaint: {
            sys::PaintInfo paint;
            const std::uintptr_t dc = sys::BeginPaint(w, &paint);
            if (dc) Paint(pane, static_cast<sys::DeviceContext>(dc));
            sys::EndPaint(w, paint);
            return 0;
        }
        case sys::kMessageSize: UpdateScrollBar(pane); break;
        case sys::kMessageVScroll: {
            const std::int32_t page = VisibleLines(pane);
            std::int32_t line = pane.top;
            switch (sys::LowWord(wp)) {
                case sys::kScrollLineUp: --line; break;
                case sys::kScrollLineDown: ++line; break;
                case sys::kScrollPageUp: line -= page; break;
                case sys::kScrollPageDown: line += page; break;
                case sys::kScrollThumbTrack:
                case sys::kScrollThumbPosition: line = sys::HighWord(wp); break;
                case sys::kScrollTop: line = 0; break;
                case sys::kScrollBottom: line = static_cast<std::int32_t>(pane.lines.size()); break;
                default: return 0;
            }
            ScrollTo(pane, line);
            return 0;
        }
        case sys::kMessageMouseWheel:
            ScrollTo(pane, pane.top - static_cast<std::int16_t>(sys::HighWord(wp)) / 120 * 3);
            return 0;
        case sys::kMessageNcDestroy:
            gPaneWindows.erase(w);
            pane.window = 0;
            break;
    }
    return previous ? sys::CallWindowProcedure(previous, w, m, wp, lp) : sys::DefaultWindowProcedure(w, m, wp, lp);
}

}  // namespace

std::uint32_t CreateScrollPaneItem(std::int32_t item, std::uint32_t flags, std::uint32_t options,
                                   std::uint32_t moreOptions) {
    ClearFrameworkError();
    if (item < 0) return Fail(kFrameworkBadArgument);
    FrameworkWindowRecord* record = CurrentRecord();
    if (record == nullptr) return Fail(kFrameworkNoWindow);
    const sys::WindowHandle w = CurrentItemWindow(item);
    if (w == 0) return Fail(kFrameworkNoControl);
    Sweep();
    const Key key{record->id, item};
    if (gPanes.count(key)) return Fail(kFrameworkAlreadyRegistered);
    Pane& pane = gPanes[key];
    pane.flags = flags;
    pane.options = options;
    pane.moreOptions = moreOptions;
    pane.window = w;
    const std::uint32_t style = sys::GetWindowStyle(w);
    sys::SetWindowLongValue(w, sys::kLongStyle,
                            static_cast<std::int64_t>(flags & kPaneFixedCells ? style & ~sys::kStyleVScroll
                                                                              : style | sys::kStyleVScroll));
    sys::SetWindowPosition(w, 0, 0, 0, 0, 0,
                           sys::kPosNoMove | sys::kPosNoSize | sys::kPosNoZOrder | sys::kPosNoActivate |
                               sys::kPosFrameChanged);
    pane.previous = sys::SetWindowProcedure(w, PaneWindowProc);
    gPaneWindows[w] = key;
    Changed(pane);
    return kFrameworkOk;
}

std::uint32_t AddScrollPaneText(std::int32_t item, const char* text, std::int32_t length, std::int16_t style) {
    ClearFrameworkError();
    if (text == nullptr) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    Pane* pane = Find(item, &e);
    if (!pane) return e;
    const std::size_t n = length < 0 ? std::strlen(text) : strnlen(text, static_cast<std::size_t>(length));
    if (n > 255) return Fail(kFrameworkOutOfRange);
    const std::int16_t shown = style == kPaneTextHighlighted ? kPaneTextHighlighted : kPaneTextPlain;
    std::string run;
    auto flush = [&] {
        if (run.empty()) return;
        Line& last = pane->paragraphs.back();
        if (!last.empty() && last.back().style == shown) last.back().text += run;
        else last.push_back({run, shown});
        run.clear();
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            flush();
            pane->paragraphs.emplace_back();
            if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        } else {
            run += text[i];
        }
    }
    flush();
    Changed(*pane);
    return kFrameworkOk;
}

std::uint32_t ClearScrollPane(std::int32_t item) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    Pane* pane = Find(item, &e);
    if (!pane) return e;
    pane->paragraphs.assign(1, Line{});
    pane->top = 0;
    Changed(*pane);
    return kFrameworkOk;
}

std::uint32_t SetScrollPaneCellList(std::int32_t item, CellList list) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    Pane* pane = Find(item, &e);
    if (!pane) return e;
    pane->cells = list;
    pane->top = 0;
    Changed(*pane);
    return kFrameworkOk;
}

std::uint32_t GetScrollPaneLineCount(std::int32_t item, std::int32_t* outCount) {
    ClearFrameworkError();
    if (outCount == nullptr) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    Pane* pane = Find(item, &e);
    if (!pane) return e;
    Relayout(*pane);
    *outCount = static_cast<std::int32_t>(pane->lines.size());
    return kFrameworkOk;
}

std::uint32_t GetScrollPaneTopLine(std::int32_t item, std::int32_t* outLine) {
    ClearFrameworkError();
    if (outLine == nullptr) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    Pane* pane = Find(item, &e);
    if (!pane) return e;
    *outLine = pane->top;
    return kFrameworkOk;
}

std::uint32_t ScrollPaneToLine(std::int32_t item, std::int32_t line) {
    ClearFrameworkError();
    std::uint32_t e = 0;
    Pane* pane = Find(item, &e);
    if (!pane) return e;
    ScrollTo(*pane, line);
    return kFrameworkOk;
}

std::uint32_t GetScrollPaneLineText(std::int32_t item, std::int32_t line, char* buffer, std::int32_t size) {
    ClearFrameworkError();
    if (buffer == nullptr || size <= 0) return Fail(kFrameworkBadArgument);
    std::uint32_t e = 0;
    Pane* pane = Find(item, &e);
    if (!pane) return e;
    Relayout(*pane);
    std::string text;
    if (line >= 0 && line < static_cast<std::int32_t>(pane->lines.size()))
        for (const Piece& p : pane->lines[static_cast<std::size_t>(line)]) text += p.text;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return kFrameworkOk;
}

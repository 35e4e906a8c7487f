#include "text/text_selection_display.h"

#include <algorithm>
#include <vector>

#include "geometry/tool_state.h"
#include "model/document.h"
#include "model/document_view_hooks.h"
#include "model/item_painting.h"
#include "model/item_services.h"
#include "model/spread.h"
#include "model/tool_display.h"
#include "model/view_state.h"
#include "platform/graphics_port.h"
#include "platform/message_parameters.h"
#include "text/composed_lines.h"
#include "text/story.h"
#include "text/text_backdrop.h"
#include "text/text_chain.h"
#include "text/text_drawing.h"

bool TextCaretVisible = false;
std::uint32_t CaretBlinkTicks = 31;

namespace {

std::uint32_t ProgramTicks() { return GetTickCount60(); }
std::uint32_t (*gClock)() = ProgramTicks;
std::uint32_t gLastToggle = 0;

// The horizontal position of an offset in a line, frame coordinates, as
// the walk that draws the line puts it.
Fixed PositionInLine(TextBoxRecord* box, std::int32_t line, std::int32_t offset) {
    return LocateTextRunPosition(box, line, offset);
}

// The line's start and end offsets (story offsets).
void LineSpan(TextBoxRecord* box, std::int32_t line, std::int32_t* start, std::int32_t* end) {
    const LineRecord* lines = GetBoxLines(box);
    StoryRecord* story = DerefStory(GetBoxStory(box));
    *start = box->firstCharOffset + lines[line].start;
    *end = story ? story->length : *start;
    for (std::int32_t i = line + 1; i < box->lineCount; ++i)
        if (lines[i].kind != kLineRule) {
            *end = box->firstCharOffset + lines[i].start;
            break;
        }
}

// A point of the text (frame coordinates) on the page. Text on a path
// stands where its glyphs are drawn: h is the distance along the path, v
// the distance across it, turned as the path runs at h.
FixedPoint FramePointToPage(Fixed v, Fixed h) {
    if (!TextDrawing.onPath) return TextToPage(v, h);
    TransformRecord t;
    GetItemGeometryHooks().textPathTransform(TextDrawing.box, h, &t);
    return TransformPoint(v, h, &t);
}

// The distance of one view pixel in page units.
Fixed PagePixel() {
    const Fixed scale = ItemViewScale();
    return scale > 0 ? static_cast<Fixed>(static_cast<std::int64_t>(kFixedOne) * kFixedOne / scale) : kFixedOne;
}

// Samples along a text path's strip: enough that a bend of the path is
// followed within a few points.
constexpr Fixed kPathStripStep = 4 * kFixedOne;
constexpr int kPathStripSamples = 64;

void InvertFrameRect(Fixed top, Fixed left, Fixed bottom, Fixed right) {
    const FixedRect& f = TextDrawing.columns.frame;
    if (!TextDrawing.transformed) {
        ShortRect r = TextRectToView(f.top + top, f.left + left, f.top + bottom, f.left + right);
        if (r.right <= r.left) r.right = static_cast<std::int16_t>(r.left + 1);
        // A line scrolled out of the view is not inverted over the rulers.
        ShortRect view{}, shown{};
        GetDocViewRect(&view);
        if (IntersectShortRects(r, view, &shown)) InvertShortRect(shown);
        return;
    }
    std::vector<sys::DrawPoint> pts;
    auto add = [&pts](const FixedPoint& p) { pts.push_back({MapFixedCoordToView(p.h), MapFixedCoordToView(p.v)}); };
    if (TextDrawing.onPath) {
        // The band follows the path: its top edge forwards, its bottom edge back.
        // A caret keeps a pixel's width so that it shows.
        right = std::max(right, left + PagePixel());
        const std::int64_t span = static_cast<std::int64_t>(right) - left;
        const int n = static_cast<int>(std::clamp<std::int64_t>(span / kPathStripStep, 1, kPathStripSamples));
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i <= n; ++i) {
                const int step = pass == 0 ? i : n - i;
                const Fixed h = static_cast<Fixed>(left + span * step / n);
                add(FramePointToPage(f.top + (pass == 0 ? top : bottom), f.left + h));
            }
    } else {
        for (const FixedPoint& c : {TextToPage(f.top + top, f.left + left), TextToPage(f.top + top, f.left + right),
                                    TextToPage(f.top + bottom, f.left + right), TextToPage(f.top + bottom, f.left + left)})
            add(c);
    }
    sys::DrawObject region = sys::NewPolygonRegion(pts.data(), static_cast<int>(pts.size()), 1);
    InvertRegion(region);
    sys::DeleteDrawingObject(region);
}

TextBoxRecord* ChainOfStory(Handle story) {
    TextBoxRecord* box = CurrentTextBox;
    if (!box || GetBoxStory(box) != story) return nullptr;
    return GetChainHead(box);
}

// Draws in the box's spread and gives the caller its origin back: a caret
// or highlight drawn in another box of the chain must not move the marks
// drawn after it (a selection's handles) into that box's spread.
void ForBoxDrawing(TextBoxRecord* box, void (*draw)(TextBoxRecord*, void*), void* data) {
    if (!box || !GetBoxLines(box) || !CurrentPort()) return;
    ViewStateRecord saved;
    SaveViewState(&saved);
    SetSpreadOrigin(GetItemSpreadIndex(box));
    BeginTextBoxDrawing(box, 0);
    draw(box, data);
    EndTextBoxDrawing();
    RestoreViewState(saved);
}

}  // namespace

bool LocateTextOffset(TextBoxRecord* box, std::int32_t offset, bool atLineEnd, TextBoxRecord** outBox,
                      std::int32_t* outLine, Fixed* outH) {
    std::int32_t line = -1;
    Fixed h = 0;
    TextBoxRecord* found = LocateTextLine(box, offset, atLineEnd, &line, &h);
    if (!found || line < 0 || line >= found->lineCount) return false;
    EnterTextBoxContext(found);
    TextColumns saved = TextDrawing.columns;
    SetupTextColumns(found, &TextDrawing.columns);
    h = PositionInLine(found, line, offset);
    TextDrawing.columns = saved;
    LeaveTextBoxContext();
    if (outBox) *outBox = found;
    if (outLine) *outLine = line;
    if (outH) *outH = h;
    return true;
}

namespace {

struct InvertedRange {
    std::int32_t start, end;
};

void InvertRangeInBox(TextBoxRecord* box, InvertedRange range) {
    ForBoxDrawing(
        box,
        [](TextBoxRecord* b, void* data) {
            const InvertedRange& r = *static_cast<InvertedRange*>(data);
            const LineRecord* lines = GetBoxLines(b);
            for (std::int32_t i = 0; i < b->lineCount; ++i) {
                if (lines[i].kind >= kLineSentinelBase) continue;
                std::int32_t ls = 0, le = 0;
                LineSpan(b, i, &ls, &le);
                if (le <= r.start || ls >= r.end) continue;
                const Fixed h0 = r.start > ls ? PositionInLine(b, i, r.start) : lines[i].left;
                const Fixed h1 = r.end < le ? PositionInLine(b, i, r.end) : lines[i].right;
                InvertFrameRect(lines[i].top, h0, lines[i].bottom, std::max(h1, h0));
            }
        },
        &range);
}

}  // namespace

void InvertStoryRange(Handle story, std::int32_t start, std::int32_t end) {
    if (end < start) std::swap(start, end);
    if (start == end) return;
    for (TextBoxRecord* box = ChainOfStory(story); box; box = TextBoxAt(box->nextBox)) InvertRangeInBox(box, {start, end});
}

void DrawTextSelectionAfterPaint(TextBoxRecord* box) {
    if (!box || !DrawingDocumentView || !CurrentTextBox || GetOutputMode() != kOutputScreen) return;
    const Handle story = GetBoxStory(box);
    const StoryRecord* s = DerefStory(story);
    if (!s || story != GetBoxStory(CurrentTextBox) || s->selectionDisplayCount == 0) return;
    if (s->selectionStart == s->selectionEnd || (s->flagsWord & kStoryHiddenBySuppression)) return;
    InvertRangeInBox(box, {std::min(s->selectionStart, s->selectionEnd), std::max(s->selectionStart, s->selectionEnd)});
}

namespace {
// Where the caret was last drawn: it is erased there, whatever the caret's
// side has become since (a move sets the new side before the old caret goes).
struct DrawnCaret {
    Handle story = kNoHandle;
    TextBoxRecord* box = nullptr;
    std::int32_t line = 0;
    Fixed h = 0;
} gDrawnCaret;

void InvertCaretAt(TextBoxRecord* box, std::int32_t line, Fixed h) {
    struct Caret {
        std::int32_t line;
        Fixed h;
    } caret{line, h};
    ForBoxDrawing(
        box,
        [](TextBoxRecord* b, void* data) {
            const Caret& c = *static_cast<Caret*>(data);
            const LineRecord& L = GetBoxLines(b)[c.line];
            InvertFrameRect(L.top, c.h, L.bottom, c.h);
        },
        &caret);
}
}  // namespace

void InvertStoryCaret(Handle story, bool drawing) {
    StoryRecord* record = DerefStory(story);
    // The box typed into stands for its chain; the chain's head is looked
    // for only to take a drawn caret away (a long chain's head is far away).
    TextBoxRecord* typed = CurrentTextBox;
    if (!record || !typed || GetBoxStory(typed) != story) return;
    bool drawnInChain = false;
    if (!drawing && gDrawnCaret.story == story) {
        // The box typed into is in its chain when the links back to the head
        // lead forward again; only other boxes are looked for from the head.
        if (gDrawnCaret.box == typed) {
            drawnInChain = true;
            ItemRef ref = RefOf(typed);
            std::int32_t guard = 0;
            for (TextBoxRecord* b = typed; b->previousBox != kNoItem && guard++ < 100000;) {
                TextBoxRecord* previous = TextBoxAt(b->previousBox);
                if (!previous) break;
                if (previous->nextBox != ref) {
                    drawnInChain = false;
                    break;
                }
                ref = b->previousBox;
                b = previous;
            }
        }
        for (TextBoxRecord* b = drawnInChain ? nullptr : GetChainHead(typed); b && !drawnInChain;
             b = TextBoxAt(b->nextBox))
            drawnInChain = b == gDrawnCaret.box;
    }
    if (drawnInChain && GetBoxLines(gDrawnCaret.box) && gDrawnCaret.line < gDrawnCaret.box->lineCount) {
        InvertCaretAt(gDrawnCaret.box, gDrawnCaret.line, gDrawnCaret.h);
        gDrawnCaret = DrawnCaret{};
        return;
    }
    // At an offset where a line ends the caret's side says which line shows it.
    const bool atLineEnd = record->flagsWord & kStoryCaretAtLineEnd;
    TextBoxRecord* box = nullptr;
    std::int32_t line = 0;
    Fixed h = 0;
    if (!LocateTextOffset(typed, record->selectionStart, atLineEnd, &box, &line, &h)) return;
    InvertCaretAt(box, line, h);
    gDrawnCaret = drawing ? DrawnCaret{story, box, line, h} : DrawnCaret{};
}

void SetTextCaretShown(bool shown) {
    if (shown == TextCaretVisible || !CurrentTextBox) return;
    InvertStoryCaret(GetBoxStory(CurrentTextBox), shown);
    TextCaretVisible = shown;
    TextCaretShown = shown;
    gLastToggle = gClock();
}

void SetCaretClock(std::uint32_t (*ticks)()) { gClock = ticks ? ticks : ProgramTicks; }

void BlinkCaretIfDue() {
    TextBoxRecord* box = CurrentTextBox;
    StoryRecord* story = box ? DerefStory(GetBoxStory(box)) : nullptr;
    if (!story || story->selectionDisplayCount == 0 || !IsSelectionEmpty(GetBoxStory(box))) return;
    if (gClock() - gLastToggle < CaretBlinkTicks) return;
    SetTextCaretShown(!TextCaretVisible);
}

void ShowTextSelection(TextBoxRecord* box) {
    StoryRecord* story = box ? DerefStory(GetBoxStory(box)) : nullptr;
    if (!story) return;
    if (story->selectionDisplayCount < 0xFF) story->selectionDisplayCount++;
    if (story->selectionDisplayCount != 1 || !CurrentPort()) return;
    TextBoxRecord* saved = CurrentTextBox;
    CurrentTextBox = box;
    PrepareTextBackdrop(box);
    if (IsSelectionEmpty(GetBoxStory(box))) {
        SetTextCaretShown(true);
    } else {
        InvertStoryRange(GetBoxStory(box), story->selectionStart, story->selectionEnd);
    }
    CurrentTextBox = saved;
}

void HideTextSelection(TextBoxRecord* box) {
    StoryRecord* story = box ? DerefStory(GetBoxStory(box)) : nullptr;
    if (!story || story->selectionDisplayCount == 0) return;
    if (--story->selectionDisplayCount != 0) return;
    if (CurrentPort()) {
        TextBoxRecord* saved = CurrentTextBox;
        CurrentTextBox = box;
        if (IsSelectionEmpty(GetBoxStory(box))) SetTextCaretShown(false);
        else InvertStoryRange(GetBoxStory(box), story->selectionStart, story->selectionEnd);
        CurrentTextBox = saved;
    }
    ReleaseTextLineOffscreen();
}

bool GetTextOffsetViewRect(TextBoxRecord* box, std::int32_t offset, ShortRect* out) {
    TextBoxRecord* found = nullptr;
    std::int32_t line = 0;
    Fixed h = 0;
    if (!box || !LocateTextOffset(box, offset, false, &found, &line, &h)) return false;
    SetSpreadOrigin(GetItemSpreadIndex(found));
    BeginTextBoxDrawing(found, 0);
    const LineRecord& L = GetBoxLines(found)[line];
    const FixedRect& f = TextDrawing.columns.frame;
    if (TextDrawing.onPath) {
        const FixedPoint a = FramePointToPage(f.top + L.top, f.left + h);
        const FixedPoint b = FramePointToPage(f.top + L.bottom, f.left + h);
        out->top = MapFixedCoordToView(std::min(a.v, b.v));
        out->left = MapFixedCoordToView(std::min(a.h, b.h));
        out->bottom = MapFixedCoordToView(std::max(a.v, b.v));
        out->right = MapFixedCoordToView(std::max(a.h, b.h));
    } else {
        *out = TextRectToView(f.top + L.top, f.left + h, f.top + L.bottom, f.left + h);
    }
    EndTextBoxDrawing();
    return true;
}

bool GetTextRangeBounds(TextBoxRecord* box, std::int32_t start, std::int32_t end, FixedRect* out,
                        TextBoxRecord** outBox) {
    TextBoxRecord* found = nullptr;
    std::int32_t first = 0;
    Fixed caret = 0;
    if (!box || !out || end < start || !LocateTextOffset(box, start, false, &found, &first, &caret)) return false;
    const LineRecord* lines = GetBoxLines(found);
    if (!lines) return false;
    BeginTextBoxDrawing(found, 0);
    const FixedRect& f = TextDrawing.columns.frame;
    FixedRect bounds{};
    bool any = false;
    auto add = [&](const FixedPoint& p) {
        if (!any) {
            bounds = FixedRect{p.v, p.h, p.v, p.h};
            any = true;
            return;
        }
        bounds.top = std::min(bounds.top, p.v);
        bounds.left = std::min(bounds.left, p.h);
        bounds.bottom = std::max(bounds.bottom, p.v);
        bounds.right = std::max(bounds.right, p.h);
    };
    for (std::int32_t i = first; i < found->lineCount; ++i) {
        if (IsLineSentinel(lines[i].kind)) continue;
        std::int32_t ls = 0, le = 0;
        LineSpan(found, i, &ls, &le);
        if (i > first && ls >= end) break;
        const Fixed h0 = i == first ? caret : lines[i].left;
        Fixed h1 = end < le ? PositionInLine(found, i, end) : lines[i].right;
        if (start == end) h1 = caret;
        h1 = std::max(h1, h0);
        if (TextDrawing.onPath) {
            // Along a path the band bends: its edges are sampled as the
            // highlight samples them.
            const std::int64_t span = static_cast<std::int64_t>(h1) - h0;
            const int n = static_cast<int>(std::clamp<std::int64_t>(span / kPathStripStep, 1, kPathStripSamples));
            for (int k = 0; k <= n; ++k) {
                const Fixed h = static_cast<Fixed>(h0 + span * k / n);
                add(FramePointToPage(f.top + lines[i].top, f.left + h));
                add(FramePointToPage(f.top + lines[i].bottom, f.left + h));
            }
        } else {
            for (const Fixed v : {lines[i].top, lines[i].bottom})
                for (const Fixed h : {h0, h1}) add(TextToPage(f.top + v, f.left + h));
        }
        if (start == end) break;
    }
    EndTextBoxDrawing();
    if (!any) return false;
    *out = bounds;
    if (outBox) *outBox = found;
    return true;
}

void ScrollTextRangeIntoView(TextBoxRecord* box, std::int32_t start, std::int32_t) {
    ShortRect r;
    if (!box || !CurrentDocument || !CurrentPort() || !GetTextOffsetViewRect(box, start, &r)) return;
    ShortRect view;
    GetDocViewRect(&view);
    // A margin of a few lines' height keeps the text off the edge.
    const std::int32_t margin = std::max(8, (r.bottom - r.top) * 2);
    std::int32_t dh = 0, dv = 0;
    if (r.top < view.top) dv = view.top - r.top + margin;
    else if (r.bottom > view.bottom) dv = view.bottom - r.bottom - margin;
    if (r.left < view.left) dh = view.left - r.left + margin;
    else if (r.right > view.right) dh = view.right - r.right - margin;
    if (dh || dv) ViewScrollBy(dh, dv);
}

namespace {

// The tool change shows and hides the selection through its display services.
void ShowOrHide(ItemRecord* item, bool show) {
    TextBoxRecord* box = AsTextBox(item);
    if (!box) return;
    if (show) ShowTextSelection(box);
    else HideTextSelection(box);
}
void ScrollForTools(ItemRecord* item, std::int32_t start, std::int32_t end) {
    ScrollTextRangeIntoView(AsTextBox(item), start, end);
}
const bool gInstalled = [] {
    GetToolDisplayServices().showTextSelection = ShowOrHide;
    GetToolDisplayServices().scrollTextRangeIntoView = ScrollForTools;
    GetItemGeometryHooks().releaseTextLineOffscreen = ReleaseTextLineOffscreen;
    return true;
}();

}  // namespace

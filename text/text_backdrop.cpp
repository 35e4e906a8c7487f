#include "text/text_backdrop.h"

#include <algorithm>
#include <vector>

#include "colour/blends.h"
#include "colour/colour_helpers.h"
#include "geometry/regions/path_regions.h"
#include "geometry/regions/shape_region.h"
#include "model/item_bounds.h"
#include "model/item_list.h"
#include "model/item_painting.h"
#include "model/item_regions.h"
#include "model/item_services.h"
#include "model/spread.h"
#include "model/view_state.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "text/anchored_items.h"
#include "text/first_line.h"
#include "text/story.h"
#include "text/text_chain.h"
#include "text/text_drawing.h"

TextBackdrop TextBackdropState;
DrawnAreaAccumulationState DrawnAreaAccumulation;
sys::DrawObject ErasedTextArea = 0;
PositionRange PendingTypingRedraw{{nullptr, 0, kEmptyPosition}, {nullptr, 0, kEmptyPosition}};

namespace {

constexpr std::uint16_t kNoBackground = 0x0001;

std::uint16_t gTypingMode = 0;
bool NoKeyWaiting() { return false; }
TypingRedrawHooks gTypingHooks{&gTypingMode, NoKeyWaiting};

// Text on a line, a box without background and a box whose background is
// a blend show what is behind or under their text: a flat colour would not.
bool NeedsBackdrop(TextBoxRecord* box) {
    return ShapeInMask(box->shape, kLineShapeMask) || (box->flags & kNoBackground) || GetItemBlend(box, nullptr);
}

// Guides or the baseline grid shown, in front of the items.
bool GuidesDrawnInFront() {
    if (!CurrentDocument) return false;
    const DocumentSettings& s = CurrentDocument->settings;
    return (s.displayFlags & (kViewGuidesShown | kViewBaselineGrid)) && (s.preferenceFlags & kPreferenceGuidesInFront);
}

bool SameRect(const ShortRect& a, const ShortRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool Meets(const ShortRect& a, const ShortRect& b) {
    ShortRect c;
    return IntersectShortRects(a, b, &c);
}

sys::DeviceContext PortDC() {
    GraphicsPort* port = CurrentPort();
    return port ? static_cast<sys::DeviceContext>(port->dc) : 0;
}

void AddToErased(const ShortRect& r) {
    if (!ErasedTextArea) return;
    sys::DrawObject piece = sys::NewRectRegion(r.left, r.top, r.right, r.bottom);
    sys::CombineRegions(ErasedTextArea, ErasedTextArea, piece, sys::kCombineOr);
    sys::DeleteDrawingObject(piece);
}

void MarkChain(TextBoxRecord* box, bool on) {
    for (TextBoxRecord* b = GetChainHead(box); b; b = TextBoxAt(b->nextBox)) {
        if (on) b->compositionFlags |= kCompositionBackdropRendering;
        else b->compositionFlags = static_cast<std::uint16_t>(b->compositionFlags & ~kCompositionBackdropRendering);
    }
}

// The spread under the area drawn into an offscreen buffer in the screen's
// format, whose coordinates are the port's, with the chain's text left out.
bool RenderBackdrop(TextBoxRecord* box, const ShortRect& area) {
    GraphicsPort* port = CurrentPort();
    if (!port || area.right <= area.left || area.bottom <= area.top) return false;
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    Handle buffer = NewOffscreenBuffer(GetScreenPixelFormat(), PackPoint(area.left, area.top),
                                       PackPoint(area.right, area.bottom), 0, kNoHandle, true, 0, &white);
    PixelMapRecord* map = buffer ? LockOffscreenBuffer(buffer) : nullptr;
    if (!map || !map->systemBitmap) {
        if (buffer) DisposeOffscreenBuffer(buffer);
        return false;
    }
    map->bounds = area;
    std::vector<ItemRecord*> items;
    ItemRecord* spread = ItemAt(box->spread);
    for (ItemRecord* item = GetNextItem(spread, false); item && item->kind != kItemSpread; item = GetNextItem(item, false))
        items.push_back(item);
    PixelMapRecord* surface = port->pixelMap;
    MarkChain(box, true);
    SetPortPixelMap(map);
    if (spread) PaintItem(spread, false, 0);
    // The list starts with the frontmost item: drawn from the back.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        ShortRect r;
        GetItemScreenRect(*it, &r, true, 0);
        if (Meets(r, area)) PaintItem(*it, false, 0);
    }
    SetPortPixelMap(surface);
    MarkChain(box, false);
    const sys::DeviceContext memory = sys::NewMemoryContext(static_cast<sys::DeviceContext>(port->dc));
    if (!memory) {
        DisposeOffscreenBuffer(buffer);
        return false;
    }
    sys::SelectDrawingObject(memory, map->systemBitmap);
    sys::SetWindowOrigin(memory, area.left, area.top);
    TextBackdropState.buffer = buffer;
    TextBackdropState.context = memory;
    TextBackdropState.bounds = area;
    return true;
}

// The port clipped to the box's text area less what the items in front
// hide, for the time a box's lines are redrawn; the clip before is put back.
class BoxClip {
public:
    explicit BoxClip(TextBoxRecord* box) {
        saved_ = sys::NewRectRegion(0, 0, 0, 0);
        GetClipRegion(saved_);
        ShapeRegion area = MakeItemVisibleArea(box, true, kWantSystemRegion | kWantMaskClippedToPort);
        inexact_ = (area.kind & kShapeRegionInexact) != 0;
        if (sys::DrawObject shown = TextClipRegionOf(area)) {
            region_ = sys::NewRectRegion(0, 0, 0, 0);
            sys::CombineRegions(region_, shown, saved_, sys::kCombineAnd);
            sys::DeleteDrawingObject(shown);
            sys::DrawRect r{};
            empty_ = sys::GetRegionBounds(region_, &r) <= sys::kRegionNull;
            if (!empty_) {
                SetClipRegion(region_);
                clipped_ = true;
            }
        } else {
            // No area could be made (no memory): the port's clip stays.
            empty_ = false;
        }
        DisposeShapeRegion(&area);
    }
    ~BoxClip() {
        if (clipped_) SetClipRegion(saved_);
        if (region_) sys::DeleteDrawingObject(region_);
        sys::DeleteDrawingObject(saved_);
    }
    bool Empty() const { return empty_; }
    bool Inexact() const { return inexact_; }
    sys::DrawObject Region() const { return region_; }

private:
    sys::DrawObject saved_ = 0;
    sys::DrawObject region_ = 0;
    bool empty_ = true;
    bool inexact_ = false;
    bool clipped_ = false;
};

// A box, story or overflow end drawn in one column leaves the columns after
// it with nothing: each is cleared from its top by drawing the end record
// there, with the record before it posing as a column end meanwhile.
void ClearColumnsAfterEnd(TextBoxRecord* box, std::int32_t end, Fixed column, Handle* items) {
    LineRecord* lines = GetBoxLines(box);
    const std::int32_t kind = lines[end].kind;
    if (kind != kLineBoxEnd && kind != kLineStoryEnd && kind != kLineOverflow) return;
    const TextColumns& columns = TextDrawing.columns;
    if (columns.pitch <= 0) return;
    const std::int32_t index = static_cast<std::int32_t>(column / columns.pitch);
    if (index + 1 >= columns.count) return;
    const bool hasBefore = end > 0;
    const LineRecord before = hasBefore ? lines[end - 1] : LineRecord{};
    if (hasBefore) {
        lines[end - 1].kind = kLineColumnEnd;
        lines[end - 1].bottom = 0;
    }
    TextDrawing.startColumn = TextDrawing.endColumn = -1;
    for (std::int32_t k = index + 1; k < columns.count; ++k) {
        const Fixed left = k * columns.pitch;
        DrawTextLine(box, end, left, left + columns.width, items);
        lines = GetBoxLines(box);
    }
    if (hasBefore) lines[end - 1] = before;
}

}  // namespace

TypingRedrawHooks& GetTypingRedrawHooks() { return gTypingHooks; }

sys::DrawObject TextClipRegionOf(const ShapeRegion& area) {
    switch (ShapeRegionKind(area)) {
        case kShapeRegionSystem: {
            if (!area.handle) return 0;
            sys::DrawObject copy = sys::NewRectRegion(0, 0, 0, 0);
            if (copy) sys::CombineRegions(copy, static_cast<sys::DrawObject>(area.handle), 0, sys::kCombineCopy);
            return copy;
        }
        case kShapeRegionPath: return area.handle ? CreatePathRegion(area.handle, nullptr, false) : 0;
        case kShapeRegionMask: {
            PixelMapRecord* map = area.handle ? LockOffscreenBuffer(area.handle) : nullptr;
            if (!map) return 0;
            // A shape's mask holds its inside as set bits; the region of a
            // bitmap is made of its clear ones: the inside is the rest.
            const ShortRect& b = map->bounds;
            sys::DrawObject region = sys::NewRectRegion(b.left, b.top, b.right, b.bottom);
            sys::DrawObject outside = sys::NewRectRegion(0, 0, 0, 0);
            if (region && outside && BitMapToRegion(outside, map) == 0) {
                sys::CombineRegions(region, region, outside, sys::kCombineDiff);
            } else if (region) {
                sys::DeleteDrawingObject(region);
                region = 0;
            }
            if (outside) sys::DeleteDrawingObject(outside);
            UnlockOffscreenBuffer(area.handle);
            return region;
        }
        default: return 0;
    }
}

void AccumulateDrawnArea(sys::DrawObject region) {
    DrawnAreaAccumulationState& a = DrawnAreaAccumulation;
    sys::DrawRect r{};
    if (!a.on || !region || sys::GetRegionBounds(region, &r) <= sys::kRegionNull) return;
    const ShortRect piece{static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.top),
                          static_cast<std::int16_t>(r.right), static_cast<std::int16_t>(r.bottom)};
    if (a.any) UnionShortRects(a.rect, piece, &a.rect);
    else a.rect = piece;
    a.any = true;
}

bool IsPositionRangeEmpty(const PositionRange& range) { return range.start.v == kEmptyPosition; }

void ReleaseTextLineOffscreen() {
    TextBackdrop& b = TextBackdropState;
    if (b.hold) return;
    if (b.context) sys::DeleteContext(b.context);
    if (b.buffer) DisposeOffscreenBuffer(b.buffer);
    b = TextBackdrop{};
}

bool PrepareTextBackdrop(TextBoxRecord* box) {
    TextBackdrop& b = TextBackdropState;
    if (!box) return true;
    if (!NeedsBackdrop(box)) {
        ReleaseTextLineOffscreen();
        return !(b.box && !b.buffer);
    }
    ShortRect r;
    GetItemScreenRect(box, &r, false, 2);
    ShortRect wanted = r;
    if (b.box && b.box != box && b.buffer && b.spread == box->spread && b.story == GetBoxStory(box))
        UnionShortRects(b.bounds, r, &wanted);
    // A box of the same chain behind it would be missing from the picture.
    const bool seeThrough = ShapeInMask(box->shape, kLineShapeMask) || (box->flags & kNoBackground);
    if (seeThrough && box->runaroundType == 0 && (box->previousBox != kNoItem || box->nextBox != kNoItem)) {
        for (ItemRecord* item = GetNextItem(box, false); item && item->kind != kItemSpread;
             item = GetNextItem(item, false)) {
            TextBoxRecord* other = AsTextBox(item);
            if (!other || GetBoxStory(other) != GetBoxStory(box)) continue;
            ShortRect o;
            GetItemScreenRect(other, &o, false, 0);
            if (Meets(o, wanted)) {
                ReleaseTextLineOffscreen();
                b.box = box;
                return false;
            }
        }
    }
    // Only what the document's view shows is pictured.
    ShortRect view{};
    GetDocViewRect(&view);
    {
        ShortRect visible;
        if (!IntersectShortRects(wanted, view, &visible)) return !(b.box && !b.buffer);
        wanted = visible;
    }
    if (b.buffer && b.box && b.spread == box->spread) {
        ShortRect inside;
        if (IntersectShortRects(wanted, b.bounds, &inside) && inside.left == wanted.left && inside.top == wanted.top &&
            inside.right == wanted.right && inside.bottom == wanted.bottom) {
            b.box = box;
            b.boxRect = r;
            b.story = GetBoxStory(box);
            return true;
        }
    }
    ReleaseTextLineOffscreen();
    b.box = box;
    b.boxRect = r;
    b.spread = box->spread;
    b.story = GetBoxStory(box);
    // Text on a line stands beside its path, reaching out by up to one and
    // a half of its largest size on either side of the box's rectangle.
    ShortRect area = wanted;
    if (ShapeInMask(box->shape, kLineShapeMask)) {
        const Fixed size = FixedMultiply(ItemViewScale(), GetFirstLineLargestSize(box));
        const std::int16_t m = static_cast<std::int16_t>(3 * ((size + kFixedOne / 2) >> 16) / 2);
        ShortRect grown = r;
        InsetShortRect(&grown, static_cast<std::int16_t>(-m), static_cast<std::int16_t>(-m));
        UnionShortRects(wanted, grown, &area);
        IntersectShortRects(area, view, &area);
    }
    // Drawing the spread may drop item caches, which must not drop the backdrop being made.
    b.hold = true;
    // A smaller picture may fit where the larger did not; the same area again would not.
    if (!RenderBackdrop(box, area) && !SameRect(area, wanted)) {
        ShortRect within{};
        if (IntersectShortRects(r, view, &within)) RenderBackdrop(box, within);
    }
    b.hold = false;
    return b.buffer != kNoHandle;
}

bool EraseTextArea(TextBoxRecord* box, sys::DrawObject region) {
    TextBackdrop& b = TextBackdropState;
    sys::DrawRect bounds{};
    sys::GetRegionBounds(region, &bounds);
    ShortRect r{static_cast<std::int16_t>(bounds.left), static_cast<std::int16_t>(bounds.top),
                static_cast<std::int16_t>(bounds.right), static_cast<std::int16_t>(bounds.bottom)};
    if (b.buffer && b.box) {
        // Only what the backdrop holds is cleared, and only that is counted as cleared.
        ShortRect inside;
        if (IntersectShortRects(r, b.bounds, &inside)) {
            // The region is the mask: what lies between its parts, inside
            // their bounds, keeps its pixels.
            sys::DrawObject saved = sys::NewRectRegion(0, 0, 0, 0);
            GetClipRegion(saved);
            sys::DrawObject masked = sys::NewRectRegion(0, 0, 0, 0);
            sys::CombineRegions(masked, region, saved, sys::kCombineAnd);
            SetClipRegion(masked);
            sys::TransferBlock(PortDC(), inside.left, inside.top, inside.right - inside.left, inside.bottom - inside.top,
                               b.context, inside.left, inside.top, sys::kRopSourceCopy);
            SetClipRegion(saved);
            sys::DeleteDrawingObject(masked);
            sys::DeleteDrawingObject(saved);
            AddToErased(inside);
        }
        return true;
    }
    if (b.box) {
        ShortRect limited = r;
        IntersectShortRects(r, b.boxRect, &limited);
        AddToErased(limited);
        return false;
    }
    AddToErased(r);
    // The erase pattern is made solid first: a port's first pattern keeps the
    // brush it was made with, and would clear in white whatever the colour.
    SetBackPattern(StandardPatternBits(StandardPattern::White));
    SetDrawingColor(1, box->backgroundColor, static_cast<Fixed>(box->backgroundShade));
    EraseRegion(region);
    ResetDrawingColor(1);
    return true;
}

void InvalidateItemsOverText(TextBoxRecord* box) {
    if (!ErasedTextArea) return;
    // Only what the port shows can have been cleared.
    sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(clip);
    sys::CombineRegions(ErasedTextArea, ErasedTextArea, clip, sys::kCombineAnd);
    sys::DeleteDrawingObject(clip);
    if (TextBackdropState.box && !TextBackdropState.buffer) {
        InvalidatePortRegion(ErasedTextArea);
        return;
    }
    // The items are met and repainted where the area itself lies, not
    // across its bounds (two cleared lines far apart leave what is between alone).
    bool any = false;
    ShortRect all{};
    for (ItemRecord* item = GetPreviousItem(box, true); item && item->kind != kItemSpread;
         item = GetPreviousItem(item, true)) {
        if (IsItemOpaque(item)) continue;
        ShortRect r;
        GetItemScreenRect(item, &r, true, 3);
        if (!IsShortRectInRegion(r, ErasedTextArea)) continue;
        if (!any) all = r;
        else UnionShortRects(all, r, &all);
        any = true;
    }
    if (any) {
        sys::DrawObject repaint = sys::NewRectRegion(all.left, all.top, all.right, all.bottom);
        if (repaint) {
            sys::CombineRegions(repaint, repaint, ErasedTextArea, sys::kCombineAnd);
            InvalidatePortRegion(repaint);
            sys::DeleteDrawingObject(repaint);
        }
    }
}

void LineMarkToPosition(const RedrawMark& mark, TextPosition* out) {
    *out = {mark.box, 0, kEmptyPosition};
    if (!mark.box || mark.line < 0 || mark.line >= mark.box->lineCount) return;
    const LineRecord* lines = GetBoxLines(mark.box);
    TextColumns columns;
    SetupTextColumns(mark.box, &columns);
    std::int32_t column = 0;
    for (std::int32_t i = 0; i < mark.line; ++i)
        if (lines[i].kind == kLineColumnEnd) ++column;
    out->column = column * columns.pitch;
    out->v = lines[mark.line].top;
}

namespace {

std::int32_t ChainIndex(TextBoxRecord* box) {
    std::int32_t n = 0;
    for (TextBoxRecord* b = box; b && b->previousBox != kNoItem; b = TextBoxAt(b->previousBox)) ++n;
    return n;
}

bool Before(const TextPosition& a, const TextPosition& b) {
    const std::int32_t ia = ChainIndex(a.box), ib = ChainIndex(b.box);
    if (ia != ib) return ia < ib;
    if (a.column != b.column) return a.column < b.column;
    return a.v < b.v;
}

}  // namespace

void UnionPositionRanges(const PositionRange& a, const PositionRange& b, PositionRange* out) {
    if (IsPositionRangeEmpty(a)) {
        *out = b;
        return;
    }
    if (IsPositionRangeEmpty(b)) {
        *out = a;
        return;
    }
    out->start = Before(b.start, a.start) ? b.start : a.start;
    out->end = Before(a.end, b.end) ? b.end : a.end;
}

void PositionRangeToLineMarks(const PositionRange& range, RedrawMark* first, RedrawMark* last) {
    *first = {range.start.box, 0, -1};
    *last = {range.end.box, 0, -1};
    auto find = [](const TextPosition& p, bool atOrBelow) -> std::int16_t {
        if (!p.box) return 0;
        const LineRecord* lines = GetBoxLines(p.box);
        TextColumns columns;
        SetupTextColumns(p.box, &columns);
        Fixed column = 0;
        std::int16_t found = static_cast<std::int16_t>(atOrBelow ? std::max<std::int32_t>(0, p.box->lineCount - 1) : 0);
        for (std::int32_t i = 0; i < p.box->lineCount; ++i) {
            if (lines[i].kind == kLineColumnEnd) {
                column += columns.pitch;
                continue;
            }
            if (column < p.column) continue;
            if (atOrBelow && (column > p.column || lines[i].top >= p.v)) return static_cast<std::int16_t>(i);
            // Lines run down their column: the first text or rule line at or
            // below the position ends the search (the end records after it
            // keep tops of their own, which would take in the whole box).
            if (!atOrBelow && (column > p.column || (lines[i].kind < kLineSkip && lines[i].top >= p.v))) break;
            if (!atOrBelow && (column == p.column && lines[i].top < p.v)) found = static_cast<std::int16_t>(i);
        }
        return found;
    };
    first->line = find(range.start, true);
    last->line = range.end.v == kPositionBelowAll && range.end.box
                     ? static_cast<std::int16_t>(std::max<std::int32_t>(0, range.end.box->lineCount - 1))
                     : find(range.end, false);
    if (first->box) first->offset = first->box->firstCharOffset;
    if (last->box) last->offset = last->box->firstCharOffset;
}

void RedrawChangedTextLines(const RedrawMark* first, const RedrawMark* last, const PositionRange* given) {
    RedrawMark startMark{}, endMark{};
    PositionRange range{};
    std::uint16_t& mode = *gTypingHooks.mode;
    bool putOff = false;
    if (!first || !last) {
        if (!given || IsPositionRangeEmpty(*given)) return;
        range = *given;
        PositionRangeToLineMarks(range, &startMark, &endMark);
    } else {
        if (!first->box || !last->box) return;
        PositionRange marks;
        LineMarkToPosition(*first, &marks.start);
        if (marks.start.v != kEmptyPosition) {
            // A first changed line that moved down leaves its old pixels
            // above its new top: the redraw starts where the lines above it
            // in its column end.
            const LineRecord* lines = GetBoxLines(first->box);
            Fixed above = 0;
            for (std::int32_t i = first->line - 1; i >= 0 && lines[i].kind < kLineColumnEnd; --i)
                if (lines[i].kind != kLineSkip) above = std::max(above, lines[i].bottom);
            marks.start.v = std::min(marks.start.v, above);
        }
        LineMarkToPosition(*last, &marks.end);
        if (last->line + 1 < last->box->lineCount) {
            marks.end.v = GetBoxLines(last->box)[last->line].bottom;
        } else {
            marks.end.v = kPositionBelowAll;
        }
        UnionPositionRanges(marks, PendingTypingRedraw, &range);
        const bool sameLine = first->box == last->box && last->line <= first->line &&
                              IsPositionRangeEmpty(PendingTypingRedraw);
        putOff = mode != 0 && gTypingHooks.typingKeyWaiting() && !sameLine;
        if (putOff) {
            PendingTypingRedraw = range;
            mode = 2;
        }
        PositionRangeToLineMarks(range, &startMark, &endMark);
    }
    TextBoxRecord* box = startMark.box;
    if (!box) return;
    StoryRecord* story = DerefStory(GetBoxStory(box));
    if (putOff && story) box = FindChainBoxAtOffset(box, story->selectionStart, true);
    for (; box; box = TextBoxAt(box->nextBox)) {
        if (box->recomposeState != kStateComposed) break;
        const bool isStart = box == startMark.box, isEnd = box == endMark.box;
        SetSpreadOrigin(GetItemSpreadIndex(box));
        if (!IsItemVisible(box)) {
            // Nothing of it is in the view: nothing to draw, no backdrop to make.
            if (isEnd || putOff) break;
            continue;
        }
        if (!PrepareTextBackdrop(box) && !ErasedTextArea) ErasedTextArea = sys::NewRectRegion(0, 0, 0, 0);
        if (!(box->compositionFlags & kLinesValid) || (box->compositionFlags & kLinesStale))
            ComposeTextChain(box, 0, kNoChangeEnd, false, false);
        const LineRecord* lines = GetBoxLines(box);
        // The lines are drawn only where the box shows: what the items in
        // front of it hide keeps their pixels.
        BoxClip clip(box);
        if (!lines || box->lineCount <= 0 || clip.Empty()) {
            // Nothing of this box is drawn: its erased area goes with it.
            if (ErasedTextArea) {
                sys::DeleteDrawingObject(ErasedTextArea);
                ErasedTextArea = 0;
            }
            if (isEnd || putOff) break;
            continue;
        }
        if (clip.Inexact() && !ErasedTextArea) ErasedTextArea = sys::NewRectRegion(0, 0, 0, 0);
        // Guides in front of the items are cleared with the lines: they
        // are drawn again over what the lines cleared.
        DrawnAreaAccumulation = {};
        DrawnAreaAccumulation.on = !putOff && GuidesDrawnInFront();
        BeginTextBoxDrawing(box, 0);
        TextDrawing.boxClip = clip.Region();
        std::int32_t from = isStart ? startMark.line : 0;
        std::int32_t to = isEnd ? endMark.line : box->lineCount - 1;
        TextDrawing.startColumn = isStart ? range.start.column : -1;
        TextDrawing.startV = isStart ? range.start.v : 0;
        if (isStart && range.start.v == 0) {
            // From the frame's top the clearing takes in the top inset too.
            const Fixed scale = ItemViewScale();
            const Fixed pixel = scale > 0 ? static_cast<Fixed>(static_cast<std::int64_t>(kFixedOne) * kFixedOne / scale)
                                          : kFixedOne;
            if (box->textInsets[0] > pixel) TextDrawing.startV -= box->textInsets[0] - pixel;
        }
        TextDrawing.endColumn = isEnd && range.end.v != kPositionBelowAll ? range.end.column : -1;
        TextDrawing.endV = isEnd ? range.end.v : 0;
        // The caret of a typing redraw, counted as reaching the character
        // after it (a caret before a line's last character may change the
        // next line too).
        std::int32_t caret = story ? story->selectionStart - box->firstCharOffset : 0;
        if (putOff) {
            // Only the caret's line now; the rest when typing pauses.
            for (std::int32_t i = 0; i + 1 < box->lineCount; ++i)
                if (lines[i + 1].start > caret) {
                    from = to = i;
                    break;
                }
            TextDrawing.startColumn = TextDrawing.endColumn = -2;
        }
        // A change beside a drop cap redraws the cap's line, whose area
        // reaches down beside the lines it spans, and every line it spans.
        const std::int32_t asked = to;
        if (from < box->lineCount) {
            std::int32_t capLast = -1;
            const std::int32_t cap = DropCapOfLine(box, from, &capLast);
            if (cap >= 0 && cap < from) {
                from = cap;
                if (TextDrawing.startColumn >= 0) TextDrawing.startV = std::min(TextDrawing.startV, lines[cap].top);
            }
            if (cap >= 0 && to < capLast) to = capLast;
        }
        if (to >= 0 && to < box->lineCount) {
            std::int32_t capLast = -1;
            if (DropCapOfLine(box, to, &capLast) >= 0 && to < capLast) to = capLast;
        }
        if (to != asked && TextDrawing.endColumn >= 0 && to < box->lineCount)
            TextDrawing.endV = std::max(TextDrawing.endV, lines[to].bottom);
        Fixed column = 0;
        for (std::int32_t i = 0; i < from; ++i)
            if (lines[i].kind == kLineColumnEnd) column += TextDrawing.columns.pitch;
        Handle items = kNoHandle;
        Fixed y = 0x7FFFFFFF;
        bool force = false;
        std::int32_t lastDrawn = -1;
        Fixed lastColumn = 0;
        for (std::int32_t i = from; i <= to && i < box->lineCount; ++i) {
            const LineRecord& L = GetBoxLines(box)[i];
            if (i == to && L.kind >= kLineColumnEnd) {
                force = true;
                TextDrawing.startColumn = TextDrawing.endColumn = -1;
                y = 0x7FFFFFFF;
            }
            const Fixed right = column + TextDrawing.columns.width;
            if (!putOff && i + 1 < box->lineCount && GetBoxLines(box)[i + 1].kind == kLineRule &&
                (GetBoxLines(box)[i + 1].flags & kRuleBelow) && GetBoxLines(box)[i + 1].top < y)
                DrawTextLine(box, i + 1, column, right, &items);
            const bool ruleBelow = L.kind == kLineRule && (L.flags & kRuleBelow);
            // An end record of a column, box or story is always drawn: it clears
            // what a column the change shortened still shows below its last line.
            if ((force || (L.kind < kLineSkip && L.top < y) || (L.kind >= kLineColumnEnd)) && L.kind != kLineSkip &&
                (!ruleBelow || i == from)) {
                lastDrawn = i;
                lastColumn = column;
                if (!DrawTextLine(box, i, column, right, &items)) {
                    if (L.kind < kLineSkip && L.top < y) y = L.top;
                    force = false;
                }
            }
            if (L.kind == kLineColumnEnd) {
                force = true;
                column += TextDrawing.columns.pitch;
            }
            if (mode != 0 && !putOff && L.kind < kLineSentinelBase && i + 1 < box->lineCount &&
                caret + 1 < GetBoxLines(box)[i + 1].start && (!isEnd || to - i >= 3) && gTypingHooks.typingKeyWaiting()) {
                mode = 2;
                RedrawMark next{box, static_cast<std::int16_t>(i + 1), box->firstCharOffset + GetBoxLines(box)[i + 1].start};
                LineMarkToPosition(next, &PendingTypingRedraw.start);
                PendingTypingRedraw.end = range.end;
                break;
            }
        }
        if (mode < 2 && isEnd) {
            PendingTypingRedraw.start.v = kEmptyPosition;
            mode = 0;
        }
        if (lastDrawn >= 0) ClearColumnsAfterEnd(box, lastDrawn, lastColumn, &items);
        EndTextBoxDrawing();
        DrawItemList(items, true);
        DisposeHandleAndClear(&items);
        if (DrawnAreaAccumulation.on && DrawnAreaAccumulation.any) {
            sys::DrawObject before = sys::NewRectRegion(0, 0, 0, 0);
            GetClipRegion(before);
            const ShortRect& r = DrawnAreaAccumulation.rect;
            sys::DrawObject limit = sys::NewRectRegion(r.left, r.top, r.right, r.bottom);
            SetClipRegion(limit);
            RepaintPageOfItemIfNeeded(box);
            SetClipRegion(before);
            sys::DeleteDrawingObject(limit);
            sys::DeleteDrawingObject(before);
        }
        DrawnAreaAccumulation = {};
        if (ErasedTextArea) {
            InvalidateItemsOverText(box);
            sys::DeleteDrawingObject(ErasedTextArea);
            ErasedTextArea = 0;
        }
        if (isEnd || putOff || mode == 2) break;
    }
}

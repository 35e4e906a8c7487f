#include "text/text_drawing.h"
#include "text/text_selection_display.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "callbacks/callback_registry.h"
#include "colour/blends.h"
#include "colour/colour_helpers.h"
#include "colour/colour_list.h"
#include "model/document.h"
#include "model/item_bounds.h"
#include "model/item_caches.h"
#include "model/item_region_services.h"
#include "model/item_services.h"
#include "model/line_drawing.h"
#include "model/preference_records.h"
#include "model/text_records.h"
#include "model/view_state.h"
#include "platform/font_table.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/offscreen.h"
#include "platform/pixel_map.h"
#include "shell/document_paint.h"
#include "shell/item_commands.h"
#include "system/font/font.h"
#include "text/anchored_items.h"
#include "text/anchored_runarounds.h"
#include "text/character_classes.h"
#include "text/composed_lines.h"
#include "text/current_format.h"
#include "text/font_measure.h"
#include "text/glyph_cache.h"
#include "text/special_text.h"
#include "text/story.h"
#include "text/text_backdrop.h"

TextDrawContext TextDrawing;

namespace {
TextOutputHooks TextOutput;
}  // namespace

TextOutputHooks& GetTextOutputHooks() { return TextOutput; }
LineOffscreen LastLineOffscreen = LineOffscreen::None;

namespace {

constexpr std::uint16_t kNoBackground = 0x0001;
constexpr std::uint16_t kPenPatternCopy = 8;
constexpr std::uint16_t kPenPatternOr = 9;
constexpr Fixed kOverflowSide = 0x7FFFF;
constexpr std::uint8_t kGreekPattern[8] = {0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11};
constexpr std::uint8_t kHalfGreyPattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

TextLineWalker gWalker = nullptr;

Fixed Scale() { return ItemViewScale(); }
Fixed OnePixel() { return static_cast<Fixed>(static_cast<std::int64_t>(kFixedOne) * kFixedOne / Scale()); }
std::int16_t ViewCoord(Fixed c) { return MapFixedCoordToView(c); }

// Page coordinates back from a view coordinate.
Fixed FromView(std::int32_t pixel) {
    if (Scale() == kFixedOne) return IntToFixed(pixel);
    return static_cast<Fixed>(static_cast<std::int64_t>(IntToFixed(pixel - 1)) * kFixedOne / Scale()) + kFixedOne;
}


bool InvisiblesShown() {
    return TextDrawing.mode == kTextDrawScreen && (DocumentViewFlags() & kViewInvisiblesShown);
}

// The widest advance of the current font at its size and scale: its
// horizontal extent, how far a glyph may reach from where it stands.
Fixed WidestAdvance() {
    const FormatFont& f = CurrentFont;
    if (!f.face || f.face->unitsPerEm <= 0) return 0;
    std::int32_t units = 0;
    for (std::int32_t a : f.face->advances) units = std::max(units, a);
    // The largest drop caps at 400 % are wider than a Fixed holds.
    const std::int64_t wide = std::int64_t{units} * FixedMultiply(f.size, f.hScale) / f.face->unitsPerEm;
    return static_cast<Fixed>(std::clamp<std::int64_t>(wide, INT32_MIN, INT32_MAX));
}

// The glyph drawing state for the current format on the current port.
void PrepareGlyphDrawing() {
    GlyphDrawState& g = GlyphDrawing;
    const FormatFont& f = CurrentFont;
    char family[64] = {};
    GetFontNameByNumber(f.fontId, family);
    const bool bold = (f.style & kStyleBold) != 0, italic = (f.style & kStyleItalic) != 0;
    if (!g.face || g.fontNumber != f.fontId || g.face->Info().family.empty() || (g.style & 3) != (f.style & 3))
        g.face = family[0] ? sys::OpenFontFace(family, bold, italic) : nullptr;
    if (!g.face) g.face = sys::OpenFontFace("Arial", bold, italic);
    g.fontNumber = f.fontId;
    g.style = static_cast<std::uint16_t>(f.style & (kGlyphBold | kGlyphItalic | kGlyphOutline | kGlyphShadow));
    g.vSize = f.size;
    g.hSize = FixedMultiply(f.size, f.hScale);
    g.maxWidth = WidestAdvance();
    g.ascent = f.ascent;
    g.descent = f.descent;
    if (GraphicsPort* port = CurrentPort()) {
        g.color = port->foreSystemColor & 0xFFFFFF;
        g.exact = (port->flags & kPortForeExact) != 0 || g.color == 0 || g.color == 0xFFFFFF;
    }
    g.transform = TextDrawing.transform;
    g.transformed = TextDrawing.transformed;
    g.mode = TextDrawing.mode;
}

void PaintViewPolygon(const std::vector<sys::DrawPoint>& points);


// The screen's sink of the walk: glyph runs, strings and marks on the port.
class ScreenLineSink final : public TextLineSink {
public:
    ScreenLineSink(bool blackMask, Handle* items, const ShortRect& drawn)
        : blackMask_(blackMask), items_(items), drawn_(drawn) {}

    void Glyphs(std::int32_t from, std::int32_t to, const std::uint8_t* text, const Fixed* advances, Fixed h,
                Fixed v) override {
        const std::int32_t n = to - from;
        if (n <= 0) return;
        std::vector<Fixed> positions(static_cast<std::size_t>(n) + 1);
        Fixed pen = h;
        std::vector<std::uint8_t> shown(text, text + n);
        // Under small caps a lower-case letter is a capital at the small-cap size.
        std::vector<bool> small(static_cast<std::size_t>(n), false);
        const std::uint16_t style = CurrentTextFormats.character.attributes.style;
        const std::uint8_t* upper = GetUpperCaseTable();
        for (std::int32_t i = 0; i < n; ++i) {
            positions[i] = pen;
            // Held to a Fixed: a damaged line's advances can sum past the range.
            pen = static_cast<Fixed>(std::clamp<std::int64_t>(std::int64_t{pen} + advances[i], INT32_MIN, INT32_MAX));
            if (style & (kStyleAllCaps | kStyleSmallCaps)) {
                const std::uint8_t capital = upper[shown[i]];
                small[i] = (style & kStyleSmallCaps) && capital != shown[i];
                shown[i] = capital;
            }
        }
        if (TextDrawing.onPath) {
            // Each glyph stands on the path at its distance along it, turned as the path runs there.
            for (std::int32_t i = 0; i < n; ++i) {
                PrepareSized(small[i], v);
                GetItemGeometryHooks().textPathTransform(TextDrawing.box, positions[i], &GlyphDrawing.transform);
                GlyphDrawing.transformed = true;
                GlyphDrawing.placement = {v, positions[i]};
                DrawGlyphs(1, &shown[i], true, false, nullptr);
            }
            positions[n] = pen;
            PathLines(style, positions.data(), n, v);
            return;
        }
        // Pieces of one size, each on its own copy of the origins (the
        // glyph drawing writes the end after the last one).
        for (std::int32_t from = 0; from < n;) {
            std::int32_t to = from + 1;
            while (to < n && small[to] == small[from]) ++to;
            std::vector<Fixed> piece(positions.begin() + from, positions.begin() + to + 1);
            PrepareSized(small[from], v);
            DrawGlyphs(to - from, shown.data() + from, false, false, piece.data());
            from = to;
        }
        Lines(style, h, pen, v);
    }
    void String(const std::uint8_t* text, std::int32_t count, Fixed h, Fixed v, bool, std::int32_t,
                bool) override {
        if (count <= 0) return;
        std::vector<Fixed> positions(static_cast<std::size_t>(count) + 1);
        Fixed pen = h;
        for (std::int32_t i = 0; i < count; ++i) {
            positions[i] = pen;
            pen = static_cast<Fixed>(std::clamp<std::int64_t>(std::int64_t{pen} + GetCharAdvance(text[i]), INT32_MIN, INT32_MAX));
        }
        PrepareGlyphDrawing();
        GlyphDrawing.penV = v;
        if (TextDrawing.onPath) {
            // Character by character along the path, as the text's glyphs are.
            for (std::int32_t i = 0; i < count; ++i) {
                GetItemGeometryHooks().textPathTransform(TextDrawing.box, positions[i], &GlyphDrawing.transform);
                GlyphDrawing.transformed = true;
                GlyphDrawing.placement = {v, positions[i]};
                DrawGlyphs(1, &text[i], true, false, nullptr);
            }
            positions[count] = pen;
            PathLines(CurrentTextFormats.character.attributes.style, positions.data(), count, v);
            return;
        }
        DrawGlyphs(count, text, false, false, positions.data());
        // A leader, page number or hyphen is underlined or struck through
        // with the text around it.
        Lines(CurrentTextFormats.character.attributes.style, h, pen, v);
    }
    void SpaceMark(std::uint8_t, Fixed width, Fixed h, Fixed v, Fixed height) override {
        const TransformRecord t = TransformAt(h + width / 2);
        const FixedPoint p = TransformPoint(v - height, h + width / 2, &t);
        MovePenTo(ViewCoord(p.h), ViewCoord(p.v));
        DrawLineTo(ViewCoord(p.h), ViewCoord(p.v));
    }
    void Mark(InvisibleMark mark, Fixed h, Fixed v, Fixed height) override {
        const Fixed pt = kFixedOne;
        const Fixed y = v - height;
        // The mark keeps its shape: on a path it is turned as the path runs where it stands.
        const TransformRecord t = TransformAt(h);
        auto line = [&](Fixed h0, Fixed v0, Fixed h1, Fixed v1) {
            const FixedPoint a = TransformPoint(v0, h0, &t), b = TransformPoint(v1, h1, &t);
            MovePenTo(ViewCoord(a.h), ViewCoord(a.v));
            DrawLineTo(ViewCoord(b.h), ViewCoord(b.v));
        };
        switch (mark) {
            case InvisibleMark::NewLine:
                line(h, y, h + 6 * pt, y);
                line(h + 6 * pt, y, h + 6 * pt, y - 3 * pt);
                line(h + 2 * pt, y - 2 * pt, h, y);
                line(h, y, h + 2 * pt, y + 2 * pt);
                break;
            case InvisibleMark::Tab:
                line(h, y, h + 4 * pt, y);
                line(h + 4 * pt, y, h + pt, y - 3 * pt);
                line(h + pt, y + 3 * pt, h + 4 * pt, y);
                break;
            case InvisibleMark::NewBox:
                line(h + pt, y - 2 * pt, h + 3 * pt, y);
                line(h + 3 * pt, y, h + 5 * pt, y - 2 * pt);
                [[fallthrough]];
            case InvisibleMark::NewColumn:
                line(h + 3 * pt, y - 3 * pt, h + 3 * pt, y + 3 * pt);
                line(h + 3 * pt, y + 3 * pt, h + pt, y + pt);
                line(h + 5 * pt, y + pt, h + 3 * pt, y + 3 * pt);
                break;
            case InvisibleMark::IndentHere:
            case InvisibleMark::ReturnBar: {
                // A vertical line just before the pen (at it for turned text),
                // from the baseline up by the height given; the indent-here
                // line in 50 % grey, the return bar in the pen as it is.
                const bool grey = mark == InvisibleMark::IndentHere;
                if (grey) {
                    SetPenPattern(kHalfGreyPattern);
                    SetPenMode(kPenPatternOr);
                }
                const Fixed x = TextDrawing.transformed ? h : h - kFixedOne;
                line(x, v, x, v - height);
                if (grey) ResetPen();
                break;
            }
        }
    }
    void Color(std::int16_t colorId, Fixed shade) override {
        if (blackMask_) return;
        SetDrawingColor(0, static_cast<ColorId>(colorId), shade);
    }
    // An anchored item that shows where the line is drawn is collected, so
    // that it is drawn again after the lines whose clearing went over it.
    void AnchoredItem(ItemRecord* item, std::int32_t, Fixed, Fixed) override {
        if (!items_ || !item) return;
        ShortRect r, common;
        GetItemScreenRect(item, &r, true, 0);
        if (IntersectShortRects(r, drawn_, &common)) AppendItemToList(items_, item);
    }

private:
    // The text's transform at a distance h along the line: the path's there
    // for text on a path, the box's elsewhere.
    static TransformRecord TransformAt(Fixed h) {
        TransformRecord t = TextDrawing.transform;
        if (TextDrawing.onPath) GetItemGeometryHooks().textPathTransform(TextDrawing.box, h, &t);
        return t;
    }
    // The glyph drawing for the current format, at the small-cap size (the
    // document's vertical and horizontal small-cap scales) when asked.
    static void PrepareSized(bool smallCap, Fixed v) {
        PrepareGlyphDrawing();
        GlyphDrawing.penV = v;
        if (!smallCap || !CurrentDocument) return;
        const Fixed tall = CurrentDocument->settings.smallCaps[0] ? CurrentDocument->settings.smallCaps[0] : kFixedOne;
        const Fixed wide = CurrentDocument->settings.smallCaps[1] ? CurrentDocument->settings.smallCaps[1] : kFixedOne;
        GlyphDrawState& g = GlyphDrawing;
        g.vSize = FixedMultiply(g.vSize, tall);
        g.hSize = FixedMultiply(g.hSize, wide);
        g.ascent = FixedMultiply(g.ascent, tall);
        g.descent = FixedMultiply(g.descent, tall);
        g.maxWidth = FixedMultiply(g.maxWidth, wide);
    }
    // Underline, word underline and strike-through under the piece.
    void Lines(std::uint16_t style, Fixed from, Fixed to, Fixed v) {
        if (!(style & (kStyleUnderline | kStyleWordUnderline | kStyleStrikeThrough))) return;
        const Fixed size = CurrentFont.size;
        const Fixed thickness = std::max<Fixed>(FixedMultiply(size, kUnderlineThickness), OnePixel());
        auto band = [&](Fixed top) {
            if (!TextDrawing.transformed) {
                PaintShortRect(TextRectToView(top, from, top + thickness, to));
                return;
            }
            MovePenToFixedXform(from, top, &TextDrawing.transform);
            DrawLineToFixedXform(to, top, &TextDrawing.transform);
        };
        if (style & (kStyleUnderline | kStyleWordUnderline)) band(v + FixedMultiply(size, kUnderlineOffset));
        if (style & kStyleStrikeThrough) band(v - size / 4);
    }
    // The same lines along a text path: a piece under each glyph, from its
    // origin to the next one's, through the glyph's own turn on the path,
    // so that each piece stands where its glyph does. stops holds count + 1
    // distances along the path.
    void PathLines(std::uint16_t style, const Fixed* stops, std::int32_t count, Fixed v) {
        if (!(style & (kStyleUnderline | kStyleWordUnderline | kStyleStrikeThrough))) return;
        const Fixed size = CurrentFont.size;
        const Fixed thickness = std::max<Fixed>(FixedMultiply(size, kUnderlineThickness), OnePixel());
        auto band = [&](Fixed top) {
            for (std::int32_t i = 0; i < count; ++i) {
                if (stops[i + 1] <= stops[i]) continue;
                const TransformRecord t = TransformAt(stops[i]);
                if (thickness < 2 * OnePixel()) {
                    // Thinner than two pixels a filled strip may leave gaps: a pen line does not.
                    MovePenToFixedXform(stops[i], top, &t);
                    DrawLineToFixedXform(stops[i + 1], top, &t);
                    continue;
                }
                std::vector<sys::DrawPoint> points;
                for (const auto& [h, across] : {std::pair{stops[i], top}, std::pair{stops[i + 1], top},
                                                std::pair{stops[i + 1], top + thickness},
                                                std::pair{stops[i], top + thickness}}) {
                    const FixedPoint p = TransformPoint(across, h, &t);
                    points.push_back({ViewCoord(p.h), ViewCoord(p.v)});
                }
                PaintViewPolygon(points);
            }
        };
        if (style & (kStyleUnderline | kStyleWordUnderline)) band(v + FixedMultiply(size, kUnderlineOffset));
        if (style & kStyleStrikeThrough) band(v - size / 4);
    }
    bool blackMask_;
    Handle* items_;
    ShortRect drawn_;
};

}  // namespace

LineDrawState LineDrawing{0, 0, 0, 0, 0, 0, 0, -1};

void SetTextLineWalker(TextLineWalker walker) { gWalker = walker; }

FixedPoint TextToPage(Fixed v, Fixed h) { return TransformPoint(v, h, &TextDrawing.transform); }

ShortRect TextRectToView(Fixed top, Fixed left, Fixed bottom, Fixed right) {
    const FixedPoint a = TextToPage(top, left), b = TextToPage(bottom, right);
    ShortRect r;
    r.top = ViewCoord(std::min(a.v, b.v));
    r.left = ViewCoord(std::min(a.h, b.h));
    r.bottom = ViewCoord(std::max(a.v, b.v));
    r.right = ViewCoord(std::max(a.h, b.h));
    return r;
}

Fixed TextPathBaselineDepth(TextBoxRecord* box) {
    if (!box || !ShapeInMask(box->shape, kLineShapeMask) || !(box->compositionFlags & kLinesValid)) return 0;
    const LineRecord* lines = GetBoxLines(box);
    for (std::int32_t i = 0; lines && i < box->lineCount; ++i)
        if (lines[i].kind < kLineSentinelBase) return lines[i].baseline;
    return 0;
}

void BeginTextBoxDrawing(TextBoxRecord* box, std::int16_t mode) {
    EnterTextBoxContext(box, 1);
    TextDrawContext& c = TextDrawing;
    c = TextDrawContext{};
    c.box = box;
    c.mode = mode;
    SetupTextColumns(box, &c.columns);
    c.onPath = ShapeInMask(box->shape, kLineShapeMask);
    // Along a path the text's baseline stands on the path's baseline, where
    // the path's placement, its bounds and its mouse area put it.
    if (c.onPath) {
        const Fixed depth = TextPathBaselineDepth(box);
        c.columns.frame.top -= depth;
        c.columns.frame.bottom -= depth;
    }
    const TransformRecord* t = c.onPath ? nullptr : GetTextContentTransform(box);
    if (t) c.transform = *t;
    else SetIdentityTransform(&c.transform);
    const std::int16_t kind = ClassifyTransform(c.transform);
    c.transformed = c.onPath || (kind != kTransformIdentity && kind != kTransformTranslate);
    ResetCurrentFormats();
}

void EndTextBoxDrawing() {
    TextDrawing.box = nullptr;
    LeaveTextBoxContext();
}

bool HasRightIndentTab(Handle story, std::int32_t from, std::int32_t to) {
    if (to < from) return false;
    StoryRecord* record = DerefStory(story);
    if (!record) return false;
    to = std::min(to, record->length - 1);
    for (std::int32_t i = std::max(from, 0); i <= to;) {
        const std::uint8_t c = GetStyledCharAt(story, i);
        const CharAttributeSet& a = CurrentTextFormats.character.attributes;
        if (a.specialKind != 0) {
            // A special character with its markers and data is one unit: a
            // data byte that reads as a tab is no tab.
            i = std::max(i + 1, GetSpecialGroupEnd(story, i));
            continue;
        }
        if (c == kCharTab && (a.style & kStyleInternal)) return true;
        ++i;
    }
    return false;
}

std::int32_t DropCapOfLine(TextBoxRecord* box, std::int32_t index, std::int32_t* last) {
    const LineRecord* t = box ? GetBoxLines(box) : nullptr;
    if (!t || index < 0 || index >= box->lineCount) return -1;
    auto text = [t](std::int32_t k) { return t[k].kind < kLineSentinelBase; };
    if (!text(index)) return -1;
    std::int32_t cap = -1;
    // A cap spans at most 255 lines: the search back stops there.
    for (std::int32_t k = index; k >= 0 && k > index - 255 && text(k); --k) {
        if (k < index && (t[k].flags & kLineEndsParagraph)) break;
        if (t[k].dropCapChars > 0) {
            cap = k;
            break;
        }
    }
    if (cap < 0) return -1;
    const Handle story = GetBoxStory(box);
    const StoryRecord* record = DerefStory(story);
    if (!record || record->length <= 0) return -1;
    std::int32_t run = 0, runStart = 0;
    const std::int32_t at = std::clamp(box->firstCharOffset + t[cap].start, 0, record->length - 1);
    if (FindParaRunAt(story, at, &run, &runStart) < 0) return -1;
    LoadParaFormatOfRun(story, run);
    const std::int32_t spans = std::max<std::int32_t>(1, CurrentTextFormats.paragraph.attributes.dropCapLines);
    std::int32_t end = cap;
    for (std::int32_t k = cap + 1; k < cap + spans && k < box->lineCount && text(k); ++k) {
        if (t[k - 1].flags & kLineEndsParagraph) break;
        end = k;
    }
    if (index > end) return -1;
    if (last) *last = end;
    return cap;
}

LineOffscreen ChooseLineOffscreen(const LineOffscreenInputs& in) {
    const bool colour = in.preference && !in.sentinel && in.screen && !in.transformed && !in.emptyView &&
                        (in.colourDisplay || !in.colouredBackground);
    if (!colour) return LineOffscreen::None;
    if (!in.nested && !in.noBackground && !in.blend && !in.fontSmoothing && in.oneColour) return LineOffscreen::BlackMask;
    return LineOffscreen::Colour;
}

bool SplitPreservedBand(Fixed frameTop, Fixed bandBottom, bool hasBand, ShortRect* line, ShortRect* band) {
    *band = *line;
    const std::int32_t y = hasBand ? ViewCoord(frameTop + bandBottom - kFixedOne) : 0;
    if (line->top >= y) return false;
    line->top = static_cast<std::int16_t>(y);
    band->bottom = static_cast<std::int16_t>(std::min<std::int32_t>(band->bottom, y));
    return y != 0;
}

namespace {

// The frame's corner in item coordinates.
Fixed FrameTop() { return TextDrawing.columns.frame.top; }
Fixed FrameLeft() { return TextDrawing.columns.frame.left; }

Fixed Inset(TextBoxRecord* box, int side) {
    // Shapes other than rectangles take the top inset on every side.
    return box->shape == kShapeRectangle ? box->textInsets[side] : box->textInsets[0];
}

bool PortClipBounds(ShortRect* out) {
    GraphicsPort* port = CurrentPort();
    if (!port) return false;
    sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
    const int kind = sys::GetClipRegion(static_cast<sys::DeviceContext>(port->dc), clip);
    sys::DrawRect r{};
    if (kind == 1) sys::GetRegionBounds(clip, &r);
    sys::DeleteDrawingObject(clip);
    if (kind != 1) {
        *out = port->portRect;
        return true;
    }
    // Clip regions are kept in device coordinates; the port draws in logical ones.
    sys::DrawPoint corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    sys::DeviceToLogical(static_cast<sys::DeviceContext>(port->dc), corners, 2);
    *out = {static_cast<std::int16_t>(corners[0].x), static_cast<std::int16_t>(corners[0].y),
            static_cast<std::int16_t>(corners[1].x), static_cast<std::int16_t>(corners[1].y)};
    return true;
}

// The outline of a strip of a text path (top to bottom across it, left to
// right along it) in view pixels, sampled every few points so that bends
// are followed: the top edge forwards, the bottom edge back.
std::vector<sys::DrawPoint> PathStripPoints(TextBoxRecord* box, Fixed top, Fixed left, Fixed bottom, Fixed right) {
    constexpr Fixed kStep = 4 * kFixedOne;
    constexpr int kMostSamples = 64;
    const std::int64_t span = std::max<std::int64_t>(static_cast<std::int64_t>(right) - left, 1);
    const int n = static_cast<int>(std::clamp<std::int64_t>(span / kStep, 1, kMostSamples));
    std::vector<sys::DrawPoint> points;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i <= n; ++i) {
            const Fixed h = static_cast<Fixed>(left + span * (pass == 0 ? i : n - i) / n);
            TransformRecord t;
            GetItemGeometryHooks().textPathTransform(box, h, &t);
            const FixedPoint p = TransformPoint(pass == 0 ? top : bottom, h, &t);
            points.push_back({ViewCoord(p.h), ViewCoord(p.v)});
        }
    return points;
}
sys::DrawObject PathStripRegion(TextBoxRecord* box, Fixed top, Fixed left, Fixed bottom, Fixed right) {
    const std::vector<sys::DrawPoint> points = PathStripPoints(box, top, left, bottom, right);
    return sys::NewPolygonRegion(points.data(), static_cast<int>(points.size()), 1);
}

// Paints a polygon of view points through the port's polygon drawing (which
// PostScript output turns into its own path).
void PaintViewPolygon(const std::vector<sys::DrawPoint>& points) {
    if (points.empty()) return;
    Handle polygon = BeginPolygon();
    MovePenTo(static_cast<std::int16_t>(points[0].x), static_cast<std::int16_t>(points[0].y));
    for (const sys::DrawPoint& p : points) DrawLineTo(static_cast<std::int16_t>(p.x), static_cast<std::int16_t>(p.y));
    DrawLineTo(static_cast<std::int16_t>(points[0].x), static_cast<std::int16_t>(points[0].y));
    EndPolygon();
    if (polygon) {
        PaintPolygon(polygon);
        DisposeHandleAndClear(&polygon);
    }
}

// The same strip filled: on a PostScript page as a path of its own, at the
// view's fractional coordinates, elsewhere through the port's polygons.
void PaintPathStrip(TextBoxRecord* box, Fixed top, Fixed left, Fixed bottom, Fixed right) {
    if (TextDrawing.mode != kTextDrawPostScript) {
        PaintViewPolygon(PathStripPoints(box, top, left, bottom, right));
        return;
    }
    constexpr Fixed kStep = 4 * kFixedOne;
    constexpr int kMostSamples = 64;
    const Fixed scale = GetGeometrySettings().viewScale;
    auto view = [scale](Fixed c) { return scale == kFixedOne ? c : FixedMultiply(scale, c - kFixedOne) + kFixedOne; };
    const std::int64_t span = std::max<std::int64_t>(static_cast<std::int64_t>(right) - left, 1);
    const int n = static_cast<int>(std::clamp<std::int64_t>(span / kStep, 1, kMostSamples));
    std::vector<FixedPoint> points;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i <= n; ++i) {
            const Fixed h = static_cast<Fixed>(left + span * (pass == 0 ? i : n - i) / n);
            TransformRecord t;
            GetItemGeometryHooks().textPathTransform(box, h, &t);
            const FixedPoint p = TransformPoint(pass == 0 ? top : bottom, h, &t);
            points.push_back({view(p.v), view(p.h)});
        }
    if (TextOutput.fillViewPolygonPs)
        TextOutput.fillViewPolygonPs(points.data(), static_cast<std::int32_t>(points.size()));
}

void DrawOverflowMark(TextBoxRecord* box, const LineRecord& L) {
    const FixedRect& f = TextDrawing.columns.frame;
    const LineRecord* lines = GetBoxLines(box);
    Fixed left, top;
    if (L.left == kOverflowMarkNoRoom) {
        left = f.right + Inset(box, 2) - 0x8FFFF;
        top = f.bottom + Inset(box, 3) - kFixedOne - kOverflowSide;
    } else {
        left = f.left + L.left;
        Fixed shift = 0;
        if (L.indent >= 0 && L.indent < box->lineCount && lines[L.indent].alignmentShift != kAlignmentShiftNone)
            shift = lines[L.indent].alignmentShift;
        top = std::min(f.top + L.baseline + shift, f.bottom + Inset(box, 3) - kFixedOne - kOverflowSide);
    }
    left = std::max(left, f.left - Inset(box, 1) + OnePixel());
    top = std::max(top, f.top - Inset(box, 0) + OnePixel());
    SetForeColorRGB(RGBColor{0xFFFF, 0, 0});
    ResetPen();
    if (!TextDrawing.transformed) {
        ShortRect r = TextRectToView(top, left, top + kOverflowSide, left + kOverflowSide);
        FrameShortRect(r);
        ShortRect inside = r;
        InsetShortRect(&inside, 1, 1);
        EraseShortRect(inside);
        MovePenTo(r.left, r.top);
        DrawLineTo(static_cast<std::int16_t>(r.right - 1), static_cast<std::int16_t>(r.bottom - 1));
        MovePenTo(static_cast<std::int16_t>(r.right - 1), r.top);
        DrawLineTo(r.left, static_cast<std::int16_t>(r.bottom - 1));
    } else {
        // On a text path the square stands where the path runs 4 pt past its left.
        TransformRecord t = TextDrawing.transform;
        if (TextDrawing.onPath) GetItemGeometryHooks().textPathTransform(box, left + 4 * kFixedOne, &t);
        auto page = [&t](Fixed v, Fixed h) { return TransformPoint(v, h, &t); };
        const FixedPoint corners[4] = {page(top, left), page(top, left + kOverflowSide),
                                       page(top + kOverflowSide, left + kOverflowSide),
                                       page(top + kOverflowSide, left)};
        sys::DrawPoint pts[4];
        for (int i = 0; i < 4; ++i) pts[i] = {ViewCoord(corners[i].h), ViewCoord(corners[i].v)};
        // Cleared inside first, as the upright square is, so the text under it
        // does not show through the mark.
        Handle polygon = BeginPolygon();
        MovePenTo(static_cast<std::int16_t>(pts[0].x), static_cast<std::int16_t>(pts[0].y));
        for (int i = 1; i <= 4; ++i)
            DrawLineTo(static_cast<std::int16_t>(pts[i % 4].x), static_cast<std::int16_t>(pts[i % 4].y));
        EndPolygon();
        if (polygon) {
            ErasePolygon(polygon);
            DisposeHandleAndClear(&polygon);
        }
        for (int i = 0; i < 4; ++i) {
            MovePenTo(static_cast<std::int16_t>(pts[i].x), static_cast<std::int16_t>(pts[i].y));
            DrawLineTo(static_cast<std::int16_t>(pts[(i + 1) % 4].x), static_cast<std::int16_t>(pts[(i + 1) % 4].y));
        }
        MovePenTo(static_cast<std::int16_t>(pts[0].x), static_cast<std::int16_t>(pts[0].y));
        DrawLineTo(static_cast<std::int16_t>(pts[2].x), static_cast<std::int16_t>(pts[2].y));
        MovePenTo(static_cast<std::int16_t>(pts[1].x), static_cast<std::int16_t>(pts[1].y));
        DrawLineTo(static_cast<std::int16_t>(pts[3].x), static_cast<std::int16_t>(pts[3].y));
    }
    SetForeColorRGB(RGBColor{0, 0, 0});
}

// A path-shaped box whose points are shown (Item > Edit > Shape) has its
// marks on its text: where a line's area was cleared or copied over they
// are gone, and are drawn there again, clipped to that area alone (they are
// drawn with the XOR pen, so nothing else may be drawn twice).
void RedrawPathMarksIn(TextBoxRecord* box, sys::DrawObject area) {
    if (!area || !box || !DocumentCurrentItem() || TextDrawing.mode != kTextDrawScreen) return;
    if (!ShapeInMask(box->shape, kOwnPathShapeMask) || !(DocumentEditingModeBits() & kEditShapePoints)) return;
    sys::DrawObject saved = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(saved);
    sys::DrawObject within = sys::NewRectRegion(0, 0, 0, 0);
    sys::CombineRegions(within, area, saved, sys::kCombineAnd);
    sys::DrawRect r{};
    if (sys::GetRegionBounds(within, &r) > sys::kRegionNull) {
        SetClipRegion(within);
        PenState pen;
        GetPenState(&pen);
        if (auto draw = GetItemRegionServices().drawSelectionMarks) draw(0, true);
        SetPenState(&pen);
        SetClipRegion(saved);
    }
    sys::DeleteDrawingObject(within);
    sys::DeleteDrawingObject(saved);
}
void RedrawPathMarksIn(TextBoxRecord* box, const ShortRect& r) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    sys::DrawObject area = sys::NewRectRegion(r.left, r.top, r.right, r.bottom);
    RedrawPathMarksIn(box, area);
    sys::DeleteDrawingObject(area);
}

// True when every character run of [from, to) has the first one's colour
// and shade and none is outlined or shadowed; a line at the story's end passes.
bool LineInOneColour(Handle story, std::int32_t from, std::int32_t to, std::int16_t* colour, Fixed* shade) {
    const std::int32_t length = DerefStory(story) ? DerefStory(story)->length : 0;
    if (from >= length) return true;
    to = std::min(std::max(to, from + 1), length);
    bool first = true;
    for (std::int32_t at = from; at < to;) {
        std::int32_t index = 0, start = 0;
        if (FindCharRunAt(story, at, &index, &start, false) < 0) return false;
        LoadCharFormatOfRun(story, index);
        const CharAttributeSet& a = CurrentTextFormats.character.attributes;
        if (a.style & (kStyleOutline | kStyleShadow)) return false;
        if (first) {
            *colour = static_cast<std::int16_t>(a.color);
            *shade = a.shade;
            first = false;
        } else if (a.color != static_cast<std::uint16_t>(*colour) || a.shade != *shade) {
            return false;
        }
        at = std::max(at + 1, CurrentTextFormats.charRunEnd);
    }
    CurrentTextFormats.charRunIndex = -1;
    return true;
}

// The colour a black-mask line is painted in when it is copied to the window.
struct LineColour {
    std::int16_t id = kColorBlack;
    Fixed shade = kFixedOne;
};

LineOffscreen ChooseRedrawOffscreen(TextBoxRecord* box, const LineRecord& L, std::int32_t index, std::int32_t s,
                                    bool sentinel, const ShortRect& V, LineColour* lineColour) {
    const LineRecord* table = GetBoxLines(box);
    LineOffscreenInputs in;
    // Until the preferences are read (as in tools) lines take the buffers, as
    // the preference does by default.
    in.preference = !GetApplicationPreferences() || UseOffscreenPainting();
    in.sentinel = sentinel && L.kind != kLineRule;
    in.screen = TextDrawing.mode == kTextDrawScreen;
    in.transformed = TextDrawing.transformed;
    in.emptyView = V.right <= V.left || V.bottom <= V.top;
    in.colourDisplay = (GetScreenPixelFormat() & kFormatDepthMask) > 1;
    in.colouredBackground = box->backgroundColor != 0 && box->backgroundShade != 0;
    in.nested = (L.flags2 & kLine2NestingMask) != 0;
    in.noBackground = (box->flags & kNoBackground) != 0;
    BlendAttachment blend{};
    in.blend = GetItemBlend(box, &blend);
    // Glyphs are rendered one bit deep here: font smoothing is never on.
    in.fontSmoothing = false;
    if (L.kind == kLineRule) {
        const ParaAttributeSet& P = CurrentTextFormats.paragraph.attributes;
        const ParaRule& rule = (L.flags & kRuleBelow) ? P.ruleBelow : P.ruleAbove;
        *lineColour = {static_cast<std::int16_t>(rule.color), rule.shade};
    } else if (!in.sentinel) {
        const Handle story = GetBoxStory(box);
        std::int32_t next = DerefStory(story)->length;
        for (std::int32_t k = index + 1; k < box->lineCount; ++k)
            if (table[k].start >= 0) {
                next = box->firstCharOffset + table[k].start;
                break;
            }
        in.oneColour = LineInOneColour(story, s, next, &lineColour->id, &lineColour->shade);
    }
    return ChooseLineOffscreen(in);
}

// The offscreen buffer a redrawn line is drawn into and copied from. Begin
// makes the port draw into it (or clears the line in the window when it
// cannot be had); End copies it to the window and gives the port back.
class LineBuffer {
public:
    LineBuffer(TextBoxRecord* box, LineOffscreen kind, LineColour colour, const ShortRect& V, Fixed frameTop, Fixed band,
               bool hasBand)
        : kind(kind), box_(box), colour_(colour), view_(V), frameTop_(frameTop), band_(band), hasBand_(hasBand) {}
    ~LineBuffer() { Drop(); }

    // False when the line's area could not be cleared: nothing is drawn.
    bool Begin() {
        LastLineOffscreen = kind;
        if (kind == LineOffscreen::None) return true;
        GraphicsPort* port = CurrentPort();
        const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
        const PixelFormat format = kind == LineOffscreen::Colour ? GetScreenPixelFormat() : PixelFormat{0x1041};
        if (port) buffer_ = NewOffscreenBuffer(format, PackPoint(view_.left, view_.top),
                                               PackPoint(view_.right, view_.bottom), 0, kNoHandle, true, 0, &white);
        map_ = buffer_ ? LockOffscreenBuffer(buffer_) : nullptr;
        if (!map_ || !map_->systemBitmap) return Fallback();
        map_->bounds = view_;
        ShortRect below = view_, band{};
        const bool split = SplitPreservedBand(frameTop_, band_, hasBand_, &below, &band);
        if (kind == LineOffscreen::Colour && split && band.bottom > band.top) {
            // What the lines above drew in the band is kept under this line.
            const sys::DeviceContext memory = sys::NewMemoryContext(static_cast<sys::DeviceContext>(port->dc));
            if (memory) {
                const sys::DrawObject previous = sys::SelectDrawingObject(memory, map_->systemBitmap);
                sys::SetWindowOrigin(memory, view_.left, view_.top);
                sys::TransferBlock(memory, band.left, band.top, band.right - band.left, band.bottom - band.top,
                                   static_cast<sys::DeviceContext>(port->dc), band.left, band.top, sys::kRopSourceCopy);
                sys::SelectDrawingObject(memory, previous);
                sys::DeleteContext(memory);
            }
        }
        surface_ = port->pixelMap;
        portRect_ = port->portRect;
        SetPortPixelMap(map_);
        drawing_ = true;
        if (kind == LineOffscreen::Colour) {
            if (below.bottom > below.top) {
                sys::DrawObject region = sys::NewRectRegion(below.left, below.top, below.right, below.bottom);
                const bool cleared = EraseTextArea(box_, region);
                sys::DeleteDrawingObject(region);
                if (!cleared) {
                    Restore();
                    return Fallback();
                }
            }
        } else {
            // Every glyph goes into the mask black on white.
            SetForeColorFromCode(0x21);
            SetBackColorFromCode(0x1E);
        }
        return true;
    }

    void End() {
        if (!drawing_) return;
        GraphicsPort* port = CurrentPort();
        if (kind == LineOffscreen::BlackMask) {
            SetForeColorFromCode(0x21);
            SetBackColorFromCode(0x1E);
        }
        Restore();
        if (!port) return;
        // The band above kept the window's pixels (marks included): below it
        // the buffer's pixels replace them.
        ShortRect below = view_, band{};
        const bool split = SplitPreservedBand(frameTop_, band_, hasBand_, &below, &band);
        if (kind == LineOffscreen::BlackMask) {
            // The mask paints the line's colour on the box's background; in
            // the band above only its set bits paint.
            SetDrawingColor(0, static_cast<ColorId>(colour_.id), colour_.shade);
            SetDrawingColor(1, box_->backgroundColor, static_cast<Fixed>(box_->backgroundShade));
            if (split && band.bottom > band.top) CopyPixelRect(map_, port->pixelMap, band, band, kOrMode, 0);
            if (below.bottom > below.top) CopyPixelRect(map_, port->pixelMap, below, below, kCopyMode, 0);
            ResetDrawingColor(1);
            ResetDrawingColor(0);
        } else {
            CopyPixelRect(map_, port->pixelMap, view_, view_, kCopyMode, 0);
        }
        Drop();
        RedrawPathMarksIn(box_, below);
    }

    LineOffscreen kind;

private:
    void Restore() {
        if (!drawing_) return;
        GraphicsPort* port = CurrentPort();
        const PixelMapRecord* own = port && port->ownPixelMap ? DerefHandleAs<PixelMapRecord>(port->ownPixelMap) : nullptr;
        SetPortPixelMap(surface_ && surface_ != own ? surface_ : nullptr);
        if (port) port->portRect = portRect_;
        drawing_ = false;
    }
    void Drop() {
        Restore();
        if (buffer_) DisposeOffscreenBuffer(buffer_);
        buffer_ = kNoHandle;
        map_ = nullptr;
    }
    // Without a buffer the line is cleared in the window and drawn there.
    bool Fallback() {
        Drop();
        kind = LineOffscreen::None;
        LastLineOffscreen = kind;
        if (view_.right <= view_.left || view_.bottom <= view_.top) return true;
        sys::DrawObject region = sys::NewRectRegion(view_.left, view_.top, view_.right, view_.bottom);
        const bool cleared = EraseTextArea(box_, region);
        if (cleared) RedrawPathMarksIn(box_, region);
        sys::DeleteDrawingObject(region);
        return cleared;
    }

    TextBoxRecord* box_;
    LineColour colour_;
    ShortRect view_;
    Fixed frameTop_, band_;
    bool hasBand_;
    Handle buffer_ = kNoHandle;
    PixelMapRecord* map_ = nullptr;
    PixelMapRecord* surface_ = nullptr;
    ShortRect portRect_{};
    bool drawing_ = false;
};

}  // namespace

// A paragraph rule: a line item of the rule's width, style and colour
// along the record's baseline, drawn by the line drawing so that dashes,
// stripes and end caps show as they do on lines.
void DrawParagraphRuleLine(TextBoxRecord* box, const LineRecord& L, bool mask) {
    // The rule of the current paragraph format: below or above by the record.
    const ParaAttributeSet& P = CurrentTextFormats.paragraph.attributes;
    const ParaRule& rule = (L.flags & kRuleBelow) ? P.ruleBelow : P.ruleAbove;
    const Fixed v = FrameTop() + L.baseline;
    Fixed h0 = FrameLeft() + L.left, h1 = FrameLeft() + L.right;
    if (TextDrawing.onPath) {
        // Along a text path the rule is a band of its width that follows
        // the path: cut into its dashes along it, or into its stripes
        // across it, as a line of that style would be.
        const Fixed width = std::max(rule.width, OnePixel());
        const Fixed half = width / 2;
        const bool postScript = TextDrawing.mode == kTextDrawPostScript;
        if (mask) SetForeColorRGB(RGBColor{0, 0, 0});
        else if (postScript) {
            if (TextOutput.setOutputItemColor) TextOutput.setOutputItemColor(rule.color, rule.shade);  // into the job
        }
        else SetDrawingColor(0, rule.color, rule.shade);
        ResetPen();
        DashStyleRecord style{};
        Handle styles = kNoHandle;
        const bool borrowed = AcquireDashStyleList(&styles);
        const DashStyleRecord* found = rule.style != 0 ? FindDashStyleById(styles, rule.style) : nullptr;
        if (found) style = *found;
        MakeDashStyleDrawable(&style);
        if (borrowed) ReleaseDashStyleList(styles);
        if (found && style.count >= 2 && style.kind == kDashKind) {
            constexpr int kMostDashes = 4096;
            Fixed at = h0;
            for (int i = 0; at < h1 && i < kMostDashes; ++i) {
                const Fixed length = std::max<Fixed>(GetDashSegmentLength(style, i % style.count, width), 64);
                if (i % 2 == 0) PaintPathStrip(box, v - half, at, v + half, std::min(h1, at + length));
                at += length;
            }
        } else if (found && style.count >= 2 && style.kind == kStripeKind) {
            // Stripes are fractions of the width, ink first, from the top.
            Fixed edge = v - half;
            for (int i = 0; i < style.count; ++i) {
                const Fixed band = FixedMultiply(style.segments[i], width);
                if (i % 2 == 0 && band > 0) PaintPathStrip(box, edge, h0, edge + band, h1);
                edge += band;
            }
        } else {
            PaintPathStrip(box, v - half, h0, v + half, h1);
        }
        if (postScript && !mask) ResetItemDrawingColor();
        else ResetDrawingColor(0);
        return;
    }
    ItemRecord item{};
    item.kind = kItemPlain;
    item.shape = kShapeLine;
    item.spread = box->spread;
    item.next = RefOf(box);
    // Thinner than two pixels the rule is drawn two pixels wide, as its
    // record now says.
    item.frameWidth = std::max(rule.width, 2 * OnePixel());
    item.frameStyle = rule.style;
    item.frameColor = mask ? kColorBlack : rule.color;
    item.frameShade = static_cast<std::uint32_t>(mask ? kFixedOne : rule.shade);
    item.lineFlags = kGapColorNone;  // no arrowheads, no gap colour
    item.runaroundType = 1;
    // Round and projecting caps stand out half the width: the ends move in
    // by as much, and a rule shorter than its caps keeps a sliver at its middle.
    Handle styles = kNoHandle;
    const bool borrowed = AcquireDashStyleList(&styles);
    if (const DashStyleRecord* style = FindDashStyleById(styles, rule.style);
        style && (style->endcapStyle == 1 || style->endcapStyle == 2)) {
        const Fixed half = item.frameWidth / 2;
        h0 += half;
        h1 -= half;
        if (h0 >= h1) {
            const Fixed middle = h0 + (h1 - h0) / 2;
            h0 = middle - 64;
            h1 = middle + 64;
        }
    }
    if (borrowed) ReleaseDashStyleList(styles);
    const FixedPoint first = TextToPage(v, h0), second = TextToPage(v, h1);
    // The backdrop stays while the item is drawn.
    const bool held = TextBackdropState.hold;
    TextBackdropState.hold = true;
    SetItemBoundPoints(&item, first, second, false);
    ResetPen();
    // A PostScript page gets the line's outline and dashes as paths.
    if (TextDrawing.mode == kTextDrawPostScript) {
        if (TextOutput.drawLineItemForPs) TextOutput.drawLineItemForPs(&item);
    } else {
        DrawLineItem(&item);
    }
    InvalidateItemCaches(&item, 511);
    TextBackdropState.hold = held;
    ResetDrawingColor(0);
}

bool DrawTextLine(TextBoxRecord* box, std::int32_t index, Fixed cl, Fixed cr, Handle* itemList) {
    LineRecord* table = GetBoxLines(box);
    if (!table || index < 0 || index >= box->lineCount) return true;
    const LineRecord L = table[index];
    Handle story = GetBoxStory(box);
    StoryRecord* record = DerefStory(story);
    if (!record) return true;
    // A drop cap stands down beside the lines after its own: its line's
    // area reaches the bottom of the last of them, and they clear nothing
    // left of their own rectangles, where the cap is.
    std::int32_t capLast = -1;
    const std::int32_t cap = DropCapOfLine(box, index, &capLast);
    const FixedRect& frame = TextDrawing.columns.frame;
    std::int32_t s = box->firstCharOffset + L.start;
    const bool rule = L.kind == kLineRule;
    std::int32_t paraRun = 0, paraStart = 0;
    const std::int32_t paraAt = rule && (L.flags & kRuleBelow) && s > 0 ? s - 1 : s;
    if (FindParaRunAt(story, std::min(paraAt, std::max(0, record->length - 1)), &paraRun, &paraStart) >= 0)
        LoadParaFormatOfRun(story, paraRun);
    const ParaAttributeSet P = CurrentTextFormats.paragraph.attributes;
    const bool sentinel = L.kind >= kLineSkip;
    bool hasPrevious = index != 0 && table[index - 1].kind < kLineColumnEnd;
    const bool screen = TextDrawing.mode == kTextDrawScreen;

    // Glyphs placed along a text path stay valid only while the first line
    // is drawn again in place: a full repaint, another alignment, a
    // right-indent tab or an edit elsewhere in the line places them anew.
    if (TextDrawing.onPath && index == 0) {
        bool reset = cr == 0 || P.alignment != 0;
        if (!reset && box->lineCount > 1) {
            const LineRecord& next = table[1];
            const std::int32_t nextStart = box->firstCharOffset + next.start;
            const std::int32_t selection = record->selectionStart;
            reset = HasRightIndentTab(story, s, nextStart - 1) ||
                    (selection != nextStart &&
                     !(selection == nextStart - 1 && next.kind >= kLineSkip && next.kind < kLineOverflow));
        }
        if (reset) box->glyphPlacementCount = 0;
        box->glyphPlacementIndex = 0;
        record = DerefStory(story);
    }

    // Band the lines above already drew in this column.
    Fixed b = 0;
    if (TextDrawing.startColumn == -2) b = L.top;
    else {
        std::int32_t from = index;
        if (rule && (L.flags & kRuleBelow)) from = index - 1;
        else if (!sentinel && index + 1 < box->lineCount && table[index + 1].kind == kLineRule &&
                 (table[index + 1].flags & kRuleBelow)) {
            // The rule below this line was drawn first and cleared the line's
            // area with its own: what lies above its bottom stays.
            hasPrevious = true;
            b = table[index + 1].bottom;
        }
        for (std::int32_t i = from - 1; i >= 0 && table[i].kind < kLineColumnEnd; --i)
            if (table[i].kind != kLineSkip) b = std::max(b, table[i].bottom);
    }

    ShortRect V{};
    FixedRect lineRect{};
    LineOffscreen offscreen = LineOffscreen::None;
    LineColour lineColour;
    ShortRect clip{};
    PortClipBounds(&clip);
    if (!sentinel || rule) {
        const Fixed top = frame.top + L.top;
        Fixed bottom = frame.top + (cap == index ? std::max(L.bottom, table[capLast].bottom) : L.bottom);
        // Glyphs may reach past the line's ends (italics, negative tracking):
        // its area takes in half the font's ascent and horizontal extent on both sides.
        const Fixed m = (L.flags & kLineGreeked) ? 0 : (CurrentFont.ascent + WidestAdvance()) / 2;
        // Beside a drop cap the line's area starts at its text, not over the cap.
        const Fixed left = std::max(cap >= 0 && cap != index ? frame.left + L.left : frame.left + L.left - m,
                                    frame.left + cl);
        const Fixed right = std::min(frame.left + L.right + m, frame.left + cl + TextDrawing.columns.width);
        lineRect = FixedRect{top, left, bottom, right};
        V = TextRectToView(top, left, bottom, right);
        if (rule && V.bottom - V.top < 2) {
            // A rule thinner than two pixels is drawn two pixels tall, and
            // its record remembers the area it covers.
            V.bottom = static_cast<std::int16_t>(V.top + 2);
            bottom = FromView(V.bottom);
            table[index].bottom = bottom - frame.top;
        }
        if (rule) {
            // Drawn two pixels tall about its centre, a thin rule reaches a
            // pixel above its record's top: the line's rectangle (and the
            // buffer a redraw goes through) takes that pixel in.
            const ParaRule& drawn = (L.flags & kRuleBelow) ? P.ruleBelow : P.ruleAbove;
            if (drawn.width < 2 * OnePixel()) V.top = static_cast<std::int16_t>(V.top - 1);
        }
        // A redraw that starts or ends inside the column keeps the line to
        // the changed part: what lies beyond the marks keeps its pixels,
        // through the line's buffer too.
        Fixed limitTop = lineRect.top, limitBottom = bottom;
        if (TextDrawing.startColumn >= 0 && cl == TextDrawing.startColumn)
            limitTop = std::max(limitTop, frame.top + TextDrawing.startV);
        if (TextDrawing.endColumn >= 0 && cl == TextDrawing.endColumn)
            limitBottom = std::min(limitBottom, frame.top + TextDrawing.endV);
        if (limitTop != lineRect.top || limitBottom != bottom) {
            limitBottom = std::max(limitBottom, limitTop);
            const ShortRect cut = TextRectToView(limitTop, lineRect.left, limitBottom, lineRect.right);
            if (TextDrawing.transformed) {
                V = cut;
            } else {
                if (limitTop != lineRect.top) V.top = std::max(V.top, cut.top);
                if (limitBottom != bottom) V.bottom = std::min(V.bottom, cut.bottom);
                if (V.bottom < V.top) V.bottom = V.top;
            }
            lineRect.top = limitTop;
            lineRect.bottom = limitBottom;
        }
    }

    if (cr != 0) {
        // The items anchored in the line keep their areas: neither the
        // line's text nor the lines after it paint over them.
        const std::uint16_t typingMode = *GetTypingRedrawHooks().mode;
        if (!sentinel && (!hasPrevious || b >= L.top) && (typingMode != 2 || TextDrawing.startColumn == -2)) {
            const std::int32_t to = index + 1 < box->lineCount ? box->firstCharOffset + table[index + 1].start
                                                               : record->length;
            SubtractAnchoredRunarounds(box, s, to, TextDrawing.boxClip);
            record = DerefStory(story);
        }
        // Clearing the line's area before it is drawn again.
        Fixed eTop = frame.top + (hasPrevious ? b : -std::max<Fixed>(0, Inset(box, 0) - OnePixel()));
        Fixed eBottom = sentinel && !rule ? frame.bottom + std::max<Fixed>(0, Inset(box, 3) - OnePixel())
                                          : frame.top + L.bottom;
        if (cap == index) eBottom = std::max(eBottom, frame.top + table[capLast].bottom);
        if (TextDrawing.startColumn >= 0 && cl == TextDrawing.startColumn)
            eTop = std::max(eTop, frame.top + TextDrawing.startV);
        if (TextDrawing.endColumn >= 0 && cl == TextDrawing.endColumn)
            eBottom = std::min(eBottom, frame.top + TextDrawing.endV);
        Fixed eLeft = frame.left + (cl != 0 ? cl : -std::max<Fixed>(0, Inset(box, 1) - kFixedOne));
        if (cap >= 0 && cap != index) eLeft = std::max(eLeft, lineRect.left);
        Fixed eRight = frame.left + cr;
        if (cr + kFixedOne / 2 >= frame.right - frame.left) eRight += std::max<Fixed>(0, Inset(box, 2) - kFixedOne);
        if (L.kind == kLineOverflow) {
            // The overflow mark's area stops a pixel inside the box's edge,
            // where its frame is drawn.
            eRight = std::min(eRight, frame.right + Inset(box, 2) - OnePixel());
            eBottom = std::min(eBottom, frame.bottom + Inset(box, 3) - OnePixel());
        }
        // An area whose top lies at or below its bottom (the band above
        // already reaches past the line) clears nothing.
        const bool eraseSome = eTop < eBottom && eLeft < eRight;
        const ShortRect VE = eraseSome ? TextRectToView(eTop, eLeft, eBottom, eRight) : ShortRect{};
        if (screen && !TextDrawing.transformed && clip.bottom < VE.top && clip.bottom < V.top) return rule;
        // A redrawn line goes through an offscreen buffer, so that it is not
        // seen cleared before it is drawn again. A greeked line is only a
        // bar: where the one-bit buffer would serve, the bar itself paints
        // the whole of the line's area (its gaps in the box's background),
        // so the area is never seen cleared; where only the colour buffer
        // would serve, the line is cleared and the bar drawn over it.
        offscreen = ChooseRedrawOffscreen(box, L, index, s, sentinel, V, &lineColour);
        record = DerefStory(story);
        if (!rule && (L.flags & kLineGreeked) && (offscreen == LineOffscreen::Colour || s >= record->length))
            offscreen = LineOffscreen::None;
        if (eraseSome && VE.bottom > VE.top && VE.right > VE.left) {
            // The area cleared: a turned box clears its line's own turned
            // rectangle (a point deeper, for descenders), never the upright
            // bounds, which take in parts of the lines beside it; text on a
            // path clears what it covers in the view, once, for its first line.
            sys::DrawObject region = 0;
            bool wanted = true;
            if (TextDrawing.onPath) {
                ShortRect view{};
                GetDocDrawRect(&view);
                region = sys::NewRectRegion(view.left, view.top, view.right, view.bottom);
                wanted = !hasPrevious && box->glyphPlacementCount == 0;
            } else if (TextDrawing.transformed) {
                const FixedRect erase{eTop, eLeft, eBottom + kFixedOne, eRight};
                region = MakeTransformedRectRegion(erase, &TextDrawing.transform, true, 0);
            } else {
                region = sys::NewRectRegion(VE.left, VE.top, VE.right, VE.bottom);
            }
            sys::DrawObject portClip = sys::NewRectRegion(0, 0, 0, 0);
            GetClipRegion(portClip);
            if (region) sys::CombineRegions(region, region, portClip, sys::kCombineAnd);
            if (region) AccumulateDrawnArea(region);
            if (region && offscreen != LineOffscreen::None) {
                // The buffer covers V: only the rest of the area is cleared here.
                sys::DrawObject covered = sys::NewRectRegion(V.left, V.top, V.right, V.bottom);
                sys::CombineRegions(region, region, covered, sys::kCombineDiff);
                sys::DeleteDrawingObject(covered);
            }
            sys::DrawRect rest{};
            bool cleared = true;
            if (region && wanted && sys::GetRegionBounds(region, &rest) != sys::kRegionNull) {
                // Clipped to the area itself: a backdrop is copied in
                // rectangles, which must not reach past the turned line.
                SetClipRegion(region);
                cleared = EraseTextArea(box, region);
                SetClipRegion(portClip);
                if (cleared) RedrawPathMarksIn(box, region);
            }
            sys::DeleteDrawingObject(portClip);
            if (region) sys::DeleteDrawingObject(region);
            if (!cleared) return true;
        }
    } else if (screen && !TextDrawing.transformed && !sentinel && V.top >= clip.bottom) {
        return rule;
    }

    if (L.kind == kLineOverflow) {
        if (screen) DrawOverflowMark(box, L);
        return true;
    }
    if (sentinel && !rule) return true;

    if (!rule && (L.flags & kLineGreeked)) {
        if (s < record->length && TextDrawing.mode != kTextDrawSystemPrint && TextDrawing.mode != kTextDrawPostScript) {
            GetStyledCharAt(story, s);
            const CharAttributeSet& a = CurrentTextFormats.character.attributes;
            SetDrawingColor(0, a.color, a.shade);
            // Over the cleared area the bar's set bits paint alone; over the
            // area left uncleared for the one-bit buffer its clear bits paint
            // the box's background too.
            const bool overUncleared = offscreen == LineOffscreen::BlackMask;
            LastLineOffscreen = offscreen;
            if (overUncleared) SetDrawingColor(1, box->backgroundColor, static_cast<Fixed>(box->backgroundShade));
            SetPenMode(overUncleared ? kPenPatternCopy : kPenPatternOr);
            SetPenPattern(kGreekPattern);
            if (!TextDrawing.transformed) {
                PaintShortRect(V);
            } else if (TextDrawing.onPath) {
                // Along a text path the bar follows the path.
                sys::DrawObject region = PathStripRegion(box, frame.top + L.top, frame.left + L.left,
                                                         frame.top + L.bottom, frame.left + L.right);
                PaintRegion(region);
                sys::DeleteDrawingObject(region);
            } else {
                const FixedPoint c0 = TextToPage(frame.top + L.top, frame.left + L.left);
                const FixedPoint c1 = TextToPage(frame.top + L.top, frame.left + L.right);
                const FixedPoint c2 = TextToPage(frame.top + L.bottom, frame.left + L.right);
                const FixedPoint c3 = TextToPage(frame.top + L.bottom, frame.left + L.left);
                const sys::DrawPoint pts[4] = {{ViewCoord(c0.h), ViewCoord(c0.v)}, {ViewCoord(c1.h), ViewCoord(c1.v)},
                                               {ViewCoord(c2.h), ViewCoord(c2.v)}, {ViewCoord(c3.h), ViewCoord(c3.v)}};
                sys::DrawObject region = sys::NewPolygonRegion(pts, 4, 1);
                PaintRegion(region);
                sys::DeleteDrawingObject(region);
            }
            if (overUncleared) ResetDrawingColor(1);
            ResetDrawingColor(0);
            SetPenPattern(StandardPatternBits(StandardPattern::Black));
            SetPenMode(kPenPatternCopy);
            // The bar covered the path's marks where they crossed the line,
            // as a line copied from its buffer does.
            if (overUncleared) RedrawPathMarksIn(box, V);
        }
        return true;
    }

    // In the document's window an upright line draws only where the view
    // shows pasteboard; other ports (the offscreen port of previews, drag
    // images and backdrops) keep the whole line.
    ShortRect drawable{};
    const bool cutToView = screen && !TextDrawing.transformed && !rule && CurrentDocument && CurrentPort() &&
                           CurrentPort() == GetDocumentPort(CurrentDocumentSlot);
    if (cutToView) {
        GetDocDrawRect(&drawable);
        ShortRect common{};
        const ShortRect W{V.left, V.top, V.right,
                          L.dropCapChars > 0 ? std::max<std::int16_t>(V.bottom, clip.bottom) : V.bottom};
        if (!IntersectShortRects(W, drawable, &common)) return true;
    }

    LineBuffer buffer(box, offscreen, lineColour, V, frame.top, b, hasPrevious);
    if (!buffer.Begin()) return true;
    const bool mask = buffer.kind == LineOffscreen::BlackMask;
    if (rule) {
        DrawParagraphRuleLine(box, L, mask);
        buffer.End();
        return true;
    }

    // The characters of the line paint only in its drawing region: on the
    // screen its own rectangle (turned with a turned box), elsewhere the
    // clip, always within the clip and the area the box's text may paint.
    // What a glyph would put beyond the line's area belongs to the lines
    // beside it, which clear it when they are drawn again.
    sys::DrawObject portClip = sys::NewRectRegion(0, 0, 0, 0);
    GetClipRegion(portClip);
    sys::DrawObject region = 0;
    if (screen && !TextDrawing.transformed) {
        // A drop cap stands down beside the lines after its own.
        const std::int32_t bottom = L.dropCapChars > 0 ? std::max<std::int32_t>(V.bottom, clip.bottom) : V.bottom;
        ShortRect W{V.left, V.top, V.right, static_cast<std::int16_t>(bottom)};
        if (cutToView && !IntersectShortRects(W, drawable, &W)) W = ShortRect{};
        region = sys::NewRectRegion(W.left, W.top, W.right, W.bottom);
    } else {
        region = sys::NewRectRegion(clip.left, clip.top, std::max(clip.left, clip.right), clip.bottom);
        if (region && screen && !TextDrawing.onPath) {
            sys::DrawObject turned = MakeTransformedRectRegion(lineRect, &TextDrawing.transform, true, 0);
            if (turned) {
                sys::CombineRegions(region, region, turned, sys::kCombineAnd);
                sys::DeleteDrawingObject(turned);
            }
        }
    }
    sys::DrawRect bounds{};
    if (region) {
        sys::CombineRegions(region, region, portClip, sys::kCombineAnd);
        if (TextDrawing.boxClip) sys::CombineRegions(region, region, TextDrawing.boxClip, sys::kCombineAnd);
    }
    if (!region || sys::GetRegionBounds(region, &bounds) <= sys::kRegionNull) {
        if (region) sys::DeleteDrawingObject(region);
        sys::DeleteDrawingObject(portClip);
        buffer.End();
        return true;
    }
    if (screen) SetClipRegion(region);
    const ShortRect drawn{static_cast<std::int16_t>(bounds.left), static_cast<std::int16_t>(bounds.top),
                          static_cast<std::int16_t>(bounds.right), static_cast<std::int16_t>(bounds.bottom)};
    sys::DeleteDrawingObject(region);
    // Only a line whose area was cleared collects its anchored items: the
    // box draw loop draws them with the spread's other items.
    ScreenLineSink sink(mask, cr != 0 ? itemList : nullptr, drawn);
    CharacterWalkParams params;
    params.box = box;
    params.line = index;
    params.originH = frame.left;
    params.originV = frame.top;
    params.invisibles = InvisiblesShown();
    // The document settings keep no return-bar display choice: the return
    // shows as a pilcrow.
    params.returnBar = false;
    params.blackMask = mask;
    params.viewScale = Scale();
    params.sink = &sink;
    // A line inside a module's bracketed runs tells the run drawer which
    // line it is, and every module hears when it has been drawn.
    const bool nested = (L.flags2 & kLine2NestingMask) != 0;
    LineDrawing.nestedLine = nested ? index : -1;
    std::int32_t count = 0, drawnEnd = -1;
    (gWalker ? gWalker : WalkTextLine)(params, &count, &drawnEnd);
    LineDrawing.nestedLine = -1;
    if (screen) SetClipRegion(portClip);
    sys::DeleteDrawingObject(portClip);
    buffer.End();
    if (nested) {
        TextLineDrawnRecord drawnRecord{};
        drawnRecord.line = static_cast<std::uint16_t>(index);
        drawnRecord.box = box;
        drawnRecord.offset = std::max(s, drawnEnd + 1);
        drawnRecord.penH = LineDrawing.penH;
        drawnRecord.penV = LineDrawing.penV;
        DispatchModuleCallback(kTargetEveryone, kCallbackTextLineDrawn, &drawnRecord);
    }
    ResetDrawingColor(0);
    SetForeColorRGB(RGBColor{0, 0, 0});
    ResetPen();
    return true;
}

void DrawTextBoxContent(TextBoxRecord* box) {
    if (!box || (box->compositionFlags & kCompositionBackdropRendering)) return;
    if (!DerefStory(GetBoxStory(box))) return;
    if (box->recomposeState != kStateComposed || !(box->compositionFlags & kLinesValid))
        ComposeTextChain(box, 0, kNoChangeEnd, false, false);
    if (!GetBoxLines(box)) return;
    PenState pen;
    GetPenState(&pen);
    // Printed through the system's driver the box draws in that mode: no
    // overflow mark, which is the screen's.
    BeginTextBoxDrawing(box, GetOutputMode() == kOutputSystemPrinting ? kTextDrawSystemPrint : kTextDrawScreen);
    Handle items = kNoHandle;
    Fixed column = 0;
    Fixed skipAbove = static_cast<Fixed>(0x80000000u);
    for (std::int32_t i = 0; i < box->lineCount; ++i) {
        const LineRecord& L = GetBoxLines(box)[i];
        if (L.kind == kLineColumnEnd) {
            column += TextDrawing.columns.pitch;
            skipAbove = static_cast<Fixed>(0x80000000u);
            continue;
        }
        // Below the visible area nothing more of the column shows.
        if (skipAbove != static_cast<Fixed>(0x80000000u) && L.kind < kLineSkip && L.top >= skipAbove) continue;
        if (!DrawTextLine(box, i, column, 0, &items)) skipAbove = GetBoxLines(box)[i].top;
    }
    EndTextBoxDrawing();
    DrawTextSelectionAfterPaint(box);
    DisposeHandleAndClear(&items);
    SetPenState(&pen);
}

Fixed DrawLooseCharacters(const std::uint8_t* text, std::int32_t count, const CharAttributeSet& attributes, Fixed h,
                          Fixed v, const TransformRecord* transform) {
    if (!text || count <= 0) return h;
    const CharFormatRecord savedFormat = CurrentTextFormats.character;
    const FormatFont savedFont = CurrentFont;
    const TextDrawContext savedContext = TextDrawing;
    const GlyphDrawState savedGlyphs = GlyphDrawing;
    CurrentTextFormats.character.attributes = attributes;
    TextDrawing = TextDrawContext{};
    TextDrawing.mode = kTextDrawScreen;
    if (transform) {
        TextDrawing.transform = *transform;
        TextDrawing.transformed = true;
    } else {
        SetIdentityTransform(&TextDrawing.transform);
    }
    PrepareFormatFont();
    Fixed pen = h;
    for (std::int32_t i = 0; i < count; ++i)
        pen = static_cast<Fixed>(std::clamp<std::int64_t>(std::int64_t{pen} + GetCharAdvance(text[i]), INT32_MIN, INT32_MAX));
    ScreenLineSink sink(false, nullptr, ShortRect{});
    sink.Color(static_cast<std::int16_t>(attributes.color), attributes.shade);
    sink.String(text, count, h, v, false, 0, false);
    GlyphDrawing = savedGlyphs;
    TextDrawing = savedContext;
    RestoreFormatFont(savedFont);
    CurrentTextFormats.character = savedFormat;
    return pen;
}

// Drawing procedures: the port-level verbs, the default procedures over the
// system's drawing calls, and polygon and region recording.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/printer_access.h"
#include "platform/graphics_device.h"
#include "platform/graphics_port.h"
#include "platform/metafile_playback.h"
#include "platform/transform.h"
#include "system/draw/text.h"

namespace {

struct RegionRecord {
    sys::DeviceContext dc;
    sys::DrawObject accumulated;
};

std::vector<sys::DrawPoint>*& PolygonBuffer() {
    static std::vector<sys::DrawPoint>* buffer = nullptr;
    return buffer;
}

PrinterEscapeProc& EscapeProc() {
    static PrinterEscapeProc proc = nullptr;
    return proc;
}

std::uint8_t*& CommentBuffer() {
    static std::uint8_t* buffer = nullptr;
    return buffer;
}

}  // namespace

void ReleaseCommentBuffer() {
    std::uint8_t*& buffer = CommentBuffer();
    if (buffer) FreePointer(buffer);
    buffer = nullptr;
}

namespace {

const DrawingProcs& Defaults() {
    static const DrawingProcs table = [] {
        DrawingProcs t;
        InitDrawingProcs(&t);
        return t;
    }();
    return table;
}

const DrawingProcs& Procs(const GraphicsPort* port) {
    return port && port->drawingProcs ? *port->drawingProcs : Defaults();
}

RegionRecord* Recording(const GraphicsPort* port) {
    if (!port || !port->regionRecording) return nullptr;
    return DerefHandleAs<RegionRecord>(port->regionRecording);
}

bool Visible(const GraphicsPort* port) { return port->penVisibility >= 0; }

// A line of the port path: a pen wider than a pixel hangs below and right
// of its point, as drawn lines do; a pen move starts a new figure.
void RecordPathLine(GraphicsPort* port, ShortPoint from, ShortPoint to) {
    const int shift = port->penSize.h >= 2 ? port->penSize.h / 2 : 0;
    sys::DrawPoint at;
    sys::GetCurrentPosition(port->dc, &at);
    if (at.x != from.h + shift || at.y != from.v + shift) sys::MoveTo(port->dc, from.h + shift, from.v + shift, nullptr);
    sys::LineTo(port->dc, to.h + shift, to.v + shift);
}

// The brush of a pattern record, made when stale (without selecting it).
sys::DrawObject BrushOf(GraphicsPort* port, Handle record) {
    PatternRecord* p = PatternRecordOf(record);
    if (!p) return sys::GetStockDrawingObject(sys::kStockBlackBrush);
    if (p->brushStale != kBrushStale && p->brush) return p->brush;
    if (record == port->backPattern) {
        SetPortBackPattern(port, record);
    } else {
        // Realise it as a pen pattern would be, then put the pen brush back.
        const Handle pen = port->penPattern;
        const sys::DrawObject selected = sys::GetCurrentDrawingObject(port->dc, sys::kObjectBrush);
        port->penPattern = kNoHandle;
        SetPortPenPattern(port, record);
        port->penPattern = pen;
        sys::SelectDrawingObject(port->dc, selected);
    }
    p = PatternRecordOf(record);
    return p && p->brush ? p->brush : sys::GetStockDrawingObject(sys::kStockBlackBrush);
}

sys::DrawObject VerbBrush(GraphicsPort* port, std::int16_t verb) {
    return BrushOf(port, verb == kEraseVerb ? port->backPattern : port->fillPattern);
}

// Runs `draw` with the erase or fill brush selected and copy-pen mode.
template <typename Draw>
void WithVerbBrush(GraphicsPort* port, std::int16_t verb, bool nullPen, Draw draw) {
    const sys::DrawObject brush = sys::SelectDrawingObject(port->dc, VerbBrush(port, verb));
    const sys::DrawObject pen =
        nullPen ? sys::SelectDrawingObject(port->dc, sys::GetStockDrawingObject(sys::kStockNullPen)) : 0;
    const int rop2 = sys::SetRop2(port->dc, sys::kRop2CopyPen);
    draw();
    sys::SetRop2(port->dc, rop2);
    if (pen) sys::SelectDrawingObject(port->dc, pen);
    sys::SelectDrawingObject(port->dc, brush);
}

template <typename Draw>
void WithNullPen(GraphicsPort* port, Draw draw) {
    const sys::DrawObject pen = sys::SelectDrawingObject(port->dc, sys::GetStockDrawingObject(sys::kStockNullPen));
    draw();
    sys::SelectDrawingObject(port->dc, pen);
}

template <typename Draw>
void WithNullBrush(GraphicsPort* port, Draw draw) {
    const sys::DrawObject brush =
        sys::SelectDrawingObject(port->dc, sys::GetStockDrawingObject(sys::kStockNullBrush));
    draw();
    sys::SelectDrawingObject(port->dc, brush);
}

// The four verbs on a region, as the region and rounded-rectangle procedures draw them.
void DrawRegionVerb(GraphicsPort* port, std::int16_t verb, sys::DrawObject region) {
    switch (verb) {
        case kFrameVerb:
            sys::FrameRegionWithBrush(port->dc, region, BrushOf(port, port->penPattern), port->penSize.h,
                                      port->penSize.v);
            break;
        case kPaintVerb: sys::PaintRegionWithBrush(port->dc, region); break;
        case kEraseVerb:
        case kFillVerb: sys::FillRegionWithBrush(port->dc, region, VerbBrush(port, verb)); break;
        case kInvertVerb: sys::InvertRegionPixels(port->dc, region); break;
        default: break;
    }
}

void PatternFillRect(GraphicsPort* port, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    sys::PatternFill(port->dc, x, y, w, h, PenModeInfo(port->penMode).patternRop);
}

}  // namespace

void InitDrawingProcs(DrawingProcs* table) {
    if (!table) return;
    std::memset(static_cast<void*>(table), 0, sizeof *table);
    table->text = DefaultTextProc;
    table->line = DefaultLineProc;
    table->rect = DefaultRectProc;
    table->roundRect = DefaultRoundRectProc;
    table->oval = DefaultOvalProc;
    table->arc = DefaultArcProc;
    table->polygon = DefaultPolygonProc;
    table->region = DefaultRegionProc;
    table->bits = DefaultBitsProc;
    table->comment = DefaultCommentProc;
    table->textMeasure = DefaultTextMeasureProc;
    table->pictureRead = [](void*, std::int32_t) {};
    table->pictureWrite = [](void*, std::int32_t) {};
    table->extText = DefaultExtTextProc;
    table->metafileRecord = DefaultMetafileRecordProc;
}

PrinterEscapeProc SetPrinterEscapeProc(PrinterEscapeProc proc) { return std::exchange(EscapeProc(), proc); }

// ---------------------------------------------------------------------------
// Port-level verbs

void MovePenTo(std::int16_t h, std::int16_t v) {
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    if (RegionRecord* r = Recording(port); r && (h != port->penLocation.h || v != port->penLocation.v)) {
        sys::CloseContextFigure(r->dc);
        sys::MoveTo(r->dc, h, v);
    }
    port->penLocation = ShortPoint{h, v};
}

void MovePenBy(std::int16_t dh, std::int16_t dv) {
    if (GraphicsPort* port = CurrentPort())
        MovePenTo(std::int16_t(port->penLocation.h + dh), std::int16_t(port->penLocation.v + dv));
}

void DrawLineTo(std::int16_t h, std::int16_t v) {
    if (GraphicsPort* port = CurrentPort()) Procs(port).line(PackShortPoint(h, v));
}
void DrawLineBy(std::int16_t dh, std::int16_t dv) {
    if (GraphicsPort* port = CurrentPort())
        DrawLineTo(std::int16_t(port->penLocation.h + dh), std::int16_t(port->penLocation.v + dv));
}

#define VENNAR_SHAPE_VERB(name, slot, verb, ...)          \
    if (GraphicsPort* port = CurrentPort()) Procs(port).slot(verb, __VA_ARGS__)

void FrameShortRect(const ShortRect& r) { VENNAR_SHAPE_VERB(Frame, rect, kFrameVerb, &r); }
void PaintShortRect(const ShortRect& r) { VENNAR_SHAPE_VERB(Paint, rect, kPaintVerb, &r); }

void FrameShortRects(const ShortRect* rects, std::size_t count) {
    GraphicsPort* port = CurrentPort();
    if (!port || !rects || count == 0) return;
    const int pw = port->penSize.h, ph = port->penSize.v;
    // A port's own procedure, a region being recorded and the solid pen's
    // lines take the rectangles one by one.
    if (Procs(port).rect != DefaultRectProc || Recording(port) || ((port->flags & kPortSolidPen) && pw == 1 && ph == 1)) {
        for (std::size_t i = 0; i < count; ++i) FrameShortRect(rects[i]);
        return;
    }
    if (!Visible(port)) return;
    // Every frame in one call, as the default procedure paints one.
    std::vector<sys::DrawRect> frames(count);
    for (std::size_t i = 0; i < count; ++i) frames[i] = {rects[i].left, rects[i].top, rects[i].right, rects[i].bottom};
    sys::PatternFillFrames(port->dc, frames.data(), count, pw, ph, PenModeInfo(port->penMode).patternRop);
}

void PaintShortRects(const ShortRect* rects, std::size_t count) {
    GraphicsPort* port = CurrentPort();
    if (!port || !rects || count == 0) return;
    const std::uint16_t mode = port->penMode;
    // A port's own procedure and the modes painted through a mask take
    // the rectangles one by one.
    if (Procs(port).rect != DefaultRectProc || mode == 9 || mode == 11 || mode == 13 || mode == 15) {
        for (std::size_t i = 0; i < count; ++i) PaintShortRect(rects[i]);
        return;
    }
    if (!Visible(port)) return;
    std::vector<sys::DrawRect> fills;
    fills.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ShortRect& r = rects[i];
        if (r.right > r.left && r.bottom > r.top) fills.push_back({r.left, r.top, r.right, r.bottom});
    }
    if (!fills.empty()) sys::PatternFillRects(port->dc, fills.data(), fills.size(), PenModeInfo(mode).patternRop);
}
void EraseShortRect(const ShortRect& r) { VENNAR_SHAPE_VERB(Erase, rect, kEraseVerb, &r); }
void InvertShortRect(const ShortRect& r) { VENNAR_SHAPE_VERB(Invert, rect, kInvertVerb, &r); }
void FillShortRect(const ShortRect& r) { VENNAR_SHAPE_VERB(Fill, rect, kFillVerb, &r); }
void FrameRoundRect(const ShortRect& r, std::int16_t w, std::int16_t h) { VENNAR_SHAPE_VERB(F, roundRect, kFrameVerb, &r, w, h); }
void PaintRoundRect(const ShortRect& r, std::int16_t w, std::int16_t h) { VENNAR_SHAPE_VERB(P, roundRect, kPaintVerb, &r, w, h); }
void EraseRoundRect(const ShortRect& r, std::int16_t w, std::int16_t h) { VENNAR_SHAPE_VERB(E, roundRect, kEraseVerb, &r, w, h); }
void InvertRoundRect(const ShortRect& r, std::int16_t w, std::int16_t h) { VENNAR_SHAPE_VERB(I, roundRect, kInvertVerb, &r, w, h); }
void FrameOval(const ShortRect& r) { VENNAR_SHAPE_VERB(F, oval, kFrameVerb, &r); }
void PaintOval(const ShortRect& r) { VENNAR_SHAPE_VERB(P, oval, kPaintVerb, &r); }
void EraseOval(const ShortRect& r) { VENNAR_SHAPE_VERB(E, oval, kEraseVerb, &r); }
void InvertOval(const ShortRect& r) { VENNAR_SHAPE_VERB(I, oval, kInvertVerb, &r); }
void FrameArc(const ShortRect& r, std::int16_t s, std::int16_t a) { VENNAR_SHAPE_VERB(F, arc, kFrameVerb, &r, s, a); }
void PaintArc(const ShortRect& r, std::int16_t s, std::int16_t a) { VENNAR_SHAPE_VERB(P, arc, kPaintVerb, &r, s, a); }
void EraseArc(const ShortRect& r, std::int16_t s, std::int16_t a) { VENNAR_SHAPE_VERB(E, arc, kEraseVerb, &r, s, a); }
void FramePolygon(Handle p) { VENNAR_SHAPE_VERB(F, polygon, kFrameVerb, p); }
void PaintPolygon(Handle p) { VENNAR_SHAPE_VERB(P, polygon, kPaintVerb, p); }
void ErasePolygon(Handle p) { VENNAR_SHAPE_VERB(E, polygon, kEraseVerb, p); }
void InvertPolygon(Handle p) { VENNAR_SHAPE_VERB(I, polygon, kInvertVerb, p); }
void FrameRegion(sys::DrawObject r) { VENNAR_SHAPE_VERB(F, region, kFrameVerb, r); }
void PaintRegion(sys::DrawObject r) { VENNAR_SHAPE_VERB(P, region, kPaintVerb, r); }
void EraseRegion(sys::DrawObject r) { VENNAR_SHAPE_VERB(E, region, kEraseVerb, r); }
void InvertRegion(sys::DrawObject r) { VENNAR_SHAPE_VERB(I, region, kInvertVerb, r); }

#undef VENNAR_SHAPE_VERB

void DrawTextRun(const char* text, std::int16_t first, std::int16_t count) {
    GraphicsPort* port = CurrentPort();
    if (!port || !text || count <= 0) return;
    Procs(port).text(count, text + first, ShortPoint{1, 1}, ShortPoint{1, 1});
}
void DrawCString(const char* string) {
    if (string) DrawTextRun(string, 0, std::int16_t(std::min<size_t>(std::strlen(string), 32767)));
}
void DrawCharacter(char character) { DrawTextRun(&character, 0, 1); }

std::int32_t MeasureTextWidth(const char* text, std::int16_t first, std::int16_t count) {
    GraphicsPort* port = CurrentPort();
    if (!port || !text || count <= 0) return 0;
    ShortPoint n{1, 1}, d{1, 1};
    std::uint8_t info[8] = {};
    return Procs(port).textMeasure(count, text + first, &n, &d, info);
}
std::int32_t MeasureStringWidth(const char* string) {
    return string ? MeasureTextWidth(string, 0, std::int16_t(std::min<size_t>(std::strlen(string), 32767))) : 0;
}
std::int32_t MeasureCharWidth(char character) { return MeasureTextWidth(&character, 0, 1); }

bool DrawTextExtended(std::uint32_t flags, std::int32_t h, std::int32_t v, std::uint32_t options,
                      const ShortRect* rect, const char* text, std::int32_t count, const std::int32_t* widths) {
    GraphicsPort* port = CurrentPort();
    if (!port) return false;
    if (flags & 1) sys::MoveTo(port->dc, port->penLocation.h, port->penLocation.v);
    const bool ok = Procs(port).extText(h, v, options, rect, text, count, widths);
    if (flags & 1) {
        sys::DrawPoint p;
        sys::GetCurrentPosition(port->dc, &p);
        port->penLocation = ShortPoint{std::int16_t(p.x), std::int16_t(p.y)};
    }
    return ok;
}

void SendPictureComment(std::int16_t kind, std::int16_t size, Handle data) {
    GraphicsPort* port = CurrentPort();
    if (port) Procs(port).comment(kind, size, data);
    else DefaultCommentProc(kind, size, data);
}

// ---------------------------------------------------------------------------
// Page-coordinate pen operations

namespace {

FixedPoint& PagePosition() {
    static FixedPoint position{0, 0};
    return position;
}

bool& OneBitTarget() {
    static bool flag = false;
    return flag;
}

// The untransformed page point is remembered; the pen goes to the view point.
void PenToPage(Fixed h, Fixed v, const TransformRecord* transform, bool draw) {
    PagePosition() = FixedPoint{v, h};
    const FixedPoint p = transform ? TransformPoint(v, h, transform) : FixedPoint{v, h};
    const std::int16_t vh = MapFixedCoordToView(p.h), vv = MapFixedCoordToView(p.v);
    if (draw) DrawLineTo(vh, vv);
    else MovePenTo(vh, vv);
}

}  // namespace

void MovePenToFixed(Fixed h, Fixed v) { PenToPage(h, v, nullptr, false); }
void DrawLineToFixed(Fixed h, Fixed v) { PenToPage(h, v, nullptr, true); }
void MovePenToFixedXform(Fixed h, Fixed v, const TransformRecord* transform) { PenToPage(h, v, transform, false); }
void DrawLineToFixedXform(Fixed h, Fixed v, const TransformRecord* transform) { PenToPage(h, v, transform, true); }
void MovePenByFixedXform(Fixed dh, Fixed dv, const TransformRecord* transform) {
    const FixedPoint p = PagePosition();
    PenToPage(WrapAdd(p.h, dh), WrapAdd(p.v, dv), transform, false);
}
void DrawLineByFixedXform(Fixed dh, Fixed dv, const TransformRecord* transform) {
    const FixedPoint p = PagePosition();
    PenToPage(WrapAdd(p.h, dh), WrapAdd(p.v, dv), transform, true);
}
FixedPoint GetPenPagePosition() { return PagePosition(); }

RGBColor* GetPortColorState() {
    GraphicsPort* port = CurrentPort();
    if (!port || !port->colorState || GetHandleSize(port->colorState) < kColorStateSize) return nullptr;
    return DerefHandleAs<RGBColor>(port->colorState);
}

bool GetOneBitTargetFlag() { return OneBitTarget(); }
bool SetOneBitTargetFlag(bool on) { return std::exchange(OneBitTarget(), on); }

// ---------------------------------------------------------------------------
// Default procedures

void DefaultLineProc(std::uint32_t point) {
    GraphicsPort* port = CurrentPort();
    if (!port) return;
    const ShortPoint from = port->penLocation;
    const ShortPoint to{std::int16_t(point & 0xFFFF), std::int16_t(point >> 16)};
    port->penLocation = to;
    if (Handle poly = port->polygonRecording) {
        auto* rec = DerefHandleAs<PolygonRecord>(poly);
        bool ok = true;
        if (rec->size == kPolygonHeaderSize) {
            rec->bounds = ShortRect{from.h, from.v, from.h, from.v};
            if (GetHandleSize(poly) - rec->size < 4) ok = ResizeHandle(poly, GetHandleSize(poly) + 1024);
            if (ok) {
                rec = DerefHandleAs<PolygonRecord>(poly);
                rec->points[0] = from;
                rec->size += 4;
            }
        }
        if (ok && GetHandleSize(poly) - DerefHandleAs<PolygonRecord>(poly)->size < 4)
            ok = ResizeHandle(poly, GetHandleSize(poly) + 1024);
        if (!ok) return;  // the memory error stays for the caller
        rec = DerefHandleAs<PolygonRecord>(poly);
        rec->points[(rec->size - kPolygonHeaderSize) / 4] = to;
        rec->size += 4;
        rec->bounds.left = std::min(rec->bounds.left, to.h);
        rec->bounds.top = std::min(rec->bounds.top, to.v);
        rec->bounds.right = std::max(rec->bounds.right, to.h);
        rec->bounds.bottom = std::max(rec->bounds.bottom, to.v);
    }
    if (RegionRecord* r = Recording(port)) sys::LineTo(r->dc, to.h, to.v);
    if (!Visible(port)) return;
    if (port->flags & kPortPathOpen) {
        RecordPathLine(port, from, to);
        return;
    }
    const int dh = to.h - from.h, dv = to.v - from.v;
    const int pw = port->penSize.h, ph = port->penSize.v;
    if ((dh == 0 || dv == 0) && !(port->flags & kPortSolidPen)) {
        PatternFillRect(port, std::min<int>(from.h, to.h), std::min<int>(from.v, to.v), std::abs(dh) + pw,
                        std::abs(dv) + ph);
        return;
    }
    int x0 = from.h, y0 = from.v, x1 = to.h, y1 = to.v;
    if (pw < 2) {
        if (std::abs(dh) * 2 >= std::abs(dv)) x1 += dh >= 0 ? 1 : -1;
        if (std::abs(dv) * 2 >= std::abs(dh)) y1 += dv >= 0 ? 1 : -1;
    } else {
        x0 += pw / 2, y0 += pw / 2, x1 += pw / 2, y1 += pw / 2;
    }
    sys::DrawPoint old;
    sys::MoveTo(port->dc, x0, y0, &old);
    sys::LineTo(port->dc, x1, y1);
}

void DefaultRectProc(std::int16_t verb, const ShortRect* rect) {
    GraphicsPort* port = CurrentPort();
    if (!port || !rect) return;
    const ShortRect r = *rect;
    if (verb == kFrameVerb) {
        if (RegionRecord* rec = Recording(port)) {
            sys::DrawPoint pos;
            sys::GetCurrentPosition(rec->dc, &pos);
            sys::MoveTo(rec->dc, r.left, r.top);
            sys::LineTo(rec->dc, r.right - 1, r.top);
            sys::LineTo(rec->dc, r.right - 1, r.bottom - 1);
            sys::LineTo(rec->dc, r.left, r.bottom - 1);
            sys::CloseContextFigure(rec->dc);
            sys::MoveTo(rec->dc, pos.x, pos.y);
        }
    }
    if (!Visible(port)) return;
    const int pw = port->penSize.h, ph = port->penSize.v;
    switch (verb) {
        case kFrameVerb: {
            if ((port->flags & kPortSolidPen) && pw == 1 && ph == 1) {
                const sys::DrawPoint pts[5] = {
                    {r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}, {r.left, r.top}};
                sys::DrawPolyline(port->dc, pts, 5);
                return;
            }
            // The four sides in one call: the brush is realised once.
            const sys::DrawRect frame{r.left, r.top, r.right, r.bottom};
            sys::PatternFillFrames(port->dc, &frame, 1, pw, ph, PenModeInfo(port->penMode).patternRop);
            return;
        }
        case kPaintVerb: {
            const std::uint16_t mode = port->penMode;
            const int w = r.right - r.left, h = r.bottom - r.top;
            if (w <= 0 || h <= 0) return;
            if (mode != 9 && mode != 11 && mode != 13 && mode != 15) {
                PatternFillRect(port, r.left, r.top, w, h);
                return;
            }
            // The pattern as a black-on-white mask, then the solid colour
            // combined through it.
            sys::DeviceContext mem = sys::NewMemoryContext(port->dc);
            sys::DrawObject bitmap = sys::NewCompatibleBitmap(port->dc, w, h);
            const sys::DrawObject oldBitmap = sys::SelectDrawingObject(mem, bitmap);
            const sys::DrawObject penBrush = sys::GetCurrentDrawingObject(port->dc, sys::kObjectBrush);
            sys::SetBrushOrigin(mem, -r.left & 7, -r.top & 7);
            sys::SetTextColor(mem, 0);
            sys::SetBackgroundColor(mem, 0xFFFFFF);
            sys::SelectDrawingObject(mem, penBrush);
            sys::PatternFill(mem, 0, 0, w, h, sys::kRopPatternCopy);
            sys::SelectDrawingObject(mem, sys::GetStockDrawingObject(sys::kStockBlackBrush));
            const sys::ColorRef text = sys::SetTextColor(port->dc, 0);
            const sys::ColorRef back = sys::SetBackgroundColor(port->dc, 0xFFFFFF);
            const sys::DrawObject solid =
                sys::NewSolidBrush(mode == 9 || mode == 13 ? port->foreSystemColor : port->backSystemColor);
            const sys::DrawObject oldBrush = sys::SelectDrawingObject(port->dc, solid);
            sys::TransferBlock(port->dc, r.left, r.top, w, h, mem, 0, 0,
                               mode == 9 || mode == 11 ? sys::kRopPatternWhereSourceBlack
                                                       : sys::kRopPatternWhereSourceWhite);
            sys::SelectDrawingObject(port->dc, oldBrush);
            sys::DeleteDrawingObject(solid);
            sys::SetTextColor(port->dc, text);
            sys::SetBackgroundColor(port->dc, back);
            sys::SelectDrawingObject(mem, oldBitmap);
            sys::DeleteDrawingObject(bitmap);
            sys::DeleteContext(mem);
            return;
        }
        case kEraseVerb:
        case kFillVerb: {
            const sys::DrawRect dr = ToDrawRect(r);
            const int rop2 = sys::SetRop2(port->dc, sys::kRop2CopyPen);
            sys::FillRectWithBrush(port->dc, dr, VerbBrush(port, verb));
            sys::SetRop2(port->dc, rop2);
            return;
        }
        case kInvertVerb: sys::InvertRectangle(port->dc, ToDrawRect(r)); return;
        default: return;
    }
}

void DefaultRoundRectProc(std::int16_t verb, const ShortRect* rect, std::int16_t ovalWidth, std::int16_t ovalHeight) {
    GraphicsPort* port = CurrentPort();
    if (!port || !rect) return;
    const ShortRect r = *rect;
    if (verb == kFrameVerb)
        if (RegionRecord* rec = Recording(port))
            sys::DrawRoundRect(rec->dc, r.left, r.top, r.right + 1, r.bottom + 1, ovalWidth, ovalHeight);
    if (!Visible(port)) return;
    sys::DrawObject region = sys::NewRoundRectRegion(r.left, r.top, r.right + 1, r.bottom + 1, ovalWidth, ovalHeight);
    DrawRegionVerb(port, verb, region);
    sys::DeleteDrawingObject(region);
}

void DefaultOvalProc(std::int16_t verb, const ShortRect* rect) {
    GraphicsPort* port = CurrentPort();
    if (!port || !rect) return;
    const ShortRect r = *rect;
    if (verb == kFrameVerb)
        if (RegionRecord* rec = Recording(port)) sys::DrawEllipse(rec->dc, r.left, r.top, r.right + 1, r.bottom + 1);
    if (!Visible(port)) return;
    switch (verb) {
        case kFrameVerb:
            WithNullBrush(port, [&] { sys::DrawEllipse(port->dc, r.left, r.top, r.right + 1, r.bottom + 1); });
            break;
        case kPaintVerb:
            WithNullPen(port, [&] { sys::DrawEllipse(port->dc, r.left, r.top, r.right + 1, r.bottom + 1); });
            break;
        case kEraseVerb:
        case kFillVerb:
            WithVerbBrush(port, verb, true,
                          [&] { sys::DrawEllipse(port->dc, r.left, r.top, r.right + 1, r.bottom + 1); });
            break;
        case kInvertVerb: {
            sys::DrawObject region = sys::NewEllipticRegion(r.left, r.top, r.right + 1, r.bottom + 1);
            sys::InvertRegionPixels(port->dc, region);
            sys::DeleteDrawingObject(region);
            break;
        }
        default: break;
    }
}

sys::DrawPoint ArcAnglePoint(const ShortRect& rect, int angle) {
    const int w = rect.right - rect.left + 1, h = rect.bottom - rect.top + 1;
    const int cx = rect.left + w / 2, cy = rect.top + h / 2;
    switch (angle) {
        case 0:
        case 360: return {cx, rect.top};
        case 90: return {rect.right, cy};
        case 180: return {cx, rect.bottom};
        case 270: return {rect.left, cy};
        default: break;
    }
    const bool upper = angle < 90 || angle > 270;
    const double offset = upper ? (angle > 270 ? angle - 360 : angle) : 180 - angle;
    const double t = std::tan(offset * M_PI / 180.0);
    const bool onTopOrBottom = (angle >= 1 && angle <= 44) || (angle >= 136 && angle <= 224) || (angle >= 316);
    if (onTopOrBottom) {
        const int dx = int((h / 2) * t);
        return {cx + dx, upper ? rect.top : rect.bottom};
    }
    const int dy = int((w / 2) / t);
    const bool right = angle < 180;
    return {right ? rect.right : rect.left, upper ? cy - std::abs(dy) : cy + std::abs(dy)};
}

void DefaultArcProc(std::int16_t verb, const ShortRect* rect, std::int16_t start, std::int16_t arc) {
    GraphicsPort* port = CurrentPort();
    if (!port || !rect || !Visible(port)) return;
    auto normal = [](int a) {
        while (a < 0) a += 360;
        return a % 360;
    };
    const int s = normal(start), e = normal(start + arc);
    const sys::DrawPoint ps = ArcAnglePoint(*rect, s), pe = ArcAnglePoint(*rect, e);
    const ShortRect r = *rect;
    // Angles run clockwise, the system's arcs counterclockwise: from the end
    // radial to the start radial; a negative arc runs the other way.
    sys::DrawPoint a = pe, b = ps;
    if (arc < 0) std::swap(a, b);
    switch (verb) {
        case kFrameVerb:
            sys::DrawArc(port->dc, r.left, r.top, r.right + 1, r.bottom + 1, a.x, a.y, b.x, b.y);
            break;
        case kPaintVerb:
            WithNullPen(port, [&] { sys::DrawPie(port->dc, r.left, r.top, r.right + 1, r.bottom + 1, a.x, a.y, b.x, b.y); });
            break;
        case kEraseVerb:
        case kFillVerb:
            WithVerbBrush(port, verb, true, [&] {
                sys::DrawPie(port->dc, r.left, r.top, r.right + 1, r.bottom + 1, a.x, a.y, b.x, b.y);
            });
            break;
        default: break;  // inverting an arc draws nothing
    }
}

void DefaultPolygonProc(std::int16_t verb, Handle polygon) {
    auto*& buffer = PolygonBuffer();
    if (!polygon) {
        delete buffer;
        buffer = nullptr;
        return;
    }
    GraphicsPort* port = CurrentPort();
    if (!port || GetHandleSize(polygon) < kPolygonHeaderSize) return;
    const auto* rec = DerefHandleAs<PolygonRecord>(polygon);
    const int count = std::max(0, std::min<int>((rec->size - kPolygonHeaderSize) / 4,
                                                (GetHandleSize(polygon) - kPolygonHeaderSize) / 4));
    if (!buffer) {
        buffer = new std::vector<sys::DrawPoint>;
        buffer->reserve(32);
    }
    buffer->resize(count);
    for (int i = 0; i < count; ++i) (*buffer)[i] = {rec->points[i].h, rec->points[i].v};
    if (count == 0) return;
    if (verb == kFrameVerb)
        if (RegionRecord* r = Recording(port)) sys::DrawPolyline(r->dc, buffer->data(), count);
    if (!Visible(port)) return;
    switch (verb) {
        case kFrameVerb:
            if (port->penSize.h > 1)
                for (auto& p : *buffer) p.x += 1, p.y += 1;
            sys::DrawPolyline(port->dc, buffer->data(), count);
            break;
        case kPaintVerb: WithNullPen(port, [&] { sys::DrawPolygon(port->dc, buffer->data(), count); }); break;
        case kEraseVerb:
        case kFillVerb:
            WithVerbBrush(port, verb, true, [&] { sys::DrawPolygon(port->dc, buffer->data(), count); });
            break;
        case kInvertVerb: {
            sys::DrawObject region = sys::NewPolygonRegion(buffer->data(), count, sys::kFillAlternate);
            sys::InvertRegionPixels(port->dc, region);
            sys::DeleteDrawingObject(region);
            break;
        }
        default: break;
    }
}

void DefaultRegionProc(std::int16_t verb, sys::DrawObject region) {
    GraphicsPort* port = CurrentPort();
    if (!port || !region) return;
    if (verb == kFrameVerb)
        if (RegionRecord* r = Recording(port)) sys::CombineRegions(r->accumulated, r->accumulated, region, sys::kCombineOr);
    if (!Visible(port)) return;
    DrawRegionVerb(port, verb, region);
}

void DefaultBitsProc(const PixelMapRecord* source, const ShortRect* sourceRect, const ShortRect* destinationRect,
                     std::int16_t mode, sys::DrawObject maskRegion) {
    if (!sourceRect || !destinationRect) return;
    TransferPixels(source, nullptr, *sourceRect, *destinationRect, nullptr, nullptr, 0, std::uint16_t(mode),
                   nullptr, maskRegion);
}

void DefaultCommentProc(std::int16_t kind, std::int16_t size, Handle data) {
    GraphicsPort* port = CurrentPort();
    if (!port || port->commentsOff || !EscapeProc()) return;
    if (kind == 100) {
        // The count and the block's length word say what the block holds:
        // no more than the handle gives, so the escape never reads past it.
        const int n = std::max<int>(0, std::min<int>(size, data ? GetHandleSize(data) : 0));
        std::vector<std::uint8_t> block(2 + n);
        block[0] = std::uint8_t(n), block[1] = std::uint8_t(n >> 8);
        if (n) std::memcpy(block.data() + 2, DerefHandle(data), n);
        EscapeProc()(port->dc, 19, n, block.data());
        return;
    }
    if (kind != 192 || size <= 0 || !data) return;
    std::uint8_t*& buffer = CommentBuffer();
    if (!buffer) buffer = static_cast<std::uint8_t*>(AllocatePointer(4096));
    if (!buffer) {
        SetPrintError(kMemoryFull);
        return;
    }
    const int total = std::min<int>(size, GetHandleSize(data));
    const bool nt = GetPlatformFlags() & kPlatformNt;
    for (int done = 0; done < total;) {
        const int chunk = std::min(4094, total - done);
        buffer[0] = std::uint8_t(chunk), buffer[1] = std::uint8_t(chunk >> 8);
        std::memcpy(buffer + 2, static_cast<const std::uint8_t*>(DerefHandle(data)) + done, chunk);
        if (nt) EscapeProc()(port->dc, 4115, chunk + 2, buffer);
        else EscapeProc()(port->dc, 37, chunk, buffer);
        done += chunk;
    }
}

void DefaultTextProc(std::int16_t count, const char* text, ShortPoint, ShortPoint) {
    GraphicsPort* port = CurrentPort();
    if (!port || !text || count <= 0) return;
    if (!Visible(port)) {
        // Nothing is drawn, but the pen moves on as if the text had been.
        const sys::DrawObject oldFont = SelectPortFont(port);
        sys::DrawSize size{};
        sys::GetTextExtentOf(port->dc, text, count, &size);
        const sys::DrawObject font = sys::SelectDrawingObject(port->dc, oldFont);
        if (font && font != oldFont) sys::DeleteDrawingObject(font);
        port->penLocation.h = std::int16_t(port->penLocation.h + size.cx);
        return;
    }
    sys::MoveTo(port->dc, port->penLocation.h, port->penLocation.v);
    const std::uint32_t align = sys::SetTextAlign(port->dc, sys::kAlignBaseline | sys::kAlignUpdateCp);
    const sys::DrawObject oldFont = SelectPortFont(port);
    const int startH = port->penLocation.h;
    sys::DrawTextOut(port->dc, 0, 0, text, count);
    sys::DrawPoint p;
    sys::GetCurrentPosition(port->dc, &p);
    port->penLocation = ShortPoint{std::int16_t(p.x), std::int16_t(p.y)};
    if (port->textFace & 4) {
        sys::TextMetrics tm;
        sys::GetContextTextMetrics(port->dc, &tm);
        const int thickness = std::max(1, tm.descent / 3);
        const sys::DrawObject brush = sys::NewSolidBrush(sys::GetTextColor(port->dc));
        const sys::DrawRect line{std::min(startH, p.x), p.y + thickness, std::max(startH, p.x), p.y + 2 * thickness};
        sys::FillRectWithBrush(port->dc, line, brush);
        sys::DeleteDrawingObject(brush);
    }
    sys::SetTextAlign(port->dc, align);
    const sys::DrawObject font = sys::SelectDrawingObject(port->dc, oldFont);
    if (font && font != oldFont) sys::DeleteDrawingObject(font);
}

std::int32_t DefaultTextMeasureProc(std::int16_t count, const char* text, ShortPoint* numerator,
                                    ShortPoint* denominator, void*) {
    GraphicsPort* port = CurrentPort();
    if (!port || !text || count <= 0) return 0;
    const sys::DrawObject oldFont = SelectPortFont(port);
    sys::DrawSize size;
    sys::GetTextExtentOf(port->dc, text, count, &size);
    const sys::DrawObject font = sys::SelectDrawingObject(port->dc, oldFont);
    if (font && font != oldFont) sys::DeleteDrawingObject(font);
    const int n = numerator ? numerator->h : 1, d = denominator && denominator->h ? denominator->h : 1;
    return std::int32_t(std::int64_t(size.cx) * n / d);
}

bool DefaultExtTextProc(std::int32_t h, std::int32_t v, std::uint32_t options, const ShortRect* clip,
                        const char* text, std::int32_t count, const std::int32_t* widths) {
    GraphicsPort* port = CurrentPort();
    if (!port) return false;
    sys::DrawRect r;
    if (clip) r = ToDrawRect(*clip);
    return sys::DrawTextExtended(port->dc, h, v, options, clip ? &r : nullptr, text, count, widths);
}

// ---------------------------------------------------------------------------
// Recording

Handle BeginPolygon() {
    GraphicsPort* port = CurrentPort();
    if (!port) return kNoHandle;
    Handle h = AllocateHandleClear(1022);
    if (!h) return kNoHandle;
    DerefHandleAs<PolygonRecord>(h)->size = kPolygonHeaderSize;
    port->polygonRecording = h;
    --port->penVisibility;
    return h;
}

void EndPolygon() {
    GraphicsPort* port = CurrentPort();
    if (!port || !port->polygonRecording) return;
    const Handle h = port->polygonRecording;
    auto* rec = DerefHandleAs<PolygonRecord>(h);
    const int n = (rec->size - kPolygonHeaderSize) / 4;
    if (n == 0 || rec->points[n - 1] == rec->points[0]) {
        ResizeHandle(h, rec->size);
    } else if (ResizeHandle(h, rec->size + 4)) {
        rec = DerefHandleAs<PolygonRecord>(h);
        rec->points[n] = rec->points[0];
        rec->size += 4;
        ResizeHandle(h, rec->size);
    }
    port->polygonRecording = kNoHandle;
    ++port->penVisibility;
}

void OffsetPolygon(Handle polygon, std::int16_t dh, std::int16_t dv) {
    if (!polygon || GetHandleSize(polygon) < kPolygonHeaderSize) return;
    auto* rec = DerefHandleAs<PolygonRecord>(polygon);
    const int n = std::min<int>((rec->size - kPolygonHeaderSize) / 4, (GetHandleSize(polygon) - kPolygonHeaderSize) / 4);
    for (int i = 0; i < n; ++i) rec->points[i].h += dh, rec->points[i].v += dv;
    OffsetShortRect(&rec->bounds, dh, dv);
}

void BeginRegionRecording() {
    GraphicsPort* port = CurrentPort();
    if (!port || port->regionRecording) return;
    Handle h = AllocateHandleClear(sizeof(RegionRecord));
    if (!h) return;
    auto* rec = DerefHandleAs<RegionRecord>(h);
    rec->dc = sys::NewMemoryContext(0);
    sys::BeginContextPath(rec->dc);
    sys::MoveTo(rec->dc, port->penLocation.h, port->penLocation.v);
    rec->accumulated = sys::NewRectRegion(0, 0, 0, 0);
    port->regionRecording = h;
    --port->penVisibility;
}

void EndRegionRecording(sys::DrawObject region) {
    GraphicsPort* port = CurrentPort();
    if (!port || !port->regionRecording) return;
    auto* rec = DerefHandleAs<RegionRecord>(port->regionRecording);
    sys::CloseContextFigure(rec->dc);
    sys::EndContextPath(rec->dc);
    if (sys::DrawObject path = sys::PathToRegion(rec->dc)) {
        if (region) {
            sys::CombineRegions(region, path, 0, sys::kCombineCopy);
            sys::CombineRegions(region, region, rec->accumulated, sys::kCombineOr);
        }
        sys::DeleteDrawingObject(path);
    }
    sys::DeleteContext(rec->dc);
    sys::DeleteDrawingObject(rec->accumulated);
    FreeHandle(port->regionRecording);
    port->regionRecording = kNoHandle;
    ++port->penVisibility;
}

void BeginPortPath() {
    GraphicsPort* port = CurrentPort();
    if (!port || (port->flags & kPortPathOpen)) return;
    if (!sys::BeginContextPath(port->dc)) return;
    port->flags |= kPortPathOpen;
    // The first line starts its figure at the pen, wherever the DC last drew.
    sys::MoveTo(port->dc, -32768, -32768, nullptr);
}

void EndPortPath() {
    GraphicsPort* port = CurrentPort();
    if (!port || !(port->flags & kPortPathOpen)) return;
    port->flags &= ~kPortPathOpen;
    sys::EndContextPath(port->dc);
}

void StrokePortPath() {
    if (GraphicsPort* port = CurrentPort()) sys::StrokeContextPath(port->dc);
}

void FillPortPath() {
    if (GraphicsPort* port = CurrentPort()) sys::FillContextPath(port->dc);
}

sys::DrawObject PortPathToRegion() {
    GraphicsPort* port = CurrentPort();
    if (!port) return 0;
    const sys::DrawObject region = sys::PathToRegion(port->dc);
    if (region && !(port->flags & kPortZeroOrigin)) {
        // The path holds device points; the port's are offset by its origin.
        sys::DrawPoint o;
        sys::GetWindowOrigin(port->dc, &o);
        sys::OffsetRegion(region, o.x, o.y);
    }
    return region;
}

// The PICT opcodes that set the drawing state (clip, patterns, pen,
// colours, highlight, origin) and those that draw lines and shapes with the
// five QuickDraw verbs, written as metafile records.

#include <algorithm>
#include <cstring>

#include "pictures/pict_state.h"
#include "system/draw/metafile.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace pict {

namespace {

constexpr std::uint8_t kStepOpcodeData = 0x0A;

std::uint16_t ReadColor(Rgb* c, std::uint8_t step) {
    if (auto e = Read16(&c->red, step)) return e;
    if (auto e = Read16(&c->green, step)) return e;
    return Read16(&c->blue, step);
}

std::uint16_t ReadPoint(std::int16_t* h, std::int16_t* v, std::uint8_t step) {
    if (auto e = ReadS16(v, step)) return e;
    return ReadS16(h, step);
}

bool ColorConstant(std::uint32_t value, Rgb* c) {
    switch (value) {
        case 30: *c = {0xFFFF, 0xFFFF, 0xFFFF}; return true;
        case 33: *c = {0, 0, 0}; return true;
        case 69: *c = {0xFC00, 0xF37D, 0x052F}; return true;
        case 137: *c = {0xF2D7, 0x0856, 0x84EC}; return true;
        case 205: *c = {0xDD6B, 0x08C2, 0x06A2}; return true;
        case 273: *c = {0x0241, 0xAB54, 0xEAFF}; return true;
        case 341: *c = {0, 0x8000, 0x11B0}; return true;
        case 409: *c = {0, 0, 0xD400}; return true;
        default: return false;
    }
}

Rgb SystemHighlight() {
    const std::uint32_t h = sys::GetSystemColor(sys::kColorHighlight);
    return {std::uint16_t((h & 0xFF) * 257), std::uint16_t((h >> 8 & 0xFF) * 257), std::uint16_t((h >> 16 & 0xFF) * 257)};
}

void HighlightMode() {
    PictReadState& s = Context().read;
    s.drawing = s.highlight;
    if (s.highlight == s.background)
        s.drawing = {std::uint16_t(~s.highlight.red), std::uint16_t(~s.highlight.green), std::uint16_t(~s.highlight.blue)};
}

std::uint16_t Write16s(std::uint16_t function, std::initializer_list<std::int32_t> params) {
    MetaRecord r(function);
    for (std::int32_t p : params) r.Add16(p);
    return WriteRecord(r);
}

std::uint16_t OriginOpcode() {
    Conversion& c = Context();
    std::int16_t dh, dv;
    if (auto e = ReadS16(&dh, kStepOpcodeData)) return e;
    if (auto e = ReadS16(&dv, kStepOpcodeData)) return e;
    if (dh == 0 && dv == 0) return 0;
    MetafileWriterState& w = c.writer;
    w.originX = std::int16_t(w.originX + dh);
    w.originY = std::int16_t(w.originY + dv);
    if (auto e = Write16s(sys::kMetaRestoreDc, {-1})) return e;
    if (auto e = Write16s(sys::kMetaSetWindowOrg, {w.originY, w.originX})) return e;
    if (auto e = Write16s(sys::kMetaSaveDc, {})) return e;
    w.epoch = c.outPosition;
    w.selected.fill(-1);
    return 0;
}

}  // namespace

std::uint16_t ReadRegion(RegionRecord* region) {
    std::uint16_t size;
    if (auto e = Read16(&size, 0x0B)) return e;
    // A region is at least its size and bounds, and its scan data is words.
    if (size < 10 || (size & 1)) return 0x0B18;
    RegionRecord r;
    r.size = size;
    if (auto e = ReadS16(&r.top, 0x10)) return e;
    if (auto e = ReadS16(&r.left, 0x10)) return e;
    if (auto e = ReadS16(&r.bottom, 0x10)) return e;
    if (auto e = ReadS16(&r.right, 0x10)) return e;
    const std::uint32_t words = (size - 10u) / 2;
    std::vector<std::uint8_t> raw(std::size_t(words) * 2);
    if (words) {
        if (auto e = ReadPictBytes(raw.data(), words * 2)) return ReadFailure(0x0B, e);
    }
    r.scan.resize(words);
    for (std::uint32_t i = 0; i < words; ++i) r.scan[i] = std::int16_t(raw[i * 2] << 8 | raw[i * 2 + 1]);
    // Every scan line ends with 0x7FFF, and the data with 0x7FFF in place of a v.
    if (words) {
        std::size_t i = 0;
        bool ended = false;
        while (i < r.scan.size()) {
            if (r.scan[i] == 0x7FFF) {
                ended = i + 1 == r.scan.size();
                break;
            }
            ++i;
            while (i < r.scan.size() && r.scan[i] != 0x7FFF) ++i;
            if (i == r.scan.size()) break;
            ++i;
        }
        if (!ended) return 0x0B18;
    }
    *region = std::move(r);
    return 0;
}

void RefreshSlotColors() {
    Conversion& c = Context();
    MetafileWriterState& w = c.writer;
    const PictReadState& s = c.read;
    auto bgr = [](const Rgb& v) {
        return std::array<std::uint8_t, 4>{std::uint8_t(v.blue >> 8), std::uint8_t(v.green >> 8), std::uint8_t(v.red >> 8), 0};
    };
    for (int i = 0; i < 3; ++i) {
        PixelMapRecord& p = w.patterns[std::size_t(i)];
        if (p.solid || p.colorCount != 2 || p.colors.size() < 8) continue;
        const auto c0 = bgr(s.background), c1 = bgr(s.drawing);
        if (std::memcmp(p.colors.data(), c0.data(), 4) != 0 || std::memcmp(p.colors.data() + 4, c1.data(), 4) != 0) {
            std::memcpy(p.colors.data(), c0.data(), 4);
            std::memcpy(p.colors.data() + 4, c1.data(), 4);
            w.slots[std::size_t(i)].changed = true;
        }
    }
    const std::uint32_t pen = PackedColor(s.drawing);
    if (w.pen.color != pen) {
        w.pen.color = pen;
        w.slots[kSlotPen].changed = true;
    }
}

void RestoreForegroundDrawing() {
    Context().read.drawing = Context().read.foreground;
    RefreshSlotColors();
}

std::uint16_t ReadPixelPattern(PixelMapRecord* record);  // pixel maps

namespace {

std::uint16_t ReadPattern(std::uint16_t type, int slot, bool pixelPattern) {
    MetafileWriterState& w = Context().writer;
    PixelMapRecord& record = w.patterns[std::size_t(slot)];
    if (type == 0) {
        std::uint8_t rows[8];
        if (auto e = ReadPictBytes(rows, 8)) return ReadFailure(pixelPattern ? 0x13 : kStepOpcodeData, e);
        // A pixel pattern of type 0 is an old pattern with odd row bytes.
        if (pixelPattern) return 0x0238;
        SetTwoColorPattern(record, rows);
        // Read as a bit map, whose header takes the picture's resolution.
        const PictReadState& s = Context().read;
        const bool given = s.resolutionH != -1;
        record.info.pixelsPerMetreX = PixelsPerMetre(given ? s.resolutionH : 72 << 16);
        record.info.pixelsPerMetreY = PixelsPerMetre(given ? s.resolutionV : 72 << 16);
        record.info.colorsImportant = 2;
    } else if (type == 1 || type == 2) {
        if (auto e = SkipPictBytes(8)) return ReadFailure(0x13, e);
        if (type == 2) {
            Rgb color;
            if (auto e = ReadColor(&color, 0x13)) return e;
            FreePixelData(record);
            record = PixelMapRecord{};
            record.solid = true;
            record.solidColor = color;
        } else {
            PixelMapRecord read;
            if (auto e = ReadPixelPattern(&read)) return e;
            // A packing whose rows were passed over gives no pixels to
            // paint with: the slot keeps the pattern it had.
            if (read.chunks.empty()) return 0;
            FreePixelData(record);
            record = std::move(read);
        }
    } else {
        return 0x1D38;
    }
    w.slots[std::size_t(slot)].changed = true;
    return 0;
}

}  // namespace

std::uint16_t ReadPatternIntoSlot(std::uint16_t type, int slot) { return ReadPattern(type, slot, type != 0); }

std::uint16_t HandleStateOpcode(std::uint16_t op) {
    Conversion& c = Context();
    PictReadState& s = c.read;
    MetafileWriterState& w = c.writer;
    switch (op) {
        case 0x01: {
            if (auto e = ReadRegion(&w.regions[0])) return e;
            w.slots[kSlotClip].changed = true;
            return 0;
        }
        case 0x02: return ReadPattern(0, kSlotBackPattern, false);
        case 0x09: return ReadPattern(0, kSlotPenPattern, false);
        case 0x0A: return ReadPattern(0, kSlotFillPattern, false);
        case 0x12: case 0x13: case 0x14: {
            std::uint16_t type;
            if (auto e = Read16(&type, 0x13)) return e;
            return ReadPattern(type, op - 0x12, true);
        }
        case 0x07: {
            std::int16_t h, v;
            if (auto e = ReadPoint(&h, &v, kStepOpcodeData)) return e;
            if (w.pen.widthH != h || w.pen.widthV != v) {
                w.pen.widthH = h;
                w.pen.widthV = v;
                w.slots[kSlotPen].changed = true;
            }
            return 0;
        }
        case 0x08: return Read16(&s.penMode, kStepOpcodeData);
        case 0x0B: return ReadPoint(&s.ovalWidth, &s.ovalHeight, kStepOpcodeData);
        case 0x0C: return OriginOpcode();
        case 0x0E: case 0x0F: case 0x1A: case 0x1B: {
            Rgb color;
            if (op <= 0x0F) {
                std::uint32_t value;
                if (auto e = Read32(&value, kStepOpcodeData)) return e;
                if (!ColorConstant(value, &color)) return 0x0D38;
            } else if (auto e = ReadColor(&color, kStepOpcodeData)) {
                return e;
            }
            if (op == 0x0E || op == 0x1A) {
                s.foreground = s.drawing = color;
            } else {
                s.background = color;
            }
            RefreshSlotColors();
            return 0;
        }
        case 0x1C: HighlightMode(); return 0;
        case 0x1D: {
            if (auto e = ReadColor(&s.highlight, kStepOpcodeData)) return e;
            HighlightMode();
            return 0;
        }
        case 0x1E: s.highlight = SystemHighlight(); return 0;
        case 0x15: {
            std::uint16_t fraction;
            if (auto e = Read16(&fraction, kStepOpcodeData)) return e;
            if (fraction >= 0x8000) ++w.penH;
            return 0;
        }
        default: return 0;
    }
}

// --- Lines -------------------------------------------------------------------------

namespace {

std::uint16_t DrawLineTo(std::int16_t h, std::int16_t v) {
    Conversion& c = Context();
    MetafileWriterState& w = c.writer;
    if (auto e = EnsureBackgroundMode(2)) return e;
    if (w.pen.widthH <= 1 && w.pen.widthV <= 1) {
        if (auto e = SelectSlotObject(kSlotPen)) return e;
        if (auto e = Write16s(sys::kMetaLineTo, {v, h})) return e;
        w.penStamp = c.outPosition;
    } else {
        if (auto e = SelectSlotObject(kSlotNullPen)) return e;
        if (auto e = SelectSlotObject(kSlotPenPattern)) return e;
        const PixelMapRecord& p = w.patterns[kSlotPenPattern];
        if (!p.solid && p.colorCount == 2) {
            auto color = [&](int i) {
                const std::uint8_t* b = p.colors.data() + i * 4;
                return std::uint32_t(b[2]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[0]) << 16;
            };
            if (auto e = EnsureBackgroundColor(color(1))) return e;
            if (auto e = EnsureTextColor(color(0))) return e;
        }
        if (auto e = EnsurePolygonFillMode(1)) return e;
        const std::int32_t hs = w.penH, vs = w.penV, he = h, ve = v, pw = w.pen.widthH, ph = w.pen.widthV;
        std::int32_t pts[12];
        if (he >= hs && ve >= vs) {
            const std::int32_t q[12] = {hs, vs, hs + pw, vs, he + pw, ve, he + pw, ve + ph, he, ve + ph, hs, vs + ph};
            std::copy(q, q + 12, pts);
        } else if (he < hs && ve >= vs) {
            const std::int32_t q[12] = {hs + pw, vs, hs + pw, vs + ph, he + pw, ve + ph, he, ve + ph, he, ve, hs, vs};
            std::copy(q, q + 12, pts);
        } else if (he < hs) {
            const std::int32_t q[12] = {hs + pw, vs + ph, hs, vs + ph, he, ve + ph, he, ve, he + pw, ve, hs + pw, vs};
            std::copy(q, q + 12, pts);
        } else {
            const std::int32_t q[12] = {hs, vs + ph, hs, vs, he, ve, he + pw, ve, he + pw, ve + ph, hs + pw, vs + ph};
            std::copy(q, q + 12, pts);
        }
        MetaRecord poly(sys::kMetaPolygon);
        poly.Add16(6);
        for (std::int32_t p2 : pts) poly.Add16(p2);
        if (auto e = WriteRecord(poly)) return e;
        w.penStamp = 0;  // a polygon does not move the current position
    }
    w.penH = h;
    w.penV = v;
    RestoreForegroundDrawing();
    return 0;
}

std::uint16_t LineOpcode(std::uint16_t op) {
    Conversion& c = Context();
    MetafileWriterState& w = c.writer;
    std::int16_t h = 0, v = 0, eh, ev;
    const bool from = op == 0x21 || op == 0x23;
    if (!from)
        if (auto e = ReadPoint(&h, &v, kStepOpcodeData)) return e;
    if (op == 0x20 || op == 0x21) {
        if (auto e = ReadPoint(&eh, &ev, kStepOpcodeData)) return e;
    } else {
        std::uint8_t d[2];
        if (auto e = ReadPictBytes(d, 2)) return ReadFailure(kStepOpcodeData, e);
        const std::int16_t bh = from ? w.penH : h, bv = from ? w.penV : v;
        eh = std::int16_t(bh + std::int8_t(d[0]));
        ev = std::int16_t(bv + std::int8_t(d[1]));
    }
    if (auto e = ApplyClipSlot(kSlotClip)) return e;
    if (!from) {
        if (auto e = Write16s(sys::kMetaMoveTo, {v, h})) return e;
        w.penH = h;
        w.penV = v;
        w.penStamp = c.outPosition;
    } else if (!InForce(w.penStamp)) {
        if (auto e = Write16s(sys::kMetaMoveTo, {w.penV, w.penH})) return e;
        w.penStamp = c.outPosition;
    }
    return DrawLineTo(eh, ev);
}

// --- Shapes ------------------------------------------------------------------------

struct Point {
    std::int32_t x, y;
};

Point ArcPoint(const std::array<std::int16_t, 4>& r, std::int32_t angle) {
    const std::int32_t ch = (std::int32_t(r[0]) + r[2]) / 2, cv = (std::int32_t(r[1]) + r[3]) / 2;
    const std::int32_t rh = (std::int32_t(r[2]) - r[0]) / 2, rv = (std::int32_t(r[3]) - r[1]) / 2;
    // Whole turns change no point: a stored angle of any size is taken within one.
    const Fixed theta = FixedMultiply(FixedDivide(Fixed((angle % 360) * 65536), Fixed(360 * 65536)), Fixed(0x00064880));
    const Fixed cosine = FixedCosine(theta), sine = FixedSine(theta);
    auto times = [](std::int32_t radius, Fixed f) {
        const std::int64_t p = std::int64_t(radius) * f;
        return std::int32_t(p >= 0 ? (p + 0x8000) >> 16 : -((-p + 0x8000) >> 16));
    };
    return {ch + times(rh, cosine), cv - times(rv, sine)};
}

std::uint16_t DrawPictShape(std::uint16_t op) {
    Conversion& c = Context();
    MetafileWriterState& w = c.writer;
    PictReadState& s = c.read;
    const int family = op >> 4, verb = op & 7;
    const bool same = (op & 8) != 0;
    if (family < 3 || family > 8) return 0x1F38;
    if (family == 8) {
        if (auto e = ReadRegion(&w.regions[1])) return e;
        w.slots[kSlotShapeClip].changed = true;
        if (auto e = ApplyClipSlot(kSlotShapeClip)) return e;
    } else if (auto e = ApplyClipSlot(kSlotClip)) {
        return e;
    }
    switch (verb) {
        case 0:
            if (auto e = SelectSlotObject(kSlotPen)) return e;
            if (op != 0x60)
                if (auto e = SelectSlotObject(kSlotHollowBrush)) return e;
            break;
        case 1:
        case 2:
        case 4:
            if (auto e = SelectSlotObject(kSlotNullPen)) return e;
            if (auto e = SelectSlotObject(verb == 1 ? kSlotPenPattern : verb == 2 ? kSlotBackPattern : kSlotFillPattern))
                return e;
            break;
        default:
            if (auto e = SelectSlotObject(kSlotNullPen)) return e;
            if (auto e = EnsureRasterOp(6)) return e;
            break;
    }
    auto shapeRect = [&](std::array<std::int16_t, 4>& last) -> std::uint16_t {
        if (same) return 0;
        return ReadRect(&last, 0x10);
    };
    switch (family) {
        case 3: {
            if (auto e = shapeRect(s.lastRect)) return e;
            const auto& r = s.lastRect;
            if (auto e = Write16s(sys::kMetaRectangle, {r[3], r[2], r[1], r[0]})) return e;
            break;
        }
        case 4: {
            if (auto e = shapeRect(s.lastRoundRect)) return e;
            const auto& r = s.lastRoundRect;
            if (auto e = Write16s(sys::kMetaRoundRect, {s.ovalHeight, s.ovalWidth, r[3], r[2], r[1], r[0]})) return e;
            break;
        }
        case 5: {
            if (auto e = shapeRect(s.lastOval)) return e;
            const auto& r = s.lastOval;
            if (auto e = Write16s(sys::kMetaEllipse, {r[3], r[2], r[1], r[0]})) return e;
            break;
        }
        case 6: {
            if (auto e = shapeRect(s.lastArc)) return e;
            std::int16_t start, arc;
            if (auto e = ReadS16(&start, kStepOpcodeData)) return e;
            if (auto e = ReadS16(&arc, kStepOpcodeData)) return e;
            const std::int32_t a = 90 - start, b = a - arc;
            const Point p0 = ArcPoint(s.lastArc, std::min(a, b)), p1 = ArcPoint(s.lastArc, std::max(a, b));
            const auto& r = s.lastArc;
            if (auto e = Write16s(verb == 0 ? sys::kMetaArc : sys::kMetaPie,
                                  {p1.y, p1.x, p0.y, p0.x, r[3], r[2], r[1], r[0]}))
                return e;
            break;
        }
        case 7: {
            std::uint16_t size;
            if (auto e = Read16(&size, kStepOpcodeData)) return e;
            if (size < 10) return 0x4F58;
            std::array<std::int16_t, 4> bounds;
            if (auto e = ReadRect(&bounds, kStepOpcodeData)) return e;
            // Only whole points are read; a size between them counts no more.
            const std::uint32_t count = (size - 10u) / 4;
            std::vector<std::uint8_t> raw(std::size_t(count) * 4);
            if (!raw.empty())
                if (ReadPictBytes(raw.data(), std::uint32_t(raw.size()))) return 0x4F58;
            if (auto e = EnsurePolygonFillMode(1)) return e;
            if (count == 0) break;
            std::vector<Point> pts(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                const std::uint8_t* p = raw.data() + i * 4;
                pts[i] = {std::int16_t(p[2] << 8 | p[3]), std::int16_t(p[0] << 8 | p[1])};
            }
            std::uint16_t function = verb == 0 ? sys::kMetaPolyline : sys::kMetaPolygon;
            if (count >= 2 && pts.back().x == pts.front().x && pts.back().y == pts.front().y) {
                pts.pop_back();
                function = sys::kMetaPolygon;
            }
            MetaRecord poly(function);
            poly.Add16(std::int32_t(pts.size()));
            for (const Point& p : pts) poly.Add16(p.x).Add16(p.y);
            if (auto e = WriteRecord(poly)) return e;
            break;
        }
        default: {
            // Framing draws nothing but the clip in its plain form; the
            // "same" form frames the bounds with the pen inside the region.
            const RegionRecord& rg = w.regions[1];
            if (verb != 0 || same)
                if (auto e = Write16s(sys::kMetaRectangle, {rg.bottom, rg.right, rg.top, rg.left})) return e;
            break;
        }
    }
    RestoreForegroundDrawing();
    return 0;
}

}  // namespace

std::uint16_t HandleShapeOpcode(std::uint16_t op) {
    if (op >= 0x20 && op <= 0x23) return LineOpcode(op);
    return DrawPictShape(op);
}

}  // namespace pict

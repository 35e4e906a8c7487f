// Metafile recording and playback.
#include "system/draw/metafile.h"

#include <algorithm>
#include <cstring>

#include "system/draw/draw_internal.h"
#include "system/draw/text.h"

namespace sys::draw {

struct MetafileRecorder {
    std::vector<uint16_t> words;
    std::vector<DrawObject> slots;
    uint32_t maxRecord = 0;
    bool closed = false;

    void Record(uint16_t fn, const std::vector<uint16_t>& params) {
        const uint32_t size = uint32_t(3 + params.size());
        words.push_back(uint16_t(size));
        words.push_back(uint16_t(size >> 16));
        words.push_back(fn);
        words.insert(words.end(), params.begin(), params.end());
        maxRecord = std::max(maxRecord, size);
    }
    int SlotOf(DrawObject o) const {
        for (size_t i = 0; i < slots.size(); ++i)
            if (slots[i] == o) return int(i);
        return -1;
    }
    int FreeSlot() {
        for (size_t i = 0; i < slots.size(); ++i)
            if (!slots[i]) return int(i);
        slots.push_back(0);
        return int(slots.size() - 1);
    }
};

namespace {

std::vector<MetafileRecorder*>& Recorders() {
    static std::vector<MetafileRecorder*> all;
    return all;
}

void Push32(std::vector<uint16_t>& p, uint32_t v) {
    p.push_back(uint16_t(v));
    p.push_back(uint16_t(v >> 16));
}

void PushBytes(std::vector<uint16_t>& p, const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; i += 2) p.push_back(uint16_t(data[i] | (i + 1 < size ? data[i + 1] << 8 : 0)));
}

// Emits the creation record of an object into a free slot.
int CreateRecord(MetafileRecorder& m, DrawObject o, const RgbQuad* monoColors = nullptr) {
    std::vector<uint16_t> p;
    uint16_t fn = 0;
    if (Pen* pen = FindPen(o)) {
        fn = kMetaCreatePenIndirect;
        p = {uint16_t(pen->record.style), uint16_t(pen->record.widthX), 0};
        Push32(p, pen->record.color);
    } else if (Brush* b = FindBrush(o)) {
        if (b->record.style == kBrushPattern && b->pattern && b->pattern->monoPlain) {
            // A plain one-bit pattern keeps its bits: played back it paints
            // in the text and background colours, as it does when drawn.
            fn = kMetaDibCreatePatternBrush;
            p = {uint16_t(kBrushPattern), uint16_t(kDibRgbColors)};
            const Bitmap& bm = *b->pattern;
            // The colour table holds the colours in force, for readers that
            // take a pattern's colours from it.
            const RgbQuad blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
            const auto dib = PackBitmapAsDib(bm, {0, 0, bm.width, bm.height}, monoColors ? monoColors : blackWhite);
            PushBytes(p, dib.data(), dib.size());
        } else if ((b->record.style == kBrushPattern || b->record.style == kBrushDibPattern) && b->pattern) {
            fn = kMetaDibCreatePatternBrush;
            p = {uint16_t(kBrushDibPattern), uint16_t(kDibRgbColors)};
            const Bitmap& bm = *b->pattern;
            BitmapInfoHeader h;
            h.width = bm.width;
            h.height = bm.height;
            h.bitCount = 24;
            std::vector<uint8_t> dib(40 + DibRowBytes(bm.width, 24) * size_t(bm.height));
            std::memcpy(dib.data(), &h, 40);
            const size_t row = DibRowBytes(bm.width, 24);
            for (int32_t y = 0; y < bm.height; ++y)
                for (int32_t x = 0; x < bm.width; ++x) {
                    // A plain one-bit pattern is stored black and white.
                    const ColorRef c = bm.ValueToColor(bm.Get(x, y));
                    uint8_t* px = dib.data() + 40 + size_t(bm.height - 1 - y) * row + size_t(x) * 3;
                    px[0] = ColorBlue(c);
                    px[1] = ColorGreen(c);
                    px[2] = ColorRed(c);
                }
            PushBytes(p, dib.data(), dib.size());
        } else {
            fn = kMetaCreateBrushIndirect;
            p = {uint16_t(b->record.style)};
            Push32(p, b->record.color);
            p.push_back(uint16_t(b->record.hatch));
        }
    } else if (Font* f = FindFont(o)) {
        fn = kMetaCreateFontIndirect;
        const auto& lf = f->record;
        p = {uint16_t(lf.height), uint16_t(lf.width), uint16_t(lf.escapement), uint16_t(lf.orientation),
             uint16_t(lf.weight)};
        const uint8_t bytes[8] = {lf.italic,       lf.underline,     lf.strikeOut, lf.charSet,
                                  lf.outPrecision, lf.clipPrecision, lf.quality,   lf.pitchAndFamily};
        PushBytes(p, bytes, 8);
        PushBytes(p, reinterpret_cast<const uint8_t*>(lf.faceName), kFaceNameSize);
    } else if (Palette* pal = FindPalette(o)) {
        fn = kMetaCreatePalette;
        p = {0x0300, uint16_t(pal->entries.size())};
        PushBytes(p, reinterpret_cast<const uint8_t*>(pal->entries.data()), pal->entries.size() * 4);
    } else {
        return -1;
    }
    const int slot = m.FreeSlot();
    m.slots[size_t(slot)] = o;
    m.Record(fn, p);
    return slot;
}

}  // namespace

MetafileRecorder* RecorderOf(Context& c) { return c.recorder.get(); }

bool MetaRecord(DeviceContext dc, uint16_t fn, std::initializer_list<int32_t> params) {
    Context* c = FindContext(dc);
    if (!c || !c->recorder) return false;
    std::vector<uint16_t> p;
    for (int32_t v : params) p.push_back(uint16_t(v));
    c->recorder->Record(fn, p);
    return true;
}

bool MetaRecordWords(DeviceContext dc, uint16_t fn, const std::vector<uint16_t>& params) {
    Context* c = FindContext(dc);
    if (!c || !c->recorder) return false;
    c->recorder->Record(fn, params);
    return true;
}

void MetaRecordSelect(Context& c, DrawObject o) {
    MetafileRecorder* m = c.recorder.get();
    if (!m) return;
    int slot = m->SlotOf(o);
    RgbQuad colors[2];
    ContextColorTable(c, colors);
    if (slot < 0) slot = CreateRecord(*m, o, colors);
    if (slot >= 0) m->Record(kMetaSelectObject, {uint16_t(slot)});
}

void MetaForget(Context& c) {
    if (c.recorder) std::erase(Recorders(), c.recorder.get());
}

void ContextColorTable(const Context& c, RgbQuad out[2]) {
    for (int i = 0; i < 2; ++i) {
        ColorRef col = i ? c.state.backColor : c.state.textColor;
        if ((col >> 24) == 1) {
            const Palette* pal = FindPalette(c.state.palette);
            const uint32_t index = col & 0xFFFF;
            col = pal && index < pal->entries.size()
                      ? MakeColorRef(pal->entries[index].red, pal->entries[index].green, pal->entries[index].blue)
                      : 0;
        }
        out[i] = RgbQuad{ColorBlue(col), ColorGreen(col), ColorRed(col), 0};
    }
}

std::vector<uint8_t> PackBitmapAsDib(const Bitmap& bm, const DrawRect& r, const RgbQuad* monoColors) {
    const int32_t w = std::max(r.Width(), 1), h = std::max(r.Height(), 1);
    const bool mono = monoColors != nullptr;
    BitmapInfoHeader hd;
    hd.width = w;
    hd.height = h;  // bottom-up, as pictures from elsewhere expect
    hd.bitCount = uint16_t(mono ? 1 : 24);
    hd.clrUsed = mono ? 2 : 0;
    const size_t row = DibRowBytes(w, hd.bitCount);
    hd.sizeImage = uint32_t(row * size_t(h));
    const size_t head = 40 + (mono ? 8 : 0);
    std::vector<uint8_t> dib(head + row * size_t(h), 0);
    std::memcpy(dib.data(), &hd, 40);
    if (mono) std::memcpy(dib.data() + 40, monoColors, 8);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = dib.data() + head + size_t(h - 1 - y) * row;
        const int32_t sy = r.top + y;
        if (sy < 0 || sy >= bm.height) continue;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t sx = r.left + x;
            if (sx < 0 || sx >= bm.width) continue;
            const uint32_t v = bm.Get(sx, sy);
            if (mono) {
                if (v & 1) out[x >> 3] |= uint8_t(0x80 >> (x & 7));
                continue;
            }
            const ColorRef c = bm.ValueToColor(v);
            out[x * 3] = ColorBlue(c);
            out[x * 3 + 1] = ColorGreen(c);
            out[x * 3 + 2] = ColorRed(c);
        }
    }
    return dib;
}

std::vector<uint8_t> PackDib(const DibDescription& dib, const uint8_t* bits, size_t bitsSize) {
    BitmapInfoHeader h = dib.header;
    h.size = 40;
    const bool fields = h.compression == kCompressionBitFields;
    const bool compressed = h.compression == kCompressionRle4 || h.compression == kCompressionRle8;
    size_t keep = bitsSize;
    if (!compressed) keep = std::min(keep, size_t(DibRowBytes(h.width, h.bitCount)) * size_t(std::abs(h.height)));
    h.clrUsed = uint32_t(dib.colors.size());
    if (compressed) h.sizeImage = uint32_t(keep);
    std::vector<uint8_t> out(40);
    std::memcpy(out.data(), &h, 40);
    if (fields) out.insert(out.end(), reinterpret_cast<const uint8_t*>(dib.masks),
                           reinterpret_cast<const uint8_t*>(dib.masks) + 12);
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(dib.colors.data()),
               reinterpret_cast<const uint8_t*>(dib.colors.data()) + dib.colors.size() * 4);
    if (bits) out.insert(out.end(), bits, bits + keep);
    return out;
}

bool MetaRecordWithDib(Context& c, uint16_t fn, std::vector<uint16_t> params, const std::vector<uint8_t>& dib) {
    if (!c.recorder) return false;
    PushBytes(params, dib.data(), dib.size());
    c.recorder->Record(fn, params);
    return true;
}

namespace {

// A region creation record's parameters (16-bit coordinates).
std::vector<uint16_t> RegionWords(const RegionData& r) {
    auto clamp16 = [](int32_t v) { return uint16_t(int16_t(std::clamp<int32_t>(v, -32768, 32767))); };
    std::vector<uint16_t> scans;
    uint16_t maxScan = 0;
    for (const auto& band : r.bands) {
        const uint16_t n = uint16_t(std::min<size_t>(band.xs.size(), 0xFFF0));
        scans.push_back(n);
        scans.push_back(clamp16(band.top));
        scans.push_back(clamp16(band.bottom));
        for (size_t i = 0; i < n; ++i) scans.push_back(clamp16(band.xs[i]));
        scans.push_back(n);
        maxScan = std::max<uint16_t>(maxScan, uint16_t(n / 2));
    }
    const DrawRect b = r.Bounds();
    std::vector<uint16_t> p{0, 6, 0, 0, uint16_t(std::min<size_t>((11 + scans.size()) * 2, 0xFFFF)),
                            uint16_t(r.bands.size()), maxScan, clamp16(b.left), clamp16(b.top), clamp16(b.right),
                            clamp16(b.bottom)};
    p.insert(p.end(), scans.begin(), scans.end());
    return p;
}

// Records `fn` on a region that lives only for that record: made in a free
// slot before it and deleted after it. `brush`, when given, gets a slot of
// its own first; its slot goes in front of the region's.
bool RecordOnTemporaryRegion(MetafileRecorder& m, uint16_t fn, const RegionData& r, DrawObject brush,
                             std::vector<uint16_t> leading) {
    int brushSlot = -1;
    if (brush) {
        brushSlot = m.SlotOf(brush);
        if (brushSlot < 0) brushSlot = CreateRecord(m, brush);
        if (brushSlot < 0) return false;
    }
    const int slot = m.FreeSlot();
    m.slots[size_t(slot)] = ~0u;  // held while the record needs it
    m.Record(kMetaCreateRegion, RegionWords(r));
    if (brush) leading.push_back(uint16_t(brushSlot));
    leading.push_back(uint16_t(slot));
    m.Record(fn, leading);
    m.Record(kMetaDeleteObject, {uint16_t(slot)});
    m.slots[size_t(slot)] = 0;
    return true;
}

}  // namespace

void MetaRecordClip(Context& c) {
    if (!c.recorder) return;
    // No clip is recorded as a clip larger than any device.
    const RegionData r = c.state.clip ? *c.state.clip : RegionData::FromRect({-32768, -32768, 32767, 32767});
    RecordOnTemporaryRegion(*c.recorder, kMetaSelectClipRegion, r, 0, {});
}

bool MetaRecordRegionOp(Context& c, uint16_t fn, const RegionData& region, DrawObject brush, int32_t width,
                        int32_t height) {
    if (!c.recorder) return false;
    std::vector<uint16_t> leading;
    if (fn == kMetaFrameRegion) leading = {uint16_t(height), uint16_t(width), 0};
    RecordOnTemporaryRegion(*c.recorder, fn, region, brush, leading);
    return true;
}

void MetaRecordPalette(Context& c, DrawObject palette) {
    MetafileRecorder* m = c.recorder.get();
    if (!m) return;
    int slot = m->SlotOf(palette);
    if (slot < 0) slot = CreateRecord(*m, palette);
    if (slot >= 0) m->Record(kMetaSelectPalette, {uint16_t(slot)});
}

void MetaRecordDelete(DrawObject o) {
    for (MetafileRecorder* m : Recorders()) {
        const int slot = m->SlotOf(o);
        if (slot < 0) continue;
        m->Record(kMetaDeleteObject, {uint16_t(slot)});
        m->slots[size_t(slot)] = 0;
    }
}

}  // namespace sys::draw

namespace sys {
using namespace draw;

DeviceContext NewMetafileContext() {
    DeviceContext dc = NewScreenInformationContext();
    Context* c = FindContext(dc);
    if (!c) return 0;
    c->recorder = std::make_shared<MetafileRecorder>();
    Recorders().push_back(c->recorder.get());
    return dc;
}

std::vector<uint8_t> CloseMetafileContext(DeviceContext dc) {
    Context* c = FindContext(dc);
    if (!c || !c->recorder) return {};
    auto m = c->recorder;
    m->Record(kMetaEof, {});
    std::erase(Recorders(), m.get());
    MetafileHeader h;
    h.size = uint32_t(9 + m->words.size());
    h.objects = uint16_t(std::max<size_t>(m->slots.size(), 1));
    h.maxRecord = m->maxRecord;
    std::vector<uint8_t> out(sizeof h + m->words.size() * 2);
    std::memcpy(out.data(), &h, sizeof h);
    std::memcpy(out.data() + sizeof h, m->words.data(), m->words.size() * 2);
    c->recorder.reset();
    DeleteContext(dc);
    return out;
}

bool ReadMetafileHeader(const uint8_t* data, size_t size, MetafileHeader* out) {
    if (!data || size < sizeof(MetafileHeader) || !out) return false;
    std::memcpy(out, data, sizeof *out);
    if ((out->type != 1 && out->type != 2) || out->headerSize != 9) return false;
    return true;
}

bool ForEachMetafileRecord(const uint8_t* data, size_t size, const std::function<bool(const MetafileRecord&)>& hook) {
    MetafileHeader h;
    if (!ReadMetafileHeader(data, size, &h)) return false;
    // The playable length: the header's size, unless it claims more than there is.
    size_t words = (size - sizeof h) / 2;
    if (h.size > 9 && size_t(h.size - 9) < words) words = h.size - 9;
    std::vector<uint16_t> buf(words);
    if (words) std::memcpy(buf.data(), data + sizeof h, words * 2);  // a header alone has no storage
    size_t at = 0;
    while (at + 3 <= words) {
        MetafileRecord r;
        r.size = uint32_t(buf[at]) | (uint32_t(buf[at + 1]) << 16);
        r.function = buf[at + 2];
        if (r.size < 3 || r.size > words - at) break;
        r.params = buf.data() + at + 3;
        r.paramCount = r.size - 3;
        if (r.function == kMetaEof) break;
        if (!hook(r)) break;
        at += r.size;
    }
    return true;
}

namespace {

struct Params {
    const MetafileRecord& r;
    bool ok = true;
    int16_t S(uint32_t i) {
        if (i >= r.paramCount) {
            ok = false;
            return 0;
        }
        return int16_t(r.params[i]);
    }
    uint16_t U(uint32_t i) { return uint16_t(S(i)); }
    uint32_t U32(uint32_t i) { return uint32_t(U(i)) | (uint32_t(U(i + 1)) << 16); }
    const uint8_t* Bytes(uint32_t i) const { return reinterpret_cast<const uint8_t*>(r.params + i); }
    size_t BytesFrom(uint32_t i) const { return i < r.paramCount ? size_t(r.paramCount - i) * 2 : 0; }
};

bool PutInSlot(DrawObject* handles, uint32_t count, DrawObject o) {
    if (!o) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!handles[i]) {
            handles[i] = o;
            return true;
        }
    DeleteDrawingObject(o);
    return false;
}

std::vector<DrawPoint> Points(Params& p, uint32_t at, uint32_t n) {
    std::vector<DrawPoint> pts(n);
    for (uint32_t i = 0; i < n; ++i) pts[i] = {p.S(at + 2 * i), p.S(at + 2 * i + 1)};
    return pts;
}

DrawObject ReadRegion(Params& p) {
    // nextInChain, type 6, object count (32), region size, scan count, max scan, bounds, scans.
    const uint16_t scans = p.U(5);
    if (!p.ok) return 0;
    std::vector<DrawRect> rects;
    uint32_t at = 11;
    for (uint16_t s = 0; s < scans && p.ok; ++s) {
        const uint16_t n = p.U(at);
        const int16_t top = p.S(at + 1), bottom = p.S(at + 2);
        for (uint16_t k = 0; k + 1 < n && p.ok; k += 2) rects.push_back({p.S(at + 3 + k), top, p.S(at + 4 + k), bottom});
        at += 3 + n + 1;
    }
    if (!p.ok) return 0;
    return NewRegionFromRects(rects.data(), rects.size());
}

DibDescription* ReadDib(Params& p, uint32_t at, DibDescription& d, const uint8_t** bits, size_t* bitsSize) {
    size_t used = 0;
    const size_t avail = p.BytesFrom(at);
    if (!ReadDibDescription(p.Bytes(at), avail, d, &used)) return nullptr;
    *bits = p.Bytes(at) + used;
    *bitsSize = avail - used;
    return &d;
}

}  // namespace

bool PlayMetafileRecord(DeviceContext dc, DrawObject* handles, uint32_t count, const MetafileRecord& r) {
    Params p{r};
    bool done = true;
    switch (r.function) {
        case kMetaSaveDc: SaveContext(dc); break;
        case kMetaRestoreDc: RestoreContext(dc, p.S(0)); break;
        case kMetaSetBkColor: SetBackgroundColor(dc, p.U32(0)); break;
        case kMetaSetTextColor: SetTextColor(dc, p.U32(0)); break;
        case kMetaSetBkMode: SetBackgroundMode(dc, p.S(0)); break;
        case kMetaSetMapMode: SetMapMode(dc, p.S(0)); break;
        case kMetaSetRop2: SetRop2(dc, p.S(0)); break;
        case kMetaSetPolyFillMode: SetPolyFillMode(dc, p.S(0)); break;
        case kMetaSetStretchBltMode: SetStretchMode(dc, p.S(0)); break;
        case kMetaSetTextCharExtra: SetTextCharacterExtra(dc, p.S(0)); break;
        case kMetaSetTextAlign: SetTextAlign(dc, p.U(0)); break;
        case kMetaSetWindowOrg: SetWindowOrigin(dc, p.S(1), p.S(0)); break;
        case kMetaSetWindowExt: SetWindowExtent(dc, p.S(1), p.S(0)); break;
        case kMetaSetViewportOrg: SetViewportOrigin(dc, p.S(1), p.S(0)); break;
        case kMetaSetViewportExt: SetViewportExtent(dc, p.S(1), p.S(0)); break;
        case kMetaOffsetWindowOrg: OffsetWindowOrigin(dc, p.S(1), p.S(0)); break;
        case kMetaOffsetViewportOrg: OffsetViewportOrigin(dc, p.S(1), p.S(0)); break;
        case kMetaMoveTo: MoveTo(dc, p.S(1), p.S(0)); break;
        case kMetaLineTo: LineTo(dc, p.S(1), p.S(0)); break;
        case kMetaRectangle: DrawRectangle(dc, p.S(3), p.S(2), p.S(1), p.S(0)); break;
        case kMetaEllipse: DrawEllipse(dc, p.S(3), p.S(2), p.S(1), p.S(0)); break;
        case kMetaRoundRect: DrawRoundRect(dc, p.S(5), p.S(4), p.S(3), p.S(2), p.S(1), p.S(0)); break;
        case kMetaArc:
        case kMetaPie:
        case kMetaChord: {
            const int32_t l = p.S(7), t = p.S(6), rr = p.S(5), b = p.S(4), xs = p.S(3), ys = p.S(2), xe = p.S(1),
                          ye = p.S(0);
            if (!p.ok) return false;
            if (r.function == kMetaArc) DrawArc(dc, l, t, rr, b, xs, ys, xe, ye);
            else if (r.function == kMetaPie) DrawPie(dc, l, t, rr, b, xs, ys, xe, ye);
            else DrawChord(dc, l, t, rr, b, xs, ys, xe, ye);
            break;
        }
        case kMetaSetPixel: SetPixelColor(dc, p.S(3), p.S(2), p.U32(0)); break;
        case kMetaPolygon:
        case kMetaPolyline: {
            const uint16_t n = p.U(0);
            auto pts = Points(p, 1, n);
            if (!p.ok) return false;
            if (r.function == kMetaPolygon) DrawPolygon(dc, pts.data(), int(n));
            else DrawPolyline(dc, pts.data(), int(n));
            break;
        }
        case kMetaPolyPolygon: {
            const uint16_t polys = p.U(0);
            std::vector<int> counts(polys);
            uint32_t total = 0;
            for (uint16_t i = 0; i < polys; ++i) total += counts[i] = p.U(1u + i);
            auto pts = Points(p, 1u + polys, total);
            if (!p.ok || !polys) return false;
            DrawPolyPolygon(dc, pts.data(), counts.data(), polys);
            break;
        }
        case kMetaPatBlt: PatternFill(dc, p.S(5), p.S(4), p.S(3), p.S(2), p.U32(0)); break;
        case kMetaTextOut: {
            const uint16_t n = p.U(0);
            const uint32_t words = (n + 1u) / 2;
            const int16_t y = p.S(1 + words), x = p.S(2 + words);
            if (!p.ok || p.BytesFrom(1) < n) return false;
            DrawTextOut(dc, x, y, reinterpret_cast<const char*>(p.Bytes(1)), n);
            break;
        }
        case kMetaExtTextOut: {
            const int16_t y = p.S(0), x = p.S(1);
            const uint16_t n = p.U(2), options = p.U(3);
            uint32_t at = 4;
            DrawRect rect;
            const bool hasRect = options & (kTextOpaque | kTextClipped);
            if (hasRect) {
                rect = {p.S(4), p.S(5), p.S(6), p.S(7)};
                at = 8;
            }
            if (!p.ok || p.BytesFrom(at) < n) return false;
            const char* text = reinterpret_cast<const char*>(p.Bytes(at));
            const uint32_t dxAt = at + (n + 1u) / 2;
            std::vector<int32_t> dx;
            if (r.paramCount >= dxAt + n)
                for (uint16_t i = 0; i < n; ++i) dx.push_back(p.S(dxAt + i));
            DrawTextExtended(dc, x, y, options, hasRect ? &rect : nullptr, text, n, dx.empty() ? nullptr : dx.data());
            break;
        }
        case kMetaDibBitBlt:
        case kMetaDibStretchBlt:
        case kMetaStretchDib: {
            const uint32_t rop = p.U32(0);
            int32_t sx, sy, sw, sh, dx, dy, dw, dh;
            uint32_t colorUse = kDibRgbColors, at;
            if (r.function == kMetaDibBitBlt) {
                sy = p.S(2), sx = p.S(3), sh = dh = p.S(4), sw = dw = p.S(5), dy = p.S(6), dx = p.S(7);
                at = 8;
            } else if (r.function == kMetaDibStretchBlt) {
                sh = p.S(2), sw = p.S(3), sy = p.S(4), sx = p.S(5), dh = p.S(6), dw = p.S(7), dy = p.S(8), dx = p.S(9);
                at = 10;
            } else {
                colorUse = p.U(2);
                sh = p.S(3), sw = p.S(4), sy = p.S(5), sx = p.S(6), dh = p.S(7), dw = p.S(8), dy = p.S(9), dx = p.S(10);
                at = 11;
            }
            if (!p.ok) return false;
            DibDescription d;
            const uint8_t* bits = nullptr;
            size_t bitsSize = 0;
            if (!ReadDib(p, at, d, &bits, &bitsSize)) {
                // A transfer without a bitmap is a pattern fill.
                if (!RopUsesSource(RopIndex(rop))) PatternFill(dc, dx, dy, dw, dh, rop);
                break;
            }
            StretchDibPixels(dc, dx, dy, dw, dh, sx, sy, sw, sh, bits, bitsSize, d, colorUse, rop);
            break;
        }
        case kMetaSetDibToDev: {
            const uint32_t colorUse = p.U(0), scans = p.U(1), start = p.U(2);
            const int32_t sy = p.S(3), sx = p.S(4), h = p.S(5), w = p.S(6), y = p.S(7), x = p.S(8);
            DibDescription d;
            const uint8_t* bits = nullptr;
            size_t bitsSize = 0;
            if (!p.ok || !ReadDib(p, 9, d, &bits, &bitsSize)) return false;
            SetDibPixelsToDevice(dc, x, y, w, h, sx, sy, start, scans, bits, bitsSize, d, colorUse);
            break;
        }
        case kMetaIntersectClipRect: IntersectClipRect(dc, p.S(3), p.S(2), p.S(1), p.S(0)); break;
        case kMetaExcludeClipRect: ExcludeClipRect(dc, p.S(3), p.S(2), p.S(1), p.S(0)); break;
        case kMetaOffsetClipRegion: OffsetClipRegion(dc, p.S(1), p.S(0)); break;
        case kMetaCreatePenIndirect: {
            LogicalPen pen{p.U(0), p.S(1), 0, p.U32(3)};
            if (!p.ok) return false;
            PutInSlot(handles, count, NewPenFromRecord(pen));
            break;
        }
        case kMetaCreateBrushIndirect: {
            LogicalBrush b{p.U(0), p.U32(1), p.U(3)};
            if (!p.ok) return false;
            if (b.style == kBrushPattern) b.style = kBrushSolid;  // no bitmap to refer to
            PutInSlot(handles, count, NewBrushFromRecord(b));
            break;
        }
        case kMetaCreateFontIndirect: {
            if (r.paramCount < 9) return false;
            LogicalFont lf;
            lf.height = p.S(0);
            lf.width = p.S(1);
            lf.escapement = p.S(2);
            lf.orientation = p.S(3);
            lf.weight = p.S(4);
            const uint8_t* b = p.Bytes(5);
            lf.italic = b[0];
            lf.underline = b[1];
            lf.strikeOut = b[2];
            lf.charSet = b[3];
            lf.outPrecision = b[4];
            lf.clipPrecision = b[5];
            lf.quality = b[6];
            lf.pitchAndFamily = b[7];
            const size_t faceBytes = std::min<size_t>(p.BytesFrom(9), kFaceNameSize - 1);
            std::memcpy(lf.faceName, p.Bytes(9), faceBytes);
            PutInSlot(handles, count, NewFontFromRecord(lf));
            break;
        }
        case kMetaDibCreatePatternBrush: {
            const uint16_t style = p.U(0), colorUse = p.U(1);
            const size_t avail = p.BytesFrom(2);
            if (!p.ok) return false;
            const DrawObject brush = NewDibPatternBrush(p.Bytes(2), avail, colorUse);
            // A one-bit plain pattern paints in the text and background colours.
            if (Brush* b = FindBrush(brush); b && style == kBrushPattern && b->pattern && b->pattern->bpp == 1) {
                b->pattern->monoPlain = true;
                b->record = {kBrushPattern, 0, 0};
            }
            PutInSlot(handles, count, brush);
            break;
        }
        case kMetaCreatePalette: {
            const uint16_t n = p.U(1);
            if (!p.ok || p.BytesFrom(2) < size_t(n) * 4) return false;
            std::vector<PaletteEntry> e(n);
            // An empty palette copies nothing (its vector holds no storage).
            if (n) std::memcpy(e.data(), p.Bytes(2), size_t(n) * 4);
            PutInSlot(handles, count, NewPalette(e.data(), n));
            break;
        }
        case kMetaCreateRegion: PutInSlot(handles, count, ReadRegion(p)); break;
        case kMetaCreatePatternBrush: {
            // A device bitmap header (type, width, height, row bytes, planes
            // and depth in bytes), 18 bytes not used, then the rows, top-down.
            const int16_t w = p.S(1), h = p.S(2);
            const uint16_t rowBytes = p.U(3), planesDepth = p.U(4);
            if (!p.ok) return false;
            DrawObject brush = 0;
            const size_t needRows = size_t(rowBytes) * size_t(std::max<int16_t>(h, 0));
            if (planesDepth == 0x0101 && w > 0 && h > 0 && rowBytes >= (w + 7) / 8 && p.BytesFrom(14) >= needRows) {
                const size_t packed = size_t((w + 15) / 16 * 2);
                std::vector<uint8_t> rows(packed * size_t(h), 0);
                for (int16_t y = 0; y < h; ++y)
                    std::memcpy(rows.data() + size_t(y) * packed, p.Bytes(14) + size_t(y) * rowBytes,
                                std::min<size_t>(packed, rowBytes));
                const DrawObject bitmap = NewBitmap(w, h, 1, 1, rows.data());
                brush = NewPatternBrush(bitmap);
                DeleteDrawingObject(bitmap);
            }
            // Device bitmaps of other depths cannot be read here; the slot
            // still gets a brush so that later records keep their slots.
            PutInSlot(handles, count, brush ? brush : NewBrushFromRecord({kBrushHollow, 0, 0}));
            break;
        }
        case kMetaSelectObject:
        case kMetaSelectClipRegion:
        case kMetaSelectPalette: {
            const uint16_t i = p.U(0);
            if (!p.ok || i >= count || !handles[i]) return false;
            if (r.function == kMetaSelectPalette) SelectContextPalette(dc, handles[i], false);
            else if (r.function == kMetaSelectClipRegion) SelectClipRegion(dc, handles[i]);
            else SelectDrawingObject(dc, handles[i]);
            break;
        }
        case kMetaDeleteObject: {
            const uint16_t i = p.U(0);
            if (!p.ok || i >= count) return false;
            DeleteDrawingObject(handles[i]);
            handles[i] = 0;
            break;
        }
        case kMetaFillRegion:
        case kMetaFrameRegion: {
            const uint16_t rg = p.U(r.function == kMetaFillRegion ? 1 : 4), br = p.U(r.function == kMetaFillRegion ? 0 : 3);
            if (!p.ok || rg >= count || br >= count) return false;
            if (r.function == kMetaFillRegion) FillRegionWithBrush(dc, handles[rg], handles[br]);
            else FrameRegionWithBrush(dc, handles[rg], handles[br], p.S(1), p.S(0));
            break;
        }
        case kMetaInvertRegion:
        case kMetaPaintRegion: {
            const uint16_t rg = p.U(0);
            if (!p.ok || rg >= count) return false;
            if (r.function == kMetaInvertRegion) InvertRegionPixels(dc, handles[rg]);
            else PaintRegionWithBrush(dc, handles[rg]);
            break;
        }
        case kMetaRealizePalette: RealizeContextPalette(dc); break;
        default: done = false;  // escapes, device-dependent transfers, flood fills
    }
    return done && p.ok;
}

bool PlayMetafile(DeviceContext dc, const uint8_t* data, size_t size,
                  const std::function<bool(DeviceContext, DrawObject*, uint32_t, const MetafileRecord&)>& hook) {
    MetafileHeader h;
    if (!FindContext(dc) || !ReadMetafileHeader(data, size, &h)) return false;
    std::vector<DrawObject> handles(std::max<uint16_t>(h.objects, 1), 0);
    ForEachMetafileRecord(data, size, [&](const MetafileRecord& r) {
        if (!hook || !hook(dc, handles.data(), uint32_t(handles.size()), r))
            PlayMetafileRecord(dc, handles.data(), uint32_t(handles.size()), r);
        return true;
    });
    for (DrawObject o : handles)
        if (o) DeleteDrawingObject(o);
    return true;
}

}  // namespace sys

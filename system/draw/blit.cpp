// Block transfers: plain, stretched, masked and from device-independent
// pixels. The source is converted to the destination's format first (a
// plain one-bit source paints the destination's text colour for 0 and its
// background colour for 1; a colour source copied to one bit gives 1 where
// it has the source context's background colour), then combined with the
// destination and the destination's brush by the three-operand operation.
#include <bit>
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "system/draw/draw_internal.h"

namespace sys::draw {
namespace {

struct SourceConverter {
    const Bitmap* src = nullptr;
    bool identity = false;
    bool toMono = false;      // colour source onto a one-bit destination
    ColorRef monoKey = 0;     // the source colour that becomes 1
    bool fromMono = false;    // plain one-bit source onto colour
    uint32_t monoValues[2] = {0, 0};
    std::vector<uint32_t> table;  // indexed sources
    const Bitmap* dst = nullptr;

    uint32_t operator()(uint32_t v) const {
        if (identity) return v;
        if (fromMono) return monoValues[v & 1];
        if (!table.empty()) return table[v & 0xFF];
        if (toMono) return src->ValueToColor(v) == monoKey ? 1u : 0u;
        return dst->ColorToValue(src->ValueToColor(v));
    }
};

SourceConverter MakeConverter(Context& dc, const Bitmap& dst, const Bitmap& src, Context* sc) {
    SourceConverter conv;
    conv.src = &src;
    conv.dst = &dst;
    if (src.bpp == dst.bpp && src.monoPlain == dst.monoPlain && src.colors == dst.colors &&
        std::memcmp(src.masks, dst.masks, sizeof src.masks) == 0) {
        conv.identity = true;
        return conv;
    }
    if (src.monoPlain && !dst.monoPlain) {
        conv.fromMono = true;
        conv.monoValues[0] = ColorValueFor(dc, dst, dc.state.textColor);
        conv.monoValues[1] = ColorValueFor(dc, dst, dc.state.backColor);
        return conv;
    }
    if (dst.monoPlain && sc) {
        conv.toMono = true;
        conv.monoKey = sc->state.backColor & 0xFFFFFF;
        if ((sc->state.backColor >> 24) == 1) {
            Bitmap* st = Target(*sc);
            if (st) conv.monoKey = st->ValueToColor(ColorValueFor(*sc, *st, sc->state.backColor));
        }
    }
    if (src.bpp <= 8) {
        conv.table.resize(256);
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t v = i & src.ValueMask();
            if (conv.toMono) conv.table[i] = src.ValueToColor(v) == conv.monoKey ? 1u : 0u;
            else conv.table[i] = dst.ColorToValue(src.ValueToColor(v));
        }
    }
    return conv;
}

struct BlitRequest {
    DrawRect dst;        // target pixels, normalised
    bool flipX = false;  // mirrored copies
    bool flipY = false;
    const Bitmap* src = nullptr;
    Context* srcContext = nullptr;
    DrawRect srcRect;  // source pixels, normalised
    uint32_t rop = kRopSourceCopy;
    const Bitmap* mask = nullptr;
    DrawPoint maskOrigin;  // mask pixel of the destination's top-left
    int stretchMode = kStretchAndScans;
};

// Copies count 32-bit pixels (blue, green, red, alpha) with alpha replaced.
void CopyPixelsWithAlpha(uint8_t* to, const uint8_t* from, size_t count, uint8_t alpha) {
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        // Sixteen pixels a step in vector registers: a kept image copied in
        // (a ruler strip) is a few thousand short rows of this.
        const __m128i keep = _mm_set1_epi32(0x00FFFFFF);
        const __m128i high = _mm_set1_epi32(int32_t(uint32_t(alpha) << 24));
        size_t i = 0;
        for (; i + 16 <= count; i += 16) {
            const uint8_t* f = from + 4 * i;
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 16));
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 32));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 48));
            uint8_t* o = to + 4 * i;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_or_si128(_mm_and_si128(a, keep), high));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm_or_si128(_mm_and_si128(b, keep), high));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 32), _mm_or_si128(_mm_and_si128(c, keep), high));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 48), _mm_or_si128(_mm_and_si128(d, keep), high));
        }
        for (; i + 4 <= count; i += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 4 * i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4 * i), _mm_or_si128(_mm_and_si128(a, keep), high));
        }
        for (; i < count; ++i) {
            uint32_t v;
            std::memcpy(&v, from + 4 * i, 4);
            v = (v & 0x00FFFFFFu) | (uint32_t(alpha) << 24);
            std::memcpy(to + 4 * i, &v, 4);
        }
        return;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // Two pixels a word, eight at a time through a block of our own,
        // which the compiler may keep in vector registers (the rows
        // themselves might overlap for all it knows).
        const uint64_t high = (uint64_t(alpha) << 56) | (uint64_t(alpha) << 24);
        size_t i = 0;
        for (; i + 8 <= count; i += 8) {
            uint64_t v[4];
            std::memcpy(v, from + 4 * i, sizeof v);
            for (uint64_t& w : v) w = (w & 0x00FFFFFF00FFFFFFull) | high;
            std::memcpy(to + 4 * i, v, sizeof v);
        }
        for (; i + 2 <= count; i += 2) {
            uint64_t v;
            std::memcpy(&v, from + 4 * i, 8);
            v = (v & 0x00FFFFFF00FFFFFFull) | high;
            std::memcpy(to + 4 * i, &v, 8);
        }
        if (i < count) {
            uint32_t v;
            std::memcpy(&v, from + 4 * i, 4);
            v = (v & 0x00FFFFFFu) | uint32_t(high);
            std::memcpy(to + 4 * i, &v, 4);
        }
    } else {
        std::memcpy(to, from, count * 4);
        for (size_t i = 0; i < count; ++i) to[4 * i + 3] = alpha;
    }
}

// A plain copy: unscaled, unmirrored, without mask or conversion, whole
// bytes a pixel. Within one bitmap it moves the pixels in place.
bool IsPlainCopy(const BlitRequest& q, const Bitmap& t) {
    return RopIndex(q.rop) == 0xCC && !q.mask && !q.flipX && !q.flipY && t.bpp >= 8 &&
           q.srcRect.Width() == q.dst.Width() && q.srcRect.Height() == q.dst.Height();
}

// A plain copy within one bitmap, row by row in the order that reads every
// source row before it is written over (from the far side of the move), and
// within a row by memmove; the spans of a row go the same way for a move
// along it. Each pixel gets what its source held before the copy.
void MoveWithinBitmap(Bitmap& t, const BlitRequest& q, const RegionData& area) {
    const int32_t dy = q.dst.top - q.srcRect.top, dx = q.dst.left - q.srcRect.left;
    const size_t bytes = size_t(t.bpp / 8);
    auto row = [&](int32_t y, const RegionBand& band) {
        const int32_t sy = y - dy;
        if (sy < 0 || sy >= t.height) return;
        const size_t spans = band.xs.size() / 2;
        for (size_t n = 0; n < spans; ++n) {
            const size_t k = 2 * (dx > 0 ? spans - 1 - n : n);
            int32_t a = band.xs[k], b = band.xs[k + 1];
            a = std::max(a, dx);
            b = std::min(b, t.width + dx);
            if (b <= a) continue;
            std::memmove(t.Row(y) + size_t(a) * bytes, t.Row(sy) + size_t(a - dx) * bytes, size_t(b - a) * bytes);
        }
    };
    const size_t count = area.bands.size();
    for (size_t n = 0; n < count; ++n) {
        const RegionBand band = area.bands[dy > 0 ? count - 1 - n : n];
        if (dy > 0)
            for (int32_t y = band.bottom - 1; y >= band.top; --y) row(y, band);
        else
            for (int32_t y = band.top; y < band.bottom; ++y) row(y, band);
    }
}

void Blit(Context& c, const BlitRequest& q) {
    Bitmap* t = Target(c);
    if (!t || q.dst.IsEmpty()) return;
    const uint8_t fore = RopIndex(q.rop);
    const uint8_t back = q.mask ? uint8_t(q.rop >> 24) : fore;
    const bool needSource = RopUsesSource(fore) || RopUsesSource(back);
    if (needSource && (!q.src || q.srcRect.IsEmpty())) return;
    const bool needPattern = RopUsesPattern(fore) || RopUsesPattern(back);
    BrushPaint brush;
    if (needPattern) brush = RealiseBrush(c, c.state.brush, *t);
    SourceConverter conv;
    if (needSource) conv = MakeConverter(c, *t, *q.src, q.srcContext);
    const int32_t dw = q.dst.Width(), dh = q.dst.Height();
    const int32_t sw = needSource ? q.srcRect.Width() : dw, sh = needSource ? q.srcRect.Height() : dh;
    const bool scaled = needSource && (sw != dw || sh != dh);
    const uint32_t mask = t->ValueMask();
    const bool reduceCombine = scaled && (q.stretchMode == kStretchAndScans || q.stretchMode == kStretchOrScans);
    const bool andScans = q.stretchMode == kStretchAndScans;

    const RegionData& clip = EffectiveClip(c);
    const RegionData area = RegionData::Combine(RegionData::FromRect(q.dst), clip, kCombineAnd);
    if (q.src == t) {
        // Only a plain copy comes here with its own bitmap as the source.
        MoveWithinBitmap(*t, q, area);
        return;
    }
    const bool fastCopy = needSource && !scaled && conv.identity && fore == 0xCC && !q.mask && t->bpp >= 8 &&
                          q.src != t && !q.flipX && !q.flipY;

    if (fastCopy) {
        // A plain copy of rows, span by span down each band: a span's ends
        // in both bitmaps are the same on every row, and the rows are
        // stepped to (the source is not the target, so no order of the
        // rows changes what they copy).
        const int bytes = t->bpp / 8;
        const bool alpha = t->bpp == 32 && t->alpha != q.src->alpha;
        const ptrdiff_t toStep = t->bottomUp ? -ptrdiff_t(t->stride) : ptrdiff_t(t->stride);
        const ptrdiff_t fromStep = q.src->bottomUp ? -ptrdiff_t(q.src->stride) : ptrdiff_t(q.src->stride);
        for (const auto& band : area.bands) {
            // The rows whose source row lies in the source bitmap.
            const int32_t y0 = std::max(band.top, q.dst.top - q.srcRect.top);
            const int32_t y1 = std::min(band.bottom, q.dst.top - q.srcRect.top + q.src->height);
            if (y0 >= y1) continue;
            for (size_t k = 0; k + 1 < band.xs.size(); k += 2) {
                const int32_t x0 = band.xs[k], x1 = band.xs[k + 1];
                const int32_t sxa = q.srcRect.left + (x0 - q.dst.left);
                int32_t a = x0, b = x1;
                if (sxa < 0) a += -sxa;
                if (q.srcRect.left + (b - q.dst.left) > q.src->width) b = q.dst.left + q.src->width - q.srcRect.left;
                if (b <= a) continue;
                const size_t n = size_t(b - a);
                uint8_t* to = t->Row(y0) + size_t(a) * size_t(bytes);
                const uint8_t* from =
                    q.src->Row(q.srcRect.top + (y0 - q.dst.top)) + size_t(q.srcRect.left + (a - q.dst.left)) * size_t(bytes);
                for (int32_t y = y0; y < y1; ++y, to += toStep, from += fromStep) {
                    // The copy takes the target's alpha: pixel by pixel in one pass.
                    if (alpha) CopyPixelsWithAlpha(to, from, n, t->alpha);
                    else std::memcpy(to, from, n * size_t(bytes));
                }
            }
        }
        return;
    }
    // Source column of each destination column (the first of its group).
    std::vector<int32_t> colStart(size_t(dw) + 1);
    for (int32_t i = 0; i <= dw; ++i) colStart[size_t(i)] = int32_t(int64_t(i) * sw / dw);
    for (const auto& band : area.bands) {
        for (int32_t y = band.top; y < band.bottom; ++y) {
            const int32_t j = y - q.dst.top;
            const int32_t jj = q.flipY ? dh - 1 - j : j;
            // Unscaled, source row jj goes to row jj: no division for each row.
            const int32_t sy0 = !needSource ? 0 : scaled ? q.srcRect.top + int32_t(int64_t(jj) * sh / dh) : q.srcRect.top + jj;
            const int32_t sy1 = !needSource ? 0 : scaled ? q.srcRect.top + int32_t(int64_t(jj + 1) * sh / dh) : sy0 + 1;
            const bool rowInside = !needSource || (sy0 >= 0 && sy0 < q.src->height);
            if (!rowInside) continue;
            for (size_t k = 0; k + 1 < band.xs.size(); k += 2) {
                const int32_t x0 = band.xs[k], x1 = band.xs[k + 1];
                for (int32_t x = x0; x < x1; ++x) {
                    const int32_t i = x - q.dst.left;
                    uint8_t rop = fore;
                    if (q.mask) {
                        const int32_t mx = q.maskOrigin.x + i, my = q.maskOrigin.y + j;
                        const bool bit = mx >= 0 && my >= 0 && mx < q.mask->width && my < q.mask->height &&
                                         q.mask->Get(mx, my) != 0;
                        rop = bit ? fore : back;
                    }
                    if (brush.TransparentAt(x, y) && RopUsesPattern(rop)) continue;
                    uint32_t s = 0;
                    if (needSource) {
                        const int32_t ii = q.flipX ? dw - 1 - i : i;
                        const int32_t sx0 = q.srcRect.left + colStart[size_t(ii)];
                        if (sx0 < 0 || sx0 >= q.src->width) continue;
                        s = q.src->Get(sx0, sy0);
                        if (reduceCombine) {
                            const int32_t sx1 = std::min(q.srcRect.left + colStart[size_t(ii) + 1], q.src->width);
                            const int32_t syEnd = std::min(sy1, q.src->height);
                            for (int32_t yy = sy0; yy < std::max(syEnd, sy0 + 1); ++yy)
                                for (int32_t xx = sx0; xx < std::max(sx1, sx0 + 1); ++xx) {
                                    const uint32_t v = q.src->Get(xx, yy);
                                    // Monochrome sources combine their colours (black = 0).
                                    s = andScans ? (s & v) : (s | v);
                                }
                        }
                        s = conv(s);
                    }
                    const uint32_t p = (brush.null || !needPattern) ? 0 : brush.At(x, y);
                    t->Set(x, y, ApplyRop3(rop, p, s, t->Get(x, y)) & mask);
                }
            }
        }
    }
}

DrawRect Normalise(DrawRect r, bool& flipX, bool& flipY) {
    if (r.right < r.left) {
        std::swap(r.left, r.right);
        flipX = !flipX;
    }
    if (r.bottom < r.top) {
        std::swap(r.top, r.bottom);
        flipY = !flipY;
    }
    return r;
}

// Destination rectangle of a logical (x, y, width, height), in target pixels.
DrawRect DestRect(Context& c, int32_t x, int32_t y, int32_t w, int32_t h) {
    const DrawPoint a = ToDevice(c, {x, y}), b = ToDevice(c, {x + w, y + h});
    const DrawPoint o = TargetOffset(c);
    return {a.x + o.x, a.y + o.y, b.x + o.x, b.y + o.y};
}

// Source rectangle of a logical (x, y, width, height) of a source context.
DrawRect SourceRect(Context& s, int32_t x, int32_t y, int32_t w, int32_t h) {
    const DrawPoint a = ToDevice(s, {x, y}), b = ToDevice(s, {x + w, y + h});
    const DrawPoint o = TargetOffset(s);
    return {a.x + o.x, a.y + o.y, b.x + o.x, b.y + o.y};
}

std::vector<uint16_t> RopWords(uint32_t rop) { return {uint16_t(rop), uint16_t(rop >> 16)}; }

void Append(std::vector<uint16_t>& p, std::initializer_list<int32_t> values) {
    for (int32_t v : values) p.push_back(uint16_t(v));
}

// A transfer on a recording context: the source pixels go into the record
// as a device-independent bitmap; a transfer without a source is a pattern fill.
bool RecordTransfer(Context& c, DrawRect d, DeviceContext source, DrawRect srcLogical, bool stretch, uint32_t rop) {
    if (!RopUsesSource(RopIndex(rop))) {
        std::vector<uint16_t> p = RopWords(rop);
        Append(p, {d.bottom, d.right, d.top, d.left});
        return MetaRecordWithDib(c, 0x061D, p, {});
    }
    Context* s = FindContext(source);
    Bitmap* sb = s ? Target(*s) : nullptr;
    if (!sb) return false;
    bool fx = false, fy = false;
    const int32_t sw = stretch ? srcLogical.right : d.right, sh = stretch ? srcLogical.bottom : d.bottom;
    const DrawRect sr = Normalise(SourceRect(*s, srcLogical.left, srcLogical.top, sw, sh), fx, fy);
    // Only the part of the source inside its bitmap goes into the record,
    // with the destination cut in proportion: pixels whose source lies
    // outside leave the destination as it is.
    const DrawRect in{std::max(sr.left, 0), std::max(sr.top, 0), std::min(sr.right, sb->width),
                      std::min(sr.bottom, sb->height)};
    if (in.IsEmpty()) return true;
    // The destination runs from `at` over `len` (negative: mirrored) while
    // the source runs over [s0, s1), backwards when `flip`.
    auto cut = [](int32_t at, int32_t len, int32_t s0, int32_t s1, int32_t t0, int32_t t1, bool flip, int32_t& outAt,
                  int32_t& outLen) {
        const double scale = double(len) / (s1 - s0);
        const int32_t lead = flip ? s1 - t1 : t0 - s0;
        outAt = at + int32_t(std::lround(lead * scale));
        outLen = at + int32_t(std::lround((lead + (t1 - t0)) * scale)) - outAt;
    };
    int32_t dx, dy, dw, dh;
    cut(d.left, d.right, sr.left, sr.right, in.left, in.right, fx, dx, dw);
    cut(d.top, d.bottom, sr.top, sr.bottom, in.top, in.bottom, fy, dy, dh);
    // A plain one-bit source paints the text and background colours in
    // force now; they go into the bitmap's colour table.
    RgbQuad mono[2];
    ContextColorTable(c, mono);
    const auto dib = PackBitmapAsDib(*sb, in, sb->monoPlain ? mono : nullptr);
    std::vector<uint16_t> p = RopWords(rop);
    if (!fx && !fy && in.Width() == dw && in.Height() == dh) {
        Append(p, {0, 0, dh, dw, dy, dx});
        return MetaRecordWithDib(c, 0x0940, p, dib);
    }
    // Mirrored sources run from their far edge back.
    Append(p, {fy ? -in.Height() : in.Height(), fx ? -in.Width() : in.Width(), fy ? in.Height() : 0,
               fx ? in.Width() : 0, dh, dw, dy, dx});
    return MetaRecordWithDib(c, 0x0B41, p, dib);
}

bool Transfer(DeviceContext dest, DrawRect d, DeviceContext source, DrawRect srcLogical, bool stretch,
              uint32_t rop, DrawObject maskBitmap, DrawPoint maskOrigin) {
    Context* c = FindContext(dest);
    if (!c) return false;
    if (c->recorder) {
        if (maskBitmap) return false;  // metafiles hold no masked transfers
        return RecordTransfer(*c, d, source, srcLogical, stretch, rop);
    }
    BlitRequest q;
    q.rop = rop;
    q.stretchMode = c->state.stretchMode;
    q.dst = Normalise(DestRect(*c, d.left, d.top, d.right, d.bottom), q.flipX, q.flipY);
    const uint8_t fore = RopIndex(rop);
    const bool needSource = RopUsesSource(fore) || (maskBitmap && RopUsesSource(uint8_t(rop >> 24)));
    std::unique_ptr<Bitmap> copy;
    if (needSource) {
        Context* s = FindContext(source);
        if (!s) return false;
        Bitmap* sb = Target(*s);
        if (!sb) return false;
        q.srcContext = s;
        const int32_t sw = stretch ? srcLogical.right : d.right;
        const int32_t sh = stretch ? srcLogical.bottom : d.bottom;
        q.srcRect = Normalise(SourceRect(*s, srcLogical.left, srcLogical.top, sw, sh), q.flipX, q.flipY);
        if (sb == Target(*c) && (maskBitmap || !IsPlainCopy(q, *sb))) {
            // Copying within one bitmap other than plainly: read from a snapshot.
            copy = std::make_unique<Bitmap>(*sb);
            copy->storage.assign(sb->bits, sb->bits + size_t(sb->stride) * size_t(sb->height));
            copy->bits = copy->storage.data();
            q.src = copy.get();
        } else {
            q.src = sb;
        }
    }
    if (maskBitmap) {
        q.mask = FindBitmap(maskBitmap);
        if (!q.mask || q.mask->bpp != 1) return false;
        q.maskOrigin = maskOrigin;
    }
    Blit(*c, q);
    return true;
}

}  // namespace
}  // namespace sys::draw

namespace sys {
using namespace draw;

bool TransferBlock(DeviceContext dest, int32_t x, int32_t y, int32_t width, int32_t height, DeviceContext source,
                   int32_t sx, int32_t sy, uint32_t rop) {
    return Transfer(dest, {x, y, width, height}, source, {sx, sy, width, height}, false, rop, 0, {});
}

bool StretchBlock(DeviceContext dest, int32_t x, int32_t y, int32_t width, int32_t height, DeviceContext source,
                  int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t rop) {
    return Transfer(dest, {x, y, width, height}, source, {sx, sy, sw, sh}, true, rop, 0, {});
}

bool MaskedTransfer(DeviceContext dest, int32_t x, int32_t y, int32_t width, int32_t height, DeviceContext source,
                    int32_t sx, int32_t sy, DrawObject mask, int32_t mx, int32_t my, uint32_t rops) {
    if (!mask) return TransferBlock(dest, x, y, width, height, source, sx, sy, rops & 0x00FFFFFF);
    return Transfer(dest, {x, y, width, height}, source, {sx, sy, width, height}, false, rops, mask, {mx, my});
}

int StretchDibPixels(DeviceContext dc, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx, int32_t sy,
                     int32_t sw, int32_t sh, const uint8_t* bits, size_t bitsSize, const DibDescription& dib,
                     uint32_t colorUse, uint32_t rop) {
    Context* c = FindContext(dc);
    if (!c) return 0;
    const uint8_t index = RopIndex(rop);
    if (c->recorder) {
        if (!RopUsesSource(index)) return RecordTransfer(*c, {x, y, width, height}, 0, {}, false, rop) ? std::abs(height) : 0;
        std::vector<uint16_t> p = RopWords(rop);
        Append(p, {int32_t(colorUse), sh, sw, sy, sx, height, width, y, x});
        return MetaRecordWithDib(*c, 0x0F43, p, PackDib(dib, bits, bitsSize)) ? std::abs(height) : 0;
    }
    std::unique_ptr<Bitmap> src;
    if (RopUsesSource(index)) {
        src = BitmapFromDib(dib, bits, bitsSize, c, colorUse);
        if (!src) return 0;
    }
    BlitRequest q;
    q.rop = rop;
    q.stretchMode = c->state.stretchMode;
    q.dst = Normalise(DestRect(*c, x, y, width, height), q.flipX, q.flipY);
    if (src) {
        // Source rows of a bottom-up bitmap count from its bottom row.
        DrawRect s{sx, sy, sx + sw, sy + sh};
        bool fx = false, fy = false;
        s = Normalise(s, fx, fy);
        if (src->bottomUp) {
            const int32_t top = src->height - s.bottom;
            s = {s.left, top, s.right, top + (s.bottom - s.top)};
        }
        q.flipX = q.flipX != fx;
        q.flipY = q.flipY != fy;
        q.srcRect = s;
        q.src = src.get();
    }
    Blit(*c, q);
    return std::abs(height);
}

int SetDibPixelsToDevice(DeviceContext dc, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx,
                         int32_t sy, uint32_t startScan, uint32_t scans, const uint8_t* bits, size_t bitsSize,
                         const DibDescription& dib, uint32_t colorUse) {
    Context* c = FindContext(dc);
    if (!c || width <= 0 || height <= 0) return 0;
    if (c->recorder) {
        std::vector<uint16_t> p;
        Append(p, {int32_t(colorUse), int32_t(scans), int32_t(startScan), sy, sx, height, width, y, x});
        return MetaRecordWithDib(*c, 0x0D33, p, PackDib(dib, bits, bitsSize)) ? int(scans) : 0;
    }
    auto full = BitmapFromDib(dib, bits, bitsSize, c, colorUse);
    if (!full) return 0;
    Bitmap* t = Target(*c);
    if (!t) return int(scans);
    const bool compressed = dib.header.compression == kCompressionRle4 || dib.header.compression == kCompressionRle8;
    const DrawRect d = DestRect(*c, x, y, width, height);
    const RegionData area = RegionData::Combine(RegionData::FromRect(d), EffectiveClip(*c), kCombineAnd);
    const SourceConverter conv = MakeConverter(*c, *t, *full, nullptr);
    const uint32_t mask = t->ValueMask();
    for (const auto& band : area.bands)
        for (int32_t yy = band.top; yy < band.bottom; ++yy) {
            const int32_t dy = yy - d.top;
            // Scan line (counted from the first stored row) and its row in `full`.
            int32_t scanFromStart;
            if (full->bottomUp) scanFromStart = sy + (height - 1 - dy);
            else scanFromStart = sy + dy;
            const int32_t stored = compressed ? scanFromStart : scanFromStart - int32_t(startScan);
            if (!compressed && (scanFromStart < int32_t(startScan) || scanFromStart >= int32_t(startScan + scans)))
                continue;
            if (stored < 0 || stored >= full->height) continue;
            const int32_t row = full->bottomUp ? full->height - 1 - stored : stored;
            for (size_t k = 0; k + 1 < band.xs.size(); k += 2)
                for (int32_t xx = band.xs[k]; xx < band.xs[k + 1]; ++xx) {
                    const int32_t sxx = sx + (xx - d.left);
                    if (sxx < 0 || sxx >= full->width) continue;
                    t->Set(xx, yy, conv(full->Get(sxx, row)) & mask);
                }
        }
    return int(scans);
}

bool ScrollContextRect(DeviceContext dc, int32_t dx, int32_t dy, const DrawRect& scroll, const DrawRect* clipRect,
                       DrawObject updateRegion, DrawRect* update) {
    Context* c = FindContext(dc);
    if (!c) return false;
    const DrawRect area = clipRect ? *clipRect : scroll;
    // Copy the scrolled pixels (inside the clip rectangle) to their new place.
    const DrawRect s = scroll;
    DrawRect moved{s.left + dx, s.top + dy, s.right + dx, s.bottom + dy};
    DrawRect dst{std::max(moved.left, area.left), std::max(moved.top, area.top), std::min(moved.right, area.right),
                 std::min(moved.bottom, area.bottom)};
    if (!dst.IsEmpty()) {
        const int32_t saved = SaveContext(dc);
        IntersectClipRect(dc, dst.left, dst.top, dst.right, dst.bottom);
        TransferBlock(dc, moved.left, moved.top, s.Width(), s.Height(), dc, s.left, s.top, kRopSourceCopy);
        RestoreContext(dc, saved);
    }
    // The uncovered area is given in device coordinates, as clip regions are.
    auto device = [c](const DrawRect& r) {
        const DrawPoint a = ToDevice(*c, {r.left, r.top}), z = ToDevice(*c, {r.right, r.bottom});
        return DrawRect{std::min(a.x, z.x), std::min(a.y, z.y), std::max(a.x, z.x), std::max(a.y, z.y)};
    };
    RegionData uncovered = RegionData::Combine(RegionData::FromRect(device(area)),
                                               RegionData::FromRect(dst.IsEmpty() ? DrawRect{} : device(dst)),
                                               kCombineDiff);
    if (RegionData* u = FindRegion(updateRegion)) *u = uncovered;
    if (update) *update = uncovered.Bounds();
    return true;
}

}  // namespace sys

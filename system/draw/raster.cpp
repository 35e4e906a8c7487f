// The rasteriser's painters: raster operations on stored pixel values,
// brushes realised for a target, and clipped span painting.
#include <cstring>

#include "system/draw/draw_internal.h"

namespace sys::draw {

uint32_t ApplyRop3(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
    switch (rop) {
        case 0x00: return 0;
        case 0xFF: return 0xFFFFFFFF;
        case 0xCC: return s;
        case 0xF0: return p;
        case 0xAA: return d;
        case 0x55: return ~d;
        case 0x33: return ~s;
        case 0x88: return s & d;
        case 0xEE: return s | d;
        case 0x66: return s ^ d;
        case 0x5A: return p ^ d;
        case 0xBB: return ~s | d;
        case 0x22: return ~s & d;
        case 0xB8: return (p & ~s) | (d & s);  // the brush where the source is 0, the destination where it is 1
        case 0xE2: return (p & s) | (d & ~s);
        case 0xC0: return p & s;
        case 0x44: return s & ~d;
        case 0x11: return ~(s | d);
        case 0x99: return ~(s ^ d);
        default: break;
    }
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(rop & (1 << i))) continue;
        r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
    }
    return r;
}

uint32_t ColorValueFor(Context& c, const Bitmap& target, ColorRef color) {
    const uint32_t kind = color >> 24;
    if (kind == 1) {
        Palette* pal = FindPalette(c.state.palette);
        const uint32_t index = color & 0xFFFF;
        if (pal && index < pal->entries.size()) {
            const auto& e = pal->entries[index];
            color = MakeColorRef(e.red, e.green, e.blue);
        } else {
            color = 0;
        }
    }
    return target.ColorToValue(color & 0xFFFFFF);
}

namespace {

// Hatch rows top to bottom, bit 7 the leftmost pixel.
constexpr uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

}  // namespace

BrushPaint RealiseBrush(Context& c, DrawObject handle, const Bitmap& target) {
    BrushPaint paint;
    Brush* b = FindBrush(handle);
    if (!b || b->record.style == kBrushHollow) return paint;
    paint.null = false;
    const DrawPoint o = TargetOffset(c);
    paint.origin = {c.state.brushOrg.x + o.x, c.state.brushOrg.y + o.y};
    switch (b->record.style) {
        case kBrushSolid:
            paint.value = ColorValueFor(c, target, b->record.color);
            return paint;
        case kBrushHatched: {
            paint.solid = false;
            paint.w = paint.h = 8;
            paint.values.resize(64);
            const uint32_t on = ColorValueFor(c, target, b->record.color);
            const uint32_t off = ColorValueFor(c, target, c.state.backColor);
            const bool transparent = c.state.backMode == kBackgroundTransparent;
            if (transparent) paint.transparent.resize(64);
            const uint8_t* rows = kHatches[b->record.hatch % 6];
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    const bool set = (rows[y] >> (7 - x)) & 1;
                    paint.values[size_t(y * 8 + x)] = set ? on : off;
                    if (transparent && !set) paint.transparent[size_t(y * 8 + x)] = 1;
                }
            return paint;
        }
        default: break;
    }
    const Bitmap* pat = b->pattern.get();
    if (!pat || pat->width <= 0 || pat->height <= 0) {
        paint.null = true;
        return paint;
    }
    paint.solid = false;
    paint.w = pat->width;
    paint.h = pat->height;
    paint.values.resize(size_t(paint.w) * size_t(paint.h));
    if (pat->monoPlain) {
        // A plain one-bit pattern paints in the context's colours.
        const uint32_t zero = ColorValueFor(c, target, c.state.textColor);
        const uint32_t one = ColorValueFor(c, target, c.state.backColor);
        for (int32_t y = 0; y < pat->height; ++y)
            for (int32_t x = 0; x < pat->width; ++x)
                paint.values[size_t(y) * size_t(paint.w) + size_t(x)] = pat->Get(x, y) ? one : zero;
    } else {
        const bool same = pat->bpp == target.bpp && pat->colors == target.colors &&
                          std::memcmp(pat->masks, target.masks, sizeof pat->masks) == 0;
        for (int32_t y = 0; y < pat->height; ++y)
            for (int32_t x = 0; x < pat->width; ++x) {
                const uint32_t v = pat->Get(x, y);
                paint.values[size_t(y) * size_t(paint.w) + size_t(x)] =
                    same ? v : target.ColorToValue(pat->ValueToColor(v));
            }
    }
    return paint;
}

namespace {

template <typename F>
void ForEachClippedSpan(Context& c, const RegionData& spans, F&& f) {
    if (spans.IsEmpty()) return;
    const RegionData& clip = EffectiveClip(c);
    if (clip.IsEmpty()) return;
    auto run = [&](const RegionData& r) {
        for (const auto& band : r.bands)
            for (int32_t y = band.top; y < band.bottom; ++y)
                for (size_t i = 0; i + 1 < band.xs.size(); i += 2) f(y, band.xs[i], band.xs[i + 1]);
    };
    if (clip.bands.size() == 1 && clip.bands[0].xs.size() == 2) {
        const DrawRect cb = clip.Bounds(), sb = spans.Bounds();
        if (sb.left >= cb.left && sb.right <= cb.right && sb.top >= cb.top && sb.bottom <= cb.bottom) {
            run(spans);
            return;
        }
    }
    run(RegionData::Combine(spans, clip, kCombineAnd));
}

}  // namespace

void PaintSpansWithRop2(Context& c, const RegionData& spans, uint32_t pen, int rop2) {
    Bitmap* t = Target(c);
    if (!t || rop2 == kRop2Nop) return;
    const uint32_t mask = t->ValueMask();
    if (t->bpp == 32 && rop2 == kRop2CopyPen) {
        const uint32_t w = (pen & 0xFFFFFF) | (uint32_t(t->alpha) << 24);
        ForEachClippedSpan(c, spans, [&](int32_t y, int32_t x0, int32_t x1) {
            auto* row = reinterpret_cast<uint32_t*>(t->Row(y));
            for (int32_t x = x0; x < x1; ++x) row[x] = w;
        });
        return;
    }
    ForEachClippedSpan(c, spans, [&](int32_t y, int32_t x0, int32_t x1) {
        for (int32_t x = x0; x < x1; ++x) t->Set(x, y, ApplyRop2(rop2, pen, t->Get(x, y)) & mask);
    });
}

void PaintSpansWithBrush(Context& c, const RegionData& spans, const BrushPaint& brush, int rop2) {
    Bitmap* t = Target(c);
    if (!t || brush.null || rop2 == kRop2Nop) return;
    if (brush.solid) {
        PaintSpansWithRop2(c, spans, brush.value, rop2);
        return;
    }
    const uint32_t mask = t->ValueMask();
    ForEachClippedSpan(c, spans, [&](int32_t y, int32_t x0, int32_t x1) {
        for (int32_t x = x0; x < x1; ++x) {
            if (brush.TransparentAt(x, y)) continue;
            t->Set(x, y, ApplyRop2(rop2, brush.At(x, y), t->Get(x, y)) & mask);
        }
    });
}

void PaintSpansWithRop3(Context& c, const RegionData& spans, const BrushPaint& brush, uint8_t rop) {
    Bitmap* t = Target(c);
    if (!t || rop == 0xAA) return;
    const uint32_t mask = t->ValueMask();
    if (rop == 0xF0 && brush.solid && !brush.null) {
        PaintSpansWithRop2(c, spans, brush.value, kRop2CopyPen);
        return;
    }
    ForEachClippedSpan(c, spans, [&](int32_t y, int32_t x0, int32_t x1) {
        for (int32_t x = x0; x < x1; ++x) {
            if (brush.TransparentAt(x, y)) continue;
            const uint32_t p = brush.null ? 0 : brush.At(x, y);
            t->Set(x, y, ApplyRop3(rop, p, 0, t->Get(x, y)) & mask);
        }
    });
}

}  // namespace sys::draw

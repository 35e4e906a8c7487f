#include "text/glyph_cache.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "model/item_services.h"
#include "platform/graphics_port.h"
#include "system/draw/text.h"
#include "system/font/font.h"

GlyphDrawState GlyphDrawing;
std::int32_t BrushRopsToBitBlt = 1;
bool GraphicsDeviceFlag13 = false;
std::int32_t GlyphTemporaryBlits = 0;

namespace {

constexpr std::int32_t kEntryCount = 4;
constexpr std::int32_t kMaxCachedCellHeight = 180;
constexpr sys::ColorRef kShadowGrey = 0x808080;

GlyphCacheEntry* gEntries = nullptr;
std::int32_t gRenders = 0;

sys::DeviceContext PortContext() {
    GraphicsPort* port = CurrentPort();
    return port ? static_cast<sys::DeviceContext>(port->dc) : 0;
}

Fixed ViewScale() { return ItemViewScale(); }

// The whole pixel of a page coordinate in the view.
std::int32_t ViewPixel(Fixed c) { return MapFixedCoordToView(c); }

double PointsToPixels(Fixed points) { return points / 65536.0 * (ViewScale() / 65536.0); }

// One-bit image: rows padded to 32 bits, 1 paper, 0 ink (black is colour 0).
struct InkImage {
    std::int32_t width = 0, height = 0, rowBytes = 0;
    std::vector<std::uint8_t> bits;
    void Make(std::int32_t w, std::int32_t h) {
        width = std::max(w, 1);
        height = std::max(h, 1);
        rowBytes = (width + 31) / 32 * 4;
        bits.assign(static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(height), 0xFF);
    }
    bool Ink(std::int32_t x, std::int32_t y) const {
        return !(bits[static_cast<std::size_t>(y) * rowBytes + (x >> 3)] & (0x80 >> (x & 7)));
    }
    void SetInk(std::int32_t x, std::int32_t y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        bits[static_cast<std::size_t>(y) * rowBytes + (x >> 3)] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
    }
    // Puts a rendered glyph's ink with its top-left pixel at (x, y).
    void Put(const sys::FontFace::GlyphBitmap& g, std::int32_t x, std::int32_t y) {
        for (std::int32_t r = 0; r < g.height; ++r)
            for (std::int32_t c = 0; c < g.width; ++c)
                if (g.bits[static_cast<std::size_t>(r) * g.pitch + (c >> 3)] & (0x80 >> (c & 7))) SetInk(x + c, y + r);
    }
    // A bitmap of these bits (the system's rows are padded to 16 bits).
    sys::DrawObject ToBitmap() const {
        const std::int32_t row16 = (width + 15) / 16 * 2;
        std::vector<std::uint8_t> packed(static_cast<std::size_t>(row16) * height);
        for (std::int32_t y = 0; y < height; ++y)
            std::memcpy(&packed[static_cast<std::size_t>(y) * row16], &bits[static_cast<std::size_t>(y) * rowBytes],
                        static_cast<std::size_t>(row16));
        return sys::NewBitmap(width, height, 1, 1, packed.data());
    }
};

// The glyph matrix: the scale (h size, -v size) followed by the text
// transform's linear part, as the key holds it.
void GlyphMatrix(Fixed out[4]) {
    const GlyphDrawState& s = GlyphDrawing;
    const TransformRecord* t = &s.transform;
    const FixedPoint o = TransformPoint(0, 0, t);
    const FixedPoint x = TransformPoint(0, kFixedOne, t);
    const FixedPoint y = TransformPoint(kFixedOne, 0, t);
    const Fixed a = x.h - o.h, b = x.v - o.v, c = y.h - o.h, d = y.v - o.v;
    out[0] = FixedMultiply(s.hSize, a);
    out[1] = FixedMultiply(s.hSize, b);
    out[2] = FixedMultiply(-s.vSize, c);
    out[3] = FixedMultiply(-s.vSize, d);
}

// Renders one glyph under the text transform (FreeType's own transformed
// rendering) with its origin at (ox, oy) in the image.
bool RenderTransformed(std::uint8_t ch, InkImage& image, std::int32_t ox, std::int32_t oy) {
    const GlyphDrawState& s = GlyphDrawing;
    if (!s.face) return false;
    const TransformRecord* t = &s.transform;
    const FixedPoint o = TransformPoint(0, 0, t);
    const FixedPoint x = TransformPoint(0, kFixedOne, t);
    const FixedPoint y = TransformPoint(kFixedOne, 0, t);
    // Page axes are v down, the rasteriser's y up.
    const std::int32_t matrix[4] = {x.h - o.h, -(x.v - o.v), -(y.h - o.h), y.v - o.v};
    const double ppem = PointsToPixels(s.vSize);
    const double widthScale = s.vSize ? static_cast<double>(s.hSize) / s.vSize : 1.0;
    sys::FontFace::GlyphBitmap g;
    if (!s.face->Render(ch, ppem, widthScale, matrix, g)) return false;
    image.Put(g, ox + g.left, oy - g.top);
    return true;
}

// The effect parameters of the current format.
struct Effects {
    std::int32_t dx = 0, dy = 0;   // shadow offset
    std::int32_t tx = 0, ty = 0;   // outline thickness
    std::uint32_t rop = sys::kRopSourceAnd;
    bool shadow = false, outline = false;
};

Effects ComputeEffects(bool transformed) {
    const GlyphDrawState& s = GlyphDrawing;
    Effects e;
    e.shadow = (s.style & kGlyphShadow) != 0;
    e.outline = (s.style & kGlyphOutline) != 0;
    e.rop = GlyphRasterOperation(s.color);
    const double hp = PointsToPixels(s.hSize), vp = PointsToPixels(s.vSize);
    if (!transformed) {
        e.dx = std::max(1, static_cast<int>(std::lround(hp / 20)));
        e.dy = std::max(1, static_cast<int>(std::lround(vp / 20)));
        e.tx = std::max(1, static_cast<int>(std::lround(hp * 0x312 / 65536)));
        e.ty = std::max(1, static_cast<int>(std::lround(vp * 0x312 / 65536)));
        return e;
    }
    const TransformRecord* t = &s.transform;
    const FixedPoint o = TransformPoint(0, 0, t);
    const FixedPoint p = TransformPoint(s.vSize / 20, s.hSize / 20, t);
    const double scale = ViewScale() / 65536.0;
    const double vx = (p.h - o.h) / 65536.0 * scale, vy = (p.v - o.v) / 65536.0 * scale;
    e.dx = static_cast<int>(std::lround(vx));
    e.dy = static_cast<int>(std::lround(vy));
    if (e.dx == 0 && e.dy == 0) {
        e.dx = vx > 0 ? 1 : (vx < 0 ? -1 : 0);
        e.dy = vy > 0 ? 1 : (vy < 0 ? -1 : 0);
    }
    const FixedPoint q = TransformPoint(FixedMultiply(s.vSize, 0x312), FixedMultiply(s.hSize, 0x312), t);
    e.tx = std::max(1, static_cast<int>(std::lround(std::fabs((q.h - o.h) / 65536.0 * scale))));
    e.ty = std::max(1, static_cast<int>(std::lround(std::fabs((q.v - o.v) / 65536.0 * scale))));
    return e;
}

// Paints one-bit ink onto the port at (left, top) with a raster operation,
// the port's text colour black and background white for the transfer.
void PaintBitmap(sys::DrawObject bitmap, std::int32_t left, std::int32_t top, std::int32_t width,
                 std::int32_t height, std::uint32_t rop, sys::ColorRef brushColor) {
    const sys::DeviceContext dc = PortContext();
    if (!dc || !bitmap) return;
    const sys::DeviceContext memory = sys::NewMemoryContext(dc);
    if (!memory) return;
    const sys::DrawObject oldBitmap = sys::SelectDrawingObject(memory, bitmap);
    sys::DrawObject brush = 0, oldBrush = 0;
    if (rop == sys::kRopPatternWhereSourceBlack) {
        brush = sys::NewSolidBrush(brushColor);
        oldBrush = sys::SelectDrawingObject(dc, brush);
    }
    const sys::ColorRef text = sys::SetTextColor(dc, 0);
    const sys::ColorRef back = sys::SetBackgroundColor(dc, 0xFFFFFF);
    BlitGlyphCell(left, top, width, height, memory, 0, 0, rop);
    sys::SetTextColor(dc, text);
    sys::SetBackgroundColor(dc, back);
    if (brush) {
        sys::SelectDrawingObject(dc, oldBrush);
        sys::DeleteDrawingObject(brush);
    }
    sys::SelectDrawingObject(memory, oldBitmap);
    sys::DeleteContext(memory);
}

// Paints an ink image in the current colour with the format's shadow and
// outline: a grey shadow behind; an outline as a ring of the colour around
// a white glyph.
void PaintInk(const InkImage& image, std::int32_t left, std::int32_t top, const Effects& e) {
    const sys::ColorRef color = GlyphDrawing.color;
    if (!e.outline) {
        sys::DrawObject bitmap = image.ToBitmap();
        if (e.shadow)
            PaintBitmap(bitmap, left + e.dx, top + e.dy, image.width, image.height, sys::kRopPatternWhereSourceBlack,
                        kShadowGrey);
        PaintBitmap(bitmap, left, top, image.width, image.height, e.rop, color);
        sys::DeleteDrawingObject(bitmap);
        return;
    }
    const std::int32_t sx = e.shadow ? std::abs(e.dx) : 0, sy = e.shadow ? std::abs(e.dy) : 0;
    const std::int32_t gx = e.tx + (e.dx < 0 ? sx : 0), gy = e.ty + (e.dy < 0 ? sy : 0);
    InkImage grown;
    grown.Make(image.width + 2 * e.tx + sx, image.height + 2 * e.ty + sy);
    for (std::int32_t y = 0; y < image.height; ++y)
        for (std::int32_t x = 0; x < image.width; ++x)
            if (image.Ink(x, y)) {
                grown.SetInk(gx + x, gy + y);
                if (e.shadow) grown.SetInk(gx + x + e.dx, gy + y + e.dy);
            }
    SpreadInk(grown.bits.data(), grown.width, grown.height, grown.rowBytes, std::max(e.tx, e.ty));
    // The glyph itself stays white inside its ring.
    for (std::int32_t y = 0; y < image.height; ++y)
        for (std::int32_t x = 0; x < image.width; ++x)
            if (image.Ink(x, y)) {
                std::uint8_t& byte = grown.bits[static_cast<std::size_t>(gy + y) * grown.rowBytes + ((gx + x) >> 3)];
                byte = static_cast<std::uint8_t>(byte | (0x80 >> ((gx + x) & 7)));
            }
    sys::DrawObject ring = grown.ToBitmap();
    PaintBitmap(ring, left - gx, top - gy, grown.width, grown.height,
                color == 0 ? sys::kRopSourceAnd : sys::kRopPatternWhereSourceBlack, color);
    sys::DeleteDrawingObject(ring);
    if (color != 0xFFFFFF) {
        sys::DrawObject glyph = image.ToBitmap();
        PaintBitmap(glyph, left, top, image.width, image.height, sys::kRopMergePaint, color);
        sys::DeleteDrawingObject(glyph);
    }
}

bool RectVisibleInPort(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    const sys::DeviceContext dc = PortContext();
    if (!dc) return false;
    sys::DrawObject clip = sys::NewRectRegion(0, 0, 0, 0);
    const int kind = sys::GetClipRegion(dc, clip);
    bool visible = true;
    // The clip is in device coordinates.
    sys::DrawPoint corners[2] = {{left, top}, {right, bottom}};
    sys::LogicalToDevice(dc, corners, 2);
    if (kind == 1) visible = sys::RectInRegion(clip, sys::DrawRect{corners[0].x, corners[0].y, corners[1].x, corners[1].y});
    sys::DeleteDrawingObject(clip);
    return visible;
}

// The bounding box of the transformed upright cell, in pixels, and the
// offset of its top-left corner from the transformed origin.
void TransformedCell(std::int32_t* outW, std::int32_t* outH, double* outDx, double* outDy) {
    const GlyphDrawState& s = GlyphDrawing;
    const TransformRecord* t = &s.transform;
    const FixedPoint o = TransformPoint(0, 0, t);
    const double scale = ViewScale() / 65536.0;
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (const auto& [v, h] : {std::pair<Fixed, Fixed>{-s.ascent, 0}, {-s.ascent, s.maxWidth}, {s.descent, 0},
                               {s.descent, s.maxWidth}}) {
        const FixedPoint p = TransformPoint(v, h, t);
        const double x = (p.h - o.h) / 65536.0 * scale, y = (p.v - o.v) / 65536.0 * scale;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    *outW = static_cast<std::int32_t>(std::ceil(maxX - minX)) + 1;
    *outH = static_cast<std::int32_t>(std::ceil(maxY - minY)) + 1;
    *outDx = std::floor(minX);
    *outDy = std::floor(minY);
}

void MoveEntryToFront(GlyphCacheEntry* entry) {
    if (gEntries == entry) return;
    for (GlyphCacheEntry* e = gEntries; e; e = e->next)
        if (e->next == entry) {
            e->next = entry->next;
            break;
        }
    entry->next = gEntries;
    gEntries = entry;
}

GlyphCacheEntry* FindEntry(std::int32_t w16, std::int32_t h, sys::DeviceContext dc) {
    if (!gEntries) {
        for (std::int32_t i = 0; i < kEntryCount; ++i) {
            auto* e = new GlyphCacheEntry;
            e->next = gEntries;
            gEntries = e;
        }
    }
    const std::uint32_t key = static_cast<std::uint32_t>(h) << 16 | static_cast<std::uint32_t>(w16);
    GlyphCacheEntry* last = gEntries;
    for (GlyphCacheEntry* e = gEntries; e; e = e->next) {
        if (e->cellKey == key) {
            MoveEntryToFront(e);
            return e;
        }
        last = e;
    }
    ResetGlyphCacheEntry(last, w16, h, dc);
    MoveEntryToFront(last);
    return last->slots ? last : nullptr;
}

// The slot of a key: a hit moves to the front; a miss takes the first empty
// slot or the last one. *hit says which.
GlyphSlot* FindSlot(GlyphCacheEntry* entry, const GlyphKey& key, bool* hit) {
    GlyphSlot* previous = nullptr;
    GlyphSlot* taken = nullptr;
    GlyphSlot* takenPrevious = nullptr;
    for (GlyphSlot* s = entry->slots; s; previous = s, s = s->next) {
        if (s->key.character && std::memcmp(&s->key, &key, sizeof key) == 0) {
            taken = s;
            takenPrevious = previous;
            *hit = true;
            break;
        }
        if (!taken && (!s->key.character || !s->next)) {
            taken = s;
            takenPrevious = previous;
            *hit = false;
            if (!s->key.character) break;
        }
    }
    if (!taken) return nullptr;
    if (takenPrevious) {
        takenPrevious->next = taken->next;
        taken->next = entry->slots;
        entry->slots = taken;
    }
    if (!*hit) taken->key = key;
    return taken;
}

void DrawUpright(std::int32_t n, const std::uint8_t* chars, Fixed* positions) {
    const GlyphDrawState& s = GlyphDrawing;
    const sys::DeviceContext dc = PortContext();
    if (!dc || !s.face || n <= 0) return;
    // The run's end: the last origin plus the widest character.
    auto origin = [&](std::int32_t i) {
        return i < n ? positions[i]
                     : static_cast<Fixed>(std::clamp<std::int64_t>(std::int64_t{positions[n - 1]} + s.maxWidth, INT32_MIN, INT32_MAX));
    };
    const Effects e = ComputeEffects(false);
    const std::int32_t base = ViewPixel(s.penV);
    const std::int32_t x0 = ViewPixel(positions[0]);
    const bool direct = s.exact && !(s.monochrome && !s.penPatternBlack) && !e.outline &&
                        !(e.shadow && s.monochrome);
    const double ppem = PointsToPixels(s.vSize);
    const double widthScale = s.vSize ? static_cast<double>(s.hSize) / s.vSize : 1.0;
    if (direct) {
        // The system's one-bit text output with each advance the difference
        // of whole-pixel origins, so the rounding never adds up.
        std::vector<std::int32_t> advances(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) advances[i] = ViewPixel(origin(i + 1)) - ViewPixel(origin(i));
        if (std::fabs(widthScale - 1.0) < 1e-6) {
            sys::LogicalFont lf;
            lf.height = -static_cast<std::int32_t>(std::lround(ppem));
            lf.weight = s.face->Info().bold ? 700 : 400;
            lf.italic = s.face->Info().italic ? 1 : 0;
            std::strncpy(lf.faceName, s.face->Info().family.c_str(), sizeof lf.faceName - 1);
            const sys::DrawObject font = sys::NewFontFromRecord(lf);
            const sys::DrawObject oldFont = sys::SelectDrawingObject(dc, font);
            const std::uint32_t align = sys::SetTextAlign(dc, sys::kAlignBaseline);
            const int mode = sys::SetBackgroundMode(dc, sys::kBackgroundTransparent);
            const sys::ColorRef color = sys::GetTextColor(dc);
            const char* text = reinterpret_cast<const char*>(chars);
            if (e.shadow) {
                sys::SetTextColor(dc, kShadowGrey);
                sys::DrawTextExtended(dc, x0 + e.dx, base + e.dy, 0, nullptr, text, n, advances.data());
            }
            sys::SetTextColor(dc, s.color);
            sys::DrawTextExtended(dc, x0, base, 0, nullptr, text, n, advances.data());
            sys::SetTextColor(dc, color);
            sys::SetBackgroundMode(dc, mode);
            sys::SetTextAlign(dc, align);
            sys::SelectDrawingObject(dc, oldFont);
            sys::DeleteDrawingObject(font);
            return;
        }
    }
    // One buffer for the run, painted in the text colour.
    const std::int32_t ascent = static_cast<std::int32_t>(std::ceil(PointsToPixels(s.ascent)));
    const std::int32_t descent = static_cast<std::int32_t>(std::ceil(PointsToPixels(s.descent)));
    const std::int32_t margin = ascent / 2 + 2;  // italic overhang at both ends
    const std::int32_t width = ViewPixel(origin(n)) - x0 + 2 * margin;
    InkImage image;
    image.Make(width, ascent + descent + 1);
    for (std::int32_t i = 0; i < n; ++i) {
        sys::FontFace::GlyphBitmap g;
        if (!s.face->Render(chars[i], ppem, widthScale, nullptr, g)) continue;
        image.Put(g, ViewPixel(positions[i]) - x0 + margin + g.left, ascent - g.top);
    }
    PaintInk(image, x0 - margin, base - ascent, e);
}

void DrawTransformed(std::int32_t n, const std::uint8_t* chars, Fixed* positions) {
    const GlyphDrawState& s = GlyphDrawing;
    const sys::DeviceContext dc = PortContext();
    if (!dc || !s.face) return;
    std::int32_t w = 0, h = 0;
    double cdx = 0, cdy = 0;
    TransformedCell(&w, &h, &cdx, &cdy);
    const std::int32_t w16 = (w + 15) / 16 * 16;
    GraphicsPort* port = CurrentPort();
    // Cells are blitted to the window itself: a port drawing into a pixel
    // map of its own (an offscreen rendering) draws its glyphs one by one.
    const PixelMapRecord* own = port && port->ownPixelMap ? DerefHandleAs<PixelMapRecord>(port->ownPixelMap) : nullptr;
    const bool windowPort = port && port->window && (!port->pixelMap || port->pixelMap == own);
    const bool cached = w > 0 && h > 0 && h <= kMaxCachedCellHeight && s.mode == kTextDrawScreen && windowPort &&
                        !(port->drawingProcs && port->drawingProcs->text) && GlyphCellCount(w16, h) > 0;
    const Effects e = ComputeEffects(true);
    Fixed matrix[4];
    GlyphMatrix(matrix);
    const double scale = ViewScale() / 65536.0;
    for (std::int32_t i = 0; i < n; ++i) {
        if (chars[i] <= 0x20) continue;
        const FixedPoint origin = positions ? TransformPoint(s.penV, positions[i], &s.transform)
                                            : TransformPoint(s.placement.v, s.placement.h, &s.transform);
        const double ox = std::floor(scale * (origin.h - kFixedOne) / 65536.0 + 0.5) + 1;
        const double oy = std::floor(scale * (origin.v - kFixedOne) / 65536.0 + 0.5) + 1;
        const std::int32_t left = static_cast<std::int32_t>(ox + cdx), top = static_cast<std::int32_t>(oy + cdy);
        if (!RectVisibleInPort(left, top, left + w16, top + h)) continue;
        const std::int32_t inX = static_cast<std::int32_t>(-cdx), inY = static_cast<std::int32_t>(-cdy);
        if (!cached) {
            InkImage image;
            image.Make(w16, h);
            if (RenderTransformed(chars[i], image, inX, inY)) PaintInk(image, left, top, e);
            continue;
        }
        // Without a cell to draw into, the run ends.
        GlyphCacheEntry* entry = FindEntry(w16, h, dc);
        if (!entry) return;
        GlyphKey key{};
        key.character = chars[i];
        key.style = static_cast<std::uint8_t>(s.style & (kGlyphBold | kGlyphItalic));
        key.fontNumber = s.fontNumber;
        std::memcpy(key.matrix, matrix, sizeof matrix);
        bool hit = false;
        GlyphSlot* slot = FindSlot(entry, key, &hit);
        if (!slot) continue;
        if (!hit) {
            InkImage image;
            image.Make(w16, h);
            RenderTransformed(chars[i], image, inX, inY);
            sys::DrawObject bitmap = image.ToBitmap();
            const sys::DeviceContext memory = sys::NewMemoryContext(dc);
            const sys::DrawObject old = sys::SelectDrawingObject(memory, bitmap);
            sys::TransferBlock(entry->stripContext, 0, slot->offset, w16, h, memory, 0, 0, sys::kRopSourceCopy);
            sys::SelectDrawingObject(memory, old);
            sys::DeleteContext(memory);
            sys::DeleteDrawingObject(bitmap);
            ++gRenders;
        }
        if (e.outline) {
            // The ring of an outline is grown from the cached cell.
            InkImage image;
            image.Make(w16, h);
            for (std::int32_t y = 0; y < h; ++y)
                for (std::int32_t x = 0; x < w16; ++x)
                    if ((sys::GetPixelColor(entry->stripContext, x, slot->offset + y) & 0xFFFFFF) == 0) image.SetInk(x, y);
            PaintInk(image, left, top, e);
            continue;
        }
        sys::DrawObject brush = 0, oldBrush = 0;
        if (e.rop == sys::kRopPatternWhereSourceBlack || e.shadow) {
            brush = sys::NewSolidBrush(e.shadow ? kShadowGrey : s.color);
            oldBrush = sys::SelectDrawingObject(dc, brush);
        }
        const sys::ColorRef text = sys::SetTextColor(dc, 0);
        const sys::ColorRef back = sys::SetBackgroundColor(dc, 0xFFFFFF);
        if (e.shadow) {
            BlitGlyphCell(left + e.dx, top + e.dy, w16, h, entry->stripContext, 0, slot->offset,
                          sys::kRopPatternWhereSourceBlack);
            sys::DrawObject colour = sys::NewSolidBrush(s.color);
            sys::SelectDrawingObject(dc, colour);
            sys::DeleteDrawingObject(brush);
            brush = colour;
        }
        BlitGlyphCell(left, top, w16, h, entry->stripContext, 0, slot->offset, e.rop);
        sys::SetTextColor(dc, text);
        sys::SetBackgroundColor(dc, back);
        if (brush) {
            sys::SelectDrawingObject(dc, oldBrush);
            sys::DeleteDrawingObject(brush);
        }
    }
}

}  // namespace

std::int32_t GlyphCellCount(std::int32_t width16, std::int32_t height) {
    // The cell's bytes in full width: a cell of 64 KB or more holds no cache line.
    const std::int64_t bytes = static_cast<std::int64_t>(width16 / 8) * height;
    if (bytes <= 0 || bytes > 65535) return 0;
    std::int32_t n = static_cast<std::int32_t>(65535 / bytes);
    if (n < 16) n = n * ((16 + n - 1) / n);
    return std::min<std::int32_t>(n, 64);
}

std::int32_t ResetGlyphCacheEntry(GlyphCacheEntry* entry, std::int32_t width, std::int32_t height,
                                  sys::DeviceContext dc) {
    if (!entry) return 0;
    std::int32_t freed = 0;
    if (entry->stripContext) sys::DeleteContext(entry->stripContext);
    if (entry->strip) sys::DeleteDrawingObject(entry->strip);
    if (entry->slotBlock) {
        freed = entry->cellCount * static_cast<std::int32_t>(sizeof(GlyphSlot));
        delete[] entry->slotBlock;
    }
    entry->stripContext = 0;
    entry->strip = 0;
    entry->slots = nullptr;
    entry->slotBlock = nullptr;
    entry->cellCount = 0;
    entry->cellKey = 0;
    const std::int32_t count = GlyphCellCount(width, height);
    if (width > 0 && height > 0 && count > 0 && dc) {
        entry->strip = sys::NewBitmap(width, count * height, 1, 1, nullptr);
        entry->stripContext = entry->strip ? sys::NewMemoryContext(dc) : 0;
        if (entry->stripContext) {
            sys::SelectDrawingObject(entry->stripContext, entry->strip);
            entry->slotBlock = new GlyphSlot[static_cast<std::size_t>(count)]();
            entry->slots = entry->slotBlock;
            for (std::int32_t i = 0; i < count; ++i) {
                entry->slotBlock[i].offset = i * height;
                entry->slotBlock[i].next = i + 1 < count ? &entry->slotBlock[i + 1] : nullptr;
            }
            entry->cellCount = count;
            entry->cellKey = static_cast<std::uint32_t>(height) << 16 | static_cast<std::uint32_t>(width);
        } else if (entry->strip) {
            sys::DeleteDrawingObject(entry->strip);
            entry->strip = 0;
        }
    }
    return freed;
}

std::int32_t PurgeGlyphCache(bool purge) {
    if (!gEntries) return 0;
    std::int32_t bytes = kEntryCount * static_cast<std::int32_t>(sizeof(GlyphCacheEntry));
    if (!purge) return bytes;
    while (GlyphCacheEntry* e = gEntries) {
        const std::int32_t w = static_cast<std::int32_t>(e->cellKey & 0xFFFF), h = static_cast<std::int32_t>(e->cellKey >> 16);
        bytes += w / 8 * h * e->cellCount;
        bytes += ResetGlyphCacheEntry(e, 0, 0, 0);
        gEntries = e->next;
        delete e;
    }
    return bytes;
}

GlyphCacheEntry* GlyphCacheEntries() { return gEntries; }
std::int32_t GlyphCacheRenderCount() { return gRenders; }

std::uint32_t GlyphRasterOperation(sys::ColorRef color) {
    if ((color & 0xFFFFFF) == 0) return sys::kRopSourceAnd;
    if ((color & 0xFFFFFF) == 0xFFFFFF) return sys::kRopMergePaint;
    return sys::kRopPatternWhereSourceBlack;
}

void BlitGlyphCell(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                   sys::DeviceContext source, std::int32_t sourceLeft, std::int32_t sourceTop, std::uint32_t rop) {
    const sys::DeviceContext dc = PortContext();
    if (!dc || !source) return;
    if (rop == sys::kRopPatternWhereSourceBlack && BrushRopsToBitBlt == 0 && GraphicsDeviceFlag13) {
        // Through a temporary bitmap: the destination copied in, the brush
        // operation applied there, the result copied back.
        const sys::DrawObject temporary = sys::NewCompatibleBitmap(dc, width, height);
        const sys::DeviceContext memory = temporary ? sys::NewMemoryContext(dc) : 0;
        if (!memory) {
            if (temporary) sys::DeleteDrawingObject(temporary);
            return;
        }
        const sys::DrawObject old = sys::SelectDrawingObject(memory, temporary);
        const sys::DrawObject brush = sys::GetCurrentDrawingObject(dc, sys::kObjectBrush);
        const sys::DrawObject oldBrush = sys::SelectDrawingObject(memory, brush);
        sys::SetTextColor(memory, sys::GetTextColor(dc));
        sys::SetBackgroundColor(memory, sys::GetBackgroundColor(dc));
        sys::TransferBlock(memory, 0, 0, width, height, dc, left, top, sys::kRopSourceCopy);
        sys::TransferBlock(memory, 0, 0, width, height, source, sourceLeft, sourceTop, rop);
        sys::TransferBlock(dc, left, top, width, height, memory, 0, 0, sys::kRopSourceCopy);
        sys::SelectDrawingObject(memory, oldBrush);
        sys::SelectDrawingObject(memory, old);
        sys::DeleteContext(memory);
        sys::DeleteDrawingObject(temporary);
        ++GlyphTemporaryBlits;
        return;
    }
    sys::TransferBlock(dc, left, top, width, height, source, sourceLeft, sourceTop, rop);
}

void SpreadInk(std::uint8_t* bits, std::int32_t width, std::int32_t rows, std::int32_t rowBytes, std::int32_t passes) {
    if (!bits || width <= 0 || rows <= 0) return;
    std::vector<std::uint8_t> before(static_cast<std::size_t>(rowBytes) * rows);
    auto ink = [&](std::int32_t x, std::int32_t y) {
        if (x < 0 || x >= width) return false;
        y = std::clamp(y, 0, rows - 1);
        return !(before[static_cast<std::size_t>(y) * rowBytes + (x >> 3)] & (0x80 >> (x & 7)));
    };
    for (std::int32_t p = 0; p < passes; ++p) {
        std::memcpy(before.data(), bits, before.size());
        for (std::int32_t y = 0; y < rows; ++y)
            for (std::int32_t x = 0; x < width; ++x) {
                bool any = false;
                for (std::int32_t dy = -1; dy <= 1 && !any; ++dy)
                    for (std::int32_t dx = -1; dx <= 1 && !any; ++dx) any = ink(x + dx, y + dy);
                if (any) bits[static_cast<std::size_t>(y) * rowBytes + (x >> 3)] &= static_cast<std::uint8_t>(~(0x80 >> (x & 7)));
            }
    }
}

bool DrawGlyphs(std::int32_t count, const std::uint8_t* characters, bool placed, bool, Fixed* positions) {
    if (count <= 0 || !characters) return true;
    const bool transformed = GlyphDrawing.transformed || placed || !positions;
    if (!transformed) {
        // A character whose pixel advance is negative is drawn alone, the
        // runs around it on their own origins.
        std::int32_t from = 0;
        for (std::int32_t i = 0; i < count; ++i) {
            if (count > 1 && i + 1 < count && ViewPixel(positions[i + 1]) < ViewPixel(positions[i])) {
                if (i > from) DrawUpright(i - from, characters + from, positions + from);
                DrawUpright(1, characters + i, positions + i);
                from = i + 1;
            }
        }
        if (from < count) DrawUpright(count - from, characters + from, positions + from);
        positions[count] = static_cast<Fixed>(
            std::clamp<std::int64_t>(std::int64_t{positions[count - 1]} + GlyphDrawing.maxWidth, INT32_MIN, INT32_MAX));
        return true;
    }
    DrawTransformed(count, characters, positions);
    return true;
}

// Inside the drawing layer: object and context records, the pixel access of
// bitmaps, span lists and the raster operations. Not for callers outside
// system/draw and system/font.
#pragma once

#include <memory>
#include <optional>

#include "system/draw/draw.h"
#include "system/draw/region_data.h"

namespace sys::draw {

// A bitmap: pixels in rows of `stride` bytes, top-down unless bottomUp. A
// plain one-bit bitmap (monoPlain) has no colour table of its own: copying
// it onto colour paints its 0 bits in the text colour and its 1 bits in the
// background colour of the destination.
struct Bitmap {
    int32_t width = 0;
    int32_t height = 0;
    int bpp = 32;
    int32_t stride = 0;
    bool bottomUp = false;
    bool monoPlain = false;
    bool section = false;  // a bitmap section: pixels reachable by the caller
    uint8_t* bits = nullptr;
    std::vector<uint8_t> storage;
    std::vector<RgbQuad> colors;  // depths up to 8
    uint32_t masks[3] = {0, 0, 0};  // 16 and 32 bits
    uint8_t alpha = 0;  // value of the fourth byte written into 32-bit pixels
    DeviceContext selectedInto = 0;

    uint8_t* Row(int32_t y) const { return bits + size_t(bottomUp ? height - 1 - y : y) * size_t(stride); }
    uint32_t Get(int32_t x, int32_t y) const;
    void Set(int32_t x, int32_t y, uint32_t value);
    // Colour of a stored value and the stored value nearest a colour.
    ColorRef ValueToColor(uint32_t value) const;
    uint32_t ColorToValue(ColorRef color) const;
    uint32_t ValueMask() const { return bpp >= 32 ? 0xFFFFFFu : ((1u << bpp) - 1); }
};
std::unique_ptr<Bitmap> MakeBitmap(int32_t width, int32_t height, int bpp, bool bottomUp);
void SetupMasks(Bitmap& bitmap, const uint32_t* masks);

struct Pen {
    LogicalPen record;
};
// A brush realised for one target: pattern values per pixel.
struct BrushPaint {
    bool null = true;
    bool solid = true;
    uint32_t value = 0;
    // Patterns: values, and a transparent mask for hatches in transparent
    // mode (shared: a realisation is copied freely).
    int32_t w = 0, h = 0;
    std::shared_ptr<const std::vector<uint32_t>> values;
    std::shared_ptr<const std::vector<uint8_t>> transparent;
    DrawPoint origin;  // target pixel where the pattern's (0, 0) falls
    uint32_t At(int32_t x, int32_t y) const {
        if (solid) return value;
        int32_t px = (x - origin.x) % w;
        int32_t py = (y - origin.y) % h;
        if (px < 0) px += w;
        if (py < 0) py += h;
        return (*values)[size_t(py) * size_t(w) + size_t(px)];
    }
    bool TransparentAt(int32_t x, int32_t y) const {
        if (solid || !transparent) return false;
        int32_t px = (x - origin.x) % w;
        int32_t py = (y - origin.y) % h;
        if (px < 0) px += w;
        if (py < 0) py += h;
        return (*transparent)[size_t(py) * size_t(w) + size_t(px)] != 0;
    }
};

struct Brush {
    LogicalBrush record;
    std::shared_ptr<Bitmap> pattern;  // pattern brushes (a copy of the bitmap)
    // Whether a one-bit pattern sets every pixel (1), none (0) or some
    // (-1), found once: the copy is never changed. -2: not found yet.
    int8_t uniformBits = -2;
    // The last realisation of a hatch or plain one-bit pattern: good again
    // while the two values it paints (and the background mode) are the same.
    struct Realised {
        bool valid = false;
        uint32_t first = 0, second = 0;
        bool transparent = false;
        BrushPaint paint;
    } realised;
};
struct Font {
    LogicalFont record;
};
struct Palette {
    std::vector<PaletteEntry> entries;
};
struct Region {
    RegionData data;
};

enum class Kind : uint8_t { None, Pen, Brush, Font, Bitmap, Region, Palette };

struct Object {
    Kind kind = Kind::None;
    bool stock = false;
    int selections = 0;  // contexts (and saved states) that hold it selected
    bool deletePending = false;
    std::unique_ptr<Pen> pen;
    std::unique_ptr<Brush> brush;
    std::unique_ptr<Font> font;
    std::unique_ptr<Bitmap> bitmap;
    std::unique_ptr<Region> region;
    std::unique_ptr<Palette> palette;
};

Object* Find(DrawObject handle);
Object* Find(DrawObject handle, Kind kind);
Pen* FindPen(DrawObject handle);
Brush* FindBrush(DrawObject handle);
Font* FindFont(DrawObject handle);
Bitmap* FindBitmap(DrawObject handle);
RegionData* FindRegion(DrawObject handle);
Palette* FindPalette(DrawObject handle);
DrawObject AddObject(std::unique_ptr<Object> object);
DrawObject NewRegionObject(RegionData data);
DrawObject NewRectRegionObject(const DrawRect& rect);  // the same as NewRegionObject(RegionData::FromRect(rect))
void AddSelection(DrawObject handle);
void ReleaseSelection(DrawObject handle);

enum class ContextKind : uint8_t { Surface, Memory, Printer, Information };

// The state that save and restore carry.
struct ContextState {
    DrawObject pen = 0;
    DrawObject brush = 0;
    DrawObject font = 0;
    DrawObject palette = 0;
    ColorRef textColor = 0;
    ColorRef backColor = 0xFFFFFF;
    int backMode = kBackgroundOpaque;
    int rop2 = kRop2CopyPen;
    int fillMode = kFillAlternate;
    int stretchMode = kStretchAndScans;
    uint32_t textAlign = 0;
    int charExtra = 0;
    int mapMode = kMapText;
    int graphicsMode = kGraphicsCompatible;
    WorldTransform world;  // identity unless the mode is advanced
    DrawPoint windowOrg;
    DrawSize windowExt{1, 1};
    DrawPoint viewportOrg;
    DrawSize viewportExt{1, 1};
    DrawPoint brushOrg;
    DrawPoint position;
    std::optional<RegionData> clip;  // device coordinates
};

struct PathFigure {
    std::vector<DrawPoint> points;  // device coordinates
    bool closed = false;
};

struct MetafileRecorder;

struct Context {
    std::shared_ptr<MetafileRecorder> recorder;  // metafile contexts record their drawing
    ContextKind kind = ContextKind::Memory;
    PixelSurface surface;
    std::unique_ptr<Bitmap> surfaceBitmap;  // wraps the surface
    bool surfaceTouched = false;            // its pixels were reached since TakeSurfaceTouched
    DrawObject bitmap = 0;                  // memory contexts: the selected bitmap
    DrawPoint origin;                       // surface contexts: client origin in the surface
    std::optional<RegionData> visible;      // surface coordinates
    PrinterPage page;
    bool printer = false;
    bool drawsNothing = false;
    int screenDepth = 32;
    ContextState state;
    std::vector<ContextState> saved;
    // Path recording.
    bool pathOpen = false;
    bool pathDone = false;
    std::vector<PathFigure> path;
    DrawObject defaultBitmap = 0;  // memory contexts: the 1 × 1 one-bit bitmap
    bool clipValid = false;
    RegionData clipCache;  // target pixel coordinates
    const RegionData* clipShared = nullptr;  // the clip itself, when it is its own effective clip
};

Context* FindContext(DeviceContext dc);
// Metafile recording: true when `dc` records (the call is then recorded).
bool MetaRecord(DeviceContext dc, uint16_t function, std::initializer_list<int32_t> params);
bool MetaRecordWords(DeviceContext dc, uint16_t function, const std::vector<uint16_t>& params);
void MetaRecordSelect(Context& c, DrawObject object);
void MetaRecordDelete(DrawObject object);
void MetaForget(Context& c);  // a recording context goes away
// The text and background colours in force as a two-entry colour table
// (palette indices resolved through the selected palette).
void ContextColorTable(const Context& c, RgbQuad out[2]);
// A rectangle of a bitmap as a packed bottom-up device-independent bitmap:
// one bit with the two colours given for plain one-bit bitmaps, else 24 bits.
std::vector<uint8_t> PackBitmapAsDib(const Bitmap& bitmap, const DrawRect& rect, const RgbQuad* monoColors);
// A description and its pixels as one packed device-independent bitmap.
std::vector<uint8_t> PackDib(const DibDescription& dib, const uint8_t* bits, size_t bitsSize);
// Records a bitmap record: the parameters, then the packed bitmap.
bool MetaRecordWithDib(Context& c, uint16_t function, std::vector<uint16_t> params, const std::vector<uint8_t>& dib);
void MetaRecordClip(Context& c);  // the context's clip, as a region selection
// Region fills, frames, inversions and paints (a logical region; the brush
// for fills and frames): true when the context records.
bool MetaRecordRegionOp(Context& c, uint16_t function, const RegionData& region, DrawObject brush, int32_t width = 0,
                        int32_t height = 0);
void MetaRecordPalette(Context& c, DrawObject palette);
// The pixels a context draws into (null when it draws nothing).
Bitmap* Target(Context& c);
// Device point of a logical point, and a length in device units.
DrawPoint ToDevice(const Context& c, DrawPoint p);
DrawPoint ToLogical(const Context& c, DrawPoint p);
int32_t ScaleWidth(const Context& c, int32_t width);
// Device units per logical unit of the world transform along x and y.
double WorldScaleX(const Context& c);
double WorldScaleY(const Context& c);
// The clip in target pixel coordinates (device coordinates moved by the
// surface origin), limited to the target's bounds.
const RegionData& EffectiveClip(Context& c);
void InvalidateClip(Context& c);
DrawPoint TargetOffset(const Context& c);  // device → target pixels
DrawRect DeviceBounds(Context& c);          // the device area in device coordinates
// A bitmap holding a device-independent bitmap's pixels in its own depth
// (run-length data expanded); null when the description is unusable.
std::unique_ptr<Bitmap> BitmapFromDib(const DibDescription& dib, const uint8_t* bits, size_t size, Context* c,
                                      uint32_t colorUse);

// ---------------------------------------------------------------------------
// Raster operations on stored pixel values.

inline uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dest) {
    const uint32_t t = uint32_t(rop2 - 1) & 15;  // truth table over (pen, dest)
    uint32_t r = 0;
    if (t & 1) r |= ~pen & ~dest;
    if (t & 2) r |= ~pen & dest;
    if (t & 4) r |= pen & ~dest;
    if (t & 8) r |= pen & dest;
    return r;
}
uint32_t ApplyRop3(uint8_t rop, uint32_t pattern, uint32_t source, uint32_t dest);
inline bool RopUsesSource(uint8_t rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }
inline bool RopUsesPattern(uint8_t rop) { return ((rop >> 4) & 0x0F) != (rop & 0x0F); }

BrushPaint RealiseBrush(Context& c, DrawObject brush, const Bitmap& target);
// The same, without copying a pattern the brush keeps from its last
// realisation: the result is that realisation (good until the brush is
// realised again or deleted) or `scratch`, filled in.
const BrushPaint& RealiseBrushInPlace(Context& c, DrawObject brush, const Bitmap& target, BrushPaint& scratch);
uint32_t ColorValueFor(Context& c, const Bitmap& target, ColorRef color);

// Span painters over target pixel coordinates; the spans are clipped here.
// Whole rows of 8, 16, 24 and 32-bit targets are painted by word; other
// depths go pixel by pixel, and so does everything while
// GeneralPaintingOnly() is set (the tests compare the two).
bool& GeneralPaintingOnly();
void PaintSpansWithRop2(Context& c, const RegionData& spans, uint32_t penValue, int rop2);
void PaintSpansWithBrush(Context& c, const RegionData& spans, const BrushPaint& brush, int rop2);
void PaintSpansWithRop3(Context& c, const RegionData& spans, const BrushPaint& brush, uint8_t rop);
// The same for rectangles in target pixels (empty ones paint nothing),
// one after the other: the clip is found once for all of them, and one that
// is a rectangle cuts each rectangle as a rectangle.
void PaintRectsWithRop3(Context& c, const DrawRect* rects, size_t count, const BrushPaint& brush, uint8_t rop);
// The sides of the frame of r for a pen of pw by ph, into sides (room for
// four), as PatternFillFrames paints them; their number.
size_t FrameSides(const DrawRect& r, int32_t pw, int32_t ph, DrawRect* sides);
// The same for the frames of rectangles moved by offset into target pixels,
// one after the other as their sides would be: a frame inside one span of
// the clip is painted as its rows without its sides being found.
void PaintFramesWithRop3(Context& c, const DrawRect* frames, size_t count, DrawPoint offset, int32_t pw, int32_t ph,
                         const BrushPaint& brush, uint8_t rop);
// Pen spans of a styled (dotted, dashed) one-pixel line: on pixels in the
// pen colour, off pixels in the background colour when the mode is opaque.
struct PenPixels {
    std::vector<DrawPoint> on;
    std::vector<DrawPoint> off;
};

}  // namespace sys::draw

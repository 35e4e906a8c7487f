// Text on device contexts: the selected font's metrics, widths, kerning
// pairs, glyph outlines and bitmaps, and text output. Text is single-byte
// code page 1252 (symbol fonts: their own codes).
#pragma once

#include <memory>

#include "system/draw/draw.h"

namespace sys {

class FontFace;

struct TextMetrics {
    int32_t height = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t internalLeading = 0;
    int32_t externalLeading = 0;
    int32_t aveCharWidth = 0;
    int32_t maxCharWidth = 0;
    int32_t weight = 0;
    int32_t overhang = 0;
    int32_t digitizedAspectX = 0;
    int32_t digitizedAspectY = 0;
    uint8_t firstChar = 0x20;
    uint8_t lastChar = 0xFF;
    uint8_t defaultChar = 0x1F;
    uint8_t breakChar = 0x20;
    uint8_t italic = 0;
    uint8_t underlined = 0;
    uint8_t struckOut = 0;
    uint8_t pitchAndFamily = 0;  // bit 0 set: variable pitch; 2 vector; 4 TrueType
    uint8_t charSet = 0;
};

struct OutlineTextMetrics {
    TextMetrics text;
    uint32_t emSquare = 0;
    int32_t ascent = 0;
    int32_t descent = 0;  // negative below the baseline
    int32_t lineGap = 0;
    DrawRect fontBox;     // y up
    int32_t underscoreSize = 0;
    int32_t underscorePosition = 0;
    int32_t strikeoutSize = 0;
    int32_t strikeoutPosition = 0;
};

struct KerningPair {
    uint16_t first = 0;
    uint16_t second = 0;
    int32_t amount = 0;
};
static_assert(sizeof(KerningPair) == 8);

// Glyph outline records.
struct Fixed16 {
    uint16_t fract = 0;
    int16_t value = 0;
};
static_assert(sizeof(Fixed16) == 4);
struct PointFx {
    Fixed16 x;
    Fixed16 y;
};
static_assert(sizeof(PointFx) == 8);
struct GlyphPolygonHeader {
    uint32_t cb = 0;  // bytes of the contour, this header included
    uint32_t type = 24;
    PointFx start;
};
static_assert(sizeof(GlyphPolygonHeader) == 16);
struct GlyphCurveHeader {  // followed by `count` PointFx
    uint16_t type = 1;
    uint16_t count = 0;
};
static_assert(sizeof(GlyphCurveHeader) == 4);
struct GlyphMetrics {
    uint32_t blackBoxX = 0;
    uint32_t blackBoxY = 0;
    DrawPoint glyphOrigin;  // top-left of the black box, y up from the baseline
    int16_t cellIncX = 0;
    int16_t cellIncY = 0;
};
static_assert(sizeof(GlyphMetrics) == 20);
struct Mat2 {
    Fixed16 m11, m12, m21, m22;
};
static_assert(sizeof(Mat2) == 16);

constexpr uint32_t kGlyphFormatMetrics = 0;
constexpr uint32_t kGlyphFormatBitmap = 1;
constexpr uint32_t kGlyphFormatNative = 2;
constexpr uint32_t kGlyphFormatBezier = 3;
constexpr uint32_t kGlyphPolygonType = 24;
constexpr uint16_t kGlyphPrimLine = 1;
constexpr uint16_t kGlyphPrimQSpline = 2;
constexpr uint16_t kGlyphPrimCSpline = 3;
constexpr uint32_t kGlyphError = 0xFFFFFFFF;

inline int32_t Fixed16ToFixed(Fixed16 f) { return int32_t(f.value) * 65536 + f.fract; }
inline Fixed16 FixedToFixed16(int32_t v) { return Fixed16{uint16_t(v & 0xFFFF), int16_t(v >> 16)}; }

bool GetContextTextMetrics(DeviceContext dc, TextMetrics* out);
bool GetContextOutlineMetrics(DeviceContext dc, OutlineTextMetrics* out);
// The face name of the selected font (the installed family), its length.
int GetContextFaceName(DeviceContext dc, char* buffer, int size);
// Technology of the selected font and the face behind it (for file paths
// and PostScript names); null when the font resolves to no installed face.
std::shared_ptr<FontFace> GetContextFontFace(DeviceContext dc);
// The extent of the text as drawing it without given widths lays it out
// (the hinted glyphs' whole-pixel steps).
bool GetTextExtentOf(DeviceContext dc, const char* text, int count, DrawSize* out);
// The characters' widths from the outlines at the font's size, rounded to
// device units: the widths that font measurement tables are made from.
bool GetCharWidthsOf(DeviceContext dc, uint32_t first, uint32_t last, int32_t* widths);
// Pairs in logical units at the selected size; with out null, the count.
int GetContextKerningPairs(DeviceContext dc, int count, KerningPair* out);
// Outline (native or Bezier records), bitmap (one bit, rows padded to four
// bytes, top-down) or metrics of a character; the bytes needed when
// buffer is null, kGlyphError when the character cannot be given.
uint32_t GetGlyphOutlineOf(DeviceContext dc, uint32_t ch, uint32_t format, GlyphMetrics* metrics, uint32_t size,
                           void* buffer, const Mat2* matrix);
bool DrawTextOut(DeviceContext dc, int32_t x, int32_t y, const char* text, int count);
// Options kTextOpaque (fill rect with the background colour) and
// kTextClipped (clip to rect); widths: per-character advances, logical.
bool DrawTextExtended(DeviceContext dc, int32_t x, int32_t y, uint32_t options, const DrawRect* rect,
                      const char* text, int count, const int32_t* widths);

}  // namespace sys

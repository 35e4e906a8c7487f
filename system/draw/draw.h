// Drawing: device contexts, drawing objects, regions, bitmaps and the software
// rasteriser behind them.
//
// Every context draws into pixels the drawing layer can reach: a plain pixel
// surface handed in by its owner (a window's buffer, a printer's page), or
// the bitmap selected into a memory context. All drawing is exact and not
// antialiased: a figure covers the same pixels each time it is drawn, so an
// exclusive-or figure drawn twice leaves the pixels as they were.
//
// Objects (pens, brushes, fonts, bitmaps, regions, palettes) and contexts are
// 32-bit handles; 0 is none. One user-interface thread uses them; no locking.
// The numbers that stored records, metafiles and callers depend on (raster
// operations, styles, stock object numbers, record layouts) are kept as they
// are and given names here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sys {

using DrawObject = uint32_t;     // pen, brush, font, bitmap, region, palette
using DeviceContext = uint32_t;  // a device context
using ColorRef = uint32_t;       // 0x00BBGGRR; high byte 1 palette index, 2 palette-relative

constexpr ColorRef MakeColorRef(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
}
constexpr uint8_t ColorRed(ColorRef c) { return uint8_t(c); }
constexpr uint8_t ColorGreen(ColorRef c) { return uint8_t(c >> 8); }
constexpr uint8_t ColorBlue(ColorRef c) { return uint8_t(c >> 16); }
constexpr ColorRef PaletteIndexColor(uint16_t index) { return 0x01000000u | index; }
constexpr ColorRef kInvalidColor = 0xFFFFFFFF;

struct DrawPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const DrawPoint&) const = default;
};
struct DrawRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const DrawRect&) const = default;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};
struct DrawSize {
    int32_t cx = 0;
    int32_t cy = 0;
    bool operator==(const DrawSize&) const = default;
};

// ---------------------------------------------------------------------------
// Numbers

// Object kinds, as GetDrawingObjectKind reports them.
constexpr int kObjectPen = 1;
constexpr int kObjectBrush = 2;
constexpr int kObjectDeviceContext = 3;
constexpr int kObjectPalette = 5;
constexpr int kObjectFont = 6;
constexpr int kObjectBitmap = 7;
constexpr int kObjectRegion = 8;
constexpr int kObjectMemoryContext = 10;

// Stock objects.
constexpr int kStockWhiteBrush = 0;
constexpr int kStockLightGrayBrush = 1;
constexpr int kStockGrayBrush = 2;
constexpr int kStockDarkGrayBrush = 3;
constexpr int kStockBlackBrush = 4;
constexpr int kStockNullBrush = 5;
constexpr int kStockWhitePen = 6;
constexpr int kStockBlackPen = 7;
constexpr int kStockNullPen = 8;
constexpr int kStockOemFixedFont = 10;
constexpr int kStockAnsiFixedFont = 11;
constexpr int kStockAnsiVarFont = 12;
constexpr int kStockSystemFont = 13;
constexpr int kStockDeviceDefaultFont = 14;
constexpr int kStockDefaultPalette = 15;
constexpr int kStockSystemFixedFont = 16;
constexpr int kStockDefaultGuiFont = 17;

// Pen styles.
constexpr uint32_t kPenSolid = 0;
constexpr uint32_t kPenDash = 1;
constexpr uint32_t kPenDot = 2;
constexpr uint32_t kPenDashDot = 3;
constexpr uint32_t kPenDashDotDot = 4;
constexpr uint32_t kPenNull = 5;
constexpr uint32_t kPenInsideFrame = 6;
constexpr uint32_t kPenStyleMask = 0x0F;

// Brush styles and hatches.
constexpr uint32_t kBrushSolid = 0;
constexpr uint32_t kBrushHollow = 1;
constexpr uint32_t kBrushHatched = 2;
constexpr uint32_t kBrushPattern = 3;
constexpr uint32_t kBrushDibPattern = 5;
constexpr uint32_t kHatchHorizontal = 0;
constexpr uint32_t kHatchVertical = 1;
constexpr uint32_t kHatchForwardDiagonal = 2;
constexpr uint32_t kHatchBackwardDiagonal = 3;
constexpr uint32_t kHatchCross = 4;
constexpr uint32_t kHatchDiagonalCross = 5;

// Colour use of device-independent bitmaps.
constexpr uint32_t kDibRgbColors = 0;
constexpr uint32_t kDibPaletteColors = 1;

// Two-operand raster modes (the pen's drawing mode).
constexpr int kRop2Black = 1;
constexpr int kRop2NotMergePen = 2;
constexpr int kRop2MaskNotPen = 3;
constexpr int kRop2NotCopyPen = 4;
constexpr int kRop2MaskPenNot = 5;
constexpr int kRop2Not = 6;
constexpr int kRop2XorPen = 7;
constexpr int kRop2NotMaskPen = 8;
constexpr int kRop2MaskPen = 9;
constexpr int kRop2NotXorPen = 10;
constexpr int kRop2Nop = 11;
constexpr int kRop2MergeNotPen = 12;
constexpr int kRop2CopyPen = 13;
constexpr int kRop2MergePenNot = 14;
constexpr int kRop2MergePen = 15;
constexpr int kRop2White = 16;

// Three-operand raster operations (pattern, source, destination). Only the
// byte in bits 16-23 decides the result; the low word is kept as given.
constexpr uint32_t kRopSourceCopy = 0x00CC0020;
constexpr uint32_t kRopSourcePaint = 0x00EE0086;
constexpr uint32_t kRopSourceAnd = 0x008800C6;
constexpr uint32_t kRopSourceInvert = 0x00660046;
constexpr uint32_t kRopSourceErase = 0x00440328;
constexpr uint32_t kRopNotSourceCopy = 0x00330008;
constexpr uint32_t kRopNotSourceErase = 0x001100A6;
constexpr uint32_t kRopMergeCopy = 0x00C000CA;
constexpr uint32_t kRopMergePaint = 0x00BB0226;
constexpr uint32_t kRopPatternCopy = 0x00F00021;
constexpr uint32_t kRopPatternPaint = 0x00FB0A09;
constexpr uint32_t kRopPatternInvert = 0x005A0049;
constexpr uint32_t kRopDestinationInvert = 0x00550009;
constexpr uint32_t kRopBlackness = 0x00000042;
constexpr uint32_t kRopWhiteness = 0x00FF0062;
constexpr uint32_t kRopNotSourceAndDest = 0x00220326;       // destination where the source is clear
constexpr uint32_t kRopNotSourceXorDest = 0x00990066;
constexpr uint32_t kRopPatternWhereSourceBlack = 0x00B8074A;  // brush where the source is black
constexpr uint32_t kRopPatternWhereSourceWhite = 0x00E20746;  // brush where the source is white
constexpr uint8_t RopIndex(uint32_t rop) { return uint8_t(rop >> 16); }
constexpr uint32_t RopFromIndex(uint8_t index) { return uint32_t(index) << 16; }

// Background modes, fill modes, stretch modes, mapping modes.
constexpr int kBackgroundTransparent = 1;
constexpr int kBackgroundOpaque = 2;
constexpr int kFillAlternate = 1;
constexpr int kFillWinding = 2;
constexpr int kStretchAndScans = 1;
constexpr int kStretchOrScans = 2;
constexpr int kStretchDeleteScans = 3;  // colour on colour
constexpr int kStretchHalftone = 4;
constexpr int kMapText = 1;
// Fixed scales, y upward: 0.1 mm, 0.01 mm, 0.01 inch, 0.001 inch, 1/1440 inch.
constexpr int kMapLowMetric = 2;
constexpr int kMapHighMetric = 3;
constexpr int kMapLowEnglish = 4;
constexpr int kMapHighEnglish = 5;
constexpr int kMapTwips = 6;
// Extents set by the caller; isotropic keeps one unit equally long both ways.
constexpr int kMapIsotropic = 7;
constexpr int kMapAnisotropic = 8;

// Graphics modes: the world transform is used in the advanced mode only.
constexpr int kGraphicsCompatible = 1;
constexpr int kGraphicsAdvanced = 2;

// Text alignment.
constexpr uint32_t kAlignNoUpdateCp = 0;
constexpr uint32_t kAlignUpdateCp = 1;
constexpr uint32_t kAlignLeft = 0;
constexpr uint32_t kAlignRight = 2;
constexpr uint32_t kAlignCenter = 6;
constexpr uint32_t kAlignTop = 0;
constexpr uint32_t kAlignBottom = 8;
constexpr uint32_t kAlignBaseline = 24;
// Extended text output options.
constexpr uint32_t kTextOpaque = 2;
constexpr uint32_t kTextClipped = 4;

// Region kinds answered by combination, clipping and bounds queries.
constexpr int kRegionError = 0;
constexpr int kRegionNull = 1;
constexpr int kRegionSimple = 2;
constexpr int kRegionComplex = 3;
// Combination modes.
constexpr int kCombineAnd = 1;
constexpr int kCombineOr = 2;
constexpr int kCombineXor = 3;
constexpr int kCombineDiff = 4;
constexpr int kCombineCopy = 5;

// Device capabilities (QueryDeviceCaps indexes).
constexpr int kCapsDriverVersion = 0;
constexpr int kCapsTechnology = 2;
constexpr int kCapsHorzSize = 4;
constexpr int kCapsVertSize = 6;
constexpr int kCapsHorzRes = 8;
constexpr int kCapsVertRes = 10;
constexpr int kCapsBitsPixel = 12;
constexpr int kCapsPlanes = 14;
constexpr int kCapsNumBrushes = 16;
constexpr int kCapsNumPens = 18;
constexpr int kCapsNumFonts = 22;
constexpr int kCapsNumColors = 24;
constexpr int kCapsRasterCaps = 38;
constexpr int kCapsAspectX = 40;
constexpr int kCapsAspectY = 42;
constexpr int kCapsAspectXY = 44;
constexpr int kCapsLogPixelsX = 88;
constexpr int kCapsLogPixelsY = 90;
constexpr int kCapsSizePalette = 104;
constexpr int kCapsNumReserved = 106;
constexpr int kCapsColorRes = 108;
constexpr int kCapsPhysicalWidth = 110;
constexpr int kCapsPhysicalHeight = 111;
constexpr int kCapsPhysicalOffsetX = 112;
constexpr int kCapsPhysicalOffsetY = 113;
// Technologies.
constexpr int kTechnologyPlotter = 0;
constexpr int kTechnologyRasterDisplay = 1;
constexpr int kTechnologyRasterPrinter = 2;
// Raster capability bits.
constexpr int kRasterBitBlt = 0x0001;
constexpr int kRasterBanding = 0x0002;
constexpr int kRasterScaling = 0x0004;
constexpr int kRasterBitmap64 = 0x0008;
constexpr int kRasterDibToDev = 0x0200;
constexpr int kRasterPalette = 0x0100;
constexpr int kRasterStretchBlt = 0x0800;
constexpr int kRasterStretchDib = 0x2000;

// ---------------------------------------------------------------------------
// Records whose bytes matter (stored in metafiles and bitmap files).

struct LogicalPen {
    uint32_t style = kPenSolid;
    int32_t widthX = 0;
    int32_t widthY = 0;  // not used
    ColorRef color = 0;
};
static_assert(sizeof(LogicalPen) == 16);

struct LogicalBrush {
    uint32_t style = kBrushSolid;
    ColorRef color = 0;
    uint32_t hatch = 0;  // hatch style, or the pattern bitmap's handle
};
static_assert(sizeof(LogicalBrush) == 12);

constexpr int kFaceNameSize = 32;
struct LogicalFont {
    int32_t height = 0;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strikeOut = 0;
    uint8_t charSet = 0;
    uint8_t outPrecision = 0;
    uint8_t clipPrecision = 0;
    uint8_t quality = 0;
    uint8_t pitchAndFamily = 0;
    char faceName[kFaceNameSize] = {};
};
static_assert(sizeof(LogicalFont) == 60);

struct RgbQuad {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
    bool operator==(const RgbQuad&) const = default;
};
static_assert(sizeof(RgbQuad) == 4);

struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t flags = 0;
};
static_assert(sizeof(PaletteEntry) == 4);

constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kCompressionRle8 = 1;
constexpr uint32_t kCompressionRle4 = 2;
constexpr uint32_t kCompressionBitFields = 3;

// The 40-byte information header of a device-independent bitmap.
struct BitmapInfoHeader {
    uint32_t size = 40;
    int32_t width = 0;
    int32_t height = 0;  // positive: rows bottom-up; negative: top-down
    uint16_t planes = 1;
    uint16_t bitCount = 0;
    uint32_t compression = kCompressionRgb;
    uint32_t sizeImage = 0;
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
    uint32_t clrUsed = 0;
    uint32_t clrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40);

// The 14-byte header of a bitmap file.
#pragma pack(push, 2)
struct BitmapFileHeader {
    uint16_t type = 0x4D42;  // "BM"
    uint32_t size = 0;
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    uint32_t offBits = 0;
};
#pragma pack(pop)
static_assert(sizeof(BitmapFileHeader) == 14);

// Bitmap description as GetDrawingObjectInfo reports it for a bitmap.
struct BitmapInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t widthBytes = 0;  // bytes of a row
    uint16_t planes = 1;
    uint16_t bitsPixel = 0;
    uint8_t* bits = nullptr;  // direct pixel access for sections; null otherwise
};

// A device-independent bitmap description in memory: the header followed by
// its colour table (or three channel masks for bit fields).
struct DibDescription {
    BitmapInfoHeader header;
    std::vector<RgbQuad> colors;
    uint32_t masks[3] = {0, 0, 0};
};
// Parses a header and colour table at `data`; false when malformed or short.
bool ReadDibDescription(const uint8_t* data, size_t size, DibDescription& out, size_t* consumed);
// Number of colour-table entries a header implies (colours used, or 2^depth up to 8).
uint32_t DibColorCount(const BitmapInfoHeader& header);
// Bytes of one uncompressed row, padded to four bytes.
uint32_t DibRowBytes(int32_t width, int bitCount);
// One bit a pixel, rows top-down, colour 0 black and colour 1 white: the form
// masks and traced pictures are read and written in.
DibDescription OneBitTopDownDib(int32_t width, int32_t height);

// World space to page space: x' = x·m11 + y·m21 + dx, y' = x·m12 + y·m22 + dy.
struct WorldTransform {
    float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
    bool operator==(const WorldTransform&) const = default;
};
static_assert(sizeof(WorldTransform) == 24);

// ---------------------------------------------------------------------------
// Pixel surfaces: 32-bit blue-green-red-alpha rows owned by someone else.

struct PixelSurface {
    uint8_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;  // bytes from one row to the next
};

// ---------------------------------------------------------------------------
// Regions

DrawObject NewRectRegion(int32_t left, int32_t top, int32_t right, int32_t bottom);
DrawObject NewRectRegion(const DrawRect& rect);
DrawObject NewPolygonRegion(const DrawPoint* points, int count, int fillMode);
DrawObject NewPolyPolygonRegion(const DrawPoint* points, const int* counts, int polygons, int fillMode);
DrawObject NewEllipticRegion(int32_t left, int32_t top, int32_t right, int32_t bottom);
DrawObject NewRoundRectRegion(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ellipseWidth,
                              int32_t ellipseHeight);
// A region from rectangles in banded order (as RegionRectangles gives them)
// or in any order; overlapping rectangles are joined.
DrawObject NewRegionFromRects(const DrawRect* rects, size_t count);
// Region data: a 32-byte header (size 32, type 1, count, data size, bounds)
// then the rectangles, as the stored form of a region.
std::vector<uint8_t> GetRegionData(DrawObject region);
DrawObject NewRegionFromData(const uint8_t* data, size_t size);
std::vector<DrawRect> RegionRectangles(DrawObject region);
int CombineRegions(DrawObject dest, DrawObject a, DrawObject b, int mode);
int OffsetRegion(DrawObject region, int32_t dx, int32_t dy);
bool RegionsEqual(DrawObject a, DrawObject b);
int GetRegionBounds(DrawObject region, DrawRect* bounds);
bool PointInRegion(DrawObject region, int32_t x, int32_t y);
bool RectInRegion(DrawObject region, const DrawRect& rect);
bool SetRectRegion(DrawObject region, int32_t left, int32_t top, int32_t right, int32_t bottom);

// ---------------------------------------------------------------------------
// Drawing objects

DrawObject NewPen(uint32_t style, int32_t width, ColorRef color);
DrawObject NewPenFromRecord(const LogicalPen& pen);
DrawObject NewSolidBrush(ColorRef color);
DrawObject NewHatchBrush(uint32_t hatch, ColorRef color);
// A pattern brush from a bitmap; a one-bit bitmap paints its 0 bits in the
// text colour and its 1 bits in the background colour of the context.
DrawObject NewPatternBrush(DrawObject bitmap);
// A pattern brush from a packed device-independent bitmap (header, colours, pixels).
DrawObject NewDibPatternBrush(const uint8_t* packedDib, size_t size, uint32_t colorUse);
DrawObject NewBrushFromRecord(const LogicalBrush& brush);
DrawObject NewFontFromRecord(const LogicalFont& font);
DrawObject NewPalette(const PaletteEntry* entries, int count);
DrawObject GetStockDrawingObject(int stock);
bool DeleteDrawingObject(DrawObject object);
int GetDrawingObjectKind(DrawObject object);  // 0 when not an object
bool GetPenRecord(DrawObject pen, LogicalPen* out);
bool GetBrushRecord(DrawObject brush, LogicalBrush* out);
// A pattern brush's one-bit bitmap: the first byte of each of its first 8
// rows in bottom-up storage order and its colour-table entries 0 and 1;
// false for other brushes and bitmaps of fewer than 8 rows or no colours.
bool GetBrushOneBitPattern(DrawObject brush, uint8_t rows[8], ColorRef colors[2]);
bool GetFontRecord(DrawObject font, LogicalFont* out);
bool GetBitmapInfo(DrawObject bitmap, BitmapInfo* out);
int GetPaletteEntries(DrawObject palette, int start, int count, PaletteEntry* out);  // count when out is null
int SetPaletteEntries(DrawObject palette, int start, int count, const PaletteEntry* entries);
int GetNearestPaletteIndex(DrawObject palette, ColorRef color);
// Palette entries that may be animated carry this flag.
constexpr uint8_t kPaletteEntryReserved = 0x01;
// Replaces the entries from start that carry the reserved flag (in the
// palette and in the new entries alike) at once; the count replaced.
int AnimatePalette(DrawObject palette, int start, int count, const PaletteEntry* entries);
// Live objects, for leak checks.
size_t CountDrawingObjects();

// ---------------------------------------------------------------------------
// Bitmaps

// A device-dependent bitmap: depth 1 (a plain black-and-white bitmap) or 32.
// `bits`, when given, are rows of (width × depth + 15) / 16 × 2 bytes, top-down.
DrawObject NewBitmap(int32_t width, int32_t height, int planes, int bitsPerPixel, const void* bits);
DrawObject NewCompatibleBitmap(DeviceContext dc, int32_t width, int32_t height);
// A bitmap section of depth 1, 4, 8, 16, 24 or 32 whose pixels the caller may
// reach directly through *bits, in the row order of the header.
DrawObject NewDibSection(const BitmapInfoHeader& header, const RgbQuad* colors, uint32_t colorUse,
                         const uint32_t* masks, uint8_t** bits, DeviceContext dc = 0);
// A bitmap compatible with the context from a description and pixels.
DrawObject NewBitmapFromDib(DeviceContext dc, const DibDescription& dib, const uint8_t* bits, size_t bitsSize,
                            uint32_t colorUse);
int GetDibSectionColors(DrawObject bitmap, int start, int count, RgbQuad* out);
int SetDibSectionColors(DrawObject bitmap, int start, int count, const RgbQuad* colors);
// Reads rows of a bitmap as a device-independent bitmap of the description's
// depth (rows in its order); returns the rows copied. With bits null only the
// description is completed (size, colour table).
int GetDibPixels(DeviceContext dc, DrawObject bitmap, uint32_t startScan, uint32_t scans, uint8_t* bits,
                 DibDescription& dib, uint32_t colorUse);
// Writes rows of a device-independent bitmap (RLE included) into a bitmap.
int SetDibPixels(DeviceContext dc, DrawObject bitmap, uint32_t startScan, uint32_t scans, const uint8_t* bits,
                 size_t bitsSize, const DibDescription& dib, uint32_t colorUse);
// Expands 4- and 8-bit run-length data into uncompressed rows (bottom-up,
// padded). Returns false on a malformed stream; rows decoded so far are kept.
bool DecodeDibRle(const BitmapInfoHeader& header, const uint8_t* data, size_t size, std::vector<uint8_t>& rows);

// ---------------------------------------------------------------------------
// Device contexts

// Over a surface: a screen context of a window whose client area starts at
// `origin` in the surface, limited to `visible` (surface coordinates; none =
// the whole surface). The surface must outlive the context.
DeviceContext NewSurfaceContext(const PixelSurface& surface, DrawPoint origin = {}, DrawObject visible = 0);
// Whether a surface context may have changed its pixels since the last call
// (the display shows what contexts kept open drew).
bool TakeSurfaceTouched(DeviceContext dc);
// Moves a surface context to a new origin and visible region (after the
// window moved or was uncovered).
bool SetSurfaceContextPlacement(DeviceContext dc, DrawPoint origin, DrawObject visible);
// A printer context over a page surface at the given resolution, with its
// physical page and offsets; `information` makes an information context
// that answers queries and draws nothing.
struct PrinterPage {
    int32_t dpiX = 300;
    int32_t dpiY = 300;
    int32_t physicalWidth = 0;
    int32_t physicalHeight = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    // Some printer drivers leave scaling of device-independent bitmaps to
    // the program (no kRasterStretchDib in their raster capabilities).
    bool stretchesDibs = true;
    // The depth the printer answers (its page bitmap's, for a raster page).
    int32_t bitsPerPixel = 24;
};
DeviceContext NewPrinterContext(const PixelSurface& surface, const PrinterPage& page, bool information = false);
// An information context for the screen: answers queries, draws nothing.
DeviceContext NewScreenInformationContext();
// A memory context compatible with `dc` (0 = the screen): a 1 × 1 one-bit
// bitmap is selected until another bitmap is.
DeviceContext NewMemoryContext(DeviceContext dc);
bool DeleteContext(DeviceContext dc);
int QueryDeviceCaps(DeviceContext dc, int index);
// Screen properties used by QueryDeviceCaps of display contexts.
void SetScreenProperties(int32_t width, int32_t height, int32_t dpi);

DrawObject SelectDrawingObject(DeviceContext dc, DrawObject object);  // previous object, 0 on failure
DrawObject GetCurrentDrawingObject(DeviceContext dc, int kind);
DrawObject SelectContextPalette(DeviceContext dc, DrawObject palette, bool background);
int RealizeContextPalette(DeviceContext dc);
// The screen's palette as the context sees it: its selected palette, else
// the default one (count when out is null).
int GetSystemPaletteEntries(DeviceContext dc, int start, int count, PaletteEntry* out);

int SaveContext(DeviceContext dc);                 // level, 0 on failure
bool RestoreContext(DeviceContext dc, int level);  // level < 0: relative

ColorRef SetTextColor(DeviceContext dc, ColorRef color);
ColorRef GetTextColor(DeviceContext dc);
ColorRef SetBackgroundColor(DeviceContext dc, ColorRef color);
ColorRef GetBackgroundColor(DeviceContext dc);
int SetBackgroundMode(DeviceContext dc, int mode);
int GetBackgroundMode(DeviceContext dc);
int SetRop2(DeviceContext dc, int rop2);
int GetRop2(DeviceContext dc);
int SetPolyFillMode(DeviceContext dc, int mode);
int GetPolyFillMode(DeviceContext dc);
int SetStretchMode(DeviceContext dc, int mode);
int GetStretchMode(DeviceContext dc);
uint32_t SetTextAlign(DeviceContext dc, uint32_t align);
uint32_t GetTextAlign(DeviceContext dc);
int SetTextCharacterExtra(DeviceContext dc, int extra);
int GetTextCharacterExtra(DeviceContext dc);
int SetMapMode(DeviceContext dc, int mode);
int GetMapMode(DeviceContext dc);
// The graphics mode; back to compatible only while the world transform is
// the identity (0 when refused, else the old mode).
int SetGraphicsMode(DeviceContext dc, int mode);
int GetGraphicsMode(DeviceContext dc);
// Advanced mode only. Scaling and moving transforms are drawn with; turning
// or shearing ones (m12, m21 not 0), singular ones and transforms on
// metafile contexts, which cannot record them, are refused.
bool SetWorldTransform(DeviceContext dc, const WorldTransform& transform);
bool GetWorldTransform(DeviceContext dc, WorldTransform* out);
bool SetWindowOrigin(DeviceContext dc, int32_t x, int32_t y, DrawPoint* old = nullptr);
bool GetWindowOrigin(DeviceContext dc, DrawPoint* out);
bool SetWindowExtent(DeviceContext dc, int32_t cx, int32_t cy, DrawSize* old = nullptr);
bool GetWindowExtent(DeviceContext dc, DrawSize* out);
bool SetViewportOrigin(DeviceContext dc, int32_t x, int32_t y, DrawPoint* old = nullptr);
bool GetViewportOrigin(DeviceContext dc, DrawPoint* out);
bool SetViewportExtent(DeviceContext dc, int32_t cx, int32_t cy, DrawSize* old = nullptr);
bool GetViewportExtent(DeviceContext dc, DrawSize* out);
bool OffsetWindowOrigin(DeviceContext dc, int32_t dx, int32_t dy);
bool OffsetViewportOrigin(DeviceContext dc, int32_t dx, int32_t dy);
bool SetBrushOrigin(DeviceContext dc, int32_t x, int32_t y, DrawPoint* old = nullptr);
bool GetBrushOrigin(DeviceContext dc, DrawPoint* out);
bool LogicalToDevice(DeviceContext dc, DrawPoint* points, int count);
bool DeviceToLogical(DeviceContext dc, DrawPoint* points, int count);
bool GetCurrentPosition(DeviceContext dc, DrawPoint* out);

// Clipping (regions in device coordinates, rectangles in logical ones).
int SelectClipRegion(DeviceContext dc, DrawObject region);  // none removes the clip
int ExtSelectClipRegion(DeviceContext dc, DrawObject region, int mode);
// 1 and the clip copied into `region` when there is one, 0 when none, -1 on error.
int GetClipRegion(DeviceContext dc, DrawObject region);
int IntersectClipRect(DeviceContext dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
int ExcludeClipRect(DeviceContext dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
int OffsetClipRegion(DeviceContext dc, int32_t dx, int32_t dy);
int GetClipBox(DeviceContext dc, DrawRect* out);  // logical coordinates
bool IsRectVisible(DeviceContext dc, const DrawRect& rect);
bool IsPointVisible(DeviceContext dc, int32_t x, int32_t y);

// ---------------------------------------------------------------------------
// Drawing (logical coordinates)

bool MoveTo(DeviceContext dc, int32_t x, int32_t y, DrawPoint* old = nullptr);
bool LineTo(DeviceContext dc, int32_t x, int32_t y);
bool DrawPolyline(DeviceContext dc, const DrawPoint* points, int count);
bool DrawPolygon(DeviceContext dc, const DrawPoint* points, int count);
bool DrawPolyPolygon(DeviceContext dc, const DrawPoint* points, const int* counts, int polygons);
bool DrawPolyBezier(DeviceContext dc, const DrawPoint* points, int count);
bool DrawRectangle(DeviceContext dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
bool DrawRoundRect(DeviceContext dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t ellipseWidth,
                   int32_t ellipseHeight);
bool DrawEllipse(DeviceContext dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Arcs run counterclockwise from the radial through (xs, ys) to the radial through (xe, ye).
bool DrawArc(DeviceContext dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
             int32_t xe, int32_t ye);
bool DrawPie(DeviceContext dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
             int32_t xe, int32_t ye);
bool DrawChord(DeviceContext dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
               int32_t xe, int32_t ye);
ColorRef SetPixelColor(DeviceContext dc, int32_t x, int32_t y, ColorRef color);
ColorRef GetPixelColor(DeviceContext dc, int32_t x, int32_t y);  // kInvalidColor outside
bool FillRectWithBrush(DeviceContext dc, const DrawRect& rect, DrawObject brush);
bool FrameRectWithBrush(DeviceContext dc, const DrawRect& rect, DrawObject brush);
bool InvertRectangle(DeviceContext dc, const DrawRect& rect);
bool FillRegionWithBrush(DeviceContext dc, DrawObject region, DrawObject brush);
bool FrameRegionWithBrush(DeviceContext dc, DrawObject region, DrawObject brush, int32_t width, int32_t height);
bool InvertRegionPixels(DeviceContext dc, DrawObject region);
bool PaintRegionWithBrush(DeviceContext dc, DrawObject region);  // the selected brush
// Pattern fill with a three-operand raster operation (source-free operations only).
bool PatternFill(DeviceContext dc, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop);
// The same for several rectangles in turn, as that many calls would fill
// them: the brush is realised once.
bool PatternFillRects(DeviceContext dc, const DrawRect* rects, size_t count, uint32_t rop);
// The frames of rectangles as a pen of penWidth by penHeight draws them, in
// turn: what PatternFillRects paints of each one's four sides (the top and
// bottom short of the right and left edges by a pen width, the right and
// left short of the bottom and top by a pen height).
bool PatternFillFrames(DeviceContext dc, const DrawRect* rects, size_t count, int32_t penWidth, int32_t penHeight,
                       uint32_t rop);
// Block transfers: source pixels converted to the destination's depth, then
// combined with the destination (and the brush) by the raster operation.
bool TransferBlock(DeviceContext dest, int32_t x, int32_t y, int32_t width, int32_t height, DeviceContext source,
                   int32_t sx, int32_t sy, uint32_t rop);
bool StretchBlock(DeviceContext dest, int32_t x, int32_t y, int32_t width, int32_t height, DeviceContext source,
                  int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t rop);
// Masked transfer: where the one-bit mask is 1 the foreground operation
// (the low byte of bits 16-23 of `rops`), where it is 0 the background
// operation (bits 24-31).
bool MaskedTransfer(DeviceContext dest, int32_t x, int32_t y, int32_t width, int32_t height, DeviceContext source,
                    int32_t sx, int32_t sy, DrawObject mask, int32_t mx, int32_t my, uint32_t rops);
constexpr uint32_t MakeMaskRops(uint32_t foreground, uint32_t background) {
    return ((background << 8) & 0xFF000000u) | foreground;
}
// Draws device-independent pixels (rows as the header says, RLE included).
int StretchDibPixels(DeviceContext dc, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx, int32_t sy,
                     int32_t sw, int32_t sh, const uint8_t* bits, size_t bitsSize, const DibDescription& dib,
                     uint32_t colorUse, uint32_t rop);
int SetDibPixelsToDevice(DeviceContext dc, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx,
                         int32_t sy, uint32_t startScan, uint32_t scans, const uint8_t* bits, size_t bitsSize,
                         const DibDescription& dib, uint32_t colorUse);
// Moves the pixels of a logical rectangle by (dx, dy) within the clip
// rectangle (the scrolled one when null); the area left uncovered comes back
// in device coordinates, as clip regions are given.
bool ScrollContextRect(DeviceContext dc, int32_t dx, int32_t dy, const DrawRect& scroll, const DrawRect* clip,
                       DrawObject updateRegion, DrawRect* update);

// The bitmap currently selected into a memory context (0 for other contexts).
DrawObject GetContextBitmap(DeviceContext dc);
// Reads the destination pixel as its stored value (index or packed colour).
bool GetPixelValue(DeviceContext dc, int32_t x, int32_t y, uint32_t* value);

// ---------------------------------------------------------------------------
// Paths: figures traced by the drawing calls between BeginContextPath and
// EndContextPath are recorded instead of drawn, then become a region, are
// stroked or are filled.

bool BeginContextPath(DeviceContext dc);
bool EndContextPath(DeviceContext dc);
bool CloseContextFigure(DeviceContext dc);
DrawObject PathToRegion(DeviceContext dc);  // consumes the path; 0 when none
// Paint the finished path with the pen (as one outline) or fill its closed
// figures with the brush; both consume it.
bool StrokeContextPath(DeviceContext dc);
bool FillContextPath(DeviceContext dc);
bool AbortContextPath(DeviceContext dc);

}  // namespace sys

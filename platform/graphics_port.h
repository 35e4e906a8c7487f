// Graphics ports and their drawing procedures.
//
// A GraphicsPort wraps a system device context and adds the drawing state the
// program expects: a port rectangle and visible region in port coordinates, a
// pen (location, size, transfer mode, 8x8 pattern), RGB colours, pen, fill and
// background patterns, text settings, a replaceable table of 20 drawing
// procedures, and polygon and region recording. One port is current; the
// drawing verbs (FrameShortRect, PaintRegion, DrawLineTo...) work on it and
// never draw themselves: each calls the slot of the port's DrawingProcs
// table, or the default when the port has none. Printing and picture
// recording replace slots. Document windows, offscreen buffers and worlds,
// printing and plug-in modules all draw through ports.
#pragma once

#include <cstdint>

#include "platform/fixed.h"
#include "platform/memory.h"
#include "platform/pixel_map.h"
#include "system/draw/draw.h"
#include "system/draw/metafile.h"
#include "system/window/window.h"

// ---------------------------------------------------------------------------
// Patterns

constexpr std::uint16_t kOneBitPattern = 0;
constexpr std::uint16_t kPixelPattern = 1;
constexpr std::uint16_t kSolidColorPattern = 2;

constexpr std::uint8_t kPatternOwned = 1;
constexpr std::uint8_t kPatternStandardGrey = 2;
constexpr std::uint8_t kPatternSolid = 4;
constexpr std::uint8_t kPatternIrregular = 8;
constexpr std::uint8_t kPatternStockBrush = 16;
constexpr std::uint16_t kBrushStale = 0xFFFF;

struct PatternRecord {
    std::uint16_t kind;
    Handle pixelMap;  // a pixel pattern's PixelMapRecord
    sys::ColorRef systemColor;
    std::uint16_t brushStale;
    sys::DrawObject brush;
    std::uint8_t flags;
    std::uint8_t bits[8];  // one row a byte, most significant bit leftmost
};

struct PenState {
    ShortPoint location;
    ShortPoint size;
    std::uint16_t mode;
    std::uint8_t bits[8];
};
static_assert(sizeof(PenState) == 18);

// ---------------------------------------------------------------------------
// Drawing procedures

// Verbs of the shape procedures.
constexpr std::int16_t kFrameVerb = 0;
constexpr std::int16_t kPaintVerb = 1;
constexpr std::int16_t kEraseVerb = 2;
constexpr std::int16_t kInvertVerb = 3;
constexpr std::int16_t kFillVerb = 4;

struct MetafilePlayback;

using TextProc = void (*)(std::int16_t count, const char* text, ShortPoint numerator, ShortPoint denominator);
using LineProc = void (*)(std::uint32_t point);  // h low, v high
using RectProc = void (*)(std::int16_t verb, const ShortRect* rect);
using RoundRectProc = void (*)(std::int16_t verb, const ShortRect* rect, std::int16_t ovalWidth,
                               std::int16_t ovalHeight);
using OvalProc = void (*)(std::int16_t verb, const ShortRect* rect);
using ArcProc = void (*)(std::int16_t verb, const ShortRect* rect, std::int16_t start, std::int16_t arc);
using PolygonProc = void (*)(std::int16_t verb, Handle polygon);
using RegionProc = void (*)(std::int16_t verb, sys::DrawObject region);
using BitsProc = void (*)(const PixelMapRecord* source, const ShortRect* sourceRect,
                          const ShortRect* destinationRect, std::int16_t mode, sys::DrawObject maskRegion);
using CommentProc = void (*)(std::int16_t kind, std::int16_t size, Handle data);
using TextMeasureProc = std::int32_t (*)(std::int16_t count, const char* text, ShortPoint* numerator,
                                         ShortPoint* denominator, void* fontInfo);
using PictureProc = void (*)(void* data, std::int32_t size);
using MetafileRecordProc = bool (*)(sys::DrawObject* handles, const sys::MetafileRecord* record,
                                    std::uint32_t objectCount, MetafilePlayback* context);
using ExtTextProc = bool (*)(std::int32_t h, std::int32_t v, std::uint32_t options, const ShortRect* clip,
                             const char* text, std::int32_t count, const std::int32_t* widths);

struct DrawingProcs {
    TextProc text;                      // 0
    LineProc line;                      // 1
    RectProc rect;                      // 2
    RoundRectProc roundRect;            // 3
    OvalProc oval;                      // 4
    ArcProc arc;                        // 5
    PolygonProc polygon;                // 6
    RegionProc region;                  // 7
    BitsProc bits;                      // 8
    CommentProc comment;                // 9
    TextMeasureProc textMeasure;        // 10
    PictureProc pictureRead;            // 11
    PictureProc pictureWrite;           // 12
    MetafileRecordProc metafileRecord;  // 13
    void* unused[5];                    // 14-18
    ExtTextProc extText;                // 19
};
static_assert(sizeof(DrawingProcs) == 20 * sizeof(void*));

void InitDrawingProcs(DrawingProcs* table);

// ---------------------------------------------------------------------------
// The port

// Port kinds (the low four bits of the flags) and flags.
constexpr std::uint32_t kPortKindMask = 0xF;
constexpr std::uint32_t kMemoryPort = 0;
constexpr std::uint32_t kWindowPort = 1;
constexpr std::uint32_t kWorldPort = 2;
constexpr std::uint32_t kPrinterPort = 3;
constexpr std::uint32_t kPortOwnsDC = 0x10;
constexpr std::uint32_t kPortWindowDC = 0x20;
constexpr std::uint32_t kPortPenSelected = 0x40;
constexpr std::uint32_t kPortBrushSelected = 0x80;
constexpr std::uint32_t kPortSolidPen = 0x100;
constexpr std::uint32_t kPortZeroOrigin = 0x200;
constexpr std::uint32_t kPortRectClip = 0x400;
constexpr std::uint32_t kPortForeExact = 0x800;
constexpr std::uint32_t kPortBackExact = 0x1000;
constexpr std::uint32_t kPortPathOpen = 0x10000;  // lines go into the port path

struct GraphicsPort {
    sys::DeviceContext dc;
    PixelMapRecord* pixelMap;  // the drawing surface: the port's own map, or one set by SetPortPixelMap
    std::uint16_t version;  // 0xC000
    std::uint16_t reserved1;
    Handle colorState;  // 26 bytes; the first 6 the operation colour
    ShortRect portRect;
    sys::DrawObject visibleRegion;
    std::uint32_t reserved2;
    Handle backPattern;
    RGBColor foreColor;
    RGBColor backColor;
    ShortPoint penLocation;
    ShortPoint penSize;
    Handle penPattern;
    Handle fillPattern;
    std::uint16_t penMode;
    std::int16_t penVisibility;  // below 0 nothing is drawn
    std::uint16_t textFont;
    std::uint16_t textFace;  // 4 underline
    std::uint16_t textMode;
    std::uint16_t textSize;
    sys::ColorRef foreSystemColor;
    sys::ColorRef backSystemColor;
    std::uint32_t commentsOff;
    Handle regionRecording;
    Handle polygonRecording;
    DrawingProcs* drawingProcs;
    sys::DeviceContext ownDC;
    std::uint32_t flags;
    sys::WindowHandle window;
    // Window ports: the palette colour table and its flags. Offscreen worlds:
    // the world's device (in paletteTable), the bitmap swapped out of the DC
    // while the world's bitmap is in (swappedBitmap), and the second flag
    // word (kWorldDeviceNotOwned).
    Handle paletteTable;
    std::uint16_t paletteFlags;
    std::uint16_t flags2;
    sys::DrawObject swappedBitmap;
    // Kept for the port's own use: its own pixel map record, the pen built
    // for it, the bitmap selected into its DC before SetPortPixelMap.
    Handle ownPixelMap;
    sys::DrawObject pen;
    sys::DrawObject savedBitmap;
};

constexpr std::uint16_t kPortVersion = 0xC000;
constexpr std::int32_t kColorStateSize = 26;

// Lifecycle and current port.
void OpenGraphicsPort(GraphicsPort* port);
void InitGraphicsPort(GraphicsPort* port);
void CloseGraphicsPort(GraphicsPort* port);
void GetCurrentPort(GraphicsPort** out);
GraphicsPort* CurrentPort();
// Paints what is invalid in the window of the current port at once
// (nothing without one).
void UpdateDocumentWindowNow();
void SetCurrentPort(GraphicsPort* port);
void ForEachGraphicsPort(bool (*callback)(GraphicsPort* port, void* data), void* data);
void AttachPortToWindow(GraphicsPort* port, sys::WindowHandle window);
void OpenWindowPort(GraphicsPort* port, sys::WindowHandle window);
void AttachPortToDeviceContext(GraphicsPort* port, sys::DeviceContext dc);
void SetPortPixelMap(PixelMapRecord* map);
void CopyDCState(sys::DeviceContext from, sys::DeviceContext to);
// Takes over the refreshed screen pixel map (after a display change).
bool RefreshScreenPortMap(GraphicsPort* port, void* data);

// Colours and patterns.
void SetForeColorRGB(const RGBColor& color);
void SetBackColorRGB(const RGBColor& color);
void SetForeColorFromCode(std::int32_t code);
void SetBackColorFromCode(std::int32_t code);
RGBColor ColorFromCode(std::int32_t code);
void SetForeColorFromPaletteIndex(int index);
void SetOperationColor(const RGBColor& color);
bool SetColorDithering(bool on);
bool GetColorDithering();
sys::ColorRef RGBToSystemColor(const RGBColor& color, bool* exact);
void SetPenPattern(const std::uint8_t bits[8]);
// Makes the pattern resource (PAT) with this id the pen pattern; the
// standard one stands in when the resources lack it.
void SetPenPatternResource(std::int16_t id, bool blackWhenMissing = false);
void SetBackPattern(const std::uint8_t bits[8]);
void SetCurrentPenPattern(Handle record);
void SetPortPenPattern(GraphicsPort* port, Handle record);
void SetCurrentBackPattern(Handle record);
void SetPortBackPattern(GraphicsPort* port, Handle record);
Handle NewPatternRecord();
void CopyPatternRecord(Handle from, Handle to);
void MakeSolidPatternRecord(Handle record, const RGBColor& color);
void DisposePatternRecord(Handle record);
PatternRecord* PatternRecordOf(Handle record);
void SetPenMode(std::uint16_t mode);
void SetPenSize(std::int16_t h, std::int16_t v);
void ResetPen();
void GetPenState(PenState* out);
void SetPenState(const PenState* in);
void RebuildPortPen(GraphicsPort* port);
void SetPortTextFont(std::uint16_t fontNumber);
void GetFontInfo(std::int16_t* ascent, std::int16_t* descent, std::int16_t* widest, std::int16_t* leading);
std::int16_t GetDrawingError();
// Selects the port's font (number, face, size) into its context; the
// previous font is returned for restoring. The font table replaces the
// chooser when it starts.
using PortFontChooser = sys::DrawObject (*)(std::uint16_t fontNumber, std::uint16_t face, std::uint16_t size);
void SetPortFontChooser(PortFontChooser chooser);
sys::DrawObject SelectPortFont(GraphicsPort* port);

// Coordinates, clipping and repainting (port coordinates).
void SetPortOrigin(std::int16_t h, std::int16_t v);
void SetPortSize(std::int16_t width, std::int16_t height);
void PortPointToScreen(ShortPoint* point);
void ScreenPointToPort(ShortPoint* point);
void ClipToShortRect(const ShortRect& rect);
void SetClipRegion(sys::DrawObject region);
void GetClipRegion(sys::DrawObject region);
void ClipToPortRect(GraphicsPort* port);
bool ScrollPortRect(const ShortRect& rect, std::int16_t dh, std::int16_t dv, sys::DrawObject updateRegion);
void InvalidatePortRect(const ShortRect& rect);
void ValidatePortRect(const ShortRect* rect);
void InvalidatePortRegion(sys::DrawObject region);
void ValidatePortRegion(sys::DrawObject region);

// ---------------------------------------------------------------------------
// Drawing verbs (current port; each goes through its slot)

void MovePenTo(std::int16_t h, std::int16_t v);
void MovePenBy(std::int16_t dh, std::int16_t dv);
void DrawLineTo(std::int16_t h, std::int16_t v);
void DrawLineBy(std::int16_t dh, std::int16_t dv);
void FrameShortRect(const ShortRect& rect);
void PaintShortRect(const ShortRect& rect);
// The same for many rectangles; with the default procedure, in one call
// that realises the pen's brush once and paints the rectangles in order:
// the pixels of the calls one by one.
void FrameShortRects(const ShortRect* rects, std::size_t count);
void PaintShortRects(const ShortRect* rects, std::size_t count);
void EraseShortRect(const ShortRect& rect);
void InvertShortRect(const ShortRect& rect);
void FillShortRect(const ShortRect& rect);
void FrameRoundRect(const ShortRect& rect, std::int16_t ovalWidth, std::int16_t ovalHeight);
void PaintRoundRect(const ShortRect& rect, std::int16_t ovalWidth, std::int16_t ovalHeight);
void EraseRoundRect(const ShortRect& rect, std::int16_t ovalWidth, std::int16_t ovalHeight);
void InvertRoundRect(const ShortRect& rect, std::int16_t ovalWidth, std::int16_t ovalHeight);
void FrameOval(const ShortRect& rect);
void PaintOval(const ShortRect& rect);
void EraseOval(const ShortRect& rect);
void InvertOval(const ShortRect& rect);
void FrameArc(const ShortRect& rect, std::int16_t start, std::int16_t arc);
void PaintArc(const ShortRect& rect, std::int16_t start, std::int16_t arc);
void EraseArc(const ShortRect& rect, std::int16_t start, std::int16_t arc);
void FramePolygon(Handle polygon);
void PaintPolygon(Handle polygon);
void ErasePolygon(Handle polygon);
void InvertPolygon(Handle polygon);
void FrameRegion(sys::DrawObject region);
void PaintRegion(sys::DrawObject region);
void EraseRegion(sys::DrawObject region);
void InvertRegion(sys::DrawObject region);
void DrawTextRun(const char* text, std::int16_t first, std::int16_t count);
void DrawCString(const char* string);
void DrawCharacter(char character);
std::int32_t MeasureTextWidth(const char* text, std::int16_t first, std::int16_t count);
std::int32_t MeasureStringWidth(const char* string);
std::int32_t MeasureCharWidth(char character);
bool DrawTextExtended(std::uint32_t flags, std::int32_t h, std::int32_t v, std::uint32_t options,
                      const ShortRect* rect, const char* text, std::int32_t count, const std::int32_t* widths);
void SendPictureComment(std::int16_t kind, std::int16_t size, Handle data);

// Pen moves and lines in page coordinates (Fixed), mapped to the view at the
// current document's scale; the Xform forms pass the point through a
// transform first, the By forms go from the remembered page position.
void MovePenToFixed(Fixed h, Fixed v);
void DrawLineToFixed(Fixed h, Fixed v);
void MovePenToFixedXform(Fixed h, Fixed v, const struct TransformRecord* transform);
void DrawLineToFixedXform(Fixed h, Fixed v, const struct TransformRecord* transform);
void MovePenByFixedXform(Fixed dh, Fixed dv, const struct TransformRecord* transform);
void DrawLineByFixedXform(Fixed dh, Fixed dv, const struct TransformRecord* transform);
FixedPoint GetPenPagePosition();

// The current port's 26-byte colour-state block (three RGB colours, the
// first the operation colour), or null.
RGBColor* GetPortColorState();
// Set while drawing goes to a one-bit target (monochrome drawing).
bool GetOneBitTargetFlag();
bool SetOneBitTargetFlag(bool on);  // the previous value

// The defaults.
void DefaultTextProc(std::int16_t count, const char* text, ShortPoint numerator, ShortPoint denominator);
void DefaultLineProc(std::uint32_t point);
void DefaultRectProc(std::int16_t verb, const ShortRect* rect);
void DefaultRoundRectProc(std::int16_t verb, const ShortRect* rect, std::int16_t ovalWidth, std::int16_t ovalHeight);
void DefaultOvalProc(std::int16_t verb, const ShortRect* rect);
void DefaultArcProc(std::int16_t verb, const ShortRect* rect, std::int16_t start, std::int16_t arc);
void DefaultPolygonProc(std::int16_t verb, Handle polygon);  // no polygon: frees the shared point buffer
void DefaultRegionProc(std::int16_t verb, sys::DrawObject region);
void DefaultBitsProc(const PixelMapRecord* source, const ShortRect* sourceRect, const ShortRect* destinationRect,
                     std::int16_t mode, sys::DrawObject maskRegion);
void DefaultCommentProc(std::int16_t kind, std::int16_t size, Handle data);
// Frees the buffer the PostScript comments are sent through; the printing
// layer calls it when a print session opens and closes.
void ReleaseCommentBuffer();
std::int32_t DefaultTextMeasureProc(std::int16_t count, const char* text, ShortPoint* numerator,
                                    ShortPoint* denominator, void* fontInfo);
bool DefaultExtTextProc(std::int32_t h, std::int32_t v, std::uint32_t options, const ShortRect* clip,
                        const char* text, std::int32_t count, const std::int32_t* widths);
sys::DrawPoint ArcAnglePoint(const ShortRect& rect, int angle);
// The printer escape a comment goes out through (printing installs it).
using PrinterEscapeProc = int (*)(sys::DeviceContext dc, int escape, int count, const void* data);
PrinterEscapeProc SetPrinterEscapeProc(PrinterEscapeProc proc);  // the previous one

// Transfer modes 8 to 15 of the pen.
struct PenModeEntry {
    std::uint32_t patternRop;
    int rop2;
    int background;
};
const PenModeEntry& PenModeInfo(std::uint16_t mode);

// ---------------------------------------------------------------------------
// Recording

struct PolygonRecord {
    std::uint16_t size;  // 10 + 4 per point
    ShortRect bounds;
    ShortPoint points[1];
};
constexpr std::int32_t kPolygonHeaderSize = 10;
Handle BeginPolygon();
void EndPolygon();
void OffsetPolygon(Handle polygon, std::int16_t dh, std::int16_t dv);
void BeginRegionRecording();
void EndRegionRecording(sys::DrawObject region);
// The port path: the lines drawn between BeginPortPath and EndPortPath are
// kept as one path instead of drawn; the finished path is then stroked with
// the pen (every pixel it covers painted once, so an XOR trace leaves no
// gaps at its joints), filled with the pen pattern, or made a region in
// port coordinates (0 when there is none). Each of the three consumes it.
void BeginPortPath();
void EndPortPath();
void StrokePortPath();
void FillPortPath();
sys::DrawObject PortPathToRegion();

// ---------------------------------------------------------------------------
// Regions and 16-bit rectangles

bool IsRegionEmpty(sys::DrawObject region);
void MapRegionToRect(sys::DrawObject region, const ShortRect& from, const ShortRect& to);
struct LongRect {
    std::int32_t left, top, right, bottom;
};
sys::DrawObject BuildRegionFromRects(const LongRect* rects, std::int32_t count, std::uint8_t* buffer,
                                     std::int32_t bufferSize);
void InsetRegion(sys::DrawObject region, std::int16_t dh, std::int16_t dv);
std::int16_t BitMapToRegion(sys::DrawObject region, const PixelMapRecord* map);
bool IsShortRectInRegion(const ShortRect& rect, sys::DrawObject region);

void SetShortRect(ShortRect* rect, std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom);
void OffsetShortRect(ShortRect* rect, std::int16_t dh, std::int16_t dv);
void InsetShortRect(ShortRect* rect, std::int16_t dh, std::int16_t dv);
bool IntersectShortRects(const ShortRect& a, const ShortRect& b, ShortRect* out);
bool UnionShortRects(const ShortRect& a, const ShortRect& b, ShortRect* out);
bool IsPointInShortRect(std::uint32_t point, const ShortRect& rect);
void SubtractShortPoint(std::uint32_t point, ShortPoint* from);
void ShortPointsToRect(std::uint32_t a, std::uint32_t b, ShortRect* out);
void MapShortPoint(ShortPoint* point, const ShortRect& from, const ShortRect& to);
void MapShortRect(ShortRect* rect, const ShortRect& from, const ShortRect& to);
void PointToAngle(const ShortRect& rect, std::uint32_t point, std::int16_t* angle);

constexpr std::uint32_t PackShortPoint(std::int16_t h, std::int16_t v) {
    return std::uint32_t(std::uint16_t(h)) | (std::uint32_t(std::uint16_t(v)) << 16);
}
inline sys::DrawRect ToDrawRect(const ShortRect& r) { return {r.left, r.top, r.right, r.bottom}; }

// The working state of the one PICT conversion in progress, shared by the
// converter's frame (input, output, opcode loop), the metafile writer and
// the opcode handlers. One conversion runs at a time on the user-interface
// thread, so the state is one program-wide record.
//
// Used only by the PICT converter's own files.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/fixed.h"
#include "platform/memory.h"

class PictureStream;

namespace pict {

// Error codes: the step that failed in the high byte, the cause in the low.
constexpr std::uint16_t kEndOfPicture = 0x58;
constexpr std::uint16_t kReadShort = 0x10;    // from ReadPictBytes
constexpr std::uint16_t kReadCancel = 0x70;
constexpr std::uint16_t kSkipOutside = 0x20;  // from SkipPictBytes
constexpr std::uint16_t kWriteFailed = 0x10;  // from WriteMetafileBytes
inline std::uint16_t ReadFailure(std::uint8_t step, std::uint16_t cause) {
    return std::uint16_t((step << 8) | cause | 0x08);
}
inline std::uint16_t WriteFailure(std::uint8_t step, std::uint16_t cause) {
    return std::uint16_t((step << 8) | cause | 0x0A);
}
inline bool IsCancelCode(std::uint16_t code) { return (code & 0xF0) == 0x70; }

struct Rgb {
    std::uint16_t red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};
// 0x00BBGGRR of the 8-bit high bytes.
inline std::uint32_t PackedColor(const Rgb& c) {
    return std::uint32_t(c.red >> 8) | std::uint32_t(c.green >> 8) << 8 | std::uint32_t(c.blue >> 8) << 16;
}

struct PictReadState {
    std::uint16_t version = 1;
    std::uint16_t opcode = 0;
    std::int16_t frameTop = 0, frameLeft = 0, frameBottom = 0, frameRight = 0;
    std::uint16_t penMode = 8;
    std::int16_t ovalHeight = 1, ovalWidth = 1;
    Rgb highlight, drawing, foreground, background{0xFFFF, 0xFFFF, 0xFFFF};
    std::uint16_t fontNumber = 1;
    std::int16_t characterExtra = 0;
    std::int16_t ratioNumeratorV = 0, ratioNumeratorH = 0, ratioDenominatorV = 0, ratioDenominatorH = 0;
    // left, top, right, bottom
    std::array<std::int16_t, 4> lastRect{}, lastRoundRect{}, lastOval{}, lastArc{};
    Fixed resolutionH = -1, resolutionV = -1;
};

// Rows of a bitmap being built; `first` is where the data starts (chunks
// are filled from their end towards their start).
struct PixelDataChunk {
    std::vector<std::uint8_t> bytes;
    std::uint32_t first = 0;
    std::uint32_t Length() const { return std::uint32_t(bytes.size()) - first; }
};

struct BitmapInfoHeader {
    std::uint32_t size = 40;
    std::int32_t width = 0, height = 0;
    std::uint16_t planes = 1, bitCount = 0;
    std::uint32_t compression = 0, imageSize = 0;
    std::int32_t pixelsPerMetreX = 0, pixelsPerMetreY = 0;
    std::uint32_t colorsUsed = 0, colorsImportant = 0;
};

struct PixelMapRecord {
    // top, left, bottom, right
    std::int16_t srcTop = 0, srcLeft = 0, srcBottom = 0, srcRight = 0;
    std::int16_t dstTop = 0, dstLeft = 0, dstBottom = 0, dstRight = 0;
    std::uint16_t transferMode = 0;
    std::uint16_t rowBytes = 0;  // bit 15: a pixel map
    std::int16_t boundsTop = 0, boundsLeft = 0, boundsBottom = 0, boundsRight = 0;
    std::uint16_t pmVersion = 0, packType = 0;
    std::uint32_t packSize = 0;
    Fixed hRes = 0, vRes = 0;
    std::uint16_t pixelType = 0, pixelSize = 0, cmpCount = 0, cmpSize = 0;
    std::uint32_t planeBytes = 0, pmTable = 0, pmReserved = 0;
    std::uint32_t ctSeed = 0;
    std::uint16_t ctFlags = 0, ctSize = 0;
    std::uint16_t colorCount = 0;
    std::vector<std::uint8_t> colors;  // blue, green, red, 0
    BitmapInfoHeader info;
    std::uint32_t rop = 0;
    std::vector<PixelDataChunk> chunks;  // newest first
    std::uint32_t bitmapRowBytes = 0;
    std::vector<std::uint8_t> recordHeader;
    // A pattern given as one colour (a solid brush), not as bits.
    bool solid = false;
    Rgb solidColor;
    bool IsPixelMap() const { return (rowBytes & 0x8000) != 0; }
    std::uint16_t PictRowBytes() const { return rowBytes & 0x3FFF; }
};

struct RegionRecord {
    std::uint16_t size = 0;
    std::int16_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<std::int16_t> scan;  // native values
};

struct LogFont {
    std::int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
    std::uint8_t italic = 0, underline = 0, strikeOut = 0, charSet = 0, outPrecision = 0, clipPrecision = 0,
                 quality = 0, pitchAndFamily = 0;
    char faceName[32] = {};
};
static_assert(sizeof(LogFont) == 60);

struct PenRecord {
    std::uint16_t style = 0;
    std::int16_t widthH = 1, widthV = 1;
    std::uint32_t color = 0;
};

struct BrushRecord {
    std::uint16_t style = 1;
    std::uint32_t color = 0;
    std::uint16_t hatch = 0;
};

// Selection kinds.
enum SlotKind : std::uint32_t { kKindBrush = 0, kKindPen = 1, kKindFont = 2, kKindPixelMap = 4, kKindClip = 5 };
enum Slot : int {
    kSlotBackPattern = 0,
    kSlotPenPattern = 1,
    kSlotFillPattern = 2,
    kSlotHollowBrush = 3,
    kSlotPen = 4,
    kSlotNullPen = 5,
    kSlotFont = 6,
    kSlotPixelMap = 8,
    kSlotClip = 9,
    kSlotShapeClip = 10,
    kSlotCount = 11,
};

struct GdiObjectSlot {
    bool hasRecord = false;
    std::uint32_t kind = 0;
    std::int32_t index = -1;
    bool changed = false;
};

struct CachedValue {
    std::uint32_t value = 0;
    std::uint32_t stamp = 0;
};

struct MetafileWriterState {
    std::uint32_t epoch = 0;
    std::array<std::int32_t, 6> selected{-1, -1, -1, -1, -1, -1};
    std::array<std::uint8_t, 12> inUse{};
    std::array<GdiObjectSlot, kSlotCount> slots{};
    std::uint16_t objectCount = 1;
    std::uint32_t largestRecord = 0;
    std::vector<std::uint8_t> fontMap;
    std::uint32_t fontMapEntries = 0;
    CachedValue rasterOp{13, 0}, stretchMode{1, 0}, backgroundColor, textColor;
    std::int16_t penH = 0, penV = 0;
    std::uint32_t penStamp = 0;
    std::int16_t textH = 0, textV = 0;
    CachedValue polyFillMode, backgroundMode;
    std::int16_t originX = 0, originY = 0;
    bool ditherCopySeen = false;
    // The slots' records.
    std::array<PixelMapRecord, 3> patterns;
    BrushRecord hollowBrush;
    PenRecord pen, nullPen{5, 1, 1, 0};
    LogFont font;
    PixelMapRecord pixelMap;
    std::array<RegionRecord, 2> regions;  // slots 9 and 10
};

struct Conversion {
    // Input.
    PictureStream* file = nullptr;  // a file source, else the handle
    Handle source = kNoHandle;
    std::uint32_t inPosition = 0, inLength = 0;
    bool progress = false;
    bool cancelCheck = false;
    // Output.
    Handle output = kNoHandle;
    std::uint32_t outPosition = 0, outAllocated = 0;
    PictReadState read;
    MetafileWriterState writer;
    bool singlePixelMap = false;
    bool bitmapOutput = false;
};
Conversion& Context();

// Input and output streams.
std::uint16_t ReadPictBytes(void* destination, std::uint32_t count);
std::uint16_t SkipPictBytes(std::int32_t count);
std::uint16_t WriteMetafileBytes(const void* source, std::uint32_t count);
std::uint16_t MoveMetafileOutput(std::int32_t delta);
void RewindMetafileOutput();
std::uint16_t ReadPictOpcode(std::uint16_t* opcode);
std::uint16_t DispatchPictOpcode();

// Big-endian reads; the failure is the step with the read's cause.
std::uint16_t Read8(std::uint8_t* value, std::uint8_t step);
std::uint16_t Read16(std::uint16_t* value, std::uint8_t step);
std::uint16_t Read32(std::uint32_t* value, std::uint8_t step);
inline std::uint16_t ReadS16(std::int16_t* value, std::uint8_t step) {
    return Read16(reinterpret_cast<std::uint16_t*>(value), step);
}
// top, left, bottom, right read into left, top, right, bottom
std::uint16_t ReadRect(std::array<std::int16_t, 4>* ltrb, std::uint8_t step);

// A metafile record being built: the byte size, the function, the parameters.
class MetaRecord {
public:
    explicit MetaRecord(std::uint16_t function);
    MetaRecord& Add16(std::int32_t value);
    MetaRecord& Add32(std::uint32_t value);
    MetaRecord& AddBytes(const void* data, std::size_t count);
    std::vector<std::uint8_t>& Bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};
// length 0 writes the whole record; otherwise that many leading bytes (the
// caller writes the rest), the size field telling the whole.
std::uint16_t WriteMetafileRecord(std::vector<std::uint8_t>& record, std::uint16_t length);
inline std::uint16_t WriteRecord(MetaRecord& record) { return WriteMetafileRecord(record.Bytes(), 0); }

std::uint16_t BeginMetafile();
std::uint16_t RestartDeviceContext();
std::uint16_t SelectSlotObject(int slot);
std::uint16_t CreateSlotObject(int slot);
std::uint16_t PrepareSlotRasterOp(int slot);
std::uint16_t EnsureRasterOp(std::uint16_t value);
std::uint16_t EnsureBackgroundMode(std::uint16_t value);
std::uint16_t EnsurePolygonFillMode(std::uint16_t value);
std::uint16_t EnsureStretchMode(std::uint16_t value);
std::uint16_t EnsureTextColor(std::uint32_t color);
std::uint16_t EnsureBackgroundColor(std::uint32_t color);
std::uint16_t ApplyClipSlot(int slot);
bool InForce(std::uint32_t stamp);
// The pen-mode and transfer-mode tables; false for a mode outside them.
bool PenModeRasterOp(std::uint16_t penMode, std::uint16_t* rop2);
bool TransferModeRasterOp(std::uint16_t mode, std::uint32_t* rop3);
// The 8 x 8 two-colour pattern of a slot (colour 0, colour 1) and its bits.
void SetTwoColorPattern(PixelMapRecord& record, const std::uint8_t rows[8]);
// A bitmap header's pixels per metre for a resolution in dots per inch.
Fixed PixelsPerMetre(Fixed resolution);

// Opcode handlers (the drawing state and shapes, text, pixel maps).
std::uint16_t HandleStateOpcode(std::uint16_t opcode);
std::uint16_t HandleShapeOpcode(std::uint16_t opcode);
std::uint16_t HandleTextOpcode(std::uint16_t opcode);
std::uint16_t DrawPictBits(std::uint16_t opcode);
std::uint16_t ReadRegion(RegionRecord* region);
std::uint16_t ReadPatternIntoSlot(std::uint16_t type, int slot);
void RefreshSlotColors();
void RestoreForegroundDrawing();
// The pattern brush record (0x0142) of a two-colour or pixel pattern.
std::uint16_t WritePixelMapRecord(PixelMapRecord& record, bool bitmapOnly);
void FreePixelData(PixelMapRecord& record);
// One PackBits row of 8-bit indices re-encoded as a run-length row (with its
// end-of-row code) appended to `out`; 0 or 0x1638 when it does not fit the width.
std::uint16_t EncodePackBitsRowAsRle8(std::uint16_t packedCount, std::vector<std::uint8_t>& out,
                                      const std::uint8_t* packed, std::int32_t width);

}  // namespace pict

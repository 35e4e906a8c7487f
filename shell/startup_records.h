// Program-wide work records that start-up allocates once, before anything
// reads them, and the quit clean-up frees: the EPS export record, the
// per-language table block, the chained text-drawing work records, the
// scratch graphics port with its offscreen devices, the path geometry's
// shared records and the shared drawing records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fixed.h"
#include "platform/graphics_port.h"
#include "platform/memory.h"
#include "platform/transform.h"
#include "system/draw/draw.h"

// ---- EPS export record: zero-filled, with three 16-bit settings 0, 1 and 2 ----------
constexpr std::int32_t kEpsExportRecordSize = 114;
Handle GetEpsExportRecord();

// ---- Per-language table block --------------------------------------------------------
constexpr std::int32_t kLanguageTableBlockSize = 8314;
// The block's arrays, in their order, as byte offsets.
enum LanguageBlockOffset : std::int32_t {
    kBlockScratchArea = 0,              // 256 bytes, cleared again late in start-up
    kBlockFindText = 256,               // 82 bytes
    kBlockChangeText = 338,             // 82 bytes
    kBlockWorkAreas = 420,              // 56, 92, 56 and 92 bytes
    kBlockHyphenationLists = 716,       // HYPH 100 + n, 100 entries of 4 bytes
    kBlockHyphenationRules = 1116,      // HYPH 300 + n then HYPH 400 + n
    kBlockHyphenationSpecials = 1916,   // HYSP 1000 + n
    kBlockHyphenationConversions = 2316,// HCNV 300 + n
    kBlockHyphenationChecksums = 2716,  // 100 32-bit values
    kBlockStringList500 = 3116,         // 527 entries
    kBlockStringList501 = 5224,         // 28 entries
    kBlockStringList510 = 5336,         // 17 entries
    kBlockLanguageModules = 5404,       // 102 16-bit file numbers
    kBlockModuleLanguages = 5608,       // 102 bytes
    kBlockLanguageListA = 5710,         // 102 bytes
    kBlockLanguageListB = 5812,         // 102 bytes
    kBlockLanguagePointers = 5914,      // six lists of 100 entries of 4 bytes
};
std::uint8_t* GetLanguageTableBlock();  // null before start-up and after quit

// Late in start-up the block's scratch area is cleared again, with the empty
// one-byte string and the two font codes that go with it; the Find/Change
// text buffers are emptied and DAUX 1's first byte taken as the auxiliary
// dictionary setting.
void ResetLanguageScratchArea();
Handle GetEmptyOneByteString();             // one zero byte; kNoHandle outside a run
std::int16_t GetScratchFontCode(int index);  // 0 or 1
void ResetFindChangeTexts();
std::uint8_t GetAuxiliaryDictionarySetting();

// ---- Text-drawing work records: 16 of 2,002 bytes, each starting with the
// address of the next (the last with 0) --------------------------------------------------
constexpr int kTextDrawWorkRecordCount = 16;
constexpr std::int32_t kTextDrawWorkRecordSize = 2002;
std::uint8_t* GetFirstTextDrawWorkRecord();

// Steps of start-up that allocate the records above; freed by FreeStartupRecords.
void AllocateStartupRecords();

// ---- Scratch graphics port and the offscreen devices of three pixel formats ----------
constexpr int kScratchDeviceCount = 3;
bool OpenScratchGraphics();
GraphicsPort* GetScratchPort();
Handle GetScratchDevice(int index);  // 0x1481, 0x1608, 0x1488

// ---- Path geometry records -------------------------------------------------------------
struct GeometryWorkRecord {
    std::uint32_t fields[9];  // the fourth holds the work buffer, the fifth and sixth -1.0
};
static_assert(sizeof(GeometryWorkRecord) == 36);
constexpr std::int32_t kGeometryWorkBufferSize = 8000;
enum MarkerPolygon { kMarkerSmallSquare, kMarkerSquare, kMarkerDiamond, kMarkerTriangle, kMarkerMovable, kMarkerCount };
void AllocateGeometryRecords(bool monochrome);
void FreeGeometryBuffers();
const GeometryWorkRecord* GetGeometryWorkRecord();
std::uint8_t* GetGeometryWorkBuffer();
Handle GetMarkerPolygon(MarkerPolygon which);       // locked, polygon record
std::uint8_t* GetCurveWorkArea(int index);           // 0 to 2: 800, 800, 160 bytes
std::uint8_t* GetIntersectionWorkArea(int index);    // 0 to 3: 80 bytes each
sys::DrawObject GetGeometryRegion();

// ---- Shared drawing records: the text drawing transform, the shared drawing
// rectangle and three regions, with the program-wide values of the item editing
// and text drawing code --------------------------------------------------------------------
void InitSharedDrawingRecords();
void FreeSharedRegions();
const TransformRecord& GetTextDrawingTransform();
const ShortRect& GetSharedDrawingRect();
sys::DrawObject GetSharedRegion(int index);  // 0 to 2

// What the quit clean-up frees of all the above (the block, the work records, the
// scratch port and devices); the regions and geometry buffers go separately.
void FreeStartupRecords();

// ---- Print records: the print settings (672 bytes), a print work record (24)
// and the EPS job record (800), zero-filled ------------------------------------------
constexpr std::int32_t kPrintSettingsRecordSize = 672;
constexpr std::int32_t kPrintWorkRecordSize = 24;
constexpr std::int32_t kEpsJobRecordSize = 800;
void AllocatePrintRecords();
Handle GetPrintSettingsRecord();
Handle GetPrintWorkRecord();
Handle GetEpsJobRecord();

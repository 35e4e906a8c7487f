// Metafiles: drawing recorded as records (a 32-bit size in 16-bit words, a
// 16-bit function, 16-bit parameters in reverse argument order) behind an
// 18-byte header, and played back record by record.
#pragma once

#include <functional>
#include <vector>

#include "system/draw/draw.h"

namespace sys {

// Record functions.
constexpr uint16_t kMetaEof = 0x0000;
constexpr uint16_t kMetaRealizePalette = 0x0035;
constexpr uint16_t kMetaSetPalEntries = 0x0037;
constexpr uint16_t kMetaSetBkMode = 0x0102;
constexpr uint16_t kMetaSetMapMode = 0x0103;
constexpr uint16_t kMetaSetRop2 = 0x0104;
constexpr uint16_t kMetaSetPolyFillMode = 0x0106;
constexpr uint16_t kMetaSetStretchBltMode = 0x0107;
constexpr uint16_t kMetaSetTextCharExtra = 0x0108;
constexpr uint16_t kMetaRestoreDc = 0x0127;
constexpr uint16_t kMetaInvertRegion = 0x012A;
constexpr uint16_t kMetaPaintRegion = 0x012B;
constexpr uint16_t kMetaSelectClipRegion = 0x012C;
constexpr uint16_t kMetaSelectObject = 0x012D;
constexpr uint16_t kMetaSetTextAlign = 0x012E;
constexpr uint16_t kMetaDibCreatePatternBrush = 0x0142;
constexpr uint16_t kMetaDeleteObject = 0x01F0;
constexpr uint16_t kMetaCreatePatternBrush = 0x01F9;
constexpr uint16_t kMetaSetBkColor = 0x0201;
constexpr uint16_t kMetaSetTextColor = 0x0209;
constexpr uint16_t kMetaSetWindowOrg = 0x020B;
constexpr uint16_t kMetaSetWindowExt = 0x020C;
constexpr uint16_t kMetaSetViewportOrg = 0x020D;
constexpr uint16_t kMetaSetViewportExt = 0x020E;
constexpr uint16_t kMetaOffsetWindowOrg = 0x020F;
constexpr uint16_t kMetaOffsetViewportOrg = 0x0211;
constexpr uint16_t kMetaLineTo = 0x0213;
constexpr uint16_t kMetaMoveTo = 0x0214;
constexpr uint16_t kMetaOffsetClipRegion = 0x0220;
constexpr uint16_t kMetaFillRegion = 0x0228;
constexpr uint16_t kMetaSelectPalette = 0x0234;
constexpr uint16_t kMetaCreatePenIndirect = 0x02FA;
constexpr uint16_t kMetaCreateFontIndirect = 0x02FB;
constexpr uint16_t kMetaCreateBrushIndirect = 0x02FC;
constexpr uint16_t kMetaCreatePalette = 0x00F7;
constexpr uint16_t kMetaSaveDc = 0x001E;
constexpr uint16_t kMetaPolygon = 0x0324;
constexpr uint16_t kMetaPolyline = 0x0325;
constexpr uint16_t kMetaExcludeClipRect = 0x0415;
constexpr uint16_t kMetaIntersectClipRect = 0x0416;
constexpr uint16_t kMetaEllipse = 0x0418;
constexpr uint16_t kMetaFloodFill = 0x0419;
constexpr uint16_t kMetaRectangle = 0x041B;
constexpr uint16_t kMetaSetPixel = 0x041F;
constexpr uint16_t kMetaFrameRegion = 0x0429;
constexpr uint16_t kMetaTextOut = 0x0521;
constexpr uint16_t kMetaPolyPolygon = 0x0538;
constexpr uint16_t kMetaRoundRect = 0x061C;
constexpr uint16_t kMetaPatBlt = 0x061D;
constexpr uint16_t kMetaEscape = 0x0626;
constexpr uint16_t kMetaCreateRegion = 0x06FF;
constexpr uint16_t kMetaArc = 0x0817;
constexpr uint16_t kMetaPie = 0x081A;
constexpr uint16_t kMetaChord = 0x0830;
constexpr uint16_t kMetaBitBlt = 0x0922;
constexpr uint16_t kMetaDibBitBlt = 0x0940;
constexpr uint16_t kMetaExtTextOut = 0x0A32;
constexpr uint16_t kMetaStretchBlt = 0x0B23;
constexpr uint16_t kMetaDibStretchBlt = 0x0B41;
constexpr uint16_t kMetaSetDibToDev = 0x0D33;
constexpr uint16_t kMetaStretchDib = 0x0F43;

#pragma pack(push, 2)
struct MetafileHeader {
    uint16_t type = 1;         // 1 in memory, 2 on disk
    uint16_t headerSize = 9;   // in 16-bit words
    uint16_t version = 0x300;
    uint32_t size = 0;         // in 16-bit words, header included
    uint16_t objects = 0;
    uint32_t maxRecord = 0;    // in 16-bit words
    uint16_t parameters = 0;
};
// The header of a placeable metafile file, in front of the metafile.
struct PlaceableMetafileHeader {
    uint32_t key = 0x9AC6CDD7;
    uint16_t handle = 0;
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    uint16_t unitsPerInch = 0;
    uint32_t reserved = 0;
    uint16_t checksum = 0;
};
#pragma pack(pop)
static_assert(sizeof(MetafileHeader) == 18);
static_assert(sizeof(PlaceableMetafileHeader) == 22);

// One record of a metafile being read.
struct MetafileRecord {
    uint32_t size = 0;  // in 16-bit words, this header included
    uint16_t function = 0;
    const uint16_t* params = nullptr;
    uint32_t paramCount = 0;  // 16-bit parameters present
};

// A context that records the drawing done on it; drawing on it paints nothing.
DeviceContext NewMetafileContext();
// Ends the recording: the metafile (header and records), and the context is deleted.
std::vector<uint8_t> CloseMetafileContext(DeviceContext dc);

// Reads a metafile's header; false when it is malformed.
bool ReadMetafileHeader(const uint8_t* data, size_t size, MetafileHeader* out);
// Walks the records (bounded by the data and by the header's size) and
// calls `hook` for each until it returns false or the end record.
// Returns false for a malformed header.
bool ForEachMetafileRecord(const uint8_t* data, size_t size,
                           const std::function<bool(const MetafileRecord&)>& hook);
// Plays one record on a context with a table of object handles (the slots
// of the metafile's objects; 0 free). Creation records put their object in
// the first free slot. Returns false for a record it cannot play.
bool PlayMetafileRecord(DeviceContext dc, DrawObject* handles, uint32_t handleCount, const MetafileRecord& record);
// Plays a whole metafile: `hook` (optional) is offered every record first
// and plays it itself or declines (false: the record is played here). The
// objects made are deleted at the end.
bool PlayMetafile(DeviceContext dc, const uint8_t* data, size_t size,
                  const std::function<bool(DeviceContext, DrawObject*, uint32_t, const MetafileRecord&)>& hook = {});

}  // namespace sys

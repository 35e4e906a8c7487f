// The metafile side of the PICT converter: records appended to the output,
// the device context's settings cached so that each is written only when
// it changes, the drawing objects kept in slots and created lazily, the
// clip regions turned into clip records, and the font map.

#include <algorithm>
#include <cstring>

#include "pictures/pict_state.h"
#include "platform/resource_manager.h"
#include "system/draw/metafile.h"
#include "system/window/messages.h"
#include "system/window/window.h"

namespace pict {

namespace {
constexpr FourCharCode kFontMapType = MakeFourCharCode("P2MF");
constexpr std::uint32_t kFontMapEntryBytes = 60;
}  // namespace

MetaRecord::MetaRecord(std::uint16_t function) {
    bytes_.resize(6);
    std::memcpy(bytes_.data() + 4, &function, 2);
}

MetaRecord& MetaRecord::Add16(std::int32_t value) {
    const std::uint16_t v = std::uint16_t(value);
    return AddBytes(&v, 2);
}

MetaRecord& MetaRecord::Add32(std::uint32_t value) { return AddBytes(&value, 4); }

MetaRecord& MetaRecord::AddBytes(const void* data, std::size_t count) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + count);
    const std::uint32_t size = std::uint32_t(bytes_.size());
    std::memcpy(bytes_.data(), &size, 4);
    return *this;
}

std::uint16_t WriteMetafileRecord(std::vector<std::uint8_t>& record, std::uint16_t length) {
    Conversion& c = Context();
    std::uint32_t bytes;
    std::memcpy(&bytes, record.data(), 4);
    if (bytes < 6) bytes = std::uint32_t(record.size());
    const std::uint32_t words = (bytes + 1) / 2;
    std::uint8_t head[4];
    std::memcpy(head, &words, 4);
    const std::uint32_t count = length ? length : std::uint32_t(record.size());
    if (auto e = WriteMetafileBytes(head, 4)) return WriteFailure(0x1E, e);
    if (auto e = WriteMetafileBytes(record.data() + 4, count - 4)) return WriteFailure(0x1E, e);
    if (!length && (count & 1)) {
        const std::uint8_t pad = 0;
        if (auto e = WriteMetafileBytes(&pad, 1)) return WriteFailure(0x1E, e);
    }
    c.writer.largestRecord = std::max(c.writer.largestRecord, words * 2);
    return 0;
}

bool InForce(std::uint32_t stamp) { return stamp != 0 && stamp >= Context().writer.epoch; }

bool PenModeRasterOp(std::uint16_t penMode, std::uint16_t* rop2) {
    static constexpr std::uint16_t kTable[8] = {13, 9, 10, 12, 4, 3, 7, 15};
    if (penMode < 8 || penMode > 15) return false;
    *rop2 = kTable[penMode - 8];
    return true;
}

bool TransferModeRasterOp(std::uint16_t mode, std::uint32_t* rop3) {
    static constexpr std::uint32_t kLow[16] = {0xCC0020, 0x8800C6, 0x990066, 0xBB0226, 0x330008, 0x220326,
                                               0x660046, 0xEE0086, 0xF00021, 0xA000C9, 0xA50065, 0xAF0229,
                                               0x0F0001, 0x0A0329, 0x005A0049, 0xFC008A};
    switch (mode) {
        case 32: case 36: case 64: *rop3 = 0xCC0020; return true;
        case 33: case 35: case 39: *rop3 = 0x8800C6; return true;
        case 34: case 38: *rop3 = 0x990066; return true;
        case 37: *rop3 = 0xBB0226; return true;
        default: break;
    }
    if (mode > 15) return false;
    *rop3 = kLow[mode];
    return true;
}

namespace {

void PutColor(std::uint8_t* at, const Rgb& c) {
    at[0] = std::uint8_t(c.blue >> 8);
    at[1] = std::uint8_t(c.green >> 8);
    at[2] = std::uint8_t(c.red >> 8);
    at[3] = 0;
}

std::uint16_t WriteSimple(std::uint16_t function, std::initializer_list<std::int32_t> params) {
    MetaRecord r(function);
    for (std::int32_t p : params) r.Add16(p);
    return WriteRecord(r);
}

std::uint16_t EnsureWord(CachedValue& cache, std::uint16_t function, std::uint16_t value) {
    if (InForce(cache.stamp) && cache.value == value) return 0;
    if (auto e = WriteSimple(function, {value})) return e;
    cache.value = value;
    cache.stamp = Context().outPosition;
    return 0;
}

std::uint16_t EnsureColor(CachedValue& cache, std::uint16_t function, std::uint32_t color) {
    if (InForce(cache.stamp) && cache.value == color) return 0;
    MetaRecord r(function);
    r.Add32(color);
    if (auto e = WriteRecord(r)) return e;
    cache.value = color;
    cache.stamp = Context().outPosition;
    return 0;
}

}  // namespace

void SetTwoColorPattern(PixelMapRecord& record, const std::uint8_t rows[8]) {
    const PictReadState& s = Context().read;
    record = PixelMapRecord{};
    record.colorCount = 2;
    record.colors.assign(8, 0);
    PutColor(record.colors.data(), s.background);
    PutColor(record.colors.data() + 4, s.drawing);
    record.info.width = 8;
    record.info.height = 8;
    record.info.bitCount = 1;
    record.info.imageSize = 32;
    record.info.pixelsPerMetreX = record.info.pixelsPerMetreY = 2834;
    record.info.colorsUsed = 2;
    record.bitmapRowBytes = 4;
    record.boundsBottom = record.boundsRight = 8;
    record.srcBottom = record.srcRight = record.dstBottom = record.dstRight = 8;
    PixelDataChunk chunk;
    chunk.bytes.assign(32, 0);
    for (int k = 0; k < 8; ++k) chunk.bytes[std::size_t(k) * 4] = rows[7 - k];  // bottom row first
    record.chunks.push_back(std::move(chunk));
    MetaRecord header(sys::kMetaDibCreatePatternBrush);
    header.Add16(5).Add16(0);
    record.recordHeader = header.Bytes();
}

std::uint16_t BeginMetafile() {
    Conversion& c = Context();
    PictReadState& s = c.read;
    MetafileWriterState& w = c.writer;
    w = MetafileWriterState{};
    const std::uint32_t highlight = sys::GetSystemColor(sys::kColorHighlight);
    s.highlight = {std::uint16_t((highlight & 0xFF) * 257), std::uint16_t((highlight >> 8 & 0xFF) * 257),
                   std::uint16_t((highlight >> 16 & 0xFF) * 257)};
    w.originX = s.frameLeft;
    w.originY = s.frameTop;
    c.singlePixelMap = true;
    w.objectCount = 1;
    w.largestRecord = 0;
    Handle map = LoadResourceByType(kFontMapType, 1);
    const std::int32_t mapSize = map != kNoHandle ? GetHandleSize(map) : 0;
    if (mapSize >= std::int32_t(kFontMapEntryBytes))
        w.fontMap.assign(static_cast<const std::uint8_t*>(DerefHandle(map)),
                         static_cast<const std::uint8_t*>(DerefHandle(map)) + mapSize);
    // The conversion reads its copy; the resource is not kept loaded after it.
    if (map != kNoHandle) ReleaseResourceHandle(map);
    if (mapSize < std::int32_t(kFontMapEntryBytes)) return 0x1C3A;
    w.fontMapEntries = std::uint32_t(mapSize) / kFontMapEntryBytes;
    if (auto e = WriteSimple(sys::kMetaSetMapMode, {8})) return e;
    if (auto e = WriteSimple(sys::kMetaSetWindowOrg, {s.frameTop, s.frameLeft})) return e;
    if (auto e = WriteSimple(sys::kMetaSetWindowExt, {s.frameBottom - s.frameTop, s.frameRight - s.frameLeft})) return e;
    if (auto e = WriteSimple(sys::kMetaSetTextAlign, {24})) return e;
    if (auto e = WriteSimple(sys::kMetaSaveDc, {})) return e;
    w.epoch = c.outPosition;
    w.selected.fill(-1);
    static constexpr std::uint8_t kWhite[8] = {}, kBlack[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    SetTwoColorPattern(w.patterns[0], kWhite);
    SetTwoColorPattern(w.patterns[1], kBlack);
    SetTwoColorPattern(w.patterns[2], kBlack);
    w.pen = PenRecord{0, 1, 1, PackedColor(s.drawing)};
    w.nullPen = PenRecord{5, 1, 1, PackedColor(s.drawing)};
    w.hollowBrush = BrushRecord{1, 0, 0};
    if (w.fontMapEntries < 2) return 0x1C1A;
    std::memcpy(&w.font, w.fontMap.data() + kFontMapEntryBytes, kFontMapEntryBytes);
    const std::uint32_t kinds[kSlotCount] = {kKindBrush, kKindBrush, kKindBrush, kKindBrush, kKindPen, kKindPen,
                                             kKindFont, 3, kKindPixelMap, kKindClip, kKindClip};
    for (int i = 0; i < kSlotCount; ++i) {
        GdiObjectSlot& slot = w.slots[std::size_t(i)];
        slot.kind = kinds[i];
        slot.hasRecord = i != 7;
        slot.index = -1;
        slot.changed = i <= kSlotFont;
    }
    w.rasterOp = {13, 0};
    w.stretchMode = {1, 0};
    return 0;
}

std::uint16_t RestartDeviceContext() {
    Conversion& c = Context();
    if (auto e = WriteSimple(sys::kMetaRestoreDc, {-1})) return e;
    if (auto e = WriteSimple(sys::kMetaSaveDc, {})) return e;
    c.writer.epoch = c.outPosition;
    c.writer.selected.fill(-1);
    return 0;
}

std::uint16_t EnsureRasterOp(std::uint16_t value) { return EnsureWord(Context().writer.rasterOp, sys::kMetaSetRop2, value); }
std::uint16_t EnsureBackgroundMode(std::uint16_t value) {
    return EnsureWord(Context().writer.backgroundMode, sys::kMetaSetBkMode, value);
}
std::uint16_t EnsurePolygonFillMode(std::uint16_t value) {
    return EnsureWord(Context().writer.polyFillMode, sys::kMetaSetPolyFillMode, value);
}
std::uint16_t EnsureStretchMode(std::uint16_t value) {
    return EnsureWord(Context().writer.stretchMode, sys::kMetaSetStretchBltMode, value);
}
std::uint16_t EnsureTextColor(std::uint32_t color) {
    return EnsureColor(Context().writer.textColor, sys::kMetaSetTextColor, color);
}
std::uint16_t EnsureBackgroundColor(std::uint32_t color) {
    return EnsureColor(Context().writer.backgroundColor, sys::kMetaSetBkColor, color);
}

std::uint16_t PrepareSlotRasterOp(int slot) {
    Conversion& c = Context();
    MetafileWriterState& w = c.writer;
    if (slot > kSlotPixelMap) return 0x203A;
    if (slot == kSlotBackPattern || slot == kSlotFillPattern || slot == kSlotPixelMap) {
        PixelMapRecord& r = slot == kSlotPixelMap ? w.pixelMap : w.patterns[std::size_t(slot)];
        if (!TransferModeRasterOp(r.transferMode, &r.rop)) return 0x1238;
        return 0;
    }
    if (slot == kSlotPenPattern || slot == kSlotPen) {
        std::uint16_t rop2;
        if (!PenModeRasterOp(c.read.penMode, &rop2)) return 0x1238;
        return EnsureRasterOp(rop2);
    }
    return 0;
}

std::uint16_t CreateSlotObject(int slot) {
    Conversion& c = Context();
    MetafileWriterState& w = c.writer;
    if (slot <= kSlotFillPattern) {
        PixelMapRecord& r = w.patterns[std::size_t(slot)];
        if (r.solid) {
            MetaRecord brush(sys::kMetaCreateBrushIndirect);
            brush.Add16(0).Add32(PackedColor(r.solidColor)).Add16(0).Add16(0);
            if (auto e = WriteRecord(brush)) return e;
        } else {
            if (r.colorCount == 2 && r.colors.size() >= 8) {
                std::uint32_t c0, c1;
                std::memcpy(&c0, r.colors.data(), 4);
                std::memcpy(&c1, r.colors.data() + 4, 4);
                // Table entries are blue, green, red; colours are 0x00BBGGRR.
                auto swap = [](std::uint32_t v) { return (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF); };
                if (auto e = EnsureTextColor(swap(c0))) return e;
                if (auto e = EnsureBackgroundColor(swap(c1))) return e;
            }
            if (auto e = WritePixelMapRecord(r, false)) return e;
        }
    } else if (slot == kSlotHollowBrush) {
        MetaRecord brush(sys::kMetaCreateBrushIndirect);
        brush.Add16(w.hollowBrush.style).Add32(w.hollowBrush.color).Add16(w.hollowBrush.hatch).Add16(0);
        if (auto e = WriteRecord(brush)) return e;
    } else if (slot == kSlotPen || slot == kSlotNullPen) {
        const PenRecord& p = slot == kSlotPen ? w.pen : w.nullPen;
        MetaRecord pen(sys::kMetaCreatePenIndirect);
        pen.Add16(p.style).Add16(p.widthH).Add16(p.widthV).Add32(p.color);
        if (auto e = WriteRecord(pen)) return e;
    } else if (slot == kSlotFont) {
        const LogFont& f = w.font;
        MetaRecord font(sys::kMetaCreateFontIndirect);
        font.Add16(f.height).Add16(f.width).Add16(f.escapement).Add16(f.orientation).Add16(f.weight);
        font.AddBytes(&f.italic, 8);
        char face[32] = {};
        std::memcpy(face, f.faceName, strnlen(f.faceName, 32));
        font.AddBytes(face, 32);
        if (auto e = WriteRecord(font)) return e;
    } else {
        return 0x2038;
    }
    for (std::int32_t i = 0; i < 12; ++i) {
        if (!w.inUse[std::size_t(i)]) {
            w.inUse[std::size_t(i)] = 1;
            ++w.objectCount;
            w.slots[std::size_t(slot)].index = i;
            return 0;
        }
    }
    return 0x203A;
}

std::uint16_t SelectSlotObject(int slot) {
    MetafileWriterState& w = Context().writer;
    if (slot < 0 || slot >= kSlotCount || !w.slots[std::size_t(slot)].hasRecord) return 0;
    if (slot == kSlotPen && (w.pen.widthH < 1 || w.pen.widthV < 1)) slot = kSlotNullPen;
    if (auto e = PrepareSlotRasterOp(slot)) return e;
    GdiObjectSlot& s = w.slots[std::size_t(slot)];
    if (s.changed) {
        const std::int32_t old = s.index;
        if (auto e = CreateSlotObject(slot)) return e;
        s.changed = false;
        if (auto e = WriteSimple(sys::kMetaSelectObject, {s.index})) return e;
        if (old >= 0) {
            if (auto e = WriteSimple(sys::kMetaDeleteObject, {old})) return e;
            w.inUse[std::size_t(old)] = 0;
            --w.objectCount;
        }
    } else if (w.selected[s.kind] != slot) {
        if (auto e = WriteSimple(sys::kMetaSelectObject, {s.index})) return e;
    }
    w.selected[s.kind] = slot;
    return 0;
}

namespace {

std::uint16_t WriteClipRect(std::uint16_t function, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    return WriteSimple(function, {b, r, t, l});
}

void ClampAxis(std::int16_t& low, std::int16_t& high) {
    const std::int32_t half = (std::int32_t(high) - low) / 2;
    if (half >= 0x4000) {
        const std::int32_t l = (std::int32_t(low) + high) / 2 - half / 2;
        low = std::int16_t(l);
        high = std::int16_t(std::min(l + 0x7FFF, 32767));
    }
}

struct ScanLine {
    std::int16_t v;
    std::vector<std::int16_t> points;
};

// The scan lines of a region's data (checked when it was read).
std::vector<ScanLine> ScanLines(const RegionRecord& region) {
    std::vector<ScanLine> lines;
    std::size_t i = 0;
    while (i < region.scan.size() && region.scan[i] != 0x7FFF) {
        ScanLine line{region.scan[i++], {}};
        while (i < region.scan.size() && region.scan[i] != 0x7FFF) line.points.push_back(region.scan[i++]);
        ++i;
        lines.push_back(std::move(line));
    }
    return lines;
}

std::uint16_t ExcludeOutside(const RegionRecord& rg) {
    const std::vector<ScanLine> lines = ScanLines(rg);
    if (lines.empty()) return WriteClipRect(sys::kMetaExcludeClipRect, rg.left, rg.top, rg.right, rg.bottom);
    if (lines[0].v > rg.top)
        if (auto e = WriteClipRect(sys::kMetaExcludeClipRect, rg.left, rg.top, rg.right, std::min(lines[0].v, rg.bottom)))
            return e;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::int32_t bandTop = lines[k].v;
        const std::int32_t bandBottom = k + 1 < lines.size() ? std::min(lines[k + 1].v, rg.bottom) : rg.bottom;
        if (bandTop >= rg.bottom) break;
        if (bandBottom <= bandTop) continue;
        std::int32_t h = rg.left;
        std::int32_t runStart = -1;
        while (h < rg.right) {
            std::size_t count = 0;
            std::int32_t next = rg.right;
            for (std::size_t j = 0; j <= k; ++j)
                for (std::int16_t p : lines[j].points) {
                    if (p <= h) ++count;
                    else next = std::min<std::int32_t>(next, p);
                }
            const bool outside = count % 2 == 0;
            if (outside && runStart < 0) runStart = h;
            if (!outside && runStart >= 0) {
                if (auto e = WriteClipRect(sys::kMetaExcludeClipRect, runStart, bandTop, h, bandBottom)) return e;
                runStart = -1;
            }
            h = next;
        }
        if (runStart >= 0)
            if (auto e = WriteClipRect(sys::kMetaExcludeClipRect, runStart, bandTop, rg.right, bandBottom)) return e;
    }
    return 0;
}

}  // namespace

std::uint16_t ApplyClipSlot(int slot) {
    MetafileWriterState& w = Context().writer;
    GdiObjectSlot& s = w.slots[std::size_t(slot)];
    if (!s.changed && w.selected[kKindClip] == slot) return 0;
    if (auto e = RestartDeviceContext()) return e;
    RegionRecord& rg = w.regions[std::size_t(slot - kSlotClip)];
    ClampAxis(rg.left, rg.right);
    ClampAxis(rg.top, rg.bottom);
    // A picture that draws before its first clip opcode is not clipped.
    if (rg.size == 0) {
    } else if (rg.size <= 10) {
        if (auto e = WriteClipRect(sys::kMetaIntersectClipRect, rg.left, rg.top, rg.right, rg.bottom)) return e;
    } else {
        // Nothing outside the bounds belongs to the region either.
        if (auto e = WriteClipRect(sys::kMetaIntersectClipRect, rg.left, rg.top, rg.right, rg.bottom)) return e;
        if (auto e = ExcludeOutside(rg)) return e;
    }
    w.selected[kKindClip] = slot;
    s.changed = false;
    return 0;
}

}  // namespace pict

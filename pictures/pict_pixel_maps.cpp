// The bit maps and pixel maps of PICT pictures as Windows device-independent
// bitmaps: headers and colour tables read, rows unpacked bottom-up into
// 32-bit aligned blue-green-red rows (eight-bit packed rows re-encoded as
// run-length rows without expanding them), horizontal bands of one image
// joined, and the bitmap written as a bit-block record or, when the picture
// is that one pixel map alone, as the converted picture itself.

#include <algorithm>
#include <cstring>

#include "pictures/pict_state.h"
#include "system/draw/metafile.h"

namespace pict {

Fixed PixelsPerMetre(Fixed resolution) {
    const Fixed q = FixedDivide(resolution, 254 << 16);
    const std::int64_t v = std::int64_t(q) * 10000;
    return Fixed((v + 0x8000) >> 16);
}

namespace {

constexpr std::uint32_t kRleChunkBytes = 0xFFF0;

std::uint16_t ReadHeaderRect(std::int16_t* tlbr, std::uint8_t step) {
    for (int i = 0; i < 4; ++i)
        if (auto e = ReadS16(&tlbr[i], step)) return e;
    return 0;
}

void PutBgr(std::uint8_t* at, std::uint16_t r, std::uint16_t g, std::uint16_t b) {
    at[0] = std::uint8_t(b >> 8);
    at[1] = std::uint8_t(g >> 8);
    at[2] = std::uint8_t(r >> 8);
    at[3] = 0;
}

// `given`, when asked for, marks the indices the picture's table fills.
std::uint16_t ReadColorTable(PixelMapRecord& r, std::vector<bool>* given = nullptr) {
    const PictReadState& s = Context().read;
    if (r.IsPixelMap() && r.pixelType == 16) {
        r.colorCount = 0;
        r.colors.clear();
        return 0;
    }
    if (!r.IsPixelMap()) {
        r.colorCount = 2;
        r.colors.assign(8, 0);
        PutBgr(r.colors.data(), s.background.red, s.background.green, s.background.blue);
        PutBgr(r.colors.data() + 4, s.drawing.red, s.drawing.green, s.drawing.blue);
        return 0;
    }
    if (auto e = Read32(&r.ctSeed, 0x03)) return e;
    if (auto e = Read16(&r.ctFlags, 0x03)) return e;
    if (auto e = Read16(&r.ctSize, 0x03)) return e;
    r.ctSeed = 0;
    if (r.pixelSize != 1 && r.pixelSize != 2 && r.pixelSize != 4 && r.pixelSize != 8) return 0x0238;
    const std::uint32_t entries = r.ctSize + 1u;
    r.colorCount = std::uint16_t(entries == 4 ? 16 : 1u << r.pixelSize);
    r.colors.assign(std::size_t(r.colorCount) * 4, 0);
    if (given) given->assign(r.colorCount, false);
    for (std::uint32_t i = 0; i < entries; ++i) {
        std::uint16_t v[4];
        for (auto& x : v)
            if (auto e = Read16(&x, 0x04)) return e;
        const std::uint32_t index = (r.ctFlags & 0x8000) ? i : v[0];
        if (index >= r.colorCount) return 0x0D38;
        PutBgr(r.colors.data() + index * 4, v[1], v[2], v[3]);
        if (given) (*given)[index] = true;
    }
    return 0;
}

// From the row bytes through the colour table; the rectangles and mode
// follow for the bits opcodes.
std::uint16_t ReadMapFields(PixelMapRecord& r, std::vector<bool>* given = nullptr) {
    if (auto e = Read16(&r.rowBytes, 0x01)) return e;
    if (auto e = ReadS16(&r.boundsTop, 0x01)) return e;
    if (auto e = ReadS16(&r.boundsLeft, 0x01)) return e;
    if (auto e = ReadS16(&r.boundsBottom, 0x01)) return e;
    if (auto e = ReadS16(&r.boundsRight, 0x01)) return e;
    if (r.IsPixelMap()) {
        std::uint32_t hr, vr;
        if (auto e = Read16(&r.pmVersion, 0x02)) return e;
        if (auto e = Read16(&r.packType, 0x02)) return e;
        if (auto e = Read32(&r.packSize, 0x02)) return e;
        if (auto e = Read32(&hr, 0x02)) return e;
        if (auto e = Read32(&vr, 0x02)) return e;
        r.hRes = Fixed(hr);
        r.vRes = Fixed(vr);
        if (auto e = Read16(&r.pixelType, 0x02)) return e;
        if (auto e = Read16(&r.pixelSize, 0x02)) return e;
        if (auto e = Read16(&r.cmpCount, 0x02)) return e;
        if (auto e = Read16(&r.cmpSize, 0x02)) return e;
        if (auto e = Read32(&r.planeBytes, 0x02)) return e;
        if (auto e = Read32(&r.pmTable, 0x02)) return e;
        if (auto e = Read32(&r.pmReserved, 0x02)) return e;
    }
    return ReadColorTable(r, given);
}

std::uint16_t ReadPixelMapHeader(PixelMapRecord& r, std::uint16_t op) {
    if (op == 0x9A || op == 0x9B)
        if (auto e = SkipPictBytes(4)) return ReadFailure(0x02, e | 0x20);
    if (auto e = ReadMapFields(r)) return e;
    if (auto e = ReadHeaderRect(&r.srcTop, 0x10)) return e;
    if (auto e = ReadHeaderRect(&r.dstTop, 0x10)) return e;
    if (auto e = Read16(&r.transferMode, 0x12)) return e;
    if (op == 0x91 || op == 0x99 || op == 0x9B) {
        MetafileWriterState& w = Context().writer;
        if (auto e = ReadRegion(&w.regions[1])) return e;
        w.slots[kSlotShapeClip].changed = true;
    }
    return 0;
}

enum class RowKind { Copy, Rgb3, Unpacked16, Unpacked32, Packed, Packed16, Rle8, Planes, PassOver };

struct RowPlan {
    RowKind kind = RowKind::Copy;
    bool widen2 = false;
};


// Checks and describes the map; the plan says how its rows are stored.
std::uint16_t DescribeMap(PixelMapRecord& r, RowPlan* plan) {
    const PictReadState& s = Context().read;
    const std::uint16_t rowBytes = r.PictRowBytes();
    if (rowBytes & 1) return 0x0238;
    const std::int32_t width = std::int32_t(r.boundsRight) - r.boundsLeft;
    const std::int32_t height = std::int32_t(r.boundsBottom) - r.boundsTop;
    if (width <= 0 || height <= 0) return 0x0238;
    std::uint16_t bitCount;
    std::uint16_t packType = r.packType;
    *plan = {};
    if (!r.IsPixelMap()) {
        bitCount = 1;
        plan->kind = rowBytes < 8 ? RowKind::Copy : RowKind::Packed;
    } else {
        if ((r.pmVersion != 0 && r.pmVersion != 4) || r.planeBytes != 0) return 0x0238;
        if (r.pixelType == 0) {
            if ((r.pixelSize != 1 && r.pixelSize != 2 && r.pixelSize != 4 && r.pixelSize != 8) || r.cmpCount != 1)
                return 0x0238;
            bitCount = r.pixelSize == 2 ? 4 : r.pixelSize;
            plan->widen2 = r.pixelSize == 2;
        } else if (r.pixelType == 16) {
            if ((r.pixelSize != 16 && r.pixelSize != 32) || (r.cmpCount != 3 && r.cmpCount != 4) ||
                (r.cmpSize != 5 && r.cmpSize != 8) || r.cmpCount * r.cmpSize > r.pixelSize)
                return 0x0238;
            bitCount = 24;
        } else {
            return 0x0238;
        }
        if (packType == 0 && rowBytes < 8) packType = 1;
        if (r.pixelType == 16 && packType == 0) packType = r.pixelSize == 16 ? 3 : 4;
        if (packType > 4) {
            // A packing this reader does not know: its rows are passed over.
            plan->kind = RowKind::PassOver;
        } else if (packType == 2) {
            if (r.pixelType == 16 && r.pixelSize == 16) return 0x1738;
            plan->kind = r.pixelType == 16 ? RowKind::Rgb3 : RowKind::Copy;
        } else if (packType == 1) {
            plan->kind = r.pixelType == 0 ? RowKind::Copy : r.pixelSize == 16 ? RowKind::Unpacked16 : RowKind::Unpacked32;
        } else if (r.pixelType == 0) {
            if (packType != 0) return 0x0238;
            plan->kind = r.pixelSize == 8 ? RowKind::Rle8 : RowKind::Packed;
        } else if (packType == 3 && r.pixelSize == 16) {
            plan->kind = RowKind::Packed16;
        } else if (packType == 4 && r.pixelSize == 32) {
            plan->kind = RowKind::Planes;
        } else {
            return 0x0238;
        }
    }
    r.bitmapRowBytes = ((std::uint32_t(bitCount) * std::uint32_t(width) + 7) / 8 + 3) & ~3u;
    BitmapInfoHeader& h = r.info;
    h = BitmapInfoHeader{};
    h.width = width;
    h.height = height;
    h.bitCount = bitCount;
    h.compression = plan->kind == RowKind::Rle8 ? 1 : 0;
    h.colorsUsed = r.colorCount;
    h.colorsImportant = r.colorCount;
    Fixed hr = 72 << 16, vr = 72 << 16;
    if (s.resolutionH != -1) {
        hr = s.resolutionH;
        vr = s.resolutionV;
    } else if (r.IsPixelMap()) {
        if (r.hRes != 0 && r.hRes != -1) hr = r.hRes;
        if (r.vRes != 0 && r.vRes != -1) vr = r.vRes;
    }
    h.pixelsPerMetreX = PixelsPerMetre(hr);
    h.pixelsPerMetreY = PixelsPerMetre(vr);
    return 0;
}

std::uint16_t ReadByteCount(const PixelMapRecord& r, std::uint16_t* count) {
    if (r.PictRowBytes() <= 250) {
        std::uint8_t b;
        if (auto e = Read8(&b, 0x16)) return e;
        *count = b;
        return 0;
    }
    return Read16(count, 0x16);
}

void Widen2(std::uint8_t* row, std::int32_t width, std::uint32_t rowBytes) {
    std::vector<std::uint8_t> half(row, row + rowBytes / 2);
    std::memset(row, 0, rowBytes);
    for (std::int32_t x = 0; x < width && std::uint32_t(x / 2) < rowBytes; ++x) {
        const std::uint32_t i = std::uint32_t(x) / 4;
        const std::uint8_t v = i < half.size() ? std::uint8_t(half[i] >> (6 - 2 * (x % 4)) & 3) : 0;
        row[x / 2] |= std::uint8_t((x & 1) ? v : v << 4);
    }
}

std::uint8_t Five(std::uint32_t c) { return std::uint8_t(c * 255 / 31); }

}  // namespace

std::uint16_t DecodePackBitsRow(std::uint16_t packedCount, int itemSize, std::uint8_t* destination,
                                const std::uint8_t* buffer, std::uint32_t destinationBytes) {
    std::uint32_t pos = 0, out = 0, dropped = 0;
    auto put = [&](const std::uint8_t* item) {
        const std::uint32_t n = itemSize == 1 ? 1 : 3;
        std::uint8_t bytes[3];
        if (itemSize == 1) {
            bytes[0] = item[0];
        } else {
            const std::uint32_t p = std::uint32_t(item[0] << 8 | item[1]);
            bytes[0] = Five(p & 31);
            bytes[1] = Five(p >> 5 & 31);
            bytes[2] = Five(p >> 10 & 31);
        }
        for (std::uint32_t k = 0; k < n; ++k) {
            if (out < destinationBytes) destination[out++] = bytes[k];
            else ++dropped;
        }
    };
    while (pos < packedCount && out < destinationBytes) {
        const std::int8_t flag = std::int8_t(buffer[pos++]);
        if (flag == -128) continue;
        if (flag >= 0) {
            const std::uint32_t n = std::uint32_t(flag) + 1;
            if (pos + n * itemSize > packedCount) return 0x1638;
            for (std::uint32_t k = 0; k < n; ++k) put(buffer + pos + k * itemSize);
            pos += n * itemSize;
        } else {
            if (pos + itemSize > packedCount) return 0x1638;
            for (int k = 0; k < 1 - flag; ++k) put(buffer + pos);
            pos += std::uint32_t(itemSize);
        }
    }
    if (destinationBytes - out > 3 || dropped > (itemSize == 2 ? 3u : 2u)) return 0x1638;
    if (pos < packedCount) return 0x0738;
    std::memset(destination + out, 0, destinationBytes - out);
    return 0;
}

// --- Eight-bit packed rows as run-length rows ----------------------------------------------

bool WriteRle8Run(std::int32_t count, std::uint8_t index, std::vector<std::uint8_t>& out) {
    while (count > 0) {
        const std::int32_t n = std::min(count, 255);
        out.push_back(std::uint8_t(n));
        out.push_back(index);
        count -= n;
    }
    return true;
}

struct LiteralGroup {
    std::uint32_t at, length;
};

bool WriteRle8Literals(std::uint32_t count, const std::uint8_t* packed, const std::vector<LiteralGroup>& groups,
                       std::vector<std::uint8_t>& out) {
    std::size_t g = 0;
    std::uint32_t inGroup = 0;
    auto next = [&](std::uint8_t* byte) {
        while (g < groups.size() && inGroup >= groups[g].length) {
            ++g;
            inGroup = 0;
        }
        if (g >= groups.size()) return false;
        *byte = packed[groups[g].at + inGroup++];
        return true;
    };
    std::uint32_t remaining = count;
    while (remaining > 0) {
        if (remaining < 3) {
            std::uint8_t b;
            if (!next(&b)) return false;
            out.push_back(1);
            out.push_back(b);
            --remaining;
            continue;
        }
        const std::uint32_t n = std::min<std::uint32_t>(remaining, 255);
        out.push_back(0);
        out.push_back(std::uint8_t(n));
        for (std::uint32_t k = 0; k < n; ++k) {
            std::uint8_t b;
            if (!next(&b)) return false;
            out.push_back(b);
        }
        if (n & 1) out.push_back(0);
        remaining -= n;
    }
    // The groups must be used up exactly.
    while (g < groups.size() && inGroup >= groups[g].length) {
        ++g;
        inGroup = 0;
    }
    return g == groups.size();
}

std::uint16_t EncodePackBitsRowAsRle8(std::uint16_t packedCount, std::vector<std::uint8_t>& out,
                                      const std::uint8_t* packed, std::int32_t width) {
    std::uint32_t pos = 0;
    std::int32_t decoded = 0;
    bool runPending = false;
    std::int32_t runCount = 0;
    std::uint8_t runIndex = 0;
    std::vector<LiteralGroup> literals;
    std::uint32_t literalCount = 0;
    auto flushLiterals = [&]() -> bool {
        if (literalCount == 0) return true;
        const bool ok = WriteRle8Literals(literalCount, packed, literals, out);
        literals.clear();
        literalCount = 0;
        return ok;
    };
    while (pos < packedCount && decoded <= width) {
        const std::int8_t flag = std::int8_t(packed[pos++]);
        if (flag == -128) continue;
        if (flag < 0) {
            if (pos >= packedCount) return 0x1638;
            const std::uint8_t index = packed[pos++];
            const std::int32_t n = 1 - flag;
            if (runPending && runIndex == index) {
                runCount += n;
            } else {
                if (runPending) WriteRle8Run(runCount, runIndex, out);
                else if (!flushLiterals()) return 0x1638;
                runPending = true;
                runCount = n;
                runIndex = index;
            }
            decoded += n;
        } else {
            const std::uint32_t n = std::uint32_t(flag) + 1;
            if (pos + n > packedCount) return 0x1638;
            if (runPending) {
                WriteRle8Run(runCount, runIndex, out);
                runPending = false;
            }
            literals.push_back({pos, n});
            literalCount += n;
            pos += n;
            decoded += std::int32_t(n);
        }
    }
    const std::int32_t over = decoded - width;
    if (over > 3) return 0x1638;
    if (runPending) {
        runCount -= over;
        if (runCount < 0) return 0x1638;
        WriteRle8Run(runCount, runIndex, out);
    } else if (literalCount) {
        if (over == 2) {
            std::uint32_t cut = 2;
            while (cut && !literals.empty()) {
                const std::uint32_t take = std::min(cut, literals.back().length);
                literals.back().length -= take;
                cut -= take;
                if (literals.back().length == 0) literals.pop_back();
            }
            literalCount -= 2;
        }
        if (!flushLiterals()) return 0x1638;
    }
    out.push_back(0);
    out.push_back(0);
    return 0;
}

namespace {

struct BandReader {
    PixelMapRecord& r;
    RowPlan plan;
    // The open run-length chunk, when the rows are re-encoded.
    PixelDataChunk rle;
    bool rleOpen = false;

    void CloseRle() {
        if (!rleOpen) return;
        r.info.imageSize += rle.Length();
        r.chunks.insert(r.chunks.begin(), std::move(rle));
        rle = {};
        rleOpen = false;
    }

    std::uint16_t ReadBand(std::uint32_t rows) {
        const Conversion& c = Context();
        const std::uint32_t brb = r.bitmapRowBytes;
        const std::uint16_t rowBytes = r.PictRowBytes();
        const std::int32_t width = r.info.width;
        const std::uint64_t remaining = c.inLength - c.inPosition;
        const bool packed = plan.kind == RowKind::Packed || plan.kind == RowKind::Packed16 ||
                            plan.kind == RowKind::Rle8 || plan.kind == RowKind::Planes;
        // Run-length chunks grow with the rows actually read.
        if (plan.kind == RowKind::Rle8) return ReadRle8Rows(rows, brb, width);
        if (plan.kind == RowKind::PassOver) return PassOverRows(rows);
        // The picture must hold what its rows claim before the band is
        // allocated. Unpacked rows that it cannot hold end in a short read;
        // packed ones are read through one row to find how they fail.
        const std::uint64_t stored = plan.kind == RowKind::Rgb3 ? std::uint64_t(rowBytes / 4) * 3 : rowBytes;
        if (!packed && std::uint64_t(rows) * stored > remaining) return ReadFailure(0x02, kReadShort);
        if (std::uint64_t(rows) * brb > 0x7FFF0000u) return 0x0248;
        const bool probeOnly = packed && (rows > remaining || std::uint64_t(rows) * brb > (remaining + 2) * 192);
        PixelDataChunk chunk;
        try {
            chunk.bytes.assign(probeOnly ? brb : std::size_t(rows) * brb, 0);
        } catch (...) {
            return 0x0248;
        }
        std::vector<std::uint8_t> buffer;
        const std::uint32_t n = r.cmpCount * std::uint32_t(width);
        const std::uint32_t bufferBytes =
            plan.kind == RowKind::Planes ? n + n / 127 + 1 : packed ? 2u * rowBytes : std::uint32_t(stored);
        buffer.resize(std::max<std::uint32_t>(bufferBytes, 1));
        std::vector<std::uint8_t> planes(plan.kind == RowKind::Planes ? n : 0);
        for (std::uint32_t y = 0; y < rows; ++y) {
            std::uint8_t* row = chunk.bytes.data() + (probeOnly ? 0 : std::size_t(rows - 1 - y) * brb);
            if (packed) {
                std::uint16_t count;
                if (auto e = ReadByteCount(r, &count)) return e;
                if (count > bufferBytes) return 0x0A38;
                if (count)
                    if (auto e = ReadPictBytes(buffer.data(), count)) return ReadFailure(0x16, e);
                if (plan.kind == RowKind::Planes) {
                    if (auto e = DecodePackBitsRow(count, 1, planes.data(), buffer.data(), n)) return e;
                    const std::uint32_t base = r.cmpCount == 4 ? std::uint32_t(width) : 0;
                    for (std::int32_t x = 0; x < width; ++x) {
                        row[x * 3 + 0] = planes[base + 2 * width + x];
                        row[x * 3 + 1] = planes[base + width + x];
                        row[x * 3 + 2] = planes[base + x];
                    }
                } else {
                    const std::uint32_t dest = plan.widen2 ? brb / 2 : brb;
                    if (auto e = DecodePackBitsRow(count, plan.kind == RowKind::Packed16 ? 2 : 1, row, buffer.data(), dest))
                        return e;
                    if (plan.widen2) Widen2(row, width, brb);
                }
                continue;
            }
            if (stored)
                if (auto e = ReadPictBytes(buffer.data(), std::uint32_t(stored))) return ReadFailure(0x02, e);
            switch (plan.kind) {
                case RowKind::Copy:
                    std::memcpy(row, buffer.data(), std::min<std::uint32_t>(std::uint32_t(stored), plan.widen2 ? brb / 2 : brb));
                    if (plan.widen2) Widen2(row, width, brb);
                    break;
                case RowKind::Rgb3:
                    for (std::int32_t x = 0; x < width && std::uint32_t(x) * 3 + 2 < stored; ++x) {
                        row[x * 3] = buffer[std::size_t(x) * 3 + 2];
                        row[x * 3 + 1] = buffer[std::size_t(x) * 3 + 1];
                        row[x * 3 + 2] = buffer[std::size_t(x) * 3];
                    }
                    break;
                case RowKind::Unpacked16:
                    for (std::int32_t x = 0; x < width && std::uint32_t(x) * 2 + 1 < stored; ++x) {
                        const std::uint32_t p = std::uint32_t(buffer[std::size_t(x) * 2] << 8 | buffer[std::size_t(x) * 2 + 1]);
                        row[x * 3] = Five(p & 31);
                        row[x * 3 + 1] = Five(p >> 5 & 31);
                        row[x * 3 + 2] = Five(p >> 10 & 31);
                    }
                    break;
                default:
                    for (std::int32_t x = 0; x < width && std::uint32_t(x) * 4 + 3 < stored; ++x) {
                        row[x * 3] = buffer[std::size_t(x) * 4 + 3];
                        row[x * 3 + 1] = buffer[std::size_t(x) * 4 + 2];
                        row[x * 3 + 2] = buffer[std::size_t(x) * 4 + 1];
                    }
                    break;
            }
        }
        if (probeOnly) return 0x0248;
        r.info.imageSize += std::uint32_t(chunk.bytes.size());
        r.chunks.insert(r.chunks.begin(), std::move(chunk));
        return 0;
    }

    // Each row's byte count, then that many pixels' bytes passed over.
    std::uint16_t PassOverRows(std::uint32_t rows) {
        const std::uint32_t pixelBytes = std::max<std::uint32_t>(r.pixelSize / 8u, 1);
        for (std::uint32_t y = 0; y < rows; ++y) {
            std::uint16_t count;
            if (auto e = ReadByteCount(r, &count)) return e;
            if (auto e = SkipPictBytes(std::int32_t(count * pixelBytes))) return ReadFailure(0x16, e);
        }
        return 0;
    }

    std::uint16_t ReadRle8Rows(std::uint32_t rows, std::uint32_t brb, std::int32_t width) {
        const std::uint32_t limit = 2 * brb + 12;
        if (!rleOpen) {
            rle.bytes.assign(std::max<std::uint32_t>(kRleChunkBytes, limit + 2), 0);
            rle.first = std::uint32_t(rle.bytes.size()) - 2;
            rle.bytes[rle.first] = 0x00;
            rle.bytes[rle.first + 1] = 0x01;
            rleOpen = true;
        }
        std::vector<std::uint8_t> packed(std::max<std::uint32_t>(2 * brb, 1));
        std::vector<std::uint8_t> encoded;
        encoded.reserve(limit);
        for (std::uint32_t y = 0; y < rows; ++y) {
            std::uint16_t count;
            if (auto e = ReadByteCount(r, &count)) return e;
            if (count > 2u * brb) return 0x0A38;
            if (count)
                if (auto e = ReadPictBytes(packed.data(), count)) return ReadFailure(0x16, e);
            if (rle.first < limit) {
                CloseRle();
                rle.bytes.assign(std::max<std::uint32_t>(kRleChunkBytes, limit + 2), 0);
                rle.first = std::uint32_t(rle.bytes.size());
                rleOpen = true;
            }
            encoded.clear();
            if (auto e = EncodePackBitsRowAsRle8(count, encoded, packed.data(), width)) return e;
            if (encoded.size() > limit) return 0x0A38;
            rle.first -= std::uint32_t(encoded.size());
            std::memcpy(rle.bytes.data() + rle.first, encoded.data(), encoded.size());
        }
        return 0;
    }
};

bool SameColorTables(const PixelMapRecord& a, const PixelMapRecord& b) {
    return a.colorCount == b.colorCount && a.colors == b.colors;
}

// Whether the band just read continues the current one (see the joining rules).
bool ContinuesBand(const PixelMapRecord& cur, const PixelMapRecord& nw) {
    if (nw.boundsRight - nw.boundsLeft != cur.boundsRight - cur.boundsLeft) return false;
    if (cur.IsPixelMap() != nw.IsPixelMap()) return false;
    if (cur.IsPixelMap()) {
        if (cur.pmVersion != nw.pmVersion || cur.packType != nw.packType || cur.packSize != nw.packSize ||
            cur.hRes != nw.hRes || cur.vRes != nw.vRes || cur.pixelType != nw.pixelType || cur.pixelSize != nw.pixelSize ||
            cur.cmpCount != nw.cmpCount || cur.cmpSize != nw.cmpSize || cur.planeBytes != nw.planeBytes)
            return false;
        if (cur.ctSeed != nw.ctSeed || cur.ctFlags != nw.ctFlags || cur.ctSize != nw.ctSize) return false;
    }
    if (!SameColorTables(cur, nw)) return false;
    if (nw.srcTop != nw.boundsTop || cur.srcBottom != cur.boundsBottom) return false;
    if (cur.srcLeft - cur.boundsLeft != nw.srcLeft - nw.boundsLeft ||
        cur.srcRight - cur.boundsLeft != nw.srcRight - nw.boundsLeft)
        return false;
    if (cur.dstLeft != nw.dstLeft || cur.dstRight != nw.dstRight) return false;
    if (!(cur.dstTop < nw.dstTop && nw.dstTop <= cur.dstBottom && cur.dstBottom <= nw.dstBottom)) return false;
    const std::int64_t cs = cur.srcBottom - cur.srcTop, cd = cur.dstBottom - cur.dstTop;
    const std::int64_t ns = nw.srcBottom - nw.srcTop, nd = nw.dstBottom - nw.dstTop;
    return cs * nd == cd * ns;
}

std::uint16_t UnpackPixelMap(PixelMapRecord& r, std::uint16_t op, bool joinBands) {
    BandReader reader{r, {}, {}, false};
    if (auto e = DescribeMap(r, &reader.plan)) return e;
    if (auto e = reader.ReadBand(std::uint32_t(r.boundsBottom - r.boundsTop))) return e;
    while (joinBands) {
        Conversion& c = Context();
        const std::uint32_t before = c.inPosition;
        std::uint16_t next;
        if (ReadPictOpcode(&next) != 0 || next != op) {
            c.inPosition = before;
            break;
        }
        PixelMapRecord nw;
        if (auto e = ReadPixelMapHeader(nw, op)) return e;
        RowPlan plan;
        if (!ContinuesBand(r, nw) || DescribeMap(nw, &plan) != 0 || plan.kind != reader.plan.kind ||
            nw.bitmapRowBytes != r.bitmapRowBytes) {
            c.inPosition = before;
            break;
        }
        const std::int32_t rows = nw.boundsBottom - nw.boundsTop;
        r.rowBytes = nw.rowBytes;
        r.pmVersion = nw.pmVersion;
        r.packType = nw.packType;
        r.packSize = nw.packSize;
        r.boundsBottom = std::int16_t(r.boundsBottom + rows);
        r.srcBottom = std::int16_t(r.srcBottom + (nw.srcBottom - nw.srcTop));
        r.dstBottom = std::int16_t(r.dstBottom + (nw.dstBottom - nw.dstTop));
        r.info.height += rows;
        if (auto e = reader.ReadBand(std::uint32_t(rows))) return e;
    }
    reader.CloseRle();
    return 0;
}

}  // namespace

std::uint16_t WritePixelMapRecord(PixelMapRecord& r, bool bitmapOnly) {
    const std::uint32_t colorBytes = std::uint32_t(r.colorCount) * 4;
    const std::uint32_t headerBytes = std::uint32_t(r.recordHeader.size());
    const std::uint32_t total = headerBytes + 40 + colorBytes + r.info.imageSize;
    if (!bitmapOnly) {
        std::memcpy(r.recordHeader.data(), &total, 4);
        if (auto e = WriteMetafileRecord(r.recordHeader, std::uint16_t(headerBytes))) return e;
    }
    if (auto e = WriteMetafileBytes(&r.info, 40)) return WriteFailure(0x18, e);
    if (colorBytes)
        if (auto e = WriteMetafileBytes(r.colors.data(), colorBytes)) return WriteFailure(0x18, e);
    for (const PixelDataChunk& chunk : r.chunks)
        if (auto e = WriteMetafileBytes(chunk.bytes.data() + chunk.first, chunk.Length())) return WriteFailure(0x18, e);
    if (!bitmapOnly && (total & 1)) {
        const std::uint8_t pad = 0;
        if (auto e = WriteMetafileBytes(&pad, 1)) return WriteFailure(0x18, e);
    }
    return 0;
}

void FreePixelData(PixelMapRecord& record) {
    record.chunks.clear();
    record.recordHeader.clear();
    record.colors.clear();
}

std::uint16_t ReadPixelPattern(PixelMapRecord* record) {
    PixelMapRecord& r = *record;
    std::vector<bool> given;
    if (auto e = ReadMapFields(r, &given)) return e;
    if (!r.IsPixelMap()) return 0x0238;
    // Entries the pattern's table leaves out are steps from the background
    // colour towards the drawing colour, in the order of their indices.
    const std::size_t missing = std::size_t(std::count(given.begin(), given.end(), false));
    if (missing && missing < given.size()) {
        const PictReadState& s = Context().read;
        auto step = [&](std::uint16_t from, std::uint16_t to, std::size_t k) {
            return std::uint16_t(from + (std::int64_t(to) - from) * std::int64_t(k) / std::int64_t(missing + 1));
        };
        std::size_t k = 0;
        for (std::size_t i = 0; i < given.size(); ++i) {
            if (given[i]) continue;
            ++k;
            PutBgr(r.colors.data() + i * 4, step(s.background.red, s.drawing.red, k),
                   step(s.background.green, s.drawing.green, k), step(s.background.blue, s.drawing.blue, k));
        }
    }
    r.srcTop = r.dstTop = r.boundsTop;
    r.srcLeft = r.dstLeft = r.boundsLeft;
    r.srcBottom = r.dstBottom = r.boundsBottom;
    r.srcRight = r.dstRight = r.boundsRight;
    if (auto e = UnpackPixelMap(r, 0, false)) return e;
    MetaRecord header(sys::kMetaDibCreatePatternBrush);
    header.Add16(5).Add16(0);
    r.recordHeader = header.Bytes();
    return 0;
}

std::uint16_t DrawPictBits(std::uint16_t op) {
    Conversion& c = Context();
    MetafileWriterState& w = c.writer;
    FreePixelData(w.pixelMap);
    w.pixelMap = PixelMapRecord{};
    if (auto e = ReadPixelMapHeader(w.pixelMap, op)) return e;
    PixelMapRecord& r = w.pixelMap;
    const bool stretched = (r.dstRight - r.dstLeft) != (r.srcRight - r.srcLeft) ||
                           (r.dstBottom - r.dstTop) != (r.srcBottom - r.srcTop);
    if (!TransferModeRasterOp(r.transferMode, &r.rop)) return 0x1238;
    if (r.transferMode == 64) w.ditherCopySeen = true;
    if (r.IsPixelMap() && r.packType > 4) {
        // Its rows are passed over and nothing is drawn for it.
        c.singlePixelMap = false;
        if (auto e = UnpackPixelMap(r, op, false)) return e;
        FreePixelData(r);
        return 0;
    }
    const bool joinBands = op == 0x90 || op == 0x98 || op == 0x9A;
    bool unpacked = false;
    if (c.singlePixelMap) {
        bool copies = r.rop == 0xCC0020;
        if (r.rop == 0x8800C6 && r.colorCount == 2) {
            static constexpr std::uint8_t kWhiteBlack[8] = {255, 255, 255, 0, 0, 0, 0, 0};
            copies = std::memcmp(r.colors.data(), kWhiteBlack, 8) == 0;
        }
        const PictReadState& s = c.read;
        const bool alone = c.outPosition < 142 && !stretched && copies &&
                           r.boundsLeft + r.dstLeft - r.srcLeft == s.frameLeft &&
                           r.boundsTop + r.dstTop - r.srcTop == s.frameTop && r.srcRight >= r.boundsRight &&
                           r.srcBottom >= r.boundsBottom;
        c.singlePixelMap = false;
        if (alone) {
            if (auto e = UnpackPixelMap(r, op, joinBands)) return e;
            unpacked = true;
            PixelMapRecord saved = std::move(w.pixelMap);
            w.pixelMap = PixelMapRecord{};
            const std::uint32_t inSaved = c.inPosition, outSaved = c.outPosition;
            const PictReadState readSaved = c.read;
            const MetafileWriterState writerSaved = c.writer;
            std::uint16_t code = 0;
            while (code == 0 && c.outPosition == outSaved) {
                code = ReadPictOpcode(&c.read.opcode);
                if (!code) code = DispatchPictOpcode();
            }
            if (code != 0 && code != kEndOfPicture) return code;
            if (code == kEndOfPicture && c.outPosition == 142) {
                c.singlePixelMap = true;
                c.bitmapOutput = true;
                c.outPosition = 46;
                const std::uint32_t colorBytes = std::uint32_t(saved.colorCount) * 4;
                std::uint8_t file[14] = {'B', 'M'};
                const std::uint32_t size = 46 + 14 + 40 + colorBytes + saved.info.imageSize;
                const std::uint32_t offset = 54 + colorBytes;
                std::memcpy(file + 2, &size, 4);
                std::memcpy(file + 10, &offset, 4);
                if (auto e = WriteMetafileBytes(file, 14)) return WriteFailure(0x18, e);
                if (auto e = WritePixelMapRecord(saved, true)) return e;
                return kEndOfPicture;
            }
            c.inPosition = inSaved;
            c.outPosition = outSaved;
            c.read = readSaved;
            c.writer = writerSaved;
            w.pixelMap = std::move(saved);
        }
    }
    if (!unpacked)
        if (auto e = UnpackPixelMap(r, op, joinBands)) return e;
    MetaRecord header(stretched ? sys::kMetaDibStretchBlt : sys::kMetaDibBitBlt);
    header.Add32(r.rop);
    if (stretched) header.Add16(r.srcBottom - r.srcTop).Add16(r.srcRight - r.srcLeft);
    header.Add16(r.srcTop - r.boundsTop).Add16(r.srcLeft - r.boundsLeft);
    header.Add16(r.dstBottom - r.dstTop).Add16(r.dstRight - r.dstLeft);
    header.Add16(r.dstTop).Add16(r.dstLeft);
    r.recordHeader = header.Bytes();
    if (auto e = ApplyClipSlot(joinBands ? kSlotClip : kSlotShapeClip)) return e;
    if (stretched)
        if (auto e = EnsureStretchMode(r.IsPixelMap() ? 3 : 1)) return e;
    if (auto e = WritePixelMapRecord(r, false)) return e;
    FreePixelData(r);
    return 0;
}

}  // namespace pict

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "pictures/picture_readers.h"
#include "system/draw/draw.h"
#include "ui/progress.h"

namespace {

std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

std::uint8_t* BitmapRows(Handle data) {
    auto* bytes = static_cast<std::uint8_t*>(DerefHandle(data));
    std::uint32_t offBits = 0;
    std::memcpy(&offBits, bytes + kBitmapFileHeaderOffset + 10, 4);
    return bytes + kBitmapFileHeaderOffset + offBits;
}
sys::RgbQuad* BitmapTable(Handle data) {
    return reinterpret_cast<sys::RgbQuad*>(static_cast<std::uint8_t*>(DerefHandle(data)) + kBitmapInfoOffset + 40);
}

// --- GIF ---------------------------------------------------------------

struct GifState {
    PictureStream* file = nullptr;
    std::int32_t screenWidth = 0, screenHeight = 0;
    bool globalTable = false;
    std::uint8_t table[256][3] = {};
    std::int32_t tableEntries = 0;
    bool transparent = false;
    std::uint8_t transparentIndex = 0;
    // The file is read a buffer-full at a time: the data comes in sub-blocks
    // of at most 255 bytes, and a read of the file for each would cost more
    // than decoding it.
    std::vector<std::uint8_t> input = std::vector<std::uint8_t>(1 << 16);
    std::int32_t inputLength = 0, inputIndex = 0;
    // Code reader over the data sub-blocks.
    std::uint8_t block[256] = {};
    int blockLength = 0, blockIndex = 0;
    bool dataEnded = false;
    std::uint32_t bits = 0;
    int bitCount = 0;
};

// Exactly count bytes from the file through the buffer, or false.
bool ReadBytes(GifState& g, void* to, std::int32_t count) {
    auto* out = static_cast<std::uint8_t*>(to);
    while (count > 0) {
        if (g.inputIndex == g.inputLength) {
            std::int32_t got = std::int32_t(g.input.size());
            const FileError e = g.file->Read(g.input.data(), &got);
            if (got <= 0 || (e != kFileOk && e != kErrorEndOfFile)) return false;
            g.inputLength = got;
            g.inputIndex = 0;
        }
        const std::int32_t n = std::min(count, g.inputLength - g.inputIndex);
        std::memcpy(out, g.input.data() + g.inputIndex, std::size_t(n));
        g.inputIndex += n;
        out += n;
        count -= n;
    }
    return true;
}

bool ReadByte(GifState& g, std::uint8_t* b) {
    if (g.inputIndex < g.inputLength) {
        *b = g.input[std::size_t(g.inputIndex++)];
        return true;
    }
    return ReadBytes(g, b, 1);
}

// Passes over count bytes, in the buffer or by a seek of the file.
bool SkipBytes(GifState& g, std::int32_t count) {
    if (count <= g.inputLength - g.inputIndex) {
        g.inputIndex += count;
        return true;
    }
    const std::int64_t at = g.file->Position() + count - (g.inputLength - g.inputIndex);
    g.inputLength = g.inputIndex = 0;
    return g.file->Seek(at) == kFileOk;
}

// The next code, least significant bit first; false when the data ends.
bool ReadCode(GifState& g, int size, int* code) {
    while (g.bitCount < size) {
        if (g.blockIndex == g.blockLength) {
            std::uint8_t n = 0;
            if (g.dataEnded || !ReadByte(g, &n) || n == 0) {
                g.dataEnded = true;
                return false;
            }
            if (!ReadBytes(g, g.block, n)) {
                g.dataEnded = true;
                return false;
            }
            g.blockLength = n;
            g.blockIndex = 0;
        }
        g.bits |= std::uint32_t(g.block[g.blockIndex++]) << g.bitCount;
        g.bitCount += 8;
    }
    *code = int(g.bits & ((1u << size) - 1));
    g.bits >>= size;
    g.bitCount -= size;
    return true;
}

bool SkipSubBlocks(GifState& g) {
    for (;;) {
        std::uint8_t n = 0;
        if (!ReadByte(g, &n)) return false;
        if (n == 0) return true;
        if (!SkipBytes(g, n)) return false;
    }
}

// Copies count bytes that do not overlap, without a call for the short
// strings most codes stand for.
inline void CopyPixels(std::uint8_t* to, const std::uint8_t* from, int count) {
    if (count >= 16) {
        std::memcpy(to, from, std::size_t(count));
    } else if (count >= 8) {
        std::uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + count - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + count - 8, &b, 8);
    } else if (count >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + count - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + count - 4, &b, 4);
    } else if (count >= 2) {
        std::uint16_t a, b;
        std::memcpy(&a, from, 2);
        std::memcpy(&b, from + count - 2, 2);
        std::memcpy(to, &a, 2);
        std::memcpy(to + count - 2, &b, 2);
    } else if (count == 1) {
        to[0] = from[0];
    }
}

std::int16_t DecodeGifImage(GifState& g, Handle data, std::int32_t rowBytes) {
    std::uint8_t d[9];
    if (!ReadBytes(g, d, 9)) return kPictureShortData;
    const std::int32_t left = Get16(d), top = Get16(d + 2), width = Get16(d + 4), height = Get16(d + 6);
    const std::uint8_t packed = d[8];
    if (packed & 0x80) {
        const int entries = 1 << ((packed & 7) + 1);
        std::uint8_t t[768];
        if (!ReadBytes(g, t, entries * 3)) return kPictureShortData;
        sys::RgbQuad* table = BitmapTable(data);
        for (int i = 0; i < entries; ++i) {
            std::memcpy(g.table[i], t + 3 * i, 3);
            table[i] = {t[3 * i + 2], t[3 * i + 1], t[3 * i], 0};
        }
        g.tableEntries = entries;
    }
    const bool interlaced = (packed & 0x40) != 0;
    std::uint8_t minimum = 0;
    if (!ReadByte(g, &minimum)) return kPictureShortData;
    if (minimum < 1 || minimum > 11) return kPictureCorruptData;
    std::vector<std::uint16_t> prefix(4096, 0);
    std::vector<std::uint8_t> suffix(4096, 0);
    // Each code's number of pixels; a code below n is one pixel, and one
    // between n and the clear code is two (it leads to code 0).
    std::vector<std::uint16_t> length(4096, 2);
    // A place in the picture that holds a code's pixels in one stretch, once
    // they were written so; null where none is known. Each pixel of an
    // image is written once, so what a place holds stays while the image is
    // decoded, and a code found there is copied rather than walked through
    // the table one pixel at a time.
    std::vector<const std::uint8_t*> where(4096, nullptr);
    // A code's pixels, last first; at most 1,025 of them.
    std::uint8_t stack[1025];
    int depth = 0;
    const int clear = 1 << minimum, end = clear + 1;
    for (int i = 0; i < 4096; ++i) suffix[std::size_t(i)] = std::uint8_t(i);
    const int n = std::max(g.tableEntries, 2);
    int size = minimum + 1, nextFree = clear + 2, old = -1;
    std::uint8_t first = 0;
    g.blockLength = g.blockIndex = 0;
    g.dataEnded = false;
    g.bits = 0;
    g.bitCount = 0;
    std::uint8_t* rows = BitmapRows(data);
    std::int32_t x = 0, y = 0;
    int pass = 0;
    std::int32_t rowsDone = 0;
    bool done = false, cancelled = false;
    // Where the last code's pixels went in one stretch, null if they did not.
    const std::uint8_t* lastAt = nullptr;
    // The first code after a clear was one the table does not hold as it
    // was written (one of no colour, or a code of the table before the
    // clear): the table's codes then need not hold what was written for
    // them, and each is walked through the table as it stands.
    bool tangled = false;
    static constexpr int kPassStart[4] = {0, 4, 2, 1};
    static constexpr int kPassStep[4] = {8, 8, 4, 2};
    // The row is full: on to the next one, or the end of the image.
    auto endRow = [&] {
        x = 0;
        // Escape between rows ends the decoding.
        if (CheckUserInterrupt(++rowsDone, height) != 0) {
            cancelled = done = true;
            return;
        }
        if (!interlaced) {
            if (++y >= height) done = true;
            return;
        }
        y += kPassStep[pass];
        while (y >= height) {
            if (++pass == 4) {
                done = true;
                return;
            }
            y = kPassStart[pass];
        }
    };
    auto put = [&](std::uint8_t pixel) {
        if (done) return;
        const std::int32_t sy = top + y, sx = left + x;
        if (sy < g.screenHeight && sx < g.screenWidth && !(g.transparent && pixel == g.transparentIndex))
            rows[std::size_t(g.screenHeight - sy - 1) * std::size_t(rowBytes) + std::size_t(sx)] = pixel;
        if (++x < width) return;
        endRow();
    };
    if (width == 0 || height == 0) done = true;
    bool afterClear = true;
    // The table's next code: the last code's pixels and the first of this
    // one's, held in one stretch where the last code's pixels are followed
    // by this one's at `at`.
    const auto AddEntry = [&](const std::uint8_t* at) {
        if (nextFree >= 4096) return;
        const std::uint16_t oldLength = old < n ? 1 : length[std::size_t(old)];
        prefix[std::size_t(nextFree)] = std::uint16_t(old);
        suffix[std::size_t(nextFree)] = first;
        length[std::size_t(nextFree)] = std::uint16_t(oldLength + 1);
        where[std::size_t(nextFree)] = at && lastAt && lastAt + oldLength == at ? lastAt : nullptr;
        ++nextFree;
        if (nextFree == (1 << size) && size < 12) ++size;
    };
    for (;;) {
        int code = 0;
        if (cancelled) return kPictureCancelled;
        if (!ReadCode(g, size, &code)) return afterClear ? kPictureCorruptData : kPictureShortData;
        if (code == clear) {
            size = minimum + 1;
            nextFree = clear + 2;
            old = -1;
            afterClear = true;
            continue;
        }
        if (code == end) {
            std::uint8_t terminator = 1;
            return ReadByte(g, &terminator) && terminator == 0 ? kPictureOk : kPictureCorruptData;
        }
        afterClear = false;
        if (old < 0) {
            first = std::uint8_t(code & (n - 1));
            if (code >= n) tangled = true;
            lastAt = nullptr;
            put(first);
            old = code;
            continue;
        }
        const int in = code;
        depth = 0;
        if (code > nextFree) return kPictureCorruptData;
        const int kwkwk = code == nextFree;
        const int source = kwkwk ? old : code;
        const int sourcePixels = source < n ? 1 : length[std::size_t(source)];
        const int pixels = kwkwk + sourcePixels;
        if (pixels > 1025) return kPictureNoTable;
        // The last code's first pixel, which ends a code not yet in the table.
        const std::uint8_t previous = first;
        // A code whose pixels all fall inside the row and the screen is
        // written straight into the row.
        const std::int32_t sy = top + y, sx = left + x;
        if (!done && !g.transparent && pixels <= width - x && sy < g.screenHeight && sx + pixels <= g.screenWidth) {
            std::uint8_t* to = rows + std::size_t(g.screenHeight - sy - 1) * std::size_t(rowBytes) + std::size_t(sx);
            if (source < n) {
                first = std::uint8_t(source);
                to[0] = first;
            } else if (const std::uint8_t* from = tangled ? nullptr : where[std::size_t(source)]) {
                first = from[0];
                CopyPixels(to, from, sourcePixels);
            } else {
                // Walked through the table, last pixel first. A tangled
                // table may lead further than its length says, even round
                // for ever: such a code goes the long way below, which
                // stops a walk that does not end.
                int w = sourcePixels;
                code = source;
                while (code >= n && w > 1) {
                    to[--w] = suffix[std::size_t(code)];
                    code = prefix[std::size_t(code)];
                }
                if (code >= n) {
                    code = in;
                    goto pixelByPixel;
                }
                first = std::uint8_t(code & (n - 1));
                to[0] = first;
                if (!tangled) where[std::size_t(source)] = to;
            }
            if (kwkwk) to[sourcePixels] = previous;
            AddEntry(to);
            if (in >= n && !tangled) where[std::size_t(in)] = to;
            lastAt = to;
            old = in;
            x += pixels;
            if (x == width) endRow();
            continue;
        }
    pixelByPixel:
        if (code == nextFree) {
            stack[depth++] = first;
            code = old;
        }
        while (code >= n) {
            if (depth >= 1024) return kPictureNoTable;
            stack[depth++] = suffix[std::size_t(code)];
            code = prefix[std::size_t(code)];
        }
        first = std::uint8_t(code & (n - 1));
        stack[depth++] = first;
        AddEntry(nullptr);
        lastAt = nullptr;
        old = in;
        // The pixels that stay inside the row and the screen go straight to
        // the row; the last of each stretch goes through put, which ends the
        // row when it is full.
        for (int i = depth; i > 0 && !done;) {
            const int run = std::min<std::int32_t>(i, width - x);
            const std::int32_t sy = top + y, sx = left + x;
            if (run > 1 && !g.transparent && sy < g.screenHeight && sx + run <= g.screenWidth) {
                std::uint8_t* to = rows + std::size_t(g.screenHeight - sy - 1) * std::size_t(rowBytes) + std::size_t(sx);
                for (int k = 0; k < run - 1; ++k) to[k] = stack[--i];
                x += run - 1;
            }
            put(stack[--i]);
        }
    }
}

// --- PCX ---------------------------------------------------------------

class PcxRunReader {
public:
    explicit PcxRunReader(PictureStream& file) : file_(file) {}
    // Fills a scan line; false when the data ends first.
    bool Line(std::uint8_t* line, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            if (count_ > 0) {
                const std::size_t n = std::min<std::size_t>(count_, size - done);
                std::memset(line + done, value_, n);
                done += n;
                count_ -= int(n);
                continue;
            }
            std::uint8_t b;
            if (!Next(&b)) return false;
            if ((b & 0xC0) == 0xC0) {
                count_ = b & 0x3F;
                if (!Next(&value_)) return false;
            } else {
                line[done++] = b;
            }
        }
        return true;
    }

private:
    bool Next(std::uint8_t* b) {
        if (index_ == length_) {
            std::int32_t got = sizeof buffer_;
            const FileError e = file_.Read(buffer_, &got);
            if (got <= 0 || (e != kFileOk && e != kErrorEndOfFile)) return false;
            length_ = got;
            index_ = 0;
        }
        *b = buffer_[index_++];
        return true;
    }
    PictureStream& file_;
    std::uint8_t buffer_[4096];
    std::int32_t length_ = 0, index_ = 0;
    int count_ = 0;
    std::uint8_t value_ = 0;
};

}  // namespace

std::int16_t ImportGifFile(PictureStream& file, PictureFileInfo* info, std::uint16_t mode) {
    GifState g;
    g.file = &file;
    std::uint8_t head[13];
    if (file.Seek(0) != kFileOk || file.ReadExactly(head, 13) != kFileOk || std::memcmp(head, "GIF", 3) != 0)
        return kPictureUnreadable;
    const std::string version(reinterpret_cast<const char*>(head + 3), 3);
    g.screenWidth = Get16(head + 6);
    g.screenHeight = Get16(head + 8);
    ConvertedBitmapLayout layout;
    if (!LayoutConvertedBitmap(g.screenWidth, g.screenHeight, 8, 256, &layout)) return kPictureUnreadable;
    const std::int32_t ppm = ScreenPixelsPerMetre();
    Handle data = NewConvertedBitmap(layout, ppm, ppm);
    if (data == kNoHandle) return kPictureUnreadable;
    auto fail = [&](std::int16_t code) {
        FreeHandle(data);
        return code;
    };
    std::uint8_t global[768];
    g.globalTable = (head[10] & 0x80) != 0;
    std::int32_t globalEntries = 0;
    if (g.globalTable) {
        globalEntries = 1 << ((head[10] & 7) + 1);
        if (!ReadBytes(g, global, globalEntries * 3)) return fail(kPictureUnreadable);
        std::memcpy(g.table, global, std::size_t(globalEntries) * 3);
        g.tableEntries = globalEntries;
        std::memset(BitmapRows(data), head[11], std::size_t(layout.imageSize));
        // A file without images shows its background in the global colours.
        sys::RgbQuad* table = BitmapTable(data);
        for (int i = 0; i < globalEntries; ++i) table[i] = {global[3 * i + 2], global[3 * i + 1], global[3 * i], 0};
    }
    for (;;) {
        std::uint8_t b = 0;
        if (!ReadByte(g, &b) || b == 0x3B) break;
        if (b == 0x21) {
            std::uint8_t label = 0;
            if (!ReadByte(g, &label)) return fail(kPictureShortData);
            if (label == 0xF9) {
                std::uint8_t c[6];
                if (!ReadBytes(g, c, 6)) return fail(kPictureShortData);
                g.transparent = (c[1] & 1) != 0;
                g.transparentIndex = c[4];
            } else if (!SkipSubBlocks(g)) {
                return fail(kPictureShortData);
            }
        } else if (b == 0x2C) {
            if (g.globalTable) {
                sys::RgbQuad* table = BitmapTable(data);
                for (int i = 0; i < globalEntries; ++i)
                    table[i] = {global[3 * i + 2], global[3 * i + 1], global[3 * i], 0};
                std::memcpy(g.table, global, std::size_t(globalEntries) * 3);
                g.tableEntries = globalEntries;
            }
            const std::int16_t result = DecodeGifImage(g, data, layout.rowBytes);
            if (result != kPictureOk) return fail(result);
            g.transparent = false;
        }
    }
    info->data = data;
    FinishRasterImport(data, info);
    if (mode & kImportDescribe)
        SetPictureInfoText(info->format, sizeof info->format, ("GIF Version " + version).c_str());
    return kPictureOk;
}

std::int16_t ImportPcxFile(PictureStream& file, PictureFileInfo* info, std::uint16_t mode) {
    std::uint8_t h[128];
    if (file.Seek(0) != kFileOk || file.ReadExactly(h, 128) != kFileOk) return kPictureCorruptData;
    const int version = h[1];
    if (h[0] != 10 || version > 5 || h[2] != 1) return kPictureUnsupported;
    const int bitsPerPlane = h[3], planes = h[65];
    const int depth = bitsPerPlane * planes;
    const int bits = depth >= 9 ? 24 : depth >= 5 ? 8 : depth >= 2 ? 4 : depth == 1 ? 1 : 0;
    if (bits == 0) return kPictureUnsupported;
    const std::int32_t width = std::int32_t(Get16(h + 8)) - Get16(h + 4) + 1;
    const std::int32_t height = std::int32_t(Get16(h + 10)) - Get16(h + 6) + 1;
    if (width <= 0 || height <= 0) return kPictureCorruptData;
    const int hdpi = Get16(h + 12), vdpi = Get16(h + 14);
    std::int32_t ppmX = ScreenPixelsPerMetre(), ppmY = ppmX;
    if (hdpi < 301 && vdpi < 301 && hdpi > 0 && vdpi > 0) {
        ppmX = hdpi * 3937 / 100;
        ppmY = vdpi * 3937 / 100;
    }
    const std::int32_t colors = bits <= 8 ? 1 << bits : 0;
    ConvertedBitmapLayout layout;
    if (!LayoutConvertedBitmap(width, height, bits, colors, &layout)) return kPictureNoTable;
    const std::int32_t bytesPerLine = Get16(h + 66);
    const bool readData = (mode & kImportReadData) != 0;
    if (readData) {
        // Only the conversions below are read; anything else is refused
        // before memory is taken for it.
        const bool copy = planes == 1 && bitsPerPlane == bits;
        const bool rgb = planes == 3 && bitsPerPlane == 8;
        const bool indexed8 = planes >= 5 && planes <= 8 && bitsPerPlane == 1;
        const bool indexed4 = (planes == 3 || planes == 4) && (bitsPerPlane == 1 || bitsPerPlane == 2);
        if (!copy && !rgb && !indexed8 && !indexed4) return kPictureUnsupported;
    }
    auto describe = [&] {
        if (!(mode & kImportDescribe)) return;
        const char* suffix = version == 0 ? "2.5" : version == 2 ? "2.8P" : version == 3 ? "2.8" : version == 5 ? "3.0" : "";
        SetPictureInfoText(info->format, sizeof info->format, (std::string("PCX Version ") + suffix).c_str());
        info->bitsPerPixel = std::uint16_t(bits);
        info->resolution = std::int16_t(PixelsPerMetreToDpi(ppmX));
    };
    // A line of each plane holds at least the picture's width: shorter ones
    // would leave a small file claiming a huge picture.
    if (readData && std::int64_t(bytesPerLine) * 8 < std::int64_t(width) * bitsPerPlane) return kPictureCorruptData;
    // Two bytes of run-length data give at most 63: a file far too short
    // for its picture fails before memory is taken for the picture.
    if (readData && std::int64_t(bytesPerLine) * planes * height > (file.Length() - 128) * 32)
        return kPictureShortData;
    // A description needs the headers and the colour table alone: they are
    // built over a picture of one pixel, given the picture's size.
    ConvertedBitmapLayout headersOnly;
    if (!readData && !LayoutConvertedBitmap(1, 1, bits, colors, &headersOnly)) return kPictureNoTable;
    Handle data = NewConvertedBitmap(readData ? layout : headersOnly, ppmX, ppmY);
    if (data == kNoHandle) return kPictureNoTable;
    auto fail = [&](std::int16_t code) {
        FreeHandle(data);
        return code;
    };
    sys::RgbQuad* table = BitmapTable(data);
    const std::uint32_t n = depth >= 24 ? 1u << 24 : 1u << depth;
    auto headerPalette = [&] {
        for (int i = 0; i < 16 && i < colors; ++i) table[i] = {h[16 + 3 * i + 2], h[16 + 3 * i + 1], h[16 + 3 * i], 0};
    };
    if (colors > 0) {
        if (n == 2) {
            table[0] = {0, 0, 0, 0};
            table[1] = {255, 255, 255, 0};
        } else if (version == 2) {
            headerPalette();
        } else if (version == 0 || version == 3) {
            for (std::uint32_t i = 0; i < 16 && i < std::uint32_t(colors); ++i) {
                const std::uint8_t level = n < 16 ? 0xFF : i < 8 ? 0x80 : 0xFF;
                table[i] = {std::uint8_t(i & 1 ? level : 0), std::uint8_t(i & 2 ? level : 0),
                            std::uint8_t(i & 4 ? level : 0), 0};
                if (i >= n) table[i] = {0, 0, 0, 0};
            }
        } else if (version == 5) {
            std::uint8_t marker = 0;
            bool extended = false;
            if (n == 256 && file.Length() >= 769) {
                if (file.Seek(file.Length() - 769) != kFileOk || file.ReadExactly(&marker, 1) != kFileOk)
                    return fail(kPictureNoTable);
                extended = marker == 12;
            }
            if (extended) {
                std::uint8_t triples[768];
                if (file.ReadExactly(triples, 768) != kFileOk) return fail(kPictureNoTable);
                for (int i = 0; i < 256; ++i) table[i] = {triples[3 * i + 2], triples[3 * i + 1], triples[3 * i], 0};
            } else {
                headerPalette();
            }
        } else {
            const std::uint32_t count = std::min<std::uint32_t>(n, 256);
            for (std::uint32_t i = 0; i < std::uint32_t(colors); ++i) {
                const std::uint8_t v = std::uint8_t(i * 255 / (count - 1));
                table[i] = {v, v, v, 0};
            }
        }
    }
    if (!readData) {
        sys::BitmapInfoHeader ih;
        std::memcpy(&ih, static_cast<std::uint8_t*>(DerefHandle(data)) + kBitmapInfoOffset, sizeof ih);
        ih.width = width;
        ih.height = height;
        std::memcpy(static_cast<std::uint8_t*>(DerefHandle(data)) + kBitmapInfoOffset, &ih, sizeof ih);
        FinishRasterImport(data, info);
        FreeHandle(data);
        info->dataComplete = 0;
        describe();
        return kPictureOk;
    }
    {
        if (file.Seek(128) != kFileOk) return fail(kPictureShortData);
        std::vector<std::uint8_t> line(std::size_t(bytesPerLine) * std::size_t(planes));
        PcxRunReader reader(file);
        std::uint8_t* rows = BitmapRows(data);
        const std::size_t stride = std::size_t(bytesPerLine);
        auto bitAt = [&](int plane, std::int32_t x) {
            const std::size_t at = std::size_t(plane) * stride + std::size_t(x / 8);
            return at < line.size() ? (line[at] >> (7 - x % 8)) & 1 : 0;
        };
        for (std::int32_t y = 0; y < height; ++y) {
            if (!reader.Line(line.data(), line.size())) return fail(kPictureShortData);
            std::uint8_t* row = rows + std::size_t(height - 1 - y) * std::size_t(layout.rowBytes);
            if (planes == 1 && bitsPerPlane == bits) {
                if (!line.empty())
                    std::memcpy(row, line.data(), std::min<std::size_t>(line.size(), std::size_t(layout.rowBytes)));
            } else if (planes == 3 && bitsPerPlane == 8) {
                for (std::int32_t x = 0; x < width && x < bytesPerLine; ++x) {
                    row[3 * x] = line[2 * stride + std::size_t(x)];
                    row[3 * x + 1] = line[stride + std::size_t(x)];
                    row[3 * x + 2] = line[std::size_t(x)];
                }
            } else if (planes >= 5) {
                for (std::int32_t x = 0; x < width; ++x) {
                    std::uint8_t v = 0;
                    for (int k = 0; k < planes; ++k) v |= std::uint8_t(bitAt(k, x) << k);
                    row[x] = v;
                }
            } else {
                // Planes of two bits give an 8-bit bitmap: one byte a pixel.
                for (std::int32_t x = 0; x < width; ++x) {
                    std::uint8_t v = 0;
                    for (int k = 0; k < planes; ++k) v |= std::uint8_t(bitAt(k, x) << k);
                    if (bits == 8) row[x] = v;
                    else row[x / 2] |= std::uint8_t(x & 1 ? v : v << 4);
                }
            }
        }
        info->data = data;
        FinishRasterImport(data, info);
    }
    describe();
    return kPictureOk;
}

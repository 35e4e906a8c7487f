#include "pictures/pict_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "pictures/bitmap_rows.h"
#include "pictures/picture_file.h"
#include "pictures/picture_render.h"

namespace {

constexpr std::int16_t kMessageBadFileFormat = 70;
constexpr std::int16_t kErrorMemoryFull = -108;
constexpr std::int32_t kLargestSide = 32767;
constexpr std::uint32_t kSeventyTwoDpi = 0x00480000;

// Big-endian words appended to the data.
class PictOut {
public:
    explicit PictOut(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    void U8(std::uint32_t v) { bytes_.push_back(std::uint8_t(v)); }
    void U16(std::uint32_t v) {
        U8(v >> 8);
        U8(v);
    }
    void U32(std::uint32_t v) {
        U16(v >> 16);
        U16(v);
    }
    void Rect(std::int32_t width, std::int32_t height) { Rect(0, 0, width, height); }
    void Rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
        U16(std::uint32_t(top));
        U16(std::uint32_t(left));
        U16(std::uint32_t(bottom));
        U16(std::uint32_t(right));
    }
    void Bytes(const std::uint8_t* from, std::size_t count) { bytes_.insert(bytes_.end(), from, from + count); }
    std::size_t Size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t>& bytes_;
};

// A rectangle of the picture's pixels written as one pixel map.
struct PixelBand {
    std::int32_t left, top, width, height;
};

// A pixel map's row bytes keep their two high bits for flags, so a row holds
// at most 0x3FFE bytes; a wider picture is written as bands of columns of
// near-equal widths, each wide enough to stay clear of the narrow widths
// some readers misread.
constexpr std::int32_t kLargestRowBytes = 0x3FFE;

template <typename WriteBand>
void WriteColumnBands(std::int32_t width, std::int32_t height, std::int32_t widestBand, WriteBand write) {
    const std::int32_t bands = (width + widestBand - 1) / widestBand;
    std::int32_t left = 0;
    for (std::int32_t i = 0; i < bands; ++i) {
        const std::int32_t right = std::int32_t(std::int64_t(width) * (i + 1) / bands);
        write(PixelBand{left, 0, right - left, height});
        left = right;
    }
}

bool SizeFits(std::int32_t width, std::int32_t height) {
    return width >= 1 && height >= 1 && width <= kLargestSide && height <= kLargestSide;
}

// The size word and frame, the version 2 opcode, the extended header at
// 72 dots per inch and a clip region of the frame.
void WritePictStart(PictOut& out, std::int32_t width, std::int32_t height) {
    out.U16(0);  // the size word, set at the end
    out.Rect(width, height);
    out.U16(0x0011);
    out.U16(0x02FF);
    out.U16(0x0C00);
    out.U16(0xFFFE);  // extended version 2
    out.U16(0);
    out.U32(kSeventyTwoDpi);
    out.U32(kSeventyTwoDpi);
    out.Rect(width, height);
    out.U32(0);
    out.U16(0x0001);  // the clip region: its size and its bounds
    out.U16(10);
    out.Rect(width, height);
}

// The pixel map's fields after its row bytes and bounds.
void WritePixMapFields(PictOut& out, std::uint16_t packType, std::uint16_t pixelType, std::uint16_t pixelSize,
                       std::uint16_t cmpCount, std::uint16_t cmpSize) {
    out.U16(0);  // version
    out.U16(packType);
    out.U32(0);  // packed size
    out.U32(kSeventyTwoDpi);
    out.U32(kSeventyTwoDpi);
    out.U16(pixelType);
    out.U16(pixelSize);
    out.U16(cmpCount);
    out.U16(cmpSize);
    out.U32(0);  // plane bytes
    out.U32(0);  // colour table (a handle in memory)
    out.U32(0);  // reserved
}

// The source and destination rectangles (the pixel map's bounds) and the
// copy mode.
void WriteCopyRects(PictOut& out, const PixelBand& band) {
    out.Rect(band.left, band.top, band.left + band.width, band.top + band.height);
    out.Rect(band.left, band.top, band.left + band.width, band.top + band.height);
    out.U16(0);  // source copy
}

// One row: as it is when rows are shorter than 8 bytes, else PackBits
// behind its byte count (a word past 250 row bytes).
void WriteRow(PictOut& out, const std::uint8_t* row, std::int32_t length, std::int32_t rowBytes,
              std::vector<std::uint8_t>& packed) {
    if (rowBytes < 8) {
        out.Bytes(row, std::size_t(length));
        return;
    }
    // The packer may give up to two bytes a byte (single-byte literal and
    // run pieces by turns), more than PackBits' usual bound.
    packed.resize(2 * std::size_t(length) + 2);
    std::int32_t count = 0;
    PackBitsRow(row, length, packed.data(), &count, 8);
    if (rowBytes > 250) out.U16(std::uint32_t(count));
    else out.U8(std::uint32_t(count));
    out.Bytes(packed.data(), std::size_t(count));
}

// Opcodes start on even bytes; the end opcode, and the size word's low
// 16 bits of the whole.
void WritePictEnd(std::vector<std::uint8_t>& bytes) {
    PictOut out(bytes);
    if (bytes.size() & 1) out.U8(0);
    out.U16(0x00FF);
    bytes[0] = std::uint8_t(bytes.size() >> 8);
    bytes[1] = std::uint8_t(bytes.size());
}

// An indexed pixel map over the band: a PackBitsRect, or a BitsRect for
// rows under 8 bytes, which are never packed. Indexes are read from the
// band's place in rows of stride pixels.
void WriteIndexedMap(PictOut& out, const PixelBand& band, std::int16_t bits, const std::uint8_t* indexes,
                     std::int32_t stride, const std::uint8_t* palette, std::int32_t colors) {
    const std::int32_t rowBytes = (band.width * bits + 15) / 16 * 2;
    if (out.Size() & 1) out.U8(0);
    out.U16(rowBytes < 8 ? 0x0090 : 0x0098);
    out.U16(std::uint32_t(rowBytes) | 0x8000);
    out.Rect(band.left, band.top, band.left + band.width, band.top + band.height);
    WritePixMapFields(out, 0, 0, std::uint16_t(bits), 1, std::uint16_t(bits));
    out.U32(0);  // seed
    out.U16(0);  // flags: a pixel map's table
    out.U16(std::uint32_t(colors - 1));
    for (std::int32_t i = 0; i < colors; ++i) {
        out.U16(std::uint32_t(i));
        for (int k = 0; k < 3; ++k) out.U16(palette[3 * i + k] * 257u);
    }
    WriteCopyRects(out, band);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(rowBytes)), packed;
    const std::uint8_t mask = std::uint8_t((1 << bits) - 1);
    for (std::int32_t y = band.top; y < band.top + band.height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        const std::uint8_t* in = indexes + std::size_t(y) * std::size_t(stride) + std::size_t(band.left);
        for (std::int32_t x = 0; x < band.width; ++x) {
            const std::int32_t bit = x * bits;
            row[std::size_t(bit / 8)] |= std::uint8_t((in[x] & mask) << (8 - bits - bit % 8));
        }
        WriteRow(out, row.data(), rowBytes, rowBytes, packed);
    }
}

// A DirectBitsRect of 32-bit pixels over the band, its rows packed red,
// green and blue each in a run of their own (packing 4).
void WriteDirectMap(PictOut& out, const PixelBand& band, const std::uint32_t* pixels, std::int32_t stride) {
    const std::int32_t rowBytes = band.width * 4;
    if (out.Size() & 1) out.U8(0);
    out.U16(0x009A);
    out.U32(0x000000FF);  // the base address a direct pixel map starts with
    out.U16(std::uint32_t(rowBytes) | 0x8000);
    out.Rect(band.left, band.top, band.left + band.width, band.top + band.height);
    WritePixMapFields(out, 4, 16, 32, 3, 8);
    WriteCopyRects(out, band);
    const std::int32_t width = band.width;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(3 * width)), packed;
    for (std::int32_t y = band.top; y < band.top + band.height; ++y) {
        const std::uint32_t* in = pixels + std::size_t(y) * std::size_t(stride) + std::size_t(band.left);
        for (std::int32_t x = 0; x < width; ++x) {
            row[std::size_t(x)] = std::uint8_t(in[x] >> 16);
            row[std::size_t(width + x)] = std::uint8_t(in[x] >> 8);
            row[std::size_t(2 * width + x)] = std::uint8_t(in[x]);
        }
        WriteRow(out, row.data(), 3 * width, rowBytes, packed);
    }
}

}  // namespace

bool EncodeIndexedPict(std::int32_t width, std::int32_t height, std::int16_t bits, const std::uint8_t* indexes,
                       const std::uint8_t* palette, std::int32_t colors, std::vector<std::uint8_t>* out) {
    out->clear();
    if (!SizeFits(width, height) || (bits != 1 && bits != 2 && bits != 4 && bits != 8) || !indexes || !palette ||
        colors < 1 || colors > (1 << bits))
        return false;
    PictOut pict(*out);
    WritePictStart(pict, width, height);
    WriteColumnBands(width, height, kLargestRowBytes * 8 / bits, [&](const PixelBand& band) {
        WriteIndexedMap(pict, band, bits, indexes, width, palette, colors);
    });
    WritePictEnd(*out);
    return true;
}

bool EncodeDirectPict(std::int32_t width, std::int32_t height, const std::uint32_t* pixels,
                      std::vector<std::uint8_t>* out) {
    out->clear();
    if (!SizeFits(width, height) || !pixels) return false;
    PictOut pict(*out);
    WritePictStart(pict, width, height);
    // Readers disagree on direct rows whose three component runs are under
    // 8 bytes but whose row bytes are not (2 pixels), or whose component
    // runs make at most 200 bytes while the row bytes pass 250 (63 to 66
    // pixels): some take the runs' length for the row's. Such widths are
    // written so that both readings agree: 63 to 66 pixels in two bands of
    // columns; 1 or 2 pixels as bands of rows of 8-bit indexed pixels, each
    // band of at most 256 colours.
    if (width <= 2) {
        std::vector<std::uint8_t> indexes(std::size_t(width) * std::size_t(height));
        std::vector<std::uint32_t> colours;
        std::int32_t bandTop = 0;
        auto flush = [&](std::int32_t bottom) {
            std::vector<std::uint8_t> palette;
            for (std::uint32_t c : colours)
                palette.insert(palette.end(), {std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)});
            WriteIndexedMap(pict, PixelBand{0, bandTop, width, bottom - bandTop}, 8, indexes.data(), width,
                            palette.data(), std::int32_t(colours.size()));
            colours.clear();
            bandTop = bottom;
        };
        for (std::int32_t y = 0; y < height; ++y) {
            std::uint8_t rowIndexes[2] = {};
            bool fits = true;
            for (std::int32_t x = 0; x < width && fits; ++x) {
                const std::uint32_t c = pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
                auto at = std::find(colours.begin(), colours.end(), c);
                if (at == colours.end()) {
                    if (colours.size() == 256) {
                        fits = false;
                        break;
                    }
                    colours.push_back(c);
                    at = colours.end() - 1;
                }
                rowIndexes[x] = std::uint8_t(at - colours.begin());
            }
            if (!fits) {
                // The row starts the next band.
                flush(y);
                --y;
                continue;
            }
            std::copy(rowIndexes, rowIndexes + width, indexes.begin() + std::ptrdiff_t(y) * width);
        }
        flush(height);
    } else if (width >= 63 && width <= 66) {
        WriteDirectMap(pict, PixelBand{0, 0, 32, height}, pixels, width);
        WriteDirectMap(pict, PixelBand{32, 0, width - 32, height}, pixels, width);
    } else {
        WriteColumnBands(width, height, kLargestRowBytes / 4,
                         [&](const PixelBand& band) { WriteDirectMap(pict, band, pixels, width); });
    }
    WritePictEnd(*out);
    return true;
}

namespace {

bool IsBitmapData(Handle data) {
    if (GetHandleSize(data) < std::int32_t(sizeof(ConvertedPictureHeader))) return false;
    ConvertedPictureHeader head;
    std::memcpy(&head, DerefHandle(data), sizeof head);
    return head.kind == kPictureKindBitmap;
}

// A bitmap's pixels read row by row from the top: indexes with the colour
// table for 8 bits or fewer, else direct pixels.
std::int16_t EncodeBitmapData(Handle data, const BitmapRowLayout& layout, std::vector<std::uint8_t>* out) {
    const std::int32_t width = layout.width, height = layout.height;
    if (!SizeFits(width, height)) return kMessageBadFileFormat;
    const bool indexed = layout.bits <= 8;
    const std::size_t perPixel = indexed ? 1 : 3;
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * perPixel);
    std::int32_t position = FirstBitmapRowPosition(layout);
    const bool runLength = layout.format == kRowsRle8 || layout.format == kRowsRle4;
    for (std::int32_t y = 0; y < height; ++y) {
        if (runLength) {
            // Run-length rows are read as stored, from the bottom up; a row
            // that ends early keeps index 0 for the rest.
            ReadBitmapRow(data, &position, 0, width,
                          pixels.data() + std::size_t(height - 1 - y) * std::size_t(width) * perPixel);
            continue;
        }
        std::uint8_t* row = pixels.data() + std::size_t(y) * std::size_t(width) * perPixel;
        position -= layout.rowBytes;
        const auto* bytes = static_cast<const std::uint8_t*>(DerefHandle(data));
        UnpackBitmapRow(bytes + position, row, 0, width, layout.bits, layout.format, layout.rowBytes);
    }
    if (!indexed) {
        std::vector<std::uint32_t> direct(std::size_t(width) * std::size_t(height));
        for (std::size_t i = 0; i < direct.size(); ++i)
            direct[i] = std::uint32_t(pixels[3 * i]) << 16 | std::uint32_t(pixels[3 * i + 1]) << 8 | pixels[3 * i + 2];
        return EncodeDirectPict(width, height, direct.data(), out) ? 0 : kMessageBadFileFormat;
    }
    // An index past the colour table is taken as its last entry.
    const std::int32_t colors = std::max<std::int32_t>(1, layout.colors);
    std::vector<std::uint8_t> palette(std::size_t(colors) * 3, 0);
    PictureTableToRgb(data, palette.data());
    for (std::uint8_t& index : pixels) index = std::uint8_t(std::min<std::int32_t>(index, colors - 1));
    return EncodeIndexedPict(width, height, layout.bits, pixels.data(), palette.data(), colors, out)
               ? 0
               : kMessageBadFileFormat;
}

// A drawn picture (or a bitmap whose rows cannot be read directly)
// rendered on white at its bounds at 100 % in points: 72 dots per inch.
std::int16_t EncodeRenderedData(PictureBoxRecord* box, std::vector<std::uint8_t>* out) {
    const FixedRect bounds = GetPictureBounds100(box);
    const double width = std::round((double(bounds.right) - bounds.left) / 65536.0);
    const double height = std::round((double(bounds.bottom) - bounds.top) / 65536.0);
    if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide) return kMessageBadFileFormat;
    Handle buffer = RenderPictureDataOnWhite(box->content, std::int32_t(width), std::int32_t(height));
    if (!buffer) return kErrorMemoryFull;
    std::int32_t w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    const bool read = ReadOffscreenPixels(buffer, &w, &h, &pixels);
    DisposeOffscreenBuffer(buffer);
    if (!read) return kErrorMemoryFull;
    return EncodeDirectPict(w, h, pixels.data(), out) ? 0 : kMessageBadFileFormat;
}

}  // namespace

std::int16_t BuildPictureBoxPict(PictureBoxRecord* box, std::vector<std::uint8_t>* out) {
    out->clear();
    if (!box) return kMessageBadFileFormat;
    if (const std::int16_t error = LoadPictureData(box, 0)) return error;
    if (box->content == kNoHandle) return kMessageBadFileFormat;
    std::int16_t result = 0;
    try {
        BitmapRowLayout layout;
        result = IsBitmapData(box->content) && GetBitmapRowLayout(box->content, &layout)
                     ? EncodeBitmapData(box->content, layout, out)
                     : EncodeRenderedData(box, out);
    } catch (const std::bad_alloc&) {
        result = kErrorMemoryFull;
    }
    if (result) out->clear();
    return result;
}

// The raster source: the description of converted picture data taken from
// its own headers (formats by compression and masks, where the rows start,
// the offsets operations 4 and 5 hand out), the metafile that is only one
// bitmap, and the readers of rows going through it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pictures/bitmap_rows.h"
#include "pictures/picture_file.h"
#include "pictures/raster_source.h"
#include "platform/memory.h"
#include "system/draw/draw.h"

namespace {

void Put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint16_t x) {
    v[at] = std::uint8_t(x), v[at + 1] = std::uint8_t(x >> 8);
}
void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    for (int k = 0; k < 4; ++k) v[at + std::size_t(k)] = std::uint8_t(x >> (8 * k));
}

Handle ToHandle(const std::vector<std::uint8_t>& bytes) {
    Handle h = AllocateHandle(std::int32_t(bytes.size()));
    std::memcpy(DerefHandle(h), bytes.data(), bytes.size());
    return h;
}

// Converted data of a width x 2 bitmap: the info header at 60, then masks
// (bit fields), the table (`used` entries, 0 for 2^bits), then the rows.
std::vector<std::uint8_t> BitmapBytes(std::int32_t width, std::uint16_t bits, std::uint32_t compression,
                                      const std::uint32_t* masks = nullptr, std::uint32_t used = 0) {
    const std::uint32_t colours = used ? used : bits <= 8 ? 1u << bits : 0;
    const std::size_t rowBytes = ((std::size_t(width) * bits + 31) / 32) * 4;
    const std::size_t pixels = 60 + 40 + (compression == 3 ? 12 : 0) + 4 * colours;
    std::vector<std::uint8_t> v(pixels + 2 * rowBytes, 0);
    Put32(v, 0, std::uint32_t(v.size()));
    Put16(v, 8, std::uint16_t(width)), Put16(v, 10, 2);
    v[46] = 'B', v[47] = 'M';
    Put32(v, 46 + 10, std::uint32_t(pixels - 46));
    Put32(v, 60, 40), Put32(v, 64, std::uint32_t(width)), Put32(v, 68, 2);
    Put16(v, 72, 1), Put16(v, 74, bits), Put32(v, 76, compression), Put32(v, 92, used);
    if (masks) for (int k = 0; k < 3; ++k) Put32(v, 100 + 4 * std::size_t(k), masks[k]);
    // A grey ramp of a table.
    const std::size_t table = 100 + (compression == 3 ? 12 : 0);
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::uint8_t g = std::uint8_t(colours > 1 ? i * 255 / (colours - 1) : 0);
        v[table + 4 * i] = v[table + 4 * i + 1] = v[table + 4 * i + 2] = g;
    }
    return v;
}

TEST(RasterSource, PixelFormatsByCompressionAndMasks) {
    const std::uint32_t m555[3] = {0x7C00, 0x3E0, 0x1F}, m565[3] = {0xF800, 0x7E0, 0x1F},
                        m888[3] = {0xFF0000, 0xFF00, 0xFF}, odd[3] = {0xF00, 0xF0, 0xF};
    struct Case {
        std::uint16_t bits;
        std::uint32_t compression;
        const std::uint32_t* masks;
        std::uint16_t format, rowBytes;
        std::uint32_t pixelOffset;
    } cases[] = {
        {8, 0, nullptr, kRasterFormatPlain, 12, 40 + 1024},
        {24, 0, nullptr, kRasterFormatPlain, 32, 40},
        {16, 0, nullptr, kRasterFormat555, 20, 40},
        {32, 0, nullptr, kRasterFormat32, 40, 40},
        {8, 1, nullptr, kRasterFormatRle8, 0, 40 + 1024},
        {4, 2, nullptr, kRasterFormatRle4, 0, 40 + 64},
        {16, 3, m555, kRasterFormat555, 20, 52},
        {16, 3, m565, kRasterFormat565, 20, 52},
        {32, 3, m888, kRasterFormat32, 40, 52},
        {16, 3, odd, kRasterFormatUnusable, 0, 0},
        {32, 3, m565, kRasterFormatUnusable, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, compression " << c.compression);
        Handle h = ToHandle(BitmapBytes(10, c.bits, c.compression, c.masks));
        SetupRasterSource(h, kRasterSourceDescribe, 0, nullptr);
        const RasterSourceState& s = GetRasterSourceState();
        EXPECT_EQ(+s.pixelFormat, c.format);
        EXPECT_EQ(+s.rowBytes, c.rowBytes);
        EXPECT_EQ(+s.pixelOffset, c.pixelOffset);
        if (c.format == kRasterFormatUnusable) {
            // Nothing else is described.
            EXPECT_EQ(+s.bitsPerPixel, 0);
            EXPECT_EQ(+s.infoHeaderOffset, 0u);
            EXPECT_EQ(+s.horizontalScale, IntToFixed(1));
            EXPECT_EQ(+s.rowCounter, 1);
        } else {
            EXPECT_EQ(+s.bitsPerPixel, c.bits);
            EXPECT_EQ(+s.infoHeaderOffset, 60u);
            EXPECT_EQ(+s.infoHeaderSize, 40u);
            EXPECT_EQ(+s.sourceRect[2], 10);
            EXPECT_EQ(+s.frameRect[3], 2);
            EXPECT_EQ(+s.colorClass, c.bits <= 8 ? 2 : c.bits == 16 ? 4 : 5);
        }
        FreeHandle(h);
    }
}

TEST(RasterSource, RowsStartWhereTheHeadersSayNotWhereTheFileHeaderSays) {
    // 8 bits with 16 colours used: the rows follow the 16 entries. The file
    // header's offset of the bits is informational and here plainly wrong.
    std::vector<std::uint8_t> v = BitmapBytes(4, 8, 0, nullptr, 16);
    Put32(v, 46 + 10, 0xFFFF0000u);
    const std::size_t rows = 60 + 40 + 64;
    const std::uint8_t bottom[4] = {1, 2, 3, 4}, top[4] = {9, 8, 7, 6};
    std::memcpy(&v[rows], bottom, 4);
    std::memcpy(&v[rows + 4], top, 4);
    Handle h = ToHandle(v);
    BitmapRowLayout layout;
    ASSERT_TRUE(GetBitmapRowLayout(h, &layout));
    EXPECT_EQ(layout.pixelOffset, std::int32_t(rows));
    std::int32_t position = FirstBitmapRowPosition(layout);
    std::uint8_t out[4] = {};
    ASSERT_EQ(ReadBitmapRow(h, &position, 0, -1, out), 4);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), std::vector<std::uint8_t>(top, top + 4));
    ASSERT_EQ(ReadBitmapRow(h, &position, 0, -1, out), 4);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 4), std::vector<std::uint8_t>(bottom, bottom + 4));
    FreeHandle(h);

    // Masks the program cannot read leave no rows to read; so do run-length
    // codes of another depth than their own (damaged stored data).
    const std::uint32_t odd[3] = {0xF00, 0xF0, 0xF};
    for (const auto& bytes : {BitmapBytes(4, 16, 3, odd), BitmapBytes(4, 16, 1), BitmapBytes(4, 8, 2)}) {
        h = ToHandle(bytes);
        EXPECT_FALSE(GetBitmapRowLayout(h, &layout));
        position = 0;
        std::uint8_t wide[64] = {};
        EXPECT_EQ(ReadBitmapRow(h, &position, 0, -1, wide), 0);
        FreeHandle(h);
    }
    // A last row far beyond the data is no offset.
    v = BitmapBytes(4, 24, 0);
    Put32(v, 68, 0x7FFFFFFF);
    h = ToHandle(v);
    std::uint32_t last = 0;
    SetupRasterSource(h, kRasterSourceLastRowOffset, 0, &last);
    EXPECT_EQ(last, 0u);
    FreeHandle(h);
}

TEST(RasterSource, OffsetsOfOperationsFourAndFive) {
    Handle h = ToHandle(BitmapBytes(10, 24, 0));
    std::uint32_t out = 0;
    SetupRasterSource(h, kRasterSourceInfoOffset, 0, &out);
    EXPECT_EQ(out, 60u);
    out = 7;
    SetupRasterSource(h, kRasterSourceInfoOffset, 0, &out);
    EXPECT_EQ(out, 0u);
    out = 0;
    SetupRasterSource(h, kRasterSourceLastRowOffset, 0, &out);
    EXPECT_EQ(out, 60u + 40u + 32u);  // the second (top) row
    FreeHandle(h);

    // Run-length rows: the codes of the last stored row begin after the
    // last end of line that is not followed by the end of the bitmap.
    std::vector<std::uint8_t> v = BitmapBytes(4, 8, 1);
    const std::size_t codes = 60 + 40 + 1024;
    const std::uint8_t rle[] = {4, 1, 0, 0, 0, 4, 1, 2, 3, 4, 0, 0, 0, 1};
    v.resize(codes + sizeof rle);
    std::memcpy(&v[codes], rle, sizeof rle);
    h = ToHandle(v);
    out = 0;
    SetupRasterSource(h, kRasterSourceLastRowOffset, 0, &out);
    EXPECT_EQ(out, codes + 4);
    FreeHandle(h);
}

TEST(RasterSource, LineArtModeDirectFlagAndColourClass) {
    std::vector<std::uint8_t> v = BitmapBytes(8, 1, 0);
    Handle h = ToHandle(v);
    SetupRasterSource(h, kRasterSourceDescribe, 0, nullptr);
    EXPECT_EQ(GetRasterSourceState().colorClass, 1);
    EXPECT_EQ(GetRasterSourceState().directFlag, 0);
    // Operation 3 stores the mode in the data; mode 1 keeps a one-bit class.
    SetupRasterSource(h, kRasterSourceSetLineArt, 1, nullptr);
    EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(h)->lineArtMode, 1);
    SetupRasterSource(h, kRasterSourceDescribe, 0, nullptr);
    EXPECT_EQ(GetRasterSourceState().colorClass, 1);
    EXPECT_EQ(GetRasterSourceState().lineArtMode, 1);
    // 0x40 sets the direct flag in the data too; other modes unclassify.
    SetupRasterSource(h, kRasterSourceSetLineArt, 0x40, nullptr);
    EXPECT_EQ(DerefHandleAs<ConvertedPictureHeader>(h)->flags & kPictureFlagDirect, kPictureFlagDirect);
    SetupRasterSource(h, kRasterSourceDescribe, 0, nullptr);
    EXPECT_EQ(GetRasterSourceState().directFlag, 1);
    EXPECT_EQ(GetRasterSourceState().lineArtMode, 0x40);
    EXPECT_EQ(GetRasterSourceState().colorClass, 1);
    SetupRasterSource(h, kRasterSourceSetLineArt, 2, nullptr);
    SetupRasterSource(h, kRasterSourceDescribe, 0, nullptr);
    EXPECT_EQ(GetRasterSourceState().colorClass, 0);
    // Reset only describes nothing; an unknown kind neither.
    SetupRasterSource(h, kRasterSourceReset, 0, nullptr);
    EXPECT_EQ(GetRasterSourceState().bitsPerPixel, 0);
    DerefHandleAs<ConvertedPictureHeader>(h)->kind = 7;
    SetupRasterSource(h, kRasterSourceDescribe, 0, nullptr);
    EXPECT_EQ(GetRasterSourceState().bitsPerPixel, 0);
    FreeHandle(h);
}

// Converted data of a metafile: header, placeable header, METAHEADER, then
// the records given as (function, parameter bytes).
struct Record {
    std::uint16_t function;
    std::vector<std::uint8_t> params;
};
std::vector<std::uint8_t> MetafileBytes(const std::vector<Record>& records) {
    std::vector<std::uint8_t> v(86, 0);
    Put16(v, 12, kPictureKindMetafile);
    Put32(v, 46, 0x9AC6CDD7u);
    Put16(v, 68, 1), Put16(v, 70, 9), Put16(v, 72, 0x300);
    Put32(v, 80, 77);  // largest record
    for (const Record& r : records) {
        const std::size_t at = v.size();
        v.resize(at + 6 + r.params.size());
        Put32(v, at, std::uint32_t((6 + r.params.size()) / 2));
        Put16(v, at + 4, r.function);
        std::memcpy(&v[at + 6], r.params.data(), r.params.size());
    }
    const std::size_t end = v.size();
    v.resize(end + 6);
    Put32(v, end, 3);
    Put32(v, 0, std::uint32_t(v.size()));
    return v;
}

// StretchDIB of an 8 x 2 one-bit black-and-white bitmap.
Record StretchDib(std::uint16_t colourUse) {
    std::vector<std::uint8_t> p(22 + 40 + 8 + 8, 0);
    Put32(p, 0, 0xCC0020);
    Put16(p, 4, colourUse);
    Put32(p, 22, 40), Put32(p, 26, 8), Put32(p, 30, 2), Put16(p, 34, 1), Put16(p, 36, 1);
    p[62 + 4] = p[62 + 5] = p[62 + 6] = 0xFF;
    return {0x0F43, p};
}
Record WindowExt(std::int16_t x, std::int16_t y) {
    std::vector<std::uint8_t> p(4);
    Put16(p, 0, std::uint16_t(y)), Put16(p, 2, std::uint16_t(x));
    return {0x020C, p};
}

TEST(RasterSource, MetafileOfOneBitmapIsDescribedAsThatBitmap) {
    const Record palette{0x00F7, {0, 3, 0, 0}}, select{0x0234, {0, 0}}, line{0x0213, {5, 0, 5, 0}};
    Handle h = ToHandle(MetafileBytes({palette, select, WindowExt(-300, 200), StretchDib(0)}));
    SetupRasterSource(h, kRasterSourceDescribe, 0, nullptr);
    const RasterSourceState& s = GetRasterSourceState();
    EXPECT_EQ(+s.bitsPerPixel, 1);
    EXPECT_EQ(+s.colorClass, 1);
    EXPECT_EQ(+s.largestRecord, 77u);
    EXPECT_EQ(+s.infoHeaderOffset, 86u + 10u + 8u + 10u + 28u);
    EXPECT_EQ(+s.sourceRect[2], 8);
    EXPECT_EQ(+s.frameRect[2], 300);
    EXPECT_EQ(+s.frameRect[3], 200);
    // Operation 3 sets the record's raster operation by the argument.
    SetupRasterSource(h, kRasterSourceSetLineArt, 3, nullptr);
    std::uint32_t rop = 0;
    std::memcpy(&rop, DerefHandleAs<std::uint8_t>(h) + 86 + 10 + 8 + 10 + 6, 4);
    EXPECT_EQ(rop, 0xBB0226u);
    // A reset still describes the metafile, but not the bitmap in it.
    SetupRasterSource(h, kRasterSourceReset, 0, nullptr);
    EXPECT_EQ(+s.bitsPerPixel, 24);
    EXPECT_EQ(+s.largestRecord, 77u);
    EXPECT_EQ(+s.infoHeaderOffset, 0u);
    EXPECT_EQ(+s.frameRect[2], 300);
    FreeHandle(h);

    // A drawing record, a second bitmap, or a palette-relative bitmap after
    // SelectPalette make it a plain metafile.
    for (const auto& records : {std::vector<Record>{WindowExt(300, 200), StretchDib(0), line},
                                std::vector<Record>{StretchDib(0), StretchDib(0), WindowExt(300, 200)},
                                std::vector<Record>{select, StretchDib(1), WindowExt(300, 200)}}) {
        h = ToHandle(MetafileBytes(records));
        SetupRasterSource(h, kRasterSourceDescribe, 0, nullptr);
        EXPECT_EQ(+s.bitsPerPixel, 24);
        EXPECT_EQ(+s.colorClass, 0);
        EXPECT_EQ(+s.sourceRect[2], 300);
        EXPECT_EQ(+s.frameRect[3], 200);
        FreeHandle(h);
    }
}

}  // namespace
